// The item grids' column rules, row flags, insertion row and sort order.

#include "app/base/tables/ItemGridEdits.h"
#include "app/base/tables/ParameterGridModel.h"
#include "app/base/tables/VynItemGridModel.h"

#include "app/base/browser/ItemGridSorting.h"
#include "app/testsupport/tables/ItemGridWorld.h"
#include "framework/core/ArchiveXml.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

using vorn::ModelIndex;
using vorn::String;

// The ids have gaps, so the table pairs each id with its header instead of relying on position.
// Ids 13 and 16 have an empty header but still get a stretch of 1.
TEST(ItemGridColumns, HeadersAndDefaultStretch) {
    const struct {
        int id;
        const wchar_t* header;
        double stretch;
    } cases[] = {
        {0, L"Name", 2.0},  {1, L"Value", 1.8}, {2, L"Units", 1.0}, {3, L"Min", 1.8},       {4, L"Max", 1.8},
        {5, L"Rate", 1.0},  {6, L"Ref", 1.0},   {7, L"Wave", 1.0},  {11, L"Rate [ms]", 1.0}, {12, L"f(x)", 1.0},
        {13, L"", 1.0},     {16, L"", 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(itemColumnHeader(c.id), String(c.header)) << c.id;
        EXPECT_DOUBLE_EQ(defaultColumnStretch(c.id), c.stretch) << c.id;
    }
}

TEST(ItemGridColumns, WidthsFollowTheFactors) {
    // No saved widths: Name twice and Value 1.8 times as wide as Units.
    const std::vector<std::pair<int, float>> none;
    // The factors add up to 4.8, so 480 pixels give 100 per unit: 2.0 becomes 200, 1.8 becomes 180
    // and 1.0 becomes 100.
    const std::vector<int> widths = stretchedWidths(
        {columnStretchOf(0, none), columnStretchOf(1, none), columnStretchOf(2, none)}, 480);
    EXPECT_EQ(widths, (std::vector<int>{200, 180, 100}));
    // A saved factor of 0 keeps the default.
    EXPECT_DOUBLE_EQ(columnStretchOf(1, {{1, 0.0f}}), 1.8);
    EXPECT_FLOAT_EQ(float(columnStretchOf(1, {{1, 0.5f}})), 0.5f);
    // The last column takes what rounding leaves.
    EXPECT_EQ(stretchedWidths({1.0, 1.0, 1.0}, 100), (std::vector<int>{33, 33, 34}));

    // Resetting uses other proportions than the defaults: 3 parts for Name, 2 for Value and 1 for
    // Units, each out of 8. The result keeps the order of the ids passed in, so Units, given last,
    // is at index 4.
    const auto reset = resetStretchFactors({0, 1, 3, 4, 2});
    ASSERT_EQ(reset.size(), 5u);
    EXPECT_FLOAT_EQ(reset[0].second, 3.0f / 8.0f);
    EXPECT_FLOAT_EQ(reset[1].second, 2.0f / 8.0f);
    EXPECT_FLOAT_EQ(reset[4].second, 1.0f / 8.0f);

    // With these flags 13 drops out, 16 comes in although it was not in the list, and 0 and 14
    // move to the front. The remaining columns 1, 2 and 3 keep their relative order.
    const bool flags[5] = {true, false, true, false, true};
    EXPECT_EQ(arrangeNameColumns({1, 13, 2, 0, 14, 3}, flags), (std::vector<int>{0, 16, 14, 1, 2, 3}));
}

namespace {

// A chain host that only shows what it is given.
struct Host : ItemGridChainHost {
    // Not owned: it points to the model last handed over by the sorting policy and stays null
    // until then.
    vorn::Model* shown = nullptr;
    vorn::ModelSelection itemGridSelection() const override { return {}; }
    void setItemGridModel(vorn::Model* model) override { shown = model; }
    void restoreItemGridSelection(const vorn::ModelSelection&) override {}
};

// Fills the model from XML text through its own serialization. The objects element is opened first
// and stays open as a local while the model reads its entries.
void load(VynItemGridModel& model, const String& xml) {
    vorn::ArchiveXml reader(vorn::Archive::Load);
    reader.fromString(xml);
    vorn::ArchiveElement root(reader, L"objects");
    model.serializeObjects(reader);
}

// Collects the first column in display order. It asks the shown model for each index, so it sees
// the rows as sorted and not as stored in the grid model.
std::vector<String> column0(vorn::Model& shown) {
    std::vector<String> out;
    for (int r = 0; r < shown.rowCount(vorn::rootIndex()); ++r)
        out.push_back(shown.text(shown.index(r, 0, vorn::rootIndex()), vorn::DisplayRole));
    return out;
}

}  // namespace

TEST(ItemGridModel, EmptyNamesSortLastInBothDirections) {
    tables_test::ItemGridWorld w;
    ParameterGridModel model;
    model.setSession(w.session.get());
    load(model, String(L"<objects><entry name=\"b\"/><entry/><entry name=\"A\"/></objects>"));
    // Without this the grid would add its insertion row, and the lists compared below would have
    // one more row than the three entries.
    model.setInsertable(false);
    VynItemSortingPolicy sorting;
    Host host;
    // Sorting goes by the names the entries remember. The lambda holds the model by reference,
    // which works because the model is declared before the policy and so outlives it.
    sorting.attach(&host, &model, [&](int row) { return model.rememberedName(row); });
    sorting.setSortMode(vorn::SortDescending);
    // Asserted, not just expected, because the next lines dereference the pointer.
    ASSERT_NE(host.shown, nullptr);
    EXPECT_EQ(column0(*host.shown), (std::vector<String>{String(L"b"), String(L"A"), String()}));
    sorting.setSortMode(vorn::SortAscending);
    EXPECT_EQ(column0(*host.shown), (std::vector<String>{String(L"A"), String(L"b"), String()}));
}

TEST(ItemGridModel, FlagsInsertionRowAndListOrder) {
    tables_test::ItemGridWorld w;
    ParameterGridModel model;
    model.setSession(w.session.get());
    model.addChannels({w.rpm, w.coolant});
    // Loading replaces the channels added above: the list then holds RPM and Gone, two entries and
    // not four. RPM resolves to the channel, while Gone has no object and keeps only its name.
    load(model, String(L"<objects><entry name=\"RPM\"/><entry name=\"Gone\"/></objects>"));
    ASSERT_EQ(model.entryCount(), 2);
    EXPECT_EQ(model.rowCount(vorn::rootIndex()), 3) << "the insertion row";
    // The insertion row comes after the last entry, so with two entries it is row 2. It counts in
    // rowCount but not in entryCount.
    EXPECT_TRUE(model.isInsertionRow(2));
    model.setInsertable(false);
    EXPECT_EQ(model.rowCount(vorn::rootIndex()), 2);
    model.setInsertable(true);

    const int name = model.columnOfId(kItemColumnName), value = model.columnOfId(kItemColumnValue);
    EXPECT_EQ(model.flags(ModelIndex(0, name)), uint32_t(vorn::ItemSelectable | vorn::ItemEditable | vorn::ItemEnabled));
    // The channels are in live memory the calibration cannot write.
    EXPECT_EQ(model.flags(ModelIndex(0, value)) & vorn::ItemEditable, w.rpm->isWritable(&w.ecu) ? 2u : 0u);
    EXPECT_EQ(model.flags(ModelIndex(1, name)), uint32_t(vorn::ItemSelectable | vorn::ItemEditable | vorn::ItemDisabled))
        << "a missing object's name is disabled while the ECU lives";
    EXPECT_EQ(model.text(ModelIndex(1, name), vorn::DisplayRole), String(L"Gone"));
    EXPECT_EQ(model.text(ModelIndex(1, value), vorn::DisplayRole), String());

    // A one-time reorder by name.
    EXPECT_EQ(model.objectList(), (std::vector<vorncom::MetaObject*>{w.rpm, nullptr}));
    // Objects are matched to existing entries, and the null pointer stands for the entry whose
    // object is missing. That entry must move with its remembered name, or Gone would be lost in
    // the reorder.
    model.setObjectList({nullptr, w.rpm});
    EXPECT_EQ(model.rememberedName(0), String(L"Gone"));
    EXPECT_EQ(model.rememberedName(1), String(L"RPM"));
    int changes = 0;
    vorn::SignalConnection c = model.listChanged.connect([&] { ++changes; });
    // Both rows go in one call and listChanged fires once, not once per row.
    model.removeObjectRows({1, 0});
    EXPECT_EQ(model.entryCount(), 0);
    EXPECT_EQ(changes, 1);
}

// Works on a grid of 10 rows and 3 columns. Tab only moves between the first two columns and
// otherwise changes the row, and targets stay inside the grid: Page Down in row 9 stays there, and
// Shift+Tab at row 0, column 0 ends in column 1 of the same row.
TEST(ItemGridEdits, EditorMovesByTabShiftTabAndPageKeys) {
    const struct {
        int key;
        bool shift;
        int row, column;
        int toRow, toColumn;
    } cases[] = {
        {WXK_TAB, true, 3, 0, 2, 1},   // first column: second column of the previous row
        {WXK_TAB, false, 3, 2, 4, 0},  // later column: first column of the next row
        {WXK_TAB, false, 3, 0, 3, 1},
        {WXK_TAB, true, 3, 2, 3, 1},
        {WXK_PAGEUP, false, 3, 2, 2, 2},
        {WXK_PAGEDOWN, false, 9, 1, 9, 1},  // clamped to the last row
        {WXK_TAB, true, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        // Starts at -1, which is no valid cell, so a target that is not written shows up as a
        // failure.
        int row = -1, column = -1;
        ASSERT_TRUE(editorMoveTarget(c.key, c.shift, c.row, c.column, 10, 3, row, column));
        EXPECT_EQ(row, c.toRow) << c.key << " " << c.shift << " from " << c.row << "," << c.column;
        EXPECT_EQ(column, c.toColumn) << c.key << " " << c.shift << " from " << c.row << "," << c.column;
    }
    int r, col;
    // A key that does not move the editor is reported as false.
    EXPECT_FALSE(editorMoveTarget('A', false, 1, 1, 10, 3, r, col));
}

TEST(ItemGridEdits, StepsPercentAndAbsoluteChangesOnWritableObjects) {
    tables_test::ItemGridWorld w;
    // Reads the real value back from the ECU, so the checks see what was written and not just the
    // returned counts.
    auto value = [&](vorncom::MetaObject* o) {
        vorncom::Var v;
        o->getReal(v, vorncom::SiteIndex::empty(), nullptr, &w.ecu);
        return v.toDouble();
    };
    w.idle->setReal(vorncom::Var(50.0), vorncom::SiteIndex::empty(), 1, &w.ecu);
    w.boost->setReal(vorncom::Var(50.0), vorncom::SiteIndex::empty(), 1, &w.ecu);
    // With true the value becomes 10 percent of itself, 50 to 5; with false below, 10 percent is
    // added, 50 to 55. The returned count covers changed objects only, so launch and the null
    // pointer add nothing.
    EXPECT_EQ(percentChange({w.idle, w.launch, nullptr}, 10.0, true, &w.ecu), 1);
    EXPECT_DOUBLE_EQ(value(w.idle), 5.0);
    EXPECT_EQ(percentChange({w.boost}, 10.0, false, &w.ecu), 1);
    EXPECT_DOUBLE_EQ(value(w.boost), 55.0);
    // One change takes 55 to 50; applying it per listing would give 45.
    EXPECT_EQ(absoluteChange({w.boost, w.boost}, -5.0, &w.ecu), 1) << "an object listed twice changes once";
    EXPECT_DOUBLE_EQ(value(w.boost), 50.0);

    w.boost->setAttribute(String(L"large_inc"), String(L"5"));
    w.idle->setAttribute(String(L"large_inc"), String(L"five"));
    // One large step up: boost adds its large_inc of 5 to 50, while idle has a text that is no
    // number and goes from 5 to 21.
    stepObjects({w.boost, w.idle}, 1, 1, false, &w.ecu);
    EXPECT_DOUBLE_EQ(value(w.boost), 55.0);
    EXPECT_DOUBLE_EQ(value(w.idle), 21.0) << "not numeric: by 16";
    // Two small steps down of 1 each take boost from 55 to 53.
    stepObjects({w.boost}, -2, 0, true, &w.ecu);
    EXPECT_DOUBLE_EQ(value(w.boost), 53.0);
    // launch adds nothing to the range: together with idle the result is 255, and alone it is 0.
    EXPECT_DOUBLE_EQ(absoluteChangeRange({w.idle, w.launch}, &w.ecu), 255.0);
    EXPECT_DOUBLE_EQ(absoluteChangeRange({w.launch}, &w.ecu), 0.0);
}
