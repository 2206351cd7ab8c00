#pragma once
// The remembered ECU password as it is kept in the user settings: enciphered
// with AES-256-GCM under a key of the user's own, a file of 32 random bytes
// beside the user settings file, readable and writable by its owner only.
// Anyone who can read that file can read the password: this keeps it off
// the settings file, it does not protect it from the user's own processes.
//
// Stored form: "aesgcm1:" and the Base64 of the 12-byte nonce, the cipher
// text of the password's UTF-8 bytes and the 16-byte tag.

#include "framework/core/String.h"

#include <optional>

namespace password_protection {

// The key file: "default_password.key" in the folder of the user settings
// file.
vorn::String keyFilePath();
// The stored form of the password; the key file is made when missing.
// Throws vorn::Exception when no key can be read or made.
vorn::String protect(const vorn::String& password);
// The password of a stored form; none when the value does not decipher
// under the key (another key, a damaged value, or a value that was never
// enciphered).
std::optional<vorn::String> unprotect(const vorn::String& stored);
// What the remembered password reads as: the deciphered password, or the
// stored value as it stands when it does not decipher (an entry of an
// older version, kept unprotected).
vorn::String readStored(const vorn::String& stored);

}  // namespace password_protection
