/*
 * Checks the tracker that follows a mouse press until it becomes a drag or ends as a click,
 * together with the search for the window under a point and the choice of a data format. The
 * fixture shows a frame with two panels side by side, and the handler, the source and both panels
 * write into one log, so a test can compare the order of calls across all of them. Most tests pass
 * made-up events straight to the tracker, while the input tests go through the X server. The
 * tracker is a single shared object that outlives each test, so a running drag has to be finished
 * before its handler or window goes away.
 */
#include "framework/gui/shell/DragDrop.h"

#include "framework/core/Exception.h"
#include "framework/gui/shell/PageContainer.h"
#include "framework/gui/shell/TabBar.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dataobj.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using testing_support::runLoopFor;
using testing_support::runLoopUntil;

// Used for the log lines and for the expected ones, so both sides format a point the same way:
// (40, 30) becomes "40,30".
std::string pointText(const wxPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// Writes each call into the log it is given and answers with settable flags. The log is held by
// reference and shared with the source and the targets, which is what makes their relative order
// visible.
class RecordingHandler : public IDragHandler {
public:
    explicit RecordingHandler(std::vector<std::string>& log) : m_log(log) {}
    void onDragStart(const wxPoint& p) override { m_log.push_back("start " + pointText(p)); }
    void onDragMove(const wxPoint& p) override { m_log.push_back("move " + pointText(p)); }
    // The answer decides how the drag ends: "end dropped" is expected after a drop that returned
    // true, "end notDropped" after one that returned false.
    bool onDrop(bool cancelled, const wxPoint&) override {
        m_log.push_back(cancelled ? "drop cancelled" : "drop");
        return dropResult;
    }
    void onDragEnd(bool notDropped, const wxPoint&) override {
        m_log.push_back(notDropped ? "end notDropped" : "end dropped");
    }
    // When true the press needs neither the delay nor the distance, and the first motion starts
    // the drag.
    bool isImmediateDrag(const wxPoint&) override { return immediate; }
    void onClick(const wxPoint&) override { m_log.push_back("click"); }
    bool immediate = false;
    bool dropResult = false;

private:
    std::vector<std::string>& m_log;
};

class RecordingSource : public IDragSource {
public:
    explicit RecordingSource(std::vector<std::string>& log) : m_log(log) {}
    void onDragSourceEnd(bool notDropped) override {
        m_log.push_back(notDropped ? "source notDropped" : "source dropped");
    }
    // Hands out a pointer to a member, so the source keeps ownership and has to live as long as
    // the drag.
    wxDataObject* dataObject() override { return &data; }
    wxTextDataObject data{"dragged"};

private:
    std::vector<std::string>& m_log;
};

class DragTrackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "drag", wxPoint(40, 40), wxSize(400, 200));
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        left = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(200, 200), 0, "left");
        right = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(200, 200), 0, "right");
        sizer->Add(left, 1, wxEXPAND);
        sizer->Add(right, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        // The tracker attaches itself to the application's top window, so the frame has to be that
        // window before a drag begins.
        wxTheApp->SetTopWindow(frame);
        // Both panels start at the same place until the sizer has run. Different screen positions
        // therefore show that the layout is done and the coordinates can be used.
        runLoopUntil([&] { return frame->IsShownOnScreen() && left->GetScreenPosition() != right->GetScreenPosition(); });
        runLoopFor(50ms);
        for (wxWindow* target : {static_cast<wxWindow*>(left), static_cast<wxWindow*>(right)}) {
            // The target is captured by value because the loop variable is gone by the time the
            // event arrives.
            target->Bind(EVT_DRAG_ENTER, [this, target](DragDropEvent& e) {
                log.push_back("enter " + target->GetName().ToStdString());
                // The event refers to the tracker's own state and not to a copy, hence the
                // comparison of addresses.
                EXPECT_EQ(e.info(), &DragEventHandler::instance().info());
            });
            target->Bind(EVT_DRAG_LEAVE, [this, target](DragDropEvent&) {
                log.push_back("leave " + target->GetName().ToStdString());
            });
        }
    }
    void TearDown() override {
        // A test that stopped early may leave a drag running. The tracker would then still be
        // among the frame's event handlers when the frame is deleted, so it is cancelled first.
        if (tracker().handler()) tracker().finishDrag(true);
        // Cleared before the delete so that the application does not keep a pointer to the dead
        // frame.
        wxTheApp->SetTopWindow(nullptr);
        delete frame;
    }
    static DragEventHandler& tracker() { return DragEventHandler::instance(); }

    // A point inside the panel, in screen coordinates.
    wxPoint at(wxWindow* panel, int x, int y) { return panel->ClientToScreen(wxPoint(x, y)); }
    // A mouse event as the tracker sees it on the top window.
    void send(wxEventType type, const wxPoint& screen) {
        wxMouseEvent event(type);
        // The tracker reads positions relative to the window it sits on, here the frame, so the
        // screen point is converted back. The event goes to the tracker directly and the real
        // pointer does not matter.
        event.SetPosition(frame->ScreenToClient(screen));
        tracker().ProcessEvent(event);
    }
    // Starts a drag and makes sure it was taken, since a request during another drag is silently
    // ignored. A failed ASSERT leaves only this helper, not the test that called it.
    void begin(RecordingHandler& handler, const wxPoint& start, IDragSource* source = nullptr, int button = 1) {
        startDrag(&handler, button, start, source);
        ASSERT_EQ(tracker().handler(), &handler);
    }

    wxFrame* frame = nullptr;
    wxPanel* left = nullptr;
    wxPanel* right = nullptr;
    std::vector<std::string> log;
};

TEST_F(DragTrackerTest, AReleaseBeforeTheThresholdsIsAClick) {
    RecordingHandler handler(log);
    RecordingSource source(log);
    begin(handler, at(left, 50, 50), &source);
    EXPECT_TRUE(handler.isDragging());
    EXPECT_TRUE(tracker().isTimerRunning());
    EXPECT_TRUE(frame->HasCapture());
    // Time alone must not start the drag: the pointer has not moved and 150 ms is less than the
    // delay.
    runLoopFor(150ms);
    send(wxEVT_LEFT_UP, at(left, 50, 50));
    // The source hears of the end before the handler does, and a press that never became a drag
    // still reports both ends.
    EXPECT_EQ(log, (std::vector<std::string>{"click", "source notDropped", "end notDropped"}));
    EXPECT_FALSE(handler.isDragging());
    EXPECT_EQ(tracker().attachedWindow(), nullptr);
    EXPECT_FALSE(frame->HasCapture());
    // The tracker has taken itself off the frame, which is its own first event handler again.
    EXPECT_EQ(frame->GetEventHandler(), frame);
    // A button of -1 stands for no drag; 0 cannot serve for that because it is a valid request
    // meaning any button.
    EXPECT_EQ(tracker().info().button, -1);
}

TEST_F(DragTrackerTest, TheStartNeedsTheDelayAndTheDistance) {
    const wxSize distance = DragEventHandler::dragDistance();
    EXPECT_GE(distance.x, 4);
    EXPECT_GE(distance.y, 4);
    struct Case {
        int dx, dy;
        double elapsed;
        bool started;
    };
    const int dx = distance.x, dy = distance.y;
    // Both conditions are needed, and the axes are judged separately. With a distance of 4 by 4, a
    // move of (10, 0) with no time passed does not start; (3, 3) after 250 ms does not either,
    // though it adds up to 6; (4, 0) does, because reaching the limit is enough. The sign of the
    // move does not matter.
    for (const Case& c : {Case{dx + 6, 0, 0, false}, Case{dx - 1, dy - 1, 250, false}, Case{dx, 0, 250, true},
                          Case{0, dy, 250, true}, Case{-dx, 0, 250, true}}) {
        log.clear();
        RecordingHandler handler(log);
        const wxPoint start = at(left, 40, 40);
        begin(handler, start);
        // Moves the tracker's clock forward instead of sleeping.
        tracker().addElapsedForTest(c.elapsed);
        send(wxEVT_MOTION, start + wxPoint(c.dx, c.dy));
        EXPECT_EQ(tracker().info().started, c.started) << c.dx << "," << c.dy << " after " << c.elapsed;
        if (c.started) {
            // The target under the pointer hears the enter before the handler hears the start.
            EXPECT_EQ(log.front(), "enter left");
            EXPECT_EQ(log.back(), "start " + pointText(start + wxPoint(c.dx, c.dy)));
        }
        // Ends the drag in each pass: the handler is local to the loop, and the next begin would
        // be ignored while a drag runs.
        tracker().finishDrag(true);
    }
}

TEST_F(DragTrackerTest, AnImmediateDragStartsAtTheFirstMotionWithoutATimer) {
    RecordingHandler handler(log);
    handler.immediate = true;
    const wxPoint start = at(left, 30, 30);
    begin(handler, start);
    EXPECT_FALSE(tracker().isTimerRunning());
    send(wxEVT_MOTION, start + wxPoint(1, 0));
    EXPECT_TRUE(tracker().info().started);
    // The motion that starts the drag does not count as a move; only the next one sets the flag
    // and reaches onDragMove.
    EXPECT_FALSE(tracker().info().moved);
    send(wxEVT_MOTION, start + wxPoint(2, 0));
    EXPECT_TRUE(tracker().info().moved);
    // Set before the release, because the answer to the drop decides the last line of the log.
    handler.dropResult = true;
    send(wxEVT_LEFT_UP, start + wxPoint(2, 0));
    // The drop is offered while the target is still entered; the leave follows it, and the
    // handler's end comes last.
    EXPECT_EQ(log, (std::vector<std::string>{"enter left", "start " + pointText(start + wxPoint(1, 0)),
                                             "move " + pointText(start + wxPoint(2, 0)), "drop", "leave left",
                                             "end dropped"}));
}

TEST_F(DragTrackerTest, EscapeCancelsInTheOrderOfTheEnd) {
    RecordingHandler handler(log);
    RecordingSource source(log);
    handler.immediate = true;
    begin(handler, at(left, 30, 30), &source);
    send(wxEVT_MOTION, at(left, 60, 30));
    // Drops the enter and start lines so that the comparison below covers the ending alone.
    log.clear();
    // Another key released during the drag must change nothing; the tracker listens for Escape.
    wxKeyEvent other(wxEVT_KEY_UP);
    other.m_keyCode = 'A';
    tracker().ProcessEvent(other);
    EXPECT_TRUE(handler.isDragging());
    wxKeyEvent escape(wxEVT_KEY_UP);
    escape.m_keyCode = WXK_ESCAPE;
    tracker().ProcessEvent(escape);
    EXPECT_EQ(log, (std::vector<std::string>{"drop cancelled", "leave left", "source notDropped", "end notDropped"}));
    EXPECT_FALSE(frame->HasCapture());
}

TEST_F(DragTrackerTest, OnlyTheDragsButtonEndsItAndButtonZeroTakesAny) {
    RecordingHandler handler(log);
    begin(handler, at(left, 30, 30));
    // The drag was begun with button 1, so the right button's release is passed over.
    wxMouseEvent rightUp(wxEVT_RIGHT_UP);
    rightUp.SetPosition(frame->ScreenToClient(at(left, 30, 30)));
    tracker().ProcessEvent(rightUp);
    EXPECT_TRUE(handler.isDragging());
    // The position is left at its default: a release of the right button ends the press wherever
    // it is reported.
    wxMouseEvent leftUp(wxEVT_LEFT_UP);
    tracker().ProcessEvent(leftUp);
    EXPECT_FALSE(handler.isDragging());

    log.clear();
    // With button 0 the release of whichever button comes first ends the press, here the middle
    // one.
    begin(handler, at(left, 30, 30), nullptr, 0);
    wxMouseEvent middleUp(wxEVT_MIDDLE_UP);
    tracker().ProcessEvent(middleUp);
    EXPECT_FALSE(handler.isDragging());
    EXPECT_EQ(log, (std::vector<std::string>{"click", "end notDropped"}));
}

TEST_F(DragTrackerTest, TargetsHearLeaveBeforeEnterAndNothingWhileStaying) {
    RecordingHandler handler(log);
    handler.immediate = true;
    begin(handler, at(left, 30, 30));
    send(wxEVT_MOTION, at(left, 40, 30));
    send(wxEVT_MOTION, at(left, 80, 30));
    send(wxEVT_MOTION, at(right, 20, 30));
    send(wxEVT_MOTION, at(right, 30, 30));
    // Only the targets' lines are kept. Moving from 40 to 80 inside the left panel adds none, and
    // crossing over gives the leave before the enter.
    std::vector<std::string> targets;
    for (const std::string& line : log)
        if (line.rfind("enter", 0) == 0 || line.rfind("leave", 0) == 0) targets.push_back(line);
    EXPECT_EQ(targets, (std::vector<std::string>{"enter left", "leave left", "enter right"}));
    EXPECT_EQ(tracker().dropTarget(), right);

    // A target destroyed during the drag is forgotten and hears nothing more.
    delete right;
    // The fixture's pointer is cleared along with the panel so that it does not dangle.
    right = nullptr;
    EXPECT_EQ(tracker().dropTarget(), nullptr);
    log.clear();
    send(wxEVT_LEFT_UP, at(left, 30, 30));
    // There is no leave for the deleted panel, and the release over the left panel does not enter
    // that one either: targets change on motion, not on release.
    EXPECT_EQ(log, (std::vector<std::string>{"drop", "end notDropped"}));
}

TEST_F(DragTrackerTest, CaptureLostAndALostCaptureOnMotionEndTheDrag) {
    RecordingHandler handler(log);
    handler.immediate = true;
    begin(handler, at(left, 30, 30));
    send(wxEVT_MOTION, at(left, 40, 30));
    log.clear();
    // What the toolkit sends when another window takes the pointer by force. A drag that has
    // started then ends as cancelled.
    wxMouseCaptureLostEvent lost(frame->GetId());
    tracker().ProcessEvent(lost);
    EXPECT_EQ(log, (std::vector<std::string>{"drop cancelled", "leave left", "end notDropped"}));

    // Another window took the capture: the next motion ends as a release.
    log.clear();
    begin(handler, at(left, 30, 30));
    // The frame gives up the capture without any event, so the tracker can only notice at the next
    // motion. That check comes before the start: although the handler asks for an immediate drag,
    // the log shows a click and no start.
    frame->ReleaseMouse();
    send(wxEVT_MOTION, at(left, 40, 30));
    EXPECT_EQ(log, (std::vector<std::string>{"click", "end notDropped"}));
}

TEST_F(DragTrackerTest, RequestsDuringADragAreIgnoredAndARegisteredTrackerThrows) {
    RecordingHandler first(log), second(log);
    begin(first, at(left, 30, 30));
    // Neither an error nor a replacement: the first handler keeps the drag, and the second never
    // appears in the log.
    startDrag(&second, 1, at(left, 30, 30), nullptr);
    EXPECT_EQ(tracker().handler(), &first);
    endDrag();
    // The press had not become a drag, so ending it from code counts as a click, just like a
    // release in place.
    EXPECT_EQ(log, (std::vector<std::string>{"click", "end notDropped"}));

    // An event handler can stand in a window's chain only once. With the tracker already there,
    // starting must fail and leave neither a handler nor the capture behind.
    frame->PushEventHandler(&tracker());
    EXPECT_THROW(startDrag(&second, 1, at(left, 30, 30), nullptr), Exception);
    EXPECT_EQ(tracker().handler(), nullptr);
    EXPECT_FALSE(frame->HasCapture());
    // False keeps the handler from being deleted: the tracker is the shared instance and not the
    // frame's to free.
    frame->PopEventHandler(false);
}

// The tracker's look for the window under the pointer finds what the
// toolkit's own look finds at every point over and around the frame: nested
// and overlapping panels, a hidden one, a notebook's pages and a panel laid
// out right to left.
TEST_F(DragTrackerTest, TheWindowUnderAPointIsTheOneTheToolkitFinds) {
    auto* nested = new wxPanel(left, wxID_ANY, wxPoint(20, 30), wxSize(120, 90), 0, "nested");
    new wxPanel(nested, wxID_ANY, wxPoint(10, 10), wxSize(50, 40), 0, "inner");
    // Over a part of the nested panel and reaching out of its parent.
    new wxPanel(left, wxID_ANY, wxPoint(100, 80), wxSize(140, 60), 0, "overlap");
    (new wxPanel(left, wxID_ANY, wxPoint(5, 150), wxSize(60, 40), 0, "hidden"))->Hide();
    auto* book = new wxNotebook(right, wxID_ANY, wxPoint(10, 10), wxSize(170, 120));
    auto* first = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "first page");
    new wxPanel(first, wxID_ANY, wxPoint(5, 5), wxSize(40, 30), 0, "on the first page");
    book->AddPage(first, "one");
    // Selecting the second page hides the first one together with the panel on it, so neither of
    // them may be found.
    book->AddPage(new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "second page"), "two", true);
    auto* mirrored = new wxPanel(right, wxID_ANY, wxPoint(20, 140), wxSize(150, 50), 0, "mirrored");
    // Set before the child is created, so that the child is placed in mirrored coordinates from
    // the start.
    mirrored->SetLayoutDirection(wxLayout_RightToLeft);
    new wxPanel(mirrored, wxID_ANY, wxPoint(10, 10), wxSize(40, 20), 0, "in the mirrored");
    frame->Layout();
    runLoopFor(50ms);
    // Twenty pixels beyond the frame on each side, so that some points lie outside it.
    const wxRect area = frame->GetScreenRect().Inflate(20);
    std::map<wxWindow*, int> found;
    // A step of 3 pixels keeps the number of lookups down and still hits the smallest panel, 40 by
    // 20, many times.
    for (int y = area.y; y < area.GetBottom(); y += 3)
        for (int x = area.x; x < area.GetRight(); x += 3) {
            const wxPoint p(x, y);
            wxWindow* expected = wxFindWindowAtPoint(p);
            // An ASSERT, because one wrong rule would otherwise report a failure for hundreds of
            // points.
            ASSERT_EQ(windowAtScreenPoint(p), expected) << pointText(p);
            ++found[expected];
        }
    // The points reached every kind of window, and some lay outside all.
    EXPECT_GT(found[nullptr], 0);
    // Guards against a layout that leaves windows covered and so makes the comparison empty. The
    // null entry for points outside counts as one of the ten.
    EXPECT_GE(found.size(), 10u);
}

// The flags are added one after another and never cleared, so the last line has all three buttons
// down. The left one wins over the middle and the middle over the right; 0 means that none is
// held.
TEST_F(DragTrackerTest, MouseButtonOfAState) {
    wxMouseEvent event(wxEVT_MOTION);
    EXPECT_EQ(mouseButtonOf(event), 0);
    event.m_rightDown = true;
    EXPECT_EQ(mouseButtonOf(event), 3);
    event.m_middleDown = true;
    EXPECT_EQ(mouseButtonOf(event), 2);
    event.m_leftDown = true;
    EXPECT_EQ(mouseButtonOf(event), 1);
}

// A tab pressed in a modal dialog: the press goes through the tracker, and
// the windows behind the dialog (the application's top window among them)
// take no pointer input while it runs. The tracker sits on the dialog, so
// the release ends the press as a click and the dialog takes what comes
// next: a click on its button, or Escape.
TEST(DragTrackerInADialog, ATabPressedInAModalDialogEndsAsAClickAndTheDialogTakesWhatComesNext) {
    using Driver = testing_support::ModalDriver<wxDialog>;
    struct Case {
        const char* name;
        bool escape;
        int result;
    } cases[] = {{"Ok clicked", false, wxID_OK}, {"Escape pressed", true, wxID_CANCEL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "behind", wxPoint(20, 20), wxSize(500, 400));
        frame->Show();
        wxTheApp->SetTopWindow(frame);
        ASSERT_TRUE(runLoopUntil([&] { return frame->IsShownOnScreen(); }));
        auto* dialog = new wxDialog(frame, wxID_ANY, "tabs", wxPoint(60, 60), wxSize(300, 240));
        auto* tabs = new TabControl(dialog);
        tabs->addPage(new wxPanel(tabs->pagePanel()), TabBarPage("First", Icon()));
        tabs->addPage(new wxPanel(tabs->pagePanel()), TabBarPage("Second", Icon()));
        auto* ok = new wxButton(dialog, wxID_OK, "OK");
        auto* cancel = new wxButton(dialog, wxID_CANCEL, "Cancel");
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        buttons->Add(ok, 0, wxALL, 8);
        buttons->Add(cancel, 0, wxALL, 8);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(tabs, 1, wxEXPAND);
        sizer->Add(buttons, 0);
        dialog->SetSizer(sizer);
        dialog->Layout();

        DragEventHandler& tracker = DragEventHandler::instance();
        // The three results start at values that fail the checks below, so a step that never ran
        // cannot pass for a good result.
        wxWindow* tracking = nullptr;
        int tabAfterClick = -1;
        bool heldAfterClick = true;
        wxUIActionSimulator ui;
        std::vector<Driver::Step> steps{
            [&](wxDialog*) {
                // The rectangle is in the bar's own coordinates and is converted for the pointer.
                // The second tab is used because the first could already be current, and a click
                // on it would prove nothing.
                TabBar* bar = tabs->tabBar();
                const wxRect tab = bar->tabRect(*bar->allItems()[1]);
                ui.MouseMove(bar->ClientToScreen(wxPoint(tab.x + tab.width / 2, tab.y + tab.height / 2)));
            },
            [&](wxDialog*) { ui.MouseDown(); },
            [&](wxDialog*) {
                // The press travels through the X server and may arrive later than this step, so
                // the step repeats until the tracker has a handler.
                if (!tracker.handler()) return Driver::stayOnThisStep();
                // Has to be read during the press, since the tracker reports no window once it has
                // ended.
                tracking = tracker.attachedWindow();
            },
            [&](wxDialog*) { ui.MouseUp(); },
            [&](wxDialog*) {
                // Repeats in the same way until the release has been handled; only then do the tab
                // and the capture show the outcome.
                if (tracker.handler()) return Driver::stayOnThisStep();
                tabAfterClick = tabs->tabBar()->currentIndex();
                heldAfterClick = wxWindow::GetCapture() != nullptr;
            }};
        if (c.escape) {
            steps.push_back([&](wxDialog*) { ui.Char(WXK_ESCAPE); });
        } else {
            // The pointer is still over the tab, so it is first moved to the centre of the button
            // and clicked in a step of its own.
            steps.push_back([&](wxDialog*) { ui.MouseMove(ok->GetScreenRect().GetPosition() + ok->GetSize() / 2); });
            steps.push_back([&](wxDialog*) { ui.MouseClick(); });
        }
        // Has to exist before ShowModal, which blocks until one of the steps ends the dialog. The
        // steps refer to local variables, and those stay alive because the call returns in this
        // scope.
        Driver driver(steps);
        EXPECT_EQ(dialog->ShowModal(), c.result) << "the dialog took the input after the tab's click";
        EXPECT_EQ(tracking, dialog) << "the press was tracked on the dialog";
        EXPECT_EQ(tabAfterClick, 1);
        EXPECT_FALSE(heldAfterClick) << "the release gave the pointer back";
        // A press left running would outlive its tab bar.
        if (tracker.handler()) tracker.finishDrag(true);
        // The tracker must be off both windows before they are destroyed.
        EXPECT_EQ(frame->GetEventHandler(), frame);
        EXPECT_EQ(dialog->GetEventHandler(), dialog);
        dialog->Destroy();
        wxTheApp->SetTopWindow(nullptr);
        delete frame;
    }
}

// A data object with chosen formats that records the one it was read or
// written in.
class FormatData : public wxDataObject {
public:
    // The list of formats must not be empty, because the first one is reported as preferred.
    FormatData(std::vector<wxDataFormat> formats, std::string payload = {})
        : m_formats(std::move(formats)), m_payload(std::move(payload)) {}
    wxDataFormat GetPreferredFormat(Direction) const override { return m_formats.front(); }
    size_t GetFormatCount(Direction) const override { return m_formats.size(); }
    // The caller provides room for as many entries as GetFormatCount returns.
    void GetAllFormats(wxDataFormat* formats, Direction) const override {
        for (size_t i = 0; i < m_formats.size(); ++i) formats[i] = m_formats[i];
    }
    size_t GetDataSize(const wxDataFormat&) const override { return m_payload.size(); }
    // The buffer has to hold GetDataSize bytes; the same payload is given whatever the format. The
    // format is noted in a const method, which is why that field is mutable.
    bool GetDataHere(const wxDataFormat& format, void* buf) const override {
        m_used = format.GetId().ToStdString();
        std::copy(m_payload.begin(), m_payload.end(), static_cast<char*>(buf));
        return true;
    }
    bool SetData(const wxDataFormat& format, size_t len, const void* buf) override {
        m_used = format.GetId().ToStdString();
        // Copies the bytes, so the caller's buffer is not needed afterwards.
        m_payload.assign(static_cast<const char*>(buf), len);
        return true;
    }
    std::vector<wxDataFormat> m_formats;
    std::string m_payload;
    mutable std::string m_used;
};

TEST(DragTransferData, TheTargetsPreferenceThenTheSourcesOrder) {
    const wxDataFormat x("calvix-x"), y("calvix-y"), z("calvix-z");
    struct Case {
        std::vector<wxDataFormat> offered, accepted;
        const char* used;
    };
    // The target's first format wins if the source offers it: {x, y} against {y, x} gives y.
    // Otherwise the source's order decides: {x, y} against {z, y, x} gives x, although the target
    // lists y earlier. With nothing in common no data moves.
    for (const Case& c : {Case{{x, y}, {y, x}, "calvix-y"}, Case{{x, y}, {z, y, x}, "calvix-x"},
                          Case{{y, x}, {z, x, y}, "calvix-y"}, Case{{x}, {z}, nullptr}}) {
        FormatData from(c.offered, "payload");
        FormatData to(c.accepted);
        EXPECT_EQ(transferData(&from, &to), c.used != nullptr);
        // An empty name shows that the target was not written to at all.
        EXPECT_EQ(to.m_used, c.used ? c.used : "");
        if (c.used) {
            EXPECT_EQ(to.m_payload, "payload");
        }
    }
    FormatData empty(std::vector<wxDataFormat>{x});
    // A missing object on either side is an ordinary failure and not an error.
    EXPECT_FALSE(transferData(nullptr, &empty));
    EXPECT_FALSE(transferData(&empty, nullptr));
}

TEST(DragSourceFormats, HasFormatAsksTheDataObjectByName) {
    class Source : public IDragSource {
    public:
        void onDragSourceEnd(bool) override {}
        wxDataObject* dataObject() override { return data.get(); }
        std::unique_ptr<wxDataObject> data;
    } source;
    // Without a data object the answer is simply no, and a text object does not carry the custom
    // name either. Only a format registered under the same name matches.
    EXPECT_FALSE(source.hasFormat("VornNameListClipboardDataFormat"));
    source.data = std::make_unique<wxTextDataObject>("text");
    EXPECT_FALSE(source.hasFormat("VornNameListClipboardDataFormat"));
    source.data = std::make_unique<wxCustomDataObject>(wxDataFormat("VornNameListClipboardDataFormat"));
    EXPECT_TRUE(source.hasFormat("VornNameListClipboardDataFormat"));
}

// Through the X server: a press held still past the delay after moving far
// enough starts at the first tick, at the last known position.
class DragTrackerInput : public DragTrackerTest {};

TEST_F(DragTrackerInput, TickStartsAPressThatMovedBeforeTheDelay) {
    wxUIActionSimulator sim;
    const wxPoint start = at(left, 40, 40);
    const wxPoint moved = start + wxPoint(10, 0);
    // The real pointer is moved away before the press begins, so the tracker gets no motion event
    // for it and has to find the distance on its own at a tick.
    sim.MouseMove(moved);
    runLoopUntil([&] { return wxGetMousePosition() == moved; }, 2s);
    RecordingHandler handler(log);
    begin(handler, start);
    // Far enough away but too early: 100 ms is half of the 200 ms checked below.
    runLoopFor(100ms);
    EXPECT_FALSE(tracker().info().started);
    ASSERT_TRUE(runLoopUntil([&] { return tracker().info().started; }, 30s));
    EXPECT_GE(tracker().elapsedMs(), 200.0);
    // The timer is there to start the drag and stops once that has happened.
    EXPECT_FALSE(tracker().isTimerRunning());
    // The reported place is that of the press and not the moved pointer, since the tracker had
    // heard of no other position.
    EXPECT_EQ(log.back(), "start " + pointText(start));
    tracker().finishDrag(true);
}

// A window that holds the pointer from its press, as a grid does, and
// begins a drag from that press: once the button is up nobody holds the
// pointer, and the next click lands on the window under it.
TEST_F(DragTrackerInput, ADragBegunByAWindowHoldingThePointerLeavesItFreeAfterTheRelease) {
    RecordingHandler handler(log);
    int leftPresses = 0;
    int rightPresses = 0;
    left->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent& event) {
        ++leftPresses;
        // The check avoids a second capture by the same window, which wxWidgets treats as an
        // error.
        if (!left->HasCapture()) left->CaptureMouse();
        // Begun while the panel holds the pointer. wxWidgets remembers the earlier holder and
        // gives the pointer back to it when the later one lets go, and that is the case tested
        // here.
        startDrag(&handler, 1, left->ClientToScreen(event.GetPosition()), nullptr);
    });
    // Releases only what is still held, because the release may be handled by the tracker and the
    // capture be gone already.
    left->Bind(wxEVT_LEFT_UP, [&](wxMouseEvent&) {
        if (left->HasCapture()) left->ReleaseMouse();
    });
    // wxWidgets expects a window that captures the pointer to handle its loss and complains if it
    // does not; there is nothing to undo here.
    left->Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
    right->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent& event) {
        ++rightPresses;
        event.Skip();
    });
    wxUIActionSimulator sim;
    auto clickAt = [&](const wxPoint& point) {
        sim.MouseMove(point);
        runLoopUntil([&] { return wxGetMousePosition() == point; }, 2s);
        sim.MouseClick();
    };
    clickAt(at(left, 40, 40));
    // Both parts are needed: before the press arrives there is no handler either, so the second
    // alone would be true too early.
    ASSERT_TRUE(runLoopUntil([&] { return leftPresses == 1 && !tracker().handler(); }, 30s));
    EXPECT_EQ(log, (std::vector<std::string>{"click", "end notDropped"})) << "a press and release in place";
    EXPECT_EQ(wxWindow::GetCapture(), nullptr) << "the drag's end hands the pointer to nobody";
    runLoopFor(50ms);
    clickAt(at(right, 60, 60));
    EXPECT_TRUE(runLoopUntil([&] { return rightPresses == 1; }, 30s)) << "the click lands where it is made";
    // A pointer still held by the left panel would have sent the second press there and made this
    // 2.
    EXPECT_EQ(leftPresses, 1);
    // Done here and not left to the fixture, because the handler is a local variable and is gone
    // before TearDown runs.
    if (tracker().handler()) tracker().finishDrag(true);
}

}  // namespace
}  // namespace vorn::gui::wx
