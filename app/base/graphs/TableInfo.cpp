/*
 * Turns axis values and table values into fractions of the plot and back. X rests on a cache of
 * breakpoint positions that is filled on demand and marked stale by axis changes, whereas the Y
 * window is worked out afresh on each call from the model's range and the zoom. Operating points
 * go through the inherited axis lookup, whose index and signed offset are then interpolated
 * between neighbouring points. The model is held by a guarded pointer, so methods that reach it
 * test for null first.
 */
#include "app/base/graphs/TableInfo.h"

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/graphs/FollowSelection.h"
#include "app/base/tables/ScaleMode.h"
#include "app/base/tables/WeightedSelection.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/session/Ecu.h"

#include <algorithm>
#include <cmath>

using vorn::ModelIndex;
using vorncom::Var;

namespace {
// The state byte of an edited cell (StateChanged).
constexpr int kPointWriteState = 2;
}  // namespace

// ---- TableInfoBase ----

TableInfoBase::TableInfoBase(IMetaObjectModel* model) : AxisLookup(model, 0), m_model(model) {
    // The ECU is taken once, at construction, and its change signal leads to the virtual handler
    // that marks positions stale.
    vorncom::Ecu* ecu = model ? model->calibration() : nullptr;
    m_watched = ecu;
    if (ecu)
        m_connection = ecu->dataChanged.connect(
            [this](const vorncom::ICalibration::Changes& changes) { onObjectChanged(changes); }, this);
}

// The slot captures this, so the connection must not outlive the object.
TableInfoBase::~TableInfoBase() { m_connection.disconnect(); }

// ---- TableInfo ----

TableInfo::TableInfo(IMetaObjectModel* model) : TableInfoBase(model) { invalidate(); }

TableInfo::~TableInfo() = default;

int TableInfo::pointCount() const {
    IMetaObjectModel* m = model();
    return m ? std::max(0, m->columnCount(ModelIndex())) : 0;
}

void TableInfo::setXScaleMode(ScaleMode mode) {
    if (mode == m_xScaleMode) return;
    m_xScaleMode = mode;
    m_positionsStale = true;
}

// Nothing goes stale here: the positions do not depend on zoom, and the value window is not
// cached.
void TableInfo::setZoom(double fraction, double position) {
    m_zoom = fraction;
    m_scroll = position;
}

// Cached lookups and positions both derive from the old axis, so both are dropped after the base
// has resolved the new one.
void TableInfo::refreshAxis() {
    AxisLookup::refreshAxis();
    clearCache();
    m_positionsStale = true;
}

void TableInfo::invalidate() {
    if (IMetaObjectModel* m = model()) m->updateDisplayRange();
    m_positionsStale = true;
}

vorncom::MetaObject* TableInfo::axisObject() const {
    IMetaObjectModel* m = model();
    return m ? m->axisObjectOf(0) : nullptr;
}

vorncom::MetaObject* TableInfo::axisParameter() const {
    vorncom::MetaObject* axis = axisObject();
    IMetaObjectModel* m = model();
    return axis && m ? axis->axisChannel(0, m->calibration()) : nullptr;
}

void TableInfo::onObjectChanged(const vorncom::ICalibration::Changes& changes) { checkChanges(changes); }

// Returns true only when the changed data overlaps the axis object; edits to the values alone keep
// the cache.
bool TableInfo::checkChanges(const vorncom::ICalibration::Changes& changes) {
    vorncom::MetaObject* axis = axisObject();
    if (!axis || changes.empty()) return false;
    if (!vorncom::dataRefOverlapsAny(*axis, changes)) return false;
    m_positionsStale = true;
    return true;
}

void TableInfo::recompute() {
    m_positions.clear();
    // Cleared before the early returns, so an axis without usable positions is not read again on
    // every call; the list then stays empty until something marks it stale.
    m_positionsStale = false;
    vorncom::MetaObject* axis = axisObject();
    IMetaObjectModel* m = model();
    if (!axis || !m) return;
    vorncom::ICalibration* cal = m->calibration();
    const int n = vorncom::intSites(axis->siteCount(cal));
    if (n <= 0) return;
    auto breakpoint = [&](int k) {
        Var v;
        axis->getReal(v, vorncom::SiteIndex{uint32_t(k)}, nullptr, cal);
        return v.toDouble();
    };
    const double first = breakpoint(0);
    const double last = breakpoint(n - 1);
    // Equal ends would divide by zero below. The list stays empty, which makes nearestPoint fall
    // back to even spacing.
    if (last == first) return;
    m_positions.resize(std::size_t(n));
    // Breakpoints 1000, 2000 and 5000 become 0, 0.25 and 1. A falling axis also runs from 0 to 1,
    // since both differences change sign.
    for (int k = 0; k < n; ++k) m_positions[std::size_t(k)] = (breakpoint(k) - first) / (last - first);
}

const std::vector<double>& TableInfo::positions() {
    if (m_positionsStale) recompute();
    return m_positions;
}

double TableInfo::xFraction(int i) {
    const int n = pointCount();
    // One point has no spacing: it stands in the middle.
    if (n == 1) return 0.5;
    if (n <= 0) return 0.0;
    if (valuePlaced() && axisObject()) {
        const std::vector<double>& p = positions();
        // The positions come from the axis object's sites and the point count from the model's
        // columns, so the index is checked against the list itself.
        return i >= 0 && std::size_t(i) < p.size() ? p[std::size_t(i)] : 0.0;
    }
    // Even spacing: four points stand at 0, 1/3, 2/3 and 1.
    return double(i) / double(n - 1);
}

// f is the signed distance from point i, in steps towards the neighbour on that side. For i = 2
// and f = -0.25 the result lies three quarters of the way from point 1 to point 2. At either end
// the neighbour is the point itself, so an offset outwards stays on it.
double TableInfo::xFractionAt(double f, int i) {
    const int n = pointCount();
    if (f < 0) {
        const double a = xFraction(std::max(i - 1, 0));
        return a + (xFraction(i) - a) * (f + 1.0);
    }
    const double a = xFraction(i);
    return a + (xFraction(std::min(i + 1, std::max(n - 1, 0))) - a) * f;
}

double TableInfo::pointValue(int i) const {
    IMetaObjectModel* m = model();
    if (!m) return 0.0;
    Var v;
    m->getReal(v, m->index(0, i, ModelIndex()), nullptr);
    return v.toDouble();
}

TableInfo::Window TableInfo::valueWindow() const {
    const RangePair limits = scaleLimits(model());
    const double span = limits.upper - limits.lower;
    Window w;
    const double width = span * m_zoom;
    // Limits 0 to 100 with zoom 0.25 give a width of 25: scroll 0 shows 75 to 100, scroll 1 shows
    // 0 to 25.
    w.lower = (1.0 - m_scroll) * (span - width) + limits.lower;
    w.upper = w.lower + width;
    w.width = w.upper - w.lower;
    return w;
}

// Not clamped: a value outside the visible window gives a fraction below 0 or above 1. An empty
// window puts every point at the bottom.
double TableInfo::yFraction(int i) const {
    const Window w = valueWindow();
    if (w.width == 0.0) return 0.0;
    return (pointValue(i) - w.lower) / w.width;
}

// Uses the same offset rule as xFractionAt, so a followed point lies on the straight line between
// its two neighbours.
double TableInfo::yFractionAt(double f, int i) const {
    const int n = pointCount();
    if (f < 0) {
        const double a = yFraction(std::max(i - 1, 0));
        return a + (yFraction(i) - a) * (f + 1.0);
    }
    const double a = yFraction(i);
    return a + (yFraction(std::min(i + 1, std::max(n - 1, 0))) - a) * f;
}

int TableInfo::nearestPoint(double x, double width) {
    const int n = pointCount();
    // An empty table also answers 0, so the result alone does not prove that a point exists.
    if (n <= 1) return 0;
    if (valuePlaced() && width != 0.0) {
        const std::vector<double>& p = positions();
        if (!p.empty()) {
            const double f = x / width;
            int best = 0;
            double bestDistance = std::fabs(p[0] - f);
            for (std::size_t k = 1; k < p.size(); ++k) {
                const double d = std::fabs(p[k] - f);
                // The strict comparison gives a tie to the lower index.
                if (d < bestDistance) {
                    best = int(k);
                    bestDistance = d;
                }
            }
            return best;
        }
    }
    // Four points on 300 pixels are 100 apart: x = 149 gives point 1, x = 150 gives point 2.
    // Pixels outside the plot clamp to the end points.
    const double spacing = width / double(n - 1);
    const double q = spacing != 0.0 ? x / spacing : 0.0;
    const int k = std::isfinite(q) ? int(std::floor(q + 0.5)) : 0;
    return std::clamp(k, 0, n - 1);
}

Var TableInfo::valueAtPixel(double y, double height) const {
    const Window w = valueWindow();
    // Rows count downwards, values upwards: in a window of 75 to 100, row 50 of 200 gives 0.75 *
    // 25 + 75 = 93.75.
    double v = height != 0.0 ? (height - y) / height * w.width + w.lower : w.lower;
    // std::clamp requires lower not to exceed upper, so the range and the zoom must not yield a
    // negative width.
    v = std::clamp(v, w.lower, w.upper);
    return Var(v);
}

double TableInfo::xPixelOfAxisValue(double value, double width) {
    int index = 0;
    double offset = 0.0;
    // A failed lookup gives the left edge, which a caller cannot tell from a value on the first
    // breakpoint; followPoint reports the failure instead.
    if (!lookupReal(Var(value), &index, &offset)) return 0.0;
    return xFractionAt(offset, index) * width;
}

double TableInfo::yPixelOfValue(double value, double height) const {
    const Window w = valueWindow();
    if (w.width == 0.0) return 0.0;
    return (value - w.lower) / w.width * height;
}

std::optional<std::pair<double, double>> TableInfo::followPoint(const Var& axisValue) {
    int index = 0;
    double offset = 0.0;
    if (!lookupReal(axisValue, &index, &offset) || pointCount() <= 0) return std::nullopt;
    return std::make_pair(xFractionAt(offset, index), yFractionAt(offset, index));
}

bool TableInfo::selectAxisValue(int followMode, WeightedSelection& selection, const Var& axisValue) {
    int index = 0;
    double offset = 0.0;
    if (!lookupReal(axisValue, &index, &offset)) return false;
    // The table is a single row, hence row 0 with no row offset.
    if (!followSelection(followMode, selection, index, 0, offset, 0.0)) return false;
    selection.rebuildWeights();
    return true;
}

bool TableInfo::setPointValue(int i, const Var& value) {
    IMetaObjectModel* m = model();
    // Written as a user edit, so the cell shows its changed state.
    return m && m->setReal(value, m->index(0, i, ModelIndex()), kPointWriteState);
}

const DisplayRange& TableInfo::range() const {
    // Static, so that the returned reference stays valid when there is no model.
    static const DisplayRange empty;
    IMetaObjectModel* m = model();
    return m ? m->displayRange() : empty;
}
