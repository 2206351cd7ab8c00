#pragma once
// The axis header strips of the older cell grid: the column axis above the
// cells and the row axis to their left. Each is an AxisHeaderWindow, a view
// of its own that shows one axis object as a one-row (or one-column) grid of
// its breakpoints, with the axis' title, a second title when the owner's
// object has a single axis, and a five-pixel gauge of the axis input's live
// position. The owning grid holds each window through an AxisHeader handle,
// which is the framework grid's header: through it the owner sizes, places
// and scrolls the strip. Breakpoint cells keep the owner's column widths (row
// heights) and scroll with it, both ways, without echo.
//
// The strip's grid is larger than the panel that holds it by one scroll bar,
// which the panel clips away, so no scroll bar ever shows. GUI thread only.

#include "app/gui/tables/MetaModelView.h"
#include "framework/core/EnumPolicy.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/SmartColour.h"
#include "framework/gui/grids/GridHeader.h"

#include <wx/bitmap.h>
#include <wx/weakref.h>

#include <functional>

class AxisLookup;
class MetaGrid;
class ObjectModelSession;

namespace vorncom {
class MetaObject;
}
namespace vorn::gui::wx {
class RotatedLabel;
class Panel;
}  // namespace vorn::gui::wx

// The live position of the axis input along the breakpoints: a thin strip
// with a 5 x 5 marker over the breakpoint cell where the value lies, green
// on the breakpoint and turning red half-way to the next one. Only a change
// of the site repaints it.
class AxisHeaderGauge : public vorn::gui::wx::Panel {
public:
    AxisHeaderGauge(wxWindow* parent, int orientation);
    // The nearest of count breakpoints and the signed fraction (-0.5 to
    // 0.5) by which the value lies beyond it; an index below 0 for none.
    // False, and nothing repainted, when the site is the one shown.
    bool setSite(int index, double fraction, int count);
    // The site as a fraction of the strip's length, or below 0 for none.
    double position() const {
        return m_index >= 0 && m_count > 0 ? (double(m_index) + m_fraction + 0.5) / double(m_count) : -1.0;
    }
    int siteIndex() const { return m_index; }
    void setGaugeColour(const vorn::SmartColour& colour);
    // Where breakpoint cell index starts along the strip and how long it is,
    // in the gauge's coordinates; false to share the strip out evenly.
    void setCellSpan(std::function<bool(int index, int& start, int& length)> span) { m_span = std::move(span); }

    // The strip as it paints at that client size.
    wxBitmap render(const wxSize& size) const;
    // Green (hue 120) at fraction 0 down to red (hue 0) at +-0.5.
    static wxColour markerColour(double fraction);

private:
    void onPaint(wxPaintEvent& event);
    // Two pixels across the strip's lit edge, from the colour half-way to
    // white to a tenth of the way.
    void drawHighlight(wxDC& dc, const wxRect& rect, const wxColour& base) const;

    int m_orientation;
    int m_index = -1;
    double m_fraction = 0.0;
    int m_count = 0;
    vorn::SmartColour m_colour;
    std::function<bool(int, int&, int&)> m_span;
};

class AxisHeaderWindow : public MetaModelView {
public:
    // orientation: wxHORIZONTAL (the column header) or wxVERTICAL (the row
    // header). The window is a child of its owner.
    AxisHeaderWindow(MetaGrid* owner, vorncom::MetaObject* axis, AxisLookup* lookup, ObjectModelSession* session,
                     int orientation);
    ~AxisHeaderWindow() override;

    void setAxis(vorncom::MetaObject* axis, AxisLookup* lookup, ObjectModelSession* session, int orientation);
    void setTextColour(const vorn::SmartColour& colour);
    void setHeaderBackground(const vorn::SmartColour& colour);
    void setGaugeColour(const vorn::SmartColour& colour);
    void setGridStyle(int style);

    MetaGrid* owner() const { return m_owner; }
    MetaGrid* grid() const { return m_grid; }
    int headerOrientation() const { return m_orientation; }
    vorncom::MetaObject* axisObject() const { return m_axis; }
    vorn::gui::wx::RotatedLabel* title() const { return m_title; }
    vorn::gui::wx::RotatedLabel* subtitle() const { return m_subtitle; }
    AxisHeaderGauge* gauge() const { return m_gauge; }
    wxWindow* innerPanel() const;
    // The title band's thickness across the strip (with the gauge).
    int titleThickness() const;
    bool syncing() const { return m_syncing; }
    // The texts the labels show.
    vorn::String titleText() const;
    vorn::String toolTipText() const;

    // As the handle does them.
    void setCellSize(int index, int size);
    void setCellSizes(int size);
    void scrollTo(int pixels);
    int count() const;
    void refitGrid();
    // The live site on the axis: the nearest breakpoint and the signed
    // fraction beyond it; an index below 0 for none.
    void setGaugeSite(int index, double fraction);

    // ---- MetaModelView ----
    WeightedSelection selection() const override;
    void setSelection(const WeightedSelection& selection) override;
    bool moveSelection(int dx, int dy) override;
    bool extendSelection(int dx, int dy) override;
    void collapseSelection() override;
    bool moveSelectionToEdge(int dx, int dy) override;
    bool extendSelectionToEdge(int dx, int dy) override;
    void setMetaObjectModel(IMetaObjectModel*) override {}
    AbstractMetaObjectModelProxy* valueModel() override;
    bool isTableView() const override { return true; }
    int trailMode() const override { return kTrailNo; }
    vorn::String selectionText() const override;
    void setSelectionText(const vorn::String& text) override;

    // Decimal places, font size, minimum font size and automatic font size
    // of the strip's grid.
    void defineProperties(vorn::PropertyModel& model) override;
    vorn::YesNoDefault autoFontSizeSetting() const { return m_autoFontSize; }
    void setAutoFontSizeSetting(vorn::YesNoDefault value);

    bool Show(bool show = true) override;
    void SetFocus() override;

private:
    void buildLayout();
    void updateTitles();
    void thicknessUpdate(int size);
    void ownerCellSize(int index, int size);
    void ownerScroll(int x, int y);
    bool axisHasInput() const;
    bool ownerHasOneAxis() const;
    void onSize(wxSizeEvent& event);

    MetaGrid* m_owner;
    vorncom::MetaObject* m_axis = nullptr;
    AxisLookup* m_lookup = nullptr;
    int m_orientation;
    vorn::gui::wx::Panel* m_outerPanel = nullptr;
    vorn::gui::wx::Panel* m_innerPanel = nullptr;
    MetaGrid* m_grid = nullptr;
    vorn::gui::wx::RotatedLabel* m_title = nullptr;
    vorn::gui::wx::RotatedLabel* m_subtitle = nullptr;
    AxisHeaderGauge* m_gauge = nullptr;
    bool m_syncing = false;
    bool m_shown = true;
    vorn::YesNoDefault m_autoFontSize = vorn::YesNoDefaultYes;
    std::vector<vorn::SignalConnection> m_connections;
};

class AxisHeader : public vorn::gui::wx::GridHeader {
public:
    AxisHeader(MetaGrid* owner, vorncom::MetaObject* axis, AxisLookup* lookup, ObjectModelSession* session,
               int orientation);
    ~AxisHeader() override;

    void setAxis(vorncom::MetaObject* axis, AxisLookup* lookup, ObjectModelSession* session, int orientation);
    AxisHeaderWindow* headerWindow() const { return m_window.get(); }

    // ---- GridHeader ----
    wxWindow* window() override { return m_window.get(); }
    void setModel(vorn::Model*) override {}
    int orientation() override;
    wxSize size() override;
    int count() override;
    void setSectionSize(int index, float size) override;
    void setUniformSectionSize(float size) override;
    void setGeometry(const wxRect& rect) override;
    void setScrollOffset(int pos) override;
    void setSectionAlignment(int, int) override {}

private:
    wxWeakRef<AxisHeaderWindow> m_window;
};
