#pragma once
// The oscilloscope's drawing surface: per channel a ring of pixel-column
// buckets (the least, greatest, first and last value that fell into each),
// swept from left to right like a beam with a red cursor ("Normal") or
// scrolled in from the right edge ("ScrollFromRight"). It draws a grid of
// 30-pixel time divisions, a value axis per channel, the time axis with its
// caption, a legend of channel names and one anti-aliased trace per channel
// into a back buffer, only when something changed and only on the shared
// animation tick, so an idle scope is never redrawn and bursts of samples
// cost no repaints of their own. New samples redraw the traces only, over a
// kept copy of the rest. GUI thread only.

#include "app/base/instruments/ScopeHistory.h"
#include "app/base/instruments/ScopeTimeAxis.h"
#include "app/base/instruments/ViewNameTables.h"
#include "app/gui/instruments/ScopeChannelInfo.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/Panel.h"

#include <wx/bitmap.h>
#include <wx/font.h>

#include <cstdint>
#include <vector>

class wxDC;

namespace vorn {

namespace gui::wx {
class AnimTimer;
}

struct ScopeLegendEntry {
    String name;
    wxColour colour;
    ScopeRect entry;
    ScopeRect colourBox;
    int textX = 0;
    int textY = 0;
};

class Scope : public gui::wx::Panel {
public:
    explicit Scope(wxWindow* parent);
    ~Scope() override;

    void setChannels(const std::vector<ScopeChannelInfo>& channels);
    const std::vector<ScopeChannelInfo>& channels() const { return m_channels; }
    // Folds one value stamped t (microseconds) into the channel's current
    // column; an index past the list moves the sweep on and stores nothing.
    void addSample(std::size_t channel, uint64_t t, const vorncom::Var& value);
    void addSample(std::size_t channel, uint64_t t, double value);
    // Empties every ring; the next sample restarts the sweep.
    void clear();

    void setMsPerDiv(double milliseconds);
    double msPerDiv() const { return m_history.timePerDivision; }
    void setDrawAxes(bool on);
    bool drawAxes() const { return m_drawAxes; }
    void setDrawLegend(bool on);
    bool drawLegend() const { return m_drawLegend; }
    int axisFontSize() const;
    void setAxisFontSize(int points);
    void setAmplitude(double amplitude);
    double amplitude() const { return m_amplitude; }
    void setVerticalOffset(double offset);
    double verticalOffset() const { return m_verticalOffset; }
    // Clears the rings as well.
    void setScopeType(ScopeType type);
    ScopeType scopeType() const { return m_type; }

    // ---- what the last render saw ----
    const std::vector<std::vector<ScopeBucket>>& rings() const { return m_history.channels; }
    uint32_t currentIndex() const { return m_history.head; }
    uint32_t bucketCount() const { return m_history.capacity; }
    uint64_t bucketInterval() const { return m_history.period; }
    uint64_t sweepStart() const { return m_history.originTime; }
    const std::vector<String>& timeLabels() const { return m_timeLabels; }
    const std::vector<ScopeLegendEntry>& legend() const { return m_legend; }
    // The plot inside the margins, as the last render placed it.
    ScopeRect plotRect() const { return {m_plotX, m_plotY, m_plotWidth, m_plotHeight}; }
    bool axesDrawn() const { return m_axesDrawn; }
    bool legendDrawn() const { return m_legendDrawn; }
    bool isDirty() const { return m_dirty; }
    // Paints that rendered so far.
    int renderCount() const { return m_renders; }
    // The sweep's column when the traces were last drawn: on a busy machine
    // the picture on the screen can stand behind the rings' head.
    uint32_t renderedIndex() const { return m_renderedHead; }

    // Renders now at the client size and hands back the picture.
    wxImage snapshot();

private:
    void onPaint(wxPaintEvent& event);
    void onSize(wxSizeEvent& event);
    void onAnimTick();
    void changed();
    void resizeBuffers();
    void render(wxBitmap& bitmap);
    // The frame, grid, axes, labels and legend: drawn with the toolkit when
    // something they show changed, else copied from the kept pixels.
    bool renderBackground(wxBitmap& bitmap);
    bool legendNamesChanged() const;
    void keepBackground(wxBitmap& bitmap);
    bool restoreBackground(wxBitmap& bitmap) const;
    void drawScale(wxDC& dc, const wxColour& background, const wxColour& text);
    void drawChannelAxis(wxDC& dc, const ScopeChannelInfo& channel, int column, int digitHeight);
    // The room the legend's rows take above the plot.
    int layoutLegend(wxDC& dc, bool axesDrawn);
    void drawLegendEntries(wxDC& dc, const wxColour& text);
    void drawTraces(wxBitmap& bitmap);

    bool m_dirty = true;
    uint32_t m_renderedHead = 0;
    wxBitmap m_bitmap;
    // The background's pixels as the last full render left them, row after
    // row at the bitmap's width; only samples have come since while valid.
    std::vector<unsigned char> m_background;
    wxSize m_backgroundSize;
    bool m_backgroundValid = false;
    SignalConnection m_tickConnection;
    RefCountedGuardedPtr<gui::wx::AnimTimer> m_timer;
    double m_amplitude = 1.0;
    double m_verticalOffset = 0.0;
    bool m_drawAxes = true;
    bool m_drawLegend = true;
    std::vector<String> m_timeLabels;
    int m_plotX = 0;
    int m_plotY = 0;
    int m_plotWidth = 0;
    int m_plotHeight = 0;
    bool m_axesDrawn = false;
    bool m_legendDrawn = false;
    std::vector<ScopeChannelInfo> m_channels;
    // The rings, the current bucket, the sweep's start and interval.
    ScopeHistory<ScopeBucket> m_history;
    ScopeType m_type = kScopeNormal;
    std::vector<ScopeLegendEntry> m_legend;
    wxFont m_axisFont;
    std::vector<int> m_axisColumns;
    int m_renders = 0;
};

}  // namespace vorn
