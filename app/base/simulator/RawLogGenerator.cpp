#include "app/base/simulator/RawLogGenerator.h"

#include "framework/core/FsPath.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include <stdlib.h>
#include <unistd.h>

namespace vorncom {
namespace {

// The start texts end in 0x1A, as the internal-log recognition expects.
constexpr char kV001Title[] = "ECU LOGGING FILE V0.01\x1A";
constexpr char kV006Title[] = "ECU LOGGING FILE V0.06\x1A";
constexpr char kLinearTitle[] = "ECU LINEAR LOG FILE V0.01\x1A";
constexpr char kRx36SetupTitle[] = "RX36 SETUP 00v01";
constexpr uint16_t kRecordMarker = 256;
constexpr uint32_t kRx36BlockSize = 4096;
constexpr int kV006Channels = 45;
constexpr int kV001MinimumChannels = 8;

constexpr const char kNoLogging[] = "ECU does not support internal logging";
constexpr const char kUnsupportedFormat[] = "ECU internal logging format not supported by simulator";
constexpr const char kInvalidRate[] = "Invalid log rate";
constexpr const char kCountMismatch[] = "Internal logging channel count mismatch";
constexpr const char kInvalidSize[] = "Invalid channel size";

void appendBe16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

// Byte by byte: GCC 12 reads a range insert into a vector that is still
// empty as an overflowing copy (-Wstringop-overflow), and titles are short.
void appendText(std::vector<uint8_t>& out, const char* text, std::size_t n) {
    out.reserve(out.size() + n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(uint8_t(text[i]));
}

}  // namespace

vorn::String systemTemporaryFileName(const vorn::String& prefix) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) return vorn::String();
    std::string pattern = (folder / (vorn::toNativePath(prefix) + "XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return vorn::String();
    ::close(fd);
    return vorn::fromNativePath(pattern);
}

// ---- EcuLogSimulatorBlockStream ----

void EcuLogSimulatorBlockStream::write(const void* buffer, uint32_t count) {
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        uint64_t position = m_inner.position();
        if (m_blockSize != 0 && position % m_blockSize == 0) {
            const uint8_t header[4] = {uint8_t(m_headerValue >> 8), uint8_t(m_headerValue), 0xFF, 0xFF};
            m_inner.write(header, 4);
            position += 4;
        }
        uint32_t n = count;
        if (m_blockSize != 0) n = uint32_t(std::min<uint64_t>(count, m_blockSize - position % m_blockSize));
        m_inner.write(bytes, n);
        bytes += n;
        count -= n;
    }
}

// ---- RawLogGenerator ----

RawLogGenerator::RawLogGenerator(RawLogSnapshot snapshot, int32_t duration, TemporaryFileNamer namer)
    : m_snapshot(std::move(snapshot)), m_duration(duration), m_namer(std::move(namer)) {
    if (!m_namer) m_namer = systemTemporaryFileName;
    if (m_snapshot.setups) m_setup = m_snapshot.setups->setup(0);
}

CreateRawLogResult RawLogGenerator::run() {
    CreateRawLogResult result;
    try {
        result = dispatch();
    } catch (const Failure& failure) {
        result = CreateRawLogResult::failed(vorn::tr(failure.text));
        result.rawLogPath = m_rawLogPath;
    } catch (const std::exception& e) {
        result = CreateRawLogResult::failed(vorn::String::FromUTF8(e.what()));
        result.rawLogPath = m_rawLogPath;
    }
    m_blocks.reset();
    m_out = nullptr;
    if (m_file.isOpen()) m_file.close();
    return result;
}

CreateRawLogResult RawLogGenerator::dispatch() {
    if (!m_setup) throw Failure{kNoLogging};
    buildChannels();
    m_rawLogPath = m_namer(vorn::String("rawlog"));
    CreateRawLogResult result = CreateRawLogResult::succeeded(m_rawLogPath);
    switch (m_setup->formatCode()) {
    case 0: writeV001(logRate()); break;
    case 1: writeLinear(logRate()); break;
    case 2: writeV006(logRate()); break;
    case 3: writeRx36(logRate(), result); break;
    default: throw Failure{kUnsupportedFormat};
    }
    return result;
}

int RawLogGenerator::logRate() const {
    const int rate = m_setup->logRate().value_or(0);
    if (rate == 0) throw Failure{kInvalidRate};
    return rate;
}

void RawLogGenerator::buildChannels() {
    m_channels.clear();
    m_groupA = m_groupB = m_groupC = 0;
    const int fast = m_setup->fastChannelCount();
    const int medium = m_setup->mediumChannelCount();
    for (int i = 0; i < m_setup->slotCount(); ++i) {
        const EcuComCode* code = m_setup->slot(i);
        if (!code || *code == EcuComCode()) continue;
        RawLogChannel channel;
        channel.code = *code;
        channel.size = uint8_t(std::clamp(code->size(), 0, 255));
        const auto found = m_snapshot.objects.find(i);
        if (found != m_snapshot.objects.end()) {
            channel.value = found->second.value;
            channel.bigEndian = found->second.bigEndian;
        }
        if (i < fast)
            ++m_groupA;
        else if (i < fast + medium)
            ++m_groupB;
        else
            ++m_groupC;
        m_channels.push_back(channel);
    }
}

void RawLogGenerator::openLog() {
    m_file.open(m_rawLogPath.ToStdWstring(), vorn::StreamOpenMode::Create);
    m_out = &m_file;
}

void RawLogGenerator::write(const std::vector<uint8_t>& bytes) {
    if (!bytes.empty()) m_out->write(bytes.data(), uint32_t(bytes.size()));
}

void RawLogGenerator::appendSample(std::vector<uint8_t>& record, RawLogChannel& channel) {
    switch (channel.size) {
    case 0: return;
    case 1:
        channel.value = (channel.value + 1) & 0xFF;
        record.push_back(uint8_t(channel.value));
        return;
    case 2: {
        channel.value = (channel.value + 1) & 0xFFFF;
        const uint8_t high = uint8_t(channel.value >> 8), low = uint8_t(channel.value);
        if (channel.bigEndian) {
            record.push_back(high);
            record.push_back(low);
        } else {
            record.push_back(low);
            record.push_back(high);
        }
        return;
    }
    default: throw Failure{kInvalidSize};
    }
}

void RawLogGenerator::appendChannelTable(std::vector<uint8_t>& header) const {
    for (const RawLogChannel& channel : m_channels) {
        appendBe16(header, channel.code.toCc16());
        header.push_back(0);
        header.push_back(channel.rateCode);
    }
}

void RawLogGenerator::writeHeader(std::vector<uint8_t>& header, std::size_t paddedSize) {
    if (header.size() < paddedSize) header.resize(paddedSize, 0);
    write(header);
}

void RawLogGenerator::writeV001(int rate) {
    // Channels 0 to 6 go into every record, the rest in turn after them.
    if (m_channels.size() < std::size_t(kV001MinimumChannels)) throw Failure{kCountMismatch};
    const int step = std::max(1, rate * 41 / 10);
    for (std::size_t i = 0; i < m_channels.size(); ++i)
        m_channels[i].rateCode = i < 7 ? uint8_t(step) : uint8_t(step << 3);
    openLog();
    std::vector<uint8_t> header;
    appendText(header, kV001Title, sizeof kV001Title - 1);
    header.push_back(uint8_t(m_channels.size()));
    appendBe16(header, 1000);
    appendChannelTable(header);
    writeHeader(header, 256);
    std::size_t k = 7;
    std::vector<uint8_t> record;
    for (int64_t t = 0; t <= m_duration; t += step) {
        record.clear();
        for (std::size_t i = 0; i < 7; ++i) appendSample(record, m_channels[i]);
        appendSample(record, m_channels[k]);
        if (++k == m_channels.size()) k = 7;
        write(record);
    }
}

void RawLogGenerator::writeLinear(int rate) {
    for (RawLogChannel& channel : m_channels) channel.rateCode = uint8_t(rate);
    openLog();
    std::vector<uint8_t> header;
    appendText(header, kLinearTitle, sizeof kLinearTitle - 1);
    appendBe16(header, uint16_t(m_channels.size()));
    appendBe16(header, uint16_t(rate));
    appendBe16(header, 512);
    appendBe16(header, 1024);
    appendBe16(header, m_snapshot.definitionBigEndian ? 256 : 1);
    for (const RawLogChannel& channel : m_channels) appendBe16(header, channel.code.toCc16());
    writeHeader(header, 512);
    std::vector<uint8_t> record;
    for (int64_t t = 0; t <= m_duration; t += rate) {
        record.clear();
        appendBe16(record, kRecordMarker);
        for (RawLogChannel& channel : m_channels) appendSample(record, channel);
        write(record);
    }
}

void RawLogGenerator::writeV006(int rate) {
    if (m_channels.size() != std::size_t(kV006Channels)) throw Failure{kCountMismatch};
    for (std::size_t i = 0; i < m_channels.size(); ++i)
        m_channels[i].rateCode = i < 6 ? uint8_t(rate) : i < 14 ? uint8_t(rate << 3) : uint8_t(rate << 5);
    openLog();
    std::vector<uint8_t> header;
    appendText(header, kV006Title, sizeof kV006Title - 1);
    header.push_back(uint8_t(m_channels.size()));
    appendBe16(header, 1000);
    appendBe16(header, 512);
    appendChannelTable(header);
    writeHeader(header, 512);
    std::vector<uint8_t> record;
    int f = 0;
    for (int64_t t = 0; t <= m_duration; t += rate) {
        record.clear();
        if (f == 0) appendBe16(record, kRecordMarker);
        for (std::size_t i = 0; i < 6; ++i) appendSample(record, m_channels[i]);
        appendSample(record, m_channels[6 + std::size_t(f % 8)]);
        if (f <= 30) appendSample(record, m_channels[14 + std::size_t(f)]);
        f = (f + 1) % 32;
        write(record);
    }
}

void RawLogGenerator::writeRx36(int rate, CreateRawLogResult& result) {
    for (RawLogChannel& channel : m_channels) channel.rateCode = uint8_t(rate);
    {
        const vorn::String setupPath = m_namer(vorn::String("rawsetup"));
        vorn::TFileStream setup(setupPath.ToStdWstring(), vorn::StreamOpenMode::Create);
        std::vector<uint8_t> bytes;
        appendText(bytes, kRx36SetupTitle, sizeof kRx36SetupTitle - 1);
        appendBe16(bytes, uint16_t(kRx36BlockSize));
        appendBe16(bytes, 0);
        appendBe16(bytes, 1000);
        bytes.push_back(uint8_t(rate));
        bytes.push_back(uint8_t(m_groupA));
        bytes.push_back(uint8_t(m_groupC));
        for (const RawLogChannel& channel : m_channels) appendBe16(bytes, channel.code.toCc16());
        setup.write(bytes.data(), uint32_t(bytes.size()));
        setup.close();
        result.rawSetupPath = setupPath;
    }
    openLog();
    m_blocks = std::make_unique<EcuLogSimulatorBlockStream>(m_file, kRx36BlockSize);
    m_out = m_blocks.get();
    std::vector<uint8_t> record;
    for (int64_t t = 0; t <= m_duration; t += rate) {
        record.clear();
        for (RawLogChannel& channel : m_channels) {
            if (channel.size == 0) continue;
            if (channel.size > 2) throw Failure{kInvalidSize};
            appendSample(record, channel);
            if (channel.size == 1) record.push_back(0);
        }
        write(record);
    }
}

}  // namespace vorncom
