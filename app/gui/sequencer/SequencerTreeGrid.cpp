/*
 * Draws the step grid's cells and lets the operator reorder steps by dragging them. A drag begun
 * on a cell records the selection, each move marks the place under the pointer, and a drop asks
 * the model to move the recorded steps there. Rows on screen are indexes of the grid's own model,
 * while the sequencer model and the recorded selection use root indexes, so toRoot and fromRoot
 * convert between the two.
 */
#include "app/gui/sequencer/SequencerTreeGrid.h"

#include "app/base/sequencer/SeqItem.h"
#include "app/base/sequencer/SequencerModel.h"

#include <wx/cursor.h>
#include <wx/utils.h>
#include <wx/window.h>

namespace vorn {

namespace gw = gui::wx;

// ---- renderer -------------------------------------------------------------------------

void SeqGridRenderer::prepare(gw::GridCellRenderInfo& info) {
    // The Status cell shows the step's state even in a selected row.
    if (info.column == 2) info.flags &= ~gw::kCellSelected;
    // Runs after the flag is cleared, so the base class already sees column 2 as unselected.
    gw::BasicGridCellRenderer::prepare(info);
}

void SeqGridRenderer::render(gw::GridCellRenderInfo& info) {
    prepare(info);
    policy.drawBackground(info);
    policy.drawText(info);
}

// Draws just the requested layers and, unlike render, does not call prepare; info is used as it
// stands.
void SeqGridRenderer::renderSteps(gw::GridCellRenderInfo& info, int steps) {
    if (steps & gw::kStepBackground) policy.drawBackground(info);
    if (steps & gw::kStepText) policy.drawText(info);
}

// ---- grid -----------------------------------------------------------------------------

SequencerTreeGrid::SequencerTreeGrid(wxWindow* parent) : gw::TreeGridAuto(parent) {
    dragStarted.connect([this](gw::GridCellEvent& event) { onCellMouse(event); }, this);
}

SequencerTreeGrid::~SequencerTreeGrid() {
    // The drag handler is shared and outlives the grid, so a drag still running here is cancelled
    // before its pointer to this grid dangles.
    if (gw::DragEventHandler::instance().handler() == this) gw::DragEventHandler::instance().finishDrag(true);
    gw::TreeGridAuto::setModel(nullptr);
}

void SequencerTreeGrid::setModel(SequencerModel* model) {
    m_model = model;
    gw::TreeGridAuto::setModel(model);
}

void SequencerTreeGrid::onCellMouse(gw::GridCellEvent& event) {
    if (!event.event) return;
    const int button = gw::mouseButtonOf(*event.event);
    int held = 0;
    if (event.event->LeftIsDown())
        held = 1;
    else if (event.event->MiddleIsDown())
        held = 2;
    else if (event.event->RightIsDown())
        held = 3;
    // A button still held wins over the one that raised the event; with neither there is nothing
    // to drag with.
    if (held == 0 && button == 0) return;
    gw::startDrag(this, held ? held : button, wxGetMousePosition(), this);
}

SeqItem* SequencerTreeGrid::stepAtClientPoint(const wxPoint& point, wxRect* rowRect) {
    SequencerModel* model = m_model.get();
    if (!model) return nullptr;
    const ModelIndex index = indexAtClientPoint(point.x, point.y);
    if (index.isInvalid()) return nullptr;
    if (rowRect) *rowRect = clientCellRect(index.row(), 0);
    return model->itemAt(toRoot(index));
}

// For a row at y 40 with height 24 that accepts children, 49 to 54 drops into it, smaller values
// before it and larger ones after it. Without children the row splits at its middle: 51 is before,
// 52 after.
SequencerTreeGrid::DropMode SequencerTreeGrid::dropModeAt(int y, const wxRect& row, bool acceptsChildren) {
    const int top = row.y;
    const int height = row.height;
    if (acceptsChildren && y > top + height / 3 && y < top + height - height / 3 - 1) return DropInto;
    return y < top + height / 2 ? DropBefore : DropAfter;
}

bool SequencerTreeGrid::pointerOverGrid(const wxPoint& screen) const {
    // Only drags that started in this grid count, so steps from another grid are refused.
    if (gw::DragEventHandler::instance().info().source != static_cast<const gw::IDragSource*>(this)) return false;
    for (wxWindow* w = wxFindWindowAtPoint(screen); w; w = w->GetParent())
        if (w == this) return true;
    return false;
}

SequencerTreeGrid::DropMode SequencerTreeGrid::updateDropMarkers(const wxPoint& screen, ModelIndex* target) {
    clearDropIndicators();
    if (!pointerOverGrid(screen)) return DropNowhere;
    wxRect row;
    const wxPoint client = viewport()->ScreenToClient(screen);
    SeqItem* step = stepAtClientPoint(client, &row);
    if (!step) return DropNowhere;
    const DropMode mode = dropModeAt(client.y, row, step->acceptsChildren());
    // A step was found, so m_model is not null here.
    const ModelIndex shown = fromRoot(m_model->indexOf(step));
    if (mode == DropInto)
        setDropTarget(shown);
    else
        setDropIndicator(shown, mode == DropBefore);
    if (target) *target = m_model->indexOf(step);
    return mode;
}

void SequencerTreeGrid::onDragStart(const wxPoint& point) {
    m_dragged = rootSelection();
    onDragMove(point);
}

void SequencerTreeGrid::onDragMove(const wxPoint& point) {
    const bool allowed = pointerOverGrid(point);
    if (allowed) updateDropMarkers(point, nullptr);
    else clearDropIndicators();
    wxSetCursor(wxCursor(allowed ? wxCURSOR_ARROW : wxCURSOR_NO_ENTRY));
}

bool SequencerTreeGrid::onDrop(bool cancelled, const wxPoint& point) {
    ModelIndex target;
    // The target is worked out afresh from the release point, not taken from the last move.
    const DropMode mode = cancelled ? DropNowhere : updateDropMarkers(point, &target);
    clearDropIndicators();
    SequencerModel* model = m_model.get();
    if (mode == DropNowhere || !model || m_dragged.isEmpty()) return false;
    ModelSelection moved;
    if (!model->moveItems(m_dragged, target, int(mode), &moved)) return false;
    setRootSelection(moved);
    return true;
}

void SequencerTreeGrid::onDragEnd(bool, const wxPoint&) {
    clearDropIndicators();
    m_dragged.clear();
    wxSetCursor(wxCursor(wxCURSOR_ARROW));
}

}  // namespace vorn
