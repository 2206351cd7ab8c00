/*
 * Turns the bound model's values into a grid of vertices around the origin, each with a position,
 * a shade and a trail intensity. rebuild() is the full pass: it takes over the scale modes, sizes
 * the grid, caches the axis bounds and value range, then fills positions, shades and trails. The
 * point functions work from what the last rebuild() cached, so they lag behind a changed model
 * until it runs again. Mesh rows run against the model's rows, and modelIndex() does that
 * conversion for the other methods.
 */
#include "app/base/graphs/MapMesh.h"

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/graphs/MapGraphSettings.h"
#include "app/base/tables/ScaleMode.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Var.h"
#include "ecu/session/Ecu.h"

#include <algorithm>

using vorncom::Var;

namespace {

float clampShade(double v) {
    return float(std::clamp(v, double(MapMeshAgg::kShadeMin), double(MapMeshAgg::kShadeMax)));
}

// Empty values count as 0; every numeric type reads as a double.
double number(const Var& v) { return v.isDefined() ? v.toDouble() : 0.0; }

}  // namespace

MapMeshAgg::MapMeshAgg(MapGraphSettings& settings)
    : m_settings(settings), m_modeX(settings.modeX), m_modeY(settings.modeY) {}

void MapMeshAgg::setModel(IMetaObjectModel* model) {
    m_model = model;
    if (model)
        rebuild();
    else
        clear();
}

// surfacePoint() takes the empty vertex list as its sign that there is no surface.
void MapMeshAgg::clear() {
    m_vertices.clear();
    m_rows = 0;
    m_columns = 0;
    m_valueSpan = 0.0;
}

// With n = 4 and a range of 20 the sites lie at -10, -5, 0 and 5. n must be at least 1.
float MapMeshAgg::placeFit(int i, int n, double range) {
    // Divides by the count, not count - 1: the last site stays short of
    // the box's far side by one step.
    const float t = float(i) / float(n) - 0.5f;
    return t * float(range);
}

// Sites are one unit apart whatever the range: four lie at -2, -1, 0 and 1.
float MapMeshAgg::placeEvenSpace(int i, int n) { return float(i) - float(n) * 0.5f; }

// Low lands at -range / 2 and high at range / 2. With bounds 1000 and 5000 and a range of 20,
// breakpoint 2000 gives 0.25 - 0.5 = -0.25 and so -5.
float MapMeshAgg::placeNonLinear(double breakpoint, double low, double high, double range) {
    if (high == low) return 0.0f;  // no spread: the middle of the box
    const float t = float(breakpoint - low) / float(high - low) - 0.5f;
    return t * float(range);
}

// Gives 0 when the axis has no object or the site no value.
double MapMeshAgg::breakpoint(int axis, int i) const {
    vorncom::MetaObject* a = m_model ? m_model->axisObjectOf(axis) : nullptr;
    if (!a) return 0.0;
    Var v;
    a->getReal(v, vorncom::SiteIndex{uint32_t(i)}, nullptr, m_model->calibration());
    return number(v);
}

std::pair<double, double> MapMeshAgg::axisBounds(int axis) const {
    vorncom::MetaObject* a = m_model ? m_model->axisObjectOf(axis) : nullptr;
    if (!a) return {0.0, 0.0};
    const int count = vorncom::intSites(a->siteCount(m_model->calibration()));
    if (count <= 0) return {0.0, 0.0};
    double low = breakpoint(axis, 0);
    double high = low;
    // Looks at each breakpoint instead of just the two ends, so a falling or unordered axis still
    // gives low <= high.
    for (int i = 1; i < count; ++i) {
        const double b = breakpoint(axis, i);
        low = std::min(low, b);
        high = std::max(high, b);
    }
    return {low, high};
}

// The modes and counts are those of the last rebuild(), but the ranges are read from the settings
// on each call. A changed mode has no effect here before the next rebuild().
float MapMeshAgg::placeAxis(int axis, int i) const {
    const int mode = axis == 0 ? m_modeX : m_modeY;
    const int n = int(axis == 0 ? m_columns : m_rows);
    // The X range is held as a double and narrowed; Y is used as float.
    const double range = axis == 0 ? double(float(m_settings.rangeX)) : double(float(m_settings.rangeY));
    switch (mode) {
        case kScaleEvenSpace:
            return placeEvenSpace(i, n);
        case kScaleDefault:
        case kScaleNonLinear: {
            // Without an axis object there are no breakpoints to place by, so the sites all fall
            // on 0.
            if (!m_model || !m_model->axisObjectOf(axis)) return 0.0f;
            const double low = axis == 0 ? m_xMin : m_yMin;
            const double high = axis == 0 ? m_xMax : m_yMax;
            return placeNonLinear(breakpoint(axis, i), low, high, range);
        }
        default:
            return placeFit(i, n, range);
    }
}

std::pair<double, double> MapMeshAgg::valueRange() const {
    if (!m_model) return {0.0, 0.0};
    const RangePair r = scaleLimits(m_model);
    return {r.lower, r.upper};
}

vorn::ModelIndex MapMeshAgg::modelIndex(int column, int row) const {
    // With 8 rows, mesh row 0 is model row 7. The flip uses the cached row count, so rebuild()
    // sets that before it asks for an index.
    const int modelRow = int(m_rows) - 1 - row;
    return m_model ? m_model->cellIndex(modelRow, column) : vorn::ModelIndex(modelRow, column);
}

float MapMeshAgg::valueAt(int column, int row) const {
    if (!m_model) return 0.0f;
    const vorn::ModelIndex index = modelIndex(column, row);
    // An active overlay replaces only the sites for which it has a value; the others show the
    // model's own.
    if (m_model->isOverlayActive()) {
        const Var preview = m_model->overlayValue(index);
        if (preview.isDefined()) return float(preview.toDouble());
    }
    Var v;
    m_model->getReal(v, index, nullptr);
    return float(number(v));
}

// The height is not limited to the box: for values 0 to 200 and rangeZ 20, 50 gives z = -5 and 250
// gives z = 15.
MapPoint MapMeshAgg::position(int column, int row, double value) const {
    MapPoint p;
    p.x = placeAxis(0, column);
    p.y = placeAxis(1, row);
    // Zero width: the middle of the box.
    const float span = float(m_valueMax - m_valueMin);
    const float t = span != 0.0f ? float(value - m_valueMin) / span - 0.5f : 0.0f;
    p.z = t * float(m_settings.rangeZ);
    return p;
}

// The point of value 0 at this site, held within the box. For values 100 to 300 and rangeZ 20,
// zero would lie at -20 and is moved to -10. rangeZ must not be negative, since std::clamp needs
// its lower limit first.
MapPoint MapMeshAgg::baselinePoint(int column, int row) const {
    MapPoint p = position(column, row, 0.0);
    const float half = float(m_settings.rangeZ) * 0.5f;
    p.z = std::clamp(p.z, -half, half);
    return p;
}

MapPoint MapMeshAgg::rawZeroPoint(int column, int row) const {
    vorncom::MetaObject* object = m_model ? m_model->object() : nullptr;
    if (!object) return position(column, row, 0.0);
    const vorn::ModelIndex index = modelIndex(column, row);
    // Raw 0 is converted for this very site, so the height may differ from site to site. Unlike
    // the baseline, it is not clamped.
    const Var real = object->rawToReal(Var(0), m_model->siteOf(index), m_model->calibration());
    return position(column, row, number(real));
}

// Interpolates between the four vertices around a fractional site position: u = 2.25 lies a
// quarter of the way from column 2 to column 3.
MapPoint MapMeshAgg::surfacePoint(float u, float v) const {
    if (m_vertices.empty()) return MapPoint{};
    const int lastColumn = int(m_columns) - 1;
    const int lastRow = int(m_rows) - 1;
    const int tu = int(u);  // toward zero
    const int tv = int(v);
    const int i = std::clamp(tu, 0, lastColumn);
    const int i1 = std::clamp(tu + 1, 0, lastColumn);
    const int j = std::clamp(tv, 0, lastRow);
    const int j1 = std::clamp(tv + 1, 0, lastRow);
    const float fu = u - float(i);
    const float fv = v - float(j);
    const MapVertex& a = vertex(uint32_t(i), uint32_t(j));
    const MapVertex& b = vertex(uint32_t(i1), uint32_t(j));
    const MapVertex& c = vertex(uint32_t(i), uint32_t(j1));
    const MapVertex& d = vertex(uint32_t(i1), uint32_t(j1));
    // Both corners clamped to one site: no extrapolation past the edge.
    const float gu = i == i1 ? 0.0f : fu;
    const float gv = j == j1 ? 0.0f : fv;
    MapPoint p;
    p.x = a.x + (b.x - a.x) * gu;
    // y depends on the row alone, so d serves as well as c.
    p.y = a.y + (d.y - a.y) * gv;
    // Heights are blended along the columns on both rows first, then between the two rows.
    const float z0 = a.z + (b.z - a.z) * gu;
    const float z1 = c.z + (d.z - c.z) * gu;
    p.z = z0 + (z1 - z0) * gv;
    return p;
}

void MapMeshAgg::rebuild() {
    if (!m_model || !m_model->object()) {
        clear();
        return;
    }
    m_modeX = m_settings.modeX;
    m_modeY = m_settings.modeY;
    const vorn::ModelIndex root;
    const uint32_t rows = uint32_t(std::max(0, m_model->rowCount(root)));
    const uint32_t columns = uint32_t(std::max(0, m_model->columnCount(root)));
    // The counts and bounds come before any vertex, because position() and modelIndex() read them.
    m_rows = rows;
    m_columns = columns;
    std::tie(m_xMin, m_xMax) = axisBounds(0);
    std::tie(m_yMin, m_yMax) = axisBounds(1);
    if (m_vertices.size() != std::size_t(rows) * columns) m_vertices.resize(std::size_t(rows) * columns);

    m_model->updateDisplayRange();
    std::tie(m_valueMin, m_valueMax) = valueRange();
    if (m_overlay) m_overlay->updateDisplayRange();
    m_valueSpan = m_valueMax - m_valueMin;
    // An empty grid stops here, with its counts and ranges already up to date.
    if (m_vertices.empty()) return;

    for (uint32_t i = 0; i < rows; ++i)
        for (uint32_t j = 0; j < columns; ++j) {
            const MapPoint p = position(int(j), int(i), valueAt(int(j), int(i)));
            MapVertex& v = m_vertices[j + i * columns];
            v.x = p.x;
            v.y = p.y;
            v.z = p.z;
        }

    // With an overlay, the shades come from its values and limits while the heights stay those of
    // the model. It is read with the model's indices, so both need the same layout.
    IMetaObjectModel* source = m_overlay ? m_overlay : m_model;
    const RangePair shadeRange = scaleLimits(source);
    // Equal limits give k = 0 and thus one shade for the whole surface, without a division by
    // zero. Limits 0 and 200 turn 50 into 0.25 before clamping.
    const double k = shadeRange.upper != shadeRange.lower ? 1.0 / (shadeRange.upper - shadeRange.lower) : 0.0;
    for (uint32_t i = 0; i < rows; ++i)
        for (uint32_t j = 0; j < columns; ++j) {
            double d;
            if (m_overlay) {
                Var v;
                m_overlay->getReal(v, modelIndex(int(j), int(i)), nullptr);
                d = number(v);
            } else {
                d = valueAt(int(j), int(i));
            }
            m_vertices[j + i * columns].shade = clampShade((d - shadeRange.lower) * k);
        }
    updateTrails();
}

// Writes nothing but the trail of each vertex, so it can run without a rebuild as long as the grid
// still has its size.
void MapMeshAgg::updateTrails() {
    for (uint32_t i = 0; i < m_rows; ++i)
        for (uint32_t j = 0; j < m_columns; ++j) {
            double t = 0.0;
            if (m_settings.trailValue && m_model) {
                // Trails live in the source map's sites, whatever the view's
                // orientation.
                const vorn::ModelIndex source = m_model->mapToSource(modelIndex(int(j), int(i)));
                // A site without a source index keeps 0. Like the shade, the result is then
                // clamped to the shade limits.
                if (!source.isInvalid() && source.row() >= 0) t = m_settings.trailValue(source.column(), source.row());
            }
            m_vertices[j + i * m_columns].trail = clampShade(t);
        }
}
