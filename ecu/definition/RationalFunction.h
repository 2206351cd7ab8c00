#pragma once
// The scaling between an object's raw value and its real value, always of
// the form (A*x + B) / (C*x + D). User scalars, unit factors and channel
// scalings chain onto an object's own scaling by composition; the inverse
// turns real values back into raw ones. All arithmetic is Var arithmetic.

#include "ecu/definition/Var.h"
#include "framework/core/String.h"

namespace Corvane5 {
class Item;
}

namespace vorncom {

class RationalFunction {
public:
    // The identity: (1.0 x + 0.0) / (0.0 x + 1.0).
    RationalFunction();
    // a x + b with the coefficients' own types.
    RationalFunction(const Var& a, const Var& b);
    RationalFunction(double gain, double offset);
    RationalFunction(const Var& a, const Var& b, const Var& c, const Var& d) : m_a(a), m_b(b), m_c(c), m_d(d) {}

    // numerator / (x + offset).
    static RationalFunction reciprocal(const Var& numerator, const Var& offset);

    const Var& A() const { return m_a; }
    const Var& B() const { return m_b; }
    const Var& C() const { return m_c; }
    const Var& D() const { return m_d; }

    // A zero denominator gives +infinity as a double; a denominator of 1
    // gives the numerator in its own type.
    Var evaluate(const Var& x) const;
    RationalFunction inverse() const;
    Var evaluateInverse(const Var& y) const { return inverse().evaluate(y); }
    // This function applied after g.
    RationalFunction compose(const RationalFunction& g) const;

    bool isIdentity() const;
    bool isLinear() const;
    bool isReciprocal() const;
    bool isLinearOrReciprocal() const { return isLinear() || isReciprocal(); }

    // "2 * x + 3", "(2 * x + 3) / (1 * x + 5)", "7 / 5", ...
    vorn::String toText() const;

    // Store items: the linear form (gain 1011, offset 1012, reciprocal flag
    // 1142) and the full form (A 12012, B 12011, C 12015, D 12014), all
    // doubles. Missing or wrongly sized values take their defaults.
    void readCorvaneLinear(const Corvane5::Item& item);
    // Returns whether D (12014) was read.
    bool readCorvaneRational(const Corvane5::Item& item);
    // The linear form unless the item is of type 288 or the function is
    // neither linear nor reciprocal.
    void writeCorvane(Corvane5::Item& item) const;
    // Throws vorn::Exception "RationalFunction::writeCorvaneLinear can't
    // extract offset", writing nothing, for a function of neither shape.
    void writeCorvaneLinear(Corvane5::Item& item) const;
    void writeCorvaneRational(Corvane5::Item& item) const;

    bool operator==(const RationalFunction& other) const = default;

private:
    Var m_a, m_b, m_c, m_d;
};

}  // namespace vorncom
