#pragma once
// The strips above a log view's lanes that share its horizontal axis.
// RulerBase maps the visible range onto the pixel columns between the
// margins, reports clicks as axis values, turns a drag into steps of
// (dx, dy, x, y) with the pointer held on the screen so that a vertical drag
// never runs out, and holds the ruler's marker list. Ruler draws ticks,
// labels, the title and one glyph per marker, with a tooltip for the marker
// under the pointer. The view connects the signals; nothing here knows it.

#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/chart/AxisTickGen.h"
#include "framework/gui/grids/Canvas.h"
#include "framework/gui/shell/DragDrop.h"
#include "logdata/config/RangeVariant.h"
#include "logdata/files/LogValueTypes.h"
#include "logdata/view/RulerScale.h"

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class wxDC;
class wxMouseEvent;
class wxSizeEvent;

namespace yev {

class RulerBase : public vorn::gui::wx::Panel, public vorn::gui::wx::IDragHandler {
public:
    // Fills the entries of the markers inside a range, in ascending position.
    using MarkerProvider = std::function<void(const RangeVariant&, std::vector<MarkerEntry>&)>;
    // The marker record of a view's marker index; false when there is none.
    using MarkerInfo = std::function<bool(int32_t, LogDataMarker&)>;

    explicit RulerBase(wxWindow* parent);
    ~RulerBase() override;

    vorn::Signal<const AxisValue&> clicked;
    // (dx, dy, x, y): screen movement since the last step, pointer in the
    // window with x measured from the left margin.
    vorn::Signal<int32_t, int32_t, int32_t, int32_t> dragged;
    // (0, rotation, x, y) of a wheel turn over the strip, x from the left
    // margin: the same four integers as a drag step, so both reach the
    // view's axis-mouse handler.
    vorn::Signal<int32_t, int32_t, int32_t, int32_t> wheelTurned;

    virtual void draw(wxBitmap& bitmap) = 0;
    virtual void relayout() = 0;
    virtual void setMargins(int32_t left, int32_t right);
    // The view's full range and its visible range; only the second is used.
    virtual void setRanges(const std::pair<RangeVariant, RangeVariant>& ranges);

    const RangeVariant& visibleRange() const { return m_scale.visibleRange; }
    int32_t leftMargin() const { return m_scale.leftMargin; }
    int32_t rightMargin() const { return m_scale.rightMargin; }
    int32_t plotWidth() const;
    int32_t offsetOf(const AxisValue& value) const;
    int32_t xOf(const AxisValue& value) const;
    AxisValue valueAt(int32_t x) const;
    std::pair<int32_t, int32_t> spanOf(const RangeVariant& range) const;
    // The scale at the current client width.
    RulerScale scale() const;

    void setMarkerProvider(MarkerProvider provider);
    void setMarkerInfo(MarkerInfo info);
    void markersChanged();
    void updateToolTip(int32_t x);
    const std::vector<MarkerEntry>& markerEntries() const { return m_markerEntries; }

    vorn::gui::wx::Canvas& canvas() { return m_canvas; }
    bool pointerHidden() const { return m_pointerHidden; }
    bool dragIconShown() const { return m_dragIconShown; }
    const wxRect& dragArea() const { return m_dragArea; }

    // IDragHandler
    bool isImmediateDrag(const wxPoint&) override { return true; }
    void onDragStart(const wxPoint& point) override;
    void onDragMove(const wxPoint& point) override;
    bool onDrop(bool, const wxPoint&) override { return false; }
    void onDragEnd(bool notDropped, const wxPoint& point) override;

protected:
    // Refills the marker list when it is stale.
    void refreshMarkers();
    // At the current client height.
    MarkerGlyph glyph() const;
    void drawDragIcon(wxDC& dc, int32_t clientWidth, int32_t clientHeight);
    void redrawCanvas();

    vorn::gui::wx::Canvas m_canvas;

private:
    void onLeftDown(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void onWheel(wxMouseEvent& event);
    void onSize(wxSizeEvent& event);
    void movePointer(const wxPoint& screen);

    RulerScale m_scale;
    wxRect m_dragArea;
    wxPoint m_dragPoint;
    wxPoint m_pressPoint;
    bool m_pointerHidden = false;
    bool m_dragIconShown = false;
    int32_t m_dragIconX = 0;
    wxBitmap m_dragIcon;
    MarkerProvider m_markerProvider;
    MarkerInfo m_markerInfo;
    std::vector<MarkerEntry> m_markerEntries;
    bool m_markersStale = true;
    int32_t m_lastMouseX = -1;
};

class Ruler : public RulerBase {
public:
    explicit Ruler(wxWindow* parent);

    void setTitle(const vorn::String& title);
    const vorn::String& title() const { return m_title; }
    const vorn::gui::wx::AxisTickGen& ticks() const { return m_ticks; }
    // The labels the ticks show at the current layout, in order.
    std::vector<vorn::String> labels();

    void draw(wxBitmap& bitmap) override;
    void relayout() override;

private:
    void drawMarkers(wxBitmap& bitmap, int32_t clientWidth, int32_t clientHeight);

    vorn::gui::wx::AxisTickGen m_ticks;
    vorn::String m_title;
};

}  // namespace yev
