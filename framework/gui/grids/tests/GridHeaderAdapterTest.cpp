/*
 * Couples two grids through a header adapter, one showing cells and the other acting as its column
 * header, and checks that column sizes and horizontal scrolling pass in both directions. A change
 * in either grid reaches the other through the adapter and must stop there instead of bouncing
 * back. The sizes are first handed over when the adapter is installed, so the fixture fills both
 * grids before that. The last test covers the adapter that also passes a model on to a proxy for
 * the header.
 */
#include "framework/gui/grids/GridHeaderAdapter.h"

#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>

#include <vector>

namespace vorn::gui::wx {
namespace {

using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

// The smallest grid that can be created: it only supplies a text for each cell, as row and column.
class CountingGrid : public AbstractGrid {
public:
    using AbstractGrid::AbstractGrid;
    String cellText(int row, int column) override { return wxString::Format("%d/%d", row, column); }
};

class HeaderAdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "header", wxDefaultPosition, wxSize(420, 320));
        owner = new CountingGrid(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(owner, 1, wxEXPAND);
        frame->SetSizer(sizer);
        owner->setDefaultRowHeight(20.0f);
        owner->setColumnCount(10);
        // Ten columns of 100 and a hundred rows of 20 make 1000 by 2000 pixels, more than the
        // frame holds, so there is room to scroll both ways.
        for (int i = 0; i < 10; ++i) owner->setColWidth(i, 100.0f);
        owner->setRowCount(100);

        header = new CountingGrid(owner);
        // Differs from the owner's row height of 20, so the header's height can't be mistaken for
        // that of a cell row.
        header->setDefaultRowHeight(24.0f);
        header->setColumnCount(10);
        header->setRowCount(1);
        adapter = new GenericGridAxisGridAdapter(owner, header, wxHORIZONTAL);
        owner->setColumnHeader(adapter);
        frame->Show();
        frame->Layout();
        // Layout needs the event loop; until it has run, the viewport has no useful size and
        // scrolling can't be tested.
        ASSERT_TRUE(runLoopUntil([this] { return owner->viewport()->GetClientSize().y > 100; }));
        runLoopFor(std::chrono::milliseconds(20));
    }
    void TearDown() override { frame->Destroy(); }

    wxFrame* frame = nullptr;
    CountingGrid* owner = nullptr;
    CountingGrid* header = nullptr;
    GenericGridAxisGridAdapter* adapter = nullptr;
};

TEST_F(HeaderAdapterTest, SizesFollowBothWaysWithoutEchoes) {
    EXPECT_EQ(adapter->size().y, 24) << "the panel is as high as the header grid's row";
    EXPECT_EQ(owner->viewport()->GetPosition().y, 24) << "the cells start below the header";
    EXPECT_FLOAT_EQ(header->columnAxis()->size(3), 100.0f) << "sizes pushed when installed";

    std::vector<int> ownerResized;
    // Records each resize the owner reports. An echo from the header would show up as a second
    // entry for the same column.
    owner->columnResized.connect([&ownerResized](int column, int) { ownerResized.push_back(column); });
    owner->setColWidth(1, 150.0f);
    EXPECT_FLOAT_EQ(header->columnAxis()->size(1), 150.0f);
    EXPECT_EQ(ownerResized, std::vector<int>{1}) << "the header's echo changes nothing";

    ownerResized.clear();
    header->setColWidth(0, 80.0f);
    EXPECT_FLOAT_EQ(owner->columnAxis()->size(0), 80.0f);
    EXPECT_EQ(ownerResized, std::vector<int>{0});
}

TEST_F(HeaderAdapterTest, ScrollingStaysInStep) {
    owner->scrollTo(0, 200);
    owner->scrollTo(300, 200);
    int hx = -1, hy = -1;
    header->scrollPosition(hx, hy);
    // Horizontal scrolling goes in steps of 16 pixels, so 300 is cut to 18 * 16 = 288.
    EXPECT_EQ(hx, 300 / 16 * 16);
    EXPECT_EQ(hy, 0);

    // 160 is a multiple of 16 and arrives unrounded.
    header->scrollTo(160, 0);
    int ox = -1, oy = -1;
    owner->scrollPosition(ox, oy);
    EXPECT_EQ(ox, 160);
    EXPECT_EQ(oy, 200) << "the other direction stays";
}

TEST_F(HeaderAdapterTest, ModelAdapterHandsTheModelToItsHeaderProxy) {
    auto* rowHeader = new CountingGrid(owner);
    rowHeader->setColumnCount(1);
    auto* modelAdapter = new GridAxisGridAdapter(owner, rowHeader, wxVERTICAL);
    // This adapter is not installed in the owner, so the test holds a reference to it itself.
    RefCountedGuardedPtr<GridHeader> held(modelAdapter);
    modelAdapter->setModel(nullptr);  // no proxy yet: nothing to hand on
    auto* proxy = new ModelProxyHeader;
    modelAdapter->setHeaderModel(proxy);
    proxy->setDirection(wxVERTICAL);
    struct Source : Model {
        // Only the root has rows, so the 7 seen through the proxy can only come from this source.
        int rowCount(const ModelIndex& parent) const override { return parent.isInvalid() ? 7 : 0; }
    } source;
    modelAdapter->setModel(&source);
    EXPECT_EQ(proxy->sourceModel(), &source);
    EXPECT_EQ(proxy->rowCount(ModelIndex()), 7);
    // The source is a local that is destroyed before the adapter reference above, so it is
    // detached here while it still exists.
    modelAdapter->setModel(nullptr);
}

}  // namespace
}  // namespace vorn::gui::wx
