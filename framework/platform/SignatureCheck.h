#pragma once
// Detached signatures of files, checked with OpenSSL against a public key in
// a PEM file (SubjectPublicKeyInfo, "BEGIN PUBLIC KEY"). A signature is the
// raw bytes that `openssl dgst -sha256 -sign` writes: RSA PKCS #1 v1.5 or
// ECDSA (DER) over the SHA-256 digest of the whole file.
//
// The answer is a WinVerifyTrust status, the vocabulary of the program's
// messages: 0 only when a signature exists, a key was given and read, and
// the signature matches the file under that key. Nothing here trusts by
// default.

#include <cstdint>
#include <string>

namespace vorn::platform {

inline constexpr uint32_t kTrustNoSignature = 0x800B0100;       // TRUST_E_NOSIGNATURE
inline constexpr uint32_t kTrustSubjectNotTrusted = 0x800B0004;  // TRUST_E_SUBJECT_NOT_TRUSTED
inline constexpr uint32_t kTrustBadDigest = 0x80096010;          // TRUST_E_BAD_DIGEST
inline constexpr uint32_t kTrustSystemError = 0x80096001;        // TRUST_E_SYSTEM_ERROR

// Checks signaturePath against filePath:
// - kTrustNoSignature: the signature file is missing or empty;
// - kTrustSubjectNotTrusted: no key file given, or it holds no RSA or EC
//   public key that can be read;
// - kTrustBadDigest: the signature does not match the file under the key
//   (a changed file, or one signed with another key);
// - the Windows code nearest to errno when the file cannot be read;
// - kTrustSystemError: OpenSSL failed otherwise.
uint32_t verifyFileSignature(const std::string& filePath, const std::string& signaturePath,
                             const std::string& publicKeyPath);

}  // namespace vorn::platform
