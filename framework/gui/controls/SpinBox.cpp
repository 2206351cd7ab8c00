#include "framework/gui/controls/SpinBox.h"

#include "framework/core/FromString.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/controls/IconSources.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/svg/SvgDocument.h"

#include <wx/sizer.h>
#include <wx/tooltip.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace vorn::gui::wx {

namespace {

Icon arrowIcon(const char* path) {
    auto document = std::make_unique<agg::svg::document>();
    document->set_view_box(0, 0, 10, 5);
    const wxColour colour = themeColour(18);
    document->add_path(path, agg::rgba8(colour.Red(), colour.Green(), colour.Blue(), colour.Alpha()));
    return Icon(std::make_shared<IconSourceSvg>(std::move(document), -1));
}

// Made once per process and copied to every spin button.
const Icon& upArrow() {
    static const Icon icon = arrowIcon("M 8,4 H 2 L 5,1 Z");
    return icon;
}
const Icon& downArrow() {
    static const Icon icon = arrowIcon("M 2,1 H 8 L 5,4 Z");
    return icon;
}

String tipText(wxToolTip* tip) { return tip ? String(tip->GetTip()) : String(); }

}  // namespace

double logarithmicStep(double value, int direction) {
    if (value == 0) return 1.0;
    if (value < 0) return -logarithmicStep(-value, -direction);
    const double n = std::trunc(std::log10(value));
    return std::pow(10.0, n + direction);
}

// --- SpinButton -----------------------------------------------------------------

SpinButton::SpinButton(wxWindow* parent, long style) : Panel(parent, style) {
    m_up = new Button(this, upArrow(), wxString());
    m_down = new Button(this, downArrow(), wxString());
    m_up->SetMinSize(scaleSize(this, 16, 5));
    m_down->SetMinSize(scaleSize(this, 16, 5));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_up, 1, wxEXPAND);
    column->Add(m_down, 1, wxEXPAND);
    SetSizer(column);
    m_up->clicked.connect([this] { stepped(+1); }, this);
    m_down->clicked.connect([this] { stepped(-1); }, this);
}

void SpinButton::setFocusMode(int mode) {
    setFocusOverride(mode);
    const bool accepts = (mode == -1 ? 0 : mode) == 0;
    m_up->setAcceptsFocus(accepts);
    m_down->setAcceptsFocus(accepts);
}

// --- SpinBox --------------------------------------------------------------------

SpinBox::SpinBox(wxWindow* parent, int minimum, int maximum, int value, long style)
    : Panel(parent, style & 0x1F200000), m_value(value), m_minimum(minimum), m_maximum(maximum) {
    setBackgroundSmartColour(SmartColour(5));
    setTextSmartColour(SmartColour(8));
    enableThemedBorder(true);
    countFocusInside(true);
    m_edit = new IntEdit(this, value, 10, (style & 0x0F00) | 0x00240000);
    m_arrows = new SpinButton(this, 0);
    m_arrows->setFocusMode(1);
    m_arrows->stepped.connect(this, &SpinBox::step);
    m_edit->committed.connect([this](const String&) { takeText(); }, this);
    m_edit->enterPressed.connect([this](const String&) { onEnter(); }, this);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_edit, 1, wxEXPAND | wxTOP, 2);
    row->Add(m_arrows, 0, wxEXPAND);
    SetSizer(row);
    SetMinSize(wxSize(80, -1));
    for (wxWindow* window : {static_cast<wxWindow*>(m_edit), static_cast<wxWindow*>(m_arrows),
                             static_cast<wxWindow*>(this)})
        window->Bind(wxEVT_CHAR, &SpinBox::onChar, this);
}

void SpinBox::setIntValue(int value) {
    value = std::clamp(value, m_minimum, std::max(m_minimum, m_maximum));
    if (value == m_value) return;
    m_value = value;
    m_edit->setText(toString(value));
    valueChanged(m_value);
}

void SpinBox::setRange(int minimum, int maximum) {
    m_minimum = minimum;
    m_maximum = maximum;
    setIntValue(m_value);
}

void SpinBox::step(int direction) {
    GuardedPtr<SpinBox> self(this);
    const int64_t next = int64_t(m_value) + direction;
    setIntValue(int(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX)));
    if (self) stepped(direction);
}

void SpinBox::setValue(double value) {
    GuardedPtr<SpinBox> self(this);
    setIntValue(int(value));
    if (!self) return;
    Update();
    valueChanged(m_value);
}

void SpinBox::takeText() {
    bool ok = true;
    const String text = m_edit->text();
    const int number = fromString<int>(text, &ok, -1);
    if (ok && !text.isEmpty())
        setIntValue(number);
    else
        m_edit->setText(toString(m_value));
}

void SpinBox::onEnter() {
    GuardedPtr<SpinBox> self(this);
    takeText();
    if (self) valueEntered(m_value);
}

void SpinBox::onChar(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_UP)
        step(+1);
    else if (event.GetKeyCode() == WXK_DOWN)
        step(-1);
    else
        event.Skip();
}

void SpinBox::DoSetToolTip(wxToolTip* tip) {
    const String text = tipText(tip);
    Panel::DoSetToolTip(tip);
    m_edit->SetToolTip(text);
}

// --- SpinBoxDouble ----------------------------------------------------------------

SpinBoxDouble::SpinBoxDouble(wxWindow* parent, double minimum, double maximum, double value, double increment)
    : Panel(parent, 0), m_value(value), m_minimum(minimum), m_maximum(maximum), m_increment(increment) {
    setBackgroundSmartColour(SmartColour(5));
    setTextSmartColour(SmartColour(8));
    enableThemedBorder(true);
    countFocusInside(true);
    m_edit = new DoubleEdit(this, 0x00240200, value);
    m_arrows = new SpinButton(this, 0);
    m_arrows->setFocusMode(1);
    m_arrows->stepped.connect(this, &SpinBoxDouble::step);
    m_edit->committed.connect([this](const String&) { takeText(); }, this);
    m_edit->enterPressed.connect([this](const String&) { onEnter(); }, this);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_edit, 1, wxEXPAND | wxTOP, 2);
    row->Add(m_arrows, 0, wxEXPAND);
    SetSizer(row);
    SetInitialSize(scaleSize(this, 60, -1));
    for (wxWindow* window : {static_cast<wxWindow*>(m_edit), static_cast<wxWindow*>(m_arrows),
                             static_cast<wxWindow*>(this)})
        window->Bind(wxEVT_CHAR, &SpinBoxDouble::onChar, this);
}

void SpinBoxDouble::setDoubleValue(double value) {
    value = std::max(m_minimum, std::min(value, m_maximum));
    if (value == m_value) return;
    m_value = value;
    m_edit->setText(toString(value));
    valueChanged(m_value);
}

void SpinBoxDouble::setRange(double minimum, double maximum) {
    m_minimum = minimum;
    m_maximum = maximum;
    setDoubleValue(m_value);
}

void SpinBoxDouble::step(int direction) {
    GuardedPtr<SpinBoxDouble> self(this);
    const double next = m_logarithmic ? logarithmicStep(m_value, direction) : m_value + direction * m_increment;
    setDoubleValue(next);
    if (self) stepped(direction);
}

void SpinBoxDouble::setValue(double value) {
    GuardedPtr<SpinBoxDouble> self(this);
    setDoubleValue(value);
    if (!self) return;
    Update();
    valueChanged(m_value);
}

void SpinBoxDouble::takeText() {
    bool ok = true;
    const double number = fromString<double>(m_edit->text(), &ok);
    if (ok && !m_edit->text().isEmpty())
        setDoubleValue(number);
    else
        m_edit->setText(toString(m_value));
}

void SpinBoxDouble::onEnter() {
    GuardedPtr<SpinBoxDouble> self(this);
    takeText();
    if (self) valueEntered(m_value);
}

void SpinBoxDouble::onChar(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_UP)
        step(+1);
    else if (event.GetKeyCode() == WXK_DOWN)
        step(-1);
    else
        event.Skip();
}

void SpinBoxDouble::DoSetToolTip(wxToolTip* tip) {
    const String text = tipText(tip);
    Panel::DoSetToolTip(tip);
    m_edit->SetToolTip(text);
}

}  // namespace vorn::gui::wx
