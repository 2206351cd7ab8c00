#pragma once
// The vector picture behind an SVG icon: paths with their drawing attributes
// and the gradients they refer to, drawn anti-aliased through Anti-Grain
// Geometry. Filled once (by the SVG reader or by a program through add_path
// of the document), then drawn any number of times.
//
// Derived from the svg_viewer example of Anti-Grain Geometry:
// Anti-Grain Geometry - Version 2.3
// Copyright (C) 2002-2005 Maxim Shemanarev (http://www.antigrain.com)
// Copyright (c) 2008 Rene Rebe <rene@exactcode.de> [arc parser code]
// Permission to copy, use, modify, sell and distribute this software
// is granted provided this copyright notice appears in all copies.
// This software is provided "as is" without express or implied
// warranty, and with no claim as to its suitability for any purpose.

#include "framework/gui/svg/SvgException.h"
#include "framework/gui/svg/SvgGradient.h"

#include <agg_array.h>
#include <agg_color_rgba.h>
#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_math_stroke.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgb.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_scanline_p.h>
#include <agg_trans_affine.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace agg::svg {

class path_tokenizer;

// The rasterizer clips in double precision, so coordinates far outside the
// bitmap never reach its integer cells.
using rasterizer = rasterizer_scanline_aa<rasterizer_sl_clip_dbl>;
using scanline = scanline_p8;

// One path's drawing attributes; also the entries of the attribute stack.
struct path_style {
    unsigned index = 0;
    rgba8 fill_color{0, 0, 0, 255};
    rgba8 stroke_color{0, 0, 0, 255};
    double opacity = 1.0;
    bool fill_flag = true;
    bool stroke_flag = false;
    bool even_odd_flag = true;
    line_join_e line_join = miter_join;
    line_cap_e line_cap = butt_cap;
    double miter_limit = 4.0;
    double stroke_width = 1.0;
    trans_affine transform;
    // Gradient identifiers as indexes into the renderer's identifier table,
    // so identifiers of any length are kept; -1 for none.
    int stroke_gradient = -1;
    int fill_gradient = -1;
};

class path_renderer {
public:
    path_renderer();
    path_renderer(const path_renderer&) = delete;
    path_renderer& operator=(const path_renderer&) = delete;
    ~path_renderer();

    // ---- building ----
    void start_path();
    void end_path();
    void save_attr();
    void pop_attr();
    path_style& cur_attr();

    void moveto(double x, double y, bool rel = false);
    void lineto(double x, double y, bool rel = false);
    void hlineto(double x, bool rel = false);
    void vlineto(double y, bool rel = false);
    void quad_curveto(double x1, double y1, double x, double y, bool rel = false);
    void quad_curveto(double x, double y, bool rel = false);
    void cubic_curveto(double x1, double y1, double x2, double y2, double x, double y, bool rel = false);
    void cubic_curveto(double x2, double y2, double x, double y, bool rel = false);
    void arcto(double rx, double ry, double angle, bool large_arc_flag, bool sweep_flag, double x, double y,
               bool rel = false);
    void closepath();
    // A rounded rectangle, corners normalised, every radius r.
    void rounded_rect(double x1, double y1, double x2, double y2, double r);

    void parse_path(path_tokenizer& tok);

    // Attribute setters on cur_attr(). A colour turns its paint on and
    // replaces a gradient; a gradient turns its paint on.
    void fill(const rgba8& colour);
    void fill_none();
    void fill_opacity(double opacity);
    void fill_gradient(const std::string& id);
    void even_odd(bool flag);
    void stroke(const rgba8& colour);
    void stroke_none();
    void stroke_opacity(double opacity);
    void stroke_gradient(const std::string& id);
    void stroke_width(double width);
    void line_join(line_join_e join);
    void line_cap(line_cap_e cap);
    void miter_limit(double limit);
    trans_affine& transform();

    // ---- gradients ----
    void StartGradient(bool radial);
    void EndGradient();
    // The gradient being defined; null outside a gradient element.
    gradient* current_gradient() const { return m_current_gradient; }
    const std::vector<std::unique_ptr<gradient>>& gradients() const { return m_gradients; }

    // ---- reading back ----
    // The box around every vertex of every path after its own transform;
    // false when there is no vertex.
    bool bounds_of_paths(double& x1, double& y1, double& x2, double& y2);
    unsigned path_count() const { return m_attr_storage.size(); }
    const path_style& style(unsigned i) const { return m_attr_storage[i]; }
    const path_storage& storage() const { return m_storage; }
    const std::string& gradient_id(int index) const;
    trans_affine& document_transform() { return m_document_transform; }

    // ---- drawing ----
    void draw(rasterizer& ras, scanline& sl, renderer_base<pixfmt_rgba32>& ren, const trans_affine& mtx,
              int x1, int y1, int x2, int y2, double opacity);
    void draw(rasterizer& ras, scanline& sl, renderer_base<pixfmt_rgb24>& ren, const trans_affine& mtx, int x1,
              int y1, int x2, int y2, double opacity);

private:
    using curved = conv_curve<path_storage>;
    using curved_stroked = conv_stroke<curved>;
    using curved_stroked_trans = conv_transform<curved_stroked>;
    using curved_trans = conv_transform<curved>;

    template <class PixFmt>
    void draw_all(rasterizer& ras, scanline& sl, renderer_base<PixFmt>& ren, const trans_affine& mtx, int x1,
                  int y1, int x2, int y2, double opacity);
    template <class PixFmt>
    void paint(rasterizer& ras, scanline& sl, renderer_base<PixFmt>& ren, int gradient_index, rgba8 colour,
               double alpha_factor);
    // Whether every vertex of the path lies within reach once transformed.
    bool drawable(unsigned index) const;
    int intern(const std::string& id);
    gradient* find_gradient(const std::string& id) const;

    path_storage m_storage;
    pod_bvector<path_style, 6> m_attr_storage;
    pod_bvector<path_style, 6> m_attr_stack;
    trans_affine m_transform;
    trans_affine m_document_transform;

    std::vector<std::unique_ptr<gradient>> m_gradients;
    gradient* m_current_gradient = nullptr;

    std::vector<std::string> m_ids;
    std::unordered_map<std::string, int> m_id_index;

    curved m_curved;
    curved_stroked m_curved_stroked;
    curved_stroked_trans m_curved_stroked_trans;
    curved_trans m_curved_trans;
};

}  // namespace agg::svg
