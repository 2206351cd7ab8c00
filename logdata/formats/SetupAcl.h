#pragma once
// Access groups of a protected log or logger set-up. A protected document
// carries an access list: named groups, each with a password record and a
// set of named rights. Typing a group's password makes a grant that holds
// for the rest of the run, for this user, on every document whose group has
// the same password record (a copied list, a second file of one set-up).
//
// Password record: "0$" salt "$" digest, the digest the Base64 text of the
// first 24 bytes of SHA-256(salt ":" password). Stored documents rely on
// this form, so it stays as it is.

#include "ecu/session/base/Corvane5.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/String.h"

#include <memory>
#include <string>
#include <vector>

namespace yev {

// The rights the program asks for by name.
inline constexpr const char* kRightViewLog = "view_log";
inline constexpr const char* kRightExtractSetup = "extract_setup";
inline constexpr const char* kRightProgramSetup = "program_setup";
inline constexpr const char* kRightExportCsv = "export_csv";
inline constexpr const char* kRightTrimLog = "trim_log";
inline constexpr const char* kRightEditSetup = "edit_setup";
inline constexpr const char* kRightAdministrator = "administrator";

inline constexpr const char* kAdministratorGroup = "Administrator";
inline constexpr const char* kEveryoneGroup = "Everyone";

// Proof that the user typed a group's password: a fresh nonce, the group's
// name (UTF-8) and a token bound to the nonce, the group, the user and the
// group's password record. An empty grant has three empty texts.
struct SetupAclGrant {
    std::string nonce;
    std::string group;
    std::string token;

    bool empty() const { return token.empty(); }
    bool operator==(const SetupAclGrant&) const = default;
};

// A new salt: the Base64 text of the first 12 bytes of the SHA-256 digest
// of a fresh random identifier (16 characters).
std::string newSetupAclSalt();
// The version "0" record of the password under the salt.
std::string setupAclPasswordRecord(const std::string& salt, const std::string& password);
// The text that ties grants to the user running the program: "uid:" and the
// real user id. Stable for the run.
std::string setupAclUserIdentity();
// The token of a grant: nonce, group, then the Base64 text of the first 24
// bytes of SHA-256(nonce ":" group ":" user ":" record).
std::string setupAclGrantToken(const std::string& nonce, const std::string& group, const std::string& user,
                               const std::string& record);

// The process-wide grant list: appends the grant unless its token is empty
// or an equal grant is listed already. Thread-safe.
void addGrant(const SetupAclGrant& grant);
// A copy of the list, in the order the grants were added.
std::vector<SetupAclGrant> setupAclGrants();

// One group of an access list.
class SetupAclGroup : public vorn::RCObject {
public:
    explicit SetupAclGroup(const Corvane5::Item& item);

    const vorn::String& name() const { return m_name; }
    bool isAdministrator() const { return m_isAdministrator; }
    bool isEveryone() const { return m_isEveryone; }
    bool isSpecial() const { return m_isAdministrator || m_isEveryone; }
    const Corvane5::Item& item() const { return m_item; }

    // The administrator group holds every right; another group the rights
    // whose item exists, is attached and is granted.
    bool hasRight(const std::string& right) const;
    // Grants or withdraws a right (its item is made when missing). Throws
    // vorn::Exception "Invalid operation" on the administrator group, whose
    // rights are all of them, and on a group without an item.
    void setRight(const std::string& right, bool granted);
    bool isEnabled() const;
    // Ordinary groups only; otherwise vorn::Exception "Invalid operation".
    void setEnabled(bool on);
    void rename(const vorn::String& name);
    // Stores a new record (with a fresh salt) for the password. Throws
    // vorn::Exception "Invalid operation" on a group without an item.
    void setPassword(const std::string& password);
    // The group's current password record; empty without an item.
    std::string passwordRecord() const;
    // Whether the password rebuilds the stored record exactly; a malformed
    // record or one of another version never matches.
    bool checkPassword(const std::string& password) const;

private:
    void requireEditable() const;

    vorn::String m_name;
    bool m_isAdministrator = false;
    bool m_isEveryone = false;
    Corvane5::Item m_item;
};

using SetupAclGroupPtr = vorn::RCPtr<SetupAclGroup>;

// How the group list shows and edits groups: the name as text; the special
// groups are not editable; role 9 is the enabled flag.
struct SetupAclGroupTraits : vorn::FieldTraits<SetupAclGroupTraits, SetupAclGroupPtr> {
    SetupAclGroupTraits();
    vorn::String getDisplayText(const SetupAclGroupPtr& group, int) const;
};

using SetupAclGroupModel = vorn::DequeModel<SetupAclGroupPtr, SetupAclGroupTraits>;

// The access list of one document.
class SetupAcl {
public:
    // Loads the document's access list, or makes a new one (with the
    // groups "Administrator" and "Everyone") when there is none or it is
    // detached. A loaded list missing either special group gets it appended.
    explicit SetupAcl(const Corvane5::Item& root);

    const Corvane5::Item& item() const { return m_item; }
    SetupAclGroupModel& groups() { return m_groups; }
    const SetupAclGroupModel& groups() const { return m_groups; }

    SetupAclGroupPtr createGroup(const vorn::String& name);
    // The first group of that exact name, or null.
    SetupAclGroupPtr findGroup(const vorn::String& name) const;

    // True while value 8032 reads 0 (missing or of another width counts 0):
    // only then do passwords, grants and the "Everyone" rights count.
    bool lookupsEnabled() const;
    bool everyoneHasRight(const std::string& right) const;
    // A grant for the first group the password opens, or an empty one.
    SetupAclGrant unlock(const std::string& password) const;
    // The first group whose current record the grant's token was made for,
    // whatever its name; null when none.
    SetupAclGroupPtr groupOfGrant(const SetupAclGrant& grant) const;

private:
    Corvane5::Item m_item;
    SetupAclGroupModel m_groups;
};

// What the log file, the STF data source and the logger code ask a
// protected document. A document without an access list answers every
// rights question with true and unlocks nothing.
class SetupAclInterface {
public:
    virtual ~SetupAclInterface();
    virtual bool isProtected() const = 0;
    virtual bool everyoneHasRight(const std::string& right) const = 0;
    virtual SetupAclGrant unlock(const std::string& password) const = 0;
    virtual bool grantHasRight(const std::string& right, const SetupAclGrant& grant) const = 0;
    virtual bool grantIsAdministrator(const SetupAclGrant& grant) const = 0;
    // Decided by the first grant of the process-wide list that proves a
    // group of this document.
    virtual bool isAdministrator() const = 0;
    // "Everyone" holds the right, or a grant of the process-wide list
    // proves a group that does.
    virtual bool hasRight(const std::string& right) const = 0;
    virtual void removeAcl() = 0;
    virtual void copyAclFrom(const Corvane5::Session& other) = 0;
    virtual void copyAclTo(Corvane5::Session& other) const = 0;
    virtual bool sameAcl(const Corvane5::Session& other) const = 0;

    // The names the logger set-ups use for the same questions.
    SetupAclGrant credentialForPassword(const std::string& password) const { return unlock(password); }
    bool credentialGrants(const std::string& right, const SetupAclGrant& grant) const {
        return grantHasRight(right, grant);
    }
    bool credentialIsAdministrator(const SetupAclGrant& grant) const { return grantIsAdministrator(grant); }
    bool isAdministratorUnlocked() const { return isAdministrator(); }
    void removeAccessList() { removeAcl(); }
    void copyAccessListFrom(const Corvane5::Session& other) { copyAclFrom(other); }
    void copyAccessListTo(Corvane5::Session& other) const { copyAclTo(other); }
    bool sameAccessList(const Corvane5::Session& other) const { return sameAcl(other); }
};

inline const char* rightExtractSetup() { return kRightExtractSetup; }
inline const char* rightViewLog() { return kRightViewLog; }

// The access interface of a document held in a store session; the STF file
// and the protected logger session delegate to it.
class SessionSetupAcl : public SetupAclInterface {
public:
    // Loads the list when the document carries one. The session must
    // outlive this object.
    explicit SessionSetupAcl(Corvane5::Session& session);
    ~SessionSetupAcl() override;

    // Reloads after the session opened another document.
    void reload();
    // Makes an access list on an unprotected document.
    SetupAcl& protect();
    // Null for an unprotected document.
    SetupAcl* acl() const { return m_acl.get(); }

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
    Corvane5::Session& m_session;
    std::unique_ptr<SetupAcl> m_acl;
};

// The first live access-list item under a document's root; null when none.
Corvane5::Item liveAccessListItem(const Corvane5::Item& root);

}  // namespace yev
