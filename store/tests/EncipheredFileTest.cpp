/*
 * Tests saving and opening documents whose body is enciphered under a password. The fixture fills
 * one session and keeps its root hash; a test saves that document, then inspects the raw bytes or
 * opens them in a further session. The tests rely on one layout: a 19-byte signature, four zero
 * bytes, a header text and a 16-byte salt, both with a two-byte length in front, an 8-byte check
 * block, the body and a 4-byte checksum. Offsets written as plain numbers depend on it and on the
 * length of the header text.
 */
#include "store/tests/FileFixture.h"

#include <cstring>

using namespace storetest;

namespace {

class EncipheredFileTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        QX5_Item* item = add(root, kTidA);
        ASSERT_EQ(QX5_setUtf8(item, kLongText, std::string(300, 'p').c_str()), 0);
        ASSERT_EQ(QX5_setValue(item, kFixed4, "wxyz", 4), 0);
        hash = QX5_getRootHash(session);
    }

    // Saves the fixture's document enciphered; returns the file's bytes.
    std::vector<uint8_t> saveEnciphered(const std::string& name, const std::string& password,
                                        const std::string& header = "clear text") {
        PathRef ref(path(name));
        ref.encipher(true).password(password).header(header);
        EXPECT_EQ(QX5_save(session, &ref), 0);
        EXPECT_EQ(QX5_saveSize(session, &ref), readFile(path(name)).size());
        return readFile(path(name));
    }

    int openWith(QX5_Session* s, const std::string& name, const std::string& password,
                 uint32_t flags = 0) {
        PathRef ref(path(name), flags);
        // An empty password adds no option at all, so the open sees a reference without a password
        // rather than one of length zero.
        if (!password.empty())
            ref.password(password);
        return QX5_open(s, &ref);
    }

    static int openMemoryWith(QX5_Session* s, std::vector<uint8_t>& bytes, const char* password) {
        // The length leaves out the terminator. Option, list and reference are linked by pointers,
        // so they have to last until the open returns.
        QX5_FileOption pw{QX5_OPTION_PASSWORD, uint32_t(std::strlen(password)), password};
        QX5_FileOptionList list{1, &pw};
        QX5_FileRef ref{};
        ref.flags = QX5_FILE_MEMORY;
        ref.target.buffer = bytes.data();
        ref.lengthLow = uint32_t(bytes.size());
        ref.options = &list;
        return QX5_open(s, &ref);
    }

    // Root hash of the document as SetUp built it; a session that opened the file correctly must
    // report the same value. A test that changes the tree has to compare two live hashes instead.
    uint64_t hash = 0;
};

TEST_F(EncipheredFileTest, ClearHeaderIsLaidOutAsSpecified) {
    std::vector<uint8_t> file = saveEnciphered("doc.cvx", "secret", "Header");
    // The fixed fields and the six-character header add up to 61 bytes; more than that means a
    // body is present, and the slices below stay in range.
    ASSERT_GT(file.size(), 19u + 4 + 2 + 6 + 2 + 16 + 8 + 4);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 19), std::string("CORVANE v1.00 encx\x1A", 19));
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 19, file.begin() + 25), bytes({0, 0, 0, 0, 6, 0}));
    EXPECT_EQ(std::string(file.begin() + 25, file.begin() + 31), "Header");
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 31, file.begin() + 33), bytes({16, 0}));
    // Size: header, check block, the plain body, checksum.
    std::vector<uint8_t> plain = saveToMemory(session);
    // The body takes the place of what follows the plain signature, byte for byte, so enciphering
    // adds no padding.
    EXPECT_EQ(file.size(), 33 + 16 + 8 + (plain.size() - 19) + 4);
}

TEST_F(EncipheredFileTest, KeystreamNeverTouchesTheTopBitOfEveryFourthByte) {
    std::vector<uint8_t> file = saveEnciphered("doc.cvx", "secret", "");
    std::vector<uint8_t> plain = saveToMemory(session);
    // The body starts at 19 + 4 + 2 + 2 + 16 + 8 = 51 in the enciphered file.
    const size_t bodyAt = 51;
    size_t differing = 0;
    for (size_t i = 19; i < plain.size(); ++i) {
        size_t o = bodyAt + (i - 19);
        // Both files hold the same body, so XOR of the enciphered and the plain byte gives the
        // keystream byte itself.
        uint8_t keystream = uint8_t(file[o] ^ plain[i]);
        differing += keystream != 0;
        // The offset counts from the start of the file, not of the body: 51 % 4 is 3, so the first
        // body byte is already one of those tested.
        if (o % 4 == 3) {
            EXPECT_EQ(keystream & 0x80, 0) << o;
        }
    }
    // Without this a body stored plain would pass, as its keystream would be zero throughout and
    // have no top bit set.
    EXPECT_GT(differing, (plain.size() - 19) / 2);
}

TEST_F(EncipheredFileTest, EachSaveDrawsANewSalt) {
    std::vector<uint8_t> a = saveEnciphered("a.cvx", "secret");
    std::vector<uint8_t> b = saveEnciphered("b.cvx", "secret");
    ASSERT_EQ(a.size(), b.size());
    EXPECT_NE(a, b);
}

TEST_F(EncipheredFileTest, OpensWithTheRightPasswordOnly) {
    saveEnciphered("doc.cvx", "secret");
    QX5_Session* other = newSession();
    ASSERT_EQ(QX5_setValue(QX5_getRoot(other), kFixed1, "o", 1), 0);
    uint64_t otherHash = QX5_getRootHash(other);

    // No password is a wrong call, while one that differs merely in letter case is a wrong
    // password; neither may touch the tree the session already holds.
    EXPECT_EQ(openWith(other, "doc.cvx", ""), QX5_INVALID_PARAMETER);
    EXPECT_EQ(openWith(other, "doc.cvx", "Secret"), QX5_BAD_PASSWORD);
    EXPECT_STREQ(QX5_lastErrorString(other), "Corvane Error 24: Unknown error");
    EXPECT_EQ(QX5_getRootHash(other), otherHash);

    for (uint32_t flags : {0u, uint32_t(QX5_FILE_KEEP_IN_SOURCE)}) {
        SCOPED_TRACE(flags);
        ASSERT_EQ(openWith(other, "doc.cvx", "secret", flags), 0);
        EXPECT_EQ(QX5_fileType(other), kFileTypeEnciphered);
        EXPECT_EQ(QX5_getRootHash(other), hash);
        QX5_Item* item = QX5_getItem(QX5_getRoot(other), kTidA, 0);
        EXPECT_EQ(utf8(item, kLongText), std::string(300, 'p'));
    }
}

TEST_F(EncipheredFileTest, AnyFlippedByteIsDetected) {
    std::vector<uint8_t> file = saveEnciphered("doc.cvx", "secret", "hdr");
    QX5_Session* other = newSession();
    ASSERT_EQ(QX5_setValue(QX5_getRoot(other), kFixed1, "o", 1), 0);
    uint64_t otherHash = QX5_getRootHash(other);
    // Every byte after the signature: header, salt, check block, body, checksum.
    for (size_t at = 19; at < file.size(); ++at) {
        SCOPED_TRACE(at);
        std::vector<uint8_t> damaged = file;
        // Flips the lowest bit. In the low byte of the header length 3 becomes 2, so by the layout
        // the salt length is then read from 'r' and 16, giving 0x1072 or 4210, far beyond the end
        // of this file.
        damaged[at] ^= 0x01;
        int code = openMemoryWith(other, damaged, "secret");
        // A length field made larger runs past the end of the file.
        EXPECT_TRUE(code == QX5_BAD_PASSWORD || code == QX5_FILE_ERROR) << code;
        EXPECT_EQ(QX5_getRootHash(other), otherHash);
    }
}

TEST_F(EncipheredFileTest, TruncatedFileIsRefused) {
    std::vector<uint8_t> file = saveEnciphered("doc.cvx", "secret");
    QX5_Session* other = newSession();
    // With the default ten-character header the salt fills bytes 37 to 52 and the check block 53
    // to 60. The cuts thus fall in the zero bytes, in the salt, one byte short of the check
    // block's end, just before the checksum and inside it.
    for (size_t cut : {size_t(20), size_t(40), size_t(60), file.size() - 4, file.size() - 1}) {
        SCOPED_TRACE(cut);
        std::vector<uint8_t> part(file.begin(), file.begin() + long(cut));
        int code = openMemoryWith(other, part, "secret");
        EXPECT_TRUE(code == QX5_BAD_PASSWORD || code == QX5_FILE_ERROR) << code;
        EXPECT_EQ(QX5_getItemCount(QX5_getRoot(other), kTidA), 0);
    }
}

TEST_F(EncipheredFileTest, SaveWithoutOptionsKeepsEncipheringAndReopens) {
    saveEnciphered("doc.cvx", "secret", "kept header");
    QX5_Session* s = newSession();
    ASSERT_EQ(openWith(s, "doc.cvx", "secret"), 0);
    // A save with no options: enciphered again, with a new salt keyed anew.
    PathRef copy(path("copy.cvx"));
    ASSERT_EQ(QX5_save(s, &copy), 0);
    std::vector<uint8_t> bytes = readFile(path("copy.cvx"));
    EXPECT_EQ(std::string(bytes.begin() + 14, bytes.begin() + 18), "encx");
    EXPECT_EQ(std::string(bytes.begin() + 25, bytes.begin() + 36), "kept header");
    QX5_Session* t = newSession();
    ASSERT_EQ(openWith(t, "copy.cvx", "secret"), 0);
    EXPECT_EQ(QX5_getRootHash(t), hash);
}

TEST_F(EncipheredFileTest, SaveOverOwnFileReencipheresAndStreamsFromTheNewFile) {
    saveEnciphered("doc.cvx", "secret");
    QX5_Session* s = newSession();
    ASSERT_EQ(openWith(s, "doc.cvx", "secret", QX5_FILE_KEEP_IN_SOURCE), 0);
    // Fetched before the save and read after it, so item pointers must survive the switch to the
    // rewritten file.
    QX5_Item* item = QX5_getItem(QX5_getRoot(s), kTidA, 0);
    ASSERT_EQ(QX5_appendItems(QX5_getRoot(s), kTidB, 1), 0);
    PathRef same(path("doc.cvx"));
    ASSERT_EQ(QX5_save(s, &same), 0);
    EXPECT_EQ(QX5_fileType(s), kFileTypeEnciphered);
    EXPECT_TRUE(QX5_isStreamed(s));
    EXPECT_EQ(utf8(item, kLongText), std::string(300, 'p'));
    QX5_Session* t = newSession();
    ASSERT_EQ(openWith(t, "doc.cvx", "secret"), 0);
    EXPECT_EQ(QX5_getRootHash(t), QX5_getRootHash(s));

    // Saved plain over itself, the session reads the plain file from then on.
    PathRef plain(path("doc.cvx"));
    // An explicit off overrides the enciphering the session took over from its opened file, and a
    // password alone does not turn it on again.
    plain.encipher(false).password("any");
    ASSERT_EQ(QX5_save(s, &plain), 0);
    EXPECT_EQ(QX5_fileType(s), 0);
    EXPECT_EQ(utf8(item, kLongText), std::string(300, 'p'));
    ASSERT_EQ(openWith(t, "doc.cvx", ""), 0);
    EXPECT_EQ(QX5_getRootHash(t), QX5_getRootHash(s));
}

TEST_F(EncipheredFileTest, EncipherOptionNeedsAPassword) {
    PathRef ref(path("doc.cvx"));
    ref.encipher(true);
    EXPECT_EQ(QX5_save(session, &ref), QX5_INVALID_PARAMETER);
    EXPECT_FALSE(std::filesystem::exists(path("doc.cvx")));
    // saveSize does not insist.
    EXPECT_EQ(QX5_saveSize(session, &ref), 19u + 4 + 2 + 2 + 16 + 8 + 4 + (saveToMemory(session).size() - 19));
}

TEST_F(EncipheredFileTest, BareBodyIsNeverEnciphered) {
    QX5_FileOption options[] = {{QX5_OPTION_ENCIPHER, 1, nullptr}, {QX5_OPTION_PASSWORD, 2, "pw"}};
    QX5_FileOptionList list{2, options};
    QX5_FileRef ref{};
    // Without a signature both options are passed over, and the bytes equal those of a plain bare
    // body.
    ref.flags = QX5_FILE_MEMORY | QX5_FILE_NO_SIGNATURE;
    ref.options = &list;
    std::vector<uint8_t> out(size_t(QX5_saveSize(session, &ref)));
    ref.target.buffer = out.data();
    ref.lengthLow = uint32_t(out.size());
    ASSERT_EQ(QX5_save(session, &ref), 0);
    std::vector<uint8_t> plain = saveToMemory(session, QX5_FILE_NO_SIGNATURE);
    EXPECT_EQ(out, plain);
}

} // namespace
