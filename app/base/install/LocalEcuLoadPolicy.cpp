#include "app/base/install/LocalEcuLoadPolicy.h"

#include "framework/core/Files.h"
#include "framework/core/Settings.h"
#include "framework/core/Variant.h"

#include <wx/app.h>

#include <cctype>
#include <mutex>

namespace qvcore {

namespace {

// A key of our own on the curve secp160k1; a deployment names its own key
// in the setting.
constexpr const char* kDefaultKey =
    "3081d33081a406072a8648ce3d0201308198020101302006072a8648ce3d0101021500fffffffffffffffffffffffffffffffeffffac73302c04140000000000000000000000000000000000000000041400000000000000000000000000000000000000070429043b4c382ce37aa192a4019e763036f4f5dd4d7ebb938cf935318fdced6bc28286531733c3f03c4fee02150100000000000000000001b8fa16dfab9aca16b6b3020101032a0004d5a59546417bdedca77f2cef0cc69752ec0695c179f5fd6a66358ff181ed61eca79a834c7909baa1";

bool isHexKey(const std::string& text) {
    if (text.empty() || text.size() % 2 != 0) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

const char* defaultVerificationKey() { return kDefaultKey; }

std::string verificationKeyText(const vorn::ISettings* settings) {
    if (!settings) return kDefaultKey;
    const vorn::Variant value = settings->value(vorn::String(kDefinitionVerificationKeySetting));
    bool ok = false;
    const vorn::String text = value.toString(&ok);
    const std::string key = ok ? std::string(text.Strip(wxString::both).utf8_str()) : std::string();
    return isHexKey(key) ? key : std::string(kDefaultKey);
}

StaticKeyList builtInKeyList() {
    // Filled once; the lists handed out point into it for the life of the
    // process, so it never changes afterwards.
    static std::once_flag once;
    static std::string key;
    static StaticKeyEntry table[1];
    std::call_once(once, [] {
        key = verificationKeyText(vorn::appSettings());
        table[0] = StaticKeyEntry{1, key.c_str()};
    });
    return StaticKeyList{table, 1};
}

LocalEcuLoadPolicy::LocalEcuLoadPolicy() {
    parentWindow = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (const vorn::ISettings* settings = vorn::appSettings())
        checkOriginalUpdates =
            settings->value(vorn::String(kCheckOriginalVynUpdatesSetting), vorn::Variant(true)).toBool();
    // The system's temporary folder until the program keeps a private one.
    temporaryFolder = vorn::tempPath();
    setKeyListProvider([](const vorncom::EcuIdentity&) { return builtInKeyList(); });
    setLoadedHook([](vorn::RefCountedGuardedPtr<vorncom::Vyn>&) {});
}

void LocalEcuLoadPolicy::setKeyListProvider(KeyListProvider provider) {
    KeyListProvider previous(std::move(provider));
    keyListProvider.swap(previous);
}

void LocalEcuLoadPolicy::setLoadedHook(LoadedHook hook) {
    LoadedHook previous(std::move(hook));
    loadedHook.swap(previous);
}

}  // namespace qvcore
