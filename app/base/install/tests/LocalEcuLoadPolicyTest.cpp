// The local load policy: one built-in verification key for every ECU
// identity, a setting that replaces it, the load hook that leaves the
// definition alone, the parent, the update-check setting and the folder.
#include "app/base/install/LocalEcuLoadPolicy.h"

#include "ecu/definition/Vyn.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/Settings.h"

#include <gtest/gtest.h>

#include <wx/app.h>

#include <cctype>
#include <string>

namespace qvcore {
namespace {

vorn::Settings* g_policySettings = nullptr;
vorn::ISettings* policySettings() { return g_policySettings; }

// The application's settings for one test.
class ScopedPolicySettings {
public:
    ScopedPolicySettings() {
        g_policySettings = &settings;
        vorn::setAppSettingsAccessor(&policySettings);
    }
    ~ScopedPolicySettings() {
        vorn::setAppSettingsAccessor(nullptr);
        g_policySettings = nullptr;
    }
    vorn::Settings settings;
};

TEST(LocalEcuLoadPolicy, OneBuiltInKeyForEveryIdentity) {
    LocalEcuLoadPolicy policy;
    ASSERT_TRUE(policy.keyListProvider);
    const vorncom::EcuIdentity none;
    const vorncom::EcuIdentity named = vorncom::EcuIdentity::fromNameAndVersion(vorn::String("ECU-A"), vorn::String("2"));
    const StaticKeyList first = policy.keyListProvider(none);
    const StaticKeyList second = policy.keyListProvider(named);
    ASSERT_EQ(first.count, 1u);
    ASSERT_EQ(second.count, 1u);
    // The same entry of the static table, whatever the identity.
    EXPECT_EQ(first.entries, second.entries);
    const std::string key = first.entries[0].publicKeyHex;
    EXPECT_EQ(key.size(), 428u);
    for (char c : key) ASSERT_TRUE(std::isxdigit(static_cast<unsigned char>(c)));
    // A DER sequence holding the algorithm and the key.
    EXPECT_EQ(key.substr(0, 4), "3081");
    EXPECT_EQ(std::string(defaultVerificationKey()), key);
    EXPECT_EQ(LocalEcuLoadPolicy().keyListProvider(named).entries, first.entries);
}

TEST(LocalEcuLoadPolicy, SettingReplacesTheBuiltInKey) {
    EXPECT_EQ(verificationKeyText(nullptr), defaultVerificationKey());
    struct Case {
        const char* stored;
        const char* used;  // null: the default
    };
    for (const Case& c : {Case{"3059abCD", "3059abCD"}, Case{"  3059ab \n", "3059ab"}, Case{"305", nullptr},
                          Case{"30zz", nullptr}, Case{"", nullptr}}) {
        SCOPED_TRACE(c.stored);
        vorn::Settings settings;
        settings.setValue(vorn::String(kDefinitionVerificationKeySetting), vorn::Variant(vorn::String(c.stored)));
        EXPECT_EQ(verificationKeyText(&settings), c.used ? std::string(c.used) : std::string(defaultVerificationKey()));
    }
}

TEST(LocalEcuLoadPolicy, LoadedHookLeavesTheDefinitionAlone) {
    LocalEcuLoadPolicy policy;
    ASSERT_TRUE(policy.loadedHook);
    vorn::RefCountedGuardedPtr<vorncom::Vyn> loaded;
    policy.loadedHook(loaded);
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(policy.thirdHook);
    EXPECT_FALSE(policy.sharedState);

    // Replacing a member destroys the previous callable.
    auto held = std::make_shared<int>(0);
    policy.setLoadedHook([held](vorn::RefCountedGuardedPtr<vorncom::Vyn>&) { ++*held; });
    EXPECT_EQ(held.use_count(), 2);
    policy.loadedHook(loaded);
    EXPECT_EQ(*held, 1);
    policy.setLoadedHook([](vorn::RefCountedGuardedPtr<vorncom::Vyn>&) {});
    EXPECT_EQ(held.use_count(), 1);
}

TEST(LocalEcuLoadPolicy, ParentUpdateCheckAndFolder) {
    {
        LocalEcuLoadPolicy policy;
        EXPECT_EQ(policy.parentWindow, wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
        EXPECT_TRUE(policy.checkOriginalUpdates);
        EXPECT_FALSE(policy.temporaryFolder.empty());
    }
    ScopedPolicySettings scoped;
    scoped.settings.setValue(vorn::String(kCheckOriginalVynUpdatesSetting), vorn::Variant(false));
    EXPECT_FALSE(LocalEcuLoadPolicy().checkOriginalUpdates);
    scoped.settings.setValue(vorn::String(kCheckOriginalVynUpdatesSetting), vorn::Variant(true));
    EXPECT_TRUE(LocalEcuLoadPolicy().checkOriginalUpdates);
}

}  // namespace
}  // namespace qvcore
