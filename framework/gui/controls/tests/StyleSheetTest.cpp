/*
 * Checks style sheets from the text of a single length up to whole sheets in archives. An entry
 * keeps its text beside the number and unit read from it, and a lookup falls back to the parent
 * sheet when the own entry is missing or empty. Lengths become pixels through a context that
 * supplies one factor per unit and remembers it until reset. Keys live in a registry shared by the
 * sheets, so a name interned in one test stays known to the tests after it. Sheets are also
 * written as text, read back, and passed through binary and XML archives.
 */
#include "framework/gui/controls/StyleContext.h"
#include "framework/gui/controls/StyleSheet.h"

#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/services/parsers/ParseError.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/settings.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application on the display of the test run.
namespace vorn::gui::wx {
namespace {

// A context whose units are round numbers, counting the delegate's answers.
struct CountingContext {
    // Counts how often the delegate was asked for each unit, which shows whether the context
    // remembered a factor.
    std::map<StyleUnit, int> asked;
    // The lambda holds this object's address, so an instance has to stay where it was created.
    StyleContext context{[this](StyleUnit unit) {
        ++asked[unit];
        return unit == StyleUnit::Dp ? 1.5 : unit == StyleUnit::Percent ? 0.01 : unit == StyleUnit::Em ? 10.0 : 1.0;
    }};
};

// Splits at line feeds. A line feed at the very end adds no empty last line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Records the archive's whitespace mode when the sheet's text passes.
class ProbeArchive : public Archive {
public:
    using Archive::Archive;
    void writeUtf8(const std::string& value) override {
        // Noted before the base class does the transfer, so the value is the mode the text is
        // written under.
        modeDuringTransfer = encodeWhitespace();
        Archive::writeUtf8(value);
    }
    void readUtf8(std::string& value) override {
        modeDuringTransfer = encodeWhitespace();
        Archive::readUtf8(value);
    }
    // Starts as true, so a false afterwards proves both that text passed and that the mode was off
    // at that moment.
    bool modeDuringTransfer = true;
};

}  // namespace

TEST(StyleSheet, LengthTexts) {
    struct Case {
        const char* text;
        double number;
        StyleUnit unit;
    } cases[] = {
        {"12", 12, StyleUnit::Dp},          {" 1.5 em ", 1.5, StyleUnit::Em},    {"5 px", 5, StyleUnit::Px},
        {"-5px", -5, StyleUnit::Px},        {"1e3px", 1000, StyleUnit::Px},      {"10.px", 10, StyleUnit::Px},
        {"120dp", 120, StyleUnit::Dp},      {"2rem", 2, StyleUnit::Rem},         {"50%", 50, StyleUnit::Percent},
        {"3vmin", 3, StyleUnit::Vmin},      {"4vmax", 4, StyleUnit::Vmax},       {"1ch", 1, StyleUnit::Ch},
        {"7vw", 7, StyleUnit::Vw},          {"8vh", 8, StyleUnit::Vh},
        // Not readable: number and unit stay as they were (7, Dp).
        {"1.5EM", 7, StyleUnit::Dp},        {"abc", 7, StyleUnit::Dp},           {"%", 7, StyleUnit::Dp},
        {"", 7, StyleUnit::Dp},             {"  ", 7, StyleUnit::Dp},
        // A plain number keeps the unit.
        {"20", 20, StyleUnit::Dp},          {"2,5", 2, StyleUnit::Dp},
    };
    // Each text starts from 7 and Dp, so a row expecting these shows what was left alone. "1.5EM"
    // changes neither, since units are matched by case, while "2,5" still gives 2 and keeps the
    // unit.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double number = 7;
        StyleUnit unit = StyleUnit::Dp;
        parseLength(c.text, number, unit);
        EXPECT_DOUBLE_EQ(number, c.number);
        EXPECT_EQ(unit, c.unit);
    }
    double number = 0;
    StyleUnit unit = StyleUnit::None;
    // The length of 8 covers "3px", the NUL and "junk". The unit starts as None, so Px can come
    // from the parse alone.
    parseLength(std::string("3px\0junk", 8), number, unit);
    EXPECT_EQ(unit, StyleUnit::Px) << "a NUL ends the text";
}

TEST(StyleSheet, KeyRegistry) {
    const char* lengths[] = {"best_width", "best_height", "min_width", "min_height", "max_width",
                             "max_height", "layout_spacing", "padding"};
    for (const char* name : lengths) EXPECT_EQ(StyleSheet::findKey(name)->kind, StyleKind::Length) << name;
    for (const char* name : {"layout_grow_x", "layout_shrink_x", "layout_grow_y", "layout_shrink_y"})
        EXPECT_EQ(StyleSheet::findKey(name)->kind, StyleKind::Factor) << name;
    EXPECT_EQ(StyleSheet::findKey(""), nullptr);
    // Holds as long as nothing else in the program has interned this name, so other tests must not
    // use it.
    EXPECT_EQ(StyleSheet::findKey("registry_test_key"), nullptr);

    // Counted here and compared by difference, because other tests may have interned keys before.
    // The 12 below are the eight lengths and four factors checked above.
    const std::size_t before = StyleSheet::keyCount();
    EXPECT_GE(before, 12u);
    const StyleKey* key = StyleSheet::internKey("registry_test_key");
    EXPECT_EQ(key->kind, StyleKind::Text);
    // Interning a known name gives back the same pointer. Of the three internKey calls in this
    // test one adds a key, hence before + 1.
    EXPECT_EQ(StyleSheet::internKey("registry_test_key"), key);
    EXPECT_EQ(StyleSheet::findKey("registry_test_key"), key);
    EXPECT_EQ(StyleSheet::internKey("best_width"), StyleSheet::findKey("best_width"));
    EXPECT_EQ(StyleSheet::keyCount(), before + 1);
    EXPECT_EQ(StyleSheet::findKey("Best_width"), nullptr) << "names are compared exactly";
}

TEST(StyleSheet, ChangesAndTheirSignal) {
    StyleSheet sheet;
    int changes = 0;
    // The counter runs through the whole test, so each later total depends on all the calls before
    // it.
    sheet.changed.connect([&] { ++changes; });
    const StyleKey* width = StyleSheet::findKey("best_width");

    EXPECT_TRUE(sheet.set(width, std::string("12")));
    EXPECT_EQ(sheet.lookupOwn(width)->number, 12);
    // A plain number in a new entry has no unit. After "10dp" the same kind of text, "20", changes
    // the number and keeps Dp.
    EXPECT_EQ(sheet.lookupOwn(width)->unit, StyleUnit::None);
    EXPECT_TRUE(sheet.set(width, std::string("10dp")));
    EXPECT_TRUE(sheet.set(width, String(L"20")));
    EXPECT_EQ(sheet.lookupOwn(width)->number, 20);
    EXPECT_EQ(sheet.lookupOwn(width)->unit, StyleUnit::Dp);
    EXPECT_FALSE(sheet.set(width, std::string("20"))) << "the same text changes nothing";
    EXPECT_EQ(changes, 3);

    // A missing entry set to the empty text is created and stays empty.
    EXPECT_FALSE(sheet.set("padding", std::string()));
    // The two entries are best_width and the empty padding. A lookup passes over the empty one
    // although it takes up a place.
    EXPECT_EQ(sheet.size(), 2u);
    EXPECT_EQ(sheet.lookup("padding"), nullptr);
    // Setting by name does not register a new key; a name of one's own has to go through internKey
    // first.
    EXPECT_FALSE(sheet.set("no_such_key", std::string("1")));
    EXPECT_FALSE(sheet.set(static_cast<const StyleKey*>(nullptr), std::string("1")));
    EXPECT_EQ(changes, 3);

    EXPECT_FALSE(sheet.setOrRemove("min_width", std::string()));
    // Removing the empty padding entry counts as a change and raises the total to 4, though
    // creating it did not.
    EXPECT_TRUE(sheet.setOrRemove("padding", std::string()));
    EXPECT_EQ(sheet.size(), 1u);
    EXPECT_EQ(changes, 4);

    EXPECT_TRUE(sheet.setLength("min_width", 12.5));
    EXPECT_EQ(sheet.lookup("min_width")->text, "12.5px");
    EXPECT_TRUE(sheet.setLength("min_width", 1234567));
    // The number is written with six significant digits, so 1234567 loses its last digit.
    EXPECT_EQ(sheet.lookup("min_width")->text, "1.23457e+06px");
    // A negative length removes the entry. With the two lengths set before, the total goes from 4
    // to 7.
    EXPECT_TRUE(sheet.setLength("min_width", -1));
    EXPECT_EQ(sheet.lookup("min_width"), nullptr);
    EXPECT_EQ(changes, 7);

    // A text that cannot be read is still the entry's text.
    EXPECT_TRUE(sheet.set(width, std::string("1.5EM")));
    EXPECT_EQ(sheet.lookup(width)->text, "1.5EM");
    // 20 is left from the last text that could be read, so an entry's number may not match its
    // text.
    EXPECT_EQ(sheet.lookup(width)->number, 20);
}

TEST(StyleSheet, ParentsAndEmptyEntries) {
    StyleSheet parent, child;
    child.setParent(&parent);
    parent.set("best_width", std::string("100px"));
    parent.set("layout_grow_x", std::string("2"));
    child.set("best_width", std::string());  // empty counts as absent
    child.set("padding", std::string("4px"));

    const StyleKey* width = StyleSheet::findKey("best_width");
    // Compares pointers: the child hands out the parent's own entry, not a copy.
    EXPECT_EQ(child.lookup(width), parent.lookupOwn(width));
    EXPECT_TRUE(child.isInherited(width));
    EXPECT_FALSE(child.isInherited(StyleSheet::findKey("padding")));

    CountingContext c;
    // The child's empty entry does not hide the parent's 100px. The last argument is returned when
    // neither sheet has a value, as for max_width.
    EXPECT_DOUBLE_EQ(child.length(c.context, "best_width", -1), 100);
    EXPECT_DOUBLE_EQ(child.length(c.context, "max_width", -1), -1);
    EXPECT_DOUBLE_EQ(child.number("layout_grow_x", 0), 2);
    EXPECT_DOUBLE_EQ(child.number("layout_grow_y", 0.25), 0.25);

    child.set("best_width", std::string("2em"));
    child.set("min_width", std::string("10dp"));
    child.set("max_width", std::string("50%"));
    // With the factors above, 2em is 2 * 10 = 20, 10dp is 10 * 1.5 = 15 and 50% is 50 * 0.01 =
    // 0.5.
    EXPECT_DOUBLE_EQ(child.length(c.context, "best_width", 0), 20);
    EXPECT_DOUBLE_EQ(child.length(c.context, "min_width", 0), 15);
    EXPECT_DOUBLE_EQ(child.length(c.context, "max_width", 0), 0.5);
    child.length(c.context, "best_width", 0);
    EXPECT_EQ(c.asked[StyleUnit::Em], 1) << "each unit is measured once per context";
    // The context cannot tell when a factor has gone stale; reset drops the remembered ones, and
    // the next use asks again.
    c.context.reset();
    child.length(c.context, "best_width", 0);
    EXPECT_EQ(c.asked[StyleUnit::Em], 2);
    // layout_grow_x was set in the parent alone, so it is gone once the link is cut.
    child.setParent(nullptr);
    EXPECT_EQ(child.lookup("layout_grow_x"), nullptr);
}

TEST(StyleSheet, UnitFactorsOfAWindow) {
    wxFrame frame(nullptr, wxID_ANY, L"style", wxDefaultPosition, wxSize(300, 200));
    // The real size is read back, since the window system may not grant the requested 300 by 200.
    const wxSize size = frame.GetSize();
    StyleContext context(&frame, frame.GetFont());
    // Ten vmin are a tenth of the shorter side: 20 pixels for a window of 300 by 200.
    EXPECT_DOUBLE_EQ(context.factor(StyleUnit::Vmin) * 10, std::min(size.x, size.y) / 10.0);
    EXPECT_DOUBLE_EQ(context.factor(StyleUnit::Vmax) * 10, std::max(size.x, size.y) / 10.0);
    EXPECT_DOUBLE_EQ(context.factor(StyleUnit::Vw), size.x / 100.0);
    EXPECT_DOUBLE_EQ(context.factor(StyleUnit::Vh), size.y / 100.0);
    // A percentage turns into a plain fraction and does not depend on the window's size.
    EXPECT_DOUBLE_EQ(context.factor(StyleUnit::Percent) * 50, 0.5);
    EXPECT_DOUBLE_EQ(context.factor(StyleUnit::Px), 1.0);
    EXPECT_DOUBLE_EQ(context.factor(StyleUnit::None), 1.0);
    EXPECT_DOUBLE_EQ(context.factor(StyleUnit::Dp), dpiScalePercent(&frame) / 100.0);
    EXPECT_GT(context.factor(StyleUnit::Ch), 0);
    EXPECT_GT(context.factor(StyleUnit::Em), context.factor(StyleUnit::Ch)) << "an em dash is wider than a 0";
    EXPECT_GT(context.factor(StyleUnit::Rem), 0);
    // A number outside the units throws, so a bad cast does not pass as a factor.
    EXPECT_THROW(context.factor(static_cast<StyleUnit>(11)), Exception);
    EXPECT_THROW(context.factor(static_cast<StyleUnit>(-1)), Exception);

    // Without a window the context still gives usable factors for the viewport and the font.
    StyleContext screen(nullptr, wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    EXPECT_GT(screen.factor(StyleUnit::Vw), 0);
    EXPECT_GT(screen.factor(StyleUnit::Em), 0);
}

TEST(StyleSheet, TextForm) {
    StyleSheet sheet;
    sheet.set("best_width", std::string("120dp"));
    EXPECT_EQ(sheet.toText(), "{\n    best_width: \"120dp\"\n}");
    sheet.set("layout_grow_x", std::string("1"));
    sheet.set("padding", std::string());
    sheet.set(StyleSheet::internKey("caption"), std::string("Main view"));
    sheet.set(StyleSheet::internKey("theme"), std::string("dark-blue_2"));
    std::vector<std::string> written = lines(sheet.toText());
    // Two braces and five entries, the empty padding among them.
    ASSERT_EQ(written.size(), 7u);
    EXPECT_EQ(written.front(), "{");
    EXPECT_EQ(written.back(), "}");
    std::vector<std::string> members(written.begin() + 1, written.end() - 1);
    // Sorted before comparing, so the test does not depend on the order in which the sheet writes
    // its entries.
    std::sort(members.begin(), members.end());
    // The value "dark-blue_2" is written bare, while numbers, texts with a space and the empty
    // text get quotes.
    EXPECT_EQ(members, (std::vector<std::string>{"    best_width: \"120dp\"", "    caption: \"Main view\"",
                                                 "    layout_grow_x: \"1\"", "    padding: \"\"",
                                                 "    theme: dark-blue_2"}));
    EXPECT_EQ(StyleSheet().toText(), "{\n}");

    // Read back: every entry, the empty one too, with its number and unit.
    StyleSheet copy;
    int changes = 0;
    copy.changed.connect([&] { ++changes; });
    // This is the one change counted below. The entry also shows that reading clears what was
    // there before.
    copy.set("max_height", std::string("5px"));
    copy.fromText(sheet.toText());
    EXPECT_EQ(changes, 1) << "reading a text emits nothing";
    EXPECT_EQ(copy.size(), 5u);
    EXPECT_EQ(copy.lookup("max_height"), nullptr) << "reading replaces every entry";
    EXPECT_EQ(copy.lookup("best_width")->unit, StyleUnit::Dp);
    EXPECT_EQ(copy.lookup("best_width")->number, 120);
    EXPECT_EQ(copy.lookup("caption")->text, "Main view");
    // Sizes are compared because the two sheets may write the same entries in a different order.
    EXPECT_EQ(copy.toText().size(), sheet.toText().size());

    // Names not yet known are accepted here, unlike in set by name. Values may be bare or quoted,
    // and true is kept as a text.
    copy.fromText("{ a: \"it's\", min_width: 1e1px, b: true, \"max width\": 3 }");
    EXPECT_EQ(copy.lookup("a")->text, "it's");
    EXPECT_EQ(copy.lookup("min_width")->number, 10);
    EXPECT_EQ(copy.lookup("b")->text, "true");
    EXPECT_EQ(copy.lookup("max width")->text, "3");
    // An empty text is no error; it empties the sheet.
    copy.fromText(std::string());
    EXPECT_EQ(copy.size(), 0u);
}

TEST(StyleSheet, TextErrorsAreThrownWithTheirPlace) {
    StyleSheet sheet;
    try {
        // The value for padding is missed at the closing brace, the first character of the fourth
        // line, hence (4,1) in the message.
        sheet.fromText("{\n  best_width: 10px\n  padding:\n}");
        FAIL() << "no throw";
    } catch (const parsers::SyntaxError& e) {
        EXPECT_EQ(e.code(), parsers::kSyntaxError);
        EXPECT_EQ(e.message(), String(L"source0 (4,1): SyntaxError: Expected a value"));
    }
    // Reading is not undone on an error, so a caller that catches it holds a partly filled sheet.
    EXPECT_EQ(sheet.lookup("best_width")->text, "10px") << "what was read before the error stays";

    // Values are single texts: a nested object is refused, and so is a list in place of the outer
    // object.
    EXPECT_THROW(sheet.fromText("{ a: { b: 1 } }"), parsers::SyntaxError);
    EXPECT_THROW(sheet.fromText("[1, 2]"), parsers::ErrorException);
    EXPECT_THROW(sheet.fromText("{ a: 1"), parsers::ErrorException);
    EXPECT_THROW(sheet.fromText("{ a: 'open"), parsers::ErrorException);
}

TEST(StyleSheet, ArchivesKeepTheirWhitespaceMode) {
    StyleSheet sheet;
    sheet.set("best_height", std::string("2em"));
    sheet.set("layout_shrink_y", std::string("0.5"));

    // Binary form, with the mode off while the text passes.
    std::ostringstream out(std::ios::binary);
    {
        ProbeArchive archive(&out, 10);
        sheet.serialize(archive);
        EXPECT_FALSE(archive.modeDuringTransfer);
        // The sheet turns the mode off for its own text alone and puts it back afterwards.
        EXPECT_TRUE(archive.encodeWhitespace());
    }
    std::istringstream in(out.str(), std::ios::binary);
    {
        ProbeArchive archive(&in, 9);
        // Starts with the mode off, so a sheet that simply switched it on at the end would fail
        // here.
        archive.setEncodeWhitespace(false);
        StyleSheet read;
        // The same serialize call loads here, because the archive was opened on an input stream.
        read.serialize(archive);
        EXPECT_FALSE(archive.encodeWhitespace()) << "restored to what it was";
        EXPECT_EQ(read.toText().size(), sheet.toText().size());
        EXPECT_EQ(read.lookup("best_height")->unit, StyleUnit::Em);
    }

    // A cut archive: the error reaches the caller and the mode is restored.
    std::istringstream cut(out.str().substr(0, 7), std::ios::binary);
    ProbeArchive broken(&cut, 9);
    StyleSheet lost;
    EXPECT_THROW(lost.serialize(broken), ArchiveException);
    EXPECT_TRUE(broken.encodeWhitespace());

    // A sheet without entries writes nothing.
    std::ostringstream none(std::ios::binary);
    Archive empty(&none, 10);
    // Unlike toText, which gives a pair of braces for an empty sheet, serialize leaves the stream
    // untouched.
    StyleSheet().serialize(empty);
    EXPECT_TRUE(none.str().empty());

    // In an XML layout the text keeps its lines.
    String xml;
    {
        ArchiveXml archive(Archive::Save);
        {
            // The inner block ends the element before toString takes the text of the document.
            ArchiveElement element(archive, L"style");
            sheet.serialize(archive);
        }
        EXPECT_TRUE(archive.encodeWhitespace());
        archive.toString(xml, false);
    }
    // The line feed and the four spaces of indentation must arrive unescaped for this search to
    // match.
    EXPECT_NE(xml.Find(L"\n    layout_shrink_y: \"0.5\""), wxNOT_FOUND) << xml.ToStdString();
    ArchiveXml archive(Archive::Load);
    archive.fromString(xml);
    // Loading has to enter the element of the same name before the sheet reads its text from it.
    ArchiveElement element(archive, L"style");
    StyleSheet read;
    read.serialize(archive);
    EXPECT_EQ(read.lookup("layout_shrink_y")->number, 0.5);
    EXPECT_EQ(read.lookup("best_height")->text, "2em");
}

}  // namespace vorn::gui::wx
