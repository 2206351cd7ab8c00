#pragma once
// The live window layout as a tree model: the document area's pages, the two
// sidebars and the open user wizards, and below each of them the dock
// components, docked windows, tabs views, tab controls, group panels and
// plain windows they hold. Nodes do not own what they stand for: each keeps
// a guarded or weak reference to its live object (its target) and answers
// null or false once that object is gone. The tree is built in one pass and
// rebuilt as a whole when it no longer matches the live layout
// (LayoutModel::needsRebuild); title changes of views are announced as they
// happen.
//
// The hierarchy panel shows this model, the layout search indexes it, and
// the drop operations (LayoutDrops.h) move live objects between its nodes.
// User wizards are reached through ILayoutWizard, which the wizard layer
// implements; without wizards the model simply has none.
//
// GUI thread only.

#include "app/gui/workspace/TabsView.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/core/TreeModel.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/shell/TabPage.h"
#include "framework/services/system/Uuid.h"

#include <wx/weakref.h>

#include <cstdint>
#include <functional>
#include <vector>

class wxWindow;

namespace vorn {

class AppView;
class DockComponent;
class DockedWindow;
class GroupPanel;
class IPropertyProvider;
class LayoutModel;
class MainDocumentPanel;
class TabsView;
class WorkPage;

namespace gui::wx {
class MenuPopup;
class TabControl;
}  // namespace gui::wx

// An open user wizard as the layout sees it: its page (the work page its
// steps show on) and its steps. Step 0 is the wizard's "Unpaged" step.
class ILayoutWizard : public GuardedObject {
public:
    ~ILayoutWizard() override = default;
    virtual String title() const = 0;
    // The line the wizard list shows under the title.
    virtual String text() const = 0;
    virtual gui::wx::Icon icon() const = 0;
    // Null while the wizard has no window page.
    virtual WorkPage* page() const = 0;
    virtual int stepCount() const = 0;
    virtual String stepTitle(int step) const = 0;
    virtual String stepSecondaryText(int step) const = 0;
    // The dock components the step shows, in order.
    virtual std::vector<GuardedPtr<DockComponent>> stepWindows(int step) const = 0;
    virtual void setCurrentStep(int step) = 0;
    // The wizard's frame window; by default the top-level window of its page.
    virtual wxWindow* frameWindow() const;
};

struct LayoutModelHooks {
    // The application's open wizards, in the order of its wizard list.
    std::function<std::vector<ILayoutWizard*>()> openWizards;
};
void setLayoutModelHooks(LayoutModelHooks hooks);
const LayoutModelHooks& layoutModelHooks();

// Process-wide: a wizard editor opened or closed; the layout of a wizard
// being edited changed. Layout trees that list wizards rebuild on either.
Signal<>& wizardEditorsChanged();
Signal<>& wizardLayoutChanged();

// A tagged reference to a live layout object. The tag numbers are stable:
// the layout search and the drops dispatch on them.
struct LayoutTarget {
    enum Tag : int {
        None = 0,
        Root = 1,
        Page = 2,
        Component = 3,
        Docked = 4,
        Tabs = 5,
        TabCtrl = 6,
        TabGroup = 7,
        Window = 8,
        Group = 9,
        Wizard = 10,
        WizardStep = 11,
    };

    Tag tag = None;

    static LayoutTarget root(MainDocumentPanel* panel);
    static LayoutTarget page(WorkPage* page);
    // Tag 3, 4 or 9 as the component classifies.
    static LayoutTarget component(DockComponent* component);
    static LayoutTarget tabsView(TabsView* view);
    static LayoutTarget tabControl(gui::wx::TabControl* control);
    static LayoutTarget tabGroup(gui::wx::TabControl* control, const Uuid& group);
    static LayoutTarget window(wxWindow* window);
    static LayoutTarget groupPanel(GroupPanel* panel);
    static LayoutTarget wizard(ILayoutWizard* wizard);
    static LayoutTarget wizardStep(ILayoutWizard* wizard, int step);
    // A tab container's page, classified (group panel, work page, tabs view,
    // tab control, any other window; none for the empty page).
    static LayoutTarget ofTabPage(gui::wx::TabPage page);

    MainDocumentPanel* rootPanel() const { return tag == Root ? static_cast<MainDocumentPanel*>(m_object) : nullptr; }
    WorkPage* workPage() const { return tag == Page ? static_cast<WorkPage*>(m_object) : nullptr; }
    DockComponent* dockComponent() const {
        return tag == Component || tag == Docked ? static_cast<DockComponent*>(m_object) : nullptr;
    }
    DockedWindow* dockedWindow() const;
    TabsView* tabs() const { return tag == Tabs ? static_cast<TabsView*>(m_object) : nullptr; }
    gui::wx::TabControl* tabCtrl() const {
        return tag == TabCtrl || tag == TabGroup ? static_cast<gui::wx::TabControl*>(m_object) : nullptr;
    }
    const Uuid& groupId() const { return m_group; }
    wxWindow* plainWindow() const { return tag == Window ? static_cast<wxWindow*>(m_object) : nullptr; }
    GroupPanel* groupPanelObject() const { return tag == Group ? static_cast<GroupPanel*>(m_object) : nullptr; }
    ILayoutWizard* wizardObject() const {
        return tag == Wizard || tag == WizardStep ? static_cast<ILayoutWizard*>(m_object) : nullptr;
    }
    int step() const { return m_step; }
    // The target as a window, for the kinds that are windows (root, page,
    // tab control, window, group panel); null otherwise.
    wxWindow* asWindow() const;
    bool isNone() const { return tag == None; }

    friend bool operator==(const LayoutTarget& a, const LayoutTarget& b);

private:
    void* m_object = nullptr;
    Uuid m_group;
    int m_step = 0;
};

// The part of the layout a node stands for, by its kind (the tags above, 0
// None to 11 UserWizardStep): the target reference is the layout element.
using LayoutElement = LayoutTarget;
using LayoutElementKind = LayoutTarget::Tag;

// What a parent tells about one child while the tree is built.
struct LayoutNodeSpec {
    String title;
    gui::wx::Icon icon;
    gui::wx::TabControl* tabControl = nullptr;
    TabsView* tabsView = nullptr;
    LayoutModel* model = nullptr;
};

// What a node shows in its one column.
struct LayoutNodeData {
    String title;
    gui::wx::Icon icon;
};

// The tab container a node's page lives in: a tab control or a tabs view,
// at most one of them. Each call goes to the one held; while neither is
// (or once it has gone) nothing happens and the answers say "no page".
class TabContainerAdapter {
public:
    // A tab control wins over a tabs view given with it.
    void set(gui::wx::TabControl* control, TabsView* tabs);
    gui::wx::TabControl* tabControl() const { return m_tabControl.get(); }
    TabsView* tabsView() const { return m_tabsView.get(); }
    bool isSet() const { return tabControl() || tabsView(); }

    // The page's position in the container; -1 without one or the page.
    int indexOf(const gui::wx::TabPage& page) const;
    bool holds(const gui::wx::TabPage& page) const { return !page.isNull() && indexOf(page) >= 0; }
    void select(const gui::wx::TabPage& page) const;
    void close(const gui::wx::TabPage& page) const;
    // Moves the page to the target page's position.
    void move(const gui::wx::TabPage& page, const gui::wx::TabPage& target) const;
    // At index in the container (its own rule for an index out of range).
    void insert(const gui::wx::TabBarPage& info, int index, const gui::wx::TabPage& page) const;
    // Takes the page out and keeps it; close() destroys it.
    void detach(const gui::wx::TabPage& page) const;
    // What the page's tab shows; an empty record without a container.
    gui::wx::TabBarPage record(const gui::wx::TabPage& page) const;
    // Rewrites the page's record with only its icon changed.
    void setIcon(const gui::wx::TabPage& page, const gui::wx::Icon& icon) const;
    // Whether the page's record names a sizer (a nested view, not a window).
    bool holdsSizer(const gui::wx::TabPage& page) const;

private:
    GuardedPtr<gui::wx::TabControl> m_tabControl;
    GuardedPtr<TabsView> m_tabsView;
};

class LayoutModelNode : public TTreeModelValueNode<LayoutNodeData, LayoutModelNode>, public GuardedObject {
public:
    LayoutModelNode() = default;
    explicit LayoutModelNode(const LayoutNodeSpec& spec);
    ~LayoutModelNode() override;
    LayoutModelNode(const LayoutModelNode&) = delete;
    LayoutModelNode& operator=(const LayoutModelNode&) = delete;

    const String& title() const { return value.title; }
    void setTitle(const String& text) { value.title = text; }
    const gui::wx::Icon& icon() const { return value.icon; }
    const TabContainerAdapter& container() const { return m_container; }
    gui::wx::TabControl* containerTabControl() const { return m_container.tabControl(); }
    TabsView* containerTabsView() const { return m_container.tabsView(); }
    bool hasContainer() const { return m_container.isSet(); }
    void setContainer(gui::wx::TabControl* control, TabsView* tabs) { m_container.set(control, tabs); }
    LayoutModelNode* childNode(int index) const {
        return index >= 0 && index < childCount() ? children[std::size_t(index)].get() : nullptr;
    }

    // ---- what each kind answers ----
    virtual bool sameTarget(const LayoutModelNode& other) const;
    virtual gui::wx::TabPage pageRef() const { return gui::wx::TabPage(); }
    virtual DockComponent* hostComponent() const { return nullptr; }
    virtual IPropertyProvider* propertyProvider() const { return nullptr; }
    virtual void setSelected(bool) {}
    // Brings the node's object into view: the parents first, then the
    // node's page in its container, then the kind's own step.
    virtual void reveal();
    virtual void refreshPage() {}
    virtual bool isLayoutItem() const { return false; }
    // Takes the node's page out of its container when the container still
    // holds it.
    virtual void close();
    // Tells the model (through the root) that the node's title changed.
    virtual void notifyChanged(LayoutModelNode* node);
    virtual void ensureLoaded() {}
    virtual LayoutTarget target() const { return LayoutTarget(); }
    // The element the node stands for; None once its object is gone.
    LayoutElement element() const { return target(); }
    virtual bool rename(const String& text);
    virtual bool renameChild(int, const String&) { return false; }
    virtual bool hasContextMenu() const { return false; }
    virtual void addContextMenuItems(gui::wx::MenuPopup&) {}
    virtual bool pageNotLoaded() const { return false; }

    // Raised by work-page kinds when their page's layout changes.
    Signal<WorkPage*> workPageChanged;

protected:
    // The container's tab, when the container holds it; the empty page
    // otherwise.
    bool containerHolds(const gui::wx::TabPage& page) const;

private:
    TabContainerAdapter m_container;
};

using LayoutModelNodePtr = RCPtr<LayoutModelNode>;

// The "Loading..." placeholder under a page that has not loaded its layout.
class LayoutModelNodeLoading : public LayoutModelNode {
public:
    LayoutModelNodeLoading();
};

class LayoutModelNodeWindow : public LayoutModelNode {
public:
    LayoutModelNodeWindow(wxWindow* window, const LayoutNodeSpec& spec);
    ~LayoutModelNodeWindow() override;

    wxWindow* window() const { return m_window.get(); }
    bool sameTarget(const LayoutModelNode& other) const override;
    gui::wx::TabPage pageRef() const override;
    DockComponent* hostComponent() const override;
    IPropertyProvider* propertyProvider() const override;
    void setSelected(bool selected) override;
    void reveal() override;
    void refreshPage() override;
    bool isLayoutItem() const override { return true; }
    LayoutTarget target() const override;
    bool hasContextMenu() const override;
    void addContextMenuItems(gui::wx::MenuPopup& menu) override;

private:
    wxWeakRef<wxWindow> m_window;
    SignalConnection m_titleConnection;
};

class LayoutModelNodeWorkPage : public LayoutModelNodeWindow {
public:
    LayoutModelNodeWorkPage(WorkPage* page, const LayoutNodeSpec& spec);
    ~LayoutModelNodeWorkPage() override;

    WorkPage* workPage() const;
    DockComponent* hostComponent() const override;
    IPropertyProvider* propertyProvider() const override;
    void ensureLoaded() override;
    LayoutTarget target() const override;
    bool renameChild(int index, const String& text) override;
    bool hasContextMenu() const override { return workPage() != nullptr; }
    void addContextMenuItems(gui::wx::MenuPopup& menu) override;
    bool pageNotLoaded() const override;

private:
    SignalConnection m_changedConnection;
};

class LayoutModelNodeGroupPanel : public LayoutModelNodeWorkPage {
public:
    // panel is the group panel's inner page.
    LayoutModelNodeGroupPanel(WorkPage* innerPage, const LayoutNodeSpec& spec);
    GroupPanel* groupPanel() const;
    IPropertyProvider* propertyProvider() const override;
    LayoutTarget target() const override;
};

class LayoutModelNodeUserWizard : public LayoutModelNodeWorkPage {
public:
    LayoutModelNodeUserWizard(ILayoutWizard* wizard, const LayoutNodeSpec& spec);
    ILayoutWizard* wizard() const { return m_wizard.get(); }
    bool sameTarget(const LayoutModelNode& other) const override;
    LayoutTarget target() const override;

private:
    GuardedPtr<ILayoutWizard> m_wizard;
};

class LayoutModelNodeUserWizardStep : public LayoutModelNodeWorkPage {
public:
    LayoutModelNodeUserWizardStep(ILayoutWizard* wizard, int step, const LayoutNodeSpec& spec);
    ILayoutWizard* wizard() const { return m_wizard.get(); }
    int step() const { return m_step; }
    bool sameTarget(const LayoutModelNode& other) const override;
    LayoutTarget target() const override;

private:
    GuardedPtr<ILayoutWizard> m_wizard;
    int32_t m_step;
};

class LayoutModelNodeTabControl : public LayoutModelNode {
public:
    LayoutModelNodeTabControl(gui::wx::TabControl* control, const LayoutNodeSpec& spec);
    gui::wx::TabControl* control() const { return m_control.get(); }
    bool sameTarget(const LayoutModelNode& other) const override;
    gui::wx::TabPage pageRef() const override;
    IPropertyProvider* propertyProvider() const override;
    bool isLayoutItem() const override { return true; }
    LayoutTarget target() const override;
    bool renameChild(int index, const String& text) override;

private:
    GuardedPtr<gui::wx::TabControl> m_control;
};

class LayoutModelNodeTabsView : public LayoutModelNode {
public:
    LayoutModelNodeTabsView(TabsView* view, const LayoutNodeSpec& spec);
    TabsView* tabsView() const { return m_view.get(); }
    bool sameTarget(const LayoutModelNode& other) const override;
    gui::wx::TabPage pageRef() const override;
    IPropertyProvider* propertyProvider() const override;
    bool isLayoutItem() const override { return true; }
    LayoutTarget target() const override;
    bool renameChild(int index, const String& text) override;
    void addContextMenuItems(gui::wx::MenuPopup& menu) override;

private:
    GuardedPtr<TabsView> m_view;
};

class LayoutModelNodeDockComponent : public LayoutModelNode {
public:
    LayoutModelNodeDockComponent(DockComponent* component, const LayoutNodeSpec& spec);
    ~LayoutModelNodeDockComponent() override;
    DockComponent* component() const { return m_component.get(); }
    bool sameTarget(const LayoutModelNode& other) const override;
    gui::wx::TabPage pageRef() const override;
    DockComponent* hostComponent() const override { return component(); }
    IPropertyProvider* propertyProvider() const override;
    void setSelected(bool selected) override;
    void reveal() override;
    bool isLayoutItem() const override { return true; }
    void close() override;
    LayoutTarget target() const override;
    bool rename(const String& text) override;
    bool renameChild(int index, const String& text) override;
    bool hasContextMenu() const override { return true; }
    void addContextMenuItems(gui::wx::MenuPopup& menu) override;

private:
    GuardedPtr<DockComponent> m_component;
    SignalConnection m_titleConnection;
};

class LayoutModelNodeTabGroup : public LayoutModelNode {
public:
    LayoutModelNodeTabGroup(gui::wx::TabControl* control, const Uuid& group, const LayoutNodeSpec& spec);
    gui::wx::TabControl* control() const { return m_control.get(); }
    const Uuid& group() const { return m_group; }
    bool sameTarget(const LayoutModelNode& other) const override;
    void reveal() override;
    void close() override;
    LayoutTarget target() const override;
    bool rename(const String& text) override;
    bool renameChild(int index, const String& text) override;

private:
    GuardedPtr<gui::wx::TabControl> m_control;
    Uuid m_group;
};

class LayoutModelRoot : public LayoutModelNode {
public:
    LayoutModelRoot(MainDocumentPanel* panel, const LayoutNodeSpec& spec);
    MainDocumentPanel* panel() const;
    bool sameTarget(const LayoutModelNode& other) const override;
    void notifyChanged(LayoutModelNode* node) override;
    LayoutTarget target() const override;
    // The document area's tabs are renamed in its tabs view.
    bool renameChild(int index, const String& text) override;

private:
    wxWeakRef<wxWindow> m_panel;
    LayoutModel* m_model;
};

// The one column, "Component": the title with the icon beside it, edited in
// place with a text edit that renames the node.
struct LayoutModelNodeTraits : FieldTraits<LayoutModelNodeTraits, LayoutNodeData> {
    LayoutModelNodeTraits();
};

// ---- the tree's rules, also used by the search and the drops ----

// How many children the live target has, and child i with what its parent
// tells about it.
int layoutChildCount(const LayoutTarget& target);
LayoutTarget layoutChildAt(const LayoutTarget& target, int index);
void layoutChildSpec(const LayoutTarget& parent, int index, LayoutNodeSpec& spec);
// A node for the target (null for tag 0), with its subtree.
LayoutModelNodePtr buildLayoutNode(const LayoutTarget& target, const LayoutNodeSpec& spec);
// The window that shows the element: the object itself for the document
// area, work pages, tab controls, windows and group panels; a component's
// display window; a wizard's (and its steps') frame window; null for none,
// tab views and tab groups.
wxWindow* layoutElementWindow(const LayoutElement& element);
// Every descendant of node (never node itself), children in order: pre-order
// visits a child before its subtree, post-order after it.
void forEachLayoutNodePreOrder(LayoutModelNode& node, const std::function<void(LayoutModelNode&)>& visit);
void forEachLayoutNodePostOrder(LayoutModelNode& node, const std::function<void(LayoutModelNode&)>& visit);
// Whether the node's subtree still stands for the live target; spec is what
// the parent now tells about it.
bool layoutNodeMatches(const LayoutModelNode& node, const LayoutTarget& target, const LayoutNodeSpec& spec);
// The icon of a component: its own, the view it is, the view of its
// active window.
gui::wx::Icon layoutComponentIcon(DockComponent* component);
// The view a window is, or null.
AppView* appViewOf(wxWindow* window);
// The dock component that holds a view's window (or one of its parents).
DockComponent* hostComponentOfWindow(wxWindow* window);
// Follows titles down from a live target, showing what it passes (the walk
// of the layout search to an object that has no node); true when the last
// title was reached.
bool revealLayoutPath(const LayoutTarget& start, const std::vector<String>& titles);

class LayoutModel : public TTreeModel<LayoutModelNode, LayoutModelNodeTraits> {
public:
    // A root of tag 0 stands for the main document panel.
    explicit LayoutModel(const LayoutTarget& rootTarget = LayoutTarget());
    ~LayoutModel() override;

    // Replaces the tree by one built from the live layout.
    void rebuild();
    // Whether the tree no longer matches the live layout.
    bool needsRebuild() const;
    // Whether the model was given a root target of its own.
    bool hasOwnRoot() const { return !m_rootTarget.isNone(); }
    bool isRootIndex(const ModelIndex&) const;
    LayoutTarget rootTarget() const;
    // The top node (the document panel's node), or null before a build.
    LayoutModelNode* topNode() const { return root->childNode(0); }

    LayoutModelNode* nodeAt(const ModelIndex& index) const { return itemNode(index); }
    // The first node, depth first, whose target is the window (or the
    // dock component that holds it).
    LayoutModelNode* findNodeOfWindow(wxWindow* window) const;
    // Shows the item of the index.
    void showIndex(const ModelIndex& index);
    // Selects the items of the rows in the layout and deselects the others;
    // the first one's host is activated.
    void selectComponents(const ModelSelection& selection);
    // The rows whose items are selected in the layout.
    ModelSelection selectionFromLayout() const;
    // Closes the items of the rows.
    void closeNodes(const ModelSelection& selection);
    // Every node, depth first, children after their parent.
    void forEachNode(const std::function<void(LayoutModelNode&)>& visit) const;
    // The data-changed notice of one node.
    void nodeChanged(LayoutModelNode* node);

    // A work page's layout changed (re-raised from the page nodes).
    Signal<WorkPage*> workPageChanged;

private:
    LayoutTarget m_rootTarget;
};

}  // namespace vorn
