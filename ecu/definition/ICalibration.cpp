#include "ecu/definition/ICalibration.h"

#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/base/SiteLocking.h"
#include "framework/core/Exception.h"

#include <algorithm>
#include <cstring>

namespace vorncom {

namespace {

EcuRaw zeroBytes(const EcuDataRef& ref) {
    return EcuRaw(0, static_cast<int>(std::min<uint32_t>(ref.size, EcuRaw::kMaxSize)));
}

}  // namespace

ICalibration::ICalibration(const ICalibration& other)
    : vorn::RefCountedGuardedObject(other),
      vorn::ISettings(other),
      m_word(other.m_word),
      m_generation(other.m_generation),
      m_executor(other.m_executor) {
    aboutToBeDestroyed.copyConnectionsFrom(other.aboutToBeDestroyed);
    calibrationDataChanged.copyConnectionsFrom(other.calibrationDataChanged);
    volatileDataChanged.copyConnectionsFrom(other.volatileDataChanged);
    dataChanged.copyConnectionsFrom(other.dataChanged);
    logMapChanged.copyConnectionsFrom(other.logMapChanged);
    settingsChanged.copyConnectionsFrom(other.settingsChanged);
    extensionChanged.copyConnectionsFrom(other.extensionChanged);
}

ICalibration::~ICalibration() { announceDestruction(); }

void ICalibration::announceDestruction() {
    if (m_announced) return;
    m_announced = true;
    aboutToBeDestroyed(this);
}

EcuRaw ICalibration::readBytes(EcuRaw& out, const EcuDataRef& ref, uint8_t* status) {
    out = zeroBytes(ref);
    if (status) *status = kStateNoCalibration;
    return out;
}

EcuRaw ICalibration::read(EcuRaw& out, const EcuDataRef& ref) {
    out = zeroBytes(ref);
    return out;
}

bool ICalibration::peek(const EcuDataRef& ref, uint8_t* data, uint8_t* state) const {
    if (data) std::memset(data, 0, ref.size);
    if (state) std::memset(state, 0, ref.size);
    return true;
}

bool ICalibration::rawData(const EcuDataRef& ref, uint8_t* out, uint8_t* second) {
    if (!out || ref.size == 0) return false;
    uint32_t n = ref.size;
    if (const Vyn* definition = vyn()) {
        if (const Region* region = definition->regionContaining(ref.address)) {
            const uint64_t end = uint64_t(region->start().address) + region->length();
            n = uint32_t(std::min<uint64_t>(n, end - ref.address));
        }
    }
    peek(EcuDataRef{ref.address, n, ref.extension}, out, nullptr);
    if (second) {
        for (uint32_t done = 0; done < n;) {
            const uint32_t part = std::min<uint32_t>(n - done, uint32_t(EcuRaw::kMaxSize));
            EcuRaw stored;
            readStored(stored, EcuDataRef{ref.address + done, part, ref.extension}, nullptr);
            std::memcpy(second + done, stored.data(), std::min<uint32_t>(part, uint32_t(stored.length())));
            done += part;
        }
    }
    return true;
}

bool ICalibration::storeEcuData(const EcuDataRef& ref, const uint8_t* bytes, int flags, int origin) {
    if (!bytes || ref.size == 0) return false;
    const std::vector<uint8_t> states(ref.size, uint8_t(flags));
    return writeWithState(ref, bytes, states.data(), origin);
}

EcuRaw ICalibration::readStored(EcuRaw& out, const EcuDataRef& ref, bool* found) {
    out = zeroBytes(ref);
    if (found) *found = false;
    return out;
}

void ICalibration::post(std::function<void()> work) {
    if (!work) return;
    // Without an executor there is nowhere to hand the work to; running it
    // here keeps it from being lost.
    if (m_executor)
        m_executor(std::move(work));
    else
        work();
}

const ICalibration::SystemConstants& ICalibration::systemConstants() const {
    static const SystemConstants empty;
    return empty;
}

bool ICalibration::setValueForKey(const vorn::String&, const vorn::Variant&) {
    throw vorn::Exception(vorn::String(L"ICalibration::setValueForKey Not implemented"));
}

vorn::Variant ICalibration::valueForKey(const vorn::String&, const vorn::Variant&) const {
    throw vorn::Exception(vorn::String(L"ICalibration::valueForKey Not implemented"));
}

void ICalibration::clearValueForKey(const vorn::String&) {
    throw vorn::Exception(vorn::String(L"ICalibration::clearValueForKey Not implemented"));
}

void ICalibration::publishChanges(const Changes& calibrationChanges, const Changes& volatileChanges) {
    vorn::GuardedPtr<ICalibration> self(this);
    if (!calibrationChanges.empty()) {
        ++m_generation;
        calibrationDataChanged(calibrationChanges);
        if (!self) return;
        dataChanged(calibrationChanges);
        if (!self) return;
    }
    if (!volatileChanges.empty()) {
        volatileDataChanged(volatileChanges);
        if (!self) return;
        dataChanged(volatileChanges);
    }
}

void ICalibration::publishTextChange() {
    vorn::GuardedPtr<ICalibration> self(this);
    ++m_generation;
    const Changes none;
    calibrationDataChanged(none);
    if (!self) return;
    dataChanged(none);
}

void ChangeBatch::queue(const EcuDataRef& range, bool calibrationRange) {
    (calibrationRange ? m_calibration : m_volatile).push_back(ChangeDetail(range));
}

bool ChangeBatch::end() {
    if (m_depth == 0) return false;
    return --m_depth == 0;
}

void ChangeBatch::take(ICalibration::Changes& calibrationChanges, ICalibration::Changes& volatileChanges) {
    calibrationChanges.clear();
    volatileChanges.clear();
    calibrationChanges.swap(m_calibration);
    volatileChanges.swap(m_volatile);
}

bool applyCalibrationWrite(uint8_t* data, uint8_t* state, const uint8_t* bytes, const uint8_t* states,
                           uint8_t stateForAll, uint32_t count) {
    const bool locking = siteLockingEnabled();
    bool changed = false;
    for (uint32_t i = 0; i < count; ++i) {
        if (locking && state && (state[i] & kStateLocked) != 0) continue;
        if (data[i] != bytes[i]) {
            data[i] = bytes[i];
            changed = true;
        }
        const uint8_t s = states ? states[i] : stateForAll;
        if (state && s != kStateKeep) {
            const uint8_t stored = static_cast<uint8_t>(s & ~kStateClearedBit);
            if (state[i] != stored) {
                state[i] = stored;
                changed = true;
            }
        }
    }
    return changed;
}

}  // namespace vorncom
