#pragma once
// The one tracker behind every drag inside the program (tab reordering,
// sidebar rows, dragged grid rows and names). The window where the button
// went down hands it a handler that runs the drag and, optionally, the object
// being dragged; the tracker captures the mouse (on the application's top
// window, or on the running modal dialog for a press inside it), decides
// when a press has become a drag, tells the windows under the pointer that a
// drag entered or left them and ends the drag on release, Escape or a lost
// capture. Data goes between windows as wxDataObjects, not through the
// system's drag and drop.
// All points are screen coordinates. GUI thread only.
#include "framework/core/String.h"

#include <wx/dnd.h>
#include <wx/event.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace vorn::gui::wx {

class IDragSource;

struct DragInfo {
    wxPoint position{-1, -1};
    wxPoint startPosition{-1, -1};
    // 1 left, 2 middle, 3 right; 0: any button ends the drag; -1 idle.
    int32_t button = -1;
    IDragSource* source = nullptr;
    // The mouse event being handled during motion and button-up handling.
    wxMouseEvent* mouseEvent = nullptr;
    bool moved = false;
    bool started = false;
};

class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void onDragStart(const wxPoint& /*point*/) {}
    virtual void onDragMove(const wxPoint& /*point*/) {}
    // True when something was dropped.
    virtual bool onDrop(bool /*cancelled*/, const wxPoint& /*point*/) { return false; }
    // The last call of every drag, started or not.
    virtual void onDragEnd(bool /*notDropped*/, const wxPoint& /*point*/) {}
    // True starts the drag at the first movement, without thresholds.
    virtual bool isImmediateDrag(const wxPoint& /*point*/) { return false; }
    // Released before the press became a drag.
    virtual void onClick(const wxPoint& /*point*/) {}

    bool isDragging() const;
};

class IDragSource {
public:
    virtual ~IDragSource() = default;
    virtual void onDragSourceEnd(bool notDropped) = 0;
    // Owned by the source.
    virtual wxDataObject* dataObject() { return nullptr; }

    // Whether dataObject offers the registered format of that name.
    bool hasFormat(const String& formatName);
};

class DragDropEvent : public wxEvent {
public:
    DragDropEvent(DragInfo* info, wxEventType type) : wxEvent(0, type), m_info(info) {
        m_propagationLevel = wxEVENT_PROPAGATE_NONE;
    }
    wxEvent* Clone() const override { return new DragDropEvent(*this); }
    wxEventCategory GetEventCategory() const override { return wxEVT_CATEGORY_UI; }

    DragInfo* info() const { return m_info; }
    wxDragResult result() const { return m_result; }
    void setResult(wxDragResult result) { m_result = result; }

private:
    DragInfo* m_info;
    wxDragResult m_result = wxDragNone;
};

wxDECLARE_EVENT(EVT_DRAG_ENTER, DragDropEvent);
wxDECLARE_EVENT(EVT_DRAG_LEAVE, DragDropEvent);
// Defined for drop targets; the tracker itself does not raise these two.
wxDECLARE_EVENT(EVT_DRAG_OVER, DragDropEvent);
wxDECLARE_EVENT(EVT_DRAG_DROP, DragDropEvent);

class DragEventHandler : public wxEvtHandler {
public:
    static constexpr int kStartDelayMs = 200;
    static constexpr int kTickMs = 50;
    static constexpr int kMinDragDistance = 4;

    static DragEventHandler& instance();
    ~DragEventHandler() override;

    // Ignored while a drag runs. Throws vorn::Exception when the tracker is
    // already in the tracking window's handler chain.
    void startDrag(IDragHandler* handler, int button, const wxPoint& start, IDragSource* source);
    void finishDrag(bool cancelled);

    IDragHandler* handler() const { return m_handler; }
    const DragInfo& info() const { return m_info; }
    wxWindow* attachedWindow() const { return m_window.get(); }
    wxWindow* dropTarget() const { return m_dropTarget; }
    bool isTimerRunning() const { return m_timer.IsRunning(); }

    // The threshold distances: the system's drag metrics, at least 4.
    static wxSize dragDistance();
    // The start test, public so that a test can drive it at a chosen time.
    void checkDragStart(const wxPoint& point);
    // Milliseconds since startDrag; tests may shift the clock forward.
    double elapsedMs() const;
    void addElapsedForTest(double ms) { m_elapsedOffset += ms; }
    // The tick handler's work, callable directly by tests.
    void tick();

private:
    DragEventHandler();
    void onMotion(wxMouseEvent& event);
    void onButtonUp(wxMouseEvent& event);
    void onDoubleClick(wxMouseEvent& event);
    // A left click ended on the top window: a second press that comes there
    // before the pointer's grab is gone belongs to the clicked window.
    void watchSecondPress(wxWindow* top, wxWindow* clicked, const wxPoint& screen);
    static wxWindow* handlerWindowAt(IDragHandler* handler, const wxPoint& screen);
    static wxWindow* trackingWindowFor(IDragHandler* handler);
    void stopWatchingSecondPress();
    void onSecondPress(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void onKeyUp(wxKeyEvent& event);
    void onTimer(wxTimerEvent& event);
    void onTargetDestroyed(wxWindowDestroyEvent& event);
    void setDropTarget(wxWindow* window);
    wxPoint toScreen(const wxMouseEvent& event) const;
    void releaseCapture();

    DragInfo m_info;
    IDragHandler* m_handler = nullptr;
    wxWeakRef<wxWindow> m_window;
    wxTimer m_timer;
    wxStopWatch m_stopwatch;
    double m_elapsedOffset = 0;
    wxWindow* m_dropTarget = nullptr;
    wxWeakRef<wxWindow> m_clickTop;
    wxWeakRef<wxWindow> m_clicked;
    wxPoint m_clickAt;
    wxLongLong m_clickTime;

    wxDECLARE_EVENT_TABLE();
};

// The window under a screen point, as wxFindWindowAtPoint finds it (a
// shown window's last child first, a notebook's selected page before all),
// asking the X server for each parent's place on the screen once per look
// instead of once for every child: each question is a round trip to the
// server, and a drag looks at every window at every motion.
wxWindow* windowAtScreenPoint(const wxPoint& screen);

void startDrag(IDragHandler* handler, int button, const wxPoint& start, IDragSource* source);
// Ends the running drag as a release.
void endDrag();
// Copies the data of from into to, in the first format to accepts, trying
// to's preferred format first and otherwise from's order.
bool transferData(wxDataObject* from, wxDataObject* to);
// 1 left, 2 middle, 3 right down, else 0.
int mouseButtonOf(const wxMouseEvent& event);

}  // namespace vorn::gui::wx
