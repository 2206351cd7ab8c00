// The hooks the program's start-up installs, each seen through what it
// changes in the layer that exposes it.
#include "app/core/StartUpHooks.h"

#include "app/base/scripting/ScriptContext.h"
#include "app/core/App.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/scripting/JSErrorDialog.h"
#include "ecu/definition/EngineHistoryLog.h"
#include "ecu/definition/InternalLogFile.h"
#include "ecu/definition/extension/EcuDefExtension.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/testsupport/SessionFixture.h"
#include "framework/core/FsPath.h"
#include "framework/core/PropertyEditorHost.h"
#include "framework/core/Settings.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/services/parsers/ScriptErrors.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

using namespace vorncom;
using vorn::String;

// The message a validation of a recognised internal log ends with; empty
// when it passes.
std::string validationMessage(const String& path) {
    // Catches vorn::Exception and nothing else, so another kind of exception fails the test
    // instead of being taken for a message.
    try {
        validateInternalLog(path, nullptr, nullptr);
    } catch (const vorn::Exception& e) {
        return vorn::toUtf8(e.message());
    }
    return std::string();
}

// Clears the hooks, shows that the converter is missing, installs everything twice and then goes
// through the layers one by one. The hooks are process-wide, so the test also takes down the
// opener, the error delivery and the window it used.
TEST(StartUpHooks, EveryLayerHookIsInstalledOnce) {
    // Nothing installed yet, as when the program starts.
    vorn::gui::wx::setPropertyEditorHost(nullptr);
    // Without these resets a hook left by an earlier test could satisfy the checks below even if
    // installStartUpHooks() did nothing.
    setInternalLogConverterFactory(nullptr);
    setCalibrationExtensionHooks({});
    setCalibrationImageLoader(nullptr);

    vorn::testing_support::TempFolder folder;
    const String logPath = vorn::fromNativePath(folder.file("internal.log"));
    {
        std::ofstream out(folder.file("internal.log"), std::ios::binary);
        // The explicit length 23 is the 22 characters of text plus the 0x1A byte. The rest of the
        // 400 bytes is zero, so the file has a recognisable heading and no real log data.
        std::string bytes("ECU LOGGING FILE V0.03\x1A", 23);
        bytes.resize(400, '\0');
        out << bytes;
    }
    const std::string noConverter = "No converter for this log file";
    // This has to be an ASSERT: if the file failed for another reason here, the later check that
    // the message has changed would prove nothing.
    ASSERT_EQ(validationMessage(logPath), noConverter);

    installStartUpHooks();
    // The second call is deliberate. A slot connected twice would show up below as two new rows
    // for one script error.
    installStartUpHooks();

    EXPECT_NE(vorn::gui::wx::propertyEditorHost(), nullptr);
    // The check is that the message differs, not that the file passes, since a zero-filled body
    // may still be refused by the converter.
    EXPECT_NE(validationMessage(logPath), noConverter) << "the log's own converter checked the file";

    // A stored calibration gets its definition extension.
    test::Definition def;
    // The lambda refers to the local def, so the opener is cleared again before the test ends. An
    // identity that doesn't match gives a null pointer.
    setVynOpener([&](const EcuIdentity& id) {
        return id.matches(def.identity) ? vorn::RefCountedGuardedPtr<Vyn>(def.get()) : vorn::RefCountedGuardedPtr<Vyn>();
    });
    vorn::RefCountedGuardedPtr<Calibration> cal = Calibration::create(def.get());
    EXPECT_NE(cal->extension(), nullptr);

    // An engine history file brings its calibration back.
    std::vector<uint8_t> image;
    ASSERT_EQ(cal->saveToMemory(image, 0), kCalibrationOk);
    const String historyPath = vorn::fromNativePath(folder.file("engine.vehl"));
    EngineHistoryLog log;
    const uint8_t history[2] = {4, 2};
    log.setHistory(history, 2);
    log.setCalibration(vorn::RefCountedGuardedPtr<ICalibration>(cal.get()));
    log.save(historyPath, 0);
    EngineHistoryLog back;
    back.load(historyPath, 0);
    ASSERT_TRUE(back.calibration());
    // Pointer equality holds because the loader got its definition through the opener above, which
    // hands out def itself for a matching identity.
    EXPECT_EQ(back.calibration()->vyn(), def.get());
    // Lets go of the loaded calibration while the definition it points to still exists.
    back.setCalibration({});
    setVynOpener(nullptr);

    // Pending script errors reach the list model when the statics' signal is raised.
    auto& statics = vorn::parsers::scriptErrorStatics();
    // The list model is shared by the whole process, so the count is compared with its earlier
    // value and not with zero.
    const int before = vorn::parsers::scriptErrorListModel().count();
    {
        // The inner block releases the lock before errorsPending() is raised, so a slot that takes
        // the same lock to empty the pending list doesn't block on this thread.
        vorn::Mutex::Lock hold(statics.lock);
        vorn::parsers::ErrorRecord error;
        error.message = "SyntaxError";
        statics.pending.push_back(error);
    }
    statics.errorsPending();
    EXPECT_EQ(vorn::parsers::scriptErrorListModel().count(), before + 1) << "one slot, connected once";
    EXPECT_TRUE(statics.pending.empty());

    // The engine's errors, posted from another thread, reach the script error window on the GUI thread.
    const int rowsBefore = JSErrorDialog::existing() ? JSErrorDialog::existing()->model()->count() : 0;
    std::thread worker([] {
        jscript::JSError error;
        error.line = 3;
        error.column = 5;
        error.message = String(L"x\n\n");
        jscript::postScriptError(error);
    });
    // Joining proves that the error was posted, not that it was shown: the row appears once the
    // GUI thread runs its event loop, hence the wait that follows.
    worker.join();
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] {
        return JSErrorDialog::existing() && JSErrorDialog::existing()->model()->count() == rowsBefore + 1;
    }));
    JSErrorDialog* window = JSErrorDialog::existing();
    const jscript::JSError& posted = window->model()->items.back();
    // The trailing line breaks must arrive unchanged, so nothing on the way may trim the message.
    EXPECT_EQ(posted.message, String(L"x\n\n"));
    EXPECT_EQ(posted.line, 3);
    EXPECT_EQ(posted.column, 5);
    EXPECT_TRUE(window->IsShown());
    EXPECT_TRUE(jscript::takePendingScriptErrors().empty());
    // Delivery is switched off before the window is destroyed, so an error posted later no longer
    // goes through it to a window.
    jscript::setScriptErrorDelivery(nullptr);
    window->Destroy();
    // A top-level window is deleted from the event loop and not inside Destroy(), so the loop runs
    // until the dialog has gone.
    vorn::testing_support::runLoopUntil([] { return JSErrorDialog::existing() == nullptr; });
}

// Loads the help records first and then builds a main frame, because the frame's exit action is
// expected to carry the same tip, status text and help id as the record.
TEST(StartUpHooks, HelpTextsAndPicturesAreLoaded) {
    loadStartUpResources();
    const vorn::HelpIdData& exit = vorn::HelpIds::instance().get("actions/exit");
    EXPECT_EQ(exit.tip, "Exit Calvix");
    EXPECT_FALSE(exit.status.empty());
    EXPECT_TRUE(vorn::gui::wx::FindPng(String("question.48x48.png")).hasSource());

    // The main frame's actions take their records.
    vorn::testing_support::TempFolder folder;
    // Set before the Settings object is created, so the test works with a file in the temporary
    // folder rather than the user's own settings.
    vorn::Settings::setDefaultPath(vorn::fromNativePath(folder.file("user_settings.xml")));
    vorn::Settings settings;
    vorn::gui::wx::setAppSettings(&settings);
    auto* frame = new AppMainFrame(App::mainFrameContext());
    EXPECT_EQ(frame->exitAction().tip(), exit.tip);
    EXPECT_EQ(frame->exitAction().statusText(), exit.status);
    EXPECT_EQ(frame->exitAction().helpId(), "actions/exit");
    frame->Destroy();
    // Destroy() defers the deletion, so the loop gets time to remove the frame before the settings
    // pointer is cleared and the local settings object ends.
    vorn::testing_support::runLoopFor(std::chrono::milliseconds(20));
    vorn::gui::wx::setAppSettings(nullptr);
}

}  // namespace

namespace {

// The file beside the program replaces built-in texts and adds entries; an
// empty or missing one changes nothing; a malformed one stops the load.
TEST(StartUpHooks, HelpBesideTheProgramOverridesTheBuiltInTexts) {
    loadStartUpResources();
    vorn::testing_support::TempFolder folder;
    const String programFolder = vorn::fromFsPath(folder.path());
    // A null text leaves the folder as it is, while an empty string writes an empty file; the two
    // cases are checked separately. Each call reloads the help from the folder.
    const auto loadWith = [&](const char* text) {
        if (text) folder.put("help.xml", text);
        loadHelpResources(programFolder);
    };
    loadWith(nullptr);
    EXPECT_EQ(vorn::HelpIds::instance().get("actions/exit").tip, "Exit Calvix");
    loadWith("");
    EXPECT_EQ(vorn::HelpIds::instance().get("actions/exit").tip, "Exit Calvix");
    loadWith("<resources><item id=\"actions/exit\"><tip>Leave</tip></item>"
             "<item id=\"Test/extraKey\"><tip>Extra</tip></item></resources>");
    EXPECT_EQ(vorn::HelpIds::instance().get("actions/exit").tip, "Leave");
    EXPECT_EQ(vorn::HelpIds::instance().get("Test/extraKey").tip, "Extra");
    // The malformed file stays in the folder after the exception, so it must be removed before the
    // next load; loadWith(nullptr) deletes nothing.
    EXPECT_THROW(loadWith("<resources><item id="), vorn::Exception);
    // The built-in texts come back with the next load without the file.
    std::filesystem::remove(folder.file("help.xml"));
    loadWith(nullptr);
    // This also leaves the shared help records with the built-in tip for tests that run later in
    // the same process.
    EXPECT_EQ(vorn::HelpIds::instance().get("actions/exit").tip, "Exit Calvix");
}

}  // namespace
