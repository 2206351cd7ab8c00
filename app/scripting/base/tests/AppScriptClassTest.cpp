// The script class App: its members act on the App object they are called
// on, and called on anything else (a plain object, a number, another
// class's object, the global object) they throw "Invalid object type,
// expected class AppScript" and leave the application untouched. A lower
// layer's "app", made without a native, is the application's.
#include "app/scripting/base/AppScriptClass.h"
#include "app/scripting/base/JScriptContext.h"
#include "app/scripting/base/ScriptBinding.h"
#include "app/scripting/testsupport/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using vorn::String;

class RecordingApp : public jscript::AppScriptOperations {
public:
    void requestConnect() override { calls.push_back("connect"); }
    void requestVerify() override { calls.push_back("verify"); }
    void beginUndoScope(const String& name) override { calls.push_back("begin " + vorn::toStdString(name)); }
    void endUndoScope() override { calls.push_back("end"); }
    std::vector<std::string> calls;
};

class AppScriptClass : public ::testing::Test {
protected:
    void SetUp() override {
        jscript::registerAppScriptClass();
        isolate = script_tests::mainIsolate()->isolate();
        context = std::make_unique<jscript::JScriptContext>(script_tests::mainIsolate());
        context->defineApplicationObject(String(L"app"), String(L"App"), &app);
        scope.emplace(isolate);
        context->enter();
        // An object of another class, wrapped around another native.
        v8::Local<v8::ObjectTemplate> other = v8::ObjectTemplate::New(isolate);
        jscript::newWrappedObject(*context, v8::Local<v8::Object>(), &stranger, "stranger", other);
    }
    void TearDown() override {
        context->exit();
        scope.reset();
        context.reset();
        jscript::takePendingScriptErrors();
    }
    std::string run(const std::string& source) {
        jscript::Script script(context.get(), String::FromUTF8(source.c_str()), nullptr);
        v8::Local<v8::Value> result;
        if (!script.run(&result, nullptr)) return "<failed>";
        return jscript::JSValueToStdString(context->localContext(), result);
    }

    RecordingApp app;
    vorn::GuardedObject stranger;
    v8::Isolate* isolate = nullptr;
    std::unique_ptr<jscript::JScriptContext> context;
    std::optional<v8::HandleScope> scope;
};

TEST_F(AppScriptClass, EveryMemberChecksItsReceiver) {
    const char* const members[] = {"connectEcu", "verifyCal", "beginUndoScope", "endUndoScope"};
    const char* const receivers[] = {"{}", "1", "stranger", "null", "this"};
    for (const char* member : members) {
        for (const char* receiver : receivers) {
            const std::string call = std::string("app.") + member + ".call(" + receiver + ", 'x')";
            EXPECT_EQ(run("try { " + call + "; 'ran' } catch (e) { e }"),
                      "Invalid object type, expected class AppScript")
                << call;
        }
    }
    EXPECT_EQ(app.calls.size(), 0u) << "a member ran on a foreign receiver";

    // On its own object each member does its work.
    EXPECT_EQ(run("app.beginUndoScope('edit'); app.endUndoScope(); app.connectEcu(); app.verifyCal(); 'ran'"), "ran");
    EXPECT_EQ(app.calls, (std::vector<std::string>{"begin edit", "end", "connect", "verify"}));
}

TEST_F(AppScriptClass, AnAppMadeWithoutANativeIsTheApplications) {
    context->defineApplicationObject(String(L"lower"), String(L"App"), nullptr);
    EXPECT_EQ(run("lower.beginUndoScope('grid'); 'ran'"), "ran");
    EXPECT_EQ(app.calls, (std::vector<std::string>{"begin grid"}));
}

}  // namespace
