/*
 * Keeps a calibration image in memory behind one non-recursive mutex: public methods that touch
 * the bytes take it, and the helpers ending in Locked expect it to be held already. Ordinary
 * writes end in writeLocked, which stores the bytes, queues the range and posts a delegate if none
 * is waiting. That delegate raises changed, which runs deliver to sort the queued ranges by
 * definition coverage and publish them. Checksum correction uses the same write path, whereas
 * copyFrom fills the memory directly.
 */
#include "app/base/simulator/EcuSimCal.h"

#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/RegionChecksumSequence.h"
#include "framework/core/MessageDelegate.h"

#include <algorithm>
#include <stdexcept>

namespace vorncom {

EcuSimCal::EcuSimCal() {
    changed.connect(this, &EcuSimCal::deliver);
}

EcuSimCal::~EcuSimCal() {
    announceDestruction();
}

Vyn* EcuSimCal::vyn() const {
    return m_definition.get();
}

void EcuSimCal::takeDefinition(Vyn* definition) {
    std::lock_guard lock(m_lock);
    m_definition = definition;
    m_memory.clear();
}

void EcuSimCal::clearMemory() {
    std::lock_guard lock(m_lock);
    m_memory.clear();
}

void EcuSimCal::readRange(const EcuDataRef& ref, uint8_t* out) const {
    std::lock_guard lock(m_lock);
    m_memory.read(ref, out, nullptr);
}

std::vector<uint8_t> EcuSimCal::readRange(const EcuDataRef& ref) const {
    std::vector<uint8_t> bytes(ref.size);
    // An empty vector may return a null data pointer, so a zero-size range never reaches the
    // memory.
    if (ref.size) readRange(ref, bytes.data());
    return bytes;
}

EcuRaw EcuSimCal::readBytes(EcuRaw& out, const EcuDataRef& ref, uint8_t* status) {
    // Ranges longer than an EcuRaw are cut to kMaxSize, and the result's length shows how much was
    // read.
    const int n = int(std::min<uint32_t>(ref.size, EcuRaw::kMaxSize));
    uint8_t bytes[EcuRaw::kMaxSize] = {};
    readRange(EcuDataRef{ref.address, uint32_t(n), ref.extension}, bytes);
    out = EcuRaw::fromBytes(bytes, n);
    if (status) *status = 0;
    return out;
}

EcuRaw EcuSimCal::read(EcuRaw& out, const EcuDataRef& ref) {
    return readBytes(out, ref, nullptr);
}

bool EcuSimCal::writeMasked(const EcuDataRef& ref, const EcuRaw& value, const EcuRaw& mask, int, int) {
    std::lock_guard lock(m_lock);
    EcuRaw stored = value;
    // The length comes from the value; ref supplies only the address and extension. An empty mask
    // means that the whole value is stored.
    const int n = value.length();
    if (mask.length() != 0) {
        uint8_t current[EcuRaw::kMaxSize] = {};
        m_memory.read(EcuDataRef{ref.address, uint32_t(n), ref.extension}, current, nullptr);
        // Set mask bits take the new value and clear ones keep the old: value 0x3C, mask 0x0F over
        // 0xA5 gives 0x0C | 0xA0 = 0xAC. The lock spans the read and the write, so no other write
        // can fall between them.
        for (int i = 0; i < n; ++i)
            stored.data()[i] = uint8_t((value[i] & mask[i]) | (current[i] & ~mask[i]));
    }
    writeLocked(EcuDataRef{ref.address, uint32_t(n), ref.extension}, stored.data());
    return true;
}

bool EcuSimCal::write(const EcuDataRef& ref, const EcuRaw& value, int flags, int origin) {
    return writeMasked(ref, value, EcuRaw(), flags, origin);
}

bool EcuSimCal::writeWithState(const EcuDataRef& ref, const uint8_t* bytes, const uint8_t*, int) {
    writeRange(ref, bytes);
    return true;
}

bool EcuSimCal::peek(const EcuDataRef& ref, uint8_t* data, uint8_t* state) const {
    readRange(ref, data);
    if (state) std::fill(state, state + ref.size, 0);
    return true;
}

void EcuSimCal::writeRange(const EcuDataRef& ref, const uint8_t* bytes) {
    std::lock_guard lock(m_lock);
    writeLocked(ref, bytes);
}

void EcuSimCal::writeLocked(const EcuDataRef& ref, const uint8_t* bytes) {
    if (ref.size == 0) return;
    m_memory.write(ref, bytes, nullptr);
    m_modified.store(1);
    m_pending.push_back(ref);
    int32_t expected = 0;
    // Only the write that turns the flag from 0 to 1 posts. Three writes before the delegate runs
    // queue three ranges but post once.
    if (m_deliveryPosted.compare_exchange_strong(expected, 1)) {
        // The delegate runs on the GUI thread only while the image lives.
        vorn::GuardedPtr<EcuSimCal> self(this);
        vorn::postDelegate([self] {
            if (EcuSimCal* cal = self.get()) cal->changed();
        });
    }
}

void EcuSimCal::deliver() {
    // The flag must fall before the queue is taken. A write arriving in between then posts again,
    // at worst for an empty queue; cleared afterwards, a range queued after the swap could wait
    // until some later write.
    m_deliveryPosted.store(0);
    std::vector<EcuDataRef> pending;
    {
        // Swapping keeps the lock short, so publishing runs without it and receivers can read the
        // image.
        std::lock_guard lock(m_lock);
        pending.swap(m_pending);
    }
    Changes covered, uncovered;
    Vyn* definition = m_definition.get();
    for (const EcuDataRef& ref : pending) {
        if (definition && !definition->objectsOverlapping(ref).empty())
            covered.emplace_back(ref);
        else
            uncovered.emplace_back(ref);
    }
    publishChanges(covered, uncovered);
}

// The caller holds the lock. value is set only on success; a standard exception from the sequence
// or the memory becomes false.
bool EcuSimCal::checksumLocked(int region, uint32_t& value) const {
    Vyn* definition = m_definition.get();
    if (!definition) return false;
    try {
        RegionChecksumSequence sequence(*definition, region);
        EcuDataRef chunk{};
        std::vector<uint8_t> bytes;
        while (sequence.next(chunk)) {
            bytes.resize(chunk.size);
            m_memory.read(chunk, bytes.data(), nullptr);
            sequence.add(bytes.data(), chunk.size);
        }
        value = sequence.value();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool EcuSimCal::computeChecksum(int region, int* out) {
    std::lock_guard lock(m_lock);
    uint32_t value = 0;
    if (!checksumLocked(region, value)) return false;
    if (out) *out = int(value);
    return true;
}

void EcuSimCal::updateChecksums() {
    std::lock_guard lock(m_lock);
    Vyn* definition = m_definition.get();
    if (!definition) return;
    for (int i = 0; i < definition->regions().count(); ++i) {
        Region* region = definition->region(i);
        if (!region || !region->hasChecksum()) continue;
        uint32_t computed = 0;
        if (!checksumLocked(i, computed)) continue;
        const EcuDataRef ref = region->checksumRef();
        // The computed sum has 32 bits, so at most four bytes of the checksum field are read and
        // written.
        const int width = int(std::min<uint32_t>(ref.size, 4));
        uint8_t stored[EcuRaw::kMaxSize] = {};
        m_memory.read(EcuDataRef{ref.address, uint32_t(width), ref.extension}, stored, nullptr);
        const uint64_t decoded = region->codec().decode(EcuRaw::fromBytes(stored, width));
        // Comparing decoded values leaves a matching sum alone, so it causes no write, modified
        // flag or notification.
        if (decoded == computed) continue;
        const EcuRaw encoded(region->codec().encode(computed), width);
        writeLocked(EcuDataRef{ref.address, uint32_t(width), ref.extension}, encoded.data());
    }
}

vorn::String EcuSimCal::getCalDataHash() {
    throw std::runtime_error("EcuSimCal::getCalDataHash Not implemented");
}

bool EcuSimCal::copyFrom(ICalibration& other) {
    std::lock_guard lock(m_lock);
    Vyn* mine = m_definition.get();
    Vyn* theirs = other.vyn();
    if (!mine || !theirs) return false;
    if (mine->name() != theirs->name() || mine->regions().count() != theirs->regions().count()) return false;
    // The whole layout is compared before the first byte is copied, so a false result leaves this
    // image unchanged.
    for (int i = 0; i < mine->regions().count(); ++i) {
        const Region* a = mine->region(i);
        const Region* b = theirs->region(i);
        if (!a || !b || a->start().address != b->start().address ||
            a->checksumRef().address != b->checksumRef().address)
            return false;
    }
    for (int i = 0; i < mine->regions().count(); ++i) {
        const Region* region = mine->region(i);
        const EcuDataRef& start = region->start();
        const EcuDataRef& sum = region->checksumRef();
        if (start.address == kNoEcuAddress || sum.address == kNoEcuAddress || sum.address < start.address) continue;
        // The size includes the checksum itself: start 0x1000 with a 4-byte sum at 0x1FFC gives
        // 0x1000 bytes.
        const uint32_t size = sum.address + sum.size - start.address;
        std::vector<uint8_t> bytes(size);
        // A region the other calibration cannot supply keeps its bytes here, and the result is
        // still true.
        if (!other.peek(EcuDataRef{start.address, size, start.extension}, bytes.data(), nullptr)) continue;
        m_memory.write(EcuDataRef{start.address, size, start.extension}, bytes.data(), nullptr);
    }
    return true;
}

}  // namespace vorncom
