/*
 * Turns SVG text or single path strings into stored paths and draws them, scaled evenly and
 * centred, into raw pixels, a wxImage or a wxBitmap. Reading fills the renderer and the bounds;
 * each drawing call first asks fit for a matrix made from those bounds and gives up when they are
 * empty. The bitmap version goes through the image version, which in turn converts between
 * straight and premultiplied alpha around the renderer. Errors from reading leave as
 * vorn::Exception.
 */
#include "framework/gui/svg/SvgDocument.h"

#include "framework/core/Exception.h"
#include "framework/gui/svg/SvgReader.h"

#include <agg_rendering_buffer.h>

#include <wx/bitmap.h>
#include <wx/image.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace agg::svg {

document::document() = default;

void document::parse(const std::string& text) {
    reader r(m_renderer);
    try {
        r.parse(text.data(), text.data() + text.size());
    } catch (const exception& e) {
        throw vorn::Exception(vorn::String(e.msg()));
    } catch (const std::exception& e) {
        // Anything else the parser lets through (bad_alloc, out_of_range)
        // reaches the icon source as the framework's exception too.
        throw vorn::Exception(vorn::String(e.what()));
    }
    // Reached only when the reader did not throw, so after an error the bounds and the kept text
    // are still those from before the call.
    m_bounds[0] = r.view_box_x();
    m_bounds[1] = r.view_box_y();
    m_bounds[2] = r.view_box_width();
    m_bounds[3] = r.view_box_height();
    m_text = text;
}

void document::add_path(const char* path_data, const rgba8& colour) {
    try {
        // The pushed copy of the attributes takes the fill colour, so it does not reach paths
        // added later; it also gives start_path an attribute set to work on when the stack was
        // empty.
        m_renderer.save_attr();
        m_renderer.fill(colour);
        m_renderer.start_path();
        m_tokenizer.set_text(path_data);
        m_renderer.parse_path(m_tokenizer);
        // Detaches the tokenizer from path_data, which belongs to the caller; the error path does
        // the same.
        m_tokenizer.set_text(nullptr);
        // Must come before pop_attr, because end_path takes the path's final attributes from the
        // stack.
        m_renderer.end_path();
        m_renderer.pop_attr();
    } catch (const exception& e) {
        m_tokenizer.set_text(nullptr);
        throw vorn::Exception(vorn::String(e.msg()));
    }
}

void document::set_view_box(double x, double y, double width, double height) {
    m_bounds[0] = x;
    m_bounds[1] = y;
    m_bounds[2] = width;
    m_bounds[3] = height;
}

void document::bounds(double& x, double& y, double& width, double& height) {
    if (m_bounds[2] != 0.0 && m_bounds[3] != 0.0) {
        x = m_bounds[0];
        y = m_bounds[1];
        width = m_bounds[2];
        height = m_bounds[3];
        return;
    }
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // bounds_of_paths leaves its arguments alone when there is no vertex, so an empty picture gets
    // a box of zeros, which fit then turns down.
    if (!m_renderer.bounds_of_paths(x1, y1, x2, y2)) x1 = y1 = x2 = y2 = 0.0;
    x = x1;
    y = y1;
    width = x2 - x1;
    height = y2 - y1;
}

// The smaller of the two ratios keeps the proportions and leaves a margin on the other axis.
// Bounds 0, 0, 16, 32 in a 64 by 64 box give s = min(4, 2) = 2 and a shift of 32 - 16 = 16 in x
// and 0 in y, so the picture covers x from 16 to 48. The matrix is left untouched when false is
// returned.
bool document::fit(double x, double y, double width, double height, trans_affine& mtx) {
    double bx, by, bw, bh;
    bounds(bx, by, bw, bh);
    if (bw == 0.0 || bh == 0.0) return false;
    const double s = std::min(width / bw, height / bh);
    mtx = trans_affine_scaling(s);
    mtx *= trans_affine_translation(x + width / 2 - s * bw / 2 - s * bx, y + height / 2 - s * bh / 2 - s * by);
    return true;
}

void document::render_rgba(double opacity, unsigned char* pixels, int pixel_width, int pixel_height, int stride,
                           double x, double y, double width, double height) {
    trans_affine mtx;
    if (pixel_width <= 0 || pixel_height <= 0 || !fit(x, y, width, height, mtx)) return;
    rendering_buffer buffer(pixels, unsigned(pixel_width), unsigned(pixel_height), stride);
    pixfmt_rgba32 format(buffer);
    renderer_base<pixfmt_rgba32> base(format);
    rasterizer ras;
    scanline sl;
    // The clip is the whole pixel buffer, not the target box, so content outside the view box can
    // show beside the box.
    m_renderer.draw(ras, sl, base, mtx, 0, 0, pixel_width, pixel_height, opacity);
}

void document::render_into(double opacity, wxImage& image, double x, double y, double width, double height) {
    if (!image.IsOk()) return;
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    trans_affine mtx;
    if (!fit(x, y, width, height, mtx)) return;
    unsigned char* rgb = image.GetData();
    if (!image.HasAlpha()) {
        // wxImage packs its rows without padding, hence a stride of exactly three bytes per pixel.
        rendering_buffer buffer(rgb, unsigned(w), unsigned(h), w * 3);
        pixfmt_rgb24 format(buffer);
        renderer_base<pixfmt_rgb24> base(format);
        rasterizer ras;
        scanline sl;
        m_renderer.draw(ras, sl, base, mtx, 0, 0, w, h, opacity);
        return;
    }
    // The image keeps straight alpha; the renderer blends into premultiplied
    // pixels, as a 32-bit bitmap with alpha holds them on Windows.
    unsigned char* alpha = image.GetAlpha();
    const std::size_t count = std::size_t(w) * std::size_t(h);
    // A premultiplied copy from before drawing, kept to tell later which pixels the renderer
    // changed.
    std::vector<unsigned char> before(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned a = alpha[i];
        for (int c = 0; c < 3; ++c) before[i * 4 + c] = static_cast<unsigned char>((rgb[i * 3 + c] * a + 127) / 255);
        before[i * 4 + 3] = static_cast<unsigned char>(a);
    }
    std::vector<unsigned char> pixels = before;
    rendering_buffer buffer(pixels.data(), unsigned(w), unsigned(h), w * 4);
    pixfmt_rgba32 format(buffer);
    renderer_base<pixfmt_rgba32> base(format);
    rasterizer ras;
    scanline sl;
    m_renderer.draw(ras, sl, base, mtx, 0, 0, w, h, opacity);
    for (std::size_t i = 0; i < count; ++i) {
        // Untouched pixels keep their exact straight colour.
        if (std::memcmp(&pixels[i * 4], &before[i * 4], 4) == 0) continue;
        const unsigned a = pixels[i * 4 + 3];
        alpha[i] = static_cast<unsigned char>(a);
        // Dividing by alpha undoes the premultiplying, 100 at alpha 128 giving 199; alpha 0 has no
        // colour to recover and becomes black, and the minimum keeps a colour above its alpha from
        // wrapping past 255.
        for (int c = 0; c < 3; ++c)
            rgb[i * 3 + c] = a == 0 ? 0 : static_cast<unsigned char>(std::min(255u, (pixels[i * 4 + c] * 255u + a / 2) / a));
    }
}

void document::render_into(double opacity, wxBitmap& bitmap, double x, double y, double width, double height) {
    if (!bitmap.IsOk()) return;
    wxImage image = bitmap.ConvertToImage();
    render_into(opacity, image, x, y, width, height);
    // Read before the bitmap is replaced, since the new one does not take the factor over from the
    // image.
    const double scale = bitmap.GetScaleFactor();
    bitmap = wxBitmap(image, image.HasAlpha() ? 32 : -1);
    bitmap.SetScaleFactor(scale);
}

}  // namespace agg::svg
