/*
 * Turns the readings of a log map into new values for its base map, site by site. A raw cell value
 * becomes a real reading, reading and target give an error, and the error, scaled by multiplier
 * and weight, is added to the base value; preview shows the results and apply writes them. Sites
 * short of the weight limit can borrow a reading from a shared grid, rebuilt lazily when the
 * settings' change count moves. The entry points test isReady() first, and loggedValue() relies on
 * that.
 */
#include "app/base/tables/LogMapCorrector.h"

#include "app/base/browser/CorrectionSettings.h"
#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/browser/ModelManager.h"
#include "app/base/browser/ObjectModelSession.h"
#include "app/base/tables/UndoGroup.h"
#include "app/base/tables/WeightedSelection.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/LogMap.h"
#include "framework/core/Translator.h"

#include <cmath>
#include <cstdlib>
#include <limits>

using vorn::ModelIndex;
using vorncom::Var;

// Accepts the model of the log map itself or of an object that has one. Any link of the chain may
// be null; the members that depend on it then stay null and isReady() answers false.
LogMapCorrector::LogMapCorrector(CorrectionSettings* settings, IMetaObjectModel* model)
    : m_settings(settings), m_model(model) {
    vorncom::MetaObject* object = model ? model->object() : nullptr;
    m_logMap = object ? object->asLogMap() : nullptr;
    if (!m_logMap && object) m_logMap = object->logMap();
    m_baseMap = m_logMap ? m_logMap->baseMap() : nullptr;
    ObjectModelSession* session = model ? model->session() : nullptr;
    ModelManager* manager = session ? session->modelManager() : nullptr;
    if (manager && m_baseMap) m_baseModel = vorn::GuardedPtr<IMetaObjectModel>(manager->model(m_baseMap));
    if (m_logMap) {
        m_rows = int(m_logMap->rows());
        m_columns = int(m_logMap->columns());
    }
}

vorncom::Ecu* LogMapCorrector::calibration() const {
    IMetaObjectModel* base = m_baseModel.get();
    return base ? base->calibration() : nullptr;
}

bool LogMapCorrector::isReady() const {
    return m_settings && m_model && m_logMap && m_baseMap && m_baseModel && calibration();
}

// Leaves the weight limit to the callers. The calibration takes the column before the row, the
// reverse of ModelIndex.
bool LogMapCorrector::cell(const ModelIndex& site, float& value, float& weight) const {
    vorncom::Ecu* cal = calibration();
    if (!cal || !m_logMap || site.row() < 0 || site.column() < 0) return false;
    int count = 0;
    if (!cal->getLogMapCell(m_logMap, site.column(), site.row(), &value, &count, nullptr)) return false;
    // The count is the weight cut to a whole number; the stored calibration
    // keeps the fraction.
    weight = float(count);
    // With a limit of 2.5, a logged weight of 2.7 passes, while its count of 2 would not. The
    // count remains the fallback when the storage has no cells for this map or does not cover the
    // site.
    if (vorncom::Calibration* stored = cal->storage())
        if (const vorncom::LogMapCells* cells = stored->logMapCells(m_logMap, false);
            cells && cells->contains(site.column(), site.row()))
            weight = cells->weight[cells->index(site.column(), site.row())];
    return true;
}

Var LogMapCorrector::readingToReal(float raw) const {
    const Var real = m_logMap->realFromRaw(Var(double(raw)), vorncom::SiteIndex::empty(), calibration());
    return real.isDefined() ? Var(real.toDouble()) : Var();
}

// m_dirty starts out true, so the first call builds the grid even if the change count still equals
// the initial m_revision of 0. Later calls build only when the count has moved.
void LogMapCorrector::refreshInterpolation() const {
    CorrectionSettings* settings = m_settings.get();
    if (!settings) return;
    if (settings->changeCount() != m_revision) {
        m_revision = settings->changeCount();
        m_dirty = true;
    }
    if (!m_dirty) return;
    m_dirty = false;
    if (settings->interpolateMissing() && isReady())
        rebuildInterpolation();
    else
        m_grid.clear();
}

void LogMapCorrector::rebuildInterpolation() const {
    const double limit = m_settings->weightLimit();
    const std::size_t cells = std::size_t(m_rows) * std::size_t(m_columns);
    // NaN marks a slot without a reading. The fills below write only into NaN slots, so a site's
    // own reading is never replaced by an interpolated one.
    m_grid.assign(cells, std::numeric_limits<double>::quiet_NaN());
    m_triangulation.reset();
    m_triangulation.reserve(cells);
    bool missing = false;
    std::vector<FillPoint> points;
    for (int y = 0; y < m_rows; ++y)
        for (int x = 0; x < m_columns; ++x) {
            float value = 0.0f, weight = 0.0f;
            const Var real = cell(ModelIndex(y, x), value, weight) && double(weight) > limit ? readingToReal(value)
                                                                                             : Var();
            if (!real.isDefined()) {
                missing = true;
                continue;
            }
            const double z = double(float(real.toDouble()));
            m_grid[std::size_t(y) * std::size_t(m_columns) + std::size_t(x)] = z;
            // The skew keeps readings of one row or column off one line.
            const double px = double(x) + 0.0001 * double(y) * double(y);
            const double py = double(y) + 0.0001 * px * px;
            const FillPoint p{px, py, z};
            m_triangulation.addPoint(p);
            points.push_back(p);
        }
    if (!missing) return;
    if (points.size() >= 3) {
        m_triangulation.triangulate();
        m_triangulation.rasterise([this](double x, double y, double z) {
            const double cx = std::trunc(x);
            const double cy = std::trunc(y);
            if (!(cx >= 0.0 && cx < double(m_columns) && cy >= 0.0 && cy < double(m_rows))) return;
            double& slot = m_grid[std::size_t(cy) * std::size_t(m_columns) + std::size_t(cx)];
            if (std::isnan(slot)) slot = z;
        });
    } else if (points.size() == 2) {
        fillLine(points[0], points[1]);
    }
}

// Walks the cells from a to b with Bresenham's integer steps and spreads the values evenly along
// the longer axis. From (0,0) with 10 to (4,2) with 18, it visits (1,1), (2,1) and (3,2) and gives
// them 12, 14 and 16.
void LogMapCorrector::fillLine(const FillPoint& a, const FillPoint& b) const {
    int x = int(a.x);
    int y = int(a.y);
    const int x1 = int(b.x);
    const int y1 = int(b.y);
    const int dx = std::abs(x1 - x);
    const int dy = -std::abs(y1 - y);
    const int sx = x < x1 ? 1 : -1;
    const int sy = y < y1 ? 1 : -1;
    const bool alongX = -dy < dx;
    const int length = alongX ? x1 - x : y1 - y;
    const int x0 = x;
    const int y0 = y;
    int error = dx + dy;
    for (;;) {
        if (x >= 0 && x < m_columns && y >= 0 && y < m_rows) {
            double& slot = m_grid[std::size_t(y) * std::size_t(m_columns) + std::size_t(x)];
            // steps and length carry the same sign, so the fraction runs from 0 to 1 in either
            // direction: with x going from 4 to 0, the first step gives -1 / -4 = 0.25.
            const int steps = alongX ? x - x0 : y - y0;
            if (std::isnan(slot) && length != 0) slot = a.z + (b.z - a.z) * double(steps) / double(length);
        }
        if (x == x1 && y == y1) break;
        const int e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            x += sx;
        }
        if (e2 <= dx) {
            error += dx;
            y += sy;
        }
    }
}

const std::vector<double>& LogMapCorrector::readingGrid() const {
    refreshInterpolation();
    return m_grid;
}

// Yields a site's own reading if its logged weight is above the limit, else the grid's. The weight
// parameter is the selection's and only gates the result: 0, a negative number or NaN gives no
// reading.
bool LogMapCorrector::loggedValue(double weight, const ModelIndex& site, float& out) const {
    refreshInterpolation();
    if (!(weight > 0.0)) return false;
    float value = 0.0f, logged = 0.0f;
    if (!cell(site, value, logged)) return false;
    if (double(logged) > m_settings->weightLimit()) {
        const Var real = readingToReal(value);
        if (!real.isDefined()) return false;
        out = float(real.toDouble());
    } else {
        // The column needs its own check because an excess one would land in another row: with 10
        // columns, row 1 column 12 gives slot 22, which is row 2 column 2. An excess row is caught
        // by the grid's size, as is an empty grid.
        const std::size_t at = std::size_t(site.row()) * std::size_t(m_columns) + std::size_t(site.column());
        if (!m_settings->interpolateMissing() || site.column() >= m_columns || at >= m_grid.size()) return false;
        out = float(m_grid[at]);
    }
    return !std::isnan(out);
}

Var LogMapCorrector::reading(const ModelIndex& site) const {
    if (!isReady()) return Var();
    float value = 0.0f;
    return loggedValue(1.0, site, value) ? Var(double(value)) : Var();
}

Var LogMapCorrector::target(const ModelIndex& site) const {
    vorncom::Ecu* cal = calibration();
    if (!isReady() || site.row() < 0 || site.column() < 0) return Var();
    Var value;
    if (!cal->getLogMapTarget(m_logMap, site.column(), site.row(), &value) || !value.isDefined()) return Var();
    return Var(value.toDouble());
}

// A target of 14 and a reading of 15.4 give -1.4, or -0.1 as a fraction of the target. The weight
// is passed on to loggedValue() but does not scale the error.
Var LogMapCorrector::targetError(double weight, const ModelIndex& site) const {
    if (!isReady()) return Var();
    float reading = 0.0f;
    if (!loggedValue(weight, site, reading)) return Var();
    const Var t = target(site);
    if (!t.isDefined()) return Var();
    const double T = t.toDouble();
    const double e = T - double(reading);
    if (!m_settings->errorAsPercent()) return Var(e);
    return Var(T == 0.0 ? 0.0 : e / T);
}

Var LogMapCorrector::targetError(const ModelIndex& site) const { return targetError(1.0, site); }

Var LogMapCorrector::correctionFraction(double weight, const ModelIndex& site) const {
    const Var e = targetError(weight, site);
    if (!e.isDefined()) return Var();
    return Var(e.toDouble() * m_settings->multiplier() * weight);
}

Var LogMapCorrector::correctionAbsolute(double weight, const ModelIndex& site) const {
    const Var e = targetError(weight, site);
    if (!e.isDefined()) return Var();
    return Var(e.toDouble() * m_settings->multiplier());
}

Var LogMapCorrector::correction(const ModelIndex& site, double factor) const {
    return correctionFraction(factor, site);
}

Var LogMapCorrector::absoluteCorrection(const ModelIndex& site) const { return correctionAbsolute(1.0, site); }

// correctionFraction() comes first because it is empty when the corrector is not ready, which
// guards the use of m_baseModel. With a base value of 40 and a fraction of -0.025, adjusting by
// percentage gives 39, otherwise 39.975.
Var LogMapCorrector::correctedValue(double weight, const ModelIndex& site) const {
    const Var f0 = correctionFraction(weight, site);
    if (!f0.isDefined()) return Var();
    Var b;
    m_baseModel->getReal(b, m_baseModel->cellIndex(site.row(), site.column()), nullptr);
    if (!b.isDefined()) return Var();
    const double B = b.toDouble();
    double f = f0.toDouble();
    if (m_settings->adjustByPercent()) f *= B;
    return Var(B + f);
}

Var LogMapCorrector::newBaseValue(const ModelIndex& site, double factor) const { return correctedValue(factor, site); }

void LogMapCorrector::preview(const WeightedSelection& selection) {
    if (!isReady()) return;
    IMetaObjectModel* base = m_baseModel.get();
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c) {
            const ModelIndex site(r, c);
            const ModelIndex index = base->cellIndex(r, c);
            Var value = correctedValue(weightFactor(site, &selection), site);
            // Sites without a correction get their current value as overlay, so a value from an
            // earlier preview does not stay behind on them.
            if (!value.isDefined()) base->getReal(value, index, nullptr);
            base->setOverlayValue(value, index);
        }
}

double LogMapCorrector::weightFactor(const ModelIndex& site, const WeightedSelection* selection) const {
    if (m_settings && m_settings->selectedOnly() && selection && selection->isInside(site))
        return selection->weightAt(site.row(), site.column());
    return 1.0;
}

// Puts the sites through the successive conditions for a change without writing. Each flag records
// that some site passed one more condition, so the first flag still false after the loop names the
// one that stopped them all.
vorn::String LogMapCorrector::whyNothingApplies(const WeightedSelection* selection) const {
    if (!isReady()) return vorn::tr("Nothing applied: the log map has no base map to correct.");
    bool anyReading = false, anyTarget = false, anySelected = false;
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c) {
            const ModelIndex site(r, c);
            float reading = 0.0f;
            if (!loggedValue(1.0, site, reading)) continue;
            anyReading = true;
            // A target of 0 is the store's unset one; it gives no error.
            const Var t = target(site);
            if (!t.isDefined() || t.toDouble() == 0.0) continue;
            anyTarget = true;
            const double factor = weightFactor(site, selection);
            if (!(factor > 0.0)) continue;
            anySelected = true;
            const Var value = newBaseValue(site, factor);
            Var current;
            m_baseModel->getReal(current, m_baseModel->cellIndex(r, c), nullptr);
            if (value.isDefined() && (!current.isDefined() || current.toDouble() != value.toDouble()))
                return vorn::String();
        }
    if (!anyReading) return vorn::tr("Nothing applied: no site has a logged value yet.");
    if (!anyTarget) return vorn::tr("Nothing applied: no site with a logged value has a target.");
    if (!anySelected) return vorn::tr("Nothing applied: no selected site has a logged value and a target.");
    return vorn::tr("Nothing applied: the logged values already meet their targets.");
}

int LogMapCorrector::apply(const WeightedSelection* selection) {
    if (!isReady()) return 0;
    // The grid now reflects the readings before any reset. Clearing sites in the loop does not
    // rebuild it, as only a settings change does, so later sites interpolate from the same
    // readings.
    refreshInterpolation();
    vorncom::Ecu* cal = calibration();
    IMetaObjectModel* base = m_baseModel.get();
    const int rows = m_rows;
    const int columns = m_columns;
    const bool reset = m_settings->resetAppliedSites();
    int written = 0;
    // One undo step, and one announcement of every change at the end (the
    // scopes close on an exception too).
    UndoGroup undo(cal, vorn::String(L"Apply Corrections"));
    // Declared after the undo group and so destroyed before it: the batch closes while the undo
    // step is still open.
    vorn::BatchScope<vorncom::ICalibration> batch(cal);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const ModelIndex site(r, c);
            const double factor = weightFactor(site, selection);
            if (!(factor > 0.0)) continue;
            const Var value = newBaseValue(site, factor);
            if (!value.isDefined()) continue;
            // A site that keeps its value (a zero error, or one too small
            // for the map's resolution) is not counted and keeps its
            // readings.
            Var before, after;
            // Raw values are compared because they show whether the stored value really moved;
            // when either one is undefined the write counts.
            base->getRaw(before, base->cellIndex(r, c), nullptr);
            if (!base->setReal(value, base->cellIndex(r, c), 2)) continue;
            base->getRaw(after, base->cellIndex(r, c), nullptr);
            if (before.isDefined() && after.isDefined() && before.toDouble() == after.toDouble()) continue;
            // Only the sites written lose their readings: the others keep
            // what was logged for the next correction.
            ++written;
            // Comes after the write and the change test, so a refused or ineffective write never
            // costs a site its readings.
            if (reset) cal->setLogMapCell(m_logMap, c, r, 0.0f, 0, 4);
        }
    return written;
}
