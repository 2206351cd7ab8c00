// The script output window under Xvfb: scripts on V8 print into one window,
// OK hides it with its text kept, and a destroyed window comes back empty at
// its saved place.
#include "app/base/scripting/JScriptContext.h"
#include "app/gui/scripting/JsMessageDialog.h"

#include "framework/core/Settings.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/uiaction.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using vorn::String;
using vorn::testing_support::runLoopUntil;

std::string utf8(const wxString& text) { return std::string(text.utf8_str().data()); }

// Once the window is drawn (its text area is no longer the unpainted black).
void saveScreenshot(wxWindow* window, const char* name) {
    // The cast is not checked, so only the output window may be passed here.
    const wxRect area = static_cast<JsMessageDialog*>(window)->edit()->GetScreenRect();
    // Reads the centre of the text area from the screen in each round. If it stays black the
    // picture is still saved, but the test fails.
    EXPECT_TRUE(runLoopUntil([&] {
        window->Update();
        return vorn::testing_support::ScreenPixels(area).centre() != *wxBLACK;
    }));
    vorn::testing_support::ScreenPixels pixels(window->GetScreenRect());
    ASSERT_TRUE(pixels.ok());
    wxFileName::Mkdir(CALVIX_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxInitAllImageHandlers();
    EXPECT_TRUE(pixels.image().SaveFile(wxString(CALVIX_SCREENSHOT_FOLDER) + "/" + name, wxBITMAP_TYPE_PNG));
}

// The output window and the script host are shared by the process, so they are replaced before
// each test and cleared after it. The context is new for every test, while the isolate is the main
// thread's one.
class OutputWindow : public ::testing::Test {
protected:
    void SetUp() override {
        vorn::gui::wx::setAppSettings(&settings);
        jscript::ScriptHost host;
        // This one hook connects print in a script to the window; the rest of the host keeps its
        // defaults.
        host.print = showScriptOutput;
        jscript::setScriptHost(std::move(host));
        isolate = jscript::JSMainThreadIsolate::get();
        context = std::make_unique<jscript::JScriptContext>(isolate);
    }
    void TearDown() override {
        // The context goes before the host is emptied, and the host before the window is
        // destroyed, so that no script can print a new window into being. Destroy takes effect in
        // the event loop, and the settings are needed until then.
        context.reset();
        jscript::setScriptHost({});
        if (JsMessageDialog* window = JsMessageDialog::instance()) {
            window->Destroy();
            runLoopUntil([] { return JsMessageDialog::instance() == nullptr; });
        }
        vorn::gui::wx::setAppSettings(nullptr);
    }
    // Printing happens within the run, so tests look at the window straight afterwards without
    // waiting.
    void run(const char* source) {
        v8::HandleScope scope(isolate->isolate());
        jscript::ContextScope entered(*context);
        jscript::Script script(context.get(), String::FromUTF8(source), nullptr);
        v8::Local<v8::Value> result;
        ASSERT_TRUE(script.run(&result, nullptr)) << source;
    }
    static std::string shown() {
        JsMessageDialog* window = JsMessageDialog::instance();
        return window ? utf8(window->edit()->GetValue()) : "<no window>";
    }
    static void clickOk() {
        JsMessageDialog* window = JsMessageDialog::instance();
        ASSERT_TRUE(window);
        wxWindow* ok = window->FindWindow(wxID_OK);
        ASSERT_TRUE(ok);
        const wxRect rect = ok->GetScreenRect();
        wxUIActionSimulator mouse;
        mouse.MouseMove(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
        // Waits for the pointer to be over the button, since a click sent before that would miss
        // it.
        runLoopUntil([&] { return rect.Contains(wxGetMousePosition()); });
        mouse.MouseClick();
    }

    vorn::Settings settings;
    jscript::JSIsolate* isolate = nullptr;
    std::unique_ptr<jscript::JScriptContext> context;
};

TEST_F(OutputWindow, EveryPrintAddsALineToTheOneWindowAndPrintWithoutTextAddsNothing) {
    run("print()");
    EXPECT_EQ(JsMessageDialog::instance(), nullptr) << "no window for nothing printed";
    run("print('a')");
    JsMessageDialog* first = JsMessageDialog::instance();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->IsShown());
    EXPECT_EQ(first->GetTitle(), wxString("Script"));
    // Another script's prints go to the same window.
    jscript::JScriptContext other(isolate);
    {
        // run() uses the fixture's context, so the second script enters its own here.
        v8::HandleScope scope(isolate->isolate());
        jscript::ContextScope entered(other);
        jscript::Script script(&other, String(L"print('b'); print(); print(3)"), nullptr);
        v8::Local<v8::Value> result;
        ASSERT_TRUE(script.run(&result, nullptr));
    }
    EXPECT_EQ(JsMessageDialog::instance(), first);
    // A line break comes before each printed text and not after it, which is why the window's text
    // begins with one. The print() between "b" and 3 adds not even an empty line, and the number
    // is printed as text.
    EXPECT_EQ(shown(), "\na\nb\n3");
    ASSERT_TRUE(runLoopUntil([&] { return first->IsShownOnScreen(); }));
    saveScreenshot(first, "script-output-window.png");
}

TEST_F(OutputWindow, OkHidesTheWindowWithItsTextAndTheNextPrintShowsItAgain) {
    run("print('kept')");
    JsMessageDialog* window = JsMessageDialog::instance();
    ASSERT_TRUE(window);
    ASSERT_TRUE(runLoopUntil([&] { return window->IsShownOnScreen(); }));
    clickOk();
    ASSERT_TRUE(runLoopUntil([&] { return !window->IsShown(); }));
    // The address is compared, so a new window with the same text would not pass.
    EXPECT_EQ(JsMessageDialog::instance(), window) << "hidden, not destroyed";
    run("print('again')");
    EXPECT_TRUE(window->IsShown());
    // The new line goes below the old text, which hiding has left alone.
    EXPECT_EQ(shown(), "\nkept\nagain");
}

TEST_F(OutputWindow, ADestroyedWindowComesBackEmptyAtItsSavedPlace) {
    run("print('first')");
    JsMessageDialog* window = JsMessageDialog::instance();
    ASSERT_TRUE(window);
    ASSERT_TRUE(runLoopUntil([&] { return window->IsShownOnScreen(); }));
    window->SetSize(wxRect(60, 70, 480, 330));
    // The window system applies the new size later. Destroying the window before that could save
    // the old one.
    ASSERT_TRUE(runLoopUntil([&] { return window->GetSize() == wxSize(480, 330); }));
    window->Destroy();
    // Only when the old window is really gone can the next print create another; until then it
    // would still be the one found.
    ASSERT_TRUE(runLoopUntil([] { return JsMessageDialog::instance() == nullptr; }));
    EXPECT_FALSE(settings.value(String(L"JsMessageDialog/geometry")).toString().empty()) << "saved on destruction";

    run("print('second')");
    JsMessageDialog* again = JsMessageDialog::instance();
    ASSERT_TRUE(again);
    // The text belongs to the window and is lost with it; only its geometry lives on in the
    // settings.
    EXPECT_EQ(shown(), "\nsecond");
    ASSERT_TRUE(runLoopUntil([&] { return again->IsShownOnScreen(); }));
    // A restored size also takes effect only after a while, so it is waited for and printed if it
    // never comes.
    EXPECT_TRUE(runLoopUntil([&] { return again->GetSize() == wxSize(480, 330); })) << again->GetSize().x << "x"
                                                                                   << again->GetSize().y;
    saveScreenshot(again, "script-output-window-reopened.png");
}

}  // namespace
