#pragma once
// The object property of the control views and sequence steps: an ECU
// object named inside one of several object lists ("Option:Idle Control"),
// shown and parsed as text, archived with a reference that outlives a
// missing object, and picked in an object picker that every property
// sharing one policy reuses. Beside it the reference property over one
// kind of the definition's objects (a unit preference view's user scalar),
// shown by the object's name and picked in the same picker. The picker is a window of a higher layer, so
// that layer installs its maker (setMetaObjectPickerMaker); until it does,
// the property has no editor but stays readable and archivable.
//
// GUI thread only.

#include "app/base/browser/MetaObjectID.h"
#include "framework/core/Archive.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyEditorHost.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class AbstractMetaObjectListModel;
class wxWindow;

namespace vorncom {
class MetaObject;
}

// What names an object when it is not loaded: its name, the name its kind
// is registered under and its identifier text.
struct MetaObjectRef {
    vorn::String name;
    vorn::String className;
    vorn::String uuid;

    MetaObjectRef() = default;
    MetaObjectRef(vorn::String name, vorn::String className, vorn::String uuid)
        : name(std::move(name)), className(std::move(className)), uuid(std::move(uuid)) {}
    // All empty for null.
    static MetaObjectRef fromObject(const vorncom::MetaObject* object);
    bool isEmpty() const { return name.IsEmpty() && className.IsEmpty() && uuid.IsEmpty(); }
    // The attributes "name" and "uuid" (the uuid written only when not
    // empty); a missing attribute reads as the empty text.
    void serialize(vorn::Archive& archive);
    bool operator==(const MetaObjectRef&) const = default;
};

// An object of one object list, by the list's id; the pointer does not
// follow the object's lifetime.
struct ModelIdMetaObject {
    vorn::String modelId;
    vorncom::MetaObject* object = nullptr;
    MetaObjectRef ref;

    ModelIdMetaObject() = default;
    ModelIdMetaObject(vorn::String modelId, vorncom::MetaObject* object, MetaObjectRef ref)
        : modelId(std::move(modelId)), object(object), ref(std::move(ref)) {}

    // "id:current name" with an object, "id:kept name" without one but with
    // a kept name, else empty.
    vorn::String toText() const;
    // At the first colon: (id, name); a text without a colon gives two
    // empty parts.
    static std::pair<vorn::String, vorn::String> splitText(const vorn::String& text);
    bool isEmpty() const { return modelId.IsEmpty() && !object && ref.isEmpty(); }
    // The reference takes no part.
    bool operator==(const ModelIdMetaObject& other) const {
        return modelId == other.modelId && object == other.object;
    }
};

using MetaObjectListModels = std::vector<vorn::GuardedPtr<AbstractMetaObjectListModel>>;

// The id by which a value names its list: the list's kind name ("Option",
// "Map", ...).
vorn::String metaObjectModelId(const AbstractMetaObjectListModel& model);
// The list among the models that holds the object, with its id; (null,
// empty) when none does.
std::pair<AbstractMetaObjectListModel*, vorn::String> modelHolding(const MetaObjectListModels& models,
                                                                   const vorncom::MetaObject* object);

// The picker window as the property needs it. Made by the installed maker;
// it lives as long as its window.
class MetaObjectPicker : public vorn::GuardedObject {
public:
    ~MetaObjectPicker() override = default;
    virtual wxWindow* window() const = 0;
    // Moves the window under another parent and shows it.
    virtual void adopt(wxWindow* parent) = 0;
    virtual void setModels(const MetaObjectListModels& models, bool option) = 0;
    // Silent: shows the value as the selection.
    virtual void setSelection(const ModelIdMetaObject& value) = 0;
    // Hides the window until the next request adopts it.
    virtual void park() = 0;
    // Destroys the window (and with it the picker).
    virtual void destroy() = 0;

    // The user's pick.
    vorn::Signal<const ModelIdMetaObject&> picked;
};

using MetaObjectPickerMaker = std::function<MetaObjectPicker*(wxWindow* parent)>;
void setMetaObjectPickerMaker(MetaObjectPickerMaker maker);
// Null without a maker.
MetaObjectPicker* makeMetaObjectPicker(wxWindow* parent);

struct MultiMetaObjectPropertyPolicy : vorn::PropertyPolicy {
    // Shared by every copy of one policy; the last copy destroys the cached
    // picker.
    struct Data {
        MetaObjectListModels models;
        bool recreatePicker = false;
        vorn::GuardedPtr<MetaObjectPicker> picker;
        vorn::SignalConnection pickerConnection;

        Data() = default;
        Data(const Data&) = delete;
        Data& operator=(const Data&) = delete;
        ~Data();
    };

    std::shared_ptr<Data> data;
    bool pickerOption = false;

    // The list is kept in its order. The pots, option editors and the
    // sequencer's object steps set the picker option; map and table views
    // leave it clear.
    explicit MultiMetaObjectPropertyPolicy(const std::vector<AbstractMetaObjectListModel*>& models,
                                           bool pickerOption = true);

    // The first live list whose id is the text (exact).
    AbstractMetaObjectListModel* findModel(const vorn::String& modelId) const;
    // Empty unless both parts name a live list and one of its objects.
    ModelIdMetaObject fromText(const vorn::String& text) const;
    // Keeps the id and the reference; the object when the list has it.
    ModelIdMetaObject resolve(const vorn::String& modelId, const MetaObjectRef& ref) const;

    // ---- the typed property's policy ----
    vorn::String toText(const ModelIdMetaObject& value) const { return value.toText(); }
    bool parseText(const vorn::String& text, ModelIdMetaObject& out) const {
        out = fromText(text);
        return true;
    }
    vorn::Variant toVariant(const ModelIdMetaObject& value) const { return vorn::Variant(value.toText()); }
    bool fromVariant(const vorn::Variant& value, ModelIdMetaObject& out) const;
    static bool sameValue(const ModelIdMetaObject& a, const ModelIdMetaObject& b) { return a == b; }
    static bool isDefaultValue(const ModelIdMetaObject& value) { return value.isEmpty(); }
    void describeEditor(vorn::PropertyEditorRequest& request) const { request.kind = vorn::PropertyEditorKind::Text; }
    // None without lists, without a parent or without an installed maker.
    wxWindow* createEditor(const vorn::PropertyEditorRequest& request) const;
    // The cached picker is kept for the next request: unwired and hidden,
    // not destroyed (true). Any other window is not the policy's.
    bool releaseEditor(wxWindow* editor) const;

    // "value" holds the text; the child element "id" the reference.
    void writeArchive(vorn::Archive& archive, const ModelIdMetaObject& value) const;
    ModelIdMetaObject readArchive(vorn::Archive& archive) const;
    template <class P>
    void serializeValue(vorn::Archive& archive, P& property) const {
        if (archive.isLoading())
            property.setTypedValue(readArchive(archive));
        else
            writeArchive(archive, property.value());
    }
};

// Shows the policy data's cached picker (or a new one, made when none is
// cached or a fresh one is asked for) under the parent with the selection;
// only the last caller's pick handler hears the picks. Null without an
// installed maker.
wxWindow* showCachedPicker(MultiMetaObjectPropertyPolicy::Data& data, wxWindow* parent, bool option,
                           const ModelIdMetaObject& selection, std::function<void(const ModelIdMetaObject&)> onPick);
// Unwires and hides the cached picker when it is the editor (true).
bool parkCachedPicker(MultiMetaObjectPropertyPolicy::Data& data, wxWindow* editor);

using ObjectPropertyBase = vorn::PropertyBase2<vorn::IntToType<1>, ModelIdMetaObject, MultiMetaObjectPropertyPolicy>;

// An object property over a getter and a setter of its view.
vorn::RCPtr<vorn::Property> makeObjectProperty(const char* key, const vorn::String& label, const vorn::String& help,
                                               const MultiMetaObjectPropertyPolicy& policy,
                                               std::function<ModelIdMetaObject()> getter,
                                               std::function<void(const ModelIdMetaObject&)> setter);

// A reference to one object of kind T in the definition of the data block's
// owner: shown as the object's name, archived as "value" (the name) with the
// key in the child element "id", read back resolved while the definition is
// there. Its editor is the object picker over the data block's list.
template <class T>
struct MetaObjectIDPropertyPolicy : vorn::PropertyPolicy {
    using Id = TMetaObjectID<T>;
    using Base = vorn::PropertyBase2<vorn::IntToType<1>, Id, MetaObjectIDPropertyPolicy>;

    vorn::RCPtr<MetaObjectIDPolicyData> data;
    // The picker cache of every copy of this policy.
    std::shared_ptr<MultiMetaObjectPropertyPolicy::Data> editor;

    explicit MetaObjectIDPropertyPolicy(MetaObjectIDPolicyData* data)
        : data(data), editor(std::make_shared<MultiMetaObjectPropertyPolicy::Data>()) {
        if (data && data->list) editor->models.emplace_back(data->list.get());
    }

    AbstractMetaObjectListModel* list() const { return data ? data->list.get() : nullptr; }
    vorncom::Vyn* definition() const {
        auto* vynList = dynamic_cast<AbstractVynObjectModel*>(list());
        return vynList ? vynList->definition() : nullptr;
    }

    vorn::String toText(const Id& id) const { return id.key().name; }
    // A name the definition lacks is kept, resolved to no object.
    bool parseText(const vorn::String& text, Id& out) const {
        Id id;
        id.setKey(MetaObjectDescription(text, vorn::String()));
        id.resolve(definition());
        if (id.object()) id.set(id.object());
        out = id;
        return true;
    }
    vorn::Variant toVariant(const Id& id) const { return vorn::Variant(id.key().name); }
    bool fromVariant(const vorn::Variant& value, Id& out) const {
        bool ok = false;
        const vorn::String text = value.toString(&ok);
        return ok && parseText(text, out);
    }
    static bool sameValue(const Id& a, const Id& b) { return a.key() == b.key() && a.object() == b.object(); }
    static bool isDefaultValue(const Id& id) { return id.key().name.IsEmpty(); }
    void describeEditor(vorn::PropertyEditorRequest& request) const { request.kind = vorn::PropertyEditorKind::Text; }

    // None without a parent or once the owner is gone. The picker shows the
    // referenced object, nothing for a missing one; a pick sets the
    // property to that object.
    wxWindow* createEditor(const vorn::PropertyEditorRequest& request) const {
        if (!request.parent || !data || !data->context || !list()) return nullptr;
        auto* property = dynamic_cast<Base*>(request.property);
        if (!property) return nullptr;
        const Id current = property->value();
        ModelIdMetaObject selection;
        if (!current.isMissing() && current.object())
            selection = ModelIdMetaObject(metaObjectModelId(*list()), current.object(),
                                          MetaObjectRef::fromObject(current.object()));
        vorn::GuardedPtr<vorn::Property> target(property);
        return showCachedPicker(*editor, request.parent, false, selection, [target](const ModelIdMetaObject& picked) {
            auto* alive = dynamic_cast<Base*>(target.get());
            if (!alive) return;
            Id id;
            id.set(dynamic_cast<T*>(picked.object));
            alive->setTypedValue(id);
        });
    }
    bool releaseEditor(wxWindow* window) const { return parkCachedPicker(*editor, window); }

    template <class P>
    void serializeValue(vorn::Archive& archive, P& property) const {
        if (archive.isLoading()) {
            vorn::String text;
            vorn::archiveStringAttribute(archive, L"value", text);
            Id id;
            if (vorn::Archive::serializeChildObject(archive, L"id", id)) {
                if (vorncom::Vyn* d = definition()) id.resolve(d);
            } else {
                parseText(text, id);
            }
            property.setTypedValue(id);
        } else {
            Id id = property.value();
            vorn::String text = toText(id);
            vorn::archiveStringAttribute(archive, L"value", text);
            vorn::Archive::serializeChildObject(archive, L"id", id);
        }
    }
};
