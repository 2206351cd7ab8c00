// The abstract grid's mouse and keyboard handling and in-place editing.
#include "framework/gui/grids/AbstractGrid.h"

#include "framework/core/MessageDelegate.h"
#include "framework/gui/controls/WindowLifetime.h"

#include <wx/dcclient.h>
#include <wx/weakref.h>
#include <wx/settings.h>
#include <wx/tooltip.h>
#include <wx/uiaction.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace vorn::gui::wx {

namespace {

// The last double click of the process, for slow-click editing.
struct LastDoubleClick {
    std::chrono::steady_clock::time_point time{};
    wxPoint position{-100000, -100000};
    bool valid = false;
} g_lastDoubleClick;

bool continuesDoubleClick(const wxPoint& position) {
    if (!g_lastDoubleClick.valid) return false;
    const int dx = std::abs(position.x - g_lastDoubleClick.position.x);
    const int dy = std::abs(position.y - g_lastDoubleClick.position.y);
    if (dx > wxSystemSettings::GetMetric(wxSYS_DCLICK_X) || dy > wxSystemSettings::GetMetric(wxSYS_DCLICK_Y))
        return false;
    int ms = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
    if (ms <= 0) ms = 500;
    return std::chrono::steady_clock::now() - g_lastDoubleClick.time <= std::chrono::milliseconds(ms);
}

bool isPress(const wxMouseEvent& e) {
    return e.ButtonDown() && !e.ButtonDClick();
}

}  // namespace

// ---- mouse ---------------------------------------------------------------------

void AbstractGrid::onMouseEvent(wxMouseEvent& event) { onMouseEventImpl(event); }

bool AbstractGrid::trackEdges(int x, int y) {
    m_columnEdgeHot = m_rowEdgeHot = false;
    GridAxis* columns = columnAxis();
    GridAxis* rows = rowAxis();
    const int columnLine = columns->lineWidth();
    if (x > columnLine + 3 && std::abs(columns->snapPosition(x) - x) <= 3) {
        const int index = columns->indexAt(columns->snapPosition(x) + columnLine) - 1;
        if (index >= 0 && columns->isResizable(index)) {
            m_viewport->SetCursor(wxCursor(wxCURSOR_SIZEWE));
            m_columnEdgeHot = true;
            m_resizeIndex = index;
            return true;
        }
    }
    const int rowLine = rows->lineWidth();
    if (y > rowLine + 3 && std::abs(rows->snapPosition(y) - y) <= 3) {
        const int index = rows->indexAt(rows->snapPosition(y) + rowLine) - 1;
        if (index >= 0 && rows->isResizable(index)) {
            m_viewport->SetCursor(wxCursor(wxCURSOR_SIZENS));
            m_rowEdgeHot = true;
            m_resizeIndex = index;
            return true;
        }
    }
    return false;
}

void AbstractGrid::onMouseEventImpl(wxMouseEvent& e) {
    GuardedPtr<AbstractGrid> self(this);
    int sx = 0, sy = 0;
    scrollPosition(sx, sy);
    const int x = e.GetX() + sx, y = e.GetY() + sy;
    int row = -1, column = -1;
    hitTest(x, y, &row, &column);

    if (m_showToolTips && row >= 0 && column >= 0 && (row != m_tipRow || column != m_tipColumn) &&
        row < rowCount() && column < columnCount()) {
        m_viewport->UnsetToolTip();
        m_viewport->SetToolTip(cellToolTip(row, column));
        m_tipRow = row;
        m_tipColumn = column;
    }

    GridCellEvent cell;
    cell.x = x;
    cell.y = y;
    cell.event = &e;
    cell.column = std::clamp(column, 0, std::max(0, columnCount() - 1));
    cell.row = std::clamp(row, 0, std::max(0, rowCount() - 1));
    const bool inColumns = column >= 0 && column < columnCount();
    const bool inRows = row >= 0 && row < rowCount();
    const int hotRow = inRows && inColumns ? row : -1;
    const int hotColumn = inRows && inColumns ? column : -1;

    if (e.Leaving()) {
        if (m_hotRow >= 0 || m_hotColumn >= 0) {
            const int oldRow = m_hotRow, oldColumn = m_hotColumn;
            m_hotRow = m_hotColumn = -1;
            onHotCellLeft(oldRow, oldColumn);
            if (!self.get()) return;
        }
        m_viewport->SetCursor(wxNullCursor);
        return;
    }
    if (hotRow != m_hotRow || hotColumn != m_hotColumn) {
        const int oldRow = m_hotRow, oldColumn = m_hotColumn;
        if (oldRow >= 0 || oldColumn >= 0) {
            onHotCellLeft(oldRow, oldColumn);
            if (!self.get()) return;
        }
        m_hotRow = hotRow;
        m_hotColumn = hotColumn;
        if (hotRow != -1 || hotColumn != -1) {
            onHotCellChanged(cell);
            if (!self.get()) return;
        }
    }

    const bool wheel = e.GetEventType() == wxEVT_MOUSEWHEEL;
    if (!wheel) {
        if (isPress(e) || e.ButtonDClick()) {
            if (!m_viewport->HasCapture()) m_viewport->CaptureMouse();
            m_viewport->SetFocus();
        } else if (e.ButtonUp() && m_viewport->HasCapture()) {
            m_viewport->ReleaseMouse();
        }

        if (e.Moving() || e.Dragging()) {
            if (e.Moving()) trackEdges(x, y);
            const bool edge = m_columnEdgeHot || m_rowEdgeHot;
            if ((edge && e.LeftIsDown()) || (m_pressedOnCell && e.LeftIsDown())) {
                if (!m_viewport->HasCapture()) m_viewport->CaptureMouse();
            } else {
                if (m_viewport->HasCapture()) m_viewport->ReleaseMouse();
                if (!edge) m_viewport->SetCursor(wxNullCursor);
            }
        } else {
            if (e.LeftUp()) {
                m_pressedOnCell = false;
                if (m_viewport->HasCapture()) m_viewport->ReleaseMouse();
            }
            if (isPress(e)) {
                if (e.LeftDown() && m_columnEdgeHot) {
                    m_resizeStartPos = x;
                    m_resizeStartSize = int(columnAxis()->size(m_resizeIndex));
                } else if (e.LeftDown() && m_rowEdgeHot) {
                    m_resizeStartPos = y;
                    m_resizeStartSize = int(rowAxis()->size(m_resizeIndex));
                } else {
                    const bool outside = !wxRect(m_viewport->GetClientSize()).Contains(e.GetPosition());
                    if (!(e.RightDown() && outside)) {
                        if (e.LeftDown()) m_pressedOnCell = true;
                        cellMouseDown(cell);
                        if (!self.get()) return;
                        onCellMouseDown(cell);
                        if (!self.get()) return;
                    }
                }
            }
            if (e.ButtonDClick()) {
                m_pressedOnCell = false;
                if (m_viewport->HasCapture()) m_viewport->ReleaseMouse();
                cellDoubleClicked(cell);
                if (!self.get()) return;
                onCellDoubleClick(cell);
                if (!self.get()) return;
            }
        }
    }

    // A click is a press and a release on the same cell.
    if (e.LeftDown()) {
        m_pressedRow = cell.row;
        m_pressedColumn = cell.column;
        m_pressedValid = true;
    } else if (m_pressedValid && (cell.row != m_pressedRow || cell.column != m_pressedColumn)) {
        m_pressedValid = false;
    }
    if (e.LeftUp()) {
        const bool click = m_pressedValid && cell.row == m_pressedRow && cell.column == m_pressedColumn;
        m_pressedValid = false;
        onCellMouseUp(cell);
        if (!self.get()) return;
        if (click) {
            onCellClick(cell);
            if (!self.get()) return;
        }
    }

    if (e.Dragging() && e.LeftIsDown()) {
        if ((m_columnEdgeHot || m_rowEdgeHot) && m_resizeIndex >= 0) {
            GridAxis* axis = m_columnEdgeHot ? columnAxis() : rowAxis();
            const int position = m_columnEdgeHot ? x : y;
            const int size = std::max({1, m_resizeStartSize - (m_resizeStartPos - position), int(axis->minimumSize())});
            axis->setSize(m_resizeIndex, float(size));
            if (m_columnEdgeHot)
                onColumnResize(m_resizeIndex);
            else
                onRowResize(m_resizeIndex);
            if (!self.get()) return;
            relayout();
            m_viewport->Update();
        } else if (m_pressedOnCell) {
            startDrag(cell);
        }
    }
}

void AbstractGrid::startDrag(GridCellEvent& cell) {
    GuardedPtr<AbstractGrid> self(this);
    m_dragging = true;
    const wxSize client = m_viewport->GetClientSize();
    const wxPoint p = cell.event ? cell.event->GetPosition() : wxPoint();
    if (!m_dragSelectEnabled || wxRect(client).Contains(p)) {
        m_dragRow = cell.row;
        m_dragColumn = cell.column;
        onCellDrag(cell);
        if (!self.get()) return;
        ensureVisible(cell.row, cell.column);
        return;
    }
    // Outside the viewport the drag cell keeps the coordinate on the side
    // the pointer left and follows the other one; the auto scroller moves it.
    m_hasDragEvent = true;
    m_dragPosition = wxPoint(cell.x, cell.y);
    if (p.x >= 0 && p.x < client.x) m_dragColumn = cell.column;
    if (p.y >= 0 && p.y < client.y) m_dragRow = cell.row;
    if (m_dragRow < 0) m_dragRow = cell.row;
    if (m_dragColumn < 0) m_dragColumn = cell.column;
    m_autoScroller.start(this, m_viewport->ClientToScreen(p));
}

void AbstractGrid::autoScrollStep(int, int orientation, int amount) {
    if (!m_hasDragEvent) return;
    const int step = amount > 0 ? 1 : amount < 0 ? -1 : 0;
    if (orientation == wxHORIZONTAL) m_dragColumn += step;
    if (orientation == wxVERTICAL) m_dragRow += step;
    m_dragColumn = std::clamp(m_dragColumn, 0, std::max(0, columnCount() - 1));
    m_dragRow = std::clamp(m_dragRow, 0, std::max(0, rowCount() - 1));
    m_tipRow = m_dragRow;
    m_tipColumn = m_dragColumn;
    GridCellEvent cell;
    cell.row = m_dragRow;
    cell.column = m_dragColumn;
    cell.x = m_dragPosition.x;
    cell.y = m_dragPosition.y;
    GuardedPtr<AbstractGrid> self(this);
    onCellDrag(cell);
    if (!self.get()) return;
    ensureVisible(m_dragRow, m_dragColumn);
}

void AbstractGrid::endMouseTracking() {
    m_autoScroller.stop();
    m_hasDragEvent = false;
    if (m_viewport) m_viewport->SetCursor(wxNullCursor);
    m_pressedOnCell = false;
    m_columnEdgeHot = m_rowEdgeHot = false;
    m_resizeIndex = -1;
    m_dragging = false;
    m_dragRow = m_dragColumn = -1;
}

void AbstractGrid::onCellMouseDown(GridCellEvent& e) {
    m_wasSelectedAtPress = isSelected(e.row, e.column);
    if (e.event && e.event->LeftDown()) {
        const bool slow = (m_editTriggers & EditOnSlowClick) && m_wasSelectedAtPress &&
                          !continuesDoubleClick(e.event->GetPosition());
        if ((m_editTriggers & EditOnClick) || ((m_editTriggers & EditOnClickSelected) && m_wasSelectedAtPress) ||
            slow) {
            beginEdit(e.row, e.column, 1);
            return;
        }
    }
    closeEditor(true);
}

void AbstractGrid::onCellMouseUp(GridCellEvent&) {
    m_autoScroller.stop();
    m_hasDragEvent = false;
    m_dragging = false;
    m_dragRow = m_dragColumn = -1;
}

void AbstractGrid::onCellClick(GridCellEvent& e) {
    GuardedPtr<AbstractGrid> self(this);
    if (selectionCount() < 2 &&
        ((m_editTriggers & EditOnRelease) || ((m_editTriggers & EditOnReleaseSelected) && m_wasSelectedAtPress))) {
        beginEdit(e.row, e.column, 1);
        if (!self.get()) return;
    }
    cellClicked(e);
}

void AbstractGrid::onCellDoubleClick(GridCellEvent& e) {
    GuardedPtr<AbstractGrid> self(this);
    if (m_editTriggers & EditOnDoubleClick) {
        beginEdit(e.row, e.column, 1);
        if (!self.get()) return;
    }
    g_lastDoubleClick.time = std::chrono::steady_clock::now();
    g_lastDoubleClick.position = e.event ? e.event->GetPosition() : wxPoint();
    g_lastDoubleClick.valid = true;
}

void AbstractGrid::onHotCellChanged(GridCellEvent& e) {
    if (!m_trackHotCell) return;
    refreshCells(ModelSelection(ModelIndex(e.row, m_selectionUnit == 1 ? kWholeRow : e.column)));
}

void AbstractGrid::onHotCellLeft(int row, int column) {
    if (!m_trackHotCell || row < 0) return;
    refreshCells(ModelSelection(ModelIndex(row, m_selectionUnit == 1 ? kWholeRow : std::max(column, 0))));
}

void AbstractGrid::onColumnResize(int column) {
    GuardedPtr<AbstractGrid> self(this);
    columnResized(column, int(columnAxis()->size(column)));
    if (!self.get()) return;
    layoutChildren();
    const int stretch = m_stretchColumn == -2 ? columnCount() - 1 : m_stretchColumn;
    if (column == stretch)
        updateVirtualSize();
    else
        stretchColumnToFit(m_stretchColumn);
    positionEditor();
    postDelegate([self] {
        if (AbstractGrid* grid = self.get()) grid->layoutChildren();
    });
}

void AbstractGrid::onRowResize(int row) {
    GuardedPtr<AbstractGrid> self(this);
    rowResized(row, int(rowAxis()->size(row)));
    if (!self.get()) return;
    layoutChildren();
    positionEditor();
}

void AbstractGrid::onContextMenu(wxContextMenuEvent& event) {
    if (contextMenu.hasLiveSlots()) {
        const wxPoint p = ScreenToClient(event.GetPosition());
        contextMenu(p.x, p.y);
        return;
    }
    event.Skip();
}

// ---- keyboard --------------------------------------------------------------------------

void AbstractGrid::onCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && m_editor) {
        closeEditor(false);
        return;
    }
    event.Skip();
}

void AbstractGrid::onKeyDown(wxKeyEvent& event) {
    GuardedPtr<AbstractGrid> self(this);
    const int key = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    switch (key) {
        case WXK_BACK:
        case WXK_DELETE:
        case WXK_NUMPAD_DELETE:
            if (m_deleteKeyEnabled && deleteSelection()) return;
            break;
        case WXK_TAB:
            if (modifiers == wxMOD_NONE || modifiers == wxMOD_SHIFT) {
                if (isCurrentToggleable()) {
                    event.StopPropagation();
                    if (modifiers == wxMOD_SHIFT)
                        moveEditPrevious();
                    else
                        moveEditNext();
                } else if (wxWindow* parent = GetParent()) {
                    wxNavigationKeyEvent navigation;
                    navigation.SetDirection(modifiers != wxMOD_SHIFT);
                    navigation.SetEventObject(this);
                    parent->GetEventHandler()->ProcessEvent(navigation);
                }
                return;
            }
            break;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
        case WXK_F2:
            if (m_editTriggers & EditOnEnter) {
                beginEditCurrent(1);
                return;
            }
            break;
        case WXK_ESCAPE:
            closeEditor(false);
            if (!self.get()) return;
            break;
        case WXK_LEFT:
        case WXK_NUMPAD_LEFT:
            moveCurrent(-1, 0);
            return;
        case WXK_UP:
        case WXK_NUMPAD_UP:
            moveCurrent(0, -1);
            return;
        case WXK_RIGHT:
        case WXK_NUMPAD_RIGHT:
            moveCurrent(1, 0);
            return;
        case WXK_DOWN:
        case WXK_NUMPAD_DOWN:
            moveCurrent(0, 1);
            return;
        case WXK_PAGEUP:
        case WXK_NUMPAD_PAGEUP:
            ScrollPages(-1);
            break;
        case WXK_PAGEDOWN:
        case WXK_NUMPAD_PAGEDOWN:
            ScrollPages(1);
            break;
        default:
            break;
    }
    // Keystroke editing: the key goes again to the editor it opened.
    if (m_editTriggers & EditOnKeystroke) {
        beginEditCurrent(1);
        if (!self.get()) return;
        if (m_editor) {
            m_editor->SetFocus();
            wxUIActionSimulator().Char(key, modifiers);
            return;
        }
    }
    event.Skip();
}

void AbstractGrid::onKeyUp(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_TAB) {
        event.StopPropagation();
        return;
    }
    event.Skip();
}

void AbstractGrid::onNavigationKey(wxNavigationKeyEvent& event) {
    if (!m_editor) {
        event.Skip();
        return;
    }
    if (event.GetDirection())
        moveEditNext();
    else
        moveEditPrevious();
}

// ---- in-place editing -------------------------------------------------------------------

wxWindow* AbstractGrid::beginEdit(int row, int column, int how) {
    if (m_editor && row == m_editRow && column == m_editColumn) {
        if (how == 1) m_editor->SetFocus();
        return m_editor;
    }
    GuardedPtr<AbstractGrid> self(this);
    if (setEditor(nullptr, row, column, false)) {
        if (!self.get()) return nullptr;
        setEditor(createEditorAt(row, column), row, column, how != 0);
    }
    return self.get() ? m_editor : nullptr;
}

bool AbstractGrid::setEditor(wxWindow* editor, int row, int column, bool focus) {
    GuardedPtr<AbstractGrid> self(this);
    wxWindowUpdateLocker lock(m_viewport);
    if (m_editor) closeEditor(true);
    if (!self.get()) return false;
    if (m_editor) {
        // A slot kept the old editor open; the new one is not wanted.
        if (editor && editor != m_editor) editor->Destroy();
        return false;
    }
    m_editRow = row;
    m_editColumn = column;
    m_editor = editor;
    if (editor) {
        editor->Bind(wxEVT_DESTROY, [this, editor, self](wxWindowDestroyEvent& event) {
            event.Skip();
            if (!self.get() || event.GetEventObject() != editor || m_editor != editor) return;
            refreshCells(ModelSelection(ModelIndex(m_editRow, m_editColumn)));
            m_editor = nullptr;
            SetFocus();
        });
        positionEditor();
        if (focus) editor->SetFocus();
    }
    Refresh();
    return true;
}

void AbstractGrid::positionEditor() {
    if (!m_editor || !m_viewport) return;
    wxClientDC dc(m_viewport);
    dc.SetFont(m_viewport->GetFont());
    GridCellRenderInfo info(this, &dc, clientCellRect(m_editRow, m_editColumn), m_editRow, m_editColumn, 0);
    m_editor->SetSize(editorRect(info), wxSIZE_USE_EXISTING);
}

void AbstractGrid::closeEditor(bool commit) {
    if (!m_editor) return;
    refreshRegion(ModelSelection(ModelIndex(m_editRow, m_editColumn)));
    for (wxWindow* focus = wxWindow::FindFocus(); focus; focus = focus->GetParent())
        if (focus == m_editor) {
            m_viewport->SetFocus();
            break;
        }
    wxWindow* editor = m_editor;
    GuardedPtr<AbstractGrid> self(this);
    closeEditorWindow(editor, commit ? CommitEdit : DiscardEdit);
    if (!self.get()) return;
    if (m_viewport) m_viewport->Refresh();
}

void AbstractGrid::closeEditorWindow(wxWindow*& editor, int action) {
    GuardedPtr<AbstractGrid> self(this);
    wxWindow* window = editor;
    // A slot may destroy the editor.
    wxWeakRef<wxWindow> watched(window);
    auto alive = [&] { return watched.get() != nullptr; };
    m_editor = nullptr;
    if (action == CommitEdit) window->TransferDataFromWindow();
    bool handled = false, closed = false;
    if (alive()) {
        editorClosing(window, action, handled, closed);
        if (!self.get()) return;
    }
    if (alive() && !handled) commitEditor(window, m_editRow, m_editColumn);
    editor = nullptr;
}

void AbstractGrid::commitEditor(wxWindow* editor, int, int) { destroyLater(editor); }

bool AbstractGrid::moveEditNext() {
    int row = m_editRow, column = m_editColumn + 1;
    if (column >= columnCount()) {
        column = 0;
        ++row;
    }
    if (row < 0 || row >= rowCount()) return false;
    setSelection(ModelSelection(ModelIndex(row, column)));
    beginEdit(row, column, 1);
    return true;
}

bool AbstractGrid::moveEditPrevious() {
    int row = m_editRow, column = m_editColumn - 1;
    if (column < 0) {
        column = columnCount() - 1;
        --row;
    }
    if (row < 0 || row >= rowCount()) return false;
    setSelection(ModelSelection(ModelIndex(row, column)));
    beginEdit(row, column, 1);
    return true;
}

// ---- type-to-find --------------------------------------------------------------------------

namespace {

// Finds through the grid's selectPrefix; character keys of the viewport go
// to the controller first.
class GridKbdFind : public KbdFindGrid {
public:
    explicit GridKbdFind(AbstractGrid* grid) : m_grid(grid) {}
    ~GridKbdFind() override {
        if (m_bound) unbindCharKeys(m_controller);
    }

    int currentRow() const override { return m_grid->currentRow(); }
    bool findAndSelect(const String& text, int column, int startRow) override {
        return m_grid->selectPrefix(text, column, startRow);
    }
    void bindCharKeys(GridKbdFindController* controller) override {
        if (m_bound) unbindCharKeys(m_controller);
        m_controller = controller;
        m_bound = true;
        m_grid->viewport()->Bind(wxEVT_CHAR, &GridKbdFind::onChar, this);
    }
    void unbindCharKeys(GridKbdFindController*) override {
        if (!m_bound) return;
        m_grid->viewport()->Unbind(wxEVT_CHAR, &GridKbdFind::onChar, this);
        m_bound = false;
        m_controller = nullptr;
    }

private:
    void onChar(wxKeyEvent& event) {
        GuardedPtr<GridKbdFindController> controller(m_controller);
        if (controller.get() && controller->onCharKey(event.GetUnicodeKey() != WXK_NONE ? int(event.GetUnicodeKey())
                                                                                        : event.GetKeyCode(),
                                                      event.GetTimestamp()))
            return;
        event.Skip();
    }

    AbstractGrid* m_grid;
    GridKbdFindController* m_controller = nullptr;
    bool m_bound = false;
};

}  // namespace

KbdFindGrid* AbstractGrid::kbdFindGrid() {
    if (!m_kbdFind) m_kbdFind = std::make_unique<GridKbdFind>(this);
    return m_kbdFind.get();
}

// ---- find by text --------------------------------------------------------------------------

int AbstractGrid::findPrefix(const String& text, int column, int startRow) {
    for (int row = std::max(0, startRow); row < rowCount(); ++row) {
        const String cell = cellText(row, column);
        if (cell.length() >= text.length() && String(cell.Left(text.length())).CmpNoCase(text) == 0) return row;
    }
    return -1;
}

int AbstractGrid::findExact(const String& text, int column, int startRow) {
    for (int row = std::max(0, startRow); row < rowCount(); ++row) {
        wxString cell = cellText(row, column);
        cell.Trim(true);
        if (cell.CmpNoCase(text) == 0) return row;
    }
    return -1;
}

bool AbstractGrid::selectPrefix(const String& text, int column, int startRow) {
    const int row = findPrefix(text, column, startRow);
    if (row < 0) return false;
    setSelection(ModelSelection(ModelIndex(row, column)));
    scrollToCurrent();
    SetFocus();
    return true;
}

int AbstractGrid::selectExact(const String& text, int column, int startRow) {
    const int row = findExact(text, column, startRow);
    if (row < 0) return -1;
    setSelection(ModelSelection(ModelIndex(row, column)));
    scrollToCurrent();
    SetFocus();
    return row;
}

}  // namespace vorn::gui::wx
