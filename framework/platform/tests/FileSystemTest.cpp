/*
 * Exercises the path-level file functions on a real temporary folder: comparing, listing, copying,
 * moving, trashing, touching and replacing. Most functions are checked twice, by the Windows code
 * they report and by what the folder holds afterwards, because a failed or cancelled operation
 * must leave the old content and no temporary file. The later tests follow descriptors through
 * closeReplacedFile, whose work is finished once awaitReplacedFilesClosed returns; they count what
 * is still open through /proc.
 */
#include "framework/platform/ErrorText.h"
#include "framework/platform/FileSystem.h"
#include "framework/platform/Folders.h"

#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/statfs.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cctype>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vorn::platform;

namespace {

class TempTree : public testing::Test {
protected:
    std::string write(const std::string& name, const std::string& content) {
        const std::string path = root + "/" + name;
        // The unnamed stream is destroyed at the end of the statement, so the content is written
        // and the file closed before the path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // A missing file reads as an empty string, so tests that care about existence check it
    // separately.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    vorn::testing_support::TempFolder folder{"fstest"};
    // Initialised from folder, so it must stay declared after it.
    const std::string root = folder.str();
};

TEST_F(TempTree, SameFileComparesDeviceAndInode) {
    const std::string a = write("a", "x");
    const std::string b = write("b", "x");
    ASSERT_EQ(link(a.c_str(), (root + "/hard").c_str()), 0);
    ASSERT_EQ(symlink(a.c_str(), (root + "/soft").c_str()), 0);
    EXPECT_TRUE(sameFile(a, root + "/hard"));
    // Symbolic links are followed: the link has an inode of its own but leads to the same file.
    EXPECT_TRUE(sameFile(a, root + "/soft"));
    EXPECT_TRUE(sameFile(a, root + "/./a"));
    EXPECT_FALSE(sameFile(a, b));  // same content, same size, other inode
    EXPECT_FALSE(sameFile(a, root + "/missing"));
}

TEST_F(TempTree, ListingAMissingFolderReportsPathNotFound) {
    std::vector<std::string> names;
    EXPECT_FALSE(listFolder(root + "/missing", names));
    EXPECT_EQ(lastError(), 3u);
    const std::string file = write("file", "x");
    EXPECT_FALSE(listFolder(file, names));
    // A file in place of a folder gives the same code as a missing folder: 3, not the 2 that
    // ENOENT maps to.
    EXPECT_EQ(lastError(), 3u);
    write("b", "");
    write("a", "");
    ASSERT_TRUE(listFolder(root, names));
    // Written in another order, so the listing is sorted by name.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "file"}));
}

TEST_F(TempTree, TempFilesAreNewAndEmpty) {
    const std::string first = createTempFile(root, "abc");
    const std::string second = createTempFile(root, "abc");
    ASSERT_FALSE(first.empty());
    // The same prefix gives two names, because the first file already exists when the second is
    // chosen.
    EXPECT_NE(first, second);
    // rfind with position 0 looks at the start alone, which makes it a "begins with" test.
    EXPECT_EQ(fs::path(first).filename().string().rfind("abc", 0), 0u);
    EXPECT_EQ(fs::path(first).extension(), ".tmp");
    EXPECT_EQ(fs::file_size(first), 0u);
    EXPECT_TRUE(createTempFile(root + "/missing", "abc").empty());
    // A missing folder is reported as 2 here, unlike the 3 that listFolder gives.
    EXPECT_EQ(lastError(), 2u);
}

TEST_F(TempTree, CopyReportsProgressAndLeavesNoTraceWhenCancelled) {
    const std::string big(3 * 1024 * 1024 + 17, 'q');
    const std::string source = write("source", big);
    const std::string target = write("target", "old content");
    int chunks = 0;
    // The first flag lets an existing target be replaced; with false, at the end of this test, the
    // same copy is refused with 183.
    const uint32_t code = copyFileWithProgress(source, target, true, false,
                                               [&](bool streamSwitch, uint64_t total, uint64_t done) {
                                                   EXPECT_EQ(total, big.size());
                                                   if (!streamSwitch) ++chunks;
                                                   // Calls with nothing done yet let the copy go on,
                                                   // and the first one that reports bytes cancels it.
                                                   // That is why one chunk is counted.
                                                   return done > 0 ? kProgressCancel : kProgressContinue;
                                               });
    EXPECT_EQ(code, 1235u);
    EXPECT_EQ(chunks, 1);
    EXPECT_EQ(read(target), "old content");  // the target is not touched
    std::vector<std::string> names;
    ASSERT_TRUE(listFolder(root, names));
    EXPECT_EQ(names, (std::vector<std::string>{"source", "target"}));  // no temporary file left

    uint64_t last = 0;
    EXPECT_EQ(copyFileWithProgress(source, target, true, true,
                                   [&](bool, uint64_t, uint64_t done) {
                                       last = done;
                                       return kProgressContinue;
                                   }),
              0u);
    EXPECT_EQ(last, big.size());
    EXPECT_EQ(read(target), big);
    // An empty callback is accepted. The refusal comes back as a code and leaves the target alone.
    EXPECT_EQ(copyFileWithProgress(source, target, false, false, {}), 183u);
}

// Even with nothing to copy, one call of 0 out of 0 is made, so a caller that waits for done to
// equal total gets its signal.
TEST_F(TempTree, EmptyFileCopyReportsOneChunk) {
    const std::string source = write("empty", "");
    int chunks = 0;
    EXPECT_EQ(copyFileWithProgress(source, root + "/copy", true, false,
                                   [&](bool streamSwitch, uint64_t total, uint64_t done) {
                                       if (!streamSwitch) {
                                           ++chunks;
                                           EXPECT_EQ(total, 0u);
                                           EXPECT_EQ(done, 0u);
                                       }
                                       return kProgressContinue;
                                   }),
              0u);
    EXPECT_EQ(chunks, 1);
    EXPECT_TRUE(fs::exists(root + "/copy"));
}

TEST_F(TempTree, MoveReplacesTargetAndReportsMissingSource) {
    const std::string source = write("source", "new");
    const std::string target = write("target", "old");
    EXPECT_EQ(moveFile(source, target, MoveOptions{}), 0u);
    EXPECT_EQ(read(target), "new");
    EXPECT_FALSE(fs::exists(source));
    // The first move took the source away, so the same call now fails with 2, and the target
    // written before survives.
    EXPECT_EQ(moveFile(source, target, MoveOptions{}), 2u);
    MoveOptions keep;
    keep.replaceExisting = false;
    const std::string other = write("other", "x");
    EXPECT_EQ(moveFile(other, target, keep), 183u);
    EXPECT_EQ(read(target), "new");
}

TEST_F(TempTree, MoveAcrossFileSystemsCopiesAndDeletes) {
    // /dev/shm is a RAM disk on most systems; without one there is no second
    // file system to move to.
    struct statfs a {}, b {};
    // Equal file system ids mean a plain rename would do, and the copying path would not be
    // tested.
    if (statfs("/dev/shm", &b) != 0 || statfs(root.c_str(), &a) != 0 || a.f_fsid.__val[0] == b.f_fsid.__val[0])
        GTEST_SKIP() << "no second file system";
    const std::string source = write("source", "payload");
    // /dev/shm is shared by the whole machine; the process id keeps simultaneous runs apart.
    const std::string target = "/dev/shm/fstest-move-" + std::to_string(getpid());
    int calls = 0;
    EXPECT_EQ(moveFile(source, target, MoveOptions{}, [&](bool, uint64_t, uint64_t) {
                  ++calls;
                  return kProgressContinue;
              }),
              0u);
    EXPECT_GT(calls, 0);
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(read(target), "payload");
    MoveOptions noCopy;
    noCopy.copyAllowed = false;
    // Moves back the other way with copying forbidden. The rename cannot cross file systems, so
    // the move fails and the file stays in /dev/shm until it is removed below.
    EXPECT_EQ(moveFile(target, source, noCopy), 17u);  // ERROR_NOT_SAME_DEVICE
    fs::remove(target);
}

// The trash record's Path as a reader of the trash takes it: a URL path,
// its %XX escapes decoded; empty when the line holds a byte a URL may not.
std::string trashedPath(const std::string& info) {
    const std::size_t start = info.find("\nPath=");
    if (start == std::string::npos) return std::string();
    // The 6 skips the line break and "Path=". From "\nPath=/a%20b\n" the value is "/a%20b", which
    // decodes to "/a b". Without a closing line break the value runs to the end of the text.
    const std::string value = info.substr(start + 6, info.find('\n', start + 6) - start - 6);
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        // An escape needs two hex digits inside the value. "%20" at the very end still counts,
        // while "%2" or "%zz" falls through to the last branch and makes the whole path empty.
        if (c == '%' && i + 2 < value.size() && std::isxdigit(static_cast<unsigned char>(value[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(value[i + 2]))) {
            // Yields one byte, not one character: a UTF-8 letter outside ASCII arrives as several
            // escapes in a row.
            out += static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else if (c > 0x20 && c < 0x7F && c != '%' && c != ' ') {
            out += static_cast<char>(c);
        } else {
            return std::string();
        }
    }
    return out;
}

TEST_F(TempTree, TrashKeepsTheFileAndItsOrigin) {
    // Places the trash inside the test's folder, so the user's own is not touched. The variable
    // holds for the whole process and is therefore removed at the end.
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    const std::string file = write("report.txt", "keep me");
    const std::string second = write("other", "");
    ASSERT_TRUE(moveToTrash(file));
    write("report.txt", "again");
    ASSERT_TRUE(moveToTrash(file));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(read(root + "/data/Trash/files/report.txt"), "keep me");
    // A name already in the trash gets a number after its extension, so the file trashed earlier
    // is not overwritten.
    EXPECT_EQ(read(root + "/data/Trash/files/report.txt.2"), "again");
    const std::string info = read(root + "/data/Trash/info/report.txt.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
    EXPECT_EQ(trashedPath(info), root + "/report.txt") << info;
    EXPECT_NE(info.find("DeletionDate="), std::string::npos);
    EXPECT_FALSE(moveToTrash(root + "/missing"));
    unsetenv("XDG_DATA_HOME");
}

TEST_F(TempTree, TouchSetsOnlyTheWriteTime) {
    const std::string file = write("f", "x");
    // Access time 1000 s and write time 2000 s after the epoch, far enough back that a touch is
    // plain to see. FileStatus counts in nanoseconds, hence the factor below.
    const timespec old[2] = {{1000, 0}, {2000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
    ASSERT_TRUE(touchWriteTime(file));
    FileStatus status;
    ASSERT_TRUE(fileStatus(file, status));
    // The file is not read before this check, because reading could move the access time too.
    EXPECT_EQ(status.accessTime, 1000ll * 1000000000);
    EXPECT_GT(status.writeTime, 2000ll * 1000000000);
    EXPECT_FALSE(touchWriteTime(root + "/missing"));
}

// The descriptors of the process that name the file, as "/proc" gives
// them (with " (deleted)" once it has no name).
int descriptorsTo(const std::string& path) {
    // /proc shows resolved paths, so links in the folder's own path must be resolved as well. The
    // weak form also works once the file is gone.
    const std::string name = fs::weakly_canonical(path).string();
    int n = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = fs::read_symlink(entry.path(), error).string();
        // Comparing the beginning takes in the " (deleted)" ending. It would also count an open
        // "old2" when asked for "old", so tests should avoid such neighbours.
        if (!error && target.rfind(name, 0) == 0) ++n;
    }
    return n;
}

// EBADF is the one error that means closed; any other failure still counts as open.
bool isOpen(int descriptor) { return ::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF; }

TEST_F(TempTree, ReplacedFilesAreClosedAside) {
    const std::string old = write("old", "content");
    std::vector<int> descriptors;
    for (int i = 0; i < 3; ++i) descriptors.push_back(::open(old.c_str(), O_RDONLY | O_CLOEXEC));
    for (const int d : descriptors) ASSERT_GE(d, 0);
    ASSERT_EQ(::unlink(old.c_str()), 0);
    for (const int d : descriptors) closeReplacedFile(NativeFile(d));
    // An invalid file must be accepted and must not keep the wait below from ending.
    closeReplacedFile(kInvalidFile);
    // The closes may still be under way when closeReplacedFile returns, so the checks below hold
    // only after this wait.
    awaitReplacedFilesClosed();
    for (const int d : descriptors) EXPECT_FALSE(isOpen(d)) << d;
    EXPECT_EQ(descriptorsTo(old), 0);
}

TEST_F(TempTree, ManyReplacedFilesAtOnceAreAllClosed) {
    const std::string old = write("old", "content");
    std::vector<int> descriptors;
    for (int i = 0; i < 200; ++i) {
        const int d = ::open(old.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(d, 0);
        descriptors.push_back(d);
        closeReplacedFile(NativeFile(d));
    }
    awaitReplacedFilesClosed();
    // Counted by path, since a descriptor number closed early can be handed out again by a later
    // open in the loop.
    EXPECT_EQ(descriptorsTo(old), 0);
}

TEST_F(TempTree, AReplacementReleasesTheOldFile) {
    const std::string target = write("target", "old");
    FileReplacement replacement;
    ASSERT_TRUE(beginFileReplacement(target, kShareRead, replacement));
    const std::string text = "new";
    ASSERT_EQ(::write(replacement.file.descriptor(), text.data(), text.size()), ssize_t(text.size()));
    ASSERT_TRUE(commitFileReplacement(replacement));
    // The commit gives up the handle on the old target, so the caller has nothing left to close.
    EXPECT_FALSE(replacement.held.isValid());
    EXPECT_EQ(read(target), "new");
    awaitReplacedFilesClosed();
    // The old file's descriptor is gone; the new file is not held.
    EXPECT_EQ(descriptorsTo(target), 0);
    // Share mode 0 is refused while another handle holds the file, so success here proves that
    // nobody does.
    const NativeFile alone = createFile(target, kGenericWrite, 0, kOpenExisting, kAttributeNormal);
    EXPECT_TRUE(alone.isValid());
    if (alone.isValid()) closeFile(alone);
}

TEST_F(TempTree, AChildOfForkClosesReplacedFilesOfItsOwn) {
    const std::string old = write("old", "content");
    // The parent's closer is running when the child is made.
    closeReplacedFile(NativeFile(::open(old.c_str(), O_RDONLY | O_CLOEXEC)));
    // fork carries just the calling thread into the child. A closer thread of the parent does not
    // exist there, so the child needs one of its own or its wait would not end.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit code and leaves by _exit, which runs no destructors;
    // otherwise it would delete the folder the parent still uses.
    if (child == 0) {
        ::alarm(20);  // a closer that never came would end the child, not hang it
        const int d = ::open(old.c_str(), O_RDONLY | O_CLOEXEC);
        closeReplacedFile(NativeFile(d));
        awaitReplacedFilesClosed();
        ::_exit(d >= 0 && !isOpen(d) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by the alarm did not exit normally, so WIFEXITED is false and the test fails.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    awaitReplacedFilesClosed();
}

TEST_F(TempTree, VolumeKindAsksTheNearestExistingFolder) {
    // None of the three levels exists, so the question climbs to root, and both calls must agree.
    EXPECT_EQ(volumeKind(root + "/not/yet/there"), volumeKind(root));
    EXPECT_EQ(volumeKind("/dev/shm"), 6u);
}

}  // namespace
