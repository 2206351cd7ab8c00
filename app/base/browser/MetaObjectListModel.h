#pragma once
// Lists of ECU objects to pick from: one row per visible object of one kind
// of the loaded definition (a first row for no object unless switched off),
// the list of the session's user objects, and a model that joins several
// lists into one. Hidden objects have no row of their own; asked for, they
// answer the no-object row. Names compare without regard to case, aliases
// included. List models never own the objects they list.
//
// GUI thread only.

#include "app/base/browser/ObjectKinds.h"
#include "ecu/definition/EcuItemCollection.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/TypeDisplayName.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynItem.h"
#include "ecu/definition/VynObjectId.h"
#include "ecu/session/LogMap.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Model.h"

#include <vector>

class AbstractMetaObjectListModel : public vorn::Model {
public:
    ~AbstractMetaObjectListModel() override;

    virtual vorncom::MetaObject* objectByName(const vorn::String& text) const = 0;
    virtual vorn::GuardedObject* source() const = 0;
    virtual vorncom::MetaObject* objectAt(int index) const = 0;
    virtual int objectCount() const = 0;
    virtual int indexOfName(const vorn::String& text) const = 0;
    virtual int indexOf(const vorncom::MetaObject* object) const = 0;

    // The row of the object (the no-object row for a hidden one); the
    // invalid index for an object the list does not hold.
    vorn::ModelIndex modelIndexOf(const vorncom::MetaObject* object) const;
    vorncom::MetaObject* objectFor(const vorn::ModelIndex& index) const;
    // -1 for the no-object row.
    int objectIndexOf(const vorn::ModelIndex& index) const;

    bool hasNoneRow() const { return m_noneRow; }
    void setNoneRow(bool on);
    const vorn::String& typeName() const { return m_typeName; }
    void setTypeName(const vorn::String& text) { m_typeName = text; }
    const vorn::String& kindName() const { return m_kindName; }
    void setKindName(const vorn::String& text) { m_kindName = text; }

    // ---- vorn::Model ----
    vorn::String text(const vorn::ModelIndex& index, int role) const override;
    vorn::Variant data(const vorn::ModelIndex& index, int role) const override;
    int rowCount(const vorn::ModelIndex& parent) const override;
    int columnCount(const vorn::ModelIndex& parent) const override { return 1; }
    uint32_t flags(const vorn::ModelIndex& index) const override { return 7; }
    int compare(const vorn::ModelIndex& a, const vorn::ModelIndex& b) const override;
    vorn::ModelIndex index(int row, int column, const vorn::ModelIndex& parent) const override {
        return vorn::ModelIndex(row, column);
    }
    vorn::ModelIndex parent(const vorn::ModelIndex& index) const override { return vorn::ModelIndex(); }

protected:
    AbstractMetaObjectListModel() = default;
    // Drops the row maps; they are built again on the next use.
    void invalidateRows() const;

private:
    void buildRows() const;
    int visibleCount() const;

    bool m_noneRow = true;
    vorn::String m_typeName;
    vorn::String m_kindName;
    mutable std::vector<int> m_rowOfObject;
    mutable std::vector<int> m_objectOfRow;
    mutable bool m_rowsBuilt = false;
};

// Whether the text is the object's name or one of its aliases (any case).
bool objectHasName(const vorncom::MetaObject& object, const vorn::String& text);

class AbstractVynObjectModel : public AbstractMetaObjectListModel {
public:
    vorn::GuardedObject* source() const override { return m_definition.get(); }
    vorncom::Vyn* definition() const { return m_definition.get(); }
    // Announces the old rows removed and the new ones inserted.
    void setDefinition(vorncom::Vyn* definition);
    virtual void definitionChanged(vorncom::Vyn* definition) {}

protected:
    explicit AbstractVynObjectModel(vorncom::Vyn* definition) : m_definition(definition) {}

private:
    vorn::GuardedPtr<vorncom::Vyn> m_definition;
};

template <class T>
struct VynObjectKind;
template <>
struct VynObjectKind<vorncom::Option> {
    static constexpr int kind = vorncom::kObjOption;
};
template <>
struct VynObjectKind<vorncom::Parameter> {
    static constexpr int kind = vorncom::kObjChannel;
};
template <>
struct VynObjectKind<vorncom::Table> {
    static constexpr int kind = vorncom::kObjTable;
};
template <>
struct VynObjectKind<vorncom::Map> {
    static constexpr int kind = vorncom::kObjMap;
};
template <>
struct VynObjectKind<vorncom::UserScalar> {
    static constexpr int kind = vorncom::kObjUserScalar;
};
template <>
struct VynObjectKind<vorncom::ParameterTable> {
    static constexpr int kind = vorncom::kObjChannelTable;
};
template <>
struct VynObjectKind<vorncom::LogMap> {
    static constexpr int kind = vorncom::kObjLogMap;
};

template <class T>
class VynObjectModel : public AbstractVynObjectModel {
public:
    explicit VynObjectModel(vorncom::Vyn* definition) : AbstractVynObjectModel(definition) {
        setTypeName(vorncom::typeDisplayName(typeid(T)));
        setKindName(vorncom::vynObjectTypeName(VynObjectKind<T>::kind));
    }

    int objectCount() const override {
        const vorncom::EcuItemCollection* list = items();
        return list ? list->count() : 0;
    }
    vorncom::MetaObject* objectAt(int index) const override {
        const vorncom::EcuItemCollection* list = items();
        if (!list || index < 0 || index >= list->count()) return nullptr;
        return dynamic_cast<T*>(list->at(index));
    }
    vorncom::MetaObject* objectByName(const vorn::String& text) const override {
        const int i = indexOfName(text);
        return i < 0 ? nullptr : objectAt(i);
    }
    int indexOfName(const vorn::String& text) const override {
        for (int i = 0, n = objectCount(); i < n; ++i)
            if (vorncom::MetaObject* o = objectAt(i); o && objectHasName(*o, text)) return i;
        return -1;
    }
    int indexOf(const vorncom::MetaObject* object) const override {
        auto* item = object ? const_cast<vorncom::MetaObject*>(object)->asVynItem() : nullptr;
        if (!item || !definition() || item->vyn() != definition()) return -1;
        const int i = item->vynIndex();
        return objectAt(i) == object ? i : -1;
    }

private:
    const vorncom::EcuItemCollection* items() const {
        vorncom::Vyn* d = definition();
        return d ? d->listOfKind(VynObjectKind<T>::kind) : nullptr;
    }
};

// The session's user objects, in the order they were added; the model
// manager keeps it.
class MetaObjectListModel : public AbstractMetaObjectListModel {
public:
    explicit MetaObjectListModel(vorncom::Vyn* definition) : m_definition(definition) {}

    vorn::GuardedObject* source() const override { return m_definition.get(); }
    vorncom::MetaObject* objectByName(const vorn::String& text) const override;
    vorncom::MetaObject* objectAt(int index) const override;
    int objectCount() const override { return int(m_objects.size()); }
    int indexOfName(const vorn::String& text) const override;
    int indexOf(const vorncom::MetaObject* object) const override;

    // Announce their rows.
    void append(vorncom::MetaObject* object);
    // Every row of the object; whether one went.
    bool remove(vorncom::MetaObject* object);
    void replaceAll(const std::vector<vorncom::MetaObject*>& objects);
    const std::vector<vorncom::MetaObject*>& objects() const { return m_objects; }

private:
    vorn::GuardedPtr<vorncom::Vyn> m_definition;
    std::vector<vorncom::MetaObject*> m_objects;
};

// The process-wide list of the parameters of the last definition asked
// for, made again for another definition.
vorn::RefCountedGuardedPtr<VynObjectModel<vorncom::Parameter>> sharedParameterModel(vorncom::Vyn* definition);

// What object selectors keep: the list's kind name, the object and its key.
struct MetaObjectSelectorValue {
    vorn::String kindName;
    vorncom::MetaObject* object = nullptr;
    MetaObjectDescription key;

    void setObject(vorncom::MetaObject* o) {
        object = o;
        key.assign(o);
    }
};

// Several lists as one, in order; a source that is gone is skipped.
class MetaObjectSelectorModel : public vorn::Model {
public:
    MetaObjectSelectorModel() = default;
    ~MetaObjectSelectorModel() override;

    void setModels(const std::vector<AbstractMetaObjectListModel*>& models);
    // The source of a row and the row in it; null and the invalid index
    // past the last source.
    AbstractMetaObjectListModel* mapToSourceModel(const vorn::ModelIndex& index, vorn::ModelIndex& inSource) const;
    vorncom::MetaObject* objectAt(const vorn::ModelIndex& index) const;
    AbstractMetaObjectListModel* sourceOf(const vorn::ModelIndex& index) const;
    MetaObjectSelectorValue valueAt(const vorn::ModelIndex& index) const;
    vorn::ModelIndex indexOf(const vorncom::MetaObject* object) const;

    // ---- vorn::Model ----
    vorn::String text(const vorn::ModelIndex& index, int role) const override;
    vorn::Variant data(const vorn::ModelIndex& index, int role) const override;
    int rowCount(const vorn::ModelIndex& parent) const override;
    int columnCount(const vorn::ModelIndex& parent) const override { return 1; }
    uint32_t flags(const vorn::ModelIndex& index) const override { return 7; }
    int compare(const vorn::ModelIndex& a, const vorn::ModelIndex& b) const override;
    vorn::ModelIndex index(int row, int column, const vorn::ModelIndex& parent) const override {
        return vorn::ModelIndex(row, column);
    }
    vorn::ModelIndex parent(const vorn::ModelIndex& index) const override { return vorn::ModelIndex(); }

private:
    std::vector<vorn::GuardedPtr<AbstractMetaObjectListModel>> m_sources;
    std::vector<vorn::SignalConnection> m_connections;
};

// Case-insensitive comparison of two objects' names; an absent object
// sorts first (by address between two without names).
int compareListedObjects(const vorncom::MetaObject* a, const vorncom::MetaObject* b);
