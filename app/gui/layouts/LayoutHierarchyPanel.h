#pragma once
// "Tab Windows": the open layout as a tree (pages, tabs views, tab controls
// and groups, dock components, docked windows, group panels, wizards and
// their steps) kept in step with the selection in the layout. Its rows are
// shown, renamed, given a tab icon, closed and rearranged by dragging, and
// the selected items' properties go to the properties panel.
//
// One shared panel for the whole layout; further panels may stand on a root
// of their own. GUI thread only.

#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/LayoutModel.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/Signal.h"
#include "framework/gui/grids/AutoScroller.h"
#include "framework/gui/shell/DragDrop.h"

#include <memory>
#include <set>
#include <vector>

namespace vorn {

class PropertyModel;
namespace gui::wx {
class TreeGridAuto;
struct GridCellEvent;
}  // namespace gui::wx

class LayoutHierarchyPanel : public AppViewPanel, public gui::wx::IDragSource, public gui::wx::IDragHandler {
public:
    LayoutHierarchyPanel(wxWindow* parent, const LayoutTarget& root = LayoutTarget());
    ~LayoutHierarchyPanel() override;

    // The panel over the whole layout; null before it was asked for.
    static LayoutHierarchyPanel* instance();
    // The same, made on first use and moved under parent when it sits
    // elsewhere.
    static LayoutHierarchyPanel* instance(wxWindow* parent);

    // One deferred check of the tree however often it is asked for.
    void rebuildModelLater();
    // The row of the node standing for the window becomes the selection.
    void selectWindowNode(wxWindow* window);
    void showFirstSelected();
    // The rows of the items selected in the layout become the tree's
    // selection (expanded into view) when they differ from it.
    void syncSelectionFromLayout();
    // Rebuilds the tree now when it no longer matches the layout, keeping
    // the expanded rows, the selection and the scroll position.
    void refreshTree();

    // ---- AppView ----
    std::shared_ptr<PropertyModel> propertyModel() override;
    void addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) override;

    // Emitted after a selection made in the tree reached the layout.
    Signal<> selectionChanged;

    // ---- dragging ----
    void onDragStart(const wxPoint& point) override;
    void onDragMove(const wxPoint& point) override;
    bool onDrop(bool cancelled, const wxPoint& point) override;
    void onDragEnd(bool notDropped, const wxPoint& point) override;
    void onDragSourceEnd(bool) override {}

    // Where a drop at y goes in a row of the top and height: before it,
    // inside it, or (neither) after it.
    struct DropPlace {
        bool before = false;
        bool inside = false;
    };
    static DropPlace dropPlace(int y, int top, int height, bool insideOk, bool beforeOk, bool afterOk);

    // What the context menu's entries are for the selection.
    struct MenuStates {
        bool show = false;
        bool rename = false;
        bool tabIcon = false;
        bool remove = false;
    };
    MenuStates menuStates();
    // The nodes of the selected rows, in row order.
    std::vector<LayoutModelNode*> selectedNodes() const;
    void deleteSelected();

    LayoutModel& layoutModel() { return *m_model; }
    gui::wx::TreeGridAuto* grid() const { return m_grid; }
    const std::vector<LayoutModelNodePtr>& dragList() const { return m_dragList; }
    LayoutModelNode* dropTarget() const { return m_dropTarget.get(); }
    const DropPlace& dropPlacement() const { return m_place; }
    int checksRun() const { return m_checks; }

private:
    struct TreeState {
        std::vector<LayoutTarget> expanded;
        std::vector<LayoutTarget> selected;
        int scrollX = 0;
        int scrollY = 0;
        bool selectionVisible = false;
    };
    void onGridSelectionChanged();
    void onRowExpanded(const ModelIndex& index, bool expanded);
    void onGridDragBegin(gui::wx::GridCellEvent& event);
    void runDeferredCheck();
    void saveTreeState();
    void restoreTreeState();
    // Rebuilds the layout model and labels its top row.
    void rebuildModel();
    // The node under the screen point; null over no row.
    LayoutModelNode* nodeAtScreen(const wxPoint& point, wxRect* rowRect);
    ModelSelection rootSelectionOf(const std::vector<LayoutModelNode*>& nodes) const;

    gui::wx::TreeGridAuto* m_grid = nullptr;
    std::unique_ptr<LayoutModel> m_model;
    std::vector<LayoutModelNodePtr> m_dragList;
    GuardedPtr<LayoutModelNode> m_dropTarget;
    DropPlace m_place;
    gui::wx::AutoScroller m_scroller;
    TreeState m_state;
    bool m_rebuildPending = false;
    bool m_updating = false;
    int m_checks = 0;
    std::set<const void*> m_propertyObjects;
    std::shared_ptr<PropertyModel> m_properties;
};

}  // namespace vorn
