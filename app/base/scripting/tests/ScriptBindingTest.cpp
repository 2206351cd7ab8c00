// Wrapped natives on V8: checked casts and their messages, natives that die
// before their script objects, the method wrapper, and the conversions of
// ECU numbers, variants and automation values.
#include "app/base/scripting/ScriptBinding.h"
#include "app/base/scripting/ScriptConversion.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"

#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/testsupport/ConsoleApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace bindtest {

// Stand-ins for the view classes: a base, two kinds of it.
class View : public vorn::GuardedObject {};
// Two siblings under one base: both can be cast to View, but neither to the other, which gives the
// tests a wrong class that is still a wrapped view.
class ComboBox : public View {};
class Label : public View {};

}  // namespace bindtest

namespace jscript {
// These texts appear in the cast messages. They differ from the C++ names, ComboBox being
// "ComboBoxView", so a message shows that its name came from this table.
JSCRIPT_TYPE_NAME(bindtest::View, "class View");
JSCRIPT_TYPE_NAME(bindtest::ComboBox, "class ComboBoxView");
JSCRIPT_TYPE_NAME(bindtest::Label, "class LabelView");
}  // namespace jscript

namespace {

using jscript::JScriptContext;
using vorn::String;

using script_tests::mainIsolate;

// Fills the template shared by every object that wrap makes, so a label has comboOnly as well and
// must be refused when the call is made. The callbacks capture nothing because V8 takes them as
// plain function pointers.
void viewMembers(JScriptContext& context, v8::Local<v8::ObjectTemplate> t) {
    v8::Isolate* isolate = context.isolate();
    jscript::setTemplateFunction(isolate, "needsTwo", t, [](const v8::FunctionCallbackInfo<v8::Value>& info) {
        // The last argument is the least number of script arguments: needsTwo(1) is refused before
        // the body runs, and needsTwo(1, 2, 3) passes and answers 3.
        jscript::QvJs_invoke(
            info, [](const v8::FunctionCallbackInfo<v8::Value>& call, JScriptContext&) {
                call.GetReturnValue().Set(call.Length());
            },
            2);
    });
    jscript::setTemplateFunction(isolate, "nativeFails", t, [](const v8::FunctionCallbackInfo<v8::Value>& info) {
        jscript::QvJs_invoke(
            info, [](const v8::FunctionCallbackInfo<v8::Value>&, JScriptContext&) {
                // A C++ exception must not travel through V8's frames. The wrapper catches it and
                // throws its text into the script.
                throw vorn::Exception(String(L"native says no"));
            },
            0);
    });
    jscript::setTemplateFunction(isolate, "standardFails", t, [](const v8::FunctionCallbackInfo<v8::Value>& info) {
        jscript::QvJs_invoke(
            info, [](const v8::FunctionCallbackInfo<v8::Value>&, JScriptContext&) {
                throw std::runtime_error("standard says no");
            },
            0);
    });
    jscript::setTemplateFunction(isolate, "comboOnly", t, [](const v8::FunctionCallbackInfo<v8::Value>& info) {
        jscript::QvJs_invoke(
            info, [](const v8::FunctionCallbackInfo<v8::Value>& call, JScriptContext&) {
                // The inner function runs only if the receiver casts to a ComboBox; for others the
                // script gets an exception that names the expected class.
                jscript::callWithThis<bindtest::ComboBox>(call, [&](bindtest::ComboBox*) {
                    call.GetReturnValue().Set(jscript::toV8String(call.GetIsolate(), "combo"));
                });
            },
            0);
    });
    jscript::setTemplateFunction(isolate, "site", t, [](const v8::FunctionCallbackInfo<v8::Value>& info) {
        // Registered without the wrapper, so the argument count is not checked and o.site()
        // reaches siteFromArgument with nothing given.
        const jscript::ScriptSite site = jscript::siteFromArgument(info, 0);
        std::string text = std::to_string(site.count);
        // Writes the count, then each coordinate: [0, -1] becomes "2:0:no index -1". An unreadable
        // coordinate shows the element as given, since its number would mean nothing.
        for (int i = 0; i < site.count; ++i)
            text += ":" + (site.readable[i] ? std::to_string(site.coordinates[i]) : "no index " + site.given[i].utf8_string());
        info.GetReturnValue().Set(jscript::toV8String(info.GetIsolate(), text.c_str()));
    });
}

class Binding : public ::testing::Test {
protected:
    // The template is made last, as its handle needs the open scope and its members go into the
    // entered context.
    void SetUp() override {
        isolate = mainIsolate();
        engine = isolate->isolate();
        jscript::takePendingScriptErrors();
        context = std::make_unique<JScriptContext>(isolate);
        scope.emplace(engine);
        context->enter();
        viewTemplate = context->classTemplate(jscript::ScriptClass::View, viewMembers);
    }
    // Resetting the scope also ends viewTemplate, which must not be touched after this.
    void TearDown() override {
        context->exit();
        scope.reset();
        context.reset();
        jscript::takePendingScriptErrors();
    }
    // Makes the script object a global called name. The native stays the caller's: tests pass
    // objects on their stack, and some delete theirs while the script object lives on.
    v8::Local<v8::Object> wrap(vorn::GuardedObject* native, const char* name) {
        return jscript::newWrappedObject(*context, v8::Local<v8::Object>(), native, name, viewTemplate);
    }
    std::string run(const char* source) {
        jscript::Script script(context.get(), String::FromUTF8(source), nullptr);
        v8::Local<v8::Value> result;
        if (!script.run(&result, nullptr)) return "<failed>";
        return jscript::JSValueToStdString(context->localContext(), result);
    }
    v8::Local<v8::Value> global(const char* name) { return context->globalProperty(name); }
    // "ok", "null" or the thrown text of a cast.
    template <class T>
    std::string cast(v8::Local<v8::Value> value, const void* expected = nullptr) {
        // A failed cast raises a script exception in the isolate, not a C++ one, so the catcher
        // has to be in place before the cast.
        v8::TryCatch tryCatch(engine);
        T* native = jscript::JSPrivateCast<T>(engine, value);
        if (tryCatch.HasCaught()) {
            // A failure has to show in both ways, by an exception and by a null result, so that
            // native callers can rely on the pointer alone.
            EXPECT_EQ(native, nullptr);
            return jscript::JSValueToStdString(context->localContext(), tryCatch.Exception());
        }
        // Null without an exception is an outcome of its own, reported apart from the thrown
        // texts.
        if (!native) return "null";
        if (expected) {
            // Compared as raw addresses, so a caller must first convert expected to T. A base
            // class can lie at another address than the whole object.
            EXPECT_EQ(static_cast<const void*>(native), expected);
        }
        return "ok";
    }

    jscript::JSIsolate* isolate = nullptr;
    v8::Isolate* engine = nullptr;
    std::unique_ptr<JScriptContext> context;
    std::optional<v8::HandleScope> scope;
    // A local handle, valid only while scope is open.
    v8::Local<v8::ObjectTemplate> viewTemplate;
};

TEST_F(Binding, CastsCheckTheNativesClassAndNameItFromTheTable) {
    bindtest::ComboBox combo;
    bindtest::Label label;
    // A native of the other family, under MetaObject and not GuardedObject. It is stored through
    // wrapMetaObject, and casts across the two families have to fail.
    vorncom::test::TestValue item(nullptr, String(L"RPM"), vorncom::EcuDataRef{});
    wrap(&combo, "combo");
    wrap(&label, "label");
    v8::Local<v8::Object> itemObject = viewTemplate->NewInstance(context->localContext()).ToLocalChecked();
    jscript::wrapMetaObject(itemObject, &item);
    // Has the template's two fields but no native in them, unlike plain, which has no fields at
    // all. The first is an error when cast, the second simply gives null.
    v8::Local<v8::Object> unfilled = viewTemplate->NewInstance(context->localContext()).ToLocalChecked();
    v8::Local<v8::Object> plain = v8::Object::New(engine);

    // The static_cast gives the address of the View part, which the cast must reach from the
    // stored root pointer.
    EXPECT_EQ(cast<bindtest::View>(global("combo"), static_cast<bindtest::View*>(&combo)), "ok")
        << "a combo box reaches its view base across the root";
    EXPECT_EQ(cast<bindtest::ComboBox>(global("combo"), &combo), "ok");
    EXPECT_EQ(cast<bindtest::ComboBox>(global("label")), "JSPrivateCast<class ComboBoxView> failed: Invalid object type.");
    EXPECT_EQ(cast<vorncom::MetaObject>(itemObject, static_cast<vorncom::MetaObject*>(&item)), "ok");
    EXPECT_EQ(cast<vorncom::ComType>(itemObject, &item), "ok");
    // The right family but the wrong class: the item is a MetaObject, yet no Vyn.
    EXPECT_EQ(cast<vorncom::Vyn>(itemObject), "JSPrivateCast<class vorncom::Vyn> failed: Invalid object type.");
    EXPECT_EQ(cast<vorncom::MetaObject>(global("combo")),
              "JSPrivateCast<class vorncom::MetaObject> failed: Invalid object type.");
    EXPECT_EQ(cast<bindtest::View>(plain), "null") << "a plain object is no error at this level";
    EXPECT_EQ(cast<bindtest::View>(unfilled), "JSPrivateCast<class View> failed: Null internal field.");
    EXPECT_EQ(cast<vorncom::Vyn>(v8::Number::New(engine, 5)),
              "JSPrivateCast<class vorncom::Vyn> failed: Value is not an object.");
}

TEST_F(Binding, ObjectsWithFieldsOfTheirOwnAreNoWrappedObjects) {
    // The engine's buffers and views carry two fields of their own; a
    // native object of the value face carries one.
    v8::Local<v8::ObjectTemplate> oneField = v8::ObjectTemplate::New(engine);
    oneField->SetInternalFieldCount(1);
    v8::Local<v8::Object> native = oneField->NewInstance(context->localContext()).ToLocalChecked();
    // V8 stores aligned pointers only, with the lowest bit clear, which the address of an int
    // satisfies. Static, so it outlives the object that points to it.
    static int pointee;
    native->SetAlignedPointerInInternalField(0, &pointee);
    struct Case {
        const char* what;
        v8::Local<v8::Value> object;
    };
    const Case cases[] = {
        {"ArrayBuffer", v8::ArrayBuffer::New(engine, 16)},
        {"Uint8Array", v8::Uint8Array::New(v8::ArrayBuffer::New(engine, 16), 0, 16)},
        {"DataView", v8::DataView::New(v8::ArrayBuffer::New(engine, 16), 0, 16)},
        {"a one-field native object", native},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cast<bindtest::View>(c.object), "JSPrivateCast<class View> failed: Null internal field.");
        // The quiet variant gives null for the same objects, and no catcher is set up around it.
        EXPECT_EQ(jscript::JSNativeOf<bindtest::View>(c.object.As<v8::Object>()), nullptr);
    }
    bindtest::ComboBox combo;
    wrap(&combo, "combo");
    // Borrowing the method with call puts a foreign object in the place of this. The text is the
    // method wrapper's, which replaces that of the cast.
    for (const char* receiver : {"new ArrayBuffer(8)", "new Uint8Array(4)", "new DataView(new ArrayBuffer(8))"}) {
        SCOPED_TRACE(receiver);
        const std::string source =
            std::string("try { combo.comboOnly.call(") + receiver + ") } catch (e) { 'thrown: ' + e }";
        EXPECT_EQ(run(source.c_str()), "thrown: Invalid object type, expected class ComboBoxView");
    }
}

// A member that ends the context its receiver was made in, then casts the
// receiver again, as a call that closes the page of the object it was asked
// on would.
std::unique_ptr<JScriptContext>* g_ending = nullptr;

// The context to end is reached through a global pointer, as a V8 callback has no captures. The
// test must set it before the call.
void endingMembers(JScriptContext& context, v8::Local<v8::ObjectTemplate> t) {
    jscript::setTemplateFunction(context.isolate(), "endThenCast", t, [](const v8::FunctionCallbackInfo<v8::Value>& info) {
        jscript::QvJs_invoke(
            info, [](const v8::FunctionCallbackInfo<v8::Value>& call, JScriptContext&) {
                v8::Isolate* isolate = call.GetIsolate();
                // Taken before the context ends, to show that the receiver was good when the call
                // began.
                const bool before = jscript::JSNativeOf<bindtest::View>(call.This()) != nullptr;
                // Deletes the context the receiver was made in while its own member is still
                // running. The receiver stays a live script object, held by the call, but must
                // lose its native.
                g_ending->reset();
                // Opened after the reset so that it holds the exception of the second cast alone.
                v8::TryCatch tryCatch(isolate);
                const bool after = jscript::JSPrivateCast<bindtest::View>(isolate, call.This()) != nullptr;
                // The exception is read only when the second cast failed; after a success there
                // would be none to turn into text.
                const std::string text = std::string(before ? "cast" : "no cast") + ", then " +
                                         (after ? "cast" : jscript::JSValueToStdString(isolate->GetCurrentContext(),
                                                                                       tryCatch.Exception()));
                call.GetReturnValue().Set(jscript::toV8String(isolate, text.c_str()));
            },
            0);
    });
}

TEST_F(Binding, AReceiverWhoseContextEndsDuringItsCallCastsToNothing) {
    bindtest::ComboBox combo;
    // Shares the isolate with the fixture's context, so an object of one can be handed to scripts
    // of the other.
    auto other = std::make_unique<JScriptContext>(isolate);
    g_ending = &other;
    {
        // The block leaves the second context before the script deletes it; deleting it while
        // entered would upset the order in which contexts are left.
        jscript::ContextScope entered(*other);
        v8::Local<v8::ObjectTemplate> endingTemplate = other->classTemplate(jscript::ScriptClass::View, endingMembers);
        v8::Local<v8::Object> made =
            jscript::newWrappedObject(*other, v8::Local<v8::Object>(), &combo, "made", endingTemplate);
        ASSERT_FALSE(made.IsEmpty());
        v8::Local<v8::Context> local = context->localContext();
        // Placed in the fixture's global object, so that run, which works in the fixture's
        // context, can call the foreign object.
        ASSERT_TRUE(local->Global()->Set(local, jscript::toV8String(engine, "foreign"), made).FromMaybe(false));
    }
    EXPECT_EQ(run("foreign.endThenCast()"), "cast, then JSPrivateCast<class View> failed: Null internal field.");
    // The member reset this very pointer, which proves that the context ended during the call and
    // not at the end of the test.
    EXPECT_EQ(other, nullptr);
    // The script object outlives its context with emptied fields, hence "Null internal field" and
    // not a wrong type.
    EXPECT_EQ(cast<bindtest::View>(global("foreign")), "JSPrivateCast<class View> failed: Null internal field.");
    g_ending = nullptr;
}

TEST_F(Binding, AScriptObjectKeptPastItsNativeFailsItsCastsInsteadOfReachingFreedMemory) {
    auto view = std::make_unique<bindtest::ComboBox>();
    auto item = std::make_unique<vorncom::test::TestValue>(nullptr, String(L"RPM"), vorncom::EcuDataRef{});
    wrap(view.get(), "kept");
    v8::Local<v8::Object> itemObject = viewTemplate->NewInstance(context->localContext()).ToLocalChecked();
    jscript::wrapMetaObject(itemObject, item.get());
    // Proves that the object works first, so the failures below come from the deletion alone.
    EXPECT_EQ(run("kept.comboOnly()"), "combo");
    view.reset();
    item.reset();  // as an unloaded definition's items go
    // The fields are still filled here, unlike after the end of a context, so the message speaks
    // of the type. The cast has to notice the dead native without reading through it.
    EXPECT_EQ(cast<bindtest::ComboBox>(global("kept")), "JSPrivateCast<class ComboBoxView> failed: Invalid object type.");
    EXPECT_EQ(cast<vorncom::MetaObject>(itemObject),
              "JSPrivateCast<class vorncom::MetaObject> failed: Invalid object type.");
    EXPECT_EQ(run("try { kept.comboOnly(); 'ran' } catch (e) { e }"), "Invalid object type, expected class ComboBoxView");
}

TEST_F(Binding, TheSlotsOfCollectedScriptObjectsAreFreedAndTheRestGoWithTheContext) {
    bindtest::ComboBox combo;
    // Counted first because the context may own slots already; the checks below use the
    // difference.
    const size_t before = context->ownedCount();
    {
        // Without this inner scope the fixture's scope would hold all 100 objects until TearDown,
        // and none could be collected. Each also gets a new parent object, which goes with it, in
        // place of the global one.
        v8::HandleScope inner(engine);
        for (int i = 0; i < 100; ++i)
            jscript::newWrappedObject(*context, v8::Object::New(engine), &combo, "dropped", viewTemplate);
    }
    wrap(&combo, "kept");
    // All 101 script objects wrap the same combo box, so slots are counted by script object and
    // not by native.
    EXPECT_EQ(context->ownedCount(), before + 101);
    // Asks V8 for a full garbage collection now, without waiting for memory to run short.
    engine->LowMemoryNotification();
    // Just a lower count is required, as the engine does not promise to collect every dead object
    // in one go.
    EXPECT_LT(context->ownedCount(), before + 101) << "collected objects release their slots";
    EXPECT_GE(context->ownedCount(), before + 1) << "the kept one stays";
    // The kept object shares its native with the collected ones, so their release must not have
    // cut it off.
    EXPECT_EQ(run("kept.comboOnly()"), "combo");
}

TEST_F(Binding, TheWrapperChecksCountAndContextAndTurnsNativeExceptionsIntoStrings) {
    bindtest::ComboBox combo;
    bindtest::Label label;
    wrap(&combo, "combo");
    wrap(&label, "label");
    struct Case {
        const char* script;
        const char* result;
    };
    const Case cases[] = {
        {"combo.needsTwo(1)", "string:Invalid number of arguments"},
        {"combo.needsTwo(1, 2, 3)", "number:3"},
        {"combo.nativeFails()", "string:native says no"},
        {"combo.standardFails()", "string:standard says no"},
        {"combo.comboOnly()", "string:combo"},
        // The guard's message replaces the cast's.
        {"combo.comboOnly.call(label)", "string:Invalid object type, expected class ComboBoxView"},
        {"combo.comboOnly.call({})", "string:Invalid object type, expected class ComboBoxView"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The function keeps r out of the globals. Writing typeof in front separates the number 3,
        // "number:3", from text, and shows that a caught exception is a string and no Error.
        const std::string source = std::string("(function () { try { var r = ") + c.script +
                                   "; return typeof r + ':' + r; } catch (e) { return typeof e + ':' + e; } })()";
        EXPECT_EQ(run(source.c_str()), c.result);
    }
    // Exceptions that the script caught must not be reported a second time as pending errors.
    EXPECT_TRUE(jscript::takePendingScriptErrors().empty());

    // A receiver made in a context that is no application context.
    v8::Local<v8::Context> plain = v8::Context::New(engine);
    v8::Local<v8::Object> stranger;
    {
        v8::Context::Scope inPlain(plain);
        // The object belongs to the context it is made in, so the scope around this line decides
        // the result. The template is the usual one, and the object therefore has needsTwo.
        stranger = viewTemplate->NewInstance(plain).ToLocalChecked();
    }
    v8::Local<v8::Context> local = context->localContext();
    ASSERT_TRUE(local->Global()->Set(local, jscript::toV8String(engine, "stranger"), stranger).FromMaybe(false));
    // Two arguments satisfy the count, so the refusal can come only from the context.
    EXPECT_EQ(run("try { stranger.needsTwo(1, 2) } catch (e) { e }"), "Invalid context");
}

// Member calls read their receiver's fields through the isolate's table of
// engine maps: what it answers is what the engine does, wrong receivers of
// a map already in it fail as before, and a collection empties it.
TEST_F(Binding, TheReceiverMapTableAnswersAsTheEngineAndIsEmptiedByACollection) {
    using jscript::detail::ReceiverMaps;
    auto* table = static_cast<const ReceiverMaps*>(engine->GetData(jscript::detail::kReceiverMapsSlot));
    ASSERT_NE(table, nullptr) << "every isolate gets a table";
    auto entries = [&] {
        int n = 0;
        // An entry with map 0 is free; the rest are counted as in use.
        for (const ReceiverMaps::Entry& e : table->entries) n += e.map != 0;
        return n;
    };
    bindtest::ComboBox combo;
    bindtest::Label label;
    auto gone = std::make_unique<bindtest::ComboBox>();
    wrap(&combo, "combo");
    wrap(&label, "label");
    wrap(gone.get(), "gone");
    // Deleted after wrapping, which leaves filled fields with a dead native behind them.
    gone.reset();
    v8::Local<v8::Object> unfilled = viewTemplate->NewInstance(context->localContext()).ToLocalChecked();
    v8::Local<v8::ObjectTemplate> oneField = v8::ObjectTemplate::New(engine);
    oneField->SetInternalFieldCount(1);
    v8::Local<v8::Object> native = oneField->NewInstance(context->localContext()).ToLocalChecked();
    static int pointee;
    native->SetAlignedPointerInInternalField(0, &pointee);
    // One field more than a wrapped object has. JSSetPrivate fills it like the others, and the
    // cast must accept it, so two fields are the minimum and not the exact number.
    v8::Local<v8::ObjectTemplate> threeFields = v8::ObjectTemplate::New(engine);
    threeFields->SetInternalFieldCount(3);
    v8::Local<v8::Object> wide = threeFields->NewInstance(context->localContext()).ToLocalChecked();
    jscript::JSSetPrivate(wide, &combo);
    v8::Local<v8::Context> local = context->localContext();
    for (auto [name, object] : {std::pair{"unfilled", unfilled}, std::pair{"native", native}, std::pair{"wide", wide}})
        ASSERT_TRUE(local->Global()->Set(local, jscript::toV8String(engine, name), object).FromMaybe(false));
    // Wrapped, dead, unfilled, one-field, three-field, plain and buffer objects: each kind of
    // field layout that the comparison below should cover.
    const v8::Local<v8::Object> objects[] = {global("combo").As<v8::Object>(), global("gone").As<v8::Object>(), unfilled,
                                             native, wide, v8::Object::New(engine), v8::ArrayBuffer::New(engine, 8)};
    struct Call {
        const char* script;
        const char* result;
    };
    const Call calls[] = {
        {"combo.comboOnly()", "combo"},
        {"combo.comboOnly.call(wide)", "combo"},
        {"combo.comboOnly.call(label)", "Invalid object type, expected class ComboBoxView"},
        {"combo.comboOnly.call(unfilled)", "Invalid object type, expected class ComboBoxView"},
        {"combo.comboOnly.call(gone)", "Invalid object type, expected class ComboBoxView"},
        {"combo.comboOnly.call(native)", "Invalid object type, expected class ComboBoxView"},
        {"combo.comboOnly.call({})", "Invalid object type, expected class ComboBoxView"},
        {"combo.comboOnly.call(new ArrayBuffer(8))", "Invalid object type, expected class ComboBoxView"},
    };
    // The same calls run three times: while the table fills, with the entries in place, and after
    // a collection has cleared it. The answers may not differ.
    for (const char* when : {"first", "with the maps in the table", "after a collection"}) {
        SCOPED_TRACE(when);
        if (std::string(when) == "after a collection") {
            // V8 can move or free maps in a collection, so an address kept past it could stand for
            // another map. The table must therefore be empty before the calls resume.
            engine->LowMemoryNotification();
            EXPECT_EQ(entries(), 0);
        }
        for (const Call& c : calls) {
            SCOPED_TRACE(c.script);
            EXPECT_EQ(run((std::string("try { ") + c.script + " } catch (e) { e }").c_str()), c.result);
        }
        for (v8::Local<v8::Object> object : objects) {
            // With a null isolate there is no table to look in, so this reading serves as the
            // reference for the one through the table.
            const jscript::detail::Fields asked = jscript::detail::fieldsOf(nullptr, object);
            const jscript::detail::Fields found = jscript::detail::fieldsOf(engine, object);
            EXPECT_EQ(asked.count, object->InternalFieldCount());
            EXPECT_EQ(found.count, asked.count);
            EXPECT_EQ(found.slot, asked.slot);
            EXPECT_EQ(found.checker, asked.checker);
        }
        EXPECT_EQ(cast<bindtest::View>(unfilled), "JSPrivateCast<class View> failed: Null internal field.");
        EXPECT_EQ(cast<bindtest::ComboBox>(global("gone")), "JSPrivateCast<class ComboBoxView> failed: Invalid object type.");
        EXPECT_EQ(cast<bindtest::ComboBox>(wide, &combo), "ok");
        // Guards against a table that stays empty, with which all comparisons above would pass
        // without testing it.
        EXPECT_GE(entries(), 2) << "the two- and three-field maps are entered";
    }
}

// A coordinate that is no whole number from 0 to 2^32 - 1 is marked as no
// index, with the element as given: read as an int it came out as another
// cell (2^32 as 0, 2^32 - 1 as -1 and so 0, NaN and holes as 0).
TEST_F(Binding, AnItemsAxesArgumentSelectsUpToThreeWholeNumberCoordinates) {
    bindtest::ComboBox combo;
    wrap(&combo, "o");
    // The expected text is what site writes. A fourth coordinate is dropped, and an argument that
    // is no array gives a count of 0. Strings count when they are plain digits: '12' is 12, while
    // '1x', '' and ' 1' are refused. So are null and true, which JavaScript itself would turn into
    // 0 and 1.
    const struct {
        const char* call;
        const char* site;
    } cases[] = {
        {"o.site([1, 2, 3, 4])", "3:1:2:3"},
        {"o.site([4294967295, 0])", "2:4294967295:0"},
        {"o.site(['12', 3.0])", "2:12:3"},
        {"o.site([-5])", "1:no index -5"},
        {"o.site([4294967296, 0])", "2:no index 4294967296:0"},
        {"o.site([0, -1])", "2:0:no index -1"},
        {"o.site([1.5])", "1:no index 1.5"},
        {"o.site([NaN, 1])", "2:no index NaN:1"},
        {"o.site([Infinity])", "1:no index Infinity"},
        {"o.site(['1x', 1])", "2:no index \"1x\":1"},
        {"o.site(['', 1])", "2:no index \"\":1"},
        {"o.site([' 1'])", "1:no index \" 1\""},
        {"o.site([null])", "1:no index null"},
        {"o.site([true])", "1:no index true"},
        {"o.site([[1]])", "1:no index 1"},
        {"o.site([, 1])", "2:no index undefined:1"},
        {"o.site([7, undefined])", "2:7:no index undefined"},
        {"o.site(5)", "0"},
        {"o.site()", "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.call), c.site) << c.call;
}

TEST_F(Binding, EcuNumbersCrossByTheirDataType) {
    v8::Local<v8::Context> local = context->localContext();
    // Puts the JavaScript type in front, because a number and a string with the same digits would
    // otherwise look alike.
    auto text = [&](const vorncom::Var& v) {
        v8::Local<v8::Value> value = jscript::varToJs(engine, v);
        return std::string(value->IsString() ? "string:" : value->IsNumber() ? "number:" : "other:") +
               jscript::JSValueToStdString(local, value);
    };
    EXPECT_EQ(text(vorncom::Var()), "other:undefined");
    EXPECT_EQ(text(vorncom::Var(uint32_t(4294967295u))), "number:4294967295");
    EXPECT_EQ(text(vorncom::Var(int32_t(-7))), "number:-7");
    EXPECT_EQ(text(vorncom::Var(2.5)), "number:2.5");
    // 2^47 still crosses as a number and 2^48 as text. The change comes well before 2^53, up to
    // which a double holds every whole number exactly.
    EXPECT_EQ(text(vorncom::Var(uint64_t(1) << 47)), "number:140737488355328");
    EXPECT_EQ(text(vorncom::Var(uint64_t(1) << 48)), "string:281474976710656");
    // These values have no boolean of their own on the script side: true arrives as the number 1.
    EXPECT_EQ(text(vorncom::Var(true)), "number:1");

    struct Back {
        const char* script;
        vorncom::DataType type;
        double value;
    };
    // Undefined stays undefined, but null becomes an unsigned 0. A boolean crosses as a double, so
    // true is 1.0.
    const Back backs[] = {{"undefined", vorncom::kTypeUndefined, 0},
                          {"null", vorncom::kTypeUInt32, 0},
                          {"true", vorncom::kTypeDouble, 1},
                          {"2.5", vorncom::kTypeDouble, 2.5}};
    for (const Back& b : backs) {
        SCOPED_TRACE(b.script);
        jscript::Script script(context.get(), String::FromUTF8(b.script), nullptr);
        v8::Local<v8::Value> value;
        ASSERT_TRUE(script.run(&value, nullptr));
        const vorncom::Var var = jscript::QvJs_toVar(engine, value);
        EXPECT_EQ(var.type(), b.type);
        // An undefined value has no number to compare; the 0 in its row is just a filler.
        if (var.isDefined()) {
            EXPECT_EQ(var.toDouble(), b.value);
        }
    }
    jscript::Script textScript(context.get(), String(L"'12'"), nullptr);
    v8::Local<v8::Value> textValue;
    ASSERT_TRUE(textScript.run(&textValue, nullptr));
    // Goes through jsToVar, not QvJs_toVar as above, and the text '12' comes out as the number 12.
    EXPECT_EQ(jscript::jsToVar(engine, textValue).toDouble(), 12) << "text is parsed as a value";
}

TEST_F(Binding, VariantsCrossWithTheirShapeAndBigIntegersAsText) {
    v8::Local<v8::Context> local = context->localContext();
    // Strings and numbers get their type in front; other values are shown as JSON, so that arrays
    // and maps can be compared in one line.
    auto shown = [&](const vorn::Variant& v) {
        v8::Local<v8::Value> value = jscript::variantToValue(v, engine);
        std::string kind = value->IsString() ? "string:" : value->IsNumber() ? "number:" : "";
        v8::Local<v8::String> json;
        if (kind.empty() && v8::JSON::Stringify(local, value).ToLocal(&json)) return jscript::JSValueToStdString(local, json);
        return kind + jscript::JSValueToStdString(local, value);
    };
    EXPECT_EQ(shown(vorn::Variant(uint64_t(1) << 48)), "string:281474976710656");
    // 2^48 - 2 is still a number, while 2^48 is text. The limit goes by magnitude, as the negative
    // case below shows.
    EXPECT_EQ(shown(vorn::Variant((uint64_t(1) << 48) - 2)), "number:281474976710654");
    EXPECT_EQ(shown(vorn::Variant(-(int64_t(1) << 48))), "string:-281474976710656");
    EXPECT_EQ(shown(vorn::Variant(uint32_t(4294967295u))), "number:4294967295");
    EXPECT_EQ(shown(vorn::Variant::empty()), "undefined");
    vorn::VariantMap map;
    map[String(L"b")] = vorn::Variant(int32_t(2));
    map[String(L"a")] = vorn::Variant(vorn::VariantArray{vorn::Variant(true), vorn::Variant(String(L"x"))});
    // The keys went in as b, a and come out as a, b, so the expected text depends on the map's
    // order and not on that of insertion.
    EXPECT_EQ(shown(vorn::Variant(map)), "{\"a\":[true,\"x\"],\"b\":2}");

    // The parentheses make this an object literal; a bare brace would open a block. Its one key is
    // an index, and index keys are left out, so the result is a map without entries.
    jscript::Script script(context.get(), String(L"({1: 'index only'})"), nullptr);
    v8::Local<v8::Value> indexOnly;
    ASSERT_TRUE(script.run(&indexOnly, nullptr));
    const vorn::Variant fromIndexOnly = jscript::valueToVariant(indexOnly, engine);
    ASSERT_EQ(fromIndexOnly.type(), vorn::Variant::Map);
    EXPECT_TRUE(fromIndexOnly.asMap().empty());
    jscript::Script nested(context.get(), String(L"({deferred: false, list: [1, 'two'], n: null})"), nullptr);
    v8::Local<v8::Value> options;
    ASSERT_TRUE(nested.run(&options, nullptr));
    const vorn::Variant back = jscript::valueToVariant(options, engine);
    ASSERT_EQ(back.type(), vorn::Variant::Map);
    EXPECT_EQ(back.asMap().at(String(L"deferred")), vorn::Variant(false));
    // Numbers come back as doubles, so the script's 1 equals Variant(1.0).
    EXPECT_EQ(back.asMap().at(String(L"list")),
              vorn::Variant(vorn::VariantArray{vorn::Variant(1.0), vorn::Variant(String(L"two"))}));
    // A null property keeps its key with a Null value, and so stays distinct from a missing one.
    EXPECT_EQ(back.asMap().at(String(L"n")).type(), vorn::Variant::Null);

    const std::vector<String> list{String(L"a"), String(L"b c")};
    EXPECT_EQ(jscript::arrayToStringList(engine, jscript::stringListToArray(engine, list)), list);
    // A value that is no array gives an empty list and not an error.
    EXPECT_TRUE(jscript::arrayToStringList(engine, v8::Number::New(engine, 3)).empty());
}

TEST_F(Binding, AutomationValuesTakeTheNarrowestKindAndKeepNuls) {
    using namespace vorn::com;
    struct Case {
        const char* script;
        VarType type;
        double number;
    };
    // Whole numbers from 0 up take VT_UI4, negative ones VT_I4 and fractions VT_R8. True is -1,
    // the automation value with all bits set. An object has no counterpart and becomes VT_EMPTY,
    // as undefined does.
    const Case cases[] = {
        {"5", VT_UI4, 5},   {"-5", VT_I4, -5},  {"2.5", VT_R8, 2.5}, {"4294967295", VT_UI4, 4294967295.0},
        {"true", VT_BOOL, -1}, {"false", VT_BOOL, 0}, {"null", VT_NULL, 0}, {"undefined", VT_EMPTY, 0},
        {"({})", VT_EMPTY, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        jscript::Script script(context.get(), String::FromUTF8(c.script), nullptr);
        v8::Local<v8::Value> value;
        ASSERT_TRUE(script.run(&value, nullptr));
        const AutomationValue a = jscript::valueToAutomation(engine, value);
        EXPECT_EQ(a.type(), c.type);
        // VT_R8 is read as a real, the other kinds through their integer, which is 0 for null and
        // empty.
        const double held = c.type == VT_R8 ? a.realValue() : double(a.integerValue());
        EXPECT_EQ(held, c.number);
    }
    v8::Local<v8::Context> local = context->localContext();
    // The length is given because a string built from the literal alone would stop at the NUL and
    // hold just "a".
    const std::u16string withNul(u"a\0b", 3);
    v8::Local<v8::Value> text = jscript::automationToValue(engine, AutomationValue::text(withNul));
    ASSERT_TRUE(text->IsString());
    EXPECT_EQ(text.As<v8::String>()->Length(), 3);
    // Checks the way back too: a conversion through a NUL-terminated string would lose the b.
    EXPECT_EQ(jscript::valueToAutomation(engine, text).textValue(), withNul);
    EXPECT_EQ(jscript::JSValueToStdString(local, jscript::automationToValue(engine, AutomationValue::integer(VT_I1, -3))), "-3");
    EXPECT_EQ(jscript::JSValueToStdString(local, jscript::automationToValue(engine, AutomationValue::integer(VT_UI1, 255))), "255");
    // The highest unsigned 32-bit value; read as signed it would show as -1.
    EXPECT_EQ(jscript::JSValueToStdString(local, jscript::automationToValue(engine, AutomationValue::integer(VT_UI4, 4294967295))),
              "4294967295");
    // 0.5 is exact in a 32-bit float, so widening it to a double adds no stray digits to the text.
    EXPECT_EQ(jscript::JSValueToStdString(local, jscript::automationToValue(engine, AutomationValue::real(VT_R4, 0.5))), "0.5");
    EXPECT_TRUE(jscript::automationToValue(engine, AutomationValue::boolean(true))->IsTrue());
    EXPECT_TRUE(jscript::automationToValue(engine, AutomationValue::null())->IsNull());
    // A value made without a kind is empty and becomes undefined, whereas the explicit null above
    // stays null.
    EXPECT_TRUE(jscript::automationToValue(engine, AutomationValue())->IsUndefined());
}

}  // namespace
