/*
 * Exercises the store's value calls on items of one session: how many bytes a set keeps, how they
 * are read back by copy, pointer or handle, and how the values of two items compare. A test
 * usually stores through one call and checks through others, so that size, content and raw bytes
 * have to agree. error() holds the outcome of the latest call and is therefore read directly after
 * the call it belongs to. root, session and the helpers come from the shared fixture header.
 */
#include "store/tests/StoreFixture.h"

#include <cstring>

using namespace storetest;

namespace {

using ValueTest = StoreTest;

TEST_F(ValueTest, FixedSizeValuesTakeTheSizeOfTheirId) {
    // Never more bytes than the caller gave; what is missing is zero.
    const uint8_t source[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // given is the byte count passed to the call; 0 asks for the full size of the id, so kFixed4
    // with 0 takes 1, 2, 3, 4.
    struct Case {
        int vid;
        uint32_t given;
        std::vector<uint8_t> stored;
    };
    // The source bytes are all non-zero, so padding cannot be taken for copied data: kFixed4 with
    // 2 gives 1, 2, 0, 0, and with 9 it is cut to four bytes. kEmptyVid keeps nothing even when 4
    // bytes are given.
    const Case cases[] = {
        {kFixed4, 2, bytes({1, 2, 0, 0})},
        {kFixed4, 0, bytes({1, 2, 3, 4})},
        {kFixed4, 9, bytes({1, 2, 3, 4})},
        {kFixed1, 0, bytes({1})},
        {kFixed8, 3, bytes({1, 2, 3, 0, 0, 0, 0, 0})},
        {1028, 0, bytes({1, 2, 3})},
        {QX5_VID_VERSION, 5, bytes({1, 2, 3, 4, 5})},
        {kEmptyVid, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vid);
        ASSERT_EQ(QX5_setValue(root, c.vid, source, c.given), 0);
        EXPECT_EQ(QX5_getValueSize(root, c.vid), c.stored.size());
        EXPECT_EQ(content(root, c.vid), c.stored);
        EXPECT_EQ(stored(root, c.vid), c.stored);
    }
}

TEST_F(ValueTest, OnlyValueIdsCanBeStored) {
    for (int vid : {0, 999, 14000, 65535}) {
        SCOPED_TRACE(vid);
        EXPECT_EQ(QX5_setValue(root, vid, "abcd", 4), QX5_INVALID_PARAMETER);
        EXPECT_EQ(error(), QX5_INVALID_PARAMETER);
    }
    // None of the four refused calls may have left a value behind on root.
    EXPECT_EQ(QX5_getValueList(root, nullptr, 0), 0);
}

TEST_F(ValueTest, TextValuesCarryALengthPrefix) {
    std::string longText(300, 'x');
    // content is the expected byte count without the prefix. A size of 0 takes the text and its
    // NUL, so "abc" gives 4; a given size is used as it is, so "abcdef" with 3 gives 3 and no NUL.
    struct Case {
        const char* name;
        int vid;
        const char* data;
        uint32_t size;
        uint32_t content;
    };
    const Case cases[] = {
        {"short, up to and with the NUL", kShortText, "abc", 0, 4},
        {"short, given size", kShortText, "abcdef", 3, 3},
        {"short, cut at 255", kShortText, longText.c_str(), 300, 255},
        {"short, unterminated cut at 255", kShortText, longText.c_str(), 0, 255},
        {"long, up to and with the NUL", kLongText, "abc", 0, 4},
        {"long, 300 bytes", kLongText, longText.c_str(), 300, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(QX5_setValue(root, c.vid, c.data, c.size), 0);
        EXPECT_EQ(QX5_getValueSize(root, c.vid), c.content);
        std::vector<uint8_t> got = content(root, c.vid);
        // Asserted, not just expected, because the comparison below reads c.content bytes from
        // got.
        ASSERT_EQ(got.size(), c.content);
        EXPECT_EQ(std::memcmp(got.data(), c.data, c.content), 0);
        const auto* p = static_cast<const uint8_t*>(QX5_getValuePtr(root, c.vid));
        ASSERT_NE(p, nullptr);
        // A long text has a two-byte prefix, low byte first: 300 is stored as 0x2C, 0x01. A short
        // text has one byte, which is why it ends at 255.
        uint32_t prefix = c.vid == kLongText ? uint32_t(p[0] | p[1] << 8) : p[0];
        EXPECT_EQ(prefix, c.content);
    }
}

TEST_F(ValueTest, GetValueFollowsTheBufferRule) {
    ASSERT_EQ(QX5_setValue(root, kFixed8, "12345678", 8), 0);
    // The 0xEE bytes show that a buffer one byte too small gets no partial copy, while the call
    // still returns the size needed.
    std::vector<uint8_t> buffer(8, 0xEE);
    EXPECT_EQ(QX5_getValue(root, kFixed8, buffer.data(), 7), 8u);
    EXPECT_EQ(error(), QX5_INSUFFICIENT_BUFFER);
    EXPECT_EQ(buffer, std::vector<uint8_t>(8, 0xEE));
    EXPECT_EQ(QX5_getValue(root, kFixed8, buffer.data(), 8), 8u);
    EXPECT_EQ(error(), 0);
    EXPECT_EQ(std::memcmp(buffer.data(), "12345678", 8), 0);
    EXPECT_EQ(QX5_getValue(root, kFixed2, buffer.data(), 8), 0u);
    EXPECT_EQ(error(), QX5_VALUE_NOT_FOUND);
    EXPECT_EQ(QX5_getValueSize(root, kFixed2), 0u);
    EXPECT_EQ(QX5_getValuePtr(root, kFixed2), nullptr);
    EXPECT_EQ(error(), QX5_VALUE_NOT_FOUND);
}

TEST_F(ValueTest, StoringReplacesInPlaceAndDeletingClosesTheGap) {
    // With size 0 each id takes its own count from the literal: 1, 2 and 4 bytes.
    for (int vid : {kFixed1, kFixed2, kFixed4})
        ASSERT_EQ(QX5_setValue(root, vid, "\x11\x22\x33\x44", 0), 0);
    ASSERT_EQ(QX5_setValue(root, kFixed1, "\x55", 1), 0);
    // kFixed1 is still first; a store that deleted and appended would have moved it to the end.
    EXPECT_EQ(valueList(root), (std::vector<uint16_t>{kFixed1, kFixed2, kFixed4}));
    EXPECT_EQ(content(root, kFixed1), bytes({0x55}));
    ASSERT_EQ(QX5_deleteValue(root, kFixed2), 0);
    EXPECT_EQ(valueList(root), (std::vector<uint16_t>{kFixed1, kFixed4}));
    EXPECT_EQ(QX5_deleteValue(root, kFixed2), QX5_VALUE_NOT_FOUND);
}

TEST_F(ValueTest, ValueCanBeSetFromItsOwnBytes) {
    std::string text(200, 'q');
    ASSERT_EQ(QX5_setValue(root, kLongText, text.c_str(), 200), 0);
    const auto* own = static_cast<const char*>(QX5_getValuePtr(root, kLongText));
    // own points at the two-byte prefix, so own + 2 is the first character. The source lies inside
    // the value being replaced, so its bytes must be copied before their storage is reused or
    // released.
    ASSERT_EQ(QX5_setValue(root, kLongText, own + 2, 100), 0);
    EXPECT_EQ(QX5_getValueSize(root, kLongText), 100u);
    EXPECT_EQ(content(root, kLongText), std::vector<uint8_t>(100, 'q'));
}

TEST_F(ValueTest, AllocatedDataBlockIsFilledPiecewise) {
    ASSERT_EQ(QX5_allocData(root, 10, 0), 0);
    EXPECT_EQ(QX5_getValueSize(root, QX5_VID_DATA), 10u);
    // The length is a value of its own, four bytes with the low byte first.
    EXPECT_EQ(content(root, QX5_VID_DATA_SIZE), bytes({10, 0, 0, 0}));
    QX5_Value* v = QX5_valueHandle(root, QX5_VID_DATA);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(QX5_writeValue(session, v, 4, 0, "abcd", 4), 0);
    // 8 + 3 is 11, one past the block, and the write is refused whole: bytes 8 and 9 are still
    // zero below.
    EXPECT_EQ(QX5_writeValue(session, v, 8, 0, "xyz", 3), QX5_INSUFFICIENT_BUFFER);
    char out[10];
    EXPECT_EQ(QX5_readValue(session, v, 0, 0, out, 10), 0);
    EXPECT_EQ(std::memcmp(out, "\0\0\0\0abcd\0\0", 10), 0);
    EXPECT_EQ(QX5_readValue(session, v, 1, 0, out, 10), QX5_INVALID_COUNT);
    EXPECT_EQ(content(root, QX5_VID_DATA), bytes({0, 0, 0, 0, 'a', 'b', 'c', 'd', 0, 0}));
}

TEST_F(ValueTest, ReadValueSeesTheLengthPrefix) {
    ASSERT_EQ(QX5_setValue(root, kShortText, "hey", 3), 0);
    QX5_Value* v = QX5_valueHandle(root, kShortText);
    uint8_t out[4] = {};
    // A handle reads the stored form, prefix included, so "hey" is four bytes long here and a read
    // of five fails.
    EXPECT_EQ(QX5_readValue(session, v, 0, 0, out, 4), 0);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), bytes({3, 'h', 'e', 'y'}));
    EXPECT_EQ(QX5_readValue(session, v, 0, 0, out, 5), QX5_INVALID_COUNT);
    EXPECT_EQ(QX5_valueHandle(root, kFixed2), nullptr);
    EXPECT_EQ(error(), QX5_VALUE_NOT_FOUND);
}

TEST_F(ValueTest, DataBlockWithoutItsSizeCannotBeRead) {
    // This stores the data alone, without QX5_VID_DATA_SIZE, which QX5_allocData and
    // QX5_insertData store along with it.
    ASSERT_EQ(QX5_setValue(root, QX5_VID_DATA, "abc", 3), 0);
    EXPECT_EQ(QX5_getValue(root, QX5_VID_DATA, nullptr, 0), 0u);
    EXPECT_EQ(error(), QX5_SIZE_UNKNOWN);
    EXPECT_EQ(QX5_getValueSize(root, QX5_VID_DATA), 0u);
    EXPECT_EQ(error(), QX5_SIZE_UNKNOWN);
}

TEST_F(ValueTest, InsertDataFromMemoryStoresSizeAndBytes) {
    QX5_FileRef ref{};
    ref.flags = QX5_FILE_MEMORY;
    ref.lengthLow = 5;
    char data[] = "12345";
    // data has six bytes with its NUL; lengthLow decides that five are stored.
    ref.target.buffer = data;
    ASSERT_EQ(QX5_insertData(root, &ref, 0, 0), 0);
    EXPECT_EQ(content(root, QX5_VID_DATA), bytes({'1', '2', '3', '4', '5'}));
    EXPECT_EQ(content(root, QX5_VID_DATA_SIZE), bytes({5, 0, 0, 0}));
}

TEST_F(ValueTest, InsertDataFromAFileKeepsARegionUntilSaved) {
    QX5_FileRef ref{};
    ref.flags = QX5_FILE_WIDE_PATH;
    ref.target.widePath = u"/nowhere/block.bin";
    ref.lengthLow = 4096;
    // The full length is 4294967296 + 4096, of which the size calls report 4096.
    ref.lengthHigh = 1;
    ASSERT_EQ(QX5_insertData(root, &ref, 100, 0), 0);
    EXPECT_EQ(QX5_getValueSize(root, QX5_VID_DATA), 4096u) << "the low word of the length";
    // A null pointer with error 0 means that the value exists but has no bytes in memory; a
    // missing value gives QX5_VALUE_NOT_FOUND.
    EXPECT_EQ(QX5_getValuePtr(root, QX5_VID_DATA), nullptr);
    EXPECT_EQ(error(), 0);
    EXPECT_EQ(QX5_getValue(root, QX5_VID_DATA, nullptr, 0), 4096u);

    ref.flags = 0x10;
    EXPECT_EQ(QX5_insertData(root, &ref, 0, 0), QX5_NO_REFERENCE);
    EXPECT_EQ(error(), QX5_NO_REFERENCE);
    EXPECT_EQ(QX5_insertData(root, nullptr, 0, 0), QX5_INVALID_PARAMETER);
}

TEST_F(ValueTest, EqualityAndEquivalence) {
    QX5_Item* legacy = add(root, kTidA);
    QX5_Item* marked = add(root, kTidA);
    QX5_Item* other = add(root, kTidA);
    // equal compares the stored bytes; equivalent also lets a text with the trailing mark match
    // the same text without it.
    struct Case {
        const char* name;
        int vid;
        bool equal;
        bool equivalent;
    };
    // legacy: "abc" and a NUL; marked: "abc", NUL, 0x03; other: "abd" marked.
    for (int vid : {kShortText, kLongText, 2006}) {
        ASSERT_EQ(QX5_setValue(legacy, vid, "abc", 0), 0);
        ASSERT_EQ(QX5_setUtf8(marked, vid, "abc"), 0);
        ASSERT_EQ(QX5_setUtf8(other, vid, "abd"), 0);
    }
    const Case cases[] = {
        {"short text", kShortText, false, true},
        {"long text", kLongText, false, true},
        {"2006 never counts as marked", 2006, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QX5_isValueEqual(c.vid, legacy, marked), c.equal);
        EXPECT_EQ(QX5_isValueEquivalent(c.vid, legacy, marked), c.equivalent);
        EXPECT_EQ(QX5_isValueEquivalent(c.vid, marked, legacy), c.equivalent);
        EXPECT_FALSE(QX5_isValueEquivalent(c.vid, other, legacy));
        EXPECT_TRUE(QX5_isValueEqual(c.vid, marked, marked));
        EXPECT_FALSE(QX5_isValueEqual(kFixed1, marked, marked)) << "missing values are never equal";
    }
    EXPECT_FALSE(QX5_areValuesEqual(legacy, marked));
    EXPECT_FALSE(QX5_areValuesEquivalent(legacy, marked)) << "2006 differs";
    // Once the only differing id is gone from both items, the two equivalent texts are all that is
    // left.
    ASSERT_EQ(QX5_deleteValue(legacy, 2006), 0);
    ASSERT_EQ(QX5_deleteValue(marked, 2006), 0);
    EXPECT_TRUE(QX5_areValuesEquivalent(legacy, marked));
}

TEST_F(ValueTest, ValueOrderDoesNotMatterForAreValuesEqual) {
    QX5_Item* a = add(root, kTidA);
    QX5_Item* b = add(root, kTidA);
    ASSERT_EQ(QX5_setValue(a, kFixed1, "\1", 1), 0);
    ASSERT_EQ(QX5_setValue(a, kFixed2, "\2\2", 2), 0);
    ASSERT_EQ(QX5_setValue(b, kFixed2, "\2\2", 2), 0);
    // b has one of a's two values, with the same bytes; checking b's values alone would miss the
    // difference.
    EXPECT_FALSE(QX5_areValuesEqual(a, b));
    ASSERT_EQ(QX5_setValue(b, kFixed1, "\1", 1), 0);
    EXPECT_TRUE(QX5_areValuesEqual(a, b));
    ASSERT_EQ(QX5_setValue(b, kFixed1, "\3", 1), 0);
    EXPECT_FALSE(QX5_areValuesEqual(a, b));
}

} // namespace
