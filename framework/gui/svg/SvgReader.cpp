// Derived from the svg_viewer example of Anti-Grain Geometry:
// Anti-Grain Geometry - Version 2.3
// Copyright (C) 2002-2005 Maxim Shemanarev (http://www.antigrain.com)
// Copyright (c) 2008 Rene Rebe <rene@exactcode.de> [ellipse and circle code]
// Permission to copy, use, modify, sell and distribute this software
// is granted provided this copyright notice appears in all copies.
// This software is provided "as is" without express or implied
// warranty, and with no claim as to its suitability for any purpose.

#include "framework/gui/svg/SvgReader.h"

#include "framework/gui/svg/SvgException.h"
#include "framework/gui/svg/SvgNumbers.h"
#include "framework/gui/svg/SvgPathRenderer.h"

#include <agg_basics.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>

namespace agg::svg {

namespace {

// Turns SVG markup into paths, attributes and gradients on a path_renderer, driven by callbacks
// from an xml_scanner. An opening tag is not acted on when it is met: its name waits in m_pending
// and its attributes collect in m_attributes until the next tag, text or end tag calls
// start_element, which picks the handler. Handlers send drawing attributes through read_attribute
// and geometry straight to the renderer. What must outlast one element is kept in members: the
// open-path flag, the clip path depth, the stop colour, the size and the view box. Malformed input
// is mostly reported by throwing exception, which leaves parse through the scanner.
struct named_colour {
    const char* name;
    uint8_t r, g, b;
};

// The colour keywords of SVG 1.1, ordered by name for the binary search.
const named_colour kColours[] = {
    {"aliceblue", 240, 248, 255},
    {"antiquewhite", 250, 235, 215},
    {"aqua", 0, 255, 255},
    {"aquamarine", 127, 255, 212},
    {"azure", 240, 255, 255},
    {"beige", 245, 245, 220},
    {"bisque", 255, 228, 196},
    {"black", 0, 0, 0},
    {"blanchedalmond", 255, 235, 205},
    {"blue", 0, 0, 255},
    {"blueviolet", 138, 43, 226},
    {"brown", 165, 42, 42},
    {"burlywood", 222, 184, 135},
    {"cadetblue", 95, 158, 160},
    {"chartreuse", 127, 255, 0},
    {"chocolate", 210, 105, 30},
    {"coral", 255, 127, 80},
    {"cornflowerblue", 100, 149, 237},
    {"cornsilk", 255, 248, 220},
    {"crimson", 220, 20, 60},
    {"cyan", 0, 255, 255},
    {"darkblue", 0, 0, 139},
    {"darkcyan", 0, 139, 139},
    {"darkgoldenrod", 184, 134, 11},
    {"darkgray", 169, 169, 169},
    {"darkgreen", 0, 100, 0},
    {"darkgrey", 169, 169, 169},
    {"darkkhaki", 189, 183, 107},
    {"darkmagenta", 139, 0, 139},
    {"darkolivegreen", 85, 107, 47},
    {"darkorange", 255, 140, 0},
    {"darkorchid", 153, 50, 204},
    {"darkred", 139, 0, 0},
    {"darksalmon", 233, 150, 122},
    {"darkseagreen", 143, 188, 143},
    {"darkslateblue", 72, 61, 139},
    {"darkslategray", 47, 79, 79},
    {"darkslategrey", 47, 79, 79},
    {"darkturquoise", 0, 206, 209},
    {"darkviolet", 148, 0, 211},
    {"deeppink", 255, 20, 147},
    {"deepskyblue", 0, 191, 255},
    {"dimgray", 105, 105, 105},
    {"dimgrey", 105, 105, 105},
    {"dodgerblue", 30, 144, 255},
    {"firebrick", 178, 34, 34},
    {"floralwhite", 255, 250, 240},
    {"forestgreen", 34, 139, 34},
    {"fuchsia", 255, 0, 255},
    {"gainsboro", 220, 220, 220},
    {"ghostwhite", 248, 248, 255},
    {"gold", 255, 215, 0},
    {"goldenrod", 218, 165, 32},
    {"gray", 128, 128, 128},
    {"green", 0, 128, 0},
    {"greenyellow", 173, 255, 47},
    {"grey", 128, 128, 128},
    {"honeydew", 240, 255, 240},
    {"hotpink", 255, 105, 180},
    {"indianred", 205, 92, 92},
    {"indigo", 75, 0, 130},
    {"ivory", 255, 255, 240},
    {"khaki", 240, 230, 140},
    {"lavender", 230, 230, 250},
    {"lavenderblush", 255, 240, 245},
    {"lawngreen", 124, 252, 0},
    {"lemonchiffon", 255, 250, 205},
    {"lightblue", 173, 216, 230},
    {"lightcoral", 240, 128, 128},
    {"lightcyan", 224, 255, 255},
    {"lightgoldenrodyellow", 250, 250, 210},
    {"lightgray", 211, 211, 211},
    {"lightgreen", 144, 238, 144},
    {"lightgrey", 211, 211, 211},
    {"lightpink", 255, 182, 193},
    {"lightsalmon", 255, 160, 122},
    {"lightseagreen", 32, 178, 170},
    {"lightskyblue", 135, 206, 250},
    {"lightslategray", 119, 136, 153},
    {"lightslategrey", 119, 136, 153},
    {"lightsteelblue", 176, 196, 222},
    {"lightyellow", 255, 255, 224},
    {"lime", 0, 255, 0},
    {"limegreen", 50, 205, 50},
    {"linen", 250, 240, 230},
    {"magenta", 255, 0, 255},
    {"maroon", 128, 0, 0},
    {"mediumaquamarine", 102, 205, 170},
    {"mediumblue", 0, 0, 205},
    {"mediumorchid", 186, 85, 211},
    {"mediumpurple", 147, 112, 219},
    {"mediumseagreen", 60, 179, 113},
    {"mediumslateblue", 123, 104, 238},
    {"mediumspringgreen", 0, 250, 154},
    {"mediumturquoise", 72, 209, 204},
    {"mediumvioletred", 199, 21, 133},
    {"midnightblue", 25, 25, 112},
    {"mintcream", 245, 255, 250},
    {"mistyrose", 255, 228, 225},
    {"moccasin", 255, 228, 181},
    {"navajowhite", 255, 222, 173},
    {"navy", 0, 0, 128},
    {"oldlace", 253, 245, 230},
    {"olive", 128, 128, 0},
    {"olivedrab", 107, 142, 35},
    {"orange", 255, 165, 0},
    {"orangered", 255, 69, 0},
    {"orchid", 218, 112, 214},
    {"palegoldenrod", 238, 232, 170},
    {"palegreen", 152, 251, 152},
    {"paleturquoise", 175, 238, 238},
    {"palevioletred", 219, 112, 147},
    {"papayawhip", 255, 239, 213},
    {"peachpuff", 255, 218, 185},
    {"peru", 205, 133, 63},
    {"pink", 255, 192, 203},
    {"plum", 221, 160, 221},
    {"powderblue", 176, 224, 230},
    {"purple", 128, 0, 128},
    {"red", 255, 0, 0},
    {"rosybrown", 188, 143, 143},
    {"royalblue", 65, 105, 225},
    {"saddlebrown", 139, 69, 19},
    {"salmon", 250, 128, 114},
    {"sandybrown", 244, 164, 96},
    {"seagreen", 46, 139, 87},
    {"seashell", 255, 245, 238},
    {"sienna", 160, 82, 45},
    {"silver", 192, 192, 192},
    {"skyblue", 135, 206, 235},
    {"slateblue", 106, 90, 205},
    {"slategray", 112, 128, 144},
    {"slategrey", 112, 128, 144},
    {"snow", 255, 250, 250},
    {"springgreen", 0, 255, 127},
    {"steelblue", 70, 130, 180},
    {"tan", 210, 180, 140},
    {"teal", 0, 128, 128},
    {"thistle", 216, 191, 216},
    {"tomato", 255, 99, 71},
    {"turquoise", 64, 224, 208},
    {"violet", 238, 130, 238},
    {"wheat", 245, 222, 179},
    {"white", 255, 255, 255},
    {"whitesmoke", 245, 245, 245},
    {"yellow", 255, 255, 0},
    {"yellowgreen", 154, 205, 50},
};

// An upper bound on the length of a name in kColours; longer text is rejected without a search. A
// longer name added to the table would never be found unless this grows with it.
constexpr std::size_t kLongestColourName = 21;

// strchr also finds the terminating NUL of its string, so c is tested first; otherwise the end of
// the text would count as part of a number.
bool is_transform_numeric(char c) { return c && std::strchr("0123456789+-.eE", c) != nullptr; }

// Returns -1 for anything that is no hex digit, the terminating NUL included, which is what ends
// the digit loop in parse_color.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Colour channels go through the same fraction-to-byte conversion as opacities, so parse_color
// first brings every rgb() value to a fraction where 1.0 is full.
uint8_t channel(double fraction) { return static_cast<uint8_t>(opacity_to_alpha(fraction)); }

// The range is a slice of the document with no NUL at its end, so the lengths are compared first
// and memcmp never reads past end.
bool equals(const char* begin, const char* end, const char* word) {
    const std::size_t n = std::strlen(word);
    return std::size_t(end - begin) == n && std::memcmp(begin, word, n) == 0;
}

// The arguments of one transform operation, from the "(" to the ")".
// Returns the number of characters from text to the ")".
std::size_t parse_transform_args(const char* text, double* args, unsigned max_args, unsigned& count) {
    // For "translate(10,20)" the "(" is at 9 and the ")" at 15, so args becomes 10 and 20, count 2
    // and the result 15. The caller lands on the ")" itself, not after it.
    count = 0;
    const char* p = text;
    while (*p && *p != '(') ++p;
    if (*p == 0) throw exception("parse_transform_args: Invalid syntax");
    // The ")" is located before any number is read, so an unclosed list throws without storing an
    // argument and the loop below cannot run into the next operation.
    const char* end = p;
    while (*end && *end != ')') ++end;
    if (*end == 0) throw exception("parse_transform_args: Invalid syntax");
    while (p < end) {
        if (is_transform_numeric(*p)) {
            // Checked before the store, because args has room for max_args values only.
            if (count >= max_args) throw exception("parse_transform_args: Too many arguments");
            // The value is read from the start of the run, then the whole run of number characters
            // is stepped over, so that its later digits are not taken for another argument.
            args[count++] = c_atof(p);
            while (p < end && is_transform_numeric(*p)) ++p;
        } else {
            // Commas, spaces and the "(" itself all count as separators.
            ++p;
        }
    }
    return std::size_t(end - text);
}

}  // namespace

// Only the address is kept, so the renderer must outlive the reader.
reader::reader(path_renderer& renderer) : m_renderer(&renderer) {}

xml_scanner::result reader::parse(const char* begin, const char* end) {
    xml_scanner scanner(*this);
    // The scanner lives on this stack frame, so the member may point to it only while parse runs.
    m_scanner = &scanner;
    // Clears m_scanner on every way out, also when a callback throws, so it is never left pointing
    // to the dead scanner. It holds a reference to the member, not a copy of the pointer.
    struct reset {
        xml_scanner*& s;
        ~reset() { s = nullptr; }
    } reset_scanner{m_scanner};
    return scanner.parse(begin, end);
}

// ------------------------------------------------------- scanner callbacks

void reader::element(const char* begin, const char* end) {
    // The previous element must be handled before its name is overwritten. It also has to come
    // before the depth count: if the waiting element is a clipPath, handling it sets the depth to
    // 1, and this child then raises it to 2.
    start_element();
    if (m_inside_clip_path) ++m_clip_depth;
    // The name is copied, while attributes are kept as ranges into the scanned text.
    m_pending.assign(begin, end);
    m_has_pending = true;
}

void reader::attribute(const char* begin, const char* end) {
    // The value starts as an empty range at the end of the name, so an attribute that never gets a
    // value reads as an empty string. The ranges must stay readable until start_element has used
    // them.
    m_attributes.push_back(attribute_range{begin, end, end, end});
}

void reader::attribute_value(const char* begin, const char* end) {
    // The value belongs to the attribute added last; with none there is nothing to attach it to.
    if (m_attributes.empty()) return;
    m_attributes.back().value_begin = begin;
    m_attributes.back().value_end = end;
}

// The characters are ignored, but their arrival means the opening tag is complete, so the waiting
// element is handled now.
void reader::text(const char*, const char*) { start_element(); }

void reader::cdata(const char*, const char*) { start_element(); }

void reader::end_element(const char* begin, const char* end) {
    // An element without content is still waiting here, so its start is handled before its end.
    start_element();
    // An empty range means the element opened last. start_element clears only the flag and leaves
    // m_pending in place, so the name is still there; it is copied because m_pending is cleared
    // next.
    std::string name = begin == end ? m_pending : std::string(begin, end);
    m_has_pending = false;
    m_pending.clear();
    // In <clipPath><rect/></clipPath> the depth is 1 after the clipPath and 2 after the rect; the
    // end of the rect brings it back to 1 and returns, and the end of the clipPath reaches 0 and
    // leaves the clip path.
    if (m_inside_clip_path) {
        // Only the clip path's own end tag counts.
        if (--m_clip_depth > 0) return;
        m_inside_clip_path = false;
        // Matches the save_attr made when the clip path was entered.
        m_renderer->pop_attr();
        return;
    }
    if (name == "g") {
        // Matches the save_attr of the opening g, so the attributes of the group stop applying to
        // what follows it.
        m_renderer->pop_attr();
    } else if (name == "clipPath") {
        m_renderer->pop_attr();
    } else if (name == "path") {
        // From here another path may start; until this end tag parse_path refuses one.
        m_inside_path = false;
    } else if (name == "linearGradient" || name == "radialGradient") {
        // The gradient stays current up to its end tag, so that the stop elements between the tags
        // can add to it.
        m_renderer->EndGradient();
    }
}

// -------------------------------------------------------------- elements

const std::string& reader::value_of(const attribute_range& a) {
    // One buffer serves every call, so the returned reference holds only until the next call. A
    // caller that needs the text for longer has to copy it.
    m_scratch.assign(a.value_begin, a.value_end);
    return m_scratch;
}

void reader::start_element() {
    // Called from every callback that can follow an opening tag; the flag makes all calls after
    // the first do nothing.
    if (!m_has_pending) return;
    m_has_pending = false;
    // Content of a clip path is not drawn: the element is dropped, and its attributes with it, so
    // they don't pass to the next element.
    if (m_inside_clip_path) {
        m_attributes.clear();
        return;
    }
    const std::string& name = m_pending;
    if (name == "svg") {
        parse_svg();
    } else if (name == "g") {
        // Saved before the attributes are read, so that they change the group's own copy and
        // end_element can bring back the outer ones.
        m_renderer->save_attr();
        parse_attributes();
    } else if (name == "clipPath") {
        m_renderer->save_attr();
        m_inside_clip_path = true;
        // The clipPath itself counts as 1; element adds one for each element opened inside it.
        m_clip_depth = 1;
    } else if (name == "path") {
        parse_path();
    } else if (name == "rect" || name == "circle" || name == "ellipse" || name == "line" || name == "polyline" ||
               name == "polygon") {
        parse_shape(name);
    } else if (name == "linearGradient") {
        parse_gradient(false);
    } else if (name == "radialGradient") {
        parse_gradient(true);
    } else if (name == "stop") {
        parse_gradient_stop();
    } else {
        // Elements without a handler are skipped, not treated as errors; the flag only records
        // that there was one.
        m_unknown_element = true;
    }
    m_attributes.clear();
}

void reader::parse_svg() {
    for (const attribute_range& a : m_attributes) {
        if (equals(a.name_begin, a.name_end, "width"))
            m_width = parse_length(value_of(a));
        else if (equals(a.name_begin, a.name_end, "height"))
            m_height = parse_length(value_of(a));
        else if (equals(a.name_begin, a.name_end, "viewBox"))
            read_view_box(value_of(a));
    }
}

void reader::parse_attributes() {
    // The result of read_attribute is ignored, so names it doesn't know have no effect on a group.
    for (const attribute_range& a : m_attributes) read_attribute(name_of(a), value_of(a));
}

void reader::parse_path() {
    // The flag is set at the end of this method and cleared by the end tag, so a path inside a
    // path is an error even though the outer geometry is already finished.
    if (m_inside_path) throw exception("start_element: Nested path");
    // Opened before the loop because the path data and the drawing attributes may come in either
    // order, and both must fall between start_path and end_path.
    m_renderer->start_path();
    for (const attribute_range& a : m_attributes) {
        if (equals(a.name_begin, a.name_end, "d")) {
            // A copy is needed: the tokenizer keeps only a pointer to the text, and the buffer
            // behind value_of is reused.
            const std::string data = value_of(a);
            m_tokenizer.set_text(data.c_str());
            try {
                m_renderer->parse_path(m_tokenizer);
            } catch (...) {  // clean up and rethrow
                // The text goes out of scope with this block, so the tokenizer must let go of it
                // on failure as well as on success. With null text its next() just returns false.
                m_tokenizer.set_text(nullptr);
                throw;
            }
            m_tokenizer.set_text(nullptr);
        } else {
            read_attribute(name_of(a), value_of(a));
        }
    }
    m_renderer->end_path();
    m_inside_path = true;
}

void reader::parse_shape(const std::string& name) {
    // Geometry that the element doesn't give stays 0, as for a circle without cx and cy.
    double x = 0, y = 0, w = 0, h = 0, rx = 0, ry = 0, cx = 0, cy = 0, r = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::string points;
    bool has_points = false;
    m_renderer->start_path();
    for (const attribute_range& a : m_attributes) {
        const std::string attr = name_of(a);
        const std::string& value = value_of(a);
        // Drawing attributes are taken first; false means the name is not one of them and may be
        // geometry of this shape.
        if (read_attribute(attr, value)) continue;
        const double v = c_atof(value.c_str());
        if (attr == "x") x = v;
        else if (attr == "y") y = v;
        else if (attr == "width") w = v;
        else if (attr == "height") h = v;
        else if (attr == "rx") rx = v;
        else if (attr == "ry") ry = v;
        else if (attr == "cx") cx = v;
        else if (attr == "cy") cy = v;
        else if (attr == "r") r = v;
        else if (attr == "x1") x1 = v;
        else if (attr == "y1") y1 = v;
        else if (attr == "x2") x2 = v;
        else if (attr == "y2") y2 = v;
        else if (attr == "points") {
            // Copied because value refers to the shared buffer, which the next attribute
            // overwrites.
            points = value;
            has_points = true;
        }
    }

    path_renderer& pr = *m_renderer;
    if (name == "rect") {
        // A zero width or height draws nothing and is no error, while a negative one throws. NaN
        // passes these comparisons and is stopped by the isfinite test below.
        if (w != 0.0 && h != 0.0) {
            if (w < 0.0) throw exception("parse_rect: Invalid width: %f", w);
            if (h < 0.0) throw exception("parse_rect: Invalid height: %f", h);
            // A rectangle that is no number draws nothing.
            if (std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h)) {
                // The corners get one radius for both directions, the larger of the two, so giving
                // either is enough: rx 4 without ry rounds by 4.
                const double radius = std::max(rx, ry);
                if ((rx > 0.0 || ry > 0.0) && std::isfinite(radius)) {
                    pr.rounded_rect(x, y, x + w, y + h, radius);
                } else {
                    // With x 10, y 20, width 30 and height 40 the corners are (10,20), (40,20),
                    // (40,60) and (10,60).
                    pr.moveto(x, y);
                    pr.lineto(x + w, y);
                    pr.lineto(x + w, y + h);
                    pr.lineto(x, y + h);
                    pr.closepath();
                }
            }
        }
    } else if (name == "circle") {
        // The distance of the control points from the ends of each quarter arc, which makes one
        // cubic curve follow a quarter circle closely. For r 10 it is about 5.52, so the first
        // curve goes from (cx, cy+10) with controls (cx+5.52, cy+10) and (cx+10, cy+5.52) to
        // (cx+10, cy).
        const double k = 0.55191502449 * r;
        pr.moveto(cx, cy + r);
        pr.cubic_curveto(cx + k, cy + r, cx + r, cy + k, cx + r, cy);
        pr.cubic_curveto(cx + r, cy - k, cx + k, cy - r, cx, cy - r);
        pr.cubic_curveto(cx - k, cy - r, cx - r, cy - k, cx - r, cy);
        pr.cubic_curveto(cx - r, cy + k, cx - k, cy + r, cx, cy + r);
    } else if (name == "ellipse") {
        // As with a rectangle, a zero radius draws nothing and a negative one throws.
        if (rx != 0.0 && ry != 0.0) {
            if (rx < 0.0) throw exception("parse_ellipse: Invalid x-radius: %f", rx);
            if (ry < 0.0) throw exception("parse_ellipse: Invalid y-radius: %f", ry);
            // The same construction as for the circle, but with a separate distance for each axis:
            // radii 10 and 5 give 5.6 and 2.8.
            const double kx = 0.56 * rx;
            const double ky = 0.56 * ry;
            pr.moveto(cx, cy - ry);
            pr.cubic_curveto(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
            pr.cubic_curveto(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
            pr.cubic_curveto(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
            pr.cubic_curveto(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
            pr.closepath();
        }
    } else if (name == "line") {
        pr.moveto(x1, y1);
        pr.lineto(x2, y2);
    } else {
        // polyline and polygon
        m_tokenizer.set_text(has_points ? points.c_str() : "");
        try {
            // The first pair is needed for the moveto, so fewer than two numbers is an error.
            if (!m_tokenizer.next()) throw exception("parse_poly: Too few coordinates");
            double px = m_tokenizer.number();
            if (!m_tokenizer.next()) throw exception("parse_poly: Too few coordinates");
            double py = m_tokenizer.number();
            pr.moveto(px, py);
            // The end of the text is accepted only before an x. "0,0 10,0 10,5" gives a move to
            // (0,0) and lines to (10,0) and (10,5); one more number would throw.
            while (m_tokenizer.next()) {
                px = m_tokenizer.number();
                if (!m_tokenizer.next()) throw exception("parse_poly: Odd number of coordinates");
                py = m_tokenizer.number();
                pr.lineto(px, py);
            }
        } catch (...) {  // clean up and rethrow
            // points is local to this method, so the tokenizer must not keep pointing to it after
            // an exception.
            m_tokenizer.set_text(nullptr);
            throw;
        }
        m_tokenizer.set_text(nullptr);
        // The closing edge is the only difference between a polygon and a polyline.
        if (name == "polygon") pr.closepath();
    }
    // Reached also when the shape added no vertex, so each start_path gets its end_path unless an
    // exception is thrown.
    pr.end_path();
}

void reader::parse_gradient(bool radial) {
    // Makes the new gradient the current one, which parse_gradient_stop later looks up for each
    // stop.
    m_renderer->StartGradient(radial);
    gradient* g = m_renderer->current_gradient();
    for (const attribute_range& a : m_attributes) {
        std::string attr = name_of(a);
        const std::string& value = value_of(a);
        // Only the id and the transform are interpreted here; all other attributes, such as the
        // coordinates, are stored as text under their names. A name given twice keeps the later
        // value.
        if (attr == "id")
            g->set_id(value);
        else if (attr == "gradientTransform")
            g->transform() *= read_transform(value);
        else
            g->attributes()[attr] = value;
    }
}

void reader::parse_gradient_stop() {
    double offset = 0.0;
    // A stop that names no colour is fully transparent black.
    rgba8 colour(0, 0, 0, 0);
    for (const attribute_range& a : m_attributes) {
        const std::string attr = name_of(a);
        const std::string& value = value_of(a);
        if (attr == "offset") {
            offset = c_atof(value.c_str());
        } else if (attr == "style") {
            // The style text reaches read_attribute, which puts a stop colour or stop opacity into
            // m_stop_color, and the result is fetched from there.
            read_style(value);
            colour = m_stop_color;
        } else if (attr == "stop-color") {
            colour = parse_color(value);
        } else if (attr == "stop-opacity") {
            // Replaces the alpha alone and keeps the colour channels.
            colour.a = rgba8::value_type(opacity_to_alpha(c_atof(value.c_str())));
        }
    }
    gradient* g = m_renderer->current_gradient();
    // There is no current gradient outside a gradient element, so a stray stop is an error.
    if (!g) throw exception("parse_gradient_stop() outside of gradient tag!\n");
    g->add_color_stop(offset, colour);
}

// ------------------------------------------------------------ attributes

bool reader::read_attribute(const std::string& name, const std::string& value) {
    path_renderer& pr = *m_renderer;
    // Takes the identifier between the "#" and the ")": "url(#grad1)" gives "grad1". Without a "#"
    // the result is empty, and without a ")" it runs to the end of the text.
    auto gradient_reference = [&value]() {
        const std::size_t hash = value.find('#');
        const std::size_t start = hash == std::string::npos ? value.size() : hash + 1;
        const std::size_t close = value.find(')', start);
        return value.substr(start, close == std::string::npos ? std::string::npos : close - start);
    };
    auto is_url = [&value]() {
        std::size_t i = value.find_first_not_of(' ');
        // The npos test must come first, because compare throws when its start lies beyond the end
        // of the string.
        return i != std::string::npos && value.compare(i, 4, "url(") == 0;
    };

    if (name == "style") {
        read_style(value);
    } else if (name == "fill") {
        if (value == "none")
            pr.fill_none();
        else if (is_url())
            pr.fill_gradient(gradient_reference());
        else
            pr.fill(parse_color(value));
    } else if (name == "fill-opacity") {
        pr.fill_opacity(c_atof(value.c_str()));
    } else if (name == "fill-rule") {
        // Any value other than "evenodd" turns the flag off.
        pr.even_odd(value == "evenodd");
    } else if (name == "stroke") {
        if (value == "none")
            pr.stroke_none();
        else if (is_url())
            pr.stroke_gradient(gradient_reference());
        else
            pr.stroke(parse_color(value));
    } else if (name == "stroke-width") {
        pr.stroke_width(c_atof(value.c_str()));
    } else if (name == "stroke-linecap") {
        // An unknown keyword leaves the current cap as it is, yet the attribute still counts as
        // handled. The joins below work the same way.
        if (value == "butt")
            pr.line_cap(butt_cap);
        else if (value == "round")
            pr.line_cap(round_cap);
        else if (value == "square")
            pr.line_cap(square_cap);
    } else if (name == "stroke-linejoin") {
        if (value == "miter")
            pr.line_join(miter_join);
        else if (value == "round")
            pr.line_join(round_join);
        else if (value == "bevel")
            pr.line_join(bevel_join);
    } else if (name == "stroke-miterlimit") {
        pr.miter_limit(c_atof(value.c_str()));
    } else if (name == "stroke-opacity") {
        pr.stroke_opacity(c_atof(value.c_str()));
    } else if (name == "transform") {
        // premultiply puts the new transform before the existing one, so a point first goes
        // through the element's own transform and then through that of the groups around it.
        pr.transform().premultiply(read_transform(value));
    } else if (name == "stop-color") {
        m_stop_color = parse_color(value);
    } else if (name == "stop-opacity") {
        m_stop_color.a = rgba8::value_type(opacity_to_alpha(c_atof(value.c_str())));
    } else if (name == "viewBox") {
        if (m_pending != "svg") return false;
        read_view_box(value);
    } else {
        // Tells parse_shape that the attribute is still to be interpreted.
        return false;
    }
    return true;
}

// style may refer to the buffer behind value_of, so nothing called from this loop may use
// value_of; names and values are passed on as separate strings.
void reader::read_style(const std::string& style) {
    std::size_t pos = 0;
    while (pos < style.size()) {
        std::size_t end = style.find(';', pos);
        // The last declaration needs no ";" after it.
        if (end == std::string::npos) end = style.size();
        std::size_t b = pos;
        std::size_t e = end;
        while (b < e && std::isspace(static_cast<unsigned char>(style[b]))) ++b;
        while (e > b && (std::isspace(static_cast<unsigned char>(style[e - 1])) || style[e - 1] == ';')) --e;
        const std::size_t colon = style.find(':', b);
        std::string name;
        std::string value;
        // The search for the colon is not limited to this declaration, so a colon at or after e
        // belongs to a later one. The declaration is then a bare name with an empty value.
        if (colon == std::string::npos || colon >= e) {
            name = style.substr(b, e - b);
        } else {
            std::size_t ne = colon;
            while (ne > b && std::isspace(static_cast<unsigned char>(style[ne - 1]))) --ne;
            name = style.substr(b, ne - b);
            std::size_t vb = colon + 1;
            while (vb < e && std::isspace(static_cast<unsigned char>(style[vb]))) ++vb;
            // Only the first colon divides, so a value may contain others. " fill : red " gives
            // the name "fill" and the value "red".
            value = style.substr(vb, e - vb);
        }
        // A style inside a style is not a declaration; reading it would
        // recurse once per nesting the text can hold.
        if (name != "style") read_attribute(name, value);
        pos = end + 1;
    }
}

trans_affine reader::read_transform(const std::string& text) {
    trans_affine result;
    const char* p = text.c_str();
    while (*p) {
        // Every operation name starts with a lower-case letter, so separators, and the ")" at
        // which the previous operation stopped, are passed over here.
        if (!std::islower(static_cast<unsigned char>(*p))) {
            ++p;
            continue;
        }
        double args[6] = {0, 0, 0, 0, 0, 0};
        unsigned count = 0;
        if (std::strncmp(p, "matrix", 6) == 0) {
            p += parse_transform_args(p, args, 6, count);
            // No default exists for a missing matrix entry. The six values are in the order
            // trans_affine takes them, with the translation last.
            if (count != 6) throw exception("parse_matrix: Invalid number of arguments");
            // Each operation is put before those already read, so the rightmost one meets the
            // point first. "translate(10,0) scale(2)" takes (1,0) to (2,0) and then to (12,0).
            result.premultiply(trans_affine(args[0], args[1], args[2], args[3], args[4], args[5]));
        } else if (std::strncmp(p, "translate", 9) == 0) {
            p += parse_transform_args(p, args, 2, count);
            if (count < 2) args[1] = 0.0;
            result.premultiply(trans_affine_translation(args[0], args[1]));
        } else if (std::strncmp(p, "rotate", 6) == 0) {
            p += parse_transform_args(p, args, 3, count);
            if (count == 1) {
                result.premultiply(trans_affine_rotation(deg2rad(args[0])));
            } else if (count == 3) {
                // Moves the centre to the origin, turns, and moves it back. With "rotate(90 10 0)"
                // the point (11,0) becomes (1,0), then (0,1), then (10,1), while (10,0) stays in
                // place.
                trans_affine t = trans_affine_translation(-args[1], -args[2]);
                t *= trans_affine_rotation(deg2rad(args[0]));
                t *= trans_affine_translation(args[1], args[2]);
                result.premultiply(t);
            } else {
                throw exception("parse_rotate: Invalid number of arguments");
            }
        } else if (std::strncmp(p, "scale", 5) == 0) {
            p += parse_transform_args(p, args, 2, count);
            // A single factor scales both axes, unlike translate, where a missing second value is
            // 0.
            if (count < 2) args[1] = args[0];
            result.premultiply(trans_affine_scaling(args[0], args[1]));
        } else if (std::strncmp(p, "skewX", 5) == 0) {
            p += parse_transform_args(p, args, 1, count);
            result.premultiply(trans_affine_skewing(deg2rad(args[0]), 0.0));
        } else if (std::strncmp(p, "skewY", 5) == 0) {
            p += parse_transform_args(p, args, 1, count);
            result.premultiply(trans_affine_skewing(0.0, deg2rad(args[0])));
        } else {
            // Text that matches no operation is passed one character at a time and is not an
            // error.
            ++p;
        }
    }
    return result;
}

rgba8 reader::parse_color(const std::string& text) const {
    const char* s = text.c_str();
    while (*s == ' ') ++s;
    rgba8 c(0, 0, 0, 255);
    if (*s == '#') {
        ++s;
        std::size_t digits = 0;
        uint32_t value = 0;
        for (; hex_value(s[digits]) >= 0; ++digits) value = (value << 4) | uint32_t(hex_value(s[digits]));
        // In the short form each digit is doubled, which multiplying by 0x11 does: "#f80" becomes
        // ff8800, that is 255, 136, 0.
        if (digits == 3) {
            const uint32_t r = (value >> 8) & 0xF, g = (value >> 4) & 0xF, b = value & 0xF;
            value = (r * 0x11) << 16 | (g * 0x11) << 8 | (b * 0x11);
        }
        c = rgba8((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF, 255);
    } else if (std::strncmp(s, "rgb(", 4) == 0 || std::strncmp(s, "rgba(", 5) == 0) {
        const bool with_alpha = s[3] == 'a';
        const char* p = s + (with_alpha ? 5 : 4);
        // Values that are missing from the text keep these defaults: channels 0, alpha opaque.
        double values[4] = {0.0, 0.0, 0.0, 1.0};
        int count = 0;
        while (*p && *p != ')' && count < 4) {
            if (!(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.')) {
                ++p;
                continue;
            }
            char* end = nullptr;
            double v = c_strtod(p, &end);
            // A lone "." passes the test above but is no number; without this step the loop would
            // never move on.
            if (end == p) {
                ++p;
                continue;
            }
            p = end;
            // Percentages and plain numbers may be mixed. "rgba(100%, 128, 0, 0.5)" gives 1.0,
            // about 0.502, 0 and 0.5; a plain alpha is already a fraction, so only the first three
            // values are divided by 255.
            if (*p == '%') {
                v *= 0.01;
                ++p;
            } else if (count < 3) {
                v /= 255.0;
            }
            values[count++] = v;
        }
        c = rgba8(channel(values[0]), channel(values[1]), channel(values[2]),
                  with_alpha ? channel(values[3]) : 255);
    } else if (std::strcmp(s, "none") == 0) {
        c = rgba8(0, 0, 0, 0);
    } else {
        const std::size_t length = std::strlen(s);
        const named_colour* found = nullptr;
        if (length <= kLongestColourName) {
            // Finds the first name not less than s, which still has to be compared for equality.
            // The search depends on kColours staying in strcmp order, and it is case-sensitive, so
            // "Red" is not found and throws.
            auto it = std::lower_bound(std::begin(kColours), std::end(kColours), s,
                                       [](const named_colour& a, const char* b) { return std::strcmp(a.name, b) < 0; });
            if (it != std::end(kColours) && std::strcmp(it->name, s) == 0) found = &*it;
        }
        if (!found) throw exception("parse_color: Invalid color name '%s'", s);
        c = rgba8(found->r, found->g, found->b, 255);
    }
    // Done once after all the notations, so each colour this method returns has the channel order
    // chosen by m_bgr.
    if (m_bgr) std::swap(c.r, c.b);
    return c;
}

double reader::parse_length(const std::string& text) {
    const char* p = text.c_str();
    while (*p == ' ') ++p;
    const char* number = p;
    while (*p && std::strchr("0123456789+-.eE", *p)) ++p;
    // The number is cut out as a string of its own, so that c_atof sees nothing of the unit.
    const double value = c_atof(std::string(number, p).c_str());
    while (*p == ' ') ++p;
    std::string unit(p);
    while (!unit.empty() && unit.back() == ' ') unit.pop_back();
    // Lengths come out in millimetres; a unit not listed below, such as "mm", keeps this factor.
    double factor = 1.0;
    // A plain number, px and pt all count as 1/72 inch: "72pt" gives 25.4, and so does "1in".
    if (unit.empty() || unit == "px" || unit == "pt" || unit == "em" || unit == "ex" || unit == "%")
        factor = 0.35277778;
    else if (unit == "pc")
        factor = 4.2175176;
    else if (unit == "cm")
        factor = 10.0;
    else if (unit == "m")
        factor = 1000.0;
    else if (unit == "in")
        factor = 25.4;
    return value * factor;
}

void reader::read_view_box(const std::string& text) {
    const char* p = text.c_str();
    // Read into a local array first, so that text with fewer than four readable numbers leaves
    // m_view_box unchanged.
    double v[4];
    for (double& d : v) {
        while (std::isspace(static_cast<unsigned char>(*p))) ++p;
        char* end = nullptr;
        d = c_strtod(p, &end);
        if (end == p) return;
        p = end;
    }
    std::copy(std::begin(v), std::end(v), m_view_box);
}

}  // namespace agg::svg
