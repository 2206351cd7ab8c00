/*
 * Checks how registry paths are normalised, joined and cut back to their parent, and how
 * RegistryKey::openParent moves an open key one level up. The fixture points HOME and
 * XDG_CONFIG_HOME into a temporary folder before each test, so keys are created in fresh files
 * there. The last two tests cover an openParent that fails.
 */
#include "framework/services/system/Registry.h"

#include "framework/platform/ErrorText.h"
#include "framework/platform/RegistryStore.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vorn {
namespace {

// The registry's files live in the configuration folder, here a temporary one.
class RegistryPathsTest : public testing::Test {
protected:
    void SetUp() override {
        environment.set("HOME", root);
        environment.set("XDG_CONFIG_HOME", root + "/config");
    }
    // Must come before root, which is built from its path.
    testing_support::TempFolder folder{"registrypaths"};
    const std::string root = folder.str();
    testing_support::ScopedEnvironment environment;
};

TEST_F(RegistryPathsTest, NormalFormsAndJoins) {
    // The leading blank and the outer separators go, slashes become backslashes, and runs of
    // separators shrink to one.
    EXPECT_EQ(normaliseRegistryPath(String(L" /\\Software//VORN\\\\Vorncom\\")), String(L"Software\\VORN\\Vorncom"));
    EXPECT_EQ(normaliseRegistryPath("/Software/Caf\xE9/"), String(L"Software\\Caf\u00e9"));  // ANSI text
    EXPECT_EQ(joinRegistryPath(String(), String(L"a//b/")), String(L"a//b/"));  // unchanged without a base
    EXPECT_EQ(joinRegistryPath(String(L"Software\\"), String(L"/Zol//Calvix/")), String(L"Software\\Zol\\Calvix"));
    EXPECT_EQ(registryKeyPath(), String(L"Software\\VORN\\Vorncom"));
    EXPECT_EQ(vorncom::dirKeyPath(), String(L"Software\\VORN\\Vorncom\\Dir"));
}

// The path is cut at its last separator before it is normalised. In "a\b\" that is the trailing
// one, so the answer is "a\b" and not "a".
TEST_F(RegistryPathsTest, ParentKeyPaths) {
    const struct {
        const wchar_t* path;
        const wchar_t* parent;
    } cases[] = {
        {L"Software\\VORN\\Vorncom\\Defaults", L"Software\\VORN\\Vorncom"},
        {L"Software", L"Software"},  // one level is its own parent
        {L"", L""},
        {L"a\\\\b", L"a"},           // what is before the last separator, normalised
        {L"a\\b\\", L"a\\b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegistryKey::parentKeyPath(String(c.path)), String(c.parent)) << String(c.path);
}

TEST_F(RegistryPathsTest, OpenParentStepsUpWithReadAndWriteAccess) {
    RegistryKey(HKEY_CURRENT_USER).create(joinRegistryPath(registryKeyPath(), String(L"Defaults")));
    RegistryKey(HKEY_CURRENT_USER).create(vorncom::dirKeyPath());
    RegistryKey key(HKEY_CURRENT_USER);
    key.open(vorncom::dirKeyPath(), KEY_READ);
    key.openParent();
    EXPECT_EQ(key.path(), registryKeyPath());
    // This is KEY_READ (0x20019) combined with KEY_WRITE (0x20006). The key was opened for reading
    // alone, so openParent does not carry the old access over.
    EXPECT_EQ(key.access(), 0x2001Fu);
    // The name is taken relative to the key's current path, which is now the parent.
    key.open(String(L"Defaults"), KEY_QUERY_VALUE);
    EXPECT_EQ(key.path(), String(L"Software\\VORN\\Vorncom\\Defaults"));
    key.openParent();
    EXPECT_EQ(key.path(), String(L"Software\\VORN\\Vorncom"));

    RegistryKey top(HKEY_CURRENT_USER);
    top.open(String(L"Software"), KEY_READ);
    // A path of one level has no level above it, so the path stays the same, but the key is still
    // reopened with the wider access.
    top.openParent();
    EXPECT_EQ(top.path(), String(L"Software"));
    EXPECT_EQ(top.access(), KEY_READ | KEY_WRITE);
}

TEST_F(RegistryPathsTest, OpenParentOfAKeyThatIsNotOpenThrows) {
    RegistryKey never(HKEY_CURRENT_USER);
    // The exception reports the thread's last error, so a known value is set first to recognise
    // it.
    platform::setLastError(87);
    try {
        never.openParent();
        ADD_FAILURE() << "a key at its root has a parent";
    } catch (const RegistryException& e) {
        // The text is compared up to the first carriage return; what may follow it is left out of
        // the check.
        EXPECT_EQ(e.message().BeforeFirst(L'\r'), String(L"No parent item"));
        EXPECT_EQ(e.code(), 87u);  // the thread's last error
    }
    EXPECT_TRUE(never.path().empty());
}

TEST_F(RegistryPathsTest, UnopenableParentLeavesTheKeyAsItWas) {
    RegistryKey key(HKEY_CURRENT_USER);
    key.create(String(L"Software\\Calvix\\Child"), KEY_READ);
    // A hive that can no longer be read: the parent cannot be opened.
    {
        // The inner scope closes the stream, so the damaged content is on disk before openParent
        // reads the hive.
        std::ofstream hive(platform::registryHiveFile("current_user"), std::ios::binary | std::ios::trunc);
        hive << "\x01\x02 not a hive";
    }
    try {
        key.openParent();
        ADD_FAILURE() << "opened a parent in an unreadable hive";
    } catch (const RegistryException& e) {
        EXPECT_EQ(e.message().BeforeFirst(L'\r'), String(L"Failed to open registry path: Software\\Calvix"));
        EXPECT_NE(e.code(), 0u);
    }
    // The failure must not leave the key half moved: path and access are those it was created
    // with.
    EXPECT_EQ(key.path(), String(L"Software\\Calvix\\Child"));
    EXPECT_EQ(key.access(), KEY_READ);
}

}  // namespace
}  // namespace vorn
