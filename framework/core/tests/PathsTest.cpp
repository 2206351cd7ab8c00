/*
 * Checks path text functions and wildcard matching on plain strings, then file, folder, naming,
 * time and scan functions against a real temporary tree. GoogleTest builds a new fixture for each
 * TEST_F, so files made in one test are not seen by the next. Test bodies write through
 * std::filesystem and POSIX calls with the native root string, and pass the library the same
 * places as String values from path() and make(). The steps inside a test often build on each
 * other, because a file made or moved earlier decides what a later call returns.
 */
#include "framework/core/Paths.h"

#include "framework/core/AppFolders.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/FolderScan.h"
#include "framework/core/FsPath.h"

#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace vorn {
namespace {

// A temporary tree that also serves as HOME and XDG folders, so nothing
// touches the real home folder.
class PathsTest : public testing::Test {
protected:
    // Runs before each test body, so folder lookups made there resolve inside the tree. The
    // documents and download variables are unset on purpose: the folder tests expect the fallbacks
    // below HOME, home/Documents and home/Downloads, and a value inherited from the user's session
    // would change them.
    void SetUp() override {
        environment.set("HOME", root + "/home");
        environment.set("XDG_CONFIG_HOME", root + "/config");
        environment.set("XDG_DATA_HOME", root + "/data");
        environment.set("XDG_CACHE_HOME", root + "/cache");
        environment.unset("XDG_DOCUMENTS_DIR");
        environment.unset("XDG_DOWNLOAD_DIR");
    }
    // Only converts a name and creates nothing, so it also serves for files that must be missing.
    String path(const std::string& relative) const { return fromNativePath(root + "/" + relative); }
    // Creates the parent folders first, since ofstream does not, and replaces the content of an
    // existing file. The temporary stream closes at the end of its statement, so the bytes are
    // written before the path is returned.
    String make(const std::string& relative, const std::string& content = "") const {
        fs::create_directories(fs::path(root + "/" + relative).parent_path());
        std::ofstream(root + "/" + relative, std::ios::binary) << content;
        return path(relative);
    }
    // The order of these members matters: root is initialised from folder, so folder must come
    // first. Destruction runs the other way, so environment goes before the tree its variables
    // point into.
    testing_support::TempFolder folder{"pathstest"};
    const std::string root = folder.str();
    testing_support::ScopedEnvironment environment;
};

// Extension and stem split at the last dot, the base name at the first: "a.tar.gz" gives ".gz",
// "a.tar" and "a". The name ".." has no extension despite its dots, while a trailing dot counts as
// the extension ".".
TEST(PathPartsTest, SplitLikeBoostFilesystem) {
    struct Case {
        const char* path;
        const char* name;
        const char* ext;
        const char* stem;
        const char* base;
        const char* parent;
    } cases[] = {
        {"/d/a.tar.gz", "a.tar.gz", ".gz", "a.tar", "a", "/d"},
        {"/d/..", "..", "", "..", "..", "/d"},
        {"rel/file", "file", "", "file", "file", "rel"},
        {"/d/name.", "name.", ".", "name", "name", "/d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(fileName(String(c.path)), String(c.name));
        EXPECT_EQ(fileExtension(String(c.path)), String(c.ext));
        EXPECT_EQ(fileStem(String(c.path)), String(c.stem));
        EXPECT_EQ(fileBaseName(String(c.path)), String(c.base));
        EXPECT_EQ(parentPath(String(c.path)), String(c.parent));
    }
    EXPECT_EQ(fileExtensionNoDot(String("x/DATA.XML")), String("XML"));
    // Two variants of the same lookup: the one above keeps the case of the name, this one lowers
    // it. hasExtension takes the extension without its dot, ignores case and compares it whole, so
    // XMLX is not xml.
    EXPECT_EQ(lowerExtension(String("x/DATA.XML")), String("xml"));
    EXPECT_TRUE(hasExtension(String("DATA.XML"), String("xml")));
    EXPECT_FALSE(hasExtension(String("DATA.XMLX"), String("xml")));
    EXPECT_EQ(pathWithoutExtension(String("/d/a.tar.gz")), String("/d/a.tar"));
    EXPECT_EQ(joinPath(String("/a"), String("b")), String("/a/b"));
    EXPECT_EQ(joinPath(String("/a/"), String("b")), String("/a/b"));
    // An absolute second part replaces the first instead of being appended to it.
    EXPECT_EQ(joinPath(String("/a"), String("/b")), String("/b"));
    EXPECT_EQ(rootPath(String("/a/b")), String("/"));
    EXPECT_EQ(rootPath(String("a/b")), String());
    EXPECT_EQ(preferredPath(String("maps\\old\\a.xml")), String("maps/old/a.xml"));
    EXPECT_TRUE(isAbsolutePath(String("/a")));
    EXPECT_FALSE(isAbsolutePath(String("a")));
    // The "." is dropped and ".." takes "b" with it, which leaves /a/c.
    EXPECT_EQ(fullPathName(String("/a/./b/../c")), String("/a/c"));
}

TEST(PathPartsTest, TextAndUrlsBecomePaths) {
    EXPECT_TRUE(isFileUrl(String("FILE:///tmp/x")));
    EXPECT_FALSE(isFileUrl(String("http://x")));
    EXPECT_EQ(urlToPath(String("file:///tmp/my%20maps/a.xml")), String("/tmp/my maps/a.xml"));
    EXPECT_EQ(urlToPath(String("file://localhost/tmp/a")), String("/tmp/a"));
    // A host other than localhost is kept as a network path with two leading slashes; localhost is
    // dropped.
    EXPECT_EQ(urlToPath(String("file://server/share/a")), String("//server/share/a"));
    // A bad escape makes the whole result empty, not just the part after it. Here "%2" lacks its
    // second digit, and below "%00" would put a terminator inside the path. Text that is no file
    // URL gives an empty result too.
    EXPECT_EQ(urlToPath(String("file:///bad%2")), String());
    EXPECT_EQ(urlToPath(String("file:///nul%00x")), String());
    EXPECT_EQ(urlToPath(String("/plain")), String());
    // Blanks around the text are trimmed before the URL is recognised. The escapes are UTF-8
    // bytes, so C3 A4 together become the single character U+00E4.
    EXPECT_EQ(pathFromText(String("  file:///tmp/a%C3%A4  ")), String(L"/tmp/a\u00e4"));
    EXPECT_EQ(pathFromText(String(" maps\\a.xml\n")), String("maps/a.xml"));
    EXPECT_TRUE(isNetworkPath(String("//server/share")));
    EXPECT_TRUE(isNetworkPath(String("\\\\server")));
    EXPECT_TRUE(isNetworkServerPath(String("\\\\server")));
    // Only the bare server counts as a server path; once a share follows, it is an ordinary
    // network path.
    EXPECT_FALSE(isNetworkServerPath(String("\\\\server\\share")));
    EXPECT_FALSE(isNetworkServerPath(String("/local")));
}

// A list is split at semicolons and a name matches if one pattern does. An empty list matches
// nothing, whereas "*" accepts even the empty name. "**?" still needs one character, and "*a*b*c"
// rejects "abcab" because the name has to end in c.
TEST(WildcardListTest, MatchesWildcardsWithoutCase) {
    struct Case {
        const char* patterns;
        const char* name;
        bool match;
    } cases[] = {
        {"*.xml", "Data.XML", true},  {"*.xml", "data.xmlx", false}, {"a?c", "abc", true},
        {"a?c", "ac", false},         {"*", "", true},               {"*a*b*c*", "xxaxxbxxcxx", true},
        {"*a*b*c", "abcab", false},   {";;*.vyn;;*.a2l", "x.A2L", true}, {"", "anything", false},
        {"**?", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.patterns) + " / " + c.name);
        EXPECT_EQ(WildcardList(String(c.patterns)).matches(String(c.name)), c.match);
    }
    // One pattern on its own: an empty pattern matches only the empty name.
    EXPECT_TRUE(wildcardMatch(String(""), String("")));
    EXPECT_FALSE(wildcardMatch(String("a"), String("")));
    // The name comes first and the pattern second, as this line shows: swapped, the star would be
    // plain text in the name.
    EXPECT_TRUE(wildcardMatch(String("data.xml"), String("*.XML")));
    WildcardList list(String("*.a"));
    // New patterns replace the old ones, so x.a stops matching.
    list.setPatterns(String("*.b;"));
    EXPECT_FALSE(list.matches(String("x.a")));
    EXPECT_TRUE(list.matches(String("x.B")));
    // Long runs of stars stay fast.
    EXPECT_FALSE(WildcardList(String("*a*a*a*a*a*a*a*a*a*a*b")).matches(String(std::string(200, 'a').c_str())));
}

TEST_F(PathsTest, ExistenceAndIdentity) {
    const String file = make("dir/file.txt", "x");
    EXPECT_TRUE(fileExists(file));
    // fileExists is true for folders as well, even with a trailing slash; isRegularFile and
    // directoryExists tell the two apart.
    EXPECT_TRUE(fileExists(path("dir/")));
    EXPECT_TRUE(directoryExists(path("dir")));
    EXPECT_FALSE(directoryExists(file));
    EXPECT_TRUE(isRegularFile(file));
    EXPECT_FALSE(fileExists(path("dir/none")));
    EXPECT_EQ(directoryOf(file), path("dir"));
    // A folder is its own directoryOf, while a file yields the folder that holds it.
    EXPECT_EQ(directoryOf(path("dir")), path("dir"));
    EXPECT_TRUE(isSameFile(file, path("dir/../dir/file.txt")));
    // A hard link gives one file two unrelated names, so the identity check cannot pass by
    // comparing path text. The copy made below has equal content but is another file, and so must
    // not count as the same.
    ASSERT_EQ(link((root + "/dir/file.txt").c_str(), (root + "/hard").c_str()), 0);
    EXPECT_TRUE(isSameFile(file, path("hard")));
    EXPECT_FALSE(isSameFile(file, make("copy.txt", "x")));
    EXPECT_TRUE(isWithin(path("dir"), file));
    EXPECT_FALSE(isWithin(path("dir"), path("copy.txt")));
    // With neither path present there is nothing to compare, and equivalent throws instead of
    // returning false.
    EXPECT_THROW(equivalent(path("none1"), path("none2")), std::exception);
    EXPECT_FALSE(isDirectoryEmpty(path("dir")));
    fs::create_directories(root + "/empty");
    EXPECT_TRUE(isDirectoryEmpty(path("empty")));
    // A file is not an empty folder, so the answer is false and no exception is thrown.
    EXPECT_FALSE(isDirectoryEmpty(file));
}

TEST_F(PathsTest, FolderKindsFollowXdgAndTheApplicationIdentity) {
    EXPECT_EQ(specialFolder(1), path("config"));
    EXPECT_EQ(specialFolder(2), path("data"));
    EXPECT_EQ(specialFolder(4), path("home/Documents"));
    EXPECT_EQ(downloadsFolder(), path("home/Downloads"));
    EXPECT_EQ(GetCSIDL(4), 5);
    // FAIL is reached only if the call returns normally. GetCSIDL rejects 9, yet specialFolder
    // accepts it just below and first throws at 10, so the two have different ranges.
    try {
        GetCSIDL(9);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), String("GetCSIDL(): Invalid path constant 9"));
    }
    EXPECT_EQ(specialFolder(9), path("cache"));
    EXPECT_THROW(specialFolder(10), Exception);

    EXPECT_EQ(appDataFolder(), path("config/Zol/Calvix"));
    EXPECT_TRUE(directoryExists(path("config/Zol/Calvix")));
    // The false argument asks for the name only, so the folder must not appear on disk. The call
    // without it above did create its folder.
    EXPECT_EQ(appDocumentsFolder(false), path("home/Documents/Zol/Calvix"));
    EXPECT_FALSE(directoryExists(path("home/Documents/Zol/Calvix")));
    EXPECT_EQ(appDataSubfolder(String("log")), path("config/Zol/Calvix/log"));
    EXPECT_TRUE(directoryExists(path("config/Zol/Calvix/log")));
    EXPECT_EQ(commonAppDataPath(String("units"), false), path("data/Zol/Calvix/units"));

    setAppFolderOverride(1, path("override"));
    // The override replaces only the base folder; the application's own subfolders are still
    // appended. The base exists afterwards although false was passed.
    EXPECT_EQ(appFolder(1, false), path("override/Zol/Calvix"));
    EXPECT_TRUE(directoryExists(path("override")));
    setAppFolderOverride(1, String());
    // Kind 6 has no folder here: the application folder stands in.
    setApplicationFolder(path("app"));
    EXPECT_EQ(appFolder(6, false), path("app/Zol/Calvix"));
}

// The documents folder is recognised without regard to case, and the result keeps the spelling of
// the input. A path outside it comes back unchanged.
TEST_F(PathsTest, PathsBelowDocumentsStartWithTheFolderName) {
    const String inside = path("home/DOCUMENTS/Maps/a.xml");
    EXPECT_EQ(documentsRelativePath(inside), String("DOCUMENTS/Maps/a.xml"));
    EXPECT_EQ(documentsRelativePath(path("elsewhere/a.xml")), path("elsewhere/a.xml"));
}

TEST_F(PathsTest, UniqueNames) {
    // A name without digits gets 000 at once, whether or not log.txt itself exists.
    EXPECT_EQ(uniqueNumberedName(path("log.txt")), path("log000.txt"));
    make("log000.txt");
    EXPECT_EQ(uniqueNumberedName(path("log.txt")), path("log001.txt"));
    // Counting goes on from the number in the name, so 007 leads to 008 although no log007.txt
    // exists. The digits stand before the first dot and keep their width: 099 becomes 100.
    EXPECT_EQ(uniqueNumberedName(path("log007.txt")), path("log008.txt"));
    EXPECT_EQ(uniqueNumberedName(path("log099.tar.gz")), path("log100.tar.gz"));
    EXPECT_EQ(uniqueNumberedName(path("log")), path("log000"));  // log000 exists only with .txt
    EXPECT_EQ(uniqueCopyName(path("Map.xml")), path("Map (1).xml"));
    EXPECT_EQ(uniqueCopyName(path("Map (3).xml")), path("Map (4).xml"));
    make("Map (4).xml");
    // Counting from 3 would give 4, but that file was just made, so the search moves on to 5.
    EXPECT_EQ(uniqueCopyName(path("Map (3).xml")), path("Map (5).xml"));
}

TEST_F(PathsTest, FileTimesAndAge) {
    const String file = make("f", "12345");
    EXPECT_EQ(fileSize(file), 5u);
    // A missing file has size 0 and time 0, the same size as an empty file. A caller that has to
    // notice the absence needs lastWriteTimeOrThrow.
    EXPECT_EQ(fileSize(path("none")), 0u);
    EXPECT_EQ(lastWriteTime(path("none")), 0u);
    EXPECT_THROW(lastWriteTimeOrThrow(path("none")), Exception);
    // 2001-09-09T01:46:40Z is 1e9 seconds after 1970.
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root + "/f").c_str(), times, 0), 0);
    // File times count 100 ns units from 1601. The first number is the distance to 1970, the
    // second is 1e9 seconds times 1e7 units.
    EXPECT_EQ(lastWriteTime(file), 116444736000000000ull + 10000000000000000ull);
    EXPECT_GT(fileAgeDays(file), 8000u);
    touchFile(file);
    EXPECT_LT(fileAge(file), 36000000000ull);
    const timespec future[2] = {{4000000000, 0}, {4000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root + "/f").c_str(), future, 0), 0);
    // A time in the future gives age 0. Plain unsigned subtraction would wrap round to a huge age
    // instead.
    EXPECT_EQ(fileAge(file), 0u);
    // One hour is 36000000000 units, and both conversions round down: 49 hours are 2 days, and one
    // unit less than 49 hours is 48.
    EXPECT_EQ(daysFromFileTimeUnits(36000000000ull * 49), 2u);
    EXPECT_EQ(hoursFromFileTimeUnits(36000000000ull * 49 - 1), 48u);
}

TEST_F(PathsTest, WriteProblemsNameTheReason) {
    fs::create_directories(root + "/locked/sub");
    EXPECT_EQ(folderWriteProblem(path("locked")), String());
    // Read and execute stay set, so names inside can still be looked up. That lets the missing
    // subfolder be reported as missing and not as read only.
    fs::permissions(root + "/locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(folderWriteProblem(path("locked/missing")), String("The specified folder does not exist."));
    EXPECT_EQ(folderWriteProblem(path("locked")), String("The specified folder is read only."));
    const String file = make("ro.txt", "x");
    ASSERT_TRUE(setReadOnly(file, true));
    EXPECT_TRUE(isReadOnlyFile(file));
    EXPECT_EQ(fileWriteProblem(file), String("File is read only."));
    ASSERT_TRUE(setReadOnly(file, false));
    EXPECT_FALSE(isReadOnlyFile(file));
    EXPECT_EQ(fileWriteProblem(file), String());
    EXPECT_FALSE(setReadOnly(path("none"), true));
}

TEST_F(PathsTest, CopyMoveDeleteAndCompare) {
    const String a = make("a", "same");
    EXPECT_TRUE(copyFile(a, path("b"), false));
    EXPECT_TRUE(filesEqual(a, path("b")));
    EXPECT_FALSE(copyFile(a, path("b"), false));
    // "sama" is as long as "same", so only reading the content reveals the difference.
    const String c = make("c", "sama");
    EXPECT_FALSE(filesEqual(a, c));
    EXPECT_FALSE(filesEqual(a, make("d", "longer")));
    EXPECT_FALSE(filesEqual(a, path("none")));
    EXPECT_TRUE(filesEqual(make("e1"), make("e2")));
    const std::string big(5000, 'z');
    std::string other = big;
    // The files differ in the last of 5000 bytes, so a comparison that stops early would call them
    // equal.
    other[4999] = 'y';
    EXPECT_FALSE(filesEqual(make("big1", big), make("big2", other)));

    EXPECT_TRUE(moveFile(c, a, true));
    EXPECT_FALSE(fileExists(c));
    std::ifstream in(root + "/a");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "sama");
    // The move above took c away, so there is no source left to move.
    EXPECT_FALSE(moveFile(c, a, false));

    const uint8_t bytes[] = {0, 1, 2};
    writeFile(path("w"), bytes, sizeof bytes);
    EXPECT_EQ(fileSize(path("w")), 3u);
    EXPECT_TRUE(deleteFile(path("w")));
    EXPECT_FALSE(deleteFile(path("w")));
    fs::create_directories(root + "/folder");
    EXPECT_FALSE(deleteFile(path("folder")));

    // Recycling moves the file below XDG_DATA_HOME, which SetUp points into the tree, and keeps
    // its name.
    EXPECT_TRUE(recycleFile(path("b")));
    EXPECT_FALSE(fileExists(path("b")));
    EXPECT_TRUE(fileExists(path("data/Trash/files/b")));
}

TEST_F(PathsTest, TemporaryFileNames) {
    setenv("TMPDIR", root.c_str(), 1);
    EXPECT_EQ(tempPath(), path(""));
    const String first = GenerateTemporaryFileName(String("vrn"), String());
    EXPECT_TRUE(fileName(first).StartsWith(L"vrn"));
    EXPECT_EQ(parentPath(first), fromNativePath(root));
    // The subfolder has to exist already: the call throws and does not create it.
    EXPECT_THROW(GenerateTemporaryFileNameSubDir(String("vrn"), String("sub")), WinApiException);
    fs::create_directories(root + "/sub");
    EXPECT_EQ(parentPath(GenerateTemporaryFileNameSubDir(String("vrn"), String("sub"))), path("sub"));
    unsetenv("TMPDIR");
}

TEST_F(PathsTest, ScansListFilesFirstThenSubfoldersAndFilterByPattern) {
    make("scan/b.xml");
    make("scan/a.XML");
    make("scan/c.txt");
    make("scan/sub/d.xml");
    make("scan/sub/deeper/e.xml");
    // The link leads back to the folder being scanned, so following it would never reach an end.
    // The folder scan below lists it once as an entry and does not descend into it.
    fs::create_directory_symlink(root + "/scan", root + "/scan/sub/loop");

    StringList found;
    EXPECT_TRUE(scanFolder(found, path("scan"), String("*.xml"), {}));
    EXPECT_EQ(found, (StringList{path("scan/a.XML"), path("scan/b.xml")}));

    found.clear();
    ScanOptions recursive;
    recursive.recursive = true;
    // Trailing blanks in the folder name and empty patterns are ignored. The files of a folder
    // come before those of its subfolders.
    EXPECT_TRUE(scanFolder(found, path("scan  "), String("*.xml;;"), recursive));
    EXPECT_EQ(found, (StringList{path("scan/a.XML"), path("scan/b.xml"), path("scan/sub/d.xml"),
                                 path("scan/sub/deeper/e.xml")}));

    found.clear();
    ScanOptions folders = recursive;
    folders.folders = true;
    EXPECT_TRUE(scanFolder(found, path("scan"), String(), folders));
    EXPECT_EQ(found, (StringList{path("scan/sub"), path("scan/sub/deeper"), path("scan/sub/loop")}));

    found.clear();
    // The pattern applies to folder names here: "d*" leaves out loop, and d.xml is no folder.
    EXPECT_TRUE(listSubfolders(found, path("scan/sub"), String("d*"), {}));
    EXPECT_EQ(found, (StringList{path("scan/sub/deeper")}));
}

TEST_F(PathsTest, ScanReportsMissingFoldersAndStopsWhenCancelled) {
    std::vector<String> errors;
    ScanOptions options;
    options.error = [&](const String& message) { errors.push_back(message); };
    StringList found;
    EXPECT_FALSE(scanFolder(found, path("missing"), String(), options));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], String("Folder not found \"") + path("missing/") + String("\".\n"));

    fs::create_directories(root + "/empty");
    EXPECT_TRUE(scanFolder(found, path("empty"), String(), options));
    EXPECT_TRUE(found.empty());

    for (int i = 0; i < 5; ++i) make("many/f" + std::to_string(i));
    std::atomic<bool> cancel{false};
    int examined = 0;
    options.cancel = &cancel;
    // progress is called before an entry is added. The third call sets cancel, so that entry is
    // dropped: three examined, two found, and the scan returns false.
    options.progress = [&] {
        if (++examined == 3) cancel = true;
    };
    EXPECT_FALSE(scanFolder(found, path("many"), String(), options));
    EXPECT_EQ(examined, 3);
    EXPECT_EQ(found.size(), 2u);
}

}  // namespace
}  // namespace vorn
