/*
 * Checks the conversion a user scalar applies to a value, y = x * scalar + offset, together with
 * its inverse. Scalar and offset come either from constants or from the current values of option
 * objects in the same definition. User scalars refer to options and to each other by index, so the
 * tests add the objects first and link them afterwards. A result may then pass through a next user
 * scalar and a display unit conversion. The remaining tests cover solving for option values,
 * scaled objects, and copying or resetting a user scalar.
 */
#include "ecu/definition/Enumeration.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/services/units/Units.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vorncom;
using namespace vorncom::test;

namespace {

vorn::String us(const char* s) { return vorn::String(s); }

// Applies the conversion without a site; a null calibration is passed unless the test supplies
// one.
double applied(const UserScalar& s, double x, ICalibration* cal = nullptr) {
    return s.apply(Var(x), SiteIndex::empty(), cal).toDouble();
}

// A definition with two byte options at 0x1000 and 0x1001 (raw = real).
struct OptionDefinition : TestDefinition {
    TestValue* scalarOption;
    TestValue* offsetOption;
    OptionDefinition() {
        // The tests name these options by index, 0 for the scalar and 1 for the offset, so the
        // order of the two add calls matters.
        scalarOption = add(new TestValue(vyn.get(), us("load scalar"), {0x1000, 1, 0}, kObjOption));
        offsetOption = add(new TestValue(vyn.get(), us("load offset"), {0x1001, 1, 0}, kObjOption));
        attach();
    }
    // Adds an enabled user scalar with neutral constants: until a test sets them, it multiplies by
    // 1 and adds 0. A new one starts disabled, which is why it is enabled here.
    UserScalar* scalar(const char* name) {
        auto* s = add(new UserScalar(vyn.get()));
        s->setName(us(name));
        s->setEnabled(true);
        return s;
    }
};

}  // namespace

TEST(UserScalar, DisabledPassesValuesThrough) {
    UserScalar s;
    s.setM(Var(2.0));
    s.setC(Var(1.0));
    EXPECT_DOUBLE_EQ(applied(s, 3.0), 3.0);
    EXPECT_DOUBLE_EQ(s.applyInverse(Var(7.0), SiteIndex::empty(), nullptr).toDouble(), 7.0);
    bool ok = false;
    // While disabled, the number is read with its fraction and the unit text behind it is ignored.
    const Var parsed = s.textToRaw(us("2.5 kPa"), SiteIndex::empty(), &ok, nullptr);
    EXPECT_EQ(parsed.type(), kTypeDouble);
    EXPECT_DOUBLE_EQ(parsed.toDouble(), 2.5);

    s.setEnabled(true);
    // Enabling brings in the constants set earlier: 3 * 2 + 1 = 7, and back (7 - 1) / 2 = 3.
    EXPECT_DOUBLE_EQ(applied(s, 3.0), 7.0);
    EXPECT_DOUBLE_EQ(s.applyInverse(Var(7.0), SiteIndex::empty(), nullptr).toDouble(), 3.0);
    // The text 9.9 is cut to 9, then inverted: (9 - 1) / 2 = 4.
    EXPECT_DOUBLE_EQ(s.textToRaw(us("9.9"), SiteIndex::empty(), &ok, nullptr).toDouble(), 4.0)
        << "a whole-number user scalar reads the text as an integer";
    // Text without a number counts as 0 and still goes through the inverse: (0 - 1) / 2 = -0.5.
    EXPECT_DOUBLE_EQ(s.textToRaw(us("abc"), SiteIndex::empty(), &ok, nullptr).toDouble(), -0.5);
    EXPECT_THROW(s.dependency(5), std::out_of_range);
    EXPECT_EQ(s.dataType(), kTypeDouble);
}

TEST(UserScalar, ScalarAndOffsetFromOptions) {
    // With s the scalar option's value, the effective scalar is s * k1 + k2 when multiplying and
    // k1 / s + k2 when dividing. Row two: 8 / 4 + 1 = 3, so 3 * 3 + 10 = 19. Row three has s = 0
    // and drops the division: 8 + 1 = 9, so 3 * 9 + 10 = 37. In the last row 0 would make the
    // inverse divide by zero, so 1 takes its place.
    const struct {
        uint8_t scalarRaw, offsetRaw;
        bool multiplies;
        double k1, k2;
        double x, y;
        const char* why;
    } cases[] = {
        {4, 10, true, 0.5, 0.0, 3.0, 16.0, "scalar 4*0.5, offset 10"},
        {4, 10, false, 8.0, 1.0, 3.0, 19.0, "scalar 8/4+1"},
        {0, 10, false, 8.0, 1.0, 3.0, 37.0, "a zero divisor gives k1+k2"},
        {0, 0, true, 1.0, 0.0, 3.0, 3.0, "an effective scalar of 0 becomes 1"},
    };
    for (const auto& c : cases) {
        OptionDefinition def;
        UserScalar* s = def.scalar("load");
        s->setScalarOptionIndex(0);
        s->setOffsetOptionIndex(1);
        s->setScalarOptionMultiplies(c.multiplies);
        s->setScalarOptionFactor(Var(c.k1));
        s->setScalarOptionAddend(Var(c.k2));
        def.scalarOption->setRaw(Var(c.scalarRaw));
        def.offsetOption->setRaw(Var(c.offsetRaw));
        EXPECT_DOUBLE_EQ(applied(*s, c.x), c.y) << c.why;
        EXPECT_DOUBLE_EQ(s->applyInverse(Var(c.y), SiteIndex::empty(), nullptr).toDouble(), c.x) << c.why;
    }
}

TEST(UserScalar, OptionValuesFollowTheCalibrationAndDefaultWithoutOne) {
    OptionDefinition def;
    UserScalar* s = def.scalar("load");
    s->setScalarOptionIndex(0);
    s->setOffsetOptionIndex(1);
    def.scalarOption->setRaw(Var(uint8_t(2)));
    EXPECT_DOUBLE_EQ(applied(*s, 5.0), 10.0);
    // Nothing is set on the user scalar between the two checks, so it must fetch the option's
    // value anew instead of keeping the first one.
    def.scalarOption->setRaw(Var(uint8_t(3)));
    EXPECT_DOUBLE_EQ(applied(*s, 5.0), 15.0) << "a change of the option's value is seen";

    UserScalar loose;
    loose.setScalarOptionIndex(0);
    loose.setOffsetOptionIndex(1);
    // Without a definition there is no option to look up, so the neutral values 1 and 0 are
    // returned and leave a number unchanged.
    EXPECT_EQ(loose.scalarOptionValue(), Var(int32_t(1)));
    EXPECT_EQ(loose.offsetOptionValue(), Var(int32_t(0)));
    // Index 9 is past the two options present. Var equality compares values across types, so this
    // checks the number 1 and not its type.
    s->setScalarOptionIndex(9);
    EXPECT_EQ(s->scalarOptionValue(), Var(1.0)) << "an index that names no option";
    EXPECT_TRUE(UserScalar().scalarOptionFactor().isUndefined()) << "no options, no constants";
}

TEST(UserScalar, ChainsAreAppliedAndNeverCircular) {
    OptionDefinition def;
    UserScalar* a = def.scalar("a");
    UserScalar* b = def.scalar("b");
    UserScalar* c = def.scalar("c");
    a->setM(Var(2.0));
    b->setC(Var(10.0));
    // The chain runs a, b, c. Applying goes forward through it, and the inverse goes backward: 16
    // - 10 = 6, then 6 / 2 = 3.
    a->setNextUserScalar(b->vynIndex());
    b->setNextUserScalar(c->vynIndex());
    EXPECT_DOUBLE_EQ(applied(*a, 3.0), 16.0) << "2*3, then +10";
    EXPECT_DOUBLE_EQ(a->applyInverse(Var(16.0), SiteIndex::empty(), nullptr).toDouble(), 3.0);
    // The whole chain is folded into one scale and offset, so b's addend of 10 appears in the
    // answer given by a.
    const auto [scale, offset] = a->linearFunction();
    EXPECT_DOUBLE_EQ(scale.toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(offset.toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(a->scalingFunction().evaluate(Var(3.0)).toDouble(), 16.0);

    // The chain a, b, c already exists, so c to a would close a loop and evaluation would never
    // end. The check must look through the whole chain, not just at the direct neighbour, and must
    // run before the index is stored.
    EXPECT_THROW(c->setNextUserScalar(a->vynIndex()), RecursiveUserScalarException);
    EXPECT_EQ(c->nextUserScalarIndex(), -1) << "the old index stays";
    try {
        a->setNextUserScalar(a->vynIndex());
        FAIL() << "a self-chain was accepted";
    } catch (const RecursiveUserScalarException& e) {
        EXPECT_STREQ(e.what(), "Cannot set a circular user scalar reference");
    }
    EXPECT_EQ(a->nextUserScalarIndex(), b->vynIndex());
}

TEST(UserScalar, DynamicDelegateNamedByAnOptionText) {
    OptionDefinition def;
    auto* e = def.add(new Enumeration(def.vyn.get()));
    // Raw 0 shows as "double" and raw 1 as "nobody"; this shown text, not the number, is what gets
    // matched against user scalar names.
    e->addEntry(us("double"), Var(int32_t(0)));
    e->addEntry(us("nobody"), Var(int32_t(1)));
    def.scalarOption->setEnumerationIndex(0);
    UserScalar* dyn = def.scalar("dynamic");
    UserScalar* twice = def.scalar("Double");
    UserScalar* plus = def.scalar("plus");
    twice->setM(Var(2.0));
    plus->setC(Var(1.0));
    dyn->setDynamicOptionIndex(0);
    // The fixed next user scalar is only the fallback: it is used when the option's text matches
    // no name, giving 3 + 1 = 4 instead of 3 * 2 = 6.
    dyn->setNextUserScalar(plus->vynIndex());
    def.scalarOption->setRaw(Var(uint8_t(0)));
    EXPECT_EQ(dyn->nextUserScalar(), twice) << "the name matches without regard to case";
    EXPECT_DOUBLE_EQ(applied(*dyn, 3.0), 6.0);
    def.scalarOption->setRaw(Var(uint8_t(1)));
    EXPECT_EQ(dyn->nextUserScalar(), plus) << "a text that names no user scalar falls back";
    EXPECT_DOUBLE_EQ(applied(*dyn, 3.0), 4.0);
}

TEST(UserScalar, DisplayUnitConversion) {
    OptionDefinition def;
    // The units model supplies the factors between units; here 100 kPa are 1 bar, so 150 becomes
    // 1.5.
    def.vyn->setUnitsModel(&vorn::units::builtinUnits());
    UserScalar* s = def.scalar("boost");
    s->setUnits(vorn::units::UnitID(us("kPa"), us("pressure")));
    s->setDisplayUnits(vorn::units::UnitID(us("bar"), us("pressure")));
    EXPECT_NEAR(applied(*s, 150.0), 1.5, 1e-9);
    EXPECT_NEAR(s->applyInverse(Var(1.5), SiteIndex::empty(), nullptr).toDouble(), 150.0, 1e-9);
    EXPECT_EQ(s->unit().unit.ToStdString(), "bar");

    // Temperature and pressure cannot be converted into each other, so the value stays as it is
    // and the reported unit returns to the declared one. Reporting "C" here would label a pressure
    // as a temperature.
    s->setDisplayUnits(vorn::units::UnitID(us("C"), us("temperature")));
    EXPECT_DOUBLE_EQ(applied(*s, 150.0), 150.0) << "another quantity converts nothing";
    EXPECT_EQ(s->unit().unit.ToStdString(), "kPa");
}

TEST(UserScalar, SolvesOptionValuesForTwoPoints) {
    OptionDefinition def;
    UserScalar* plain = def.scalar("plain");
    EXPECT_EQ(plain->solveOptionValues(0, 1, 0, 1).errorText.ToStdString(), "Not an option user scalar");

    UserScalar* s = def.scalar("fit");
    s->setScalarOptionIndex(0);
    s->setOffsetOptionIndex(1);
    s->setScalarOptionFactor(Var(0.5));
    // Asks for a line through (0, 4) and (10, 24). The slope is (24 - 4) / 10 = 2 and the value at
    // 0 is 4; with the factor 0.5 the option must hold 2 / 0.5 = 4.
    auto fit = s->solveOptionValues(0.0, 10.0, 4.0, 24.0);
    EXPECT_TRUE(fit.ok);
    EXPECT_DOUBLE_EQ(fit.scalarValue, 4.0) << "slope 2 = v * 0.5";
    EXPECT_DOUBLE_EQ(fit.offsetValue, 4.0);

    s->setScalarOptionMultiplies(false);
    s->setScalarOptionAddend(Var(2.0));
    // Dividing now requires 0.5 / v + 2 = 2, so 0.5 / v would have to be 0, which no finite v
    // gives. The call reports the error and leaves 1 as the scalar value.
    fit = s->solveOptionValues(0.0, 10.0, 4.0, 24.0);
    EXPECT_FALSE(fit.ok);
    EXPECT_EQ(fit.errorText.ToStdString(), "Scalar divisor: divide by zero");
    EXPECT_DOUBLE_EQ(fit.scalarValue, 1.0);
}

TEST(UserScalar, ScaledObjectShowsUserUnits) {
    OptionDefinition def;
    UserScalar* s = def.scalar("x10");
    s->setM(Var(10.0));
    s->setFloatingPoint(true);
    auto* value = def.add(new TestValue(def.vyn.get(), us("value"), {0x1010, 1, 0}, kObjChannel));
    value->setUserScalarIndex(s->vynIndex());
    // The value is given in user units and goes through the inverse before it is stored: 50 / 10 =
    // 5, at address 0x1010.
    ASSERT_TRUE(value->setReal(Var(50.0)));
    EXPECT_EQ(def.bytes()[0x10], 5);
    EXPECT_DOUBLE_EQ(value->getReal().toDouble(), 50.0);
    // The stored byte stays 5; only its reading changes.
    s->setEnabled(false);
    EXPECT_DOUBLE_EQ(value->getReal().toDouble(), 5.0) << "a disabled user scalar is ignored";
}

TEST(UserScalar, InitLinearAndAssign) {
    OptionDefinition def;
    UserScalar* next = def.scalar("next");
    UserScalar* source = def.scalar("source");
    source->setScalarOptionIndex(0);
    source->setFormatText(us("0.00"));
    source->setM(Var(4.0));
    source->addAlias(us("old source"));
    source->setNextUserScalar(next->vynIndex());
    source->setDisplayUnits(vorn::units::UnitID(us("K"), us("Temperature")));

    UserScalar* target = def.scalar("target");
    target->setDisplayUnits(vorn::units::UnitID(us("degC"), us("Temperature")));
    // The count is taken after the last setter call, so the increase can come only from assign.
    const int before = def.vyn->revision();
    // Name, aliases, format, constants and links are copied, while the target keeps its identity:
    // its own index and its own display units.
    target->assign(*source);
    EXPECT_GT(def.vyn->revision(), before);
    EXPECT_EQ(target->plainName(), us("source"));
    EXPECT_EQ(target->aliases(), source->aliases());
    EXPECT_EQ(target->formatText(), us("0.00"));
    EXPECT_EQ(target->scalarOptionIndex(), 0);
    EXPECT_EQ(target->nextUserScalarIndex(), next->vynIndex());
    EXPECT_EQ(target->m(), Var(4.0));
    EXPECT_EQ(target->displayUnits().unit, us("degC")) << "display units are not copied";
    EXPECT_EQ(target->vynIndex(), source->vynIndex() + 1) << "the index stays the target's own";

    UserScalar loose;
    loose.assign(*next);
    EXPECT_EQ(loose.vyn(), def.vyn.get()) << "a user scalar without a definition takes the other's";

    // A next user scalar that leads back is refused, the old one kept.
    next->setNextUserScalar(-1);
    UserScalar* cycle = def.scalar("cycle");
    cycle->setNextUserScalar(target->vynIndex());
    // The copy carries the link to target without being target itself. Assigning it would make
    // target its own successor, so the loop must be found from the link about to be copied.
    UserScalar copyOfCycle(*cycle);
    EXPECT_THROW(target->assign(copyOfCycle), RecursiveUserScalarException);
    EXPECT_EQ(target->nextUserScalarIndex(), next->vynIndex());

    // The name is cut to 19 bytes, which leaves a trailing space, and the units end at the zero
    // byte, so the "xx" behind it is not read.
    const char longName[] = "A name well beyond nineteen bytes";
    const char units[] = "mbar\0xx";
    // Starts target afresh as a plain linear conversion: option link, next link, format and
    // function table are cleared, so nothing from the earlier assign takes part. 100 * 0.5 - 10 =
    // 40.
    target->initLinear(longName, units, true, false, 0.5, -10);
    EXPECT_EQ(target->plainName(), us("A name well beyond "));
    EXPECT_EQ(target->declaredUnits().unit, us("mbar"));
    EXPECT_TRUE(target->isEnabled());
    EXPECT_TRUE(target->floatingPointFlag());
    EXPECT_EQ(target->scalarOptionIndex(), -1);
    EXPECT_EQ(target->nextUserScalarIndex(), -1);
    EXPECT_TRUE(target->formatText().isEmpty());
    // A new user scalar multiplies by its option, as the solving test relies on, but this reset
    // switches to dividing.
    EXPECT_FALSE(target->scalarOptionMultiplies());
    EXPECT_EQ(target->functionTable(), nullptr);
    EXPECT_DOUBLE_EQ(applied(*target, 100), 40.0);
}
