#pragma once
// The events through which the docking framework talks to the view windows
// it hosts, and the interface of whatever a docking drag carries. A docked
// window builds an event on its stack, hands it to a view's target, which
// passes it to the view window's event handler, and reads the answer back:
// nothing is queued.

#include "framework/core/GuardedPtr.h"
#include "framework/gui/shell/DragDrop.h"

#include <wx/event.h>
#include <wx/gdicmn.h>

class wxWindow;

#include <cstdint>
#include <vector>

namespace vorn {

class DockArea;
class DockComponent;
class DockedWindow;
class DockedWindowInfo;
struct DockLayoutRecord;

// What a docking drag carries: one or more components of one area.
class IDragDockSource : public gui::wx::IDragSource {
public:
    // notDropped: the drag was cancelled or the drop refused.
    virtual void dragEnded(bool notDropped) = 0;
    // The drag data a view offers for its window (0 for none).
    virtual int32_t dragData() = 0;
    // The components the drop moves; with peek they stay where they are.
    virtual void takeComponents(DockArea* area, bool peek, std::vector<RefCountedGuardedPtr<DockComponent>>& out) = 0;
    // Readies the source for a docking drag over area and gives the frame
    // that follows the pointer; null refuses docking (the drag then moves
    // nothing).
    virtual wxWindow* createDragFrame(DockArea* area) = 0;
    virtual void dragLayout(DockLayoutRecord& out) = 0;
    virtual bool canDockInside(const gui::wx::DragInfo& info) { return true; }
    virtual void querySource(class DockSourceQueryEvent& event) {}

    void onDragSourceEnd(bool notDropped) override { dragEnded(notDropped); }
};

class NotifyDockedWindowEvent;
class DockedWindowFlagsEvent;
class DockQueryEvent;
class DockSourceQueryEvent;
class DockInsertEvent;

wxDECLARE_EVENT(EVT_NOTIFY_DOCKED_WINDOW, NotifyDockedWindowEvent);
wxDECLARE_EVENT(EVT_DOCKED_WINDOW_FLAGS, DockedWindowFlagsEvent);
wxDECLARE_EVENT(EVT_DOCK_QUERY, DockQueryEvent);
wxDECLARE_EVENT(EVT_DOCK_SOURCE_QUERY, DockSourceQueryEvent);
wxDECLARE_EVENT(EVT_DOCK_INSERT, DockInsertEvent);

// The view was placed in a docked window (or asked to hear it again).
class NotifyDockedWindowEvent : public wxEvent {
public:
    NotifyDockedWindowEvent(DockedWindow* dockedWindow, RCPtr<DockedWindowInfo> info);
    ~NotifyDockedWindowEvent() override;
    NotifyDockedWindowEvent(const NotifyDockedWindowEvent&);
    wxEvent* Clone() const override { return new NotifyDockedWindowEvent(*this); }

    DockedWindow* dockedWindow = nullptr;
    RCPtr<DockedWindowInfo> info;
};

// The docked window's area or flags changed.
class DockedWindowFlagsEvent : public wxEvent {
public:
    explicit DockedWindowFlagsEvent(DockedWindow* dockedWindow);
    wxEvent* Clone() const override { return new DockedWindowFlagsEvent(*this); }

    DockedWindow* dockedWindow = nullptr;
};

// May the dragged data be inserted into the view, and where does the mark go
// (view coordinates)?
class DockQueryEvent : public wxEvent {
public:
    explicit DockQueryEvent(IDragDockSource* source);
    wxEvent* Clone() const override { return new DockQueryEvent(*this); }

    IDragDockSource* source = nullptr;
    bool accepted = false;
    wxRect rect{0, 0, 0, 0};
};

// The dragged view's say about its drag data, and the news of its drop.
class DockSourceQueryEvent : public wxEvent {
public:
    using Callback = int32_t (*)(void* object);
    explicit DockSourceQueryEvent(IDragDockSource* source);
    wxEvent* Clone() const override { return new DockSourceQueryEvent(*this); }

    IDragDockSource* source = nullptr;
    void* callbackObject = nullptr;
    Callback callback = nullptr;
    bool dragEntered = false;
    bool dropped = false;
    int32_t position = 0;
};

// Insert the dragged data; a skipped event makes the drop fail.
class DockInsertEvent : public wxEvent {
public:
    explicit DockInsertEvent(IDragDockSource* source);
    wxEvent* Clone() const override { return new DockInsertEvent(*this); }

    IDragDockSource* source = nullptr;
};

}  // namespace vorn
