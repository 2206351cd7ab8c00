/*
 * Turns the value of an object property, a model id with an object from that model, into text and
 * archives and back. Text has the form "modelId:name" and is looked up through the policy's
 * models. The editor is a picker kept in the policy's shared Data: createEditor shows it through
 * showCachedPicker, releaseEditor parks it, and picks go to the property that opened it last.
 * Pickers come from a maker that has to be set beforehand; without one there is no editor.
 */
#include "app/base/instruments/ObjectProperty.h"

#include "app/base/browser/MetaObjectListModel.h"
#include "app/base/browser/ObjectKinds.h"
#include "ecu/definition/MetaObject.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/HookSlots.h"

using vorn::String;

MetaObjectRef MetaObjectRef::fromObject(const vorncom::MetaObject* object) {
    if (!object) return MetaObjectRef();
    return MetaObjectRef(object->name(), kindName(*object), objectUuid(*object));
}

void MetaObjectRef::serialize(vorn::Archive& archive) {
    if (archive.isLoading()) {
        // Cleared so that nothing of an earlier value survives a load. When saving, an empty uuid
        // is left out altogether.
        name = String();
        uuid = String();
    }
    vorn::archiveStringAttribute(archive, L"name", name);
    if (archive.isLoading() || !uuid.IsEmpty()) vorn::archiveStringAttribute(archive, L"uuid", uuid);
}

String ModelIdMetaObject::toText() const {
    // The live object's current name wins over the stored one, which serves only while no object
    // is found.
    if (object) return modelId + String(L":") + object->name();
    if (!ref.name.IsEmpty()) return modelId + String(L":") + ref.name;
    return String();
}

std::pair<String, String> ModelIdMetaObject::splitText(const String& text) {
    // Splits at the first colon: "a:b:c" gives "a" and "b:c", so names may contain colons but
    // model ids may not. Text without a colon gives two empty parts, not a bare name.
    const int colon = text.Find(L':');
    if (colon == wxNOT_FOUND) return {String(), String()};
    return {String(text.Left(size_t(colon))), String(text.Mid(size_t(colon) + 1))};
}

String metaObjectModelId(const AbstractMetaObjectListModel& model) { return model.kindName(); }

std::pair<AbstractMetaObjectListModel*, String> modelHolding(const MetaObjectListModels& models,
                                                             const vorncom::MetaObject* object) {
    // The first model in list order that holds the object wins, and entries without a model are
    // skipped.
    if (!object) return {nullptr, String()};
    for (const auto& entry : models)
        if (AbstractMetaObjectListModel* model = entry.get(); model && model->indexOf(object) >= 0)
            return {model, metaObjectModelId(*model)};
    return {nullptr, String()};
}

namespace {

// A function-local static is constructed on first use, so the maker can be set or queried during
// static initialisation, whatever the order of the globals.
MetaObjectPickerMaker& pickerMaker() {
    static MetaObjectPickerMaker maker;
    return maker;
}

const vorn::HookSlot kHookSlotMetaObjectPickerMaker("MetaObjectPickerMaker", [] { return bool(pickerMaker()); });

}  // namespace

void setMetaObjectPickerMaker(MetaObjectPickerMaker maker) { pickerMaker() = std::move(maker); }

MetaObjectPicker* makeMetaObjectPicker(wxWindow* parent) {
    // Calling an empty std::function would throw, so a missing maker gives null, which
    // showCachedPicker passes on.
    return pickerMaker() ? pickerMaker()(parent) : nullptr;
}

MultiMetaObjectPropertyPolicy::Data::~Data() {
    // Disconnected first, so that no pick is delivered while the picker is being destroyed.
    pickerConnection.disconnect();
    if (MetaObjectPicker* cached = picker.get()) cached->destroy();
}

// Data sits behind a shared_ptr, so holders of the same pointer share the models and the one
// cached picker, which is destroyed with the last of them.
MultiMetaObjectPropertyPolicy::MultiMetaObjectPropertyPolicy(const std::vector<AbstractMetaObjectListModel*>& models,
                                                             bool pickerOption)
    : data(std::make_shared<Data>()), pickerOption(pickerOption) {
    for (AbstractMetaObjectListModel* model : models) data->models.emplace_back(model);
}

AbstractMetaObjectListModel* MultiMetaObjectPropertyPolicy::findModel(const String& modelId) const {
    for (const auto& entry : data->models)
        if (AbstractMetaObjectListModel* model = entry.get(); model && metaObjectModelId(*model) == modelId)
            return model;
    return nullptr;
}

// Gives an empty value when the object cannot be found, where resolve keeps the reference.
ModelIdMetaObject MultiMetaObjectPropertyPolicy::fromText(const String& text) const {
    const auto [modelId, name] = ModelIdMetaObject::splitText(text);
    if (name.IsEmpty()) return ModelIdMetaObject();
    AbstractMetaObjectListModel* model = findModel(modelId);
    vorncom::MetaObject* object = model ? model->objectByName(name) : nullptr;
    if (!object) return ModelIdMetaObject();
    return ModelIdMetaObject(modelId, object, MetaObjectRef::fromObject(object));
}

// Keeps modelId and ref even without an object, so a layout naming an object that the current
// models lack does not lose it when saved again.
ModelIdMetaObject MultiMetaObjectPropertyPolicy::resolve(const String& modelId, const MetaObjectRef& ref) const {
    AbstractMetaObjectListModel* model = findModel(modelId);
    vorncom::MetaObject* object = model && !ref.name.IsEmpty() ? model->objectByName(ref.name) : nullptr;
    return ModelIdMetaObject(modelId, object, ref);
}

// False means that the variant has no text form, and out is then untouched. Text that names no
// known object still succeeds and sets an empty value.
bool MultiMetaObjectPropertyPolicy::fromVariant(const vorn::Variant& value, ModelIdMetaObject& out) const {
    bool ok = false;
    const String text = value.toString(&ok);
    if (!ok) return false;
    out = fromText(text);
    return true;
}

wxWindow* showCachedPicker(MultiMetaObjectPropertyPolicy::Data& data, wxWindow* parent, bool option,
                           const ModelIdMetaObject& selection, std::function<void(const ModelIdMetaObject&)> onPick) {
    // Goes first, so that the property that used the picker before gets no picks while it is set
    // up for the new one.
    data.pickerConnection.disconnect();
    MetaObjectPicker* picker = data.picker.get();
    const bool reuse = picker && !data.recreatePicker;
    try {
        if (reuse) {
            picker->adopt(parent);
        } else {
            picker = makeMetaObjectPicker(parent);
            if (!picker) return nullptr;
            picker->setModels(data.models, option);
        }
        // Only the property that asked last takes the picks.
        data.pickerConnection = picker->picked.connect(std::move(onPick));
        picker->setSelection(selection);
        // Cached only once the setup has succeeded. A picker made while another is cached is not
        // stored, so parkCachedPicker returns false for its window.
        if (!data.picker) data.picker = picker;
        return picker->window();
    } catch (...) {
        // A cached picker that failed is forgotten, so the next request makes a new one.
        if (picker && data.picker.get() == picker) data.picker = nullptr;
        throw;
    }
}

bool parkCachedPicker(MultiMetaObjectPropertyPolicy::Data& data, wxWindow* editor) {
    MetaObjectPicker* picker = data.picker.get();
    // False tells the caller that the editor is not the cached picker and was left alone.
    if (!editor || !picker || picker->window() != editor) return false;
    data.pickerConnection.disconnect();
    picker->park();
    return true;
}

wxWindow* MultiMetaObjectPropertyPolicy::createEditor(const vorn::PropertyEditorRequest& request) const {
    if (data->models.empty() || !request.parent) return nullptr;
    auto* property = dynamic_cast<ObjectPropertyBase*>(request.property);
    if (!property) return nullptr;
    // The picker can outlive the property, so the callback holds a guarded pointer. For a property
    // that is gone the dynamic_cast gets null and yields null, and the pick is dropped.
    vorn::GuardedPtr<vorn::Property> target(property);
    return showCachedPicker(*data, request.parent, pickerOption, property->value(),
                            [target](const ModelIdMetaObject& value) {
                                if (auto* alive = dynamic_cast<ObjectPropertyBase*>(target.get()))
                                    alive->setTypedValue(value);
                            });
}

bool MultiMetaObjectPropertyPolicy::releaseEditor(wxWindow* editor) const { return parkCachedPicker(*data, editor); }

void MultiMetaObjectPropertyPolicy::writeArchive(vorn::Archive& archive, const ModelIdMetaObject& value) const {
    String text = value.toText();
    vorn::archiveStringAttribute(archive, L"value", text);
    // Copied because the archive calls serve loading as well as saving and take a value they can
    // change.
    MetaObjectRef ref = value.ref;
    vorn::Archive::serializeChildObject(archive, L"id", ref);
}

ModelIdMetaObject MultiMetaObjectPropertyPolicy::readArchive(vorn::Archive& archive) const {
    String text;
    vorn::archiveStringAttribute(archive, L"value", text);
    MetaObjectRef ref;
    // Without an "id" child only the text is left, and an unknown object gives an empty value.
    // With one, just the model id is taken from the text and the name comes from ref.
    if (!vorn::Archive::serializeChildObject(archive, L"id", ref)) return fromText(text);
    return resolve(ModelIdMetaObject::splitText(text).first, ref);
}

vorn::RCPtr<vorn::Property> makeObjectProperty(const char* key, const String& label, const String& help,
                                               const MultiMetaObjectPropertyPolicy& policy,
                                               std::function<ModelIdMetaObject()> getter,
                                               std::function<void(const ModelIdMetaObject&)> setter) {
    return vorn::makeFunctionProperty<ModelIdMetaObject, MultiMetaObjectPropertyPolicy>(
        key, label, help, policy, std::move(getter), std::move(setter));
}
