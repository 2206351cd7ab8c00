// Script values kept by native code, on the engine: their kinds, elements,
// properties, calls and variants, read outside any entered context, and
// the ECU object behind a wrapper, which reads null once the object is gone.
#include "app/base/scripting/ScriptBinding.h"
#include "app/base/scripting/ScriptValue.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"

#include "ecu/testsupport/definition/TestObjects.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using vorn::ScriptValue;
using vorn::ScriptValuePtr;
using vorn::String;
using vorn::Variant;

// A value made by a script of a context that is entered only while the
// value is made: the reads below run with no context entered.
struct KeptValues {
    script_tests::ScriptTestContext scripts;
    ScriptValuePtr make(const char* source) { return ScriptValue::of(scripts.isolate, scripts.run(source)); }
    // Every read leaves the isolate's context as the caller had it.
    template <class Read>
    auto outside(Read read) {
        scripts.context->exit();
        auto result = read();
        scripts.context->enter();
        return result;
    }
};

TEST(KeptScriptValues, KindsAndVariantsAreReadOutsideTheContext) {
    KeptValues v;
    struct Case {
        const char* source;
        ScriptValue::Kind kind;
        Variant::Type type;
        const char* text;
    };
    const Case cases[] = {
        {"undefined", ScriptValue::Undefined, Variant::Empty, ""},
        {"null", ScriptValue::Null, Variant::Null, ""},
        {"true", ScriptValue::Boolean, Variant::Bool, ""},
        {"2.5", ScriptValue::Number, Variant::Double, "2.5"},
        {"'text'", ScriptValue::Text, Variant::String, "text"},
        {"[1, 'a']", ScriptValue::Array, Variant::Array, ""},
        {"({a: 1})", ScriptValue::Object, Variant::Map, ""},
        {"(function() {})", ScriptValue::Function, Variant::Map, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ScriptValuePtr value = v.make(c.source);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->kind(), c.kind);
        const Variant variant = v.outside([&] { return value->toVariant(); });
        EXPECT_EQ(variant.type(), c.type);
        if (*c.text) {
            EXPECT_EQ(variant.toString(), String::FromUTF8(c.text));
        }
    }
}

TEST(KeptScriptValues, ElementsPropertiesAndCallsWorkOnTheirOwnContext) {
    KeptValues v;
    ScriptValuePtr list = v.make("[10, {name: 'inner', twice: function(n) { return this.name + n * 2; }}]");
    vorn::ScriptIsolate* face = list->isolate();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face, vorn::ScriptIsolate::of(v.scripts.isolate)) << "one face per isolate";
    vorn::ScriptKeyPtr twice = face->makeKey("twice");
    vorn::ScriptKeyPtr missing = face->makeKey("missing");
    const std::string read = v.outside([&] {
        std::string text = std::to_string(list->length()) + " ";
        text += list->element(0)->toVariant().toString().utf8_string() + " ";
        text += list->element(2) ? "past-end " : "null-past-end ";
        ScriptValuePtr inner = list->element(1);
        text += inner->property(*missing) ? "has-missing " : "no-missing ";
        ScriptValuePtr result = inner->property(*twice)->call(inner, {face->fromVariant(Variant(int64_t(21)))});
        text += result->toVariant().toString().utf8_string();
        return text;
    });
    EXPECT_EQ(read, "2 10 null-past-end no-missing inner42");

    // A call that throws answers null and reports the script error.
    jscript::takePendingScriptErrors();
    ScriptValuePtr thrower = v.make("(function() { throw new Error('no'); })");
    EXPECT_EQ(v.outside([&] { return thrower->call(nullptr, {}); }), nullptr);
    EXPECT_EQ(jscript::takePendingScriptErrors().size(), 1u);
    EXPECT_TRUE(list->sameAs(*ScriptValue::of(v.scripts.isolate, list->local())));
    EXPECT_FALSE(list->sameAs(*v.make("[10]")));
}

TEST(KeptScriptValues, TheObjectBehindAWrapperIsNullOnceTheObjectIsGone) {
    KeptValues v;
    auto item = std::make_unique<vorncom::test::TestValue>(nullptr, String(L"RPM"), vorncom::EcuDataRef{});
    v8::Local<v8::ObjectTemplate> wrapper = v8::ObjectTemplate::New(v.scripts.isolate);
    wrapper->SetInternalFieldCount(2);
    v8::Local<v8::Object> object = wrapper->NewInstance(v.scripts.context->localContext()).ToLocalChecked();
    jscript::wrapMetaObject(object, item.get());
    ScriptValuePtr kept = ScriptValue::of(v.scripts.isolate, object);
    EXPECT_EQ(v.outside([&] { return kept->metaObject(); }), item.get());
    EXPECT_EQ(v.make("({})")->metaObject(), nullptr);
    item.reset();  // as an unloaded definition's items go
    EXPECT_EQ(v.outside([&] { return kept->metaObject(); }), nullptr);
}

}  // namespace
