/*
 * Turns a selection of grid sites into one weight per site, stored row by row. The selecting and
 * moving methods first change the inherited index list and the cursor, then call rebuildWeights,
 * which derives the whole weight array again from the list, the soft range and the follow point.
 * Starting indexes are copied before the list is cleared, because they are read from the state
 * being replaced. Cursor, pointer and drag start pass through clamped, so the grid size has to be
 * set before they are.
 */
#include "app/base/tables/WeightedSelection.h"

#include "framework/core/Archive.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cmath>

using vorn::ModelIndex;

namespace {

// The value of phi at 0; dividing by it makes the curve start at 1 instead of 0.3989.
constexpr double kPhiZero = 0.3989422804014327;

double phi(double x) { return kPhiZero * std::exp(-0.5 * x * x); }

}  // namespace

// Matches the hard range the members start with; setSoftRange repeats the same formula whenever
// the range changes.
WeightedSelection::WeightedSelection() { m_normaliser = 1.0 / (kPhiZero * m_inverseRange); }

// Limits only the upper side: an invalid index comes back as it is and an empty grid gives an
// invalid one. Callers that subtract from a row or column have to cut negative results to 0
// themselves.
ModelIndex WeightedSelection::clamped(const ModelIndex& index) const {
    if (index.isInvalid()) return index;
    if (m_rows == 0 || m_columns == 0) return ModelIndex();
    int row = index.row();
    int column = index.column();
    if (row >= int(m_rows)) row = int(m_rows) - 1;
    if (column >= int(m_columns)) column = int(m_columns) - 1;
    return ModelIndex(row, column);
}

bool WeightedSelection::isInside(const ModelIndex& index) const {
    return index.row() >= 0 && index.column() >= 0 && index.row() < int(m_rows) && index.column() < int(m_columns);
}

bool WeightedSelection::isSite(const ModelIndex& index) const { return isInside(index); }

// The new size must be stored before the clamping, which reads it. The follow point is kept, so
// after the rebuild it is the only possible source of weights, the selection being empty.
void WeightedSelection::resize(uint32_t columns, uint32_t rows) {
    m_columns = columns;
    m_rows = rows;
    m_weights.assign(std::size_t(rows) * std::size_t(columns), 0.0f);
    clear();
    m_cursor = clamped(m_cursor);
    m_pointer = clamped(m_pointer);
    m_dragStart = clamped(m_dragStart);
    rebuildWeights();
}

// The weights are zeroed directly, so no rebuild is needed. Pointer, drag start and soft range
// stay as they were.
void WeightedSelection::clearAll() {
    clear();
    std::fill(m_weights.begin(), m_weights.end(), 0.0f);
    m_cursor = ModelIndex();
    m_followX = m_followY = -1.0;
}

// Zero and negative ranges become kHardRange rather than 0, which keeps the division below finite.
// The early return compares with softRange(), which reports a hard selection as 0, so setting 0
// again costs no rebuild.
void WeightedSelection::setSoftRange(double range) {
    if (range == softRange()) return;
    m_softRange = range <= 0.0 ? kHardRange : std::max(range, kHardRange);
    m_inverseRange = 1.0 / m_softRange;
    m_normaliser = 1.0 / (kPhiZero * m_inverseRange);
    rebuildWeights();
}

void WeightedSelection::setFollowPoint(double x, double y) {
    m_followX = x;
    m_followY = y;
    rebuildWeights();
}

float WeightedSelection::weightAt(int row, int column) const {
    if (row < 0 || column < 0 || row >= int(m_rows) || column >= int(m_columns)) return 0.0f;
    return m_weights[std::size_t(row) * m_columns + std::size_t(column)];
}

CellWeights WeightedSelection::cellWeights() const {
    CellWeights out{int(m_rows), int(m_columns)};
    out.weights = m_weights;
    return out;
}

void WeightedSelection::rebuildWeights() {
    std::fill(m_weights.begin(), m_weights.end(), 0.0f);
    const bool soft = m_softRange > kHardRange;
    // The range cancels out here and leaves 1 / kPhiZero, so a factor is exp(-0.5 * (d /
    // range)^2). With a range of 2, a site one column away weighs about 0.88 and a diagonal
    // neighbour about 0.88 * 0.88 = 0.78.
    const double scale = m_inverseRange * m_normaliser;
    // The falloff depends only on the distance: one factor per distance.
    std::vector<double> falloff;
    if (soft) {
        // The longer side of the grid bounds the distance in both directions, so one table serves
        // rows and columns.
        falloff.resize(std::max(m_rows, m_columns));
        for (std::size_t d = 0; d < falloff.size(); ++d) falloff[d] = phi(double(d) * m_inverseRange) * scale;
    }
    for (const ModelIndex& index : *this) {
        if (index.row() < 0 || index.column() < 0) return;
        const std::size_t at = std::size_t(index.row()) * m_columns + std::size_t(index.column());
        if (index.column() >= int(m_columns) || at >= m_weights.size()) return;
        m_weights[at] = 1.0f;
        if (!soft) continue;
        // Each selected site visits the whole grid, so the cost is the number of selected sites
        // times the number of sites.
        for (uint32_t j = 0; j < m_rows; ++j) {
            const double gy = falloff[std::size_t(std::abs(int(j) - index.row()))];
            for (uint32_t k = 0; k < m_columns; ++k) {
                float& weight = m_weights[std::size_t(j) * m_columns + k];
                // A site already at full weight cannot gain anything; this also keeps selected
                // sites at 1.
                if (weight >= 1.0f) continue;
                const double gx = falloff[std::size_t(std::abs(int(k) - index.column()))];
                const float w = float(std::clamp(gx * gy, 0.0, 1.0));
                // The largest contribution counts, not the sum, so the result does not depend on
                // the order of the selected indexes and overlapping falloffs do not pile up.
                weight = std::max(weight, w);
            }
        }
    }
    // From here on weights are overwritten, not merged: the sites around the follow point lose
    // whatever the selection gave them.
    if (!hasFollowPoint()) return;
    const double fx0 = std::floor(m_followX);
    const double fy0 = std::floor(m_followY);
    // Compared as doubles before the casts, since converting a value too large for uint32_t is
    // undefined. Past this check the site (iy, ix) lies in the grid, and only its right and lower
    // neighbours need tests of their own.
    if (fx0 >= double(m_columns) || fy0 >= double(m_rows)) return;
    const uint32_t ix = uint32_t(fx0);
    const uint32_t iy = uint32_t(fy0);
    const double fx = m_followX - fx0;
    const double fy = m_followY - fy0;
    auto set = [&](uint32_t row, uint32_t column, double w) {
        m_weights[std::size_t(row) * m_columns + column] = float(w);
    };
    set(iy, ix, (1 - fy) * (1 - fx));
    if (ix + 1 < m_columns) {
        set(iy, ix + 1, (1 - fy) * fx);
        if (iy + 1 < m_rows) set(iy + 1, ix + 1, fy * fx);
    }
    if (iy + 1 < m_rows) set(iy + 1, ix, (1 - fx) * fy);
}

// Leaves the weights stale; the callers rebuild them after they have also set the cursor.
void WeightedSelection::selectRectangle(const ModelIndex& from, const ModelIndex& to) {
    clear();
    selectRange(from, to);
}

// Does not clear first, so sites selected earlier stay and several drags can add up.
void WeightedSelection::selectDragRange() {
    if (m_dragStart.isInvalid() || m_cursor.isInvalid()) return;
    selectRange(m_dragStart, m_cursor);
    rebuildWeights();
}

void WeightedSelection::collapseToCursor() {
    // Copied before clear(), because the fallback is read from the selection itself.
    const ModelIndex site = !m_cursor.isInvalid() ? m_cursor : current();
    if (site.isInvalid()) {
        clearAll();
        return;
    }
    clear();
    setCurrent(site);
    m_cursor = site;
    rebuildWeights();
}

void WeightedSelection::selectAll() {
    clear();
    if (m_rows > 0 && m_columns > 0) selectRange(ModelIndex(0, 0), ModelIndex(int(m_rows) - 1, int(m_columns) - 1));
    // Without a drag start, a following selectDragRange does nothing.
    m_dragStart = ModelIndex();
    rebuildWeights();
}

void WeightedSelection::selectColumnOfCursor() {
    const ModelIndex site = m_cursor.isInvalid() ? ModelIndex(0, 0) : m_cursor;
    clear();
    if (m_rows > 0) selectRange(ModelIndex(0, site.column()), ModelIndex(int(m_rows) - 1, site.column()));
    rebuildWeights();
}

void WeightedSelection::selectRowOfCursor() {
    const ModelIndex site = m_cursor.isInvalid() ? ModelIndex(0, 0) : m_cursor;
    clear();
    if (m_columns > 0) selectRange(ModelIndex(site.row(), 0), ModelIndex(site.row(), int(m_columns) - 1));
    rebuildWeights();
}

WeightedSelection::Box WeightedSelection::boundingBox(const vorn::ModelSelection& selection) {
    // The first index replaces the INT_MAX minimums; in an empty selection they stay above the
    // maximums, which is how a caller can recognise it.
    Box box{INT_MAX, 0, INT_MAX, 0};
    for (const ModelIndex& index : selection) {
        box.minColumn = std::min(box.minColumn, index.column());
        box.maxColumn = std::max(box.maxColumn, index.column());
        box.minRow = std::min(box.minRow, index.row());
        box.maxRow = std::max(box.maxRow, index.row());
    }
    return box;
}

// Moves everything or nothing: the shifted list is built apart, and one index leaving the grid
// rejects the step. With 3 rows, a selection touching row 2 cannot move down by 1.
bool WeightedSelection::moveSelection(int dx, int dy) {
    // A whole row (column -1) keeps its column, a whole column its row.
    bool fits = true;
    auto moved = [&](const ModelIndex& index) {
        if (index.isInvalid()) return index;
        int row = index.row();
        int column = index.column();
        if (row >= 0) row += dy;
        if (column >= 0) column += dx;
        if (row >= int(m_rows) || column >= int(m_columns) || (index.row() >= 0 && row < 0) ||
            (index.column() >= 0 && column < 0))
            fits = false;
        return ModelIndex(row, column);
    };
    vorn::ModelSelection next;
    for (const ModelIndex& index : *this) next.add(moved(index));
    const ModelIndex anchorMoved = moved(anchor());
    const ModelIndex currentMoved = moved(current());
    if (!fits) return false;
    next.setRange(anchorMoved, currentMoved);
    // Assigns the base part only, so cursor, range and weights of this object survive.
    vorn::ModelSelection::operator=(next);
    // The cursor need not be one of the selected sites, so it can reach the edge although the
    // selection fitted; it is held there. The lower bound is needed because clamped does not cut
    // negatives.
    if (isSite(m_cursor)) m_cursor = clamped(ModelIndex(std::max(0, m_cursor.row() + dy), std::max(0, m_cursor.column() + dx)));
    rebuildWeights();
    return true;
}

bool WeightedSelection::extendSelection(int dx, int dy) {
    const ModelIndex from = current();
    if (!isSite(from)) return false;
    const ModelIndex to = clamped(ModelIndex(std::max(0, from.row() + dy), std::max(0, from.column() + dx)));
    // At the edge the clamped target equals the start, and the step reports no change.
    if (to == from) return false;
    const ModelIndex start = anchor().isInvalid() ? from : anchor();
    selectRectangle(start, to);
    m_cursor = to;
    rebuildWeights();
    return true;
}

// Only the signs of dx and dy matter, and 0 keeps that coordinate. In an empty grid the last
// column or row comes out as -1, is raised to 0, and clamped then returns an invalid index.
ModelIndex WeightedSelection::pushedToEdge(const ModelIndex& from, int dx, int dy) const {
    int column = from.column();
    int row = from.row();
    if (dx < 0) column = 0;
    if (dx > 0) column = int(m_columns) - 1;
    if (dy < 0) row = 0;
    if (dy > 0) row = int(m_rows) - 1;
    return clamped(ModelIndex(std::max(0, row), std::max(0, column)));
}

bool WeightedSelection::moveSelectionToEdge(int dx, int dy) {
    ModelIndex from = anchor();
    if (from.isInvalid()) from = current();
    if (from.isInvalid()) from = ModelIndex(0, 0);
    // Also drops the follow point, unlike the other moves; the starting index has to be read
    // before this.
    clearAll();
    const ModelIndex site = pushedToEdge(from, dx, dy);
    if (!site.isInvalid()) {
        setCurrent(site);
        m_cursor = site;
    }
    rebuildWeights();
    return true;
}

bool WeightedSelection::extendSelectionToEdge(int dx, int dy) {
    ModelIndex from = current();
    if (from.isInvalid()) from = ModelIndex(0, 0);
    const ModelIndex start = anchor().isInvalid() ? from : anchor();
    const ModelIndex to = pushedToEdge(from, dx, dy);
    // An empty grid ends here, before the selection is touched.
    if (to.isInvalid()) return false;
    selectRectangle(start, to);
    m_cursor = to;
    rebuildWeights();
    return true;
}

void WeightedSelection::serialize(vorn::Archive& archive) {
    if (!archive.isLoading()) {
        archive.writeUnsignedInt(m_columns);
        archive.writeUnsignedInt(m_rows);
        archive.writeDouble(softRange());
        archive.writeUnsignedInt(uint32_t(m_weights.size()));
        for (float w : m_weights) archive.writeFloat(w);
        transfer(archive);
        return;
    }
    uint32_t columns = 0, rows = 0, count = 0;
    double range = 0.0;
    archive.readUnsignedInt(&columns);
    archive.readUnsignedInt(&rows);
    // Multiplied in 64 bits because 65536 by 65536 would wrap to 0 in 32 bits and pass. Both
    // checks come before the weights are allocated from the count.
    if (uint64_t(columns) * uint64_t(rows) > kMaxArchivedSites)
        throw vorn::ArchiveException(vorn::String(L"WeightedSelection: the grid is too large"));
    archive.readDouble(&range);
    archive.readUnsignedInt(&count);
    if (uint64_t(count) != uint64_t(columns) * uint64_t(rows))
        throw vorn::ArchiveException(vorn::String(L"WeightedSelection: the weights do not match the grid"));
    std::vector<float> weights(count, 0.0f);
    for (float& w : weights) archive.readFloat(&w);
    vorn::ModelSelection sites;
    sites.transfer(archive);
    // Nothing changes before everything was read.
    resize(columns, rows);
    setSoftRange(range);
    vorn::ModelSelection::operator=(sites);
    m_weights = std::move(weights);
}
