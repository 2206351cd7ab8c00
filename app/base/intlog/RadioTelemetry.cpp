/*
 * Turns a vehicle's CAN telemetry into an extended copy of a receiver's definition and the option
 * values that make the receiver match. A first pass pairs telemetry and CANDATA channels by
 * position, describes each paired message as DBC signals and inserts a channel for each signal
 * that fits one received word. A second pass writes the telemetry settings into a scratch
 * calibration of the copy and records what it then holds. This order matters, since the insertions
 * change the channel list from which the second pass rebuilds its CANDATA view. Saving and reading
 * the result as files comes on top.
 */
#include "app/base/intlog/RadioTelemetry.h"

#include "app/base/intlog/CanDataChannels.h"
#include "app/base/intlog/CanTeleChannelModel.h"
#include "app/base/intlog/CanTeleDbc.h"
#include "app/base/intlog/CanTeleEcuValues.h"
#include "app/base/intlog/DbcDatabase.h"

#include "ecu/definition/AspectValueList.h"
#include "ecu/definition/Category.h"
#include "ecu/definition/EcuComCode.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/VynObjectId.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/CalibrationAspect.h"
#include "framework/core/Translator.h"

#include <wx/log.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <stdexcept>

using vorn::String;
using vorncom::EcuComCode;
using vorncom::ICalibration;
using vorncom::MetaObject;
using vorncom::SiteIndex;
using vorncom::Var;
using vorncom::Vyn;

// The result points into options, so it is void once that vector changes.
const RadioTelemetryAspect::Value* RadioTelemetryAspect::find(const String& name) const {
    for (const Value& v : options)
        if (v.name == name) return &v;
    return nullptr;
}

namespace {

constexpr vorncom::NameMatch kExactName{true, false};

vorncom::Category* addCategory(Vyn& vyn, const String& name, const String& display, int parent) {
    vorncom::Category* category = vyn.addCategory();
    category->setName(name);
    category->setDisplayName(display);
    // With -1 the parent is left as addCategory made it.
    if (parent >= 0) category->setParentIndex(parent);
    return category;
}

// The category of this export's channels, emptied of the channels an
// earlier export made.
int prepareCategory(Vyn& copy) {
    vorncom::Category* generated = copy.findCategory(String(kGeneratedCategory), kExactName);
    if (!generated) generated = addCategory(copy, String(kGeneratedCategory), String("Generated"), -1);
    const int generatedIndex = generated->vynIndex();
    vorncom::Category* radio = copy.findCategory(String(kRadioTelemetryCategory), kExactName);
    // An existing category keeps its parent; generatedIndex matters only for a new one.
    if (radio) {
        // Walks down from the last index, because a removal moves the channels behind it up by
        // one.
        for (int i = copy.channels().count() - 1; i >= 0; --i)
            if (const vorncom::Parameter* channel = copy.channel(i); channel && channel->isInCategory(radio))
                copy.removeChannel(i);
    } else {
        radio = addCategory(copy, String(kRadioTelemetryCategory), String("Radio Telemetry"), generatedIndex);
    }
    return radio->vynIndex();
}

// Empty when the attribute is missing or is not text, so callers can use the result unchecked.
String textAttribute(const qvcore::DbcSignal& signal, const char* name) {
    const auto value = signal.attributes.find(name);
    return value && value->kind == qvcore::CanDbAttributeValue::Text ? String::FromUTF8(value->text) : String();
}

// One channel of the copy for a signal that lies in one received word.
void addSignalChannel(Vyn& copy, const qvcore::DbcSignal& signal, const RadioTelWordMap& words, int channelNumber,
                      int category) {
    const auto covers = RadioTelWordMap::cover(signal.startBit, signal.length, signal.isBigEndian());
    // A signal that spans several received words gets no channel, as a channel has just one data
    // reference.
    if (covers.size() != 1) return;
    const int word = covers.front().word;
    const vorncom::EcuDataRef ref = words.reference(word);
    if (ref.address == vorncom::kNoEcuAddress) return;

    String base = textAttribute(signal, "vorn_name");
    if (base.empty()) base = String::FromUTF8(signal.name);
    String name = base + String(" (CAN%0)").arg(channelNumber);
    // A second "Speed" on CAN 1 becomes "Speed (CAN1.1)" after "Speed (CAN1)", a third "Speed
    // (CAN1.2)". The search covers the whole copy, so the receiver's own channels count as well.
    for (int n = 1; copy.findChannel(name, vorncom::NameMatch()); ++n)
        name = base + String(" (CAN%0.%1)").arg(channelNumber).arg(n);

    auto channel = std::make_unique<vorncom::Parameter>(&copy, name, ref);
    double factor = signal.factor;
    // The masked bits keep their place in the byte-swapped word, so the factor takes up the shift.
    // Bits 0xF000 swap to 0x00F0, whose four trailing zeros turn a factor of 0.5 into 0.5 / 16 =
    // 0.03125. A 16-bit signal fills its word and needs neither mask nor correction.
    if (signal.length <= 15) {
        const uint16_t bits = covers.front().bits;
        const auto swapped = uint16_t((bits >> 8) | (bits << 8));
        channel->setMask(swapped);
        factor /= std::ldexp(1.0, std::countr_zero(swapped));
    }
    channel->setUnits(vorn::units::UnitID(textAttribute(signal, "vorn_units")));
    channel->setSigned(signal.isSigned());
    channel->setMultiplier(Var(factor));
    channel->setOffset(Var(signal.offset));
    channel->setDescription(textAttribute(signal, "vorn_description"));
    channel->setFormatText(textAttribute(signal, "vorn_format"));
    channel->setFloatingPoint(signal.valueType != qvcore::CanDbSignal::IntegerValue);
    // The signals carry no reciprocal attribute; a missing flag reads false.
    channel->setReciprocal(signal.attributes.flag("vorn_is_reciprocal"));
    channel->setCachedMinimum(Var());
    channel->setCachedMaximum(Var());
    channel->addCategory(category);
    // The index is read anew for each signal, since earlier insertions have moved the receiving
    // channel. Signals of one word thus line up in their own order just before it.
    const MetaObject* receiving = words.channel(word);
    copy.insertChannel(std::move(channel), receiving ? receiving->vynIndex() : -1);
}

// Records what the scratch calibration holds for an option.
class AspectRecorder {
public:
    AspectRecorder(RadioTelemetryAspect& aspect, ICalibration* cal) : m_aspect(aspect), m_cal(cal) {}

    // Reads the option back from the scratch calibration, so the aspect gets what is really held
    // there and not what was asked for.
    void record(const MetaObject* option) {
        if (!option) return;
        const Var raw = option->getRaw(SiteIndex::empty(), nullptr, m_cal);
        RadioTelemetryAspect::Value value{option->name(), option->realFromRaw(raw, SiteIndex::empty(), m_cal), {}};
        option->getText(value.text, SiteIndex::empty(), nullptr, m_cal);
        // An option recorded twice keeps its first place and takes the newer value, so names stay
        // unique in the aspect.
        const auto at = std::find_if(m_aspect.options.begin(), m_aspect.options.end(),
                                     [&](const RadioTelemetryAspect::Value& v) { return v.name == value.name; });
        if (at != m_aspect.options.end())
            *at = std::move(value);
        else
            m_aspect.options.push_back(std::move(value));
    }

    // The source's text written to the target through its conversion.
    void copyText(const MetaObject* source, ICalibration* sourceCal, const MetaObject* target) {
        // Either side may lack the setting; the receiver then keeps its own value and nothing is
        // recorded.
        if (!source || !target) return;
        String text;
        // Passing the value on as text lets each definition apply its own conversion, so the raw
        // codes of the two need not agree.
        source->getText(text, SiteIndex::empty(), nullptr, sourceCal);
        qvcore::setTextIfChanged(*target, SiteIndex::empty(), text, m_cal);
        // Recorded even when the text was already right, so the aspect carries the setting in that
        // case too.
        record(target);
    }

    ICalibration* calibration() const { return m_cal; }

private:
    RadioTelemetryAspect& m_aspect;
    ICalibration* m_cal;
};

// The comm code of a receiving channel in the slot option's form.
bool writeSlotCode(const vorncom::Option& slot, const MetaObject& receiving, ICalibration* cal) {
    EcuComCode code;
    try {
        code = EcuComCode::fromDataRef(receiving.dataRef());
    } catch (const std::domain_error&) {
        return false;  // a size no comm code carries
    }
    const uint32_t width = slot.dataRef().size;
    // The option's width picks the form: four bytes take the 32-bit code, three the 24-bit code,
    // other widths the 16-bit one.
    const uint32_t raw = width == 4 ? code.toCc32() : width == 3 ? code.toCc24() : code.toCc16();
    return qvcore::setRawPayload(slot, raw, cal);
}

void setReceiverChannel(const CanTeleChannelModel& source, const CanTeleChannelModel& target,
                        const CANDATAChannel& canData, AspectRecorder& recorder) {
    ICalibration* sourceCal = source.calibration();
    recorder.copyText(source.speedObject(), sourceCal, target.speedObject());
    recorder.copyText(source.bitRateObject(), sourceCal, target.bitRateObject());
    recorder.copyText(source.rateObject(), sourceCal, target.rateObject());
    for (std::size_t j = 0; j < canData.messages.size(); ++j) {
        const CANDATAMessage* received = canData.messages[j].get();
        // The vector counts messages from 0 and message() from 1, so messages[0] belongs to
        // message(1).
        const CanTeleMessage* from = source.message(int(j) + 1);
        const CanTeleMessage* to = target.message(int(j) + 1);
        if (!received || !from || !to) continue;
        // A received word fills two frame bytes, so only slots 0, 2, 4 and 6 can start one.
        for (int slot = 0; slot < 8; slot += 2) {
            if (slot >= to->size() || !to->item(slot)) continue;
            const MetaObject* receiving = std::size_t(slot) < received->slots.size() ? received->slots[std::size_t(slot)]
                                                                                     : nullptr;
            if (!receiving) continue;
            // A code that could not be written is not recorded, or the aspect would list the slot
            // with its old value.
            if (writeSlotCode(*to->item(slot), *receiving, recorder.calibration())) recorder.record(to->item(slot));
        }
        recorder.copyText(from->extendedObject(), sourceCal, to->extendedObject());
        recorder.copyText(from->rateObject(), sourceCal, to->rateObject());
        recorder.copyText(from->byteCountObject(), sourceCal, to->byteCountObject());
        // The identifier may be spread over several options, so it is set as a whole and then each
        // part is recorded.
        if (const CanIdField* field = to->canIdField()) {
            field->setId(from->identifier());
            for (const CanIdPart& part : field->parts()) recorder.record(part.option);
        }
    }
}

}  // namespace

RadioTelemetryPackage buildRadioTelemetryPackage(const Vyn& receiver, const Vyn& vehicle, ICalibration* vehicleCal) {
    RadioTelemetryPackage out;
    // All edits go to this copy, which the package holds; the receiver passed in stays untouched.
    out.definition = new Vyn(receiver);
    Vyn& copy = *out.definition;
    // Must run before channels are added: those of an earlier export would still hold the names,
    // and the new ones would come out as "(CAN1.1)" instead of "(CAN1)".
    const int category = prepareCategory(copy);

    const auto telemetry = buildCanTeleChannels(vehicle, vehicleCal);
    const auto canData = buildCanDataChannels(copy);
    // Channels beyond the shorter of the two lists have no partner and take no part.
    const std::size_t pairs = std::min(telemetry.size(), canData.size());
    for (std::size_t k = 0; k < pairs; ++k) {
        if (!telemetry[k] || !canData[k]) continue;
        const int number = int(k) + 1;
        for (std::size_t j = 0; j < canData[k]->messages.size(); ++j) {
            const CanTeleMessage* message = telemetry[k]->message(int(j) + 1);
            if (!message || !canData[k]->messages[j]) continue;
            // Each message gets a database of its own, which ends with the iteration, so its
            // signals are turned into channels right here.
            qvcore::DbcDatabase scratch;
            const qvcore::DbcMessage* dbc = buildDbcMessage(*message, *scratch.addBus(), number);
            const RadioTelWordMap words(canData[k]->messages[j].get());
            for (const auto& signal : dbc->signals()) addSignalChannel(copy, *signal, words, number, category);
        }
    }

    // The channels were inserted before the CANDATA channels, which the
    // receiver's own set-up then names through their memory only.
    const auto received = buildCanDataChannels(copy);
    out.aspect.identity = copy.identity().empty() ? vorncom::EcuIdentity::fromNameAndVersion(copy.name(), copy.version())
                                                  : copy.identity();
    // The writes go to a calibration made for the copy alone, so the vehicle's values are only
    // read.
    const auto scratch = vorncom::Calibration::create(&copy);
    AspectRecorder recorder(out.aspect, scratch.get());
    for (std::size_t k = 0; k < std::min(telemetry.size(), received.size()); ++k) {
        if (!telemetry[k] || !received[k]) continue;
        const CanTeleChannelModel target(int(k) + 1, copy, scratch.get());
        // A receiver channel without a single message is passed over whole, its speed and rates
        // included.
        const bool any = std::any_of(target.messages().begin(), target.messages().end(),
                                     [](const auto& m) { return m != nullptr; });
        if (any) setReceiverChannel(*telemetry[k], target, *received[k], recorder);
    }
    // The scratch calibration ends with this function, so the definition must not leave with a
    // reference to it.
    copy.setCalibration(nullptr);
    return out;
}

void writeRadioTelemetryAspect(const String& path, const RadioTelemetryAspect& aspect) {
    // The program's own aspect file, so that Open Calibration Aspect...
    // applies the receiver's options.
    vorncom::CalibrationAspect file;
    file.setIdentity(aspect.identity);
    for (const RadioTelemetryAspect::Value& value : aspect.options) {
        auto item = std::make_shared<vorncom::CalibrationAspectItem>();
        item->name = value.name;
        // An item takes lists, but an option here has exactly one value and one text.
        item->values = {value.value};
        item->valueTexts = {value.text};
        file.addItem(vorncom::kObjOption, item);
    }
    file.save(path);
}

RadioTelemetryAspect readRadioTelemetryAspect(const String& path) {
    vorncom::CalibrationAspect file;
    std::vector<String> warnings;
    file.load(path, warnings);
    RadioTelemetryAspect out;
    out.identity = file.identity();
    for (const vorncom::CalibrationAspect::Entry& entry : file.entries()) {
        // Items of other kinds, which an aspect file may also hold, are passed over.
        if (entry.kind != vorncom::kObjOption || !entry.item) continue;
        RadioTelemetryAspect::Value value;
        value.name = entry.name;
        // An item without a value or text still yields its name, with the default in the empty
        // place.
        if (!entry.item->values.empty()) value.value = entry.item->values.front();
        if (!entry.item->valueTexts.empty()) value.text = entry.item->valueTexts.front();
        out.options.push_back(std::move(value));
    }
    return out;
}

bool exportRadioTelemetry(const Vyn& receiver, const Vyn& vehicle, ICalibration* vehicleCal,
                          const String& definitionPath, const String& aspectPath, const vorncom::VynFileData& fileData) {
    try {
        // The package is complete before either path is written to, so an invalid telemetry
        // description leaves no file behind.
        RadioTelemetryPackage package = buildRadioTelemetryPackage(receiver, vehicle, vehicleCal);
        vorncom::writeVynFile(definitionPath, *package.definition, fileData);
        writeRadioTelemetryAspect(aspectPath, package.aspect);
        return true;
    } catch (const vorn::Exception& error) {
        wxLogWarning("Radio telemetry export: %s", wxString(error.message()));
        return false;
    }
}
