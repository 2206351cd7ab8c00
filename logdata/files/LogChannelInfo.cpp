/*
 * Implements the record that describes a channel: raw layout, units, ranges, filter settings and
 * its place in a graph of source and output records. Questions that depend on the data's origin,
 * such as sample rate, element width and decoding, climb the source chain through currentSource,
 * while sample counts and raw flags are pushed down to the outputs. Decoding turns raw elements
 * into samples at the record next to the raw data, and later records apply their sensor on top.
 * The same serialize methods load, save and feed the digests, so a change to what they write also
 * changes the digest texts. Sources are attached before values are read or decoded, because
 * attaching copies the raw type and count.
 */
#include "logdata/files/LogChannelInfo.h"

#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Exception.h"
#include "framework/core/Dom.h"
#include "framework/core/HookSlots.h"
#include "framework/core/Swizzle.h"
#include "framework/core/XmlReader.h"
#include "framework/services/crypto/Digests.h"
#include "framework/services/system/DateTime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace yev {

namespace {

// ---- enumeration texts ----

template <class E, size_t N>
struct EnumTable {
    // The enumerator's integer value is the index, so the order of the texts must follow the
    // enumeration. Entry 0 doubles as the answer for a value outside the table.
    const wchar_t* texts[N];

    vorn::String text(E value) const {
        const size_t i = static_cast<size_t>(value);
        return vorn::String(i < N ? texts[i] : texts[0]);
    }
    // Compares exactly, case included. An unknown text gives enumerator 0, which only the found
    // flag tells apart from a real match; found may be null.
    E parse(const vorn::String& text, bool* found) const {
        for (size_t i = 0; i < N; ++i)
            if (text == texts[i]) {
                if (found) *found = true;
                return static_cast<E>(i);
            }
        if (found) *found = false;
        return static_cast<E>(0);
    }
};

// These texts are what non-binary archives store and compare on loading. Changing one makes
// settings already stored under it read as enumerator 0.
constexpr EnumTable<Endian, 3> kEndianTexts{{L"Not Set", L"Retain", L"Swap"}};
constexpr EnumTable<Arithmetic, 4> kArithmeticTexts{{L"Not Set", L"Unsigned", L"Signed", L"Float"}};
constexpr EnumTable<FilterKind, 7> kFilterTexts{
    {L"None", L"Average", L"Lowpass", L"Highpass", L"Bandpass", L"Bandstop", L"Guassian"}};
constexpr EnumTable<DeclickKind, 2> kDeclickTexts{{L"None", L"Declick"}};

// ---- archive helpers ----

template <class T>
bool attribute(vorn::Archive& archive, const wchar_t* name, T& value) {
    // When the attribute does not open, the value is left untouched. Callers rely on this:
    // whatever they pass in serves as the default.
    vorn::ArchiveAttribute open(archive, vorn::String(name));
    if (!open) return false;
    vorn::Archive::transferValue(archive, value);
    return true;
}

// The flag travels as a bool of its own, so a missing attribute leaves the bit as it was and the
// other bits of the word are never disturbed.
bool flagAttribute(vorn::Archive& archive, const wchar_t* name, uint32_t& flags, uint32_t flag) {
    bool on = (flags & flag) != 0;
    if (!attribute(archive, name, on)) return false;
    flags = on ? (flags | flag) : (flags & ~flag);
    return true;
}

// In binary archives an enumeration travels as its integer, in the others
// as its text.
template <class E, size_t N>
void enumAttribute(vorn::Archive& archive, const wchar_t* name, E& value, const EnumTable<E, N>& table) {
    if (archive.isBinary()) {
        int n = static_cast<int>(value);
        // A stored number outside the table becomes enumerator 0: with the 7 filter kinds, 7 or -1
        // reads as 0. When saving, a value within the table is simply assigned back to itself.
        if (attribute(archive, name, n)) value = (n >= 0 && size_t(n) < N) ? static_cast<E>(n) : static_cast<E>(0);
        return;
    }
    // Filled with the present text first, because the same call either writes it or overwrites it.
    // Only a loading pass parses it back.
    vorn::String text = table.text(value);
    if (attribute(archive, name, text) && archive.isLoading()) value = table.parse(text, nullptr);
}

void textElement(vorn::Archive& archive, const wchar_t* name, vorn::String& text) {
    vorn::ArchiveElement element(archive, name);
    if (element.entered()) vorn::Archive::transferValue(archive, text);
}

// A Var as a value attribute and a type attribute name + "_t"; without the
// type it reads as a double.
void varAttribute(vorn::Archive& archive, const wchar_t* name, vorncom::Var& value) {
    const std::wstring typeName = std::wstring(name) + L"_t";
    if (archive.isLoading()) {
        int type = vorncom::kTypeDouble;
        const bool typed = attribute(archive, typeName.c_str(), type);
        // The type is asked for first because it decides how the value is read. Floating,
        // undefined and untyped values are read as a double, the others as an integer payload.
        if (!typed || vorncom::isFloatingType(type) || type == vorncom::kTypeUndefined) {
            double d = value.toDouble();
            if (attribute(archive, name, d)) {
                value = vorncom::Var(d);
                // The value arrives as a double and is narrowed only when another floating type
                // was stored. One stored as undefined stays a double.
                if (typed && type != vorncom::kTypeDouble && type != vorncom::kTypeUndefined) value.convertTo(type);
            }
        } else {
            // Integers of every type travel as a signed 64-bit number, and the type code restores
            // their meaning. A payload of all one bits travels as -1 and the cast back gives the
            // same bits.
            int64_t n = value.signedPayload();
            if (attribute(archive, name, n)) value = vorncom::Var::fromPayload(type, static_cast<uint64_t>(n));
        }
        return;
    }
    int type = value.type();
    attribute(archive, typeName.c_str(), type);
    if (value.isFloating() || value.isUndefined()) {
        double d = value.toDouble();
        attribute(archive, name, d);
    } else {
        int64_t n = value.signedPayload();
        attribute(archive, name, n);
    }
}

// Code 'H' takes the payload as the bits of a double and 'D' its low 32 bits as a float; memcpy
// reinterprets them without a numeric conversion. Otherwise bit 0x80 of the code marks a signed
// integer: a payload of all one bits is -1 with it and about 1.8e19 without it.
double payloadAsDouble(uint64_t payload, uint32_t typeCode) {
    if (typeCode == 'H') {
        double d;
        std::memcpy(&d, &payload, sizeof d);
        return d;
    }
    if (typeCode == 'D') {
        const uint32_t low = static_cast<uint32_t>(payload);
        float f;
        std::memcpy(&f, &low, sizeof f);
        return f;
    }
    if (typeCode & 0x80) return static_cast<double>(static_cast<int64_t>(payload));
    return static_cast<double>(payload);
}

// The value type whose extremes bound a raw type: a packed element of n
// bytes is an unsigned n-byte value.
vorncom::DataType extremesType(int32_t rawType) {
    if (rawType >= 0x8000) {
        // 0x8002 gives n = 2 and so an unsigned two-byte type. Sizes 5 to 7 are widened to 8,
        // larger ones are clamped to 8, and 0x8000 itself has no extremes and answers undefined.
        const int n = std::clamp(rawType - 0x8000, 0, 8);
        return n == 0 ? vorncom::kTypeUndefined : vorncom::unsignedTypeOfSize(n == 3 ? 3 : (n > 4 ? 8 : n));
    }
    return rawType;
}

uint64_t fileTimeNow() { return vorn::nowFileTimeUtc(); }

}  // namespace

vorn::String enumText(Endian value) { return kEndianTexts.text(value); }
vorn::String enumText(Arithmetic value) { return kArithmeticTexts.text(value); }
vorn::String enumText(FilterKind value) { return kFilterTexts.text(value); }
vorn::String enumText(DeclickKind value) { return kDeclickTexts.text(value); }
Endian endianFromText(const vorn::String& text, bool* found) { return kEndianTexts.parse(text, found); }
Arithmetic arithmeticFromText(const vorn::String& text, bool* found) { return kArithmeticTexts.parse(text, found); }
FilterKind filterKindFromText(const vorn::String& text, bool* found) { return kFilterTexts.parse(text, found); }
DeclickKind declickKindFromText(const vorn::String& text, bool* found) { return kDeclickTexts.parse(text, found); }

// ---- construction and copies ----

LogChannelInfo::LogChannelInfo() : cacheTime(fileTimeNow()) {}

// The default constructor runs first, so the cache time is set before the source is attached. The
// new record then takes the source's sample count, raw size and raw type.
LogChannelInfo::LogChannelInfo(const LogChannelInfoPtr& source) : LogChannelInfo() { setSource(source); }

// Lists each member by hand, so a new field must be added here or copies lose it. The sensor, the
// outputs and the cached decimals are left out on purpose of the clone functions, which add the
// first two as needed. The logger's bookmarks restart at -1.
LogChannelInfo::LogChannelInfo(const LogChannelInfo& other)
    : vorn::RefCountedGuardedObject(other),
      name(other.name),
      layout(other.layout),
      rate(other.rate),
      cacheTime(other.cacheTime),
      sampleCount(other.sampleCount),
      streamIndex(other.streamIndex),
      logger(other.logger),
      address(other.address),
      size(other.size),
      comcode(other.comcode),
      comcode32(other.comcode32),
      canspec(other.canspec),
      comment(other.comment),
      errorText(other.errorText),
      adjustmentBase(other.adjustmentBase),
      script(other.script),
      formatString(other.formatString),
      filter(other.filter),
      declick(other.declick),
      adjustmentOffset(other.adjustmentOffset),
      filterHz1(other.filterHz1),
      filterHz2(other.filterHz2),
      filterTaps(other.filterTaps),
      declickThreshold(other.declickThreshold),
      declickMaxWidth(other.declickMaxWidth),
      fileUnits(other.fileUnits),
      userUnits(other.userUnits),
      conversionUnits(other.conversionUnits),
      conversionGain(other.conversionGain),
      conversionOffset(other.conversionOffset),
      resampleMs(other.resampleMs),
      range(other.range),
      secondaryRange(other.secondaryRange),
      dataRange(other.dataRange),
      mean(other.mean),
      resolution(other.resolution),
      decimals(other.decimals),
      fileInterpolation(other.fileInterpolation),
      interpolation(other.interpolation),
      channelId(other.channelId),
      inputChannel(other.inputChannel),
      m_formatter(other.m_formatter),
      m_source(other.m_source),
      m_sourceChannel(other.m_sourceChannel),
      m_extraSources(other.m_extraSources),
      m_flags(other.m_flags) {
    logger.loggerBookmarks = {-1, -1, -1};
}

// The copy has no sensor and no outputs, but still follows the same source, or the same bound
// source channel, as the original.
LogChannelInfoPtr LogChannelInfo::cloneBare(const LogChannelInfo& info) { return LogChannelInfoPtr(new LogChannelInfo(info)); }

// The sensor is cloned rather than shared, so a later change to the copy's sensor does not reach
// the original record.
LogChannelInfoPtr LogChannelInfo::cloneWithSensor(const LogChannelInfo& info) {
    LogChannelInfoPtr copy = cloneBare(info);
    if (info.m_sensorInfo) copy->m_sensorInfo = info.m_sensorInfo->clone();
    return copy;
}

LogChannelInfoPtr LogChannelInfo::cloneDeep(const LogChannelInfo& info) {
    LogChannelInfoPtr copy = cloneBare(info);
    for (const LogChannelInfoPtr& output : info.m_outputs) {
        LogChannelInfoPtr outputCopy = cloneDeep(*output);
        // The bare copy still points to the original parent. Both links must change: currentSource
        // prefers a bound channel, so leaving that binding in place would lead the copied output
        // back to the old tree.
        outputCopy->m_source = copy.get();
        outputCopy->m_sourceChannel.reset();
        copy->m_outputs.push_back(outputCopy);
    }
    if (info.m_sensorInfo) copy->m_sensorInfo = info.m_sensorInfo->clone();
    return copy;
}

// ---- source chain ----

LogChannelInfoPtr LogChannelInfo::currentSource() const {
    // A bound channel takes precedence because it publishes replacement records; asking it each
    // time gives its current one, while m_source still names the record that was linked. The
    // result is counted, so it stays alive while the caller uses it, and it is empty when there is
    // no source.
    if (m_sourceChannel) return m_sourceChannel->currentInfo();
    return LogChannelInfoPtr(m_source.get());
}

// Sets the bare link only: nothing is inherited from the source, and a bound source channel still
// prevails in currentSource.
void LogChannelInfo::setSourceLink(const LogChannelInfoPtr& source) { m_source = source.get(); }

// Replaces the main source; a null one detaches the record, which keeps the raw type and count it
// had. The old link is cleared first because attachSource would otherwise file the new record
// under the extra sources.
void LogChannelInfo::setSource(const LogChannelInfoPtr& source) {
    if (source.get() == currentSource().get()) return;
    m_source.reset();
    m_sourceChannel.reset();
    if (source) attachSource(source);
}

void LogChannelInfo::attachSource(const LogChannelInfoPtr& source) {
    // A source that is this record, or lies anywhere below it among the outputs, would close a
    // cycle, and recursive calls such as decodeValue would not end. Such a request is ignored.
    if (!source || source.get() == this || reachesOutput(source.get())) return;
    // The first source attached is the one that decoding and rate follow. Later ones are only
    // remembered as extra sources and pass on no raw type or count.
    if (currentSource()) {
        m_extraSources.emplace_back(source.get());
        return;
    }
    m_source = source.get();
    inheritRawType();
}

// Copies the values once, at attachment. Later count changes arrive through setSampleCount, and
// the remaining layout fields, such as the bit position, stay this record's own.
void LogChannelInfo::inheritRawType() {
    const LogChannelInfoPtr source = currentSource();
    if (!source) return;
    sampleCount = source->sampleCount;
    layout.rawSize = source->layout.rawSize;
    layout.rawType = source->layout.rawType;
}

// Searches depth first through the outputs, so indirect descendants count too. The record itself
// is not reported as its own output.
bool LogChannelInfo::reachesOutput(const LogChannelInfo* info) const {
    for (const LogChannelInfoPtr& output : m_outputs)
        if (output.get() == info || output->reachesOutput(info)) return true;
    return false;
}

bool LogChannelInfo::hasOutput(const LogChannelInfo* info) const { return reachesOutput(info); }

// The output is held here by a counted pointer, and its link back replaces whatever source it had,
// a bound channel included. Unlike attachSource, this leaves the output's raw type and sample
// count as they are.
void LogChannelInfo::addOutput(const LogChannelInfoPtr& output) {
    if (!output || output.get() == this) return;
    output->m_source = this;
    output->m_sourceChannel.reset();
    m_outputs.push_back(output);
}

// Only ancestors count, so a record does not derive from itself. Meeting this record again on the
// way up means the chain is a cycle, which throws instead of looping.
bool LogChannelInfo::derivesFrom(const LogChannelInfo* other) const {
    for (LogChannelInfoPtr s = currentSource(); s; s = s->currentSource()) {
        if (s.get() == this) throw vorn::InternalException(vorn::String("Cyclic channel source graph detected."));
        if (s.get() == other) return true;
    }
    return false;
}

// Gives the last record up the chain, or an empty pointer when this record has no source. Callers
// such as elementBits use that empty answer to end their recursion.
LogChannelInfoPtr LogChannelInfo::rootSource() const {
    LogChannelInfoPtr root;
    for (LogChannelInfoPtr s = currentSource(); s && s.get() != this; s = s->currentSource())
        root = s;
    return root;
}

// Finds the nearest ancestor that holds its own data. The record's own OwnData flag is not looked
// at.
LogChannelInfoPtr LogChannelInfo::dataSource() const {
    for (LogChannelInfoPtr s = currentSource(); s && s.get() != this; s = s->currentSource())
        if (s->flag(OwnData)) return s;
    return LogChannelInfoPtr();
}

void LogChannelInfo::bindSourceChannel(const vorn::RCPtr<ChannelInfoSource>& channel) {
    LogChannelInfo* source = m_source.get();
    // Both checks come before the assignment, so a failed call leaves the existing binding
    // unchanged. The linked record must still exist, because its channel id is what the channel is
    // compared with.
    if (!source) throw vorn::Exception(vorn::String("Invalid source info in channel fixup routine"));
    if (!channel || channel->channelIdentifier() != source->channelId)
        throw vorn::Exception(vorn::String("Invalid source channel fixup"));
    // From here on currentSource answers with the channel's current information instead of the
    // linked record.
    m_sourceChannel = channel;
}

vorn::Uuid LogChannelInfo::sourceId() const {
    const LogChannelInfoPtr source = currentSource();
    return source ? source->channelId : vorn::Uuid();
}

// ---- sensor and decoding ----

void LogChannelInfo::setSensorInfo(const vorn::RCPtr<LogSensorInfo>& sensor) {
    m_sensorInfo = sensor;
    // This record's flag must be settled before the outputs are visited, since each of them
    // derives its own Raw flag from its source's.
    updateRawFlag();
    for (const LogChannelInfoPtr& output : m_outputs)
        output->updateRawFlag();
}

// A record passes raw values on when its source is raw and it adds neither a sensor nor data of
// its own. Without a source the flag has nothing to follow and stays as set.
void LogChannelInfo::updateRawFlag() {
    const LogChannelInfoPtr source = currentSource();
    if (!source) return;
    setFlag(Raw, source->flag(Raw) && !m_sensorInfo && !flag(OwnData));
}

// A source that has a sensor decodes first, and this record's sensor then acts as a second stage
// on the result. If the source has none, this record's sensor takes the raw number directly; with
// no sensor in either, the whole number comes back. An input of -7.9 is taken as -7.
vorncom::Var LogChannelInfo::decodeValue(const vorncom::Var& value) const {
    // Raw values are whole numbers: a real input is truncated toward zero.
    const int64_t whole = value.isFloating() ? static_cast<int64_t>(std::trunc(value.toDouble())) : value.signedPayload();
    const vorncom::Var raw = vorncom::Var::fromPayload(vorncom::kTypeInt64, static_cast<uint64_t>(whole));
    const LogChannelInfoPtr source = currentSource();
    if (source && source->m_sensorInfo) {
        const vorncom::Var decoded = source->decodeValue(raw);
        return m_sensorInfo ? m_sensorInfo->secondStage(decoded) : decoded;
    }
    if (m_sensorInfo) return vorncom::Var(m_sensorInfo->realValue(raw.toDouble()));
    return raw;
}

// Climbs for as long as the next source has a sensor, so the one nearest the raw data does the
// extraction, with the element width of its own record. Sensors passed on the way are not applied.
vorncom::Var LogChannelInfo::extractRaw(const vorncom::Var& value) const {
    const int64_t whole = value.isFloating() ? static_cast<int64_t>(std::trunc(value.toDouble())) : value.signedPayload();
    const vorncom::Var raw = vorncom::Var::fromPayload(vorncom::kTypeInt64, static_cast<uint64_t>(whole));
    const LogChannelInfoPtr source = currentSource();
    if (source && source->m_sensorInfo) return source->extractRaw(raw);
    if (m_sensorInfo) return m_sensorInfo->extractRaw(raw, elementBits()).convertedTo(vorncom::kTypeInt64);
    return raw;
}

// Runs against the direction of decoding: this record's sensor is inverted first, then the value
// goes up to the source, which does the same until the chain ends.
vorncom::Var LogChannelInfo::encodeValue(const vorncom::Var& value) const {
    vorncom::Var v = m_sensorInfo ? m_sensorInfo->inverse(value, elementBits()) : value;
    const LogChannelInfoPtr source = currentSource();
    return source ? source->encodeValue(v) : v;
}

int32_t LogChannelInfo::elementBits() const {
    // A sensor width of 0 means that it states none, and the root source is asked instead. The
    // recursion ends there, as the root has no source of its own.
    if (m_sensorInfo && m_sensorInfo->valueBits() != 0) return m_sensorInfo->valueBits();
    if (const LogChannelInfoPtr root = rootSource()) return root->elementBits();
    return layout.rawSize;
}

void LogChannelInfo::decodeBlock(SampleBlock& block) const {
    const LogChannelInfoPtr source = currentSource();
    // In these three cases the block still holds raw elements for this record to decode. The
    // sensor does so if there is one; otherwise the elements are converted plainly, provided the
    // block has a getter for them.
    if (flag(OwnData) || !source || source->flag(Raw)) {
        if (m_sensorInfo)
            m_sensorInfo->decodeRawBlock(block);
        else if (block.rawGetter)
            convertRawBlock(block);
        return;
    }
    // The source has to fill the samples before this record's sensor is applied, because
    // applyToSamples works on samples and not on raw elements. A source with its own data has no
    // decoding to do.
    if (!source->flag(OwnData)) source->decodeBlock(block);
    if (m_sensorInfo) m_sensorInfo->applyToSamples(block);
}

// The direct way to doubles, with the same choice of cases as decodeBlock but without going
// through the block's samples. False means this way does not apply and the caller has to use the
// samples.
bool LogChannelInfo::decodeValues(const SampleBlock& block, uint32_t from, uint32_t n, double* out) const {
    const LogChannelInfoPtr source = currentSource();
    if (flag(OwnData) || !source || source->flag(Raw)) {
        if (m_sensorInfo) return m_sensorInfo->decodeRawValues(block, from, n, out);
        return rawElementsToDoubles(block, from, n, out);
    }
    // A source that decodes nothing, or a sensor on top of the source's
    // values: by way of the samples.
    if (source->flag(OwnData) || m_sensorInfo) return false;
    return source->decodeValues(block, from, n, out);
}

void LogChannelInfo::fillDescriptor(SampleBlock::Descriptor& d) const {
    uint32_t width;
    if (const LogChannelInfoPtr source = currentSource()) {
        // The source fills the descriptor first and this record then overrides what it states
        // itself, so the settings build up from the root downwards.
        source->fillDescriptor(d);
        width = d.bitWidth != 0 ? d.bitWidth : uint32_t(source->layout.rawSize) * 8;
        d.elementSize = source->layout.elementKind != 0 ? 8 : uint32_t(source->layout.rawSize);
    } else {
        width = layout.bitLength != 0 ? layout.bitLength : uint32_t(layout.rawSize) * 8;
        d.elementSize = uint32_t(layout.rawSize);
    }
    // A bit length of 0 means not stated and keeps the inherited width. A two-byte source gives 16
    // bits, and an output with a bit length of 5 narrows that to 5.
    if (layout.bitLength != 0) width = layout.bitLength;
    d.bitWidth = width;
    if (layout.arithmetic != Arithmetic::NotSet) d.arithmetic = static_cast<uint8_t>(layout.arithmetic);
    if (flag(FieldDecode)) {
        d.rawType = layout.rawType;
        d.elementSize = uint32_t(layout.rawSize);
        d.reserved = layout.reserved;
        // An unstated byte count is the bit width rounded up to whole bytes: 12 bits give (12 + 7)
        // / 8 = 2.
        d.byteCount = layout.byteCount != 0 ? layout.byteCount : uint8_t((width + 7) / 8);
        d.sampleType = 0x48;
    } else {
        d.rawType = 0;
        d.sampleType = layout.rawType;
    }
    // The arithmetic is inherited when not set, but the swap is assigned afresh by each record, so
    // the setting of the last one decides.
    d.swap = layout.endian == Endian::Swap || flag(ByteSwapped);
}

// Applies the unit conversion as value times gain plus offset: a decoded 10 with gain 1.8 and
// offset 32 gives 50. The extra word is handed through unchanged.
LogChannelInfo::ScaledValue LogChannelInfo::scaledValue(uint64_t payload, uint32_t typeCode, uint32_t extra) const {
    ScaledValue result;
    result.value = payloadAsDouble(payload, typeCode) * conversionGain + conversionOffset;
    result.extra = extra;
    return result;
}

// ---- rate and count ----

SampleRate LogChannelInfo::sampleRate() const {
    // The rate belongs to the record that holds the data. A derived record's own rate field is
    // used only when it has no source to ask.
    if (flag(OwnData)) return rate;
    if (const LogChannelInfoPtr source = currentSource()) return source->sampleRate();
    return rate;
}

// A variable rate is never single-valued, even with one sample. For kinds other than constant and
// variable the count decides, and an empty channel counts as single-valued.
bool LogChannelInfo::isSingleValued() const {
    const uint8_t kind = sampleRate().kind();
    if (kind == SampleRate::Constant) return true;
    if (kind == SampleRate::Variable) return false;
    return sampleCount <= 1;
}

// Each output keeps its own copy of the count, so a new one has to be passed down the whole tree.
void LogChannelInfo::setSampleCount(uint64_t n) {
    sampleCount = n;
    for (const LogChannelInfoPtr& output : m_outputs)
        output->setSampleCount(n);
}

// ---- ranges, units, precision ----

double LogChannelInfo::rangeMinimum() const {
    // The range found in the data comes first, then the secondary range, and the configured range
    // is the last resort. rangeMaximum must keep the same order, or the two limits could come from
    // different ranges.
    if (dataRange.isValid()) return dataRange.low;
    if (secondaryRange.isValid()) return secondaryRange.low;
    return range.low;
}

double LogChannelInfo::rangeMaximum() const {
    if (dataRange.isValid()) return dataRange.high;
    if (secondaryRange.isValid()) return secondaryRange.high;
    return range.high;
}

double LogChannelInfo::displayMinimum() const { return flag(AutoRange) ? rangeMinimum() : range.low; }

double LogChannelInfo::displayMaximum() const { return flag(AutoRange) ? rangeMaximum() : range.high; }

// Passes the double's bits as a payload of code 'H', so that displayed values take the same gain
// and offset path as scaled samples.
vorncom::Var LogChannelInfo::displayForm(double value) const {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return vorncom::Var(scaledValue(bits, 'H').value);
}

double LogChannelInfo::rawExtreme(bool maximum) const {
    if (flag(OwnData)) {
        // Equal declared limits mean that the sensor declares none.
        if (m_sensorInfo && m_sensorInfo->declaredMinimum() != m_sensorInfo->declaredMaximum())
            return maximum ? m_sensorInfo->declaredMaximum() : m_sensorInfo->declaredMinimum();
        return maximum ? rangeMaximum() : rangeMinimum();
    }
    // Without its own data, the limits follow from what the raw type can hold. A type without a
    // known size answers 0 for both ends.
    const vorncom::DataType type = extremesType(layout.rawType);
    if (type == vorncom::kTypeUndefined) return 0.0;
    const vorncom::Var low = vorncom::Var::minOf(type), high = vorncom::Var::maxOf(type);
    if (m_sensorInfo) {
        if (m_sensorInfo->isTabled()) return maximum ? m_sensorInfo->tableMaximum() : m_sensorInfo->tableMinimum();
        // Both ends are decoded and then ordered, because a falling sensor curve swaps them: a
        // factor of -0.1 over 0 to 255 gives 0 and -25.5, so the minimum comes from the high end.
        const double a = m_sensorInfo->realValue(low.toDouble());
        const double b = m_sensorInfo->realValue(high.toDouble());
        return maximum ? std::max(a, b) : std::min(a, b);
    }
    return maximum ? high.toDouble() : low.toDouble();
}

// Takes declared sensor limits for any record, whereas rawExtreme heeds them only for one with its
// own data.
double LogChannelInfo::declaredExtreme(bool maximum) const {
    if (m_sensorInfo && m_sensorInfo->declaredMinimum() != m_sensorInfo->declaredMaximum())
        return maximum ? m_sensorInfo->declaredMaximum() : m_sensorInfo->declaredMinimum();
    return rawExtreme(maximum);
}

void LogChannelInfo::rangeFromSensor() {
    if (m_sensorInfo) range.set(m_sensorInfo->declaredMinimum(), m_sensorInfo->declaredMaximum());
}

bool LogChannelInfo::setFileUnits(const vorn::units::UnitID& units) {
    // User units hide the file units, so they are cleared here. Setting the same file units again
    // therefore still counts as a change while user units are present.
    if (userUnits.unit.empty() && userUnits.quantity.empty() && fileUnits == units) return false;
    userUnits.unit.clear();
    userUnits.quantity.clear();
    // Unitless is kept as two empty names, the form that namesUnits takes as no units given.
    if (units.toString() == vorn::String("unitless:")) {
        fileUnits.unit.clear();
        fileUnits.quantity.clear();
    } else {
        fileUnits = units;
    }
    return true;
}

bool LogChannelInfo::setUserUnits(const vorn::units::UnitID& units) {
    if (userUnits == units) return false;
    userUnits = units;
    return true;
}

bool LogChannelInfo::setConversion(const vorn::units::UnitID& units, double gain, double offset) {
    if (conversionUnits == units && conversionGain == gain && conversionOffset == offset) return false;
    // The number of decimals depends on gain and offset; -1 makes displayDecimals compute it
    // again.
    m_cachedDecimals.store(-1);
    conversionUnits = units;
    conversionGain = gain;
    conversionOffset = offset;
    return true;
}

namespace {

bool namesUnits(const vorn::units::UnitID& units) { return !units.unit.empty() || !units.quantity.empty(); }

}  // namespace

vorn::units::UnitID LogChannelInfo::displayUnits() const { return namesUnits(userUnits) ? userUnits : fileUnits; }

// Conversion units win over the user's, which win over those of the file. Naming either a unit or
// a quantity is enough to count as given.
vorn::units::UnitID LogChannelInfo::effectiveUnits() const {
    return namesUnits(conversionUnits) ? conversionUnits : displayUnits();
}

int32_t LogChannelInfo::computeDecimals() const {
    int32_t p;
    if (resolution > 0) {
        // One digit more than the first significant digit of the resolution: 0.05 with gain 1 and
        // offset 0 has a floored logarithm of -2, which gives 3 decimals.
        p = std::max(0, 1 - static_cast<int32_t>(std::floor(std::log10(resolution * conversionGain + conversionOffset))));
    } else if (flag(OwnData)) {
        return decimals == -1 ? 2 : decimals;
    } else {
        // Without a stated resolution, the step between the decoded raw values 0 and 1 stands in
        // for it.
        const double a = decodeValue(vorncom::Var(int64_t(0))).toDouble();
        const double b = decodeValue(vorncom::Var(int64_t(1))).toDouble();
        // No visible step, as when a curve is flat there, so the displayed span is used instead. A
        // span of 100 gives -log10(0.01) = 2 decimals, and one near zero falls back to 2.
        if (a == b) {
            if (decimals != -1) return decimals;
            const double d = displayForm(displayMaximum()).toDouble() - displayForm(displayMinimum()).toDouble();
            if (std::fabs(d) < 1e-6) return 2;
            return static_cast<int32_t>(std::max(0.0, -std::log10(d / 10000.0)));
        }
        const double s = std::fabs(b - a);
        p = -static_cast<int32_t>(std::floor(std::log10(s)));
        if (p < 0) {
            p = 0;
        } else {
            // Adds up to two digits while the scaled step still has a remainder above 0.01. A step
            // of 0.125 starts with p = 1 and scales to 1.25; the remainders 0.25 and 0.5 each add
            // one, giving 3.
            const double g = std::pow(10.0, p);
            const double h = g * s - std::floor(g * s);
            const double l = 10.0 * h;
            p += (h > 0.01 ? 1 : 0) + (l - std::floor(l) > 0.01 ? 1 : 0);
        }
    }
    // The stated decimals only lower the result: 1 stated against 3 computed gives 1, while 5
    // stated leaves 3. A negative value sets no limit.
    return (decimals >= 0 && decimals < p) ? decimals : p;
}

// Computed on first use and kept; -1 marks an empty cache. Threads that arrive together may each
// compute it, which only repeats the work.
int32_t LogChannelInfo::displayDecimals() const {
    int32_t cached = m_cachedDecimals.load();
    if (cached == -1) {
        cached = computeDecimals();
        m_cachedDecimals.store(cached);
    }
    return cached;
}

// ---- persistence ----

void LogChannelInfo::serializeDescription(vorn::Archive& archive) {
    // Runs for loading and saving alike, and keyText hashes what it writes. Adding, renaming or
    // reordering an attribute therefore gives existing records a different key text.
    const bool loading = archive.isLoading();
    attribute(archive, L"name", name);
    if (loading) rate = SampleRate(SampleRate::Variable);
    flagAttribute(archive, L"signed", m_flags, Signed);
    int rawType = layout.rawType;
    if (attribute(archive, L"raw_type", rawType) && loading) layout.setRawType(rawType);
    attribute(archive, L"bitmask", layout.bitmask);
    attribute(archive, L"bitshift", layout.bitShift);
    attribute(archive, L"bitstart", layout.bitStart);
    attribute(archive, L"bitlength", layout.bitLength);
    enumAttribute(archive, L"endian", layout.endian, kEndianTexts);
    enumAttribute(archive, L"arithmetic", layout.arithmetic, kArithmeticTexts);
    vorn::String swizzle(vorn::swizzleArchiveText(layout.swizzle).c_str());
    if (attribute(archive, L"swizzle", swizzle) && loading) layout.swizzle = vorn::swizzleFromText(swizzle.ToStdString());
    // The range is set when at least one limit was stored, and the other keeps its present value:
    // 0 to 10 with only a stored maximum of 5 becomes 0 to 5.
    double low = range.low, high = range.high;
    const bool hasMin = attribute(archive, L"min", low);
    const bool hasMax = attribute(archive, L"max", high);
    if (loading && (hasMin || hasMax)) range.set(low, high);
    attribute(archive, L"unit", fileUnits.unit);
    attribute(archive, L"unit_quantity", fileUnits.quantity);
    attribute(archive, L"interpolate", fileInterpolation);
    if (attribute(archive, L"format_str", formatString) && loading) {
        interpolation = fileInterpolation;
        // Goes through the setter so that the formatter is rebuilt to match the loaded text. The
        // temporary copy keeps the argument separate from the member being assigned.
        setFormatString(vorn::String(formatString));
    }
    attribute(archive, L"canspec", canspec);
    textElement(archive, L"comment", comment);
}

void LogChannelInfo::serializeOutput(vorn::Archive& archive) {
    serializeDescription(archive);
    if (!m_sensorInfo) return;
    if (archive.isLoading()) {
        // Reads into a clone, so other holders of the present sensor do not see it change.
        // setSensorInfo then installs the result and refreshes the Raw flags.
        const vorn::RCPtr<LogSensorInfo> read = m_sensorInfo->clone();
        read->archive(archive);
        setSensorInfo(read);
    } else {
        m_sensorInfo->archive(archive);
    }
}

// Returns false only when the text cannot be parsed, and the record is then untouched. Text
// without a root or channel element returns true, with the outputs already cleared and the record
// marked raw.
bool LogChannelInfo::readChannelElement(const vorn::String& text) {
    vorn::Dom parsed;
    if (!vorn::Dom::parse(parsed, text).ok) return false;
    vorn::ArchiveXml archive(vorn::Archive::Load);
    archive.swapDocument(parsed);
    m_outputs.clear();
    rate = SampleRate(SampleRate::Variable);
    setFlag(Raw, true);
    const vorn::DomElement* root = archive.document().documentElement();
    if (!root) return true;
    vorn::ArchiveElement top(archive, root->name());
    if (!top.entered()) return true;
    vorn::ArchiveElement channel(archive, L"channel");
    if (!channel.entered()) return true;
    attribute(archive, L"src_name", name);
    attribute(archive, L"address", address);
    attribute(archive, L"size", size);
    attribute(archive, L"comcode", comcode);
    attribute(archive, L"comcode32", comcode32);
    flagAttribute(archive, L"signed", m_flags, Signed);
    vorn::String units;
    if (attribute(archive, L"units", units)) setFileUnits(vorn::units::UnitID(units));
    int storedType = 0;
    // A stored raw type of 0 is ignored and keeps the present type. This must be settled before
    // the outputs are read, since they inherit it.
    if (attribute(archive, L"raw_type", storedType) && storedType != 0) layout.setRawType(storedType);
    // The counted pointer is made from this, so the record must already be held by a counted
    // pointer when this method is called.
    const LogChannelInfoPtr self(this);
    vorn::ArchiveElementIterator outputs(archive, vorn::String(L"output"));
    while (outputs.next()) {
        LogChannelInfoPtr output(new LogChannelInfo());
        // Attached before it is read, so the channel's raw type, size and count are in place as
        // defaults that the output's own attributes then override.
        output->attachSource(self);
        m_outputs.push_back(output);
        output->serializeOutput(archive);
    }
    return true;
}

void LogChannelInfo::serializeSettings(vorn::Archive& archive) {
    // settingsDigest hashes what is written here, the cache time included, so records that differ
    // only in that time have different digests.
    const bool loading = archive.isLoading();
    flagAttribute(archive, L"enabled", m_flags, Enabled);
    flagAttribute(archive, L"auto_range", m_flags, AutoRange);
    double low = range.low, high = range.high;
    const bool hasMin = attribute(archive, L"minimum", low);
    const bool hasMax = attribute(archive, L"maximum", high);
    if (loading && (hasMin || hasMax)) range.set(low, high);
    flagAttribute(archive, L"resample", m_flags, Resample);
    attribute(archive, L"resample_ms", resampleMs);
    attribute(archive, L"cache_time", cacheTime);
    textElement(archive, L"script", script);
    attribute(archive, L"canspec", canspec);
    textElement(archive, L"comment", comment);
    flagAttribute(archive, L"is_adjustment", m_flags, IsAdjustment);
    // The flag has just been transferred, so on loading the stored value decides whether the
    // adjustment block is read. Other records leave their filter and declick fields alone.
    if (!flag(IsAdjustment)) return;
    vorn::ArchiveElement element(archive, L"adjustment");
    if (!element.entered()) return;
    attribute(archive, L"base", adjustmentBase);
    enumAttribute(archive, L"filter", filter, kFilterTexts);
    enumAttribute(archive, L"declick", declick, kDeclickTexts);
    varAttribute(archive, L"offset", adjustmentOffset);
    attribute(archive, L"filter_hz1", filterHz1);
    attribute(archive, L"filter_hz2", filterHz2);
    attribute(archive, L"filter_taps", filterTaps);
    varAttribute(archive, L"declick_thold", declickThreshold);
    attribute(archive, L"declick_max_width", declickMaxWidth);
}

namespace {

// GOST R 34.11-94 over the text's UTF-16 code units, little-endian, in the
// framework's text form of a digest.
vorn::String gostTextOfUtf16(const vorn::String& text) {
    const wxScopedCharBuffer units = text.mb_str(wxMBConvUTF16LE());
    vorn::Gost3411 gost;
    gost.update(units.data(), units.length());
    uint8_t digest[vorn::Gost3411::kDigestSize];
    gost.final(digest);
    uint32_t words[8];
    // Packs the 32 digest bytes into the eight words the text function takes, lowest byte first:
    // bytes 01 02 03 04 become 0x04030201. Shifting keeps this independent of the machine's byte
    // order.
    for (int i = 0; i < 8; ++i)
        words[i] = uint32_t(digest[4 * i]) | uint32_t(digest[4 * i + 1]) << 8 | uint32_t(digest[4 * i + 2]) << 16 |
                   uint32_t(digest[4 * i + 3]) << 24;
    return vorn::Gost3411::text(words);
}

}  // namespace

// Depends only on the settings serializeSettings writes, so samples, statistics and the source
// chain do not influence it.
vorn::String LogChannelInfo::settingsDigest() const {
    vorn::ArchiveXml archive(vorn::Archive::Save);
    // Writing leaves the record as it is; the archive only reads it.
    const_cast<LogChannelInfo*>(this)->serializeSettings(archive);
    vorn::String text;
    archive.toString(text, false);
    return gostTextOfUtf16(text);
}

vorn::String LogChannelInfo::keyText() const {
    vorn::ArchiveXml archive(vorn::Archive::Save);
    {
        // The inner block ends the output element before the document is turned into text.
        vorn::ArchiveElement output(archive, L"output");
        const_cast<LogChannelInfo*>(this)->serializeDescription(archive);
    }
    vorn::String text;
    archive.toString(text, false);
    return gostTextOfUtf16(text);
}

vorn::String utf16Digest(const vorn::String& text) { return gostTextOfUtf16(text); }

// Takes over settings only. The source links, outputs, sensor, sample count and data range remain
// this record's own.
void LogChannelInfo::copySettingsFrom(const LogChannelInfo& other) {
    fileUnits = other.fileUnits;
    userUnits = other.userUnits;
    conversionUnits = other.conversionUnits;
    conversionGain = other.conversionGain;
    conversionOffset = other.conversionOffset;
    name = other.name;
    script = other.script;
    // Just these three flags are copied; others, such as OwnData and Raw, describe how this record
    // gets its data and must not follow the settings.
    for (uint32_t f : {uint32_t(Enabled), uint32_t(AutoRange), uint32_t(Resample)})
        setFlag(f, other.flag(f));
    range = other.range;
    resampleMs = other.resampleMs;
    cacheTime = other.cacheTime;
    interpolation = other.interpolation;
    // The setter builds a matching formatter along with the text, which a plain assignment would
    // not.
    setFormatString(other.formatString);
    layout = other.layout;
    adjustmentBase = other.adjustmentBase;
    filter = other.filter;
    declick = other.declick;
    adjustmentOffset = other.adjustmentOffset;
    filterHz1 = other.filterHz1;
    filterHz2 = other.filterHz2;
    filterTaps = other.filterTaps;
    declickThreshold = other.declickThreshold;
    declickMaxWidth = other.declickMaxWidth;
    // Gain, offset and layout may have changed, so the cached decimals no longer hold.
    m_cachedDecimals.store(-1);
}

// ---- display texts ----

namespace {

// A function-local static is created on first use, so it can be reached during static
// initialization, whichever file starts first.
LogChannelInfo::UserFormatterMaker& userFormatterMaker() {
    static LogChannelInfo::UserFormatterMaker maker;
    return maker;
}

const vorn::HookSlot kHookSlotUserFormatterMaker("UserFormatterMaker", [] { return bool(userFormatterMaker()); });

}  // namespace

// Must be installed before format strings are set or loaded: setFormatString asks for the
// formatter at once, and a text set earlier keeps an empty one.
void LogChannelInfo::setUserFormatterMaker(UserFormatterMaker maker) { userFormatterMaker() = std::move(maker); }

// An empty text or a missing maker gives an empty pointer, not an error.
SampleFormatterPtr LogChannelInfo::makeUserFormatter(const vorn::String& text) {
    if (text.empty() || !userFormatterMaker()) return SampleFormatterPtr();
    return userFormatterMaker()(text);
}

void LogChannelInfo::setFormatString(const vorn::String& text) {
    // Made before anything is assigned, so if the maker throws, the old text and the old formatter
    // stay together.
    SampleFormatterPtr made = makeUserFormatter(text);
    formatString = text;
    m_formatter = made;
}

vorn::String LogChannelInfo::valueLayoutText() const {
    if (flag(Concealed)) return vorn::String("***");
    return layout.layoutText();
}

// Each part brings its own leading separator, so a text that is not empty starts with a space or a
// comma. Fields that are 0 or not set add nothing.
vorn::String RawLayout::layoutText() const {
    std::string text;
    switch (arithmetic) {
    case Arithmetic::Float: text += " float"; break;
    case Arithmetic::Signed: text += " signed"; break;
    case Arithmetic::Unsigned: text += " unsigned"; break;
    case Arithmetic::NotSet: break;
    }
    const std::string bytes = vorn::swizzleDisplayText(swizzle);
    if (!bytes.empty()) text += ", bytes[" + bytes + "]";
    if (endian == Endian::Swap) text += ", swapped";
    if (bitLength != 0)
        text += ", " + std::to_string(bitLength) + " bits, bit offset: " + std::to_string(bitStart);
    if (bitmask != 0) {
        // Pads the mask to the smallest of 1, 2, 4 or 8 bytes that holds it: 0xF prints as 0x0F
        // and 0x1FF as 0x01FF. The buffer has room for the longest case of 16 digits.
        const int digits = bitmask < 0x100 ? 2 : bitmask < 0x10000 ? 4 : (bitmask >> 32) == 0 ? 8 : 16;
        char hex[24];
        std::snprintf(hex, sizeof hex, "%0*llX", digits, static_cast<unsigned long long>(bitmask));
        text += std::string(", mask: 0x") + hex;
    }
    // The sign carries the direction: -4 is shown as a right shift by 4, and 4 as a left shift.
    if (bitShift < 0) text += ", shift: >> " + std::to_string(-int(bitShift));
    if (bitShift > 0) text += ", shift: << " + std::to_string(int(bitShift));
    return vorn::String(text.c_str());
}

// ---- logger types ----

bool isBeaconLoggerType(int32_t type) { return type == 25 || type == 28 || type == 30 || type == 31; }

// The root of the source chain decides, and a derived record's own logger data is not consulted.
// There, type 28 needs source kind 1, type 21 is refused for every kind, and a type outside both
// groups needs kind 4 or 5.
bool LogChannelInfo::supportsLoggerType(int32_t type) const {
    if (const LogChannelInfoPtr root = rootSource()) return root->supportsLoggerType(type);
    if (isBeaconLoggerType(type)) return logger.loggerSourceKind == 1;
    if (type == 21) return false;
    return logger.loggerSourceKind == 4 || logger.loggerSourceKind == 5;
}

}  // namespace yev
