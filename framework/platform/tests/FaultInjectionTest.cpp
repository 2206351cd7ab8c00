/*
 * Makes chosen system calls fail beneath the platform's file functions and checks what the callers
 * report and what is left on disk. A ScopedFileFault arms the nth call of one kind with an errno
 * value and disarms at the end of its scope; the caller turns that value into a Windows code,
 * given through lastError() or, by moveFile, as the result. The move and replacement sweeps raise
 * n until a run ends without the fault firing, so each call of a kind gets its turn to fail. Other
 * tests swap entries of the call table, or cut a mapped file short to raise a real SIGBUS.
 */
#include "framework/platform/FaultInjection.h"

#include "framework/platform/ErrorText.h"
#include "framework/platform/File.h"
#include "framework/platform/EffectiveUser.h"
#include "framework/platform/FileSystem.h"
#include "framework/platform/MappedViewGuard.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <csignal>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <pthread.h>
#include <sys/stat.h>

namespace vorn::platform {
namespace {

class FaultInjectionTest : public testing_support::TempFolderTest {
protected:
    // Faults are reset before the base class tears down, so none still armed can disturb its work.
    void TearDown() override {
        resetFileFaults();
        TempFolderTest::TearDown();
    }
    std::string pathOf(const std::string& name) const { return (m_dir / name).string(); }

    // An existing file of that name is emptied. The caller closes the result.
    NativeFile openForWriting(const std::string& name) {
        return createFile(pathOf(name), kGenericRead | kGenericWrite, kShareRead, kCreateAlways,
                          kAttributeNormal);
    }
    // The names in the folder, to see that nothing was left behind.
    std::vector<std::string> names() {
        // The tests compare this with lists in alphabetical order, which is how listFolder returns
        // names. A failed listing shows up as an empty or incomplete list.
        std::vector<std::string> out;
        listFolder(m_dir.string(), out);
        return out;
    }
};

TEST_F(FaultInjectionTest, FailsTheNthCallOfAKindWithTheChosenError) {
    const NativeFile file = openForWriting("a");
    ASSERT_TRUE(file.isValid());
    {
        // Counting starts when the fault is armed: "one" is call 1, "two" is call 2 and fails,
        // "six" is call 3.
        ScopedFileFault fault(FileCall::Write, 2, ENOSPC);
        EXPECT_EQ(fileWrite(file, "one", 3), 3);
        EXPECT_FALSE(fault.fired());
        EXPECT_EQ(fileWrite(file, "two", 3), -1);
        EXPECT_EQ(lastError(), 112u);  // ERROR_DISK_FULL
        EXPECT_TRUE(fault.fired());
        EXPECT_EQ(fileWrite(file, "six", 3), 3);  // only the nth fails
        EXPECT_EQ(fault.calls(), 3u);
    }
    EXPECT_EQ(fileWrite(file, "ten", 3), 3);  // disarmed with the scope
    closeFile(file);
    // "two" is missing without a gap, so the failed write neither stored bytes nor moved the file
    // position.
    EXPECT_EQ(get("a"), "onesixten");
}

TEST_F(FaultInjectionTest, APersistentFaultFailsEveryLaterCall) {
    const NativeFile file = openForWriting("a");
    // The last argument keeps the fault firing from call n onwards. With n at 1 both flushes fail,
    // which gives the count of 2.
    ScopedFileFault fault(FileCall::Fsync, 1, EIO, true);
    EXPECT_FALSE(fileFlush(file));
    EXPECT_EQ(lastError(), 1117u);  // ERROR_IO_DEVICE
    EXPECT_FALSE(fileFlush(file));
    EXPECT_EQ(fileCallFailures(FileCall::Fsync), 2u);
    closeFile(file);
}

TEST_F(FaultInjectionTest, EveryKindReachesItsCaller) {
    put("source", "bytes");
    char buffer[8];
    {
        ScopedFileFault fault(FileCall::Open, 1, EACCES);
        EXPECT_EQ(createFile(pathOf("source"), kGenericRead, kShareRead, kOpenExisting, 0), kInvalidFile);
        EXPECT_EQ(lastError(), 5u);
    }
    const NativeFile source = createFile(pathOf("source"), kGenericRead, kShareRead, kOpenExisting, 0);
    ASSERT_TRUE(source.isValid());
    {
        ScopedFileFault fault(FileCall::Read, 1, EIO);
        // fileRead and fileReadAt count as the same kind. This failure uses up call 1, so the
        // positioned read below makes calls 2 and 3 and succeeds.
        EXPECT_EQ(fileRead(source, buffer, sizeof buffer), -1);
        EXPECT_EQ(fileReadAt(source, 0, buffer, sizeof buffer), 5);  // one pread, and one that finds the end
        EXPECT_EQ(fault.calls(), 3u);
    }
    {
        ScopedFileFault fault(FileCall::Mmap, 1, ENOMEM);
        EXPECT_EQ(mapView(source, 0, 5, MapAccess::Read), nullptr);
        EXPECT_EQ(lastError(), 8u);
    }
    closeFile(source);
    {
        ScopedFileFault fault(FileCall::Unlink, 1, EBUSY);
        EXPECT_FALSE(removeFile(pathOf("source")));
        EXPECT_EQ(lastError(), 32u);
    }
    {
        ScopedFileFault fault(FileCall::Rename, 1, EROFS);
        // moveFile returns its code instead of a bool. EROFS becomes 5 and ends the move; the
        // fallback to copying is for EXDEV.
        EXPECT_EQ(moveFile(pathOf("source"), pathOf("moved"), MoveOptions{}), 5u);
    }
    EXPECT_EQ(get("source"), "bytes");
    EXPECT_FALSE(exists("moved"));
}

TEST_F(FaultInjectionTest, FoldersAreMadeThroughTheTableAndLinksAreDescribedThemselves) {
    EXPECT_TRUE(createFolder(pathOf("made"), 0700));
    FileStatus status;
    ASSERT_TRUE(linkStatus(pathOf("made"), status));
    EXPECT_TRUE(status.directory);
    EXPECT_FALSE(status.symbolicLink);
    EXPECT_EQ(status.owner, effectiveUserId());
    // A umask usually clears group and other bits, and 0700 has none, so the mode arrives
    // unchanged.
    EXPECT_EQ(status.mode & 0777, 0700u);
    // A taken name, as a folder's creation reports it.
    EXPECT_FALSE(createFolder(pathOf("made"), 0700));
    // Creating a folder reports 183 for a taken name, not the 80 that winErrorFromErrno gives for
    // EEXIST.
    EXPECT_EQ(lastError(), 183u);
    {
        ScopedFileFault fault(FileCall::Mkdir, 1, EACCES);
        EXPECT_FALSE(createFolder(pathOf("refused"), 0700));
        EXPECT_EQ(lastError(), 5u);
        EXPECT_TRUE(fault.fired());
    }
    EXPECT_FALSE(exists("refused"));

    // A dangling link is an entry, though nothing stands behind it.
    std::filesystem::create_symlink(pathOf("nowhere"), pathOf("link"));
    EXPECT_TRUE(entryExists(pathOf("link")));
    // fileStatus follows the link and finds nothing, while linkStatus below describes the link
    // itself.
    EXPECT_FALSE(fileStatus(pathOf("link"), status));
    ASSERT_TRUE(linkStatus(pathOf("link"), status));
    EXPECT_TRUE(status.symbolicLink);
    EXPECT_FALSE(entryExists(pathOf("nowhere")));
}

TEST_F(FaultInjectionTest, AViewOfAFileCutShortEndsItsWorkInsteadOfTheProcess) {
    const std::size_t page = allocationGranularity();
    // Two pages, so that cutting the file to 10 bytes leaves the first page backed and the second
    // without a file behind it. Touching the second then raises SIGBUS.
    put("shrinking", std::string(page * 2, 'x'));
    const NativeFile file = createFile(pathOf("shrinking"), kGenericRead | kGenericWrite, kShareRead | kShareWrite,
                                       kOpenExisting, 0);
    ASSERT_TRUE(file.isValid());
    const auto* view = static_cast<const char*>(mapView(file, 0, page * 2, MapAccess::Read));
    ASSERT_NE(view, nullptr);
    int sum = 0;
    // One read every 64 bytes touches both pages. With pages of 4096 bytes that is 128 reads of
    // 'x' (120), so a full pass adds up to 15360.
    auto readAll = [&] {
        for (std::size_t i = 0; i < page * 2; i += 64) sum += view[i];
    };
    EXPECT_TRUE(runOverMappedView(view, page * 2, readAll));
    EXPECT_EQ(sum, int(page * 2 / 64) * 'x');
    ASSERT_TRUE(fileTruncate(file, 10));
    sum = 0;
    // False says that the work was broken off part way. Whatever it had done until then stays
    // done, so sum is not checked here.
    EXPECT_FALSE(runOverMappedView(view, page * 2, readAll));
    // The jump out of the fault leaves the signal mask as it was, so the
    // next fault is caught as the first was.
    sigset_t mask;
    // A null new set makes this a plain query. If SIGBUS were still blocked, Linux would end the
    // process at the next such fault instead of calling a handler.
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &mask), 0);
    EXPECT_FALSE(sigismember(&mask, SIGBUS));
    EXPECT_FALSE(runOverMappedView(view, page * 2, readAll));
    // The guard is gone once its work ends: the first page still reads.
    EXPECT_EQ(view[0], 'x');
    unmapView(const_cast<char*>(view), page * 2);
    closeFile(file);
}

// A replacement table of our own, as SQLite's xSetSystemCall allows.
int g_writes = 0;
// Calls the system's own entry directly; going through the installed table would lead back here
// without end.
ssize_t countingWrite(int fd, const void* buffer, size_t count) {
    ++g_writes;
    return systemFileCalls().write(fd, buffer, count);
}

TEST_F(FaultInjectionTest, TableEntriesCanBeReplacedForAScope) {
    const NativeFile file = openForWriting("a");
    g_writes = 0;
    {
        // Starts from a copy of the current table, so the entries that are not replaced keep
        // working.
        FileCallTable calls = fileCalls();
        calls.write = countingWrite;
        // Declared before the fault below, so it is destroyed after it: the fault is disarmed
        // first, then the old table returns.
        ScopedFileCalls replaced(calls);
        EXPECT_EQ(fileWrite(file, "abc", 3), 3);
        EXPECT_EQ(g_writes, 1);
        // Faults still come first: the replaced entry is not reached.
        ScopedFileFault fault(FileCall::Write, 1, ENOSPC);
        EXPECT_EQ(fileWrite(file, "def", 3), -1);
        EXPECT_EQ(g_writes, 1);
    }
    EXPECT_EQ(fileWrite(file, "ghi", 3), 3);
    EXPECT_EQ(g_writes, 1);
    closeFile(file);
    EXPECT_EQ(get("a"), "abcghi");
}

TEST_F(FaultInjectionTest, ARenameAcrossFileSystemsCopiesAndDeletesTheSource) {
    // Chunks are 1 MiB, so the progress values are 1048576, 2097152 and 2097169, the last one
    // being the 17 bytes left over.
    const std::string content(2 * 1024 * 1024 + 17, 'c');  // three chunks
    put("source", content);
    std::vector<uint64_t> progress;
    // One failure is enough to force the copy. The copy is made under a temporary name, and the
    // second rename, which puts it in place, has to succeed.
    ScopedFileFault crossVolume(FileCall::Rename, 1, EXDEV);
    const uint32_t code =
        moveFile(pathOf("source"), pathOf("target"), MoveOptions{},
                 [&](bool streamSwitch, uint64_t total, uint64_t transferred) {
                     EXPECT_EQ(total, content.size());
                     // Calls with streamSwitch set announce a stream and finish no chunk, so they
                     // stay out of the list.
                     if (!streamSwitch) progress.push_back(transferred);
                     return uint32_t(kProgressContinue);
                 });
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(crossVolume.fired());
    EXPECT_EQ(progress, (std::vector<uint64_t>{1 << 20, 2 << 20, content.size()}));
    EXPECT_EQ(get("target"), content);
    EXPECT_EQ(names(), std::vector<std::string>{"target"});
}

// The copy of a cross-volume move, failed at each call of each kind in turn:
// the old target and the source stay whole, and no temporary file is left.
TEST_F(FaultInjectionTest, ACrossVolumeMoveFailedPartWayKeepsTargetAndSource) {
    const std::string content(2 * 1024 * 1024 + 17, 's');
    struct Case {
        FileCall call;
        int error;
    } cases[] = {{FileCall::Open, EMFILE}, {FileCall::Read, EIO}, {FileCall::Write, ENOSPC},
                 {FileCall::Fsync, EIO}};
    for (const Case& c : cases) {
        // No fixed count of calls is assumed: n grows until the move makes fewer than n calls of
        // this kind. The limit of 20 stops a move that keeps failing.
        for (uint64_t n = 1;; ++n) {
            SCOPED_TRACE(::testing::Message() << "call kind " << int(c.call) << ", call " << n);
            ASSERT_LT(n, 20u) << "the move never succeeded";
            // Both files are written afresh on each pass, so every n starts from the same folder.
            put("source", content);
            put("target", "old target");
            // The two faults are of different kinds and count apart: this one forces the copy, the
            // next one breaks it.
            ScopedFileFault crossVolume(FileCall::Rename, 1, EXDEV);
            ScopedFileFault fault(c.call, n, c.error);
            const uint32_t code = moveFile(pathOf("source"), pathOf("target"), MoveOptions{});
            // The fault did not fire, so this pass ran past the last call of the kind and must be
            // a complete move. If that happened at n = 1, the sweep would have tested nothing.
            if (!fault.fired()) {
                EXPECT_GT(n, 1u) << "no call of the kind was made";
                EXPECT_EQ(code, 0u);
                EXPECT_EQ(get("target"), content);
                EXPECT_EQ(names(), std::vector<std::string>{"target"});
                break;
            }
            EXPECT_EQ(code, winErrorFromErrno(c.error));
            EXPECT_EQ(get("target"), "old target");
            EXPECT_EQ(get("source"), content);
            EXPECT_EQ(names(), (std::vector<std::string>{"source", "target"}));
        }
    }
}

TEST_F(FaultInjectionTest, ACrossVolumeMoveWhoseFinalRenameFailsKeepsTargetAndSource) {
    put("source", "new content");
    put("target", "old target");
    ScopedFileFault crossVolume(FileCall::Rename, 1, EXDEV, true);  // the temporary file's rename too
    // Two renames are tried: source to target, which leads to the copy, then temporary file to
    // target. The second failure is the one returned, as 17.
    EXPECT_EQ(moveFile(pathOf("source"), pathOf("target"), MoveOptions{}), 17u);
    EXPECT_EQ(fileCallFailures(FileCall::Rename), 2u);
    EXPECT_EQ(get("target"), "old target");
    EXPECT_EQ(get("source"), "new content");
    EXPECT_EQ(names(), (std::vector<std::string>{"source", "target"}));
}

TEST_F(FaultInjectionTest, AFileReplacementFailedAtAnyStepLeavesTheTargetWhole) {
    struct Case {
        FileCall call;
        int error;
    } cases[] = {{FileCall::Open, EMFILE}, {FileCall::Write, ENOSPC}, {FileCall::Fsync, EIO},
                 {FileCall::Rename, EIO}};
    // Written in pieces of 30000, 30000, 30000 and 10000 bytes, so the write fault can strike at
    // the start, in the middle or at the end.
    const std::string content(100000, 'n');
    for (const Case& c : cases) {
        for (uint64_t n = 1;; ++n) {
            SCOPED_TRACE(::testing::Message() << "call kind " << int(c.call) << ", call " << n);
            ASSERT_LT(n, 20u) << "the replacement never succeeded";
            put("target", "old");
            ScopedFileFault fault(c.call, n, c.error);
            FileReplacement replacement;
            bool done = beginFileReplacement(pathOf("target"), kShareRead, replacement);
            // Written in pieces, as a save writes.
            for (std::size_t at = 0; done && at < content.size(); at += 30000) {
                const std::size_t piece = std::min<std::size_t>(30000, content.size() - at);
                // A failed or short write clears done, which ends the loop and, through the &&
                // below, skips the commit.
                done = fileWrite(replacement.file, content.data() + at, piece) == int64_t(piece);
            }
            done = done && commitFileReplacement(replacement);
            // Reached after a failed begin, write or commit alike, so abandoning must cope with a
            // replacement that never got a file.
            if (!done) abandonFileReplacement(replacement);
            if (!fault.fired()) {
                EXPECT_GT(n, 1u) << "no call of the kind was made";
                EXPECT_TRUE(done);
                EXPECT_EQ(get("target"), content);
                EXPECT_EQ(names(), std::vector<std::string>{"target"});
                break;
            }
            EXPECT_FALSE(done);
            // Read after the replacement was abandoned: the cleaning up must not overwrite the
            // code of the step that failed.
            EXPECT_EQ(lastError(), winErrorFromErrno(c.error));
            EXPECT_EQ(get("target"), "old");
            EXPECT_EQ(names(), std::vector<std::string>{"target"});
        }
    }
}

TEST_F(FaultInjectionTest, AReplacementKeepsTheTargetsPermissions) {
    put("target", "old");
    // 0640 differs from the 0644 that a new file gets under the common umask of 022, so a mode
    // that was not carried over would show.
    ASSERT_TRUE(setMode(pathOf("target"), 0640));
    FileReplacement replacement;
    ASSERT_TRUE(beginFileReplacement(pathOf("target"), kShareRead, replacement));
    ASSERT_EQ(fileWrite(replacement.file, "new", 3), 3);
    ASSERT_TRUE(commitFileReplacement(replacement));
    FileStatus status;
    ASSERT_TRUE(fileStatus(pathOf("target"), status));
    EXPECT_EQ(status.mode & 0777, 0640u);
    EXPECT_EQ(get("target"), "new");
}

TEST_F(FaultInjectionTest, AReplacementWithoutATargetTakesTheModeOfANewFile) {
    // Each mask: the bits a new file gets, whether or not a target was
    // there to take them from before.
    for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(077)}) {
        // The umask belongs to the whole process. It is put back before the first ASSERT, since a
        // failing ASSERT leaves the test at once.
        const mode_t was = ::umask(mask);
        FileReplacement replacement;
        const bool begun = beginFileReplacement(pathOf("fresh"), kShareRead, replacement);
        const bool done = begun && fileWrite(replacement.file, "new", 3) == 3 && commitFileReplacement(replacement);
        ::umask(was);
        ASSERT_TRUE(done) << std::oct << mask;
        FileStatus status;
        ASSERT_TRUE(fileStatus(pathOf("fresh"), status));
        // For example, a mask of 027 turns 0666 into 0640, and 077 turns it into 0600.
        EXPECT_EQ(status.mode & 0777, 0666u & ~uint32_t(mask)) << std::oct << mask;
        EXPECT_EQ(get("fresh"), "new");
        // The next mask must again find no target, or the mode would be taken from this file.
        ASSERT_TRUE(removeFile(pathOf("fresh")));
    }
}

TEST_F(FaultInjectionTest, AReplacementIsRefusedWhereAWriteInPlaceWouldBe) {
    // The target is opened for writing first: a folder (which root cannot
    // write either) and a file held exclusively refuse, and nothing is made.
    ASSERT_TRUE(std::filesystem::create_directory(m_dir / "folder"));
    FileReplacement replacement;
    EXPECT_FALSE(beginFileReplacement(pathOf("folder"), kShareRead, replacement));
    EXPECT_EQ(lastError(), 5u);

    put("held", "old");
    // Share mode 0 allows no other open, so the write access that beginFileReplacement asks for is
    // refused while this handle lives.
    const NativeFile exclusive = createFile(pathOf("held"), kGenericRead, 0, kOpenExisting, 0);
    ASSERT_TRUE(exclusive.isValid());
    EXPECT_FALSE(beginFileReplacement(pathOf("held"), kShareRead, replacement));
    EXPECT_EQ(lastError(), kErrorSharingViolation);
    closeFile(exclusive);
    // Neither refusal left a temporary file beside the two entries.
    EXPECT_EQ(names(), (std::vector<std::string>{"folder", "held"}));
    EXPECT_EQ(get("held"), "old");
}

}  // namespace
}  // namespace vorn::platform
