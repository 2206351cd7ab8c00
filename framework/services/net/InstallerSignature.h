#pragma once
// The check of a downloaded installer's signature. The signature is a
// detached file beside the installer (the installer's path with ".sig"
// added), fetched from the installer's address with ".sig" added to its
// path, and checked with the public key file that the user setting
// "Updates/PublicKeyFile" names (framework/platform/SignatureCheck.h has
// the format). Without a key, without a signature, or with one that does not
// match, the installer is not verified; nothing is trusted by default.

#include "framework/core/String.h"

#include <cstdint>

namespace vorn {

inline constexpr const wchar_t* kUpdatePublicKeySetting = L"Updates/PublicKeyFile";
inline constexpr const wchar_t* kInstallerSignatureSuffix = L".sig";

String installerSignaturePath(const String& installerPath);
// ".sig" added to the address's path, before any query or fragment.
String installerSignatureUrl(const String& installerUrl);

// The explanation of a verification status; empty for 0.
String installerTrustExplanation(uint32_t status);

// True when the installer is trusted; otherwise false with the reason in
// explanation. The first form takes the key file from the application's
// settings (none when there are no settings).
bool verifyInstallerSignature(const String& filePath, String& explanation);
bool verifyInstallerSignature(const String& filePath, const String& publicKeyFile, String& explanation);

}  // namespace vorn
