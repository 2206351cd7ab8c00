/*
 * Turns five kinds of self-contained content into bitmaps: unchanged, resized, chosen by percent,
 * transparent or drawn from SVG. createBitmap serves a display percent, scaledInside a size in
 * pixels. Kinds that compute a bitmap per percent keep the last one beside its percent, and the
 * two fields must change together. Sources that hold pixels compare by a hash made on first use,
 * the others by size or source text. These caches are filled without a lock, even in the const
 * key().
 */
#include "framework/gui/controls/IconSources.h"

#include "framework/core/Exception.h"
#include "framework/gui/controls/IconBitmaps.h"
#include "framework/gui/svg/SvgDocument.h"

#include <algorithm>
#include <cmath>

namespace vorn::gui::wx {

// ------------------------------------------------------------------ fixed

IconSourceFixed::IconSourceFixed(const wxBitmap& bitmap) : m_bitmap(bitmap) {}

wxBitmap IconSourceFixed::createBitmap(int) { return m_bitmap; }

wxBitmap IconSourceFixed::scaledInside(const wxSize&) { return m_bitmap; }

const std::string& IconSourceFixed::key() const {
    // An empty key means not computed yet. The bitmap is set only in the constructor, so a
    // computed key stays valid.
    if (m_key.empty()) {
        IdentityKey key;
        key.addPixels(m_bitmap);
        m_key = key.finish();
    }
    return m_key;
}

bool IconSourceFixed::equals(const IconSource& other) const {
    const auto* o = sameKind<IconSourceFixed>(*this, other);
    return o && o->key() == key();
}

// ----------------------------------------------------------------- scaled

IconSourceScaled::IconSourceScaled(const wxBitmap& bitmap, int nativePercent)
    : m_bitmap(bitmap), m_native(nativePercent) {}

wxBitmap IconSourceScaled::createBitmap(int scalePercent) {
    // The native percent bypasses the cache: with a native 100, the requests 150, 100, 150 resize
    // only once.
    if (scalePercent == m_native) return m_bitmap;
    if (scalePercent != m_lastPercent) {
        m_last = rescaleBitmap(m_bitmap, m_native, scalePercent);
        m_lastPercent = scalePercent;
    }
    return m_last;
}

wxBitmap IconSourceScaled::scaledInside(const wxSize& size) {
    const wxBitmap bitmap = m_bitmap;
    if (!bitmap.IsOk()) return bitmap;
    const int w = bitmap.GetWidth();
    const int h = bitmap.GetHeight();
    const int m = std::max(w, h);
    int t = m;
    if (w != 0 && h != 0) {
        // rescaleBitmap takes a from and a to value, and here the longer side serves as both
        // measures. A 32 x 16 bitmap in a 24 x 24 box has m = 32 and the smaller ratio 0.75, so
        // fit is 24 and the bitmap is resized from 32 to 24.
        const double fit = m * std::min(double(size.GetWidth()) / w, double(size.GetHeight()) / h);
        // The limits are applied before the conversion, since a double outside the range of int
        // has no defined int value. Truncation keeps the longer side from growing past the box.
        t = fit >= kMaxIconSide ? kMaxIconSide : fit <= 0 ? 0 : int(fit);
    }
    return rescaleBitmap(bitmap, m, t);
}

const std::string& IconSourceScaled::key() const {
    if (m_key.empty()) {
        IdentityKey key;
        // The native percent is part of the key, so the same pixels made for 100 and for 200 are
        // not equal.
        key.addInt(m_native);
        key.addPixels(m_bitmap);
        m_key = key.finish();
    }
    return m_key;
}

bool IconSourceScaled::equals(const IconSource& other) const {
    const auto* o = sameKind<IconSourceScaled>(*this, other);
    return o && o->key() == key();
}

// ---------------------------------------------------------------- bitmaps

void IconSourceBitmaps::add(int percent, const wxBitmap& bitmap) {
    // The new bitmap may become the largest, from which the cached one was resized, and it changes
    // the pixels behind the key, so both are dropped.
    m_last = wxBitmap();
    m_lastPercent = -1;
    m_key.clear();
    // Keeps the entries sorted with each percent once; createBitmap relies on this when it takes
    // the last one as the largest. Adding 150 to 100 and 200 finds the 200 entry and inserts
    // before it.
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), percent,
                               [](const Entry& e, int p) { return e.percent < p; });
    if (it != m_entries.end() && it->percent == percent)
        it->bitmap = bitmap;
    else
        m_entries.insert(it, Entry{percent, bitmap});
}

wxBitmap IconSourceBitmaps::createBitmap(int scalePercent) {
    if (m_entries.empty()) return wxBitmap();
    // A bitmap held for exactly this percent is returned as it was added. With 100 and 200 held,
    // 150 and 300 are both made from the 200 one.
    for (const Entry& e : m_entries)
        if (e.percent == scalePercent) return e.bitmap;
    if (scalePercent != m_lastPercent) {
        // The largest bitmap resized; it carries the percent's scale factor
        // like every other kind's bitmaps.
        const Entry& largest = m_entries.back();
        m_last = rescaleBitmap(largest.bitmap, largest.percent, scalePercent);
        m_lastPercent = scalePercent;
    }
    return m_last;
}

wxBitmap IconSourceBitmaps::scaledInside(const wxSize&) {
    throw Exception(String("IconSourceBitmaps::scaledInside not implemented"));
}

int IconSourceBitmaps::nativeScalePercent() const {
    int percent = 100;
    for (const Entry& e : m_entries) percent = std::max(percent, e.percent);
    return percent;
}

const std::string& IconSourceBitmaps::key() const {
    if (m_key.empty()) {
        IdentityKey key;
        for (const Entry& e : m_entries) {
            key.addInt(e.percent);
            key.addPixels(e.bitmap);
        }
        m_key = key.finish();
    }
    return m_key;
}

bool IconSourceBitmaps::equals(const IconSource& other) const {
    const auto* o = sameKind<IconSourceBitmaps>(*this, other);
    // The cheap count comes first and spares the hashing when the sets differ in size.
    return o && o->m_entries.size() == m_entries.size() && o->key() == key();
}

// ------------------------------------------------------------------ empty

IconSourceEmpty::IconSourceEmpty(const wxSize& sizeAt100) : m_size(sizeAt100) {}

wxBitmap IconSourceEmpty::createBitmap(int scalePercent) {
    if (scalePercent != m_lastPercent) {
        const double f = scalePercent / 100.0;
        // Rounds up so that no part of the area is lost: a width of 15 at 125 percent is 18.75 and
        // becomes 19.
        const wxSize size(int(std::ceil(m_size.GetWidth() * f)), int(std::ceil(m_size.GetHeight() * f)));
        m_last = scaledInside(size);
        if (m_last.IsOk()) m_last.SetScaleFactor(f);
        m_lastPercent = scalePercent;
    }
    return m_last;
}

wxBitmap IconSourceEmpty::scaledInside(const wxSize& size) { return clearedBitmap(size.GetWidth(), size.GetHeight()); }

bool IconSourceEmpty::equals(const IconSource& other) const {
    const auto* o = sameKind<IconSourceEmpty>(*this, other);
    return o && o->m_size == m_size;
}

// -------------------------------------------------------------------- svg

IconSourceSvg::IconSourceSvg(std::unique_ptr<agg::svg::document> document, int baseSize)
    : m_document(std::move(document)), m_baseSize(baseSize) {
    // An empty document stands in for null, so the other methods can use m_document without a
    // check.
    if (!m_document) m_document = std::make_unique<agg::svg::document>();
}

// Defined here because the header only declares agg::svg::document, and unique_ptr needs the
// complete type to delete it.
IconSourceSvg::~IconSourceSvg() = default;

double IconSourceSvg::drawingFactor(double f, double width) const {
    // With a base size of 32, a document width of 64 and f = 1.5 the factor is 0.75, which draws
    // 48 pixels, or 32 at 150 percent. A width of 0 gives a factor that is not finite; both
    // callers sift that out.
    if (m_baseSize != -1 && std::fabs(width - m_baseSize) > 1e-6) return f * m_baseSize / width;
    return f;
}

namespace {

// ceil(v) as a bitmap side, or 0 when it is none or too large.
int side(double v) {
    // Written as a negated test so that NaN, for which each comparison is false, also ends as 0.
    if (!(v > 0.0) || v > kMaxIconSide) return 0;
    return int(std::ceil(v));
}

}  // namespace

wxBitmap IconSourceSvg::createBitmap(int scalePercent) {
    if (scalePercent == m_lastPercent) return m_last;
    const double f = scalePercent / 100.0;
    double x, y, w, h;
    m_document->bounds(x, y, w, h);
    const double g = drawingFactor(f, w);
    wxImage image = clearedImage(side(w * g), side(h * g));
    wxBitmap bitmap;
    if (image.IsOk()) {
        // The box starts at the bitmap's origin; the document maps its own
        // bounds into it.
        m_document->render_into(1.0, image, 0, 0, w * g, h * g);
        bitmap = wxBitmap(image, 32);
        bitmap.SetScaleFactor(f);
    }
    m_last = bitmap;
    m_lastPercent = scalePercent;
    return m_last;
}

wxBitmap IconSourceSvg::scaledInside(const wxSize& size) {
    double x, y, w, h;
    m_document->bounds(x, y, w, h);
    wxImage image = clearedImage(size.GetWidth(), size.GetHeight());
    if (!image.IsOk()) return wxBitmap();
    double fit = 1.0;
    if (w != 0.0 && h != 0.0) fit = std::min(size.GetWidth() / w, size.GetHeight() / h);
    m_document->render_into(1.0, image, 0, 0, size.GetWidth(), size.GetHeight());
    wxBitmap bitmap(image, 32);
    const double scale = drawingFactor(fit, w);
    // Without a finite, positive factor the bitmap keeps its default scale.
    if (std::isfinite(scale) && scale > 0) bitmap.SetScaleFactor(scale);
    return bitmap;
}

bool IconSourceSvg::equals(const IconSource& other) const {
    const auto* o = sameKind<IconSourceSvg>(*this, other);
    // Compares the SVG text, so two documents that look alike but are written differently are
    // unequal.
    return o && o->m_baseSize == m_baseSize && o->m_document->source_text() == m_document->source_text();
}

}  // namespace vorn::gui::wx
