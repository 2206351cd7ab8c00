/*
 * Checks the notes document of a log: the fixed tree of elements it starts with, values set and
 * read by path, and the way through XML and back. The describe helpers flatten the tree into lines
 * of path and attributes, and paths reduces these to sorted bare paths, so whole documents can be
 * compared at once. The reading tests save a document, alter or cut its text and read it into a
 * new one, which must keep what it can and still end up with the complete structure.
 */
#include "app/base/intlog/LogNotesDocument.h"

#include "framework/core/Dom.h"
#include "framework/core/String.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace qvcore;
using vorn::String;

namespace {

String S(const wchar_t* text) { return String(text); }

// Every element below start as "path=name" in document order, with its
// other attributes.
void describe(const vorn::DomNode* node, const std::wstring& path, std::vector<std::wstring>& out) {
    // A node that is not composite has no children, so the walk ends here at once.
    for (const vorn::DomNode* child = node->asComposite() ? node->asComposite()->firstChild() : nullptr; child;
         child = child->nextSibling()) {
        const vorn::DomElement* element = child->asElement();
        if (!element) continue;
        std::wstring here = path.empty() ? element->name().ToStdWstring() : path + L"/" + element->name().ToStdWstring();
        // The attributes go into line alone; here stays the bare path because it is the prefix for
        // the children.
        std::wstring line = here;
        for (const auto& [name, value] : element->attributes())
            line += L" " + name.ToStdWstring() + L"=" + value.ToStdWstring();
        out.push_back(line);
        describe(element, here, out);
    }
}

// The element paths alone, sorted.
std::vector<std::wstring> paths(LogNotesDocument& notes) {
    std::vector<std::wstring> lines;
    describe(&notes.document().documentNode(), L"", lines);
    // Paths hold no spaces, so cutting at the first one removes the attributes. A line without
    // attributes gives npos and stays whole.
    for (std::wstring& line : lines) line = line.substr(0, line.find(L' '));
    // Sorting lets two documents match even if one holds its elements in another order.
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<std::wstring> describe(LogNotesDocument& notes) {
    std::vector<std::wstring> out;
    describe(&notes.document().documentNode(), L"", out);
    return out;
}

TEST(LogNotesDocument, NewDocumentHasTheWholeStructureWithoutValues) {
    LogNotesDocument notes;
    // A value attribute would show up in these lines, so the comparison also proves that a new
    // document has none. It fixes the order of elements and attributes as well. Element and
    // display name may differ: created is shown as Downloaded, yet paths use created.
    std::vector<std::wstring> lines = describe(notes);
    const std::vector<std::wstring> expected = {
        L"notes",
        L"notes/main",
        L"notes/main/dates name=Dates",
        L"notes/main/dates/logged name=Logged",
        L"notes/main/dates/created name=Downloaded",
        L"notes/main/dates/modified name=Modified",
        L"notes/main/details name=Details",
        L"notes/main/details/team name=Team",
        L"notes/main/details/driver name=Driver",
        L"notes/main/details/car name=Car",
        L"notes/main/details/track name=Track",
        L"notes/main/details/country name=Country",
        L"notes/main/details/season name=Season",
        L"notes/main/details/session name=Session",
        L"notes/main/details/outing name=Outing",
        L"notes/main/details/tyre_type name=Tire Type",
        L"notes/main/details/engine name=Engine",
        L"notes/main/details/lap name=Lap",
        L"notes/main/details/type name=Type",
        L"notes/main/details/other name=Other",
        L"notes/main/weather name=Weather",
        L"notes/main/weather/conditions name=Conditions enum=WeatherConditions",
        L"notes/main/weather/air_temp name=Air Temperature quantity=temperature unit=C",
        L"notes/main/weather/track_temp name=Track Temperature quantity=temperature unit=C",
        L"notes/main/weather/baro name=Barometric Pressure quantity=pressure unit=kPa",
        L"notes/main/weather/humidity name=Relative Humidity quantity=fraction unit=%",
        L"notes/main/weather/wind_speed name=Wind Speed quantity=speed unit=km/h",
        L"notes/main/weather/wind_direction name=Wind Direction quantity=angle unit=deg",
        L"notes/main/weather/altitude name=Altitude quantity=distance unit=m",
        L"notes/main/weather/other name=Other",
        L"notes/main/logger name=Logger",
        L"notes/main/logger/type name=Type",
        L"notes/main/logger/name name=Name",
        L"notes/main/logger/serial name=Serial",
        L"notes/main/logger/version name=Version",
        L"notes/main/logger/life_timer name=Life Timer",
        L"notes/main/logger/odometer_km name=Odometer [km]",
        L"notes/main/logger/boot_version name=Boot Version",
        L"notes/main/log name=Log",
        L"notes/main/log/run_time name=Run Time",
        L"notes/main/log/total_samples name=Total Samples",
        L"notes/main/application name=Application",
        L"notes/main/application/name name=Name",
        L"notes/main/application/version name=Version",
        L"notes/main/user name=User",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(notes.details()->name(), S(L"details"));
    EXPECT_EQ(notes.user()->name(), S(L"user"));
}

TEST(LogNotesDocument, SetValueReplacesAndRefusesUnknownPaths) {
    LogNotesDocument notes;
    EXPECT_TRUE(notes.setValue(S(L"notes/main/details/driver"), S(L"A. Driver")));
    EXPECT_TRUE(notes.setValue(S(L"notes/main/details/driver"), S(L"B. Driver")));
    const vorn::DomElement* driver = vorn::findElement(notes.details(), S(L"driver"));
    ASSERT_NE(driver, nullptr);
    // The two attributes are name and value: the second call overwrote the first driver and did
    // not add another attribute.
    ASSERT_EQ(driver->attributes().size(), 2u);
    EXPECT_EQ(driver->attributes()[1].first, S(L"value"));
    EXPECT_EQ(notes.value(S(L"notes/main/details/driver")), S(L"B. Driver"));

    // Comparing the whole XML shows that a refused path leaves nothing half built, such as an
    // empty pit_crew element.
    String before;
    notes.toXml(before);
    EXPECT_FALSE(notes.setValue(S(L"notes/main/details/pit_crew"), S(L"x")));
    EXPECT_FALSE(notes.setValue(S(L"elsewhere/main"), S(L"x")));
    String after;
    notes.toXml(after);
    EXPECT_EQ(before, after);
}

TEST(LogNotesDocument, ProgramKnownValues) {
    LogNotesDocument notes;
    // The first three numbers are joined by dots and the fourth becomes the build, giving "5.2.1
    // build 300".
    notes.setApplication(S(L"Calvix"), {5, 2, 1, 300});
    notes.setDefaultLoggerType();
    notes.setLoggerSerial(S(L"SN-0042"));
    notes.setDates();
    EXPECT_EQ(notes.value(S(L"notes/main/application/name")), S(L"Calvix"));
    EXPECT_EQ(notes.value(S(L"notes/main/application/version")), S(L"5.2.1 build 300"));
    EXPECT_EQ(notes.value(S(L"notes/main/logger/type")), S(L"EMS"));
    notes.setLoggerType(S(L"Datalogger"));
    EXPECT_EQ(notes.value(S(L"notes/main/logger/type")), S(L"Datalogger"));
    EXPECT_EQ(notes.value(S(L"notes/main/logger/serial")), S(L"SN-0042"));
    EXPECT_FALSE(notes.value(S(L"notes/main/dates/created")).empty());
    // One call to setDates fills both dates with the same text and leaves the logged date alone.
    EXPECT_EQ(notes.value(S(L"notes/main/dates/created")), notes.value(S(L"notes/main/dates/modified")));
    EXPECT_TRUE(notes.value(S(L"notes/main/dates/logged")).empty());
}

TEST(LogNotesDocument, VersionParts) {
    EXPECT_EQ(versionParts(S(L"4.5.27.6042")), (std::array<uint32_t, 4>{4, 5, 27, 6042}));
    EXPECT_EQ(versionParts(S(L"5.02.1")), (std::array<uint32_t, 4>{5, 2, 1, 0}));
    EXPECT_EQ(versionParts(S(L"")), (std::array<uint32_t, 4>{0, 0, 0, 0}));
    // An empty part counts as 0, just like a missing one. 99999999999 does not fit into 32 bits
    // and is held at the largest value instead of wrapping round.
    EXPECT_EQ(versionParts(S(L"1..3.99999999999")), (std::array<uint32_t, 4>{1, 0, 3, 0xFFFFFFFFu}));
}

TEST(LogNotesDocument, XmlIsIndentedByTwo) {
    LogNotesDocument notes;
    String xml;
    notes.toXml(xml);
    std::wstring text = xml.ToStdWstring();
    // The indent follows the depth: main has two spaces, dates four and logged six.
    EXPECT_NE(text.find(L"\n  <main"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"\n    <dates name=\"Dates\""), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"\n      <logged name=\"Logged\""), std::wstring::npos) << text;
    EXPECT_EQ(text.find(L'\t'), std::wstring::npos);
}

TEST(LogNotesDocument, ReadingBackKeepsValuesUnitsAndUnknownElements) {
    LogNotesDocument written;
    written.setValue(S(L"notes/main/details/track"), S(L"Spa <&> \"Francorchamps\""));
    // tyre_pressure does not belong to the fixed structure; it stands for an element that is added
    // under user and has to survive saving and reading.
    vorn::findOrCreateElement(written.user(), S(L"tyre_pressure"))->setAttribute(S(L"value"), S(L"2.1"));
    String xml;
    written.toXml(xml);
    // A file from a program that stored Fahrenheit and a renamed group.
    std::wstring text = xml.ToStdWstring();
    std::wstring unit = L"quantity=\"temperature\" unit=\"C\"";
    // The search stops at the first match, which is air_temp because it comes before track_temp in
    // the document. The checks on air_temp below depend on that order.
    std::size_t at = text.find(unit);
    ASSERT_NE(at, std::wstring::npos);
    text.replace(at, unit.size(), L"quantity=\"temperature\" unit=\"F\" value=\"77\"");
    at = text.find(L"name=\"Details\"");
    ASSERT_NE(at, std::wstring::npos);
    // The 14 characters replaced are the name attribute with its quotes, so the bracket that ended
    // the details tag now follows the slash of the extra element.
    text.replace(at, 14, L"name=\"Old details\"><extra note=\"kept\"/");
    // That made "<details ...><extra/>>" invalid; close it properly again.
    at = text.find(L"/>", at);
    text.replace(at, 3, L"/>");

    LogNotesDocument read;
    String error;
    ASSERT_TRUE(read.readXml(String(text), &error)) << error << "\n" << text;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(read.value(S(L"notes/main/details/track")), S(L"Spa <&> \"Francorchamps\""));
    EXPECT_EQ(read.value(S(L"notes/main/user/tyre_pressure")), S(L"2.1"));
    // The value and unit in the file win over the default: 77 stays 77 and the unit stays F, with
    // no conversion to C.
    EXPECT_EQ(read.value(S(L"notes/main/weather/air_temp")), S(L"77"));
    EXPECT_EQ(vorn::findElement(read.main(), S(L"weather/air_temp"))->attribute(S(L"unit")), S(L"F"));
    // The display name is refreshed; the unknown element stays and is saved.
    EXPECT_EQ(read.details()->attribute(S(L"name")), S(L"Details"));
    String saved;
    read.toXml(saved);
    EXPECT_NE(saved.ToStdWstring().find(L"<extra note=\"kept\""), std::wstring::npos) << saved;
    // The extra element is the one difference in number, so reading did not double any part of the
    // fixed structure.
    EXPECT_EQ(describe(read).size(), describe(written).size() + 1);
}

TEST(LogNotesDocument, DamagedOrForeignTextKeepsWhatIsSound) {
    LogNotesDocument written;
    written.setValue(S(L"notes/main/dates/logged"), S(L"2026-12-29"));
    written.setValue(S(L"notes/main/details/driver"), S(L"Kept"));
    String xml;
    written.toXml(xml);
    std::wstring text = xml.ToStdWstring();
    // Cutting before weather leaves notes and main unclosed, but details with its driver is
    // complete, so that value can still be recovered.
    std::size_t cut = text.find(L"<weather");
    ASSERT_NE(cut, std::wstring::npos);

    struct Case {
        std::wstring text;
        bool sound;
        bool keepsDriver;
    };
    // sound is both the expected result of readXml and whether the error stays empty. A damaged
    // text can still yield its driver, while a notes element inside another root is not taken as a
    // notes document.
    const Case cases[] = {
        {text.substr(0, cut), false, true},                     // truncated
        {text.substr(0, cut) + L"<weather <<>>", false, true},  // garbage after sound part
        {L"<other><notes/></other>", false, false},             // not notes
        {L"plain text", false, false},
        {L"", true, false},
        {L"<notes><main><details name=\"x\"><driver value=\"Kept\"/></details></main></notes>", true, true},
    };
    // An untouched document is the reference for the structure. The comparison uses paths without
    // attributes, so values and changed display names do not matter to it.
    LogNotesDocument fresh;
    for (const Case& c : cases) {
        LogNotesDocument read;
        String error;
        EXPECT_EQ(read.readXml(String(c.text), &error), c.sound) << String(c.text);
        EXPECT_EQ(error.empty(), c.sound) << String(c.text);
        EXPECT_EQ(read.value(S(L"notes/main/details/driver")), c.keepsDriver ? S(L"Kept") : String());
        // Whatever came in, the whole structure is there afterwards.
        EXPECT_EQ(paths(read), paths(fresh)) << String(c.text);
    }
}

TEST(LogNotesDocument, StrayTextAndCommentsReadBackTheSameAfterSaving) {
    const wchar_t* inputs[] = {
        L"<notes>before<main>inside<dates>old <!-- note --> text</dates></main>after</notes>",
        L"<notes><main><user>a<!--x-->b<mine value=\"1\"/>  c  </user></main></notes>",
        L"<notes><main><details><driver>  spaced   text  </driver></details></main></notes>",
    };
    for (const wchar_t* input : inputs) {
        LogNotesDocument first;
        // The result is not checked, because only stability counts here: the first save may
        // rearrange stray text, but from then on reading and saving must give identical XML. If
        // the text gained a space or a line break on each pass, the second save would differ from
        // the first.
        first.readXml(String(input));
        String once;
        first.toXml(once);
        LogNotesDocument second;
        String error;
        EXPECT_TRUE(second.readXml(once, &error)) << error;
        String twice;
        second.toXml(twice);
        EXPECT_EQ(once, twice) << String(input);
        // Comments are not carried into the saved XML, though the text around them must not upset
        // the second reading.
        EXPECT_EQ(once.ToStdWstring().find(L"<!--"), std::wstring::npos);
    }
    // The element that sits between stray text and a comment must still be found by its path, with
    // its value.
    LogNotesDocument kept;
    kept.readXml(String(inputs[1]));
    EXPECT_EQ(kept.value(S(L"notes/main/user/mine")), S(L"1"));
}

}  // namespace
