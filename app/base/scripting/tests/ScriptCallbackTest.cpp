// Script functions kept by native code as plain callables: each call runs
// the function in its own context, a throw is reported once per call and
// never reaches the caller, and copies share the one function.
#include "app/base/scripting/ScriptCallback.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(ScriptCallbacks, AThrowingFunctionIsReportedOncePerCallAndCalledAgain) {
    script_tests::ScriptTestContext script;
    script.run("var calls = 0;");
    v8::Local<v8::Value> function = script.run("(function () { calls++; throw new Error('tick ' + calls); })");
    ASSERT_TRUE(function->IsFunction());
    std::function<void()> callback = jscript::JSFunctionToStdFunction(*script.context, function.As<v8::Function>());
    jscript::takePendingScriptErrors();
    // A copy outlives the callable it was made from.
    std::function<void()> copy = callback;
    callback = nullptr;
    for (int call = 1; call <= 2; ++call) {
        EXPECT_NO_THROW(copy());
        std::vector<jscript::JSError> errors = jscript::takePendingScriptErrors();
        ASSERT_EQ(errors.size(), 1u) << "call " << call;
        EXPECT_NE(vorn::toStdString(errors[0].message).find("tick " + std::to_string(call)), std::string::npos)
            << vorn::toStdString(errors[0].message);
    }
    EXPECT_EQ(script.text("calls"), "2");
}

}  // namespace
