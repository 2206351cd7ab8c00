// The remembered ECU password as the settings keep it, and the lines of the
// comms failure window.

#include "app/base/session/CommsFailureText.h"
#include "app/base/session/PasswordProtection.h"

#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/FsPath.h"
#include "framework/core/Settings.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace {

using vorn::String;
namespace fs = std::filesystem;

// The fixture points the default settings path into a temporary folder for each test, and the key
// file follows that path, so no test touches a real user's key. TearDown clears the path before
// the folder member is destroyed.
class PasswordProtectionTest : public ::testing::Test {
protected:
    void SetUp() override { vorn::Settings::setDefaultPath(vorn::fromNativePath(folder.file("user_settings.xml"))); }
    void TearDown() override { vorn::Settings::setDefaultPath(String()); }
    vorn::testing_support::TempFolder folder;
};

TEST_F(PasswordProtectionTest, AProtectedPasswordComesBackAndTheKeyIsTheOwnersAlone) {
    const String stored = password_protection::protect(String("VORN42"));
    // The stored text may carry its prefix in the clear, but the password itself must not show in
    // it.
    EXPECT_FALSE(stored.Contains("VORN42")) << stored;
    EXPECT_TRUE(stored.StartsWith("aesgcm1:")) << stored;
    EXPECT_EQ(password_protection::readStored(stored), String("VORN42"));
    // Each protection takes a nonce of its own.
    EXPECT_NE(password_protection::protect(String("VORN42")), stored);

    const fs::path key = folder.path() / "default_password.key";
    ASSERT_EQ(vorn::fromFsPath(key), password_protection::keyFilePath());
    struct stat info {};
    ASSERT_EQ(::stat(key.c_str(), &info), 0);
    // The mask 0777 drops the file type bits that st_mode also holds, leaving the permissions:
    // 0600 is read and write for the owner and nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(fs::file_size(key), 32u);

    // Characters beyond ASCII survive the round trip.
    const String accented(L"\u00e9t\u00e9\u00df1");
    EXPECT_EQ(password_protection::readStored(password_protection::protect(accented)), accented);
}

// A settings folder named beyond ASCII, not yet made: the key is made there,
// owner-only, with the folders it needs, and read back.
TEST_F(PasswordProtectionTest, TheKeyLivesBesideSettingsInFoldersNamedBeyondAscii) {
    // Two of the names contain slashes, so several missing levels have to be made: "café 日本/a b/c"
    // needs three folders before the key can be written.
    for (const char* name : {"hömé ü/Übung ø", "zweite-ß日本", "café 日本/a b/c"}) {
        SCOPED_TRACE(name);
        const fs::path settings = folder.path() / name / "user_settings.xml";
        // The path must change before protect() runs, because the key's place is worked out from
        // the current settings path. Each pass therefore makes a new key in a new folder.
        vorn::Settings::setDefaultPath(vorn::fromFsPath(settings));
        EXPECT_EQ(password_protection::keyFilePath(), vorn::fromFsPath(settings.parent_path() / "default_password.key"));
        const String stored = password_protection::protect(String("VORN42"));
        EXPECT_EQ(password_protection::readStored(stored), String("VORN42"));
        struct stat info {};
        ASSERT_EQ(::stat((settings.parent_path() / "default_password.key").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        ASSERT_EQ(::stat(settings.parent_path().c_str(), &info), 0);
        // A folder needs the execute bit for its owner to enter it, hence 0700 here against 0600
        // for the key file.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
}

TEST_F(PasswordProtectionTest, ValuesThatDoNotDecipherAreTakenAsTheyStand) {
    const String stored = password_protection::protect(String("abc123"));
    String tampered = stored;
    // The prefix "aesgcm1:" fills indexes 0 to 7, so index 20 lies in the enciphered part and the
    // value is still recognised as a protected one. Choosing between 'A' and 'B' makes sure the
    // character really changes.
    tampered[20] = tampered[20] == 'A' ? 'B' : 'A';
    struct Case {
        const char* what;
        String value;
    } cases[] = {
        {"an older version's plain entry", String("secret")},
        {"plain text that looks like the prefix", String("aesgcm1:")},
        {"a damaged value", tampered},
        {"an empty value", String()},
    };
    // The two readers differ on purpose: unprotect() reports failure with an empty optional, while
    // readStored() falls back to the text it was given. That keeps plain entries usable.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(password_protection::unprotect(c.value).has_value());
        EXPECT_EQ(password_protection::readStored(c.value), c.value);
    }

    // Another user's key reads nothing of this one's values.
    fs::remove(folder.path() / "default_password.key");
    // With the key file gone the old value can't be read, yet the next protect() makes a fresh key
    // and its own values come back.
    EXPECT_FALSE(password_protection::unprotect(stored).has_value());
    EXPECT_EQ(password_protection::readStored(password_protection::protect(String("next"))), String("next"));

    // A damaged key file is replaced by a whole key.
    std::ofstream(folder.path() / "default_password.key", std::ios::binary | std::ios::trunc) << "short";
    // The temporary stream above closes at the end of its statement, so the five bytes "short" are
    // on disk before protect() looks at the file.
    const String again = password_protection::protect(String("x1"));
    EXPECT_EQ(fs::file_size(folder.path() / "default_password.key"), 32u);
    EXPECT_EQ(password_protection::readStored(again), String("x1"));
}

// The address takes 2, 4 or 8 hex digits, whichever is the first to hold it: 0xFF stays at two,
// 0x100 becomes 0x0100 and 0x10000 becomes 0x00010000. Kind 2 reads as "read" and 3 as "write";
// the other kinds tried, 0, 1 and 24, give "command". The size is printed in decimal.
TEST(CommsFailureTextTest, AddressDigitsKindsAndSizes) {
    struct Case {
        uint32_t address, size;
        uint16_t kind;
        const char* expected;
    } cases[] = {
        {0x7F, 1, 3, "Failed write at address 0x7F, size 1"},
        {0xFF, 16, 2, "Failed read at address 0xFF, size 16"},
        {0x100, 2, 2, "Failed read at address 0x0100, size 2"},
        {0xFFFF, 300, 3, "Failed write at address 0xFFFF, size 300"},
        {0x10000, 4, 1, "Failed command at address 0x00010000, size 4"},
        {0xABCDEF12, 0, 0, "Failed command at address 0xABCDEF12, size 0"},
        {0, 100000, 24, "Failed command at address 0x00, size 100000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(commsFailureLine(c.address, c.size, c.kind), String(c.expected));
    }
}

TEST(CommsFailureTextTest, TheObjectsInTheFailedRangeFollowTheirNames) {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn(new vorncom::Vyn());
    // Each channel covers two bytes. A failed range of four bytes from 0x1000 ends at 0x1003, so
    // it takes in 0x1000 and 0x1002 but not 0x2000.
    for (auto [name, address] : {std::pair{L"Engine Speed", 0x1000u}, std::pair{L"Throttle", 0x1002u},
                                 std::pair{L"Far Away", 0x2000u}}) {
        vorncom::Parameter* channel = vyn->addChannel();
        channel->setName(String(name));
        channel->setDataRef({address, 2, 0});
    }
    vorncom::CommsMessage record;
    record.type = 2;
    record.dataRef = {0x1000, 4, 0};
    EXPECT_EQ(commsFailureLine(record, vyn.get()),
              String("Failed read at address 0x1000, size 4: Engine Speed, Throttle"));
    record.dataRef = {0x1800, 4, 0};
    EXPECT_EQ(commsFailureLine(record, vyn.get()), String("Failed read at address 0x1800, size 4"))
        << "no object in the range";
    // Address and size match the first record again; only the third field differs, and that alone
    // must keep the names out.
    record.dataRef = {0x1000, 4, 1};
    EXPECT_EQ(commsFailureLine(record, vyn.get()), String("Failed read at address 0x1000, size 4"))
        << "another address space";
    record.dataRef = {0x1000, 4, 0};
    // A null definition is allowed and gives the plain line without names.
    EXPECT_EQ(commsFailureLine(record, nullptr), String("Failed read at address 0x1000, size 4"))
        << "no calibration open";
}

}  // namespace
