/*
 * Builds object models on first request, hands out the same one afterwards, and saves and loads
 * the session's user objects with their display ranges. User objects are owned here through three
 * structures that must agree: m_userObjects holds the pointers to delete, m_userObjectList shows
 * them, and m_models holds their models. Adding, removing and loading each update all three.
 * Loading goes through readObjects first, which merges the archived objects with those already
 * held, and then matches stored ranges to objects by name and type. Lists over the definition are
 * kept apart in m_kindModels, so a definition reset can drop them alone.
 */
#include "app/base/browser/ModelManager.h"

#include "app/base/browser/MetaObjectModel.h"
#include "app/base/browser/ObjectModelSession.h"
#include "app/base/browser/UserLogMap.h"
#include "ecu/definition/EcuItemCollection.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Translator.h"

#include <algorithm>

using vorncom::MetaObject;

// Joins name and type with a space: name "Boost" and type "Table" give "Boost Table", while an
// empty type gives just "Boost" with no trailing space.
vorn::String MetaObjectModelPlaceholder::title() const {
    if (m_description.type.IsEmpty()) return m_description.name;
    return m_description.name + L" " + m_description.type;
}

ModelManager::ModelManager(ObjectModelSession* session) : m_session(session) {
    registerUserLogMapKind();
    m_userObjectList = vorn::RefCountedGuardedPtr<MetaObjectListModel>(new MetaObjectListModel(definition()));
    m_userObjectList->setTypeName(vorn::tr("User"));
    m_userObjectList->setNoneRow(false);
    // The subscription is made only here, so the session must already have its ECU when the
    // manager is constructed for definition resets to be noticed.
    if (vorncom::Ecu* ecu = session ? session->ecu() : nullptr)
        m_connections.emplace_back(ecu->definitionReset.connect(this, &ModelManager::onDefinitionChanged));
}

ModelManager::~ModelManager() {
    // Disconnecting first keeps a definition reset from calling into a manager that is half torn
    // down.
    m_connections.clear();
    // Models go before the user objects they show.
    for (auto& [object, model] : m_models) model.reset();
    m_models.clear();
    for (MetaObject* object : m_userObjects) delete object;
    m_userObjects.clear();
    m_placeholders.clear();
    m_kindModels.clear();
}

// Looked up afresh on each call rather than stored, so callers get the session's current
// definition, or null when the session, its ECU or the definition is missing.
vorncom::Vyn* ModelManager::definition() const {
    vorncom::Ecu* ecu = m_session ? m_session->ecu() : nullptr;
    return ecu ? ecu->vyn() : nullptr;
}

vorn::GuardedObject* ModelManager::sessionObject() const { return dynamic_cast<vorn::GuardedObject*>(m_session); }

// Clearing drops each kind's list together with its companion data block, which was built on that
// list. The next request for a kind builds both from the definition current at that time.
void ModelManager::onDefinitionChanged() { m_kindModels.clear(); }

IMetaObjectModel* ModelManager::model(MetaObject* object) {
    if (!object) return nullptr;
    auto it = m_models.find(object);
    // An entry whose pointer is empty counts as missing, which is why the new model is stored with
    // insert_or_assign: emplace would leave the empty entry in place.
    if (it != m_models.end() && it->second) return it->second.get();
    vorn::RefCountedGuardedPtr<IMetaObjectModel> made(new MetaObjectModel(object, m_session));
    // The raw pointer is taken before the move, since made is empty afterwards; the map then holds
    // the reference that keeps the result alive.
    IMetaObjectModel* result = made.get();
    m_models.insert_or_assign(object, std::move(made));
    return result;
}

IMetaObjectModel* ModelManager::placeholderModel(const MetaObjectDescription& description) {
    vorn::ArchiveXml archive(vorn::Archive::Save);
    {
        vorn::ArchiveElement element(archive, L"id");
        // serialize() works in both directions and so isn't const; the copy lets a const
        // description be written. The inner scope closes the "id" element before the text is
        // taken.
        MetaObjectDescription copy = description;
        copy.serialize(archive);
    }
    vorn::String text;
    archive.toString(text, true);
    const std::string key(text.utf8_str().data());
    auto it = m_placeholders.find(key);
    if (it != m_placeholders.end()) return it->second.get();
    vorn::RefCountedGuardedPtr<IMetaObjectModel> made(new MetaObjectModelPlaceholder(description, m_session));
    IMetaObjectModel* result = made.get();
    m_placeholders.emplace(key, std::move(made));
    return result;
}

void ModelManager::removeObject(MetaObject* object) {
    if (!object) return;
    auto it = m_models.find(object);
    if (it == m_models.end()) return;
    // The reference is moved out before the entry is erased, so modelRemoved handlers still get a
    // live model while the cache no longer lists it.
    vorn::RefCountedGuardedPtr<IMetaObjectModel> model = std::move(it->second);
    m_models.erase(it);
    modelRemoved(model.get());
    model.reset();
    auto user = std::find(m_userObjects.begin(), m_userObjects.end(), object);
    // Objects that belong to the definition stop here: they lose their model but are not deleted.
    if (user == m_userObjects.end()) return;
    m_userObjectList->remove(object);
    m_userObjects.erase(user);
    // Sent after the object has left the list and the vector but before the delete, so handlers
    // can still read it, though they must not keep the pointer.
    userObjectRemoved(object);
    delete object;
}

void ModelManager::watchName(MetaObject* object) {
    auto* map = dynamic_cast<UserLogMap*>(object);
    if (!map) return;
    MetaObjectListModel* list = m_userObjectList.get();
    // Loading calls this again for objects that are already watched. Dropping the earlier
    // connection first keeps one rename from refreshing the list several times.
    map->nameChanged().disconnect(list);
    map->nameChanged().connect([list] { list->notifyAllChanged(); }, list);
}

void ModelManager::addUserObject(MetaObject* object) {
    if (!object) return;
    // Replaces a model the object may already have, unlike model(), which would return the
    // existing one.
    m_models.insert_or_assign(object, vorn::RefCountedGuardedPtr<IMetaObjectModel>(new MetaObjectModel(object, m_session)));
    m_userObjects.push_back(object);
    m_userObjectList->append(object);
    watchName(object);
    // Sent last, so a handler finds the model, the list row and the ownership already in place.
    userObjectAdded(object);
}

MetaObject* ModelManager::findObject(const vorn::String& name, const vorn::String& type) const {
    vorncom::Vyn* d = definition();
    if (!d) return nullptr;
    // Compares text(2), the same text that serialize() writes as "type"; the two must stay in step
    // or stored ranges no longer find their objects.
    auto matches = [&](MetaObject* o) { return o && o->name().CmpNoCase(name) == 0 && o->text(2).CmpNoCase(type) == 0; };
    for (int kind = 0; kind <= 22; ++kind) {
        vorncom::EcuItemCollection* list = d->listOfKind(kind);
        if (!list) continue;
        for (int i = 0; i < list->count(); ++i)
            if (MetaObject* o = list->at(i); matches(o)) return o;
    }
    // Reached only when no definition object matched, so a definition object hides a user object
    // of the same name and type.
    for (MetaObject* o : m_userObjects)
        if (matches(o)) return o;
    return nullptr;
}

IMetaObjectModel* ModelManager::findModel(const vorn::String& name, const std::type_info& type) const {
    if (name.IsEmpty()) return nullptr;
    // Keys are never null, because both places that insert refuse a null object; that is what
    // allows the dereference. The typeid comparison leaves out derived classes.
    for (const auto& [object, model] : m_models)
        if (typeid(*object) == type && object->name().CmpNoCase(name) == 0) return model.get();
    return nullptr;
}

void ModelManager::userObjects(std::vector<MetaObject*>& out) const { out = m_userObjectList->objects(); }

// ---- archive -------------------------------------------------------------------------------------------

void ModelManager::readObjects(vorn::Archive& archive) {
    std::vector<MetaObject*> read;
    {
        vorn::ArchiveElement objects(archive, L"objects");
        if (objects) {
            unsigned int length = 0;
            vorn::archiveUnsignedAttribute(archive, L"length", length);
            try {
                vorn::ArchiveElementIterator it(archive, vorn::String(L"item"));
                while (it.next()) {
                    MetaObject* object = nullptr;
                    vorncom::MetaObject*& slot = object;
                    archivePolymorphic(archive, slot);
                    // May be null: archivePolymorphic leaves the pointer empty for a class it
                    // can't create. Such entries are dropped after the merge.
                    read.push_back(object);
                }
            } catch (...) {  // the half-read list goes; the failure passes on
                for (MetaObject* o : read) delete o;
                throw;
            }
        }
    }
    // Objects already held come first, so when an archived map equals one of them, the held one
    // survives and pointers to it stay valid. With A held and B, C read, where B equals A, the
    // result is A, C.
    std::vector<MetaObject*> all = m_userObjects;
    for (MetaObject* o : read)
        if (std::find(all.begin(), all.end(), o) == all.end()) all.push_back(o);
    std::erase(all, nullptr);
    m_userObjects.clear();
    for (std::size_t i = 0; i < all.size(); ++i) {
        MetaObject* q = all[i];
        if (!q) continue;
        if (auto* map = dynamic_cast<UserLogMap*>(q)) {
            // Only later entries are compared, so each pair is looked at once. Three maps with the
            // same name and type but different contents are all kept and give three warnings:
            // first with second, first with third, second with third.
            for (std::size_t j = i + 1; j < all.size(); ++j) {
                MetaObject* r = all[j];
                auto* other = dynamic_cast<UserLogMap*>(r);
                if (!r) continue;
                if (other && map->equals(*other)) {
                    // The same user log map twice: one is enough.
                    m_models.erase(r);
                    delete r;
                    // The null marks the slot as gone for both loops; erasing it would shift the
                    // indexes they run on.
                    all[j] = nullptr;
                } else if (r->name() == q->name() && r->text(2) == q->text(2)) {
                    archive.reportWarning(
                        vorn::tr("Duplicated %0, \"%1\" has multiple (different) definitions.  Use \"View | User Objects | Manage User Objects...\" to resolve.")
                            .arg(q->text(2))
                            .arg(q->name()));
                }
            }
        }
        m_userObjects.push_back(q);
    }
    m_userObjectList->replaceAll(m_userObjects);
    for (MetaObject* o : m_userObjects) {
        // Each user object needs a model, since removeObject does nothing for an object without
        // one. Models that already exist are kept.
        model(o);
        watchName(o);
    }
}

void ModelManager::writeObjects(vorn::Archive& archive) {
    vorn::ArchiveElement objects(archive, L"objects");
    if (!m_userObjects.empty()) {
        unsigned int length = unsigned(m_userObjects.size());
        vorn::archiveUnsignedAttribute(archive, L"length", length);
    }
    // An object whose class has no registered kind makes archivePolymorphic throw, which ends the
    // save.
    for (MetaObject* o : m_userObjects) {
        vorn::ArchiveElement item(archive, L"item");
        MetaObject* slot = o;
        archivePolymorphic(archive, slot);
    }
}

void ModelManager::serialize(vorn::Archive& archive) {
    if (archive.isLoading()) {
        // User objects must be loaded before the ranges, because findObject has to find them when
        // a range belongs to one.
        readObjects(archive);
        vorn::ArchiveElement specific(archive, L"model_specific");
        if (!specific) return;
        vorn::ArchiveElementIterator it(archive, vorn::String(L"object"));
        while (it.next()) {
            vorn::String name, type;
            vorn::archiveStringAttribute(archive, L"name", name);
            vorn::archiveStringAttribute(archive, L"type", type);
            if (name.IsEmpty() || type.IsEmpty()) continue;
            MetaObject* object = findObject(name, type);
            // A range whose object no longer exists is skipped without a warning, and the rest
            // still load.
            if (!object) continue;
            IMetaObjectModel* m = model(object);
            vorn::ArchiveElement modelElement(archive, L"model");
            if (modelElement) m->serializeRange(archive);
        }
        return;
    }
    writeObjects(archive);
    vorn::ArchiveElement specific(archive, L"model_specific");
    for (auto& [object, model] : m_models) {
        // Only ranges with user state are written, so an object missing from this section keeps
        // its default range on loading.
        if (!model || !model->displayRange().hasUserState()) continue;
        vorn::ArchiveElement objectElement(archive, L"object");
        vorn::String name = object->name();
        vorn::String type = object->text(2);
        vorn::archiveStringAttribute(archive, L"name", name);
        vorn::archiveStringAttribute(archive, L"type", type);
        vorn::ArchiveElement modelElement(archive, L"model");
        model->serializeRange(archive);
    }
}
