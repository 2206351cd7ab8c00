/*
 * Runs the docking workspace as one panel: a sizer adapter holding the docking tree sits in the
 * middle, four auto-hide strips lie round it, and a flyout may lie over it. Tree changes come in
 * through dock, setAutoHide, serialize and clear, which move components between the tree, the
 * strips and the floating list and then lay out again. The flyout is opened by showAutoHidePanel
 * and closed by the timer, a mouse press elsewhere or a change of the strips. Layout and size
 * events place it anew, and m_regionRect records the area it leaves free. A docking drag runs from
 * onDragStart through onDragMove to onDrop, with the drop controller holding the current target.
 */
#include "app/gui/docking/WorkspaceDockArea.h"

#include "app/gui/docking/DockAutoHidePanel.h"
#include "app/gui/docking/DockAutoHideStrip.h"
#include "app/gui/docking/DockDocument.h"
#include "app/gui/docking/DockDrop.h"
#include "app/gui/docking/DockEvents.h"
#include "app/gui/docking/DockSizerAdapter.h"
#include "app/gui/docking/DockSplitter.h"
#include "app/gui/docking/DockedWindow.h"
#include "framework/core/Archive.h"
#include "framework/core/MessageDelegate.h"

#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

namespace vorn {

namespace {

// The order of m_strips: the entry at index i must be the side for which stripIndex returns i,
// because strip() looks the strips up that way.
constexpr int kStripOrder[4] = {DockLeft, DockTop, DockRight, DockBottom};

int stripIndex(int side) {
    switch (side) {
        case DockLeft: return 0;
        case DockTop: return 1;
        case DockRight: return 2;
        case DockBottom: return 3;
        default: return -1;
    }
}

// Double-click events have types of their own and do not count as a press here.
bool isButtonPress(wxEventType type) {
    return type == wxEVT_LEFT_DOWN || type == wxEVT_MIDDLE_DOWN || type == wxEVT_RIGHT_DOWN;
}

// The mouse position of the last flyout check, for the whole program.
wxPoint& lastWatchedMouse() {
    static wxPoint point(-1, -1);
    return point;
}

}  // namespace

// Cuts the flyout's strip off its side of the layout. With a layout of 800 x 600 at (0, 0) and a
// flyout 200 wide, DockLeft gives x = 200 and width 600, while DockRight gives width 600 and
// leaves x at 0.
wxRect workspaceRegionRect(const wxRect& layout, int side, const wxSize& flyout) {
    wxRect r = layout;
    switch (side) {
        case DockTop:
            r.height -= flyout.y;
            r.y += flyout.y;
            break;
        case DockLeft:
            r.width -= flyout.x;
            r.x += flyout.x;
            break;
        case DockRight: r.width -= flyout.x; break;
        case DockBottom: r.height -= flyout.y; break;
        default: return wxRect();
    }
    return r;
}

WorkspaceDockArea::WorkspaceDockArea(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "WorkspaceDockArea"),
      DockArea(Workspace),
      m_autoHideTimer(this, 0) {
    // When wxWidgets is set to send idle events only to windows that ask for them, this style is
    // the request; without it watchFlyout would then not run.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    // The strips must exist before the sizers are filled, since strip() reads them from the array.
    // They stay hidden until they get a tab.
    for (int i = 0; i < 4; ++i) {
        m_strips[size_t(i)] = new DockAutoHideStrip(this, this, kStripOrder[i]);
        m_strips[size_t(i)]->Hide();
    }
    m_sizerAdapter = new DockWxSizerAdapter;
    // The left and right strips span the full height, and the top and bottom ones fit between
    // them. Only the middle column and the adapter have proportion 1, so they take all spare
    // space.
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* rows = new wxBoxSizer(wxVERTICAL);
    columns->Add(strip(DockLeft), 0, wxEXPAND);
    columns->Add(rows, 1, wxEXPAND);
    columns->Add(strip(DockRight), 0, wxEXPAND);
    rows->Add(strip(DockTop), 0, wxEXPAND);
    rows->Add(m_sizerAdapter, 1, wxEXPAND);
    rows->Add(strip(DockBottom), 0, wxEXPAND);
    SetSizer(columns);

    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { closeAutoHidePanel(true); });
    Bind(wxEVT_SIZE, &WorkspaceDockArea::onSize, this);
    Bind(wxEVT_IDLE, &WorkspaceDockArea::onIdle, this);
    m_appListener = gui::wx::App::Listener{this, &WorkspaceDockArea::onAppEvent};
    // Without an App instance nothing is registered, and the flag tells the destructor not to
    // remove a listener that was never added.
    if (gui::wx::App* app = gui::wx::App::instancePointer()) {
        app->addListener(m_appListener);
        m_listenerRegistered = true;
    }
}

WorkspaceDockArea::~WorkspaceDockArea() {
    // A running drag is finished first, while the drop controller and the rest of the area still
    // exist.
    if (isDragging()) gui::wx::DragEventHandler::instance().finishDrag(true);
    m_dropController.reset();
    // The listener carries a raw pointer to this area, so it must be gone before the area is. The
    // App may have ended earlier, hence the second look at its instance pointer.
    if (m_listenerRegistered)
        if (gui::wx::App* app = gui::wx::App::instancePointer()) app->removeListener(m_appListener);
    m_listenerRegistered = false;
    m_autoHideTimer.Stop();
    if (m_flyout) {
        // The panel inside goes home before the tree is torn down.
        m_flyout->Destroy();
        m_flyout = nullptr;
    }
    // Strips and tree are emptied here because the strip windows and the sizer adapter still
    // exist; the wxWindow base destroys them only after this body.
    for (DockAutoHideStrip* s : m_strips) s->clear();
    setContent(RefCountedGuardedPtr<DockComponent>());
}

DockAutoHideStrip* WorkspaceDockArea::strip(int side) const {
    const int index = stripIndex(side);
    return index < 0 ? nullptr : m_strips[size_t(index)];
}

// ---- area ----

void WorkspaceDockArea::serialize(Archive& ar) {
    // Reading replaces the tree, so the strips drop the old components first. While m_reading is
    // set, setAutoHide does nothing and reports success; the flag is cleared on an exception too,
    // or auto-hiding would stay switched off.
    const bool reading = ar.isLoading();
    if (reading)
        for (DockAutoHideStrip* s : m_strips) s->clear();
    m_reading = reading;
    try {
        DockArea::serialize(ar);
    } catch (...) {
        m_reading = false;
        throw;
    }
    m_reading = false;
    if (!reading) return;
    // Only the complete tree shows which components are auto-hidden and on which side, so the
    // strips are filled in a pass of their own after the read.
    std::vector<DockComponent*> all;
    collectDescendants(all);
    for (DockComponent* c : all)
        if (c && c->state() == DockState::AutoHide) restoreAutoHide(c);
    applyGeometry();
}

void WorkspaceDockArea::restoreAutoHide(DockComponent* component) {
    if (!component || component->state() != DockState::AutoHide) return;
    if (DockAutoHideStrip* s = strip(component->dockSide())) s->add(component);
}

void WorkspaceDockArea::setContent(RefCountedGuardedPtr<DockComponent> component) {
    // The adapter gets the raw pointer first, since the next line moves the reference away.
    if (m_sizerAdapter) m_sizerAdapter->setContent(component.get());
    DockArea::setContent(std::move(component));
}

void WorkspaceDockArea::clear() {
    // The flyout shows a component of the tree, so it is closed before the base class clears that
    // tree.
    closeAutoHidePanel(false);
    DockArea::clear();
    for (DockAutoHideStrip* s : m_strips) s->clear();
    updateStrips();
}

// The same rectangle as layoutRect in screen coordinates: the place of the docking tree without
// the strips.
wxRect WorkspaceDockArea::screenRect() const {
    if (!m_sizerAdapter) return GetScreenRect();
    const wxRect r(m_sizerAdapter->GetPosition(), m_sizerAdapter->GetSize());
    return wxRect(ClientToScreen(r.GetTopLeft()), r.GetSize());
}

wxRect WorkspaceDockArea::layoutRect() const {
    if (!m_sizerAdapter) return GetClientRect();
    return wxRect(m_sizerAdapter->GetPosition(), m_sizerAdapter->GetSize());
}

// Takes the source's first component and puts it beside target, or beside the whole content when
// target is null or the area itself. DockInside is accepted only for the area. Returns false when
// the position does not fit, the source yields nothing or the window would be docked to itself.
bool WorkspaceDockArea::dock(IDragDockSource* source, DockComponent* target, int position) {
    if (!source) return false;
    const bool toArea = !target || target == this;
    const bool side = position >= DockTop && position <= DockBottom;
    if (!side && !(position == DockInside && toArea)) return false;
    wxWindowUpdateLocker freeze(this);
    DockComponent* effective = toArea ? content() : target;
    // With no neighbour to split, the code below makes the window the content of a new root
    // splitter.
    if (position == DockInside) effective = nullptr;
    std::vector<RefCountedGuardedPtr<DockComponent>> list;
    source->takeComponents(this, false, list);
    if (list.empty() || !list.front()) return false;
    RefCountedGuardedPtr<DockComponent> moved = list.front();
    DockComponent* c = moved.get();
    if (c == effective) return false;
    // The document takes no state of its own: beside it a window is docked.
    const DockState newState = toArea || dynamic_cast<DockDocument*>(target) ? DockState::Docked : target->state();
    if (isAutoHidden(c)) removeAutoHide(c);
    // The reference in moved keeps the component alive while its old parent lets go of it.
    if (DockComponent* parent = c->parent()) parent->replaceChild(moved, RefCountedGuardedPtr<DockComponent>());
    // In this mode a side drop makes the window float instead of splitting the target; documents
    // are exempt and are still docked.
    if (side && sideDropFloats() && !dynamic_cast<DockDocument*>(c)) {
        c->setParent(this);
        c->setArea(this);
        c->setState(DockState::Floating);
        addFloating(moved);
        dispose();
        emitChanged();
        return true;
    }
    RefCountedGuardedPtr<DockComponent> splitter(createDockSplitter());
    splitter->setArea(this);
    if (effective) {
        // Holds the target while the splitter takes its place in the parent, until the splitter
        // has it as content. A target that is the root has no parent but the area, so there the
        // splitter becomes the content.
        RefCountedGuardedPtr<DockComponent> old(effective);
        DockComponent* parent = effective->parent();
        if (parent && parent != this)
            parent->replaceChild(old, splitter);
        else
            setContent(splitter);
        splitter->setContent(old);
        // The splitter takes the target's place, so the split shares that.
        const DockLayoutRecord& place = old->layout();
        splitter->setGeometry(place.horz.position, place.vert.position, place.horz.size, place.vert.size, 0);
        static_cast<DockSplitter*>(splitter.get())->split(moved, position);
        if (c->state() != newState) c->setState(newState);
    } else {
        setContent(splitter);
        splitter->setContent(moved);
        if (c->state() != DockState::Docked) c->setState(DockState::Docked);
    }
    c->setVisible(true);
    c->activate();
    applyGeometry();
    dispose();
    emitChanged();
    return true;
}

// Moves a component into the strip of its dock side, or takes it out again. Switching on is
// harmless to repeat, and a side without a strip changes nothing; both return true.
bool WorkspaceDockArea::setAutoHide(DockComponent* component, bool on, bool restoreState) {
    if (!component) return false;
    // A layout being read fills the strips once it is complete.
    if (m_reading) return true;
    wxWindowUpdateLocker freeze(this);
    if (!on) {
        closeAutoHidePanel(false);
        removeAutoHide(component);
        // The state goes back to docked only on request, and only from AutoHide, so a state set
        // meanwhile is not overwritten.
        if (restoreState && component->state() == DockState::AutoHide) component->setState(DockState::Docked);
        applyGeometry();
        return true;
    }
    if (isAutoHidden(component)) return true;
    const int side = component->dockSide();
    DockAutoHideStrip* s = strip(side);
    if (!s) return true;
    // The size is recorded before the strip, the new state and the layout can change the
    // component's place.
    component->rememberAutoHideSize();
    // Sizers give hidden windows no room, so the strip has to be visible before the layout below.
    if (!s->IsShown()) s->Show();
    s->add(component);
    if (component->state() != DockState::AutoHide) component->setState(DockState::AutoHide);
    applyGeometry();
    // The qualified call runs the sizers without the flyout update that this class's Layout()
    // adds; the flyout is opened afterwards, on the finished layout.
    wxPanel::Layout();
    Refresh();
    Update();
    showAutoHidePanel(component, side, false);
    return true;
}

// With animation this only starts the slide back, and m_flyout stays set. A further call during
// the slide is ignored, so the timer and a mouse press cannot restart it. Without animation the
// flyout is gone on return.
void WorkspaceDockArea::closeAutoHidePanel(bool animate) {
    if (m_flyout) {
        if (animate) {
            if (m_flyout->animation() != DockAutoHidePanel::SlidingBack) m_flyout->slideIn();
        } else {
            destroyFlyout();
        }
    }
    updateWindowRegion();
}

void WorkspaceDockArea::destroyFlyout() {
    // The member is cleared before Destroy, so code reached from the teardown finds no open
    // flyout.
    DockAutoHidePanel* flyout = m_flyout;
    m_flyout = nullptr;
    m_autoHideTimer.Stop();
    if (flyout) flyout->Destroy();
}

// Closes the flyout whichever component it shows, and asks every strip, so the caller need not
// know which one holds the component.
void WorkspaceDockArea::removeAutoHide(DockComponent* component) {
    closeAutoHidePanel(false);
    for (DockAutoHideStrip* s : m_strips) s->remove(component);
    applyGeometry();
}

bool WorkspaceDockArea::isAutoHidden(DockComponent* component) {
    for (DockAutoHideStrip* s : m_strips)
        if (s->contains(component)) return true;
    return false;
}

bool WorkspaceDockArea::isAutoHidePanelShowing(DockComponent* component) {
    return m_flyout && component && m_flyout->component() == component;
}

void WorkspaceDockArea::startAutoHideTimer(int ms) { m_autoHideTimer.StartOnce(ms); }

// Unlike startAutoHideTimer it leaves a running timer alone: a mouse that leaves at 0 ms and moves
// again at 800 ms still gets the close at 1500 ms.
void WorkspaceDockArea::startCloseCountdown() {
    if (!m_autoHideTimer.IsRunning()) m_autoHideTimer.StartOnce(kCloseCountdownMs);
}

bool WorkspaceDockArea::isFlyoutOnSide(int side) const { return m_flyout && m_flyout->side() == side; }

void WorkspaceDockArea::showAutoHidePanel(DockComponent* component, int side, bool animate) {
    if (m_flyout && m_flyout->component() == component) {
        // For a component already shown the countdown begins afresh; without Stop,
        // startCloseCountdown would leave the old one running.
        m_autoHideTimer.Stop();
        startCloseCountdown();
        return;
    }
    destroyFlyout();
    if (!component || !GetParent()) return;
    // Opening a flyout should leave the focus where it was. The weak reference turns null if that
    // window is destroyed in between. The focus is read after the old flyout is gone, so it cannot
    // name a window inside it.
    wxWindow* focus = wxWindow::FindFocus();
    wxWeakRef<wxWindow> focusRef(focus);
    {
        // The parent is frozen rather than this panel because the flyout is created as the
        // parent's child.
        wxWindowUpdateLocker freeze(GetParent());
        m_flyout = new DockAutoHidePanel(GetParent(), this, side, component);
        m_flyout->Raise();
        m_autoHideTimer.Stop();
        if (animate)
            m_flyout->slideOut();
        else
            m_flyout->Show();
    }
    if (wxWindow* back = focusRef.get()) back->SetFocus();
    updateWindowRegion();
}

// ---- layout ----

void WorkspaceDockArea::geometryRequested() {
    deferAutohideFlyoutUpdate();
    updateStrips();
}

void WorkspaceDockArea::layoutContent() {
    if (!m_sizerAdapter) return;
    const wxSize adapterMin = m_sizerAdapter->CalcMin();
    const wxSize panelMin = GetMinSize();
    if (panelMin.x < adapterMin.x || panelMin.y < adapterMin.y) SetMinSize(adapterMin);
    wxPanel::Layout();
    if (DockComponent* c = content()) DockArea::layout() = c->layout();
    Refresh();
    updateFlyoutGeometry();
}

// The flyout is a sibling and in none of this panel's sizers, so a layout pass has to place it
// separately.
bool WorkspaceDockArea::Layout() {
    const bool done = wxPanel::Layout();
    updateFlyoutGeometry();
    return done;
}

void WorkspaceDockArea::onSize(wxSizeEvent& event) {
    deferAutohideFlyoutUpdate();
    {
        wxWindowUpdateLocker freeze(this);
        if (GetAutoLayout()) wxPanel::Layout();
        event.Skip();
        // The area takes over the content's layout record, then replaces its positions and sizes
        // with the client rectangle; only the remaining fields come from the content.
        if (DockComponent* c = content()) DockArea::layout() = c->layout();
        const wxRect client = GetClientRect();
        DockArea::layout().horz.position = client.x;
        DockArea::layout().vert.position = client.y;
        DockArea::layout().horz.size = client.width;
        DockArea::layout().vert.size = client.height;
    }
    updateFlyoutGeometry();
}

// A strip is visible only with at least one tab, and never while the docked windows are switched
// off.
void WorkspaceDockArea::updateStrips() {
    for (DockAutoHideStrip* s : m_strips) {
        s->Show(m_dockedWindowsShown && s->tabCount() > 0);
        s->Refresh();
    }
    updateWindowRegion();
}

// Raises the flyout once pending events have run. The flag folds several requests into one
// delegate, and the guarded pointer covers an area destroyed before the delegate runs.
void WorkspaceDockArea::deferAutohideFlyoutUpdate() {
    if (m_flyout) m_flyout->Refresh();
    if (m_flyoutUpdateQueued) return;
    m_flyoutUpdateQueued = true;
    GuardedPtr<DockArea> self(this);
    postDelegate([self] {
        auto* area = static_cast<WorkspaceDockArea*>(self.get());
        if (!area) return;
        // Cleared before the raise, so a request made during it queues a new update.
        area->m_flyoutUpdateQueued = false;
        if (area->m_flyout) {
            area->m_flyout->Raise();
            area->m_flyout->Refresh();
        }
    });
}

void WorkspaceDockArea::updateFlyoutGeometry() {
    if (m_flyout) {
        m_flyout->place();
        deferAutohideFlyoutUpdate();
    }
    updateWindowRegion();
}

void WorkspaceDockArea::updateWindowRegion() {
    // Child windows have no window regions here: the rectangle is kept so
    // that the panel leaves the flyout's place alone, and the flyout stays
    // above the panel by being raised.
    wxRect wanted;
    if (m_flyout) wanted = workspaceRegionRect(layoutRect(), m_flyout->side(), m_flyout->GetSize());
    if (wanted == m_regionRect) return;
    m_regionRect = wanted;
}

// Switches between the full workspace and the document alone. Hiding closes the flyout at once and
// limits the adapter to the document; showing lifts that limit.
void WorkspaceDockArea::setDockedWindowsShown(bool shown) {
    if (shown == m_dockedWindowsShown) return;
    m_dockedWindowsShown = shown;
    if (!shown) closeAutoHidePanel(false);
    if (m_sizerAdapter) m_sizerAdapter->setExclusive(shown ? nullptr : document());
    std::vector<DockComponent*> children;
    if (DockComponent* c = content()) {
        // The side windows leave the screen with their tree: only the
        // document is laid out while they are off.
        c->setVisible(shown);
        if (DockComponent* doc = document(); doc && !shown) doc->setVisible(true);
    }
    applyGeometry();
}

bool WorkspaceDockArea::showDockedWindow(wxWindow* window, bool activate) {
    DockComponent* hit = nullptr;
    int side = DockNone;
    for (DockAutoHideStrip* s : m_strips)
        if (DockComponent* c = s->findComponentOfWindow(window)) {
            hit = c;
            side = s->side();
            break;
        }
    // A floating window needs no flyout and no docked tree, so a hit here ends the call before
    // either is touched.
    for (const RefCountedGuardedPtr<DockComponent>& f : floatingComponents()) {
        DockComponent* c = f.get();
        if (c && c->findInfo(window)) {
            c->setVisible(true);
            return true;
        }
    }
    bool result = false;
    if (hit) {
        showAutoHidePanel(hit, side, true);
        if (activate)
            hit->activate();
        else
            SetFocus();
        result = true;
    }
    if (DockComponent* c = content()) result = c->activateWindow(window);
    applyGeometry();
    return result;
}

// ---- docking drags ----

void WorkspaceDockArea::onDragStart(const wxPoint& point) {
    const gui::wx::DragInfo& info = gui::wx::DragEventHandler::instance().info();
    auto* source = dynamic_cast<IDragDockSource*>(info.source);
    wxWindow* frame = source ? source->createDragFrame(this) : nullptr;
    setCurrentDragFrame(frame);
    // Without a frame the drag goes on but does nothing here: onDragMove returns early, and onDrop
    // finds no controller.
    if (!frame) return;
    moveCurrentDragFrame(point);
    m_dropController = std::make_unique<DockDropController>(this);
    // The first check runs at once, so a drop without any movement already has its target.
    m_dropController->dragOver(info);
}

void WorkspaceDockArea::onDragMove(const wxPoint& point) {
    if (!currentDragFrame()) return;
    moveCurrentDragFrame(point);
    if (m_dropController) m_dropController->dragOver(gui::wx::DragEventHandler::instance().info());
}

bool WorkspaceDockArea::onDrop(bool cancelled, const wxPoint&) {
    destroyCurrentDragFrame();
    std::unique_ptr<DockDropController> controller = std::move(m_dropController);
    if (cancelled || !controller) return false;
    // Target and position are copied out before the controller goes, and the reference keeps the
    // target alive. The controller is released before the drop changes the tree it was examining.
    RefCountedGuardedPtr<DockComponent> target(controller->hintTarget());
    const int position = controller->hintPosition();
    controller.reset();
    DockComponent* into = target.get();
    auto* source = dynamic_cast<IDragDockSource*>(gui::wx::DragEventHandler::instance().info().source);
    if (!into || !source) return false;
    wxWindowUpdateLocker freeze(this);
    return into->drop(source, position);
}

void WorkspaceDockArea::onDragEnd(bool, const wxPoint&) {
    m_dropController.reset();
    dispose();
    applyGeometry();
}

// ---- watching the flyout ----

void WorkspaceDockArea::onIdle(wxIdleEvent& event) {
    event.Skip();
    watchFlyout();
}

// Decides whether the open flyout stays. Focus inside it stops the countdown; otherwise a mouse
// move is needed for a new decision, so a countdown runs on under a still mouse.
void WorkspaceDockArea::watchFlyout() {
    if (!m_flyout) return;
    wxWindow* focus = wxWindow::FindFocus();
    if (focus && (focus == m_flyout || m_flyout->IsDescendant(focus))) {
        m_autoHideTimer.Stop();
        return;
    }
    const wxPoint mouse = wxGetMousePosition();
    if (mouse == lastWatchedMouse()) return;
    lastWatchedMouse() = mouse;
    DockComponent* underMouse = nullptr;
    for (DockAutoHideStrip* s : m_strips)
        if (s->IsShown() && (underMouse = s->componentAt(mouse))) break;
    DockComponent* shown = m_flyout->component();
    DockedWindow* window = shown ? shown->asDockedWindow() : nullptr;
    const bool focused = window && window->isFocused();
    // The countdown starts only if all three hold: the window lacks focus, the mouse is not on its
    // own tab and it is not over the flyout. Resting on another component's tab therefore counts
    // as having left.
    if (!focused && underMouse != shown && !m_flyout->GetScreenRect().Contains(mouse)) {
        startCloseCountdown();
        return;
    }
    m_autoHideTimer.Stop();
}

// Watches presses anywhere in the program and slides the flyout back when one lands outside it; a
// press whose event object is no window counts as outside. Every path returns -1, the value with
// which wxWidgets event filters let an event go on.
int WorkspaceDockArea::onAppEvent(void* context, wxEvent& event) {
    auto* area = static_cast<WorkspaceDockArea*>(context);
    if (!isButtonPress(event.GetEventType()) || !area->m_flyout || !area->m_flyout->IsShownOnScreen()) return -1;
    auto* target = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (target && (target == area->m_flyout || area->m_flyout->IsDescendant(target))) return -1;
    area->closeAutoHidePanel(true);
    return -1;
}

}  // namespace vorn
