// The site argument of function-object scripts over the script arrays of a
// context on the engine, and the sameness of two function objects.
#include "app/base/browser/FxSiteArgument.h"

#include "app/testsupport/scripting/ScriptEngineForTests.h"

#include <gtest/gtest.h>

#include <memory>

using jscript::ScriptArrays;
using vorn::FxSiteArgument;
using vorn::String;

namespace {

// The array as the script sees it: its elements joined, and their types.
String scriptView(jscript::Context& context, const ScriptArrays& arrays, ScriptArrays::Handle array) {
    // Shows an array through a script instead of through its C++ side, so element types are
    // checked as well: {3, 4} gives "3,4 number,number". A handle that was released reads
    // "undefined".
    v8::Isolate* isolate = context.isolate();
    // The scopes build on one another: the isolate is entered first, then a handle scope takes the
    // local handles, then the context is entered. They close in reverse order on return.
    v8::Isolate::Scope isolateScope(isolate);
    v8::HandleScope scope(isolate);
    jscript::ContextScope entered(context);
    v8::Local<v8::Context> local = context.localContext();
    local->Global()->Set(local, jscript::toV8String(isolate, "site"), arrays.value(array)).Check();
    jscript::ScriptValue completion;
    std::unique_ptr<jscript::Script> script = context.compile(
        String(L"Array.isArray(site) ? site.join() + ' ' + site.map(e => typeof e).join() : String(site)"),
        String(L"test"), nullptr);
    // Failing to compile or to run gives a text that equals none of the expected views, so the
    // calling check fails.
    if (!script || !script->run(completion, nullptr)) return String(L"failed");
    return completion.text;
}

TEST(FxSiteArgument, OneArrayPerCoordinateCountReusedFromCallToCall) {
    scripting_test::TestScriptEngine engine;
    std::unique_ptr<jscript::Context> context = jscript::makeContext();
    ScriptArrays arrays(*context);
    {
        // Lives in its own block so that its destructor has run before the last count is taken.
        FxSiteArgument argument(arrays);
        const uint32_t first[] = {3, 4}, second[] = {5, 4294967295u}, third[] = {7};
        const ScriptArrays::Handle a = argument.siteArgument(2, first);
        EXPECT_EQ(scriptView(*context, arrays, a), String(L"3,4 number,number"));
        // The same number of coordinates gives back the same handle, now with new values. A script
        // that kept the earlier array sees it change.
        EXPECT_EQ(argument.siteArgument(2, second), a);
        // The largest coordinate arrives unsigned, not as -1.
        EXPECT_EQ(scriptView(*context, arrays, a), String(L"5,4294967295 number,number"));
        EXPECT_EQ(arrays.count(), 1u);

        // Another number of coordinates makes a new array and lets the old one go, so one array at
        // most is held at a time.
        const ScriptArrays::Handle b = argument.siteArgument(1, third);
        EXPECT_NE(b, a);
        EXPECT_EQ(arrays.length(a), 0u) << "the two-coordinate array is released";
        EXPECT_EQ(scriptView(*context, arrays, a), String(L"undefined"));
        EXPECT_EQ(scriptView(*context, arrays, b), String(L"7 number"));

        // Without coordinates every one reads 0.
        const ScriptArrays::Handle c = argument.siteArgument(3, nullptr);
        EXPECT_EQ(scriptView(*context, arrays, c), String(L"0,0,0 number,number,number"));
        EXPECT_EQ(arrays.count(), 1u);
    }
    EXPECT_EQ(arrays.count(), 0u) << "the argument releases its array";
}

// Both the name and the script must agree exactly: a difference in case or a single extra space
// makes two different functions, even if they would compute the same.
TEST(FxSiteArgument, FunctionObjectsAreTheSameByNameAndExactScriptText) {
    const String script("function getRaw(site) { return site[0]; }");
    struct Case {
        const char* name;
        const char* otherName;
        String otherScript;
        bool same;
    };
    const Case cases[] = {
        {"same name and script", "FX_A", script, true},
        {"another name", "FX_B", script, false},
        {"one space more in the script", "FX_A", String("function getRaw(site) {  return site[0]; }"), false},
        {"the name in another case", "fx_a", script, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vorn::sameFunction(String("FX_A"), script, String(c.otherName), c.otherScript), c.same) << c.name;
}

}  // namespace
