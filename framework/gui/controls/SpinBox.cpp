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
#include <cstdint>
#include <type_traits>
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

// --- the shared spin box ------------------------------------------------------------

template <class T, class Edit>
SpinBoxBase<T, Edit>::SpinBoxBase(wxWindow* parent, long panelStyle, T minimum, T maximum, T value)
    : Panel(parent, panelStyle), m_value(value), m_minimum(minimum), m_maximum(maximum) {
    setBackgroundSmartColour(SmartColour(5));
    setTextSmartColour(SmartColour(8));
    enableThemedBorder(true);
    countFocusInside(true);
}

template <class T, class Edit>
void SpinBoxBase<T, Edit>::init(Edit* edit) {
    m_edit = edit;
    m_arrows = new SpinButton(this, 0);
    m_arrows->setFocusMode(1);
    m_arrows->stepped.connect(this, &SpinBoxBase::step);
    m_edit->committed.connect([this](const String&) { takeText(); }, this);
    m_edit->enterPressed.connect([this](const String&) { onEnter(); }, this);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_edit, 1, wxEXPAND | wxTOP, 2);
    row->Add(m_arrows, 0, wxEXPAND);
    SetSizer(row);
    for (wxWindow* window : {static_cast<wxWindow*>(m_edit), static_cast<wxWindow*>(m_arrows),
                             static_cast<wxWindow*>(this)})
        window->Bind(wxEVT_CHAR, &SpinBoxBase::onChar, this);
}

template <class T, class Edit>
void SpinBoxBase<T, Edit>::setTypedValue(T value) {
    value = std::max(m_minimum, std::min(value, m_maximum));
    if (value == m_value) return;
    m_value = value;
    m_edit->setText(toString(value));
    valueChanged(m_value);
}

template <class T, class Edit>
void SpinBoxBase<T, Edit>::setRange(T minimum, T maximum) {
    m_minimum = minimum;
    m_maximum = maximum;
    setTypedValue(m_value);
}

template <class T, class Edit>
void SpinBoxBase<T, Edit>::step(int direction) {
    GuardedPtr<SpinBoxBase> self(this);
    setTypedValue(stepTarget(direction));
    if (self) stepped(direction);
}

template <class T, class Edit>
void SpinBoxBase<T, Edit>::setValue(double value) {
    GuardedPtr<SpinBoxBase> self(this);
    setTypedValue(static_cast<T>(value));
    if (!self) return;
    Update();
    valueChanged(m_value);
}

template <class T, class Edit>
void SpinBoxBase<T, Edit>::takeText() {
    bool ok = true;
    const String text = m_edit->text();
    T number{};
    if constexpr (std::is_same_v<T, int>)
        number = fromWholeString<int>(text, &ok, -1);  // the prefix picks the base
    else
        number = fromWholeString<double>(text, &ok);
    if (ok && !text.isEmpty())
        setTypedValue(number);
    else
        m_edit->setText(toString(m_value));
}

template <class T, class Edit>
void SpinBoxBase<T, Edit>::onEnter() {
    GuardedPtr<SpinBoxBase> self(this);
    takeText();
    if (self) valueEntered(m_value);
}

template <class T, class Edit>
void SpinBoxBase<T, Edit>::onChar(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_UP)
        step(+1);
    else if (event.GetKeyCode() == WXK_DOWN)
        step(-1);
    else
        event.Skip();
}

template <class T, class Edit>
void SpinBoxBase<T, Edit>::DoSetToolTip(wxToolTip* tip) {
    const String text = tipText(tip);
    Panel::DoSetToolTip(tip);
    m_edit->SetToolTip(text);
}

template class SpinBoxBase<int, IntEdit>;
template class SpinBoxBase<double, DoubleEdit>;

// --- SpinBox --------------------------------------------------------------------

SpinBox::SpinBox(wxWindow* parent, int minimum, int maximum, int value, long style)
    : SpinBoxBase(parent, style & 0x1F200000, minimum, maximum, value) {
    init(new IntEdit(this, value, 10, (style & 0x0F00) | 0x00240000));
    SetMinSize(wxSize(80, -1));
}

int SpinBox::stepTarget(int direction) const {
    return int(std::clamp<int64_t>(int64_t(m_value) + direction, INT32_MIN, INT32_MAX));
}

// --- SpinBoxDouble ----------------------------------------------------------------

SpinBoxDouble::SpinBoxDouble(wxWindow* parent, double minimum, double maximum, double value, double increment)
    : SpinBoxBase(parent, 0, minimum, maximum, value), m_increment(increment) {
    init(new DoubleEdit(this, 0x00240200, value));
    SetInitialSize(scaleSize(this, 60, -1));
}

double SpinBoxDouble::stepTarget(int direction) const {
    return m_logarithmic ? logarithmicStep(m_value, direction) : m_value + direction * m_increment;
}

}  // namespace vorn::gui::wx
