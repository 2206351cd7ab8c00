/*
 * Chooses the known sites of a grid and lets a fill method compute the others, then clears every
 * result that must not be applied.
 */
#include "app/base/tables/SparseFill.h"

#include "app/base/tables/MetaObjectModelProxy.h"

#include <algorithm>
#include <cmath>

using vorn::ModelIndex;
using vorncom::Var;

vorn::ModelSelection knownFillSites(const AbstractMetaObjectModelProxy& model, const vorn::ModelSelection& selection,
                                    bool useSelection, bool useCalibrated) {
    if (useSelection) return selection;
    vorn::ModelSelection known;
    if (!useCalibrated) return known;
    const int rows = model.rowCount(ModelIndex());
    const int columns = model.columnCount(ModelIndex());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if ((model.cellStatus(ModelIndex(r, c)) & 0x1f) == 1) known.add(ModelIndex(r, c));
    return known;
}

std::vector<Var> sparseFill(IFillMethod& method, const AbstractMetaObjectModelProxy& model,
                            const vorn::ModelSelection& known) {
    // A negative count would turn into a huge size in the cast below, so it is taken as zero.
    const int rows = std::max(0, model.rowCount(ModelIndex()));
    const int columns = std::max(0, model.columnCount(ModelIndex()));
    std::vector<Var> values(std::size_t(rows) * std::size_t(columns));
    if (known.isEmpty()) return values;
    method.fill(values, model, known);
    // The method receives the vector by reference and may resize it; this restores one entry per
    // site before the indexing below.
    values.resize(std::size_t(rows) * std::size_t(columns));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            Var& value = values[std::size_t(r) * std::size_t(columns) + std::size_t(c)];
            // Whatever the method wrote for a known site is discarded, which keeps its current
            // value out of the result.
            if (known.contains(ModelIndex(r, c))) {
                value = Var();
                continue;
            }
            // A NaN result counts as a site the method did not reach.
            if (value.isDefined() && std::isnan(value.toDouble())) value = Var();
        }
    return values;
}
