// Derived from the svg_viewer example of Anti-Grain Geometry:
// Anti-Grain Geometry - Version 2.3
// Copyright (C) 2002-2005 Maxim Shemanarev (http://www.antigrain.com)
// Copyright (c) 2008 Rene Rebe <rene@exactcode.de> [arc parser code]
// Permission to copy, use, modify, sell and distribute this software
// is granted provided this copyright notice appears in all copies.
// This software is provided "as is" without express or implied
// warranty, and with no claim as to its suitability for any purpose.

#include "framework/gui/svg/SvgPathRenderer.h"

#include "framework/gui/svg/SvgPathTokenizer.h"

#include <agg_renderer_scanline.h>
#include <agg_rounded_rect.h>
#include <agg_span_allocator.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace agg::svg {

namespace {

// Device coordinates beyond this many pixels (or not finite) mean a picture
// that cannot be drawn sensibly; such a path is left out so that curve
// flattening and stroking never run away on absurd input.
constexpr double kMaxDeviceCoordinate = 1e9;

// Colours of a gradient for each pixel centre: the pixel is mapped back into
// gradient space, where a linear gradient runs along x from -128 to 128 and
// a radial one from the origin out to 128. Computed in double precision so
// that no coordinate can overflow; positions beyond the ends take the end
// colours (pad spread).
class gradient_span_generator {
public:
    // Takes the matrix from device to gradient space, already inverted. The table is borrowed and
    // must keep its 256 entries while spans are drawn.
    gradient_span_generator(const trans_affine& to_gradient, const rgba8* table, bool radial)
        : m_inverse(to_gradient), m_table(table), m_radial(radial) {}

    void prepare() {}

    // Maps the first pixel centre through the matrix and reaches the others by adding a constant
    // step, which is exact enough because the mapping is affine: one pixel to the right always
    // adds sx and shy.
    void generate(rgba8* span, int x, int y, unsigned len) {
        double gx = x + 0.5;
        double gy = y + 0.5;
        m_inverse.transform(&gx, &gy);
        const double dx = m_inverse.sx;
        const double dy = m_inverse.shy;
        for (unsigned i = 0; i < len; ++i) {
            const double position = m_radial ? std::sqrt(gx * gx + gy * gy) : gx;
            const double start = m_radial ? 0.0 : -128.0;
            // Scales the run to 256 entries: a linear position of 0 gives 128 * 256 / 256 = 128,
            // and a radial distance of 64 gives 64 * 256 / 128 = 128 as well.
            double index = (position - start) * 256.0 / (128.0 - start);
            // The negated test also sends NaN to entry 0, before the cast to int, which is
            // undefined for it.
            if (!(index >= 0.0)) index = 0.0;
            if (index > 255.0) index = 255.0;
            span[i] = m_table[static_cast<int>(index)];
            gx += dx;
            gy += dy;
        }
    }

private:
    trans_affine m_inverse;
    const rgba8* m_table;
    bool m_radial;
};

bool finite_point(double x, double y) {
    return std::isfinite(x) && std::isfinite(y);
}

}  // namespace

// The stages refer to one another instead of holding copies: storage, curve flattening, then
// either the transform for fills or stroking and the transform for strokes. Assigning m_transform
// and the stage settings is therefore all draw_all has to do per path. Stroking comes before the
// transform, so a line's width is scaled and skewed along with its path.
path_renderer::path_renderer()
    : m_curved(m_storage),
      m_curved_stroked(m_curved),
      m_curved_stroked_trans(m_curved_stroked, m_transform),
      m_curved_trans(m_curved, m_transform) {}

path_renderer::~path_renderer() = default;

// ---------------------------------------------------------------- building

void path_renderer::start_path() {
    // Attributes set between start_path and end_path change this pushed copy and end with the
    // path.
    save_attr();
    const unsigned index = m_storage.start_new_path();
    path_style style = cur_attr();
    style.index = index;
    // A placeholder that remembers where the path's vertices begin; end_path overwrites the rest
    // of it.
    m_attr_storage.add(style);
}

void path_renderer::end_path() {
    if (m_attr_storage.size() == 0) throw exception("end_path : The path was not begun");
    path_style style = cur_attr();
    // The start index has to be carried over from the stored entry, as the style on the attribute
    // stack does not hold this path's index.
    style.index = m_attr_storage[m_attr_storage.size() - 1].index;
    m_attr_storage[m_attr_storage.size() - 1] = style;
    pop_attr();
}

// Pushes a copy of the top, so a nested element inherits everything set so far; the first call
// starts from the defaults of path_style.
void path_renderer::save_attr() {
    m_attr_stack.add(m_attr_stack.size() ? m_attr_stack[m_attr_stack.size() - 1] : path_style());
}

void path_renderer::pop_attr() {
    if (m_attr_stack.size() == 0) throw exception("pop_attr : Attribute stack is empty");
    m_attr_stack.remove_last();
}

// The attribute setters all go through here, so they throw unless save_attr or start_path came
// first.
path_style& path_renderer::cur_attr() {
    if (m_attr_stack.size() == 0) throw exception("cur_attr : Attribute stack is empty");
    return m_attr_stack[m_attr_stack.size() - 1];
}

void path_renderer::moveto(double x, double y, bool rel) {
    if (rel) m_storage.rel_to_abs(&x, &y);
    m_storage.move_to(x, y);
}

void path_renderer::lineto(double x, double y, bool rel) {
    if (rel) m_storage.rel_to_abs(&x, &y);
    m_storage.line_to(x, y);
}

void path_renderer::hlineto(double x, bool rel) {
    // rel_to_abs wants both coordinates; this one is a dummy, and the line takes its height from
    // the last vertex instead. vlineto does the same with x.
    double y = 0.0;
    if (rel) m_storage.rel_to_abs(&x, &y);
    m_storage.line_to(x, m_storage.last_y());
}

void path_renderer::vlineto(double y, bool rel) {
    double x = 0.0;
    if (rel) m_storage.rel_to_abs(&x, &y);
    m_storage.line_to(m_storage.last_x(), y);
}

void path_renderer::quad_curveto(double x1, double y1, double x, double y, bool rel) {
    // Both points are relative to the same current point, so they are converted before curve3 adds
    // vertices and moves it.
    if (rel) {
        m_storage.rel_to_abs(&x1, &y1);
        m_storage.rel_to_abs(&x, &y);
    }
    m_storage.curve3(x1, y1, x, y);
}

// Without a control point of its own, the curve gets one from the storage, which mirrors that of
// the preceding curve.
void path_renderer::quad_curveto(double x, double y, bool rel) {
    if (rel)
        m_storage.curve3_rel(x, y);
    else
        m_storage.curve3(x, y);
}

void path_renderer::cubic_curveto(double x1, double y1, double x2, double y2, double x, double y, bool rel) {
    // With the current point at (10, 10), a relative control point (5, 0) and end (10, 0) become
    // (15, 10) and (20, 10); the end is not measured from the control point.
    if (rel) {
        m_storage.rel_to_abs(&x1, &y1);
        m_storage.rel_to_abs(&x2, &y2);
        m_storage.rel_to_abs(&x, &y);
    }
    m_storage.curve4(x1, y1, x2, y2, x, y);
}

void path_renderer::cubic_curveto(double x2, double y2, double x, double y, bool rel) {
    if (rel)
        m_storage.curve4_rel(x2, y2, x, y);
    else
        m_storage.curve4(x2, y2, x, y);
}

void path_renderer::arcto(double rx, double ry, double angle, bool large_arc_flag, bool sweep_flag, double x, double y,
                          bool rel) {
    // Path data gives the rotation in degrees, while the storage works in radians.
    angle = deg2rad(angle);
    if (rel)
        m_storage.arc_rel(rx, ry, angle, large_arc_flag, sweep_flag, x, y);
    else
        m_storage.arc_to(rx, ry, angle, large_arc_flag, sweep_flag, x, y);
}

void path_renderer::closepath() {
    m_storage.close_polygon();
}

void path_renderer::rounded_rect(double x1, double y1, double x2, double y2, double r) {
    agg::rounded_rect shape(x1, y1, x2, y2, r);
    // Shrinks a radius that does not fit into the rectangle, so that opposite corners do not
    // overlap.
    shape.normalize_radius();
    // Corners are flattened finely enough to stay round when an icon is
    // drawn many times its size, but never into more than a few hundred
    // points for a huge radius.
    const double radius = std::min({r, std::fabs(x2 - x1) / 2.0, std::fabs(y2 - y1) / 2.0});
    // Keeps radius * scale at 1e4 or below: up to a radius of 625 the scale stays 16, and a radius
    // of 2000 gets 5. This must be settled here, because concat_path stores plain points that
    // drawing cannot refine later.
    double scale = 16.0;
    if (radius * scale > 1e4) scale = 1e4 / radius;
    shape.approximation_scale(scale);
    m_storage.concat_path(shape);
}

// Each round handles one command with its numbers: the first number is already waiting in
// tok.number(), and the others are fetched with next(cmd). "M1 2 3 4" becomes a move to (1, 2)
// and, through the changed command, a line to (3, 4).
void path_renderer::parse_path(path_tokenizer& tok) {
    while (tok.next()) {
        // A zero command is treated as a relative line instead of running into the throw at the
        // end of the switch.
        if (tok.command() == 0) tok.set_command('l');
        const char cmd = tok.command();
        // Seven is the most a command takes, for an arc; other commands leave the tail unset and
        // do not read it.
        double arg[7];
        switch (cmd) {
        case 'M':
        case 'm':
            arg[0] = tok.number();
            arg[1] = tok.next(cmd);
            moveto(arg[0], arg[1], cmd == 'm');
            // Further pairs without a letter are lines.
            tok.set_command(cmd == 'M' ? 'L' : 'l');
            break;
        case 'L':
        case 'l':
            arg[0] = tok.number();
            arg[1] = tok.next(cmd);
            lineto(arg[0], arg[1], cmd == 'l');
            break;
        case 'H':
        case 'h':
            hlineto(tok.number(), cmd == 'h');
            break;
        case 'V':
        case 'v':
            vlineto(tok.number(), cmd == 'v');
            break;
        case 'C':
        case 'c':
            arg[0] = tok.number();
            for (int i = 1; i < 6; ++i) arg[i] = tok.next(cmd);
            cubic_curveto(arg[0], arg[1], arg[2], arg[3], arg[4], arg[5], cmd == 'c');
            break;
        case 'S':
        case 's':
            arg[0] = tok.number();
            for (int i = 1; i < 4; ++i) arg[i] = tok.next(cmd);
            cubic_curveto(arg[0], arg[1], arg[2], arg[3], cmd == 's');
            break;
        case 'Q':
        case 'q':
            arg[0] = tok.number();
            for (int i = 1; i < 4; ++i) arg[i] = tok.next(cmd);
            quad_curveto(arg[0], arg[1], arg[2], arg[3], cmd == 'q');
            break;
        case 'T':
        case 't':
            arg[0] = tok.number();
            arg[1] = tok.next(cmd);
            quad_curveto(arg[0], arg[1], cmd == 't');
            break;
        case 'A':
        case 'a':
            arg[0] = tok.number();
            for (int i = 1; i < 7; ++i) arg[i] = tok.next(cmd);
            // The two flags arrive as numbers, and anything but 0 counts as set.
            arcto(arg[0], arg[1], arg[2], arg[3] != 0.0, arg[4] != 0.0, arg[5], arg[6], cmd == 'a');
            break;
        case 'Z':
        case 'z': {
            double x = 0.0;
            double y = 0.0;
            // Read before closing, because afterwards the last stored command is an end of
            // polygon, which has no coordinates for a relative command to build on. The move below
            // puts the point back.
            const bool had_vertex = is_vertex(m_storage.last_vertex(&x, &y));
            closepath();
            // Relative coordinates after a close go on from the last point.
            if (had_vertex) moveto(x, y);
            break;
        }
        default:
            throw exception("parse_path: Invalid Command %c", cmd);
        }
    }
}

// -------------------------------------------------------------- attributes

void path_renderer::fill(const rgba8& colour) {
    path_style& style = cur_attr();
    style.fill_color = colour;
    style.fill_flag = true;
    style.fill_gradient = -1;
}

void path_renderer::fill_none() { cur_attr().fill_flag = false; }

// Sets the alpha without switching the fill on. A gradient fill uses this alpha too, as paint
// multiplies it into the colour table.
void path_renderer::fill_opacity(double opacity) {
    cur_attr().fill_color.a = rgba8::value_type(opacity_to_alpha(opacity));
}

// Records the id without looking it up, so a path may name a gradient that is defined later in the
// text. The fill colour stays, since its alpha still counts.
void path_renderer::fill_gradient(const std::string& id) {
    path_style& style = cur_attr();
    style.fill_gradient = intern(id);
    style.fill_flag = true;
}

void path_renderer::even_odd(bool flag) { cur_attr().even_odd_flag = flag; }

// Mirrors fill: the alpha is replaced and an inherited gradient is dropped.
void path_renderer::stroke(const rgba8& colour) {
    path_style& style = cur_attr();
    style.stroke_color = colour;
    style.stroke_flag = true;
    style.stroke_gradient = -1;
}

void path_renderer::stroke_none() { cur_attr().stroke_flag = false; }

void path_renderer::stroke_opacity(double opacity) {
    cur_attr().stroke_color.a = rgba8::value_type(opacity_to_alpha(opacity));
}

void path_renderer::stroke_gradient(const std::string& id) {
    path_style& style = cur_attr();
    style.stroke_gradient = intern(id);
    style.stroke_flag = true;
}

// Measured before the transform; draw_all works out the width in pixels from the scale.
void path_renderer::stroke_width(double width) { cur_attr().stroke_width = width; }
void path_renderer::line_join(line_join_e join) { cur_attr().line_join = join; }
void path_renderer::line_cap(line_cap_e cap) { cur_attr().line_cap = cap; }
void path_renderer::miter_limit(double limit) { cur_attr().miter_limit = limit; }
// Refers to the top of the attribute stack, so the reference must not be used after the matching
// pop_attr.
trans_affine& path_renderer::transform() { return cur_attr().transform; }

// Gives equal ids the same index. Ids are only ever appended here, so an index stored in a path
// style keeps its meaning.
int path_renderer::intern(const std::string& id) {
    auto it = m_id_index.find(id);
    if (it != m_id_index.end()) return it->second;
    const int index = static_cast<int>(m_ids.size());
    m_ids.push_back(id);
    m_id_index.emplace(id, index);
    return index;
}

const std::string& path_renderer::gradient_id(int index) const {
    // Static, so that the reference returned for -1 or an index out of range stays valid.
    static const std::string none;
    return index >= 0 && index < static_cast<int>(m_ids.size()) ? m_ids[index] : none;
}

// --------------------------------------------------------------- gradients

void path_renderer::StartGradient(bool radial) {
    if (m_current_gradient)
        std::fprintf(stderr, "path_renderer::StartGradient() - ERROR: previous gradient (%s) not finished!\n",
                     m_current_gradient->id().c_str());
    std::unique_ptr<gradient> g;
    if (radial)
        g = std::make_unique<radial_gradient>();
    else
        g = std::make_unique<linear_gradient>();
    // Moving the unique_ptr into the list does not move the gradient, so this plain pointer stays
    // good while the list owns it.
    m_current_gradient = g.get();
    m_gradients.push_back(std::move(g));
}

void path_renderer::EndGradient() {
    if (!m_current_gradient) {
        std::fprintf(stderr, "path_renderer::EndGradient() - ERROR: no gradient started!\n");
        return;
    }
    // Has to run after the attributes and stops are in, as it works out the geometry and the
    // colour table from them.
    m_current_gradient->finish();
    m_current_gradient = nullptr;
}

// Searches in order of definition, so the first of several gradients with the same id is used;
// null when none matches.
gradient* path_renderer::find_gradient(const std::string& id) const {
    for (const auto& g : m_gradients)
        if (g->id() == id) return g.get();
    return nullptr;
}

// ---------------------------------------------------------------- reading

bool path_renderer::bounds_of_paths(double& x1, double& y1, double& x2, double& y2) {
    // The arguments are written at the first vertex and not before, so on false the caller's
    // values are unchanged. Control points count like other vertices, so the box can be larger
    // than the visible curve, and stroke width is not added.
    bool any = false;
    for (unsigned i = 0; i < m_attr_storage.size(); ++i) {
        const path_style& style = m_attr_storage[i];
        m_storage.rewind(style.index);
        double x;
        double y;
        unsigned cmd;
        // A stop command separates the stored paths, which ends the walk before the next one
        // begins.
        while (!is_stop(cmd = m_storage.vertex(&x, &y))) {
            if (!is_vertex(cmd)) continue;
            // Applies the path's own transform alone; the document transform and the drawing
            // matrix come in at draw_all.
            style.transform.transform(&x, &y);
            if (!any) {
                x1 = x2 = x;
                y1 = y2 = y;
                any = true;
            } else {
                x1 = std::min(x1, x);
                y1 = std::min(y1, y);
                x2 = std::max(x2, x);
                y2 = std::max(y2, y);
            }
        }
    }
    return any;
}

// ---------------------------------------------------------------- drawing

bool path_renderer::drawable(unsigned index) const {
    // Control points bound their curves, so checking the stored vertices
    // under the working transform bounds everything the pipeline makes.
    const unsigned total = m_storage.total_vertices();
    // Reads by index, which leaves the storage's own read position as it is.
    for (unsigned i = index; i < total; ++i) {
        double x;
        double y;
        const unsigned cmd = m_storage.vertex(i, &x, &y);
        if (is_stop(cmd)) break;
        if (!is_vertex(cmd)) continue;
        m_transform.transform(&x, &y);
        // The check for finite values is needed by itself: NaN compares false with the limit and
        // would pass the other two.
        if (!finite_point(x, y) || std::fabs(x) > kMaxDeviceCoordinate || std::fabs(y) > kMaxDeviceCoordinate)
            return false;
    }
    return true;
}

// Fills whatever outline the rasterizer holds, with a flat colour when gradient_index is negative
// and with a gradient otherwise. Relies on m_transform still being that of the path in hand.
template <class PixFmt>
void path_renderer::paint(rasterizer& ras, scanline& sl, renderer_base<PixFmt>& ren, int gradient_index,
                          rgba8 colour, double alpha_factor) {
    using colour_type = typename PixFmt::color_type;
    if (gradient_index < 0) {
        // Path alpha and the outside factor multiply: alpha 128 with a factor of 0.5 gives 64.
        colour.a = rgba8::value_type(opacity_to_alpha(colour.a / 255.0 * alpha_factor));
        renderer_scanline_aa_solid<renderer_base<PixFmt>> solid(ren);
        solid.color(colour_type(colour));
        render_scanlines(ras, sl, solid);
        return;
    }
    gradient* geometry = find_gradient(m_ids[gradient_index]);
    // An id that no gradient has paints nothing; there is no fallback to the flat colour.
    if (!geometry) return;
    // Shape and colours may come from different gradients: one without stops borrows them from the
    // gradient it refers to but keeps its own matrix and kind. The reference is followed for one
    // step.
    gradient* colours = geometry;
    if (geometry->stop_count() == 0) {
        auto href = geometry->attributes().find("xlink:href");
        if (href != geometry->attributes().end() && !href->second.empty()) {
            // Drops the leading character, the # of a local reference; the check for an empty
            // value above keeps substr within range.
            gradient* referenced = find_gradient(href->second.substr(1));
            if (referenced) colours = referenced;
        }
    }
    const double opacity = colour.a / 255.0 * alpha_factor;
    // Without any stops the table stays fully transparent, so the shape leaves no mark.
    const rgba8* table = colours->colour_table(opacity);

    trans_affine to_device = geometry->transform();
    to_device *= m_transform;
    // A determinant near zero means the gradient is squashed to a line or point, and the matrix
    // could not be inverted.
    const double det = to_device.determinant();
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) {
        // A gradient without extent paints its last colour, as SVG says.
        renderer_scanline_aa_solid<renderer_base<PixFmt>> solid(ren);
        solid.color(colour_type(table[255]));
        render_scanlines(ras, sl, solid);
        return;
    }
    trans_affine to_gradient = to_device;
    // The span generator starts from pixels and asks for their place in the gradient, the opposite
    // direction of the matrix built above.
    to_gradient.invert();
    static_assert(std::is_same_v<colour_type, rgba8>, "gradients are generated as rgba8");
    span_allocator<colour_type> allocator;
    gradient_span_generator spans(to_gradient, table, geometry->kind() == gradient::radial);
    render_scanlines_aa(ras, sl, ren, allocator, spans);
}

// Draws the paths in the order they were added, each one's fill before its stroke, so later paths
// cover earlier ones and a stroke lies over its own fill.
template <class PixFmt>
void path_renderer::draw_all(rasterizer& ras, scanline& sl, renderer_base<PixFmt>& ren, const trans_affine& mtx,
                             int x1, int y1, int x2, int y2, double opacity) {
    for (unsigned i = 0; i < m_attr_storage.size(); ++i) {
        const path_style& style = m_attr_storage[i];
        // The order matters: from the path's own coordinates through the document transform to the
        // target. The transform stages and drawable read this member, so it is set before either
        // is used.
        m_transform = style.transform;
        m_transform *= m_document_transform;
        m_transform *= mtx;
        if (!drawable(style.index)) continue;
        const double scale = m_transform.scale();
        // Flattening happens before the transform, so the curves must be told how much they will
        // be enlarged or they would show corners.
        m_curved.approximation_scale(scale);
        // Undoes the 0.2 that the stroke of an earlier path may have left behind.
        m_curved.angle_tolerance(0.0);

        if (style.fill_flag) {
            ras.reset();
            ras.clip_box(x1, y1, x2, y2);
            ras.filling_rule(style.even_odd_flag ? fill_even_odd : fill_non_zero);
            ras.add_path(m_curved_trans, style.index);
            paint(ras, sl, ren, style.fill_gradient, style.fill_color, opacity * style.opacity);
        }

        // A stroke wider than any bitmap is not drawn: the stroker would
        // make millions of points for its joins.
        const double device_width = style.stroke_width * scale;
        if (style.stroke_flag && std::isfinite(device_width) && std::fabs(device_width) <= kMaxDeviceCoordinate) {
            // Given in the path's own units; the transform after the stroker enlarges it, so a
            // width of 3 at scale 2 covers 6 pixels.
            m_curved_stroked.width(style.stroke_width);
            m_curved_stroked.line_join(style.line_join);
            m_curved_stroked.line_cap(style.line_cap);
            m_curved_stroked.miter_limit(style.miter_limit);
            m_curved_stroked.inner_join(inner_round);
            m_curved_stroked.approximation_scale(scale);
            // Cusps of visibly thick lines need the angle tolerance.
            if (device_width > 1.0) m_curved.angle_tolerance(0.2);
            // The rasterizer still holds the outline of the fill, which would otherwise be painted
            // again in the stroke colour.
            ras.reset();
            ras.clip_box(x1, y1, x2, y2);
            // Set regardless of the path's own rule: a stroke outline overlaps itself at joins and
            // crossings, and even-odd would leave holes there.
            ras.filling_rule(fill_non_zero);
            ras.add_path(m_curved_stroked_trans, style.index);
            paint(ras, sl, ren, style.stroke_gradient, style.stroke_color, opacity * style.opacity);
        }
    }
}

// The template is defined in this source file, so each pixel format needs an overload here that
// instantiates it, and its colour type must be rgba8 to get past the assertion in paint.
void path_renderer::draw(rasterizer& ras, scanline& sl, renderer_base<pixfmt_rgba32>& ren, const trans_affine& mtx,
                         int x1, int y1, int x2, int y2, double opacity) {
    draw_all(ras, sl, ren, mtx, x1, y1, x2, y2, opacity);
}

void path_renderer::draw(rasterizer& ras, scanline& sl, renderer_base<pixfmt_rgb24>& ren, const trans_affine& mtx,
                         int x1, int y1, int x2, int y2, double opacity) {
    draw_all(ras, sl, ren, mtx, x1, y1, x2, y2, opacity);
}

}  // namespace agg::svg
