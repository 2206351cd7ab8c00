#include "framework/platform/SignatureCheck.h"

#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestCrypto.h"

#include <gtest/gtest.h>

using namespace vorn::platform;
using namespace vorn::testing_support;

namespace {

class SignatureCheckTest : public TempFolderTest {
protected:
    std::string at(const std::string& name) const { return (m_dir / name).string(); }
};

std::string ed25519PublicPem() {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    std::string pem = crypto_detail::publicPem(key);
    EVP_PKEY_free(key);
    return pem;
}

}  // namespace

TEST_F(SignatureCheckTest, OnlyAMatchUnderTheKeyIsTrusted) {
    const std::string data = "installer " + std::string(100000, 'z');
    const KeyPair rsa = makeKeyPair("RSA");
    const KeyPair ec = makeKeyPair("EC");
    put("setup.bin", data);
    put("rsa.pub", rsa.publicPem);
    put("ec.pub", ec.publicPem);
    put("ed.pub", ed25519PublicPem());
    put("garbage.pub", "-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n");
    put("rsa.sig", sign(rsa.privatePem, data));
    put("ec.sig", sign(ec.privatePem, data));
    put("other.sig", sign(ec.privatePem, data + "!"));
    put("noise.sig", std::string(64, '\x5A'));
    put("empty.sig", "");
    put("huge.sig", std::string(100000, '\x30'));
    struct Case {
        const char* signature;
        const char* key;  // empty: none
        uint32_t expected;
    };
    const Case cases[] = {
        {"rsa.sig", "rsa.pub", 0},
        {"ec.sig", "ec.pub", 0},
        {"rsa.sig", "ec.pub", kTrustBadDigest},
        {"other.sig", "ec.pub", kTrustBadDigest},
        {"noise.sig", "ec.pub", kTrustBadDigest},
        {"missing.sig", "ec.pub", kTrustNoSignature},
        {"empty.sig", "ec.pub", kTrustNoSignature},
        {"huge.sig", "ec.pub", kTrustNoSignature},
        {"ec.sig", "", kTrustSubjectNotTrusted},
        {"ec.sig", "missing.pub", kTrustSubjectNotTrusted},
        {"ec.sig", "garbage.pub", kTrustSubjectNotTrusted},
        {"ec.sig", "ed.pub", kTrustSubjectNotTrusted},
    };
    for (const Case& c : cases) {
        const std::string key = *c.key ? at(c.key) : std::string();
        EXPECT_EQ(verifyFileSignature(at("setup.bin"), at(c.signature), key), c.expected)
            << c.signature << " with " << c.key;
    }
    EXPECT_EQ(verifyFileSignature(at("gone.bin"), at("ec.sig"), at("ec.pub")), 2u);
}
