#include "ecu/definition/RationalFunction.h"

#include "ecu/session/base/Corvane5.h"
#include "framework/core/Exception.h"

#include <limits>

namespace vorncom {

namespace {

constexpr int kVidGain = 1011;
constexpr int kVidOffset = 1012;
constexpr int kVidReciprocal = 1142;
constexpr int kVidA = 12012;
constexpr int kVidB = 12011;
constexpr int kVidC = 12015;
constexpr int kVidD = 12014;
constexpr uint16_t kTidRationalFunction = 288;

// Equality against an integer constant, so that 1, 1.0 and 1.0f all match.
bool equalsInt(const Var& v, int32_t n) { return v == Var(n); }

vorn::String linearText(const Var& a, const Var& b) {
    if (equalsInt(a, 0)) return b.toString();
    vorn::String text = a.toString() + L" * x";
    if (!equalsInt(b, 0)) {
        if (b < Var(0.0))
            text += vorn::String(L" - ") + b.negate().toString();
        else
            text += vorn::String(L" + ") + b.toString();
    }
    return text;
}

}  // namespace

RationalFunction::RationalFunction() : m_a(1.0), m_b(0.0), m_c(0.0), m_d(1.0) {}
RationalFunction::RationalFunction(const Var& a, const Var& b) : m_a(a), m_b(b), m_c(0.0), m_d(1.0) {}
RationalFunction::RationalFunction(double gain, double offset) : m_a(gain), m_b(offset), m_c(0.0), m_d(1.0) {}

RationalFunction RationalFunction::reciprocal(const Var& numerator, const Var& offset) {
    return RationalFunction(Var(0.0), numerator, Var(1.0), offset);
}

Var RationalFunction::evaluate(const Var& x) const {
    const Var den = m_c * x + m_d;
    if (equalsInt(den, 0)) return Var(std::numeric_limits<double>::infinity());
    const Var num = m_a * x + m_b;
    if (equalsInt(den, 1)) return num;
    return num / den;
}

RationalFunction RationalFunction::inverse() const {
    if (isIdentity()) return *this;
    return RationalFunction(m_d, m_b.negate(), m_c.negate(), m_a);
}

RationalFunction RationalFunction::compose(const RationalFunction& g) const {
    if (isIdentity()) return g;
    if (g.isIdentity()) return *this;
    return RationalFunction(m_a * g.m_a + m_b * g.m_c, m_a * g.m_b + m_b * g.m_d, m_c * g.m_a + m_d * g.m_c,
                            m_c * g.m_b + m_d * g.m_d);
}

bool RationalFunction::isIdentity() const {
    return equalsInt(m_a, 1) && equalsInt(m_b, 0) && equalsInt(m_c, 0) && equalsInt(m_d, 1);
}
bool RationalFunction::isLinear() const { return equalsInt(m_c, 0) && equalsInt(m_d, 1); }
bool RationalFunction::isReciprocal() const { return equalsInt(m_c, 1) && equalsInt(m_d, 0); }

vorn::String RationalFunction::toText() const {
    vorn::String numerator = linearText(m_a, m_b);
    if (isLinear()) return numerator;
    vorn::String text = equalsInt(m_a, 0) ? numerator + L" / " : vorn::String(L"(") + numerator + L") / ";
    const vorn::String denominator = linearText(m_c, m_d);
    text += equalsInt(m_c, 0) ? denominator : vorn::String(L"(") + denominator + L")";
    return text;
}

void RationalFunction::readCorvaneLinear(const Corvane5::Item& item) {
    const double gain = item.getValue<double>(kVidGain, 1.0);
    const double offset = item.getValue<double>(kVidOffset, 0.0);
    uint8_t flag = 0;
    if (!item.getByte(kVidReciprocal, &flag)) flag = 0;
    if (flag != 0)
        *this = RationalFunction(Var(offset), Var(gain), Var(1.0), Var(0.0));
    else
        *this = RationalFunction(Var(gain), Var(offset), Var(0.0), Var(1.0));
}

bool RationalFunction::readCorvaneRational(const Corvane5::Item& item) {
    bool found = false;
    m_a = Var(item.getValue<double>(kVidA, 1.0));
    m_b = Var(item.getValue<double>(kVidB, 0.0));
    m_c = Var(item.getValue<double>(kVidC, 0.0));
    m_d = Var(item.getValue<double>(kVidD, 1.0, &found));
    return found;
}

void RationalFunction::writeCorvane(Corvane5::Item& item) const {
    if (item.tid() != kTidRationalFunction && isLinearOrReciprocal())
        writeCorvaneLinear(item);
    else
        writeCorvaneRational(item);
}

void RationalFunction::writeCorvaneLinear(Corvane5::Item& item) const {
    if (isLinear()) {
        item.deleteValue(kVidReciprocal);
        item.setValue<double>(kVidGain, m_a.toDouble());
        item.setValue<double>(kVidOffset, m_b.toDouble());
        return;
    }
    if (!(m_d == Var(0.0)) || !(m_c == Var(1.0)))
        throw vorn::Exception(vorn::String(L"RationalFunction::writeCorvaneLinear can't extract offset"));
    item.setValue<uint8_t>(kVidReciprocal, 1);
    item.setValue<double>(kVidGain, m_b.toDouble());
    item.setValue<double>(kVidOffset, m_a.toDouble());
}

void RationalFunction::writeCorvaneRational(Corvane5::Item& item) const {
    item.setValue<double>(kVidA, m_a.toDouble());
    item.setValue<double>(kVidB, m_b.toDouble());
    item.setValue<double>(kVidC, m_c.toDouble());
    item.setValue<double>(kVidD, m_d.toDouble());
}

}  // namespace vorncom
