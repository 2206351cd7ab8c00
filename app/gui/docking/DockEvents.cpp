/*
 * Defines the event types of the docking framework and the constructors that bind each event class
 * to its type; all start with window id 0 and hold plain pointers to the docked window or drag
 * source, which must outlive the event and its clones.
 */
#include "app/gui/docking/DockEvents.h"

#include "app/gui/docking/DockedWindow.h"

namespace vorn {

wxDEFINE_EVENT(EVT_NOTIFY_DOCKED_WINDOW, NotifyDockedWindowEvent);
wxDEFINE_EVENT(EVT_DOCKED_WINDOW_FLAGS, DockedWindowFlagsEvent);
wxDEFINE_EVENT(EVT_DOCK_QUERY, DockQueryEvent);
wxDEFINE_EVENT(EVT_DOCK_SOURCE_QUERY, DockSourceQueryEvent);
wxDEFINE_EVENT(EVT_DOCK_INSERT, DockInsertEvent);

NotifyDockedWindowEvent::NotifyDockedWindowEvent(DockedWindow* dockedWindow, RCPtr<DockedWindowInfo> info)
    : wxEvent(0, EVT_NOTIFY_DOCKED_WINDOW), dockedWindow(dockedWindow), info(std::move(info)) {}

// Clone() goes through this copy, so a member added to the class must be added here too, or clones
// would lose it.
NotifyDockedWindowEvent::NotifyDockedWindowEvent(const NotifyDockedWindowEvent& other)
    : wxEvent(other), dockedWindow(other.dockedWindow), info(other.info) {}

NotifyDockedWindowEvent::~NotifyDockedWindowEvent() = default;

DockedWindowFlagsEvent::DockedWindowFlagsEvent(DockedWindow* dockedWindow)
    : wxEvent(0, EVT_DOCKED_WINDOW_FLAGS), dockedWindow(dockedWindow) {}

DockQueryEvent::DockQueryEvent(IDragDockSource* source) : wxEvent(0, EVT_DOCK_QUERY), source(source) {}

DockSourceQueryEvent::DockSourceQueryEvent(IDragDockSource* source)
    : wxEvent(0, EVT_DOCK_SOURCE_QUERY), source(source) {}

DockInsertEvent::DockInsertEvent(IDragDockSource* source) : wxEvent(0, EVT_DOCK_INSERT), source(source) {}

}  // namespace vorn
