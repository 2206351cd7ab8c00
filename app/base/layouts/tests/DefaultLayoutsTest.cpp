/*
 * Pins down how a layout is chosen, listed, installed and remembered for an ECU, using layout
 * files under a factory root and a user root. Tests put files in place with install() or write(),
 * call the layouts functions, and compare the returned paths and the stored variant name. The
 * remembered variant is a single key in the shared user settings, so the fixture clears it around
 * each test. The fixture and the tests share the folder shape root/layouts/ECU1/variant/file,
 * which the expected paths repeat.
 */
#include "app/base/layouts/DefaultLayouts.h"

#include "app/base/layouts/LayoutFileInfo.h"
#include "app/base/layouts/tests/LayoutHome.h"
#include "framework/core/Exception.h"
#include "framework/core/Variant.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace layout_test;
namespace layouts = vorn::layouts;

class DefaultLayoutsTest : public LayoutHome {
protected:
    // Cleared before and after: a test must begin with nothing remembered, and what it leaves must
    // not reach later users of the same settings object.
    DefaultLayoutsTest() { appSettings().user.remove(S("layout_variant/ECU1")); }
    ~DefaultLayoutsTest() override { appSettings().user.remove(S("layout_variant/ECU1")); }

    // The name is fixed to ECU1, the folder install() writes to, so only the version varies
    // between cases.
    static vorncom::EcuIdentity ecu(const char* version) {
        return vorncom::EcuIdentity::fromNameAndVersion(S("ECU1"), S(version));
    }
    // An installed layout: in the factory (true) or user folder of ECU1.
    std::string install(bool factory, const std::string& variant, const std::string& name,
                        const std::string& body = "") {
        // With the default body the files of both roots have the same content and no identity
        // element, so only their names and folders tell them apart.
        const std::string root = factory ? factoryRoot() : userRoot();
        return write(root + "/layouts/ECU1/" + variant + "/" + name, layoutXml("", body));
    }
    // An absent key reads as empty text through the default value, so an empty result means that
    // nothing was remembered.
    static std::string remembered() {
        return u(appSettings().user.value(S("layout_variant/ECU1"), vorn::Variant(vorn::String())).toString());
    }
};

// The nearest version at or below the ECU's wins, and the user's file wins over a factory file of
// the same version. If all are newer, the oldest of them is taken. A file without a version is the
// last resort.
TEST_F(DefaultLayoutsTest, TheVersionRuleChoosesBetweenFactoryAndUser) {
    struct Case {
        const char* ecuVersion;
        std::vector<std::string> factory;
        std::vector<std::string> user;
        const char* expected;  // "f:" or "u:" and the file name; empty: none
    };
    // For ECU version 01B20, 01B10 is taken because 01B30 is too new. For 01B05 both 01B20 and
    // 01B30 are too new, so the lower 01B20 wins even though it lies in the other root.
    const Case cases[] = {
        {"01B20", {"R.ECU1.01B10.ZolLayout", "R.ECU1.01B30.ZolLayout"}, {}, "f:R.ECU1.01B10.ZolLayout"},
        {"01B20", {"R.ECU1.01B10.ZolLayout", "R.ECU1.01B30.ZolLayout"}, {"R.ECU1.01B10.ZolLayout"}, "u:R.ECU1.01B10.ZolLayout"},
        {"01C10", {"R.ECU1.01C10.ZolLayout"}, {"R.ECU1.01B10.ZolLayout"}, "f:R.ECU1.01C10.ZolLayout"},
        {"01C10", {"R.ECU1.01A10.ZolLayout"}, {"R.ECU1.01B10.ZolLayout"}, "u:R.ECU1.01B10.ZolLayout"},
        {"01B05", {"R.ECU1.01B10.ZolLayout", "R.ECU1.01B30.ZolLayout"}, {}, "f:R.ECU1.01B10.ZolLayout"},
        {"01B05", {"R.ECU1.01B30.ZolLayout"}, {"R.ECU1.01B20.ZolLayout"}, "u:R.ECU1.01B20.ZolLayout"},
        {"01B40", {"R.ECU1.01B30.ZolLayout"}, {"R.ECU1.01B20.ZolLayout"}, "f:R.ECU1.01B30.ZolLayout"},
        {"01B40", {"R.ZolLayout", "R.ECU1.01B10.ZolLayout"}, {}, "f:R.ECU1.01B10.ZolLayout"},
        {"01B40", {"R.ZolLayout"}, {}, "f:R.ZolLayout"},
        {"01B40", {}, {}, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Both trees go before each case, since files left from the case before would be
        // candidates too.
        std::filesystem::remove_all(factoryRoot() + "/layouts");
        std::filesystem::remove_all(userRoot() + "/layouts");
        for (const std::string& f : c.factory) install(true, "R", f);
        for (const std::string& f : c.user) install(false, "R", f);
        const layouts::DefaultLayoutCandidate found = layouts::findDefaultLayout(ecu(c.ecuVersion), S("R"));
        std::string expected = c.expected;
        // The first letter picks the root and substr(2) drops the "f:" or "u:" mark. An empty
        // expectation stays empty, as no path is then to be found.
        if (!expected.empty())
            expected = (expected[0] == 'f' ? factoryRoot() : userRoot()) + "/layouts/ECU1/R/" + expected.substr(2);
        EXPECT_EQ(u(found.path), expected) << "case " << n;
        // Asking for the variant's path alone must give the same answer as the candidate,
        // including the empty one.
        EXPECT_EQ(u(layouts::findVariantLayout(ecu(c.ecuVersion), S("R"))), expected) << "case " << n;
        ++n;
    }
}

TEST_F(DefaultLayoutsTest, VariantsAreMergedIgnoringCaseAndEmptyFoldersLeftOut) {
    install(true, "Race", "Race.ECU1.01B10.ZolLayout");
    install(true, "Road", "Road.ECU1.01B10.ZolLayout");
    // Differs from the factory's Race only in case: the two count as one variant, listed under the
    // factory's spelling.
    install(false, "race", "race.ECU1.01B12.ZolLayout");
    install(false, "Alpha", "Alpha.ZolLayout");
    std::filesystem::create_directories(userRoot() + "/layouts/ECU1/Empty");
    std::vector<std::string> names;
    for (const vorn::String& v : layouts::layoutVariants(ecu("01B20"))) names.push_back(u(v));
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Race", "Road"}));

    std::vector<std::string> defaults;
    for (const vorn::String& p : layouts::defaultLayoutPaths(ecu("01B20"))) defaults.push_back(u(p));
    // One default for each variant, in the order of the names. Race gives the factory file, not
    // the 01B12 file under the user's race folder.
    EXPECT_EQ(defaults, (std::vector<std::string>{userRoot() + "/layouts/ECU1/Alpha/Alpha.ZolLayout",
                                                  factoryRoot() + "/layouts/ECU1/Race/Race.ECU1.01B10.ZolLayout",
                                                  factoryRoot() + "/layouts/ECU1/Road/Road.ECU1.01B10.ZolLayout"}));
    // Merging applies to variants, not to files: both Race spellings keep their file, so the count
    // is four, against three variants.
    EXPECT_EQ(layouts::allInstalledLayouts(ecu("01B20")).size(), 4u);
    // Another ECU has none.
    EXPECT_TRUE(layouts::layoutVariants(vorncom::EcuIdentity::fromNameAndVersion(S("ECU9"), S("1.0"))).empty());
}

TEST_F(DefaultLayoutsTest, InstallCopiesIntoTheUserVariantFolderAndRemembersTheVariant) {
    const std::string identity = "<identity>{\"Name\":\"ECU1\",\"Version\":\"01B23\"}</identity>";
    const std::string source = write(m_home.file("downloads/Track.ECU1.01B23.ZolLayout"), layoutXml("", identity + "<tabs/>"));
    const std::string destination = userRoot() + "/layouts/ECU1/Track/Track.ECU1.01B23.ZolLayout";
    // The destination already exists, so the install has to replace its content rather than refuse
    // or keep it.
    write(destination, "old content");
    EXPECT_EQ(u(layouts::installLayout(S(source))), destination);
    EXPECT_EQ(read(destination), read(source));
    EXPECT_EQ(remembered(), "Track");

    // Installing the installed file again leaves it whole.
    appSettings().user.remove(S("layout_variant/ECU1"));
    // Source and destination are now one file. A copy that emptied the destination first would
    // lose the layout, hence the comparison with the content read beforehand. The key was removed
    // so that the last check shows this second call storing it.
    const std::string before = read(destination);
    EXPECT_EQ(u(layouts::installLayout(S(destination))), destination);
    EXPECT_EQ(read(destination), before);
    EXPECT_EQ(remembered(), "Track");
}

TEST_F(DefaultLayoutsTest, InstallRefusesAFileWithoutIdentityAndReportsAFailedCopy) {
    // Neither the content nor the name says which ECU this is for: "Plain" is only a variant, so
    // there is no folder to install into.
    const std::string plain = write(m_home.file("downloads/Plain.ZolLayout"), layoutXml("", ""));
    try {
        layouts::installLayout(S(plain));
        // Without this line a call that returns normally would let the test pass.
        ADD_FAILURE() << "installed without identity";
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(u(e.message()), "Layout file is missing identity information.");
    }
    // The variant is stored only by an install that succeeds, so a refusal must leave the key
    // empty.
    EXPECT_EQ(remembered(), "");

    // The variant folder's place is taken by a file: nothing can be copied.
    const std::string source = write(m_home.file("downloads/Blocked.ECU1.01B23.ZolLayout"), layoutXml("", ""));
    // The source has no identity element either, but its name gives ECU1 and 01B23, so it passes
    // the identity check and fails at the copy.
    write(userRoot() + "/layouts/ECU1/Blocked", "a file, not a folder");
    try {
        layouts::installLayout(S(source));
        ADD_FAILURE() << "installed into a file";
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(u(e.message()),
                  "Failed to install layout file to " + userRoot() + "/layouts/ECU1/Blocked/Blocked.ECU1.01B23.ZolLayout");
    }
    EXPECT_EQ(remembered(), "");
}

TEST_F(DefaultLayoutsTest, OnlyInstalledLayoutsAreRemembered) {
    // Neither of the two layouts in this test is written to disk: the path alone decides whether a
    // variant is remembered, and it gives the variant's name.
    layouts::rememberLayoutVariant(ecu("01B23"), S(m_home.file("elsewhere/Road.ECU1.01B23.ZolLayout")));
    EXPECT_EQ(remembered(), "");
    layouts::rememberLayoutVariant(ecu("01B23"), S(factoryRoot() + "/layouts/ECU1/Race/Race.ECU1.01B23.ZolLayout"));
    EXPECT_EQ(remembered(), "Race");
    EXPECT_EQ(u(layouts::rememberedLayoutVariant(ecu("01B23"))), "Race");
}

}  // namespace
