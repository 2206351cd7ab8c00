#include "ecu/session/Calibration.h"

#include "ecu/definition/Region.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/CalibrationAspect.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/LogMap.h"
#include "ecu/session/RegionChecksumSequence.h"
#include "ecu/session/base/Corvane5.h"
#include "ecu/session/base/SiteLocking.h"
#include "framework/services/crypto/Digests.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

namespace vorncom {

namespace {

const std::vector<uint8_t>& noBytes() {
    static const std::vector<uint8_t> empty;
    return empty;
}

vorn::String hexText(const uint8_t* bytes, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::wstring text;
    text.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        text += wchar_t(digits[bytes[i] >> 4]);
        text += wchar_t(digits[bytes[i] & 15]);
    }
    return vorn::String(text);
}

std::mutex& hooksLock() {
    static std::mutex lock;
    return lock;
}

CalibrationExtensionHooks& hooks() {
    static CalibrationExtensionHooks installed;
    return installed;
}

CalibrationExtensionHooks currentHooks() {
    std::lock_guard<std::mutex> hold(hooksLock());
    return hooks();
}

// A cell's sample count from its stored weight, which a file holds as any
// float: its whole part, held to the range of int, and none for not a number.
int sampleCount(float weight) {
    if (std::isnan(weight)) return 0;
    if (weight >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (weight <= -2147483648.0f) return std::numeric_limits<int>::min();
    return int(weight);
}

}  // namespace

void setCalibrationExtensionHooks(CalibrationExtensionHooks installed) {
    std::lock_guard<std::mutex> hold(hooksLock());
    hooks() = std::move(installed);
}

void LogMapCells::resize(uint32_t x, uint32_t y) {
    columns = x;
    rows = y;
    const std::size_t n = std::size_t(x) * y;
    value.assign(n, 0.0f);
    weight.assign(n, 0.0f);
    aux.assign(n, 0.0f);
    state.assign(n, 0);
    target.assign(n, 0);
}

Calibration::Calibration(Vyn* definition) : m_vyn(definition) {
    if (definition) {
        const int count = definition->regions().count();
        m_images.resize(std::size_t(count));
        for (int i = 0; i < count; ++i) {
            const Region* region = definition->region(i);
            RegionImage& image = m_images[std::size_t(i)];
            if (!region) continue;
            image.start = region->start().address;
            image.extension = region->start().extension;
            image.length = region->length();
            if (region->isStored() && region->length() > 0) {
                image.data.assign(region->length(), 0);
                image.state.assign(region->length(), 0);
                image.stored.assign(region->length(), 0);
            }
        }
        m_logMaps.resize(std::size_t(definition->logMaps().count()));
    }
    rebuildSystemConstants();
    rebuildExtension();
}

Calibration::Calibration(const Calibration& other)
    : ICalibration(other),
      m_vyn(other.m_vyn),
      m_images(other.m_images),
      m_volatile(),
      m_fileName(other.m_fileName),
      m_notes(other.m_notes),
      m_userText(other.m_userText),
      m_unitText(other.m_unitText),
      m_properties(other.m_properties),
      m_settings(other.m_settings),
      m_systemConstants(other.m_systemConstants),
      m_userScalars(other.m_userScalars),
      m_extensionSources(other.m_extensionSources),
      m_hash(other.m_hash) {
    other.m_volatile.forEachBlock([this](uint16_t extension, uint32_t address, const CalibrationMemory::Block& b) {
        *m_volatile.block(extension, address) = b;
    });
    for (const auto& cells : other.m_logMaps)
        m_logMaps.push_back(cells ? std::make_unique<LogMapCells>(*cells) : nullptr);
    if (other.m_aspects) m_aspects = std::make_unique<CalibrationAspectSet>(*other.m_aspects);
    rebuildExtension();
    if (other.m_foreign) {
        m_foreign = std::make_unique<Corvane5::Session>();
        const Corvane5::Item from = other.m_foreign->root();
        const Corvane5::Item to = m_foreign->root();
        for (uint16_t tid : from.childTypes())
            for (const Corvane5::Item& child : from.children(tid)) child.copyInto(to);
    }
}

Calibration::~Calibration() { announceDestruction(); }

vorn::RefCountedGuardedPtr<Calibration> Calibration::create(Vyn* definition) {
    return vorn::RefCountedGuardedPtr<Calibration>(new Calibration(definition));
}

// ---- addressing ----

int Calibration::regionIndexAt(uint32_t address, uint16_t extension) const {
    for (std::size_t i = 0; i < m_images.size(); ++i) {
        const RegionImage& image = m_images[i];
        if (image.length == 0 || image.extension != extension) continue;
        if (address >= image.start && uint64_t(address) < uint64_t(image.start) + image.length) return int(i);
    }
    return -1;
}

Calibration::Segment Calibration::segmentAt(uint32_t address, uint16_t extension, uint64_t remaining) const {
    Segment segment;
    uint64_t nextStart = uint64_t(address) + remaining;
    for (std::size_t i = 0; i < m_images.size(); ++i) {
        const RegionImage& image = m_images[i];
        if (image.data.empty() || image.extension != extension) continue;
        const uint64_t end = uint64_t(image.start) + image.data.size();
        if (address >= image.start && address < end) {
            segment.region = int(i);
            segment.offset = address - image.start;
            segment.count = uint32_t(std::min<uint64_t>(remaining, end - address));
            return segment;
        }
        if (image.start > address) nextStart = std::min<uint64_t>(nextStart, image.start);
    }
    segment.count = uint32_t(std::min<uint64_t>(remaining, nextStart - address));
    return segment;
}

// ---- reads ----

bool Calibration::peek(const EcuDataRef& ref, uint8_t* data, uint8_t* state) const {
    uint64_t address = ref.address;
    uint64_t remaining = ref.size;
    if (address + remaining > 0x100000000ull) remaining = 0x100000000ull - address;
    uint32_t done = 0;
    while (remaining > 0) {
        const Segment s = segmentAt(uint32_t(address), ref.extension, remaining);
        if (s.region >= 0) {
            const RegionImage& image = m_images[std::size_t(s.region)];
            if (data) std::memcpy(data + done, image.data.data() + s.offset, s.count);
            if (state) std::memcpy(state + done, image.state.data() + s.offset, s.count);
        } else {
            const EcuDataRef part{uint32_t(address), s.count, ref.extension};
            std::vector<uint8_t> flags(s.count);
            m_volatile.read(part, data ? data + done : nullptr, flags.data());
            if (state)
                for (uint32_t i = 0; i < s.count; ++i)
                    state[done + i] = uint8_t(flags[i] & ~CalibrationMemory::kNeverSet);
        }
        done += s.count;
        address += s.count;
        remaining -= s.count;
    }
    if (ref.size > done) {
        if (data) std::memset(data + done, 0, ref.size - done);
        if (state) std::memset(state + done, 0, ref.size - done);
    }
    return true;
}

EcuRaw Calibration::readBytes(EcuRaw& out, const EcuDataRef& ref, uint8_t* status) {
    const bool inRegion = regionIndexAt(ref.address, ref.extension) >= 0;
    const std::vector<ReadListener*> listeners = m_listeners;
    for (ReadListener* listener : listeners) listener->rangeRead(ref, inRegion);
    const int n = int(std::min<uint32_t>(ref.size, EcuRaw::kMaxSize));
    uint8_t bytes[EcuRaw::kMaxSize] = {};
    uint8_t states[EcuRaw::kMaxSize] = {};
    peek(EcuDataRef{ref.address, uint32_t(n), ref.extension}, bytes, states);
    out = EcuRaw::fromBytes(bytes, n);
    if (status) *status = n > 0 ? states[0] : 0;
    return out;
}

EcuRaw Calibration::read(EcuRaw& out, const EcuDataRef& ref) { return readStored(out, ref, nullptr); }

EcuRaw Calibration::readStored(EcuRaw& out, const EcuDataRef& ref, bool* found) {
    const int n = int(std::min<uint32_t>(ref.size, EcuRaw::kMaxSize));
    const int index = regionIndexAt(ref.address, ref.extension);
    const Region* region = index >= 0 && vyn() ? vyn()->region(index) : nullptr;
    const RegionImage* image = index >= 0 ? &m_images[std::size_t(index)] : nullptr;
    if (region && region->isStoredInCalibration() && image && !image->stored.empty() &&
        uint64_t(ref.address) + uint32_t(n) <= uint64_t(image->start) + image->stored.size()) {
        out = EcuRaw::fromBytes(image->stored.data() + (ref.address - image->start), n);
        if (found) *found = true;
        return out;
    }
    out = EcuRaw(0, n);
    if (found) *found = false;
    return out;
}

const std::vector<uint8_t>& Calibration::data(int region) const {
    return region >= 0 && std::size_t(region) < m_images.size() ? m_images[std::size_t(region)].data : noBytes();
}
const std::vector<uint8_t>& Calibration::state(int region) const {
    return region >= 0 && std::size_t(region) < m_images.size() ? m_images[std::size_t(region)].state : noBytes();
}
const std::vector<uint8_t>& Calibration::stored(int region) const {
    return region >= 0 && std::size_t(region) < m_images.size() ? m_images[std::size_t(region)].stored : noBytes();
}
std::vector<uint8_t>* Calibration::mutableData(int region) {
    m_hash.clear();
    return region >= 0 && std::size_t(region) < m_images.size() ? &m_images[std::size_t(region)].data : nullptr;
}
std::vector<uint8_t>* Calibration::mutableState(int region) {
    return region >= 0 && std::size_t(region) < m_images.size() ? &m_images[std::size_t(region)].state : nullptr;
}
std::vector<uint8_t>* Calibration::mutableStored(int region) {
    return region >= 0 && std::size_t(region) < m_images.size() ? &m_images[std::size_t(region)].stored : nullptr;
}

void Calibration::markStored() {
    for (RegionImage& image : m_images) image.stored = image.data;
}

// ---- writes and change delivery ----

bool Calibration::writeBytes(const EcuDataRef& ref, const uint8_t* bytes, const uint8_t* states,
                             uint8_t stateForAll) {
    uint64_t address = ref.address;
    uint64_t remaining = ref.size;
    if (address + remaining > 0x100000000ull) remaining = 0x100000000ull - address;
    uint32_t done = 0;
    bool changed = false;
    while (remaining > 0) {
        const Segment s = segmentAt(uint32_t(address), ref.extension, remaining);
        if (s.region >= 0) {
            RegionImage& image = m_images[std::size_t(s.region)];
            changed |= applyCalibrationWrite(image.data.data() + s.offset, image.state.data() + s.offset,
                                             bytes + done, states ? states + done : nullptr, stateForAll, s.count);
        } else {
            const EcuDataRef part{uint32_t(address), s.count, ref.extension};
            std::vector<uint8_t> data(s.count), flags(s.count);
            const bool allSet = m_volatile.read(part, data.data(), flags.data());
            bool partChanged = applyCalibrationWrite(data.data(), flags.data(), bytes + done,
                                                     states ? states + done : nullptr, stateForAll, s.count);
            if (!allSet) partChanged = true;
            for (uint8_t& f : flags) f &= uint8_t(~CalibrationMemory::kNeverSet);
            if (partChanged) m_volatile.write(part, data.data(), flags.data());
            changed |= partChanged;
        }
        done += s.count;
        address += s.count;
        remaining -= s.count;
    }
    if (changed) {
        m_hash.clear();
        notifyChanged(ref);
    }
    return true;
}

bool Calibration::write(const EcuDataRef& ref, const EcuRaw& value, int flags, int) {
    const uint32_t n = std::min<uint32_t>(ref.size, uint32_t(value.length()));
    return writeBytes(EcuDataRef{ref.address, n, ref.extension}, value.data(), nullptr, uint8_t(flags));
}

bool Calibration::writeWithState(const EcuDataRef& ref, const uint8_t* bytes, const uint8_t* states, int) {
    if (!bytes) return false;
    return writeBytes(ref, bytes, states, kStateKeep);
}

bool Calibration::writeMasked(const EcuDataRef& ref, const EcuRaw& value, const EcuRaw& mask, int flags,
                              int origin) {
    if (mask.isEmpty()) return write(ref, value, flags, origin);
    const int n = value.length();
    uint8_t bytes[EcuRaw::kMaxSize] = {};
    peek(EcuDataRef{ref.address, uint32_t(n), ref.extension}, bytes, nullptr);
    for (int i = 0; i < n; ++i) bytes[i] = uint8_t((value[i] & mask[i]) | (bytes[i] & ~mask[i]));
    return write(ref, EcuRaw::fromBytes(bytes, n), flags, origin);
}

void Calibration::notifyChanged(const EcuDataRef& range) {
    m_batch.queue(range, regionIndexAt(range.address, range.extension) >= 0);
    if (!m_batch.isOpen()) deliver();
}

void Calibration::endChanges() {
    if (m_batch.end()) deliver();
}

void Calibration::deliver() {
    if (!m_batch.hasQueued()) return;
    Changes calibrationChanges, volatileChanges;
    m_batch.take(calibrationChanges, volatileChanges);
    vorn::GuardedPtr<ICalibration> self(this);
    publishChanges(calibrationChanges, volatileChanges);
    if (!self || !m_runtime) return;
    const CalibrationExtensionHooks installed = currentHooks();
    if (!installed.update) return;
    // The runtime functions follow the published changes; what they write
    // in turn is published once more, without another update.
    std::shared_ptr<RuntimeFunctions> runtime = m_runtime;
    Changes pending;
    m_batch.begin();
    installed.update(*runtime, pending);
    m_batch.end();
    if (!m_batch.hasQueued()) return;
    m_batch.take(calibrationChanges, volatileChanges);
    publishChanges(calibrationChanges, volatileChanges);
}

void Calibration::rebuildExtension() {
    const CalibrationExtensionHooks installed = currentHooks();
    if (!installed.makeExtension) return;
    std::shared_ptr<EcuDefExtension> extension = installed.makeExtension(*this);
    m_runtime.reset();
    m_extension = std::move(extension);
    if (m_extension && installed.makeRuntimeFunctions)
        m_runtime = installed.makeRuntimeFunctions(*this, *m_extension);
    rebuildSystemConstants();
    if (m_runtime && installed.update) {
        std::shared_ptr<RuntimeFunctions> runtime = m_runtime;
        Changes pending;
        m_batch.begin();
        installed.update(*runtime, pending);
        if (m_batch.end()) deliver();
    }
    extensionChanged();
}

void Calibration::setExtensionSources(std::vector<ExtensionSource> sources) {
    m_extensionSources = std::move(sources);
    rebuildExtension();
}

void Calibration::touchAll() {
    for (const RegionImage& image : m_images)
        if (!image.data.empty())
            m_batch.queue(EcuDataRef{image.start, uint32_t(image.data.size()), image.extension}, true);
    deliver();
}

void Calibration::fill(uint8_t stateValue) {
    Changes ranges;
    for (RegionImage& image : m_images) {
        std::fill(image.state.begin(), image.state.end(), stateValue);
        if (!image.data.empty())
            ranges.push_back(ChangeDetail(EcuDataRef{image.start, uint32_t(image.data.size()), image.extension}));
    }
    for (auto& cells : m_logMaps)
        if (cells) std::fill(cells->state.begin(), cells->state.end(), stateValue);
    vorn::GuardedPtr<ICalibration> self(this);
    if (ranges.empty())
        publishTextChange();
    else
        publishChanges(ranges, Changes());
    if (!self || !vyn()) return;
    for (int i = 0; i < vyn()->logMaps().count(); ++i) {
        LogMap* map = vyn()->logMap(i);
        if (map) logMapChanged(map, -1, -1);
        if (!self) return;
    }
}

void Calibration::addListener(ReadListener* listener) {
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void Calibration::removeListener(ReadListener* listener) {
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

vorn::String Calibration::getCalDataHash() {
    if (!m_hash.empty()) return m_hash;
    vorn::Sha256Context context;
    vorn::sha256Init(context);
    for (const RegionImage& image : m_images)
        if (!image.data.empty()) vorn::sha256Update(context, image.data.data(), image.data.size());
    uint8_t digest[vorn::kSha256Size];
    vorn::sha256Final(context, digest);
    m_hash = hexText(digest, sizeof digest);
    return m_hash;
}

// ---- checksums ----

bool Calibration::computeChecksum(int region, int* out) {
    if (!vyn() || region < 0 || std::size_t(region) >= m_images.size()) return false;
    const RegionImage& image = m_images[std::size_t(region)];
    try {
        RegionChecksumSequence sequence(*vyn(), region);
        EcuDataRef chunk;
        while (sequence.next(chunk)) {
            if (chunk.extension != image.extension || chunk.address < image.start ||
                uint64_t(chunk.address) + chunk.size > uint64_t(image.start) + image.data.size())
                return false;
            sequence.add(image.data.data() + (chunk.address - image.start), chunk.size);
        }
        if (out) *out = int(sequence.value());
        return true;
    } catch (const vorn::Exception&) {
        return false;
    }
}

bool Calibration::checksumsValid() {
    if (!vyn()) return true;
    for (int i = 0; i < vyn()->regions().count(); ++i) {
        const Region* region = vyn()->region(i);
        int computed = 0;
        if (!region || !region->hasChecksum() || !computeChecksum(i, &computed)) continue;
        const EcuDataRef ref = region->checksumRef();
        uint8_t bytes[4] = {};
        peek(EcuDataRef{ref.address, ref.size, ref.extension}, bytes, nullptr);
        const ByteCodec codec(region->effectiveByteOrder(), int(ref.size));
        uint64_t raw = 0;
        for (uint32_t k = 0; k < ref.size; ++k) raw |= uint64_t(bytes[k]) << (8 * k);
        if (uint32_t(codec.decode(raw)) != uint32_t(computed)) return false;
    }
    return true;
}

void Calibration::updateChecksums() {
    if (!vyn()) return;
    beginChanges();
    for (int i = 0; i < vyn()->regions().count(); ++i) {
        const Region* region = vyn()->region(i);
        int computed = 0;
        if (!region || !region->hasChecksum() || !computeChecksum(i, &computed)) continue;
        const EcuDataRef ref = region->checksumRef();
        const ByteCodec codec(region->effectiveByteOrder(), int(ref.size));
        const EcuRaw bytes(codec.encode(uint32_t(computed)), int(ref.size));
        uint8_t current[4] = {};
        peek(ref, current, nullptr);
        if (std::memcmp(current, bytes.data(), ref.size) != 0) writeMasked(ref, bytes, EcuRaw(), kStateKeep, 1);
    }
    endChanges();
}

// ---- log maps ----

int Calibration::logMapIndex(const LogMap* map) const {
    if (!map || !vyn()) return -1;
    const EcuItemCollection& list = vyn()->logMaps();
    for (int i = 0; i < list.count(); ++i)
        if (list.at(i) == map) return i;
    return -1;
}

const LogMapCells* Calibration::logMapCells(int index) const {
    return index >= 0 && std::size_t(index) < m_logMaps.size() ? m_logMaps[std::size_t(index)].get() : nullptr;
}

LogMapCells* Calibration::logMapCells(LogMap* map, bool create) {
    const int index = logMapIndex(map);
    if (index < 0) return nullptr;
    if (std::size_t(index) >= m_logMaps.size()) m_logMaps.resize(std::size_t(index) + 1);
    auto& cells = m_logMaps[std::size_t(index)];
    if (!cells && create) {
        const uint32_t x = map->columns(), y = map->rows();
        if (x == 0 || y == 0) return nullptr;
        cells = std::make_unique<LogMapCells>();
        cells->resize(x, y);
    }
    return cells.get();
}

bool Calibration::getLogMapCell(LogMap* map, int x, int y, float* value, int* count, uint8_t* stateOut) const {
    const LogMapCells* cells = logMapCells(logMapIndex(map));
    if (!cells || !cells->contains(x, y)) return false;
    const std::size_t k = cells->index(x, y);
    if (value) *value = cells->value[k];
    if (count) *count = sampleCount(cells->weight[k]);
    if (stateOut) *stateOut = cells->state[k];
    return true;
}

bool Calibration::getLogMapTarget(LogMap* map, int x, int y, Var* out) const {
    const LogMapCells* cells = logMapCells(logMapIndex(map));
    if (!cells || !cells->contains(x, y)) return false;
    if (out) *out = varFromStore(cells->targetType, cells->target[cells->index(x, y)]);
    return true;
}

bool Calibration::getLogMapAux(LogMap* map, int x, int y, float* out) const {
    const LogMapCells* cells = logMapCells(logMapIndex(map));
    if (!cells || !cells->contains(x, y)) return false;
    if (out) *out = cells->aux[cells->index(x, y)];
    return true;
}

bool Calibration::setLogMapCell(LogMap* map, int x, int y, float value, int count, uint8_t stateValue) {
    LogMapCells* cells = logMapCells(map, true);
    if (!cells || !cells->contains(x, y)) return false;
    const std::size_t k = cells->index(x, y);
    if (siteLockingEnabled() && (cells->state[k] & kStateLocked) != 0) return false;
    bool changed = cells->value[k] != value;
    cells->value[k] = value;
    cells->weight[k] = float(count);
    if (stateValue != kStateKeep && cells->state[k] != stateValue) {
        cells->state[k] = stateValue;
        changed = true;
    }
    if (changed) logMapChanged(map, x, y);
    return true;
}

bool Calibration::setLogMapTarget(LogMap* map, int x, int y, const Var& value) {
    LogMapCells* cells = logMapCells(map, true);
    if (!cells || !cells->contains(x, y)) return false;
    cells->targetType = toStoreValueType(value.type());
    cells->target[cells->index(x, y)] = value.payload();
    logMapChanged(map, x, y);
    return true;
}

bool Calibration::setLogMapAux(LogMap* map, int x, int y, float value) {
    LogMapCells* cells = logMapCells(map, true);
    if (!cells || !cells->contains(x, y)) return false;
    cells->aux[cells->index(x, y)] = value;
    logMapChanged(map, x, y);
    return true;
}

// ---- texts and settings ----

void Calibration::setUserText(const vorn::String& text) {
    if (text == m_userText) return;
    m_userText = text;
    publishTextChange();
}

void Calibration::setUnitText(const vorn::String& text) {
    if (text == m_unitText) return;
    m_unitText = text;
    publishTextChange();
}

vorn::String Calibration::textProperty(const vorn::String& key) const {
    for (const auto& [k, v] : m_properties)
        if (k == key) return v;
    return vorn::String();
}

vorn::String Calibration::textPropertyKey(int index) const {
    return index >= 0 && std::size_t(index) < m_properties.size() ? m_properties[std::size_t(index)].first
                                                                   : vorn::String();
}

vorn::String Calibration::textPropertyValue(int index) const {
    return index >= 0 && std::size_t(index) < m_properties.size() ? m_properties[std::size_t(index)].second
                                                                   : vorn::String();
}

void Calibration::setTextProperty(const vorn::String& key, const vorn::String& value) {
    for (auto& [k, v] : m_properties)
        if (k == key) {
            if (v == value) return;
            v = value;
            publishTextChange();
            return;
        }
    m_properties.emplace_back(key, value);
    publishTextChange();
}

void Calibration::removeTextProperty(const vorn::String& key) {
    const std::size_t before = m_properties.size();
    m_properties.erase(std::remove_if(m_properties.begin(), m_properties.end(),
                                      [&](const auto& p) { return p.first == key; }),
                       m_properties.end());
    if (m_properties.size() != before) publishTextChange();
}

void Calibration::clearTextProperties() {
    if (m_properties.empty()) return;
    m_properties.clear();
    publishTextChange();
}

bool Calibration::setNotes(const vorn::String& notes) {
    if (notes != m_notes) {
        m_notes = notes;
        settingsChanged(this);
    }
    return true;
}

CalibrationAspectSet* Calibration::aspects() {
    if (!m_aspects) m_aspects = std::make_unique<CalibrationAspectSet>();
    return m_aspects.get();
}

void Calibration::applyUserScalars() {
    if (!vyn()) return;
    for (const UserScalarSetting& setting : m_userScalars)
        for (int i = 0; i < vyn()->userScalars().count(); ++i) {
            UserScalar* scalar = vyn()->userScalar(i);
            if (!scalar || scalar->plainName() != setting.name) continue;
            scalar->setEnabled(setting.enabled);
            scalar->setFloatingPoint(setting.floatingPoint);
            scalar->setM(Var(setting.m));
            scalar->setC(Var(setting.c));
        }
    vyn()->bumpRevision();
}

const vorn::String* Calibration::systemConstant(const vorn::String& name) const {
    const auto it = m_systemConstants.find(name);
    return it == m_systemConstants.end() ? nullptr : &it->second;
}

void Calibration::rebuildSystemConstants() {
    // The definition's constants (each its key and first value), then the
    // overrides of the keyed setting "SYSTEM_CONSTANTS" (an object of
    // name -> value).
    m_systemConstants.clear();
    if (const Vyn* definition = vyn())
        for (const Vyn::Constant& constant : definition->systemConstants())
            if (!constant.empty()) m_systemConstants[constant[0]] = constant.size() > 1 ? constant[1] : vorn::String();
    const auto it = m_settings.find(vorn::String(L"SYSTEM_CONSTANTS"));
    if (it == m_settings.end() || it->second.type() != vorn::Variant::Map) return;
    for (const auto& [name, value] : it->second.asMap()) m_systemConstants[name] = value.toString();
}

bool Calibration::setValueForKey(const vorn::String& key, const vorn::Variant& value) {
    const auto it = m_settings.find(key);
    if (value.type() == vorn::Variant::Null) {
        if (it == m_settings.end()) return false;
        m_settings.erase(it);
    } else {
        if (it != m_settings.end() && it->second == value) return false;
        m_settings[key] = value;
    }
    if (key == vorn::String(L"SYSTEM_CONSTANTS")) rebuildSystemConstants();
    settingsChanged(this);
    return true;
}

vorn::Variant Calibration::valueForKey(const vorn::String& key, const vorn::Variant& defaultValue) const {
    const auto it = m_settings.find(key);
    return it == m_settings.end() ? defaultValue : it->second;
}

void Calibration::clearValueForKey(const vorn::String& key) {
    m_settings.erase(key);
    if (key == vorn::String(L"SYSTEM_CONSTANTS")) rebuildSystemConstants();
}

// ---- copies between calibrations ----

bool Calibration::hasLayoutOf(const Calibration& other) const {
    if (m_images.size() != other.m_images.size()) return false;
    for (std::size_t i = 0; i < m_images.size(); ++i) {
        const RegionImage &a = m_images[i], &b = other.m_images[i];
        if (a.start != b.start || a.length != b.length || a.extension != b.extension ||
            a.data.size() != b.data.size())
            return false;
    }
    return true;
}

bool Calibration::copyFromCompatible(const Calibration& source) {
    if (!vyn() || !source.vyn()) return false;
    if (definitionIdentity(vyn()) != definitionIdentity(source.vyn())) return false;
    if (!hasLayoutOf(source)) return false;
    beginChanges();
    for (std::size_t i = 0; i < m_images.size(); ++i) {
        RegionImage& image = m_images[i];
        const RegionImage& from = source.m_images[i];
        if (image.data == from.data && image.state == from.state) continue;
        image.data = from.data;
        image.state = from.state;
        image.stored = from.stored;
        m_hash.clear();
        m_batch.queue(EcuDataRef{image.start, uint32_t(image.data.size()), image.extension}, true);
    }
    endChanges();
    return true;
}

}  // namespace vorncom
