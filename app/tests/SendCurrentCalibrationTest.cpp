// ECU > Send Current Calibration while no ECU is connected, on the program's
// own start-up: the write connects first through the same connect as ECU >
// Connect, safety warning included, and writes the calibration as the file
// holds it without marking it modified.
//
// The test program runs the program's application object as a child of
// itself (app/tests/ProgramRuns.h), on the test's X server, with a HOME of
// the test's own. A first run installs the definition archive named on its
// command line; a second run is started with a calibration of that
// definition and sends it to the simulated ECU, whose safety warning the
// user has not acknowledged yet.

#include "app/base/settings/AppSettings.h"
#include "app/base/settings/PortSettings.h"
#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/core/App.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/mediator/EcuProgressDialog.h"
#include "app/gui/mediator/SafetyWarningDialog.h"
#include "app/gui/simulator/EcuSimFrame.h"
#include "app/gui/simulator/EcuSimPanel.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/ProgramSteps.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/EcuString.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/base/EcuError.h"
#include "framework/core/FsPath.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Panel.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::runLoopUntil;
namespace fs = std::filesystem;
namespace fx = vorncom::simfixture;
namespace gw = vorn::gui::wx;

constexpr const char* kCalibrationVariable = "CALVIX_SEND_CALIBRATION";

// One calibration region (its checksum in its last byte) around a 16 x 12
// fuel map, and the identification, security and comms locations the
// simulator answers at.
constexpr uint32_t kRegionStart = 0x1000;
constexpr uint32_t kRegionSize = 0x0400;
constexpr uint32_t kFuelAddress = 0x1040;
constexpr uint32_t kFuelBytes = 16 * 12 * 2;

vorn::RefCountedGuardedPtr<vorncom::Vyn> sendDefinition() {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn(new vorncom::Vyn());
    vyn->setName(String(fx::kDefinitionName));
    vyn->setBigEndian(true);
    auto channel = [&](const wchar_t* name, uint32_t address, uint32_t size) {
        vyn->channels().append(std::make_unique<vorncom::Parameter>(vyn.get(), String(name),
                                                                   vorncom::EcuDataRef{address, size, 0}));
    };
    channel(L"COMOK", fx::kComok, 1);
    channel(L"secstat", fx::kSecstat, 1);
    channel(L"FTR_ACK", fx::kFtrAck, 1);
    channel(L"Stat Prog EE", fx::kStatProgEE, 1);
    channel(L"QVBaudEx", fx::kQvBaudEx, 1);
    channel(L"Run Time", fx::kRunTime, 2);
    vyn->ecuRegister(0)->setDataRef({fx::kFixedRegister0, 2, 0});
    vyn->ecuRegister(1)->setDataRef({fx::kFixedRegister1, 2, 0});
    for (int i = 0; i < 6; ++i) vyn->securityChar(i)->setDataRef({fx::kPasswordChars + uint32_t(i), 1, 0});
    vyn->setSecurable(true);
    vyn->fixedString(vorncom::Vyn::kFeatureControl)->setDataRef({fx::kFeatureCtrl, 1, 0});
    vyn->fixedString(vorncom::Vyn::kSerialNumber)->setDataRef({fx::kSerialNumber, 4, 0});
    vyn->regions().append(std::make_unique<vorncom::Region>(vyn.get(), kRegionSize,
                                                            vorncom::EcuDataRef{kRegionStart, 1, 0},
                                                            vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0},
                                                            String(L"Calibration"), 0));
    editors_test::addFuelMap(*vyn, editors_test::addRpmAndLoad(*vyn), kFuelAddress);
    vyn->finishLoad();
    return vyn;
}

// The fuel map the calibration file holds: 50.0 and up, raw tenths.
std::vector<uint8_t> fileFuel() {
    std::vector<uint8_t> fuel(kFuelBytes);
    for (uint32_t i = 0; i < kFuelBytes / 2; ++i) {
        fuel[2 * i] = uint8_t((500 + 3 * i) >> 8);
        fuel[2 * i + 1] = uint8_t((500 + 3 * i) & 0xFF);
    }
    return fuel;
}

using program_runs::chooseMenu;
using program_runs::clickCentre;
using program_runs::environment;
using program_runs::expect;
using program_runs::mainFrame;

// The safety warning is answered by the steps themselves.
class Answers : public program_runs::BoxAnswers {
protected:
    bool drivenByStep(wxDialog* dialog) override { return dynamic_cast<SafetyWarningDialog*>(dialog) != nullptr; }
};

std::vector<uint8_t> fuelInSimulator() {
    vorncom::EcuSimulation* sim = vorncom::EcuSimulation::instance(0);
    if (!sim) return {};
    return sim->image().readRange(vorncom::EcuDataRef{kFuelAddress, kFuelBytes, 0});
}

bool titleSaysModified(AppMainFrame* frame) { return frame->GetTitle().utf8_string().rfind("[Modified] ", 0) == 0; }

bool connected(EcuMediator* mediator) { return (mediator->commsStatus() & vorncom::CommsStatus::kConnected) != 0; }

// The log of the newest progress window still shown; empty when none is.
std::string progressLog(EcuMediator* mediator) {
    for (auto it = mediator->progressDialogs().rbegin(); it != mediator->progressDialogs().rend(); ++it)
        if (EcuProgressDialog* dialog = it->get(); dialog && dialog->IsShown())
            return dialog->log()->GetValue().utf8_string();
    return {};
}

// The program's own application object; the run's script starts once the
// frame's start-up has finished, from the main loop.
class SendApp : public program_runs::ScriptedApp {
public:
    using ScriptedApp::ScriptedApp;

protected:
    std::unique_ptr<wxTimer> makeAnswers() override { return std::make_unique<Answers>(); }

private:
    void script() override {
        AppMainFrame* frame = mainFrame();
        if (expect(frame && frame->startUpFinished(), "the main frame finishes its start-up")) {
            if (run() == "install") install();
            if (run() == "send") send(frame);
        }
        if (frame) frame->ecuMediator()->setModified(false);
        expect(frame && chooseMenu(frame, "File", "Exit"), "File > Exit is there");
    }

    void install() {
        const vorncom::EcuIdentity identity = vorncom::definitionIdentity(sendDefinition().get());
        expect(runLoopUntil([&] { return vorncom::EcuInstallHandler::instance().findByIdentity(identity); }, 60s),
               "the definition is installed");
    }

    void send(AppMainFrame* frame) {
        program_runs::RunChecks& checks = program_runs::RunChecks::instance();
        EcuMediator* mediator = frame->ecuMediator();

        // 1. The calibration from the command line is open and unmodified.
        checks.step(1);
        const std::string file = environment(kCalibrationVariable);
        if (!expect(runLoopUntil([&] { return mediator->calibrationFileName().utf8_string() == file; }, 60s),
                    "the calibration from the command line is open"))
            return;
        expect(!titleSaysModified(frame), "the title starts unmodified: " + frame->GetTitle().utf8_string());

        // 2. The simulator's port chosen and the simulator playing the
        // definition; the safety warning has never been acknowledged.
        checks.step(2);
        vorn::setPortSetting(appSettings().user, vorn::port_keys::kSelectedType, int(vorn::PortKindSimulator));
        vorn::setPortSetting(appSettings().user, vorn::port_keys::kSelectedName, String("ECU Simulator"));
        expect(chooseMenu(frame, "ECU", "ECU Simulator"), "ECU > ECU Simulator is there");
        vorncom::EcuSimFrameImpl* simulator = vorncom::ecuSimFrame();
        if (!expect(simulator && runLoopUntil([&] { return simulator->IsShownOnScreen(); }, 20s),
                    "the simulator window shows"))
            return;
        simulator->panel()->selectEcu(vorncom::definitionIdentity(sendDefinition().get()));
        expect(appSettings().user.safetyWarning, "the safety warning is still to be shown");
        expect(!connected(mediator), "no ECU is connected");

        // 3. Sent while disconnected: the connect asks the safety warning
        // first; cancelled, nothing connects and nothing is written.
        checks.step(3);
        const std::vector<uint8_t> before = fuelInSimulator();
        expect(!before.empty() && before != fileFuel(), "the simulated ECU holds other values than the file");
        using Warning = vorn::testing_support::ModalDriver<SafetyWarningDialog>;
        {
            std::vector<SafetyWarningDialog*> shown;
            Warning driver({[&](SafetyWarningDialog* d) {
                if (shown.empty() || shown.back() != d) shown.push_back(d);
                clickCentre(d->cancelButton());
            }});
            expect(chooseMenu(frame, "ECU", "Send Current Calibration"), "ECU > Send Current Calibration is there");
            expect(runLoopUntil([&] { return !shown.empty() && !Warning::running() && mediator->transactions().empty(); },
                                60s),
                   "the safety warning comes and the cancelled send ends");
            expect(shown.size() == 1, "one safety warning: " + std::to_string(shown.size()));
        }
        expect(progressLog(mediator).find("Failed to prepare for connecting.") != std::string::npos,
               "the progress window says the connect was not prepared: " + progressLog(mediator));
        expect(!connected(mediator), "a cancelled warning connects nothing");
        expect(fuelInSimulator() == before, "a cancelled warning writes nothing");
        expect(appSettings().user.safetyWarning, "a cancel without the box ticked keeps the warning");

        // 4. Sent again, the warning read and acknowledged: the connect and
        // the write run, the ECU holds the file's values, and the
        // calibration is as unmodified as before.
        checks.step(4);
        {
            int warnings = 0;
            // Known by a reference its closing clears: a second warning may
            // be made where the first was.
            wxWeakRef<SafetyWarningDialog> seen;
            Warning driver({[&](SafetyWarningDialog* d) {
                                if (d != seen.get()) ++warnings;
                                seen = d;
                                if (!d->acknowledgeCheck()->IsChecked()) clickCentre(d->acknowledgeCheck());
                            },
                            [](SafetyWarningDialog* d) {
                                if (!d->acknowledgeCheck()->IsChecked()) return Warning::stayOnThisStep();
                                clickCentre(d->okButton());
                            }});
            expect(chooseMenu(frame, "ECU", "Send Current Calibration"), "ECU > Send Current Calibration is there again");
            expect(runLoopUntil([&] { return warnings > 0 && !Warning::running(); }, 60s), "the safety warning comes");
            expect(runLoopUntil([&] { return connected(mediator) && mediator->transactions().empty(); }, 90s),
                   "the send connects and ends");
            expect(warnings == 1, "one safety warning: " + std::to_string(warnings));
        }
        expect(runLoopUntil([&] { return fuelInSimulator() == fileFuel(); }, 10s),
               "the simulated ECU holds the calibration's fuel map");
        const auto statusLine = [&] {
            return frame->GetStatusBar() ? frame->GetStatusBar()->GetStatusText(0).utf8_string() : std::string();
        };
        expect(runLoopUntil([&] { return statusLine() == "Calibration written to the ECU."; }, 10s),
               "the status line tells the write went through: " + statusLine());
        expect(!appSettings().user.safetyWarning, "the acknowledged warning is not shown again");
        expect(!mediator->isModified(), "the write marks nothing modified");
        expect(!titleSaysModified(frame), "the title does not say modified: " + frame->GetTitle().utf8_string());
        expect(mediator->calibrationFileName().utf8_string() == file, "the calibration keeps its file");
    }
};

int runSend(const std::string& run, int argc, char** argv) {
    wxApp::SetInstance(new SendApp(run));
    const int status = wxEntry(argc, argv);
    const int failures = program_runs::RunChecks::instance().failures();
    return failures == 0 ? status : 100 + failures;
}

// ---- the parent ----

class SendCurrentCalibration : public ::testing::Test {
protected:
    int run(const std::string& name, const std::vector<std::string>& files) {
        const program_runs::RunResult result = program_runs::runChild(
            m_home, name, files, {std::string(kCalibrationVariable) + "=" + m_calibration});
        m_checks = result.checks;
        return result.status;
    }

    vorn::testing_support::TempFolder m_home{"send-current-calibration"};
    std::string m_calibration = m_home.file("files/current.ZolTune");
    std::string m_checks;
};

TEST_F(SendCurrentCalibration, WhileDisconnectedItConnectsThroughTheSafetyWarningAndWritesWithoutMarkingModified) {
    fs::create_directories(m_home.file("files"));
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = sendDefinition();
    vorncom::VynFileData data;
    const std::vector<uint8_t> bytes = vorncom::writeVyn(*definition, data);
    const std::string vyn = m_home.file("files/send.vyn");
    std::ofstream(vyn, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const std::string archive = m_home.file("files/send.ZolEcudef");
    ASSERT_TRUE(vorncom::packEcuDefinition(vorn::fromNativePath(vyn), vorn::fromNativePath(archive)));
    // Saved as a fresh calibration is: its region's checksum not yet
    // brought up to date.
    auto calibration = vorncom::Calibration::create(definition.get());
    const std::vector<uint8_t> fuel = fileFuel();
    const std::vector<uint8_t> states(fuel.size(), 0);
    calibration->writeWithState(vorncom::EcuDataRef{kFuelAddress, kFuelBytes, 0}, fuel.data(), states.data(), 1);
    ASSERT_EQ(calibration->save(vorn::fromNativePath(m_calibration)), vorncom::kCalibrationOk);

    ASSERT_EQ(run("install", {archive}), 0) << m_checks;
    ASSERT_EQ(m_checks.find("FAIL"), std::string::npos) << m_checks;
    EXPECT_EQ(run("send", {m_calibration}), 0) << m_checks;
    EXPECT_EQ(m_checks.find("FAIL"), std::string::npos) << m_checks;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* run = program_runs::currentRun()) return runSend(run, argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
