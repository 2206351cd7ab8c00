// The ECU's internal log downloaded on the program's own start-up, end to
// end: the engineer installs the example definition, connects to the
// simulated ECU through the real comms engine, finds Logging > ECU
// Internal Logging Setup... following the session, chooses Logging > Read
// Internal Log..., answers the transfer-rate question ("Don't Switch") and
// the erase question ("Erase ECU"), has the simulated ECU's logger memory
// processed, types notes, saves the log and opens it in "Log Playback".
//
// The test program runs the program's application object as a child of
// itself (app/tests/ProgramRuns.h), on the test's X server, with a HOME of
// the test's own.

#include "app/base/intlog/LogNotesRewrite.h"
#include "app/core/App.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/intlog/InternalLoggingHooks.h"
#include "app/gui/intlog/LogDownloadDialog.h"
#include "app/gui/intlog/LogDownloadEraseDialog.h"
#include "app/gui/intlog/TransferRateSwitchDialog.h"
#include "app/gui/pclog/LogTransportPanel.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/ProgramSteps.h"
#include "app/tests/SimulatorSteps.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/Label.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/richtext/richtextctrl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using program_runs::chooseMenu;
using program_runs::chooseSimulatorPort;
using program_runs::clickCentre;
using program_runs::connectSimulator;
using program_runs::expect;
using program_runs::mainFrame;
using program_runs::note;
using program_runs::runTransaction;
using vorn::String;
using vorn::testing_support::runLoopUntil;

const std::string kExampleFolder = CALVIX_EXAMPLES_FOLDER;
const std::string kExampleArchive = kExampleFolder + "/Example.ZolEcudef";
const char kNotes[] = "Second stint, wet track";

vorn::RefCountedGuardedPtr<vorncom::Vyn> exampleDefinition() {
    return program_runs::readDefinitionFile(kExampleFolder + "/Example.vyn");
}

// The run's boxes: the erase question is answered "Erase ECU"; the rate
// question is left to its step, which picks "Don't Switch".
class DownloadAnswers : public program_runs::PromptAnswers {
protected:
    bool drivenByStep(wxDialog* dialog) override {
        return dynamic_cast<TransferRateSwitchDialog*>(dialog) || PromptAnswers::drivenByStep(dialog);
    }
    std::vector<int> answerTo(wxDialog* dialog, const std::string& text) override {
        if (dynamic_cast<LogDownloadEraseDialog*>(dialog)) return {LogDownloadEraseDialog::kEraseId};
        return PromptAnswers::answerTo(dialog, text);
    }
};

LogDownloadDialog* downloadWindow() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<LogDownloadDialog*>(w); d && d->IsShown()) return d;
    return nullptr;
}

std::string rowsOf(LogDownloadDialog* dialog) {
    std::string out;
    for (const qvcore::LogDownloadMessage& m : dialog->state().messages.items)
        out += " | " + vorn::toUtf8(m.text) + (m.level ? " (red)" : "");
    return out;
}

// The set-up command on the connected session: shown in the Logging menu,
// and enabled only for a definition with log slots, which the example's
// is not.
void setupRun(AppMainFrame* frame) {
    const std::string label = program_runs::plain(frame->actions()->setupInternalLogging.label());
    vorncom::Ecu* ecu = frame->ecuMediator() ? frame->ecuMediator()->calibration() : nullptr;
    if (!expect(ecu && ecu->vyn(), "the session has the definition")) return;
    int slots = 0;
    for (int i = 0; i < ecu->vyn()->options().count(); ++i)
        if (ecu->vyn()->option(i)->name().Lower().StartsWith("log code")) ++slots;
    wxMenuBar* bar = frame->GetMenuBar();
    const int menu = bar ? bar->FindMenu("Logging") : wxNOT_FOUND;
    wxMenuItem* entry = nullptr;
    if (menu != wxNOT_FOUND)
        for (wxMenuItem* item : bar->GetMenu(size_t(menu))->GetMenuItems())
            if (!item->IsSeparator() && program_runs::plain(item->GetItemLabelText()) == label) entry = item;
    if (!expect(entry != nullptr, "Logging > " + label + " is shown")) return;
    expect(hasInternalLogging(ecu) == (slots > 0), "the capability follows the definition's log slots");
    expect(runLoopUntil([&] { return entry->IsEnabled() == (slots > 0); }, 10s),
           "the command is enabled only for a definition with log slots");
    note("the set-up command follows the session (" + std::to_string(slots) + " log slots)");
}

void downloadRun(AppMainFrame* frame) {
    const vorncom::EcuIdentity identity = vorncom::definitionIdentity(exampleDefinition().get());
    expect(runLoopUntil([&] { return vorncom::EcuInstallHandler::instance().findByIdentity(identity); }, 60s),
           "the definition is installed");
    if (!chooseSimulatorPort(frame) || !connectSimulator(frame, identity)) return;
    EcuMediator* mediator = frame->ecuMediator();
    expect(runLoopUntil([&] { return mediator->transactions().empty(); }, 60s), "the connection's work ends");
    expect(runTransaction(frame, {"ECU", "Read Calibration"}, 90s) == 0, "the calibration is read");
    setupRun(frame);

    bool rateAsked = false;
    using RateDriver = vorn::testing_support::ModalDriver<TransferRateSwitchDialog>;
    RateDriver rate({[&](TransferRateSwitchDialog* d) {
        rateAsked = true;
        clickCentre(d->FindWindowByName("TransferRateSwitchDialog/dontSwitch", d));
    }});
    if (!expect(chooseMenu(frame, "Logging", "Read Internal Log..."), "Logging > Read Internal Log... is there"))
        return;
    LogDownloadDialog* dialog = nullptr;
    if (!expect(runLoopUntil([&] { return (dialog = downloadWindow()) != nullptr; }, 20s), "the download window shows"))
        return;
    wxWeakRef<LogDownloadDialog> watched(dialog);
    const bool ended = runLoopUntil(
        [&] { return !watched || (watched->state().resultCode != 1 && !watched->state().processThread); }, 120s);
    if (!expect(ended && watched, "the download and its processing end")) return;
    note("rows:" + rowsOf(dialog));
    expect(rateAsked, "the download asked whether to switch the transfer rate");
    expect(program_runs::boxesSaying("Erase the logged data in the ECU?") == 1,
           "the download asked once whether to erase the log");
    if (!expect(dialog->state().resultCode == 0 && dialog->state().dataAvailable,
                "the log was downloaded and processed: " + program_runs::plain(dialog->header()->unwrappedText())))
        return;
    program_runs::saveScreenshot(dialog, "internal-log-downloaded.png");

    const char* home = std::getenv("HOME");
    const std::string target = std::string(home ? home : "/tmp") + "/logs/first run";
    dialog->openInSelector()->setValue(qvcore::LogDownloadOpenOption::LogPlayback);
    dialog->updateButtonLabels();
    dialog->notesEdit()->SetValue(kNotes);
    dialog->autoFileNaming()->SetValue(false);
    dialog->onAutoFileNamingToggled();
    dialog->filePicker()->setPath(String::FromUTF8(target.c_str()));
    dialog->updateControlStates();
    expect(std::string(dialog->saveButton()->GetLabel().utf8_str()) == "Save && Open", "the save button opens the log");
    clickCentre(dialog->saveButton());
    const std::string saved = target + "." + vorn::toUtf8(LogDownloadDialog::logFileExtension());
    expect(runLoopUntil([&] { return !watched || !watched->IsShown(); }, 30s), "saving ends the window");
    if (!expect(std::filesystem::exists(saved), "the log is saved as " + saved)) return;
    try {
        expect(vorn::toUtf8(qvcore::storedLogNotes(String::FromUTF8(saved.c_str()))) == kNotes,
               "the saved log's notes hold the typed text");
    } catch (const std::exception& e) {
        expect(false, std::string("the saved log reads: ") + e.what());
    }
    expect(runLoopUntil(
               [&] {
                   vorn::LogTransportPanel* panel = vorn::LogTransportPanel::existing();
                   return panel && panel->IsShownOnScreen() &&
                          vorn::toFsPath(panel->fileName()) == std::filesystem::path(saved);
               },
               30s),
           "the saved log opens in the playback panel");
    program_runs::saveScreenshot(frame, "internal-log-playback.png");
    note("the internal log was saved and opened");
}

class DownloadApp : public program_runs::ScriptedApp {
public:
    using ScriptedApp::ScriptedApp;

protected:
    std::unique_ptr<wxTimer> makeAnswers() override { return std::make_unique<DownloadAnswers>(); }

private:
    void script() override {
        AppMainFrame* frame = mainFrame();
        if (expect(frame != nullptr && frame->IsShownOnScreen(), "the main frame shows")) downloadRun(frame);
        if (frame && frame->ecuMediator()) frame->ecuMediator()->setModified(false);
        if (frame) expect(chooseMenu(frame, "File", "Exit"), "File > Exit is there");
    }
};

TEST(InternalLogPath, TheLogIsDownloadedErasedProcessedSavedWithNotesAndOpenedInPlayback) {
    vorn::testing_support::TempFolder home{"internal-log-path"};
    const program_runs::RunResult result = program_runs::runChild(home, "download", {kExampleArchive});
    EXPECT_EQ(result.status, 0) << result.checks;
    EXPECT_EQ(result.checks.find("FAIL"), std::string::npos) << result.checks;
    EXPECT_NE(result.checks.find("NOTE the set-up command follows the session"), std::string::npos) << result.checks;
    EXPECT_NE(result.checks.find("NOTE the internal log was saved and opened"), std::string::npos)
        << "the run reached its end\n"
        << result.checks;
}

}  // namespace

int main(int argc, char** argv) {
    if (program_runs::currentRun()) {
        wxApp::SetInstance(new DownloadApp(program_runs::currentRun()));
        const int status = wxEntry(argc, argv);
        return program_runs::RunChecks::instance().failures() == 0 ? status
                                                                    : 100 + program_runs::RunChecks::instance().failures();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
