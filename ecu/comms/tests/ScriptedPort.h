#pragma once
// A port for the engine tests: what the engine writes goes to a script that
// answers with reply bytes (or nothing), reads return what the script gave
// and time out at once when it gave too little. Faults are switches.

#include "ecu/comms/engine/CommsFactory.h"
#include "ecu/comms/ports/Port.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vorncom::testing {

class ScriptedPort : public comms::Port {
public:
    using Script = std::function<std::vector<uint8_t>(const std::vector<uint8_t>& frame)>;

    explicit ScriptedPort(Script script = {}) : m_script(std::move(script)) {}

    EcuError open() override { return ++opens, openResult.load(); }
    EcuError reopen() override { return ++opens, openResult.load(); }
    EcuError close() override { return 0; }
    EcuError read(uint8_t* buffer, uint32_t count, uint32_t& received, vorn::PortCanRunChecker&) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        received = 0;
        while (received < count && !m_rx.empty()) {
            buffer[received++] = m_rx.front();
            m_rx.pop_front();
        }
        return received == count ? 0 : received == 0 ? ecu_error::kTimeout : ecu_error::kPartialRead;
    }
    EcuError readAppend(std::vector<uint8_t>& bytes, uint32_t count, vorn::PortCanRunChecker& canRun) override {
        const std::size_t start = bytes.size();
        bytes.resize(start + count);
        uint32_t got = 0;
        const EcuError e = read(bytes.data() + start, count, got, canRun);
        bytes.resize(start + got);
        return e;
    }
    EcuError write(const std::vector<uint8_t>& bytes) override {
        uint32_t written = 0;
        return write(bytes.data(), uint32_t(bytes.size()), written);
    }
    EcuError write(const uint8_t* buffer, uint32_t count, uint32_t& written) override {
        std::vector<uint8_t> frame(buffer, buffer + count);
        std::lock_guard<std::mutex> lock(m_mutex);
        frames.push_back(frame);
        written = count;
        if (writeError.load()) return writeError.load();
        if (m_script) {
            const std::vector<uint8_t> reply = m_script(frame);
            m_rx.insert(m_rx.end(), reply.begin(), reply.end());
        }
        return 0;
    }
    void purge() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rx.clear();
    }
    void drain(uint32_t, bool, vorn::PortCanRunChecker&) override { purge(); }
    void setMonitor(std::shared_ptr<vorn::vcap::Sink>) override {}
    bool isPresent() override { return present.load(); }
    void setTimeout(uint32_t ms) override {
        m_timeout = ms;
        timeoutsSet.push_back(ms);
    }
    uint32_t timeout() const override { return m_timeout; }
    bool transportChecksData() const override { return false; }
    bool allowsBatching() const override { return batching; }
    bool supportsStreaming() const override { return false; }
    int streamWindow() const override { return 1; }
    int baudRate() const override { return baud; }
    void setBaudRate(int rate) override { baud = rate; }
    std::string typeName() const override { return "COM"; }
    int typeCode() const override { return 0; }
    int maxPacketSize() const override { return packetSize; }
    void setTraceCategory(int) override {}

    // The frames written, in order (under the port's lock while it runs).
    std::vector<std::vector<uint8_t>> sentFrames() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return frames;
    }
    void setScript(Script script) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_script = std::move(script);
    }

    std::vector<std::vector<uint8_t>> frames;
    std::vector<uint32_t> timeoutsSet;
    std::atomic<EcuError> openResult{0};
    std::atomic<EcuError> writeError{0};
    std::atomic<bool> present{true};
    std::atomic<int> opens{0};
    int baud = 0;
    int packetSize = 0;
    bool batching = true;

private:
    std::mutex m_mutex;
    Script m_script;
    std::deque<uint8_t> m_rx;
    uint32_t m_timeout = 0;
};

// Makes ScriptedPorts and keeps a pointer to the last one (owned by the
// gateway).
class ScriptedFactory : public CommsFactory {
public:
    int portType() const override { return type; }
    double timeoutMultiplier() const override { return multiplier; }
    vorn::String portName() const override { return vorn::String("COM9"); }
    std::unique_ptr<comms::Port> createPort() override {
        ++made;
        if (!makePorts) return nullptr;
        auto port = std::make_unique<ScriptedPort>(script);
        port->baud = baud;
        port->openResult = openResult.load();
        port->packetSize = packetSize;
        last = port.get();
        return port;
    }

    int type = 0;
    double multiplier = 1.0;
    int baud = 0;
    int packetSize = 0;
    bool makePorts = true;
    std::atomic<EcuError> openResult{0};
    ScriptedPort::Script script;
    std::atomic<ScriptedPort*> last{nullptr};  // set on the comms thread
    std::atomic<int> made{0};
};

// The 13-bit ECU in a few lines, for single frames and batches: a read
// (top bits 11) answers its frame and two data bytes (the low address byte
// twice), a write (top bits 10) echoes its four bytes.
inline std::vector<uint8_t> answer13bit(const std::vector<uint8_t>& frames) {
    std::vector<uint8_t> out;
    std::size_t i = 0;
    while (i + 1 < frames.size()) {
        if ((frames[i] & 0xC0) == 0xC0) {
            out.insert(out.end(), {frames[i], frames[i + 1], frames[i + 1], frames[i + 1]});
            i += 2;
        } else {
            const std::size_t n = std::min<std::size_t>(4, frames.size() - i);
            out.insert(out.end(), frames.begin() + long(i), frames.begin() + long(i + n));
            i += n;
        }
    }
    return out;
}

}  // namespace vorncom::testing
