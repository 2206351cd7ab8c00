#pragma once
// The step tree of the sequencer view: the framework's tree grid over a
// SequencerModel, whose rows the user rearranges by dragging them inside the
// grid (before or after a step, or into a group through the middle third of
// its row). SeqGridRenderer draws the cells from the model's texts and
// colours and keeps the Status cell out of the selection colours, so a
// selected step still shows its state. GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/ModelSelection.h"
#include "framework/gui/grids/GridCellRenderer.h"
#include "framework/gui/grids/TreeGrid.h"
#include "framework/gui/shell/DragDrop.h"

#include <wx/gdicmn.h>

namespace vorn {

class SeqItem;
class SequencerModel;

class SeqGridRenderer : public gui::wx::BasicGridCellRenderer {
public:
    void prepare(gui::wx::GridCellRenderInfo& info) override;
    // The content keeps the whole cell: no margins are taken off.
    void render(gui::wx::GridCellRenderInfo& info) override;
    void renderSteps(gui::wx::GridCellRenderInfo& info, int steps) override;
};

class SequencerTreeGrid : public gui::wx::TreeGridAuto, public gui::wx::IDragHandler, public gui::wx::IDragSource {
public:
    // Where a drop goes relative to its target step: the model's move modes.
    enum DropMode : int { DropBefore = 0, DropAfter = 1, DropInto = 2, DropNowhere = -1 };

    explicit SequencerTreeGrid(wxWindow* parent);
    ~SequencerTreeGrid() override;

    void setModel(SequencerModel* model);
    SequencerModel* sequencerModel() const { return m_model.get(); }

    // The step the grid shows at a client point of its viewport, and that
    // row's rectangle; null for none.
    SeqItem* stepAtClientPoint(const wxPoint& point, wxRect* rowRect = nullptr);
    // Where a drop at y (viewport client coordinates) over a row would go.
    static DropMode dropModeAt(int y, const wxRect& row, bool acceptsChildren);

    // ---- IDragHandler ----
    void onDragStart(const wxPoint& point) override;
    void onDragMove(const wxPoint& point) override;
    bool onDrop(bool cancelled, const wxPoint& point) override;
    void onDragEnd(bool notDropped, const wxPoint& point) override;

    // ---- IDragSource ----
    void onDragSourceEnd(bool) override {}

private:
    using gui::wx::TreeGridAuto::setModel;
    void onCellMouse(gui::wx::GridCellEvent& event);
    bool pointerOverGrid(const wxPoint& screen) const;
    // Sets the grid's drop markers for the pointer; the target and mode.
    DropMode updateDropMarkers(const wxPoint& screen, ModelIndex* target);

    GuardedPtr<SequencerModel> m_model;
    ModelSelection m_dragged;
};

}  // namespace vorn
