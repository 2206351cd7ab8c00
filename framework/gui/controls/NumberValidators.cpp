/*
 * Sorts number text into Invalid, Intermediate, which may still grow into a valid number, and
 * Acceptable. Each validate settles spaces and empty text first, refuses what fails the partial
 * pattern, and uses the full pattern to tell unfinished text from finished; the parsed number is
 * then held against the limits. The integer patterns depend on the base, so the two are set
 * together. UIntValidator can also ask for a minimum length, which its fixup meets by padding.
 */
#include "framework/gui/controls/NumberValidators.h"

#include "framework/core/FromString.h"

namespace vorn::gui::wx {

namespace {

constexpr int kRegexFlags = wxRE_EXTENDED;

// wxRegEx finds a pattern anywhere in the text, so the patterns carry ^ and $ themselves to judge
// the whole of it.
bool matches(const wxRegEx& expression, const String& text) { return expression.Matches(text); }

bool hasSpace(const String& text) { return text.find(' ') != wxString::npos; }

// Integer text in base 16 may carry a 0x prefix that fromString reads too.
}  // namespace

IntValidator::IntValidator(int base) : m_base(base) {
    if (base == 16) {
        m_full.Compile("^(0[xX])?[0-9a-fA-F]+$", kRegexFlags);
        m_partial.Compile("^(0[xX])?([0-9a-fA-F]|\\w)*$", kRegexFlags);
    } else {
        m_full.Compile("^[-\\+]?[0-9]+$", kRegexFlags);
        m_partial.Compile("^([-\\+]|[0-9]|\\w)*$", kRegexFlags);
    }
}

int IntValidator::validate(String& text, int& position) {
    (void)position;
    if (hasSpace(text)) return Invalid;
    if (text.isEmpty()) return m_allowEmpty ? Acceptable : Intermediate;
    if (m_minimum < 0 && text == "-") return Intermediate;
    // No negative number can be acceptable: refuse the sign at once.
    if (m_minimum >= 0 && text[0] == '-') return Invalid;
    if (!matches(m_partial, text)) return Invalid;
    if (!matches(m_full, text)) return Intermediate;
    bool ok = true;
    const int number = fromWholeString<int>(text, &ok, m_base);
    if (!ok) return Invalid;
    if (number < 0 && m_minimum >= 0) return Invalid;
    if (number >= m_minimum && number <= m_maximum) return Acceptable;
    // One more digit moves a number away from zero. With limits 10..50, "3" is Intermediate
    // because "30" can follow, while "60" is Invalid; with -50..-10, "-3" is Intermediate and
    // "-60" Invalid.
    if (number < 0) return number >= m_minimum ? Intermediate : Invalid;
    return number <= m_maximum ? Intermediate : Invalid;
}

UIntValidator::UIntValidator(int base) : m_base(base) { compile(); }

RCPtr<UIntValidator> UIntValidator::byteValidator(int base) {
    RCPtr<UIntValidator> validator(new UIntValidator(base));
    validator->setRange(0, 255);
    return validator;
}

void UIntValidator::compile() {
    if (m_base == 16) {
        m_full.Compile("^(0[xX])?[0-9a-fA-F]+$", kRegexFlags);
        m_partial.Compile("^(0[xX])?([0-9a-fA-F]|\\w)*$", kRegexFlags);
    } else {
        m_full.Compile("^[0-9]+$", kRegexFlags);
        m_partial.Compile("^([0-9]|\\w)*$", kRegexFlags);
    }
}

void UIntValidator::setBase(int base) {
    m_base = base;
    // The patterns must follow the base: with those of base 10 still in place, "FF" could not
    // become Acceptable in base 16.
    compile();
}

int UIntValidator::validate(String& text, int& position) {
    (void)position;
    if (hasSpace(text)) return Invalid;
    if (text.isEmpty()) return m_allowEmpty ? Acceptable : Intermediate;
    if (!matches(m_partial, text)) return Invalid;
    if (!matches(m_full, text)) return Intermediate;
    bool ok = true;
    const uint64_t number = fromWholeString<uint64_t>(text, &ok, m_base);
    if (!ok) return Invalid;
    if (number >= m_minimum) {
        if (number > m_maximum) return Invalid;
        // With a minimum of four digits, "1F" in base 16 is within the limits yet Intermediate,
        // until fixup turns it into "001F".
        return size_t(text.length()) < size_t(m_minimumDigits) ? Intermediate : Acceptable;
    }
    return number <= m_maximum ? Intermediate : Invalid;
}

void UIntValidator::fixup(String& text) {
    if (size_t(text.length()) < size_t(m_minimumDigits)) text.Prepend(wxString('0', size_t(m_minimumDigits) - size_t(text.length())));
}

namespace {
// A point or an exponent needs a digit after it here: ".5" and "1e5" match both patterns, "1." and
// "1e-" only the partial one.
const char* const kDoubleFull = "^[-\\+]?((([0-9]*(\\.[0-9]+)?)([eE][-\\+]?[0-9]+)?))$";
const char* const kDoublePartial = "^[-\\+]?((([0-9]*(\\.[0-9]*)?)([eE]?[-\\+]?[0-9]*)?))$";
}  // namespace

DoubleValidator::DoubleValidator() {
    m_full.Compile(kDoubleFull, kRegexFlags);
    m_partial.Compile(kDoublePartial, kRegexFlags);
}

DoubleValidator::DoubleValidator(double minimum, double maximum)
    : m_rangeCheck(true), m_minimum(minimum), m_maximum(maximum) {
    m_full.Compile(kDoubleFull, kRegexFlags);
    m_partial.Compile(kDoublePartial, kRegexFlags);
}

int DoubleValidator::validate(String& text, int& position) {
    (void)position;
    if (hasSpace(text)) return Invalid;
    if (text.isEmpty()) return m_allowEmpty ? Acceptable : Intermediate;
    if (m_minimum < 0 && text == "-") return Intermediate;
    if (!matches(m_partial, text)) return Invalid;
    const int result = matches(m_full, text) ? Acceptable : Intermediate;
    if (!m_rangeCheck) return result;
    bool ok = true;
    const double number = fromWholeString<double>(text, &ok);
    // Text that does not parse keeps the pattern's verdict, whereas the integer validators refuse
    // it.
    if (!ok) return result;
    if (number < 0 && m_minimum >= 0) return Invalid;
    if (number >= m_minimum && number <= m_maximum) return result;
    // With limits 0.5..10, "0" is Intermediate so that "0.7" can be typed, and "12" is Invalid.
    if (number >= 0) return number <= m_maximum ? Intermediate : Invalid;
    return number >= m_minimum ? Intermediate : Invalid;
}

}  // namespace vorn::gui::wx
