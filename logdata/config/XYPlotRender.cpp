#include "logdata/config/XYPlotRender.h"

#include <agg_basics.h>
#include <agg_color_rgba.h>
#include <agg_ellipse.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#define CALVIX_XY_SSE2 1
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define CALVIX_XY_AVX2 1
#endif

namespace yev {

namespace {

agg::rgba8 colourOf(uint32_t c) {
    return agg::rgba8(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, (c >> 24) & 0xFF);
}

class MarkerPainter {
public:
    MarkerPainter(XYImage& image, const XYRenderSettings& settings) : m_settings(settings) {
        m_buffer.attach(reinterpret_cast<agg::int8u*>(image.pixels.data()), unsigned(image.width),
                        unsigned(image.height), image.width * 4);
        // The base took its clip box from the buffer before it was attached.
        m_base.reset_clipping(true);
    }

    void draw(double cx, double cy, uint32_t colour) {
        const double r = m_settings.markerSize * 0.5;
        m_rasterizer.reset();
        if (m_settings.markerShape == XYRenderSettings::kCircle) {
            agg::ellipse e(cx, cy, r, r);
            // The vertices are fed by hand: the rasterizer's own path loop
            // leaves its coordinates unset before the first vertex, which
            // optimised builds warn about once it is inlined here.
            e.rewind(0);
            double x = 0.0, y = 0.0;
            for (unsigned cmd = e.vertex(&x, &y); !agg::is_stop(cmd); cmd = e.vertex(&x, &y))
                m_rasterizer.add_vertex(x, y, cmd);
        } else {
            const double x1 = cx - r, y1 = cy - r, x2 = cx + r, y2 = cy + r;
            // A square on whole pixels covers them fully: the rasterizer
            // would blend the same colour into the same pixels, only slower
            // (the density image draws one per pixel hit).
            if (std::floor(x1) == x1 && std::floor(y1) == y1 && std::floor(x2) == x2 && std::floor(y2) == y2 &&
                x2 > x1 && y2 > y1 && std::fabs(x1) < 1e9 && std::fabs(y1) < 1e9 && std::fabs(x2) < 1e9 &&
                std::fabs(y2) < 1e9) {
                m_base.blend_bar(int(x1), int(y1), int(x2) - 1, int(y2) - 1, colourOf(colour), agg::cover_full);
                return;
            }
            m_rasterizer.move_to_d(x1, y1);
            m_rasterizer.line_to_d(x2, y1);
            m_rasterizer.line_to_d(x2, y2);
            m_rasterizer.line_to_d(x1, y2);
            m_rasterizer.close_polygon();
        }
        agg::render_scanlines_aa_solid(m_rasterizer, m_scanline, m_base, colourOf(colour));
    }

private:
    const XYRenderSettings& m_settings;
    agg::rendering_buffer m_buffer;
    agg::pixfmt_rgba32 m_format{m_buffer};
    agg::renderer_base<agg::pixfmt_rgba32> m_base{m_format};
    agg::rasterizer_scanline_aa<> m_rasterizer;
    agg::scanline_u8 m_scanline;
};

}  // namespace

namespace {

// One sample's pixel as xyDensityPixels gives it.
inline int64_t densityPixel(const XYRenderSettings& s, double x, double y) {
    // A NaN lands on no pixel, as the pass's test for numbers skips it.
    const int64_t ix = xyPixelIndex(xyPixelX(s, x)), iy = xyPixelIndex(xyPixelY(s, y));
    return ix >= 0 && iy >= 0 && ix < s.width && iy < s.height ? iy * int64_t(s.width) + ix : -1;
}

#ifdef CALVIX_XY_AVX2
// Four samples at a time where the processor has AVX2, which divides twice
// as many doubles at once on the processors that have it: the operations of
// the two-sample loop below, lane for lane, so every pixel is the same.
// Answers how many samples it did.
__attribute__((target("avx2"))) size_t densityPixelsFour(const XYRenderSettings& s, const double* x,
                                                          const double* y, size_t n, int64_t* out) {
    const __m256d xMinimum = _mm256_set1_pd(s.xMinimum), xSpan = _mm256_set1_pd(s.xMaximum - s.xMinimum);
    const __m256d yMinimum = _mm256_set1_pd(s.yMinimum), ySpan = _mm256_set1_pd(s.yMaximum - s.yMinimum);
    const __m256d columns = _mm256_set1_pd(double(s.width - 1)), rows = _mm256_set1_pd(double(s.height - 1));
    const __m256d one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5);
    const __m256d low = _mm256_set1_pd(-1e9), high = _mm256_set1_pd(1e9), off = _mm256_set1_pd(-2.0);
    const __m128i width = _mm_set1_epi32(s.width), height = _mm_set1_epi32(s.height);
    const __m128i none = _mm_set1_epi32(-1);
    const __m256i width64 = _mm256_set1_epi64x(s.width), none64 = _mm256_set1_epi64x(-1);
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d px =
            _mm256_div_pd(_mm256_mul_pd(columns, _mm256_sub_pd(_mm256_loadu_pd(x + i), xMinimum)), xSpan);
        const __m256d py = _mm256_mul_pd(
            rows, _mm256_sub_pd(one, _mm256_div_pd(_mm256_sub_pd(_mm256_loadu_pd(y + i), yMinimum), ySpan)));
        const __m256d qx = _mm256_add_pd(px, half), qy = _mm256_add_pd(py, half);
        const __m256d xInside = _mm256_and_pd(_mm256_cmp_pd(qx, low, _CMP_GT_OS), _mm256_cmp_pd(qx, high, _CMP_LT_OS));
        const __m256d yInside = _mm256_and_pd(_mm256_cmp_pd(qy, low, _CMP_GT_OS), _mm256_cmp_pd(qy, high, _CMP_LT_OS));
        const __m128i ix = _mm256_cvttpd_epi32(_mm256_blendv_pd(off, qx, xInside));
        const __m128i iy = _mm256_cvttpd_epi32(_mm256_blendv_pd(off, qy, yInside));
        const __m128i on = _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(ix, none), _mm_cmplt_epi32(ix, width)),
                                         _mm_and_si128(_mm_cmpgt_epi32(iy, none), _mm_cmplt_epi32(iy, height)));
        const __m256i at =
            _mm256_add_epi64(_mm256_mul_epu32(_mm256_cvtepu32_epi64(iy), width64), _mm256_cvtepu32_epi64(ix));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_or_si256(at, _mm256_andnot_si256(_mm256_cvtepi32_epi64(on), none64)));
    }
    return i;
}

bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

}  // namespace

void xyDensityPixels(const XYRenderSettings& s, const double* x, const double* y, size_t n, int64_t* out) {
    size_t i = 0;
#ifdef CALVIX_XY_AVX2
    if (s.width > 0 && s.height > 0 && hasAvx2()) i = densityPixelsFour(s, x, y, n, out);
#endif
#ifdef CALVIX_XY_SSE2
    // Two samples at a time, from the loads to the stores, without a branch:
    // the same operations in the same order as xyPixelX/xyPixelY and
    // xyPixelIndex, so every pixel is the one densityPixel gives. A number
    // off the index's range becomes -2, off the image as the minimum index
    // is.
    if (s.width > 0 && s.height > 0) {
        const __m128d xMinimum = _mm_set1_pd(s.xMinimum), xSpan = _mm_set1_pd(s.xMaximum - s.xMinimum);
        const __m128d yMinimum = _mm_set1_pd(s.yMinimum), ySpan = _mm_set1_pd(s.yMaximum - s.yMinimum);
        const __m128d columns = _mm_set1_pd(double(s.width - 1)), rows = _mm_set1_pd(double(s.height - 1));
        const __m128d one = _mm_set1_pd(1.0), half = _mm_set1_pd(0.5);
        const __m128d low = _mm_set1_pd(-1e9), high = _mm_set1_pd(1e9), off = _mm_set1_pd(-2.0);
        const __m128i width = _mm_set1_epi32(s.width), height = _mm_set1_epi32(s.height);
        const __m128i none = _mm_set1_epi32(-1), zero = _mm_setzero_si128();
        auto index = [&](__m128d q) {
            const __m128d inside = _mm_and_pd(_mm_cmpgt_pd(q, low), _mm_cmplt_pd(q, high));
            return _mm_cvttpd_epi32(_mm_or_pd(_mm_and_pd(inside, q), _mm_andnot_pd(inside, off)));
        };
        for (; i + 2 <= n; i += 2) {
            const __m128d px = _mm_div_pd(_mm_mul_pd(columns, _mm_sub_pd(_mm_loadu_pd(x + i), xMinimum)), xSpan);
            const __m128d py =
                _mm_mul_pd(rows, _mm_sub_pd(one, _mm_div_pd(_mm_sub_pd(_mm_loadu_pd(y + i), yMinimum), ySpan)));
            // The two indexes in the low 32-bit lanes.
            const __m128i ix = index(_mm_add_pd(px, half)), iy = index(_mm_add_pd(py, half));
            const __m128i on = _mm_and_si128(
                _mm_and_si128(_mm_cmpgt_epi32(ix, none), _mm_cmplt_epi32(ix, width)),
                _mm_and_si128(_mm_cmpgt_epi32(iy, none), _mm_cmplt_epi32(iy, height)));
            // Widened to 64 bits: lanes on the image are not negative, the
            // others become -1 whatever they held.
            const __m128i at = _mm_add_epi64(_mm_mul_epu32(_mm_unpacklo_epi32(iy, zero), width),
                                             _mm_unpacklo_epi32(ix, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                             _mm_or_si128(at, _mm_andnot_si128(_mm_unpacklo_epi32(on, on), none)));
        }
    }
#endif
    for (; i < n; ++i)
        out[i] = densityPixel(s, x[i], y[i]);
}

int32_t xyColourIndex(const XYRenderSettings& s, double z) {
    const double f = (z - s.zMinimum) / (s.zMaximum - s.zMinimum) * 256.0;
    if (!(f > 0)) return 0;
    if (f >= 255) return 255;
    return int32_t(f);
}

TimeValue XYImage::timeAt(int32_t x, int32_t y) const {
    if (isEmpty() || times.size() != size_t(width) * size_t(height)) return TimeValue(kNoTime);
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    if (timeOf(x, y).count >= 0) return timeOf(x, y);
    int64_t best = std::numeric_limits<int64_t>::max();
    TimeValue found(kNoTime);
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t col = 0; col < width; ++col) {
            const TimeValue t = timeOf(col, row);
            if (t.count < 0) continue;
            const int64_t dx = col - x, dy = row - y;
            const int64_t d = dx * dx + dy * dy;
            if (d < best) {
                best = d;
                found = t;
            }
        }
    }
    return found;
}

int xyCountingThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(int(cores / 4), 1, 4);
}

namespace {

// Runs one job's tasks on a few threads at once, the calling thread among
// them; the helpers wait for the next job in between and are joined on
// destruction. A job must not throw. Each thread claims its own tasks of
// every job first (task k is thread k mod threads' own), so that a band of
// the image keeps being counted on one core, whose caches hold its counts,
// and then any task left, so a thread the system holds back leaves its
// tasks to the others. Jobs come every few tens of microseconds, so a
// waiting thread spins a while (2,000 pauses, some 60 microseconds, which
// covers the drawing thread's gap between one batch and the next) before it
// sleeps, and a thread wakes the others through the system only when one
// sleeps.
class SharedJob {
public:
    SharedJob(int threads, int tasks)
        : m_threads(std::max(1, threads)), m_tasks(std::max(1, tasks)), m_taken(size_t(m_tasks)) {
        for (std::atomic<uint64_t>& taken : m_taken)
            taken.store(0);
        for (int k = 1; k < m_threads; ++k)
            m_helpers.emplace_back([this, k] { help(k); });
    }
    ~SharedJob() {
        m_stop.store(true);
        m_round.store(m_round.load() + 1);
        m_round.notify_all();
        for (std::thread& helper : m_helpers)
            helper.join();
    }
    SharedJob(const SharedJob&) = delete;
    SharedJob& operator=(const SharedJob&) = delete;

    // Calls job(k) for every task k and answers once all have returned.
    template <class Job>
    void run(Job& job) {
        m_context = &job;
        m_call = [](void* context, int k) { (*static_cast<Job*>(context))(k); };
        m_done.store(0);
        // A new round publishes the job and opens its tasks: each task is
        // claimed by marking it with the round.
        const uint64_t round = m_round.load() + 1;
        m_round.store(round);
        if (m_sleepers.load() > 0) m_round.notify_all();
        work(round, 0);
        waitUntil(m_done, [this](int done) { return done == m_tasks; }, m_ownerSleeps);
    }

private:
    // Spins on the value until ready, then sleeps on it, counted in sleepers
    // (the waker looks at them after its change, the sleeper at the value
    // after counting itself, so one of them sees the other).
    template <class T, class Ready>
    static T waitUntil(std::atomic<T>& value, Ready ready, std::atomic<int>& sleepers) {
        for (int spin = 0; spin < 2000; ++spin) {
            const T now = value.load();
            if (ready(now)) return now;
            pause();
        }
        for (;;) {
            const T now = value.load();
            if (ready(now)) return now;
            sleepers.fetch_add(1);
            value.wait(now);
            sleepers.fetch_sub(1);
        }
    }
    static void pause() {
#if defined(__SSE2__)
        _mm_pause();
#endif
    }

    // Claims and runs the round's tasks left, the thread's own first. A
    // thread late for a round finds every task marked with it or a later
    // one, and claims none.
    void work(uint64_t round, int self) {
        for (bool own : {true, false}) {
            for (int k = 0; k < m_tasks; ++k) {
                if ((k % m_threads == self) != own) continue;
                uint64_t seen = m_taken[size_t(k)].load();
                if (seen >= round || !m_taken[size_t(k)].compare_exchange_strong(seen, round)) continue;
                m_call(m_context, k);
                if (m_done.fetch_add(1) + 1 == m_tasks && m_ownerSleeps.load() > 0) m_done.notify_one();
            }
        }
    }

    void help(int self) {
        uint64_t round = 0;
        for (;;) {
            round = waitUntil(m_round, [round](uint64_t now) { return now != round; }, m_sleepers);
            if (m_stop.load()) return;
            work(round, self);
        }
    }

    const int m_threads, m_tasks;
    std::vector<std::thread> m_helpers;
    std::atomic<uint64_t> m_round{0};
    // Per task, the last round that claimed it.
    std::vector<std::atomic<uint64_t>> m_taken;
    std::atomic<int> m_done{0};
    std::atomic<int> m_sleepers{0}, m_ownerSleeps{0};
    std::atomic<bool> m_stop{false};
    void* m_context = nullptr;
    void (*m_call)(void*, int) = nullptr;
};

// A batch's times: its array, else its clock's, worked out when asked.
struct ColumnTimes {
    const TimeValue* array = nullptr;
    int64_t first = 0, period = 0;

    // Wrapping, so that a later start sample gives the times of the first
    // one's clock bit for bit.
    TimeValue operator[](size_t i) const {
        return array ? array[i] : TimeValue(int64_t(uint64_t(first) + uint64_t(i) * uint64_t(period)));
    }
    ColumnTimes from(size_t k) const {
        return array ? ColumnTimes{array + k, 0, 0} : ColumnTimes{nullptr, (*this)[k].count, period};
    }
};

// Whether any of the times is negative.
bool anyNegativeTime(const ColumnTimes& times, size_t n) {
    if (n == 0) return false;
    if (!times.array) {
        // A clock that runs forwards without leaving the range has its
        // least time first.
        const __int128 last = __int128(times.first) + __int128(n - 1) * times.period;
        if (times.period >= 0 && last <= std::numeric_limits<int64_t>::max()) return times.first < 0;
        for (size_t i = 0; i < n; ++i)
            if (times[i].count < 0) return true;
        return false;
    }
    int64_t bits = 0;
    for (size_t i = 0; i < n; ++i)
        bits |= times.array[i].count;
    return bits < 0;
}

// One pass over the samples into the image: markers as they come, or hit
// counts coloured at the end.
class XYPass {
public:
    XYPass(const XYRenderSettings& settings, const XYRenderControl& control, XYImage& image,
           int countingThreads = 1)
        : m_settings(settings), m_control(control), m_image(image),
          m_empty(settings.width <= 0 || settings.height <= 0) {
        image.width = m_empty ? 0 : settings.width;
        image.height = m_empty ? 0 : settings.height;
        const size_t count = size_t(image.width) * size_t(image.height);
        image.pixels.assign(count, 0u);
        image.times.assign(count, TimeValue(XYImage::kNoTime));
        if (settings.density) m_hits.assign(count, 0.0f);
        m_painter = std::make_unique<MarkerPainter>(image, settings);
        // The bands' hits keep their pixels in 32 bits.
        const int threads = std::min(countingThreads, m_empty || count > 0x7FFFFFFFu ? 1 : image.height);
        if (settings.density && !control.sampleDone && threads > 1) {
            // Twice as many shares and bands as threads, so that one thread
            // held back delays a batch by less.
            const int bands = std::min(2 * threads, image.height);
            m_shares = size_t(bands);
            // A round counts the part before's bands and sorts this part's
            // shares.
            m_shared = std::make_unique<SharedJob>(threads, 2 * bands);
            // Whole rows a band, so that no two threads write one row.
            for (int k = 0; k < bands; ++k)
                m_bandStarts.push_back(int64_t(image.height) * k / bands * image.width);
            m_bandStarts.push_back(int64_t(count));
            // A band holds a row at least, so a piece of the image no longer
            // than a row reaches into two bands at most: each piece's first
            // band, then one comparison, finds a pixel's band.
            while ((int64_t(2) << m_pieceShift) <= image.width)
                ++m_pieceShift;
            const size_t pieces = ((count - 1) >> m_pieceShift) + 1;
            for (size_t c = 0, band = 0; c < pieces; ++c) {
                while (int64_t(c << m_pieceShift) >= m_bandStarts[band + 1])
                    ++band;
                m_pieceBands.push_back(uint32_t(band));
            }
        }
    }

    void take(const XYPlotSample& sample) {
        if (!sample.rejected) takeValues(sample.x, sample.y, sample.z, sample.time);
        if (m_control.sampleDone) m_control.sampleDone();
    }

    // n samples of none rejected, as take() takes them one by one.
    void takeColumns(const double* x, const double* y, const double* z, const ColumnTimes& times,
                     const int64_t* pixels, size_t n) {
        if (m_settings.density && !m_control.sampleDone) {
            if (m_empty) return;
            if (m_shared) {
                // A kept time that is negative changes which hits keep
                // theirs from then on (see countHit), in sample order across
                // the whole image: such parts are counted on one thread. A
                // long batch is shared out a part at a time, which bounds
                // what the threads hand each other.
                constexpr size_t kPart = 65536;
                for (size_t from = 0; from < n; from += kPart) {
                    const size_t count = std::min(kPart, n - from);
                    const int64_t* own = pixels ? pixels + from : nullptr;
                    const ColumnTimes part = times.from(from);
                    if (!m_negativeTimes && !anyNegativeTime(part, count)) {
                        countShared(x + from, y + from, part, own, count);
                        continue;
                    }
                    finishShared();
                    if (own)
                        countPixels(own, part, count);
                    else
                        countColumns(x + from, y + from, part, count);
                }
                return;
            }
            if (pixels)
                countPixels(pixels, times, n);
            else
                countColumns(x, y, times, n);
            return;
        }
        for (size_t i = 0; i < n; ++i) {
            takeValues(x[i], y[i], z[i], times[i]);
            if (m_control.sampleDone) m_control.sampleDone();
        }
    }

    bool aborted() const { return m_control.aborted && m_control.aborted(); }

    void takeValues(double x, double y, double z, TimeValue time) {
        if (m_empty) return;
        if (m_settings.density) {
            countHit(x, y, time);
            return;
        }
        if (std::isnan(x) || std::isnan(y)) return;
        const double px = xyPixelX(m_settings, x);
        const double py = xyPixelY(m_settings, y);
        const int32_t ix = xyPixelIndex(px), iy = xyPixelIndex(py);
        if (std::isfinite(px) && std::isfinite(py))
            m_painter->draw(px + 0.5, py + 0.5, m_settings.colours[size_t(xyColourIndex(m_settings, z))]);
        if (ix >= 0 && iy >= 0 && ix < m_image.width && iy < m_image.height) {
            const size_t at = size_t(iy) * size_t(m_image.width) + size_t(ix);
            if (m_image.times[at].count < 0) keepTime(at, time);
        }
    }

    void countHit(double x, double y, TimeValue time) {
        if (std::isnan(x) || std::isnan(y)) return;
        const int32_t ix = xyPixelIndex(xyPixelX(m_settings, x)), iy = xyPixelIndex(xyPixelY(m_settings, y));
        if (ix < 0 || iy < 0 || ix >= m_image.width || iy >= m_image.height) return;
        const size_t at = size_t(iy) * size_t(m_image.width) + size_t(ix);
        // A pixel hit before has its time already, unless that time read as
        // none: the time map is only read for the first hit, since its reads
        // cost more than the count.
        if ((m_hits[at] == 0.0f || m_negativeTimes) && m_image.times[at].count < 0) keepTime(at, time);
        m_hits[at] += 1.0f;
    }

    // countHit over columns in two passes a chunk at a time: first every
    // sample's pixel, in a loop without branches or memory it writes, then
    // the counts. The counts' loads and stores then no longer wait behind
    // the divisions of the samples before them.
    void countColumns(const double* x, const double* y, const ColumnTimes& times, size_t n) {
        constexpr size_t kChunk = 256;
        int64_t pixels[kChunk];
        for (size_t from = 0; from < n; from += kChunk) {
            const size_t count = std::min(kChunk, n - from);
            xyDensityPixels(m_settings, x + from, y + from, count, pixels);
            countPixels(pixels, times.from(from), count);
        }
    }

    void countPixels(const int64_t* pixels, const ColumnTimes& times, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            if (pixels[i] < 0) continue;
            const size_t at = size_t(pixels[i]);
            if ((m_hits[at] == 0.0f || m_negativeTimes) && m_image.times[at].count < 0) keepTime(at, times[i]);
            m_hits[at] += 1.0f;
        }
    }

    // countPixels on the shared threads in two steps. First each share of
    // the samples has their pixels worked out where the batch brings none,
    // and sorted by band of rows, in their order; then each band's hits are
    // counted, share after share, so every pixel sees its hits in the order
    // one thread would count them. The second step of a part runs in the
    // round of the next part's first (or in finishShared), so that a band
    // with many hits keeps one thread counting while the others sort, where
    // a round of its own would keep the others waiting for it.
    void countShared(const double* x, const double* y, const ColumnTimes& times, const int64_t* pixels,
                     size_t n) {
        const size_t shares = m_shares;
        const size_t shareSize = (n + shares - 1) / shares;
        Sorted& sorted = m_sorted[m_nextSorted];
        if (sorted.bands.size() < shares * shares * shareSize) sorted.bands.resize(shares * shares * shareSize);
        sorted.counts.assign(shares * shares, 0);
        sorted.shareSize = shareSize;
        // The counting reads the times after the batch has gone, so an array
        // of them is copied, each share's by its sorting.
        if (times.array && sorted.times.size() < n) sorted.times.resize(n);
        sorted.clock = times.array ? ColumnTimes{sorted.times.data(), 0, 0} : times;
        BandHit* bands = sorted.bands.data();
        uint32_t* counts = sorted.counts.data();
        auto sort = [&](size_t k) {
            const size_t from = std::min(n, shareSize * k), to = std::min(n, from + shareSize);
            if (times.array) std::copy(times.array + from, times.array + to, sorted.times.begin() + ptrdiff_t(from));
            BandHit* own = bands + k * shares * shareSize;
            uint32_t* ownCounts = counts + k * shares;
            const uint32_t* pieceBands = m_pieceBands.data();
            const int64_t* starts = m_bandStarts.data();
            const unsigned shift = m_pieceShift;
            // The band of the sample before and its count stay at hand:
            // samples near in time mostly fall into one band, and a count
            // kept in memory would wait for its own store every sample.
            size_t current = 0;
            uint32_t filled = ownCounts[0];
            constexpr size_t kChunk = 256;
            int64_t chunk[kChunk];
            for (size_t at = from; at < to; at += kChunk) {
                const size_t count = std::min(kChunk, to - at);
                const int64_t* p = pixels ? pixels + at : chunk;
                if (!pixels) xyDensityPixels(m_settings, x + at, y + at, count, chunk);
                for (size_t i = 0; i < count; ++i) {
                    const int64_t pixel = p[i];
                    if (pixel < 0) continue;
                    size_t band = pieceBands[size_t(pixel) >> shift];
                    band += size_t(pixel >= starts[band + 1]);
                    if (band != current) {
                        ownCounts[current] = filled;
                        current = band;
                        filled = ownCounts[band];
                    }
                    own[band * shareSize + filled++] = BandHit{uint32_t(pixel), uint32_t(at + i)};
                }
            }
            ownCounts[current] = filled;
        };
        Sorted* before = m_pendingCount ? &m_sorted[1 - m_nextSorted] : nullptr;
        // A thread's own tasks are its bands first, then its shares (task k
        // is thread k mod threads', and there are twice as many bands as
        // threads), so the shares are what the others take over.
        auto round = [&](int k) {
            if (size_t(k) < shares) {
                if (before) countBand(*before, size_t(k));
            } else {
                sort(size_t(k) - shares);
            }
        };
        m_shared->run(round);
        m_pendingCount = true;
        m_nextSorted = 1 - m_nextSorted;
    }

    // Counts the last part sorted whose hits are not counted yet.
    void finishShared() {
        if (!m_pendingCount) return;
        Sorted& before = m_sorted[1 - m_nextSorted];
        auto round = [&](int k) {
            if (size_t(k) < m_shares) countBand(before, size_t(k));
        };
        m_shared->run(round);
        m_pendingCount = false;
    }

    void keepTime(size_t at, TimeValue time) {
        m_image.times[at] = time;
        if (time.count < 0) m_negativeTimes = true;
    }

    void offerImage() {
        if (m_control.publish && m_control.wantsImage && m_control.wantsImage()) {
            const Clock::time_point now = Clock::now();
            if (now - m_lastPublished > std::chrono::milliseconds(m_control.publishPeriodMs)) {
                finishShared();
                m_control.publish(m_image);
                m_lastPublished = now;
            }
        }
    }

    void finish() {
        if (!m_settings.density || m_empty) return;
        finishShared();
        const float most = std::max(1.0f, *std::max_element(m_hits.begin(), m_hits.end()));
        for (int32_t row = 0; row < m_image.height; ++row) {
            for (int32_t col = 0; col < m_image.width; ++col) {
                const float n = m_hits[size_t(row) * size_t(m_image.width) + size_t(col)];
                if (n <= 0) continue;
                const int32_t index = std::clamp(int32_t(n / most * 256.0f), 0, 255);
                m_painter->draw(col + 0.5, row + 0.5, m_settings.colours[size_t(index)]);
            }
        }
    }

private:
    using Clock = std::chrono::steady_clock;

    const XYRenderSettings& m_settings;
    const XYRenderControl& m_control;
    XYImage& m_image;
    const bool m_empty;
    std::vector<float> m_hits;
    std::unique_ptr<MarkerPainter> m_painter;
    bool m_negativeTimes = false;
    // The counting threads of a density pass and what they hand each
    // other for a batch.
    struct BandHit {
        uint32_t pixel, sample;
    };
    std::unique_ptr<SharedJob> m_shared;
    size_t m_shares = 0;  // shares of a part, and bands of the image
    std::vector<int64_t> m_bandStarts;  // each band's first pixel, then the image's end
    // The band of the first pixel of each piece of 2^m_pieceShift pixels.
    std::vector<uint32_t> m_pieceBands;
    unsigned m_pieceShift = 0;
    // A part sorted: per share and band, the hits in sample order, and
    // their counts; the part's times.
    struct Sorted {
        std::vector<BandHit> bands;
        std::vector<uint32_t> counts;
        size_t shareSize = 0;
        std::vector<TimeValue> times;
        ColumnTimes clock;
    };
    // Two, so that a part is sorted while the one before is counted.
    Sorted m_sorted[2];
    int m_nextSorted = 0;
    bool m_pendingCount = false;

    // Counts one band's hits of a sorted part, share after share.
    void countBand(const Sorted& sorted, size_t b) {
        float* hits = m_hits.data();
        TimeValue* kept = m_image.times.data();
        const size_t shares = m_shares;
        for (size_t k = 0; k < shares; ++k) {
            const BandHit* hit = sorted.bands.data() + (k * shares + b) * sorted.shareSize;
            const BandHit* last = hit + sorted.counts[k * shares + b];
            for (; hit != last; ++hit) {
                const size_t at = hit->pixel;
                if (hits[at] == 0.0f && kept[at].count < 0) kept[at] = sorted.clock[hit->sample];
                hits[at] += 1.0f;
            }
        }
    }
    Clock::time_point m_lastPublished = Clock::now();
};

}  // namespace

bool renderXYPlot(const XYRenderSettings& settings, const std::function<bool(XYPlotSample&)>& next,
                  const XYRenderControl& control, XYImage& image) {
    XYPass pass(settings, control, image);
    if (!next) return true;
    XYPlotSample sample;
    while (next(sample)) {
        pass.take(sample);
        if (pass.aborted()) return false;
        pass.offerImage();
    }
    pass.finish();
    return true;
}

bool renderXYPlot(const XYRenderSettings& settings, const XYSampleBatches& next, const XYRenderControl& control,
                  XYImage& image) {
    XYPass pass(settings, control, image);
    if (!next) return true;
    std::vector<XYPlotSample> batch(kXYBatchSize);
    for (size_t count = next(batch.data(), batch.size()); count > 0; count = next(batch.data(), batch.size())) {
        for (size_t i = 0; i < count; ++i)
            pass.take(batch[i]);
        if (pass.aborted()) return false;
        pass.offerImage();
    }
    pass.finish();
    return true;
}

bool renderXYColumns(const XYRenderSettings& settings, const XYColumnBatches& next, const XYRenderControl& control,
                     XYImage& image, int countingThreads) {
    XYPass pass(settings, control, image, countingThreads);
    if (!next) return true;
    std::vector<double> x(kXYBatchSize), y(kXYBatchSize), z(kXYBatchSize);
    std::vector<TimeValue> times(kXYBatchSize);
    for (;;) {
        XYColumnBatch batch{x.data(), y.data(), z.data(), times.data(), kXYBatchSize};
        const size_t count = next(batch);
        if (count == 0) break;
        pass.takeColumns(batch.x, batch.y, batch.z, ColumnTimes{batch.times, batch.firstTime.count, batch.period},
                         batch.pixels, count);
        if (pass.aborted()) {
            // What an aborted pass leaves holds every batch it took.
            pass.finishShared();
            return false;
        }
        pass.offerImage();
    }
    pass.finish();
    return true;
}

}  // namespace yev
