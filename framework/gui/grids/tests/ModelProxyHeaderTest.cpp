/*
 * Checks a proxy that presents a source model's headers as cells of its own: column headers as one
 * row, or row headers as one column, depending on the direction. The fake source's header texts
 * spell out their index, so a mixed-up row or column shows in the text. One test reads shape and
 * texts, the other fires the source's insert signals and counts the resets.
 */
#include "framework/gui/grids/ModelProxyHeader.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

class HeaderSource : public Model {
public:
    int rowCount(const ModelIndex& parent) const override { return parent.isInvalid() ? rows : 0; }
    int columnCount(const ModelIndex&) const override { return columns; }
    Variant headerData(const ModelIndex& index, int) const override {
        return Variant(String(wxString::Format("C%d", index.column())));
    }
    Variant rowHeaderData(const ModelIndex& index, int) const override {
        return Variant(String(wxString::Format("R%d", index.row())));
    }
    int rows = 4;
    int columns = 3;
};

TEST(ModelProxyHeader, PresentsOneRowOrOneColumnOfHeaderTexts) {
    ModelProxyHeader proxy;
    // With no source the shape is still one by one, and the only cell reads as an empty text.
    EXPECT_EQ(proxy.rowCount(ModelIndex()), 1);
    EXPECT_EQ(proxy.columnCount(ModelIndex()), 1);
    EXPECT_EQ(proxy.text(ModelIndex(0, 0), 5), String());

    HeaderSource source;
    proxy.setSourceModel(&source);
    EXPECT_EQ(proxy.rowCount(ModelIndex()), 1);
    EXPECT_EQ(proxy.columnCount(ModelIndex()), 3);
    EXPECT_EQ(proxy.text(ModelIndex(0, 2), 5), String(wxS("C2")));
    EXPECT_EQ(proxy.flags(ModelIndex(0, 0)), 5u);
    EXPECT_TRUE(proxy.mapToSource(ModelIndex(0, 1)).isInvalid());
    EXPECT_TRUE(proxy.mapSelectionToRoot(ModelSelection(ModelIndex(0, 1))).isEmpty());

    // Direction 8 lists the row headers: four source rows give four rows and one column, so cell
    // (3, 0) reads "R3".
    proxy.setDirection(8);
    EXPECT_EQ(proxy.rowCount(ModelIndex()), 4);
    EXPECT_EQ(proxy.columnCount(ModelIndex()), 1);
    EXPECT_EQ(proxy.text(ModelIndex(3, 0), 5), String(wxS("R3")));
}

TEST(ModelProxyHeader, ResetsOnlyForItsOwnDirection) {
    HeaderSource source;
    ModelProxyHeader proxy;
    proxy.setSourceModel(&source);
    int resets = 0;
    proxy.sourceModelChanged->connect([&resets](Model*, Model*) { ++resets; });
    struct Case { int direction; bool rows; int resets; } cases[] = {
        {4, true, 0}, {4, false, 1}, {8, true, 1}, {8, false, 0}};
    for (const auto& c : cases) {
        proxy.setDirection(c.direction);
        // Cleared after setDirection(), so only resets caused by the insert signal count.
        resets = 0;
        if (c.rows)
            (*source.rowsInserted)(ModelIndex(), 0, 0);
        else
            (*source.columnsInserted)(ModelIndex(), 0, 0);
        EXPECT_EQ(resets, c.resets) << c.direction << (c.rows ? " rows" : " columns");
    }
}

}  // namespace
}  // namespace vorn
