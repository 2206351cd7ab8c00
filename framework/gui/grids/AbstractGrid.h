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
#include "framework/core/ModelIndex.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/Signal.h"
#include "framework/core/SmartColour.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/GridAxis.h"
#include "framework/gui/grids/GridCellRenderer.h"
#include "framework/gui/grids/GridHeader.h"
#include "framework/gui/shell/ScrolledWindow.h"

#include <wx/bitmap.h>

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

namespace vorn::gui::wx {

class AbstractGrid;

// The child window that shows the cells; its paint goes to the grid.
class GridViewport : public Panel {
public:
    GridViewport(AbstractGrid* grid, long style);

private:
    void onPaint(wxPaintEvent& event);
    AbstractGrid* m_grid;
};

class AbstractGrid : public ScrolledWindow, public Grids, public IColourObserver {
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
    // -1 none, -2 the last column.
    void setStretchColumn(int column);
    int stretchColumn() const { return m_stretchColumn; }

    bool ellipsize() const { return m_ellipsize; }
    void setEllipsize(bool on);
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

    // Emitted with the new scroll position in pixels.
    Signal<int, int> scrolled;
    Signal<int> columnResized;
    Signal<int> rowResized;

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
    virtual void onColumnResize(int column) { columnResized(column); }
    virtual void onRowResize(int row) { rowResized(row); }

    void DoScroll(int x, int y) override;
    wxSize DoGetBestSize() const override;
    wxSize GetSizeAvailableForScrollTarget(const wxSize& size) override;
    bool ShouldScrollToChildOnFocus(wxWindow*) override { return false; }

    void layoutChildren();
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

    int m_selectionUnit = 0;
    bool m_alternateRows = false;
    int m_stretchColumn = -1;
    int m_freezeCount = 0;
    int m_paintedScrollX = 0;
    int m_paintedScrollY = 0;
    bool m_fullRedraw = true;
    ModelSelection m_invalidCells;
    wxBitmap m_backingBitmap;
    bool m_hasBackingSize = false;
    wxSize m_backingSize;
    int m_bitmapWidth = 0;
    int m_bitmapHeight = 0;
    bool m_autoRowHeight = false;
    bool m_hideSelectionUnfocused = false;
    bool m_ellipsize = false;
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
