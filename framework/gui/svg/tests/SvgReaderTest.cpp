// The reading side of the SVG icons: scanner results, sizes, colours,
// transforms, path data and the attribute stack, checked on the renderer the
// reader fills rather than on pixels.

#include "framework/gui/svg/SvgPathRenderer.h"
#include "framework/gui/svg/SvgPathTokenizer.h"
#include "framework/gui/svg/SvgReader.h"
#include "framework/gui/svg/SvgXmlScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace agg::svg {
namespace {

// The text goes in as a begin/end pair, so its length comes from the string and not from a
// terminator. Callers often pass a literal, which makes a temporary std::string that is gone after
// the call; they compare ok, line and column, since a pointer into that text would dangle.
xml_scanner::result read(path_renderer& renderer, reader& r, const std::string& text) {
    return r.parse(text.data(), text.data() + text.size());
}

// The defaulted comparison is exact on the doubles. Expected points therefore have to be values
// that come out without rounding, such as the small integers and halves used below.
struct Vertex {
    unsigned cmd;
    double x, y;
    bool operator==(const Vertex&) const = default;
};

// It stands in the namespace of Vertex, where googletest finds it by argument-dependent lookup, so
// a failed comparison prints points instead of raw bytes. The command prints as its number.
std::ostream& operator<<(std::ostream& os, const Vertex& v) {
    return os << "{" << v.cmd << ", " << v.x << ", " << v.y << "}";
}

// Reads the storage from its first entry to its last, so the points of several paths come out
// joined in one list. A test that wants one path needs a renderer of its own or has to count
// offsets.
std::vector<Vertex> vertices(const path_renderer& renderer) {
    std::vector<Vertex> out;
    const path_storage& storage = renderer.storage();
    for (unsigned i = 0; i < storage.total_vertices(); ++i) {
        double x, y;
        const unsigned cmd = storage.vertex(i, &x, &y);
        // Commands without a point of their own, such as the end of a polygon, are dropped here. A
        // close therefore shows in the expected lists only through the move_to that follows it.
        // Curve control points do count as vertices.
        if (is_vertex(cmd)) out.push_back({cmd, x, y});
    }
    return out;
}

TEST(SvgReader, SvgElementGivesViewBoxAndSizeInMillimetres) {
    path_renderer renderer;
    reader r(renderer);
    EXPECT_TRUE(read(renderer, r, R"~(<svg width="16" height="16" viewBox="0 0 16 16"></svg>)~").ok);
    EXPECT_EQ(r.view_box_width(), 16.0);
    EXPECT_EQ(r.view_box_height(), 16.0);
    // A plain number is scaled by 0.35277778, so 16 gives 16 * 0.35277778 = 5.64444448, while the
    // view box numbers above stay as written.
    EXPECT_NEAR(r.width(), 5.64444448, 1e-9);
    EXPECT_NEAR(r.height(), 5.64444448, 1e-9);

    // With commas in the view box its numbers stay at 0. The width is -1 because the element has
    // no width attribute, which keeps "not given" apart from a real 0.
    path_renderer other;
    reader comma(other);
    read(other, comma, R"~(<svg viewBox="1,2,16,16"/>)~");
    EXPECT_EQ(comma.view_box_x(), 0.0);
    EXPECT_EQ(comma.view_box_width(), 0.0);
    EXPECT_EQ(comma.width(), -1.0);
}

TEST(SvgReader, LengthUnits) {
    // No unit, px, pt, % and em share one factor. In "1e1 em" the first e belongs to the exponent,
    // giving 10, and a blank may stand before the unit; " 2px" covers a leading blank.
    const std::pair<const char*, double> cases[] = {
        {"16", 16 * 0.35277778}, {" 2px", 2 * 0.35277778}, {"3pt", 3 * 0.35277778}, {"50%", 50 * 0.35277778},
        {"1pc", 4.2175176},      {"2cm", 20.0},           {"1.5m", 1500.0},        {"1in", 25.4},
        {"7mm", 7.0},            {"1e1 em", 10 * 0.35277778},
    };
    for (const auto& [text, mm] : cases) EXPECT_NEAR(reader::parse_length(text), mm, 1e-9) << text;
}

TEST(SvgReader, ColourForms) {
    path_renderer renderer;
    reader r(renderer);
    // These spellings have to end in the same opaque red: short and long hex, a leading blank with
    // upper-case digits, bytes, percentages, the name, and the form with alpha.
    for (const char* red : {"#f00", "#ff0000", " #FF0000", "rgb(255,0,0)", "rgb(100%,0%,0%)", "red", "rgba(255, 0, 0, 1)"}) {
        const rgba8 c = r.parse_color(red);
        EXPECT_EQ((std::vector<int>{c.r, c.g, c.b, c.a}), (std::vector<int>{255, 0, 0, 255})) << red;
    }
    // The alpha percentage is rounded, not cut: 50% of 255 is 127.5 and becomes 128.
    rgba8 c = r.parse_color("rgba(0, 0, 255, 50%)");
    EXPECT_EQ((std::vector<int>{c.r, c.g, c.b, c.a}), (std::vector<int>{0, 0, 255, 128}));
    c = r.parse_color("none");
    EXPECT_EQ((std::vector<int>{c.r, c.g, c.b, c.a}), (std::vector<int>{0, 0, 0, 0}));
    // In the short form a digit stands for both halves of its byte, so a becomes 0xaa.
    c = r.parse_color("#abc");
    EXPECT_EQ((std::vector<int>{c.r, c.g, c.b}), (std::vector<int>{0xaa, 0xbb, 0xcc}));
    // The swap is a setting of the reader and lasts for later calls, so it comes after the checks
    // in normal order. Red and blue change places: 0x12 ends in b and 0x56 in r.
    r.set_bgr(true);
    c = r.parse_color("#123456");
    EXPECT_EQ((std::vector<int>{c.r, c.g, c.b}), (std::vector<int>{0x56, 0x34, 0x12}));
}

// The rightmost entry of a list acts on the point first. For "translate(10) scale(2)", (1, 1)
// becomes (2, 2) and then (12, 2); the missing second argument of translate counts as 0. For the
// matrix row, x is 1*1 + 3*1 + 5 = 9 and y is 2*1 + 4*1 + 6 = 12.
TEST(SvgReader, TransformListsReadLeftToRight) {
    path_renderer renderer;
    reader r(renderer);
    const struct {
        const char* text;
        double x, y;
        double ex, ey;
    } cases[] = {
        {"translate(10) scale(2)", 1, 1, 12, 2},
        {"rotate(90 8 8)", 16, 8, 8, 16},
        {"rotate(90)", 1, 0, 0, 1},
        {"scale(2, 3)", 1, 1, 2, 3},
        {"translate(1,2)", 0, 0, 1, 2},
        {"matrix(1 2 3 4 5 6)", 1, 1, 9, 12},
        {"skewX(45)", 0, 2, 2, 2},
        {"skewY(45)", 2, 0, 2, 2},
        {"", 3, 4, 3, 4},
    };
    for (const auto& c : cases) {
        const trans_affine t = r.read_transform(c.text);
        // transform() changes its arguments in place, so the point is copied out of the const row
        // first.
        double x = c.x, y = c.y;
        t.transform(&x, &y);
        EXPECT_NEAR(x, c.ex, 1e-9) << c.text;
        EXPECT_NEAR(y, c.ey, 1e-9) << c.text;
    }
}

// The style text has blanks around names, colons and values, and an empty declaration between two
// semicolons. None of these may end the reading early: the width stands next to them and still has
// to arrive as 3.
TEST(SvgReader, StyleDeclarationsAreDrawingAttributes) {
    path_renderer renderer;
    reader r(renderer);
    read(renderer, r, R"~(<svg><path d="M0 0" style=" fill: #00ff00 ; stroke:none;stroke-width : 3 ;; "/></svg>)~");
    ASSERT_EQ(renderer.path_count(), 1u);
    const path_style& s = renderer.style(0);
    EXPECT_TRUE(s.fill_flag);
    EXPECT_EQ((std::vector<int>{s.fill_color.r, s.fill_color.g, s.fill_color.b}), (std::vector<int>{0, 255, 0}));
    // "none" switches the stroke off but does not touch its width, which the next check still
    // finds.
    EXPECT_FALSE(s.stroke_flag);
    EXPECT_EQ(s.stroke_width, 3.0);
}

// Attributes come from three levels: the outer group gives paint, join and translation, the inner
// one cap and fill rule, and the path its own scale. The rectangle and the line then show what is
// undone when a group closes.
TEST(SvgReader, PathAttributesInheritFromGroupsAndTransformsApplyInnermostFirst) {
    path_renderer renderer;
    reader r(renderer);
    EXPECT_TRUE(read(renderer, r,
                     R"~(<svg><g fill="red" stroke="blue" stroke-linejoin="round" transform="translate(10 0)">)~"
                     R"~(<g stroke-linecap="square" fill-rule="nonzero"><path d="M0 0" transform="scale(2)"/></g>)~"
                     R"~(<rect width="1" height="1" fill="none" stroke-miterlimit="7"/></g><line x2="1"/></svg>)~")
                    .ok);
    ASSERT_EQ(renderer.path_count(), 3u);
    const path_style& inner = renderer.style(0);
    EXPECT_EQ(inner.fill_color.r, 255);
    EXPECT_TRUE(inner.stroke_flag);
    EXPECT_EQ(inner.stroke_color.b, 255);
    EXPECT_EQ(inner.line_join, round_join);
    EXPECT_EQ(inner.line_cap, square_cap);
    EXPECT_FALSE(inner.even_odd_flag);
    // The path's own scale acts first: (1, 1) becomes (2, 2), and the outer group moves it to (12,
    // 2). In the other order x would be 22.
    double x = 1, y = 1;
    inner.transform.transform(&x, &y);
    EXPECT_EQ(x, 12.0);
    EXPECT_EQ(y, 2.0);

    const path_style& rect = renderer.style(1);
    // The rectangle's own "none" wins over the red of the group around it.
    EXPECT_FALSE(rect.fill_flag);
    EXPECT_EQ(rect.miter_limit, 7.0);
    // The nonzero rule was set in the inner group, which is closed by now, so the default of true
    // is back.
    EXPECT_TRUE(rect.even_odd_flag);

    // Outside both groups everything is back to the defaults.
    const path_style& line = renderer.style(2);
    EXPECT_TRUE(line.fill_flag);
    EXPECT_FALSE(line.stroke_flag);
    EXPECT_EQ(line.fill_color.r, 0);
    EXPECT_TRUE(line.transform.is_identity());
}

TEST(SvgReader, PathDataCommandsAndImplicitForms) {
    // In "M1.5.5L-2-3e0" the second point starts a new number, giving 1.5 and 0.5, and a sign does
    // the same for -2 and -3. In the S row no cubic comes before, so there is no control point to
    // mirror and the first one is the current point (1, 1).
    const struct {
        const char* data;
        std::vector<Vertex> expected;
    } cases[] = {
        // Pairs after a move are lines.
        {"M 0 0 10 0 10 10 Z", {{path_cmd_move_to, 0, 0}, {path_cmd_line_to, 10, 0}, {path_cmd_line_to, 10, 10}, {path_cmd_move_to, 10, 10}}},
        // Relative coordinates after a close go on from the last point.
        {"m 10 10 l 5 0 z l 0 5",
         {{path_cmd_move_to, 10, 10}, {path_cmd_line_to, 15, 10}, {path_cmd_move_to, 15, 10}, {path_cmd_line_to, 15, 15}}},
        {"M1 2 H5 V7 h1 v1", {{path_cmd_move_to, 1, 2}, {path_cmd_line_to, 5, 2}, {path_cmd_line_to, 5, 7}, {path_cmd_line_to, 6, 7}, {path_cmd_line_to, 6, 8}}},
        // Numbers without separators, signs and exponents.
        {"M1.5.5L-2-3e0", {{path_cmd_move_to, 1.5, 0.5}, {path_cmd_line_to, -2, -3}}},
        // Before any command the numbers are relative lines.
        {"1 1 2 2", {{path_cmd_line_to, 1, 1}, {path_cmd_line_to, 3, 3}}},
        {"M0 0 Q1 2 3 4", {{path_cmd_move_to, 0, 0}, {path_cmd_curve3, 1, 2}, {path_cmd_curve3, 3, 4}}},
        {"M0 0 C1 2 3 4 5 6", {{path_cmd_move_to, 0, 0}, {path_cmd_curve4, 1, 2}, {path_cmd_curve4, 3, 4}, {path_cmd_curve4, 5, 6}}},
        {"M0 0 L1 1 S3 4 5 6", {{path_cmd_move_to, 0, 0}, {path_cmd_line_to, 1, 1}, {path_cmd_curve4, 1, 1}, {path_cmd_curve4, 3, 4}, {path_cmd_curve4, 5, 6}}},
    };
    for (const auto& c : cases) {
        // A fresh renderer for each row keeps earlier rows out of vertices(). Path data is parsed
        // between start_path() and end_path(); end_path() throws when no path was begun.
        path_renderer renderer;
        path_tokenizer tok;
        renderer.start_path();
        tok.set_text(c.data);
        renderer.parse_path(tok);
        renderer.end_path();
        EXPECT_EQ(vertices(renderer), c.expected) << c.data;
    }
}

TEST(SvgReader, ShapesGiveTheirOutlines) {
    path_renderer renderer;
    reader r(renderer);
    read(renderer, r,
         R"~(<svg><rect x="1" y="2" width="3" height="4"/><rect width="0" height="5"/>)~"
         R"~(<circle cx="10" cy="10" r="2"/><ellipse cx="5" cy="5" rx="0" ry="3"/><polygon points="1 1, 2 2"/></svg>)~");
    // Shapes without area still count as paths, so the zero-width rectangle and the ellipse with
    // rx 0 are among the five although they add no vertices.
    ASSERT_EQ(renderer.path_count(), 5u);
    double x1, y1, x2, y2;
    ASSERT_TRUE(renderer.bounds_of_paths(x1, y1, x2, y2));
    // The lower limits are x = 1 from the rectangle and the polygon and y = 1 from the polygon;
    // the upper ones come from the circle, 10 + 2 = 12.
    EXPECT_EQ((std::vector<double>{x1, y1, x2, y2}), (std::vector<double>{1, 1, 12, 12}));
    const std::vector<Vertex> v = vertices(renderer);
    const std::vector<Vertex> rect{{path_cmd_move_to, 1, 2}, {path_cmd_line_to, 4, 2}, {path_cmd_line_to, 4, 6}, {path_cmd_line_to, 1, 6}};
    EXPECT_EQ(std::vector<Vertex>(v.begin(), v.begin() + 4), rect);
    // The circle starts at the bottom and runs through four cubic quarters.
    EXPECT_EQ(v[4], (Vertex{path_cmd_move_to, 10, 12}));
    // Four for the rectangle, 1 + 4 * 3 = 13 for the circle, a move and three points per cubic,
    // and two for the polygon. The empty shapes give none.
    EXPECT_EQ(v.size(), 4u + 13u + 2u);
}

TEST(SvgReader, RoundedRectangleUsesTheLargerRadius) {
    path_renderer rounded;
    reader r(rounded);
    // Only rx is given, and x and y are missing, so the corner lies at the origin. Rounding
    // replaces that corner with points along the two edges, hence no vertex at (0, 0).
    read(rounded, r, R"~(<svg><rect width="10" height="10" rx="2"/></svg>)~");
    const std::vector<Vertex> v = vertices(rounded);
    EXPECT_GT(v.size(), 8u);
    for (const Vertex& p : v) EXPECT_FALSE(p.x == 0 && p.y == 0) << "corner point left in";

    path_renderer plain;
    reader q(plain);
    // With both radii at 0 the outline has to be the plain one with four corners and no curve
    // points.
    read(plain, q, R"~(<svg><rect width="10" height="10" rx="0" ry="0"/></svg>)~");
    EXPECT_EQ(vertices(plain).size(), 4u);
}

TEST(SvgReader, GradientsKeepIdentifiersAttributesAndStops) {
    path_renderer renderer;
    reader r(renderer);
    // An identifier of 300 characters has to survive whole both as the gradient's id and inside
    // url(#...); a cut in either place would break the match at the end of the test.
    const std::string longId(300, 'g');
    read(renderer, r,
         "<svg><linearGradient id=\"" + longId + R"~(" x1="1" gradientUnits="userSpaceOnUse" gradientTransform="scale(2)">)~"
             R"~(<stop offset="0.25" stop-opacity="0.5" stop-color="blue"/><stop offset="2" style="stop-color:#f00;stop-opacity:0.5"/>)~"
             R"~(</linearGradient><rect width="1" height="1" fill="url(#)~" + longId + ")\"/></svg>");
    ASSERT_EQ(renderer.gradients().size(), 1u);
    const gradient& g = *renderer.gradients()[0];
    EXPECT_EQ(g.id(), longId);
    EXPECT_EQ(g.kind(), gradient::linear);
    // The stop with offset 2 lies outside 0 to 1 and is still kept, and its colour comes from a
    // style attribute instead of single attributes.
    EXPECT_EQ(g.stop_count(), 2);
    EXPECT_EQ(g.attributes().at("x1"), "1");
    EXPECT_EQ(g.attributes().at("gradientUnits"), "userSpaceOnUse");
    // The id and the transform are not left among the raw text attributes, while x1 and
    // gradientUnits are kept there as written.
    EXPECT_EQ(g.attributes().count("id"), 0u);
    EXPECT_EQ(g.attributes().count("gradientTransform"), 0u);
    EXPECT_EQ(renderer.current_gradient(), nullptr);
    ASSERT_EQ(renderer.path_count(), 1u);
    // The path's style holds a reference that the renderer turns back into the identifier, so this
    // checks the link from fill to gradient.
    EXPECT_EQ(renderer.gradient_id(renderer.style(0).fill_gradient), longId);
}

TEST(SvgReader, ScannerReportsWhereTheTextBreaksTheRules) {
    // Lines count from 1 and columns from 0, and a failure names the byte that was refused. In the
    // second row x=1 has no quote: two blanks and "<rect x=" fill columns 0 to 9, so the 1 is at
    // 10. On success the column is the length of the last line. The third row fails at the end of
    // the text, since svg is still open.
    const struct {
        const char* text;
        bool ok;
        int line, column;
    } cases[] = {
        {"<?xml version='1.0'?><svg a = 'x' b=\"y\"/>", true, 1, 41},
        {"<svg>\n  <rect x=1/>\n</svg>", false, 2, 10},
        {"<svg>\r\n<rect/>", false, 2, 7},
        {"<svg><!-- -- --></svg>", true, 1, 22},
        {"<svg>< rect/></svg>", false, 1, 6},
        {"<svg></svg trailing>", false, 1, 11},
    };
    for (const auto& c : cases) {
        path_renderer renderer;
        reader r(renderer);
        const xml_scanner::result result = read(renderer, r, c.text);
        EXPECT_EQ(result.ok, c.ok) << c.text;
        EXPECT_EQ(result.line, c.line) << c.text;
        EXPECT_EQ(result.column, c.column) << c.text;
    }
}

// A new renderer has neither an open path nor an attribute level, so these three calls have to
// throw instead of touching an empty stack.
TEST(SvgReader, RendererStackErrors) {
    path_renderer renderer;
    EXPECT_THROW(renderer.end_path(), exception);
    EXPECT_THROW(renderer.pop_attr(), exception);
    EXPECT_THROW(renderer.cur_attr(), exception);
    try {
        renderer.end_path();
    } catch (const exception& e) {
        EXPECT_STREQ(e.msg(), "end_path : The path was not begun");
    }
    // Unbalanced gradient elements are reported on the error stream only.
    EXPECT_NO_THROW(renderer.EndGradient());
    // A second start without an end in between keeps both gradients, in order of their start, and
    // makes the later one current. The size of 2 also shows that the stray end above added
    // nothing.
    renderer.StartGradient(false);
    renderer.StartGradient(true);
    EXPECT_EQ(renderer.gradients().size(), 2u);
    EXPECT_EQ(renderer.current_gradient(), renderer.gradients()[1].get());
}

TEST(SvgReader, ExceptionTextIsBounded) {
    const std::string name(10000, 'x');
    path_renderer renderer;
    reader r(renderer);
    try {
        r.parse_color(name);
        FAIL();
    } catch (const exception& e) {
        // The unknown name is quoted in the message and is far longer than the limit. The text has
        // to fill the buffer exactly, one place less than kMaxLength for the terminator, which
        // shows it is cut and not dropped.
        EXPECT_EQ(std::string(e.msg()).size(), exception::kMaxLength - 1);
    }
}

}  // namespace
}  // namespace agg::svg
