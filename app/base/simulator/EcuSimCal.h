#pragma once
// The simulated ECU's memory: a calibration that lives only in memory, so
// that the simulated definition can be attached to it and every view reads
// and writes it like any calibration, while the simulation thread answers
// memory requests from the same bytes. Every access takes the image lock;
// writes queue their ranges and one delivery per burst reaches the GUI
// thread through the message-delegate server.

#include "ecu/definition/ICalibration.h"
#include "ecu/session/CalibrationMemory.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace vorncom {

class EcuSimCal : public ICalibration {
public:
    EcuSimCal();
    ~EcuSimCal() override;

    vorn::Signal<> changed;

    Vyn* vyn() const override;
    // Under the image lock: the new definition, with the memory emptied.
    void takeDefinition(Vyn* definition);
    void clearMemory();

    EcuRaw readBytes(EcuRaw& out, const EcuDataRef& ref, uint8_t* status) override;
    EcuRaw read(EcuRaw& out, const EcuDataRef& ref) override;
    bool writeMasked(const EcuDataRef& ref, const EcuRaw& value, const EcuRaw& mask, int flags, int origin) override;
    bool write(const EcuDataRef& ref, const EcuRaw& value, int flags, int origin) override;
    bool writeWithState(const EcuDataRef& ref, const uint8_t* bytes, const uint8_t* states, int origin) override;
    bool peek(const EcuDataRef& ref, uint8_t* data, uint8_t* state) const override;
    // Rewrites every region checksum that differs from a fresh computation.
    void updateChecksums() override;
    bool computeChecksum(int region, int* out) override;
    // Always throws: the simulated image keeps no hash.
    vorn::String getCalDataHash() override;

    // The bytes of a range (unset bytes read 0).
    void readRange(const EcuDataRef& ref, uint8_t* out) const;
    std::vector<uint8_t> readRange(const EcuDataRef& ref) const;
    // Writes ref.size bytes with the change notification.
    void writeRange(const EcuDataRef& ref, const uint8_t* bytes);
    // Whether anything was written since the last call.
    bool takeModified() { return m_modified.exchange(0) != 0; }
    // Copies every region (start up to the end of its checksum) of another
    // calibration of the same definition layout, without change records.
    // False when identity or region layout differ.
    bool copyFrom(ICalibration& other);

private:
    void writeLocked(const EcuDataRef& ref, const uint8_t* bytes);
    bool checksumLocked(int region, uint32_t& value) const;
    void deliver();

    vorn::GuardedPtr<Vyn> m_definition;
    CalibrationMemory m_memory;
    mutable std::mutex m_lock;
    std::vector<EcuDataRef> m_pending;
    std::atomic<int32_t> m_deliveryPosted{0};
    std::atomic<int32_t> m_modified{0};
};

}  // namespace vorncom
