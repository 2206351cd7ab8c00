#pragma once
// The band above the ruler that names the parts of the log under the
// visible range: a row of laps of the main log and a row of track segments
// inside each lap, coloured by the corner's direction. Hovering highlights
// a box, a double click chooses its range, the context menu sets the lap as
// the main layer, zooms to the box or selects it. Clicks and drags are the
// ruler's. The strip listens to its log context for marker, layer and
// track changes; what it shows of the main log comes through its host.

#include "framework/core/EventDispatcher.h"
#include "framework/core/SmartColour.h"
#include "framework/core/Signal.h"
#include "logdata/files/LogEvents.h"
#include "logdata/view/SegmentItems.h"
#include "logdata/view/gui/LogRuler.h"

#include <wx/gdicmn.h>
#include <wx/longlong.h>

#include <cstdint>
#include <vector>

class wxContextMenuEvent;
class wxMenu;

namespace vorn::gui::wx {
class SettingsChangedEvent;
}

namespace yev {

class LogContext;

// What the strip reads of the main layer and asks of the layers.
class SegmentStripHost {
public:
    virtual ~SegmentStripHost() = default;
    // The main layer's laps, lap names, track segments and distance lookup,
    // and its lap (-1 the whole log); false without an open main file.
    virtual bool stripSources(StripSources& sources, int32_t& mainLap) = 0;
    // The layer of that lap of the main file becomes the main layer.
    virtual void setMainLap(int32_t lap) = 0;
};

class SegmentStrip : public RulerBase,
                     public vorn::EventHandler<events::MarkersChanged>,
                     public vorn::EventHandler<events::LayersChanged>,
                     public vorn::EventHandler<events::TrackChanged> {
public:
    enum : uint32_t { ShowLaps = 1, ShowSegments = 2 };

    SegmentStrip(wxWindow* parent, uint32_t flags = ShowLaps | ShowSegments);
    ~SegmentStrip() override;

    // Not owned; null detaches.
    void setContext(LogContext* context);
    void setHost(SegmentStripHost* host);
    LogContext* context() const { return m_context; }
    void showLapStrip(bool on);
    void showSegmentStrip(bool on);
    uint32_t flags() const { return m_flags; }

    vorn::Signal<const RangeVariant&> rangeChosen;
    vorn::Signal<int> lapChosen;

    void draw(wxBitmap& bitmap) override;
    void relayout() override;

    // The rows as last built (the next draw rebuilds stale ones).
    const std::vector<StripItem>& laps() const { return m_rows.laps; }
    const std::vector<StripItem>& segments() const { return m_rows.segments; }
    bool itemsStale() const { return m_itemsStale; }
    int32_t hoverRow() const { return m_hoverRow; }
    int32_t hoverItem() const { return m_hoverItem; }
    // The menu for the hovered item, null when none is hovered; what the
    // context menu shows.
    wxMenu* makeMenu();

    void handle(const events::MarkersChanged& event) override;
    void handle(const events::LayersChanged& event) override;
    void handle(const events::TrackChanged& event) override;

private:
    void rebuild();
    void updateMinSize();
    const StripItem* hovered() const;
    void onMotion(wxMouseEvent& event);
    void hoverAt(const wxPoint& p);
    void onLeave(wxMouseEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onDoubleClick(wxMouseEvent& event);
    void chooseHovered();
    void onContextMenu(wxContextMenuEvent& event);
    void onRightDoubleClick(wxMouseEvent& event);
    void onSettingsChanged(vorn::gui::wx::SettingsChangedEvent& event);

    LogContext* m_context = nullptr;
    SegmentStripHost* m_host = nullptr;
    StripRows m_rows;
    bool m_itemsStale = true;
    uint32_t m_flags;
    int32_t m_hoverRow = -1;
    int32_t m_hoverItem = -1;
    int32_t m_mainLap = -1;
    wxLongLong m_lastPressTime = -1;
    wxPoint m_lastPress;
    bool m_doubleClickTaken = false;
    vorn::SmartColour m_leftCornerColour;
    vorn::SmartColour m_rightCornerColour;
};

}  // namespace yev
