// The names calibration files take: the next version, a converted older
// file, the merge backup.

#include "app/base/session/CalibrationFileNames.h"

#include "framework/core/FsPath.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include <set>
#include <string>

namespace {

using vorn::String;

// Checks how calibration files are named and how a changed file is noticed. The naming tests hand
// plain strings to the functions and compare the answers with literals; the set in a case plays
// the part of the disk. The stamp tests work on real files in a temporary folder: they write a
// file, take its stamp, let something happen to it, and pass the old stamp and a fresh one to
// changedSince. The order matters there, as the first stamp is the state the program has read and
// the second is the state now on disk.
TEST(CalibrationFileNames, TheNextVersionCountsOnFromTheDigitsAndSkipsTakenNames) {
    struct Case {
        const char* path;
        std::set<std::string> taken;
        const char* next;
    };
    // The number is padded to three digits and counts on from the one in the name: 7 gives 008 and
    // 99 gives 100. A name without digits starts at 000, not 001. Taken names are stepped over one
    // by one, so car7 with 008 taken ends at 009.
    const Case cases[] = {
        {"/cal/x.ZolTune", {"/cal/x000.ZolTune", "/cal/x001.ZolTune"}, "/cal/x002.ZolTune"},
        {"/cal/x.ZolTune", {}, "/cal/x000.ZolTune"},
        {"/cal/car012.ZolTune", {}, "/cal/car013.ZolTune"},
        {"/cal/car99.ZolTune", {}, "/cal/car100.ZolTune"},
        {"/cal/car7.ZolTune", {"/cal/car008.ZolTune"}, "/cal/car009.ZolTune"},
        {"/cal/car100.ZolTune", {}, "/cal/car101.ZolTune"},
        // Every extension stays behind the number.
        {"/cal/base.v2.ZolTune", {}, "/cal/base000.v2.ZolTune"},
        {"/cal/noext", {}, "/cal/noext000"},
        // Digits in a folder name are not the file's.
        {"/cal/2024/tune.ZolTune", {}, "/cal/2024/tune000.ZolTune"},
        // A run of digits longer than any number starts again from 0.
        {"/cal/n99999999999999999999999.ZolTune", {}, "/cal/n000.ZolTune"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Answers from the set instead of the disk, so a case lists just the names that are in the
        // way. The set must hold full paths, because the candidate is looked up with its folder
        // and extension.
        const auto exists = [&c](const String& p) { return c.taken.count(std::string(p.utf8_str())) != 0; };
        EXPECT_EQ(std::string(vorn::nextVersionName(String(c.path), exists).utf8_str()), c.next);
    }
}

TEST(CalibrationFileNames, OlderCalFilesTakeTheirNameWithTheProgramsExtensionAndNoFolder) {
    EXPECT_TRUE(calibration_files::isLegacyCalibration(String("/a/old.cal")));
    // The extension is matched whole and without regard to case, so .CAL counts as old while
    // .calx, which merely begins the same way, does not.
    EXPECT_TRUE(calibration_files::isLegacyCalibration(String("/a/OLD.CAL")));
    EXPECT_FALSE(calibration_files::isLegacyCalibration(String("/a/old.ZolTune")));
    EXPECT_FALSE(calibration_files::isLegacyCalibration(String("/a/old.calx")));
    EXPECT_EQ(calibration_files::convertedName(String("/a/b/old.cal")), "old.ZolTune");
}

TEST(CalibrationFileNames, TheMergeBackupIsNamedByTheLocalTimeInTheBackupFolder) {
    std::tm when{};
    // tm_year counts from 1900 and tm_mon from 0, so month 2 is March and appears as 03 in the
    // expected name.
    when.tm_year = 2024 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 14;
    when.tm_min = 7;
    when.tm_sec = 9;
    // With -1 mktime works out itself whether summer time holds on that day. The 0 left by the
    // initialiser would claim standard time and could shift the hour by one in some time zones.
    when.tm_isdst = -1;
    // mktime reads the fields as local time. The expected 140709 therefore holds in whatever zone
    // the test runs, provided the path is formatted in local time too.
    const std::time_t t = std::mktime(&when);
    EXPECT_EQ(calibration_files::mergeBackupPath(String("/home/u/Calibrations"), t),
              "/home/u/Calibrations/backup/20240305T140709-merged.ZolTune");
}

TEST(CalibrationFileNames, AStampTellsAFileSomeoneElseWroteFromTheOneThatWasRead) {
    namespace fs = std::filesystem;
    using calibration_files::changedSince;
    using calibration_files::fileStamp;
    vorn::testing_support::TempFolder folder("stamps");
    const String file = vorn::fromNativePath(folder.file("tune.ZolTune"));
    struct Case {
        const char* what;
        std::function<void()> change;  // what another process does after the stamp
        bool changed;
    };
    const auto put = [&folder](const std::string& text) { folder.put("tune.ZolTune", text); };
    // The same size and the same last write: only the digest can tell.
    const auto sameSizeAndTime = [&] {
        // The time has to be read before put, which rewrites the file and moves it.
        const auto written = fs::last_write_time(folder.file("tune.ZolTune"));
        // Seven characters like "bytes-A", so the size gives nothing away.
        put("bytes-B");
        fs::last_write_time(folder.file("tune.ZolTune"), written);
    };
    const auto sameBytesLater = [&] {
        const auto written = fs::last_write_time(folder.file("tune.ZolTune"));
        put("bytes-A");
        // The time is set five seconds ahead explicitly, since a rewrite straight after the stamp
        // could land on the same tick of a coarse file system clock and look unwritten.
        fs::last_write_time(folder.file("tune.ZolTune"), written + std::chrono::seconds(5));
    };
    const Case cases[] = {
        {"nothing happened", [] {}, false},
        {"read again, not written", [&] { (void)fileStamp(file); }, false},
        {"other bytes, same size and time", sameSizeAndTime, true},
        {"the same bytes written later", sameBytesLater, true},
        {"a longer file", [&] { put("bytes-A and more"); }, true},
        {"removed: nothing to lose", [&] { fs::remove(folder.file("tune.ZolTune")); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, because the case before may have lengthened or removed the
        // file.
        put("bytes-A");
        const calibration_files::FileStamp taken = fileStamp(file);
        // An assertion that ends the test: with an unreadable start file the comparisons below
        // would say nothing about the change.
        ASSERT_TRUE(taken.exists && taken.readable);
        EXPECT_EQ(taken.size, 7u);
        EXPECT_EQ(taken.digest.size(), 64u);
        c.change();
        // A removed file counts as unchanged, since there is no foreign content left to overwrite.
        EXPECT_EQ(changedSince(taken, fileStamp(file)), c.changed);
    }

    // A file that was not there when the stamp was taken and is now.
    fs::remove(folder.file("tune.ZolTune"));
    // The stamp of a missing file is a valid starting point. Compared with a later one it reports
    // a change, the reverse of the removal case, so the two arguments of changedSince cannot be
    // swapped.
    const calibration_files::FileStamp none = fileStamp(file);
    EXPECT_FALSE(none.exists);
    put("bytes-A");
    EXPECT_TRUE(changedSince(none, fileStamp(file)));
    EXPECT_FALSE(fileStamp(String()).exists);
}

TEST(CalibrationFileNames, FilesNamedBeyondAsciiAreStampedAndTheirChangesSeen) {
    namespace fs = std::filesystem;
    using calibration_files::changedSince;
    using calibration_files::fileStamp;
    vorn::testing_support::TempFolder folder("stamps");
    for (const char* name : {"Übung ø/kalibrierung-é.ZolTune", "zweite-ß日本.ZolTune", "hömé ü/café 日本.fin"}) {
        SCOPED_TRACE(name);
        // Two of the names bring a folder of their own that must exist before the file is put
        // there. For the one without a folder the parent is the temporary folder itself, and the
        // call does nothing.
        fs::create_directories((folder.path() / name).parent_path());
        folder.put(name, "bytes-A");
        const String file = vorn::fromFsPath(folder.path() / name);
        const calibration_files::FileStamp taken = fileStamp(file);
        ASSERT_TRUE(taken.exists && taken.readable);
        EXPECT_EQ(taken.size, 7u);
        EXPECT_EQ(taken.digest.size(), 64u);
        // Checked before the rewrite, so that the change reported afterwards comes from the new
        // bytes and not from a stamp that differs on each reading of such a name.
        EXPECT_FALSE(changedSince(taken, fileStamp(file)));
        folder.put(name, "bytes-A and more");
        EXPECT_TRUE(changedSince(taken, fileStamp(file)));
    }
}

}  // namespace
