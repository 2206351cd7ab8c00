/*
 * Checks the layout helpers: metrics scaled to the screen, a box sizer with gaps, specs chained
 * with << into sizers, a freeze guard and reparenting. The builders collect specs first and make
 * their sizer at the first request, handing sizers and items back through pointers the caller
 * supplies. Ownership decides the clean-up: a sizer set on the frame goes with the frame, while
 * one that was never set on a window is deleted by the test.
 */
#include "framework/gui/controls/Layout.h"

#include "framework/gui/controls/DpiScaling.h"

#include <gtest/gtest.h>

#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>

#include <cstdlib>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application. The metrics tests carry the DpiScaling suite name so that CI
// runs them a second time at 144 DPI (CALVIX_TEST_DPI).
namespace vorn::gui::wx {
namespace {

// Expected scale as a percentage of 96 DPI: 144 gives 144 * 100 / 96 = 150, and without the
// variable the result is 100. Multiplying before dividing keeps the fraction.
int expectedPercent() {
    const char* dpi = std::getenv("CALVIX_TEST_DPI");
    return (dpi ? std::atoi(dpi) : 96) * 100 / 96;
}

TEST(DpiScaling, LayoutMetricsFollowTheScreenOnce) {
    const int percent = expectedPercent();
    EXPECT_EQ(defaultSpacing(), percent * 5 / 100);  // 5 at 96 DPI, 7 at 144
    EXPECT_EQ(smallGap(), defaultSpacing());
    EXPECT_EQ(gapFor(nullptr), percent * 4 / 100);  // 4 at 96 DPI, 6 at 144

    wxScreenDC dc;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    const int tp = dc.GetTextExtent("Tp").GetHeight();
    // Without this check the equalities below would also hold for a font that measures as zero.
    EXPECT_GT(tp, 0);
    EXPECT_EQ(cachedGuiFontMetric(), tp);
    EXPECT_EQ(textHeight(), tp);
    EXPECT_EQ(lineHeight(dc), tp);
    // A strip has a scaled minimum of 20 and grows when the text with a gap of 4 on both sides
    // needs more. At 96 DPI a text height of 15 gives max(20, 15 + 8) = 23.
    EXPECT_EQ(stripSize(nullptr), std::max(percent * 20 / 100, tp + 2 * (percent * 4 / 100)));
    const wxString reference = "123456789-123456789-123456789-123456789-123456789-123456789-";
    ASSERT_EQ(reference.length(), 60u);
    EXPECT_EQ(referenceTextWidth(dc), dc.GetTextExtent(reference).GetWidth());
    EXPECT_GT(scrollBarWidth(), 0);
}

// A frame with windows to lay out; deleted with the fixture.
class LayoutTest : public testing::Test {
protected:
    void SetUp() override { frame = new wxFrame(nullptr, wxID_ANY, "layout", wxDefaultPosition, wxSize(400, 300)); }
    void TearDown() override { delete frame; }
    // The minimum size is set as well, so that what a sizer reckons with stays the same after a
    // layout has stretched the panel. The frame owns the panel.
    wxPanel* child(int width = 40, int height = 20) {
        auto* p = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(width, height));
        p->SetMinSize(wxSize(width, height));
        return p;
    }
    wxFrame* frame = nullptr;
};

TEST_F(LayoutTest, BoxSizerKeepsItsGapBetweenShownItemsOnly) {
    wxPanel* a = child();
    wxPanel* b = child();
    wxPanel* c = child();
    auto* sizer = new BoxSizer(wxHORIZONTAL, 7);
    sizer->Add(a, 0);
    sizer->Add(b, 1, wxEXPAND);
    sizer->Add(c, 0);
    // Three items have two gaps between them and none at the ends: 120 + 14 = 134.
    EXPECT_EQ(sizer->CalcMin(), wxSize(40 * 3 + 2 * 7, 20));
    sizer->SetDimension(wxPoint(0, 0), wxSize(300, 50));
    EXPECT_EQ(a->GetPosition().x, 0);
    // b starts after a and one gap, 40 + 7. As the only item with a proportion it takes all that
    // is left, 300 - 80 - 14 = 206.
    EXPECT_EQ(b->GetPosition().x, 47);
    EXPECT_EQ(b->GetSize().x, 300 - 80 - 14);
    EXPECT_EQ(c->GetPosition().x, 300 - 40);
    EXPECT_EQ(b->GetSize().y, 50);  // expanded across

    sizer->Hide(b);
    // A hidden item takes its gap with it: 40 + 7 + 40 = 87, not 94.
    EXPECT_EQ(sizer->CalcMin(), wxSize(40 * 2 + 7, 20));
    sizer->SetDimension(wxPoint(0, 0), wxSize(300, 50));
    EXPECT_EQ(c->GetPosition().x, 47);
    // The sizer was never set on a window, so it is deleted here. The panels stay with the frame.
    delete sizer;
}

TEST_F(LayoutTest, ChainBuildsNestedBoxesWithLinkDefaultsAndOverrides) {
    wxPanel* label = child();
    wxPanel* edit = child();
    wxPanel* button = child();
    wxWindow* missing = nullptr;
    // A non-null marker that is never dereferenced: the check below can pass only if the null
    // window's spec really wrote null here.
    wxSizerItem* missingItem = reinterpret_cast<wxSizerItem*>(1);
    wxSizerItem* labelItem = nullptr;
    wxSizerItem* spacerItem = nullptr;
    BoxSizer* row = nullptr;

    BoxSpec chain;
    chain << SizerItemSpec(BoxSpec(-1, &row) << SizerItemSpec(label).proportion(0).flags(wxALIGN_CENTRE_VERTICAL).out(&labelItem)
                                              << SizerItemSpec(edit))
          << SizerItemSpec(&missing).out(&missingItem) << SizerItemSpec::spacer(9).out(&spacerItem)
          << SizerItemSpec(button).proportion(0).flags(wxALIGN_CENTRE_VERTICAL | wxALL).border(3);
    BoxSizer* box = chain.verticalSizer(6);
    EXPECT_EQ(chain.verticalSizer(99), box);  // created once
    EXPECT_EQ(box->GetOrientation(), wxVERTICAL);
    EXPECT_EQ(box->gap(), 6);
    ASSERT_EQ(box->GetItemCount(), 3u);  // the null window adds nothing
    EXPECT_EQ(missingItem, nullptr);

    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetOrientation(), wxHORIZONTAL);
    // The row was given -1, so it has no gap of its own and takes the 6 of the box around it.
    EXPECT_EQ(row->gap(), 6);  // the gap the chain was built with
    EXPECT_EQ(box->GetItem(size_t(0))->GetSizer(), row);
    // Proportion 1 and wxEXPAND are what a spec gets when the chain sets neither.
    EXPECT_EQ(box->GetItem(size_t(0))->GetProportion(), 1);
    EXPECT_EQ(box->GetItem(size_t(0))->GetFlag(), wxEXPAND);

    // Centring across a horizontal box is kept, along a vertical one dropped.
    ASSERT_NE(labelItem, nullptr);
    EXPECT_EQ(labelItem->GetFlag(), wxALIGN_CENTRE_VERTICAL);
    EXPECT_EQ(labelItem->GetProportion(), 0);
    EXPECT_EQ(row->GetItem(1)->GetFlag(), wxEXPAND);
    EXPECT_EQ(row->GetItem(1)->GetProportion(), 1);
    wxSizerItem* buttonItem = box->GetItem(2);
    // The button asked for vertical centring and wxALL, and only wxALL is left in the vertical
    // box.
    EXPECT_EQ(buttonItem->GetFlag(), wxALL);
    EXPECT_EQ(buttonItem->GetBorder(), 3);

    ASSERT_NE(spacerItem, nullptr);
    EXPECT_TRUE(spacerItem->IsSpacer());
    EXPECT_EQ(spacerItem->GetSpacer(), wxSize(9, 9));

    // Puts the finished box into an outer sizer with a border and sets that on the frame, which
    // then owns the whole tree. This is why the test deletes nothing.
    wxSizer* top = setChainSizer(frame, chain);
    EXPECT_EQ(frame->GetSizer(), top);
    ASSERT_EQ(top->GetItemCount(), 1u);
    EXPECT_EQ(top->GetItem(size_t(0))->GetSizer(), box);
    EXPECT_EQ(top->GetItem(size_t(0))->GetFlag(), wxEXPAND | wxALL);
    EXPECT_EQ(top->GetItem(size_t(0))->GetBorder(), defaultSpacing());
}

TEST_F(LayoutTest, WindowVariableIsReadWhenTheChainIsBuilt) {
    wxWindow* later = nullptr;
    BoxSpec chain(2);
    // The spec keeps the variable's address and not its value, so the assignment that follows
    // still counts. The variable has to live until the sizer is built.
    chain << SizerItemSpec(&later);
    later = child();
    BoxSizer* box = chain.horizontalSizer(5);
    EXPECT_EQ(box->gap(), 2);  // the chain's own gap wins
    ASSERT_EQ(box->GetItemCount(), 1u);
    EXPECT_EQ(box->GetItem(size_t(0))->GetWindow(), later);
    delete box;
}

TEST_F(LayoutTest, SingleItemSizersReplaceTheWindowsSizer) {
    wxPanel* a = child();
    // The item arrives with proportion 0, no flags and border 1, and all three are replaced, the
    // border by the 4 passed in.
    wxSizer* first = setSingleItemSizer(frame, 4, new wxSizerItem(a, 0, 0, 1));
    wxSizerItem* item = first->GetItem(size_t(0));
    EXPECT_EQ(item->GetProportion(), 1);
    EXPECT_EQ(item->GetFlag(), wxEXPAND | wxALL);
    EXPECT_EQ(item->GetBorder(), 4);

    wxPanel* b = child();
    // Here the item keeps its border of 2 but loses wxALL to wxEXPAND, so the border applies to no
    // side.
    wxSizer* second = makeExpandingBoxSizer(frame, new wxSizerItem(b, 0, wxALL, 2));
    EXPECT_EQ(frame->GetSizer(), second);  // the first one is gone with its item
    item = second->GetItem(size_t(0));
    EXPECT_EQ(item->GetFlag(), wxEXPAND);
    EXPECT_EQ(item->GetBorder(), 2);
    EXPECT_EQ(b->GetContainingSizer(), second);
    EXPECT_EQ(a->GetContainingSizer(), nullptr);
}

TEST_F(LayoutTest, FlexGridBuilderMakesItsGridOnceWithGrowables) {
    wxPanel* a = child();
    wxPanel* b = child();
    wxFlexGridSizer* out = nullptr;
    // The vertical gap of -1 is left open and filled by the 8 given to gridItem(), while the
    // horizontal gap of 3 stays. Of the two columns, only column 1 grows.
    FlexGridBuilder grid(0, 2, -1, 3, 1, -1, &out);
    grid << SizerItemSpec(a).proportion(0) << SizerItemSpec(static_cast<wxWindow*>(nullptr)) << SizerItemSpec(b);
    wxSizerItem* item = grid.gridItem(8, 0, wxALL, 2);
    EXPECT_EQ(grid.gridItem(1), item);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(item->GetSizer(), out);
    EXPECT_EQ(out->GetVGap(), 8);
    EXPECT_EQ(out->GetHGap(), 3);
    // Three specs make two cells: the null window leaves no empty cell behind.
    EXPECT_EQ(out->GetItemCount(), 2u);
    EXPECT_TRUE(out->IsColGrowable(1));
    EXPECT_FALSE(out->IsColGrowable(0));
    EXPECT_EQ(item->GetFlag(), wxALL);
    // A sizer item owns the sizer it holds, so the grid goes with it.
    delete item;
}

TEST_F(LayoutTest, FreezeGuardThawsAndLeavesWindowsBeingDeletedAlone) {
    {
        FreezeGuard guard(frame);
        EXPECT_TRUE(frame->IsFrozen());
        FreezeGuard none(nullptr);
        EXPECT_EQ(none.window(), nullptr);
    }
    EXPECT_FALSE(frame->IsFrozen());

    wxPanel* dying = child();
    bool frozenWhileDying = true;
    // This marker and the flag above start with the values the checks reject, so the test also
    // fails if the handler never runs.
    wxWindow* held = reinterpret_cast<wxWindow*>(1);
    dying->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        event.Skip();
        FreezeGuard guard(dying);
        held = guard.window();
        frozenWhileDying = dying->IsFrozen();
    });
    // A child window is deleted at once, so the handler has run before the checks.
    dying->Destroy();
    EXPECT_EQ(held, nullptr);
    EXPECT_FALSE(frozenWhileDying);
}

TEST_F(LayoutTest, ReparentingLeavesTheSizerOnlyForANewParent) {
    wxPanel* a = child();
    wxPanel* other = child();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(a);
    frame->SetSizer(sizer);

    // Moving to the parent it already has must leave the window in its sizer. With a new parent it
    // has to go, since a sizer lays out windows of one parent.
    reparentWindow(a, frame);
    EXPECT_EQ(a->GetContainingSizer(), sizer);
    reparentWindow(a, other);
    EXPECT_EQ(a->GetContainingSizer(), nullptr);
    EXPECT_EQ(sizer->GetItemCount(), 0u);
    EXPECT_EQ(a->GetParent(), other);

    // a is now a child of other, which is a child of the frame, so this looks two levels up.
    EXPECT_TRUE(isWindowOrDescendant(frame, a));
    EXPECT_TRUE(isWindowOrDescendant(a, a));
    EXPECT_FALSE(isWindowOrDescendant(a, other));
    EXPECT_FALSE(isWindowOrDescendant(nullptr, a));
    EXPECT_FALSE(isWindowOrDescendant(frame, nullptr));
}

}  // namespace
}  // namespace vorn::gui::wx
