// The editing operations and the shared display state of an object model:
// weighted edits, interpolation and fill, the scaling mode, the display
// range and the overlay values of the table tools.

#include "app/base/browser/MetaObjectModel.h"

#include "ecu/definition/EcuObject.h"
#include "ecu/definition/FuelScalar.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/session/Ecu.h"
#include "framework/core/GuardedPtr.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using vorn::ModelIndex;
using vorncom::MetaObject;
using vorncom::SiteIndex;
using vorncom::Var;

namespace {

// Weights smaller in magnitude than this count as zero: the cell is skipped altogether, so neither
// its cached value nor the calibration changes.
constexpr float kWeightEpsilon = 1.1920929e-7f;

// Closes the calibration's update bracket on the way out, unless the
// calibration went meanwhile.
class UpdateBracket {
public:
    explicit UpdateBracket(vorncom::Ecu* calibration) : m_calibration(calibration) {
        if (calibration) calibration->beginUpdate();
    }
    // Runs on every way out of the scope, early returns included, so each beginUpdate gets its
    // endUpdate as long as the calibration still exists.
    ~UpdateBracket() {
        if (vorncom::Ecu* live = m_calibration.get()) live->endUpdate();
    }
    // A copy would end the same update a second time.
    UpdateBracket(const UpdateBracket&) = delete;
    UpdateBracket& operator=(const UpdateBracket&) = delete;

private:
    vorn::GuardedPtr<vorncom::Ecu> m_calibration;
};

struct SelectionBounds {
    // The bounds start inverted so that the first cell sets all four. An empty selection leaves
    // them inverted, which is why the callers return on one before they ask for bounds.
    int minRow = std::numeric_limits<int>::max(), maxRow = -1;
    int minColumn = std::numeric_limits<int>::max(), maxColumn = -1;
};

SelectionBounds boundsOf(const vorn::ModelSelection& selection) {
    SelectionBounds b;
    for (const ModelIndex& i : selection) {
        b.minRow = std::min(b.minRow, i.row());
        b.maxRow = std::max(b.maxRow, i.row());
        b.minColumn = std::min(b.minColumn, i.column());
        b.maxColumn = std::max(b.maxColumn, i.column());
    }
    return b;
}

}  // namespace

// ---- weighted edits -------------------------------------------------------------------------------------------

namespace {

// Runs op over every weighted cell: the cell's cached real, its site and
// index; op gives the new real (or nothing) and whether to write it.
template <class Op>
void forEachWeighted(int rows, int columns, const CellWeights& weights, Op op) {
    for (int column = 0; column < columns; ++column)
        for (int row = 0; row < rows; ++row) {
            const float w = weights.at(row, column);
            if (std::fabs(w) < kWeightEpsilon) continue;
            op(ModelIndex(row, column), w);
        }
}

}  // namespace

// Adds delta times the cell's weight in real units, then holds the result within the limits that
// are defined. A cached 10 with delta 4 and weight 0.5 becomes 12, or 11 if the upper limit is 11.
void MetaObjectModel::addWeighted(const CellWeights& weights, float delta) {
    if (!m_object || !m_calibration || !isWritable()) return;
    UpdateBracket bracket(m_calibration);
    if (!editable()) return;
    // The loop below indexes the cache directly, so it has to be current before the first cell is
    // visited.
    if (m_valuesDirty) refreshValues();
    vorn::ModelSelection written;
    forEachWeighted(m_rows, m_columns, weights, [&](const ModelIndex& cell, float w) {
        const SiteIndex site = siteOf(cell);
        double& cached = m_realCache[std::size_t(positionOf(cell))];
        double value = cached + double(w) * double(delta);
        Var lower, upper;
        readLimits(site, lower, upper);
        // An undefined limit leaves its side open. The lower limit is applied last and wins if the
        // two ever cross.
        if (upper.isDefined()) value = std::min(value, upper.toDouble());
        if (lower.isDefined()) value = std::max(value, lower.toDouble());
        // The cache takes the value before its conversion to raw. A change too small to alter the
        // raw still moves the cached value, and the next call goes on from there unless the cache
        // was refreshed in between.
        cached = value;
        const Var raw = m_object->realToRaw(Var(value), site, m_calibration);
        if (raw != m_object->getRaw(site, nullptr, m_calibration) && m_object->setRaw(raw, site, 2, m_calibration))
            written.add(cell);
    });
    // Cached values can move in cells whose raw stayed the same, so the notification covers the
    // whole grid and not just the written cells.
    notifyAllChanged();
}

void MetaObjectModel::scaleWeighted(const CellWeights& weights, double percent, bool toPercent) {
    if (!m_object || !m_calibration || !isWritable()) return;
    UpdateBracket bracket(m_calibration);
    // Refreshed even when the cache is not marked dirty, unlike in the other weighted edits.
    refreshValues();
    if (!editable()) return;
    forEachWeighted(m_rows, m_columns, weights, [&](const ModelIndex& cell, float w) {
        const SiteIndex site = siteOf(cell);
        double& cached = m_realCache[std::size_t(positionOf(cell))];
        const double v = cached;
        // With toPercent the percentage is the size to reach, otherwise it is the change itself.
        // For a value of 50, 120 with toPercent and 20 without it both give a change of 10; a
        // weight of 0.5 then applies 5 of it.
        const double change = toPercent ? v * percent / 100.0 - v : v * percent / 100.0;
        cached = v + double(w) * change;
        const Var raw = m_object->realToRaw(Var(cached), site, m_calibration);
        if (raw != m_object->getRaw(site, nullptr, m_calibration)) m_object->setRaw(raw, site, 2, m_calibration);
    });
    notifyAllChanged();
}

void MetaObjectModel::setWeighted(const CellWeights& weights, const Var& target) {
    if (!m_object || !m_calibration || !isWritable()) return;
    // Declared outside the block because it is needed after the bracket has closed.
    vorn::ModelSelection written;
    {
        UpdateBracket bracket(m_calibration);
        if (!editable()) return;
        if (m_valuesDirty) refreshValues();
        const double t = target.toDouble();
        forEachWeighted(m_rows, m_columns, weights, [&](const ModelIndex& cell, float w) {
            const SiteIndex site = siteOf(cell);
            double& cached = m_realCache[std::size_t(positionOf(cell))];
            // Moves the value towards the target by the weight's share of the distance: from 20
            // towards 30 with weight 0.25 gives 22.5, and weight 1 lands on the target.
            cached = cached + (t - cached) * double(w);
            const Var raw = m_object->realToRaw(Var(cached), site, m_calibration);
            if (raw != m_object->getRaw(site, nullptr, m_calibration) && m_object->setRaw(raw, site, 2, m_calibration))
                written.add(cell);
        });
    }
    // The loop left blended values in the cache, before their conversion to raw. The refresh comes
    // before the notification so that views told of a change do not read the cache as the loop
    // left it.
    refreshValues();
    notifyOwnWrites(written);
}

void MetaObjectModel::stepWeighted(const CellWeights& weights, int steps) {
    if (!m_object || !m_calibration || !isWritable()) return;
    vorn::ModelSelection written;
    {
        UpdateBracket bracket(m_calibration);
        if (!editable()) return;
        if (m_valuesDirty) refreshValues();
        forEachWeighted(m_rows, m_columns, weights, [&](const ModelIndex& cell, float w) {
            const SiteIndex site = siteOf(cell);
            double& cached = m_realCache[std::size_t(positionOf(cell))];
            const Var raw = m_object->getRaw(site, nullptr, m_calibration);
            const double now = m_object->rawToReal(raw, site, m_calibration).toDouble();
            // Despite the names, up is the step in the direction of steps and down the opposite
            // one; with negative steps, up lowers the raw step count.
            const Var up = m_object->stepRaw(raw, steps, site, m_calibration);
            const Var down = m_object->stepRaw(raw, -steps, site, m_calibration);
            // The size of the step in real units is the larger of the two distances. If the raw
            // cannot move one way, for instance at the end of its range, the other way still gives
            // a size.
            double d = std::max(std::fabs(m_object->rawToReal(up, site, m_calibration).toDouble() - now),
                                std::fabs(m_object->rawToReal(down, site, m_calibration).toDouble() - now));
            // The distance has no sign, so the direction is put back from steps.
            if (steps < 0) d = -d;
            // Starts from the cached value and not from the stored one, so partial steps add up
            // over repeated calls. If one raw step is worth 0.5 and the weight is 0.25, each call
            // adds 0.125 to the cache, and the raw follows once the sum converts to a different
            // raw.
            const double v = cached;
            cached = v + double(w) * d;
            // A fully weighted cell takes the stepped raw as it is, without a round trip through
            // the real value that could land on another step.
            const Var value = w >= 1.0f ? up : m_object->realToRaw(Var(cached), site, m_calibration);
            if (value != raw && m_object->setRaw(value, site, 2, m_calibration)) written.add(cell);
        });
    }
    notifyOwnWrites(written);
}

void MetaObjectModel::stepSelection(const vorn::ModelSelection& selection, int steps) {
    if (!m_object || !m_calibration || !isWritable() || selection.isEmpty()) return;
    vorn::ModelSelection written;
    {
        UpdateBracket bracket(m_calibration);
        if (!editable()) return;
        if (m_valuesDirty) refreshValues();
        for (const ModelIndex& cell : selection) {
            // A selection may hold cells outside the grid; they would index the cache out of
            // bounds.
            if (!isValidIndex(cell)) continue;
            const SiteIndex site = siteOf(cell);
            const Var raw = m_object->getRaw(site, nullptr, m_calibration);
            if (m_object->setRaw(m_object->stepRaw(raw, steps, site, m_calibration), site, 2, m_calibration))
                written.add(cell);
            // Read back from the object whether or not the write was accepted, so the cache holds
            // the stored value and no partial step remains.
            m_realCache[std::size_t(positionOf(cell))] =
                m_object->rawToReal(m_object->getRaw(site, nullptr, m_calibration), site, m_calibration).toDouble();
        }
    }
    notifyOwnWrites(written);
}

void MetaObjectModel::notifyOwnWrites(const vorn::ModelSelection& written) {
    // The cache took each written value before the calibration reported
    // the write, so the report finds the cells unchanged and would tell no
    // view: the cells are told here, after the writes' bracket has closed.
    if (!written.isEmpty() && m_object) notifyChanged(written);
}

// ---- interpolation and fill -------------------------------------------------------------------------------------

void MetaObjectModel::interpolateSelection(const vorn::ModelSelection& selection, int mode) {
    if (selection.isEmpty() || !m_calibration || !m_object) return;
    if (mode < 0 || mode > 2) return;
    // The bounding rectangle supplies the anchor cells. The selection may have gaps, so an anchor
    // can be a cell that is not selected: it is read but not written.
    const SelectionBounds b = boundsOf(selection);
    auto realAt = [this](int row, int column) {
        Var v;
        getReal(v, ModelIndex(row, column), nullptr);
        return v;
    };
    const Var topLeft = realAt(b.minRow, b.minColumn), topRight = realAt(b.minRow, b.maxColumn);
    const Var bottomLeft = realAt(b.maxRow, b.minColumn), bottomRight = realAt(b.maxRow, b.maxColumn);
    // All results are worked out before the first write, so every anchor is read as it was before
    // this edit.
    std::vector<std::pair<ModelIndex, Var>> values;
    for (const ModelIndex& cell : selection) {
        // Position within the rectangle from 0 to 1: with columns 2 to 6, column 3 gives 0.25. The
        // divisor is at least 1, so a single column or row gives 0 instead of dividing by zero.
        const double u = double(cell.column() - b.minColumn) / double(std::max(1, b.maxColumn - b.minColumn));
        const double t = double(cell.row() - b.minRow) / double(std::max(1, b.maxRow - b.minRow));
        Var value;
        // Mode 0 blends the four corners: with 0 and 10 on top and 20 and 30 below, the centre
        // gets 15. Mode 1 blends the ends of the cell's own row, mode 2 those of its own column.
        if (mode == 0)
            value = Var::interpolate(Var::interpolate(topLeft, topRight, u), Var::interpolate(bottomLeft, bottomRight, u), t);
        else if (mode == 1)
            value = Var::interpolate(realAt(cell.row(), b.minColumn), realAt(cell.row(), b.maxColumn), u);
        else
            value = Var::interpolate(realAt(b.minRow, cell.column()), realAt(b.maxRow, cell.column()), t);
        values.emplace_back(cell, value);
    }
    vorn::ModelSelection written;
    {
        UpdateBracket bracket(m_calibration);
        for (const auto& [cell, value] : values)
            if (setReal(value, cell, 3)) written.add(cell);
    }
    notifyOwnWrites(written);
}

void MetaObjectModel::fillSelection(const vorn::ModelSelection& selection, int direction) {
    if (selection.isEmpty() || !m_calibration || !m_object) return;
    // 32 and 16 fill along each row, towards higher and lower columns; 128 and 64 fill along each
    // column, towards higher and lower rows. Other values do nothing.
    if (direction != 32 && direction != 16 && direction != 128 && direction != 64) return;
    const SelectionBounds b = boundsOf(selection);
    const bool alongRows = direction == 32 || direction == 16;
    const bool forward = direction == 32 || direction == 128;
    const int lines0 = alongRows ? b.minRow : b.minColumn, lines1 = alongRows ? b.maxRow : b.maxColumn;
    const int cells0 = alongRows ? b.minColumn : b.minRow, cells1 = alongRows ? b.maxColumn : b.maxRow;
    vorn::ModelSelection written;
    {
        UpdateBracket bracket(m_calibration);
        for (int line = lines0; line <= lines1; ++line) {
            // Each line has its own source: the first selected cell met in the fill direction,
            // which is read and not written. With columns 1, 3 and 4 selected, 32 copies column 1
            // to 3 and 4, while 16 copies column 4 to 3 and 1. The unselected column 2 is passed
            // over and does not end the fill.
            bool have = false;
            Var value;
            for (int k = 0; k <= cells1 - cells0; ++k) {
                const int at = forward ? cells0 + k : cells1 - k;
                const ModelIndex cell = alongRows ? ModelIndex(line, at) : ModelIndex(at, line);
                if (!selection.contains(cell)) continue;
                if (!have) {
                    getReal(value, cell, nullptr);
                    have = true;
                    continue;
                }
                if (setReal(value, cell, 4)) written.add(cell);
            }
        }
    }
    notifyOwnWrites(written);
}

// ---- scaling mode ----------------------------------------------------------------------------------------------------

void MetaObjectModel::setScalingMode(int mode) {
    if (mode == 0) return;
    m_limitsKnown = false;
    m_scalingMode = mode;
    m_objectRanges.clear();
    if (m_object) {
        // The object holds a plain pointer to the scalar this model owns. It is detached first,
        // because replacing m_scalar below destroys the old one.
        m_object->setUserScalar(nullptr);
        vorncom::Vyn* definition = m_object->vyn();
        std::unique_ptr<MetaObject> scalar;
        bool replace = true;
        switch (mode) {
            case kScalingNormal:
                // The scalar stays null but still replaces the old one, so normal scaling runs
                // without a user scalar.
                break;
            case kScalingPulseWidth:
                scalar = std::make_unique<vorncom::PulseWidthScalar>(definition, m_object);
                break;
            case kScalingDutyHalf:
                scalar = std::make_unique<vorncom::DutyCycleScalar>(definition, m_object, 0.5);
                break;
            case kScalingDutyOne:
                scalar = std::make_unique<vorncom::DutyCycleScalar>(definition, m_object, 1.0);
                break;
            case kScalingDutyTwo:
                scalar = std::make_unique<vorncom::DutyCycleScalar>(definition, m_object, 2.0);
                break;
            default:
                // An unlisted mode keeps the scalar already owned, which is attached again below,
                // although m_scalingMode has taken the new number.
                replace = false;
                break;
        }
        if (replace) m_scalar = std::move(scalar);
        if (m_scalar) m_object->setUserScalar(m_scalar.get());
        m_objectRanges.addObject(m_object);
    }
    // The cached reals depend on the scalar, so they are refreshed after the switch and before the
    // views are told.
    refreshValues();
    notifyAllChanged();
}

// ---- display range ------------------------------------------------------------------------------------------------------

void MetaObjectModel::updateDisplayRange() {
    if (!m_object) return;
    Var lower, upper;
    m_object->realLimits(&lower, &upper, SiteIndex::empty(), 0, m_calibration);
    // An undefined limit counts as 0 here; the defined range below falls back to these two values
    // side by side.
    const double lo = lower.isDefined() ? lower.toDouble() : 0.0;
    const double hi = upper.isDefined() ? upper.toDouble() : 0.0;
    m_range.setLimits(lo, hi);
    Var definedLower, definedUpper;
    readLimits(SiteIndex::empty(), definedLower, definedUpper);
    m_range.setDefined(definedLower.isDefined() ? definedLower.toDouble() : lo,
                       definedUpper.isDefined() ? definedUpper.toDouble() : hi);
    // Starts inverted so that the cells pull the ends apart: with limits 0 to 100 and cells of 20
    // and 60 the result is 20 to 60. An empty cache passes the inverted pair on, here 100 and 0.
    double minimum = hi, maximum = lo;
    for (double v : m_realCache) {
        minimum = std::min(minimum, v);
        maximum = std::max(maximum, v);
    }
    m_range.setValues(minimum, maximum);
    m_range.widenDataRange(m_object, m_calibration);
    m_range.takeStepData(*m_object);
}

void MetaObjectModel::setDisplayRangeMode(int mode) { IMetaObjectModel::setDisplayRangeMode(mode); }
void MetaObjectModel::setDisplayMinimum(const Var& value) { IMetaObjectModel::setDisplayMinimum(value); }
void MetaObjectModel::setDisplayMaximum(const Var& value) { IMetaObjectModel::setDisplayMaximum(value); }

// ---- overlay ----------------------------------------------------------------------------------------------------------------

void MetaObjectModel::setOverlayValue(const Var& value, const ModelIndex& index) {
    // The overlay is allocated on the first value set and follows the grid's current size.
    m_overlay.resize(std::size_t(m_rows) * std::size_t(m_columns));
    if (index.row() < 0 || index.column() < 0 || index.row() >= m_rows || index.column() >= m_columns) return;
    // Row by row, unlike the real cache: in a grid of 3 rows and 4 columns, cell (1, 2) is at 1 x
    // 4 + 2 = 6 here and at 2 x 3 + 1 = 7 in the cache.
    Var& slot = m_overlay[std::size_t(index.row()) * std::size_t(m_columns) + std::size_t(index.column())];
    // Setting the same value again sends no signal, but an equal value of another type is stored
    // and reported.
    if (slot.type() == value.type() && slot == value) return;
    slot = value;
    overlaySignal()(index);
}

Var MetaObjectModel::overlayValue(const ModelIndex& index) const {
    if (index.row() < 0 || index.column() < 0 || index.row() >= m_rows || index.column() >= m_columns) return Var();
    const std::size_t at = std::size_t(index.row()) * std::size_t(m_columns) + std::size_t(index.column());
    // The overlay can be smaller than the grid, for instance before any value was set; such cells
    // read as undefined.
    return at < m_overlay.size() ? m_overlay[at] : Var();
}

void MetaObjectModel::setOverlayActive(bool active) {
    // Counts users instead of keeping a flag, so every activation needs its own deactivation: with
    // two tools on and one switched off, the overlay stays active.
    m_overlayUsers += active ? 1 : -1;
    // A default index names no single cell, since the change concerns the overlay as a whole.
    overlaySignal()(ModelIndex());
}
