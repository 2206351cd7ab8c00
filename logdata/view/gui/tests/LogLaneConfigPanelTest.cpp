// The lane configuration page in a test dialog over a real view with two
// lanes: edits reach the view's lanes at once, several selected records
// show what they share, and lanes and traces are added, moved and removed.
#include "logdata/view/gui/LogLaneConfigPanel.h"

#include "framework/gui/colour/ColourPicker.h"
#include "framework/gui/controls/DataBoundComboBox.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/TreeGrid.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/TestFrame.h"
#include "logdata/config/gui/ChannelPicker.h"
#include "logdata/view/LogLane.h"
#include "logdata/view/LogTrace.h"
#include "logdata/view/gui/LogViewImpl.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace yev {
namespace {

namespace gw = vorn::gui::wx;
using vorn::testing_support::focusAndWait;
using vorn::testing_support::runLoopUntil;
using vorn::testing_support::TestFrame;

// Builds the settings of one trace. The user minimum is the value the tests tell traces apart by;
// what is not set here keeps its default.
LogTraceInfoConfig trace(const char* channel, double userMin = 0.0) {
    LogTraceInfoConfig r;
    r.kind = 0;
    r.channel = vorn::String(channel);
    r.userMinimum = userMin;
    return r;
}

// The names come out in the lane's drawing list order, so comparing the result checks the order of
// the traces as well as which ones are there.
std::vector<std::string> channelsOf(LogLane* lane) {
    std::vector<std::string> out;
    for (const LogTracePtr& t : lane->traces()) out.push_back(t->config().channel.ToStdString());
    return out;
}

// A view with lanes "A", "B" and "C" over the first lane's slot, "D" in the
// second, and the page in a dialog beside it.
struct PanelWorld {
    // The frame has to stay the first member: the initializer of host below already uses it, and
    // members are built in the order they are declared.
    TestFrame frame{"view", wxSize(500, 300)};
    wxPanel* host = new wxPanel(frame.frame);
    std::unique_ptr<LogViewImpl> view;
    wxDialog* dialog = nullptr;
    LogLaneConfigPanel* panel = nullptr;

    PanelWorld() {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(host, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
        // Whatever number of lanes a new view starts with, the two loops below bring it to exactly
        // two.
        view = std::make_unique<LogViewImpl>(host);
        while (view->laneCount() < 2) view->addLane();
        while (view->laneCount() > 2) view->removeLane(view->lane(2));
        // The user minimums are chosen for the selection tests: A with 1.0 and B with 2.0 differ,
        // while B and C agree on 2.0.
        view->lane(0)->addTrace(trace("A", 1.0));
        view->lane(0)->addTrace(trace("B", 2.0));
        view->lane(0)->addTrace(trace("C", 2.0));
        view->lane(1)->addTrace(trace("D", 2.0));
        dialog = new wxDialog(frame.frame, wxID_ANY, "Lanes", wxPoint(560, 40), wxSize(760, 640));
        // The panel is made after the traces were added, because it fills its tree from the view
        // as it is built. Traces added to the view later need reloadFromView().
        panel = new LogLaneConfigPanel(dialog, view.get());
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(panel, 1, wxEXPAND);
        dialog->SetSizer(column);
        dialog->Layout();
        dialog->Show();
        // Clicks are aimed at screen positions, so no test may start before the dialog is really
        // on the screen. It is an EXPECT because the ASSERT macros return from the function, which
        // a constructor does not allow.
        EXPECT_TRUE(runLoopUntil([&] { return dialog->IsShownOnScreen(); }));
    }
    // A wxDialog is ended with Destroy() and not with delete, so that wxWidgets can handle events
    // still pending for it. The view is reset here while the frame, and with it the host panel,
    // still exists.
    ~PanelWorld() {
        dialog->Destroy();
        view.reset();
    }
    // The tree has two levels below its root: lanes, then the traces of each lane. The index is
    // not checked, so it must be in range. The node stays owned by the tree, and after a move the
    // same index can give another node.
    LaneTreeNode* lane(int i) { return panel->tree().root->children[std::size_t(i)].get(); }
    LaneTreeNode* traceNode(int laneIndex, int i) { return lane(laneIndex)->children[std::size_t(i)].get(); }
    const LogLaneConfigPanel::LaneControls& lanes() { return panel->laneControls(); }
    const LogLaneConfigPanel::ChannelControls& channels() { return panel->channelControls(); }

    // A real click in the middle of a control.
    bool click(wxWindow* window) {
        wxUIActionSimulator input;
        // The point lies eight pixels in from the left edge, where a check box or radio button has
        // its mark; the horizontal centre could fall beside a short label.
        const wxPoint target = window->GetScreenRect().GetLeftTop() + wxPoint(8, window->GetSize().y / 2);
        input.MouseMove(target);
        // The click goes wherever the pointer is, so the move has to arrive first. True means only
        // that the click was sent; the caller still has to wait for its effect.
        if (!runLoopUntil([&] { return wxGetMousePosition() == target; })) return false;
        input.MouseClick();
        return true;
    }
};

TEST(LogLaneConfigPanelTest, OpensOnTheFirstTraceWithItsLaneAndChannelShown) {
    PanelWorld w;
    ASSERT_EQ(w.panel->tree().root->childCount(), 2);
    EXPECT_EQ(w.lane(0)->childCount(), 3);
    EXPECT_EQ(w.lane(1)->childCount(), 1);
    ASSERT_EQ(w.panel->selectedTraces().size(), 1u);
    EXPECT_EQ(w.panel->selectedTraces().front(), w.traceNode(0, 0));
    // The heading counts lanes from 1, so the lane at index 0 is "Lane 1". With a single trace
    // selected the channel heading is the name of its channel.
    EXPECT_EQ(w.lanes().divider->GetLabel(), "Lane 1");
    EXPECT_EQ(w.channels().divider->GetLabel(), "A");
    EXPECT_TRUE(w.lanes().multiAxis->IsEnabled());
    EXPECT_TRUE(w.channels().drawAxis->IsEnabled());
    // The view was rebuilt from the tree and kept its traces.
    ASSERT_EQ(w.view->laneCount(), 2u);
    EXPECT_EQ(channelsOf(w.view->lane(0)), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(channelsOf(w.view->lane(1)), (std::vector<std::string>{"D"}));
}

TEST(LogLaneConfigPanelTest, NothingSelectedDisablesBothSectionsAndShowsNoValues) {
    PanelWorld w;
    w.panel->selectNodes({});
    EXPECT_EQ(w.lanes().divider->GetLabel(), "No Lanes Selected");
    EXPECT_EQ(w.channels().divider->GetLabel(), "No Channels Selected");
    EXPECT_FALSE(w.lanes().multiAxis->IsEnabled());
    EXPECT_FALSE(w.channels().userMin->IsEnabled());
    for (gw::CheckBox* box : {w.lanes().multiAxis, w.lanes().showLegend, w.channels().drawAxis,
                              w.channels().colourOverride})
        EXPECT_EQ(box->Get3StateValue(), wxCHK_UNCHECKED);
    EXPECT_FALSE(w.lanes().autoRange->GetValue());
    EXPECT_FALSE(w.lanes().userRange->GetValue());
    // This is the index, where -1 means no entry is chosen. It is not to be confused with the
    // value -1, which belongs to the "Auto" entry at index 0.
    EXPECT_EQ(w.channels().axisColumn->currentIndex(), -1);
    // This colour is what the picker holds when there is no single colour to show; the test of
    // mixed overrides expects the same one.
    EXPECT_EQ(w.channels().colour->colour().value(), (vorn::ColourRgba{1, 0, 0, 255}));
    EXPECT_TRUE(w.channels().colour->textEdit()->GetHint().empty());
}

TEST(LogLaneConfigPanelTest, ClickingALaneBoxChangesTheViewsLaneAtOnce) {
    PanelWorld w;
    ASSERT_TRUE(w.view->lane(0)->showLegend());
    ASSERT_TRUE(w.click(w.lanes().showLegend));
    // The lane is fetched from the view again on each pass, since an edit rebuilds the lanes and a
    // pointer taken before the click could be left dangling.
    ASSERT_TRUE(runLoopUntil([&] { return !w.view->lane(0)->showLegend(); }));
    EXPECT_FALSE(w.lane(0)->value.showLegend);
    EXPECT_TRUE(w.view->lane(1)->showLegend());
    // The rebuilt lane still holds its traces.
    EXPECT_EQ(channelsOf(w.view->lane(0)), (std::vector<std::string>{"A", "B", "C"}));
}

TEST(LogLaneConfigPanelTest, ChoosingAutoRangeOnALaneClearsItsMultiAxis) {
    PanelWorld w;
    // Auto range off together with multi axis on is the state the click must undo. The values go
    // straight into the node, so selectNodes() has to follow to bring them into the controls.
    w.lane(1)->value.autoMinMax = false;
    w.lane(1)->value.multiAxis = true;
    w.panel->selectNodes({w.lane(1)});
    EXPECT_EQ(w.lanes().divider->GetLabel(), "Lane 2");
    EXPECT_TRUE(w.lanes().userRange->GetValue());
    EXPECT_EQ(w.lanes().multiAxis->Get3StateValue(), wxCHK_CHECKED);
    ASSERT_TRUE(w.click(w.lanes().autoRange));
    ASSERT_TRUE(runLoopUntil([&] { return w.view->lane(1)->autoMinMax(); }));
    EXPECT_FALSE(w.view->lane(1)->multiAxis());
    EXPECT_FALSE(w.lane(1)->value.multiAxis);
    EXPECT_EQ(w.lanes().multiAxis->Get3StateValue(), wxCHK_UNCHECKED);
}

TEST(LogLaneConfigPanelTest, DifferingValuesShowMultipleUntilTypedOver) {
    PanelWorld w;
    w.panel->selectNodes({w.traceNode(0, 0), w.traceNode(0, 1)});
    EXPECT_EQ(w.channels().divider->GetLabel(), "Multiple Channels");
    EXPECT_EQ(w.lanes().divider->GetLabel(), "Lane 1");
    // One pointer serves the whole test, because a new selection refills the same edit field and
    // does not make another.
    gw::DoubleEdit* edit = w.channels().userMin;
    EXPECT_TRUE(edit->GetValue().empty());
    EXPECT_EQ(edit->GetHint(), "{Multiple}");
    // Two traces that agree show the value itself.
    w.panel->selectNodes({w.traceNode(0, 1), w.traceNode(0, 2)});
    EXPECT_EQ(edit->GetHint(), "");
    EXPECT_EQ(edit->value(), 2.0);

    // Back to the differing pair: the 2.0 shown for B and C must not stay behind, as it would look
    // like a value shared by A and B.
    w.panel->selectNodes({w.traceNode(0, 0), w.traceNode(0, 1)});
    EXPECT_TRUE(edit->GetValue().empty()) << edit->GetValue();
    ASSERT_TRUE(focusAndWait(edit));
    // The focus brings back no earlier value: the field stays empty.
    EXPECT_TRUE(edit->GetValue().empty()) << edit->GetValue();
    // Selected with the keys, in order behind the focus change: the entry
    // may still place its caret when the focus arrives.
    wxUIActionSimulator input;
    input.Char('a', wxMOD_CONTROL);
    input.Text("7.5");
    input.Char(WXK_RETURN);
    // The size is checked before the traces are indexed, so a pass that finds the lane without all
    // its traces goes on waiting and does not read past the end.
    ASSERT_TRUE(runLoopUntil([&] {
        const auto& traces = w.view->lane(0)->traces();
        return traces.size() == 3 && traces[0]->config().userMinimum == 7.5 && traces[1]->config().userMinimum == 7.5;
    })) << "the field shows '" << edit->GetValue() << "', focus on "
        << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetName() : wxString("nothing"));
    // Typing a minimum does two things to each selected trace: it stores the number and turns the
    // automatic range off. C was not selected and keeps both its 2.0 and its automatic range.
    for (int i : {0, 1}) {
        EXPECT_EQ(w.traceNode(0, i)->value.userMinimum, 7.5);
        EXPECT_FALSE(w.traceNode(0, i)->value.autoMinMax);
        EXPECT_FALSE(w.view->lane(0)->traces()[std::size_t(i)]->config().autoMinMax);
    }
    EXPECT_EQ(w.traceNode(0, 2)->value.userMinimum, 2.0);
    EXPECT_TRUE(w.traceNode(0, 2)->value.autoMinMax);
}

TEST(LogLaneConfigPanelTest, MixedOverridesShowTheThirdStateAndNoColour) {
    PanelWorld w;
    // Only A overrides its colour and B does not, so the box can be neither checked nor unchecked
    // and A's green must not be shown as if it were shared.
    w.traceNode(0, 0)->value.colourOverride = true;
    w.traceNode(0, 0)->value.userColour.setColour(vorn::ColourRgba{0, 200, 0, 255});
    w.panel->selectNodes({w.traceNode(0, 0), w.traceNode(0, 1)});
    EXPECT_EQ(w.channels().colourOverride->Get3StateValue(), wxCHK_UNDETERMINED);
    EXPECT_EQ(w.channels().colour->colour().value(), (vorn::ColourRgba{1, 0, 0, 255}));
    // Both overriding with one colour: that colour.
    w.traceNode(0, 1)->value.colourOverride = true;
    w.traceNode(0, 1)->value.userColour.setColour(vorn::ColourRgba{0, 200, 0, 255});
    // The same nodes are selected again because the controls take up values written directly into
    // the nodes only when a selection is made.
    w.panel->selectNodes({w.traceNode(0, 0), w.traceNode(0, 1)});
    EXPECT_EQ(w.channels().colourOverride->Get3StateValue(), wxCHK_CHECKED);
    EXPECT_EQ(w.channels().colour->colour().value(), (vorn::ColourRgba{0, 200, 0, 255}));
    EXPECT_TRUE(w.channels().colour->textEdit()->GetHint().empty());
}

TEST(LogLaneConfigPanelTest, MovesStayInsideTheTreeAndCrossLanesAtTheEnds) {
    PanelWorld w;
    // Moving relocates a node and does not copy it, so these pointers stay good for the whole test
    // and can be compared to see which node stands where.
    LaneTreeNode* a = w.traceNode(0, 0);
    LaneTreeNode* c = w.traceNode(0, 2);
    LaneTreeNode* firstLane = w.lane(0);
    LaneTreeNode* lastLane = w.lane(1);

    // Ends that lead nowhere change nothing.
    w.panel->selectNodes({firstLane});
    w.panel->moveSelected(-1);
    EXPECT_EQ(w.lane(0), firstLane);
    w.panel->selectNodes({lastLane});
    w.panel->moveSelected(1);
    EXPECT_EQ(w.lane(1), lastLane);
    w.panel->selectNodes({a});
    w.panel->moveSelected(-1);
    EXPECT_EQ(w.traceNode(0, 0), a);

    // The last trace of a lane moving down opens the next lane, by the button.
    w.panel->selectNodes({c});
    ASSERT_TRUE(w.click(w.panel->downButton()));
    ASSERT_TRUE(runLoopUntil([&] { return w.view->lane(1)->traces().size() == 2; }));
    EXPECT_EQ(channelsOf(w.view->lane(1)), (std::vector<std::string>{"C", "D"}));
    EXPECT_EQ(channelsOf(w.view->lane(0)), (std::vector<std::string>{"A", "B"}));
    // The selection travels with the moved node. The upward moves that follow rely on this and act
    // on C without selecting it again.
    EXPECT_EQ(w.panel->selectedTraces().front(), c);

    // Back up: it becomes the last trace of the lane above.
    w.panel->moveSelected(-1);
    EXPECT_EQ(channelsOf(w.view->lane(0)), (std::vector<std::string>{"A", "B", "C"}));
    // Within a lane it changes places with its neighbour.
    w.panel->moveSelected(-1);
    EXPECT_EQ(channelsOf(w.view->lane(0)), (std::vector<std::string>{"A", "C", "B"}));
    // Lanes swap with their traces.
    w.panel->selectNodes({lastLane});
    // The lane with D goes from index 1 to index 0 and takes its trace along. The heading follows
    // the position, so the lane that was "Lane 2" now reads "Lane 1".
    w.panel->moveSelected(-1);
    EXPECT_EQ(channelsOf(w.view->lane(0)), (std::vector<std::string>{"D"}));
    EXPECT_EQ(w.lanes().divider->GetLabel(), "Lane 1");
}

TEST(LogLaneConfigPanelTest, RemovalTakesOnlyTheFirstSelectedRow) {
    PanelWorld w;
    // B in the first lane and D in the second are both selected; B comes first and is the one that
    // goes, while D stays.
    w.panel->selectNodes({w.traceNode(0, 1), w.traceNode(1, 0)});
    ASSERT_TRUE(w.click(w.panel->removeButton()));
    ASSERT_TRUE(runLoopUntil([&] { return w.view->lane(0)->traces().size() == 2; }));
    EXPECT_EQ(channelsOf(w.view->lane(0)), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(channelsOf(w.view->lane(1)), (std::vector<std::string>{"D"}));
    // A lane goes with its traces.
    w.panel->selectNodes({w.lane(0)});
    // A direct call has done its work when it returns, so the checks follow without running the
    // event loop, unlike after a click. The lane holding D moves up to index 0.
    w.panel->removeSelected();
    ASSERT_EQ(w.view->laneCount(), 1u);
    EXPECT_EQ(channelsOf(w.view->lane(0)), (std::vector<std::string>{"D"}));
}

TEST(LogLaneConfigPanelTest, AddedChannelsJoinTheSelectedLaneOrEachGetALane) {
    PanelWorld w;
    w.panel->selectNodes({w.traceNode(1, 0)});
    // The empty name in the middle is skipped: three names go in, E and F join the lane behind D,
    // and those two new traces become the selection.
    w.panel->addChannels({vorn::String("E"), vorn::String(), vorn::String("F")});
    EXPECT_EQ(channelsOf(w.view->lane(1)), (std::vector<std::string>{"D", "E", "F"}));
    EXPECT_EQ(w.panel->selectedTraces().size(), 2u);

    w.panel->selectNodes({});
    // With nothing selected there is no lane to join, so the two lanes become 2 + 3 = 5 and the
    // new ones stand at indexes 2 to 4.
    w.panel->addChannels({vorn::String("G"), vorn::String("H"), vorn::String("I")});
    ASSERT_EQ(w.view->laneCount(), 5u);
    for (std::size_t i = 2; i < 5; ++i) EXPECT_EQ(w.view->lane(i)->traces().size(), 1u) << i;
    EXPECT_EQ(channelsOf(w.view->lane(4)), (std::vector<std::string>{"I"}));

    ASSERT_TRUE(w.click(w.panel->addLaneButton()));
    ASSERT_TRUE(runLoopUntil([&] { return w.view->laneCount() == 6u; }));
    // The new empty lane becomes the selection, which leaves no trace selected and so no channel
    // to name.
    EXPECT_EQ(w.lanes().divider->GetLabel(), "Lane 6");
    EXPECT_EQ(w.channels().divider->GetLabel(), "No Channels Selected");
}

TEST(LogLaneConfigPanelTest, ChannelPropertiesTakeEachSelectedNameOnce) {
    PanelWorld w;
    w.traceNode(1, 0)->value.channel = vorn::String("A");
    // The nodes are given as B, A and the former D, now also named A. The names come back in the
    // order of selection, not of the tree, and the second A is dropped.
    w.panel->selectNodes({w.traceNode(0, 1), w.traceNode(0, 0), w.traceNode(1, 0)});
    EXPECT_EQ(w.panel->selectedChannelNames(), (std::vector<vorn::String>{vorn::String("B"), vorn::String("A")}));
    EXPECT_TRUE(w.channels().properties->IsEnabled());
    // Selecting a lane does not count as selecting its traces, so there are no names and the
    // button has nothing to act on.
    w.panel->selectNodes({w.lane(0)});
    EXPECT_TRUE(w.panel->selectedChannelNames().empty());
    EXPECT_FALSE(w.channels().properties->IsEnabled());
}

TEST(LogLaneConfigPanelTest, ControlsCarryTheirHelpTopics) {
    PanelWorld w;
    const std::vector<std::pair<wxWindow*, const char*>> table = {
        {w.lanes().divider, "LogLaneConfig/laneDivider"},
        {w.panel->downButton(), "LogLaneConfig/moveDown"},
        {w.lanes().multiAxis, "LogLaneConfig/laneMultiAxis"},
        {w.lanes().userMax, "LogLaneConfig/laneUserRangeMax"},
        {w.channels().autoMin, "LogLaneConfig/channelAutoMin"},
        {w.channels().userRange, "LogLaneConfig/channelUserRange"},
        {w.channels().axisColumn, "LogLaneConfig/channelAxisColumn"},
        {w.channels().properties, "LogLaneConfig/channelProperties"},
    };
    for (const auto& [window, id] : table) EXPECT_EQ(vorn::helpIdOf(window), std::string(id));
}

TEST(LogLaneConfigPanelTest, PickingAChannelRenamesTheSelectedTraces) {
    PanelWorld w;
    w.panel->selectNodes({w.traceNode(0, 0), w.traceNode(1, 0)});
    // A and D have no common name, so the picker shows an empty one until a channel is set.
    EXPECT_EQ(w.channels().picker->channel(), vorn::String());
    w.channels().picker->setChannel(vorn::String("Q"));
    EXPECT_EQ(channelsOf(w.view->lane(0)), (std::vector<std::string>{"Q", "B", "C"}));
    EXPECT_EQ(channelsOf(w.view->lane(1)), (std::vector<std::string>{"Q"}));
    // The heading goes by the number of selected traces and not by their names: both are called
    // "Q" now, yet they are still two.
    EXPECT_EQ(w.channels().divider->GetLabel(), "Multiple Channels");
}

TEST(LogLaneConfigPanelTest, TheTreeTakesTheRoomTheSettingsLeave) {
    PanelWorld w;
    // Both rectangles are relative to the parent window, so comparing them relies on the grid and
    // the divider having the same parent. GetRight() is the last column inside the tree, so being
    // less than the divider's x means no overlap.
    const wxRect tree = w.panel->grid()->GetRect();
    const wxRect settings = w.lanes().divider->GetRect();
    EXPECT_LT(tree.GetRight(), settings.x);
    EXPECT_GT(tree.width, 100);
    EXPECT_GT(tree.height, 200);
}

TEST(LogLaneConfigPanelTest, AxisColumnShowsTheSharedColumnAndWritesTheChosenOne) {
    PanelWorld w;
    auto* combo = w.channels().axisColumn;
    // "Auto" and 100 columns make 101 entries. "Auto" stands first with the value -1, which puts a
    // column one place behind its number: column 4 is at index 5.
    ASSERT_EQ(combo->GetCount(), 101);
    EXPECT_EQ(combo->itemText(0), vorn::String("Auto"));
    EXPECT_EQ(combo->value(), -1);
    // B now has column 3 while A is still on automatic, so the pair has no common column to show.
    w.traceNode(0, 1)->value.axisColumn = 3;
    w.panel->selectNodes({w.traceNode(0, 0), w.traceNode(0, 1)});
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(combo->hint(), vorn::String("{Multiple}"));
    // Setting the selection from code writes to the selected traces before it returns, so no wait
    // is needed. C is not selected and stays at -1.
    combo->SetSelection(5);  // "4"
    for (int i : {0, 1}) EXPECT_EQ(w.view->lane(0)->traces()[std::size_t(i)]->config().axisColumn, 4) << i;
    EXPECT_EQ(w.view->lane(0)->traces()[2]->config().axisColumn, -1);
    w.panel->selectNodes({w.traceNode(0, 1)});
    EXPECT_EQ(combo->value(), 4);
    EXPECT_TRUE(combo->hint().empty());
}

TEST(LogLaneConfigPanelTest, ClearingEmptiesTheTreeAndTheView) {
    PanelWorld w;
    w.panel->clearModels();
    EXPECT_EQ(w.panel->tree().root->childCount(), 0);
    EXPECT_EQ(w.view->laneCount(), 0u);
    // The lane and its trace are added to the view directly, not through the panel.
    // reloadFromView() then builds the tree from the view and selects the first trace, as on
    // opening.
    w.view->addLane();
    w.view->lane(0)->addTrace(trace("Z"));
    w.panel->reloadFromView();
    ASSERT_EQ(w.panel->tree().root->childCount(), 1);
    EXPECT_EQ(w.channels().divider->GetLabel(), "Z");
}

}  // namespace
}  // namespace yev
