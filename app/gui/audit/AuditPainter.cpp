/*
 * Draws a node graph into a caller's pixel buffer with anti-aliased shapes, text and bitmaps, and
 * works out the boxes an edge can touch. Each shape call turns its numbers into a key relative to
 * a whole origin pixel, looks for kept coverage under that key, rasterises when there is none, and
 * lays the coverage in the wanted colour through the span blenders. The coverage store, the text
 * caches and the measuring device context are process-wide and unlocked, so painters must share
 * one thread. Graph drawing lays out stale nodes first, then draws edges, then nodes, because
 * edges read junction positions and nodes must cover the edges. The edge geometry used for drawing
 * is computed again for the boxes, so the two must change together.
 */
#include "app/gui/audit/AuditPainter.h"

#include "framework/core/SmartColour.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/shell/TextElision.h"

#include <agg_conv_curve.h>
#include <agg_conv_shorten_path.h>
#include <agg_conv_stroke.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_rounded_rect.h>
#include <agg_scanline_p.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace vorn {

namespace {

AuditRgba rgbaOf(const wxColour& c) { return AuditRgba{c.Red(), c.Green(), c.Blue(), c.Alpha()}; }

// The 8-bit blender's arithmetic: a times b over 255, and p moved to q by a
// over 255, both rounded to nearest.
inline int multiply(int a, int b) {
    // The second shift adds t / 256 back in, which makes up for dividing by 256 instead of 255.
    // With a = 51 and b = 128, t is 6656, the inner shift gives 26 and the result is 26 (exactly
    // 25.6). 255 times 255 gives 255, so full alpha under full cover stays full.
    const int t = a * b + 128;
    return ((t >> 8) + t) >> 8;
}
inline int lerp(int p, int q, int a) {
    // The product is negative when q < p, so the shifts must be arithmetic; the extra -1 adjusts
    // the rounding for that direction. From 200 to 100 by 128: t is -12673, both shifts give -50,
    // the result is 150. An a of 0 returns p and an a of 255 returns q exactly.
    const int t = (q - p) * a + 128 - (p > q);
    return p + (((t >> 8) + t) >> 8);
}

wxColour withAlpha(const wxColour& c, int alpha) { return wxColour(c.Red(), c.Green(), c.Blue(), alpha); }

// Rendered texts by font and content: a paint draws the same names again and
// again. Grey levels, one byte a pixel.
struct TextKey {
    // The colour is left out on purpose of the key: what is kept is coverage, which fits whatever
    // colour a later call lays through it.
    std::wstring text;
    int pointSize;
    bool bold;
    std::wstring face;
    bool operator<(const TextKey& o) const {
        return std::tie(text, pointSize, bold, face) < std::tie(o.text, o.pointSize, o.bold, o.face);
    }
};
struct TextCoverage {
    int w = 0, h = 0;
    // Holds w * h bytes, row after row with no padding; blend() indexes it on that assumption.
    std::vector<unsigned char> grey;
};
std::map<TextKey, TextCoverage>& textCache() {
    static std::map<TextKey, TextCoverage> cache;
    return cache;
}
// Applied to the measured and the rendered texts separately. A full cache is emptied as a whole
// just before the next insertion, so no order of use has to be kept.
constexpr size_t kMaxCachedTexts = 4096;
// Measured texts by the same key: a measure asks the toolkit's text layout.
std::map<TextKey, wxSize>& extentCache() {
    static std::map<TextKey, wxSize> cache;
    return cache;
}

// One shared device context for measuring, with a one-pixel bitmap selected so that it is usable.
// It keeps the font of its last user, so each user must set the font before measuring. The bitmap
// is declared first so that it is destroyed after the context that has it selected.
wxMemoryDC& measuringDc() {
    static wxBitmap bitmap(1, 1, 24);
    static wxMemoryDC dc(bitmap);
    return dc;
}

// A shape's coverage rasterised relative to its origin pixel, row by row:
// runs of one cover (len < 0: -len pixels) and spans with a cover each.
struct ShapeMask {
    struct Span {
        int32_t y, x, len;
        // Index into covers of the span's first cover. A run with len < 0 owns one byte there, a
        // span with len > 0 owns len bytes. An index stays right when covers grows or the mask is
        // moved.
        uint32_t cover;
    };
    std::vector<Span> spans;
    std::vector<agg::int8u> covers;
    // Inclusive; x2 < x1 when nothing is covered.
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
    // The paint stamp of the last use, set by ShapeMasks on find and insert.
    uint64_t used = 0;
    // Counts sizes, not capacities. The same figure is added on insertion and taken off on
    // eviction, so a kept mask must not be altered in between or the total drifts.
    std::size_t bytes() const { return spans.size() * sizeof(Span) + covers.size() + sizeof(ShapeMask); }
};

// The shape's kind and numbers relative to the origin pixel, then the clip
// box (relative too) when one applies.
struct ShapeKey {
    // Slot 0 is the kind, the shape's numbers start at slot 1, slots 11 to 14 hold the clip box
    // and slot 15 says whether it applies. A shape may therefore have at most ten numbers; the
    // curve, with four points and a width, uses nine.
    static constexpr std::size_t kSize = 16;
    std::array<double, kSize> v{};
    // Compares bits, as the hash below does, so that equal keys hash alike. 0.0 and -0.0 count as
    // different, which costs a second entry but does not mix up shapes.
    bool operator==(const ShapeKey& o) const { return std::memcmp(v.data(), o.v.data(), sizeof v) == 0; }
};
// Mixes each slot's bits into the running value with a multiplication, then folds the high half
// down, since small doubles differ mostly in their high bits.
struct ShapeKeyHash {
    std::size_t operator()(const ShapeKey& k) const {
        uint64_t h = 0x9E3779B97F4A7C15ull;
        for (const double v : k.v) {
            uint64_t bits = 0;
            std::memcpy(&bits, &v, sizeof bits);
            h = (h ^ bits) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        return std::size_t(h);
    }
};

// The process's kept coverage. Past its budget the least recently used go
// until half of it is left; what the paint under way used stays.
class ShapeMasks {
public:
    static ShapeMasks& instance() {
        static ShapeMasks masks;
        return masks;
    }
    // A new paint: what it uses gets a new stamp.
    void beginPaint() { ++m_clock; }
    // Finding a mask also stamps it with the current paint, which protects it from trim() until
    // the next beginPaint(). The pointer stays good across insertions of other keys, because the
    // map does not move its elements, but not across clear() or an eviction.
    ShapeMask* find(const ShapeKey& key) {
        const auto it = m_masks.find(key);
        if (it == m_masks.end()) return nullptr;
        it->second.used = m_clock;
        return &it->second;
    }
    // Meant for a key that find() has just missed: the mask's full size is added to the total even
    // if an entry were replaced. Trimming comes before the insertion, so the returned reference
    // cannot be evicted by its own call.
    ShapeMask& insert(const ShapeKey& key, ShapeMask&& mask) {
        if (m_bytes + mask.bytes() > kBudget) trim();
        mask.used = m_clock;
        m_bytes += mask.bytes();
        return m_masks.insert_or_assign(key, std::move(mask)).first->second;
    }
    std::size_t bytes() const { return m_bytes; }
    // Invalidates every mask pointer handed out, so it must not run while a shape is being laid.
    // The clock goes on.
    void clear() {
        m_masks.clear();
        m_bytes = 0;
    }

private:
    // Walks the uses from oldest to newest to find the stamp below which masks go, then erases by
    // stamp, so masks of one paint go together. With 20 MB at stamp 3, two of 10 MB at stamp 4 and
    // 8 MB at the current stamp 5, the walk stops after one of the 10 MB masks at 18 MB, but both
    // go and 8 MB are left.
    void trim() {
        std::vector<std::pair<uint64_t, std::size_t>> uses;
        uses.reserve(m_masks.size());
        for (const auto& entry : m_masks) uses.emplace_back(entry.second.used, entry.second.bytes());
        std::sort(uses.begin(), uses.end());
        // Everything stamped before `below` goes.
        uint64_t below = 0;
        std::size_t left = m_bytes;
        for (const auto& [used, bytes] : uses) {
            // The current paint's masks end the walk, so the store may pass its budget while one
            // paint needs more than that.
            if (left <= kBudget / 2 || used >= m_clock) break;
            left -= bytes;
            below = used + 1;
        }
        // Nothing older than the current paint was found, so there is nothing to erase.
        if (below == 0) return;
        for (auto it = m_masks.begin(); it != m_masks.end();) {
            if (it->second.used < below) {
                m_bytes -= it->second.bytes();
                it = m_masks.erase(it);
            } else {
                ++it;
            }
        }
    }
    static constexpr std::size_t kBudget = std::size_t(48) << 20;
    std::unordered_map<ShapeKey, ShapeMask, ShapeKeyHash> m_masks;
    std::size_t m_bytes = 0;
    uint64_t m_clock = 0;
};

// The value goes into slot 0 of the key, which keeps shapes with the same numbers apart, such as a
// filled and a stroked circle. Each kind needs a value of its own.
enum ShapeKind { FilledRoundedRect = 1, StrokedRoundedRect, FilledCircle, StrokedCircle, Line, CurveStroke, Arrowhead };

// A shape this much wider or higher than the buffer is rasterised in place,
// clipped near the buffer, and not kept: the scanline's coordinates are 16
// bits, and such a shape is mostly out of sight.
constexpr double kLargestKeptShape = 8000;

// A shape's numbers relative to its origin pixel (the whole pixel at its
// first point), kept in its key.
struct ShapeKeyBuilder {
    ShapeKey key;
    std::size_t at = 1;
    int ox, oy;
    // Rounds down rather than towards zero, so the fraction lies in [0, 1) on both sides of the
    // buffer's edge: 10.5 gives origin 10 and 0.5, and -0.5 gives origin -1 and 0.5. The two
    // shapes can then share one mask.
    ShapeKeyBuilder(ShapeKind kind, double x, double y) : ox(int(std::floor(x))), oy(int(std::floor(y))) {
        key.v[0] = kind;
    }
    // Changes the caller's variables to relative ones, and the caller rasterises with those. The
    // slots are filled in call order, so a kind must pass its points and numbers in the same order
    // each time.
    void point(double& x, double& y) {
        x -= ox;
        y -= oy;
        key.v[at++] = x;
        key.v[at++] = y;
    }
    void number(double n) { key.v[at++] = n; }
    // The clip box relative to the origin; the key's last slot says that one
    // applies.
    std::optional<std::array<double, 4>> clip(const std::optional<std::array<double, 4>>& box) {
        // Without a box the last five slots stay zero, so clipped and unclipped coverage of one
        // shape are kept apart. The box is stored relative as well: a clip that moves along with
        // its shape gives the same key wherever the two are.
        if (!box) return std::nullopt;
        const std::array<double, 4> relative{(*box)[0] - ox, (*box)[1] - oy, (*box)[2] - ox, (*box)[3] - oy};
        for (std::size_t i = 0; i < 4; ++i) key.v[ShapeKey::kSize - 5 + i] = relative[i];
        key.v[ShapeKey::kSize - 1] = 1;
        return relative;
    }
};

}  // namespace

struct AuditPainter::Raster {
    // The buffer is borrowed, not copied, so it must outlive the painter. The step is the pixel's
    // size in bytes.
    explicit Raster(const AuditPixels& target)
        : pixels(target), step(target.layout == AuditPixels::Bgrx ? 4 : 3) {
        resetLimit();
    }
    AuditPixels pixels;
    int step;
    // The pixels that may change, inclusive.
    int left = 0, top = 0, right = -1, bottom = -1;
    agg::rasterizer_scanline_aa<> rasterizer;
    agg::scanline_p8 scanline;

    void resetLimit() {
        left = top = 0;
        right = pixels.width - 1;
        bottom = pixels.height - 1;
    }
    // Cut to the buffer, which is what keeps the writes below inside it. An empty rectangle, or
    // one outside the buffer, leaves right < left or bottom < top, and then fill() and span()
    // write nothing.
    void limit(const wxRect& rect) {
        left = std::max(0, rect.x);
        top = std::max(0, rect.y);
        right = std::min(pixels.width - 1, rect.GetRight());
        bottom = std::min(pixels.height - 1, rect.GetBottom());
    }
    // Does no range check; callers clip first. The factors are widened before the multiplication
    // so that a large buffer does not overflow an int.
    unsigned char* at(int x, int y) const {
        return pixels.data + std::ptrdiff_t(y) * pixels.stride + std::ptrdiff_t(x) * step;
    }

    // Fills [x1, x2] x [y1, y2] inside the limit with colour.
    void fill(int x1, int y1, int x2, int y2, const AuditRgba& c) {
        // Both ends are inclusive. The colour replaces the pixels without blending, so its alpha
        // plays no part.
        x1 = std::max(x1, left);
        y1 = std::max(y1, top);
        x2 = std::min(x2, right);
        y2 = std::min(y2, bottom);
        if (x1 > x2 || y1 > y2) return;
        for (int y = y1; y <= y2; ++y) {
            if (step == 4) {
                auto* p = reinterpret_cast<uint32_t*>(at(x1, y));
                // The word has blue in its lowest byte and the unused top byte set to 255, as
                // blendWord() writes it too.
                const uint32_t v = 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
                std::fill(p, p + (x2 - x1 + 1), v);
            } else {
                unsigned char* p = at(x1, y);
                for (int x = x1; x <= x2; ++x, p += 3) {
                    p[0] = c.r;
                    p[1] = c.g;
                    p[2] = c.b;
                }
            }
        }
    }

    // Blends colour over len pixels from (x, y), one cover each (covers) or
    // one for all (cover); clipped to the limit.
    void span(int x, int y, int len, const AuditRgba& c, const agg::int8u* covers, int cover) {
        if (y < top || y > bottom || c.a == 0) return;
        // Cutting on the left must move the covers along with the start. With left = 10, x = 7 and
        // len = 5, the covers advance by 3 and two pixels are blended from x = 10.
        if (x < left) {
            len -= left - x;
            if (covers) covers += left - x;
            x = left;
        }
        if (x + len - 1 > right) len = right - x + 1;
        if (len <= 0) return;
        if (step == 4)
            auditBlendBgrx(reinterpret_cast<uint32_t*>(at(x, y)), len, c, covers, agg::int8u(cover));
        else
            auditBlendRgb(at(x, y), len, c, covers, agg::int8u(cover));
    }

    // The coverage of source (already relative to its origin pixel), clipped
    // to box when one is given.
    template <class Source>
    ShapeMask rasterise(Source& source, const std::optional<std::array<double, 4>>& box) {
        ShapeMask mask;
        // The rasteriser is shared by all shapes and keeps its clip box from one to the next. The
        // box must therefore be set or removed for each shape, before its first vertex.
        rasterizer.reset();
        if (box)
            rasterizer.clip_box((*box)[0], (*box)[1], (*box)[2], (*box)[3]);
        else
            rasterizer.reset_clipping();
        // add_path's own loop, with the vertex initialised: the optimiser
        // cannot see that the first vertex always sets it.
        double x = 0, y = 0;
        source.rewind(0);
        for (unsigned cmd = source.vertex(&x, &y); !agg::is_stop(cmd); cmd = source.vertex(&x, &y))
            rasterizer.add_vertex(x, y, cmd);
        // No cells means no coverage, for instance when the clip cut everything off. The mask goes
        // back with x2 < x1, and an empty mask can be kept like another one.
        if (!rasterizer.rewind_scanlines()) return mask;
        scanline.reset(rasterizer.min_x(), rasterizer.max_x());
        // Starts inverted, at the far ends, so that the first span sets both and the box closes in
        // on what is really covered.
        mask.x1 = rasterizer.max_x();
        mask.x2 = rasterizer.min_x();
        while (rasterizer.sweep_scanline(scanline)) {
            const int row = scanline.y();
            unsigned n = scanline.num_spans();
            for (auto s = scanline.begin(); n > 0; --n, ++s) {
                // The packed scanline gives a positive length with one cover per pixel, or a
                // negative one with a single cover for the run. The sign is kept as it is for
                // lay() to tell them apart.
                const int len = s->len;
                mask.spans.push_back({row, s->x, len, uint32_t(mask.covers.size())});
                if (len > 0)
                    mask.covers.insert(mask.covers.end(), s->covers, s->covers + len);
                else
                    mask.covers.push_back(*s->covers);
                mask.x1 = std::min(mask.x1, int(s->x));
                mask.x2 = std::max(mask.x2, int(s->x) + std::abs(len) - 1);
            }
        }
        if (mask.spans.empty()) {
            mask.x1 = mask.y1 = 0;
            mask.x2 = mask.y2 = -1;
            return mask;
        }
        // The sweep goes from top to bottom, so the first and last span give the rows. lay()
        // relies on the same order for its binary search and its early end.
        mask.y1 = mask.spans.front().y;
        mask.y2 = mask.spans.back().y;
        // A mask may be kept for long, and bytes() does not see spare capacity, so that is given
        // back here.
        mask.spans.shrink_to_fit();
        mask.covers.shrink_to_fit();
        return mask;
    }

    // Lays the coverage with its origin at (ox, oy), inside the limit.
    void lay(const ShapeMask& mask, int ox, int oy, const AuditRgba& c) {
        if (mask.spans.empty() || c.a == 0) return;
        // A cheap test of the mask's box, so that a shape outside the limit costs no walk over its
        // spans.
        if (ox + mask.x1 > right || ox + mask.x2 < left || oy + mask.y1 > bottom || oy + mask.y2 < top) return;
        auto s = mask.spans.begin();
        // Skips the rows above the limit. With oy = -20 and top = 0 the search looks for the first
        // span with y >= 20. The loop after it ends at the first row below the limit.
        if (top - oy > mask.y1)
            s = std::lower_bound(mask.spans.begin(), mask.spans.end(), top - oy,
                                 [](const ShapeMask::Span& a, int row) { return a.y < row; });
        for (; s != mask.spans.end() && s->y + oy <= bottom; ++s) {
            if (s->len > 0)
                span(s->x + ox, s->y + oy, s->len, c, &mask.covers[s->cover], 0);
            else
                span(s->x + ox, s->y + oy, -s->len, c, nullptr, mask.covers[s->cover]);
        }
    }

    // Lays the shape the key describes (rasterised by make, relative to its
    // origin, unless its coverage is kept) in colour; box is the
    // rasteriser's clip in buffer pixels, reach a box the shape cannot
    // leave. Nothing is rasterised for a shape wholly outside the limit.
    template <class Make>
    void draw(ShapeKeyBuilder& key, const std::optional<std::array<double, 4>>& box, const wxRect& reach,
              const AuditRgba& colour, AuditRect* track, Make&& make) {
        // Starts from the limit and is cut down to the clip box, rounded outwards so that partly
        // covered border pixels count.
        wxRect visible(left, top, right - left + 1, bottom - top + 1);
        if (box) {
            const int x1 = int(std::floor((*box)[0])), y1 = int(std::floor((*box)[1]));
            visible.Intersect(wxRect(x1, y1, int(std::ceil((*box)[2])) - x1, int(std::ceil((*box)[3])) - y1));
        }
        if (visible.IsEmpty() || !visible.Intersects(reach)) {
            // An unseen shape still reports its extent, but as the generous reach box, since no
            // coverage exists to give the exact one.
            if (track) *track = track->united({reach.x, reach.y, reach.width, reach.height});
            return;
        }
        if (reach.width > kLargestKeptShape || reach.height > kLargestKeptShape) {
            // Clipped a little outside the buffer: what is drawn inside is
            // unchanged, and the scanlines stay short.
            std::array<double, 4> near{-64.0 - key.ox, -64.0 - key.oy, pixels.width + 64.0 - key.ox,
                                       pixels.height + 64.0 - key.oy};
            // Both boxes apply, so the narrower edge wins on each side. The edges are relative to
            // the origin, as the vertices are.
            if (box) {
                near[0] = std::max(near[0], (*box)[0] - key.ox);
                near[1] = std::max(near[1], (*box)[1] - key.oy);
                near[2] = std::min(near[2], (*box)[2] - key.ox);
                near[3] = std::min(near[3], (*box)[3] - key.oy);
            }
            const ShapeMask mask = make(std::optional<std::array<double, 4>>(near));
            // The mask was clipped near the buffer, so its own box would understate the shape; the
            // reach stands in for it.
            if (track) *track = track->united({reach.x, reach.y, reach.width, reach.height});
            lay(mask, key.ox, key.oy, colour);
            return;
        }
        // Must come before the lookup, because it writes the clip into the key. Otherwise coverage
        // cut by one clip would be found for another.
        const std::optional<std::array<double, 4>> relative = key.clip(box);
        ShapeMasks& masks = ShapeMasks::instance();
        const ShapeMask* mask = masks.find(key.key);
        if (!mask) mask = &masks.insert(key.key, make(relative));
        // An empty mask has x2 < x1 and adds nothing to the tracked box.
        if (track && mask->x2 >= mask->x1)
            *track = track->united(
                {key.ox + mask->x1, key.oy + mask->y1, mask->x2 - mask->x1 + 1, mask->y2 - mask->y1 + 1});
        lay(*mask, key.ox, key.oy, colour);
    }
};

// Covers, when given, hold one byte per pixel and the single cover is ignored. The alpha of each
// pixel is colour alpha times cover; 0 leaves the pixel as it was.
void auditBlendRgb(unsigned char* p, int n, const AuditRgba& c, const unsigned char* covers, unsigned char cover) {
    if (covers) {
        for (int i = 0; i < n; ++i, p += 3) {
            const int a = multiply(c.a, covers[i]);
            p[0] = uint8_t(lerp(p[0], c.r, a));
            p[1] = uint8_t(lerp(p[1], c.g, a));
            p[2] = uint8_t(lerp(p[2], c.b, a));
        }
        return;
    }
    const int a = multiply(c.a, cover);
    for (int i = 0; i < n; ++i, p += 3) {
        p[0] = uint8_t(lerp(p[0], c.r, a));
        p[1] = uint8_t(lerp(p[1], c.g, a));
        p[2] = uint8_t(lerp(p[2], c.b, a));
    }
}

namespace {

// Blends the three channels on their own and sets the top byte to 255 whatever it held.
inline uint32_t blendWord(uint32_t v, const AuditRgba& c, int a) {
    const int r = lerp(int(v >> 16 & 0xFF), c.r, a), g = lerp(int(v >> 8 & 0xFF), c.g, a),
              b = lerp(int(v & 0xFF), c.b, a);
    return 0xFF000000u | uint32_t(r & 0xFF) << 16 | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF);
}

}  // namespace

void auditBlendBgrx(uint32_t* p, int n, const AuditRgba& c, const unsigned char* covers, unsigned char cover) {
    // Branch-free loops, which the compiler turns into vector code.
    if (covers) {
        for (int i = 0; i < n; ++i) p[i] = blendWord(p[i], c, multiply(c.a, covers[i]));
        return;
    }
    const int a = multiply(c.a, cover);
    // Gives the same words as the loop below, since lerp() by 255 lands exactly on the colour, but
    // without reading the pixels.
    if (a == 255) {
        std::fill(p, p + n, 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b));
        return;
    }
    for (int i = 0; i < n; ++i) p[i] = blendWord(p[i], c, a);
}

const char* AuditColours::name(int id) {
    // The position is the colour id, so the order must follow the painter's ids. The array takes
    // its length from ColourCount: an id added without a name here would leave a null pointer.
    static const char* const names[AuditPainter::ColourCount] = {
        "AuditBg",       "AuditEdge",       "AuditOutput",      "AuditInput",     "AuditInOutHover",
        "AuditShadow",   "AuditTitleBg",    "AuditNodeFill",    "AuditModuleFill", "AuditNodeOutline",
        "AuditNodeText", "AuditInOutText",  "AuditInOutTextBg",
    };
    return id >= 0 && id < AuditPainter::ColourCount ? names[id] : "";
}

void AuditColours::bind() {
    for (int id = 0; id < AuditPainter::ColourCount; ++id) {
        SmartColour& colour = at(id);
        // The user colour is also the default the colour goes back to.
        if (parseSmartColour(String("Preferences/") + String(name(id)), colour)) colour.makeDefault();
    }
}

AuditPainter::Colours AuditColours::values() const {
    AuditPainter::Colours colours;
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = gui::wx::toWxColour(m_colours[i].value());
    return colours;
}

// Returns a snapshot: the settings are read anew at each call, and colours handed out earlier do
// not follow a later change.
AuditPainter::Colours auditUserColours() {
    AuditColours colours;
    colours.bind();
    return colours.values();
}

// The same arithmetic as lerp() with a weight of 128, alpha included. A half-transparent 127 mixed
// with an opaque highlight's 255 gives t = 16512, a step of 64 and so 191: a selected outline is
// also less transparent.
wxColour auditMixHalfway(const wxColour& colour, const wxColour& highlight) {
    auto mix = [](int a, int h) {
        const int t = (h - a + 1) * 128 - (h < a ? 1 : 0);
        return std::clamp(a + (((t >> 8) + t) >> 8), 0, 255);
    };
    return wxColour(mix(colour.Red(), highlight.Red()), mix(colour.Green(), highlight.Green()),
                    mix(colour.Blue(), highlight.Blue()), mix(colour.Alpha(), highlight.Alpha()));
}

// Paints straight into the image's own packed rows of three bytes a pixel, so the image must keep
// its data for the painter's life. An alpha channel of the image is not touched.
AuditPainter::AuditPainter(wxImage& target, const AuditStyle& style, const Colours& colours,
                           const wxColour& highlight, const wxFont& font, int dpiPercent)
    : AuditPainter(AuditPixels{target.GetData(), target.GetWidth(), target.GetHeight(), target.GetWidth() * 3,
                               AuditPixels::Rgb},
                   style, colours, highlight, font, dpiPercent) {}

AuditPainter::AuditPainter(const AuditPixels& target, const AuditStyle& style, const Colours& colours,
                           const wxColour& highlight, const wxFont& font, int dpiPercent)
    : m_width(target.width),
      m_height(target.height),
      m_style(style),
      m_colours(colours),
      m_highlight(highlight),
      m_baseNormal(font.IsOk() ? font : *wxNORMAL_FONT),
      m_raster(std::make_unique<Raster>(target)) {
    // These three sizes are scaled to the screen here; the line widths stay as the style gives
    // them. Padding and grip are whole pixels and lose their fraction: 5 at 125 percent becomes 6.
    m_style.pinRadius = style.pinRadius * dpiPercent / 100.0;
    m_style.padding = style.padding * dpiPercent / 100;
    m_style.gripSize = style.gripSize * dpiPercent / 100;
    m_baseBold = m_baseNormal.Bold();
    setWorkingFont(m_normal, m_baseNormal);
    setWorkingFont(m_bold, m_baseBold);
    // Shadow and outline are given fixed transparencies here, 51 and 127 of 255, whatever alpha
    // came with the colours.
    m_colours[Shadow] = withAlpha(m_colours[Shadow], 0x33);
    m_colours[NodeOutline] = withAlpha(m_colours[NodeOutline], 0x7F);
    // Constructing a painter is what starts a new paint for the coverage store. Masks of earlier
    // paints become evictable from here on, unless this one uses them.
    ShapeMasks::instance().beginPaint();
}

// Defaulted here, where Raster is complete, because deleting through the unique pointer needs the
// full type.
AuditPainter::~AuditPainter() = default;

std::size_t AuditPainter::cachedShapeBytes() { return ShapeMasks::instance().bytes(); }

void AuditPainter::dropCachedShapes() { ShapeMasks::instance().clear(); }

// Face and size are read once and kept beside the font, since each text lookup puts them into its
// key.
void AuditPainter::setWorkingFont(Font& font, const wxFont& from) {
    font.font = from;
    font.face = from.GetFaceName().ToStdWstring();
    font.pointSize = from.GetPointSize();
}

void AuditPainter::setFontScale(double scale) {
    const int size = int(m_baseNormal.GetFractionalPointSize() * scale);
    if (size <= 0 || size == m_normal.pointSize) return;
    wxFont normal = m_baseNormal, bold = m_baseBold;
    normal.SetPointSize(size);
    bold.SetPointSize(size);
    setWorkingFont(m_normal, normal);
    setWorkingFont(m_bold, bold);
}

// The line height belongs to the working font, so the node's font scale must be set before this is
// asked for its layout.
AuditLayoutMetrics AuditPainter::metrics() {
    return {m_style.padding, m_style.pinRadius, textExtent(String(L"8"), false).y};
}

// The limit holds for every drawing call until it is changed, besides the clip. It is kept twice:
// the raster cuts spans with it, and drawBitmap() uses it to skip work early.
void AuditPainter::limitTo(const std::optional<wxRect>& rect) {
    m_limit = rect;
    if (rect)
        m_raster->limit(*rect);
    else
        m_raster->resetLimit();
}

// Fills the limit with the colour made opaque. The clip is not looked at and nothing is tracked.
void AuditPainter::clear(const wxColour& colour) {
    m_raster->fill(m_raster->left, m_raster->top, m_raster->right, m_raster->bottom, rgbaOf(withAlpha(colour, 255)));
}

void AuditPainter::track(int x, int y, int w, int h) {
    if (m_track) *m_track = m_track->united({x, y, w, h});
}

namespace {

// The whole pixels a shape with these corners, widened by margin, can touch.
wxRect reachOf(double x1, double y1, double x2, double y2, double margin) {
    // Takes the corners in either order and rounds outwards. Corners at 10.5 and 20.5 with a
    // margin of 1 give 9 to 22, a width of 14, as both ends count. A box too small would make
    // draw() skip a visible shape.
    const int left = int(std::floor(std::min(x1, x2) - margin)), top = int(std::floor(std::min(y1, y2) - margin));
    const int right = int(std::ceil(std::max(x1, x2) + margin)), bottom = int(std::ceil(std::max(y1, y2) + margin));
    return wxRect(left, top, right - left + 1, bottom - top + 1);
}

}  // namespace

void AuditPainter::fillRoundedRect(double x1, double y1, double x2, double y2, double radius,
                                   const wxColour& colour) {
    // Pattern of the shape calls: build the key, which makes the coordinates relative, add the
    // origin back for the reach, and pass a callback that rasterises when needed. Each number the
    // callback uses must be in the key, or a mask of another shape would be laid.
    ShapeKeyBuilder key(FilledRoundedRect, x1, y1);
    key.point(x1, y1);
    key.point(x2, y2);
    key.number(radius);
    const wxRect reach = reachOf(x1 + key.ox, y1 + key.oy, x2 + key.ox, y2 + key.oy, 1);
    m_raster->draw(key, m_clipBox, reach, rgbaOf(colour), m_track, [&](const auto& box) {
        agg::rounded_rect shape(x1, y1, x2, y2, radius);
        // Shrinks a radius too large for the sides, so that a narrow rectangle does not fold over
        // itself.
        shape.normalize_radius();
        return m_raster->rasterise(shape, box);
    });
}

void AuditPainter::strokeRoundedRect(double x1, double y1, double x2, double y2, double radius, double width,
                                     const wxColour& colour) {
    ShapeKeyBuilder key(StrokedRoundedRect, x1, y1);
    key.point(x1, y1);
    key.point(x2, y2);
    key.number(radius);
    key.number(width);
    // The stroke lies half outside the corners, and its joins may stick out further; four widths
    // leave ample room.
    const wxRect reach = reachOf(x1 + key.ox, y1 + key.oy, x2 + key.ox, y2 + key.oy, 4 * width + 1);
    m_raster->draw(key, m_clipBox, reach, rgbaOf(colour), m_track, [&](const auto& box) {
        agg::rounded_rect shape(x1, y1, x2, y2, radius);
        shape.normalize_radius();
        agg::conv_stroke<agg::rounded_rect> stroke(shape);
        stroke.width(width);
        return m_raster->rasterise(stroke, box);
    });
}

// A circle centred on a whole pixel has a relative centre of (0, 0), so circles of one radius
// share a single mask wherever they stand.
void AuditPainter::fillCircle(double cx, double cy, double r, const wxColour& colour) {
    ShapeKeyBuilder key(FilledCircle, cx, cy);
    key.point(cx, cy);
    key.number(r);
    const wxRect reach = reachOf(cx + key.ox - r, cy + key.oy - r, cx + key.ox + r, cy + key.oy + r, 1);
    m_raster->draw(key, m_clipBox, reach, rgbaOf(colour), m_track, [&](const auto& box) {
        agg::ellipse shape(cx, cy, r, r);
        return m_raster->rasterise(shape, box);
    });
}

void AuditPainter::strokeCircle(double cx, double cy, double r, double width, const wxColour& colour) {
    ShapeKeyBuilder key(StrokedCircle, cx, cy);
    key.point(cx, cy);
    key.number(r);
    key.number(width);
    const wxRect reach =
        reachOf(cx + key.ox - r, cy + key.oy - r, cx + key.ox + r, cy + key.oy + r, 4 * width + 1);
    m_raster->draw(key, m_clipBox, reach, rgbaOf(colour), m_track, [&](const auto& box) {
        agg::ellipse shape(cx, cy, r, r);
        agg::conv_stroke<agg::ellipse> stroke(shape);
        stroke.width(width);
        return m_raster->rasterise(stroke, box);
    });
}

void AuditPainter::line(double x1, double y1, double x2, double y2, double width, const wxColour& colour) {
    ShapeKeyBuilder key(Line, x1, y1);
    key.point(x1, y1);
    key.point(x2, y2);
    key.number(width);
    // An open line has no joins, so a smaller margin than that of the closed strokes is enough.
    // The first point sets the origin, so a line drawn the other way has a key of its own.
    const wxRect reach = reachOf(x1 + key.ox, y1 + key.oy, x2 + key.ox, y2 + key.oy, width + 1);
    m_raster->draw(key, m_clipBox, reach, rgbaOf(colour), m_track, [&](const auto& box) {
        agg::path_storage path;
        path.move_to(x1, y1);
        path.line_to(x2, y2);
        agg::conv_stroke<agg::path_storage> stroke(path);
        stroke.width(width);
        return m_raster->rasterise(stroke, box);
    });
}

namespace {

// The arrowhead of an edge ending at (ex, ey): its four corners, from the
// direction of the last control point that differs from the end; false when
// the curve has no direction.
bool arrowheadCorners(double sx, double sy, double c1x, double c1y, double c2x, double c2y, double ex, double ey,
                      double k, std::array<double, 8>& corners) {
    // Control points may coincide with the end, which gives no direction, so the search goes back
    // to the first control point and then to the start.
    double dx = ex - c2x, dy = ey - c2y;
    if (std::hypot(dx, dy) < 1e-9) {
        dx = ex - c1x;
        dy = ey - c1y;
    }
    if (std::hypot(dx, dy) < 1e-9) {
        dx = ex - sx;
        dy = ey - sy;
    }
    const double length = std::hypot(dx, dy);
    if (length < 1e-9) return false;
    dx /= length;
    dy /= length;
    // The normal to the direction carries the half width. For k = 1 and an edge running right, the
    // corners lie at (0, 0), (-7, 3.5), (-5.6, 0) and (-7, -3.5) from the end; the third one is
    // the notch in the back.
    const double nx = -dy, ny = dx;
    corners = {ex,
               ey,
               ex - 7 * k * dx + 3.5 * k * nx,
               ey - 7 * k * dy + 3.5 * k * ny,
               ex - 5.6 * k * dx,
               ey - 5.6 * k * dy,
               ex - 7 * k * dx - 3.5 * k * nx,
               ey - 7 * k * dy - 3.5 * k * ny};
    return true;
}

// How far an arrowhead reaches from the end, in multiples of k: its far
// corners lie sqrt(7^2 + 3.5^2) away.
constexpr double kArrowheadReach = 7.9;

}  // namespace

void AuditPainter::arrowCurve(double sx, double sy, double c1x, double c1y, double c2x, double c2y, double ex,
                              double ey, double width, const wxColour& colour) {
    // The head grows more slowly than the line: a width of 1 gives k = 1, a width of 2 about 1.62
    // and a head some 11.4 pixels long.
    const double k = std::pow(width, 0.7);
    const AuditRgba c = rgbaOf(colour);
    {
        ShapeKeyBuilder key(CurveStroke, sx, sy);
        // Copies, because key.point() makes its arguments relative, while the reach and the head
        // below still need the buffer coordinates.
        double rsx = sx, rsy = sy, r1x = c1x, r1y = c1y, r2x = c2x, r2y = c2y, rex = ex, rey = ey;
        key.point(rsx, rsy);
        key.point(r1x, r1y);
        key.point(r2x, r2y);
        key.point(rex, rey);
        key.number(width);
        // The curve lies inside its control points' hull; miter joins reach
        // at most four half widths out.
        wxRect reach = reachOf(std::min({sx, c1x, c2x, ex}), std::min({sy, c1y, c2y, ey}),
                               std::max({sx, c1x, c2x, ex}), std::max({sy, c1y, c2y, ey}), 2 * width + 1);
        m_raster->draw(key, m_clipBox, reach, c, m_track, [&](const auto& box) {
            agg::path_storage path;
            path.move_to(rsx, rsy);
            path.curve4(r1x, r1y, r2x, r2y, rex, rey);
            // The curve must be flattened before it is shortened, since shortening works along
            // straight pieces, and shortened before it is stroked.
            agg::conv_curve<agg::path_storage> curve(path);
            agg::conv_shorten_path<agg::conv_curve<agg::path_storage>> shortened(curve);
            // Ends the stroke at the head's notch, which lies 5.6 * k before the end. Otherwise a
            // thick line would show on both sides of the tip.
            shortened.shorten(5.6 * k);
            agg::conv_stroke<decltype(shortened)> stroke(shortened);
            stroke.width(width);
            return m_raster->rasterise(stroke, box);
        });
    }
    std::array<double, 8> corners{};
    // The head's shape is taken relative to the end's pixel.
    ShapeKeyBuilder key(Arrowhead, ex, ey);
    const double ox = key.ox, oy = key.oy;
    // Returns when all points coincide. The stroke has been handled by then, so just the head is
    // left out.
    if (!arrowheadCorners(sx - ox, sy - oy, c1x - ox, c1y - oy, c2x - ox, c2y - oy, ex - ox, ey - oy, k, corners))
        return;
    for (std::size_t i = 0; i < corners.size(); i += 2) {
        // The corners are relative already, but key.point() subtracts the origin, so it is added
        // first. Working on copies leaves the corners relative for the callback.
        double x = corners[i] + ox, y = corners[i + 1] + oy;
        key.point(x, y);
    }
    const wxRect reach = reachOf(ex, ey, ex, ey, kArrowheadReach * k + 1);
    m_raster->draw(key, m_clipBox, reach, c, m_track, [&](const auto& box) {
        agg::path_storage head;
        head.move_to(corners[0], corners[1]);
        head.line_to(corners[2], corners[3]);
        head.line_to(corners[4], corners[5]);
        head.line_to(corners[6], corners[7]);
        head.close_polygon();
        return m_raster->rasterise(head, box);
    });
}

// Keeps the clip in two forms: exact edges for the rasteriser, which can cut within a pixel, and
// whole pixels rounded outwards for text and bitmaps. A new clip replaces the one before, so clips
// do not nest; a box outside the buffer becomes empty rather than negative.
void AuditPainter::setClip(double x1, double y1, double x2, double y2) {
    m_clipBox = std::array<double, 4>{x1, y1, x2, y2};
    const int left = std::max(0, int(std::floor(x1))), top = std::max(0, int(std::floor(y1)));
    const int right = std::min(m_width, int(std::ceil(x2))), bottom = std::min(m_height, int(std::ceil(y2)));
    m_clip = wxRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

void AuditPainter::resetClip() {
    m_clipBox.reset();
    m_clip.reset();
}

wxSize AuditPainter::textExtent(const String& text, bool bold) {
    const Font& font = workingFont(bold);
    // An empty text is measured as "8", so callers get a usable line height. Its width is then not
    // zero, so callers that need zero must test for the empty text themselves.
    TextKey key{text.empty() ? std::wstring(L"8") : text.ToStdWstring(), font.pointSize, bold, font.face};
    std::map<TextKey, wxSize>& cache = extentCache();
    if (const auto it = cache.find(key); it != cache.end()) return it->second;
    if (cache.size() >= kMaxCachedTexts) cache.clear();
    wxMemoryDC& dc = measuringDc();
    dc.SetFont(font.font);
    const wxSize extent = dc.GetTextExtent(wxString(key.text));
    cache.emplace(std::move(key), extent);
    return extent;
}

// Unlike measuring, this is not cached; the text is shortened anew at each call.
String AuditPainter::ellipsized(const String& text, int width, bool bold) {
    wxMemoryDC& dc = measuringDc();
    dc.SetFont(workingFont(bold).font);
    String shortened = text;
    gui::wx::elide(shortened, width, dc);
    return shortened;
}

void AuditPainter::drawText(const String& text, int x, int y, bool bold, const wxColour& colour) {
    if (text.empty()) return;
    const Font& font = workingFont(bold);
    const TextKey key{text.ToStdWstring(), font.pointSize, bold, font.face};
    std::map<TextKey, TextCoverage>& cache = textCache();
    auto it = cache.find(key);
    if (it == cache.end()) {
        // Emptying the cache invalidates the iterator, which is assigned again after the insertion
        // below.
        if (cache.size() >= kMaxCachedTexts) cache.clear();
        const wxSize extent = textExtent(text, bold);
        TextCoverage coverage;
        // A bitmap needs at least one pixel each way, even for a text that measures as zero.
        coverage.w = std::max(1, extent.x);
        coverage.h = std::max(1, extent.y);
        wxBitmap bitmap(coverage.w, coverage.h, 24);
        {
            // The device context has its own scope because it must let go of the bitmap before
            // that is converted.
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            dc.SetFont(font.font);
            // White on black makes each pixel's brightness its coverage.
            dc.SetTextForeground(*wxWHITE);
            dc.DrawText(wxString(key.text), 0, 0);
        }
        const wxImage image = bitmap.ConvertToImage();
        coverage.grey.resize(size_t(coverage.w) * size_t(coverage.h));
        const unsigned char* rgb = image.GetData();
        // With subpixel smoothing the three channels differ; the brightest is taken as the single
        // cover, so (255, 170, 85) counts as 255.
        for (size_t i = 0; i < coverage.grey.size(); ++i)
            coverage.grey[i] = std::max({rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]});
        it = cache.emplace(key, std::move(coverage)).first;
    }
    blend(it->second.grey.data(), it->second.w, it->second.h, x, y, colour);
}

void AuditPainter::blend(const unsigned char* coverage, int w, int h, int x, int y, const wxColour& colour) {
    // Tracks the whole text box, also where clip or limit hide it.
    track(x, y, w, h);
    wxRect area(0, 0, m_width, m_height);
    if (m_clip) area.Intersect(*m_clip);
    const int left = std::max(x, area.x), top = std::max(y, area.y);
    const int right = std::min(x + w, area.x + area.width), bottom = std::min(y + h, area.y + area.height);
    // Just the width needs a test: with no rows left the loop below does not run. The limit is
    // applied in span().
    if (left >= right) return;
    const AuditRgba c = rgbaOf(colour);
    // A cover of 0 leaves a pixel as it is: a row goes as one span.
    for (int py = top; py < bottom; ++py)
        m_raster->span(left, py, right - left, c, coverage + size_t(py - y) * size_t(w) + size_t(left - x), 0);
}

void AuditPainter::drawBitmap(const wxBitmap& bitmap, int x, int y) {
    if (!bitmap.IsOk()) return;
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    track(x, y, w, h);
    wxRect area(0, 0, m_width, m_height);
    if (m_clip) area.Intersect(*m_clip);
    // Tested here as well as in span(), so that a bitmap outside the limit is not converted at
    // all.
    if (m_limit) area.Intersect(*m_limit);
    const int left = std::max(x, area.x), top = std::max(y, area.y);
    const int right = std::min(x + w, area.x + area.width), bottom = std::min(y + h, area.y + area.height);
    if (left >= right || top >= bottom) return;
    wxImage image = bitmap.ConvertToImage();
    // An image without an alpha channel gets one, so the loop can read alpha for each pixel. It
    // serves as the cover of an opaque colour, which makes the blend's alpha equal to it.
    if (!image.HasAlpha()) image.InitAlpha();
    for (int py = top; py < bottom; ++py)
        for (int px = left; px < right; ++px) {
            const int ix = px - x, iy = py - y;
            const unsigned char alpha = image.GetAlpha(ix, iy);
            const AuditRgba c{image.GetRed(ix, iy), image.GetGreen(ix, iy), image.GetBlue(ix, iy), 255};
            m_raster->span(px, py, 1, c, nullptr, alpha);
        }
}

// ---- the graph's drawing ------------------------------------------------------------------------

void drawAuditGraph(AuditGraph& graph, AuditPainter& painter) {
    // The layouts come first because drawing an edge reads the positions of its junctions. Each
    // node's font scale must be set before its metrics are taken, as the line height depends on
    // it.
    for (const std::unique_ptr<AuditNode>& node : graph.nodes()) {
        if (!node->layoutStale()) continue;
        painter.setFontScale(node->fontScale);
        node->layout(painter.metrics());
    }
    for (const std::unique_ptr<AuditEdge>& edge : graph.edges()) drawAuditEdge(*edge, painter);
    for (const std::unique_ptr<AuditNode>& node : graph.nodes()) {
        painter.setFontScale(node->fontScale);
        node->draw(painter);
    }
}

void drawAuditNodeFrame(AuditNode& node, AuditPainter& painter, const String& title, const String& text) {
    painter.setFontScale(node.fontScale);
    const auto [px, py] = node.positionPx();
    const auto [W, H] = node.sizePx();
    const int X = px + painter.scrollX(), Y = py + painter.scrollY();
    const int p = painter.style().padding;
    const double lineWidth = painter.style().frameLineWidth;

    const bool hasTitle = !node.noTitle;
    // The extent of an empty title still gives the line height, which the band and the text line
    // need; its width is set to zero on the next line.
    const wxSize titleExtent = painter.textExtent(title, true);
    const int tw = title.empty() ? 0 : titleExtent.x;
    const int th = titleExtent.y;
    const int xw = text.empty() ? 0 : painter.textExtent(text, false).x;
    const int band = th + 2 + p;

    wxColour fill = painter.colour(node.isModule() ? AuditPainter::ModuleFill : AuditPainter::NodeFill);
    wxColour outline = painter.colour(AuditPainter::NodeOutline);
    wxColour titleColour = painter.colour(AuditPainter::TitleBackground);
    if (node.selected) {
        fill = auditMixHalfway(fill, painter.highlight());
        outline = auditMixHalfway(outline, painter.highlight());
        titleColour = auditMixHalfway(titleColour, painter.highlight());
    }
    // A node without a title band takes the title's colour over its whole body, selection mix
    // included.
    if (!hasTitle) fill = titleColour;

    // Half a pixel in, so that a line one pixel wide covers whole pixels instead of being spread
    // over two.
    const double x1 = X + 0.5, y1 = Y + 0.5, x2 = X + W + 0.5, y2 = Y + H + 0.5;
    // Drawn first, one pixel wider on both sides and one pixel lower than the frame. The body
    // covers its upper part, and what stays visible lies at the sides and below.
    painter.strokeRoundedRect(X - 0.5, Y + 1.5, X + W + 1.5, Y + H + 1.5, 2.0, lineWidth,
                              painter.colour(AuditPainter::Shadow));
    painter.fillRoundedRect(x1, y1, x2, y2, 2.0, fill);
    if (hasTitle) {
        // Fills the full rounded shape again, cut to the band, so that the title's upper corners
        // match the body's exactly and its lower edge is straight.
        painter.setClip(X - 0.5, Y - 0.5, X + W + 2.5, Y + 0.5 + band);
        painter.fillRoundedRect(x1, y1, x2, y2, 2.0, titleColour);
        painter.resetClip();
    }
    painter.strokeRoundedRect(x1, y1, x2, y2, 2.0, lineWidth, outline);
    const AuditRect grip = node.gripRectPx();
    const double gx = grip.x + painter.scrollX(), gy = grip.y + painter.scrollY();
    painter.line(gx, gy + grip.h, gx + grip.w, gy, lineWidth, titleColour);

    String shownTitle = title, shownText = text;
    // Title and text are centred as one line. Too wide a line starts at the padding instead, and
    // the title has first call on the room. With W = 100, p = 4, a title of 80 and a text of 30,
    // the start would be -5, so the text is shortened to the 16 pixels left.
    int startX = X + (W - xw - tw) / 2;
    int shownTw = tw;
    if (startX < X + p) {
        startX = X + p;
        const int room = W - p;
        shownTitle = painter.ellipsized(title, room, true);
        shownTw = shownTitle.empty() ? 0 : painter.textExtent(shownTitle, true).x;
        // The title alone uses up the room, so the text is dropped.
        if (tw > room)
            shownText = String();
        else
            shownText = painter.ellipsized(text, room - tw, false);
    }
    const int lineY = hasTitle ? Y + p : Y + (H - th) / 2;
    painter.setClip(X, Y, X + W, Y + H);
    const wxColour& textColour = painter.colour(AuditPainter::NodeText);
    painter.drawText(shownTitle, startX, lineY, true, textColour);
    painter.drawText(shownText, startX + shownTw, lineY, false, textColour);
    painter.resetClip();
    // Last and without the clip, so that pins and labels lie over the frame and may stand outside
    // it.
    drawAuditJunctions(node, painter);
}

void drawAuditJunctions(AuditNode& node, AuditPainter& painter) {
    for (const std::unique_ptr<AuditJunction>& junction : node.junctions()) drawAuditJunction(*junction, painter);
    // Each junction sets the scale to 1.0 for its label, so the node's own scale is put back for
    // whatever the node draws next.
    painter.setFontScale(node.fontScale);
}

void drawAuditJunction(AuditJunction& junction, AuditPainter& painter) {
    painter.setFontScale(1.0);
    const auto [jx, jy] = junction.positionPx();
    const int cx = jx + painter.scrollX(), cy = jy + painter.scrollY();
    const double r = painter.style().pinRadius;
    const double width = painter.style().junctionLineWidth;
    painter.strokeCircle(cx + 1, cy + 1, r, width, painter.colour(AuditPainter::Shadow));
    const AuditGraph* graph = junction.node().graph();
    // Hovering wins over the direction's colour. A node without a graph has no hovered junction.
    const int pin = graph && graph->hotJunction() == &junction ? AuditPainter::HoverPin
                    : junction.direction == AuditJunction::Output ? AuditPainter::OutputPin
                                                                   : AuditPainter::InputPin;
    painter.fillCircle(cx, cy, r, painter.colour(pin));
    painter.strokeCircle(cx, cy, r, width, painter.colour(AuditPainter::NodeOutline));
    if (junction.name.empty()) return;
    const wxSize extent = painter.textExtent(junction.name, false);
    const int lw = extent.x, lh = extent.y;
    // The label keeps two pixels from the pin's rim. With cx = 100, r = 4 and a label 30 wide, it
    // starts at 64 on the left side and at 106 on the right.
    const double d = r + 2.0;
    int x = 0, y = 0;
    switch (junction.side) {
        case AuditJunction::Left: x = int(cx - (lw + d)); y = cy - lh / 2; break;
        case AuditJunction::Right: x = int(cx + d); y = cy - lh / 2; break;
        case AuditJunction::Top: x = cx - lw / 2; y = int(cy - (lh + d)); break;
        default: x = cx - lw / 2; y = int(cy + d); break;
    }
    const wxColour& back = painter.colour(AuditPainter::PinTextBackground);
    painter.fillRoundedRect(x - 1, y, x + lw + 2, y + lh, 3.0, wxColour(back.Red(), back.Green(), back.Blue(), 127));
    painter.drawText(junction.name, x, y, false, painter.colour(AuditPainter::PinText));
}

// Returns offsets from the two ends, not points. Each leaves its junction's side at a right angle.
std::pair<std::pair<double, double>, std::pair<double, double>> auditEdgeControls(int sx, int sy, int sideA, int ex,
                                                                                  int ey, int sideB) {
    const double dx = ex - sx, dy = ey - sy;
    const double D = std::min(64.0, std::sqrt(dx * dx + dy * dy));
    // The halves keep their sign, so an edge running backwards falls back to D and still bows out
    // of its junctions. From (0, 0) to (200, 0) h is 100, the other way it is 64. D is the
    // distance when that is under 64, so short edges do not overshoot, and coinciding ends give no
    // offset at all.
    const double h = std::max(dx / 2, D), v = std::max(dy / 2, D);
    auto control = [&](int side) -> std::pair<double, double> {
        switch (side) {
            case AuditJunction::Left: return {-h, 0};
            case AuditJunction::Right: return {h, 0};
            case AuditJunction::Top: return {0, -v};
            default: return {0, v};
        }
    };
    return {control(sideA), control(sideB)};
}

void drawAuditEdge(AuditEdge& edge, AuditPainter& painter) {
    // An unresolved edge is skipped before its ends are used.
    if (!edge.resolved()) return;
    const auto [ax, ay] = edge.from->positionPx();
    const auto [bx, by] = edge.to->positionPx();
    const int sx = ax + painter.scrollX(), sy = ay + painter.scrollY();
    const int ex = bx + painter.scrollX(), ey = by + painter.scrollY();
    const auto [ca, cb] = auditEdgeControls(sx, sy, edge.from->side, ex, ey, edge.to->side);
    painter.arrowCurve(sx, sy, sx + ca.first, sy + ca.second, ex + cb.first, ey + cb.second, ex, ey,
                       painter.style().edgeWidth, painter.colour(AuditPainter::Edge));
}

// Appends to out without clearing it: one box for each piece from start to end, then one for the
// head. Several small boxes follow a diagonal edge far more closely than one large one. An
// unresolved edge adds nothing.
void auditEdgeTube(const AuditEdge& edge, const AuditStyle& style, int scrollX, int scrollY,
                   std::vector<AuditRect>& out) {
    if (!edge.resolved()) return;
    const auto [ax, ay] = edge.from->positionPx();
    const auto [bx, by] = edge.to->positionPx();
    const int sx = ax + scrollX, sy = ay + scrollY, ex = bx + scrollX, ey = by + scrollY;
    const auto [ca, cb] = auditEdgeControls(sx, sy, edge.from->side, ex, ey, edge.to->side);
    const double width = style.edgeWidth;
    // A piece of a cubic lies inside the hull of its own control points
    // (de Casteljau's); the flattened curve stays within half a pixel of it
    // and miter joins within four half widths.
    const double px[4] = {double(sx), sx + ca.first, ex + cb.first, double(ex)};
    const double py[4] = {double(sy), sy + ca.second, ey + cb.second, double(ey)};
    const auto at = [&](double t, const double* v) {
        const double u = 1 - t;
        return u * u * u * v[0] + 3 * u * u * t * v[1] + 3 * u * t * t * v[2] + t * t * t * v[3];
    };
    // The derivative's control points, for each piece's inner control points.
    const auto slope = [&](double t, const double* v) {
        const double u = 1 - t;
        return 3 * (u * u * (v[1] - v[0]) + 2 * u * t * (v[2] - v[1]) + t * t * (v[3] - v[2]));
    };
    for (int i = 0; i < kEdgeTubePieces; ++i) {
        const double t0 = double(i) / kEdgeTubePieces, t1 = double(i + 1) / kEdgeTubePieces;
        // A piece's inner control points lie a third of its parameter span along the slope at its
        // ends. That makes each piece a cubic that traces exactly its part of the edge.
        const double h = (t1 - t0) / 3;
        const double qx[4] = {at(t0, px), at(t0, px) + h * slope(t0, px), at(t1, px) - h * slope(t1, px), at(t1, px)};
        const double qy[4] = {at(t0, py), at(t0, py) + h * slope(t0, py), at(t1, py) - h * slope(t1, py), at(t1, py)};
        // The margin holds the two widths that arrowCurve() allows for joins, half a pixel for the
        // flattening and one for the blurred border.
        const wxRect piece = reachOf(std::min({qx[0], qx[1], qx[2], qx[3]}), std::min({qy[0], qy[1], qy[2], qy[3]}),
                                     std::max({qx[0], qx[1], qx[2], qx[3]}), std::max({qy[0], qy[1], qy[2], qy[3]}),
                                     2 * width + 1.5);
        out.push_back({piece.x, piece.y, piece.width, piece.height});
    }
    // A square around the end that holds the head in whatever direction it points. The exponent
    // must be the one arrowCurve() uses, or a thick edge's head would leave its box.
    const wxRect head = reachOf(ex, ey, ex, ey, kArrowheadReach * std::pow(width, 0.7) + 1);
    out.push_back({head.x, head.y, head.width, head.height});
}

// One box around the whole tube. For an unresolved edge the tube is empty and the default
// rectangle comes back.
AuditRect auditEdgeReach(const AuditEdge& edge, const AuditStyle& style, int scrollX, int scrollY) {
    std::vector<AuditRect> tube;
    auditEdgeTube(edge, style, scrollX, scrollY, tube);
    AuditRect all;
    for (const AuditRect& r : tube) all = all.united(r);
    return all;
}

}  // namespace vorn
