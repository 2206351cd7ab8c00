// The constant tables the program builds before its first window: palette,
// trace colour cycle, identity and fixed texts, unit tables, start-up texts
// and values, and the named and system colour groups.

#include "app/base/core/AppConstants.h"
#include "app/base/core/StartUpConstants.h"
#include "ecu/comms/engine/CommsApi.h"
#include "framework/core/FromString.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/CoreTypes.h"
#include "framework/services/system/Registry.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/image.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using vorn::ColourRgba;
using vorn::String;

std::string text(const String& s) { return s.ToStdString(); }

// Takes 0xRRGGBB and gives an opaque colour. Each cast keeps the low eight bits: 0xFDB813 becomes
// 253 from the shift by 16, 184 from the shift by 8 and 19 from the value itself.
ColourRgba rgb(uint32_t value) {
    return ColourRgba{uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value), 255};
}

}  // namespace

TEST(AppConstants, PaletteAndColoursFromBytes) {
    namespace p = vorn::palette;
    struct Case {
        ColourRgba colour;
        uint32_t value;
    } cases[] = {{p::Black, 0x000000},        {p::White, 0xFFFFFF},        {p::Teal, 0x008080},
                 {p::Cyan, 0x00FFFF},         {p::Red, 0xFF0000},          {p::PureOrange, 0xFF7F00},
                 {p::Yellow, 0xFFFF00},       {p::Blue, 0x0000FF},         {p::Green, 0x008000},
                 {p::Lime, 0x00FF00},         {p::Silver, 0xC0C0C0},       {p::Magenta, 0xFF00FF},
                 {p::CharcoalDark, 0x161D1F}, {p::GoldenYellow, 0xFDB813}, {p::DodgerBlue, 0x1E90FF},
                 {p::DimGrey, 0x696969}};
    for (const Case& c : cases) EXPECT_EQ(c.colour, rgb(c.value)) << std::hex << c.value;

    // Bytes are taken in the order red, green, blue, alpha. A missing colour byte counts as 0 and
    // a missing alpha as 255, so {7} gives 7, 0, 0, 255.
    EXPECT_EQ(vorn::colourFromBytes({253, 184, 19}), (ColourRgba{253, 184, 19, 255})) << "three bytes are opaque";
    EXPECT_EQ(vorn::colourFromBytes({}), (ColourRgba{0, 0, 0, 255}));
    EXPECT_EQ(vorn::colourFromBytes({7}), (ColourRgba{7, 0, 0, 255}));
    EXPECT_EQ(vorn::colourFromBytes({1, 2, 3, 4}), (ColourRgba{1, 2, 3, 4}));
}

TEST(AppConstants, TraceColourProposalTakesTheLeastUsedEarliestEntry) {
    // Written out again here so that a changed or reordered entry in the program's table is
    // noticed. The order matters, because ties between equally used colours go to the earlier
    // entry.
    const uint32_t cycle[] = {0x1E90FF, 0xB22222, 0x228B22, 0xB8860B, 0x696969, 0x008080, 0x6495ED,
                              0x32CD32, 0xD8BFD8, 0xDEB887, 0xFF4500, 0x191970, 0x87CEFA, 0xFF69B4,
                              0xA52A2A, 0x5F9EA0, 0xDC143C, 0x556B2F, 0x8FBC8B, 0x00CED1, 0xDAA520,
                              0xC71585, 0xCD5C5C, 0x6B8E23, 0x8B4513, 0xBC8F8F};
    // Must hold before the loop, which indexes both arrays with the program's count.
    ASSERT_EQ(std::size(cycle), vorn::kTraceColourCount);
    for (std::size_t i = 0; i < vorn::kTraceColourCount; ++i) EXPECT_EQ(vorn::kTraceColours[i], rgb(cycle[i])) << i;

    std::vector<ColourRgba> all(std::begin(vorn::kTraceColours), std::end(vorn::kTraceColours));
    std::vector<ColourRgba> allButThird = all;
    // Takes out 0x228B22, the third entry. It is then used zero times and the others once, so it
    // must be proposed.
    allButThird.erase(allButThird.begin() + 2);
    // The use counts are 2, 1 and then 0 for the rest. The third entry is the earliest with 0, so
    // it is proposed.
    std::vector<ColourRgba> firstTwiceSecondOnce = {rgb(0x1E90FF), rgb(0x1E90FF), rgb(0xB22222)};
    // A colour outside the cycle counts for no entry.
    std::vector<ColourRgba> foreign = {rgb(0x123456)};
    // One step short of opaque. The whole colour is compared, alpha included, so this does not
    // count as a use of the first entry and that entry is still proposed.
    std::vector<ColourRgba> almostOpaque = {ColourRgba{0x1E, 0x90, 0xFF, 254}};
    struct Case {
        const char* name;
        // Points to the vectors of this test, which have to outlive the loop over the cases.
        const std::vector<ColourRgba>* channels;
        uint32_t proposed;
    };
    const std::vector<ColourRgba> none;
    const std::vector<ColourRgba> one = {rgb(0x1E90FF)};
    for (const Case& c : {Case{"no channels", &none, 0x1E90FF}, Case{"one", &one, 0xB22222},
                          Case{"all once", &all, 0x1E90FF}, Case{"all but the third", &allButThird, 0x228B22},
                          Case{"ties of zero", &firstTwiceSecondOnce, 0x228B22}, Case{"foreign", &foreign, 0x1E90FF},
                          Case{"alpha differs", &almostOpaque, 0x1E90FF}})
        EXPECT_EQ(vorn::proposeTraceColour(*c.channels), rgb(c.proposed)) << c.name;
}

TEST(AppConstants, IdentityAndFixedTexts) {
    EXPECT_EQ(text(vorn::appVersionText()), "4.5.27.6042");
    EXPECT_EQ(text(vorn::appDisplayName()), "Calvix");
    EXPECT_EQ(text(vorn::appFolderName()), "Calvix");
    EXPECT_EQ(text(vorn::makerShortName()), "Zol");
    // Indexed by direction number, with an empty label as the last one. The loop runs to the
    // program's count, so a new direction needs a new entry here too.
    const char* const directions[] = {"TX", "RX", "ERR", "ERX", "ETX", ""};
    for (std::size_t i = 0; i < vorn::kTraceDirectionCount; ++i)
        EXPECT_EQ(text(vorn::traceDirectionLabel(i)), directions[i]) << i;
    EXPECT_EQ(text(vorn::pictureDefaultExtension()), "png");
    EXPECT_EQ(text(vorn::differenceMark('+')), "+");
    EXPECT_EQ(text(vorn::differenceMark('-')), "-");
    EXPECT_EQ(text(vorn::differenceMark('h')), "h");
    EXPECT_EQ(text(vorn::differenceMark('=')), "=");

    // The filter as the file dialog reads it: description and pattern pairs.
    wxArrayString parts = wxSplit(vorn::pictureFileFilter(), '|', '\0');
    // Six pairs make twelve parts, with descriptions at even indexes and patterns at odd ones. The
    // '\0' given to wxSplit turns off its escape character, so a backslash would be kept as text.
    ASSERT_EQ(parts.size(), 12u);
    EXPECT_EQ(parts[0], "All Image Files");
    for (const char* pattern : {"*.gif", "*.bmp", "*.svg", "*.png", "*.jpg", "*.jpeg"})
        EXPECT_NE(wxSplit(parts[1], ';', '\0').Index(pattern), wxNOT_FOUND) << pattern;
    EXPECT_EQ(parts[4], "BMP Files (*.bmp)");
    EXPECT_EQ(parts[5], "*.bmp");
    EXPECT_EQ(parts[6], "GIF Files (*.gif)");
    EXPECT_EQ(parts[7], "*.gif");
    // Index 9 is the pattern of the fifth pair. One pair can hold several patterns, separated by
    // semicolons.
    EXPECT_EQ(parts[9], "*.jpg;*.jpeg");

    // Built before any translation: a hook installed now does not reach it.
    vorn::Translator::instance().setCallback(nullptr, [](void*, String& out, const String& source) {
        out = String("T:") + source;
    });
    // Shows first that the hook is active. Without this, the next check would also pass if the
    // hook had never been installed.
    EXPECT_EQ(text(vorn::tr("{multi}")), "T:{multi}");
    EXPECT_EQ(text(vorn::multipleValuesText()), "{multi}");
    // The translator is shared by the whole process, so a hook left in place would prefix the
    // texts of later tests.
    vorn::Translator::instance().setCallback(nullptr, nullptr);
}

// Each factor says how many of that unit equal one of the first unit in its table. A conversion
// divides by the source factor and multiplies by the target factor. Converting to the same unit
// must give back the identical figure, which is why that last check is exact while the others
// allow for rounding.
TEST(AppConstants, InjectorResizeUnitTables) {
    const auto& flow = vorn::injectorFlowUnits();
    const auto& pressure = vorn::fuelPressureUnits();
    // The row arrays below have three and four entries, so these sizes keep the loops inside them.
    ASSERT_EQ(flow.size(), 3u);
    ASSERT_EQ(pressure.size(), 4u);
    const std::pair<const char*, double> flowRows[] = {{"cc/min", 1.0}, {"fl. oz/min", 0.03381402}, {"lb/h", 0.095238}};
    const std::pair<const char*, double> pressureRows[] = {
        {"bar", 1.0}, {"psi", 14.50377}, {"lb/ft2", 2088.543}, {"kPa", 100.0}};
    for (std::size_t i = 0; i < flow.size(); ++i) {
        EXPECT_EQ(text(flow[i].name), flowRows[i].first);
        EXPECT_EQ(flow[i].factor, flowRows[i].second);
    }
    for (std::size_t i = 0; i < pressure.size(); ++i) {
        EXPECT_EQ(text(pressure[i].name), pressureRows[i].first);
        EXPECT_EQ(pressure[i].factor, pressureRows[i].second);
    }
    // From the base unit: 100 / 1.0 * 0.095238 = 9.5238.
    EXPECT_NEAR(vorn::convertUnit(100.0, flow[0], flow[2]), 9.5238, 1e-9);
    EXPECT_NEAR(vorn::convertUnit(3.0, pressure[0], pressure[1]), 43.51131, 1e-9);
    EXPECT_NEAR(vorn::convertUnit(43.51131, pressure[1], pressure[0]), 3.0, 1e-9);
    // Neither side is the base unit here, so both factors take part: 1 psi is 1 / 14.50377 bar,
    // and times 100 that is about 6.895 kPa.
    EXPECT_NEAR(vorn::convertUnit(1.0, pressure[1], pressure[3]), 100.0 / 14.50377, 1e-12);
    // The same unit on both sides is no conversion at all.
    for (double figure : {0.1, 1.0 / 3.0, 123456.789, 7e-300})
        for (const auto* table : {&flow, &pressure})
            for (const vorn::UnitFactor& unit : *table) EXPECT_EQ(vorn::convertUnit(figure, unit, unit), figure);
}

TEST(AppConstants, BlankActionPictureIsTransparent) {
    const wxBitmap& bitmap = vorn::blankActionBitmap();
    ASSERT_TRUE(bitmap.IsOk());
    EXPECT_EQ(bitmap.GetWidth(), 16);
    EXPECT_EQ(bitmap.GetHeight(), 16);
    EXPECT_TRUE(bitmap.HasAlpha());
    const wxImage image = bitmap.ConvertToImage();
    // GetAlpha may be called only on an image that has an alpha channel, so the test stops here if
    // the conversion lost it.
    ASSERT_TRUE(image.HasAlpha());
    int opaque = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) opaque += image.GetAlpha(x, y) != 0;
    // Counts each pixel whose alpha is not 0, so even one faintly visible pixel among the 256
    // fails the test.
    EXPECT_EQ(opaque, 0);
    EXPECT_EQ(&vorn::blankActionBitmap(), &bitmap) << "one shared picture";
}

TEST(StartUpConstants, TextsAndValues) {
    const vorn::StartUpTexts& t = vorn::startUpTexts();
    // Pairs each field with its expected text by address, so a new start-up text needs just one
    // more row.
    const std::pair<const String*, const char*> rows[] = {
        {&t.raw, "raw"},
        {&t.rawType, "raw_t"},
        {&t.real, "real"},
        {&t.realType, "real_t"},
        {&t.packedDefinitionExtension, "ecudef"},
        {&t.installedDefinitionsFolder, "VORN"},
        {&t.globalLayerPath, "yev:/global_layer"},
        {&t.legacyLogExtension, ".vlo"},
        {&t.fontFitSample, "8"},
        {&t.paletteExtension, "vornpalette"},
        {&t.paletteFilter, "Palettes (*.vornpalette)|*.vornpalette"},
    };
    for (const auto& [value, expected] : rows) EXPECT_EQ(text(*value), expected);
    // 32 hex digits and four hyphens make 36 characters, so the text form carries no braces.
    EXPECT_EQ(text(vorn::ungroupedTabGroupId().toString()).size(), 36u);
    EXPECT_EQ(vorn::ungroupedTabGroupId().toString().Lower(), String("00000000-0000-0000-0000-000000000001"));
    // The id differs from an all-zero one only in its last digit, and that is enough for it not to
    // count as null.
    EXPECT_FALSE(vorn::ungroupedTabGroupId().isNull());
    // The default host is the loopback address, so the endpoint lies on the local machine.
    EXPECT_EQ(text(vorn::defaultEthernetEndpoint().host), "127.0.0.1");
    EXPECT_EQ(vorn::defaultEthernetEndpoint().port, 37373);
}

TEST(StartUpConstants, BooleanWordsRegistryKeyAndCommsFlags) {
    // Words and single letters are read without regard to case or to blanks around them. Numbers
    // are accepted too, and 7 shows that true is not limited to 1.
    struct Case {
        const char* text;
        bool value;
    } cases[] = {{" Yes ", true}, {"N", false}, {"t", true}, {"F", false}, {"TRUE", true}, {"no", false},
                 {"y", true},     {"1", true},  {"0", false}, {"7", true}};
    for (const Case& c : cases) {
        // Starts as the opposite of what is expected, so the result must come from the call. The
        // unknown word below starts with true for the same reason.
        bool ok = false;
        EXPECT_EQ(vorn::toBool(String(c.text), &ok), c.value) << c.text;
        EXPECT_TRUE(ok) << c.text;
    }
    bool ok = true;
    vorn::toBool(String("maybe"), &ok);
    EXPECT_FALSE(ok);

    EXPECT_EQ(text(vorn::registryKeyPath()), "Software\\VORN\\Vorncom");
    // Slashes become backslashes, repeated separators become one, and separators or blanks at the
    // ends are dropped. The last spelling needs all of this except the change of slashes.
    for (const char* written : {"Software/VORN/Vorncom", "/Software/VORN/Vorncom", "Software\\VORN\\Vorncom\\",
                                "  \\\\Software\\\\VORN\\Vorncom"})
        EXPECT_EQ(text(vorn::normaliseRegistryPath(String(written))), "Software\\VORN\\Vorncom") << written;

    // Without user settings the comms layer starts with these.
    EXPECT_TRUE(vorncom::CommsApi::hotplugEnabled());
    // High baud rates are on in general but off for COM ports, so the two flags have to be kept
    // apart.
    EXPECT_TRUE(vorncom::CommsApi::highBaudEnabled());
    EXPECT_FALSE(vorncom::CommsApi::highBaudOnComEnabled());
    EXPECT_TRUE(vorncom::CommsApi::commsThrottlingEnabled());
}

TEST(ColourTables, SystemGroupNamesInIndexOrder) {
    // The order follows the numbering of wxSystemColour, from wxSYS_COLOUR_SCROLLBAR at 0 to
    // wxSYS_COLOUR_MENUBAR at 30. A name moved in the table would therefore stand for another
    // system colour.
    const char* const names[] = {"Scrollbar", "Desktop", "ActiveCaption", "InactiveCaption", "Menu", "Window",
                                 "WindowFrame", "MenuText", "WindowText", "CaptionText", "ActiveBorder",
                                 "InactiveBorder", "AppWorkspace", "Highlight", "HighlightText", "ButtonFace",
                                 "ButtonShadow", "GrayText", "ButtonText", "InactiveCaptionText", "ButtonHighlight",
                                 "ControlDark", "ControlLight", "InfoText", "InfoBackground", "ListBox", "HotLight",
                                 "ActiveCaptionGradient", "InactiveCaptionGradient", "MenuHighlight", "MenuBar"};
    vorn::gui::wx::ColourGroupSystem group;
    // Must hold before the loop, since names has exactly 31 entries.
    ASSERT_EQ(group.count(), 31);
    for (int i = 0; i < group.count(); ++i) {
        String name;
        group.entry(i)->name(name);
        EXPECT_EQ(text(name), names[i]) << i;
    }
}

TEST(ColourTables, NamedGroupEntriesAndFirstMatchLookup) {
    vorn::gui::wx::ColourGroupStatic group;
    // The highest index checked below is 145, so the count has to be right before any entry is
    // fetched.
    ASSERT_EQ(group.count(), 146);
    // The table is not in alphabetical order throughout: the Charcoal shades and GoldenYellow
    // stand at 47 to 51, after Fuchsia at 45. An entry put in the middle shifts every later index.
    struct Case {
        int index;
        const char* name;
        uint32_t value;
    } cases[] = {{0, "AliceBlue", 0xF0F8FF},     {145, "YellowGreen", 0x9ACD32}, {24, "DarkGray", 0xA9A9A9},
                 {25, "DarkGreen", 0x006400},    {105, "Orange", 0xFFA500},      {132, "Snow", 0xFFFAFA},
                 {2, "Aqua", 0x00FFFF},          {20, "Cyan", 0x00FFFF},         {45, "Fuchsia", 0xFF00FF},
                 {84, "Magenta", 0xFF00FF},      {33, "DarkSeaGreen", 0x8FBC8B}, {47, "Charcoal", 0x2C3B3E},
                 {48, "CharcoalDark", 0x161D1F}, {49, "CharcoalMediumLight", 0x4A6368},
                 {50, "CharcoalLight", 0x618289}, {51, "GoldenYellow", 0xFDB813}, {101, "Navyblue", 0x9FAFDF}};
    for (const Case& c : cases) {
        String name;
        group.entry(c.index)->name(name);
        EXPECT_EQ(text(name), c.name) << c.index;
        ColourRgba colour;
        group.entry(c.index)->colour(colour);
        // rgb gives alpha 255, so this checks that the entry is opaque as well as its three colour
        // bytes.
        EXPECT_EQ(colour, rgb(c.value)) << c.name;
    }
    // Two names can share one colour, so going from index to colour and back need not return to
    // the start: Cyan at 20 comes back as Aqua at 2.
    EXPECT_EQ(group.indexOfColour(rgb(0x00FFFF)), 2) << "the earlier of Aqua and Cyan";
    EXPECT_EQ(group.indexOfColour(rgb(0xFF00FF)), 45) << "the earlier of Fuchsia and Magenta";
    // Grey is written "Gray" throughout.
    for (int i = 0; i < group.count(); ++i) {
        String name;
        group.entry(i)->name(name);
        EXPECT_EQ(name.Find("Grey"), wxNOT_FOUND) << text(name);
        ColourRgba colour;
        group.entry(i)->colour(colour);
        // Lookups compare against opaque colours, so the alpha is checked for the entries that the
        // cases above leave out.
        EXPECT_EQ(colour.alpha, 255) << text(name);
    }
}
