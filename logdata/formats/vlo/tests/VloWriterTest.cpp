/*
 * Writes small logs with VloWriter and compares the streams they leave, byte for byte, with bytes
 * built by hand. The writer usually lives in an inner scope, because the file is read back once
 * the writer is gone; streamsOf then loads the streams and channelStreams picks out the pair of a
 * single channel. Expected format streams come from header, followed by one positionRecord per
 * block, so a change of layout has to be made in those helpers too. The test of a cut log instead
 * copies the file while the writer is still open and reads the copy through VloChannelIndex.
 */
#include "logdata/formats/vlo/VloReader.h"
#include "logdata/formats/vlo/VloWriter.h"

#include "framework/core/CompoundFile.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn {
namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low width bytes of value, lowest first, whatever the byte order of the host: le(out,
// 0x1234, 4) adds 34 12 00 00. The width may be 8 at most, as a longer one would shift by 64 bits.
void le(Bytes& out, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Every stream of a compound file by name, with its committed bytes.
std::map<std::string, Bytes> streamsOf(const String& path) {
    std::map<std::string, Bytes> out;
    CompoundFile file;
    // A file that does not open gives an empty map, so the failure shows where the caller looks
    // for a stream.
    if (!file.open(path)) return out;
    for (const CompoundFile::DirectoryEntry& e : file.directory()) {
        CompoundFile::Reader* r = file.openStream(e.name.c_str());
        Bytes bytes(r->size());
        // An empty stream stays in the map with no bytes, which lets channelStreams find the data
        // stream of a channel without samples.
        if (!bytes.empty()) r->read(bytes.data(), bytes.size());
        out[e.name] = bytes;
    }
    return out;
}

// The header a channel writer puts before its position records.
Bytes header(uint32_t version, const std::string& description, uint32_t type, uint32_t structure, uint32_t rate,
             uint32_t offset, uint32_t valueSize, uint64_t num = 0, uint64_t den = 0) {
    Bytes out(kVloChannelSignature, kVloChannelSignature + kVloChannelSignatureSize);
    le(out, version, 4);
    le(out, description.size(), 4);
    for (char c : description) le(out, static_cast<uint8_t>(c), 2);
    le(out, type, 4);
    le(out, structure, 4);
    le(out, rate, 4);
    le(out, offset, 4);
    le(out, valueSize, 4);
    // The five 4-byte fields from type to valueSize take 20 bytes, and the two 8-byte fields of
    // the fraction bring them to 36: the two values of structure that the tests pass.
    if (structure == 36) {
        le(out, num, 8);
        le(out, den, 8);
    }
    le(out, 0, 4);
    return out;
}

// Builds the 24 bytes that open a block: its first tick, the byte position of its data, then two
// pairs of 0xFFFF and 0, which the tests expect whatever the sample values were.
void positionRecord(Bytes& out, uint64_t tick, uint64_t position) {
    le(out, tick, 8);
    le(out, position, 8);
    le(out, 0xFFFF, 2);
    le(out, 0, 2);
    le(out, 0xFFFF, 2);
    le(out, 0, 2);
}

class VloWriterTest : public ::testing::Test {
protected:
    String path(const char* name) const { return fromFsPath(m_folder.path() / name); }

    // The format and data stream of the only channel of a log.
    void channelStreams(const String& file, Bytes& format, Bytes& data) {
        const auto streams = streamsOf(file);
        std::string base;
        // The two streams of a channel share a base name of 32 characters and differ in the
        // ending. With several channels the last name in map order would win.
        for (const auto& [name, bytes] : streams)
            if (name.size() == 36 && name.substr(32) == ".vcf") base = name.substr(0, 32);
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on with
        // format and data as they were.
        ASSERT_EQ(base.size(), 32u);
        for (char c : base) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << base;
        ASSERT_TRUE(streams.count(base + ".vcd"));
        format = streams.at(base + ".vcf");
        data = streams.at(base + ".vcd");
    }

    // gtest builds a new fixture for each test, so file names need to differ only within one test.
    testing_support::TempFolder m_folder{"vlo-writer"};
};

// A block ends when the distance from its first tick no longer fits the offset field. Two bytes
// reach 65535, so tick 10 joins the block of tick 0, while tick 70000 starts a second block at
// offset 0.
TEST_F(VloWriterTest, SamplesAtZeroTenAndSeventySecondsGiveTwoBlocks) {
    const String file = path("a.ZolPcLog");
    {
        VloWriter writer;
        ASSERT_TRUE(writer.open(file));
        VloChannelSpec spec;
        spec.typeCode = 2;
        spec.description = "d";
        const std::size_t c = writer.addChannel(spec);
        const uint16_t values[] = {0x1111, 0x2222, 0x3333};
        ASSERT_TRUE(writer.channel(c).writeSample(0, &values[0]));
        ASSERT_TRUE(writer.channel(c).writeSample(10, &values[1]));
        ASSERT_TRUE(writer.channel(c).writeSample(70000, &values[2]));
        writer.close();
    }
    Bytes format, data;
    channelStreams(file, format, data);
    Bytes expected = header(1, "d", 2, 20, 1000, 2, 2);
    positionRecord(expected, 0, 0);
    // Two samples of 2 offset bytes and 2 value bytes come first, so the second block's data
    // begins at byte 8.
    positionRecord(expected, 70000, 8);
    EXPECT_EQ(format, expected);
    EXPECT_EQ(data, (Bytes{0, 0, 0x11, 0x11, 10, 0, 0x22, 0x22, 0, 0, 0x33, 0x33}));
}

TEST_F(VloWriterTest, HeaderVersionAndOffsetSizeFollowTheTickPeriod) {
    struct Case {
        uint64_t num, den;
        // The offset size asked for in the spec. With 255 the writer chooses, and the expected
        // headers hold 2 or 4.
        uint8_t offset;
        Bytes expectedHeader;
        const char* what;
    };
    // The first value that does not fit 32 bits. With 5 added, the header's rate field holds the
    // low half, 5, and the fraction holds the whole denominator.
    const uint64_t big = uint64_t(1) << 32;
    const Case cases[] = {
        {1, 1000, 255, header(1, "", 4, 20, 1000, 2, 4), "milliseconds: 2-byte offsets"},
        {2, 2000, 255, header(1, "", 4, 20, 1000, 2, 4), "reduced before it is stored"},
        {1, 1001, 255, header(1, "", 4, 20, 1001, 4, 4), "finer than 1 ms: 4-byte offsets"},
        {3, 7, 255, header(2, "", 4, 36, 7, 2, 4, 3, 7), "numerator other than 1"},
        {1, big + 5, 255, header(2, "", 4, 36, 5, 2, 4, 1, big + 5), "denominator of 2^32 or more"},
        {1, 1000, 8, header(1, "", 4, 20, 1000, 8, 4), "explicit offset size"},
        {1, 1000, 0, header(2, "", 4, 36, 1000, 0, 4, 1, 1000), "fixed rate"},
    };
    for (const Case& c : cases) {
        // Each round writes to the same name, so open has to replace the file of the round before.
        const String file = path("h.ZolPcLog");
        {
            VloWriter writer;
            ASSERT_TRUE(writer.open(file));
            VloChannelSpec spec;
            spec.typeCode = 4;
            spec.tickNumerator = c.num;
            spec.tickDenominator = c.den;
            spec.offsetSize = c.offset;
            writer.addChannel(spec);
        }
        Bytes format, data;
        channelStreams(file, format, data);
        Bytes expected = c.expectedHeader;
        // A fixed-rate channel has its position record even without a sample; the other cases end
        // after the header.
        if (c.offset == 0) positionRecord(expected, 0, 0);
        EXPECT_EQ(format, expected) << c.what;
        EXPECT_TRUE(data.empty()) << c.what;
    }
}

// Without offsets there is no field that a later tick could overflow. Ticks 100000, 200000 and
// 300000 lie further apart than two bytes reach, yet the data is just the three values and the one
// record says tick 0, not 100000.
TEST_F(VloWriterTest, FixedRateChannelsHaveOneBlockAndNoOffsets) {
    const String file = path("f.ZolPcLog");
    {
        VloWriter writer;
        VloChannelSpec spec;
        spec.typeCode = 1;
        spec.offsetSize = 0;
        // Added before the file exists: opened with it.
        writer.addChannel(spec);
        ASSERT_TRUE(writer.open(file));
        for (uint8_t v = 1; v <= 3; ++v) ASSERT_TRUE(writer.channel(0).writeSample(uint64_t(v) * 100000, &v));
    }
    Bytes format, data;
    channelStreams(file, format, data);
    Bytes expected = header(2, "", 1, 36, 1000, 0, 1, 1, 1000);
    positionRecord(expected, 0, 0);
    EXPECT_EQ(format, expected);
    EXPECT_EQ(data, (Bytes{1, 2, 3}));
}

// An offset cannot be negative, so tick 400, before the block's first tick 500, is stored with
// offset 0 and opens no block. Tick 600 is still measured from 500 and gets 100.
TEST_F(VloWriterTest, EarlierSamplesStayInTheBlockAndUnsampledChannelsHaveNoRecord) {
    const String file = path("e.ZolPcLog");
    {
        VloWriter writer;
        ASSERT_TRUE(writer.open(file));
        VloChannelSpec spec;
        spec.typeCode = 1;
        writer.addChannel(spec);
        uint8_t v = 7;
        ASSERT_TRUE(writer.channel(0).writeSample(500, &v));
        ASSERT_TRUE(writer.channel(0).writeSample(400, &v));  // earlier than the block
        ASSERT_TRUE(writer.channel(0).writeSample(600, &v));
    }
    Bytes format, data;
    channelStreams(file, format, data);
    Bytes expected = header(1, "", 1, 20, 1000, 2, 1);
    positionRecord(expected, 500, 0);
    EXPECT_EQ(format, expected);
    EXPECT_EQ(data, (Bytes{0, 0, 7, 0, 0, 7, 100, 0, 7}));

    const String silent = path("s.ZolPcLog");
    {
        VloWriter writer;
        ASSERT_TRUE(writer.open(silent));
        VloChannelSpec spec;
        spec.typeCode = 2;
        writer.addChannel(spec);
    }
    channelStreams(silent, format, data);
    EXPECT_EQ(format, header(1, "", 2, 20, 1000, 2, 2));
}

TEST_F(VloWriterTest, MarkersNotesAndEcuInfoHaveTheirLayouts) {
    const String file = path("m.ZolPcLog");
    {
        VloWriter writer;
        ASSERT_TRUE(writer.open(file));
        writer.writeMarker(VloMarker{1500, 0, 0, String()});
        writer.writeMarker(VloMarker{2500, 4, 9, String("x")});
        writer.writeNotes("first");
        writer.writeNotes("second");
        CompoundFile::Writer* info = writer.createEcuInfoStream();
        ASSERT_NE(info, nullptr);
        ASSERT_TRUE(writeUtf16String(*info, "Type") && writeUtf16String(*info, "1.2"));
    }
    const auto streams = streamsOf(file);
    Bytes markers(kVloMarkerSignature, kVloMarkerSignature + kVloMarkerSignatureSize);
    le(markers, 0, 4);
    le(markers, 1500, 8);
    // These eight zero bytes cover both 4-byte numbers of the first marker; the four after them
    // are the length of its empty text.
    le(markers, 0, 8);
    le(markers, 0, 4);
    le(markers, 2500, 8);
    le(markers, 4, 4);
    le(markers, 9, 4);
    le(markers, 1, 4);
    le(markers, 'x', 2);
    EXPECT_EQ(streams.at("markers.vlm"), markers);
    // Both notes share one stream, in the order written, each led by its length in characters.
    EXPECT_EQ(streams.at("notes"), (Bytes{5, 0, 0, 0, 'f', 0, 'i', 0, 'r', 0, 's', 0, 't', 0, 6, 0, 0, 0, 's', 0, 'e', 0,
                                          'c', 0, 'o', 0, 'n', 0, 'd', 0}));
    EXPECT_EQ(streams.at("ecu_info"),
              (Bytes{4, 0, 0, 0, 'T', 0, 'y', 0, 'p', 0, 'e', 0, 3, 0, 0, 0, '1', 0, '.', 0, '2', 0}));
    EXPECT_EQ(streams.count("meta_notes"), 0u);
}

TEST_F(VloWriterTest, ZeroTickPeriodIsRefusedAndABadPathLeavesTheWriterAsItWas) {
    VloWriter writer;
    EXPECT_FALSE(writer.open(path("no-such-folder/x.ZolPcLog")));
    EXPECT_FALSE(writer.isOpen());
    ASSERT_TRUE(writer.open(path("z.ZolPcLog")));
    VloChannelSpec spec;
    spec.typeCode = 1;
    spec.tickDenominator = 0;
    EXPECT_THROW(writer.addChannel(spec), std::runtime_error);
    // A failed open must not give up the log in hand: the writer stays open on its first path.
    EXPECT_FALSE(writer.open(path("no-such-folder/y.ZolPcLog")));
    EXPECT_TRUE(writer.isOpen());
    EXPECT_EQ(writer.path(), path("z.ZolPcLog"));
}

// A copy of the file taken while the run goes on stands for a power loss: it
// holds what was committed at that moment.
TEST_F(VloWriterTest, ALogCutMidRunKeepsItsCommittedBlocks) {
    const String file = path("t.ZolPcLog");
    const std::filesystem::path copy = m_folder.path() / "copy.ZolPcLog";
    {
        VloWriter writer;
        ASSERT_TRUE(writer.open(file));
        VloChannelSpec spec;
        spec.typeCode = 2;
        writer.addChannel(spec);
        const uint16_t v = 0xABCD;
        ASSERT_TRUE(writer.channel(0).writeSample(0, &v));
        ASSERT_TRUE(writer.channel(0).writeSample(5, &v));
        ASSERT_TRUE(writer.channel(0).writeSample(70000, &v));  // commits the first block
        ASSERT_TRUE(writer.channel(0).writeSample(70001, &v));
        ASSERT_TRUE(writer.flush());
        // The copy has to be taken inside the scope, since the end of the writer would complete
        // the file.
        std::filesystem::copy_file((m_folder.path() / "t.ZolPcLog"), copy);
    }
    const String copied = fromFsPath(copy);
    CompoundFile cut;
    ASSERT_TRUE(cut.open(copied));
    std::string formatName;
    for (const auto& e : cut.directory())
        if (e.name.size() > 4 && e.name.substr(e.name.size() - 4) == ".vcf") formatName = e.name;
    VloChannelIndex index;
    ASSERT_TRUE(index.read(cut, formatName.c_str()));
    // Both position records are whole; the data holds the three samples up
    // to the second block's opening one, the fourth was not committed.
    ASSERT_EQ(index.records.size(), 2u);
    EXPECT_EQ(index.records[0].firstTick, 0u);
    EXPECT_EQ(index.records[0].dataPosition, 0u);
    EXPECT_EQ(index.records[1].firstTick, 70000u);
    EXPECT_EQ(index.records[1].dataPosition, 8u);
    EXPECT_EQ(index.records[1].range[0], 0xFFFF);
    CompoundFile::Reader* data = cut.openStream((formatName.substr(0, 32) + ".vcd").c_str());
    ASSERT_NE(data, nullptr);
    // Three samples of 2 offset and 2 value bytes make 12. The sample at 70001 would make 16, and
    // it is absent even though flush succeeded.
    EXPECT_EQ(data->size(), 12u);
}

}  // namespace
}  // namespace vorn
