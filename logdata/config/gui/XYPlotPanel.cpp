/*
 * Draws a scatter plot with axes, a colour scale and a cursor cross-hair on the GUI thread, while
 * an XYPlotThread renders the points. Setters, resizes and log events lead to
 * requestThreadDataLater, which posts one requestNow; that copies the settings, axis limits and
 * time range into a request. The worker's updated signal triggers a repaint, and paint fetches the
 * finished image. The mouse goes the other way, from a pixel through the worker's image to a time
 * for the log cursor. Ranges and the cursor are in the main layer's time and the plot in the log's
 * own, so layerOffset has to be applied at each crossing.
 */
#include "logdata/config/gui/XYPlotPanel.h"

#include "framework/core/MessageDelegate.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "logdata/config/ChannelsModel.h"
#include "logdata/config/Layers.h"
#include "logdata/config/Palette.h"
#include "logdata/config/Ranges.h"
#include "logdata/files/LogContext.h"
#include "logdata/files/LogCursorData.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/OpenLogFilesModel.h"
#include "logdata/files/TrackCursors.h"

#include <wx/bitmap.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace yev {

namespace gw = vorn::gui::wx;

// ---- the range handler ---------------------------------------------------------------------

namespace {
// Equal ends count as empty, and so do reversed ones: 5 to 5 and 7 to 3 both are.
bool isEmpty(const TimeRange& r) { return !(r.start < r.end); }
}  // namespace

// The context is not owned, so it has to outlive the handler or be replaced with
// setLogContext(nullptr) first.
DataRangeHandler::~DataRangeHandler() {
    if (m_context) m_context->removeListener(this);
}

// Leaving the old context before joining the new one keeps a single registration when the same
// context is passed again.
void DataRangeHandler::setLogContext(LogContext* context) {
    if (m_context) m_context->removeListener(this);
    m_context = context;
    if (m_context) m_context->addListener(this);
    recompute();
}

// The result tells whether the description changed, not the range: two descriptions can yield the
// same range, and then rangeChanged stays silent although this returns true.
bool DataRangeHandler::setSpec(const DataRangeSpec& spec) {
    if (spec == m_spec) return false;
    m_spec = spec;
    recompute();
    return true;
}

// Without a context, or with a source other than the two handled, the range falls back to a
// default TimeRange. A fixed range therefore also needs a context to take effect.
void DataRangeHandler::recompute() {
    TimeRange next;
    if (m_context) {
        if (m_spec.source == DataRangeSpec::FixedRange)
            next = m_spec.custom;
        else if (m_spec.source == DataRangeSpec::FirstSelectionRange)
            next = m_context->ranges().firstSelectionTime();
    }
    if (next == m_range) return;
    // Two empty ranges with different ends, such as 5 to 5 and 9 to 9, both mean the whole log.
    // The new one is stored, but listeners are spared a pointless redraw.
    const bool bothEmpty = isEmpty(next) && isEmpty(m_range);
    m_range = next;
    if (!bothEmpty) rangeChanged(m_range);
}

// ---- the panel -----------------------------------------------------------------------------

namespace {

const wchar_t* const kDefaultX = L"Lateral g";
const wchar_t* const kDefaultY = L"Engine Spd";
const wchar_t* const kDefaultZ = L"LF Wheel Spd";

// Prefers the main layer's file and falls back to the first open log; null without a context or
// when no log is open.
LogFile* mainFileOf(LogContext* context) {
    if (!context) return nullptr;
    if (Layers* layers = context->palette().layers())
        if (LogFile* file = layers->mainFile()) return file;
    return context->logFileCount() > 0 ? context->logFileAt(0) : nullptr;
}

bool hasChannel(LogContext* context, const wchar_t* name) {
    LogFile* file = mainFileOf(context);
    return file && file->findChannel(vorn::String(name));
}

// Red goes in the lowest byte and alpha in the highest, the order in which paint takes pixels
// apart. Red 255, green 128, blue 0, alpha 255 gives 0xFF0080FF.
uint32_t packed(const vorn::ColourRgba& c) {
    return uint32_t(c.red) | uint32_t(c.green) << 8 | uint32_t(c.blue) << 16 | uint32_t(c.alpha) << 24;
}

}  // namespace

XYPlotPanel::XYPlotPanel(wxWindow* parent) : gw::Panel(parent, wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE) {
    // wxAutoBufferedPaintDC requires this style, since paint covers the whole client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(wxSize(100, 100));
    vorn::parseSmartGradient(m_gradientKey, m_gradient);
    // Has to be set before the first layoutPlot, which measures this axis's labels to find the
    // plot's left edge.
    m_yRenderer.style.horizontal = false;
    for (gw::AxisRenderer* r : {&m_xRenderer, &m_yRenderer, &m_scaleRenderer}) {
        r->setMinorGridColour(m_minorGrid);
        r->setMajorGridColour(m_majorGrid);
        r->setTickColour(m_axis);
    }
    m_scaleRenderer.style.gridLines = false;
    m_thread = std::make_unique<XYPlotThread>();
    m_updated = m_thread->updated.connect([this] { Refresh(false); }, this);
    m_rangeHandler.rangeChanged.connect([this](const TimeRange&) { requestThreadDataLater(); }, this);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(this);
        paint(dc);
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        layoutPlot();
        requestThreadDataLater();
    });
    Bind(wxEVT_LEFT_DOWN, &XYPlotPanel::onMouse, this);
    Bind(wxEVT_MOTION, &XYPlotPanel::onMouse, this);
    requestThreadDataLater();
}

XYPlotPanel::~XYPlotPanel() {
    // The signal is cut first, so nothing raised while the worker is torn down can call Refresh on
    // a panel that is going away.
    m_updated.disconnect();
    m_thread.reset();
    if (m_context) m_context->removeListener(this);
}

// The limits may be stored in either order, so 100 and 0 still give an axis from 0 to 100. An
// unknown channel or an empty name leaves the axis's previous limits standing.
void XYPlotPanel::refreshRange(XYPlotAxis& axis) {
    if (!m_context || axis.channel.empty()) return;
    ChannelsModel& channels = m_context->channelsModel();
    if (!channels.findRow(axis.channel)) return;
    const ChannelSettings& s = channels.settings(axis.channel);
    axis.minimum = std::min(s.limitMinimum.value, s.limitMaximum.value);
    axis.maximum = std::max(s.limitMinimum.value, s.limitMaximum.value);
}

void XYPlotPanel::assign(XYPlotAxis& axis, const vorn::String& name) {
    const bool differs = axis.channel != name;
    axis.channel = name;
    // Without a context the name is stored silently: no limits are read, nothing is requested and
    // changed is not raised.
    if (!m_context || !differs) return;
    refreshRange(axis);
    layoutPlot();
    requestThreadDataLater();
    changed();
}

// Replaces the X and Y channels whichever branch runs, so a host that wants its own channels has
// to set them after this call.
void XYPlotPanel::setLogContext(LogContext* context) {
    if (m_context) m_context->removeListener(this);
    m_context = context;
    if (m_context) m_context->addListener(this);
    // The defaults are taken together or not at all, so a log lacking one of them does not start
    // with a half-chosen plot.
    if (hasChannel(context, kDefaultX) && hasChannel(context, kDefaultY) && hasChannel(context, kDefaultZ)) {
        m_x.channel = vorn::String(kDefaultX);
        m_y.channel = vorn::String(kDefaultY);
        m_z.channel = vorn::String(kDefaultZ);
        refreshRange(m_x);
        refreshRange(m_y);
        refreshRange(m_z);
    } else {
        m_x = XYPlotAxis();
        m_y = XYPlotAxis();
    }
    m_rangeHandler.setLogContext(context);
    layoutPlot();
    requestThreadDataLater();
}

void XYPlotPanel::setXChannel(const vorn::String& name) { assign(m_x, name); }
void XYPlotPanel::setYChannel(const vorn::String& name) { assign(m_y, name); }
void XYPlotPanel::setValueChannel(const vorn::String& name) { assign(m_z, name); }

// There is no comparison with the stored options, so each call requests a new image and raises
// changed, even for the same pointer.
void XYPlotPanel::setOptions(std::shared_ptr<const LogMapBuilderOptions> options) {
    m_options = std::move(options);
    layoutPlot();
    requestThreadDataLater();
    changed();
}

void XYPlotPanel::setDensity(bool on) {
    if (m_settings.density == on) return;
    m_settings.density = on;
    m_tableStale = true;
    requestThreadDataLater();
    changed();
}

void XYPlotPanel::setMarkerShape(int32_t shape) {
    if (m_settings.markerShape == shape) return;
    m_settings.markerShape = shape;
    requestThreadDataLater();
    changed();
}

void XYPlotPanel::setMarkerOption(int32_t option) {
    if (m_settings.markerOption == option) return;
    m_settings.markerOption = option;
    requestThreadDataLater();
    changed();
}

void XYPlotPanel::setMarkerSize(double size) {
    if (m_settings.markerSize == size) return;
    m_settings.markerSize = size;
    requestThreadDataLater();
    changed();
}

// No request is made here. A range that really changes comes back through the handler's
// rangeChanged signal, and one that stays the same needs no new image.
void XYPlotPanel::setRange(const DataRangeSpec& spec) {
    if (m_rangeHandler.setSpec(spec)) changed();
}

void XYPlotPanel::setPointGradient(const vorn::Gradient& gradient) {
    m_gradient = vorn::SmartGradient(gradient);
    // Only marks the 256-entry colour table; requestNow rebuilds it when a request can actually be
    // sent.
    m_tableStale = true;
    requestThreadDataLater();
    changed();
}

void XYPlotPanel::setPointGradientPreference(const vorn::String& key) {
    if (key == m_gradientKey) return;
    m_gradientKey = key;
    vorn::parseSmartGradient(key, m_gradient);
    m_tableStale = true;
    requestThreadDataLater();
    Refresh(false);
    changed();
}

bool XYPlotPanel::Show(bool show) {
    const bool done = gw::Panel::Show(show);
    // requestNow drops requests while the panel is off screen, so changes made in the meantime are
    // caught up here.
    if (show) requestThreadDataLater();
    return done;
}

void XYPlotPanel::layoutPlot() {
    const int s = gw::dpiScalePercent(this);
    refreshRange(m_x);
    refreshRange(m_y);
    refreshRange(m_z);
    m_xRenderer.setRange(m_x.minimum, m_x.maximum);
    m_yRenderer.setRange(m_y.minimum, m_y.maximum);
    m_scaleRenderer.setRange(m_settings.density ? 0.0 : m_z.minimum, m_settings.density ? 100.0 : m_z.maximum);

    wxClientDC dc(this);
    dc.SetFont(GetFont());
    const int text = dc.GetTextExtent("yY").y;
    wxRect outer = GetClientRect();
    outer.Deflate(8 * s / 100);
    wxRect plot = outer;
    // One band is kept above the plot for the colour scale and one below for the X labels and
    // title. At 100 percent with text 15 pixels high, each is 2 * (6 + 15) = 42 pixels.
    m_band = 2 * (6 * s / 100 + text);
    plot.y += m_band;
    plot.height -= 2 * m_band;
    // The labels are measured with the plot still at the outer left edge; how far they stick out
    // to the left is the width they need.
    const wxRect labels = m_yRenderer.measure(dc, plot);
    const int labelWidth = std::max(0, plot.x - labels.x);
    // Adds room for the rotated Y title. Labels 30 wide and text 15 high at 100 percent give 30 +
    // 4 + 15 = 49 pixels.
    const int left = labelWidth + 2 * (2 * s / 100) + text;
    plot.x += left;
    plot.width -= left;
    // In a very small window the bands and labels can exceed the client area, which would leave
    // negative sizes.
    plot.width = std::max(0, plot.width);
    plot.height = std::max(0, plot.height);
    m_outer = outer;
    if (plot != m_plot) {
        m_plot = plot;
        Refresh(false);
    }
}

// Add the result to go from main-layer time to the log's time, subtract it to go back. A time
// offset of 500 and an alignment of -200 give 300, so 1000 on the layer is 1300 in the log. Zero
// without a main layer.
TimeValue XYPlotPanel::layerOffset() const {
    if (!m_context) return TimeValue(0);
    Layers* layers = m_context->palette().layers();
    Layer* main = layers ? layers->mainLayer() : nullptr;
    return main ? TimeValue(main->timeOffset.count + main->alignment.count) : TimeValue(0);
}

void XYPlotPanel::requestThreadDataLater() {
    // Several changes in one event share a single posted call, which reads the state as it is when
    // it runs.
    if (m_requestPending) return;
    m_requestPending = true;
    // The panel may be destroyed before the posted call runs; the guarded pointer then yields null
    // and nothing happens.
    vorn::GuardedPtr<XYPlotPanel> self(this);
    vorn::postDelegate([self] {
        if (XYPlotPanel* panel = self.get()) {
            // Cleared before requestNow, so a change made during that call can post again.
            panel->m_requestPending = false;
            panel->requestNow();
        }
    });
}

void XYPlotPanel::requestNow() {
    // The request is dropped, not queued. The stale flag for the colour table survives these early
    // returns, as it is cleared only further down.
    if (!IsShownOnScreen() || !m_context || !m_thread) return;
    refreshRange(m_x);
    refreshRange(m_y);
    refreshRange(m_z);
    LogFile* file = mainFileOf(m_context);
    if (!file || !file->isOpen()) return;
    if (m_tableStale) {
        const vorn::Gradient& gradient = m_gradient.gradient();
        for (int i = 0; i < 256; ++i) m_settings.colours[size_t(i)] = packed(gradient.colourAt(i / 256.0));
        m_tableStale = false;
    }
    XYPlotRequest request;
    // The settings are copied, so later changes in the panel do not reach a request already handed
    // over. Size and limits are filled into the copy only; m_settings never holds them.
    request.render = m_settings;
    request.render.width = m_plot.width;
    request.render.height = m_plot.height;
    request.render.xMinimum = m_x.minimum;
    request.render.xMaximum = m_x.maximum;
    request.render.yMinimum = m_y.minimum;
    request.render.yMaximum = m_y.maximum;
    request.render.zMinimum = m_z.minimum;
    request.render.zMaximum = m_z.maximum;
    request.options = m_options;
    request.find = TrackChannelSource::ofFile(*file).find;
    request.xChannel = m_x.channel;
    request.yChannel = m_y.channel;
    request.zChannel = m_z.channel;
    // The range is in the main layer's time; the plot reads the log's.
    const TimeRange& range = m_rangeHandler.range();
    // An empty range leaves the request's start and end at their defaults, for the whole log.
    if (range.start < range.end) {
        const TimeValue offset = layerOffset();
        request.start = TimeValue(range.start.count + offset.count);
        request.end = TimeValue(range.end.count + offset.count);
    }
    m_thread->request(std::move(request));
}

void XYPlotPanel::paint(wxDC& dc) {
    dc.SetBackground(wxBrush(gw::toWxColour(m_margin)));
    dc.Clear();
    if (!m_context) return;
    dc.SetFont(GetFont());
    const int s = gw::dpiScalePercent(this);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(gw::toWxColour(m_background)));
    dc.DrawRectangle(m_plot);
    dc.SetTextForeground(gw::toWxColour(m_text));
    if (m_x.minimum < m_x.maximum) m_xRenderer.draw(dc, m_plot);
    if (m_y.minimum < m_y.maximum) m_yRenderer.draw(dc, m_plot);

    // The colour scale across the top band.
    const int text = dc.GetTextExtent("yY").y;
    const vorn::String title = m_settings.density ? vorn::String("Density") : m_z.channel;
    dc.SetTextForeground(gw::toWxColour(m_marginText));
    const wxSize titleSize = dc.GetTextExtent(wxString(title));
    dc.DrawText(wxString(title), m_plot.x, m_outer.y);
    // The bar takes what the title leaves. With the plot at x 50 and 300 wide, a title of 40 and a
    // scale of 100 percent, it starts at 96 and is 254 wide.
    const wxRect bar(m_plot.x + titleSize.x + 6 * s / 100, m_outer.y, std::max(0, m_plot.width - titleSize.x - 6 * s / 100),
                     text);
    m_colourBar = bar;
    if (bar.width > 0) {
        const vorn::Gradient& gradient = m_gradient.gradient();
        for (int i = 0; i < bar.width; ++i) {
            // Dividing by width - 1 lets the last column reach the gradient's end at 1.0; a bar
            // one pixel wide would divide by zero.
            const vorn::ColourRgba c = gradient.colourAt(bar.width > 1 ? double(i) / (bar.width - 1) : 0.0);
            dc.SetPen(wxPen(wxColour(c.red, c.green, c.blue)));
            // DrawLine leaves out its end point, hence the extra pixel.
            dc.DrawLine(bar.x + i, bar.y, bar.x + i, bar.GetBottom() + 1);
        }
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(gw::toWxColour(m_axis)));
        dc.DrawRectangle(bar);
        dc.SetTextForeground(gw::toWxColour(m_text));
        m_scaleRenderer.draw(dc, bar);
    }

    // Titles.
    dc.SetTextForeground(gw::toWxColour(m_marginText));
    const wxSize client = GetClientSize();
    const wxSize xTitle = dc.GetTextExtent(wxString(m_x.channel));
    dc.DrawText(wxString(m_x.channel), m_plot.x + (m_plot.width - xTitle.x) / 2, client.y - text - 6 * s / 100 - 1);
    const wxSize yTitle = dc.GetTextExtent(wxString(m_y.channel));
    // Text turned by 90 degrees runs upwards from its start, so it starts below the centre. A plot
    // at y 50, 200 high, with a title 80 long starts at 190 and ends at 110, centred on 150.
    dc.DrawRotatedText(wxString(m_y.channel), 2 * s / 100, m_plot.y + (m_plot.height + yTitle.x) / 2, 90);

    XYImage image;
    // This is the last image the worker published. After a resize it can still have the old size
    // until the next one arrives.
    if (m_thread && m_thread->image(image) && !image.isEmpty()) {
        wxImage picture(image.width, image.height);
        picture.InitAlpha();
        unsigned char* rgb = picture.GetData();
        unsigned char* alpha = picture.GetAlpha();
        // wxImage keeps colour and alpha in separate arrays, so each packed pixel is split between
        // them.
        for (size_t i = 0; i < image.pixels.size(); ++i) {
            const uint32_t p = image.pixels[i];
            rgb[3 * i] = uint8_t(p);
            rgb[3 * i + 1] = uint8_t(p >> 8);
            rgb[3 * i + 2] = uint8_t(p >> 16);
            alpha[i] = uint8_t(p >> 24);
        }
        dc.DrawBitmap(wxBitmap(picture), m_plot.GetPosition(), true);
    }

    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(gw::toWxColour(m_frame)));
    wxRect frame = m_plot;
    frame.Deflate(1);
    dc.DrawRectangle(frame);
    drawCursor(dc);
}

void XYPlotPanel::drawCursor(wxDC& dc) {
    if (!m_context || m_plot.IsEmpty() || m_x.channel.empty() || m_y.channel.empty()) return;
    ChannelsModel& channels = m_context->channelsModel();
    const double vx = channels.cursorValue(m_x.channel, 0);
    const double vy = channels.cursorValue(m_y.channel, 0);
    // A missing cursor value or an axis without extent has no pixel position to draw at.
    if (!std::isfinite(vx) || !std::isfinite(vy) || !(m_x.minimum < m_x.maximum) || !(m_y.minimum < m_y.maximum))
        return;
    // The pixel helpers read size and limits from the settings, which m_settings lacks, so a copy
    // is filled in as in requestNow.
    XYRenderSettings axes = m_settings;
    axes.width = m_plot.width;
    axes.height = m_plot.height;
    axes.xMinimum = m_x.minimum;
    axes.xMaximum = m_x.maximum;
    axes.yMinimum = m_y.minimum;
    axes.yMaximum = m_y.maximum;
    const int x = m_plot.x + xyPixelIndex(xyPixelX(axes, vx));
    const int y = m_plot.y + xyPixelIndex(xyPixelY(axes, vy));
    // Keeps the cross-hair's arms off the marker: size 6 gives int(3 + 1), a gap of 4 pixels on
    // each side.
    const int gap = int(m_settings.markerSize * 0.5 + 1);
    dc.SetPen(wxPen(gw::toWxColour(m_cursor)));
    dc.DrawLine(m_plot.x, y, x - gap, y);
    dc.DrawLine(x + gap, y, m_plot.GetRight() + 1, y);
    dc.DrawLine(x, m_plot.y, x, y - gap);
    dc.DrawLine(x, y + gap, x, m_plot.GetBottom() + 1);
}

TimeValue XYPlotPanel::timeAt(const wxPoint& point) const {
    return m_thread ? m_thread->timeAt(point.x, point.y) : TimeValue(XYImage::kNoTime);
}

void XYPlotPanel::onMouse(wxMouseEvent& event) {
    event.Skip();
    // Only a left press or a drag with the left button held gets past these two checks.
    if (event.Moving() || (event.Dragging() && !event.LeftIsDown())) return;
    if (!event.LeftDown() && !(event.Dragging() && event.LeftIsDown())) return;
    if (!m_context || !m_thread) return;
    // The image knows times by plot pixel, so the plot's origin is taken off the client position.
    const TimeValue t = timeAt(event.GetPosition() - m_plot.GetPosition());
    if (t.count == XYImage::kNoTime) return;
    auto* files = dynamic_cast<OpenLogFilesModel*>(&m_context->logFileModel());
    if (!files) return;
    LogCursorRequest cursor;
    cursor.time = TimeValue(t.count - layerOffset().count);
    files->setCursor(cursor);
}

void XYPlotPanel::handle(const events::LogClosed&) {
    // The next request starts the worker again.
    if (m_thread) m_thread->stopAndJoin();
}

void XYPlotPanel::handle(const events::CursorData& e) {
    // Without the null check, an event without a file would match a panel without one. The
    // cross-hair is painted over the existing image, so a repaint is enough.
    if (e.logFile.get() && e.logFile.get() == mainFileOf(m_context)) Refresh(false);
}

}  // namespace yev
