/*
 * Pins the names, numbers, order and defaults of the settings enumerations, and what depends on
 * them in archives and combo boxes. The registry of an enumeration translates between value and
 * name, with a default for names it does not know. Small helpers write a value to an XML or binary
 * archive and read it back, so that a test compares what went in with what came out. XML carries
 * the name and binary the number, which is why a value without a name survives one form and not
 * the other. The combo boxes take their rows from the same tables but sort them by name.
 */
#include "framework/core/ArchiveXml.h"
#include "framework/core/EnumArchive.h"
#include "framework/core/Model.h"
#include "framework/core/SettingEnums.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/DataBoundComboBox.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <sstream>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Flattens a registry into number and name pairs in the order of its entries. Plain integers and
// UTF-8 strings make a mismatch readable in the test output.
template <class E>
std::vector<std::pair<int, std::string>> declared() {
    std::vector<std::pair<int, std::string>> out;
    for (const auto& [value, name] : EnumRegistry<E>::instance().entries())
        out.emplace_back(int(value), std::string(name.utf8_str()));
    return out;
}

using Entries = std::vector<std::pair<int, std::string>>;

TEST(EnumNames, SettingTablesInDeclarationOrderWithTheirDefaults) {
    EXPECT_EQ(declared<TabsSaveMode>(), (Entries{{0, "Always Ask"}, {1, "Always Save"}, {2, "Always Discard"}}));
    // Declaration order is not numeric order: None is 2 and stands second, while Preferred is 1
    // and stands fourth. Sorting the table by number would break this.
    EXPECT_EQ(declared<RangeMode>(),
              (Entries{{0, "Default"}, {2, "None"}, {3, "Auto"}, {1, "Preferred"}, {4, "Fixed"}, {5, "User"}}));
    EXPECT_EQ(declared<YesNoDefault>(), (Entries{{2, "Default"}, {1, "Yes"}, {0, "No"}}));
    EXPECT_EQ(declared<ColourMode>(), (Entries{{0, "Default"},
                                                {1, "Solid"},
                                                {2, "State"},
                                                {3, "StateText"},
                                                {4, "Gradient"},
                                                {5, "State and Gradient"}}));
    EXPECT_EQ(declared<PercentageChangeMode>(), (Entries{{0, "Additive"}, {1, "Absolute"}}));
    EXPECT_EQ(declared<CanIdStyle>(), (Entries{{0, "16/32 Bit"}, {1, "11/29 Bit"}}));
    EXPECT_EQ(declared<ModelSortMode>(), (Entries{{0, "None"}, {1, "Ascending"}, {2, "Descending"}}));
    EXPECT_EQ(declared<EthernetToasterMode>(), (Entries{{0, "Link Local Only"}, {1, "All IP Addresses"}}));

    EXPECT_EQ(EnumRegistry<TabsSaveMode>::instance().defaultValue(), TabsSaveAlwaysAsk);
    EXPECT_EQ(EnumRegistry<RangeMode>::instance().defaultValue(), RangeModeDefault);
    EXPECT_EQ(EnumRegistry<YesNoDefault>::instance().defaultValue(), YesNoDefaultDefault);
    // The default belongs to the table and need not be zero or the first entry: here it is the
    // second one, with the number 1.
    EXPECT_EQ(EnumRegistry<CanIdStyle>::instance().defaultValue(), CanIdStyle11And29Bit);
    EXPECT_EQ(EnumRegistry<ModelSortMode>::instance().defaultValue(), SortNone);
}

TEST(EnumNames, NamesAreExactAndUnknownOnesGiveTheDefault) {
    const auto& range = EnumRegistry<RangeMode>::instance();
    struct Case {
        const wchar_t* name;
        RangeMode value;
    };
    // The match respects case and trailing spaces, so "none" and "Preferred " fall back to
    // RangeModeDefault instead of giving an error.
    for (const Case& c : {Case{L"None", RangeModeNone}, Case{L"none", RangeModeDefault}, Case{L"User", RangeModeUser},
                          Case{L"", RangeModeDefault}, Case{L"Preferred ", RangeModeDefault}})
        EXPECT_EQ(range.parse(String(c.name)), c.value) << String(c.name).utf8_str();
    // ColourMode's numbers end at 5, so 7 has no name and its text is empty.
    EXPECT_EQ(EnumRegistry<ColourMode>::instance().text(static_cast<ColourMode>(7)), String());
    EXPECT_EQ(EnumRegistry<CanIdStyle>::instance().parse(String(L"29 Bit")), CanIdStyle11And29Bit);
}

// The settings' text form: an element of an XML archive.
template <class E>
String writeXml(E value) {
    ArchiveXml writer(Archive::Save);
    EXPECT_FALSE(writer.isBinary());
    // The element name must equal the one readXml opens. The element is closed before the text is
    // taken, so that the document is complete.
    writer.openChild(L"setting");
    archiveEnumByName(writer, value);
    writer.closeChild();
    String xml;
    writer.toString(xml, true);
    return xml;
}

// The parameter start is both the value held before loading and the result. Callers pass something
// other than what they expect, so a load that left it untouched would fail the comparison.
template <class E>
E readXml(const String& xml, E start) {
    ArchiveXml reader(Archive::Load);
    reader.fromString(xml);
    EXPECT_TRUE(reader.openChild(L"setting"));
    archiveEnumByName(reader, start);
    reader.closeChild();
    return start;
}

template <class E>
E roundTripBinary(E value) {
    std::ostringstream out;
    {
        // The block ends the writer before the stream's bytes are taken. Reader and writer both
        // use NoByteOrderMark, so they agree on how the stream begins.
        Archive writer(&out, Archive::Save | Archive::NoByteOrderMark);
        EXPECT_TRUE(writer.isBinary());
        archiveEnumByName(writer, value);
    }
    std::istringstream in(out.str());
    Archive reader(&in, Archive::Load | Archive::NoByteOrderMark);
    // Starts at zero, while the values tested are 1, 2 and 7, so a read that stored nothing would
    // be noticed.
    E back{};
    archiveEnumByName(reader, back);
    return back;
}

TEST(EnumNames, ArchivedByNameInTextAndByNumberInBinary) {
    // RangeModeUser is neither the stored value nor the default, which tells a successful load
    // apart from both kinds of failure.
    EXPECT_EQ(readXml(writeXml(RangeModePreferred), RangeModeUser), RangeModePreferred);
    EXPECT_EQ(readXml(writeXml(CanIdStyle16And32Bit), CanIdStyle11And29Bit), CanIdStyle16And32Bit);
    EXPECT_EQ(readXml(writeXml(SortDescending), SortNone), SortDescending);
    EXPECT_EQ(roundTripBinary(RangeModePreferred), RangeModePreferred);
    EXPECT_EQ(roundTripBinary(SortDescending), SortDescending);

    // The text form holds the name, not the number.
    const String xml = writeXml(RangeModePreferred);
    EXPECT_NE(xml.Find(L"Preferred"), wxNOT_FOUND) << xml.utf8_str();

    // A value without a name is written as the empty name and reads back as
    // the default; the binary form keeps the number.
    EXPECT_EQ(readXml(writeXml(static_cast<ColourMode>(7)), ColourModeSolid), ColourModeDefault);
    EXPECT_EQ(roundTripBinary(static_cast<ColourMode>(7)), static_cast<ColourMode>(7));

    // A setting stored under a name the table does not know, or misspelt.
    String stored = writeXml(CanIdStyle16And32Bit);
    stored.Replace(L"16/32 Bit", L"16/32 bit");
    // One changed letter case is enough to miss the exact name. The result is the table's default,
    // 11/29 Bit, although the value held before was 16/32 Bit.
    EXPECT_EQ(readXml(stored, CanIdStyle16And32Bit), CanIdStyle11And29Bit);
}

TEST(EnumNames, EnumerationCombosListByUntranslatedNameAndReportValues) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "enum", wxPoint(40, 40), wxSize(300, 200));
    auto* combo = new gui::wx::EnumComboBox<RangeMode>(frame);
    std::vector<String> shown;
    for (int i = 0; i < combo->GetCount(); ++i) shown.push_back(combo->itemText(i));
    EXPECT_EQ(shown, (std::vector<String>{tr("Auto"), tr("Default"), tr("Fixed"), tr("None"), tr("Preferred"),
                                          tr("User")}));
    std::vector<RangeMode> values;
    combo->valueChanged.connect([&](RangeMode v) { values.push_back(v); });
    // Row 4 of the sorted list is Preferred, whose number is 1, while number 4 is Fixed. Mixing up
    // row and number would report the wrong value.
    combo->SetSelection(4);
    EXPECT_EQ(values, std::vector<RangeMode>{RangeModePreferred});

    // AlwaysSave has the number 1 but sits in row 2, so the start value must be looked up by value
    // and not used as a row.
    auto* tabs = gui::wx::createEnumCombo<TabsSaveMode>(frame, TabsSaveAlwaysSave, wxCB_READONLY);
    EXPECT_EQ(tabs->itemText(0), tr("Always Ask"));
    EXPECT_EQ(tabs->itemText(1), tr("Always Discard"));
    EXPECT_EQ(tabs->itemText(2), tr("Always Save"));
    EXPECT_EQ(tabs->value(), TabsSaveAlwaysSave);
    // Deletes the frame and its combos at once, while the vector that the signal's handler refers
    // to still exists.
    delete frame;
}

}  // namespace
}  // namespace vorn
