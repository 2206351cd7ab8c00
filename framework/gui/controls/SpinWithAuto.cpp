#include "framework/gui/controls/SpinWithAuto.h"

#include <cmath>

namespace vorn::gui::wx {

SpinWithAuto::SpinWithAuto(wxWindow* parent) {
    create(parent, wxT("SpinWithAuto"), wxT("Auto"), double(kAuto), double(kMaximum), double(kAuto), 1.0);
    // The arrow keys step, as in the toolkit's own spin control.
    SetWindowStyleFlag(GetWindowStyleFlag() | wxSP_ARROW_KEYS);
}

int SpinWithAuto::intValue() const { return int(std::lround(value())); }

String SpinWithAuto::valueToText(double v) const {
    const long n = std::lround(v);
    if (n == kAuto) return String(L"Auto");
    return String(wxString::Format(wxT("%ld"), n));
}

bool SpinWithAuto::textToValue(const String& text, double* out) const {
    const wxString t(text);
    if (t == wxT("Auto")) {
        *out = double(kAuto);
        return true;
    }
    // Digits only after an optional sign: no spaces, points, exponents or
    // other bases.
    std::size_t i = t.length() > 0 && (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i >= t.length() || t.length() > 12) return false;
    for (std::size_t k = i; k < t.length(); ++k)
        if (t[k] < '0' || t[k] > '9') return false;
    long n = 0;
    if (!t.ToLong(&n, 10)) return false;
    *out = double(n);
    return true;
}

wxString SpinWithAuto::GetTextValue() const { return wxString(valueToText(value())); }

void SpinWithAuto::announceChange() { valueChanged(intValue()); }

}  // namespace vorn::gui::wx
