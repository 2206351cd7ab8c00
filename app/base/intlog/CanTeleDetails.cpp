// The read-only views of a CAN telemetry channel: the rows of its details
// page, its DBC content, and its set-up files.
#include "app/base/intlog/CanTeleChannelModel.h"
#include "app/base/intlog/CanTeleDbc.h"

#include "app/base/intlog/CanTeleEcuValues.h"
#include "app/base/intlog/CanTeleSupport.h"
#include "app/base/intlog/TeleSlotLayout.h"

#include "ecu/definition/Enumeration.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/RationalFunction.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Translator.h"
#include "framework/core/XmlEntities.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

using vorncom::RationalFunction;
using vorncom::Var;

namespace {

vorn::String numberText(double value) {
    wxString text;
    text.Printf("%g", value);
    return vorn::String(text);
}

TeleInfoRow rowFor(int width, int byteIndex) {
    TeleInfoRow row;
    row.kind = width == 2 ? TeleInfoRow::Word : TeleInfoRow::Byte;
    row.byteIndex = width == 2 ? byteIndex / 2 + 1 : byteIndex + 1;
    return row;
}

vorn::String gainText(int width, int byteIndex) {
    if (width == 2) return vorn::tr("16 Bit");
    return byteIndex % 2 != 0 ? vorn::tr("8 x 1 (lsb)") : vorn::tr("8 x 256 (msb)");
}

TeleInfoRow objectRow(const vorncom::MetaObject& object, int width, int byteIndex, vorncom::ICalibration* cal) {
    TeleInfoRow row = rowFor(width, byteIndex);
    const int elementSize = int(object.dataRef().size);
    RationalFunction scaling = object.scalingFunction(cal).compose(object.ownScalingFunction());
    row.mostSignificant = width < elementSize;
    if (row.mostSignificant)
        scaling = scaling.compose(RationalFunction(std::pow(256.0, elementSize - width), 0.0));
    // The page shows this cell as mark-up: the equation and the enumeration's
    // texts are escaped here.
    vorn::String equation = vorn::escapeHtml(scaling.toText());
    if (const vorncom::Enumeration* list = object.enumeration(cal)) {
        equation += "<br/><table>\r\n";
        for (const vorncom::Enumeration::Entry& entry : list->entries())
            equation += "<tr>\r\n<td>" + vorn::escapeHtml(entry.value.toString(10)) + "</td><td>" +
                        vorn::escapeHtml(entry.text) + "</td></tr>\r\n";
        equation += "</table>\r\n";
    }
    Var lower, upper;
    object.limits(&lower, &upper, cal);
    vorn::String scalar = vorn::tr("{rational}"), offset = vorn::tr("{rational}");
    if (scaling.isLinear()) {
        scalar = numberText(scaling.A().toDouble() / scaling.D().toDouble());
        offset = numberText(scaling.B().toDouble() / scaling.D().toDouble());
    }
    const vorn::String mask = object.mask() == 0 ? vorn::String("-")
                                                 : "0x" + qvcore::hexText(object.mask(), 2 * elementSize);
    row.cells = {object.name(),       object.units(cal),  gainText(width, byteIndex), scalar, offset,
                 lower.toString(10),  upper.toString(10), object.isSigned(cal) ? vorn::tr("Yes") : vorn::tr("No"),
                 mask,                equation};
    return row;
}

}  // namespace

TeleInfoRow CanTeleChannelModel::channelRow(const vorncom::MetaObject& channel, int width, int byteIndex) const {
    vorncom::ICalibration* cal = calibration();
    TeleInfoRow row = objectRow(channel, width, byteIndex, cal);
    std::vector<vorncom::MetaObject*> others;
    qvcore::channelsAtAddress(m_definition, channel.dataRef(), others);
    for (const vorncom::MetaObject* other : others)
        if (other != &channel) row.subRows.push_back(objectRow(*other, width, byteIndex, cal));
    return row;
}

TeleInfoRow CanTeleChannelModel::fixedValueRow(uint64_t raw, int width, int byteIndex) const {
    TeleInfoRow row = rowFor(width, byteIndex);
    // A literal 2-byte code is a fixed byte; any other code names memory
    // that no channel of the definition covers.
    const bool fixed = (raw & 0xFF00) == 0x7F00 && raw <= 0xFFFF;
    row.cells = {fixed ? vorn::fixedSlotName(raw & 0xFF) : "Channel 0x" + qvcore::hexText(raw, raw > 0xFFFF ? 8 : 4)};
    row.cells.resize(10);
    return row;
}

TeleInfoRow CanTeleChannelModel::emptyRow(int byteIndex) const {
    TeleInfoRow row = rowFor(1, byteIndex);
    row.cells = {vorn::tr("EMPTY")};
    row.cells.resize(10);
    return row;
}

bool CanTeleChannelModel::exportDbc(const vorn::String& path) { return exportCanTeleDbc(*this, path); }

std::string dbcSymbol(const vorn::String& text) {
    const wchar_t* const chars = text.wc_str();
    const std::size_t length = std::size_t(text.length());
    std::string out(length, '_');
    for (std::size_t i = 0; i < length; ++i) {
        const wchar_t u = chars[i];
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_') out[i] = char(u);
    }
    return out;
}

namespace {

// The slots of a message with their raw values read once, and the data
// reference each used slot's code names worked out once: a slot's code and
// width read the values of it and its neighbour, each read going through
// the calibration. One is filled again for each message of an export, so
// that its room is made once.
struct SlotValues {
    struct Slot {
        uint64_t raw = 0;
        vorncom::EcuDataRef ref;  // of the code, in a used slot only
        bool used = false;        // an option with a value other than 0
    };
    std::vector<Slot> slots;
    // Room for the objects at one slot's address, kept likewise.
    std::vector<vorncom::MetaObject*> objects;

    void read(const CanTeleMessage& message) {
        slots.assign(std::size_t(std::max(message.size(), 0)), Slot());
        for (int i = 0; i < message.size(); ++i) {
            const vorncom::Option* item = message.item(i);
            if (!item) continue;
            Slot& slot = slots[std::size_t(i)];
            slot.raw = message.rawAt(i);
            slot.used = slot.raw != 0;
            if (slot.used)
                slot.ref = vorncom::EcuComCode::fromForm(uint32_t(slot.raw), int(item->dataRef().size)).toDataRef();
        }
    }
    int size() const { return int(slots.size()); }
    bool used(int i) const { return slots[std::size_t(i)].used; }
    // The data reference of a used slot's code.
    const vorncom::EcuDataRef& ref(int i) const { return slots[std::size_t(i)].ref; }
    // As CanTeleMessage::itemWidth, for a used slot.
    int width(int i) const {
        if (i % 2 != 0 || ref(i).size != 2) return 1;
        const int next = i + 1;
        if (next >= size() || !used(next) || ref(next).address == vorncom::kNoEcuAddress) return 2;
        return 1;
    }
};

// The signal attributes' definitions, looked up once per export (in this
// order, which is the order the file declares them in) when the first
// signal needs them.
struct SignalAttributeDefinitions {
    qvcore::DbcAttributeDefinition *name, *units, *description, *format, *floatOutput;
    explicit SignalAttributeDefinitions(qvcore::DbcDatabase& database) {
        auto text = [&](const char* key) {
            return database.attributeDefinition(key, qvcore::DbcObjectKind::Signal, qvcore::CanDbAttributeValue::Text);
        };
        name = text("vorn_name");
        units = text("vorn_units");
        description = text("vorn_description");
        format = text("vorn_format");
        floatOutput = database.attributeDefinition("vorn_is_float_output", qvcore::DbcObjectKind::Signal,
                                                   qvcore::CanDbAttributeValue::Integer);
    }
};

// The text's characters up to its first NUL when all of them are ASCII
// (the usual case): each then stands for its byte in UTF-8 and Latin-1
// alike. False, leaving out alone, at a character beyond ASCII; afterNul
// says whether one after the first NUL counts.
bool asciiText(const vorn::String& value, bool afterNul, std::string& out) {
    const wchar_t* const chars = value.wc_str();
    const std::size_t length = std::size_t(value.length());
    std::size_t end = length;
    for (std::size_t i = 0; i < length; ++i) {
        const wchar_t u = chars[i];
        if (u == 0 && end == length) {
            end = i;
            if (!afterNul) break;
        }
        if (std::make_unsigned_t<wchar_t>(u) >= 0x80) return false;
    }
    out.assign(end, '\0');
    for (std::size_t i = 0; i < end; ++i) out[i] = char(chars[i]);
    return true;
}

// The Latin-1 of a text as the converted buffer gives it (up to its first
// NUL; empty when a character has no Latin-1 byte).
std::string latin1Of(const vorn::String& value) {
    std::string out;
    if (!asciiText(value, true, out)) out = std::string(value.mb_str(wxConvISO8859_1));
    return out;
}

// The attribute's text is the UTF-8 of the value up to its first NUL, as
// the converted buffer gives it, made in the attribute value itself.
void setTextAttribute(qvcore::DbcSignal& signal, qvcore::DbcAttributeDefinition* definition,
                      const vorn::String& value) {
    qvcore::CanDbAttributeValue& text = signal.attributes.valueFor(definition);
    text.kind = qvcore::CanDbAttributeValue::Text;
    text.setInteger(0);
    if (!asciiText(value, false, text.text)) text.text = std::string(value.utf8_str());
}

// Adds the signal of one ECU object in the slot group that starts at the
// byte firstByte, width bytes wide.
void addObjectSignal(qvcore::DbcMessage& out, const vorncom::MetaObject& object, int firstByte, int width,
                     bool lsbFirst, const SignalAttributeDefinitions& attributes, vorncom::ICalibration* cal) {
    qvcore::DbcSignal& signal = *out.addSignal();
    const vorn::String name = object.name();
    const vorn::String units = object.units(cal);
    vorn::String format;
    object.formatString(format, cal);
    signal.attributes.reserve(5);
    setTextAttribute(signal, attributes.name, name);
    setTextAttribute(signal, attributes.units, units);
    setTextAttribute(signal, attributes.description, object.text(1, cal));
    setTextAttribute(signal, attributes.format, format);
    // Float output is not carried by telemetry: the flag is always 0.
    signal.attributes.set(attributes.floatOutput, qvcore::CanDbAttributeValue(int64_t(0)));
    signal.name = dbcSymbol(name);
    signal.unit = latin1Of(units);
    signal.flags = uint8_t((lsbFirst ? 0 : qvcore::CanDbSignal::BigEndian) |
                           (object.isSigned(cal) ? qvcore::CanDbSignal::Signed : 0));
    signal.valueType = !object.isFloatingPoint(cal) ? qvcore::CanDbSignal::IntegerValue
                       : width == 8                 ? qvcore::CanDbSignal::DoubleValue
                                                    : qvcore::CanDbSignal::FloatValue;
    double factor = 1, offset = 0;
    const RationalFunction scaling = object.scalingFunction(cal).compose(object.ownScalingFunction());
    if (scaling.isLinear() && scaling.D().toDouble() != 0) {
        factor = scaling.A().toDouble() / scaling.D().toDouble();
        offset = scaling.B().toDouble() / scaling.D().toDouble();
    }
    Var lower, upper;
    object.limits(&lower, &upper, cal);
    const int elementSize = int(object.dataRef().size);
    uint64_t mask = object.mask();
    // A slot narrower than the value carries its low bytes when sent least
    // significant first, else its high ones.
    if (width < elementSize && !lsbFirst) {
        factor *= std::pow(256.0, elementSize - width);
        mask >>= 8 * (elementSize - width);
    }
    if (mask != 0) mask &= width >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * width)) - 1;
    signal.factor = factor;
    signal.offset = offset;
    signal.minimum = lower.toDouble();
    signal.maximum = upper.toDouble();
    int shift = 0;
    if (mask != 0) {
        shift = std::countr_zero(mask);
        signal.length = uint16_t(63 - std::countl_zero(mask) - shift + 1);
        signal.factor *= std::ldexp(1.0, shift);
        if (std::fabs(signal.factor - 1.0) < 1e-12) signal.factor = 1.0;
    } else {
        signal.length = uint16_t(width * 8);
    }
    signal.startBit =
        uint16_t(lsbFirst ? firstByte * 8 + shift : firstByte * 8 + ((shift + signal.length - 1) & 7));
    if (const vorncom::Enumeration* list = object.enumeration(cal)) {
        for (const vorncom::Enumeration::Entry& entry : list->entries()) {
            const Var raw = object.rawFromReal(entry.value, vorncom::SiteIndex::empty(), cal);
            signal.valueDescriptions[int64_t(raw.payload() >> shift)] = std::string(entry.text.utf8_str());
        }
    }
}

// buildDbcMessage with the message's identifier read already.
qvcore::DbcMessage* buildMessage(const CanTeleMessage& message, uint32_t identifier, qvcore::DbcBus& bus, int channel,
                                 const qvcore::ChannelAddressIndex* channels,
                                 std::optional<SignalAttributeDefinitions>& attributes, SlotValues& slots) {
    qvcore::DbcMessage* out = bus.addMessage();
    // "CTele" N "_M" M: letters and digits only, a symbol as it stands.
    std::string name = "CTele";
    name += std::to_string(channel);
    name += "_M";
    name += std::to_string(message.number());
    out->setName(name);
    uint32_t id = identifier;
    if (message.isExtended()) id |= qvcore::DbcMessage::kExtendedFlag;
    out->setId(id);
    // A classic CAN frame holds at most 8 bytes, whatever the option says.
    out->setSize(uint16_t(message.byteCountObject() ? std::clamp(message.byteCount(), 0, 8) : 8));
    qvcore::DbcDatabase& database = *bus.database();
    const vorncom::Vyn& definition = message.definition();
    vorncom::ICalibration* cal = message.calibration();
    slots.read(message);
    out->reserveSignals(std::size_t(slots.size()));
    std::vector<vorncom::MetaObject*>& objects = slots.objects;
    for (int i = 0; i < slots.size(); ++i) {
        if (!slots.used(i)) continue;
        const vorncom::EcuDataRef& ref = slots.ref(i);
        if (ref.address == vorncom::kNoEcuAddress) continue;
        objects.clear();
        qvcore::channelsAtAddress(definition, channels, ref, objects);
        if (objects.empty()) continue;
        const int width = slots.width(i);
        // Without byte-order options a value goes in the definition's order.
        const bool lsbFirst = message.hasByteOrder() ? message.isLsb(i) : !definition.isBigEndian();
        if (!attributes) attributes.emplace(database);
        for (const vorncom::MetaObject* object : objects)
            addObjectSignal(*out, *object, i, width, lsbFirst, *attributes, cal);
    }
    return out;
}

}  // namespace

qvcore::DbcMessage* buildDbcMessage(const CanTeleMessage& message, qvcore::DbcBus& bus, int channel,
                                    const qvcore::ChannelAddressIndex* channels) {
    std::optional<SignalAttributeDefinitions> attributes;
    SlotValues slots;
    return buildMessage(message, message.identifier(), bus, channel, channels, attributes, slots);
}

bool exportCanTeleDbc(const CanTeleChannelModel& channel, const vorn::String& path) {
    qvcore::DbcDatabase database;
    qvcore::DbcBus& bus = *database.addBus();
    const std::string node = dbcSymbol(channel.definition().name());
    const vorn::String suffix = vorn::String("CTele%0").arg(channel.number());
    bus.setName(dbcSymbol(channel.definition().name() + "_" + suffix));
    bus.addNodeNames({node});
    const qvcore::ChannelAddressIndex channels(channel.definition());
    std::optional<SignalAttributeDefinitions> attributes;
    SlotValues slots;
    for (const auto& entry : channel.messages()) {
        const auto* message = static_cast<const CanTeleMessage*>(entry.get());
        if (!message) continue;
        const uint32_t identifier = message->identifier();
        if (identifier == 0 && message->byteCount() == 0) continue;
        qvcore::DbcMessage* out =
            buildMessage(*message, identifier, bus, channel.number(), &channels, attributes, slots);
        out->setTransmitter(node);
        if (const vorncom::MetaObject* rate = message->rateObject())
            out->setCycleTime(int64_t(rate->realFromRaw(rate->getRaw(vorncom::SiteIndex::empty(), nullptr,
                                                                      channel.calibration()),
                                                        vorncom::SiteIndex::empty(), channel.calibration())
                                          .toDouble()));
    }
    return database.writeFile(path);
}

