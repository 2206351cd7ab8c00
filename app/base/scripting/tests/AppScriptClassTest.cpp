// The script class App: its members act on the App object they are called
// on, and called on anything else (a plain object, a number, another
// class's object, the global object) they throw "Invalid object type,
// expected class AppScript" and leave the application untouched. A lower
// layer's "app", made without a native, is the application's.
#include "app/base/scripting/AppScriptClass.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptBinding.h"
#include "app/base/scripting/ScriptClassMembers.h"
#include "app/base/scripting/tests/RecordingApp.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"

#include "framework/core/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using script_tests::RecordingApp;
using vorn::String;

// A store that, as the program's does, says whether a write changed it.
class ComparingSettings : public vorn::ISettings {
public:
    // False means that the key already held an equal value and nothing was written. A key not seen
    // before gives true whatever the value is, which the user setting test relies on for its
    // "true,false".
    bool setValue(const String& key, const vorn::Variant& value) override {
        auto found = values.find(key);
        if (found != values.end() && found->second == value) return false;
        values[key] = value;
        return true;
    }
    vorn::Variant value(const String& key, const vorn::Variant& fallback) const override {
        auto found = values.find(key);
        return found == values.end() ? fallback : found->second;
    }
    void remove(const String& key) override { values.erase(key); }
    std::map<String, vorn::Variant> values;
};

// The accessor installed in SetUp captures nothing, so it reaches the current fixture's store
// through this pointer. It holds only between SetUp and TearDown, since the store is a member of
// the fixture.
ComparingSettings* g_settings = nullptr;

class AppScriptClass : public ::testing::Test {
protected:
    // The App class is registered before the context defines its "app" object of that class. The
    // same RecordingApp then stands behind "app" in every test, so a test can set its state and
    // read back the operations a script caused.
    void SetUp() override {
        g_settings = &settings;
        vorn::setAppSettingsAccessor([]() -> vorn::ISettings* { return g_settings; });
        jscript::registerAppScriptClass();
        isolate = script_tests::mainIsolate()->isolate();
        context = std::make_unique<jscript::JScriptContext>(script_tests::mainIsolate());
        context->defineApplicationObject(String(L"app"), String(L"App"), &app);
        // Held in an optional because the scope has to stay open after SetUp returns: the handles
        // made here and in run belong to it until TearDown closes it.
        scope.emplace(isolate);
        context->enter();
        // An object of another class, wrapped around another native.
        v8::Local<v8::ObjectTemplate> other = v8::ObjectTemplate::New(isolate);
        // Scripts see this as the global "stranger". It does carry a native, but not an App, so it
        // tests that a receiver is judged by its class and not merely by having something wrapped
        // inside.
        jscript::newWrappedObject(*context, v8::Local<v8::Object>(), &stranger, "stranger", other);
    }
    void TearDown() override {
        vorn::setAppSettingsAccessor(nullptr);
        g_settings = nullptr;
        // Undoes SetUp in reverse: the context is left, then the handles into it are released, and
        // only then is it destroyed. Errors left by scripts that failed are taken last, so the
        // next test does not find them.
        context->exit();
        scope.reset();
        context.reset();
        jscript::takePendingScriptErrors();
    }
    // Gives the text of the script's completion value, or "<failed>" when it does not compile or
    // throws. That is why the tests catch inside the script and end with a bare e: the thrown text
    // becomes the completion. All runs of a test share one context, so a var from one run can be
    // read by the next.
    std::string run(const std::string& source) {
        jscript::Script script(context.get(), String::FromUTF8(source.c_str()), nullptr);
        v8::Local<v8::Value> result;
        if (!script.run(&result, nullptr)) return "<failed>";
        return jscript::JSValueToStdString(context->localContext(), result);
    }

    ComparingSettings settings;
    RecordingApp app;
    vorn::GuardedObject stranger;
    v8::Isolate* isolate = nullptr;
    std::unique_ptr<jscript::JScriptContext> context;
    std::optional<v8::HandleScope> scope;
};

TEST_F(AppScriptClass, EveryMemberChecksItsReceiver) {
    const char* const members[] = {"connectEcu", "verifyCal", "beginUndoScope", "endUndoScope", "fullScreen",
                                   "disconnectEcu", "confirm", "informationNotification", "setUserSetting",
                                   "getUnitPreference", "convertUnits"};
    const char* const receivers[] = {"{}", "1", "stranger", "null", "this"};
    for (const char* member : members) {
        // Eleven members on five receivers make 55 calls. Each passes three arguments, the most
        // that a listed member asks for (convertUnits), so a missing argument cannot be what makes
        // a call fail. At the top level "this" is the global object.
        for (const char* receiver : receivers) {
            const std::string call = std::string("app.") + member + ".call(" + receiver + ", 'x', 'y', 'z')";
            EXPECT_EQ(run("try { " + call + "; 'ran' } catch (e) { e }"),
                      "Invalid object type, expected class AppScript")
                << call;
        }
    }
    // Checked before the calls on the real object, so the list compared below can hold those four
    // operations alone.
    EXPECT_EQ(app.calls.size(), 0u) << "a member ran on a foreign receiver";

    // On its own object each member does its work.
    EXPECT_EQ(run("app.beginUndoScope('edit'); app.endUndoScope(); app.connectEcu(); app.verifyCal(); 'ran'"), "ran");
    EXPECT_EQ(app.calls, (std::vector<std::string>{"begin edit", "end", "connect", "verify"}));
}

TEST_F(AppScriptClass, TheEditorsMemberListIsTheMembersTheObjectHas) {
    std::vector<std::string> registered;
    for (const jscript::ScriptMemberInfo& m : jscript::scriptClassMembers("App")) registered.push_back(m.name);
    std::sort(registered.begin(), registered.end());
    std::string expected;
    // Builds what JavaScript's join gives by default, names with commas between them. Both sides
    // are sorted by character code, so the order of registration does not matter.
    // getOwnPropertyNames also lists members that are not enumerable, so a hidden extra member
    // would fail the comparison too.
    for (const std::string& name : registered) expected += (expected.empty() ? "" : ",") + name;
    EXPECT_EQ(run("Object.getOwnPropertyNames(app).sort().join()"), expected);
    EXPECT_EQ(jscript::globalScriptObjectClass("app"), "App");
    jscript::ScriptMemberInfo convert;
    ASSERT_TRUE(jscript::findScriptMember("App", "convertUnits", convert));
    EXPECT_EQ(jscript::memberSignature(convert), "convertUnits(value, fromUnit, toUnit)");
}

TEST_F(AppScriptClass, AnAppMadeWithoutANativeIsTheApplications) {
    // With a null native the object has nothing of its own to act on, so the call has to arrive at
    // the RecordingApp that SetUp gave to "app".
    context->defineApplicationObject(String(L"lower"), String(L"App"), nullptr);
    EXPECT_EQ(run("lower.beginUndoScope('grid'); 'ran'"), "ran");
    EXPECT_EQ(app.calls, (std::vector<std::string>{"begin grid"}));
}

TEST_F(AppScriptClass, MembersTakeTheirMinimumOfArgumentsAndActWithThemConverted) {
    struct Case {
        const char* script;
        const char* result;   // the completion's text
        const char* recorded; // the operation's line; empty: none ran
    };
    // The position rows turn seconds into whole milliseconds, cut toward zero: 1.9999 is 1999.9 ms
    // and becomes 1999, and -0.0015 is -1.5 ms and becomes -1, not -2. Values beyond the 64-bit
    // range stop at its ends and NaN becomes 0, cases in which a plain C++ cast from double would
    // be undefined. Text is converted first, so '2.5' gives 2500, while 'yes' is true and '' is
    // false.
    const Case cases[] = {
        {"try { app.fullScreen() } catch (e) { e }", "Invalid number of arguments", ""},
        {"try { app.setUserSetting('a') } catch (e) { e }", "Invalid number of arguments", ""},
        {"try { app.convertUnits(1, 'a') } catch (e) { e }", "Invalid number of arguments", ""},
        {"try { app.confirm() } catch (e) { e }", "Invalid number of arguments", ""},
        {"app.fullScreen(0)", "undefined", "fullScreen off"},
        {"app.fullScreen('yes')", "undefined", "fullScreen on"},
        {"app.freezeChannels(1)", "undefined", "freeze on"},
        {"app.freezeParameters('')", "undefined", "freeze off"},
        {"app.setLogPlaybackPosition(1.9999)", "undefined", "position 1999"},
        {"app.setLogPlaybackPosition(-0.0015)", "undefined", "position -1"},
        {"app.setLogPlaybackPosition('2.5')", "undefined", "position 2500"},
        {"app.setLogPlaybackPosition(1e300)", "undefined", "position 9223372036854775807"},
        {"app.setLogPlaybackPosition(-1e300)", "undefined", "position -9223372036854775808"},
        {"app.setLogPlaybackPosition(-Infinity)", "undefined", "position -9223372036854775808"},
        {"app.setLogPlaybackPosition(NaN)", "undefined", "position 0"},
        {"app.disconnectEcu()", "undefined", "disconnect"},
        {"app.readDataLog()", "undefined", "readDataLog"},
        {"app.startPCLogging()", "undefined", "startPcLogging"},
        {"app.stopPCLogging()", "undefined", "stopPcLogging"},
        {"app.startLogPlayback()", "undefined", "startPlayback"},
        {"app.stopLogPlayback()", "undefined", "stopPlayback"},
        {"app.resetChannelMinMax()", "undefined", "resetMinMax"},
        {"app.resetParameterMinMax()", "undefined", "resetMinMax"},
        {"app.confirm('Go?')", "false", "question Go?"},
        {"app.error(42)", "undefined", "error 42"},
        {"app.warning('w')", "undefined", "warning w"},
        {"app.information('i')", "undefined", "information i"},
        {"app.closeNotification('n1')", "null", "close n1"},
        {"app.hasNotification('generated')", "true", ""},
        {"app.hasNotification('other')", "false", ""},
        {"app.getDisplayUnits('angle:degrees')", "[angle:degrees]", ""},
        {"app.convertUnits(3, 'a:b', 'a:b')", "6", ""},
        {"app.convertUnits(3, 'length:m', 'angle:degrees')", "undefined", ""},
        {"app.getUnitPreference('Boost')", "pressure:kPa", ""},
        {"app.getUnitPreference('Nothing')", "undefined", ""},
        {"app.setUnitPreference('Boost', 'pressure:bar')", "true", "prefer Boost pressure:bar"},
        // A conversion that throws leaves the operation unrun.
        {"try { app.beginUndoScope({ toString() { throw 'no text' } }) } catch (e) { e }", "no text", ""},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so the first entry belongs to this script. The size check after it
        // catches a member that does its operation twice, which comparing the first entry alone
        // would miss.
        app.calls.clear();
        EXPECT_EQ(run(c.script), c.result) << c.script;
        const std::string recorded = app.calls.empty() ? std::string() : app.calls.front();
        EXPECT_EQ(recorded, c.recorded) << c.script;
        EXPECT_LE(app.calls.size(), 1u) << c.script;
    }
    // The table above saw confirm give false with the recorder's initial answer. The same question
    // now gives true, so the result is the application's answer and not a constant.
    app.answerYes = true;
    EXPECT_EQ(run("app.confirm('Go?')"), "true");
    // Takes the unit service away from the recorder. The unit members then throw "Invalid
    // context", although the arguments are complete and the receiver is right.
    app.units = false;
    EXPECT_EQ(run("try { app.convertUnits(1, 'a', 'a') } catch (e) { e }"), "Invalid context");
    EXPECT_EQ(run("try { app.getDisplayUnits('a') } catch (e) { e }"), "Invalid context");
}

TEST_F(AppScriptClass, PropertiesReadTheApplicationAndAreNullOnAnotherReceiver) {
    EXPECT_EQ(run("[app.isConnected, app.isFullScreen, app.isFreezeChannels, app.isDarkTheme].join()"),
              "false,false,false,false");
    app.connected = true;
    app.fullScreen = true;
    app.freeze = true;
    EXPECT_EQ(run("[app.isConnected, app.isFullScreen, app.isFreezeChannels, app.isFreezeParameters].join()"),
              "true,true,true,true");
    // The new object inherits the property from app but is not an App itself. A property read on
    // such a receiver gives null, where a method called on a wrong receiver throws.
    EXPECT_EQ(run("String(Object.create(app).isConnected)"), "null");
    // connected was set to true above. The assignment is ignored without a throw, so the second
    // expression still reads true.
    EXPECT_EQ(run("app.isConnected = false; app.isConnected"), "true") << "read-only";
}

TEST_F(AppScriptClass, UserSettingsCheckTheKeyAndSayWhetherTheValueChanged) {
    // The first write stores 5 and reports a change, the second finds an equal value and reports
    // none. Both results come from the store's setValue, passed on to the script.
    EXPECT_EQ(run("[app.setUserSetting('my_prefix/my_setting', 5), app.setUserSetting('my_prefix/my_setting', 5)].join()"),
              "true,false");
    EXPECT_EQ(run("app.getUserSetting('my_prefix/my_setting')"), "5");
    EXPECT_EQ(run("app.getUserSetting('unset/key', 7)"), "7");
    EXPECT_EQ(run("String(app.getUserSetting('unset/key'))"), "null");
    EXPECT_EQ(run("app.setUserSetting('_a/B2/c_3', 'text')"), "true");
    // A key is made of parts joined by single slashes, each part starting with a letter or "_", as
    // in '_a/B2/c_3' above. The bad ones have in turn a leading digit, an empty part, a slash at
    // the end, a slash at the start, no text, a letter outside ASCII, a space and a hyphen.
    const char* const badKeys[] = {"1abc", "a//b", "a/", "/a", "", "caf\u00e9", "a b", "a-b"};
    for (const char* key : badKeys) {
        const std::string script = std::string("try { app.setUserSetting('") + key + "', 1); 'stored' } catch (e) { e }";
        EXPECT_EQ(run(script), "Invalid key format") << key;
        // The throw alone would not show that the key was checked before the write, so the store
        // is looked at too.
        EXPECT_EQ(settings.values.count(String::FromUTF8(key)), 0u) << key;
    }
}

TEST_F(AppScriptClass, NotificationActionsComeFromStringsPairsAndObjectsInOrder) {
    // The action in the options is the default for buttons without a function of their own, and it
    // receives the button's id. A plain string serves as both text and id, a pair brings its own
    // function, and an object may set an id apart from its text. The last object has no text and
    // makes no button.
    run("var log = [];"
        "var id = app.warningNotification('<b>Job</b>', { id: 'job1', timeout: 5, icon: 'play.png',"
        "  action: function (which) { log.push('action ' + which); } },"
        "  ['Retry', ['Skip', function () { log.push('skip'); }], { text: 'Stop', id: 'stop' }, { id: 'dropped' }]);");
    EXPECT_EQ(run("id"), "job1");
    const jscript::AppNotificationRequest& shown = app.notification;
    EXPECT_EQ(shown.level, 2);
    EXPECT_EQ(vorn::toStdString(shown.message), "<b>Job</b>");
    EXPECT_EQ(vorn::toStdString(shown.icon), "play.png");
    EXPECT_DOUBLE_EQ(shown.timeoutSeconds, 5.0);
    std::vector<std::string> texts;
    for (const jscript::AppNotificationAction& action : shown.actions) {
        texts.push_back(vorn::toStdString(action.text) + "=" + vorn::toStdString(action.id));
        ASSERT_TRUE(action.callback) << vorn::toStdString(action.text);
        // Pressing the buttons in order fills the script's log, which is compared after the loop.
        // 'Skip' calls only its own function, so the default action does not log it as well.
        action.callback();
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Retry=Retry", "Skip=Skip", "Stop=stop"}));
    EXPECT_EQ(run("log.join()"), "action Retry,skip,action stop");

    // Without options and a default action: a generated id, buttons that
    // call nothing; null options still give the buttons.
    EXPECT_EQ(run("app.errorNotification('plain', null, 'Only')"), "generated");
    // A single string in place of the array makes one button. The size is asserted so that a
    // failure stops the test before the first element is read.
    ASSERT_EQ(app.notification.actions.size(), 1u);
    EXPECT_FALSE(app.notification.actions[0].callback);
    // The request carries no id when the script named none. The "generated" returned above is the
    // id that came back from the application.
    EXPECT_FALSE(app.notification.id.has_value());
    EXPECT_EQ(run("app.informationNotification('m'); 'no throw'"), "no throw");
    EXPECT_EQ(app.notification.level, 3);
}

}  // namespace
