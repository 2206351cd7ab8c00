/*
 * Checks CompoundFile, a container that holds several named streams as chains of fixed-size blocks
 * in one file, both through its public calls and through the raw bytes on disk. A typical case
 * writes a file, ends the writing so that sizes and directory are on disk, then reopens it and
 * compares the data with seeded patterns, or first patches the closed file's bytes and expects a
 * refusal. A block starts with an 8-byte link to the next one, 0 meaning none, so a block of n
 * bytes carries n - 8 of payload; the sizes and offsets used here follow from that. Bad input is
 * reported by false or null plus an error code, while a failed file read also throws
 * CompoundFileException unless setThrowOnError(false) was called. The cases that count or break
 * system calls are built only with CALVIX_FAULT_INJECTION.
 */
#include "framework/core/CompoundFile.h"
#include "framework/core/FsPath.h"

#include "framework/platform/FaultInjection.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Counted from the start of the file: 8 bytes of link, 3 * 8 bytes of size copies and 4 bytes of
// block size come first, 8 + 24 + 4 = 36.
constexpr int64_t kMagicOffset = 36;

class CompoundFileTest : public ::testing::Test {
protected:
    std::string nativePath() const { return (m_dir / "file.cmp").string(); }

    // Reads the file as it is on disk, past CompoundFile. A file that cannot be opened gives an
    // empty vector rather than an error, so a test that goes on to index the bytes checks the size
    // first or uses le(), which throws beyond the end.
    Bytes contents() const {
        std::ifstream in(nativePath(), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // Replaces the whole file, shorter or longer than before. The stream closes on return, so an
    // open() that follows sees the new bytes.
    void setContents(const Bytes& bytes) const {
        std::ofstream out(nativePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Puts a little-endian number together from its lowest byte up: the bytes 00 10 00 00 give
    // 0x10 << 8 = 4096. The result does not depend on the byte order of the machine.
    static uint64_t le(const Bytes& bytes, std::size_t at, int width) {
        uint64_t value = 0;
        // The cast comes before the shift because the last byte of an 8-byte value moves up by 56
        // bits, too far for an int. at() throws when the field reaches past the end of the bytes.
        for (int i = 0; i < width; ++i) value |= uint64_t(bytes.at(at + i)) << (8 * i);
        return value;
    }
    // The reverse of le(): writes the low width bytes of the value and leaves the bytes around
    // them alone. It cannot lengthen the vector, since at() throws outside it.
    static void putLe(Bytes& bytes, std::size_t at, uint64_t value, int width) {
        for (int i = 0; i < width; ++i) bytes.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
    }
    // The C++ standard fixes the output of mt19937 for a given seed, so the same length and seed
    // give the same bytes on any platform. Tests rely on this to rebuild the expected data instead
    // of keeping it.
    static Bytes pattern(std::size_t length, unsigned seed) {
        Bytes bytes(length);
        std::mt19937 random(seed);
        for (auto& b : bytes) b = static_cast<uint8_t>(random());
        return bytes;
    }

    // One stream "a" of block size 1024 holding the bytes.
    void writeSingleStream(const Bytes& data) {
        // An ASSERT that fails in here returns from this helper alone; the calling test runs on
        // and meets the missing or unfinished file in its own checks.
        CompoundFile file;
        ASSERT_TRUE(file.create(m_path));
        CompoundFile::Writer* writer = file.createStream("a", 1024);
        ASSERT_NE(writer, nullptr);
        ASSERT_TRUE(writer->write(data.data(), data.size()));
        // Closing puts the final sizes into the directory, so contents() called after this helper
        // sees a finished file.
        file.close();
    }

    // Declared ahead of m_dir and m_path because members are initialized in order of declaration
    // and both paths are derived from this folder.
    testing_support::TempFolder m_folder{"compound-file"};
    const fs::path m_dir = m_folder.path();
    const String m_path = fromFsPath(m_dir / "file.cmp");
};

// Pins the on-disk format byte by byte, so a change of layout that reader and writer both follow
// still fails here. Offsets inside the directory are logical, counted without the block's link:
// logical 54 lies at byte 8 + 54 = 62.
TEST_F(CompoundFileTest, NewFileHasTheDocumentedLayout) {
    const Bytes data = pattern(10, 1);
    writeSingleStream(data);
    const Bytes raw = contents();
    // The directory takes one block of 4096 bytes. The ten data bytes fit the 1016 payload bytes
    // of a single block, which still takes up its full 1024 bytes in the file.
    ASSERT_EQ(raw.size(), 4096u + 1024u);
    EXPECT_EQ(le(raw, 0, 8), 0u);  // the directory's own link
    // The directory size is a logical length: 54 bytes of header and the one record of 45 make 99.
    // It is stored three times in a row, as stream sizes are.
    for (int copy = 0; copy < 3; ++copy) EXPECT_EQ(le(raw, 8 + 8 * copy, 8), 99u);
    EXPECT_EQ(le(raw, 32, 4), 4096u);
    // The length is given explicitly so that the closing 0x1A is compared as the 26th character.
    EXPECT_EQ(std::string(raw.begin() + kMagicOffset, raw.begin() + kMagicOffset + 26),
              std::string("VORN COMPOUND FILE v01.00\x1A", 26));
    // The record of "a": 45 bytes at logical offset 54.
    const std::size_t record = 8 + 54;
    // A record holds the first block's offset (8 bytes), three size copies (24), the block size
    // (4), the tail length (4), the name length (4) and then the name: 44 bytes plus one for "a".
    EXPECT_EQ(le(raw, record, 8), 4096u);
    for (int copy = 0; copy < 3; ++copy) EXPECT_EQ(le(raw, record + 8 + 8 * copy, 8), 10u);
    EXPECT_EQ(le(raw, record + 32, 4), 1024u);
    // The tail length counts what follows it in the record, the 4 bytes of name length and the
    // name itself: 4 + 1 = 5.
    EXPECT_EQ(le(raw, record + 36, 4), 5u);
    EXPECT_EQ(le(raw, record + 40, 4), 1u);
    EXPECT_EQ(raw[record + 44], 'a');
    // Link 0 marks the last block of a chain. It cannot be mistaken for a real link, as the
    // directory starts at offset 0.
    EXPECT_EQ(le(raw, 4096, 8), 0u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), raw.begin() + 4096 + 8));

    CompoundFile file;
    ASSERT_TRUE(file.open(m_path));
    ASSERT_EQ(file.directory().size(), 1u);
    const CompoundFile::DirectoryEntry& entry = file.directory()[0];
    EXPECT_EQ(entry.name, "a");
    EXPECT_EQ(entry.size, 10u);
    EXPECT_EQ(entry.firstBlock, 4096);
    EXPECT_EQ(entry.blockSize, 1024);
    CompoundFile::Reader* reader = file.openStream("a");
    ASSERT_NE(reader, nullptr);
    Bytes back(10);
    ASSERT_TRUE(reader->read(back.data(), back.size()));
    EXPECT_EQ(back, data);
    EXPECT_TRUE(reader->atEnd());
}

TEST_F(CompoundFileTest, FileWithoutStreamsOpensWithEmptyDirectory) {
    {
        // No close() here: leaving the scope destroys the file, and that must write the directory
        // just as an explicit close does.
        CompoundFile file;
        ASSERT_TRUE(file.create(m_path));
    }
    const Bytes raw = contents();
    EXPECT_EQ(raw.size(), 4096u);
    // Without records the directory is its header alone, the 62 bytes up to the end of the magic
    // less the 8 of the link.
    EXPECT_EQ(le(raw, 8, 8), 54u);
    CompoundFile file;
    ASSERT_TRUE(file.open(m_path));
    EXPECT_TRUE(file.directory().empty());
    EXPECT_TRUE(file.isReadOnly());
}

// The edge where the data ends exactly at a block end, 1016 = 1024 - 8. The writer allocates and
// links the following block as soon as this one is full, so the file has a second data block
// without any payload in it.
TEST_F(CompoundFileTest, FillingABlockExactlyLinksTheNextAtOnce) {
    writeSingleStream(pattern(1016, 2));
    const Bytes raw = contents();
    ASSERT_EQ(raw.size(), 4096u + 2048u);
    EXPECT_EQ(le(raw, 4096, 8), 4096u + 1024u);
    EXPECT_EQ(le(raw, 4096 + 1024, 8), 0u);
}

// A request that does not fit is refused as a whole: asking for 11 of 10 bytes copies nothing and
// does not move the position. Callers may therefore retry with a smaller length.
TEST_F(CompoundFileTest, ReadsAndSeeksStayInsideTheStream) {
    const Bytes data = pattern(10, 3);
    writeSingleStream(data);
    CompoundFile file;
    ASSERT_TRUE(file.open(m_path));
    CompoundFile::Reader* reader = file.openStream("a");
    ASSERT_NE(reader, nullptr);
    Bytes buffer(11, 0xEE);
    EXPECT_FALSE(reader->read(buffer.data(), 11));
    EXPECT_EQ(buffer, Bytes(11, 0xEE));
    EXPECT_EQ(reader->position(), 0u);
    // A reader can only be placed on a byte that exists, so the stream's size itself is refused
    // and 9 is the last valid position of ten bytes. Writer::seek differs here and accepts the
    // size, for appending.
    EXPECT_FALSE(reader->seek(10));
    ASSERT_TRUE(reader->seek(9));
    ASSERT_TRUE(reader->read(buffer.data(), 1));
    EXPECT_EQ(buffer[0], data[9]);
    EXPECT_TRUE(reader->atEnd());
    EXPECT_FALSE(reader->read(buffer.data(), 1));
    // Reading no bytes succeeds even at the end, which lets callers pass on an empty buffer
    // without a special case.
    EXPECT_TRUE(reader->read(buffer.data(), 0));
}

// A stream gets its first block with its first byte. One that was created but not written still
// has a directory entry, with -1 as its first block, and opens as an empty stream instead of
// failing.
TEST_F(CompoundFileTest, StreamNeverWrittenHasNoData) {
    {
        CompoundFile file;
        ASSERT_TRUE(file.create(m_path));
        ASSERT_NE(file.createStream("empty", 4096), nullptr);
    }
    CompoundFile file;
    ASSERT_TRUE(file.open(m_path));
    ASSERT_EQ(file.directory().size(), 1u);
    EXPECT_EQ(file.directory()[0].firstBlock, -1);
    CompoundFile::Reader* reader = file.openStream("empty");
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->atEnd());
    uint8_t byte = 0;
    EXPECT_FALSE(reader->read(&byte, 1));
    // Position 0 needs a byte under it like any other position, so even a seek to the start fails
    // in an empty stream.
    EXPECT_FALSE(reader->seek(0));
}

TEST_F(CompoundFileTest, SizeIsReadByMajorityOfThreeCopies) {
    writeSingleStream(pattern(10, 4));
    const Bytes original = contents();
    // The three size copies of the record of "a" follow its 8-byte first block field, at byte 62 +
    // 8 = 70.
    const std::size_t sizes = 8 + 54 + 8;
    const struct {
        const char* name;
        std::vector<int> corrupted;
        // With one copy changed to 7 the other two outvote it and the size stays 10. With two
        // changed the copies read 7, 7, 10, and 7 wins although it is not what was written.
        uint64_t expected;
    } cases[] = {
        {"first", {0}, 10}, {"second", {1}, 10}, {"third", {2}, 10},
        {"first and second", {0, 1}, 7}, {"second and third", {1, 2}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes raw = original;
        // 7 is smaller than the real size, so it passes the checks made on opening and the vote
        // alone decides the result.
        for (int copy : c.corrupted) putLe(raw, sizes + 8 * copy, 7, 8);
        setContents(raw);
        CompoundFile file;
        ASSERT_TRUE(file.open(m_path));
        EXPECT_EQ(file.directory().at(0).size, c.expected);
    }
}

// Flips one bit in each of the 26 magic bytes in turn, so the version digits and the closing byte
// count as much as the text. A refused file also has to be left closed.
TEST_F(CompoundFileTest, AnyChangeOfTheMagicRefusesTheFile) {
    writeSingleStream(pattern(10, 5));
    const Bytes original = contents();
    for (int i = 0; i < 26; ++i) {
        SCOPED_TRACE(i);
        Bytes raw = original;
        raw[kMagicOffset + i] ^= 0x01;
        setContents(raw);
        CompoundFile file;
        EXPECT_FALSE(file.open(m_path));
        EXPECT_EQ(file.errorCode(), CompoundFile::Damaged);
        EXPECT_FALSE(file.isOpen());
    }
}

// One object serves for both halves: after a failed open() it must still be able to open another
// file.
TEST_F(CompoundFileTest, MissingStreamOrFileIsReportedWithoutThrowing) {
    CompoundFile file;
    EXPECT_FALSE(file.open(fromFsPath(m_dir / "absent.cmp")));
    EXPECT_EQ(file.errorCode(), CompoundFile::OpenFailed);
    // 2 is "file not found" both as ENOENT and as the Windows error code, so the same number holds
    // on either platform.
    EXPECT_EQ(file.systemError(), 2u);

    writeSingleStream(pattern(10, 6));
    ASSERT_TRUE(file.open(m_path));
    EXPECT_EQ(file.openStream("b"), nullptr);
    EXPECT_EQ(file.errorCode(), CompoundFile::StreamNotFound);
    // Stream names are compared with case: "A" does not find "a".
    EXPECT_EQ(file.openStream("A"), nullptr);
    EXPECT_NE(file.openStream("a"), nullptr);
}

TEST_F(CompoundFileTest, InterleavedStreamsRoundTrip) {
    // Block sizes and lengths chosen to cross block boundaries in every way.
    const struct {
        // With payloads of 4088, 1016 and 8 bytes the lengths cover the different endings: 9000
        // stops inside a third block, 3048 = 3 * 1016 fills its blocks exactly, 77 needs ten tiny
        // blocks and 0 needs none.
        const char* name;
        int32_t blockSize;
        std::size_t length;
    } streams[] = {{"channel_formats", 4096, 9000}, {"channel_data", 4096, 50000}, {"ecu_info", 1024, 3048},
                   {"markers", 16, 77},            {"notes", 4096, 0}};
    std::vector<Bytes> data;
    {
        CompoundFile file;
        ASSERT_TRUE(file.create(m_path));
        std::vector<CompoundFile::Writer*> writers;
        for (const auto& s : streams) {
            writers.push_back(file.createStream(s.name, s.blockSize));
            ASSERT_NE(writers.back(), nullptr);
            data.push_back(pattern(s.length, static_cast<unsigned>(s.length)));
        }
        // Round-robin pieces of varying size, as concurrent loggers write.
        std::vector<std::size_t> done(data.size(), 0);
        // The piece lengths run 1, 8, 57, 400, 1301, 108, 757 and so on. The + 1 keeps a piece
        // from being empty, so each round moves every unfinished stream on and the loop ends when
        // a round writes nothing.
        for (std::size_t round = 0, piece = 1; ; ++round, piece = piece * 7 % 1500 + 1) {
            bool any = false;
            for (std::size_t i = 0; i < data.size(); ++i) {
                // The last piece of a stream is cut to what is left; once nothing is left, take is
                // 0 and the stream is passed over.
                const std::size_t take = std::min(piece, data[i].size() - done[i]);
                if (take == 0) continue;
                ASSERT_TRUE(writers[i]->write(data[i].data() + done[i], take));
                done[i] += take;
                any = true;
            }
            if (!any) break;
        }
        for (std::size_t i = 0; i < data.size(); ++i) EXPECT_EQ(writers[i]->size(), data[i].size());
    }
    CompoundFile file;
    ASSERT_TRUE(file.open(m_path));
    // Entries are listed in the order in which the streams were created, which lets the loop below
    // compare them by index.
    ASSERT_EQ(file.directory().size(), std::size(streams));
    for (std::size_t i = 0; i < std::size(streams); ++i) {
        SCOPED_TRACE(streams[i].name);
        EXPECT_EQ(file.directory()[i].name, streams[i].name);
        EXPECT_EQ(file.directory()[i].size, data[i].size());
        CompoundFile::Reader* reader = file.openStream(streams[i].name);
        ASSERT_NE(reader, nullptr);
        Bytes back(data[i].size());
        ASSERT_TRUE(reader->read(back.data(), back.size()));
        EXPECT_EQ(back, data[i]);
        // Seeking backwards and forwards across blocks reads the same bytes.
        for (std::size_t at : {data[i].size() / 2, std::size_t(1), data[i].size() - 1}) {
            // Skips positions outside the stream. For the empty one size() - 1 wraps round to the
            // largest size_t, so this line also keeps that value away from seek().
            if (at >= data[i].size()) continue;
            ASSERT_TRUE(reader->seek(at));
            uint8_t byte = 0;
            ASSERT_TRUE(reader->read(&byte, 1));
            EXPECT_EQ(byte, data[i][at]);
        }
        file.closeStream(reader);
    }
}

// Two streams whose blocks alternate in the file, read at once at random
// places in both directions, paged and not: jumps through the walked chain
// and the block kept from the last read never hand out another block's bytes.
TEST_F(CompoundFileTest, RandomReadsOfInterleavedStreamsReturnTheirOwnBytes) {
    // Blocks of 512 bytes carry 504, so a read of up to 1500 bytes can touch four blocks, each
    // separated from the next by blocks of the other stream. The two patterns use different seeds,
    // so a block taken from the wrong chain shows up as wrong bytes.
    const Bytes a = pattern(30000, 1), b = pattern(21000, 2);
    {
        CompoundFile file;
        ASSERT_TRUE(file.create(m_path));
        CompoundFile::Writer* wa = file.createStream("a", 512);
        CompoundFile::Writer* wb = file.createStream("b", 512);
        ASSERT_TRUE(wa && wb);
        // Each round writes 300 bytes to both streams, less than a block, which makes them claim
        // their blocks by turns. From 21000 bytes on only "a" still grows.
        for (std::size_t at = 0; at < a.size(); at += 300) {
            ASSERT_TRUE(wa->write(a.data() + at, std::min<std::size_t>(300, a.size() - at)));
            if (at < b.size()) {
                ASSERT_TRUE(wb->write(b.data() + at, std::min<std::size_t>(300, b.size() - at)));
            }
        }
        file.close();
    }
    CompoundFile file;
    ASSERT_TRUE(file.open(m_path));
    CompoundFile::Reader* ra = file.openStream("a");
    CompoundFile::Reader* rb = file.openStream("b");
    ASSERT_TRUE(ra && rb);
    std::mt19937 random(5);
    for (int i = 0; i < 3000; ++i) {
        const bool first = random() % 2 == 0;
        CompoundFile::Reader& r = first ? *ra : *rb;
        const Bytes& data = first ? a : b;
        const std::size_t at = random() % data.size();
        // Cut to the end of the stream, since a read that runs past it would be refused as a
        // whole.
        const std::size_t n = std::min<std::size_t>(1 + random() % 1500, data.size() - at);
        Bytes back(n);
        // The plain and the paged calls alternate on the same two readers, so state left behind by
        // one way of reading is met by the other.
        if (i % 2 == 0) {
            ASSERT_TRUE(r.seek(at)) << i;
            ASSERT_TRUE(r.read(back.data(), n)) << i;
        } else {
            ASSERT_TRUE(r.seekPaged(at)) << i;
            ASSERT_TRUE(r.readPaged(back.data(), static_cast<uint32_t>(n))) << i;
            EXPECT_EQ(r.pagedPosition(), at + n) << i;
        }
        ASSERT_TRUE(std::equal(back.begin(), back.end(), data.begin() + static_cast<std::ptrdiff_t>(at))) << i;
    }
    // The end stays the end: nothing past a stream's last byte.
    ASSERT_TRUE(rb->seek(b.size() - 2));
    uint8_t tail[4] = {};
    EXPECT_FALSE(rb->read(tail, 4));
    EXPECT_FALSE(rb->seek(b.size()));
}

// Views read one opened file on several threads at once, each with its own
// readers, block cache and errors; the file's own readers are left alone.
TEST_F(CompoundFileTest, ViewsReadTheStreamsOnSeveralThreadsAtOnce) {
    constexpr int kStreams = 12;
    std::vector<Bytes> data;
    {
        CompoundFile file;
        ASSERT_TRUE(file.create(m_path));
        EXPECT_EQ(file.openView(), nullptr);  // a file being written has none
        std::vector<CompoundFile::Writer*> writers;
        for (int s = 0; s < kStreams; ++s) {
            data.push_back(pattern(std::size_t(3000 + 1700 * s), unsigned(10 + s)));
            writers.push_back(file.createStream(("s" + std::to_string(s)).c_str(), 512));
            ASSERT_NE(writers.back(), nullptr);
        }
        // The last stream is the longest, 3000 + 1700 * 11 = 21700 bytes, so its size bounds the
        // loop and shorter streams drop out on the way. Pieces of 200 bytes mix the blocks of the
        // twelve streams in the file.
        for (std::size_t at = 0; at < data.back().size(); at += 200)
            for (int s = 0; s < kStreams; ++s) {
                const Bytes& bytes = data[std::size_t(s)];
                if (at >= bytes.size()) continue;
                ASSERT_TRUE(writers[std::size_t(s)]->write(bytes.data() + at, std::min<std::size_t>(200, bytes.size() - at)));
            }
        file.close();
    }
    CompoundFile file;
    EXPECT_EQ(file.openView(), nullptr);  // nor a closed one
    ASSERT_TRUE(file.open(m_path));
    file.setThrowOnError(false);
    CompoundFile::Reader* own = file.openStream("s3");
    ASSERT_NE(own, nullptr);
    // Leaves this reader in the middle of its stream. The end of the test reads on from byte 100
    // without another seek, which shows that no view moved it.
    ASSERT_TRUE(own->seek(100));

    // One slot per thread, sized before the threads start: each thread writes its own element, so
    // no lock is needed, and the main thread reads them only after join().
    std::vector<std::string> failures(4);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::unique_ptr<CompoundFile> view = file.openView();
            if (!view || view->directory().size() != file.directory().size() || !view->isOpen()) {
                failures[t] = "no view";
                return;
            }
            std::mt19937 random(t);
            for (int round = 0; round < 3; ++round)
                for (int k = 0; k < kStreams; ++k) {
                    // The threads start at streams 0, 5, 10 and 3 and go round from there, so at
                    // any moment they tend to read different parts of the file while each still
                    // visits all twelve streams.
                    const int s = int((unsigned(k) + t * 5) % kStreams);
                    CompoundFile::Reader* r = view->openStream(("s" + std::to_string(s)).c_str());
                    const Bytes& want = data[std::size_t(s)];
                    const std::size_t at = random() % want.size();
                    Bytes back(want.size() - at);
                    if (!r || !r->seek(at) || !r->read(back.data(), back.size()) ||
                        !std::equal(back.begin(), back.end(), want.begin() + std::ptrdiff_t(at))) {
                        failures[t] = "stream " + std::to_string(s) + " read wrong";
                        return;
                    }
                    view->closeStream(r);
                }
            // A view's failure is its own.
            if (view->openStream("none") || view->errorCode() != CompoundFile::StreamNotFound)
                failures[t] = "a missing stream was found";
        });
    for (std::thread& thread : threads) thread.join();
    for (const std::string& failure : failures) EXPECT_EQ(failure, "");
    // Each thread provoked StreamNotFound in its view; the file the views came from must not have
    // taken that error over.
    EXPECT_EQ(file.errorCode(), CompoundFile::NoError);

    // A view of a view reads the first file, and outlives the view it came from.
    std::unique_ptr<CompoundFile> first = file.openView();
    ASSERT_NE(first, nullptr);
    std::unique_ptr<CompoundFile> second = first->openView();
    // The first view goes away before the second is used, so the second may not depend on it in
    // any way.
    first.reset();
    ASSERT_NE(second, nullptr);
    CompoundFile::Reader* r = second->openStream("s11");
    ASSERT_NE(r, nullptr);
    Bytes back(data[11].size());
    ASSERT_TRUE(r->read(back.data(), back.size()));
    EXPECT_EQ(back, data[11]);
    // Closing a view leaves the file and its readers reading.
    second->close();
    EXPECT_FALSE(second->isOpen());
    EXPECT_TRUE(file.isOpen());
    // s3 has 3000 + 1700 * 3 = 8100 bytes, and the file's own reader still stands at 100, so 8000
    // are left to read.
    Bytes rest(data[3].size() - 100);
    ASSERT_TRUE(own->read(rest.data(), rest.size()));
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), data[3].begin() + 100));
}

TEST_F(CompoundFileTest, ReadersClosedInAnyOrderLeaveTheOthersReadingTheirOwnBytes) {
    constexpr int kStreams = 40;
    {
        CompoundFile file;
        ASSERT_TRUE(file.create(m_path));
        for (int i = 0; i < kStreams; ++i) {
            const Bytes data = pattern(300 + 97 * i, static_cast<unsigned>(i));
            CompoundFile::Writer* w = file.createStream(("s" + std::to_string(i)).c_str(), 256);
            ASSERT_NE(w, nullptr);
            ASSERT_TRUE(w->write(data.data(), data.size()));
        }
        file.close();
    }
    CompoundFile file;
    ASSERT_TRUE(file.open(m_path));
    std::vector<CompoundFile::Reader*> readers(kStreams, nullptr);
    // Returns nothing because ASSERT macros need a void function. A failed one leaves the lambda,
    // not the test.
    auto openReader = [&](int i) {
        readers[i] = file.openStream(("s" + std::to_string(i)).c_str());
        ASSERT_NE(readers[i], nullptr);
    };
    // Seeks to the start first, so it can be called again on a reader that has already been read
    // to its end. Each stream has its own seed and length, so a mix-up of readers cannot pass.
    auto expectOwnBytes = [&](int i) {
        SCOPED_TRACE(i);
        const Bytes expected = pattern(300 + 97 * i, static_cast<unsigned>(i));
        Bytes got(expected.size());
        ASSERT_TRUE(readers[i]->seek(0));
        ASSERT_TRUE(readers[i]->read(got.data(), got.size()));
        EXPECT_EQ(got, expected);
    };
    for (int i = 0; i < kStreams; ++i) openReader(i);
    // Closed from the front, the back and the middle; the free places are
    // taken by readers opened afterwards.
    for (int i : {0, kStreams - 1, 17, 3, 29}) {
        file.closeStream(readers[i]);
        readers[i] = nullptr;
    }
    // Two of the five closed streams are opened again now and the other three after the next
    // check, so readers are compared both while places are free and after they have been filled.
    for (int i : {29, 0}) openReader(i);
    // A reader closed twice, or one of another file, changes nothing here.
    CompoundFile other;
    ASSERT_TRUE(other.open(m_path));
    CompoundFile::Reader* foreign = other.openStream("s5");
    ASSERT_NE(foreign, nullptr);
    // other's reader belongs to a stream of the same name in the same file on disk. It has to be
    // told apart by its owner, not by its name; the read at the end shows it is still open and at
    // position 0.
    file.closeStream(foreign);
    file.closeStream(static_cast<CompoundFile::Reader*>(nullptr));
    for (int i = 0; i < kStreams; ++i)
        if (readers[i]) expectOwnBytes(i);
    // No reader is opened between these two calls, so the second one cannot meet a new reader that
    // has taken the old one's place.
    file.closeStream(readers[5]);
    file.closeStream(readers[5]);
    readers[5] = nullptr;
    for (int i : {kStreams - 1, 17, 3, 5}) openReader(i);
    for (int i = 0; i < kStreams; ++i) expectOwnBytes(i);
    const Bytes fifth = pattern(300 + 97 * 5, 5u);
    Bytes first(8);
    EXPECT_TRUE(foreign->read(first.data(), first.size()));
    EXPECT_EQ(first, Bytes(fifth.begin(), fifth.begin() + 8));
}

TEST_F(CompoundFileTest, DirectorySpanningBlocksKeepsEveryRecordWhole) {
    // Enough records of varying name length that several land near the end
    // of a directory block and get padded.
    std::vector<std::string> names;
    {
        CompoundFile file;
        ASSERT_TRUE(file.create(m_path));
        std::vector<CompoundFile::Writer*> writers;
        for (int i = 0; i < 300; ++i) {
            // The suffix runs from 0 to 22 characters, so the records differ in length and reach
            // the block ends at changing distances.
            names.push_back("stream_" + std::to_string(i) + std::string(i % 23, 'x'));
            writers.push_back(file.createStream(names.back().c_str(), 64));
            ASSERT_NE(writers.back(), nullptr);
        }
        // Sizes are written into the records after the directory has grown.
        for (int i = 0; i < 300; ++i) {
            // Stream i holds i bytes, so stream 0 gets a write of length 0 and the sizes below
            // tell the records apart.
            const Bytes data = pattern(static_cast<std::size_t>(i), static_cast<unsigned>(i));
            ASSERT_TRUE(writers[i]->write(data.data(), data.size()));
        }
    }
    const Bytes raw = contents();
    // A directory block of 4096 bytes carries 4088, so a size above three times that shows that
    // the directory needed at least a fourth block and links between its blocks.
    EXPECT_GT(le(raw, 8, 8), 3 * 4088u);
    CompoundFile file;
    ASSERT_TRUE(file.open(m_path));
    ASSERT_EQ(file.directory().size(), names.size());
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(file.directory()[i].name, names[i]);
        ASSERT_EQ(file.directory()[i].size, static_cast<uint64_t>(i));
        CompoundFile::Reader* reader = file.openStream(names[i].c_str());
        Bytes back(static_cast<std::size_t>(i));
        ASSERT_TRUE(reader->read(back.data(), back.size()));
        EXPECT_EQ(back, pattern(static_cast<std::size_t>(i), static_cast<unsigned>(i)));
    }
}

// Overwriting must reuse the blocks already in the chain. The patch covers bytes 1000 to 2499 and
// so crosses the block ends at 1016 and 2032, beginning and stopping inside a block.
TEST_F(CompoundFileTest, WriterSeekOverwritesInPlace) {
    Bytes data = pattern(3000, 7);
    {
        CompoundFile file;
        ASSERT_TRUE(file.create(m_path));
        CompoundFile::Writer* writer = file.createStream("a", 1024);
        ASSERT_TRUE(writer->write(data.data(), data.size()));
        // For a writer the size itself, 3000, is a valid position and one more is not, so a stream
        // cannot get a gap.
        EXPECT_FALSE(writer->seek(3001));
        const Bytes patch = pattern(1500, 8);
        ASSERT_TRUE(writer->seek(1000));
        ASSERT_TRUE(writer->write(patch.data(), patch.size()));
        std::copy(patch.begin(), patch.end(), data.begin() + 1000);
        // Back to the end: writing appends again.
        ASSERT_TRUE(writer->seek(writer->size()));
        const Bytes more = pattern(100, 9);
        ASSERT_TRUE(writer->write(more.data(), more.size()));
        data.insert(data.end(), more.begin(), more.end());
        EXPECT_EQ(writer->size(), data.size());
    }
    // The first 3000 bytes need three blocks, which hold 3048. The 100 appended bytes bring the
    // stream to 3100 and add a fourth; had the patch taken new blocks, the file would be longer.
    EXPECT_EQ(contents().size(), 4096u + 3 * 1024u + 1024u);
    CompoundFile file;
    ASSERT_TRUE(file.open(m_path));
    CompoundFile::Reader* reader = file.openStream("a");
    Bytes back(data.size());
    ASSERT_TRUE(reader->read(back.data(), back.size()));
    EXPECT_EQ(back, data);
}

TEST_F(CompoundFileTest, SeeksBackAndForthAcrossBlocksOverwriteWhatTheyShould) {
    // Block size 40: 32 payload bytes, so positions land on, just before
    // and just after block ends.
    std::mt19937 random(21);
    // A plain copy of what the stream should hold, kept in step with each write. The real file is
    // compared with it once, after reopening.
    Bytes model;
    {
        CompoundFile file;
        ASSERT_TRUE(file.create(m_path));
        CompoundFile::Writer* writer = file.createStream("a", 40);
        for (int step = 0; step < 400; ++step) {
            SCOPED_TRACE(step);
            // The + 1 lets the size itself come up, so some steps append. In the first step the
            // model is empty and 0 is the one possible position.
            const auto at = static_cast<std::size_t>(random() % (model.size() + 1));
            const auto length = static_cast<std::size_t>(random() % 80);
            ASSERT_TRUE(writer->seek(at));
            const Bytes data = pattern(length, static_cast<unsigned>(step));
            ASSERT_TRUE(writer->write(data.data(), data.size()));
            // A write that ends inside the stream leaves the bytes after it and the size alone;
            // only one that runs past the end makes it grow.
            if (model.size() < at + length) model.resize(at + length);
            std::copy(data.begin(), data.end(), model.begin() + static_cast<std::ptrdiff_t>(at));
            ASSERT_EQ(writer->size(), model.size());
            // After a write the position stands right behind the last byte written, also when that
            // is a block end or the write had length 0.
            ASSERT_EQ(writer->position(), at + length);
        }
    }
    CompoundFile file;
    ASSERT_TRUE(file.open(m_path));
    CompoundFile::Reader* reader = file.openStream("a");
    Bytes back(model.size());
    ASSERT_TRUE(reader->read(back.data(), back.size()));
    EXPECT_EQ(back, model);
}

TEST_F(CompoundFileTest, SizesOnDiskAreThoseOfTheLastFinalize) {
    CompoundFile file;
    ASSERT_TRUE(file.create(m_path));
    CompoundFile::Writer* writer = file.createStream("a", 1024);
    const Bytes data = pattern(100, 10);
    ASSERT_TRUE(writer->write(data.data(), 40));
    // Puts the size 40 on disk and leaves the writer usable. The 60 bytes written next are not
    // counted in the directory until the file is closed, so a copy taken in between shows a stream
    // of 40 bytes.
    writer->finalize();
    ASSERT_TRUE(writer->write(data.data() + 40, 60));
    // The writing file shares nothing, so look at a copy of its bytes.
    const String copy = fromFsPath(m_dir / "copy.cmp");
    fs::copy_file(nativePath(), (m_dir / "copy.cmp"));
    {
        CompoundFile peer;
        ASSERT_TRUE(peer.open(copy));
        EXPECT_EQ(peer.directory().at(0).size, 40u);
    }
    file.close();
    CompoundFile peer;
    ASSERT_TRUE(peer.open(m_path));
    EXPECT_EQ(peer.directory().at(0).size, 100u);
}

#if defined(CALVIX_FAULT_INJECTION)

// A PC log writes one value at a time into each channel's stream: those
// writes reach the file a block at a time, not one system call each.
TEST_F(CompoundFileTest, SmallWritesReachTheFileABlockAtATime) {
    const Bytes data = pattern(4 * 8192, 3);
    uint64_t calls = 0;
    {
        CompoundFile file;
        ASSERT_TRUE(file.create(m_path));
        CompoundFile::Writer* writer = file.createStream("a", 4096);
        ASSERT_NE(writer, nullptr);
        // The count at which the fault would strike is the largest uint64_t, which is not reached
        // here, so the object merely counts the write calls.
        platform::ScopedFileFault counter(platform::FileCall::Write, ~uint64_t(0), EIO);
        for (std::size_t at = 0; at < data.size(); at += 4) ASSERT_TRUE(writer->write(data.data() + at, 4));
        EXPECT_EQ(writer->size(), data.size());
        file.close();
        // Read after close(), so that the last held bytes and the directory are counted too, and
        // before the counter goes out of scope.
        calls = counter.calls();
    }
    // Eight blocks, each allocated, linked and filled, and the directory.
    EXPECT_LT(calls, 64u);
    EXPECT_GT(calls, 8u);
    CompoundFile file;
    ASSERT_TRUE(file.open(m_path));
    CompoundFile::Reader* reader = file.openStream("a");
    ASSERT_NE(reader, nullptr);
    Bytes back(data.size());
    ASSERT_TRUE(reader->read(back.data(), back.size()));
    EXPECT_EQ(back, data);
}

// Closing a stream rewrites its size copies inside the directory: with
// thousands of streams the directory spans many blocks, and going back into
// it must not read the chain from its start each time.
TEST_F(CompoundFileTest, ClosingManyStreamsReadsNothingBack) {
    // Each record takes 44 bytes plus a name of 9 to 12, so 3000 of them come to more than 160000
    // bytes and the directory spans over 40 blocks of 4088.
    constexpr int kStreams = 3000;
    uint64_t reads = 0;
    {
        CompoundFile file;
        ASSERT_TRUE(file.create(m_path));
        std::vector<CompoundFile::Writer*> writers;
        for (int i = 0; i < kStreams; ++i) {
            writers.push_back(file.createStream(("channel_" + std::to_string(i)).c_str(), 64));
            ASSERT_NE(writers.back(), nullptr);
            const uint8_t value = static_cast<uint8_t>(i);
            ASSERT_TRUE(writers.back()->write(&value, 1));
        }
        platform::ScopedFileFault counter(platform::FileCall::Read, ~uint64_t(0), EIO);
        for (auto* writer : writers) file.closeStream(writer);
        // Taken before the second file is created, so the count covers the closing of the 3000
        // writers and nothing else.
        reads = counter.calls();
        // Closed twice, or another file's: nothing happens.
        CompoundFile other;
        ASSERT_TRUE(other.create(fromFsPath(m_dir / "other.cmp")));
        CompoundFile::Writer* foreign = other.createStream("channel_0", 64);
        file.closeStream(writers.front());
        file.closeStream(foreign);
        // The foreign writer carries the name of a stream that exists in file too. That it can
        // still write shows that closeStream() on the wrong file did not close it.
        ASSERT_TRUE(foreign->write("x", 1));
        other.close();
        file.close();
    }
    EXPECT_EQ(reads, 0u);
    CompoundFile file;
    ASSERT_TRUE(file.open(m_path));
    ASSERT_EQ(file.directory().size(), std::size_t(kStreams));
    // A step of 499 samples seven streams, 0 to 2994, spread over the directory. The stored byte
    // is the index modulo 256, 243 for stream 499.
    for (int i = 0; i < kStreams; i += 499) {
        SCOPED_TRACE(i);
        EXPECT_EQ(file.directory()[i].size, 1u);
        CompoundFile::Reader* reader = file.openStream(("channel_" + std::to_string(i)).c_str());
        uint8_t value = 0;
        ASSERT_TRUE(reader->read(&value, 1));
        EXPECT_EQ(value, static_cast<uint8_t>(i));
    }
}

// A write that fails (a full disk) keeps what the stream took: the next
// flush writes it, and the stream's size never ran ahead of its bytes.
TEST_F(CompoundFileTest, AFailedWriteKeepsTheHeldBytesForTheNextFlush) {
    const Bytes data = pattern(300, 4);
    {
        CompoundFile file;
        // Makes the failed flush below return false instead of throwing, so the test can go on
        // with the same file.
        file.setThrowOnError(false);
        ASSERT_TRUE(file.create(m_path));
        CompoundFile::Writer* writer = file.createStream("a", 1024);
        ASSERT_NE(writer, nullptr);
        // 100 bytes do not fill the block of 1016, so they are still held in memory when flush()
        // first tries to write them.
        ASSERT_TRUE(writer->write(data.data(), 100));
        {
            // Fails the first write call with "no space left". The inner scope ends the fault, so
            // the later write and the close reach the disk again.
            platform::ScopedFileFault full(platform::FileCall::Write, 1, ENOSPC);
            EXPECT_FALSE(file.flush());
            EXPECT_TRUE(full.fired());
            EXPECT_EQ(file.errorCode(), int32_t(CompoundFile::WriteFailed));
        }
        // The held bytes still count as part of the stream after the failure, and the next write
        // goes on behind them at 100, which is why all 300 are found in the end.
        EXPECT_EQ(writer->size(), 100u);
        ASSERT_TRUE(writer->write(data.data() + 100, 200));
        file.close();
    }
    CompoundFile file;
    ASSERT_TRUE(file.open(m_path));
    EXPECT_EQ(file.directory().at(0).size, data.size());
    CompoundFile::Reader* reader = file.openStream("a");
    ASSERT_NE(reader, nullptr);
    Bytes back(data.size());
    ASSERT_TRUE(reader->read(back.data(), back.size()));
    EXPECT_EQ(back, data);
}

#endif

TEST_F(CompoundFileTest, RejectsDamagedDirectories) {
    writeSingleStream(pattern(10, 11));
    const Bytes original = contents();
    const std::size_t record = 8 + 54;
    // Each case breaks one field of a good file of 4096 + 1024 = 5120 bytes. Some values miss by
    // little: a directory of 53 bytes is one short of its header, 60 leaves 6 bytes of a 45-byte
    // record, and a name of 5 needs a tail of 9 where the tail says 5. A stream block of 8 bytes
    // would hold just its link.
    const struct {
        const char* name;
        std::size_t offset;
        // The two values ending in F0 read as -16 when taken as signed. For the first block this
        // is not -1, the value an unwritten stream shows.
        uint64_t value;
        // The number of bytes to patch, with 24 standing for a size field. All three of its copies
        // must change, as the majority vote would otherwise restore the right value.
        int width;
    } cases[] = {
        {"directory size beyond the file", 8, 1u << 30, 24},
        {"directory size below its header", 8, 53, 24},
        {"directory size cutting a record", 8, 60, 24},
        {"directory block size zero", 32, 0, 4},
        {"directory block size negative", 32, 0xFFFFFFF0u, 4},
        {"directory block size beyond the file", 32, 1u << 20, 4},
        {"tail length huge", record + 36, 0x7FFFFFFF, 4},
        {"tail length beyond the directory", record + 36, 0x0FFFFFFF, 4},
        {"tail shorter than the name", record + 36, 1, 4},
        {"name length negative", record + 40, 0xFFFFFFFFu, 4},
        {"name longer than its tail", record + 40, 5, 4},
        {"stream size beyond the file", record + 8, 1u << 24, 24},
        {"stream block size without payload", record + 32, 8, 4},
        {"first block beyond the file", record, 1u << 24, 8},
        {"first block negative", record, 0xFFFFFFFFFFFFFFF0ull, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes raw = original;
        // Width 24 writes all three size copies.
        if (c.width == 24)
            for (int copy = 0; copy < 3; ++copy) putLe(raw, c.offset + 8 * copy, c.value, 8);
        else
            putLe(raw, c.offset, c.value, c.width);
        setContents(raw);
        CompoundFile file;
        EXPECT_FALSE(file.open(m_path));
        EXPECT_EQ(file.errorCode(), CompoundFile::Damaged);
        EXPECT_FALSE(file.isOpen());
        // Nothing of a half-read directory may stay behind after a refusal.
        EXPECT_TRUE(file.directory().empty());
    }
}

TEST_F(CompoundFileTest, RejectsTruncatedDirectory) {
    writeSingleStream(pattern(10, 12));
    const Bytes original = contents();
    // Cuts the file at different depths: empty, inside the size copies, one byte before the end of
    // the magic at 62, and inside the record that runs from 62 to 107.
    for (std::size_t length : {std::size_t(0), std::size_t(20), std::size_t(61), std::size_t(100)}) {
        SCOPED_TRACE(length);
        setContents(Bytes(original.begin(), original.begin() + length));
        CompoundFile file;
        EXPECT_FALSE(file.open(m_path));
        EXPECT_EQ(file.errorCode(), CompoundFile::Damaged);
    }
}

TEST_F(CompoundFileTest, TruncatedStreamDataIsAReadFailure) {
    const Bytes data = pattern(3000, 13);
    writeSingleStream(data);
    Bytes raw = contents();
    // 3000 bytes lie in blocks as 1016 + 1016 + 968. Of the third, 100 bytes remain, its link and
    // 92 bytes of data. open() still accepts the file; the loss shows when that block is read.
    raw.resize(4096 + 2 * 1024 + 100);  // the third block is cut short
    setContents(raw);

    CompoundFile file;
    ASSERT_TRUE(file.open(m_path));
    CompoundFile::Reader* reader = file.openStream("a");
    ASSERT_NE(reader, nullptr);
    Bytes back(3000);
    try {
        reader->read(back.data(), back.size());
        // Reached only if read() neither failed nor threw: by default a read failure comes as an
        // exception, not as a return value.
        ADD_FAILURE() << "a short read passed";
    } catch (const CompoundFileException& e) {
        EXPECT_EQ(e.code(), CompoundFile::ReadFailed);
        // rfind with position 0 tests for a prefix. The text after it comes from the system and is
        // not compared.
        EXPECT_EQ(std::string(e.what()).rfind("Read failure.  System error: ", 0), 0u) << e.what();
    }

    file.setThrowOnError(false);
    // The same reader is used again after the failure. The seek is needed to give it a known
    // position, from which the two whole blocks, 2 * 1016 = 2032 bytes, still read correctly.
    ASSERT_TRUE(reader->seek(0));
    ASSERT_TRUE(reader->read(back.data(), 2032));
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + 2032, data.begin()));
    EXPECT_FALSE(reader->read(back.data(), 968));
    EXPECT_EQ(file.errorCode(), CompoundFile::ReadFailed);
}

// A broken link is found when the chain is followed, not on opening. The damage sits in the second
// block's link, so the 2032 bytes of the first two blocks stay readable and the next byte fails.
// Links have to lead forward inside the file, which also keeps a chain that points back from being
// followed in a circle.
TEST_F(CompoundFileTest, BrokenChainsEndTheStreamEarly) {
    const Bytes data = pattern(3000, 14);
    writeSingleStream(data);
    const Bytes original = contents();
    const std::size_t second = 4096 + 1024;
    const struct {
        const char* name;
        std::size_t block;
        uint64_t link;
    } cases[] = {
        {"backwards", second, 4096},
        {"to itself", second, second},
        {"cut", second, 0},
        {"beyond the file", second, 1u << 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes raw = original;
        putLe(raw, c.block, c.link, 8);
        setContents(raw);
        CompoundFile file;
        ASSERT_TRUE(file.open(m_path));
        CompoundFile::Reader* reader = file.openStream("a");
        Bytes back(3000);
        ASSERT_TRUE(reader->read(back.data(), 2032));
        // Returns false without an exception although throwing is left on: damage is reported by
        // code, unlike a failed file read.
        EXPECT_FALSE(reader->read(back.data(), 1));
        EXPECT_EQ(file.errorCode(), CompoundFile::Damaged);
        EXPECT_FALSE(reader->seek(2999));
    }
}

// Names are found exactly, the first stream of a name when several have
// it, among many streams whose names share their starts and ends.
TEST_F(CompoundFileTest, StreamsAreFoundByTheirExactNameTheFirstOfAName) {
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) names.push_back("stream_" + std::to_string(i) + ".vcd");
    names.push_back("s");
    names.push_back("");
    {
        CompoundFile file;
        ASSERT_TRUE(file.create(m_path));
        // Each stream holds its own index as one byte, cut to 8 bits, so the value read tells
        // which entry was opened. "s" is entry 300 and holds 300 - 256 = 44.
        for (std::size_t i = 0; i < names.size(); ++i) {
            CompoundFile::Writer* writer = file.createStream(names[i].c_str(), 64);
            ASSERT_NE(writer, nullptr);
            const auto value = static_cast<uint8_t>(i);
            ASSERT_TRUE(writer->write(&value, 1));
        }
        // A second "stream_7.vcd" and a second "s", written later.
        for (const char* again : {"stream_7.vcd", "s"}) {
            CompoundFile::Writer* writer = file.createStream(again, 64);
            ASSERT_NE(writer, nullptr);
            // Marks the later copies, which become entries 302 and 303, so that opening one of
            // them by its name would be noticed.
            const uint8_t value = 0xEE;
            ASSERT_TRUE(writer->write(&value, 1));
        }
    }
    CompoundFile file;
    file.setThrowOnError(false);
    ASSERT_TRUE(file.open(m_path));
    ASSERT_EQ(file.directory().size(), names.size() + 2);
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        CompoundFile::Reader* reader = file.openStream(names[i].c_str());
        ASSERT_NE(reader, nullptr);
        uint8_t value = 0;
        ASSERT_TRUE(reader->read(&value, 1));
        EXPECT_EQ(value, static_cast<uint8_t>(i));
        file.closeStream(reader);
    }
    // Opened in the directory's order, then the name of the entry that
    // follows (a later copy of an earlier name), then backwards.
    auto valueOf = [&](const std::string& name) {
        CompoundFile::Reader* reader = file.openStream(name.c_str());
        uint8_t value = 0xFF;
        if (reader && !reader->read(&value, 1)) value = 0xFF;
        if (reader) file.closeStream(reader);
        return value;
    };
    // The loop above ended with entry 301, so the next entry in line is 302, the later
    // "stream_7.vcd" holding 0xEE. A lookup that simply took the next entry on a matching name
    // would return that instead of 7.
    EXPECT_EQ(valueOf("stream_7.vcd"), 7);
    // The condition tests i and then lowers it, so the body runs from the last index down to 0
    // without the unsigned counter wrapping inside it.
    for (std::size_t i = names.size(); i-- > 0;) {
        SCOPED_TRACE(names[i] + ", backwards");
        EXPECT_EQ(valueOf(names[i]), static_cast<uint8_t>(i));
    }
    EXPECT_EQ(valueOf("s"), static_cast<uint8_t>(names.size() - 2));
    for (const char* missing : {"stream_7.vc", "stream_7.vcd ", "stream_300.vcd", "S"}) {
        SCOPED_TRACE(missing);
        EXPECT_EQ(file.openStream(missing), nullptr);
        EXPECT_EQ(file.errorCode(), CompoundFile::StreamNotFound);
        // An unknown name gives the number of entries, one past the last valid place, so a caller
        // has to compare the result with directory().size() before using it.
        EXPECT_EQ(file.entryOf(missing), file.directory().size());
    }
    // A name's place is its first stream's; a place opens its own stream,
    // a later copy of a name too.
    EXPECT_EQ(file.entryOf("stream_7.vcd"), 7u);
    EXPECT_EQ(file.entryOf("s"), names.size() - 2);
    // The first two places are ordinary entries; names.size() and the one after it are the later
    // copies, which cannot be reached by name.
    for (std::size_t at : {std::size_t(0), std::size_t(299), names.size(), names.size() + 1}) {
        SCOPED_TRACE(at);
        CompoundFile::Reader* reader = file.openStreamAt(at);
        ASSERT_NE(reader, nullptr);
        uint8_t value = 0;
        ASSERT_TRUE(reader->read(&value, 1));
        EXPECT_EQ(value, at < names.size() ? static_cast<uint8_t>(at) : 0xEE);
        file.closeStream(reader);
    }
    EXPECT_EQ(file.openStreamAt(names.size() + 2), nullptr);
    EXPECT_EQ(file.errorCode(), CompoundFile::StreamNotFound);
}

// createStream() needs a file that is being written: it gives null before create() and again after
// open(), which is read-only.
TEST_F(CompoundFileTest, RefusesStreamsWithoutPayloadOrOnOpenedFiles) {
    CompoundFile file;
    EXPECT_EQ(file.createStream("a", 4096), nullptr);
    ASSERT_TRUE(file.create(m_path));
    // A block of 8 bytes would be filled by its link and the chain could never take a byte; 9
    // leaves room for one and is the smallest size accepted.
    EXPECT_EQ(file.createStream("a", 8), nullptr);
    EXPECT_NE(file.createStream("a", 9), nullptr);
    file.close();
    ASSERT_TRUE(file.open(m_path));
    EXPECT_EQ(file.createStream("b", 4096), nullptr);
}

// The code alone chooses the first part of the message and the system error is added behind it.
// With both zero the text is just "No error", without a system part.
TEST(CompoundFileExceptionTest, MessageNamesCodeAndSystemError) {
    const CompoundFileException withError(CompoundFile::WriteFailed, 112);
    EXPECT_EQ(withError.code(), CompoundFile::WriteFailed);
    EXPECT_EQ(withError.systemError(), 112u);
    EXPECT_EQ(std::string(withError.what()).rfind("Write failure.  System error: ", 0), 0u) << withError.what();
    EXPECT_EQ(std::string(CompoundFileException(0, 0).what()), "No error");
    // Codes without a text of their own all give the same fallback, so any number may be passed.
    EXPECT_EQ(CompoundFile::errorText(1), String(L"Unknown Error"));
    EXPECT_EQ(CompoundFile::errorText(42), String(L"Unknown Error"));
    const CompoundFileException copy(withError);
    EXPECT_EQ(copy.code(), withError.code());
    EXPECT_EQ(copy.systemError(), withError.systemError());
}

}  // namespace
// A file cut short by another program while it is open: a read of a block
// past the new end fails with the read failure, the blocks before it still
// read, and the process goes on.
TEST_F(CompoundFileTest, AFileCutWhileOpenFailsTheReadsPastItsNewEnd) {
    std::vector<Bytes> data;
    {
        CompoundFile file;
        ASSERT_TRUE(file.create(m_path));
        std::vector<CompoundFile::Writer*> writers;
        for (int i = 0; i < 3; ++i) {
            writers.push_back(file.createStream(("s" + std::to_string(i)).c_str(), 4096));
            data.push_back(pattern(30000, 40 + i));
        }
        // 30000 bytes need eight blocks of 4088, so the three streams take 24 blocks after the
        // directory. Writing 1000 bytes to each in turn mixes their blocks, and even the longest
        // cut, nine pages, leaves none of them whole.
        for (std::size_t at = 0; at < 30000; at += 1000)
            for (int i = 0; i < 3; ++i) ASSERT_TRUE(writers[i]->write(data[i].data() + at, 1000));
    }
    const Bytes original = contents();
    for (std::size_t pages : {std::size_t(0), std::size_t(2), std::size_t(9)}) {
        SCOPED_TRACE(pages);
        setContents(original);
        CompoundFile file;
        ASSERT_TRUE(file.open(m_path));
        // The cut comes after open(), so the directory has already been read. That is why
        // openStream() below still finds the streams, even in a file of length 0.
        fs::resize_file(nativePath(), pages * 4096);
        for (int i = 0; i < 3; ++i) {
            CompoundFile::Reader* reader = file.openStream(("s" + std::to_string(i)).c_str());
            ASSERT_NE(reader, nullptr);
            Bytes whole(data[i].size());
            try {
                reader->read(whole.data(), whole.size());
                ADD_FAILURE() << "stream " << i << " read whole from a file of " << pages << " pages";
            } catch (const CompoundFileException& e) {
                EXPECT_EQ(e.code(), CompoundFile::ReadFailed);
                EXPECT_NE(std::string(e.what()).find("Read failure"), std::string::npos) << e.what();
            }
            file.closeStream(reader);
        }
    }
}

}  // namespace vorn
