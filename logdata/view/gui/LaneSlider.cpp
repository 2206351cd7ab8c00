/*
 * Ties a vertical scroll bar to a log lane so that the two agree on zoom and offset. A user's
 * change goes from the bar's zoomChanged signal to the lane's onSliderChanged, while sync carries
 * the lane's values back to the bar. After construction both are reached through guarded pointers
 * and tested before use, since either can be gone before the slider is.
 */
#include "logdata/view/gui/LaneSlider.h"

#include "framework/core/Translator.h"
#include "framework/gui/grids/ScrollBar.h"

#include <wx/window.h>

namespace yev {

LaneSlider::LaneSlider(LogLane& lane, wxWindow* host)
    : m_lane(&lane), m_bar(new vorn::gui::wx::ZoomScrollBar(host, wxVERTICAL)) {
    m_bar->zoomChanged.connect(this, &LaneSlider::onZoomChanged);
    m_bar->doubleClicked.connect([this](const wxPoint&) { onDoubleClick(); }, this);
    m_bar->SetToolTip(wxString(vorn::tr("Double click slider to reset")));
    m_bar->setColours(vorn::gui::wx::scrollBarColours());
    sync();
}

LaneSlider::~LaneSlider() {
    if (vorn::gui::wx::ZoomScrollBar* bar = m_bar.get()) bar->Destroy();
}

void LaneSlider::place(const wxPoint& canvasPosition) {
    LogLane* lane = m_lane.get();
    vorn::gui::wx::ZoomScrollBar* bar = m_bar.get();
    if (!lane || !bar) return;
    const LaneRect& r = lane->laneRect();
    const LaneRect& d = lane->drawRect();
    // The bar fills the gap between the lane's left edge and its draw area: lane x 10 and draw x
    // 26 give a width of 16. With no gap or no height it is hidden.
    const int width = d.x - r.x;
    bar->SetSize(canvasPosition.x + r.x, canvasPosition.y + r.y, width, d.height);
    bar->Show(width > 0 && d.height > 0);
}

void LaneSlider::applySettings(const LogTraceInfoConfig& config) {
    LogLane* lane = m_lane.get();
    if (!lane) return;
    LogLanePtr hold(lane);
    lane->applySettings(config);
    if (vorn::gui::wx::ZoomScrollBar* bar = m_bar.get()) bar->setZoomAndPosition(config.verticalZoom, config.verticalOffset);
}

void LaneSlider::fitToData() {
    LogLane* lane = m_lane.get();
    if (!lane) return;
    lane->fitToData();
    sync();
}

void LaneSlider::resetZoom() {
    // Syncing first gives the bar the lane's offset, so that changing only the zoom does not start
    // from an outdated one.
    sync();
    if (vorn::gui::wx::ZoomScrollBar* bar = m_bar.get()) bar->setZoom(1.0);
}

void LaneSlider::sync() {
    LogLane* lane = m_lane.get();
    vorn::gui::wx::ZoomScrollBar* bar = m_bar.get();
    if (lane && bar) bar->setZoomAndPosition(lane->verticalZoom(), lane->verticalOffset());
}

void LaneSlider::setColours(const vorn::gui::wx::ScrollBarColours& colours) {
    if (vorn::gui::wx::ZoomScrollBar* bar = m_bar.get()) bar->setColours(colours);
}

void LaneSlider::setMode(int mode) {
    if (vorn::gui::wx::ZoomScrollBar* bar = m_bar.get()) bar->setMode(mode);
}

void LaneSlider::onZoomChanged(double zoom, double offset) {
    if (LogLane* lane = m_lane.get()) lane->onSliderChanged(zoom, offset);
}

void LaneSlider::onDoubleClick() {
    vorn::gui::wx::ZoomScrollBar* bar = m_bar.get();
    if (!bar) return;
    if (bar->mode() == 1)
        fitToData();
    else
        resetZoom();
}

}  // namespace yev
