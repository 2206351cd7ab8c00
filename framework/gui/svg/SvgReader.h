#pragma once
// Reads the SVG subset the program's icons use into a path renderer:
// svg, g, path, rect, circle, ellipse, line, polyline, polygon, linear and
// radial gradients with their stops; clip paths are skipped with everything
// inside them, other elements are transparent (their children are read).
// Errors are agg::svg::exception; an XML syntax error only ends the scan.
//
// Derived from the svg_viewer example of Anti-Grain Geometry:
// Anti-Grain Geometry - Version 2.3
// Copyright (C) 2002-2005 Maxim Shemanarev (http://www.antigrain.com)
// Copyright (c) 2008 Rene Rebe <rene@exactcode.de> [ellipse and circle code]
// Permission to copy, use, modify, sell and distribute this software
// is granted provided this copyright notice appears in all copies.
// This software is provided "as is" without express or implied
// warranty, and with no claim as to its suitability for any purpose.

#include "framework/gui/svg/SvgPathTokenizer.h"
#include "framework/gui/svg/SvgXmlScanner.h"

#include <agg_color_rgba.h>
#include <agg_trans_affine.h>

#include <string>
#include <vector>

namespace agg::svg {

class path_renderer;

class reader : private xml_receiver {
public:
    explicit reader(path_renderer& renderer);

    // Scans the text (which must outlive the call) into the renderer.
    xml_scanner::result parse(const char* begin, const char* end);

    // With the flag set, colours are stored with red and blue exchanged.
    void set_bgr(bool on) { m_bgr = on; }

    double view_box_x() const { return m_view_box[0]; }
    double view_box_y() const { return m_view_box[1]; }
    double view_box_width() const { return m_view_box[2]; }
    double view_box_height() const { return m_view_box[3]; }
    // Millimetres; -1 when not given.
    double width() const { return m_width; }
    double height() const { return m_height; }

    // Single steps, used by the scanner callbacks and by tests.
    bool read_attribute(const std::string& name, const std::string& value);
    void read_style(const std::string& style);
    trans_affine read_transform(const std::string& text);
    rgba8 parse_color(const std::string& text) const;
    static double parse_length(const std::string& text);

private:
    struct attribute_range {
        const char* name_begin;
        const char* name_end;
        const char* value_begin;
        const char* value_end;
    };

    void element(const char* begin, const char* end) override;
    void attribute(const char* begin, const char* end) override;
    void attribute_value(const char* begin, const char* end) override;
    void text(const char* begin, const char* end) override;
    void cdata(const char* begin, const char* end) override;
    void end_element(const char* begin, const char* end) override;

    void start_element();
    void parse_svg();
    void parse_attributes();
    void parse_path();
    void parse_shape(const std::string& name);
    void parse_gradient(bool radial);
    void parse_gradient_stop();
    void read_view_box(const std::string& text);
    std::string name_of(const attribute_range& a) const { return std::string(a.name_begin, a.name_end); }
    const std::string& value_of(const attribute_range& a);

    path_renderer* m_renderer;
    path_tokenizer m_tokenizer;
    std::string m_pending;
    bool m_has_pending = false;
    std::vector<attribute_range> m_attributes;
    std::string m_scratch;
    double m_view_box[4] = {0.0, 0.0, 0.0, 0.0};
    rgba8 m_stop_color{0, 0, 0, 0};
    bool m_inside_path = false;
    bool m_inside_clip_path = false;
    // Open elements inside the clip path being skipped, itself included.
    int m_clip_depth = 0;
    bool m_unknown_element = false;
    bool m_bgr = false;
    double m_width = -1.0;
    double m_height = -1.0;
    xml_scanner* m_scanner = nullptr;
};

}  // namespace agg::svg
