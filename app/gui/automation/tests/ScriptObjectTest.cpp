// Scripts, their functions and option maps through the application's
// CreateScript and CreateOptionsMap and late-bound calls, on the script
// engine of the tests.
#include "app/base/scripting/ScriptContext.h"
#include "app/gui/automation/ComApplication.h"
#include "app/gui/automation/tests/FakeHost.h"
#include "app/gui/automation/tests/LateBound.h"
#include "app/testsupport/scripting/ScriptEngineForTests.h"
#include "framework/core/FsPath.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace vorn;
using namespace vorn::automation;
using namespace vorn::automation::testing;
using com::AutomationValue;

namespace {

// A path from the temporary folder: its bytes are UTF-8, not ANSI as text() takes.
AutomationValue pathText(const std::string& path) { return AutomationValue::text(toUtf16(fromNativePath(path))); }

// Each test gets its own engine, host, application and script. The destructor's body runs before
// the members are destroyed, so both references are released while the engine and the host still
// exist.
struct ScriptWorld : ::testing::Test {
    // This body runs after the member initialisers, so it also clears whatever creating the script
    // may have left as the last error.
    ScriptWorld() { setLastError(String()); }
    ~ScriptWorld() override {
        // Null when a test has already given up the script's reference, as
        // AFunctionKeepsItsScriptAlive does.
        if (script) script->Release();
        application->Release();
        // Drains the errors a test left pending, so that they are not counted in the next test.
        jscript::takePendingScriptErrors();
    }
    // The answer holds the object only until it goes out of scope, hence the AddRef: the caller
    // owns the returned reference. EXPECT is used because a fatal ASSERT cannot stand in a
    // function that returns a value.
    com::IDispatch* newScript() {
        Answer a = method(application, "CreateScript");
        EXPECT_EQ(a.hr, hresult::S_OK);
        com::IDispatch* s = a.result.objectValue();
        if (s) s->AddRef();
        return s;
    }
    // The caller must Release the result. A name the script does not define still yields an
    // object; only Bind or Call finds out that it is missing.
    com::IDispatch* function(const char* name) {
        Answer a = method(script, "GetFunction", {text(name)});
        EXPECT_EQ(a.hr, hresult::S_OK);
        com::IDispatch* f = a.result.objectValue();
        if (f) f->AddRef();
        return f;
    }
    // Gives 1 when the source compiles and 0 when it does not. A syntax error is no failed call:
    // the HRESULT is S_OK either way.
    int64_t compile(const char* source) {
        Answer a = method(script, "Compile", {text(source)});
        EXPECT_EQ(a.hr, hresult::S_OK) << source;
        return a.result.integerValue();
    }

    // Declaration order matters: newScript() calls the application, so the engine, the host and
    // the application must be constructed before the script.
    scripting_test::TestScriptEngine engine;
    FakeHost host;
    ComApplication* application = new ComApplication;
    com::IDispatch* script = newScript();
};

}  // namespace

using ScriptObjects = ScriptWorld;

TEST_F(ScriptObjects, AFunctionOfTheScriptIsCalledWithTheClientsArguments) {
    // The script's last expression statement, 'ready', is the value Execute returns.
    ASSERT_EQ(compile("function add(a, b) { return a + b; }\n'ready'"), 1);
    Answer ran = method(script, "Execute");
    ASSERT_EQ(ran.hr, hresult::S_OK);
    EXPECT_EQ(stringFromBstr(ran.result.textValue()), String("ready"));
    com::IDispatch* add = function("add");
    Answer sum = method(add, "Call", {list({i4(2), i4(3)})});
    ASSERT_EQ(sum.hr, hresult::S_OK);
    EXPECT_EQ(number(sum.result), 5);
    // No arguments: a + b of two undefined values.
    Answer none = method(add, "Call", {AutomationValue::null()});
    EXPECT_EQ(none.hr, hresult::S_OK);
    // The same two values as in the list above, but in an array built with {1, 2}, are refused
    // rather than flattened into arguments.
    EXPECT_EQ(method(add, "Call", {AutomationValue::array({1, 2}, {i4(2), i4(3)})}).member(), hresult::E_INVALIDARG);
    add->Release();
}

TEST_F(ScriptObjects, BindingFollowsCompileAndExecute) {
    ASSERT_EQ(compile("function twice(x) { return 2 * x; }"), 1);
    com::IDispatch* twice = function("twice");
    com::IDispatch* missing = function("nowhere");
    // Binding too early is told by the result 0 and the last error, not by a failing HRESULT.
    Answer early = method(twice, "Bind");
    EXPECT_EQ(early.hr, hresult::S_OK);
    EXPECT_EQ(early.result.integerValue(), 0);
    EXPECT_EQ(lastError(), String("Script was not executed prior to binding the function."));
    ASSERT_EQ(method(script, "Execute").hr, hresult::S_OK);
    EXPECT_EQ(method(twice, "Bind").result.integerValue(), 1);
    EXPECT_EQ(method(missing, "Bind").result.integerValue(), 0);
    EXPECT_EQ(method(missing, "Call", {list({i4(1)})}).member(), hresult::E_INVALIDARG);
    // A second run unbinds; the next call binds again.
    ASSERT_EQ(method(script, "Execute").hr, hresult::S_OK);
    Answer again = method(twice, "Call", {list({i4(21)})});
    EXPECT_EQ(again.hr, hresult::S_OK);
    EXPECT_EQ(number(again.result), 42);
    // After a compile that has not run, the function is not bound.
    ASSERT_EQ(compile("function twice(x) { return 3 * x; }"), 1);
    // The binding to the older code is no fallback: the call fails instead of returning 2 from the
    // earlier function.
    EXPECT_EQ(method(twice, "Call", {list({i4(1)})}).member(), hresult::E_INVALIDARG);
    twice->Release();
    missing->Release();
}

TEST_F(ScriptObjects, ErrorsAreReportedAndKeptAsTheScriptsLastError) {
    struct Case {
        const char* source;
        bool compiles;
        const char* line;  // the start of LastError, empty for none
    };
    // The faultless script comes last on purpose: its empty LastError shows that the error of the
    // row before was cleared.
    const Case cases[] = {
        {"function broken( {", false, "Line 1: SyntaxError"},
        {"var a = 1;\nthrow new Error('bad value');", true, "Line 2: Error: bad value"},
        {"var fine = 1;", true, ""},
    };
    for (const Case& c : cases) {
        jscript::takePendingScriptErrors();
        EXPECT_EQ(compile(c.source), c.compiles ? 1 : 0) << c.source;
        // After a failed compile Execute is refused, yet it leaves the syntax error in LastError
        // and adds no second pending error. A script that throws still answers S_OK, so LastError
        // is the only sign of the exception here.
        Answer ran = method(script, "Execute");
        EXPECT_EQ(ran.member(), c.compiles ? hresult::S_OK : hresult::E_INVALIDARG) << c.source;
        const String error = stringFromBstr(get(script, "LastError").result.textValue());
        EXPECT_TRUE(error.StartsWith(String(c.line))) << c.source << ": " << error.utf8_string();
        EXPECT_EQ(get(script, "LastErrorCode").result.integerValue(), *c.line ? 1 : 0) << c.source;
        // The error window still gets the error.
        EXPECT_EQ(jscript::takePendingScriptErrors().size(), *c.line ? 1u : 0u) << c.source;
    }
}

TEST_F(ScriptObjects, CompileFileReadsOnlyAReadableRegularFile) {
    vorn::testing_support::TempFolder folder;
    const std::string good = folder.str() + "/good.js";
    // The byte order mark is a literal of its own because the "f" of "function" is a hex digit and
    // would be read into \xBF. The temporary stream closes at the end of the statement, so the
    // file is complete before it is compiled.
    std::ofstream(good) << "\xEF\xBB\xBF" << "function f() { return '\xC3\xA9t\xC3\xA9'; }";
    const std::string missing = folder.str() + "/missing.js";
    Answer opened = method(script, "CompileFile", {pathText(good)});
    EXPECT_EQ(opened.hr, hresult::S_OK);
    EXPECT_EQ(opened.result.integerValue(), 1);
    ASSERT_EQ(method(script, "Execute").hr, hresult::S_OK);
    com::IDispatch* f = function("f");
    // Three characters prove that the mark was skipped and the text decoded as UTF-8: C3 A9
    // becomes U+00E9, where a reader taking one byte per character would give five.
    EXPECT_EQ(stringFromBstr(method(f, "Call", {AutomationValue::null()}).result.textValue()), String(L"\u00e9t\u00e9"));
    f->Release();

    // A folder exists and can even be opened on Linux, so it must be refused just as a missing
    // file is.
    for (const std::string& path : {missing, folder.str()}) {
        Answer refused = method(script, "CompileFile", {pathText(path)});
        EXPECT_EQ(refused.member(), hresult::E_INVALIDARG) << path;
        EXPECT_EQ(lastError(), String("\"") + String::FromUTF8(path.c_str()) + String("\" could not be opened."));
        EXPECT_EQ(refused.description, lastError());
    }
}

TEST_F(ScriptObjects, TheScriptSeesTheApplicationsObjects) {
    scripting_test::TestScriptClass app(L"App");
    // typeof gives "undefined" for an undeclared name instead of throwing, so an absent object
    // shows in the text and not as a failed run.
    ASSERT_EQ(compile("typeof app"), 1);
    Answer ran = method(script, "Execute");
    EXPECT_EQ(stringFromBstr(ran.result.textValue()), String("object"));
    // Without a calibration there is no "ecu" and no "def".
    ASSERT_EQ(compile("typeof ecu + ' ' + typeof def"), 1);
    EXPECT_EQ(stringFromBstr(method(script, "Execute").result.textValue()), String("undefined undefined"));
}

TEST_F(ScriptObjects, AFunctionKeepsItsScriptAlive) {
    ASSERT_EQ(compile("function one() { return 1; }"), 1);
    ASSERT_EQ(method(script, "Execute").hr, hresult::S_OK);
    com::IDispatch* one = function("one");
    // Drops the fixture's reference, leaving the function object to keep the script alive. The
    // null afterwards stops the destructor from releasing it a second time.
    script->Release();
    script = nullptr;
    Answer a = method(one, "Call", {AutomationValue::null()});
    EXPECT_EQ(a.hr, hresult::S_OK);
    EXPECT_EQ(number(a.result), 1);
    one->Release();
}

using OptionsMaps = ScriptWorld;

TEST_F(OptionsMaps, PropertiesAreFoundByTheirOwnNameEarlyAndLateBound) {
    Answer made = method(application, "CreateOptionsMap");
    ASSERT_EQ(made.hr, hresult::S_OK);
    // Borrowed from the answer without an AddRef: it is valid while "made" lives and must not be
    // released here.
    com::IDispatch* map = made.result.objectValue();
    EXPECT_EQ(method(map, "SetProperty", {text("a"), i4(1)}).hr, hresult::S_OK);
    EXPECT_EQ(method(map, "SetProperty", {text("B"), text("two")}).hr, hresult::S_OK);
    EXPECT_EQ(number(method(map, "GetProperty", {text("a")}).result), 1);
    EXPECT_EQ(method(map, "GetProperty", {text("A")}).member(), hresult::DISP_E_MEMBERNOTFOUND);

    struct Case {
        const char* name;
        HRESULT hr;
        com::DispId id;
    };
    // Properties get ids from 0x80000000 up in the order they were set, "a" before "B", and match
    // by exact case. The map's own methods keep small ids and match in any case, so "setproperty"
    // finds 2.
    const Case cases[] = {
        {"a", hresult::S_OK, com::DispId(0x80000000u)},
        {"B", hresult::S_OK, com::DispId(0x80000001u)},
        {"b", hresult::DISP_E_UNKNOWNNAME, com::DISPID_UNKNOWN},
        {"GetProperty", hresult::S_OK, 1},
        {"setproperty", hresult::S_OK, 2},
    };
    for (const Case& c : cases) {
        const std::u16string name = toUtf16(String(c.name));
        // Starts at 0 so that the row for "b" shows the failing lookup itself wrote
        // DISPID_UNKNOWN.
        com::DispId id = 0;
        EXPECT_EQ(map->GetIDsOfNames(com::IID_NULL, &name, 1, 0, &id), c.hr) << c.name;
        EXPECT_EQ(id, c.id) << c.name;
    }
    // Read and written late-bound under its own name; the option readers
    // see it as any options object's property.
    EXPECT_EQ(put(map, "a", i4(7)).hr, hresult::S_OK);
    EXPECT_EQ(number(get(map, "a").result), 7);
    EXPECT_EQ(readOption(map, String("a")).toInt(), 7);
    EXPECT_EQ(optionText(map, String("B")), String("two"));
    // A late-bound put changes an existing property but does not create one; SetProperty does
    // that.
    EXPECT_EQ(put(map, "nothing", i4(1)).hr, hresult::DISP_E_UNKNOWNNAME);
    const std::u16string name = u"a";
    com::DispId id = 0;
    const com::Guid other = com::IID_IDispatch;
    // The name exists, so the refusal comes from the interface id alone, which must be IID_NULL.
    EXPECT_EQ(map->GetIDsOfNames(other, &name, 1, 0, &id), hresult::DISP_E_UNKNOWNINTERFACE);
}
