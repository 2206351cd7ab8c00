#pragma once
// The custom-drawn, scrolled cell grid under every table, list, tree and
// property sheet. It owns a column and a row axis, a viewport child that
// shows the cells, optional header windows and a backing bitmap it paints
// through. It knows nothing of models: texts, spans and states come from
// virtual operations that model grids override.
//
// Painting: the viewport's content lives in a 32-bit backing bitmap. A
// scroll shifts the bitmap and paints only the uncovered strips; cells
// marked invalid are painted alone; everything else is a full redraw.

#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/CoreTypes.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/AutoScroller.h"
#include "framework/gui/grids/GridAxis.h"
#include "framework/gui/grids/GridCellRenderer.h"
#include "framework/gui/grids/GridHeader.h"
#include "framework/gui/shell/ScrolledWindow.h"

#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/font.h>

#include <memory>
#include <vector>

class wxMemoryDC;
class wxPaintDC;

namespace vorn {
class Model;
// Marker of the framework's grids.
class Grids {
public:
    virtual ~Grids() = default;
};
}  // namespace vorn

namespace vorn {
// How an in-place editor is closed.
enum CloseEditorAction : int { DiscardEdit = 0, CommitEdit = 1 };
}  // namespace vorn

namespace vorn::gui::wx {

class AbstractGrid;

// A mouse event on a cell; row and column are clamped into the grid.
struct GridCellEvent {
    int column = 0;
    int row = 0;
    int x = 0;  // content coordinates
    int y = 0;
    wxMouseEvent* event = nullptr;
};

// Bits of the edit triggers.
enum GridEditTrigger : int {
    EditOnClick = 0x01,
    EditOnClickSelected = 0x02,
    EditOnDoubleClick = 0x04,
    EditOnSlowClick = 0x08,
    EditOnEnter = 0x10,
    EditOnRelease = 0x20,
    EditOnReleaseSelected = 0x40,
    EditOnKeystroke = 0x80,
};

// The child window that shows the cells; its paint goes to the grid.
class GridViewport : public Panel {
public:
    GridViewport(AbstractGrid* grid, long style);

private:
    void onPaint(wxPaintEvent& event);
    AbstractGrid* m_grid;
};

class AbstractGrid : public ScrolledWindow, public Grids, public IColourObserver, public ModelEditorHost {
public:
    // A row-wide entry of invalidCells uses this column.
    static constexpr int kWholeRow = 2147483647;

    AbstractGrid(wxWindow* parent, GridAxis* columnAxis = nullptr, GridAxis* rowAxis = nullptr, long style = 0);
    ~AbstractGrid() override;

    GridAxis* columnAxis();
    GridAxis* rowAxis();
    int columnCount() { return columnAxis()->count(); }
    int rowCount() { return rowAxis()->count(); }
    void setColumnAxis(GridAxis* axis);
    void setColumnCountQuiet(int n) { columnAxis()->setCount(n); }
    void setRowCountQuiet(int n) { rowAxis()->setCount(n); }
    GridViewport* viewport() const { return m_viewport; }

    IGridCellRenderer* defaultRenderer() const { return m_defaultRenderer; }
    void setDefaultRenderer(IGridCellRenderer* renderer, bool own);
    int defaultAlignment() const { return m_defaultAlignment; }
    void setDefaultAlignment(int alignment);
    int verticalAlignment() const { return m_verticalAlignment; }
    void setVerticalAlignment(int alignment);
    // -1 in the per-column table means the default alignment.
    int columnAlignment(int column) const;
    void setColumnAlignment(int column, int alignment);
    bool isFrozen() const { return m_freezeCount > 0; }

    void setColWidth(int column, float width);
    void resizeColumnFromHeader(int column, float width);
    void setRowHeight(int row, float height);
    void setDefaultRowHeight(float height);
    void applyRendererRowHeight();
    // The row height follows the default renderer now and after every font
    // change.
    void setAutoRowHeight(bool on) {
        m_autoRowHeight = on;
        if (on) applyRendererRowHeight();
    }
    // -1 none, -2 the last column.
    void setStretchColumn(int column);
    int stretchColumn() const { return m_stretchColumn; }

    bool ellipsize() const { return m_ellipsize; }
    void setEllipsize(bool on);
    // The themed border: while a colour theme is active a grid made with a
    // theme or simple border draws a one-pixel frame in the theme's colour
    // around its headers and viewport (GTK has no non-client painting).
    bool themedBorder() const { return m_themedBorder; }
    void setThemedBorder(bool on);
    // Whether the grid draws that frame now.
    bool drawsThemedFrame() const { return m_themedBorder && m_ownsFrame; }
    void setAlternateRows(bool on);
    void setGreyed(bool on);
    void setGreyWhenDisabled(bool on);
    void setHideSelectionUnfocused(bool on) { m_hideSelectionUnfocused = on; }
    void setDimSelectionUnfocused(bool on);
    void setTrackHotCell(bool on) { m_trackHotCell = on; }
    // The cell under the mouse (input sets it); repaints both cells.
    void setHotCell(int row, int column);
    int hotRow() const { return m_hotRow; }
    int hotColumn() const { return m_hotColumn; }
    bool hasFocusInside() const { return m_hasFocus; }

    void setLineColour(const SmartColour& colour);
    void setTextColour(const SmartColour& colour);
    void setBackgroundColour(const SmartColour& colour);

    void scrollPosition(int& x, int& y) const;
    // Content coordinates; either result may be -1 or the count.
    void hitTest(int x, int y, int* row, int* column);
    // Without the trailing grid lines.
    wxRect cellRect(int row, int column);
    wxRect clientCellRect(int row, int column);
    wxRect visibleCellRect(int row, int column);
    bool isCellVisible(int row, int column) { return !visibleCellRect(row, column).IsEmpty(); }
    void visibleRows(int& first, int& last);
    void ensureVisible(int row, int column);
    void scrollTo(int x, int y);
    void scrollToBottom();
    bool isScrolledToBottom();

    // Virtual operations that model grids answer.
    virtual String cellText(int row, int column);
    virtual String cellToolTip(int row, int column) { return cellText(row, column); }
    virtual int columnSpan(int row, int column);
    virtual int rowSpan(int row, int column);
    GridHeader* columnHeader() const { return m_columnHeader.get(); }
    GridHeader* rowHeader() const { return m_rowHeader.get(); }
    virtual void setColumnHeader(GridHeader* header);
    virtual void setRowHeader(GridHeader* header);
    virtual void setRowCount(int n);
    virtual void setColumnCount(int n);
    virtual int cellState(int row, int column);
    virtual Model* model() { return nullptr; }
    virtual ModelIndex index(int row, int column);
    virtual void freeze(bool on);
    virtual void refresh();
    virtual void relayout();
    virtual void refreshCells(const ModelSelection& cells);
    virtual void refreshRegion(const ModelSelection& cells);
    virtual void stretchColumnToFit(int column);
    virtual bool isSelected(int, int) { return false; }
    // 1 rows, 2 columns, 3 cells; rows also make the hot state row-wide.
    virtual void setSelectionUnit(int unit) { m_selectionUnit = unit; }
    int selectionUnit() const { return m_selectionUnit; }
    // 1 to 5: how clicks and keys build a selection (the model grid's table).
    virtual void setSelectionMode(int mode) {
        clearSelection();
        m_selectionMode = mode;
    }
    int selectionMode() const { return m_selectionMode; }
    virtual void clearSelection() {}
    virtual void cellColours(GridCellRenderInfo& info, wxColour* background, wxColour* text);
    virtual void drawCell(GridCellRenderInfo& info) { m_defaultRenderer->render(info); }

    // IColourObserver: a colour of the grid changed.
    void colourChanged(IColourSource* source) override;
    void sourceReplaced(IColourSource* old, IColourSource* replacement) override;

    bool SetFont(const wxFont& font) override;
    bool SetForegroundColour(const wxColour& colour) override;
    bool SetBackgroundColour(const wxColour& colour) override;
    bool Enable(bool enable = true) override;
    bool AcceptsFocusFromKeyboard() const override { return true; }
    bool HasFocus() const override;

    // ---- input and editing ----
    int editTriggers() const { return m_editTriggers; }
    virtual void setEditTriggers(int triggers) { m_editTriggers = triggers; }
    void setShowToolTips(bool on) { m_showToolTips = on; }
    void setCloseEditorOnFocusLoss(bool on) { m_closeEditorOnFocusLoss = on; }
    void setDeleteKeyEnabled(bool on) { m_deleteKeyEnabled = on; }
    void setDragSelectEnabled(bool on) { m_dragSelectEnabled = on; }
    bool isDragging() const { return m_dragging; }
    wxWindow* editor() const { return m_editor; }
    int editRow() const { return m_editRow; }
    int editColumn() const { return m_editColumn; }
    int resizeIndex() const { return m_resizeIndex; }
    bool columnEdgeHot() const { return m_columnEdgeHot; }

    virtual void setSelection(const ModelSelection&) {}
    virtual bool moveCurrent(int, int) { return false; }
    virtual void scrollToCurrent() {}
    virtual bool deleteSelection() { return false; }
    virtual int findPrefix(const String& text, int column, int startRow);
    virtual bool selectPrefix(const String& text, int column, int startRow);
    virtual int findExact(const String& text, int column, int startRow);
    virtual int selectExact(const String& text, int column, int startRow);
    // The row type-to-find starts after; -1 without a current row.
    virtual int currentRow() { return -1; }
    // The grid as seen by the type-to-find controller (GridKbdFindController).
    KbdFindGrid* kbdFindGrid();
    virtual void beginEditCurrent(int) {}
    virtual int selectionCount() { return 0; }
    virtual wxWindow* beginEdit(int row, int column, int how);
    virtual bool setEditor(wxWindow* editor, int row, int column, bool focus);
    virtual bool isCurrentToggleable() { return false; }
    virtual wxRect editorRect(GridCellRenderInfo& info) { return m_defaultRenderer->contentRect(info); }
    virtual wxWindow* createEditorAt(int, int) { return nullptr; }
    virtual void closeEditorWindow(wxWindow*& editor, int action);
    virtual void commitEditor(wxWindow* editor, int row, int column);
    // Closes an open in-place editor, committing or discarding its value.
    void closeEditor(bool commit) override;
    void positionEditor();
    bool moveEditNext();
    bool moveEditPrevious();

    virtual void onMouseEvent(wxMouseEvent& event);
    // The vertical wheel over the cells: true when it scrolled (or kept a
    // part of a notch), false for a wheel the grid leaves to its parents.
    bool wheelScroll(const wxMouseEvent& event);
    virtual void endMouseTracking();
    virtual void onCellMouseDown(GridCellEvent& event);
    virtual void onCellMouseUp(GridCellEvent& event);
    virtual void onCellClick(GridCellEvent& event);
    virtual void onCellDoubleClick(GridCellEvent& event);
    virtual void onCellDrag(GridCellEvent&) {}
    // One auto-scroll step of a drag-select: amount's sign moves the drag
    // cell along orientation (wxHORIZONTAL or wxVERTICAL).
    virtual void autoScrollStep(int, int orientation, int amount);
    const AutoScroller& autoScroller() const { return m_autoScroller; }
    virtual void onHotCellChanged(GridCellEvent& event);
    virtual void onHotCellLeft(int row, int column);
    virtual void onCharHook(wxKeyEvent& event);
    virtual void onKeyDown(wxKeyEvent& event);
    virtual void onKeyUp(wxKeyEvent& event);
    virtual void onNavigationKey(wxNavigationKeyEvent& event);
    virtual void onContextMenu(wxContextMenuEvent& event);

    // Emitted with the new scroll position in pixels.
    Signal<int, int> scrolled;
    Signal<GridCellEvent&> cellMouseDown;
    Signal<GridCellEvent&> cellClicked;
    Signal<GridCellEvent&> cellDoubleClicked;
    Signal<int, int> contextMenu;
    // (index, new size truncated)
    Signal<int, int> columnResized;
    Signal<int, int> rowResized;
    // (editor, action, handled, closed): a slot that sets handled keeps the
    // grid from committing the editor itself.
    Signal<wxWindow*, int, bool&, bool&> editorClosing;

    // The painted content, for tests and snapshots.
    const wxBitmap& backingBitmap() const { return m_backingBitmap; }
    void onViewportPaint();

protected:
    virtual void paintBuffer(wxMemoryDC& dc);
    virtual void blitBuffer(wxMemoryDC& source, wxPaintDC& target);
    virtual void fitAxes();
    virtual void paintArea(wxDC& dc, const wxRect& rect);
    virtual void paintOverlay(wxDC&, const wxRect&) {}
    virtual void paintGridLines(wxDC& dc, const wxRect& rect);
    virtual void paintAllCells(wxDC& dc, const wxRect& rect);
    virtual void paintInvalidCells(wxDC& dc, const wxRect& rect);
    virtual void onColumnResize(int column);
    virtual void onRowResize(int row);

    void DoScroll(int x, int y) override;
    wxSize DoGetBestSize() const override;
    wxSize GetSizeAvailableForScrollTarget(const wxSize& size) override;
    bool ShouldScrollToChildOnFocus(wxWindow*) override { return false; }

    void layoutChildren();
    // The client area inside the themed frame, when the grid draws one.
    wxRect innerClientRect() const;
    void updateVirtualSize();
    void pushSizesToHeader(GridHeader* header, GridAxis* axis);
    void pushColumnSizesLater();
    bool greyingApplies() const;

    // The highlight the alternate and greyed-selected tints lean towards.
    SmartColour m_highlight{13};
    SmartColour m_highlightText{14};
    SmartColour m_lineColour;
    SmartColour m_alternateColour;
    SmartColour m_backgroundColour;
    SmartColour m_textColour;
    SmartColour m_selectedColour;
    SmartColour m_selectedTextColour;
    SmartColour m_greyedColour;
    SmartColour m_greyedTextColour;
    SmartColour m_greyedSelectedColour;
    SmartColour m_greyedSelectedTextColour;

private:
    SmartColour* colours() { return &m_lineColour; }
    void buildColours();
    void onSize(wxSizeEvent& event);
    void onScroll(wxScrollWinEvent& event);
    void onFocusChanged(wxWindow* old, wxWindow* now);
    void ensureBitmap(int width, int height, bool keepContent);
    // Selects the backing bitmap with the paint's brush, text colour and font.
    void selectBitmap(wxMemoryDC& dc);
    void paintCells(wxDC& dc, const wxRect& rect, bool all);
    bool isInvalid(int row, int column) const;

    RCPtr<IGridCellRenderer> m_defaultRendererRef;
    IGridCellRenderer* m_defaultRenderer = nullptr;
    RefCountedGuardedPtr<GridHeader> m_columnHeader;
    RefCountedGuardedPtr<GridHeader> m_rowHeader;
    std::unique_ptr<GridAxis> m_columnAxis;
    std::unique_ptr<GridAxis> m_rowAxis;
    GridViewport* m_viewport = nullptr;

    // Input and editing.
    void onMouseEventImpl(wxMouseEvent& event);
    bool trackEdges(int x, int y);
    void startDrag(GridCellEvent& cell);
    int m_editTriggers = 0x16;
    bool m_showToolTips = true;
    bool m_closeEditorOnFocusLoss = false;
    bool m_deleteKeyEnabled = true;
    bool m_pressedOnCell = false;
    bool m_columnEdgeHot = false;
    bool m_rowEdgeHot = false;
    int m_wheelRemainder = 0;
    int m_resizeIndex = -1;
    int m_resizeStartPos = 0;
    int m_resizeStartSize = 0;
    int m_pressedRow = -1;
    int m_pressedColumn = -1;
    bool m_pressedValid = false;
    bool m_wasSelectedAtPress = false;
    int m_tipRow = -1;
    int m_tipColumn = -1;
    bool m_dragging = false;
    bool m_dragSelectEnabled = false;
    int m_dragRow = -1;
    int m_dragColumn = -1;
    bool m_hasDragEvent = false;
    wxPoint m_dragPosition;  // content coordinates of the last drag event
    AutoScroller m_autoScroller;
    std::unique_ptr<KbdFindGrid> m_kbdFind;
    wxWindow* m_editor = nullptr;
    int m_editRow = -1;
    int m_editColumn = -1;

    int m_selectionUnit = 0;
    int m_selectionMode = 1;
    bool m_alternateRows = false;
    int m_stretchColumn = -1;
    int m_freezeCount = 0;
    int m_paintedScrollX = 0;
    int m_paintedScrollY = 0;
    bool m_fullRedraw = true;
    // While paintArea paints the cells of an area it filled: the opaque
    // colour it filled with (cells of that background skip their fill).
    bool m_areaFilled = false;
    wxColour m_areaColour;
    ModelSelection m_invalidCells;
    wxBitmap m_backingBitmap;
    bool m_hasBackingSize = false;
    wxSize m_backingSize;
    int m_bitmapWidth = 0;
    int m_bitmapHeight = 0;
    bool m_autoRowHeight = false;
    // The font last handed to SetFont, as given: the same font object again
    // changes nothing.
    wxFont m_givenFont;
    bool m_hideSelectionUnfocused = false;
    bool m_ellipsize = false;
    bool m_themedBorder = true;
    bool m_ownsFrame = false;  // the native border was left out for the themed frame
    bool m_hasFocus = false;
    bool m_dimSelectionUnfocused = true;
    int m_defaultAlignment = 0;
    std::vector<int> m_columnAlignments;
    int m_verticalAlignment = 0;
    int m_hotRow = -1;
    int m_hotColumn = -1;
    bool m_trackHotCell = false;
    bool m_greyed = false;
    bool m_greyWhenDisabled = true;
    int m_lastTotalWidth = -1;
    int m_lastTotalHeight = -1;
};

}  // namespace vorn::gui::wx
