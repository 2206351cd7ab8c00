#pragma once
// What work pages share beyond one page: the process-wide list of hidden
// pages that still hold their windows (the unloading of tabs rests on it),
// the log line of an unloaded tab, the walk over a dock component's
// children, and the commands that add one view for each ECU object the user
// picks in an object picker.
//
// The object pickers belong to the object browser above this layer; they
// come through setObjectPicker, and without one every pick-to-add command
// answers false and adds nothing. GUI thread only.

#include "app/base/workspace/HiddenPages.h"
#include "app/gui/workspace/ViewCreation.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <functional>
#include <vector>

class Session;
class wxWindow;

namespace vorncom {
class MetaObject;
}

namespace vorn {

class DockComponent;
class WorkPage;

// ---- hidden pages ----

using HiddenWorkPages = HiddenPageList<GuardedPtr<WorkPage>>;
// Only the work page's show and hide handling and its destructor change it.
HiddenWorkPages& hiddenPages();
// Removes every entry of the page; how many there were.
int removeHiddenPage(WorkPage* page);
// Inserts the page before position (the work page passes the front).
void pushHiddenPage(HiddenWorkPages::iterator position, WorkPage* page);
// One information line "Unloading tab: " and the title in the diagnostic
// log; nothing without a log.
void logUnloadingTab(const String& title);

// ---- children ----

// Calls visit for each child of the component in order, skipping null
// children, until visit answers false.
void visitChildren(DockComponent* component, const std::function<bool(DockComponent*)>& visit);

// ---- pick to add ----

enum class ObjectPickKind { Channels, LogMaps, LogMapTargets };

// Shows the modal picker of that kind and title over the session's objects;
// on OK fills picked in the picker's order and answers true.
using ObjectPicker = std::function<bool(wxWindow* parent, Session* session, ObjectPickKind kind, const String& title,
                                        std::vector<vorncom::MetaObject*>& picked)>;
void setObjectPicker(ObjectPicker picker);

// Makes a docked window of the object's view on the parent (the page), or
// null.
using ObjectViewCreator = std::function<DockedViewPtr(Session* session, wxWindow* parent, vorncom::MetaObject* object)>;

// Each shows its picker parented to the page for the current session, adds
// one view per picked object in the picker's order (an object the creator
// makes nothing for is skipped) and answers whether the picker was
// confirmed. Channel views join with the page's title-bar and border
// switches in free space; the others are placed as the page places new
// windows.
bool pickChannelsAndAddViews(WorkPage* page, const ObjectViewCreator& creator);
bool pickLogMapsAndAddControls(WorkPage* page);
bool pickLogMapsAndAddViews(WorkPage* page, const ObjectViewCreator& creator);
bool pickLogMapsAndAddSliceViews(WorkPage* page);
bool pickLogMapTargetsAndAddViews(WorkPage* page, const ObjectViewCreator& creator);
bool pickLogMapTargetsAndAddSliceViews(WorkPage* page);

}  // namespace vorn
