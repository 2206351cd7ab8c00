#pragma once
// The interface through which the comms layer talks to a hardware port:
// blocking reads and writes that never throw but answer with an error word,
// a per-port recursive lock held by the locked operations, a time-out, and a
// cancellation predicate that lets a waiting caller give up. Every port also
// records its traffic through its trace channel.

#include "framework/core/Mutex.h"
#include "framework/services/ports/MonitoredPort.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorn {

// Error flags: the low 16 bits are the line errors the device reports, the
// high bits the port's own verdicts. 0 is no error.
enum CommsError : uint32_t {
    ErrorNone = 0,
    ErrorRxOver = 0x1,
    ErrorOverrun = 0x2,
    ErrorRxParity = 0x4,
    ErrorFrame = 0x8,
    ErrorBreak = 0x10,
    ErrorTxFull = 0x100,
    ErrorIo = 0x400,
    ErrorMode = 0x8000,
    ErrorTimeout = 0x1000000,
    ErrorUnsupportedSettings = 0x2000000,
    ErrorInvalidSettings = 0x4000000,
    ErrorInvalidTimeouts = 0x8000000,
    ErrorInvalidPort = 0x10000000,
    ErrorPortInUse = 0x20000000,
    ErrorFailed = 0x40000000,
    ErrorIncomplete = 0x80000000,
};

constexpr CommsError operator|(CommsError a, CommsError b) {
    return static_cast<CommsError>(uint32_t(a) | uint32_t(b));
}
constexpr CommsError operator&(CommsError a, CommsError b) {
    return static_cast<CommsError>(uint32_t(a) & uint32_t(b));
}
constexpr CommsError operator&(CommsError a, uint32_t mask) { return static_cast<CommsError>(uint32_t(a) & mask); }
constexpr CommsError& operator|=(CommsError& a, CommsError b) { return a = a | b; }

// Asked between the steps of a blocking operation; false aborts it.
class PortCanRunChecker {
public:
    virtual ~PortCanRunChecker() = default;
    virtual bool canRun() = 0;
};

class PortCanRunCheckerAlways : public PortCanRunChecker {
public:
    bool canRun() override { return true; }
};

// Answers the current value of the owner's flag; the owner clears it from
// any thread to abort a waiting operation.
class PortCanRunCheckerBool : public PortCanRunChecker {
public:
    explicit PortCanRunCheckerBool(const std::atomic<bool>* flag) : m_flag(flag) {}
    bool canRun() override { return m_flag->load(); }

private:
    const std::atomic<bool>* m_flag;
};

class PortBase : public MonitoredPort {
public:
    ~PortBase() override = default;

    virtual bool isOpen() const = 0;
    virtual CommsError errors() = 0;
    virtual CommsError status(uint32_t& inputQueued) = 0;
    virtual void purgeInput() = 0;
    virtual CommsError read(uint8_t* buffer, uint32_t count, uint32_t* received, PortCanRunChecker& canRun) = 0;
    virtual CommsError write(const uint8_t* buffer, uint32_t count, uint32_t* written) = 0;
    virtual double charTimeMs() const = 0;
    // Reads count more bytes onto the end of data.
    virtual CommsError readAppend(std::vector<uint8_t>& data, uint32_t count, PortCanRunChecker& canRun);
    // The base discards the input; the arguments are for ports that drain.
    virtual void flushInput(uint32_t timeoutMs, uint32_t limit, PortCanRunChecker& canRun);
    virtual CommsError setTimeout(uint32_t ms) = 0;
    virtual uint32_t timeout() const = 0;

    // Locked operations: each holds the port's lock for its whole duration.
    void close();
    void purge();
    uint32_t getTimeout();
    CommsError applyTimeout(uint32_t ms);
    CommsError readLocked(uint8_t* buffer, uint32_t count, uint32_t* received, PortCanRunChecker& canRun);
    CommsError writeLocked(const uint8_t* buffer, uint32_t count, uint32_t* written);
    CommsError readAppendLocked(std::vector<uint8_t>& data, uint32_t count, PortCanRunChecker& canRun);
    // ErrorIncomplete alone when fewer bytes than the vector holds went out.
    CommsError writeAll(const std::vector<uint8_t>& data);
    void flushInputLocked(uint32_t limit, PortCanRunChecker& canRun);
    // Waits 10 ms and then discards whatever has arrived meanwhile.
    void drain(uint32_t limit, PortCanRunChecker& canRun);

protected:
    // Closes the device; called under the lock.
    virtual void closeDevice() = 0;

    Mutex m_portLock;
};

}  // namespace vorn
