#include "framework/platform/SignatureCheck.h"

#include "framework/platform/ErrorText.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

namespace vorn::platform {

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// A signature is a few hundred bytes; anything far larger is not one.
constexpr long kMaxSignatureSize = 64 * 1024;

bool readSignature(const std::string& path, std::vector<unsigned char>& out) {
    FilePtr f(std::fopen(path.c_str(), "rb"));
    if (!f) return false;
    unsigned char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) {
        out.insert(out.end(), buffer, buffer + n);
        if (static_cast<long>(out.size()) > kMaxSignatureSize) {
            out.clear();
            return false;
        }
    }
    return !std::ferror(f.get());
}

}  // namespace

uint32_t verifyFileSignature(const std::string& filePath, const std::string& signaturePath,
                             const std::string& publicKeyPath) {
    std::vector<unsigned char> signature;
    if (!readSignature(signaturePath, signature) || signature.empty()) return kTrustNoSignature;
    if (publicKeyPath.empty()) return kTrustSubjectNotTrusted;

    std::unique_ptr<EVP_PKEY, KeyFree> key;
    {
        FilePtr keyFile(std::fopen(publicKeyPath.c_str(), "rb"));
        if (!keyFile) return kTrustSubjectNotTrusted;
        key.reset(PEM_read_PUBKEY(keyFile.get(), nullptr, nullptr, nullptr));
    }
    if (!key) return kTrustSubjectNotTrusted;
    const int type = EVP_PKEY_get_base_id(key.get());
    if (type != EVP_PKEY_RSA && type != EVP_PKEY_EC) return kTrustSubjectNotTrusted;

    FilePtr file(std::fopen(filePath.c_str(), "rb"));
    if (!file) return winErrorFromErrno(errno);

    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
        return kTrustSystemError;
    std::vector<unsigned char> buffer(1 << 16);
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0)
        if (EVP_DigestVerifyUpdate(context.get(), buffer.data(), n) != 1) return kTrustSystemError;
    if (std::ferror(file.get())) return winErrorFromErrno(errno ? errno : EIO);
    const int verdict = EVP_DigestVerifyFinal(context.get(), signature.data(), signature.size());
    // 0 is a mismatch; a negative answer is a signature that does not even
    // parse, which is no match either.
    return verdict == 1 ? 0 : kTrustBadDigest;
}

}  // namespace vorn::platform
