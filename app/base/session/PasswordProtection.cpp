/*
 * Turns the remembered password into one line of settings text and back. protect takes the key
 * from the key file, or makes a new one when that yields none, enciphers under a fresh nonce and
 * encodes the result. unprotect checks prefix and length before it reads the key file, then
 * deciphers and lets the tag decide. The key is read from disk at each call and not kept between
 * calls, so once the key file is replaced, values stored earlier no longer decipher. protect
 * reports failure by throwing, unprotect by returning none.
 */
#include "app/base/session/PasswordProtection.h"

#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/Logger.h"
#include "framework/core/Settings.h"
#include "framework/platform/FileSystem.h"
#include "framework/services/text/Base64.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <wx/filename.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using vorn::String;

namespace password_protection {

namespace {

// Tells an enciphered value from plain text. With another prefix here, values already stored would
// no longer be recognised, and readStored would hand them back as they stand.
constexpr const char kPrefix[] = "aesgcm1:";
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

using Key = std::array<unsigned char, kKeySize>;

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

std::string nativePath(const String& path) { return vorn::toNativePath(path); }

// Each missing folder of the path, owner-only.
void makeFolders(const std::string& folder) {
    // The search starts at 1 to skip the root slash. "/home/u/cfg" makes "/home", then "/home/u";
    // the next find gives npos, for which substr returns the whole path, and the loop ends after
    // it. A folder that could not be made shows up as the failed open in makeKey.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        vorn::platform::createFolder(folder.substr(0, slash), 0700);
        if (slash == std::string::npos) break;
    }
}

// The whole key, or none when the file is missing or is not a key.
std::optional<Key> readKey(const String& path) {
    const int fd = ::open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    Key key{};
    std::size_t got = 0;
    while (got < kKeySize) {
        // read may deliver fewer bytes than asked for, so the loop goes on until the key is full;
        // end of file or an error leaves got short, which is refused below.
        const ssize_t n = ::read(fd, key.data() + got, kKeySize - got);
        if (n <= 0) break;
        got += std::size_t(n);
    }
    unsigned char extra = 0;
    // One byte more is tried, so that a file of 33 bytes is refused rather than cut to a key.
    const bool longer = got == kKeySize && ::read(fd, &extra, 1) > 0;
    ::close(fd);
    if (got != kKeySize || longer) return std::nullopt;
    return key;
}

// A new key file, owner-only from its creation on.
std::optional<Key> makeKey(const String& path) {
    Key key{};
    if (RAND_bytes(key.data(), int(kKeySize)) != 1) return std::nullopt;
    const std::string native = nativePath(path);
    if (const std::size_t slash = native.find_last_of('/'); slash != std::string::npos && slash > 0)
        makeFolders(native.substr(0, slash));
    ::unlink(native.c_str());
    // The mode applies only to a file that open creates, hence the unlink before it; O_EXCL makes
    // the call fail if a file has appeared there since.
    const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return std::nullopt;
    std::size_t put = 0;
    while (put < kKeySize) {
        const ssize_t n = ::write(fd, key.data() + put, kKeySize - put);
        if (n <= 0) break;
        put += std::size_t(n);
    }
    // The key must reach the disk before anything is enciphered under it, or the stored password
    // could be lost with it. A partly written file is removed.
    const bool ok = put == kKeySize && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        ::unlink(native.c_str());
        return std::nullopt;
    }
    return key;
}

}  // namespace

String keyFilePath() {
    const wxFileName settings(vorn::Settings::defaultPath());
    return String(wxFileName(settings.GetPath(), "default_password.key").GetFullPath());
}

String protect(const String& password) {
    const String path = keyFilePath();
    std::optional<Key> key = readKey(path);
    if (!key) {
        // A damaged key file can decipher nothing; a new key replaces it.
        if (wxFileName::FileExists(path))
            vorn::logging::warning(String("The key of the remembered ECU password is damaged; a new key is made"));
        key = makeKey(path);
    }
    if (!key) throw vorn::Exception(String("The key of the remembered ECU password cannot be made: ") + path);

    const std::string plain = password.utf8_string();
    // GCM cipher text is as long as its plain text: a password of 8 bytes takes 12 + 8 + 16 = 36
    // bytes, with the tag at offset 20.
    std::vector<unsigned char> out(kNonceSize + plain.size() + kTagSize);
    // GCM must not use a nonce twice under one key, so each call draws a new one; the same
    // password therefore gives a different text each time.
    if (RAND_bytes(out.data(), int(kNonceSize)) != 1) throw vorn::Exception(String("No random bytes for the password"));
    CipherContext context(EVP_CIPHER_CTX_new());
    int length = 0, final = 0;
    // The chain stops at the first failing step. The tag exists only after the final step, so it
    // is fetched last.
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key->data(), out.data()) != 1 ||
        EVP_EncryptUpdate(context.get(), out.data() + kNonceSize, &length,
                          reinterpret_cast<const unsigned char*>(plain.data()), int(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), out.data() + kNonceSize + length, &final) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(kTagSize), out.data() + kNonceSize + plain.size()) != 1)
        throw vorn::Exception(String("The ECU password cannot be enciphered"));
    OPENSSL_cleanse(key->data(), key->size());
    return String(kPrefix) + String(String::FromUTF8(vorn::base64Encode(out.data(), out.size())));
}

std::optional<String> unprotect(const String& stored) {
    const std::string text = stored.utf8_string();
    const std::size_t prefix = std::strlen(kPrefix);
    if (text.compare(0, prefix, kPrefix) != 0) return std::nullopt;
    const std::vector<uint8_t> bytes = vorn::base64Decode(std::string_view(text).substr(prefix));
    // Keeps the subtraction below from wrapping. An enciphered empty password has exactly 28 bytes
    // and passes, with size 0.
    if (bytes.size() < kNonceSize + kTagSize) return std::nullopt;
    std::optional<Key> key = readKey(keyFilePath());
    if (!key) return std::nullopt;
    const std::size_t size = bytes.size() - kNonceSize - kTagSize;
    // The spare byte gives even an empty password a buffer to point to.
    std::vector<unsigned char> plain(size + 1);
    CipherContext context(EVP_CIPHER_CTX_new());
    int length = 0, final = 0;
    std::vector<unsigned char> tag(bytes.end() - kTagSize, bytes.end());
    // The tag has to be set before the final step, which checks it; until that succeeds, the bytes
    // in plain are unverified and must not be used.
    const bool ok =
        context && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key->data(), bytes.data()) == 1 &&
        EVP_DecryptUpdate(context.get(), plain.data(), &length, bytes.data() + kNonceSize, int(size)) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(kTagSize), tag.data()) == 1 &&
        EVP_DecryptFinal_ex(context.get(), plain.data() + length, &final) == 1;
    // Wiped before the result is looked at, so that both outcomes pass here.
    OPENSSL_cleanse(key->data(), key->size());
    if (!ok) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    const String password(String::FromUTF8(std::string(reinterpret_cast<const char*>(plain.data()), size)));
    OPENSSL_cleanse(plain.data(), plain.size());
    return password;
}

String readStored(const String& stored) {
    if (stored.empty()) return String();
    if (std::optional<String> password = unprotect(stored)) return *password;
    return stored;
}

}  // namespace password_protection
