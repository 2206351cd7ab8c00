// The private temporary folder: one per process, the names made in it, its
// removal (only this process's), and the store's use of it.

#include "app/base/core/TemporaryFiles.h"

#include "ecu/session/base/Corvane5.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>

#include <unistd.h>

namespace {

using vorn::String;
using vorn::testing_support::ScopedEnvironment;
using vorn::testing_support::TempFolder;
namespace fs = std::filesystem;

// The system temporary folder and the trash point into one fresh folder.
class TemporaryFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_env.set("TMPDIR", m_root.file("tmp"));
        m_env.set("HOME", m_root.str());
        m_env.set("XDG_DATA_HOME", m_root.file("data"));
        fs::create_directory(m_root.file("tmp"));
    }

    fs::path tmp() const { return fs::path(m_root.file("tmp")); }
    fs::path ownFolder() const { return tmp() / tempFolderName().utf8_string(); }
    fs::path trashed(const String& name) const {
        return fs::path(m_root.file("data")) / "Trash/files" / name.utf8_string();
    }

    TempFolder m_root;
    ScopedEnvironment m_env;
};

TEST_F(TemporaryFilesTest, TheFolderIsNamedAfterTheBuildAndThisProcess) {
    const std::string name = tempFolderName().utf8_string();
    const std::string pid = std::to_string(::getpid());
    // "QVTMP-", a GUID of upper-case hexadecimal groups 8-4-4-4-12, "-", the pid.
    ASSERT_EQ(name.size(), 6 + 36 + 1 + pid.size()) << name;
    EXPECT_EQ(name.substr(0, 6), "QVTMP-");
    const std::string guid = name.substr(6, 36);
    for (std::size_t i = 0; i < guid.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(guid[i]);
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        EXPECT_TRUE(dash ? c == '-' : std::isxdigit(c) && !std::islower(c)) << name;
    }
    EXPECT_EQ(name.substr(42), "-" + pid);
    // Another process's folder differs in the process id only.
    EXPECT_EQ(tempFolderName(4242).utf8_string(), "QVTMP-" + guid + "-4242");

    EXPECT_FALSE(fs::exists(ownFolder())) << "made on demand";
    EXPECT_EQ(temporaryFolder().utf8_string(), ownFolder().string());
    EXPECT_TRUE(fs::is_directory(ownFolder()));
}

TEST_F(TemporaryFilesTest, NamesAreNewEmptyFilesWithThePrefix) {
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) {
        const fs::path file(temporaryFileName(String("cap")).utf8_string());
        EXPECT_EQ(file.parent_path(), ownFolder());
        EXPECT_EQ(file.filename().string().rfind("cap", 0), 0u) << file;
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
        EXPECT_EQ(fs::file_size(file), 0u) << file;
        names.insert(file.string());
    }
    EXPECT_EQ(names.size(), 20u);

    // A folder removed behind the program's back is made again.
    fs::remove_all(ownFolder());
    EXPECT_TRUE(fs::is_regular_file(temporaryFileName(String("again")).utf8_string()));
}

TEST_F(TemporaryFilesTest, ATemporaryFolderThatIsNoFolderFailsWithTheSystemError) {
    m_root.put("plain-file", "not a folder");
    m_env.set("TMPDIR", m_root.file("plain-file"));
    try {
        temporaryFileName(String("cap"));
        ADD_FAILURE() << "a name was made";
    } catch (const vorn::WinApiException& e) {
        EXPECT_EQ(e.message().utf8_string().rfind("GenerateTemporaryFileNameSubDir()", 0), 0u) << e.message();
        EXPECT_NE(e.code(), 0u);
    }
    EXPECT_EQ(m_root.get("plain-file"), "not a folder");
    removeTemporaryFolder();  // nothing there: nothing happens
    EXPECT_EQ(m_root.get("plain-file"), "not a folder");
}

TEST_F(TemporaryFilesTest, RemovalTakesThisProcesssFolderToTheTrashAndLeavesOthers) {
    const String own = tempFolderName();
    const fs::path file(temporaryFileName(String("cap")).utf8_string());
    fs::create_directory(ownFolder() / "inner");
    // Another instance of the same build, still running.
    const fs::path other = tmp() / tempFolderName(static_cast<uint32_t>(::getpid()) + 1).utf8_string();
    fs::create_directory(other);
    m_root.put("tmp/" + other.filename().string() + "/in-use.tmp", "theirs");

    removeTemporaryFolder();
    EXPECT_FALSE(fs::exists(ownFolder()));
    EXPECT_TRUE(fs::is_regular_file(trashed(own) / file.filename()));
    EXPECT_TRUE(fs::is_directory(trashed(own) / "inner"));
    EXPECT_EQ(m_root.get("tmp/" + other.filename().string() + "/in-use.tmp"), "theirs");

    // A second removal, or one in a run that made no file, trashes nothing.
    removeTemporaryFolder();
    const fs::path trash = trashed(own).parent_path();
    EXPECT_EQ(std::distance(fs::directory_iterator(trash), fs::directory_iterator()), 1);
}

TEST_F(TemporaryFilesTest, WithoutAUsableTrashTheFolderIsDeletedForGood) {
    temporaryFileName(String("cap"));
    const fs::path other = tmp() / tempFolderName(1).utf8_string();
    fs::create_directory(other);
    // The trash cannot be made under a file.
    m_root.put("data-file", "");
    m_env.set("XDG_DATA_HOME", m_root.file("data-file"));

    removeTemporaryFolder();
    EXPECT_FALSE(fs::exists(ownFolder()));
    EXPECT_TRUE(fs::is_directory(other));
}

// A system temporary folder named beyond ASCII: names are made in it, and
// the folder goes at the end, to the trash or, without one, for good.
TEST_F(TemporaryFilesTest, ATemporaryFolderNamedBeyondAsciiIsUsedAndRemoved) {
    const struct {
        const char* tmp;
        bool trash;
    } cases[] = {{"hömé ü/tmp ø", true}, {"Übung ø/zweite-ß日本", false}, {"café 日本", false}};
    m_root.put("data-file", "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmp);
        const fs::path folder = m_root.path() / c.tmp;
        fs::create_directories(folder);
        m_env.set("TMPDIR", folder.string());
        m_env.set("XDG_DATA_HOME", c.trash ? m_root.file("data") : m_root.file("data-file"));
        const fs::path own = folder / tempFolderName().utf8_string();
        const fs::path file = vorn::toFsPath(temporaryFileName(vorn::fromNativePath("kalibrierung-é")));
        EXPECT_EQ(file.parent_path(), own);
        EXPECT_EQ(file.filename().string().rfind("kalibrierung-é", 0), 0u) << file;
        EXPECT_TRUE(fs::is_regular_file(file));
        removeTemporaryFolder();
        EXPECT_FALSE(fs::exists(own));
        if (c.trash) {
            EXPECT_TRUE(fs::is_regular_file(trashed(tempFolderName()) / file.filename()));
        }
    }
}

TEST_F(TemporaryFilesTest, TheStoreWritesItsTemporaryFilesIntoTheFolder) {
    constexpr int kVid32 = 10001;  // a 32-bit value
    setStoreTemporaryFolder();
    const fs::path folder(temporaryFolder().utf8_string());
    const String document = String::FromUTF8(m_root.file("document.cvx"));
    Corvane5::Session session;
    session.createSession();
    ASSERT_TRUE(session.root().setValue(kVid32, uint32_t(7)));
    ASSERT_EQ(session.save(document), 0);
    ASSERT_EQ(session.open(document, QX5_FILE_KEEP_IN_SOURCE), 0);

    // A save onto the document's own file goes through the store's folder:
    // with a file in the folder's place it cannot, and the document stays.
    fs::remove_all(folder);
    m_root.put("tmp/" + folder.filename().string(), "in the way");
    EXPECT_NE(session.save(document), 0);
    fs::remove(folder);
    fs::create_directory(folder);
    EXPECT_EQ(session.save(document), 0);
    session.close();
    Corvane5::setGlobalTempFolder(String());

    Corvane5::Session reread;
    reread.createSession();
    ASSERT_EQ(reread.open(document), 0);
    EXPECT_EQ(reread.root().getValue<uint32_t>(kVid32, 0u), 7u);
}

}  // namespace
