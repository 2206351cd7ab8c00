#pragma once
// DispInvoke's stand-in: a late-bound call checked against the member's type
// information (its kind, then the number of arguments), the arguments
// coerced to the parameter types, and the member of the object's dispatch
// table run with them. A member's failure becomes DISP_E_EXCEPTION with the
// member's HRESULT as the exception's code.
//
// A dispatch table binds DISPID and kind to a member function; the member's
// parameter types say how each argument is converted, and a trailing out
// pointer is the call's result.

#include "app/gui/automation/AutomationValues.h"
#include "app/gui/automation/CalvixInterfaces.h"
#include "framework/services/com/TypeInfo.h"

#include <functional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace vorn::automation {

template <class Self>
struct DispatchEntry {
    com::DispId dispid;
    com::DispatchKind kind;
    // The arguments already checked for their count; false from the
    // converter means a type mismatch (the argument's index in *bad).
    std::function<HRESULT(Self&, std::vector<AutomationValue>&, AutomationValue*, uint32_t* bad)> call;
};

template <class Self>
using DispatchTable = std::vector<DispatchEntry<Self>>;

// How one parameter of a member is fed from an argument and read back.
template <class P>
struct ArgTraits;

template <>
struct ArgTraits<int32_t> {
    static constexpr bool out = false;
    using Storage = int32_t;
    static bool load(const AutomationValue& v, Storage& s) {
        AutomationValue c;
        if (!changeType(v, com::VT_I4, c)) return false;
        s = int32_t(c.integerValue());
        return true;
    }
    static int32_t pass(Storage& s) { return s; }
};

template <>
struct ArgTraits<uint32_t> {
    static constexpr bool out = false;
    using Storage = uint32_t;
    static bool load(const AutomationValue& v, Storage& s) {
        AutomationValue c;
        if (!changeType(v, com::VT_UI4, c)) return false;
        s = uint32_t(c.integerValue());
        return true;
    }
    static uint32_t pass(Storage& s) { return s; }
};

template <>
struct ArgTraits<double> {
    static constexpr bool out = false;
    using Storage = double;
    static bool load(const AutomationValue& v, Storage& s) {
        AutomationValue c;
        if (!changeType(v, com::VT_R8, c)) return false;
        s = c.realValue();
        return true;
    }
    static double pass(Storage& s) { return s; }
};

// BSTR: null (and a left-out argument) is the empty text.
template <>
struct ArgTraits<const String&> {
    static constexpr bool out = false;
    using Storage = String;
    static bool load(const AutomationValue& v, Storage& s) {
        if (v.type() == com::VT_NULL || v.type() == com::VT_ERROR) return true;
        AutomationValue c;
        if (!changeType(v, com::VT_BSTR, c)) return false;
        s = stringFromBstr(c.textValue());
        return true;
    }
    static const String& pass(Storage& s) { return s; }
};

// VARIANT: as given.
template <>
struct ArgTraits<const AutomationValue&> {
    static constexpr bool out = false;
    using Storage = AutomationValue;
    static bool load(const AutomationValue& v, Storage& s) {
        s = v;
        return true;
    }
    static const AutomationValue& pass(Storage& s) { return s; }
};

// VARIANT* given by the caller: null when the argument was left out.
template <>
struct ArgTraits<const AutomationValue*> {
    static constexpr bool out = false;
    struct Storage {
        AutomationValue value;
        bool given = false;
    };
    static bool load(const AutomationValue& v, Storage& s) {
        s.given = !(v.type() == com::VT_ERROR && v.integerValue() == hresult::DISP_E_PARAMNOTFOUND);
        if (s.given) s.value = v;
        return true;
    }
    static const AutomationValue* pass(Storage& s) { return s.given ? &s.value : nullptr; }
};

// An interface pointer: an object of that interface or null.
template <class I>
    requires std::is_base_of_v<com::IDispatch, I>
struct ArgTraits<I*> {
    static constexpr bool out = false;
    using Storage = com::ComPtr<I>;
    static bool load(const AutomationValue& v, Storage& s) {
        if (v.type() == com::VT_NULL || v.type() == com::VT_EMPTY || v.type() == com::VT_ERROR) return true;
        com::IDispatch* object = optionsDispatch(v);
        if (!object) return false;
        void* found = nullptr;
        if (hresult::failed(object->QueryInterface(I::iid(), &found))) return false;
        s = Storage::adopt(static_cast<I*>(found));
        return true;
    }
    static I* pass(Storage& s) { return s.get(); }
};

// A file-options argument may also be an options object of names (an
// options map, a script's object): its word, as fileOptionsFromOptions
// reads it, is handed on as a file-options object, so that every member
// that works on files takes either form.
template <>
struct ArgTraits<ICalvixFileOptions*> {
    static constexpr bool out = false;
    using Storage = com::ComPtr<ICalvixFileOptions>;
    static bool load(const AutomationValue& v, Storage& s) {
        if (v.type() == com::VT_NULL || v.type() == com::VT_EMPTY || v.type() == com::VT_ERROR) return true;
        com::IDispatch* object = optionsDispatch(v);
        if (!object) return false;
        void* found = nullptr;
        if (!hresult::failed(object->QueryInterface(ICalvixFileOptions::iid(), &found)) && found) {
            s = Storage::adopt(static_cast<ICalvixFileOptions*>(found));
            return true;
        }
        s = Storage::adopt(newFileOptions(fileOptionsFromOptions(object)));
        return true;
    }
    static ICalvixFileOptions* pass(Storage& s) { return s.get(); }
};

template <class T, com::VarType type>
struct IntegerOut {
    static constexpr bool out = true;
    using Storage = T;
    static T* pass(Storage& s) { return &s; }
    static AutomationValue result(Storage& s) { return AutomationValue::integer(type, int64_t(s)); }
};

template <>
struct ArgTraits<int32_t*> : IntegerOut<int32_t, com::VT_I4> {};
template <>
struct ArgTraits<uint32_t*> : IntegerOut<uint32_t, com::VT_UI4> {};
template <>
struct ArgTraits<uint64_t*> : IntegerOut<uint64_t, com::VT_UI8> {};

// VARIANT_BOOL*: -1 or 0 as VT_BOOL.
template <>
struct ArgTraits<int16_t*> {
    static constexpr bool out = true;
    using Storage = int16_t;
    static int16_t* pass(Storage& s) { return &s; }
    static AutomationValue result(Storage& s) { return AutomationValue::boolean(s != 0); }
};

template <>
struct ArgTraits<double*> {
    static constexpr bool out = true;
    using Storage = double;
    static double* pass(Storage& s) { return &s; }
    static AutomationValue result(Storage& s) { return AutomationValue::real(com::VT_R8, s); }
};

template <>
struct ArgTraits<String*> {
    static constexpr bool out = true;
    using Storage = String;
    static String* pass(Storage& s) { return &s; }
    static AutomationValue result(Storage& s) { return AutomationValue::text(toUtf16(s)); }
};

template <>
struct ArgTraits<AutomationValue*> {
    static constexpr bool out = true;
    using Storage = AutomationValue;
    static AutomationValue* pass(Storage& s) { return &s; }
    static AutomationValue result(Storage& s) { return std::move(s); }
};

// An object result: the reference the member stored goes to the caller.
template <>
struct ArgTraits<com::IDispatch**> {
    struct Holder {
        com::IDispatch* object = nullptr;
        ~Holder() {
            if (object) object->Release();
        }
    };
    static constexpr bool out = true;
    using Storage = Holder;
    static com::IDispatch** pass(Storage& s) { return &s.object; }
    static AutomationValue result(Storage& s) { return AutomationValue::adoptObject(std::exchange(s.object, nullptr)); }
};

namespace detail {

template <class Self, class... P, std::size_t... N>
HRESULT callBound(HRESULT (Self::*fn)(P...), Self& self, std::vector<AutomationValue>& args, AutomationValue* result,
                  uint32_t* bad, std::index_sequence<N...>) {
    std::tuple<typename ArgTraits<P>::Storage...> storage;
    std::size_t next = 0;
    bool ok = true;
    [[maybe_unused]] auto load = [&](auto& slot, auto traits) {
        using T = decltype(traits);
        if constexpr (!T::out) {
            if (!ok) return;
            const AutomationValue missing = AutomationValue::error(hresult::DISP_E_PARAMNOTFOUND);
            const AutomationValue& v = next < args.size() ? args[next] : missing;
            if (!T::load(v, slot)) {
                ok = false;
                if (bad) *bad = uint32_t(next);
            }
            ++next;
        }
    };
    (load(std::get<N>(storage), ArgTraits<P>{}), ...);
    if (!ok) return hresult::DISP_E_TYPEMISMATCH;
    const HRESULT hr = (self.*fn)(ArgTraits<P>::pass(std::get<N>(storage))...);
    if (hresult::succeeded(hr) && result) {
        [[maybe_unused]] auto take = [&](auto& slot, auto traits) {
            using T = decltype(traits);
            if constexpr (T::out) *result = T::result(slot);
        };
        (take(std::get<N>(storage), ArgTraits<P>{}), ...);
    }
    return hr;
}

}  // namespace detail

// The entry of a member function.
template <class Self, class... P>
DispatchEntry<Self> bind(com::DispId dispid, com::DispatchKind kind, HRESULT (Self::*fn)(P...)) {
    return {dispid, kind, [fn](Self& self, std::vector<AutomationValue>& args, AutomationValue* result, uint32_t* bad) {
                return detail::callBound(fn, self, args, result, bad, std::index_sequence_for<P...>{});
            }};
}

inline constexpr com::DispatchKind kMethod = com::DispatchKind::Method;
inline constexpr com::DispatchKind kGet = com::DispatchKind::PropertyGet;
inline constexpr com::DispatchKind kPut = com::DispatchKind::PropertyPut;

template <class Self>
HRESULT dispInvoke(Self& self, const com::TypeInfo& info, const DispatchTable<Self>& table, com::DispId dispid,
                   com::DispatchKind kind, std::vector<AutomationValue>& arguments, AutomationValue* result,
                   com::ExcepInfo* exception, uint32_t* argumentError) {
    // A property get that names a method calls it, as DispInvoke allows.
    const com::MemberInfo* member = info.member(dispid, kind);
    if (!member && kind == com::DispatchKind::PropertyGet) {
        member = info.member(dispid, com::DispatchKind::Method);
        if (member) kind = com::DispatchKind::Method;
    }
    if (!member) return hresult::DISP_E_MEMBERNOTFOUND;
    const std::size_t count = member->argumentCount();
    if (arguments.size() > count || arguments.size() + member->optionalCount() < count)
        return hresult::DISP_E_BADPARAMCOUNT;
    // Every options argument of every member is checked here, before the
    // member runs: one that no reader would take (a number, a text, a file
    // option that is no truth value) is refused rather than read as no
    // options, whose defaults would discard a modified document.
    std::size_t position = 0;
    for (const com::ParamInfo& param : member->params) {
        if (param.flags & com::kRetval) continue;
        if (position >= arguments.size()) break;
        const bool options = std::string_view(param.name) == "options" &&
                             (param.type == com::ParamType::Value || param.type == com::ParamType::Object);
        String why;
        if (options && !optionsArgumentTaken(arguments[position], why)) {
            if (argumentError) *argumentError = uint32_t(position);
            if (exception) exception->description = toUtf16(why);
            refuseArgument(why);
            return hresult::DISP_E_TYPEMISMATCH;
        }
        ++position;
    }
    for (const DispatchEntry<Self>& entry : table) {
        if (entry.dispid != dispid || entry.kind != kind) continue;
        const HRESULT hr = entry.call(self, arguments, result, argumentError);
        if (hr == hresult::DISP_E_TYPEMISMATCH) return hr;
        if (hresult::failed(hr)) {
            if (exception) exception->scode = hr;
            return hresult::DISP_E_EXCEPTION;
        }
        return hr;
    }
    // Described but not built: as a member that answers E_NOTIMPL.
    if (exception) exception->scode = hresult::E_NOTIMPL;
    return hresult::DISP_E_EXCEPTION;
}

}  // namespace vorn::automation
