/*
 * Shows one of several pages at a time, in two ways. PageContainer keeps its own page list and
 * stretches the current page over its client area; a size change reaches shown pages only, so a
 * hidden one is fitted when it becomes current. TabControl leaves the choice to its tab bar: a
 * selection goes to the bar, and the slot on the bar's change signal switches the page sizer, then
 * emits the control's own signals. A page therefore has to be in both the bar and the page sizer
 * before it is selected.
 */
#include "framework/gui/shell/PageContainer.h"

#include "framework/core/MessageDelegate.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/grids/PageContainerSizer.h"
#include "framework/gui/shell/TabBar.h"

#include <wx/weakref.h>

#include <algorithm>

namespace vorn::gui::wx {

// ----------------------------------------------------------- PageContainer

PageContainer::PageContainer(wxWindow* parent) : Panel(parent, 0) {
    Bind(wxEVT_SIZE, &PageContainer::onSize, this);
}

// A window from another parent first leaves the sizer that laid it out there, so that sizer does
// not go on placing a window that has moved away. The page becomes current only if there is no
// current page; otherwise it is hidden.
void PageContainer::addPage(wxWindow* window) {
    if (window->GetParent() != this) {
        if (wxSizer* sizer = window->GetContainingSizer()) sizer->Detach(window);
        window->Reparent(this);
    }
    m_pages.push_back(window);
    if (m_current) {
        window->Hide();
    } else {
        m_current = window;
        window->Show();
        // Before the first size event there is no useful client size; onSize fits the page when
        // that event comes.
        if (m_sized) fitPage(window, wxSIZE_AUTO);
    }
    // The toolkit caches the best size, and the new page may enlarge it.
    InvalidateBestSize();
}

// Null hides the current page and leaves none. A window that is not a page does not change the
// choice, but the current page is shown and fitted once more.
void PageContainer::setCurrentPage(wxWindow* window) {
    if (window == m_current) return;
    if (!window) {
        if (m_current) m_current->Hide();
        m_current = nullptr;
        return;
    }
    if (contains(window)) {
        if (m_current) m_current->Hide();
        m_current = window;
    }
    if (m_current) {
        m_current->Show();
        // The page may have been hidden during earlier resizes, which onSize does not pass on to
        // hidden pages. Forcing makes it lay itself out even if its own size does not change.
        fitPage(m_current, wxSIZE_AUTO | wxSIZE_FORCE | wxSIZE_FORCE_EVENT);
    }
}

// With three pages, -1 leaves no page shown, 0 to 2 select one, and 3 is ignored.
void PageContainer::setCurrentIndex(int index) {
    if (index < 0)
        setCurrentPage(nullptr);
    else if (index < int(m_pages.size()))
        setCurrentPage(m_pages[size_t(index)]);
}

int PageContainer::indexOf(wxWindow* window) const {
    auto it = std::find(m_pages.begin(), m_pages.end(), window);
    return it == m_pages.end() ? -1 : int(it - m_pages.begin());
}

void PageContainer::fitPage(wxWindow* page, int flags) {
    const wxSize size = GetClientSize();
    // SetSize does not see the forced-event flag; the event is sent by hand below and handled
    // before Layout runs.
    page->SetSize(0, 0, size.x, size.y, flags & ~wxSIZE_FORCE_EVENT);
    if (flags & wxSIZE_FORCE_EVENT) {
        wxSizeEvent event(size, page->GetId());
        event.SetEventObject(this);
        page->GetEventHandler()->ProcessEvent(event);
        page->Layout();
    }
}

// Hidden pages count too, so switching pages needs no new size. Width and height grow separately:
// pages of 200x100 and 120x300 give 200x300.
wxSize PageContainer::DoGetBestSize() const {
    if (m_pages.empty()) return {16, 16};
    wxSize best(0, 0);
    for (wxWindow* page : m_pages) best.IncTo(page->GetBestSize());
    return best;
}

void PageContainer::onSize(wxSizeEvent& event) {
    event.Skip();
    m_sized = true;
    for (wxWindow* page : m_pages)
        if (page->IsShown()) fitPage(page, wxSIZE_AUTO);
    resizeWorkaround();
}

// Each size event posts one check. If 300x200 and 400x300 both arrive before the queue runs, the
// first check already sees 400x300 and fits the shown pages; the second finds that size in
// m_lastFitted and returns.
void PageContainer::resizeWorkaround() {
    // The container may be destroyed while the message waits, so the delegate holds a weak
    // reference instead of this.
    wxWeakRef<PageContainer> self(this);
    MessageDelegateServer::instance().post(new MessageDelegate0([self] {
        PageContainer* container = self.get();
        if (!container) return;
        const wxSize size = container->GetClientSize();
        if (size == container->m_lastFitted) return;
        container->m_lastFitted = size;
        for (wxWindow* page : container->m_pages)
            if (page->IsShown()) container->fitPage(page, wxSIZE_AUTO | wxSIZE_FORCE | wxSIZE_FORCE_EVENT);
    }));
}

// -------------------------------------------------------------- TabControl

namespace {

constexpr long kPanelStyle = wxTAB_TRAVERSAL | wxBORDER_NONE;

// Every window a sizer holds, nested sizers included.
void windowsOf(wxSizer* sizer, std::vector<wxWindow*>& out) {
    for (wxSizerItem* item : sizer->GetChildren()) {
        if (wxWindow* window = item->GetWindow()) out.push_back(window);
        else if (wxSizer* nested = item->GetSizer()) windowsOf(nested, out);
    }
}

// A window counts as inside itself.
bool isInside(wxWindow* window, wxWindow* outer) {
    for (wxWindow* w = window; w; w = w->GetParent())
        if (w == outer) return true;
    return false;
}

}  // namespace

TabControl::TabControl(wxWindow* parent, int options)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kPanelStyle, "panel"), m_options(options) {
    SetBackgroundColour(themeColour(15));
    m_tabBar = new TabBar(this);
    m_pagePanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, kPanelStyle, "panel");
    m_pagePanel->SetBackgroundColour(themeColour(15));
    m_pageSizer = new PageContainerSizer;
    if (options & PlainTabBar) {
        m_tabBar->setDragReorder(false);
        m_tabBar->setShowNewGroupItem(false);
        m_tabBar->setShowManageGroupsItem(false);
        m_tabBar->setShowCloseButton(false);
        m_tabBar->setShowGroupButton(false);
        m_tabBar->setShowScrollButtons(false);
        m_tabBar->setShowWindowListButton(false);
    }
    auto* pageBox = new wxBoxSizer(wxVERTICAL);
    pageBox->Add(m_pageSizer, 1, wxEXPAND, 0);
    m_pagePanel->SetSizer(pageBox);
    pageBox->SetSizeHints(m_pagePanel);
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(m_tabBar, 0, wxEXPAND);
    box->Add(m_pagePanel, 1, wxEXPAND);
    SetSizer(box);
    box->SetSizeHints(this);
    // Has to follow SetSizer on the page panel: setFlat looks up the page sizer's item through
    // that sizer.
    setFlat((options & Flat) != 0);

    // The page area is switched before the control's signals go out, so their slots already find
    // the new page in place. Slots of currentWindowChanged must expect null, as a page can be a
    // sizer.
    m_tabBar->currentPageChanged.connect(
        [this](TabPage page) {
            if (wxWindow* window = page.window())
                m_pageSizer->setCurrent(window);
            else if (wxSizer* sizer = page.sizer())
                m_pageSizer->setCurrent(sizer);
            else
                m_pageSizer->select(nullptr);
            currentPageChanged(page);
            currentWindowChanged(page.window());
        },
        this);
    m_tabBar->pageMovedToGroup.connect(
        [this](TabPage page) {
            pageMovedToGroup(page);
            windowMovedToGroup(page.window());
        },
        this);
    // The first kind of listener present decides alone: page listeners, then window listeners.
    // With either connected nothing is closed here, and the listener has to call closePage itself.
    // Without listeners only a page whose ownedFlag is set is closed.
    m_tabBar->closePageRequested.connect(
        [this](TabPage page) {
            if (closePageRequested.hasLiveSlots())
                closePageRequested(page);
            else if (closeWindowRequested.hasLiveSlots())
                closeWindowRequested(page.window());
            else if (m_tabBar->pageInfo(page).ownedFlag)
                closePage(page);
        },
        this);
    m_tabBar->newGroupRequested.connect([this] { newGroupRequested(); }, this);
    m_tabBar->manageGroupsRequested.connect([this] { manageGroupsRequested(); }, this);
    m_tabBar->pagesReordered.connect([this] { pagesChanged(); }, this);
}

// Flat leaves a border of one pixel around the page area; otherwise the pages reach its edge.
void TabControl::setFlat(bool flat) {
    m_tabBar->setFlat(flat);
    if (wxSizerItem* item = m_pagePanel->GetSizer()->GetItem(m_pageSizer)) {
        item->SetFlag(flat ? (wxEXPAND | wxALL) : wxEXPAND);
        item->SetBorder(flat ? 1 : 0);
    }
    m_pagePanel->Layout();
}

void TabControl::addPage(wxWindow* window, const TabBarPage& info) {
    insertPage(info, m_tabBar->pageCount(), TabPage::ofWindow(window));
}

// The tab comes first, then the windows move to the page panel and the page enters the page sizer.
// Selection is last because the bar's change signal looks for the page in that sizer. It happens
// only while the bar has no current page.
void TabControl::insertPage(const TabBarPage& info, int index, TabPage page) {
    m_tabBar->insertPage(info, index, page);
    if (wxWindow* window = page.window()) {
        if (window->GetParent() != m_pagePanel) window->Reparent(m_pagePanel);
        m_pageSizer->addPage(window);
    } else if (wxSizer* sizer = page.sizer()) {
        std::vector<wxWindow*> windows;
        windowsOf(sizer, windows);
        // A window nested deeper inside the page panel keeps its parent; moving it would tear it
        // out of its own container.
        for (wxWindow* window : windows)
            if (window->GetParent() == this || !isInside(window, m_pagePanel)) window->Reparent(m_pagePanel);
        m_pageSizer->addPage(sizer);
    }
    if (m_tabBar->currentPage().isNull()) selectPage(page);
}

bool TabControl::selectPage(TabPage page) {
    const bool selected = m_tabBar->selectPage(page);
    Layout();
    return selected;
}

void TabControl::select(int index) {
    m_tabBar->select(index);
    Layout();
}

TabPage TabControl::currentPage() const { return m_tabBar->currentPage(); }
TabPage TabControl::pageAt(int index) const { return m_tabBar->pageAt(index); }
int TabControl::indexOfPage(TabPage page) const { return m_tabBar->indexOfPage(page); }
const TabBarPage& TabControl::pageInfo(TabPage page) const { return m_tabBar->pageInfo(page); }
void TabControl::setPageEnabled(bool enabled, TabPage page) { m_tabBar->setPageEnabled(enabled, page); }
void TabControl::movePageToGroup(const Uuid& id, int index, TabPage page) { m_tabBar->movePageToGroup(id, index, page); }
void TabControl::movePages(const std::vector<TabPage>& pages, TabPage before) { m_tabBar->movePages(pages, before); }

// An unknown group gives an empty label, the same as a group without one.
String TabControl::groupLabel(const Uuid& id) const {
    TabBarGroup* group = m_tabBar->findGroup(id);
    return group ? group->label : String();
}

// pagesChanged covers new infos and labels as well as a new tab order.
void TabControl::setPageInfo(TabPage page, const TabBarPage& info) {
    m_tabBar->setPageInfo(page, info);
    pagesChanged();
    Refresh();
}

void TabControl::setPageLabel(TabPage page, const String& label) {
    m_tabBar->setPageLabel(page, label);
    pagesChanged();
    Refresh();
}

void TabControl::setPageLabel(wxWindow* window, const String& label) {
    setPageLabel(TabPage::ofWindow(window), label);
}

void TabControl::removeGroup(const Uuid& id) {
    m_tabBar->removeGroup(id);
    groupsChanged();
}

void TabControl::setGroupLabel(const Uuid& id, const String& label) {
    m_tabBar->setGroupLabel(id, label);
    groupsChanged();
}

// The signals go out after the tab is gone but before the window is destroyed, so slots can still
// use the window. They may also destroy it or this control, hence the two guarded references.
void TabControl::closePage(TabPage page) {
    wxWeakRef<wxWindow> window(page.window());
    GuardedPtr<TabControl> self(this);
    m_tabBar->removePage(page);
    pageRemoved(page);
    windowRemoved(page.window());
    // If a slot destroyed the control, its members must not be touched any more.
    if (!self) return;
    // A slot may have destroyed the window already: the weak reference
    // then reads null and the window is not destroyed twice.
    if (wxWindow* w = window.get()) {
        m_pageSizer->Detach(w);
        w->Destroy();
    } else if (wxSizer* sizer = page.sizer()) {
        m_pageSizer->Remove(sizer);
    }
}

// Unlike closePage this emits none of the control's removal signals and destroys no window.
// Nothing here reparents a window either: that is left to the caller.
void TabControl::takeOut(TabPage page, bool deleteSizer) {
    m_tabBar->removePage(page);
    if (wxWindow* window = page.window())
        m_pageSizer->Detach(window);
    else if (wxSizer* sizer = page.sizer()) {
        if (deleteSizer)
            m_pageSizer->Remove(sizer);
        else
            m_pageSizer->Detach(sizer);
    }
}

void TabControl::removePage(TabPage page) { takeOut(page, true); }

void TabControl::detachPage(TabPage page) { takeOut(page, false); }

// Clear(true) deletes the page windows as well, and pageRemoved and windowRemoved are not emitted
// here.
void TabControl::removeAllPages() {
    m_tabBar->removeAllPages();
    m_pageSizer->Clear(true);
}

// Inner panel first: the control's own minimum is computed from that of the page panel.
void TabControl::fit() {
    if (wxSizer* sizer = m_pagePanel->GetSizer()) sizer->SetSizeHints(m_pagePanel);
    if (wxSizer* sizer = GetSizer()) sizer->SetSizeHints(this);
}

}  // namespace vorn::gui::wx
