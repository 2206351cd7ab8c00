// A label's text: scanning unit references, filling them in from a
// definition's objects, and the escaped form its properties show.

#include "app/base/controls/LabelText.h"

#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/GuardedPtr.h"

#include <gtest/gtest.h>

#include <map>

namespace vorn {
namespace {

using Kind = LabelTextPiece::Kind;

TEST(LabelTextScan, ReferencesDollarsAndUnclosedBrackets) {
    struct Case {
        const wchar_t* label;
        std::vector<LabelTextPiece> pieces;
    };
    const Case cases[] = {
        {L"", {}},
        {L"Speed", {{Kind::Text, L"Speed"}}},
        {L"Engine $[RPM]", {{Kind::Text, L"Engine "}, {Kind::Reference, L"RPM"}}},
        {L"$[a]$[b] x", {{Kind::Reference, L"a"}, {Kind::Reference, L"b"}, {Kind::Text, L" x"}}},
        // A doubled dollar is one literal dollar: the bracket after it is text.
        {L"$$[rpm]", {{Kind::Text, L"$[rpm]"}}},
        {L"$$$[rpm]", {{Kind::Text, L"$"}, {Kind::Reference, L"rpm"}}},
        {L"cost $5", {{Kind::Text, L"cost $5"}}},
        {L"tail $", {{Kind::Text, L"tail $"}}},
        {L"open $[rpm", {{Kind::Text, L"open $[rpm"}}},
        {L"$[]", {{Kind::Reference, L""}}},
        {L"a $[b $[c] d", {{Kind::Text, L"a "}, {Kind::Reference, L"b $[c"}, {Kind::Text, L" d"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(scanLabelText(String(c.label)), c.pieces) << String(c.label).utf8_str();
}

TEST(LabelTextScan, DisplayTextFillsKnownReferencesAndDropsUnknownOnes) {
    const std::map<std::wstring, std::wstring> units{{L"rpm", L"rpm"}, {L"boost", L"kPa"}};
    const LabelUnitsLookup lookup = [&](const String& name) -> std::optional<String> {
        const auto found = units.find(name.Lower().ToStdWstring());
        if (found == units.end()) return std::nullopt;
        return String(found->second);
    };
    struct Case {
        const wchar_t* label;
        const wchar_t* shown;
    };
    const Case cases[] = {
        {L"Engine ($[RPM])", L"Engine (rpm)"},
        {L"$[Boost] / $[nothing]!", L"kPa / !"},
        {L"$$[rpm] is $[rpm]", L"$[rpm] is rpm"},
        {L"line one\nline $[boost]", L"line one\nline kPa"},
    };
    for (const Case& c : cases) EXPECT_EQ(labelDisplayText(String(c.label), lookup), String(c.shown)) << String(c.label).utf8_str();
    EXPECT_EQ(labelDisplayText(String(L"a $[rpm] b"), LabelUnitsLookup()), String(L"a  b")) << "no definition";
}

TEST(LabelTextUnits, TheFirstObjectWhoseNameMatchesIgnoringCaseGivesItsUnits) {
    RefCountedGuardedPtr<vorncom::Vyn> definition(new vorncom::Vyn());
    auto* rpm = static_cast<vorncom::Parameter*>(
        definition->channels().append(new vorncom::Parameter(definition.get(), String(L"Engine Speed"), {0x8000, 2, 0})));
    rpm->setUnits(units::UnitID(String(L"rpm")));
    auto* later = static_cast<vorncom::Parameter*>(
        definition->channels().append(new vorncom::Parameter(definition.get(), String(L"ENGINE speed"), {0x8004, 2, 0})));
    later->setUnits(units::UnitID(String(L"later")));
    auto* load = static_cast<vorncom::Parameter*>(
        definition->channels().append(new vorncom::Parameter(definition.get(), String(L"Load"), {0x8002, 2, 0})));
    load->setUnits(units::UnitID(String(L"%")));

    EXPECT_EQ(unitsOfObjectNamed(*definition, String(L"engine SPEED"), nullptr), std::optional<String>(String(L"rpm")));
    EXPECT_EQ(unitsOfObjectNamed(*definition, String(L"load"), nullptr), std::optional<String>(String(L"%")));
    EXPECT_EQ(unitsOfObjectNamed(*definition, String(L"Lo"), nullptr), std::nullopt);
    EXPECT_EQ(unitsOfObjectNamed(*definition, String(), nullptr), std::nullopt);
}

TEST(LabelTextEscaping, LineBreaksTabsAndBackslashesRoundTrip) {
    struct Case {
        const wchar_t* raw;
        const wchar_t* escaped;
    };
    const Case cases[] = {
        {L"plain", L"plain"},
        {L"two\nlines", L"two\\nlines"},
        {L"a\tb", L"a\\tb"},
        {L"C:\\dir", L"C:\\\\dir"},
        {L"\\n", L"\\\\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escapeLabelText(String(c.raw)), String(c.escaped));
        EXPECT_EQ(unescapeLabelText(String(c.escaped)), String(c.raw));
    }
    // Any other escaped character goes with its backslash, as does a
    // backslash at the end.
    EXPECT_EQ(unescapeLabelText(String(L"a\\qb\\")), String(L"ab"));
}

}  // namespace
}  // namespace vorn
