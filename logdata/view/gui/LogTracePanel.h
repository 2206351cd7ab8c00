#pragma once
// The plot area of a log view: the view's lanes stacked from top to bottom,
// each as high as its share of the lane weights, beside a margin column.
// It paints the lanes, the view box and the cursor line, takes dropped
// channel names, and turns mouse, wheel and keys into cursor, selection,
// zoom, scroll and lane-size changes of its view. GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/SmartColour.h"
#include "framework/core/String.h"
#include "framework/gui/grids/AnimTimer.h"
#include "framework/gui/grids/Canvas.h"
#include "framework/gui/shell/DragDrop.h"
#include "framework/services/threads/Timer.h"
#include "logdata/config/RangeVariant.h"
#include "logdata/view/LogLane.h"

#include <wx/gdicmn.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

class wxBitmap;
class wxKeyEvent;
class wxMouseEvent;

namespace yev {

class LogLanePainter;

class LaneSlider;
class LogViewImpl;

class LogTracePanel : public wxPanel,
                      public vorn::GuardedObject,
                      public LogLaneHost,
                      public vorn::gui::wx::IDragHandler {
public:
    LogTracePanel(wxWindow* parent, LogViewImpl& view, int marginWidth);
    ~LogTracePanel() override;

    // ---- lanes ----
    // A new lane when none is given; the appended lane.
    LogLane* appendLane(LogLanePtr lane = {});
    LogLane* insertLaneBefore(LogLane* lane);
    // At the end when the lane is not found.
    LogLane* insertLaneAfter(LogLane* lane);
    // The last lane removed leaves an empty one.
    void removeLane(LogLane* lane);
    void removeAllLanes();
    std::size_t laneCount() const { return m_lanes.size(); }
    // Null when the lane is gone or the index is out of range.
    LogLane* lane(std::size_t index) const;
    // The vertical slider at the lane's left edge, in the margin column.
    LaneSlider* slider(const LogLane* lane) const;
    static constexpr int kSliderWidth = 12;
    void layoutLanes();

    // ---- queries, client coordinates ----
    int laneIndexAt(const wxPoint& point) const;
    LogLane* laneAt(const wxPoint& point) const;
    // i when the point lies strictly between lane i and lane i + 1.
    int separatorAt(const wxPoint& point) const;
    int insertIndexAt(const wxPoint& point) const;
    // The legend row under the point: the first lane's row of a trace there,
    // else the first lane's row of any kind; null when there is none.
    const LaneLegendRow* itemAt(const wxPoint& point) const;

    int marginWidth() const { return m_margin; }
    void setMarginWidth(int pixels);
    // Pixels of the plot, right of the margin.
    int plotWidth() const;
    // The x of the cursor line in client coordinates; -1 when it lies
    // outside the plot.
    int cursorLineX() const;
    void moveCursorLine();
    // Every lane refreshes and the panel paints again (only while shown).
    void repaint() override;
    // The same once the event being handled is done: for news whose
    // senders are still storing what it tells.
    void repaintSoon();
    void refreshOverlay();

    // ---- drops of channel names ----
    void dragOver(const wxPoint& point);
    void dragLeave();
    // Each name becomes a trace of the lane under the point, else of a new
    // lane at the gap's place, else of a new last lane.
    bool dropChannels(const wxPoint& point, const std::vector<vorn::String>& names);
    int highlightedLane() const { return m_highlightLane; }
    int dropInsertIndex() const { return m_insertIndex; }
    // The view-box edge under the pointer at the last motion: 0 left, 1
    // right, -1 none.
    int viewBoxEdge() const { return m_boxEdge; }

    // ---- flash ----
    // Flashes the channel's curve while a lane shows it and the panel is on
    // the screen; any other request ends the flash. A channel other than the
    // one kept flashing clears that mark first.
    void flash(const vorn::String& channel);
    // The channel whose flash repeats instead of ending after one round;
    // set by the view's latch.
    void setKeepFlashing(const vorn::String& channel) { m_keepFlashing = channel; }
    const vorn::String& keepFlashingChannel() const { return m_keepFlashing; }
    const vorn::String& flashingChannel() const { return m_flashing; }
    // 1 without a flash; else 0.8 per second from the start, wrapped into
    // [0, 1) for the channel kept flashing.
    double flashPhase();
    // One animation frame: the lanes repaint, and a flash past its round ends.
    void flashTick();

    // ---- autoscroll ----
    // Pixels the pointer of a cursor drag lies left of the plot (negative)
    // or right of the panel; 0 inside.
    int autoscrollOverflow() const { return m_overflow; }
    // One animation frame: after half a second outside, the view scrolls by
    // the overflow for every 100 ms since the last frame (600 ms at most)
    // and the cursor follows the pointer again.
    void autoscrollTick();

    // Where flash and autoscroll read the time; tests give their own clock.
    void setClock(const vorn::TickSource& clock);

    // The view's trace results arrived: one repaint once no lane still
    // waits for its data.
    void onDataReady();
    // A lane whose plots of a new range are on their way keeps its last
    // picture for this long; the plots drawn as they land are then the next
    // picture. Past it, the old picture moved and stretched to the new
    // range stands in for them until they land. A frame by default.
    void setStandInDelay(int milliseconds) { m_standInDelay = std::max(0, milliseconds); }
    int standInDelay() const { return m_standInDelay; }

    // ---- selection edits ----
    // What a press at the pointer's last place would edit: 0 the
    // selection's start, 1 its end, 2 all of it (with Ctrl), -1 nothing.
    int selectionEditMode() const { return m_editMode; }
    // The pointer lies within 3 pixels of the cursor line.
    bool nearCursorLine() const { return m_nearCursor; }
    // The stock pointer shown over the plot: the I-beam near the cursor
    // line or a selection edge, else the arrow.
    wxStockCursor pointerShape() const { return m_pointerShape; }
    // The stock pointer the panel set last, also by Ctrl and Alt.
    wxStockCursor shownPointer() const { return m_shownPointer; }

    // ---- key state ----
    double arrowSpeed() const { return m_arrowSpeed; }
    double zoomStep() const { return m_zoomStep; }

    // The colours the panel paints with, packed red in the low byte.
    uint32_t backgroundColour() const;
    uint32_t laneBackgroundColour() const;
    uint32_t cursorColour() const;

    // ---- LogLaneHost ----
    ChannelsModel* channelsModel() override;
    const Palette* palette() override;
    Layers* layers() override;
    LayerSet* layerSet() override;
    LogViewAsync* worker() override;
    RangeVariant visibleRange() override;
    void viewSettingsChanged() override;
    void lanesChanged() override;
    void traceChanged(LogTrace* trace) override;

    // ---- IDragHandler ----
    void onDragStart(const wxPoint& point) override;
    void onDragMove(const wxPoint& point) override;
    void onDragEnd(bool notDropped, const wxPoint& point) override;
    bool isImmediateDrag(const wxPoint&) override { return true; }

private:
    enum class Drag { None, Separator, Cursor, Pan, BoxEdge, CursorObject };
    void showPointer(wxStockCursor shape);
    // Ctrl over a selection being moved shows the horizontal resize, Alt
    // the arrow; neither gives back the pointer of the last motion.
    void showModifierPointer(bool ctrl, bool alt);
    void drawBase(wxBitmap& bitmap);
    void drawOverlay(wxDC& dc);
    void onSize(wxSizeEvent& event);
    void onMouse(wxMouseEvent& event);
    void onWheel(wxMouseEvent& event);
    void onKeyDown(wxKeyEvent& event);
    void onKeyUp(wxKeyEvent& event);
    void onDragOverEvent(vorn::gui::wx::DragDropEvent& event);
    void onDropEvent(vorn::gui::wx::DragDropEvent& event);
    void onDragLeaveEvent(vorn::gui::wx::DragDropEvent& event);
    void lanesAltered();
    // Over the legend rows of every lane; the last lane's row under the
    // point wins. Rows lose their hover when the pointer leaves.
    const LaneLegendRow* hoverItems(const wxPoint& point, bool leaving);
    void findSelectionEdit(int clientX, bool ctrl, bool alt);
    void moveSelectionBy(int dx);
    void stopFlash();
    void standInTick();
    void trackAutoscroll(int clientX);
    void connectAnimation(vorn::SignalConnection& connection, void (LogTracePanel::*tick)());
    void releaseAnimation();
    void cursorToPixel(int clientX, bool extendSelection);
    void extendSelection(const LogCursor& from, const LogCursor& to);
    // Client x of the view box's edges; false without a box.
    bool viewBoxEdges(int& left, int& right) const;

    LogViewImpl& m_view;
    vorn::gui::wx::Canvas m_canvas;
    std::vector<LogLanePtr> m_lanes;
    std::vector<std::unique_ptr<LaneSlider>> m_sliders;
    // Axes, legends, markers and the plot of each lane; its buffers are kept.
    std::unique_ptr<LogLanePainter> m_painter;
    // What the last base was drawn from, and the rows it drew again.
    std::vector<int32_t> m_baseKey;
    const void* m_baseBitmap = nullptr;
    std::vector<wxRect> m_baseChanged;
    bool m_baseChangedWhole = true;
    bool m_drawingBase = false;
    bool m_renderingNow = false;
    bool m_repaintAgain = false;
    bool m_repaintQueued = false;
    // A refresh waits for its paint.
    bool m_paintPending = false;
    // The last plots came back: their lanes are stroked at once, not left
    // for the paint.
    bool m_plotsBack = false;
    // A lane was left as it was because its plots are on their way.
    bool m_lanesDeferred = false;
    int m_standInDelay = 16;
    // While lanes wait for their plots: a tick each millisecond that draws
    // them once their plots landed (their signal comes after the toolkit's
    // other work), and their stand-ins once the delay is over.
    wxTimer m_standIn;
    std::chrono::steady_clock::time_point m_deferredSince;
    int m_margin;
    vorn::SmartColour m_background{"Preferences/GraphBackground"};
    vorn::SmartColour m_laneBackground{"Preferences/GraphBackground"};
    vorn::SmartColour m_axis{"Preferences/GraphAxis"};
    vorn::SmartColour m_laneHighlight{"Preferences/GraphLaneHighlight"};
    vorn::SmartColour m_separator{"Preferences/GraphSeparatorLine"};
    vorn::SmartColour m_viewBox{"Preferences/GraphViewBox"};
    vorn::SmartColour m_cursor{"Preferences/GraphCursor"};
    vorn::SmartColour m_marginBackground{"Preferences/GraphMarginBackground"};
    vorn::SmartColour m_alarm{"Preferences/GraphAlarm"};
    vorn::SmartColour m_selection{"Preferences/GraphSelection"};

    double m_arrowSpeed = 1.0;
    double m_zoomStep = 0.0;
    Drag m_drag = Drag::None;
    int m_dragSeparator = -1;
    int m_grabOffset = 0;
    int m_rightLane = -1;
    int m_boxEdge = -1;
    wxPoint m_dragStart;
    RangeVariant m_panStart;
    double m_panLaneOffset = 0.0;
    bool m_dragShift = false;
    LogCursor m_anchor;
    int m_highlightLane = -1;
    int m_insertIndex = -1;
    int m_lastCursorX = -1;
    int m_editMode = -1;
    bool m_nearCursor = false;
    wxStockCursor m_pointerShape = wxCURSOR_ARROW;
    // The shape of the last motion as it would be without Alt.
    wxStockCursor m_plainShape = wxCURSOR_ARROW;
    wxStockCursor m_shownPointer = wxCURSOR_ARROW;
    AxisValue m_objectStart;
    int m_cursorOffset = 0;
    int m_pressX = 0;
    RangeVariant m_selectionAtPress;

    vorn::MonotonicMs m_clock{vorn::TickSource::system()};
    vorn::RefCountedGuardedPtr<vorn::gui::wx::AnimTimer> m_animation;
    vorn::String m_flashing;
    vorn::String m_keepFlashing;
    uint64_t m_flashStart = 0;
    vorn::SignalConnection m_flashTick;
    int m_overflow = 0;
    int m_scrollPointerX = 0;
    uint64_t m_scrollStart = 0;
    uint64_t m_scrollLastElapsed = 0;
    vorn::SignalConnection m_scrollTick;
};

}  // namespace yev
