/*
 * Checks the plain file format byte by byte, and what saving and opening do with good, damaged and
 * unusual input. Tests build a tree through the C calls or write the file bytes out by hand, pass
 * them through a save or an open, and compare bytes, sizes, values or tree hashes, often in a
 * second session. A block is a four-byte size of the body that follows, then group and value
 * entries with two-byte ids, a zero id as the end mark, and the blocks of the children; numbers
 * are little-endian. A failed open must leave the session's tree as it was.
 */
#include "store/tests/FileFixture.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace storetest;

namespace {

using FileFormatTest = FileTest;

std::vector<uint8_t> signature() {
    const char* text = "CORVANE v1.00 file\x1A";
    // Nineteen bytes: eighteen of text and the 0x1A that closes them; the literal's own terminator
    // is left out.
    return std::vector<uint8_t>(text, text + 19);
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(FileFormatTest, EmptyDocumentIsSignatureAndAnEmptyRootBlock) {
    PathRef file(path("empty.cvx"));
    // Signature 19, size word 4 and end mark 2 make 25; the size word holds 2 because it does not
    // count itself.
    EXPECT_EQ(QX5_saveSize(session, &file), 25u);
    ASSERT_EQ(QX5_save(session, &file), 0);
    EXPECT_EQ(readFile(path("empty.cvx")), signature() + bytes({2, 0, 0, 0, 0, 0}));

    PathRef bare(path("bare.cvx"), QX5_FILE_NO_SIGNATURE);
    EXPECT_EQ(QX5_saveSize(session, &bare), 6u);
    ASSERT_EQ(QX5_save(session, &bare), 0);
    EXPECT_EQ(readFile(path("bare.cvx")), bytes({2, 0, 0, 0, 0, 0}));
}

TEST_F(FileFormatTest, SmallTreeIsWrittenByteForByte) {
    // Root: one value and one group; the child: a short text.
    ASSERT_EQ(QX5_setValue(root, kFixed4, "abcd", 4), 0);
    QX5_Item* child = add(root, kTidA);
    ASSERT_EQ(QX5_setValue(child, kShortText, "hi", 2), 0);
    // The root's 23 bytes are 4 for the group entry, 6 for the value, 2 for the end mark and 11
    // for the child's block, which is its size word and 7 bytes of body. The child's own 7 are id
    // 2, length 1, text 2 and end mark 2. The group entry comes first although the value was set
    // before the child was added.
    std::vector<uint8_t> expected = signature() + bytes({
        0x17, 0, 0, 0,                      // root body: 23 bytes
        0xC8, 0, 1, 0,                      // group 200 with one item
        0x10, 0x27, 'a', 'b', 'c', 'd',     // value 10000
        0, 0,                               // end of the root's entries
        7, 0, 0, 0,                         // child body: 7 bytes
        0xD0, 0x07, 2, 'h', 'i',            // value 2000, length-prefixed
        0, 0,
    });
    PathRef file(path("small.cvx"));
    EXPECT_EQ(QX5_saveSize(session, &file), expected.size());
    ASSERT_EQ(QX5_save(session, &file), 0);
    EXPECT_EQ(readFile(path("small.cvx")), expected);

    QX5_BlockInfo info;
    ASSERT_EQ(QX5_getBlockInfo(root, &info), 0);
    EXPECT_EQ(info.bodySize, 23u);
    EXPECT_EQ(info.blockSize, 27u);

    // Read back, the child knows where its block was.
    QX5_Session* other = newSession();
    ASSERT_EQ(QX5_open(other, &file), 0);
    QX5_Item* readChild = QX5_getItem(QX5_getRoot(other), kTidA, 0);
    ASSERT_EQ(QX5_getBlockInfo(readChild, &info), 0);
    // The position is that of the child's body, after its size word: the root's body starts at 23
    // and ends at 46, and the child's 7 bytes are its last, so 39.
    EXPECT_EQ(info.filePosition, 19u + 4 + 23 - 7);
    EXPECT_EQ(info.storedBlockSize, 7u);
    EXPECT_EQ(info.bodySize, 7u);
}

// Documents, the files their values lie in, and the temporary folder, all
// named in the users' own letters.
TEST_F(FileFormatTest, FilesNamedBeyondAsciiSaveOpenAndKeepTheirValuesInPlace) {
    // The literal is split because a hex escape takes in the hex digits that follow it, and the b
    // of the next word is one.
    const std::string folderName = "\xC3\x9C" "bung \xC3\xB8";
    std::filesystem::create_directories(path(folderName + "/tmp \xC3\xA9"));
    const std::u16string tempDir = wide(path(folderName + "/tmp \xC3\xA9"));
    QX5_setGlobalTempDir(tempDir.c_str());
    const std::string regionBytes = "....region of a file....";
    const std::string regionFile = path(folderName + "/zweite-\xC3\x9F\xE6\x97\xA5\xE6\x9C\xAC.bin");
    writeFile(regionFile, std::vector<uint8_t>(regionBytes.begin(), regionBytes.end()));
    QX5_Item* a = add(root, kTidA);
    ASSERT_EQ(QX5_setUtf8(a, kShortText, "caf\xC3\xA9"), 0);
    PathRef region(regionFile);
    region.ref.lengthLow = 6;
    // Six bytes from offset 4 of the region file, past the four dots: "region".
    ASSERT_EQ(QX5_insertData(a, &region, 4, 0), 0);

    for (uint32_t flags : {0u, uint32_t(QX5_FILE_KEEP_IN_SOURCE)}) {
        SCOPED_TRACE(flags);
        // The flag value in the name gives each round a file of its own.
        const std::string name = path(folderName + "/kalibrierung-\xC3\xA9" + std::to_string(flags) + ".cvx");
        PathRef file(name, flags);
        ASSERT_EQ(QX5_save(session, &file), 0);
        ASSERT_FALSE(readFile(name).empty());
        QX5_Session* other = newSession();
        ASSERT_EQ(QX5_open(other, &file), 0);
        QX5_Item* read = QX5_getItem(QX5_getRoot(other), kTidA, 0);
        ASSERT_TRUE(read);
        EXPECT_EQ(utf8(read, kShortText), "caf\xC3\xA9");
        EXPECT_EQ(content(read, QX5_VID_DATA), bytes({'r', 'e', 'g', 'i', 'o', 'n'}));
        releaseOthers();
    }
}

TEST_F(FileFormatTest, EveryValueKindRoundTrips) {
    std::vector<uint8_t> data(5000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7 + 3);
    std::string regionBytes = "....region of a file....";
    writeFile(path("region.bin"), std::vector<uint8_t>(regionBytes.begin(), regionBytes.end()));

    QX5_Item* a = add(root, kTidA);
    QX5_Item* b = add(a, kTidB);
    QX5_Item* c = add(root, kTidC);
    ASSERT_EQ(QX5_setValue(a, kFixed1, "\x81", 1), 0);
    ASSERT_EQ(QX5_setValue(a, kFixed2, "\x01\x02", 2), 0);
    ASSERT_EQ(QX5_setValue(a, kFixed4, "\xff\xfe\xfd\xfc", 4), 0);
    ASSERT_EQ(QX5_setValue(a, kFixed8, "12345678", 8), 0);
    ASSERT_EQ(QX5_setValue(a, 1028, "xyz", 3), 0);   // 3 bytes
    ASSERT_EQ(QX5_setValue(a, 1003, "1.00\0", 5), 0); // the version text
    ASSERT_EQ(QX5_setValue(a, kEmptyVid, "", 0), 0);
    ASSERT_EQ(QX5_setUtf8(a, kShortText, "short text \xC3\xA9"), 0);
    ASSERT_EQ(QX5_setValue(a, kShortText + 1, "legacy", 0), 0);
    std::string longText(3000, 'L');
    ASSERT_EQ(QX5_setUtf8(b, kLongText, longText.c_str()), 0);
    QX5_FileRef memory{};
    memory.flags = QX5_FILE_MEMORY;
    memory.target.buffer = data.data();
    memory.lengthLow = uint32_t(data.size());
    ASSERT_EQ(QX5_insertData(b, &memory, 0, 0), 0);
    PathRef region(path("region.bin"));
    region.ref.lengthLow = 6;
    ASSERT_EQ(QX5_insertData(c, &region, 4, 0), 0);

    for (uint32_t flags : {0u, uint32_t(QX5_FILE_KEEP_IN_SOURCE)}) {
        SCOPED_TRACE(flags);
        PathRef file(path("kinds.cvx"), flags);
        ASSERT_EQ(QX5_save(session, &file), 0);
        QX5_Session* other = newSession();
        ASSERT_EQ(QX5_open(other, &file), 0);
        QX5_Item* ra = QX5_getItem(QX5_getRoot(other), kTidA, 0);
        QX5_Item* rb = QX5_getItem(ra, kTidB, 0);
        QX5_Item* rc = QX5_getItem(QX5_getRoot(other), kTidC, 0);
        ASSERT_TRUE(ra && rb && rc);
        EXPECT_TRUE(QX5_areValuesEqual(a, ra));
        EXPECT_TRUE(QX5_areValuesEqual(b, rb));
        EXPECT_EQ(valueList(ra), valueList(a));
        EXPECT_EQ(utf8(ra, kShortText), "short text \xC3\xA9");
        EXPECT_EQ(utf8(rb, kLongText), longText);
        EXPECT_EQ(content(rb, QX5_VID_DATA), data);
        EXPECT_EQ(content(rc, QX5_VID_DATA), bytes({'r', 'e', 'g', 'i', 'o', 'n'}));
        EXPECT_EQ(QX5_getTreeHash(ra), QX5_getTreeHash(a));
        EXPECT_EQ(QX5_isStreamed(other), flags != 0);
        // The next round overwrites kinds.cvx, so the sessions that opened it are let go first.
        releaseOthers();
    }
}

// Data blocks of several megabytes, held in memory, in a region of another
// file and left in the session's file, are copied and written in large
// pieces: each reads back byte for byte from plain and enciphered files,
// and a document saved from its streamed values again.
TEST_F(FileFormatTest, LargeDataBlocksRoundTripInEveryForm) {
    // 2,621,443 bytes. The odd length means that copying in pieces of an even size leaves a short
    // last piece, which must not be lost or padded.
    std::vector<uint8_t> data((5u << 19) + 3);
    // The shifted term changes the pattern every 64 KiB. Without it the bytes would repeat every
    // 256, and pieces put back in the wrong order or twice would go unnoticed.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 29 + (i >> 16));
    std::vector<uint8_t> source((3u << 19) + 11);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i * 13 + 7 + (i >> 20));
    writeFile(path("large-region.bin"), source);
    // Leaves out 5 bytes at the front and 4 at the back, so a read that ignores the start or runs
    // to the end of the file gives the wrong bytes.
    const uint64_t start = 5, length = source.size() - 9;
    const std::vector<uint8_t> regionBytes(source.begin() + start, source.begin() + start + length);

    QX5_Item* a = add(root, kTidA);
    QX5_Item* c = add(root, kTidC);
    ASSERT_EQ(QX5_setUtf8(a, kShortText, "before"), 0);
    QX5_FileRef memory{};
    memory.flags = QX5_FILE_MEMORY;
    memory.target.buffer = data.data();
    memory.lengthLow = uint32_t(data.size());
    ASSERT_EQ(QX5_insertData(a, &memory, 0, 0), 0);
    PathRef region(path("large-region.bin"));
    region.ref.lengthLow = uint32_t(length);
    ASSERT_EQ(QX5_insertData(c, &region, start, 0), 0);

    for (const bool enciphered : {false, true}) {
        SCOPED_TRACE(enciphered);
        PathRef file(path("large.cvx"));
        if (enciphered)
            file.encipher(true).password("pw");
        // Both rounds of the outer loop write the same file; the sessions that opened it in the
        // first were released at the end of the inner loop.
        ASSERT_EQ(QX5_save(session, &file), 0);
        EXPECT_EQ(QX5_saveSize(session, &file), readFile(path("large.cvx")).size());
        for (uint32_t flags : {0u, uint32_t(QX5_FILE_KEEP_IN_SOURCE)}) {
            SCOPED_TRACE(flags);
            PathRef again(path("large.cvx"), flags);
            if (enciphered)
                again.password("pw");
            QX5_Session* other = newSession();
            ASSERT_EQ(QX5_open(other, &again), 0);
            QX5_Item* ra = QX5_getItem(QX5_getRoot(other), kTidA, 0);
            QX5_Item* rc = QX5_getItem(QX5_getRoot(other), kTidC, 0);
            ASSERT_TRUE(ra && rc);
            EXPECT_EQ(utf8(ra, kShortText), "before");
            EXPECT_TRUE(content(ra, QX5_VID_DATA) == data);
            EXPECT_TRUE(content(rc, QX5_VID_DATA) == regionBytes);
            // Saved on from the values as the open left them (enciphered
            // again when it was opened so).
            PathRef copy(path("large-copy.cvx"));
            ASSERT_EQ(QX5_save(other, &copy), 0);
            PathRef reopen(path("large-copy.cvx"));
            if (enciphered)
                reopen.password("pw");
            QX5_Session* third = newSession();
            ASSERT_EQ(QX5_open(third, &reopen), 0);
            EXPECT_TRUE(content(QX5_getItem(QX5_getRoot(third), kTidA, 0), QX5_VID_DATA) == data);
            EXPECT_TRUE(content(QX5_getItem(QX5_getRoot(third), kTidC, 0), QX5_VID_DATA) == regionBytes);
            releaseOthers();
        }
    }
}

TEST_F(FileFormatTest, SignatureIsRecognisedInAnyLetterCase) {
    std::vector<uint8_t> file = saveToMemory(session);
    // Set after the save, so the empty value list checked below shows that the open replaced the
    // tree rather than left it alone.
    ASSERT_EQ(QX5_setValue(root, kFixed1, "x", 1), 0);
    for (int i = 0; i < 18; ++i)
        file[size_t(i)] = uint8_t(std::tolower(file[size_t(i)]));
    EXPECT_EQ(openMemory(session, file), 0);
    EXPECT_EQ(QX5_getValueList(QX5_getRoot(session), nullptr, 0), 0);
    EXPECT_EQ(QX5_fileType(session), 0);
}

TEST_F(FileFormatTest, DataBlockBeforeItsSizeReadsAsEmpty) {
    // Body: 1063 (no size yet: empty), then 1066 = 3, then the end.
    std::vector<uint8_t> file = signature() + bytes({10, 0, 0, 0, 0x27, 0x04, 0x2A, 0x04, 3, 0, 0, 0, 0, 0});
    ASSERT_EQ(openMemory(session, file), 0);
    QX5_Item* r = QX5_getRoot(session);
    EXPECT_EQ(valueList(r), (std::vector<uint16_t>{QX5_VID_DATA, QX5_VID_DATA_SIZE}));
    // No stored byte to read: the block is empty.
    uint8_t byte;
    // Asking for one byte of an empty block is an error, asking for none is not.
    EXPECT_EQ(QX5_readValue(session, QX5_valueHandle(r, QX5_VID_DATA), 0, 0, &byte, 1), QX5_INVALID_COUNT);
    EXPECT_EQ(QX5_readValue(session, QX5_valueHandle(r, QX5_VID_DATA), 0, 0, &byte, 0), 0);
}

TEST_F(FileFormatTest, DataBlockIsAlwaysWrittenWhereAReaderFindsIt) {
    // Set in the "wrong" order and with a size that disagrees with the block:
    // the file still reads back, with the block as the size value says.
    QX5_Item* item = add(root, kTidA);
    ASSERT_EQ(QX5_setValue(item, QX5_VID_DATA, "abcdefgh", 8), 0);
    uint32_t size = 5;
    // With a size of 5 just the first five bytes may go into the file; if all eight did, a reader
    // would take "fgh" for the next entry.
    ASSERT_EQ(QX5_setValue(item, QX5_VID_DATA_SIZE, &size, 4), 0);
    ASSERT_EQ(QX5_setValue(item, kFixed1, "z", 1), 0);
    std::vector<uint8_t> file = saveToMemory(session);
    QX5_Session* other = newSession();
    ASSERT_EQ(openMemory(other, file), 0);
    QX5_Item* back = QX5_getItem(QX5_getRoot(other), kTidA, 0);
    EXPECT_EQ(content(back, QX5_VID_DATA), bytes({'a', 'b', 'c', 'd', 'e'}));
    EXPECT_EQ(content(back, kFixed1), bytes({'z'}));
}

TEST_F(FileFormatTest, TruncatedFileFailsAndLeavesTheTreeAsItWas) {
    QX5_Item* item = add(root, kTidA);
    ASSERT_EQ(QX5_setUtf8(item, kShortText, "a document worth keeping"), 0);
    std::vector<uint8_t> whole = saveToMemory(session);
    uint64_t before = QX5_getRootHash(session);
    // Every cut, from inside the signature to one byte short.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::vector<uint8_t> part(whole.begin(), whole.begin() + long(cut));
        // An empty vector may have a null data pointer; the reserve gives the cut at 0 a real
        // address with length zero.
        part.reserve(1);
        // A cut inside the signature also counts as a file error and not as an unknown file type.
        EXPECT_EQ(openMemory(session, part), QX5_FILE_ERROR);
        EXPECT_EQ(QX5_lastError(session), QX5_FILE_ERROR);
        EXPECT_EQ(QX5_getRootHash(session), before);
    }
    // A later save still writes the whole document.
    EXPECT_EQ(saveToMemory(session), whole);
}

TEST_F(FileFormatTest, TruncatedFileOnDiskFailsWithFileError) {
    QX5_Item* item = add(root, kTidA);
    ASSERT_EQ(QX5_setUtf8(item, kLongText, std::string(500, 'x').c_str()), 0);
    PathRef file(path("cut.cvx"));
    ASSERT_EQ(QX5_save(session, &file), 0);
    std::vector<uint8_t> bytes = readFile(path("cut.cvx"));
    // The last 100 bytes are the end mark and part of the 500-character text, so the cut falls
    // inside a value. Even when values are to stay in the file, the open itself has to notice
    // this, not a later read.
    bytes.erase(bytes.end() - 100, bytes.end());
    writeFile(path("cut.cvx"), bytes);
    QX5_Session* other = newSession();
    for (uint32_t flags : {0u, uint32_t(QX5_FILE_KEEP_IN_SOURCE)}) {
        PathRef again(path("cut.cvx"), flags);
        EXPECT_EQ(QX5_open(other, &again), QX5_FILE_ERROR);
        EXPECT_EQ(QX5_getItemCount(QX5_getRoot(other), kTidA), 0);
        EXPECT_FALSE(QX5_isStreamed(other));
    }
}

TEST_F(FileFormatTest, RefusesBadReferences) {
    ASSERT_EQ(QX5_setValue(root, kFixed1, "k", 1), 0);
    PathRef highFlag(path("x.cvx"), 0x40);
    PathRef withItem(path("x.cvx"));
    // A root item is accepted for a save, where it selects the subtree to write, and refused for
    // an open.
    withItem.ref.rootItem = root;
    // No flag says whether the target is memory or a path.
    QX5_FileRef noKind{};
    struct Case {
        const char* name;
        const QX5_FileRef* ref;
        bool open;
    } cases[] = {
        {"flag 0x40 on open", &highFlag, true},
        {"flag 0x40 on save", &highFlag, false},
        {"item on open", &withItem, true},
        {"no kind on open", &noKind, true},
        {"no kind on save", &noKind, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.open ? QX5_open(session, c.ref) : QX5_save(session, c.ref), QX5_INVALID_PARAMETER);
        EXPECT_EQ(content(root, kFixed1), bytes({'k'}));
    }
    EXPECT_FALSE(std::filesystem::exists(path("x.cvx")));
}

TEST_F(FileFormatTest, FileErrorsMapToTheirCodes) {
    PathRef missing(path("missing.cvx"));
    EXPECT_EQ(QX5_open(session, &missing), QX5_FILE_NOT_FOUND);
    PathRef folderTarget(folder);
    EXPECT_EQ(QX5_save(session, &folderTarget), QX5_FILE_ERROR);
    // Forty bytes are more than a signature takes, so the open fails on their content and not on
    // their length. The session then reports file type 20, though nothing was loaded.
    std::vector<uint8_t> unknown(40, 'z');
    EXPECT_EQ(openMemory(session, unknown), QX5_UNKNOWN_FILE_TYPE);
    EXPECT_EQ(QX5_fileType(session), 20);
}

TEST_F(FileFormatTest, MemoryTargetTooSmallFails) {
    ASSERT_EQ(QX5_setUtf8(root, kShortText, "some text"), 0);
    QX5_FileRef ref{};
    ref.flags = QX5_FILE_MEMORY;
    // One byte less than the document needs, so the save must stop at the end of the buffer and
    // report an error.
    std::vector<uint8_t> buffer(size_t(QX5_saveSize(session, &ref)) - 1);
    ref.target.buffer = buffer.data();
    ref.lengthLow = uint32_t(buffer.size());
    EXPECT_EQ(QX5_save(session, &ref), QX5_FILE_ERROR);
}

TEST_F(FileFormatTest, SavesAnItemAsTheRoot) {
    QX5_Item* item = add(root, kTidA);
    ASSERT_EQ(QX5_setValue(item, kFixed2, "ab", 2), 0);
    add(item, kTidB);
    QX5_FileRef ref{};
    ref.flags = QX5_FILE_MEMORY;
    // The size query and the save both start from this item, so it has to be set before the buffer
    // is sized.
    ref.rootItem = item;
    std::vector<uint8_t> out(size_t(QX5_saveSize(session, &ref)));
    ref.target.buffer = out.data();
    ref.lengthLow = uint32_t(out.size());
    ASSERT_EQ(QX5_save(session, &ref), 0);
    QX5_Session* other = newSession();
    ASSERT_EQ(openMemory(other, out), 0);
    QX5_Item* r = QX5_getRoot(other);
    EXPECT_EQ(content(r, kFixed2), bytes({'a', 'b'}));
    EXPECT_EQ(QX5_getItemCount(r, kTidB), 1);
    EXPECT_EQ(QX5_getTreeHash(r), QX5_getTreeHash(item));
}

TEST_F(FileFormatTest, RejectsRepeatedGroupsAndValuesInABlock) {
    // The body sizes are right, 4 + 4 + 2 = 10 and 3 + 3 + 2 = 8, and the groups are empty, so the
    // repeated ids 200 and 6000 are the one thing to refuse.
    std::vector<uint8_t> twoGroups = signature() + bytes({10, 0, 0, 0, 0xC8, 0, 0, 0, 0xC8, 0, 0, 0, 0, 0});
    std::vector<uint8_t> twoValues = signature() + bytes({8, 0, 0, 0, 0x70, 0x17, 1, 0x70, 0x17, 2, 0, 0});
    EXPECT_EQ(openMemory(session, twoGroups), QX5_FILE_ERROR);
    EXPECT_EQ(openMemory(session, twoValues), QX5_FILE_ERROR);
}

// In the first file 2 bytes follow the data id, against the 4,294,967,295 its size value
// announces; in the second nothing follows the end mark, where 65,535 child blocks should be.
TEST_F(FileFormatTest, HostileSizesDoNotAllocate) {
    // A data size of 4 GiB, and a group of 65535 items, in a tiny file.
    std::vector<uint8_t> hugeData = signature() + bytes({0, 0, 0, 0, 0x2A, 0x04, 0xFF, 0xFF, 0xFF, 0xFF,
                                                         0x27, 0x04, 0, 0});
    std::vector<uint8_t> manyItems = signature() + bytes({0, 0, 0, 0, 0xC8, 0, 0xFF, 0xFF, 0, 0});
    EXPECT_EQ(openMemory(session, hugeData), QX5_FILE_ERROR);
    EXPECT_EQ(openMemory(session, manyItems), QX5_FILE_ERROR);
}

// One item block: the body size, the entries, the end mark, then the blocks
// of the children in group order.
std::vector<uint8_t> block(const std::vector<uint8_t>& entries, const std::vector<uint8_t>& children = {}) {
    // Counts the end mark and the children, which must be passed as finished blocks, but not the
    // size word itself. For the leaf used below, 3 bytes of entries give 5, and the block is 05 00
    // 00 00 70 17 2A 00 00.
    uint32_t body = uint32_t(entries.size() + 2 + children.size());
    return bytes({int(body & 0xFF), int(body >> 8 & 0xFF), int(body >> 16 & 0xFF), int(body >> 24)}) + entries +
           bytes({0, 0}) + children;
}

TEST_F(FileFormatTest, EmptyGroupsFromAFileSurviveCopying) {
    // Group entries of 200 (A), 201 (B), 202 (C); value 6000 of one byte.
    const std::vector<uint8_t> leaf = block(bytes({0x70, 0x17, 0x2A}));
    // In the case "empty group last" 202 stands before 201, so the order of the groups in the
    // file, not that of their ids, has to survive the copy.
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {
        {"empty group alone", signature() + block(bytes({0xC8, 0, 1, 0}), block(bytes({0xC9, 0, 0, 0})))},
        {"empty group first",
         signature() + block(bytes({0xC8, 0, 1, 0}), block(bytes({0xC9, 0, 0, 0, 0xCA, 0, 1, 0}), leaf))},
        {"empty group last",
         signature() + block(bytes({0xC8, 0, 1, 0}), block(bytes({0xCA, 0, 1, 0, 0xC9, 0, 0, 0}), leaf))},
        {"empty group in the root",
         signature() + block(bytes({0xC9, 0, 0, 0, 0xC8, 0, 1, 0}), block(bytes({0x70, 0x17, 0x2A})))},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened from a copy, so that c.file stays the reference for the comparison at the end of
        // the round.
        std::vector<uint8_t> file = c.file;
        ASSERT_EQ(openMemory(session, file), 0);
        QX5_Item* source = QX5_getRoot(session);
        QX5_Item* item = QX5_getItem(source, kTidA, 0);
        ASSERT_NE(item, nullptr);

        QX5_Session* other = newSession();
        QX5_Item* copied = QX5_copyItem(item, QX5_getRoot(other));
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(typeList(copied), typeList(item));
        EXPECT_EQ(QX5_getTreeHash(copied), QX5_getTreeHash(item));

        QX5_Session* whole = newSession();
        ASSERT_EQ(QX5_copyContents(source, QX5_getRoot(whole)), 0);
        EXPECT_EQ(QX5_getRootHash(whole), QX5_getRootHash(session));
        EXPECT_EQ(saveToMemory(whole), c.file) << "the copy writes the file it came from";
        releaseOthers();
    }

    // A target whose group of that tid is set aside gets that group back, not
    // a second one beside it.
    std::vector<uint8_t> file = cases[0].file;
    ASSERT_EQ(openMemory(session, file), 0);
    QX5_Item* source = QX5_getItem(QX5_getRoot(session), kTidA, 0);
    QX5_Item* target = add(QX5_getRoot(session), kTidC);
    QX5_Item* detached = add(target, kTidB);
    ASSERT_EQ(QX5_detachItem(detached), 0);
    // With its one item detached the group is no longer listed, though the item can still be
    // restored into it.
    ASSERT_EQ(typeList(target), std::vector<uint16_t>{});
    ASSERT_EQ(QX5_copyContents(source, target), 0);
    EXPECT_EQ(typeList(target), (std::vector<uint16_t>{kTidB}));
    EXPECT_EQ(QX5_getTreeHash(target), QX5_getTreeHash(source));
    ASSERT_EQ(QX5_restoreItem(detached), 0);
    EXPECT_EQ(typeList(target), (std::vector<uint16_t>{kTidB}));
    // The copied group was empty, so the restored item takes index 0.
    EXPECT_EQ(QX5_getItem(target, kTidB, 0), detached);
}

// The size value decides how many bytes the data block takes in the file,
// also when it is overwritten through its handle: the predicted size, the
// block sizes and the file agree, shrunk or grown.
TEST_F(FileFormatTest, ADataBlockSizeWrittenThroughItsHandleResizesTheBlock) {
    QX5_Item* child = add(root, kTidA);
    ASSERT_EQ(QX5_allocData(child, 100, 0), 0);
    ASSERT_EQ(QX5_writeValue(session, QX5_valueHandle(child, 1063), 0, 0, std::string(100, 'd').data(), 100), 0);
    const uint64_t withHundred = saveToMemory(session).size();
    // The order matters: going from 50 back to 100 still gives a hundred d's, so shrinking the
    // size hides the bytes without dropping them. At 120 the last 20 are zero.
    for (uint32_t size : {50u, 100u, 120u}) {
        SCOPED_TRACE(size);
        ASSERT_EQ(QX5_writeValue(session, QX5_valueHandle(child, 1066), 0, 0, &size, 4), 0);
        QX5_FileRef ref{};
        ref.flags = QX5_FILE_MEMORY;
        // The size is added before 100 is taken off, so the unsigned sum does not drop below zero
        // at 50.
        EXPECT_EQ(QX5_saveSize(session, &ref), withHundred + size - 100);
        QX5_BlockInfo info{};
        ASSERT_EQ(QX5_getBlockInfo(child, &info), 0);
        // The child's body: the data block's size value and the block.
        EXPECT_EQ(info.bodySize, 2u + (2 + 4) + (2 + size));
        std::vector<uint8_t> file = saveToMemory(session);
        ASSERT_EQ(file.size(), withHundred + size - 100);
        QX5_Session* other = newSession();
        ASSERT_EQ(openMemory(other, file), 0);
        QX5_Item* read = QX5_getItem(QX5_getRoot(other), kTidA, 0);
        std::string expected(std::min(size, 100u), 'd');
        expected.resize(size, '\0'); // bytes the block never had are zero
        std::vector<uint8_t> got = content(read, 1063);
        EXPECT_EQ(std::string(got.begin(), got.end()), expected);
        ASSERT_EQ(QX5_getBlockInfo(read, &info), 0);
        EXPECT_EQ(info.storedBlockSize, info.bodySize); // the size word written was right
    }
}

TEST_F(FileFormatTest, DeepTreeRoundTripsWithoutRecursion) {
    QX5_Item* item = root;
    // A hundred thousand nested blocks, of about ten bytes each in the file. A save or open that
    // called itself once per level would need as many stack frames and could run out of stack.
    for (int depth = 0; depth < 100000; ++depth)
        item = add(item, kTidA);
    ASSERT_EQ(QX5_setValue(item, kFixed1, "d", 1), 0);
    std::vector<uint8_t> file = saveToMemory(session);
    QX5_Session* other = newSession();
    ASSERT_EQ(openMemory(other, file), 0);
    EXPECT_EQ(QX5_getRootHash(other), QX5_getRootHash(session));
}

} // namespace
