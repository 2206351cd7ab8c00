/*
 * Paints a lap row and a segment row as boxes along the ruler's horizontal scale, and turns mouse
 * input over them into a highlight, two signals and a menu. Changes to context, host, flags,
 * markers, track or main layer only mark the rows stale; the next draw() or hoverAt() rebuilds
 * them from the host's sources. The mouse handlers keep a hovered row and item index, which
 * hovered() turns into an item for the double click and the menu. Context and host are borrowed
 * pointers, so both must be detached before they are destroyed.
 */
#include "logdata/view/gui/SegmentStrip.h"

#include "framework/core/Translator.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/shell/AppSettings.h"
#include "logdata/config/Ranges.h"
#include "logdata/files/LogContext.h"

#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/time.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace yev {

SegmentStrip::SegmentStrip(wxWindow* parent, uint32_t flags)
    : RulerBase(parent),
      m_flags(flags),
      m_leftCornerColour("Preferences/TrackLeftCorner"),
      m_rightCornerColour("Preferences/TrackRightCorner") {
    // Bound after the ruler's handlers, so these run first; a left press is
    // passed on to the ruler's click and drag.
    Bind(wxEVT_MOTION, &SegmentStrip::onMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &SegmentStrip::onLeave, this);
    Bind(wxEVT_LEFT_DCLICK, &SegmentStrip::onDoubleClick, this);
    Bind(wxEVT_LEFT_DOWN, &SegmentStrip::onLeftDown, this);
    Bind(wxEVT_CONTEXT_MENU, &SegmentStrip::onContextMenu, this);
    Bind(wxEVT_RIGHT_DCLICK, &SegmentStrip::onRightDoubleClick, this);
    Bind(vorn::gui::wx::VORN_EVT_SETTINGS_CHANGED, &SegmentStrip::onSettingsChanged, this);
    updateMinSize();
}

SegmentStrip::~SegmentStrip() {
    if (m_context) m_context->removeListener(this);
}

void SegmentStrip::setContext(LogContext* context) {
    // Leaving the old context first also keeps a repeated call with the same context from
    // registering the strip twice.
    if (m_context) m_context->removeListener(this);
    m_context = context;
    relayout();
    if (m_context) m_context->addListener(this);
}

void SegmentStrip::setHost(SegmentStripHost* host) {
    m_host = host;
    relayout();
}

void SegmentStrip::showLapStrip(bool on) {
    // The two bits are independent: with flags 3, turning laps off leaves 2, segments only.
    m_flags = on ? (m_flags | ShowLaps) : (m_flags & ~uint32_t(ShowLaps));
    updateMinSize();
    relayout();
}

void SegmentStrip::showSegmentStrip(bool on) {
    m_flags = on ? (m_flags | ShowSegments) : (m_flags & ~uint32_t(ShowSegments));
    updateMinSize();
    relayout();
}

// The height is a whole number of rows, each a font metric plus a sixth of it in integer division:
// a metric of 18 gives 21 per row, 42 for both and 0 for none. The parent is laid out again so
// that its sizer takes up the new minimum.
void SegmentStrip::updateMinSize() {
    const int m = vorn::gui::wx::cachedGuiFontMetric();
    const int rows = ((m_flags & ShowLaps) ? 1 : 0) + ((m_flags & ShowSegments) ? 1 : 0);
    SetMinSize(wxSize(1, rows * (m + m / 6)));
    if (GetParent()) GetParent()->Layout();
}

void SegmentStrip::relayout() {
    m_itemsStale = true;
    redrawCanvas();
}

void SegmentStrip::handle(const events::MarkersChanged&) { relayout(); }
void SegmentStrip::handle(const events::TrackChanged&) { relayout(); }
void SegmentStrip::handle(const events::LayersChanged& event) {
    // Laps, segments and the main lap all come from the main layer, so changes to other layers
    // leave the rows valid.
    if (event.mainLayerChanged) relayout();
}

void SegmentStrip::onSettingsChanged(vorn::gui::wx::SettingsChangedEvent& event) {
    // Settings affect colours, which draw() reads afresh, so the rows need no rebuild.
    redrawCanvas();
    event.Skip();
}

void SegmentStrip::rebuild() {
    // Emptied before the checks, so that each early return leaves no boxes rather than old ones.
    // The stale mark is cleared too: after a failure the host is not asked again until the next
    // relayout().
    m_rows = StripRows();
    m_itemsStale = false;
    m_mainLap = -1;
    if (plotWidth() < 1 || !m_context || !m_host) return;
    StripSources sources;
    // A local takes the host's answer, so m_mainLap stays -1 when the host returns false.
    int32_t mainLap = -1;
    if (!m_host->stripSources(sources, mainLap)) return;
    m_mainLap = mainLap;
    sources.withSegments = (m_flags & ShowSegments) != 0;
    m_rows = buildStripRows(sources, scale());
    if (!(m_flags & ShowLaps)) m_rows.laps.clear();
    // Hover indexes would point past rebuilt rows.
    if (m_hoverRow == 0 && m_hoverItem >= int32_t(m_rows.laps.size())) m_hoverItem = -1;
    // An index still in range is kept: item 4 survives a rebuild to five boxes and is reset by one
    // to four.
    if (m_hoverRow == 1 && m_hoverItem >= int32_t(m_rows.segments.size())) m_hoverItem = -1;
}

void SegmentStrip::draw(wxBitmap& bitmap) {
    using vorn::gui::wx::blendColours;
    // Must come before the row pointers and the hover index are used below.
    if (m_itemsStale) rebuild();
    const wxSize client = GetClientSize();
    const int32_t wc = client.x, h = client.y;
    const int32_t left = leftMargin(), right = rightMargin();
    const wxColour back = GetBackgroundColour();
    const wxColour black(0, 0, 0);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(back));
    dc.Clear();
    dc.SetTextForeground(GetForegroundColour());
    dc.SetFont(GetFont());

    const wxColour grey(221, 221, 221), white(255, 255, 255);
    if (left >= 1) {
        dc.SetPen(wxPen(grey));
        dc.DrawLine(left - 1, 0, left - 1, h);
        dc.SetPen(wxPen(white));
        dc.DrawLine(left + 1, 2, left + 1, h - 1);
    }
    if (right > 0) {
        dc.SetPen(wxPen(grey));
        dc.DrawLine(wc - right - 1, 0, wc - right - 1, h);
        dc.SetPen(wxPen(white));
        dc.DrawLine(wc - right, 2, wc - right, h - 1);
    }
    const wxColour line = blendColours(back, vorn::gui::wx::contrastingTextColour(back), 0.1);
    dc.SetPen(wxPen(line));
    dc.DrawLine(0, 0, wc, 0);
    dc.DrawLine(0, h - 1, wc, h - 1);

    const bool both = (m_flags & ShowLaps) && (m_flags & ShowSegments);
    const RulerScale s = scale();
    // With a single row shown the index is ignored and that row gets the whole height, so segments
    // alone are laid out as row 0.
    const auto rowOf = [&](int32_t row) {
        if (both) return stripRow(row, true, h);
        return stripRow(0, false, h);
    };
    // Half-open range: with left 40, right 60 and a client width of 500, x from 40 to 439 is
    // inside and 440 is not.
    const auto inPlot = [&](int32_t x) { return x >= left && x < wc - right; };
    const wxColour leftCorner = vorn::gui::wx::toWxColour(m_leftCornerColour);
    const wxColour rightCorner = vorn::gui::wx::toWxColour(m_rightCornerColour);
    // A corner colour that is not set falls back to the background, as does an item of any other
    // corner kind.
    const auto fillOf = [&](const StripItem& item) {
        if (item.cornerKind == 1 && m_leftCornerColour.isSet()) return leftCorner;
        if (item.cornerKind == 2 && m_rightCornerColour.isSet()) return rightCorner;
        return back;
    };

    // The order matches the hover row numbers, 0 for laps and 1 for segments.
    const std::vector<StripItem>* rows[2] = {&m_rows.laps, &m_rows.segments};
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (int32_t r = 0; r < 2; ++r) {
        if (rows[r]->empty()) continue;
        const StripRowGeometry g = rowOf(r);
        for (std::size_t i = 0; i < rows[r]->size(); ++i) {
            const StripItem& item = (*rows[r])[i];
            const StripBox box = itemBox(item, g, s);
            if (box.width <= 0) continue;
            wxColour fill = fillOf(item);
            // The hover shade wins over the fainter one that sets the other laps apart from the
            // main lap. With m_mainLap at -1 no lap gets the fainter shade.
            if (m_hoverRow == r && m_hoverItem == int32_t(i))
                fill = blendColours(fill, black, 0.1);
            else if (r == 0 && m_mainLap >= 0 && item.lap != m_mainLap)
                fill = blendColours(fill, black, 0.05);
            dc.SetBrush(wxBrush(fill));
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.DrawRectangle(box.x, box.y, box.width, box.height);
            dc.SetPen(wxPen(line));
            // Edges are tested on the item's own ends, not on the box, so an item running out of
            // the plot gets no border at the margin. The lines go down to the bottom of the strip,
            // through the row below.
            if (inPlot(item.x0)) dc.DrawLine(item.x0, g.top + 1, item.x0, h);
            if (inPlot(item.x1)) dc.DrawLine(item.x1, g.top + 1, item.x1, h);
        }
    }
    if (both) {
        dc.SetPen(wxPen(line));
        dc.DrawLine(0, h / 2, wc, h / 2);
    }

    // Labels get a pass of their own after all fills and lines, so that no neighbouring box is
    // painted over them.
    for (int32_t r = 0; r < 2; ++r) {
        const StripRowGeometry g = rowOf(r);
        for (const StripItem& item : *rows[r]) {
            const StripBox box = itemBox(item, g, s);
            if (box.width <= 0) continue;
            const int32_t labelWidth = dc.GetTextExtent(wxString(item.label)).x;
            const int32_t shortWidth = dc.GetTextExtent(wxString(item.shortLabel)).x;
            const int32_t choice = labelChoice(labelWidth, shortWidth, box.width);
            // Negative means neither text is to be drawn, 0 the full label, and other values the
            // short one.
            if (choice < 0) continue;
            const vorn::String& text = choice == 0 ? item.label : item.shortLabel;
            const int32_t width = choice == 0 ? labelWidth : shortWidth;
            // The centre is that of the whole item. Ends 100 and 201 give 150, and a text 40 wide
            // then starts at 131. Clipping to the box keeps the text from reaching its neighbours.
            const int32_t centre = item.x0 + (item.x1 - item.x0) / 2;
            dc.SetClippingRegion(box.x, box.y, box.width, box.height);
            dc.DrawText(wxString(text), centre - width / 2 + 1, g.top);
            // Regions set one after another intersect in wxDC, so without this the next label
            // would be cut by this box.
            dc.DestroyClippingRegion();
        }
    }
    drawDragIcon(dc, wc, h);
}

// The pointer leads into m_rows and is good only until the next rebuild. A hover row of -1 picks
// the segment row for a moment, but the check below still returns null.
const StripItem* SegmentStrip::hovered() const {
    if (m_hoverItem < 0) return nullptr;
    const std::vector<StripItem>& row = m_hoverRow == 0 ? m_rows.laps : m_rows.segments;
    if (m_hoverRow < 0 || std::size_t(m_hoverItem) >= row.size()) return nullptr;
    return &row[std::size_t(m_hoverItem)];
}

void SegmentStrip::onMotion(wxMouseEvent& event) {
    SetCursor(wxCursor(wxCURSOR_ARROW));
    hoverAt(event.GetPosition());
    event.Skip();
}

void SegmentStrip::hoverAt(const wxPoint& p) {
    // The index found below must refer to current rows, also when the mouse moves before the next
    // draw.
    if (m_itemsStale) rebuild();
    const int32_t row =
        stripRowAt(p.y, GetClientSize().y, (m_flags & ShowLaps) != 0, (m_flags & ShowSegments) != 0);
    int32_t item = -1;
    if (row == 0) item = stripItemAt(m_rows.laps, p.x, scale());
    if (row == 1) item = stripItemAt(m_rows.segments, p.x, scale());
    // Redraws only when another box is hit, not on each motion event.
    if (row != m_hoverRow || item != m_hoverItem) {
        m_hoverRow = row;
        m_hoverItem = item;
        redrawCanvas();
    }
}

void SegmentStrip::onLeave(wxMouseEvent& event) {
    if (m_hoverRow >= 0) {
        m_hoverRow = -1;
        m_hoverItem = -1;
        redrawCanvas();
    }
    event.Skip();
}

void SegmentStrip::onLeftDown(wxMouseEvent& event) {
    // The first press starts the ruler's drag, which holds the mouse, so
    // the toolkit's double click would reach the holder, not this window:
    // a second press soon and near enough is the double click here, and,
    // as a double click replaces its second press, starts no drag.
    const wxLongLong now = wxGetLocalTimeMillis();
    const wxPoint p = event.GetPosition();
    const int limit = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
    const int dx = std::max(1, wxSystemSettings::GetMetric(wxSYS_DCLICK_X) / 2);
    const int dy = std::max(1, wxSystemSettings::GetMetric(wxSYS_DCLICK_Y) / 2);
    // A time of -1 means that no first press is waiting. A system limit that is unknown or zero
    // becomes 400 ms, and the distances are at least one pixel.
    const bool second = m_lastPressTime >= 0 && (now - m_lastPressTime).GetValue() <= (limit > 0 ? limit : 400) &&
                        std::abs(p.x - m_lastPress.x) <= dx && std::abs(p.y - m_lastPress.y) <= dy;
    if (second) {
        // Forgetting the press makes a quick third one start a new pair instead of counting as
        // another double click.
        m_lastPressTime = -1;
        // Tells onDoubleClick() to drop the toolkit's event for this same press.
        m_doubleClickTaken = true;
        chooseHovered();
        return;
    }
    m_lastPressTime = now;
    m_lastPress = p;
    event.Skip();
}

void SegmentStrip::onDoubleClick(wxMouseEvent&) {
    // Already taken from the second press.
    if (m_doubleClickTaken) {
        m_doubleClickTaken = false;
        return;
    }
    chooseHovered();
}

void SegmentStrip::chooseHovered() {
    const StripItem* item = hovered();
    if (!item) return;
    // A copy, because a listener of rangeChosen may cause a rebuild that frees the item before its
    // lap is read.
    const StripItem chosen = *item;
    rangeChosen(chosen.range);
    if (chosen.lap >= 0) lapChosen(chosen.lap);
}

// The caller owns the menu. Its entries hold copies of range and lap, since the rows may be
// rebuilt while it is open, and a guarded pointer, so that an entry does nothing once the strip,
// host or context is gone.
wxMenu* SegmentStrip::makeMenu() {
    const StripItem* item = hovered();
    if (!item) return nullptr;
    auto* menu = new vorn::gui::wx::MenuPopup(item->label);
    const RangeVariant range = item->range;
    const int32_t lap = item->lap;
    vorn::GuardedPtr<SegmentStrip> self(this);
    if (lap >= 0)
        menu->append(vorn::tr("Set as Main Layer"), vorn::gui::wx::findThemedPng("timer.png"), [self, lap] {
            if (self && self->m_host) self->m_host->setMainLap(lap);
        });
    menu->append(vorn::tr("Zoom"), vorn::gui::wx::findThemedPng("zoom-in.png"), [self, range] {
        if (self && self->m_context) self->m_context->ranges().setView(range);
    });
    menu->append(vorn::tr("Select"), vorn::gui::wx::findThemedPng("select-all.png"), [self, range] {
        if (self && self->m_context) self->m_context->ranges().setSelection(range);
    });
    return menu;
}

void SegmentStrip::onContextMenu(wxContextMenuEvent& event) {
    // A menu key gives no position and keeps the hover.
    if (event.GetPosition() != wxDefaultPosition) hoverAt(ScreenToClient(event.GetPosition()));
    // PopupMenu returns after the menu has closed, so the menu can be freed at the end of this
    // scope.
    std::unique_ptr<wxMenu> menu(makeMenu());
    if (menu) PopupMenu(menu.get());
}

void SegmentStrip::onRightDoubleClick(wxMouseEvent& event) {
    // A right press soon after an earlier one, as when the menu is opened
    // again just after choosing from it, comes as a double click alone,
    // with no context menu event.
    wxContextMenuEvent menuEvent(wxEVT_CONTEXT_MENU, GetId(), ClientToScreen(event.GetPosition()));
    menuEvent.SetEventObject(this);
    onContextMenu(menuEvent);
}

}  // namespace yev
