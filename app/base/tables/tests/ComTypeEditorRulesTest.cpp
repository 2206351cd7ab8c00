// Which in-place editor fits an object, the read-compare-write of a commit,
// the byte-order option names of comm codes and the knob field's keys.
#include "app/base/tables/ComTypeEditorRules.h"

#include "app/base/tables/tests/TablesFixture.h"
#include "ecu/definition/Enumeration.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Option.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

#include <string>
#include <vector>

using tables_test::TablesWorld;
using vorn::String;
using vorncom::EcuDataRef;
using vorncom::Option;
using vorncom::SiteIndex;
using vorncom::Var;

namespace {

// Appends to the definition's own option list, where findByteOrderOption looks options up by name.
// The attributes are set as text after the append.
Option* addOption(TablesWorld& w, const wchar_t* name, uint32_t address,
                  std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> attributes = {}) {
    vorncom::Vyn* d = w.definition.get();
    auto* o = static_cast<Option*>(d->options().append(new Option(d, String(name), EcuDataRef{address, 1, 0})));
    for (const auto& [key, value] : attributes) o->setAttribute(String(key), String(value));
    return o;
}

std::string utf8(const String& s) { return std::string(s.utf8_str()); }

// The application gives a definition the stored calibration it edits.
struct EditedWorld : TablesWorld {
    EditedWorld() { definition->setCalibration(calibration.get()); }
    // A derived destructor runs before the base members are destroyed, so the definition drops the
    // raw calibration pointer while both objects still exist.
    ~EditedWorld() { definition->setCalibration(nullptr); }
};

}  // namespace

TEST(ComTypeEditorRules, EditorKindPerObject) {
    EditedWorld w;
    vorncom::Vyn* d = w.definition.get();
    auto* modes = static_cast<vorncom::Enumeration*>(d->enumerations().append(new vorncom::Enumeration(d)));
    modes->setName(String(L"Modes"));
    modes->addEntry(String(L"Off"), Var(uint8_t(0)));
    modes->addEntry(String(L"On"), Var(uint8_t(1)));

    Option* enumerated = addOption(w, L"Mode", 0x1380);
    enumerated->setEnumerationIndex(0);
    Option* locked = addOption(w, L"Locked Mode", 0x1381);
    locked->setEnumerationIndex(0);
    // Read-only alone turns the enumeration editor into None; kEditorEvenReadOnly brings it back.
    locked->setReadOnly(true);
    Option* flag = addOption(w, L"Flag", 0x1382, {{L"bool", L"1"}});
    Option* bit = addOption(w, L"Bit", 0x1383);
    // One mask bit can hold two states. The mask 0x06 below has two bits and so four values, which
    // is too many for the two-state editor and gives a knob.
    bit->setBitMask(0x04);
    Option* twoBits = addOption(w, L"Two Bits", 0x1384);
    twoBits->setBitMask(0x06);
    Option* canId = addOption(w, L"Tx Id", 0x1385, {{L"can_id", L"1"}});
    Option* switchPin = addOption(w, L"Switch", 0x1386, {{L"swt_in", L"1"}});
    Option* pwm = addOption(w, L"Pwm", 0x1387, {{L"pwm_sel", L"1"}});
    Option* analog = addOption(w, L"Analog", 0x1388, {{L"a2d_in", L"1"}});
    // Carries two marks to fix the precedence: out_pin wins over can_id.
    Option* out = addOption(w, L"Out", 0x1389, {{L"out_pin", L"1"}, {L"can_id", L"1"}});
    Option* plain = addOption(w, L"Plain", 0x138A);
    // Has no definition and is not in an option list, so even kEditorEvenReadOnly must give None.
    Option orphan(nullptr, String(L"Orphan"), EcuDataRef{0x1000, 1, 0});
    // The modifier index is the map's index plus one here, which is enough for rpm to get the
    // programming knob at flags 0.
    w.rpm->setModifierMapIndex(w.fuel->vynIndex() + 1);

    struct Case {
        const vorncom::ComType* object;
        uint32_t flags;
        ComTypeEditorKind kind;
    };
    const std::vector<Case> cases = {
        {enumerated, 0, ComTypeEditorKind::Enumeration},
        {locked, 0, ComTypeEditorKind::None},
        {locked, kEditorEvenReadOnly, ComTypeEditorKind::Enumeration},
        {flag, 0, ComTypeEditorKind::TwoState},
        {bit, 0, ComTypeEditorKind::TwoState},
        {twoBits, 0, ComTypeEditorKind::Knob},
        {canId, 0, ComTypeEditorKind::CanId},
        {switchPin, 0, ComTypeEditorKind::SwitchPin},
        {pwm, 0, ComTypeEditorKind::PwmPin},
        {analog, 0, ComTypeEditorKind::AnalogPin},
        {out, 0, ComTypeEditorKind::OutputPin},  // an output pin takes no CAN id edit
        {plain, kEditorKnob, ComTypeEditorKind::Knob},
        {w.rpm, 0, ComTypeEditorKind::ProgrammingKnob},
            {&orphan, kEditorEvenReadOnly, ComTypeEditorKind::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(chooseEditorKind(*c.object, c.flags)), int(c.kind))
            << utf8(c.object->name()) << " flags " << c.flags;
}

TEST(ComTypeEditorRules, ACommitWritesOnlyAChangedValue) {
    EditedWorld w;
    int changes = 0;
    vorn::SignalConnection counting =
        w.fuel->calibration()->dataChanged.connect([&changes](const vorncom::ICalibration::Changes&) { ++changes; });
    const SiteIndex site{2, 1};
    vorn::String shown;
    w.fuel->getText(shown, site, nullptr, nullptr);
    const double before = w.fuelReal(2, 1);

    // The site holds raw 100 + 2 + 16 = 118, that is 11.8, and its own display text must not count
    // as an edit. False means nothing was written, so text that does not convert gives the same
    // answer as an equal value.
    EXPECT_FALSE(writeTextIfChanged(*w.fuel, site, shown)) << utf8(shown);
    EXPECT_FALSE(writeTextIfChanged(*w.fuel, site, String(L"abc"))) << "text that does not convert";
    EXPECT_EQ(changes, 0);
    EXPECT_DOUBLE_EQ(w.fuelReal(2, 1), before);

    EXPECT_TRUE(writeTextIfChanged(*w.fuel, site, String(L"20")));
    EXPECT_EQ(changes, 1);
    EXPECT_DOUBLE_EQ(w.fuelReal(2, 1), 20.0);
    uint8_t status = 0;
    w.fuel->getRaw(site, &status, nullptr);
    EXPECT_EQ(status & 0x1F, 2) << "written with the user's change flag";
    // Raw 200 in steps of 0.1 is the 20 just written, so the raw comparison finds nothing to
    // write.
    EXPECT_FALSE(writeRawIfChanged(*w.fuel, site, Var(uint16_t(200))));
}

TEST(ComTypeEditorRules, ByteOrderOptionNames) {
    auto names = [](const wchar_t* name) {
        std::vector<std::string> out;
        for (const String& s : byteOrderOptionNames(String(name))) out.push_back(utf8(s));
        return out;
    };
    // The unchanged name with the suffix comes first. For CTele names, B turns into a dot, and W
    // with its number n turns into a dot and 2n - 1: W3 gives .5, W12 gives .23, and W without
    // digits counts as 0 and gives .-1. Each replacement starts from the original name, so B2W12
    // yields two separate candidates beside the first.
    EXPECT_EQ(names(L"Boost Id"), (std::vector<std::string>{"Boost Id bigend"})) << "only CTele names get more";
    EXPECT_EQ(names(L"CTeleW3 Slot"), (std::vector<std::string>{"CTeleW3 Slot bigend", "CTele.5 bigend"}))
        << "W3 and what follows become .5";
    EXPECT_EQ(names(L"CTeleB2W12"),
              (std::vector<std::string>{"CTeleB2W12 bigend", "CTele.2W12 bigend", "CTeleB2.23 bigend"}));
    EXPECT_EQ(names(L"CTeleW"), (std::vector<std::string>{"CTeleW bigend", "CTele.-1 bigend"}));

    TablesWorld w;
    // No candidate exists yet, so the lookup returns null. After the append it must find the
    // option under the second candidate, not just under the literal name.
    EXPECT_EQ(findByteOrderOption(*w.definition, String(L"CTeleW3 Slot")), nullptr);
    Option* order = addOption(w, L"CTele.5 bigend", 0x1390);
    EXPECT_EQ(findByteOrderOption(*w.definition, String(L"CTeleW3 Slot")), order);
}

TEST(ComTypeEditorRules, KnobFieldKeysAndStepCounts) {
    struct Case {
        int key;
        // A sign key is typed into the field just when the caret is at the start and the text is
        // not wholly selected; otherwise it steps. A bracket steps regardless, as ']' shows with
        // the caret at the start.
        bool caretAtStart, wholeSelected;
        KnobKeyAction action;
    };
    const std::vector<Case> cases = {
        {WXK_RETURN, false, false, KnobKeyAction::Commit},
        {WXK_NUMPAD_ENTER, true, true, KnobKeyAction::Commit},
        {WXK_ESCAPE, false, false, KnobKeyAction::Cancel},
        {']', true, false, KnobKeyAction::StepUp},
        {'}', false, false, KnobKeyAction::StepUp},
        {'[', false, false, KnobKeyAction::StepDown},
        {'-', false, false, KnobKeyAction::StepDown},     // caret after the text
        {'-', true, true, KnobKeyAction::StepDown},       // the whole text selected
        {'-', true, false, KnobKeyAction::Type},          // an empty field takes a sign
        {'+', true, false, KnobKeyAction::Type},
        {'=', false, false, KnobKeyAction::StepUp},
        {WXK_NUMPAD_SUBTRACT, false, true, KnobKeyAction::StepDown},
        {'5', false, false, KnobKeyAction::Type},
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(knobKeyAction(c.key, c.caretAtStart, c.wholeSelected)), int(c.action))
            << c.key << " " << c.caretAtStart << c.wholeSelected;
    EXPECT_TRUE(isKnobSignKey('-'));
    EXPECT_FALSE(isKnobSignKey(']'));

    // The first flag keeps the count at 1 even against either of the others; without it, either
    // one raises the count to 16.
    EXPECT_EQ(knobStepCount(false, false, false), 1);
    EXPECT_EQ(knobStepCount(false, true, false), 16);
    EXPECT_EQ(knobStepCount(true, true, false), 1);
    EXPECT_EQ(knobStepCount(false, false, true), 16);
    EXPECT_EQ(knobStepCount(true, false, true), 1);
}
