#pragma once
// Validators of typed numbers: each holds a full pattern that an acceptable
// text matches and a partial one that any text still being typed matches,
// then checks the parsed number against its limits.
#include "framework/gui/controls/Validator.h"

#include <wx/regex.h>

#include <cstdint>
#include <limits>

namespace vorn::gui::wx {

class IntValidator : public Validator {
public:
    explicit IntValidator(int base = 10);
    int validate(String& text, int& position) override;

    void setRange(int minimum, int maximum) {
        m_minimum = minimum;
        m_maximum = maximum;
    }
    void setAllowEmpty(bool on) { m_allowEmpty = on; }
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    int base() const { return m_base; }

private:
    bool m_allowEmpty = false;
    int m_minimum = std::numeric_limits<int>::min();
    int m_maximum = std::numeric_limits<int>::max();
    int m_base;
    wxRegEx m_full;
    wxRegEx m_partial;
};

class UIntValidator : public Validator {
public:
    explicit UIntValidator(int base = 10);
    // The byte form: 0..255.
    static RCPtr<UIntValidator> byteValidator(int base);

    int validate(String& text, int& position) override;
    // Pads a text shorter than the minimum digit count with leading zeros.
    void fixup(String& text) override;

    void setBase(int base);
    int base() const { return m_base; }
    void setRange(uint64_t minimum, uint64_t maximum) {
        m_minimum = minimum;
        m_maximum = maximum;
    }
    uint64_t minimum() const { return m_minimum; }
    uint64_t maximum() const { return m_maximum; }
    void setMinimumDigits(unsigned digits) { m_minimumDigits = digits; }
    unsigned minimumDigits() const { return m_minimumDigits; }
    void setAllowEmpty(bool on) { m_allowEmpty = on; }

private:
    void compile();

    uint64_t m_minimum = 0;
    uint64_t m_maximum = std::numeric_limits<uint64_t>::max();
    int m_base;
    wxRegEx m_full;
    wxRegEx m_partial;
    unsigned m_minimumDigits = 0;
    bool m_allowEmpty = false;
};

class DoubleValidator : public Validator {
public:
    // Without range check.
    DoubleValidator();
    DoubleValidator(double minimum, double maximum);
    int validate(String& text, int& position) override;

    void setAllowEmpty(bool on) { m_allowEmpty = on; }
    bool allowEmpty() const { return m_allowEmpty; }

private:
    bool m_rangeCheck = false;
    double m_minimum = 0.0;
    double m_maximum = 0.0;
    wxRegEx m_full;
    wxRegEx m_partial;
    bool m_allowEmpty = false;
};

}  // namespace vorn::gui::wx
