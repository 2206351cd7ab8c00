#pragma once
// One scope trace as a vertex source (the AGG vertex source interface:
// rewind, then vertex until it answers stop), and the value range that a
// channel's axis and its trace share. Both take the scope's amplitude and
// vertical offset, so that a trace stays on its axis when either changes.

#include "app/base/instruments/ScopeHistory.h"
#include "app/base/instruments/ViewNameTables.h"

#include <cstdint>
#include <vector>

// What a channel's value v maps to in a plot of height H:
// y = H - H * scale * (v + shift) - H * offsetFraction.
struct ScopeTraceMapping {
    double scale = 1.0;
    double shift = 0.0;
    double offsetFraction = 0.0;
};

// The range a channel's axis shows: from bottom, width values over the
// plot's height.
struct ScopeValueRange {
    double bottom = 0.0;
    double width = 0.0;
};

struct ScopeChannelScale {
    double minimum = 0.0;
    double maximum = 0.0;
    double percentHeight = 100.0;
    double percentOffset = 0.0;
};

// The axis's range with the scope's amplitude and vertical offset.
ScopeValueRange scopeValueRange(const ScopeChannelScale& channel, double amplitude, double verticalOffset);
// The trace's mapping onto the same range. A channel whose minimum equals
// its maximum maps v to H x (1 - v).
ScopeTraceMapping scopeTraceMapping(const ScopeChannelScale& channel, double amplitude, double verticalOffset);

// Reads a channel's columns in place and allocates nothing, so a paint
// costs at most four vertices a column. Each column with a spread gives a
// line to its first value, a separate bar from its greatest to its least
// value at the pixel centre, and a move to its last value, from which the
// next column's line starts; a column without a spread, or one a time jump
// filled, gives its first value only, so gaps are bridged by a flat line.
class ScopeTraceSource {
public:
    // The AGG path commands it answers.
    enum Command : unsigned { Stop = 0, MoveTo = 1, LineTo = 2 };

    // columns and head are read at each vertex; both must outlive the source.
    ScopeTraceSource(const std::vector<vorn::ScopeBucket>* columns, const uint32_t* head, ScopeType mode,
                     double width, double height, const ScopeTraceMapping& mapping);

    void rewind(unsigned pathId = 0);
    unsigned vertex(double* x, double* y);

private:
    const std::vector<vorn::ScopeBucket>* m_columns;
    const uint32_t* m_head;
    ScopeTraceMapping m_mapping;
    std::size_t m_index = 0;
    int m_step = 0;
    double m_width;
    double m_height;
    ScopeType m_mode;
};
