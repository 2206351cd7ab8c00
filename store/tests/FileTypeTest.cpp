/*
 * Opens small in-memory sources and checks two things after each: the code returned by the open
 * and the type number the session then reports. Sources built by head() carry a signature and zero
 * padding, while the bare body has no signature and needs a flag to open. The type is read even
 * when the open fails, because a refused source still leaves its type in the session.
 */
#include "store/tests/FileFixture.h"

#include <cstring>

using namespace storetest;

namespace {

using FileTypeTest = FileTest;

// The first bytes of a source, padded with zeros to 40 bytes.
std::vector<uint8_t> head(const std::string& text) {
    // The size only grows here, so a text longer than 40 bytes would keep its full length.
    std::vector<uint8_t> out(text.begin(), text.end());
    out.resize(std::max<size_t>(out.size(), 40), 0);
    return out;
}

TEST_F(FileTypeTest, SourcesAreKnownByTheirFirst19Bytes) {
    struct Case {
        std::string text;
        uint16_t type;
        int result;
    } cases[] = {
        {"CORVANE v1.00 file\x1A", 0, 0}, // zeros after it: an empty root
        {"corvane v1.00 FILE\x1A", 0, 0},
        {"CORVANE v1.00 encx\x1A", 21, QX5_INVALID_PARAMETER}, // no password given
        // Legacy logger files are imported; 40 bytes are far too few for one.
        {"MW41 V1.00 STUP FIL", 1, QX5_FILE_ERROR},
        {"mw42 v1.00 stup fil", 13, QX5_FILE_ERROR},
        {"MW42 V2.00 STUP FIL", 13, QX5_FILE_ERROR},
        {"MW41 V1.00 DATA FIL", 2, QX5_FILE_ERROR},
        {"MW41 V1.01 DATA FIL", 2, QX5_FILE_ERROR},
        {"MW42 V2.00 DATA FIL", 2, QX5_FILE_ERROR},
        {"MW42 V1.00 DATA FIL", 14, QX5_FILE_ERROR},
        {"PL58 V1.00 DISPLAY ", 5, QX5_UNKNOWN_FILE_TYPE},
        {"pl58 v1.01 display ", 5, QX5_UNKNOWN_FILE_TYPE},
        {"PL58 V1.00 DISPLAYX", 20, QX5_UNKNOWN_FILE_TYPE},
        {"VORN INI FILE and more", 7, QX5_UNKNOWN_FILE_TYPE},
        {"VORN INI FILX", 20, QX5_UNKNOWN_FILE_TYPE},
        {"HN63 V1.00 FILE\x1A rest", 10, QX5_UNKNOWN_FILE_TYPE},
        {"HN63 V1.00 FILE!", 20, QX5_UNKNOWN_FILE_TYPE},
        {"CORVANE v1.00 file\x1B", 20, QX5_UNKNOWN_FILE_TYPE},
        {std::string(19, '\0'), 20, QX5_UNKNOWN_FILE_TYPE},
    };
    // The cases share one session, so an open must also replace the type left by the case before
    // it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<uint8_t> source = head(c.text);
        EXPECT_EQ(openMemory(session, source), c.result);
        EXPECT_EQ(QX5_fileType(session), c.type);
    }
}

TEST_F(FileTypeTest, ShortSourceFailsToOpen) {
    // 18 bytes cannot hold a signature. With 19 the signature is read, so zeros fail as an unknown
    // type instead.
    std::vector<uint8_t> eighteen(18, 'C');
    EXPECT_EQ(openMemory(session, eighteen), QX5_FILE_ERROR);
    std::vector<uint8_t> nineteen(19, '\0');
    EXPECT_EQ(openMemory(session, nineteen), QX5_UNKNOWN_FILE_TYPE);
}

TEST_F(FileTypeTest, BareBodySkipsDetection) {
    std::vector<uint8_t> body = bytes({2, 0, 0, 0, 0, 0});
    EXPECT_EQ(openMemory(session, body, QX5_FILE_NO_SIGNATURE), 0);
    EXPECT_EQ(QX5_fileType(session), 0);
}

TEST_F(FileTypeTest, SavingKeepsOnlyTheEncipheredType) {
    std::vector<uint8_t> ini = head("VORN INI FILE");
    // This open is refused, so its result is not asserted; the test needs just the 7 it leaves
    // behind.
    openMemory(session, ini);
    ASSERT_EQ(QX5_fileType(session), 7);
    saveToMemory(session);
    EXPECT_EQ(QX5_fileType(session), 0);
}

} // namespace
