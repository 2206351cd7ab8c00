#pragma once
// The abstract grid bound to an item model: rows and columns are the model's
// top-level rows and columns, texts, spans, colours and check boxes come from
// it, and the selection is kept both in the model's coordinates and mapped to
// the root model at the bottom of its proxy chain. Input turns into
// selections by the grid's selection unit and mode. The model is never
// owned: it is watched through a guarded pointer and reads null once gone.

#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/Model.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/Signal.h"
#include "framework/gui/grids/AbstractGrid.h"

#include <wx/gdicmn.h>

#include <unordered_set>

namespace vorn::gui::wx {

class HeaderViewGridAdapter;

class AbstractModelGrid : public AbstractGrid {
public:
    AbstractModelGrid(wxWindow* parent, long style = 0);
    // columnAxis is taken over by the grid.
    AbstractModelGrid(wxWindow* parent, GridAxis* columnAxis, long style);
    ~AbstractModelGrid() override;

    // ---- binding -------------------------------------------------------------------
    virtual void setModel(Model* model);
    Model* model() override { return m_model.get(); }
    virtual void detachModel();
    virtual void onModelSet() { relayout(); }

    // ---- selection -----------------------------------------------------------------
    const ModelSelection& selection() const { return m_selection; }
    const ModelSelection& rootSelection() const { return m_rootSelection; }
    void setSelection(const ModelSelection& selection) override;
    virtual void setRootSelection(const ModelSelection& selection);
    virtual void setSelectionFrom(const ModelSelection& selection, Model* from);
    virtual ModelSelection selectionIn(Model* other);
    void clearSelection() override;
    bool isSelected(int row, int column) override;
    int selectionCount() override { return m_selection.count(); }
    int currentRow() override;
    void setSelectionUnit(int unit) override;
    bool moveCurrent(int dx, int dy) override;
    virtual void extendSelection(int dx, int dy);
    void scrollToCurrent() override;
    // Whether the cell of any selected index shows a non-empty area (a
    // whole-row or whole-column index counts by its first cell).
    bool anySelectedCellVisible();
    virtual void scrollToIndex(const ModelIndex& index);
    virtual void scrollToRootIndex(const ModelIndex& index);
    virtual void scrollToRootSelection(const ModelSelection& selection);
    bool deleteSelection() override;
    virtual void revalidateSelection();

    // ---- cells ---------------------------------------------------------------------
    String cellText(int row, int column) override;
    String cellToolTip(int row, int column) override;
    int columnSpan(int row, int column) override;
    int rowSpan(int row, int column) override;
    int cellState(int row, int column) override;
    ModelIndex index(int row, int column) override;
    virtual ModelIndex rootIndex(int row, int column);
    virtual ModelIndex fromRoot(const ModelIndex& index);
    virtual ModelIndex toRoot(const ModelIndex& index);
    virtual ModelIndex indexAtPoint(int x, int y);
    virtual ModelIndex indexAtClientPoint(int x, int y);
    virtual wxRect contentRect(const wxRect& rect, const ModelIndex&) { return rect; }
    void cellColours(GridCellRenderInfo& info, wxColour* background, wxColour* text) override;
    void relayout() override;
    void refreshCells(const ModelSelection& cells) override;
    bool isCurrentToggleable() override;

    // ---- hooks of tree grids -------------------------------------------------------
    virtual void setAllExpanded(bool) {}
    virtual void setExpanded(const ModelIndex&, bool) {}

    // ---- check boxes and drops -----------------------------------------------------
    virtual void toggleCheck(const ModelIndex& index);
    virtual void setDropIndicator(const ModelIndex& index, bool above);
    virtual void setDropTarget(const ModelIndex& index);
    virtual void clearDropIndicators();
    virtual void beginDrag(GridCellEvent& event);

    // ---- editing (AbstractModelGridEditors.cpp) -------------------------------------
    void beginEditCurrent(int how) override;
    // Not owned; null leaves editing to the base grid's rules.
    virtual void setEditorFactory(ModelEditorFactory* factory) { m_editorFactory = factory; }
    ModelEditorFactory* editorFactory() const { return m_editorFactory; }
    // The flags word handed to the factory with each editor.
    void setEditorFlags(uint32_t flags) { m_editorFlags = flags; }
    wxWindow* createEditorAt(int row, int column) override;
    // Throws vorn::Exception when the model died while the editor was open.
    void commitEditor(wxWindow* editor, int row, int column) override;

    // A native column header kept in step with the grid (HeaderView.h).
    HeaderViewGridAdapter* createHeaderView();

    // ---- input (AbstractModelGridInput.cpp) ----------------------------------------
    void onMouseEvent(wxMouseEvent& event) override;
    void endMouseTracking() override;
    void onCellMouseDown(GridCellEvent& event) override;
    void onCellClick(GridCellEvent& event) override;
    void onCellDoubleClick(GridCellEvent& event) override;
    void onCellDrag(GridCellEvent& event) override;
    void onKeyDown(wxKeyEvent& event) override;
    void onKeyUp(wxKeyEvent& event) override;
    void onContextMenu(wxContextMenuEvent& event) override;

    // ---- options -------------------------------------------------------------------
    void setRightClickSelects(bool on) { m_rightClickSelects = on; }
    void setDragWithoutThreshold(bool on) { m_dragWithoutThreshold = on; }
    void setDeferUpdates(bool on) { m_deferUpdates = on; }
    void setToggleCheckWithKeys(bool on) { m_toggleCheckWithKeys = on; }
    void setToggleCheckOnDoubleClick(bool on) { m_toggleCheckOnDoubleClick = on; }
    void setEditWithMultipleSelection(bool on) { m_editWithMultipleSelection = on; }
    void setRevalidateOnDataChange(bool on) { m_revalidateOnDataChange = on; }
    void setClickOnRelease(bool on) { m_clickOnRelease = on; }
    void setCollapseSelectionOnMove(bool on) { m_collapseSelectionOnMove = on; }
    bool refreshPending() const { return m_refreshPending; }
    bool clickSelectPending() const { return m_clickSelectPending; }
    const ModelIndex& anchorIndex() const { return m_anchorIndex; }
    const ModelIndex& dropBetweenIndex() const { return m_dropBetweenIndex; }
    const ModelIndex& dropOntoIndex() const { return m_dropOntoIndex; }

    // ---- signals -------------------------------------------------------------------
    Signal<ModelSelection&> selectionChanged;
    Signal<ModelSelection&> rootSelectionChanged;
    Signal<ModelIndex> clicked;
    Signal<ModelIndex> doubleClicked;
    Signal<ModelIndex> activated;
    Signal<ModelIndex> rootClicked;
    Signal<ModelIndex> rootActivated;
    Signal<GridCellEvent&> dragStarted;
    Signal<Model*> modelChanged;
    Signal<ModelIndex> itemContextMenu;
    Signal<ModelIndex, wxPoint> itemContextMenuAt;
    Signal<const ModelIndex&, bool> checkToggled;
    Signal<> deferredRefresh;

    // Model signal handlers.
    virtual void onRowsInserted(const ModelIndex& parent, int first, int last);
    virtual void onRowsRemoved(const ModelIndex& parent, int first, int last);
    virtual void onModelDataChanged(const ModelSelection& changed);
    virtual void onSourceModelChanged(Model*, Model*) { onModelReset(); }
    virtual void onModelReset();

protected:
    void paintOverlay(wxDC& dc, const wxRect& rect) override;

    // Whether the index addresses a cell, a whole row or a whole column of m.
    static bool belongsTo(const Model* m, const ModelIndex& index);
    ModelSelection normalised(const ModelSelection& selection, const Model* m) const;
    // The selection without indexes m does not have (and without repeats).
    static ModelSelection withoutForeign(ModelSelection selection, const Model* m, bool dedupe);
    // The index adjusted to the selection unit (whole row or whole column).
    ModelIndex unitIndex(const ModelIndex& index) const;
    void updateRootSelection();
    void scheduleDeferredRefresh();
    void resetFromModel();
    void syncAxes();
    void completePendingClick();

private:
    void init();
    void connectModel(Model* model);
    void disconnectModel(Model* model);
    void onDeferredRefresh();
    void repaintRowsFrom(const ModelIndex& parent, int first);

    GuardedPtr<Model> m_model;
    ModelEditorFactory* m_editorFactory = nullptr;
    uint32_t m_editorFlags = 0;
    bool m_rightClickSelects = true;
    bool m_clickSelectPending = false;
    bool m_dragWithoutThreshold = false;
    ModelIndex m_pressedIndex;
    ModelSelection m_dragBaseSelection;
    bool m_dragBaseTaken = false;
    ModelIndex m_anchorIndex;
    ModelIndex m_lastClickedIndex;
    bool m_refreshPending = false;
    bool m_deferUpdates = false;
    ModelIndex m_dropBetweenIndex;
    bool m_dropAbove = false;
    ModelIndex m_dropOntoIndex;
    bool m_toggleCheckWithKeys = true;
    bool m_toggleCheckOnDoubleClick = true;
    bool m_editWithMultipleSelection = true;
    bool m_revalidateOnDataChange = false;
    bool m_clickOnRelease = false;
    int m_pressX = 0;
    int m_pressY = 0;
    bool m_collapseSelectionOnMove = false;
    bool m_enterDown = false;

    void storeSelection(const ModelSelection& selection);

    ModelSelection m_selection;
    ModelSelection m_rootSelection;
    // Lookups of the selection for painting: whole rows, whole columns, cells.
    std::unordered_set<int> m_selectedRows;
    std::unordered_set<int> m_selectedColumns;
    std::unordered_set<long long> m_selectedCells;
};

// A model grid and nothing more.
class ModelGrid : public AbstractModelGrid {
public:
    using AbstractModelGrid::AbstractModelGrid;
};

// A model grid whose column widths follow their content: an automatic column
// axis, rows as high as the renderer asks, tool tips and ellipsized text.
class ModelGridAuto : public AbstractModelGrid {
public:
    explicit ModelGridAuto(wxWindow* parent, long style = 0);
};

}  // namespace vorn::gui::wx
