// What a definition object keeps apart or shares to stay small: its
// attributes, identifiers, axis units and number formats behave as members
// held in the object would.

#include "ecu/definition/AttributeMap.h"
#include "ecu/definition/Axis.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace vorncom;
using vorn::String;

namespace {

std::vector<std::pair<String, String>> pairsOf(const AttributeMap& map) {
    std::vector<std::pair<String, String>> out;
    for (const auto& [key, value] : map) out.emplace_back(key, value);
    return out;
}

}  // namespace

// Sequences of settings give the pairs, order and lookups a map of texts
// gives for the same sequence.
TEST(ItemStorage, AttributesKeepTheOrderAndValuesOfAMapOfTexts) {
    const std::vector<std::vector<std::pair<const wchar_t*, const wchar_t*>>> sequences = {
        {},
        {{L"group", L"g1"}},
        {{L"group", L"g1"}, {L"group", L"g2"}},
        {{L"b", L"1"}, {L"a", L"2"}},
        {{L"b", L"1"}, {L"a", L"2"}, {L"c", L"3"}, {L"a", L"4"}, {L"", L"empty key"}},
        {{L"_v", L"x"}, {L"_f", L"0,12"}, {L"bool", L""}, {L"_equ", L"e"}, {L"_v", L"y"}},
        {{L"Z", L"upper"}, {L"z", L"lower"}, {L"\u00e9t\u00e9", L"accent"}, {L"a", L"a"}},
    };
    for (std::size_t n = 0; n < sequences.size(); ++n) {
        Option item;
        std::map<String, String> model;
        for (const auto& [key, value] : sequences[n]) {
            item.setAttribute(String(key), String(value));
            model[String(key)] = String(value);
        }
        const AttributeMap& map = item.attributes();
        EXPECT_EQ(pairsOf(map), (std::vector<std::pair<String, String>>(model.begin(), model.end()))) << n;
        EXPECT_EQ(map.size(), model.size()) << n;
        EXPECT_EQ(map.empty(), model.empty()) << n;
        for (const wchar_t* probe : {L"group", L"a", L"b", L"c", L"", L"_v", L"bool", L"missing", L"Z", L"z"}) {
            const auto it = model.find(String(probe));
            EXPECT_EQ(item.hasAttribute(String(probe)), it != model.end()) << n << " " << String(probe);
            EXPECT_EQ(item.getAttribute(String(probe)), it == model.end() ? String() : it->second)
                << n << " " << String(probe);
        }
    }
}

// A seeded run of many settings against the same model.
TEST(ItemStorage, ManyAttributesFollowTheModelOverASeededRun) {
    std::mt19937 random(7);
    Option item;
    std::map<String, String> model;
    for (int i = 0; i < 400; ++i) {
        const String key = String(L"k") + String::number(unsigned(random() % 60));
        const String value = String::number(unsigned(random() % 1000));
        item.setAttribute(key, value);
        model[key] = value;
    }
    EXPECT_EQ(pairsOf(item.attributes()), (std::vector<std::pair<String, String>>(model.begin(), model.end())));
}

// Objects that name the same key share its text; copies compare equal and
// change apart.
TEST(ItemStorage, AttributeKeysAreSharedAndCopiesChangeApart) {
    Option a, b;
    a.setAttribute(String(L"group"), String(L"g1"));
    b.setAttribute(String(L"group"), String(L"g2"));
    ASSERT_EQ(a.attributes().size(), 1u);
    ASSERT_EQ(b.attributes().size(), 1u);
    EXPECT_EQ(&a.attributes().begin()->first.text(), &b.attributes().begin()->first.text());
    EXPECT_FALSE(a.attributes() == b.attributes());

    Option copy(a);
    EXPECT_TRUE(copy.attributes() == a.attributes());
    copy.setAttribute(String(L"group"), String(L"changed"));
    copy.setAttribute(String(L"other"), String(L"added"));
    EXPECT_EQ(a.getAttribute(String(L"group")), String(L"g1"));
    EXPECT_FALSE(a.hasAttribute(String(L"other")));
    EXPECT_EQ(copy.getAttribute(String(L"group")), String(L"changed"));
    EXPECT_EQ(copy.attributes().size(), 2u);
}

// Identifiers read as empty until set, are kept once set, and copies carry
// them and change apart.
TEST(ItemStorage, IdentifiersReadEmptyUntilSetAndCopyWithTheObject) {
    Parameter p;
    const Parameter& held = p;
    EXPECT_TRUE(held.identifier().isEmpty());
    EXPECT_TRUE(held.longIdentifier().isEmpty());
    EXPECT_TRUE(held.displayIdentifier().isEmpty());
    p.identifier() = String(L"ID");
    p.displayIdentifier() = String(L"Shown");
    EXPECT_EQ(held.identifier(), String(L"ID"));
    EXPECT_TRUE(held.longIdentifier().isEmpty());
    EXPECT_EQ(held.displayIdentifier(), String(L"Shown"));

    Parameter copy(p);
    EXPECT_EQ(static_cast<const Parameter&>(copy).identifier(), String(L"ID"));
    copy.identifier() = String(L"Other");
    EXPECT_EQ(held.identifier(), String(L"ID"));
}

// An axis keeps units only when they are set, a number format only for a
// format text; both copy with the axis and the object.
TEST(ItemStorage, AxisUnitsAndFormatsAreKeptWhenSetAndCopied) {
    Axis axis;
    EXPECT_EQ(axis.storedUnits(), vorn::units::UnitID());
    const vorn::units::UnitID rpm(String(L"rpm"), String(L"Speed"));
    axis.setUnits(rpm);
    EXPECT_EQ(axis.storedUnits(), rpm);
    EXPECT_EQ(axis.unit(), rpm);
    axis.setFormatText(String(L"%6.2f"));
    ASSERT_NE(axis.numberFormat(), nullptr);

    Axis copy(axis);
    EXPECT_EQ(copy.storedUnits(), rpm);
    ASSERT_NE(copy.numberFormat(), nullptr);
    EXPECT_NE(copy.numberFormat(), axis.numberFormat());
    EXPECT_EQ(copy.numberFormat()->decimals(), axis.numberFormat()->decimals());
    copy.setUnits(vorn::units::UnitID());
    EXPECT_EQ(copy.storedUnits(), vorn::units::UnitID());
    EXPECT_EQ(axis.storedUnits(), rpm);

    Table table;
    EXPECT_EQ(table.numberFormat(), nullptr);
    table.setFormatText(String(L"%8.3f"));
    ASSERT_NE(table.numberFormat(), nullptr);
    Table tableCopy(table);
    ASSERT_NE(tableCopy.numberFormat(), nullptr);
    EXPECT_EQ(tableCopy.numberFormat()->decimals(), table.numberFormat()->decimals());
    table.setFormatText(String());
    EXPECT_EQ(table.numberFormat(), nullptr);
    EXPECT_NE(tableCopy.numberFormat(), nullptr);
}
