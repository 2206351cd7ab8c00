#include "framework/core/FsPath.h"

#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace vorn {
namespace {

struct Name {
    const wchar_t* text;
    const char* utf8;
};

// Names users give their homes, folders and files; the C locale the tests
// run in is where a wide path of the standard library throws.
const Name kNames[] = {
    {L"hömé ü", "h\xC3\xB6m\xC3\xA9 \xC3\xBC"},
    {L"Übung ø", "\xC3\x9C" "bung \xC3\xB8"},
    {L"kalibrierung-é.ZolTune", "kalibrierung-\xC3\xA9.ZolTune"},
    {L"zweite-ß日本.ZolTune", "zweite-\xC3\x9F\xE6\x97\xA5\xE6\x9C\xAC.ZolTune"},
    {L"café.fin", "caf\xC3\xA9.fin"},
    {L"Prüfstand 2", "Pr\xC3\xBC" "fstand 2"},
    {L"plain.txt", "plain.txt"},
};

std::string readBack(const String& path) {
    std::ifstream in(toFsPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FsPath, NamesBeyondAsciiAreTheirUtf8BothWays) {
    for (const Name& name : kNames) {
        const String text(name.text);
        EXPECT_EQ(toNativePath(text), name.utf8) << name.utf8;
        EXPECT_EQ(toFsPath(text).native(), name.utf8) << name.utf8;
        EXPECT_EQ(fromNativePath(name.utf8), text) << name.utf8;
        EXPECT_EQ(fromFsPath(fs::path(name.utf8)), text) << name.utf8;
    }
}

TEST(FsPath, FilesNamedBeyondAsciiAreMadeListedAndReadBack) {
    testing_support::TempFolder folder;
    const String base = fromFsPath(folder.path());
    for (const Name& name : kNames) {
        const String sub = base + L"/" + String(name.text);
        const String file = sub + L"/" + String(name.text) + L".bin";
        std::error_code error;
        ASSERT_TRUE(fs::create_directories(toFsPath(sub), error)) << name.utf8 << ": " << error.message();
        std::ofstream(toFsPath(file), std::ios::binary) << name.utf8;
        ASSERT_TRUE(fs::exists(folder.path() / name.utf8 / (std::string(name.utf8) + ".bin"))) << name.utf8;

        std::vector<String> listed;
        for (const auto& entry : fs::directory_iterator(toFsPath(sub))) listed.push_back(fromFsPath(entry.path()));
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0], file);

        EXPECT_EQ(readBack(listed[0]), name.utf8);
    }
}

// A name copied from elsewhere in another encoding: shown with U+FFFD, and
// what was listed still opens, however deep the broken parts are.
TEST(FsPath, ANameThatIsNotUtf8IsShownWithAReplacementAndStillOpens) {
    testing_support::TempFolder folder;
    const std::string folderBytes = "Pr\xFC" "fstand";  // Latin-1 "Prüfstand"
    const std::string fileBytes = "caf\xE9.fin";
    fs::create_directories(folder.path() / folderBytes);
    std::ofstream(folder.path() / folderBytes / fileBytes, std::ios::binary) << "image";

    std::vector<String> listed;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
        if (entry.is_regular_file()) listed.push_back(fromFsPath(entry.path()));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], fromFsPath(folder.path()) + L"/Pr\uFFFDfstand/caf\uFFFD.fin");

    EXPECT_EQ(toFsPath(listed[0]), folder.path() / folderBytes / fileBytes);
    EXPECT_EQ(readBack(listed[0]), "image");

    // A name that matches nothing on disk is a new name, kept as written.
    const String fresh = fromFsPath(folder.path()) + L"/Pr\uFFFDfstand/neu\uFFFD.fin";
    EXPECT_EQ(toFsPath(fresh), folder.path() / folderBytes / "neu\xEF\xBF\xBD.fin");
    // A name whose U+FFFD is really there is that name.
    std::ofstream(folder.path() / "real\xEF\xBF\xBD.txt") << "x";
    EXPECT_EQ(toFsPath(fromFsPath(folder.path()) + L"/real\uFFFD.txt"), folder.path() / "real\xEF\xBF\xBD.txt");
}

TEST(FsPath, RelativeAndTrailingSeparatorsAreKept) {
    EXPECT_EQ(toNativePath(L"a/b/"), "a/b/");
    EXPECT_EQ(toNativePath(L"/"), "/");
    EXPECT_EQ(toNativePath(L"\uFFFD-missing/x/"), "\xEF\xBF\xBD-missing/x/");
    EXPECT_EQ(toNativePath(L"/nonexistent-\uFFFD/y"), "/nonexistent-\xEF\xBF\xBD/y");
    EXPECT_EQ(toNativePath(String()), "");
    EXPECT_EQ(fromNativePath(""), String());
}

}  // namespace
}  // namespace vorn
