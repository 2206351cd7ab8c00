/*
 * Pins down how TFileStream, FileHandle and openFileHandle treat real files: open modes, sharing,
 * positions, clones, temporary files and path encoding. Most tests prepare a file in the fixture's
 * folder with put, work on it through a stream and check the bytes on disk with get. Where a
 * failure is expected, ADD_FAILURE follows the call inside the try block, because a call that
 * wrongly succeeds would otherwise pass unnoticed. The expected error codes are Windows ones,
 * although the tests use Linux paths: 2 not found, 5 access denied, 6 invalid handle, 32 sharing
 * violation, 112 disk full.
 */
#include "framework/core/FileStream.h"

#include "framework/core/FsPath.h"
#include "framework/platform/ErrorText.h"
#include "framework/platform/File.h"
#include "framework/services/streams/StreamSlice.h"

#include <gtest/gtest.h>

#include "framework/testsupport/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vorn;
namespace fs = std::filesystem;

namespace {

class FileStreamTest : public testing_support::TempFolderTest {};

// Returns an empty string also for a file that does not open, so callers that compare contents
// must first make sure there are some.
std::string readWhole(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(FileStreamTest, OpenModesDecideAccessAndCreation) {
    struct Case {
        int32_t mode;
        bool exists;
        uint32_t error;            // 0: opens
        const char* contentAfter;  // after the open; nullptr: no file
        bool canRead;
        bool canWrite;
    };
    const Case cases[] = {
        {0x01, false, 2, nullptr, false, false},  // read: must exist
        {0x01, true, 0, "old", true, false},
        {0x10, true, 0, "old", true, false},
        {0x15, true, 0, "old", true, false},
        {0x03, false, 0, "", true, true},         // read and write: open or create
        {0x03, true, 0, "old", true, true},
        {0x02, false, 2, nullptr, false, false},  // write alone: truncate existing
        {0x02, true, 0, "", false, true},
        {0x08, true, 0, "", false, true},         // create empties
        {0x08, false, 0, "", false, true},
        {0x09, true, 0, "", true, true},
        {0x0F, true, 0, "", true, true},
    };
    // Each row gets a file name of its own, so what one mode leaves behind cannot decide the next
    // row.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.exists ? " existing" : " missing"));
        const std::string name = "f" + std::to_string(n++);
        if (c.exists)
            put(name, "old");
        if (c.error != 0) {
            try {
                TFileStream s(path(name), c.mode);
                ADD_FAILURE() << "opened";
            } catch (const WinApiException& e) {
                EXPECT_EQ(e.code(), c.error);
                EXPECT_TRUE(e.message().StartsWith(String(L"Failed to open file '" + path(name) + L"'")));
            }
            // The rows with an error start without a file, and the refused open must not have left
            // one.
            EXPECT_FALSE(exists(name));
            continue;
        }
        TFileStream s(path(name), c.mode);
        EXPECT_TRUE(s.isOpen());
        // Checked before the write below, which would change the content.
        EXPECT_EQ(get(name), c.contentAfter);
        char byte;
        // Zero counts as readable, since a file that is new or was just emptied has no byte to
        // give; only a negative result means that reading is refused.
        EXPECT_EQ(s.rawRead(&byte, 1) >= 0, c.canRead);
        EXPECT_EQ(s.rawWrite("N", 1) == 1, c.canWrite);
    }
}

TEST_F(FileStreamTest, SharingModesLetOthersInOrKeepThemOut) {
    put("s", "data");
    {
        TFileStream shared(path("s"), 0x05);
        // The first stream is still open here, and both are open when the file is removed; the
        // block then closes them.
        TFileStream writer(path("s"), 0x07);  // another opener writes while it is open
        writer.write("D", 1);
        EXPECT_TRUE(fs::remove(m_dir / "s"));  // and deletes it
    }
    put("x", "data");
    TFileStream exclusive(path("x"), 0x10);
    // 0x0C contains the create bit 0x08, which empties a file when the open succeeds. The refusal
    // must therefore come before any truncation, as the content check after the loop confirms.
    for (int32_t other : {0x10, 0x05, 0x0C}) {
        SCOPED_TRACE(other);
        try {
            TFileStream second(path("x"), other);
            ADD_FAILURE() << "opened beside an exclusive stream";
        } catch (const WinApiException& e) {
            EXPECT_EQ(e.code(), 32u);
        }
    }
    EXPECT_EQ(get("x"), "data");
}

TEST_F(FileStreamTest, ShortReadIsEndOfStream) {
    put("r", "abcdef");
    TFileStream s(path("r"), 0x01);
    char buffer[8];
    s.read(buffer, 4);
    try {
        // Two of the six bytes are left and four are asked for: read throws instead of handing
        // back a partial result.
        s.read(buffer, 4);
        ADD_FAILURE() << "short read succeeded";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.message(), String("Failed to read from stream: End of stream"));
        EXPECT_EQ(e.code(), 30);
    }
}

TEST_F(FileStreamTest, FailedCallsCarryTheSystemError) {
    put("w", "abc");
    TFileStream readOnly(path("w"), 0x05);
    try {
        readOnly.write("x", 1);
        ADD_FAILURE() << "wrote through a read-only stream";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.code(), 5);
        EXPECT_EQ(e.message(), String("Failed to write to stream: ") + winErrorText(5));
    }
    // The read-only stream still has the file open, so both modes must allow sharing for this open
    // to succeed.
    TFileStream writeOnly(path("w"), 0x06);
    char byte;
    try {
        writeOnly.read(&byte, 1);
        ADD_FAILURE() << "read through a write-only stream";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.code(), 5);
        EXPECT_EQ(e.message(), String("Failed to read from stream: ") + winErrorText(5));
    }

    // A device that is always full: the write fails with the disk-full code.
    TFileStream full(L"/dev/full", 0x06);
    try {
        full.write("abc", 3);
        ADD_FAILURE() << "wrote to a full device";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.code(), 112);
        EXPECT_EQ(e.message(), String("Failed to write to stream: ") + winErrorText(112));
    }

    TFileStream closed;
    EXPECT_FALSE(closed.isOpen());
    EXPECT_EQ(closed.position(), 0u);
    // A closed stream answers position() with 0 but throws from size(), with the text for an
    // invalid handle.
    try {
        closed.size();
        ADD_FAILURE() << "size of a closed stream";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.message(), String("Failed to get file size: ") + winErrorText(6));
    }
}

// A read-only kernel attribute refuses writers whatever their rights, root
// included (sysfs has no write handler for it; in containers /sys is often
// mounted read-only as well), so the test runs under any user.
constexpr const char* kUnwritableForAll = "/sys/devices/system/cpu/online";

TEST_F(FileStreamTest, ReadOnlyFileCannotBeOpenedForWriting) {
    put("ro", "keep");
    fs::permissions(m_dir / "ro", fs::perms::owner_read);
    std::vector<std::string> files = {kUnwritableForAll};
    // Root writes whatever the permission bits say.
    if (::geteuid() != 0) files.push_back((m_dir / "ro").string());
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(fs::is_regular_file(file));
        const std::string before = readWhole(file);
        // Guards the comparison below: if the file could not be read at all, both contents would
        // be empty and would match.
        ASSERT_FALSE(before.empty());
        // The mode would empty the file, so the test asks for both the exception and unchanged
        // bytes.
        EXPECT_THROW(TFileStream(toStdWString(fromNativePath(file)), 0x08), WinApiException);  // create: truncates
        EXPECT_EQ(readWhole(file), before);
    }
}

TEST_F(FileStreamTest, PositionSizeAndTruncation) {
    TFileStream s(path("p"), 0x09);
    s.write("0123456789", 10);
    EXPECT_EQ(s.size(), 10u);
    EXPECT_EQ(s.position(), 10u);
    EXPECT_TRUE(s.seek(20, 0));  // past the end is allowed
    EXPECT_EQ(s.position(), 20u);
    // Thirty back from 20 would be -10, so the move is refused. Three back from the end then lands
    // on 7, which also shows that seeking to 20 did not grow the file.
    EXPECT_FALSE(s.seek(-30, 1));
    EXPECT_TRUE(s.seek(-3, 2));
    EXPECT_EQ(s.readU8(), '7');
    // The position stood at 8 after the read; cutting the file at 4 also moves it to 4.
    EXPECT_TRUE(s.truncateAt(4));
    EXPECT_EQ(s.size(), 4u);
    EXPECT_EQ(s.position(), 4u);
    // Cutting beyond the end grows the file instead, and the two new bytes read as zero.
    EXPECT_TRUE(s.truncateAt(6));
    s.seek(0, 0);
    std::string all;
    s.readString(all, 6);
    // The explicit length keeps the two NUL bytes, at which a plain literal would end the string.
    EXPECT_EQ(all, std::string("0123\0\0", 6));
}

TEST_F(FileStreamTest, SliceOverAFile) {
    std::string bytes(300, '\0');
    // Each byte holds its own offset modulo 256, so a byte read back below offset 256 tells where
    // it came from.
    for (int i = 0; i < 300; ++i)
        bytes[i] = static_cast<char>(i);
    put("sl", bytes);
    TFileStream file(path("sl"), 0x01);
    file.seek(100, 0);
    // The slice covers offsets 100 to 200 of the file and moves the file's own position: 10 on
    // from 100 gives 110.
    TStreamSlice slice(file, 100, 200);
    EXPECT_TRUE(slice.seek(10, 1));
    EXPECT_EQ(file.position(), 110u);
    // From the end a slice counts backwards with a positive offset, 200 - 10 = 190, whereas the
    // file stream takes a negative one.
    EXPECT_TRUE(slice.seek(10, 2));
    EXPECT_EQ(file.position(), 190u);
    // 100 + 150 = 250 lies behind the slice's end. The refused seek leaves the position at 190, as
    // the next read shows.
    EXPECT_FALSE(slice.seek(150, 0));
    EXPECT_EQ(slice.readU8(), 190);
}

TEST_F(FileStreamTest, CloneReopensTheSameFile) {
    put("c", "0123456789");
    struct Case {
        const char* how;
        bool byOpen;
    };
    // Both ways of opening must give the same clone for a file with content; they differ for an
    // empty one, as the next test shows.
    for (const Case& c : {Case{"open", true}, Case{"constructor", false}}) {
        SCOPED_TRACE(c.how);
        std::unique_ptr<TFileStream> s;
        if (c.byOpen) {
            s = std::make_unique<TFileStream>();
            s->open(path("c"), 0x05);
        } else {
            s = std::make_unique<TFileStream>(path("c"), 0x05);
        }
        s->seek(4, 0);
        auto clone = s->clone();
        ASSERT_TRUE(clone->isOpen());
        EXPECT_EQ(clone->position(), 0u);
        EXPECT_EQ(clone->size(), 10u);
        // Reading from the clone must not move the original, which still stands at 4.
        EXPECT_EQ(clone->readU8(), '0');
        EXPECT_EQ(s->readU8(), '4');  // independent positions
    }
}

TEST_F(FileStreamTest, CloneOfAnEmptyConstructorOpenedFileIsClosed) {
    put("e", "");
    TFileStream s(path("e"), 0x05);
    // The same empty file and mode give a closed clone after the constructor and an open one after
    // open(), so the way of opening matters here.
    EXPECT_FALSE(s.clone()->isOpen());
    TFileStream byOpen;
    byOpen.open(path("e"), 0x05);
    EXPECT_TRUE(byOpen.clone()->isOpen());
}

TEST_F(FileStreamTest, CloneOfACreatedFileKeepsItsBytes) {
    TFileStream s;
    s.open(path("k"), 0x0F);
    s.write("written", 7);
    // Mode 0x0F empties an existing file on opening. A clone that simply opened the path again in
    // that mode would lose the seven bytes.
    auto clone = s.clone();
    EXPECT_EQ(clone->size(), 7u);
    EXPECT_EQ(get("k"), "written");
}

TEST_F(FileStreamTest, CloseForgetsThePathAndTryOpenNeverThrows) {
    TFileStream s;
    EXPECT_FALSE(s.tryOpen(path("missing"), 0x01));
    EXPECT_FALSE(s.isOpen());
    EXPECT_TRUE(s.tryOpen(path("new"), 0x08));
    EXPECT_EQ(s.path(), String(path("new")));
    s.close();
    EXPECT_FALSE(s.isOpen());
    EXPECT_TRUE(s.path().empty());
    s.close();  // closing a closed stream does nothing
}

TEST_F(FileStreamTest, TemporaryFileGoesWithItsStream) {
    const String tempPath(path("tmp"));
    {
        auto temp = createTempFileStream(tempPath);
        temp->write("scratch", 7);
        EXPECT_TRUE(exists("tmp"));
        // The write left the position at 7, so reading the first byte needs a seek back.
        temp->seek(0, 0);
        EXPECT_EQ(temp->readU8(), 's');
        try {
            temp->clone();
            ADD_FAILURE() << "temporary stream cloned";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), String("Can't clone a temporary file stream"));
        }
    }
    // Checked after the block, because the file lasts as long as the stream that the block owns.
    EXPECT_FALSE(exists("tmp"));
}

TEST_F(FileStreamTest, FileHandleReportsFailuresByValue) {
    FileHandle h;
    EXPECT_FALSE(h.tryOpen(path("none"), 0x01));
    EXPECT_EQ(platform::lastError(), 2u);
    EXPECT_FALSE(h.isOpen());

    ASSERT_TRUE(h.tryOpen(path("h"), 0x09));
    EXPECT_EQ(h.widePath(), path("h"));
    EXPECT_EQ(h.write("abcdef", 6), 6);
    EXPECT_EQ(h.position(), 6);
    EXPECT_TRUE(h.seek(2, 0));
    char buffer[8] = {};
    // Eight bytes are asked for at position 2 of six, so four arrive. TFileStream::read throws in
    // this case.
    EXPECT_EQ(h.read(buffer, 8), 4);  // short at the end, not an error
    EXPECT_EQ(std::string(buffer, 4), "cdef");
    EXPECT_EQ(h.read(buffer, -1), -1);
    EXPECT_TRUE(h.flush());
    h.close();
    EXPECT_TRUE(h.widePath().empty());
    EXPECT_TRUE(h.narrowPath().empty());
    // A closed handle reports -1, unlike a closed TFileStream, which reports 0.
    EXPECT_EQ(h.position(), -1);
}

TEST_F(FileStreamTest, NarrowPathsAreAnsi) {
    // The whole narrow path is read as ANSI, so its folder must be one the
    // code page can spell, whatever TMPDIR is named.
    const testing_support::TempFolder ansiFolder("calvix-ansi", "/tmp");
    // The single byte E9 is the ANSI form of an accented e; on disk the name must appear in UTF-8,
    // as the two bytes C3 A9.
    const std::string ansi = (ansiFolder.path() / "caf").string() + "\xE9";
    const platform::NativeFile handle = openFileHandle(ansi, 0x08);
    // Stops the test on failure, so that the raw handle, which has no owner here, is closed below
    // only when it is valid.
    ASSERT_NE(handle, kInvalidFileHandle);
    EXPECT_TRUE(fs::exists(ansiFolder.path() / fs::u8path("caf\xC3\xA9")));
    platform::closeFile(handle);
}

}  // namespace
