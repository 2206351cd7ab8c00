// The files named on the program's command line, on the program's own
// start-up: a calibration and a layout given together open the calibration
// first, then the layout over it, whatever their order on the line.
//
// The test program runs the program's application object as a child of
// itself, on the test's X server, with a HOME of the test's own. A first
// run installs the definition archive named on its command line and writes
// a layout file of two pages for it; a second run is started with the
// layout and the calibration, layout first. A child is told its run by
// CALVIX_FILES_RUN and writes its checks where CALVIX_FILES_CHECKS says.

#include "app/base/tables/ParameterGridModel.h"
#include "app/core/App.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/tables/ParameterGridPanel.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/ProgramSteps.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/core/FsPath.h"
#include "framework/gui/controls/ActionHandler.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/gui/controls/Label.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::runLoopUntil;
namespace fs = std::filesystem;
namespace gw = vorn::gui::wx;

constexpr const char* kCalibrationVariable = "CALVIX_FILES_CALIBRATION";
constexpr const char* kLayoutVariable = "CALVIX_FILES_LAYOUT";
constexpr const char* kQuestionsVariable = "CALVIX_FILES_SCRIPT_QUESTIONS";
constexpr const wchar_t* kChannelScript = L"function calculateRaw() { return 1; }";

vorn::RefCountedGuardedPtr<vorncom::Vyn> filesDefinition() {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn(new vorncom::Vyn());
    vyn->setName(String("CMDLINE"));
    editors_test::addMainAndRam(*vyn);
    editors_test::addFuelMap(*vyn, editors_test::addRpmAndLoad(*vyn));
    vyn->finishLoad();
    return vyn;
}

using program_runs::clickCentre;
using program_runs::environment;
using program_runs::expect;
using program_runs::mainFrame;
using program_runs::plain;

// Answers the boxes of a run as a user would: a new user has no layout of
// the ECU yet (Cancel: the empty layout), a layout file given to the
// program is opened for this session, anything else is confirmed.
class Answers : public program_runs::BoxAnswers {
protected:
    std::vector<int> answerTo(wxDialog*, const std::string& text) override {
        if (text.find("Install Layout?") != std::string::npos) return {wxID_OPEN};
        if (text.find("has been changed by another program") != std::string::npos)
            return {wxID_CANCEL};  // the other instance's work stays
        if (text.find("This file contains scripts. Run them?") != std::string::npos) return {wxID_NO};
        return program_runs::newUserAnswer(text);
    }
};

std::vector<std::string> tabTitles(AppMainFrame* frame) {
    std::vector<std::string> titles;
    vorn::MainDocumentPanel* area = frame->documentArea();
    for (int i = 0; area && i < area->tabCount(); ++i) titles.push_back(area->tabTitle(area->tabAt(i)).utf8_string());
    return titles;
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

wxMenuItem* findMenuItem(wxMenu* menu, const std::string& label) {
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSeparator()) continue;
        if (plain(item->GetItemLabelText()) == label) return item;
    }
    return nullptr;
}

// The program's own application object; the run's script starts once the
// frame's start-up has finished, from the main loop.
class FilesApp : public program_runs::ScriptedApp {
public:
    using ScriptedApp::ScriptedApp;

protected:
    std::unique_ptr<wxTimer> makeAnswers() override {
        auto answers = std::make_unique<Answers>();
        m_answers = answers.get();
        return answers;
    }

private:
    void script() override {
        AppMainFrame* frame = mainFrame();
        if (expect(frame && frame->startUpFinished(), "the main frame finishes its start-up")) {
            if (run() == "prepare") prepare(frame);
            if (run() == "start") start(frame);
            if (run() == "instance-a") instanceA(frame);
            if (run() == "instance-b") instanceB(frame);
            if (run() == "prepare-scripted") prepareScripted(frame);
            if (run() == "scripted") scripted(frame);
        }
        if (frame) frame->ecuMediator()->setModified(false);
        if (wxWindow* top = GetTopWindow()) top->Close(true);
    }

    // Installs the definition from the command line, then writes a layout
    // of two pages for it and leaves another page behind.
    void prepare(AppMainFrame* frame) {
        const vorncom::EcuIdentity identity = vorncom::definitionIdentity(filesDefinition().get());
        if (!expect(runLoopUntil([&] { return vorncom::EcuInstallHandler::instance().findByIdentity(identity); }, 60s),
                    "the definition is installed"))
            return;
        EcuMediator* mediator = frame->ecuMediator();
        const String calibration = String::FromUTF8(environment(kCalibrationVariable).c_str());
        if (!expect(mediator->open(calibration, false), "the calibration opens")) return;
        vorn::MainDocumentPanel* area = frame->documentArea();
        if (!expect(area != nullptr, "the document area is there")) return;
        area->clearTabs();
        area->addWorkPage(String("Fuel Page"));
        area->addWorkPage(String("Idle Page"));
        expect(frame->saveLayout(String::FromUTF8(environment(kLayoutVariable).c_str())), "the layout is saved");
        area->clearTabs();
        area->addWorkPage(String("Scratch"));
    }

    // As prepare, with a channel list on the first page whose RPM row has a
    // channel script.
    void prepareScripted(AppMainFrame* frame) {
        prepare(frame);
        vorn::MainDocumentPanel* area = frame->documentArea();
        area->clearTabs();
        vorn::WorkPage* page = area->addWorkPage(String("Script Page"));
        gw::ActionEventArgs args;
        args.action = &frame->actions()->addChannelList;
        if (!expect(page && gw::ActionHandler::instance().invoke(args), "a channel list is added")) return;
        ParameterGridPanel* list = nullptr;
        if (!expect(runLoopUntil([&] { return (list = program_runs::findChild<ParameterGridPanel>(page)) != nullptr; },
                                 10s),
                    "the channel list is on the page"))
            return;
        vorncom::Vyn* vyn = frame->ecuMediator()->calibration()->vyn();
        vorncom::Parameter* rpm = vyn ? vyn->findChannelByName(String("RPM")) : nullptr;
        if (!expect(rpm != nullptr, "the definition has RPM")) return;
        list->addChannels({rpm});
        // The f(x) column, as the user shows it to give a row a script.
        std::vector<int> columns = list->parameterModel()->columnIds();
        columns.push_back(kItemColumnFormula);
        list->parameterModel()->setColumnIds(columns);
        ParamEntry* entry = list->parameterModel()->entry(0);
        if (!expect(entry != nullptr, "RPM is listed")) return;
        entry->setScript(String(kChannelScript));
        expect(entry->runnableScriptText() == String(kChannelScript), "the user's own script may run");
        expect(frame->saveLayout(String::FromUTF8(environment(kLayoutVariable).c_str())), "the layout is saved");
        area->clearTabs();
    }

    // Started with the scripted layout from outside the user's folders: the
    // file asks once whether its scripts may run, and Don't Run keeps the
    // script's text from running.
    void scripted(AppMainFrame* frame) {
        ParameterGridPanel* list = nullptr;
        expect(runLoopUntil([&] { return (list = program_runs::findChild<ParameterGridPanel>(frame)) != nullptr; },
                            30s),
               "the layout's channel list is shown");
        int questions = 0;
        for (const std::string& box : m_answers->seen())
            if (box.find("This file contains scripts. Run them?") != std::string::npos) ++questions;
        const int expected = std::atoi(environment(kQuestionsVariable).c_str());
        expect(questions == expected, "the script question was asked " + std::to_string(questions) + " times, not " +
                                          std::to_string(expected));
        ParamEntry* entry = list ? list->parameterModel()->entry(0) : nullptr;
        if (!expect(entry != nullptr, "the RPM row is there")) return;
        expect(entry->script() == String(kChannelScript), "the script's text is kept");
        expect(entry->runnableScriptText().empty(), "the script does not run");
    }

    // Started with the layout and the calibration: the calibration is open
    // and the layout's pages stand in the document area.
    void start(AppMainFrame* frame) {
        const std::string calibration = environment(kCalibrationVariable);
        EcuMediator* mediator = frame->ecuMediator();
        expect(runLoopUntil([&] { return mediator->calibrationFileName().utf8_string() == calibration; }, 30s),
               "the calibration from the command line is open: " + mediator->calibrationFileName().utf8_string());
        const std::vector<std::string> expected{"Fuel Page", "Idle Page"};
        expect(runLoopUntil([&] { return tabTitles(frame) == expected; }, 30s),
               "the layout's pages are shown: " + joined(tabTitles(frame)));
        bool asked = false;
        for (const std::string& box : m_answers->seen()) {
            expect(box.find("you do not have an open calibration") == std::string::npos,
                   "the layout came after the calibration: " + box);
            asked = asked || box.find("Install Layout?") != std::string::npos;
        }
        expect(asked, "the layout was offered for this session");

        // The program's views can be added from the View menu and the tool
        // bar's Add button.
        wxMenuBar* bar = frame->GetMenuBar();
        const int view = bar ? bar->FindMenu("View") : wxNOT_FOUND;
        if (expect(view != wxNOT_FOUND, "the View menu is there")) {
            wxMenu* menu = bar->GetMenu(size_t(view));
            wxMenuItem* maps = findMenuItem(menu, "Maps");
            wxMenuItem* tables = findMenuItem(menu, "Tables");
            wxMenuItem* options = findMenuItem(menu, "Options");
            expect(maps && maps->GetSubMenu() && findMenuItem(maps->GetSubMenu(), "Add Map Graph...") &&
                       findMenuItem(maps->GetSubMenu(), "Add Map Grid..."),
                   "View > Maps adds map graphs and grids");
            expect(tables && tables->GetSubMenu() && findMenuItem(tables->GetSubMenu(), "Add Table Graph...") &&
                       findMenuItem(tables->GetSubMenu(), "Add Table Grid..."),
                   "View > Tables adds table graphs and grids");
            expect(options && options->GetSubMenu() &&
                       findMenuItem(options->GetSubMenu(), "Add Option Full List") &&
                       findMenuItem(options->GetSubMenu(), "Add Option Selection List"),
                   "View > Options adds the option lists");
        }
        AppActions* actions = frame->actions();
        expect(actions && frame->toolBar() && frame->toolBar()->FindTool(actions->addDropdown.id()),
               "the Add drop-down is on the tool bar");
    }


    // Two instances on one HOME with the same calibration: a marker file
    // beside it says how far the other one has come.
    static std::string marker(const char* name) { return environment(kCalibrationVariable) + "." + name; }
    static bool waitForMarker(const char* name) {
        return runLoopUntil([name] { return fs::exists(marker(name)); }, 90s);
    }
    static void putMarker(const char* name) { std::ofstream(marker(name)) << name; }
    bool calibrationOpen(EcuMediator* mediator) {
        const std::string calibration = environment(kCalibrationVariable);
        return expect(runLoopUntil([&] { return mediator->calibrationFileName().utf8_string() == calibration; }, 30s),
                      "the calibration from the command line is open");
    }

    // Opens the file, waits until the other instance has saved it, then
    // saves its own change: it is asked first and cancels.
    void instanceA(AppMainFrame* frame) {
        EcuMediator* mediator = frame->ecuMediator();
        if (!calibrationOpen(mediator)) return;
        putMarker("a-open");
        if (!expect(waitForMarker("b-saved"), "the other instance saved")) return;
        mediator->calibration()->setUserText(String("22.2 from the first instance"));
        mediator->setModified(true);
        expect(!mediator->saveCalibration(mediator->calibrationFileName()), "the save is not made without a word");
        bool asked = false;
        for (const std::string& box : m_answers->seen())
            asked = asked || box.find("has been changed by another program") != std::string::npos;
        expect(asked, "the first instance is asked before it writes over the other's save");
    }

    // Opens the file too and saves a change once the other has it open.
    void instanceB(AppMainFrame* frame) {
        EcuMediator* mediator = frame->ecuMediator();
        if (!calibrationOpen(mediator)) return;
        if (!expect(waitForMarker("a-open"), "the other instance opened the file")) return;
        mediator->calibration()->setUserText(String("11.1 from the second instance"));
        mediator->setModified(true);
        if (!expect(mediator->saveCalibration(mediator->calibrationFileName()), "the second instance saves")) return;
        std::error_code error;
        fs::copy_file(environment(kCalibrationVariable), marker("b-copy"), fs::copy_options::overwrite_existing, error);
        expect(!error, "the saved file is kept for the parent");
        putMarker("b-saved");
    }

    Answers* m_answers = nullptr;  // owned by the base
};

int runFiles(const std::string& run, int argc, char** argv) {
    wxApp::SetInstance(new FilesApp(run));
    const int status = wxEntry(argc, argv);
    const int failures = program_runs::RunChecks::instance().failures();
    return failures == 0 ? status : 100 + failures;
}

// ---- the parent ----

class CommandLineFiles : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_home.file("files"));
    }

    // Runs the run of that name with the files on its command line: its exit
    // status, with its checks in m_checks.
    int run(const std::string& name, const std::vector<std::string>& files) {
        std::vector<std::string> variables{std::string(kCalibrationVariable) + "=" + m_calibration,
                                           std::string(kLayoutVariable) + "=" + m_layout};
        variables.insert(variables.end(), m_extra.begin(), m_extra.end());
        const program_runs::RunResult result = program_runs::runChild(m_home, name, files, variables);
        m_checks = result.checks;
        return result.status;
    }

    // The test's definition as a VYN packed into an archive (its path in
    // archive), and an empty calibration of it at m_calibration.
    void writeDefinitionAndCalibration(std::string& archive) {
        vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = filesDefinition();
        vorncom::VynFileData data;
        const std::vector<uint8_t> bytes = vorncom::writeVyn(*definition, data);
        const std::string vyn = m_home.file("files/cmdline.vyn");
        std::ofstream(vyn, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        archive = m_home.file("files/cmdline.ZolEcudef");
        ASSERT_TRUE(vorncom::packEcuDefinition(vorn::fromNativePath(vyn), vorn::fromNativePath(archive)));
        auto calibration = vorncom::Calibration::create(definition.get());
        ASSERT_EQ(calibration->save(vorn::fromNativePath(m_calibration)), vorncom::kCalibrationOk);
    }

    vorn::testing_support::TempFolder m_home{"command-line-files"};
    std::string m_calibration = m_home.file("files/start.ZolTune");
    std::string m_layout = m_home.file("files/start.ZolLayout");
    std::string m_checks;
    // More variables for the next run.
    std::vector<std::string> m_extra;
};

TEST_F(CommandLineFiles, ACalibrationAndALayoutOpenCalibrationFirstThenTheLayout) {
    std::string archive;
    ASSERT_NO_FATAL_FAILURE(writeDefinitionAndCalibration(archive));

    ASSERT_EQ(run("prepare", {archive}), 0) << m_checks;
    ASSERT_TRUE(fs::exists(m_layout)) << m_checks;
    // The layout comes first on the line; the program opens it second.
    EXPECT_EQ(run("start", {m_layout, m_calibration}), 0) << m_checks;
    EXPECT_EQ(m_checks.find("FAIL"), std::string::npos) << m_checks;
}

TEST_F(CommandLineFiles, ALayoutWithScriptsFromOutsideTheUsersFoldersAsksOnceAndKeepsTheAnswer) {
    std::string archive;
    ASSERT_NO_FATAL_FAILURE(writeDefinitionAndCalibration(archive));
    ASSERT_EQ(run("prepare-scripted", {archive}), 0) << m_checks;
    ASSERT_EQ(m_checks.find("FAIL"), std::string::npos) << m_checks;
    // The layout lies in the test's files folder, not in the user's layouts.
    m_extra = {std::string(kQuestionsVariable) + "=1"};
    EXPECT_EQ(run("scripted", {m_layout, m_calibration}), 0) << m_checks;
    EXPECT_EQ(m_checks.find("FAIL"), std::string::npos) << m_checks;
    // The next start remembers Don't Run for the same file.
    m_extra = {std::string(kQuestionsVariable) + "=0"};
    EXPECT_EQ(run("scripted", {m_layout, m_calibration}), 0) << m_checks;
    EXPECT_EQ(m_checks.find("FAIL"), std::string::npos) << m_checks;
}

TEST_F(CommandLineFiles, TwoInstancesOnOneHomeDoNotOverwriteEachOthersSaveSilently) {
    std::string archive;
    ASSERT_NO_FATAL_FAILURE(writeDefinitionAndCalibration(archive));
    ASSERT_EQ(run("prepare", {archive}), 0) << m_checks;

    // Both instances at once, on the same HOME and the same file.
    const std::vector<std::string> variables{std::string(kCalibrationVariable) + "=" + m_calibration,
                                             std::string(kLayoutVariable) + "=" + m_layout};
    program_runs::RunResult first, second;
    std::thread a([&] { first = program_runs::runChild(m_home, "instance-a", {m_calibration}, variables); });
    std::thread b([&] { second = program_runs::runChild(m_home, "instance-b", {m_calibration}, variables); });
    a.join();
    b.join();
    EXPECT_EQ(second.status, 0) << second.checks;
    EXPECT_EQ(second.checks.find("FAIL"), std::string::npos) << second.checks;
    EXPECT_EQ(first.status, 0) << first.checks;
    EXPECT_EQ(first.checks.find("FAIL"), std::string::npos) << first.checks;

    // The second instance's save is what the file holds.
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string saved = read(m_calibration + ".b-copy");
    ASSERT_FALSE(saved.empty()) << second.checks;
    // (Compared as a whole: the bytes themselves would fill the report.)
    EXPECT_TRUE(read(m_calibration) == saved) << "the first instance wrote over the second's save";
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* run = program_runs::currentRun()) return runFiles(run, argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
