#include "framework/services/ports/PortBase.h"

#include <chrono>
#include <thread>

namespace vorn {

CommsError PortBase::readAppend(std::vector<uint8_t>& data, uint32_t count, PortCanRunChecker& canRun) {
    const std::size_t oldSize = data.size();
    data.resize(oldSize + count);
    uint32_t done = 0;
    while (canRun.canRun()) {
        uint32_t got = 0;
        const CommsError flags = read(data.data() + oldSize + done, count - done, &got, canRun);
        if (got > count - done) got = count - done;
        if (got == count - done || flags != ErrorNone) {
            data.resize(oldSize + done + got);
            return flags;
        }
        done += got;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Stopped by the caller: keep what arrived, and say that it is not all.
    data.resize(oldSize + done);
    return done ? ErrorTimeout | ErrorIncomplete : ErrorTimeout;
}

void PortBase::flushInput(uint32_t, uint32_t, PortCanRunChecker&) {
    if (isOpen()) purgeInput();
}

void PortBase::close() {
    Mutex::Lock lock(m_portLock);
    closeDevice();
}

void PortBase::purge() {
    Mutex::Lock lock(m_portLock);
    purgeInput();
}

uint32_t PortBase::getTimeout() {
    Mutex::Lock lock(m_portLock);
    return timeout();
}

CommsError PortBase::applyTimeout(uint32_t ms) {
    Mutex::Lock lock(m_portLock);
    return setTimeout(ms);
}

CommsError PortBase::readLocked(uint8_t* buffer, uint32_t count, uint32_t* received, PortCanRunChecker& canRun) {
    Mutex::Lock lock(m_portLock);
    return read(buffer, count, received, canRun);
}

CommsError PortBase::writeLocked(const uint8_t* buffer, uint32_t count, uint32_t* written) {
    Mutex::Lock lock(m_portLock);
    return write(buffer, count, written);
}

CommsError PortBase::readAppendLocked(std::vector<uint8_t>& data, uint32_t count, PortCanRunChecker& canRun) {
    Mutex::Lock lock(m_portLock);
    return readAppend(data, count, canRun);
}

CommsError PortBase::writeAll(const std::vector<uint8_t>& data) {
    Mutex::Lock lock(m_portLock);
    uint32_t written = 0;
    const CommsError flags = write(data.data(), static_cast<uint32_t>(data.size()), &written);
    if (written < data.size()) return ErrorIncomplete;
    return flags;
}

void PortBase::flushInputLocked(uint32_t limit, PortCanRunChecker& canRun) {
    Mutex::Lock lock(m_portLock);
    flushInput(10, limit, canRun);
}

void PortBase::drain(uint32_t limit, PortCanRunChecker& canRun) {
    Mutex::Lock lock(m_portLock);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!canRun.canRun()) return;
    uint32_t queued = 0;
    status(queued);
    if (queued > 0) flushInput(10, limit, canRun);
}

}  // namespace vorn
