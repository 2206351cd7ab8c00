// KT63 fragments in a data folder and under file names beyond ASCII, as a
// user's home holds them. The tests run in the C locale, where a name taken
// through a wide path fails.
#include "logdata/logger/Kt63Setup.h"

#include "ecu/session/base/Corvane5.h"
#include "framework/core/AppFolders.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace yev {
namespace {

namespace fs = std::filesystem;

class Kt63FragmentNamesTest : public vorn::testing_support::TempFolderTest {
protected:
    void SetUp() override {
        environment.set("XDG_DATA_HOME", (m_dir / "hömé ü").native());
        fragments = vorn::toFsPath(vorn::appFolder(3, false)) / "setup/kt63frags";
        fs::create_directories(fragments / "kt63");
        fs::create_directories(fragments / "comms/can");
    }
    // A base fragment: a document holding the device item.
    void writeBase(const std::string& file) const {
        Corvane5::LegacySession document;
        document.root().appendChild(23);
        ASSERT_EQ(document.save(vorn::fromFsPath(fragments / "kt63" / file)), 0);
    }
    // A comms fragment, listed by the name its item carries.
    void writeComms(const std::string& file, const char* utf8Name) const {
        Corvane5::LegacySession document;
        Corvane5::Item comms = document.root().appendChild(9);
        comms.setUtf16(1002, vorn::fromNativePath(utf8Name));
        ASSERT_EQ(document.save(vorn::fromFsPath(fragments / "comms/can" / file)), 0);
    }
    static std::vector<std::string> names(const std::vector<Kt63Fragment>& list) {
        std::vector<std::string> out;
        for (const Kt63Fragment& f : list) out.push_back(vorn::toUtf8(f.name));
        return out;
    }

    vorn::testing_support::ScopedEnvironment environment;
    fs::path fragments;
};

// The data folder beyond ASCII is found, every fragment in it is listed by
// its name as written, and its path opens it again.
TEST_F(Kt63FragmentNamesTest, FragmentsNamedBeyondAsciiAreListedByTheirNames) {
    const std::vector<std::string> bases = {"Übung ø.kt63df", "zweite-ß日本.kt63df", "café.kt63df"};
    for (const std::string& base : bases) writeBase(base);
    writeComms("kalibrierung-é.kt63cf", "CAN é 日本");

    Kt63Setup setup;
    setup.listFragments();
    std::vector<std::string> listed = names(setup.baseFragments);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"café", "zweite-ß日本", "Übung ø"}));
    for (const Kt63Fragment& fragment : setup.baseFragments) {
        SCOPED_TRACE(vorn::toUtf8(fragment.name));
        EXPECT_EQ(fragment.path, vorn::fromFsPath(fragments / "kt63" / (vorn::toUtf8(fragment.name) + ".kt63df")));
        EXPECT_NE(fragment.modified, 0u);
        Corvane5::LegacySession again;
        EXPECT_EQ(again.open(fragment.path), 0);
    }
    EXPECT_EQ(names(setup.canFragments), std::vector<std::string>{"CAN é 日本"});
    ASSERT_EQ(setup.canFragments.size(), 1u);
    EXPECT_EQ(setup.canFragments[0].path, vorn::fromFsPath(fragments / "comms/can/kalibrierung-é.kt63cf"));

    Kt63Setup created;
    created.create();
    EXPECT_FALSE(created.base().name.empty());
    EXPECT_TRUE(std::find(bases.begin(), bases.end(), vorn::toUtf8(created.base().name) + ".kt63df") != bases.end());
}

}  // namespace
}  // namespace yev
