#pragma once
// The tabbed document area in the middle of the main frame: a tabs view of
// work pages and nested tabs views, the tab button sidebar to its right (a
// work page the main frame hands over), and one more work page of fixed
// height below both. The panel numbers the first ten tabs ("1: ..." to
// "0: ...", with the shortcut in the tool tip), adds tabs only while a
// calibration is open, writes and reads the tabs inside the layout's "tabs"
// element, and locks every page at once. There is one panel in the process;
// layouts that name "MainDocumentPanel" get this one.
//
// What it needs of the main frame above this layer (the status message)
// comes through MainDocumentHooks. GUI thread only.

#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/TabsView.h"
#include "framework/core/Signal.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/Icon.h"

#include <wx/weakref.h>

#include <functional>
#include <vector>

namespace vorn {

class DockArea;
class WorkPage;

namespace gui::wx {
class BoxSizer;
}

struct MainDocumentHooks {
    // Shows a status message in the main frame.
    std::function<void(const String&)> statusMessage;
};
void setMainDocumentHooks(MainDocumentHooks hooks);

// Covers the panel while a layout is read.
class LoadingOverlay : public gui::wx::Panel {
public:
    explicit LoadingOverlay(wxWindow* parent);
};

// Settings a layout keeps beside its tabs for every view of a kind (the
// round gauges' style): each one child element of "tabs", written with the
// layout and read back, or reset when a layout lacks it.
struct LayoutDefaultsEntry {
    String element;
    std::function<void(Archive&)> serialize;
    std::function<void()> reset;
};
void registerLayoutDefaults(LayoutDefaultsEntry entry);

class MainDocumentPanel : public AppViewPanel, public TabBarPageTransformer {
public:
    using TabPage = gui::wx::TabPage;

    explicit MainDocumentPanel(wxWindow* frame);
    ~MainDocumentPanel() override;

    static MainDocumentPanel* instance();

    // Docks the panel as the document of the area unless it is there.
    void installInWorkspace(DockArea& area);
    // The tab button sidebar, placed to the right of the tabs; null takes
    // it out (the caller keeps the window).
    void setButtonSidebar(WorkPage* sidebar);
    WorkPage* buttonSidebar() const { return m_buttonSidebar; }
    WorkPage* bottomSidebar() const { return m_bottomSidebar; }
    TabsView* tabsView() const { return m_tabs; }

    // ---- queries ----
    int tabCount() const { return m_tabs->tabCount(); }
    int currentTabIndex() const { return m_tabs->currentIndex(); }
    TabPage currentTab() const { return m_tabs->currentTab(); }
    TabPage tabAt(int index) const { return m_tabs->tabAt(index); }
    String tabTitle(TabPage page) const { return m_tabs->tabItem(page).label; }
    gui::wx::Icon tabIcon(TabPage page) const { return m_tabs->tabItem(page).icon; }
    // Empty key: the current tab; a number or bool: the tab at that index;
    // text: the first tab whose view has that script id, else the first
    // tab of that title.
    TabPage findTab(const Variant& key) const;
    WorkPage* currentWorkPage() const;
    bool hasCalibration() const;
    bool isLocked() const { return m_locked; }
    bool isLoadingOverlayShown() const;
    bool loadingOverlayEnabled() const;

    // ---- adding tabs (null when nothing was added) ----
    WorkPage* addWorkPage(const String& title, const gui::wx::Icon& icon, bool select, bool atCurrent);
    WorkPage* addWorkPage(const String& title);
    WorkPage* addUntitledWorkPage();
    // Adds an untitled page when there is no tab; the count there was.
    int ensureTab();
    WorkPage* newTab(bool select);
    TabsView* newTabsView();
    void showPage(TabPage page, const String& title, const gui::wx::Icon& icon);
    void insertPage(const gui::wx::Icon& icon, bool select, bool atCurrent, TabPage page, const String& title);

    // ---- changing tabs ----
    bool selectTab(TabPage page) { return m_tabs->selectTab(page); }
    bool selectTabIndex(int index) { return m_tabs->selectIndex(index); }
    void closeTab(TabPage page);
    // Asks first; OK closes the current tab.
    void closeCurrentTab();
    void renameTab(TabPage page) { m_tabs->renameTab(page); }
    void selectTabIcon(TabPage page) { m_tabs->selectTabIcon(page); }
    void selectTabEnableIf(TabPage page) { m_tabs->selectTabEnableIf(page); }
    void setLocked(bool locked);
    void clearTabs();

    // ---- layouts ----
    void writeTabs(Archive& ar);
    void readTabs(Archive& ar);
    void serializeTab(Archive& ar, TabPage page);
    void serializeCurrentTab(Archive& ar) { serializeTab(ar, currentTab()); }

    // ---- loading overlay ----
    void showLoadingOverlay(bool show);
    LoadingOverlay* loadingOverlay() const { return m_overlay.get(); }
    // Shows the overlay for its lifetime when it is enabled and not shown.
    class LoadingScope {
    public:
        explicit LoadingScope(MainDocumentPanel* panel);
        ~LoadingScope();
        LoadingScope(const LoadingScope&) = delete;
        LoadingScope& operator=(const LoadingScope&) = delete;

    private:
        wxWeakRef<MainDocumentPanel> m_panel;
    };

    // ---- menus ----
    void addTabBarContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event);
    // The whole tab bar menu: the tab commands, then the "Current Tab"
    // submenu with the current page's own entries.
    void fillTabBarContextMenu(gui::wx::MenuPopup& menu, wxContextMenuEvent* event);
    void showTabBarContextMenu(wxContextMenuEvent& event);

    // ---- view ----
    void paste() override;
    void addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) override;
    bool Show(bool show = true) override;
    // The focus given to the area as a whole (a frame's restoration of its
    // focus, a docked document activated) goes to the current tab's page,
    // not to the first window that takes it: the bottom sidebar, made before
    // any page, would then take the page's commands.
    void SetFocus() override;

    // ---- tab labels ----
    void transformLabel(TabPage page, String& label) override;
    void transformToolTip(TabPage page, String& toolTip) override;

    // The set of tabs, their titles, icons, scripts or content changed.
    Signal<> tabsChanged;

private:
    void onTabSelected(TabPage page);
    void focusShownPage(TabPage page);
    void onPageLayoutChanged();
    void onWindowContextMenu(wxContextMenuEvent& event);
    bool inTabBar(wxObject* object) const;

    TabsView* m_tabs = nullptr;
    WorkPage* m_bottomSidebar = nullptr;
    WorkPage* m_buttonSidebar = nullptr;
    wxSizer* m_row = nullptr;
    wxWeakRef<LoadingOverlay> m_overlay;
    bool m_locked = false;
    bool m_changePending = false;
};

}  // namespace vorn
