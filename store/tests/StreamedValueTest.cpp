/*
 * Tests a document whose larger values stay in its file and are read from there on demand. SetUp
 * builds the document in one session, saves it to doc.cvx and opens that file in a second session,
 * doc, with the flag that leaves values in the file. The tests then read, write, move, save and
 * reopen through doc, comparing results with the byte pattern in big. A null value pointer is the
 * sign that a value is still in the file.
 */
#include "store/tests/FileFixture.h"

#include <cstring>

using namespace storetest;

namespace {

// A document with values on both sides of the 4-byte line, opened from its
// file with values left there.
class StreamedValueTest : public FileTest {
protected:
    // Each byte of the data block equals its own offset, so a read from a wrong position shows up
    // as wrong numbers: two bytes read at 98 must be 98 and 99.
    void SetUp() override {
        FileTest::SetUp();
        QX5_Item* item = add(root, kTidA);
        for (size_t i = 0; i < big.size(); ++i)
            big[i] = uint8_t(i);
        ASSERT_EQ(QX5_setValue(item, kShortText, "abc", 3), 0);  // 4 stored bytes
        ASSERT_EQ(QX5_setValue(item, kShortText + 1, "abcd", 4), 0); // 5
        ASSERT_EQ(QX5_setValue(item, kFixed4, "1234", 4), 0);
        ASSERT_EQ(QX5_setValue(item, 1003, "v1.00", 5), 0);
        // The block must get its full size before it is written, since a write that runs past the
        // end of a value is refused rather than growing it.
        ASSERT_EQ(QX5_allocData(item, uint32_t(big.size()), 0), 0);
        ASSERT_EQ(QX5_writeValue(session, QX5_valueHandle(item, QX5_VID_DATA), 0, 0, big.data(),
                                 uint32_t(big.size())), 0);
        add(item, kTidB);
        PathRef file(path("doc.cvx"));
        ASSERT_EQ(QX5_save(session, &file), 0);
        doc = newSession();
        PathRef keep(path("doc.cvx"), QX5_FILE_KEEP_IN_SOURCE);
        ASSERT_EQ(QX5_open(doc, &keep), 0);
        item = QX5_getItem(QX5_getRoot(doc), kTidA, 0);
        ASSERT_NE(item, nullptr);
        docItem = item;
    }

    // Asking for the pointer does not load a streamed value. It returns null and sets the
    // session's last error, so a test that checks the error must do so before its next call.
    bool inMemory(QX5_Item* item, int vid) { return QX5_getValuePtr(item, vid) != nullptr; }

    std::vector<uint8_t> big = std::vector<uint8_t>(100);
    QX5_Session* doc = nullptr;
    QX5_Item* docItem = nullptr;
};

TEST_F(StreamedValueTest, OnlyValuesOfMoreThanFourBytesStayInTheFile) {
    EXPECT_TRUE(QX5_isStreamed(doc));
    EXPECT_TRUE(inMemory(docItem, kShortText));
    EXPECT_TRUE(inMemory(docItem, kFixed4));
    EXPECT_TRUE(inMemory(docItem, QX5_VID_DATA_SIZE));
    for (int vid : {kShortText + 1, 1003, int(QX5_VID_DATA)}) {
        SCOPED_TRACE(vid);
        EXPECT_FALSE(inMemory(docItem, vid));
        EXPECT_EQ(QX5_lastError(doc), QX5_VALUE_STREAMED);
    }
    // Reading them still works, and leaves them in the file.
    EXPECT_EQ(utf8(docItem, kShortText + 1), "abcd");
    EXPECT_EQ(content(docItem, QX5_VID_DATA), big);
    EXPECT_FALSE(inMemory(docItem, QX5_VID_DATA));

    // Without the flag everything comes into memory and the file is let go.
    QX5_Session* all = newSession();
    PathRef file(path("doc.cvx"));
    ASSERT_EQ(QX5_open(all, &file), 0);
    EXPECT_FALSE(QX5_isStreamed(all));
    EXPECT_TRUE(inMemory(QX5_getItem(QX5_getRoot(all), kTidA, 0), QX5_VID_DATA));
}

TEST_F(StreamedValueTest, ReadValueChecksItsRange) {
    QX5_Value* text = QX5_valueHandle(docItem, kShortText + 1);
    uint8_t out[8] = {};
    EXPECT_EQ(QX5_readValue(doc, text, 0, 0, out, 5), 0);
    // Offsets and counts here cover the stored bytes, so the length prefix 4 comes before the text
    // and the whole value is 5 bytes.
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), bytes({4, 'a', 'b', 'c', 'd'}));
    std::memset(out, 0xEE, sizeof out);
    // Offset 1 plus 5 bytes ends at 6, one past the value. The 0xEE filling shows that a refused
    // read leaves the buffer untouched instead of delivering the part that exists.
    EXPECT_EQ(QX5_readValue(doc, text, 1, 0, out, 5), QX5_INVALID_COUNT);
    EXPECT_EQ(out[0], 0xEE);
    QX5_Value* data = QX5_valueHandle(docItem, QX5_VID_DATA);
    // 98 + 2 is exactly 100, the size of the block, so a read that ends on the last byte must
    // pass.
    EXPECT_EQ(QX5_readValue(doc, data, 98, 0, out, 2), 0);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 2), bytes({98, 99}));
}

TEST_F(StreamedValueTest, WritingPartOfAStreamedValueKeepsTheRest) {
    QX5_Value* data = QX5_valueHandle(docItem, QX5_VID_DATA);
    // Writing two bytes brings the whole block into memory, because the file's copy no longer
    // matches the value. The other 98 bytes must come from the file first.
    ASSERT_EQ(QX5_writeValue(doc, data, 50, 0, "\xAA\xBB", 2), 0);
    EXPECT_TRUE(inMemory(docItem, QX5_VID_DATA));
    std::vector<uint8_t> expected = big;
    expected[50] = 0xAA;
    expected[51] = 0xBB;
    EXPECT_EQ(content(docItem, QX5_VID_DATA), expected);
    // 99 + 2 is 101, one byte beyond the block, even though the first of the two bytes would fit.
    EXPECT_EQ(QX5_writeValue(doc, data, 99, 0, "\x01\x02", 2), QX5_INSUFFICIENT_BUFFER);
}

TEST_F(StreamedValueTest, MovingToMemory) {
    ASSERT_EQ(QX5_moveItemToRam(docItem), 0);
    EXPECT_EQ(QX5_lastError(doc), 0);
    EXPECT_TRUE(inMemory(docItem, QX5_VID_DATA));
    // Moving a single item leaves the session streamed, even though that item's values are now in
    // memory. Moving the whole session is what ends streaming, as the second half shows.
    EXPECT_TRUE(QX5_isStreamed(doc));

    // A detached item's values come along when the whole session moves.
    QX5_Session* other = newSession();
    PathRef keep(path("doc.cvx"), QX5_FILE_KEEP_IN_SOURCE);
    ASSERT_EQ(QX5_open(other, &keep), 0);
    QX5_Item* item = QX5_getItem(QX5_getRoot(other), kTidA, 0);
    // Once detached, the item is no longer reached from the root, so a move that walked just the
    // tree would miss its values. Removing the file before the item is restored makes such a miss
    // visible.
    ASSERT_EQ(QX5_detachItem(item), 0);
    ASSERT_EQ(QX5_moveToRam(other), 0);
    EXPECT_FALSE(QX5_isStreamed(other));
    std::filesystem::remove(path("doc.cvx"));
    ASSERT_EQ(QX5_restoreItem(item), 0);
    EXPECT_EQ(content(item, QX5_VID_DATA), big);
}

TEST_F(StreamedValueTest, ReadStreamsHaveTheirOwnCursor) {
    // A session that is not streamed gets no read stream: this one built its values in memory.
    EXPECT_EQ(QX5_createStream(session), nullptr);
    QX5_Stream* stream = QX5_createStream(doc);
    ASSERT_NE(stream, nullptr);
    QX5_Value* data = QX5_valueHandle(docItem, QX5_VID_DATA);
    uint8_t out[4];
    EXPECT_EQ(QX5_readStream(stream, data, 10, 0, out, 4), 0);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), bytes({10, 11, 12, 13}));
    // The third and fourth arguments are the low and high halves of a 64-bit offset. A high half
    // of 1 means 4294967306, far past the block; ignoring it would read at 10 and succeed.
    EXPECT_EQ(QX5_readStream(stream, data, 10, 1, out, 4), QX5_INVALID_COUNT);
    EXPECT_EQ(QX5_lastError(doc), QX5_INVALID_COUNT);
    // In 32 bits, 0xFFFFFFFE + 4 wraps round to 2, which would look like a valid end, so the range
    // check must not overflow.
    EXPECT_EQ(QX5_readStream(stream, data, 0xFFFFFFFE, 0, out, 4), QX5_INVALID_COUNT);
    QX5_destroyStream(stream);
    // Streams left open are closed with their session.
    ASSERT_NE(QX5_createStream(doc), nullptr);
}

TEST_F(StreamedValueTest, SavingOverItsOwnFileKeepsStreamingFromTheNewOne) {
    // The stream is opened before the save and read after it, so it has to follow the session to
    // the new file and the new offsets.
    QX5_Stream* stream = QX5_createStream(doc);
    ASSERT_NE(stream, nullptr);
    // Grow the document in front of the data block, so every offset moves.
    QX5_Item* first = QX5_getItem(QX5_getRoot(doc), kTidA, 0);
    ASSERT_EQ(QX5_setUtf8(first, kLongText, std::string(1000, 'n').c_str()), 0);
    ASSERT_EQ(QX5_appendItems(QX5_getRoot(doc), kTidC, 3), 0);
    PathRef same(path("doc.cvx"));
    ASSERT_EQ(QX5_save(doc, &same), 0);
    EXPECT_TRUE(QX5_isStreamed(doc));
    EXPECT_FALSE(inMemory(docItem, QX5_VID_DATA));
    EXPECT_EQ(content(docItem, QX5_VID_DATA), big);
    EXPECT_EQ(utf8(docItem, kShortText + 1), "abcd");
    uint8_t out[2];
    EXPECT_EQ(QX5_readStream(stream, QX5_valueHandle(docItem, QX5_VID_DATA), 60, 0, out, 2), 0);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 2), bytes({60, 61}));
    // A finished save must leave nothing behind in the temporary folder.
    EXPECT_TRUE(std::filesystem::is_empty(folder + "/tmp"));

    QX5_Session* check = newSession();
    ASSERT_EQ(QX5_open(check, &same), 0);
    // This session holds its values in memory while doc streams them, so equal hashes also show
    // that the hash does not depend on where a value lies.
    EXPECT_EQ(QX5_getRootHash(check), QX5_getRootHash(doc));
}

TEST_F(StreamedValueTest, SavingPartOfTheTreeOverItsOwnFileKeepsTheRestReadable) {
    // Only the child is written; the data block is not in the new file.
    QX5_Item* child = QX5_getItem(docItem, kTidB, 0);
    // Detaching keeps docItem usable while it is out of the tree. Its values are neither under the
    // saved root nor reachable from the session's root, yet they must survive the replacement of
    // the file they are read from.
    ASSERT_EQ(QX5_detachItem(QX5_getItem(QX5_getRoot(doc), kTidA, 0)), 0);
    PathRef same(path("doc.cvx"));
    same.ref.rootItem = child;
    ASSERT_EQ(QX5_save(doc, &same), 0);
    ASSERT_EQ(QX5_restoreItem(docItem), 0);
    EXPECT_EQ(content(docItem, QX5_VID_DATA), big);
    EXPECT_EQ(utf8(docItem, kShortText + 1), "abcd");
}

TEST_F(StreamedValueTest, ReopeningAfterTheFileWentAwayFailsCleanly) {
    std::filesystem::remove(path("doc.cvx"));
    // The open file is still readable here; a failed open keeps it.
    PathRef gone(path("doc.cvx"), QX5_FILE_KEEP_IN_SOURCE);
    // The old document must not be dropped until the new file has been found, since docItem is
    // read again right after the failure.
    EXPECT_EQ(QX5_open(doc, &gone), QX5_FILE_NOT_FOUND);
    EXPECT_EQ(content(docItem, QX5_VID_DATA), big);
}

// A document saved into the middle of a larger file opens from its region:
// the same values, streamed values read from where they lie in the larger
// file, and a region that is not all in the file or malformed is refused
// with the session's document kept.
TEST_F(StreamedValueTest, ADocumentInsideALargerFileOpensFromItsRegion) {
    const std::vector<uint8_t> document = readFile(path("doc.cvx"));
    std::vector<uint8_t> outer(1000, 0x5A);
    outer.insert(outer.end(), document.begin(), document.end());
    outer.insert(outer.end(), 333, 0xA5);
    writeFile(path("outer.bin"), outer);
    // Packs offset and length as two 64-bit numbers, lowest byte first, 16 bytes in all. An offset
    // of 1000, or 0x3E8, starts with E8 03 followed by six zero bytes.
    const auto region = [](uint64_t offset, uint64_t length) {
        std::vector<uint8_t> words(16);
        for (int i = 0; i < 8; ++i) {
            words[size_t(i)] = uint8_t(offset >> (8 * i));
            words[size_t(8 + i)] = uint8_t(length >> (8 * i));
        }
        return words;
    };
    // The option and its list are locals that the reference merely points to, so they have to live
    // until QX5_open returns. The size comes from the vector, which lets a case pass an option
    // that is too short.
    const auto open = [&](QX5_Session* s, uint32_t flags, const std::vector<uint8_t>& words) {
        PathRef ref(path("outer.bin"), flags);
        const QX5_FileOption option{QX5_OPTION_REGION, uint32_t(words.size()), words.data()};
        const QX5_FileOptionList list{1, &option};
        ref.ref.options = &list;
        return QX5_open(s, &ref.ref);
    };
    for (const uint32_t flags : {0u, uint32_t(QX5_FILE_KEEP_IN_SOURCE)}) {
        SCOPED_TRACE(flags);
        // A region that cuts the document fails as the cut document alone does.
        writeFile(path("cut.cvx"), std::vector<uint8_t>(document.begin(), document.end() - 10));
        PathRef cutAlone(path("cut.cvx"), flags);
        // The code for a cut document is taken from a real open rather than fixed here, so the
        // region case below is held to the same result.
        const int cutCode = QX5_open(newSession(), &cutAlone);
        EXPECT_NE(cutCode, 0);
        QX5_Session* inner = newSession();
        ASSERT_EQ(open(inner, flags, region(1000, document.size())), 0);
        EXPECT_EQ(QX5_isStreamed(inner), flags != 0);
        QX5_Item* item = QX5_getItem(QX5_getRoot(inner), kTidA, 0);
        ASSERT_NE(item, nullptr);
        EXPECT_NE(QX5_getItem(item, kTidB, 0), nullptr);
        EXPECT_EQ(utf8(item, kShortText + 1), "abcd");
        EXPECT_EQ(content(item, QX5_VID_DATA), big);
        if (flags) {
            QX5_Stream* stream = QX5_createStream(inner);
            ASSERT_NE(stream, nullptr);
            uint8_t out[4];
            // 96 + 4 ends on the block's last byte. The values match only if the region's start,
            // 1000, is added to the position inside the document.
            EXPECT_EQ(QX5_readStream(stream, QX5_valueHandle(item, QX5_VID_DATA), 96, 0, out, 4), 0);
            EXPECT_EQ(std::vector<uint8_t>(out, out + 4), bytes({96, 97, 98, 99}));
            QX5_destroyStream(stream);
        }
        // A save copies the streamed values out of the larger file.
        PathRef copy(path("copy.cvx"));
        ASSERT_EQ(QX5_save(inner, &copy), 0);
        QX5_Session* again = newSession();
        ASSERT_EQ(QX5_open(again, &copy), 0);
        EXPECT_EQ(content(QX5_getItem(QX5_getRoot(again), kTidA, 0), QX5_VID_DATA), big);

        struct Bad {
            const char* name;
            std::vector<uint8_t> words;
            int code;
        };
        // Behind the document lie 333 bytes, so a length of 334 more than its size ends one byte
        // past the file. An offset beyond the end is refused even with length 0. The largest
        // offset plus 2 wraps to 1, which a plain sum would accept. The prefix lies wholly in the
        // file but holds no document, so it fails on its type instead.
        const Bad bad[] = {
            {"past the end", region(1000, document.size() + 334), QX5_FILE_ERROR},
            {"offset past the end", region(outer.size() + 1, 0), QX5_FILE_ERROR},
            {"offset and length wrapping round", region(~uint64_t(0), 2), QX5_FILE_ERROR},
            {"the prefix", region(0, 1000), QX5_UNKNOWN_FILE_TYPE},
            {"cut document", region(1000, document.size() - 10), cutCode},
            {"short option", std::vector<uint8_t>(8), QX5_INVALID_PARAMETER},
        };
        for (const Bad& b : bad) {
            SCOPED_TRACE(b.name);
            EXPECT_EQ(open(inner, flags, b.words), b.code);
            // item was fetched before these failed opens and is read again after each one, so a
            // refusal must leave both the document and pointers into it intact.
            EXPECT_EQ(content(item, QX5_VID_DATA), big);
        }
    }
}

} // namespace
