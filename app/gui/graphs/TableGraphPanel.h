#pragma once
// The 2D graph of one-dimensional data: the values of a table over its
// axis, or one row or column of a map (through SliceModelProxy), drawn as a
// curve over a value axis and an X axis of breakpoints. The user hovers,
// selects points (hard and soft selection) and edits values by dragging:
// near the curve a drag grabs a point and keeps its column, with Alt held a
// drag draws the curve at the mouse's X, and elsewhere a drag selects the
// columns passed over (Ctrl adds to the selection). The live ECU operating
// point is marked and, with a follow mode, selected.
//
// Drawing goes through a two-layer canvas: the plot layer (axes, labels,
// grid, selection background) is redrawn only when invalidated; the overlay
// (hover, header values, curve, ECU marker, warning) is composed over a copy
// of it on every refresh. Every host creates the panel inside a
// TableGraphPanelScrolled, whose zoom bar sets the visible value window.
//
// One drag writes its values in one change batch of the ECU session object
// and one undo step. At most one panel of the process drags at a time; the
// process-wide key filter (installed while panels live) turns the cursor
// into a pencil while Alt is held over a panel.
//
// Registered in the view registry as "TableGraphPanel". GUI thread only.

#include "app/base/graphs/DisplayModes.h"
#include "app/base/graphs/TableGraphGeometry.h"
#include "app/base/graphs/TableInfo.h"
#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/base/tables/ParameterHandler.h"
#include "app/base/tables/WeightedSelection.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/SmartColour.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/Canvas.h"

#include <array>
#include <memory>
#include <vector>

class IMetaObjectModel;
class wxMouseCaptureLostEvent;

namespace vorn {
class PropertyModel;
}
namespace vorn::gui::wx {
class SettingsChangedEvent;
}
namespace vorncom {
class MetaObject;
}

class TableGraphPanel : public vorn::gui::wx::Panel {
public:
    enum Colour : int {
        kBackground = 0,
        kText,
        kAxis,
        kMinorAxis,
        kLine,
        kPreviewLine,
        kSelectedLine,
        kSelectedBackground,
        kHoverLine,
        kEcuPosition,
        kColourCount
    };
    enum Cursor : int { kCursorArrow = 0, kCursorPencil = 1, kCursorHand = 2 };

    explicit TableGraphPanel(wxWindow* parent);
    ~TableGraphPanel() override;

    // The live panels, oldest first, and the one that drags (null when none).
    static const std::vector<TableGraphPanel*>& livePanels();
    static TableGraphPanel* activePanel();

    // Where the plot layer drew its header: the x of its values (right of
    // the captions) and the top of row 1 or 2.
    int headerValuesX() const { return m_headerX; }
    int headerRowTop(int row) const { return row == 1 ? m_headerRow1 : m_headerRow2; }

    // ---- binding ----
    void setModel(IMetaObjectModel* model);
    IMetaObjectModel* model() const { return m_model.get(); }
    MetaObjectModelProxy& proxy() { return *m_proxy; }
    TableInfo& info() { return *m_info; }

    // ---- properties ----
    void defineProperties(vorn::PropertyModel& model);
    TableInterpolationMode interpolationMode() const { return m_interpolation; }
    void setInterpolationMode(TableInterpolationMode mode);
    TableBgSelection backgroundMode() const { return m_backgroundMode; }
    void setBackgroundMode(TableBgSelection mode);
    bool backgroundShown() const { return m_backgroundMode != kTableBgNo; }
    AxisLookupMode axisLookupMode() const { return m_info->mode(); }
    void setAxisLookupMode(AxisLookupMode mode);
    bool rescaleWhenDrawing() const { return m_rescaleWhenDrawing; }
    void setRescaleWhenDrawing(bool on) { m_rescaleWhenDrawing = on; }
    ScaleMode xScaleMode() const { return m_xScaleMode; }
    void setXScaleMode(ScaleMode mode);
    vorn::DecimalPlaces xDecimalPlaces() const { return m_xDecimals; }
    void setXDecimalPlaces(vorn::DecimalPlaces places);
    vorn::DecimalPlaces yDecimalPlaces() const { return m_yDecimals; }
    void setYDecimalPlaces(vorn::DecimalPlaces places);
    // The three range properties are the model's; without a model nothing
    // is written.
    void setRangeMode(int mode);
    void setRangeMinimum(double value);
    void setRangeMaximum(double value);

    // ---- operations of the hosts ----
    virtual void collectObjects(std::vector<vorncom::MetaObject*>& out) const;
    virtual void updateRange();
    virtual void axisChanged();
    virtual void syncSelection();
    virtual void redrawAll();
    virtual void onSettingsChanged();
    bool Show(bool show = true) override;

    const WeightedSelection& selection() const { return m_selection; }
    void setSelection(const WeightedSelection& selection);
    // The selected cells as tab-separated text.
    vorn::String copyText() const;
    // Writes the text's values from the selection's current cell (the first
    // point without a selection); true when a value was written.
    bool pasteText(const vorn::String& text);
    void moveSelection(int dx, int dy);
    void extendSelection(int dx, int dy);
    void jumpSelection(int dx, int dy);
    void extendSelectionToEdge(int dx, int dy);
    void selectAll();
    void clearSelection();
    void setSoftSelectionRange(double range);
    double softSelectionRange() const { return m_selection.softRange(); }
    void setFollowMode(int mode);
    int followMode() const { return m_followMode; }
    void selectEcuSite();
    void setSliceIndexText(const vorn::String& text);
    void setSliceValueText(const vorn::String& text);
    void setCurrentValueText(const vorn::String& text);
    void setCurrentCaption(const vorn::String& text);
    void setUnitsText(const vorn::String& text);
    void setZoom(double fraction, double position);
    bool isFollowingEcu() const;
    void notifySelectionChanged(bool emit);

    // ---- state the drawing and the tests read ----
    int hoverColumn() const { return m_hover; }
    bool isDragging() const { return m_dragging; }
    int grabbedPoint() const { return m_grabbed; }
    int cursorMode() const { return m_cursorMode; }
    const wxRect& plotRect() const { return m_plot; }
    const std::vector<wxRect>& labelRects() const { return m_labelRects; }
    vorn::gui::wx::Canvas& canvas() { return m_canvas; }
    const vorn::SmartColour& colour(Colour c) const { return m_colours[std::size_t(c)]; }
    // Gives the colour a value of its own (it no longer follows its
    // preference) and redraws.
    void setColour(Colour c, const vorn::ColourRgba& value) {
        m_colours[std::size_t(c)].setColour(value);
        redrawAll();
    }
    // The live value of the X axis' channel (real), undefined without one.
    vorncom::Var ecuValue() const;
    ParameterHandler& parameterHandler() { return m_parameter; }
    // Runs the parameter handler's idle step at once (the idle event does
    // it otherwise).
    void pollParameter() { m_parameter.onIdle(); }

    vorn::Signal<> selectionChanged;
    vorn::Signal<> settingsChanged;

    // ---- drawing (TableGraphDrawing.cpp) ----
    void drawPlot(wxBitmap& bitmap);
    void drawOverlay(wxBitmap& bitmap);

private:
    static void registerInstance(TableGraphPanel* panel);
    static void unregisterInstance(TableGraphPanel* panel);
    static int altKeyFilter(wxEvent& event);
    void onAltKey(const wxKeyEvent& event);
    bool onParameterValue();
    void followEcu();
    void onMouse(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void onIdle(wxIdleEvent& event);
    void onSettingsEvent(vorn::gui::wx::SettingsChangedEvent& event);
    void endDrag();
    void setCursorMode(int mode);
    void invalidatePlot();
    void refreshOverlay();
    void markLayoutChanged();
    void writeAt(int point, double offset);
    void disconnectModel();
    void drawHeaderValues(wxDC& dc, int width);

    vorn::gui::wx::Canvas m_canvas;
    WeightedSelection m_selection;
    bool m_dragging = false;
    int m_previousDrag = -1;
    int m_grabbed = -1;
    int m_grabOffset = 0;
    int m_cursorMode = kCursorArrow;
    bool m_batchOpen = false;
    vorn::GuardedPtr<vorncom::Ecu> m_batchEcu;
    bool m_undoOpen = false;
    wxRect m_plot;
    int m_headerX = 0;
    int m_headerRow1 = 0;
    int m_headerRow2 = 0;
    vorn::GuardedPtr<IMetaObjectModel> m_model;
    vorn::RefCountedGuardedPtr<MetaObjectModelProxy> m_proxy;
    std::unique_ptr<TableInfo> m_info;
    vorn::DecimalPlaces m_xDecimals = vorn::DecimalPlacesAuto;
    vorn::DecimalPlaces m_yDecimals = vorn::DecimalPlacesAuto;
    std::array<vorn::SmartColour, kColourCount> m_colours;
    ParameterHandler m_parameter;
    TableBgSelection m_backgroundMode = kTableBgDefault;
    int m_followMode = kFollowDisabled;
    bool m_rescaleWhenDrawing = true;
    vorn::String m_sliceIndexText;
    vorn::String m_sliceValueText;
    vorn::String m_currentValueText;
    vorn::String m_currentCaption;
    vorn::String m_unitsText;
    int m_valueWidth = 0;
    ScaleMode m_xScaleMode = kScaleDefault;
    TableInterpolationMode m_interpolation = kTableInterpolationLinear;
    std::vector<wxRect> m_labelRects;
    int m_hover = -1;
    std::vector<vorn::SignalConnection> m_modelConnections;
};

// The zoom bar beside the graph: fraction and position of the visible
// value window, at most 10000 times magnified.
namespace vorn::gui::wx {
class ZoomScrollBar;
}

class TableGraphPanelScrolled : public vorn::gui::wx::Panel {
public:
    explicit TableGraphPanelScrolled(wxWindow* parent);
    ~TableGraphPanelScrolled() override;

    TableGraphPanel* graph() const { return m_graph; }
    vorn::gui::wx::ZoomScrollBar* zoomBar() const { return m_zoomBar; }

private:
    TableGraphPanel* m_graph = nullptr;
    vorn::gui::wx::ZoomScrollBar* m_zoomBar = nullptr;
    vorn::SignalConnection m_zoomConnection;
};
