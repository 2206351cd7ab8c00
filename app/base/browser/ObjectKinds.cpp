/*
 * Keeps a table of object kinds, keyed by class and by name, and uses it to describe objects, find
 * them again and archive them. A reference is saved as name, type and uuid and resolved on loading
 * through the lookup functions of the kind named by the type. An owned object is saved with its
 * class name, then created and filled by its kind's functions. Loading a reference needs the
 * session on the archive's context stack, so an ObjectModelArchiveScope must be open around it.
 * The table is shared by the whole process and changed through registerKind.
 */
#include "app/base/browser/ObjectKinds.h"

#include "app/base/browser/ObjectModelSession.h"
#include "ecu/definition/EcuItemCollection.h"
#include "ecu/definition/Enumeration.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynObjectId.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/LogMap.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

#include <map>
#include <typeindex>

namespace {

// byName leads to a class and byClass to the record, so a lookup by name takes two steps and each
// record is stored once.
struct KindTable {
    std::map<std::type_index, ObjectKind> byClass;
    std::map<vorn::String, std::type_index> byName;  // lower-case names
};

// The definition's object of one kind list with the name (any case, or an
// alias).
std::function<vorncom::MetaObject*(ObjectModelSession&, const vorn::String&)> definitionLookup(int kind) {
    return [kind](ObjectModelSession& session, const vorn::String& name) -> vorncom::MetaObject* {
        // The definition is fetched when the lookup runs, not when it is registered; only the kind
        // number is captured. One table can thus serve any session and survive a change of
        // definition.
        vorncom::Ecu* ecu = session.ecu();
        vorncom::Vyn* definition = ecu ? ecu->vyn() : nullptr;
        if (!definition || name.IsEmpty()) return nullptr;
        vorncom::EcuItemCollection* list = definition->listOfKind(kind);
        return list ? list->find(name) : nullptr;
    };
}

void add(KindTable& table, const std::type_info& type, ObjectKind kind) {
    const std::type_index key(type);
    // Removes the names the class had before. If a class registered as "A" is registered again as
    // "B", "a" goes and only "b" leads to it.
    for (auto it = table.byName.begin(); it != table.byName.end();)
        it = it->second == key ? table.byName.erase(it) : std::next(it);
    table.byName.insert_or_assign(vorn::toLower(kind.name), key);
    // The move comes after kind.name has been read for the other map. An earlier record for the
    // class is replaced whole, functions included.
    table.byClass.insert_or_assign(key, std::move(kind));
}

KindTable& kinds() {
    // Built on first use, so registerKind finds the built-in kinds in place even when called
    // during static initialisation, and a later registration can replace them.
    static KindTable table = [] {
        KindTable t;
        const std::pair<const std::type_info*, std::pair<const wchar_t*, int>> builtIn[] = {
            {&typeid(vorncom::Option), {L"Option", vorncom::kObjOption}},
            {&typeid(vorncom::Enumeration), {L"Enumeration", vorncom::kObjEnumeration}},
            {&typeid(vorncom::Table), {L"Table", vorncom::kObjTable}},
            {&typeid(vorncom::Map), {L"Map", vorncom::kObjMap}},
            {&typeid(vorncom::LogMap), {L"LogMap", vorncom::kObjLogMap}},
            {&typeid(vorncom::Parameter), {L"Parameter", vorncom::kObjChannel}},
            {&typeid(vorncom::ParameterTable), {L"ParameterTable", vorncom::kObjChannelTable}},
            {&typeid(vorncom::UserScalar), {L"UserScalar", vorncom::kObjUserScalar}},
        };
        for (const auto& [type, entry] : builtIn) {
            // Built-in kinds get a name and a name lookup here, but no create or archive function.
            // They can be referred to, while archivePolymorphic yields null when it reads one
            // back, unless a fuller record has been registered.
            ObjectKind kind;
            kind.name = vorn::String(entry.first);
            kind.findByName = definitionLookup(entry.second);
            add(t, *type, std::move(kind));
        }
        // A log map's target has its log map's names and no list of its own.
        ObjectKind target;
        target.name = vorn::String(L"LogMapTarget");
        target.findByName = [logMaps = definitionLookup(vorncom::kObjLogMap)](
                                ObjectModelSession& session, const vorn::String& name) -> vorncom::MetaObject* {
            // Finds the log map by name first and then steps to its target, so a target is
            // resolved by its log map's name.
            vorncom::MetaObject* found = logMaps(session, name);
            vorncom::LogMap* logMap = found ? found->asLogMap() : nullptr;
            return logMap ? logMap->target() : nullptr;
        };
        add(t, typeid(vorncom::LogMapTarget), std::move(target));
        return t;
    }();
    return table;
}

}  // namespace

// ---- descriptions -------------------------------------------------------------------------------

vorn::String objectUuid(const vorncom::MetaObject& object) {
    // The uuid is given only when the object is itself the log map. If asLogMap() returns a
    // different object, the result is empty, so the two are not described by one uuid.
    if (auto* map = const_cast<vorncom::MetaObject&>(object).asLogMap(); map && map == &object) return map->uuid();
    return vorn::String();
}

void MetaObjectDescription::assign(const vorncom::MetaObject* object) {
    // Null resets all the fields, so nothing of an earlier object remains in the description.
    if (!object) {
        *this = MetaObjectDescription();
        return;
    }
    name = object->name();
    type = kindName(*object);
    uuid = objectUuid(*object);
}

void MetaObjectDescription::serialize(vorn::Archive& archive) {
    vorn::archiveStringAttribute(archive, L"name", name);
    vorn::archiveStringAttribute(archive, L"type", type);
    // An empty uuid is left out of the archive, but loading always asks for it.
    if (archive.isLoading() || !uuid.IsEmpty()) vorn::archiveStringAttribute(archive, L"uuid", uuid);
}

// ---- the kind table -------------------------------------------------------------------------------

void registerKind(const std::type_info& type, const vorn::String& name,
                  std::function<vorncom::MetaObject*(ObjectModelSession&, const vorn::String&)> findByName) {
    // This form sets no create, archive or uuid function, so objects of the kind are found by name
    // alone.
    ObjectKind kind;
    kind.name = name;
    kind.findByName = std::move(findByName);
    add(kinds(), type, std::move(kind));
}

void registerKind(const std::type_info& type, ObjectKind kind) { add(kinds(), type, std::move(kind)); }

const ObjectKind* kindOf(const vorncom::MetaObject& object) {
    const KindTable& table = kinds();
    // typeid gives the object's actual class, and the match is exact: an object of a class derived
    // from a registered one has no kind until its own class is registered.
    auto it = table.byClass.find(std::type_index(typeid(object)));
    // The pointer leads into a std::map node, which stays put when other kinds are added.
    // Registering the same class again overwrites the record behind it.
    return it == table.byClass.end() ? nullptr : &it->second;
}

const ObjectKind* kindNamed(const vorn::String& name) {
    const KindTable& table = kinds();
    auto it = table.byName.find(vorn::toLower(name));
    if (it == table.byName.end()) return nullptr;
    auto found = table.byClass.find(it->second);
    return found == table.byClass.end() ? nullptr : &found->second;
}

vorn::String kindName(const vorncom::MetaObject& object) {
    const ObjectKind* kind = kindOf(object);
    return kind ? kind->name : vorn::String();
}

vorncom::MetaObject* findObjectByName(ObjectModelSession& session, const vorn::String& name,
                                      const vorn::String& kind) {
    const ObjectKind* record = kindNamed(kind);
    return record && record->findByName ? record->findByName(session, name) : nullptr;
}

vorncom::MetaObject* findObjectByUuid(ObjectModelSession& session, const vorn::String& uuid,
                                      const vorn::String& kind) {
    const ObjectKind* record = kindNamed(kind);
    // A kind without a uuid lookup gives null here, which lets resolveDescription go on to the
    // name.
    return record && record->findByUuid ? record->findByUuid(session, uuid) : nullptr;
}

vorncom::MetaObject* resolveDescription(ObjectModelSession& session, const MetaObjectDescription& description) {
    vorncom::MetaObject* found = nullptr;
    // The uuid is tried first, so an object that was renamed since the save is still found; the
    // name serves when there is no uuid or it leads nowhere.
    if (!description.uuid.IsEmpty()) found = findObjectByUuid(session, description.uuid, description.type);
    if (!found && !description.name.IsEmpty()) found = findObjectByName(session, description.name, description.type);
    return found;
}

// ---- archive forms ----------------------------------------------------------------------------------

ObjectModelArchiveScope::ObjectModelArchiveScope(vorn::Archive& archive, ObjectModelSession* session)
    : vorn::ArchiveContextScope(archive) {
    vorncom::Ecu* ecu = session ? session->ecu() : nullptr;
    // Dynamic names are off while the scope lives. Only the scope that switched them off switches
    // them back: a nested one finds them already off, leaves m_restoreNames unset and so can't
    // turn them on too early.
    if (vorncom::Vyn* definition = ecu ? ecu->vyn() : nullptr; definition && definition->dynamicNames()) {
        definition->setDynamicNames(false);
        // Held through a guarded pointer because the definition may be destroyed before the scope
        // ends; the destructor then finds null and restores nothing.
        m_definition = vorn::GuardedPtr<vorn::GuardedObject>(definition);
        m_restoreNames = true;
    }
    m_context.object = dynamic_cast<vorn::GuardedObject*>(session);
    m_tracking->pushContext(m_context);
}

ObjectModelArchiveScope::~ObjectModelArchiveScope() {
    popIfNewest(m_context);
    if (m_restoreNames)
        if (auto* definition = static_cast<vorncom::Vyn*>(m_definition.get())) definition->setDynamicNames(true);
}

ObjectModelSession* archiveSession(const vorn::Archive& archive) {
    return vorn::findContext<ObjectModelSession>(archive);
}

void archiveObjectReference(vorn::Archive& archive, vorncom::MetaObject*& object) {
    if (!archive.isLoading()) {
        // Null writes no element at all, and loading reads a missing "object" element back as
        // null.
        if (!object) return;
        MetaObjectDescription description;
        description.assign(object);
        vorn::ArchiveElement element(archive, L"object");
        description.serialize(archive);
        return;
    }
    ObjectModelSession* session = archiveSession(archive);
    // Thrown before the caller's pointer is touched; from the next line on, the pointer is null
    // unless the object is found.
    if (!session) throw vorn::Exception(vorn::String(L"Bad Session"));
    object = nullptr;
    MetaObjectDescription description;
    {
        vorn::ArchiveElement element(archive, L"object");
        if (!element) return;
        description.serialize(archive);
    }
    object = resolveDescription(*session, description);
    // A description without a name stays null silently, since a warning would have nothing to
    // show.
    if (!object && !description.name.IsEmpty())
        archive.reportWarning(vorn::tr("Could not find object '%1' of type '%2'").arg(description.name).arg(description.type));
}

void archivePolymorphic(vorn::Archive& archive, vorncom::MetaObject*& object) {
    if (!archive.isLoading()) {
        if (!object) return;
        const ObjectKind* kind = kindOf(*object);
        // Writing an unregistered class fails at once, whereas reading an unknown class name below
        // just leaves null.
        if (!kind)
            throw vorn::ArchiveException(
                vorn::tr("Unrecognized type when writing, '%1'").arg(vorn::String(typeid(*object).name())));
        vorn::String name = kind->name;
        vorn::archiveStringAttribute(archive, L"class", name);
        if (kind->archive) kind->archive(archive, *object);
        return;
    }
    object = nullptr;
    vorn::String name;
    vorn::archiveStringAttribute(archive, L"class", name);
    const ObjectKind* kind = kindNamed(name);
    // Both functions are needed to read an object: one to make it, one to fill it. Nothing is
    // created when either is missing.
    if (!kind || !kind->create || !kind->archive) return;
    vorncom::MetaObject* made = kind->create(archiveSession(archive));
    if (!made) return;
    try {
        kind->archive(archive, *made);
    } catch (...) {  // rethrown once the half-read object is gone
        // The caller's pointer is set only after a complete read, so on failure this is the one
        // place that can free the object. On success the caller owns it.
        delete made;
        throw;
    }
    object = made;
}
