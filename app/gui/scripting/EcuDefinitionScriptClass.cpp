/*
 * Presents an ECU definition to scripts as an object with plain values, counts and item
 * collections. newDefinitionObject makes the object from a template and ties the native definition
 * to it; each getter fetches that definition back from its receiver. The first read of a
 * collection property makes an object that carries the same definition and a kind number, and its
 * length, at, find and indexOf recover both through collectionOf before they ask the definition's
 * lists. The two register functions at the end announce the member names and the factory that
 * makes an EcuDefinition from a native pointer.
 */
#include "app/gui/scripting/EcuDefinitionScriptClass.h"

#include "app/base/scripting/ScriptBinding.h"
#include "app/base/scripting/ScriptClassMembers.h"
#include "app/base/scripting/ScriptEngine.h"
#include "app/gui/scripting/EcuItemScriptClass.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynItem.h"
#include "ecu/definition/files/EcuInstall.h"
#include "framework/core/Translator.h"

#include <string>
#include <utility>
#include <vector>

namespace jscript {

namespace {

// The kind a collection object presents, kept where scripts cannot reach.
v8::Local<v8::Private> kindKey(v8::Isolate* isolate) {
    return isolatePrivate(isolate, "calvix.itemCollectionKind");
}

// The collection's definition and kind; false (with the cast's exception
// pending when the receiver carries fields) for anything else.
bool collectionOf(v8::Isolate* isolate, v8::Local<v8::Object> receiver, vorncom::Vyn*& definition, EcuItemKind& kind) {
    // The outputs are complete only when the result is true: the definition may already be set
    // when the kind turns out to be missing.
    definition = JSPrivateCast<vorncom::Vyn>(isolate, receiver);
    if (!definition) return false;
    v8::Local<v8::Value> stored;
    // A script can call these functions on a foreign receiver, as in def.maps.at.call(def, 0). The
    // definition object passes the cast, but it has no stored kind, reads as undefined here and is
    // refused.
    if (!receiver->GetPrivate(isolate->GetCurrentContext(), kindKey(isolate)).ToLocal(&stored) || !stored->IsInt32())
        return false;
    const int32_t value = stored.As<v8::Int32>()->Value();
    // Keeps the cast below within the enumeration: valid values run from 0 to Count - 1.
    if (value < 0 || value >= int32_t(EcuItemKind::Count)) return false;
    kind = EcuItemKind(value);
    return true;
}

// A missing item becomes null, not undefined. The item's script object is looked up by way of the
// collection in info.This(), so this must be called with the callback's own info. When no object
// can be made, no return value is set.
void returnItem(const v8::FunctionCallbackInfo<v8::Value>& info, EcuItemKind kind, vorncom::VynItem* item) {
    if (!item) {
        info.GetReturnValue().SetNull();
        return;
    }
    v8::Local<v8::Value> object;
    if (cachedItemObject(info.GetIsolate(), info.This(), kind, item).ToLocal(&object))
        info.GetReturnValue().Set(object);
}

void collectionLength(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info) {
    vorncom::Vyn* definition = nullptr;
    EcuItemKind kind{};
    // Without a definition and kind no value is set, so the read gives undefined unless an
    // exception is pending.
    if (!collectionOf(info.GetIsolate(), info.This(), definition, kind)) return;
    info.GetReturnValue().Set(uint32_t(itemCount(*definition, kind)));
}

// at and find are plain functions: no argument gives undefined.
void collectionAt(const v8::FunctionCallbackInfo<v8::Value>& info) {
    vorncom::Vyn* definition = nullptr;
    EcuItemKind kind{};
    // The argument count is tested first, so at() without an argument gives undefined on every
    // receiver and never reaches the cast, which may throw.
    if (info.Length() < 1 || !collectionOf(info.GetIsolate(), info.This(), definition, kind)) return;
    int32_t index = 0;
    // The usual JavaScript conversion to a 32-bit integer applies: "2" gives 2, 1.9 gives 1, and
    // "abc" gives 0 and so asks for the first item. A value that cannot be converted, such as a
    // symbol, leaves its exception pending.
    if (!info[0]->Int32Value(info.GetIsolate()->GetCurrentContext()).To(&index)) return;
    // Negative indexes do not count from the end as they do for a JavaScript array: at(-3) is
    // looked up as -1, just like at(-1).
    returnItem(info, kind, itemAt(*definition, kind, index < 0 ? -1 : index));
}

void collectionFind(const v8::FunctionCallbackInfo<v8::Value>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    vorncom::Vyn* definition = nullptr;
    EcuItemKind kind{};
    if (info.Length() < 1 || !collectionOf(isolate, info.This(), definition, kind)) return;
    v8::Local<v8::String> text;
    // Any value is turned into text first, so find(12) searches for "12". If a toString method
    // throws, its exception is left pending and nothing is searched.
    if (!info[0]->ToString(isolate->GetCurrentContext()).ToLocal(&text)) return;
    returnItem(info, kind, findItemByText(isolate, *definition, kind, text));
}

// Unlike at and find, this throws when called without an argument. With one, it always answers a
// number for a proper collection, -1 standing for an item that is not in it.
void collectionIndexOf(const v8::FunctionCallbackInfo<v8::Value>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    vorncom::Vyn* definition = nullptr;
    EcuItemKind kind{};
    if (info.Length() < 1) {
        JSThrow(isolate, vorn::tr("Invalid argument"));
        return;
    }
    if (!collectionOf(isolate, info.This(), definition, kind)) {
        // A second throw would replace the exception the cast left pending, so only a receiver
        // without internal fields gets the message below.
        if (!info.This().IsEmpty() && info.This()->InternalFieldCount() > 0) return;  // the cast's exception
        JSThrow(isolate, vorn::tr("Invalid argument"));
        return;
    }
    // Anything but an item of this very list answers -1.
    vorncom::MetaObject* item = nullptr;
    // Plain script objects, numbers and strings stop at this test and end as -1 without a cast.
    if (info[0]->IsObject() && info[0].As<v8::Object>()->InternalFieldCount() > 1) {
        // A script object of another class makes the cast throw; swallowing that lets indexOf
        // answer -1 instead of failing.
        v8::TryCatch ignored(isolate);
        item = JSPrivateCast<vorncom::MetaObject>(isolate, info[0].As<v8::Object>());
    }
    const int index = item ? item->vynIndex() : -1;
    // The item's own index is valid only within its own list. A table with index 3 passed to
    // maps.indexOf finds a map at 3, the pointers differ, and the answer is -1.
    const bool held = index >= 0 && itemAt(*definition, kind, index) == item;
    info.GetReturnValue().Set(held ? index : -1);
}

// One template serves the collections of every kind; what tells them apart is the kind number
// stored on each instance.
void buildCollection(JScriptContext& context, v8::Local<v8::ObjectTemplate> t) {
    v8::Isolate* isolate = context.isolate();
    t->SetAccessor(toV8String(isolate, "length"), &collectionLength, nullptr, v8::Local<v8::Value>(), v8::DEFAULT,
                   v8::ReadOnly);
    setTemplateFunction(isolate, "at", t, &collectionAt);
    setTemplateFunction(isolate, "find", t, &collectionFind);
    setTemplateFunction(isolate, "indexOf", t, &collectionIndexOf);
}

// ---- EcuDefinition ----

template <v8::Local<v8::Value> (*Read)(v8::Isolate*, vorncom::Vyn&)>
void definitionGetter(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info) {
    // Read is a template argument, so each property gets a callback of its own and needs no data
    // attached to it. A receiver without a definition reads as null and never reaches Read.
    vorncom::Vyn* definition = JSPrivateCast<vorncom::Vyn>(info.GetIsolate(), info.This());
    if (!definition) {
        info.GetReturnValue().SetNull();
        return;
    }
    info.GetReturnValue().Set(Read(info.GetIsolate(), *definition));
}

template <EcuItemKind kind>
v8::Local<v8::Value> readCount(v8::Isolate* isolate, vorncom::Vyn& definition) {
    return v8::Integer::NewFromUnsigned(isolate, uint32_t(itemCount(definition, kind)));
}

// The definition's own version text, else its identity's.
vorn::String versionText(const vorncom::Vyn& definition) {
    if (!definition.version().isEmpty()) return definition.version();
    return vorn::String::FromUTF8(definition.identity().version().c_str());
}

// The lookup uses the version key of the definition's identity, not the version text scripts see,
// which may come from the definition itself and differ from it.
v8::Local<v8::Value> readFileName(v8::Isolate* isolate, vorncom::Vyn& definition) {
    const vorn::String key = vorn::String::FromUTF8(definition.identity().versionKey().c_str());
    return toV8String(isolate, vorncom::EcuInstallHandler::instance().installedPathByNameAndVersion(definition.name(), key));
}

// A collection: made on the first read, then a data property in the
// getter's place, so the same object answers every later read.
template <EcuItemKind kind>
void readCollection(v8::Local<v8::Name> name, const v8::PropertyCallbackInfo<v8::Value>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    vorncom::Vyn* definition = JSPrivateCast<vorncom::Vyn>(isolate, info.This());
    // Looked up only when there is a definition. The two failures differ for the script: no
    // definition reads as null, no context as undefined.
    JScriptContext* context = definition ? JScriptContext::of(info.This()) : nullptr;
    if (!context) {
        if (!definition) info.GetReturnValue().SetNull();
        return;
    }
    v8::Local<v8::Context> local = isolate->GetCurrentContext();
    v8::Local<v8::Object> collection;
    if (!context->classTemplate(ScriptClass::EcuItemCollection, &buildCollection)->NewInstance(local).ToLocal(&collection))
        return;
    // The definition and the kind are both attached before the collection becomes reachable by
    // scripts, because each of its members needs the two.
    JSSetPrivate(collection, definition);
    if (collection->SetPrivate(local, kindKey(isolate), v8::Integer::New(isolate, int(kind))).IsNothing()) return;
    // This is what makes def.maps === def.maps true. Without it every read would make a new
    // collection, and the item objects cached by way of the old one would not be found again.
    if (!replaceWithData(info.This(), local, name, collection)) return;
    info.GetReturnValue().Set(collection);
}

v8::Local<v8::Value> readDefinition0(v8::Isolate* i, vorncom::Vyn& d) { return toV8String(i, d.name()); }
v8::Local<v8::Value> readDefinition1(v8::Isolate* i, vorncom::Vyn& d) { return toV8String(i, versionText(d)); }
// Joined without a separator: the name "ABC" and the version "12" give "ABC12".
v8::Local<v8::Value> readDefinition2(v8::Isolate* i, vorncom::Vyn& d) { return toV8String(i, d.name() + versionText(d)); }
v8::Local<v8::Value> readDefinition3(v8::Isolate* i, vorncom::Vyn& d) { return v8::Boolean::New(i, d.usesNewModifiers()); }
v8::Local<v8::Value> readDefinition4(v8::Isolate* i, vorncom::Vyn& d) { return v8::Boolean::New(i, d.isSecurable()); }
// A write length of 1 gives false; 2 or 4 gives true.
v8::Local<v8::Value> readDefinition5(v8::Isolate* i, vorncom::Vyn& d) { return v8::Boolean::New(i, uint32_t(d.defaultProtocol().writeLength) >= 2); }
v8::Local<v8::Value> readDefinition6(v8::Isolate* i, vorncom::Vyn& d) { return v8::Boolean::New(i, d.isBigEndian()); }
v8::Local<v8::Value> readDefinition7(v8::Isolate* i, vorncom::Vyn& d) { return v8::Integer::New(i, d.logBufferSize()); }
v8::Local<v8::Value> readDefinition8(v8::Isolate* i, vorncom::Vyn& d) { return v8::Integer::New(i, d.calNameSize()); }
// Enumerations are counted on the definition directly, since they are not reached through an
// EcuItemKind here; they have a count but no collection property.
v8::Local<v8::Value> readDefinition9(v8::Isolate* i, vorncom::Vyn& d) { return v8::Integer::NewFromUnsigned(i, uint32_t(d.enumerations().count())); }

// Binds every property of the definition object. A name added, renamed or removed here needs the
// same change in registerEcuDefinitionScriptMembers, which repeats the list by hand.
void buildDefinition(JScriptContext& context, v8::Local<v8::ObjectTemplate> t) {
    v8::Isolate* isolate = context.isolate();
    // With no setter and the read-only attribute, an assignment from a script is ignored, or
    // throws a TypeError in strict mode.
    auto readOnly = [&](const char* name, v8::AccessorNameGetterCallback read) {
        t->SetAccessor(toV8String(isolate, name), read, nullptr, v8::Local<v8::Value>(), v8::DEFAULT, v8::ReadOnly);
    };
    readOnly("name", &definitionGetter<&readDefinition0>);
    readOnly("version",
             &definitionGetter<&readDefinition1>);
    readOnly("fullName", &definitionGetter<&readDefinition2>);
    readOnly("fileName", &definitionGetter<&readFileName>);
    readOnly("usesNewModifiers",
             &definitionGetter<&readDefinition3>);
    readOnly("isSecurable",
             &definitionGetter<&readDefinition4>);
    readOnly("canWriteWords", &definitionGetter<&readDefinition5>);
    readOnly("isBigEndian",
             &definitionGetter<&readDefinition6>);
    readOnly("logbufferSize",
             &definitionGetter<&readDefinition7>);
    readOnly("calNameSize",
             &definitionGetter<&readDefinition8>);
    readOnly("mapCount", &definitionGetter<&readCount<EcuItemKind::Map>>);
    readOnly("tableCount", &definitionGetter<&readCount<EcuItemKind::Table>>);
    readOnly("optionCount", &definitionGetter<&readCount<EcuItemKind::Option>>);
    readOnly("channelCount", &definitionGetter<&readCount<EcuItemKind::Channel>>);
    // A second name for the channel count; the two cannot differ, as both use the same getter.
    readOnly("parameterCount", &definitionGetter<&readCount<EcuItemKind::Channel>>);
    readOnly("regionCount", &definitionGetter<&readCount<EcuItemKind::Region>>);
    readOnly("userScalarCount", &definitionGetter<&readCount<EcuItemKind::UserScalar>>);
    readOnly("stringCount", &definitionGetter<&readCount<EcuItemKind::EcuString>>);
    readOnly("logMapCount", &definitionGetter<&readCount<EcuItemKind::LogMap>>);
    auto enumerations = &definitionGetter<&readDefinition9>;
    readOnly("enumerationCount", enumerations);
    readOnly("optionListCount", enumerations);
    readOnly("channelTableCount", &definitionGetter<&readCount<EcuItemKind::ChannelTable>>);
    readOnly("parameterTableCount", &definitionGetter<&readCount<EcuItemKind::ChannelTable>>);
    // Not read-only: the first read defines a data property in their place.
    auto collection = [&](const char* name, v8::AccessorNameGetterCallback read) {
        t->SetAccessor(toV8String(isolate, name), read);
    };
    collection("maps", &readCollection<EcuItemKind::Map>);
    collection("tables", &readCollection<EcuItemKind::Table>);
    collection("options", &readCollection<EcuItemKind::Option>);
    collection("channels", &readCollection<EcuItemKind::Channel>);
    // The same items as "channels", but each name makes and keeps its own collection, so
    // def.channels === def.parameters is false.
    collection("parameters", &readCollection<EcuItemKind::Channel>);
    collection("channeltables", &readCollection<EcuItemKind::ChannelTable>);
    collection("ecustrings", &readCollection<EcuItemKind::EcuString>);
    collection("logmaps", &readCollection<EcuItemKind::LogMap>);
    // Log map targets and categories have no count property above; scripts get their number from
    // the collection's length.
    collection("logmaptargets", &readCollection<EcuItemKind::LogMapTarget>);
    collection("regions", &readCollection<EcuItemKind::Region>);
    collection("categories", &readCollection<EcuItemKind::Category>);
    collection("userscalars", &readCollection<EcuItemKind::UserScalar>);
}

}  // namespace

// Makes a new object on every call; a caller that wants one object per definition must keep it, as
// DefinitionConditions does. It returns a local handle, so the caller needs an open handle scope,
// and the handle is empty when the instance could not be made.
v8::Local<v8::Object> newDefinitionObject(JScriptContext& context, vorncom::Vyn* definition) {
    v8::Local<v8::Object> object;
    if (!context.classTemplate(ScriptClass::EcuDefinition, &buildDefinition)->NewInstance(context.localContext()).ToLocal(&object))
        return object;
    JSSetPrivate(object, definition);
    return object;
}

void registerEcuDefinitionScriptMembers() {
    // As buildDefinition and the collections' builder bind them.
    std::vector<ScriptMemberInfo> members;
    for (const char* name : {"name", "version", "fullName", "fileName", "usesNewModifiers", "isSecurable",
                             "canWriteWords", "isBigEndian", "logbufferSize", "calNameSize", "mapCount", "tableCount",
                             "optionCount", "channelCount", "parameterCount", "regionCount", "userScalarCount",
                             "stringCount", "logMapCount", "enumerationCount", "optionListCount", "channelTableCount",
                             "parameterTableCount"})
        members.push_back(scriptProperty(name));
    // These carry the class name of their value as well, which ties them to the EcuItemCollection
    // members registered below.
    for (const char* name : {"maps", "tables", "options", "channels", "parameters", "channeltables", "ecustrings",
                             "logmaps", "logmaptargets", "regions", "categories", "userscalars"})
        members.push_back(scriptProperty(name, "EcuItemCollection"));
    registerScriptClassMembers("EcuDefinition", std::string(), std::move(members));
    registerScriptClassMembers("EcuItemCollection", std::string(),
                               {scriptProperty("length"), scriptMethod("at", "index", "EcuItem"),
                                scriptMethod("find", "name", "EcuItem"), scriptMethod("indexOf", "item")});
}

// The factory receives an untyped pointer and casts it without a check, so whoever asks for an
// "EcuDefinition" must pass a pointer that was a vorncom::Vyn* when it became void*.
void registerEcuDefinitionScriptClass() {
    registerScriptClass(vorn::String("EcuDefinition"), [](Context& context, void* native) -> v8::Local<v8::Object> {
        // The templates belong to a JScriptContext, so a context without one gets an empty handle.
        JScriptContext* application = context.applicationContext();
        if (!application) return v8::Local<v8::Object>();
        return newDefinitionObject(*application, static_cast<vorncom::Vyn*>(native));
    });
}

}  // namespace jscript
