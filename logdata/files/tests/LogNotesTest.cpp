/*
 * Checks how LogNotes builds, loads, writes and edits an XML tree of sections and items under
 * notes/main. Layout and attributes are checked from the outside: the helpers write the notes to
 * text, parse that text into a fresh Dom and look up a path there, while item values are read
 * straight from the object. Notes hold nothing until create() or a successful load() has run, and
 * setValue fails before that. Each test builds its own LogNotes, so no state passes between them.
 */
#include "logdata/files/LogNotes.h"

#include "framework/core/Dom.h"
#include "framework/core/XmlReader.h"

#include <gtest/gtest.h>

namespace {

using vorn::String;
using yev::LogNotes;

// The children of "notes/main" (or of a section) in document order.
std::vector<String> childNames(const LogNotes& notes, const char* path) {
    // Going through the written text means a test sees what a saved file would hold, not the
    // object's inner state.
    String xml;
    notes.writeXml(xml);
    vorn::Dom dom;
    vorn::XmlFormat().parse(dom, xml);
    std::vector<String> names;
    vorn::DomElement* parent = vorn::findElement(&dom.documentNode(), String(path));
    // A path that isn't found gives the same empty list as an element without children, so a check
    // for an empty section needs another check that the section exists.
    if (!parent) return names;
    for (vorn::DomNode* n = parent->firstChild(); n; n = n->nextSibling())
        if (const vorn::DomElement* e = n->asElement()) names.push_back(e->name());
    return names;
}

// An absent element yields "<missing>", which keeps a wrong path apart from an attribute whose
// text is empty.
String attributeAt(const LogNotes& notes, const char* path, const char* attribute) {
    String xml;
    notes.writeXml(xml);
    vorn::Dom dom;
    vorn::XmlFormat().parse(dom, xml);
    vorn::DomElement* e = vorn::findElement(&dom.documentNode(), String(path));
    return e ? e->attribute(String(attribute)) : String("<missing>");
}

TEST(LogNotesTest, NewNotesHoldTheSevenSectionsWithLabelsAndNoValues) {
    LogNotes notes;
    EXPECT_TRUE(notes.isEmpty());
    // Before create() there is no item to write to, so the call reports false.
    EXPECT_FALSE(notes.setValue(String("notes/main/logger/serial"), String("1")));
    notes.create();
    EXPECT_EQ(childNames(notes, "notes/main"),
              (std::vector<String>{String("dates"), String("details"), String("weather"), String("logger"),
                                   String("log"), String("application"), String("user")}));
    EXPECT_EQ(childNames(notes, "notes/main/log"), (std::vector<String>{String("run_time"), String("total_samples")}));
    // The two counts fix the size of these sections: adding or removing a standard item in either
    // means changing the number here.
    EXPECT_EQ(childNames(notes, "notes/main/details").size(), 13u);
    EXPECT_EQ(childNames(notes, "notes/main/weather").size(), 9u);
    EXPECT_TRUE(childNames(notes, "notes/main/user").empty());

    // Labels are the display texts in the name attribute and need not match the element name:
    // dates/created is labelled "Downloaded".
    struct Label {
        const char* path;
        const char* name;
    } labels[] = {{"notes/main/dates", "Dates"},
                  {"notes/main/dates/created", "Downloaded"},
                  {"notes/main/details/tyre_type", "Tyre Type"},
                  {"notes/main/logger/odometer_km", "Odometer [km]"},
                  {"notes/main/user", "User"}};
    for (const Label& l : labels) EXPECT_EQ(attributeAt(notes, l.path, "name"), String(l.name)) << l.path;
    EXPECT_EQ(attributeAt(notes, "notes/main/weather/baro", "quantity"), String("pressure"));
    EXPECT_EQ(attributeAt(notes, "notes/main/weather/baro", "unit"), String("kPa"));
    EXPECT_EQ(attributeAt(notes, "notes/main/weather/conditions", "enum"), String("WeatherConditions"));
    String xml;
    notes.writeXml(xml);
    // Searching the raw text for the attribute covers all items at once, without a list of paths.
    EXPECT_EQ(xml.Find("value="), wxNOT_FOUND) << "no item has a value yet";
    // The item exists here but has no value, and that reads as empty text; an unset date likewise
    // reads as a null date.
    EXPECT_TRUE(notes.value(String("notes/main/logger/serial")).empty());
    EXPECT_TRUE(notes.loggedDate().isNull());
}

TEST(LogNotesTest, LoadingAddsWhatIsMissingAndKeepsValuesAndUserUnits) {
    // The stored text differs from freshly created notes in four ways: outdated labels, a user's
    // unit (F), an item called extra that create() doesn't make, and five of the seven sections
    // left out.
    const String stored(
        "<?xml version=\"1.0\"?><notes><main>"
        "<weather name=\"Old label\"><air_temp name=\"x\" quantity=\"temperature\" unit=\"F\" value=\"77\"/></weather>"
        "<details><driver value=\"Ann\"/><extra value=\"kept\"/></details>"
        "</main></notes>");
    LogNotes notes;
    ASSERT_TRUE(notes.load(stored));
    EXPECT_EQ(notes.value(String("notes/main/weather/air_temp")), String("77"));
    EXPECT_EQ(attributeAt(notes, "notes/main/weather/air_temp", "unit"), String("F")) << "the user's unit stays";
    // Labels are brought up to date on load although the unit beside them is kept, so a changed
    // label reaches old notes too.
    EXPECT_EQ(attributeAt(notes, "notes/main/weather/air_temp", "name"), String("Air Temperature"));
    EXPECT_EQ(attributeAt(notes, "notes/main/weather", "name"), String("Weather"));
    EXPECT_EQ(attributeAt(notes, "notes/main/weather/humidity", "quantity"), String("fraction"));
    EXPECT_EQ(attributeAt(notes, "notes/main/weather/humidity", "unit"), String("%"));
    EXPECT_EQ(notes.value(String("notes/main/details/driver")), String("Ann"));
    EXPECT_EQ(notes.value(String("notes/main/details/extra")), String("kept"));
    // Two sections were stored and five were added; neither stored one was duplicated.
    EXPECT_EQ(childNames(notes, "notes/main").size(), 7u);

    // Written and read again, nothing changes.
    String first, second;
    // The comparison starts from the first written text, not from the stored one, because loading
    // has already added sections and replaced labels. Only from then on must a further round leave
    // the text the same.
    notes.writeXml(first);
    LogNotes again;
    ASSERT_TRUE(again.load(first));
    again.writeXml(second);
    EXPECT_EQ(first, second);
}

TEST(LogNotesTest, TextsThatAreNoNotesLeaveTheNotesEmpty) {
    // The cases run from no XML at all, through an unclosed document, to well-formed XML that
    // lacks notes, main or both in the right place.
    for (const char* text : {"", "not xml", "<notes><main>", "<notes><other/></notes>", "<main/>",
                             "<?xml version=\"1.0\"?><notes/>"}) {
        SCOPED_TRACE(text);
        LogNotes notes;
        // The notes are filled first, so the checks below show that a failed load also clears
        // earlier content instead of leaving it in place.
        notes.create();
        EXPECT_FALSE(notes.load(String(text)));
        EXPECT_TRUE(notes.isEmpty());
        EXPECT_TRUE(notes.value(String("notes/main/logger/serial")).empty());
        String xml;
        notes.writeXml(xml);
        EXPECT_TRUE(xml.empty());
    }
}

TEST(LogNotesTest, SettersWriteTheirItems) {
    LogNotes notes;
    notes.create();
    // setValue doesn't make items: an unknown path is refused and leaves nothing behind. setLabel
    // does make the item, after which the same setValue succeeds.
    EXPECT_FALSE(notes.setValue(String("notes/main/logger/colour"), String("red")));
    EXPECT_TRUE(notes.value(String("notes/main/logger/colour")).empty());
    notes.setLabel(String("notes/main/logger/colour"), String("Colour"));
    EXPECT_TRUE(notes.setValue(String("notes/main/logger/colour"), String("red")));

    notes.setLoggerSerial(String("S-17"));
    notes.setLoggerName(String("Car 5"));
    notes.setLoggerVersion(String("2.1"));
    // Zero is a real count and must be written as "0", not treated as unset.
    notes.setTotalSamples(0);
    // The count is in nanoseconds: 3,723.5 seconds is 3600 + 120 + 3.5, which reads 1:02:03.500.
    notes.setRunTime(yev::TimeValue(3'723'500'000'000));
    notes.setApplication(String("Calvix"), 3, 2, 1, 4567);
    struct Case {
        const char* path;
        String expected;
    } cases[] = {
        {"notes/main/logger/serial", String("S-17")},
        {"notes/main/logger/name", notes.loggerName()},
        {"notes/main/logger/version", String("2.1")},
        {"notes/main/log/total_samples", String("0")},
        {"notes/main/log/run_time", yev::timeText(yev::TimeValue(3'723'500'000'000), -1)},
        {"notes/main/application/name", String("Calvix")},
        {"notes/main/application/version", String("3.2.1 build 4567")},
    };
    // All setters have run before this loop, so a setter that overwrote another's item would show
    // up here as well.
    for (const Case& c : cases) EXPECT_EQ(notes.value(String(c.path)), c.expected) << c.path;
    EXPECT_EQ(notes.loggerName(), String("Car 5"));
    EXPECT_EQ(notes.loggerVersion(), String("2.1"));
    EXPECT_EQ(notes.value(String("notes/main/log/run_time")), String("1:02:03.500"));
    // This is the largest unsigned 64-bit number; passing it through a signed type would print -1,
    // and through a double would lose digits.
    notes.setTotalSamples(18446744073709551615ull);
    EXPECT_EQ(notes.value(String("notes/main/log/total_samples")), String("18446744073709551615"));

    notes.setLoggerTypeCode(25);
    EXPECT_EQ(notes.value(String("notes/main/logger/type")), String("QF7"));
    EXPECT_EQ(yev::loggerTypeName(23), yev::loggerTypeName(26));
    // A code without a name clears the item, so the "QF7" written above must not survive. Free
    // text can still be set afterwards through setLoggerType.
    notes.setLoggerTypeCode(999);
    EXPECT_TRUE(notes.value(String("notes/main/logger/type")).empty());
    notes.setLoggerType(String("Bench"));
    EXPECT_EQ(notes.value(String("notes/main/logger/type")), String("Bench"));

    notes.markCreated();
    // The text depends on the current time, so it is checked by relation only: it isn't empty,
    // both dates share it, and createdDate can read it back.
    const String created = notes.value(String("notes/main/dates/created"));
    EXPECT_FALSE(created.empty());
    EXPECT_EQ(notes.value(String("notes/main/dates/modified")), created);
    EXPECT_FALSE(notes.createdDate().isNull()) << created;
}

TEST(LogNotesTest, DatesReadInEachKnownForm) {
    // Every known form names 5 January 2024, which lets one expected day serve them all. The last
    // text has the shape of a date but month 13 and day 45.
    struct Case {
        const char* text;
        bool known;
    } cases[] = {
        {"5 Jan 2024", true},          {"05-january-2024 13:07", true}, {"Jan 5, 2024", true},
        {"20240105T130705", true},     {"", false},                     {"yesterday", false},
        {"2024-13-45", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LogNotes notes;
        notes.create();
        // The item takes any text; whether it is a date is decided only when loggedDate reads it,
        // and an unreadable one gives a null date.
        notes.setValue(String("notes/main/dates/logged"), String(c.text));
        const vorn::DateTime date = notes.loggedDate();
        EXPECT_EQ(!date.isNull(), c.known);
        if (c.known) {
            bool ok = false;
            const vorn::DateTime expected = vorn::parseIsoDateTime(String("20240105T000000"), &ok);
            ASSERT_TRUE(ok);
            // Two of the forms carry a time of day and the expected date is midnight, so only the
            // day numbers can be compared.
            EXPECT_EQ(date.dayNumber(), expected.dayNumber());
        }
    }
}

}  // namespace
