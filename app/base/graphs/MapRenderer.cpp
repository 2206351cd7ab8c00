/*
 * Turns a map mesh into an RGB picture by painting from far to near. A frame goes through
 * prepareFrame, buildPrimitives and orderScene, after which the draw methods append to one list of
 * steps in painting order, and playSteps rasterises that list with AGG. The list is compared with
 * the one of the frame before, so that an unchanged view redraws just the box the differing steps
 * cover. Large maps make their steps, and large boxes their pixels, in parts on worker threads
 * that share the members filled earlier in the frame. The kept picture is then copied to the
 * caller's pixels.
 */
#include "app/base/graphs/MapRenderer.h"

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/graphs/MapGraphSettings.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/settings/UserSettings.h"
#include "ecu/definition/Enumeration.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Var.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Gradient.h"
#include "framework/services/threads/Thread.h"

#include <agg_basics.h>
#include <agg_color_rgba.h>
#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgb.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_p.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

#include <sched.h>

using vorn::ColourRgba;

namespace {

agg::rgba8 aggColour(const ColourRgba& c) { return agg::rgba8(c.red, c.green, c.blue, c.alpha); }

}  // namespace

// A member of the renderer's state, so not file-local: a type of the
// anonymous namespace there draws -Wsubobject-linkage in a unity build.
namespace mapRendererSpans {

// The shade of a pixel as a plane over the triangle, turned into a colour
// through a 256-entry table: between entries i and i + 1 by the fraction
// rounded to 1/255, which the fine table holds ready, 256 colours for each
// i, as AGG's gradient of the two entries makes them.
class ShadeSpan {
public:
    using color_type = agg::rgba8;

    // There are 255 gaps between 256 entries and 256 colours for each gap, so the colour for gap i
    // and fraction k / 255 stands at i * 256 + k; gap 10 with k = 128 is entry 2688.
    static void fill(const std::array<ColourRgba, 256>& table, std::vector<ColourRgba>& fine) {
        fine.resize(255 * 256);
        for (unsigned i = 0; i < 255; ++i)
            for (unsigned k = 0; k < 256; ++k) {
                const agg::rgba8 c = aggColour(table[i]).gradient(aggColour(table[i + 1]), double(k) / 255.0);
                fine[i * 256 + k] = ColourRgba{c.r, c.g, c.b, c.a};
            }
    }

    // Solves shade = a * x + b * y + c through the three corners. With shades 0, 1 and 0.5 at
    // (0,0), (10,0) and (0,10), det is 100, a is 0.1, b is 0.05 and c is 0. Both tables are held
    // by pointer and must stay in place until the triangle is filled.
    void set(double x0, double y0, float s0, double x1, double y1, float s1, double x2, double y2, float s2,
             const std::array<ColourRgba, 256>* table, const ColourRgba* fine) {
        m_table = table;
        m_fine = fine;
        const double det = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
        // A triangle squeezed to a line has no plane, and dividing by its det would give huge or
        // undefined slopes; it takes the mean shade throughout.
        if (std::fabs(det) < 1e-12) {
            m_a = m_b = 0.0;
            m_c = (double(s0) + s1 + s2) / 3.0;
            return;
        }
        m_a = ((double(s1) - s0) * (y2 - y0) - (double(s2) - s0) * (y1 - y0)) / det;
        m_b = ((double(s2) - s0) * (x1 - x0) - (double(s1) - s0) * (x2 - x0)) / det;
        m_c = s0 - m_a * x0 - m_b * y0;
    }

    // Part of the interface AGG expects of a span generator; set has already done the work.
    void prepare() {}

    // The shade is taken at pixel centres, hence the half, and grows by the plane's x slope from
    // one pixel to the next.
    void generate(color_type* span, int x, int y, unsigned len) const {
        double s = m_a * (x + 0.5) + m_b * (y + 0.5) + m_c;
        for (unsigned i = 0; i < len; ++i, s += m_a) span[i] = lookup(s);
    }

    color_type lookup(double s) const {
        const double x = 255.0 * s;
        // Written as a negated comparison so that NaN takes the first entry too instead of
        // reaching the cast to int.
        if (!(x >= 0.0)) return aggColour((*m_table)[0]);
        // The last entry starts no gap, so the fine table has no colours for it; this also catches
        // shades above 1.
        if (x >= 255.0) return aggColour((*m_table)[255]);
        const int i = int(x);
        // A shade of 0.5 gives x = 127.5, so gap 127 and k = 128, which is fine entry 32640. As x
        // - i stays below 1, k is at most 255 and the index stays inside its gap.
        const unsigned k = agg::uround((x - i) * 255.0);  // as the gradient rounds it
        return aggColour(m_fine[std::size_t(i) * 256 + k]);
    }

private:
    const std::array<ColourRgba, 256>* m_table = nullptr;
    const ColourRgba* m_fine = nullptr;
    // The coefficients of the shade plane in window pixels: slope along x, slope along y, and the
    // shade at the origin.
    double m_a = 0.0, m_b = 0.0, m_c = 0.0;
};

}  // namespace mapRendererSpans

namespace {

// Stored by rows for column vectors. The last row puts -z into W, and after the division the near
// plane lies at depth -1 and the far plane at 1, so a larger depth means farther away; the
// painting order rests on this.
MapMatrix frustum(double left, double right, double bottom, double top, double nearPlane, double farPlane) {
    MapMatrix p;
    p.m = {float(2 * nearPlane / (right - left)), 0, float((right + left) / (right - left)), 0,
           0, float(2 * nearPlane / (top - bottom)), float((top + bottom) / (top - bottom)), 0,
           0, 0, float(-(farPlane + nearPlane) / (farPlane - nearPlane)), float(-2 * farPlane * nearPlane / (farPlane - nearPlane)),
           0, 0, -1, 0};
    return p;
}

// Unset keys sort farthest, so that a degenerate projection cannot break
// the ordering.
double sortKey(double depth) { return std::isnan(depth) ? std::numeric_limits<double>::infinity() : depth; }

// The cores this process may run on: more threads than that only queue
// for them.
int usableCores() {
    // The affinity mask counts the cores this process is allowed, which can be fewer than the
    // machine has.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    // hardware_concurrency may answer 0 when it does not know, so at least one core is assumed.
    return int(std::max(std::thread::hardware_concurrency(), 1u));
}

constexpr ColourRgba kOpaqueRed{255, 0, 0, 255};
constexpr ColourRgba kOpaqueWhite{255, 255, 255, 255};

}  // namespace

// One complete AGG pipeline. The stages refer to each other (pixels to buffer, base to pixels,
// stroke to path), so the order of these members is the order they must be built in. Each band has
// its own, because rasteriser, scanlines and path are overwritten by every shape.
struct MapRendererAgg::Agg {
    using PixelFormat = agg::pixfmt_rgb24;
    using Base = agg::renderer_base<PixelFormat>;

    agg::rendering_buffer buffer;
    PixelFormat pixels{buffer};
    Base base{pixels};
    agg::rasterizer_scanline_aa<> rasterizer;
    // The unpacked scanline serves the anti-aliased fills, the packed one the fills that treat
    // each touched pixel as fully covered.
    agg::scanline_u8 coverage;
    agg::scanline_p8 scanline;
    agg::path_storage path;
    agg::conv_stroke<agg::path_storage> stroke{path};
    agg::span_allocator<agg::rgba8> spans;
    mapRendererSpans::ShadeSpan shade;

    // Points the pipeline at a pixel block it does not own. It resets the clip box to the whole
    // block, so a caller that wants a smaller one sets it afterwards. The rasteriser clips in the
    // same window coordinates, which cuts shapes reaching outside the picture.
    void attach(uint8_t* data, int width, int height, int stride) {
        buffer.attach(data, unsigned(width), unsigned(height), stride);
        pixels.attach(buffer);
        base.attach(pixels);
        base.reset_clipping(true);
        rasterizer.clip_box(0, 0, width, height);
    }

    // The scanlines of the rasteriser's shape between the clip box's rows,
    // as the whole sweep would give them.
    template <class Scan, class Draw>
    void sweep(Scan& sl, Draw&& draw) {
        // Closes and sorts the outline; false means that it left no cells, as for a shape wholly
        // clipped away.
        if (!rasterizer.rewind_scanlines()) return;
        const int first = std::max(base.ymin(), rasterizer.min_y());
        const int last = std::min(base.ymax(), rasterizer.max_y());
        // Jumps straight to the first row wanted, so that a low band does not pay for sweeping the
        // rows above it.
        if (first > last || !rasterizer.navigate_scanline(first)) return;
        sl.reset(rasterizer.min_x(), rasterizer.max_x());
        while (rasterizer.sweep_scanline(sl)) {
            // Rows come in rising order, so the first one past the clip box ends the work.
            if (sl.y() > last) break;
            draw(sl);
        }
    }
    // Edge pixels are blended by how much of them the shape covers.
    void fillCoverage(const agg::rgba8& colour) {
        sweep(coverage, [&](const agg::scanline_u8& sl) { agg::render_scanline_aa_solid(sl, base, colour); });
    }
    // Coverage is ignored: a pixel the shape touches at all gets the colour at full cover, though
    // the colour's own alpha still blends.
    void fillWhole(const agg::rgba8& colour) {
        sweep(scanline, [&](const agg::scanline_p8& sl) { agg::render_scanline_bin_solid(sl, base, colour); });
    }
    // Takes its colours from the shade plane, so shade.set must have been called for this same
    // triangle.
    void fillShaded() {
        shade.prepare();
        sweep(scanline, [&](const agg::scanline_p8& sl) { agg::render_scanline_bin(sl, base, spans, shade); });
    }
    // Only loads the outline, replacing the shape before it; one of the fill methods must follow.
    void triangle(double ax, double ay, double bx, double by, double cx, double cy) {
        rasterizer.reset();
        rasterizer.move_to_d(ax, ay);
        rasterizer.line_to_d(bx, by);
        rasterizer.line_to_d(cx, cy);
        rasterizer.close_polygon();
    }
    // Loads the outline of a line drawn along path, which the caller has filled beforehand; like
    // triangle it draws nothing itself.
    void strokePath(double width) {
        stroke.width(width);
        rasterizer.reset();
        rasterizer.add_path(stroke);
    }
};

// The band workers: each waits for a frame's generation, draws its band
// and counts itself done. Started with the first frame that has more than
// one band, stopped and joined with the renderer.
class MapRendererAgg::BandWorkers {
public:
    using Task = void (MapRendererAgg::*)(int);

    // A worker keeps one part number for life, from 1 upwards; part 0 belongs to the thread that
    // calls run.
    class Worker : public vorn::Thread {
    public:
        Worker(BandWorkers& owner, int band) : vorn::Thread(vorn::String("Map bands")), m_owner(owner), m_band(band) {}
        // Joined in this destructor, while the members and the override that run uses still exist;
        // in the base class's destructor they would be gone.
        ~Worker() override { stopAndJoin(); }

    protected:
        void run() override {
            // The generation also starts at 0, so a fresh worker sleeps until the first job, while
            // one that gets going late still sees that the number has moved and takes the job up.
            uint64_t seen = 0;
            Task task = nullptr;
            for (;;) {
                {
                    std::unique_lock<std::mutex> lock(m_owner.mutex);
                    // The predicate is tested under the lock, so neither a spurious wake-up nor a
                    // job posted before the wait began can mislead the worker.
                    m_owner.wake.wait(lock, [&] { return !isRunning() || m_owner.generation != seen; });
                    if (!isRunning()) return;
                    seen = m_owner.generation;
                    // A job may have fewer parts than there are workers. With 3 parts, workers 1
                    // and 2 draw and are counted in pending; the others go back to sleep without
                    // touching the count.
                    if (m_band >= m_owner.bands) continue;
                    task = m_owner.task;
                }
                // An exception leaving the thread would end the process, so it is carried to the
                // caller of run, and the part still counts as done; otherwise that caller would
                // wait forever.
                std::exception_ptr failure;
                try {
                    (m_owner.renderer.*task)(m_band);
                } catch (...) {
                    failure = std::current_exception();
                }
                std::lock_guard<std::mutex> lock(m_owner.mutex);
                if (failure && !m_owner.failure) m_owner.failure = failure;
                // The last part to finish wakes the one thread that waits on done.
                if (--m_owner.pending == 0) m_owner.done.notify_one();
            }
        }
        // Taking the mutex keeps the notification from falling between a worker's test of its
        // predicate and its going to sleep.
        void stopRequest() override {
            std::lock_guard<std::mutex> lock(m_owner.mutex);
            m_owner.wake.notify_all();
        }

    private:
        BandWorkers& m_owner;
        int m_band;
    };

    // count includes the calling thread, so count - 1 workers are started. The loop stops at the
    // first thread that cannot be had, which leaves the part numbers without gaps.
    BandWorkers(MapRendererAgg& owner, int count) : renderer(owner) {
        for (int band = 1; band < count; ++band) {
            auto worker = std::make_unique<Worker>(*this, band);
            try {
                worker->start();
            } catch (const std::system_error&) {
                break;  // fewer threads: the bands are fewer
            }
            workers.push_back(std::move(worker));
        }
    }
    // The threads end here, before the mutex, the conditions and the counters they use are
    // destroyed.
    ~BandWorkers() {
        for (auto& w : workers) w->stopAndJoin();
    }
    // The greatest number of parts run can take: one for each worker and one for the caller.
    int capacity() const { return int(workers.size()) + 1; }

    // Parts 1 .. count - 1 of the job on the workers, part 0 here;
    // returns when all are done, with the first failure of any thrown
    // again here.
    void run(int count, Task job) {
        {
            // The job is posted in one locked step, so a worker sees its number, its size and its
            // method together. count must lie between 1 and capacity(): a part without a worker
            // would never be counted off, and the wait below would not end.
            std::lock_guard<std::mutex> lock(mutex);
            bands = count;
            pending = count - 1;
            task = job;
            failure = nullptr;
            ++generation;
        }
        wake.notify_all();
        std::exception_ptr own;
        try {
            (renderer.*job)(0);
        } catch (...) {
            own = std::current_exception();
        }
        std::unique_lock<std::mutex> lock(mutex);
        // Waits even when part 0 has failed, since the workers are still using the renderer's
        // lists.
        done.wait(lock, [&] { return pending == 0; });
        if (own) std::rethrow_exception(own);
        // Emptied as it is thrown, so that the exception object is not kept alive until the next
        // job.
        if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
    }

    MapRendererAgg& renderer;
    std::mutex mutex;
    std::condition_variable wake, done;
    // From here down to failure the fields are read and written under mutex. The generation tells
    // one job from the next, even when both have the same method and size.
    uint64_t generation = 0;
    int bands = 0;
    // Parts handed to workers and not yet finished; part 0 is not counted.
    int pending = 0;
    Task task = nullptr;
    std::exception_ptr failure;
    std::vector<std::unique_ptr<Worker>> workers;
};

// Matrices are stored by rows and act on column vectors, so in a * b the right-hand one is applied
// first.
MapMatrix MapMatrix::operator*(const MapMatrix& o) const {
    MapMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += (*this)(i, k) * o(k, j);
            r.m[std::size_t(i * 4 + j)] = s;
        }
    return r;
}

// Takes the point with a fourth coordinate of 1 and divides by W. A W of zero gives infinities or
// NaN instead of stopping; the visibility tests drop such points later and sortKey gives NaN a
// place in the order.
std::array<float, 3> MapMatrix::apply(float x, float y, float z) const {
    const float X = m[0] * x + m[1] * y + m[2] * z + m[3];
    const float Y = m[4] * x + m[5] * y + m[6] * z + m[7];
    const float Z = m[8] * x + m[9] * y + m[10] * z + m[11];
    const float W = m[12] * x + m[13] * y + m[14] * z + m[15];
    return {X / W, Y / W, Z / W};
}

MapRendererAgg::MapRendererAgg(MapGraphSettings& settings) : m_settings(settings), m_agg(std::make_unique<Agg>()) {}

MapRendererAgg::~MapRendererAgg() {
    m_workers.reset();  // joined before the states they draw with go
}

// The larger of the two distances picks the colour. Fractions of 0.1 and 0.2 fail the first test
// because of the 0.2 and pass the second, which gives yellow. The sign does not matter.
ColourRgba MapRendererAgg::ecuColour(double xFraction, double yFraction) {
    const double fx = std::fabs(xFraction), fy = std::fabs(yFraction);
    if (fx <= 0.125 && fy <= 0.125) return ColourRgba{0, 204, 0, 255};
    if (fx <= 0.25 && fy <= 0.25) return ColourRgba{204, 204, 0, 255};
    return ColourRgba{204, 0, 0, 255};
}

ColourRgba MapRendererAgg::contrastColour(const ColourRgba& c) {
    // The value is 255 minus the weighted brightness, so it is high for dark colours: white gives
    // 0 and is answered with black, pure red gives 178 and is answered with white.
    const int lightness = int(255.0 - (0.299 * c.red + 0.587 * c.green + 0.114 * c.blue));
    return lightness < 128 ? ColourRgba{0, 0, 0, 255} : kOpaqueWhite;
}

// Half the width and the full height of the marker in pixels: 10 and 30 at 100 percent, 15 and 45
// at 150. Integer division rounds down, so 125 percent gives 12 and 37.
std::pair<int, int> MapRendererAgg::ecuWedgeSize(int dpiPercent) { return {dpiPercent * 10 / 100, dpiPercent * 30 / 100}; }

// Maps model space to window pixels, while depth stays in the projection's own scale for sorting.
// Without a layout area the whole window is used, and its height must then not be zero.
MapMatrix MapRendererAgg::frameTransform(int width, int height) const {
    const bool placed = m_layoutArea.width > 0 && m_layoutArea.height > 0;
    const float left = placed ? float(m_layoutArea.x) : 0.0f;
    const float upper = placed ? float(m_layoutArea.y) : 0.0f;
    const float areaWidth = placed ? float(m_layoutArea.width) : float(width);
    const float areaHeight = placed ? float(m_layoutArea.height) : float(height);
    const double aspect = double(areaWidth / areaHeight);
    // A half angle of 15 degrees makes the vertical field of view 30 degrees at any window shape;
    // the horizontal one follows from the aspect.
    const double top = 1.0 * std::tan(15.0 * M_PI / 180.0);
    const double right = top * aspect;
    const MapMatrix perspective = frustum(-right, right, -top, top, 1.0, 500.0);

    // In a layout area the box as the default camera shows it (whatever the
    // user's camera) fits inside, so that it is whole at any window shape
    // and does not change size while it is turned.
    float fit = 1.0f;
    if (placed) {
        MapMatrix camera;
        // The rotation is stored by columns, so it is turned over while it is copied into the
        // upper left 3 by 3 part; the translation then fills the fourth column.
        const std::array<float, 9>& r = MapGraphSettings::defaultRotation();
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                camera.m[std::size_t(row * 4 + column)] = r[std::size_t(column * 3 + row)];
        const std::array<float, 3>& t = MapGraphSettings::defaultTranslation();
        camera.m[3] = t[0];
        camera.m[7] = t[1];
        camera.m[11] = t[2];
        const MapMatrix toClip = perspective * camera;
        const float hx = float(m_settings.rangeX) / 2, hy = float(m_settings.rangeY) / 2,
                    hz = float(m_settings.rangeZ) / 2;
        float extent = 0.0f;
        // The three bits of the number choose the signs of the corner: 5, binary 101, is +x, -y,
        // +z. The farthest reach from the centre in either direction is kept.
        for (int corner = 0; corner < 8; ++corner) {
            const std::array<float, 3> p =
                toClip.apply(corner & 1 ? hx : -hx, corner & 2 ? hy : -hy, corner & 4 ? hz : -hz);
            if (std::isfinite(p[0]) && std::isfinite(p[1]))
                extent = std::max({extent, std::abs(p[0]), std::abs(p[1])});
        }
        // The box is shrunk to fit but not enlarged: a reach of 1.25 gives a scale of 0.8, a reach
        // of 0.7 leaves it at 1.
        if (extent > 1.0f) fit = 1.0f / extent;
    }

    // The model matrix is stored by columns.
    MapMatrix model;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) model.m[std::size_t(r * 4 + c)] = m_settings.modelMatrix[std::size_t(c * 4 + r)];

    MapMatrix translation;
    translation.m[3] = m_settings.translation[0];
    translation.m[7] = m_settings.translation[1];
    translation.m[11] = m_settings.translation[2];

    // Moves the projection's -1 to 1 onto the area. For an area 800 wide starting at 100, with fit
    // 1, x = -1 lands on 100, 0 on 500 and 1 on 900. The y scale is negative because window rows
    // count downwards.
    MapMatrix viewport;
    viewport.m[0] = areaWidth / 2.0f * fit;
    viewport.m[3] = left + areaWidth / 2.0f;
    viewport.m[5] = -areaHeight / 2.0f * fit;
    viewport.m[7] = upper + areaHeight / 2.0f;
    // Read from right to left: turn the model, move it before the camera, project it, place it in
    // the window.
    return viewport * perspective * translation * model;
}

// Settles the options, colours, tables and transform the rest of the frame reads. It has to run
// before buildPrimitives, which projects with the transform and sizes its lists by the colour
// flags.
void MapRendererAgg::prepareFrame(int width, int height) {
    m_width = width;
    m_height = height;
    m_axesShown = m_settings.renderOption(kRenderShowAxes);
    m_colourShown = m_settings.renderOption(kRenderColour);
    // drawFace tests the state flag first. State alone paints each face in the colours of its four
    // vertices; state with gradient keeps those at the corners and shades the middle; without
    // state the whole face is flat or shaded.
    m_flatFill = m_gradientFill = m_stateColours = false;
    switch (m_settings.colourMode) {
        case kColourGraphSolid:
            m_flatFill = true;
            break;
        case kColourGraphState:
            m_flatFill = m_stateColours = true;
            break;
        case kColourGraphStateAndGradient:
            m_stateColours = m_gradientFill = true;
            break;
        default:
            m_gradientFill = true;
            break;
    }
    m_fillColour = m_settings.colour(kMapGraphFill);
    m_wireColour = m_settings.colour(m_colourShown ? kMapGraphWireframe : kMapGraphWireframeNoTexture);

    const vorn::Gradient& gradient = m_settings.gradient.gradient();
    for (int i = 0; i < 256; ++i) {
        ColourRgba c = gradient.colourAt(double(i) / 255.0);
        // Opaque whatever the gradient holds, so that a near face fully hides what was painted
        // behind it.
        c.alpha = 255;
        m_gradientTable[std::size_t(i)] = c;
    }
    // White to red, the first stop's bias at 0.4; built once.
    static const vorn::Gradient trail = [] {
        vorn::Gradient g{vorn::SmartColour(kOpaqueWhite), vorn::SmartColour(kOpaqueRed)};
        g.setStopBias(0, 0.4);
        return g;
    }();
    for (int i = 0; i < 256; ++i) {
        ColourRgba c = trail.colourAt(double(i) / 255.0);
        c.alpha = 255;
        m_trailTable[std::size_t(i)] = c;
    }
    // The fine tables follow their tables; most frames keep both.
    if (m_gradientFine.empty() || m_gradientTable != m_fineGradientFrom) {
        mapRendererSpans::ShadeSpan::fill(m_gradientTable, m_gradientFine);
        m_fineGradientFrom = m_gradientTable;
        // Stays set until render has drawn with the new colours, so a change noticed while a scene
        // is built without being drawn is not forgotten.
        m_tablesChanged = true;
    }
    if (m_trailFine.empty() || m_trailTable != m_fineTrailFrom) {
        mapRendererSpans::ShadeSpan::fill(m_trailTable, m_trailFine);
        m_fineTrailFrom = m_trailTable;
        m_tablesChanged = true;
    }
    m_trailsShown = trailsShown(m_settings.trailMode);
    m_trailsOnFill = m_trailsShown && m_settings.renderOption(kRenderTrailsOnFill);
    // Trails appear in one place at a time: in the fill when that option is on, otherwise on the
    // wires.
    m_trailsOnWire = m_trailsShown && !m_trailsOnFill;
    m_transform = frameTransform(width, height);
}

// Leaves the primitives in building order; orderScene has to follow before drawPrimitives can use
// them.
void MapRendererAgg::buildScene(int width, int height) {
    prepareFrame(width, height);
    buildPrimitives();
}

// Lays the primitives out as faces, then edges along the rows, edges along the columns and last
// the marker. Edges find their faces by index and read their depths, so the faces must come first.
// A mesh of 3 rows and 4 columns gives 6 faces, 9 and 8 edges, 23 in all without the marker.
void MapRendererAgg::buildPrimitives() {
    const MapMeshAgg* mesh = m_mesh;
    const int R = mesh ? int(mesh->rows()) : 0;
    const int C = mesh ? int(mesh->columns()) : 0;
    const bool meshEmpty = !mesh || mesh->empty();

    m_ecuShown = !meshEmpty && m_settings.ecuConnected && m_settings.renderOption(kRenderShowEcuPosition);
    if (m_ecuShown) {
        // The ECU's site is in the source's columns and rows: swapped first,
        // then mirrored in the shown model's counts; mesh rows run upwards.
        double x = m_settings.ecuXIndex + m_settings.ecuXFraction;
        double y = m_settings.ecuYIndex + m_settings.ecuYFraction;
        const uint32_t o = m_settings.orientation;
        if (o & kModelOrientSwapped) std::swap(x, y);
        if (o & kModelOrientInvertX) x = C - 1 - x;
        // Mesh rows already run against model rows, so the flip is needed when the model is not
        // inverted, and an inverted one cancels it. With 5 rows, site 1.25 becomes 2.75.
        if (!(o & kModelOrientInvertY)) y = R - 1 - y;
        m_ecuPoint = mesh->surfacePoint(float(x), float(y));
        m_ecuWindow = m_transform.apply(m_ecuPoint.x, m_ecuPoint.y, m_ecuPoint.z);
    }

    const std::size_t vertexCount = meshEmpty ? 0 : std::size_t(R) * std::size_t(C);
    m_projected.resize(vertexCount);
    m_projectedBase.resize(vertexCount);
    m_shade.resize(vertexCount);
    m_selected.resize(vertexCount);
    if (m_stateColours) m_stateColour.resize(vertexCount);
    // The test for no vertices matters: with zero rows, R - 1 would turn into a huge unsigned
    // number.
    const std::size_t faces = vertexCount ? std::size_t(R - 1) * std::size_t(C - 1) : 0;
    const std::size_t rowEdges = vertexCount ? std::size_t(R) * std::size_t(C - 1) : 0;
    const std::size_t columnEdges = vertexCount ? std::size_t(C) * std::size_t(R - 1) : 0;
    const std::size_t count = faces + rowEdges + columnEdges + (m_ecuShown ? 1 : 0);
    m_primitives.resize(count);
    m_drawOrder.resize(count);
    // The lists have been cut to nothing by now, so no primitives of an earlier mesh remain to be
    // drawn.
    if (!vertexCount) return;

    IMetaObjectModel* model = mesh->model();
    const auto& vertices = mesh->vertices();
    // The mesh is projected again only where the camera, the window or a
    // vertex moved.
    const bool sameView = m_projectedFrom.size() == vertexCount && m_projectedTransform.m == m_transform.m;
    m_projectedFrom.resize(vertexCount);
    m_projectedTransform = m_transform;
    for (std::size_t k = 0; k < vertexCount; ++k) {
        const MapVertex& v = vertices[k];
        MapPoint& from = m_projectedFrom[k];
        if (!sameView || from.x != v.x || from.y != v.y || from.z != v.z) {
            m_projected[k] = m_transform.apply(v.x, v.y, v.z);
            // The foot of the vertex, at height 0, moves only with the view or the site. A change
            // of value alone therefore leaves it as it was, and with it the depths of faces and
            // edges.
            if (!sameView || from.x != v.x || from.y != v.y) m_projectedBase[k] = m_transform.apply(v.x, v.y, 0.0f);
            from = MapPoint{v.x, v.y, v.z};
        }
        m_shade[k] = m_trailsOnFill ? v.trail : v.shade;
        // Vertices are stored row by row: with 4 columns, vertex 6 is column 2 of row 1.
        const int column = int(k % std::size_t(C));
        const int row = int(k / std::size_t(C));
        m_selected[k] = siteSelected(column, row) ? 1 : 0;
        if (m_stateColours)
            m_stateColour[k] = vorn::unpackRgba(appSettings().user.stateColour(model ? model->cellStatus(mesh->modelIndex(column, row)) : 7));
    }

    auto faceIndex = [C](int r, int c) { return int32_t(r * (C - 1) + c); };
    auto vertexIndex = [C](int r, int c) { return int32_t(r * C + c); };
    // Depth is taken at the foot and not at the surface, so that the height of a peak does not
    // change the order in which faces are painted.
    auto baseDepth = [this](int32_t k) { return double(m_projectedBase[std::size_t(k)][2]); };
    std::size_t n = 0;
    for (int r = 0; r + 1 < R; ++r)
        for (int c = 0; c + 1 < C; ++c) {
            MapPrimitive& p = m_primitives[n++];
            p.kind = kPrimitiveFace;
            // The corners go round the face in order; drawFace depends on this when it pairs
            // neighbours into triangles.
            p.a = vertexIndex(r, c);
            p.b = vertexIndex(r, c + 1);
            p.c = vertexIndex(r + 1, c + 1);
            p.d = vertexIndex(r + 1, c);
            // A face sorts by its farthest corner.
            p.depth = sortKey(std::max({baseDepth(p.a), baseDepth(p.b), baseDepth(p.c), baseDepth(p.d)}));
        }
    // An edge goes just in front of the nearer of its faces, so it is painted after both and
    // neither covers it. Between faces at 0.98 and 0.97 its key is 0.97 less 1e-15. Depths start
    // out as floats, which near 1 lie about 6e-8 apart, so such a small step does not overtake
    // another face.
    auto edgeDepth = [this, &baseDepth](const MapPrimitive& e) {
        if (e.c < 0) return sortKey(std::max(baseDepth(e.a), baseDepth(e.b)));  // a map of one row or column
        double depth = m_primitives[std::size_t(e.c)].depth;
        if (e.d >= 0) depth = std::min(depth, m_primitives[std::size_t(e.d)].depth);
        return depth - 1e-15;
    };
    for (int r = 0; r < R; ++r)
        for (int c = 0; c + 1 < C; ++c) {
            MapPrimitive& p = m_primitives[n++];
            p.kind = kPrimitiveEdge;
            p.a = vertexIndex(r, c);
            p.b = vertexIndex(r, c + 1);
            // Here c and d are the faces on either side of the edge, -1 for none, and c is filled
            // first because edgeDepth takes a negative c to mean no face at all. With 5 rows, the
            // edges of row 2 lie between face rows 2 and 1, while those of row 4 have just face
            // row 3.
            if (R == 1) {
                p.c = p.d = -1;
            } else if (r == R - 1) {
                p.c = faceIndex(R - 2, c);
                p.d = -1;
            } else {
                p.c = faceIndex(r, c);
                p.d = r > 0 ? faceIndex(r - 1, c) : -1;
            }
            p.depth = edgeDepth(p);
        }
    for (int c = 0; c < C; ++c)
        for (int r = 0; r + 1 < R; ++r) {
            MapPrimitive& p = m_primitives[n++];
            p.kind = kPrimitiveEdge;
            p.a = vertexIndex(r, c);
            p.b = vertexIndex(r + 1, c);
            // The same rule turned by a quarter: the faces are now to the right and to the left of
            // the edge, and the last column has just the left one.
            if (C == 1) {
                p.c = p.d = -1;
            } else if (c == C - 1) {
                p.c = faceIndex(r, C - 2);
                p.d = -1;
            } else {
                p.c = faceIndex(r, c);
                p.d = c > 0 ? faceIndex(r, c - 1) : -1;
            }
            p.depth = edgeDepth(p);
        }
    if (m_ecuShown) {
        MapPrimitive& p = m_primitives[n++];
        p.kind = kPrimitiveMarker;
        p.a = p.b = p.c = p.d = -1;
        // The marker sorts by its real point on the surface, not by a foot, so nearer faces can
        // cover it.
        p.depth = sortKey(m_ecuWindow[2]);
    }
}

void MapRendererAgg::sortScene() {
    // The keys are sorted beside their indices rather than looked up
    // through them: the sort makes the same comparisons and moves on either,
    // so the order (of equal keys too) is the same, without a load from the
    // primitives for every comparison.
    m_sortItems.resize(m_primitives.size());
    for (std::size_t i = 0; i < m_primitives.size(); ++i) m_sortItems[i] = SortItem{m_primitives[i].depth, uint32_t(i)};
    // Greatest depth first, so that nearer primitives are painted over farther ones.
    std::sort(m_sortItems.begin(), m_sortItems.end(), [](const SortItem& a, const SortItem& b) { return a.depth > b.depth; });
    for (std::size_t i = 0; i < m_drawOrder.size(); ++i) m_drawOrder[i] = m_sortItems[i].index;
    // Kept so that orderScene can tell whether the next frame needs a sort at all.
    m_sortedKeys.resize(m_primitives.size());
    for (std::size_t i = 0; i < m_primitives.size(); ++i) m_sortedKeys[i] = m_primitives[i].depth;
}

void MapRendererAgg::orderScene() {
    // The sort is a function of the keys in their order alone, so keys
    // equal to the last sort's, bit for bit, give its order again: only a
    // moved camera, a resized window or a moved ECU site sorts anew.
    bool same = m_sortedKeys.size() == m_primitives.size() && m_drawOrder.size() == m_primitives.size();
    for (std::size_t i = 0; same && i < m_primitives.size(); ++i)
        same = std::memcmp(&m_sortedKeys[i], &m_primitives[i].depth, sizeof(double)) == 0;
    if (!same) sortScene();
}

// The selection is held in the source model's indices, so the mesh site is turned into an index of
// the shown model and that into one of the source. A site without a source counts as not selected.
bool MapRendererAgg::siteSelected(int column, int row) const {
    if (!m_mesh || !m_mesh->model()) return false;
    const vorn::ModelIndex source = m_mesh->model()->mapToSource(m_mesh->modelIndex(column, row));
    return !source.isInvalid() && m_settings.selection.contains(source);
}

// The share of a percentage change that the site takes, looked up the same way as siteSelected; 0
// where there is no model or no source site, which keeps the site out of the preview.
float MapRendererAgg::siteWeight(int column, int row) const {
    if (!m_mesh || !m_mesh->model()) return 0.0f;
    const vorn::ModelIndex source = m_mesh->model()->mapToSource(m_mesh->modelIndex(column, row));
    if (source.isInvalid()) return 0.0f;
    return m_settings.selection.weightAt(source.row(), source.column());
}

void MapRendererAgg::render(const MapFrame& frame) {
    // A window without a client area has nothing to show (and no aspect).
    if (frame.width <= 0 || frame.height <= 0 || !frame.pixels) return;
    buildScene(frame.width, frame.height);
    // Set before any drawing, since the marker and the axis labels take their sizes from it.
    m_dpiPercent = frame.dpiPercent;
    // Until the frame is drawn the kept picture is not this frame's last
    // steps' (a frame that fails on the way leaves it for a whole redraw).
    const bool pictureKept = m_pictureKept;
    m_pictureKept = false;
    m_steps.swap(m_lastSteps);
    // The list of the frame before last keeps its length for the join of
    // the runs, which then copies into place rather than growing a list.
    m_joinedSteps.swap(m_steps);
    m_steps.clear();
    m_texts.clear();
    m_occupied.clear();
    // The surface covers the axes.
    if (m_axesShown && m_axisMetrics && m_mesh && !m_mesh->empty()) drawAxes();
    // Comes after the axes because steps are painted in list order, and before drawPrimitives,
    // which walks the order made here.
    orderScene();
    drawPrimitives();
    // Again, faint, so that it shows through the surface.
    if (m_ecuShown) drawMarker(80, m_steps);
    // These two come last so that they lie on top of the surface.
    drawRangeMarks();
    if (m_settings.percentChangeActive) drawPreview();

    // The kept picture stands where the window and the camera did not
    // change; then only what the changed steps cover is drawn again.
    const ColourRgba background = m_settings.colour(kMapGraphBackground);
    const MapPixelBox whole{0, 0, frame.width - 1, frame.height - 1};
    MapPixelBox box = whole;
    // Both lists hold any frame's steps without growing again.
    if (m_lastSteps.capacity() < m_steps.capacity()) m_lastSteps.reserve(m_steps.capacity());
    // The steps name their colour table, not its colours: a new table
    // draws everything.
    if (pictureKept && !m_tablesChanged && m_pictureWidth == frame.width && m_pictureHeight == frame.height &&
        m_pictureBackground == background && m_pictureTransform.m == m_transform.m) {
        // This box may reach far outside the window, or stand for everything; the next lines cut
        // it down to pixels that exist.
        box = changedBox();
        box.left = std::max(box.left, 0);
        box.top = std::max(box.top, 0);
        box.right = std::min(box.right, whole.right);
        box.bottom = std::min(box.bottom, whole.bottom);
    }
    // Three bytes a pixel with no padding between rows. At an unchanged size this keeps the old
    // pixels, on which a partial redraw relies; at another size the whole window is drawn.
    m_picture.resize(std::size_t(frame.width) * std::size_t(frame.height) * 3);
    m_pictureBackground = background;
    m_pictureTransform = m_transform;
    m_pictureWidth = frame.width;
    m_pictureHeight = frame.height;
    m_tablesChanged = false;
    m_redrawn = box;
    if (!box.empty()) {
        startWorkers();
        // Bands of at least 32 rows: below that the shared steps cost more
        // than the rows save.
        const int rows = box.bottom - box.top + 1;
        // 200 rows allow 6 bands, or 4 when there are just 4 threads to draw them; 20 rows give 0,
        // which is raised to 1.
        const int bands = std::clamp(rows / 32, 1, m_workers->capacity());
        while (int(m_bandAgg.size()) < bands) m_bandAgg.push_back(std::make_unique<Agg>());
        m_bandBoxes.resize(std::size_t(bands));
        // The surface gathers in the middle rows: bands are cut at equal
        // shares of the pixels the steps' boxes cover in each row, with a
        // little for every step a row starts anew.
        m_rowWork.assign(std::size_t(rows) + 1, 0);
        for (const MapDrawStep& step : m_steps) {
            const int top = std::max(step.top, box.top), bottom = std::min(step.bottom, box.bottom);
            const int width = std::min(step.right, box.right) - std::max(step.left, box.left) + 1;
            if (top > bottom || width <= 0) continue;
            // Marks only where the step begins and ends; the running sum below gives the load of
            // each row. A step 10 pixels wide over rows 2 to 4 adds 26 at row 2 and takes it off
            // at row 5, which is why the list has one entry more than there are rows.
            m_rowWork[std::size_t(top - box.top)] += width + 16;
            m_rowWork[std::size_t(bottom - box.top + 1)] -= width + 16;
        }
        int64_t total = 0, running = 0;
        // The extra 1 gives an empty row some weight as well, for its background still has to be
        // cleared.
        for (int r = 0; r < rows; ++r) total += (running += m_rowWork[std::size_t(r)]) + 1;
        int row = box.top;
        running = 0;
        int64_t done = 0;
        for (int k = 0; k < bands; ++k) {
            MapPixelBox& band = m_bandBoxes[std::size_t(k)];
            band = box;
            band.top = row;
            // With a total of 900 and 3 bands, the first ends once 300 is reached and the second
            // at 600; the last takes whatever rows remain, so none is left out. A single heavy row
            // can pass two goals at once, and the band after it is then empty, which drawBand
            // skips.
            const int64_t goal = total * (k + 1) / bands;
            while (row <= box.bottom && (k == bands - 1 || done < goal)) {
                done += (running += m_rowWork[std::size_t(row - box.top)]) + 1;
                ++row;
            }
            band.bottom = row - 1;
        }
        if (bands == 1)
            drawBand(0);
        else
            m_workers->run(bands, &MapRendererAgg::drawBand);
    }
    // Set after the last band has finished: an exception on the way here leaves it false, and the
    // next frame then draws the whole window.
    m_pictureKept = true;
    // The whole picture is copied, not just the redrawn box, and row by row because the caller's
    // stride may differ from the width times three.
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(frame.pixels + std::ptrdiff_t(y) * frame.stride,
                    m_picture.data() + std::size_t(y) * std::size_t(frame.width) * 3, std::size_t(frame.width) * 3);
}

void MapRendererAgg::startWorkers() {
    if (m_workers) return;
    // At most 8 threads, no more than the usable cores and no fewer than 1. A limit of 16 on 6
    // cores gives 6, of which one is the calling thread.
    m_workers = std::make_unique<BandWorkers>(*this, std::clamp(m_threadLimit, 1, std::min(usableCores(), 8)));
}

void MapRendererAgg::setThreadLimit(int threads) {
    // Zero and negative limits count as 1, which means that the calling thread does the drawing
    // alone.
    m_threadLimit = std::max(threads, 1);
    m_workers.reset();  // started again with the next frame that needs them
}

// Writes nowhere but to out, so several threads can call it at once, each with a list of its own.
void MapRendererAgg::drawPrimitive(const MapPrimitive& p, Steps& out) const {
    switch (p.kind) {
        case kPrimitiveFace:
            drawFace(p, out);
            break;
        case kPrimitiveEdge:
            drawEdge(p, out);
            break;
        default:
            drawMarker(255, out);
            break;
    }
}

void MapRendererAgg::drawPrimitives() {
    // A large map's steps are made in runs of the painting order, a run a
    // thread, and joined in that order: the list is the one a single pass
    // makes. A small one is not worth waking the threads for.
    constexpr std::size_t kPrimitivesPerRun = 1024;
    const std::size_t count = m_drawOrder.size();
    int runs = 1;
    if (count >= 2 * kPrimitivesPerRun) {
        startWorkers();
        // Each run gets at least 1024 primitives: 5000 of them make 4 runs, or fewer when there
        // are fewer threads.
        runs = int(std::min<std::size_t>(std::size_t(m_workers->capacity()), count / kPrimitivesPerRun));
    }
    if (runs <= 1) {
        for (uint32_t index : m_drawOrder) drawPrimitive(m_primitives[index], m_steps);
        return;
    }
    // The lists are kept from frame to frame and not shrunk, so that their memory is used again.
    if (int(m_runSteps.size()) < runs) m_runSteps.resize(std::size_t(runs));
    m_runs = runs;
    m_workers->run(runs, &MapRendererAgg::drawRun);
    // Each run is copied to its place after the steps before it (the axes'),
    // a run a thread.
    m_runOffsets.resize(std::size_t(runs) + 1);
    // Each offset is the sum of the lengths before it: 10 axis steps followed by runs of 100 and
    // 120 give 10, 110 and 230, the last being the joined length.
    m_runOffsets[0] = m_steps.size();
    for (int k = 0; k < runs; ++k)
        m_runOffsets[std::size_t(k) + 1] = m_runOffsets[std::size_t(k)] + m_runSteps[std::size_t(k)].size();
    // Brought to full length before the threads start, so that they write into separate ranges of
    // a list that no longer moves.
    m_joinedSteps.resize(m_runOffsets.back());
    std::copy(m_steps.begin(), m_steps.end(), m_joinedSteps.begin());
    m_workers->run(runs, &MapRendererAgg::joinRun);
    m_steps.swap(m_joinedSteps);
}

void MapRendererAgg::joinRun(int run) {
    const Steps& steps = m_runSteps[std::size_t(run)];
    std::copy(steps.begin(), steps.end(), m_joinedSteps.begin() + std::ptrdiff_t(m_runOffsets[std::size_t(run)]));
}

// Takes an equal slice of the painting order. The end of one run is computed like the start of the
// next, so there are no gaps or overlaps: 10 primitives in 3 runs are 0 to 2, 3 to 5 and 6 to 9.
void MapRendererAgg::drawRun(int run) {
    Steps& out = m_runSteps[std::size_t(run)];
    out.clear();
    const std::size_t count = m_drawOrder.size();
    const std::size_t first = count * std::size_t(run) / std::size_t(m_runs);
    const std::size_t last = count * std::size_t(run + 1) / std::size_t(m_runs);
    for (std::size_t i = first; i < last; ++i) drawPrimitive(m_primitives[m_drawOrder[i]], out);
}

// Draws the faces straight into the caller's pixels in building order, with neither sorting nor
// threads nor the kept picture. It uses the projected points, the fill colour and the window size
// of the scene built last, so buildScene must have run for this frame's size.
void MapRendererAgg::fillFacesOnly(const MapFrame& frame) {
    Agg& g = *m_agg;
    g.attach(frame.pixels, frame.width, frame.height, frame.stride);
    g.base.clear(aggColour(m_settings.colour(kMapGraphBackground)));
    const agg::rgba8 fill = aggColour(m_fillColour);
    for (const MapPrimitive& p : m_primitives) {
        if (p.kind != kPrimitiveFace) continue;
        const auto& q0 = m_projected[std::size_t(p.a)];
        const auto& q1 = m_projected[std::size_t(p.b)];
        const auto& q2 = m_projected[std::size_t(p.c)];
        const auto& q3 = m_projected[std::size_t(p.d)];
        const Corner c0{q0[0], q0[1], 0}, c1{q1[0], q1[1], 0}, c2{q2[0], q2[1], 0}, c3{q3[0], q3[1], 0};
        const Corner mid{(c0.x + c1.x + c2.x + c3.x) / 4, (c0.y + c1.y + c2.y + c3.y) / 4, 0};
        // Each side of the face forms a triangle with the centre.
        const Corner* corners[4][2] = {{&c0, &c1}, {&c1, &c2}, {&c2, &c3}, {&c3, &c0}};
        for (const auto& t : corners) {
            if (!triangleVisible(*t[0], *t[1], mid)) continue;
            g.triangle(t[0]->x, t[0]->y, t[1]->x, t[1]->y, mid.x, mid.y);
            agg::render_scanlines_aa_solid(g.rasterizer, g.coverage, g.base, fill);
            agg::render_scanlines_bin_solid(g.rasterizer, g.scanline, g.base, fill);
        }
    }
}

// Tests the box around the triangle, so one that merely passes near a corner of the window may be
// kept; the rasteriser then clips it.
bool MapRendererAgg::triangleVisible(const Corner& a, const Corner& b, const Corner& c) const {
    const double minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    const double minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
    // The comparisons are negated so that NaN fails them. They also bound the coordinates before
    // the casts to int below.
    if (!(minX >= -1000.0) || !(minY >= -1000.0) || !(maxX <= m_width + 1000.0) || !(maxY <= m_height + 1000.0))
        return false;
    // Rounded down and not towards zero, so that -0.5 becomes pixel -1, outside the window,
    // instead of pixel 0.
    const int x0 = int(std::floor(minX)), x1 = int(std::floor(maxX));
    const int y0 = int(std::floor(minY)), y1 = int(std::floor(maxY));
    // Triangles larger than the window are dropped as well.
    if (x1 - x0 > m_width || y1 - y0 > m_height) return false;
    return x1 >= 0 && y1 >= 0 && x0 < m_width && y0 < m_height;
}

// Like triangleVisible but with a wider margin and no limit on length, since an axis or a wire may
// well cross the whole window. NaN and infinities fail here too.
bool MapRendererAgg::segmentVisible(double ax, double ay, double bx, double by) const {
    const double minX = std::min(ax, bx), maxX = std::max(ax, bx);
    const double minY = std::min(ay, by), maxY = std::max(ay, by);
    if (!(minX >= -5000.0) || !(minY >= -5000.0) || !(maxX <= m_width + 5000.0) || !(maxY <= m_height + 5000.0))
        return false;
    return maxX >= 0 && maxY >= 0 && minX < m_width && minY < m_height;
}

namespace {

// The pixels a shape between those coordinates can touch, with a margin
// for its anti-aliased rim; the coordinates are known to be finite.
MapPixelBox stepBox(double minX, double minY, double maxX, double maxY, double margin) {
    // Limited before the cast, because converting a double that does not fit an int is undefined.
    auto pixel = [](double v) { return int(std::clamp(v, -1e9, 1e9)); };
    return MapPixelBox{pixel(std::floor(minX - margin)), pixel(std::floor(minY - margin)),
                       pixel(std::ceil(maxX + margin)), pixel(std::ceil(maxY + margin))};
}

void setBox(MapDrawStep& step, const MapPixelBox& box) {
    step.left = box.left;
    step.top = box.top;
    step.right = box.right;
    step.bottom = box.bottom;
}

}  // namespace

void MapRendererAgg::flatTriangle(const Corner& a, const Corner& b, const Corner& c, const ColourRgba& colour,
                                  Steps& out) const {
    if (!triangleVisible(a, b, c)) return;
    MapDrawStep& step = out.emplace_back();
    step.kind = MapDrawStep::kFlat;
    step.colour = colour;
    step.ax = a.x, step.ay = a.y, step.bx = b.x, step.by = b.y, step.cx = c.x, step.cy = c.y;
    setBox(step, stepBox(std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}),
                         std::max({a.y, b.y, c.y}), 1.0));
}

void MapRendererAgg::gradientTriangle(const Corner& a, const Corner& b, const Corner& c, Steps& out) const {
    if (!triangleVisible(a, b, c)) return;
    MapDrawStep& step = out.emplace_back();
    step.kind = MapDrawStep::kShaded;
    // Must be the same choice buildPrimitives made when it filled the shades, or trail values
    // would be looked up in the value gradient.
    step.trailTable = m_trailsOnFill ? 1 : 0;
    step.ax = a.x, step.ay = a.y, step.bx = b.x, step.by = b.y, step.cx = c.x, step.cy = c.y;
    step.sa = a.shade, step.sb = b.shade, step.sc = c.shade;
    setBox(step, stepBox(std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}),
                         std::max({a.y, b.y, c.y}), 1.0));
}

void MapRendererAgg::line(double ax, double ay, double bx, double by, double width, const ColourRgba& colour,
                          Steps& out) {
    // Ends the visibility tests let through are finite; a step with any
    // other is not drawn (its stroke could not be either).
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return;
    MapDrawStep& step = out.emplace_back();
    step.kind = MapDrawStep::kLine;
    step.colour = colour;
    step.ax = ax, step.ay = ay, step.bx = bx, step.by = by;
    step.width = width;
    // The stroke reaches half its width to each side, so the full width and two pixels more cover
    // it together with its soft rim. A box that is too small would leave stale pixels in a partial
    // redraw.
    setBox(step, stepBox(std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by), width + 2.0));
}

// Reads the shared list and writes through g alone, so that bands can play the same steps at the
// same time, each into its own rows.
void MapRendererAgg::playSteps(Agg& g, const MapPixelBox& clip) const {
    g.base.clip_box(clip.left, clip.top, clip.right, clip.bottom);
    for (const MapDrawStep& step : m_steps) {
        // Most of the saving of a small redraw lies here: a step whose box misses the clip box
        // costs four comparisons.
        if (step.right < clip.left || step.left > clip.right || step.bottom < clip.top || step.top > clip.bottom)
            continue;
        const agg::rgba8 colour = aggColour(step.colour);
        switch (step.kind) {
            case MapDrawStep::kFlat:
                g.triangle(step.ax, step.ay, step.bx, step.by, step.cx, step.cy);
                // The covering pass fills every pixel the anti-aliased one
                // touches, closing the seams anti-aliasing leaves between
                // neighbours; over an opaque colour it leaves nothing of
                // the first pass, which is then skipped.
                if (colour.a != 255) g.fillCoverage(colour);
                g.fillWhole(colour);
                break;
            case MapDrawStep::kShaded:
                g.triangle(step.ax, step.ay, step.bx, step.by, step.cx, step.cy);
                // The table is picked at this point from the flag in the step. The shade plane
                // must be set before fillShaded asks it for colours.
                g.shade.set(step.ax, step.ay, step.sa, step.bx, step.by, step.sb, step.cx, step.cy, step.sc,
                            step.trailTable ? &m_trailTable : &m_gradientTable,
                            step.trailTable ? m_trailFine.data() : m_gradientFine.data());
                g.fillShaded();
                break;
            case MapDrawStep::kLine:
                // The path would otherwise still hold the line of the step before.
                g.path.remove_all();
                g.path.move_to(step.ax, step.ay);
                g.path.line_to(step.bx, step.by);
                g.strokePath(step.width);
                g.fillCoverage(colour);
                break;
            case MapDrawStep::kWedge:
                g.triangle(step.ax, step.ay, step.bx, step.by, step.cx, step.cy);
                g.fillCoverage(colour);
                break;
            case MapDrawStep::kOutline:
                g.path.remove_all();
                g.path.move_to(step.ax, step.ay);
                g.path.line_to(step.bx, step.by);
                g.path.line_to(step.cx, step.cy);
                g.path.close_polygon();
                g.strokePath(step.width);
                g.fillCoverage(colour);
                break;
            default:
                // For a bar the step's box is the shape itself, with all four edges included, and
                // not an estimate with a margin.
                g.base.copy_bar(step.left, step.top, step.right, step.bottom, colour);
                break;
        }
    }
}

void MapRendererAgg::drawBand(int band) {
    const MapPixelBox& box = m_bandBoxes[std::size_t(band)];
    if (box.empty()) return;
    Agg& g = *m_bandAgg[std::size_t(band)];
    // Attached to the whole picture and not to the band's rows, so the steps' window coordinates
    // hold unchanged; the clip box, set afterwards because attach resets it, keeps the band to its
    // rows.
    g.attach(m_picture.data(), m_width, m_height, m_width * 3);
    g.base.clip_box(box.left, box.top, box.right, box.bottom);
    // Old pixels have to go before the steps are played again, or translucent colours and soft
    // rims would add up over them.
    g.base.copy_bar(box.left, box.top, box.right, box.bottom, aggColour(m_pictureBackground));
    playSteps(g, box);
}

MapPixelBox MapRendererAgg::changedBox() const {
    // The steps of both frames are matched in order; a step left unmatched
    // in either is redrawn with all that its box touches. Matched steps
    // keep their order, so every pixel outside the boxes sees the same
    // steps in the same order as before.
    MapPixelBox box;
    auto boxOf = [](const MapDrawStep& s) { return MapPixelBox{s.left, s.top, s.right, s.bottom}; };
    const std::vector<MapDrawStep>& a = m_lastSteps;
    const std::vector<MapDrawStep>& b = m_steps;
    constexpr std::size_t kLookAhead = 64;
    // Past this many unmatched steps the search costs more than drawing
    // the whole window.
    const std::size_t limit = std::max<std::size_t>(256, b.size() / 16);
    std::size_t unmatched = 0;
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // Larger than any window, which render cuts down to the whole of it.
        if (unmatched > limit) return MapPixelBox{-1000000000, -1000000000, 1000000000, 1000000000};
        if (a[i] == b[j]) {
            ++i, ++j;
            continue;
        }
        // The nearest step ahead in either list that matches the other's.
        std::size_t skipA = kLookAhead + 1, skipB = kLookAhead + 1;
        for (std::size_t k = 1; k <= kLookAhead && i + k < a.size(); ++k)
            if (a[i + k] == b[j]) {
                skipA = k;
                break;
            }
        for (std::size_t k = 1; k <= kLookAhead && j + k < b.size(); ++k)
            if (b[j + k] == a[i]) {
                skipB = k;
                break;
            }
        // The shorter skip wins, so that as little as possible is redrawn. If A B C becomes A X B
        // C, the mismatch of B and X finds B one step ahead in the new list; X alone is added to
        // the box and the rest matches again.
        if (skipA <= kLookAhead && skipA <= skipB) {
            for (std::size_t k = 0; k < skipA; ++k) box.add(boxOf(a[i + k]));
            i += skipA;
            unmatched += skipA;
        } else if (skipB <= kLookAhead) {
            for (std::size_t k = 0; k < skipB; ++k) box.add(boxOf(b[j + k]));
            j += skipB;
            unmatched += skipB;
        } else {
            // Neither step turns up ahead, so one was replaced by the other: the old box must be
            // redrawn to remove it and the new one to show it.
            box.add(boxOf(a[i++]));
            box.add(boxOf(b[j++]));
            unmatched += 2;
        }
    }
    // What is left at the end of either list has no partner and is added as it stands.
    for (; i < a.size(); ++i) box.add(boxOf(a[i]));
    for (; j < b.size(); ++j) box.add(boxOf(b[j]));
    return box;
}

// Splits the face in window space around its centre P4. P0 to P3 are the corners in order, P5 to
// P8 the middles of the sides that start at P0 to P3. Positions and shades are plain averages of
// the corners.
void MapRendererAgg::drawFace(const MapPrimitive& p, Steps& out) const {
    auto corner = [this](int32_t k) {
        const auto& q = m_projected[std::size_t(k)];
        return Corner{q[0], q[1], m_shade[std::size_t(k)]};
    };
    auto mid = [](const Corner& u, const Corner& v) {
        return Corner{(u.x + v.x) / 2, (u.y + v.y) / 2, (u.shade + v.shade) / 2};
    };
    const Corner P0 = corner(p.a), P1 = corner(p.b), P2 = corner(p.c), P3 = corner(p.d);
    const Corner P4{(P0.x + P1.x + P2.x + P3.x) / 4, (P0.y + P1.y + P2.y + P3.y) / 4,
                    (P0.shade + P1.shade + P2.shade + P3.shade) / 4};
    const Corner P5 = mid(P0, P1), P6 = mid(P1, P2), P7 = mid(P2, P3), P8 = mid(P3, P0);

    if (!m_stateColours) {
        if (m_flatFill) {
            flatTriangle(P0, P1, P4, m_fillColour, out);
            flatTriangle(P1, P2, P4, m_fillColour, out);
            flatTriangle(P2, P3, P4, m_fillColour, out);
            flatTriangle(P3, P0, P4, m_fillColour, out);
        } else {
            gradientTriangle(P0, P1, P4, out);
            gradientTriangle(P1, P2, P4, out);
            gradientTriangle(P2, P3, P4, out);
            gradientTriangle(P3, P0, P4, out);
        }
        return;
    }
    const ColourRgba& s0 = m_stateColour[std::size_t(p.a)];
    const ColourRgba& s1 = m_stateColour[std::size_t(p.b)];
    const ColourRgba& s2 = m_stateColour[std::size_t(p.c)];
    const ColourRgba& s3 = m_stateColour[std::size_t(p.d)];
    // Each vertex owns the quarter of the face next to it, made of two triangles, so that the
    // colours of neighbouring sites meet halfway.
    if (!m_gradientFill) {
        flatTriangle(P0, P5, P8, s0, out);
        flatTriangle(P8, P5, P4, s0, out);
        flatTriangle(P5, P1, P6, s1, out);
        flatTriangle(P6, P4, P5, s1, out);
        flatTriangle(P6, P2, P7, s2, out);
        flatTriangle(P7, P4, P6, s2, out);
        flatTriangle(P7, P3, P8, s3, out);
        flatTriangle(P8, P4, P7, s3, out);
        return;
    }
    // The four corner triangles carry the state colours; the diamond between the side middles
    // stays free for the shaded triangles below.
    flatTriangle(P0, P5, P8, s0, out);
    flatTriangle(P5, P1, P6, s1, out);
    flatTriangle(P6, P2, P7, s2, out);
    flatTriangle(P7, P3, P8, s3, out);
    gradientTriangle(P8, P5, P4, out);
    gradientTriangle(P5, P6, P4, out);
    gradientTriangle(P6, P7, P4, out);
    gradientTriangle(P7, P8, P4, out);
}

void MapRendererAgg::drawEdge(const MapPrimitive& p, Steps& out) const {
    const auto& A = m_projected[std::size_t(p.a)];
    const auto& B = m_projected[std::size_t(p.b)];
    if (!segmentVisible(A[0], A[1], B[0], B[1])) return;
    const bool selectedA = m_selected[std::size_t(p.a)] != 0;
    const bool selectedB = m_selected[std::size_t(p.b)] != 0;
    // The thick line replaces the others, so a trail does not show on an edge whose ends are both
    // selected.
    if (selectedA && selectedB) {
        line(A[0], A[1], B[0], B[1], 3.0, m_wireColour, out);
        return;
    }
    const double mx = (double(A[0]) + B[0]) / 2, my = (double(A[1]) + B[1]) / 2;
    if (m_trailsOnWire) {
        const auto& vertices = m_mesh->vertices();
        const float ta = vertices[std::size_t(p.a)].trail, tb = vertices[std::size_t(p.b)].trail;
        // Each half takes the colour of its own end: trails of 0.5 and 0.05 give one red half and
        // one in the wire colour. Equal trails need just one line.
        const ColourRgba ca = ta >= 0.1f ? kOpaqueRed : m_wireColour;
        const ColourRgba cb = tb >= 0.1f ? kOpaqueRed : m_wireColour;
        if (ta == tb) {
            line(A[0], A[1], B[0], B[1], 1.0, ca, out);
        } else {
            line(A[0], A[1], mx, my, 1.0, ca, out);
            line(mx, my, B[0], B[1], 1.0, cb, out);
        }
    } else {
        line(A[0], A[1], B[0], B[1], 1.0, m_wireColour, out);
    }
    // Drawn over the thin line and only as far as the middle, so that the thickness shows which
    // end is selected.
    if (selectedA) line(A[0], A[1], mx, my, 3.0, m_wireColour, out);
    if (selectedB) line(mx, my, B[0], B[1], 3.0, m_wireColour, out);
}

// A wedge standing on its tip at the projected point and opening upwards, 20 pixels wide and 30
// high at 100 percent. It takes its alpha as an argument because render draws it twice, once in
// depth order and once faintly over the surface.
void MapRendererAgg::drawMarker(uint8_t alpha, Steps& out) const {
    const double px = m_ecuWindow[0], py = m_ecuWindow[1];
    // The box needs finite coordinates; a point that the projection cannot place gets no marker.
    if (!std::isfinite(px) || !std::isfinite(py)) return;
    const auto [h, v] = ecuWedgeSize(m_dpiPercent);
    ColourRgba fill = ecuColour(m_settings.ecuXFraction, m_settings.ecuYFraction);
    fill.alpha = alpha;
    ColourRgba outline = m_settings.colour(kMapGraphAxisLine);
    outline.alpha = alpha;
    const MapPixelBox box = stepBox(px - h, py - v, px + h, py, 3.0);
    // The fill first, then the outline on top. Both share a box with room for the stroke.
    for (int pass = 0; pass < 2; ++pass) {
        MapDrawStep& step = out.emplace_back();
        step.kind = pass == 0 ? MapDrawStep::kWedge : MapDrawStep::kOutline;
        step.colour = pass == 0 ? fill : outline;
        step.ax = px, step.ay = py, step.bx = px - h, step.by = py - v, step.cx = px + h, step.cy = py - v;
        step.width = pass == 0 ? 0.0 : 1.0;
        setBox(step, box);
    }
}

void MapRendererAgg::drawRangeMarks() {
    const WeightedSelection& s = m_settings.selection;
    if (!m_mesh || m_mesh->empty() || s.anchor().isInvalid() || s.current().isInvalid()) return;
    const int R = int(m_mesh->rows()), C = int(m_mesh->columns());
    // Model rows to mesh rows.
    const int r0 = R - 1 - s.anchor().row(), r1 = R - 1 - s.current().row();
    const int c0 = s.anchor().column(), c1 = s.current().column();
    for (int r = std::max(0, std::min(r0, r1)); r <= std::min(R - 1, std::max(r0, r1)); ++r)
        for (int c = std::max(0, std::min(c0, c1)); c <= std::min(C - 1, std::max(c0, c1)); ++c) {
            const auto& q = m_projected[std::size_t(r) * std::size_t(C) + std::size_t(c)];
            // Points that could overflow the cast to int are left out here, since no visibility
            // test comes before it.
            if (!std::isfinite(q[0]) || !std::isfinite(q[1]) || std::fabs(q[0]) > 1e6 || std::fabs(q[1]) > 1e6) continue;
            const int x = int(q[0]), y = int(q[1]);
            // Columns x - 3 .. x + 2 and rows y - 3 .. y + 2.
            MapDrawStep& step = m_steps.emplace_back();
            step.kind = MapDrawStep::kBar;
            step.colour = kOpaqueWhite;
            setBox(step, MapPixelBox{x - 3, y - 3, x + 2, y + 2});
        }
}

// Draws the mesh as a percentage change would leave it, over the finished surface. It starts from
// the projected points of this frame, so it has to run after buildPrimitives.
void MapRendererAgg::drawPreview() {
    if (!m_mesh || m_mesh->empty()) return;
    const int R = int(m_mesh->rows()), C = int(m_mesh->columns());
    m_previewPoints.resize(std::size_t(R) * std::size_t(C));
    const double percent = m_settings.percentChange;
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c) {
            const std::size_t k = std::size_t(r) * std::size_t(C) + std::size_t(c);
            MapPreviewPoint& point = m_previewPoints[k];
            const float w = siteWeight(c, r);
            point.visible = w > 0.0f;
            // A site without weight stays at its present place, so that lines from moved sites
            // join up with the unmoved surface.
            std::array<float, 3> q = m_projected[k];
            if (point.visible) {
                const double v = m_mesh->valueAt(c, r);
                // The weight scales the change: a value of 50 with weight 0.5 and a change of 0.1
                // moves to 52.5.
                const MapPoint moved = m_mesh->position(c, r, v + v * w * percent);
                q = m_transform.apply(moved.x, moved.y, moved.z);
            }
            point.x = q[0];
            point.y = q[1];
            point.depth = q[2];
        }
    // A wide line in a contrasting colour first, then the thin one over it, which keeps the
    // preview readable on any fill. The passes run one after the other over the whole mesh, so
    // that no wide line covers a thin one.
    const ColourRgba passColours[2] = {contrastColour(m_wireColour), m_wireColour};
    const double passWidths[2] = {4.0, 1.0};
    for (int pass = 0; pass < 2; ++pass) {
        auto join = [&](const MapPreviewPoint& a, const MapPreviewPoint& b) {
            // One moved end is enough; lines between two unmoved sites would merely repeat the
            // mesh.
            if (!a.visible && !b.visible) return;
            if (!segmentVisible(a.x, a.y, b.x, b.y)) return;
            line(a.x, a.y, b.x, b.y, passWidths[pass], passColours[pass], m_steps);
        };
        for (int r = 0; r < R; ++r)
            for (int c = 0; c + 1 < C; ++c)
                join(m_previewPoints[std::size_t(r * C + c)], m_previewPoints[std::size_t(r * C + c + 1)]);
        for (int r = 0; r + 1 < R; ++r)
            for (int c = 0; c < C; ++c)
                join(m_previewPoints[std::size_t(r * C + c)], m_previewPoints[std::size_t((r + 1) * C + c)]);
    }
}

// Finds the vertex closest to a window point, using the transform and size of the frame prepared
// last. There is no limit on the distance: the caller gets it squared and decides whether it
// counts as a hit.
MapRendererAgg::Hit MapRendererAgg::hitTest(double x, double y) const {
    Hit hit;
    if (!m_mesh || m_mesh->empty() || m_width <= 0 || m_height <= 0) return hit;
    const int C = int(m_mesh->columns());
    const auto& vertices = m_mesh->vertices();
    double best = 0.0;
    for (std::size_t k = 0; k < vertices.size(); ++k) {
        const auto q = m_transform.apply(vertices[k].x, vertices[k].y, vertices[k].z);
        // Vertices outside the window cannot be picked, and the negated test drops NaN as well.
        if (!(q[0] >= 0.0f && q[0] < float(m_width) && q[1] >= 0.0f && q[1] < float(m_height))) continue;
        const double d2 = (q[0] - x) * (q[0] - x) + (q[1] - y) * (q[1] - y);
        // Between the near and far planes the squared depth is at most 1, so the distance in
        // pixels decides: 3 pixels against 4 is 9 against 16. The depth matters for vertices that
        // fall on nearly the same spot.
        const double score = double(q[2]) * q[2] + d2;
        if (!hit.found || score < best) {
            best = score;
            hit.found = true;
            hit.column = int(k % std::size_t(C));
            hit.row = int(k / std::size_t(C));
            hit.distance2 = d2;
        }
    }
    return hit;
}

// ------------------------------------------------------------------ axes

namespace {

// Moves the point further along the line from the reference: from (0, 0), the point (30, 40) moved
// by 2 pixels becomes (31.2, 41.6). Depth is left alone.
std::array<float, 3> awayFrom(const std::array<float, 3>& from, const std::array<float, 3>& point, float pixels) {
    const float dx = point[0] - from[0], dy = point[1] - from[1];
    const float length = std::sqrt(dx * dx + dy * dy);
    // Two equal points give no direction, and NaN fails the test as well; the point is returned as
    // it is.
    if (!(length > 0.0f)) return point;
    return {point[0] + dx / length * pixels, point[1] + dy / length * pixels, point[2]};
}

}  // namespace

// Pass 0 lays out the labelled side with its ticks, pass 1 just the line on the opposite side.
// With no mesh the ticks are emptied and the other fields keep their old values.
void MapRendererAgg::layoutAxis(int axis, int pass, MapAxisLayout& out) {
    out.ticks.clear();
    const MapMeshAgg* mesh = m_mesh;
    if (!mesh || mesh->empty()) return;
    const IMetaObjectModel* model = mesh->model();
    const int C = int(mesh->columns()), R = int(mesh->rows());
    auto project = [this](const MapPoint& p) { return m_transform.apply(p.x, p.y, p.z); };
    auto addTick = [&](const std::array<float, 3>& at, vorn::String&& label) {
        MapTick& t = out.ticks.emplace_back();
        t.x = at[0];
        t.y = at[1];
        t.label = std::move(label);
        // Measured after the text has been moved into the tick, since label is empty from then on.
        if (m_axisMetrics) {
            t.labelWidth = m_axisMetrics->textExtent(t.label).first;
            t.labelHeight = m_axisMetrics->charHeight();
        }
    };

    if (axis == 0 || axis == 1) {
        // The labelled side is the nearer one of the box's two edges along
        // the axis; the far edge is the reference of the labels' direction.
        std::array<float, 3> first, second;
        if (axis == 0) {
            // The middles of the two edges are compared, so that the choice does not depend on
            // which end of the axis is nearer.
            first = project(mesh->baselinePoint(C / 2, 0));
            second = project(mesh->baselinePoint(C / 2, R - 1));
        } else {
            first = project(mesh->baselinePoint(0, R / 2));
            second = project(mesh->baselinePoint(C - 1, R / 2));
        }
        const int last = axis == 0 ? R - 1 : C - 1;
        // The smaller depth is the nearer edge, and a tie goes to edge 0. Pass 1 makes the same
        // choice and then swaps it, so the two passes cover both edges.
        int line = first[2] <= second[2] ? 0 : last;
        if (pass == 1) line = line == 0 ? last : 0;
        const int other = line == 0 ? last : 0;
        // Takes the position along the axis first and the edge second, whichever of the two is the
        // column.
        auto edgePoint = [&](int along, int across) {
            return axis == 0 ? project(mesh->baselinePoint(along, across))
                             : project(mesh->baselinePoint(across, along));
        };
        const int count = axis == 0 ? C : R;
        out.start = edgePoint(0, line);
        out.end = edgePoint(count - 1, line);
        // The points straight across on the other edge; they tell which way is outwards for the
        // labels and for moving the line.
        const std::array<float, 3> startReference = edgePoint(0, other);
        const std::array<float, 3> endReference = edgePoint(count - 1, other);
        out.labelDirection = mapLabelDirection(out.start, out.end, startReference);
        out.labelColour = m_settings.colour(axis == 0 ? kMapGraphTextX : kMapGraphTextY);
        if (pass == 0) {
            for (int i = 0; i < count; ++i) {
                vorn::String label;
                // Mesh rows run opposite to the model's rows.
                if (model)
                    model->axisValueText(label, axis, axis == 0 ? i : R - 1 - i,
                                         axis == 0 ? m_settings.decimalPlacesX : m_settings.decimalPlacesY);
                addTick(edgePoint(i, line), std::move(label));
            }
            // The line clears the edge of the surface.
            out.start = awayFrom(startReference, out.start, 2.0f);
            out.end = awayFrom(endReference, out.end, 2.0f);
        }
    } else {
        const std::array<float, 3> first = project(mesh->rawZeroPoint(0, R - 1));
        const std::array<float, 3> second = project(mesh->rawZeroPoint(C - 1, R - 1));
        // The value axis stands at one end of the last mesh row, which is model row 0, on the side
        // that is nearer at raw value 0.
        int column = first[2] <= second[2] ? 0 : C - 1;
        if (pass == 1) column = column == 0 ? C - 1 : 0;
        double low = 0.0, high = 1.0;
        if (model) std::tie(low, high) = mesh->valueRange();
        out.start = project(mesh->position(column, R - 1, low));
        out.end = project(mesh->position(column, R - 1, high));
        out.labelDirection = {-1.0f, 0.0f};
        out.labelColour = m_settings.colour(kMapGraphTextZ);
        if (pass == 0) {
            vorncom::MetaObject* object = model ? model->object() : nullptr;
            vorncom::Ecu* calibration = model ? model->calibration() : nullptr;
            // The number of ticks when the object has a fixed set of values, two for a bit and one
            // per entry for an enumeration; 0 leaves the choice to the metrics.
            int fixedCount = 0;
            if (object && object->isBit(calibration))
                fixedCount = 2;
            else if (vorncom::Enumeration* e = object ? object->enumeration(calibration) : nullptr)
                fixedCount = e->count();
            m_valueTicks.clear();
            if (fixedCount == 1) {
                // One entry has no spacing: its tick sits in the middle.
                m_valueTicks.push_back((low + high) / 2.0);
            } else if (fixedCount > 1) {
                // Spread evenly with both ends included: 4 entries between 0 and 3 give 0, 1, 2
                // and 3.
                for (int k = 0; k < fixedCount; ++k) m_valueTicks.push_back(low + k * (high - low) / (fixedCount - 1));
            } else if (m_axisMetrics) {
                const float dx = out.end[0] - out.start[0], dy = out.end[1] - out.start[1],
                            dz = out.end[2] - out.start[2];
                const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
                // The length on screen tells how many ticks have room. It is passed as 0 when the
                // projection gave no usable length, which also keeps NaN out of the cast.
                m_axisMetrics->valueTicks(length > 0.0f ? unsigned(length) : 0u, low, high, m_valueTicks);
            }
            for (double value : m_valueTicks) {
                // Computed ticks may run past the end of the axis. Fixed ones are not tested,
                // because rounding could push the last just above high and lose it.
                if (fixedCount == 0 && value > high) break;
                vorn::String label;
                if (model) model->realToText(label, vorncom::Var(value));
                addTick(project(mesh->position(column, R - 1, value)), std::move(label));
            }
        }
    }
    for (MapTick& t : out.ticks) placeMapLabel(t, out.labelDirection, m_dpiPercent);
}

void MapRendererAgg::drawAxis(int axis, int pass) {
    layoutAxis(axis, pass, m_axis);
    const ColourRgba& lineColour = m_settings.colour(kMapGraphAxisLine);
    if (segmentVisible(m_axis.start[0], m_axis.start[1], m_axis.end[0], m_axis.end[1]))
        line(m_axis.start[0], m_axis.start[1], m_axis.end[0], m_axis.end[1], 1.0, lineColour, m_steps);
    // Has to come before the loop, as the length of a tick mark depends on whether its label was
    // kept.
    thinMapLabels(m_axis.ticks, m_axis.labelColour, m_occupied, m_texts);
    for (const MapTick& t : m_axis.ticks) {
        const int length = mapTickMarkLength(t.labelled, m_dpiPercent);
        // The offset is cut to whole pixels: a length of 6 along a direction of 0.7 moves the end
        // by 4.
        const double x2 = t.x + int(float(length) * m_axis.labelDirection[0]);
        const double y2 = t.y + int(float(length) * m_axis.labelDirection[1]);
        if (segmentVisible(t.x, t.y, x2, y2)) line(t.x, t.y, x2, y2, 1.0, lineColour, m_steps);
    }
}

void MapRendererAgg::drawAxes() {
    // Starts from a copy, so the reserved areas are there again for the next frame. The same list
    // then goes through all six layouts, which makes the order of the axes matter for the labels.
    m_occupied = m_reserved;
    for (int axis = 0; axis < 3; ++axis) {
        drawAxis(axis, 0);
        drawAxis(axis, 1);
    }
}
