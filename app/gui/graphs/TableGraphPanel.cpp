/*
 * Holds the state and behaviour of the table graph: model binding, selection, following the ECU,
 * zoom and editing with the mouse. The model is read through a proxy, and a TableInfo built on
 * that proxy turns points and values into fractions and pixels. Changes end in invalidatePlot,
 * which has the cached plot layer drawn again, or in refreshOverlay, which renews just the parts
 * drawn over it. A mouse drag opens a change batch and an undo macro on the ECU, and endDrag must
 * close both. The live panels share a registry with one application event filter and the panel
 * being dragged.
 */
#include "app/gui/graphs/TableGraphPanel.h"

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/graphs/FollowSelection.h"
#include "app/base/tables/MetaClipboardData.h"
#include "app/gui/workspace/AppView.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/session/Ecu.h"
#include "framework/core/ClassRegistry.h"
#include "framework/core/Command.h"
#include "framework/gui/chart/ZoomScrollBar.h"
#include "framework/gui/controls/AppEventFilter.h"
#include "framework/gui/shell/AppSettings.h"

#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using vorn::ModelIndex;
using vorn::String;
using vorncom::Var;

// Makes the panel available to the view registry under its class name, with a factory that needs
// just the parent window.
CALVIX_REGISTER(vorn::registerView(typeid(TableGraphPanel), "TableGraphPanel", [](wxWindow* parent) -> wxWindow* {
    return new TableGraphPanel(parent);
}))

namespace {

// The order must match the colour indices of the panel: entry i fills m_colours[i], which the
// drawing code asks for by constants such as kText.
constexpr const char* kColourReferences[TableGraphPanel::kColourCount] = {
    "Preferences/TableGraphBackground",    "Preferences/TableGraphText",
    "Preferences/TableGraphAxis",          "Preferences/TableGraphMinorAxis",
    "Preferences/TableGraphLine",          "Preferences/TableGraphPreviewLine",
    "Preferences/TableGraphSelectedLine",  "Preferences/TableGraphSelectedBackground",
    "Preferences/TableGraphHoverLine",     "Preferences/TableGraphEcuPosition",
};

// Shared by the live panels. The active one is the panel whose drag is running; it is set on the
// button press and cleared by endDrag.
struct PanelRegistry {
    std::vector<TableGraphPanel*> panels;
    TableGraphPanel* active = nullptr;
    std::unique_ptr<vorn::gui::wx::AppEventFilter> filter;
};

PanelRegistry& registry() {
    // Only the GUI thread builds, lists and destroys graph panels.
    wxASSERT(wxThread::IsMain());
    static PanelRegistry r;
    return r;
}

vorncom::Ecu* ecuOf(const IMetaObjectModel* model) { return model ? model->calibration() : nullptr; }

}  // namespace

// ---- construction ----

TableGraphPanel::TableGraphPanel(wxWindow* parent)
    : vorn::gui::wx::Panel(parent, wxT("TableGraph"), wxWANTS_CHARS),
      m_proxy(new MetaObjectModelProxy()),
      m_info(std::make_unique<TableInfo>(nullptr)),
      m_parameter([this](ParameterHandler&) { return onParameterValue(); }) {
    // The panel paints its whole surface itself, so the toolkit must not erase the background
    // first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    for (int i = 0; i < kColourCount; ++i) m_colours[std::size_t(i)] = vorn::SmartColour(kColourReferences[i]);
    m_canvas.attach(this, this, &TableGraphPanel::drawPlot, &TableGraphPanel::drawOverlay);
    for (const wxEventTypeTag<wxMouseEvent>& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                             wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK,
                             wxEVT_AUX1_DOWN, wxEVT_AUX1_UP, wxEVT_AUX1_DCLICK, wxEVT_AUX2_DOWN, wxEVT_AUX2_UP,
                             wxEVT_AUX2_DCLICK, wxEVT_MOTION, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW,
                             wxEVT_MOUSEWHEEL, wxEVT_MAGNIFY})
        Bind(type, &TableGraphPanel::onMouse, this);
    // The toolkit expects a window that captures the mouse to handle losing it.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &TableGraphPanel::onCaptureLost, this);
    Bind(wxEVT_IDLE, &TableGraphPanel::onIdle, this);
    Bind(vorn::gui::wx::VORN_EVT_SETTINGS_CHANGED, &TableGraphPanel::onSettingsEvent, this);
    registerInstance(this);
}

TableGraphPanel::~TableGraphPanel() {
    // The order matters. The drag closes its batch while the ECU pointer and the registry are
    // still in use, the capture must be gone before the window is, and the signal handlers refer
    // to this object. The table info goes before the proxy is detached, because it was built on
    // the proxy's raw pointer.
    if (m_dragging) endDrag();
    if (HasCapture()) ReleaseMouse();
    unregisterInstance(this);
    disconnectModel();
    m_parameter.setSession(nullptr);
    m_info.reset();
    m_proxy->setSource(nullptr, 0);
}

const std::vector<TableGraphPanel*>& TableGraphPanel::livePanels() { return registry().panels; }

TableGraphPanel* TableGraphPanel::activePanel() { return registry().active; }

void TableGraphPanel::registerInstance(TableGraphPanel* panel) {
    PanelRegistry& r = registry();
    r.panels.push_back(panel);
    // The filter lives while panels do, so that it never outlasts the
    // application it is hooked into.
    if (!r.filter) r.filter = std::make_unique<vorn::gui::wx::AppEventFilter>(&TableGraphPanel::altKeyFilter);
}

void TableGraphPanel::unregisterInstance(TableGraphPanel* panel) {
    PanelRegistry& r = registry();
    r.panels.erase(std::remove(r.panels.begin(), r.panels.end(), panel), r.panels.end());
    if (r.active == panel) r.active = nullptr;
    // The last panel takes the filter with it; the next panel to register makes a new one.
    if (r.panels.empty()) r.filter.reset();
}

int TableGraphPanel::altKeyFilter(wxEvent& event) {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_KEY_DOWN || type == wxEVT_KEY_UP) {
        const auto& key = static_cast<const wxKeyEvent&>(event);
        // A copy: a panel's reaction must not remove one from the list walked.
        const std::vector<TableGraphPanel*> panels = registry().panels;
        for (TableGraphPanel* panel : panels) panel->onAltKey(key);
    }
    // Tells the toolkit to go on with its normal handling, so the filter watches keys without
    // consuming them.
    return -1;
}

void TableGraphPanel::onAltKey(const wxKeyEvent& event) {
    // Alt switches the pencil cursor even when the panel lacks the keyboard focus. Nothing happens
    // while a point is held, while the panel is disabled or while a drag runs in some panel.
    if (event.GetKeyCode() != WXK_ALT || m_grabbed >= 0 || !IsEnabled() || registry().active) return;
    // The filter calls the live panels in turn, and the one directly under the pointer is the one
    // to react.
    if (wxFindWindowAtPoint(wxGetMousePosition()) != this) return;
    setCursorMode(event.GetEventType() == wxEVT_KEY_DOWN ? kCursorPencil : kCursorArrow);
}

// ---- binding ----

void TableGraphPanel::disconnectModel() {
    for (vorn::SignalConnection& c : m_modelConnections) c.disconnect();
    m_modelConnections.clear();
}

void TableGraphPanel::setModel(IMetaObjectModel* model) {
    // A running drag has its batch and macro open on the old model's ECU, so it is closed before
    // the model changes.
    if (m_dragging) endDrag();
    disconnectModel();
    m_model = model;
    m_selection.clearAll();
    m_hover = -1;
    if (model) {
        m_modelConnections.push_back(
            model->dataChanged->connect([this](const vorn::ModelSelection&, const vorn::Model*) { invalidatePlot(); }, this));
        m_modelConnections.push_back(model->layoutChanged->connect([this] { invalidatePlot(); }, this));
        if (vorncom::Ecu* ecu = ecuOf(model))
            // Property and text changes of the objects come with an empty
            // list: the presentation (display modifier, range) may differ.
            m_modelConnections.push_back(ecu->calibrationDataChanged.connect(
                [this](const vorncom::ICalibration::Changes& changes) {
                    // Redraws for changed values arrive through dataChanged instead.
                    if (changes.empty()) updateRange();
                },
                this));
        // The selection takes its size from the model, with a negative count treated as 0, since
        // the cast to unsigned would make it huge.
        m_selection.resize(uint32_t(std::max(0, model->columnCount(ModelIndex()))),
                           uint32_t(std::max(0, model->rowCount(ModelIndex()))));
        // The lookup mode lives in the table info, which is replaced below, so it is carried over
        // by hand. The X scale mode has a copy in the panel and is set again from there.
        const AxisLookupMode lookup = m_info->mode();
        m_proxy->setSource(model, 0);
        m_proxy->setPrecision(int(m_yDecimals));
        m_info = std::make_unique<TableInfo>(m_proxy.get());
        m_info->setMode(lookup);
        m_info->setXScaleMode(m_xScaleMode);
        invalidatePlot();
        // The handler gets its session before its object; when the model goes, they are taken away
        // in the opposite order.
        m_parameter.setSession(model->session());
        m_parameter.setObject(m_info->axisParameter());
    } else {
        const AxisLookupMode lookup = m_info->mode();
        m_proxy->setSource(nullptr, 0);
        m_info = std::make_unique<TableInfo>(nullptr);
        m_info->setMode(lookup);
        m_parameter.setObject(nullptr);
        m_parameter.setSession(nullptr);
        invalidatePlot();
    }
}

void TableGraphPanel::collectObjects(std::vector<vorncom::MetaObject*>& out) const {
    if (IMetaObjectModel* m = model()) m->appendObject(out);
}

void TableGraphPanel::updateRange() {
    // The axis is refreshed before the display range, and the redraw comes last so that it shows
    // both.
    axisChanged();
    if (IMetaObjectModel* m = model()) m->updateDisplayRange();
    redrawAll();
}

void TableGraphPanel::axisChanged() {
    m_info->refreshAxis();
    // The axis may now belong to a different parameter, so the handler that supplies the ECU value
    // is pointed at it again.
    m_parameter.setObject(m_info->axisParameter());
}

void TableGraphPanel::syncSelection() {
    if (!model()) return;
    // Reduces the selection to one point: the current one or, failing that, the anchor. It has to
    // be read before clear.
    ModelIndex keep = m_selection.current();
    if (keep.isInvalid()) keep = m_selection.anchor();
    m_selection.clear();
    if (!keep.isInvalid()) m_selection.setCurrent(keep);
    m_selection.rebuildWeights();
    notifySelectionChanged(true);
}

void TableGraphPanel::redrawAll() { invalidatePlot(); }

void TableGraphPanel::onSettingsChanged() { redrawAll(); }

void TableGraphPanel::onSettingsEvent(vorn::gui::wx::SettingsChangedEvent& event) {
    onSettingsChanged();
    // Lets other handlers of the settings event run as well.
    event.Skip();
}

bool TableGraphPanel::Show(bool show) {
    // The parameter handler is switched on and off together with the panel's visibility.
    m_parameter.setEnabled(show);
    return vorn::gui::wx::Panel::Show(show);
}

void TableGraphPanel::invalidatePlot() { m_canvas.redraw(true); }

void TableGraphPanel::refreshOverlay() { m_canvas.invalidate(true); }

void TableGraphPanel::markLayoutChanged() {
    // Reports to the nearest view that contains the panel. Outside such a view the general layout
    // signal is raised instead.
    for (wxWindow* w = GetParent(); w; w = w->GetParent())
        if (auto* view = dynamic_cast<vorn::AppView*>(w)) {
            view->markLayoutModified();
            return;
        }
    vorn::viewLayoutModifiedSignal()();
}

// ---- settings ----

void TableGraphPanel::setInterpolationMode(TableInterpolationMode mode) {
    if (mode == m_interpolation) return;
    m_interpolation = mode;
    redrawAll();
    markLayoutChanged();
}

void TableGraphPanel::setBackgroundMode(TableBgSelection mode) {
    const bool wasShown = backgroundShown();
    m_backgroundMode = mode;
    // The selection background is part of the cached plot layer, so that layer is drawn again when
    // the background appears or disappears, but not for a mode change that leaves it as it was.
    if (wasShown != backgroundShown()) redrawAll();
    settingsChanged();
}

void TableGraphPanel::setAxisLookupMode(AxisLookupMode mode) {
    m_info->setMode(mode);
    m_info->clearCache();
    // The lookup mode affects where the ECU marker lies, and the marker belongs to the overlay.
    refreshOverlay();
    settingsChanged();
}

void TableGraphPanel::setXScaleMode(ScaleMode mode) {
    if (mode == m_xScaleMode) return;
    m_xScaleMode = mode;
    m_info->setXScaleMode(mode);
    redrawAll();
    markLayoutChanged();
}

void TableGraphPanel::setXDecimalPlaces(vorn::DecimalPlaces places) {
    if (places == m_xDecimals) return;
    m_xDecimals = places;
    redrawAll();
    markLayoutChanged();
}

void TableGraphPanel::setYDecimalPlaces(vorn::DecimalPlaces places) {
    if (places == m_yDecimals) return;
    m_yDecimals = places;
    // Value texts are formatted by the proxy, so it must know the precision before the redraw. The
    // X decimals are passed along with each axis text instead.
    m_proxy->setPrecision(int(places));
    redrawAll();
    markLayoutChanged();
}

void TableGraphPanel::setRangeMode(int mode) {
    IMetaObjectModel* m = model();
    if (!m) return;
    // The range is kept by the model, not by the panel, so without a model there is nothing to
    // set.
    m->setDisplayRangeMode(mode);
    redrawAll();
    markLayoutChanged();
}

void TableGraphPanel::setRangeMinimum(double value) {
    IMetaObjectModel* m = model();
    if (!m) return;
    m->setDisplayMinimum(Var(value));
    redrawAll();
    markLayoutChanged();
}

void TableGraphPanel::setRangeMaximum(double value) {
    IMetaObjectModel* m = model();
    if (!m) return;
    m->setDisplayMaximum(Var(value));
    redrawAll();
    markLayoutChanged();
}

// ---- selection ----

void TableGraphPanel::notifySelectionChanged(bool emit) {
    // With the background shown a selection change touches the plot layer; without it the overlay
    // is enough. The flag decides whether selectionChanged is raised.
    if (backgroundShown()) invalidatePlot();
    refreshOverlay();
    if (emit) selectionChanged();
}

void TableGraphPanel::setSelection(const WeightedSelection& selection) {
    m_selection = selection;
    redrawAll();
    settingsChanged();
}

String TableGraphPanel::copyText() const {
    if (!model() || m_selection.isEmpty()) return String();
    return MetaClipboardData(*m_proxy, m_selection).text();
}

bool TableGraphPanel::pasteText(const String& text) {
    IMetaObjectModel* m = model();
    if (!m) return false;
    MetaClipboardData data;
    data.setText(text);
    // Without a selection the text goes in from the first point.
    WeightedSelection target;
    // The paste starts from a single point whatever the selection covers. That point is the
    // current one, else the front of the selection, else the first point of the table.
    target.resize(m_selection.columns(), m_selection.rows());
    ModelIndex at = m_selection.current();
    if (at.isInvalid() && !m_selection.isEmpty()) at = m_selection.front();
    if (at.isInvalid()) at = ModelIndex(0, 0);
    target.setCurrent(at);
    target.rebuildWeights();
    const int written = data.pasteInto(*m_proxy, target, m_proxy.get());
    notifySelectionChanged(true);
    settingsChanged();
    markLayoutChanged();
    // True when something was written; the notifications above go out in either case.
    return written > 0;
}

void TableGraphPanel::moveSelection(int dx, int dy) {
    if (!model()) return;
    m_proxy->moveSelection(m_selection, dx, dy);
    notifySelectionChanged(true);
}

void TableGraphPanel::extendSelection(int dx, int dy) {
    if (!model()) return;
    m_proxy->extendSelection(m_selection, dx, dy);
    notifySelectionChanged(true);
}

void TableGraphPanel::jumpSelection(int dx, int dy) {
    if (!model()) return;
    m_proxy->moveSelectionToEdge(m_selection, dx, dy);
    notifySelectionChanged(true);
}

void TableGraphPanel::extendSelectionToEdge(int dx, int dy) {
    if (!model()) return;
    m_proxy->extendSelectionToEdge(m_selection, dx, dy);
    notifySelectionChanged(true);
}

void TableGraphPanel::selectAll() {
    m_selection.selectAll();
    m_selection.rebuildWeights();
    notifySelectionChanged(true);
}

void TableGraphPanel::clearSelection() {
    // The size is read first and given back after clearAll, so that the empty selection still fits
    // the table.
    const uint32_t columns = m_selection.columns();
    const uint32_t rows = m_selection.rows();
    m_selection.clearAll();
    m_selection.resize(columns, rows);
    notifySelectionChanged(true);
}

void TableGraphPanel::setSoftSelectionRange(double range) {
    // A range of 0 or less is a hard selection.
    m_selection.setSoftRange(range <= 0.0 ? WeightedSelection::kHardRange : range);
    // The weights follow from the range, so they are rebuilt before the redraw reads them.
    m_selection.rebuildWeights();
    redrawAll();
    selectionChanged();
    settingsChanged();
}

void TableGraphPanel::setFollowMode(int mode) {
    // Any value other than the hard and soft modes means off. The new mode takes effect at once
    // through followEcu, without waiting for the next ECU value.
    m_followMode = mode == kFollowHardSelection || mode == kFollowSoftSelection ? mode : kFollowDisabled;
    followEcu();
    settingsChanged();
}

bool TableGraphPanel::isFollowingEcu() const {
    vorncom::CommsApi* comms = commsFacadeOf(ecuOf(model()));
    // A chosen mode alone is not enough; the ECU must also be connected. While this holds,
    // dragging with the mouse does not change the selection.
    return comms && comms->isConnected() && m_followMode != kFollowDisabled;
}

Var TableGraphPanel::ecuValue() const {
    if (!m_parameter.object()) return Var();
    // The value heard from the ECU, else the one the calibration holds.
    const Var live = m_parameter.lastLiveValue();
    // Without a live value this falls back to the value read through the handler, so the marker
    // also has a position while nothing is heard from the ECU.
    if (live.isDefined()) return live;
    Var v;
    m_parameter.value(v);
    return v;
}

bool TableGraphPanel::onParameterValue() {
    if (!IsEnabled()) return true;
    refreshOverlay();
    followEcu();
    return true;
}

void TableGraphPanel::followEcu() {
    if (m_followMode == kFollowDisabled || !model()) return;
    // When the call reports no change the overlay is still refreshed, because the marker can move
    // between two points without changing the selection. A selection made here is not announced
    // through selectionChanged.
    if (m_info->selectAxisValue(m_followMode, m_selection, ecuValue()))
        notifySelectionChanged(false);
    else
        refreshOverlay();
}

void TableGraphPanel::selectEcuSite() {
    // Selects hard whatever the follow mode is, and works with following switched off.
    if (m_info->selectAxisValue(kFollowHardSelection, m_selection, ecuValue()) && model()) notifySelectionChanged(false);
}

void TableGraphPanel::onIdle(wxIdleEvent& event) {
    m_parameter.onIdle();
    event.Skip();
}

// ---- header texts and zoom ----

void TableGraphPanel::setSliceIndexText(const String& text) {
    // An unchanged text returns early, which saves a repaint when the same text is set repeatedly.
    if (m_sliceIndexText == text) return;
    m_sliceIndexText = text;
    refreshOverlay();
}
void TableGraphPanel::setSliceValueText(const String& text) {
    if (m_sliceValueText == text) return;
    m_sliceValueText = text;
    refreshOverlay();
}
void TableGraphPanel::setCurrentValueText(const String& text) {
    if (m_currentValueText == text) return;
    m_currentValueText = text;
    refreshOverlay();
}
void TableGraphPanel::setCurrentCaption(const String& text) {
    if (m_currentCaption == text) return;
    m_currentCaption = text;
    // The value column has been growing with the widest text so far; a new caption lets it be
    // measured afresh.
    m_valueWidth = 0;
    refreshOverlay();
}
void TableGraphPanel::setUnitsText(const String& text) {
    if (m_unitsText == text) return;
    m_unitsText = text;
    refreshOverlay();
}

void TableGraphPanel::setZoom(double fraction, double position) {
    m_info->setZoom(fraction, position);
    invalidatePlot();
    Refresh();
    // Paints at once instead of waiting for the next paint event, so that the graph keeps up with
    // the zoom bar.
    Update();
}

// ---- mouse ----

void TableGraphPanel::setCursorMode(int mode) {
    // Mouse motion calls this over and over, so an unchanged mode must cost nothing.
    if (mode == m_cursorMode) return;
    m_cursorMode = mode;
    SetCursor(wxCursor(mode == kCursorPencil ? wxCURSOR_PENCIL : mode == kCursorHand ? wxCURSOR_HAND : wxCURSOR_ARROW));
}

void TableGraphPanel::writeAt(int point, double offset) {
    // The offset counts in pixels down from the top of the plot. The value is worked out before
    // the plot is invalidated, in the scale in which the user pointed.
    const Var value = m_info->valueAtPixel(offset, double(m_plot.height));
    if (m_rescaleWhenDrawing) invalidatePlot();
    m_info->setPointValue(point, value);
}

void TableGraphPanel::endDrag() {
    m_dragging = false;
    m_grabbed = -1;
    // The macro closes before the batch, the reverse of the order in which they were opened. Each
    // flag is cleared before its call, so a repeated endDrag closes nothing twice, and the ECU is
    // asked for again because it may be gone by now.
    if (m_undoOpen) {
        m_undoOpen = false;
        if (vorncom::Ecu* ecu = m_batchEcu.get())
            if (vorn::UndoHandler* undo = ecu->undoHandler()) undo->endUndoMacro();
    }
    if (m_batchOpen) {
        m_batchOpen = false;
        if (vorncom::Ecu* ecu = m_batchEcu.get()) ecu->endChangeBatch();
    }
    m_batchEcu = nullptr;
    if (registry().active == this) registry().active = nullptr;
}

void TableGraphPanel::onCaptureLost(wxMouseCaptureLostEvent&) {
    // The capture has already been taken away, so the drag is ended without releasing the mouse.
    if (m_dragging) endDrag();
    refreshOverlay();
}

void TableGraphPanel::onMouse(wxMouseEvent& event) {
    event.Skip();
    const int x = event.GetX();
    const int y = event.GetY();
    const wxEventType type = event.GetEventType();
    const bool alt = event.AltDown();
    const bool ctrl = event.ControlDown();

    // During a drag the mouse is captured, so leaving the window neither drops the hover nor ends
    // the drag.
    if (type == wxEVT_LEAVE_WINDOW && !m_dragging) {
        m_hover = -1;
        refreshOverlay();
        setCursorMode(kCursorArrow);
        return;
    }
    if (m_grabbed < 0) setCursorMode(alt ? kCursorPencil : kCursorArrow);
    if (!model() || m_plot.width <= 0 || m_plot.height <= 0) return;

    int c = m_info->nearestPoint(double(std::max(0, x - m_plot.x)), double(m_plot.width));
    bool nearCurve = false;
    if (!alt && !m_dragging) {
        const int v = int(double(m_plot.y + m_plot.height) - m_info->yFraction(c) * double(m_plot.height));
        // The curve can be grabbed within 16 pixels of its nearest point: with the point at row
        // 200, rows 184 to 215 count.
        nearCurve = y >= v - 16 && y < v + 16;
        // The distance between pointer and point keeps the point from jumping to the pointer.
        // Pressed at row 205 for a point at 200, a move to 225 puts the point at 220. It is not
        // measured again during the drag.
        if (nearCurve) m_grabOffset = y - v;
    }
    if (type == wxEVT_LEFT_DOWN && !m_dragging) {
        // Away from the curve, or with Alt held, no point is grabbed: the drag then selects, or
        // draws freely with Alt.
        if (nearCurve) m_grabbed = c;
        if (!HasCapture()) CaptureMouse();
        m_previousDrag = -1;
        registry().active = this;
        m_dragging = true;
        // Remembered so that endDrag closes the batch and the macro on the ECU where they were
        // opened.
        m_batchEcu = ecuOf(model());
        if (vorncom::Ecu* ecu = m_batchEcu.get()) {
            ecu->beginChangeBatch();
            m_batchOpen = true;
            if (vorn::UndoHandler* undo = ecu->undoHandler()) {
                // One macro covers the whole drag, so its many writes are undone together.
                undo->beginUndoMacro(String(L"Edit table graph"));
                m_undoOpen = true;
            }
        }
    } else if (type == wxEVT_LEFT_UP && m_dragging) {
        endDrag();
    }
    // Comes after endDrag, so that the release of the button gives the capture back in the same
    // event.
    if (!m_dragging && HasCapture()) ReleaseMouse();
    if (nearCurve || m_grabbed >= 0) setCursorMode(kCursorHand);
    // A grabbed point stays the target when the pointer moves sideways, so it can be moved up and
    // down alone.
    if (m_dragging && m_grabbed >= 0) c = m_grabbed;
    if (m_hover != c) {
        m_hover = c;
        refreshOverlay();
    }
    if (!m_dragging) return;

    // The point of the previous drag event, or -1 at the first one. Fast motion can skip points,
    // so lo to hi covers the stretch in between: 3 and then 7 gives 3 to 7.
    const int p = m_previousDrag;
    const int lo = p < 0 ? c : std::min(c, p);
    const int hi = p < 0 ? c : std::max(c, p);
    bool selectionChanged = false;
    if (!alt && !isFollowingEcu() && c != p && c >= 0) {
        if (!ctrl && p == -1) m_selection.clear();
        if (!ctrl && !m_selection.isEmpty()) {
            // Both are read before clear and used to select from the current point to the one
            // under the pointer, so dragging back shrinks the selection again. With Ctrl the
            // points passed are added one by one instead.
            const ModelIndex start = m_selection.current();
            const ModelIndex anchor = m_selection.anchor();
            m_selection.clear();
            m_selection.selectRange(start, ModelIndex(anchor.row(), c));
            m_selection.setRange(anchor, start);
        } else {
            for (int i = lo; i <= hi; ++i) {
                const ModelIndex index(0, i);
                if (m_selection.current().isInvalid())
                    m_selection.setCurrent(index);
                else
                    m_selection.add(index);
            }
        }
        m_selection.rebuildWeights();
        selectionChanged = true;
    }
    if (alt || m_grabbed >= 0) {
        const double offset = double(y - m_plot.y - (m_grabbed >= 0 ? m_grabOffset : 0));
        writeAt(c, offset);
        // Fills in points skipped while drawing with Alt. A grabbed point does not get here, since
        // c and p are then the same.
        if (p != -1 && std::abs(c - p) > 1) {
            const double width = double(m_plot.width);
            const double height = double(m_plot.height);
            const double x0 = m_info->xFraction(lo) * width;
            const double x1 = m_info->xFraction(hi) * width;
            // Read back after the write above, so the line joins the values the table really took.
            // With rows 100 and 40 at points 3 and 6, evenly spaced, points 4 and 5 get rows 80
            // and 60.
            const double y0 = height - m_info->yFraction(lo) * height;
            const double y1 = height - m_info->yFraction(hi) * height;
            for (int i = lo + 1; i < hi; ++i) {
                const double xi = m_info->xFraction(i) * width;
                // Equal x positions would divide by zero, so the row of the lower point is used.
                const double yi = x1 != x0 ? y0 + (xi - x0) * (y1 - y0) / (x1 - x0) : y0;
                writeAt(i, yi);
            }
        }
    }
    // Set at the end, because the selection and the filling above compare against the previous
    // event.
    m_previousDrag = c;
    if (selectionChanged)
        notifySelectionChanged(true);
    else
        refreshOverlay();
}

// ---- the scrolled container ----

TableGraphPanelScrolled::TableGraphPanelScrolled(wxWindow* parent)
    : vorn::gui::wx::Panel(parent, wxT("TableGraphPanelScrolled"), 0) {
    // The graph and the bar are child windows, so this panel destroys them.
    m_graph = new TableGraphPanel(this);
    m_zoomBar = new vorn::gui::wx::ZoomScrollBar(this, wxVERTICAL);
    m_zoomBar->SetMinSize(wxSize(FromDIP(16), -1));
    m_zoomBar->setZoomAndPosition(1.0, 0.0);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_graph, 1, wxEXPAND);
    sizer->Add(m_zoomBar, 0, wxEXPAND);
    SetSizer(sizer);
    // The callback checks this guard, so a zoom signal that comes after the graph is gone does
    // nothing.
    vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(m_graph));
    TableGraphPanel* graph = m_graph;
    m_zoomConnection = m_zoomBar->zoomChanged.connect(
        [alive, graph](double fraction, double position) {
            if (alive) graph->setZoom(fraction, position);
        },
        this);
}

// Disconnects while the bar still exists; child windows are destroyed later, by the base class.
TableGraphPanelScrolled::~TableGraphPanelScrolled() { m_zoomConnection.disconnect(); }
