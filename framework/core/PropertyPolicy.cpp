/*
 * Converts property values to and from text and variants, and describes the editors for real and
 * yes/no properties. Reads share one contract: the result tells whether the input was accepted,
 * and the out value is written only on success. A thread-local flag, raised while a scope object
 * lives, switches the real and truth parsers from whole-text reading to document reading; writing
 * text ignores it. Real values get the same rounding whether they arrive as text or as a variant.
 */
#include "framework/core/PropertyPolicy.h"

#include "framework/core/Translator.h"

#include <cmath>

namespace vorn {

namespace {
thread_local bool t_documentReading = false;
}  // namespace

// The earlier state is kept and put back by the destructor, so an inner scope that ends leaves the
// flag up for the outer one. Scopes must therefore end in reverse order, on the thread that made
// them.
PropertyDocumentReading::PropertyDocumentReading() : m_outer(t_documentReading) { t_documentReading = true; }
PropertyDocumentReading::~PropertyDocumentReading() { t_documentReading = m_outer; }
bool PropertyDocumentReading::active() { return t_documentReading; }

int RealPropertyPolicy::decimalDigits(double value) {
    if (!std::isfinite(value)) return 0;
    double fraction = std::fabs(value - std::trunc(value));
    int digits = 0;
    // The tolerance absorbs binary error, and a fraction below it counts as whole. For 0.25 the
    // fraction becomes 2.5, then 25 cut to 5, which gives 2 digits.
    while (digits < 15 && std::fabs(fraction - std::round(fraction)) > 1e-7) {
        fraction *= 10.0;
        fraction -= std::trunc(fraction / 10.0) * 10.0;  // keep the number small
        ++digits;
    }
    return digits;
}

double RealPropertyPolicy::rounded(double value) const {
    if (maxDecimals < 0 || !std::isfinite(value)) return value;
    // With maxDecimals 2, 1.239 becomes 123.9, then 124, then 1.24.
    const double scale = std::pow(10.0, maxDecimals);
    return std::round(value * scale) / scale;
}

String RealPropertyPolicy::toText(double value) const {
    if (allowEmpty && std::isnan(value)) return String();
    // The minimum is tested before the maximum, so short values are padded even when no maximum is
    // set: with minDecimals 2, 1.5 becomes 1.50.
    if (minDecimals >= 0 && decimalDigits(value) < minDecimals) return formatDouble(value, 'f', minDecimals);
    if (maxDecimals < 0) return formatDouble(value, 'g', 6);
    String text = formatDouble(value, 'f', maxDecimals);
    // The separator is cut out of a formatted 0.5, so it matches what formatDouble writes. Zeros
    // are trimmed only when it is present; otherwise 100 shown with no decimals would shrink to 1.
    const String point = formatDouble(0.5, 'f', 1).mid(1, 1);
    if (text.indexOf(point) >= 0) {
        while (text.EndsWith(L"0")) text.RemoveLast();
        if (text.EndsWith(point)) text.RemoveLast();
    }
    return text;
}

bool RealPropertyPolicy::parseText(const String& text, double& out) const {
    // Mirrors toText, which writes NaN as an empty text when allowEmpty is set.
    if (allowEmpty && text.isEmpty()) {
        out = std::nan("");
        return true;
    }
    bool ok = false;
    const double value =
        PropertyDocumentReading::active() ? fromString<double>(text, &ok) : fromWholeString<double>(text, &ok);
    if (!ok) return false;
    out = rounded(value);
    return true;
}

bool RealPropertyPolicy::fromVariant(const Variant& value, double& out) const {
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok) return false;
    out = rounded(v);
    return true;
}

void RealPropertyPolicy::describeEditor(PropertyEditorRequest& request) const {
    request.minimum = minimum;
    request.range = range;
    request.decimals = maxDecimals;
    request.kind = range == 0.0 ? PropertyEditorKind::Real : PropertyEditorKind::SpinKnob;
}

namespace {
// Made once per process: the language does not change while it runs.
const String& propertyYesText() {
    static const String text = tr("Yes");
    return text;
}
const String& propertyNoText() {
    static const String text = tr("No");
    return text;
}
}  // namespace

String YesNoPolicy::toText(bool value) const { return value ? propertyYesText() : propertyNoText(); }

bool YesNoPolicy::parseText(const String& text, bool& out) const {
    // Compared with the same cached strings toText returns, so text it wrote reads back. A text
    // equal to neither is refused.
    if (text == propertyYesText()) {
        out = true;
        return true;
    }
    if (text == propertyNoText()) {
        out = false;
        return true;
    }
    return false;
}

bool YesNoPolicy::fromVariant(const Variant& value, bool& out) const {
    bool ok = false;
    const bool b = value.toBool(&ok);
    if (ok) out = b;
    return ok;
}

void YesNoPolicy::describeEditor(PropertyEditorRequest& request) const {
    request.kind = PropertyEditorKind::YesNoCombo;
    request.choices = {{propertyNoText(), 0}, {propertyYesText(), 1}};
}

bool BoolPropertyPolicy::parseText(const String& text, bool& out) const {
    bool ok = false;
    const bool b = PropertyDocumentReading::active() ? vorn::toBool(text, &ok) : vorn::toBoolWhole(text, &ok);
    if (ok) out = b;
    return ok;
}

bool BoolPropertyPolicy::fromVariant(const Variant& value, bool& out) const {
    bool ok = false;
    const bool b = value.toBool(&ok);
    if (ok) out = b;
    return ok;
}

}  // namespace vorn
