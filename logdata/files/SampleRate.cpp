/*
 * Builds sampling rates from periods, orders them and writes them as text. The period stays a
 * rational through construction and comparison and becomes a double where a frequency or a text is
 * made. hasPeriod() decides for period() and isFasterThan() whether the period counts, while
 * text() goes by the kind and leaves odd periods to periodText().
 */
#include "logdata/files/SampleRate.h"

#include "framework/core/Translator.h"

#include <sstream>
#include <stdexcept>

namespace yev {

namespace {

vorn::String numberWithUnit(double value, const wchar_t* unit) {
    // The stream's default form: six significant digits, no trailing zeros.
    std::wostringstream out;
    out << value << unit;
    return vorn::String(out.str());
}

// The frequency of a period p scaled to a unit of `scale` hertz, exact up to
// the one division.
double scaledFrequency(const vorn::Rational& p, int64_t scale) {
    // With p = 1/4000 s and a scale of 1000 this inverts 1000/4000 and gives 4, the number of
    // kilohertz.
    return vorn::Rational(p.numerator * scale, p.denominator).reciprocal().toDouble();
}

}  // namespace

SampleRate SampleRate::fromPeriod(const vorn::Rational& seconds) {
    return SampleRate(seconds.numerator == 0 ? Off : Fixed, seconds);
}

SampleRate SampleRate::fromMilliseconds(int32_t ms) { return fromPeriod(vorn::Rational(int64_t(ms), 1000)); }

SampleRate SampleRate::fromMicroseconds(int32_t us) { return fromPeriod(vorn::Rational(int64_t(us), 1000000)); }

SampleRate SampleRate::fromNanoseconds(uint64_t ns) {
    return fromPeriod(vorn::Rational(static_cast<int64_t>(ns), 1000000000));
}

bool SampleRate::hasPeriod() const {
    return (m_kind == Fixed || m_kind == Burst || m_kind == Periodic) && m_period.numerator != 0;
}

TimeValue SampleRate::period() const { return hasPeriod() ? ToTimestamp(m_period) : TimeValue(0); }

double SampleRate::frequencyHz() const {
    if (m_kind == Off) return 0.0;
    if (m_kind != Fixed) return -1.0;
    const double seconds = m_period.denominator == 0 ? 0.0 : m_period.toDouble();
    // The negated test also throws for NaN; a zero denominator was turned into 0.0 above and ends
    // here too.
    if (!(seconds > 0.0)) throw std::domain_error("Invalid rational for fixed rate type");
    return 1.0 / seconds;
}

bool SampleRate::isFasterThan(const SampleRate& other) const {
    if (*this == other) return false;
    if (hasPeriod()) {
        if (!other.hasPeriod()) return true;
        // With equal denominators the numerators settle it without a subtraction: 1/1000 is faster
        // than 5/1000.
        if (m_period.denominator == other.m_period.denominator) return m_period.numerator < other.m_period.numerator;
        return (m_period - other.m_period).numerator < 0;
    }
    if (other.hasPeriod()) return false;
    // From here neither rate has a period, so the kind alone ranks them, and the order of these
    // tests is the ranking. A Fixed rate with a zero numerator lands here too and ranks below Off.
    if (m_kind == Variable) return true;
    if (other.m_kind == Variable) return false;
    if (m_kind == Constant) return true;
    if (other.m_kind == Constant) return false;
    return m_kind == Off;
}

vorn::String SampleRate::text() const {
    switch (m_kind) {
        case Off:
            return vorn::tr("OFF");
        case Fixed:
        case Periodic:
            return periodText(m_period);
        case Burst:
            return vorn::tr("Burst: ") + periodText(m_period);
        case Constant:
            return vorn::tr("Constant");
        case Undefined:
            return vorn::tr("Undefined");
        case Variable:
            return vorn::tr("Variable");
        default:
            return vorn::tr("Invalid");
    }
}

SampleRate fasterRate(const SampleRate& a, const SampleRate& b) { return a.isFasterThan(b) ? a : b; }

vorn::String periodText(const vorn::Rational& seconds) {
    if (seconds.denominator <= 0 || seconds.numerator < 0) return vorn::tr("Invalid Rate");
    if (seconds.numerator == 0) return vorn::String("0 Hz");
    const vorn::Rational p = seconds.normalised();
    const double x = p.toDouble();
    // The limits belong to the larger unit: 60 s reads 1 min, 1 ms reads 1 KHz, and 2 ms falls
    // through to 500 Hz.
    if (x >= 60.0) return numberWithUnit(x / 60.0, L" min");
    if (x >= 1.0) return numberWithUnit(x, L" s");
    if (x <= 0.000000001) return numberWithUnit(scaledFrequency(p, 1000000000), L" GHz");
    if (x <= 0.000001) return numberWithUnit(scaledFrequency(p, 1000000), L" MHz");
    if (x <= 0.001) return numberWithUnit(scaledFrequency(p, 1000), L" KHz");
    return numberWithUnit(p.reciprocal().toDouble(), L" Hz");
}

}  // namespace yev
