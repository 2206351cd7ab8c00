/*
 * Picks editors, writes committed values and interprets knob keys through free functions that keep
 * no state between calls. Committed text is converted to raw and then takes the same
 * compare-then-write step as a raw value, so both paths skip writes that change nothing. The
 * option lookup builds candidate names and asks the definition for each in turn. Key handling
 * settles commit and cancel first, then signs typed at the start of the field, then steps; the
 * step size is worked out separately from the modifier keys.
 */
#include "app/base/tables/ComTypeEditorRules.h"

#include "ecu/definition/ComType.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"

#include <wx/defs.h>

#include <bit>
#include <cwctype>

using vorncom::ComType;
using vorncom::MetaObject;
using vorncom::SiteIndex;
using vorncom::Var;

// The order of the tests is the rule, since one object can satisfy several. Of the flags only
// kEditorEvenReadOnly is read here, and it lifts just the read-only test.
ComTypeEditorKind chooseEditorKind(const ComType& object, uint32_t flags) {
    if (object.isReadOnly() && !(flags & kEditorEvenReadOnly)) return ComTypeEditorKind::None;
    if (!object.vyn() || !object.calibration()) return ComTypeEditorKind::None;
    if (object.enumerationIndex() >= 0) return ComTypeEditorKind::Enumeration;
    if (object.isCommCode()) return ComTypeEditorKind::CommCode;
    // A mask with one bit set, such as 0x08, ends here even if the object also has a pin role;
    // 0x0C has two bits and goes on to the pin tests.
    if (object.dataType() == vorncom::kTypeBool || std::popcount(object.mask()) == 1)
        return ComTypeEditorKind::TwoState;
    if (object.isSwitchInput()) return ComTypeEditorKind::SwitchPin;
    if (object.isPwmSelect()) return ComTypeEditorKind::PwmPin;
    if (object.isAnalogInput()) return ComTypeEditorKind::AnalogPin;
    // Tested ahead of can_id and the modifier map, so an output pin that has either still gets the
    // pin editor.
    if (object.isOutputPin()) return ComTypeEditorKind::OutputPin;
    if (object.hasAttribute(vorn::String(L"can_id"))) return ComTypeEditorKind::CanId;
    auto* parameter = dynamic_cast<const vorncom::Parameter*>(&object);
    if (parameter && parameter->modifierMap()) return ComTypeEditorKind::ProgrammingKnob;
    return ComTypeEditorKind::Knob;
}

bool writeRawIfChanged(const MetaObject& object, const SiteIndex& site, const Var& raw) {
    const Var current = object.getRaw(site, nullptr, nullptr);
    // An undefined current value never counts as equal, so the write is attempted. A false result
    // can thus mean either unchanged or that setRaw returned false.
    if (current.isDefined() && current == raw) return false;
    return object.setRaw(raw, site, 2, nullptr);
}

bool writeTextIfChanged(const MetaObject& object, const SiteIndex& site, const vorn::String& text) {
    bool ok = false;
    const Var raw = object.textToRaw(text, site, &ok, nullptr);
    if (!ok) return false;
    return writeRawIfChanged(object, site, raw);
}

std::vector<vorn::String> byteOrderOptionNames(const vorn::String& name) {
    static const vorn::String suffix(L" bigend");
    std::vector<vorn::String> out{name + suffix};
    // For "CTeleB1W3" the list is "CTeleB1W3 bigend", "CTele.1W3 bigend" and "CTeleB1.5 bigend":
    // both variants start from the original name, and 3 becomes 2 * 3 - 1 = 5.
    const std::wstring n = vorn::toStdWString(name);
    if (n.find(L"CTele") == std::wstring::npos) return out;
    if (const std::size_t b = n.find(L'B'); b != std::wstring::npos) {
        std::wstring replaced = n;
        replaced[b] = L'.';
        out.push_back(vorn::String(replaced) + suffix);
    }
    if (const std::size_t w = n.find(L'W'); w != std::wstring::npos) {
        long long k = 0;
        std::size_t i = w + 1;
        while (i < n.size() && std::iswdigit(n[i]) && k < 1000000000LL) k = k * 10 + (n[i++] - L'0');
        const std::wstring replaced = n.substr(0, w) + L"." + std::to_wstring(2 * k - 1);
        out.push_back(vorn::String(replaced) + suffix);
    }
    return out;
}

vorncom::Option* findByteOrderOption(const vorncom::Vyn& definition, const vorn::String& name) {
    for (const vorn::String& candidate : byteOrderOptionNames(name))
        if (vorncom::Option* option = definition.findOption(candidate)) return option;
    return nullptr;
}

bool isKnobSignKey(int keyCode) {
    switch (keyCode) {
    case '+':
    case '=':
    case '-':
    case WXK_NUMPAD_ADD:
    case WXK_NUMPAD_SUBTRACT:
    case WXK_SUBTRACT:
    case WXK_ADD: return true;
    default: return false;
    }
}

KnobKeyAction knobKeyAction(int keyCode, bool caretAtStart, bool wholeSelected) {
    switch (keyCode) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: return KnobKeyAction::Commit;
    case WXK_ESCAPE: return KnobKeyAction::Cancel;
    default: break;
    }
    // An empty field or a caret at the start takes a sign as typing.
    if (isKnobSignKey(keyCode) && caretAtStart && !wholeSelected) return KnobKeyAction::Type;
    // Brackets are not sign keys, so they step wherever the caret is, while "-" gets here only
    // with the caret elsewhere or the whole text selected.
    switch (keyCode) {
    case '+':
    case '=':
    case WXK_NUMPAD_ADD:
    case WXK_ADD:
    case ']':
    case '}': return KnobKeyAction::StepUp;
    case '-':
    case WXK_NUMPAD_SUBTRACT:
    case WXK_SUBTRACT:
    case '[':
    case '{': return KnobKeyAction::StepDown;
    default: return KnobKeyAction::Type;
    }
}

int knobStepCount(bool ctrl, bool shift, bool stepMultiplier) { return knobStepSize(ctrl, shift, stepMultiplier, 1, 16); }

// Ctrl wins over Shift, and coarse mode ignores Shift. With increments 5 and 50, a plain key gives
// 5, Shift 50 and Ctrl 1; in coarse mode Ctrl gives 5 and the rest 50.
int knobStepSize(bool ctrl, bool shift, bool coarse, int smallIncrement, int largeIncrement) {
    if (coarse) return ctrl ? smallIncrement : largeIncrement;
    if (ctrl) return 1;
    return shift ? largeIncrement : smallIncrement;
}
