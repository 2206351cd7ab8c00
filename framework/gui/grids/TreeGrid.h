#pragma once
// Model grids shown as trees, and the flat grid that owns its items.
//
// AbstractTreeGrid flattens its source model through a ModelProxyTree: the
// first column of every row is indented by the row's depth and carries the
// native expander glyph; a press on the glyph, a double click or Left/Right
// expand and collapse, and an expanded item keeps its children in view. The
// expansion state lives in the source model (through the tree proxy), so a
// model remembers its open branches across views. A further proxy may be
// stacked on the tree proxy (setViewModel); the grid then shows that one.
//
// StandardItemGrid is a flat model grid with its own StandardItemModel behind
// a sort proxy, for dialogs that fill a list of items in code.

#include "framework/core/ModelProxySort.h"
#include "framework/core/ModelProxyTree.h"
#include "framework/core/Signal.h"
#include "framework/core/StandardItemModel.h"
#include "framework/gui/grids/AbstractModelGrid.h"

#include <memory>

namespace vorn::gui::wx {

// Render flag of a first-column cell whose item is expanded.
constexpr int kCellExpanded = 0x01;

class AbstractTreeGrid : public AbstractModelGrid {
public:
    explicit AbstractTreeGrid(wxWindow* parent, long style = 0);
    // columnAxis is taken over by the grid.
    AbstractTreeGrid(wxWindow* parent, GridAxis* columnAxis, long style);
    ~AbstractTreeGrid() override;

    ModelProxyTree& tree() { return *m_tree; }
    // The model the grid shows: the tree proxy or the proxy stacked on it.
    Model* viewModel() const;

    // The source model goes under the tree proxy; the grid shows viewModel.
    void setModel(Model* source) override;
    // Not owned; the proxy takes the tree proxy as its source. Null shows
    // the tree proxy itself.
    void setViewModel(ModelProxy* proxy);

    // ---- expansion ------------------------------------------------------------------
    // Reveals the item of the root model (opens its ancestors) and expands or
    // collapses it.
    virtual void setRootExpanded(const ModelIndex& rootIndex, bool expand);
    virtual bool isExpanded(const ModelIndex& viewIndex);
    virtual bool isRootExpanded(const ModelIndex& rootIndex);
    // The tree proxy's depth of a column-0 or whole-row index, else 0.
    virtual int depth(const ModelIndex& viewIndex);
    void setAllExpanded(bool expand) override;
    // An index of viewModel; only a real change reveals children and is
    // announced.
    void setExpanded(const ModelIndex& viewIndex, bool expand) override;
    void setExpandedRow(int row, bool expand);
    bool isExpandedRow(int row);
    // An index of the tree proxy.
    void toggleExpanded(const ModelIndex& treeIndex);

    // ---- geometry -------------------------------------------------------------------
    // Column 0 moves right by the indentation of the index's depth.
    wxRect contentRect(const wxRect& rect, const ModelIndex& index) override;
    // Where the text of a cell goes (content coordinates): for column 0 the
    // part right of the indentation and the glyph, else the cell.
    wxRect textRect(int row, int column);
    // The glyph's rectangle in a cell of column 0 (content coordinates).
    wxRect expanderRect(int row);
    wxRect editorRect(GridCellRenderInfo& info) override;

    // Recomputes the scaled indentation, margins and glyph size for a scale
    // percent (the window's DPI scale at construction).
    void updateTreeMetrics(int scalePercent);
    int indentStep() const { return m_indentStepPx; }
    int glyphMargin() const { return m_glyphMarginPx; }
    int textMargin() const { return m_textMarginPx; }
    wxSize glyphSize() const { return wxSize(m_glyphWidth, m_glyphHeight); }

    void setToggleOnDoubleClick(bool on) { m_toggleOnDoubleClick = on; }
    bool toggleOnDoubleClick() const { return m_toggleOnDoubleClick; }

    // ---- scrolling ------------------------------------------------------------------
    void scrollToRootIndex(const ModelIndex& index) override;
    void scrollToRootSelection(const ModelSelection& selection) override;

    // An item was expanded or collapsed; the index is the tree proxy's
    // source index (the model given to setModel).
    std::shared_ptr<Signal<const ModelIndex&, bool>> expandedChanged;

    void drawCell(GridCellRenderInfo& info) override;
    void onCellMouseDown(GridCellEvent& event) override;
    void onCellDoubleClick(GridCellEvent& event) override;
    void onModelDataChanged(const ModelSelection& changed) override;

protected:
    virtual void fillIndent(GridCellRenderInfo& info, const wxRect& rect);
    virtual void drawExpander(GridCellRenderInfo& info, const wxRect& rect, bool expanded);
    virtual void onExpandedChanged(const ModelIndex& treeIndex, bool expanded);

private:
    void init();
    void applyModels();
    ModelIndex toTree(const ModelIndex& viewIndex) const;
    // Keeps the item and as many of its children below it as fit in view.
    void revealChildren(const ModelIndex& treeIndex);
    // Geometry of column 0 from an indented rectangle.
    wxRect glyphIn(const wxRect& content) const;
    wxRect textIn(const wxRect& content, const wxRect& glyph) const;

    std::unique_ptr<ModelProxyTree> m_tree;
    GuardedPtr<Model> m_viewProxy;
    int m_indentStep = 10;
    int m_glyphMargin = 3;
    int m_textMargin = 3;
    int m_indentStepPx = 10;
    int m_glyphMarginPx = 3;
    int m_textMarginPx = 3;
    int m_hitMarginPx = 3;
    bool m_toggleOnDoubleClick = true;
    int m_glyphWidth = 0;
    int m_glyphHeight = 0;
    // Set while every item is expanded or collapsed: the per-item changes
    // are folded into one refresh at the end.
    bool m_bulk = false;
};

class TreeGrid : public AbstractTreeGrid {
public:
    using AbstractTreeGrid::AbstractTreeGrid;
};

// A tree grid whose columns fit their content, with tool tips and ellipsis.
class TreeGridAuto : public AbstractTreeGrid {
public:
    explicit TreeGridAuto(wxWindow* parent);
};

class StandardItemGrid : public AbstractModelGrid {
public:
    explicit StandardItemGrid(wxWindow* parent);
    ~StandardItemGrid() override;

    StandardItemModel& items() { return *m_items; }
    ModelProxySort& sort() { return *m_sort; }

    // Adds the item at the end and announces it.
    void append(const StandardModelItemPtr& item);
    // The item shown at a grid row (through the sort proxy); null when none.
    StandardModelItemPtr itemAtRow(int row);
    void detachModel() override;

private:
    std::unique_ptr<StandardItemModel> m_items;
    std::unique_ptr<ModelProxySort> m_sort;
};

}  // namespace vorn::gui::wx
