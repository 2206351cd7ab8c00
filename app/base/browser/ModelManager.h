#pragma once
// The session's one cache of object models: one shared model per ECU
// object, the session's user objects (the user log maps) with their list
// model "User", stand-in models for archived references that cannot be
// found, and the per-kind list models of the session's definition, dropped
// whenever the definition changes. It archives the user objects and the
// display ranges users set (inside the session's "models_ex").
//
// GUI thread only.

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/browser/MetaObjectID.h"
#include "app/base/browser/MetaObjectListModel.h"
#include "app/base/browser/ObjectKinds.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"

#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

class ObjectModelSession;

namespace vorn {
class Archive;
}
namespace vorncom {
class MetaObject;
}

// Stands in for an archived object that cannot be found: it keeps the
// description, the views and the shared view state, and has no cells.
class MetaObjectModelPlaceholder : public IMetaObjectModel {
public:
    MetaObjectModelPlaceholder(MetaObjectDescription description, ObjectModelSession* session)
        : IMetaObjectModel(session), m_description(std::move(description)) {}

    vorn::String title() const override;
    MetaObjectDescription getModelID() const override { return m_description; }
    void realToText(vorn::String& out, const vorncom::Var&) const override { out.clear(); }
    void textToReal(vorncom::Var& out, const vorn::String&) const override { out = vorncom::Var(); }

private:
    MetaObjectDescription m_description;
};

class ModifierParameterModel;

class ModelManager : public vorn::GuardedObject {
public:
    explicit ModelManager(ObjectModelSession* session);
    ~ModelManager() override;
    ModelManager(const ModelManager&) = delete;
    ModelManager& operator=(const ModelManager&) = delete;

    // The object's shared model, made on first use; null for null.
    IMetaObjectModel* model(vorncom::MetaObject* object);
    // The stand-in for the description, made on first use.
    IMetaObjectModel* placeholderModel(const MetaObjectDescription& description);
    // Drops the object's model (modelRemoved first; a view still holding a
    // reference keeps it until it lets go) and, for a user object, the
    // object itself. Nothing for null or an object without a model.
    void removeObject(vorncom::MetaObject* object);
    // Takes ownership; makes the object's model and lists it.
    void addUserObject(vorncom::MetaObject* object);
    // Among the definition's objects, then the user objects: name and type
    // text compared without case.
    vorncom::MetaObject* findObject(const vorn::String& name, const vorn::String& type) const;
    // The model of the first object (by address) with the name (any case)
    // and exactly that class; null for an empty name.
    IMetaObjectModel* findModel(const vorn::String& name, const std::type_info& type) const;
    void userObjects(std::vector<vorncom::MetaObject*>& out) const;

    MetaObjectListModel* userObjectList() const { return m_userObjectList.get(); }
    // The definition's list of objects of kind T, shared; null without a
    // definition.
    template <class T>
    VynObjectModel<T>* vynObjectModelFor();
    // The definition's modifier channels ("Modifiers"), shared; null without
    // a definition.
    ModifierParameterModel* modifierModel();
    // The data block of the reference properties over the definition's
    // objects of kind T, shared; null without a definition.
    template <class T>
    MetaObjectIDPolicyData* idPolicyDataFor();
    MetaObjectIDPolicyData* parameterIdPolicyData() { return idPolicyDataFor<vorncom::Parameter>(); }

    // "objects" (the user objects) and "model_specific" (display ranges).
    void serialize(vorn::Archive& archive);

    ObjectModelSession* session() const { return m_session; }
    int modelCount() const { return int(m_models.size()); }

    vorn::Signal<IMetaObjectModel*> modelRemoved;
    vorn::Signal<vorncom::MetaObject*> userObjectAdded;
    vorn::Signal<vorncom::MetaObject*> userObjectRemoved;

private:
    struct KindEntry {
        vorn::RefCountedGuardedPtr<AbstractMetaObjectListModel> model;
        vorn::RCPtr<MetaObjectIDPolicyData> companion;
    };
    vorncom::Vyn* definition() const;
    // The session as the guarded object reference properties watch; null.
    vorn::GuardedObject* sessionObject() const;
    void onDefinitionChanged();
    void watchName(vorncom::MetaObject* object);
    void readObjects(vorn::Archive& archive);
    void writeObjects(vorn::Archive& archive);

    ObjectModelSession* m_session;
    std::map<vorncom::MetaObject*, vorn::RefCountedGuardedPtr<IMetaObjectModel>> m_models;
    std::vector<vorncom::MetaObject*> m_userObjects;
    std::unordered_map<std::string, vorn::RefCountedGuardedPtr<IMetaObjectModel>> m_placeholders;
    std::unordered_map<std::type_index, KindEntry> m_kindModels;
    vorn::RefCountedGuardedPtr<MetaObjectListModel> m_userObjectList;
    std::vector<vorn::SignalConnection> m_connections;
};

template <class T>
VynObjectModel<T>* ModelManager::vynObjectModelFor() {
    KindEntry& entry = m_kindModels[std::type_index(typeid(T))];
    if (!entry.model) {
        vorncom::Vyn* d = definition();
        if (!d) return nullptr;
        entry.model = vorn::RefCountedGuardedPtr<AbstractMetaObjectListModel>(new VynObjectModel<T>(d));
    }
    return static_cast<VynObjectModel<T>*>(entry.model.get());
}

template <class T>
MetaObjectIDPolicyData* ModelManager::idPolicyDataFor() {
    VynObjectModel<T>* list = vynObjectModelFor<T>();
    if (!list) return nullptr;
    KindEntry& entry = m_kindModels[std::type_index(typeid(T))];
    if (!entry.companion)
        entry.companion = vorn::RCPtr<MetaObjectIDPolicyData>(
            new MetaObjectIDPolicyData(sessionObject(), list));
    return entry.companion.get();
}
