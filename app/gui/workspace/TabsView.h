#pragma once
// A tabbed container of pages beside a vertical sidebar of tab items: each
// page is a work page, a view window made by class name, or a nested tabs
// view, so tabs nest to any depth. Tabs carry a name, an icon and an
// optional enabling formula; they are added, renamed, re-iconed, closed,
// reordered by dragging in the sidebar, and written to and read from
// layouts as "tab" elements. The document area keeps its own tabs in one.
//
// What the application above this layer offers the tabs (the formula
// editor) comes through TabsViewHooks; unset, the commands that need it are
// disabled. The properties panel is this layer's own unless a hook places
// the tabs view's properties elsewhere. GUI thread only.

#include "app/base/session/Session.h"
#include "app/gui/docking/DockComponent.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/shell/TabSidebar.h"

#include <functional>
#include <memory>
#include <vector>

class wxContextMenuEvent;

namespace vorn {

class Archive;
class WorkPage;

namespace gui::wx {
class MenuPopup;
}

// Puts what a page's tab shows through its owner before the sidebar draws
// it: the label, and the tool tip (the page's own tool tip or the title).
class TabBarPageTransformer {
public:
    virtual ~TabBarPageTransformer() = default;
    virtual void transformLabel(gui::wx::TabPage page, String& label) = 0;
    virtual void transformToolTip(gui::wx::TabPage page, String& toolTip) = 0;
};

struct TabsViewHooks {
    // Edits an enabling formula in the formula editor titled title; true
    // with the accepted text in text, false when the user cancels.
    std::function<bool(wxWindow* parent, const String& title, Session* session, String& text)> editFormula;
    // Shows the provider in the properties panel and gives the panel the
    // focus; unset, the panel of this layer shows it.
    std::function<void(IPropertyProvider& provider)> showProperties;
};
void setTabsViewHooks(TabsViewHooks hooks);
const TabsViewHooks& tabsViewHooks();

class TabsView : public gui::wx::TabSidebarWidget, public IPropertyProvider {
public:
    using TabPage = gui::wx::TabPage;
    using TabSidebarItem = gui::wx::TabSidebarItem;

    // The sidebar and pages are children of parent; the view is a sizer
    // that its owner places.
    explicit TabsView(wxWindow* parent);
    ~TabsView() override;
    TabsView(const TabsView&) = delete;
    TabsView& operator=(const TabsView&) = delete;

    // A tabs view in the parent's containing window whose changes are the
    // parent's changes too.
    static TabsView* createNested(TabsView* parent);
    wxWindow* containingWindow() const;
    // The session current when the view was made, else the current one.
    Session* session() const;

    // ---- tabs ----
    int tabCount() const;
    // The empty page for an index out of range.
    TabPage tabAt(int index) const;
    // The page's item; a shared empty item when the page has none.
    const TabSidebarItem& tabItem(TabPage page) const;
    TabPage currentTab() const;
    int indexOfTab(TabPage page) const;
    int currentIndex() const { return indexOfTab(currentTab()); }
    bool selectTab(TabPage page);
    bool selectIndex(int index);
    // At index when it is valid (0 on an empty list), else at the end.
    void insertTab(const TabSidebarItem& item, int index, TabPage page);
    // Label, icon, texts, flags, factory and client information of item.
    void setTabItem(const TabSidebarItem& item, TabPage page);
    // Takes the page out, keeping it; the tab now at its place (or the one
    // before it) becomes current when the page was.
    void detachTab(TabPage page);
    // Detaches and destroys the page: a window is destroyed, a nested tabs
    // view emptied and deleted.
    void closeTab(TabPage page);
    void clearTabs();
    // Moves the pages' tabs to the place of target's tab.
    void moveTabs(const std::vector<TabPage>& pages, TabPage target);
    void setTabEnabled(TabPage page, bool enabled) { setPageEnabled(page, enabled); }
    void setPageTransformer(TabBarPageTransformer* transformer);

    void showItem(TabSidebarItem* item) override;

    // ---- commands ----
    void addTab();
    void addNestedTab();
    // Asks for name, icon and place; the creator makes the page, which is
    // inserted and selected. The empty page when the user cancels.
    TabPage newTab(const std::function<TabPage()>& creator);
    void renameTab(TabPage page);
    void selectTabIcon(TabPage page);
    void selectTabEnableIf(TabPage page);
    void showPropertiesPanel();
    void addContextMenuItems(gui::wx::MenuPopup& menu);
    void showContextMenu(wxContextMenuEvent& event);
    // An owner's own menu for the sidebar in place of the view's.
    void setContextMenuHandler(std::function<void(wxContextMenuEvent&)> handler) { m_menuHandler = std::move(handler); }

    // ---- the pages ----
    // Every work page re-applies its lock; nested views pass it on.
    void updatePageLocks();
    // The current tab's work page, looked for through nested views.
    WorkPage* currentWorkPage() const;

    // ---- archive ----
    void serializeTabs(Archive& ar);
    void writeTab(Archive& ar, TabPage page);
    void writeTabContent(Archive& ar, TabPage page);
    void readTab(Archive& ar);

    // ---- properties ----
    bool hasProperties() const override { return true; }
    std::shared_ptr<PropertyModel> propertyModel() override;
    virtual void defineProperties(PropertyModel& model);

    // A tab edit that marks the layout modified, here or in a nested view
    // or page.
    Signal<> changed;
    // After a tab was closed (the page is gone).
    Signal<TabPage> pageClosed;

private:
    WorkPage* makeWorkPage();
    void relayChanged() { changed(); }
    void refreshProperties();
    void refreshSidebar();
    static void destroyPage(TabPage page);
    TabPage readWorkPageTab(Archive& ar, const String& name, const gui::wx::Icon& icon, bool current);
    TabPage readPanelTab(Archive& ar, const String& name, const gui::wx::Icon& icon);
    TabPage readTabsViewTab(Archive& ar, const String& name, const gui::wx::Icon& icon);

    void noticeReorder();

    TabPage m_current;
    // The pages in tab order as last seen, to tell a reorder in the sidebar
    // from other changes of its rows.
    std::vector<TabPage> m_order;
    std::shared_ptr<PropertyModel> m_properties;
    GuardedPtr<Session> m_session;
    TabBarPageTransformer* m_transformer = nullptr;
    std::function<void(wxContextMenuEvent&)> m_menuHandler;
};

}  // namespace vorn
