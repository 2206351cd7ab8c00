// The globals a new context gets from the providers registered above the
// engine: each once, in the order registered, none over a global the
// context already has, and replacements and removals taking effect at the
// next context, and a provider that fails reported without stopping the
// others.
#include "app/base/scripting/ScriptGlobals.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using jscript::Context;
using jscript::ScriptValue;
using vorn::String;

class ProvidedGlobals : public ::testing::Test {
protected:
    void SetUp() override {
        isolate = script_tests::mainIsolate()->isolate();
        jscript::setContextMaker([this] {
            auto made = std::make_unique<Context>(isolate);
            // The maker builds "def" itself.
            made->setGlobal(String(L"def"), ScriptValue::of(String(L"maker's")));
            return made;
        });
    }
    void TearDown() override {
        jscript::setContextMaker({});
        for (const char* name : {"app", "ecu", "def", "view"}) jscript::unregisterGlobalProvider(String(name));
    }
    // A provider that notes its run and sets its global to the text.
    jscript::GlobalProvider provider(const char* name, std::string text) {
        return [this, name, text](Context& context) {
            runs.push_back(name);
            ScriptValue app;
            // A later provider sees the earlier ones' globals.
            const std::string seen = context.getGlobal(String(L"app"), app) ? "+app" : "";
            const String value = String::FromUTF8((text + seen).c_str());
            context.setGlobal(String(name), ScriptValue::of(value));
        };
    }
    std::string global(Context& context, const char* name) {
        ScriptValue value;
        if (!context.getGlobal(String(name), value)) return "<none>";
        return std::string(value.text.utf8_str());
    }

    v8::Isolate* isolate = nullptr;
    std::vector<std::string> runs;
};

TEST_F(ProvidedGlobals, ANewContextGetsEachMissingGlobalInTheOrderRegistered) {
    jscript::registerGlobalProvider(String(L"app"), provider("app", "the app"));
    jscript::registerGlobalProvider(String(L"ecu"), provider("ecu", "the ecu"));
    jscript::registerGlobalProvider(String(L"def"), provider("def", "provided"));
    std::unique_ptr<Context> context = jscript::makeContext();
    EXPECT_EQ(runs, (std::vector<std::string>{"app", "ecu"})) << "def was already built";
    EXPECT_EQ(global(*context, "app"), "the app");
    EXPECT_EQ(global(*context, "ecu"), "the ecu+app");
    EXPECT_EQ(global(*context, "def"), "maker's");

    // A second registration replaces the first in its place; a removed one
    // is no longer run.
    runs.clear();
    jscript::registerGlobalProvider(String(L"app"), provider("app", "another app"));
    jscript::unregisterGlobalProvider(String(L"ecu"));
    jscript::registerGlobalProvider(String(L"view"), provider("view", "the view"));
    std::unique_ptr<Context> next = jscript::makeContext();
    EXPECT_EQ(runs, (std::vector<std::string>{"app", "view"}));
    EXPECT_EQ(global(*next, "app"), "another app");
    EXPECT_EQ(global(*next, "ecu"), "<none>");
    EXPECT_EQ(global(*next, "view"), "the view+app");
    EXPECT_EQ(global(*context, "view"), "<none>") << "a context made before keeps what it got";
}

TEST_F(ProvidedGlobals, AFailingProviderIsReportedAndTheOthersStillProvide) {
    jscript::takePendingScriptErrors();
    jscript::registerGlobalProvider(String(L"app"), [](Context&) { throw vorn::Exception(String(L"no app yet")); });
    jscript::registerGlobalProvider(String(L"ecu"), provider("ecu", "the ecu"));
    std::unique_ptr<Context> context = jscript::makeContext();
    EXPECT_EQ(global(*context, "app"), "<none>");
    EXPECT_EQ(global(*context, "ecu"), "the ecu");
    EXPECT_EQ(jscript::takeQueuedScriptErrors(), std::vector<String>{String(L"no app yet")});
}

}  // namespace
