// The channel picker and its selection dialog through the X server: typing
// with suggestions, the dialog's keyboard find, multiple selection and the
// "none" choice, over a real log context.
#include "logdata/config/gui/ChannelPicker.h"

#include "framework/core/ModelSelection.h"
#include "framework/gui/controls/AutoCompleteHandler.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/NameListClipboardData.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/DragDrop.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "logdata/config/gui/ChannelNameCell.h"
#include "logdata/config/gui/ChannelSelectionDialog.h"
#include "logdata/config/gui/tests/ContextLogFixture.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace yev {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::focusAndWait;
using vorn::testing_support::runLoopUntil;

// Three of the names begin with L, which gives the wheel test more matches than its two visible
// rows. "Engi" and "lat" each fit exactly one name. Renaming a channel here can therefore change
// what the typing tests find.
std::vector<guitest::Channel> channels() {
    return {{"Lateral g", {0, 1}}, {"Engine Spd", {0, 1}}, {"Lambda", {0, 1}}, {"LF Wheel Spd", {0, 1}}};
}

// Converts the names so that lists can be compared with plain string literals and printed when a
// check fails.
std::vector<std::string> utf8(const std::vector<vorn::String>& names) {
    std::vector<std::string> out;
    for (const vorn::String& n : names) out.push_back(vorn::toUtf8(n));
    return out;
}

// The log is a member, so its context outlives the picker: TearDown destroys the frame before the
// members go. The changes list collects each name the picker signals, in order.
struct PickerTest : ::testing::Test {
    guitest::ContextLog log{channels()};
    wxFrame* frame = nullptr;
    std::vector<std::string> changes;

    // Builds a shown picker that is bound to the log context and records its signals. It
    // overwrites the frame pointer, so a test that calls it twice has to destroy the first frame
    // itself. The wait at the end matters because focus and simulated keys need a window that is
    // really on screen.
    ChannelPicker* make(int flags) {
        frame = new wxFrame(nullptr, wxID_ANY, "picker", wxPoint(60, 60), wxSize(360, 80));
        auto* picker = new ChannelPicker(frame, flags);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(picker, 0, wxEXPAND | wxALL, 8);
        frame->SetSizer(sizer);
        picker->setLogContext(log.context.get());
        picker->channelChanged.connect([this](vorn::String name) { changes.push_back(vorn::toUtf8(name)); });
        frame->Show();
        frame->Raise();
        EXPECT_TRUE(runLoopUntil([picker] { return picker->IsShownOnScreen(); }));
        return picker;
    }
    // Destroying a top-level window only schedules its deletion, so the loop has to run until the
    // window list is empty. Otherwise the picker could still exist when the log context is torn
    // down.
    void TearDown() override {
        if (frame) frame->Destroy();
        runLoopUntil([] { return wxTopLevelWindows.empty(); }, 2s);
    }
    // Runs the browse button's modal dialog, acting inside its loop.
    void browseWith(ChannelPicker* picker, std::function<void(ChannelSelectionDialog&)> act) {
        bool acted = false;
        // This has to be queued before browse(), which blocks in the modal loop; the loop then
        // runs the lambda. The locals are captured by reference, which holds because browse() is
        // still on the stack at that time.
        wxTheApp->CallAfter([&] {
            acted = true;
            ChannelSelectionDialog* dialog = picker->openDialog();
            ASSERT_NE(dialog, nullptr);
            act(*dialog);
            // A failed ASSERT inside act returns from act alone, so this line still ends the
            // dialog and lets browse() return. When act has already closed the dialog, its own
            // result stands.
            if (dialog->IsModal()) dialog->endDialog(wxID_CANCEL);
        });
        picker->browse();
        EXPECT_TRUE(acted);
    }
};

TEST_F(PickerTest, TypingSuggestsChannelsAndEnterPicksOne) {
    ChannelPicker* picker = make(0);
    ASSERT_TRUE(focusAndWait(picker->edit()));
    wxUIActionSimulator sim;
    sim.Text("Engi");
    // The keys come through the X server one by one, so the wait covers both the popup and the
    // complete text before anything is checked.
    ASSERT_TRUE(runLoopUntil([&] { return picker->completion()->isShown() && picker->edit()->GetValue() == "Engi"; }, 30s));
    EXPECT_TRUE(picker->edit()->HasFocus());
    // Four letters typed and the caret at 4: the suggestions neither take the focus nor append
    // text to the field.
    EXPECT_EQ(picker->edit()->GetInsertionPoint(), 4);
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(runLoopUntil([&] { return picker->channel() == "Engine Spd"; }, 30s)) << vorn::toUtf8(picker->channel()) << " shown " << picker->completion()->isShown() << " cur " << picker->completion()->currentIndex().row() << " v " << picker->edit()->GetValue();
    EXPECT_EQ(picker->edit()->GetValue(), "Engine Spd");
    // After a pick the whole name is selected, so the next key typed would replace it.
    EXPECT_EQ(picker->edit()->GetStringSelection(), "Engine Spd");
    EXPECT_EQ(changes, std::vector<std::string>{"Engine Spd"});

    // The same name again raises nothing; another one is signalled and shown.
    picker->setChannel(vorn::String("Engine Spd"));
    // Still one entry, the one from the Enter key.
    EXPECT_EQ(changes.size(), 1u);
    picker->setChannel(vorn::String("Lambda"));
    EXPECT_EQ(changes, (std::vector<std::string>{"Engine Spd", "Lambda"}));
    EXPECT_EQ(picker->edit()->GetValue(), "Lambda");
    // Loading a record shows its name without counting as an edit.
    picker->selectChannel(vorn::String("Lateral g"));
    EXPECT_EQ(picker->selectedChannel(), "Lateral g");
    // The count stays at the two edits made above, although the shown name is now a third one.
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(PickerTest, TheEmptyRowAndNoneFollowTheFlag) {
    struct Case {
        int flags;
        int extraRows;
        bool none;
    };
    // Counted from the context's own model, which has no empty row, so the expectation does not
    // rest on a fixed number of channels.
    const int names = log.context->channelsModel().rowCount(vorn::ModelIndex());
    // With no flags the picker has one row more than the context, row 0 is empty and the dialog
    // has a none button. With NoNone the counts are equal, row 0 holds a name and the button is
    // absent.
    for (const Case& c : {Case{0, 1, true}, Case{ChannelPicker::NoNone, 0, false}}) {
        ChannelPicker* picker = make(c.flags);
        EXPECT_EQ(picker->model().rowCount(vorn::ModelIndex()), names + c.extraRows) << c.flags;
        EXPECT_EQ(picker->model().text(picker->model().index(0, 0, {}), 0).empty(), c.none);
        EXPECT_EQ(picker->allowsNone(), c.none);
        browseWith(picker, [&](ChannelSelectionDialog& dialog) { EXPECT_EQ(dialog.noneButton() != nullptr, c.none); });
        frame->Destroy();
        // Cleared because TearDown would otherwise destroy the same frame a second time.
        frame = nullptr;
        runLoopUntil([] { return wxTopLevelWindows.empty(); }, 2s);
    }
}

TEST_F(PickerTest, NoneInTheDialogClearsTheChannel) {
    ChannelPicker* picker = make(0);
    picker->setChannel(vorn::String("Lambda"));
    // Setting the channel has itself been signalled, so the list is emptied to leave only what the
    // dialog causes.
    changes.clear();
    browseWith(picker, [](ChannelSelectionDialog& dialog) {
        EXPECT_EQ(dialog.selectedChannels(), std::vector<vorn::String>{vorn::String("Lambda")});
        EXPECT_TRUE(dialog.okButton()->IsEnabled());
        // The click is built as a command event and handed straight to the button, with no pointer
        // involved. Command events travel up to the parent windows, so a handler on the dialog
        // sees it too.
        wxCommandEvent click(wxEVT_BUTTON, dialog.noneButton()->GetId());
        click.SetEventObject(dialog.noneButton());
        dialog.noneButton()->ProcessWindowEvent(click);
    });
    EXPECT_EQ(picker->channel(), "");
    // Clearing the channel is signalled like any other change, with an empty name.
    EXPECT_EQ(changes, std::vector<std::string>{""});
}

TEST_F(PickerTest, TheDialogFindsTypedNamesAndTakesSeveralWithMultipleSelection) {
    ChannelPicker* picker = make(0);
    // Set on the picker before the dialog opens; the dialog is expected to take the mode over from
    // it.
    picker->setMultipleSelection(true);
    std::vector<std::string> several;
    picker->channelsSelected.connect([&](const std::vector<vorn::String>& names) { several = utf8(names); });
    browseWith(picker, [&](ChannelSelectionDialog& dialog) {
        EXPECT_TRUE(dialog.multipleSelection());
        // A name no longer in the log: nothing selected, OK off.
        dialog.selectChannel(vorn::String("Gone"));
        EXPECT_TRUE(dialog.selectedChannels().empty());
        EXPECT_FALSE(dialog.okButton()->IsEnabled());

        // Typing in the grid finds the row.
        ASSERT_TRUE(focusAndWait(dialog.grid()->viewport() ? static_cast<wxWindow*>(dialog.grid()->viewport())
                                                             : static_cast<wxWindow*>(dialog.grid())));
        wxUIActionSimulator sim;
        // The find ignores case, and each letter narrows it: "l" fits three names, "la" fits
        // Lateral g and Lambda, and "lat" only Lateral g.
        sim.Text("lat");
        EXPECT_TRUE(runLoopUntil(
            [&] { return dialog.selectedChannels() == std::vector<vorn::String>{vorn::String("Lateral g")}; }, 3s));
        EXPECT_TRUE(dialog.okButton()->IsEnabled());

        vorn::ModelSelection two;
        vorn::Model* rows = dialog.grid()->model();
        // The rows are looked up by name, so the test does not depend on the order in which the
        // grid lists them. The selection must keep both rows after two calls of setCurrent, as the
        // check below shows.
        for (int r = 0; r < rows->rowCount(vorn::ModelIndex()); ++r) {
            const vorn::String name = rows->text(rows->index(r, 0, {}), 0);
            if (name == "Engine Spd" || name == "LF Wheel Spd") two.setCurrent(vorn::ModelIndex(r, -1));
        }
        dialog.grid()->setSelection(two);
        EXPECT_EQ(utf8(dialog.selectedChannels()), (std::vector<std::string>{"Engine Spd", "LF Wheel Spd"}));
        // Ended with OK here, because browseWith would otherwise cancel the dialog and the
        // selection would not reach the picker.
        dialog.endDialog(wxID_OK);
    });
    // The picker itself holds one channel, the first of the selected names; the full list goes out
    // through channelsSelected.
    EXPECT_EQ(picker->channel(), "Engine Spd");
    EXPECT_EQ(several, (std::vector<std::string>{"Engine Spd", "LF Wheel Spd"}));

    // Single selection keeps one row.
    browseWith(picker, [&](ChannelSelectionDialog& dialog) {
        // Only the open dialog is switched. The picker is still set to multiple selection, so the
        // dialog starts in that mode and its grid has to follow the change.
        dialog.setMultipleSelection(false);
        EXPECT_FALSE(dialog.multipleSelection());
        EXPECT_EQ(dialog.grid()->selectionMode(), 1);
    });
}

TEST_F(PickerTest, TheDialogDrawsEachNameRightOfTheIconMarginSelectedOrNot) {
    ChannelPicker* picker = make(0);
    browseWith(picker, [&](ChannelSelectionDialog& dialog) {
        auto* renderer = dynamic_cast<LogChannelSelectionCellRenderer*>(dialog.grid()->defaultRenderer());
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->context(), log.context.get());
        wxBitmap bitmap(240, 24);
        // Both states are drawn, since a selected cell may have another background and the pixel
        // search below compares against it.
        for (int flags : {0, int(vorn::gui::wx::kCellSelected)}) {
            wxMemoryDC dc(bitmap);
            dc.SetFont(dialog.grid()->GetFont());
            vorn::gui::wx::GridCellRenderInfo cell(dialog.grid(), &dc, wxRect(0, 0, 240, 24), 0, 0, flags);
            renderer->render(cell);
            const int margin = renderer->policy().iconMargin(dc);
            // The cell starts at x 0, so its content begins after the horizontal margin plus the
            // space kept for the icon.
            EXPECT_EQ(cell.contentRect.x, renderer->policy().horizontalMargin + margin) << flags;
            // Read after render(), which sets the colour for the state being drawn.
            const wxColour background = cell.backgroundColour;
            ASSERT_FALSE(cell.text.empty());
            // A bitmap must not stay selected in a device context while it is converted to an
            // image or selected into another one, and both happen below.
            dc.SelectObject(wxNullBitmap);
            // The first column the name touches lies past the margin.
            const wxImage image = bitmap.ConvertToImage();
            // Stays at -1 if nothing was drawn, which then fails the check against the margin
            // instead of passing unnoticed.
            int first = -1;
            // Goes column by column from the left and stops at the first one with a pixel that
            // differs from the background. The top and bottom two pixel rows are left out, so of
            // the 24 rows 2 to 21 are looked at.
            for (int x = 0; x < image.GetWidth() && first < 0; ++x)
                for (int y = 2; y < image.GetHeight() - 2; ++y)
                    if (wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) != background) {
                        first = x;
                        break;
                    }
            EXPECT_GE(first, margin) << "flags " << flags;
            // The preferred width holds the margin, the name and both sides.
            wxMemoryDC measure(bitmap);
            measure.SetFont(dialog.grid()->GetFont());
            vorn::gui::wx::GridCellRenderInfo sized(dialog.grid(), &measure, wxRect(0, 0, 240, 24), 0, 0, flags);
            // This cell has not been through render(), so it is given the text that the drawn one
            // received.
            sized.text = cell.text;
            // The horizontal margin counts twice, the icon margin once. With a text 60 wide, a
            // horizontal margin of 3 and an icon margin of 16, the width would be 60 + 6 + 16 =
            // 82.
            EXPECT_EQ(renderer->preferredWidth(sized),
                      measure.GetTextExtent(cell.text).x + 2 * renderer->policy().horizontalMargin + margin);
        }
    });
}

TEST_F(PickerTest, EnterOnARowOfTheDialogTakesIt) {
    ChannelPicker* picker = make(ChannelPicker::NoNone);
    browseWith(picker, [&](ChannelSelectionDialog& dialog) {
        dialog.selectChannel(vorn::String("LF Wheel Spd"));
        // When the grid has a viewport window of its own, the keys go to that one, otherwise to
        // the grid itself.
        wxWindow* grid = dialog.grid()->viewport() ? static_cast<wxWindow*>(dialog.grid()->viewport())
                                                   : static_cast<wxWindow*>(dialog.grid());
        // Enter pressed and released on the grid; a modal loop cannot be
        // waited on from inside, so the keys go in as the toolkit sends them.
        for (wxEventType type : {wxEVT_KEY_DOWN, wxEVT_KEY_UP}) {
            wxKeyEvent key(type);
            key.m_keyCode = WXK_RETURN;
            key.SetEventObject(grid);
            grid->GetEventHandler()->ProcessEvent(key);
        }
        // Enter alone has closed the dialog, so browseWith does not cancel it and the row reaches
        // the picker.
        EXPECT_FALSE(dialog.IsModal());
    });
    EXPECT_EQ(picker->channel(), "LF Wheel Spd");
}

TEST_F(PickerTest, TheWheelScrollsTheSuggestionsByWholeSteps) {
    ChannelPicker* picker = make(0);
    // Two visible rows against at least three matches leave the list something to scroll.
    picker->completion()->setMaximumVisibleRows(2);
    ASSERT_TRUE(focusAndWait(picker->edit()));
    wxUIActionSimulator sim;
    sim.Char('l');
    ASSERT_TRUE(runLoopUntil([&] { return picker->completion()->isShown() && picker->edit()->GetValue() == "l"; }, 30s));
    ASSERT_GE(picker->completion()->matches().size(), 3u);
    // Reads the vertical scroll position. The checks only compare positions with each other, so
    // its unit does not matter.
    auto top = [&] {
        int x = 0, y = 0;
        picker->completion()->grid()->scrollPosition(x, y);
        return y;
    };
    // The event goes to the text field, not to the popup, so this also covers the field passing
    // the wheel on to its suggestions. A rotation of 120 is one full step here, and negative
    // values move down the list.
    auto wheel = [&](int rotation) {
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = 120;
        event.SetEventObject(picker->edit());
        picker->edit()->GetEventHandler()->ProcessEvent(event);
    };
    const int start = top();
    wheel(-60);
    EXPECT_EQ(top(), start);  // half a step is kept
    // The second half completes the step: -60 and -60 add up to -120, which moves the list once.
    wheel(-60);
    const int one = top();
    EXPECT_GT(one, start);  // down the list, against the wheel
    wheel(120);
    // One full step back lands exactly on the start, so no remainder was left over from the two
    // halves.
    EXPECT_EQ(top(), start);
    // Scrolling the suggestions does not pick any of them.
    EXPECT_EQ(picker->channel(), "");
}

// A drag of channel names, as a channel list offers them.
struct NameDrag : vorn::gui::wx::IDragSource {
    explicit NameDrag(std::vector<vorn::String> names) : data(std::move(names)) {}
    void onDragSourceEnd(bool) override {}
    // Hands out a pointer to the member, so the data stays owned by the drag, which has to outlive
    // the events sent with it.
    wxDataObject* dataObject() override { return &data; }
    vorn::gui::wx::NameListClipboardData data;
};

// Delivers one drag event directly to the window and returns the result its handler left there.
// Processing is synchronous, so the drag info can live on the stack.
wxDragResult send(wxWindow* target, wxEventType type, vorn::gui::wx::IDragSource* source) {
    vorn::gui::wx::DragInfo info;
    info.source = source;
    vorn::gui::wx::DragDropEvent event(&info, type);
    event.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(event);
    return event.result();
}

TEST_F(PickerTest, DroppedChannelNamesPickTheFirstAndTheFieldLightsUpMeanwhile) {
    namespace gw = vorn::gui::wx;
    ChannelPicker* picker = make(0);
    NameDrag drag({vorn::String("Lambda"), vorn::String("Engine Spd")});
    EXPECT_EQ(send(picker->edit(), gw::EVT_DRAG_ENTER, &drag), wxDragCopy);
    // The field takes the highlight colour while names hover over it and returns to its normal one
    // when the drag leaves.
    EXPECT_EQ(picker->edit()->GetBackgroundColour(), gw::toWxColour(vorn::SmartColour(13)));
    EXPECT_EQ(send(picker->edit(), gw::EVT_DRAG_OVER, &drag), wxDragCopy);
    send(picker->edit(), gw::EVT_DRAG_LEAVE, &drag);
    EXPECT_EQ(picker->edit()->GetBackgroundColour(), gw::toWxColour(vorn::SmartColour(5)));
    // The drop follows a leave with no new enter, so it has to be judged on its own data. Of the
    // two names the first one is taken.
    EXPECT_EQ(send(picker->edit(), gw::EVT_DRAG_DROP, &drag), wxDragCopy);
    EXPECT_EQ(picker->channel(), "Lambda");
    EXPECT_EQ(changes, std::vector<std::string>{"Lambda"});

    // Something other than names is not taken.
    struct TextDrag : gw::IDragSource {
        void onDragSourceEnd(bool) override {}
        wxDataObject* dataObject() override { return &text; }
        // The text is a valid channel name, so the refusal can only come from the kind of data,
        // not from its content.
        wxTextDataObject text{"Engine Spd"};
    } other;
    EXPECT_EQ(send(picker->edit(), gw::EVT_DRAG_ENTER, &other), wxDragNone);
    EXPECT_EQ(send(picker->edit(), gw::EVT_DRAG_DROP, &other), wxDragNone);
    EXPECT_EQ(picker->channel(), "Lambda");
}

}  // namespace
}  // namespace yev
