#pragma once
// Text edits for numbers: signed and unsigned integers in base 10 or 16, real
// numbers with limits, rounding and display precision, and an unsigned edit
// with a "hex" box. Each validates while typing, parses the committed text
// and reports the number; each can be driven by a buddy (spin button, knob).
#include "framework/core/Settings.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/Buddyable.h"
#include "framework/gui/controls/NumberValidators.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TextEdit.h"

#include <cstdint>
#include <limits>
#include <memory>

namespace vorn::gui::wx {

// Integer text: base 10 with a leading minus, base 16 upper-case without
// prefix, base 2 binary digits, other bases through a stream.
String formatInteger(int64_t value, int base);
String formatUnsigned(uint64_t value, int base);

// A value that may be absent, or stand for several different values.
struct OptionalDouble {
    double value = 0.0;
    bool hasValue = false;
    bool multiple = false;
};

class IntEdit : public TextEdit, public Buddyable {
public:
    IntEdit(wxWindow* parent, int64_t value, int base = 10, long style = 0);

    Signal<int64_t> numberChanged;

    // The parse of the text in the edit's base; 0 when it does not parse.
    int64_t intValue() const;
    void setIntValue(int64_t value);
    int base() const { return m_base; }

    // Buddyable
    double value() override { return double(intValue()); }
    void setValue(double value) override;
    Range range() override { return {-2147483648.0, 2147483647.0, 1.0}; }

private:
    void onCommitted(const String& text);
    int m_base;
};

class UIntEdit : public TextEdit, public Buddyable {
public:
    UIntEdit(wxWindow* parent, uint64_t value, int base = 10, long style = 0);
    // The byte form: value 0, range 0..255.
    UIntEdit(wxWindow* parent, int base);

    Signal<uint64_t> numberChanged;

    uint64_t uintValue() const;
    void setUIntValue(uint64_t value);
    int base() const { return m_base; }

    // Buddyable
    double value() override { return double(uintValue()); }
    void setValue(double value) override;
    Range range() override { return {0.0, 4294967295.0, 1.0}; }

private:
    friend class UIntEditWithHexOption;
    void onCommitted(const String& text);
    int m_base;
};

class DoubleEdit : public TextEdit, public Buddyable {
public:
    DoubleEdit(wxWindow* parent, long style = 0, double value = 0.0);

    Signal<double> numberChanged;

    // Buddyable
    double value() override { return m_value; }
    void setValue(double value) override;
    Range range() override;

    // Rounds and clamps, stores and shows the value; no signal.
    void setDoubleValue(double value);
    void setMinimum(double minimum);
    void setMaximum(double maximum);
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    void setFixedDecimals(int decimals);
    void setRoundingDigits(int digits) { m_roundingDigits = digits; }
    void setMaximumDecimals(int decimals);
    void setAllowEmpty(bool on);
    void setOptionalValue(const OptionalDouble& value);
    // Load sets the text from the stored text; save stores the text. Must
    // not outlive the edit.
    std::unique_ptr<SettingsPropertyLambda> valueSetting(const String& key);

    // The text the value is shown with.
    String displayText() const;
    void setText(const String& text) override;

private:
    double roundAndClamp(double value) const;
    bool parse(const String& text);
    void onCommitted(const String& text);

    double m_value;
    int m_fixedDecimals = -1;
    int m_roundingDigits = -1;
    int m_maximumDecimals = -1;
    bool m_allowEmpty = false;
    double m_minimum = std::numeric_limits<double>::lowest();
    double m_maximum = std::numeric_limits<double>::max();
};

class UIntEditWithHexOption : public Panel, public Buddyable {
public:
    UIntEditWithHexOption(wxWindow* parent, uint64_t value, long style = 0);

    Signal<uint64_t> numberChanged;

    uint64_t uintValue() const;
    void setUIntValue(uint64_t value);
    void setHex(bool on);
    bool isHex() const;
    void setMinimumHexDigits(unsigned digits) { m_minimumHexDigits = digits; }
    void showMultiple() { m_edit->showMultiple(); }
    UIntEdit* edit() const { return m_edit; }
    CheckBox* hexBox() const { return m_hexBox; }

    // Buddyable
    double value() override { return double(uintValue()); }
    void setValue(double value) override;
    Range range() override { return {0.0, 4294967295.0, 1.0}; }

private:
    void onCommitted(const String& text);

    UIntEdit* m_edit;
    CheckBox* m_hexBox;
    RCPtr<UIntValidator> m_validator;
    unsigned m_minimumHexDigits = 0;
};

}  // namespace vorn::gui::wx
