/*
 * Tests a stream that reads pages of data with check bytes behind them and passes on just the
 * data, repairing or reporting damage on the way. The tests build raw pages, flip chosen bits and
 * compare what comes out with expectedData, which works out the same bytes from their position.
 * Damage that cannot be repaired ends the stream if it is on page 0; on the later pages tested
 * here it is reported through the message object and reading goes on.
 */
#include "ecu/comms/ports/ECCStream.h"
#include "framework/core/MemoryStream.h"
#include "framework/core/TextConversion.h"
#include "framework/services/crypto/PageCheckCode.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace vorn;

namespace {

// Keeps the messages in the order they come, so a test can compare the whole list and also prove
// that there were none.
struct Messages : ECCStreamMessage {
    void message(const String& text) override { texts.push_back(toUtf8(text)); }
    std::vector<std::string> texts;
};

constexpr uint32_t kPageData = 512;
constexpr uint32_t kPageEcc = 6;
constexpr uint32_t kPageSize = kPageData + kPageEcc;

// Data byte i of the whole stream.
uint8_t dataByte(std::size_t i) {
    // Without the i >> 8 term the values would repeat every 256 bytes, as 256 * 7 is a multiple of
    // 256, and a mix-up of two neighbouring blocks would go unnoticed. With it byte 0 is 0 and
    // byte 256 is 1.
    return uint8_t(i * 7 + (i >> 8));
}

// Pages of 512 data bytes with their check bytes after the data.
std::vector<uint8_t> pages(std::size_t count) {
    std::vector<uint8_t> raw;
    for (std::size_t p = 0; p < count; ++p) {
        std::vector<uint8_t> data(kPageData);
        for (std::size_t i = 0; i < kPageData; ++i) data[i] = dataByte(p * kPageData + i);
        raw.insert(raw.end(), data.begin(), data.end());
        // 512 / 256 = 2 blocks, each with 3 check bytes of its own. Both sets go after the page's
        // data, which makes the 6 of kPageEcc.
        for (std::size_t b = 0; b < kPageData / 256; ++b) {
            const auto check = computeCheckBytes(data.data() + b * 256);
            raw.insert(raw.end(), check.begin(), check.end());
        }
    }
    return raw;
}

std::vector<uint8_t> expectedData(std::size_t from, std::size_t count) {
    std::vector<uint8_t> out;
    for (std::size_t i = from; i < from + count; ++i) out.push_back(dataByte(i));
    return out;
}

}  // namespace

TEST(ECCStream, DeliversOnlyTheDataAcrossPages) {
    auto raw = pages(3);
    TConstMemRefStream source(raw.data(), uint32_t(raw.size()));
    Messages messages;
    ECCStream stream(source, {kPageData, kPageEcc, 0}, &messages);
    EXPECT_EQ(stream.dataSize(), 3u * kPageData);

    // 700 bytes end 188 bytes into page 1, so the second read has to go on in the middle of a page
    // and still step over the check bytes that follow.
    std::vector<uint8_t> got(700);
    ASSERT_TRUE(stream.read(got.data(), 700));
    EXPECT_EQ(got, expectedData(0, 700));
    got.resize(3 * kPageData - 700);
    ASSERT_TRUE(stream.read(got.data(), uint32_t(got.size())));
    EXPECT_EQ(got, expectedData(700, got.size()));
    EXPECT_TRUE(messages.texts.empty());

    // Past the last page the read fails with a text.
    uint8_t one = 0;
    EXPECT_FALSE(stream.read(&one, 1));
    EXPECT_FALSE(stream.lastError().empty());
}

TEST(ECCStream, FlippedBitsInDataAndCheckBytes) {
    // A flip is byte * 8 + bit. Each block is corrected by itself, so one bad bit in both blocks
    // of page 0 is repaired, with a single message for the page. Two bad bits in one block are
    // beyond repair. A bad check byte is treated the same way: page 2 is reported although its
    // data is intact, and page 0 fails.
    struct Case {
        const char* name;
        std::vector<std::size_t> flips;  // bit positions in the raw stream
        bool readOk;
        std::vector<std::string> texts;
        bool dataIntact;
    } cases[] = {
        {"one data bit on page 1", {(kPageSize + 0xA5) * 8 + 3}, true,
         {"Page 1: recovered single bit corruption."}, true},
        {"one data bit in each block of page 0", {5 * 8, (256 + 9) * 8 + 7}, true,
         {"Page 0: recovered single bit corruption."}, true},
        {"one check-byte bit on page 2", {(2 * kPageSize + kPageData + 4) * 8 + 1}, true,
         {"Page 2: multiple bits corrupted, continuing."}, true},
        {"two data bits on page 1", {(kPageSize + 10) * 8, (kPageSize + 11) * 8 + 2}, true,
         {"Page 1: multiple bits corrupted, continuing."}, false},
        {"two data bits on page 0", {3 * 8, 3 * 8 + 1}, false, {"Page 0 corrupted."}, false},
        {"a check-byte bit on page 0", {(kPageData + 1) * 8 + 6}, false, {"Page 0 corrupted."}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto raw = pages(3);
        for (std::size_t bit : c.flips) raw[bit / 8] ^= uint8_t(1u << (bit % 8));
        TConstMemRefStream source(raw.data(), uint32_t(raw.size()));
        Messages messages;
        ECCStream stream(source, {kPageData, kPageEcc, 0}, &messages);
        std::vector<uint8_t> got(3 * kPageData);
        EXPECT_EQ(stream.read(got.data(), uint32_t(got.size())), c.readOk);
        EXPECT_EQ(messages.texts, c.texts);
        if (c.readOk) {
            // A read that returns true does not prove good data on later pages: the case with two
            // bad bits delivers wrong bytes, and the message is the sign of it.
            EXPECT_EQ(got == expectedData(0, got.size()), c.dataIntact);
        } else {
            EXPECT_EQ(toUtf8(stream.lastError()), "Page 0 corrupted.");
            uint8_t one = 0;
            EXPECT_FALSE(stream.read(&one, 1)) << "a fatal page 0 is never handed out";
        }
    }
}

TEST(ECCStream, UncheckedPagesAndRawSize) {
    auto raw = pages(2);
    raw[7] ^= 0x10;
    TConstMemRefStream source(raw.data(), uint32_t(raw.size()));
    // The message object may be null. The bit is repaired all the same, as the comparison below
    // shows.
    ECCStream stream(source, {kPageData, kPageEcc, 0}, nullptr);
    std::vector<uint8_t> got(kPageData);
    EXPECT_TRUE(stream.read(got.data(), kPageData)) << "without a message sink messages are dropped";
    EXPECT_EQ(got, expectedData(0, kPageData));

    // The first stream has moved its source forward, so this one gets a fresh source that starts
    // at page 0.
    TConstMemRefStream again(raw.data(), uint32_t(raw.size()));
    Messages messages;
    // The page is still 518 bytes long but declared as data throughout, so the check bytes are
    // handed out like the rest.
    ECCStream unchecked(again, {kPageData + kPageEcc, 0, 0}, &messages);
    std::vector<uint8_t> whole(kPageSize);
    ASSERT_TRUE(unchecked.read(whole.data(), kPageSize));
    EXPECT_EQ(whole[7], raw[7]) << "no check is made, so the flipped bit reaches the reader";
    EXPECT_TRUE(messages.texts.empty());

    std::vector<uint8_t> thousand(1000);
    TConstMemRefStream small(thousand.data(), 1000);
    // Whole pages count: 1000 / 518 gives 1. A raw size of 0 means the size of the source, and 500
    // holds no whole page. 2072 is 4 * 518 and gives 2048 although the source has 1000 bytes, so
    // dataSize follows the layout and does not prove that the bytes are there.
    EXPECT_EQ(ECCStream(small, {512, 6, 0}, nullptr).dataSize(), 512u);
    EXPECT_EQ(ECCStream(small, {512, 6, 500}, nullptr).dataSize(), 0u);
    EXPECT_EQ(ECCStream(small, {512, 6, 2072}, nullptr).dataSize(), 2048u);

    // The raw size caps what is read even when the source has more.
    auto three = pages(3);
    TConstMemRefStream capped(three.data(), uint32_t(three.size()));
    ECCStream one(capped, {kPageData, kPageEcc, kPageSize}, nullptr);
    ASSERT_TRUE(one.read(got.data(), kPageData));
    uint8_t extra = 0;
    EXPECT_FALSE(one.read(&extra, 1));
}

TEST(ECCStream, RejectsLayoutsItCannotCheck) {
    std::vector<uint8_t> raw(1024);
    TConstMemRefStream source(raw.data(), 1024);
    // The constructor refuses pages without data, data that is not a multiple of 256, and 3 check
    // bytes where two blocks need 6. A size of 300 is accepted once there are no check bytes, as
    // no blocks have to be formed.
    EXPECT_THROW(ECCStream(source, {0, 0, 0}, nullptr), std::invalid_argument);
    EXPECT_THROW(ECCStream(source, {300, 3, 0}, nullptr), std::invalid_argument);
    EXPECT_THROW(ECCStream(source, {512, 3, 0}, nullptr), std::invalid_argument);
    EXPECT_NO_THROW(ECCStream(source, {300, 0, 0}, nullptr));
}

// Pages come from the source many at a time; a source that ends before the
// pages its layout promises still delivers every whole page it holds, in
// order and checked, and fails at the first page it cannot give.
TEST(ECCStream, ReadsAheadAndStopsAtTheFirstMissingPage) {
    struct Case {
        const char* name;
        std::size_t pagesHeld;
        std::size_t pagesPromised;
        std::size_t flippedPage;  // one corrected bit there; past the end: none
    } cases[] = {
        {"many read-ahead pieces", 1200, 1200, 700},
        {"cut inside a later piece", 1100, 1200, 1050},
        {"cut inside the first piece", 3, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto raw = pages(c.pagesHeld);
        // A source that holds less than promised also loses half of its last page, 259 bytes, so
        // 1100 pages leave 1099 whole ones and 3 leave 2.
        raw.resize(raw.size() - (c.pagesHeld < c.pagesPromised ? kPageSize / 2 : 0));
        const std::size_t whole = raw.size() / kPageSize;
        if (c.flippedPage < whole) raw[c.flippedPage * kPageSize + 17] ^= 0x04;
        TConstMemRefStream source(raw.data(), uint32_t(raw.size()));
        Messages messages;
        ECCStream stream(source, {kPageData, kPageEcc, c.pagesPromised * kPageSize}, &messages);
        std::vector<uint8_t> got(kPageData);
        std::size_t delivered = 0;
        // Reading exactly one page at a time makes delivered both the count so far and the index
        // of the page being compared.
        while (stream.read(got.data(), kPageData)) {
            ASSERT_EQ(got, expectedData(delivered * kPageData, kPageData)) << "page " << delivered;
            ++delivered;
        }
        EXPECT_EQ(delivered, whole);
        // Past the promised pages the stream says so itself; a page the
        // source cannot give fails with the source's own error.
        EXPECT_EQ(toUtf8(stream.lastError()), delivered == c.pagesPromised ? "Failed to read from stream: End of stream"
                                                                           : "Failed to read from stream");
        const std::vector<std::string> corrected = {"Page " + std::to_string(c.flippedPage) +
                                                    ": recovered single bit corruption."};
        // There is one message for the one bad page, so fetching many pages at a time neither
        // repeats a report nor loses it.
        EXPECT_EQ(messages.texts, c.flippedPage < whole ? corrected : std::vector<std::string>{});
    }
}
