/*
 * Exercises RegistryKey, RegistryValue and the key iterators against registry files in a temporary
 * configuration folder. The tests create keys, write values and read them back, often through a
 * second key object or another spelling of the path. Failed calls are checked for their message,
 * their code and the state they leave behind.
 */
#include "framework/services/system/Registry.h"

#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace vorn {
namespace {

// The registry's files live in the configuration folder, here a temporary one.
class RegistryTest : public testing::Test {
protected:
    void SetUp() override {
        environment.set("HOME", root);
        environment.set("XDG_CONFIG_HOME", root + "/config");
    }
    // Must come before root, which is built from its path; SetUp then points the environment there
    // before any key is opened.
    testing_support::TempFolder folder{"registrytest"};
    const std::string root = folder.str();
    testing_support::ScopedEnvironment environment;
};

TEST_F(RegistryTest, PathsAreJoinedAndNormalised) {
    RegistryKey atRoot(HKEY_CURRENT_USER);
    // Without a path of its own the key returns the text as it is, not normalised.
    EXPECT_EQ(atRoot.joinPath(String("a//b/")), String("a//b/"));
    RegistryKey key(HKEY_CURRENT_USER);
    key.create(String("Software\\Zol"));
    EXPECT_EQ(key.joinPath(String("//Calvix//Settings/")), String("Software\\Zol\\Calvix\\Settings"));
    EXPECT_EQ(RegistryKey::normalisePath(String(" /\\a//b\\\\c/")), String("a\\b\\c"));

    // A key that is already open creates relative to its path, so this makes Software\Zol\Calvix.
    key.create(String("Calvix"));
    EXPECT_EQ(key.path(), String("Software\\Zol\\Calvix"));
    RegistryKey other(HKEY_CURRENT_USER);
    // Different case and slashes must lead to the same key; the value written here is then read
    // through the first object, under a name in another case.
    other.open(String("/software/ZOL/calvix"));
    other.setValue(String("Mode"), RegistryValue(uint32_t(7)));
    EXPECT_EQ(key.getDword(String("mode"), 0), 7u);
}

TEST_F(RegistryTest, TypedValuesReadBackAndConversionsCheckTheType) {
    RegistryKey key(HKEY_LOCAL_MACHINE);
    key.create(String("Software\\Test"));
    // The last character lies outside the 16-bit range, so it needs two units in a UTF-16 text and
    // shows that such pairs survive.
    key.setValue(String("Name"), RegistryValue(String(L"Calvix \u00e4\U0001F600")));
    key.setValue(String("Count"), RegistryValue(uint32_t(0x01020304)));
    key.setValue(String("Flag"), RegistryValue(true));
    key.setValue(String("Empty"), RegistryValue(String()));

    EXPECT_EQ(key.queryValue(String("Name")).toString(), String(L"Calvix \u00e4\U0001F600"));
    // Numbers are stored low byte first: 0x01020304 becomes 4, 3, 2, 1.
    EXPECT_EQ(key.queryValue("Count").data, (std::vector<uint8_t>{4, 3, 2, 1}));
    EXPECT_TRUE(key.getBool(String("Flag"), false));
    const RegistryValue empty = key.queryValue(String("Empty"));
    EXPECT_EQ(empty.type, REG_SZ);
    // An empty text still holds its 16-bit terminator, hence two zero bytes rather than none.
    EXPECT_EQ(empty.data, (std::vector<uint8_t>{0, 0}));

    EXPECT_EQ(key.getDword(String("missing"), 42), 42u);
    // A value of the wrong type gives the default, just as a missing one does.
    EXPECT_EQ(key.getDword(String("Name"), 42), 42u);
    EXPECT_TRUE(key.getBool(String("Name"), true));
    // The flag starts as the opposite of the expected result, so a call that leaves it alone is
    // noticed.
    bool ok = true;
    EXPECT_EQ(key.queryValue(String("Count")).toString(String("dflt"), &ok), String("dflt"));
    EXPECT_FALSE(ok);
    try {
        // Without a default there is nothing to fall back on, so the wrong type throws.
        key.queryValue(String("Count")).toString();
        FAIL();
    } catch (const RegistryException& e) {
        EXPECT_EQ(e.message().BeforeFirst(L'\r'), String("Incorrect type for conversion"));
    }
    EXPECT_THROW(key.queryValue(String("Name")).toBool(), RegistryException);
    ok = true;
    EXPECT_TRUE(key.queryValue(String("Name")).toBool(true, &ok)) << "a text answers the default";
    EXPECT_FALSE(ok);
    // Any number but zero counts as true, and zero gives false even when the default is true.
    EXPECT_TRUE(RegistryValue(uint32_t(7)).toBool(false, &ok));
    EXPECT_TRUE(ok);
    EXPECT_FALSE(RegistryValue(uint32_t(0)).toBool(true, &ok));
}

TEST_F(RegistryTest, HasValueTellsWhetherANameExistsUnderTheOpenKey) {
    RegistryKey key(HKEY_CURRENT_USER);
    key.create(String("Software\\Probe"));
    key.setValue(String("Empty"), RegistryValue(String()));
    key.setValue(String("Zero"), RegistryValue(uint32_t(0)));
    RegistryKey child(HKEY_CURRENT_USER);
    child.create(String("Software\\Probe\\Child"));
    child.setValue(String("Deep"), RegistryValue(true));
    // Empty and zero values exist all the same, and names ignore case. Deep belongs to the sub-key
    // and Child is a key, so neither is a value of the open key.
    const struct {
        const char* name;
        bool exists;
    } cases[] = {{"Empty", true}, {"Zero", true}, {"zero", true}, {"Missing", false}, {"Deep", false}, {"Child", false}};
    for (const auto& c : cases) EXPECT_EQ(key.hasValue(String(c.name)), c.exists) << c.name;
    // A key that is not open has no values and does not throw.
    EXPECT_FALSE(RegistryKey(HKEY_CURRENT_USER).hasValue(String("Empty")));
}

TEST_F(RegistryTest, FailuresNameTheKeyAndTheValue) {
    RegistryKey key(HKEY_CURRENT_USER);
    try {
        key.open(String("Software\\Nowhere"));
        FAIL();
    } catch (const RegistryException& e) {
        EXPECT_TRUE(e.message().StartsWith(L"Failed to open registry path: Software\\Nowhere"));
        EXPECT_EQ(e.code(), 2u);
    }
    EXPECT_EQ(key.path(), String());  // unchanged after the failure
    // The same missing key that makes open throw makes openSubKey answer false.
    EXPECT_FALSE(key.openSubKey(String("Software\\Nowhere")));

    key.create(String("Software\\There"));
    try {
        key.queryValue(String("missing"));
        FAIL();
    } catch (const RegistryException& e) {
        EXPECT_TRUE(e.message().StartsWith(L"Failed to query value: Software\\There\\missing"));
    }
    try {
        // An empty name means the key's unnamed value, so the message names the key alone.
        key.queryValue(String());
        FAIL();
    } catch (const RegistryException& e) {
        EXPECT_TRUE(e.message().StartsWith(L"Failed to query value for key Software\\There"));
    }
    bool ok = true;
    // With a flag passed in, a missing value comes back with type 0 and no exception.
    EXPECT_EQ(key.queryValue(String("missing"), &ok).type, 0u);
    EXPECT_FALSE(ok);

    RegistryKey readOnly(HKEY_CURRENT_USER);
    // The key is opened for reading alone, so the write is refused with code 5, access denied.
    readOnly.open(String("Software\\There"), KEY_READ);
    try {
        readOnly.setValue(String("v"), RegistryValue(true));
        FAIL();
    } catch (const RegistryException& e) {
        EXPECT_TRUE(e.message().StartsWith(L"Failed to set value: Software\\There\\v"));
        EXPECT_EQ(e.code(), 5u);
    }
    EXPECT_THROW(RegistryKey(HKEY_CURRENT_USER, String("otherpc")), RegistryException);
}

TEST_F(RegistryTest, CopiesSubKeysAndIteration) {
    // Creating Root\c\deep also creates c, the level between.
    for (const char* path : {"Root\\b", "Root\\A", "Root\\c\\deep"}) RegistryKey(HKEY_CLASSES_ROOT).create(String(path));
    RegistryKey parent(HKEY_CLASSES_ROOT);
    parent.open(String("Root"));
    std::vector<String> names;
    // A default-constructed iterator marks the end. The names come sorted and not in order of
    // creation, since b was made first, and deep is absent because it is not a direct sub-key.
    for (RegistryKeyIterator it(parent); it != RegistryKeyIterator(); ++it) names.push_back(*it);
    EXPECT_EQ(names, (std::vector<String>{String("A"), String("b"), String("c")}));
    const RegistryKey child = parent.subKey(String("c"));
    EXPECT_EQ(child.path(), String("Root\\c"));
    const RegistryKey copy(child);
    EXPECT_EQ(copy.path(), child.path());
    EXPECT_TRUE(RegistryKeyIterator(child.subKey(String("deep"))) == RegistryKeyIterator());
    EXPECT_TRUE(RegistrySubkeyIterator(child.subKey(String("deep"))) == RegistrySubkeyIterator()) << "no sub-keys: the end at once";
    EXPECT_TRUE(fs::exists(root + "/config/vorn-registry/classes_root.reg"));
}

}  // namespace
}  // namespace vorn
