/*
 * Keeps three things in step while tabs are added, moved, closed and read from an archive: the
 * sidebar's row model, the sizer that holds the pages, and m_current. A page is a window or a
 * sizer, and a nested TabsView is a page of the sizer kind, so saving, layout locks and the search
 * for the current work page recurse through it. Commands that open a dialog look their tab up
 * again afterwards, since it may be gone by then. A nested view passes its change notices on to
 * its parent.
 */
#include "app/gui/workspace/TabsView.h"
#include "framework/core/HookSlots.h"

#include "app/gui/workspace/AppTabInfo.h"
#include "app/gui/workspace/AppView.h"
#include "app/gui/workspace/NewTabDialog.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "app/gui/workspace/ViewArchive.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/Exception.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyAccessor.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/MessageBox.h"

#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <algorithm>

namespace vorn {

namespace gw = gui::wx;

namespace {

// A function-local static is made on first use, so the store can already be reached while static
// objects of other source files are being initialised.
TabsViewHooks& tabsViewHookStore() {
    static TabsViewHooks hooks;
    return hooks;
}

gw::Icon tabsMenuIcon(const char* name) { return gw::findThemedPng(String(name)); }

template <class T, class Policy, class Getter, class Setter>
RCPtr<Property> functionProperty(const char* name, const String& label, const String& help, Getter getter,
                                 Setter setter) {
    // The accessor's type depends on the two lambdas passed in, which is why the property's type
    // is spelled with decltype.
    auto accessor = makePropertyAccessor(std::move(getter), std::move(setter));
    return RCPtr<Property>(new Property2<decltype(accessor), Policy>(
        makePropertyDescription(String(name), label, help), Policy(), std::move(accessor)));
}

// The "Enable If" row: the current tab's formula, which "..." opens in the
// formula editor (the text is edited there, where it is checked).
struct EnableIfPolicy : StringPropertyPolicy {
    GuardedPtr<TabsView> view;

    wxWindow* createEditor(const PropertyEditorRequest& request) const {
        if (!request.parent) return nullptr;
        const String text = request.property ? request.property->valueText() : String();
        auto* edit = new gw::ButtonEdit(request.parent, text, wxT("..."), wxTE_READONLY);
        edit->button()->SetToolTip(tr("Edit the formula that enables the current tab"));
        edit->button()->Enable(bool(tabsViewHookStore().editFormula));
        // The formula editor runs in the middle of the click handler, and view, property or edit
        // field may be destroyed meanwhile. The handler therefore holds guarded copies and tests
        // the property and the field again after the call.
        GuardedPtr<TabsView> tabs = view;
        GuardedPtr<Property> property(request.property);
        wxWeakRef<gw::ButtonEdit> alive(edit);
        edit->button()->clicked.connect([tabs, property, alive] {
            if (!tabs || tabs->currentTab().isNull()) return;
            // Reports no outcome, so the text is read back after a cancelled edit as well; it is
            // then simply the same.
            tabs->selectTabEnableIf(tabs->currentTab());
            if (!property) return;
            property->notifyChanged();
            if (alive) alive->textField()->SetValue(property->valueText());
        });
        return edit;
    }
};

}  // namespace

void setTabsViewHooks(TabsViewHooks hooks) { tabsViewHookStore() = std::move(hooks); }

namespace {
const vorn::HookSlot kHookSlotTabsViewHooks("TabsViewHooks", [] {
    return tabsViewHookStore().editFormula || tabsViewHookStore().showProperties;
});
}  // namespace

const TabsViewHooks& tabsViewHooks() { return tabsViewHookStore(); }

// ---- construction ----

TabsView::TabsView(wxWindow* parent) : gw::TabSidebarWidget(parent), m_session(currentTabSession()) {
    gw::TabSidebar* bar = sidebar();
    bar->setButtonsShown(false);
    bar->setDragReorder(true);
    // The sidebar's signal and the plain wx event both lead to showContextMenu. The destructor has
    // to undo both connections.
    bar->contextMenuRequested.connect([this](wxContextMenuEvent& event) { showContextMenu(event); }, this);
    bar->Bind(wxEVT_CONTEXT_MENU, &TabsView::showContextMenu, this);
    // The sidebar draws the model's display text and tool tip: both pass
    // through the transformer when the owner set one.
    auto& column = ownModel().traits.columns.front();
    column.displayTextFunction = [this](const TabSidebarItem& item) {
        // The transformer works on a copy, so the label kept in the row, which is also the one
        // written to the archive, stays as the user entered it.
        String label = item.label;
        if (m_transformer) m_transformer->transformLabel(item.page, label);
        return label;
    };
    column.toolTipFunction = [this](const TabSidebarItem& item) {
        String tip = item.toolTip.empty() ? item.label : item.toolTip;
        if (m_transformer) m_transformer->transformToolTip(item.page, tip);
        return tip;
    };
    // Dragging a tab in the sidebar moves the model's rows: that is an edit
    // of the layout like any other.
    ownModel().dataChanged->connect([this](const ModelSelection&, const Model*) { noticeReorder(); }, this);
}

// Compares the pages' order with the one seen at the last notice. From A, B, C to B, A, C raises
// changed; adding D changes the size and merely updates m_order, as does a notice that concerns
// labels. Commands that add or close tabs raise changed themselves.
void TabsView::noticeReorder() {
    const gw::TabSidebarItemModel* m = model();
    std::vector<TabPage> order;
    if (m)
        for (const TabSidebarItem& item : m->items) order.push_back(item.page);
    // The size test must stay first: this form of is_permutation needs a second range at least as
    // long as the first.
    const bool reordered = order.size() == m_order.size() && order != m_order &&
                           std::is_permutation(order.begin(), order.end(), m_order.begin());
    // Stored before the signal is raised, so that a handler that causes another notice is compared
    // with the new order.
    m_order = std::move(order);
    if (reordered) changed();
}

TabsView::~TabsView() {
    // A properties panel showing the view must not keep its rows.
    forgetPropertiesPanelProvider(*this);
    // The sidebar may outlive the sizer by a moment; it must not call back.
    if (gw::TabSidebar* bar = sidebar()) {
        bar->contextMenuRequested.disconnect(this);
        bar->Unbind(wxEVT_CONTEXT_MENU, &TabsView::showContextMenu, this);
    }
    // Drops just this view's share of the rows. Whoever still holds the model can go on calling
    // it, since its accessors test a guarded pointer to the view.
    m_properties.reset();
}

// The result is not a tab yet: it shares the parent's containing window, but the caller must still
// pass it to insertTab. The parent is reached through a guarded pointer because the nested view's
// signal may be raised after the parent is gone.
TabsView* TabsView::createNested(TabsView* parent) {
    auto* nested = new TabsView(parent->containingWindow());
    GuardedPtr<TabsView> alive(parent);
    nested->changed.connect(
        [alive] {
            if (TabsView* p = alive.get()) p->relayChanged();
        },
        nested);
    return nested;
}

wxWindow* TabsView::containingWindow() const {
    // A sizer knows its containing window only once it has been attached to one, so the sidebar's
    // parent is asked first.
    if (gw::TabSidebar* bar = sidebar()) return bar->GetParent();
    return GetContainingWindow();
}

Session* TabsView::session() const {
    // A view made before any calibration was open (the document's own) works
    // in the current session.
    Session* kept = m_session.get();
    return kept ? kept : currentTabSession();
}

// The page starts hidden and belongs to no tab; insertTab and selectTab do the rest. Changes in
// its dock area count as changes of this view's layout.
WorkPage* TabsView::makeWorkPage() {
    auto* page = new WorkPage(containingWindow());
    page->Hide();
    page->applyLayoutLock();
    page->dockArea().changed.connect([this] { relayChanged(); }, this);
    return page;
}

// ---- tabs ----

int TabsView::tabCount() const {
    const gw::TabSidebarItemModel* m = model();
    return m ? m->count() : 0;
}

// An index out of range gives a null page, which the other methods take as "no tab":
// selectIndex(-1) just returns false.
TabsView::TabPage TabsView::tabAt(int index) const {
    const gw::TabSidebarItemModel* m = model();
    if (!m || index < 0 || index >= m->count()) return TabPage();
    return m->items[size_t(index)].page;
}

// The reference points into the model, or to a shared empty item for an unknown page. Copy the
// item before doing anything that can change the rows, as renameTab does.
const TabsView::TabSidebarItem& TabsView::tabItem(TabPage page) const {
    static const TabSidebarItem empty;
    const int index = indexOfTab(page);
    return index < 0 ? empty : model()->items[size_t(index)];
}

// Checks m_current against the model, so a page whose row is gone is not reported as current.
TabsView::TabPage TabsView::currentTab() const { return indexOfTab(m_current) >= 0 ? m_current : TabPage(); }

int TabsView::indexOfTab(TabPage page) const {
    const gw::TabSidebarItemModel* m = model();
    // Rows still waiting for their page factory have a null page too; without this test a null
    // argument would match the first of them.
    if (!m || page.isNull()) return -1;
    for (int i = 0; i < m->count(); ++i)
        if (m->items[size_t(i)].page == page) return i;
    return -1;
}

bool TabsView::selectTab(TabPage page) {
    gw::TabSidebarItemModel* m = model();
    const int index = indexOfTab(page);
    // Covers a missing model as well, since indexOfTab gives -1 then; m needs no test of its own.
    if (index < 0) return false;
    showItem(&m->items[size_t(index)]);
    return true;
}

bool TabsView::selectIndex(int index) { return selectTab(tabAt(index)); }

// Adds the row and puts the page into the page sizer unless it is a direct item there already. It
// neither selects the tab nor raises changed; newTab does both afterwards.
void TabsView::insertTab(const TabSidebarItem& item, int index, TabPage page) {
    gw::TabSidebarItemModel* m = model();
    if (!m || page.isNull()) return;
    if (wxWindow* window = page.window()) {
        if (!pages()->GetItem(window, false)) pages()->addPage(window);
    } else if (wxSizer* sizer = page.sizer()) {
        if (!pages()->GetItem(sizer, false)) pages()->addPage(sizer);
    }
    TabSidebarItem copy = item;
    copy.page = page;
    copy.enabled = true;
    if (m->count() == 0) index = 0;
    // With three rows, index 1 inserts before the second, while -1 or 3 appends.
    m->insert(index >= 0 && index < m->count() ? index : m->count(), copy);
    refreshSidebar();
}

// Takes over what describes the tab, but not item.page or item.enabled: those two keep the row's
// present values.
void TabsView::setTabItem(const TabSidebarItem& item, TabPage page) {
    gw::TabSidebarItemModel* m = model();
    const int index = indexOfTab(page);
    if (index < 0) return;
    TabSidebarItem& target = m->items[size_t(index)];
    target.label = item.label;
    target.icon = item.icon;
    target.toolTip = item.toolTip;
    target.description = item.description;
    target.tag = item.tag;
    target.warning = item.warning;
    target.visible = item.visible;
    target.pageFactory = item.pageFactory;
    target.clientInfo = item.clientInfo;
    m->notifyAllChanged();
    refreshSidebar();
}

void TabsView::refreshSidebar() {
    gw::TabSidebar* bar = sidebar();
    if (!bar) return;
    // Row changes move the sidebar's own current row: put it back on the
    // current page.
    if (!currentTab().isNull()) bar->selectPage(m_current);
    bar->updateLayoutDeferred();
    bar->Refresh();
}

// Takes the tab out without destroying its page, which then belongs to the caller.
void TabsView::detachTab(TabPage page) {
    gw::TabSidebarItemModel* m = model();
    const int index = indexOfTab(page);
    if (index < 0) return;
    const bool wasCurrent = page == m_current;
    if (wasCurrent) {
        // The blank panel takes over first, so the page is no longer the current one when it
        // leaves the sizer.
        pages()->setCurrent(blankPanel());
        m_current = TabPage();
    }
    m->eraseRows(index, index);
    if (wxWindow* window = page.window()) {
        pages()->Detach(window);
        window->Hide();
    } else if (wxSizer* sizer = page.sizer()) {
        sizer->ShowItems(false);
        pages()->Detach(sizer);
    }
    // The old index now names the row that followed. Removing B from A, B, C selects C (index 1);
    // removing C gives min(2, 1) and selects B.
    if (wasCurrent && m->count() > 0) selectIndex(std::min(index, m->count() - 1));
    refreshSidebar();
}

// The page must be detached first, as deleting a sizer that is still an item of the page sizer
// would leave a dangling entry there.
void TabsView::destroyPage(TabPage page) {
    if (wxWindow* window = page.window()) {
        window->Destroy();
    } else if (auto* nested = dynamic_cast<TabsView*>(page.sizer())) {
        // The nested view's own pages go first, each by the way its kind needs, before Clear
        // deletes the windows left in the sizer. This branch must precede the plain sizer one,
        // which would match a TabsView too.
        nested->clearTabs();
        nested->Clear(true);
        delete nested;
    } else if (wxSizer* sizer = page.sizer()) {
        sizer->Clear(true);
        delete sizer;
    }
}

void TabsView::closeTab(TabPage page) {
    if (indexOfTab(page) < 0) return;
    try {
        detachTab(page);
        destroyPage(page);
    } catch (...) {
        // A page that throws while it is taken out still goes.
        if (indexOfTab(page) >= 0) {
            // A row still present means that detachTab threw before erasing it. Row and page are
            // removed here, then the exception goes on to the caller and pageClosed is not
            // reached.
            model()->eraseRows(indexOfTab(page), indexOfTab(page));
            destroyPage(page);
        }
        throw;
    }
    // The page's window or sizer has been given up by now, so receivers may compare the page with
    // others but must not use what it points to.
    pageClosed(page);
}

// Unlike closeTab this calls neither pageClosed nor changed. The pages are collected first because
// erasing the rows drops the items that name them.
void TabsView::clearTabs() {
    gw::TabSidebarItemModel* m = model();
    if (!m) return;
    std::vector<TabPage> all;
    for (const TabSidebarItem& item : m->items) all.push_back(item.page);
    m_current = TabPage();
    if (pages()) pages()->setCurrent(blankPanel());
    m->eraseRows(0, m->count() - 1);
    for (const TabPage& page : all) {
        if (page.isNull()) continue;
        if (wxWindow* window = page.window()) {
            window->Hide();
            if (pages()) pages()->Detach(window);
        } else if (wxSizer* sizer = page.sizer()) {
            sizer->ShowItems(false);
            if (pages()) pages()->Detach(sizer);
        }
        destroyPage(page);
    }
    refreshSidebar();
}

// Puts the moved tabs before target, in the order given: with A, B, C, D, moving D and A before C
// gives B, D, A, C. The target itself and unknown pages are skipped.
void TabsView::moveTabs(const std::vector<TabPage>& moved, TabPage target) {
    gw::TabSidebarItemModel* m = model();
    if (!m || indexOfTab(target) < 0) return;
    std::vector<TabSidebarItem> taken;
    for (const TabPage& page : moved) {
        const int index = indexOfTab(page);
        if (index < 0 || page == target) continue;
        taken.push_back(m->items[size_t(index)]);
        m->items.erase(m->items.begin() + index);
    }
    // Looked up after the removals, which shift it: in that example C went from index 2 to 1. The
    // items are edited directly, so the single notice below shows noticeReorder a pure reordering
    // instead of separate removals and insertions.
    const int at = indexOfTab(target);
    m->items.insert(m->items.begin() + at, taken.begin(), taken.end());
    // The model's change notice raises the changed signal.
    m->notifyAllChanged();
    refreshSidebar();
}

void TabsView::setPageTransformer(TabBarPageTransformer* transformer) {
    m_transformer = transformer;
    // No row has changed, but the displayed texts may have, so the model must announce it. A null
    // transformer brings back the stored texts.
    if (gw::TabSidebarItemModel* m = model()) m->notifyAllChanged();
}

void TabsView::showItem(TabSidebarItem* item) {
    if (!item) return;
    refreshProperties();
    // A page with a factory is made when its tab is first shown. Storing it in the row makes later
    // calls reuse it.
    if (item->page.isNull() && item->pageFactory) item->page = item->pageFactory();
    m_current = item->page;
    gw::TabSidebarWidget::showItem(item);
    refreshProperties();
}

void TabsView::refreshProperties() {
    // Before propertyModel is first called there are no rows to notify.
    if (m_properties) m_properties->notifyAllChanged();
}

// ---- commands ----

void TabsView::addTab() {
    newTab([this] { return TabPage::ofWindow(makeWorkPage()); });
}

void TabsView::addNestedTab() {
    newTab([this] { return TabPage::ofSizer(createNested(this)); });
}

TabsView::TabPage TabsView::newTab(const std::function<TabPage()>& creator) {
    // The dialog may be destroyed while its modal loop runs, for instance with its parent, so it
    // is held weakly and tested before it is read.
    wxWeakRef<NewTabDialog> dialog(new NewTabDialog(sidebar()));
    const int answer = dialog->ShowModal();
    if (!dialog) return TabPage();
    if (answer != wxID_OK) {
        dialog->Destroy();
        return TabPage();
    }
    String name = dialog->name();
    name.Trim(true).Trim(false);
    if (name.empty()) name = tr("Untitled");
    const gw::Icon icon = dialog->icon();
    // "Insert before" with the current tab at 2 gives 2, pushing that tab to 3; otherwise -1
    // appends. Everything needed from the dialog is copied before Destroy.
    const int position = dialog->insertBefore() ? currentIndex() : -1;
    dialog->Destroy();
    // Runs after the dialog was accepted, so cancelling leaves no unused page behind. A creator
    // that returns a null page ends the command without a change notice.
    const TabPage page = creator();
    if (page.isNull()) return page;
    insertTab(TabSidebarItem(name, icon), position, page);
    selectTab(page);
    changed();
    return page;
}

void TabsView::renameTab(TabPage page) {
    if (indexOfTab(page) < 0) return;
    TabSidebarItem item = tabItem(page);
    const String text = gw::msgbox::AppGetTextFromUser(tr("Rename tab \"%1\" to:").arg(item.label), String(),
                                                       gw::findThemedPng(String("tab.48x48.png")),
                                                       containingWindow(), item.label);
    // The tab may have been closed while the dialog was open, so it is looked up again. An empty
    // answer keeps the old name.
    if (text.empty() || indexOfTab(page) < 0) return;
    item.label = text;
    setTabItem(item, page);
    if (wxWindow* window = page.window()) window->SetLabel(wxString(text));
    if (wxWindow* host = containingWindow()) {
        host->Refresh(true);
        host->Update();
    }
    changed();
}

void TabsView::selectTabIcon(TabPage page) {
    if (indexOfTab(page) < 0) return;
    TabSidebarItem item = tabItem(page);
    gw::Icon chosen;
    pickTabIcon(item.icon, chosen, containingWindow());
    // chosen starts without a source, so one that still has none means that nothing was picked and
    // the old icon stays.
    if (!chosen.hasSource() || indexOfTab(page) < 0) return;
    item.icon = chosen;
    setTabItem(item, page);
    if (wxWindow* host = containingWindow()) host->Update();
    changed();
}

void TabsView::selectTabEnableIf(TabPage page) {
    const TabsViewHooks& hooks = tabsViewHooks();
    if (!hooks.editFormula || indexOfTab(page) < 0) return;
    String text = RequireAppTabInfo(page, this)->formulaText();
    GuardedPtr<TabsView> alive(this);
    if (!hooks.editFormula(containingWindow(), tr("Enable If..."), session(), text)) return;
    // View and tab may both be gone after the formula editor returns. The tab's info is fetched
    // afresh below instead of being kept across the dialog.
    if (!alive || indexOfTab(page) < 0) return;
    const std::shared_ptr<AppTabInfo> info = RequireAppTabInfo(page, this);
    info->setSession(session());
    info->setFormulaText(text);
    changed();
}

void TabsView::showPropertiesPanel() {
    if (const TabsViewHooks& hooks = tabsViewHooks(); hooks.showProperties)
        hooks.showProperties(*this);
    else
        showPropertiesPanelFor(*this);
}

void TabsView::addContextMenuItems(gw::MenuPopup& menu) {
    GuardedPtr<TabsView> alive(this);
    // The current tab is asked for when the entry is clicked, not when the menu is built.
    const auto command = [alive](void (TabsView::*run)(TabPage)) {
        return [alive, run] {
            if (TabsView* view = alive.get()) (view->*run)(view->currentTab());
        };
    };
    const bool hasCurrent = currentIndex() >= 0;
    const TabsViewHooks& hooks = tabsViewHooks();
    menu.append(tr("Properties"), tabsMenuIcon("properties.png"), [alive] {
        if (alive) alive->showPropertiesPanel();
    });
    menu.appendSeparator();
    menu.append(tr("New Tab"), tabsMenuIcon("plus.png"), [alive] {
        if (alive) alive->addTab();
    });
    menu.append(tr("New Tabs View"), tabsMenuIcon("plus.png"), [alive] {
        if (alive) alive->addNestedTab();
    });
    menu.append(tr("Rename Tab"), tabsMenuIcon("rename.png"), command(&TabsView::renameTab))->Enable(hasCurrent);
    menu.append(tr("Select Tab Icon"), tabsMenuIcon("gauge-image.png"), command(&TabsView::selectTabIcon))
        ->Enable(hasCurrent);
    menu.append(tr("Enable If..."), tabsMenuIcon("checkbox.png"), command(&TabsView::selectTabEnableIf))
        ->Enable(hasCurrent && bool(hooks.editFormula));
    menu.appendSeparator();
    menu.append(tr("Close Tab"), tabsMenuIcon("close.png"), [alive] {
            if (!alive) return;
            alive->closeTab(alive->currentTab());
            // closeTab does not raise changed itself. The view is tested again because closing can
            // run foreign code that destroys it.
            if (alive) alive->changed();
        })->Enable(hasCurrent);
}

void TabsView::showContextMenu(wxContextMenuEvent& event) {
    // A handler set by the owner replaces the built-in menu entirely.
    if (m_menuHandler) {
        m_menuHandler(event);
        return;
    }
    gw::TabSidebar* bar = sidebar();
    if (!bar) return;
    gw::MenuPopup menu;
    addContextMenuItems(menu);
    // Returns after the menu was dismissed, so a menu on the stack lives long enough.
    bar->PopupMenu(&menu);
}

// ---- the pages ----

void TabsView::updatePageLocks() {
    const gw::TabSidebarItemModel* m = model();
    if (!m) return;
    // Pages of other kinds, such as a single view in a tab, are passed over.
    for (const TabSidebarItem& item : m->items) {
        if (auto* page = dynamic_cast<WorkPage*>(item.page.window()))
            page->applyLayoutLock();
        else if (auto* nested = dynamic_cast<TabsView*>(item.page.sizer()))
            nested->updatePageLocks();
    }
}

// Follows the current tab down through nested views and gives null when the innermost current page
// is no work page.
WorkPage* TabsView::currentWorkPage() const {
    const TabPage page = currentTab();
    if (auto* work = dynamic_cast<WorkPage*>(page.window())) return work;
    if (auto* nested = dynamic_cast<TabsView*>(page.sizer())) return nested->currentWorkPage();
    return nullptr;
}

// ---- archive ----

void TabsView::serializeTabs(Archive& ar) {
    // Reading appends to the tabs already there, so a caller who wants to replace them must clear
    // them first.
    if (!ar.isLoading()) {
        for (int i = 0; i < tabCount(); ++i) writeTab(ar, tabAt(i));
        return;
    }
    ArchiveElementIterator tabs(ar, String("tab"));
    while (tabs.next()) readTab(ar);
}

void TabsView::writeTab(Archive& ar, TabPage page) {
    if (ar.isLoading()) throw Exception(String("Inavlid archive mode (write expected)"));
    if (page.isNull()) throw Exception(String("Cannot save invalid tab"));
    const TabSidebarItem& item = tabItem(page);
    ArchiveElement tab(ar, L"tab");
    String name = item.label;
    Archive::serializeNamed(ar, L"name", name);
    // Written for the current tab alone. readTab looks at whether the name is present and ignores
    // its value.
    if (page == currentTab()) {
        String mark("current_tab");
        Archive::serializeNamed(ar, L"current_tab", mark);
    }
    if (item.icon.hasSource()) {
        ArchiveElement bitmap(ar, L"bitmap");
        // serialize works in both directions and needs an icon it may modify, while the row's item
        // is const here.
        gw::Icon icon = item.icon;
        icon.serialize(ar);
    }
    if (const std::shared_ptr<AppTabInfo> info = findAppTabInfo(this, page); info && !info->formulaText().empty()) {
        ArchiveElement enableIf(ar, L"enable_if");
        String script = info->formulaText();
        Archive::serializeNamed(ar, L"script", script);
    }
    writeTabContent(ar, page);
}

// The element's name records the kind of page: "workpage", "panel" or "tabs". readTab chooses its
// reader by it, so the two must change together.
void TabsView::writeTabContent(Archive& ar, TabPage page) {
    if (auto* work = dynamic_cast<WorkPage*>(page.window())) {
        ArchiveElement element(ar, L"workpage");
        work->serializeContent(ar);
    } else if (dynamic_cast<AppView*>(page.window())) {
        ArchiveElement element(ar, L"panel");
        WindowArchiveScope scope(ar, containingWindow());
        wxWindow* window = page.window();
        serializeWindow(ar, window);
    } else if (auto* nested = dynamic_cast<TabsView*>(page.sizer())) {
        ArchiveElement element(ar, L"tabs");
        nested->serializeTabs(ar);
    } else {
        throw Exception(String("Unserializable window type"));
    }
}

void TabsView::readTab(Archive& ar) {
    if (!ar.isLoading()) throw Exception(String("Invalid archive mode (read expected)"));
    String name;
    Archive::serializeNamed(ar, L"name", name);
    String mark;
    const bool current = Archive::serializeNamed(ar, L"current_tab", mark);
    gw::Icon icon;
    {
        // The block ends this element's lifetime before the next sibling is looked for; the
        // content elements below are scoped for the same reason.
        ArchiveElement bitmap(ar, L"bitmap");
        if (bitmap) icon.serialize(ar);
    }
    TabPage page;
    {
        ArchiveElement work(ar, L"workpage");
        if (work) page = readWorkPageTab(ar, name, icon, current);
    }
    if (page.isNull()) {
        ArchiveElement panel(ar, L"panel");
        if (panel) page = readPanelTab(ar, name, icon);
    }
    if (page.isNull()) {
        ArchiveElement tabs(ar, L"tabs");
        if (tabs) page = readTabsViewTab(ar, name, icon);
    }
    // A tab with none of the three content elements is skipped and gets no row.
    if (page.isNull()) return;
    // Selected as soon as it is read, so if several tabs carry the mark the last one wins.
    if (current) {
        selectTab(page);
        if (wxWindow* window = page.window(); window && sidebar() && sidebar()->IsShown()) window->SetFocus();
    } else if (page != currentTab()) {
        page.show(false);
    }
    // Comes after the content because the formula is attached to a page, which has to exist first.
    ArchiveElement enableIf(ar, L"enable_if");
    if (enableIf) {
        String script;
        Archive::serializeNamed(ar, L"script", script);
        RequireAppTabInfo(page, this)->setFormulaText(script);
    }
}

TabsView::TabPage TabsView::readWorkPageTab(Archive& ar, const String& name, const gw::Icon& icon, bool current) {
    WorkPage* work = makeWorkPage();
    const TabPage page = TabPage::ofWindow(work);
    work->SetLabel(wxString(name));
    // The page becomes a tab before its content is read, and stays one if reading throws.
    insertTab(TabSidebarItem(name, icon), -1, page);
    const WorkPageHooks& hooks = workPageHooks();
    const bool deferred = hooks.lazyTabLoading && hooks.lazyTabLoading();
    // Reading is put off when lazy loading is on, except for the current tab of a view whose
    // sidebar is shown. With the sidebar hidden even the current tab is deferred.
    if ((current && sidebar() && sidebar()->IsShown()) || !deferred) {
        WindowArchiveScope windowScope(ar, static_cast<wxWindow*>(work));
        SessionArchiveScope sessionScope(ar, currentTabSession());
        work->serializeContent(ar);
    } else {
        work->readDeferred(ar);
    }
    return page;
}

TabsView::TabPage TabsView::readPanelTab(Archive& ar, const String& name, const gw::Icon& icon) {
    wxWindow* window = nullptr;
    {
        WindowArchiveScope scope(ar, containingWindow());
        serializeWindow(ar, window);
    }
    // Thrown before insertTab, so a window that could not be made leaves no row, but it also ends
    // the reading of the remaining tabs.
    if (!window) throw Exception(tr("Failed to create tab \"%1\"").arg(name));
    window->Hide();
    const TabPage page = TabPage::ofWindow(window);
    insertTab(TabSidebarItem(name, icon), -1, page);
    return page;
}

TabsView::TabPage TabsView::readTabsViewTab(Archive& ar, const String& name, const gw::Icon& icon) {
    TabsView* nested = createNested(this);
    if (!nested) throw Exception(tr("Failed to create TabsView \"%1\"").arg(name));
    const TabPage page = TabPage::ofSizer(nested);
    insertTab(TabSidebarItem(name, icon), -1, page);
    // Recurses through readTab, so nested views may hold further nested views, each level with a
    // current tab of its own.
    nested->serializeTabs(ar);
    return page;
}

// ---- properties ----

std::shared_ptr<PropertyModel> TabsView::propertyModel() {
    // The rows are made on first request and kept, so that callers share one model and
    // refreshProperties can reach it.
    if (!m_properties) {
        m_properties = std::make_shared<PropertyModel>();
        defineProperties(*m_properties);
    }
    return m_properties;
}

void TabsView::defineProperties(PropertyModel& model) {
    GuardedPtr<TabsView> alive(this);
    model.addProperty(functionProperty<bool, YesNoPolicy>(
        "collapsible", tr("Collapsible"), tr("Display controls that allow the sidebar to be expanded / collapsed."),
        [alive] {
            gw::TabSidebar* bar = alive ? alive->sidebar() : nullptr;
            return bar && bar->expandButton() && bar->expandButton()->IsShown();
        },
        [alive](bool on) {
            if (gw::TabSidebar* bar = alive ? alive->sidebar() : nullptr) {
                bar->setButtonsShown(on);
                bar->updateLayout();
            }
        }));
    // Both rows below use this pair, so setting one changes what the other shows. Collapsed is the
    // sidebar's isExpanded inverted, and without a sidebar it reads as false.
    const auto collapsedGet = [alive] {
        gw::TabSidebar* bar = alive ? alive->sidebar() : nullptr;
        return bar && !bar->isExpanded();
    };
    const auto collapsedSet = [alive](bool collapsed) {
        if (gw::TabSidebar* bar = alive ? alive->sidebar() : nullptr) {
            bar->setExpanded(!collapsed);
            bar->updateLayout();
        }
    };
    model.addProperty(functionProperty<bool, YesNoPolicy>(
        "collapsed", tr("Collapsed"), tr("Display in expanded / collapsed mode."), collapsedGet, collapsedSet));
    // Stored layouts carry "locked" with the collapsed state; it reads back
    // the same way.
    model.addProperty(functionProperty<bool, YesNoPolicy>(
        "locked", tr("Locked"), tr("Display in expanded / collapsed mode."), collapsedGet, collapsedSet));
    PropertyCategory* current = model.findOrAddCategory(String("current_tab"), tr("Current Tab"));
    EnableIfPolicy enableIf;
    // The "..." button of the row's editor works through this pointer, apart from the accessor
    // below.
    enableIf.view = alive;
    // The current tab is looked up at each read and write, so one row serves whichever tab is
    // current. showItem notifies the model on a switch so that the shown formula is read again.
    auto enableIfAccessor = makePropertyAccessor(
        [alive] {
            if (!alive) return String();
            const auto info = findAppTabInfo(alive.get(), alive->currentTab());
            return info ? info->formulaText() : String();
        },
        [alive](const String& text) {
            if (!alive || alive->currentTab().isNull()) return;
            RequireAppTabInfo(alive->currentTab(), alive.get())->setFormulaText(text);
            alive->changed();
        });
    model.addProperty(RCPtr<Property>(new Property2<decltype(enableIfAccessor), EnableIfPolicy>(
                          makePropertyDescription(String("enable_if"), tr("Enable If"),
                                                  tr("Script to enable / disable the currently selected tab.")),
                          enableIf, std::move(enableIfAccessor))),
                      current);
}

}  // namespace vorn
