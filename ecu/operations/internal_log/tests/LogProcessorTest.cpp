/*
 * Feeds hand-built logs of the frame types and of the sectioned container to LogProcessor and
 * checks the decoded samples, segments and events, the written document and the failure messages.
 * The fixture writes the bytes to a temporary folder, opens them as InternalLogFile and builds a
 * processor on the type and size found there. Tests then stop at validate, at decode, or run
 * process through to out.vrn, which they reopen as a Corvane5 session. The processor works on a
 * stream it is handed, so the file object has to outlive its use. One delegate serves a whole
 * test, and its messages and progress count add up over several runs.
 */
#include "ecu/operations/internal_log/LogProcessor.h"

#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/testsupport/operations/InternalLogFixtures.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/base/Corvane5.h"
#include "framework/core/FileStream.h"
#include "framework/core/FsPath.h"
#include "framework/core/Settings.h"
#include "framework/services/crypto/Blowfish.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <zlib.h>

using namespace vorncom;
using namespace vorncom::log_fixtures;
namespace fs = std::filesystem;

namespace {

// Requests an abort once more than abortAfterProgress progress calls have come in: with 5, the
// sixth call turns isAborted true. A negative value lets the run finish.
struct RecordingDelegate : IProcessLogDelegate {
    int abortAfterProgress = -1;
    int progressCalls = 0;
    std::vector<std::string> messages;
    bool isAborted() override { return abortAfterProgress >= 0 && progressCalls > abortAfterProgress; }
    void logMessage(const vorn::String& text) override { messages.push_back(vorn::toUtf8(text)); }
    void setProgress(double) override { ++progressCalls; }
};

struct ProcessorFixture : ::testing::Test {
    vorn::testing_support::TempFolder folder;
    RecordingDelegate delegate;

    // Opens the file as the header reader does and returns a processor.
    std::unique_ptr<LogProcessor> open(const std::string& name, const std::string& bytes,
                                       std::unique_ptr<InternalLogFile>& file) {
        // The bytes must be on disk before InternalLogFile opens them. The file goes back through
        // the reference because the caller has to keep it while the processor reads its stream.
        folder.put(name, bytes);
        file = std::make_unique<InternalLogFile>(vorn::fromNativePath(folder.file(name)));
        return std::make_unique<LogProcessor>(file->type, uint64_t(file->size), nullptr, &delegate);
    }
    // A fresh file name per call lets one test decode several logs. The previous file is closed
    // first, so of an earlier processor just the decoded results are still of use.
    std::unique_ptr<LogProcessor> decoded(const std::string& bytes) {
        m_file.reset();
        auto processor = open("decoded" + std::to_string(++m_count) + ".bin", bytes, m_file);
        processor->decode(m_file->stream);
        return processor;
    }
    // Runs the whole processing into out.vrn; the message of a failure.
    std::string processInto(const std::string& bytes, const std::string& corrupt = "") {
        std::unique_ptr<InternalLogFile> file;
        auto processor = open("log.bin", bytes, file);
        // Written after the log is opened and before process runs, which is when the companion
        // gets read.
        if (!corrupt.empty()) folder.put("log.bin.corrupt", corrupt);
        processor->describeDownload = 1;
        try {
            processor->process(file->stream, vorn::fromNativePath(folder.file("log.bin")), output());
        } catch (const vorn::Exception& e) {
            // Failures come back as text and success as an empty string. File and processor are
            // gone on return, so callers can check or open the output at once.
            return vorn::toUtf8(e.message());
        }
        return "";
    }
    vorn::String output() const { return vorn::fromNativePath(folder.file("out.vrn")); }

    std::unique_ptr<InternalLogFile> m_file;
    int m_count = 0;
};

// Nine one-byte channels make a frame of 8 x 1 fast bytes and 8 slow ones, 16 in all. A caller
// that changes the sample size of a code must also recompute frameBytes, or the frames written
// will not match those the processor expects.
FrameLog type2Log(std::vector<uint16_t> markers, uint16_t start) {
    FrameLog log;
    log.type = 2;
    log.codes = std::vector<uint16_t>(9, 0x0101);  // one fast, eight slow, 1 byte each
    log.startMarker = start;
    log.markers = std::move(markers);
    log.frameBytes = frameBytes1245(std::vector<uint32_t>(9, 1));
    return log;
}

std::vector<std::tuple<uint32_t, uint32_t, uint32_t, uint8_t>> segmentsOf(const LogProcessor& p) {
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t, uint8_t>> out;
    for (const auto& s : p.segmentList()) out.emplace_back(s.time, s.marker, s.frameIndex, s.flag);
    return out;
}

}  // namespace

// Code 0x2123 splits into address 0x0123 and a size of two; without the 0x2000 bit the same
// address is read as one byte. 0x7F05 has a size but no address in the ECU, and 0 has no size, so
// it adds nothing to a frame.
TEST(LogCommCodes, SampleSizesAndAddresses) {
    struct Case {
        uint16_t code;
        uint32_t address, size;
    } cases[] = {{0x2123, 0x0123, 2}, {0x0123, 0x0123, 1}, {0x7F05, kNoEcuAddress, 1}, {0, 0, 0}};
    for (const auto& c : cases) {
        const EcuDataRef ref = commCodeDataRef(c.code);
        EXPECT_EQ(ref.address, c.address) << std::hex << c.code;
        EXPECT_EQ(ref.size, c.size) << std::hex << c.code;
    }
}

TEST_F(ProcessorFixture, UndecodableHeadersAreBadLogFiles) {
    FrameLog offsetPastEnd;
    offsetPastEnd.type = 4;
    offsetPastEnd.codes = std::vector<uint16_t>(8, 0x0001);
    // The file is cut to 500 bytes below, so the data would start 100 bytes past its end.
    offsetPastEnd.dataOffset = 600;
    std::string bytes600 = offsetPastEnd.build();
    bytes600.resize(500);

    FrameLog rateZero = type2Log({5}, 5);
    rateZero.rate = 0;
    FrameLog fewChannels = type2Log({5}, 5);
    // Seven, 44 and 27 codes are one below the limits of types 2, 6 and 3, so these cases pin the
    // exact borders.
    fewChannels.codes.resize(7);
    FrameLog type6 = type2Log({5}, 5);
    type6.type = 6;
    type6.codes.assign(44, 0x0001);
    FrameLog type3 = type2Log({}, 0);
    type3.type = 3;
    type3.codes.assign(27, 0x0001);
    FrameLog zeroFrame;
    zeroFrame.type = 1;
    // Eight codes satisfy the channel count, but code 0 has no sample bytes and the frame adds up
    // to nothing.
    zeroFrame.codes.assign(8, 0x0000);
    zeroFrame.plainFrames = 0;

    struct Case {
        std::string bytes;
        std::string message;
    } cases[] = {
        {bytes600, "Error in file - log start position exceeds the end of the file."},
        {rateZero.build(), "Error in file - log rate set to zero"},
        {fewChannels.build(), "Error in file - too few channels for this log type."},
        {type6.build(), "Error in file - a type 6 log must have 45 channels."},
        {type3.build(), "Error in file - too few channels for this log type."},
        {zeroFrame.build(), "Error in file - the frame size is zero."},
    };
    for (auto& c : cases) {
        if (c.bytes.size() < 300) c.bytes.resize(300, '\0');
        std::unique_ptr<InternalLogFile> file;
        auto processor = open("bad.bin", c.bytes, file);
        try {
            // Reached without an exception, the next line reports the header as accepted. An
            // exception other than BadLogFile also fails the test, as nothing here catches it.
            processor->validate(file->stream);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const BadLogFile& e) {
            EXPECT_EQ(vorn::toUtf8(e.message()), c.message);
        }
    }
}

TEST_F(ProcessorFixture, Type2SessionsErasedFramesAndSegments) {
    // Frame 2 changes the session from 5 to 7 and is dropped, and frames 4 and 5 are erased, which
    // leaves four of the seven.
    auto p = decoded(type2Log({5, 5, 7, 7, 0xFFFF, 0xFFFF, 7}, 5).build());
    EXPECT_EQ(p->decodedFrames(), 4u);
    using S = std::tuple<uint32_t, uint32_t, uint32_t, uint8_t>;
    // base tick 1000 us, rate 1: 8 ms per decoded frame.
    EXPECT_EQ(segmentsOf(*p), (std::vector<S>{{0, 5, 0, 0}, {16, 7, 2, 0}, {24, 0xFFFF, 3, 0}}));
    // The fast channel holds eight samples of each decoded frame, in file
    // order: frames 0, 1, 3 and 6.
    const auto& fast = p->channelData()[0].raw;
    ASSERT_EQ(fast.size(), 32u);
    EXPECT_EQ(fast[0], 0);
    // The expected bytes follow a fill of 7 times the frame number plus the offset in the frame,
    // so a sample tells which frame it came from.
    EXPECT_EQ(fast[8], uint8_t(7 * 1));
    EXPECT_EQ(fast[16], uint8_t(7 * 3));
    EXPECT_EQ(fast[24], uint8_t(7 * 6));
    EXPECT_EQ(p->channelData()[1].raw.size(), 4u);
    EXPECT_EQ(p->channelData()[1].raw[0], uint8_t(1));  // after the first fast sample
}

TEST_F(ProcessorFixture, Type5WrapPutsTheOldestDataFirst) {
    // The start marker has its top bit set here and clear in the next test, which is the log that
    // has not wrapped. The high byte drops from 0x01 to 0x00 at frame 2, which yields no samples
    // of its own.
    FrameLog log = type2Log({0x0101, 0x0101, 0x0001, 0x0001, 0x0001}, 0x8101);
    log.type = 5;
    auto p = decoded(log.build());
    // Frames 0, 1 (newest pass) decoded; frame 2 is the wrap point; 3, 4 the
    // older pass.
    EXPECT_EQ(p->decodedFrames(), 4u);
    const auto& fast = p->channelData()[0].raw;
    ASSERT_EQ(fast.size(), 32u);
    EXPECT_EQ(fast[0], uint8_t(7 * 3));
    EXPECT_EQ(fast[8], uint8_t(7 * 4));
    EXPECT_EQ(fast[16], uint8_t(0));
    EXPECT_EQ(fast[24], uint8_t(7 * 1));
    using S = std::tuple<uint32_t, uint32_t, uint32_t, uint8_t>;
    // The wrap record follows the older data: at frame 2 of the rotated log.
    EXPECT_EQ(segmentsOf(*p), (std::vector<S>{{16, 0x8101, 2, 1}}));
}

TEST_F(ProcessorFixture, Type5EndsAtTheFirstErasedFrameWhenNotWrapped) {
    FrameLog log = type2Log({0x0101, 0x0102, 0x0102, 0xFFFF, 0x0102}, 0x0101);
    log.type = 5;
    auto p = decoded(log.build());
    // Three frames precede the erased one, but the switch to 0x0102 costs one of them. The last
    // frame carries a valid marker and is still ignored, since for this type an erased frame ends
    // the log instead of opening a segment.
    EXPECT_EQ(p->decodedFrames(), 2u);
    using S = std::tuple<uint32_t, uint32_t, uint32_t, uint8_t>;
    EXPECT_EQ(segmentsOf(*p), (std::vector<S>{{0, 0x0101, 0, 0}, {8, 0x0102, 1, 0}}));
}

TEST_F(ProcessorFixture, Type4PassChangeIsTheWrapPointAndIsDecoded) {
    // The pass falls from 2 to 1 at frame 2. Unlike type 5, that frame keeps its samples: all four
    // count, and the first sample is 7 x 2 = 14, from frame 2 itself.
    FrameLog log = type2Log({0x0203, 0x0203, 0x0103, 0x0103}, 0x0203);
    log.type = 4;
    auto p = decoded(log.build());
    EXPECT_EQ(p->decodedFrames(), 4u);
    EXPECT_EQ(p->channelData()[0].raw[0], uint8_t(7 * 2));
}

TEST_F(ProcessorFixture, Types1367DecodeTheirLayouts) {
    // Type 1: twelve channels of mixed size; four fast, eight slow.
    FrameLog t1;
    t1.type = 1;
    t1.codes = {0x2001, 0x0002, 0x2003, 0x0004, 0x0005, 0x2006, 0x0007, 0x0008, 0x0009, 0x000A, 0x000B, 0x000C};
    std::vector<uint32_t> sizes = {2, 1, 2, 1, 1, 2, 1, 1, 1, 1, 1, 1};
    // The last eight channels are slow. The four fast ones take 2 + 1 + 2 + 1 = 6 bytes in each of
    // eight sub-frames and the slow ones 9 bytes in total, so a frame has 48 + 9 = 57 bytes.
    t1.frameBytes = frameBytes1245(sizes);
    t1.plainFrames = 3;
    auto p1 = decoded(t1.build());
    EXPECT_EQ(p1->decodedFrames(), 3u);
    EXPECT_EQ(p1->channelData()[0].raw.size(), 3u * 8 * 2);
    EXPECT_EQ(p1->channelData()[5].raw.size(), 3u * 2);
    // Sub-frame 1 starts after [A] (6 bytes) and channel 4 (1 byte).
    EXPECT_EQ(p1->channelData()[0].raw[2], uint8_t(7));

    // Type 3: 30 channels of 1 byte: 14 fast, 14 slow, 2 third.
    FrameLog t3;
    t3.type = 3;
    t3.codes.assign(30, 0x0001);
    // Comes to 128 bytes, which matches 14 fast channels of eight samples each (112), plus one
    // sample for each of the 14 slow and 2 third channels.
    t3.frameBytes = 7 * (14 + 2) + (14 + 2);
    t3.plainFrames = 2;
    auto p3 = decoded(t3.build());
    EXPECT_EQ(p3->channelData()[0].raw.size(), 2u * 8);
    EXPECT_EQ(p3->channelData()[29].raw.size(), 2u);

    // Type 6: 45 channels, 512-byte frames.
    FrameLog t6;
    t6.type = 6;
    t6.codes.assign(45, 0x2001);
    t6.frameBytes = 510;
    t6.startMarker = 0x0101;
    t6.markers = {0x0101, 0x0101};
    auto p6 = decoded(t6.build());
    // There is one entry more than the 45 codes; it stays empty, as the check below shows.
    ASSERT_EQ(p6->channelData().size(), 46u);
    // The three channels checked stand for three rates: 32, 4 and 1 samples per frame, over two
    // frames of two-byte samples.
    EXPECT_EQ(p6->channelData()[0].raw.size(), 2u * 32 * 2);
    EXPECT_EQ(p6->channelData()[6].raw.size(), 2u * 4 * 2);
    EXPECT_EQ(p6->channelData()[14].raw.size(), 2u * 2);
    EXPECT_TRUE(p6->channelData()[45].raw.empty());
    // Slot 6 (channel 6) of sub-frame 0 holds bytes 12 and 13.
    EXPECT_EQ(p6->channelData()[6].raw[0], uint8_t(12));

    // Type 7: high or low byte 0xFF counts as erased; a new session byte
    // opens a segment.
    auto p7 = decoded(linearLog({0x2001, 0x0002}, 10, 0x0101, {0x0101, 0x01FF, 0x0101, 0x0102, 0x0102}));
    // Five frames, less the one with low byte 0xFF and the one that switches to 0x0102. The
    // session resumes after the erased frame without losing another.
    EXPECT_EQ(p7->decodedFrames(), 3u);
    // Both slots are two bytes wide in the file, but the one-byte channel keeps a single byte of
    // its slot: three frames give 6 bytes here and 3 there.
    EXPECT_EQ(p7->channelData()[0].raw.size(), 6u);
    EXPECT_EQ(p7->channelData()[1].raw.size(), 3u);
    // The first byte of its slot: frames 0 and 2.
    EXPECT_EQ(p7->channelData()[1].raw, (std::vector<uint8_t>{1, 3, 5}));
}

TEST_F(ProcessorFixture, CorruptBlocksBecomeEvents) {
    FrameLog log;
    log.type = 1;
    log.codes.assign(8, 0x0001);
    log.frameBytes = 8;
    // 600 frames of 8 bytes after a 256-byte header make 5,056 bytes, so in 512-byte blocks number
    // 9 is the last, partial one and both listed blocks lie within the log.
    log.plainFrames = 600;
    EXPECT_EQ(processInto(log.build(), corruptFile(512, {3, 9})), "");

    Corvane5::Session doc;
    ASSERT_EQ(doc.open(output()), 0);
    const Corvane5::Item main = doc.root().firstChild(3);
    int corrupt = 0;
    // Items of kind 137 hold other entries too, so the ones for corrupt blocks are told apart by
    // the value 5 in field 1074.
    for (const auto& item : main.children(137))
        if (item.getValue<uint8_t>(1074, 0) == 5) ++corrupt;
    EXPECT_EQ(corrupt, 2);
    EXPECT_NE(std::find(delegate.messages.begin(), delegate.messages.end(), "2 corrupted blocks."),
              delegate.messages.end());
}

TEST_F(ProcessorFixture, TheDocumentHoldsChannelsScalingSegmentsAndDescription) {
    FrameLog log = type2Log({5, 5, 7, 7, 7, 7}, 5);
    log.codes[0] = 0x2034;
    log.codes[1] = 0x2034;
    std::vector<uint32_t> sizes(9, 1);
    sizes[0] = 2;
    sizes[1] = 2;
    // With two channels now at two bytes, the frame grows from 16 to 8 x 2 + 2 + 7 = 25 bytes.
    log.frameBytes = frameBytes1245(sizes);
    ASSERT_EQ(processInto(log.build()), "");

    Corvane5::Session doc;
    ASSERT_EQ(doc.open(output()), 0);
    const Corvane5::Item main = doc.root().firstChild(3);
    ASSERT_FALSE(main.isNull());
    // 5 decoded frames of 8 ms: run time 32, less the slow standard period 5.
    EXPECT_EQ(main.getValue<uint32_t>(1018, 0), 27u);
    EXPECT_EQ(main.getValue<uint8_t>(6048, 0), 1);

    ASSERT_EQ(main.childCount(100), 9);
    // Without a calibration there is no definition to take names from, so they are built from the
    // code and the channel's index.
    EXPECT_EQ(vorn::toUtf8(main.child(100, 0).getUtf16(1002)), "Param_0x2034_SRC0");
    EXPECT_EQ(main.child(100, 0).getValue<uint16_t>(1015, 0), 0x2034);
    EXPECT_EQ(vorn::toUtf8(main.child(135, 8).getUtf16(1002)), "Param_0x0101_SRC8");

    // Fast channel: native 1 ms -> code 0; 31 samples of 2 bytes.
    std::vector<uint8_t> data;
    ASSERT_TRUE(main.child(135, 0).getData(data));
    EXPECT_EQ(data.size(), 31u * 2);
    EXPECT_EQ(main.child(133, 0).getValue<uint8_t>(1050, 99), 0);
    EXPECT_EQ(main.child(133, 5).getValue<uint8_t>(1050, 99), 2);  // slow 8 ms -> code 2

    const Corvane5::Item scale0 = main.child(101, 0);
    EXPECT_EQ(vorn::toUtf8(scale0.getUtf16(1002)), "Param_0x2034_SRC0_SC0");
    EXPECT_EQ(scale0.getValue<double>(1011, 0), 1.0);
    // The upper limit follows the sample size: 65535 for two bytes and 255 for one.
    EXPECT_EQ(scale0.getValue<double>(1006, 0), 65535.0);
    EXPECT_EQ(scale0.getValue<uint8_t>(1010, 9), 0);
    EXPECT_EQ(main.child(101, 2).getValue<double>(1006, 0), 255.0);
    EXPECT_EQ(main.child(101, 2).getValue<uint8_t>(1010, 9), 1);
    // The second channel on the same code is duplicate 1.
    EXPECT_EQ(vorn::toUtf8(main.child(101, 1).getUtf16(1002)), "Param_0x2034_SRC1_SC1");
    EXPECT_EQ(vorn::toUtf8(main.child(107, 1).getUtf16(1002)), "Param_0x2034_SRC1.02");
    EXPECT_FALSE(main.child(101, 0).reference(1).isNull());
    // An output takes its samples from its source and its scaling from its
    // sensor.
    EXPECT_EQ(main.child(107, 0).reference(1), main.child(100, 0));
    // Scaling items and outputs run in parallel here, one of each per channel, so output 0 pairs
    // with scaling 0. With several definitions per address the numbers drift away from those of
    // the sources.
    EXPECT_EQ(main.child(107, 0).reference(65), main.child(101, 0));

    // Segments: start, then session 7 at frame 2 (16 ms, rounded to 1 ms).
    ASSERT_EQ(main.childCount(137), 2);
    EXPECT_EQ(main.child(137, 1).getValue<uint32_t>(1018, 0), 16u);
    EXPECT_EQ(main.child(137, 1).getValue<uint32_t>(1163, 0), 7u);
    EXPECT_EQ(main.child(137, 1).getValue<uint16_t>(1067, 0), 16);

    const std::string text = vorn::toUtf8(doc.root().child(138, 0).getUtf16(1135));
    // A search from the end limited to position 0 matches at the very start, so this is a prefix
    // test.
    EXPECT_EQ(text.rfind("Internal log of ECU type '", 0), 0u) << text;
    EXPECT_NE(text.find("2 Segments Logged\r\n"), std::string::npos) << text;
    EXPECT_EQ(doc.root().childCount(146), 0) << "no calibration, no key: no copy";
}

TEST_F(ProcessorFixture, FailedOrAbortedRunsLeaveNoOutput) {
    // The second frame opens a new session and is dropped, which leaves one decoded frame and no
    // interval to measure.
    EXPECT_EQ(processInto(type2Log({5, 7}, 5).build()), "Error in log file: Zero run time");
    EXPECT_FALSE(fs::exists(folder.file("out.vrn")));

    FrameLog big = type2Log(std::vector<uint16_t>(2000, 5), 5);
    delegate.abortAfterProgress = 5;
    EXPECT_EQ(processInto(big.build()), "Aborted");
    EXPECT_FALSE(fs::exists(folder.file("out.vrn")));
    // The limit covers the calls of the failed run above as well, since the delegate is shared.
    // With 2,000 frames to go, so low a count shows that the abort was noticed soon.
    EXPECT_LT(delegate.progressCalls, 10);
}

TEST_F(ProcessorFixture, ContainerSections) {
    // Lays out a container: 24 bytes of signature and end mark, the section's position in 8 bytes,
    // the entry count at byte 32, the table of 8-byte data positions from byte 36, then the
    // section. With one entry the section lands at 36 + 8 = 44.
    auto container = [](const std::string& section, uint32_t entries, uint64_t dataStart) {
        std::string out = std::string(signature(8)) + '\x1A';
        putLe64(out, 0);  // patched below
        putLe32(out, entries);
        for (uint32_t i = 0; i < entries; ++i) putLe64(out, dataStart);
        const uint64_t at = out.size();
        out += section;
        // The section's position is known only once the table is written, so it is stored now, low
        // byte first, over the zero put at byte 24.
        for (int i = 0; i < 8; ++i) out[24 + i] = char((at >> (8 * i)) & 0xFF);
        if (out.size() < 300) out.resize(300, '\0');
        return out;
    };
    {
        std::unique_ptr<InternalLogFile> file;
        auto p = open("m.bin", container(std::string("RX36M LOG 00v01 "), 1, 0), file);
        try {
            p->process(file->stream, vorn::fromNativePath(folder.file("m.bin")), output());
            ADD_FAILURE();
        } catch (const vorn::Exception& e) {
            EXPECT_EQ(vorn::toUtf8(e.message()), "Failed to process RX36M log file");
        }
    }
    {
        // An entry count far past the file is refused before anything is read.
        std::unique_ptr<InternalLogFile> file;
        std::string bytes = container(std::string("RX36 SETUP 00v01"), 1, 0);
        // 0x2710 low byte first. A table of that many 8-byte entries would need 80,000 bytes, and
        // the file has 300.
        bytes[32] = char(0x10), bytes[33] = char(0x27);  // 10,000 entries
        auto q = open("n.bin", bytes, file);
        EXPECT_THROW(q->validate(file->stream), BadLogFile);
    }
    // An RX36 set-up: one fast and one slow 2-byte channel, 256-byte blocks
    // without check bytes; 17 words a pass.
    std::string setup = "RX36 SETUP 00v01";
    putBe16(setup, 256);
    putBe16(setup, 0);
    putBe16(setup, 100);
    // 100 times 10 gives the period; the log builder further down reaches the same 1000 us with
    // 1000 and 1. A pass then lasts 16 ms, with 16 fast words and one slow word.
    setup.push_back(char(10));  // fast period 1000 us
    setup.push_back(char(1));
    setup.push_back(char(1));
    putBe16(setup, 0x2001);
    putBe16(setup, 0x2002);
    std::string bytes = container(setup, 1, 1024);
    bytes.resize(1024, '\0');
    for (int block = 0; block < 2; ++block) {
        std::string b;
        putLe16(b, uint16_t(block));  // a new id: a new recording
        // One table entry of 12 bytes, eight for date and time and four for the offset of 250 ms,
        // closed by 0xFFFF. With the id that makes 16 bytes and leaves 240 for samples.
        b += std::string("\x03\x18\x0C\x11\x0A\x0B\x0C\x32", 8);
        putLe32(b, 250);
        putLe16(b, 0xFFFF);
        for (uint16_t w = 0; b.size() < 256; ++w) putLe16(b, w);
        bytes += b;
    }
    std::unique_ptr<InternalLogFile> file;
    auto p = open("s.bin", bytes, file);
    p->decode(file->stream);
    // 240 bytes of words per block: 7 whole passes, the rest dropped.
    EXPECT_EQ(p->channelData()[0].sampleCount(), 2u * 7 * 16);
    EXPECT_EQ(p->channelData()[1].sampleCount(), 2u * 7);
    ASSERT_EQ(p->eventList().size(), 2u);
    EXPECT_EQ(p->eventList()[0].type, 3);
    // The offset in a block counts from the block's own start, and the first block lasted 7 x 16 =
    // 112 ms, so the second event falls at 362 ms.
    EXPECT_EQ(p->eventList()[1].time, 250u + 7 * 16);
    EXPECT_EQ(p->runTimeMs(), 14u * 16);
}

namespace {

// The accessor is handed over as a plain function, which can capture nothing, so the test's local
// settings have to be reached through a global.
vorn::Settings* g_testSettings = nullptr;
vorn::ISettings* testSettings() { return g_testSettings; }

}  // namespace

TEST_F(ProcessorFixture, MatchedChannelsAndTheEncipheredCalibrationCopy) {
    vorn::RefCountedGuardedPtr<Vyn> vyn(new Vyn);
    vyn->setName(L"Test ECU");
    // Code 0x2034 in the log resolves to address 0x34 and two bytes, which both definitions match.
    // Their difference in sign, set on the second one below, later tells their scaling items
    // apart.
    for (const auto& [name, ref] : {std::pair{L"RPM", EcuDataRef{0x34, 2, 0}}, std::pair{L"RPM fine", EcuDataRef{0x34, 2, 0}}}) {
        Parameter* channel = vyn->addChannel();
        channel->setName(vorn::String(name));
        channel->setDataRef(ref);
    }
    vyn->channel(1)->setSigned(true);
    auto calibration = Calibration::create(vyn.get());
    vyn->setCalibration(calibration.get());

    vorn::Settings settings;
    settings.setValue(kLogCalibrationKeySetting, vorn::Variant(vorn::String(L"{01234567-89AB-CDEF-0123-456789ABCDEF}")));
    g_testSettings = &settings;
    // Must be in place before process runs, as the key for the calibration copy is taken from
    // these settings.
    vorn::setAppSettingsAccessor(&testSettings);

    FrameLog log = type2Log({5, 5, 5}, 5);
    log.codes[0] = 0x2034;
    log.codes[1] = 0x2034;
    std::vector<uint32_t> sizes(9, 1);
    sizes[0] = sizes[1] = 2;
    log.frameBytes = frameBytes1245(sizes);
    folder.put("log.bin", log.build());
    {
        // The inner scope ends the processor and closes the log before the document is opened for
        // checking.
        InternalLogFile file(vorn::fromNativePath(folder.file("log.bin")));
        LogProcessor processor(file.type, uint64_t(file.size), calibration.get(), &delegate);
        processor.process(file.stream, vorn::fromNativePath(folder.file("log.bin")), output());
    }
    // Taken out before the local settings end, or the accessor would hand out a dangling pointer.
    // The later run for the wide channel therefore has no key setting.
    vorn::setAppSettingsAccessor(nullptr);
    g_testSettings = nullptr;

    Corvane5::Session doc;
    ASSERT_EQ(doc.open(output()), 0);
    const Corvane5::Item main = doc.root().firstChild(3);
    EXPECT_EQ(vorn::toUtf8(main.firstChild(176).getUtf16(1002)), "Test ECU");
    EXPECT_EQ(vorn::toUtf8(main.child(100, 0).getUtf16(1002)), "RPM_SRC0");
    EXPECT_EQ(vorn::toUtf8(main.child(100, 1).getUtf16(1002)), "RPM_SRC1");
    // Two definition channels at the address: two scaling items per channel.
    ASSERT_EQ(main.childCount(101), 2 + 2 + 7);
    EXPECT_EQ(vorn::toUtf8(main.child(101, 1).getUtf16(1002)), "RPM fine_SC0");
    // The scaling items are grouped by source: 0 and 1 belong to source 0, 2 and 3 to source 1.
    // The number in the name is that of the source, not of the item.
    EXPECT_EQ(vorn::toUtf8(main.child(101, 2).getUtf16(1002)), "RPM_SC1");
    EXPECT_EQ(vorn::toUtf8(main.child(107, 2).getUtf16(1002)), "RPM.02");
    EXPECT_EQ(main.child(107, 3).reference(1), main.child(100, 1));
    // Output 3 is the second definition on the second source, so it refers to source 1 but to
    // scaling item 3.
    EXPECT_EQ(main.child(107, 3).reference(65), main.child(101, 3));
    // The sensors say signedness in 1009 and the element width in 1010
    // (0: two bytes), and so does each source's rate group.
    for (int k = 0; k < 4; ++k) {
        const Corvane5::Item sensor = main.child(101, k);
        SCOPED_TRACE(vorn::toUtf8(sensor.getUtf16(1002)));
        // Item order is already covered by the names above; here the name decides which sign to
        // expect, since just the second definition was marked signed.
        const bool fine = vorn::toUtf8(sensor.getUtf16(1002)).rfind("RPM fine", 0) == 0;
        EXPECT_EQ(sensor.getValue<uint8_t>(1009, 9), fine ? 1 : 0);
        EXPECT_EQ(sensor.getValue<uint8_t>(1010, 9), 0);
    }
    EXPECT_EQ(main.child(133, 0).getValue<uint8_t>(1010, 9), 0);
    EXPECT_EQ(main.child(133, 2).getValue<uint8_t>(1010, 9), 1);

    // The copy deciphers and inflates to the calibration's own bytes.
    std::vector<uint8_t> sealed;
    ASSERT_TRUE(doc.root().firstChild(146).getData(sealed));
    // Blowfish works on blocks of 8 bytes, so the sealed data has to be a multiple of that.
    ASSERT_EQ(sealed.size() % 8, 0u);
    vorn::Blowfish cipher;
    const std::string key = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
    const uint8_t vector[8] = {};
    // The key is the setting's text as it stands, with braces and hyphens, not the 16 bytes it
    // spells. It has to be set before anything is deciphered.
    cipher.setKey(key.data(), key.size(), vector);
    cipher.decryptInPlace(sealed.data(), sealed.size());
    std::vector<uint8_t> expected;
    ASSERT_EQ(calibration->saveToMemory(expected, 0), 0);
    // The 16 spare bytes let a slightly longer result inflate and then fail the comparison,
    // instead of ending in a buffer error.
    std::vector<uint8_t> plain(expected.size() + 16);
    uLongf plainSize = uLongf(plain.size());
    // plainSize goes in as the room available and comes back as the length produced. zlib stops
    // where its stream ends, so padding up to a full cipher block is ignored.
    ASSERT_EQ(uncompress(plain.data(), &plainSize, sealed.data(), uLong(sealed.size())), Z_OK);
    plain.resize(plainSize);
    EXPECT_EQ(plain, expected);

    // A definition channel wider than 2 bytes at a matched address is refused.
    Parameter* wide = vyn->addChannel();
    wide->setName(L"Wide");
    wide->setDataRef(EcuDataRef{0x34, 4, 0});
    InternalLogFile file(vorn::fromNativePath(folder.file("log.bin")));
    LogProcessor processor(file.type, uint64_t(file.size), calibration.get(), &delegate);
    try {
        processor.process(file.stream, vorn::fromNativePath(folder.file("log.bin")),
                          vorn::fromNativePath(folder.file("wide.vrn")));
        ADD_FAILURE();
    } catch (const ProcessLogException& e) {
        EXPECT_EQ(vorn::toUtf8(e.message()), "Writing log file: Data size of \"Wide\" exceeds supported size (2 bytes)");
    }
    // The message shows that the failure came while writing, so this also checks that a half-made
    // document is not left behind.
    EXPECT_FALSE(fs::exists(folder.file("wide.vrn")));
}

TEST_F(ProcessorFixture, AnImplausibleRunTimeIsRefusedBeforeAllocating) {
    // Slowest clock and rate: 30 frames claim over an hour of samples.
    FrameLog log;
    log.type = 1;
    log.codes.assign(8, 0x2001);
    // One fast sample takes 65,535 us x 255, about 16.7 s. Eight of them make a frame of some 134
    // s, and thirty frames about 67 minutes, although the log holds just 480 bytes of samples.
    log.baseTick = 65535;
    log.rate = 255;
    log.frameBytes = 16;
    log.plainFrames = 30;
    // The binary size is the whole file: 256 + 30 x 16 = 736. The 7,750 bytes asked for are 3,875
    // samples of two bytes, more than ten times as much.
    EXPECT_EQ(processInto(log.build()),
              "Error in log file: Allocating channel buffer that is significantly larger than the log binary size.  "
              "Run-time is probably incorrect.  Requested size: 7750, Binary size: 736");
    EXPECT_FALSE(fs::exists(folder.file("out.vrn")));
}

namespace {

// A log-and-setup container with one fast 2-byte channel (and no slow one)
// whose samples fill blocks of 256 bytes: 126 words a block after the id
// and the empty beacon table.
std::string rx36Log(int blocks) {
    std::string out = std::string(signature(8)) + '\x1A';
    // The section follows 36 bytes of fixed fields and a single 8-byte entry, and that entry puts
    // the first block at 1024.
    putLe64(out, 44);
    putLe32(out, 1);
    putLe64(out, 1024);
    out += "RX36 SETUP 00v01";
    putBe16(out, 256);
    putBe16(out, 0);
    putBe16(out, 1000);
    out.push_back(char(1));
    out.push_back(char(1));
    out.push_back(char(0));
    putBe16(out, 0x2001);
    out.resize(1024, '\0');
    for (int b = 0; b < blocks; ++b) {
        // The same id in all blocks makes them one recording, unlike the container test above,
        // where a new id restarts the passes.
        putLe16(out, 7);
        putLe16(out, 0xFFFF);
        // 2 + 2 + 126 x 2 fills the 256 bytes. The words count on from block to block, so sample i
        // of the channel holds i modulo 65536.
        for (int w = 0; w < 126; ++w) putLe16(out, uint16_t(b * 126 + w));
    }
    return out;
}

}  // namespace

TEST_F(ProcessorFixture, SpilledChannelsGoIntoTheDocumentAndTheirFilesGo) {
    // A folder of its own, apart from the one with log and document, so that anything found under
    // it was put there by the spill.
    vorn::testing_support::TempFolder temp;
    vorn::testing_support::ScopedEnvironment env;
    env.set("TMPDIR", temp.str());
    const fs::path spill = temp.path() / "VORNCOM-E0AEAD016078";
    const int blocks = 4500;  // 567,000 samples: past the 1 MiB spill
    // Only whole passes of 16 count: 567,000 becomes 566,992. A block's 126 words do not divide by
    // 16, so passes have to run on across block borders; dropping the rest of each block would
    // leave 504,000.
    const uint64_t samples = uint64_t(blocks) * 126 / 16 * 16;

    // The aborted run goes first, so that its missing output can be checked and the full run's
    // document is left for the checks after the loop.
    for (int abortAt : {3, -1}) {
        delegate.abortAfterProgress = abortAt;
        // The abort test compares against the running count, which would otherwise carry over from
        // the run before.
        delegate.progressCalls = 0;
        std::unique_ptr<InternalLogFile> file;
        auto processor = open("rx.bin", rx36Log(blocks), file);
        bool aborted = false;
        try {
            processor->process(file->stream, vorn::fromNativePath(folder.file("rx.bin")), output());
        } catch (const ProcessLogAborted&) {
            aborted = true;
        }
        EXPECT_EQ(aborted, abortAt >= 0);
        if (!aborted) {
            // Makes sure the channel really went to disk; without that the check for leftover
            // files would prove nothing.
            EXPECT_FALSE(processor->channelData()[0].disk.tempPath().empty());
        }
        // The temporary file lives as long as its channel, so the processor has to go before the
        // folder is examined.
        processor.reset();
        EXPECT_TRUE(!fs::exists(spill) || fs::is_empty(spill)) << "temporary files left behind";
        EXPECT_EQ(fs::exists(folder.file("out.vrn")), !aborted);
    }

    Corvane5::Session doc;
    ASSERT_EQ(doc.open(output()), 0);
    const Corvane5::Item main = doc.root().firstChild(3);
    std::vector<uint8_t> data;
    ASSERT_TRUE(main.child(135, 0).getData(data));
    ASSERT_EQ(data.size(), samples * 2);
    // Picks the first sample, the one that completes the first 1 MiB, and the last, which was
    // written after the spill.
    for (uint64_t i : {uint64_t(0), uint64_t(524287), samples - 1})
        EXPECT_EQ(uint16_t(data[i * 2] | (data[i * 2 + 1] << 8)), uint16_t(i)) << i;
    EXPECT_EQ(main.child(133, 0).getValue<uint32_t>(10015, 0), 1000u);
    // At 1 ms per sample the run time equals the sample count, 566,992.
    EXPECT_EQ(main.getValue<uint32_t>(1018, 0), uint32_t(samples / 16 * 16));
}
