#pragma once
// The choices with which the application opens an installed ECU definition
// on this PC: where prompts go, whether newer originals are offered, where
// unpacked files go, which keys signed content is checked against and what
// happens to a loaded definition. Built on the stack for one load and passed
// by reference to the loader.

#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class wxWindow;

namespace vorn {
class ISettings;
}

namespace vorncom {
class EcuIdentity;
class Vyn;
}  // namespace vorncom

namespace qvcore {

// One verification key: a number and the hexadecimal text of a DER-encoded
// elliptic-curve public key with explicit curve parameters.
struct StaticKeyEntry {
    uint32_t id = 0;
    const char* publicKeyHex = nullptr;
};

// A view of a static key table.
struct StaticKeyList {
    const StaticKeyEntry* entries = nullptr;
    std::size_t count = 0;

    const StaticKeyEntry* begin() const { return entries; }
    const StaticKeyEntry* end() const { return entries + count; }
};

// The setting that replaces the built-in verification key (hexadecimal DER).
inline constexpr const wchar_t* kDefinitionVerificationKeySetting = L"definitions/verification_key";
// The setting "check_original_vyn_updates" (default on).
inline constexpr const wchar_t* kCheckOriginalVynUpdatesSetting = L"check_original_vyn_updates";

// The built-in default of the verification key setting.
const char* defaultVerificationKey();
// The setting's key when it is an even-length hexadecimal text, else the
// default; the default too without settings.
std::string verificationKeyText(const vorn::ISettings* settings);
// The program's key table of one entry; its key is read from the
// application's settings when the table is first used.
StaticKeyList builtInKeyList();

class LocalEcuLoadPolicy {
public:
    using KeyListProvider = std::function<StaticKeyList(const vorncom::EcuIdentity&)>;
    using LoadedHook = std::function<void(vorn::RefCountedGuardedPtr<vorncom::Vyn>&)>;

    // The application's top window, the setting "check_original_vyn_updates",
    // the program's temporary folder; then the built-in key list and a
    // loaded hook that leaves the definition as it is.
    LocalEcuLoadPolicy();

    // Each swaps the callable into its member; the previous one is destroyed.
    void setKeyListProvider(KeyListProvider provider);
    void setLoadedHook(LoadedHook hook);

    wxWindow* parentWindow = nullptr;
    bool checkOriginalUpdates = true;
    // Empty when the system has no temporary folder.
    vorn::String temporaryFolder;
    KeyListProvider keyListProvider;
    std::function<void()> thirdHook;
    LoadedHook loadedHook;
    std::shared_ptr<void> sharedState;
};

}  // namespace qvcore
