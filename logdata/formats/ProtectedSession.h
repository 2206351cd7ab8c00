#pragma once
// The store session in which a logger set-up is opened and the converted log
// written. Enciphered documents are opened and saved with the program's key
// (the same key text as STF logs), and a document opened enciphered is
// saved enciphered again; the document's access list guards it as it guards
// an STF log.

#include "ecu/session/base/Corvane5.h"
#include "logdata/formats/SetupAcl.h"

#include <memory>

namespace yev {

class ProtectedSession : public Corvane5::LegacySession, public SetupAclInterface {
public:
    static constexpr uint16_t kEncipheredFileType = 21;

    ProtectedSession();
    ~ProtectedSession() override;

    using Corvane5::LegacySession::open;
    using Corvane5::LegacySession::save;
    // A reference without options of its own gets the key. A document whose
    // access list this version cannot honour is closed and throws
    // vorn::Exception "This file can only be opened with a more recent
    // version of %0".
    int open(const QX5_FileRef& source) override;
    int save(const QX5_FileRef& target) override;
    int close() override;
    void createSession() override;

    bool isEnciphered() const { return m_enciphered; }

    bool isProtected() const override;
    bool everyoneHasRight(const std::string& right) const override;
    SetupAclGrant unlock(const std::string& password) const override;
    bool grantHasRight(const std::string& right, const SetupAclGrant& grant) const override;
    bool grantIsAdministrator(const SetupAclGrant& grant) const override;
    bool isAdministrator() const override;
    bool hasRight(const std::string& right) const override;
    void removeAcl() override;
    void copyAclFrom(const Corvane5::Session& other) override;
    void copyAclTo(Corvane5::Session& other) const override;
    bool sameAcl(const Corvane5::Session& other) const override;

private:
    bool m_enciphered = false;
    std::unique_ptr<SessionSetupAcl> m_access;
};

}  // namespace yev
