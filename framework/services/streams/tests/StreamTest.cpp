/*
 * Pins down what the stream classes promise on seeking, reading, writing, growing and cloning, and
 * then the helpers built on them for numbers, strings, copying and text. Factories let one test
 * body run over several kinds of memory stream, which must behave alike. The slice tests move an
 * inner stream and the window over it together, because both work on one shared position. A
 * recurring rule is that a refused operation changes nothing, so many tests read position, size or
 * target again after the exception.
 */
#include "framework/core/Archive.h"
#include "framework/core/MemoryStream.h"
#include "framework/core/Stream.h"
#include "framework/services/streams/StreamSlice.h"
#include "framework/services/streams/StreamText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vorn;

namespace {

// Every memory form holding the ten bytes "0123456789", at position 0.
struct MemoryForm {
    // Goes into the failure trace, since the same assertions run for each form.
    const char* name;
    // Builds a new stream on each call, so no position or content carries over between cases.
    std::function<std::unique_ptr<TStream>()> make;
};

// The stream refers to this block instead of copying it, so the block has to outlive the stream.
// The factory refills it each time, which undoes earlier writes.
char g_writable[10];
// The array holds an eleventh byte, the NUL; streams over it are given length 10 to keep that out.
const char g_readOnly[] = "0123456789";

std::vector<MemoryForm> memoryForms() {
    return {
        {"mem ref",
         [] {
             std::memcpy(g_writable, "0123456789", 10);
             return std::unique_ptr<TStream>(new TMemRefStream(g_writable, 10));
         }},
        {"const mem ref", [] { return std::unique_ptr<TStream>(new TConstMemRefStream(g_readOnly, 10)); }},
        {"dynamic",
         [] {
             auto s = std::make_unique<TDynamicMemStream>();
             s->write("0123456789", 10);
             // Writing left the position at 10; the fixed forms start at 0, and so must this one.
             s->seek(0, 0);
             return std::unique_ptr<TStream>(std::move(s));
         }},
        {"string",
         [] {
             auto s = std::make_unique<TStdStringStream>();
             s->write("0123456789", 10);
             s->seek(0, 0);
             return std::unique_ptr<TStream>(std::move(s));
         }},
    };
}

TEST(MemoryStreamTest, SeekStaysWithinTheBytes) {
    struct Case {
        int64_t start;
        int64_t offset;
        int origin;
        bool ok;
        // The expected position afterwards, equal to start when the seek is refused.
        uint64_t after;
    };
    // Origins 0, 1 and 2 count from the start, the current position and the end. The extreme
    // offsets guard the arithmetic: 3 + INT64_MAX overflows a signed 64-bit sum, and 0x100000000
    // cut to 32 bits would be 0 and pass as a valid seek.
    const Case cases[] = {
        {3, 0, 2, true, 10},   // exactly the end
        {3, 1, 2, false, 3},   // past the end
        {3, -1, 0, false, 3},  // before the start
        {3, 5, 7, true, 3},    // unknown origin: nothing happens
        {3, 4, 1, true, 7},    {3, -3, 1, true, 0}, {3, -4, 1, false, 3},
        {3, -10, 2, true, 0},  {3, INT64_MAX, 1, false, 3}, {3, INT64_MIN, 1, false, 3},
        {3, 0x100000000ll, 0, false, 3},
    };
    for (const MemoryForm& form : memoryForms()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(form.name) + " offset " + std::to_string(c.offset) + " origin " +
                         std::to_string(c.origin));
            auto s = form.make();
            ASSERT_TRUE(s->seek(c.start, 0));
            EXPECT_EQ(s->seek(c.offset, c.origin), c.ok);
            EXPECT_EQ(s->position(), c.after);
        }
    }
}

TEST(MemoryStreamTest, ReadPastTheEndThrowsAndKeepsThePosition) {
    for (const MemoryForm& form : memoryForms()) {
        SCOPED_TRACE(form.name);
        auto s = form.make();
        // From 7 only three bytes remain. Asking for four must fail as a whole, so the later read
        // of three still finds "789".
        ASSERT_TRUE(s->seek(7, 0));
        char buffer[4] = {};
        try {
            s->read(buffer, 4);
            ADD_FAILURE() << "read past the end succeeded";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.message(), String("Failed to read from stream"));
            // 38 is the Windows code ERROR_HANDLE_EOF.
            EXPECT_EQ(e.code(), 38);
        }
        EXPECT_EQ(s->position(), 7u);
        s->read(buffer, 3);
        EXPECT_EQ(std::string(buffer, 3), "789");
        // The position is 10 here, and 10 + 0xFFFFFFFF gives 9 in 32 bits, which would look like a
        // place inside the ten bytes. The check has to come before any copying, as the buffer
        // holds four.
        EXPECT_THROW(s->read(buffer, 0xFFFFFFFFu), EReadError);  // would wrap 32 bits
    }
}

TEST(MemoryStreamTest, FixedBlockRefusesToGrow) {
    char block[8] = {};
    TMemRefStream s(block, 8);
    ASSERT_TRUE(s.seek(6, 0));
    try {
        // 6 + 4 exceeds 8, so nothing is written, not even the two bytes that would fit. The write
        // of exactly two afterwards succeeds.
        s.write("abcd", 4);
        ADD_FAILURE() << "write past the end succeeded";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.message(), String("Failed to write to stream"));
        EXPECT_EQ(e.code(), 38);
    }
    EXPECT_EQ(s.position(), 6u);
    EXPECT_EQ(s.size(), 8u);
    s.write("ab", 2);
    EXPECT_EQ(std::string(block + 6, 2), "ab");
}

TEST(MemoryStreamTest, ReadOnlyBlockRefusesEveryWrite) {
    TConstMemRefStream s(g_readOnly, 10);
    // Zero is included because the refusal must not depend on there being bytes to write.
    for (uint32_t count : {0u, 1u, 10u}) {
        SCOPED_TRACE(count);
        try {
            s.write("0123456789", count);
            ADD_FAILURE() << "write succeeded";
        } catch (const EWriteError& e) {
            EXPECT_EQ(e.message(), String("Failed to write to read-only stream"));
            EXPECT_EQ(e.code(), 19);
        }
    }
}

// The growing forms share their size rules.
std::vector<std::pair<const char*, std::function<std::unique_ptr<TStream>()>>> growingForms() {
    // Both start out empty, at position 0.
    return {{"dynamic", [] { return std::unique_ptr<TStream>(new TDynamicMemStream); }},
            {"string", [] { return std::unique_ptr<TStream>(new TStdStringStream); }}};
}

TEST(MemoryStreamTest, GrowingWritesExtendOrOverwrite) {
    for (auto& [name, make] : growingForms()) {
        SCOPED_TRACE(name);
        auto s = make();
        s->write("0123456789", 10);
        s->write("abcde", 5);
        EXPECT_EQ(s->size(), 15u);
        ASSERT_TRUE(s->seek(4, 0));
        // Overwrites "45" in the middle: the position moves from 4 to 6 and the size stays 15, so
        // a write must not cut off what follows it.
        s->write("XY", 2);
        EXPECT_EQ(s->size(), 15u);
        EXPECT_EQ(s->position(), 6u);
        std::string all;
        ASSERT_TRUE(s->seek(0, 0));
        s->readString(all, 15);
        EXPECT_EQ(all, "0123XY6789abcde");
    }
}

TEST(MemoryStreamTest, GrowingWritesStopAtTheSizeLimit) {
    const std::vector<char> big(kMaxGrowingStreamSize, 'z');
    for (auto& [name, make] : growingForms()) {
        SCOPED_TRACE(name);
        auto s = make();
        // One byte short of the limit, so the next write lands exactly on it and the one after is
        // the first to go over.
        s->write(big.data(), kMaxGrowingStreamSize - 1);
        s->write("a", 1);  // exactly 0xFFFFFF bytes
        EXPECT_EQ(s->size(), kMaxGrowingStreamSize);
        try {
            s->write("b", 1);
            ADD_FAILURE() << "grew past the limit";
        } catch (const std::domain_error& e) {
            // Expected as std::domain_error, where a full fixed block gives EWriteError; a handler
            // for stream errors alone does not cover this case.
            EXPECT_STREQ(e.what(), "Resize of buffer exceeds size limit");
        }
        EXPECT_EQ(s->size(), kMaxGrowingStreamSize);
        EXPECT_EQ(s->position(), kMaxGrowingStreamSize);
        // Overwriting inside the limit still works at the very end.
        ASSERT_TRUE(s->seek(-1, 2));
        s->write("c", 1);
        // The write moved the position back to the end, so the byte has to be sought again before
        // reading.
        ASSERT_TRUE(s->seek(-1, 2));
        EXPECT_EQ(s->readU8(), 'c');
    }
}

// The new capacity is the larger of twice the old one and the bytes needed: 3 for the first write,
// then 2 * 3 = 6 for the fourth byte, then 14, because 4 + 10 is more than 2 * 6.
TEST(MemoryStreamTest, DynamicBufferAtLeastDoubles) {
    TDynamicMemStream s;
    s.write("abc", 3);
    EXPECT_EQ(s.capacity(), 3u);
    s.write("d", 1);
    EXPECT_EQ(s.capacity(), 6u);
    s.write("0123456789", 10);
    EXPECT_EQ(s.capacity(), 14u);
}

TEST(MemoryStreamTest, ClonesCopyOwnedBytesAndShareReferencedOnes) {
    TDynamicMemStream dyn;
    dyn.write("hello", 5);
    auto dynClone = dyn.clone();
    EXPECT_EQ(dynClone->position(), 5u);
    dynClone->seek(0, 0);
    // Overwrites the first byte of the clone only; the original must still begin with 'h'.
    dynClone->write("J", 1);
    dyn.seek(0, 0);
    EXPECT_EQ(dyn.readU8(), 'h');

    TStdStringStream str;
    str.write("hello", 5);
    auto strClone = str.clone();
    // The clone took over position 5, so this appends and gives size 6. Had it started at 0, the
    // write would replace 'h' and leave the size at 5.
    strClone->write("!", 1);
    EXPECT_EQ(str.size(), 5u);
    EXPECT_EQ(strClone->size(), 6u);

    char block[4] = {'a', 'b', 'c', 'd'};
    TMemRefStream ref(block, 4);
    ref.seek(2, 0);
    auto refClone = ref.clone();
    EXPECT_EQ(refClone->position(), 2u);
    // Clones of a referencing stream write into the same block, here at index 2, so the block has
    // to outlive both. Only the position is separate.
    refClone->write("X", 1);
    EXPECT_EQ(block[2], 'X');
}

TEST(MemoryStreamTest, StringStreamHandsItsBytesOver) {
    TStdStringStream s;
    // Low byte first, this is 61 62 63 64, the letters "abcd".
    s.writeU32(0x64636261);
    std::string out;
    // Swapping with an empty string leaves the stream empty. The position must go back to 0 with
    // it, or it would stand at 4, past the end.
    s.swap(out);
    EXPECT_EQ(out, "abcd");
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(s.position(), 0u);
}

TEST(StreamHelpersTest, NumbersAreLittleEndianExceptTheBigEndianHelper) {
    TDynamicMemStream s;
    s.writeU16BigEndian(0x1234);
    s.writeU16(0x1234);
    s.writeU8(0xAB);
    s.writeU32(0x01020304);
    s.writeU64(0x1122334455667788ull);
    // 17 bytes in all. 0x1234 comes twice, as 12 34 from the big-endian helper and as 34 12 from
    // writeU16.
    const uint8_t expected[] = {0x12, 0x34, 0x34, 0x12, 0xAB, 0x04, 0x03, 0x02, 0x01,
                                0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
    ASSERT_EQ(s.size(), sizeof expected);
    EXPECT_EQ(std::memcmp(s.data(), expected, sizeof expected), 0);
    // Skips the big-endian pair, which readU16 would return as 0x3412.
    s.seek(2, 0);
    EXPECT_EQ(s.readU16(), 0x1234u);
    EXPECT_EQ(s.readU8(), 0xABu);
    EXPECT_EQ(s.readU32(), 0x01020304u);
    EXPECT_EQ(s.readU64(), 0x1122334455667788ull);
    EXPECT_THROW(s.readU8(), EReadError);
}

TEST(StreamHelpersTest, ReadStringChecksTheRemainingBytesFirst) {
    TConstMemRefStream s(g_readOnly, 10);
    s.seek(6, 0);
    std::string out = "untouched";
    try {
        // Four bytes remain from 6, so five is refused before the target string is resized or the
        // position moved; both are checked below.
        s.readString(out, 5);
        ADD_FAILURE() << "read past the end succeeded";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.message(), String("Failed to read from stream: End of stream"));
        EXPECT_EQ(e.code(), 38);
    }
    EXPECT_EQ(out, "untouched");
    EXPECT_EQ(s.position(), 6u);
    s.readString(out, 4);
    EXPECT_EQ(out, "6789");
}

TEST(StreamHelpersTest, CopyFromMovesExactlyTheCountAcrossChunks) {
    std::vector<uint8_t> source(20000);
    // i * 7 alone repeats every 256 bytes. Adding i / 256 makes blocks differ, so a chunk copied
    // twice or in the wrong order shows up.
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 7 + i / 256);
    TConstMemRefStream in(source.data(), static_cast<uint32_t>(source.size()));
    // Starting at 3 keeps the copy off round offsets: 3 + 19000 = 19003, which leaves 997 of the
    // 20000 bytes.
    in.seek(3, 0);
    TDynamicMemStream out;
    out.copyFrom(in, 19000);
    EXPECT_EQ(in.position(), 19003u);
    ASSERT_EQ(out.size(), 19000u);
    EXPECT_EQ(std::memcmp(out.data(), source.data() + 3, 19000), 0);
    EXPECT_THROW(out.copyFrom(in, 998), EReadError);  // only 997 left
}

TEST(StreamHelpersTest, CStringsGoOutWithoutTheirNulAndErrorsPassThrough) {
    TDynamicMemStream out;
    writeCString(out, "<html>");
    writeCString(out, "");
    // A null pointer counts as an empty string and adds nothing.
    writeCString(out, nullptr);
    writeCString(out, "caf\xc3\xa9");
    // 6 for "<html>", 3 for "caf" and 2 for the UTF-8 form of the last letter.
    ASSERT_EQ(out.size(), 11u);
    EXPECT_EQ(std::memcmp(out.data(), "<html>caf\xc3\xa9", 11), 0);
    TConstMemRefStream readOnly(g_readOnly, 10);
    EXPECT_THROW(writeCString(readOnly, "x"), EWriteError);
}

TEST(StreamHelpersTest, BaseStreamRefusesToClone) {
    TStreamSlice slice(*std::make_unique<TDynamicMemStream>(), 0, 0);
    try {
        slice.clone();
        ADD_FAILURE() << "clone succeeded";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), String("Stream clone not implemented"));
    }
}

TEST(StreamErrorsTest, StreamErrorCatchesReadAndWriteErrors) {
    try {
        throw EReadError("r", 30);
    } catch (const EStreamError& e) {
        EXPECT_EQ(e.code(), 30);
        // Catching by reference keeps the real type, so a handler for the base can still tell
        // reads from writes.
        EXPECT_NE(dynamic_cast<const EReadError*>(&e), nullptr);
    }
    try {
        throw EWriteError("w", 29);
    } catch (const Exception& e) {
        const auto* stream = dynamic_cast<const EStreamError*>(&e);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->code(), 29);
        EXPECT_EQ(e.message(), String("w"));
    }
    // Text and code have to survive copying, since an exception may be copied while it is thrown
    // or caught.
    const EReadError copy(EReadError("copied", 38));
    EXPECT_EQ(copy.message(), String("copied"));
    EXPECT_EQ(copy.code(), 38);
}

class StreamSliceTest : public testing::Test {
protected:
    // Fills the inner stream so that byte i holds i modulo 256. Inside the window each byte
    // therefore equals its inner offset. The position 120 lies 20 bytes into the window.
    void SetUp() override {
        std::vector<uint8_t> bytes(300);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i);
        m_inner.write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        m_inner.seek(120, 0);
    }
    TDynamicMemStream m_inner;
    // The numbers are start and end offsets, not start and length, which gives size 100. Declared
    // after m_inner because it works on that stream, and constructed while m_inner is still empty.
    TStreamSlice m_slice{m_inner, 100, 200};
};

TEST_F(StreamSliceTest, SeeksAreRelativeToTheWindow) {
    EXPECT_EQ(m_slice.size(), 100u);
    EXPECT_EQ(m_slice.position(), 20u);
    struct Case {
        int64_t offset;
        int origin;
        bool ok;
        // The expected position in the inner stream, 120 when the seek is refused.
        uint64_t inner;
    };
    // Origins differ from those of the memory streams. From inner position 120, origin 1 with 10
    // gives 110 and not 130; origin 2 subtracts, so 10 gives 200 - 10 = 190 and 101 would land at
    // 99, before the window. Both ends, 100 and 200, are valid.
    const Case cases[] = {
        {10, 1, true, 110},   // origin 1 counts from the start of the window too
        {10, 2, true, 190},   // origin 2 counts back from the end
        {0, 2, true, 200},    {100, 0, true, 200}, {0, 0, true, 100},
        {150, 0, false, 120}, {-1, 0, false, 120}, {101, 2, false, 120},
        {150, 9, true, 150},  // other origins: the offset itself
        {99, 9, false, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + " origin " + std::to_string(c.origin));
        // Slice seeks move the shared inner position, so each case has to start from 120 again.
        m_inner.seek(120, 0);
        EXPECT_EQ(m_slice.seek(c.offset, c.origin), c.ok);
        EXPECT_EQ(m_inner.position(), c.inner);
    }
}

TEST_F(StreamSliceTest, ReadsNeverLeaveTheWindow) {
    // Inner offset 197, with three bytes left before the window ends at 200.
    m_slice.seek(97, 0);
    uint8_t buffer[4] = {};
    try {
        m_slice.read(buffer, 4);
        ADD_FAILURE() << "read past the window succeeded";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.message(), String("Failed to read from stream: End of stream"));
        EXPECT_EQ(e.code(), 38);
    }
    EXPECT_EQ(m_inner.position(), 197u);  // the inner stream was not read
    m_slice.read(buffer, 3);
    EXPECT_EQ(buffer[0], 197);
    EXPECT_EQ(buffer[2], 199);
    // The inner stream moved before the window: nothing is read from there.
    m_inner.seek(50, 0);
    // 200 - 50 suggests 150 bytes left, so checking against the end alone would let this through;
    // the start has to be checked as well.
    EXPECT_THROW(m_slice.read(buffer, 1), EReadError);
}

TEST(ReadStreamTextTest, DecodesTheRestInTheCodePage) {
    struct Case {
        uint32_t codePage;
        std::string bytes;
        std::wstring text;
    };
    // One text in several encodings, after two bytes that the seek skips. The euro sign is E2 82
    // AC in UTF-8, AC 20 in 1200, 20 AC in 1201 and the single byte 80 in Windows-1252. Explicit
    // lengths keep the zero bytes of the 16-bit forms.
    const Case cases[] = {
        {65001, "xx" "A\xC3\xA9\xE2\x82\xAC", L"A\u00E9\u20AC"},
        {1200, std::string("xxA\0\xE9\0\xAC\x20", 8), L"A\u00E9\u20AC"},
        {1201, std::string("xx\0A\0\xE9\x20\xAC", 8), L"A\u00E9\u20AC"},
        {28591, "xxA\xE9\x80", L"A\u00E9\u20AC"},  // read as Windows-1252
        {65001, "xx", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        TStdStringStream s;
        s.write(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        s.seek(2, 0);
        EXPECT_EQ(readStreamText(s, c.codePage).ToStdWstring(), c.text);
        // The whole rest is consumed, also when it is empty.
        EXPECT_EQ(s.position(), s.size());
    }
}

TEST(ReadStreamTextTest, RefusesOtherCodePages) {
    TConstMemRefStream s("abc", 3);
    try {
        // 1252 is refused by its number, even though 28591 is decoded with that very table.
        readStreamText(s, 1252);
        ADD_FAILURE() << "code page 1252 accepted";
    } catch (const ArchiveException& e) {
        EXPECT_EQ(e.message(), String("Unhandled codepage"));
    }
}

}  // namespace
