#include "framework/core/StandardItemModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

StandardModelItemPtr tableRow(const char* a, const char* b, uint32_t flags) {
    StandardModelItemPtr row(new StandardModelItem(flags));
    row->addColumnItem(StandardModelItemPtr(new StandardModelItem(String(a), flags)));
    row->addColumnItem(StandardModelItemPtr(new StandardModelItem(String(b), flags)));
    return row;
}

TEST(StandardItemModelTest, NewModelHasOneUntitledColumn) {
    StandardItemModel model;
    int changes = 0;
    model.dataChanged->connect([&] { ++changes; });
    EXPECT_EQ(model.columnCount(rootIndex()), 1);
    EXPECT_EQ(model.rowCount(rootIndex()), 0);
    EXPECT_EQ(model.columnHeaderText(0, rootIndex()), String());
    model.setTitle(String("Files"));
    EXPECT_EQ(model.columnHeaderText(0, rootIndex()), String("Files"));
    EXPECT_EQ(model.headerData(ModelIndex(-1, 0), DisplayRole).toString(), String("Files"));
    EXPECT_EQ(changes, 1);
    model.columnTitles.clear();
    model.setTitle(String("x"));
    EXPECT_EQ(changes, 1);
}

TEST(StandardItemModelTest, SingleCellItemsAnswerColumnZeroOnly) {
    StandardItemModel model;
    model.columnTitles = {String("Name"), String("Size")};
    model.insert(0, StandardModelItemPtr(new StandardModelItem(String("readme"), ItemSelectable | ItemEnabled)));
    EXPECT_EQ(model.text(ModelIndex(0, 0), DisplayRole), String("readme"));
    EXPECT_EQ(model.text(ModelIndex(0, 1), DisplayRole), String());
    EXPECT_FALSE(model.setData(ModelIndex(0, 1), DisplayRole, Variant(String("12"))));
    EXPECT_EQ(model.text(ModelIndex(0, 1), DisplayRole), String());
    EXPECT_EQ(model.flags(ModelIndex(0, 1)), ItemSelectable | ItemEnabled);
    EXPECT_EQ(model.flags(ModelIndex(3, 0)), 0u);
    EXPECT_EQ(model.data(ModelIndex(-1, 0), DisplayRole).type(), Variant::Empty);
    EXPECT_EQ(model.data(ModelIndex(4, 0), DisplayRole).type(), Variant::Null);
    EXPECT_EQ(model.cellAt(ModelIndex(0, 0)).get(), model.itemAt(0).get());
    EXPECT_FALSE(model.cellAt(ModelIndex(0, 1)));
    EXPECT_FALSE(model.itemAt(1));
}

TEST(StandardItemModelTest, ColumnItemsHoldTheCellsAndTheirSpans) {
    StandardItemModel model;
    model.columnTitles = {String("Key"), String("Value")};
    model.insert(0, tableRow("b", "2", 7));
    model.insert(1, tableRow("A", "1", 5));
    model.insert(2, tableRow("c", "3", 7));
    model.itemAt(1)->cell(1)->columnSpan = 2;
    model.itemAt(1)->rowSpan = 3;

    std::vector<std::string> changes;
    model.dataChanged->connect([&](const ModelSelection& s) {
        changes.push_back(std::to_string(s.front().row()) + "," + std::to_string(s.front().column()));
    });
    EXPECT_TRUE(model.setData(ModelIndex(2, 1), DisplayRole, Variant(String("three"))));
    EXPECT_EQ(model.text(ModelIndex(2, 1), DisplayRole), String("three"));
    EXPECT_EQ(model.text(ModelIndex(2, 0), DisplayRole), String("c"));
    EXPECT_EQ(changes, (std::vector<std::string>{"2,1"}));
    EXPECT_FALSE(model.setData(ModelIndex(2, 5), DisplayRole, Variant(String("x"))));
    EXPECT_EQ(model.columnSpan(ModelIndex(1, 1)), 2);
    EXPECT_EQ(model.columnSpan(ModelIndex(1, 0)), 1);
    EXPECT_EQ(model.columnSpan(ModelIndex(1, 9)), 1);
    EXPECT_EQ(model.rowSpan(ModelIndex(1, 0)), 3);
    EXPECT_EQ(model.flags(ModelIndex(1, 1)), 5u);
    EXPECT_EQ(model.find(String("a"), DisplayRole, false), ModelIndex(1, 0));
    EXPECT_TRUE(model.find(String("a"), DisplayRole, true).isInvalid());

    std::vector<int> order = {0, 1, 2};
    model.sort(&model, order, 0, SortDescending);
    EXPECT_EQ(order, (std::vector<int>{2, 0, 1}));
    model.sort(&model, order, 1, SortAscending);
    EXPECT_EQ(order, (std::vector<int>{1, 0, 2}));
}

TEST(StandardItemModelTest, CheckedStateAndArbitraryRoles) {
    StandardModelItem item(String("x"), 0x27);
    EXPECT_FALSE(item.isChecked());
    item.markChecked();
    EXPECT_TRUE(item.isChecked());
    EXPECT_TRUE(item.setValueAt(UserValueRole, Variant(int32_t(5)), 0));
    EXPECT_EQ(item.valueAt(UserValueRole, 0).toInt(), 5);
    EXPECT_EQ(item.valueAt(UserValueRole, 1).type(), Variant::Empty);
    EXPECT_EQ(item.text(), String("x"));
}

}  // namespace
}  // namespace vorn
