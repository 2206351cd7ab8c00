// Calibration aspects on the program's own start-up: File > Save Calibration
// Aspect... saves the fuel map of the open calibration to an aspect file,
// the map is changed, and File > Open Calibration Aspect... applies the file:
// the map's values are back, as one step of the calibration's undo history.
// Compared with the file again, the comparison's Create Aspect... offers the
// changed map.
//
// The test program runs the program's application object as a child of
// itself (app/tests/ProgramRuns.h), on the test's X server, with a HOME of
// the test's own. A first run installs the definition archive; a second
// opens the calibration named on its command line and works with aspects.

#include "app/core/App.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/browser/CalAspectOpenDialog.h"
#include "app/gui/conversion/CalAspectDialog.h"
#include "app/gui/conversion/ComparePanel.h"
#include "app/gui/layouts/CalBrowser.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/tests/DesktopSteps.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/ProgramSteps.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynObjectId.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/CalibrationAspect.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Command.h"
#include "framework/core/FsPath.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/TabBar.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/uiaction.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::ModalDriver;
using vorn::testing_support::runLoopUntil;
namespace fs = std::filesystem;

constexpr const char* kCalibrationVariable = "CALVIX_ASPECT_CALIBRATION";
constexpr const char* kAspectVariable = "CALVIX_ASPECT_FILE";

constexpr uint32_t kRegionStart = 0x1000;
constexpr uint32_t kRegionSize = 0x0400;
constexpr uint32_t kFuelAddress = 0x1040;
constexpr uint32_t kFuelBytes = 16 * 12 * 2;

vorn::RefCountedGuardedPtr<vorncom::Vyn> aspectDefinition() {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn(new vorncom::Vyn());
    vyn->setName(String(L"ASPECT"));
    vyn->setBigEndian(true);
    vyn->regions().append(std::make_unique<vorncom::Region>(vyn.get(), kRegionSize,
                                                            vorncom::EcuDataRef{kRegionStart, 1, 0},
                                                            vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0},
                                                            String(L"Calibration"), 0));
    editors_test::addFuelMap(*vyn, editors_test::addRpmAndLoad(*vyn), kFuelAddress);
    vyn->finishLoad();
    return vyn;
}

bool saveCalibration(vorncom::Vyn* definition, const std::string& path) {
    std::vector<uint8_t> bytes(kFuelBytes);
    for (uint32_t i = 0; i < kFuelBytes / 2; ++i) {
        const uint32_t value = 500 + 3 * i;
        bytes[2 * i] = uint8_t(value >> 8);
        bytes[2 * i + 1] = uint8_t(value & 0xFF);
    }
    auto calibration = vorncom::Calibration::create(definition);
    const std::vector<uint8_t> states(bytes.size(), 0);
    calibration->writeWithState(vorncom::EcuDataRef{kFuelAddress, kFuelBytes, 0}, bytes.data(), states.data(), 1);
    return calibration->save(vorn::fromNativePath(path)) == vorncom::kCalibrationOk;
}

using program_runs::chooseMenu;
using program_runs::environment;
using program_runs::expect;
using program_runs::mainFrame;

// The browser and the two aspect windows are answered by the steps.
class Answers : public program_runs::BoxAnswers {
protected:
    bool drivenByStep(wxDialog* dialog) override {
        return dynamic_cast<vorn::layouts::CalBrowser*>(dialog) || dynamic_cast<vorncom::CalAspectDialog*>(dialog) ||
               dynamic_cast<CalAspectOpenDialog*>(dialog);
    }
};

// Steps that move the pointer onto a child window and click it.
template <class D>
void addClick(std::vector<typename ModalDriver<D>::Step>& steps, std::function<wxWindow*(D*)> target) {
    steps.push_back([target](D* d) {
        const wxRect r = vorn::testing_support::screenRect(target(d));
        wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    });
    steps.push_back([](D*) { wxUIActionSimulator().MouseClick(); });
}

class AspectApp : public program_runs::ScriptedApp {
public:
    using ScriptedApp::ScriptedApp;

protected:
    std::unique_ptr<wxTimer> makeAnswers() override { return std::make_unique<Answers>(); }

private:
    void script() override {
        AppMainFrame* frame = mainFrame();
        if (expect(frame && frame->startUpFinished(), "the main frame finishes its start-up")) {
            if (run() == "install") install();
            if (run() == "aspect") aspect(frame);
        }
        if (frame) frame->ecuMediator()->setModified(false);
        expect(frame && chooseMenu(frame, "File", "Exit"), "File > Exit is there");
    }

    void install() {
        const vorncom::EcuIdentity identity = vorncom::definitionIdentity(aspectDefinition().get());
        expect(runLoopUntil([&] { return vorncom::EcuInstallHandler::instance().findByIdentity(identity); }, 60s),
               "the definition is installed");
    }

    // The fuel map's real values in the session, first index fastest.
    static std::vector<double> fuelValues(vorncom::Ecu* session) {
        std::vector<double> out;
        vorncom::Vyn* definition = session ? session->definition().get() : nullptr;
        vorncom::MetaObject* map = definition ? definition->findObject(vorncom::kObjMap, String(L"Fuel")) : nullptr;
        if (!map) return out;
        const int columns = map->axis(0, session)->siteCount(session);
        const int rows = map->axis(1, session)->siteCount(session);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x) {
                vorncom::Var real;
                map->getReal(real, vorncom::SiteIndex{uint32_t(x), uint32_t(y)}, nullptr, session);
                out.push_back(real.toDouble());
            }
        return out;
    }

    void aspect(AppMainFrame* frame) {
        program_runs::RunChecks& checks = program_runs::RunChecks::instance();
        EcuMediator* mediator = frame->ecuMediator();

        // 1. The calibration from the command line is open.
        checks.step(1);
        const std::string file = environment(kCalibrationVariable);
        if (!expect(runLoopUntil([&] { return mediator->calibrationFileName().utf8_string() == file; }, 60s),
                    "the calibration from the command line is open"))
            return;
        vorncom::Ecu* session = mediator->calibration();
        const std::vector<double> original = fuelValues(session);
        if (!expect(original.size() == 16 * 12, "the fuel map has 16 x 12 values")) return;

        // 2. File > Save Calibration Aspect...: the map taken into the
        // aspect on the Maps tab, with the current page, and saved to the
        // chosen file.
        checks.step(2);
        vorn::MainDocumentPanel* area = frame->documentArea();
        const int pagesBefore = area ? area->tabCount() : 0;
        if (!expect(pagesBefore >= 1, "the workspace shows a page")) return;
        const std::string aspectFile = environment(kAspectVariable);
        {
            using Dialog = vorncom::CalAspectDialog;
            std::vector<ModalDriver<Dialog>::Step> steps;
            // The current page goes into the aspect too.
            steps.push_back([](Dialog* d) { d->includeTabFileBox()->SetValue(true); });
            steps.push_back([](Dialog* d) { d->tabBar()->select(2); });
            addClick<Dialog>(steps, [](Dialog* d) { return wxWindow::FindWindowByName("moveAllRight", d); });
            steps.push_back([](Dialog* d) {
                if (d->rows(CalAspectCreator::kIncluded).size() != 1) ModalDriver<Dialog>::stayOnThisStep();
            });
            // Painted before it is read off the screen.
            steps.push_back([](Dialog* d) {
                d->Update();
                program_runs::saveScreenshot(d, "aspect-dialog.png");
            });
            addClick<Dialog>(steps, [](Dialog* d) { return static_cast<wxWindow*>(d->saveButton()); });
            ModalDriver<Dialog> create(steps);
            ModalDriver<vorn::layouts::CalBrowser> choose({[&](vorn::layouts::CalBrowser* browser) {
                browser->selectPath(vorn::fromNativePath(aspectFile));
                browser->onAccept();
            }});
            expect(chooseMenu(frame, "File", "Save Calibration Aspect..."), "File > Save Calibration Aspect... is there");
        }
        if (!expect(fs::exists(aspectFile), "the aspect file is written")) return;

        // 3. The map changed in the session.
        checks.step(3);
        vorncom::MetaObject* map = session->definition()->findObject(vorncom::kObjMap, String(L"Fuel"));
        for (uint32_t y = 0; y < 12; ++y)
            for (uint32_t x = 0; x < 16; ++x)
                map->setReal(vorncom::Var(20.0), vorncom::SiteIndex{x, y}, vorncom::MetaObject::kSetterMode, session);
        expect(fuelValues(session) != original, "the map is changed");
        vorn::UndoHandler* undo = session->undoHandler();
        const int stepsBefore = undo ? undo->position() : -1;

        // 4. File > Open Calibration Aspect..., the file chosen and its map
        // applied: the values are back, in one undo step, and the page
        // stored with it opens as a new tab.
        checks.step(4);
        bool tabOffered = false;
        {
            ModalDriver<vorn::layouts::CalBrowser> choose({[&](vorn::layouts::CalBrowser* browser) {
                browser->selectPath(vorn::fromNativePath(aspectFile));
                browser->onAccept();
            }});
            std::vector<ModalDriver<CalAspectOpenDialog>::Step> steps;
            steps.push_back([&tabOffered](CalAspectOpenDialog* d) {
                tabOffered = d->loadTabBox()->IsEnabled() && d->loadTabBox()->GetValue();
            });
            addClick<CalAspectOpenDialog>(steps,
                                          [](CalAspectOpenDialog* d) { return static_cast<wxWindow*>(d->applyButton()); });
            ModalDriver<CalAspectOpenDialog> apply(steps);
            expect(chooseMenu(frame, "File", "Open Calibration Aspect..."), "File > Open Calibration Aspect... is there");
        }
        expect(tabOffered, "\"Load tab file from aspect\" is offered, checked");
        expect(area->tabCount() == pagesBefore + 1,
               "the aspect's page opens as a new tab: " + std::to_string(area->tabCount()) + " tabs");
        expect(frame->currentLayoutPath().empty() || fs::path(frame->currentLayoutPath().utf8_string()) != aspectFile,
               "the aspect file does not become the layout's file");
        expect(fuelValues(session) == original, "the map's values are back");
        if (expect(undo != nullptr, "the session keeps an undo history")) {
            expect(undo->position() == stepsBefore + 1,
                   "applying is one undo step: " + std::to_string(undo->position() - stepsBefore));
            undo->undo();
            expect(fuelValues(session)[0] == 20.0, "undone, the changed values return");
        }

        // 5. Compared with the calibration file, the changed map differs:
        // the panel's Create Aspect... opens the dialog with it included,
        // and one undo takes it out again.
        checks.step(5);
        {
            ModalDriver<vorn::layouts::CalBrowser> choose({[&](vorn::layouts::CalBrowser* browser) {
                browser->selectPath(vorn::fromNativePath(file));
                browser->onAccept();
            }});
            expect(chooseMenu(frame, "File", "Compare Calibration..."), "File > Compare Calibration... is there");
        }
        vorncom::ComparePanel* panel = nullptr;
        expect(runLoopUntil([&] {
                   const auto panels = vorncom::ComparePanel::panels();
                   panel = panels.size() == 1 ? panels[0] : nullptr;
                   return panel && panel->comparisons() >= 1 && panel->sources().count() == 1;
               }, 30s),
               "a comparison lists the changed map");
        if (!panel) return;
        std::vector<std::string> included;
        bool emptiedByOneUndo = false;
        {
            using Dialog = vorncom::CalAspectDialog;
            ModalDriver<Dialog> look({[&](Dialog* d) {
                for (int32_t index : d->creator().included(vorncom::kObjMap))
                    included.push_back(d->creator().objectName(vorncom::kObjMap, index).utf8_string());
                d->history().undo();
                emptiedByOneUndo = d->creator().included(vorncom::kObjMap).empty();
                d->EndModal(wxID_CANCEL);
            }});
            // Clicked as a user does: the dialog the button opens is driven
            // above. A short tab shows the lists a few rows high and scrolls
            // to the buttons below them: the wheel over the tab, not over a
            // list, which would scroll itself.
            wxWindow* const button = panel->createAspectButton();
            const auto inAList = [&](wxWindow* hit) {
                for (wxWindow* w = hit; w && w != panel; w = w->GetParent())
                    if (w == panel->sourcesGrid() || w == panel->differencesGrid()) return true;
                return false;
            };
            expect(program_runs::scrollPageTo(panel, button, inAList), "the tab scrolls to Create Aspect...");
            expect(program_runs::clickCentre(button), "Create Aspect... is clicked");
            expect(runLoopUntil([&] { return !included.empty(); }, 30s), "Create Aspect... opens the aspect dialog");
        }
        expect(included == std::vector<std::string>{"Fuel"}, "the differing map is included");
        expect(emptiedByOneUndo, "one undo takes the added items out");
    }
};

int runAspect(const std::string& run, int argc, char** argv) {
    wxApp::SetInstance(new AspectApp(run));
    const int status = wxEntry(argc, argv);
    const int failures = program_runs::RunChecks::instance().failures();
    return failures == 0 ? status : 100 + failures;
}

class AspectPath : public ::testing::Test {
protected:
    int run(const std::string& name, const std::vector<std::string>& files) {
        const program_runs::RunResult result = program_runs::runChild(
            m_home, name, files,
            {std::string(kCalibrationVariable) + "=" + m_calibration, std::string(kAspectVariable) + "=" + m_aspect});
        m_checks = result.checks;
        return result.status;
    }

    vorn::testing_support::TempFolder m_home{"aspect-path"};
    vorn::testing_support::TempFolder m_aspects{"aspect-path-files"};
    std::string m_calibration = m_home.file("files/current.ZolTune");
    std::string m_aspect = m_aspects.file("fuel.ZolAspectx");
    std::string m_checks;
};

TEST_F(AspectPath, ASavedAspectOfTheFuelMapBringsItsValuesBackAfterTheyChanged) {
    fs::create_directories(m_home.file("files"));
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = aspectDefinition();
    vorncom::VynFileData data;
    const std::vector<uint8_t> bytes = vorncom::writeVyn(*definition, data);
    const std::string vyn = m_home.file("files/aspect.vyn");
    std::ofstream(vyn, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const std::string archive = m_home.file("files/aspect.ZolEcudef");
    ASSERT_TRUE(vorncom::packEcuDefinition(vorn::fromNativePath(vyn), vorn::fromNativePath(archive)));
    ASSERT_TRUE(saveCalibration(definition.get(), m_calibration));

    ASSERT_EQ(run("install", {archive}), 0) << m_checks;
    ASSERT_EQ(m_checks.find("FAIL"), std::string::npos) << m_checks;
    EXPECT_EQ(run("aspect", {m_calibration}), 0) << m_checks;
    EXPECT_EQ(m_checks.find("FAIL"), std::string::npos) << m_checks;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* run = program_runs::currentRun()) return runAspect(run, argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
