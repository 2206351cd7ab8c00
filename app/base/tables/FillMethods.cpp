#include "app/base/tables/FillMethods.h"

#include "app/base/tables/MetaObjectModelProxy.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <cmath>
#include <limits>

using vorn::ModelIndex;
using vorncom::Var;

double fillValueOf(const Var& value) {
    switch (value.type()) {
        case vorncom::kTypeDouble:
            return value.doubleValue();
        case vorncom::kTypeFloat:
            return double(value.floatValue());
        default:
            if (value.type() & vorncom::kTypeSignedBit) return double(value.signedPayload());
            return double(value.payload());
    }
}

std::vector<FillPoint> collectFillPoints(const AbstractMetaObjectModelProxy& model,
                                         const vorn::ModelSelection& sources) {
    std::vector<FillPoint> points;
    points.reserve(std::size_t(sources.count()));
    for (int i = 0; i < sources.count(); ++i) {
        const ModelIndex index = sources.at(i);
        points.push_back(FillPoint{double(index.column()), double(index.row()), fillValueOf(model.cellValue(index))});
    }
    return points;
}

namespace {

// Every cell not among the sources gets evaluate(x, y); NaN keeps the cell.
template <class Evaluate>
void fillCells(std::vector<Var>& values, const AbstractMetaObjectModelProxy& model,
               const vorn::ModelSelection& sources, Evaluate evaluate) {
    const int rows = std::max(0, model.rowCount(ModelIndex()));
    const int columns = std::max(0, model.columnCount(ModelIndex()));
    values.assign(std::size_t(rows) * std::size_t(columns), Var());
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) {
            if (sources.contains(ModelIndex(r, c))) continue;
            const double v = evaluate(double(c), double(r));
            if (!std::isnan(v)) values[std::size_t(r) * std::size_t(columns) + std::size_t(c)] = Var(v);
        }
}

}  // namespace

vorn::String NearestFill::name() const { return vorn::tr("Nearest"); }

void NearestFill::fill(std::vector<Var>& values, const AbstractMetaObjectModelProxy& model,
                       const vorn::ModelSelection& sources) {
    const std::vector<FillPoint> points = collectFillPoints(model, sources);
    fillCells(values, model, sources, [&](double x, double y) {
        double best = std::numeric_limits<double>::max();
        double value = 0.0;
        for (const FillPoint& p : points) {
            const double d = (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
            if (d < best) {
                best = d;
                value = p.z;
            }
        }
        return value;
    });
}

vorn::String IdwFill::name() const { return vorn::tr("Inverse Distance Weighting"); }

void IdwFill::fill(std::vector<Var>& values, const AbstractMetaObjectModelProxy& model,
                   const vorn::ModelSelection& sources) {
    const std::vector<FillPoint> points = collectFillPoints(model, sources);
    const double p = power;
    fillCells(values, model, sources, [&](double x, double y) {
        double sum = 0.0;
        double weights = 0.0;
        for (const FillPoint& s : points) {
            const double d = std::sqrt((s.x - x) * (s.x - x) + (s.y - y) * (s.y - y));
            const double w = 1.0 / std::pow(d, p);
            sum += w * s.z;
            weights += w;
        }
        return sum / weights;
    });
}

vorn::String Linear1dFill::name() const { return vorn::tr("Linear"); }

void Linear1dFill::fill(std::vector<Var>& values, const AbstractMetaObjectModelProxy& model,
                        const vorn::ModelSelection& sources) {
    m_sorted = collectFillPoints(model, sources);
    std::sort(m_sorted.begin(), m_sorted.end(), [](const FillPoint& a, const FillPoint& b) { return a.x < b.x; });
    fillCells(values, model, sources, [&](double x, double) {
        if (m_sorted.empty()) return 0.0;
        const auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), x,
                                         [](const FillPoint& p, double c) { return p.x < c; });
        if (it == m_sorted.end()) return m_sorted.back().z;
        if (it == m_sorted.begin()) return it->z;
        const FillPoint& a = *(it - 1);
        const FillPoint& b = *it;
        return a.z + (x - a.x) / (b.x - a.x) * (b.z - a.z);
    });
}

vorn::String DelaunayFill::name() const { return vorn::tr("Delaunay Triangulation"); }

void DelaunayFill::fill(std::vector<Var>& values, const AbstractMetaObjectModelProxy& model,
                        const vorn::ModelSelection& sources) {
    const std::vector<FillPoint> points = collectFillPoints(model, sources);
    m_triangulation.reset();
    m_triangulation.reserve(points.size());
    // The slight skew keeps sources that share a row or a column from
    // lying exactly on one line; below 100 cells it never moves a source out
    // of its own cell.
    for (const FillPoint& p : points) {
        const double x = p.x + 0.0001 * p.y * p.y;
        const double y = p.y + 0.0001 * x * x;
        m_triangulation.addPoint(FillPoint{x, y, p.z});
    }
    const int rows = std::max(0, model.rowCount(ModelIndex()));
    const int columns = std::max(0, model.columnCount(ModelIndex()));
    m_triangulation.triangulate();
    values.assign(std::size_t(rows) * std::size_t(columns), Var());
    m_triangulation.rasterise([&](double x, double y, double z) {
        const double cx = std::trunc(x);
        const double cy = std::trunc(y);
        if (!(cx >= 0.0 && cx < double(columns) && cy >= 0.0 && cy < double(rows))) return;
        const int c = int(cx);
        const int r = int(cy);
        if (sources.contains(ModelIndex(r, c))) return;
        values[std::size_t(r) * std::size_t(columns) + std::size_t(c)] = Var(z);
    });
}
