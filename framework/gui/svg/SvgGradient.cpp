/*
 * Collects gradient stops and attributes and turns them into what the renderer paints with: a
 * matrix from gradient space to the picture and a table of 256 colours. Stops and attributes come
 * first, then one call of finish, which works out the matrix for the kind of gradient and builds
 * the table for full opacity. After that colour_table rebuilds the table whenever another opacity
 * is asked for, always from the untouched stops.
 */
#include "framework/gui/svg/SvgGradient.h"

#include "framework/gui/svg/SvgNumbers.h"

#include <agg_gradient_lut.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace agg::svg {

unsigned opacity_to_alpha(double value) {
    // Written as a negated comparison so that NaN, which fails every comparison, also ends up at
    // 0.
    if (!(value >= 0.0)) return 0;
    if (value > 1.0) return 255;
    return static_cast<unsigned>(std::lround(value * 255.0));
}

gradient::gradient() {
    // A table that was never built draws nothing.
    std::fill(std::begin(m_table), std::end(m_table), rgba8(0, 0, 0, 0));
}

gradient::gradient(const gradient& other)
    : m_transform(other.m_transform),
      m_stops(other.m_stops),
      m_stop_count(other.m_stop_count),
      m_attributes(other.m_attributes),
      m_kind(other.m_kind),
      m_table_opacity(other.m_table_opacity),
      m_id(other.m_id) {
    // The table has to travel with m_table_opacity, because colour_table compares just the opacity
    // before it hands the table out.
    std::copy(std::begin(other.m_table), std::end(other.m_table), std::begin(m_table));
}

gradient::~gradient() = default;

// The caller owns the result; derived classes override this so that the copy keeps its type.
gradient* gradient::copy() const { return new gradient(*this); }

void gradient::add_color_stop(double offset, const rgba8& colour) {
    // Also maps a NaN offset to 0.
    if (!(offset >= 0.0)) offset = 0.0;
    if (offset > 1.0) offset = 1.0;
    m_stops.add(stop{offset, colour});
    ++m_stop_count;
}

// Needed even for full opacity: m_table_opacity starts at 1.0, so colour_table(1.0) would not
// build the table by itself.
void gradient::finish() { build_table(1.0); }

// Reading stops at the first character that is not part of the number, so "12px" counts as 12.
double gradient::number_attribute(const char* name, double fallback) const {
    auto it = m_attributes.find(name);
    return it == m_attributes.end() ? fallback : c_atof(it->second.c_str());
}

// The pointer leads into this object, and a later call with another opacity overwrites the colours
// behind it.
const rgba8* gradient::colour_table(double opacity) {
    if (opacity != m_table_opacity) build_table(opacity);
    return m_table;
}

void gradient::build_table(double opacity) {
    m_table_opacity = opacity;
    std::vector<stop> stops;
    stops.reserve(m_stops.size());
    for (unsigned i = 0; i < m_stops.size(); ++i) stops.push_back(m_stops[i]);
    // The stable sort keeps stops of equal offset in order of arrival, so the unique step after it
    // keeps the first of them.
    std::stable_sort(stops.begin(), stops.end(), [](const stop& a, const stop& b) { return a.offset < b.offset; });
    stops.erase(std::unique(stops.begin(), stops.end(), [](const stop& a, const stop& b) { return a.offset == b.offset; }),
                stops.end());
    // Changes the copies alone; applied to m_stops, the opacity would pile up with every rebuild.
    for (stop& s : stops) s.colour.a = rgba8::value_type(opacity_to_alpha(s.colour.a / 255.0 * opacity));

    if (stops.empty()) return;
    if (stops.size() == 1) {
        // One stop paints its colour everywhere, as SVG viewers show it.
        std::fill(std::begin(m_table), std::end(m_table), stops[0].colour);
        return;
    }
    constexpr unsigned size = 256;
    // Offset 1.0 gives 256, one past the table, which is why the loops below also compare with
    // size.
    unsigned start = uround(stops[0].offset * size);
    unsigned end = start;
    for (unsigned i = 0; i < start && i < size; ++i) m_table[i] = stops[0].colour;
    for (std::size_t k = 1; k < stops.size(); ++k) {
        end = uround(stops[k].offset * size);
        // The added 1 keeps the length above zero when two stops fall on the same entry. Stops at
        // 0.25 and 0.75 fill 0 to 63 with the first colour, blend over 64 to 191 and leave 192 to
        // 255 to the last.
        color_interpolator<rgba8> ci(stops[k - 1].colour, stops[k].colour, end - start + 1);
        while (start < end) {
            if (start < size) m_table[start] = ci.color();
            ++ci;
            ++start;
        }
    }
    for (; end < size; ++end) m_table[end] = stops.back().colour;
}

void linear_gradient::finish() {
    m_kind = linear;
    const double x1 = number_attribute("x1", -128.0);
    const double y1 = number_attribute("y1", -128.0);
    const double x2 = number_attribute("x2", 128.0);
    const double y2 = number_attribute("y2", -128.0);
    // The unit square's lower edge goes onto (x1, y1)-(x2, y2); its other
    // side is that edge turned by 90 degrees.
    const double square[6] = {-128.0, -128.0, 128.0, -128.0, 128.0, 128.0};
    const double target[6] = {x1, y1, x2, y2, x2 - (y2 - y1), y2 + (x2 - x1)};
    trans_affine t(square, target);
    // Geometry first, then the gradient's own transform. The product replaces m_transform, so a
    // second finish would apply the geometry twice.
    t *= m_transform;
    m_transform = t;
    build_table(1.0);
}

void radial_gradient::finish() {
    m_kind = radial;
    const double cx = number_attribute("cx", 0.0);
    const double cy = number_attribute("cy", 0.0);
    const double r = number_attribute("r", 100.0);
    const double square[6] = {-128.0, -128.0, 128.0, -128.0, 128.0, 128.0};
    // The middle of the square lands on the centre and 128 lies one radius away: cx = 50 and r =
    // 20 map -128 to 30, 0 to 50 and 128 to 70.
    const double target[6] = {cx - r, cy - r, cx + r, cy - r, cx + r, cy + r};
    trans_affine t(square, target);
    t *= m_transform;
    m_transform = t;
    build_table(1.0);
}

}  // namespace agg::svg
