#include "framework/services/net/InstallerSignature.h"

#include "framework/core/FsPath.h"
#include "framework/core/Logger.h"
#include "framework/core/Settings.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/core/Variant.h"
#include "framework/platform/SignatureCheck.h"

namespace vorn {

namespace {
// WinVerifyTrust answers we never produce here, kept so that every
// explanation of the verifier has its status.
constexpr uint32_t kTrustExplicitDistrust = 0x800B0111;    // TRUST_E_EXPLICIT_DISTRUST
constexpr uint32_t kCryptSecuritySettings = 0x80092026;    // CRYPT_E_SECURITY_SETTINGS
}  // namespace

String installerSignaturePath(const String& installerPath) { return installerPath + kInstallerSignatureSuffix; }

String installerSignatureUrl(const String& installerUrl) {
    int cut = installerUrl.indexOf(String(L"?"));
    const int hash = installerUrl.indexOf(String(L"#"));
    if (cut < 0 || (hash >= 0 && hash < cut)) cut = hash;
    if (cut < 0) return installerUrl + kInstallerSignatureSuffix;
    return installerUrl.mid(0, cut) + kInstallerSignatureSuffix + installerUrl.mid(cut);
}

String installerTrustExplanation(uint32_t status) {
    switch (status) {
    case 0: return String();
    case platform::kTrustNoSignature: return tr("The installer is not signed.");
    case platform::kTrustSubjectNotTrusted: return tr("The installer signature is present but not trusted.");
    case kTrustExplicitDistrust: return tr("The installer signature was explicitly disallowed.");
    case kCryptSecuritySettings:
        return tr("The hash representing the subject or the publisher wasn't explicitly trusted by the admin and "
                  "admin policy has disabled user trust. No signature, publisher or timestamp errors.");
    case platform::kTrustSystemError: return tr("An unknown error occurred trying to verify the installer signature.");
    default:
        return String(tr("Trust verification on the installer file failed with error code %1.")).arg(status, 0, 16);
    }
}

bool verifyInstallerSignature(const String& filePath, String& explanation) {
    String keyFile;
    if (ISettings* settings = appSettings()) keyFile = settings->value(kUpdatePublicKeySetting).toString();
    return verifyInstallerSignature(filePath, keyFile, explanation);
}

bool verifyInstallerSignature(const String& filePath, const String& publicKeyFile, String& explanation) {
    const uint32_t status = platform::verifyFileSignature(
        toNativePath(filePath), toNativePath(installerSignaturePath(filePath)), toNativePath(publicKeyFile));
    if (status == platform::kTrustSubjectNotTrusted)
        logging::warning(publicKeyFile.isEmpty()
                             ? String(L"Installer verification: no public key is set (") + kUpdatePublicKeySetting + L")"
                             : String(L"Installer verification: no usable public key in ") + publicKeyFile);
    explanation = installerTrustExplanation(status);
    return status == 0;
}

}  // namespace vorn
