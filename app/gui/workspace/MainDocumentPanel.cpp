/*
 * Runs the tabbed document area: it builds the tabs view and bottom page, adds and closes tabs,
 * and moves them to and from a layout archive. Page creation passes through insertPage, which
 * needs an open calibration and announces the result with tabsChanged. Writing and reading keep
 * the same order: lock state, registered defaults, tabs, bottom sidebar. Reading happens behind a
 * loading overlay with screen updates frozen. Work that can outlive the panel, such as menu
 * actions and deferred calls, holds it by weak reference.
 */
#include "app/gui/workspace/MainDocumentPanel.h"
#include "framework/core/HookSlots.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/workspace/TabLabels.h"
#include "app/gui/docking/DockArea.h"
#include "app/gui/docking/DockDocument.h"
#include "app/gui/workspace/AppTabInfo.h"
#include "app/gui/workspace/NewTabDialog.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/ClassRegistry.h"
#include "framework/core/Exception.h"
#include "framework/core/Logger.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/gui/shell/MessageBox.h"

#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

namespace vorn {

namespace gw = gui::wx;

namespace {

MainDocumentPanel* g_instance = nullptr;

// The store is built on first use, so hooks can be set before a panel exists and during static
// initialisation.
MainDocumentHooks& documentHookStore() {
    static MainDocumentHooks hooks;
    return hooks;
}

gw::Icon documentMenuIcon(const char* name) { return gw::findThemedPng(String(name)); }

// The window or one of its ancestors is ancestor.
bool liesInWindow(wxWindow* window, wxWindow* ancestor) {
    // The walk starts at the window itself, so a window lies in itself. A null window or null
    // ancestor gives false, which lets callers pass an absent focus or sidebar.
    for (wxWindow* w = window; w && ancestor; w = w->GetParent())
        if (w == ancestor) return true;
    return false;
}

}  // namespace

void setMainDocumentHooks(MainDocumentHooks hooks) { documentHookStore() = std::move(hooks); }

namespace {
// The lambda reads the store when it is called, so it also sees hooks set after this object was
// constructed.
const vorn::HookSlot kHookSlotMainDocumentHooks("MainDocumentHooks", [] {
    return bool(documentHookStore().statusMessage);
});
}  // namespace

// ---- loading overlay ----

LoadingOverlay::LoadingOverlay(wxWindow* parent) : gw::Panel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                             wxBORDER_NONE, "LoadingOverlay") {
    wxFont font(14, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false);
    setBackgroundSmartColour(SmartColour(String("System/AppWorkspace")));
    const wxColour back = GetBackgroundColour();
    const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    // Averages each channel so the text stands halfway between the button text and the background:
    // 0 over 200 gives 100.
    const auto mix = [](unsigned char a, unsigned char b) { return static_cast<unsigned char>((int(a) + int(b)) / 2); };
    const wxColour colour(mix(text.Red(), back.Red()), mix(text.Green(), back.Green()), mix(text.Blue(), back.Blue()));
    auto* label = new gw::Label(this, tr("Loading..."));
    label->SetFont(font);
    label->SetForegroundColour(colour);
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Equal stretch above and below keeps the label vertically centred at any overlay size.
    column->AddStretchSpacer(1);
    column->Add(label, 0, wxALIGN_CENTER_HORIZONTAL);
    column->AddStretchSpacer(1);
    SetSizer(column);
}

// ---- construction ----

MainDocumentPanel::MainDocumentPanel(wxWindow* frame)
    : AppViewPanel(frame, wxTAB_TRAVERSAL | wxNO_BORDER, "MainDocumentPanel") {
    g_instance = this;
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));

    m_tabs = new TabsView(this);
    m_tabs->setPageTransformer(this);
    // A tab edit (rename, icon, formula, a nested page's change) is a change
    // of the working layout.
    m_tabs->changed.connect(
        [this] {
            viewLayoutModifiedSignal()();
            tabsChanged();
        },
        this);

    m_bottomSidebar = new WorkPage(this);
    m_bottomSidebar->setShowBorders(false);
    m_bottomSidebar->setShowTitleBars(false);
    // Scales 200 pixels by the display percentage, so 150 percent gives 300. Equal minimum and
    // maximum heights fix the sidebar's height, while -1 leaves its width free.
    const int height = 200 * gw::dpiScalePercent(this) / 100;
    m_bottomSidebar->SetMinSize(wxSize(-1, height));
    m_bottomSidebar->SetMaxSize(wxSize(-1, height));
    m_bottomSidebar->dockArea().changed.connect([this] { tabsChanged(); }, this);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_row = new wxBoxSizer(wxHORIZONTAL);
    // The tabs take all spare width; setButtonSidebar later adds its page to this row at its own
    // width.
    m_row->Add(m_tabs, 1, wxEXPAND, 0);
    column->Add(m_row, 1, wxEXPAND, 0);
    column->Add(m_bottomSidebar, 0, wxEXPAND, 0);
    outer->Add(column, 1, wxEXPAND);
    SetSizer(outer);
    SetMinSize(wxSize(100, 100));

    // The tab bar's menu is the panel's own; elsewhere the view's.
    Unbind(wxEVT_CONTEXT_MENU, &AppView::onContextMenu, static_cast<AppView*>(this));
    // This handler forwards clicks outside the tab bar to the view's handler itself, so it
    // replaces that binding without losing the view's menu.
    Bind(wxEVT_CONTEXT_MENU, &MainDocumentPanel::onWindowContextMenu, this);
    // Tells wxWidgets that painting covers the background, so no separate erase comes first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);

    m_tabs->pageShown.connect([this](TabPage page) { onTabSelected(page); }, this);
    // Closing the last tab brings in an untitled page, as long as a calibration is open.
    m_tabs->pageClosed.connect([this](TabPage) { ensureTab(); }, this);
    m_tabs->setContextMenuHandler([this](wxContextMenuEvent& event) { showTabBarContextMenu(event); });
}

MainDocumentPanel::~MainDocumentPanel() {
    // The overlay is normally a child of the panel's parent, so destroying the panel would not
    // take it along.
    if (m_overlay) m_overlay->Destroy();
    // The handler and the transformer both lead back to this object and have to be cut before its
    // members go.
    m_tabs->setContextMenuHandler(nullptr);
    m_tabs->setPageTransformer(nullptr);
    if (g_instance == this) g_instance = nullptr;
}

MainDocumentPanel* MainDocumentPanel::instance() { return g_instance; }

void MainDocumentPanel::installInWorkspace(DockArea& area) {
    // Makes repeated calls harmless: a panel already in the area is not docked a second time.
    if (area.findComponentOfWindow(this)) return;
    area.dockComponent(new DockDocument(this), 3, nullptr);
}

void MainDocumentPanel::setButtonSidebar(WorkPage* sidebar) {
    // Detach only takes the window out of the sizer. The old sidebar is not destroyed, and passing
    // the same sidebar again simply puts it back.
    if (m_buttonSidebar) m_row->Detach(m_buttonSidebar);
    m_buttonSidebar = sidebar;
    if (sidebar) {
        // A sizer may only manage children of the window it lays out, so the parent is changed
        // before the page is added.
        if (sidebar->GetParent() != this) sidebar->Reparent(this);
        m_row->Add(sidebar, 0, wxEXPAND, 0);
    }
    Layout();
}

// ---- queries ----

MainDocumentPanel::TabPage MainDocumentPanel::findTab(const Variant& key) const {
    // Entries follow tab order, so the index found among them is also the tab's index. A page that
    // is not an AppView gets an empty script id and is left with its title.
    std::vector<TabKeyEntry> keys;
    for (int i = 0; i < tabCount(); ++i) {
        const TabPage page = tabAt(i);
        auto* view = dynamic_cast<AppView*>(page.window());
        keys.push_back({view ? view->scriptId() : std::string(), tabTitle(page)});
    }
    return tabAt(findTabIndex(key, currentTabIndex(), keys));
}

WorkPage* MainDocumentPanel::currentWorkPage() const {
    // Focus in a sidebar wins over the selected tab, so commands act where the user is working.
    // With focus anywhere else, the tabs view decides.
    wxWindow* focus = wxWindow::FindFocus();
    if (liesInWindow(focus, m_bottomSidebar)) return m_bottomSidebar;
    if (liesInWindow(focus, m_buttonSidebar)) return m_buttonSidebar;
    return m_tabs->currentWorkPage();
}

bool MainDocumentPanel::hasCalibration() const {
    Session* s = session();
    return s && s->ecu() && s->ecu()->calibration();
}

bool MainDocumentPanel::isLoadingOverlayShown() const { return m_overlay && m_overlay->IsShown(); }

bool MainDocumentPanel::loadingOverlayEnabled() const { return ::appSettings().user.loadingOverlayEnabled; }

// ---- adding tabs ----

WorkPage* MainDocumentPanel::addWorkPage(const String& title, const gw::Icon& icon, bool select, bool atCurrent) {
    if (!hasCalibration()) return nullptr;
    auto* page = new WorkPage(this);
    // New child windows start out visible; hiding the page keeps it from appearing over the
    // current tab when it is added without being selected.
    page->Hide();
    // setLocked updates the pages that exist when it runs, so a later page has to pick up the lock
    // here.
    page->applyLayoutLock();
    page->dockArea().changed.connect([this] { onPageLayoutChanged(); }, this);
    insertPage(icon, select, atCurrent, TabPage::ofWindow(page), title);
    return page;
}

WorkPage* MainDocumentPanel::addWorkPage(const String& title) {
    return addWorkPage(title, gw::findThemedPng(String("windows.png")), true, false);
}

WorkPage* MainDocumentPanel::addUntitledWorkPage() {
    return addWorkPage(tr("Untitled"), gw::findThemedPng(String("windows.png")), false, false);
}

int MainDocumentPanel::ensureTab() {
    // The count is taken before the page is added, so 0 means there was no tab on entry, even if
    // there is one now.
    const int count = tabCount();
    if (count == 0) addUntitledWorkPage();
    return count;
}

void MainDocumentPanel::insertPage(const gw::Icon& icon, bool select, bool atCurrent, TabPage page,
                                   const String& title) {
    if (!hasCalibration()) return;
    const int current = currentTabIndex();
    if (wxWindow* window = page.window()) window->SetLabel(wxString(title));
    // With tab 2 current and atCurrent set, the new tab takes position 2. Without a current tab
    // the position is -1, the same as when atCurrent is false.
    const int position = atCurrent && current >= 0 ? current : -1;
    m_tabs->insertTab(gw::TabSidebarItem(title, icon), position, page);
    // Selection comes before tabsChanged, so listeners already see the new page as current.
    if (select) m_tabs->selectTab(page);
    tabsChanged();
    layoutLater();
}

namespace {

// The new-tab dialog's answer: false when it ended without OK.
struct NewTabChoice {
    String title;
    gw::Icon icon;
    bool atCurrent = false;
};

bool askDocumentNewTab(wxWindow* parent, NewTabChoice& choice) {
    // The dialog can be destroyed while its modal loop runs. The weak reference then turns null,
    // and the answer counts as a cancel without touching the dialog.
    wxWeakRef<NewTabDialog> dialog(new NewTabDialog(parent));
    const int answer = dialog->ShowModal();
    if (!dialog) return false;
    if (answer == wxID_OK) {
        choice.title = dialog->name();
        // Trims the right side, then the left: "  Idle " becomes "Idle", and a name made only of
        // blanks falls through to the untitled one.
        choice.title.Trim(true).Trim(false);
        if (choice.title.empty()) choice.title = tr("Untitled");
        choice.icon = dialog->icon();
        choice.atCurrent = dialog->insertBefore();
    }
    // The answers are copied out first, because Destroy ends the dialog's life.
    dialog->Destroy();
    return answer == wxID_OK;
}

}  // namespace

WorkPage* MainDocumentPanel::newTab(bool select) {
    // Checked before the dialog so the user is not asked in vain. insertPage's own check still
    // matters, since the state can change while the dialog is open.
    if (!hasCalibration()) return nullptr;
    NewTabChoice choice;
    if (!askDocumentNewTab(this, choice)) return nullptr;
    return addWorkPage(choice.title, choice.icon, select, choice.atCurrent);
}

TabsView* MainDocumentPanel::newTabsView() {
    if (!hasCalibration()) return nullptr;
    NewTabChoice choice;
    if (!askDocumentNewTab(this, choice)) return nullptr;
    TabsView* nested = TabsView::createNested(m_tabs);
    // A nested tabs view enters the bar as a sizer, not a window, so code that asks such a page
    // for its window must cope with null.
    const TabPage page = TabPage::ofSizer(nested);
    m_tabs->insertTab(gw::TabSidebarItem(choice.title, choice.icon), choice.atCurrent ? currentTabIndex() : -1, page);
    m_tabs->selectTab(page);
    return nested;
}

void MainDocumentPanel::showPage(TabPage page, const String& title, const gw::Icon& icon) {
    if (!hasCalibration() || page.isNull()) return;
    // A page that already has a tab is only selected; the given title and icon are ignored.
    if (m_tabs->indexOfTab(page) >= 0) {
        m_tabs->selectTab(page);
        return;
    }
    // The page may come from another parent and must belong to the panel before it is laid out
    // here. Sizer pages have no window and skip this.
    if (wxWindow* window = page.window(); window && window->GetParent() != this) window->Reparent(this);
    insertPage(icon, true, false, page, title);
}

// ---- changing tabs ----

void MainDocumentPanel::closeTab(TabPage page) {
    m_tabs->closeTab(page);
    tabsChanged();
}

void MainDocumentPanel::closeCurrentTab() {
    if (currentTab().isNull()) return;
    gw::CustomDialogButton ok;
    ok.id = wxID_OK;
    ok.label = tr("&OK");
    gw::CustomDialogButton cancel;
    cancel.id = wxID_CANCEL;
    cancel.label = tr("&Cancel");
    // Cancel is the default button, so a hasty Enter keeps the tab.
    cancel.flags = gw::CustomDialogButton::Default;
    const int answer =
        gw::messagePrompt(nullptr, tr("Are you sure you want to close the current tab?"), wxICON_QUESTION, {ok, cancel});
    if (answer == wxID_OK) closeTab(currentTab());
}

void MainDocumentPanel::setLocked(bool locked) {
    m_locked = locked;
    // The application-wide flag has to be set first: the two calls below take no lock value and
    // bring the pages in line with it.
    setApplicationLayoutLocked(locked);
    m_tabs->updatePageLocks();
    m_bottomSidebar->applyLayoutLock();
}

void MainDocumentPanel::clearTabs() {
    // A visible panel is hidden while its tabs go, so the steps in between do not show. One that
    // was already hidden stays hidden.
    const bool wasShown = IsShown();
    if (wasShown) Hide();
    m_tabs->clearTabs();
    m_bottomSidebar->dockArea().clear();
    if (wasShown) {
        Show();
        Update();
    }
}

// ---- layouts ----

namespace {

std::vector<LayoutDefaultsEntry>& layoutDefaults() {
    // A function-local static exists from the first registration on, so entries can be registered
    // during static initialisation.
    static std::vector<LayoutDefaultsEntry> entries;
    return entries;
}

}  // namespace

void registerLayoutDefaults(LayoutDefaultsEntry entry) { layoutDefaults().push_back(std::move(entry)); }

void MainDocumentPanel::writeTabs(Archive& ar) {
    if (ar.isLoading()) throw Exception(String("Invalid archive mode (write expected)"));
    // The element stays open until the function returns, so everything written below nests inside
    // "tabs".
    ArchiveElement tabs(ar, L"tabs");
    archiveBoolAttribute(ar, L"locked", m_locked);
    for (LayoutDefaultsEntry& entry : layoutDefaults()) {
        // Each entry gets its own child element, closed at the end of the pass before the next one
        // opens.
        ArchiveElement element(ar, entry.element);
        if (element && entry.serialize) entry.serialize(ar);
    }
    for (int i = 0; i < tabCount(); ++i) serializeTab(ar, tabAt(i));
    if (m_bottomSidebar) {
        ArchiveElement bottom(ar, L"sidebar-bottom");
        m_bottomSidebar->serializeContent(ar);
    }
}

void MainDocumentPanel::serializeTab(Archive& ar, TabPage page) {
    if (ar.isLoading()) throw Exception(String("Inavlid archive mode (write expected)"));
    m_tabs->writeTab(ar, page);
}

void MainDocumentPanel::readTabs(Archive& ar) {
    if (!ar.isLoading()) throw Exception(String("Inavlid archive mode (read expected)"));
    // Declared before the update lock for two reasons: the overlay must be painted before updates
    // freeze, and destruction in reverse order thaws the window before the overlay is removed.
    LoadingScope overlay(this);
    wxWindow* top = wxGetTopLevelParent(this);
    wxWindowUpdateLocker freeze(top ? top : static_cast<wxWindow*>(this));
    ArchiveElement tabs(ar, L"tabs");
    if (tabs) {
        bool locked = m_locked;
        archiveBoolAttribute(ar, L"locked", locked);
        // Goes through setLocked rather than the field, so the application flag is already right
        // when the tabs below are created.
        setLocked(locked);
        for (LayoutDefaultsEntry& entry : layoutDefaults()) {
            ArchiveElement element(ar, entry.element);
            // An entry present in the layout is read. A missing one is reset, so settings from the
            // previous layout do not carry over.
            if (element && entry.serialize)
                entry.serialize(ar);
            else if (!element && entry.reset)
                entry.reset();
        }
    }
    m_tabs->serializeTabs(ar);
    if (m_bottomSidebar) {
        // Cleared whether or not the layout has the element, so a layout without it leaves the
        // sidebar empty instead of keeping old windows.
        m_bottomSidebar->dockArea().clear();
        ArchiveElement bottom(ar, L"sidebar-bottom");
        if (bottom) {
            // Both scopes last only for this read and give the archive the sidebar as window and
            // the panel's session.
            WindowArchiveScope windowScope(ar, static_cast<wxWindow*>(m_bottomSidebar));
            SessionArchiveScope sessionScope(ar, session());
            m_bottomSidebar->serializeContent(ar);
        }
    }
    tabsChanged();
}

// ---- loading overlay ----

void MainDocumentPanel::showLoadingOverlay(bool show) {
    if (show) {
        // One overlay at a time: a second request leaves the existing one alone.
        if (m_overlay) return;
        // The overlay is the panel's sibling, so that it stays on screen
        // while the panel is hidden for the read.
        wxWindow* host = GetParent() ? GetParent() : static_cast<wxWindow*>(this);
        auto* overlay = new LoadingOverlay(host);
        m_overlay = overlay;
        overlay->Hide();
        // GetRect is in the parent's coordinates, which are also the overlay's when the two are
        // siblings, so it covers the panel exactly.
        overlay->SetSize(GetRect(), wxSIZE_AUTO);
        if (overlay->CanSetTransparent()) {
            // A fade in over about 200 ms.
            for (int alpha = 51; alpha < 255; alpha += 51) {
                // Runs for alpha 51, 102, 153 and 204; at 255 the loop ends and the call after it
                // makes the overlay opaque.
                overlay->SetTransparent(wxByte(alpha));
                overlay->Show();
                // The sleep blocks the event loop, so each step must be painted at once or the
                // fade would not be seen.
                overlay->Update();
                wxMilliSleep(40);
            }
            overlay->SetTransparent(255);
        }
        overlay->Show();
        overlay->Raise();
        // The panel goes only after the overlay is up, so no gap shows between them.
        Hide();
        overlay->Refresh();
        // Paints now, because the read that follows keeps the event loop from doing it.
        overlay->Update();
        return;
    }
    if (m_overlay) {
        m_overlay->Hide();
        m_overlay->Destroy();
        m_overlay = nullptr;
    }
    // Runs even without an overlay, so hiding the overlay leaves the panel shown in either case.
    Show();
}

MainDocumentPanel::LoadingScope::LoadingScope(MainDocumentPanel* panel) {
    // Only the scope that put the overlay up remembers the panel. A nested scope finds it shown,
    // keeps m_panel null and leaves it for the outer one to remove.
    if (panel && panel->loadingOverlayEnabled() && !panel->isLoadingOverlayShown()) {
        panel->showLoadingOverlay(true);
        m_panel = panel;
    }
}

MainDocumentPanel::LoadingScope::~LoadingScope() {
    // The reference is weak, so a panel destroyed during the scope is skipped.
    if (m_panel) m_panel->showLoadingOverlay(false);
}

bool MainDocumentPanel::Show(bool show) {
    const bool result = AppViewPanel::Show(show);
    // Showing the panel also shows its current page; hiding leaves the page's own state alone.
    if (show) currentTab().show(true);
    return result;
}

// ---- menus ----

void MainDocumentPanel::addTabBarContextMenuItems(gw::MenuPopup& menu, MenuStyle, wxContextMenuEvent*) {
    wxWeakRef<MainDocumentPanel> alive(this);
    const bool open = hasCalibration();
    const bool hasCurrent = currentTabIndex() >= 0;
    // Wraps a tab method so that the current tab is looked up when the entry is chosen, not when
    // the menu is built.
    const auto onCurrent = [alive](void (MainDocumentPanel::*run)(TabPage)) {
        return [alive, run] {
            if (alive) (alive.get()->*run)(alive->currentTab());
        };
    };
    menu.append(tr("New Tab"), documentMenuIcon("plus.png"), [alive] {
            if (!alive) return;
            // The page is added unselected and then selected here; a cancelled dialog gives null
            // and changes nothing.
            if (WorkPage* page = alive->newTab(false)) alive->selectTab(TabPage::ofWindow(page));
        })->Enable(open);
    menu.append(tr("New Tabs View"), documentMenuIcon("plus.png"), [alive] {
            if (alive) alive->newTabsView();
        })->Enable(open);
    menu.append(tr("Rename Tab"), documentMenuIcon("rename.png"), onCurrent(&MainDocumentPanel::renameTab))->Enable(hasCurrent);
    menu.append(tr("Select Tab Icon"), documentMenuIcon("gauge-image.png"), onCurrent(&MainDocumentPanel::selectTabIcon))
        ->Enable(hasCurrent);
    // Needs the formula editor hook as well as a current tab, and stays disabled without either.
    menu.append(tr("Enable If..."), documentMenuIcon("checkbox.png"), onCurrent(&MainDocumentPanel::selectTabEnableIf))
        ->Enable(hasCurrent && bool(tabsViewHooks().editFormula));
    menu.appendSeparator();
    menu.append(tr("Close Tab"), documentMenuIcon("close.png"), [alive] {
            if (alive) alive->closeCurrentTab();
        })->Enable(hasCurrent);
}

void MainDocumentPanel::fillTabBarContextMenu(gw::MenuPopup& menu, wxContextMenuEvent* event) {
    menu.setTitle(title());
    const size_t before = menu.GetMenuItemCount();
    addTabBarContextMenuItems(menu, MenuStyleOwn, event);
    if (menu.GetMenuItemCount() > before) menu.appendSeparator();
    gw::MenuItem* item = nullptr;
    gw::MenuPopup* current = menu.appendSubMenu(tr("Current Tab"), documentMenuIcon("tab.png"), &item);
    addContextMenuItems(*current, MenuStyleOwn, event);
    // A page with no entries of its own leaves the submenu empty, and it is then removed together
    // with its item.
    if (current->GetMenuItemCount() == 0 && item) menu.Destroy(item);
}

void MainDocumentPanel::showTabBarContextMenu(wxContextMenuEvent& event) {
    gw::MenuPopup menu;
    fillTabBarContextMenu(menu, &event);
    if (menu.GetMenuItemCount() == 0) return;
    // Brings the focus into the panel before the menu opens, unless the panel is already the
    // focused view.
    if (AppView::focusedView() != this) SetFocus();
    PopupMenu(&menu);
}

void MainDocumentPanel::onWindowContextMenu(wxContextMenuEvent& event) {
    if (inTabBar(event.GetEventObject()))
        showTabBarContextMenu(event);
    else
        AppView::onContextMenu(event);
}

bool MainDocumentPanel::inTabBar(wxObject* object) const {
    auto* window = dynamic_cast<wxWindow*>(object);
    gw::TabSidebar* bar = m_tabs->sidebar();
    if (!window || !bar) return false;
    // The bar's overlay is tested separately, so clicks on it count as the tab bar even if it is
    // not a child of the bar.
    return liesInWindow(window, bar) || liesInWindow(window, bar->overlay());
}

// ---- view ----

void MainDocumentPanel::paste() {
    if (WorkPage* page = currentWorkPage()) page->pasteComponents();
}

void MainDocumentPanel::addContextMenuItems(gw::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) {
    WorkPage* page = nullptr;
    // The page under the click comes first; without an event, or with a click outside any page,
    // the current work page supplies the entries.
    if (event) page = WorkPage::pageOfWindow(dynamic_cast<wxWindow*>(event->GetEventObject()));
    if (!page) page = currentWorkPage();
    if (page) page->addPageMenuItems(menu, style, event);
}

// ---- tab labels ----

void MainDocumentPanel::transformLabel(TabPage page, String& label) {
    // The number follows the tab's position, so the tab at index 0 gets "1: " and the one at index
    // 9 gets "0: ".
    label = numberedTabLabel(m_tabs->indexOfTab(page), label);
}

void MainDocumentPanel::transformToolTip(TabPage page, String& toolTip) {
    // A tool tip set on the page's window wins over the tab title; the shortcut is added to
    // whichever was taken.
    if (wxWindow* window = page.window(); window && window->GetToolTip())
        toolTip = String(window->GetToolTipText());
    else
        toolTip = tabTitle(page);
    toolTip = tabToolTipWithShortcut(m_tabs->indexOfTab(page), toolTip);
}

// ---- events ----

void MainDocumentPanel::onTabSelected(TabPage page) {
    focusShownPage(page);
    const String text = tr("Tab Selected: %0").arg(tabTitle(page));
    logging::info(text);
    if (const MainDocumentHooks& hooks = documentHookStore(); hooks.statusMessage) hooks.statusMessage(text);
}

void MainDocumentPanel::SetFocus() {
    // Focus already inside the panel is left alone, so a control being edited does not lose it.
    if (liesInWindow(wxWindow::FindFocus(), this)) return;
    wxWindow* page = currentTab().window();
    // A page that is hidden or cannot take focus, or a nested tabs view without a window, falls
    // back to the base class.
    if (page && page->IsShownOnScreen() && page->CanAcceptFocus())
        page->SetFocus();
    else
        AppViewPanel::SetFocus();
}

// The page the user now sees takes the keys, so the commands that act on
// the current page (View > Add, paste) reach it even when the focus was in
// a sidebar; the keys of another window are left where they are.
void MainDocumentPanel::focusShownPage(TabPage page) {
    wxWindow* window = page.window();
    if (!window || !window->IsShownOnScreen()) return;
    wxWindow* focus = wxWindow::FindFocus();
    // With no focus at all the page takes it; with focus in another top-level window it is left
    // there.
    if (focus && wxGetTopLevelParent(focus) != wxGetTopLevelParent(this)) return;
    // A control inside the page may already have the keys, and focusing the page would take them
    // away.
    if (liesInWindow(focus, window)) return;
    window->SetFocus();
}

void MainDocumentPanel::onPageLayoutChanged() {
    viewLayoutModifiedSignal()();
    // The modified signal goes out for each change, but tabsChanged is gathered: three changes
    // before the event loop runs again give three signals and one tabsChanged.
    if (m_changePending) return;
    m_changePending = true;
    wxWeakRef<MainDocumentPanel> alive(this);
    CallAfter([alive] {
        if (!alive) return;
        // Cleared before the signal, so a change made by a listener can queue another call.
        alive->m_changePending = false;
        alive->tabsChanged();
    });
}

}  // namespace vorn

// Layouts that name the document area get the one panel, moved under the
// parent they ask for; they never make a second.
CALVIX_REGISTER(vorn::registerView(typeid(vorn::MainDocumentPanel), "MainDocumentPanel",
                                   [](wxWindow* parent) -> wxWindow* {
                                       // Null until a panel has been constructed, and the factory
                                       // then answers null instead of creating one.
                                       vorn::MainDocumentPanel* panel = vorn::MainDocumentPanel::instance();
                                       return panel ? vorn::adoptView(panel, parent) : nullptr;
                                   }))
