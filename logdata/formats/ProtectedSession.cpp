#include "logdata/formats/ProtectedSession.h"

#include "framework/core/Exception.h"
#include "framework/core/String.h"
#include "logdata/formats/StfFile.h"

namespace yev {

namespace {

QX5_FileRef withKey(const QX5_FileRef& ref, Corvane5::FileOptions& options, bool encipher) {
    QX5_FileRef keyed = ref;
    if (!keyed.options) {
        options.setPassword(stf::cipherKeyText());
        options.setEncipher(encipher);
        keyed.options = options.list();
    }
    return keyed;
}

}  // namespace

ProtectedSession::ProtectedSession() : m_access(std::make_unique<SessionSetupAcl>(*this)) {}

ProtectedSession::~ProtectedSession() {
    m_access.reset();
    Corvane5::LegacySession::close();
}

int ProtectedSession::open(const QX5_FileRef& source) {
    if (!isOpen()) Corvane5::LegacySession::createSession();
    Corvane5::FileOptions options;
    const int code = Corvane5::LegacySession::open(withKey(source, options, false));
    if (code != 0) return code;
    m_enciphered = fileType() == kEncipheredFileType;
    m_access->reload();
    if (m_access->acl() && !m_access->acl()->lookupsEnabled()) {
        Corvane5::LegacySession::close();
        m_access->reload();
        throw vorn::Exception(
            vorn::String("This file can only be opened with a more recent version of %0").arg(vorn::String("Calvix")));
    }
    return 0;
}

int ProtectedSession::save(const QX5_FileRef& target) {
    Corvane5::FileOptions options;
    return Corvane5::LegacySession::save(withKey(target, options, m_enciphered));
}

int ProtectedSession::close() {
    const int left = Corvane5::LegacySession::close();
    m_access->reload();
    return left;
}

void ProtectedSession::createSession() {
    Corvane5::LegacySession::createSession();
    m_access->reload();
}

bool ProtectedSession::isProtected() const { return m_access->isProtected(); }
bool ProtectedSession::everyoneHasRight(const std::string& right) const { return m_access->everyoneHasRight(right); }
SetupAclGrant ProtectedSession::unlock(const std::string& password) const { return m_access->unlock(password); }
bool ProtectedSession::grantHasRight(const std::string& right, const SetupAclGrant& grant) const {
    return m_access->grantHasRight(right, grant);
}
bool ProtectedSession::grantIsAdministrator(const SetupAclGrant& grant) const {
    return m_access->grantIsAdministrator(grant);
}
bool ProtectedSession::isAdministrator() const { return m_access->isAdministrator(); }
bool ProtectedSession::hasRight(const std::string& right) const { return m_access->hasRight(right); }
void ProtectedSession::removeAcl() { m_access->removeAcl(); }
void ProtectedSession::copyAclFrom(const Corvane5::Session& other) { m_access->copyAclFrom(other); }
void ProtectedSession::copyAclTo(Corvane5::Session& other) const { m_access->copyAclTo(other); }
bool ProtectedSession::sameAcl(const Corvane5::Session& other) const { return m_access->sameAcl(other); }

}  // namespace yev
