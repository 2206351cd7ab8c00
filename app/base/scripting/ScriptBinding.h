#pragma once
// Native objects as script objects. A wrapped script object has two
// internal fields: field 0 points at the object's native slot, field 1 at
// the type tag (cast checker) of the native's root family. The slot holds
// the native through a guarded pointer, so a script object kept past its
// native finds nothing and its casts fail; it never reaches freed memory.
// Slots belong to the context the object was made in and go when the script
// object is collected or the context ends.
//
// Every script method runs through QvJs_invoke (argument count, context,
// native exceptions to thrown strings) and checks its receiver with
// callWithThis. Failures reach scripts as thrown plain strings. Cast
// messages name classes by the fixed table of JSTypeName, not by the
// compiler's type information.

#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptContext.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Var.h"
#include "framework/core/Exception.h"
#include "framework/core/GuardedPtr.h"

#include <v8.h>

#include <cstdint>
#include <exception>
#include <type_traits>
#include <typeinfo>

namespace vorncom {
class Ecu;
class Vyn;
class VynItem;
class EcuObject;
class ComType;
class UserScalar;
class Category;
}  // namespace vorncom

namespace jscript {

// The name a class has in cast messages. Unnamed classes cannot be cast.
template <class T>
struct JSTypeName;

#define JSCRIPT_TYPE_NAME(Type, Text)                   \
    template <>                                         \
    struct JSTypeName<Type> {                           \
        static constexpr const char* value = Text;      \
    }

JSCRIPT_TYPE_NAME(vorn::GuardedObject, "class vorn::GuardedObject");
JSCRIPT_TYPE_NAME(vorncom::MetaObject, "class vorncom::MetaObject");
JSCRIPT_TYPE_NAME(vorncom::Ecu, "class vorncom::Ecu");
JSCRIPT_TYPE_NAME(vorncom::Vyn, "class vorncom::Vyn");
JSCRIPT_TYPE_NAME(vorncom::VynItem, "class vorncom::VynItem");
JSCRIPT_TYPE_NAME(vorncom::EcuObject, "class vorncom::EcuObject");
JSCRIPT_TYPE_NAME(vorncom::ComType, "class vorncom::ComType");
JSCRIPT_TYPE_NAME(vorncom::UserScalar, "class vorncom::UserScalar");
JSCRIPT_TYPE_NAME(vorncom::Category, "class vorncom::Category");

// The root families a native is stored under.
enum JSRootKind : int32_t { kRootGuarded = 1, kRootWindow = 2, kRootMetaObject = 3 };

struct JSRootPointer {
    void* pointer;
    int32_t kind;
};

// What field 0 of a wrapped object points at, owned by the context the
// object was made in.
class JSNativeSlot : public ContextOwned {
public:
    JSNativeSlot(vorn::GuardedObject* guard, void* root) : m_guard(guard), m_root(root) {}
    ~JSNativeSlot() override { m_object.Reset(); }
    // The native converted to its root class, null once it is gone.
    void* root() const { return m_guard.get() ? m_root : nullptr; }
    // The application context of the object's creation context, when that
    // is the context owning the slot (both end together); else null, and
    // JScriptContext::of answers.
    JScriptContext* creationContext() const { return m_creationContext; }
    void setCreationContext(JScriptContext* context) { m_creationContext = context; }
    // Frees the slot with its script object.
    void watch(Context& owner, v8::Local<v8::Object> object);
    // The script object, when still alive, forgets the slot: its casts then
    // fail with "Null internal field.".
    void contextEnding() override;

private:
    static void collected(const v8::WeakCallbackInfo<JSNativeSlot>& info);

    vorn::GuardedPtr<vorn::GuardedObject> m_guard;
    void* m_root;
    Context* m_owner = nullptr;
    JScriptContext* m_creationContext = nullptr;
    v8::Global<v8::Object> m_object;
};

// The type tag of a root family; the base answers {null, 1}, so a cast
// through an untyped tag fails.
class JSCastChecker {
public:
    JSCastChecker() = default;
    virtual ~JSCastChecker() = default;
    virtual JSRootPointer classify(const JSNativeSlot* slot) const { return {nullptr, kRootGuarded}; }

    template <class T>
    T* cast(const JSNativeSlot* slot) const {
        // A tag whose family is fixed answers without a virtual call.
        const JSRootPointer root = m_rootKind ? JSRootPointer{slot ? slot->root() : nullptr, m_rootKind} : classify(slot);
        if (!root.pointer) return nullptr;
        if (root.kind == kRootGuarded) {
            auto* guarded = static_cast<vorn::GuardedObject*>(root.pointer);
            // Receivers are mostly of exactly the class asked for: that needs
            // no search of the class tree.
            // The same type information object is the same class, known a
            // load sooner than by comparing names.
            if constexpr (requires(vorn::GuardedObject* g) { static_cast<T*>(g); }) {
                const std::type_info& type = typeid(*guarded);
                if (&type == &typeid(T) || type == typeid(T)) return static_cast<T*>(guarded);
            }
            return dynamic_cast<T*>(guarded);
        }
        if (root.kind == kRootMetaObject) {
            if constexpr (std::is_same_v<T, vorncom::MetaObject>)
                return static_cast<vorncom::MetaObject*>(root.pointer);
            else
                return dynamic_cast<T*>(static_cast<vorncom::MetaObject*>(root.pointer));
        }
        return nullptr;  // windows are cast by the window layer's tag
    }

protected:
    // The family of every native under this tag, the slot's root as it is;
    // 0 when classify decides.
    explicit JSCastChecker(int32_t rootKind) : m_rootKind(rootKind) {}

private:
    int32_t m_rootKind = 0;
};

template <class Root>
class JSCastCheckerDynamic : public JSCastChecker {
public:
    static const JSCastCheckerDynamic& instance() {
        static const JSCastCheckerDynamic checker;
        return checker;
    }
    JSRootPointer classify(const JSNativeSlot* slot) const override { return {slot ? slot->root() : nullptr, kKind}; }

private:
    static constexpr int32_t kKind = std::is_same_v<Root, vorncom::MetaObject> ? kRootMetaObject : kRootGuarded;
    JSCastCheckerDynamic() : JSCastChecker(kKind) {}
};

// Throws the text into the isolate as a plain string.
void JSThrow(v8::Isolate* isolate, const vorn::String& text);

// Fills both fields of a wrapped object: a slot owned by the current
// context (freed when the object is collected) and the root's tag. An object
// with fewer than two fields is left alone.
void JSSetPrivate(v8::Local<v8::Object> object, vorn::GuardedObject* native);
void wrapMetaObject(v8::Local<v8::Object> object, vorncom::MetaObject* item);

// Instantiates the template (given 2 fields) as the parent's named property
// (the global object's when the parent is empty) around the native: an
// empty result when the engine made none.
v8::Local<v8::Object> newWrappedObject(Context& context, v8::Local<v8::Object> parent, vorn::GuardedObject* native,
                                       const char* name, v8::Local<v8::ObjectTemplate> objectTemplate);

namespace detail {
// Fields 0 and 1 of a wrapped object hold the slot and the tag as aligned
// pointers, read inline without making a handle (an engine value in a field
// was read through two engine calls and a new handle). A field never set
// holds an engine value (undefined), whose tagged word is odd where an
// aligned pointer is even, so it reads as none.
#if defined(V8_SANDBOXED_EXTERNAL_POINTERS) || defined(V8_ENABLE_CHECKS)
#error "wrapped objects' fields are read as raw words: not with sandboxed pointers or checked reads"
#endif
inline const void* pointerOfWord(uintptr_t raw) {
    return (raw & uintptr_t(v8::internal::kHeapObjectTagMask)) == uintptr_t(v8::internal::kHeapObjectTag)
               ? nullptr
               : reinterpret_cast<const void*>(raw);
}
inline const void* fieldPointer(v8::Local<v8::Object> object, int index) {
    return pointerOfWord(reinterpret_cast<uintptr_t>(object->GetAlignedPointerFromInternalField(index)));
}
// Field 0's slot and field 1's tag of an object of two fields or more;
// null when absent.
inline const JSNativeSlot* slotOf(v8::Local<v8::Object> object) {
    return static_cast<const JSNativeSlot*>(fieldPointer(object, 0));
}
inline const JSCastChecker* checkerOf(v8::Local<v8::Object> object) {
    return static_cast<const JSCastChecker*>(fieldPointer(object, 1));
}
// The receiver of each member call running on this thread, innermost
// first, with its field count (an object's never changes) and its fields as
// read when the call began: the body's cast of its receiver reads them no
// more. A slot freed or replaced meanwhile is put right here (see
// JSNativeSlot::contextEnding and JSSetPrivate).
struct CallReceiver {
    v8::Local<v8::Object> object;
    int fields;
    const JSNativeSlot* slot;
    const JSCastChecker* checker;
    CallReceiver* outer;
};
extern constinit thread_local CallReceiver* t_callReceiver;
// The fields of an object: its count, and when it has two or more, its
// slot and tag (null when unset).
struct Fields {
    int count = 0;
    const JSNativeSlot* slot = nullptr;
    const JSCastChecker* checker = nullptr;
};
// The engine maps (object layouts) met on objects of two fields or more at
// a plain object's field offsets, so that such an object's fields are read
// without asking the engine for its field count, one call per member call.
// An isolate's table is in one of its data slots and is emptied before
// every collection: only a collection frees or moves a map, so until then
// a map's address stands for one layout.
struct ReceiverMaps {
    static constexpr unsigned kSize = 16;
    static unsigned indexOf(uintptr_t map) { return unsigned(map >> 4) % kSize; }
    struct Entry {
        uintptr_t map = 0;
        int fields = 0;
    };
    Entry entries[kSize];
};
// The slot before the isolate guard's (the last).
inline constexpr uint32_t kReceiverMapsSlot = v8::internal::Internals::kNumIsolateDataSlots - 2;
// Gives the isolate its table (at its making), and takes it (before its
// disposal).
void addReceiverMaps(v8::Isolate* isolate);
void removeReceiverMaps(v8::Isolate* isolate);
// Field `index` of a plain object of that many fields or more, as the
// engine's own inline read finds it.
inline const void* plainField(uintptr_t object, int index) {
    using I = v8::internal::Internals;
    return pointerOfWord(I::ReadRawField<uintptr_t>(object, I::kJSObjectHeaderSize + I::kEmbedderDataSlotSize * index));
}
// The fields as the engine reports them, the object's map entered in the
// isolate's table when it qualifies.
Fields fieldsAskingTheEngine(v8::Isolate* isolate, v8::Local<v8::Object> object);
// With an isolate, its table answers for a map met before.
// Inline always: in a member call it folds to the fields the wrapper read.
[[gnu::always_inline]] inline Fields fieldsOf(v8::Isolate* isolate, v8::Local<v8::Object> object) {
    // The receiver is mostly asked for through the handle it came in.
    if (const CallReceiver* known = t_callReceiver;
        known && (*known->object == *object || known->object == object))
        return {known->fields, known->slot, known->checker};
    if (const auto* table = isolate ? static_cast<const ReceiverMaps*>(isolate->GetData(kReceiverMapsSlot)) : nullptr) {
        using I = v8::internal::Internals;
        const uintptr_t address = *reinterpret_cast<const v8::internal::Address*>(*object);
        const uintptr_t map = I::ReadTaggedPointerField(address, I::kHeapObjectMapOffset);
        if (const ReceiverMaps::Entry& entry = table->entries[ReceiverMaps::indexOf(map)]; entry.map == map)
            return {entry.fields, static_cast<const JSNativeSlot*>(plainField(address, 0)),
                    static_cast<const JSCastChecker*>(plainField(address, 1))};
    }
    return fieldsAskingTheEngine(isolate, object);
}
void throwCastFailure(v8::Isolate* isolate, const char* typeName, const char* what);
}  // namespace detail

// The native behind a script object, checked to be a T; null with the
// failure thrown ("JSPrivateCast<%0> failed: Null internal field." /
// "... Invalid object type."); null and nothing thrown for an object
// without internal fields.
template <class T>
T* JSPrivateCast(v8::Isolate* isolate, v8::Local<v8::Object> object) {
    if (object.IsEmpty()) return nullptr;
    // Only objects of two fields or more are wrapped (one field is a
    // native object's, never a slot).
    const detail::Fields fields = detail::fieldsOf(isolate, object);
    if (fields.count < 1) return nullptr;
    const JSNativeSlot* slot = fields.slot;
    if (!slot) {
        detail::throwCastFailure(isolate, JSTypeName<T>::value, "Null internal field.");
        return nullptr;
    }
    const JSCastChecker* checker = fields.checker;
    T* native = checker ? checker->cast<T>(slot) : nullptr;
    if (!native) detail::throwCastFailure(isolate, JSTypeName<T>::value, "Invalid object type.");
    return native;
}

// The native behind a script object when it is a T; null, and nothing
// thrown, for anything else.
template <class T>
T* JSNativeOf(v8::Local<v8::Object> object) {
    if (object.IsEmpty()) return nullptr;
    const detail::Fields fields = detail::fieldsOf(nullptr, object);
    return fields.slot && fields.checker ? fields.checker->cast<T>(fields.slot) : nullptr;
}

// JSNativeOf for an object known to have been made with two fields or more.
template <class T>
T* JSWrappedNativeOf(v8::Local<v8::Object> object) {
    const JSNativeSlot* slot = detail::slotOf(object);
    const JSCastChecker* checker = slot ? detail::checkerOf(object) : nullptr;
    return checker ? checker->cast<T>(slot) : nullptr;
}

// The value form: a non-object gives "JSPrivateCast<%0> failed: Value is
// not an object.".
template <class T>
T* JSPrivateCast(v8::Isolate* isolate, v8::Local<v8::Value> value) {
    if (value.IsEmpty() || !value->IsObject()) {
        detail::throwCastFailure(isolate, JSTypeName<T>::value, "Value is not an object.");
        return nullptr;
    }
    return JSPrivateCast<T>(isolate, value.As<v8::Object>());
}

// "Invalid object type, expected %0", translated, replacing a cast's message.
void throwInvalidReceiver(v8::Isolate* isolate, const char* typeName);

// The member-call guard: the body runs with the receiver's native, or the
// receiver failure is thrown and the body does not run.
template <class T, class Body>
void callWithThis(const v8::FunctionCallbackInfo<v8::Value>& info, Body body) {
    T* self = JSPrivateCast<T>(info.GetIsolate(), info.This());
    if (!self) {
        throwInvalidReceiver(info.GetIsolate(), JSTypeName<T>::value);
        return;
    }
    body(self);
}

// The method wrapper: "Invalid number of arguments" with fewer than the
// minimum, "Invalid context" when the receiver was made in no application
// context, else the body; a vorn::Exception's message or a standard
// exception's text is thrown into the script as a string.
using ScriptOperation = void (*)(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext& context);
void QvJs_invoke(const v8::FunctionCallbackInfo<v8::Value>& info, ScriptOperation body, int minimumArguments);

namespace detail {
void throwTooFewArguments(v8::Isolate* isolate);
void throwNoContext(v8::Isolate* isolate);
void throwNativeFailure(v8::Isolate* isolate, const vorn::Exception& failure);
void throwNativeFailure(v8::Isolate* isolate, const std::exception& failure);
}  // namespace detail

// The wrapper with its body inline (a lambda's), as QvJs_invoke: the
// body's cast of its receiver then takes the fields read here as they are.
template <class Body>
inline void QvJs_invoke(const v8::FunctionCallbackInfo<v8::Value>& info, Body body, int minimumArguments) {
    v8::Isolate* isolate = info.GetIsolate();
    if (info.Length() < minimumArguments) {
        detail::throwTooFewArguments(isolate);
        return;
    }
    const v8::Local<v8::Object> receiver = info.This();
    const detail::Fields fields = detail::fieldsOf(isolate, receiver);
    JScriptContext* context = fields.slot ? fields.slot->creationContext() : nullptr;
    if (!context) context = JScriptContext::of(receiver);
    if (!context) {
        detail::throwNoContext(isolate);
        return;
    }
    struct Known {
        detail::CallReceiver receiver;
        Known(v8::Local<v8::Object> object, const detail::Fields& fields)
            : receiver{object, fields.count, fields.slot, fields.checker, detail::t_callReceiver} {
            detail::t_callReceiver = &receiver;
        }
        ~Known() { detail::t_callReceiver = receiver.outer; }
    } known(receiver, fields);
    try {
        body(info, *context);
    } catch (const vorn::Exception& e) {
        detail::throwNativeFailure(isolate, e);
    } catch (const std::exception& e) {
        detail::throwNativeFailure(isolate, e);
    }
}

// Argument conversions of the method bodies.
uint32_t QvJs_toUint32(const v8::FunctionCallbackInfo<v8::Value>& info, int index);
int32_t QvJs_toInt32(const v8::FunctionCallbackInfo<v8::Value>& info, int index);

// ECU numbers: undefined the empty Var, null a 4-byte zero, text parsed,
// anything else its number as a double; back, by the Var's data type (64-bit
// values of 2^48 - 1 and above as their decimal text).
vorncom::Var jsToVar(v8::Isolate* isolate, v8::Local<v8::Value> value);
v8::Local<v8::Value> varToJs(v8::Isolate* isolate, const vorncom::Var& value);
inline vorncom::Var QvJs_toVar(v8::Isolate* isolate, v8::Local<v8::Value> value) { return jsToVar(isolate, value); }
inline v8::Local<v8::Value> QvJs_fromVar(v8::Isolate* isolate, const vorncom::Var& value) {
    return varToJs(isolate, value);
}

// The site an item method's "axes" argument selects: up to three
// coordinates of an array; no array, the empty site. A coordinate that is
// no whole number from 0 to 2^32 - 1 (a negative or fractional number, a
// hole, NaN, a text with more than digits) is kept as 0 and marked
// unreadable, so that a caller never takes it for the first cell.
struct ScriptSite {
    int count = 0;
    uint32_t coordinates[3] = {0, 0, 0};
    bool readable[3] = {true, true, true};
    // The element as the script gave it, for a message (empty when readable).
    vorn::String given[3];
};
ScriptSite siteFromArgument(const v8::FunctionCallbackInfo<v8::Value>& info, int index);

}  // namespace jscript
