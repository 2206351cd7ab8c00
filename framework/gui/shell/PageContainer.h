#pragma once
// Containers that show one page at a time: the page container (a panel whose
// current child fills it; the wizard keeps its pages in one) and the tab
// control (a tab bar naming the pages above a page area).
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/TabPage.h"

#include <vector>

namespace vorn {
class Uuid;
}

namespace vorn::gui::wx {

class PageContainerSizer;
class TabBar;

class PageContainer : public Panel {
public:
    explicit PageContainer(wxWindow* parent);

    void addPage(wxWindow* window);
    void setCurrentPage(wxWindow* window);
    void setCurrentIndex(int index);
    int indexOf(wxWindow* window) const;
    bool contains(wxWindow* window) const { return indexOf(window) >= 0; }
    wxWindow* firstPage() const { return m_pages.empty() ? nullptr : m_pages.front(); }
    wxWindow* currentPage() const { return m_current; }
    const std::vector<wxWindow*>& pages() const { return m_pages; }

    // The page at (0, 0) with the client size; with wxSIZE_FORCE_EVENT the
    // page is also sent a size event and laid out.
    void fitPage(wxWindow* page, int flags);

protected:
    wxSize DoGetBestSize() const override;

private:
    void onSize(wxSizeEvent& event);
    // GTK may report a size before the final client size is known: check
    // again once the queued events have run.
    void resizeWorkaround();

    std::vector<wxWindow*> m_pages;
    wxWindow* m_current = nullptr;
    wxSize m_lastFitted{0, 0};
    bool m_sized = false;
};

class TabControl : public wxPanel, public GuardedObject {
public:
    enum Options { PlainTabBar = 0x2, Flat = 0x4 };

    explicit TabControl(wxWindow* parent, int options = PlainTabBar | Flat);

    void setFlat(bool flat);
    void addPage(wxWindow* window, const TabBarPage& info);
    void insertPage(const TabBarPage& info, int index, TabPage page);
    bool selectPage(TabPage page);
    bool selectWindow(wxWindow* window) { return selectPage(TabPage::ofWindow(window)); }
    void select(int index);

    TabPage currentPage() const;
    TabPage pageAt(int index) const;
    wxWindow* windowAt(int index) const { return pageAt(index).window(); }
    int indexOfPage(TabPage page) const;
    const TabBarPage& pageInfo(TabPage page) const;
    void setPageEnabled(bool enabled, TabPage page);
    void movePageToGroup(const Uuid& id, int index, TabPage page);
    void movePages(const std::vector<TabPage>& pages, TabPage before);
    String groupLabel(const Uuid& id) const;

    void setPageInfo(TabPage page, const TabBarPage& info);
    void setPageLabel(TabPage page, const String& label);
    void setPageLabel(wxWindow* window, const String& label);
    void removeGroup(const Uuid& id);
    void setGroupLabel(const Uuid& id, const String& label);

    // Removes the tab, signals, then destroys the page.
    void closePage(TabPage page);
    // Takes the page out; a window is kept, a sizer deleted.
    void removePage(TabPage page);
    // Takes the page out and keeps it, window or sizer.
    void detachPage(TabPage page);
    void removeAllPages();
    void fit();

    TabBar* tabBar() const { return m_tabBar; }
    wxPanel* pagePanel() const { return m_pagePanel; }
    PageContainerSizer* pageSizer() const { return m_pageSizer; }
    int options() const { return m_options; }

    Signal<wxWindow*> currentWindowChanged;
    Signal<wxWindow*> windowRemoved;
    Signal<wxWindow*> windowMovedToGroup;
    Signal<wxWindow*> closeWindowRequested;
    Signal<TabPage> currentPageChanged;
    Signal<TabPage> pageRemoved;
    Signal<TabPage> pageMovedToGroup;
    Signal<TabPage> closePageRequested;
    Signal<> newGroupRequested;
    Signal<> manageGroupsRequested;
    Signal<> groupsChanged;
    Signal<> pagesChanged;

private:
    void takeOut(TabPage page, bool deleteSizer);

    TabBar* m_tabBar = nullptr;
    wxPanel* m_pagePanel = nullptr;
    PageContainerSizer* m_pageSizer = nullptr;
    int m_options = 0;
};

}  // namespace vorn::gui::wx
