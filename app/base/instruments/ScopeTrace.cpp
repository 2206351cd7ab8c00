/*
 * Maps channel values onto the plot height and streams a channel's ring buffer as path vertices.
 * With a changed amplitude or offset, scopeTraceMapping derives its factors from scopeValueRange,
 * the range the axis uses. vertex then applies them to one bucket at a time, with m_index counting
 * the columns and m_step the vertices within a column.
 */
#include "app/base/instruments/ScopeTrace.h"

#include <algorithm>

ScopeValueRange scopeValueRange(const ScopeChannelScale& c, double amplitude, double verticalOffset) {
    const double p = c.percentHeight / 100.0;
    double span = c.maximum - c.minimum;
    double low = c.minimum;
    if (p != 0.0) {
        span /= p;
        // Values 0 to 100 with percentHeight 50 and percentOffset 25 get a span of 200 from -50,
        // so that 0 lies a quarter and 100 three quarters up the plot.
        low = c.minimum - (c.percentOffset / 100.0) * span;
    }
    ScopeValueRange range;
    range.width = span * amplitude;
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
    // An amplitude of 0 makes the width 0; the default mapping then stays, as the next line would
    // divide by zero.
    if (!(range.width != 0.0)) return mapping;
    mapping.scale = 1.0 / range.width;
    mapping.shift = -range.bottom;
    return mapping;
}

ScopeTraceSource::ScopeTraceSource(const std::vector<vorn::ScopeBucket>* columns, const uint32_t* head,
                                   ScopeType mode, double width, double height, const ScopeTraceMapping& mapping)
    : m_columns(columns), m_head(head), m_mapping(mapping), m_width(width), m_height(height), m_mode(mode) {}

void ScopeTraceSource::rewind(unsigned) {
    m_index = 0;
    m_step = 0;
}

unsigned ScopeTraceSource::vertex(double* x, double* y) {
    const std::size_t n = m_columns ? m_columns->size() : 0;
    if (m_index >= n) return Stop;
    std::size_t column = m_index;
    std::size_t slot = m_index;
    if (m_mode == kScopeScrollFromRight) {
        // The newest column at the right edge, older ones leftwards through
        // the ring's wrapped end.
        const std::size_t head = m_head ? std::min<std::size_t>(*m_head, n - 1) : 0;
        // With 5 columns and head 1, the columns 1, 0, 4, 3, 2 go into the slots 4 down to 0.
        column = head >= m_index ? head - m_index : head + n - m_index;
        slot = n - m_index - 1;
    }
    const vorn::ScopeBucket& b = (*m_columns)[column];
    double value = b.last;
    switch (m_step) {
    case 0:
        value = b.first;
        // Ends the column after this one vertex: the increment below makes m_step 5, which yields
        // LineTo and moves on to the next column.
        if (b.maximum == b.minimum || !b.hasData) m_step = 4;
        break;
    case 1: value = b.maximum; break;
    case 2: value = b.minimum; break;
    default: break;
    }
    ++m_step;
    const double h = m_height;
    double px = std::clamp(double(slot) * m_width / double(n), -1.0, m_width + 1.0);
    double py = h - h * m_mapping.scale * (value + m_mapping.shift) - h * m_mapping.offsetFraction;
    // NaN and huge values stay on the plot's edge instead of reaching the rasteriser.
    py = (py != py ? h + 1.0 : std::clamp(py, -1.0, h + 1.0)) - 0.5;
    // m_step is already one ahead here: 2 and 3 mean the bar's greatest and least value.
    if (m_step == 2 || m_step == 3) px += 0.5;
    const unsigned command = m_step == 2 || m_step == 4 ? MoveTo : LineTo;
    if (m_step > 3) {
        ++m_index;
        m_step = 0;
    }
    *x = px;
    *y = py;
    return command;
}
