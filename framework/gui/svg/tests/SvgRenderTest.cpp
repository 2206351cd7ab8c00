// SVG fixtures read and drawn into 16 x 16 images: the bounds each one
// reports and the colour and alpha at chosen pixels, or the error it raises.

#include "framework/gui/svg/SvgDocument.h"

#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/image.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace agg::svg {
namespace {

std::string fixture(const std::string& name) {
    // Binary mode hands the bytes over unchanged, line ends included. The check below is an EXPECT
    // because ASSERT needs a function returning void; a file that can't be opened is reported by
    // name and the test goes on with an empty text.
    std::ifstream in(std::string(VORN_GUI_TEST_DATA) + "/svg/tests/fixtures/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fully transparent image with alpha.
wxImage clearImage(int width, int height) {
    // The constructor clears the colours to black, but InitAlpha() makes the image opaque, so the
    // alpha bytes, one per pixel, are set to 0 afterwards. Later checks for clear pixels rely on
    // this start.
    wxImage image(width, height, true);
    image.InitAlpha();
    std::memset(image.GetAlpha(), 0, std::size_t(width) * std::size_t(height));
    return image;
}

// The channels are int and not bytes, so near() can subtract them and get a negative difference.
struct Rgba {
    int r, g, b, a;
};

// An image without an alpha channel reads as opaque, which lets the same expected colours serve
// both kinds of image.
Rgba pixel(const wxImage& image, int x, int y) {
    return Rgba{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y),
                image.HasAlpha() ? image.GetAlpha(x, y) : 255};
}

// Colour is compared only where something was drawn.
::testing::AssertionResult near(const Rgba& actual, const Rgba& expected, int tolerance) {
    // The limit is inclusive and holds per channel: with an expected 128 and a tolerance of 1, the
    // values 127 to 129 pass.
    const bool alphaOk = std::abs(actual.a - expected.a) <= tolerance;
    const bool colourOk = expected.a == 0 || (std::abs(actual.r - expected.r) <= tolerance &&
                                              std::abs(actual.g - expected.g) <= tolerance &&
                                              std::abs(actual.b - expected.b) <= tolerance);
    if (alphaOk && colourOk) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << actual.r << "," << actual.g << "," << actual.b << ","
                                         << actual.a << "), expected (" << expected.r << "," << expected.g << ","
                                         << expected.b << "," << expected.a << ")";
}

// The tolerance is 0 unless a row gives one, so solid colours have to match exactly; rows with
// gradients or partial alpha allow for rounding.
struct Probe {
    int x, y;
    Rgba colour;
    int tolerance = 0;
};

// The bounds are x, y, width and height, in the order document::bounds() fills them, and not two
// corners.
struct RenderCase {
    const char* file;
    double bounds[4];
    std::vector<Probe> probes;
};

// With an expected alpha of 0 near() ignores the colour, so this constant matches a transparent
// pixel of whatever colour.
constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

const RenderCase kRenderCases[] = {
    {"rect.svg", {0, 0, 16, 16}, {{5, 5, kRed}, {12, 12, kClear}, {1, 5, kClear}}},
    {"rect-rounded.svg", {0, 0, 16, 16}, {{0, 0, kClear}, {8, 8, kBlue}, {0, 8, kBlue}, {15, 15, kClear}}},
    {"circle.svg", {0, 0, 16, 16}, {{8, 8, kBlue}, {8, 3, kBlue}, {8, 1, kClear}, {1, 1, kClear}}},
    {"ellipse.svg", {0, 0, 16, 16}, {{8, 8, kGreen}, {2, 8, kGreen}, {8, 4, kClear}, {8, 12, kClear}}},
    {"line.svg", {0, 0, 16, 16}, {{8, 7, kBlack}, {8, 8, kBlack}, {8, 3, kClear}}},
    {"polyline.svg", {0, 0, 16, 16}, {{8, 2, kBlack}, {13, 8, kBlack}, {2, 14, kClear}, {8, 8, kClear}}},
    {"polygon.svg", {0, 0, 16, 16}, {{2, 2, kRed}, {13, 13, kClear}}},
    {"path-lines.svg", {0, 0, 16, 16}, {{8, 8, kRed}, {2, 13, kRed}, {1, 1, kClear}, {14, 14, kClear}}},
    {"path-cubic.svg", {0, 0, 16, 16}, {{5, 5, kBlack}, {11, 11, kBlack}, {11, 5, kClear}, {5, 11, kClear}}},
    {"path-quadratic.svg", {0, 0, 16, 16}, {{5, 6, kBlack}, {11, 9, kBlack}, {11, 6, kClear}, {5, 9, kClear}}},
    {"path-arc.svg", {0, 0, 16, 16}, {{8, 4, kBlack}, {8, 7, kBlack}, {8, 12, kClear}}},
    {"path-moves.svg", {0, 0, 16, 16}, {{1, 1, kClear}, {8, 7, kBlack}, {8, 8, kBlack}, {8, 10, kClear}}},
    {"transform-list.svg", {0, 0, 16, 16}, {{12, 4, kBlack}, {4, 4, kClear}, {12, 10, kClear}}},
    {"transform-rotate.svg", {0, 0, 16, 16}, {{8, 12, kBlack}, {12, 8, kClear}, {2, 1, kRed}}},
    {"transform-skew.svg", {0, 0, 16, 16}, {{13, 12, kBlack}, {1, 0, kBlack}, {2, 12, kClear}, {1, 3, kRed}, {8, 3, kClear}}},
    {"transform-matrix.svg", {0, 0, 16, 16}, {{10, 10, kBlack}, {10, 2, kClear}, {4, 8, kClear}}},
    {"transform-group.svg", {0, 0, 16, 16}, {{12, 4, kBlue}, {4, 4, kClear}, {2, 14, kBlack}}},
    {"colours.svg",
     {0, 0, 16, 16},
     {{1, 8, kRed},
      {3, 8, kGreen},
      {5, 8, kBlue},
      {7, 8, {255, 128, 0, 255}},
      {9, 8, {255, 140, 0, 255}},
      {11, 8, {255, 0, 0, 128}, 1},
      {13, 8, kGreen},
      {15, 8, kClear}}},
    {"fill-rule.svg", {0, 0, 16, 16}, {{1, 1, kBlack}, {4, 4, kClear}, {12, 4, kBlack}, {1, 9, kBlack}, {4, 12, kClear}}},
    {"opacity.svg",
     {0, 0, 16, 16},
     {{2, 8, {255, 0, 0, 128}, 1}, {6, 8, kRed}, {10, 8, kClear}, {14, 8, kBlue}}},
    {"stroke.svg",
     {0, 0, 16, 16},
     {{3, 4, kRed}, {12, 4, kRed}, {13, 4, kClear}, {8, 12, {0, 0, 255, 128}, 1}, {3, 12, kClear}, {8, 8, kGreen}}},
    {"gradient-linear.svg",
     {0, 0, 16, 16},
     {{0, 4, {247, 0, 8, 255}, 2},
      {15, 4, {8, 0, 247, 255}, 2},
      {8, 4, {120, 0, 135, 255}, 2},
      {0, 12, {8, 0, 247, 255}, 2},
      {15, 12, {247, 0, 8, 255}, 2}}},
    // The table's last entry comes within a step of the last stop's colour.
    {"gradient-default.svg", {-160, -160, 320, 320}, {{0, 8, kRed}, {15, 8, kBlue, 2}, {8, 8, {118, 0, 137, 255}, 2}}},
    {"gradient-href.svg",
     {0, 0, 16, 16},
     {{4, 0, {0, 255, 0, 247}, 2}, {4, 15, {0, 255, 0, 8}, 2}, {15, 8, {0, 255, 0, 16}, 3}, {15, 0, kClear, 1}}},
    {"gradient-radial.svg", {0, 0, 16, 16}, {{12, 8, {0, 0, 223, 255}, 3}, {0, 0, kBlack, 3}}},
    {"clip-path.svg", {0, 0, 16, 16}, {{8, 4, kClear}, {8, 12, kBlue}}},
    {"unknown-elements.svg", {0, 0, 16, 16}, {{4, 8, kRed}, {12, 8, kBlue}}},
    {"no-paint.svg", {0, 0, 16, 16}, {{8, 8, kClear}, {0, 0, kClear}}},
    {"xml-error.svg", {0, 0, 16, 16}, {{4, 8, kRed}, {12, 8, kClear}}},
    {"bounds-content.svg", {3, 4, 4, 5}, {{8, 8, kBlack}, {0, 8, kClear}}},
    {"bounds-comma-viewbox.svg", {8, 8, 4, 4}, {{8, 8, kBlack}, {0, 0, kClear}}},
};

// The instantiation puts a prefix before this suite's name, so its cases run as Fixtures/SvgRender
// and stay apart from the plain SvgRender tests further down.
class SvgRender : public ::testing::TestWithParam<RenderCase> {};

TEST_P(SvgRender, BoundsAndPixels) {
    const RenderCase& c = GetParam();
    document doc;
    // Broken XML is no exception at this level: xml-error.svg has to pass here too, and its probes
    // expect the part read before the break to be drawn. A throw ends the case, as the checks
    // below need a parsed document.
    ASSERT_NO_THROW(doc.parse(fixture(c.file)));
    double x, y, w, h;
    doc.bounds(x, y, w, h);
    EXPECT_DOUBLE_EQ(x, c.bounds[0]);
    EXPECT_DOUBLE_EQ(y, c.bounds[1]);
    EXPECT_DOUBLE_EQ(w, c.bounds[2]);
    EXPECT_DOUBLE_EQ(h, c.bounds[3]);
    wxImage image = clearImage(16, 16);
    // The first argument is the opacity, the last four are the target box as x, y, width and
    // height in pixels.
    doc.render_into(1.0, image, 0, 0, 16, 16);
    for (const Probe& p : c.probes)
        EXPECT_TRUE(near(pixel(image, p.x, p.y), p.colour, p.tolerance)) << "pixel (" << p.x << ", " << p.y << ")";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SvgRender, ::testing::ValuesIn(kRenderCases), [](const auto& info) {
    std::string name = info.param.file;
    // googletest accepts only letters, digits and underscores in these names and wants them
    // unique. "rect-rounded.svg" loses its ending and becomes rect_rounded; two files that differ
    // only in the ending would clash.
    name = name.substr(0, name.find('.'));
    for (char& ch : name)
        if (ch == '-') ch = '_';
    return name;
});

// The file is looked up below errors/, and the message is the complete text, not a part of it.
struct ErrorCase {
    const char* file;
    const char* message;
};

// Comparison is exact, so details of the wording count: the line break at the end of the gradient
// stop message, and numbers printed with six decimals, as in -2.000000. Colour names depend on
// case, hence 'Red' is refused although "red" is a known name.
const ErrorCase kErrorCases[] = {
    {"nested-path.svg", "start_element: Nested path"},
    {"stop-outside.svg", "parse_gradient_stop() outside of gradient tag!\n"},
    {"transform-syntax.svg", "parse_transform_args: Invalid syntax"},
    {"transform-unclosed.svg", "parse_transform_args: Invalid syntax"},
    {"transform-too-many.svg", "parse_transform_args: Too many arguments"},
    {"matrix-arguments.svg", "parse_matrix: Invalid number of arguments"},
    {"rotate-arguments.svg", "parse_rotate: Invalid number of arguments"},
    {"rect-width.svg", "parse_rect: Invalid width: -2.000000"},
    {"rect-height.svg", "parse_rect: Invalid height: -1.000000"},
    {"ellipse-rx.svg", "parse_ellipse: Invalid x-radius: -1.000000"},
    {"ellipse-ry.svg", "parse_ellipse: Invalid y-radius: -2.000000"},
    {"poly-few.svg", "parse_poly: Too few coordinates"},
    {"poly-odd.svg", "parse_poly: Odd number of coordinates"},
    {"colour-name.svg", "parse_color: Invalid color name 'Red'"},
    {"colour-long.svg", "parse_color: Invalid color name 'lightgoldenrodyellowish'"},
    {"path-command.svg", "parse_path: Invalid Command F"},
    {"path-end.svg", "parse_path: Unexpected end of path"},
    {"path-character.svg", "path_tokenizer::next : Invalid Character #"},
    {"path-parameters.svg", "parse_path: Command C: bad or missing parameters"},
    {"pop-empty.svg", "pop_attr : Attribute stack is empty"},
    {"attribute-stack-empty.svg", "cur_attr : Attribute stack is empty"},
};

class SvgError : public ::testing::TestWithParam<ErrorCase> {};

// Errors found deep in the reader have to come out of document::parse() as vorn::Exception with
// their text unchanged. An exception of another type is not caught here and fails the case.
TEST_P(SvgError, RaisesTheReadersText) {
    const ErrorCase& c = GetParam();
    document doc;
    try {
        doc.parse(fixture(std::string("errors/") + c.file));
        // By default FAIL() records the failure and returns from the test, so the check after the
        // handler runs only when an error was caught.
        FAIL() << "no error";
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(e.message(), vorn::String(c.message));
    }
    // A failed read keeps no text.
    EXPECT_TRUE(doc.source_text().empty());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SvgError, ::testing::ValuesIn(kErrorCases), [](const auto& info) {
    std::string name = info.param.file;
    // As with the render cases, the stem of the file name becomes the case name: "poly-odd.svg"
    // runs as poly_odd.
    name = name.substr(0, name.find('.'));
    for (char& ch : name)
        if (ch == '-') ch = '_';
    return name;
});

// ---------------------------------------------------------------------------

std::vector<unsigned char> pixels(const wxImage& image) {
    // Four bytes per pixel, row by row from the top. The colour of fully transparent pixels is
    // included, so two images are equal only if those bytes agree as well; near() is more lenient
    // there.
    std::vector<unsigned char> out;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const Rgba p = pixel(image, x, y);
            out.insert(out.end(), {uint8_t(p.r), uint8_t(p.g), uint8_t(p.b), uint8_t(p.a)});
        }
    return out;
}

// Nothing is caught here, so a fixture that fails to parse ends the calling test with its
// exception. The image is complete on return and doesn't need the document any more.
wxImage render(const char* file) {
    document doc;
    doc.parse(fixture(file));
    wxImage image = clearImage(16, 16);
    doc.render_into(1.0, image, 0, 0, 16, 16);
    return image;
}

// The images are compared byte for byte without a tolerance, edge pixels included. Even a small
// drift from adding up relative coordinates would show if it changed the coverage of a pixel.
TEST(SvgRender, RelativeAndImplicitCommandsDrawLikeTheirAbsoluteForms) {
    const std::pair<const char*, const char*> pairs[] = {
        {"path-lines.svg", "path-lines-relative.svg"},
        {"path-lines.svg", "path-implicit.svg"},
        {"path-cubic.svg", "path-cubic-relative.svg"},
        {"path-quadratic.svg", "path-quadratic-relative.svg"},
        {"path-arc.svg", "path-arc-relative.svg"},
    };
    for (const auto& [absolute, relative] : pairs) EXPECT_EQ(pixels(render(absolute)), pixels(render(relative))) << relative;
}

TEST(SvgRender, FitsAndCentresTheBoundsInTheBox) {
    document doc;
    // The view box is set by hand and is larger than the triangle, so the scale has to follow from
    // the box and not from the path's own extent. Here 16 / 10 and 8 / 5 agree, and no margin is
    // left.
    doc.set_view_box(0, 0, 10, 5);
    doc.add_path("M 8,4 H 2 L 5,1 Z", rgba8(0, 0, 0, 255));
    // 16 x 8: s = 1.6, the triangle spans x 3.2 to 12.8 and y 1.6 to 6.4.
    wxImage wide = clearImage(16, 8);
    doc.render_into(1.0, wide, 0, 0, 16, 8);
    EXPECT_TRUE(near(pixel(wide, 8, 5), kBlack, 0));
    EXPECT_TRUE(near(pixel(wide, 1, 5), kClear, 0));
    EXPECT_TRUE(near(pixel(wide, 14, 5), kClear, 0));
    // 16 x 16: the same scale, moved down by 4.
    wxImage square = clearImage(16, 16);
    // The smaller of 16 / 10 and 16 / 5 is used, so the drawing is 8 high and half of the 8 left
    // over goes above it. The triangle then spans y 5.6 to 10.4: row 9 is inside, row 3 above and
    // row 12 below.
    doc.render_into(1.0, square, 0, 0, 16, 16);
    EXPECT_TRUE(near(pixel(square, 8, 9), kBlack, 0));
    EXPECT_TRUE(near(pixel(square, 8, 3), kClear, 0));
    EXPECT_TRUE(near(pixel(square, 8, 12), kClear, 0));
    // Into an offset box.
    wxImage offset = clearImage(16, 16);
    // The scale is 0.8, so the drawing is 4 high and starts at 8 + 2 = 10, with the triangle at x
    // 9.6 to 14.4 and y 10.8 to 13.2. Pixel (4, 5) would get some colour if the offset of the box
    // were ignored.
    doc.render_into(1.0, offset, 8, 8, 8, 8);
    EXPECT_TRUE(near(pixel(offset, 12, 12), kBlack, 0));
    EXPECT_TRUE(near(pixel(offset, 4, 5), kClear, 0));
}

TEST(SvgRender, OpacityScalesEveryPaintAndZeroDrawsNothing) {
    document doc;
    doc.parse(fixture("gradient-linear.svg"));
    wxImage none = clearImage(16, 16);
    // The gradient fixture shows that opacity also reaches paint that is not a single colour. At 0
    // the sampled columns 0, 5, 10 and 15 have to stay untouched.
    doc.render_into(0.0, none, 0, 0, 16, 16);
    for (int x = 0; x < 16; x += 5) EXPECT_TRUE(near(pixel(none, x, 4), kClear, 0));

    document solid;
    solid.parse(fixture("rect.svg"));
    wxImage half = clearImage(16, 16);
    solid.render_into(0.5, half, 0, 0, 16, 16);
    // Only the alpha is halved: 255 * 0.5 is 127.5, and the tolerance of 1 takes either rounding.
    // The red stays at 255 because the image holds colour that is not multiplied by alpha.
    EXPECT_TRUE(near(pixel(half, 5, 5), {255, 0, 0, 128}, 1));
}

TEST(SvgRender, DrawsOverExistingPixelsAndIntoImagesWithoutAlpha) {
    document doc;
    doc.parse(fixture("rect.svg"));
    // This constructor gives an image without an alpha channel, and drawing must not add one.
    // pixel() then reports an alpha of 255.
    wxImage opaque(16, 16);
    opaque.SetRGB(wxRect(0, 0, 16, 16), 0, 0, 255);
    doc.render_into(1.0, opaque, 0, 0, 16, 16);
    EXPECT_FALSE(opaque.HasAlpha());
    EXPECT_TRUE(near(pixel(opaque, 5, 5), kRed, 0));
    EXPECT_TRUE(near(pixel(opaque, 12, 12), kBlue, 0));

    // Half-transparent red over opaque green, and the untouched pixels keep
    // their colour exactly, even where they are transparent.
    wxImage under = clearImage(16, 16);
    under.SetRGB(wxRect(0, 0, 16, 16), 0, 255, 0);
    // The left half becomes opaque and the right half stays transparent over the same green, so
    // one image serves both checks: (5, 5) lies under the rectangle, (12, 12) outside it.
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 16; ++y) under.SetAlpha(x, y, 255);
    doc.render_into(0.5, under, 0, 0, 16, 16);
    // Half red over opaque green mixes to about 128 and 127, and the alpha stays at 255 because
    // the ground was already opaque.
    EXPECT_TRUE(near(pixel(under, 5, 5), {128, 127, 0, 255}, 1));
    EXPECT_TRUE(near(pixel(under, 12, 12), {0, 255, 0, 0}, 0));
    // near() skips the colour when the expected alpha is 0, so the hidden green is checked
    // directly.
    EXPECT_EQ(under.GetGreen(12, 12), 255);
}

TEST(SvgRender, BitmapKeepsItsScaleFactor) {
    document doc;
    doc.parse(fixture("rect.svg"));
    // A depth of 32 gives the bitmap room for alpha. The scale factor is set before drawing, since
    // the test is about its surviving the call; a bitmap newly made from an image would start
    // again at 1.
    wxBitmap bitmap(clearImage(32, 32), 32);
    bitmap.SetScaleFactor(2.0);
    // The box is given in the bitmap's own 32 x 32 pixels, not divided by the scale factor. The
    // drawing is twice as large as in the 16 x 16 tests, so the probes (10, 10) and (25, 25)
    // correspond to (5, 5) and (12, 12) there.
    doc.render_into(1.0, bitmap, 0, 0, 32, 32);
    EXPECT_DOUBLE_EQ(bitmap.GetScaleFactor(), 2.0);
    const wxImage image = bitmap.ConvertToImage();
    EXPECT_TRUE(near(pixel(image, 10, 10), kRed, 0));
    EXPECT_TRUE(near(pixel(image, 25, 25), kClear, 0));
}

TEST(SvgRender, AbsurdGeometryIsLeftOutInsteadOfRunningAway) {
    // Coordinates, transforms and stroke widths far beyond any bitmap must
    // neither hang the flattening nor overflow the rasterizer.
    const char* texts[] = {
        R"~(<svg viewBox="0 0 16 16"><path d="M0 0 C1e300 1e300 -1e300 1e300 16 16 Z"/></svg>)~",
        R"~(<svg viewBox="0 0 16 16"><rect width="16" height="16" rx="1e300" transform="scale(1e200)"/></svg>)~",
        R"~(<svg viewBox="0 0 16 16"><path d="M0 0 L16 16" stroke="#000" stroke-width="1e300" stroke-linejoin="round"/></svg>)~",
        R"~(<svg viewBox="0 0 16 16"><path d="M0 0 L-nan 16 L16 16"/></svg>)~",
        R"~(<svg viewBox="0 0 16 16"><rect width="1e308" height="1e308" rx="1e308"/><rect x="4" y="4" width="8" height="8"/></svg>)~",
        R"~(<svg viewBox="0 0 16 16"><linearGradient id="g" x1="1" y1="1" x2="1" y2="1"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/></linearGradient><rect width="16" height="16" fill="url(#g)"/></svg>)~",
        R"~(<svg viewBox="0 0 16 16"><linearGradient id="g" x2="1e-300"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/></linearGradient><rect width="16" height="16" fill="url(#g)" transform="scale(1e-200)"/></svg>)~",
    };
    // This loop looks at no pixels. A text passes when parsing and drawing come to an end without
    // an exception or a crash, so a hang would show only as a test that doesn't finish.
    for (const char* text : texts) {
        document doc;
        doc.parse(text);
        wxImage image = clearImage(16, 16);
        doc.render_into(1.0, image, 0, 0, 16, 16);
    }
    // A degenerate gradient paints its last colour.
    document doc;
    // The index picks the gradient whose start and end are both (1, 1), so there is no direction
    // to measure along. A new text placed before it in the list would shift the index.
    doc.parse(texts[5]);
    wxImage image = clearImage(16, 16);
    doc.render_into(1.0, image, 0, 0, 16, 16);
    // Blue is the colour of the stop at offset 1. The tolerance allows for a last colour step that
    // comes close to the stop without reaching it.
    EXPECT_TRUE(near(pixel(image, 8, 8), kBlue, 2));
}

}  // namespace
}  // namespace agg::svg
