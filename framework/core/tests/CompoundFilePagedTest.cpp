#include "framework/core/CompoundFile.h"
#include "framework/core/FsPath.h"

#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace vorn {
namespace {

using Bytes = std::vector<uint8_t>;

// A file with one stream "s" of 10,000 bytes (byte i = i * 7 + i / 256),
// written in blocks smaller than a page so that pages span several blocks.
class PagedReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (std::size_t i = 0; i < m_data.size(); ++i) m_data[i] = static_cast<uint8_t>(i * 7 + i / 256);
        CompoundFile out;
        ASSERT_TRUE(out.create(m_path));
        CompoundFile::Writer* w = out.createStream("s", 1000);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->write(m_data.data(), m_data.size()));
        CompoundFile::Writer* t = out.createStream("t", 64);
        ASSERT_TRUE(t->write(m_strings.data(), m_strings.size()));
        out.close();
        ASSERT_TRUE(m_file.open(m_path));
        m_reader = m_file.openStream("s");
        ASSERT_NE(m_reader, nullptr);
    }

    testing_support::TempFolder m_folder{"compound-paged"};
    const String m_path = fromFsPath(m_folder.path() / "f.cmp");
    Bytes m_data = Bytes(10000);
    // "Ab" + U+1F600 as a surrogate pair, an empty text, then a count of 3
    // followed by only 4 bytes.
    Bytes m_strings = {4, 0, 0, 0, 'A', 0, 'b', 0, 0x3D, 0xD8, 0x00, 0xDE, 0, 0, 0, 0, 3, 0, 0, 0, 'x', 0, 'y', 0};
    CompoundFile m_file;
    CompoundFile::Reader* m_reader = nullptr;
};

TEST_F(PagedReaderTest, PagesHoldFullPagesAndTheRestAtTheEnd) {
    struct Case {
        uint64_t at;
        uint32_t expectedValid;
    };
    for (const Case c : {Case{0, 4096}, Case{4096, 4096}, Case{8192, 1808}, Case{9999, 1808}}) {
        ASSERT_TRUE(m_reader->seekPaged(c.at));
        uint8_t b = 0;
        ASSERT_TRUE(m_reader->readPaged(&b, 1)) << c.at;
        EXPECT_EQ(b, m_data[c.at]) << c.at;
        // The last byte of the stream leaves the page buffered; others too.
        EXPECT_EQ(m_reader->validCount(), c.expectedValid) << c.at;
    }
}

TEST_F(PagedReaderTest, ReadAcrossAPageBoundaryJoinsBothPages) {
    ASSERT_TRUE(m_reader->seekPaged(4092));
    uint8_t out[8] = {};
    ASSERT_TRUE(m_reader->readPaged(out, 8));
    EXPECT_EQ(m_reader->pagedPosition(), 4100u);
    EXPECT_EQ(Bytes(out, out + 8), Bytes(m_data.begin() + 4092, m_data.begin() + 4100));
}

TEST_F(PagedReaderTest, ReadingExactlyToAPageEndEmptiesTheBuffer) {
    Bytes out(4096);
    ASSERT_TRUE(m_reader->readPaged(out.data(), 4096));
    EXPECT_EQ(m_reader->validCount(), 0u);
    EXPECT_EQ(out, Bytes(m_data.begin(), m_data.begin() + 4096));
    uint8_t next = 0;
    ASSERT_TRUE(m_reader->readPaged(&next, 1));
    EXPECT_EQ(next, m_data[4096]);
    EXPECT_EQ(m_reader->validCount(), 4096u);
}

TEST_F(PagedReaderTest, SeekToTheLengthIsRefusedAndTheLastByteReadsOnce) {
    ASSERT_TRUE(m_reader->seekPaged(100));
    EXPECT_FALSE(m_reader->seekPaged(10000));
    EXPECT_EQ(m_reader->pagedPosition(), 100u);
    ASSERT_TRUE(m_reader->seekPaged(9999));
    uint8_t b = 0;
    ASSERT_TRUE(m_reader->readPaged(&b, 1));
    EXPECT_EQ(b, m_data[9999]);
    EXPECT_FALSE(m_reader->readPaged(&b, 1));
    EXPECT_EQ(m_reader->pagedPosition(), 10000u);
}

TEST_F(PagedReaderTest, ShortReadCopiesWhatIsLeftAndStopsAtTheEnd) {
    ASSERT_TRUE(m_reader->seekPaged(9998));
    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_FALSE(m_reader->readPaged(out, 4));
    EXPECT_EQ(m_reader->pagedPosition(), 10000u);
    EXPECT_EQ(out[0], m_data[9998]);
    EXPECT_EQ(out[1], m_data[9999]);
    EXPECT_EQ(out[2], 0xEE);
}

TEST_F(PagedReaderTest, ZeroByteReadsSucceedInsideAndFailAtTheEnd) {
    ASSERT_TRUE(m_reader->seekPaged(500));
    EXPECT_TRUE(m_reader->readPaged(nullptr, 0));
    EXPECT_EQ(m_reader->pagedPosition(), 500u);
    Bytes rest(9500);
    ASSERT_TRUE(m_reader->readPaged(rest.data(), 9500));
    EXPECT_FALSE(m_reader->readPaged(nullptr, 0));
}

TEST_F(PagedReaderTest, SequentialSmallReadsGiveTheWholeStream) {
    Bytes all;
    uint8_t piece[3];
    while (m_reader->readPaged(piece, 3)) all.insert(all.end(), piece, piece + 3);
    // 10000 = 3 * 3333 + 1: the last read is short and copies one byte.
    all.push_back(piece[0]);
    EXPECT_EQ(all, m_data);
}

// Seeks back and forth across the stream's blocks (payload 992 bytes each)
// land on the right bytes, whether the block was walked before or not.
TEST_F(PagedReaderTest, SeeksInAnyOrderReadTheRightBytes) {
    const uint64_t targets[] = {9990, 5, 4096, 991, 992, 993, 8000, 1983, 0, 9999, 4095, 7000, 2000};
    for (uint64_t at : targets) {
        ASSERT_TRUE(m_reader->seek(at)) << at;
        uint8_t direct = 0;
        ASSERT_TRUE(m_reader->read(&direct, 1)) << at;
        EXPECT_EQ(direct, m_data[at]) << at;
        ASSERT_TRUE(m_reader->seekPaged(at)) << at;
        uint8_t paged[4] = {};
        const uint32_t n = at + 4 <= m_data.size() ? 4 : static_cast<uint32_t>(m_data.size() - at);
        m_reader->readPaged(paged, n);
        for (uint32_t k = 0; k < n; ++k) EXPECT_EQ(paged[k], m_data[at + k]) << at << "+" << k;
    }
}

// Peeks of every size walk the whole stream as paged reads do: each gives
// the bytes at the position, no more than asked and none past the stream's
// end or a block's (payload 992 bytes), and leaves the position where it
// was; skipping what was taken moves on.
TEST_F(PagedReaderTest, PeeksAndSkipsGiveTheStreamsBytesInPieces) {
    for (const uint32_t asked : {1u, 3u, 100u, 992u, 5000u}) {
        SCOPED_TRACE(asked);
        ASSERT_TRUE(m_reader->seekPaged(0));
        Bytes all;
        for (int guard = 0; guard < 20000 && m_reader->pagedPosition() < m_data.size(); ++guard) {
            const uint64_t at = m_reader->pagedPosition();
            uint32_t n = asked;
            const uint8_t* view = m_reader->peekPaged(n);
            ASSERT_NE(view, nullptr) << at;
            ASSERT_GT(n, 0u) << at;
            EXPECT_LE(n, asked) << at;
            EXPECT_LE(at % 992 + n, 992u) << "past a block's end at " << at;
            EXPECT_EQ(m_reader->pagedPosition(), at);
            all.insert(all.end(), view, view + n);
            m_reader->skipPaged(n);
        }
        EXPECT_EQ(all, m_data);
        uint32_t n = 4;
        EXPECT_EQ(m_reader->peekPaged(n), nullptr);
        EXPECT_EQ(n, 0u);
    }
}

// Peeks between paged reads, into the middle of the next page and back
// to a page start: a paged read after them never serves the page it held
// before.
TEST_F(PagedReaderTest, PagedReadsAfterPeeksReadTheirOwnPosition) {
    struct Step {
        bool peek;
        uint32_t n;
    };
    const Step steps[] = {{false, 1}, {true, 2000}, {true, 2000}, {false, 5}, {true, 77}, {false, 3000},
                          {true, 992}, {false, 1}, {true, 4096}, {false, 1}};
    ASSERT_TRUE(m_reader->seekPaged(4000));
    for (int round = 0; round < 3; ++round) {
        for (const Step& step : steps) {
            const uint64_t at = m_reader->pagedPosition();
            if (at >= m_data.size()) break;
            const uint32_t n = uint32_t(std::min<uint64_t>(step.n, m_data.size() - at));
            if (step.peek) {
                uint32_t got = n;
                const uint8_t* view = m_reader->peekPaged(got);
                ASSERT_NE(view, nullptr) << at;
                EXPECT_EQ(Bytes(view, view + got), Bytes(m_data.begin() + std::ptrdiff_t(at),
                                                         m_data.begin() + std::ptrdiff_t(at + got))) << at;
                m_reader->skipPaged(got);
            } else {
                Bytes out(n);
                ASSERT_TRUE(m_reader->readPaged(out.data(), n)) << at;
                EXPECT_EQ(out, Bytes(m_data.begin() + std::ptrdiff_t(at), m_data.begin() + std::ptrdiff_t(at + n)))
                    << at;
            }
        }
        ASSERT_TRUE(m_reader->seekPaged(round == 0 ? 991 : 4096));
    }
}

// A file cut short while open: a peek at the missing bytes gives nothing
// and throws nothing, whatever the file's setting, and a paged read there
// fails as before; the bytes before the cut still peek.
TEST_F(PagedReaderTest, APeekAtBytesTheFileLostGivesNothing) {
    m_file.close();
    const std::filesystem::path native = m_folder.path() / "f.cmp";
    CompoundFile file;
    ASSERT_TRUE(file.open(m_path));
    CompoundFile::Reader* reader = file.openStream("s");
    ASSERT_NE(reader, nullptr);
    // The header block and the stream's first five blocks of 1000 bytes stay.
    std::filesystem::resize_file(native, 4096 + 5 * 1000 + 10);
    for (const bool throwing : {true, false}) {
        SCOPED_TRACE(throwing);
        file.setThrowOnError(throwing);
        ASSERT_TRUE(reader->seekPaged(100));
        uint32_t n = 50;
        const uint8_t* view = reader->peekPaged(n);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(Bytes(view, view + n), Bytes(m_data.begin() + 100, m_data.begin() + 150));
        ASSERT_TRUE(reader->seekPaged(9000));
        n = 50;
        EXPECT_NO_THROW(view = reader->peekPaged(n));
        EXPECT_EQ(view, nullptr);
        EXPECT_EQ(n, 0u);
        EXPECT_EQ(reader->pagedPosition(), 9000u);
        uint8_t b = 0;
        EXPECT_FALSE(reader->readPaged(&b, 1));
    }
}

TEST_F(PagedReaderTest, CountedUtf16TextsDecodeAndAShortOneChangesNothing) {
    CompoundFile::Reader* t = m_file.openStream("t");
    ASSERT_NE(t, nullptr);
    String text;
    ASSERT_TRUE(readUtf16String(*t, text));
    EXPECT_EQ(text.size(), 3u);
    EXPECT_EQ(static_cast<uint32_t>(text[2].GetValue()), 0x1F600u);
    EXPECT_TRUE(text.StartsWith("Ab"));
    String empty = "keep";
    ASSERT_TRUE(readUtf16String(*t, empty));
    EXPECT_TRUE(empty.empty());
    String unchanged = "keep";
    EXPECT_FALSE(readUtf16String(*t, unchanged));
    EXPECT_EQ(unchanged, String("keep"));
}

TEST(Utf16Text, EncodingRoundTripsThroughTheDecoder) {
    const String text(std::wstring{L'a', static_cast<wchar_t>(0x1F600), static_cast<wchar_t>(0xE9)});
    const Bytes encoded = encodeUtf16String(text);
    ASSERT_EQ(encoded.size(), 4u + 2 * 4);
    EXPECT_EQ(encoded[0], 4);
    EXPECT_EQ(decodeUtf16Le(encoded.data() + 4, 4), text);
    // A lone low surrogate becomes the replacement character.
    const uint8_t lone[] = {0x00, 0xDC, 'z', 0};
    EXPECT_EQ(decodeUtf16Le(lone, 2), String(std::wstring{static_cast<wchar_t>(0xFFFD), L'z'}));
}

// The decoder against the plain rule, a unit at a time: pairs joined, any
// other surrogate replaced, on texts of every length up to a few hundred
// units with surrogates, lone or paired, at the ends and in between.
TEST(Utf16Text, DecodingGivesWhatTheRuleGivesUnitByUnit) {
    auto byRule = [](const std::vector<uint16_t>& units) {
        std::wstring text;
        for (std::size_t i = 0; i < units.size(); ++i) {
            const uint32_t u = units[i];
            if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
                text.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
                ++i;
            } else {
                text.push_back(static_cast<wchar_t>(u >= 0xD800 && u < 0xE000 ? 0xFFFD : u));
            }
        }
        return String(text);
    };
    std::mt19937 random(5);
    const uint16_t special[] = {0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xD7FF, 0xE000, 0xFFFF, 0, 'a', 0xE9};
    for (std::size_t length = 0; length < 300; length += length < 40 ? 1 : 37) {
        for (int kind = 0; kind < 4; ++kind) {
            std::vector<uint16_t> units(length);
            for (auto& u : units) {
                // Plain text, some surrogates, mostly surrogates, any unit.
                const unsigned roll = random() % 100;
                if (kind == 0 || (kind == 1 && roll < 90) || (kind == 2 && roll < 20))
                    u = static_cast<uint16_t>(0x20 + random() % 0x7000);
                else if (kind == 3)
                    u = static_cast<uint16_t>(random());
                else
                    u = special[random() % std::size(special)];
            }
            Bytes bytes;
            for (uint16_t u : units) {
                bytes.push_back(static_cast<uint8_t>(u & 0xFF));
                bytes.push_back(static_cast<uint8_t>(u >> 8));
            }
            const String decoded = decodeUtf16Le(bytes.data(), units.size());
            const String expected = byRule(units);
            ASSERT_EQ(decoded.size(), expected.size()) << length << " " << kind;
            EXPECT_TRUE(decoded == expected) << length << " " << kind;
        }
    }
}

}  // namespace
}  // namespace vorn
