#include "logdata/config/XYPlotRender.h"

#include <agg_basics.h>
#include <agg_color_rgba.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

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
            agg::path_storage square;
            square.move_to(cx - r, cy - r);
            square.line_to(cx + r, cy - r);
            square.line_to(cx + r, cy + r);
            square.line_to(cx - r, cy + r);
            square.close_polygon();
            m_rasterizer.add_path(square);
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

double xyPixelX(const XYRenderSettings& s, double x) {
    return double(s.width - 1) * (x - s.xMinimum) / (s.xMaximum - s.xMinimum);
}

double xyPixelY(const XYRenderSettings& s, double y) {
    return double(s.height - 1) * (1.0 - (y - s.yMinimum) / (s.yMaximum - s.yMinimum));
}

int32_t xyPixelIndex(double p) {
    // Far outside the image (or not a number) is simply outside.
    const double q = p + 0.5;
    if (!(q > -1e9 && q < 1e9)) return std::numeric_limits<int32_t>::min();
    return int32_t(q);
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

bool renderXYPlot(const XYRenderSettings& settings, const std::function<bool(XYPlotSample&)>& next,
                  const XYRenderControl& control, XYImage& image) {
    const bool empty = settings.width <= 0 || settings.height <= 0;
    image.width = empty ? 0 : settings.width;
    image.height = empty ? 0 : settings.height;
    const size_t count = size_t(image.width) * size_t(image.height);
    image.pixels.assign(count, 0u);
    image.times.assign(count, TimeValue(XYImage::kNoTime));
    std::vector<float> hits;
    if (settings.density) hits.assign(count, 0.0f);
    if (!next) return true;

    MarkerPainter painter(image, settings);
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastPublished = Clock::now();
    XYPlotSample sample;
    while (next(sample)) {
        if (!sample.rejected && !std::isnan(sample.x) && !std::isnan(sample.y) && !empty) {
            const double px = xyPixelX(settings, sample.x);
            const double py = xyPixelY(settings, sample.y);
            const int32_t ix = xyPixelIndex(px), iy = xyPixelIndex(py);
            const bool inside = ix >= 0 && iy >= 0 && ix < image.width && iy < image.height;
            const size_t at = inside ? size_t(iy) * size_t(image.width) + size_t(ix) : 0;
            if (settings.density) {
                if (inside) hits[at] += 1.0f;
            } else if (std::isfinite(px) && std::isfinite(py)) {
                painter.draw(px + 0.5, py + 0.5, settings.colours[size_t(xyColourIndex(settings, sample.z))]);
            }
            if (inside && image.times[at].count < 0) image.times[at] = sample.time;
        }
        if (control.sampleDone) control.sampleDone();
        if (control.aborted && control.aborted()) return false;
        if (control.publish && control.wantsImage && control.wantsImage()) {
            const Clock::time_point now = Clock::now();
            if (now - lastPublished > std::chrono::milliseconds(control.publishPeriodMs)) {
                control.publish(image);
                lastPublished = now;
            }
        }
    }
    if (settings.density && !empty) {
        const float most = std::max(1.0f, *std::max_element(hits.begin(), hits.end()));
        for (int32_t row = 0; row < image.height; ++row) {
            for (int32_t col = 0; col < image.width; ++col) {
                const float n = hits[size_t(row) * size_t(image.width) + size_t(col)];
                if (n <= 0) continue;
                const int32_t index = std::clamp(int32_t(n / most * 256.0f), 0, 255);
                painter.draw(col + 0.5, row + 0.5, settings.colours[size_t(index)]);
            }
        }
    }
    return true;
}

}  // namespace yev
