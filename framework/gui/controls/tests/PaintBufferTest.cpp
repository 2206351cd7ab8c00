// The buffer of buffered painting grows with the window, never shrinks and
// is kept while it fits.
#include "framework/gui/controls/PaintBuffer.h"

#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/window.h>

namespace vorn::gui::wx {
namespace {

TEST(PaintBuffer, GrowsToTheClientAreaAtLeastSixteenAndNeverShrinks) {
    testing_support::TestFrame f("buffer", wxSize(300, 200));
    auto* window = new wxWindow(f.frame, wxID_ANY, wxPoint(0, 0), wxSize(10, 10));
    ASSERT_EQ(window->GetClientSize(), wxSize(10, 10));
    wxBitmap buffer;
    prepareBuffer(buffer, window);
    ASSERT_TRUE(buffer.IsOk());
    EXPECT_EQ(buffer.GetSize(), wxSize(16, 16));
    EXPECT_EQ(buffer.GetDepth(), 32);
    EXPECT_TRUE(buffer.HasAlpha());
    const wxObjectRefData* first = buffer.GetRefData();

    window->SetSize(5, 5);
    EXPECT_EQ(&prepareBuffer(buffer, window), &buffer);
    EXPECT_EQ(buffer.GetRefData(), first) << "a smaller window keeps the same bitmap";

    struct Case {
        wxSize client, expected;
    } cases[] = {{{40, 12}, {40, 16}}, {{20, 30}, {40, 30}}, {{8, 8}, {40, 30}}, {{50, 50}, {50, 50}}};
    for (const Case& c : cases) {
        window->SetSize(c.client);
        prepareBuffer(buffer, window);
        EXPECT_EQ(buffer.GetSize(), c.expected) << c.client.x << " x " << c.client.y;
    }
}

}  // namespace
}  // namespace vorn::gui::wx
