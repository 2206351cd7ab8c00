/*
 * Turns a ring of sample buckets into path vertices that line up with the channel's value axis.
 * The mapping is derived from the same range the axis uses, and the source applies it to each
 * bucket in its constructor. Reading afterwards only walks the stored vertices, so the ring is not
 * needed any more.
 */
#include "app/views/instruments/base/ScopeTrace.h"

#include <algorithm>

ScopeValueRange scopeValueRange(const ScopeChannelScale& c, double amplitude, double verticalOffset) {
    const double p = c.percentHeight / 100.0;
    double span = c.maximum - c.minimum;
    double low = c.minimum;
    // A channel of 0..10 at 50 percent height and 25 percent offset gets span 20 and low -5, so
    // the plot shows -5..15. Zero height skips the division.
    if (p != 0.0) {
        span /= p;
        low = c.minimum - (c.percentOffset / 100.0) * span;
    }
    ScopeValueRange range;
    range.width = span * amplitude;
    // Offset 0 keeps the top of the range fixed and offset 1 the bottom: with -5..15 and amplitude
    // 2 they give -25..15 and -5..35.
    range.bottom = (span - range.width) * (1.0 - verticalOffset) + low;
    return range;
}

ScopeTraceMapping scopeTraceMapping(const ScopeChannelScale& c, double amplitude, double verticalOffset) {
    ScopeTraceMapping mapping;
    if (c.maximum == c.minimum) return mapping;
    if (amplitude == 1.0 && verticalOffset == 0.0) {
        mapping.scale = c.percentHeight / ((c.maximum - c.minimum) * 100.0);
        mapping.shift = -c.minimum;
        mapping.offsetFraction = c.percentOffset / 100.0;
        return mapping;
    }
    // The axis's range, so that the trace meets the axis's ticks.
    const ScopeValueRange range = scopeValueRange(c, amplitude, verticalOffset);
    // An amplitude of 0 makes the width 0, which must not reach the division below.
    if (!(range.width != 0.0)) return mapping;
    mapping.scale = 1.0 / range.width;
    // offsetFraction stays 0 because the bottom already includes the channel's offset.
    mapping.shift = -range.bottom;
    return mapping;
}

ScopeTraceSource::ScopeTraceSource(const std::vector<vorn::ScopeBucket>& ring, uint32_t current, ScopeType type,
                                   double width, double height, uint32_t count, const ScopeTraceMapping& mapping)
    : m_width(width), m_height(height), m_mapping(mapping) {
    const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(ring.size()));
    // An empty ring or a zero count leaves no vertices and keeps the modulo and division below
    // from zero.
    if (n == 0) return;
    for (uint32_t k = 0; k < n; ++k) {
        // Scrolling from the right, the current bucket is at the right edge.
        const uint32_t bucket = type == kScopeScrollFromRight ? (current % n + n - k) % n : k;
        const uint32_t i = type == kScopeScrollFromRight ? n - 1 - k : k;
        const double x = double(i) * width / double(count);
        const vorn::ScopeBucket& b = ring[bucket];
        add(x, b.first, m_vertices.empty() ? MoveTo : LineTo);
        // The stroke spans the bucket's extremes half a pixel to the right; the final move returns
        // to the last value, where the next bucket's line starts.
        if (b.hasData && b.minimum != b.maximum) {
            add(x + 0.5, b.maximum, MoveTo);
            add(x + 0.5, b.minimum, LineTo);
            add(x, b.last, MoveTo);
        }
    }
}

void ScopeTraceSource::add(double x, double value, unsigned command) {
    const double h = m_height;
    double y = h - h * m_mapping.scale * (value + m_mapping.shift) - h * m_mapping.offsetFraction;
    // NaN and huge values stay on the plot's edge instead of reaching the rasteriser.
    y = y != y ? h + 1.0 : std::clamp(y, -1.0, h + 1.0);
    m_vertices.push_back({std::clamp(x, -1.0, m_width + 1.0), y + 0.5, command});
}

void ScopeTraceSource::rewind(unsigned) { m_next = 0; }

unsigned ScopeTraceSource::vertex(double* x, double* y) {
    if (m_next >= m_vertices.size()) return Stop;
    const Vertex& v = m_vertices[m_next++];
    *x = v.x;
    *y = v.y;
    return v.command;
}
