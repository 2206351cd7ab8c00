#include "ecu/definition/WriteRawCommand.h"

#include "ecu/definition/EcuObject.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/VynItem.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/base/SiteLocking.h"
#include "framework/core/Translator.h"
#include "framework/platform/LocalTime.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>
#include <typeinfo>

namespace vorncom {

namespace {

std::atomic<bool> g_helpGeneration{false};

int32_t localTimeOfDayMs() {
    const int64_t micros = vorn::platform::nowUnixMicroseconds();
    std::tm local{};
    vorn::platform::localCalendar(micros / 1000000, local);
    const auto ms = (micros / 1000) % 1000;
    return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + int32_t(ms);
}

uint64_t positionKey(const EcuDataRef& ref) { return (uint64_t(ref.extension) << 48) + ref.address; }

// XORs source into target at offset (target is large enough).
void xorInto(std::vector<uint8_t>& target, const std::vector<uint8_t>& source, std::size_t offset) {
    for (std::size_t i = 0; i < source.size(); ++i) target[offset + i] ^= source[i];
}

}  // namespace

ObjectKey ObjectKey::of(const MetaObject* object) {
    ObjectKey key;
    const VynItem* item = object ? const_cast<MetaObject*>(object)->asVynItem() : nullptr;
    if (!item) return key;
    const auto index = uint32_t(item->vynIndex());
    key.bytes[0] = uint8_t(item->objectId());
    for (int i = 0; i < 4; ++i) key.bytes[std::size_t(1 + i)] = uint8_t(index >> (8 * i));
    key.length = 5;
    return key;
}

bool ObjectKey::matches(const ObjectKey& other) const {
    const std::size_t n = std::min<std::size_t>(length, bytes.size());
    return n != 0 && std::equal(bytes.begin(), bytes.begin() + long(n), other.bytes.begin());
}

WriteRawCommand::WriteRawCommand(ICalibration* target, const EcuDataRef& ref, const uint8_t* newBytes,
                                 const uint8_t* newStates, const ObjectKey& key)
    : m_target(target), m_ref(ref), m_timeOfDay(localTimeOfDayMs()), m_key(key) {
    if (ref.size == 0) return;
    m_dataDelta.assign(ref.size, 0);
    m_stateDelta.assign(ref.size, 0);
    if (target) target->peek(ref, m_dataDelta.data(), m_stateDelta.data());
    const bool locking = siteLockingEnabled();
    for (std::size_t i = 0; i < ref.size; ++i) {
        if (locking && (m_stateDelta[i] & kStateLocked) != 0) {
            // The write leaves a locked byte alone: no difference.
            m_dataDelta[i] = 0;
            m_stateDelta[i] = 0;
            continue;
        }
        m_dataDelta[i] ^= newBytes ? newBytes[i] : 0;
        // The difference is taken against the state the write stores: 31
        // keeps the old one and bit 5 never reaches the image. Taking the
        // given byte instead would make undo restore a wrong state.
        const uint8_t given = newStates ? newStates[i] : 0;
        const uint8_t stored =
            given == kStateKeep ? m_stateDelta[i] : static_cast<uint8_t>(given & ~kStateClearedBit);
        m_stateDelta[i] ^= stored;
    }
}

bool WriteRawCommand::changesNothing() const {
    const auto zero = [](uint8_t b) { return b == 0; };
    return std::all_of(m_dataDelta.begin(), m_dataDelta.end(), zero) &&
           std::all_of(m_stateDelta.begin(), m_stateDelta.end(), zero);
}

void WriteRawCommand::redo() {
    ICalibration* target = m_target.get();
    if (!target) return;
    const SiteLockingRestore unlocked(false);
    // One scratch pair for every command: undo steps run one at a time on
    // the GUI thread.
    static std::vector<uint8_t> bytes, states;
    const std::size_t n = m_dataDelta.size();
    bytes.assign(n, 0);
    states.assign(n, 0);
    EcuDataRef range = m_ref;
    range.size = uint32_t(n);
    target->peek(range, bytes.data(), states.data());
    for (std::size_t i = 0; i < n; ++i) {
        bytes[i] ^= m_dataDelta[i];
        states[i] ^= m_stateDelta[i];
    }
    target->writeWithStateUnrecorded(range, bytes.data(), states.data());
}

bool WriteRawCommand::merge(const vorn::Command* earlier) {
    if (!earlier || typeid(*earlier) != typeid(WriteRawCommand)) return false;
    const auto& other = static_cast<const WriteRawCommand&>(*earlier);
    if (m_target.get() != other.m_target.get()) return false;
    if (m_ref == other.m_ref) {
        xorInto(m_dataDelta, other.m_dataDelta, 0);
        xorInto(m_stateDelta, other.m_stateDelta, 0);
        return true;
    }
    const uint64_t ours = positionKey(m_ref), theirs = positionKey(other.m_ref);
    const uint64_t ourEnd = ours + m_dataDelta.size(), theirEnd = theirs + other.m_dataDelta.size();
    // Spans that only touch merge as well.
    if (ours > theirEnd || ourEnd < theirs) return false;
    const uint64_t end = std::max(ourEnd, theirEnd);
    if (theirs >= ours) {
        m_dataDelta.resize(std::size_t(end - ours), 0);
        m_stateDelta.resize(std::size_t(end - ours), 0);
        xorInto(m_dataDelta, other.m_dataDelta, std::size_t(theirs - ours));
        xorInto(m_stateDelta, other.m_stateDelta, std::size_t(theirs - ours));
    } else {
        std::vector<uint8_t> data = other.m_dataDelta, states = other.m_stateDelta;
        data.resize(std::size_t(end - theirs), 0);
        states.resize(std::size_t(end - theirs), 0);
        xorInto(data, m_dataDelta, std::size_t(ours - theirs));
        xorInto(states, m_stateDelta, std::size_t(ours - theirs));
        m_dataDelta.swap(data);
        m_stateDelta.swap(states);
        m_ref = other.m_ref;
    }
    m_ref.size = uint32_t(m_dataDelta.size());
    return true;
}

vorn::String WriteRawCommand::description() const {
    const MetaObject* object = nullptr;
    ICalibration* target = m_target.get();
    if (const Vyn* definition = target ? target->vyn() : nullptr) {
        const std::vector<EcuObject*> objects = definition->objectsOverlapping(m_ref);
        if (!objects.empty()) {
            object = objects.front();
            for (EcuObject* candidate : objects)
                if (ObjectKey::of(candidate).matches(m_key)) {
                    object = candidate;
                    break;
                }
        }
    }
    const vorn::String objectText =
        object ? object->name(target) + vorn::String(L" ") + object->text(2, target) : vorn::tr("Unspecified");
    const vorn::String time = formatTimeOfDay(helpGenerationMode() ? 42000u : uint32_t(m_timeOfDay));
    return vorn::tr("%1: Modified \"%2\"").arg(time).arg(objectText);
}

vorn::String WriteRawCommand::formatTimeOfDay(uint32_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%03u", ms / 3600000u, (ms / 60000u) % 60u, (ms / 1000u) % 60u,
                  ms % 1000u);
    return vorn::String(text);
}

void WriteRawCommand::setHelpGenerationMode(bool on) { g_helpGeneration = on; }
bool WriteRawCommand::helpGenerationMode() { return g_helpGeneration; }

bool writeRecorded(ICalibration* target, vorn::UndoHandler* history, const EcuDataRef& ref, const uint8_t* bytes,
                   const uint8_t* states, int origin, const ObjectKey& key) {
    const Vyn* definition = target ? target->vyn() : nullptr;
    if (!definition) return false;
    const Region* region = definition->regionContaining(ref.address);
    if (!history || !region || region->kind() == 5 || region->kind() == 8)
        return target->writeWithStateUnrecorded(ref, bytes, states);
    if ((origin & 0xFF) == 0 && !history->clear()) return false;
    auto made = std::make_unique<WriteRawCommand>(target, ref, bytes, states, key);
    const bool changes = !made->changesNothing();
    std::unique_ptr<vorn::Command> command = std::move(made);
    if (!target->writeWithStateUnrecorded(ref, bytes, states)) return false;
    if (changes) history->addCommand(command);
    return true;
}

}  // namespace vorncom
