/*
 * Checks the Palette model: a table of channels by layers whose cells hold either a fixed colour
 * or a reference to a preference colour. A new palette takes its cells from the preferences if
 * they are defined and from the theme's list if not, so the tests that need references create
 * PalettePreferences before the Palette. Cells are then read and edited by number, by model index
 * and through the palette2 text form. ChangeCounter listens to dataChanged to show when views
 * would be told to redraw.
 */
#include "logdata/config/Palette.h"

#include "framework/core/ChannelPalettes.h"
#include "framework/core/ColourGroups.h"
#include "framework/core/ModelSelection.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>

using vorn::ColourRgba;
using vorn::ModelIndex;
using vorn::SmartColour;
using vorn::String;
using yev::Palette;

namespace {

// Turns a 0xRRGGBB value from the theme list into the packed form that colourValue() returns, with
// full opacity.
uint32_t packedRgb(uint32_t rgb) {
    return vorn::packRgba(ColourRgba{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255});
}

// The 30 palette preference colours of the user settings, for as long as
// the fixture lives; colour i is 0x0000ii + 1 so that each is told apart.
class PalettePreferences {
public:
    PalettePreferences() {
        for (int i = 0; i < 30; ++i) {
            m_colours[std::size_t(i)] = std::make_unique<SmartColour>(ColourRgba{0, 0, uint8_t(i + 1), 255});
            vorn::definePreference(*m_colours[std::size_t(i)], name(i + 1));
        }
    }
    // The body runs before m_colours is destroyed, so the entries leave the shared preferences
    // group while their colours still exist. Entries left behind would also change what a later
    // test's new palette starts from. The cast gives null for an entry that is not found or is of
    // another kind, and that one is skipped.
    ~PalettePreferences() {
        for (int i = 1; i <= 30; ++i) {
            auto* entry = dynamic_cast<vorn::ColourSourcePreference*>(vorn::preferencesGroup().findEntry(name(i)));
            if (entry) vorn::preferencesGroup().remove(entry);
        }
    }
    // Numbers run from 1 to 30 as in the preference names, so colour(1) is element 0 of the array.
    SmartColour& colour(int number) { return *m_colours[std::size_t(number - 1)]; }
    // The number is padded to two digits with zeros: 7 gives Palette07 and 14 gives Palette14.
    static String name(int number) { return String(L"Palette%0").arg(number, 2, 10, vorn::Char(L'0')); }

private:
    std::array<std::unique_ptr<SmartColour>, 30> m_colours;
};

// Counts the dataChanged signals of one palette from its construction on. The connected lambda
// holds this object's address, so a counter has to stay where it was made. The tests declare it
// after the palette, which makes it go first.
struct ChangeCounter {
    explicit ChangeCounter(Palette& palette)
        : connection(palette.dataChanged->connect([this](const vorn::ModelSelection&, const vorn::Model*) { ++count; })) {}
    int count = 0;
    vorn::SignalConnection connection;
};

}  // namespace

TEST(PaletteTest, NewPaletteFollowsThePreferenceColoursByChannelAndPosition) {
    PalettePreferences preferences;
    Palette palette;
    EXPECT_EQ(palette.channelCount(), 10u);
    EXPECT_EQ(palette.layerCount(), 3u);
    EXPECT_EQ(palette.rowCount(vorn::rootIndex()), 10);
    EXPECT_EQ(palette.columnCount(vorn::rootIndex()), 3);
    for (uint32_t c = 0; c < 10; ++c) {
        for (uint32_t p = 0; p < 3; ++p) {
            // The preferences run down the channels of one layer before the next layer starts:
            // channel 3 in layer 1 is 3 + 10 + 1 = 14, whose blue component is also 14.
            const int number = int(c + 10 * p + 1);
            EXPECT_EQ(palette.colour(c, p).text(), String(L"Preferences/") + PalettePreferences::name(number))
                << c << "," << p;
        }
    }
    EXPECT_EQ(palette.colourValue(3, 1), vorn::packRgba(ColourRgba{0, 0, 14, 255}));

    ChangeCounter changes(palette);
    // The cell refers to the preference and holds no copy of it, so changing the preference alone
    // must change the cell's value and signal the views.
    preferences.colour(1).setColour(ColourRgba{200, 100, 50, 255});
    EXPECT_EQ(palette.colourValue(0, 0), vorn::packRgba(ColourRgba{200, 100, 50, 255}));
    EXPECT_GE(changes.count, 1);
}

TEST(PaletteTest, WithoutPreferenceColoursTheThemeListIsUsed) {
    for (bool dark : {false, true}) {
        // The query lambda captures nothing and so cannot see the loop variable; the static passes
        // the value on to it. Both are set before the palette is made, because a new palette picks
        // its theme colours from the query.
        static bool s_dark;
        s_dark = dark;
        Palette::setDarkThemeQuery([] { return s_dark; });
        Palette palette;
        const auto& list = vorn::channelPalette(dark);
        for (uint32_t c = 0; c < 10; ++c)
            for (uint32_t p = 0; p < 3; ++p)
                EXPECT_EQ(palette.colourValue(c, p), packedRgb(list[c + 10 * p])) << dark << " " << c << "," << p;
        EXPECT_TRUE(palette.colour(0, 0).isFixed());
    }
    // The query is shared by all palettes, so it is put back for the tests that follow.
    Palette::setDarkThemeQuery(nullptr);
}

// Lookup by number wraps at the counts, 10 and 3 here: channel 12 reads 2, and 4294967295 leaves
// remainder 5 by ten and 0 by three. Comparing addresses proves that it is the same cell and not
// just an equal colour.
TEST(PaletteTest, LookupsWrapAndInvalidIndexesGiveTheUndefinedColour) {
    Palette palette;
    struct Case {
        uint32_t channel, position, sameChannel, samePosition;
    };
    for (const Case& c : {Case{12, 0, 2, 0}, Case{0, 4, 0, 1}, Case{29, 5, 9, 2}, Case{0xFFFFFFFFu, 0xFFFFFFFFu, 5, 0}})
        EXPECT_EQ(&palette.colour(c.channel, c.position), &palette.colour(c.sameChannel, c.samePosition))
            << c.channel << "," << c.position;

    // Lookup by model index does not wrap. One step past either count, or a negative row or
    // column, gives the undefined colour, reads as false and refuses an edit.
    for (const ModelIndex& bad : {ModelIndex(10, 0), ModelIndex(0, 3), ModelIndex(-1, 0), ModelIndex(0, -1)}) {
        EXPECT_EQ(&palette.colourAt(bad), &palette.undefinedColour());
        EXPECT_FALSE(palette.isValid(bad));
        const vorn::Variant v = palette.data(bad, Palette::kColourRole);
        EXPECT_EQ(v.toString(), vorn::Variant(false).toString());
        uint32_t out = 7;
        EXPECT_FALSE(palette.colour(bad, Palette::kColourRole, out));
        EXPECT_FALSE(palette.setData(bad, Palette::kColourRole, vorn::Variant(uint32_t(0xFF0000FF))));
    }
}

// Lowering a count hides cells but does not drop them, so raising it again must bring back the
// same colours. Raising it past the table held so far has to make new, valid cells.
TEST(PaletteTest, LoweredCountsKeepTheHiddenColours) {
    Palette palette;
    std::array<std::array<uint32_t, 3>, 10> before{};
    for (uint32_t c = 0; c < 10; ++c)
        for (uint32_t p = 0; p < 3; ++p) before[c][p] = palette.colourValue(c, p);

    palette.setChannelCount(4);
    palette.setLayerCount(1);
    // With counts of 4 and 1, channel 5 wraps to 1 and layer 2 to 0.
    EXPECT_EQ(palette.colourValue(5, 2), before[1][0]);  // wraps within the shown table
    palette.setChannelCount(10);
    palette.setLayerCount(3);
    for (uint32_t c = 0; c < 10; ++c)
        for (uint32_t p = 0; p < 3; ++p) EXPECT_EQ(palette.colourValue(c, p), before[c][p]) << c << "," << p;

    palette.setChannelCount(12);
    palette.setLayerCount(5);
    EXPECT_EQ(palette.rowCount(vorn::rootIndex()), 12);
    for (uint32_t c = 0; c < 12; ++c)
        for (uint32_t p = 0; p < 5; ++p) {
            EXPECT_TRUE(palette.isValid(ModelIndex(int(c), int(p))));
            EXPECT_EQ(palette.colourValue(c, p) >> 24, 255u);  // new cells are opaque
        }
}

TEST(PaletteTest, ModelReadsAndEditsCellsByColourRole) {
    Palette palette;
    ChangeCounter changes(palette);
    const ModelIndex cell(2, 1);
    const uint32_t red = vorn::packRgba(ColourRgba{255, 0, 0, 255});
    EXPECT_TRUE(palette.setData(cell, Palette::kColourRole, vorn::Variant(red)));
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(palette.data(cell, Palette::kColourRole).toUInt(), red);
    uint32_t out = 0;
    EXPECT_TRUE(palette.colour(cell, Palette::kColourRole, out));
    EXPECT_EQ(out, red);
    // An edit under a role other than the colour role is refused, and reading under one gives
    // false.
    EXPECT_FALSE(palette.setData(cell, vorn::DisplayRole, vorn::Variant(uint32_t(0))));
    EXPECT_EQ(palette.data(cell, vorn::DisplayRole).toString(), vorn::Variant(false).toString());
    // The header texts count from 1 while the indexes count from 0.
    EXPECT_EQ(palette.rowHeaderText(0, vorn::rootIndex()), String(L"Channel 1"));
    EXPECT_EQ(palette.columnHeaderText(2, vorn::rootIndex()), String(L"Layer 3"));

    // The palette was made before these preferences existed, so its cells hold theme colours. Cell
    // (4, 0) is pointed at Palette07 by hand and from then on follows it.
    PalettePreferences preferences;
    palette.setColour(4, 0, vorn::preferenceColour(String(L"Palette07")));
    EXPECT_EQ(palette.colour(4, 0).text(), String(L"Preferences/Palette07"));
    preferences.colour(7).setColour(ColourRgba{1, 2, 3, 255});
    EXPECT_EQ(palette.colourValue(4, 0), vorn::packRgba(ColourRgba{1, 2, 3, 255}));
}

// The written form, from a palette of known colours.
TEST(PaletteTest, WritesThePalette2Form) {
    // The whole stored table is written and not just the shown part: nchan and nlayer say 2 and 1,
    // yet the data has 10 rows of 3 cells. An opaque colour is written as #RRGGBB, and one with
    // another alpha has the alpha in front, as in #80123456.
    PalettePreferences preferences;
    Palette palette;
    palette.setChannelCount(2);
    palette.setLayerCount(1);
    palette.setColour(0, 0, SmartColour(ColourRgba{0x12, 0x34, 0x56, 255}));
    palette.setColour(1, 0, SmartColour(ColourRgba{0x12, 0x34, 0x56, 0x80}));
    const std::wstring text = vorn::toStdWString(palette.toText());
    const std::wstring expected =
        L"<palette2 nchan=\"2\" nlayer=\"1\"><data length=\"10\">"
        L"<item length=\"3\"><item value=\"#123456\"/><item value=\"Preferences/Palette11\"/>"
        L"<item value=\"Preferences/Palette21\"/></item>"
        L"<item length=\"3\"><item value=\"#80123456\"/><item value=\"Preferences/Palette12\"/>"
        L"<item value=\"Preferences/Palette22\"/></item>";
    EXPECT_NE(text.find(expected), std::wstring::npos) << std::string(text.begin(), text.end());
    EXPECT_NE(text.find(L"<item value=\"Preferences/Palette30\"/></item></data></palette2>"), std::wstring::npos);

    Palette copy;
    EXPECT_TRUE(copy.fromText(String(text)).isEmpty());
    EXPECT_EQ(copy.channelCount(), 2u);
    EXPECT_EQ(copy.layerCount(), 1u);
    EXPECT_EQ(copy.colourValue(1, 0), vorn::packRgba(ColourRgba{0x12, 0x34, 0x56, 0x80}));
    // Raising the counts of the copy uncovers cells that were hidden when the text was written.
    // Channel 3 in layer 2 is 3 + 20 + 1 = 24, so the reference itself survived the trip.
    copy.setChannelCount(10);
    copy.setLayerCount(3);
    EXPECT_EQ(copy.colour(3, 2).text(), String(L"Preferences/Palette24"));
}

TEST(PaletteTest, ReadsColourFormsAndFillsMissingCells) {
    Palette palette;
    ChangeCounter changes(palette);
    // The item lengths are left out and the two data rows are fewer than the four channels;
    // neither is an error. A cell whose text is not a colour is read as an unset colour and does
    // not spoil the rest.
    const String error = palette.fromText(String(
        L"<palette2 nchan=\"4\" nlayer=\"2\"><data length=\"2\">"
        L"<item><item value=\"#102030\"/><item value=\"#80102030\"/></item>"
        L"<item><item value=\"10,20,30\"/><item value=\"not a colour\"/></item>"
        L"</data></palette2>"));
    EXPECT_TRUE(error.isEmpty()) << error.utf8_string();
    EXPECT_GE(changes.count, 1);
    EXPECT_EQ(palette.channelCount(), 4u);
    EXPECT_EQ(palette.layerCount(), 2u);
    EXPECT_EQ(palette.colourValue(0, 0), vorn::packRgba(ColourRgba{0x10, 0x20, 0x30, 255}));
    EXPECT_EQ(palette.colourValue(0, 1), vorn::packRgba(ColourRgba{0x10, 0x20, 0x30, 0x80}));
    EXPECT_EQ(palette.colourValue(1, 0), vorn::packRgba(ColourRgba{10, 20, 30, 255}));
    EXPECT_FALSE(palette.colour(1, 1).isSet());
    // Rows 2 and 3 were missing: each shown cell has a colour.
    for (int c = 2; c < 4; ++c)
        for (int p = 0; p < 2; ++p) EXPECT_TRUE(palette.isValid(ModelIndex(c, p)));
}

TEST(PaletteTest, TextWithoutAPaletteChangesNothingButRedraws) {
    Palette palette;
    const uint32_t before = palette.colourValue(3, 2);
    ChangeCounter changes(palette);
    // Well-formed text with no palette2 element counts as nothing to read: there is no error and
    // the counts and colours stay, but one change is still signalled.
    EXPECT_TRUE(palette.fromText(String(L"<other nchan=\"2\"/>")).isEmpty());
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(palette.channelCount(), 10u);
    EXPECT_EQ(palette.colourValue(3, 2), before);
}

// Each case starts from a fresh palette and must leave its counts and a sample cell as they were.
// This needs the text to be checked in full before any of it is applied, since some of the faults
// come after cells that read well.
TEST(PaletteTest, DamagedTextLeavesThePaletteAsItWasAndSaysWhy) {
    struct Case {
        const wchar_t* what;
        std::wstring text;
    };
    // The elements are opened 100000 deep and not closed, to show that reading such text comes
    // back without exhausting the stack.
    std::wstring deep;
    for (int i = 0; i < 100000; ++i) deep += L"<a>";
    // The cell and row cases are one past the limits of 64 layers and 4096 channels. The huge
    // channel count, 2147483648, is one more than a signed 32-bit number can hold. In the cases
    // that disagree, the stated length differs from the number of items present.
    const Case cases[] = {
        {L"huge channel count", L"<palette2 nchan=\"2147483648\" nlayer=\"3\"/>"},
        {L"huge layer count", L"<palette2 nchan=\"10\" nlayer=\"99999999999\"/>"},
        {L"count not a number", L"<palette2 nchan=\"ten\"/>"},
        {L"too many cells", L"<palette2><data><item>" + [] {
             std::wstring cells;
             for (int i = 0; i < 65; ++i) cells += L"<item value=\"#000000\"/>";
             return cells;
         }() + L"</item></data></palette2>"},
        {L"deep nesting", L"<palette2>" + deep},
        {L"cut off", L"<palette2 nchan=\"2\" nlayer=\"1\"><data length=\"2\"><item><item value=\"#102030\"/>"},
        {L"too many rows", L"<palette2><data>" + [] {
             std::wstring rows;
             for (int i = 0; i < 4097; ++i) rows += L"<item/>";
             return rows;
         }() + L"</data></palette2>"},
        {L"row count disagrees", L"<palette2 nchan=\"2\" nlayer=\"1\"><data length=\"3\">"
                                  L"<item><item value=\"#102030\"/></item><item><item value=\"#102030\"/></item>"
                                  L"</data></palette2>"},
        {L"cell count disagrees", L"<palette2 nchan=\"1\" nlayer=\"1\"><data length=\"1\">"
                                   L"<item length=\"2147483648\"><item value=\"#102030\"/></item></data></palette2>"},
        {L"count not digits", L"<palette2><data length=\"-1\"></data></palette2>"},
    };
    for (const Case& c : cases) {
        Palette palette;
        const uint32_t before = palette.colourValue(7, 2);
        ChangeCounter changes(palette);
        const String error = palette.fromText(String(c.text));
        EXPECT_EQ(changes.count, 1) << String(c.what).utf8_string();  // the views redraw all the same
        EXPECT_EQ(palette.channelCount(), 10u) << String(c.what).utf8_string();
        EXPECT_EQ(palette.layerCount(), 3u);
        EXPECT_EQ(palette.colourValue(7, 2), before);
        // For deep nesting the test asks just for an unchanged palette, not for a message.
        if (std::wstring(c.what) != L"deep nesting") {
            EXPECT_FALSE(error.isEmpty()) << String(c.what).utf8_string();
        }
    }
}

TEST(PaletteTest, CountsBelowOneReadAsOne) {
    Palette palette;
    // Unlike a length of -1 on the data, a shown count of 0 or -4 is not an error and is raised to
    // 1. With one cell left, each lookup by number wraps to it.
    EXPECT_TRUE(palette.fromText(String(L"<palette2 nchan=\"0\" nlayer=\"-4\"/>")).isEmpty());
    EXPECT_EQ(palette.channelCount(), 1u);
    EXPECT_EQ(palette.layerCount(), 1u);
    EXPECT_EQ(&palette.colour(5, 7), &palette.colour(0, 0));
}

// The largest palette a text may hold, its cells fixed colours and colours
// that follow one of the preference colours, read, written out, read back as
// a layout hands a palette on, and destroyed. Each cell costs the same
// whatever the size: the whole round trip takes well under a second in an
// optimised build, where a cost that grew with the cell count took half a
// minute (several minutes in the checked test build, where this takes about
// ten seconds), so the generous bound below separates the two.
TEST(PaletteTest, TheLargestPaletteReadsWritesAndGoesInTimeThatGrowsWithItsCells) {
    PalettePreferences preferences;
    constexpr int kChannels = 4096;
    constexpr int kLayers = 64;
    std::wstring text = L"<palette2 nchan=\"4096\" nlayer=\"64\"><data length=\"4096\">";
    for (int c = 0; c < kChannels; ++c) {
        text += L"<item length=\"64\">";
        // Fixed and following cells alternate like a chessboard, so half of the 262144 cells
        // listen to the same preference colour. Cell (4095, 62) has the odd sum 4157 and follows
        // Palette07, while (4095, 63) has an even sum and is fixed.
        for (int p = 0; p < kLayers; ++p)
            text += (c + p) % 2 ? L"<item value=\"Preferences/Palette07\"/>" : L"<item value=\"#102030\"/>";
        text += L"</item>";
    }
    text += L"</data></palette2>";

    // The clock starts after the text has been built, so that work is not counted.
    const auto start = std::chrono::steady_clock::now();
    {
        // The palette is on the heap so that reset() can destroy it inside the timed part. The
        // block around it makes the second palette go before the clock is read as well.
        auto palette = std::make_unique<Palette>();
        ASSERT_TRUE(palette->fromText(String(text)).isEmpty());
        ASSERT_EQ(palette->channelCount(), 4096u);
        ASSERT_EQ(palette->layerCount(), 64u);
        EXPECT_EQ(palette->colour(4095, 62).text(), String(L"Preferences/Palette07"));
        EXPECT_EQ(palette->colour(4095, 63).text(), String(L"#102030"));
        const String written = palette->toText();
        palette.reset();
        Palette back;
        ASSERT_TRUE(back.fromText(written).isEmpty());
        EXPECT_EQ(back.colour(17, 4).text(), String(L"Preferences/Palette07"));
        EXPECT_EQ(back.colourValue(17, 4), vorn::packRgba(preferences.colour(7).value()));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(90));
}
