/*
 * Builds the columns of the lane tree, paints the cells that need more than text, and copies the
 * lanes and traces of a view into the tree. The constructor binds columns to fields of the row
 * record; cellKind decides who paints a cell, and both drawCell and checkValue go by its answer.
 * The kind field splits the rows: zero is a trace, anything else a lane. Filling empties the tree,
 * adds lane rows with their traces, and announces the change once the rows are in.
 */
#include "logdata/view/gui/LogTraceTraits.h"

#include "framework/core/Translator.h"
#include "framework/gui/colour/ColourRenderers.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/grids/AbstractGrid.h"
#include "framework/gui/grids/GridCellRenderer.h"
#include "logdata/config/ChannelsModel.h"
#include "logdata/config/Palette.h"
#include "logdata/view/LogLane.h"
#include "logdata/view/LogTrace.h"
#include "logdata/view/gui/LogViewImpl.h"

#include <wx/dc.h>
#include <wx/renderer.h>

#include <algorithm>
#include <array>

namespace yev {

namespace {

// In the order of ColumnIndex, because headerText uses the column number as the index. A column
// added to the enum without a text at the same place here would shift the later headers and leave
// a null pointer at the end.
constexpr std::array<const char*, LogTraceTraits::ColumnCount> kHeaders = {
    "Name",   "Multi Axis", "Auto Range", "Min",          "Max",             "Chart Lines", "Draw Axis", "Axis Column", "% Height",
    "% Offset", "Limits",   "Limit Bounds", "Colour Override", "Colour",     "Legend",    "Layer",       "Delta"};

using Flag = bool LogTraceInfoConfig::*;

// The boolean a check-box column shows, null where the column has none.
Flag flagOf(int column) {
    // The constructor binds columns through these member pointers and checkValue reads through
    // them. A new check-box column needs a case here, and one that belongs to lane rows an entry
    // in laneOnly as well.
    switch (column) {
    case LogTraceTraits::MultiAxisColumn: return &LogTraceInfoConfig::multiAxis;
    case LogTraceTraits::AutoRangeColumn: return &LogTraceInfoConfig::autoMinMax;
    case LogTraceTraits::ChartLinesColumn: return &LogTraceInfoConfig::drawHLines;
    case LogTraceTraits::DrawAxisColumn: return &LogTraceInfoConfig::drawAxis;
    case LogTraceTraits::LimitsColumn: return &LogTraceInfoConfig::drawAlarms;
    case LogTraceTraits::LimitBoundsColumn: return &LogTraceInfoConfig::drawAlarmBounds;
    case LogTraceTraits::ColourOverrideColumn: return &LogTraceInfoConfig::colourOverride;
    case LogTraceTraits::LegendColumn: return &LogTraceInfoConfig::showLegend;
    case LogTraceTraits::LayerColumn: return &LogTraceInfoConfig::showLayerLegend;
    case LogTraceTraits::DeltaColumn: return &LogTraceInfoConfig::showDeltaLegend;
    default: return nullptr;
    }
}

// cellKind compares this answer with the sort of row: Legend has a box on a lane and none on a
// trace, Draw Axis one on a trace and none on a lane.
bool laneOnly(int column) {
    return column == LogTraceTraits::MultiAxisColumn || column == LogTraceTraits::LegendColumn ||
           column == LogTraceTraits::LayerColumn || column == LogTraceTraits::DeltaColumn;
}

}  // namespace

LogTraceTraits::LogTraceTraits() {
    for (int c = 0; c < ColumnCount; ++c) {
        Column& column = addColumn(headerText(c));
        column.tag = c;
        if (c == NameColumn) {
            // The column lives in this object, so the pointer stays valid.
            column.dataFunction = [this](const LogTraceInfoConfig& row, const vorn::ModelIndex& index, int role) {
                if (role != vorn::ValueRole && role != vorn::DisplayRole) return vorn::Variant();
                // Units need the channels model; without it, and for lane rows, rowName gives the
                // text, numbering a lane by its row in the tree.
                if (row.kind == 0 && channels.get()) return vorn::Variant(channels->nameWithUnits(row.channel));
                return vorn::Variant(rowName(row, index.row()));
            };
        } else if (Flag flag = flagOf(c)) {
            // Flags are tried first, so the branches below are left with the numeric columns. The
            // colour column matches none of them and stays unbound; drawCell paints its swatch.
            column.bindValue(flag);
        } else if (c == MinColumn) {
            column.bindValue(&LogTraceInfoConfig::minimum);
        } else if (c == MaxColumn) {
            column.bindValue(&LogTraceInfoConfig::maximum);
        } else if (c == AxisColumnColumn) {
            column.bindValue(&LogTraceInfoConfig::axisColumn);
        } else if (c == HeightColumn) {
            column.bindValue(&LogTraceInfoConfig::percentMul);
        } else if (c == OffsetColumn) {
            column.bindValue(&LogTraceInfoConfig::percentOffset);
        }
    }
}

vorn::String LogTraceTraits::headerText(int column) {
    if (column < 0 || column >= ColumnCount) return vorn::String();
    return vorn::tr(kHeaders[static_cast<std::size_t>(column)]);
}

LogTraceTraits::CellKind LogTraceTraits::cellKind(const LogTraceInfoConfig& row, int column) {
    const bool lane = row.kind != 0;
    if (column == NameColumn) return CellKind::Name;
    if (column == ColourColumn) return lane ? CellKind::Grid : CellKind::Colour;
    if (!flagOf(column)) return CellKind::Grid;
    // Lanes and traces both have this box, so it is settled before the laneOnly comparison, which
    // would deny it to lane rows.
    if (column == AutoRangeColumn) return CellKind::CheckBox;
    return laneOnly(column) == lane ? CellKind::CheckBox : CellKind::Grid;
}

bool LogTraceTraits::checkValue(const LogTraceInfoConfig& row, int column) {
    if (cellKind(row, column) != CellKind::CheckBox) return false;
    // The test above also protects this dereference: cellKind answers CheckBox only for columns
    // where flagOf is not null.
    return row.*flagOf(column);
}

vorn::String LogTraceTraits::rowName(const LogTraceInfoConfig& row, int position) {
    if (row.kind != 0) return vorn::tr("Lane %0").arg(position + 1);
    return row.channel;
}

// At 100 percent m is 2 and the gap 1: a cell at x 10, 100 wide, with a 9 pixel expander puts the
// expander at 12 and the text at 12 + 9 + 1 = 22, leaving 100 - 12 - 1 = 87 pixels for it. A cell
// too narrow gets a text width of 0, and an expander higher than the cell starts at the cell's
// top.
NameCellGeometry nameCellGeometry(int cellX, int cellY, int cellW, int cellH, int expanderW, int expanderH,
                                  int scalePercent) {
    const int m = scalePercent * 2 / 100;
    NameCellGeometry g{};
    g.expanderX = cellX + m;
    g.expanderY = cellY + std::max(0, (cellH - expanderH) / 2);
    g.expanderW = expanderW;
    g.expanderH = expanderH;
    const int gap = m - 1;
    g.textX = g.expanderX + expanderW + gap;
    g.textW = std::max(0, cellW - (g.textX - cellX) - gap);
    return g;
}

bool LogTraceTraits::drawCell(const LogTraceInfoConfig& row, int position, vorn::gui::wx::GridCellRenderInfo& info,
                              vorn::gui::wx::IGridCellRenderer& renderer, const Palette* palette,
                              bool expanded) const {
    using namespace vorn::gui::wx;
    switch (cellKind(row, info.column)) {
    case CellKind::Grid: return false;
    case CellKind::CheckBox: drawCheckBoxCell(checkValue(row, info.column), info, renderer); return true;
    case CellKind::Colour: {
        // The palette picks by the trace's position in its lane, with a negative position taken as
        // 0. Without a palette the record's own colour is shown.
        const vorn::SmartColour colour =
            palette ? row.mainColour(*palette, nullptr, static_cast<uint32_t>(std::max(0, position))) : row.userColour;
        ColourGridCellRenderer swatch([colour](GridCellRenderInfo&, vorn::ColourRgba& out, bool& valid) {
            valid = colour.isSet();
            if (valid) out = colour.value();
        });
        info.text = vorn::String();
        swatch.render(info);
        return true;
    }
    case CellKind::Name: break;
    }
    renderer.prepare(info);
    info.text = rowName(row, position);
    // Background, expander and text are painted in this order, since each lies over the one
    // before.
    renderer.renderSteps(info, kStepDeflate | kStepBackground);
    wxWindow* window = info.grid;
    if (row.kind != 0) {
        wxSize size = window ? wxRendererNative::Get().GetCheckBoxSize(window) : wxSize(9, 9);
        // Each side is cut to the row's height: a 20 pixel box in a 16 pixel row becomes 16 by 16
        // and stays inside its row.
        size.DecTo(wxSize(info.cellRect.height, info.cellRect.height));
        const NameCellGeometry g =
            nameCellGeometry(info.cellRect.x, info.cellRect.y, info.cellRect.width, info.cellRect.height, size.x,
                             size.y, window ? dpiScalePercent(window) : 100);
        if (window)
            wxRendererNative::Get().DrawTreeItemButton(window, *info.dc,
                                                       wxRect(g.expanderX, g.expanderY, g.expanderW, g.expanderH),
                                                       expanded ? int(wxCONTROL_EXPANDED) : 0);
        // Narrowing the content rectangle makes the text step below start past the expander. Trace
        // rows skip this and keep the rectangle the renderer prepared.
        info.contentRect = wxRect(g.textX, info.cellRect.y, g.textW, info.cellRect.height);
    }
    renderer.renderSteps(info, kStepText);
    return true;
}

void LogTraceTraits::fillFromView(LogViewImpl& view, LaneTreeModel& model) {
    LaneTreeNode* root = model.root.get();
    while (root->childCount() > 0) root->removeChildAt(root->childCount() - 1, &model);
    for (std::size_t i = 0; i < view.laneCount(); ++i) {
        LogLane* lane = view.lane(i);
        if (!lane) continue;
        vorn::RCPtr<LaneTreeNode> laneRow(new LaneTreeNode());
        lane->settings(laneRow->value);
        root->appendChild(laneRow);
        for (const LogTracePtr& trace : lane->traces())
            if (trace) insertTraceRow(trace->config(), laneRow.get(), model, lane);
    }
    // Rows are appended without passing the model, unlike the removals above, so this call
    // announces them after the last one is in.
    model.notifyAllChanged();
}

LaneTreeNode* LogTraceTraits::insertTraceRow(const LogTraceInfoConfig& trace, LaneTreeNode* laneRow,
                                             LaneTreeModel& model, const LogLane* lane) {
    if (!laneRow) {
        vorn::RCPtr<LaneTreeNode> fresh(new LaneTreeNode());
        if (lane) lane->settings(fresh->value);
        // The root now holds a reference to the node, so the plain pointer stays good after fresh
        // goes out of scope.
        laneRow = model.root->appendChild(fresh).get();
    }
    vorn::RCPtr<LaneTreeNode> row(new LaneTreeNode(trace));
    // Whatever the copied record carried, zero is what marks it as a trace for cellKind and for
    // the view when it rebuilds its lanes from the tree.
    row->value.kind = 0;
    return laneRow->appendChild(row).get();
}

}  // namespace yev
