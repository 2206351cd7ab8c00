// The record keys, the compact record sequence, the readers' spill and
// rollback and the multiplexed channels.

#include "logdata/formats/ChannelSequenceDecoder.h"
#include "logdata/formats/InternalLogDecoder.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/platform/FileSystem.h"
#include "logdata/files/TemporaryFileNamer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace yev::logger {
namespace {

class Records {
public:
    DataReader& operator()(uint16_t key) {
        auto& slot = m_readers[key];
        if (!slot) {
            slot = std::make_unique<DataReader>(key);
            slot->sampleSize = keySampleSize(key);
            slot->typed = isTypedKind(keyKind(key));
        }
        return *slot;
    }
    DataReader& at(uint16_t key) { return *m_readers.at(key); }

private:
    std::map<uint16_t, std::unique_ptr<DataReader>> m_readers;
};

TEST(RecordKeyTest, KindGivesSampleSizeAndTyping) {
    DecodeRX36M processor(nullptr);
    struct Case {
        uint16_t key;
        int32_t size;
        bool typed;
    };
    for (const Case& c : {Case{0x1001, 1, true}, Case{0x1701, 8, true}, Case{0x0905, 2, false}, Case{0x3F00, 8, true},
                          Case{0x0600, 2, false}}) {
        DataReader& record = processor.record(c.key);
        EXPECT_EQ(record.sampleSize, c.size) << std::hex << c.key;
        EXPECT_EQ(record.typed, c.typed) << std::hex << c.key;
        EXPECT_EQ(record.key, c.key);
    }
    EXPECT_EQ(&processor.record(0x1001), &processor.record(0x1001));
    EXPECT_TRUE(isValidKind(9));
    EXPECT_FALSE(isValidKind(0x0A));
    EXPECT_FALSE(isValidKind(0x40));
}

TEST(ByteRangeTest, SkipStepsOverBytesOrRefusesToLeaveTheRange) {
    const uint8_t bytes[4] = {1, 2, 3, 4};
    ByteRange range{bytes, bytes + 4};
    range.skip(3);
    EXPECT_EQ(range.left(), 1u);
    EXPECT_EQ(*range.current, 4);
    try {
        range.skip(2);
        ADD_FAILURE() << "skipped past the end";
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(std::string(e.message().utf8_str()), "DataReader::skip invalid size");
    }
    EXPECT_EQ(range.left(), 1u) << "a refused skip leaves the position";
    range.skip(1);
    EXPECT_TRUE(range.empty());
}

TEST(CompactDecoderTest, RateCodesScheduleTicksInEntryOrder) {
    Records records;
    ChannelSequenceDecoderCompact decoder(std::ref(records), {{10, 0, 0x1100}, {14, 0, 0x1001}});
    EXPECT_EQ(records.at(0x1100).sampleSize, 2);
    ASSERT_EQ(decoder.positions(), 12u);
    EXPECT_EQ(decoder.bytesPerSequence(), 22u);
    EXPECT_EQ(decoder.ticksPerSequence(), 1000u);
    std::map<uint16_t, std::vector<uint16_t>> byTick;
    for (std::size_t p = 0; p < decoder.positions(); ++p) byTick[decoder.tickAt(p)].push_back(decoder.entryAt(p));
    for (uint16_t tick = 0; tick < 1000; tick += 100) {
        const std::vector<uint16_t> expected = tick % 500 == 0 ? std::vector<uint16_t>{0, 1} : std::vector<uint16_t>{0};
        EXPECT_EQ(byTick[tick], expected) << tick;
    }
    EXPECT_EQ(decoder.tickAtOffset(2), 0);
    EXPECT_EQ(decoder.tickAtOffset(3), 100);
    EXPECT_EQ(decoder.tickAtOffset(4), 100);
    EXPECT_EQ(decoder.tickAtOffset(22), 1000);

    ChannelSequenceDecoderCompact everyAndOnce(std::ref(records), {{0, 0, 0x0001}, {15, 0, 0x0002}});
    ASSERT_EQ(everyAndOnce.positions(), 1001u);
    EXPECT_EQ(everyAndOnce.tickAt(0), 0);
    EXPECT_EQ(everyAndOnce.entryAt(0), 0);
    EXPECT_EQ(everyAndOnce.tickAt(1), 0);
    EXPECT_EQ(everyAndOnce.entryAt(1), 1);
    EXPECT_EQ(everyAndOnce.tickAt(2), 1);

    // Codes of 16 and more are never sampled.
    ChannelSequenceDecoderCompact never(std::ref(records), {{16, 0, 0x0003}, {200, 0, 0x0004}});
    EXPECT_EQ(never.positions(), 0u);
    EXPECT_EQ(rateCodeDivisor(15), 1000u);
    EXPECT_EQ(rateCodeDivisor(16), 0u);
}

TEST(CompactDecoderTest, TooManyEntriesAreRefused) {
    Records records;
    std::vector<CompactEntry> entries(0x10000, CompactEntry{16, 0, 0x0001});
    EXPECT_THROW(ChannelSequenceDecoderCompact(std::ref(records), entries), vorn::InternalException);
    // Every entry sampled on every tick would need more positions than a
    // set-up of that size can justify.
    std::vector<CompactEntry> dense(5000, CompactEntry{0, 0, 0x0001});
    EXPECT_THROW(ChannelSequenceDecoderCompact(std::ref(records), dense), vorn::InternalException);
}

TEST(CompactDecoderTest, SamplesSpanRangesAndAnIncompleteSequenceIsDropped) {
    Records records;
    // A 2-byte record every 100 ticks, a 1-byte record every 500.
    ChannelSequenceDecoderCompact decoder(std::ref(records), {{10, 0, 0x1100}, {14, 0, 0x1001}});
    std::vector<uint8_t> bytes;
    for (int sequence = 0; sequence < 2; ++sequence)
        for (std::size_t p = 0; p < decoder.positions(); ++p) {
            const uint8_t value = uint8_t(sequence * 16 + p);
            bytes.push_back(value);
            if (decoder.entryAt(p) == 0) bytes.push_back(0xA0);
        }
    // A third sequence cut off after four samples and one byte of the fifth.
    bytes.insert(bytes.end(), {1, 2, 3, 4, 5, 6, 7, 8});
    // Fed in pieces that cut samples apart.
    for (std::size_t at = 0; at < bytes.size(); at += 5) {
        ByteRange range{bytes.data() + at, bytes.data() + std::min(bytes.size(), at + 5)};
        decoder.decode(range);
        EXPECT_TRUE(range.empty());
    }
    EXPECT_EQ(decoder.completeSequences(), 2u);
    decoder.finish();
    EXPECT_EQ(records.at(0x1100).sampleCount(), 20u);
    EXPECT_EQ(records.at(0x1001).sampleCount(), 4u);
    const std::vector<uint8_t> first = records.at(0x1100).samples();
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(first[1], 0xA0);
    EXPECT_EQ(records.at(0x1001).samples(), (std::vector<uint8_t>{1, 7, 17, 23}));

    // A sequence that ends exactly at the end of the data keeps everything.
    Records exact;
    ChannelSequenceDecoderCompact whole(std::ref(exact), {{15, 0, 0x1000}});
    const uint8_t one = 9;
    ByteRange range{&one, &one + 1};
    whole.decode(range);
    whole.finish();
    EXPECT_EQ(exact.at(0x1000).sampleCount(), 1u);
}

// Every sample lands in its record whether a range is taken whole (copied
// straight into the records' buffers), cut into pages, or cut into pieces
// that split samples (taken byte by byte); a reversed record sends the
// sequence sample by sample. Sequences of mixed sizes, of one size, and of
// one size that repeats the same records each tick (taken apart record by
// record) are each fed every way. The first record passes its spill size,
// so its file is part of it, and the cut last sequence is dropped the same
// way each time.
TEST(CompactDecoderTest, EveryWayOfFeedingTheRangeGivesTheSameSamples) {
    struct Sequence {
        const char* name;
        std::vector<CompactEntry> entries;
        uint16_t reversed;  // the record that swaps its bytes in the last feed
    };
    const Sequence cases[] = {
        {"mixed sizes", {{0, 0, 0x1100}, {2, 0, 0x1301}, {5, 0, 0x1002}, {14, 0, 0x1703}}, 0x1301},
        {"one size, mixed rates", {{0, 0, 0x1300}, {3, 0, 0x1301}, {9, 0, 0x1302}}, 0x1302},
        {"two bytes round and round", {{0, 0, 0x1100}, {0, 0, 0x1101}, {0, 0, 0x1102}}, 0x1101},
        {"one byte round and round", {{0, 0, 0x1000}, {0, 0, 0x1001}}, 0x1000},
        {"eight bytes round and round", {{0, 0, 0x1700}, {0, 0, 0x1701}}, 0x1701},
    };
    for (const Sequence& sequence : cases) {
        SCOPED_TRACE(sequence.name);
        std::vector<uint16_t> keys;
        for (const CompactEntry& e : sequence.entries) keys.push_back(e.key);
        Records layout;
        const ChannelSequenceDecoderCompact schedule(std::ref(layout), sequence.entries);
        // Enough sequences for the first record to pass its spill size.
        const std::size_t firstPerSequence = 1000 * std::size_t(keySampleSize(keys[0]));
        const int sequences = int(DataReader::kSpillSize / firstPerSequence + 2);
        // The stream, and each record's bytes as the schedule places them.
        std::vector<uint8_t> stream;
        std::map<uint16_t, std::vector<uint8_t>> expected;
        uint32_t state = 12345;
        const auto next = [&state] {
            state = state * 1103515245u + 12345u;
            return uint8_t(state >> 16);
        };
        std::size_t lastWhole = 0;
        for (int n = 0; n <= sequences; ++n) {
            // The last sequence is cut after 37 positions and one byte.
            const std::size_t positions = n < sequences ? schedule.positions() : 37;
            for (std::size_t p = 0; p < positions; ++p) {
                const uint16_t key = keys[schedule.entryAt(p)];
                for (int32_t i = 0; i < keySampleSize(key); ++i) {
                    stream.push_back(next());
                    if (n < sequences) expected[key].push_back(stream.back());
                }
            }
            if (n == sequences - 1) lastWhole = stream.size();
        }
        stream.push_back(next());
        ASSERT_GT(expected[keys[0]].size(), DataReader::kSpillSize);

        enum class Feed { Whole, Pages, Pieces, Reversed };
        for (const Feed feed : {Feed::Whole, Feed::Pages, Feed::Pieces, Feed::Reversed}) {
            SCOPED_TRACE(int(feed));
            Records records;
            if (feed == Feed::Reversed) records(sequence.reversed).swap = true;
            ChannelSequenceDecoderCompact decoder(std::ref(records), sequence.entries);
            std::size_t at = 0, piece = 0;
            while (at < stream.size()) {
                std::size_t n = stream.size();
                if (feed == Feed::Pages || feed == Feed::Reversed) n = 2044;
                if (feed == Feed::Pieces) n = 1 + (piece++ * 7) % 13;
                ByteRange range{stream.data() + at, stream.data() + std::min(stream.size(), at + n)};
                decoder.decode(range);
                ASSERT_TRUE(range.empty());
                at += std::size_t(range.end - (stream.data() + at));
            }
            EXPECT_EQ(decoder.completeSequences(), uint32_t(sequences));
            decoder.finish();
            EXPECT_TRUE(records.at(keys[0]).hasSpilled());
            std::size_t total = 0;
            for (const uint16_t key : keys) {
                SCOPED_TRACE(key);
                std::vector<uint8_t> want = expected[key];
                const std::size_t size = std::size_t(keySampleSize(key));
                if (feed == Feed::Reversed && key == sequence.reversed)
                    for (std::size_t i = 0; i < want.size(); i += size)
                        std::reverse(want.begin() + std::ptrdiff_t(i), want.begin() + std::ptrdiff_t(i + size));
                const std::vector<uint8_t> got = records.at(key).samples();
                ASSERT_EQ(got.size(), want.size());
                EXPECT_TRUE(got == want);
                total += got.size();
            }
            EXPECT_EQ(total, lastWhole);
            // The sample to repeat is each record's last one.
            DataReader& last = records.at(keys.back());
            const std::size_t size = std::size_t(keySampleSize(keys.back()));
            const std::vector<uint8_t> before = last.samples();
            last.repeatLast();
            const std::vector<uint8_t> repeated = last.samples();
            ASSERT_EQ(repeated.size(), before.size() + size);
            EXPECT_TRUE(std::equal(repeated.end() - std::ptrdiff_t(size), repeated.end(),
                                   before.end() - std::ptrdiff_t(size)));
        }
    }
}

// The data a run is expected to hold marks the records whose share of it
// passes their memory by a quarter or more (their share: their bytes in a
// sequence, at the sizes configured by then); the samples decoded are the
// same whether records were told or not.
TEST(CompactDecoderTest, RecordsExpectedToOutgrowTheirMemorySpillEarly) {
    // A two-byte record on every tick, a two-byte one on every second and a
    // one-byte one on every tenth: 2000, 1000 and 100 bytes a sequence.
    const std::vector<CompactEntry> entries = {{0, 0, 0x1100}, {1, 0, 0x1101}, {5, 0, 0x1002}};
    const uint64_t perSequence = 3100;
    const uint64_t limit = DataReader::kSpillSize + DataReader::kSpillSize / 4;
    struct Case {
        uint64_t sequences;
        std::array<bool, 3> early;
    };
    const Case cases[] = {
        {0, {false, false, false}},
        {limit / 2000, {false, false, false}},
        {limit / 2000 + 1, {true, false, false}},
        {limit / 1000 + 1, {true, true, false}},
        {limit / 100 + 1, {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sequences);
        Records records;
        ChannelSequenceDecoderCompact decoder(std::ref(records), entries);
        decoder.expectData(c.sequences * perSequence + perSequence - 1);
        for (std::size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(records.at(entries[i].key).spillsEarly(), c.early[i]) << entries[i].key;
    }
    // A size configured after the decoder was made counts: the first
    // record's samples of four bytes double its share.
    {
        Records records;
        ChannelSequenceDecoderCompact decoder(std::ref(records), entries);
        records.at(0x1100).sampleSize = 4;
        decoder.expectData((limit / 4000 + 1) * (perSequence + 2000));
        EXPECT_TRUE(records.at(0x1100).spillsEarly());
        EXPECT_FALSE(records.at(0x1101).spillsEarly());
    }
    // The same stream, told and not told.
    const uint64_t sequences = limit / 2000 + 40;
    std::vector<uint8_t> stream;
    uint32_t state = 99;
    for (uint64_t n = 0; n < sequences * perSequence; ++n) {
        state = state * 1103515245u + 12345u;
        stream.push_back(uint8_t(state >> 16));
    }
    std::map<uint16_t, std::vector<uint8_t>> decoded[2];
    for (const bool told : {false, true}) {
        SCOPED_TRACE(told);
        Records records;
        ChannelSequenceDecoderCompact decoder(std::ref(records), entries);
        if (told) decoder.expectData(stream.size());
        EXPECT_EQ(records.at(0x1100).spillsEarly(), told);
        for (std::size_t at = 0; at < stream.size(); at += 2044) {
            ByteRange range{stream.data() + at, stream.data() + std::min(stream.size(), at + 2044)};
            decoder.decode(range);
            ASSERT_TRUE(range.empty());
        }
        decoder.finish();
        EXPECT_EQ(decoder.completeSequences(), uint32_t(sequences));
        EXPECT_TRUE(records.at(0x1100).hasSpilled());
        EXPECT_EQ(records.at(0x1101).hasSpilled(), sequences * 1000 >= DataReader::kSpillSize);
        for (const CompactEntry& e : entries) decoded[told][e.key] = records.at(e.key).samples();
    }
    EXPECT_EQ(decoded[0][0x1100].size(), sequences * 2000);
    EXPECT_TRUE(decoded[0] == decoded[1]);
}

TEST(CompactDecoderTest, TwoByteRecordsRoundAndRoundComeApartInAnyBlocks) {
    // Records of two bytes each once per period, taken apart eight records
    // by eight periods at a time where there are that many: record counts
    // below, at and past multiples of eight.
    for (const std::size_t count : {7u, 8u, 12u, 16u, 21u, 40u}) {
        SCOPED_TRACE(count);
        std::vector<CompactEntry> entries;
        for (std::size_t i = 0; i < count; ++i) entries.push_back({0, 0, uint16_t(0x1100 + i)});
        Records layout;
        const ChannelSequenceDecoderCompact schedule(std::ref(layout), entries);
        ASSERT_EQ(schedule.positions(), count * 1000);
        std::vector<uint8_t> stream;
        std::map<uint16_t, std::vector<uint8_t>> expected;
        uint32_t state = 777;
        for (int n = 0; n < 3; ++n)
            for (std::size_t p = 0; p < schedule.positions(); ++p) {
                const uint16_t key = entries[schedule.entryAt(p)].key;
                for (int i = 0; i < 2; ++i) {
                    state = state * 1103515245u + 12345u;
                    stream.push_back(uint8_t(state >> 16));
                    expected[key].push_back(stream.back());
                }
            }
        // Whole, in pages, and in ranges of 13, 6 and 29 periods (whole
        // blocks of eight, four and fewer left over), two with a cut sample.
        for (const std::size_t piece :
             {stream.size(), std::size_t(2044), 2 * count * 13 + 1, 2 * count * 6 + 3, 2 * count * 29}) {
            SCOPED_TRACE(piece);
            Records records;
            ChannelSequenceDecoderCompact decoder(std::ref(records), entries);
            for (std::size_t at = 0; at < stream.size(); at += piece) {
                ByteRange range{stream.data() + at, stream.data() + std::min(stream.size(), at + piece)};
                decoder.decode(range);
                ASSERT_TRUE(range.empty());
            }
            EXPECT_EQ(decoder.completeSequences(), 3u);
            for (const CompactEntry& e : entries) {
                SCOPED_TRACE(e.key);
                EXPECT_TRUE(records.at(e.key).samples() == expected[e.key]);
            }
        }
    }
}

TEST(DataReaderTest, SwapsUnmaskedSamples) {
    DataReader reader(0x0001);
    reader.swap = true;
    const uint8_t bytes[] = {1, 2};
    ByteRange range{bytes, bytes + 2};
    EXPECT_TRUE(reader.readBytes(range));
    EXPECT_EQ(reader.samples(), (std::vector<uint8_t>{2, 1}));
    reader.byteMask = 3;
    reader.append(bytes, 2);
    EXPECT_EQ(reader.samples(), (std::vector<uint8_t>{2, 1, 1, 2}));
}

TEST(DataReaderTest, SpillsToItsFileAndRollsBackIntoIt) {
    DataReader reader(0x1000);
    reader.sampleSize = 1;
    for (uint32_t i = 0; i < DataReader::kSpillSize; ++i) {
        const uint8_t value = uint8_t(i);
        reader.append(&value, 1);
    }
    ASSERT_TRUE(reader.hasSpilled());
    EXPECT_EQ(reader.sampleCount(), DataReader::kSpillSize);
    // Everything is in the file now: the rollback reaches into it and the
    // sample before the removed one becomes the last again.
    reader.rollback();
    EXPECT_EQ(reader.sampleCount(), DataReader::kSpillSize - 1);
    reader.repeatLast();
    const std::vector<uint8_t> all = reader.samples();
    ASSERT_EQ(all.size(), DataReader::kSpillSize);
    EXPECT_EQ(all[all.size() - 1], uint8_t(DataReader::kSpillSize - 2));
    EXPECT_EQ(all[all.size() - 2], uint8_t(DataReader::kSpillSize - 2));
    EXPECT_EQ(all[1000], uint8_t(1000));
}

// A record told it will outgrow its memory goes to its file from its first
// eighth of a MiB and writes there in pieces of that size; the samples, the
// rollback into the file and the repeated sample are as for any record. A
// record that already holds samples keeps its MiB.
TEST(DataReaderTest, ARecordExpectedToSpillGoesToItsFileEarly) {
    const std::size_t block = DataReader::kEarlySpillBlock;
    DataReader reader(0x1000);
    reader.sampleSize = 1;
    reader.expectSpill();
    EXPECT_TRUE(reader.spillsEarly());
    std::vector<uint8_t> want;
    for (std::size_t i = 0; i + 1 < block; ++i) {
        const uint8_t value = uint8_t(i * 7);
        reader.append(&value, 1);
        want.push_back(value);
    }
    EXPECT_FALSE(reader.hasSpilled());
    const uint8_t value = 0xA5;
    reader.append(&value, 1);
    want.push_back(value);
    ASSERT_TRUE(reader.hasSpilled());
    // Three more pieces' worth, through the file in turns.
    for (std::size_t i = 0; i < 3 * block; ++i) {
        const uint8_t v = uint8_t(i * 13 + 1);
        reader.append(&v, 1);
        want.push_back(v);
    }
    EXPECT_TRUE(reader.samples() == want);
    reader.rollback();
    want.pop_back();
    reader.repeatLast();
    want.push_back(want.back());
    EXPECT_TRUE(reader.samples() == want);

    DataReader holding(0x1001);
    holding.sampleSize = 1;
    holding.append(&value, 1);
    holding.expectSpill();
    EXPECT_FALSE(holding.spillsEarly());
    for (std::size_t i = 0; i < 2 * block; ++i) holding.append(&value, 1);
    EXPECT_FALSE(holding.hasSpilled());
}

// A reader's file is gone once the reader is, whether it was let go early
// or after its MiB.
TEST(DataReaderTest, ASpilledRecordsFileIsRemovedWithIt) {
    std::vector<vorn::String> made;
    const vorn::String folder = defaultTemporaryFolder();
    setTemporaryFileNamer([&](const vorn::String& prefix) {
        vorn::String path = folder + vorn::String("/") + prefix + vorn::String::number(unsigned(made.size())) +
                            vorn::String("-") + vorn::String::number(unsigned(::getpid()));
        std::FILE* file = std::fopen(path.ToUTF8().data(), "wx");
        if (!file) throw vorn::Exception(vorn::String("cannot make ") + path);
        std::fclose(file);
        made.push_back(path);
        return path;
    });
    for (const bool early : {false, true}) {
        SCOPED_TRACE(early);
        {
            DataReader reader(0x1000);
            reader.sampleSize = 1;
            if (early) reader.expectSpill();
            const uint8_t value = 3;
            for (std::size_t i = 0; i < DataReader::kSpillSize + 10; ++i) reader.append(&value, 1);
            ASSERT_TRUE(reader.hasSpilled());
            ASSERT_FALSE(made.empty());
            EXPECT_TRUE(vorn::fileExists(made.back()));
        }
        EXPECT_FALSE(vorn::fileExists(made.back()));
    }
    setTemporaryFileNamer(nullptr);
    vorn::platform::awaitReplacedFilesClosed();
}

TEST(DataReaderTest, MultiplexSelectorRoutesSamples) {
    DataReader carrier(0x0001);
    carrier.sampleSize = 2;
    carrier.byteMask = 0x3;
    MultiplexChannelSettings first{vorn::String("First"), 0x3, 0, 4, 1, true};
    MultiplexChannelSettings second{vorn::String("Second"), 0x1, 0, 4, 2, true};
    DataReader& a = carrier.addMultiplexChannel(first);
    DataReader& b = carrier.addMultiplexChannel(second);
    ASSERT_EQ(carrier.groups.size(), 1u);
    EXPECT_EQ(b.sampleSize, 1);

    const uint8_t toFirst[] = {0x31, 0x44};
    const uint8_t toSecond[] = {0x52, 0x66};
    const uint8_t toNone[] = {0x07, 0x00};
    carrier.append(toFirst, 2);
    carrier.append(toSecond, 2);
    carrier.append(toNone, 2);
    // The first repeats its last sample while the second receives, and
    // both repeat when no selector matches.
    EXPECT_EQ(a.samples(), (std::vector<uint8_t>{0x31, 0x44, 0x31, 0x44, 0x31, 0x44}));
    EXPECT_EQ(b.samples(), (std::vector<uint8_t>{0x00, 0x52, 0x52}));
    EXPECT_EQ(carrier.sampleCount(), 3u);

    // Rolling the carrier back takes its channels' last samples too.
    carrier.rollback();
    EXPECT_EQ(a.sampleCount(), 2u);
    EXPECT_EQ(b.sampleCount(), 2u);

    MultiplexChannelSettings empty{vorn::String("Empty"), 0, 0, 4, 3, true};
    try {
        carrier.addMultiplexChannel(empty);
        FAIL() << "a channel without bytes was accepted";
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(e.message(), vorn::String("Invalid VID_BYTE_MASK for TID_MULTIPLEX \"Empty\""));
    }
}

TEST(DataReaderTest, WidthZeroFeedsSelectorZeroOnly) {
    DataReader carrier(0x0001);
    carrier.byteMask = 0x3;
    DataReader& zero = carrier.addMultiplexChannel({vorn::String("Zero"), 0x3, 0, 0, 0, false});
    const uint8_t bytes[] = {5, 6};
    carrier.append(bytes, 2);
    EXPECT_EQ(zero.samples(), (std::vector<uint8_t>{5, 6}));
}

}  // namespace
}  // namespace yev::logger
