#include "app/gui/workspace/WorkPage.h"
#include "framework/core/HookSlots.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/scripting/ScriptTrust.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/settings/ColourSettings.h"
#include "app/base/workspace/WorkPageLayout.h"
#include "app/gui/docking/ComponentLayoutMenu.h"
#include "app/gui/docking/DockLayoutArchive.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/workspace/AddViewCommands.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "app/gui/workspace/WorkPageSupport.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/ClassRegistry.h"
#include "framework/core/Exception.h"
#include "framework/core/Logger.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/grids/AnimTimer.h"

#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

WorkPageHooks& pageHooks() {
    static WorkPageHooks hooks;
    return hooks;
}

Session* currentSession() {
    const WorkPageHooks& hooks = pageHooks();
    return hooks.currentSession ? hooks.currentSession() : nullptr;
}

gui::wx::Icon pageIcon(const char* name) { return gui::wx::findThemedPng(String(name)); }

// The "Layout" submenu with the docking layout commands for the area's
// selected components (none: the whole page).
void appendLayoutSubMenu(gui::wx::MenuPopup& menu, PlacedDockArea& area) {
    auto selection = std::make_shared<std::list<RefCountedGuardedPtr<DockComponent>>>();
    for (const GuardedPtr<DockComponent>& c : area.selection())
        if (DockComponent* live = c.get()) selection->emplace_back(live);
    AppendComponentLayoutMenu(*menu.appendSubMenu(tr("Layout"), gui::wx::Icon()), &area, std::move(selection));
}

// What the area's readers and writers find while they run: the session and
// the page's window.
struct PageArchiveScopes {
    PageArchiveScopes(Archive& archive, Session* session, wxWindow* window)
        : session(archive, session), window(archive, window) {}
    SessionArchiveScope session;
    WindowArchiveScope window;
};

wxRect componentRect(const DockComponent& c) {
    const DockLayoutRecord& r = c.layout();
    return wxRect(r.horz.position, r.vert.position, r.horz.size, r.vert.size);
}

// The views a value or a question reaches: the docked window's views, and
// through group views the views of their inner pages.
void visitViews(DockComponent* component, const std::function<void(AppView&)>& visit) {
    std::vector<DockComponent*> children;
    component->getChildren(children);
    for (DockComponent* child : children) visitViews(child, visit);
    DockedWindow* docked = component->asDockedWindow();
    if (!docked) return;
    for (const RCPtr<DockedWindowInfo>& info : docked->windows().infos())
        if (auto* view = dynamic_cast<AppView*>(info->window())) visit(*view);
}

}  // namespace

void setWorkPageHooks(WorkPageHooks hooks) { pageHooks() = std::move(hooks); }

namespace {
const vorn::HookSlot kHookSlotWorkPageHooks("WorkPageHooks", [] {
    const auto& h = pageHooks();
    return bool(h.pageTitle) || bool(h.documentChanged) || bool(h.currentSession) || bool(h.appScriptObject) ||
           bool(h.makeScript) || bool(h.addLoggingChannels) || bool(h.mergeProperties);
});
}  // namespace

const WorkPageHooks& workPageHooks() { return pageHooks(); }

// ---- dock area ----

WorkPageDockArea::WorkPageDockArea(PlacedDockAreaWindow* window, WorkPage* page)
    : PlacedDockArea(window), m_page(page) {}

void WorkPageDockArea::componentPlaced(DockComponent* component, wxPoint*) { m_page->placeWindow(component); }
void WorkPageDockArea::copySelection() { m_page->copySelection(); }
void WorkPageDockArea::pasteComponents() { m_page->pasteComponents(); }
void WorkPageDockArea::showSelectionContextMenu() { m_page->showSelectionContextMenu(); }

// ---- page ----

WorkPage::WorkPage(wxWindow* parent) : PlacedDockAreaWindow(parent) {
    // The base window made a plain placed area; the page's own replaces it
    // before anything is placed on it.
    delete PlacedDockAreaWindow::area();
    m_area = new WorkPageDockArea(this, this);
    m_area->setDragDockingAllowed(true);
    m_area->setCloseAllowed(true);
    m_area->setAutoHideAllowed(true);
    m_area->setResizeAllowed(true);
    try {
        SetBackgroundColour(gui::wx::toWxColour(::appSettings().user.colours().colour(String("FrameMdiWorkspace"))));
    } catch (const Exception&) {
        // A colour table without the entry leaves the window's own colour.
    }
    m_area->setArchiveContextProvider([this](Archive& archive) {
        return std::any(std::make_shared<PageArchiveScopes>(archive, currentSession(), this));
    });
    setShowBorders(::appSettings().user.defaultShowBorder());
    setShowTitleBars(::appSettings().user.defaultShowTitle());
    m_area->selectionUpdated.connect([this] { onSelectionChanged(); }, this);
    Bind(wxEVT_NAVIGATION_KEY, &WorkPage::onNavigationKey, this);
}

WorkPage::~WorkPage() {
    // A properties panel showing the page must not keep its rows.
    forgetPropertiesPanelProvider(*this);
    // The area outlives this part of the page; its last selection changes
    // must not reach a page half taken apart.
    m_area->selectionUpdated.disconnect(this);
    removeHiddenPage(this);
    setRefreshCallback({});
    m_propertyModel.reset();
    m_script.reset();
    m_deferredContent = nullptr;
}

// ---- lock ----

bool WorkPage::isLayoutLocked() const { return m_tabLayoutLocked || applicationLayoutLocked(); }

void WorkPage::setLayoutLocked(bool locked) {
    if (locked == m_tabLayoutLocked) return;
    m_tabLayoutLocked = locked;
    markLayoutModified();
    applyLayoutLock();
}

void WorkPage::applyLayoutLock() {
    const bool allowed = !isLayoutLocked();
    m_area->setCloseAllowed(allowed);
    m_area->setDragDockingAllowed(allowed);
    m_area->setResizeAllowed(allowed);
    m_area->setAutoHideAllowed(allowed);
    m_area->applyGeometry();
    Refresh();
}

void WorkPage::pageLayoutChanged() { markLayoutModified(); }

void WorkPage::markLayoutModified() {
    viewLayoutModifiedSignal()();
    layoutChanged();
}

// ---- switches ----

void WorkPage::setShowBorders(bool on) {
    m_showBorders = on;
    std::vector<DockComponent*> children;
    m_area->getChildren(children);
    for (DockComponent* c : children) c->setShowBorder(on);
    markLayoutModified();
}

void WorkPage::setShowTitleBars(bool on) {
    m_showTitleBars = on;
    std::vector<DockComponent*> children;
    m_area->getChildren(children);
    for (DockComponent* c : children) c->setShowTitleBar(on);
    markLayoutModified();
}

void WorkPage::setEnableScrollX(bool on) {
    if (on == m_enableScrollX) return;
    m_enableScrollX = on;
    markLayoutModified();
    setHorizontalAllowed(on);
}

void WorkPage::setEnableScrollY(bool on) {
    if (on == m_enableScrollY) return;
    m_enableScrollY = on;
    markLayoutModified();
    setVerticalAllowed(on);
}

bool WorkPage::isStretchMode() const { return m_area->isStretchMode(); }

// ---- windows ----

namespace {

bool holdsScrolledWindow(wxWindow* window) {
    if (dynamic_cast<wxScrollHelperBase*>(window)) return true;
    for (wxWindow* child : window->GetChildren())
        if (holdsScrolledWindow(child)) return true;
    return false;
}

}  // namespace

bool scrollsInside(DockComponent& component) {
    DockedWindow* docked = component.asDockedWindow();
    if (!docked) return false;
    for (const RCPtr<DockedWindowInfo>& info : docked->windows().infos())
        if (wxWindow* view = info->window(); view && holdsScrolledWindow(view)) return true;
    return false;
}

void placeInFreeSpace(PlacedDockArea& area, DockComponent* window) {
    if (!window) return;
    wxBusyCursor busy;
    std::vector<DockComponent*> children;
    area.getChildren(children);
    std::vector<PageRect> others;
    for (DockComponent* c : children)
        if (c && c != window) {
            const wxRect r = componentRect(*c);
            others.push_back(PageRect{r.x, r.y, r.width, r.height});
        }
    PlacedDockAreaWindow* page = area.areaWindow();
    const wxSize client = page->GetClientSize();
    // The size its content is drawn whole at, not what the room left at the
    // dock point squeezed it to: the page scrolls instead. A view that
    // scrolls inside itself (a map's grid) gets no more than what the page
    // shows, never below its least size.
    const wxSize best = PlacedDockArea::insertionSize(*window);
    const DockLayoutRecord& limits = window->layout();
    const bool scrolls = scrollsInside(*window);
    const wxSize wanted(
        scrolls ? std::max(std::min(best.x, std::max(client.x, 1)), limits.horz.min) : best.x,
        scrolls ? std::max(std::min(best.y, std::max(client.y, 1)), limits.vert.min) : best.y);
    const wxRect own(componentRect(*window).GetPosition(), wanted);
    PageScroll scroll{page->horizontalAllowed(), page->verticalAllowed()};
    // What the page shows is its client area from where the user has
    // scrolled it to.
    const wxRect shown = area.windowToComponent(wxRect(wxPoint(0, 0), client));
    scroll.viewStart = PagePoint{shown.x, shown.y};
    if (area.isStretchMode()) {
        // As far as the stretch layout pulls a window's far edge back.
        scroll.snapX = int(std::ceil(1.5 * wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, page))) + 1;
        scroll.snapY = int(std::ceil(1.5 * wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, page))) + 1;
    }
    const PagePoint at = freeSpacePosition(PageSize{client.x, client.y}, others, PageSize{own.width, own.height},
                                           PagePoint{own.x, own.y}, scroll);
    window->setGeometry(at.x, at.y, own.width, own.height, 3);
    area.applyGeometry();
    bringIntoSight(area, window);
}

void bringIntoSight(PlacedDockArea& area, DockComponent* window) {
    if (!window) return;
    area.scrollIntoSight(componentRect(*window));
    // What the placing set off (a panel fitted to the new view, a scroll
    // bar coming) lays the page out once more before the user looks.
    GuardedPtr<DockComponent> placed(window);
    GuardedPtr<DockArea> owner(&area);
    postDelegate([placed, owner] {
        DockComponent* c = placed.get();
        auto* a = dynamic_cast<PlacedDockArea*>(owner.get());
        if (c && a && c->area() == a) a->scrollIntoSight(componentRect(*c));
    });
}

void WorkPage::addWindow(DockedWindow* window) {
    if (!window) return;
    RefCountedGuardedPtr<DockedWindow> keep(window);
    window->setShowBorder(m_showBorders);
    window->setShowTitleBar(m_showTitleBars);
    m_area->dockComponent(window, DockInside, nullptr);
    placeInFreeSpace(*m_area, window);
}

void WorkPage::addWindowAt(DockedWindow* window, const wxRect& rect) {
    if (!window) return;
    RefCountedGuardedPtr<DockedWindow> keep(window);
    addWindow(window);
    window->setGeometry(rect.x, rect.y, rect.width, rect.height, 3);
    m_area->applyGeometry();
    bringIntoSight(*m_area, window);
}

DockedWindow* placeInPage(WorkPage* page, DockedWindow* window) {
    if (!window) return nullptr;
    RefCountedGuardedPtr<DockedWindow> keep(window);
    if (!page) {
        destroyDockedWindow(window);
        return nullptr;
    }
    page->dockArea().dockComponent(window, DockInside, nullptr);
    page->placeWindow(window);
    return window;
}

void destroyDockedWindow(DockedWindow* window) {
    if (!window) return;
    RefCountedGuardedPtr<DockedWindow> keep(window);
    std::vector<wxWindow*> views;
    for (const RCPtr<DockedWindowInfo>& info : window->windows().infos())
        if (wxWindow* view = info->window()) views.push_back(view);
    window->removeFromParent();
    for (wxWindow* view : views) view->Destroy();
}

void WorkPage::placeWindow(DockComponent* window) { placeInFreeSpace(*m_area, window); }

void WorkPage::clearSelection() { m_area->clearSelection(); }

void WorkPage::forEachView(const std::function<void(AppView&)>& visit) {
    std::vector<DockComponent*> children;
    m_area->getChildren(children);
    for (DockComponent* c : children) visitViews(c, visit);
}

void WorkPage::notifyViews(const Variant& value) {
    forEachView([&value](AppView& view) {
        if (auto* hooks = dynamic_cast<IWorkPageViewHooks*>(&view)) hooks->pageNotified(value);
        if (auto* group = dynamic_cast<IGroupView*>(&view))
            if (WorkPage* inner = group->innerPage()) inner->notifyViews(value);
    });
}

void WorkPage::collectLoggingObjects(std::vector<vorncom::MetaObject*>& out) {
    forEachView([&out](AppView& view) {
        if (auto* hooks = dynamic_cast<IWorkPageViewHooks*>(&view)) hooks->collectLoggingObjects(out);
        if (auto* group = dynamic_cast<IGroupView*>(&view))
            if (WorkPage* inner = group->innerPage()) inner->collectLoggingObjects(out);
    });
}

void WorkPage::collectBoundItems(std::vector<vorncom::MetaObject*>& out) {
    forEachView([&out](AppView& view) {
        view.collectBoundItems(out);
        if (auto* group = dynamic_cast<IGroupView*>(&view))
            if (WorkPage* inner = group->innerPage()) inner->collectBoundItems(out);
    });
}

AppView* WorkPage::findView(const String& key) {
    std::vector<DockComponent*> children;
    m_area->getChildren(children);
    for (DockComponent* c : children) {
        RCPtr<DockedWindowInfo> info = c->findInfoById(std::string(key.utf8_str()));
        if (!info) info = c->findInfoByTitle(key);
        if (info)
            if (auto* view = dynamic_cast<AppView*>(info->window())) return view;
    }
    return nullptr;
}

AppView* WorkPage::findViewByTitle(const String& title) {
    std::vector<DockComponent*> children;
    m_area->getChildren(children);
    for (DockComponent* c : children)
        if (RCPtr<DockedWindowInfo> info = c->findInfoByTitle(title))
            if (auto* view = dynamic_cast<AppView*>(info->window())) return view;
    return nullptr;
}

AppView* WorkPage::findViewByScriptId(const std::string& id) {
    if (id.empty()) return nullptr;
    std::vector<DockComponent*> children;
    m_area->getChildren(children);
    for (DockComponent* c : children)
        if (RCPtr<DockedWindowInfo> info = c->findInfoById(id))
            if (auto* view = dynamic_cast<AppView*>(info->window())) return view;
    return nullptr;
}

std::vector<DockComponent*> WorkPage::selectedWindows() const {
    std::vector<DockComponent*> out;
    std::vector<DockComponent*> children;
    m_area->getChildren(children);
    for (DockComponent* c : children)
        if (c && c->isSelected()) out.push_back(c);
    return out;
}

void WorkPage::setSelectedBorders(bool on) {
    for (DockComponent* c : selectedWindows()) c->setShowBorder(on);
    m_area->applyGeometry();
}

void WorkPage::setSelectedTitleBars(bool on) {
    for (DockComponent* c : selectedWindows()) c->setShowTitleBar(on);
    m_area->applyGeometry();
}

void WorkPage::closeSelection() {
    std::vector<GuardedPtr<DockComponent>> copy;
    for (const GuardedPtr<DockComponent>& c : m_area->selection()) copy.push_back(c);
    for (const GuardedPtr<DockComponent>& c : copy)
        if (DockComponent* live = c.get()) {
            if (DockedWindow* docked = live->asDockedWindow())
                docked->closeActive();
            else
                live->removeFromParent();
        }
    m_area->refreshSelection();
    m_area->updateSelectionFrames(!m_area->selection().empty());
}

void WorkPage::groupSelection() {
    std::vector<RefCountedGuardedPtr<DockComponent>> grouped;
    wxRect united;
    int withoutBorder = 0, withoutTitle = 0;
    std::vector<DockComponent*> children;
    m_area->getChildren(children);
    for (DockComponent* c : children) {
        if (!c || !c->isSelected()) continue;
        const wxRect rect = componentRect(*c);
        united = grouped.empty() ? rect : united.Union(rect);
        grouped.emplace_back(c);
        if (!c->showBorder()) ++withoutBorder;
        if (!c->showTitleBar()) ++withoutTitle;
    }
    if (grouped.empty()) return;
    wxWindow* groupWindow = ViewRegistry::instance().create(String("GroupPanel"), this);
    auto* group = dynamic_cast<IGroupView*>(groupWindow);
    auto* groupView = dynamic_cast<AppView*>(groupWindow);
    if (!group || !groupView || !group->innerPage()) {
        // No group view in this program: nothing is moved.
        if (groupWindow) groupWindow->Destroy();
        return;
    }
    m_area->clearSelection();
    wxWindowUpdateLocker freeze(this);
    groupView->setSession(currentSession());
    RefCountedGuardedPtr<DockedWindow> docked(new DockedWindow(groupWindow, String("Group"), gui::wx::Icon(), 0));
    placeInPage(this, docked.get());
    WorkPage* inner = group->innerPage();
    const int count = int(grouped.size());
    inner->setShowBorders(!(withoutBorder == count && withoutBorder > 0));
    inner->setShowTitleBars(!(withoutTitle == count && withoutTitle > 0));
    // The group gets its size first: the inner page keeps its windows as
    // fractions of its own size, which must be the final one.
    const wxSize frame = docked->decorationSize();
    const int e = frame.x, v = frame.y;
    const int x = std::max(0, united.x - (e + 2) / 2);
    const int y = std::max(0, united.y - (v + 2) + (e + 2) / 2);
    docked->setGeometry(x, y, united.width + e + 2, united.height + v + 2, 3);
    m_area->applyGeometry();
    groupWindow->Layout();
    for (RefCountedGuardedPtr<DockComponent>& c : grouped) {
        const bool border = c->showBorder(), title = c->showTitleBar();
        const wxRect rect = componentRect(*c);
        c->removeFromParent();
        inner->dockArea().insertChild(c, -1);
        c->setGeometry(rect.x - united.x, rect.y - united.y, rect.width, rect.height, 3);
        c->setShowBorder(border);
        c->setShowTitleBar(title);
    }
    inner->dockArea().applyGeometry();
    m_area->applyGeometry();
}

// ---- clipboard ----

String WorkPage::selectionAsXml() {
    ArchiveXmlDoc doc(Archive::Save);
    SessionArchiveScope scope(doc, currentSession());
    {
        ArchiveElement components(doc, L"components");
        for (DockComponent* c : selectedWindows()) {
            RefCountedGuardedPtr<DockComponent> slot(c);
            if (dockClassName(*c).empty()) continue;
            ArchiveElement element(doc, L"component");
            serializeComponent(doc, slot, m_area, m_area);
        }
    }
    String text;
    doc.toString(text);
    return text;
}

void WorkPage::copySelection() {
    const String text = selectionAsXml();
    if (!wxTheClipboard->Open()) return;
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
}

std::vector<DockComponent*> WorkPage::pasteXml(const String& text) {
    ArchiveXmlDoc doc(Archive::Load);
    doc.fromUtf8(std::string(text.utf8_str()));
    WindowArchiveScope windowScope(doc, static_cast<wxWindow*>(this));
    SessionArchiveScope sessionScope(doc, currentSession());
    std::vector<DockComponent*> created;
    if (!doc.hasChild(L"components")) return created;
    ArchiveElement components(doc, L"components");
    ArchiveElementIterator each(doc, String("component"));
    while (each.next()) {
        String className;
        archiveStringAttribute(doc, L"class", className);
        RefCountedGuardedPtr<DockComponent> made(createDockComponent(className));
        if (!made) continue;  // a class this program does not have
        made->setParent(m_area);
        made->setArea(m_area);
        made->serialize(doc);
        made->updateFlags();
        m_area->insertChild(made, -1);
        created.push_back(made.get());
    }
    m_area->clearSelection();
    m_area->selectComponents(created);
    return created;
}

void WorkPage::pasteComponents() {
    wxBusyCursor busy;
    wxWindowUpdateLocker freeze(this);
    String text;
    bool opened = wxTheClipboard->Open();
    try {
        if (opened && wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) {
            wxTextDataObject data;
            if (wxTheClipboard->GetData(data)) text = String(data.GetText());
        }
        if (opened) {
            wxTheClipboard->Close();
            opened = false;
        }
        if (!text.empty()) pasteXml(text);
    } catch (const std::exception& error) {
        if (opened) wxTheClipboard->Close();
        appMessageBox(tr("Failed to paste:\n") + exceptionText(error), wxOK);
    }
    m_area->applyGeometry();
    Refresh();
}

// ---- menus ----

void WorkPage::addStretchMenuItems(gui::wx::MenuPopup& menu) {
    const bool stretch = m_area->isStretchMode();
    gui::wx::MenuItem* item =
        stretch ? menu.append(tr("Disable stretchable layout"), pageIcon("tick.png"), [this] { m_area->setStretchMode(false); })
                : menu.append(tr("Enable stretchable layout"), [this] {
                      m_area->setStretchMode(true);
                      m_area->applyStretchLayout();
                      m_area->applyGeometry();
                  });
    item->Enable(!isLayoutLocked());
}

void WorkPage::addLockMenuItems(gui::wx::MenuPopup& menu) {
    const bool locked = isLayoutLocked();
    gui::wx::MenuItem* item =
        menu.append(locked ? tr("Unlock layout (this tab)") : tr("Lock layout (this tab)"), pageIcon("layout-lock.png"),
                    [this, locked] { setLayoutLocked(!locked); });
    item->Enable(!applicationLayoutLocked());
}

void WorkPage::addTitleBorderMenuItems(gui::wx::MenuPopup& menu) {
    gui::wx::MenuPopup* frame = menu.appendSubMenu(tr("Frame"), gui::wx::Icon());
    struct Entry {
        String label;
        String help;
        bool value;
        void (WorkPage::*set)(bool);
    };
    const Entry entries[] = {
        {tr("Show Borders"), tr("Show border on all the selected windows."), m_showBorders, &WorkPage::setShowBorders},
        {tr("Show Titles"), tr("Show title on all the selected windows."), m_showTitleBars, &WorkPage::setShowTitleBars},
        {tr("Enable Scrolling X"), tr("Enable/disable scroll-bars in 'x' direction."), m_enableScrollX,
         &WorkPage::setEnableScrollX},
        {tr("Enable Scrolling Y"), tr("Enable/disable scroll-bars in 'y' direction."), m_enableScrollY,
         &WorkPage::setEnableScrollY},
    };
    for (const Entry& e : entries) {
        const bool value = e.value;
        auto set = e.set;
        // Made checkable before it joins the menu: the toolkit fixes an
        // entry's kind when it is added.
        auto* item = new gui::wx::MenuItem(frame, wxID_ANY, e.label, e.help);
        item->SetCheckable(true);
        item->setCallback([this, value, set] { (this->*set)(!value); });
        frame->Append(item);
        item->Check(value);
    }
}

void WorkPage::addScriptMenuItems(gui::wx::MenuPopup& menu) {
    menu.append(tr("Edit Script..."), pageIcon("script.png"), [this] {
        openScriptEditor(*this);
    });
}

void WorkPage::addPasteMenuItems(gui::wx::MenuPopup& menu) {
    menu.append(tr("Paste"), pageIcon("paste.png"), [this] { pasteComponents(); });
}

void WorkPage::addPcLoggingMenuItems(gui::wx::MenuPopup& menu) {
    if (menu.GetMenuItemCount() > 0) menu.appendSeparator();
    menu.append(tr("Add All Channels to PC Logging"), pageIcon("logger.png"), [this] {
        std::vector<vorncom::MetaObject*> objects;
        collectLoggingObjects(objects);
        if (const WorkPageHooks& hooks = pageHooks(); hooks.addLoggingChannels) hooks.addLoggingChannels(objects);
    });
}

void WorkPage::addPageMenuItems(gui::wx::MenuPopup& menu, MenuStyle, wxContextMenuEvent* event) {
    if (event) m_area->setInsertionPoint(event->GetPosition());
    if (m_stretchMenuEnabled) addStretchMenuItems(menu);
    addLockMenuItems(menu);
    addTitleBorderMenuItems(menu);
    addScriptMenuItems(menu);
    appendLayoutSubMenu(menu, *m_area);
    menu.appendSeparator();
    addPasteMenuItems(menu);
    addPcLoggingMenuItems(menu);
    if (!isLayoutLocked()) {
        if (menu.GetMenuItemCount() > 0) menu.appendSeparator();
        addAddViewMenuItems(*this, *menu.appendSubMenu(tr("Add View"), gui::wx::Icon()));
        addAddCommonViewMenuItems(*this, menu);
    }
}

void WorkPage::addSelectionMenuItems(gui::wx::MenuPopup& menu) {
    menu.append(wxID_ANY, tr("&Copy"), tr("Copies the selected windows to the clipboard."), [this] { copySelection(); })
        ->setIcon(pageIcon("copy.png"));
    menu.append(wxID_ANY, tr("&Deselect"), tr("Clears the window selection."), [this] { clearSelection(); });
    menu.appendSeparator();
    appendLayoutSubMenu(menu, *m_area);
    gui::wx::MenuPopup* frames = menu.appendSubMenu(tr("Frames"), gui::wx::Icon());
    frames->append(wxID_ANY, tr("Show Border"), tr("Show border on all the selected windows."),
                   [this] { setSelectedBorders(true); });
    frames->append(wxID_ANY, tr("Hide Border"), tr("Hide border on all the selected windows."),
                   [this] { setSelectedBorders(false); });
    frames->append(wxID_ANY, tr("Show Title"), tr("Show title on all the selected windows."),
                   [this] { setSelectedTitleBars(true); });
    frames->append(wxID_ANY, tr("Hide Title"), tr("Hide title on all the selected windows."),
                   [this] { setSelectedTitleBars(false); });
    menu.append(wxID_ANY, tr("Group in sub-panel"), tr("Groups the selected windows in a sub-window."),
                [this] { groupSelection(); })
        ->setIcon(pageIcon("gauge-group.png"));
    menu.appendSeparator();
    menu.append(wxID_ANY, tr("&Close Selected Windows"), tr("Closes all the selected windows."),
                [this] { closeSelection(); })
        ->setIcon(pageIcon("delete.png"));
}

void WorkPage::showSelectionContextMenu() {
    gui::wx::MenuPopup menu;
    addSelectionMenuItems(menu);
    PopupMenu(&menu);
}

// ---- archive ----

void WorkPage::serializeContent(Archive& ar) {
    if (!ar.isLoading()) {
        if (!m_loaded && m_deferredContent) {
            m_deferredContent->clone()->replayInto(ar);
            return;
        }
        archiveBoolAttribute(ar, L"tab_layout_locked", m_tabLayoutLocked);
        archiveBoolAttribute(ar, L"show_borders", m_showBorders);
        archiveBoolAttribute(ar, L"show_title_bars", m_showTitleBars);
        archiveBoolAttribute(ar, L"enable_scroll_x", m_enableScrollX);
        archiveBoolAttribute(ar, L"enable_scroll_y", m_enableScrollY);
        m_area->serialize(ar);
        if (!m_scriptText.empty()) {
            String text = m_scriptText;
            Archive::serializeNamed(ar, L"script", text);
        }
        return;
    }
    wxWindowUpdateLocker freeze(this);
    archiveBoolAttribute(ar, L"tab_layout_locked", m_tabLayoutLocked);
    archiveBoolAttribute(ar, L"show_borders", m_showBorders);
    archiveBoolAttribute(ar, L"show_title_bars", m_showTitleBars);
    bool scrollX = m_enableScrollX, scrollY = m_enableScrollY;
    archiveBoolAttribute(ar, L"enable_scroll_x", scrollX);
    archiveBoolAttribute(ar, L"enable_scroll_y", scrollY);
    m_area->serialize(ar);
    applyLayoutLock();
    m_enableScrollX = scrollX;
    m_enableScrollY = scrollY;
    setHorizontalAllowed(m_enableScrollX);
    setVerticalAllowed(m_enableScrollY);
    String text;
    Archive::serializeNamed(ar, L"script", text);
    setScript(text);
}

void WorkPage::readDeferred(Archive& ar) {
    RCPtr<ArchiveMemento> kept = ar.createMemento();
    if (!kept) {
        wxBusyCursor busy;
        serializeContent(ar);
        m_loaded = true;
        return;
    }
    m_deferredContent = kept;
    m_titlesCached = false;
    m_loaded = false;
}

void WorkPage::load() {
    if (m_loaded || !m_deferredContent) return;
    wxBusyCursor busy;
    wxWindow* top = wxGetTopLevelParent(this);
    wxWindowUpdateLocker freeze(top ? top : static_cast<wxWindow*>(this));
    try {
        RCPtr<ArchiveMemento> kept = m_deferredContent->clone();
        WindowArchiveScope windowScope(*kept, static_cast<wxWindow*>(this));
        SessionArchiveScope sessionScope(*kept, currentSession());
        serializeContent(*kept);
        m_loaded = true;
        m_deferredContent = nullptr;
        m_titlesCached = false;
        m_area->applyGeometry();
        if (const WorkPageHooks& hooks = pageHooks(); hooks.documentChanged) hooks.documentChanged();
    } catch (const Exception& error) {
        // The page stays unloaded, without the windows read before the
        // failure, so that the next showing tries again from the start.
        std::vector<DockComponent*> children;
        m_area->getChildren(children);
        std::vector<RefCountedGuardedPtr<DockComponent>> partial(children.begin(), children.end());
        for (RefCountedGuardedPtr<DockComponent>& c : partial)
            if (c) c->removeFromParent();
        const WorkPageHooks& hooks = pageHooks();
        const String title = hooks.pageTitle ? hooks.pageTitle(*this) : String();
        logging::warning(tr("Failed to load tab '%1': %2").arg(title).arg(error.message()));
    }
}

void WorkPage::unload() {
    if (!m_loaded) return;
    const WorkPageHooks& hooks = pageHooks();
    logUnloadingTab(hooks.pageTitle ? hooks.pageTitle(*this) : String());
    auto writer = RCPtr<ArchiveXmlDoc>(new ArchiveXmlDoc(Archive::Save));
    {
        SessionArchiveScope sessionScope(*writer, currentSession());
        ArchiveElement page(*writer, L"page");
        serializeContent(*writer);
    }
    RCPtr<ArchiveMemento> reader = writer->readerAtStart();
    reader->openChild(L"page");
    m_deferredContent = reader;
    m_titlesCached = false;
    m_loaded = false;
    m_area->clearSelection();
    std::vector<DockComponent*> children;
    m_area->getChildren(children);
    std::vector<RefCountedGuardedPtr<DockComponent>> windows(children.begin(), children.end());
    for (RefCountedGuardedPtr<DockComponent>& c : windows)
        if (c) c->removeFromParent();
}

std::vector<String> WorkPage::windowTitles() {
    if (!m_titlesCached) {
        m_windowTitles.clear();
        if (m_deferredContent) {
            RCPtr<ArchiveMemento> walk = m_deferredContent->clone();
            m_windowTitles = archivedWindowTitles(*walk);
        }
        m_titlesCached = true;
    }
    return m_windowTitles;
}

bool WorkPage::Show(bool show) {
    const bool wasShown = IsShown();
    const bool result = PlacedDockAreaWindow::Show(show);
    if (show && IsShownOnScreen()) {
        load();
        removeHiddenPage(this);
        return result;
    }
    if (m_loaded && wasShown && !m_area->isEmpty()) {
        const WorkPageHooks& hooks = pageHooks();
        const bool unloading = hooks.lazyTabLoading && hooks.lazyTabLoading() && hooks.allowTabUnloading &&
                               hooks.allowTabUnloading();
        hiddenPages().pageHidden(this, unloading, kMaxHiddenLoadedPages, [](WorkPage* page) { page->unload(); });
    }
    return result;
}

std::vector<WorkPage*> WorkPage::hiddenLoadedPages() { return hiddenPages().livePages(); }

// ---- script ----

void WorkPage::setScript(const String& text) {
    m_scriptText = text;
    if (!text.empty()) {
        const WorkPageHooks& hooks = pageHooks();
        // A page read from a file whose scripts may not run keeps the text
        // only, as without an engine (which asks nothing).
        m_script = hooks.makeScript && jscript::scriptsMayRunHere() ? hooks.makeScript(*this) : nullptr;
        if (m_script) {
            m_script->setSource(text);
            m_script->setName(title());
            m_script->completed.connect([](const Variant&, int) {}, this);
            if (currentSession()) runScript();
        }
    } else {
        m_script.reset();
    }
    m_area->emitChanged();
    scriptChanged();
}

void WorkPage::removeScript() {
    m_script.reset();
    m_scriptText.clear();
}

const String& WorkPage::script() const { return m_scriptText; }

jscript::Context* WorkPage::scriptContext() const { return m_script ? m_script->context() : nullptr; }

String WorkPage::title() const {
    const WorkPageHooks& hooks = pageHooks();
    if (hooks.pageTitle) {
        const String title = hooks.pageTitle(*this);
        if (!title.empty()) return title;
    }
    for (wxWindow* w = GetParent(); w; w = w->GetParent()) {
        auto* group = dynamic_cast<IGroupView*>(w);
        if (group && group->innerPage() == this)
            if (auto* view = dynamic_cast<AppView*>(w)) return view->title();
        if (w->IsTopLevel()) break;
    }
    if (wxWindow* top = wxGetTopLevelParent(const_cast<WorkPage*>(this))) {
        const String title(top->GetLabel());
        if (!title.empty()) return title;
    }
    return String("Script");
}

int WorkPage::scriptState() const { return m_script ? m_script->state() : 0; }

void WorkPage::runScript() {
    if (!m_script) return;
    std::vector<ScriptGlobal> globals;
    defineScriptGlobals(globals);
    m_script->run(globals);
}

void WorkPage::setRefreshCallback(std::function<void()> callback) {
    m_refreshTick.disconnect();
    m_refreshCallback = std::move(callback);
    if (!m_refreshCallback) {
        m_refreshTimer = {};
        return;
    }
    if (!m_refreshTimer.get()) m_refreshTimer = gui::wx::AnimTimer::instance();
    if (gui::wx::AnimTimer* timer = m_refreshTimer.get())
        // A copy runs: the callback may replace or remove itself.
        m_refreshTick = timer->tick.connect([this] {
            if (std::function<void()> callback = m_refreshCallback) callback();
        }, this);
}

void WorkPage::defineScriptGlobals(std::vector<ScriptGlobal>& globals) {
    const WorkPageHooks& hooks = pageHooks();
    // The page's script class takes the page as a guarded object.
    globals.push_back({"window", ScriptGlobal::Page, static_cast<GuardedObject*>(this)});
    globals.push_back({"app", ScriptGlobal::App, hooks.appScriptObject ? hooks.appScriptObject() : nullptr});
    Session* session = currentSession();
    vorncom::Ecu* ecu = session ? session->ecu() : nullptr;
    if (!ecu) return;
    globals.push_back({"ecu", ScriptGlobal::Ecu, ecu});
    if (vorncom::Vyn* definition = session->vyn()) {
        globals.push_back({"vyn", ScriptGlobal::Definition, definition});
        globals.push_back({"def", ScriptGlobal::Definition, definition});
    }
}

// ---- properties ----

std::shared_ptr<PropertyModel> WorkPage::propertyModel() {
    if (!m_propertyModel) {
        m_propertyModel = std::make_shared<PropertyModel>();
        m_propertyUpdatePending = true;
    }
    updatePropertyModel();
    return m_propertyModel;
}

void WorkPage::onSelectionChanged() { updatePropertyModelLater(); }

void WorkPage::updatePropertyModelLater() {
    if (m_propertyUpdatePending) return;
    m_propertyUpdatePending = true;
    GuardedPtr<WorkPage> self(this);
    postDelegate([self] {
        if (WorkPage* page = self.get()) page->updatePropertyModel();
    });
}

void WorkPage::updatePropertyModel() {
    if (!m_propertyUpdatePending) return;
    m_propertyUpdatePending = false;
    if (!m_propertyModel) return;
    ++m_propertyRebuilds;
    m_propertyModel->clear();
    const std::vector<DockComponent*> selected = propertyWindows();
    const auto fill = [](DockComponent* c, PropertyModel& model) {
        if (AppView* view = AppView::viewOfComponent(c))
            view->defineProperties(model);
        else
            c->defineProperties(model);
    };
    if (selected.size() == 1) {
        fill(selected.front(), *m_propertyModel);
    } else if (selected.size() > 1) {
        std::vector<std::shared_ptr<PropertyModel>> models;
        for (DockComponent* c : selected) {
            models.push_back(std::make_shared<PropertyModel>());
            fill(c, *models.back());
        }
        if (const WorkPageHooks& hooks = pageHooks(); hooks.mergeProperties)
            hooks.mergeProperties(models, *m_propertyModel);
    }
    m_propertyModel->changed();
}

// ---- lookups and keys ----

WorkPage* WorkPage::pageOfWindow(wxWindow* window) {
    for (wxWindow* w = window; w; w = w->GetParent())
        if (auto* page = dynamic_cast<WorkPage*>(w)) return page;
    return nullptr;
}

WorkPage* WorkPage::pageOfComponent(DockComponent* component) {
    auto* area = component ? dynamic_cast<WorkPageDockArea*>(component->area()) : nullptr;
    return area ? area->page() : nullptr;
}

void WorkPage::onNavigationKey(wxNavigationKeyEvent& event) {
    if (event.IsWindowChange()) return;
    event.Skip();
}

}  // namespace vorn

CALVIX_REGISTER(vorn::registerView(typeid(vorn::WorkPage), "WorkPage",
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::WorkPage(parent); }))
