// CAN telemetry set-up files: one channel as a document of the tree data
// store, in the item kinds and value ids of the data logger set-ups.
#include "app/base/intlog/CanTeleSetupFile.h"

#include "app/base/intlog/CanTeleChannelModel.h"
#include "app/base/intlog/CanTeleEcuValues.h"

#include "ecu/definition/Enumeration.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/RationalFunction.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/base/Corvane5.h"
#include "framework/core/Translator.h"

#include <cmath>
#include <cwctype>
#include <map>
#include <optional>
#include <stdexcept>

using vorncom::EcuComCode;
using vorncom::SiteIndex;
using vorncom::Var;

namespace {

constexpr uint16_t kCtsChannelTid = 198, kCtsSlotTid = 100, kCtsLinearTid = 101, kCtsRationalTid = 288, kCtsObjectTid = 107,
                   kCtsMessageTid = 122;
// Export and import share these ids, so a change must suit both. Some serve several item kinds:
// kCtsRate and kCtsEnable stand on the channel item and on message items, kCtsCode and
// kCtsCodeSize on slot and object items.
constexpr int kCtsName = 1002, kCtsUnits = 1004, kCtsMinimum = 1005, kCtsMaximum = 1006, kCtsSigned = 1009, kCtsOneByte = 1010,
              kCtsMask16 = 1048, kCtsMask64 = 13500, kCtsByteOrder = 6045, kCtsValueType = 6050, kCtsCodeSize = 6062,
              kCtsSlotIndex = 8000, kCtsCode = 10030, kCtsStandardId = 1124, kCtsExtendedId = 1144, kCtsBytesUsed = 1090,
              kCtsSpeed = 10013, kCtsBitRate = 12003, kCtsRate = 1150, kCtsEnable = 1097, kCtsBytes = 1041;
constexpr int kCtsSlotReference = 1, kCtsScalingReference = 65;
// The frame-bytes value is a uint8_t with one bit for each byte, so slot indexes 0 to 7 are all it
// can name.
constexpr int kCtsFrameBytes = 8;

// An absent object reads as 0, so where absence matters the caller has to test for the object
// first, as the export does.
double ctsValueOf(const vorncom::MetaObject* object, vorncom::ICalibration* cal) {
    if (!object) return 0;
    return object->realFromRaw(object->getRaw(SiteIndex::empty(), nullptr, cal), SiteIndex::empty(), cal).toDouble();
}

// The counterpart of ctsValueOf: the real value goes through the object's conversion to a raw one.
// An absent object is passed over, which lets the import call this without testing each object.
bool ctsSetValue(const vorncom::MetaObject* object, double value, vorncom::ICalibration* cal) {
    if (!object) return false;
    return object->setRaw(object->rawFromReal(Var(value), SiteIndex::empty(), cal), SiteIndex::empty(), 2, cal);
}

vorn::String ctsTextOf(const vorncom::MetaObject* object, vorncom::ICalibration* cal) {
    vorn::String out;
    if (object) object->rawToText(out, object->getRaw(SiteIndex::empty(), nullptr, cal), SiteIndex::empty(), -1, cal);
    return out;
}

// Throwing ends the export at once, before the save at its end is reached.
void ctsCheck(bool ok, const char* what) {
    if (!ok) throw vorn::Exception(vorn::String("Failed to write the CAN telemetry set-up: ") + what);
}

// The type of value decides how many bytes are stored, so callers cast to the exact width wanted:
// uint16_t(i) stores 2 bytes, a plain int would store sizeof(int).
template <class T>
void ctsPut(Corvane5::Item& item, int vid, T value, const char* what) {
    ctsCheck(item.setValue(vid, &value, uint32_t(sizeof value)), what);
}

// The slot a frame-bytes mask names.
int ctsSlotOfBytes(uint8_t bytes) {
    // The two-bit masks 3, 12, 48 and 192 are words that start at slots 0, 2, 4 and 6. A pair that
    // starts at an odd byte, such as 6, and an empty mask give -1.
    switch (bytes) {
    case 1: case 3: return 0;
    case 2: return 1;
    case 4: case 12: return 2;
    case 8: return 3;
    case 16: case 48: return 4;
    case 32: return 5;
    case 64: case 192: return 6;
    case 128: return 7;
    default: return -1;
    }
}

// Whether a slot option of this element size holds a comm code in a form of
// its own (the 16-, 24- or 32-bit form).
bool ctsHasCodeForm(int elementSize) { return elementSize >= 2 && elementSize <= 4; }

// What the file keeps of a slot option: its raw value as it stands, which
// for an option of 2, 3 or 4 bytes is its code in that option's form with
// every bit the option holds (also those the code does not read, bits 14
// and 15 of the 16-bit form). A value wider than the file's 4 bytes has no
// place there.
uint32_t ctsStoredCode(uint64_t raw, int messageNumber, int slot) {
    // Only an option wider than 4 bytes can get here, for example an 8-byte one that holds
    // 0x100000000. Cutting the value down would store a different one, so the export stops
    // instead.
    if (raw > 0xFFFFFFFFu)
        throw InvalidCTeleSetup(vorn::tr("Cannot export message %1: the value of byte %2 does not fit in the file")
                                    .arg(messageNumber)
                                    .arg(slot + 1));
    return uint32_t(raw);
}

// The message index of a slot item's name "CAN" N ...; none without one.
std::optional<int> ctsMessageIndexOf(const vorn::String& name) {
    const std::wstring text = name.ToStdWstring();
    if (text.size() < 4 || text.compare(0, 3, L"CAN") != 0) return std::nullopt;
    int n = 0;
    std::size_t i = 3;
    // The limit on n keeps the number from overflowing: it stops growing once it reaches 1000, so
    // "CAN12345" gives 1234. "CAN12 Byte3" gives 12, and "CAN Byte3" has no digit after the prefix
    // and gives none.
    for (; i < text.size() && std::iswdigit(text[i]) && n < 1000; ++i) n = n * 10 + (text[i] - L'0');
    if (i == 3) return std::nullopt;
    return n;
}

void ctsWriteScaling(Corvane5::Item& item, const vorncom::MetaObject& object, int width, int codeSize, bool lsb,
                  vorncom::ICalibration* cal) {
    Var lower, upper;
    object.limits(&lower, &upper, cal);
    ctsPut(item, kCtsMinimum, lower.toDouble(), "minimum");
    ctsPut(item, kCtsMaximum, upper.toDouble(), "maximum");
    ctsPut(item, kCtsSigned, uint8_t(object.isSigned(cal) ? 1 : 0), "signed flag");
    // An object without a mask gets neither mask value.
    if (uint64_t mask = object.mask()) {
        // A slot narrower than the code holds the high bytes when the order is not LSB first, so
        // the mask moves down to match. With width 1, codeSize 2 and mask 0xFF00 the shift is 8
        // and 0x00FF is stored.
        if (!lsb && width < codeSize) mask >>= 8 * (codeSize - width);
        ctsPut(item, kCtsMask16, uint16_t(mask), "mask");
        ctsPut(item, kCtsMask64, mask, "mask");
    }
    // The same composition decides in exportCanTeleChannel whether the item is of the linear or
    // the rational kind, so the two must stay alike.
    object.scalingFunction(cal).compose(object.ownScalingFunction()).writeCorvane(item);
    ctsPut(item, kCtsOneByte, uint8_t(codeSize == 1 ? 1 : 0), "size flag");
    if (lsb && codeSize != 1) ctsPut(item, kCtsByteOrder, uint8_t(1), "byte order");
}

}  // namespace

// Splits the text into a leading number and a unit: "500 kHz" gives 500000 and "1 MHz" gives
// 1000000. Any other unit, or none, leaves the number as it is. A text that does not start with a
// digit or a point gives none, which is how entries that name no speed are told apart.
std::optional<double> parseCanSpeed(const vorn::String& text) {
    const std::wstring s = text.ToStdWstring();
    std::size_t end = 0;
    while (end < s.size() && (std::iswdigit(s[end]) || s[end] == L'.')) ++end;
    if (end == 0) return std::nullopt;
    double number = 0;
    try {
        // A run such as "." passes the scan above but is no number; stod then throws, and the text
        // counts as having no speed.
        number = std::stod(s.substr(0, end));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    wxString unit(s.substr(end));
    unit.Trim().Trim(false);
    unit.MakeLower();
    if (unit == "mhz") return number * 1000000;
    if (unit == "khz") return number * 1000;
    return number;
}

// Builds the whole document in memory: the channel item with its settings, then the slots with
// their objects and scalings, then one item for each message. The file is saved in the last step,
// so an exception on the way means no save is attempted.
void exportCanTeleChannel(const CanTeleChannelModel& channel, const vorn::String& path) {
    const vorncom::Vyn& definition = channel.definition();
    vorncom::ICalibration* cal = channel.calibration();
    Corvane5::LegacySession session;
    Corvane5::Item top = session.root().appendChild(kCtsChannelTid);
    ctsCheck(!top.isNull() && top.setVersion("00V01"), "channel item");
    if (const vorncom::MetaObject* speed = channel.speedObject())
        if (const std::optional<double> hz = parseCanSpeed(ctsTextOf(speed, cal)))
            ctsPut(top, kCtsSpeed, int32_t(*hz), "speed");
    if (channel.bitRateObject()) ctsPut(top, kCtsBitRate, ctsValueOf(channel.bitRateObject(), cal), "bit rate");
    if (channel.rateObject()) ctsPut(top, kCtsRate, ctsValueOf(channel.rateObject(), cal), "rate");
    if (channel.enableObject()) ctsPut(top, kCtsEnable, uint8_t(ctsValueOf(channel.enableObject(), cal) != 0), "enable");

    // Built once, because the loop below looks up an address for nearly each used slot.
    const qvcore::ChannelAddressIndex channels(definition);
    const auto& messages = channel.messages();
    for (std::size_t m = 0; m < messages.size(); ++m) {
        const auto* message = static_cast<const CanTeleMessage*>(messages[m].get());
        if (!message) continue;
        for (int i = 0; i < message->size(); ++i) {
            const vorncom::Option* option = message->item(i);
            // Slots that hold 0 are left out. The import gives 0 to a slot the file lacks,
            // provided the message has another slot in the file; a message without any leaves its
            // options alone there.
            if (!option || message->rawAt(i) == 0) continue;
            const EcuComCode code = message->codeAt(i);
            const vorncom::EcuDataRef ref = code.toDataRef();
            if (ref.size > 2) throw InvalidCTeleSetup(vorn::tr("Cannot export values larger than 2 bytes"));
            // The file names a slot's bytes as a mask of the 8 bytes of a
            // classic CAN frame: a slot past them has no place there.
            if (i >= kCtsFrameBytes)
                throw InvalidCTeleSetup(vorn::tr("Cannot export message %1: byte %2 lies past the 8 bytes of a CAN message")
                                            .arg(message->number())
                                            .arg(i + 1));
            const int width = message->itemWidth(i);
            const bool lsb = message->isLsb(i);
            uint8_t fixed = 0;
            const bool isFixed = message->fixedByte(i, fixed);
            std::vector<vorncom::MetaObject*> objects;
            // A code without an ECU address has no channel behind it; its slot item is written
            // without object or scaling items.
            if (ref.address != vorncom::kNoEcuAddress) channels.channelsAt(ref, objects);

            Corvane5::Item slot = top.appendChild(kCtsSlotTid);
            ctsCheck(!slot.isNull(), "slot item");
            // The import finds the message by the digits in this name, which it takes as a
            // position in messages() counted from 0. For message number 3 and i = 4 the name is
            // "CAN2 Word3" at width 2 and "CAN2 Byte5" at width 1.
            const vorn::String name = width == 2 ? vorn::String("CAN%1 Word%2").arg(message->number() - 1).arg(i / 2 + 1)
                                                 : vorn::String("CAN%1 Byte%2").arg(message->number() - 1).arg(i + 1);
            ctsCheck(slot.setUtf16(kCtsName, name) == 0, "slot name");
            const int elementSize = int(option->dataRef().size);
            const uint32_t kept = ctsStoredCode(message->rawAt(i), message->number(), i);
            const uint32_t stored = isFixed ? 0x7F00u | fixed : kept;
            ctsPut(slot, kCtsCode, stored, "slot code");
            ctsPut(slot, kCtsCodeSize, uint8_t(elementSize), "code size");
            ctsPut(slot, kCtsSlotIndex, uint16_t(i), "slot index");
            // With several channels at the address, the first in channel order gives the type;
            // with none it is an unsigned type of the code's size.
            const vorncom::DataType type =
                objects.empty() ? vorncom::unsignedTypeOfSize(int(ref.size)) : objects.front()->dataType(cal);
            ctsPut(slot, kCtsValueType, vorncom::toStoreValueType(type), "value type");
            ctsPut(slot, kCtsByteOrder, uint8_t(lsb ? 1 : 0), "byte order");
            // The identifier is kept shifted up, by 5 bits for a standard and by 3 for an extended
            // one, and the import shifts it back. The identifier 0x123 is stored as 0x2460 or as
            // 0x918. Which of the two ids is present also tells the import whether the message is
            // extended.
            const uint32_t id = message->standardField() ? message->standardField()->id() : 0;
            if (message->isExtended())
                ctsPut(slot, kCtsExtendedId, int32_t(id == 0xFFFFFFFFu ? -1 : int32_t(id << 3)), "identifier");
            else
                ctsPut(slot, kCtsStandardId, uint16_t(id == 0xFFFF ? 0xFFFF : id << 5), "identifier");
            uint8_t bytes = uint8_t(1u << i);
            // A word marks both of its bytes: i = 4 gives 16 | 32 = 48, which ctsSlotOfBytes turns
            // back into 4. The test for an even i also keeps i + 1 within the 8 bits.
            if (i % 2 == 0 && ref.size == 2 && width == 2) bytes |= uint8_t(1u << (i + 1));
            ctsPut(slot, kCtsBytesUsed, bytes, "frame bytes");

            // Each channel at the address gets a scaling item and an object item of its own, all
            // of them referring to the one slot item. The import follows the slot reference to
            // learn where the object belongs.
            for (const vorncom::MetaObject* object : objects) {
                const uint16_t scalingTid =
                    object->scalingFunction(cal).compose(object->ownScalingFunction()).isLinear() ? kCtsLinearTid
                                                                                                   : kCtsRationalTid;
                Corvane5::Item scaling = top.appendChild(scalingTid);
                ctsCheck(!scaling.isNull() && scaling.setUtf16(kCtsName, object->name() + "_SC") == 0, "scaling item");
                ctsWriteScaling(scaling, *object, width, int(ref.size), lsb, cal);
                Corvane5::Item item = top.appendChild(kCtsObjectTid);
                ctsCheck(!item.isNull() && item.setUtf16(kCtsName, object->name()) == 0 &&
                          item.setUtf16(kCtsUnits, object->units(cal)) == 0,
                      "object item");
                ctsPut(item, kCtsCode, kept, "object code");
                ctsPut(item, kCtsCodeSize, uint8_t(elementSize), "object code size");
                ctsCheck(!item.createReference(kCtsSlotReference, kCtsName, slot).isNull(), "slot reference");
                ctsCheck(!item.createReference(kCtsScalingReference, kCtsName, scaling).isNull(), "scaling reference");
            }
        }
    }
    // The import pairs these items with messages by position alone. That is why the item is
    // appended before the test for a missing message: skipping it would shift all later ones by
    // one place.
    for (std::size_t m = 0; m < messages.size(); ++m) {
        Corvane5::Item item = top.appendChild(kCtsMessageTid);
        ctsCheck(!item.isNull(), "message item");
        const auto* message = static_cast<const CanTeleMessage*>(messages[m].get());
        if (!message) continue;
        if (const auto* bytes = message->byteCountObject()) ctsPut(item, kCtsBytes, uint16_t(ctsValueOf(bytes, cal)), "bytes");
        if (const auto* rate = message->rateObject()) ctsPut(item, kCtsRate, int64_t(ctsValueOf(rate, cal)), "message rate");
        // The file keeps the opposite of the ECU's flag: a disable value of 0 is stored as enable
        // 1.
        if (const auto* disable = message->disableObject())
            ctsPut(item, kCtsEnable, uint8_t(ctsValueOf(disable, cal) == 0 ? 1 : 0), "message enable");
    }
    if (session.save(path) != 0) throw vorn::Exception(vorn::tr("Failed to save file"));
}

namespace {

// What the import gathers for one slot from a slot item and from the object items that refer to
// it. With neither a stored value nor a channel the slot's option is set to 0.
struct ctsSlotRecord {
    // The value as the file keeps it, in the form codeSize gives.
    std::optional<uint32_t> stored;
    int codeSize = 2;
    bool lsb = false;
    vorncom::MetaObject* channel = nullptr;
};

// Collects what the file says of one message before anything is written. An empty optional, or an
// empty slots vector, leaves the matching ECU values as they are.
struct ctsMessageRecord {
    std::optional<uint32_t> identifier;
    bool extended = false;
    std::vector<ctsSlotRecord> slots;
    std::optional<int> bytes, rate;
    std::optional<bool> disable;
};

// The bits of a stored value that the code form of that many bytes reads.
uint32_t ctsFormBits(uint32_t stored, int width) {
    // In the 16-bit form a value of 0x7F00 to 0x7FFF is read whole, any other only in its low 14
    // bits: for 0xC123 the two top bits, 0xC000, go unread.
    if (width == 2) return (stored & 0xFF00u) == 0x7F00u ? 0xFFFFu : 0x3FFFu;
    return width == 3 ? 0xE7FFFFu : 0xE7FFFFFFu;
}

// A code in the form of width bytes, when that form keeps all of it.
std::optional<uint32_t> ctsCodeInForm(const EcuComCode& code, int width) {
    // Any width other than 3 or 4 falls to the 16-bit form, so callers test ctsHasCodeForm first.
    // Reading the value back and comparing it shows whether the narrower form lost part of the
    // code.
    const uint32_t value = width == 4 ? code.toCc32() : width == 3 ? code.toCc24() : code.toCc16();
    if (!(EcuComCode::fromForm(value, width) == code)) return std::nullopt;
    return value;
}

// The raw value a slot option takes from its record; none when the record
// holds nothing the option can take as it is (a code its form cannot hold,
// a value wider than the option, a code size the option does not have), so
// that no option is given a value the file never held. A channel found by
// name gives the address (it may lie elsewhere in this definition); the
// slot's size and flags are those the file recorded, which need not be the
// whole channel's (a byte of a word, a word over a byte value).
std::optional<uint64_t> ctsSlotPayload(const vorncom::Option& option, const ctsSlotRecord* slot) {
    if (!slot) return 0;
    const int width = int(option.dataRef().size);
    // Without a stored value the channel alone gives the code, with its own address, size and
    // flags. fromDataRef may throw a domain_error for a reference it cannot express, which counts
    // as no fitting value.
    if (!slot->stored) {
        if (!slot->channel) return 0;
        if (!ctsHasCodeForm(width)) return std::nullopt;
        try {
            return ctsCodeInForm(EcuComCode::fromDataRef(slot->channel->dataRef()), width);
        } catch (const std::domain_error&) {
            return std::nullopt;
        }
    }
    const uint32_t stored = *slot->stored;
    const int size = slot->codeSize;
    // The value must fit the size recorded with it: 0x12345 with size 2 leaves 1 after the shift
    // by 16 and is refused. Size 4 is not shifted, since shifting a 32-bit value by 32 is
    // undefined.
    if (size <= 0 || (size < 4 && (stored >> (8 * size)) != 0)) return std::nullopt;
    if (!ctsHasCodeForm(size)) {
        // A raw value as it stood, for an option of its own size only.
        if (width != size) return std::nullopt;
        return stored;
    }
    if (!ctsHasCodeForm(width)) return std::nullopt;
    EcuComCode code = EcuComCode::fromForm(stored, size);
    // A literal or a code of size 0 does not take its address from a channel, so it keeps its
    // stored value even when an object item names one.
    const bool byChannel = slot->channel && !code.isLiteral() && code.size() > 0;
    const uint32_t unread = stored & ~ctsFormBits(stored, size);
    // With the same form and no channel to follow, the value goes back bit for bit, without a trip
    // through EcuComCode.
    if (width == size && !byChannel) return stored;
    // Bits the code does not read go with it only into an option of the
    // same form.
    if (width != size && unread != 0) return std::nullopt;
    // Only the address is replaced. The result must still fit the option's form, so a channel that
    // lies elsewhere can turn a code that fitted into one that does not.
    if (byChannel) code.setAddress(slot->channel->dataRef().address);
    const std::optional<uint32_t> value = ctsCodeInForm(code, width);
    if (!value) return std::nullopt;
    // Here unread is nonzero only when both forms are the same. A stored 0xC123 of size 2 thus
    // keeps its 0xC000 when its channel has a new address.
    return *value | unread;
}

}  // namespace

// Works in three passes: the file is read into records, each slot's raw value is worked out and
// checked, and only then is the calibration written. Channel names the definition lacks are
// appended to missing and do not stop the import.
void importCanTeleChannel(CanTeleChannelModel& channel, const vorn::String& path, std::vector<vorn::String>& missing) {
    Corvane5::LegacySession session;
    if (session.open(path) != 0) throw vorn::Exception(vorn::tr("Failed to open file"));
    const Corvane5::Item top = session.root().firstChild(kCtsChannelTid);
    if (top.isNull()) throw vorn::Exception(vorn::tr("Failed to locate telemetry details in the file"));
    const vorncom::Vyn& definition = channel.definition();
    vorncom::ICalibration* cal = channel.calibration();

    bool found = false;
    const double bitRate = top.getValue<double>(kCtsBitRate, 0.0, &found);
    // The found flag serves all four reads, so its answer is copied before the next one overwrites
    // it.
    const bool hasBitRate = found;
    const int32_t speed = top.getValue<int32_t>(kCtsSpeed, 0, &found);
    const bool hasSpeed = found;
    const double rate = top.getValue<double>(kCtsRate, 0.0, &found);
    const bool hasRate = found;
    const uint8_t enable = top.getValue<uint8_t>(kCtsEnable, uint8_t{0}, &found);
    const bool hasEnable = found;

    const auto& messages = channel.messages();
    // One record for each message at the same position; the passes below rely on the two lists
    // sharing their index.
    std::vector<ctsMessageRecord> records(messages.size());
    auto messageAt = [&](int index) -> CanTeleMessage* {
        return index >= 0 && std::size_t(index) < messages.size() ? static_cast<CanTeleMessage*>(messages[std::size_t(index)].get())
                                                                   : nullptr;
    };
    // Slot items come before object items because this loop sizes record.slots, and the object
    // loop drops an object whose slot lies outside it.
    for (const Corvane5::Item& slot : Corvane5::ChildRange(top, kCtsSlotTid)) {
        const std::optional<int> index = ctsMessageIndexOf(slot.getUtf16(kCtsName));
        CanTeleMessage* message = index ? messageAt(*index) : nullptr;
        if (!message) continue;
        ctsMessageRecord& record = records[std::size_t(*index)];
        bool hasCode = false, hasIndex = false;
        const uint32_t code = slot.getValue<uint32_t>(kCtsCode, 0u, &hasCode);
        const uint16_t at = slot.getValue<uint16_t>(kCtsSlotIndex, uint16_t{0}, &hasIndex);
        if (hasCode && hasIndex) {
            // Resizing to the same size again keeps the records of earlier slots. An index past
            // the message's end is ignored, though the vector is sized all the same.
            record.slots.resize(std::size_t(message->size()));
            if (at < message->size()) {
                ctsSlotRecord& s = record.slots[at];
                s.codeSize = slot.getValue<uint8_t>(kCtsCodeSize, uint8_t{2});
                s.stored = code;
                s.lsb = slot.getValue<uint8_t>(kCtsByteOrder, uint8_t{0}) != 0;
            }
        }
        // Each slot repeats its message's identifier; when they differ, the last one read wins.
        // The standard id is preferred if a slot has both.
        bool hasId = false;
        const uint16_t standard = slot.getValue<uint16_t>(kCtsStandardId, uint16_t{0}, &hasId);
        if (hasId) {
            record.extended = false;
            record.identifier = uint32_t(standard) >> 5;
        } else {
            const uint32_t extended = slot.getValue<uint32_t>(kCtsExtendedId, 0u, &hasId);
            if (hasId) {
                record.extended = true;
                record.identifier = extended >> 3;
            }
        }
    }
    for (const Corvane5::Item& object : Corvane5::ChildRange(top, kCtsObjectTid)) {
        const vorn::String name = object.getUtf16(kCtsName);
        vorncom::MetaObject* found = nullptr;
        // An object without a name still reaches its slot, but with no channel. One whose name is
        // not found is skipped, so its slot falls back on the stored code and the address in it.
        if (!name.empty()) {
            found = definition.findChannelByName(name);
            if (!found) {
                missing.push_back(name);
                continue;
            }
        }
        const Corvane5::Item slot = object.reference(kCtsSlotReference);
        if (slot.isNull()) continue;
        const std::optional<int> index = ctsMessageIndexOf(slot.getUtf16(kCtsName));
        if (!index || !messageAt(*index)) continue;
        // The position comes from the frame-bytes mask, not from the slot index: 48 means slot 4.
        const int at = ctsSlotOfBytes(slot.getValue<uint8_t>(kCtsBytesUsed, uint8_t{0}));
        ctsMessageRecord& record = records[std::size_t(*index)];
        if (at < 0 || std::size_t(at) >= record.slots.size()) continue;
        record.slots[std::size_t(at)].channel = found;
    }
    std::size_t m = 0;
    for (const Corvane5::Item& item : Corvane5::ChildRange(top, kCtsMessageTid)) {
        if (m >= records.size()) break;
        CanTeleMessage* message = messageAt(int(m));
        // The position moves on even for a missing message, to stay in step with the items of the
        // file.
        ctsMessageRecord& record = records[m++];
        if (!message) continue;
        record.bytes = item.getValue<uint16_t>(kCtsBytes, uint16_t{8});
        bool has = false;
        const int64_t storedRate = item.getValue<int64_t>(kCtsRate, int64_t{0}, &has);
        // Only the low 32 bits count, read as signed, so a stored 4294967295 becomes -1. Without a
        // stored rate the present one is taken and written back later.
        record.rate = has ? int32_t(uint32_t(uint64_t(storedRate))) : int(ctsValueOf(message->rateObject(), cal));
        const uint8_t enabled = item.getValue<uint8_t>(kCtsEnable, uint8_t{0}, &has);
        record.disable = has ? enabled == 0 : ctsValueOf(message->disableObject(), cal) != 0;
    }

    // Every slot's value first: a slot the file gives no value for that its
    // option can hold stops the import before anything changes.
    std::vector<std::vector<uint64_t>> payloads(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        CanTeleMessage* message = messageAt(int(i));
        // The write pass skips the same messages, so it never indexes the empty payload list left
        // here.
        if (!message || records[i].slots.empty()) continue;
        for (int s = 0; s < message->size(); ++s) {
            const vorncom::Option* option = message->item(s);
            const ctsSlotRecord* slot = std::size_t(s) < records[i].slots.size() ? &records[i].slots[std::size_t(s)] : nullptr;
            // A missing option still adds a 0, so that payloads[i][s] stays the value of slot s.
            const std::optional<uint64_t> payload = option ? ctsSlotPayload(*option, slot) : std::optional<uint64_t>(0);
            if (!payload)
                throw InvalidCTeleSetup(vorn::tr("Cannot import message %1: the value for byte %2 does not fit its option")
                                            .arg(message->number())
                                            .arg(s + 1));
            payloads[i].push_back(*payload);
        }
    }

    if (cal) cal->beginChanges();
    // Closes the group of changes on every way out, also when a write below throws.
    struct End {
        vorncom::ICalibration* cal;
        ~End() {
            if (cal) cal->endChanges();
        }
    } end{cal};
    if (hasBitRate) ctsSetValue(channel.bitRateObject(), bitRate, cal);
    if (hasSpeed)
        if (const vorncom::MetaObject* option = channel.speedObject())
            if (const vorncom::Enumeration* list = option->enumeration(cal)) {
                const auto& entries = list->entries();
                // The file holds the speed as a whole number of hertz, while the option takes one
                // of its texts. Each text is parsed and compared, so 500000 finds "500 kHz". The
                // search runs from the end: of several equal entries the last is chosen, and
                // without a match the speed stays as it was.
                for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
                    const std::optional<double> hz = parseCanSpeed(it->text);
                    if (hz && int32_t(*hz) == speed) {
                        option->setText(it->text);
                        break;
                    }
                }
            }
    if (hasRate) ctsSetValue(channel.rateObject(), rate, cal);
    if (hasEnable) ctsSetValue(channel.enableObject(), enable ? 1 : 0, cal);
    for (std::size_t i = 0; i < records.size(); ++i) {
        CanTeleMessage* message = messageAt(int(i));
        if (!message) continue;
        const ctsMessageRecord& record = records[i];
        if (record.identifier)
            if (const CanIdField* field = message->standardField()) field->setId(*record.identifier);
        // The flag is written as 255 or 0, and only when the file gave an identifier; otherwise
        // the message keeps its present kind.
        if (record.identifier) ctsSetValue(message->extendedObject(), record.extended ? 255 : 0, cal);
        if (record.rate) ctsSetValue(message->rateObject(), *record.rate, cal);
        if (record.bytes) ctsSetValue(message->byteCountObject(), *record.bytes, cal);
        if (record.disable) ctsSetValue(message->disableObject(), *record.disable ? 1 : 0, cal);
        if (record.slots.empty()) continue;
        for (int s = 0; s < message->size(); ++s) {
            vorncom::Option* option = message->item(s);
            const ctsSlotRecord* slot = std::size_t(s) < record.slots.size() ? &record.slots[std::size_t(s)] : nullptr;
            if (option) qvcore::setRawPayload(*option, payloads[i][std::size_t(s)], cal);
            // Only slots with a value in the file have a recorded byte order; the others were set
            // to 0 or to their channel's code and keep the order they had.
            if (slot && slot->stored) message->setLsb(s, slot->lsb);
        }
    }
}

void CanTeleChannelModel::importSetup(const vorn::String& path, std::vector<vorn::String>& missing) {
    importCanTeleChannel(*this, path, missing);
}

void CanTeleChannelModel::exportSetup(const vorn::String& path) { exportCanTeleChannel(*this, path); }
