#include "framework/gui/colour/Blend.h"

#include "framework/gui/grids/GridTextLayouts.h"
#include "framework/platform/ProcessorFeatures.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/rawbmp.h>

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VORN_BLEND_SSSE3 1
#endif

namespace vorn::gui::wx {

namespace {

// A pixel of a bitmap with alpha: GTK hands it over with straight alpha, the
// composition works on premultiplied colour as the formula expects.
inline unsigned premultiplied(unsigned colour, unsigned alpha) { return (colour * alpha + 127) / 255; }

// The straight-alpha pixels the toolkit's pixel access reads from a bitmap;
// null when they are not at hand that way.
GdkPixbuf* pixelsOf(const wxBitmap& bitmap) {
    GdkPixbuf* pixbuf = bitmap.GetPixbuf();
    if (!pixbuf || gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
        gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
        return nullptr;
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    if (bitmap.HasAlpha() ? channels != 4 : channels < 3) return nullptr;
    return pixbuf;
}

// x / 255 for 0 <= x <= 65025, in 16 bits, a form the compiler vectorises.
inline uint16_t by255(uint16_t x) { return uint16_t((x + 1 + (x >> 8)) >> 8); }

// target = (k source + (255 - k) target) / 255 byte by byte.
void mixBytes(unsigned char* __restrict target, const unsigned char* __restrict source, int count, unsigned k) {
    const auto weight = uint16_t(k), rest = uint16_t(255 - k);
    for (int i = 0; i < count; ++i)
        target[i] = static_cast<unsigned char>(by255(uint16_t(weight * source[i] + rest * target[i])));
}

#ifdef VORN_BLEND_SSSE3
// Four pixels at a time of mixBytes over a 3-byte source, shuffled into the
// target's layout in registers; the pixels it did are returned, the rest are
// left to the caller. It reads 16 source bytes at a time, so it stops while
// at least six pixels remain.
__attribute__((target("ssse3"))) int mixRgbRowSsse3(uint32_t* d, const unsigned char* s, int columns, unsigned k) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i weight = _mm_set1_epi16(short(k)), rest = _mm_set1_epi16(short(255 - k));
    const __m128i one = _mm_set1_epi16(1), zero = _mm_setzero_si128();
    const auto mix = [&](__m128i source, __m128i target) {
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(source, weight), _mm_mullo_epi16(target, rest));
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, one), _mm_srli_epi16(t, 8)), 8);
    };
    int x = 0;
    for (; x + 6 <= columns; x += 4) {
        const __m128i source =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + std::ptrdiff_t(x) * 3)), order);
        const __m128i target = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
        const __m128i low = mix(_mm_unpacklo_epi8(source, zero), _mm_unpacklo_epi8(target, zero));
        const __m128i high = mix(_mm_unpackhi_epi8(source, zero), _mm_unpackhi_epi8(target, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(low, high));
    }
    return x;
}

const bool kHasSsse3 = platform::hasSsse3(platform::processorFeatures());
#endif

// Composes columns pixels of source row s (pixbuf order R, G, B[, A]) over
// target row d (Cairo's 32-bit pixels, 0x00RRGGBB) in place, with the
// formulas above. scratch holds 4 bytes a pixel.
void blendRow(uint32_t* d, const unsigned char* s, int channels, bool alpha, int columns, unsigned k,
              std::vector<uint32_t>& scratch) {
    if (alpha) {
        for (int x = 0; x < columns; ++x, s += 4) {
            const uint32_t p = d[x];
            const unsigned sa = s[3];
            const unsigned a = sa * k / 255, keep = 255 - a;
            const unsigned r = ((p >> 16 & 0xff) * keep + 127) / 255 + premultiplied(s[0], sa) * k / 255;
            const unsigned g = ((p >> 8 & 0xff) * keep + 127) / 255 + premultiplied(s[1], sa) * k / 255;
            const unsigned b = ((p & 0xff) * keep + 127) / 255 + premultiplied(s[2], sa) * k / 255;
            d[x] = r << 16 | g << 8 | b;
        }
        return;
    }
#ifdef VORN_BLEND_SSSE3
    if (channels == 3 && kHasSsse3) {
        const int done = mixRgbRowSsse3(d, s, columns, k);
        d += done;
        s += std::ptrdiff_t(done) * 3;
        columns -= done;
    }
#endif
    // The source in the target's layout first, then one loop over the bytes.
    scratch.resize(std::size_t(columns));
    uint32_t* out = scratch.data();
    int x = 0;
    if (channels == 3) {
        // Four bytes read at once where a fourth byte follows in the row.
        for (; x + 1 < columns; ++x, s += 3) {
            uint32_t v;
            std::memcpy(&v, s, 4);
            out[x] = (v & 0xff) << 16 | (v & 0xff00) | (v >> 16 & 0xff);
        }
    }
    for (; x < columns; ++x, s += channels) out[x] = uint32_t(s[0]) << 16 | s[1] << 8 | s[2];
    mixBytes(reinterpret_cast<unsigned char*>(d), reinterpret_cast<const unsigned char*>(scratch.data()), columns * 4,
             k);
}

// The part of the target surface's pixels under rect (in the DC's logical
// coordinates) that the composition may write: inside the surface and the
// DC's clip. False when that cannot be told as rectangles of whole pixels.
bool clipRectangles(cairo_t* cr, const wxRect& rect, std::vector<wxRect>& out) {
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    const bool ok = list->status == CAIRO_STATUS_SUCCESS;
    for (int i = 0; ok && i < list->num_rectangles; ++i) {
        const cairo_rectangle_t& r = list->rectangles[i];
        const wxRect whole(int(std::floor(r.x)), int(std::floor(r.y)), int(std::ceil(r.x + r.width) - std::floor(r.x)),
                           int(std::ceil(r.y + r.height) - std::floor(r.y)));
        if (whole.x != r.x || whole.y != r.y || whole.width != r.width || whole.height != r.height) {
            cairo_rectangle_list_destroy(list);
            return false;
        }
        const wxRect part = whole.Intersect(rect);
        if (!part.IsEmpty()) out.push_back(part);
    }
    cairo_rectangle_list_destroy(list);
    return ok;
}

// One pass over the pixels in memory, no toolkit pixel access: the
// destination is composed in the DC's own image surface where it can be
// (a 24-bit memory DC at whole-pixel positions), else copied out to an
// image surface through Cairo, composed there and painted back. False, with
// nothing drawn, when the DC does not paint through Cairo that way or the
// source's pixels are not at hand.
bool blendThroughCairo(const wxBitmap& bitmap, const wxRect& from, wxDC& dc, const wxRect& destination, unsigned k) {
    if (G_BYTE_ORDER != G_LITTLE_ENDIAN) return false;
    cairo_t* cr = cairoContextOf(dc);
    if (!cr) return false;
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    if (matrix.xx != 1 || matrix.yy != 1 || matrix.xy != 0 || matrix.yx != 0 || matrix.x0 != std::floor(matrix.x0) ||
        matrix.y0 != std::floor(matrix.y0))
        return false;
    const int rows = std::max(0, std::min(destination.height, from.height));
    const int columns = std::max(0, std::min(destination.width, from.width));
    GdkPixbuf* source = nullptr;
    if (rows > 0 && columns > 0 && !(source = pixelsOf(bitmap))) return false;
    const unsigned char* pixels = source ? gdk_pixbuf_read_pixels(source) : nullptr;
    const int stride = source ? gdk_pixbuf_get_rowstride(source) : 0;
    const int channels = source ? gdk_pixbuf_get_n_channels(source) : 0;
    const bool alpha = bitmap.HasAlpha();
    std::vector<uint32_t> scratch;

    cairo_surface_t* target = cairo_get_target(cr);
    double scaleX = 0, scaleY = 0, offsetX = 0, offsetY = 0;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    std::vector<wxRect> parts;
    if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE &&
        cairo_image_surface_get_format(target) == CAIRO_FORMAT_RGB24 && scaleX == 1 && scaleY == 1 &&
        offsetX == std::floor(offsetX) && offsetY == std::floor(offsetY) &&
        clipRectangles(cr, wxRect(destination.x, destination.y, columns, rows), parts)) {
        // Whole pixels of an opaque surface: the rest of destination keeps
        // its pixels, so only the overlap is touched.
        const int dx = int(matrix.x0 + offsetX), dy = int(matrix.y0 + offsetY);
        const wxRect bounds(-dx, -dy, cairo_image_surface_get_width(target), cairo_image_surface_get_height(target));
        cairo_surface_flush(target);
        unsigned char* data = cairo_image_surface_get_data(target);
        const int targetStride = cairo_image_surface_get_stride(target);
        for (const wxRect& clipped : parts) {
            const wxRect part = clipped.Intersect(bounds);
            if (part.IsEmpty()) continue;
            for (int y = part.y; y < part.y + part.height; ++y) {
                const unsigned char* s = pixels + std::ptrdiff_t(from.y + y - destination.y) * stride +
                                         std::ptrdiff_t(from.x + part.x - destination.x) * channels;
                auto* d = reinterpret_cast<uint32_t*>(data + std::ptrdiff_t(y + dy) * targetStride) + (part.x + dx);
                blendRow(d, s, channels, alpha, part.width, k, scratch);
            }
            cairo_surface_mark_dirty_rectangle(target, part.x + dx, part.y + dy, part.width, part.height);
        }
        return true;
    }

    cairo_surface_t* work = cairo_image_surface_create(CAIRO_FORMAT_RGB24, destination.width, destination.height);
    if (cairo_surface_status(work) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(work);
        return false;
    }
    double deviceX = destination.x, deviceY = destination.y;
    cairo_user_to_device(cr, &deviceX, &deviceY);
    {
        cairo_t* copy = cairo_create(work);
        cairo_set_source_surface(copy, target, -deviceX, -deviceY);
        cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
        cairo_paint(copy);
        cairo_destroy(copy);
    }
    cairo_surface_flush(work);
    if (source) {
        unsigned char* data = cairo_image_surface_get_data(work);
        const int targetStride = cairo_image_surface_get_stride(work);
        for (int y = 0; y < rows; ++y)
            blendRow(reinterpret_cast<uint32_t*>(data + std::ptrdiff_t(y) * targetStride),
                     pixels + std::ptrdiff_t(from.y + y) * stride + std::ptrdiff_t(from.x) * channels, channels, alpha,
                     columns, k, scratch);
        cairo_surface_mark_dirty(work);
    }
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, destination.x, destination.y, destination.width, destination.height);
    cairo_clip(cr);
    cairo_set_source_surface(cr, work, destination.x, destination.y);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(work);
    return true;
}

}  // namespace

void drawBitmapBlended(const wxBitmap& bitmap, wxDC& dc, double opacity, const wxRect& destination) {
    drawBitmapBlendedPart(bitmap, wxRect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()), dc, destination, opacity);
}

void drawBitmapBlendedPart(const wxBitmap& bitmap, const wxRect& source, wxDC& dc, const wxRect& destination,
                           double opacity) {
    if (!bitmap.IsOk() || destination.width <= 0 || destination.height <= 0) return;
    const unsigned k = unsigned(std::clamp(opacity, 0.0, 1.0) * 255);
    // Only the part of the source inside the bitmap counts.
    wxRect from = source;
    from.Intersect(wxRect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()));
    if (blendThroughCairo(bitmap, from, dc, destination, k)) return;

    wxBitmap work(destination.width, destination.height, 24);
    {
        wxMemoryDC memory(work);
        memory.Blit(0, 0, destination.width, destination.height, &dc, destination.x, destination.y, wxCOPY);
    }
    const int rows = std::min(destination.height, from.height);
    const int columns = std::min(destination.width, from.width);
    if (rows > 0 && columns > 0) {
        wxNativePixelData target(work, wxRect(0, 0, columns, rows));
        wxBitmap& src = const_cast<wxBitmap&>(bitmap);
        if (bitmap.HasAlpha()) {
            wxAlphaPixelData pixels(src, wxRect(from.x, from.y, columns, rows));
            if (!pixels || !target) return;
            auto srcRow = pixels.GetPixels();
            auto dstRow = target.GetPixels();
            for (int y = 0; y < rows; ++y) {
                auto s = srcRow;
                auto d = dstRow;
                for (int x = 0; x < columns; ++x, ++s, ++d) {
                    const unsigned alpha = s.Alpha();
                    const unsigned a = alpha * k / 255;
                    d.Blue() = (d.Blue() * (255 - a) + 127) / 255 + premultiplied(s.Blue(), alpha) * k / 255;
                    d.Green() = (d.Green() * (255 - a) + 127) / 255 + premultiplied(s.Green(), alpha) * k / 255;
                    d.Red() = (d.Red() * (255 - a) + 127) / 255 + premultiplied(s.Red(), alpha) * k / 255;
                }
                srcRow.OffsetY(pixels, 1);
                dstRow.OffsetY(target, 1);
            }
        } else {
            wxNativePixelData pixels(src, wxRect(from.x, from.y, columns, rows));
            if (!pixels || !target) return;
            auto srcRow = pixels.GetPixels();
            auto dstRow = target.GetPixels();
            for (int y = 0; y < rows; ++y) {
                auto s = srcRow;
                auto d = dstRow;
                for (int x = 0; x < columns; ++x, ++s, ++d) {
                    d.Blue() = (k * s.Blue() + (255 - k) * d.Blue()) / 255;
                    d.Green() = (k * s.Green() + (255 - k) * d.Green()) / 255;
                    d.Red() = (k * s.Red() + (255 - k) * d.Red()) / 255;
                }
                srcRow.OffsetY(pixels, 1);
                dstRow.OffsetY(target, 1);
            }
        }
    }
    wxMemoryDC memory(work);
    dc.Blit(destination.x, destination.y, destination.width, destination.height, &memory, 0, 0, wxCOPY);
}

}  // namespace vorn::gui::wx
