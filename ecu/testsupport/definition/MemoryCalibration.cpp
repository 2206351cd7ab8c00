#include "ecu/testsupport/definition/MemoryCalibration.h"

#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "framework/services/crypto/Digests.h"

#include <algorithm>
#include <cstring>

namespace vorncom::test {

MemoryCalibration::MemoryCalibration(Vyn* definition) : m_vyn(definition) {
    if (!definition) return;
    for (int i = 0; i < definition->regions().count(); ++i) {
        const Region* r = definition->region(i);
        Image image;
        image.start = r->start().address;
        image.extension = r->start().extension;
        if (r->isStored()) {
            image.data.assign(r->length(), 0);
            image.state.assign(r->length(), 0);
            image.stored.assign(r->length(), 0);
        }
        m_images.push_back(std::move(image));
    }
}

MemoryCalibration::MemoryCalibration(const MemoryCalibration& other)
    : ICalibration(other),
      m_vyn(other.m_vyn),
      m_images(other.m_images),
      m_volatileData(other.m_volatileData),
      m_volatileState(other.m_volatileState),
      m_notes(other.m_notes),
      m_userText(other.m_userText),
      m_properties(other.m_properties),
      m_settings(other.m_settings) {}

MemoryCalibration::~MemoryCalibration() { announceDestruction(); }

MemoryCalibration::Place MemoryCalibration::place(uint32_t address, uint16_t extension, bool create) {
    for (Image& image : m_images) {
        if (image.extension != extension || address < image.start) continue;
        const uint64_t offset = uint64_t(address) - image.start;
        if (offset < image.data.size()) return Place{&image.data[offset], &image.state[offset], true};
    }
    const uint64_t key = uint64_t(extension) << 32 | address;
    if (!create && m_volatileData.count(key) == 0) return Place{};
    return Place{&m_volatileData[key], &m_volatileState[key], false};
}

bool MemoryCalibration::inRegion(const EcuDataRef& ref) const {
    return m_vyn && m_vyn->anyRegionContains(ref.address);
}

EcuRaw MemoryCalibration::readBytes(EcuRaw& out, const EcuDataRef& ref, uint8_t* status) {
    const std::vector<ReadListener*> listeners = m_listeners;
    for (ReadListener* listener : listeners) listener->rangeRead(ref, inRegion(ref));
    const int n = static_cast<int>(std::min<uint32_t>(ref.size, EcuRaw::kMaxSize));
    uint8_t bytes[EcuRaw::kMaxSize] = {};
    for (int i = 0; i < n; ++i) {
        const Place p = place(ref.address + uint32_t(i), ref.extension, false);
        bytes[i] = p.data ? *p.data : 0;
        if (i == 0 && status) *status = p.state ? *p.state : 0;
    }
    if (n == 0 && status) *status = 0;
    out = EcuRaw::fromBytes(bytes, n);
    return out;
}

EcuRaw MemoryCalibration::read(EcuRaw& out, const EcuDataRef& ref) { return readStored(out, ref, nullptr); }

bool MemoryCalibration::peek(const EcuDataRef& ref, uint8_t* data, uint8_t* state) const {
    auto* self = const_cast<MemoryCalibration*>(this);
    for (uint32_t i = 0; i < ref.size; ++i) {
        const Place p = self->place(ref.address + i, ref.extension, false);
        if (data) data[i] = p.data ? *p.data : 0;
        if (state) state[i] = p.state ? *p.state : 0;
    }
    return true;
}

bool MemoryCalibration::writeBytes(const EcuDataRef& ref, const uint8_t* bytes, const uint8_t* states,
                                   uint8_t stateForAll) {
    bool changed = false;
    for (uint32_t i = 0; i < ref.size; ++i) {
        const Place p = place(ref.address + i, ref.extension, true);
        changed |= applyCalibrationWrite(p.data, p.state, bytes + i, states ? states + i : nullptr, stateForAll, 1);
    }
    if (changed) {
        m_hash.clear();
        notifyChanged(ref);
    }
    return true;
}

bool MemoryCalibration::write(const EcuDataRef& ref, const EcuRaw& value, int flags, int) {
    const EcuDataRef range{ref.address, std::min<uint32_t>(ref.size, EcuRaw::kMaxSize), ref.extension};
    return writeBytes(range, value.data(), nullptr, static_cast<uint8_t>(flags));
}

bool MemoryCalibration::writeWithState(const EcuDataRef& ref, const uint8_t* bytes, const uint8_t* states, int) {
    return writeBytes(ref, bytes, states, kStateKeep);
}

bool MemoryCalibration::writeMasked(const EcuDataRef& ref, const EcuRaw& value, const EcuRaw& mask, int flags,
                                    int origin) {
    if (mask.isEmpty()) return write(ref, value, flags, origin);
    const int n = value.length();
    uint8_t current[EcuRaw::kMaxSize] = {};
    peek(EcuDataRef{ref.address, uint32_t(n), ref.extension}, current, nullptr);
    uint8_t combined[EcuRaw::kMaxSize] = {};
    for (int i = 0; i < n; ++i) combined[i] = uint8_t((value[i] & mask[i]) | (current[i] & ~mask[i]));
    return write(EcuDataRef{ref.address, uint32_t(n), ref.extension}, EcuRaw::fromBytes(combined, n), flags,
                 origin);
}

void MemoryCalibration::notifyChanged(const EcuDataRef& range) {
    m_batch.queue(range, inRegion(range));
    if (!m_batch.isOpen()) deliver();
}

void MemoryCalibration::deliver() {
    Changes calibrationChanges, volatileChanges;
    m_batch.take(calibrationChanges, volatileChanges);
    publishChanges(calibrationChanges, volatileChanges);
}

void MemoryCalibration::endChanges() {
    if (m_batch.end()) deliver();
}

void MemoryCalibration::touchAll() {
    if (!m_vyn) return;
    for (int i = 0; i < m_vyn->regions().count(); ++i) {
        const Region* r = m_vyn->region(i);
        if (r->length() != 0) m_batch.queue(r->fullRef(), true);
    }
    deliver();
}

void MemoryCalibration::fill(uint8_t state) {
    Changes all;
    for (Image& image : m_images) std::fill(image.state.begin(), image.state.end(), state);
    if (m_vyn)
        for (int i = 0; i < m_vyn->regions().count(); ++i) all.push_back(ChangeDetail(m_vyn->region(i)->fullRef()));
    bumpGeneration();
    calibrationDataChanged(all);
    dataChanged(all);
}

void MemoryCalibration::setUserText(const vorn::String& text) {
    if (text == m_userText) return;
    m_userText = text;
    publishTextChange();
}

vorn::String MemoryCalibration::textProperty(const vorn::String& key) const {
    for (const auto& [k, v] : m_properties)
        if (k == key) return v;
    return vorn::String();
}

vorn::String MemoryCalibration::textPropertyKey(int index) const {
    return index >= 0 && index < textPropertyCount() ? m_properties[std::size_t(index)].first : vorn::String();
}

vorn::String MemoryCalibration::textPropertyValue(int index) const {
    return index >= 0 && index < textPropertyCount() ? m_properties[std::size_t(index)].second : vorn::String();
}

void MemoryCalibration::setTextProperty(const vorn::String& key, const vorn::String& value) {
    for (auto& [k, v] : m_properties) {
        if (k != key) continue;
        if (v == value) return;
        v = value;
        publishTextChange();
        return;
    }
    m_properties.emplace_back(key, value);
    publishTextChange();
}

void MemoryCalibration::removeTextProperty(const vorn::String& key) {
    const std::size_t before = m_properties.size();
    std::erase_if(m_properties, [&](const auto& p) { return p.first == key; });
    if (m_properties.size() != before) publishTextChange();
}

void MemoryCalibration::clearTextProperties() {
    if (m_properties.empty()) return;
    m_properties.clear();
    publishTextChange();
}

bool MemoryCalibration::setNotes(const vorn::String& notes) {
    if (notes != m_notes) {
        m_notes = notes;
        settingsChanged(this);
    }
    return true;
}

bool MemoryCalibration::computeChecksum(int index, int* out) {
    const Region* r = m_vyn ? m_vyn->region(index) : nullptr;
    if (!r || !r->hasChecksum() || r->checksumRef().size > 4) return false;
    uint64_t sum = 0;
    for (uint32_t a = r->start().address; a < r->checksumRef().address; ++a) {
        const Place p = place(a, r->start().extension, false);
        sum += p.data ? *p.data : 0;
    }
    const uint32_t width = r->checksumRef().size;
    if (width < 4) sum &= (uint64_t(1) << (8 * width)) - 1;
    if (out) *out = static_cast<int>(static_cast<uint32_t>(sum));
    return true;
}

bool MemoryCalibration::checksumsValid() {
    if (!m_vyn) return true;
    for (int i = 0; i < m_vyn->regions().count(); ++i) {
        int computed = 0;
        if (!computeChecksum(i, &computed)) continue;
        if (m_vyn->region(i)->readValue(this).payload() != static_cast<uint32_t>(computed)) return false;
    }
    return true;
}

void MemoryCalibration::updateChecksums() {
    if (!m_vyn) return;
    for (int i = 0; i < m_vyn->regions().count(); ++i) {
        int computed = 0;
        if (!computeChecksum(i, &computed)) continue;
        const Region* r = m_vyn->region(i);
        if (r->readValue(this).payload() != static_cast<uint32_t>(computed))
            r->writeValue(Var(static_cast<uint32_t>(computed)), this);
    }
}

EcuRaw MemoryCalibration::readStored(EcuRaw& out, const EcuDataRef& ref, bool* found) {
    const int n = static_cast<int>(std::min<uint32_t>(ref.size, EcuRaw::kMaxSize));
    const Region* r = m_vyn ? m_vyn->regionContaining(ref.address) : nullptr;
    if (!r || !r->isStoredInCalibration()) {
        out = EcuRaw(0, n);
        if (found) *found = false;
        return out;
    }
    const Image& image = m_images[std::size_t(r->vynIndex())];
    uint8_t bytes[EcuRaw::kMaxSize] = {};
    for (int i = 0; i < n; ++i) {
        const uint64_t offset = uint64_t(ref.address) + uint32_t(i) - image.start;
        bytes[i] = offset < image.stored.size() ? image.stored[offset] : 0;
    }
    out = EcuRaw::fromBytes(bytes, n);
    if (found) *found = true;
    return out;
}

void MemoryCalibration::addListener(ReadListener* listener) {
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void MemoryCalibration::removeListener(ReadListener* listener) { std::erase(m_listeners, listener); }

vorn::String MemoryCalibration::getCalDataHash() {
    if (!m_hash.isEmpty()) return m_hash;
    vorn::Sha256Context context;
    vorn::sha256Init(context);
    for (const Image& image : m_images) vorn::sha256Update(context, image.data.data(), image.data.size());
    uint8_t digest[vorn::kSha256Size];
    vorn::sha256Final(context, digest);
    static const char* const kHex = "0123456789abcdef";
    std::string text;
    for (uint8_t b : digest) {
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    m_hash = vorn::String(text.c_str());
    return m_hash;
}

bool MemoryCalibration::setValueForKey(const vorn::String& key, const vorn::Variant& value) {
    const auto it = m_settings.find(key);
    if (value.type() == vorn::Variant::Null) {
        if (it == m_settings.end()) return false;
        m_settings.erase(it);
    } else {
        if (it != m_settings.end() && it->second == value) return false;
        m_settings[key] = value;
    }
    settingsChanged(this);
    return true;
}

vorn::Variant MemoryCalibration::valueForKey(const vorn::String& key, const vorn::Variant& defaultValue) const {
    const auto it = m_settings.find(key);
    return it == m_settings.end() ? defaultValue : it->second;
}

void MemoryCalibration::clearValueForKey(const vorn::String& key) { m_settings.erase(key); }

}  // namespace vorncom::test
