#pragma once
// A plain window around one log graph ("LogViewPanel" in the view registry):
// it hosts the graph's windows on the theme's margin background, offers the
// menu of a trace's legend entry, keeps the graph in a layout archive and
// passes its host's commands on. The log transport panel and the log map
// dialogs embed one. GUI thread only.

#include "framework/core/Signal.h"
#include "framework/gui/controls/Panel.h"
#include "logdata/files/TimeValue.h"
#include "logdata/view/gui/LogViewImpl.h"

#include <memory>

class wxContextMenuEvent;

namespace yev {
class LogContext;
class LogLane;
class LogTrace;
class LogTraceModel;
struct LaneLegendRow;
}  // namespace yev

namespace vorn {

class Archive;

namespace gui::wx {
class MenuPopup;
}

class LogViewPanel : public gui::wx::Panel {
public:
    // The legend menu's item ids.
    enum LegendId {
        kRemove = 6000,
        kRemoveAllButThis = 6001,
        kChannelProperties = 6003,
        kLatchFlash = 6004,
        kShowLimits = 6005,
        kShowLimitBoundaries = 6006,
        kDeleteLane = 6007,
        kInsertLaneBefore = 6008,
        kInsertLaneAfter = 6009,
    };

    explicit LogViewPanel(wxWindow* parent);
    ~LogViewPanel() override;

    yev::LogViewImpl& view() { return *m_view; }

    // ---- lanes ----
    yev::LogLane* addLane() { return m_view->addLane(); }
    void removeAllLanes() { m_view->removeAllLanes(); }
    // Null without lanes.
    yev::LogLane* firstLane() const { return m_view->laneCount() ? m_view->lane(0) : nullptr; }
    std::size_t laneCount() const { return m_view->laneCount(); }
    void refreshLanes() { m_view->repaint(); }
    // One lane per top-level entry with the traces below it; the view's
    // lanes and traces before are gone.
    void setTraceConfiguration(const yev::LogTraceModel& configuration);

    // ---- context, cursor and range ----
    void setContext(yev::LogContext* context) { m_view->setLogContext(context); }
    yev::LogContext* context() const { return m_view->logContext(); }
    void setCursor(yev::TimeValue time);
    Signal<yev::LogCursor>& cursorChanged() { return m_view->cursorChanged; }
    yev::RangeVariant range() const { return m_view->viewRange(); }

    // ---- the host's commands ----
    // The palette dialog of the view's context; 0 without a context.
    int showPaletteDialog();
    void zoomToAll();
    void zoomToMainLayer();
    // To the selection; nothing without one.
    void zoom();
    void verticalExpandAll() { m_view->verticalExpandAll(); }
    void unExpandAll() { m_view->unExpandAll(); }

    void serialize(Archive& archive);

    bool Show(bool show = true) override;

    // ---- legend menu ----
    // The legend entry under a point of the lane canvas, null when none.
    const yev::LaneLegendRow* legendRowAt(const wxPoint& canvasPoint) const;
    // The entry's items; a vorn::Exception when its trace has no lane.
    void buildLegendMenu(gui::wx::MenuPopup& menu, const yev::LaneLegendRow& row);

private:
    void onContextMenu(wxContextMenuEvent& event);
    void latchFlash(const String& channel, bool wasLatched);
    void toggleLimits(yev::LogTrace* trace, bool boundaries);

    std::unique_ptr<yev::LogViewImpl> m_view;
};

}  // namespace vorn
