#pragma once
// The lane tree of a log view: one row per lane, under it one row per trace
// drawn in that lane, each row a LogTraceInfoConfig. The traits give the
// tree's columns and draw the cells that are more than text (check boxes,
// the colour swatch, the name with its expander); the view fills such a
// tree from its lanes and rebuilds its lanes from one.

#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/TreeModel.h"
#include "logdata/view/LogTraceInfo.h"

class wxWindow;

namespace vorn::gui::wx {
struct GridCellRenderInfo;
class IGridCellRenderer;
}  // namespace vorn::gui::wx

namespace yev {

class ChannelsModel;
class LogLane;
class LogViewImpl;
class Palette;
struct LogTraceTraits;

using LaneTreeNode = vorn::TTreeModelValueNode<LogTraceInfoConfig>;
using LaneTreeModel = vorn::TTreeModel<LaneTreeNode, LogTraceTraits>;

struct LogTraceTraits : vorn::FieldTraits<LogTraceTraits, LogTraceInfoConfig> {
    enum ColumnIndex {
        NameColumn,
        MultiAxisColumn,
        AutoRangeColumn,
        MinColumn,
        MaxColumn,
        ChartLinesColumn,
        DrawAxisColumn,
        AxisColumnColumn,
        HeightColumn,
        OffsetColumn,
        LimitsColumn,
        LimitBoundsColumn,
        ColourOverrideColumn,
        ColourColumn,
        LegendColumn,
        LayerColumn,
        DeltaColumn,
        ColumnCount
    };
    // How a cell of a row is drawn: by the grid from the model's value, or
    // by the traits.
    enum class CellKind { Grid, CheckBox, Colour, Name };

    LogTraceTraits();
    LogTraceTraits(const LogTraceTraits&) = delete;
    LogTraceTraits& operator=(const LogTraceTraits&) = delete;

    // When set, trace rows show their channel's name with its units.
    vorn::GuardedPtr<ChannelsModel> channels;

    // Empty outside the columns.
    static vorn::String headerText(int column);
    static CellKind cellKind(const LogTraceInfoConfig& row, int column);
    // The setting a check-box cell shows; false for other cells.
    static bool checkValue(const LogTraceInfoConfig& row, int column);
    // The name a row shows: "Lane N" for the lane at position (0-based),
    // the channel for a trace.
    static vorn::String rowName(const LogTraceInfoConfig& row, int position);

    // Draws the cell of info's column for row; false leaves the cell to the
    // grid. palette gives the trace colour (trace rows, their position in
    // their lane); expanded is how the tree shows a lane row.
    bool drawCell(const LogTraceInfoConfig& row, int position, vorn::gui::wx::GridCellRenderInfo& info,
                  vorn::gui::wx::IGridCellRenderer& renderer, const Palette* palette, bool expanded) const;

    // Empties the model, then one lane row per lane of the view in order,
    // each holding a copy of the records of its traces.
    static void fillFromView(LogViewImpl& view, LaneTreeModel& model);
    // Copies trace under laneRow; with no lane row, a lane row made from
    // lane (a default one without a lane) is appended first. Returns the
    // trace's node.
    static LaneTreeNode* insertTraceRow(const LogTraceInfoConfig& trace, LaneTreeNode* laneRow, LaneTreeModel& model,
                                        const LogLane* lane = nullptr);
};

// The expander's and the text's rectangles of a lane row's name cell, for
// a window's DPI scale: the expander m = scale * 2 / 100 pixels in and
// centred vertically, the text m - 1 pixels past it.
struct NameCellGeometry {
    int expanderX, expanderY, expanderW, expanderH;
    int textX, textW;
};
NameCellGeometry nameCellGeometry(int cellX, int cellY, int cellW, int cellH, int expanderW, int expanderH,
                                  int scalePercent);

}  // namespace yev
