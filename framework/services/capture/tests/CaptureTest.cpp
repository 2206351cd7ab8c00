/*
 * Tests the record format, the capture file with its ring of blocks, and the logger that feeds it.
 * Most file tests write numbered records through writeRecords and check them with expectRecords: a
 * record's number fixes its time, length and bytes, so a lost, shifted or mixed-up record shows.
 * Recordings are removed when closed, so tests that reopen or damage a capture first make a copy
 * with saveCopy. Several tests change the file behind an open File, or limit its size, to reach
 * the error paths.
 */
#include "framework/core/FsPath.h"
#include "framework/services/capture/CaptureFile.h"
#include "framework/services/capture/CaptureLogger.h"
#include "framework/services/capture/CaptureRecord.h"

#include "framework/core/Exception.h"
#include "framework/core/FileStream.h"
#include "framework/core/MemoryStream.h"
#include "framework/services/streams/Xz.h"

#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace vorn;
using namespace vorn::vcap;

namespace {

// Leaves hasExtra and extra at their defaults, so a test that wants the extra value sets both
// itself.
RecordHeader header(uint8_t type, uint16_t format, uint64_t time = 0) {
    RecordHeader h;
    h.type = type;
    h.format = format;
    h.time = time;
    return h;
}

// Returns the bytes of a single record, ready for File::write or for a test to damage.
std::vector<uint8_t> record(const RecordHeader& h, const std::string& payload) {
    std::vector<uint8_t> out;
    const PayloadSpan span{payload.data(), payload.size()};
    appendRecord(out, h, &span, 1);
    return out;
}

// The caller must make sure that four bytes exist at the offset, as nothing is checked here.
void putU32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Kept apart from the reader under test, so that an error in that one cannot hide itself here.
// Only the top byte needs the cast, since the lower three fit in an int.
uint32_t getU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The payload of record i of a capture: distinct, and of a length that
// varies so that records straddle block ends at many offsets.
std::string payloadOf(uint32_t i, std::size_t length) {
    std::string payload(length, '\0');
    // Each record starts 31 further on: record 0 begins 0, 1, 2 and record 1 begins 31, 32, 33.
    // The start repeats after 256 records, but writeRecords then gives another length, as 256 % 7
    // is 4.
    for (std::size_t k = 0; k < length; ++k) payload[k] = static_cast<char>((i * 31 + k) & 0xFF);
    return payload;
}

// Holds a temporary folder per test, and the pair of helpers that write and check numbered
// records.
class CaptureFileTest : public testing::Test {
protected:
    String path(const char* name) const { return fromFsPath(m_dir / name); }

    // Writes count records of the given payload lengths as one batch each.
    static void writeRecords(File& file, uint32_t first, uint32_t count, std::size_t length) {
        for (uint32_t i = first; i < first + count; ++i) {
            // Number i goes into the time as 1000 + i and into the length as i % 7 extra bytes.
            // expectRecords computes both again, so it has to be called with the same base length.
            const auto bytes = record(header(RecordRx, 10, 1000 + i), payloadOf(i, length + i % 7));
            file.write(bytes.data(), bytes.size());
        }
    }

    // Checks records first up to but not including end, read as one window. A failed ASSERT leaves
    // only this helper, so the calling test goes on.
    static void expectRecords(File& file, uint32_t first, uint32_t end, std::size_t length) {
        Span span;
        file.readSpan(span, first, end);
        ASSERT_EQ(span.count(), end - first);
        for (uint32_t i = first; i < end; ++i) {
            SCOPED_TRACE(i);
            // Indexes in a span count from the window's start, not from the start of the capture.
            const Record r = span.record(i - first);
            EXPECT_EQ(r.time(), 1000u + i);
            const std::string expected = payloadOf(i, length + i % 7);
            ASSERT_EQ(r.payloadLength(), expected.size());
            EXPECT_EQ(std::memcmp(r.payload(), expected.data(), expected.size()), 0);
        }
    }

    testing_support::TempFolder m_folder{"vcap"};
    // Needs m_folder to be constructed first, so the order of these two members matters.
    const fs::path m_dir = m_folder.path();
};

TEST(CaptureRecordTest, BuildsRecordsWithPaddingAndTrailer) {
    const uint8_t payload[3] = {1, 2, 3};
    std::vector<uint8_t> out;
    RecordHeader h = header(RecordTx, 10, 0x0102030405060708ull);
    const PayloadSpan pieces[2] = {{payload, 2}, {payload + 2, 1}};
    // The pieces of 2 and 1 bytes join to 3: 20 + 3 = 23, padded to 24, plus the trailer makes 28.
    EXPECT_EQ(appendRecord(out, h, pieces, 2), 28u);
    ASSERT_EQ(out.size(), 28u);
    // The length stands both at the front and in the last four bytes, here at offset 24.
    EXPECT_EQ(getU32(out.data()), 28u);
    EXPECT_EQ(getU32(out.data() + 24), 28u);
    EXPECT_EQ(out[23], 0);  // padding

    h.hasExtra = true;
    h.extra = 0xDEADBEEF;
    // Appended behind the first record, which must stay intact. Header, payload and extra value
    // take 27 bytes, padded to 28, plus 4 for the trailer.
    EXPECT_EQ(appendRecord(out, h, pieces, 2), 32u);

    RecordRange range{out.data(), out.size()};
    const auto first = nextRecord(range);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->type(), RecordTx);
    EXPECT_EQ(first->format(), 10);
    EXPECT_EQ(first->time(), 0x0102030405060708ull);
    EXPECT_EQ(first->payloadLength(), 3u);
    EXPECT_FALSE(first->hasExtra());
    EXPECT_EQ(std::memcmp(first->payload(), payload, 3), 0);
    const auto second = nextRecord(range);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->length(), 32u);
    EXPECT_EQ(second->extra(), 0xDEADBEEFu);
    // An exhausted range yields nothing, just as a damaged one does; the size of 0 is what tells
    // them apart.
    EXPECT_FALSE(nextRecord(range));
    EXPECT_EQ(range.size, 0u);
}

TEST(CaptureRecordTest, IterationStopsAtDamagedRecordsWithoutReadingOutside) {
    struct Case {
        const char* name;
        void (*damage)(std::vector<uint8_t>&);  // applied to the second record, at offset 28
    };
    // The second record is 28 bytes long with a payload of 4. A payload of 9 needs 20 + 9 + 4 = 33
    // bytes, and an extra value beside the 4 needs 32, so neither fits. The length near 4 GiB
    // would seem to fit if the sum were made in 32 bits.
    const Case cases[] = {
        {"zero length", [](std::vector<uint8_t>& b) { putU32(b, 28, 0); }},
        {"length past the end", [](std::vector<uint8_t>& b) { putU32(b, 28, 1000); }},
        {"length below a header", [](std::vector<uint8_t>& b) { putU32(b, 28, 8); }},
        {"payload longer than the record", [](std::vector<uint8_t>& b) { putU32(b, 28 + 16, 9); }},
        {"payload length near 4 GiB", [](std::vector<uint8_t>& b) { putU32(b, 28 + 16, 0xFFFFFFF0u); }},
        {"extra value without room", [](std::vector<uint8_t>& b) {
             putU32(b, 28 + 16, 4);
             b[28 + 5] = 1;
         }},
        {"cut inside the header", [](std::vector<uint8_t>& b) { b.resize(28 + 12); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "abc" makes a record of exactly 28 bytes, which is where the offsets in the cases come
        // from.
        std::vector<uint8_t> bytes = record(header(RecordTx, 10), "abc");
        const auto second = record(header(RecordRx, 3), "defg");
        bytes.insert(bytes.end(), second.begin(), second.end());
        c.damage(bytes);
        // Exact-size heap copy, so that a read past it is caught by the sanitizer.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size()]);
        std::memcpy(exact.get(), bytes.data(), bytes.size());
        RecordRange range{exact.get(), bytes.size()};
        // The undamaged first record must still be returned, so that the walk really reaches the
        // second.
        ASSERT_TRUE(nextRecord(range));
        const RecordRange before = range;
        EXPECT_FALSE(nextRecord(range));
        // A refused record leaves the range where it was, so a caller can tell where the walk
        // stopped.
        EXPECT_EQ(range.data, before.data);
    }
    // The size claims 100 bytes, so only the check for a null pointer keeps this from being read.
    RecordRange null{nullptr, 100};
    EXPECT_FALSE(nextRecord(null));
}

TEST(CaptureRecordTest, PrintsTimesKindsAndPayloads) {
    EXPECT_EQ(timeText(3723004000ull), "01:02:03:004");
    // 90000 seconds are 25 hours, which print as 01 because the day is dropped.
    EXPECT_EQ(timeText(90000000000ull), "01:00:00:000");
    // Less than a millisecond is cut off, not rounded up.
    EXPECT_EQ(timeText(999), "00:00:00:000");

    // Info (3) and debug (6) are valid kinds that print no name, like the values outside the enum.
    const std::pair<uint8_t, const char*> names[] = {{0, ""}, {1, "TX"}, {2, "RX"}, {3, ""}, {4, "WRN"},
                                                     {5, "ERR"}, {6, ""}, {7, "ETX"}, {8, "ERX"}, {200, ""}};
    for (const auto& [type, name] : names) EXPECT_STREQ(kindName(type), name) << int(type);

    // Format 0 has no meaning of its own and prints as binary. With kFormatNone the text is empty
    // even though the record holds a payload.
    const struct {
        uint16_t format;
        std::string payload;
        std::string text;
    } payloads[] = {
        {10, std::string("\x0A\xFF", 2), "0AFF"},
        {0, std::string("\x00\x7F", 2), "007F"},
        {kFormatText, "h\xC3\xA9llo", "h\xC3\xA9llo"},
        {kFormatExpired, "", "<expired>"},
        {kFormatNone, "xyz", ""},
    };
    for (const auto& p : payloads) {
        SCOPED_TRACE(p.format);
        const auto bytes = record(header(RecordTx, p.format), p.payload);
        const auto parsed = Record::parse(bytes.data(), bytes.size());
        ASSERT_TRUE(parsed);
        EXPECT_EQ(payloadText(*parsed), p.text);
    }
}

TEST_F(CaptureFileTest, RecordsReadBackAcrossBlockBoundaries) {
    // Sixteen blocks leave room for everything written here, so the ring does not wrap and record
    // 0 stays readable.
    File file({File::ModeRecord, path("rec.vcap"), 16ull * kBlockSize});
    // About 2.5 blocks of records of ~1 KiB, then one longer than a block,
    // then more small ones.
    writeRecords(file, 0, 600, 1000);
    const std::string big = payloadOf(600, kBlockSize + 5000);
    // Gets time 1600 to follow the 1000 + i rule, though expectRecords is not used on it because
    // its length does not fit the pattern.
    const auto bigRecord = record(header(RecordTx, 10, 1600), big);
    file.write(bigRecord.data(), bigRecord.size());
    writeRecords(file, 601, 300, 1000);
    ASSERT_EQ(file.recordCount(), 901u);
    EXPECT_FALSE(file.hasFailed());

    expectRecords(file, 0, 256, 1000);
    expectRecords(file, 256, 512, 1000);
    expectRecords(file, 601, 901, 1000);
    Span span;
    // The window has the long record in the middle, so the reader has to join its parts and then
    // find the small record after it.
    file.readSpan(span, 599, 602);
    ASSERT_EQ(span.count(), 3u);
    const Record r = span.record(1);
    ASSERT_EQ(r.payloadLength(), big.size());
    EXPECT_EQ(std::memcmp(r.payload(), big.data(), big.size()), 0);

    // A block that starts with the tail of the long record points past it.
    file.saveCopy(path("copy.vcap"));
    const std::string copy = readAll(m_dir / "copy.vcap");
    // A copy is made of whole blocks, which lets the loop below step from one block header to the
    // next.
    ASSERT_EQ(copy.size() % kBlockSize, 0u);
    bool sawTail = false;
    for (std::size_t at = 0; at < copy.size(); at += kBlockSize) {
        const auto* block = reinterpret_cast<const uint8_t*>(copy.data() + at);
        ASSERT_EQ(std::memcmp(block, "VCP2", 4), 0);
        // The word at 4 is the offset of the block's first record start and the word at 8 that
        // record's number. An offset beyond the header together with number 601 marks the block
        // where record 600 ends.
        if (getU32(block + 4) > kBlockHeaderSize && getU32(block + 8) == 601) sawTail = true;
    }
    EXPECT_TRUE(sawTail);

    // The copy reads back the same.
    File reopened({File::ModeRead, path("copy.vcap"), 0});
    EXPECT_EQ(reopened.recordCount(), 901u);
    expectRecords(reopened, 0, 256, 1000);
    expectRecords(reopened, 700, 901, 1000);
}

// A recording sized from the free space where it goes (no size given), in
// folders and files named in the users' own letters.
TEST_F(CaptureFileTest, CapturesNamedBeyondAsciiSizeThemselvesAndReadBack) {
    // The first literal is split after \x9C because the b of "bung" is a hexadecimal digit and
    // would be taken into the escape.
    const char* const names[] = {"\xC3\x9C" "bung \xC3\xB8/aufnahme-\xC3\xA9.vcap",
                                 "zweite-\xC3\x9F\xE6\x97\xA5\xE6\x9C\xAC/caf\xC3\xA9.vcap"};
    for (const std::string name : names) {
        SCOPED_TRACE(name);
        // Each name includes a folder, which is made here before the recording is created in it.
        fs::create_directories((m_dir / name).parent_path());
        const std::string copyName = name + ".copy";
        {
            // The recording is closed at the end of this scope, and the copy is then opened by
            // itself.
            File file({File::ModeRecord, path(name.c_str()), 0});
            writeRecords(file, 0, 50, 100);
            EXPECT_FALSE(file.hasFailed());
            ASSERT_EQ(file.recordCount(), 50u);
            file.saveCopy(path(copyName.c_str()));
        }
        // Looks the copy up under its plain UTF-8 bytes, so a name altered on the way through
        // String would be noticed.
        ASSERT_TRUE(fs::exists(m_dir / copyName));
        File reopened({File::ModeRead, path(copyName.c_str()), 0});
        EXPECT_EQ(reopened.recordCount(), 50u);
        expectRecords(reopened, 0, 50, 100);
    }
}

TEST_F(CaptureFileTest, RingKeepsNewestRecordsAndWindowsStartWithPlaceholders) {
    File file({File::ModeRecord, path("ring.vcap"), 3ull * kBlockSize});
    // Four blocks' worth: the fourth reuses block 0.
    writeRecords(file, 0, 900, 1000);
    // Blocks 0, 1 and 2 fill first, then block 0 is used again. It is now the newest, which makes
    // block 1 the oldest.
    EXPECT_EQ(file.newestBlock(), 0u);
    EXPECT_EQ(file.oldestBlock(), 1u);
    // Wrapping reuses space, so the file stays at the size it was given.
    EXPECT_EQ(fs::file_size(m_dir / "ring.vcap"), 3ull * kBlockSize);
    expectRecords(file, 800, 900, 1000);

    file.saveCopy(path("ring-copy.vcap"));
    File copy({File::ModeRead, path("ring-copy.vcap"), 0});
    EXPECT_EQ(copy.oldestBlock(), 1u);
    EXPECT_EQ(copy.newestBlock(), 0u);
    // The count includes the records that were overwritten, so record numbers stay the same after
    // a wrap.
    EXPECT_EQ(copy.recordCount(), 900u);

    // The live recording and its copy must answer alike, although the copy has to work out the
    // ring's order from the file.
    for (File* f : {&file, &copy}) {
        Span window;
        f->readSpan(window, 0, 900);
        ASSERT_GT(window.count(), 0u);
        std::size_t placeholders = 0;
        while (placeholders < window.count() && window.record(placeholders).type() == kRecordPlaceholder)
            ++placeholders;
        // Some records must be gone and some left, or the checks that follow would prove nothing.
        // A placeholder keeps the position of each lost record, so index i still means record i.
        ASSERT_GT(placeholders, 0u);
        ASSERT_LT(placeholders, 900u);
        // The rest are the oldest records still there, in order.
        for (std::size_t i = placeholders; i < window.count(); ++i)
            ASSERT_EQ(window.record(i).time(), 1000u + i) << i;

        // Never more placeholders than the window is long.
        Span shortWindow;
        // All five records are gone, though many more are missing after them; the window must
        // still hold just five.
        f->readSpan(shortWindow, 0, 5);
        ASSERT_EQ(shortWindow.count(), 5u);
        for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(shortWindow.record(i).type(), kRecordPlaceholder);
    }
}

TEST_F(CaptureFileTest, WindowsAreClampedAndRejectStartsPastTheEnd) {
    File file({File::ModeRecord, path("w.vcap"), 4ull * kBlockSize});
    writeRecords(file, 0, 10, 10);
    Span span;
    // The end of 100 is cut back to the 10 records there are, which leaves records 8 and 9.
    file.readSpan(span, 8, 100);
    EXPECT_EQ(span.end(), 10u);
    EXPECT_EQ(span.count(), 2u);
    EXPECT_THROW(file.readSpan(span, 11, 100), InternalException);
    // A start equal to the count is allowed and gives an empty window; only a start beyond it
    // throws.
    file.readSpan(span, 10, 10);
    EXPECT_EQ(span.count(), 0u);
}

TEST_F(CaptureFileTest, RefusesBadModesBadFilesAndWritesWhenReading) {
    // The value 7 is neither ModeRead nor ModeRecord.
    EXPECT_THROW(File({7, path("x.vcap"), 0}), Exception);

    {
        std::ofstream(m_dir / "short.vcap") << "VCP2";
        // A full block in size, so this file can be refused only for its first four bytes, while
        // the other is too short to hold a block.
        std::vector<char> wrongMagic(kBlockSize, 0);
        std::memcpy(wrongMagic.data(), "VCP1", 4);
        std::ofstream(m_dir / "magic.vcap", std::ios::binary).write(wrongMagic.data(), wrongMagic.size());
    }
    for (const char* name : {"short.vcap", "magic.vcap"}) {
        try {
            File bad({File::ModeRead, path(name), 0});
            ADD_FAILURE() << name << " opened";
        } catch (const Exception& e) {
            // Both files must give the same message, so a file that is too short is reported as
            // one of the wrong type.
            EXPECT_EQ(e.message(), String("vcap: invalid block type detected")) << name;
        }
    }
    EXPECT_ANY_THROW(File({File::ModeRead, path("missing.vcap"), 0}));

    {
        File recording({File::ModeRecord, path("r.vcap"), 2ull * kBlockSize});
        writeRecords(recording, 0, 3, 5);
        // The copy has to be made while the recording is open, since closing it removes r.vcap.
        recording.saveCopy(path("kept.vcap"));
    }
    EXPECT_FALSE(fs::exists(m_dir / "r.vcap"));  // a recording goes when closed
    File reading({File::ModeRead, path("kept.vcap"), 0});
    const auto bytes = record(header(RecordTx, 10), "a");
    // Writing to a capture opened for reading throws, unlike a recording that has failed, which
    // ignores further writes.
    EXPECT_THROW(reading.write(bytes.data(), bytes.size()), Exception);
    // Not shared: a second reader is refused while the first holds it.
    EXPECT_ANY_THROW(File({File::ModeRead, path("kept.vcap"), 0}));
}

TEST_F(CaptureFileTest, TruncatedCaptureYieldsTheRecordsBeforeTheCut) {
    {
        File file({File::ModeRecord, path("t.vcap"), 8ull * kBlockSize});
        writeRecords(file, 0, 400, 1000);  // into the second block
        file.saveCopy(path("whole.vcap"));
    }
    const std::string whole = readAll(m_dir / "whole.vcap");
    // The cut below is placed relative to the second block, so the copy must have exactly two.
    ASSERT_EQ(whole.size(), 2u * kBlockSize);
    // Cut in the middle of the second block, inside a record.
    const std::size_t cut = kBlockSize + 100000 + 3;
    std::ofstream(m_dir / "cut.vcap", std::ios::binary).write(whole.data(), cut);

    File file({File::ModeRead, path("cut.vcap"), 0});
    const uint32_t count = file.recordCount();
    // Loose bounds: the count must go beyond the first block's records but stay below the 400
    // written.
    EXPECT_GT(count, 250u);
    EXPECT_LT(count, 400u);
    Span span;
    file.readSpan(span, 0, count);
    // Every record read is whole and is the one written; the one the cut
    // went through is left out.
    ASSERT_GE(span.count(), count - 1);
    // Runs to the number of records read, not to count, because the record that was cut may be
    // counted but not returned.
    for (std::size_t i = 0; i < span.count(); ++i) {
        const std::string expected = payloadOf(static_cast<uint32_t>(i), 1000 + i % 7);
        ASSERT_EQ(span.record(i).payloadLength(), expected.size()) << i;
        ASSERT_EQ(std::memcmp(span.record(i).payload(), expected.data(), expected.size()), 0) << i;
    }
}

TEST_F(CaptureFileTest, ACaptureCutOrGrownWhileOpenForReadingGivesAClearError) {
    {
        File file({File::ModeRecord, path("o.vcap"), 8ull * kBlockSize});
        writeRecords(file, 0, 800, 1000);  // into the fourth block
        file.saveCopy(path("open.vcap"));
    }
    const std::string whole = readAll(m_dir / "open.vcap");
    ASSERT_EQ(whole.size(), 4u * kBlockSize);
    const String changed("vcap: the capture file changed while it was open");
    struct Change {
        const char* name;
        uintmax_t size;
    } const changes[] = {
        {"cut inside the first block", kBlockSize / 2},
        {"cut to nothing", 0},
        {"grown", 5ull * kBlockSize},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        // The case before left the file resized, so each one starts again from the saved bytes.
        std::ofstream(m_dir / "open.vcap", std::ios::binary | std::ios::trunc).write(whole.data(), whole.size());
        File reading({File::ModeRead, path("open.vcap"), 0});
        ASSERT_EQ(reading.recordCount(), 800u);
        // Reading works before the change, so the errors that follow come from the change and not
        // from opening.
        expectRecords(reading, 0, 100, 1000);
        // Another program changes the file while it is open.
        fs::resize_file(m_dir / "open.vcap", c.size);
        // Windows from the middle, the start and the end. Records 0 to 50 were read without
        // trouble just before, yet they too must be refused now.
        for (auto [first, end] : {std::pair{300u, 500u}, std::pair{0u, 50u}, std::pair{700u, 800u}}) {
            Span span;
            try {
                reading.readSpan(span, first, end);
                // Reached only when readSpan did not throw. It records a failure and lets the
                // other windows run.
                ADD_FAILURE() << "records " << first << " to " << end << " read from a changed file";
            } catch (const Exception& e) {
                EXPECT_EQ(e.message(), changed) << first;
            }
        }
        try {
            reading.saveCopy(path("copy-of-changed.vcap"));
            ADD_FAILURE() << "a changed file copied";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), changed);
        }
        // A copy that fails must not leave a partial file under the target name.
        EXPECT_FALSE(fs::exists(m_dir / "copy-of-changed.vcap"));
        EXPECT_THROW(reading.saveCopyCompressed(path("copy-of-changed.vcap.xz")), Exception);
        EXPECT_FALSE(fs::exists(m_dir / "copy-of-changed.vcap.xz"));
    }
    // A file opened as it now is reads again.
    std::ofstream(m_dir / "open.vcap", std::ios::binary | std::ios::trunc).write(whole.data(), whole.size());
    // The earlier readers are closed by now, which matters because a capture open for reading
    // refuses a second one.
    File again({File::ModeRead, path("open.vcap"), 0});
    expectRecords(again, 300, 800, 1000);
}

TEST_F(CaptureFileTest, ARecordingCutShortByAnotherProgramStopsWithAClearError) {
    const String changed("vcap: the capture file changed while it was open");
    File file({File::ModeRecord, path("cut-recording.vcap"), 8ull * kBlockSize});
    writeRecords(file, 0, 200, 1000);  // inside the first block
    // Shows that the records are readable before the cut.
    expectRecords(file, 0, 200, 1000);
    fs::resize_file(m_dir / "cut-recording.vcap", kBlockSize / 4);
    // The records before the cut still read; a window reaching past it does
    // not.
    expectRecords(file, 0, 20, 1000);
    Span span;
    try {
        file.readSpan(span, 0, 200);
        ADD_FAILURE() << "records read from past the end of the file";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), changed);
    }
    // The next record to be written lies past the cut: the recording stops.
    EXPECT_FALSE(file.hasFailed());
    // The call returns normally even though the write fails. The error is kept in the File, where
    // hasFailed and failure report it.
    writeRecords(file, 200, 10, 1000);
    EXPECT_TRUE(file.hasFailed());
    EXPECT_EQ(file.failure(), changed);
    // Neither copy is made, and neither leaves a file.
    EXPECT_THROW(file.saveCopy(path("copy-of-cut.vcap")), Exception);
    EXPECT_FALSE(fs::exists(m_dir / "copy-of-cut.vcap"));
    EXPECT_THROW(file.saveCopyCompressed(path("copy-of-cut.vcap.xz")), Exception);
    EXPECT_FALSE(fs::exists(m_dir / "copy-of-cut.vcap.xz"));

    // A copy that meets the cut stops the recording too.
    File other({File::ModeRecord, path("cut-before-copy.vcap"), 8ull * kBlockSize});
    writeRecords(other, 0, 200, 1000);
    // Nothing is written after this cut, so the failure found below can come only from the copy.
    fs::resize_file(m_dir / "cut-before-copy.vcap", kBlockSize / 4);
    EXPECT_THROW(other.saveCopyCompressed(path("other.vcap.xz")), Exception);
    EXPECT_FALSE(fs::exists(m_dir / "other.vcap.xz"));
    EXPECT_TRUE(other.hasFailed());
    EXPECT_EQ(other.failure(), changed);

    // A cut past the last record leaves the recording writable, but the
    // compressed copy, which reads the whole file, meets it.
    File tail({File::ModeRecord, path("cut-in-tail.vcap"), 8ull * kBlockSize});
    writeRecords(tail, 0, 700, 1000);  // the third block partly filled
    // The cut is measured from the start of the third block, so that block has to be the one being
    // filled.
    ASSERT_EQ(tail.newestBlock(), 2u);
    fs::resize_file(m_dir / "cut-in-tail.vcap", 2ull * kBlockSize + 240000);
    try {
        // The error comes from the unused rest of the block: no record is missing, but the
        // compressed copy reads that part too.
        tail.saveCopyCompressed(path("tail.vcap.xz"));
        ADD_FAILURE() << "a compressed copy read past the end of the file";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), changed);
    }
    EXPECT_FALSE(fs::exists(m_dir / "tail.vcap.xz"));
}

TEST_F(CaptureFileTest, HostileRecordLengthsInAFileAreNotFollowed) {
    {
        File file({File::ModeRecord, path("h.vcap"), 2ull * kBlockSize});
        // Twenty short records fit in the first block, so they can be walked by their lengths
        // alone.
        writeRecords(file, 0, 20, 8);
        file.saveCopy(path("hostile.vcap"));
    }
    std::string bytes = readAll(m_dir / "hostile.vcap");
    // Third record: a payload length far beyond its record; sixth: a record
    // length that runs past the block end.
    std::size_t at = kBlockHeaderSize;
    // Two steps over records 0 and 1 lead to the third. Every record starts with its own total
    // length.
    for (int i = 0; i < 2; ++i) at += getU32(reinterpret_cast<const uint8_t*>(bytes.data() + at));
    const uint32_t huge = 0x7FFFFFF0;
    // Offset 16 holds the payload length. The record's total length stays intact, so the next loop
    // can still step over it.
    std::memcpy(&bytes[at + 16], &huge, 4);
    for (int i = 2; i < 5; ++i) at += getU32(reinterpret_cast<const uint8_t*>(bytes.data() + at));
    // Three blocks, more than the whole two-block ring this capture was recorded in.
    const uint32_t past = kBlockSize * 3;
    std::memcpy(&bytes[at], &past, 4);
    std::ofstream(m_dir / "bad.vcap", std::ios::binary).write(bytes.data(), bytes.size());

    File file({File::ModeRead, path("bad.vcap"), 0});
    Span span;
    // Reading must end without an exception: damage inside a block shortens the window instead of
    // failing it.
    file.readSpan(span, 0, file.recordCount());
    // The walk stops at the first damaged record; nothing is read beyond it.
    ASSERT_EQ(span.count(), 2u);
    // Record 1 is the last one before the damage, and its time is 1000 + 1.
    EXPECT_EQ(span.record(1).time(), 1001u);
}

TEST_F(CaptureFileTest, CompressedCopyExpandsToThePlainCopy) {
    File file({File::ModeRecord, path("c.vcap"), 4ull * kBlockSize});
    writeRecords(file, 0, 300, 900);
    // Both copies are made with no write between them, so they must hold the same bytes.
    file.saveCopy(path("plain.vcap"));
    file.saveCopyCompressed(path("packed.vcap.xz"));
    const std::string packed = readAll(m_dir / "packed.vcap.xz");
    TConstMemRefStream in(packed.data(), static_cast<uint32_t>(packed.size()));
    TStdStringStream out;
    xzDecompress(in, out);
    EXPECT_EQ(out.str(), readAll(m_dir / "plain.vcap"));
    // Also guards against a copy that is wrapped as xz without becoming any smaller.
    EXPECT_LT(packed.size(), out.str().size());
    // Recording and reading go on as before.
    writeRecords(file, 300, 5, 900);
    // The window takes in records from before and after the copies, so it would show if copying
    // had disturbed the numbering.
    expectRecords(file, 250, 305, 900);
}

TEST_F(CaptureFileTest, LoggerHandsRecordsToTheFile) {
    // Shared, because the logger keeps its own reference while the test goes on reading from the
    // file.
    auto file = std::make_shared<File>(File::Options{File::ModeRecord, path("l.vcap"), 4ull * kBlockSize});
    {
        Logger logger(file);
        EXPECT_TRUE(logger.isActive());
        for (uint32_t i = 0; i < 50; ++i) {
            const std::string payload = payloadOf(i, 16);
            // Cut into 10 and 6 bytes, so that the logger has to join the pieces in order to give
            // the 16 expected below.
            const PayloadSpan pieces[2] = {{payload.data(), 10}, {payload.data() + 10, 6}};
            RecordHeader h = header(RecordTx, 10, 1000 + i);
            logger.write(h, pieces, 2);
        }
        // The logger writes from its own thread and drops what is pending when it is destroyed, so
        // the wait has to happen inside this scope. The limit of 5 seconds turns a stuck writer
        // into a failed test instead of a hang.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (file->recordCount() < 50 && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(file->recordCount(), 50u);
    Span span;
    file->readSpan(span, 0, 50);
    for (uint32_t i = 0; i < 50; ++i) {
        const std::string payload = payloadOf(i, 16);
        ASSERT_EQ(span.record(i).payloadLength(), 16u);
        ASSERT_EQ(std::memcmp(span.record(i).payload(), payload.data(), 16), 0);
    }
}

TEST_F(CaptureFileTest, FailedWriteStopsRecordingAndIsReported) {
    File file({File::ModeRecord, path("f.vcap"), 8ull * kBlockSize});
    writeRecords(file, 0, 10, 1000);
    // Taken while the recording still works, to be compared with the counter after the failure.
    const uint32_t changes = file.changeCounter();

    // The file may not grow past its first block: starting the second fails.
    struct sigaction ignore{};
    struct sigaction previous{};
    ignore.sa_handler = SIG_IGN;
    // Going over the size limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write returns an error instead, so this must come before the limit is lowered.
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be put back
    // afterwards.
    limited.rlim_cur = kBlockSize;
    setrlimit(RLIMIT_FSIZE, &limited);
    // The deleter does nothing because file lives on the stack. The logger must therefore be gone
    // before file is.
    auto logger = std::make_unique<Logger>(std::shared_ptr<File>(&file, [](File*) {}));
    writeRecords(file, 10, 400, 1000);
    // Raised again before the old signal handling returns and before the checks, as the limit
    // holds for every file the process writes.
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_TRUE(file.hasFailed());
    EXPECT_FALSE(file.failure().isEmpty());
    // No record went through the logger, so it must learn of the failure from the file.
    EXPECT_FALSE(logger->isActive());
    // The failure has to move the counter, so that whoever watches it notices.
    EXPECT_GT(file.changeCounter(), changes);
    const uint32_t count = file.recordCount();
    // Writes after a failure are ignored without an exception, and the count stays where it
    // stopped.
    writeRecords(file, 410, 5, 10);
    EXPECT_EQ(file.recordCount(), count);
    // Ends the writer thread before the file is reset.
    logger.reset();

    // A reset starts a working recording again.
    file.reset();
    EXPECT_FALSE(file.hasFailed());
    writeRecords(file, 0, 3, 10);
    // Numbering starts again at 0: the count is 3, with nothing left from the failed recording.
    EXPECT_EQ(file.recordCount(), 3u);
}

}  // namespace
