/*
 * Checks on an in-memory bitmap that the policy's icon margin widens the measured cell and moves
 * its content right by the same amount.
 */
#include "logdata/config/gui/ChannelNameCell.h"

#include "framework/gui/controls/DpiScaling.h"
#include "framework/testsupport/GuiTestEnvironment.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

using namespace yev;

namespace {

TEST(ChannelNameCellTest, TheNameMakesRoomForTheIconAtTheDevicesScale) {
    wxBitmap bitmap(200, 40);
    wxMemoryDC dc(bitmap);
    const int percent = vorn::gui::wx::dcScalePercent(dc);
    ChannelNameCellPolicy policy(16);
    const int margin = policy.iconMargin(dc);
    if (percent == 100) {
        EXPECT_EQ(margin, 35);
    }
    // The spare pixel allows for rounding: at 125 percent, 35 * 125 / 100 is 43 in whole numbers,
    // so 42 still passes.
    EXPECT_GE(margin, 35 * percent / 100 - 1);

    vorn::gui::wx::GridCellRenderInfo cell(nullptr, &dc, wxRect(10, 5, 150, 20), 0, 0, 0);
    cell.text = vorn::String("Engine Speed");
    const wxSize text = dc.GetTextExtent(cell.text);
    const wxSize best = policy.bestSize(cell);
    EXPECT_EQ(best.x, text.x + 2 * policy.horizontalMargin + margin);
    EXPECT_EQ(best.y, text.y + 2 * policy.verticalMargin);

    policy.decorate(cell);
    EXPECT_EQ(cell.contentRect.x, 10 + margin);
    EXPECT_EQ(cell.contentRect.width, 150 - margin);
    // Only the content rectangle shrinks; the cell's own stays whole.
    EXPECT_EQ(cell.cellRect, wxRect(10, 5, 150, 20));
    EXPECT_EQ(policy.icons().size(), 6u);
}

}  // namespace
