/*
 * Wraps one graph view in a panel: most calls go straight to m_view, which the constructor makes
 * and the destructor drops first. Right clicks take one of two paths. Over a legend row,
 * legendRowAt finds the row and buildLegendMenu fills a menu whose commands act on its trace, its
 * lane or the whole view; elsewhere the event is passed to the parent window. Menu commands run
 * after the menu was built, so they hold guarded pointers and test them again when chosen.
 */
#include "app/gui/pclog/LogViewPanel.h"

#include "app/base/core/ClassRegistries.h"
#include "app/gui/pclog/LogTraceModel.h"
#include "framework/core/Archive.h"
#include "framework/core/ClassRegistry.h"
#include "framework/core/Exception.h"
#include "framework/core/SmartColour.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Menu.h"
#include "logdata/files/LogContext.h"
#include "logdata/files/LogEvents.h"
#include "logdata/files/OpenLogFilesModel.h"
#include "logdata/view/LogLane.h"
#include "logdata/view/LogTrace.h"
#include "logdata/view/LogViewRange.h"
#include "logdata/view/gui/ChannelPropertiesDialog.h"
#include "logdata/view/gui/LogTracePanel.h"

#include <wx/event.h>
#include <wx/sizer.h>

#include <functional>

namespace vorn {

namespace gw = gui::wx;

namespace {

// GTK fixes an item's kind when it is appended, so check items are made as such.
void appendCheck(gw::MenuPopup& menu, int id, const String& label, bool checked, std::function<void()> choose) {
    // The handler is bound to this one id and holds its own copy of the function, since the
    // caller's lambda is gone by the time the item is chosen. Ids must therefore differ within a
    // menu, or one choice would reach two handlers.
    wxMenuItem* item = menu.AppendCheckItem(id, label);
    item->Check(checked);
    menu.Bind(wxEVT_MENU, [choose](wxCommandEvent&) { choose(); }, id);
}

}  // namespace

CALVIX_REGISTER(vorn::registerView(typeid(LogViewPanel), String("LogViewPanel"),
                                   [](wxWindow* parent) -> wxWindow* { return new LogViewPanel(parent); }));

// The view has to exist before the context menu is bound and the strips are hidden, as both rely
// on m_view.
LogViewPanel::LogViewPanel(wxWindow* parent) : gw::Panel(parent) {
    m_view = std::make_unique<yev::LogViewImpl>(this);
    setBackgroundSmartColour(SmartColour("Preferences/GraphMarginBackground"));
    // The canvas's own menu events travel up to here unhandled.
    Bind(wxEVT_CONTEXT_MENU, &LogViewPanel::onContextMenu, this);
    // An embedded graph has no laps or segments to pick from.
    m_view->setShowLapStrip(false);
    m_view->setShowSegmentStrip(false);
}

// The graph's windows are this panel's children and go with it; the
// controller lets go of the context first.
LogViewPanel::~LogViewPanel() { m_view.reset(); }

void LogViewPanel::setTraceConfiguration(const yev::LogTraceModel& configuration) {
    m_view->removeAllLanes();
    // Removing the last lane leaves an empty one: the first entry takes it.
    bool first = true;
    // With two entries, the first reuses lane 0, the one lane left over; the second finds first
    // already false and calls addLane, which gives two lanes and no blank one on top. An empty
    // configuration leaves just the blank lane.
    for (const RCPtr<yev::LogTraceNode>& entry : configuration.root->children) {
        yev::LogLane* lane = first && m_view->laneCount() == 1 ? m_view->lane(0) : m_view->addLane();
        first = false;
        // Without a lane the entry is passed over together with its traces, and the next entry is
        // still tried.
        if (!lane) continue;
        lane->applySettings(entry->value);
        // Traces go in after the lane's own settings and in the order of the configuration.
        for (const RCPtr<yev::LogTraceNode>& trace : entry->children) lane->addTrace(trace->value);
    }
    m_view->repaint();
}

void LogViewPanel::setCursor(yev::TimeValue time) {
    yev::LogCursor cursor;
    cursor.setTime(time);
    m_view->setCursor(cursor);
}

int LogViewPanel::showPaletteDialog() {
    // Both steps can end in 0: there is no context to ask, or the dialog itself returns it.
    yev::LogContext* c = context();
    return c ? c->showPaletteDialog() : 0;
}

void LogViewPanel::zoomToAll() { m_view->range().zoomToAll(); }
void LogViewPanel::zoomToMainLayer() { m_view->range().zoomToMainLayer(); }

void LogViewPanel::zoom() {
    // An empty selection leaves the visible range as it is, rather than zooming to nothing.
    const yev::RangeVariant selection = m_view->selection();
    if (!selection.isEmpty()) m_view->range().zoomToSelection(selection);
}

void LogViewPanel::serialize(Archive& archive) {
    m_view->serialize(archive);
    // The layout comes last so that it works with the view as it stands after the archive has
    // passed through.
    Layout();
}

bool LogViewPanel::Show(bool show) {
    // The base class's answer is kept and returned, so callers learn whether the panel itself
    // changed, whatever happens to the canvas. Hiding also drops the flash latch, so the panel
    // does not come back with a channel still latched.
    const bool changed = gw::Panel::Show(show);
    if (yev::LogTracePanel* lanes = m_view->lanePanel()) lanes->Show(show);
    if (show)
        m_view->repaint();
    else
        m_view->clearFlashLatch();
    return changed;
}

// Lanes are asked in order and the first hit wins. Lanes with a hidden legend are skipped, so a
// click where their rows would be falls through to the host's menu.
const yev::LaneLegendRow* LogViewPanel::legendRowAt(const wxPoint& canvasPoint) const {
    for (std::size_t i = 0; i < m_view->laneCount(); ++i) {
        yev::LogLane* lane = m_view->lane(i);
        if (!lane || !lane->legendVisible()) continue;
        if (const yev::LaneLegendRow* row = lane->rowAt(canvasPoint.x, canvasPoint.y)) return row;
    }
    return nullptr;
}

void LogViewPanel::onContextMenu(wxContextMenuEvent& event) {
    yev::LogTracePanel* canvas = m_view->lanePanel();
    wxPoint screen = event.GetPosition();
    // A context menu opened from the keyboard carries wxDefaultPosition; the mouse position stands
    // in for it.
    if (screen == wxDefaultPosition) screen = wxGetMousePosition();
    // Two coordinate systems are in play: the hit tests want canvas coordinates, while PopupMenu
    // further down wants this panel's, so each converts from the same screen point.
    const wxPoint point = canvas ? canvas->ScreenToClient(screen) : wxPoint();
    if (const yev::LaneLegendRow* row = canvas ? legendRowAt(point) : nullptr) {
        gw::MenuPopup menu(row->name);
        buildLegendMenu(menu, *row);
        // PopupMenu returns once the menu is dismissed, which is why the menu can live on the
        // stack. The chosen command may have removed the trace by then, so row is not read
        // afterwards.
        PopupMenu(&menu, ScreenToClient(screen));
        return;
    }
    // The host's menu is shown with the lane under the mouse highlighted, so
    // the menu goes on to the host inside the highlight's lifetime.
    yev::LaneHighlightScope highlight(m_view.get(), canvas ? canvas->laneAt(point) : nullptr);
    // Skipping first covers a panel without a parent. With one, the host receives a copy and the
    // skip is taken back; otherwise the event would travel up by itself and reach the host a
    // second time.
    event.Skip();
    if (wxWindow* host = GetParent()) {
        wxContextMenuEvent passed(event);
        // The copy names this panel as its source, so the host sees the event as coming from the
        // panel rather than from the canvas inside it.
        passed.SetEventObject(this);
        host->GetEventHandler()->ProcessEvent(passed);
        event.Skip(false);
    }
}

void LogViewPanel::buildLegendMenu(gw::MenuPopup& menu, const yev::LaneLegendRow& row) {
    yev::LogTrace* trace = row.trace.get();
    yev::LogLane* lane = trace ? trace->lane() : nullptr;
    // This is checked before the first append, so a row without a trace or lane throws with the
    // menu still empty.
    if (!lane) throw Exception(String("LogViewPanel::onLegendContextMenu invalid lane pointer"));
    yev::LogLanePtr lanePtr(lane);
    vorn::RefCountedGuardedPtr<yev::LogTrace> tracePtr(trace);
    GuardedPtr<LogViewPanel> self(this);
    // The name is copied because the channel commands need it even if the trace has gone when they
    // run.
    const String channel = trace->config().channel;

    menu.append(kRemove, tr("Remove"), String(), [lanePtr, tracePtr] {
        if (yev::LogLane* l = lanePtr.get(); l && tracePtr.get()) l->removeTrace(tracePtr.get());
    });
    menu.append(kRemoveAllButThis, tr("Remove all but this"), String(), [lanePtr, tracePtr] {
        if (yev::LogLane* l = lanePtr.get(); l && tracePtr.get()) l->removeAllTracesBut(tracePtr.get());
    });
    menu.append(kChannelProperties, tr("Channel Properties..."), String(), [self, channel] {
        LogViewPanel* p = self.get();
        yev::LogContext* c = p ? p->context() : nullptr;
        if (c) yev::ChannelPropertiesDialog::openForName(*c, p, channel);
    });

    // The test for an empty name keeps a trace without a channel from matching an empty latched
    // name and showing a tick.
    const bool latched = !channel.empty() && m_view->latchedFlashChannel() == channel;
    appendCheck(menu, kLatchFlash, tr("Latch Flash"), latched, [self, channel, latched] {
        if (LogViewPanel* p = self.get()) p->latchFlash(channel, latched);
    });
    // The tick shows the configuration at the time the menu is built; the command flips whatever
    // the trace holds when it is chosen.
    appendCheck(menu, kShowLimits, tr("Show Limits"), trace->config().drawAlarms, [self, tracePtr] {
        if (LogViewPanel* p = self.get()) p->toggleLimits(tracePtr.get(), false);
    });
    appendCheck(menu, kShowLimitBoundaries, tr("Show Limit Boundaries"), trace->config().drawAlarmBounds,
                [self, tracePtr] {
                    if (LogViewPanel* p = self.get()) p->toggleLimits(tracePtr.get(), true);
                });

    menu.appendSeparator();
    menu.append(kDeleteLane, tr("Delete lane"), String(), [self, lanePtr] {
        // Both pointers are tested, as the panel and the lane can each go away independently of
        // the other.
        if (LogViewPanel* p = self.get(); p && lanePtr.get()) p->m_view->removeLane(lanePtr.get());
    });
    menu.append(kInsertLaneBefore, tr("Insert lane before"), String(), [self, lanePtr] {
        if (LogViewPanel* p = self.get(); p && lanePtr.get()) p->m_view->insertLaneBefore(lanePtr.get());
    });
    menu.append(kInsertLaneAfter, tr("Insert lane after"), String(), [self, lanePtr] {
        if (LogViewPanel* p = self.get(); p && lanePtr.get()) p->m_view->insertLaneAfter(lanePtr.get());
    });
}

// wasLatched is the state the menu showed: choosing a ticked item clears the latch, choosing an
// unticked one moves it to this channel. Without a context the latch is cleared as well.
void LogViewPanel::latchFlash(const String& channel, bool wasLatched) {
    yev::LogContext* c = context();
    if (wasLatched || !c) {
        m_view->clearFlashLatch();
        return;
    }
    m_view->latchFlash(channel);
    // The other views of the context hear which channel is picked.
    if (auto* files = dynamic_cast<yev::OpenLogFilesModel*>(&c->logFileModel()))
        if (yev::LogChannelPtr picked = files->findChannel(channel))
            files->listeners().send(yev::events::ChannelSelected{picked});
}

void LogViewPanel::toggleLimits(yev::LogTrace* trace, bool boundaries) {
    if (!trace) return;
    // The change is made on a copy and set as a whole, which keeps the trace's other settings.
    // With drawAlarms true and boundaries false, drawAlarms becomes false and drawAlarmBounds
    // stays as it was.
    yev::LogTraceInfoConfig config = trace->config();
    if (boundaries)
        config.drawAlarmBounds = !config.drawAlarmBounds;
    else
        config.drawAlarms = !config.drawAlarms;
    trace->setConfig(config);
    m_view->repaint();
}

}  // namespace vorn
