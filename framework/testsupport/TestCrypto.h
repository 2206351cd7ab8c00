/*
 * Makes keys, SHA-256 signatures and a two-certificate chain in memory and returns them as PEM
 * text or raw signature bytes, so callers of the public functions hold no OpenSSL objects. Inside
 * crypto_detail raw pointers are passed: a function that returns a key or certificate gives it to
 * its caller to free, while bioText frees the BIO it is given. A key travels between calls as PEM,
 * which sign parses again each time. makeServerCertificates signs both certificates with one
 * authority key.
 */
#pragma once
// Keys, signatures and certificates made with OpenSSL while the tests run,
// so that no secret is kept in the tree.

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace vorn::testing_support {

struct KeyPair {
    std::string privatePem;
    std::string publicPem;
};

namespace crypto_detail {

// Takes over the BIO. The data pointer leads into the BIO's own buffer, so the text is copied out
// before the BIO is freed.
inline std::string bioText(BIO* bio) {
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<std::size_t>(length));
    BIO_free(bio);
    return text;
}

// Only the exact text "RSA" picks RSA; other text, "rsa" included, gives a P-256 key.
inline EVP_PKEY* newKey(const std::string& type) {
    // The key size is a variadic argument that OpenSSL reads as a size_t, so the cast is needed: a
    // plain int would have the wrong width.
    EVP_PKEY* key = type == "RSA" ? EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(2048))
                                  : EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    if (!key) throw std::runtime_error("key generation failed");
    return key;
}

inline std::string privatePem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    return bioText(bio);
}

inline std::string publicPem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key);
    return bioText(bio);
}

inline EVP_PKEY* readPrivate(const std::string& pem) {
    // The BIO reads the string's bytes in place, so pem must outlive it.
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!key) throw std::runtime_error("cannot read private key");
    return key;
}

// The context lets OpenSSL work out values that depend on a certificate: "hash" is taken from
// cert's public key, "keyid" from issuer's key identifier.
inline void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension) throw std::runtime_error("bad extension");
    // Position -1 appends. The certificate stores a copy, so the extension made here is still ours
    // to free.
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

// Returns a certificate with no issuer and no signature yet; the caller adds both. The key stays
// the caller's to free.
inline X509* newCertificate(EVP_PKEY* key, const char* commonName, long serial) {
    X509* cert = X509_new();
    // Versions count from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Valid from an hour ago until 24 hours from now, so a slightly slow clock still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    return cert;
}

inline std::string certificatePem(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    return bioText(bio);
}

}  // namespace crypto_detail

// "EC" (P-256) or "RSA" (2048 bits).
inline KeyPair makeKeyPair(const std::string& type = "EC") {
    EVP_PKEY* key = crypto_detail::newKey(type);
    KeyPair pair{crypto_detail::privatePem(key), crypto_detail::publicPem(key)};
    EVP_PKEY_free(key);
    return pair;
}

// The detached signature `openssl dgst -sha256 -sign` makes.
inline std::string sign(const std::string& privatePem, const std::string& data) {
    EVP_PKEY* key = crypto_detail::readPrivate(privatePem);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    std::string signature;
    size_t length = 0;
    // The call with a null buffer only asks for the largest possible size. A P-256 signature is
    // DER-encoded and varies: room for 72 bytes may be reserved and 70 written, hence the second
    // resize.
    if (EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
        EVP_DigestSign(context, nullptr, &length, reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1) {
        signature.resize(length);
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size());
        signature.resize(length);
    }
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    if (signature.empty()) throw std::runtime_error("signing failed");
    return signature;
}

// A test authority and a server certificate it signed for 127.0.0.1.
struct Certificates {
    std::string caPem;
    std::string serverCertificatePem;
    std::string serverKeyPem;
};

inline Certificates makeServerCertificates() {
    EVP_PKEY* caKey = crypto_detail::newKey("EC");
    X509* ca = crypto_detail::newCertificate(caKey, "Calvix Test CA", 1);
    // Issuer and subject are the same name, which makes the authority self-issued.
    X509_set_issuer_name(ca, X509_get_subject_name(ca));
    crypto_detail::addExtension(ca, ca, NID_basic_constraints, "critical,CA:TRUE");
    crypto_detail::addExtension(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
    crypto_detail::addExtension(ca, ca, NID_subject_key_identifier, "hash");
    // Signing comes last because the signature covers the name, key and extensions; a later change
    // would invalidate it.
    X509_sign(ca, caKey, EVP_sha256());

    EVP_PKEY* serverKey = crypto_detail::newKey("EC");
    X509* server = crypto_detail::newCertificate(serverKey, "127.0.0.1", 2);
    X509_set_issuer_name(server, X509_get_subject_name(ca));
    crypto_detail::addExtension(server, ca, NID_basic_constraints, "critical,CA:FALSE");
    // Clients that connect by address match it against this entry, not against the common name.
    crypto_detail::addExtension(server, ca, NID_subject_alt_name, "IP:127.0.0.1");
    crypto_detail::addExtension(server, ca, NID_ext_key_usage, "serverAuth");
    // Copies the authority's subject key identifier, so that extension must already be on ca.
    crypto_detail::addExtension(server, ca, NID_authority_key_identifier, "keyid:always");
    X509_sign(server, caKey, EVP_sha256());

    // The authority's private key is not handed out, so nothing more can be signed under this
    // authority after the return.
    Certificates out{crypto_detail::certificatePem(ca), crypto_detail::certificatePem(server), crypto_detail::privatePem(serverKey)};
    X509_free(server);
    X509_free(ca);
    EVP_PKEY_free(serverKey);
    EVP_PKEY_free(caKey);
    return out;
}

}  // namespace vorn::testing_support
