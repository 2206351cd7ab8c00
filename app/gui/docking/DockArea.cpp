/*
 * Keeps the root of a docking tree and passes most questions and orders on to its content
 * component, while searches also cover the floating ones. Changes to the content end in
 * applyGeometry, which either calls the concrete area's layoutContent or remembers the request
 * until layout is enabled again. updateLayoutLater leads to the same place through a posted
 * delegate. A process-wide list of areas, joined in the constructor and left in the destructor at
 * the latest, lets a window be looked up across all trees.
 */
#include "app/gui/docking/DockArea.h"

#include "app/gui/docking/DockEvents.h"
#include "app/gui/docking/DockedWindow.h"
#include "framework/core/MessageDelegate.h"

#include <wx/window.h>

#include <algorithm>
#include <new>

namespace vorn {

namespace {

// Never destroyed, as the docked windows' list: an area released at the
// program's exit still withdraws from it.
std::vector<DockArea*>& areaList() {
    static auto* areas = new std::vector<DockArea*>;
    return *areas;
}

// A drag source that yields exactly one existing component: docking by code
// runs the same drop road as a drag.
class ComponentDockSource : public IDragDockSource {
public:
    // Holds a reference to the component for as long as the source exists, which covers the whole
    // drop.
    explicit ComponentDockSource(DockComponent* component) : m_component(component) {}

    void dragEnded(bool) override {}
    int32_t dragData() override { return 0; }
    void takeComponents(DockArea*, bool, std::vector<RefCountedGuardedPtr<DockComponent>>& out) override {
        if (m_component) out.push_back(m_component);
    }
    wxWindow* createDragFrame(DockArea*) override { return nullptr; }
    // Leaves the caller's record as it was when there is no component.
    void dragLayout(DockLayoutRecord& out) override {
        if (DockComponent* component = m_component.get()) out = component->layout();
    }

private:
    RefCountedGuardedPtr<DockComponent> m_component;
};

}  // namespace

DockArea::DockArea(int kind) : m_kind(kind) {
    // The owner window destroys the area; releasing the last outside
    // reference must not.
    new (&m_selfReference.pointer) RCPtr<DockArea>(this);
    // The root is its own area. Code that climbs through area() must therefore test for this, as
    // archiveContext does, or it would never end.
    setArea(this);
    areaList().push_back(this);
}

DockArea::~DockArea() {
    // Done before anything is released, so a search over all areas no longer reaches this one. A
    // concrete area may have withdrawn already; the second call then finds nothing to erase.
    withdrawFromAllAreas();
    // Released from locals: a view destroyed with them meets empty lists.
    std::vector<RefCountedGuardedPtr<DockComponent>> floating;
    floating.swap(m_floating);
    RefCountedGuardedPtr<DockComponent> content;
    std::swap(content, m_content);
    // Floating components go first, then the content. Left to the end of the scope, the locals
    // would be destroyed in the opposite order.
    floating.clear();
    content.reset();
}

// Lists the content first and then the floating components, the order childAt uses, but skips
// floating entries whose component is gone.
void DockArea::getChildren(std::vector<DockComponent*>& out) {
    out.clear();
    if (DockComponent* c = m_content.get()) out.push_back(c);
    for (const RefCountedGuardedPtr<DockComponent>& f : m_floating)
        if (DockComponent* c = f.get()) out.push_back(c);
}

// Counts floating entries without asking whether their components still live, so childAt can
// return null for an index below this count.
int DockArea::childCount() const { return int(m_floating.size()) + (m_content ? 1 : 0); }

DockComponent* DockArea::childAt(int index) const {
    if (index < 0) return nullptr;
    // With content, index 0 is the content and the floating ones follow: index 2 becomes 1 and
    // gives the second floating entry. Without content, index 0 is the first floating entry.
    if (m_content) {
        if (index == 0) return m_content.get();
        --index;
    }
    return index < int(m_floating.size()) ? m_floating[size_t(index)].get() : nullptr;
}

void DockArea::applyGeometry() {
    geometryRequested();
    // Raised before the switch is tested, so that a request made while layout is disabled is kept
    // for setLayoutEnabled to serve. It is lowered only after layoutContent has returned.
    m_layoutRequested = true;
    if (!m_layoutEnabled) return;
    layoutContent();
    m_layoutRequested = false;
}

// Reaches the content only; floating components are not told from here.
void DockArea::updateFlags() {
    if (DockComponent* c = m_content.get()) c->updateFlags();
}

// Accepts null, which empties the area. The component gets its area and parent before its flags
// are updated, and listeners of the changed signal are told last, after the geometry request.
void DockArea::setContent(RefCountedGuardedPtr<DockComponent> component) {
    m_content = component;
    if (DockComponent* c = component.get()) {
        c->setArea(this);
        c->setParent(this);
        c->updateFlags();
    }
    applyGeometry();
    emitChanged();
}

// A floating child is looked for first, and its replacement goes to the end of the floating list,
// not into the old slot; a null replacement just removes the entry. The content is exchanged
// through setContent, with layout and signal. A null or unknown old child changes nothing.
void DockArea::replaceChild(RefCountedGuardedPtr<DockComponent> oldChild,
                            RefCountedGuardedPtr<DockComponent> newChild) {
    DockComponent* old = oldChild.get();
    const auto isOld = [old](const RefCountedGuardedPtr<DockComponent>& entry) { return entry.get() == old; };
    if (old && std::any_of(m_floating.begin(), m_floating.end(), isOld)) {
        std::erase_if(m_floating, isOld);
        // The parent link is cleared only if it still points here, so a component that has already
        // moved to another parent keeps its new one.
        if (old != newChild.get() && old->parent() == this) old->setParent(nullptr);
        if (newChild) m_floating.push_back(newChild);
        return;
    }
    if (old && old == m_content.get()) setContent(newChild);
}

bool DockArea::canDrop(int position, const gui::wx::DragInfo&, wxRect*) { return position == DockInside; }

bool DockArea::drop(IDragDockSource* source, int position) { return dock(source, this, position); }

void DockArea::dispose() {
    if (DockComponent* c = m_content.get()) c->dispose();
}

void DockArea::moveWindowsTo(DockedWindowList& list) {
    if (DockComponent* c = m_content.get()) c->moveWindowsTo(list);
}

// Excluding the content itself rules out its whole subtree. Floating components are not tested
// here.
DockComponent* DockArea::hitTest(int x, int y, DockComponent* excluded) {
    DockComponent* c = m_content.get();
    if (!c || c == excluded) return nullptr;
    return c->hitTest(x, y, excluded);
}

void DockArea::show(bool visible) {
    if (wxWindow* host = hostWindow()) host->Show(visible);
    if (DockComponent* c = m_content.get()) c->setVisible(visible);
}

namespace {

// Floating components first, in list order, then the content.
template <class F>
auto askFloatingThenContent(const std::vector<RefCountedGuardedPtr<DockComponent>>& floating,
                            DockComponent* content, F ask) -> decltype(ask(content)) {
    // The first answer that is not null wins. The return type follows from the callable, so the
    // same walk serves raw pointers and counted ones, and the empty braces give null for both.
    for (const RefCountedGuardedPtr<DockComponent>& f : floating)
        if (DockComponent* c = f.get())
            if (auto answer = ask(c)) return answer;
    if (content) return ask(content);
    return {};
}

}  // namespace

DockComponent* DockArea::findComponentOfInfo(DockedWindowInfo* info) {
    return askFloatingThenContent(m_floating, m_content.get(),
                                  [info](DockComponent* c) { return c->findComponentOfInfo(info); });
}

DockComponent* DockArea::findComponentOfWindow(wxWindow* target) {
    return askFloatingThenContent(m_floating, m_content.get(),
                                  [target](DockComponent* c) { return c->findComponentOfWindow(target); });
}

RCPtr<DockedWindowInfo> DockArea::findInfoByTitle(const String& title) {
    return askFloatingThenContent(m_floating, m_content.get(),
                                  [&title](DockComponent* c) { return c->findInfoByTitle(title); });
}

RCPtr<DockedWindowInfo> DockArea::findInfoById(const std::string& id) {
    return askFloatingThenContent(m_floating, m_content.get(), [&id](DockComponent* c) { return c->findInfoById(id); });
}

// Only the content has an index here: null and floating components both give -1.
int DockArea::indexOfChild(DockComponent* child) const { return child && child == m_content.get() ? 0 : -1; }

// The windows are moved to the local list before the content is dropped, so the component tree
// goes without them. The list itself ends with this call.
void DockArea::clear() {
    DockedWindowList windows;
    moveWindowsTo(windows);
    setContent(RefCountedGuardedPtr<DockComponent>());
    applyGeometry();
}

wxRect DockArea::componentToScreen(const wxRect& rect) const {
    const wxRect inWindow = componentToWindow(rect);
    wxWindow* host = hostWindow();
    if (!host) return inWindow;
    // Only the corner is converted and the size stays. With the client origin at (300,200) on the
    // screen, a corner at (10,20) in the window becomes (310,220). Without a host window the
    // window coordinates are returned unchanged.
    return wxRect(host->ClientToScreen(inWindow.GetTopLeft()), inWindow.GetSize());
}

// An installed provider has precedence, then an enclosing area is asked. An area that is its own
// area stops here with an empty value instead of calling itself again.
std::any DockArea::archiveContext(Archive& archive) {
    if (m_archiveContextProvider) return m_archiveContextProvider(archive);
    DockArea* outer = area();
    if (outer && outer != this) return outer->archiveContext(archive);
    return {};
}

wxRect DockArea::screenRect() const {
    wxWindow* host = hostWindow();
    return host ? host->GetScreenRect() : wxRect();
}

wxRect DockArea::layoutRect() const {
    wxWindow* host = hostWindow();
    return host ? host->GetRect() : wxRect();
}

// The source lives on the stack, so a drop must not keep a pointer to it past its return. The
// result is the one the target's drop gives.
bool DockArea::dockComponent(DockComponent* component, int position, DockComponent* target) {
    ComponentDockSource source(component);
    DockComponent* into = target ? target : this;
    return into->drop(&source, position);
}

void DockArea::updateLayoutLater() {
    if (m_layoutUpdateQueued) return;
    m_layoutUpdateQueued = true;
    // The delegate may run after the area has gone, so it holds a guarded pointer instead of a
    // bare this.
    GuardedPtr<DockArea> self(this);
    postDelegate([self] {
        DockArea* area = self.get();
        if (!area || !area->m_layoutUpdateQueued) return;
        // Lowered before the layout runs, so that a request made during that layout queues another
        // one instead of being lost.
        area->m_layoutUpdateQueued = false;
        area->applyGeometry();
    });
}

// This is a plain switch, not a counter: one call with true ends any number of calls with false.
// Several requests made in the meantime lead to one layout here.
void DockArea::setLayoutEnabled(bool enabled) {
    m_layoutEnabled = enabled;
    if (enabled && m_layoutRequested) applyGeometry();
}

// Like the switches below, it stores the value first and then has the flags updated, so that
// components asking the area during the update read the new value.
void DockArea::setDragDockingAllowed(bool allowed) {
    m_dragDockingAllowed = allowed;
    updateFlags();
}

void DockArea::setResizeAllowed(bool allowed) {
    m_resizeAllowed = allowed;
    updateFlags();
}

void DockArea::setCloseAllowed(bool allowed) {
    m_closeAllowed = allowed;
    updateFlags();
}

void DockArea::setAutoHideAllowed(bool allowed) {
    m_autoHideAllowed = allowed;
    updateFlags();
}

void DockArea::setSideDropFloats() {
    m_sideDropFloats = true;
    updateFlags();
}

void DockArea::setArchiveContextProvider(std::function<std::any(Archive&)> provider) {
    m_archiveContextProvider = std::move(provider);
}

// Null is ignored. Unlike setContent, this neither asks for a layout nor emits the changed signal.
void DockArea::addFloating(RefCountedGuardedPtr<DockComponent> component) {
    DockComponent* c = component.get();
    if (!c) return;
    m_floating.push_back(component);
    c->setArea(this);
    c->setParent(this);
}

// Returns the list itself, not a copy. It changes as areas come and go, so a caller whose loop may
// create or destroy areas needs a copy of its own.
const std::vector<DockArea*>& DockArea::allAreas() { return areaList(); }

void DockArea::withdrawFromAllAreas() { std::erase(areaList(), this); }

DockComponent* DockArea::findComponentOfWindowInAllAreas(wxWindow* target) {
    // A copy: a search may destroy nothing, but an area may register meanwhile.
    const std::vector<DockArea*> areas = areaList();
    for (DockArea* area : areas)
        if (DockComponent* found = area->findComponentOfWindow(target)) return found;
    return nullptr;
}

}  // namespace vorn
