/*
 * Shows the layout as a tree of nodes that can be selected, renamed, deleted and dragged. Signals
 * from documents, pages and wizards do not rebuild the tree directly: rebuildModelLater() posts
 * one check, and refreshTree() rebuilds if the model says it is needed. Nodes do not outlast a
 * rebuild as tree rows, so selection and folding are carried across as targets in m_state by
 * saveTreeState() and restoreTreeState(). While m_updating is set, selection changes in the grid
 * are not passed back to the layout. A drag runs through onDragStart(), onDragMove(), onDrop() and
 * onDragEnd(), which share m_dragList, m_dropTarget and m_place.
 */
#include "app/gui/layouts/LayoutHierarchyPanel.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/core/GuardedCall.h"
#include "app/gui/docking/ComponentLayoutMenu.h"
#include "app/gui/docking/DockComponent.h"
#include "app/gui/docking/PlacedDockArea.h"
#include "app/gui/workspace/LayoutDrops.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/TabsView.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/grids/TreeGrid.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/app.h>
#include <wx/sizer.h>

#include <algorithm>
#include <functional>
#include <list>
#include <typeinfo>

namespace vorn {

namespace gw = gui::wx;

namespace {

// Set by the constructor and cleared by the destructor of the same panel. It does not own the
// panel.
LayoutHierarchyPanel* g_shared = nullptr;

// Every kind moves but the tab group, the "Loading..." row and the bare node.
bool isDraggable(const LayoutModelNode& node) {
    if (dynamic_cast<const LayoutModelNodeTabGroup*>(&node)) return false;
    if (dynamic_cast<const LayoutModelNodeLoading*>(&node)) return false;
    // The exact type is compared because a dynamic_cast to the base class would match the derived
    // kinds as well, and those may be dragged.
    return typeid(node) != typeid(LayoutModelNode);
}

LayoutModelNode* parentNodeOf(const LayoutModelNode* node) {
    // Null for a null node and for one whose parent is not a layout node; callers take that as
    // having no place for siblings.
    return node ? dynamic_cast<LayoutModelNode*>(node->parent) : nullptr;
}

// The placed dock area a component stands in: the nearest one up its
// window's parent chain.
PlacedDockArea* placedAreaOf(DockComponent* component) {
    if (!component) return nullptr;
    // The search starts at the component's own window, so a window that is itself a placed area
    // counts as the nearest one.
    for (wxWindow* window = component->window(); window; window = window->GetParent())
        if (auto* area = dynamic_cast<PlacedDockArea*>(window)) return area;
    return nullptr;
}

// The properties every model offers under one name, edited together.
void mergeInto(PropertyModel& target, Property* parent, const PropertyNode& first,
               const std::vector<std::shared_ptr<PropertyModel>>& others) {
    for (const RCPtr<PropertyNode>& child : first.children) {
        Property* property = child->property.get();
        if (!property || property->isExpired()) continue;
        if (property->isCategory()) {
            // A top-level category is looked up by name first, so that it is not added twice; a
            // nested one is added afresh under its parent.
            Property* category = parent ? target.addProperty(RCPtr<Property>(new PropertyCategory(
                                                                 property->name(), property->label())),
                                                             parent)
                                        : target.findOrAddCategory(property->name(), property->label());
            mergeInto(target, category, *child, others);
            continue;
        }
        // Starts with the first model's property and adds its namesake from each other model. With
        // three models, others holds two, so all three must have the name for the size to reach 3;
        // a property missing from one is left out.
        std::vector<Property*> same{property};
        for (const std::shared_ptr<PropertyModel>& other : others)
            if (Property* match = other->findProperty(property->name())) same.push_back(match);
        if (same.size() != others.size() + 1) continue;
        // With a single model there is nothing to combine, and its own property object is used, so
        // edits act on it directly. For several models createMulti() joins them; a property for
        // which it returns null is left out.
        if (same.size() == 1) {
            target.addProperty(RCPtr<Property>(property), parent);
        } else if (RCPtr<Property> multi = property->createMulti(same.data(), static_cast<int>(same.size()))) {
            target.addProperty(multi, parent);
        }
    }
}

}  // namespace

LayoutHierarchyPanel::LayoutHierarchyPanel(wxWindow* parent, const LayoutTarget& root)
    : AppViewPanel(parent, "LayoutHierarchyPanel") {
    setTitle(tr("Tab Windows"));
    m_grid = new gw::TreeGridAuto(this);
    m_grid->SetName(wxT("treeGrid"));
    // The help topic is assigned only when it is known to the help table.
    if (HelpIds::instance().find("LayoutHierarchyPanel/treeGrid"))
        AssignHelpId(std::string("LayoutHierarchyPanel/treeGrid"), m_grid);
    m_model = std::make_unique<LayoutModel>(root);
    // Filled before the grid gets it, so that the top node exists when its row is opened below.
    rebuildModel();
    m_grid->setModel(m_model.get());
    m_grid->setEditorFactory(m_model.get());
    m_grid->setSelectionMode(4);
    m_grid->setToggleOnDoubleClick(false);
    // Opened with its one top row folded, the panel would show nothing of the
    // layout: the pages under the top row are what the user came for.
    if (LayoutModelNode* top = m_model->topNode()) m_grid->setRootExpanded(m_model->indexOfNode(top), true);
    // The first panel over the whole layout is the shared one.
    if (root.isNone() && !g_shared) g_shared = this;

    // The grid has its own indexes for the rows it shows; toRoot() turns one into an index of the
    // model before the model is asked about it.
    m_grid->activated.connect([this](ModelIndex index) { m_model->showIndex(m_grid->toRoot(index)); }, this);
    m_grid->selectionChanged.connect([this](ModelSelection&) { onGridSelectionChanged(); }, this);
    m_grid->expandedChanged->connect(
        [this](const ModelIndex& index, bool expanded) { onRowExpanded(index, expanded); }, this);
    m_grid->dragStarted.connect([this](gw::GridCellEvent& event) { onGridDragBegin(event); }, this);
    // There may be no document panel yet, and then tab changes are not followed by this panel.
    if (MainDocumentPanel* documents = MainDocumentPanel::instance())
        documents->tabsChanged.connect([this] { rebuildModelLater(); }, this);
    // These signals can come in bursts while a layout is being changed, and each one merely asks
    // for the deferred check.
    m_model->workPageChanged.connect([this](WorkPage*) { rebuildModelLater(); }, this);
    wizardEditorsChanged().connect([this] { rebuildModelLater(); }, this);
    wizardLayoutChanged().connect([this] { rebuildModelLater(); }, this);
    m_scroller.setStepCallback([this](const wxPoint&, int orientation, int direction) {
        int x = 0;
        int y = 0;
        m_grid->scrollPosition(x, y);
        // The step is 16 pixels at 100 percent scaling and 24 at 150 percent. With a direction of
        // -1 at 100 percent, a position of 40 goes to 24. The other axis keeps its position.
        const int step = FromDIP(16) * direction;
        m_grid->scrollTo(orientation == wxHORIZONTAL ? x + step : x, orientation == wxVERTICAL ? y + step : y);
    });

    auto* fill = new wxBoxSizer(wxVERTICAL);
    fill->Add(m_grid, 1, wxEXPAND);
    SetSizer(fill);
}

LayoutHierarchyPanel::~LayoutHierarchyPanel() {
    // Only the shared panel gives up the shared place; destroying another one leaves it alone.
    if (g_shared == this) g_shared = nullptr;
    m_scroller.stop();
    // The grid is a child window and outlives the members of this class, m_model among them, so
    // both of its links to the model are cut here.
    m_grid->setEditorFactory(nullptr);
    m_grid->setModel(nullptr);
}

LayoutHierarchyPanel* LayoutHierarchyPanel::instance() { return g_shared; }

LayoutHierarchyPanel* LayoutHierarchyPanel::instance(wxWindow* parent) {
    // Without a shared panel a parent is needed to make one, and null comes back if there is none.
    // The constructor, not this function, records the new panel as shared.
    if (!g_shared) return parent ? new LayoutHierarchyPanel(parent) : nullptr;
    // The existing panel is moved to the new parent instead of a second one being made. A null
    // parent leaves it where it is.
    if (parent && g_shared->GetParent() != parent) adoptView(g_shared, parent);
    return g_shared;
}

// ---- selection ----------------------------------------------------------------------------

std::vector<LayoutModelNode*> LayoutHierarchyPanel::selectedNodes() const {
    std::vector<int> rows;
    std::vector<LayoutModelNode*> out;
    for (const ModelIndex& index : m_grid->rootSelection()) {
        LayoutModelNode* node = m_model->nodeAt(index);
        // Several selected indexes may lead to the same node; it is listed once, in the order
        // first met, so that callers can take the list's size as the number of nodes.
        if (node && std::find(out.begin(), out.end(), node) == out.end()) out.push_back(node);
    }
    return out;
}

ModelSelection LayoutHierarchyPanel::rootSelectionOf(const std::vector<LayoutModelNode*>& nodes) const {
    ModelSelection selection;
    for (LayoutModelNode* node : nodes)
        if (node) selection.add(m_model->indexOfNode(node));
    return selection;
}

void LayoutHierarchyPanel::onGridSelectionChanged() {
    // A selection that came from the layout must not be sent back to it, so the components are
    // left alone while m_updating is set. The panel's own selectionChanged() is called either way.
    if (!m_updating) m_model->selectComponents(m_grid->rootSelection());
    selectionChanged();
}

void LayoutHierarchyPanel::syncSelectionFromLayout() {
    const ModelSelection fromLayout = m_model->selectionFromLayout();
    // Stops when both sides already agree, which leaves the user's scroll position alone.
    if (fromLayout == m_grid->rootSelection()) return;
    m_updating = true;
    // Expanded into view first: opening a folded row maps the grid's
    // selection anew, which drops rows that were hidden when it was set.
    m_grid->scrollToRootSelection(fromLayout);
    m_grid->setRootSelection(fromLayout);
    m_updating = false;
}

void LayoutHierarchyPanel::selectWindowNode(wxWindow* window) {
    LayoutModelNode* node = m_model->findNodeOfWindow(window);
    // A window that has no node leaves the selection as it was. m_updating is not raised here, so
    // a selection change made below also goes on to the layout's components.
    if (!node) return;
    const ModelIndex index = m_model->indexOfNode(node);
    m_grid->setRootSelection(ModelSelection(index));
    m_grid->scrollToRootIndex(index);
}

void LayoutHierarchyPanel::showFirstSelected() { m_grid->scrollToRootSelection(m_grid->rootSelection()); }

void LayoutHierarchyPanel::onRowExpanded(const ModelIndex& index, bool expanded) {
    if (!expanded) return;
    // Children are loaded when their row is first needed, on opening; folding a row needs no work.
    if (LayoutModelNode* node = m_model->nodeAt(m_grid->toRoot(index))) node->ensureLoaded();
}

// ---- the deferred check -------------------------------------------------------------------

void LayoutHierarchyPanel::rebuildModelLater() {
    // Many signals in one go lead to one check: three calls before the message arrives post a
    // single message, because the second and third find the flag set.
    if (m_rebuildPending) return;
    m_rebuildPending = true;
    // The message may arrive after the panel has been destroyed; the guarded pointer then gives
    // null and nothing is done.
    GuardedPtr<LayoutHierarchyPanel> alive(this);
    MessageDelegateServer::instance().post(new MessageDelegate0<std::function<void()>>([alive] {
        if (LayoutHierarchyPanel* panel = alive.get()) panel->runDeferredCheck();
    }));
}

void LayoutHierarchyPanel::runDeferredCheck() {
    // Cleared before the refresh, so that a change signalled during it can post a further check
    // instead of being swallowed.
    m_rebuildPending = false;
    ++m_checks;
    refreshTree();
}

void LayoutHierarchyPanel::rebuildModel() {
    m_model->rebuild();
    // The main window's row has no title of its own in the model; here it
    // carries the program's name, so that the top of the tree is no blank row.
    if (auto* top = dynamic_cast<LayoutModelRoot*>(m_model->topNode()))
        if (top->title().isEmpty() && wxTheApp) top->setTitle(String(wxTheApp->GetAppDisplayName()));
}

void LayoutHierarchyPanel::refreshTree() {
    // The old value is put back at the end instead of plain false, so a call made while an update
    // is already under way does not end that update early.
    const bool was = m_updating;
    m_updating = true;
    // When the model still matches the layout, nothing is touched, and selection, folding and
    // scroll position stay as they are.
    if (m_model->needsRebuild()) {
        saveTreeState();
        rebuildModel();
        restoreTreeState();
    }
    m_updating = was;
}

void LayoutHierarchyPanel::saveTreeState() {
    m_state = TreeState();
    // Targets are stored instead of node pointers because a rebuild makes new nodes;
    // restoreTreeState() finds the new node by comparing targets.
    for (LayoutModelNode* node : selectedNodes()) m_state.selected.push_back(node->target());
    m_model->forEachNode([this](LayoutModelNode& node) {
        if (&node != m_model->root.get() && m_grid->isRootExpanded(m_model->indexOfNode(&node)))
            m_state.expanded.push_back(node.target());
    });
    m_grid->scrollPosition(m_state.scrollX, m_state.scrollY);
    m_state.selectionVisible = m_grid->anySelectedCellVisible();
}

void LayoutHierarchyPanel::restoreTreeState() {
    // Frozen while rows open and scroll, so that the steps in between are not drawn.
    m_grid->Freeze();
    std::vector<LayoutModelNode*> selected;
    m_model->forEachNode([&](LayoutModelNode& node) {
        if (&node == m_model->root.get()) return;
        const LayoutTarget target = node.target();
        // Nodes without a target cannot be told apart, so they are neither opened nor selected
        // again.
        if (target.isNone()) return;
        if (std::find(m_state.expanded.begin(), m_state.expanded.end(), target) != m_state.expanded.end())
            m_grid->setRootExpanded(m_model->indexOfNode(&node), true);
        if (std::find(m_state.selected.begin(), m_state.selected.end(), target) != m_state.selected.end())
            selected.push_back(&node);
    });
    // The selection is set after the walk, when the rows have been opened, since opening a row
    // afterwards could drop part of it.
    m_grid->setRootSelection(rootSelectionOf(selected));
    m_grid->scrollTo(m_state.scrollX, m_state.scrollY);
    // The old offset may no longer show the selected rows if the tree has changed. They are
    // scrolled into view only if one was visible before, so a user who had scrolled away is not
    // pulled back.
    if (m_state.selectionVisible) showFirstSelected();
    m_grid->Thaw();
}

// ---- properties ---------------------------------------------------------------------------

std::shared_ptr<PropertyModel> LayoutHierarchyPanel::propertyModel() {
    const std::vector<LayoutModelNode*> nodes = selectedNodes();
    // With nothing selected the panel offers the properties of its base class.
    if (nodes.empty()) return AppViewPanel::propertyModel();
    std::vector<IPropertyProvider*> providers;
    std::set<const void*> objects;
    for (LayoutModelNode* node : nodes)
        if (IPropertyProvider* provider = node->propertyProvider())
            if (objects.insert(provider).second) providers.push_back(provider);
    // The same set of providers gets the same model back, so selecting the same things in another
    // order does not build a new one.
    if (objects == m_propertyObjects && m_properties) return m_properties;
    auto merged = std::make_shared<PropertyModel>();
    std::vector<std::shared_ptr<PropertyModel>> models;
    for (IPropertyProvider* provider : providers)
        if (provider->hasProperties())
            if (std::shared_ptr<PropertyModel> model = provider->propertyModel()) models.push_back(model);
    if (!models.empty()) {
        // Everything but the first model. With one model this is empty and mergeInto() passes its
        // properties straight through; providers without properties have already been left out and
        // do not block the merge.
        const std::vector<std::shared_ptr<PropertyModel>> others(models.begin() + 1, models.end());
        mergeInto(*merged, nullptr, models.front()->rootNode(), others);
    }
    m_properties = merged;
    m_propertyObjects = std::move(objects);
    return m_properties;
}

// ---- the context menu ---------------------------------------------------------------------

LayoutHierarchyPanel::MenuStates LayoutHierarchyPanel::menuStates() {
    const std::vector<LayoutModelNode*> nodes = selectedNodes();
    MenuStates states;
    // Showing and renaming act on one node, so they need exactly one; deletion works on any number
    // above zero.
    states.show = nodes.size() == 1;
    states.rename = nodes.size() == 1;
    // The size is tested first, so nodes[0] is not read from an empty list.
    states.tabIcon = nodes.size() == 1 && nodes[0]->hasContainer();
    states.remove = !nodes.empty();
    return states;
}

void LayoutHierarchyPanel::deleteSelected() {
    // An open editor is closed before anything else, so that it does not stay on a row that is
    // about to be deleted.
    m_grid->closeEditor(true);
    if (selectedNodes().empty()) return;
    if (appMessageBox(tr("Are you sure you want to delete the selected items?"), wxYES_NO | wxICON_QUESTION) !=
        wxID_YES)
        return;
    m_model->closeNodes(m_grid->rootSelection());
    // The tree is not rebuilt here but by the deferred check, after this call has returned.
    rebuildModelLater();
}

void LayoutHierarchyPanel::addContextMenuItems(gw::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) {
    AppViewPanel::addContextMenuItems(menu, style, event);
    menu.appendSeparator();
    const std::vector<LayoutModelNode*> nodes = selectedNodes();
    const MenuStates states = menuStates();
    GuardedPtr<LayoutHierarchyPanel> alive(this);

    gw::MenuPopup* layout = menu.appendSubMenu(tr("Layout"), gw::Icon());
    PlacedDockArea* common = nullptr;
    auto selection = std::make_shared<std::list<RefCountedGuardedPtr<DockComponent>>>();
    bool sameArea = !nodes.empty();
    for (LayoutModelNode* node : nodes) {
        DockComponent* component = node->target().dockComponent();
        PlacedDockArea* area = placedAreaOf(component);
        // The layout commands work within one area. Two components in the same area fill the
        // submenu; one in another area, or a node outside any placed area, ends the loop and
        // leaves the submenu empty.
        if (!area || (common && area != common)) {
            sameArea = false;
            break;
        }
        common = area;
        selection->push_back(RefCountedGuardedPtr<DockComponent>(component));
    }
    if (sameArea && common) AppendComponentLayoutMenu(*layout, common, selection);

    // The menu entry may run after the tree has been rebuilt, so the counted pointer keeps this
    // node alive for the handlers that capture it.
    RCPtr<LayoutModelNode> first(nodes.empty() ? nullptr : nodes.front());
    gw::MenuItem* show = menu.append(tr("Show"), [this, alive, first] {
        // The panel may be gone by the time an entry is chosen, so the handlers check it before
        // they use any member.
        if (!alive) return;
        m_grid->closeEditor(true);
        if (first) first->reveal();
    });
    show->Enable(states.show);
    gw::MenuItem* rename = menu.append(tr("Rename\tF2"), gw::findThemedPng("rename"), [this, alive] {
        if (!alive) return;
        m_grid->closeEditor(true);
        m_grid->beginEditCurrent(1);
    });
    rename->Enable(states.rename);
    gw::MenuItem* icon = menu.append(tr("Select Tab Icon"), gw::findThemedPng("gauge-image"), [alive, first] {
        if (!alive || !first) return;
        if (TabsView* tabs = first->containerTabsView()) tabs->selectTabIcon(first->pageRef());
    });
    // The tabIcon state implies exactly one node, so nodes[0] is read only when it exists.
    icon->Enable(states.tabIcon && nodes[0]->containerTabsView() != nullptr);
    gw::MenuItem* remove = menu.append(tr("Delete"), gw::findThemedPng("delete"), [this, alive] {
        if (alive) deleteSelected();
    });
    remove->Enable(states.remove);
    menu.append(tr("Refresh"), gw::findThemedPng("refresh"), [this, alive] {
        if (alive) refreshTree();
    });
    // A single node with a menu of its own gets it as a submenu under the node's title.
    if (nodes.size() == 1 && nodes[0]->hasContextMenu()) {
        menu.appendSeparator();
        gw::MenuPopup* own = menu.appendSubMenu(nodes[0]->title(), nodes[0]->icon());
        nodes[0]->addContextMenuItems(*own);
    }
}

// ---- dragging -----------------------------------------------------------------------------

LayoutHierarchyPanel::DropPlace LayoutHierarchyPanel::dropPlace(int y, int top, int height, bool insideOk,
                                                                bool beforeOk, bool afterOk) {
    // With top 100 and height 21, h is 20: y below 110 is the upper half, and 105 to 114 is the
    // middle. If all places are allowed, 103 gives before, 107 gives inside and 117 gives after.
    const int h = height - 1;
    bool upper = y < top + h / 2;
    bool middle = !(y < top + h / 4 || y >= top + 3 * h / 4);
    // When no sibling may go before the row, its upper half counts as the middle, so y = 103 drops
    // inside if that is allowed.
    if (!beforeOk && upper) {
        upper = false;
        middle = true;
    }
    DropPlace place;
    place.before = upper;
    // Inside also takes the lower part when nothing may go after the row. Both flags can be set,
    // as at y = 107, so callers must test inside first.
    place.inside = insideOk && (middle || (!afterOk && !upper));
    return place;
}

void LayoutHierarchyPanel::onGridDragBegin(gw::GridCellEvent& event) {
    if (!event.event) return;
    // The drag is told which button holds it: 1 for left, 2 for middle, 3 for right. If none is
    // down any more, no drag starts.
    int kind = 0;
    if (event.event->LeftIsDown())
        kind = 1;
    else if (event.event->MiddleIsDown())
        kind = 2;
    else if (event.event->RightIsDown())
        kind = 3;
    if (kind == 0) return;
    gw::startDrag(this, kind, wxGetMousePosition(), this);
}

void LayoutHierarchyPanel::onDragStart(const wxPoint& point) {
    m_dragList.clear();
    // Nodes that cannot move are dropped from the list without a message. If none are left, the
    // list stays empty and onDrop() refuses.
    for (LayoutModelNode* node : selectedNodes())
        if (isDraggable(*node)) m_dragList.emplace_back(node);
    if (!m_dragList.empty()) onDragMove(point);
}

LayoutModelNode* LayoutHierarchyPanel::nodeAtScreen(const wxPoint& point, wxRect* rowRect) {
    wxWindow* viewport = m_grid->viewport();
    const wxPoint client = viewport->ScreenToClient(point);
    const ModelIndex index = m_grid->indexAtClientPoint(client.x, client.y);
    if (index.isInvalid()) return nullptr;
    // The row's rectangle is in client coordinates of the grid; onDragMove() compares it with a
    // pointer position converted through the viewport.
    if (rowRect) *rowRect = m_grid->clientCellRect(index.row(), 0);
    return m_model->nodeAt(m_grid->toRoot(index));
}

void LayoutHierarchyPanel::onDragMove(const wxPoint& point) {
    m_scroller.start(m_grid, point);
    // The last position's mark and target are cleared first, so that a move to a spot where
    // nothing can be dropped leaves no stale target for onDrop().
    m_grid->clearDropIndicators();
    m_dropTarget = nullptr;
    // The row is looked up only if the window under the pointer is the grid or one of its
    // descendants; another window lying over the grid does not count.
    wxWindow* under = wxFindWindowAtPoint(point);
    bool overGrid = false;
    for (wxWindow* w = under; w; w = w->GetParent())
        if (w == m_grid) overGrid = true;
    wxRect row;
    // Just one node can be dropped at a time. With several in the list there is no target, and the
    // no-entry cursor is shown.
    LayoutModelNode* target = m_dragList.size() == 1 && overGrid ? nodeAtScreen(point, &row) : nullptr;
    if (target) {
        const LayoutModelNode& dragged = *m_dragList.front();
        LayoutModelNode* parent = parentNodeOf(target);
        const bool insideOk = canDropNode(dragged, *target);
        // Before and after mean a place in the target's parent, so it is the parent that must
        // accept the node, not the target.
        const bool siblingOk = parent && canDropNode(dragged, *parent);
        if (insideOk || siblingOk) {
            const int y = m_grid->viewport()->ScreenToClient(point).y;
            m_place = dropPlace(y, row.y, row.height, insideOk, siblingOk, siblingOk);
            m_dropTarget = target;
            const ModelIndex shown = m_grid->fromRoot(m_model->indexOfNode(target));
            if (m_place.inside)
                m_grid->setDropTarget(shown);
            else
                m_grid->setDropIndicator(shown, m_place.before);
            wxSetCursor(wxCursor(wxCURSOR_ARROW));
            return;
        }
    }
    wxSetCursor(wxCursor(wxCURSOR_NO_ENTRY));
}

bool LayoutHierarchyPanel::onDrop(bool cancelled, const wxPoint&) {
    m_scroller.stop();
    // Taken before the move, while the grid still shows the old tree; restoreTreeState() needs it
    // after the rebuild.
    saveTreeState();
    LayoutModelNode* target = m_dropTarget.get();
    if (cancelled || m_dragList.empty() || !target) return false;
    const LayoutModelNodePtr dragged = m_dragList.front();
    bool moved = false;
    // A drop that throws is reported in a box and counts as not done; the
    // panel goes on working.
    const bool failed = guardedCall(this, [&] {
        if (m_place.inside) {
            // A drop inside a node goes behind its last child.
            moved = dropNode(*dragged, *target, target->childCount());
        } else if (LayoutModelNode* parent = parentNodeOf(target)) {
            const int at = parent->indexOf(target);
            // For a target at position 2, a drop before it uses 2 and a drop after it uses 3. If
            // the parent does not list the target, the node goes to the end.
            moved = dropNode(*dragged, *parent, at < 0 ? parent->childCount() : at + (m_place.before ? 0 : 1));
        }
        // The rebuild follows at once instead of through the deferred check, and only when the
        // layout has really changed.
        if (moved) {
            rebuildModel();
            restoreTreeState();
        }
    });
    // A move that was made but then threw during the rebuild is reported as failed too.
    return moved && !failed;
}

// Both outcomes end here alike: scrolling, cursor, marks and the shared drag members are reset, so
// that the next drag starts empty.
void LayoutHierarchyPanel::onDragEnd(bool, const wxPoint&) {
    m_scroller.stop();
    wxSetCursor(wxCursor(wxCURSOR_ARROW));
    m_grid->clearDropIndicators();
    m_dragList.clear();
    m_dropTarget = nullptr;
}

}  // namespace vorn

CALVIX_REGISTER(vorn::registerView(typeid(vorn::LayoutHierarchyPanel), "LayoutHierarchy",
                                   [](wxWindow* parent) -> wxWindow* {
                                       // The view is made through instance(), so asking for it
                                       // again moves the shared panel to the new parent instead of
                                       // creating another.
                                       return vorn::LayoutHierarchyPanel::instance(parent);
                                   }))
