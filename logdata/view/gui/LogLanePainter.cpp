#include "logdata/view/gui/LogLanePainter.h"

#include "framework/core/SmartColour.h"
#include "framework/core/Translator.h"
#include "framework/gui/chart/AxisTickGen.h"
#include "framework/gui/controls/Colours.h"
#include "logdata/view/LogTrace.h"
#include "logdata/view/LogTraceInfo.h"

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/image.h>
#include <wx/pen.h>
#include <wx/rawbmp.h>

#if defined(__WXGTK3__)
#include <cairo.h>
#include <glib.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <memory>
#include <utility>

namespace yev {

namespace {

void themed(const char* name, wxColour& colour) {
    const vorn::SmartColour named = vorn::preferenceColour(vorn::String(name));
    if (named.isSet()) colour = vorn::gui::wx::toWxColour(named);
}

uint32_t packed(const wxColour& c) {
    return uint32_t(c.Red()) | uint32_t(c.Green()) << 8 | uint32_t(c.Blue()) << 16 | uint32_t(c.Alpha()) << 24;
}

wxColour unpacked(uint32_t v) { return wxColour(uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)); }

wxRect rectOf(const LaneRect& r) { return wxRect(r.x, r.y, r.width, r.height); }

// The device's pen, brush, font and text colour as the caller left them.
class DeviceState {
public:
    explicit DeviceState(wxDC& dc)
        : m_dc(dc), m_pen(dc.GetPen()), m_brush(dc.GetBrush()), m_font(dc.GetFont()),
          m_text(dc.GetTextForeground()) {}
    ~DeviceState() {
        m_dc.SetPen(m_pen);
        m_dc.SetBrush(m_brush);
        if (m_font.IsOk()) m_dc.SetFont(m_font);
        m_dc.SetTextForeground(m_text);
    }
    DeviceState(const DeviceState&) = delete;
    DeviceState& operator=(const DeviceState&) = delete;

private:
    wxDC& m_dc;
    wxPen m_pen;
    wxBrush m_brush;
    wxFont m_font;
    wxColour m_text;
};

// Icons of the first two layer positions beside their value columns.
constexpr int32_t kLayerIconWidth = 8;
constexpr int32_t kMinColumnWidth = 50;

}  // namespace

LaneThemeColours LaneThemeColours::fromTheme() {
    LaneThemeColours c;
    themed("GraphMarginText", c.marginText);
    themed("GraphText", c.text);
    themed("GraphAxis", c.axis);
    themed("GraphMinorGrid", c.minorGrid);
    themed("GraphMajorGrid", c.majorGrid);
    themed("GraphZeroGrid", c.zeroGrid);
    themed("GraphLaneHighlight", c.laneHighlight);
    themed("GraphLegend", c.legend);
    themed("GraphLegendText", c.legendText);
    themed("GraphSelection", c.selection);
    themed("GraphAlarm", c.alarm);
    themed("GraphAlarmBounds", c.alarmBounds);
    themed("GraphFlashChannel", c.flash);
    themed("MarkerLap", c.lapMarker);
    return c;
}

namespace {

// A row of opaque RGBA bytes as the native 0xFFRRGGBB words of both Cairo
// formats: four pixels a step in the baseline's 128-bit vectors. A lane of
// 1920 x 1064 is two million pixels at every paint of a drag.
void rgbaRowToNative(const uint8_t* s, uint32_t* d, int32_t n) {
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    const __m128i green = _mm_set1_epi32(0x0000FF00);
    const __m128i low = _mm_set1_epi32(0x000000FF);
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + std::size_t(i) * 4));
        const __m128i red = _mm_slli_epi32(_mm_and_si128(v, low), 16);
        const __m128i blue = _mm_and_si128(_mm_srli_epi32(v, 16), low);
        const __m128i out = _mm_or_si128(_mm_or_si128(alpha, _mm_and_si128(v, green)), _mm_or_si128(red, blue));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
    }
#endif
    for (s += std::size_t(i) * 4; i < n; ++i, s += 4)
        d[i] = 0xFF000000u | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | uint32_t(s[2]);
}

// The pixels straight into the bitmap's own Cairo image surface, one pass
// and no toolkit pixel access: a bitmap that keeps its pixels as a surface
// is drawn by Cairo without a conversion, where one filled through the
// pixel accessors is turned into a surface again at every draw. False, with
// nothing written, when the bitmap keeps no such surface.
// Rows [top, bottom) are read from band, a buffer of the same layout, the
// others from rgba. The picture's corner goes to (x, y) of the bitmap and
// only its part inside clip (bitmap pixels) is written; whole, when the
// bitmap is only as large as the picture, without a clip.
bool toSurface(const uint8_t* rgba, const uint8_t* band, int32_t top, int32_t bottom, int32_t width, int32_t height,
               wxBitmap& bitmap, int32_t x = 0, int32_t y = 0, const wxRect* clip = nullptr) {
#if defined(__WXGTK3__)
    if (G_BYTE_ORDER != G_LITTLE_ENDIAN || bitmap.GetScaleFactor() != 1.0) return false;
    cairo_t* cr = bitmap.CairoCreate();
    if (!cr) return false;
    cairo_surface_t* surface = cairo_get_target(cr);
    bool usable = cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
                  (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24 ||
                   cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32);
    wxRect part(x, y, width, height);
    if (usable && !clip) {
        usable = x == 0 && y == 0 && cairo_image_surface_get_width(surface) == width &&
                 cairo_image_surface_get_height(surface) == height;
    } else if (usable) {
        part.Intersect(*clip);
        part.Intersect(wxRect(0, 0, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)));
    }
    if (usable && !part.IsEmpty()) {
        cairo_surface_flush(surface);
        unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int32_t row = part.y; row < part.y + part.height; ++row) {
            const int32_t j = row - y;
            const uint8_t* s = (j >= top && j < bottom ? band : rgba) + std::size_t(j) * std::size_t(width) * 4 +
                               std::size_t(part.x - x) * 4;
            auto* d = reinterpret_cast<uint32_t*>(data + std::ptrdiff_t(row) * stride) + part.x;
            rgbaRowToNative(s, d, part.width);
        }
        cairo_surface_mark_dirty_rectangle(surface, part.x, part.y, part.width, part.height);
    }
    cairo_destroy(cr);
    return usable;
#else
    (void)rgba;
    (void)band;
    (void)top;
    (void)bottom;
    (void)width;
    (void)height;
    (void)bitmap;
    (void)x;
    (void)y;
    (void)clip;
    return false;
#endif
}

// The memory device whose coordinates are its bitmap's pixels; null for
// any other device.
wxMemoryDC* plainMemoryDevice(wxDC& dc) {
    auto* memory = dynamic_cast<wxMemoryDC*>(&dc);
    if (!memory || !memory->GetSelectedBitmap().IsOk()) return nullptr;
    double sx = 0, sy = 0, lx = 0, ly = 0;
    dc.GetUserScale(&sx, &sy);
    dc.GetLogicalScale(&lx, &ly);
    const bool plain = dc.GetDeviceOrigin() == wxPoint(0, 0) && dc.GetLogicalOrigin() == wxPoint(0, 0) && sx == 1.0 &&
                       sy == 1.0 && lx == 1.0 && ly == 1.0 && dc.GetLayoutDirection() != wxLayout_RightToLeft &&
                       (!dc.CanUseTransformMatrix() || dc.GetTransformMatrix().IsIdentity());
    return plain ? memory : nullptr;
}

// The device's own pixels for a picture that goes straight in: those of a
// plain memory device whose bitmap keeps them as a Cairo image surface of
// native words, the picture's rectangle inside the bitmap and the device's
// clipping box. Empty (false) for any other device.
class DirectPixels {
public:
    DirectPixels(wxDC& dc, const wxRect& area) {
#if defined(__WXGTK3__)
        wxMemoryDC* memory = plainMemoryDevice(dc);
        if (!memory || G_BYTE_ORDER != G_LITTLE_ENDIAN || area.IsEmpty()) return;
        wxBitmap& bitmap = memory->GetSelectedBitmap();
        if (bitmap.GetScaleFactor() != 1.0) return;
        wxCoord cx = 0, cy = 0, cw = 0, ch = 0;
        dc.GetClippingBox(&cx, &cy, &cw, &ch);
        if (!wxRect(cx, cy, cw, ch).Contains(area)) return;
        m_cr = bitmap.CairoCreate();
        if (!m_cr) return;
        cairo_surface_t* surface = cairo_get_target(m_cr);
        if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
            (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_RGB24 &&
             cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) ||
            !wxRect(0, 0, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface))
                 .Contains(area))
            return;
        cairo_surface_flush(surface);
        m_stride = cairo_image_surface_get_stride(surface);
        m_data = cairo_image_surface_get_data(surface) + std::ptrdiff_t(area.y) * m_stride +
                 std::ptrdiff_t(area.x) * 4;
        m_surface = surface;
        m_area = area;
#else
        (void)dc;
        (void)area;
#endif
    }
    ~DirectPixels() {
#if defined(__WXGTK3__)
        if (m_surface) cairo_surface_mark_dirty_rectangle(m_surface, m_area.x, m_area.y, m_area.width, m_area.height);
        if (m_cr) cairo_destroy(m_cr);
#endif
    }
    DirectPixels(const DirectPixels&) = delete;
    DirectPixels& operator=(const DirectPixels&) = delete;
    explicit operator bool() const { return m_data != nullptr; }
    // The area's first pixel; rows stride bytes apart.
    uint8_t* data() const { return m_data; }
    int32_t stride() const { return m_stride; }

private:
#if defined(__WXGTK3__)
    cairo_t* m_cr = nullptr;
    cairo_surface_t* m_surface = nullptr;
#endif
    uint8_t* m_data = nullptr;
    int32_t m_stride = 0;
    wxRect m_area;
};

}  // namespace

void LogLanePainter::toBitmap(const uint8_t* rgba, int32_t width, int32_t height, wxBitmap& bitmap) {
    toBitmap(rgba, nullptr, 0, 0, width, height, bitmap);
}

void LogLanePainter::toBitmap(const uint8_t* rgba, const uint8_t* band, int32_t top, int32_t bottom, int32_t width,
                              int32_t height, wxBitmap& bitmap) {
    if (!rgba || width <= 0 || height <= 0) return;
    if (!band || top >= bottom) band = rgba, top = bottom = 0;
    if (!bitmap.IsOk() || bitmap.GetWidth() != width || bitmap.GetHeight() != height)
        bitmap = wxBitmap(width, height, 24);
    if (toSurface(rgba, band, top, bottom, width, height, bitmap)) return;
    std::vector<uint8_t> joined;
    if (band != rgba) {
        joined.assign(rgba, rgba + std::size_t(width) * std::size_t(height) * 4);
        const std::size_t row = std::size_t(width) * 4;
        std::memcpy(joined.data() + std::size_t(top) * row, band + std::size_t(top) * row,
                    std::size_t(bottom - top) * row);
        rgba = joined.data();
    }
    wxNativePixelData data(bitmap);
    if (data) {
        // The accessors put each byte where the platform's bitmap wants it.
        wxNativePixelData::Iterator row(data);
        const uint8_t* src = rgba;
        for (int32_t j = 0; j < height; ++j) {
            wxNativePixelData::Iterator p = row;
            for (int32_t i = 0; i < width; ++i, ++p, src += 4) {
                p.Red() = src[0];
                p.Green() = src[1];
                p.Blue() = src[2];
            }
            row.OffsetY(data, 1);
        }
    } else {
        wxImage image(width, height, false);
        unsigned char* dst = image.GetData();
        for (std::size_t i = 0; i < std::size_t(width) * std::size_t(height); ++i) {
            dst[i * 3] = rgba[i * 4];
            dst[i * 3 + 1] = rgba[i * 4 + 1];
            dst[i * 3 + 2] = rgba[i * 4 + 2];
        }
        bitmap = wxBitmap(image);
    }
}

void LogLanePainter::toDevice(wxDC& dc, const uint8_t* rgba, const uint8_t* band, int32_t top, int32_t bottom,
                              int32_t width, int32_t height, int32_t x, int32_t y) {
    if (!rgba || width <= 0 || height <= 0) return;
    if (!band || top >= bottom) band = rgba, top = bottom = 0;
    // A memory device whose coordinates are its bitmap's pixels takes the
    // picture into that bitmap at once: no bitmap of the picture's own and
    // no second copy of it (8 MB for a lane of 1920 x 1064).
    auto* memory = plainMemoryDevice(dc);
    if (memory) {
        wxCoord cx = 0, cy = 0, cw = 0, ch = 0;
        dc.GetClippingBox(&cx, &cy, &cw, &ch);
        const wxRect clip(cx, cy, cw, ch);
        if (toSurface(rgba, band, top, bottom, width, height, memory->GetSelectedBitmap(), x, y, &clip)) return;
    }
    toBitmap(rgba, band, top, bottom, width, height, m_scratch);
    dc.DrawBitmap(m_scratch, x, y, false);
}

void LogLanePainter::copyToDevice(wxDC& dc, const uint8_t* rgba, int32_t width, int32_t height, int32_t x,
                                  int32_t y) {
    if (!rgba || width <= 0 || height <= 0) return;
    wxBitmap bitmap;
    toBitmap(rgba, width, height, bitmap);
    dc.DrawBitmap(bitmap, x, y, false);
}

namespace {

template <class T>
void addKey(std::wstring& key, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    wchar_t units[(sizeof(T) + sizeof(wchar_t) - 1) / sizeof(wchar_t)] = {};
    std::memcpy(units, &value, sizeof(T));
    key.append(units, std::size(units));
}

void addKey(std::wstring& key, const wxString& text) {
    key.append(text.wc_str(), text.length());
    key.push_back(L'\0');
}

void addKey(std::wstring& key, const vorn::String& text) { addKey(key, static_cast<const wxString&>(text)); }

void addKey(std::wstring& key, const wxColour& c) { addKey(key, uint32_t(c.GetRGBA())); }

}  // namespace

// A row that is drawn keeps the key it is drawn for; the caller's hook runs
// and the plot area is cleared to the background, unless the plot's
// picture is to cover it.
void LogLanePainter::beginRow(wxDC& dc, LogLane& lane, LanePaintRequest& request, const wxRect& plotArea,
                              bool covered, const std::wstring& marginKey) {
    lane.plotImage().rowKey = m_key;
    lane.plotImage().marginKey = marginKey;
    request.covered = covered ? plotArea : wxRect();
    if (request.beforeDrawing) request.beforeDrawing(dc);
    if (covered) return;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(request.background));
    dc.DrawRectangle(plotArea);
}

bool LogLanePainter::paint(wxDC& dc, LogLane& lane, LanePaintRequest& request) {
    LogLanePtr hold(&lane);
    DeviceState restore(dc);
    const LaneThemeColours theme = LaneThemeColours::fromTheme();
    LanePaintStyle& style = request.style;
    style.background = packed(request.background) | 0xFF000000u;
    style.alarm = packed(theme.alarm);
    style.alarmBounds = packed(theme.alarmBounds);
    style.selection = packed(theme.selection);
    style.flash = packed(theme.flash);

    const LaneRect& plot = lane.plotRect();
    const wxRect plotArea = rectOf(plot);
    if (plot.width > 0) lane.requestPlots();
    LanePlotImage& image = lane.plotImage();
    request.unchanged = false;
    request.deferred = false;
    request.marginKept = false;

    if (lane.traces().empty()) {
        m_legend = LegendLayout();
        keyOf(lane, request, theme, false);
        if (request.keepsRow && m_key == image.rowKey) {
            request.unchanged = true;
            return false;
        }
        beginRow(dc, lane, request, plotArea, false, std::wstring());
        return false;
    }

    bool pending = false;
    dc.SetFont(request.font);
    lane.buildLegendRows(request.layerCount);
    // Measured first: the grid rows go into the recorded picture.
    m_drawing = false;
    m_key.clear();
    drawAxes(dc, lane, request, theme);
    m_drawing = true;

    wxRect area = plotArea;
    if (!request.update.IsEmpty()) area.Intersect(request.update);
    const bool plotted = area.width > 0 && area.height > 0;
    // The picture was recorded while the lane waited for plots of a new
    // range: it is only the old one moved, to be stretched, not stroked.
    bool waiting = false;
    if (plotted) {
        // The calls of the picture are recorded first: when they come out
        // as those of the lane's image, its pixels are shown again.
        pending = recordPlot(lane, request, theme, style);
        waiting = lane.waitsForPlots();
        m_stroker.startRecording(m_legendOps, plot.width, plot.height);
        layoutLegend(dc, lane, request);
        paintLegendPixels(lane, theme);
        m_stroker.stopRecording();
    }
    const std::wstring axes = m_key;
    keyOf(lane, request, theme, pending);
    m_key += axes;
    // The margin shows the axes only: drawn from the same axes at the same
    // place in the same font, it is what the caller holds already.
    std::wstring margin = axes;
    addKey(margin, lane.laneRect());
    addKey(margin, lane.drawRect());
    addKey(margin, lane.plotRect());
    addKey(margin, request.font.GetNativeFontInfoDesc());
    const bool samePicture = plotted && image.complete && image.width == plot.width &&
                             image.height == plot.height && sameOps(m_ops, image.ops) &&
                             sameOps(m_legendOps, image.legendOps);
    if (request.keepsRow && samePicture && m_key == image.rowKey) {
        request.unchanged = true;
        return pending;
    }
    request.deferred = false;
    // Plots already back are drawn now: waiting would only add a paint.
    if (request.deferPlots && plotted && lane.isPlotting() &&
        !(image.width == plot.width && image.height == plot.height && sameOps(m_ops, image.ops))) {
        request.deferred = true;
        return pending;
    }
    request.marginKept = request.keepsRow && !image.marginKey.empty() && image.marginKey == margin;
    // The plot's picture is opaque over the whole plot area.
    beginRow(dc, lane, request, plotArea, plotted && area == plotArea, margin);
    // The grid rows the picture needs came from measuring the axes.
    if (!request.marginKept) drawAxes(dc, lane, request, theme);
    if (waiting) {
        // Plots that landed while the rest was recorded and drawn are drawn
        // as they are, not the old picture moved in their place; the axes
        // and the legend do not read the points.
        lane.requestPlots();
        if (!lane.waitsForPlots()) {
            waiting = false;
            pending = recordPlot(lane, request, theme, style);
            keyOf(lane, request, theme, pending);
            m_key += axes;
            image.rowKey = m_key;
        }
    }
    dc.SetClippingRegion(plotArea);
    const bool stretched = plotted && showPlot(dc, lane, style, waiting);
    dc.DestroyClippingRegion();
    // The moved picture stands in for the plots still on their way; the
    // next paint draws its notice if it is still needed.
    if (stretched) {
        pending = false;
        image.rowKey.clear();
    }

    if (request.showMarkers) {
        // Dashes of 4 on, 4 off; a column already dashed in this paint is
        // left alone.
        m_markerColumns.reset(plot.width);
        for (const LaneMarkerLine& m : request.markers) {
            if (!m_markerColumns.mark(m.column)) continue;
            dc.SetPen(wxPen(m.colour, 1));
            const int32_t x = plot.x + m.column;
            for (int32_t y = plot.y; y < plot.y + plot.height; y += 8)
                dc.DrawLine(x, y, x, std::min(y + 4, plot.y + plot.height));
        }
    }

    if (plotted) paintLegendTexts(dc, lane, theme);

    if (pending) {
        dc.SetFont(request.font);
        dc.SetTextForeground(theme.text);
        dc.DrawText(vorn::tr("Generating Preview..."), plot.x + 5, plot.y + 5);
    }
    return pending;
}

namespace {

std::vector<std::pair<double, double>> drawRanges(LogLane& lane) {
    std::vector<std::pair<double, double>> ranges;
    for (const LogTracePtr& t : lane.traces()) {
        if (!t) continue;
        double low = 0.0, high = 1.0;
        lane.traceDrawRange(*t, low, high);
        ranges.emplace_back(low, high);
    }
    return ranges;
}

// The one map of values from the old ranges to the new ones that every
// trace shares: rows of the old picture are (rows of the new) x scale +
// offset; false when the traces moved differently.
bool sharedRowMap(const std::vector<std::pair<double, double>>& before,
                  const std::vector<std::pair<double, double>>& after, int32_t height, double& scale,
                  double& offset) {
    if (before.size() != after.size()) return false;
    scale = 1.0;
    offset = 0.0;
    bool first = true;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const double oldSpan = before[i].second - before[i].first;
        const double newSpan = after[i].second - after[i].first;
        if (!(oldSpan > 0.0) || !(newSpan > 0.0) || !std::isfinite(oldSpan) || !std::isfinite(newSpan)) return false;
        // Row y shows value high - y / height * span; the old row of that
        // value is height - (value - oldLow) / oldSpan * height.
        const double s = newSpan / oldSpan;
        const double o = (before[i].second - after[i].second) / oldSpan * height;
        if (first) {
            scale = s;
            offset = o;
            first = false;
        } else if (std::abs(s - scale) > 1e-9 || std::abs(o - offset) > 1e-6) {
            return false;
        }
    }
    return true;
}

// Nearest pixels of the old picture at the new range's places; what the
// old one did not cover takes the background.
void stretchPixels(const std::vector<uint8_t>& from, int32_t width, int32_t height, double xScale, double xOffset,
                   double yScale, double yOffset, uint32_t background, std::vector<uint8_t>& to) {
    std::vector<int32_t> columns(static_cast<std::size_t>(width));
    for (int32_t x = 0; x < width; ++x) {
        const double sx = std::floor((x + 0.5) * xScale + xOffset);
        columns[std::size_t(x)] = sx >= 0.0 && sx < width ? int32_t(sx) : -1;
    }
    uint32_t fill = 0;
    const uint8_t bytes[4] = {uint8_t(background), uint8_t(background >> 8), uint8_t(background >> 16), 255};
    std::memcpy(&fill, bytes, 4);
    const uint32_t* source = reinterpret_cast<const uint32_t*>(from.data());
    uint32_t* target = reinterpret_cast<uint32_t*>(to.data());
    for (int32_t y = 0; y < height; ++y) {
        uint32_t* row = target + std::size_t(y) * std::size_t(width);
        const double sy = std::floor((y + 0.5) * yScale + yOffset);
        if (!(sy >= 0.0 && sy < height)) {
            std::fill(row, row + width, fill);
            continue;
        }
        const uint32_t* old = source + std::size_t(sy) * std::size_t(width);
        for (int32_t x = 0; x < width; ++x) {
            const int32_t c = columns[std::size_t(x)];
            row[x] = c >= 0 ? old[c] : fill;
        }
    }
}

}  // namespace


void LogLanePainter::keyOf(LogLane& lane, const LanePaintRequest& request, const LaneThemeColours& theme,
                           bool pending) {
    std::wstring& k = m_key;
    k.clear();
    addKey(k, lane.laneRect());
    addKey(k, lane.drawRect());
    addKey(k, lane.plotRect());
    addKey(k, request.background);
    addKey(k, request.font.GetNativeFontInfoDesc());
    addKey(k, request.layerCount);
    addKey(k, request.showMarkers);
    if (request.showMarkers)
        for (const LaneMarkerLine& m : request.markers) {
            addKey(k, m.column);
            addKey(k, m.colour);
        }
    for (const wxColour* c : {&theme.text, &theme.marginText, &theme.axis, &theme.legendText}) addKey(k, *c);
    addKey(k, pending);
    addKey(k, lane.legendVisible());
    addKey(k, m_legend.nameX);
    addKey(k, m_legend.valueX);
    addKey(k, m_legend.layerX);
    addKey(k, m_legend.deltaX);
    addKey(k, m_legend.rowHeight);
    addKey(k, m_legend.layered);
    addKey(k, m_legend.delta);
    for (const LaneLegendRow& r : lane.legendRows()) {
        addKey(k, r.name);
        addKey(k, r.value);
        addKey(k, r.layerValue);
        addKey(k, r.delta);
        addKey(k, r.noLayerValues);
        addKey(k, r.colour);
        addKey(k, r.secondColour);
    }
}

bool LogLanePainter::recordPlot(LogLane& lane, const LanePaintRequest& request, const LaneThemeColours& theme,
                                LanePaintStyle& style) {
    const LaneRect& plot = lane.plotRect();
    m_stroker.startRecording(m_ops, plot.width, plot.height);
    m_stroker.fill(style.background, 255);
    paintGridPixels(lane, request, theme);
    style.fillBackground = false;
    const bool pending = lane.paintPlot(m_stroker, style);
    m_stroker.stopRecording();
    return pending;
}

bool LogLanePainter::showPlot(wxDC& dc, LogLane& lane, const LanePaintStyle& style, bool waiting) {
    LanePlotImage& image = lane.plotImage();
    const LaneRect& plot = lane.plotRect();
    const std::size_t bytes = std::size_t(plot.width) * std::size_t(plot.height) * 4;
    const bool sameSize = image.width == plot.width && image.height == plot.height &&
                          (!image.pixelsKept || image.pixels.size() == bytes);
    const bool samePlot = sameSize && sameOps(m_ops, image.ops);
    std::vector<std::pair<double, double>> ranges = drawRanges(lane);
    m_pixels.resize(bytes);
    bool stretched = false;
    double yScale = 1.0, yOffset = 0.0;
    const RangeVariant& before = image.viewRange;
    const RangeVariant& after = style.viewRange;
    if (samePlot) {
        // The image's pixels are the plot already, or its calls make them.
        keepPixels(image);
    } else if (sameSize && (image.pixelsKept ? !image.pixels.empty() : !image.ops.empty()) && !before.isEmpty() &&
               !after.isEmpty() &&
               before.kind() == after.kind() && !(before == after) && before.spanSeconds() > 0.0 &&
               after.spanSeconds() > 0.0 && waiting &&
               sharedRowMap(image.valueRanges, ranges, plot.height, yScale, yOffset)) {
        // Column x of the new range shows the time the old picture had at
        // x * scale + offset.
        const double xScale = after.spanSeconds() / before.spanSeconds();
        const double xOffset = (after.startSeconds() - before.startSeconds()) / before.spanSeconds() * plot.width;
        keepPixels(image);
        stretchPixels(image.pixels, plot.width, plot.height, xScale, xOffset, yScale, yOffset, style.background,
                      m_pixels);
        ++image.stretches;
        stretched = true;
    } else {
        image.width = plot.width;
        image.height = plot.height;
        image.viewRange = after;
        image.valueRanges = std::move(ranges);
        ++image.strokes;
        image.complete = true;
        // A new picture goes straight into the device's pixels where it can,
        // the legend over it: no picture of its own and no pass turning its
        // bytes into the device's (8 MB for a lane of 1920 x 1064). The
        // device's words are blue, green, red, alpha; the calls are drawn
        // with red and blue swapped, which blends every channel as in RGBA.
        if (DirectPixels direct(dc, rectOf(plot)); direct) {
            m_stroker.attach(direct.data(), plot.width, plot.height, direct.stride());
            m_stroker.replay(m_ops, true);
            m_stroker.replay(m_legendOps, true);
            m_stroker.attach(nullptr, 0, 0, 0);
            std::swap(image.ops, m_ops);
            std::swap(image.legendOps, m_legendOps);
            image.pixelsKept = false;
            return false;
        }
        // Stroked straight into the image: the picture is kept without a
        // copy (every op sequence starts with an opaque fill).
        image.pixels.resize(bytes);
        m_stroker.attach(image.pixels.data(), plot.width, plot.height, plot.width * 4);
        m_stroker.replay(m_ops);
        m_stroker.attach(nullptr, 0, 0, 0);
        std::swap(image.ops, m_ops);
        image.pixelsKept = true;
    }
    if (stretched) {
        m_stroker.attach(m_pixels.data(), plot.width, plot.height, plot.width * 4);
        m_stroker.replay(m_legendOps);
        m_stroker.attach(nullptr, 0, 0, 0);
        // The lane's image stays the exact one; the moved copy is shown once.
        toDevice(dc, m_pixels.data(), nullptr, 0, 0, plot.width, plot.height, plot.x, plot.y);
        return true;
    }
    // The legend goes over a copy of only the rows it reaches; the bitmap
    // takes those rows from the copy and the rest from the image.
    int32_t top = 0, bottom = 0;
    LaneStroker::rowsReached(m_legendOps, plot.height, top, bottom);
    if (top < bottom) {
        const std::size_t row = std::size_t(plot.width) * 4;
        std::memcpy(m_pixels.data() + std::size_t(top) * row, image.pixels.data() + std::size_t(top) * row,
                    std::size_t(bottom - top) * row);
        m_stroker.attach(m_pixels.data(), plot.width, plot.height, plot.width * 4);
        m_stroker.replay(m_legendOps);
        m_stroker.attach(nullptr, 0, 0, 0);
    }
    toDevice(dc, image.pixels.data(), m_pixels.data(), top, bottom, plot.width, plot.height, plot.x, plot.y);
    image.complete = true;
    std::swap(image.legendOps, m_legendOps);
    return false;
}

void LogLanePainter::keepPixels(LanePlotImage& image) {
    if (image.pixelsKept) return;
    image.pixels.resize(std::size_t(image.width) * std::size_t(image.height) * 4);
    m_stroker.attach(image.pixels.data(), image.width, image.height, image.width * 4);
    m_stroker.replay(image.ops);
    m_stroker.attach(nullptr, 0, 0, 0);
    image.pixelsKept = true;
}

const std::vector<uint8_t>& LogLanePainter::keptPixels(LogLane& lane) {
    keepPixels(lane.plotImage());
    return lane.plotImage().pixels;
}

void LogLanePainter::drawAxes(wxDC& dc, LogLane& lane, const LanePaintRequest& request,
                              const LaneThemeColours& theme) {
    const LaneRect& plot = lane.plotRect();
    dc.SetTextForeground(theme.marginText);
    m_gridRows.clear();
    m_gridRects.clear();
    if (m_drawing) m_axisLabels.clear();
    if (!lane.multiAxis()) {
        AxisSpec axis;
        lane.visibleRange(axis.minimum, axis.maximum);
        axis.top = plot.y;
        axis.bottom = plot.y + plot.height;
        drawAxis(dc, lane, axis, request, theme);
        return;
    }
    std::vector<const LogTraceInfoConfig*> configs;
    for (const LogTracePtr& t : lane.traces()) configs.push_back(t ? &t->config() : nullptr);
    const std::vector<int32_t> columns = axisColumns(configs);
    for (std::size_t i = 0; i < lane.traces().size(); ++i) {
        LogTrace* trace = lane.traces()[i].get();
        if (!trace || columns[i] < 0) continue;
        const LogTraceInfoConfig& config = trace->config();
        // A trace scaled to nothing has no axis to show.
        if (config.percentMul == 0.0) continue;
        AxisSpec axis;
        axis.column = columns[i];
        axis.drawAxis = config.drawAxis;
        axis.drawHLines = config.drawHLines;
        axis.own = true;
        axis.colour = unpacked(trace->layerColour(0));
        trace->range(axis.minimum, axis.maximum);
        double low = 0.0, high = 1.0;
        lane.traceDrawRange(*trace, low, high);
        if (!(high > low) || !std::isfinite(high - low)) continue;
        const auto rowOf = [&](double v) {
            return int32_t(std::lround(plot.y + plot.height - (v - low) / (high - low) * plot.height));
        };
        axis.top = rowOf(axis.maximum);
        axis.bottom = rowOf(axis.minimum);
        drawAxis(dc, lane, axis, request, theme);
    }
}

void LogLanePainter::drawAxis(wxDC& dc, LogLane& lane, const AxisSpec& axis, const LanePaintRequest& request,
                              const LaneThemeColours& theme) {
    const LaneRect& plot = lane.plotRect();
    if (lane.traces().empty() || plot.height <= 0 || !(axis.minimum < axis.maximum)) return;
    const int32_t height = axis.bottom - axis.top;
    if (height <= 0) return;
    bool hlines = axis.drawHLines;
    if (hlines) {
        const wxRect covered(plot.x, axis.top, plot.width, height);
        if (std::find(m_gridRects.begin(), m_gridRects.end(), covered) != m_gridRects.end())
            hlines = false;
        else
            m_gridRects.push_back(covered);
    }
    const wxColour axisColour = axis.own ? axis.colour : theme.axis;
    const wxPen axisPen(axisColour, 1);
    dc.SetTextForeground(axis.own ? axis.colour : theme.marginText);

    const bool multi = lane.multiAxis();
    // Turned labels run along the axis, so their widths space the ticks.
    vorn::gui::wx::AxisTickGen ticks;
    ticks.setup(unsigned(height), request.font, false, multi, false, axis.minimum, axis.maximum);
    int32_t x = lane.drawRect().x - 1;
    if (multi && axis.column > 0) {
        wxCoord w = 0, h = 0;
        textExtent(dc, wxString(L"0123456789."), w, h);
        x -= axis.column * (h + 8);
    }
    if (!m_drawing) {
        // What the axis draws follows from these and the font.
        addKey(m_key, axis.minimum);
        addKey(m_key, axis.maximum);
        addKey(m_key, axis.top);
        addKey(m_key, axis.bottom);
        addKey(m_key, x);
        addKey(m_key, axis.drawAxis);
        addKey(m_key, hlines);
        addKey(m_key, axisColour);
        addKey(m_key, axis.own ? axis.colour : theme.marginText);
        addKey(m_key, multi);
    }
    if (axis.drawAxis && m_drawing) {
        dc.SetPen(axisPen);
        dc.DrawLine(x, axis.top - 1, x, axis.bottom);
    }
    const int32_t plotBottom = plot.y + plot.height;
    vorn::String label;
    bool minor = false, labelled = false;
    int position = 0;
    // The span along the axis the last label took, so that one moved in
    // from the plot's edge never lies over its neighbour.
    int32_t lastTop = plotBottom, lastBottom = plotBottom;
    ticks.restart();
    while (ticks.next(minor, labelled, position)) {
        const int32_t y = axis.bottom - position - 1;
        if (y >= plotBottom) continue;
        if (y < plot.y) break;
        if (hlines) m_gridRows.push_back(GridRow{y, minor, false});
        if (!axis.drawAxis || !m_drawing) continue;
        dc.SetPen(axisPen);
        dc.DrawLine(x - (minor ? 2 : 4), y, x, y);
        if (!labelled) continue;
        ticks.currentLabel(label);
        wxCoord tw = 0, th = 0;
        textExtent(dc, label, tw, th);
        // Turned, the text runs up from its start point.
        wxRect at = multi ? wxRect(x - th - 6, y + tw / 2 - tw, th, tw) : wxRect(x - tw - 6, y - th / 2, tw, th);
        // A label at the plot's edge moves inside it rather than being cut
        // there; one that does not fit whole, or would then touch the label
        // before it, is left out.
        if (at.height > plot.height) continue;
        at.y = std::clamp(at.y, plot.y, plotBottom - at.height);
        if (at.y < lastBottom && at.y + at.height > lastTop) continue;
        lastTop = at.y;
        lastBottom = at.y + at.height;
        if (multi)
            dc.DrawRotatedText(label, at.x, at.y + at.height, 90.0);
        else
            dc.DrawText(label, at.x, at.y);
        m_axisLabels.push_back(at);
    }
    if (hlines && axis.minimum < 0.0 && axis.maximum > 0.0) {
        // Dotted, 1 on and 2 off, at the pixel of zero.
        const int32_t y =
            axis.bottom - int32_t(std::lround(-axis.minimum / (axis.maximum - axis.minimum) * height)) - 1;
        if (y >= plot.y && y < plotBottom) m_gridRows.push_back(GridRow{y, false, true});
    }
}

void LogLanePainter::paintGridPixels(LogLane& lane, const LanePaintRequest& request,
                                     const LaneThemeColours& theme) {
    const LaneRect& plot = lane.plotRect();
    const uint32_t minor = packed(theme.minorGrid);
    const uint32_t major = packed(theme.majorGrid);
    for (const LanePaintRequest::GridColumn& g : request.verticalGrid)
        m_stroker.fillRect(g.minor ? minor : major, 255, g.column, 0, g.column + 1, plot.height);
    for (const GridRow& r : m_gridRows) {
        const int32_t y = r.y - plot.y;
        if (!r.zero) {
            m_stroker.fillRect(r.minor ? minor : major, 255, 0, y, plot.width, y + 1);
            continue;
        }
        // Dotted: 1 pixel on, 2 off.
        const uint32_t zero = packed(theme.zeroGrid);
        for (int32_t x = 0; x < plot.width; x += 3) m_stroker.fillRect(zero, 255, x, y, x + 1, y + 1);
    }
}

void LogLanePainter::textExtent(wxDC& dc, const wxString& text, wxCoord& width, wxCoord& height) {
    std::wstring key;
    const wxDCImpl* impl = dc.GetImpl();
    addKey(key, wxString(impl ? typeid(*impl).name() : ""));
    addKey(key, dc.GetContentScaleFactor());
    double sx = 1.0, sy = 1.0, lx = 1.0, ly = 1.0;
    dc.GetUserScale(&sx, &sy);
    dc.GetLogicalScale(&lx, &ly);
    for (const double v : {sx, sy, lx, ly}) addKey(key, v);
    addKey(key, dc.GetFont().IsOk() ? dc.GetFont().GetNativeFontInfoDesc() : wxString());
    addKey(key, text);
    const auto at = m_extents.find(key);
    if (at != m_extents.end()) {
        width = at->second.x;
        height = at->second.y;
        return;
    }
    dc.GetTextExtent(text, &width, &height);
    // Bounded: values that never repeat start it again.
    if (m_extents.size() >= 1024) m_extents.clear();
    m_extents.emplace(std::move(key), wxSize(width, height));
}

void LogLanePainter::layoutLegend(wxDC& dc, LogLane& lane, const LanePaintRequest& request) {
    LegendLayout& l = m_legend;
    l = LegendLayout();
    std::vector<LaneLegendRow>& rows = lane.legendRows();
    l.layered = request.layerCount > 1 && lane.showLayerLegend();
    l.delta = request.layerCount > 1 && lane.showDeltaLegend();
    int32_t nameW = kMinColumnWidth, valueW = kMinColumnWidth, layerW = kMinColumnWidth, deltaW = kMinColumnWidth;
    for (const LaneLegendRow& r : rows) {
        wxCoord w = 0, h = 0;
        textExtent(dc, r.name, w, h);
        nameW = std::max<int32_t>(nameW, w);
        l.rowHeight = std::max<int32_t>(l.rowHeight, h);
        textExtent(dc, r.value, w, h);
        valueW = std::max<int32_t>(valueW, w);
        textExtent(dc, r.layerValue, w, h);
        layerW = std::max<int32_t>(layerW, w);
        textExtent(dc, r.delta, w, h);
        deltaW = std::max<int32_t>(deltaW, w);
    }
    // Placed from the right edge leftwards, in buffer coordinates.
    const int32_t right = lane.plotRect().width;
    int32_t x = right;
    if (l.delta) {
        l.deltaX = right - 5 - deltaW;
        x = l.deltaX - 5;
    }
    if (l.layered) {
        l.layerX = x - layerW;
        x = l.layerX - kLayerIconWidth - 5;
    }
    l.valueX = x - valueW;
    x = l.valueX;
    if (l.layered) x -= kLayerIconWidth;
    x -= 5;
    l.nameX = x - nameW;
    const int32_t count = int32_t(rows.size());
    const int32_t boxHeight = count * l.rowHeight + 2 * (count + 2);
    l.box = wxRect(l.nameX - 18, 2, right - 2 - (l.nameX - 18), boxHeight);

    const LaneRect& plot = lane.plotRect();
    int32_t y = 5;
    for (LaneLegendRow& r : rows) {
        r.x = plot.x + l.box.x + 2;
        r.y = plot.y + y - 1;
        r.width = l.box.width - 5;
        r.height = l.rowHeight + 2;
        y += l.rowHeight + 2;
    }
    const wxRect outer(plot.x + l.box.x, plot.y + l.box.y, l.box.width, l.box.height);
    m_legendArea = m_legendArea.IsEmpty() ? outer : m_legendArea.Union(outer);
}

void LogLanePainter::paintLegendPixels(LogLane& lane, const LaneThemeColours& theme) {
    const uint32_t highlight = packed(theme.laneHighlight);
    if (lane.highlighted()) m_stroker.fillGradient(highlight, 16, 80);
    const std::vector<LaneLegendRow>& rows = lane.legendRows();
    if (!lane.legendVisible() || rows.empty()) return;
    const wxRect& b = m_legend.box;
    m_stroker.roundedBox(b.x, b.y, b.x + b.width, b.y + b.height, 2.0, packed(theme.legend), 127, 0xFF000000u, 85);
    const LaneRect& plot = lane.plotRect();
    for (const LaneLegendRow& r : rows)
        if (r.hovered)
            m_stroker.fillGradient(highlight, 16, 80, r.x - plot.x, r.x - plot.x + r.width, r.y - plot.y,
                                   r.y - plot.y + r.height);
}

void LogLanePainter::paintLegendTexts(wxDC& dc, LogLane& lane, const LaneThemeColours& theme) {
    const std::vector<LaneLegendRow>& rows = lane.legendRows();
    if (!lane.legendVisible() || rows.empty()) return;
    const LaneRect& plot = lane.plotRect();
    const LegendLayout& l = m_legend;
    dc.SetClippingRegion(rectOf(plot));
    dc.SetTextForeground(theme.legendText);
    dc.SetPen(*wxTRANSPARENT_PEN);
    int32_t y = plot.y + 5;
    for (const LaneLegendRow& r : rows) {
        const int32_t swatchY = y + (l.rowHeight - 10) / 2;
        dc.SetBrush(wxBrush(unpacked(r.colour)));
        dc.DrawRectangle(plot.x + l.nameX - 15, swatchY, 10, 10);
        if (l.layered) {
            const int32_t iconY = y + (l.rowHeight - kLayerIconWidth) / 2;
            dc.SetBrush(wxBrush(unpacked(r.colour)));
            dc.DrawRectangle(plot.x + l.valueX - kLayerIconWidth, iconY, kLayerIconWidth, kLayerIconWidth);
            if (!r.noLayerValues) {
                dc.SetBrush(wxBrush(unpacked(r.secondColour)));
                dc.DrawRectangle(plot.x + l.layerX - kLayerIconWidth, iconY, kLayerIconWidth, kLayerIconWidth);
            }
        }
        dc.DrawText(r.name, plot.x + l.nameX, y - 1);
        dc.DrawText(r.value, plot.x + l.valueX, y - 1);
        if (!r.noLayerValues) {
            if (l.layered) dc.DrawText(r.layerValue, plot.x + l.layerX, y - 1);
            if (l.delta) dc.DrawText(r.delta, plot.x + l.deltaX, y - 1);
        }
        y += l.rowHeight + 2;
    }
    dc.DestroyClippingRegion();
}

}  // namespace yev
