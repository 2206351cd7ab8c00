// File > Compare Calibration... on the program's own start-up: the open
// calibration compared with a modified copy in a temporary folder, in the
// comparison view the command opens as a tab; its list of the differing
// map and its sites, and copying all of it bringing the open calibration in
// line. Before that, File > Convert... carries the open calibration to its
// own version and saves it, and File > Build Conversion Template... opens
// the template builder.
//
// The test program runs the program's application object as a child of
// itself (app/tests/ProgramRuns.h), on the test's X server, with a HOME of
// the test's own. A first run installs the definition archive; a second
// opens the calibration named on its command line and compares.

#include "app/core/App.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/conversion/ComparePanel.h"
#include "app/gui/conversion/ConvTemplateBuilder.h"
#include "app/gui/conversion/ConvertWizard.h"
#include "app/gui/install/InstalledEcuPicker.h"
#include "app/gui/layouts/CalBrowser.h"
#include "app/gui/layouts/CalFileBrowseEdit.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/ProgramSteps.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Files.h"
#include "framework/core/FsPath.h"
#include "framework/core/ModelIndex.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Panel.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::runLoopUntil;
namespace fs = std::filesystem;

constexpr const char* kCalibrationVariable = "CALVIX_COMPARE_CALIBRATION";
constexpr const char* kSourceVariable = "CALVIX_COMPARE_SOURCE";
constexpr const char* kOtherVariable = "CALVIX_COMPARE_OTHER";

constexpr uint32_t kRegionStart = 0x1000;
constexpr uint32_t kRegionSize = 0x0400;
constexpr uint32_t kFuelAddress = 0x1040;
constexpr uint32_t kFuelBytes = 16 * 12 * 2;

vorn::RefCountedGuardedPtr<vorncom::Vyn> compareDefinition() {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn(new vorncom::Vyn());
    vyn->setName(String(L"COMPARE"));
    vyn->setBigEndian(true);
    vyn->regions().append(std::make_unique<vorncom::Region>(vyn.get(), kRegionSize,
                                                            vorncom::EcuDataRef{kRegionStart, 1, 0},
                                                            vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0},
                                                            String(L"Calibration"), 0));
    editors_test::addFuelMap(*vyn, editors_test::addRpmAndLoad(*vyn), kFuelAddress);
    vyn->finishLoad();
    return vyn;
}

// The fuel map's bytes: 50.0 and up in raw tenths, with the given sites
// (16-bit cells) raised by 1.0.
std::vector<uint8_t> fuel(const std::vector<uint32_t>& raised) {
    std::vector<uint8_t> bytes(kFuelBytes);
    for (uint32_t i = 0; i < kFuelBytes / 2; ++i) {
        uint32_t value = 500 + 3 * i;
        for (uint32_t r : raised)
            if (r == i) value += 10;
        bytes[2 * i] = uint8_t(value >> 8);
        bytes[2 * i + 1] = uint8_t(value & 0xFF);
    }
    return bytes;
}

bool save(vorncom::Vyn* definition, const std::vector<uint8_t>& bytes, const std::string& path) {
    auto calibration = vorncom::Calibration::create(definition);
    const std::vector<uint8_t> states(bytes.size(), 0);
    calibration->writeWithState(vorncom::EcuDataRef{kFuelAddress, kFuelBytes, 0}, bytes.data(), states.data(), 1);
    return calibration->save(vorn::fromNativePath(path)) == vorncom::kCalibrationOk;
}

using program_runs::chooseMenu;
using program_runs::environment;
using program_runs::expect;
using program_runs::mainFrame;

// The calibration browser is answered by the step itself.
class Answers : public program_runs::BoxAnswers {
protected:
    bool drivenByStep(wxDialog* dialog) override { return dynamic_cast<vorn::layouts::CalBrowser*>(dialog) != nullptr; }
};

class CompareApp : public program_runs::ScriptedApp {
public:
    using ScriptedApp::ScriptedApp;

protected:
    std::unique_ptr<wxTimer> makeAnswers() override { return std::make_unique<Answers>(); }

private:
    void script() override {
        AppMainFrame* frame = mainFrame();
        if (expect(frame && frame->startUpFinished(), "the main frame finishes its start-up")) {
            if (run() == "install") install();
            if (run() == "compare") compare(frame);
        }
        if (frame) frame->ecuMediator()->setModified(false);
        expect(frame && chooseMenu(frame, "File", "Exit"), "File > Exit is there");
    }

    void install() {
        const vorncom::EcuIdentity identity = vorncom::definitionIdentity(compareDefinition().get());
        expect(runLoopUntil([&] { return vorncom::EcuInstallHandler::instance().findByIdentity(identity); }, 60s),
               "the definition is installed");
    }

    // File > Convert...: the open calibration carried to its own version
    // by hand (every item finds its partner, so Next leads to Save), saved
    // beside the copy, then Finish.
    void convert(AppMainFrame* frame) {
        const std::string folder = fs::path(environment(kSourceVariable)).parent_path().string();
        program_runs::convertByHand(frame, {}, vorncom::definitionIdentity(compareDefinition().get()), folder + "/converted",
                                    "convert-wizard");
        vorncom::Ecu* open = frame->ecuMediator()->calibration();
        expect(open && open->vyn() && open->vyn()->calibration() == open,
               "the open calibration keeps its definition to itself");
    }

    // File > Build Conversion Template...: the builder shows beside the main
    // window, empty, and closes without a question.
    void templateBuilder(AppMainFrame* frame) {
        expect(chooseMenu(frame, "File", "Build Conversion Template..."), "File > Build Conversion Template... is offered");
        wxWeakRef<vorncom::ConvTemplateBuilderFrame> builder;
        const auto shown = [&] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* b = dynamic_cast<vorncom::ConvTemplateBuilderFrame*>(w); b && b->IsShownOnScreen()) {
                    builder = b;
                    return true;
                }
            return false;
        };
        if (!expect(runLoopUntil(shown, 30s), "the template builder shows")) return;
        expect(builder->GetTitle().utf8_string().rfind("Conversion Template Builder - ", 0) == 0,
               "the builder's title: " + builder->GetTitle().utf8_string());
        expect(!builder->panel()->document().hasTemplate, "it starts without a template");
        program_runs::saveScreenshot(builder.get(), "template-builder.png");
        builder->Close();
        expect(runLoopUntil([&] { return !builder; }, 30s), "the empty builder closes");
    }

    void compare(AppMainFrame* frame) {
        program_runs::RunChecks& checks = program_runs::RunChecks::instance();
        EcuMediator* mediator = frame->ecuMediator();

        // 1. The calibration from the command line is open; the menu offers
        // the comparison and none of the tools not built yet.
        checks.step(1);
        const std::string file = environment(kCalibrationVariable);
        if (!expect(runLoopUntil([&] { return mediator->calibrationFileName().utf8_string() == file; }, 60s),
                    "the calibration from the command line is open"))
            return;
        convert(frame);
        templateBuilder(frame);

        // 2. File > Compare Calibration..., the copy chosen in the browser:
        // a comparison tab of the map with its three differing sites.
        checks.step(2);
        const std::string source = environment(kSourceVariable);
        using Browser = vorn::testing_support::ModalDriver<vorn::layouts::CalBrowser>;
        {
            Browser choose({[&](vorn::layouts::CalBrowser* browser) {
                browser->selectPath(vorn::fromNativePath(source));
                browser->onAccept();
            }});
            expect(chooseMenu(frame, "File", "Compare Calibration..."), "File > Compare Calibration... is there");
            expect(runLoopUntil([] { return !Browser::running(); }, 30s), "the browser was answered");
        }
        vorncom::ComparePanel* panel = nullptr;
        expect(runLoopUntil([&] {
                   const auto panels = vorncom::ComparePanel::panels();
                   panel = panels.size() == 1 ? panels[0] : nullptr;
                   return panel && panel->comparisons() >= 1 && panel->IsShownOnScreen();
               }, 30s),
               "a comparison tab shows");
        if (!panel) return;
        expect(panel->sources().count() == 1, "one list of differences: " + std::to_string(panel->sources().count()));
        if (panel->sources().count() != 1) return;
        vorncom::DifferencesModel* map = panel->sources().items[0].get();
        expect(map->title().utf8_string().rfind("Fuel ", 0) == 0, "the map's list: " + map->title().utf8_string());
        expect(map->rowCount(vorn::rootIndex()) == 3, "its three differing sites: " +
                                                          std::to_string(map->rowCount(vorn::rootIndex())));
        program_runs::saveScreenshot(panel, "compare-panel.png");

        // 3. Copy All brings the open calibration in line: compared again,
        // nothing differs, and the calibration is modified.
        checks.step(3);
        expect(panel->copyAllButton()->IsEnabled(), "Copy All is enabled with the list selected");
        program_runs::clickCentre(panel->copyAllButton());
        expect(runLoopUntil([&] { return panel->sources().count() == 0; }, 30s), "nothing differs after the copy");
        expect(mediator->isModified(), "the copy modified the calibration");

        // 4. Select Source File..., another copy chosen in the browser: the
        // same tab compares it, with its own two differing sites.
        checks.step(4);
        const std::string other = environment(kOtherVariable);
        bool asked = false;
        {
            Browser choose({[&](vorn::layouts::CalBrowser* browser) {
                asked = true;
                browser->selectPath(vorn::fromNativePath(other));
                browser->onAccept();
            }});
            expect(panel->selectSourceButton()->IsEnabled(), "Select Source File... is enabled");
            program_runs::clickCentre(panel->selectSourceButton());
            expect(runLoopUntil([&] { return asked && !Browser::running(); }, 30s), "the click opens the browser");
        }
        expect(runLoopUntil([&] {
                   return panel->sources().count() == 1 && panel->sources().items[0]->rowCount(vorn::rootIndex()) == 2;
               }, 30s),
               "the other copy's two sites are listed");
        const std::string title = panel->titleLabel()->GetLabel().utf8_string();
        expect(title.rfind("Comparing other.ZolTune with ", 0) == 0, "the title names the new source: " + title);
        expect(vorncom::ComparePanel::panels().size() == 1, "in the same tab");
    }
};

int runCompare(const std::string& run, int argc, char** argv) {
    wxApp::SetInstance(new CompareApp(run));
    const int status = wxEntry(argc, argv);
    const int failures = program_runs::RunChecks::instance().failures();
    return failures == 0 ? status : 100 + failures;
}

class ComparePath : public ::testing::Test {
protected:
    int run(const std::string& name, const std::vector<std::string>& files) {
        const program_runs::RunResult result = program_runs::runChild(
            m_home, name, files,
            {std::string(kCalibrationVariable) + "=" + m_calibration, std::string(kSourceVariable) + "=" + m_source,
             std::string(kOtherVariable) + "=" + m_other});
        m_checks = result.checks;
        return result.status;
    }

    vorn::testing_support::TempFolder m_home{"compare-path"};
    vorn::testing_support::TempFolder m_copies{"compare-path-copy"};
    std::string m_calibration = m_home.file("files/current.ZolTune");
    std::string m_source = m_copies.file("modified.ZolTune");
    std::string m_other = m_copies.file("other.ZolTune");
    std::string m_checks;
};

TEST_F(ComparePath, FileCompareCalibrationListsTheModifiedCopysSitesAndCopyAllBringsTheCalibrationInLine) {
    fs::create_directories(m_home.file("files"));
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = compareDefinition();
    vorncom::VynFileData data;
    const std::vector<uint8_t> bytes = vorncom::writeVyn(*definition, data);
    const std::string vyn = m_home.file("files/compare.vyn");
    std::ofstream(vyn, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const std::string archive = m_home.file("files/compare.ZolEcudef");
    ASSERT_TRUE(vorncom::packEcuDefinition(vorn::fromNativePath(vyn), vorn::fromNativePath(archive)));
    ASSERT_TRUE(save(definition.get(), fuel({}), m_calibration));
    ASSERT_TRUE(save(definition.get(), fuel({3, 40, 150}), m_source));
    ASSERT_TRUE(save(definition.get(), fuel({3, 40, 150, 7, 8}), m_other));

    ASSERT_EQ(run("install", {archive}), 0) << m_checks;
    ASSERT_EQ(m_checks.find("FAIL"), std::string::npos) << m_checks;
    EXPECT_EQ(run("compare", {m_calibration}), 0) << m_checks;
    EXPECT_EQ(m_checks.find("FAIL"), std::string::npos) << m_checks;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* run = program_runs::currentRun()) return runCompare(run, argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
