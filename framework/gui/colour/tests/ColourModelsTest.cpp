/*
 * Tests the models behind the colour and gradient pickers: the tree of groups, the flat
 * auto-complete list, the model of a single group and the swatch grid. The recent lists and the
 * chooser and editor callbacks are shared by the whole program, so the tests that use them run on
 * a fixture that resets them. Expected rows are mostly computed from the groups' own counts and
 * entries, which lets a group grow without breaking them; the swatch test is the exception and
 * fixes the number of named colours.
 */
#include "framework/gui/colour/ColourModels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

// Reads the rows under the root in order, so a comparison checks the groups' order as well as
// their names.
std::vector<std::string> topLevelNames(const Model& model) {
    std::vector<std::string> names;
    for (int r = 0; r < model.rowCount(rootIndex()); ++r)
        names.push_back(model.text(model.index(r, 0, rootIndex()), DisplayRole).ToStdString());
    return names;
}

// An opaque colour given by value, with no source behind it.
SmartColour fixed(unsigned char r, unsigned char g, unsigned char b) { return SmartColour(ColourRgba{r, g, b, 255}); }

// Clearing on both sides keeps a test independent of what ran before it and leaves nothing to the
// next. Resetting the callbacks also drops lambdas that refer to a finished test's locals.
struct ColourModels : ::testing::Test {
    ColourModels() { recentColours().clear(), recentGradients().clear(); }
    ~ColourModels() override {
        recentColours().clear(), recentGradients().clear();
        setSystemColourChooser(nullptr);
        setGradientEditorRunner(nullptr);
    }
};

TEST_F(ColourModels, TreeHoldsActionsRecentThenFrameworkGroups) {
    ColourModel model;
    EXPECT_EQ(topLevelNames(model),
              (std::vector<std::string>{"Custom...", "Default", "Recent", "System", "Named", "Preferences"}));
    const ModelIndex custom = model.index(0, 0, rootIndex());
    const ModelIndex named = model.index(4, 0, rootIndex());
    EXPECT_FALSE(model.hasChildren(custom));
    // The Recent row is there even while its list is empty.
    EXPECT_FALSE(model.hasChildren(model.index(2, 0, rootIndex())));  // nothing recent yet
    EXPECT_TRUE(model.hasChildren(named));
    EXPECT_EQ(model.rowCount(named), namedGroup().count());
    // The top level has rows 0 to 5, so 6 is the first row past the end. Bad rows give an invalid
    // index, both here and inside a group.
    EXPECT_TRUE(model.index(6, 0, rootIndex()).isInvalid());
    EXPECT_TRUE(model.index(-1, 0, rootIndex()).isInvalid());
    EXPECT_TRUE(model.index(namedGroup().count(), 0, named).isInvalid());

    // A row inside a group is the entry's number in that group.
    const ModelIndex entry = model.index(3, 0, named);
    String name;
    namedGroup().entry(3)->name(name);
    EXPECT_EQ(model.text(entry, DisplayRole), name);
    EXPECT_EQ(model.text(entry, ToolTipRole), String());
    EXPECT_EQ(model.parent(entry), named);
    // A top-level row has the root as its parent, and the root is represented by an invalid index.
    EXPECT_TRUE(model.parent(named).isInvalid());
    EXPECT_EQ(model.flags(entry), ItemSelectable | ItemEnabled);
    EXPECT_TRUE(model.isGroupRow(named));
    EXPECT_FALSE(model.isGroupRow(entry));
}

TEST_F(ColourModels, RecentListMovesToFrontAndKeepsTen) {
    ColourModel model;
    int notices = 0;
    model.dataChanged->connect([&](const ModelSelection&, const Model*) { ++notices; });
    // The newest goes to the front, so red now runs from 9 down to 0 through the list.
    for (int i = 0; i < 10; ++i) model.addRecent(fixed(uint8_t(i), 0, 0));
    EXPECT_EQ(notices, 10);
    ASSERT_EQ(recentColours().size(), 10u);

    // The list becomes 3, 9, 8, 7, 6, 5, 4, 2, 1, 0: the size stays at ten, and the returned index
    // is the entry's new place in the Recent group.
    const ModelIndex first = model.addRecent(fixed(3, 0, 0));  // already there: moves to the front
    EXPECT_TRUE(model.isRecentEntry(first));
    EXPECT_EQ(first.row(), 0);
    ASSERT_EQ(recentColours().size(), 10u);
    EXPECT_EQ(recentColours()[0].value().red, 3);
    EXPECT_EQ(recentColours()[1].value().red, 9);

    model.addRecent(fixed(200, 0, 0));  // an eleventh: the oldest (0) goes
    ASSERT_EQ(recentColours().size(), 10u);
    EXPECT_EQ(recentColours()[0].value().red, 200);
    for (const SmartColour& c : recentColours()) EXPECT_NE(c.value().red, 0);

    // Every model reads the one list.
    ColourModel other;
    // Nothing was added through this model, yet its Recent group has the ten entries.
    const ModelIndex recent = other.index(2, 0, rootIndex());
    EXPECT_EQ(other.rowCount(recent), 10);
    EXPECT_EQ(other.text(other.index(0, 0, recent), DisplayRole), fixed(200, 0, 0).text());
}

TEST_F(ColourModels, SourcedAndFixedColoursAreDifferentRecentEntries) {
    ColourModel model;
    IColourSource* red = namedGroup().findEntry(String(L"Red"));
    ASSERT_NE(red, nullptr);
    model.addRecent(SmartColour(red));
    model.addRecent(SmartColour(red));  // the same source: one entry
    EXPECT_EQ(recentColours().size(), 1u);
    ColourRgba value;
    red->colour(value);
    // Equality looks at where a colour comes from, not just at its channels, so a copied value
    // does not replace the sourced entry.
    model.addRecent(SmartColour(value));  // same value, fixed: another entry
    EXPECT_EQ(recentColours().size(), 2u);
}

TEST_F(ColourModels, AutoCompleteMapsFlatRowsAcrossGroups) {
    ColourModel tree;
    tree.addRecent(fixed(1, 2, 3));
    tree.addRecent(fixed(4, 5, 6));
    ColourModelAutoComplete model;
    // The flat rows run through recent, system, named and preferences in turn. With two recent
    // colours the system group starts at row 2 and the named group at 2 plus the system count.
    const int total = 2 + systemGroup().count() + namedGroup().count() + preferencesGroup().count();
    EXPECT_EQ(model.rowCount(rootIndex()), total);

    String firstSystem, firstNamed;
    systemGroup().entry(0)->name(firstSystem);
    namedGroup().entry(0)->name(firstNamed);
    struct Case {
        int row;
        String text;
    } cases[] = {
        {0, fixed(4, 5, 6).text()},
        {1, fixed(1, 2, 3).text()},
        {2, firstSystem},
        {2 + systemGroup().count(), firstNamed},
        {total, String()},
        {-1, String()},
    };
    // The list has no levels, so an index built from a row alone will do. Rows before the start
    // and past the end give an empty text.
    for (const Case& c : cases) EXPECT_EQ(model.text(ModelIndex(c.row, 0), DisplayRole), c.text) << c.row;

    // The value keeps its link to the group's entry; a fixed colour with the same channels would
    // not be equal.
    EXPECT_EQ(model.valueAt(ModelIndex(2, 0)), SmartColour(systemGroup().entry(0)));
    EXPECT_FALSE(model.valueAt(ModelIndex(total, 0)).isSet());
    EXPECT_EQ(model.flags(ModelIndex(0, 0)), ItemSelectable | ItemEnabled);
}

TEST_F(ColourModels, GroupModelFindsAndAnswersValues) {
    ColourModelGroupModel model(new ColourModelGroupGeneric(&namedGroup()));
    EXPECT_EQ(model.rowCount(rootIndex()), namedGroup().count());
    const SmartColour fifth(namedGroup().entry(5));
    EXPECT_EQ(model.find(fifth), ModelIndex(5, 0));
    EXPECT_EQ(model.valueAt(ModelIndex(5, 0)), fifth);
    EXPECT_TRUE(model.find(fixed(1, 2, 3)).isInvalid());  // a fixed colour never equals a named one
    EXPECT_FALSE(model.valueAt(ModelIndex(namedGroup().count(), 0)).isSet());
    EXPECT_EQ(model.text(ModelIndex(-1, 0), DisplayRole), String());
}

TEST_F(ColourModels, ActionGroups) {
    ColourModel model;
    SmartColour value(namedGroup().findEntry(String(L"Red")));
    // This sets a fixed colour but keeps Red as the default source, which the Default action
    // returns to further down.
    value.setColour(ColourRgba{1, 2, 3, 255});

    bool asked = false;
    // The chooser is handed the current colour to start from. Returning false means cancelled, and
    // the value must then stay as it was.
    setSystemColourChooser([&](wxWindow*, ColourRgba& c) {
        asked = true;
        EXPECT_EQ(c.red, 1);
        return false;
    });
    EXPECT_FALSE(model.pickerGroup().choose(nullptr, 0, value));
    // The check inside the callback proves nothing unless the callback ran.
    EXPECT_TRUE(asked);
    EXPECT_EQ(value.value().green, 2);

    setSystemColourChooser([](wxWindow*, ColourRgba& c) {
        // What the chooser writes counts once it returns true, and the value becomes a fixed
        // colour.
        c = ColourRgba{9, 8, 7, 255};
        return true;
    });
    EXPECT_TRUE(model.pickerGroup().choose(nullptr, 0, value));
    EXPECT_TRUE(value.isFixed());
    EXPECT_EQ(value.value().red, 9);

    EXPECT_TRUE(model.defaultGroup().choose(nullptr, 0, value));
    EXPECT_EQ(value.source(), namedGroup().findEntry(String(L"Red")));

    // A generic group assigns its entry; a negative row changes nothing.
    ColourModelGroupGeneric named(&namedGroup());
    EXPECT_FALSE(named.choose(nullptr, -1, value));
    EXPECT_TRUE(named.choose(nullptr, 7, value));
    EXPECT_EQ(value.source(), namedGroup().entry(7));
}

TEST_F(ColourModels, GradientSideHasItsOwnGroupsAndRecentList) {
    GradientModel model;
    std::vector<std::string> expected{"Custom...", "Default", "Recent"};
    for (int i = 0; i < gradientGroupCount(); ++i) expected.push_back(gradientGroup(i)->name().ToStdString());
    EXPECT_EQ(topLevelNames(model), expected);
    // Ties the computed list to a known name: the first framework group follows the three built-in
    // rows.
    EXPECT_EQ(expected[3], "Preferences");

    const SmartGradient blackWhite(Gradient(SmartColour(ColourRgba{0, 0, 0, 255}), SmartColour(ColourRgba{255, 255, 255, 255})));
    model.addRecent(blackWhite);
    // The same gradient again makes no second entry, and the colours' recent list stays untouched.
    model.addRecent(blackWhite);
    EXPECT_EQ(recentGradients().size(), 1u);
    EXPECT_TRUE(recentColours().empty());

    SmartGradient value = blackWhite;
    setGradientEditorRunner([](wxWindow*, Gradient& g) {
        g = Gradient(SmartColour(ColourRgba{255, 0, 0, 255}), SmartColour(ColourRgba{0, 0, 255, 255}));
        return true;
    });
    EXPECT_TRUE(model.pickerGroup().choose(nullptr, 0, value));
    EXPECT_NE(value, blackWhite);
    // A cancelled editor leaves the gradient alone, so the red to blue one chosen above must
    // survive.
    setGradientEditorRunner([](wxWindow*, Gradient&) { return false; });
    const SmartGradient before = value;
    EXPECT_FALSE(model.pickerGroup().choose(nullptr, 0, value));
    EXPECT_EQ(value, before);

    GradientModelAutoComplete complete;
    // The 1 stands for the black to white gradient. Choosing through the editor added no recent
    // entry of its own.
    int total = 1;
    for (int i = 0; i < gradientGroupCount(); ++i) total += gradientGroup(i)->count();
    EXPECT_EQ(complete.rowCount(rootIndex()), total);
    EXPECT_EQ(complete.valueAt(ModelIndex(0, 0)), blackWhite);
}

// Saturation decides first, then value, then hue. For (255, 0, 128) the raw hue is about -30
// degrees and has to wrap to 330; left negative it would sort before red at 0. Equal colours give
// false, as a strict ordering must.
TEST(ColourSwatches, OrderBySaturationValueThenHue) {
    struct Case {
        ColourRgba a, b;
        bool less;
    } cases[] = {
        {{128, 128, 128, 255}, {255, 0, 0, 255}, true},    // grey (S 0) before red (S 1)
        {{0, 0, 0, 255}, {128, 128, 128, 255}, true},      // black before grey: lower value
        {{255, 255, 255, 255}, {200, 200, 200, 255}, false},
        {{0, 0, 128, 255}, {255, 0, 0, 255}, true},        // same saturation, lower value
        {{255, 0, 0, 255}, {0, 255, 0, 255}, true},        // hue 0 before 120
        {{0, 255, 0, 255}, {0, 0, 255, 255}, true},        // 120 before 240
        {{255, 0, 128, 255}, {255, 0, 0, 255}, false},     // 330 after 0
        {{255, 0, 0, 255}, {255, 0, 0, 255}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(swatchLess(c.a, c.b), c.less) << int(c.a.red) << "," << int(c.a.green) << "," << int(c.a.blue);
    }
    // Two greys of one value never order each other by hue.
    EXPECT_FALSE(swatchLess({80, 80, 80, 255}, {80, 80, 80, 255}));
}

TEST(ColourSwatches, NamedColoursInWholeRowsOfSixteen) {
    ColourSwatchModel model;
    // The row count below rests on this number: 146 / 16 gives 9 whole rows of 144 cells, and the
    // 2 colours left over get no row.
    ASSERT_EQ(namedGroup().count(), 146);
    EXPECT_EQ(model.rowCount(rootIndex()), 9);
    EXPECT_EQ(model.columnCount(rootIndex()), 16);
    const auto& sources = model.sources();
    auto valueOf = [](IColourSource* s) {
        ColourRgba c;
        s->colour(c);
        return c;
    };
    // Neighbours may be equal but never in reverse order, which is enough to show that the whole
    // list is sorted.
    for (std::size_t i = 1; i < sources.size(); ++i)
        EXPECT_FALSE(swatchLess(valueOf(sources[i]), valueOf(sources[i - 1]))) << i;

    // Row 1, column 2 is entry 1 * 16 + 2 = 18. A swatch shows no text of its own, so its name is
    // found under the tooltip role.
    const ModelIndex cell(1, 2);
    String name;
    sources[18]->name(name);
    EXPECT_EQ(model.text(cell, ToolTipRole), name);
    EXPECT_EQ(model.text(cell, DisplayRole), String());
    uint32_t packed = 0;
    EXPECT_TRUE(model.colour(cell, BackgroundColourRole, packed));
    EXPECT_EQ(packed, packRgba(valueOf(sources[18])));
    EXPECT_EQ(model.sourceAt(cell), SmartColour(sources[18]));
    // Row 9, column 2 would be entry 146, while 146 colours end at 145.
    EXPECT_FALSE(model.sourceAt(ModelIndex(9, 2)).isSet());  // past the list
    // The text colour does not depend on the cell: even a row outside the grid answers black.
    EXPECT_TRUE(model.colour(ModelIndex(20, 0), TextColourRole, packed));
    EXPECT_EQ(packed, packRgba(kOpaqueBlack));
}

}  // namespace
}  // namespace vorn::gui::wx
