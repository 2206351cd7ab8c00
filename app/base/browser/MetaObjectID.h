#pragma once
// A reference to an ECU object of one kind as properties keep it: the key
// that names the object (name, kind name, uuid), the object once found, and
// whether the lookup was made since the key was last set or read. A read
// reference must be resolved against a definition before it can tell
// whether its object is missing. Also the data block that the reference
// properties of one model manager share.

#include "app/base/browser/MetaObjectListModel.h"
#include "app/base/browser/ObjectKinds.h"
#include "framework/core/Archive.h"
#include "framework/core/GuardedPtr.h"

#include <stdexcept>

template <class T>
class TMetaObjectID {
public:
    TMetaObjectID() = default;
    explicit TMetaObjectID(T* object) : m_object(object), m_resolved(true) { m_key.assign(object); }

    const MetaObjectDescription& key() const { return m_key; }
    T* object() const { return m_object; }
    bool isResolved() const { return m_resolved; }

    // Takes the object's key; null clears it. Resolved either way.
    void set(T* object) {
        m_object = object;
        m_key.assign(object);
        m_resolved = true;
    }

    // False when nothing is referenced; otherwise whether the lookup found
    // nothing. Throws std::runtime_error before the first lookup.
    bool isMissing() const {
        if (m_key.name.IsEmpty()) return false;
        if (!m_resolved) throw std::runtime_error("TMetaObjectID::isMissing() called before resolve()");
        return m_object == nullptr;
    }

    // Takes a key without an object: not resolved until resolve().
    void setKey(const MetaObjectDescription& key) {
        m_key = key;
        m_object = nullptr;
        m_resolved = false;
    }

    // Looks the key's name up among the definition's objects of kind T.
    void resolve(vorncom::Vyn* definition) {
        m_resolved = true;
        m_object = nullptr;
        if (!definition || m_key.name.IsEmpty()) return;
        if (vorncom::EcuItemCollection* list = definition->listOfKind(VynObjectKind<T>::kind))
            m_object = dynamic_cast<T*>(list->find(m_key.name));
    }

    // "name" and "uuid" (written only when not empty); a read reference is
    // not resolved and holds no object.
    void serialize(vorn::Archive& archive) {
        vorn::archiveStringAttribute(archive, L"name", m_key.name);
        if (archive.isLoading() || !m_key.uuid.IsEmpty()) vorn::archiveStringAttribute(archive, L"uuid", m_key.uuid);
        if (archive.isLoading()) {
            m_object = nullptr;
            m_resolved = false;
        }
    }

    bool operator==(const TMetaObjectID& other) const { return m_key == other.m_key; }

private:
    MetaObjectDescription m_key;
    T* m_object = nullptr;
    bool m_resolved = false;
};

// What the reference properties of one kind share per model manager: the
// owner's context and the list model their editors pick from.
class MetaObjectIDPolicyData : public vorn::RCObject {
public:
    MetaObjectIDPolicyData(vorn::GuardedObject* context, AbstractMetaObjectListModel* list)
        : context(context), list(list) {}

    vorn::GuardedPtr<vorn::GuardedObject> context;
    vorn::RefCountedGuardedPtr<AbstractMetaObjectListModel> list;
};
