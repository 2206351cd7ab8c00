#include "logdata/formats/SetupAcl.h"

#include "ecu/session/base/StfIds.h"
#include "framework/core/Exception.h"
#include "framework/core/Variant.h"
#include "framework/platform/EffectiveUser.h"
#include "framework/services/crypto/Digests.h"
#include "framework/services/system/Uuid.h"
#include "framework/services/text/Base64.h"

#include <algorithm>
#include <mutex>


namespace yev {

namespace ids = vorncom::stf;
using vorn::String;

namespace {

// Overwrites a text that held a password before its memory is given back.
void wipe(std::string& text) {
    volatile char* bytes = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
    text.clear();
}

std::string digestText(const std::string& message, std::size_t bytes) {
    uint8_t digest[vorn::kSha256Size];
    vorn::sha256(message.data(), message.size(), digest);
    return vorn::base64Encode(digest, bytes);
}

std::mutex& grantMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<SetupAclGrant>& grantList() {
    static std::vector<SetupAclGrant> grants;
    return grants;
}

String fromUtf8Text(const std::string& text) { return String(wxString::FromUTF8(text.data(), text.size())); }

std::string toUtf8Text(const String& text) {
    const wxScopedCharBuffer bytes = text.utf8_str();
    return std::string(bytes.data(), bytes.length());
}

[[noreturn]] void invalidOperation() { throw vorn::Exception(String("Invalid operation")); }

}  // namespace

std::string newSetupAclSalt() {
    vorn::Uuid id(vorn::Uuid::Create);
    uint8_t digest[vorn::kSha256Size];
    vorn::sha256(id.bytes(), 16, digest);
    return vorn::base64Encode(digest, 12);
}

std::string setupAclPasswordRecord(const std::string& salt, const std::string& password) {
    std::string message = salt + ":" + password;
    std::string record = "0$" + salt + "$" + digestText(message, 24);
    wipe(message);
    return record;
}

std::string setupAclUserIdentity() {
    // The real user id cannot fail to be read, unlike a Windows token, so
    // there is no fallback identity.
    static const std::string identity = "uid:" + std::to_string(static_cast<unsigned long>(vorn::platform::realUserId()));
    return identity;
}

std::string setupAclGrantToken(const std::string& nonce, const std::string& group, const std::string& user,
                               const std::string& record) {
    return nonce + group + digestText(nonce + ":" + group + ":" + user + ":" + record, 24);
}

void addGrant(const SetupAclGrant& grant) {
    if (grant.token.empty()) return;
    std::lock_guard<std::mutex> hold(grantMutex());
    std::vector<SetupAclGrant>& grants = grantList();
    if (std::find(grants.begin(), grants.end(), grant) == grants.end()) grants.push_back(grant);
}

std::vector<SetupAclGrant> setupAclGrants() {
    std::lock_guard<std::mutex> hold(grantMutex());
    return grantList();
}

// ---- groups ----

SetupAclGroup::SetupAclGroup(const Corvane5::Item& item) : m_item(item) {
    if (m_item) m_name = m_item.getUtf16(ids::VID_NAME);
    m_isAdministrator = m_name == String(kAdministratorGroup);
    m_isEveryone = m_name == String(kEveryoneGroup);
}

bool SetupAclGroup::hasRight(const std::string& right) const {
    if (!m_item) return false;
    if (m_isAdministrator) return true;
    const Corvane5::Item entry = m_item.findChild(ids::TID_ACCESS_RIGHT, ids::VID_NAME, fromUtf8Text(right));
    if (!entry || entry.isDetached()) return false;
    uint8_t granted = 0;
    return entry.getByte(ids::VID_ENABLED, &granted) && granted != 0;
}

void SetupAclGroup::setRight(const std::string& right, bool granted) {
    if (!m_item || m_isAdministrator) invalidOperation();
    const String name = fromUtf8Text(right);
    Corvane5::Item entry = m_item.findChild(ids::TID_ACCESS_RIGHT, ids::VID_NAME, name);
    if (!entry) {
        entry = m_item.appendChild(ids::TID_ACCESS_RIGHT);
        if (!entry || entry.setUtf16(ids::VID_NAME, name) != 0)
            throw vorn::Exception(String("Could not store the right ") + name);
    }
    entry.setValue<uint8_t>(ids::VID_ENABLED, granted ? 1 : 0);
}

bool SetupAclGroup::isEnabled() const {
    if (!m_item) return false;
    uint8_t on = 1;
    if (!m_item.getByte(ids::VID_ENABLED, &on)) return true;
    return on != 0;
}

void SetupAclGroup::requireEditable() const {
    if (!m_item || isSpecial()) invalidOperation();
}

void SetupAclGroup::setEnabled(bool on) {
    requireEditable();
    m_item.setValue<uint8_t>(ids::VID_ENABLED, on ? 1 : 0);
}

void SetupAclGroup::rename(const String& name) {
    requireEditable();
    m_item.setUtf16(ids::VID_NAME, name);
    m_name = name;
    m_isAdministrator = m_name == String(kAdministratorGroup);
    m_isEveryone = m_name == String(kEveryoneGroup);
}

void SetupAclGroup::setPassword(const std::string& password) {
    if (!m_item) invalidOperation();
    m_item.setUtf8(ids::VID_PASSWORD_RECORD, setupAclPasswordRecord(newSetupAclSalt(), password));
}

std::string SetupAclGroup::passwordRecord() const {
    return m_item ? m_item.getUtf8(ids::VID_PASSWORD_RECORD) : std::string();
}

bool SetupAclGroup::checkPassword(const std::string& password) const {
    const std::string record = passwordRecord();
    if (record.empty()) return false;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= record.size()) {
        std::size_t end = record.find('$', start);
        if (end == std::string::npos) end = record.size();
        if (end > start) parts.push_back(record.substr(start, end - start));
        start = end + 1;
    }
    if (parts.size() < 3 || parts[0] != "0") return false;
    return setupAclPasswordRecord(parts[1], password) == record;
}

// ---- the group model ----

SetupAclGroupTraits::SetupAclGroupTraits() {
    Column& column = addColumn(String("Group"));
    column.displayTextFunction = [](const SetupAclGroupPtr& group) { return group ? group->name() : String(); };
    column.flagsFunction = [](const SetupAclGroupPtr& group) -> uint32_t {
        if (group && group->isSpecial()) return vorn::ItemSelectable | vorn::ItemEnabled;
        return vorn::ItemSelectable | vorn::ItemEditable | vorn::ItemEnabled;
    };
    column.dataFunction = [](const SetupAclGroupPtr& group, const vorn::ModelIndex&, int role) {
        if (role == vorn::CheckStateRole && group) return vorn::Variant(group->isEnabled());
        return vorn::Variant();
    };
    column.setDataFunction = [](SetupAclGroupPtr& group, const vorn::ModelIndex&, int role,
                                const vorn::Variant& value) {
        if (!group || group->isSpecial() || !group->item()) return false;
        if (role == vorn::CheckStateRole) {
            bool ok = false;
            const bool on = value.toBool(&ok);
            if (!ok) return false;
            group->setEnabled(on);
            return true;
        }
        if (role == vorn::DisplayRole || role == vorn::ValueRole) {
            bool ok = false;
            const String name = value.toString(&ok);
            if (!ok || name.empty()) return false;
            group->rename(name);
            return true;
        }
        return false;
    };
}

String SetupAclGroupTraits::getDisplayText(const SetupAclGroupPtr& group, int) const {
    return group ? group->name() : String();
}

// ---- the access list ----

Corvane5::Item liveAccessListItem(const Corvane5::Item& root) {
    if (!root) return Corvane5::Item();
    Corvane5::Item item = root.firstChild(ids::TID_ACCESS);
    if (!item || item.isDetached()) return Corvane5::Item();
    return item;
}

SetupAcl::SetupAcl(const Corvane5::Item& root) {
    m_item = liveAccessListItem(root);
    if (!m_item) {
        m_item = root.appendChild(ids::TID_ACCESS);
        if (!m_item) throw vorn::Exception(String("Could not create the access list"));
        m_item.setValue<uint16_t>(ids::VID_ACCESS_REVISION, 0);
        m_item.setValue<uint16_t>(ids::VID_ACCESS_LOCKED, 0);
        createGroup(String(kAdministratorGroup));
        createGroup(String(kEveryoneGroup));
        return;
    }
    for (const Corvane5::Item& child : m_item.children(ids::TID_ACCESS_GROUP))
        m_groups.items.push_back(SetupAclGroupPtr(new SetupAclGroup(child)));
    bool administrator = false, everyone = false;
    for (const SetupAclGroupPtr& group : m_groups.items) {
        administrator = administrator || group->isAdministrator();
        everyone = everyone || group->isEveryone();
    }
    if (!administrator) createGroup(String(kAdministratorGroup));
    if (!everyone) createGroup(String(kEveryoneGroup));
}

SetupAclGroupPtr SetupAcl::createGroup(const String& name) {
    Corvane5::Item item = m_item.appendChild(ids::TID_ACCESS_GROUP);
    if (!item || item.setUtf16(ids::VID_NAME, name) != 0)
        throw vorn::Exception(String("Could not create the access group ") + name);
    item.setValue<uint8_t>(ids::VID_ENABLED, 1);
    SetupAclGroupPtr group(new SetupAclGroup(item));
    m_groups.insert(m_groups.count(), group);
    return group;
}

SetupAclGroupPtr SetupAcl::findGroup(const String& name) const {
    for (const SetupAclGroupPtr& group : m_groups.items)
        if (group->name() == name) return group;
    return SetupAclGroupPtr();
}

bool SetupAcl::lookupsEnabled() const { return m_item.getValue<uint16_t>(ids::VID_ACCESS_LOCKED, 0) == 0; }

bool SetupAcl::everyoneHasRight(const std::string& right) const {
    if (!lookupsEnabled()) return false;
    for (const SetupAclGroupPtr& group : m_groups.items)
        if (group->isEveryone()) return group->hasRight(right);
    return false;
}

SetupAclGrant SetupAcl::unlock(const std::string& password) const {
    if (!lookupsEnabled()) return SetupAclGrant();
    for (const SetupAclGroupPtr& group : m_groups.items) {
        if (!group->checkPassword(password)) continue;
        SetupAclGrant grant;
        grant.nonce = newSetupAclSalt();
        grant.group = toUtf8Text(group->name());
        grant.token = setupAclGrantToken(grant.nonce, grant.group, setupAclUserIdentity(), group->passwordRecord());
        return grant;
    }
    return SetupAclGrant();
}

SetupAclGroupPtr SetupAcl::groupOfGrant(const SetupAclGrant& grant) const {
    if (grant.empty() || !lookupsEnabled()) return SetupAclGroupPtr();
    const std::string user = setupAclUserIdentity();
    for (const SetupAclGroupPtr& group : m_groups.items) {
        if (!group->item()) continue;
        if (setupAclGrantToken(grant.nonce, grant.group, user, group->passwordRecord()) == grant.token) return group;
    }
    return SetupAclGroupPtr();
}

// ---- the document's interface ----

SetupAclInterface::~SetupAclInterface() = default;

SessionSetupAcl::SessionSetupAcl(Corvane5::Session& session) : m_session(session) { reload(); }

SessionSetupAcl::~SessionSetupAcl() = default;

void SessionSetupAcl::reload() {
    m_acl.reset();
    const Corvane5::Item root = m_session.root();
    if (liveAccessListItem(root)) m_acl = std::make_unique<SetupAcl>(root);
}

SetupAcl& SessionSetupAcl::protect() {
    if (!m_acl) m_acl = std::make_unique<SetupAcl>(m_session.root());
    return *m_acl;
}

bool SessionSetupAcl::isProtected() const { return m_acl != nullptr; }

bool SessionSetupAcl::everyoneHasRight(const std::string& right) const {
    return !m_acl || m_acl->everyoneHasRight(right);
}

SetupAclGrant SessionSetupAcl::unlock(const std::string& password) const {
    return m_acl ? m_acl->unlock(password) : SetupAclGrant();
}

bool SessionSetupAcl::grantHasRight(const std::string& right, const SetupAclGrant& grant) const {
    if (!m_acl) return true;
    const SetupAclGroupPtr group = m_acl->groupOfGrant(grant);
    return group && group->hasRight(right);
}

bool SessionSetupAcl::grantIsAdministrator(const SetupAclGrant& grant) const {
    if (!m_acl) return true;
    const SetupAclGroupPtr group = m_acl->groupOfGrant(grant);
    return group && group->isAdministrator();
}

bool SessionSetupAcl::isAdministrator() const {
    if (!m_acl) return true;
    std::lock_guard<std::mutex> hold(grantMutex());
    for (const SetupAclGrant& grant : grantList())
        if (const SetupAclGroupPtr group = m_acl->groupOfGrant(grant)) return group->isAdministrator();
    return false;
}

bool SessionSetupAcl::hasRight(const std::string& right) const {
    if (!m_acl) return true;
    std::lock_guard<std::mutex> hold(grantMutex());
    if (m_acl->everyoneHasRight(right)) return true;
    for (const SetupAclGrant& grant : grantList()) {
        const SetupAclGroupPtr group = m_acl->groupOfGrant(grant);
        if (group && group->hasRight(right)) return true;
    }
    return false;
}

void SessionSetupAcl::removeAcl() {
    m_acl.reset();
    if (const Corvane5::Item root = m_session.root()) root.deleteChildren(ids::TID_ACCESS);
}

void SessionSetupAcl::copyAclFrom(const Corvane5::Session& other) {
    m_acl.reset();
    const Corvane5::Item root = m_session.root();
    // Every list goes, not only the live one: the copy must be the list a
    // later load finds first.
    root.deleteChildren(ids::TID_ACCESS);
    const Corvane5::Item source = liveAccessListItem(other.root());
    if (!source) return;
    if (!source.copyInto(root)) throw vorn::Exception(String("Could not copy the access list"));
    m_acl = std::make_unique<SetupAcl>(root);
}

void SessionSetupAcl::copyAclTo(Corvane5::Session& other) const {
    const Corvane5::Item target = other.root();
    target.deleteChildren(ids::TID_ACCESS);
    const Corvane5::Item own = liveAccessListItem(m_session.root());
    if (own && !own.copyInto(target)) throw vorn::Exception(String("Could not copy the access list"));
}

bool SessionSetupAcl::sameAcl(const Corvane5::Session& other) const {
    const Corvane5::Item own = liveAccessListItem(m_session.root());
    const Corvane5::Item theirs = liveAccessListItem(other.root());
    return own && theirs && own.equalsDeep(theirs);
}

}  // namespace yev
