/*
 * Implements a log map whose links live as indices in the base class, with object references
 * layered on top. Setters store a reference and write its object's index; getters compare the
 * reference with what the link gives now and replace it if they differ. Code that changes an index
 * directly is therefore picked up at the next get. The kind registered at the end lets archives
 * make such maps and find them among the model manager's user objects.
 */
#include "app/base/browser/UserLogMap.h"

#include "app/base/browser/ModelManager.h"
#include "app/base/browser/ObjectModelSession.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Translator.h"

namespace {

vorncom::Vyn* definitionOf(ObjectModelSession* session) {
    vorncom::Ecu* ecu = session ? session->ecu() : nullptr;
    return ecu ? ecu->vyn() : nullptr;
}

template <class T>
void refresh(TMetaObjectID<T>& id, vorncom::MetaObject* current) {
    // A null link, or an object of another type, becomes null here. An unresolved reference is set
    // again even when both sides are null, since equal pointers alone do not end the call.
    T* typed = dynamic_cast<T*>(current);
    if (typed == id.object() && id.isResolved()) return;
    id.set(typed);
}

// Gives -1 for null and for an object that is no definition item. channelAt turns negative indices
// back into null, so an empty filter reference survives the round trip.
int indexOfObject(const vorncom::MetaObject* object) {
    auto* item = object ? const_cast<vorncom::MetaObject*>(object)->asVynItem() : nullptr;
    return item ? item->vynIndex() : -1;
}

}  // namespace

// Runs while the constructor is still preparing its base class, so it works from the session
// alone. With "LogMap 1" and "LogMap 3" taken it gives "LogMap 2"; without a manager it gives
// number 1 at once.
vorn::String defaultUserLogMapName(ObjectModelSession* session) {
    ModelManager* manager = session ? session->modelManager() : nullptr;
    const vorn::String prefix = vorn::tr("LogMap ");
    for (unsigned n = 1;; ++n) {
        const vorn::String name = prefix + vorn::String::number(n);
        if (!manager || !manager->findModel(name, typeid(UserLogMap))) return name;
    }
}

UserLogMap::UserLogMap(ObjectModelSession* session)
    : vorncom::LogMap(definitionOf(session), defaultUserLogMapName(session)), m_session(session) {}

vorn::String UserLogMap::text(int kind, vorncom::ICalibration* cal) const {
    if (kind == 2) return vorn::String(L"UserLogMap");
    return vorncom::LogMap::text(kind, cal);
}

void UserLogMap::setName(const vorn::String& name) {
    if (name == plainName()) return;
    vorncom::LogMap::setName(name);
    // Raised after the name is stored, so listeners that read the map see the new one. Setting the
    // same name again returns earlier and raises nothing.
    nameChanged()();
}

bool UserLogMap::equals(const UserLogMap& other) const {
    return settingsEqual(other) && plainName() == other.plainName();
}

vorncom::Parameter* UserLogMap::channelAt(int index) const {
    vorncom::Vyn* definition = vyn();
    return definition && index >= 0 ? definition->channel(index) : nullptr;
}

const TMetaObjectID<vorncom::Map>& UserLogMap::baseMapId() const {
    refresh(m_baseMapId, baseMap());
    return m_baseMapId;
}

void UserLogMap::setBaseMapId(const TMetaObjectID<vorncom::Map>& id) {
    m_baseMapId = id;
    // The index is what the getter goes by, so it must be written together with the reference;
    // otherwise the next baseMapId() would put the old map back.
    baseMapIndex = indexOfObject(id.object());
}

const TMetaObjectID<vorncom::Parameter>& UserLogMap::loggedValueId() const {
    refresh(m_loggedValueId, logParameter());
    return m_loggedValueId;
}

void UserLogMap::setLoggedValueId(const TMetaObjectID<vorncom::Parameter>& id) {
    m_loggedValueId = id;
    logParam = indexOfObject(id.object());
}

const TMetaObjectID<vorncom::Parameter>& UserLogMap::secondaryFilterId() const {
    refresh(m_secondaryFilterId, channelAt(secondaryParam));
    return m_secondaryFilterId;
}

void UserLogMap::setSecondaryFilterId(const TMetaObjectID<vorncom::Parameter>& id) {
    m_secondaryFilterId = id;
    secondaryParam = indexOfObject(id.object());
}

const TMetaObjectID<vorncom::Parameter>& UserLogMap::tertiaryFilterId() const {
    refresh(m_tertiaryFilterId, channelAt(tertiaryParam));
    return m_tertiaryFilterId;
}

void UserLogMap::setTertiaryFilterId(const TMetaObjectID<vorncom::Parameter>& id) {
    m_tertiaryFilterId = id;
    tertiaryParam = indexOfObject(id.object());
}

void registerUserLogMapKind() {
    // The static's initialiser does the registering, so later calls find it done and change
    // nothing.
    static const bool registered = [] {
        // Returns the first user object that is a UserLogMap and passes the test, or null, also
        // when the session has no manager. The lambdas below capture it by copy because they
        // outlive this call.
        auto userObject = [](ObjectModelSession& session, auto matches) -> vorncom::MetaObject* {
            ModelManager* manager = session.modelManager();
            if (!manager) return nullptr;
            std::vector<vorncom::MetaObject*> objects;
            manager->userObjects(objects);
            for (vorncom::MetaObject* o : objects)
                if (auto* map = dynamic_cast<UserLogMap*>(o); map && matches(*map)) return map;
            return nullptr;
        };
        ObjectKind kind;
        kind.name = vorn::String(L"UserLogMap");
        kind.findByName = [userObject](ObjectModelSession& session, const vorn::String& name) {
            return userObject(session, [&](UserLogMap& m) { return m.plainName().CmpNoCase(name) == 0; });
        };
        kind.findByUuid = [userObject](ObjectModelSession& session, const vorn::String& uuid) {
            // An empty uuid must match nothing; otherwise it would find any map whose own uuid is
            // empty.
            return userObject(session, [&](UserLogMap& m) { return !uuid.IsEmpty() && m.uuid() == uuid; });
        };
        // A null session is accepted: the map then has no definition and takes the first default
        // name.
        kind.create = [](ObjectModelSession* session) -> vorncom::MetaObject* { return new UserLogMap(session); };
        kind.archive = [](vorn::Archive& archive, vorncom::MetaObject& object) {
            // The cast is unchecked and relies on this kind being recorded for exactly UserLogMap.
            static_cast<UserLogMap&>(object).serialize(archive);
        };
        registerKind(typeid(UserLogMap), std::move(kind));
        return true;
    }();
    (void)registered;
}
