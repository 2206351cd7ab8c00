/*
 * Holds one or more views as pages of a single panel with a caption and a tab strip, and moves
 * that panel between an area's host window and a floating frame. The page list signals a change of
 * its active page, and the window answers by swapping the view in its sizer, updating the caption
 * and asking the area for a new layout. When a panel takes a view in, the other living windows are
 * told to forget it. Closing, docking and signals can release the window itself, so several
 * methods check a guarded pointer before going on.
 */
#include "app/gui/docking/DockedWindow.h"

#include "app/gui/docking/DockArea.h"
#include "app/gui/docking/DockDrop.h"
#include "app/gui/docking/DockTabStrip.h"
#include "app/gui/docking/DockedWindowPanel.h"
#include "app/gui/docking/FloatFrame.h"
#include "framework/core/ClassRegistry.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/Stacking.h"
#include "framework/gui/shell/App.h"

#include <wx/event.h>
#include <wx/sizer.h>
#include <wx/wupdlock.h>

#include <algorithm>

namespace vorn {

CALVIX_REGISTER(registerDockClass(typeid(DockedWindow), String("DockedWindow"),
                                  [] { return static_cast<DockComponent*>(new DockedWindow); }))

namespace {

// Moves a view window under the panel. The panel is hidden while the view
// moves in: GTK hides a window that moves into a shown parent and leaves
// showing it again to idle handling that a plain window never gets.
void moveView(wxWindow* view, wxWindow* panel) {
    // A view already under the panel is left alone, which spares a hide and show. A panel that was
    // hidden stays hidden.
    if (!view || !panel || view->GetParent() == panel) return;
    const bool panelShown = panel->IsShown();
    if (panelShown) panel->Hide();
    gui::wx::reparentWindow(view, panel);
    if (panelShown) panel->Show();
}

// Every docked window alive, so that a view moved into one can be taken out
// of the others wherever they are (another area, a floating frame, none).
// Never destroyed: a window whose last reference a static object drops at
// the program's exit (a pending message) still takes itself out of it.
std::vector<DockedWindow*>& livingWindows() {
    static auto* windows = new std::vector<DockedWindow*>;
    return *windows;
}

}  // namespace

// ---- target ----

bool DockedWindowTargetWindow::isSameTarget(const DockedWindowTarget* other) const {
    const auto* same = dynamic_cast<const DockedWindowTargetWindow*>(other);
    return same && same->window() == window();
}

void DockedWindowTargetWindow::focus() {
    if (wxWindow* w = window()) w->SetFocus();
}

void DockedWindowTargetWindow::pass(wxEvent& event) {
    // The view's handlers run before this returns, so the sender can read the answer out of the
    // event, as canDrop and drop do.
    if (wxWindow* w = window()) w->GetEventHandler()->ProcessEvent(event);
}

void DockedWindowTargetWindow::handleContextMenu(wxContextMenuEvent& event) { pass(event); }
void DockedWindowTargetWindow::handleDockQuery(DockQueryEvent& event) { pass(event); }
void DockedWindowTargetWindow::handleDockSourceQuery(DockSourceQueryEvent& event) { pass(event); }
void DockedWindowTargetWindow::handleDockInsert(DockInsertEvent& event) { pass(event); }
void DockedWindowTargetWindow::handleNotify(NotifyDockedWindowEvent& event) { pass(event); }
void DockedWindowTargetWindow::handleFlags(DockedWindowFlagsEvent& event) { pass(event); }

void DockedWindowTargetWindow::show(bool visible) {
    if (wxWindow* w = window()) w->Show(visible);
}

wxSize DockedWindowTargetWindow::minSize() const {
    wxWindow* w = window();
    return w ? w->GetMinSize() : wxSize(0, 0);
}

wxSize DockedWindowTargetWindow::maxSize() const {
    wxWindow* w = window();
    return w ? w->GetMaxSize() : wxSize(0, 0);
}

wxPoint DockedWindowTargetWindow::position() const {
    wxWindow* w = window();
    return w ? w->GetPosition() : wxPoint(0, 0);
}

wxRect DockedWindowTargetWindow::rect() const {
    wxWindow* w = window();
    return w ? w->GetRect() : wxRect();
}

void DockedWindowTargetWindow::setRect(const wxRect& rect) {
    if (wxWindow* w = window()) w->SetSize(rect, wxSIZE_AUTO);
}

// ---- most recently used views ----

struct DockedWindowMru {
    // The links live in the infos themselves, and one program-wide list runs through them. It
    // holds no references, so an info must unlink itself before it goes away, as its destructor
    // does.
    static DockedWindowInfo*& head() {
        static DockedWindowInfo* first = nullptr;
        return first;
    }
    // Changes only mark the ranks as out of date; mruRank renumbers the whole list when next
    // asked, so a run of touches costs one pass.
    static bool& stale() {
        static bool ranksStale = true;
        return ranksStale;
    }
    static void unlink(DockedWindowInfo* info) {
        // A sole entry has no neighbours either, so the flag, not the links, tells whether an info
        // is in the list.
        if (!info->m_mruLinked) return;
        if (info->m_mruPrev)
            info->m_mruPrev->m_mruNext = info->m_mruNext;
        else
            head() = info->m_mruNext;
        if (info->m_mruNext) info->m_mruNext->m_mruPrev = info->m_mruPrev;
        info->m_mruPrev = info->m_mruNext = nullptr;
        info->m_mruLinked = false;
        stale() = true;
    }
    static void pushFront(DockedWindowInfo* info) {
        // Unlinking first lets an info already in the list move: with the order A, B, C, touching
        // C gives C, A, B, ranked 0, 1, 2.
        unlink(info);
        info->m_mruNext = head();
        if (head()) head()->m_mruPrev = info;
        head() = info;
        info->m_mruLinked = true;
        stale() = true;
    }
    static void renumber() {
        int rank = 0;
        for (DockedWindowInfo* i = head(); i; i = i->m_mruNext) i->m_mruRank = rank++;
        stale() = false;
    }
};

// ---- info ----

DockedWindowInfo::DockedWindowInfo(wxWindow* window, const String& title, const gui::wx::Icon& icon,
                                   int32_t attributes)
    : title(title), icon(icon), attributes(attributes) {
    // Without a window there is no target, and the forwarding methods below then do nothing or
    // answer with empty sizes.
    if (window) {
        target = new DockedWindowTargetWindow(window);
        const wxSize best = window->GetBestSize();
        bestWidth = best.x;
        bestHeight = best.y;
    }
}

DockedWindowInfo::~DockedWindowInfo() { DockedWindowMru::unlink(this); }

void DockedWindowInfo::touch() { DockedWindowMru::pushFront(this); }

int DockedWindowInfo::mruRank() {
    if (!m_mruLinked) return INT_MAX;
    if (DockedWindowMru::stale()) DockedWindowMru::renumber();
    return m_mruRank;
}

void DockedWindowInfo::layoutFor(DockLayoutRecord& out) const {
    // The record is reset first, so an axis without a best size keeps the record's default size. A
    // best width of 300 sets best, size and autohide to 300; a width of -1 reaches only best.
    out = DockLayoutRecord();
    out.horz.best = bestWidth;
    out.vert.best = bestHeight;
    if (bestWidth >= 0) out.horz.size = out.horz.autohide = bestWidth;
    if (bestHeight >= 0) out.vert.size = out.vert.autohide = bestHeight;
    // The drop hint is at least as large as the view can be made.
    if (wxWindow* w = window()) {
        const wxSize min = w->GetMinSize();
        if (min.x >= 0) out.horz.min = min.x;
        if (min.y >= 0) out.vert.min = min.y;
    }
}

void DockedWindowInfo::focus() {
    if (target) target->focus();
}
void DockedWindowInfo::show(bool visible) {
    if (target) target->show(visible);
}
wxSize DockedWindowInfo::minSize() const { return target ? target->minSize() : wxSize(0, 0); }
wxSize DockedWindowInfo::maxSize() const { return target ? target->maxSize() : wxSize(0, 0); }
wxRect DockedWindowInfo::rect() const { return target ? target->rect() : wxRect(); }
void DockedWindowInfo::notify(NotifyDockedWindowEvent& event) {
    if (target) target->handleNotify(event);
}
void DockedWindowInfo::flags(DockedWindowFlagsEvent& event) {
    if (target) target->handleFlags(event);
}
void DockedWindowInfo::dockQuery(DockQueryEvent& event) {
    if (target) target->handleDockQuery(event);
}
void DockedWindowInfo::dockSourceQuery(DockSourceQueryEvent& event) {
    if (target) target->handleDockSourceQuery(event);
}
void DockedWindowInfo::dockInsert(DockInsertEvent& event) {
    if (target) target->handleDockInsert(event);
}

// ---- list ----

bool DockedWindowList::contains(const DockedWindowInfo* info) const {
    return std::any_of(m_infos.begin(), m_infos.end(), [info](const auto& i) { return i.get() == info; });
}

void DockedWindowList::add(RCPtr<DockedWindowInfo> info) {
    if (!info) return;
    // In the list before the signal goes out, so handlers of activeChanged find the new page
    // there.
    m_infos.push_back(info);
    setActive(info);
}

void DockedWindowList::setActive(RCPtr<DockedWindowInfo> info) {
    // Clears the flag even when the page is already active. Null is allowed and leaves no active
    // page.
    if (info) info->hidden = false;
    if (info.get() == m_active.get()) return;
    // Keeps the former page alive while handlers run, since m_active may have held its last
    // reference. m_active changes before the signal, so handlers already see the new page.
    RCPtr<DockedWindowInfo> old = m_active;
    m_active = info;
    activeChanged(old.get(), info.get());
}

bool DockedWindowList::activateIfContained(DockedWindowInfo* info) {
    if (!info || !contains(info)) return false;
    setActive(RCPtr<DockedWindowInfo>(info));
    return true;
}

bool DockedWindowList::activateWindow(wxWindow* window) {
    DockedWindowInfo* info = findByWindow(window);
    if (!info) return false;
    setActive(RCPtr<DockedWindowInfo>(info));
    return true;
}

DockedWindowInfo* DockedWindowList::findByWindow(wxWindow* window) const {
    if (!window) return nullptr;
    for (const RCPtr<DockedWindowInfo>& info : m_infos)
        if (info->window() == window) return info.get();
    return nullptr;
}

DockedWindowInfo* DockedWindowList::neighbourOf(const DockedWindowInfo* info) const {
    const auto at = std::find_if(m_infos.begin(), m_infos.end(), [info](const auto& i) { return i.get() == info; });
    if (at == m_infos.end()) return nullptr;
    // Visible pages to the right are tried first, nearest first, then those to the left. With A,
    // hidden B, C and D, the neighbour of A is C and that of D is C; with no other visible page it
    // is null.
    for (auto it = at + 1; it != m_infos.end(); ++it)
        if (!(*it)->hidden) return it->get();
    for (auto it = at; it != m_infos.begin();) {
        --it;
        if (!(*it)->hidden) return it->get();
    }
    return nullptr;
}

// The page stays in the list with its flag set, and setActive clears the flag when it is brought
// back. With no visible neighbour the active page becomes null.
void DockedWindowList::hide(DockedWindowInfo* info) {
    if (!contains(info)) return;
    RCPtr<DockedWindowInfo> keep(info);
    info->hidden = true;
    setActive(RCPtr<DockedWindowInfo>(neighbourOf(info)));
}

void DockedWindowList::remove(DockedWindowInfo* info) {
    RCPtr<DockedWindowInfo> keep(info);
    const bool wasActive = info && info == m_active.get();
    // Looked up before the erase, because the neighbour is found from the page's own place in the
    // list. Removing an inactive page sends no signal.
    RCPtr<DockedWindowInfo> neighbour(wasActive ? neighbourOf(info) : nullptr);
    std::erase_if(m_infos, [info](const auto& i) { return i.get() == info; });
    if (wasActive) setActive(neighbour);
}

void DockedWindowList::moveAllTo(DockedWindowList& other) {
    for (const RCPtr<DockedWindowInfo>& info : m_infos) info->hidden = false;
    // Pages the other list already has are dropped here first, so none ends up there twice. They
    // are gathered in a copy because remove changes m_infos.
    std::vector<RCPtr<DockedWindowInfo>> already;
    for (const RCPtr<DockedWindowInfo>& info : m_infos)
        if (other.contains(info.get())) already.push_back(info);
    for (const RCPtr<DockedWindowInfo>& info : already) remove(info.get());
    for (const RCPtr<DockedWindowInfo>& info : m_infos) other.m_infos.push_back(info);
    // The receiving list keeps its active page if it has one, so a caller that wants the moved
    // page in front activates it afterwards, as drop does.
    if (!other.m_active && m_active) other.setActive(m_active);
    // Emptied before the signal, so handlers see no pages left.
    m_infos.clear();
    setActive(RCPtr<DockedWindowInfo>());
}

int DockedWindowList::visibleCount() const {
    return int(std::count_if(m_infos.begin(), m_infos.end(), [](const auto& i) { return !i->hidden; }));
}

wxSize DockedWindowList::minSize() const {
    // The largest minimum on each axis wins, so that the pages fit: 100 by 50 and 80 by 120 give
    // 100 by 120. A page with a zero on either axis counts as giving no answer, and -1 means no
    // minimum is known.
    wxSize out(-1, -1);
    bool any = false;
    for (const RCPtr<DockedWindowInfo>& info : m_infos) {
        if (!info->target) continue;
        const wxSize m = info->minSize();
        if (m.x == 0 || m.y == 0) continue;
        out.x = any ? std::max(out.x, m.x) : m.x;
        out.y = any ? std::max(out.y, m.y) : m.y;
        any = true;
    }
    return out;
}

wxSize DockedWindowList::maxSize() const {
    // The smallest stated maximum wins, and -1 means no limit: 400 by -1 and 300 by 600 give 300
    // by 600.
    wxSize out(-1, -1);
    for (const RCPtr<DockedWindowInfo>& info : m_infos) {
        if (!info->target) continue;
        const wxSize m = info->maxSize();
        if (m.x == 0 || m.y == 0) continue;
        if (m.x >= 0) out.x = out.x < 0 ? m.x : std::min(out.x, m.x);
        if (m.y >= 0) out.y = out.y < 0 ? m.y : std::min(out.y, m.y);
    }
    return out;
}

wxSize DockedWindowList::bestSize() const {
    wxSize out(-1, -1);
    for (const RCPtr<DockedWindowInfo>& info : m_infos) {
        if (!info->target) continue;
        if (info->bestWidth >= 0) out.x = std::max(out.x, info->bestWidth);
        if (info->bestHeight >= 0) out.y = std::max(out.y, info->bestHeight);
    }
    return out;
}

// ---- docked window ----

DockedWindow::DockedWindow() { livingWindows().push_back(this); }

DockedWindow::DockedWindow(wxWindow* view, const String& title, const gui::wx::Icon& icon, int32_t attributes) {
    livingWindows().push_back(this);
    // The page goes in before the panel is made, because setUpPanel needs the active page.
    // activeChanged is connected only once the contents are built, so this first page does not
    // reach onActiveChanged.
    m_windows.add(RCPtr<DockedWindowInfo>(new DockedWindowInfo(view, title, icon, attributes)));
    const wxSize min = m_windows.minSize();
    const wxSize max = m_windows.maxSize();
    const wxSize best = m_windows.bestSize();
    layout().horz.min = min.x;
    layout().vert.min = min.y;
    layout().horz.max = max.x;
    layout().vert.max = max.y;
    layout().horz.best = best.x;
    layout().vert.best = best.y;
    setUpPanel();
}

DockedWindow::~DockedWindow() {
    std::erase(livingWindows(), this);
    // Both registrations were made with a plain pointer to this window, so they must go with it.
    // The application object may already be gone at exit.
    if (m_focusConnected)
        if (gui::wx::App* app = gui::wx::App::instancePointer()) {
            app->focusChanged.disconnect(this);
            app->removeListener(gui::wx::App::Listener{this, &DockedWindow::onPress});
        }
    // The panel forgets its owner before it is destroyed, so it does not call back into a window
    // that is going away. It goes before the floating frame, which would take it along as a child.
    if (DockedWindowPanel* panel = m_panel) {
        panel->forgetOwner();
        m_panel = nullptr;
        panel->Destroy();
    }
    destroyFloatFrame();
}

FloatFrame* DockedWindow::floatFrame() const { return m_floatFrame.get(); }

void DockedWindow::destroyFloatFrame() {
    FloatFrame* frame = m_floatFrame.get();
    m_floatFrame = nullptr;
    if (frame && !frame->IsBeingDeleted()) frame->Destroy();
}

FloatFrame* DockedWindow::createFloatFrame() {
    DockArea* dockArea = area();
    wxWindow* host = dockArea ? dockArea->hostWindow() : nullptr;
    if (!host || !m_panel) return nullptr;
    applyDecorations();
    auto* frame = new FloatFrame(host, title());
    m_floatFrame = frame;
    gui::wx::reparentWindow(m_panel, frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_panel, 1, wxEXPAND);
    frame->SetSizer(sizer);
    GuardedPtr<DockComponent> self(this);
    wxWeakRef<FloatFrame> frameRef(frame);
    // The handler can run after the window is gone, so it captures guarded references instead of
    // this.
    frame->Bind(wxEVT_CLOSE_WINDOW, [self, frameRef](wxCloseEvent&) {
        // Closing the frame closes the window: it leaves its parent, which
        // releases it unless someone else holds it.
        DockComponent* component = self.get();
        DockedWindow* window = component ? component->asDockedWindow() : nullptr;
        FloatFrame* closing = frameRef.get();
        // Only a frame that still holds the panel closes the window; once the panel has moved back
        // to an area, just the frame goes.
        if (window && closing && window->m_panel && window->m_panel->GetParent() == closing) {
            RefCountedGuardedPtr<DockComponent> keep(window);
            if (DockComponent* parent = window->parent())
                parent->replaceChild(keep, RefCountedGuardedPtr<DockComponent>());
        }
        // Leaving the parent may have destroyed the frame through the window's destructor, so it
        // is looked up again.
        if (FloatFrame* still = frameRef.get(); still && !still->IsBeingDeleted()) still->Destroy();
    });
    frame->SetSize(gui::wx::scaleSize(host, 400, 400));
    frame->Layout();
    if (m_panel->IsShown()) {
        frame->CentreOnParent(wxBOTH);
        frame->Show();
        // Without a window manager nothing keeps a tool frame above its
        // parent.
        frame->Raise();
    }
    applyGeometry();
    return frame;
}

wxWindow* DockedWindow::createDragFrame(DockArea* dockArea) {
    if (!dockArea) return nullptr;
    dockArea->closeAutoHidePanel(false);
    // Marked as dragging and hidden before the area is laid out again, so the other windows can
    // take its place. dragEnded restores the state or shows the panel.
    setState(DockState::Dragging);
    if (m_panel) m_panel->Hide();
    dockArea->applyGeometry();
    return vorn::createDragFrame(dockArea, title(), icon());
}

void DockedWindow::setUpPanel() {
    updateStyleFallback();
    DockedWindowInfo* active = m_windows.active();
    if (!active || !active->window()) return;
    // The order matters: the view must be under the new panel before releaseFromOtherWindows,
    // which does nothing for a view with another parent.
    createPanel();
    if (!m_panel) return;
    moveView(active->window(), m_panel);
    buildPanelContents();
    releaseFromOtherWindows(active->window());
}

wxWindow* DockedWindow::parentWindowForPanel() const {
    // Before the window is docked there is no host, so the panel starts beside the view, under the
    // view's current parent; areaChanged moves it later.
    if (wxWindow* host = areaWindow()) return host;
    DockedWindowInfo* active = m_windows.active();
    wxWindow* view = active ? active->window() : nullptr;
    return view ? view->GetParent() : nullptr;
}

void DockedWindow::createPanel() {
    wxWindow* parent = parentWindowForPanel();
    if (!parent) return;
    // Connected once for the window's life, even if a panel is made more than once.
    if (!m_focusConnected)
        if (gui::wx::App* app = gui::wx::App::instancePointer()) {
            app->focusChanged.connect(this, &DockedWindow::onFocusChanged);
            app->addListener(gui::wx::App::Listener{this, &DockedWindow::onPress});
            m_focusConnected = true;
        }
    m_panel = new DockedWindowPanel(parent, this);
}

void DockedWindow::buildPanelContents() {
    DockedWindowInfo* active = m_windows.active();
    wxWindow* view = active ? active->window() : nullptr;
    // Building twice would put a second caption and strip into the panel, hence the flag.
    if (!m_panel || !view || m_contentsBuilt) return;
    view->SetLabel(active->title);
    m_contentSizer = new wxBoxSizer(wxVERTICAL);
    createCaption(active->title);
    if (DockCaption* caption = m_caption.get()) {
        m_contentSizer->Add(caption, 0, wxEXPAND);
        caption->setExtraButtons(active->captionButtons);
    }
    // The sizers nest outer, inner, content. The content sizer holds the caption and the current
    // view, and the strip sits beside it in the inner one, so a page change only swaps the view.
    m_contentSizer->Add(view, 1, wxEXPAND);
    auto* inner = new wxBoxSizer(wxVERTICAL);
    inner->Add(m_contentSizer, 1, wxEXPAND | wxALL, 1);
    auto* strip = new DockTabStrip(m_panel, this);
    m_tabStrip = strip;
    inner->Add(strip, 0, wxEXPAND);
    strip->Show(tabStripWanted());
    m_outerSizer = new wxBoxSizer(wxVERTICAL);
    m_outerSizer->Add(inner, 1, wxEXPAND | wxALL, 0);
    view->Show();
    m_panel->SetSizer(m_outerSizer);
    m_panel->setFrameSizer(inner);
    m_contentsBuilt = true;
    applyDecorations();
    m_panel->setArea(area());
    // The hints known before the panel had no caption or frame to count.
    updateSizeHints();
    // Connected after the first view is in place, so onActiveChanged deals only with later
    // changes.
    m_windows.activeChanged.connect(this, &DockedWindow::onActiveChanged);
    sendNotify(active);
}

void DockedWindow::createCaption(const String& title) {
    auto* caption = new DockCaption(m_panel, title, this);
    m_caption = caption;
    GuardedPtr<DockedWindow> self(this);
    m_closeButton = caption->addButton(
        gui::wx::FindPng(String("dock_close.png")),
        [self] {
            if (DockedWindow* window = self.get()) window->closeActive();
        },
        tr("Close"));
    m_pinButton = caption->addToggleButton(
        gui::wx::FindPng(String("dock_pinned.png")), gui::wx::FindPng(String("dock_autohide.png")), false,
        [self](bool on) {
            DockedWindow* window = self.get();
            DockArea* dockArea = window ? window->area() : nullptr;
            if (!dockArea || !dockArea->autoHideAllowed()) return;
            // A dock area is its own area.
            DockArea* root = dockArea->area() ? dockArea->area() : dockArea;
            root->setAutoHide(window, on, true);
            root->closeAutoHidePanel(true);
        },
        tr("Pin / Auto Hide"));
    updatePinButton();
    updateCloseButton();
}

bool DockedWindow::captionShown() const {
    // Both updateSizeHints and decorationSize rely on this, so the caption height counts the same
    // in each.
    return m_caption && m_titleBarShown && state() != DockState::Floating;
}

void DockedWindow::updatePinButton() {
    DockCaption* caption = m_caption.get();
    if (!caption || !m_pinButton) return;
    DockArea* dockArea = area();
    // A placed area offers no pin, whatever it says about auto-hide; without an area the button is
    // hidden too.
    m_pinButton->setVisible(dockArea && dockArea->autoHideAllowed() && dockArea->kind() != DockArea::Placed);
    caption->rebuildVisibleButtons();
}

void DockedWindow::updateCloseButton() {
    DockCaption* caption = m_caption.get();
    if (!caption || !m_closeButton) return;
    DockArea* dockArea = area();
    m_closeButton->setVisible(dockArea && dockArea->closeAllowed());
    caption->rebuildVisibleButtons();
}

void DockedWindow::sendNotify(DockedWindowInfo* info) {
    if (!info) return;
    NotifyDockedWindowEvent event(this, RCPtr<DockedWindowInfo>(info));
    info->notify(event);
}

void DockedWindow::updateSizeHints() {
    wxSize min = m_windows.minSize();
    wxSize max = m_windows.maxSize();
    wxSize best = m_windows.bestSize();
    // A missing minimum counts as 16 before the extras are added. With a view minimum of 100 by
    // 50, a frame of 2, a caption of 20 and no tabs, the result is 102 by 72. A maximum or best
    // size of -1 stays unset.
    if (min.x <= 0) min.x = 16;
    if (min.y <= 0) min.y = 16;
    const int frame = m_panel ? m_panel->frameExtent() : 2;
    const int caption = captionShown() ? m_caption->GetMinSize().y : 0;
    const int tabs = tabStripWanted() && m_tabStrip ? m_tabStrip->GetMinSize().y : 0;
    for (wxSize* s : {&min, &max, &best}) {
        if (s->x >= 0) s->x += frame;
        if (s->y >= 0) s->y += frame + caption + tabs;
    }
    layout().horz.min = min.x;
    layout().vert.min = min.y;
    layout().horz.max = max.x;
    layout().vert.max = max.y;
    layout().horz.best = best.x;
    layout().vert.best = best.y;
}

bool DockedWindow::tabStripWanted() const {
    // A hidden page has no tab, so two pages of which one is hidden need no strip.
    return state() != DockState::AutoHide && m_windows.visibleCount() > 1;
}

void DockedWindow::updateTabStrip() {
    DockTabStrip* strip = m_tabStrip.get();
    if (!strip || !m_panel) return;
    const bool wanted = tabStripWanted();
    // applyGeometry calls this each time, so it returns when nothing changes. The strip's height
    // is part of the size hints, which are worked out again after a switch.
    if (strip->IsShown() == wanted) return;
    strip->Show(wanted);
    m_panel->Layout();
    updateSizeHints();
}

void DockedWindow::applyGeometry() {
    // A floating panel is sized by its frame's sizer.
    if (!m_panel || state() == DockState::Floating) return;
    updateTabStrip();
    const DockAxis& h = layout().horz;
    const DockAxis& v = layout().vert;
    // An auto-hide panel starts at the origin with its own autohide sizes, kept apart from the
    // docked size.
    wxRect target = state() == DockState::AutoHide ? wxRect(0, 0, h.autohide, v.autohide)
                                                    : wxRect(h.position, v.position, h.size, v.size);
    if (DockArea* dockArea = area()) target = dockArea->componentToWindow(target);
    const wxRect before = m_panel->GetRect();
    m_panel->SetSize(target, wxSIZE_AUTO);
    // Read back, since the size set may differ from the size asked for. A mere move skips the
    // layout and repaint but still tells the area.
    const wxRect after = m_panel->GetRect();
    if (after.GetSize() != before.GetSize()) {
        m_panel->Layout();
        m_panel->Refresh();
        m_panel->Update();
    }
    if (after != before) notifyAreaChanged();
}

void DockedWindow::areaChanged(DockArea* oldArea, DockArea* newArea) {
    if (newArea && m_panel && oldArea != newArea) {
        const bool floating = m_floatFrame.get() != nullptr;
        // The panel leaves its floating frame here, before that frame is destroyed below and would
        // take the panel with it.
        if (wxWindow* host = newArea->hostWindow()) gui::wx::reparentWindow(m_panel, host);
        m_panel->setArea(newArea);
        // A top-level frame cannot move under another parent here: the
        // floating frame is made again over the new area's window.
        if (floating) {
            destroyFloatFrame();
            createFloatFrame();
        }
        // The frame comes and goes with a placed area.
        updateSizeHints();
    }
    updateFlags();
}

void DockedWindow::updateFlags() {
    updatePinButton();
    updateCloseButton();
    for (const RCPtr<DockedWindowInfo>& info : m_windows.infos()) {
        DockedWindowFlagsEvent flags(this);
        info->flags(flags);
        NotifyDockedWindowEvent notify(this, info);
        info->notify(notify);
    }
}

bool DockedWindow::canDrop(int position, const gui::wx::DragInfo& info, wxRect* rect) {
    if (!m_panel) return false;
    DockArea* dockArea = area();
    // Outside a placed area any position but DockInsert is accepted. In a placed area DockInside
    // is up to the source, DockInsert is up to the active view, and other positions are refused.
    if (!dockArea || dockArea->kind() != DockArea::Placed) return position != DockInsert;
    auto* source = dynamic_cast<IDragDockSource*>(info.source);
    if (!source) return false;
    if (position == DockInside) return source->canDockInside(info);
    if (position != DockInsert) return false;
    DockedWindowInfo* active = m_windows.active();
    if (!active) return false;
    DockQueryEvent query(source);
    active->dockQuery(query);
    if (query.accepted && rect) {
        // The view answers in its own coordinates; the hint is in the panel's.
        const wxPoint at = active->target ? active->target->position() : wxPoint(0, 0);
        *rect = wxRect(query.rect.GetTopLeft() + at, query.rect.GetSize());
    }
    return query.accepted;
}

bool DockedWindow::drop(IDragDockSource* source, int position) {
    if (!source) return false;
    if (position == DockInside) {
        std::vector<RefCountedGuardedPtr<DockComponent>> components;
        source->takeComponents(area(), false, components);
        for (const RefCountedGuardedPtr<DockComponent>& entry : components) {
            DockComponent* component = entry.get();
            if (!component || component == this) continue;
            component->activate();
            // The pages pass through a list that belongs to no window. adoptWindows moves the
            // views under this panel and makes other windows forget them; pages still in another
            // window's list would lose their targets there.
            DockedWindowList moved;
            component->moveWindowsTo(moved);
            // Read before moveAllTo empties the temporary list and clears its active page.
            RCPtr<DockedWindowInfo> wasActive(moved.active());
            adoptWindows(moved);
            moved.moveAllTo(m_windows);
            applyGeometry();
            if (DockArea* dockArea = area()) dockArea->applyGeometry();
            if (wasActive) m_windows.setActive(wasActive);
        }
        return true;
    }
    if (position == DockInsert) {
        DockedWindowInfo* active = m_windows.active();
        if (!active) return false;
        DockInsertEvent insert(source);
        // The view refuses the drop by skipping the event.
        insert.Skip(false);
        active->dockInsert(insert);
        return !insert.GetSkipped();
    }
    DockArea* dockArea = area();
    return dockArea && dockArea->dock(source, this, position);
}

void DockedWindow::stateChanged(DockState newState, DockState oldState) {
    GuardedPtr<DockComponent> alive(this);
    const bool shows = newState != DockState::Hidden && newState != DockState::AutoHide;
    if (m_caption && m_pinButton) m_pinButton->setChecked(newState == DockState::AutoHide);
    if (m_panel && newState == DockState::Floating) {
        if (!m_floatFrame) createFloatFrame();
        if (!alive) return;
        setVisible(true);
    } else if (m_panel) {
        DockArea* dockArea = area();
        wxWindow* host = dockArea ? dockArea->hostWindow() : nullptr;
        // The panel goes back to the area's host before its floating frame is destroyed, and
        // applyDecorations then brings back the caption and border that floating took away.
        if (host) gui::wx::reparentWindow(m_panel, host);
        destroyFloatFrame();
        applyDecorations();
        if (shows) setVisible(true);
    } else if (shows) {
        setVisible(true);
    }
    if (!alive) return;
    DockArea* dockArea = area();
    const bool autoHideNow = newState == DockState::AutoHide;
    // Called only when the window enters or leaves auto-hide: a change from Floating to Hidden
    // passes it by, one from AutoHide to Floating calls it with false.
    if (dockArea && autoHideNow != (oldState == DockState::AutoHide)) dockArea->setAutoHide(this, autoHideNow, false);
    if (newState != oldState && (dockArea = area())) {
        dockArea->applyGeometry();
        notifyAreaChanged();
    }
}

void DockedWindow::dispose() {
    // A window that still has pages stays as it is, so this can be called after pages were moved
    // out without checking first.
    if (!m_windows.empty()) return;
    if (DockedWindowPanel* panel = m_panel) {
        panel->forgetOwner();
        panelDestroyed();
        panel->Destroy();
    }
    m_contentsBuilt = false;
    // Last, because leaving the parent may release this window.
    removeFromParent();
}

void DockedWindow::moveWindowsTo(DockedWindowList& list) {
    DockedWindowInfo* active = m_windows.active();
    // The view is about to live under another panel, so this window's sizer must let go of it
    // first.
    if (active && m_contentSizer)
        if (wxWindow* view = active->window()) m_contentSizer->Detach(view);
    m_windows.moveAllTo(list);
}

String DockedWindow::title() const {
    DockedWindowInfo* active = m_windows.active();
    return active ? active->title : String();
}

gui::wx::Icon DockedWindow::icon() const {
    DockedWindowInfo* active = m_windows.active();
    return active ? active->icon : gui::wx::Icon();
}

void DockedWindow::show(bool visible) {
    if (!m_panel) return;
    if (DockedWindowInfo* active = m_windows.active()) active->show(visible);
    m_panel->Show(visible);
    if (FloatFrame* frame = m_floatFrame.get()) frame->Show(visible);
    // A hidden panel loses the focus without the focus moving anywhere the
    // focus signal reports; still counting as focused would keep an
    // auto-hide flyout open for good.
    if (!visible && m_focused) {
        wxWindow* focus = wxWindow::FindFocus();
        if (!focus || !(focus == m_panel || m_panel->IsDescendant(focus))) {
            m_focused = false;
            m_panel->Refresh();
        }
    }
}

void DockedWindow::activate() {
    // The base class takes the active role, and only then does the view get the focus.
    // onFocusChanged calls the base version alone, since the focus is already where it belongs.
    DockComponent::activate();
    if (DockedWindowInfo* active = m_windows.active()) active->focus();
}

bool DockedWindow::activateWindow(wxWindow* target) {
    const bool found = m_windows.activateWindow(target);
    updateStyleFallback();
    if (found && state() != DockState::AutoHide) setVisible(true);
    return found;
}

bool DockedWindow::activateInfo(DockedWindowInfo* info) {
    const bool found = m_windows.activateIfContained(info);
    updateStyleFallback();
    if (found && state() != DockState::AutoHide) setVisible(true);
    return found;
}

void DockedWindow::setWindowTitle(RCPtr<DockedWindowInfo> info, const String& newTitle) {
    if (!info || info->title == newTitle) return;
    info->title = newTitle;
    // The label and caption show only the active page; another page's new title reaches them in
    // onActiveChanged when it comes forward.
    if (info.get() == m_windows.active()) {
        if (wxWindow* view = info->window()) view->SetLabel(newTitle);
        if (DockCaption* caption = m_caption.get()) caption->setTitle(newTitle);
    }
    notifyAreaChanged();
}

bool DockedWindow::setTitle(const String& newTitle) {
    if (m_windows.empty()) return false;
    setWindowTitle(activeInfo(), newTitle);
    return true;
}

void DockedWindow::setWindowId(RCPtr<DockedWindowInfo> info, const std::string& newId) {
    if (info && info->id != newId) info->id = newId;
}

RCPtr<DockedWindowInfo> DockedWindow::findInfo(wxWindow* target) {
    return RCPtr<DockedWindowInfo>(m_windows.findByWindow(target));
}

DockComponent* DockedWindow::findComponentOfInfo(DockedWindowInfo* info) {
    return m_windows.contains(info) ? this : nullptr;
}

DockComponent* DockedWindow::findComponentOfWindow(wxWindow* target) {
    return m_windows.findByWindow(target) ? this : nullptr;
}

void DockedWindow::setShowTitleBar(bool shown) {
    m_titleBarShown = shown;
    applyDecorations();
    applyGeometry();
}

void DockedWindow::setShowBorder(bool shown) {
    m_borderShown = shown;
    applyDecorations();
}

void DockedWindow::bringToFront() {
    if (!m_panel) return;
    // Only a placed area lets windows overlap. Restacking moves the native
    // window, which ends a press under way (a caption button's), so the
    // workspace, whose windows never overlap, keeps its order.
    DockArea* dockArea = area();
    if (dockArea && dockArea->kind() != DockArea::Placed) return;
    gui::wx::restackOnTop(m_panel);
    if (DockArea* dockArea = area()) dockArea->childRaised();
}

wxWindow* DockedWindow::window() const { return m_panel; }

RCPtr<DockedWindowInfo> DockedWindow::findInfoByTitle(const String& wanted) {
    for (const RCPtr<DockedWindowInfo>& info : m_windows.infos())
        if (info->title == wanted) return info;
    return {};
}

namespace {

bool equalsIgnoringAsciiCase(const std::string& a, const std::string& b) {
    // Folding only swaps single bytes from A to Z, so the lengths must match. Abc equals aBC,
    // while bytes outside that range must be identical and the locale plays no part.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

RCPtr<DockedWindowInfo> DockedWindow::findInfoById(const std::string& wanted) {
    // Ids are matched without regard to ASCII case, unlike titles, and the first match wins.
    for (const RCPtr<DockedWindowInfo>& info : m_windows.infos())
        if (equalsIgnoringAsciiCase(info->id, wanted)) return info;
    return {};
}

wxSize DockedWindow::decorationSize() const {
    if (!m_panel) return wxSize(0, 0);
    if (state() == DockState::Floating) return wxSize(0, 0);
    const int frame = m_panel->frameExtent();
    const DockTabStrip* strip = m_tabStrip.get();
    const int tabs = strip && strip->IsShown() ? strip->GetMinSize().y : 0;
    // With a frame of 2, a caption of 20 and a strip of 26 this is 2 by 48.
    return wxSize(frame, frame + (captionShown() ? m_caption->GetMinSize().y : 0) + tabs);
}

void DockedWindow::dragEnded(bool notDropped) {
    if (notDropped) {
        // Only a window still marked as dragging goes back; a state set in the meantime is kept.
        if (state() == DockState::Dragging) {
            setState(settledState());
            if (DockArea* dockArea = area()) dockArea->applyGeometry();
        }
        return;
    }
    if (DockArea* dockArea = area()) dockArea->removeAutoHide(this);
    if (m_caption && m_pinButton) m_pinButton->setChecked(false);
    if (m_panel) m_panel->Show();
}

wxRect DockedWindow::rect() {
    DockArea* dockArea = area();
    wxWindow* host = dockArea ? dockArea->hostWindow() : nullptr;
    const DockAxis& h = layout().horz;
    const DockAxis& v = layout().vert;
    wxRect r(h.position, v.position, h.size, v.size);
    if (!dockArea || !host) return r;
    r = dockArea->componentToWindow(r);
    // The bottom right corner is the last pixel inside, and wxRect counts both corners, so the
    // size survives: 100 pixels from 10 run to 109, and 109 - 10 + 1 is 100.
    const wxPoint topLeft = host->ClientToScreen(r.GetTopLeft());
    const wxPoint bottomRight = host->ClientToScreen(r.GetBottomRight());
    return wxRect(topLeft, bottomRight);
}

void DockedWindow::resize(int edges, const wxRect& screenRect) {
    DockArea* dockArea = area();
    wxWindow* host = dockArea ? dockArea->hostWindow() : nullptr;
    if (!dockArea || !host) return;
    const bool top = edges & ResizeTop, left = edges & ResizeLeft;
    const bool right = edges & ResizeRight, bottom = edges & ResizeBottom;
    // The rectangle goes from screen to host to area coordinates, then through the limits, and
    // ends up in the layout record.
    wxRect r(host->ScreenToClient(screenRect.GetTopLeft()), host->ScreenToClient(screenRect.GetBottomRight()));
    r = dockArea->windowToComponent(r);
    updateSizeHints();
    r = clampSize(r);
    // Each moved edge is held inside the area, the opposite edge staying.
    if (top) {
        int x = r.x, y = r.y;
        // With y at -5 and a height of 55 the bottom is at 49; if clampPoint moves y to 0, the
        // height becomes 50.
        const int bottomEdge = r.GetBottom();
        dockArea->clampPoint(x, y);
        r.y = y;
        r.height = bottomEdge - y + 1;
    }
    if (left) {
        int x = r.x, y = r.y;
        const int rightEdge = r.GetRight();
        dockArea->clampPoint(x, y);
        r.x = x;
        r.width = rightEdge - x + 1;
    }
    if (right) {
        int x = r.GetRight(), y = r.y;
        dockArea->clampPoint(x, y);
        r.width = x - r.x + 1;
    }
    if (bottom) {
        int x = r.x, y = r.GetBottom();
        dockArea->clampPoint(x, y);
        r.height = y - r.y + 1;
    }
    if (!(edges & ResizeIgnoreConstraints)) r = dockArea->constrainResize(r, edges, this);
    r = dockArea->constrainMove(r, edges);
    r = clampSize(r);
    const DockAxis& h = layout().horz;
    const DockAxis& v = layout().vert;
    if (top) {
        // The bottom edge is taken from the stored layout, so it does not drift while the top is
        // dragged. With position 100 and size 80 it is 179: a top at 150 gives height 30, and a
        // minimum of 40 moves the top to 140.
        const int oldBottom = v.position + v.size - 1;
        r.height = oldBottom - r.y + 1;
        if (v.min != -1 && r.height < v.min) {
            r.y = oldBottom - v.min + 1;
            r.height = v.min;
        }
    }
    if (left) {
        const int oldRight = h.position + h.size - 1;
        r.width = oldRight - r.x + 1;
        if (h.min != -1 && r.width < h.min) {
            r.x = oldRight - h.min + 1;
            r.width = h.min;
        }
    }
    GuardedPtr<DockComponent> alive(this);
    {
        // Freezes the host until the block ends, so the steps show as one repaint.
        wxWindowUpdateLocker freeze(host);
        setGeometry(r.x, r.y, r.width, r.height, 0);
        const wxRect area = dockArea->layoutRect();
        if (area.width > 1 && area.height > 1) {
            // Fractions run from 0 at the first pixel to 1 at the last, hence the width less one:
            // in an area 101 wide, x = 25 gives 0.25. Only the edges that moved are stored, and
            // the check above avoids a division by zero.
            const double w = area.width - 1.0, hh = area.height - 1.0;
            DockLayoutRecord& record = layout();
            if (top) record.vert.frac1 = r.y / hh;
            if (left) record.horz.frac1 = r.x / w;
            if (right) record.horz.frac2 = (r.x + r.width - 1) / w;
            if (bottom) record.vert.frac2 = (r.y + r.height - 1) / hh;
        }
        applyGeometry();
    }
    if (alive) dockArea->resizeFinished();
}

void DockedWindow::resizeEnded() {
    if (DockArea* dockArea = area()) dockArea->applyGeometry();
}

bool DockedWindow::beginMove(int button, const wxPoint& screenPoint) {
    beginDrag(button, screenPoint);
    return true;
}

void DockedWindow::beginDrag(int button, const wxPoint& screenPoint) {
    DockArea* dockArea = area();
    if (!dockArea || !dockArea->dragDockingAllowed() || !canMove()) return;
    gui::wx::startDrag(dockArea, button, screenPoint, this);
}

int32_t DockedWindow::dragData() {
    DockSourceQueryEvent query(this);
    querySource(query);
    if (query.callback) return query.callback(query.callbackObject);
    return 0;
}

void DockedWindow::takeComponents(DockArea*, bool, std::vector<RefCountedGuardedPtr<DockComponent>>& out) {
    // The window travels whole, with its pages. Nothing is changed here, so a peek needs no
    // special case.
    out.push_back(RefCountedGuardedPtr<DockComponent>(this));
}

void DockedWindow::querySource(DockSourceQueryEvent& event) {
    // With several pages no single view can speak for the window, so none is asked.
    if (m_windows.size() != 1) return;
    m_windows.infos().front()->dockSourceQuery(event);
}

void DockedWindow::closeInfo(RCPtr<DockedWindowInfo> info) {
    DockArea* dockArea = area();
    if (!dockArea || !dockArea->closeAllowed()) return;
    GuardedPtr<DockComponent> alive(this);
    if (info) {
        // The fallback may be the sheet of the view being closed.
        setStyleFallback(nullptr);
        // A page with this flag is only hidden and keeps its place in the list; otherwise it
        // leaves the list.
        if (info->attributes & DockedWindowNonDestructiveClose)
            m_windows.hide(info.get());
        else
            m_windows.remove(info.get());
        if (!alive) return;
        updateStyleFallback();
    }
    if (m_windows.empty()) {
        dockArea->removeAutoHide(this);
        // Kept until the current event is handled: the close button that
        // got here is a child of the panel.
        RefCountedGuardedPtr<DockComponent> self(this);
        removeFromParent();
        // The posted empty function exists for its capture, which holds the reference until it has
        // run.
        postDelegate([self] {});
        return;
    }
    // The pages left are all hidden, so the window stays but is not shown.
    if (m_windows.visibleCount() == 0) hide();
    if (!alive) return;
    if ((dockArea = area())) {
        dockArea->closeAutoHidePanel(false);
        dockArea->applyGeometry();
    }
    if (info) notifyAreaChanged();
}

bool DockedWindow::closeWindow(wxWindow* target) {
    if (!target) return false;
    for (const RCPtr<DockedWindowInfo>& info : m_windows.infos()) {
        wxWindow* view = info->window();
        // Matches the view itself or a window that contains it. The loop ends right after
        // closeInfo, which may change the list being walked.
        if (view && (view == target || target->IsDescendant(view))) {
            closeInfo(info);
            return true;
        }
    }
    return false;
}

void DockedWindow::adoptWindows(DockedWindowList& list) {
    for (const RCPtr<DockedWindowInfo>& info : list.infos()) {
        wxWindow* view = info->window();
        moveView(view, m_panel);
        // When drop calls this, m_windows does not hold these pages yet, so their views are hidden
        // until one is made active.
        info->show(info.get() == m_windows.active());
        updateStyleFallback();
        sendNotify(info.get());
        releaseFromOtherWindows(view);
    }
}

void DockedWindow::releaseFromOtherWindows(wxWindow* view) {
    if (!view || !m_panel || view->GetParent() != m_panel) return;
    // Collected first and called afterwards: forgetting a view can destroy a window, which then
    // takes itself out of livingWindows during the walk.
    std::vector<GuardedPtr<DockComponent>> others;
    for (DockedWindow* other : livingWindows())
        if (other != this && other->m_windows.findByWindow(view)) others.emplace_back(other);
    for (const GuardedPtr<DockComponent>& other : others)
        if (DockComponent* alive = other.get())
            if (DockedWindow* docked = alive->asDockedWindow()) docked->forgetView(view);
}

void DockedWindow::forgetView(wxWindow* view) {
    RCPtr<DockedWindowInfo> info(m_windows.findByWindow(view));
    if (!info) return;
    GuardedPtr<DockComponent> alive(this);
    // The view now lives in another panel, so this window lets go of it without touching it.
    if (m_outerSizer) m_outerSizer->Detach(view);
    if (m_contentSizer) m_contentSizer->Detach(view);
    // Without its target the info can neither hide nor resize the view.
    info->target = nullptr;
    setStyleFallback(nullptr);
    m_windows.remove(info.get());
    if (!alive) return;
    updateStyleFallback();
    DockArea* dockArea = area();
    if (m_windows.empty()) {
        if (dockArea) dockArea->removeAutoHide(this);
        // Kept to the end of the current event: the move may have begun in
        // a handler of this window's panel.
        RefCountedGuardedPtr<DockComponent> self(this);
        removeFromParent();
        postDelegate([self] {});
        return;
    }
    if (m_windows.visibleCount() == 0) hide();
    if (!alive) return;
    if ((dockArea = area())) dockArea->applyGeometry();
    notifyAreaChanged();
}

void DockedWindow::applyDecorations() {
    if (!m_panel) return;
    const bool floating = state() == DockState::Floating;
    // The stored wishes are left as they are, so caption and border come back when the window
    // docks again.
    m_panel->setFrameShown(m_borderShown && !floating);
    if (DockCaption* caption = m_caption.get(); caption && m_contentSizer) {
        m_contentSizer->Show(caption, m_titleBarShown && !floating);
        m_panel->Layout();
    }
}

void DockedWindow::updateStyleFallback() {
    DockedWindowInfo* active = m_windows.active();
    // Only an active view that implements the interface supplies a sheet; otherwise the fallback
    // is cleared, so none stays from an earlier page.
    auto* provider = active ? dynamic_cast<IDefaultStyleProvider*>(active->window()) : nullptr;
    setStyleFallback(provider ? provider->defaultStyleSheet() : nullptr);
}

void DockedWindow::notifyAreaChanged() {
    if (DockArea* dockArea = area()) dockArea->emitChanged();
}

void DockedWindow::onFocusChanged(wxWindow*, wxWindow* gained) {
    // A menu that opens takes the focus with no window: that alone moves
    // nothing.
    if (!m_panel || !gained) return;
    const bool inside = gained == m_panel || m_panel->IsDescendant(gained);
    if (inside != m_focused) {
        m_focused = inside;
        m_panel->Refresh();
        m_panel->updateHandles();
        DockArea* dockArea = area();
        // Losing the focus starts the timer for an auto-hide panel that is showing, instead of
        // closing it here.
        if (!inside && dockArea && dockArea->isAutoHidePanelShowing(this)) dockArea->startAutoHideTimer(100);
    }
    if (!m_focused) return;
    // The focus stays where the user put it: only the active role moves
    // here, the view is not focused again.
    DockComponent::activate();
    bringToFront();
    // Runs on each focus move inside the window, not just on entry, so the page in use stays first
    // in the recent order.
    if (DockedWindowInfo* active = m_windows.active()) active->touch();
}

int DockedWindow::onPress(void* context, wxEvent& event) {
    const wxEventType type = event.GetEventType();
    // Each path returns -1, which in wx event filtering lets the press go on to its normal
    // handler.
    if (type != wxEVT_LEFT_DOWN && type != wxEVT_MIDDLE_DOWN && type != wxEVT_RIGHT_DOWN) return -1;
    auto* self = static_cast<DockedWindow*>(context);
    wxWindow* panel = self->m_panel;
    auto* target = wxDynamicCast(event.GetEventObject(), wxWindow);
    if (!panel || !target || !(target == panel || panel->IsDescendant(target))) return -1;
    // A press on any part of the window raises and activates it, also on a
    // part that takes no focus (a status label, a picture, the padding) and
    // on parts added after the window was built; the focus alone missed
    // those. The innermost window (a view on a group's page) is the active
    // one; the windows around it only come to the front. The keyboard comes
    // with the activation, so that the view the user works in is one: the
    // one in front, whose caption is drawn active (it follows the keyboard),
    // which takes the keys and which the Properties panel shows. Where the
    // keyboard already is in the window it stays: a press there is the
    // user's say over a caret or a cell; a part that takes the focus itself
    // takes it on from the view.
    bool innermost = true;
    // Walks from the pressed part up to this panel. Another docked panel on the way means that the
    // press belongs to a docked window nested in this one.
    for (wxWindow* w = target; w && w != panel; w = w->GetParent())
        if (dynamic_cast<DockedWindowPanel*>(w)) innermost = false;
    GuardedPtr<DockComponent> alive(self);
    if (innermost) {
        wxWindow* focus = wxWindow::FindFocus();
        if (focus && (focus == panel || panel->IsDescendant(focus)))
            self->DockComponent::activate();
        else
            self->activate();
    }
    if (alive) self->bringToFront();
    if (alive && innermost)
        if (DockedWindowInfo* active = self->m_windows.active()) active->touch();
    return -1;
}

void DockedWindow::onActiveChanged(DockedWindowInfo* oldInfo, DockedWindowInfo* newInfo) {
    if (!oldInfo) return;
    if (!newInfo) {
        setVisible(false);
        return;
    }
    GuardedPtr<DockComponent> alive(this);
    newInfo->show(true);
    updateStyleFallback();
    wxWindow* oldView = oldInfo->window();
    wxWindow* newView = newInfo->window();
    if (m_outerSizer && newView) {
        // A page can arrive whose view still sits in another panel; it is moved in and released
        // there.
        if (newView->GetParent() != m_panel) {
            moveView(newView, m_panel);
            releaseFromOtherWindows(newView);
        }
        // The recursive search finds the old view in the nested content sizer. If it is not there,
        // the new view is added, unless the sizer already holds it.
        if (!oldView || !m_outerSizer->Replace(oldView, newView, true)) {
            if (m_contentSizer && !m_contentSizer->GetItem(newView)) m_contentSizer->Add(newView, 1, wxEXPAND);
        }
    }
    // Hidden only after the new view is in place and shown.
    if (oldView && oldView != newView) oldInfo->show(false);
    if (newView) newView->SetLabel(newInfo->title);
    if (DockCaption* caption = m_caption.get()) {
        caption->setTitle(newInfo->title);
        caption->setExtraButtons(newInfo->captionButtons);
    }
    // A page change in an auto-hide window does not pull the focus to it.
    if (state() != DockState::AutoHide) newInfo->focus();
    if (!alive) return;
    // The strip comes first, because its showing or hiding changes the size hints the area lays
    // out with.
    updateTabStrip();
    if (DockArea* dockArea = area()) dockArea->applyGeometry();
    if (m_panel) m_panel->Layout();
    notifyAreaChanged();
}

}  // namespace vorn
