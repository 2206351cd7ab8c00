// Which configuration file a definition version reads, over small folders.

#include "app/automation/controllers/ControllerConfigFiles.h"

#include "framework/core/NativePath.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>

namespace vorn {
namespace {

namespace fs = boost::filesystem;
using nativepath::fromPath;

// Gives each test its own randomly named folder under the temporary directory, removed afterwards,
// and helpers that turn file names into paths there. Tests create files, ask for a version's file
// and compare whole paths. The files' content plays no part, as the choice rests on names alone.
class ControllerConfigFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / fs::unique_path("controllers-%%%%-%%%%");
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    void touch(const std::string& name) { std::ofstream(folder / name) << "<ctrl/>"; }
    String nearest(const char* version) { return nearestControllerConfiguration(fromPath(folder), version); }
    String file(const std::string& name) { return fromPath(folder / name); }

    fs::path folder;
};

TEST_F(ControllerConfigFilesTest, VersionsBorrowTheNearestFile) {
    // Nothing has been created yet, so this covers the empty folder.
    EXPECT_EQ(nearest("2v10"), String());
    for (const char* name : {"3v01.xml", "2v05.xml", "2v20.xml", "notes.txt"})
        touch(name);
    fs::create_directory(folder / "4v00.xml");  // a folder is no file
    struct Case {
        const char* version;
        const char* borrowed;
    };
    const Case cases[] = {
        {"2v10", "2v20.xml"},  // the first not below
        {"2v05", "2v05.xml"},
        {"3v50", "3v01.xml"},  // none above: the greatest
        {"", "2v05.xml"},      // no version sorts first
    };
    // Sorted, the files are 2v05, 2v20 and 3v01: 2v10 passes over 2v05, which is below it, and
    // takes 2v20.
    for (const Case& c : cases)
        EXPECT_EQ(nearest(c.version), file(c.borrowed)) << c.version;
}

TEST_F(ControllerConfigFilesTest, NamesWithDotsAreInvalidVersions) {
    touch("2.20.xml");  // reads as "2": invalid, sorted before every valid one
    touch("1v00.xml");
    EXPECT_EQ(nearest("0v50"), file("1v00.xml"));
    EXPECT_EQ(nearest("9v00"), file("1v00.xml"));
    fs::remove(folder / "1v00.xml");
    // The invalid code is below 0v50 too, so the search finds nothing and falls back to the last
    // candidate, here the only one.
    EXPECT_EQ(nearest("0v50"), file("2.20.xml"));
}

TEST_F(ControllerConfigFilesTest, FileOfAVersion) {
    EXPECT_EQ(controllerConfigurationPath(fromPath(folder), "2v10"), file("2v10.xml"));
    EXPECT_EQ(controllerConfigurationPath(fromPath(folder), ""), file("controllers.xml"));
}

}  // namespace
}  // namespace vorn
