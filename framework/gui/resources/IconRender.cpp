// The build's icon renderer: draws an SVG drawing at several scale percents
// with the program's own SVG renderer and writes each as a PNG file, so the
// embedded pictures look exactly as the program draws SVG icons.
//
//   calvix_icon_render <drawing.svg> <base size> <output stem> <percent>...
//
// writes <output stem>.x<percent>.png for each percent: the drawing's view
// box scaled so that it is <base size> pixels wide at 100 %.

#include "framework/gui/svg/SvgDocument.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The renderer runs at build time in sanitizer builds too; the toolkit keeps
// allocations until exit that are no leak of ours.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, rgba.data() + std::size_t(y) * std::size_t(width) * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s <drawing.svg> <base size> <output stem> <percent>...\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    agg::svg::document doc;
    try {
        doc.parse(text.str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], e.what());
        return 1;
    }
    double x, y, w, h;
    doc.bounds(x, y, w, h);
    if (w <= 0 || h <= 0) {
        std::fprintf(stderr, "%s: %s has no size\n", argv[0], argv[1]);
        return 1;
    }
    const double base = std::atof(argv[2]);
    for (int i = 4; i < argc; ++i) {
        const int percent = std::atoi(argv[i]);
        const double g = percent / 100.0 * base / w;
        const int pw = int(std::ceil(w * g));
        const int ph = int(std::ceil(h * g));
        std::vector<unsigned char> pixels(std::size_t(pw) * std::size_t(ph) * 4, 0);
        doc.render_rgba(1.0, pixels.data(), pw, ph, pw * 4, 0, 0, w * g, h * g);
        // PNG keeps straight alpha; the renderer draws premultiplied.
        for (std::size_t p = 0; p < pixels.size(); p += 4) {
            const unsigned a = pixels[p + 3];
            for (int c = 0; c < 3; ++c)
                pixels[p + c] = a == 0 ? 0 : (unsigned char)std::min(255u, (pixels[p + c] * 255u + a / 2) / a);
        }
        const std::string out = std::string(argv[3]) + ".x" + std::to_string(percent) + ".png";
        if (!writePng(out, pw, ph, pixels)) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], out.c_str());
            return 1;
        }
    }
    return 0;
}
