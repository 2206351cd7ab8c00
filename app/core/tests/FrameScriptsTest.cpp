// Work-page scripts in the program's main frame, on V8 under Xvfb, with the
// program's start-up hooks: a page's script groups its edits into one undo
// step that Ctrl+Z takes back, connect asked by a script starts after the
// script, a looping script shows "Running script..." while the rest of the
// program repaints and its Cancel ends it without an error, sleep keeps the
// program running, a page closed by a deferred command while its
// script sleeps goes only after the run, and a page script's app reaches
// the frame's freeze, the displays' min/max, the link state, the
// session's units and unit preferences.

#include "app/base/core/AppCommandHistory.h"
#include "app/base/core/StartUpServices.h"
#include "app/base/scripting/AsyncScript.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptGlobals.h"
#include "app/base/session/SessionUnits.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/tables/HoldMode.h"
#include "app/base/tables/ParamEntryScript.h"
#include "app/core/App.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/StartUpHooks.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/scripting/AppScript.h"
#include "app/gui/scripting/AsyncScriptCancelDialog.h"
#include "app/gui/scripting/PageScript.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "app/testsupport/frame/FrameTestSettings.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Command.h"
#include "framework/core/FsPath.h"
#include "framework/core/HookSlots.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/TaskDialog.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/GuiTestGuards.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// GTK keeps allocations until exit that the leak checker would report.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using namespace std::chrono_literals;
using jscript::AsyncScript;
using vorn::String;
using vorn::testing_support::runLoopUntil;

class FrameScriptsEnvironment : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(vorn::testing_support::startGuiToolkit("frame_scripts_tests", [] { return new vorn::gui::wx::App; }))
            << "no display: run under xvfb-run";
        vorn::testing_support::installGuiTestGuards();
        // The program's own engine platform, with its context maker.
        engineScriptPlatform().initialize();
    }
    void TearDown() override {
        // As the program ends: windows still waiting for deletion go with the
        // toolkit's clean-up, and their scripts need the engine until then.
        wxEntryCleanup();
        engineScriptPlatform().shutdown();
    }
};

[[maybe_unused]] testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new FrameScriptsEnvironment);

// A window that paints itself red or blue, swapping on every tick of its
// timer, as a live display of the program would.
class BlinkingFrame : public wxFrame {
public:
    BlinkingFrame() : wxFrame(nullptr, wxID_ANY, wxT("blinking"), wxPoint(20, 20), wxSize(160, 120)) {
        m_panel = new wxPanel(this);
        m_panel->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(m_panel);
            dc.SetBrush(wxBrush(m_red ? *wxRED : *wxBLUE));
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.DrawRectangle(wxPoint(0, 0), m_panel->GetClientSize());
            ++paints;
        });
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            ++ticks;
            m_red = !m_red;
            m_panel->Refresh();
            if (onTick) onTick();
        });
        Show();
        m_timer.Start(20);
    }
    ~BlinkingFrame() override { m_timer.Stop(); }
    wxPanel* panel() const { return m_panel; }

    int paints = 0;
    int ticks = 0;
    std::function<void()> onTick;

private:
    wxPanel* m_panel = nullptr;
    wxTimer m_timer;
    bool m_red = false;
};

// The option a test script writes through the frame's calibration, as the
// ECU objects' script members will: a write the user's own edits make.
vorncom::Option* g_scriptOption[2] = {nullptr, nullptr};

void setOptionFromScript(const v8::FunctionCallbackInfo<v8::Value>& info) {
    v8::Local<v8::Context> context = info.GetIsolate()->GetCurrentContext();
    const int which = info[0]->Int32Value(context).FromMaybe(0);
    const double value = info[1]->NumberValue(context).FromMaybe(0.0);
    AppMainFrame* frame = AppMainFrame::instance();
    vorncom::Ecu* ecu = frame ? frame->ecuMediator()->calibration() : nullptr;
    if (which < 0 || which > 1 || !ecu || !g_scriptOption[which]) return;
    info.GetReturnValue().Set(g_scriptOption[which]->setReal(vorncom::Var(value), vorncom::SiteIndex::empty(), 2, ecu));
}

// Whether a waiting script may go on: the test lets it once it has seen
// what it waits for, so that no sleep of a fixed time races the program.
bool g_scriptMayGoOn = false;

void mayGoOnFromScript(const v8::FunctionCallbackInfo<v8::Value>& info) { info.GetReturnValue().Set(g_scriptMayGoOn); }

class FrameScripts : public ::testing::Test {
protected:
    void SetUp() override {
        m_settings.emplace(m_folder);
        vorn::setAppFolderOverride(1, vorn::fromNativePath(m_folder.file("appdata")));
        vorn::setAppFolderOverride(4, vorn::fromNativePath(m_folder.file("documents")));
        // Closing pages asks nothing and keeps no layout.
        m_savedTabsMode = appSettings().user.tabsSaveMode;
        appSettings().user.tabsSaveMode = vorn::TabsSaveAlwaysDiscard;
        // The program's own start-up: pages run their scripts on the engine
        // with the pause's window, and errors go to the error window.
        installStartUpHooks();
        // The sessions keep the user's unit preferences, as the program's do.
        installSessionUnits();
        jscript::takePendingScriptErrors();
        m_frame = new AppMainFrame(App::mainFrameContext());
        m_frame->Show();
        // Its deferred start-up yields to the toolkit; a script pause met
        // inside that yield could not yield again.
        ASSERT_TRUE(runLoopUntil([&] { return m_frame->IsShownOnScreen() && m_frame->startUpFinished(); }, 10s));
        // Scripts invoke the frame's commands as the program's start-up lets them.
        m_savedHost = jscript::scriptHost();
        jscript::ScriptHost host = m_savedHost;
        host.invokeAction = [frame = wxWeakRef<AppMainFrame>(m_frame.get())](const String& id, bool hasToggle,
                                                                             bool toggle) {
            if (frame && frame->actions()) frame->actions()->invokeFromScript(id, hasToggle, toggle);
        };
        jscript::setScriptHost(host);
        jscript::registerGlobalProvider(String("setOption"), [](jscript::Context& context) {
            v8::HandleScope handles(context.isolate());
            jscript::ContextScope entered(context);
            context.setGlobalFunction("setOption", &setOptionFromScript);
        });
        g_scriptMayGoOn = false;
        jscript::registerGlobalProvider(String("mayGoOn"), [](jscript::Context& context) {
            v8::HandleScope handles(context.isolate());
            jscript::ContextScope entered(context);
            context.setGlobalFunction("mayGoOn", &mayGoOnFromScript);
        });

        m_definition = new vorncom::Vyn();
        m_definition->setName(String("SCRIPTS"));
        editors_test::addMainAndRam(*m_definition);
        const wchar_t* names[] = {L"Mode", L"Trim"};
        for (int i = 0; i < 2; ++i) {
            m_option[i] = new vorncom::Option(m_definition.get(), String(names[i]),
                                              vorncom::EcuDataRef{uint32_t(0x1300 + i), 1, 0});
            m_definition->options().append(m_option[i]);
            g_scriptOption[i] = m_option[i];
        }
        m_calibration = vorncom::Calibration::create(m_definition.get());
        ASSERT_TRUE(m_frame->ecuMediator()->setCal(
            String(), vorn::RefCountedGuardedPtr<vorncom::ICalibration>(m_calibration.get())));
        ASSERT_NE(m_frame->documentArea(), nullptr);
    }
    void TearDown() override {
        g_scriptOption[0] = g_scriptOption[1] = nullptr;
        jscript::unregisterGlobalProvider(String("setOption"));
        jscript::unregisterGlobalProvider(String("mayGoOn"));
        jscript::setScriptHost(m_savedHost);
        if (m_blinking) {
            // Its handler reached into the test body's locals.
            m_blinking->onTick = nullptr;
            vorn::testing_support::destroyAndWait(m_blinking);
        }
        if (m_frame) {
            m_frame->ecuMediator()->setModified(false);
            // Gone before the next test, and before the script engine stops
            // at the end: its pages' scripts live in the engine.
            EXPECT_TRUE(vorn::testing_support::destroyAndWait(m_frame.get()));
        }
        appSettings().user.tabsSaveMode = m_savedTabsMode;
        jscript::takePendingScriptErrors();
        vorn::setAppFolderOverride(1, String());
        vorn::setAppFolderOverride(4, String());
        m_settings.reset();
    }

    double optionValue(int which) const {
        vorncom::Ecu* ecu = m_frame->ecuMediator()->calibration();
        vorncom::Var value;
        m_option[which]->getReal(value, vorncom::SiteIndex::empty(), nullptr, ecu);
        return value.toDouble();
    }

    // A new page of the document area given the script, which runs as the
    // page loads; the page's completion is kept.
    vorn::WorkPage* pageRunning(const wchar_t* source) {
        vorn::WorkPage* page = m_frame->documentArea()->addWorkPage(String("Scripted"));
        if (!page) return nullptr;
        page->setScript(String(source));
        if (!page->pageScript()) return page;
        m_completion = std::nullopt;
        page->pageScript()->completed.connect([this](const vorn::Variant& result, int code) {
            m_completion = Completion{result, code};
        });
        return page;
    }
    static AsyncScript* asyncScriptOf(vorn::WorkPage* page) {
        auto* script = page ? dynamic_cast<PageScript*>(page->pageScript()) : nullptr;
        return script ? &script->script() : nullptr;
    }
    bool waitForCompletion(std::chrono::milliseconds limit = 15s) {
        return runLoopUntil([&] { return m_completion.has_value(); }, limit);
    }

    struct Completion {
        vorn::Variant result;
        int code = -1;
    };

    vorn::testing_support::TempFolder m_folder;
    std::optional<FrameTestSettings> m_settings;
    wxWeakRef<AppMainFrame> m_frame;
    jscript::ScriptHost m_savedHost;
    vorn::TabsSaveMode m_savedTabsMode = vorn::TabsSaveAlwaysSave;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> m_definition;
    vorncom::Option* m_option[2] = {nullptr, nullptr};
    vorn::RefCountedGuardedPtr<vorncom::Calibration> m_calibration;
    std::optional<Completion> m_completion;
    BlinkingFrame* m_blinking = nullptr;
};

TEST_F(FrameScripts, APageScriptsUndoScopeIsOneStepThatCtrlZTakesBack) {
    ASSERT_NE(m_frame->appScript(), nullptr);
    const double before[2] = {optionValue(0), optionValue(1)};
    vorn::CommandHistory& history = vorn::commandHistory();
    const int entriesBefore = history.position();
    vorn::WorkPage* page = pageRunning(
        L"app.beginUndoScope('Script edits'); app.beginUndoScope('inner');\n"
        L"setOption(0, 7); setOption(1, 9);\n"
        L"app.endUndoScope(); app.endUndoScope();\n"
        L"var unmatched = 'nothing thrown';\n"
        L"try { app.endUndoScope(); } catch (e) { unmatched = e; }\n"
        L"unmatched");
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->pageScript(), nullptr) << "the program's start-up gives pages their scripts";
    ASSERT_TRUE(waitForCompletion());
    EXPECT_EQ(m_completion->code, AsyncScript::Success);
    EXPECT_EQ(m_completion->result.toString(),
              String("app.endUndoScope() called without matching app.beginUndoScope()"));
    EXPECT_DOUBLE_EQ(optionValue(0), 7);
    EXPECT_DOUBLE_EQ(optionValue(1), 9);
    EXPECT_EQ(history.position(), entriesBefore + 1) << "both edits make one entry";
    EXPECT_FALSE(history.isMacroOpen());
    EXPECT_EQ(m_frame->appScript()->undoScopeDepth(), 0);
    EXPECT_TRUE(jscript::takePendingScriptErrors().empty());

    // Ctrl+Z as the user types it, on the main frame.
    ASSERT_TRUE(m_frame->undoAction().isEnabled());
    // Without a window manager the keyboard focus follows the pointer.
    const wxRect screen = m_frame->GetScreenRect();
    wxUIActionSimulator keys;
    keys.MouseMove(screen.x + screen.width / 2, screen.y + screen.height / 2);
    ASSERT_TRUE(runLoopUntil([&] { return m_frame->IsActive(); }, 30s));
    // Keys typed before the focus event came would go to where it was.
    page->SetFocus();
    ASSERT_TRUE(runLoopUntil([&] { return vorn::testing_support::focusReached(page); }, 30s));
    keys.Char('z', wxMOD_CONTROL);
    EXPECT_TRUE(runLoopUntil([&] { return optionValue(0) == before[0] && optionValue(1) == before[1]; }, 30s))
        << "one undo takes back both edits";
    EXPECT_DOUBLE_EQ(optionValue(0), before[0]);
    EXPECT_DOUBLE_EQ(optionValue(1), before[1]);
}

// The save question of a script's connect comes while the script runs, so
// that a connect the answer stopped stops the script at its line, saying
// why, rather than let it go on as if connected.
TEST_F(FrameScripts, ConnectAskedByAScriptAsksTheSavePromptAtOnceAndAKeptEditStopsTheScript) {
    m_frame->ecuMediator()->setModified(true);
    bool promptedBeforeTheEnd = false;
    bool prompted = false;
    vorn::testing_support::ModalDriver<vorn::gui::wx::TaskDialog> answer({[&](vorn::gui::wx::TaskDialog* dialog) {
        prompted = true;
        promptedBeforeTheEnd = !m_completion.has_value();
        dialog->EndModal(wxID_CANCEL);
    }});
    vorn::WorkPage* page = pageRunning(L"app.connectEcu(); var after = 'returned'; after");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitForCompletion());
    EXPECT_TRUE(prompted) << "the mediator's save prompt came up";
    EXPECT_TRUE(promptedBeforeTheEnd) << "while the script ran";
    EXPECT_EQ(m_completion->code, AsyncScript::RunFailed);
    EXPECT_NE(m_completion->result.toString(), String("returned")) << "the script stopped at the connect";
    EXPECT_TRUE(m_frame->ecuMediator()->isModified()) << "cancelled: nothing saved, no connection";
}

TEST_F(FrameScripts, APageScriptFreezesTheChannelsOnceAndReadsTheFramesState) {
    int signalled = 0;
    vorn::SignalConnection counted = m_frame->freezeChanged.connect([&] { ++signalled; });
    int resets = 0;
    vorn::SignalConnection reset = HoldModeHandler::instance().minMaxReset.connect([&] { ++resets; });
    vorn::WorkPage* page = pageRunning(
        L"app.freezeChannels(true); app.freezeChannels(true); app.resetChannelMinMax();\n"
        L"[app.isFreezeChannels, app.isFreezeParameters, app.isConnected, app.isFullScreen,\n"
        L" app.getDisplayUnits('angle:deg'), app.convertUnits(2, 'angle:rad', 'angle:deg').toFixed(3),\n"
        L" app.convertUnits(1, 'length:m', 'angle:deg')].join('|')");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitForCompletion());
    EXPECT_EQ(m_completion->code, AsyncScript::Success);
    EXPECT_EQ(m_completion->result.toString(), String(L"true|true|false|false|\u00b0|114.592|"));
    EXPECT_EQ(signalled, 1) << "a second freeze to the same state signals nothing";
    EXPECT_EQ(resets, 1) << "the displays start their extremes afresh";
    EXPECT_TRUE(m_frame->freezeOn());
    EXPECT_TRUE(jscript::takePendingScriptErrors().empty());
}

TEST_F(FrameScripts, APageScriptSetsAUserScalarsUnitPreferenceOnceAndReadsItBack) {
    auto* boost = new vorncom::UserScalar(m_definition.get());
    boost->setName(String(L"Boost"));
    m_definition->userScalars().append(boost);
    vorn::WorkPage* page = pageRunning(
        L"[String(app.getUnitPreference('Boost')), app.setUnitPreference('Boost', 'pressure:kPa'),\n"
        L" app.setUnitPreference('Boost', 'pressure:kPa'), app.getUnitPreference('Boost'),\n"
        L" app.setUnitPreference('Nothing', 'pressure:kPa')].join('|')");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitForCompletion());
    EXPECT_EQ(m_completion->code, AsyncScript::Success);
    EXPECT_EQ(m_completion->result.toString(), String(L"undefined|true|false|pressure:kPa|false"));
    EXPECT_TRUE(jscript::takePendingScriptErrors().empty());
}

TEST_F(FrameScripts, AChannelScriptSeesTheFramesAppAndItsSlotIsFilled) {
    const std::vector<String> empty = vorn::emptyHookSlots();
    EXPECT_EQ(std::count(empty.begin(), empty.end(), String("ChannelScriptApplicationObject")), 0);
    ParamEntryScriptData channel;
    channel.setScript(String(L"function calculateRaw() { return app.isFreezeChannels ? 7 : 3; }"));
    vorncom::Ecu* ecu = m_frame->ecuMediator()->calibration();
    ASSERT_NE(ecu, nullptr);
    EXPECT_DOUBLE_EQ(channel.calculateRaw(ecu), 3.0);
    m_frame->setFreeze(true);
    EXPECT_DOUBLE_EQ(channel.calculateRaw(ecu), 7.0);
    EXPECT_TRUE(jscript::takePendingScriptErrors().empty());
}

TEST_F(FrameScripts, APageScriptFindsTheSessionsObjectsAndWritesThroughThem) {
    vorn::WorkPage* page = pageRunning(
        L"var m = ecu.option('MODE');\n"
        L"[def === ecu.def, vyn === def, def.name, m.setReal(5), m.value, ecu.option('trim') === def.options.at(1),\n"
        L" ecu.map('Mode')].join('|')");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitForCompletion());
    EXPECT_EQ(m_completion->code, AsyncScript::Success);
    EXPECT_EQ(m_completion->result.toString(), String(L"true|true|SCRIPTS|true|5|true|"));
    EXPECT_DOUBLE_EQ(optionValue(0), 5.0) << "the write went into the session's calibration";
    EXPECT_TRUE(jscript::takePendingScriptErrors().empty());
}

TEST_F(FrameScripts, AChannelScriptSeesTheSessionsDefinitionAndSearchesHaveAConditionEngine) {
    const std::vector<String> empty = vorn::emptyHookSlots();
    EXPECT_EQ(std::count(empty.begin(), empty.end(), String("FindConditionEngineFactory")), 0);
    ParamEntryScriptData channel;
    channel.setScript(String(L"function calculateRaw() { return ecu.option('Trim').vynIndex + vyn.optionCount * 10; }"));
    vorncom::Ecu* ecu = m_frame->ecuMediator()->calibration();
    ASSERT_NE(ecu, nullptr);
    EXPECT_DOUBLE_EQ(channel.calculateRaw(ecu), 21.0);
    EXPECT_TRUE(jscript::takePendingScriptErrors().empty());
}

TEST_F(FrameScripts, ALoopingPageScriptShowsItsWindowWhileTheProgramRepaintsAndCancelEndsIt) {
    m_blinking = new BlinkingFrame;
    ASSERT_TRUE(runLoopUntil([&] { return m_blinking->IsShownOnScreen() && m_blinking->paints > 0; }));
    enum Step { WaitWindow, WaitRepaint, Clicking, Clicked } step = WaitWindow;
    AsyncScript* script = nullptr;
    std::chrono::steady_clock::time_point posted;
    std::chrono::steady_clock::duration untilWindow{};
    wxColour first, second;
    int paintsAtWindow = 0;
    wxPoint target;
    wxUIActionSimulator mouse;
    // The blinking window's timer fires during the script's pauses: the
    // test acts there, as a user would.
    m_blinking->onTick = [&] {
        if (!script) return;
        AsyncScriptCancelDialog* window = AsyncScriptCancelDialog::of(*script);
        // A run whose window never works out still ends, and fails below.
        if (std::chrono::steady_clock::now() - posted > 10s) script->requestCancel();
        switch (step) {
        case WaitWindow:
            if (!window || !window->IsShownOnScreen()) return;
            untilWindow = std::chrono::steady_clock::now() - posted;
            paintsAtWindow = m_blinking->paints;
            first = vorn::testing_support::ScreenPixels(m_blinking->panel()).centre();
            step = WaitRepaint;
            return;
        case WaitRepaint: {
            if (m_blinking->paints < paintsAtWindow + 3) return;
            const wxColour now = vorn::testing_support::ScreenPixels(m_blinking->panel()).centre();
            if (now == first) return;
            second = now;
            wxWindow* cancel = window->cancelButton();
            target = cancel->GetScreenRect().GetPosition() + wxPoint(cancel->GetSize().x / 2, cancel->GetSize().y / 2);
            mouse.MouseMove(target);
            step = Clicking;
            return;
        }
        case Clicking:
            if (wxGetMousePosition() != target) return;
            mouse.MouseClick();
            step = Clicked;
            return;
        case Clicked: return;
        }
    };
    posted = std::chrono::steady_clock::now();
    vorn::WorkPage* page = pageRunning(L"while (true) {}");
    ASSERT_NE(page, nullptr);
    script = asyncScriptOf(page);
    ASSERT_NE(script, nullptr);
    ASSERT_TRUE(waitForCompletion());
    m_blinking->onTick = nullptr;
    EXPECT_EQ(m_completion->code, AsyncScript::Cancelled);
    EXPECT_EQ(step, Clicked);
    EXPECT_GE(untilWindow, 80ms);
    EXPECT_LT(untilWindow, 1500ms) << "the window comes after about 100 ms of running";
    EXPECT_TRUE(first.IsOk() && second.IsOk());
    EXPECT_NE(first, second) << "the other window repainted while the script ran";
    EXPECT_TRUE(jscript::takePendingScriptErrors().empty()) << "a cancel is no error";
    EXPECT_TRUE(runLoopUntil([&] { return AsyncScriptCancelDialog::of(*script) == nullptr; }));
}

TEST_F(FrameScripts, APageScriptsSleepReturnsAfterItsTimeWithTheProgramRunning) {
    int ticks = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++ticks; });
    timer.Start(20);
    int ticksAtEnd = -1;
    const auto started = std::chrono::steady_clock::now();
    vorn::WorkPage* page = pageRunning(L"var t0 = Date.now(); sleep(1000); Date.now() - t0");
    ASSERT_NE(page, nullptr);
    page->pageScript()->completed.connect([&](const vorn::Variant&, int) { ticksAtEnd = ticks; });
    ASSERT_TRUE(waitForCompletion());
    timer.Stop();
    EXPECT_EQ(m_completion->code, AsyncScript::Success);
    // The script's clock and the pause's tick count each truncate to a
    // millisecond.
    EXPECT_GE(m_completion->result.toDouble(), 999.0);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 1000ms);
    EXPECT_GT(ticksAtEnd, 5) << "the timer fired during the sleep";
}

TEST_F(FrameScripts, APageClosedByADeferredCommandWhileItsScriptSleepsGoesAfterTheRun) {
    // The script sleeps until the test has seen the page go (bounded, for
    // a page that stays): however late the command runs, it runs while the
    // script sleeps.
    vorn::WorkPage* page = pageRunning(
        L"InvokeAction('actions/closeCalibration');\n"
        L"for (var i = 0; i < 3000 && !mayGoOn(); ++i) sleep(10);\n"
        L"var after = 'ran on'; after");
    ASSERT_NE(page, nullptr);
    wxWeakRef<vorn::WorkPage> watchedPage(page);
    vorn::GuardedPtr<AsyncScript> watchedScript(asyncScriptOf(page));
    ASSERT_TRUE(watchedScript);
    bool pageGoneWhileRunning = false;
    // A timer, not the test's loop: the script's sleep runs a loop of its own.
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!watchedPage && watchedScript && watchedScript->running()) {
            pageGoneWhileRunning = true;
            g_scriptMayGoOn = true;
        }
    });
    watch.Start(10);
    EXPECT_TRUE(runLoopUntil([&] { return !watchedScript; }, 60s)) << "the script goes once its run has ended";
    watch.Stop();
    EXPECT_FALSE(watchedPage) << "the command closed the page";
    EXPECT_TRUE(pageGoneWhileRunning) << "the page went during the script's sleep, its script after the run";
    EXPECT_FALSE(m_completion.has_value()) << "the page that would hear of the end is gone";
    EXPECT_TRUE(jscript::takePendingScriptErrors().empty());
}

}  // namespace
