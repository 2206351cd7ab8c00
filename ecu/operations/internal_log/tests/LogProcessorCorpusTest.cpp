// Processing of a large generated corpus of internal logs of the frame
// types, against what the processor gave before its frame reading and
// resampling were rewritten: data/log_corpus.txt holds, per log, a hash of
// the outcome (the decoded channels, segments and events, the run time and
// the bytes of the written document, or the text of the failure).

#include "ecu/operations/internal_log/LogProcessor.h"

#include "ecu/testsupport/operations/InternalLogFixtures.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace vorncom;
using namespace vorncom::log_fixtures;

namespace {

struct QuietDelegate : IProcessLogDelegate {
    bool isAborted() override { return false; }
    void logMessage(const vorn::String&) override {}
    void setProgress(double) override {}
};

// FNV-1a: a byte is XORed in before the multiplication. The result is passed into the next call,
// so the final hash depends on the order of the calls as well as on the data.
uint64_t fnv(uint64_t hash, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// Hashes the object's own bytes, so width and host byte order count: a field widened from 32 to 64
// bits changes the result even when its value is the same. Pass scalars, as padding inside a
// struct has no fixed content.
template <typename T>
uint64_t fnvValue(uint64_t hash, T value) {
    return fnv(hash, &value, sizeof value);
}

// The length goes in first so that neighbouring buffers cannot trade bytes unnoticed: {1, 2} then
// {3} hashes differently from {1} then {2, 3}.
uint64_t fnvBytes(uint64_t hash, const std::vector<uint8_t>& bytes) {
    hash = fnvValue<uint64_t>(hash, bytes.size());
    return fnv(hash, bytes.data(), bytes.size());
}

// Random logs of types 1 to 7: channels of every sample size, tick and
// rate, trailer markers that keep their session, open new ones, are erased,
// change pass or wrap, random sample bytes, files cut inside a frame, and
// corrupt-block companions.
class Generator {
public:
    explicit Generator(uint32_t seed) : m_random(seed) {}

    struct Log {
        std::string bytes, corrupt;
    };

    // All draws come from one random stream, so a pick added, dropped or moved here or in a helper
    // changes this log and those after it, and the recorded hashes no longer apply.
    Log next() {
        Log log;
        const int type = int(pick(7)) + 1;
        std::size_t bodyStart = 256;
        std::size_t frameStride = 0;
        std::size_t frames = frameCount();
        if (type == 7) {
            std::vector<uint16_t> codes(1 + pick(20));
            for (auto& code : codes) code = commCode();
            // Just the first 256 bytes of this are kept. The start marker and the frames are then
            // written by hand: two random bytes per channel, whatever its sample size, and a
            // big-endian marker.
            log.bytes = linearLog(codes, uint16_t(1 + pick(20)), 0, {});
            const uint16_t start = startMarker();
            log.bytes.resize(256);
            putBe16(log.bytes, start);
            const std::vector<uint16_t> marks = markers(start, frames);
            for (uint16_t m : marks) {
                for (std::size_t c = 0; c < codes.size() * 2; ++c) log.bytes.push_back(char(pick(256)));
                putBe16(log.bytes, m);
            }
        } else {
            FrameLog frameLog;
            frameLog.type = type;
            // Type 6 takes exactly 45 channels, type 3 gets 28 to 40 and the rest 8 to 40, so the
            // channel count alone does not get a log refused.
            const std::size_t channels = type == 6 ? 45 : type == 3 ? 28 + pick(13) : 8 + pick(33);
            std::vector<uint32_t> sizes;
            for (std::size_t i = 0; i < channels; ++i) {
                frameLog.codes.push_back(commCode());
                sizes.push_back(commCodeDataRef(frameLog.codes.back()).size);
            }
            static const uint16_t kTicks[] = {1000, 250, 1953, 4000, 125};
            frameLog.baseTick = kTicks[pick(5)];
            frameLog.rate = uint8_t(1 + pick(3));
            if (type >= 4) frameLog.dataOffset = uint16_t(256 + pick(3) * pick(60));
            const bool marked = type == 2 || type == 4 || type == 5 || type == 6;
            frameLog.frameBytes = type == 6 ? 510 : type == 3 ? uint32_t(100 + pick(500)) : frameBytes1245(sizes);
            if (marked) {
                frameLog.startMarker = startMarker();
                frameLog.markers = markers(frameLog.startMarker, frames);
            } else {
                frameLog.plainFrames = uint32_t(frames);
            }
            log.bytes = frameLog.build();
            // Marked types have a start marker before the first frame and another marker after
            // each frame, hence the two extra bytes in both numbers; a type 6 frame comes to 510 +
            // 2 = 512. The loop below overwrites the sample bytes and steps over the markers,
            // which must keep their values.
            bodyStart = (type >= 4 ? frameLog.dataOffset : 256) + (marked ? 2 : 0);
            frameStride = frameLog.frameBytes + (marked ? 2 : 0);
            for (std::size_t f = 0; f < frames; ++f)
                for (std::size_t b = 0; b < frameLog.frameBytes; ++b)
                    log.bytes[bodyStart + f * frameStride + b] = char(pick(256));
        }
        // Cut inside the last frame, or leave bytes past the last whole one.
        const unsigned end = pick(10);
        // Takes off 1 to 40 bytes. The length test leaves at least 261, so the 256-byte header
        // survives the cut.
        if (end == 0 && log.bytes.size() > 300) log.bytes.resize(log.bytes.size() - 1 - pick(40));
        if (end == 1)
            for (unsigned i = pick(40) + 1; i > 0; --i) log.bytes.push_back(char(pick(256)));
        if (pick(5) == 0) {
            std::vector<uint32_t> blocks;
            const uint32_t blockSize = pick(2) ? 256 : 1024;
            // Block numbers rise without repeats and may run past the end: a 1,000-byte log in
            // 256-byte blocks ends in block 3, and the limit still admits 4. If the first draw is
            // already beyond the limit, the list is empty.
            for (uint32_t b = pick(8); b < log.bytes.size() / blockSize + 2; b += 1 + pick(12)) blocks.push_back(b);
            log.corrupt = corruptFile(blockSize, blocks);
        }
        return log;
    }

private:
    unsigned pick(unsigned n) { return static_cast<unsigned>(m_random() % n); }

    // One log in ten has 1 to 3,000 frames, the others 0 to 299, so a log without frames can
    // occur.
    std::size_t frameCount() {
        if (pick(10) == 0) return 1 + pick(3000);
        return pick(300);
    }

    // Of twenty equal chances, eight give a one-byte code, nine a code with 0x2000 set for
    // two-byte samples, two a code from 0x7F00 up, which has a size but no ECU address, and one
    // gives 0, a channel without any bytes.
    uint16_t commCode() {
        const unsigned kind = pick(20);
        if (kind < 8) return uint16_t(1 + pick(0x1FFF));
        if (kind < 17) return uint16_t(0x2000 | pick(0x2000));
        if (kind < 19) return uint16_t(0x7F00 + pick(256));
        return 0;
    }

    // The low byte stays within 1 to 10, clear of the 0xFF that counts as erased.
    uint16_t startMarker() {
        uint16_t m = uint16_t((pick(4) << 8) | (1 + pick(10)));
        if (pick(3) == 0) m |= 0x8000;
        return m;
    }

    std::vector<uint16_t> markers(uint16_t start, std::size_t count) {
        std::vector<uint16_t> out;
        uint16_t current = start;
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned r = pick(100);
            uint16_t m = current;
            if (r < 80) {
            } else if (r < 86) {
                // The low byte wraps without a carry into the pass: 0x02FF becomes 0x0200.
                m = uint16_t((current & 0xFF00) | ((current + 1) & 0xFF));
            } else if (r < 91) {
                m = 0xFFFF;
            } else if (r < 95) {
                // Raises the pass in bits 8 to 14 and keeps the top bit: 0x8105 becomes 0x8205,
                // and 0xFF05 wraps to 0x8005.
                m = uint16_t((current & 0x8000) | ((current + 0x100) & 0x7F00) | (current & 0xFF));
            } else if (r < 98) {
                m = uint16_t(pick(0x10000));
            } else {
                m = uint16_t(current | 0xFF);
            }
            // An erased frame leaves the current marker alone, so the session can resume after it.
            // A marker with just its low byte at 0xFF does carry over to the following frames.
            if (m != 0xFFFF) current = m;
            out.push_back(m);
        }
        return out;
    }

    std::mt19937 m_random;
};

constexpr int kLogs = 400;
// The recorded hashes hold for this seed alone.
constexpr uint32_t kSeed = 20260314;

}  // namespace

TEST(LogProcessorCorpus, OutcomesMatchTheRecordedOnes) {
    vorn::testing_support::TempFolder folder;
    const std::string logPath = folder.file("log.bin"), outputPath = folder.file("out.vrn");
    // The path is relative, so the test has to run from the folder that holds data.
    std::ifstream recorded("data/log_corpus.txt");
    ASSERT_TRUE(recorded) << "data/log_corpus.txt";
    Generator generator(kSeed);
    int written = 0, differing = 0;
    for (int n = 0; n < kLogs; ++n) {
        const Generator::Log log = generator.next();
        folder.put("log.bin", log.bytes);
        // The same names serve all logs. A companion left from the previous log would be read with
        // this one, and an old output would pass for a new document below.
        std::filesystem::remove(logPath + ".corrupt");
        if (!log.corrupt.empty()) folder.put("log.bin.corrupt", log.corrupt);
        std::filesystem::remove(outputPath);

        uint64_t hash = 14695981039346656037ull;
        std::string failure;
        try {
            InternalLogFile file{vorn::fromNativePath(logPath)};
            QuietDelegate delegate;
            LogProcessor processor(file.type, uint64_t(file.size), nullptr, &delegate);
            // The inner handler keeps the processor alive after a failure, so what it had decoded
            // by then is hashed too. A log that cannot even be opened ends in the outer handler
            // and contributes its message alone.
            try {
                processor.process(file.stream, vorn::fromNativePath(logPath), vorn::fromNativePath(outputPath));
            } catch (const vorn::Exception& e) {
                failure = vorn::toUtf8(e.message());
            }
            hash = fnvValue(hash, processor.decodedFrames());
            hash = fnvValue(hash, processor.runTimeMs());
            for (const auto& channel : processor.channelData()) {
                hash = fnvBytes(hash, channel.raw);
                hash = fnvBytes(hash, channel.resampled);
                hash = fnvValue(hash, channel.rateCode);
            }
            for (const auto& s : processor.segmentList()) {
                hash = fnvValue(hash, s.time);
                hash = fnvValue(hash, s.marker);
                hash = fnvValue(hash, s.frameIndex);
                hash = fnvValue(hash, s.flag);
            }
            for (const auto& e : processor.eventList()) {
                // Copied into a byte array so that no padding of the event type reaches the hash.
                const uint8_t fields[8] = {e.type, e.year, e.month, e.day, e.hour, e.minute, e.second, e.hundredths};
                hash = fnv(hash, fields, sizeof fields);
                hash = fnvValue(hash, e.time);
            }
        } catch (const vorn::Exception& e) {
            failure = "open: " + vorn::toUtf8(e.message());
        }
        // The extra byte is the string's terminating zero: it separates the message from the
        // document bytes, and a run without failure adds it as well.
        hash = fnv(hash, failure.data(), failure.size() + 1);
        if (std::filesystem::exists(outputPath)) {
            ++written;
            const std::string document = folder.get("out.vrn");
            hash = fnv(hash, document.data(), document.size());
        }
        std::string expected;
        ASSERT_TRUE(std::getline(recorded, expected)) << "fewer recorded outcomes than logs";
        char actual[32];
        std::snprintf(actual, sizeof actual, "%016llx", static_cast<unsigned long long>(hash));
        // The count goes on past ten while the individual reports stop there, so a broad change
        // does not flood the output.
        if (expected != actual && ++differing <= 10) ADD_FAILURE() << "log " << n << " (" << failure << ")";
    }
    EXPECT_EQ(differing, 0);
    // Most of the corpus must reach a document, or it tests little of the
    // writer.
    EXPECT_GT(written, kLogs / 2);
}
