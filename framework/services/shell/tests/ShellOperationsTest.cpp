#include "framework/services/shell/ShellOperations.h"

#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"

#include "framework/services/shell/tests/FakeProgram.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace vorn;
using vorn::shelltest::FakeProgram;

namespace {

class ShellOperationsTest : public testing_support::TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        // The trash lives below the data home; keep it in the test's folder.
        m_oldDataHome = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
        ::setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
    }
    void TearDown() override {
        if (m_oldDataHome.empty())
            ::unsetenv("XDG_DATA_HOME");
        else
            ::setenv("XDG_DATA_HOME", m_oldDataHome.c_str(), 1);
        TempFolderTest::TearDown();
    }

    String at(const std::string& name) const { return fromFsPath(m_dir / name); }
    ShellFileList list(std::initializer_list<std::string> names) const {
        ShellFileList out;
        for (const std::string& n : names) out.push_back(at(n));
        return out;
    }

    std::string m_oldDataHome;
};

}  // namespace

TEST_F(ShellOperationsTest, CopiesToNamesFoldersAndPairs) {
    put("a.txt", "A");
    put("b.txt", "B");
    std::filesystem::create_directories(m_dir / "tree/sub");
    put("tree/sub/leaf.txt", "L");

    EXPECT_TRUE(shellCopy(list({"a.txt"}), list({"copy of a.txt"})));
    EXPECT_EQ(get("copy of a.txt"), "A");
    // Several sources go into the destination folder, made when missing.
    EXPECT_TRUE(shellCopy(list({"a.txt", "b.txt"}), list({"new/folder"})));
    EXPECT_EQ(get("new/folder/a.txt"), "A");
    EXPECT_EQ(get("new/folder/b.txt"), "B");
    // One source into an existing folder; folders copy with their content.
    EXPECT_TRUE(shellCopy(list({"tree"}), list({"new"})));
    EXPECT_EQ(get("new/tree/sub/leaf.txt"), "L");
    // Several destinations pair up with the sources.
    EXPECT_TRUE(shellFileOperation(ShellFileOperation::Copy, list({"a.txt", "b.txt"}), list({"p1", "p2"})));
    EXPECT_EQ(get("p1"), "A");
    EXPECT_EQ(get("p2"), "B");
    // An unknown kind copies.
    EXPECT_TRUE(shellFileOperation(7, list({"a.txt"}), list({"seven.txt"})));
    EXPECT_EQ(get("seven.txt"), "A");
    EXPECT_TRUE(exists("a.txt"));
}

TEST_F(ShellOperationsTest, RefusesWhatWouldLoseOrLoopAndDoesNothing) {
    put("a.txt", "A");
    put("b.txt", "B");
    std::filesystem::create_directories(m_dir / "target");
    std::filesystem::create_directories(m_dir / "tree");
    put("target/b.txt", "old");
    struct Case {
        const char* name;
        ShellFileOperation kind;
        ShellFileList sources;
        ShellFileList destinations;
    };
    const Case cases[] = {
        {"existing target", ShellFileOperation::Copy, list({"a.txt"}), list({"b.txt"})},
        {"existing target in folder", ShellFileOperation::Move, list({"a.txt", "b.txt"}), list({"target"})},
        {"missing source", ShellFileOperation::Copy, list({"a.txt", "gone.txt"}), list({"out"})},
        {"folder into itself", ShellFileOperation::Copy, list({"tree"}), list({"tree/inner"})},
        {"pair count", ShellFileOperation::Copy, list({"a.txt"}), list({"x", "y"})},
        {"no destination", ShellFileOperation::Move, list({"a.txt"}), {}},
        {"rename onto a file", ShellFileOperation::Rename, list({"a.txt"}), ShellFileList{String(L"b.txt")}},
        {"same two targets", ShellFileOperation::Copy, list({"a.txt", "a.txt"}), list({"c"})},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(shellFileOperation(c.kind, c.sources, c.destinations)) << c.name;
    }
    EXPECT_EQ(get("a.txt"), "A");
    EXPECT_EQ(get("b.txt"), "B");
    EXPECT_EQ(get("target/b.txt"), "old");
    EXPECT_FALSE(exists("target/a.txt"));
    EXPECT_FALSE(exists("out"));
    EXPECT_FALSE(exists("tree/inner"));
    EXPECT_TRUE(shellFileOperation(ShellFileOperation::Delete, {}, {}));
}

TEST_F(ShellOperationsTest, MovesRenamesAndDeletesToTheTrash) {
    put("a.txt", "A");
    put("b.txt", "B");
    EXPECT_TRUE(shellMoveTo(list({"a.txt"}), at("moved")));
    EXPECT_EQ(get("moved/a.txt"), "A");
    EXPECT_FALSE(exists("a.txt"));

    EXPECT_TRUE(shellFileOperation(ShellFileOperation::Rename, list({"b.txt"}), ShellFileList{String(L"c.txt")}));
    EXPECT_EQ(get("c.txt"), "B");
    EXPECT_FALSE(exists("b.txt"));

    EXPECT_TRUE(shellFileOperation(ShellFileOperation::Delete, list({"c.txt", "moved"}), {}));
    EXPECT_FALSE(exists("c.txt"));
    EXPECT_FALSE(exists("moved"));
    EXPECT_EQ(get("data/Trash/files/c.txt"), "B");
    EXPECT_EQ(get("data/Trash/files/moved/a.txt"), "A");
    EXPECT_FALSE(shellFileOperation(ShellFileOperation::Delete, list({"c.txt"}), {}));
}

TEST(ShellSizeTextTest, MegabytesAndGigabytes) {
    struct Case {
        uint64_t bytes;
        const wchar_t* text;
    };
    const Case cases[] = {
        {0, L"0.00 MB"},
        {1023, L"0.00 MB"},
        {1048576, L"1.00 MB"},
        {1572864, L"1.50 MB"},
        {999ull * 1048576, L"999.00 MB"},
        {1000ull * 1048576, L"1.00 GB"},
        {1610612736ull, L"1.54 GB"},
        {5000000ull * 1048576, L"5000.00 GB"},
    };
    for (const Case& c : cases) EXPECT_EQ(sizeText(c.bytes), String(c.text)) << c.bytes;
}

TEST_F(ShellOperationsTest, DiskSpaceOfAFolder) {
    DiskSpace space;
    ASSERT_TRUE(diskSpace(at(""), space));
    EXPECT_GT(space.total, 0u);
    EXPECT_LE(space.freeToCaller, space.totalFree);
    EXPECT_LE(space.totalFree, space.total);
    uint64_t free = 0;
    EXPECT_TRUE(freeSpace(at(""), &free));
    EXPECT_TRUE(freeSpace(at("")));
    const std::string text = toUtf8(diskSpaceText(at("")));
    double free1 = 0, total1 = 0;
    char unit1[3] = {}, unit2[3] = {};
    ASSERT_EQ(std::sscanf(text.c_str(), "%lf %2s of %lf %2s", &free1, unit1, &total1, unit2), 4) << text;
    for (const std::string unit : {unit1, unit2}) EXPECT_TRUE(unit == "MB" || unit == "GB") << text;
    // The total does not move while the test runs; the free space may.
    EXPECT_NE(text.find(" of " + toUtf8(sizeText(space.total))), std::string::npos) << text;

    EXPECT_FALSE(freeSpace(at("no/such/folder"), &free));
    EXPECT_EQ(diskSpaceText(at("no/such/folder")), String(L"Error, The system cannot find the file specified."));
}

TEST_F(ShellOperationsTest, OpenExploreAndShowStartTheDesktopOpener) {
    put("my file's \"quoted\" name.txt", "x");
    std::filesystem::create_directories(m_dir / "folder");
    put("-dash.txt", "x");
    FakeProgram opener(m_dir, "xdg-open");

    EXPECT_TRUE(openInShell(at("my file's \"quoted\" name.txt")));
    EXPECT_EQ(opener.arguments(), std::vector<std::string>{(m_dir / "my file's \"quoted\" name.txt").string()});
    EXPECT_TRUE(exploreInShell(at("folder")));
    EXPECT_EQ(opener.arguments(), std::vector<std::string>{(m_dir / "folder").string()});
    EXPECT_TRUE(showInExplorer(at("my file's \"quoted\" name.txt")));
    EXPECT_EQ(opener.arguments(), std::vector<std::string>{m_dir.string()});

    // A name that looks like an option reaches the opener as a path.
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(m_dir);
    EXPECT_TRUE(openInShell(String(L"-dash.txt")));
    std::filesystem::current_path(old);
    EXPECT_EQ(opener.arguments(), std::vector<std::string>{(m_dir / "-dash.txt").string()});

    EXPECT_FALSE(openInShell(at("missing.txt")));
    EXPECT_FALSE(exploreInShell(at("my file's \"quoted\" name.txt")));
    EXPECT_FALSE(opener.ran());
}

// Files named in the users' own letters, and one copied from elsewhere whose
// name is not UTF-8: each is copied, moved and renamed, and the opener gets
// its exact bytes.
TEST_F(ShellOperationsTest, FilesNamedBeyondAsciiAreCopiedMovedAndOpened) {
    const char* const names[] = {"kalibrierung-\xC3\xA9.ZolTune",
                                 "zweite-\xC3\x9F\xE6\x97\xA5\xE6\x9C\xAC.ZolTune", "caf\xE9.fin"};
    const std::string folder = "\xC3\x9C" "bung \xC3\xB8";
    FakeProgram opener(m_dir, "xdg-open");
    std::filesystem::create_directories(m_dir / folder);
    for (const std::string name : names) {
        SCOPED_TRACE(name);
        put(name, name);
        // Into the folder: the copy takes the source's own name.
        EXPECT_TRUE(shellCopy(list({name}), list({folder})));
        EXPECT_EQ(get(folder + "/" + name), name);
        EXPECT_TRUE(shellMoveTo(list({name}), at(folder + "/moved")));
        EXPECT_EQ(get(folder + "/moved/" + name), name);
        EXPECT_FALSE(exists(name));
        EXPECT_TRUE(shellFileOperation(ShellFileOperation::Rename, list({folder + "/moved/" + name}),
                                       ShellFileList{String(L"h\u00F6m\u00E9.txt")}));
        EXPECT_EQ(get(folder + "/moved/h\xC3\xB6m\xC3\xA9.txt"), name);

        EXPECT_TRUE(openInShell(at(folder + "/" + name)));
        EXPECT_EQ(opener.arguments(), std::vector<std::string>{(m_dir / folder / name).string()});
        std::filesystem::remove(m_dir / folder / "moved/h\xC3\xB6m\xC3\xA9.txt");
    }
    DiskSpace space;
    EXPECT_TRUE(diskSpace(at(folder), space));
    EXPECT_GT(space.total, 0u);
}

TEST_F(ShellOperationsTest, WithoutAnOpenerNothingOpens) {
    put("a.txt", "x");
    FakeProgram absent(m_dir, "xdg-open", false);
    EXPECT_FALSE(openInShell(at("a.txt")));
}
