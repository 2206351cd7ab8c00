#pragma once
// How ECU objects are named in archives: the three texts that identify an
// object (name, kind name, uuid), the process-wide table of kinds by which
// an archived object is found again or made anew, and the archive forms of
// an object reference and of a user object of any kind.
//
// The table starts with the kinds of the definition ("Option",
// "Enumeration", "Table", "Map", "LogMap", "Parameter", "ParameterTable",
// "UserScalar", and "LogMapTarget", a log map's target found by its log
// map's names), each found by name in the session's definition; the kinds
// of user objects add what makes, archives and finds them by uuid. GUI
// thread only, like the sessions the lookups run on.

#include "framework/core/ArchiveTracked.h"
#include "framework/core/String.h"

#include <functional>
#include <typeinfo>

class ObjectModelSession;

namespace vorn {
class Archive;
}
namespace vorncom {
class MetaObject;
}

struct MetaObjectDescription {
    vorn::String name;
    vorn::String type;
    vorn::String uuid;

    MetaObjectDescription() = default;
    MetaObjectDescription(vorn::String name, vorn::String type, vorn::String uuid = vorn::String())
        : name(std::move(name)), type(std::move(type)), uuid(std::move(uuid)) {}

    // Name, kind name and uuid of the object; all empty for null.
    void assign(const vorncom::MetaObject* object);
    // The attributes "name", "type" and "uuid" (the uuid written only when
    // not empty).
    void serialize(vorn::Archive& archive);
    bool operator==(const MetaObjectDescription&) const = default;
};

// The uuid text of an object: a log map's own uuid, else empty.
vorn::String objectUuid(const vorncom::MetaObject& object);

struct ObjectKind {
    vorn::String name;
    std::function<vorncom::MetaObject*(ObjectModelSession&, const vorn::String&)> findByName;
    // Given the archive's session (may be null).
    std::function<vorncom::MetaObject*(ObjectModelSession*)> create;
    std::function<void(vorn::Archive&, vorncom::MetaObject&)> archive;
    std::function<vorncom::MetaObject*(ObjectModelSession&, const vorn::String&)> findByUuid;
};

// Records the class under the kind name with its find-by-name operation;
// the class's earlier record (if any) is replaced.
void registerKind(const std::type_info& type, const vorn::String& name,
                  std::function<vorncom::MetaObject*(ObjectModelSession&, const vorn::String&)> findByName);
// Records a kind of user object with all four operations.
void registerKind(const std::type_info& type, ObjectKind kind);
// The record of the object's exact class, or of a kind name (any case);
// null when none.
const ObjectKind* kindOf(const vorncom::MetaObject& object);
const ObjectKind* kindNamed(const vorn::String& name);
// The kind name of the object's exact class, or the empty text.
vorn::String kindName(const vorncom::MetaObject& object);

vorncom::MetaObject* findObjectByName(ObjectModelSession& session, const vorn::String& name,
                                      const vorn::String& kind);
vorncom::MetaObject* findObjectByUuid(ObjectModelSession& session, const vorn::String& uuid,
                                      const vorn::String& kind);
// By uuid when it is not empty, then by name when that is not empty.
vorncom::MetaObject* resolveDescription(ObjectModelSession& session, const MetaObjectDescription& description);

// Publishes the session as the archive's context while it lives, so that
// object references read inside find their objects; the definition's
// dynamic names are off meanwhile (references carry the stored names).
class ObjectModelArchiveScope : public vorn::ArchiveContextScope {
public:
    ObjectModelArchiveScope(vorn::Archive& archive, ObjectModelSession* session);
    ~ObjectModelArchiveScope();

private:
    vorn::ArchiveTracking::Context m_context;
    vorn::GuardedPtr<vorn::GuardedObject> m_definition;
    bool m_restoreNames = false;
};

// The session an archive carries as its context, or null.
ObjectModelSession* archiveSession(const vorn::Archive& archive);

// An element "object" with "name", "type" and "uuid" (when not empty);
// nothing for null. Loading needs the archive's session (vorn::Exception
// "Bad Session" without one); an object that cannot be found is reported
// through the archive's warnings and reads as null.
void archiveObjectReference(vorn::Archive& archive, vorncom::MetaObject*& object);
// The attribute "class" and the kind's own content. Writing an object of a
// class without a kind throws vorn::ArchiveException "Unrecognized type when
// writing, '%1'"; reading an unknown class, or one that cannot be made,
// gives null.
void archivePolymorphic(vorn::Archive& archive, vorncom::MetaObject*& object);
