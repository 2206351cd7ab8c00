#include "framework/gui/colour/GradientEditor.h"

#include "framework/core/Translator.h"
#include "framework/gui/colour/ColourModels.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Knob.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/SpinBox.h"

#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/sizer.h>

#include <algorithm>

namespace vorn::gui::wx {

namespace {

wxColour indexColour(int value) { return wxColour((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF); }

}  // namespace

// ---- GradientEditor --------------------------------------------------------------

GradientEditor::GradientEditor(wxWindow* parent, GradientEditorPanel* panel) : Panel(parent, 0L), m_panel(panel) {
    m_canvas.attach(this, this, &GradientEditor::paint);
    SetMinSize(scaleSize(this, 64, 24));
    Bind(wxEVT_LEFT_DOWN, &GradientEditor::onMouse, this);
    Bind(wxEVT_LEFT_UP, &GradientEditor::onMouse, this);
    Bind(wxEVT_MOTION, &GradientEditor::onMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &GradientEditor::onCaptureLost, this);
}

void GradientEditor::setGradient(const Gradient& gradient) {
    m_gradient = gradient;
    if (m_currentNode >= m_gradient.stopCount()) m_currentNode = m_gradient.stopCount() - 1;
    redraw();
}

void GradientEditor::setCurrentNode(int index) {
    if (index >= 0 && index < m_gradient.stopCount() && index != m_currentNode) {
        m_currentNode = index;
        if (m_panel) m_panel->update();
    }
    redraw();
}

wxRect GradientEditor::markersRect() const {
    const int s = dpiScalePercent(const_cast<GradientEditor*>(this));
    const wxSize size = GetClientSize();
    const int h = 16 * s / 100;
    return wxRect(0, size.y - h, size.x, h);
}

void GradientEditor::markerSpan(int& x0, int& length) const {
    const int s = dpiScalePercent(const_cast<GradientEditor*>(this));
    const wxRect inner = wxRect(markersRect()).Inflate(-(3 * s / 100) - 1, -1);
    x0 = inner.x;
    length = inner.width;
}

void GradientEditor::paint(wxBitmap& bitmap) {
    const int s = dpiScalePercent(this);
    const wxSize size = m_canvas.drawSize();
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();

    const int margin = 3 * s / 100;
    const wxRect strip(margin, 0, size.x - 2 * margin, size.y - 16 * s / 100);
    if (strip.width > 2 && strip.height > 2) {
        drawGradient(dc, wxRect(strip).Deflate(1), m_gradient, 1);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(themeColour(18), 1));
        dc.DrawRectangle(strip);
    }
    const wxRect markers = markersRect();
    drawMarkers(dc, markers, false);
    dc.SelectObject(wxNullBitmap);

    if (markers.width <= 0 || markers.height <= 0) {
        m_hitBitmap = wxBitmap();
        return;
    }
    if (!m_hitBitmap.IsOk() || m_hitBitmap.GetSize() != markers.GetSize())
        m_hitBitmap = wxBitmap(markers.width, markers.height, 24);
    wxMemoryDC hit(m_hitBitmap);
    // Edges blended with black would read as other indexes.
    if (wxGraphicsContext* gc = hit.GetGraphicsContext()) gc->SetAntialiasMode(wxANTIALIAS_NONE);
    hit.SetBackground(*wxBLACK_BRUSH);
    hit.Clear();
    drawMarkers(hit, wxRect(wxPoint(0, 0), markers.GetSize()), true);
}

void GradientEditor::drawMarkers(wxDC& dc, const wxRect& strip, bool indexColours) {
    const int s = dpiScalePercent(this);
    const int k3 = 3 * s / 100, k6 = 6 * s / 100, k7 = 7 * s / 100;
    const wxRect inner = wxRect(strip).Inflate(-k3 - 1, -1);
    const int x0 = inner.x, length = inner.width, y = inner.y;
    const int g = k3 + 1;
    const int count = m_gradient.stopCount();
    for (int i = 0; i < count; ++i) {
        const int x = x0 + int(length * m_gradient.stopPosition(i));
        const wxPoint triangle[] = {{k3, 0}, {k7, g}, {0, g}, {k3, 0}};
        if (indexColours) {
            dc.SetPen(wxPen(indexColour(i + 1), 1));
            dc.SetBrush(wxBrush(indexColour(i + 1)));
        } else {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(themeColour(18)));
        }
        dc.DrawPolygon(4, triangle, x - k3, y);
        if (!indexColours) {
            dc.SetBrush(wxBrush(toWxColour(m_gradient.stop(i).colour)));
            dc.SetPen(wxPen(themeColour(i == m_currentNode ? 13 : 18), 1));
        }
        dc.DrawRectangle(x - k3, y + g, k7, inner.height - g);
    }
    const int i = m_currentNode;
    if (i >= 0 && i < count - 1) {
        const double m = 1.0 - m_gradient.stop(i).bias;
        const double p0 = m_gradient.stopPosition(i), p1 = m_gradient.stopPosition(i + 1);
        const int x = x0 + int(length * (p0 + m * (p1 - p0)));
        const wxPoint diamond[] = {{k3, 0}, {k6, k3}, {k3, k6}, {0, k3}, {k3, 0}};
        if (indexColours) {
            dc.SetPen(wxPen(wxColour(255, 255, 254), 1));
            dc.SetBrush(wxBrush(wxColour(255, 255, 254)));
        } else {
            dc.SetPen(wxPen(themeColour(18), 1));
            dc.SetBrush(wxBrush(GetBackgroundColour()));
        }
        dc.DrawPolygon(5, diamond, x - k3, y);
    }
}

int GradientEditor::hitTest(const wxPoint& point) const {
    if (!m_hitBitmap.IsOk()) return -1;
    const wxPoint q = point - markersRect().GetPosition();
    if (!wxRect(m_hitBitmap.GetSize()).Contains(q)) return -1;
    wxMemoryDC dc(const_cast<wxBitmap&>(m_hitBitmap));
    wxColour c;
    dc.GetPixel(q.x, q.y, &c);
    const int value = (c.Blue() | c.Green() << 8 | c.Red() << 16) - 1;
    return value < m_gradient.stopCount() || value == kMidPoint ? value : -1;
}

void GradientEditor::changed() {
    redraw();
    if (m_panel) m_panel->update();
}

void GradientEditor::onMouse(wxMouseEvent& event) {
    if (HasCapture()) {
        if (event.LeftUp()) {
            ReleaseMouse();
            m_dragTarget = -1;
            return;
        }
        if (!event.Dragging() && !event.Moving()) return;
        int x0 = 0, length = 0;
        markerSpan(x0, length);
        if (length <= 0) return;
        const int i = m_currentNode;
        if (m_dragTarget == kMidPoint && i < m_gradient.stopCount() - 1) {
            const double a = length * m_gradient.stopPosition(i), b = length * m_gradient.stopPosition(i + 1);
            const double t = b > a ? std::clamp((event.GetX() - 3.0 - a) / (b - a), 0.0, 1.0) : 0.0;
            m_gradient.setStopBias(i, 1.0 - t);
            changed();
        } else if (isInnerNode(m_dragTarget)) {
            const double p = std::clamp(double(event.GetX()) / length, 0.0, 1.0);
            const int moved = m_gradient.setStopPosition(m_dragTarget, p);
            m_dragTarget = moved;
            setCurrentNode(moved);
            changed();
        }
        return;
    }
    const int hit = hitTest(event.GetPosition());
    SetCursor(wxCursor(hit >= 0 ? wxCURSOR_HAND : wxCURSOR_ARROW));
    if (event.LeftDown() && hit >= 0) {
        CaptureMouse();
        m_dragTarget = hit;
        if (hit != kMidPoint) setCurrentNode(hit);
        m_pressPoint = event.GetPosition();
        redraw();
    }
}

void GradientEditor::onCaptureLost(wxMouseCaptureLostEvent&) { m_dragTarget = -1; }

// ---- GradientEditorPanel ---------------------------------------------------------

GradientEditorPanel::GradientEditorPanel(wxWindow* parent) : Panel(parent) {
    m_editor = new GradientEditor(this, this);
    m_indexSpin = new SpinBox(this, 0, 100, 0, wxBORDER_THEME | wxSP_ARROW_KEYS | wxALIGN_RIGHT);
    auto* colourRow = new Panel(this, 0L);
    auto* swatch = new Panel(colourRow, 0L);
    swatch->setPaintCallback(this, &GradientEditorPanel::paintSwatch);
    m_colourButton = new Button(colourRow, "...", wxBU_EXACTFIT);
    auto* colourSizer = new wxBoxSizer(wxHORIZONTAL);
    colourSizer->Add(swatch, 1, wxEXPAND | wxRIGHT, 2);
    colourSizer->Add(m_colourButton, 0, wxEXPAND);
    colourRow->SetSizer(colourSizer);
    m_positionEdit = new SpinKnobEdit(this, wxBORDER_THEME);
    m_midPointEdit = new SpinKnobEdit(this, wxBORDER_THEME);
    m_addButton = new Button(this, tr("&Add Node"));
    m_deleteButton = new Button(this, tr("&Delete Node"));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_editor, 1, wxEXPAND);
    auto* fields = new wxFlexGridSizer(2, 5, 5);
    fields->AddGrowableCol(1);
    const std::pair<const char*, wxWindow*> rows[] = {{"Node Index", m_indexSpin},
                                                      {"Node Colour", colourRow},
                                                      {"Position", m_positionEdit},
                                                      {"Mid Point", m_midPointEdit}};
    for (const auto& [label, control] : rows) {
        fields->Add(new Label(this, tr(label)), 0, wxALIGN_CENTER_VERTICAL);
        fields->Add(control, 1, wxEXPAND);
    }
    sizer->Add(fields, 0, wxEXPAND | wxTOP, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_addButton, 0, wxEXPAND | wxRIGHT, 5);
    buttons->Add(m_deleteButton, 0, wxEXPAND);
    sizer->Add(buttons, 0, wxEXPAND | wxTOP, 5);
    SetSizerAndFit(sizer);

    m_indexSpin->valueChanged.connect([this](int value) { m_editor->setCurrentNode(value); });
    m_colourButton->clicked.connect([this] { chooseColour(); });
    m_positionEdit->valueChanged.connect([this](double value) {
        const int i = m_editor->currentNode();
        if (!m_editor->isInnerNode(i)) return;
        const int moved = m_editor->gradient().setStopPosition(i, std::clamp(value, 0.0, 1.0));
        m_editor->redraw();
        m_editor->setCurrentNode(moved);
    });
    m_midPointEdit->valueChanged.connect([this](double value) {
        m_editor->gradient().setStopBias(m_editor->currentNode(), 1.0 - value);
        m_editor->redraw();
    });
    m_addButton->clicked.connect([this] { addNode(); });
    m_deleteButton->clicked.connect([this] { deleteNode(); });
    update();
}

void GradientEditorPanel::setGradient(const Gradient& gradient) {
    m_editor->setGradient(gradient);
    update();
}

void GradientEditorPanel::update() {
    const Gradient& g = m_editor->gradient();
    const int n = std::clamp(m_editor->currentNode(), 0, g.stopCount() - 1);
    m_positionEdit->setNumber(g.stopPosition(n));
    m_midPointEdit->setNumber(1.0 - g.stop(n).bias);
    const bool inner = m_editor->isInnerNode(n);
    m_positionEdit->Enable(inner);
    m_deleteButton->Enable(inner);
    m_indexSpin->setRange(0, g.stopCount() - 1);
    m_indexSpin->setIntValue(n);
    Refresh();
}

void GradientEditorPanel::addNode() {
    Gradient& g = m_editor->gradient();
    int i = m_editor->currentNode();
    if (i == 0) i = 1;
    const double x = (g.stopPosition(i - 1) + g.stopPosition(i)) * 0.5;
    const int added = g.addStop(x, SmartColour(g.colourAt(x)), 0.5);
    m_editor->setCurrentNode(added);
    m_editor->redraw();
    update();
}

void GradientEditorPanel::deleteNode() {
    Gradient& g = m_editor->gradient();
    const int i = m_editor->currentNode();
    if (!m_editor->isInnerNode(i)) return;
    g.removeStop(i);
    // An inner node went, so the index still names a node (the next one).
    m_editor->redraw();
    update();
}

void GradientEditorPanel::chooseColour() {
    const int n = m_editor->currentNode();
    ColourRgba colour = m_editor->gradient().stop(n).colour.value();
    if (!chooseSystemColour(this, colour)) return;
    m_editor->gradient().stopColour(n).setColour(colour);
    m_editor->redraw();
    Refresh();
}

void GradientEditorPanel::paintSwatch(void* context, wxDC& dc) {
    auto* self = static_cast<GradientEditorPanel*>(context);
    const Gradient& g = self->m_editor->gradient();
    const int n = std::clamp(self->m_editor->currentNode(), 0, g.stopCount() - 1);
    dc.SetBrush(wxBrush(toWxColour(g.stop(n).colour)));
    dc.SetPen(wxPen(*wxBLACK, 1));
    wxCoord w = 0, h = 0;
    dc.GetSize(&w, &h);
    dc.DrawRectangle(0, 0, w, h);
}

// ---- GradientEditorDialog ----------------------------------------------------------

GradientEditorDialog::GradientEditorDialog(wxWindow* parent, const wxString& title)
    : Dialog(parent, title, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    m_panel = new GradientEditorPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_panel, 1, wxEXPAND | wxALL, defaultSpacing());
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(createOkButton(this), 0, wxRIGHT, defaultSpacing());
    buttons->Add(createCancelButton(this), 0);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, defaultSpacing());
    SetSizerAndFit(sizer);
    CentreOnParent(wxBOTH);
}

bool editGradientInDialog(wxWindow* parent, Gradient& gradient) {
    GradientEditorDialog dialog(parent, tr("Gradient Editor"));
    dialog.setGradient(gradient);
    if (dialog.ShowModal() == wxID_CANCEL) return false;
    gradient = dialog.panel()->editor()->gradient();
    return true;
}

}  // namespace vorn::gui::wx
