#pragma once
// One scope trace as a vertex source (the AGG vertex source interface:
// rewind, then vertex until it answers stop), and the value range that a
// channel's axis and its trace share. Both take the scope's amplitude and
// vertical offset, so that a trace stays on its axis when either changes.

#include "app/views/instruments/base/ScopeHistory.h"
#include "app/views/instruments/base/ViewNameTables.h"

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

class ScopeTraceSource {
public:
    // The AGG path commands it answers.
    enum Command : unsigned { Stop = 0, MoveTo = 1, LineTo = 2 };

    ScopeTraceSource(const std::vector<vorn::ScopeBucket>& ring, uint32_t current, ScopeType type, double width,
                     double height, uint32_t count, const ScopeTraceMapping& mapping);

    void rewind(unsigned pathId = 0);
    unsigned vertex(double* x, double* y);

private:
    struct Vertex {
        double x;
        double y;
        unsigned command;
    };
    void add(double x, double value, unsigned command);

    std::vector<Vertex> m_vertices;
    std::size_t m_next = 0;
    double m_width;
    double m_height;
    ScopeTraceMapping m_mapping;
};
