#pragma once
// Raw internal logs written by the simulated ECU, in the formats logging
// ECUs deliver, so that log download and processing can be tried without a
// logging ECU. The generator works on a snapshot taken under the
// simulation lock (the setups and the current values of the logged
// objects) and touches nothing else but its own files.

#include "app/base/simulator/InternalLoggingSetup.h"
#include "framework/core/FileStream.h"
#include "framework/core/Stream.h"
#include "framework/core/String.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vorncom {

struct CreateRawLogResult {
    // Both take one text, so they are named rather than overloaded.
    static CreateRawLogResult succeeded(const vorn::String& path) {
        CreateRawLogResult result;
        result.success = true;
        result.rawLogPath = path;
        return result;
    }
    static CreateRawLogResult failed(const vorn::String& error) {
        CreateRawLogResult result;
        result.errorText = error;
        return result;
    }

    bool success = false;
    vorn::String rawLogPath;
    // Only for the RX36 format.
    vorn::String rawSetupPath;
    vorn::String errorText;
};

struct CreateRawLogRequest {
    // Runs on the GUI thread with the result; may be empty.
    std::function<void(const CreateRawLogResult&)> completion;
    // Milliseconds of simulated logging.
    int32_t duration = 20000;
};

// Makes a new, empty temporary file whose name starts with the prefix and
// answers its path (the application's temporary files in the program).
using TemporaryFileNamer = std::function<vorn::String(const vorn::String& prefix)>;
// A fresh file in the system's temporary folder.
vorn::String systemTemporaryFileName(const vorn::String& prefix);

// A logged object as the snapshot saw it.
struct RawLogObjectValue {
    uint64_t value = 0;
    bool bigEndian = true;
};

struct RawLogSnapshot {
    std::shared_ptr<const IInternalLoggingSetups> setups;
    bool definitionBigEndian = false;
    // By slot index of the first setup: the object its comm code names.
    // A slot missing here names no object (value 0, big-endian).
    std::map<int, RawLogObjectValue> objects;
};

struct RawLogChannel {
    // The next value to log, cut to size when sampled.
    uint64_t value = 0;
    EcuComCode code;
    uint8_t size = 0;
    uint8_t rateCode = 0;
    bool bigEndian = true;
};

// Writes through to another stream and puts a 4-byte block header (the
// 16-bit header value big-endian, then FF FF) at every multiple of the
// block size, the start included; data are split at block boundaries.
class EcuLogSimulatorBlockStream : public vorn::TStream {
public:
    EcuLogSimulatorBlockStream(vorn::TStream& inner, uint32_t blockSize, uint16_t headerValue = 0)
        : m_inner(inner), m_blockSize(blockSize), m_headerValue(headerValue) {}

    bool seek(int64_t offset, int origin) override { return m_inner.seek(offset, origin); }
    void read(void* buffer, uint32_t count) override { m_inner.read(buffer, count); }
    void write(const void* buffer, uint32_t count) override;
    uint64_t size() const override { return m_inner.size(); }
    uint64_t position() const override { return m_inner.position(); }
    void flush() override { m_inner.flush(); }
    bool isOpen() const override { return m_inner.isOpen(); }
    void close() override { m_inner.close(); }

private:
    vorn::TStream& m_inner;
    uint32_t m_blockSize;
    uint16_t m_headerValue;
};

class RawLogGenerator {
public:
    RawLogGenerator(RawLogSnapshot snapshot, int32_t duration, TemporaryFileNamer namer);

    // Writes the raw log (and for RX36 the raw setup) from the first setup.
    CreateRawLogResult run();

    const std::vector<RawLogChannel>& channels() const { return m_channels; }

private:
    struct Failure {
        const char* text;
    };

    CreateRawLogResult dispatch();
    void buildChannels();
    int logRate() const;
    void openLog();
    void writeV001(int rate);
    void writeLinear(int rate);
    void writeV006(int rate);
    void writeRx36(int rate, CreateRawLogResult& result);
    // Appends one sample of the channel (its value advanced by one first).
    void appendSample(std::vector<uint8_t>& record, RawLogChannel& channel);
    // A channel table entry per channel: code, 0, rate code.
    void appendChannelTable(std::vector<uint8_t>& header) const;
    void writeHeader(std::vector<uint8_t>& header, std::size_t paddedSize);
    void write(const std::vector<uint8_t>& bytes);

    RawLogSnapshot m_snapshot;
    int32_t m_duration;
    TemporaryFileNamer m_namer;
    const IInternalLoggingSetup* m_setup = nullptr;
    vorn::String m_rawLogPath;
    vorn::TFileStream m_file;
    std::unique_ptr<EcuLogSimulatorBlockStream> m_blocks;
    vorn::TStream* m_out = nullptr;
    std::vector<RawLogChannel> m_channels;
    int m_groupA = 0, m_groupB = 0, m_groupC = 0;
};

}  // namespace vorncom
