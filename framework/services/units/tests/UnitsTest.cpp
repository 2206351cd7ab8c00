#include "framework/services/units/Units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vorn::units {
namespace {

String S(const wchar_t* text) { return String(text); }

UnitID id(const wchar_t* quantity, const wchar_t* unit) { return UnitID(S(unit), S(quantity)); }

// A unit defined against another unit of its quantity, as a units file gives it.
Unit relativeUnit(const wchar_t* unitId, const wchar_t* base, double relM, double relC) {
    Unit unit(S(unitId), S(unitId), S(unitId), 0.0, 0.0);
    unit.rel = S(base);
    unit.relTransform = LinearTransform(relM, relC);
    unit.userDefined = 1;
    return unit;
}

String messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return e.message();
    }
    return S(L"(no exception)");
}

TEST(UnitIdTest, ParsesAndPrintsTheTextForms) {
    struct Case {
        const wchar_t* text;
        const wchar_t* quantity;
        const wchar_t* unit;
        const wchar_t* variant;
        const wchar_t* printed;
    } cases[] = {
        {L"pressure:kPa", L"pressure", L"kPa", L"", L"pressure:kPa"},
        {L"kPa", L"", L"kPa", L"", L"kPa"},
        {L"a:b:c:d", L"a", L"b", L"c:d", L"a:b:c:d"},
        {L"q:", L"q", L"", L"", L"q:"},
        {L":u:v", L"", L"u", L"v", L":u:v"},
        {L"", L"", L"", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << String(c.text));
        const UnitID parsed(S(c.text));
        EXPECT_EQ(parsed.quantity, S(c.quantity));
        EXPECT_EQ(parsed.unit, S(c.unit));
        EXPECT_EQ(parsed.variant, S(c.variant));
        EXPECT_EQ(parsed.toString(), S(c.printed));
    }
    EXPECT_EQ(id(L"temperature", L"C"), UnitID(S(L"temperature:C")));
    EXPECT_NE(id(L"temperature", L"C"), UnitID(S(L"temperature:C:x")));
}

TEST(LinearTransformTest, ComposesAndInvertsByItsArithmetic) {
    const LinearTransform zeroFactor(0.0, 5.0);
    EXPECT_EQ(zeroFactor.inverse(), LinearTransform(1.0, -5.0));
    EXPECT_EQ(LinearTransform(2.0, 0.0).compose(LinearTransform(1.0, 3.0)), LinearTransform(2.0, 6.0));
    EXPECT_EQ(LinearTransform(4.0, 1.0).inverse(), LinearTransform(0.25, -0.25));
    EXPECT_EQ(LinearTransform().inverse(), LinearTransform());

    const LinearTransform nanFactor(std::numeric_limits<double>::quiet_NaN(), 0.0);
    EXPECT_FALSE(nanFactor.isIdentity());
    EXPECT_TRUE(std::isnan(nanFactor.compose(LinearTransform(2.0, 1.0)).factor));
    // The identity on either side returns the other transform untouched.
    EXPECT_TRUE(std::isnan(LinearTransform().compose(nanFactor).factor));
}

TEST(BuiltInUnitsTest, HoldsTheWholeTableWithItsRootsFirst) {
    const UnitsModel& table = builtinUnits();
    ASSERT_EQ(table.quantityCount(), 35);
    int units = 0;
    int aliases = 0;
    int unitsWithAliases = 0;
    for (int row = 0; row < table.quantityCount(); ++row) {
        const UnitQuantity& q = table.quantity(row);
        SCOPED_TRACE(testing::Message() << q.id());
        ASSERT_GT(q.unitCount(), 0);
        EXPECT_EQ(q.rootUnit(), &q.units().front());
        for (const Unit& unit : q.units()) {
            ++units;
            aliases += static_cast<int>(unit.aliases.size());
            unitsWithAliases += unit.aliases.empty() ? 0 : 1;
            EXPECT_EQ(unit.relTransform, unit.transform);
            EXPECT_FALSE(unit.userDefined);
            if (!unit.id.unit.isEmpty()) {
                EXPECT_EQ(unit.id.quantity, q.id());
            }
        }
    }
    EXPECT_EQ(units, 221);
    EXPECT_EQ(aliases, 10);
    EXPECT_EQ(unitsWithAliases, 9);
    // The unitless unit keeps its all-empty id.
    EXPECT_EQ(table.quantity(0).id(), S(L"unitless"));
    EXPECT_EQ(table.quantity(0).units().front().id, UnitID());
    EXPECT_EQ(table.quantity(table.quantityCount() - 1).id(), S(L"volume_flow"));
}

// Every unit of these quantities goes to its root and back, and the root
// value agrees with the table's definition (unit = m * root + c).
TEST(BuiltInUnitsTest, EveryUnitConvertsToItsRootAndBack) {
    const UnitsModel& table = builtinUnits();
    const wchar_t* quantities[] = {L"pressure", L"temperature", L"speed", L"afr", L"far", L"volume_flow", L"data_size"};
    const double samples[] = {-40.0, 0.0, 1.0, 123.5};
    for (const wchar_t* quantityId : quantities) {
        const UnitQuantity* q = table.findQuantity(S(quantityId));
        ASSERT_NE(q, nullptr) << String(quantityId);
        const Unit& root = *q->rootUnit();
        for (const Unit& unit : q->units()) {
            SCOPED_TRACE(testing::Message() << unit.id.toString());
            LinearTransform toRoot;
            LinearTransform fromRoot;
            ASSERT_TRUE(table.convert(unit.id, root.id, toRoot));
            ASSERT_TRUE(table.convert(root.id, unit.id, fromRoot));
            for (double rootValue : samples) {
                const double inUnit = unit.transform.factor * rootValue + unit.transform.offset;
                EXPECT_NEAR(fromRoot.apply(rootValue), inUnit, 1e-9 * std::max(1.0, std::fabs(inUnit)));
                EXPECT_NEAR(toRoot.apply(inUnit), rootValue, 1e-9 * std::max(1.0, std::fabs(rootValue)));
            }
            LinearTransform self;
            ASSERT_TRUE(table.convert(unit.id, unit.id, self));
            EXPECT_NEAR(self.factor, 1.0, 1e-12);
            EXPECT_NEAR(self.offset, 0.0, 1e-9);
        }
    }
}

TEST(BuiltInUnitsTest, ConvertsBetweenNonRootUnits) {
    const UnitsModel& table = builtinUnits();
    struct Case {
        UnitID from;
        UnitID to;
        double input;
        double output;
    } cases[] = {
        {id(L"pressure", L"kPa"), id(L"pressure", L"psi"), 100.0, 14.5037738},
        {id(L"temperature", L"C"), id(L"temperature", L"F"), 100.0, 212.0},
        {id(L"temperature", L"K"), id(L"temperature", L"F"), 273.15, 32.0},
        {id(L"temperature", L"K"), id(L"temperature", L"C"), 0.0, -273.15},
        {id(L"temperature", L"F"), id(L"temperature", L"K"), 212.0, 373.15},
        {id(L"afr", L"AFR Gasoline"), id(L"afr", L"AFR Ethanol"), 14.7, 9.0},
        {id(L"far", L"phi"), id(L"afr", L"LA"), 1.0, 1.0},
        {id(L"speed", L"km/h"), id(L"speed", L"m/s"), 36.0, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.toString() << " -> " << c.to.toString());
        LinearTransform out;
        if (c.from.quantity != c.to.quantity) {
            EXPECT_FALSE(table.convert(c.from, c.to, out));
            continue;
        }
        ASSERT_TRUE(table.convert(c.from, c.to, out));
        EXPECT_NEAR(out.apply(c.input), c.output, 1e-9);
    }
    LinearTransform out;
    ASSERT_TRUE(table.convert(id(L"pressure", L"kPa"), id(L"pressure", L"psi"), out));
    EXPECT_DOUBLE_EQ(out.factor, 0.145037738);
    EXPECT_EQ(out.offset, 0.0);
    ASSERT_TRUE(table.convert(id(L"temperature", L"K"), id(L"temperature", L"C"), out));
    EXPECT_DOUBLE_EQ(out.factor, 1.0);
    EXPECT_DOUBLE_EQ(out.offset, -273.15);
    EXPECT_FALSE(table.convert(id(L"pressure", L"kPa"), id(L"speed", L"kph"), out));
    EXPECT_FALSE(table.convert(id(L"pressure", L"kPa"), id(L"pressure", L"furlong"), out));
    EXPECT_FALSE(table.canConvert(id(L"nowhere", L"a"), id(L"nowhere", L"a")));
}

TEST(BuiltInUnitsTest, TextLookupsAcceptSymbolsAndAliasesButIdLookupsDoNot) {
    const UnitsModel& table = builtinUnits();
    struct Case {
        const wchar_t* text;
        const wchar_t* canonical;
    } cases[] = {
        {L"kph", L"speed:km/h"},       {L"KPH", L"speed:km/h"},  {L"MPH", L"speed:mph"},
        {L"knots", L"speed:kt"},       {L"kpa", L"pressure:kPa"}, {L"RPM", L"angular_speed:rpm"},
        {L"KV", L"voltage:kV"},        {L"kps", L"speed:km/s"},  {L"UK g/mile", L"fuel_consumption:UKgal/mile"},
        {L"US g/mile", L"fuel_consumption:USgal/mile"},
        {L"°C", L"temperature:C"},     {L"Hz", L"angular_speed:Hz"}, {L"%", L"fraction:%"},
        {L"Kilopascal", L"pressure:kPa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << String(c.text));
        ASSERT_NE(table.findUnitByText(UnitID(S(c.text), String())), nullptr);
        EXPECT_EQ(table.canonicalUnitId(UnitID(S(c.text), String())).toString(), S(c.canonical));
    }
    EXPECT_EQ(table.findUnit(UnitID(S(L"kpa"), String())), nullptr);
    EXPECT_EQ(table.findUnit(UnitID(S(L"Hz"), String()))->id.quantity, S(L"angular_speed"));
    EXPECT_EQ(table.findUnit(id(L"frequency", L"Hz"))->id.quantity, S(L"frequency"));
    EXPECT_EQ(table.findUnit(id(L"nowhere", L"Hz")), nullptr);

    UnitID resolved(S(L"kph"), String());
    resolved.variant = S(L"v");
    ASSERT_NE(table.resolveUnitId(resolved), nullptr);
    EXPECT_EQ(resolved.toString(), S(L"speed:km/h:v"));

    std::vector<String> quantities;
    table.quantitiesForUnit(UnitID(S(L"Hz"), String()), quantities);
    EXPECT_EQ(quantities, (std::vector<String>{S(L"angular_speed"), S(L"frequency"), S(L"heart_rate"),
                                                S(L"respiratory_rate")}));
    EXPECT_EQ(table.unitSymbol(id(L"temperature", L"C")), S(L"°C"));
    EXPECT_EQ(table.unitSymbol(id(L"temperature", L"Q")), S(L"Q"));
}

// A quantity with a root, one absolute unit and a chain of relative units
// given child first, as a user's file may list them.
UnitQuantity chainQuantity() {
    UnitQuantity q(S(L"q"), S(L"Q"));
    q.addUnit(Unit(S(L"Root"), S(L"r"), S(L"r"), 1.0));
    q.addUnit(Unit(S(L"Ten"), S(L"t"), S(L"t"), 10.0));
    q.addUnit(relativeUnit(L"c", L"b", 3.0, 0.0));   // c = 3 b
    q.addUnit(relativeUnit(L"b", L"a", 1.0, 5.0));   // b = a + 5
    q.addUnit(relativeUnit(L"a", L"t", 2.0, 0.0));   // a = 2 t
    return q;
}

TEST(UnitGraphTest, ConvertsAlongRelativeUnitsAndResolvesThemInAnyOrder) {
    UnitQuantity q = chainQuantity();
    const Unit& root = q.units()[0];
    const Unit& c = q.units()[2];
    const Unit& ten = q.units()[1];

    // Root 1 -> t 10 -> a 20 -> b 25 -> c 75.
    LinearTransform out;
    ASSERT_TRUE(q.convert(root, c, out));
    EXPECT_DOUBLE_EQ(out.apply(1.0), 75.0);
    ASSERT_TRUE(q.convert(c, ten, out));
    EXPECT_DOUBLE_EQ(out.apply(75.0), 10.0);
    ASSERT_TRUE(q.convert(c, c, out));
    EXPECT_TRUE(out.isIdentity());

    EXPECT_TRUE(q.resolveRelativeUnits());
    for (const Unit& unit : q.units()) EXPECT_TRUE(unit.isResolved()) << unit.id.toString();
    EXPECT_DOUBLE_EQ(q.units()[2].transform.apply(1.0), 75.0);
    EXPECT_DOUBLE_EQ(q.units()[4].transform.apply(1.0), 20.0);
    EXPECT_FALSE(q.resolveRelativeUnits());
}

TEST(UnitGraphTest, MissingRootOrBaseIsReportedWithTheQuantity) {
    UnitQuantity noRoot(S(L"flow"), S(L"Flow"));
    noRoot.addUnit(Unit(S(L"Two"), S(L"2"), S(L"two"), 2.0));
    noRoot.addUnit(relativeUnit(L"x", L"two", 3.0, 0.0));
    EXPECT_EQ(messageOf([&] {
                  LinearTransform out;
                  noRoot.convert(noRoot.units()[0], noRoot.units()[1], out);
              }),
              S(L"UnitGraph: Root (identity scaled) unit not defined for quantity 'flow' (\"Flow\")"));

    UnitQuantity noBase(S(L"flow"), String());
    noBase.addUnit(Unit(S(L"One"), S(L"1"), S(L"one"), 1.0));
    noBase.addUnit(relativeUnit(L"x", L"gone", 3.0, 0.0));
    EXPECT_EQ(messageOf([&] {
                  LinearTransform out;
                  noBase.convert(noBase.units()[0], noBase.units()[1], out);
              }),
              S(L"UnitGraph: Relative unit 'flow:gone' not found for quantity 'flow' (\"flow\")"));
}

TEST(UnitGraphTest, UnitsThatOnlyReachEachOtherEndInTheLoopError) {
    UnitQuantity q(S(L"q"), S(L"Q"));
    q.addUnit(Unit(S(L"Root"), S(L"r"), S(L"r"), 1.0));
    q.addUnit(relativeUnit(L"a", L"b", 2.0, 0.0));
    q.addUnit(relativeUnit(L"b", L"a", 0.5, 0.0));
    q.addUnit(relativeUnit(L"self", L"self", 1.0, 0.0));
    LinearTransform out(7.0, 7.0);
    EXPECT_EQ(messageOf([&] { q.convert(q.units()[1], q.units()[0], out); }),
              S(L"UnitGraph::pathConversion: Infinite loop detected converting q:a to q:r"));
    EXPECT_EQ(messageOf([&] { q.convert(q.units()[0], q.units()[3], out); }),
              S(L"UnitGraph::pathConversion: Infinite loop detected converting q:r to q:self"));
    EXPECT_EQ(out, LinearTransform(7.0, 7.0));
    // The two reach each other, and the resolution gives up within its allowance.
    ASSERT_TRUE(q.convert(q.units()[1], q.units()[2], out));
    EXPECT_DOUBLE_EQ(out.apply(2.0), 1.0);
    EXPECT_TRUE(q.resolveRelativeUnits());
    EXPECT_FALSE(q.units()[1].isResolved());

    UnitsModel model;
    model.addQuantity(q);
    EXPECT_FALSE(model.canConvert(id(L"q", L"a"), id(L"q", L"r")));
}

UnitsModel userModel(std::initializer_list<UnitQuantity> quantities) {
    UnitsModel model;
    for (const UnitQuantity& q : quantities) model.addQuantity(q);
    return model;
}

TEST(UnitSystemTest, MergesUserUnitsOverTheDefaults) {
    UnitSystem system;
    int changes = 0;
    system.changed->connect([&changes] { ++changes; });

    UnitQuantity extraPressure(S(L"pressure"), S(L"Pressure"));
    extraPressure.addUnit(relativeUnit(L"kPa(a)", L"kPa", 1.0, 100.0));
    UnitQuantity replacedTime(S(L"time"), S(L"My Time"));
    replacedTime.data().override = 1;
    replacedTime.addUnit(Unit(S(L"Tick"), S(L"tick"), S(L"tick"), 1.0));
    UnitQuantity fresh(S(L"beans"), S(L"Beans"));
    fresh.addUnit(Unit(S(L"Bean"), S(L"bean"), S(L"bean"), 1.0));
    UnitQuantity rootless(S(L"rootless"), String());
    rootless.addUnit(Unit(S(L"Half"), S(L"h"), S(L"h"), 0.5));

    system.setUserUnits(userModel({extraPressure, replacedTime, fresh, rootless}));
    EXPECT_EQ(changes, 1);
    const UnitsModel& current = system.current();
    const UnitQuantity* pressure = current.findQuantity(S(L"pressure"));
    ASSERT_NE(pressure, nullptr);
    EXPECT_EQ(pressure->unitCount(), builtinUnits().findQuantity(S(L"pressure"))->unitCount() + 1);
    EXPECT_EQ(pressure->units().back().id, id(L"pressure", L"kPa(a)"));
    EXPECT_TRUE(pressure->units().back().isResolved());
    LinearTransform out;
    ASSERT_TRUE(current.convert(id(L"pressure", L"Pa"), id(L"pressure", L"kPa(a)"), out));
    EXPECT_DOUBLE_EQ(out.apply(1000.0), 101.0);

    const UnitQuantity* time = current.findQuantity(S(L"time"));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->unitCount(), 1);
    EXPECT_EQ(time->name(), S(L"My Time"));
    EXPECT_EQ(current.quantity(current.quantityCount() - 1).id(), S(L"beans"));
    EXPECT_EQ(current.findQuantity(S(L"rootless")), nullptr);
    // The stored user units carry the resolved values.
    EXPECT_TRUE(system.user().findQuantity(S(L"pressure"))->units().front().isResolved());
    EXPECT_EQ(system.defaults().findQuantity(S(L"time"))->unitCount(), 6);
}

TEST(UnitSystemTest, AMissingBaseLeavesTheSystemAsItWas) {
    UnitSystem system;
    UnitQuantity good(S(L"beans"), S(L"Beans"));
    good.addUnit(Unit(S(L"Bean"), S(L"bean"), S(L"bean"), 1.0));
    system.setUserUnits(userModel({good}));
    int changes = 0;
    system.changed->connect([&changes] { ++changes; });

    UnitQuantity bad(S(L"speed"), String());
    bad.addUnit(relativeUnit(L"warp", L"nothing", 2.0, 0.0));
    EXPECT_EQ(messageOf([&] { system.setUserUnits(userModel({bad})); }),
              S(L"UnitGraph: Relative unit 'speed:nothing' not found for quantity 'speed' (\"Speed\")"));
    EXPECT_EQ(changes, 0);
    EXPECT_NE(system.current().findQuantity(S(L"beans")), nullptr);
    EXPECT_EQ(system.current().findQuantity(S(L"speed"))->unitCount(), 7);
    EXPECT_NE(system.user().findQuantity(S(L"beans")), nullptr);
}

TEST(UnitSystemTest, DefaultQuantitiesAndCopiesShareTheChangedSignal) {
    UnitSystem system;
    UnitQuantity ecu(S(L"lambda_x"), S(L"Lambda X"));
    ecu.addUnit(Unit(S(L"X"), S(L"x"), S(L"x"), 1.0));
    system.addDefaultQuantity(ecu);
    EXPECT_EQ(messageOf([&] { system.addDefaultQuantity(ecu); }),
              S(L"Can't add predefined quantity (lambda_x) - a default quantity of that type already exists."));
    EXPECT_EQ(system.current().findQuantity(S(L"lambda_x")), nullptr);  // until user units are applied
    system.setUserUnits(UnitsModel());
    EXPECT_NE(system.current().findQuantity(S(L"lambda_x")), nullptr);

    int changes = 0;
    system.changed->connect([&changes] { ++changes; });
    UnitSystem copy(system);
    EXPECT_NE(copy.current().findQuantity(S(L"lambda_x")), nullptr);
    copy.setUserUnits(UnitsModel());
    EXPECT_EQ(changes, 1);
}

TEST(UnitsModelTest, SortsAndMovesRowsAsAList) {
    auto names = [](const UnitsModel& model) {
        std::vector<String> out;
        for (int row = 0; row < model.quantityCount(); ++row) out.push_back(model.quantity(row).displayName());
        return out;
    };
    auto fill = [](UnitsModel& model, std::initializer_list<const wchar_t*> ids) {
        model.clear();
        for (const wchar_t* text : ids) model.addQuantity(S(text), String());
    };
    auto selection = [](std::initializer_list<int> rows) {
        ModelSelection s;
        for (int row : rows) s.add(ModelIndex(row, 0));
        return s;
    };
    using V = std::vector<String>;

    UnitsModel model;
    model.addQuantity(S(L"speed_id"), S(L"Speed"));
    model.addQuantity(S(L"pressure"), String());
    model.addQuantity(S(L"angle_id"), S(L"Angle"));
    std::vector<int> order{0, 1, 2};
    model.sort(&model, order, 0, SortAscending);
    EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
    model.sort(&model, order, 0, SortDescending);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(model.text(ModelIndex(1, 0), DisplayRole), S(L"pressure"));
    EXPECT_EQ(model.flags(ModelIndex(1, 0)), 7u);
    EXPECT_EQ(model.flags(ModelIndex(3, 0)), 0u);
    EXPECT_EQ(model.data(ModelIndex(1, 0), TagRole).type(), Variant::Null);
    EXPECT_FALSE(model.setData(ModelIndex(1, 0), DisplayRole, Variant(S(L"x"))));

    fill(model, {L"A", L"B", L"C"});
    EXPECT_FALSE(model.moveRowsBy(selection({0, 2}), -1));
    EXPECT_FALSE(model.moveRowsBy(selection({1, 2}), 1));
    EXPECT_EQ(names(model), (V{S(L"A"), S(L"B"), S(L"C")}));
    UnitQuantity* first = &model.quantity(0);
    EXPECT_TRUE(model.moveRowsBy(selection({1, 2}), -1));
    EXPECT_EQ(names(model), (V{S(L"B"), S(L"C"), S(L"A")}));
    EXPECT_EQ(&model.quantity(0), first);  // the data moved, the quantity objects stayed

    fill(model, {L"A", L"B", L"C", L"D", L"E"});
    EXPECT_EQ(model.moveRows(selection({1, 3}), -1), 3);
    EXPECT_EQ(names(model), (V{S(L"A"), S(L"C"), S(L"E"), S(L"B"), S(L"D")}));
    fill(model, {L"A", L"B", L"C", L"D", L"E"});
    EXPECT_EQ(model.moveRows(selection({2, 4}), 0), 0);
    EXPECT_EQ(names(model), (V{S(L"C"), S(L"E"), S(L"A"), S(L"B"), S(L"D")}));

    std::vector<std::pair<int, int>> removed;
    model.rowsRemoved->connect([&removed](const ModelIndex&, int a, int b) { removed.emplace_back(a, b); });
    EXPECT_TRUE(model.removeRows(selection({1, 3})));
    EXPECT_EQ(removed, (std::vector<std::pair<int, int>>{{3, 3}, {1, 1}}));
    EXPECT_EQ(names(model), (V{S(L"C"), S(L"A"), S(L"D")}));
    EXPECT_FALSE(model.removeRow(5, rootIndex()));

    UnitsModel copy(model);
    copy.quantity(0).data().name = S(L"changed");
    EXPECT_EQ(model.quantity(0).displayName(), S(L"C"));
    EXPECT_EQ(copy.find(S(L"a"), DisplayRole, false).row(), 1);
    EXPECT_TRUE(copy.find(S(L"a"), DisplayRole, true).isInvalid());
}

TEST(UnitQuantityTest, ListsItsUnitsAsRows) {
    const UnitQuantity& temperature = *builtinUnits().findQuantity(S(L"temperature"));
    EXPECT_EQ(temperature.rowCount(rootIndex()), 3);
    EXPECT_EQ(temperature.text(ModelIndex(1, 0), DisplayRole), S(L"Fahrenheit [°F]"));
    EXPECT_EQ(temperature.text(ModelIndex(1, 0), ToolTipRole), S(L"temperature:F"));
    EXPECT_EQ(temperature.text(ModelIndex(1, 0), UserTextRole), S(L"F"));
    EXPECT_EQ(temperature.flags(ModelIndex(2, 0)), 5u);
    EXPECT_EQ(temperature.flags(ModelIndex(3, 0)), 0u);

    UnitQuantity copy(temperature);
    std::vector<std::pair<int, int>> inserted;
    copy.rowsInserted->connect([&inserted](const ModelIndex&, int a, int b) { inserted.emplace_back(a, b); });
    Unit rankine(S(L"Rankine"), S(L"°R"), S(L"R"), 1.8, 491.67);
    rankine.id.quantity = S(L"elsewhere");
    copy.addUnit(rankine);
    EXPECT_EQ(copy.units().back().id, id(L"temperature", L"R"));
    EXPECT_EQ(inserted, (std::vector<std::pair<int, int>>{{3, 3}}));
    EXPECT_EQ(temperature.unitCount(), 3);
    EXPECT_TRUE(copy.removeUnit(id(L"x", L"C")));
    EXPECT_EQ(copy.units().front().id.unit, S(L"F"));
    EXPECT_FALSE(copy.removeUnit(id(L"x", L"C")));
}

}  // namespace
}  // namespace vorn::units
