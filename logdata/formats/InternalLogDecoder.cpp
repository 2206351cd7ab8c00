/*
 * Turns an RX36M setup area into the items of a log: a source for each logged entry, plus outputs
 * and sensors that say how its bytes become values. openSetup checks the header, then gives each
 * entry a record reader with its key and rate before buildChannel adds the items. buildChannel
 * looks up the definition's objects that overlap the logged bytes, and falls back to a raw
 * parameter when there are none to use. The entries go to the compact decoder once all channels
 * are built. decodeRX36Log connects a caller's messages, progress and cancelling to one such
 * decoder and runs it on a file.
 */
#include "logdata/formats/InternalLogDecoder.h"

#include "ecu/definition/EcuComCode.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/EcuRaw.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/base/StfIds.h"
#include "framework/core/Exception.h"
#include "framework/services/system/Uuid.h"
#include "logdata/files/LogSensorInformation.h"
#include "logdata/files/SampleRate.h"
#include "logdata/formats/StfFile.h"
#include "logdata/formats/StfLayout.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

namespace yev {

namespace ids = vorncom::stf;
using logger::CompactEntry;
using logger::DataReader;
using vorn::String;

namespace {

constexpr uint16_t kLoggerType = 32;
constexpr int VID_COMCODE32 = 10031;
// The last header field read is the 2-byte count at offset 26, so the entries begin at 28.
constexpr std::size_t kHeaderSize = 28;
// Four bytes of comm code, one of rate code and one of flag are used; the last two bytes of an
// entry are not read.
constexpr std::size_t kEntrySize = 8;

// Nothing here checks the bounds: openSetup compares the size with the header and with the entry
// list before it reads either.
struct SetupReader {
    const uint8_t* data;
    std::size_t size;
    bool bigEndian = false;

    uint32_t read(std::size_t at, int bytes) const {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            const uint8_t b = data[at + std::size_t(i)];
            // The bytes 12 34 (hex) give 0x1234 in big-endian order and 0x3412 in little-endian
            // order.
            v = bigEndian ? (v << 8) | b : v | (uint32_t(b) << (8 * i));
        }
        return v;
    }
};

vorn::String hex8(uint32_t value) { return String::Format("%08X", unsigned(value)); }

// A range as [start, end) in 64 bits, so that ranges at the top of the
// address space do not wrap.
struct Span {
    uint64_t start = 0, end = 0;
    // Equal addresses on different pages are different bytes, so pages are compared before ranges
    // are intersected or joined.
    uint32_t page = 0;
    uint64_t size() const { return end - start; }
    bool operator==(const Span&) const = default;
};

// Four bytes at 0xFFFFFFFC end at 0x100000000, which in 32 bits would wrap to 0 and make the range
// look reversed.
Span spanOf(const vorncom::EcuDataRef& ref) {
    return Span{ref.address, uint64_t(ref.address) + ref.size, ref.extension};
}

// Whether an object with a bit mask has a masked byte inside the range; an
// object without one covers all its bytes.
bool maskTouches(const vorncom::EcuObject& object, const Span& range) {
    if (object.mask() == 0) return true;
    const int element = object.elementSize();
    // A mask of such an element cannot be laid out as bytes, so the object is kept rather than
    // dropped.
    if (element <= 0 || element > vorncom::EcuRaw::kMaxSize) return true;
    // The mask's bytes as they lie in memory.
    const vorncom::ByteCodec codec(object.effectiveByteOrder(), element, object.mask(), false, object.bitShift());
    const vorncom::EcuRaw mask(codec.encode(object.mask()), element);
    const Span own = spanOf(object.fullDataRef());
    if (own.page != range.page) return false;
    // Only the bytes common to both ranges are visited; without an overlap the loop does not run
    // and the answer is false.
    for (uint64_t at = std::max(range.start, own.start); at < std::min(range.end, own.end); ++at) {
        // The mask repeats for each element of the object: with 2-byte elements from 0x100 on,
        // address 0x103 is tested against mask byte 3 % 2 = 1.
        const uint64_t place = (at - own.start) % uint64_t(element);
        if (place < uint64_t(mask.length()) && mask[int(place)] != 0) return true;
    }
    return false;
}

// The bits a masked output takes from its record: the mask's bits when the
// mask starts at bit 0, else the whole element.
uint8_t maskedBitCount(const vorncom::EcuObject& object) {
    const uint64_t mask = object.mask();
    // Mask 0x0F gives 4 bits; mask 0xF0 of a one-byte element has bit 0 clear and gives all 8.
    const int bits = (mask & 1) != 0 ? std::popcount(mask) : 8 * object.elementSize();
    return uint8_t(std::clamp(bits, 0, 255));
}

// The right shift that brings a masked output's bits to bit 0 of the value
// read over the record's range.
uint8_t maskedShift(const vorncom::EcuObject& object, const Span& range) {
    const Span own = spanOf(object.baseDataRef());
    const bool littleEndian = object.byteOrder() == 1;
    int64_t d = object.bitShift();
    // An object narrower than the range adds the bits between them, counted from the start in
    // little-endian order and from the end otherwise. A little-endian object at 0x102 in a range
    // from 0x100 makes d = -16 when its own shift is 0.
    if (own.size() < range.size()) {
        if (littleEndian)
            d -= 8 * (int64_t(own.start) - int64_t(range.start));
        else
            d -= 8 * (int64_t(range.end) - int64_t(own.end));
    }
    // Only a negative d is a right shift; zero or above leaves 0.
    int64_t shift = d < 0 ? -d : 0;
    if (!littleEndian) {
        // Counted in the value as read, whose bytes lie the other way round.
        const uint64_t bit = shift < 64 ? __builtin_bswap64(uint64_t(1) << shift) : 0;
        // The swap moves bit 16 to bit 40 and bit 0 to bit 56. A shift of 64 or more has no bit to
        // swap and ends as 0.
        shift = bit == 0 ? 0 : std::countr_zero(bit);
    }
    return uint8_t(std::clamp<int64_t>(shift, 0, 255));
}

}  // namespace

// The definition may be null: the log then carries no name, version or identity from it, and
// channels are named after their comm codes.
DecodeRX36M::DecodeRX36M(vorncom::Vyn* definition) : m_definition(definition) {
    m_loggerType = kLoggerType;
    if (definition) {
        m_info.name = std::string(definition->name().utf8_str());
        m_info.version = std::string(definition->version().utf8_str());
        const vorncom::EcuIdentity& identity = definition->identity();
        m_info.identity = identity.toJson();
    }
}

// Records are matched to the source items, which buildChannel adds directly under the logger item,
// so no nested search is needed.
void DecodeRX36M::initRecordLookup(DataReader& record) {
    record.searchType = ids::TID_SOURCE;
    record.nestedSearch = false;
    record.oneByteMatch = false;
}

// A missing logger item is reported and answered with false, where openSetup throws for a setup it
// cannot use.
bool DecodeRX36M::checkSetup() {
    Corvane5::Item logger = loggerItem();
    if (!logger) {
        report(String("Invalid logger type in setup file."));
        return false;
    }
    writeLoggerIdentity(logger);
    logger.setValue<uint8_t>(ids::VID_ECU_LOG, uint8_t(1));
    return true;
}

void DecodeRX36M::openSetup(const void* bytes, uint32_t size) {
    session().createSession();
    if (!session().root().appendChild(m_loggerType))
        throw vorn::Exception(String("Failed to add an item to the log"));
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    // The 16 bytes asked for here also cover the version and byte order marks compared below; the
    // fields after them need the second size check.
    if (size < 16 || std::memcmp(data, "RX36M LOG ", 10) != 0) throw vorn::Exception(String("Invalid setup header ID."));
    if (std::memcmp(data, "RX36M LOG 01 ", 13) != 0) throw vorn::Exception(String("RX36M LOG version not supported."));
    // The byte order must be settled from the mark at offset 13 before the first read, since every
    // number in the area depends on it.
    SetupReader in{data, size};
    if (std::memcmp(data + 13, "BE", 2) == 0)
        in.bigEndian = true;
    else if (std::memcmp(data + 13, "LE", 2) != 0)
        throw vorn::Exception(String("Invalid setup header ID (must end with LE/BE)."));
    if (size < kHeaderSize) throw vorn::Exception(String("The setup area ends inside its header."));
    const uint32_t pageSize = in.read(16, 2);
    const uint32_t eccSize = in.read(18, 2);
    const uint32_t tick = in.read(20, 4);
    // An area of 60 bytes has room for (60 - 28) / 8 = 4 entries, so a count of 5 is refused. The
    // subtraction cannot wrap, as the size was checked above.
    const uint32_t count = in.read(26, 2);
    // The entry list must lie inside the area; a count beyond it is a
    // damaged header, not a reason to read on.
    if ((size - kHeaderSize) / kEntrySize < count)
        throw vorn::Exception(String("The setup area is too short for its %0 channels.").arg(uint64_t(count)));
    // The tick is in microseconds: 10000 makes a frame period of 1/100 s. It is set before the
    // loop because buildChannel writes each source's rate with it.
    m_framePeriod = vorn::Rational(int64_t(tick), 1000000);
    m_info.pageSize = pageSize;
    m_info.eccSize = eccSize;

    std::vector<CompactEntry> entries;
    entries.reserve(count);
    for (uint32_t e = 0; e < count; ++e) {
        const std::size_t at = kHeaderSize + e * kEntrySize;
        const uint32_t comcode = in.read(at, 4);
        const uint8_t rateCode = data[at + 4];
        const uint8_t flag = data[at + 5];
        const int sampleSize = vorncom::EcuComCode::fromCc32(comcode).size();
        if (sampleSize == 0 || sampleSize > 8)
            throw vorn::Exception(String("Invalid sample size (%0 bytes) in comcode (0x%1).")
                                      .arg(int64_t(sampleSize))
                                      .arg(String(String::Format("%X", unsigned(comcode)))));
        // The high byte tells the sample size, 16 to 23 for 1 to 8 bytes, and the low byte comes
        // from the entry's index: 4 bytes at entry 3 give 0x1303. buildChannel stores the low byte
        // as the record id.
        const uint16_t key = uint16_t(((sampleSize + 15) << 8) | (e & 0xFF));
        entries.push_back(CompactEntry{rateCode, 0, key});
        DataReader& rec = record(key);
        const uint32_t divisor = logger::rateCodeDivisor(rateCode);
        // Multiplied in 64 bits so that a large tick does not wrap: divisor 10 with tick 10000 is
        // 100000 µs. A period beyond 32 bits switches the record's rate off, as a zero divisor
        // does.
        const int64_t periodUs = int64_t(divisor) * tick;
        rec.rate = divisor == 0 || periodUs > std::numeric_limits<int32_t>::max()
                       ? SampleRate(SampleRate::Off)
                       : SampleRate::fromMicroseconds(int32_t(periodUs));
        buildChannel(comcode, flag, e, rec, divisor == 0 ? 0 : periodUs);
    }
    createCompactDecoder(entries);
}

// Names need to be unique only among items of one kind, and detached items do not count. A second
// "Speed" becomes "Speed.1", a third "Speed.2".
String DecodeRX36M::uniqueName(uint16_t tid, const String& name) const {
    const Corvane5::Item logger = loggerItem();
    auto taken = [&](const String& candidate) {
        const Corvane5::Item found = logger.findChild(tid, ids::VID_NAME, candidate);
        return found && !found.isDetached();
    };
    if (!taken(name)) return name;
    for (uint32_t n = 1;; ++n) {
        const String candidate = name + "." + String::Format("%u", n);
        if (!taken(candidate)) return candidate;
    }
}

void DecodeRX36M::buildChannel(uint32_t comcode, uint8_t flag, uint32_t index, DataReader& rec, int64_t periodUs) {
    const vorncom::EcuComCode code = vorncom::EcuComCode::fromCc32(comcode);
    const vorncom::EcuDataRef logged = code.toDataRef();
    const int size = code.size();

    std::vector<vorncom::EcuObject*> objects;
    // Without a definition or a known address the list stays empty, which leads to the raw
    // parameter below.
    if (m_definition && logged.address != vorncom::kNoEcuAddress) m_definition->objectsOverlapping(logged, objects);
    // An object whose bit mask leaves the logged bytes alone is not in them.
    std::erase_if(objects, [&](const vorncom::EcuObject* object) { return !maskTouches(*object, spanOf(logged)); });

    String base;
    // Starts as the logged bytes and grows to take in each object kept, so the outputs' shifts can
    // be worked out only after the loop.
    Span common = spanOf(logged);
    bool anyFloat = false, allFloat = true, anyOrder2 = false, allOrder2 = true;
    std::vector<vorncom::EcuObject*> kept;
    if (objects.empty()) {
        base = String("Param_0x") + hex8(comcode);
        allFloat = false;
        allOrder2 = false;
    } else {
        // The first object names the source even if the loop below then skips it.
        base = objects.front()->name();
        for (vorncom::EcuObject* object : objects) {
            const Span own = spanOf(object->baseDataRef());
            if (own.page != common.page) continue;
            const Span joined{std::min(common.start, own.start), std::max(common.end, own.end), common.page};
            // An object that would stretch the range past 8 bytes is left out. With 0x100 to 0x104
            // logged, one ending at 0x106 widens the range to 6 bytes; one ending at 0x10C would
            // need 12 and gets no output.
            if (joined.size() > 8) continue;
            common = joined;
            kept.push_back(object);
            const bool isFloat = object->isFloatingRaw();
            anyFloat = anyFloat || isFloat;
            allFloat = allFloat && isFloat;
            const bool order2 = object->byteOrder() == 2;
            anyOrder2 = anyOrder2 || order2;
            allOrder2 = allOrder2 && order2;
        }
        // With no object kept, the flags that started as true would otherwise pass the raw bytes
        // off as a float or as big-endian.
        if (kept.empty()) allFloat = allOrder2 = false;
    }
    const bool mixedOrder = anyOrder2 && !allOrder2;
    // The record can be typed as a whole only if no object reaches outside the logged bytes, the
    // byte orders agree and the entry has no flag; a mix of float and other objects rules it out
    // too.
    bool needMask = !(common == spanOf(logged) && !mixedOrder) || flag != 0;
    if (anyFloat && !allFloat) needMask = true;
    const bool floatChannel = allFloat && !needMask;
    const bool bigEndian = allOrder2 && !needMask;

    // The record carries a byte mask of its own: its outputs pick their
    // bits out of it.
    const bool masked = flag != 0 || needMask;
    uint32_t mask = flag;
    uint32_t storedCode = comcode;
    if (mask == 0 && needMask) {
        const uint64_t shift = spanOf(logged).start - common.start;
        // One bit per byte of the widened range, set where the record has data: 2 bytes logged at
        // 0x102 in a range from 0x100 give 0b11 << 2 = 0xC.
        mask = uint32_t(((uint64_t(1) << size) - 1) << shift);
        vorncom::EcuComCode widened = code;
        widened.setAddress(uint32_t(common.start));
        bool ok = false;
        widened.setSize(int(common.size()), &ok);
        // The stored code describes the widened range that the mask counts from; if the size
        // cannot be set, the entry's own code stays.
        if (ok) storedCode = widened.toCc32();
    }
    // A typed record is only matched to an item that gives its bytes; a
    // value logged whole takes all of them.
    if (mask == 0) mask = uint32_t((uint64_t(1) << size) - 1);

    // A plain integer's type is its byte count; only a float channel replaces it, and only 4 or 8
    // bytes will do.
    int dataType = size;
    if (floatChannel) {
        if (size == 4) dataType = vorncom::kTypeFloat;
        else if (size == 8) dataType = vorncom::kTypeDouble;
        else throw vorn::Exception(String("Raw data type could not be handled"));
    }

    // The entry's index keeps source names apart when several entries log the same object, so
    // uniqueName is not needed here.
    rec.name = base + "-src." + String::Format("%u", index);
    Corvane5::Item logger = loggerItem();
    Corvane5::Item item = logger.appendChild(ids::TID_SOURCE);
    if (!item) throw vorn::Exception(String("Failed to add an item to the log"));
    item.setUtf16(ids::VID_NAME, rec.name);
    stf::writeUuid(item, vorn::Uuid(vorn::Uuid::Create));
    item.setValue<uint16_t>(ids::VID_RECORD_ID, uint16_t(rec.key & 0xFF));
    item.setValue<uint32_t>(VID_COMCODE32, storedCode);
    stf::writeRate(item, rec.rate, m_framePeriod);
    item.setValue<uint8_t>(ids::VID_DATA_TYPE, vorncom::toStoreValueType(dataType, bigEndian));
    item.setValue<uint32_t>(ids::VID_BYTE_MASK, mask);

    // Adds one output with a sensor of its own; every output of the channel refers to the same
    // source item.
    auto addOutput = [&](const String& name, const String& sensorName, vorncom::EcuObject* object) {
        // An object's sensor scales as the definition does; a bare comm code
        // shows its raw value.
        uint16_t kind = ids::TID_SENSOR_SCALAR;
        Corvane5::Item sensor;
        if (object) {
            const LogSensorInformation scaling(*object);
            const uint16_t stored = stf::sensorItemKind(scaling);
            // 0xFFFF means the scaling has no item kind, and the scalar kind set above stays.
            if (stored != 0xFFFF) kind = stored;
            sensor = logger.appendChild(kind);
            if (sensor) stf::writeSensorItem(sensor, scaling);
        } else {
            sensor = logger.appendChild(kind);
            if (sensor) {
                sensor.setValue<double>(ids::VID_FACTOR, 1.0);
                sensor.setValue<double>(ids::VID_OFFSET, 0.0);
            }
        }
        Corvane5::Item output = logger.appendChild(ids::TID_OUTPUT);
        if (!sensor || !output) throw vorn::Exception(String("Failed to add an item to the log"));
        sensor.setUtf16(ids::VID_NAME, uniqueName(kind, sensorName));
        stf::writeUuid(sensor, vorn::Uuid(vorn::Uuid::Create));
        output.setUtf16(ids::VID_NAME, uniqueName(ids::TID_OUTPUT, name));
        if (object && !object->units().empty()) output.setUtf16(ids::VID_UNITS, object->units());
        stf::writeUuid(output, vorn::Uuid(vorn::Uuid::Create));
        // The period arrives in 64 bits and is capped to fit the field; an entry with a zero
        // divisor stores 0.
        output.setValue<int32_t>(ids::VID_RATE_US, int32_t(std::min<int64_t>(periodUs, std::numeric_limits<int32_t>::max())));
        // An unmasked record is already typed as a whole by its source, so only masked outputs say
        // where their bits lie and how to read them.
        if (object && masked) {
            output.setValue<uint8_t>(ids::VID_ENDIAN, uint8_t(object->byteOrder() == 1 ? 1 : 0));
            output.setValue<uint8_t>(ids::VID_BIT_LENGTH, maskedBitCount(*object));
            output.setValue<uint8_t>(ids::VID_BIT_START, maskedShift(*object, common));
            output.setValue<uint8_t>(ids::VID_ARITHMETIC_CODE,
                                     object->isFloatingRaw() ? uint8_t(object->baseDataRef().size == 8 ? 3 : 2)
                                                             : uint8_t(object->isSigned() ? 0 : 1));
        }
        // References go by UUID, so the source and the sensor must have theirs written before this
        // point.
        output.createReference(ids::REF_SOURCE, ids::VID_UUID, item);
        output.createReference(ids::REF_SENSOR, ids::VID_UUID, sensor);
    };
    // Raw values get a single output without bit fields, its sensor told apart by the entry's
    // index.
    if (kept.empty()) {
        addOutput(base, base + "__" + String::Format("%u", index), nullptr);
    } else {
        for (vorncom::EcuObject* object : kept) addOutput(object->name(), object->name(), object);
    }
}

// Without a sink the file is processed with no messages, progress or way to cancel. The handlers
// keep the plain pointer, so the sink must live until processing returns.
bool decodeRX36Log(vorncom::IProcessLogDelegate* sink, vorncom::Vyn* definition, const String& file,
                   const String& output) {
    DecodeRX36M processor(definition);
    if (sink) {
        processor.messageSignal.connect([sink](const String& text, vorn::logging::Level) { sink->logMessage(text); });
        processor.progressSignal.connect([sink](double fraction) { sink->setProgress(fraction); });
        // Asked as a question to go on, hence the negation: an aborted sink answers false.
        processor.continuePredicate = [sink] { return !sink->isAborted(); };
    }
    return processor.processCombinedFile(file, output);
}

}  // namespace yev
