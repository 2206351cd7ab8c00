// The Program Firmware wizard on the program's own start-up, with the
// program's store holding 300 installed definitions: a ".fin" file of a
// megabyte of digits (an identity text at every byte) is given by typing
// its path, and the wizard finds the one installed identity among them
// within seconds; one of eight megabytes too, the program's loop running
// meanwhile.
//
// The test program runs the program's application object as a child of
// itself (app/tests/ProgramRuns.h), on the test's X server, with a HOME of
// the test's own.

#include "app/base/core/StartUpServices.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/mediator/IspWizard.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/ProgramSteps.h"
#include "ecu/definition/files/EcuInstall.h"
#include "framework/core/FsPath.h"
#include "framework/core/Paths.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/app.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace std::chrono_literals;
using program_runs::chooseMenu;
using program_runs::expect;
using program_runs::mainFrame;
using program_runs::note;
using vorn::String;
using vorn::testing_support::runLoopUntil;
namespace fs = std::filesystem;

// Three hundred installations of the program's own store, and one for the
// identity text the files hold.
void installMany() {
    vorncom::EcuInstallHandler& store = vorncom::EcuInstallHandler::instance();
    const fs::path definitions = vorn::toFsPath(store.definitionsFolder());
    fs::create_directories(definitions);
    std::string manifest = "<installations revision=\"00112233445566778899AABBCCDDEEFF\">";
    const auto add = [&](const std::string& name, const std::string& version, const std::string& file) {
        manifest += "<ecu name=\"" + name + "\" version=\"" + version + "\" filename=\"" + file + "\" origpath=\"\"/>";
        std::ofstream(definitions / file, std::ios::binary) << "x";
    };
    for (int i = 0; i < 300; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "E%07d", i);
        add(name, "01.00", std::string(name) + ".vyn");
    }
    add("31415926", "53589", "pi.vyn");
    std::ofstream(vorn::toFsPath(store.manifestPath()), std::ios::binary)
        << manifest << "</installations>";
}

// Random digits with the installed identity's text in the middle.
String digitsFile(std::size_t size) {
    std::string digits(size, '0');
    uint32_t state = 12345;
    for (char& c : digits) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>('0' + (state >> 16) % 10);
    }
    digits.replace(digits.size() / 2, 13, "3141592653589");
    const fs::path folder = fs::path(program_runs::environment("HOME")) / "fin";
    fs::create_directories(folder);
    const fs::path file = folder / ("digits-" + std::to_string(size >> 20) + "mb.fin");
    std::ofstream(file, std::ios::binary) << digits;
    return vorn::fromFsPath(file);
}

void firmwareRun(AppMainFrame* frame) {
    installMany();
    const String oneMegabyte = digitsFile(1u << 20), eightMegabytes = digitsFile(8u << 20);
    if (!expect(chooseMenu(frame, {"ECU", "Program Firmware..."}), "ECU > Program Firmware... is there")) return;
    IspWizard* wizard = nullptr;
    if (!expect(runLoopUntil(
                    [&] {
                        wizard = frame->ecuMediator() ? frame->ecuMediator()->firmwareWizard() : nullptr;
                        return wizard && wizard->IsShownOnScreen() && wizard->currentPage() == wizard->firmwarePage();
                    },
                    20s),
                "the wizard shows its firmware page"))
        return;
    for (const auto& [path, bound] : {std::pair{oneMegabyte, 3s}, std::pair{eightMegabytes, 30s}}) {
        // Typed into the field and committed, as the user's Enter does.
        vorn::gui::wx::TextEdit* field = wizard->firmwarePage()->firmwarePicker()->textField();
        bool ticked = false;
        wxTimer tick;
        tick.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ticked = true; });
        tick.StartOnce(1500);
        const auto start = std::chrono::steady_clock::now();
        field->SetValue(path);
        field->committed(path);
        const auto took = std::chrono::steady_clock::now() - start;
        const std::string name = vorn::toUtf8(vorn::fileName(path));
        note(name + " read in " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) +
             " ms");
        expect(wizard->firmwareInfo().definitionInstalled && wizard->firmwareInfo().identity.name() == "31415926" &&
                   wizard->firmwareInfo().identity.version() == "53589",
               name + ": the installed identity among the texts, found " +
                   wizard->firmwareInfo().identity.name() + wizard->firmwareInfo().identity.version());
        expect(took < bound, name + " is read within its bound");
        // A reading past a second ran with the loop turning (the progress
        // dialog's); a shorter one may have kept it waiting.
        if (took > 2s) expect(ticked, name + ": the program's loop ran during the reading");
        tick.Stop();
    }
    wizard->Destroy();
    expect(runLoopUntil([&] { return frame->ecuMediator()->firmwareWizard() == nullptr; }, 10s), "the wizard closes");
    note("the firmware run reached its end");
}

class FirmwareApp : public program_runs::ScriptedApp {
public:
    using ScriptedApp::ScriptedApp;

private:
    void script() override {
        AppMainFrame* frame = mainFrame();
        if (expect(frame != nullptr && frame->IsShownOnScreen(), "the main frame shows")) firmwareRun(frame);
        if (frame) expect(chooseMenu(frame, "File", "Exit"), "File > Exit is there");
    }
};

TEST(FirmwarePath, AFinOfMegabytesOfDigitsFindsItsInstalledIdentityAmong300WithinSeconds) {
    vorn::testing_support::TempFolder home{"firmware-path"};
    const program_runs::RunResult result = program_runs::runChild(home, "firmware");
    EXPECT_EQ(result.status, 0) << result.checks;
    EXPECT_EQ(result.checks.find("FAIL"), std::string::npos) << result.checks;
    EXPECT_NE(result.checks.find("NOTE the firmware run reached its end"), std::string::npos)
        << "the run reached its end\n"
        << result.checks;
    RecordProperty("checks", result.checks);
    std::fprintf(stderr, "%s\n", result.checks.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (program_runs::currentRun()) {
        setScriptPlatform(&engineScriptPlatform());
        wxApp::SetInstance(new FirmwareApp(program_runs::currentRun()));
        const int status = wxEntry(argc, argv);
        return program_runs::RunChecks::instance().failures() == 0 ? status
                                                                    : 100 + program_runs::RunChecks::instance().failures();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
