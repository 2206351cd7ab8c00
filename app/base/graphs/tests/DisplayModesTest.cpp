/*
 * Checks the display-mode enumerations through their registries: the texts stored for each value,
 * how unknown texts parse and the order editors list them in. Further tests cover the orientation
 * flags as text in both directions, the way Default resolves against the user settings, the render
 * option table and the starting state of MapGraphSettings. The helper templates reduce registry
 * contents to ints and std::strings, so a whole table compares in one expectation. The settings
 * test writes to the object testUserSettings hands out by reference, so it saves the old values
 * first and puts them back at its end.
 */
#include "app/base/browser/DisplayRange.h"
#include "app/base/graphs/DisplayModes.h"
#include "app/base/graphs/MapGraphSettings.h"
#include "app/base/graphs/tests/TestSettings.h"
#include "app/base/settings/ColourSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using vorn::EnumRegistry;
using vorn::String;
using Entries = std::vector<std::pair<int, std::string>>;

// Keeps the order in which entries() yields the pairs, so the expected tables pin the order as
// well as the content. Values become int to let different enum types share one Entries type.
template <class E>
Entries entriesOf() {
    Entries out;
    for (const auto& [value, text] : EnumRegistry<E>::instance().entries())
        out.emplace_back(int(value), std::string(text.utf8_str()));
    return out;
}

// The registry reports no separate failure here: an unknown text shows up only as the fallback
// value. The int result compares with enum constants and plain numbers alike.
template <class E>
int parsed(const char* text) {
    return int(EnumRegistry<E>::instance().parse(String(text)));
}

// choices() yields text first and value second, the reverse of entries(); the value is dropped
// because only the order of the texts matters here.
template <class E>
std::vector<std::string> editorOrder() {
    std::vector<std::string> out;
    for (const auto& [text, value] : EnumRegistry<E>::instance().choices()) out.emplace_back(text.utf8_str());
    return out;
}

TEST(DisplayModes, TablesHoldTheStoredTextsInRegistrationOrder) {
    EXPECT_EQ(entriesOf<SelectionLinkMode>(), (Entries{{0, "Default"}, {1, "Enabled"}, {2, "Disabled"}}));
    EXPECT_EQ(entriesOf<FollowMode>(), (Entries{{0, "Disabled"}, {1, "Hard Selection"}, {2, "Soft Selection"}}));
    EXPECT_EQ(entriesOf<TrailMode>(), (Entries{{0, "Default"}, {1, "Yes"}, {2, "No"}}));
    EXPECT_EQ(entriesOf<PositionBoxMode>(), (Entries{{0, "Default"}, {1, "Show"}, {2, "Hide"}}));
    EXPECT_EQ(entriesOf<TextContrastMode>(), (Entries{{0, "Default"}, {1, "Auto"}, {2, "Disabled"}}));
    EXPECT_EQ(entriesOf<UserTextAlign>(), (Entries{{0, "Left"}, {1, "Center"}, {2, "Right"}}));
    // This table starts at 1, so a scaling mode of 0 has no entry and no text.
    EXPECT_EQ(entriesOf<ScalingMode>(), (Entries{{1, "Normal"}, {2, "Pulse Width"}, {3, "Duty Cycle 1/2"},
                                                 {4, "Duty Cycle 1"}, {5, "Duty Cycle 2"}}));
    EXPECT_EQ(entriesOf<ScaleMode>(),
              (Entries{{0, "ScaleDefault"}, {1, "ScaleFit"}, {2, "ScaleEvenSpace"}, {3, "ScaleNonLinear"}}));
    EXPECT_EQ(entriesOf<ColourGraphMode>(),
              (Entries{{0, "Default"}, {1, "Solid"}, {2, "State"}, {3, "Gradient"}, {4, "State and Gradient"}}));
    // The values are bits, 1, 2 and 4, so a combination such as 3 has no entry of its own;
    // modelOrientText and modelOrientFromText deal with combinations.
    EXPECT_EQ(entriesOf<ModelOrient>(), (Entries{{0, "ModelOrientNormal"}, {1, "ModelOrientSwapped"},
                                                 {2, "ModelOrientInvertX"}, {4, "ModelOrientInvertY"}}));
    const Entries places = entriesOf<vorn::DecimalPlaces>();
    // Ten entries are Auto at -1 plus the digits 0 to 8. The check is an assertion because front()
    // and back() need a filled list.
    ASSERT_EQ(places.size(), 10u);
    EXPECT_EQ(places.front(), (std::pair<int, std::string>{-1, "Auto"}));
    EXPECT_EQ(places.back(), (std::pair<int, std::string>{8, "8"}));
    // One past the last registered value yields an empty text, not the text of the fallback.
    EXPECT_EQ(vorn::EnumRegistry<vorn::DecimalPlaces>::instance().text(vorn::DecimalPlaces(9)), String());
}

TEST(DisplayModes, UnknownAndMiscasedTextsReadAsTheFallback) {
    EXPECT_EQ(parsed<PositionBoxMode>("Hidden"), kPositionBoxDefault);
    EXPECT_EQ(parsed<TrailMode>("yes"), kTrailDefault) << "texts compare exactly";
    EXPECT_EQ(parsed<TrailMode>("Yes"), kTrailYes);
    // The fallback need not be the entry with value 0: alignment falls back to Center, which is 1,
    // and not to Left.
    EXPECT_EQ(parsed<UserTextAlign>("Middle"), kTextAlignCenter);
    EXPECT_EQ(parsed<ScalingMode>("Duty Cycle 3"), kScalingNormal);
    EXPECT_EQ(parsed<ScalingMode>("Duty Cycle 1/2"), kScalingDutyHalf);
    // Only registered texts are matched. "12" is a valid number but no entry, so it gives Auto
    // instead of being converted or clamped to 8.
    EXPECT_EQ(parsed<vorn::DecimalPlaces>("12"), vorn::DecimalPlacesAuto);
    EXPECT_EQ(parsed<vorn::DecimalPlaces>("3"), 3);
    EXPECT_EQ(parsed<vorn::YesNoDefault>("maybe"), vorn::YesNoDefaultDefault);
    EXPECT_EQ(parsed<ScaleMode>("ScaleLog"), kScaleDefault);
    EXPECT_EQ(parsed<ColourGraphMode>("StateText"), kColourGraphDefault) << "the graph has no StateText";
}

TEST(DisplayModes, EditorsListTheTextsInOrdinalOrder) {
    // The list is sorted by text, not by value. "State" comes before the longer texts that begin
    // with it, and "State and Gradient" before "StateText" because a space sorts below a letter.
    EXPECT_EQ(editorOrder<vorn::ColourMode>(),
              (std::vector<std::string>{"Default", "Gradient", "Solid", "State", "State and Gradient", "StateText"}));
    EXPECT_EQ(editorOrder<vorn::RangeMode>(),
              (std::vector<std::string>{"Auto", "Default", "Fixed", "None", "Preferred", "User"}));
    EXPECT_EQ(editorOrder<FollowMode>(), (std::vector<std::string>{"Disabled", "Hard Selection", "Soft Selection"}));
}

TEST(DisplayModes, OrientationTextBothWays) {
    // Names are joined in ascending bit order, so 6 = 2 + 4 writes InvertX before InvertY. No
    // flags give an empty text, not "ModelOrientNormal".
    const std::vector<std::pair<uint32_t, const char*>> written = {
        {0, ""},
        {4, "ModelOrientInvertY"},
        {6, "ModelOrientInvertX|ModelOrientInvertY"},
        {7, "ModelOrientSwapped|ModelOrientInvertX|ModelOrientInvertY"},
        {8 | 1, "ModelOrientSwapped"},  // a bit without a name is left out
    };
    for (const auto& [flags, text] : written) EXPECT_EQ(modelOrientText(flags), String(text)) << flags;

    // Reading is more lenient than writing: blanks around a name are dropped and an unknown name
    // is skipped while its neighbours still count. Case must match, and ModelOrientNormal adds no
    // bit, so the last row gives 0 | 2 = 2.
    const std::vector<std::pair<const char*, uint32_t>> read = {
        {"", 0},
        {"ModelOrientInvertX | ModelOrientInvertY", 6},
        {"ModelOrientSwapped|ModelOrientUpsideDown", 1},
        {" ModelOrientInvertY ", 4},
        {"modelorientinverty", 0},
        {"ModelOrientNormal|ModelOrientInvertX", 2},
    };
    for (const auto& [text, flags] : read) EXPECT_EQ(modelOrientFromText(String(text)), flags) << text;
}

TEST(DisplayModes, DefaultFollowsTheUserSettings) {
    UserSettings& user = graphs_test::testUserSettings();
    // make_tuple copies the values, so the assignments below leave the saved ones alone. Only
    // EXPECT checks are used from here on: a failing ASSERT would return from the test before the
    // settings are restored.
    const auto kept = std::make_tuple(user.enableLinkSelection, user.enableGridTrails, user.textContrastAuto,
                                      user.gridColourMode, user.autoSizeGrids, user.autoStretchGridAxes);
    // Running with both values shows that Default follows the setting; one pass alone could match
    // a constant result by chance.
    for (bool setting : {false, true}) {
        user.enableLinkSelection = setting;
        user.enableGridTrails = setting;
        user.textContrastAuto = setting;
        EXPECT_EQ(selectionLinked(kSelectionLinkDefault), setting);
        EXPECT_EQ(trailsShown(kTrailDefault), setting);
        EXPECT_EQ(textContrastAutomatic(kTextContrastDefault), setting);
        // The explicit choices ignore the setting.
        EXPECT_TRUE(selectionLinked(kSelectionLinkEnabled));
        EXPECT_FALSE(selectionLinked(kSelectionLinkDisabled));
        EXPECT_TRUE(trailsShown(kTrailYes));
        EXPECT_FALSE(trailsShown(kTrailNo));
        EXPECT_FALSE(trailsShown(7)) << "any other value is off";
        EXPECT_TRUE(textContrastAutomatic(kTextContrastAuto));
        EXPECT_FALSE(textContrastAutomatic(kTextContrastDisabled));
        EXPECT_TRUE(positionBoxShown(kPositionBoxDefault)) << "no setting is consulted";
    }
    EXPECT_TRUE(positionBoxShown(kPositionBoxShow));
    EXPECT_FALSE(positionBoxShown(kPositionBoxHide));

    // Only Default looks at the preference: with State preferred, Default becomes State while
    // Solid stays Solid.
    user.gridColourMode = vorn::ColourModeState;
    EXPECT_EQ(effectiveColourMode(vorn::ColourModeDefault), vorn::ColourModeState);
    EXPECT_EQ(effectiveColourMode(vorn::ColourModeSolid), vorn::ColourModeSolid);

    // The preference is itself three-valued. When the mode and the preference are both Default,
    // the answer is on, so only an explicit No in the preference turns Default off.
    for (auto [preference, defaultOn] : {std::pair{vorn::YesNoDefaultNo, false}, std::pair{vorn::YesNoDefaultYes, true},
                                         std::pair{vorn::YesNoDefaultDefault, true}}) {
        user.autoSizeGrids = preference;
        user.autoStretchGridAxes = preference;
        EXPECT_EQ(autoSizeGridsOn(vorn::YesNoDefaultDefault), defaultOn) << preference;
        EXPECT_EQ(autoStretchGridAxesOn(vorn::YesNoDefaultDefault), defaultOn) << preference;
        EXPECT_TRUE(autoSizeGridsOn(vorn::YesNoDefaultYes));
        EXPECT_FALSE(autoStretchGridAxesOn(vorn::YesNoDefaultNo));
    }

    // Range: own mode, else the preference, else the object's (Preferred
    // unless set otherwise), else Fixed.
    DisplayRange range;
    // The argument is the preference. A fresh range has no mode of its own, so a Default
    // preference falls through to the object's Preferred.
    EXPECT_EQ(range.effectiveMode(kRangeDefault), kRangePreferred);
    range.setDefaultMode(kRangeAuto);
    EXPECT_EQ(range.effectiveMode(kRangeDefault), kRangeAuto);
    // With all three levels at Default nothing is left to choose from, which is the one way this
    // test reaches Fixed.
    range.setDefaultMode(kRangeDefault);
    EXPECT_EQ(range.effectiveMode(kRangeDefault), kRangeFixed);
    range.setDefaultMode(kRangePreferred);
    EXPECT_EQ(range.effectiveMode(kRangeUser), kRangeUser);
    // From here the range's own mode wins: the same User preference that was honoured one step
    // earlier now gives Auto.
    range.setMode(kRangeAuto);
    EXPECT_EQ(range.effectiveMode(kRangeUser), kRangeAuto);
    // The order must match that of the make_tuple call above, because tie assigns by position.
    std::tie(user.enableLinkSelection, user.enableGridTrails, user.textContrastAuto, user.gridColourMode,
             user.autoSizeGrids, user.autoStretchGridAxes) = kept;
}

TEST(DisplayModes, RenderOptionKeysAndDefaults) {
    const std::vector<std::pair<const char*, bool>> expected = {
        {"lighting", true},       {"perspective", true},       {"fill", true},          {"wireframe", true},
        {"bounding_box", false},  {"shadow", true},            {"colour", true},        {"smooth_shading", true},
        {"antialiasing", true},   {"show_normals", false},     {"show_axes", true},     {"show_grid", true},
        {"show_ecu_position", true}, {"translucent_cursor", false}, {"specular", true}, {"cursor_sphere", false},
        {"cursor_lines", false},  {"cursor_cross", true},      {"selection_lines", true}, {"trails_on_fill", false},
    };
    // Must stop the test on a mismatch, since the loop indexes the expected table up to
    // kMapRenderOptionCount and would read past the end of a shorter one.
    ASSERT_EQ(expected.size(), std::size_t(kMapRenderOptionCount));
    for (int i = 0; i < kMapRenderOptionCount; ++i) {
        // The keys are C strings, so the characters have to be compared; EXPECT_EQ would compare
        // the pointers.
        EXPECT_STREQ(mapRenderOptionKey(i), expected[std::size_t(i)].first);
        EXPECT_EQ(defaultMapRenderOptions()[std::size_t(i)], expected[std::size_t(i)].second) << i;
    }
    // Both neighbours of the valid range, the count itself and -1, give null instead of a key.
    EXPECT_EQ(mapRenderOptionKey(kMapRenderOptionCount), nullptr);
    EXPECT_EQ(mapRenderOptionKey(-1), nullptr);
}

TEST(MapGraphSettingsTest, StartsAtItsDefaultsAndResetsTheCamera) {
    graphs_test::testUserSettings();
    MapGraphSettings s;
    // The identity matrix: the tilted view checked further down appears only after resetView.
    EXPECT_EQ(s.rotation, (std::array<float, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(s.modeX, kScaleDefault);
    EXPECT_EQ(s.rangeZ, 20.0);
    EXPECT_EQ(s.orientation, uint32_t(kModelOrientInvertY));
    EXPECT_EQ(s.renderOptions, defaultMapRenderOptions());
    EXPECT_FALSE(s.percentChangeActive);
    EXPECT_EQ(s.decimalPlacesZ, -1);
    // Each colour starts as a reference by name, not as a fixed colour. The fill check that
    // follows shows such a reference resolving to the user's colour.
    for (int i = 0; i < kMapGraphColourCount; ++i)
        EXPECT_EQ(s.colours[std::size_t(i)].text(), String(mapGraphColourReference(i))) << i;
    EXPECT_EQ(s.colours[kMapGraphFill].value(), graphs_test::testUserSettings().colours().colour(L"MapGraphFill").value());
    EXPECT_EQ(s.gradient.text(), String("Preferences/MapGraph"));

    // A value unlike any default, so the next check proves that resetView writes the translation.
    s.translation = {9, 9, 9};
    s.resetView();
    EXPECT_EQ(s.translation, (std::array<float, 3>{3.0f, 2.0f, -55.0f}));
    EXPECT_EQ(s.savedTranslation, (std::array<float, 3>{0, 0, 0}));
    // The rotation, by columns, fills the upper-left of the 4 x 4 matrix;
    // the translation stays out of it.
    EXPECT_FLOAT_EQ(s.modelMatrix[0], 0.782907f);
    // Elements 0 and 1 lie in the first column and element 4 starts the second, so a transposed
    // matrix would fail here.
    EXPECT_FLOAT_EQ(s.modelMatrix[1], 0.25635f);
    EXPECT_FLOAT_EQ(s.modelMatrix[4], -0.622136f);
    EXPECT_FLOAT_EQ(s.modelMatrix[10], 0.414239f);
    // Element 12 is the X translation slot of a column-major matrix. It stays 0 although the
    // translation has just been set to 3 in X.
    EXPECT_EQ(s.modelMatrix[12], 0.0f);
    EXPECT_EQ(s.modelMatrix[15], 1.0f);
}

}  // namespace
