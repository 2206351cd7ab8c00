#pragma once
// A selection of the sites of a map or table that carries a weight per
// site, between 0 and 1. Selected sites weigh 1; with a soft range the
// weight falls off around them as a Gaussian of that width (in sites); a
// followed operating point gives its four surrounding sites bilinear
// weights. Edits of a selection, the table tools and paste scale their
// effect by these weights.
//
// The weights are rebuilt by every operation here that changes the
// selection, the range, the grid or the follow point. Code that edits the
// list through the vorn::ModelSelection base calls rebuildWeights itself.
// A view keeps its selection in its own orientation; the proxy makes the
// source's copy. GUI thread only.

#include "app/base/browser/IMetaObjectModel.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/ModelSelection.h"

#include <cstdint>
#include <vector>

namespace vorn {
class Archive;
}

class WeightedSelection : public vorn::ModelSelection {
public:
    // A range at or below this is a hard selection (2^-52).
    static constexpr double kHardRange = 2.220446049250313e-16;
    // Grids read from an archive may hold at most this many sites.
    static constexpr uint64_t kMaxArchivedSites = uint64_t(1) << 24;

    struct Box {
        int minColumn, maxColumn, minRow, maxRow;
    };

    WeightedSelection();

    // Sets the grid, clears the selected sites and clamps cursor, pointer
    // and drag start into it.
    void resize(uint32_t columns, uint32_t rows);
    uint32_t columns() const { return m_columns; }
    uint32_t rows() const { return m_rows; }
    // No sites, all weights 0, no cursor, no follow point.
    void clearAll();

    // 0 for a hard selection, else the Gaussian width.
    double softRange() const { return m_softRange <= kHardRange ? 0.0 : m_softRange; }
    void setSoftRange(double range);

    // Fractional column and row of a followed operating point; (-1, -1)
    // for none.
    void setFollowPoint(double x, double y);
    double followX() const { return m_followX; }
    double followY() const { return m_followY; }
    bool hasFollowPoint() const { return m_followX >= 0.0 && m_followY >= 0.0; }

    const vorn::ModelIndex& cursor() const { return m_cursor; }
    const vorn::ModelIndex& pointer() const { return m_pointer; }
    const vorn::ModelIndex& dragStart() const { return m_dragStart; }
    void setCursor(const vorn::ModelIndex& index) { m_cursor = clamped(index); }
    void setPointer(const vorn::ModelIndex& index) { m_pointer = clamped(index); }
    void cursorFromPointer() { m_cursor = m_pointer; }
    void dragStartFromPointer() { m_dragStart = m_pointer; }
    void invalidateCursor() { m_cursor = vorn::ModelIndex(); }
    void invalidatePointer() { m_pointer = vorn::ModelIndex(); }
    void invalidateDragStart() { m_dragStart = vorn::ModelIndex(); }

    // Adds the rectangle between drag start and cursor when both are set.
    void selectDragRange();
    // The cursor (else the current index) becomes the only site; nothing
    // left when there is neither.
    void collapseToCursor();
    void selectAll();
    // The cursor's (or site (0, 0)'s) whole column or row.
    void selectColumnOfCursor();
    void selectRowOfCursor();

    // Keyboard steps in columns (dx) and rows (dy); true when the
    // selection changed.
    bool moveSelection(int dx, int dy);
    bool extendSelection(int dx, int dy);
    bool moveSelectionToEdge(int dx, int dy);
    bool extendSelectionToEdge(int dx, int dy);

    // Minimum and maximum column and row of the selected indexes (the
    // minimums INT_MAX and the maximums 0 for an empty selection).
    static Box boundingBox(const vorn::ModelSelection& selection);

    bool isInside(const vorn::ModelIndex& index) const;
    float weightAt(int row, int column) const;
    const std::vector<float>& weights() const { return m_weights; }
    // The weights in the form the object models' selection edits take.
    CellWeights cellWeights() const;
    void rebuildWeights();

    // Columns, rows, soft range, the weights (count, then each), then the
    // selected indexes with anchor and current. Reading checks the grid
    // against kMaxArchivedSites and the weight count against the grid and
    // throws vorn::ArchiveException when either is wrong.
    void serialize(vorn::Archive& archive);

private:
    vorn::ModelIndex clamped(const vorn::ModelIndex& index) const;
    bool isSite(const vorn::ModelIndex& index) const;
    vorn::ModelIndex pushedToEdge(const vorn::ModelIndex& from, int dx, int dy) const;
    void selectRectangle(const vorn::ModelIndex& from, const vorn::ModelIndex& to);

    std::vector<float> m_weights;
    uint32_t m_rows = 0;
    uint32_t m_columns = 0;
    double m_softRange = kHardRange;
    double m_inverseRange = 1.0 / kHardRange;
    double m_normaliser = 0.0;
    vorn::ModelIndex m_cursor;
    vorn::ModelIndex m_pointer;
    vorn::ModelIndex m_dragStart;
    double m_followX = -1.0;
    double m_followY = -1.0;
};
