// The auto-complete popup over a standard item model: the three filter
// modes, matching without case, the pre-selected candidate, the keys, the
// popup's height and choosing by mouse while the field keeps the focus.
#include "framework/gui/controls/AutoCompleteHandler.h"

#include "framework/core/StandardItemModel.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/TransientFrame.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <chrono>
#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

// Holds a text field in a shown frame with the handler attached to it. Tests add items to the
// model, call show() as if text had been typed, and read the popup's list, the selection and the
// chosen rows.
class AutoCompleteHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "auto-complete", wxPoint(50, 50), wxSize(400, 400));
        auto* panel = new wxPanel(frame);
        field = new wxTextCtrl(panel, wxID_ANY, "", wxPoint(10, 10), wxSize(200, -1));
        handler = std::make_unique<AutoCompleteHandler>(field);
        handler->setModel(&model);
        handler->chosen.connect([this](ModelIndex index) { chosen.push_back(index.row()); });
        frame->Show();
        runLoopFor(30ms);
    }
    void TearDown() override {
        // The handler works on the field, so it goes before the frame that deletes the field.
        // Destroy() only schedules the deletion of a frame, and the loop run lets it happen.
        handler.reset();
        frame->Destroy();
        runLoopFor(10ms);
    }
    // Items are appended at the root, so a name's position in the vector is also its row in the
    // model; the chosen rows are checked against that.
    void fill(const std::vector<std::string>& names) {
        for (const std::string& name : names)
            model.insert(model.rowCount(vorn::rootIndex()),
                         StandardModelItemPtr(new StandardModelItem(String(wxString(name)), 7)));
    }
    void show(const char* typed) { handler->show(String(typed), field->GetScreenRect()); }
    // The texts listed, in the popup's order.
    std::string listed() {
        std::string s;
        Model* shown = handler->grid()->model();
        for (int row = 0; row < shown->rowCount(vorn::rootIndex()); ++row)
            s += (s.empty() ? "" : " ") + shown->text(shown->index(row, 0, vorn::rootIndex()), DisplayRole).ToStdString();
        return s;
    }
    // The handler reports the selection as an index of the source model, so the text is read from
    // there. A dash stands for no selection.
    std::string current() {
        const ModelIndex index = handler->currentIndex();
        return index.isInvalid() ? "-" : model.text(index, DisplayRole).ToStdString();
    }
    // Calls the handler directly, so no keyboard focus is needed. The result is true when the
    // handler used the key and false when the field should get it.
    bool key(int code) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetEventObject(field);
        return handler->onKeyDown(event);
    }

    StandardItemModel model;
    wxFrame* frame = nullptr;
    wxTextCtrl* field = nullptr;
    std::unique_ptr<AutoCompleteHandler> handler;
    std::vector<int> chosen;
};

TEST_F(AutoCompleteHandlerTest, FilterModesAndMatchingWithoutCase) {
    fill({"Boost", "AB-line", "cab", "xyz", "aB"});
    struct Case {
        int mode;
        const char* typed;
        bool shown;
        const char* listed;  // sorted, letter case ignored
    };
    // Mode 0 hides the popup when the text is empty or nothing matches. Mode 1 lists everything
    // for empty text and filters otherwise. Mode 2 lists everything even when nothing matches. A
    // match may lie inside a word, as "cab" for "ab" shows.
    const Case cases[] = {
        {0, "", false, ""},
        {0, "ab", true, "aB AB-line cab"},
        {0, "AB", true, "aB AB-line cab"},
        {0, "qq", false, ""},
        {1, "", true, "aB AB-line Boost cab xyz"},
        {1, "yz", true, "xyz"},
        {2, "qq", true, "aB AB-line Boost cab xyz"},
    };
    for (const Case& c : cases) {
        handler->setMatchMode(c.mode);
        show(c.typed);
        EXPECT_EQ(handler->isShown(), c.shown) << c.mode << " '" << c.typed << "'";
        if (c.shown) {
            EXPECT_EQ(listed(), c.listed) << c.mode << " '" << c.typed << "'";
        }
    }
    // Excluded items and a matcher of the owner's.
    handler->setMatchMode(0);
    // The predicate gets source model indexes, and returning true leaves the item out.
    handler->setExclusion([this](const ModelIndex& index) { return model.text(index, DisplayRole) == "cab"; });
    show("ab");
    EXPECT_EQ(listed(), "aB AB-line");
    // The owner's matcher sees the text as typed.
    handler->setMatcher([this](const String& typed, const ModelIndex& index) {
        return model.text(index, DisplayRole).StartsWith(typed);
    });
    // Only "Boost" starts with a capital B. The lower-case "b" then finds nothing, because the
    // matcher has replaced the comparison that ignores case.
    show("B");
    EXPECT_EQ(listed(), "Boost");
    show("b");
    EXPECT_FALSE(handler->isShown());
}

TEST_F(AutoCompleteHandlerTest, PreselectsTheBestCandidate) {
    fill({"abc", "abd", "ab", "xab"});
    show("ab");
    EXPECT_EQ(current(), "ab");  // the exact match wins
    show("abd");
    EXPECT_EQ(current(), "abd");
    // Mode 2 keeps all four items listed, so the selection alone has to show which one is nearest.
    handler->setMatchMode(2);
    handler->setNearestMatch();
    show("xb");  // "ab" and "xab" are one edit away; "ab" comes first in the list
    EXPECT_EQ(current(), "ab");
    // Removing the z turns this into "xab" in one edit, while "ab", "abc" and "abd" each need two.
    show("xabz");
    EXPECT_EQ(current(), "xab");
}

TEST_F(AutoCompleteHandlerTest, KeysMoveTheSelectionWithinTheList) {
    std::vector<std::string> names;
    // Numbers from 10 to 39 all have two digits, so sorting by text keeps their numeric order and
    // "item20" sits at row 10 of both list and model.
    for (int i = 0; i < 30; ++i) names.push_back("item" + std::to_string(10 + i));
    fill(names);
    int moves = 0;
    handler->selectionMoved.connect([&moves] { ++moves; });
    handler->setAutoSelect(false);
    show("item");
    ASSERT_TRUE(handler->isShown());
    EXPECT_EQ(current(), "-");
    EXPECT_TRUE(key(WXK_UP));  // nothing selected: up takes the last row
    EXPECT_EQ(current(), "item39");
    EXPECT_TRUE(key(WXK_DOWN));  // the last row stays
    EXPECT_EQ(current(), "item39");
    EXPECT_TRUE(key(WXK_PAGEUP));
    EXPECT_EQ(current(), "item29");
    // A page is ten rows: 29 goes to 19, then to 10 because the list ends there, and the third
    // press stays at 10.
    for (int i = 0; i < 3; ++i) key(WXK_PAGEUP);
    EXPECT_EQ(current(), "item10");
    EXPECT_TRUE(key(WXK_PAGEDOWN));
    EXPECT_EQ(current(), "item20");
    // Seven keys were pressed but the row changed only five times, so the count follows the keys
    // and includes the two that stayed at an end.
    EXPECT_EQ(moves, 7);
    EXPECT_FALSE(key('a'));  // left to the field
    // Enter chooses and closes; Tab too; Escape only closes.
    EXPECT_TRUE(key(WXK_RETURN));
    EXPECT_FALSE(handler->isShown());
    EXPECT_EQ(chosen, std::vector<int>{10});
    EXPECT_FALSE(key(WXK_DOWN));  // closed: every key goes on
    show("item3");
    key(WXK_DOWN);
    EXPECT_TRUE(key(WXK_TAB));
    // "item30" is row 0 of the filtered list but row 20 of the model, which shows that the signal
    // carries the source row.
    EXPECT_EQ(chosen, (std::vector<int>{10, 20}));
    show("item3");
    EXPECT_TRUE(key(WXK_ESCAPE));
    EXPECT_FALSE(handler->isShown());
    EXPECT_EQ(chosen.size(), 2u);
}

TEST_F(AutoCompleteHandlerTest, PopupHeightFollowsTheRowsUpToTwelve) {
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i) names.push_back("n" + std::to_string(i));
    fill(names);
    show("n");
    ASSERT_TRUE(handler->isShown());
    GridAxis* axis = handler->grid()->rowAxis();
    // Each row takes its own height plus one grid line. The popup adds two pixels to the sum of
    // its rows.
    const int row = int(axis->size(0)) + axis->lineWidth();
    EXPECT_EQ(handler->popup()->GetSize().y, 12 * row + 2);
    EXPECT_EQ(handler->popup()->GetSize().x, field->GetSize().x);
    // GetBottom() is the last pixel row inside the field, so the popup starts on the one right
    // below it.
    EXPECT_EQ(handler->popup()->GetScreenPosition().y, field->GetScreenRect().GetBottom() + 1);
    show("n2");  // n2, n20 .. n29
    EXPECT_EQ(handler->popup()->GetSize().y, 11 * row + 2);
}

// Moves the pointer and the focus through the X server.
class AutoCompleteInput : public AutoCompleteHandlerTest {};

TEST_F(AutoCompleteInput, AClickChoosesTheRowWhileTheFieldKeepsTheFocus) {
    fill({"alpha", "alps", "alto", "beta"});
    field->SetFocus();
    // The window system grants the focus at some later time, so the test waits for it, with a
    // generous limit for slow machines.
    ASSERT_TRUE(runLoopUntil([&] { return wxWindow::FindFocus() == field; }, 30s));
    show("al");
    ASSERT_TRUE(handler->isShown());
    runLoopFor(50ms);
    ModelGrid* grid = handler->grid();
    wxWindow* viewport = grid->viewport();
    const int rowHeight = int(grid->rowAxis()->size(0));
    auto send = [&](wxEventType type, int row) {
        wxMouseEvent event(type);
        // Aims at the middle of a row: with rows 20 high, row 2 gives y = 2 * 20 + 10 = 50.
        event.SetPosition(wxPoint(20, row * rowHeight + rowHeight / 2));
        event.SetEventObject(viewport);
        if (type == wxEVT_LEFT_DOWN) event.m_leftDown = true;
        viewport->GetEventHandler()->ProcessEvent(event);
    };
    // Motion alone already selects the row under the pointer; the press and release after it
    // choose that row exactly once.
    send(wxEVT_MOTION, 2);
    EXPECT_EQ(current(), "alto");
    send(wxEVT_LEFT_DOWN, 2);
    send(wxEVT_LEFT_UP, 2);
    EXPECT_EQ(chosen, std::vector<int>{2});
    EXPECT_FALSE(handler->isShown());
    // A change of focus would only arrive through the event loop, so the loop runs before the
    // check.
    runLoopFor(50ms);
    EXPECT_EQ(wxWindow::FindFocus(), field);
}

}  // namespace
}  // namespace vorn::gui::wx
