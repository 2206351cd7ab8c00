// The read-only views of a CAN telemetry channel: the rows of its details
// page, its DBC content, and its set-up files.
#include "app/logging/internal/base/CanTeleChannelModel.h"
#include "app/logging/internal/base/CanTeleDbc.h"

#include "app/logging/internal/base/CanTeleEcuValues.h"
#include "app/logging/internal/base/CanTeleSupport.h"
#include "app/logging/internal/base/TeleSlotLayout.h"

#include "ecu/definition/Enumeration.h"
#include "ecu/definition/MetaObject.h"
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

using vorncom::RationalFunction;
using vorncom::Var;

namespace {

// %g keeps six significant digits, so 0.1234567 shows as 0.123457.
vorn::String numberText(double value) {
    wxString text;
    text.Printf("%g", value);
    return vorn::String(text);
}

// Turns a zero-based byte index into the one-based number shown. Index 2 is Word 2 for a two-byte
// slot (2 / 2 + 1) but Byte 3 for a single byte.
TeleInfoRow rowFor(int width, int byteIndex) {
    TeleInfoRow row;
    row.kind = width == 2 ? TeleInfoRow::Word : TeleInfoRow::Byte;
    row.byteIndex = width == 2 ? byteIndex / 2 + 1 : byteIndex + 1;
    return row;
}

// A single byte at an odd index is labelled as the low half of a word, one at an even index as the
// high half.
vorn::String gainText(int width, int byteIndex) {
    if (width == 2) return vorn::tr("16 Bit");
    return byteIndex % 2 != 0 ? vorn::tr("8 x 1 (lsb)") : vorn::tr("8 x 256 (msb)");
}

// Builds one table row for an object seen through a slot of the given width. The slot may be
// narrower than the object's own value, in which case the shown scaling is adjusted to the slot.
TeleInfoRow objectRow(const vorncom::MetaObject& object, int width, int byteIndex, vorncom::ICalibration* cal) {
    TeleInfoRow row = rowFor(width, byteIndex);
    const int elementSize = int(object.dataRef().size);
    RationalFunction scaling = object.scalingFunction(cal).compose(object.ownScalingFunction());
    // A narrower slot is taken to hold the value's high bytes, so one count in it is worth 256 for
    // each byte left out: a 4-byte value in a 2-byte slot gets a gain of 65536.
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
    // Stays as the shown text when the scaling is not linear, since no single scalar and offset
    // describe it.
    vorn::String scalar = vorn::tr("{rational}"), offset = vorn::tr("{rational}");
    if (scaling.isLinear()) {
        // The common denominator D divides both terms: A = 1, B = -40, D = 2 shows a scalar of 0.5
        // and an offset of -20.
        scalar = numberText(scaling.A().toDouble() / scaling.D().toDouble());
        offset = numberText(scaling.B().toDouble() / scaling.D().toDouble());
    }
    // Two hex digits per byte of the full value, not of the slot, so a 2-byte object shows four
    // digits. A zero mask means none is set.
    const vorn::String mask = object.mask() == 0 ? vorn::String("-")
                                                 : "0x" + qvcore::hexText(object.mask(), 2 * elementSize);
    // These ten cells must stay in the order of the headings in renderTeleInfoHtml(), which come
    // after the row's own Byte or Word label.
    row.cells = {object.name(),       object.units(cal),  gainText(width, byteIndex), scalar, offset,
                 lower.toString(10),  upper.toString(10), object.isSigned(cal) ? vorn::tr("Yes") : vorn::tr("No"),
                 mask,                equation};
    return row;
}

}  // namespace

// The channel asked for makes the main row. Other channels of the definition at the same address
// follow as sub-rows, computed for the same slot.
TeleInfoRow CanTeleChannelModel::channelRow(const vorncom::MetaObject& channel, int width, int byteIndex) const {
    vorncom::ICalibration* cal = calibration();
    TeleInfoRow row = objectRow(channel, width, byteIndex, cal);
    std::vector<vorncom::MetaObject*> others;
    qvcore::channelsAtAddress(m_definition, channel.dataRef(), others);
    // The lookup can return the channel itself, so it is left out by comparing pointers.
    for (const vorncom::MetaObject* other : others)
        if (other != &channel) row.subRows.push_back(objectRow(*other, width, byteIndex, cal));
    return row;
}

TeleInfoRow CanTeleChannelModel::fixedValueRow(uint64_t raw, int width, int byteIndex) const {
    TeleInfoRow row = rowFor(width, byteIndex);
    // A literal 2-byte code is a fixed byte; any other code names memory
    // that no channel of the definition covers.
    const bool fixed = (raw & 0xFF00) == 0x7F00 && raw <= 0xFFFF;
    // 0x7F12 is a fixed byte named from its low part, 0x12. 0x17F12 has the same second byte but
    // exceeds 0xFFFF, so it shows as a channel with eight hex digits.
    row.cells = {fixed ? vorn::fixedSlotName(raw & 0xFF) : "Channel 0x" + qvcore::hexText(raw, raw > 0xFFFF ? 8 : 4)};
    // Pads with blank cells so that the row fills all columns like an object's row.
    row.cells.resize(10);
    return row;
}

// An empty slot is shown byte by byte, so the row is a Byte row whatever lies around it.
TeleInfoRow CanTeleChannelModel::emptyRow(int byteIndex) const {
    TeleInfoRow row = rowFor(1, byteIndex);
    row.cells = {vorn::tr("EMPTY")};
    row.cells.resize(10);
    return row;
}

bool CanTeleChannelModel::exportDbc(const vorn::String& path) { return exportCanTeleDbc(*this, path); }

// Replaces each character outside ASCII letters, digits and underscore by one underscore, so the
// length is kept: "Engine Speed (rpm)" becomes "Engine_Speed__rpm_".
std::string dbcSymbol(const vorn::String& text) {
    std::string out;
    for (wxUniChar c : text) {
        const auto u = c.GetValue();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        out += keep ? char(u) : '_';
    }
    return out;
}

namespace {

// One ECU object as a message's slot carries it.
struct SignalDescription {
    const vorncom::MetaObject* object = nullptr;
    vorn::String name, units, description, format;
    bool floatOutput = false, floating = false, isSigned = false;
    // The slot group: its first byte, its size and whether its value is
    // sent least significant byte first.
    int firstByte = 0, size = 1;
    bool lsbFirst = false;
    // The defaults leave a value unscaled; they remain when the object's scaling is not linear.
    double factor = 1, offset = 0, minimum = 0, maximum = 0;
    // Relative to the slot once signalsOf() has adjusted it; zero means that the whole slot is the
    // value.
    uint64_t mask = 0;
};

// Walks the message's slots and describes every object found at each slot's address. Several
// objects at one address give several signals over the same bytes, and a slot with no object gives
// none.
std::vector<SignalDescription> signalsOf(const CanTeleMessage& message, const qvcore::ChannelAddressIndex* index) {
    std::vector<SignalDescription> out;
    const vorncom::Vyn& definition = message.definition();
    vorncom::ICalibration* cal = message.calibration();
    for (int i = 0; i < message.size(); ++i) {
        // Unassigned slots and zero codes carry nothing to describe.
        if (!message.item(i) || message.rawAt(i) == 0) continue;
        const vorncom::EcuDataRef ref = message.codeAt(i).toDataRef();
        // A code without an ECU address, such as a fixed byte, cannot match a channel.
        if (ref.address == vorncom::kNoEcuAddress) continue;
        std::vector<vorncom::MetaObject*> objects;
        qvcore::channelsAtAddress(definition, index, ref, objects);
        const int width = message.itemWidth(i);
        // Without byte-order options a value goes in the definition's order.
        const bool lsbFirst = message.hasByteOrder() ? message.isLsb(i) : !definition.isBigEndian();
        for (const vorncom::MetaObject* object : objects) {
            SignalDescription d;
            d.object = object;
            d.name = object->name();
            d.units = object->units(cal);
            d.description = object->text(1, cal);
            object->formatString(d.format, cal);
            d.floating = object->isFloatingPoint(cal);
            d.isSigned = object->isSigned(cal);
            d.firstByte = i;
            d.size = width;
            d.lsbFirst = lsbFirst;
            const RationalFunction scaling = object->scalingFunction(cal).compose(object->ownScalingFunction());
            // Needs a non-zero D because both terms are divided by it; otherwise factor 1 and
            // offset 0 stand.
            if (scaling.isLinear() && scaling.D().toDouble() != 0) {
                d.factor = scaling.A().toDouble() / scaling.D().toDouble();
                d.offset = scaling.B().toDouble() / scaling.D().toDouble();
            }
            Var lower, upper;
            object->limits(&lower, &upper, cal);
            d.minimum = lower.toDouble();
            d.maximum = upper.toDouble();
            const int elementSize = int(object->dataRef().size);
            uint64_t mask = object->mask();
            // A slot narrower than the value carries its low bytes when sent
            // least significant first, else its high ones.
            if (width < elementSize && !lsbFirst) {
                // For a 4-byte value in a 2-byte slot the factor grows by 65536 and a mask of
                // 0xFFFF0000 moves down to 0xFFFF, so both now refer to the bits actually sent.
                d.factor *= std::pow(256.0, elementSize - width);
                mask >>= 8 * (elementSize - width);
            }
            // Cuts the mask to the slot, for instance to 0xFFFF for two bytes. Eight bytes are
            // handled apart because shifting a 64-bit value by 64 is undefined.
            if (mask != 0) mask &= width >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * width)) - 1;
            d.mask = mask;
            out.push_back(std::move(d));
        }
    }
    return out;
}

// The signal attributes' definitions, looked up once per message (in this
// order, which is the order the file declares them in) when the first
// signal needs them.
struct SignalAttributeDefinitions {
    // Owned by the database, which must outlive this struct.
    qvcore::DbcAttributeDefinition *name, *units, *description, *format, *floatOutput;
    explicit SignalAttributeDefinitions(qvcore::DbcDatabase& database) {
        auto text = [&](const char* key) {
            // Returns the existing definition when the name is already known, so later messages
            // share those made for the first.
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

// The UTF-8 of a text up to its first NUL, as the converted buffer gives
// it; plain ASCII, the usual case, is copied as it is.
std::string utf8Of(const vorn::String& value) {
    std::string out;
    out.reserve(std::size_t(value.length()));
    for (wxUniChar c : value) {
        const auto u = c.GetValue();
        if (u == 0) break;
        // The first non-ASCII character discards the partial copy and converts the whole text
        // afresh, so nothing is doubled.
        if (u >= 0x80) return std::string(value.utf8_str());
        out += char(u);
    }
    return out;
}

void setTextAttribute(qvcore::DbcSignal& signal, qvcore::DbcAttributeDefinition* definition,
                      const vorn::String& value) {
    signal.attributes.set(definition, qvcore::CanDbAttributeValue(utf8Of(value)));
}

}  // namespace

// Adds one message to the bus and fills it from the telemetry message and its slots. The bus owns
// the result; the returned pointer lets the caller add the transmitter and cycle time.
qvcore::DbcMessage* buildDbcMessage(const CanTeleMessage& message, qvcore::DbcBus& bus, int channel,
                                    const qvcore::ChannelAddressIndex* channels) {
    qvcore::DbcMessage* out = bus.addMessage();
    const vorn::String name = vorn::String("CTele%0_M%1").arg(channel).arg(message.number());
    out->setName(dbcSymbol(name));
    uint32_t id = message.identifier();
    // The flag travels inside the identifier, which is how the file tells extended from standard
    // frames.
    if (message.isExtended()) id |= qvcore::DbcMessage::kExtendedFlag;
    out->setId(id);
    // A classic CAN frame holds at most 8 bytes, whatever the option says.
    out->setSize(uint16_t(message.byteCountObject() ? std::clamp(message.byteCount(), 0, 8) : 8));
    qvcore::DbcDatabase& database = *bus.database();
    vorncom::ICalibration* cal = message.calibration();
    std::optional<SignalAttributeDefinitions> attributes;
    for (const SignalDescription& d : signalsOf(message, channels)) {
        qvcore::DbcSignal& signal = *out->addSignal();
        // Made on the first signal only, so an export without signals declares no signal
        // attributes.
        if (!attributes) attributes.emplace(database);
        setTextAttribute(signal, attributes->name, d.name);
        setTextAttribute(signal, attributes->units, d.units);
        setTextAttribute(signal, attributes->description, d.description);
        setTextAttribute(signal, attributes->format, d.format);
        signal.attributes.set(attributes->floatOutput, qvcore::CanDbAttributeValue(int64_t(d.floatOutput ? 1 : 0)));
        signal.name = dbcSymbol(d.name);
        // The unit goes out as ISO 8859-1, unlike the attributes above, which are UTF-8.
        signal.unit = std::string(d.units.mb_str(wxConvISO8859_1));
        signal.flags = uint8_t((d.lsbFirst ? 0 : qvcore::CanDbSignal::BigEndian) |
                               (d.isSigned ? qvcore::CanDbSignal::Signed : 0));
        // Only an eight-byte floating-point slot is declared double; other floating-point slots
        // are declared float.
        signal.valueType = !d.floating ? qvcore::CanDbSignal::IntegerValue
                           : d.size == 8 ? qvcore::CanDbSignal::DoubleValue
                                         : qvcore::CanDbSignal::FloatValue;
        signal.factor = d.factor;
        signal.offset = d.offset;
        signal.minimum = d.minimum;
        signal.maximum = d.maximum;
        int shift = 0;
        if (d.mask != 0) {
            // The lowest set bit gives the shift and the span up to the highest gives the length.
            // Mask 0x0FF0 has 4 trailing and 52 leading zeros, so the shift is 4 and the length 63
            // - 52 - 4 + 1 = 8.
            shift = std::countr_zero(d.mask);
            signal.length = uint16_t(63 - std::countl_zero(d.mask) - shift + 1);
            // Reading the field without its low bits divides it by 2^shift, so the factor makes up
            // for that: a shift of 4 multiplies it by 16.
            signal.factor *= std::ldexp(1.0, shift);
            // Snaps rounding residue to exactly 1, which the writer then prints as a plain 1 and
            // not as a long fraction.
            if (std::fabs(signal.factor - 1.0) < 1e-12) signal.factor = 1.0;
        } else {
            signal.length = uint16_t(d.size * 8);
        }
        // Without a mask, a 16-bit signal at byte 2 starts at bit 16 when sent low byte first.
        // Sent high byte first it starts at 16 + (15 & 7) = 23, the top bit of its first byte.
        signal.startBit = uint16_t(d.lsbFirst ? d.firstByte * 8 + shift
                                              : d.firstByte * 8 + ((shift + signal.length - 1) & 7));
        if (const vorncom::Enumeration* list = d.object->enumeration(cal)) {
            for (const vorncom::Enumeration::Entry& entry : list->entries()) {
                const Var raw = d.object->rawFromReal(entry.value, vorncom::SiteIndex::empty(), cal);
                // The key drops the same low bits as the signal: raw 0x30 with a shift of 4 is
                // listed as 3.
                signal.valueDescriptions[int64_t(raw.payload() >> shift)] = std::string(entry.text.utf8_str());
            }
        }
    }
    return out;
}

// Builds a database with one bus and one node, both named after the definition, adds the channel's
// messages and writes the file. The result is false when the file cannot be written.
bool exportCanTeleDbc(const CanTeleChannelModel& channel, const vorn::String& path) {
    qvcore::DbcDatabase database;
    qvcore::DbcBus& bus = *database.addBus();
    const std::string node = dbcSymbol(channel.definition().name());
    const vorn::String suffix = vorn::String("CTele%0").arg(channel.number());
    bus.setName(dbcSymbol(channel.definition().name() + "_" + suffix));
    bus.addNodeNames({node});
    // Built once and shared by every message, so addresses are not indexed anew for each.
    const qvcore::ChannelAddressIndex channels(channel.definition());
    for (const auto& entry : channel.messages()) {
        const auto* message = static_cast<const CanTeleMessage*>(entry.get());
        // A message with neither an identifier nor a byte count is treated as not set up. Either
        // one alone is enough to export it.
        if (!message || (message->identifier() == 0 && message->byteCount() == 0)) continue;
        qvcore::DbcMessage* out = buildDbcMessage(*message, bus, channel.number(), &channels);
        // Also registers the message with the bus's node of that name.
        out->setTransmitter(node);
        // The rate's converted value is truncated to a whole number. Without a rate object no
        // cycle time is set, and the writer then falls back to 0.
        if (const vorncom::MetaObject* rate = message->rateObject())
            out->setCycleTime(int64_t(rate->realFromRaw(rate->getRaw(vorncom::SiteIndex::empty(), nullptr,
                                                                      channel.calibration()),
                                                        vorncom::SiteIndex::empty(), channel.calibration())
                                          .toDouble()));
    }
    return database.writeFile(path);
}

