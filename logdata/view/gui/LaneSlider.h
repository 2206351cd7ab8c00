#pragma once
// The small vertical slider at a lane's left edge: its zoom and offset are
// the lane's vertical zoom and offset, a double-click resets the lane to the
// whole value range (or, in fit mode, fits it to the plotted data). The lane
// itself has no window; the lane canvas keeps one slider per lane, made in
// the view's host window, and places it with the lane.

#include "framework/core/GuardedPtr.h"
#include "framework/gui/chart/ZoomScrollBar.h"
#include "logdata/view/LogLane.h"

#include <wx/gdicmn.h>

namespace yev {

class LaneSlider : public vorn::GuardedObject {
public:
    // The bar is a child of host; the lane is not owned.
    LaneSlider(LogLane& lane, wxWindow* host);
    // Destroys the bar while it still exists.
    ~LaneSlider() override;
    LaneSlider(const LaneSlider&) = delete;
    LaneSlider& operator=(const LaneSlider&) = delete;

    // Null once the window is gone.
    vorn::gui::wx::ZoomScrollBar* bar() const { return m_bar.get(); }
    LogLane* lane() const { return m_lane.get(); }

    // At the lane's left edge, as wide as the strip the lane leaves it and
    // as high as its draw rectangle; canvasPosition is the lane canvas's
    // place in the host window.
    void place(const wxPoint& canvasPosition);
    // The lane's settings, zoom and offset through the bar, which reports
    // them back to the lane.
    void applySettings(const LogTraceInfoConfig& config);
    void fitToData();
    // Zoom 1.0, the offset kept.
    void resetZoom();
    // The bar shows what the lane holds (after the lane was read from an
    // archive or fitted without the bar).
    void sync();
    void setColours(const vorn::gui::wx::ScrollBarColours& colours);
    void setMode(int mode);

private:
    void onZoomChanged(double zoom, double offset);
    void onDoubleClick();

    vorn::GuardedPtr<LogLane> m_lane;
    vorn::GuardedPtr<vorn::gui::wx::ZoomScrollBar> m_bar;
};

}  // namespace yev
