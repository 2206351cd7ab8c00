/*
 * Matches a pin's numbers against the options of a calibration and records the outcome in a
 * PinUsage. Model rows and pin-out pins take different ways in, through the installed hooks, but
 * both end in resolvePinUsage, which scans the options, works out the pull-up, goes through the
 * used_if entries and last derives the sharing flag and colour from the totals. A row first needs
 * a pin, found in the extension or made up from the row's number. The resolved flag in the usage
 * is what stops the work from being done twice.
 */
#include "ecu/definition/gui/PinResolution.h"

#include "ecu/definition/ComType.h"
#include "ecu/definition/EcuComCode.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynItem.h"
#include "ecu/definition/VynObjectId.h"
#include "ecu/definition/extension/DefinitionFormula.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/services/parsers/ParseError.h"

#include <cmath>
#include <cstdlib>
#include <exception>
#include <map>
#include <utility>

namespace vorncom {

namespace {

using UserKey = std::pair<uint32_t, uint32_t>;  // extension, address
using Users = std::map<UserKey, MetaObject*>;

vorn::String utf8Text(const std::string& text) { return vorn::fromUtf8(std::vector<char>(text.begin(), text.end())); }

// The option's real value as a number: floating values truncated toward
// zero, others by their low 32 bits.
int32_t optionNumber(const MetaObject& option, ICalibration* cal) {
    Var value;
    option.getReal(value, SiteIndex::empty(), nullptr, cal);
    return value.toInt();
}

// The map is keyed by where the option is stored, so an option found by the scan and named again
// by a used_if entry counts once. Options that share an extension and address also count as one,
// and the last one added supplies the name.
void addUser(Users& users, MetaObject* object, ICalibration* cal) {
    const EcuDataRef ref = object->dataRef(SiteIndex::empty(), cal);
    users[UserKey(ref.extension, ref.address)] = object;
}

void appendUse(vorn::String& usedBy, const vorn::String& text) {
    if (!usedBy.isEmpty()) usedBy += L", ";
    usedBy += text;
}

// Only the first error gets the ERROR prefix; each later one starts on a new line below it.
void appendError(vorn::String& errorText, const char* message, const std::string& formula) {
    errorText += errorText.isEmpty() ? vorn::tr("ERROR: ") : vorn::String(L"\n");
    errorText += utf8Text(message) + vorn::tr(" in script: ") + utf8Text(formula);
}

// Whether a channel named by the extension lies over the comm code's range.
bool channelOverlaps(Vyn& vyn, const std::string& name, const EcuDataRef& range, ICalibration* cal) {
    if (name.empty()) return false;
    VynItem* channel = vyn.findObject(kObjChannel, utf8Text(name));
    return channel && channel->fullDataRef(cal).overlaps(range);
}

// The tests run from direct selection to comm code ranges, and the first match ends the search.
// Output, PWM and switch numbers are compared without their sign, so an option holding -5 uses the
// pin with number 5, while analogue and timer numbers must match exactly.
bool optionUsesPin(const ComType& option, ICalibration* cal, Vyn& vyn, EcuDefExtension& ext,
                   const EcuDefExtension::Pin& pin) {
    const int32_t v = optionNumber(option, cal);
    if (pin.a2d.present && option.isAnalogInput() && v == pin.a2d.value) return true;
    if (pin.pwm.present && option.isPwmSelect() && std::abs(v) == pin.pwm.value) return true;
    if (pin.outPin.present && option.isOutputPin() && std::abs(v) == pin.outPin.value) return true;
    if (pin.swt.present && option.isSwitchInput() && std::abs(v) == pin.swt.value) return true;
    if (pin.timer.present && ext.isTimerOption(&option)) {
        if (v == pin.timer.value) return true;
        // An option may also name a timer whose alias is the pin's number: with option value 12
        // and a timer of id 12 and tcAlias 3, a pin with timer 3 is in use. Only the first timer
        // with that id is looked at.
        for (const auto& timer : ext.timers) {
            if (timer->id != v) continue;
            if (timer->tcAlias == pin.timer.value) return true;
            break;
        }
    }
    if (option.isCommCode(cal)) {
        const EcuDataRef range = option.commCodeValue(SiteIndex::empty(), cal).toDataRef();
        // Without an address there is no range to compare with the channels.
        if (range.address == kNoEcuAddress) return false;
        if (pin.a2d.present)
            for (const auto& a2d : ext.a2ds)
                if (a2d->id == pin.a2d.value && channelOverlaps(vyn, a2d->channel, range, cal)) return true;
        if (pin.timer.present)
            for (const auto& timer : ext.timers)
                if (timer->id == pin.timer.value)
                    for (const std::string& name : timer->channels)
                        if (channelOverlaps(vyn, name, range, cal)) return true;
    }
    return false;
}

// Compiles and evaluates a pin formula; a formula that does not compile is
// not a number. Throws what compiling or evaluating throws.
double evaluateFormula(const std::string& text, ICalibration* cal) {
    vorn::parsers::ThrowingReporter reporter;
    DefinitionFormula formula;
    if (!formula.compile(text, cal, &reporter)) return std::nan("");
    return formula.evaluate();
}

// Adapts an extension's pin to the pin-out model's interface. The wire is converted once in the
// constructor because wire() returns a reference and needs an object that lives as long as the
// pin; the other getters read the shared pin at each call.
class ExtensionPin : public PinoutPin {
public:
    ExtensionPin(std::shared_ptr<EcuDefExtension> extension, std::shared_ptr<EcuDefExtension::Pin> pin)
        : m_extension(std::move(extension)), m_pin(std::move(pin)) {
        m_wire.colours = m_pin->wire.colours;
        m_wire.widths = m_pin->wire.widths;
        m_wire.pattern = m_pin->wire.pattern;
        m_wire.text = m_pin->wire.text;
    }
    std::string id() const override { return m_pin->id; }
    std::string function() const override { return m_pin->func; }
    std::string comment() const override { return m_pin->comment; }
    const PinWire& wire() const override { return m_wire; }
    vorn::String shortLabel() const override { return m_pin->shortLabel(); }
    vorn::String longLabel() const override { return m_pin->longLabel(); }
    int32_t direction() const override { return m_pin->dir; }
    const EcuDefExtension::Pin& pin() const { return *m_pin; }

private:
    // Held for lifetime only and never read here; it may be null, so check it before any new use.
    std::shared_ptr<EcuDefExtension> m_extension;
    std::shared_ptr<EcuDefExtension::Pin> m_pin;
    PinWire m_wire;
};

void takePin(PinModel::Row& row, const EcuDefExtension::Pin& pin) {
    row.pinText = utf8Text(pin.id);
    row.pinShortLabel = pin.shortLabel();
    row.pinLongLabel = pin.longLabel();
}

}  // namespace

void resolvePinUsage(PinUsage& usage, ICalibration* cal, const EcuDefExtension::Pin& pin) {
    // Leaving early keeps resolved false, so a later call can try again.
    if (usage.resolved || !cal) return;
    Vyn* vyn = cal->vyn();
    EcuDefExtension* ext = cal->extension();
    if (!vyn || !ext) return;

    usage.usedBy = vorn::String();
    usage.errorText = vorn::String();
    Users users;
    const EcuItemCollection& options = vyn->options();
    for (int i = 0; i < options.count(); ++i) {
        const auto* option = dynamic_cast<const ComType*>(options.at(i));
        if (option && optionUsesPin(*option, cal, *vyn, *ext, pin)) addUser(users, options.at(i), cal);
    }

    // The plain number stands unless the formula yields a number: a result of 4700.9 gives 4700,
    // while a formula that throws or does not compile leaves pin.pullup in place.
    usage.pullUpOhms = pin.pullup;
    if (!pin.pullupText.empty()) {
        try {
            const double ohms = evaluateFormula(pin.pullupText, cal);
            if (!std::isnan(ohms)) usage.pullUpOhms = std::trunc(ohms);
        } catch (const std::exception& e) {
            appendError(usage.errorText, e.what(), pin.pullupText);
        }
    }
    usage.pullUpText = PinUsage::pullUpTextFor(usage.pullUpOhms, !pin.pullupText.empty());

    // Counts the uses that are shown as text; uses by an option object are counted through the
    // size of the map instead.
    int count = 0;
    for (const EcuDefExtension::UsedIf& entry : pin.usedIf) {
        if (!entry.option.empty()) {
            VynItem* option = vyn->findObject(kObjOption, utf8Text(entry.option));
            if (!option) continue;
            Var value;
            option->getReal(value, SiteIndex::empty(), nullptr, cal);
            if (value.payload() == 0) continue;
            // Without a text of its own the entry stands for the option, which joins the map and
            // merges with the scan's find. With a text it is counted separately.
            if (entry.func.empty()) {
                addUser(users, option, cal);
            } else {
                appendUse(usage.usedBy, utf8Text(entry.func));
                ++count;
            }
            continue;
        }
        // Each formula has its own try block, so one that throws adds an error line and the
        // remaining entries are still evaluated.
        try {
            const double result = evaluateFormula(entry.expr.text, cal);
            if (result != 0) {  // not-a-number counts as not 0
                appendUse(usage.usedBy, utf8Text(entry.func.empty() ? entry.expr.text : entry.func));
                ++count;
            }
        } catch (const std::exception& e) {
            appendError(usage.errorText, e.what(), entry.expr.text);
        }
    }
    // Option names come after the used_if texts, ordered by extension and then address, not by
    // their place in the definition.
    for (const auto& [key, object] : users) appendUse(usage.usedBy, object->name(cal));

    // Two used_if texts and one option make a total of 3, so the pin is shared; a total of 1 is a
    // single user.
    const int total = count + static_cast<int>(users.size());
    usage.shared = total > 1;
    usage.resolved = true;
    usage.colour = PinUsage::colourFor(!usage.errorText.isEmpty(), total, pin.dir);
}

void resolvePinModelRow(const PinModel& model, PinModel::Row& row, ICalibration& cal, EcuDefExtension& ext) {
    EcuDefExtension::Pin stand;
    if (dynamic_cast<const PwmPinModel*>(&model)) {
        // Zero means no output is selected, so the row is finished with no users and no pin text.
        if (row.value == 0) {
            row.usage.resolved = true;
            return;
        }
        if (const auto pin = ext.findPinByPwm(row.value)) {
            takePin(row, *pin);
            if (pin->outPin.present) row.pinText += vorn::String(L" (O%0)").arg(pin->outPin.value);
            resolvePinUsage(row.usage, &cal, *pin);
            return;
        }
        stand.pwm = {row.value, true};
        if (row.routeObject) {
            const int32_t out = optionNumber(*row.routeObject, &cal);
            if (const auto pin = ext.findPinByOutPin(out)) {
                takePin(row, *pin);
                row.pinText += vorn::String(L" (O%0)").arg(out);
                resolvePinUsage(row.usage, &cal, *pin);
                return;
            }
            if (out != 0) {
                row.pinText = vorn::String(L"(O%0)").arg(out);
                stand.outPin = {out, true};
            }
        }
        resolvePinUsage(row.usage, &cal, stand);
        return;
    }

    std::shared_ptr<EcuDefExtension::Pin> pin;
    const bool analogue = dynamic_cast<const A2DPinModel*>(&model) != nullptr;
    if (analogue) {
        pin = ext.findPinByA2d(row.value);
        stand.a2d = {row.value, true};
    } else if (dynamic_cast<const SwitchModel*>(&model)) {
        pin = ext.findPinBySwitch(row.value);
        stand.swt = {row.value, true};
    } else {
        // Any model that is not PWM, analogue or switch is treated as an output pin model.
        pin = ext.findPinByOutPin(row.value);
        stand.outPin = {row.value, true};
    }
    if (pin) {
        takePin(row, *pin);
        resolvePinUsage(row.usage, &cal, *pin);
    } else if (!analogue && row.value == 0) {
        row.usage.resolved = true;
    } else {
        resolvePinUsage(row.usage, &cal, stand);
    }
}

std::vector<std::shared_ptr<const PinoutPin>> pinoutPinsOf(EcuDefExtension& extension) {
    std::vector<std::shared_ptr<const PinoutPin>> pins;
    // Gives null instead of throwing when no shared pointer owns the extension; the pins then hold
    // only themselves alive.
    const std::shared_ptr<EcuDefExtension> keep = extension.weak_from_this().lock();
    for (const auto& connector : extension.connectors)
        for (const auto& section : connector->sections)
            for (const auto& pin : section->pins) pins.push_back(std::make_shared<ExtensionPin>(keep, pin));
    return pins;
}

std::shared_ptr<const PinoutDiagram> pinoutDiagramOf(const EcuDefExtension& extension) {
    if (extension.connectors.empty()) return nullptr;
    auto diagram = std::make_shared<PinoutDiagram>();
    const auto point = [](const EcuDefExtension::Point& p) { return PinoutDiagram::Point{p.x, p.y}; };
    const auto size = [](const EcuDefExtension::Size& s) { return PinoutDiagram::Size{s.width, s.height}; };
    diagram->defaultPinSize = size(extension.defaultPin.size);
    diagram->defaultPinKind = int32_t(extension.defaultPin.shape);
    for (const auto& connector : extension.connectors) {
        PinoutDiagram::Entry entry{point(connector->pos), size(connector->size), {}};
        for (const auto& section : connector->sections) {
            // Section position, pin offset and pin positions are passed on separately and not
            // added up here. The braces fill members by position, so reordering the PinoutDiagram
            // structs would swap values of the same type unnoticed.
            PinoutDiagram::Element element{point(section->pos), point(section->pinOffset), {}, {}};
            for (const auto& item : section->diagram)
                element.shapes.push_back({int32_t(item->shape), point(item->pos), size(item->size), item->radius,
                                          item->strokeWidth, item->fill});
            for (const auto& pin : section->pins)
                element.pins.push_back({pin->id, point(pin->pos), int32_t(pin->shape), size(pin->size)});
            entry.elements.push_back(std::move(element));
        }
        diagram->entries.push_back(std::move(entry));
    }
    return diagram;
}

void installPinHooks() {
    setPinRowResolver(&resolvePinModelRow);
    setPinoutDiagramBuilder([](ICalibration&, EcuDefExtension& extension) { return pinoutDiagramOf(extension); });
    setPinoutHooks([](ICalibration&, EcuDefExtension& extension) { return pinoutPinsOf(extension); },
                   [](PinUsage& usage, ICalibration& cal, const PinoutPin& pin) {
                       // Only pins made by pinoutPinsOf carry an extension pin; for another class
                       // of pin the usage is left untouched.
                       if (const auto* own = dynamic_cast<const ExtensionPin*>(&pin)) resolvePinUsage(usage, &cal, own->pin());
                   });
}

}  // namespace vorncom
