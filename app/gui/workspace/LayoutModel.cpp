/*
 * Presents the live layout as a tree of nodes. A LayoutTarget is a tagged pointer to one layout
 * object; layoutChildCount, layoutChildAt and layoutChildSpec list its children, and
 * buildLayoutNode recurses over them to make nodes. layoutNodeMatches walks the same functions to
 * see whether built nodes still agree with the layout, so the three must number children alike.
 * Nodes act on the objects they stand for and pass title changes up through their parents to
 * LayoutModelRoot, which tells the model. revealLayoutPath follows titles from target to target
 * without needing a built tree.
 */
#include "app/gui/workspace/LayoutModel.h"
#include "app/gui/docking/DockArea.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/docking/PlacedDockArea.h"
#include "app/gui/workspace/AppView.h"
#include "app/gui/workspace/GroupPanel.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/TabsView.h"
#include "app/gui/workspace/WorkPage.h"
#include "framework/core/HookSlots.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/PageContainer.h"
#include "framework/gui/shell/TabBar.h"

#include <wx/toplevel.h>

#include <unordered_set>

namespace vorn {

namespace {

// A function-local static is made on first use, so the hooks can be set or asked for during static
// initialisation, whichever source file runs first.
LayoutModelHooks& hookStore() {
    static LayoutModelHooks hooks;
    return hooks;
}

std::vector<ILayoutWizard*> openWizards() {
    const LayoutModelHooks& hooks = hookStore();
    // Without a hook the layout simply has no wizards; callers get an empty list and need no test.
    return hooks.openWizards ? hooks.openWizards() : std::vector<ILayoutWizard*>();
}

// Made once and kept for the process: it must not be destroyed after the
// toolkit has shut down.
const gui::wx::Icon& groupIcon() {
    static const gui::wx::Icon* icon = new gui::wx::Icon(gui::wx::findThemedPng(String(L"folder-open.png")));
    return *icon;
}

DockArea* dockAreaOf(WorkPage* page) { return page ? &page->dockArea() : nullptr; }

// The group panel a docked window shows as its only window.
GroupPanel* soleGroupPanel(DockedWindow* docked) {
    // The count must be exactly one: a docked window with several windows keeps its own node and
    // lists them as children, even if one is a group panel.
    if (!docked || docked->windows().size() != 1) return nullptr;
    return dynamic_cast<GroupPanel*>(docked->windows().infos().front()->window());
}

// What a work page tells about its component i (also sizers and group
// panels): the component's title and icon.
void componentSpec(DockComponent* component, LayoutNodeSpec& spec) {
    if (!component) return;
    spec.title = component->title();
    spec.icon = layoutComponentIcon(component);
}

DockComponent* componentChild(DockComponent* parent, int index) {
    // Gives null for a null parent and for an index outside 0 to childCount - 1.
    // LayoutTarget::component and componentSpec both accept that null, so an index that no longer
    // fits ends as a none target and an unfilled spec.
    return parent && index >= 0 && index < parent->childCount() ? parent->childAt(index) : nullptr;
}

}  // namespace

void setLayoutModelHooks(LayoutModelHooks hooks) { hookStore() = std::move(hooks); }

namespace {
const vorn::HookSlot kHookSlotLayoutModelHooks("LayoutModelHooks", [] { return bool(hookStore().openWizards); });
}  // namespace

const LayoutModelHooks& layoutModelHooks() { return hookStore(); }

Signal<>& wizardEditorsChanged() {
    static Signal<> signal;
    return signal;
}

Signal<>& wizardLayoutChanged() {
    static Signal<> signal;
    return signal;
}

// ---- targets ----

LayoutTarget LayoutTarget::root(MainDocumentPanel* panel) {
    LayoutTarget t;
    if (panel) {
        t.tag = Root;
        t.m_object = panel;
    }
    return t;
}

LayoutTarget LayoutTarget::page(WorkPage* page) {
    LayoutTarget t;
    if (page) {
        t.tag = Page;
        t.m_object = page;
    }
    return t;
}

LayoutTarget LayoutTarget::component(DockComponent* component) {
    LayoutTarget t;
    // A null object leaves the tag at its default, the none target, for which layoutChildCount
    // gives 0 and makeNode no node. The other factories keep the same rule, so code that switches
    // on a tag may use the object without checking it.
    if (!component) return t;
    DockedWindow* docked = component->asDockedWindow();
    if (!docked) {
        // A docked window that shows just a group panel is presented as the group, which puts the
        // group's components directly under it in the tree. The tag therefore depends on the
        // docked window's contents at the moment of the call.
        t.tag = Component;
        t.m_object = component;
    } else if (GroupPanel* group = soleGroupPanel(docked)) {
        return groupPanel(group);
    } else {
        t.tag = Docked;
        // Stored as DockComponent, not as DockedWindow. m_object holds pointers of unrelated types
        // and has to be read back as the type that was put in, which is what dockedWindow() does
        // before it converts.
        t.m_object = component;
    }
    return t;
}

LayoutTarget LayoutTarget::tabsView(TabsView* view) {
    LayoutTarget t;
    if (view) {
        t.tag = Tabs;
        t.m_object = view;
    }
    return t;
}

LayoutTarget LayoutTarget::tabControl(gui::wx::TabControl* control) {
    LayoutTarget t;
    if (control) {
        t.tag = TabCtrl;
        t.m_object = control;
    }
    return t;
}

LayoutTarget LayoutTarget::tabGroup(gui::wx::TabControl* control, const Uuid& group) {
    LayoutTarget t;
    if (control) {
        t.tag = TabGroup;
        t.m_object = control;
        t.m_group = group;
    }
    return t;
}

LayoutTarget LayoutTarget::window(wxWindow* window) {
    LayoutTarget t;
    if (window) {
        t.tag = Window;
        t.m_object = window;
    }
    return t;
}

LayoutTarget LayoutTarget::groupPanel(GroupPanel* panel) {
    LayoutTarget t;
    if (panel) {
        t.tag = Group;
        t.m_object = panel;
    }
    return t;
}

LayoutTarget LayoutTarget::wizard(ILayoutWizard* wizard) {
    LayoutTarget t;
    if (wizard) {
        t.tag = Wizard;
        t.m_object = wizard;
    }
    return t;
}

LayoutTarget LayoutTarget::wizardStep(ILayoutWizard* wizard, int step) {
    LayoutTarget t;
    if (wizard) {
        t.tag = WizardStep;
        // The steps of a wizard share this one object and differ in m_step alone, as the groups of
        // a tab control differ in m_group.
        t.m_object = wizard;
        t.m_step = step;
    }
    return t;
}

LayoutTarget LayoutTarget::ofTabPage(gui::wx::TabPage page) {
    // The special window kinds are tried before the plain one, since each of them is a wxWindow
    // too and would otherwise become a leaf without children.
    if (wxWindow* w = page.window()) {
        if (auto* group = dynamic_cast<GroupPanel*>(w)) return groupPanel(group);
        if (auto* work = dynamic_cast<WorkPage*>(w)) return LayoutTarget::page(work);
        if (auto* control = dynamic_cast<gui::wx::TabControl*>(w)) return tabControl(control);
        return window(w);
    }
    // A page that is a sizer counts only when it is a tabs view; another sizer, like a null page,
    // gives the none target.
    if (wxSizer* sizer = page.sizer())
        if (auto* tabs = dynamic_cast<TabsView*>(sizer)) return tabsView(tabs);
    return LayoutTarget();
}

DockedWindow* LayoutTarget::dockedWindow() const {
    return tag == Docked ? static_cast<DockComponent*>(m_object)->asDockedWindow() : nullptr;
}

wxWindow* LayoutTarget::asWindow() const {
    // Components, tabs views, tab groups and wizards give null here, because they are not windows
    // themselves. layoutElementWindow finds a window for the components and the wizards.
    switch (tag) {
        case Root: return rootPanel();
        case Page: return workPage();
        case TabCtrl: return tabCtrl();
        case Window: return plainWindow();
        case Group: return groupPanelObject();
        default: return nullptr;
    }
}

bool operator==(const LayoutTarget& a, const LayoutTarget& b) {
    // Identity is by tag and address, so the same object under two tags is two different targets.
    if (a.tag != b.tag || a.m_object != b.m_object) return false;
    // Groups of one control and steps of one wizard have equal addresses, so the group id or the
    // step number has to decide.
    if (a.tag == LayoutTarget::TabGroup) return a.m_group == b.m_group;
    if (a.tag == LayoutTarget::WizardStep) return a.m_step == b.m_step;
    return true;
}

// ---- helpers ----

AppView* appViewOf(wxWindow* window) { return window ? dynamic_cast<AppView*>(window) : nullptr; }

DockComponent* hostComponentOfWindow(wxWindow* window) {
    // Climbs from the window outwards and asks each dock area at every level, so the innermost
    // component wins: a control inside a view finds the view's component before that of a page
    // around it. Null when no area knows the window or a parent of it.
    for (wxWindow* w = window; w; w = w->GetParent())
        for (DockArea* area : DockArea::allAreas())
            if (DockComponent* found = area->findComponentOfWindow(w)) return found;
    return nullptr;
}

gui::wx::Icon layoutComponentIcon(DockComponent* component) {
    if (!component) return gui::wx::Icon();
    // The first icon with a source wins, in this order: the component's own, the one of the view
    // in its window, the one of the docked window's active view. The last is returned even when it
    // has no source.
    gui::wx::Icon icon = component->icon();
    if (icon.hasSource()) return icon;
    if (AppView* view = appViewOf(component->window())) {
        icon = view->icon();
        if (icon.hasSource()) return icon;
    }
    if (DockedWindow* docked = component->asDockedWindow())
        if (RCPtr<DockedWindowInfo> info = docked->activeInfo())
            if (AppView* view = appViewOf(info->window())) return view->icon();
    return gui::wx::Icon();
}

// ---- the tab container ----

void TabContainerAdapter::set(gui::wx::TabControl* control, TabsView* tabs) {
    m_tabControl = control;
    // At most one container is kept, and the tab control wins if both are given. The methods below
    // try the control first and then the tabs view, and with neither they do nothing or return an
    // empty value.
    m_tabsView = control ? nullptr : tabs;
}

int TabContainerAdapter::indexOf(const gui::wx::TabPage& page) const {
    if (gui::wx::TabControl* control = tabControl()) return control->indexOfPage(page);
    if (TabsView* tabs = tabsView()) return tabs->indexOfTab(page);
    // -1 means both that the page is not in the container and that there is no container.
    return -1;
}

void TabContainerAdapter::select(const gui::wx::TabPage& page) const {
    if (gui::wx::TabControl* control = tabControl())
        control->selectPage(page);
    else if (TabsView* tabs = tabsView())
        tabs->selectTab(page);
}

void TabContainerAdapter::close(const gui::wx::TabPage& page) const {
    if (gui::wx::TabControl* control = tabControl())
        control->closePage(page);
    else if (TabsView* tabs = tabsView())
        tabs->closeTab(page);
}

void TabContainerAdapter::move(const gui::wx::TabPage& page, const gui::wx::TabPage& target) const {
    if (gui::wx::TabControl* control = tabControl())
        control->movePages({page}, target);
    else if (TabsView* tabs = tabsView())
        tabs->moveTabs({page}, target);
}

// The two containers keep different records. A tabs view gets a sidebar item built from the tab
// record, and record() goes the other way, so what was read from one kind can be inserted into the
// other.
void TabContainerAdapter::insert(const gui::wx::TabBarPage& info, int index, const gui::wx::TabPage& page) const {
    if (gui::wx::TabControl* control = tabControl())
        control->insertPage(info, index, page);
    else if (TabsView* tabs = tabsView())
        tabs->insertTab(TabsView::TabSidebarItem(info), index, page);
}

void TabContainerAdapter::detach(const gui::wx::TabPage& page) const {
    if (gui::wx::TabControl* control = tabControl())
        control->detachPage(page);
    else if (TabsView* tabs = tabsView())
        tabs->detachTab(page);
}

gui::wx::TabBarPage TabContainerAdapter::record(const gui::wx::TabPage& page) const {
    if (gui::wx::TabControl* control = tabControl()) return control->pageInfo(page);
    if (TabsView* tabs = tabsView()) return tabs->tabItem(page);
    return gui::wx::TabBarPage();
}

void TabContainerAdapter::setIcon(const gui::wx::TabPage& page, const gui::wx::Icon& icon) const {
    if (gui::wx::TabControl* control = tabControl()) {
        // Reads the whole record, changes the icon and writes it back, so the label and the other
        // fields survive.
        gui::wx::TabBarPage info = control->pageInfo(page);
        info.icon = icon;
        control->setPageInfo(page, info);
    } else if (TabsView* tabs = tabsView()) {
        TabsView::TabSidebarItem item = tabs->tabItem(page);
        item.icon = icon;
        tabs->setTabItem(item, page);
    }
}

bool TabContainerAdapter::holdsSizer(const gui::wx::TabPage& page) const {
    if (!isSet()) return false;
    // Looks at the page in the container's record, not at the argument.
    return record(page).page.sizer() != nullptr;
}

// ---- the base node ----

LayoutModelNode::LayoutModelNode(const LayoutNodeSpec& spec) {
    value.title = spec.title;
    value.icon = spec.icon;
}

LayoutModelNode::~LayoutModelNode() {
    // A child can outlive this node when someone else holds a reference, as closeNodes does. Its
    // back pointer is cleared so that it does not call a dead parent; a child that has another
    // parent by now keeps that one.
    for (const LayoutModelNodePtr& child : children)
        if (child->parent == this) child->parent = nullptr;
}

bool LayoutModelNode::containerHolds(const gui::wx::TabPage& page) const { return m_container.holds(page); }

bool LayoutModelNode::sameTarget(const LayoutModelNode&) const { return false; }

void LayoutModelNode::reveal() {
    // The ancestors go first, so the outermost container has turned to the right tab before the
    // ones inside it are switched. A node without a page of its own only passes the call upwards.
    if (parent) parent->reveal();
    const gui::wx::TabPage page = pageRef();
    if (page.isNull()) return;
    m_container.select(page);
}

void LayoutModelNode::close() {
    const gui::wx::TabPage page = pageRef();
    // The page may have left the container since the node was built, so membership is checked at
    // the time of closing.
    if (!containerHolds(page)) return;
    m_container.close(page);
}

void LayoutModelNode::notifyChanged(LayoutModelNode* node) {
    // Each node hands the call to its parent until LayoutModelRoot receives it and tells the
    // model. A node without a parent drops it.
    if (parent) parent->notifyChanged(node);
}

bool LayoutModelNode::rename(const String& text) {
    // By default the parent renames, since a tab's label belongs to the container that shows it. A
    // node without a parent cannot be renamed and answers false.
    return parent ? parent->renameChild(parent->indexOf(this), text) : false;
}

LayoutModelNodeLoading::LayoutModelNodeLoading() { value.title = tr("Loading..."); }

// ---- windows ----

LayoutModelNodeWindow::LayoutModelNodeWindow(wxWindow* window, const LayoutNodeSpec& spec)
    : LayoutModelNode(spec), m_window(window) {
    if (AppView* view = appViewOf(window)) {
        // The handler goes through a guarded pointer, so a signal that arrives when the node is
        // gone does nothing. The destructor also cuts the connection, because the view can live
        // longer than the node.
        GuardedPtr<LayoutModelNode> self(this);
        m_titleConnection = view->titleChanged.connect([self](const String&) {
            if (self) self->notifyChanged(self.get());
        });
    }
}

LayoutModelNodeWindow::~LayoutModelNodeWindow() { m_titleConnection.disconnect(); }

bool LayoutModelNodeWindow::sameTarget(const LayoutModelNode& other) const {
    auto* same = dynamic_cast<const LayoutModelNodeWindow*>(&other);
    // The exact type must agree as well as the window, because nodes of different classes can
    // stand on one window: a wizard's node is built on the same page as a plain page node would
    // be. Nodes whose window is gone equal nothing.
    return same && typeid(*same) == typeid(*this) && window() && same->window() == window();
}

gui::wx::TabPage LayoutModelNodeWindow::pageRef() const { return gui::wx::TabPage(true, window()); }

DockComponent* LayoutModelNodeWindow::hostComponent() const {
    // Only a view has a host here. For other windows the climb could end at a component further
    // out, and selecting this node would then select that one.
    return appViewOf(window()) ? hostComponentOfWindow(window()) : nullptr;
}

IPropertyProvider* LayoutModelNodeWindow::propertyProvider() const {
    return window() ? dynamic_cast<IPropertyProvider*>(window()) : nullptr;
}

void LayoutModelNodeWindow::setSelected(bool selected) {
    // Not every window is a view; for the others the selection of a component around them must
    // stay as it is.
    if (!appViewOf(window())) return;
    if (DockComponent* host = hostComponentOfWindow(window())) host->setSelected(selected);
}

void LayoutModelNodeWindow::reveal() {
    // The tabs on the way are turned first and then the host component is activated. As a docked
    // window may hold several windows, this one has to be brought to its front separately.
    LayoutModelNode::reveal();
    if (DockComponent* host = hostComponent()) {
        host->activate();
        if (window()) host->activateWindow(window());
    }
}

void LayoutModelNodeWindow::refreshPage() {
    auto* page = dynamic_cast<WorkPage*>(window());
    // Pages that are hidden or not loaded are passed over, so a change of selection in the tree
    // does not touch their dock areas.
    if (page && page->IsShown() && !page->isUnloaded()) page->dockArea().selectionChanged();
}

LayoutTarget LayoutModelNodeWindow::target() const { return LayoutTarget::window(window()); }

bool LayoutModelNodeWindow::hasContextMenu() const { return appViewOf(window()) != nullptr; }

void LayoutModelNodeWindow::addContextMenuItems(gui::wx::MenuPopup& menu) {
    if (AppView* view = appViewOf(window())) view->addContextMenuItems(menu, MenuStyleOwn, nullptr);
}

// ---- work pages ----

LayoutModelNodeWorkPage::LayoutModelNodeWorkPage(WorkPage* page, const LayoutNodeSpec& spec)
    : LayoutModelNodeWindow(page, spec) {
    if (!page) return;
    // An unloaded page shows one "Loading..." child in place of its components. layoutNodeMatches
    // knows this child and does not take it for a difference.
    if (page->isUnloaded()) {
        LayoutModelNodePtr loading(new LayoutModelNodeLoading());
        appendChild(loading);
    }
    GuardedPtr<LayoutModelNode> self(this);
    wxWeakRef<wxWindow> weakPage(page);
    // A change in the page's dock area goes out as the node's workPageChanged signal, which
    // buildLayoutNode has tied to the model. Both the node and the page are held weakly, since
    // either may be gone when the area signals.
    m_changedConnection = page->dockArea().changed.connect([self, weakPage] {
        if (self && weakPage) self->workPageChanged(static_cast<WorkPage*>(weakPage.get()));
    });
}

LayoutModelNodeWorkPage::~LayoutModelNodeWorkPage() { m_changedConnection.disconnect(); }

WorkPage* LayoutModelNodeWorkPage::workPage() const { return dynamic_cast<WorkPage*>(window()); }

// A page answers with its own dock area, itself a component, and not with a component that might
// show the page. Selecting the node thus selects the area, and its properties are the area's.
DockComponent* LayoutModelNodeWorkPage::hostComponent() const { return dockAreaOf(workPage()); }

IPropertyProvider* LayoutModelNodeWorkPage::propertyProvider() const { return dockAreaOf(workPage()); }

void LayoutModelNodeWorkPage::ensureLoaded() {
    // Loads at most once: a page that is loaded already, or gone, is left alone.
    if (WorkPage* page = workPage(); page && page->isUnloaded()) page->load();
}

LayoutTarget LayoutModelNodeWorkPage::target() const { return LayoutTarget::page(workPage()); }

bool LayoutModelNodeWorkPage::renameChild(int index, const String& text) {
    // The index counts the area's direct children, in the order in which layoutChildAt lists them.
    DockComponent* child = componentChild(dockAreaOf(workPage()), index);
    return child && child->setTitle(text);
}

void LayoutModelNodeWorkPage::addContextMenuItems(gui::wx::MenuPopup& menu) {
    if (WorkPage* page = workPage()) page->addPageMenuItems(menu, MenuStyleOwn, nullptr);
}

bool LayoutModelNodeWorkPage::pageNotLoaded() const {
    WorkPage* page = workPage();
    // A page that no longer exists counts as not loaded too.
    return !page || page->isUnloaded();
}

// ---- group panels ----

LayoutModelNodeGroupPanel::LayoutModelNodeGroupPanel(WorkPage* innerPage, const LayoutNodeSpec& spec)
    : LayoutModelNodeWorkPage(innerPage, spec) {}

GroupPanel* LayoutModelNodeGroupPanel::groupPanel() const {
    wxWindow* page = window();
    if (!page) return nullptr;
    if (auto* group = dynamic_cast<GroupPanel*>(page)) return group;
    // The node is built on the group's inner page, so the group panel is normally found as that
    // page's parent. The test before it covers a node whose window is the panel itself.
    return dynamic_cast<GroupPanel*>(page->GetParent());
}

IPropertyProvider* LayoutModelNodeGroupPanel::propertyProvider() const {
    GroupPanel* group = groupPanel();
    return group ? static_cast<AppView*>(group) : nullptr;
}

LayoutTarget LayoutModelNodeGroupPanel::target() const { return LayoutTarget::groupPanel(groupPanel()); }

// ---- user wizards ----

namespace {

LayoutNodeSpec wizardSpec(ILayoutWizard* wizard, const LayoutNodeSpec& spec) {
    LayoutNodeSpec own = spec;
    if (wizard) {
        // Without a line under its title the wizard is named by the title
        // alone, not with an empty "()".
        const String text = wizard->text();
        // The pattern is picked first and its placeholders are filled afterwards. Title "Setup"
        // with text "First run" gives "Wizard: Setup (First run)", and without the text "Wizard:
        // Setup".
        own.title = text.empty() ? tr("Wizard: %0") : tr("Wizard: %0 (%1)");
        own.title.Replace(L"%0", wizard->title());
        if (!text.empty()) own.title.Replace(L"%1", text);
        own.icon = wizard->icon();
    }
    return own;
}

LayoutNodeSpec stepSpec(ILayoutWizard* wizard, int step, const LayoutNodeSpec& spec) {
    LayoutNodeSpec own = spec;
    if (wizard) {
        const String title = wizard->stepTitle(step);
        const String secondary = wizard->stepSecondaryText(step);
        // The brackets appear only with a secondary text: "Options" alone stays "Options", and
        // with "2 of 3" it becomes "Options (2 of 3)".
        if (secondary.empty()) {
            own.title = title;
        } else {
            own.title = tr("%0 (%1)");
            own.title.Replace(L"%0", title);
            own.title.Replace(L"%1", secondary);
        }
    }
    own.icon = gui::wx::findThemedPng(String(L"page.png"));
    return own;
}

}  // namespace

LayoutModelNodeUserWizard::LayoutModelNodeUserWizard(ILayoutWizard* wizard, const LayoutNodeSpec& spec)
    : LayoutModelNodeWorkPage(wizard ? wizard->page() : nullptr, wizardSpec(wizard, spec)), m_wizard(wizard) {}

bool LayoutModelNodeUserWizard::sameTarget(const LayoutModelNode& other) const {
    auto* same = dynamic_cast<const LayoutModelNodeUserWizard*>(&other);
    // Compares the wizard and not the page, as a wizard's step nodes stand on the same page.
    return same && typeid(*same) == typeid(*this) && wizard() && same->wizard() == wizard();
}

LayoutTarget LayoutModelNodeUserWizard::target() const { return LayoutTarget::wizard(wizard()); }

LayoutModelNodeUserWizardStep::LayoutModelNodeUserWizardStep(ILayoutWizard* wizard, int step,
                                                             const LayoutNodeSpec& spec)
    : LayoutModelNodeWorkPage(wizard ? wizard->page() : nullptr, stepSpec(wizard, step, spec)),
      m_wizard(wizard),
      m_step(step) {}

bool LayoutModelNodeUserWizardStep::sameTarget(const LayoutModelNode& other) const {
    auto* same = dynamic_cast<const LayoutModelNodeUserWizardStep*>(&other);
    // The steps of a wizard share its page, so only the step number tells their nodes apart.
    return same && wizard() && same->wizard() == wizard() && same->step() == step();
}

LayoutTarget LayoutModelNodeUserWizardStep::target() const { return LayoutTarget::wizardStep(wizard(), step()); }

// ---- tab controls ----

LayoutModelNodeTabControl::LayoutModelNodeTabControl(gui::wx::TabControl* control, const LayoutNodeSpec& spec)
    : LayoutModelNode(spec), m_control(control) {}

bool LayoutModelNodeTabControl::sameTarget(const LayoutModelNode& other) const {
    auto* same = dynamic_cast<const LayoutModelNodeTabControl*>(&other);
    return same && control() && same->control() == control();
}

// The control is itself a page of the container around it. This is the page that reveal() selects
// and close() closes there, not one of the control's own.
gui::wx::TabPage LayoutModelNodeTabControl::pageRef() const { return gui::wx::TabPage(true, control()); }

IPropertyProvider* LayoutModelNodeTabControl::propertyProvider() const {
    return control() ? dynamic_cast<IPropertyProvider*>(static_cast<wxWindow*>(control())) : nullptr;
}

LayoutTarget LayoutModelNodeTabControl::target() const { return LayoutTarget::tabControl(control()); }

bool LayoutModelNodeTabControl::renameChild(int index, const String& text) {
    gui::wx::TabControl* tabs = control();
    // The index is checked against the tab bar before pageAt, since the tabs may have changed
    // after the node was built.
    if (!tabs || index < 0 || index >= tabs->tabBar()->pageCount()) return false;
    tabs->setPageLabel(tabs->pageAt(index), text);
    return true;
}

// ---- tabs views ----

LayoutModelNodeTabsView::LayoutModelNodeTabsView(TabsView* view, const LayoutNodeSpec& spec)
    : LayoutModelNode(spec), m_view(view) {}

bool LayoutModelNodeTabsView::sameTarget(const LayoutModelNode& other) const {
    auto* same = dynamic_cast<const LayoutModelNodeTabsView*>(&other);
    return same && tabsView() && same->tabsView() == tabsView();
}

// False marks the page as a sizer, which is what a tabs view is; ofTabPage reads it back through
// page.sizer().
gui::wx::TabPage LayoutModelNodeTabsView::pageRef() const { return gui::wx::TabPage(false, tabsView()); }

IPropertyProvider* LayoutModelNodeTabsView::propertyProvider() const { return tabsView(); }

LayoutTarget LayoutModelNodeTabsView::target() const { return LayoutTarget::tabsView(tabsView()); }

bool LayoutModelNodeTabsView::renameChild(int index, const String& text) {
    TabsView* tabs = tabsView();
    if (!tabs || index < 0 || index >= tabs->tabCount()) return false;
    const gui::wx::TabPage page = tabs->tabAt(index);
    // The label is changed in a copy of the whole item, so the tab keeps its icon and its other
    // settings.
    TabsView::TabSidebarItem item = tabs->tabItem(page);
    item.label = text;
    tabs->setTabItem(item, page);
    return true;
}

void LayoutModelNodeTabsView::addContextMenuItems(gui::wx::MenuPopup& menu) {
    if (TabsView* tabs = tabsView()) tabs->addContextMenuItems(menu);
}

// ---- dock components ----

LayoutModelNodeDockComponent::LayoutModelNodeDockComponent(DockComponent* component, const LayoutNodeSpec& spec)
    : LayoutModelNode(spec), m_component(component) {
    // Follows the title of the view that is active in the docked window when the node is built.
    // For a component that is not a docked window, or whose active window is not a view, nothing
    // is connected.
    DockedWindow* docked = component ? component->asDockedWindow() : nullptr;
    RCPtr<DockedWindowInfo> info = docked ? docked->activeInfo() : RCPtr<DockedWindowInfo>();
    if (AppView* view = info ? appViewOf(info->window()) : nullptr) {
        GuardedPtr<LayoutModelNode> self(this);
        m_titleConnection = view->titleChanged.connect([self](const String& title) {
            if (!self) return;
            // The node's own title is updated before the change is reported, so whoever hears of
            // it and reads the node gets the new text.
            self->setTitle(title);
            self->notifyChanged(self.get());
        });
    }
}

LayoutModelNodeDockComponent::~LayoutModelNodeDockComponent() { m_titleConnection.disconnect(); }

bool LayoutModelNodeDockComponent::sameTarget(const LayoutModelNode& other) const {
    auto* same = dynamic_cast<const LayoutModelNodeDockComponent*>(&other);
    return same && component() && same->component() == component();
}

gui::wx::TabPage LayoutModelNodeDockComponent::pageRef() const {
    DockComponent* own = component();
    wxWindow* window = own ? own->window() : nullptr;
    // A component without a window, such as a pure sizer, gives a null page, and the base reveal()
    // then has no tab to select.
    return window ? gui::wx::TabPage(true, window) : gui::wx::TabPage();
}

IPropertyProvider* LayoutModelNodeDockComponent::propertyProvider() const {
    DockComponent* own = component();
    if (!own) return nullptr;
    // The properties shown for a docked window are those of its active view. Without such a view,
    // and for other components, they are the component's own.
    if (DockedWindow* docked = own->asDockedWindow())
        if (RCPtr<DockedWindowInfo> info = docked->activeInfo())
            if (AppView* view = appViewOf(info->window())) return view;
    return own;
}

void LayoutModelNodeDockComponent::setSelected(bool selected) {
    if (DockComponent* own = component()) own->setSelected(selected);
}

void LayoutModelNodeDockComponent::reveal() {
    // The base call brings the tabs around the component to the front; activate() then acts on a
    // component that can be seen.
    LayoutModelNode::reveal();
    if (DockComponent* own = component()) own->activate();
}

void LayoutModelNodeDockComponent::close() {
    if (DockComponent* own = component()) {
        // Keeps the component alive until the call returns, since its parent may hold the last
        // other reference and gives it up here. Components are taken out of their parent and not
        // closed through a tab container, so the base close() is not used.
        RefCountedGuardedPtr<DockComponent> keep(own);
        own->removeFromParent();
    }
}

LayoutTarget LayoutModelNodeDockComponent::target() const { return LayoutTarget::component(component()); }

bool LayoutModelNodeDockComponent::rename(const String& text) {
    DockComponent* own = component();
    return own && own->setTitle(text);
}

bool LayoutModelNodeDockComponent::renameChild(int index, const String& text) {
    DockComponent* child = componentChild(component(), index);
    return child && child->setTitle(text);
}

void LayoutModelNodeDockComponent::addContextMenuItems(gui::wx::MenuPopup& menu) {
    DockedWindow* docked = component() ? component()->asDockedWindow() : nullptr;
    RCPtr<DockedWindowInfo> info = docked ? docked->activeInfo() : RCPtr<DockedWindowInfo>();
    if (AppView* view = info ? appViewOf(info->window()) : nullptr)
        view->addContextMenuItems(menu, MenuStyleOwn, nullptr);
}

// ---- tab groups ----

LayoutModelNodeTabGroup::LayoutModelNodeTabGroup(gui::wx::TabControl* control, const Uuid& group,
                                                 const LayoutNodeSpec& spec)
    : LayoutModelNode(spec), m_control(control), m_group(group) {
    // The title and icon from the spec are replaced, because a group knows its own label. ownSpec
    // repeats this for the comparison, so both places have to change together.
    value.title = control ? control->groupLabel(group) : String();
    value.icon = groupIcon();
    // The group's container is its own control. buildLayoutNode leaves it in place and does not
    // overwrite it with the one in the spec.
    setContainer(control, nullptr);
}

bool LayoutModelNodeTabGroup::sameTarget(const LayoutModelNode& other) const {
    auto* same = dynamic_cast<const LayoutModelNodeTabGroup*>(&other);
    return same && control() && same->control() == control() && same->group() == group();
}

void LayoutModelNodeTabGroup::reveal() {
    LayoutModelNode::reveal();
    // The group is selected in the tab bar only after the ancestors have brought the control
    // itself to the front.
    if (gui::wx::TabControl* tabs = control()) tabs->tabBar()->selectGroup(m_group);
}

void LayoutModelNodeTabGroup::close() {
    if (gui::wx::TabControl* tabs = control()) tabs->removeGroup(m_group);
}

LayoutTarget LayoutModelNodeTabGroup::target() const { return LayoutTarget::tabGroup(control(), m_group); }

bool LayoutModelNodeTabGroup::rename(const String& text) {
    gui::wx::TabControl* tabs = control();
    if (!tabs) return false;
    tabs->setGroupLabel(m_group, text);
    return true;
}

bool LayoutModelNodeTabGroup::renameChild(int index, const String& text) {
    gui::wx::TabControl* tabs = control();
    gui::wx::TabBarGroup* group = tabs ? tabs->tabBar()->findGroup(m_group) : nullptr;
    // The index counts within the group, not over the whole control. The group is looked up anew
    // and may be gone, in which case nothing is renamed.
    if (!group || index < 0 || index >= int(group->items.size())) return false;
    tabs->setPageLabel(group->items[std::size_t(index)]->page(), text);
    return true;
}

// ---- the root ----

LayoutModelRoot::LayoutModelRoot(MainDocumentPanel* panel, const LayoutNodeSpec& spec)
    : LayoutModelNode(spec), m_panel(panel), m_model(spec.model) {
    // The container is the panel's tabs view, set here because buildLayoutNode does not set one
    // for the root.
    setContainer(nullptr, panel ? panel->tabsView() : nullptr);
}

MainDocumentPanel* LayoutModelRoot::panel() const { return static_cast<MainDocumentPanel*>(m_panel.get()); }

bool LayoutModelRoot::sameTarget(const LayoutModelNode& other) const {
    auto* same = dynamic_cast<const LayoutModelRoot*>(&other);
    return same && panel() && same->panel() == panel();
}

void LayoutModelRoot::notifyChanged(LayoutModelNode* node) {
    // The end of the upward chain: the model turns the node into an index and tells its listeners.
    if (m_model) m_model->nodeChanged(node);
}

LayoutTarget LayoutModelRoot::target() const { return LayoutTarget::root(panel()); }

bool LayoutModelRoot::renameChild(int index, const String& text) {
    MainDocumentPanel* own = panel();
    TabsView* tabs = own ? own->tabsView() : nullptr;
    if (!tabs) return false;
    LayoutNodeSpec spec;
    // The root's first children are the tabs of the panel's tabs view, so a temporary node of that
    // view does the renaming with the same index. An index past the tabs, which would be a sidebar
    // or a wizard, fails its range check and gives false.
    RCPtr<LayoutModelNodeTabsView> tabsNode(new LayoutModelNodeTabsView(tabs, spec));
    return tabsNode->renameChild(index, text);
}

// ---- the tree's rules ----

namespace {

// What the root can hold, gathered anew for each question. Counting, picking and describing
// children all start from it, which gives them one order: the tabs, the right sidebar, the bottom
// sidebar, the wizards.
struct RootChildren {
    TabsView* tabs = nullptr;
    WorkPage* buttonSidebar = nullptr;
    WorkPage* bottomSidebar = nullptr;
    std::vector<ILayoutWizard*> wizards;
};

RootChildren rootChildren(MainDocumentPanel* panel) {
    RootChildren out;
    if (!panel) return out;
    out.tabs = panel->tabsView();
    out.buttonSidebar = panel->buttonSidebar();
    out.bottomSidebar = panel->bottomSidebar();
    out.wizards = openWizards();
    return out;
}

int tabControlPageCount(gui::wx::TabControl* control) { return control ? control->tabBar()->pageCount() : 0; }

gui::wx::TabBarGroup* groupOf(const LayoutTarget& target) {
    gui::wx::TabControl* control = target.tabCtrl();
    // The group is searched by its id each time and not kept in the target, so one that has been
    // removed gives null.
    return control ? control->tabBar()->findGroup(target.groupId()) : nullptr;
}

}  // namespace

int layoutChildCount(const LayoutTarget& target) {
    switch (target.tag) {
        case LayoutTarget::Root: {
            const RootChildren kids = rootChildren(target.rootPanel());
            // A sidebar that is missing takes no place. Three tabs, one sidebar and two wizards
            // make 3 + 1 + 0 + 2 = 6 children.
            return (kids.tabs ? kids.tabs->tabCount() : 0) + (kids.buttonSidebar ? 1 : 0) +
                   (kids.bottomSidebar ? 1 : 0) + int(kids.wizards.size());
        }
        case LayoutTarget::Page: return target.workPage()->dockArea().childCount();
        case LayoutTarget::Component: return target.dockComponent()->childCount();
        case LayoutTarget::Docked: {
            const int n = target.dockedWindow()->windows().size();
            // A docked window with one window stands for that window and is shown as a leaf. From
            // two on, each gets a child of its own. layoutChildAt applies the same exception.
            return n == 1 ? 0 : n;
        }
        case LayoutTarget::Tabs: return target.tabs()->tabCount();
        case LayoutTarget::TabCtrl: return tabControlPageCount(target.tabCtrl());
        case LayoutTarget::TabGroup: {
            gui::wx::TabBarGroup* group = groupOf(target);
            return group ? int(group->items.size()) : 0;
        }
        case LayoutTarget::Group: {
            WorkPage* inner = target.groupPanelObject()->innerPage();
            return inner ? inner->dockArea().childCount() : 0;
        }
        case LayoutTarget::Wizard: {
            ILayoutWizard* wizard = target.wizardObject();
            if (!wizard->page()) return 0;
            // A wizard with a single step has no level for it: the page's components come directly
            // below the wizard. With three steps the count is 3, and the components are below the
            // steps.
            if (wizard->stepCount() == 1) return wizard->page()->dockArea().childCount();
            return wizard->stepCount();
        }
        case LayoutTarget::WizardStep: {
            ILayoutWizard* wizard = target.wizardObject();
            // A target can name a step that the wizard no longer has; it then has no children.
            if (!wizard->page() || target.step() < 0 || target.step() >= wizard->stepCount()) return 0;
            return int(wizard->stepWindows(target.step()).size());
        }
        default: return 0;
    }
}

wxWindow* ILayoutWizard::frameWindow() const {
    WorkPage* own = page();
    // The page sits inside the wizard's frame, so the frame is found as the page's top-level
    // parent. Without a page there is none to find.
    return own ? wxGetTopLevelParent(own) : nullptr;
}

wxWindow* layoutElementWindow(const LayoutElement& element) {
    // Components and wizards are no windows themselves and answer with the one they are shown in;
    // the other kinds are covered by asWindow(). The result can be null.
    switch (element.tag) {
        case LayoutTarget::Component:
        case LayoutTarget::Docked: return element.dockComponent() ? element.dockComponent()->window() : nullptr;
        case LayoutTarget::Wizard:
        case LayoutTarget::WizardStep: return element.wizardObject() ? element.wizardObject()->frameWindow() : nullptr;
        default: return element.asWindow();
    }
}

void forEachLayoutNodePreOrder(LayoutModelNode& node, const std::function<void(LayoutModelNode&)>& visit) {
    // The starting node itself is not visited. Each child is visited before its own children are
    // counted, so children that the visit adds below it are walked as well.
    for (int i = 0; i < node.childCount(); ++i) {
        LayoutModelNode* child = node.childNode(i);
        visit(*child);
        forEachLayoutNodePreOrder(*child, visit);
    }
}

void forEachLayoutNodePostOrder(LayoutModelNode& node, const std::function<void(LayoutModelNode&)>& visit) {
    for (int i = 0; i < node.childCount(); ++i) {
        LayoutModelNode* child = node.childNode(i);
        // The whole subtree is finished before its top is visited, so a visit can rely on the
        // children having been dealt with. The starting node is left out here too.
        forEachLayoutNodePostOrder(*child, visit);
        visit(*child);
    }
}

LayoutTarget layoutChildAt(const LayoutTarget& target, int index) {
    switch (target.tag) {
        case LayoutTarget::Root: {
            const RootChildren kids = rootChildren(target.rootPanel());
            const int tabs = kids.tabs ? kids.tabs->tabCount() : 0;
            if (index < tabs) return LayoutTarget::ofTabPage(kids.tabs->tabAt(index));
            // From here the index counts from the first place after the tabs, and each sidebar
            // that exists uses one up. With 3 tabs, both sidebars and a wizard, index 4 becomes 1,
            // is lowered to 0 at the right sidebar and hits the bottom one; index 5 ends as wizard
            // 0.
            index -= tabs;
            if (kids.buttonSidebar && index-- == 0) return LayoutTarget::page(kids.buttonSidebar);
            if (kids.bottomSidebar && index-- == 0) return LayoutTarget::page(kids.bottomSidebar);
            if (index >= 0 && index < int(kids.wizards.size()))
                return LayoutTarget::wizard(kids.wizards[std::size_t(index)]);
            return LayoutTarget();
        }
        case LayoutTarget::Page:
            return LayoutTarget::component(componentChild(&target.workPage()->dockArea(), index));
        case LayoutTarget::Component: return LayoutTarget::component(componentChild(target.dockComponent(), index));
        case LayoutTarget::Docked: {
            const auto& infos = target.dockedWindow()->windows().infos();
            // The single window is not offered as a child, in agreement with the count of 0 that
            // layoutChildCount gives for it.
            if (infos.size() == 1 || index < 0 || index >= int(infos.size())) return LayoutTarget();
            return LayoutTarget::ofTabPage(gui::wx::TabPage(true, infos[std::size_t(index)]->window()));
        }
        case LayoutTarget::Tabs: return LayoutTarget::ofTabPage(target.tabs()->tabAt(index));
        case LayoutTarget::TabCtrl:
            if (index < 0 || index >= tabControlPageCount(target.tabCtrl())) return LayoutTarget();
            return LayoutTarget::ofTabPage(target.tabCtrl()->pageAt(index));
        case LayoutTarget::TabGroup: {
            gui::wx::TabBarGroup* group = groupOf(target);
            if (!group || index < 0 || index >= int(group->items.size())) return LayoutTarget();
            return LayoutTarget::ofTabPage(group->items[std::size_t(index)]->page());
        }
        case LayoutTarget::Group: {
            WorkPage* inner = target.groupPanelObject()->innerPage();
            return LayoutTarget::component(inner ? componentChild(&inner->dockArea(), index) : nullptr);
        }
        case LayoutTarget::Wizard: {
            ILayoutWizard* wizard = target.wizardObject();
            if (!wizard->page()) return LayoutTarget();
            if (wizard->stepCount() == 1)
                return LayoutTarget::component(componentChild(&wizard->page()->dockArea(), index));
            return index >= 0 && index < wizard->stepCount() ? LayoutTarget::wizardStep(wizard, index)
                                                              : LayoutTarget();
        }
        case LayoutTarget::WizardStep: {
            // The list comes back by value and is searched once. An index outside it, including
            // one for a step without components, gives the none target.
            const auto windows = target.wizardObject()->stepWindows(target.step());
            if (index < 0 || index >= int(windows.size())) return LayoutTarget();
            return LayoutTarget::component(windows[std::size_t(index)].get());
        }
        default: return LayoutTarget();
    }
}

void layoutChildSpec(const LayoutTarget& parent, int index, LayoutNodeSpec& spec) {
    // Fills in what the parent knows of its child: the title, the icon and, for tabs, the
    // container. A field the parent knows nothing about stays as it came in.
    const LayoutTarget child = layoutChildAt(parent, index);
    switch (parent.tag) {
        case LayoutTarget::Root: {
            const RootChildren kids = rootChildren(parent.rootPanel());
            const int tabs = kids.tabs ? kids.tabs->tabCount() : 0;
            if (index < tabs) {
                const TabsView::TabSidebarItem& item = kids.tabs->tabItem(kids.tabs->tabAt(index));
                spec.title = item.label;
                spec.icon = item.icon;
                // Naming the tabs view here is what later gives the child's node a container, and
                // with it the ability to be selected and closed as a tab.
                spec.tabsView = kids.tabs;
                return;
            }
            if (child.tag == LayoutTarget::Page) {
                // The sidebars have no label of their own, so they are told apart by comparing the
                // page. A wizard below the root gets nothing here, because its node makes its own
                // title.
                spec.title = child.workPage() == kids.buttonSidebar ? tr("Right Sidebar") : tr("Bottom Sidebar");
                spec.icon = gui::wx::findThemedPng(String(L"view-sidebar.png"));
            }
            return;
        }
        case LayoutTarget::Page:
        case LayoutTarget::Component:
        case LayoutTarget::Group:
        case LayoutTarget::WizardStep: {
            DockComponent* component = nullptr;
            if (parent.tag == LayoutTarget::Page)
                component = componentChild(&parent.workPage()->dockArea(), index);
            else if (parent.tag == LayoutTarget::Component)
                component = componentChild(parent.dockComponent(), index);
            else if (parent.tag == LayoutTarget::Group) {
                WorkPage* inner = parent.groupPanelObject()->innerPage();
                component = inner ? componentChild(&inner->dockArea(), index) : nullptr;
            } else {
                const auto windows = parent.wizardObject()->stepWindows(parent.step());
                if (index >= 0 && index < int(windows.size())) component = windows[std::size_t(index)].get();
            }
            // The four parents differ only in where the component is found. If the index does not
            // fit, the component is null and the spec stays as it was.
            componentSpec(component, spec);
            return;
        }
        case LayoutTarget::Wizard: {
            ILayoutWizard* wizard = parent.wizardObject();
            // With one step the child is a component, otherwise it is a step. Only the bare step
            // title is given for a step; its node adds the secondary text and the icon through
            // stepSpec.
            if (wizard->stepCount() == 1 && wizard->page())
                componentSpec(componentChild(&wizard->page()->dockArea(), index), spec);
            else
                spec.title = wizard->stepTitle(index);
            return;
        }
        case LayoutTarget::Docked: {
            const auto& infos = parent.dockedWindow()->windows().infos();
            if (index < 0 || index >= int(infos.size())) return;
            const DockedWindowInfo& info = *infos[std::size_t(index)];
            spec.title = info.title;
            spec.icon = info.icon;
            // A window entry without an icon of its own borrows the one of its view.
            if (!spec.icon.hasSource())
                if (AppView* view = appViewOf(info.window())) spec.icon = view->icon();
            return;
        }
        case LayoutTarget::Tabs: {
            TabsView* tabs = parent.tabs();
            const TabsView::TabSidebarItem& item = tabs->tabItem(tabs->tabAt(index));
            spec.title = item.label;
            spec.icon = item.icon;
            spec.tabsView = tabs;
            return;
        }
        case LayoutTarget::TabCtrl: {
            gui::wx::TabControl* control = parent.tabCtrl();
            const gui::wx::TabBarPage& info = control->pageInfo(control->pageAt(index));
            spec.title = info.label;
            spec.icon = info.icon;
            spec.tabControl = control;
            return;
        }
        case LayoutTarget::TabGroup: {
            gui::wx::TabBarGroup* group = groupOf(parent);
            if (!group || index < 0 || index >= int(group->items.size())) return;
            const gui::wx::TabBarPage& info = parent.tabCtrl()->pageInfo(group->items[std::size_t(index)]->page());
            spec.title = info.label;
            spec.icon = info.icon;
            return;
        }
        default: return;
    }
}

namespace {

// A null result means the target has no node: the none tag, or a wizard that has no page to build
// on. buildLayoutNode returns the null and its caller adds nothing.
LayoutModelNodePtr makeNode(const LayoutTarget& target, const LayoutNodeSpec& spec) {
    switch (target.tag) {
        case LayoutTarget::Root: return LayoutModelNodePtr(new LayoutModelRoot(target.rootPanel(), spec));
        case LayoutTarget::Page: return LayoutModelNodePtr(new LayoutModelNodeWorkPage(target.workPage(), spec));
        case LayoutTarget::Component:
        case LayoutTarget::Docked:
            return LayoutModelNodePtr(new LayoutModelNodeDockComponent(target.dockComponent(), spec));
        case LayoutTarget::Tabs: return LayoutModelNodePtr(new LayoutModelNodeTabsView(target.tabs(), spec));
        case LayoutTarget::TabCtrl: return LayoutModelNodePtr(new LayoutModelNodeTabControl(target.tabCtrl(), spec));
        case LayoutTarget::TabGroup:
            return LayoutModelNodePtr(new LayoutModelNodeTabGroup(target.tabCtrl(), target.groupId(), spec));
        case LayoutTarget::Window: return LayoutModelNodePtr(new LayoutModelNodeWindow(target.plainWindow(), spec));
        case LayoutTarget::Group:
            return LayoutModelNodePtr(new LayoutModelNodeGroupPanel(target.groupPanelObject()->innerPage(), spec));
        case LayoutTarget::Wizard:
            if (!target.wizardObject()->page()) return LayoutModelNodePtr();
            return LayoutModelNodePtr(new LayoutModelNodeUserWizard(target.wizardObject(), spec));
        case LayoutTarget::WizardStep:
            return LayoutModelNodePtr(new LayoutModelNodeUserWizardStep(target.wizardObject(), target.step(), spec));
        default: return LayoutModelNodePtr();
    }
}

// The title and icon a node shows: the ones its parent told, except for the
// kinds that title themselves.
LayoutNodeSpec ownSpec(const LayoutTarget& target, const LayoutNodeSpec& spec) {
    // A wizard and a tab group ignore the parent's title in their constructors. The expected
    // values have to be made the same way here, or their nodes would never match.
    if (target.tag == LayoutTarget::Wizard) return wizardSpec(target.wizardObject(), spec);
    if (target.tag == LayoutTarget::TabGroup) {
        LayoutNodeSpec own = spec;
        own.title = target.tabCtrl()->groupLabel(target.groupId());
        own.icon = groupIcon();
        return own;
    }
    return spec;
}

}  // namespace

LayoutModelNodePtr buildLayoutNode(const LayoutTarget& target, const LayoutNodeSpec& spec) {
    LayoutModelNodePtr node = makeNode(target, spec);
    if (!node) return node;
    if (LayoutModel* model = spec.model) {
        // Held through the model's guard: a node that outlives its model
        // (kept by a search record) calls nothing.
        GuardedPtr<LayoutModel> owner(model);
        node->workPageChanged.connect([owner](WorkPage* page) {
            if (owner) owner->workPageChanged(page);
        });
    }
    // The root and a tab group have set their containers in their constructors, and the spec's
    // empty ones would erase them. The other kinds get the container that layoutChildSpec found
    // for their parent.
    if (target.tag != LayoutTarget::Root && target.tag != LayoutTarget::TabGroup)
        node->setContainer(spec.tabControl, spec.tabsView);
    const int count = layoutChildCount(target);
    for (int i = 0; i < count; ++i) {
        const LayoutTarget child = layoutChildAt(target, i);
        // A fresh spec for each child, so that the title, the icon or the container of one does
        // not carry over to the next. Only the model is passed down.
        LayoutNodeSpec childSpec;
        childSpec.model = spec.model;
        layoutChildSpec(target, i, childSpec);
        LayoutModelNodePtr built = buildLayoutNode(child, childSpec);
        if (built) node->appendChild(built);
    }
    return node;
}

bool layoutNodeMatches(const LayoutModelNode& node, const LayoutTarget& target, const LayoutNodeSpec& spec) {
    // The node's target is worked out from its live object, so an object that has been destroyed
    // or replaced already differs here, before its titles are compared.
    if (!(node.target() == target)) return false;
    const LayoutNodeSpec own = ownSpec(target, spec);
    // A step's node carries the secondary text and the page icon, while the spec has just the step
    // title, so comparing the two would report a difference that is none. The root has no parent
    // that could have told it a title.
    if (target.tag != LayoutTarget::WizardStep && target.tag != LayoutTarget::Root) {
        if (!(node.icon() == own.icon) || node.title() != own.title) return false;
    }
    const int count = layoutChildCount(target);
    // The one child is taken to be the "Loading..." entry of an unloaded page, against 0 real
    // components. Without this case the counts 1 and 0 would differ and the tree would ask for a
    // rebuild as long as the page stays unloaded.
    if (node.childCount() == 1 && count == 0 && node.pageNotLoaded() &&
        dynamic_cast<const LayoutModelNodeWorkPage*>(&node))
        return true;
    if (node.childCount() != count) return false;
    for (int i = 0; i < count; ++i) {
        LayoutNodeSpec childSpec;
        layoutChildSpec(target, i, childSpec);
        // The comparison goes by position and stops at the first difference, so two tabs that
        // changed places count as a change.
        if (!layoutNodeMatches(*node.childNode(i), layoutChildAt(target, i), childSpec)) return false;
    }
    return true;
}

// ---- the path walk ----

namespace {

bool walkFrom(const LayoutTarget& target, const std::vector<String>& titles, std::size_t at);

// Tries the children of a component (or area) whose titles match.
bool walkChildren(DockComponent* parent, const std::vector<String>& titles, std::size_t at) {
    // titles[at] is the title wanted at this level. Siblings may share a title, so if the rest of
    // the path fails below one, the next with the same title is tried.
    if (!parent || at >= titles.size()) return false;
    for (int i = 0; i < parent->childCount(); ++i) {
        DockComponent* child = parent->childAt(i);
        if (!child || child->title() != titles[at]) continue;
        // Shown before the walk goes deeper, since what is inside a hidden component could not be
        // seen. This is not undone when a later title has no match.
        child->setVisible(true);
        if (at + 1 == titles.size()) return true;
        if (walkFrom(LayoutTarget::component(child), titles, at + 1)) return true;
    }
    return false;
}

bool walkWindow(wxWindow* window, const std::vector<String>& titles, std::size_t at) {
    if (!window) return false;
    LayoutNodeSpec none;
    // A temporary node is used only to ask for the host component; it is destroyed on return and
    // drops its signal connection then.
    LayoutModelNodeWindow node(window, none);
    DockComponent* host = node.hostComponent();
    // The node answers only for views. For another window the search is repeated without that
    // condition.
    if (!host) host = hostComponentOfWindow(window);
    if (host) {
        host->activate();
        host->activateWindow(window);
    }
    if (AppView* view = appViewOf(window))
        if (at + 1 == titles.size() && view->matchesSearchPath(titles[at])) return true;
    return walkChildren(host, titles, at);
}

bool walkFrom(const LayoutTarget& target, const std::vector<String>& titles, std::size_t at) {
    if (at >= titles.size()) return false;
    switch (target.tag) {
        case LayoutTarget::Page: return walkChildren(&target.workPage()->dockArea(), titles, at);
        case LayoutTarget::Component: return walkChildren(target.dockComponent(), titles, at);
        case LayoutTarget::Docked: {
            DockedWindow* docked = target.dockedWindow();
            const auto& infos = docked->windows().infos();
            // A single window adds no level to the path, just as it has no child node in the tree,
            // so the same title is passed on. With several windows the entry's title uses up one
            // step, and the walk goes on with at + 1.
            if (infos.size() == 1) return walkWindow(infos.front()->window(), titles, at);
            for (const RCPtr<DockedWindowInfo>& info : infos) {
                if (info->title != titles[at]) continue;
                // Activating may change the list that info refers into, so a reference of its own
                // keeps the entry usable for the call below.
                RCPtr<DockedWindowInfo> keep = info;
                docked->activateInfo(keep.get());
                if (at + 1 == titles.size()) return true;
                return walkWindow(keep->window(), titles, at + 1);
            }
            return false;
        }
        case LayoutTarget::Root:
        case LayoutTarget::TabCtrl:
        case LayoutTarget::Window:
        // These kinds are walked by their window, through the component that hosts it. Tabs views,
        // tab groups and wizards are not walked and end the search with false.
        case LayoutTarget::Group: return walkWindow(target.asWindow(), titles, at);
        default: return false;
    }
}

}  // namespace

bool revealLayoutPath(const LayoutTarget& start, const std::vector<String>& titles) {
    // The titles name what is below the start, outermost first: {"Chart", "Legend"} looks for
    // "Chart" among its children and for "Legend" inside that. An empty list finds nothing and
    // gives false.
    return walkFrom(start, titles, 0);
}

// ---- the column ----

LayoutModelNodeTraits::LayoutModelNodeTraits() {
    auto& column = addColumn(String());
    column.titleFunction = [] { return tr("Component"); };
    column.displayTextFunction = [](const LayoutNodeData& data) { return data.title; };
    column.roleData[IconRole] = [](const LayoutNodeData& data) {
        // An icon without a source becomes an empty variant, so the cell has no picture to draw.
        return data.icon.hasSource() ? Variant(data.icon) : Variant();
    };
    column.showIcon = true;
    column.createEditorFunction = [](const EditorRequest<LayoutNodeData>& request) -> wxWindow* {
        auto* model = dynamic_cast<LayoutModel*>(request.model);
        LayoutModelNode* node = model ? model->nodeAt(request.index) : nullptr;
        if (!node) return nullptr;
        auto* edit = new gui::wx::TextEdit(request.parent, node->title());
        // The tree may be rebuilt while the editor is open and the node may then be gone. The
        // commit is dropped in that case, but the editor is still closed.
        GuardedPtr<LayoutModelNode> guarded(node);
        ModelEditorHost* host = request.host;
        edit->committed.connect([guarded, host](const String& text) {
            // Goes to the node's own rename(), which changes the component, the group or, through
            // the parent, the tab.
            if (guarded) guarded->rename(text);
            if (host) host->closeEditor(true);
        });
        return edit;
    };
}

// ---- the model ----

LayoutModel::LayoutModel(const LayoutTarget& rootTarget) : m_rootTarget(rootTarget) {}

LayoutModel::~LayoutModel() = default;

LayoutTarget LayoutModel::rootTarget() const {
    // Without a given target the main document panel is looked up on each call, so a model made
    // before the panel exists finds it later.
    return m_rootTarget.isNone() ? LayoutTarget::root(MainDocumentPanel::instance()) : m_rootTarget;
}

bool LayoutModel::isRootIndex(const ModelIndex&) const { return hasOwnRoot(); }

// Takes the children off from the end, so no index shifts during the loop. The listeners are told
// once, after the new tree is complete.
void LayoutModel::rebuild() {
    while (root->childCount() > 0) root->removeChildAt(root->childCount() - 1);
    LayoutNodeSpec spec;
    spec.model = this;
    if (LayoutModelNodePtr top = buildLayoutNode(rootTarget(), spec)) root->appendChild(top);
    notifyAllChanged();
}

bool LayoutModel::needsRebuild() const {
    const LayoutTarget target = rootTarget();
    LayoutModelNode* top = topNode();
    // An empty tree is in order only as long as there is nothing to show.
    if (!top) return !target.isNone();
    LayoutNodeSpec spec;
    // The top node has no parent to describe it, so its own title and icon serve as the expected
    // ones and its comparison rests on the target. A wizard or a tab group at the top is still
    // checked, because ownSpec works out theirs anew.
    spec.title = top->title();
    spec.icon = top->icon();
    return !layoutNodeMatches(*top, target, spec);
}

void LayoutModel::forEachNode(const std::function<void(LayoutModelNode&)>& visit) const {
    forEachLayoutNodePreOrder(*root, visit);
}

LayoutModelNode* LayoutModel::findNodeOfWindow(wxWindow* window) const {
    if (!window) return nullptr;
    // The window may be a control deep inside a view and so have no node; its host component then
    // leads to the one that does.
    DockComponent* host = hostComponentOfWindow(window);
    LayoutModelNode* found = nullptr;
    forEachNode([&](LayoutModelNode& node) {
        // The walk cannot be stopped early, so later nodes are skipped once one is found. In
        // pre-order the outermost match wins.
        if (found) return;
        const LayoutTarget target = node.target();
        if (target.asWindow() == window || (host && target.dockComponent() == host)) found = &node;
    });
    return found;
}

void LayoutModel::showIndex(const ModelIndex& index) {
    if (LayoutModelNode* node = nodeAt(index)) node->reveal();
}

void LayoutModel::selectComponents(const ModelSelection& selection) {
    // A set, because a selection may name a node more than once, for instance by several cells of
    // a row, and the passes below ask for each node of the tree.
    std::unordered_set<LayoutModelNode*> chosen;
    LayoutModelNode* first = nullptr;
    for (const ModelIndex& index : selection)
        if (LayoutModelNode* node = nodeAt(index)) {
            if (!first) first = node;
            chosen.insert(node);
        }
    // Two passes over the whole tree: the chosen nodes are selected first and the rest cleared
    // after that. The layout's previous selection need not be known.
    forEachNode([&](LayoutModelNode& node) {
        if (chosen.count(&node)) node.setSelected(true);
    });
    forEachNode([&](LayoutModelNode& node) {
        if (!chosen.count(&node)) node.setSelected(false);
    });
    // Just one component can be brought forward, and it is the one of the first valid index in the
    // selection.
    if (first)
        if (DockComponent* host = first->hostComponent()) host->activate();
    // Comes last, so the pages refresh with the final selection and not with a state halfway
    // through.
    forEachNode([](LayoutModelNode& node) { node.refreshPage(); });
}

ModelSelection LayoutModel::selectionFromLayout() const {
    ModelSelection out;
    forEachNode([&](LayoutModelNode& node) {
        // The reverse of selectComponents: reads the selected state from the components. Nodes
        // without a host component are left out, and several nodes with the same host are all
        // added.
        DockComponent* host = node.hostComponent();
        if (host && host->isSelected()) out.add(indexOfNode(&node));
    });
    return out;
}

void LayoutModel::closeNodes(const ModelSelection& selection) {
    // The nodes are collected with references before the first is closed. Closing can change the
    // tree, after which the remaining indexes might point elsewhere and the nodes might already be
    // freed.
    std::vector<LayoutModelNodePtr> nodes;
    for (const ModelIndex& index : selection)
        if (LayoutModelNode* node = nodeAt(index)) nodes.emplace_back(node);
    for (const LayoutModelNodePtr& node : nodes) node->close();
}

void LayoutModel::nodeChanged(LayoutModelNode* node) {
    const ModelIndex index = indexOfNode(node);
    // A node that is no longer part of this model's tree has no index, and its change is ignored.
    if (!index.isInvalid()) notifyChanged(ModelSelection(index));
}

}  // namespace vorn
