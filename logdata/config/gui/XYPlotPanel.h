#pragma once
// The XY plot of one open log: one channel across, one up, each point
// coloured by a third channel (or by how many samples fell on its pixel),
// with axes, a colour scale and the log cursor's cross-hair. The points are
// rendered on a worker; a click moves the log cursor to the time of the
// nearest drawn point. DataRangeHandler holds the stretch of the log shown.

#include "ecu/session/LogMapBuilderOptions.h"
#include "framework/core/EventDispatcher.h"
#include "framework/core/Gradient.h"
#include "framework/core/SmartGradient.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/SmartColour.h"
#include "framework/core/String.h"
#include "framework/gui/chart/AxisRenderer.h"
#include "framework/gui/controls/Panel.h"
#include "logdata/config/Laps.h"
#include "logdata/config/XYPlotThread.h"
#include "logdata/files/LogEvents.h"

#include <wx/gdicmn.h>

#include <memory>

class wxDC;
class wxMouseEvent;
class wxSizeEvent;

namespace yev {

class LogContext;

struct DataRangeSpec {
    static constexpr int32_t FirstSelectionRange = 32;
    static constexpr int32_t FixedRange = 128;

    int32_t source = FirstSelectionRange;
    TimeRange custom;
    friend bool operator==(const DataRangeSpec&, const DataRangeSpec&) = default;
};

// The time range a view of a log shows, following the context's selection
// or fixed by the host. Empty (start not before end) means the whole log.
class DataRangeHandler : public vorn::GuardedObject,
                         public vorn::EventHandler<events::SelectionTime>,
                         public vorn::EventHandler<events::ViewTime>,
                         public vorn::EventHandler<events::LapDataChanged>,
                         public vorn::EventHandler<events::LayersChanged>,
                         public vorn::EventHandler<events::SelectionCorrelated> {
public:
    DataRangeHandler() = default;
    ~DataRangeHandler() override;

    void setLogContext(LogContext* context);
    // False when the given range description equals the stored one.
    bool setSpec(const DataRangeSpec& spec);
    const DataRangeSpec& spec() const { return m_spec; }
    const TimeRange& range() const { return m_range; }

    void handle(const events::SelectionTime&) override { recompute(); }
    void handle(const events::ViewTime&) override { recompute(); }
    void handle(const events::LapDataChanged&) override { recompute(); }
    void handle(const events::LayersChanged&) override { recompute(); }
    // The selection's time range arrives here, after SelectionTime.
    void handle(const events::SelectionCorrelated&) override { recompute(); }

    vorn::Signal<const TimeRange&> rangeChanged;

private:
    void recompute();

    LogContext* m_context = nullptr;
    DataRangeSpec m_spec;
    TimeRange m_range;
};

struct XYPlotAxis {
    vorn::String channel;
    double minimum = 0.0;
    double maximum = 0.0;
};

class XYPlotPanel : public vorn::gui::wx::Panel,
                    public vorn::EventHandler<events::LogClosed>,
                    public vorn::EventHandler<events::CursorData>,
                    public vorn::EventHandler<events::OffsetsChanged>,
                    public vorn::EventHandler<events::ViewChanged> {
public:
    explicit XYPlotPanel(wxWindow* parent);
    ~XYPlotPanel() override;

    void setLogContext(LogContext* context);
    LogContext* logContext() const { return m_context; }
    void setXChannel(const vorn::String& name);
    void setYChannel(const vorn::String& name);
    void setValueChannel(const vorn::String& name);
    void setOptions(std::shared_ptr<const LogMapBuilderOptions> options);
    void setDensity(bool on);
    void setPlainScatter() { setDensity(false); }
    void setMarkerShape(int32_t shape);
    void setMarkerOption(int32_t option);
    void setMarkerSize(double size);
    void setRange(const DataRangeSpec& spec);
    void setPointGradient(const vorn::Gradient& gradient);
    // The point gradient of a named gradient setting ("Preferences/MapGrid"),
    // in place of the plot's own; a key naming none leaves the gradient empty.
    void setPointGradientPreference(const vorn::String& key);
    bool isBusy() const { return m_thread && m_thread->isBusy(); }
    bool Show(bool show = true) override;

    const XYPlotAxis& xAxis() const { return m_x; }
    const XYPlotAxis& yAxis() const { return m_y; }
    const XYPlotAxis& zAxis() const { return m_z; }
    const wxRect& plotRect() const { return m_plot; }
    const vorn::Gradient& pointGradient() const { return m_gradient.gradient(); }
    // Where the last paint drew the colour scale's bar, in client pixels.
    const wxRect& colourBarRect() const { return m_colourBar; }
    const XYRenderSettings& settings() const { return m_settings; }
    const DataRangeHandler& rangeHandler() const { return m_rangeHandler; }
    XYPlotThread* thread() const { return m_thread.get(); }
    // The published image's time at a point of the plot (plot coordinates).
    TimeValue timeAt(const wxPoint& point) const;

    void handle(const events::LogClosed& e) override;
    void handle(const events::CursorData& e) override;
    void handle(const events::OffsetsChanged&) override { requestThreadDataLater(); }
    void handle(const events::ViewChanged&) override { requestThreadDataLater(); }

    // Raised after every option change.
    vorn::Signal<> changed;

private:
    void assign(XYPlotAxis& axis, const vorn::String& name);
    void refreshRange(XYPlotAxis& axis);
    void layoutPlot();
    void requestThreadDataLater();
    void requestNow();
    void paint(wxDC& dc);
    void drawCursor(wxDC& dc);
    void onMouse(wxMouseEvent& event);
    // Main-layer time to the log's time and back.
    TimeValue layerOffset() const;

    LogContext* m_context = nullptr;
    XYPlotAxis m_x, m_y, m_z;
    std::shared_ptr<const LogMapBuilderOptions> m_options;
    wxRect m_outer, m_plot;
    int m_band = 0;
    vorn::SmartGradient m_gradient;
    vorn::String m_gradientKey{"Preferences/XYPlotPoints"};
    wxRect m_colourBar;
    std::unique_ptr<XYPlotThread> m_thread;
    vorn::SignalConnection m_updated;
    XYRenderSettings m_settings;
    DataRangeHandler m_rangeHandler;
    vorn::gui::wx::AxisRenderer m_xRenderer, m_yRenderer, m_scaleRenderer;
    vorn::SmartColour m_margin{"Preferences/GraphMarginBackground"};
    vorn::SmartColour m_background{"Preferences/GraphBackground"};
    vorn::SmartColour m_text{"Preferences/GraphText"};
    vorn::SmartColour m_minorGrid{"Preferences/GraphMinorGrid"};
    vorn::SmartColour m_majorGrid{"Preferences/GraphMajorGrid"};
    vorn::SmartColour m_axis{"Preferences/GraphAxis"};
    vorn::SmartColour m_cursor{"Preferences/GraphCursor"};
    vorn::SmartColour m_marginText{"Preferences/GraphMarginText"};
    vorn::SmartColour m_frame{"Preferences/GraphAxis"};
    bool m_tableStale = true;
    bool m_requestPending = false;
};

}  // namespace yev
