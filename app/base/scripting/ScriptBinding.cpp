/*
 * Binds natives to script objects, converts values between the engine and Var, and turns native
 * failures into thrown strings. setPrivate builds a slot, has it watch the script object, hands it
 * to the current context and writes slot and tag into the object's two fields, where the casts
 * find them. A slot ends through collected when its object dies first, or through contextEnding
 * when the context does. Running member calls keep copies of those fields in a per-thread chain,
 * so code that changes a field must correct the chain too.
 */
#include "app/base/scripting/ScriptBinding.h"

#include "framework/core/Translator.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace jscript {

// The reference is weak, so the slot does not keep its script object alive. The engine holds this
// slot's address as the callback parameter, so the slot must not move afterwards.
void JSNativeSlot::watch(Context& owner, v8::Local<v8::Object> object) {
    m_owner = &owner;
    m_object.Reset(owner.isolate(), object);
    m_object.SetWeak(this, &JSNativeSlot::collected, v8::WeakCallbackType::kParameter);
}

void JSNativeSlot::contextEnding() {
    if (m_object.IsEmpty() || !m_owner) return;
    v8::Local<v8::Object> object = m_object.Get(m_owner->isolate());
    if (object->InternalFieldCount() > 1) object->SetAlignedPointerInInternalField(0, nullptr);
    m_object.Reset();
    // A member call still running has a copy of the slot pointer; left in place, a later cast of
    // the receiver in its body would read a freed slot.
    for (detail::CallReceiver* known = detail::t_callReceiver; known; known = known->outer)
        if (known->slot == this) known->slot = nullptr;
}

void JSNativeSlot::collected(const v8::WeakCallbackInfo<JSNativeSlot>& info) {
    JSNativeSlot* slot = info.GetParameter();
    // The engine requires a weak callback to reset its handle before it returns. The release comes
    // last because it gives up the slot itself.
    slot->m_object.Reset();
    slot->m_owner->release(slot);
}

void JSThrow(v8::Isolate* isolate, const vorn::String& text) { isolate->ThrowException(toV8String(isolate, text)); }

namespace {

void setPrivate(v8::Local<v8::Object> object, vorn::GuardedObject* guard, void* root, const JSCastChecker& checker) {
    if (object.IsEmpty() || object->InternalFieldCount() < 2) return;
    v8::Isolate* isolate = object->GetIsolate();
    Context* owner = Context::current(isolate);
    if (!owner) return;  // no context to own the slot: the object stays unwrapped
    auto slot = std::make_unique<JSNativeSlot>(guard, root);
    slot->watch(*owner, object);
    // The context every call on the object asks for, found once: kept while
    // the slot lives, which is while its owner does.
    v8::Local<v8::Context> created;
    // Cached only when the owner is its own application context and the object was created in it,
    // so that pointer cannot outlive the slot. Otherwise it stays null and QvJs_invoke looks the
    // context up on each call.
    if (owner->applicationContext() == owner && object->GetCreationContext().ToLocal(&created) &&
        Context::of(created) == owner)
        slot->setCreationContext(owner->applicationContext());
    JSNativeSlot* kept = static_cast<JSNativeSlot*>(owner->adopt(std::move(slot)));
    object->SetAlignedPointerInInternalField(0, kept);
    object->SetAlignedPointerInInternalField(1, const_cast<JSCastChecker*>(&checker));
    // The object may be the receiver of a call already under way, whose fields were read before
    // this wrapping. Without the update the body's cast would still see the old fields.
    for (detail::CallReceiver* known = detail::t_callReceiver; known; known = known->outer)
        if (known->object == object) {
            known->slot = kept;
            known->checker = &checker;
        }
}

}  // namespace

void JSSetPrivate(v8::Local<v8::Object> object, vorn::GuardedObject* native) {
    setPrivate(object, native, native, JSCastCheckerDynamic<vorn::GuardedObject>::instance());
}

// The item is passed twice because each parameter converts it differently: the guard to a
// GuardedObject pointer, the root to void straight from MetaObject. The cast turns the root back
// with a static_cast to MetaObject, so it must be stored from exactly that type.
void wrapMetaObject(v8::Local<v8::Object> object, vorncom::MetaObject* item) {
    setPrivate(object, item, item, JSCastCheckerDynamic<vorncom::MetaObject>::instance());
}

v8::Local<v8::Object> newWrappedObject(Context& context, v8::Local<v8::Object> parent, vorn::GuardedObject* native,
                                       const char* name, v8::Local<v8::ObjectTemplate> objectTemplate) {
    // Must precede the instantiation: the field count is fixed when an object is made, and
    // setPrivate leaves objects with fewer than two fields unwrapped.
    objectTemplate->SetInternalFieldCount(2);
    v8::Local<v8::Object> object;
    context.newObjectInstance(&object, parent, name, objectTemplate);
    if (!object.IsEmpty()) JSSetPrivate(object, native);
    return object;
}

namespace detail {

constinit thread_local CallReceiver* t_callReceiver = nullptr;

namespace {

void forgetReceiverMaps(v8::Isolate*, v8::GCType, v8::GCCallbackFlags, void* table) {
    *static_cast<ReceiverMaps*>(table) = ReceiverMaps();
}

}  // namespace

void addReceiverMaps(v8::Isolate* isolate) {
    auto* table = new ReceiverMaps;
    isolate->SetData(kReceiverMapsSlot, table);
    isolate->AddGCPrologueCallback(&forgetReceiverMaps, table);
}

void removeReceiverMaps(v8::Isolate* isolate) {
    auto* table = static_cast<ReceiverMaps*>(isolate->GetData(kReceiverMapsSlot));
    if (!table) return;
    // The callback goes before the table is deleted, or the next collection would write into freed
    // memory.
    isolate->RemoveGCPrologueCallback(&forgetReceiverMaps, table);
    isolate->SetData(kReceiverMapsSlot, nullptr);
    delete table;
}

// The slow path of fieldsOf, taken on a table miss or without an isolate; in the latter case
// nothing is entered.
Fields fieldsAskingTheEngine(v8::Isolate* isolate, v8::Local<v8::Object> object) {
    Fields fields{object->InternalFieldCount()};
    if (fields.count < 2) return fields;
    fields.slot = slotOf(object);
    fields.checker = checkerOf(object);
    // Only a map whose objects the engine's inline read serves is entered:
    // their fields are where plainField looks.
    using I = v8::internal::Internals;
    const uintptr_t address = *reinterpret_cast<const v8::internal::Address*>(*object);
    auto* table = isolate ? static_cast<ReceiverMaps*>(isolate->GetData(kReceiverMapsSlot)) : nullptr;
    if (table && v8::internal::CanHaveInternalField(I::GetInstanceType(address))) {
        const uintptr_t map = I::ReadTaggedPointerField(address, I::kHeapObjectMapOffset);
        // Maps sharing an index overwrite each other: 0x1231 and 0x1331 both give 3. The loser
        // only costs another trip through this function, since fieldsOf compares the whole map
        // address.
        table->entries[ReceiverMaps::indexOf(map)] = {map, fields.count};
    }
    return fields;
}

void throwCastFailure(v8::Isolate* isolate, const char* typeName, const char* what) {
    JSThrow(isolate, vorn::String(L"JSPrivateCast<%0> failed: %1").arg(vorn::String(typeName)).arg(vorn::String(what)));
}

}  // namespace detail

void throwInvalidReceiver(v8::Isolate* isolate, const char* typeName) {
    JSThrow(isolate, vorn::tr("Invalid object type, expected %0").arg(vorn::String(vorn::String::FromUTF8(typeName))));
}

namespace detail {

void throwTooFewArguments(v8::Isolate* isolate) { JSThrow(isolate, vorn::tr("Invalid number of arguments")); }

void throwNoContext(v8::Isolate* isolate) { JSThrow(isolate, vorn::tr("Invalid context")); }

void throwNativeFailure(v8::Isolate* isolate, const vorn::Exception& failure) { JSThrow(isolate, failure.message()); }

void throwNativeFailure(v8::Isolate* isolate, const std::exception& failure) {
    JSThrow(isolate, vorn::String(failure.what()));
}

}  // namespace detail

void QvJs_invoke(const v8::FunctionCallbackInfo<v8::Value>& info, ScriptOperation body, int minimumArguments) {
    // The explicit template argument selects the template; a plain call would pick this very
    // overload and recurse without end.
    QvJs_invoke<ScriptOperation>(info, body, minimumArguments);
}

// Follows the script rules for 32-bit conversion: -1 gives 4294967295, and NaN or an absent
// argument gives 0. A conversion that throws also gives 0, with the exception left pending.
uint32_t QvJs_toUint32(const v8::FunctionCallbackInfo<v8::Value>& info, int index) {
    return info[index]->Uint32Value(info.GetIsolate()->GetCurrentContext()).FromMaybe(0);
}

int32_t QvJs_toInt32(const v8::FunctionCallbackInfo<v8::Value>& info, int index) {
    return info[index]->Int32Value(info.GetIsolate()->GetCurrentContext()).FromMaybe(0);
}

vorncom::Var jsToVar(v8::Isolate* isolate, v8::Local<v8::Value> value) {
    if (value.IsEmpty() || value->IsUndefined()) return vorncom::Var();
    if (value->IsNull()) return vorncom::Var(uint32_t(0));
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    if (value->IsString()) return vorncom::Var::parseWhole(JSValueToString(context, value));
    // Booleans and objects come here as well: true becomes 1.0. A conversion that throws yields
    // NaN.
    return vorncom::Var(value->NumberValue(context).FromMaybe(std::nan("")));
}

v8::Local<v8::Value> varToJs(v8::Isolate* isolate, const vorncom::Var& value) {
    using namespace vorncom;
    switch (value.type()) {
    case kTypeUndefined: return v8::Undefined(isolate);
    case kTypeUInt8:
    case kTypeUInt16:
    case kTypeUInt24:
    case kTypeUInt32:
    case kTypeCc16:
    case kTypeCc24:
    case kTypeCc32: return v8::Integer::NewFromUnsigned(isolate, uint32_t(value.payload()));
    case kTypeInt8:
    case kTypeInt16:
    case kTypeInt24:
    case kTypeInt32: return v8::Integer::New(isolate, int32_t(value.toDouble()));
    case kTypeFloat:
    case kTypeDouble: return v8::Number::New(isolate, value.toDouble());
    case kTypeUInt64:
    case kTypeInt64: {
        // Doubles carry integers exactly only so far: larger ones go as text.
        const double d = value.toDouble();
        // The bound is exclusive on both sides: 281474976710654 goes as a number, 281474976710655
        // and -281474976710655 as text. A script adding to such a value therefore joins strings.
        if (d >= 0 ? d < double(0xFFFFFFFFFFFFull) : -d < double(0xFFFFFFFFFFFFull)) return v8::Number::New(isolate, d);
        return toV8String(isolate, value.toString());
    }
    default: break;
    }
    const double raw = (value.type() & kTypeSignedBit) ? double(value.signedPayload()) : double(value.payload());
    return v8::Number::New(isolate, raw);
}

namespace {

// The index an element names: a number that is a whole number within 32
// bits, or a text of decimal digits only that is one.
bool siteIndexOf(v8::Local<v8::Context> context, v8::Local<v8::Value> element, uint32_t& out) {
    double number = 0.0;
    if (element->IsNumber()) {
        number = element.As<v8::Number>()->Value();
    } else if (element->IsString()) {
        const std::string text = JSValueToStdString(context, element);
        // Ten digits are enough for 4294967295 and keep stod from overflowing. "4294967296" passes
        // here and fails the range test below; "-1", "1.0" and " 3" fail here, while "007" is read
        // as 7.
        if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
        number = std::stod(text);
    } else {
        return false;
    }
    if (!std::isfinite(number) || number < 0.0 || number > 4294967295.0 || std::trunc(number) != number) return false;
    out = uint32_t(number);
    return true;
}

}  // namespace

// The array [2, "x", 1.5] gives count 3, coordinates 2, 0, 0, and the second and third marked
// unreadable, with "x" in its quotes and 1.5 as their given texts.
ScriptSite siteFromArgument(const v8::FunctionCallbackInfo<v8::Value>& info, int index) {
    ScriptSite site;
    if (info.Length() < index + 1 || !info[index]->IsArray()) return site;
    v8::Isolate* isolate = info.GetIsolate();
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Array> array = info[index].As<v8::Array>();
    // Elements after the third are ignored, not reported: an array of five gives count 3.
    site.count = int(std::min<uint32_t>(array->Length(), 3));
    for (int i = 0; i < site.count; ++i) {
        v8::Local<v8::Value> element;
        // Fails when reading the element throws, as a getter can. A hole does not fail: it reads
        // as undefined and is refused by siteIndexOf.
        if (!array->Get(context, uint32_t(i)).ToLocal(&element)) {
            site.readable[i] = false;
            site.given[i] = vorn::String(L"undefined");
            continue;
        }
        if (siteIndexOf(context, element, site.coordinates[i])) continue;
        site.readable[i] = false;
        site.coordinates[i] = 0;
        // The quotes let a message tell the text "1.5" from the number 1.5.
        if (element->IsString())
            site.given[i] = vorn::String(L"\"") + JSValueToString(context, element) + L"\"";
        else
            site.given[i] = JSValueToString(context, element);
    }
    return site;
}

}  // namespace jscript
