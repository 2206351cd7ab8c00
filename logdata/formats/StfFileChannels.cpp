// The channels of an STF document: reading its sources, sensors and outputs
// into the file's model, linking them, binding the data blocks, and writing
// the model back into the document's items.

#include "ecu/definition/EcuComCode.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/Var.h"
#include "framework/services/records/EcuValueRecords.h"
#include "ecu/session/base/StfIds.h"
#include "framework/core/Exception.h"
#include "framework/services/units/UnitId.h"
#include "logdata/formats/StfFile.h"
#include "logdata/formats/StfRawField.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace yev::stf {

namespace ids = vorncom::stf;
using vorn::String;

namespace {

// Turns the items of an STF document into linked channel objects and writes those objects back.
// loadChannels reads sources first, then sensors, then outputs, because outputs look up sensors
// while being read and are joined to their sources at the end. Bookmarks tie each object to its
// item: in loggerBookmarks slot 0 holds the index, slot 1 the item's bookmark, and slot 2 is
// filled with a rate group's bookmark during a save. Edits change the object and its item
// together. On saving, writeSources has to run before writeOutputs, which uses the rate groups it
// creates and then releases their bookmarks.
constexpr uint16_t kSensorKinds[] = {ids::TID_SENSOR_SCALAR, ids::TID_SENSOR_288, ids::TID_SENSOR_FUNCTION,
                                     ids::TID_SENSOR_132,    ids::TID_SENSOR_BITMASK, ids::TID_SENSOR_144,
                                     ids::TID_SENSOR_166,    ids::TID_SENSOR_120, ids::TID_SENSOR_125,
                                     ids::TID_MATHS};

// Zero means that the kind is no sensor, and readSensorItem relies on that to refuse the item. Two
// kinds, 144 and 166, share the plain value flag, so the flag alone does not tell them apart.
uint32_t sensorFlagOfKind(uint16_t kind) {
    switch (kind) {
    case ids::TID_SENSOR_SCALAR: return LogSensorInfoMixin::LinearScaling;
    case ids::TID_SENSOR_288: return LogSensorInfoMixin::RationalScaling;
    case ids::TID_SENSOR_FUNCTION: return LogSensorInfoMixin::HasFunctionTable;
    case ids::TID_SENSOR_132: return LogSensorInfoMixin::HasFunctionString;
    case ids::TID_SENSOR_120: return LogSensorInfoMixin::HasBitStrings;
    case ids::TID_SENSOR_BITMASK: return LogSensorInfoMixin::Mask16;
    case ids::TID_SENSOR_125: return LogSensorInfoMixin::HasKind125Value;
    case ids::TID_SENSOR_144:
    case ids::TID_SENSOR_166: return LogSensorInfoMixin::PlainValue;
    case ids::TID_MATHS: return LogSensorInfoMixin::MathsFunction;
    default: return 0;
    }
}

// Byte k of the word, counted from the lowest, becomes entry k: 0x0302 gives 2 in entry 0 and 3 in
// entry 1. The all-ones word that the readers use when nothing is stored gives 255 in each entry.
vorn::Swizzle swizzleOf(uint64_t stored) {
    vorn::Swizzle swizzle;
    for (size_t k = 0; k < swizzle.size(); ++k) swizzle[k] = uint8_t(stored >> (8 * k));
    return swizzle;
}

// The exact inverse of swizzleOf; the two must keep the same byte order or stored documents read
// back with their bytes permuted.
uint64_t storedSwizzle(const vorn::Swizzle& swizzle) {
    uint64_t stored = 0;
    for (size_t k = 0; k < swizzle.size(); ++k) stored |= uint64_t(swizzle[k]) << (8 * k);
    return stored;
}

// The CAN identifier word in the description's attribute; none: all bits.
void setCanId(LogChannelInfo& d, vorn::CanId id) { d.logger.attribute4 = int32_t(id.value()); }
// Goes through the unsigned type so that an identifier word with its top bit set, negative in the
// attribute, comes back with the same bits.
vorn::CanId canIdOf(int32_t word) { return vorn::CanId(uint32_t(word)); }

// The value type that an arithmetic code gives for a field of size bytes.
int32_t valueTypeOfArithmetic(int32_t code, int32_t size) {
    // Bit 0x80 marks a signed type and the low four bits hold the size. With size 2, code 0 gives
    // 0x82 and code 1 gives 0x02; codes 2 and 3 ignore the size.
    switch (code) {
    case 0: return 0x80 | (size & 0xF);
    case 1: return size & 0xF;
    case 2: return vorncom::kTypeFloat;
    case 3: return vorncom::kTypeDouble;
    default: return size & 0xF;
    }
}

// These types keep their sources under other item kinds, and buildSource derives the source kind
// from the kind of item instead of reading it.
bool isDisplayLoggerType(uint16_t type) { return type == 23 || type == 26; }
bool isGroupA(uint16_t type) { return type == 3 || type == 10 || type == 22; }

}  // namespace

// ---- sensors ----

bool readSensorItem(Corvane5::Session& session, const Corvane5::Item& item, LogSensorInformation& s) {
    // Value 8064 can override the kind that the item is filed under; 252 or no value leaves the
    // item's own kind. The refusals below come before the record is touched and before a bookmark
    // is made, so a skipped item leaves nothing behind.
    bool found = false;
    const uint16_t stored = item.getValue<uint16_t>(8064, uint16_t(252), &found);
    const uint16_t kind = found && stored != 252 ? stored : item.tid();
    const uint32_t kindFlag = sensorFlagOfKind(kind);
    if (kindFlag == 0) return false;
    if (kind == ids::TID_MATHS && item.hasValue(ids::VID_TEXT)) return false;
    s.kind = kind;
    s.flags |= kindFlag;
    s.bookmark = session.createBookmark(item);
    s.groupIndex = item.index();
    s.name = item.getUtf16(ids::VID_NAME);
    s.comment = item.getUtf16(ids::VID_COMMENT);
    s.units = vorn::units::UnitID(item.getUtf16(ids::VID_UNITS));
    s.formatString = item.getUtf16(ids::VID_FORMAT);
    try {
        s.updateFormatter();
    } catch (const std::exception&) {
        // A format text the formatter cannot read shows plain numbers.
        s.formatter.reset();
    }
    if (item.getValue<uint8_t>(1142, uint8_t(0)) != 0) s.flags |= LogSensorInfoMixin::StoredFlag1142;
    s.narrowing = item.getValue<uint8_t>(ids::VID_NARROW, uint8_t(0));
    // First guess from the narrowing alone: 1 byte when narrowed, else 2, with the sign from its
    // own value. A non-zero data type below replaces both.
    s.size = s.narrowing != 0 ? 1 : 2;
    s.setSigned(item.getValue<uint8_t>(ids::VID_SECOND_FLAG, uint8_t(0)) != 0);
    const uint8_t type = item.getValue<uint8_t>(ids::VID_DATA_TYPE, uint8_t(0));
    s.dataType = type;
    // The type carries sign and size and then forces the narrowing to agree. Type 0x82 gives a
    // signed 2-byte value with narrowing 0; type 0x01 gives an unsigned single byte, with
    // narrowing 10 if none was stored.
    if (type != 0) {
        s.size = type & 0xF;
        s.setSigned((type & 0x80) != 0);
        if (s.size == 2)
            s.narrowing = 0;
        else if (s.narrowing == 0)
            s.narrowing = 10;
    }
    s.min = item.getValue<double>(ids::VID_MIN, 0.0);
    s.max = item.getValue<double>(ids::VID_MAX, 0.0);
    s.scaling = vorncom::RationalFunction(item.getValue<double>(ids::VID_FACTOR, 1.0),
                                          item.getValue<double>(ids::VID_OFFSET, 0.0));
    if (s.flags & LogSensorInfoMixin::HasKind125Value) s.kind125Value = item.getValue<uint16_t>(1041, uint16_t(0));
    // The mask may be stored in 16, 32 and 64 bits. They are read from narrow to wide, each
    // overwriting the last, so the widest one present wins and no high bits are lost.
    if (s.flags & LogSensorInfoMixin::Mask16) s.bitmask = item.getValue<uint16_t>(ids::VID_SENSOR_MASK, uint16_t(0));
    if (item.hasValue(10016)) s.bitmask = item.getValue<uint32_t>(10016, 0u);
    if (item.hasValue(ids::VID_BITMASK)) s.bitmask = item.getValue<uint64_t>(ids::VID_BITMASK, uint64_t(0));
    uint8_t swap = 0;
    // Presence and value are separate flags, because a stored 0 is not the same as no setting:
    // writeSensorItem writes the value back only when it was present.
    if (item.getByte(ids::VID_ENDIAN, &swap)) {
        s.flags |= LogSensorInfoMixin::EndianSettingPresent;
        if (swap != 0) s.flags |= LogSensorInfoMixin::EndianSwap;
    }
    if (s.flags & LogSensorInfoMixin::MathsFunction) s.mathFunction = item.getUtf16(ids::VID_MATH_FUNCTION);
    return true;
}

// Optional values are deleted when the record does not have them, since a value left from an
// earlier save would be read back as if it were current.
void writeSensorItem(Corvane5::Item& item, const LogSensorInformation& s) {
    item.setUtf16OrDelete(ids::VID_NAME, s.name);
    item.setUtf16OrDelete(ids::VID_COMMENT, s.comment);
    item.setUtf16OrDelete(ids::VID_UNITS, s.units.toString());
    item.setUtf16OrDelete(ids::VID_FORMAT, s.formatString);
    item.setValue<uint8_t>(ids::VID_NARROW, s.narrowing);
    item.setValue<uint8_t>(ids::VID_SECOND_FLAG, s.isSigned() ? 1 : 0);
    if (s.dataType != 0)
        item.setValue<uint8_t>(ids::VID_DATA_TYPE, uint8_t(s.dataType));
    else
        item.deleteValue(ids::VID_DATA_TYPE);
    item.setValue<double>(ids::VID_MIN, s.min);
    item.setValue<double>(ids::VID_MAX, s.max);
    // Two coefficients are all that is stored of the scaling; readSensorItem rebuilds it from this
    // factor and offset.
    item.setValue<double>(ids::VID_FACTOR, s.scaling.A().toDouble());
    item.setValue<double>(ids::VID_OFFSET, s.scaling.B().toDouble());
    if (s.flags & LogSensorInfoMixin::HasKind125Value) item.setValue<uint16_t>(1041, s.kind125Value);
    if (s.flags & LogSensorInfoMixin::Mask16)
        item.setValue<uint16_t>(ids::VID_SENSOR_MASK, uint16_t(s.bitmask));
    else
        item.deleteValue(ids::VID_SENSOR_MASK);
    // Written in both widths. A mask of 0x100000001 leaves just 1 in the 32-bit value, but the
    // reader takes the 64-bit one last and gets the whole mask. Both are deleted together, so
    // neither can outlive the other.
    if (s.bitmask != 0) {
        item.setValue<uint32_t>(10016, uint32_t(s.bitmask));
        item.setValue<uint64_t>(ids::VID_BITMASK, s.bitmask);
    } else {
        item.deleteValue(10016);
        item.deleteValue(ids::VID_BITMASK);
    }
    if (s.flags & LogSensorInfoMixin::EndianSettingPresent)
        item.setValue<uint8_t>(ids::VID_ENDIAN, (s.flags & LogSensorInfoMixin::EndianSwap) ? 1 : 0);
    else
        item.deleteValue(ids::VID_ENDIAN);
    if (s.flags & LogSensorInfoMixin::MathsFunction) item.setUtf16OrDelete(ids::VID_MATH_FUNCTION, s.mathFunction);
}

// ---- loading ----

Corvane5::Item File::bookmarked(int32_t bookmark) const {
    // Zero and negative numbers mean no bookmark; the remove methods store -1 for that. Callers
    // get an empty item and test for it, so objects without an item are passed over in a save.
    if (!m_session || bookmark <= 0) return Corvane5::Item();
    return m_session->bookmarkedItem(bookmark);
}

// Needs the session, the logger item, the logger type and the time base to be in place: the type
// chooses which items count as sources and the rates are read against the time base. The previous
// objects are dropped first, so pointers to them do not survive a reload.
void File::loadChannels() {
    markMathsDirty();
    m_sources.clear();
    m_timeSources.clear();
    m_sensors.clear();
    m_outputs.clear();
    const Corvane5::Item root = m_session->root();
    // Each pair names a kind of holder under the root and the kind of source item to look for
    // below it. The order of the pairs is the order of m_sources.
    std::vector<std::pair<uint16_t, uint16_t>> pairs;
    if (isDisplayLoggerType(m_loggerType)) {
        pairs = {{ids::TID_DISPLAY_GROUP, ids::TID_SOURCE},         {m_loggerType, ids::TID_DISPLAY_SOURCE_A},
                 {m_loggerType, ids::TID_DISPLAY_SOURCE_B}, {m_loggerType, ids::TID_DISPLAY_SOURCE_C},
                 {m_loggerType, ids::TID_DISPLAY_SOURCE_D}};
    } else {
        pairs = {{m_loggerType, ids::TID_SOURCE}, {m_loggerType, ids::TID_DISPLAY_SOURCE_E}};
    }
    // The first rate group of each name, found once rather than by a search
    // per source: logs carry tens of thousands.
    m_rateGroupIndex.clear();
    for (const Corvane5::Item& group : m_logger.children(ids::TID_RATE_GROUP)) {
        bool named = false;
        const String groupName = group.getUtf16(ids::VID_NAME, &named);
        // Emplace leaves an entry that already exists alone, which is what makes the first group
        // of a name win. Groups without a name are left out, as no source could find them.
        if (named) m_rateGroupIndex.emplace(groupName, group);
    }
    for (const auto& [holderType, childType] : pairs)
        for (auto holder = root.children(holderType); holder != std::default_sentinel; ++holder)
            for (auto child = holder->children(childType); child != std::default_sentinel; ++child)
                buildSource(*child, {{holderType, holder.index()}, {childType, child.index()}}, childType,
                            child.index(), false);
    // The index serves buildSource alone; clearing it keeps no item handles beyond the load, when
    // writeSources may delete the groups.
    m_rateGroupIndex.clear();
    loadSensors();
    loadOutputs();
}

// Makes a source from an item and then one from each multiplex child, whose path is the parent's
// path plus one step. Values are read in order of rising precedence, so moving a read can change
// which one wins. An item without a name makes no source, and its children are not visited either.
void File::buildSource(const Corvane5::Item& item, const ItemPath& path, uint16_t tid, uint32_t index, bool nested) {
    bool named = false;
    const String name = item.getUtf16(ids::VID_NAME, &named);
    if (!named) return;
    vorn::RCPtr<Source> source(new Source);
    LogChannelInfo& d = *source->info();
    const vorn::Uuid id = readUuid(item);
    // A missing identifier leaves the one that the new description already has, rather than
    // overwriting it with null.
    if (!id.isNull()) d.channelId = id;
    source->setPath(path);
    d.logger.loggerBookmarks[1] = m_session->createBookmark(item);
    d.logger.loggerBookmarks[0] = int32_t(index);
    d.name = name;
    d.comcode = item.getValue<uint16_t>(ids::VID_COMCODE, uint16_t(0));
    bool found = false;
    // The found flag tells record 0 from no record at all; the latter becomes -1, and writeSource
    // then deletes the value.
    const uint16_t record = item.getValue<uint16_t>(ids::VID_RECORD_ID, uint16_t(0), &found);
    d.logger.loggerIndex = found ? int32_t(record) : -1;
    setCanId(d, vorn::CanId());
    // Reads one stored form of the CAN identifier. A form that is present replaces the identifier
    // taken before it, and a hidden one also marks the source as concealed; an absent form changes
    // nothing.
    const auto takeCanId = [&](int vid, bool longForm, bool concealed) {
        bool present = false;
        if (longForm) {
            const uint32_t v = item.getValue<uint32_t>(vid, 0u, &present);
            if (present) setCanId(d, vorn::CanId::fromLongForm(v));
        } else {
            const uint16_t v = item.getValue<uint16_t>(vid, uint16_t(0), &present);
            if (present) setCanId(d, vorn::CanId::fromShortForm(v));
        }
        if (!present) return false;
        d.setFlag(attr::kHasCanId, true);
        if (concealed) d.setFlag(LogChannelInfo::Concealed, true);
        return true;
    };

    if (isDisplayLoggerType(m_loggerType)) {
        switch (tid) {
        case ids::TID_SOURCE: {
            d.logger.loggerSourceKind = 5;
            bool any = takeCanId(ids::VID_CAN_ID_DISPLAY, false, false);
            // The call stands left of the || on purpose. With any in front, an identifier found
            // earlier would short-circuit the rest, and the hidden and extended forms would not be
            // read.
            any = takeCanId(ids::VID_HIDDEN_CAN_ID, false, true) || any;
            any = takeCanId(ids::VID_CAN_ID_DISPLAY_EXT, true, false) || any;
            any = takeCanId(ids::VID_HIDDEN_CAN_ID_EXT, true, true) || any;
            if (any) d.logger.loggerSourceKind = 3;
            break;
        }
        case ids::TID_DISPLAY_SOURCE_A: d.logger.loggerSourceKind = 1; break;
        case ids::TID_DISPLAY_SOURCE_B: d.logger.loggerSourceKind = 2; break;
        case ids::TID_DISPLAY_SOURCE_C: {
            // Modes other than 0 and 1 leave the source kind that the new description started
            // with.
            const uint8_t mode = item.getValue<uint8_t>(ids::VID_DISPLAY_SOURCE_MODE, uint8_t(0));
            if (mode == 0) d.logger.loggerSourceKind = 6;
            if (mode == 1) d.logger.loggerSourceKind = 7;
            break;
        }
        case ids::TID_DISPLAY_SOURCE_D: d.logger.loggerSourceKind = 8; break;
        default: break;
        }
    } else {
        d.logger.loggerSourceKind = item.getValue<uint16_t>(ids::VID_SOURCE_KIND, uint16_t(0));
        takeCanId(ids::VID_CAN_ID, false, false);
        takeCanId(ids::VID_HIDDEN_CAN_ID, false, true);
        // Kept apart because type 25 overwrites the field. That type ignores the stored kind and
        // uses 0 when a short-form identifier was found and 1 when not; types 28, 30 and 31
        // translate kinds 2 and 3 into attributes and flags.
        const int32_t kind = d.logger.loggerSourceKind;
        switch (m_loggerType) {
        case 25: d.logger.loggerSourceKind = d.flag(attr::kHasCanId) ? 0 : 1; break;
        case 28:
            if (kind == 2) d.logger.attribute1 = 1;
            if (kind == 3) d.setFlag(attr::kHasCanId, false);
            break;
        case 30:
        case 31:
            if (kind == 2) d.logger.attribute1 = 1;
            if (kind == 3) {
                d.setFlag(attr::kHasCanId, false);
                d.setFlag(attr::kLoggerBit12, true);
            }
            break;
        default: break;
        }
        takeCanId(ids::VID_CAN_ID_EXT, true, false);
        takeCanId(ids::VID_HIDDEN_CAN_ID_EXT, true, true);
        uint8_t option = 0;
        // Read after the switch so that an option stored in the item overrides the 1 which kind 2
        // put there.
        if (item.getByte(ids::VID_SOURCE_OPTION, &option)) d.logger.attribute1 = option;
        const Corvane5::Item linkA = item.firstChild(ids::TID_SOURCE_LINK_A);
        const Corvane5::Item linkB = item.firstChild(ids::TID_SOURCE_LINK_B);
        // Link A is preferred; link B is used when A is missing or detached. Without either, link
        // stays empty and the block below is skipped.
        const Corvane5::Item link = linkA && !linkA.isDetached() ? linkA : linkB && !linkB.isDetached() ? linkB
                                                                                                     : Corvane5::Item();
        if (link) {
            const bool isA = link == linkA;
            // A linked source is told apart by its link flag, not by the identifier flag.
            // writeSource tests the link flags first for the same reason.
            d.setFlag(attr::kHasCanId, false);
            d.setFlag(isA ? attr::kLinkA : attr::kLinkB, true);
            if (isA && d.logger.loggerSourceKind == 5) d.logger.attribute1 = 1;
            const std::optional<vorn::CanId> linkId = readCanId(link, ids::VID_CAN_ID, ids::VID_CAN_ID_EXT);
            d.logger.attribute5 = int32_t(linkId ? linkId->value() : vorn::CanId().value());
            d.logger.attribute6 = link.getValue<int32_t>(ids::VID_LINK_WORD_A, 0);
            d.logger.attribute7 = link.getValue<int32_t>(ids::VID_LINK_WORD_B, 0);
            d.logger.attribute10 = link.getValue<uint8_t>(ids::VID_BYTE_LENGTH, uint8_t(0));
            if (isA) d.logger.attribute9 = link.getValue<uint16_t>(ids::VID_RECORD_ID, uint16_t(0));
        }
        if (isGroupA(m_loggerType)) {
            // For these logger types the position decides, whatever was stored: indexes 39 to 78
            // and 99 to 138 have a CAN identifier, so 78 has one and 79 has none. Indexes 8 to 15
            // and 16 to 23 get one marker bit each.
            d.setFlag(attr::kHasCanId, (index >= 39 && index <= 78) || (index >= 99 && index <= 138));
            if (index >= 8 && index <= 15) d.setFlag(attr::kLoggerBit12, true);
            if (index >= 16 && index <= 23) d.setFlag(attr::kLoggerBit13, true);
        } else if (m_loggerType == 12) {
            // Here too the position replaces the result of the reads above: index 103 has the
            // flag, 104 does not.
            d.setFlag(attr::kHasCanId, index < 104);
        }
    }

    uint8_t byteAttribute = 0;
    // Outside group A the marker bit records that the byte was present, and writeSource writes the
    // byte back only when one of the two bits is set. Group A already has these bits from the
    // index, so they are left alone.
    if (item.getByte(ids::VID_SOURCE_FLAGS, &byteAttribute)) {
        d.logger.attribute2 = byteAttribute;
        if (!isGroupA(m_loggerType)) d.setFlag(attr::kLoggerBit12, true);
    }
    uint8_t option2 = 0;
    if (item.getByte(ids::VID_SOURCE_OPTION2, &option2)) d.logger.attribute8 = option2;

    setByteMask(d.layout, item.getValue<uint32_t>(ids::VID_BYTE_MASK, 0u),
                swizzleOf(item.getValue<uint64_t>(ids::VID_SWIZZLE, ~uint64_t(0))));

    uint8_t narrow = 0;
    uint8_t elementType = 255;
    Corvane5::Item group;
    // The rate, the narrowing and a first element type come from the rate group that bears the
    // source's name, not from the source item.
    if (const auto found = m_rateGroupIndex.find(name); found != m_rateGroupIndex.end()) group = found->second;
    if (group && !group.isDetached()) {
        narrow = group.getValue<uint8_t>(ids::VID_NARROW, uint8_t(0));
        elementType = group.getValue<uint8_t>(ids::VID_DATA_TYPE, uint8_t(255));
        d.rate = readRate(group, m_timeBase);
    } else if (tid == ids::TID_DISPLAY_SOURCE_E && d.rate.kind() == SampleRate::Off) {
        // Sources of this kind without a group would otherwise count as switched off; they are
        // taken as sampled at a variable rate.
        d.rate = SampleRate(SampleRate::Variable);
    }
    d.logger.attribute11 = narrow;
    uint8_t ownType = 0;
    // A type on the item itself beats the one from the group. 255 stands for none given, which
    // leaves the choice to the narrowing.
    if (item.getByte(ids::VID_DATA_TYPE, &ownType)) elementType = ownType;

    // The type is settled in steps: narrowing, then element type, then arithmetic code. With no
    // narrowing and no element type, a byte length of 4 and arithmetic code 0 turn the initial 2
    // into 0x84, a signed 4-byte value.
    int32_t valueType = narrow != 0 ? 1 : 2;
    if (elementType != 255) {
        bool bigEndian = false;
        const vorncom::DataType type = vorncom::fromStoreValueType(elementType, &bigEndian);
        d.setFlag(LogChannelInfo::ByteSwapped, bigEndian);
        if (type != vorncom::kTypeUndefined) {
            d.layout.rawSize = vorncom::dataTypeSize(type);
            valueType = type;
        }
    }
    uint8_t byteLength = 0;
    if (item.getByte(ids::VID_BYTE_LENGTH, &byteLength)) d.layout.rawSize = byteLength;
    uint8_t arithmetic = 0;
    // Has to follow the byte length, because the code has no size of its own and takes the one
    // just read.
    if (item.getByte(ids::VID_ARITHMETIC_CODE, &arithmetic))
        valueType = valueTypeOfArithmetic(arithmetic, d.layout.rawSize);
    // A field picked out by a byte mask or a swizzle gets raw type 0x8000 plus its size, so 4
    // bytes give 0x8004. Only a plain field takes the value type itself, and its size then comes
    // from the low four bits. With a mask, the byte-swap flag is cleared too.
    if (d.layout.elementKind != 0) {
        d.setFlag(LogChannelInfo::ByteSwapped, false);
        d.layout.rawType = 0x8000 + d.layout.rawSize;
    } else if (!swizzleIsSet(d.layout)) {
        d.layout.rawType = valueType;
        d.layout.rawSize = valueType & 0xF;
    } else {
        d.layout.rawType = 0x8000 + d.layout.rawSize;
    }
    // Taken from the value type, as the 0x8000 form of the raw type has no sign bit.
    d.setFlag(LogChannelInfo::Signed, (valueType & 0x80) != 0);
    d.logger.attribute3 = item.getValue<uint16_t>(ids::VID_SOURCE_WORD, uint16_t(0));
    m_sources.push_back(source);

    // Multiplex children are read one level deep: a child does not look for children of its own.
    if (nested || tid == ids::TID_MULTIPLEX) return;
    for (auto child = item.children(ids::TID_MULTIPLEX); child != std::default_sentinel; ++child) {
        if (child->isDetached()) continue;
        ItemPath extended = path;
        extended.emplace_back(ids::TID_MULTIPLEX, child.index());
        buildSource(*child, extended, ids::TID_MULTIPLEX, child.index(), true);
    }
}

void File::loadSensors() {
    // Sensors are grouped by kind in the order of the table. Each keeps the index of its item, so
    // items that are refused do not shift the numbers by which outputs find their sensor.
    for (const uint16_t kind : kSensorKinds)
        for (const Corvane5::Item& item : m_logger.children(kind)) {
            vorn::RCPtr<LogSensorInformation> sensor(new LogSensorInformation);
            if (readSensorItem(*m_session, item, *sensor)) m_sensors.push_back(sensor);
        }
}

void File::loadOutputs() {
    // The definition comes first, because both the calibration copy and the expansion of parameter
    // outputs need it.
    m_definition.reset();
    if (!m_identity.empty() && m_definitionFinder) {
        try {
            m_definition = m_definitionFinder(m_identity);
        } catch (const std::exception&) {
            // A definition that cannot be had leaves the log without one.
            m_definition.reset();
        }
    }
    readEmbeddedCalibration();
    uint32_t index = 0;
    // The counter must advance for each output item and agree with the item's index, as
    // linkOutputs resolves references between outputs by that number.
    for (const Corvane5::Item& item : m_logger.children(ids::TID_OUTPUT)) readOutput(item, index++);
    linkOutputs();
    // Comes after linking, which may still change an output's raw type.
    for (const vorn::RCPtr<Output>& output : m_outputs) output->info()->updateRawFlag();
}

// Fills one output from its item, including its sensor, but not its source: the output it refers
// to may not have been read yet, so linkOutputs does that once all are there.
void File::readOutput(const Corvane5::Item& item, uint32_t index) {
    vorn::RCPtr<Output> output(new Output);
    LogChannelInfo& d = *output->info();
    d.logger.loggerBookmarks[0] = int32_t(index);
    d.logger.loggerBookmarks[1] = m_session->createBookmark(item);
    d.errorText.clear();
    d.name = item.getUtf16(ids::VID_NAME);
    d.setFileUnits(vorn::units::UnitID(item.getUtf16(ids::VID_UNITS)));
    d.canspec = item.getUtf16(ids::VID_CANSPEC);
    d.comment = item.getUtf16(ids::VID_COMMENT);
    const String format = item.getUtf16(ids::VID_FORMAT);
    try {
        d.setFormatString(format);
    } catch (const std::exception&) {
        // Kept as stored; the values show as plain numbers.
        d.formatString = format;
    }
    // The value from the file is kept a second time, so the interpolation in use can change
    // without losing what was stored.
    d.interpolation = d.fileInterpolation = item.getValue<uint8_t>(ids::VID_INTERPOLATION, uint8_t(0));
    d.setFlag(LogChannelInfo::LoggerFlag, item.getValue<uint8_t>(ids::VID_ACTIVE, uint8_t(1)) != 0);
    const vorn::Uuid id = readUuid(item);
    if (!id.isNull()) d.channelId = id;
    d.logger.proxyNumber = item.getValue<int16_t>(ids::VID_PROXY_NUMBER, int16_t(-1));
    // Added before the parameter expansion at the end, so that generated outputs stand behind the
    // one that feeds them.
    m_outputs.push_back(output);
    d.rate = readRate(item, m_timeBase);

    RawLayout& f = d.layout;
    const uint32_t byteMask = item.getValue<uint32_t>(ids::VID_BYTE_MASK, 0u);
    bool concealed = false;
    bool hidden = false;
    f.bitLength = item.getValue<uint8_t>(ids::VID_BIT_LENGTH, uint8_t(0));
    // The hidden value is read with the plain one as its fallback, so it wins when present and
    // changes nothing when absent. Finding any hidden value marks the whole field as concealed.
    f.bitLength = item.getValue<uint8_t>(ids::VID_HIDDEN_BIT_LENGTH, f.bitLength, &hidden);
    concealed |= hidden;
    f.bitStart = item.getValue<uint8_t>(ids::VID_BIT_START, uint8_t(0));
    f.bitStart = item.getValue<uint8_t>(ids::VID_HIDDEN_BIT_START, f.bitStart, &hidden);
    concealed |= hidden;
    f.bitmask = item.getValue<uint64_t>(ids::VID_BITMASK, uint64_t(0));
    f.bitShift = item.getValue<int16_t>(ids::VID_BIT_SHIFT, int16_t(0));
    setByteMask(f, byteMask, swizzleOf(item.getValue<uint64_t>(ids::VID_SWIZZLE, ~uint64_t(0))));
    uint8_t code = 0;
    if (item.getByte(ids::VID_ARITHMETIC_CODE, &code)) setArithmeticCode(f, code);
    if (item.getByte(ids::VID_HIDDEN_ARITHMETIC_CODE, &code)) {
        setArithmeticCode(f, code);
        concealed = true;
    }
    bool endianFound = false;
    uint8_t endian = item.getValue<uint8_t>(ids::VID_ENDIAN, uint8_t(1), &endianFound);
    if (item.getByte(ids::VID_HIDDEN_ENDIAN, &endian)) {
        endianFound = true;
        concealed = true;
    }
    // Three states are kept: no value is NotSet, 0 is Swap and anything else is Retain. The
    // default of 1 passed above therefore has no effect on its own.
    f.endian = !endianFound ? Endian::NotSet : endian != 0 ? Endian::Retain : Endian::Swap;
    // The flag matters on saving: writeOutputs then leaves the field layout alone, so hidden
    // values are not copied into their plain counterparts.
    if (concealed) d.setFlag(LogChannelInfo::Concealed, true);
    // The size is the number of selected bytes, so a mask of 0x0F gives size 4 and raw type
    // 0x8004. Only the low eight bits are counted. With a bit mask or shift alone, the size stays
    // and just the type changes.
    if (byteMask & 0xFF) {
        f.rawSize = std::popcount(byteMask & 0xFFu);
        f.rawType = 0x8000 + f.rawSize;
    } else if (f.bitmask != 0 || f.bitShift != 0) {
        f.rawType = 0x8000 + f.rawSize;
    }

    const Corvane5::Item sensorItem = item.reference(ids::REF_SENSOR);
    if (sensorItem && !sensorItem.isDetached()) {
        // A reference to a maths item that has a formula makes a computed output. Without a
        // formula the output gets no sensor here.
        if (sensorItem.tid() == ids::TID_MATHS) {
            const String formula = sensorItem.getUtf16(ids::VID_MATH_FUNCTION);
            if (!formula.empty()) buildMathsFunctionOutput(item, *output, sensorItem, formula);
        } else {
            const uint16_t kind = sensorItem.tid();
            const int groupIndex = sensorItem.index();
            // Matches by kind and index, the same pair that loadSensors and addSensor record; the
            // first match is taken.
            for (const vorn::RCPtr<LogSensorInformation>& sensor : m_sensors)
                if (sensor->kind == kind && sensor->groupIndex == groupIndex) {
                    d.setSensorInfo(sensor);
                    break;
                }
        }
    }
    // A computed output has set its own range and sensor and must not be overwritten here.
    if (!d.flag(LogChannelInfo::OwnData)) {
        d.rangeFromSensor();
        static const String kPrefix("Param_0x");
        // "Param_0x1234" passes "1234" on as the address. If objects were found, the generated
        // outputs take over: this one loses its sensor and its logger flag and merely feeds them.
        if (m_definition && d.name.StartsWith(kPrefix) &&
            expandParameterChannel(*m_definition, *output, d.name.Mid(kPrefix.length()))) {
            d.setSensorInfo(vorn::RCPtr<LogSensorInfo>());
            d.setFlag(LogChannelInfo::LoggerFlag, false);
        }
    }
}

// The number of digits selects the form of the comm code, so "1234" and "001234" are read
// differently although the number is the same. The length and digit checks come before stoul,
// which therefore cannot throw and has at most 32 bits to read.
bool File::expandParameterChannel(vorncom::Vyn& definition, Output& output, const String& addressText) {
    const std::string text(addressText.utf8_str());
    const size_t width = text.size();
    if ((width != 4 && width != 6 && width != 8) || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    const uint32_t value = uint32_t(std::stoul(text, nullptr, 16));
    const vorncom::EcuComCode code = width == 4   ? vorncom::EcuComCode::fromCc16(uint16_t(value))
                                     : width == 6 ? vorncom::EcuComCode::fromCc24(value)
                                                  : vorncom::EcuComCode::fromCc32(value);
    if (code.size() == 0) return false;
    const vorncom::EcuDataRef ref = code.toDataRef();
    // Compares half-open ranges, with a size of 0 counted as 1. Four bytes at 0x1000 overlap one
    // byte at 0x1003 but not one at 0x1004. The 64-bit sums keep a range at the top of the address
    // space from wrapping round to 0.
    const auto overlaps = [](const vorncom::EcuDataRef& a, const vorncom::EcuDataRef& b) {
        const uint64_t aEnd = uint64_t(a.address) + std::max<uint32_t>(a.size, 1);
        const uint64_t bEnd = uint64_t(b.address) + std::max<uint32_t>(b.size, 1);
        return uint64_t(a.address) < bEnd && uint64_t(b.address) < aEnd;
    };
    if (ref.address == vorncom::kNoEcuAddress) return false;
    bool made = false;
    definition.forEachEcuObject([&](vorncom::EcuObject& object) {
        const vorncom::EcuDataRef full = object.fullDataRef();
        if (full.address == vorncom::kNoEcuAddress || !overlaps(ref, full)) return;
        // Each generated output works on its own deep copy, so renaming it and changing its units
        // leaves the feeding output as it is.
        const LogChannelInfoPtr copy = LogChannelInfo::cloneDeep(*output.info());
        vorn::RCPtr<Output> generated(new Output(copy));
        // Set at once, because linkOutputs passes over outputs that already have a source channel
        // and so does not look for an item reference for this one.
        generated->setSourceChannel(&output);
        copy->setFlag(LogChannelInfo::LoggerFlag, true);
        copy->name = object.name();
        copy->setFileUnits(vorn::units::UnitID(object.units()));
        vorn::RCPtr<LogSensorInformation> sensor(new LogSensorInformation(ref, object));
        sensor->name += String(" Generated Scalar");
        copy->setSensorInfo(sensor);
        // Appending here is allowed because loadOutputs walks the document's items at this time,
        // not m_outputs.
        m_outputs.push_back(generated);
        m_sensors.push_back(sensor);
        made = true;
    });
    return made;
}

void File::buildMathsFunctionOutput(const Corvane5::Item& outputItem, Output& output, const Corvane5::Item& sensorItem,
                                    const String& formula) {
    // Each input keeps the number of its reference slot along with its name. An empty slot leaves
    // a gap and does not renumber the ones after it, so the formula's placeholders still meet
    // their inputs.
    std::vector<std::pair<int, String>> inputs;
    for (int ref = ids::REF_SOURCE; ref <= ids::REF_MATHS_INPUT_LAST; ++ref)
        if (const Corvane5::Item target = outputItem.reference(ref))
            inputs.emplace_back(ref, target.getUtf16(ids::VID_NAME));
    LogChannelInfo& d = *output.info();
    d.script = expandFormulaTemplate(formula, inputs);
    d.name = outputItem.getUtf16(ids::VID_NAME);
    d.layout.rawType = vorncom::kTypeDouble;
    d.layout.rawSize = 8;
    d.setFlag(LogChannelInfo::OwnData, true);
    d.setFlag(LogChannelInfo::FieldDecode, false);
    d.setFlag(LogChannelInfo::AutoRange, sensorItem.getValue<uint8_t>(ids::VID_AUTO_RANGE, uint8_t(1)) != 0);
    double lo = sensorItem.getValue<double>(ids::VID_MIN, 0.0);
    double hi = sensorItem.getValue<double>(ids::VID_MAX, 0.0);
    // Bounds stored the wrong way round are exchanged: 10 and -5 become -5 to 10.
    if (hi < lo) std::swap(lo, hi);
    d.range = TRange(lo, hi);
    // An empty range, such as the 0 to 0 that results when neither bound is stored, turns
    // automatic ranging off. The negated test also catches a bound that is not a number.
    if (!(lo < hi)) d.setFlag(LogChannelInfo::AutoRange, false);
    try {
        d.setFormatString(sensorItem.getUtf16(ids::VID_FORMAT));
    } catch (const std::exception&) {
        d.formatString = sensorItem.getUtf16(ids::VID_FORMAT);
    }
    // The loaded record is reused when there is one, so the assignments below change the sensor in
    // m_sensors too. A record made here belongs to this output only and is not added to the list.
    vorn::RCPtr<LogSensorInformation> sensor;
    for (const vorn::RCPtr<LogSensorInformation>& s : m_sensors)
        if (s->kind == ids::TID_MATHS && s->groupIndex == sensorItem.index()) sensor = s;
    if (!sensor) {
        sensor = vorn::RCPtr<LogSensorInformation>(new LogSensorInformation);
        sensor->kind = ids::TID_MATHS;
        sensor->flags |= LogSensorInfoMixin::MathsFunction;
        sensor->mathFunction = formula;
    }
    sensor->dataType = vorncom::kTypeDouble;
    sensor->size = 8;
    sensor->min = lo;
    sensor->max = hi;
    d.setSensorInfo(sensor);
    // The values come from the script, so the output has no source; its inputs are known by name
    // in the expanded formula.
    d.setSource(LogChannelInfoPtr());
}

// Works in three passes: join each output to the source or output that its item refers to, let
// each find its data source, then hand raw types down the chains. A reference that cannot be
// resolved leaves the output unlinked and does not stop the load.
void File::linkOutputs() {
    std::unordered_map<uint32_t, Output*> byIndex;
    // Emplace keeps the first output of an index, so a generated copy bearing its feeder's index,
    // which comes later in the list, cannot take its place.
    for (const vorn::RCPtr<Output>& output : m_outputs)
        byIndex.emplace(uint32_t(output->info()->logger.loggerBookmarks[0]), output.get());
    std::map<ItemPath, Source*> byPath;
    for (const vorn::RCPtr<Source>& source : m_sources) byPath.emplace(source->path(), source.get());

    for (const vorn::RCPtr<Output>& output : m_outputs) {
        const LogChannelInfoPtr& d = output->info();
        // Generated outputs already have their channel, and computed ones are not meant to have
        // any.
        if (output->sourceChannel() || d->flag(LogChannelInfo::OwnData)) continue;
        const Corvane5::Item item = output->item(*m_session);
        if (!item) continue;
        const Corvane5::Item target = item.reference(ids::REF_SOURCE);
        if (!target || target.isDetached()) continue;
        if (target.tid() == ids::TID_OUTPUT) {
            const auto found = byIndex.find(uint32_t(target.index()));
            if (found == byIndex.end() || found->second->info().get() == d.get()) continue;
            Output* feeder = found->second;
            // A feeder that already derives from this output would close a
            // cycle: left unlinked.
            bool cycle = false;
            // The set ends the walk when the chain runs into a loop that does not pass through
            // this output; comparing with d alone would then go round for ever.
            std::unordered_set<const LogChannelInfo*> seen;
            for (LogChannelInfoPtr s = feeder->info(); s; s = s->currentSource()) {
                if (s.get() == d.get() || !seen.insert(s.get()).second) {
                    cycle = true;
                    break;
                }
            }
            if (cycle) continue;
            feeder->info()->addOutput(d);
            output->setSourceChannel(feeder);
        } else {
            const auto found = byPath.find(pathOfItem(target));
            if (found == byPath.end()) continue;
            output->setSourceChannel(found->second);
            found->second->info()->addOutput(d);
        }
    }
    // Done once all links stand, as an output may be fed by another that comes later in the list.
    for (const vorn::RCPtr<Output>& output : m_outputs) output->cacheDataSource();

    // Each output takes its raw type from its source once the source has it.
    std::unordered_set<const Output*> done;
    // Serves as both result and queue. It starts with the outputs fed directly by a source.
    std::vector<Output*> order;
    for (const vorn::RCPtr<Output>& output : m_outputs)
        if (output->sourceChannel() && output->sourceChannel()->asSource()) {
            output->info()->inheritRawType();
            done.insert(output.get());
            order.push_back(output.get());
        }
    std::unordered_map<const Channel*, std::vector<Output*>> fedBy;
    for (const vorn::RCPtr<Output>& output : m_outputs)
        if (output->sourceChannel() && output->sourceChannel()->asOutput())
            fedBy[output->sourceChannel()].push_back(output.get());
    // Goes by index because the loop appends to the vector it is reading. For a source feeding A,
    // A feeding B and B feeding C, the queue grows from A to A, B, C, so each output inherits
    // after its feeder has its type. The done set lets no output in twice.
    for (size_t k = 0; k < order.size(); ++k) {
        const auto fed = fedBy.find(order[k]);
        if (fed == fedBy.end()) continue;
        for (Output* output : fed->second)
            if (done.insert(output).second) {
                output->info()->inheritRawType();
                order.push_back(output);
            }
    }
}

// Sources that refer to the same time item share one object, found by its path, so the time data
// is loaded once. A source without a reference is left without a time source.
void File::attachTimeSource(Source& source) {
    const Corvane5::Item item = source.item(*m_session);
    if (!item) return;
    const Corvane5::Item timeItem = item.reference(ids::REF_TIME_SOURCE);
    if (!timeItem || timeItem.isDetached()) return;
    const ItemPath path = pathOfItem(timeItem);
    for (const vorn::RCPtr<TimeSource>& shared : m_timeSources)
        if (shared->path() == path) {
            source.setTimeSource(shared);
            return;
        }
    vorn::RCPtr<TimeSource> timeSource(new TimeSource(m_session.get()));
    timeSource->load(timeItem, m_timeBase);
    m_timeSources.push_back(timeSource);
    source.setTimeSource(timeSource);
}

// ---- accessors and edits ----

LogChannelInfoPtr File::sourceInfo(size_t index) const {
    return index < m_sources.size() ? m_sources[index]->info() : LogChannelInfoPtr();
}

LogChannelInfoPtr File::outputInfo(size_t index) const {
    return index < m_outputs.size() ? m_outputs[index]->info() : LogChannelInfoPtr();
}

Output* File::outputOf(const LogChannelInfo* info) const {
    for (const vorn::RCPtr<Output>& output : m_outputs)
        if (output->info().get() == info) return output.get();
    return nullptr;
}

// The session has to exist before the item can be appended, since the logger item belongs to it.
// If no item can be made, the output still joins the model, but a save has nothing to write it to.
Output* File::addOutput(const LogChannelInfoPtr& info) {
    markMathsDirty();
    ensureSession();
    vorn::RCPtr<Output> output(new Output(info));
    m_outputs.push_back(output);
    const Corvane5::Item item = m_logger.appendChild(ids::TID_OUTPUT);
    if (item) {
        // The index is the count after appending, less one: with three outputs already there, the
        // new one is number 3.
        info->logger.loggerBookmarks[0] = int32_t(m_logger.childCount(ids::TID_OUTPUT)) - 1;
        info->logger.loggerBookmarks[1] = m_session->createBookmark(item);
    }
    // The description knows its source only as another description, so the channel that owns it is
    // looked up by pointer among the sources and then the outputs.
    if (const LogChannelInfoPtr source = info->currentSource()) {
        for (const vorn::RCPtr<Source>& s : m_sources)
            if (s->info().get() == source.get()) output->setSourceChannel(s.get());
        for (const vorn::RCPtr<Output>& o : m_outputs)
            if (o->info().get() == source.get()) output->setSourceChannel(o.get());
    }
    return output.get();
}

Source* File::addSource(const LogChannelInfoPtr& info) {
    markMathsDirty();
    ensureSession();
    vorn::RCPtr<Source> source(new Source(info));
    m_sources.push_back(source);
    const Corvane5::Item item = m_logger.appendChild(ids::TID_SOURCE);
    if (item) {
        info->logger.loggerBookmarks[0] = int32_t(m_logger.childCount(ids::TID_SOURCE)) - 1;
        info->logger.loggerBookmarks[1] = m_session->createBookmark(item);
        // Gives the new source the same kind of path as a loaded one, so that its item can be
        // found again without the bookmark.
        source->setPath(pathOfItem(item));
    }
    return source.get();
}

void File::addSensor(const vorn::RCPtr<LogSensorInformation>& sensor) {
    ensureSession();
    m_sensors.push_back(sensor);
    const uint16_t tid = sensorItemKind(*sensor);
    const Corvane5::Item item = m_logger.appendChild(tid);
    if (!item) return;
    // The kind and index are taken from the stored item, since together they identify a sensor
    // when an output's reference is resolved.
    sensor->kind = tid;
    sensor->groupIndex = item.index();
    sensor->bookmark = m_session->createBookmark(item);
}

void File::removeOutput(const LogChannelInfo* info) {
    markMathsDirty();
    const auto it = std::find_if(m_outputs.begin(), m_outputs.end(),
                                 [&](const vorn::RCPtr<Output>& o) { return o->info().get() == info; });
    if (it == m_outputs.end()) return;
    // Holds a reference across the erase; the object is still compared with and read from below,
    // and the list may have held the last one.
    const vorn::RCPtr<Output> removed = *it;
    m_outputs.erase(it);
    // Channels point at their feeder with a bare pointer, so it has to be cleared in each output
    // that this one fed before the object can go.
    for (const vorn::RCPtr<Output>& other : m_outputs)
        if (other->sourceChannel() == removed.get()) {
            other->setSourceChannel(nullptr);
            other->info()->setSource(LogChannelInfoPtr());
        }
    const int32_t bookmark = removed->info()->logger.loggerBookmarks[1];
    // The description may live on with the caller, so its bookmark is cleared and cannot be used
    // for an item that no longer exists.
    removed->info()->logger.loggerBookmarks[1] = -1;
    if (Corvane5::Item item = bookmarked(bookmark)) {
        m_session->removeBookmark(bookmark);
        item.remove();
    }
}

// Takes out the source with its data block and its item, and detaches the outputs that got their
// values from it.
void File::removeSource(const LogChannelInfo* info) {
    markMathsDirty();
    const auto it = std::find_if(m_sources.begin(), m_sources.end(),
                                 [&](const vorn::RCPtr<Source>& s) { return s->info().get() == info; });
    if (it == m_sources.end()) return;
    const vorn::RCPtr<Source> removed = *it;
    m_sources.erase(it);
    for (const vorn::RCPtr<Output>& output : m_outputs)
        if (output->dataSource() == removed.get() || output->sourceChannel() == removed.get()) {
            if (output->sourceChannel() == removed.get()) output->setSourceChannel(nullptr);
            output->info()->setSource(LogChannelInfoPtr());
            output->cacheDataSource();
        }
    // The recorded values sit in an item of their own, which would stay in the document if only
    // the source item were removed.
    if (Corvane5::Item data = bookmarked(removed->dataBookmark())) {
        m_session->removeBookmark(removed->dataBookmark());
        data.remove();
    }
    removed->dropData();
    const int32_t bookmark = removed->info()->logger.loggerBookmarks[1];
    removed->info()->logger.loggerBookmarks[1] = -1;
    if (Corvane5::Item item = bookmarked(bookmark)) {
        m_session->removeBookmark(bookmark);
        item.remove();
    }
}

void File::destroyStream(QX5_Stream* stream) const {
    if (m_session) Corvane5::Session::destroyStream(stream);
}

bool File::moveToMemory() {
    if (!m_session) return false;
    // Any code but 0 is a failure; the sources are then left reading as they did before.
    if (m_session->moveToMemory() != 0) return false;
    // After the move each source, and the inner source of each time source that has one, must be
    // pointed at its block in memory.
    for (const vorn::RCPtr<Source>& source : m_sources) source->pointAtMemory(*m_session);
    for (const vorn::RCPtr<TimeSource>& timeSource : m_timeSources)
        if (timeSource->inner()) timeSource->inner()->pointAtMemory(*m_session);
    return true;
}

// ---- writing ----

void File::writeSensors() {
    // A sensor without a stored item, such as one generated from the definition, yields no item
    // here and is passed over.
    for (const vorn::RCPtr<LogSensorInformation>& sensor : m_sensors)
        if (Corvane5::Item item = bookmarked(sensor->bookmark)) writeSensorItem(item, *sensor);
}

void File::writeSources() {
    // The rate groups are thrown away and rebuilt, one per source that has a rate. Links from
    // outputs to the old groups are therefore renewed in writeOutputs, which must follow.
    m_logger.deleteChildren(ids::TID_RATE_GROUP);
    for (const vorn::RCPtr<Source>& source : m_sources) writeSource(*source);
}

void File::writeSource(Source& source) {
    LogChannelInfo& d = *source.info();
    // The bookmark is tried first; the path serves a source whose bookmark no longer leads to an
    // item.
    Corvane5::Item item = bookmarked(d.logger.loggerBookmarks[1]);
    if (!item) item = source.item(*m_session);
    if (!item) return;
    item.setUtf16(ids::VID_NAME, d.name);
    writeUuid(item, d.channelId);
    if (d.comcode != 0)
        item.setValue<uint16_t>(ids::VID_COMCODE, d.comcode);
    else
        item.deleteValue(ids::VID_COMCODE);
    if (d.logger.loggerIndex >= 0)
        item.setValue<uint16_t>(ids::VID_RECORD_ID, uint16_t(d.logger.loggerIndex));
    else
        item.deleteValue(ids::VID_RECORD_ID);
    item.setValue<uint16_t>(ids::VID_SOURCE_KIND, uint16_t(d.logger.loggerSourceKind));
    const bool concealed = d.flag(LogChannelInfo::Concealed);
    const vorn::CanId canId = canIdOf(d.logger.attribute4);
    const auto writeOptions = [&] {
        item.setValue<uint8_t>(ids::VID_SOURCE_OPTION2, d.logger.attribute8);
        item.setValue<uint8_t>(ids::VID_SOURCE_OPTION, d.logger.attribute1);
    };
    // Reuses the link item when there is one, so repeated saves do not pile up further children.
    const auto writeLink = [&](uint16_t tid, bool isA) {
        Corvane5::Item link = item.firstChild(tid);
        if (!link) link = item.appendChild(tid);
        if (!link) return;
        writeCanId(link, canIdOf(d.logger.attribute5), ids::VID_CAN_ID, ids::VID_CAN_ID_EXT);
        link.setValue<int32_t>(ids::VID_LINK_WORD_A, d.logger.attribute6);
        link.setValue<int32_t>(ids::VID_LINK_WORD_B, d.logger.attribute7);
        link.setValue<uint8_t>(ids::VID_BYTE_LENGTH, d.logger.attribute10);
        if (isA) link.setValue<uint16_t>(ids::VID_RECORD_ID, d.logger.attribute9);
    };
    // A source is written as linked by A, linked by B or not linked. In each case a concealed
    // source does not get its identifier in plain form, while its options are written regardless.
    if (d.flag(attr::kLinkA)) {
        if (!concealed) {
            writeCanId(item, canId, ids::VID_CAN_ID, ids::VID_CAN_ID_EXT);
            writeLink(ids::TID_SOURCE_LINK_A, true);
        }
        writeOptions();
    } else if (!d.flag(attr::kLinkB)) {
        // Without the flag, just the five logger types listed still store the identifier word; for
        // the others nothing is written.
        if (!d.flag(attr::kHasCanId)) {
            const uint16_t t = m_loggerType;
            if (t == 3 || t == 12 || t == 15 || t == 16 || t == 22)
                writeCanId(item, canId, ids::VID_CAN_ID, ids::VID_CAN_ID_EXT);
        } else {
            if (!concealed) writeCanId(item, canId, ids::VID_CAN_ID, ids::VID_CAN_ID_EXT);
            writeOptions();
        }
    } else {
        if (!concealed) {
            writeCanId(item, canId, ids::VID_CAN_ID, ids::VID_CAN_ID_EXT);
            writeLink(ids::TID_SOURCE_LINK_B, false);
        }
        writeOptions();
    }
    if (d.flag(attr::kLoggerBit12) || d.flag(attr::kLoggerBit13))
        item.setValue<uint8_t>(ids::VID_SOURCE_FLAGS, d.logger.attribute2);

    SampleRate rate = d.rate;
    // With recorded data, the source keeps the rate that the data was taken at. Without any, its
    // rate follows from the outputs that trace back to it, folded together by fasterRate; computed
    // outputs do not take part.
    if (!m_hasData) {
        rate = SampleRate(SampleRate::Undefined);
        for (const vorn::RCPtr<Output>& output : m_outputs) {
            const LogChannelInfoPtr& o = output->info();
            if (o->flag(LogChannelInfo::OwnData)) continue;
            const LogChannelInfoPtr root = o->rootSource();
            if (root.get() == &d) rate = fasterRate(rate, o->rate);
        }
    }
    // Cleared first, so that a source without a rate group does not offer writeOutputs the
    // bookmark of an earlier save.
    d.logger.loggerBookmarks[2] = -1;
    if (rate.kind() != SampleRate::Off) {
        Corvane5::Item group = m_logger.appendChild(ids::TID_RATE_GROUP);
        if (group) {
            // The name is what joins group and source: buildSource finds the group by it on the
            // next load.
            group.setUtf16(ids::VID_NAME, d.name);
            group.setValue<uint8_t>(ids::VID_NARROW, d.logger.attribute11);
            writeRate(group, rate, m_timeBase);
            d.logger.loggerBookmarks[2] = m_session->createBookmark(group);
        }
    }
}

// Relies on writeSources having run, for the rate group bookmarks in slot 2. Outputs without an
// item are skipped.
void File::writeOutputs() {
    for (const vorn::RCPtr<Output>& output : m_outputs) {
        LogChannelInfo& d = *output->info();
        Corvane5::Item item = bookmarked(d.logger.loggerBookmarks[1]);
        if (!item) continue;
        item.setUtf16(ids::VID_NAME, d.name);
        item.setValue<uint16_t>(ids::VID_OUTPUT_WORD, d.logger.attribute0);
        item.setUtf16OrDelete(ids::VID_UNITS, d.fileUnits.toString());
        writeUuid(item, d.channelId);
        item.setUtf16OrDelete(ids::VID_FORMAT, d.formatString);
        if (d.interpolation >= 0)
            item.setValue<uint8_t>(ids::VID_INTERPOLATION, uint8_t(d.interpolation));
        else
            item.deleteValue(ids::VID_INTERPOLATION);
        writeRate(item, d.rate, m_timeBase);
        item.setUtf16OrDelete(ids::VID_CANSPEC, d.canspec);
        item.setUtf16OrDelete(ids::VID_COMMENT, d.comment);
        item.setValue<int16_t>(ids::VID_PROXY_NUMBER, d.logger.proxyNumber);
        // The layout of a concealed output stays in the document as it was read; writing it here
        // would put the hidden values next to it in plain form.
        if (!d.flag(LogChannelInfo::Concealed)) {
            const RawLayout& f = d.layout;
            if (f.elementKind != 0)
                item.setValue<uint32_t>(ids::VID_BYTE_MASK, f.elementKind);
            else
                item.deleteValue(ids::VID_BYTE_MASK);
            if (swizzleIsSet(f))
                item.setValue<uint64_t>(ids::VID_SWIZZLE, storedSwizzle(f.swizzle));
            else
                item.deleteValue(ids::VID_SWIZZLE);
            // The start has no meaning without a length, so the two are written or deleted
            // together.
            if (f.bitLength != 0) {
                item.setValue<uint8_t>(ids::VID_BIT_LENGTH, f.bitLength);
                item.setValue<uint8_t>(ids::VID_BIT_START, f.bitStart);
            } else {
                item.deleteValue(ids::VID_BIT_LENGTH);
                item.deleteValue(ids::VID_BIT_START);
            }
            if (f.bitmask != 0)
                item.setValue<uint64_t>(ids::VID_BITMASK, f.bitmask);
            else
                item.deleteValue(ids::VID_BITMASK);
            if (f.bitShift != 0)
                item.setValue<int16_t>(ids::VID_BIT_SHIFT, f.bitShift);
            else
                item.deleteValue(ids::VID_BIT_SHIFT);
            // Mirrors readOutput: a missing value reads back as NotSet, 1 as Retain and 0 as Swap.
            if (f.endian == Endian::NotSet)
                item.deleteValue(ids::VID_ENDIAN);
            else
                item.setValue<uint8_t>(ids::VID_ENDIAN, f.endian == Endian::Retain ? 1 : 0);
            const int32_t code = arithmeticCode(f);
            if (code >= 0)
                item.setValue<uint8_t>(ids::VID_ARITHMETIC_CODE, uint8_t(code));
            else
                item.deleteValue(ids::VID_ARITHMETIC_CODE);
        }
        const Corvane5::Item current = item.reference(ids::REF_SENSOR);
        // The reference is replaced only if it leads elsewhere. A sensor without a stored item
        // leaves the present reference untouched, while an output without any sensor loses it.
        if (const vorn::RCPtr<LogSensorInfo> sensorRef = d.sensorInfoRef()) {
            const auto* sensor = dynamic_cast<const LogSensorInformation*>(sensorRef.get());
            const Corvane5::Item target = sensor ? bookmarked(sensor->bookmark) : Corvane5::Item();
            if (target && !(target == current)) item.createReference(ids::REF_SENSOR, ids::VID_NAME, target);
        } else if (current) {
            item.removeReference(ids::REF_SENSOR);
        }
        if (const LogChannelInfoPtr source = d.currentSource()) {
            const Corvane5::Item target = bookmarked(source->logger.loggerBookmarks[1]);
            if (target && !(target == item.reference(ids::REF_SOURCE)))
                item.createReference(ids::REF_SOURCE, ids::VID_NAME, target);
            // The group was created anew by writeSource during this save, and its bookmark is the
            // way to reach it from here.
            const Corvane5::Item group = bookmarked(source->logger.loggerBookmarks[2]);
            if (group && !(group == item.reference(ids::REF_RATE_GROUP)))
                item.createReference(ids::REF_RATE_GROUP, ids::VID_NAME, group);
        }
    }
    // Released after the loop over the outputs, as several outputs can share a source and each
    // needs the bookmark. The groups themselves stay in the document.
    for (const vorn::RCPtr<Source>& source : m_sources) {
        int32_t& scratch = source->info()->logger.loggerBookmarks[2];
        if (scratch > 0) m_session->removeBookmark(scratch);
        scratch = -1;
    }
}

uint16_t sensorItemKind(const LogSensorInformation& sensor) {
    // The order of the table is the order of preference: flags 0x12 contain both 0x2 and 0x10 and
    // give 101, not 126.
    const std::pair<uint32_t, uint16_t> kinds[] = {{0x2, 101},  {0x4, 288},  {0x10, 126}, {0x20, 102}, {0x40, 132},
                                                   {0x8, 144},  {0x80, 125}, {0x100, 120}, {0x200, 130}};
    for (const auto& [flag, kind] : kinds)
        if (sensor.flags & flag) return kind;
    return 0xFFFF;
}

}  // namespace yev::stf
