// The model-grid popup of combo boxes: hover and release over a sorted
// model, the string value, the adjusted size, the shared wheel accumulator
// and choosing inside a real combo control.
#include "framework/gui/grids/ModelGridComboPopup.h"

#include "framework/core/ModelProxySort.h"
#include "framework/core/StandardItemModel.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/combo.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

// Runs a popup over 30 items, seen through an ascending sort proxy. Grid rows and root rows
// therefore differ, and a test can tell which of the two a popup method returns. The root row of
// an item is 100 minus its number.
class ModelGridComboPopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 30; ++i) {
            const std::string name = "item" + std::to_string(100 - i);  // descending in the model
            model.insert(i, StandardModelItemPtr(new StandardModelItem(String(wxString(name)), 7)));
        }
        sort.setSourceModel(&model);
        // The names sort as text, so "item100" comes first because '1' is less than '7'. After it,
        // grid row n holds item 70 + n: row 2 is item72.
        sort.setSort(0, SortAscending);
        frame = new wxFrame(nullptr, wxID_ANY, "popup", wxDefaultPosition, wxSize(300, 300));
        host = new wxPanel(frame);
        popup = new ModelGridComboPopup(host);
        // No combo control is involved here, so the fixture makes the Init and Create calls
        // itself. The grid is already set up between the two.
        popup->Init();
        // The fixed row height of 20 makes pointer positions and scroll distances predictable.
        popup->modelGrid()->setDefaultRowHeight(20.0f);
        popup->modelGrid()->setSelectionUnit(1);
        popup->modelGrid()->setModel(&sort);
        popup->Create(host);
        popup->SetSize(0, 0, 200, 200);
        frame->Show();
        runLoopFor(std::chrono::milliseconds(20));
    }
    void TearDown() override {
        // The grid lets go of the proxy while the proxy still exists; the fixture's members are
        // destroyed after TearDown.
        popup->modelGrid()->setModel(nullptr);
        frame->Destroy();
        runLoopFor(std::chrono::milliseconds(10));
    }
    // Sends the event to the grid's viewport, where real pointer input would arrive. A rotation of
    // 120 is one full wheel notch.
    void mouse(wxEventType type, int x, int y, int rotation = 0) {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = 120;
        wxWindow* viewport = popup->modelGrid()->viewport();
        event.SetEventObject(viewport);
        viewport->GetEventHandler()->ProcessEvent(event);
    }

    StandardItemModel model;
    ModelProxySort sort;
    wxFrame* frame = nullptr;
    wxPanel* host = nullptr;
    ModelGridComboPopup* popup = nullptr;
};

TEST_F(ModelGridComboPopupTest, HoverHighlightsAndReleaseChoosesInRootCoordinates) {
    int chosen = 0;
    popup->chosen.connect([&chosen] { ++chosen; });
    // y = 50 is the middle of grid row 2, which spans 40 to 59.
    mouse(wxEVT_MOTION, 20, 2 * 20 + 10);
    // Ascending: item100 item71 item72 ...; grid row 2 is item72, root row 28.
    ASSERT_EQ(popup->modelGrid()->selection().count(), 1);
    EXPECT_EQ(popup->modelGrid()->selection().front().row(), 2);
    EXPECT_EQ(popup->hot().row(), 28);
    EXPECT_EQ(popup->GetStringValue(), wxString("item72"));
    mouse(wxEVT_LEFT_UP, 20, 2 * 20 + 10);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(popup->value().row(), 28);
}

TEST_F(ModelGridComboPopupTest, StringValueIgnoresCaseAndFindsRootRows) {
    popup->SetStringValue("item80");
    EXPECT_EQ(popup->GetStringValue(), wxString("item80"));
    // item80 is root row 100 - 80 = 20, though the sorted grid shows it in row 10.
    EXPECT_EQ(popup->modelGrid()->rootSelection().front().row(), 20);
    std::vector<int> changes;
    popup->modelGrid()->selectionChanged.connect([&changes](ModelSelection& s) { changes.push_back(s.count()); });
    popup->SetStringValue("ITEM80");
    EXPECT_TRUE(changes.empty()) << "only the case differs";
    // Text that matches no item leaves the current value as it was.
    popup->SetStringValue("no such item");
    EXPECT_EQ(popup->GetStringValue(), wxString("item80"));
    popup->modelGrid()->setModel(nullptr);  // before the slot's vector goes
}

TEST_F(ModelGridComboPopupTest, AdjustedSizeAndTheSharedWheelAccumulator) {
    const wxSize best = popup->modelGrid()->GetBestSize();
    const wxSize pref = popup->GetAdjustedSize(10, 100, 400);
    // The width is the grid's best width plus 2, but at least the requested minimum. The height
    // adds 16 DPI-scaled pixels and is capped by the preferred height.
    EXPECT_EQ(pref.x, std::max(10, best.x + 2));
    EXPECT_EQ(pref.y, std::min(best.y + 16 * dpiScalePercent(popup->modelGrid()) / 100, 100));
    const wxSize small = popup->GetAdjustedSize(5000, 10, 37);
    EXPECT_EQ(small.x, 5000);
    EXPECT_EQ(small.y, std::min(best.y + 16 * dpiScalePercent(popup->modelGrid()) / 100, 37))
        << "a preferred height below 16 falls back to the maximum";

    // The accumulator is shared between popups, so a remainder left by earlier wheel input would
    // distort the sums below.
    ModelGridComboPopup::wheelAccumulator() = 0;
    int x = 0, y = 0;
    mouse(wxEVT_MOUSEWHEEL, 20, 20, -60);
    popup->modelGrid()->scrollPosition(x, y);
    EXPECT_EQ(y, 0) << "half a notch waits";
    EXPECT_EQ(ModelGridComboPopup::wheelAccumulator(), -60);
    // -60 and -60 make -120, a whole notch: the grid scrolls by one row of 20 pixels and the
    // accumulator returns to 0.
    mouse(wxEVT_MOUSEWHEEL, 20, 20, -60);
    popup->modelGrid()->scrollPosition(x, y);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(ModelGridComboPopup::wheelAccumulator(), 0);
}

TEST_F(ModelGridComboPopupTest, ChoosingInAComboClosesThePopup) {
    auto* combo = new wxComboCtrl(frame, wxID_ANY, wxEmptyString, wxPoint(0, 220), wxSize(200, -1), wxCB_READONLY);
    // The combo control takes ownership of the popup through SetPopupControl, so the test doesn't
    // delete it.
    auto* comboPopup = new ModelGridComboPopup(combo);
    combo->SetPopupControl(comboPopup);
    comboPopup->modelGrid()->setModel(&sort);
    combo->ShowPopup();
    ASSERT_TRUE(runLoopUntil([&] { return combo->IsPopupShown(); }));
    EXPECT_EQ(comboPopup->GetControl()->GetParent(), combo->GetPopupWindow());
    int chosen = 0;
    comboPopup->chosen.connect([&chosen] { ++chosen; });
    // The index is in root coordinates: root row 5 is item95, while grid row 5 would be item75.
    comboPopup->choose(ModelIndex(5, 0));
    runLoopFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(combo->IsPopupShown());
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(comboPopup->value().row(), 5);
    EXPECT_EQ(comboPopup->GetStringValue(), wxString("item95"));
    // TearDown detaches only the fixture's own popup, so this grid has to release the shared proxy
    // here.
    comboPopup->modelGrid()->setModel(nullptr);
}

}  // namespace
}  // namespace vorn::gui::wx
