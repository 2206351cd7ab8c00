// How the model grid turns keys, presses, releases, double clicks, drags and
// context-menu requests into selections, check toggles, drags and signals.
#include "framework/gui/grids/AbstractModelGrid.h"

#include "framework/gui/controls/DpiScaling.h"

#include <wx/settings.h>

namespace vorn::gui::wx {

namespace {

bool isEnterKey(int key) { return key == WXK_RETURN || key == WXK_NUMPAD_ENTER; }

// The pointer must travel this far (squared) before a pending click drags.
int dragThresholdSquared(wxWindow* window) {
    int dx = wxSystemSettings::GetMetric(wxSYS_DRAG_X, window);
    int dy = wxSystemSettings::GetMetric(wxSYS_DRAG_Y, window);
    // A metric that is zero or negative gives no usable distance, so 4 stands in. If scaling
    // leaves it at 4, the result is 4*4 + 4*4 = 32: a move of (5, 2) gives 29 and is still a
    // click, (6, 0) gives 36 and drags.
    if (dx <= 0) dx = 4;
    if (dy <= 0) dy = 4;
    dx = scaleInt(window, dx);
    dy = scaleInt(window, dy);
    return dx * dx + dy * dy;
}

}  // namespace

void AbstractModelGrid::onKeyDown(wxKeyEvent& event) {
    GuardedPtr<AbstractGrid> self(this);
    const int key = event.GetKeyCode();
    // Rewritten on each key press, so another key pressed while Enter is held cancels the
    // activation that onKeyUp would send.
    m_enterDown = isEnterKey(key);
    if ((key == WXK_RETURN || key == WXK_SPACE) && m_toggleCheckWithKeys && !m_selection.isEmpty()) {
        toggleCheck(m_selection.front());
        // Handlers reached through the toggle may destroy the grid, so no member is touched until
        // the guarded pointer has been asked. The same check follows the signals and selection
        // changes below.
        if (!self.get()) return;
        event.Skip();
        AbstractGrid::onKeyDown(event);
        return;
    }
    int dx = 0, dy = 0;
    switch (key) {
        case WXK_LEFT: dx = -1; break;
        case WXK_UP: dy = -1; break;
        case WXK_RIGHT: dx = 1; break;
        case WXK_DOWN: dy = 1; break;
        default:
            event.Skip();
            AbstractGrid::onKeyDown(event);
            return;
    }
    // With a single column there is nowhere to move sideways, so Left collapses and Right expands
    // the first selected item. setExpanded does nothing in this class; tree grids override it.
    if (dx != 0 && !m_selection.isEmpty() && columnCount() == 1) {
        setExpanded(m_selection.front(), dx > 0);
        return;
    }
    const int mode = selectionMode();
    // Shift extends in modes 2 to 5 only; in other modes the arrow moves the current cell as if
    // Shift were up.
    if (event.ShiftDown() && mode >= 2 && mode <= 5)
        extendSelection(dx, dy);
    else
        moveCurrent(dx, dy);
    if (self.get() && viewport()) viewport()->Update();
}

void AbstractModelGrid::onKeyUp(wxKeyEvent& event) {
    // Needs both halves of the key stroke: an Enter released here but pressed elsewhere, such as
    // in a dialog that has just closed, finds m_enterDown false and goes to the base grid.
    if (isEnterKey(event.GetKeyCode()) && m_enterDown && activated.hasLiveSlots() && !m_selection.isEmpty()) {
        m_enterDown = false;
        activated(m_selection.front());
        return;
    }
    m_enterDown = false;
    AbstractGrid::onKeyUp(event);
}

void AbstractModelGrid::onCellMouseDown(GridCellEvent& e) {
    Model* m = m_model.get();
    if (!m) return;
    GuardedPtr<AbstractGrid> self(this);
    AbstractGrid::onCellMouseDown(e);
    // The base handler may have destroyed the grid or dropped the model, so both are looked up
    // again before use.
    if (!self.get() || !(m = m_model.get())) return;

    ModelIndex item = index(e.row, e.column);
    if (!m_clickOnRelease) {
        if (clicked.hasLiveSlots()) clicked(item);
        if (!self.get()) return;
        if (rootClicked.hasLiveSlots()) rootClicked(toRoot(item));
        if (!self.get() || !(m = m_model.get())) return;
    }
    item = unitIndex(item);
    // A new press ends the previous sweep: onCellDrag must take a fresh snapshot of the selection.
    m_dragBaseSelection.clear();
    m_dragBaseTaken = false;

    wxMouseEvent* mouse = e.event;
    const bool right = mouse && (mouse->RightDown() || mouse->RightDClick());
    const bool left = mouse && mouse->LeftDown();
    const bool ctrl = mouse && mouse->ControlDown();
    const bool shift = mouse && mouse->ShiftDown();
    // A right press inside the selection leaves it whole, so that a context menu can act on all
    // selected items.
    if (right && (m_selection.contains(item) || !m_rightClickSelects)) return;

    const int mode = selectionMode();
    if (left && dragStarted.hasLiveSlots()) {
        m_pressX = e.x;
        m_pressY = e.y;
        if (mode == 1) {
            ModelSelection alone;
            alone.setCurrent(item);
            setSelection(alone);
            if (!self.get()) return;
            m_clickSelectPending = true;
            m_pressedIndex = item;
            return;
        }
        // Pressing an item that is already selected could begin a drag of the whole selection.
        // Reducing it to this item therefore waits for completePendingClick, which runs on release
        // if no drag has started.
        if (m_selection.contains(item) && !ctrl) {
            m_clickSelectPending = true;
            m_pressedIndex = item;
            return;
        }
        m_clickSelectPending = false;
    }

    if (item.row() == -1 || e.column == -1 || !belongsTo(m, item)) {
        clearSelection();
        return;
    }

    // Shift without an anchor has no starting point and is treated like a press without Shift.
    const bool range = shift && !m_anchorIndex.isInvalid();
    ModelSelection next;
    ModelIndex newAnchor = m_anchorIndex;
    auto alone = [&] { next.setCurrent(item); };
    auto toggled = [&] {
        next = m_selection;
        ModelIndex toggle = item;
        // In unit 3 the selection can hold whole rows, marked by column -1. If its first index is
        // such a row, Ctrl toggles whole rows too: with (2, -1) selected, a hit on (5, 3) toggles
        // (5, -1).
        if (ctrl && selectionUnit() == 3 && (mode == 4 || mode == 5) && m_selection.front().column() == -1 &&
            m_selection.front().row() >= 0)
            toggle.setColumn(-1);
        next.toggle(toggle);
        next.setRange(toggle, toggle);
    };
    auto rangeAlone = [&] { next.selectRange(m_anchorIndex, item, m); };
    switch (mode) {
        case 1: alone(); break;
        case 2: toggled(); break;
        case 3:
            if (range) {
                rangeAlone();
            } else {
                alone();
                newAnchor = item;
            }
            break;
        case 4:
            // Shift is tested before Ctrl, so with both held mode 4 replaces the selection by the
            // range. Mode 5 adds the range to what is selected.
            if (range) {
                rangeAlone();
            } else if (ctrl) {
                toggled();
                newAnchor = item;
            } else {
                alone();
                newAnchor = item;
            }
            break;
        case 5:
            if (range) {
                next = m_selection;
                next.selectRange(m_anchorIndex, item, m);
            } else {
                toggled();
                newAnchor = item;
            }
            break;
        default: break;
    }
    // Reached when the toggle removed the last selected item, or when the mode is none of 1 to 5.
    // The anchor is not rewritten here.
    if (next.isEmpty()) {
        clearSelection();
        return;
    }
    setSelection(next);
    if (!self.get()) return;
    // Stored after setSelection, so this value stands whatever that call did to the anchor. Modes
    // 1 and 2 put the old anchor back.
    m_anchorIndex = newAnchor;
    m_lastClickedIndex = item;
}

void AbstractModelGrid::onCellClick(GridCellEvent& e) {
    GuardedPtr<AbstractGrid> self(this);
    if (Model* m = m_model.get()) {
        const ModelIndex item = index(e.row, e.column);
        if (m_clickOnRelease) {
            if (clicked.hasLiveSlots()) clicked(item);
            if (!self.get()) return;
            if (rootClicked.hasLiveSlots()) rootClicked(toRoot(item));
            if (!self.get()) return;
        }
        // The click handlers may have replaced or dropped the model; without one the flags are 0
        // and no check box is toggled.
        m = m_model.get();
        const uint32_t flags = m ? m->flags(item) : 0;
        if ((flags & ItemCheckable) && !(flags & ItemCheckFixed)) {
            const wxRect box = defaultRenderer()->checkBoxRect(cellRect(e.row, e.column), columnAlignment(e.column), this);
            if (box.Contains(e.x, e.y)) {
                toggleCheck(item);
                if (!self.get()) return;
            }
        }
    }
    AbstractGrid::onCellClick(e);
}

void AbstractModelGrid::onCellDoubleClick(GridCellEvent& e) {
    GuardedPtr<AbstractGrid> self(this);
    if (m_model.get()) {
        const ModelIndex item = index(e.row, e.column);
        if (doubleClicked.hasLiveSlots()) doubleClicked(item);
        if (!self.get()) return;
        if (activated.hasLiveSlots()) activated(item);
        if (!self.get()) return;
        if (rootActivated.hasLiveSlots()) rootActivated(toRoot(item));
        if (!self.get()) return;
        if (m_toggleCheckOnDoubleClick) toggleCheck(item);
        if (!self.get()) return;
    }
    AbstractGrid::onCellDoubleClick(e);
}

void AbstractModelGrid::onCellDrag(GridCellEvent& e) {
    Model* m = m_model.get();
    if (!m || m_selection.isEmpty()) return;
    bool start = false;
    // A pending click turns into a drag once the pointer has passed the threshold, or at once with
    // m_dragWithoutThreshold. That option also makes drags without a pending click start here, so
    // sweeping a selection is then not reached.
    if (m_clickSelectPending) {
        if (!m_dragWithoutThreshold) {
            const int dx = e.x - m_pressX, dy = e.y - m_pressY;
            if (dx * dx + dy * dy <= dragThresholdSquared(this)) return;
        }
        start = true;
    } else if (m_dragWithoutThreshold) {
        start = true;
    }
    if (start) {
        // With no pressed index left, the release that ends the drag only clears the pending flag
        // and does not reduce the dragged selection to one item.
        m_pressedIndex = ModelIndex();
        beginDrag(e);
        return;
    }

    const ModelIndex item = unitIndex(index(e.row, e.column));
    if (item == m_anchorIndex && m_selection.count() == 1) return;
    const ModelIndex anchor = m_anchorIndex.isInvalid() ? item : m_anchorIndex;
    ModelSelection next;
    switch (selectionMode()) {
        case 1: next.setCurrent(item); break;
        case 2:
        case 3: next.selectRange(anchor, item, m); break;
        case 4:
        case 5:
            // The snapshot is taken once per press and each move is computed from it, so a sweep
            // shrinks again when the pointer turns back. With rows 1 and 2 selected and anchor 2,
            // moving to 4 gives 1 to 4, and returning to 3 gives 1 to 3.
            if (!m_dragBaseTaken) {
                m_dragBaseSelection = m_selection;
                m_dragBaseTaken = true;
            }
            next = m_dragBaseSelection;
            // The anchor's state decides the direction: if the press has just toggled it off, the
            // sweep deselects instead.
            if (m_dragBaseSelection.contains(anchor))
                next.selectRange(anchor, item, m);
            else
                next.deselectRange(anchor, item, m);
            break;
        default: return;
    }
    next.setRange(anchor, item);
    GuardedPtr<AbstractGrid> self(this);
    setSelection(next);
    if (self.get()) m_anchorIndex = anchor;
}

void AbstractModelGrid::completePendingClick() {
    if (!m_clickSelectPending) return;
    // Cleared before setSelection, so a call arriving again from a handler, or endMouseTracking
    // after the release, finds nothing to do.
    m_clickSelectPending = false;
    if (m_pressedIndex.isInvalid()) return;
    ModelSelection alone;
    alone.setCurrent(m_pressedIndex);
    setSelection(alone);
}

void AbstractModelGrid::onMouseEvent(wxMouseEvent& event) {
    // The delayed selection is settled before the base grid handles the release, so what runs from
    // there sees the final selection.
    if (event.LeftUp() && m_clickSelectPending) {
        GuardedPtr<AbstractGrid> self(this);
        completePendingClick();
        if (!self.get()) return;
    }
    AbstractGrid::onMouseEvent(event);
}

void AbstractModelGrid::endMouseTracking() {
    GuardedPtr<AbstractGrid> self(this);
    completePendingClick();
    if (self.get()) AbstractGrid::endMouseTracking();
}

void AbstractModelGrid::onContextMenu(wxContextMenuEvent& event) {
    GuardedPtr<AbstractGrid> self(this);
    AbstractGrid::onContextMenu(event);
    if (!self.get()) return;
    // Copied before any handler runs: both signals report the same root index even if the first
    // handler changes the selection.
    const ModelIndex first = m_rootSelection.front();
    if (itemContextMenu.hasLiveSlots()) {
        event.Skip(false);
        itemContextMenu(first);
        if (!self.get()) return;
    }
    if (itemContextMenuAt.hasLiveSlots()) {
        event.Skip(false);
        itemContextMenuAt(first, event.GetPosition());
    }
}

}  // namespace vorn::gui::wx
