/*
 * Two process-wide values, the hidden page list and the object picker, live in function-local
 * statics, and the pick-to-add commands all run through pickAndAdd. A command only chooses the
 * kind, the title, the view creator and the way of joining. pickAndAdd then shows the picker, asks
 * the creator for a view of each picked object and hands that view to the page.
 */
#include "app/gui/workspace/WorkPageSupport.h"
#include "framework/core/HookSlots.h"

#include "app/gui/docking/DockComponent.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/workspace/WorkPage.h"
#include "framework/core/Logger.h"
#include "framework/core/Translator.h"

namespace vorn {

namespace {

// Constructed on first use, so the hook slot at namespace scope and setObjectPicker can reach it
// regardless of static initialisation order.
ObjectPicker& objectPicker() {
    static ObjectPicker picker;
    return picker;
}

Session* pickSession() {
    const WorkPageHooks& hooks = workPageHooks();
    return hooks.currentSession ? hooks.currentSession() : nullptr;
}

// AddToPage goes through the page's own addWindow, PlaceOnPage through placeInPage. Only the
// channel command uses the first.
enum class Joining { AddToPage, PlaceOnPage };

bool pickAndAdd(WorkPage* page, ObjectPickKind kind, const char* title, const ObjectViewCreator& creator,
                Joining joining) {
    const ObjectPicker& picker = objectPicker();
    if (!page || !picker) return false;
    Session* session = pickSession();
    std::vector<vorncom::MetaObject*> picked;
    if (!picker(page, session, kind, tr(title), picked)) return false;
    GuardedPtr<WorkPage> alive(page);
    for (vorncom::MetaObject* object : picked) {
        if (!object || !creator) continue;
        DockedViewPtr docked = creator(session, page, object);
        if (!docked) continue;
        // A creator can run code that destroys the page, so the guard is asked again for each view
        // before the page is touched.
        if (!alive) {
            // The page went while the views were made.
            destroyDockedWindow(docked.get());
            continue;
        }
        if (joining == Joining::AddToPage)
            page->addWindow(docked.get());
        else
            placeInPage(page, docked.get());
    }
    // True reports the confirmed picker, not the number of views: with three objects picked, one
    // of them null and one refused by the creator, one view is added and the answer is still true.
    return true;
}

DockedViewPtr logMapControl(Session* session, wxWindow* parent, vorncom::MetaObject* object) {
    return createLogMapControlView(session, parent, object);
}

// Fits createSliceViewForObject, which takes two more arguments, to the ObjectViewCreator
// signature.
DockedViewPtr sliceView(Session* session, wxWindow* parent, vorncom::MetaObject* object) {
    return createSliceViewForObject(session, parent, object, -1, -1);
}

}  // namespace

// ---- hidden pages ----

HiddenWorkPages& hiddenPages() {
    static HiddenWorkPages pages;
    return pages;
}

int removeHiddenPage(WorkPage* page) { return hiddenPages().remove(page); }

void pushHiddenPage(HiddenWorkPages::iterator position, WorkPage* page) { hiddenPages().insert(position, page); }

void logUnloadingTab(const String& title) { logging::info(tr("Unloading tab: ") + title); }

// ---- children ----

void visitChildren(DockComponent* component, const std::function<bool(DockComponent*)>& visit) {
    if (!component || !visit) return;
    // The count is read once, so a visit that adds or removes children must answer false straight
    // after, or the remaining indices no longer match.
    const int count = component->childCount();
    for (int i = 0; i < count; ++i) {
        DockComponent* child = component->childAt(i);
        if (child && !visit(child)) return;
    }
}

// ---- pick to add ----

void setObjectPicker(ObjectPicker picker) { objectPicker() = std::move(picker); }

namespace {
// The lambda looks at the picker when it is called, so it reports the state at that moment.
const vorn::HookSlot kHookSlotObjectPicker("ObjectPicker", [] { return bool(objectPicker()); });
}  // namespace

bool pickChannelsAndAddViews(WorkPage* page, const ObjectViewCreator& creator) {
    return pickAndAdd(page, ObjectPickKind::Channels, "Pick Channel(s)", creator, Joining::AddToPage);
}

bool pickLogMapsAndAddControls(WorkPage* page) {
    return pickAndAdd(page, ObjectPickKind::LogMaps, "Pick Log Map(s)", &logMapControl, Joining::PlaceOnPage);
}

bool pickLogMapsAndAddViews(WorkPage* page, const ObjectViewCreator& creator) {
    return pickAndAdd(page, ObjectPickKind::LogMaps, "Pick Log Map(s)", creator, Joining::PlaceOnPage);
}

bool pickLogMapsAndAddSliceViews(WorkPage* page) {
    return pickAndAdd(page, ObjectPickKind::LogMaps, "Pick Log Map(s)", &sliceView, Joining::PlaceOnPage);
}

bool pickLogMapTargetsAndAddViews(WorkPage* page, const ObjectViewCreator& creator) {
    return pickAndAdd(page, ObjectPickKind::LogMapTargets, "Pick Log Map Target(s)", creator, Joining::PlaceOnPage);
}

bool pickLogMapTargetsAndAddSliceViews(WorkPage* page) {
    return pickAndAdd(page, ObjectPickKind::LogMapTargets, "Pick Log Map Target(s)", &sliceView,
                      Joining::PlaceOnPage);
}

}  // namespace vorn
