/*
 * Exercises the colour table in memory and through real XML files: which entries are written, how
 * entries follow one another, what a load resets and what unreadable text does. A colour is looked
 * at in two ways, directly through the table and by name through bound, which resolves
 * "Preferences/..." text the way a view does. Those names belong to the table built last, so a
 * test builds its table before it calls bound. The write and read helpers add the user_settings
 * and colours elements, so the XML strings in the tests hold just the entries.
 */
#include "app/base/settings/ColourSettings.h"

#include "framework/core/ArchiveXml.h"
#include "framework/core/ChannelPalettes.h"
#include "framework/core/ColourGroups.h"
#include "framework/core/FsPath.h"
#include "framework/core/PropertyModel.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <regex>

namespace vorn {
namespace {

using testing_support::ScopedEnvironment;
using testing_support::TempFolder;

ColourRgba rgb(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) { return ColourRgba{r, g, b, a}; }

// Expected values come from the group itself, so the tests don't depend on what the system colours
// are. The name must exist in the group, because the entry found is used directly.
ColourRgba systemValue(const wchar_t* name) {
    ColourRgba value = kOpaqueBlack;
    systemGroup().findEntry(String(name))->colour(value);
    return value;
}

ColourRgba namedValue(const wchar_t* name) {
    ColourRgba value = kOpaqueBlack;
    namedGroup().findEntry(String(name))->colour(value);
    return value;
}

// What a view bound to the preference sees.
ColourRgba bound(const wchar_t* name) { return smartColourFromText(String(L"Preferences/") + name).value(); }

// Real files in a folder of the test's own, with HOME and XDG there.
class ColourSettingsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        m_env.set("HOME", m_folder.str());
        m_env.set("XDG_CONFIG_HOME", m_folder.file(".config"));
        m_env.set("XDG_DATA_HOME", m_folder.file(".local/share"));
        m_env.set("XDG_CACHE_HOME", m_folder.file(".cache"));
    }

    // The table inside "user_settings" / "colours", as the store writes it.
    std::string write(ColourSettings& table, const std::string& name = "user.xml") {
        {
            // The scopes set the order: both elements close before finish, and the archive is gone
            // before the file is read back.
            ArchiveXml archive(vorn::fromNativePath(m_folder.file(name)), Archive::Save);
            {
                ArchiveElement root(archive, L"user_settings");
                ArchiveElement colours(archive, L"colours");
                table.serialize(archive);
            }
            archive.finish();
        }
        return m_folder.get(name);
    }

    // Wraps the given entries in the two outer elements and loads them into the table. An
    // exception from the load passes through to the caller, which the circular reference test
    // relies on.
    void read(ColourSettings& table, const std::string& coloursXml, const std::string& name = "in.xml") {
        m_folder.put(name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<user_settings><colours>" + coloursXml +
                               "</colours></user_settings>\n");
        ArchiveXml archive(vorn::fromNativePath(m_folder.file(name)), Archive::Load);
        ArchiveElement root(archive, L"user_settings");
        ArchiveElement colours(archive, L"colours");
        table.serialize(archive);
    }

    // The names of the children of "colours", in order.
    static std::vector<std::string> children(const std::string& xml) {
        std::vector<std::string> names;
        const auto begin = xml.find("<colours>");
        const auto end = xml.find("</colours>");
        // An empty list also stands for a file without an open and close tag pair for colours.
        if (begin == std::string::npos || end == std::string::npos) return names;
        // 9 is the length of "<colours>", so the text starts right after the tag.
        const std::string inner = xml.substr(begin + 9, end - begin - 9);
        // Children hold "value"; their own names are the other open tags.
        static const std::regex tag("<([A-Za-z0-9_]+)>");
        // Closing tags don't match, as the slash is not in the character class.
        // "<GaugeLine><value>#010203</value></GaugeLine>" yields GaugeLine and value, and value is
        // dropped.
        for (std::sregex_iterator it(inner.begin(), inner.end(), tag), none; it != none; ++it)
            if ((*it)[1] != "value") names.push_back((*it)[1]);
        return names;
    }

    TempFolder m_folder;
    // Declared after m_folder and so destroyed before it, while the folder its values name still
    // exists.
    ScopedEnvironment m_env;
};

// The inactive tab text is the one entry written although nobody changed it; every other entry is
// left out as default or unset.
TEST_F(ColourSettingsFiles, AFreshTableWritesOnlyTheInactiveTabTextInBothThemes) {
    for (bool dark : {false, true}) {
        ColourSettings table(dark);
        const std::string xml = write(table);
        EXPECT_EQ(children(xml), std::vector<std::string>{"FrameMdiTabsTextInactive"}) << xml;
        EXPECT_NE(xml.find("<FrameMdiTabsTextInactive><value>System/ButtonText</value></FrameMdiTabsTextInactive>"),
                  std::string::npos)
            << xml;
        // Layer colours start unset rather than at a default, and unset entries are not written
        // either.
        EXPECT_FALSE(table.colour(L"LayerDefault3").isSet());
    }
}

TEST_F(ColourSettingsFiles, EveryResetRestoresTheInactiveTabTextAndLeavesLayersUnset) {
    ColourSettings table(false);
    // The references are held across reset and load, so both must change the entries in place
    // rather than replace them.
    SmartColour& tab = table.colour(L"FrameMdiTabsTextInactive");
    SmartColour& layer = table.colour(L"LayerDefault0");

    tab.setColour(rgb(1, 2, 3));
    layer.setColour(rgb(4, 5, 6));
    table.reset();
    EXPECT_EQ(tab.text(), String(L"System/ButtonText"));
    EXPECT_EQ(tab.value(), systemValue(L"ButtonText"));
    EXPECT_FALSE(layer.isSet());

    // The reset before a load does the same.
    tab.setColour(rgb(1, 2, 3));
    layer.setColour(rgb(4, 5, 6));
    // The XML names neither the tab text nor the layer, so what they hold afterwards comes from
    // the reset alone.
    read(table, "<MapGraphFill><value>#102030</value></MapGraphFill>");
    EXPECT_EQ(tab.text(), String(L"System/ButtonText"));
    EXPECT_FALSE(layer.isSet());
    EXPECT_EQ(children(write(table)), (std::vector<std::string>{"FrameMdiTabsTextInactive", "MapGraphFill"}));

    // A stored value of its own still wins.
    read(table, "<FrameMdiTabsTextInactive><value>Named/Red</value></FrameMdiTabsTextInactive>");
    EXPECT_EQ(tab.value(), namedValue(L"Red"));
}

TEST_F(ColourSettingsFiles, ChangingABaseColourMovesEverythingThatInheritsFromIt) {
    ColourSettings table(false);
    // In the light theme BaseBackground takes the system's ButtonFace, and the other four entries
    // reach the same value by following it.
    const ColourRgba face = systemValue(L"ButtonFace");
    for (const wchar_t* name : {L"BaseBackground", L"GaugeBackground", L"TachoBackground", L"AuditNodeFill", L"GraphLegend"})
        EXPECT_EQ(bound(name), face) << String(name);

    table.colour(L"BaseBackground").setColour(rgb(10, 20, 30));
    for (const wchar_t* name : {L"GaugeBackground", L"TachoBackground", L"AuditNodeFill", L"MapGraphBackground", L"GraphLegend"})
        EXPECT_EQ(bound(name), rgb(10, 20, 30)) << String(name);

    // Once set itself, an entry no longer follows; its followers follow it.
    table.colour(L"GaugeBackground").setColour(rgb(40, 50, 60));
    // GaugeBackground now has a colour of its own, which cuts it off from BaseBackground.
    // TachoBackground and AuditNodeFill follow GaugeBackground and stay at 40, 50, 60, while
    // MapGraphBackground follows the base to 70, 80, 90.
    table.colour(L"BaseBackground").setColour(rgb(70, 80, 90));
    EXPECT_EQ(bound(L"GaugeBackground"), rgb(40, 50, 60));
    EXPECT_EQ(bound(L"TachoBackground"), rgb(40, 50, 60));
    EXPECT_EQ(bound(L"AuditNodeFill"), rgb(40, 50, 60));
    EXPECT_EQ(bound(L"MapGraphBackground"), rgb(70, 80, 90));

    // The theme colours feed the Base entries.
    table.theme[ColourSettings::ThemeText].setColour(rgb(1, 1, 1));
    // TachoInnerLabel was never set itself, so a change to the theme's text colour still reaches
    // it through the chain.
    EXPECT_EQ(bound(L"TachoInnerLabel"), rgb(1, 1, 1));
}

TEST_F(ColourSettingsFiles, GridTintsFollowBothOfTheirColours) {
    ColourSettings table(true);
    SmartColour& background = table.colour(L"GraphBackground");
    SmartColour& axis = table.colour(L"GraphAxis");
    background.setColour(rgb(0, 0, 0));
    axis.setColour(rgb(200, 100, 255));
    // The major grid lies a tenth of the way from background to axis. From black, 200, 100 and 255
    // give 20, 10 and 25.5, the last cut to 25. The minor grid's values fit half that share: 10, 5
    // and 12.75, cut to 12.
    EXPECT_EQ(bound(L"GraphMajorGrid"), rgb(20, 10, 25));
    EXPECT_EQ(bound(L"GraphMinorGrid"), rgb(10, 5, 12));  // truncated, not rounded
    background.setColour(rgb(100, 100, 100));
    // Per channel: 100 + 0.10 * (200 - 100) = 110; green is equal in both colours and stays 100;
    // 100 + 0.10 * (255 - 100) = 115.5, cut to 115.
    EXPECT_EQ(bound(L"GraphMajorGrid"), rgb(110, 100, 115));
    EXPECT_EQ(table.colour(L"GraphMajorGrid").text(),
              String(L"tint(Preferences/GraphBackground, Preferences/GraphAxis, 0.10)"));
    // The entry's value moved but its source is still the tint formula, so it counts as default
    // and would not be written.
    EXPECT_TRUE(table.colour(L"GraphMajorGrid").isDefault());
}

TEST_F(ColourSettingsFiles, LoadingResetsEveryEntryFirst) {
    ColourSettings table(false);
    table.colour(L"BaseBackground").setColour(rgb(1, 1, 1));
    table.colour(L"GaugeText").setColour(rgb(2, 2, 2));
    table.colour(L"Palette05").setColour(rgb(3, 3, 3));
    // None of the three entries set above appears in the XML, so they must fall back to their
    // defaults. The unknown element NotAnEntry is skipped without an error.
    read(table, "<MapGraphFill><value>#102030</value></MapGraphFill><NotAnEntry><value>#FFFFFF</value></NotAnEntry>");
    EXPECT_EQ(table.colour(L"MapGraphFill").value(), rgb(0x10, 0x20, 0x30));
    for (const wchar_t* name : {L"BaseBackground", L"GaugeText", L"Palette05", L"TachoLabel"})
        EXPECT_TRUE(table.colour(name).isDefault()) << String(name);
    // Followers go back along with the base colour, not just the entry that was set.
    EXPECT_EQ(bound(L"GaugeBackground"), systemValue(L"ButtonFace"));
}

TEST_F(ColourSettingsFiles, ThemesHaveTheirOwnDefaults) {
    struct Case {
        const wchar_t* entry;
        ColourRgba dark;
        ColourRgba light;
    };
    // Palette values are packed as 0xRRGGBB, and each cast keeps the low byte: 0x1E90FF would give
    // 30, 144, 255. The index counts from 0, so Palette01 is 0 and Palette30 is 29.
    const auto palette = [](bool dark, std::size_t i) {
        const uint32_t v = channelPalette(dark)[i];
        return rgb(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
    };
    // The last two rows, MapGraphText and GraphSelection, hold the same colour twice: they must
    // not change with the theme.
    const Case cases[] = {
        {L"MapGraphTextX", namedValue(L"Tomato"), namedValue(L"Red")},
        {L"MapGraphTextY", namedValue(L"DodgerBlue"), namedValue(L"Blue")},
        {L"MapGraphTextZ", namedValue(L"SpringGreen"), namedValue(L"Green")},
        {L"BaseWorkspace", rgb(0x1E, 0x1E, 0x1E), systemValue(L"AppWorkspace")},
        {L"BaseBorder", rgb(0x1E, 0x1E, 0x1E), systemValue(L"ControlLight")},
        {L"BaseBorderInactive", systemValue(L"ControlLight"), systemValue(L"ButtonFace")},
        {L"BaseBorderLine", systemValue(L"ControlLight"), systemValue(L"ButtonShadow")},
        {L"Palette01", palette(true, 0), palette(false, 0)},
        {L"Palette30", palette(true, 29), palette(false, 29)},
        {L"MapGraphText", rgb(230, 230, 230), rgb(230, 230, 230)},
        {L"GraphSelection", rgb(0, 83, 166), rgb(0, 83, 166)},
    };
    for (bool dark : {true, false}) {
        // Each table replaces the previous one's preference names.
        ColourSettings table(dark);
        for (const Case& c : cases) {
            EXPECT_EQ(table.colour(c.entry).value(), dark ? c.dark : c.light) << String(c.entry) << " dark " << dark;
            // The same value is asked for by preference name, which shows that the names now lead
            // to the new table.
            EXPECT_EQ(bound(c.entry), dark ? c.dark : c.light) << String(c.entry) << " dark " << dark;
        }
        // The code editor colours are reached by index rather than by entry name.
        EXPECT_EQ(table.codeEditor[0].value(), dark ? rgb(0x25, 0x25, 0x26) : namedValue(L"White"));
        EXPECT_EQ(table.codeEditor[4].value(), dark ? rgb(0xD6, 0x9D, 0x85) : namedValue(L"Green"));
    }
}

TEST_F(ColourSettingsFiles, WritingSkipsDefaultsAndReadsBackEachTextForm) {
    struct Case {
        const wchar_t* entry;
        std::function<void(SmartColour&)> set;
        const char* text;
    };
    // One row per text form. An opaque colour is written as #RRGGBB; any other puts alpha first,
    // so 1, 2, 3 with alpha 0x80 becomes #80010203. A colour taken from a source is written as
    // group and name, not as its current value.
    const Case cases[] = {
        {L"MapGraphFill", [](SmartColour& c) { c.setColour(ColourRgba{0xAB, 0x0C, 0xEF, 255}); }, "#AB0CEF"},
        {L"GraphCursor", [](SmartColour& c) { c.setColour(ColourRgba{1, 2, 3, 0x80}); }, "#80010203"},
        {L"GaugeLine", [](SmartColour& c) { c.setSource(namedGroup().findEntry(String(L"Teal"))); }, "Named/Teal"},
        {L"GridLockColour", [](SmartColour& c) { c.setSource(systemGroup().findEntry(String(L"Highlight"))); }, "System/Highlight"},
        {L"TachoLabel", [](SmartColour& c) { parseSmartColour(String(L"Preferences/GaugeAxis"), c); }, "Preferences/GaugeAxis"},
        {L"LayerDefault2", [](SmartColour& c) { c.setColour(ColourRgba{9, 9, 9, 255}); }, "#090909"},
    };
    std::string xml;
    {
        ColourSettings table(false);
        for (const Case& c : cases) c.set(table.colour(c.entry));
        // Set back to its default source: not stored.
        table.colour(L"TachoTick").setColour(rgb(5, 5, 5));
        table.colour(L"TachoTick").reset();
        xml = write(table);
    }
    for (const Case& c : cases) {
        const std::string name = String(c.entry).toAnsi();
        EXPECT_NE(xml.find("<" + name + "><value>" + c.text + "</value></" + name + ">"), std::string::npos) << xml;
    }
    // In table order, nothing else.
    const std::vector<std::string> expected{"FrameMdiTabsTextInactive", "MapGraphFill", "GraphCursor", "LayerDefault2",
                                            "GaugeLine", "GridLockColour", "TachoLabel"};
    // The order is the table's, not that of the changes: LayerDefault2 is set last above but is
    // written between GraphCursor and GaugeLine. TachoTick is missing because it was reset.
    EXPECT_EQ(children(xml), expected);

    // Built after the first table has left its scope, so preference names resolve against this
    // one.
    ColourSettings again(false);
    m_folder.put("copy.xml", xml);
    {
        ArchiveXml archive(vorn::fromNativePath(m_folder.file("copy.xml")), Archive::Load);
        ArchiveElement root(archive, L"user_settings");
        ArchiveElement colours(archive, L"colours");
        again.serialize(archive);
    }
    for (const Case& c : cases) EXPECT_EQ(again.colour(c.entry).text(), String(c.text));
    // TachoLabel came back as a reference, not a fixed colour: it gives whatever GaugeAxis gives
    // in the new table.
    EXPECT_EQ(again.colour(L"TachoLabel").value(), bound(L"GaugeAxis"));
    // Writing what was read gives the same file byte for byte, so repeated load and save does not
    // drift.
    EXPECT_EQ(write(again, "second.xml"), xml);
}

TEST_F(ColourSettingsFiles, AnUnreadableValueLeavesTheColourUnset) {
    ColourSettings table(false);
    // In order: no text, five hex digits, digits that are not hex, an unknown group, an unknown
    // name without a group, two channels instead of a full colour, and an unknown name in a known
    // group.
    for (const char* text : {"", "#12345", "#GG0000", "Nowhere/Red", "NoSuchColour", "1,2", "Named/NoSuchName"}) {
        read(table, std::string("<GaugeLine><value>") + text + "</value></GaugeLine><GaugeText><value>#010203</value></GaugeText>");
        const SmartColour& colour = table.colour(L"GaugeLine");
        // Unset is a third state beside set and default: the colour reads as opaque black, yet
        // isDefault is false. Bad text therefore does not bring the default back.
        EXPECT_FALSE(colour.isSet()) << text;
        EXPECT_EQ(colour.value(), kOpaqueBlack) << text;
        EXPECT_FALSE(colour.isDefault()) << text;
        // The entries after it are still read.
        EXPECT_EQ(table.colour(L"GaugeText").value(), rgb(1, 2, 3)) << text;
    }
    // Decimal channels read too.
    read(table, "<GaugeLine><value>10, 20, 30, 40</value></GaugeLine>");
    // The fourth decimal channel is alpha, unlike the hex form, where alpha comes first.
    EXPECT_EQ(table.colour(L"GaugeLine").value(), rgb(10, 20, 30, 40));
}

TEST_F(ColourSettingsFiles, ACircularReferenceEndsTheLoad) {
    ColourSettings table(false);
    // Given a colour of its own beforehand, so that the default found after the failed load proves
    // that the reset reached it.
    table.colour(L"TableGraphLine").setColour(rgb(7, 7, 7));
    try {
        // TachoBackground follows GaugeBackground, which follows BaseBackground, so pointing
        // BaseBackground at TachoBackground would close a ring. The entry before it is good, and
        // the one after it must not be reached.
        read(table,
             "<BaseWorkspace><value>#111111</value></BaseWorkspace>"
             "<BaseBackground><value>Preferences/TachoBackground</value></BaseBackground>"
             "<TableGraphLine><value>#222222</value></TableGraphLine>");
        // Reached if the load returns normally; without it a load that accepted the ring would go
        // on to the checks below with no clear message.
        FAIL() << "no error";
    } catch (const CircularReferenceError& e) {
        EXPECT_EQ(e.message(), String(L"SmartColour: Circular reference detected."));
    }
    // Read up to the fault, reset after it, and the cycle was not made.
    EXPECT_EQ(table.colour(L"BaseWorkspace").value(), rgb(0x11, 0x11, 0x11));
    EXPECT_TRUE(table.colour(L"BaseBackground").isDefault());
    EXPECT_TRUE(table.colour(L"TableGraphLine").isDefault());
    // Resolving the name still ends at ButtonFace, so the refused reference left the old chain
    // whole.
    EXPECT_EQ(bound(L"TachoBackground"), systemValue(L"ButtonFace"));
}

TEST_F(ColourSettingsFiles, OneBroadcastPerChangeResetOrLoad) {
    int broadcasts = 0;
    ColourSettings table(false);
    // Set after construction; the check below shows that installing the callback does not call it.
    table.setChangeBroadcast([&] { ++broadcasts; });
    EXPECT_EQ(broadcasts, 0);
    table.colour(L"BaseText").setColour(rgb(3, 3, 3));
    // The exact number depends on how many entries follow BaseText, so just a lower bound is
    // checked.
    EXPECT_GE(broadcasts, 1);  // it and each follower tell

    broadcasts = 0;
    table.reset();
    // However many entries a reset touches, listeners hear of it once.
    EXPECT_EQ(broadcasts, 1);
    broadcasts = 0;
    read(table, "<BaseText><value>#040404</value></BaseText><GaugeLine><value>#050505</value></GaugeLine>");
    // A load resets the table and then sets two entries, and all of that must still be a single
    // broadcast.
    EXPECT_EQ(broadcasts, 1);
    broadcasts = 0;
    write(table);
    EXPECT_EQ(broadcasts, 0);
}

// A state code is reduced modulo 32 before the lookup: 33 gives 1, 39 gives 7 and 66 gives 2. A
// negative code wraps upwards, so -31 gives 1, where the plain remainder in C++ would stay -31.
// The codes 8 and 31, which have no state of their own, fall back to Unchanged.
TEST(ColourSettings, StateColoursByCodeModulo32) {
    ColourSettings table(false);
    const struct {
        int code;
        const wchar_t* state;
    } cases[] = {
        {0, L"Unchanged"}, {1, L"Calibrated"}, {2, L"Changed"}, {3, L"Calculated"}, {4, L"Pasted"},
        {5, L"Optimized"}, {6, L"Undone"}, {7, L"Bad"}, {8, L"Unchanged"}, {31, L"Unchanged"},
        {33, L"Calibrated"}, {39, L"Bad"}, {64 + 2, L"Changed"}, {-31, L"Calibrated"},
    };
    // Distinct values, so that a wrong lookup shows.
    uint8_t n = 1;
    for (const wchar_t* state : {L"Unchanged", L"Calibrated", L"Changed", L"Calculated", L"Pasted", L"Optimized", L"Undone", L"Bad"}) {
        // Backgrounds use the red channel and texts the green one, so mixing up the two lookups
        // shows as well as picking the wrong state.
        table.colour(String(L"State") + state).setColour(rgb(n, 0, 0));
        table.colour(String(L"StateText") + state).setColour(rgb(0, n, 0));
        ++n;
    }
    for (const auto& c : cases) {
        EXPECT_EQ(table.stateColour(c.code), packRgba(table.colour(String(L"State") + c.state).value())) << c.code;
        EXPECT_EQ(table.stateTextColour(c.code), packRgba(table.colour(String(L"StateText") + c.state).value())) << c.code;
    }
}

TEST(ColourSettings, EntriesAndPropertiesByCategory) {
    ColourSettings table(true);
    // An assertion that stops the test, since entry 0 is read next. Adding or removing a table
    // entry means changing this count.
    ASSERT_EQ(table.entries().size(), 172u);
    EXPECT_EQ(table.entries()[0].name, String(L"BaseWorkspace"));
    const auto* palette = table.findEntry(String(L"Palette07"));
    // The numbered entries differ in form: palette ids and labels keep two digits, as in "Palette
    // 07", while layers use the bare number.
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->id, String(L"palette07"));
    EXPECT_EQ(palette->label, String(L"Palette 07"));
    const auto* layer = table.findEntry(String(L"LayerDefault7"));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->label, String(L"Layer 7 Default"));
    EXPECT_EQ(layer->description, String(L"Default colour for layer 7."));
    EXPECT_EQ(table.findEntry(String(L"TachoValueText"))->id, String(L"vaue_text"));

    PropertyModel model;
    table.defineProperties(model);
    // An invalid index stands for the root, so this counts the top-level rows, the categories, and
    // not the entries below them.
    EXPECT_EQ(model.rowCount(ModelIndex()), 15);
    Property* fill = model.findProperty(String(L"fill"));
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->label(), String(L"Fill"));
    EXPECT_EQ(fill->helpText(), String(L"3D map view fill colour."));
    // An empty description shows the label.
    Property* gloss = model.findProperty(String(L"gloss"));
    ASSERT_NE(gloss, nullptr);
    EXPECT_EQ(gloss->helpText(), String(L"Gloss"));
}

}  // namespace
}  // namespace vorn
