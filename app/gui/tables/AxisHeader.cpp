/*
 * Draws the strip beside a grid that shows one axis: a one-row or one-column MetaGrid with a
 * title, an optional subtitle and a gauge marking a position between breakpoints. Sizes and
 * scrolling run both ways: the strip's grid signals go to the owner through ownerCellSize() and
 * ownerScroll(), while setCellSize() and scrollTo() bring the owner's state in. setAxis() rebuilds
 * the layout for an axis and orientation, and the constructor ends with it. AxisHeader is a thin
 * handle that checks its window pointer before each call. Font and decimal settings are offered as
 * properties that act on the strip's grid.
 */
#include "app/gui/tables/AxisHeader.h"
#include "app/base/browser/ModelManager.h"
#include "app/base/browser/ObjectModelSession.h"
#include "app/base/graphs/DisplayModes.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/tables/AxisLookup.h"
#include "app/gui/tables/MetaGrid.h"
#include "ecu/definition/Axis.h"
#include "ecu/definition/MetaObject.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyAccessor.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/Translator.h"
#include "framework/gui/chart/RotatedLabel.h"
#include "framework/gui/controls/Colours.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cmath>
#include <functional>

using vorn::String;

namespace {

// The gauge's thickness across the strip.
constexpr int kGaugeThickness = 5;

// Returns null when the session, the axis or the session's manager is missing, so callers can pass
// on whatever they have.
IMetaObjectModel* axisModel(ObjectModelSession* session, vorncom::MetaObject* axis) {
    if (!session || !axis || !session->modelManager()) return nullptr;
    return session->modelManager()->model(axis);
}

// A null axis, or an object that is not an Axis, fails the cast and counts as having no input.
vorncom::MetaObject* inputOf(vorncom::MetaObject* axis) {
    auto* a = dynamic_cast<vorncom::Axis*>(axis);
    return a ? a->axisChannel() : nullptr;
}

vorn::RealPropertyPolicy sizePolicy(double defaultValue, vorn::PropertyPolicy::SaveMode save) {
    vorn::RealPropertyPolicy policy(defaultValue, save);
    policy.minimum = 7.0;
    policy.range = 17.0;
    policy.maxDecimals = 2;
    return policy;
}

// An entered size is rounded to two places, then kept as whole points.
int wholePoints(double entered) { return int(std::round(entered * 100.0) / 100.0); }

}  // namespace

// ---- the gauge -------------------------------------------------------------------------------------------

AxisHeaderGauge::AxisHeaderGauge(wxWindow* parent, int orientation)
    : Panel(parent, wxString("AxisGauge"), wxBORDER_NONE), m_orientation(orientation),
      m_colour(String(L"Preferences/GridAxisGaugeBackground")) {
    // Tells wxWidgets not to erase the background itself; render() covers the whole client area,
    // so erasing first would only flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The -1 leaves the length along the strip to the sizer; only the thickness is fixed.
    const wxSize size = orientation == wxHORIZONTAL ? wxSize(-1, kGaugeThickness) : wxSize(kGaugeThickness, -1);
    SetMinSize(size);
    SetInitialSize(size);
    Bind(wxEVT_PAINT, &AxisHeaderGauge::onPaint, this);
}

bool AxisHeaderGauge::setSite(int index, double fraction, int count) {
    // A negative index means no marker. It is brought to one form before the comparison, so -1 and
    // -5 with different fractions count as the same site and cause no repaint.
    if (index < 0) {
        fraction = 0.0;
        index = -1;
    }
    if (index == m_index && fraction == m_fraction && count == m_count) return false;
    m_index = index;
    m_fraction = fraction;
    m_count = count;
    Refresh(false);
    return true;
}

void AxisHeaderGauge::setGaugeColour(const vorn::SmartColour& colour) {
    m_colour = colour;
    Refresh(false);
}

// Green at the breakpoint, turning through yellow to red halfway to a neighbour, alike on both
// sides. Fraction 0 gives hue 120 and green; 0.25 gives hue 60 and (255, 255, 0); 0.375 gives hue
// 30 and (255, 128, 0); 0.5 or more gives hue 0 and red.
wxColour AxisHeaderGauge::markerColour(double fraction) {
    // HSV with full saturation and value: hue 0 to 120 lies in the first
    // two sectors.
    const double hue = std::clamp(1.0 - 2.0 * std::fabs(fraction), 0.0, 1.0) * 120.0;
    const int sector = int(std::floor(hue / 60.0));
    const double rise = hue / 60.0 - sector;
    const auto byte = [](double v) { return static_cast<unsigned char>(std::lround(v * 255.0)); };
    if (sector >= 2) return wxColour(0, 255, 0);
    if (sector == 1) return wxColour(byte(1.0 - rise), 255, 0);
    return wxColour(255, byte(rise), 0);
}

// Lightens a band at most two pixels deep along the top edge, or along the left edge of a vertical
// gauge. The minimum keeps the band inside a thinner rectangle.
void AxisHeaderGauge::drawHighlight(wxDC& dc, const wxRect& rect, const wxColour& base) const {
    const wxColour from = vorn::gui::wx::blendColours(base, *wxWHITE, 0.5);
    const wxColour to = vorn::gui::wx::blendColours(base, *wxWHITE, 0.1);
    if (m_orientation == wxHORIZONTAL)
        dc.GradientFillLinear(wxRect(rect.x, rect.y, rect.width, std::min(2, rect.height)), from, to, wxDOWN);
    else
        dc.GradientFillLinear(wxRect(rect.x, rect.y, std::min(2, rect.width), rect.height), from, to, wxRIGHT);
}

wxBitmap AxisHeaderGauge::render(const wxSize& size) const {
    // Sizes are raised to at least one pixel, as a bitmap cannot be empty, and a window not yet
    // laid out may report zero.
    wxBitmap bitmap(std::max(1, size.x), std::max(1, size.y), 24);
    wxMemoryDC dc(bitmap);
    const wxRect client(0, 0, std::max(1, size.x), std::max(1, size.y));
    const wxColour background = vorn::gui::wx::toWxColour(m_colour);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(background));
    dc.DrawRectangle(client);
    drawHighlight(dc, client, background);
    // Without a site only the background is drawn; the count test also guards the division below.
    if (m_index < 0 || m_count <= 0) return bitmap;
    const int along = m_orientation == wxHORIZONTAL ? client.width : client.height;
    int start = 0;
    int length = 0;
    // Without a cell span the length is shared out evenly. Taking the length as the difference of
    // two truncated edges leaves no gaps: 100 pixels over 3 cells gives starts 0, 33, 66 and
    // lengths 33, 33, 34.
    if (!m_span || !m_span(m_index, start, length)) {
        start = int(double(m_index) * along / m_count);
        length = int(double(m_index + 1) * along / m_count) - start;
    }
    // Fraction 0 is the middle of the cell, -0.5 its start and 0.5 its end. A cell at 20 with
    // length 40 puts the centre at 40, 20 and 60.
    const int centre = int(std::lround(start + length * (m_fraction + 0.5)));
    wxRect marker = m_orientation == wxHORIZONTAL ? wxRect(centre - 2, 0, 5, 5) : wxRect(0, centre - 2, 5, 5);
    // A cell scrolled partly out of sight leaves a clipped marker, and one fully outside leaves
    // just the background.
    marker.Intersect(client);
    if (marker.IsEmpty()) return bitmap;
    const wxColour colour = markerColour(m_fraction);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(marker);
    drawHighlight(dc, marker, colour);
    return bitmap;
}

void AxisHeaderGauge::onPaint(wxPaintEvent&) {
    // wxWidgets requires a wxPaintDC in a paint handler even when nothing gets drawn, so it is
    // made before the bitmap is checked.
    wxPaintDC dc(this);
    const wxBitmap bitmap = render(GetClientSize());
    if (bitmap.IsOk()) dc.DrawBitmap(bitmap, 0, 0);
}

// ---- the window ------------------------------------------------------------------------------------------

AxisHeaderWindow::AxisHeaderWindow(MetaGrid* owner, vorncom::MetaObject* axis, AxisLookup* lookup,
                                   ObjectModelSession* session, int orientation)
    : MetaModelView(owner, "MetaModelView"), m_owner(owner), m_axis(axis), m_lookup(lookup),
      m_orientation(orientation) {
    SetMinSize(wxSize(1, 1));
    attachModel(axisModel(session, axis));
    m_outerPanel = new vorn::gui::wx::Panel(this, wxTAB_TRAVERSAL);
    m_outerPanel->SetBackgroundColour(vorn::gui::wx::toWxColour(vorn::SmartColour(String(L"Preferences/GridAxisBackground"))));
    m_outerPanel->SetMinSize(wxSize(1, 1));
    m_innerPanel = new vorn::gui::wx::Panel(m_outerPanel, wxTAB_TRAVERSAL);
    // The grid is a child of the inner panel but in no sizer; refitGrid() places it by hand.
    m_grid = new MetaGrid(m_innerPanel, 1, 0);
    m_grid->setHeaderOwner(owner);
    m_grid->SetMinSize(wxSize(1, 1));
    m_title = new vorn::gui::wx::RotatedLabel(m_outerPanel, titleText());
    if (ownerHasOneAxis()) m_subtitle = new vorn::gui::wx::RotatedLabel(m_outerPanel, String());
    if (orientation == wxVERTICAL) {
        m_title->setVertical();
        if (m_subtitle) m_subtitle->setVertical();
    }
    m_gauge = new AxisHeaderGauge(m_outerPanel, orientation);
    // The marker sits over the breakpoint's own cell, as the strip's grid
    // places and scrolls it.
    m_gauge->setCellSpan([this](int index, int& start, int& length) {
        if (!m_grid || index < 0 || index >= count()) return false;
        const bool horizontal = m_orientation == wxHORIZONTAL;
        const wxRect cell = horizontal ? m_grid->cellRect(0, index) : m_grid->cellRect(index, 0);
        if (cell.IsEmpty()) return false;
        // Gauge and grid have different parents, so the cell's corner goes through screen
        // coordinates. That also takes in the grid's scroll position.
        const wxPoint at = m_gauge->ScreenToClient(m_grid->ClientToScreen(cell.GetTopLeft()));
        start = horizontal ? at.x : at.y;
        length = horizontal ? cell.width : cell.height;
        return true;
    });

    // The cell across the strip can be dragged to change its thickness.
    if (orientation == wxHORIZONTAL) m_grid->rowAxis()->setResizable(0, true);
    else m_grid->columnAxis()->setResizable(0, true);
    // In a horizontal strip a column is a breakpoint's cell, so its width goes to the owner; in a
    // vertical one the single column is the strip's thickness. The row signal below mirrors this.
    m_connections.push_back(m_grid->columnResized.connect([this](int index, int size) {
        if (m_orientation == wxHORIZONTAL) ownerCellSize(index, size);
        else thicknessUpdate(size);
    }));
    m_connections.push_back(m_grid->rowResized.connect([this](int index, int size) {
        if (m_orientation == wxHORIZONTAL) thicknessUpdate(size);
        else ownerCellSize(index, size);
    }));
    m_connections.push_back(m_grid->scrolled.connect([this](int x, int y) { ownerScroll(x, y); }));
    Bind(wxEVT_SIZE, &AxisHeaderWindow::onSize, this);
    // A disabled window takes no mouse or keyboard input, so the gauge is display only.
    m_gauge->Enable(false);
    setAxis(axis, lookup, session, orientation);
}

AxisHeaderWindow::~AxisHeaderWindow() {
    // The slots capture this, and the child grid that emits the signals is destroyed only after
    // this body has run, so they are cut first.
    for (auto& c : m_connections) c.disconnect();
    m_connections.clear();
}

bool AxisHeaderWindow::axisHasInput() const { return inputOf(m_axis) != nullptr; }

bool AxisHeaderWindow::ownerHasOneAxis() const {
    IMetaObjectModel* model = m_owner ? m_owner->metaModel() : nullptr;
    return model && model->axisCount() == 1;
}

// Prefers the text of the axis's input and falls back to the axis's own text when there is no
// input or its text is empty. Text "Speed" with units "km/h" gives "Speed [km/h]"; empty units add
// no brackets.
String AxisHeaderWindow::titleText() const {
    if (!m_axis) return String();
    String title;
    if (vorncom::MetaObject* input = inputOf(m_axis)) title = input->text(0);
    if (title.empty()) title = m_axis->text(0);
    const String units = m_axis->units();
    if (!units.empty()) title += String(L" [") + units + String(L"]");
    return title;
}

// Uses the axis's own text even where the title shows that of the input, so the tip can tell more
// than the title.
String AxisHeaderWindow::toolTipText() const {
    if (!m_axis) return String();
    return m_axis->text(0) + String(L" [") + m_axis->units() + String(L"]");
}

void AxisHeaderWindow::updateTitles() {
    m_title->SetLabel(wxString(titleText()));
    const wxString tip(toolTipText());
    m_title->SetToolTip(tip);
    m_outerPanel->SetToolTip(tip);
    if (m_subtitle) {
        IMetaObjectModel* model = m_owner ? m_owner->metaModel() : nullptr;
        m_subtitle->SetLabel(model ? wxString(model->axisUnits(1).unit) : wxString());
    }
}

void AxisHeaderWindow::setAxis(vorncom::MetaObject* axis, AxisLookup* lookup, ObjectModelSession* session,
                               int orientation) {
    SetSizer(nullptr, false);
    m_outerPanel->SetSizer(nullptr, false);
    m_axis = axis;
    m_lookup = lookup;
    m_orientation = orientation;
    IMetaObjectModel* model = axisModel(session, axis);
    attachModel(model);
    m_grid->setStyle(orientation == wxHORIZONTAL ? 0 : 5);
    m_grid->setModel(model);
    const wxSize gauge = orientation == wxHORIZONTAL ? wxSize(-1, kGaugeThickness) : wxSize(kGaugeThickness, -1);
    m_gauge->SetMinSize(gauge);
    // The owner may have had no model, or another number of axes, when the window was built, so
    // the subtitle can still be made here.
    if (!m_subtitle && ownerHasOneAxis()) {
        m_subtitle = new vorn::gui::wx::RotatedLabel(m_outerPanel, String());
        if (orientation == wxVERTICAL) m_subtitle->setVertical();
    }
    // Texts are set before the layout because the labels' best sizes depend on them.
    updateTitles();
    buildLayout();
    auto* sizer = new wxBoxSizer(orientation);
    sizer->Add(m_outerPanel, 1, wxEXPAND);
    SetSizer(sizer);
    // The grid has to know its row and column sizes before refitGrid() and thicknessUpdate() read
    // their totals.
    m_grid->layoutNow();
    refitGrid();
    Layout();
    // Passes the total across the strip: the row height when horizontal, the column width when
    // vertical. Layout() has run by then, so the title has a size to add.
    thicknessUpdate(orientation == wxHORIZONTAL ? m_grid->rowAxis()->totalSize() : m_grid->columnAxis()->totalSize());
    Refresh();
    refitGrid();
}

// Stacks title band, cells and gauge across the strip: downwards when horizontal, left to right
// when vertical. The gauge needs both an input and a shown strip; the titles need an input or a
// non-empty second text of the axis.
void AxisHeaderWindow::buildLayout() {
    auto* main = new wxBoxSizer(m_orientation == wxHORIZONTAL ? wxVERTICAL : wxHORIZONTAL);
    const bool gaugeShown = axisHasInput() && m_shown;
    m_gauge->Show(gaugeShown);
    const bool titles = m_axis && (axisHasInput() || !m_axis->text(1).empty());
    if (titles) {
        auto* band = new wxBoxSizer(m_orientation);
        if (m_orientation == wxHORIZONTAL) {
            band->Add(m_title, 1, wxALL, 1);
            if (m_subtitle) band->Add(m_subtitle, 0, wxALL, 1);
        } else {
            // A vertical strip takes its subtitle first, placing it above the title, where a
            // horizontal one has it to the right.
            if (m_subtitle) band->Add(m_subtitle, 0, wxALL, 1);
            band->Add(m_title, 1, wxALL, 1);
        }
        m_title->Show();
        if (m_subtitle) m_subtitle->Show();
        main->Add(band, 0, wxEXPAND);
    } else {
        // A label left out of the sizer would otherwise stay visible at its old place.
        m_title->Hide();
        if (m_subtitle) m_subtitle->Hide();
    }
    main->Add(m_innerPanel, 1, wxEXPAND);
    if (gaugeShown) main->Add(m_gauge, 0, wxEXPAND);
    m_outerPanel->SetSizerAndFit(main);
}

wxWindow* AxisHeaderWindow::innerPanel() const { return m_innerPanel; }

// Adds up what the strip needs besides its cells, from best sizes rather than current ones, so it
// does not depend on a layout having run. A title 15 high and a gauge of 5 give 4 + 15 + 5 = 24.
int AxisHeaderWindow::titleThickness() const {
    int thickness = 4;
    if (m_title->IsShown())
        thickness += m_orientation == wxHORIZONTAL ? m_title->GetBestSize().y : m_title->GetBestSize().x;
    if (m_gauge->IsShown()) thickness += m_orientation == wxHORIZONTAL ? m_gauge->GetBestSize().y : m_gauge->GetBestSize().x;
    return thickness;
}

// The number of cells along the strip, which is the number of breakpoints its grid shows.
int AxisHeaderWindow::count() const {
    return m_orientation == wxHORIZONTAL ? m_grid->columnCount() : m_grid->rowCount();
}

// Must follow each change of window or cell size, since no sizer moves the grid. With a row of 20
// and a scroll bar of 17 the grid becomes 37 high, and the bar falls below the visible part while
// the grid can still be scrolled from code.
void AxisHeaderWindow::refitGrid() {
    // One scroll bar larger than the panel, which clips it away.
    const wxSize window = GetClientSize();
    if (m_orientation == wxHORIZONTAL) {
        const int height = m_grid->rowAxis()->totalSize() + wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this);
        m_grid->SetSize(0, 0, window.x, height);
    } else {
        const int width = m_grid->columnAxis()->totalSize() + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
        m_grid->SetSize(0, 0, width, window.y);
    }
}

// Sets the window's size across the strip from the cells' size, then has the owner arrange itself
// around it. A horizontal strip with a title 16 high, cells of 20 and a gauge gets 16 + 20 + 2 + 5
// = 43; the length stays as it was.
void AxisHeaderWindow::thicknessUpdate(int size) {
    wxSize title = m_title->IsShown() ? m_title->GetSize() : wxSize(0, 0);
    if (m_title->IsShown()) {
        const wxSize best = m_title->GetBestSize();
        // The larger of current and best size is used, because a label not yet laid out can still
        // be smaller than its text.
        title = wxSize(std::max(title.x, best.x), std::max(title.y, best.y));
    }
    const wxSize now = GetSize();
    const bool gauge = m_gauge->IsShown();
    if (m_orientation == wxHORIZONTAL)
        SetSize(now.x, title.y + size + 2 + (gauge ? kGaugeThickness : 0));
    else
        SetSize(title.x + size + 2 + (gauge ? kGaugeThickness : 0), now.y);
    refitGrid();
    if (m_owner) m_owner->relayout();
    // Repaints at once instead of waiting for the event loop, so the strip keeps up with a drag.
    Update();
}

void AxisHeaderWindow::ownerCellSize(int index, int size) {
    if (!m_owner) return;
    if (m_orientation == wxHORIZONTAL) m_owner->setColWidth(index, float(size));
    else m_owner->setRowHeight(index, float(size));
    refitGrid();
    m_grid->Update();
}

void AxisHeaderWindow::ownerScroll(int x, int y) {
    // While scrollTo() moves the strip on the owner's behalf, the grid's signal must not scroll
    // the owner in return.
    if (m_syncing || !m_owner) return;
    int ownerX = 0, ownerY = 0, unitX = 0, unitY = 0;
    m_owner->GetViewStart(&ownerX, &ownerY);
    m_owner->GetScrollPixelsPerUnit(&unitX, &unitY);
    // The signal brings pixels but Scroll() takes scroll units: 120 pixels at 10 per unit is
    // position 12. A unit of 0 means that direction does not scroll, and the test avoids dividing
    // by it. The owner's other direction is kept.
    if (m_orientation == wxHORIZONTAL) m_owner->Scroll(unitX > 0 ? x / unitX : 0, ownerY);
    else m_owner->Scroll(ownerX, unitY > 0 ? y / unitY : 0);
}

// The counterpart of ownerCellSize(): it changes only the strip's grid and does not report back to
// the owner itself.
void AxisHeaderWindow::setCellSize(int index, int size) {
    if (m_orientation == wxHORIZONTAL) m_grid->setColWidth(index, float(size));
    else m_grid->setRowHeight(index, float(size));
    refitGrid();
}

void AxisHeaderWindow::setCellSizes(int size) {
    vorn::gui::GridAxis* axis = m_orientation == wxHORIZONTAL ? m_grid->columnAxis() : m_grid->rowAxis();
    // Changes the default size on the axis running along the strip; the thickness is left alone.
    // The grid is laid out again before refitGrid() reads its sizes.
    axis->setDefaultSize(float(size));
    m_grid->relayout();
    refitGrid();
}

void AxisHeaderWindow::scrollTo(int pixels) {
    m_syncing = true;
    int unitX = 0, unitY = 0;
    m_grid->GetScrollPixelsPerUnit(&unitX, &unitY);
    if (m_orientation == wxHORIZONTAL) m_grid->Scroll(unitX > 0 ? pixels / unitX : 0, 0);
    else m_grid->Scroll(0, unitY > 0 ? pixels / unitY : 0);
    // The marker's place is worked out from the cell's position on screen, so it has to be redrawn
    // after scrolling even though its site is unchanged.
    m_gauge->Refresh(false);
    m_syncing = false;
}

// The count is read at each call, so the gauge's even split follows a grid whose number of
// breakpoints has changed.
void AxisHeaderWindow::setGaugeSite(int index, double fraction) { m_gauge->setSite(index, fraction, count()); }

void AxisHeaderWindow::setTextColour(const vorn::SmartColour& colour) {
    m_title->setColour(colour);
    if (m_subtitle) m_subtitle->setColour(colour);
    Refresh();
}

void AxisHeaderWindow::setHeaderBackground(const vorn::SmartColour& colour) {
    m_outerPanel->SetBackgroundColour(vorn::gui::wx::toWxColour(colour));
    m_title->Refresh();
    if (m_subtitle) m_subtitle->Refresh();
    Refresh();
}

void AxisHeaderWindow::setGaugeColour(const vorn::SmartColour& colour) { m_gauge->setGaugeColour(colour); }

void AxisHeaderWindow::setGridStyle(int style) { m_grid->setStyle(style); }

void AxisHeaderWindow::onSize(wxSizeEvent& event) {
    // Auto layout is off while no sizer is set, as in the middle of setAxis(), and then there is
    // nothing to lay out.
    if (GetAutoLayout()) Layout();
    // Lets wxWidgets carry on with its own handling of the size event.
    event.Skip();
    refitGrid();
}

// ---- properties ----

void AxisHeaderWindow::setAutoFontSizeSetting(vorn::YesNoDefault value) {
    // The three-way value is stored unresolved, so the property still reads back Default; only the
    // grid gets the resolved yes or no. The preference is read at the time of this call.
    m_autoFontSize = value;
    int resolved = int(value);
    // Default follows the preference, whose own Default counts as yes.
    if (resolved == vorn::YesNoDefaultDefault) resolved = int(appSettings().user.autoSizeGrids);
    m_grid->setAutoFontSize(resolved != vorn::YesNoDefaultNo);
}

void AxisHeaderWindow::defineProperties(vorn::PropertyModel& model) {
    MetaModelView::defineProperties(model);
    using vorn::tr;
    using Policy = vorn::PropertyPolicy;
    // The property functions can be called after the window is gone. The grid is its child and
    // goes with it, so this one guard covers both; once it is null, getters return a fixed value
    // and setters do nothing.
    vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
    MetaGrid* g = m_grid;
    auto live = [alive] { return bool(alive); };

    vorn::PropertyCategory* value = model.findOrAddCategory(String("value"), tr("Value"));
    model.addProperty(vorn::makeFunctionProperty<vorn::DecimalPlaces>(
                          "decimal_places", tr("Decimal Places"), tr("Overrides automatic decimal places."),
                          vorn::PropertyPolicyWithDefault<vorn::DecimalPlaces, vorn::EnumPolicy<vorn::DecimalPlaces>>(
                              vorn::DecimalPlacesAuto, Policy::SaveIfChanged),
                          [g, live] { return live() ? vorn::DecimalPlaces(g->decimalPlaces()) : vorn::DecimalPlacesAuto; },
                          [g, live](const vorn::DecimalPlaces& v) {
                              // An unchanged value is not passed on, which spares the grid
                              // needless work.
                              if (live() && int(v) != g->decimalPlaces()) g->setDecimalPlaces(int(v));
                          }),
                      value);

    vorn::PropertyCategory* appearance = model.findOrAddCategory(String("appearance"), tr("Appearance"));
    // Read once, when the properties are defined, and used as the default for the font size.
    const double guiFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFractionalPointSize();
    model.addProperty(vorn::makeFunctionProperty<double>(
                          "font_size", tr("Font Size"), tr("Size of the text used in the grid."),
                          sizePolicy(guiFont, Policy::SaveAlways),
                          [g, live] { return live() ? double(int(g->fontSize())) : 0.0; },
                          [g, live](const double& v) {
                              // Two-place rounding happens before the cut to whole points: 8.996
                              // becomes 9.00 and sets 9, while 8.99 is cut to 8.
                              if (live()) g->setFontSize(double(wholePoints(v)));
                          }),
                      appearance);
    model.addProperty(vorn::makeFunctionProperty<double>(
                          "min_font_size", tr("Minimum Font Size"),
                          tr("Minimum size of the text used in the grid with auto font size."),
                          sizePolicy(7.0, Policy::SaveIfChanged),
                          [g, live] { return live() ? double(int(g->minimumFontSize())) : 7.0; },
                          [g, live](const double& v) {
                              if (!live()) return;
                              const double points = double(wholePoints(v));
                              // Compares after rounding, so an entry that ends up at the current
                              // size causes no refresh.
                              if (points == g->minimumFontSize()) return;
                              g->setMinimumFontSize(points);
                              g->refresh();
                          }),
                      appearance);
    model.addProperty(vorn::makeFunctionProperty<vorn::YesNoDefault>(
                          "auto_font_size", tr("Auto Font Size"),
                          tr("Automatically determine the font size based on the size of the grid."),
                          vorn::PropertyPolicyWithDefault<vorn::YesNoDefault, vorn::EnumPolicy<vorn::YesNoDefault>>(
                              vorn::YesNoDefaultDefault, Policy::SaveIfChanged),
                          [this, live] { return live() ? m_autoFontSize : vorn::YesNoDefaultDefault; },
                          [this, live](const vorn::YesNoDefault& v) {
                              // Goes through the window instead of straight to the grid, because
                              // Default has to be resolved against the preference.
                              if (live()) setAutoFontSizeSetting(v);
                          }),
                      appearance);
}

bool AxisHeaderWindow::Show(bool show) {
    // Remembered for buildLayout(), which leaves the gauge out of a strip that is not shown.
    m_shown = show;
    m_grid->Show(show);
    m_gauge->Show(show && axisHasInput());
    return MetaModelView::Show(show);
}

// Keyboard focus belongs to the grid, which holds the selection.
void AxisHeaderWindow::SetFocus() { m_grid->SetFocus(); }

// ---- the view's selection is the grid's ----

WeightedSelection AxisHeaderWindow::selection() const {
    WeightedSelection result;
    // A negative count would wrap to a huge value in uint32_t, so it is cut to 0 first.
    result.resize(uint32_t(std::max(0, m_grid->columnCount())), uint32_t(std::max(0, m_grid->rowCount())));
    // Assigns only the ModelSelection part of the result. The weights are not covered by that, so
    // they are rebuilt afterwards to match the copied sites.
    static_cast<vorn::ModelSelection&>(result) = m_grid->selection();
    result.rebuildWeights();
    return result;
}

// Only the selected sites reach the grid; weights are dropped, and selection() builds them anew.
void AxisHeaderWindow::setSelection(const WeightedSelection& selection) {
    m_grid->setSelection(static_cast<const vorn::ModelSelection&>(selection));
}

bool AxisHeaderWindow::moveSelection(int dx, int dy) { return m_grid->moveCurrent(dx, dy); }

// Reports true whatever the grid did, unlike moveSelection(), which passes on the grid's answer.
bool AxisHeaderWindow::extendSelection(int dx, int dy) {
    m_grid->extendSelection(dx, dy);
    return true;
}

// Reduces the selection to its first site and leaves an empty one as it is.
void AxisHeaderWindow::collapseSelection() {
    const vorn::ModelSelection& now = m_grid->selection();
    if (now.isEmpty()) return;
    vorn::ModelSelection one;
    one.add(now.at(0));
    m_grid->setSelection(one);
}

bool AxisHeaderWindow::moveSelectionToEdge(int dx, int dy) {
    // A single column of rows steps along its rows.
    if (m_grid->columnCount() == 1 && m_grid->rowCount() > 1) std::swap(dx, dy);
    // The longer side is at least as long as any way to an edge. With 16 columns and dx = 1 the
    // grid is asked for a step of 16, one more than the longest way, and has to stop at the last
    // cell.
    const int far = std::max(m_grid->columnCount(), m_grid->rowCount());
    return m_grid->moveCurrent(dx * far, dy * far);
}

bool AxisHeaderWindow::extendSelectionToEdge(int dx, int dy) {
    if (m_grid->columnCount() == 1 && m_grid->rowCount() > 1) std::swap(dx, dy);
    const int far = std::max(m_grid->columnCount(), m_grid->rowCount());
    m_grid->extendSelection(dx * far, dy * far);
    return true;
}

AbstractMetaObjectModelProxy* AxisHeaderWindow::valueModel() { return m_grid->proxy(); }

// The text is JSON written against the grid's proxy; setSelectionText() reads it against the same
// proxy.
String AxisHeaderWindow::selectionText() const { return m_grid->selection().toJson(m_grid->proxy()); }

void AxisHeaderWindow::setSelectionText(const String& text) {
    AbstractMetaObjectModelProxy* proxy = m_grid->proxy();
    if (!proxy) return;
    vorn::ModelSelection parsed;
    // Parsed into a separate selection, so text that fails to parse leaves the grid's selection
    // untouched.
    if (!parsed.fromJson(text.ToStdString(wxConvUTF8), proxy).ok) return;
    m_grid->setSelection(parsed);
}

// ---- the handle ------------------------------------------------------------------------------------------

AxisHeader::AxisHeader(MetaGrid* owner, vorncom::MetaObject* axis, AxisLookup* lookup, ObjectModelSession* session,
                       int orientation)
    : m_window(new AxisHeaderWindow(owner, axis, lookup, session, orientation)) {}

// The window is a child of the owner grid and may already have been destroyed along with it, hence
// the check. Destroy() is the wxWidgets way to delete a window.
AxisHeader::~AxisHeader() {
    if (AxisHeaderWindow* w = m_window.get()) w->Destroy();
}

void AxisHeader::setAxis(vorncom::MetaObject* axis, AxisLookup* lookup, ObjectModelSession* session,
                         int orientation) {
    if (AxisHeaderWindow* w = m_window.get()) w->setAxis(axis, lookup, session, orientation);
}

// With the window gone the handle still answers: horizontal here, a zero size and a count of 0
// below.
int AxisHeader::orientation() {
    AxisHeaderWindow* w = m_window.get();
    return w ? w->headerOrientation() : wxHORIZONTAL;
}

wxSize AxisHeader::size() {
    AxisHeaderWindow* w = m_window.get();
    return w ? w->GetSize() : wxSize(0, 0);
}

int AxisHeader::count() {
    AxisHeaderWindow* w = m_window.get();
    return w ? w->count() : 0;
}

// The fraction is cut off, so 20.9 becomes 20 pixels.
void AxisHeader::setSectionSize(int index, float size) {
    if (AxisHeaderWindow* w = m_window.get()) w->setCellSize(index, int(size));
}

void AxisHeader::setUniformSectionSize(float size) {
    if (AxisHeaderWindow* w = m_window.get()) w->setCellSizes(int(size));
}

void AxisHeader::setGeometry(const wxRect& rect) {
    // With wxSIZE_AUTO a width or height of -1 asks for a default size instead of keeping the
    // current one.
    if (AxisHeaderWindow* w = m_window.get()) w->SetSize(rect, wxSIZE_AUTO);
}

void AxisHeader::setScrollOffset(int pos) {
    if (AxisHeaderWindow* w = m_window.get()) w->scrollTo(pos);
}
