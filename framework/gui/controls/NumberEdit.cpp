/*
 * Text fields that hold a number, signed, unsigned or floating, plus an unsigned field with a hex
 * switch. The integer fields keep no number of their own: the text is the value, parsed in the
 * current base on each read. DoubleEdit instead keeps m_value beside the text, and rounding,
 * limits and display all work from it. Committed text arrives in onCommitted, which passes a valid
 * number on through numberChanged; the setValue methods report through it too, while the other
 * setters change the field without calling it.
 */
#include "framework/gui/controls/NumberEdit.h"

#include "framework/core/FromString.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/Layout.h"

#include <wx/sizer.h>

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace vorn::gui::wx {

namespace {

// Writes no base prefix; a base other than 2, 8, 10 or 16 falls through to decimal.
String formatMagnitude(uint64_t value, int base) {
    if (base == 10) return String(std::to_string(value).c_str());
    if (base == 16 || base == 8) {
        std::ostringstream out;
        out << (base == 16 ? std::hex : std::oct) << std::uppercase << value;
        return String(out.str().c_str());
    }
    if (base == 2) {
        std::string digits;
        // The body runs at least once, so 0 gives "0" rather than an empty string. For 6 the bits
        // 0, 1, 1 are each put in front, giving "110".
        do {
            digits.insert(digits.begin(), char('0' + (value & 1)));
            value >>= 1;
        } while (value != 0);
        return String(digits.c_str());
    }
    std::ostringstream out;
    out << value;
    return String(out.str().c_str());
}

}  // namespace

String formatInteger(int64_t value, int base) {
    if (value >= 0) return formatMagnitude(uint64_t(value), base);
    // Negating as unsigned also works for the lowest int64_t, whose magnitude does not fit in
    // int64_t. For example, -255 in base 16 becomes "-FF".
    return "-" + formatMagnitude(uint64_t(0) - uint64_t(value), base);
}

String formatUnsigned(uint64_t value, int base) { return formatMagnitude(value, base); }

// --- IntEdit ------------------------------------------------------------------

IntEdit::IntEdit(wxWindow* parent, int64_t value, int base, long style)
    : TextEdit(parent, formatInteger(value, base), style), m_base(base) {
    setValidator(ValidatorPtr(new IntValidator(base)));
    setSelectAllOnClickFocus(true);
    committed.connect(this, &IntEdit::onCommitted);
}

// Text that does not parse reads as 0, so a caller cannot tell it from a real zero; onCommitted
// checks the parse itself and stays silent instead.
int64_t IntEdit::intValue() const {
    bool ok = true;
    const int64_t number = fromWholeString<int64_t>(text(), &ok, m_base);
    return ok ? number : 0;
}

void IntEdit::setIntValue(int64_t value) { setText(formatInteger(value, m_base)); }

void IntEdit::setValue(double value) {
    // The conversion drops the fraction towards zero: 2.9 becomes 2 and -2.9 becomes -2.
    setIntValue(int64_t(value));
    Update();
    numberChanged(intValue());
}

void IntEdit::onCommitted(const String& text) {
    if (text.isEmpty()) return;
    bool ok = true;
    const int64_t number = fromWholeString<int64_t>(text, &ok, m_base);
    if (ok) numberChanged(number);
}

// --- UIntEdit -----------------------------------------------------------------

UIntEdit::UIntEdit(wxWindow* parent, uint64_t value, int base, long style)
    : TextEdit(parent, formatUnsigned(value, base), style), m_base(base) {
    setValidator(ValidatorPtr(new UIntValidator(base)));
    setSelectAllOnClickFocus(true);
    committed.connect(this, &UIntEdit::onCommitted);
}

// Starts at 0 and differs from the constructor above in using byteValidator.
UIntEdit::UIntEdit(wxWindow* parent, int base) : TextEdit(parent, "0", 0), m_base(base) {
    setValidator(UIntValidator::byteValidator(base));
    setSelectAllOnClickFocus(true);
    committed.connect(this, &UIntEdit::onCommitted);
}

uint64_t UIntEdit::uintValue() const {
    bool ok = true;
    const uint64_t number = fromWholeString<uint64_t>(text(), &ok, m_base);
    return ok ? number : 0;
}

void UIntEdit::setUIntValue(uint64_t value) { setText(formatUnsigned(value, m_base)); }

void UIntEdit::setValue(double value) {
    // Negative values become 0, since converting them to an unsigned type is not defined in
    // general.
    setUIntValue(value <= 0 ? 0 : uint64_t(value));
    Update();
    numberChanged(uintValue());
}

void UIntEdit::onCommitted(const String& text) {
    if (text.isEmpty()) return;
    bool ok = true;
    const uint64_t number = fromWholeString<uint64_t>(text, &ok, m_base);
    if (ok) numberChanged(number);
}

// --- DoubleEdit ---------------------------------------------------------------

DoubleEdit::DoubleEdit(wxWindow* parent, long style, double value)
    : TextEdit(parent, toString(value), style), m_value(value) {
    setValidator(ValidatorPtr(new DoubleValidator()));
    setSelectAllOnClickFocus(true);
    committed.connect(this, &DoubleEdit::onCommitted);
}

// Fixed decimals take precedence over maximum decimals, and with neither set toString decides. NaN
// shows as empty text when empty is allowed.
String DoubleEdit::displayText() const {
    if (m_allowEmpty && std::isnan(m_value)) return String();
    if (m_fixedDecimals >= 0) {
        std::ostringstream out;
        out << std::fixed << std::setprecision(m_fixedDecimals) << m_value;
        return String(out.str().c_str());
    }
    if (m_maximumDecimals >= 0) {
        std::ostringstream out;
        out << std::fixed << std::setprecision(m_maximumDecimals) << m_value;
        std::string text = out.str();
        const char point = std::use_facet<std::numpunct<char>>(out.getloc()).decimal_point();
        // Zeros are stripped only after a decimal point, so "100" with no decimals stays whole.
        // With a maximum of 3, 2.5 goes from "2.500" to "2.5", and 2 from "2.000" through "2." to
        // "2".
        if (text.find(point) != std::string::npos) {
            while (!text.empty() && text.back() == '0') text.pop_back();
            if (!text.empty() && text.back() == point) text.pop_back();
        }
        return String(text.c_str());
    }
    return toString(m_value);
}

// Rounds before limiting, so the result respects a limit that is not itself a rounded number: with
// one digit and a maximum of 2.25, 2.26 rounds to 2.3 and is then cut to 2.25. NaN passes through
// untouched.
double DoubleEdit::roundAndClamp(double value) const {
    if (std::isnan(value)) return value;
    if (m_roundingDigits >= 0) {
        const double factor = std::pow(10.0, m_roundingDigits);
        value = std::round(value * factor) / factor;
    }
    constexpr double lowest = std::numeric_limits<double>::lowest();
    constexpr double highest = std::numeric_limits<double>::max();
    if (m_minimum != lowest) {
        if (value > m_maximum) value = m_maximum;
        // Checked last, so the minimum wins if the two limits cross.
        if (value < m_minimum) value = m_minimum;
    } else if (m_maximum != highest) {
        if (value > m_maximum) value = m_maximum;
    }
    return value;
}

// On false m_value keeps its previous number.
bool DoubleEdit::parse(const String& text) {
    if (text.isEmpty() && m_allowEmpty) return false;
    bool ok = true;
    const double number = fromWholeString<double>(text, &ok);
    if (!ok) return false;
    m_value = roundAndClamp(number);
    return true;
}

void DoubleEdit::setDoubleValue(double value) {
    m_value = roundAndClamp(value);
    TextEdit::setText(displayText());
}

// Leaves the text as given, even where m_value is rounded or limited; onCommitted and the display
// setters are what rewrite it from m_value.
void DoubleEdit::setText(const String& text) {
    TextEdit::setText(text);
    parse(this->text());
}

void DoubleEdit::setValue(double value) {
    // An equal value ends here without a report. NaN equals nothing, so it always goes through.
    if (value == m_value) return;
    setDoubleValue(value);
    Update();
    // Reports m_value, not the argument, so listeners get the rounded and limited number.
    numberChanged(m_value);
}

Buddyable::Range DoubleEdit::range() {
    const int digits = std::max(m_fixedDecimals, m_roundingDigits);
    // The larger digit count sets the third member: 2 fixed decimals and 3 rounding digits give
    // 0.001. With no digits it is 0.1.
    return {m_minimum, m_maximum, digits > 0 ? std::pow(10.0, -digits) : 0.1};
}

void DoubleEdit::setMinimum(double minimum) {
    m_minimum = minimum;
    const double clamped = roundAndClamp(m_value);
    // NaN compares unequal even to itself, so without the second test an empty field would be
    // rewritten here.
    if (clamped != m_value && !std::isnan(m_value)) setDoubleValue(clamped);
}

void DoubleEdit::setMaximum(double maximum) {
    m_maximum = maximum;
    const double clamped = roundAndClamp(m_value);
    if (clamped != m_value && !std::isnan(m_value)) setDoubleValue(clamped);
}

void DoubleEdit::setFixedDecimals(int decimals) {
    if (decimals == m_fixedDecimals) return;
    m_fixedDecimals = decimals;
    TextEdit::setText(displayText());
}

void DoubleEdit::setMaximumDecimals(int decimals) {
    if (decimals == m_maximumDecimals) return;
    m_maximumDecimals = decimals;
    TextEdit::setText(displayText());
}

void DoubleEdit::setAllowEmpty(bool on) {
    m_allowEmpty = on;
    if (auto* validator = dynamic_cast<DoubleValidator*>(m_validator.get())) validator->setAllowEmpty(on);
}

// The multiple state wins over a value; with neither, the field is left as it is.
void DoubleEdit::setOptionalValue(const OptionalDouble& value) {
    if (value.multiple)
        showMultiple();
    else if (value.hasValue)
        setDoubleValue(value.value);
}

// Stores the text rather than the number. Both lambdas capture this, so the setting must not be
// used after the edit is gone.
std::unique_ptr<SettingsPropertyLambda> DoubleEdit::valueSetting(const String& key) {
    return std::make_unique<SettingsPropertyLambda>(
        key, [this] { return Variant(text()); },
        [this](const Variant& stored) {
            if (stored.type() != Variant::Null && stored.type() != Variant::Empty) setText(stored.toString());
        });
}

void DoubleEdit::onCommitted(const String& text) {
    // A numberChanged listener may destroy this edit, so it is checked before being touched again.
    GuardedPtr<DoubleEdit> self(this);
    if (parse(text)) numberChanged(m_value);
    if (!self) return;
    const String shown = displayText();
    // Brings the text into its display form: with two fixed decimals, "1.234" is kept as 1.234 in
    // m_value but shown as "1.23". Text that did not parse gives way to the last number.
    if (shown != this->text()) TextEdit::setText(shown);
}

// --- UIntEditWithHexOption -----------------------------------------------------

UIntEditWithHexOption::UIntEditWithHexOption(wxWindow* parent, uint64_t value, long style)
    : Panel(parent, style) {
    m_edit = new UIntEdit(this, value, 10, 0);
    m_hexBox = new CheckBox(this, tr("hex"));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_edit, 1, wxEXPAND | wxALL, defaultSpacing());
    row->Add(m_hexBox, 0, wxEXPAND | wxALL, defaultSpacing());
    SetSizerAndFit(row);
    m_validator = RCPtr<UIntValidator>(new UIntValidator(10));
    // Replaces the validator the edit made for itself with one this class also holds, so setHex
    // can change the base of the checks later.
    m_edit->setValidator(ValidatorPtr(m_validator.get()));
    m_hexBox->toggled.connect(this, &UIntEditWithHexOption::setHex);
    m_edit->committed.connect(this, &UIntEditWithHexOption::onCommitted);
}

bool UIntEditWithHexOption::isHex() const { return m_validator->base() == 16; }

uint64_t UIntEditWithHexOption::uintValue() const {
    bool ok = true;
    const uint64_t number = fromWholeString<uint64_t>(m_edit->text(), &ok, m_validator->base());
    return ok ? number : 0;
}

void UIntEditWithHexOption::setUIntValue(uint64_t value) {
    m_edit->setText(formatUnsigned(value, m_validator->base()));
}

void UIntEditWithHexOption::setHex(bool on) {
    if (m_hexBox->GetValue() != on) m_hexBox->SetValue(on);
    // Read before the base changes, as the text is still in the old one: "10" in decimal is 10 and
    // is rewritten as "A", whereas reading it after the switch would give 16.
    const uint64_t current = uintValue();
    m_validator->setBase(on ? 16 : 10);
    // The edit parses with its own m_base, so it has to change together with the validator's base.
    m_edit->m_base = on ? 16 : 10;
    m_validator->setMinimumDigits(on ? m_minimumHexDigits : 0);
    setUIntValue(current);
}

void UIntEditWithHexOption::setValue(double value) {
    setUIntValue(value <= 0 ? 0 : uint64_t(value));
    m_edit->Update();
    numberChanged(uintValue());
}

void UIntEditWithHexOption::onCommitted(const String& text) {
    if (text.isEmpty()) return;
    bool ok = true;
    const uint64_t number = fromWholeString<uint64_t>(text, &ok, m_validator->base());
    if (ok) numberChanged(number);
}

}  // namespace vorn::gui::wx
