// The window-free rules of the picker, the tool tip, the item grids' sort
// and step rules and the user-scalar list, over definitions built in code.
#include "app/base/browser/ItemGridSorting.h"
#include "app/base/browser/ObjectPicking.h"
#include "app/base/browser/ObjectToolTip.h"
#include "app/base/browser/UserScalarList.h"
#include "app/base/settings/UnitPreferences.h"
#include "ecu/definition/Category.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/definition/Vyn.h"
#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/ListModel.h"
#include "framework/core/Logger.h"
#include "framework/testsupport/KeptLog.h"
#include "framework/core/ModelProxySort.h"
#include "framework/services/units/Units.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vorn::String;
using vorncom::EcuDataRef;

// Exercises the rules behind the picker, tool tips, item grids and user-scalar list as plain
// functions and models, with no window. Two fixtures build small definitions in code, and a
// recording host takes the place of a grid. Search text becomes wildcard patterns, which the row
// filter applies after the category. The sorting policy puts proxies between the source model and
// the host, while the user-scalar model takes its unit texts and colours from the preferences.
// Order matters in several places: the address index is cleared after a late addition, and the log
// is flushed before its lines are read.
String s(const char* text) { return String(text); }

// Turns the strings into UTF-8 so that expected values can be written as ordinary literals.
std::vector<std::string> narrow(const std::vector<String>& texts) {
    std::vector<std::string> out;
    for (const String& t : texts) out.push_back(t.utf8_string());
    return out;
}

// The text is trimmed, the whole of it gets one star at each end, and only then is it split at the
// semicolons.
TEST(ObjectSearchPatterns, SearchTextsBecomeStarredPatterns) {
    struct Case {
        const char* text;
        std::vector<std::string> patterns;
    };
    // "a;b" becomes "*a;b*" and so the two patterns "*a" and "b*": the inner ends get no star.
    // Stars already at the ends are not doubled, an empty part in the middle is dropped, and blank
    // text gives no pattern at all. A lone ";" becomes "*;*", which is two patterns that match
    // everything.
    const std::vector<Case> cases = {
        {"  fuel \t", {"*fuel*"}},
        {"a;b", {"*a", "b*"}},
        {"*fuel*", {"*fuel*"}},
        {"*fuel", {"*fuel*"}},
        {"**x***", {"*x*"}},
        {"fuel;;map", {"*fuel", "map*"}},
        {"", {}},
        {"   ", {}},
        {";", {"*", "*"}},
    };
    for (const Case& c : cases) EXPECT_EQ(narrow(objectSearchPatterns(s(c.text))), c.patterns) << c.text;
    EXPECT_EQ(objectSearchPatternText(s(" a;b ")), s("*a;b*"));
}

// A small definition whose addresses are chosen for the tool tips and whose categories are chosen
// for the row filter. The objects are handed to def, and the pointers here only refer to them.
class PickerDefinition : public ::testing::Test {
protected:
    PickerDefinition() {
        // The order of the two categories counts: addCategory() below takes their position, 0 for
        // Fuelling and 1 for Spark.
        fuelCat = def.add(new vorncom::Category(def.vyn.get()));
        fuelCat->setName(s("Fuelling"));
        sparkCat = def.add(new vorncom::Category(def.vyn.get()));
        sparkCat->setName(s("Spark"));
        // Two bytes from 0x1000 cover 0x1000 and 0x1001. TrimLow lies on 0x1001, so the two
        // overlap.
        fuelTrim = option("FUEL_TRIM", {0x1000, 2, 0});
        fuelTrim->addCategory(0);
        trimLow = option("TrimLow", {0x1001, 1, 0});
        trimLow->addCategory(1);
        alone = option("Alone", {0x1010, 1, 0});
        masked = option("Masked", {0x1020, 1, 0});
        masked->setBitMask(0x3);
        wide = option("Wide", {0x1030, 4, 0});
        wide->setBitMask(0x100);
        // Starts at the same address as FUEL_TRIM but has length 0, so it tests the empty range
        // and not the address.
        empty = option("Empty", {0x1000, 0, 0});
        nowhere = option("Nowhere", {vorncom::kNoEcuAddress, 2, 0});
        // Called once all the objects above are in place.
        def.attach();
    }
    vorncom::Option* option(const char* name, EcuDataRef ref) {
        return def.add(new vorncom::Option(def.vyn.get(), s(name), ref));
    }

    vorncom::test::TestDefinition def;
    vorncom::Category* fuelCat = nullptr;
    vorncom::Category* sparkCat = nullptr;
    vorncom::Option *fuelTrim = nullptr, *trimLow = nullptr, *alone = nullptr, *masked = nullptr, *wide = nullptr,
                    *empty = nullptr, *nowhere = nullptr;
};

TEST_F(PickerDefinition, RowsHideByCategoryFirstThenByPattern) {
    // An empty pattern list filters nothing, so with it only the category decides.
    vorn::WildcardList none;
    vorn::WildcardList fuel(objectSearchPatternText(s("fuel")));
    // Becomes "*fuel;low*".
    vorn::WildcardList either(objectSearchPatternText(s("fuel;low")));
    EXPECT_FALSE(objectRowHidden(nullptr, fuelCat, fuel)) << "the none row stays";
    // A null category means no category filter.
    EXPECT_FALSE(objectRowHidden(fuelTrim, nullptr, none));
    EXPECT_FALSE(objectRowHidden(fuelTrim, nullptr, fuel)) << "case is ignored";
    EXPECT_TRUE(objectRowHidden(trimLow, nullptr, fuel));
    EXPECT_TRUE(objectRowHidden(trimLow, fuelCat, none)) << "a category alone filters";
    EXPECT_FALSE(objectRowHidden(trimLow, sparkCat, none));
    // The name matches "*fuel*", yet the row is hidden: the pattern cannot bring back what the
    // category excludes.
    EXPECT_TRUE(objectRowHidden(fuelTrim, sparkCat, fuel)) << "outside the category, whatever the name";
    // "*fuel" and "low*": names ending in fuel, names starting with low.
    EXPECT_TRUE(objectRowHidden(fuelTrim, nullptr, either));
    // "TrimLow" ends in "low" but does not start with it, and neither pattern has stars on both
    // sides. "FUEL_TRIM" fails the other way round.
    EXPECT_TRUE(objectRowHidden(trimLow, nullptr, either));
    EXPECT_TRUE(vorn::WildcardList(s("*fuel;trim*")).matches(s("TrimLow")));
}

// Plain arithmetic on widths and edges, checked at the limits.
TEST(ObjectPickerGeometry, CategoryPaneGrowthAndPlacementInTheDisplay) {
    // The growth is the pane's width, but at least 150, plus 5. So -1, 120 and 150 all give 155,
    // and 151 gives 156.
    EXPECT_EQ(categoryPaneGrowth(-1), 155);
    EXPECT_EQ(categoryPaneGrowth(120), 155);
    EXPECT_EQ(categoryPaneGrowth(150), 155);
    EXPECT_EQ(categoryPaneGrowth(151), 156);
    EXPECT_EQ(categoryPaneGrowth(300), 305);
    // The arguments are centre, size, start of the area and its size: 500 less half of 200 is 400.
    EXPECT_EQ(placeCentredInArea(500, 200, 0, 1920), 400);
    // Centred, it would start at 1800 and end past 1920. It is moved to 1719, so that 1719 + 200 =
    // 1919 still lies inside.
    EXPECT_EQ(placeCentredInArea(1900, 200, 0, 1920), 1719) << "the right edge stays inside";
    EXPECT_EQ(placeCentredInArea(10, 200, 0, 1920), 0);
    // The area starts at 1920, not 0. Centring gives 2000 - 150 = 1850, which is raised to that
    // start.
    EXPECT_EQ(placeCentredInArea(2000, 300, 1920, 1280), 1920) << "second display";
    EXPECT_EQ(placeCentredInArea(50, 500, 0, 300), 0) << "too large: the left edge wins";
}

TEST_F(PickerDefinition, ToolTipsNameOverlappingObjectsAndTheMask) {
    EXPECT_EQ(vorncom::ecuObjectToolTip(nullptr), String());
    // An alias here is another object whose address range overlaps this one. The object itself is
    // not listed, nor is the zero-length object at the same address.
    EXPECT_EQ(vorncom::ecuObjectToolTip(fuelTrim), s("Aliases:\r\nTrimLow\r\n"));
    EXPECT_EQ(vorncom::ecuObjectToolTip(trimLow), s("Aliases:\r\nFUEL_TRIM\r\n"));
    EXPECT_EQ(vorncom::ecuObjectToolTip(alone), String()) << "no alias and mask 0";
    // The mask is written with two hex digits per byte of the object: one byte gives 0x03, four
    // bytes give 0x00000100. A mask of 0 gives no line.
    EXPECT_EQ(vorncom::ecuObjectToolTip(masked), s("Mask: 0x03\r\n"));
    EXPECT_EQ(vorncom::ecuObjectToolTip(wide), s("Mask: 0x00000100\r\n"));
    EXPECT_EQ(vorncom::ecuObjectToolTip(empty), String()) << "a zero-length range overlaps nothing";
    EXPECT_EQ(vorncom::ecuObjectToolTip(nowhere), String()) << "no address overlaps nothing";
    // A third object over both: every one lists the others in definition order.
    auto* span = option("Span", {0x0FFF, 4, 0});
    span->setBitMask(0xF0);
    // The definition looks objects up through an address index. Span was added after the tool tips
    // above had been asked for, so the index is cleared before the next lookup.
    def.vyn->clearAddressIndex();
    EXPECT_EQ(vorncom::ecuObjectToolTip(span), s("Aliases:\r\nFUEL_TRIM\r\nTrimLow\r\nMask: 0x000000F0\r\n"));
    // Span starts at the lowest address but comes last, because the list follows the definition's
    // order.
    EXPECT_EQ(vorncom::ecuObjectToolTip(trimLow), s("Aliases:\r\nFUEL_TRIM\r\nSpan\r\n"));
    // With no definition there are no other objects to compare with, although the range is the
    // same as FUEL_TRIM's.
    vorncom::Option loose(nullptr, s("Loose"), {0x1000, 2, 0});
    EXPECT_EQ(vorncom::ecuObjectToolTip(&loose), String()) << "outside a definition";
}

// ---- item grids ----

using TextList = vorn::VectorModel<String, vorn::StandardFieldTraits<String>>;

// Takes the place of the grid: it hands out the selection a test has set and records the model and
// selection it is given back.
class RecordingHost : public ItemGridChainHost {
public:
    vorn::ModelSelection itemGridSelection() const override { return selection; }
    void setItemGridModel(vorn::Model* model) override {
        shown = model;
        ++modelsSet;
    }
    void restoreItemGridSelection(const vorn::ModelSelection& kept) override { restored = kept; }

    vorn::ModelSelection selection;
    vorn::ModelSelection restored;
    vorn::Model* shown = nullptr;
    // Tells a host that was never touched from one that was given a model.
    int modelsSet = 0;
};

// Reads column 0 from top to bottom through whatever model is passed, so a proxy shows its own
// order.
std::vector<std::string> rowsOf(const vorn::Model& model) {
    std::vector<std::string> out;
    for (int r = 0; r < model.rowCount(vorn::rootIndex()); ++r)
        out.push_back(model.text(model.index(r, 0, vorn::rootIndex()), vorn::DisplayRole).utf8_string());
    return out;
}

// Turning the direction round reverses only the rows with text; the empty ones stay at the end.
TEST(ItemGridSorting, CaseIgnoredAndEmptyTextsLastInBothDirections) {
    TextList list;
    for (const char* t : {"gamma", "", "alpha", "Beta", ""}) list.items.push_back(s(t));
    RecordingHost host;
    VynItemSortingPolicy sorting;
    sorting.attach(&host, &list);
    sorting.setSortMode(vorn::SortAscending);
    ASSERT_EQ(host.shown, &sorting.sortProxy());
    EXPECT_EQ(rowsOf(sorting.sortProxy()), (std::vector<std::string>{"alpha", "Beta", "gamma", "", ""}));
    sorting.setSortMode(vorn::SortDescending);
    EXPECT_EQ(rowsOf(sorting.sortProxy()), (std::vector<std::string>{"gamma", "Beta", "alpha", "", ""}));
    // Column 0 sorts by the item's name, not the cell's text (descending
    // still: d, c, b, then the empty name after "a" at the end).
    const std::vector<String> names = {s("c"), s("a"), s("b"), s("d"), s("")};
    // Attaching again keeps the descending mode. The function gets the source row, so gamma sorts
    // as c, the first empty cell as a, alpha as b, Beta as d, and the last row has an empty name.
    sorting.attach(&host, &list, [&names](int row) { return names[static_cast<size_t>(row)]; });
    EXPECT_EQ(rowsOf(sorting.sortProxy()), (std::vector<std::string>{"Beta", "gamma", "alpha", "", ""}));
    sorting.setSortMode(vorn::SortAscending);
    // The cell with no text now comes first because its name is "a". Only the row whose name is
    // empty stays last.
    EXPECT_EQ(rowsOf(sorting.sortProxy()), (std::vector<std::string>{"", "alpha", "gamma", "Beta", ""}));

    // An empty key goes after a filled one in both directions. Two empty keys go before neither,
    // as a strict ordering needs, and without a sort mode no key goes before another.
    EXPECT_TRUE(itemKeyGoesBefore(s("a"), s(""), vorn::SortDescending));
    EXPECT_FALSE(itemKeyGoesBefore(s(""), s("a"), vorn::SortAscending));
    EXPECT_FALSE(itemKeyGoesBefore(s(""), s(""), vorn::SortAscending));
    EXPECT_FALSE(itemKeyGoesBefore(s("a"), s("b"), vorn::SortNone));
}

TEST(ItemGridSorting, ChainIsRebuiltOnlyOnAChangeAndKeepsTheSelection) {
    TextList list;
    for (const char* t : {"b", "a", "c"}) list.items.push_back(s(t));
    RecordingHost host;
    VynItemSortingPolicy sorting;
    // Set before there is a host, the value is only kept; attach() then builds the chain from it.
    sorting.setCondensed(true);
    EXPECT_EQ(sorting.rebuildCount(), 0) << "no grid yet: nothing to rebuild";
    EXPECT_EQ(host.modelsSet, 0);
    // Row 2 is selected up front so that every rebuild has a selection to carry over.
    host.selection = vorn::ModelSelection(vorn::ModelIndex(2, 0));
    sorting.attach(&host, &list);
    EXPECT_EQ(host.shown, &sorting.foldProxy());
    EXPECT_EQ(sorting.foldProxy().sourceModel(), &list);
    // A proxy that is not in the chain has no source, so it does not go on following the list.
    EXPECT_EQ(sorting.sortProxy().sourceModel(), nullptr);

    // Sorting is put in below the fold: the list feeds the sort proxy, which feeds the fold proxy.
    // The host sees the fold proxy as before.
    sorting.setSortMode(vorn::SortAscending);
    EXPECT_EQ(host.shown, &sorting.foldProxy());
    EXPECT_EQ(sorting.foldProxy().sourceModel(), &sorting.sortProxy()) << "fold over sort";
    EXPECT_EQ(sorting.sortProxy().sourceModel(), &list);
    EXPECT_EQ(host.restored, host.selection);

    sorting.setSortMode(vorn::SortNone);
    EXPECT_EQ(host.shown, &sorting.foldProxy());
    EXPECT_EQ(sorting.foldProxy().sourceModel(), &list) << "the fold proxy now right over the source";
    EXPECT_EQ(sorting.sortProxy().sourceModel(), nullptr);
    EXPECT_EQ(host.restored, host.selection) << "same rows selected";

    // The count is remembered so that the two calls with unchanged values can be told from the one
    // real change after them, which adds exactly one.
    const int before = sorting.rebuildCount();
    sorting.setCondensed(true);
    sorting.setSortMode(vorn::SortNone);
    EXPECT_EQ(sorting.rebuildCount(), before) << "same values rebuild nothing";
    sorting.setCondensed(false);
    // With neither sorting nor folding the host gets the source model itself.
    EXPECT_EQ(host.shown, &list);
    EXPECT_EQ(sorting.foldProxy().sourceModel(), nullptr);
    EXPECT_EQ(sorting.rebuildCount(), before + 1);
}

TEST(ItemGridSorting, StepIncrementsReadFromTheItemsAttributes) {
    struct Case {
        const char* small;  // null: no attribute
        const char* large;
        int smallStep, largeStep;
    };
    // Shows which spellings are read: 0x and $ mark hexadecimal, b and 0b binary, and a minus sign
    // is accepted. Text that does not begin with a number, such as "big" or "seven", leaves the
    // caller's value alone.
    const std::vector<Case> cases = {
        {"0x20", "$40", 32, 64},  {nullptr, nullptr, 1, 16}, {"5", "big", 5, 16},
        {"", "10h", 1, 16},       {"b101", "-3", 5, -3},     {"seven", "0b11", 1, 3},
        // Read up to where the number ends, as definition files are.
        {"2.0", "32 (a page)", 2, 32}, {"4x", "1FH", 4, 1},
    };
    for (const Case& c : cases) {
        vorncom::Option item(nullptr, s("Item"), {0x1000, 1, 0});
        // A null leaves the attribute out altogether, which is a different case from setting it to
        // an empty text.
        if (c.small) item.setAttribute(s("small_inc"), s(c.small));
        if (c.large) item.setAttribute(s("large_inc"), s(c.large));
        // The starting values double as the expected results when nothing can be read: "big"
        // leaves 16 and "seven" leaves 1.
        int small = 1, large = 16;
        const bool smallRead = smallIncrement(item, small);
        // Infers success from the value: a result other than 1 must have been read. This holds as
        // long as no case has a readable small step of 1.
        EXPECT_EQ(smallRead, c.smallStep != 1) << (c.small ? c.small : "(none)");
        largeIncrement(item, large);
        EXPECT_EQ(small, c.smallStep) << (c.small ? c.small : "(none)");
        EXPECT_EQ(large, c.largeStep) << (c.large ? c.large : "(none)");
    }
}

using vorn::testing_support::KeptLog;

// A step read by its start is noted once for the definition's file, naming
// the text.
TEST(ItemGridSorting, AStepWithTextAfterItsNumberIsNotedOnceForTheDefinitionsFile) {
    // The logger writes into this vector through KeptLog, so the vector has to outlive the
    // installed logger.
    std::vector<std::string> lines;
    vorn::logging::Logger::install(std::make_unique<vorn::logging::Logger>(std::make_unique<KeptLog>(&lines)));
    vorncom::Vyn definition;
    // The file name is part of the message, and the note is kept once per definition.
    definition.setSourceFile(s("/defs/engine 1v05.vyn"));
    vorncom::Option item(&definition, s("Item"), {0x1000, 1, 0});
    item.setAttribute(s("small_inc"), s("1.0"));
    item.setAttribute(s("large_inc"), s("8 steps"));
    // Starting from 0 shows that both values really come from the attributes.
    int small = 0, large = 0;
    EXPECT_TRUE(smallIncrement(item, small));
    // This text has extra characters too, yet adds no second line: the first note, about "1.0",
    // stands for the whole definition.
    EXPECT_TRUE(largeIncrement(item, large));
    EXPECT_TRUE(smallIncrement(item, small));
    // Flushed first so that the lines have arrived, then the logger is taken out before anything
    // looks at them.
    vorn::logging::flush();
    vorn::logging::Logger::install(nullptr);
    EXPECT_EQ(small, 1);
    EXPECT_EQ(large, 8);
    // Asserted, because lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Reading \"/defs/engine 1v05.vyn\": characters after the number in \"1.0\" were ignored"),
              std::string::npos)
        << lines[0];
}

TEST(ItemGridSorting, ListsSortByNameAndFloatsAreWrittenFixed) {
    vorncom::Option a(nullptr, s("alpha"), {0, 1, 0}), b(nullptr, s("Beta"), {0, 1, 0}), g(nullptr, s("gamma"), {0, 1, 0});
    // Sorting works on this vector itself and removes the null entry, so four entries become
    // three.
    std::vector<vorncom::VynItem*> items = {&g, nullptr, &a, &b};
    // Case is ignored; by character code "Beta" would come before "alpha".
    sortItemsByName(items, vorn::SortAscending);
    ASSERT_EQ(items.size(), 3u) << "rows without an item are dropped";
    EXPECT_EQ(items[0], &a);
    EXPECT_EQ(items[1], &b);
    EXPECT_EQ(items[2], &g);
    sortItemsByName(items, vorn::SortDescending);
    EXPECT_EQ(items[0], &g);
    EXPECT_EQ(items[2], &a);

    // Always eight decimals, the same form the zoom attribute has in the archive test below.
    EXPECT_EQ(writeFixedFloat(1.5f), s("1.50000000"));
    EXPECT_EQ(writeFixedFloat(-0.25f), s("-0.25000000"));
}

// The same functions write and read; the direction of the archive decides which. They take their
// values by reference, hence the named variables.
TEST(ItemGridSorting, LayoutStateAttributesRoundTripThroughAnXmlArchive) {
    vorn::ArchiveXml writer(vorn::Archive::Save);
    {
        // The block closes the element before the text is taken from the writer.
        vorn::ArchiveElement root(writer, L"grid");
        vorn::ModelIndex current(4, 2);
        archiveModelIndex(writer, current);
        float zoom = 1.5f;
        archiveFloatByName(writer, s("zoom"), zoom);
        int rows = 7;
        archiveIntByName(writer, s("rows"), rows);
    }
    String xml;
    writer.toString(xml, false);
    const std::string text = xml.utf8_string();
    EXPECT_NE(text.find("row=\"4\""), std::string::npos) << text;
    EXPECT_NE(text.find("col=\"2\""), std::string::npos) << text;
    EXPECT_NE(text.find("zoom=\"1.50000000\""), std::string::npos) << text;

    vorn::ArchiveXml reader(vorn::Archive::Load);
    reader.fromString(xml);
    vorn::ArchiveElement root(reader, L"grid");
    vorn::ModelIndex current;
    archiveModelIndex(reader, current);
    EXPECT_EQ(current, vorn::ModelIndex(4, 2));
    // Starts at a different value, so that 1.5 can only have come from the archive.
    float zoom = 0.0f;
    EXPECT_TRUE(archiveFloatByName(reader, s("zoom"), zoom));
    EXPECT_FLOAT_EQ(zoom, 1.5f);
    // An absent attribute returns false and keeps what was there, so a caller can put its default
    // in first.
    int rows = 0, absent = 42;
    EXPECT_TRUE(archiveIntByName(reader, s("rows"), rows));
    EXPECT_EQ(rows, 7);
    EXPECT_FALSE(archiveIntByName(reader, s("columns"), absent)) << "an absent attribute";
    EXPECT_EQ(absent, 42) << "leaves the target alone";
}

// ---- user scalars ----

class UserScalarListTest : public ::testing::Test {
protected:
    // The preferences get the definition through a function, and so can be built before the
    // scalars below are added to it.
    UserScalarListTest() : prefs([this] { return def.vyn.get(); }, units) {
        boost = scalar("Boost", "kPa");
        coolant = scalar("Coolant", "C");
        oil = scalar("Oil", "kPa");
        wrong = scalar("Wrong", "kPa");
        same = scalar("Same", "kPa");
        def.attach();
    }
    // Adds an enabled scalar; the unit given here is the one the tests treat as its base unit.
    vorncom::UserScalar* scalar(const char* name, const char* unit) {
        auto* us = def.add(new vorncom::UserScalar(def.vyn.get()));
        us->setName(s(name));
        us->setUnits(vorn::units::UnitID(s(unit)));
        us->setEnabled(true);
        return us;
    }
    std::string cell(UserScalarListModel& model, int row, int column, int role = vorn::DisplayRole) {
        return model.text(model.index(row, column, vorn::rootIndex()), role).utf8_string();
    }

    // The order of these members matters: prefs is built from def and units, so both are declared
    // above it and are destroyed after it.
    vorncom::test::TestDefinition def;
    vorn::units::UnitSystem units;
    vorn::UnitPreferences prefs;
    vorncom::UserScalar *boost = nullptr, *coolant = nullptr, *oil = nullptr, *wrong = nullptr, *same = nullptr;
};

TEST_F(UserScalarListTest, RowsShowTheChosenUnitAndColourAChangedOne) {
    // Each scalar stands for one case: a different unit, the base unit by the name @Base, a unit
    // that does not exist, and the base unit by its identifier. Coolant gets no preference.
    prefs.setSelectionByName(s("Boost"), vorn::units::UnitID(s("pressure:psi")));
    prefs.setSelectionByName(s("Oil"), vorn::units::UnitID(s("@Base")));
    prefs.setSelectionByName(s("Wrong"), vorn::units::UnitID(s("pressure:furlongs")));
    prefs.setSelectionByName(s("Same"), prefs.baseUnit(*same));
    // Owns the model; the returned pointer is only for use while the slot holds it.
    std::unique_ptr<UserScalarListModel> slot;
    UserScalarListModel* model = createUserScalarListModel(slot, &prefs);
    // This order gives the row numbers used below, from Boost in row 0 to Same in row 4.
    for (auto* us : {boost, coolant, oil, wrong, same}) model->items.push_back(UserScalarInfo{us});

    EXPECT_EQ(model->columnHeaderText(0, vorn::rootIndex()), s("Name"));
    EXPECT_EQ(model->columnHeaderText(1, vorn::rootIndex()), s("Unit"));
    EXPECT_EQ(model->traits.headerText(2), String());
    EXPECT_EQ(cell(*model, 0, 0), "Boost");
    EXPECT_EQ(cell(*model, 0, 1), "Pounds / Square Inch [psi]");
    // The literal is split before the C because it would otherwise be read as one more digit of
    // the hex escape.
    EXPECT_EQ(cell(*model, 1, 1), "Default [\xC2\xB0" "C]");
    EXPECT_EQ(cell(*model, 2, 1), "Base Unit [kPa]");
    EXPECT_EQ(cell(*model, 3, 1), "Invalid [pressure:furlongs]");
    // Oil and Same both end up in kPa, but only the @Base preference is shown as "Base Unit"; an
    // explicit unit shows its own name.
    EXPECT_EQ(cell(*model, 4, 1), "Kilopascal [kPa]");
    EXPECT_EQ(model->traits.cellText(model->items[0], 1, 6), s("Pounds / Square Inch [psi]"));
    EXPECT_EQ(model->traits.cellText(model->items[0], 1, 7), String()) << "other roles are empty";

    // Answers -2 when the model gives no colour. The wider type holds every 32-bit colour as a
    // positive number, so the two cannot be confused.
    auto colourOf = [&](int row, int column, int role) -> int64_t {
        uint32_t out = 0;
        return model->colour(model->index(row, column, vorn::rootIndex()), role, out) ? int64_t(out) : -2;
    };
    EXPECT_EQ(colourOf(0, 1, vorn::BackgroundColourRole), int64_t(0xFF0000C0u)) << "psi is not the base unit";
    EXPECT_EQ(colourOf(0, 1, vorn::TextColourRole), int64_t(0xFFFFFFFFu));
    EXPECT_EQ(colourOf(0, 0, vorn::BackgroundColourRole), -2) << "only the unit column";
    EXPECT_EQ(colourOf(1, 1, vorn::BackgroundColourRole), -2) << "no preference";
    EXPECT_EQ(colourOf(2, 1, vorn::BackgroundColourRole), -2) << "@Base";
    EXPECT_EQ(colourOf(4, 1, vorn::BackgroundColourRole), -2) << "the base unit by identifier";
    // A unit that cannot be found counts as changed and is coloured like psi.
    EXPECT_EQ(colourOf(3, 1, vorn::BackgroundColourRole), int64_t(0xFF0000C0u));
}

TEST_F(UserScalarListTest, UnitColumnSortsBaseUnitBeforeDefaultBeforeInvalid) {
    // Boost becomes invalid, Oil uses the base unit and Coolant keeps the default, which gives one
    // scalar for each group.
    prefs.setSelectionByName(s("Boost"), vorn::units::UnitID(s("pressure:furlongs")));
    prefs.setSelectionByName(s("Oil"), vorn::units::UnitID(s("@Base")));
    std::unique_ptr<UserScalarListModel> slot;
    UserScalarListModel* model = createUserScalarListModel(slot, &prefs);
    for (auto* us : {boost, coolant, oil}) model->items.push_back(UserScalarInfo{us});
    vorn::ModelProxySort sorted;
    sorted.setSourceModel(model);
    // The model is both the source of the rows and the policy that compares them.
    sorted.setSortPolicy(model);
    sorted.setSort(1, vorn::SortAscending);
    std::vector<std::string> names;
    for (int r = 0; r < 3; ++r) names.push_back(sorted.text(sorted.index(r, 0, vorn::rootIndex()), 5).utf8_string());
    EXPECT_EQ(names, (std::vector<std::string>{"Oil", "Coolant", "Boost"}));
    sorted.setSort(0, vorn::SortDescending);
    names.clear();
    for (int r = 0; r < 3; ++r) names.push_back(sorted.text(sorted.index(r, 0, vorn::rootIndex()), 5).utf8_string());
    EXPECT_EQ(names, (std::vector<std::string>{"Oil", "Coolant", "Boost"}));
    // The last argument asks for exact case. "coolant" finds row 1 of the unsorted model without
    // it and nothing with it.
    EXPECT_EQ(model->find(s("coolant"), vorn::DisplayRole, false).row(), 1);
    EXPECT_TRUE(model->find(s("coolant"), vorn::DisplayRole, true).isInvalid());
    // Lets go of the model while it still exists.
    sorted.setSourceModel(nullptr);
}

// The slot holds one model at a time, so creating another for it ends the first, and pointers to
// that one must not be used again.
TEST_F(UserScalarListTest, ASecondModelForTheSameOwnerDestroysTheFirst) {
    std::unique_ptr<UserScalarListModel> slot;
    // A guarded pointer turns null when its model is destroyed, which is how the replacement is
    // seen.
    vorn::GuardedPtr<vorn::Model> first(createUserScalarListModel(slot, &prefs));
    ASSERT_TRUE(first.get());
    UserScalarListModel* second = createUserScalarListModel(slot, &prefs);
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(slot.get(), second);
    // The new model starts empty; rows are not carried over from the old one.
    EXPECT_EQ(second->rowCount(vorn::rootIndex()), 0);
}

}  // namespace
