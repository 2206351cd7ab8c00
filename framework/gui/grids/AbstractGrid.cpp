#include "framework/gui/grids/AbstractGrid.h"

#include "framework/core/MessageDelegate.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/grids/GridTextLayouts.h"
#include "framework/gui/shell/App.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/settings.h>
#include <wx/toplevel.h>
#include <wx/wupdlock.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vorn::gui::wx {

namespace {

wxColour opaque(const wxColour& colour) { return wxColour(colour.Red(), colour.Green(), colour.Blue(), 255); }

wxColour mix(const wxColour& a, const wxColour& b) { return blendColours(a, b, 0.5); }

}  // namespace

// ---- viewport ----------------------------------------------------------------

GridViewport::GridViewport(AbstractGrid* grid, long style)
    : Panel(grid, wxID_ANY, wxDefaultPosition, grid->GetClientSize(),
            (style & wxWANTS_CHARS) | wxBORDER_NONE, wxS("panel")),
      m_grid(grid) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &GridViewport::onPaint, this);
    for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                            wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK,
                            wxEVT_AUX1_DOWN, wxEVT_AUX1_UP, wxEVT_AUX1_DCLICK, wxEVT_AUX2_DOWN, wxEVT_AUX2_UP,
                            wxEVT_AUX2_DCLICK, wxEVT_MOTION, wxEVT_LEAVE_WINDOW, wxEVT_ENTER_WINDOW,
                            wxEVT_MOUSEWHEEL, wxEVT_MAGNIFY})
        Bind(type, [this](wxMouseEvent& event) {
            event.Skip();
            GuardedPtr<AbstractGrid> grid(m_grid);
            m_grid->onMouseEvent(event);
            if (grid.get() && event.GetEventType() == wxEVT_MOUSEWHEEL && m_grid->wheelScroll(event))
                event.Skip(false);
        });
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_grid->endMouseTracking(); });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) { m_grid->onCharHook(event); });
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) { m_grid->onKeyDown(event); });
    Bind(wxEVT_KEY_UP, [this](wxKeyEvent& event) { m_grid->onKeyUp(event); });
}

void GridViewport::onPaint(wxPaintEvent&) { m_grid->onViewportPaint(); }

// ---- construction ---------------------------------------------------------------

namespace {

// Under a colour theme a theme or simple border is the grid's own frame:
// GTK would draw its native one in its own colours.
long gridWindowStyle(long style) {
    style = adjustBorderForTheme(style);
    return ThemedEditBorder::drawsFrame(style) ? (style & ~wxBORDER_MASK) | wxBORDER_NONE : style;
}

}  // namespace

AbstractGrid::AbstractGrid(wxWindow* parent, GridAxis* columnAxis, GridAxis* rowAxis, long style)
    : ScrolledWindow(parent, gridWindowStyle(style) | wxWANTS_CHARS, wxS("panel")),
      m_columnAxis(columnAxis),
      m_rowAxis(rowAxis) {
    m_defaultRendererRef = new DefaultGridCellRenderer;
    m_defaultRenderer = m_defaultRendererRef.get();
    buildColours();
    m_ownsFrame = ThemedEditBorder::drawsFrame(adjustBorderForTheme(style));
    SetMinSize(wxSize(128, 16));
    SetScrollRate(16, 16);
    SetBackgroundStyle(wxBG_STYLE_PAINT);

    m_viewport = new GridViewport(this, style);
    setScrollTarget(m_viewport);

    for (SmartColour* c = colours(); c != colours() + 10; ++c) c->addObserver(this);
    if (App* app = App::instancePointer()) app->focusChanged.connect(this, &AbstractGrid::onFocusChanged);

    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    applyRendererRowHeight();
    setBackgroundColour(m_backgroundColour);

    m_autoScroller.setStepCallback(
        [this](const wxPoint&, int orientation, int direction) { autoScrollStep(0, orientation, direction); });
    Bind(wxEVT_SIZE, &AbstractGrid::onSize, this);
    Bind(wxEVT_KEY_DOWN, &AbstractGrid::onKeyDown, this);
    Bind(wxEVT_KEY_UP, &AbstractGrid::onKeyUp, this);
    Bind(wxEVT_CONTEXT_MENU, &AbstractGrid::onContextMenu, this);
    Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
        event.Skip();
        if (event.GetEventObject() == this) closeEditor(false);
    });
    m_viewport->Bind(wxEVT_NAVIGATION_KEY, &AbstractGrid::onNavigationKey, this);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxPaintDC dc(this);
        if (drawsThemedFrame()) ThemedEditBorder::paintFrame(this, dc);
    });
    Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& event) {
        refresh();
        event.Skip();
    });
    for (const auto type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                            wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                            wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &AbstractGrid::onScroll, this);
}

AbstractGrid::~AbstractGrid() {
    // A grid deleted directly (a notebook deletes its pages) tells its
    // destroy handlers while it is still a grid, not from ~wxWindow.
    SendDestroyEvent();
    m_autoScroller.stop();
    if (m_viewport && m_viewport->HasCapture()) m_viewport->ReleaseMouse();
    if (App* app = App::instancePointer()) app->focusChanged.disconnect(this);
    for (SmartColour* c = colours(); c != colours() + 10; ++c) c->removeObserver(this);
}

void AbstractGrid::buildColours() {
    m_lineColour = tintColour(5, 0.1, 8);
    m_backgroundColour = SmartColour(5);
    m_alternateColour = tintColour(&m_backgroundColour, 0.05, &m_highlight);
    m_textColour = SmartColour(8);
    m_selectedColour = SmartColour(13);
    m_selectedTextColour = SmartColour(14);
    m_greyedColour = SmartColour(15);
    m_greyedTextColour = SmartColour(17);
    m_greyedSelectedColour = tintColour(&m_greyedColour, 0.05, &m_highlight);
    m_greyedSelectedTextColour = tintColour(&m_greyedTextColour, 0.05, &m_highlightText);
}

void AbstractGrid::colourChanged(IColourSource*) { refresh(); }

void AbstractGrid::sourceReplaced(IColourSource*, IColourSource*) { refresh(); }

// ---- axes and sizes -----------------------------------------------------------------

GridAxis* AbstractGrid::columnAxis() {
    if (!m_columnAxis) {
        m_columnAxis = std::make_unique<GridAxisVariable>();
        m_columnAxis->setLineWidth(1);
    }
    return m_columnAxis.get();
}

GridAxis* AbstractGrid::rowAxis() {
    if (!m_rowAxis) {
        m_rowAxis = std::make_unique<GridAxisFixed>();
        m_rowAxis->setLineWidth(1);
    }
    return m_rowAxis.get();
}

void AbstractGrid::setColumnAxis(GridAxis* axis) {
    if (axis == m_columnAxis.get()) return;
    m_columnAxis.reset(axis);
    fitAxes();
}

void AbstractGrid::setDefaultRenderer(IGridCellRenderer* renderer, bool own) {
    if (!renderer) return;
    m_defaultRendererRef = own ? RCPtr<IGridCellRenderer>(renderer) : RCPtr<IGridCellRenderer>();
    m_defaultRenderer = renderer;
    refresh();
}

void AbstractGrid::setDefaultAlignment(int alignment) {
    m_defaultAlignment = alignment;
    refresh();
}

void AbstractGrid::setVerticalAlignment(int alignment) {
    m_verticalAlignment = alignment;
    refresh();
}

int AbstractGrid::columnAlignment(int column) const {
    if (column >= 0 && column < int(m_columnAlignments.size()) && m_columnAlignments[column] >= 0)
        return m_columnAlignments[column];
    return m_defaultAlignment;
}

void AbstractGrid::setColumnAlignment(int column, int alignment) {
    if (column < 0) return;
    if (int(m_columnAlignments.size()) <= column) m_columnAlignments.resize(column + 1, -1);
    m_columnAlignments[column] = alignment;
    if (GridHeader* header = m_columnHeader.get()) header->setSectionAlignment(column, alignment);
    refresh();
}

void AbstractGrid::setColWidth(int column, float width) {
    const float minimum = std::max(0.0f, columnAxis()->minimumSize());
    const bool raised = width < minimum;
    if (raised) width = minimum;
    const float old = columnAxis()->size(column);
    const bool acted = columnAxis()->setSize(column, width) && std::fabs(width - old) > 0.0001f;
    if (acted) {
        onColumnResize(column);
        relayout();
    }
    if (acted || raised) pushColumnSizesLater();
}

void AbstractGrid::pushColumnSizesLater() {
    GuardedPtr<AbstractGrid> self(this);
    postDelegate([self] {
        AbstractGrid* grid = self.get();
        if (grid && grid->m_columnHeader.get()) grid->pushSizesToHeader(grid->m_columnHeader.get(), grid->columnAxis());
    });
}

void AbstractGrid::resizeColumnFromHeader(int column, float width) {
    const float minimum = std::max(0.0f, columnAxis()->minimumSize());
    const float old = columnAxis()->size(column);
    width = std::max(minimum, width);
    const int last = columnCount() - 1;
    if (m_stretchColumn == column || (m_stretchColumn == -2 && column == last)) {
        if (column == last) return;
        // The last column gives up what the stretch column gains; the stretch
        // column takes it when it is refitted.
        const float lastWidth = columnAxis()->size(last) - float(int(width) - int(old));
        if (lastWidth <= 0.0f) return;
        width = std::max(minimum, lastWidth);
        column = last;
    }
    setColWidth(column, width);
}

void AbstractGrid::setRowHeight(int row, float height) {
    height = std::max(0.0f, height);
    if (height == rowAxis()->size(row)) return;
    rowAxis()->setSize(row, height);
    onRowResize(row);
    relayout();
}

void AbstractGrid::setDefaultRowHeight(float height) {
    int unitX = 0, unitY = 0;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    SetScrollRate(unitX, std::max(1, int(height)));
    rowAxis()->storeDefaultSize(height);
    relayout();
}

void AbstractGrid::applyRendererRowHeight() {
    if (m_defaultRenderer) setDefaultRowHeight(float(m_defaultRenderer->preferredHeight(this)));
}

void AbstractGrid::setStretchColumn(int column) {
    m_stretchColumn = column;
    stretchColumnToFit(column);
}

void AbstractGrid::stretchColumnToFit(int column) {
    if (column == -2) column = columnCount() - 1;
    if (column < 0 || column >= columnCount()) return;
    GridAxis* axis = columnAxis();
    const int line = axis->lineWidth();
    int others = 0;
    for (int i = 0; i < axis->count(); ++i)
        if (i != column) others += int(axis->size(i)) + line;
    const int width = std::max(5, m_viewport->GetClientSize().x - line - others);
    setColWidth(column, float(width));
    layoutChildren();
    updateVirtualSize();
}

void AbstractGrid::setRowCount(int n) {
    rowAxis()->setCount(n);
    relayout();
}

void AbstractGrid::setColumnCount(int n) {
    columnAxis()->setCount(n);
    relayout();
}

// ---- options -----------------------------------------------------------------------------

void AbstractGrid::setEllipsize(bool on) {
    m_ellipsize = on;
    refresh();
}

void AbstractGrid::setAlternateRows(bool on) {
    m_alternateRows = on;
    refresh();
}

void AbstractGrid::setGreyed(bool on) {
    m_greyed = on;
    refresh();
}

void AbstractGrid::setGreyWhenDisabled(bool on) {
    m_greyWhenDisabled = on;
    refresh();
}

void AbstractGrid::setDimSelectionUnfocused(bool on) {
    m_dimSelectionUnfocused = on;
    refresh();
}

void AbstractGrid::setHotCell(int row, int column) {
    if (row == m_hotRow && column == m_hotColumn) return;
    ModelSelection cells;
    if (m_hotRow >= 0) cells.add(ModelIndex(m_hotRow, kWholeRow));
    if (row >= 0) cells.add(ModelIndex(row, kWholeRow));
    m_hotRow = row;
    m_hotColumn = column;
    if (!cells.isEmpty()) refreshCells(cells);
}

void AbstractGrid::setLineColour(const SmartColour& colour) {
    m_lineColour = colour;
    relayout();
}

void AbstractGrid::setTextColour(const SmartColour& colour) {
    m_textColour = colour;
    refresh();
}

void AbstractGrid::setBackgroundColour(const SmartColour& colour) {
    if (&colour != &m_backgroundColour) m_backgroundColour = colour;
    const wxColour value = toWxColour(m_backgroundColour);
    wxWindow::SetBackgroundColour(value);
    if (m_viewport) m_viewport->wxWindow::SetBackgroundColour(value);
    refresh();
}

bool AbstractGrid::greyingApplies() const { return m_greyWhenDisabled && (!IsThisEnabled() || m_greyed); }

// ---- toolkit overrides --------------------------------------------------------------------

bool AbstractGrid::SetFont(const wxFont& font) {
    // The toolkit compares a font with the window's own copy by measuring
    // both on a screen DC: a popup that sets its font at every showing paid
    // that twice a keystroke. The very font object given last is the font
    // the grid has.
    bool changed = false;
    if (!font.IsOk() || !font.IsSameAs(m_givenFont)) {
        changed = ScrolledWindow::SetFont(font);
        if (m_viewport) m_viewport->SetFont(font);
        m_givenFont = font;
    }
    if (m_autoRowHeight) applyRendererRowHeight();
    refresh();
    return changed;
}

bool AbstractGrid::SetForegroundColour(const wxColour& colour) {
    setTextColour(SmartColour(toRgba(colour)));
    return true;
}

bool AbstractGrid::SetBackgroundColour(const wxColour& colour) {
    setBackgroundColour(SmartColour(toRgba(colour)));
    return true;
}

bool AbstractGrid::Enable(bool enable) {
    const bool changed = ScrolledWindow::Enable(enable);
    refresh();
    return changed;
}

bool AbstractGrid::HasFocus() const {
    const wxWindow* focus = wxWindow::FindFocus();
    return focus && (focus == this || focus == m_viewport);
}

namespace {

// The running modal dialog; null when none runs. The innermost one when
// they nest: only it takes input.
wxWindow* runningModalDialog() {
    wxWindow* found = nullptr;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) found = dialog;
    return found;
}

}  // namespace

void AbstractGrid::onFocusChanged(wxWindow* lost, wxWindow* now) {
    const auto holds = [this](const wxWindow* window) {
        for (const wxWindow* w = window; w; w = w->GetParent())
            if (w == this) return true;
        return false;
    };
    // GTK names no window when the focus goes to another top-level window.
    // A dialog that an in-place editor opened (the object picker behind a
    // "..." button) is the editor's own, and the edit must outlive it: while
    // a modal dialog runs, that is where the focus went; and a window of the
    // editor's own that lets the focus go (the dialog hiding as it ends)
    // hands it back to the editor.
    if (!now) now = runningModalDialog();
    if (!now && lost && holds(lost) && wxGetTopLevelParent(lost) != wxGetTopLevelParent(this)) now = lost;
    const bool inside = holds(now);
    if (inside == m_hasFocus) return;
    m_hasFocus = inside;
    refresh();
    if (!inside && m_closeEditorOnFocusLoss) closeEditor(false);
}

wxSize AbstractGrid::DoGetBestSize() const {
    auto* self = const_cast<AbstractGrid*>(this);
    int width = self->columnAxis()->totalSize();
    int height = self->rowAxis()->totalSize();
    if (GridHeader* header = m_rowHeader.get()) width += header->size().x;
    if (GridHeader* header = m_columnHeader.get()) height += header->size().y;
    return wxSize(width, height);
}

wxSize AbstractGrid::GetSizeAvailableForScrollTarget(const wxSize& size) {
    wxSize available = size;
    if (GridHeader* header = m_rowHeader.get()) available.x -= header->size().x;
    if (GridHeader* header = m_columnHeader.get()) available.y -= header->size().y;
    return wxSize(std::max(0, available.x), std::max(0, available.y));
}

// ---- headers and layout --------------------------------------------------------------------

void AbstractGrid::pushSizesToHeader(GridHeader* header, GridAxis* axis) {
    if (!header) return;
    if (axis->isUniform()) {
        header->setUniformSectionSize(axis->defaultSize());
        return;
    }
    const int n = std::min(axis->count(), header->count());
    for (int i = 0; i < n; ++i) header->setSectionSize(i, axis->size(i));
}

void AbstractGrid::setColumnHeader(GridHeader* header) {
    m_columnHeader = header;
    pushSizesToHeader(header, columnAxis());
    layoutChildren();
    if (header) {
        RefCountedGuardedPtr<GridHeader> weak(header);
        columnResized.connect(
            [this, weak](int column, int) {
                if (GridHeader* h = weak.get(); h && h == m_columnHeader.get())
                    h->setSectionSize(column, columnAxis()->size(column));
            },
            this);
    }
    relayout();
}

void AbstractGrid::setRowHeader(GridHeader* header) {
    m_rowHeader = header;
    pushSizesToHeader(header, rowAxis());
    layoutChildren();
    if (header) {
        RefCountedGuardedPtr<GridHeader> weak(header);
        rowResized.connect(
            [this, weak](int row, int) {
                if (GridHeader* h = weak.get(); h && h == m_rowHeader.get())
                    h->setSectionSize(row, rowAxis()->size(row));
            },
            this);
    }
    relayout();
}

wxRect AbstractGrid::innerClientRect() const {
    const wxSize client = GetClientSize();
    if (!drawsThemedFrame()) return wxRect(client);
    return wxRect(1, 1, std::max(0, client.x - 2), std::max(0, client.y - 2));
}

void AbstractGrid::setThemedBorder(bool on) {
    if (on == m_themedBorder) return;
    m_themedBorder = on;
    layoutChildren();
    fitAxes();
    Refresh();
}

void AbstractGrid::layoutChildren() {
    if (!m_viewport) return;
    const wxRect inner = innerClientRect();
    const wxSize client = inner.GetSize();
    GridHeader* columnHeader = m_columnHeader.get();
    GridHeader* rowHeader = m_rowHeader.get();
    const int left = rowHeader ? rowHeader->size().x : 0;
    const int top = columnHeader ? columnHeader->size().y : 0;
    const wxRect view(inner.x + left, inner.y + top, std::max(0, client.x - left), std::max(0, client.y - top));
    int x = 0, y = 0;
    scrollPosition(x, y);
    if (columnHeader) {
        columnHeader->setGeometry(wxRect(view.x, inner.y, view.width, top));
        columnHeader->setScrollOffset(x);
    }
    if (rowHeader) {
        rowHeader->setGeometry(wxRect(inner.x, view.y, left, view.height));
        rowHeader->setScrollOffset(y);
    }
    m_viewport->SetSize(view, wxSIZE_USE_EXISTING);
}

void AbstractGrid::updateVirtualSize() {
    if (m_viewport) m_viewport->SetVirtualSize(columnAxis()->totalSize(), rowAxis()->totalSize());
    AdjustScrollbars();
    applyScrollBarPolicy();
}

void AbstractGrid::fitAxes() {
    const wxSize client = innerClientRect().GetSize();
    int width = client.x, height = client.y;
    if (GridHeader* header = m_rowHeader.get()) width -= header->size().x;
    if (GridHeader* header = m_columnHeader.get()) height -= header->size().y;
    columnAxis()->setLength(std::max(0, width));
    rowAxis()->setLength(std::max(0, height));
    const int totalWidth = columnAxis()->totalSize();
    const int totalHeight = rowAxis()->totalSize();
    updateVirtualSize();
    if (totalWidth != m_lastTotalWidth || totalHeight != m_lastTotalHeight) {
        m_lastTotalWidth = totalWidth;
        m_lastTotalHeight = totalHeight;
        refresh();
        pushSizesToHeader(m_columnHeader.get(), columnAxis());
        pushSizesToHeader(m_rowHeader.get(), rowAxis());
    }
}

void AbstractGrid::onSize(wxSizeEvent& event) {
    event.Skip();
    wxWindowUpdateLocker lock(this);
    layoutChildren();
    stretchColumnToFit(m_stretchColumn);
    fitAxes();
    layoutChildren();
    // The frame runs along the edge, which moved.
    if (drawsThemedFrame()) Refresh();
}

void AbstractGrid::relayout() {
    if (m_freezeCount > 0) return;
    refresh();
    pushSizesToHeader(m_columnHeader.get(), columnAxis());
    stretchColumnToFit(m_stretchColumn);
    updateVirtualSize();
    Refresh();
}

void AbstractGrid::freeze(bool on) {
    if (on)
        ++m_freezeCount;
    else if (m_freezeCount > 0)
        --m_freezeCount;
}

void AbstractGrid::refresh() {
    m_fullRedraw = true;
    Refresh();
    if (m_viewport) m_viewport->Refresh();
}

void AbstractGrid::refreshCells(const ModelSelection& cells) {
    if (cells.isEmpty()) {
        refresh();
        relayout();
        return;
    }
    refreshRegion(cells);
    if (m_viewport) m_viewport->Refresh();
}

void AbstractGrid::refreshRegion(const ModelSelection& cells) { m_invalidCells.addAll(cells); }

// ---- scrolling and geometry ------------------------------------------------------------------

void AbstractGrid::scrollPosition(int& x, int& y) const {
    int unitX = 0, unitY = 0;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    GetViewStart(&x, &y);
    x *= unitX;
    y *= unitY;
}

void AbstractGrid::onScroll(wxScrollWinEvent& event) {
    HandleOnScroll(event);
    layoutChildren();
    int x = 0, y = 0;
    scrollPosition(x, y);
    scrolled(x, y);
}

bool AbstractGrid::wheelScroll(const wxMouseEvent& event) {
    if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || event.HasAnyModifiers()) return false;
    int unitX = 0, unitY = 0;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    if (unitY < 1 || !m_viewport) return false;
    const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
    m_wheelRemainder += event.GetWheelRotation();
    const int notches = m_wheelRemainder / delta;
    m_wheelRemainder %= delta;
    if (notches == 0) return true;
    // A notch moves no further than the rows shown whole, so every row
    // comes whole into sight on the way: where three rows scroll by while
    // fewer show, a row at the edge is stepped over in both directions.
    const int whole = m_viewport->GetClientSize().y / unitY;
    const int perNotch = std::clamp(whole, 1, std::max(1, event.GetLinesPerAction()));
    int x = 0, y = 0;
    GetViewStart(&x, &y);
    Scroll(x, std::max(0, y - notches * perNotch));
    return true;
}

void AbstractGrid::DoScroll(int x, int y) {
    int oldX = 0, oldY = 0;
    GetViewStart(&oldX, &oldY);
    ScrolledWindow::DoScroll(x, y);
    int newX = 0, newY = 0;
    GetViewStart(&newX, &newY);
    if (newX == oldX && newY == oldY) return;
    layoutChildren();
    int px = 0, py = 0;
    scrollPosition(px, py);
    scrolled(px, py);
}

void AbstractGrid::hitTest(int x, int y, int* row, int* column) {
    int c = columnAxis()->indexAt(x);
    int r = rowAxis()->indexAt(y);
    const bool inside = r >= 0 && r < rowCount();
    while (inside && c > 0 && c < columnCount() && columnSpan(r, c) == 0) --c;
    while (c >= 0 && c < columnCount() && r > 0 && r < rowCount() && rowSpan(r, c) == 0) --r;
    if (row) *row = r;
    if (column) *column = c;
}

wxRect AbstractGrid::cellRect(int row, int column) {
    GridAxis* columns = columnAxis();
    GridAxis* rows = rowAxis();
    const int x = columns->offset(std::max(column, 0));
    const int y = rows->offset(std::max(row, 0));
    const int width = columns->offset(column + columnSpan(row, column)) - columns->lineWidth() - x;
    const int height = rows->offset(row + rowSpan(row, column)) - rows->lineWidth() - y;
    return wxRect(x, y, width, height);
}

wxRect AbstractGrid::clientCellRect(int row, int column) {
    int x = 0, y = 0;
    scrollPosition(x, y);
    wxRect rect = cellRect(row, column);
    rect.Offset(-x, -y);
    return rect;
}

wxRect AbstractGrid::visibleCellRect(int row, int column) {
    const wxRect client(wxPoint(0, 0), m_viewport->GetClientSize());
    return clientCellRect(row, column).Intersect(client);
}

void AbstractGrid::visibleRows(int& first, int& last) {
    int x = 0, y = 0;
    scrollPosition(x, y);
    first = rowAxis()->indexAt(y);
    last = rowAxis()->indexAt(y + m_viewport->GetClientSize().y - 1);
    if (last >= rowCount()) last = rowCount() - 1;
}

void AbstractGrid::ensureVisible(int row, int column) {
    int unitX = 0, unitY = 0;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    const wxSize client = m_viewport->GetClientSize();
    const wxRect cell = cellRect(row, column);
    int viewX = 0, viewY = 0;
    GetViewStart(&viewX, &viewY);
    int newX = viewX, newY = viewY;
    const int visibleWidth = std::min(client.x, cell.width);
    const int visibleHeight = std::min(client.y, cell.height);
    if (unitX > 0) {
        const int left = viewX * unitX;
        if (cell.x + visibleWidth > left + client.x)
            newX = int(std::ceil(double(columnAxis()->lineWidth() + cell.x + visibleWidth - client.x) / unitX));
        else if (cell.x < left)
            newX = cell.x / unitX;
    }
    if (unitY > 0) {
        const int top = viewY * unitY;
        if (cell.y + visibleHeight > top + client.y)
            newY = int(std::ceil(double(rowAxis()->lineWidth() + cell.y + visibleHeight - client.y) / unitY));
        else if (cell.y < top)
            newY = cell.y / unitY;
    }
    if (newX == viewX && newY == viewY) return;
    Scroll(newX, newY);
    refresh();
}

void AbstractGrid::scrollTo(int x, int y) {
    int unitX = 0, unitY = 0;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    Scroll(unitX > 0 ? x / unitX : 0, unitY > 0 ? y / unitY : 0);
}

void AbstractGrid::scrollToBottom() {
    int x = 0, y = 0;
    scrollPosition(x, y);
    scrollTo(x, m_viewport->GetVirtualSize().y);
}

bool AbstractGrid::isScrolledToBottom() {
    int unitX = 0, unitY = 0;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    int viewX = 0, viewY = 0;
    GetViewStart(&viewX, &viewY);
    return viewY * unitY >= m_viewport->GetVirtualSize().y - m_viewport->GetClientSize().y - unitY;
}

// ---- model-free defaults ------------------------------------------------------------------------

String AbstractGrid::cellText(int, int) { return String(); }

int AbstractGrid::columnSpan(int, int column) { return column < 0 ? columnCount() : 1; }

int AbstractGrid::rowSpan(int row, int) { return row < 0 ? rowCount() : 1; }

int AbstractGrid::cellState(int row, int column) {
    if (!m_trackHotCell || row < 0 || row != m_hotRow) return 0;
    // Row selection highlights the whole row under the mouse.
    return (m_selectionUnit == 1 || column == m_hotColumn) ? kCellHot : 0;
}

ModelIndex AbstractGrid::index(int row, int column) { return ModelIndex(row, column & 0x7fffffff); }

// ---- colours --------------------------------------------------------------------------------------

void AbstractGrid::cellColours(GridCellRenderInfo& info, wxColour* background, wxColour* text) {
    const bool selected = info.flags & kCellSelected;
    const bool hot = info.flags & kCellHot;
    const bool disabled = info.flags & kCellDisabled;
    wxColour bg, fg;
    if (greyingApplies()) {
        if (selected && !m_hideSelectionUnfocused) {
            bg = toWxColour(m_greyedSelectedColour);
            fg = toWxColour(m_greyedSelectedTextColour);
        } else {
            bg = toWxColour(m_greyedColour);
            fg = toWxColour(m_greyedTextColour);
        }
    } else {
        const wxColour base =
            (m_alternateRows && (info.row & 1)) ? toWxColour(m_alternateColour) : toWxColour(m_backgroundColour);
        bg = base;
        fg = toWxColour(m_textColour);
        if (selected) {
            fg = toWxColour(m_selectedTextColour);
            if (m_hasFocus || !m_dimSelectionUnfocused) {
                bg = toWxColour(m_selectedColour);
            } else if (m_hideSelectionUnfocused) {
                bg = toWxColour(m_backgroundColour);
                fg = toWxColour(m_textColour);
            } else {
                bg = mix(toWxColour(m_backgroundColour), toWxColour(m_selectedColour));
            }
        }
        if (disabled) fg = selected ? toWxColour(m_greyedSelectedTextColour) : toWxColour(m_greyedTextColour);
        if (hot) bg = bg == base ? mix(bg, toWxColour(m_selectedColour)) : mix(bg, base);
    }
    if (background) *background = opaque(bg);
    if (text) *text = opaque(fg);
}

// ---- painting ----------------------------------------------------------------------------------------

void AbstractGrid::onViewportPaint() {
    applyScrollBarPolicy();
    wxPaintDC target(m_viewport);
    wxMemoryDC memory;
    int x = 0, y = 0;
    scrollPosition(x, y);
    paintBuffer(memory);
    if (!memory.IsOk()) return;
    // The headers were invalidated with the scroll that brought this paint;
    // they draw in the same frame. Forcing their paint from inside this one
    // nests one draw in another, which GTK 3 does not survive.
    blitBuffer(memory, target);
}

void AbstractGrid::blitBuffer(wxMemoryDC& source, wxPaintDC& target) {
    source.SetDeviceOrigin(0, 0);
    const wxSize size = m_viewport->GetClientSize();
    target.Blit(0, 0, size.x + 1, size.y + 1, &source, 0, 0, wxCOPY);
}

void AbstractGrid::ensureBitmap(int width, int height, bool keepContent) {
    if (m_backingBitmap.IsOk() && width <= m_bitmapWidth && height <= m_bitmapHeight) return;
    const int newWidth = std::max({width, m_bitmapWidth, 1});
    const int newHeight = std::max({height, m_bitmapHeight, 1});
    wxBitmap bitmap;
    bitmap.CreateWithDIPSize(wxSize(newWidth, newHeight), m_viewport->GetDPIScaleFactor(), 32);
    if (keepContent && m_backingBitmap.IsOk()) {
        wxMemoryDC from(m_backingBitmap);
        wxMemoryDC to(bitmap);
        to.Blit(0, 0, m_bitmapWidth, m_bitmapHeight, &from, 0, 0, wxCOPY);
    }
    m_backingBitmap = bitmap;
    m_bitmapWidth = newWidth;
    m_bitmapHeight = newHeight;
}

void AbstractGrid::selectBitmap(wxMemoryDC& dc) {
    dc.SelectObject(m_backingBitmap);
    if (!dc.IsOk()) return;
    const bool grey = greyingApplies();
    dc.SetBackground(wxBrush(grey ? toWxColour(m_greyedColour) : toWxColour(m_backgroundColour)));
    dc.SetTextForeground(grey ? toWxColour(m_greyedTextColour) : toWxColour(m_textColour));
    dc.SetFont(m_viewport->GetFont());
}

void AbstractGrid::paintBuffer(wxMemoryDC& dc) {
    int x = 0, y = 0;
    scrollPosition(x, y);
    const wxSize client = m_viewport->GetClientSize();
    const int w = client.x, h = client.y;
    const int dx = x - m_paintedScrollX, dy = y - m_paintedScrollY;

    if (m_freezeCount >= 1) {
        // The viewport keeps showing what was painted last.
        if (m_backingBitmap.IsOk()) selectBitmap(dc);
        return;
    }
    if (m_fullRedraw || !m_hasBackingSize || std::abs(dx) >= w || std::abs(dy) >= h) {
        m_fullRedraw = true;
        ensureBitmap(w, h, false);
        m_backingSize = wxSize(w, h);
        m_hasBackingSize = true;
        selectBitmap(dc);
        dc.SetDeviceOrigin(-x, -y);
        paintArea(dc, wxRect(x, y, w + 1, h + 1));
    } else {
        // A viewport that grew keeps what it had; the bitmap grows first, so
        // that the shift below works in the new size.
        ensureBitmap(w, h, true);
        selectBitmap(dc);
        // What was painted, where it lands in the viewport now: shifted by
        // the scroll, clipped to the viewport. The rest is painted anew.
        const wxRect painted(0, 0, m_backingSize.x, m_backingSize.y);
        wxRect kept = painted.Intersect(wxRect(dx, dy, m_backingSize.x, m_backingSize.y));
        if (dx != 0 || dy != 0) {
            // Shift what is already painted; only the uncovered strips are
            // new. Only the painted pixels that stay in view are copied: a
            // page scroll keeps a strip, not the whole picture.
            if (!kept.IsEmpty()) {
                wxBitmap copy = m_backingBitmap.GetSubBitmap(kept);
                wxMemoryDC from(copy);
                dc.SetDeviceOrigin(0, 0);
                dc.Blit(kept.x - dx, kept.y - dy, kept.width, kept.height, &from, 0, 0, wxCOPY);
            }
        }
        kept.Offset(-dx, -dy);
        kept.Intersect(wxRect(0, 0, w, h));
        dc.SetDeviceOrigin(-x, -y);
        if (!m_invalidCells.isEmpty() && !kept.IsEmpty()) paintArea(dc, wxRect(kept.x + x, kept.y + y, kept.width, kept.height));
        if (kept != wxRect(0, 0, w, h)) {
            // Strips above and below the kept pixels run the viewport's
            // width; those beside them, the kept pixels' height. A scroll
            // right after the viewport grew uncovers both the scroll's
            // strip and the growth's, and what lies between them.
            m_fullRedraw = true;
            if (kept.IsEmpty()) {
                paintArea(dc, wxRect(x, y, w, h));
            } else {
                if (kept.y > 0) paintArea(dc, wxRect(x, y, w, kept.y));
                if (kept.GetBottom() < h - 1) paintArea(dc, wxRect(x, y + kept.GetBottom() + 1, w, h - 1 - kept.GetBottom()));
                if (kept.x > 0) paintArea(dc, wxRect(x, y + kept.y, kept.x, kept.height));
                if (kept.GetRight() < w - 1)
                    paintArea(dc, wxRect(x + kept.GetRight() + 1, y + kept.y, w - 1 - kept.GetRight(), kept.height));
            }
        }
        m_backingSize = wxSize(w, h);
    }
    m_paintedScrollX = x;
    m_paintedScrollY = y;
    m_fullRedraw = false;
}

void AbstractGrid::paintArea(wxDC& dc, const wxRect& rect) {
    dc.DestroyClippingRegion();
    dc.SetClippingRegion(rect);
    if (m_fullRedraw) {
        dc.SetBrush(dc.GetBackground());
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(rect);
        // Grid lines lie outside the cells' rectangles, so a cell still
        // shows the fill where its renderer would paint it again.
        m_areaColour = dc.GetBackground().GetColour();
        m_areaFilled = m_areaColour.IsOk() && m_areaColour.Alpha() == wxALPHA_OPAQUE;
    }
    paintGridLines(dc, rect);
    if (m_fullRedraw || !m_invalidCells.isEmpty()) paintInvalidCells(dc, rect);
    m_areaFilled = false;
    paintOverlay(dc, rect);
    dc.DestroyClippingRegion();
}

void AbstractGrid::paintGridLines(wxDC& dc, const wxRect& rect) {
    GridAxis* columns = columnAxis();
    GridAxis* rows = rowAxis();
    if (columns->count() == 0 || rows->count() == 0) return;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(toWxColour(m_lineColour)));
    const int columnTotal = columns->totalSize();
    const int rowTotal = rows->totalSize();
    if (const int line = columns->lineWidth(); line > 0) {
        // A line sits just before its column's offset: an area ending on
        // that pixel draws it too (a one-line scroll paints such a strip).
        for (int j = std::max(1, columns->indexAt(rect.x));
             j < columns->count() && columns->offset(j) - line <= rect.GetRight(); ++j)
            dc.DrawRectangle(columns->offset(j) - line, rect.y, line, rowTotal - rect.y);
        if (columnTotal - line >= rect.x && columnTotal - line <= rect.GetRight())
            dc.DrawRectangle(columnTotal - line, rect.y, line, rowTotal - rect.y);
    }
    if (const int line = rows->lineWidth(); line > 0) {
        for (int i = std::max(1, rows->indexAt(rect.y)); i < rows->count() && rows->offset(i) - line <= rect.GetBottom();
             ++i)
            dc.DrawRectangle(rect.x, rows->offset(i) - line, columnTotal - rect.x, line);
        if (rowTotal - line >= rect.y && rowTotal - line <= rect.GetBottom())
            dc.DrawRectangle(rect.x, rowTotal - line, columnTotal - rect.x, line);
    }
}

bool AbstractGrid::isInvalid(int row, int column) const {
    return m_invalidCells.contains(ModelIndex(row, column)) || m_invalidCells.contains(ModelIndex(row, kWholeRow));
}

void AbstractGrid::paintCells(wxDC& dc, const wxRect& rect, bool all) {
    GridAxis* columns = columnAxis();
    GridAxis* rows = rowAxis();
    const int rowCount = rows->count(), columnCount = columns->count();
    // Each cell is clipped to its rectangle inside rect. Through Cairo that is
    // a saved state around the cell; the toolkit's clipping region would be
    // torn down and built again (with its pen and brush) for every cell.
    cairo_t* cr = cairoContextOf(dc);
    for (int r = std::max(0, rows->indexAt(rect.y)); r < rowCount && rows->offset(r) <= rect.GetBottom(); ++r) {
        for (int c = std::max(0, columns->indexAt(rect.x)); c < columnCount && columns->offset(c) <= rect.GetRight();
             ++c) {
            if (columnSpan(r, c) == 0 || rowSpan(r, c) == 0) {
                if (!all) m_invalidCells.remove(ModelIndex(r, c));
                continue;
            }
            if (all || isInvalid(r, c)) {
                const wxRect cell = cellRect(r, c);
                const wxRect clip = cell.Intersect(rect);
                if (cr) {
                    cairo_save(cr);
                    cairo_new_path(cr);
                    cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
                    cairo_clip(cr);
                } else {
                    dc.DestroyClippingRegion();
                    dc.SetClippingRegion(clip);
                }
                GridCellRenderInfo info(this, &dc, cell, r, c, cellState(r, c));
                if (all && m_areaFilled && columnSpan(r, c) == 1 && rowSpan(r, c) == 1) info.areaColour = &m_areaColour;
                drawCell(info);
                if (cr) cairo_restore(cr);
                if (!all) m_invalidCells.remove(ModelIndex(r, c));
            }
        }
        if (!all) {
            m_invalidCells.remove(ModelIndex(r, kWholeRow));
            if (!m_fullRedraw && m_invalidCells.isEmpty()) break;
        }
    }
    dc.DestroyClippingRegion();
    dc.SetClippingRegion(rect);
}

void AbstractGrid::paintAllCells(wxDC& dc, const wxRect& rect) { paintCells(dc, rect, true); }

void AbstractGrid::paintInvalidCells(wxDC& dc, const wxRect& rect) {
    const bool all = m_fullRedraw;
    paintCells(dc, rect, all);
    m_invalidCells.clear();
}

}  // namespace vorn::gui::wx
