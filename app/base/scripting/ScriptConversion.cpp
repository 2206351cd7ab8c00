/*
 * Translates values in both directions between V8 handles and native ones: the tagged variant,
 * lists of text and the automation value. Variants convert recursively, so nested maps and arrays
 * are rebuilt level by level, while automation values carry only scalars and text. No state is
 * kept between calls. Reading an array or object can run script code that throws; the readers then
 * stop and return what they have gathered so far. Round trips do not keep the type: an Int32
 * variant comes back as a double, a large 64-bit integer as text.
 */
#include "app/base/scripting/ScriptConversion.h"

#include "app/base/scripting/ScriptBinding.h"
#include "app/base/scripting/ScriptContext.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace jscript {

namespace {

constexpr double kExactLimit = double(0xFFFFFFFFFFFFull);

// The comparison is strict, so 281474976710654 becomes a number and 281474976710655 the text
// "281474976710655". Every integer below the limit fits a double exactly, so passing the value as
// a double loses nothing there; the decimal text is made from the integer itself and keeps all its
// digits.
v8::Local<v8::Value> bigInteger(v8::Isolate* isolate, double magnitude, const std::string& decimal, double value) {
    if (magnitude < kExactLimit) return v8::Number::New(isolate, value);
    return toV8String(isolate, decimal.c_str());
}

// Takes the result of Set, which V8 marks as one that must not be dropped. A failed store
// therefore does not end the loop that made it.
void storeIgnored(v8::Maybe<bool>) {}

}  // namespace

v8::Local<v8::Value> variantToValue(const vorn::Variant& value, v8::Isolate* isolate) {
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    switch (value.type()) {
    case vorn::Variant::Null: return v8::Null(isolate);
    case vorn::Variant::Bool: return v8::Boolean::New(isolate, value.toBool());
    case vorn::Variant::Int32: return v8::Integer::New(isolate, value.toInt());
    case vorn::Variant::UInt32: return v8::Integer::NewFromUnsigned(isolate, value.toUInt());
    case vorn::Variant::Int64: {
        const int64_t v = value.toInt64();
        // The sign is dropped after the change to double, because negating the smallest int64_t as
        // an integer would overflow.
        return bigInteger(isolate, std::fabs(double(v)), std::to_string(v), double(v));
    }
    case vorn::Variant::UInt64: {
        const uint64_t v = value.toUInt64();
        return bigInteger(isolate, double(v), std::to_string(v), double(v));
    }
    case vorn::Variant::Double:
    case vorn::Variant::Float: return v8::Number::New(isolate, value.toDouble());
    case vorn::Variant::String:
    case vorn::Variant::Bytes:
    case vorn::Variant::Icon: {
        bool ok = true;
        const vorn::String text = value.toString(&ok);
        // A failed text conversion gives undefined, which a script can tell from an empty string.
        if (!ok) return v8::Undefined(isolate);
        return toV8String(isolate, text);
    }
    case vorn::Variant::Map: {
        v8::Local<v8::Object> object = v8::Object::New(isolate);
        for (const auto& [key, entry] : value.asMap())
            storeIgnored(object->Set(context, toV8String(isolate, key), variantToValue(entry, isolate)));
        return object;
    }
    case vorn::Variant::Array: {
        const vorn::VariantArray& list = value.asArray();
        // The length is set up front, so an element whose store failed leaves a hole and later
        // elements keep their index.
        v8::Local<v8::Array> array = v8::Array::New(isolate, int(list.size()));
        for (size_t i = 0; i < list.size(); ++i)
            storeIgnored(array->Set(context, uint32_t(i), variantToValue(list[i], isolate)));
        return array;
    }
    default: break;
    }
    return v8::Undefined(isolate);
}

vorn::Variant valueToVariant(v8::Local<v8::Value> value, v8::Isolate* isolate) {
    if (value.IsEmpty()) return vorn::Variant();
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    // Arrays are objects too, so this test has to come before IsObject or they would turn into
    // maps. Boxed values count as objects as well: new Number(5) gives a map, not 5.
    if (value->IsArray()) {
        v8::Local<v8::Array> array = value.As<v8::Array>();
        vorn::VariantArray list;
        for (uint32_t i = 0; i < array->Length(); ++i) {
            v8::Local<v8::Value> element;
            // Get can run a getter that throws; the elements before it are still returned.
            if (!array->Get(context, i).ToLocal(&element)) return vorn::Variant(list);
            list.push_back(valueToVariant(element, isolate));
        }
        return vorn::Variant(list);
    }
    if (value->IsObject()) {
        v8::Local<v8::Object> object = value.As<v8::Object>();
        vorn::VariantMap map;
        v8::Local<v8::Array> names;
        if (!object->GetPropertyNames(context).ToLocal(&names)) return vorn::Variant(map);
        for (uint32_t i = 0; i < names->Length(); ++i) {
            v8::Local<v8::Value> name;
            v8::Local<v8::Value> entry;
            // V8 hands index names over as numbers, so IsString drops them: {a: 1, 7: 2} yields
            // only "a". Inherited enumerable names are listed too.
            if (!names->Get(context, i).ToLocal(&name) || !name->IsString()) continue;
            if (!object->Get(context, name).ToLocal(&entry)) return vorn::Variant(map);
            map[JSValueToString(context, name)] = valueToVariant(entry, isolate);
        }
        return vorn::Variant(map);
    }
    if (value->IsNumber()) return vorn::Variant(value.As<v8::Number>()->Value());
    if (value->IsString()) return vorn::Variant(JSValueToString(context, value));
    if (value->IsBoolean()) return vorn::Variant(value->BooleanValue(isolate));
    // Null and undefined both end here, so the difference between them is lost.
    return vorn::Variant();
}

v8::Local<v8::Array> stringListToArray(v8::Isolate* isolate, const std::vector<vorn::String>& list) {
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Array> array = v8::Array::New(isolate, int(list.size()));
    for (size_t i = 0; i < list.size(); ++i) storeIgnored(array->Set(context, uint32_t(i), toV8String(isolate, list[i])));
    return array;
}

std::vector<vorn::String> arrayToStringList(v8::Isolate* isolate, v8::Local<v8::Value> value) {
    std::vector<vorn::String> list;
    if (value.IsEmpty() || !value->IsArray()) return list;
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Array> array = value.As<v8::Array>();
    for (uint32_t i = 0; i < array->Length(); ++i) {
        v8::Local<v8::Value> element;
        // Stops at the first element that cannot be read, so the list may be shorter than the
        // array.
        if (!array->Get(context, i).ToLocal(&element)) break;
        list.push_back(JSValueToString(context, element));
    }
    return list;
}

vorn::com::AutomationValue valueToAutomation(v8::Isolate* isolate, v8::Local<v8::Value> value) {
    using vorn::com::AutomationValue;
    // The empty handle is tested first, since calling a method through it is not allowed.
    if (value.IsEmpty() || value->IsUndefined()) return AutomationValue();
    if (value->IsNull()) return AutomationValue::null();
    // Tested before IsInt32 because small positive integers satisfy both: 5 and 3000000000 become
    // VT_UI4, -5 becomes VT_I4, and -3000000000 or 2.5 fall through to VT_R8.
    if (value->IsUint32()) return AutomationValue::integer(vorn::com::VT_UI4, value.As<v8::Uint32>()->Value());
    if (value->IsInt32()) return AutomationValue::integer(vorn::com::VT_I4, value.As<v8::Int32>()->Value());
    if (value->IsNumber()) return AutomationValue::real(vorn::com::VT_R8, value.As<v8::Number>()->Value());
    if (value->IsBoolean()) return AutomationValue::boolean(value->BooleanValue(isolate));
    if (value->IsString()) {
        v8::String::Value units(isolate, value);
        // The length is passed along in UTF-16 units, so a zero character inside the text does not
        // cut it short.
        return AutomationValue::text(std::u16string(reinterpret_cast<const char16_t*>(*units), size_t(units.length())));
    }
    return AutomationValue();
}

v8::Local<v8::Value> automationToValue(v8::Isolate* isolate, const vorn::com::AutomationValue& value) {
    using namespace vorn::com;
    // Numbers go through the ECU number type of their width and kind.
    auto number = [isolate](vorncom::DataType type, uint64_t payload) {
        // The payload is unsigned, so a negative integer wraps: -1 goes in with all 64 bits set,
        // and the type beside it says how to read it.
        return varToJs(isolate, vorncom::Var::fromPayload(type, payload));
    };
    switch (value.type()) {
    case VT_NULL: return v8::Null(isolate);
    case VT_I1: return number(vorncom::kTypeInt8, uint64_t(value.integerValue()));
    case VT_I2: return number(vorncom::kTypeInt16, uint64_t(value.integerValue()));
    case VT_I4:
    case VT_INT: return number(vorncom::kTypeInt32, uint64_t(value.integerValue()));
    case VT_UI1: return number(vorncom::kTypeUInt8, uint64_t(value.integerValue()));
    case VT_UI2: return number(vorncom::kTypeUInt16, uint64_t(value.integerValue()));
    case VT_UI4:
    case VT_UINT: return number(vorncom::kTypeUInt32, uint64_t(value.integerValue()));
    case VT_R4: return varToJs(isolate, vorncom::Var(float(value.realValue())));
    case VT_R8: return varToJs(isolate, vorncom::Var(value.realValue()));
    case VT_BSTR: {
        const std::u16string& text = value.textValue();
        v8::Local<v8::String> out;
        // Creation fails when the text exceeds V8's longest string; the script then gets an empty
        // string.
        if (!v8::String::NewFromTwoByte(isolate, reinterpret_cast<const uint16_t*>(text.data()),
                                        v8::NewStringType::kNormal, int(text.size()))
                 .ToLocal(&out))
            return v8::String::Empty(isolate);
        return out;
    }
    case VT_BOOL: return v8::Boolean::New(isolate, value.boolValue() != 0);
    default: break;
    }
    // Types without a case end here, VT_EMPTY among them, which matches undefined becoming the
    // empty value in valueToAutomation.
    return v8::Undefined(isolate);
}

bool textArgument(const v8::FunctionCallbackInfo<v8::Value>& info, int index, vorn::String& out) {
    v8::Local<v8::Context> context = info.GetIsolate()->GetCurrentContext();
    // An index past the arguments given reads as undefined, so a missing argument yields the text
    // "undefined" and true.
    v8::Local<v8::Value> value = info[index];
    v8::Local<v8::String> text;
    if (value->IsString())
        text = value.As<v8::String>();
    else if (!value->ToString(context).ToLocal(&text))
        return false;
    // Reached only after a successful conversion; on false the caller's string is unchanged.
    out = JSValueToString(context, text);
    return true;
}

}  // namespace jscript
