// The log map builder over a real PC log and a small definition with a log
// map, driven under Xvfb: the name matching, the span text, "View Log" and
// "Apply" filling the log map's cells.
#include "app/gui/pclog/LogMapBuilderDialog.h"

#include "app/base/settings/AppSettings.h"
#include "app/base/settings/GradientSettings.h"
#include "app/base/settings/UserSettings.h"
#include "app/gui/pclog/LogViewPanel.h"
#include "app/gui/pclog/tests/UserSettingsScope.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "app/testsupport/pclog/PlaybackLogs.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/LogMap.h"
#include "framework/core/GuardedPtr.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/FileBrowseLabel.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/Splitter.h"
#include "framework/gui/shell/Throbber.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/config/gui/XYPlotPanel.h"
#include "logdata/formats/LogFileTypes.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

using namespace std::chrono_literals;
using testing_support::runLoopUntil;

// Fuel over RPM and Load; the log map "Lambda" logs "AFR", gated by
// "Coolant" between 60 and 120.
struct BuilderWorld {
    // Keeps the AFR and Coolant parameters as well as the log map, since the gate set up below
    // refers to Coolant by its index in the definition.
    BuilderWorld() : definition(new vorncom::Vyn()) {
        vorncom::Vyn* d = definition.get();
        d->setName(String(L"Builder"));
        editors_test::addMainAndRam(*d);
        inputs = editors_test::addRpmAndLoad(*d);
        fuel = editors_test::addFuelMap(*d, inputs);
        const editors_test::LambdaLogMap lambda = editors_test::addLambdaLogMap(*d, *fuel);
        afr = lambda.afr;
        coolant = lambda.coolant;
        logMap = lambda.logMap;
        // The gate turns up in the builder as its first filter. The log's Coolant is a constant
        // 90, inside 60 to 120, so no sample is filtered out.
        logMap->secondaryInUse = true;
        logMap->secondaryParam = coolant->vynIndex();
        logMap->secondaryMin = 60;
        logMap->secondaryMax = 120;
        calibration = vorncom::Calibration::create(d);
        editors_test::fillFuelMap(*fuel, *calibration);
    }

    // 99 as the state while the calibration has no cells.
    struct Cell {
        // Start values that Apply does not leave in the cells checked here. A cell of a
        // calibration without cells thus differs from one written with weight 0.
        float value = -1;
        float weight = -1;
        uint8_t state = 99;
    };
    // Copies one cell out, so the result stays valid when a later Apply rewrites the arrays. The
    // same flat index serves value, weight and state.
    Cell cell(int x, int y) const {
        Cell c;
        if (const vorncom::LogMapCells* cells = calibration->logMapCells(logMap, false)) {
            const std::size_t k = cells->index(x, y);
            c = {cells->value[k], cells->weight[k], cells->state[k]};
        }
        return c;
    }

    RefCountedGuardedPtr<vorncom::Vyn> definition;
    editors_test::RpmAndLoad inputs;
    vorncom::Map* fuel = nullptr;
    vorncom::Parameter* afr = nullptr;
    vorncom::Parameter* coolant = nullptr;
    vorncom::LogMap* logMap = nullptr;
    RefCountedGuardedPtr<vorncom::Calibration> calibration;
};

class LogMapBuilderDialogTest : public ::testing::Test {
protected:
    void SetUp() override { yev::registerLogFormats(); }
    // The dialog has no parent, so nothing else destroys it. It works on the world's log map and
    // calibration, so it has to be gone before the fixture's members are; the guarded pointer
    // turns null once it is.
    void TearDown() override {
        if (dialog) dialog->Destroy();
        runLoopUntil([&] { return !dialog; }, 5s);
    }

    // One second at 10 ms: RPM 1000 and Load 20 (the site of column 1 and
    // row 1), AFR 14, Coolant 90; channels left out by name.
    String writeLog(const char* file, const std::vector<std::string>& leaveOut = {}) {
        std::vector<playbacktest::LogChannelPlan> plans;
        const std::pair<const char*, uint64_t> channels[] = {{"RPM", 1000}, {"Load", 20}, {"AFR", 14}, {"Coolant", 90}};
        for (const auto& [name, value] : channels) {
            // A channel left out is missing from the file altogether, not present with no samples,
            // so name matching cannot find it.
            if (std::find(leaveOut.begin(), leaveOut.end(), name) != leaveOut.end()) continue;
            playbacktest::LogChannelPlan plan{name, {}};
            for (uint64_t i = 0; i <= 100; ++i) plan.samples.push_back({i * 10, value});
            plans.push_back(plan);
        }
        const String path = String::FromUTF8(folder.file(file).c_str());
        EXPECT_TRUE(playbacktest::writePlaybackLog(path, plans));
        return path;
    }

    // Waits until the dialog is on screen, because click() aims at screen coordinates. The fixture
    // tracks one dialog at a time: destroy the previous one and wait for it to go before opening
    // another. The returned reference ends with the dialog.
    LogMapBuilderDialog& open() {
        dialog = new LogMapBuilderDialog(nullptr, world.logMap, world.calibration.get());
        dialog->Show();
        EXPECT_TRUE(runLoopUntil([&] { return dialog->IsShownOnScreen(); }, 30s));
        return *dialog;
    }

    // Hands the path straight to the dialog without a file dialog, then runs the event loop until
    // the load is handled or 10 seconds have passed.
    bool load(const String& path) {
        dialog->openLog(path);
        return runLoopUntil(
            [&] {
                // Open is not enough: the names are bound when the load is
                // handled, which stops the throbber.
                yev::LogFile* f = dialog->currentLogFile();
                // The X channel shows that binding took place. Where a test chose X beforehand
                // this part is true from the start, and the file and the throbber decide.
                return f && f->isOpen() && !dialog->throbber()->isRunning() && !dialog->options().xChannel.IsEmpty();
            },
            10s);
    }

    // Moves the real pointer to the middle of the button, so the button must be visible and
    // uncovered. The click arrives through the event loop, after this function has returned, so
    // callers have to wait for its effect.
    void click(wxWindow* button) {
        wxUIActionSimulator sim;
        const wxRect r = button->GetScreenRect();
        sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
        // Lets the button see the pointer arrive before the press is sent.
        wxYield();
        sim.MouseClick();
    }

    testing_support::TempFolder folder;
    BuilderWorld world;
    GuardedPtr<LogMapBuilderDialog> dialog;
};

// Hidden windows are in the list too, so the count stays 1 after Hide(); whether a window is
// visible has to be asked separately.
std::vector<LogViewDialog*> logViewWindows() {
    std::vector<LogViewDialog*> out;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<LogViewDialog*>(w); d && !d->IsBeingDeleted()) out.push_back(d);
    return out;
}

TEST_F(LogMapBuilderDialogTest, ALoadedLogBindsTheMapsInputsByNameWithoutOverwritingAChosenChannel) {
    // An empty chosenX means that no channel was chosen before the load.
    struct Case {
        const char* name;
        bool swap;
        const wchar_t* chosenX;
        const wchar_t* x;
        const wchar_t* y;
    };
    // The first two rows differ only in the swap, which exchanges RPM and Load. In the third,
    // Coolant stays on X although the log has RPM, while the empty Y is still filled with Load.
    const Case cases[] = {
        {"plain", false, L"", L"RPM", L"Load"},
        {"swapped axes", true, L"", L"Load", L"RPM"},
        {"x chosen before", false, L"Coolant", L"Coolant", L"Load"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogMapBuilderDialog& d = open();
        EXPECT_EQ(d.GetTitle(), wxString("Log Map Builder"));
        // Swap and chosen channel are set before the load, because the load is what binds the
        // names.
        d.setSwapAxes(c.swap);
        d.options().xChannel = String(c.chosenX);
        ASSERT_TRUE(load(writeLog("a.ZolPcLog")));
        EXPECT_EQ(d.options().xChannel, String(c.x));
        EXPECT_EQ(d.options().yChannel, String(c.y));
        EXPECT_EQ(d.options().valueChannel, String(L"AFR"));
        EXPECT_EQ(d.options().filters[0].channel, String(L"Coolant"));
        EXPECT_EQ(d.options().filters[0].minimum, 60.0);
        EXPECT_EQ(d.options().filters[0].maximum, 120.0);
        // The log map has a single gate, so only the first filter is filled.
        EXPECT_TRUE(d.options().filters[1].channel.IsEmpty());

        // A second log keeps what the first bound, even where it differs.
        d.options().valueChannel = String(L"Coolant");
        // This log has AFR as well, so binding the value channel anew would show here as AFR in
        // place of Coolant.
        ASSERT_TRUE(load(writeLog("b.ZolPcLog")));
        EXPECT_EQ(d.options().valueChannel, String(L"Coolant"));
        // The next round opens its own dialog, so this one must be gone first; d must not be used
        // after this.
        dialog->Destroy();
        ASSERT_TRUE(runLoopUntil([&] { return !dialog; }, 30s));
    }
}

TEST_F(LogMapBuilderDialogTest, ALogWithoutTheLoggedParameterLeavesTheValueChannelEmpty) {
    LogMapBuilderDialog& d = open();
    // X and Y are still found, so load() succeeds; only the value channel has nothing to match and
    // stays empty rather than taking another channel.
    ASSERT_TRUE(load(writeLog("noafr.ZolPcLog", {"AFR"})));
    EXPECT_EQ(d.options().xChannel, String(L"RPM"));
    EXPECT_TRUE(d.options().valueChannel.IsEmpty());
}

TEST_F(LogMapBuilderDialogTest, ViewLogOpensOneWindowShowingTheBoundChannelsWithTheSpanText) {
    LogMapBuilderDialog& d = open();
    ASSERT_TRUE(load(writeLog("a.ZolPcLog")));
    EXPECT_TRUE(d.spanLabel()->GetLabel().StartsWith(wxString(L"\u0394T ")));
    click(d.viewLogButton());
    // The count is tested first, so the index is read only when there is a window.
    ASSERT_TRUE(runLoopUntil([&] { return logViewWindows().size() == 1 && logViewWindows()[0]->IsShown(); }, 30s));
    LogViewDialog* window = logViewWindows()[0];
    EXPECT_EQ(window->GetTitle(), wxString("Log View"));
    // The order matters: X, Y, value, then the filter's channel. Each of them gets its own lane in
    // the view.
    const std::vector<String> expected = {String("RPM"), String("Load"), String("AFR"), String("Coolant")};
    EXPECT_EQ(window->channels(), expected);
    EXPECT_EQ(window->logView()->laneCount(), expected.size());
    EXPECT_TRUE(window->spanLabel()->GetLabel().StartsWith(wxString(L"\u0394T ")));

    // Hidden, then pressed again: the same window comes back.
    window->Hide();
    click(d.viewLogButton());
    ASSERT_TRUE(runLoopUntil([&] { return window->IsShown(); }, 30s));
    EXPECT_EQ(logViewWindows().size(), 1u);
    // Compares the pointers: a window closed and built anew would also give a count of one.
    EXPECT_EQ(logViewWindows()[0], window);
}

// The plot colours its points and its density bar by the map grid's
// gradient setting; it has none of its own, so without it both were black.
TEST_F(LogMapBuilderDialogTest, ThePlotTakesTheMapGridsGradient) {
    // The settings exist before any window, as in the program.
    const Gradient& setting = ::appSettings().user.gradients().gradient(String(L"MapGrid")).gradient();
    // Takes the two ends of the setting's gradient as the reference for the plot's own.
    const ColourRgba low = setting.colourAt(0.0), high = setting.colourAt(1.0);
    // If both ends had the same colour, a plot with a single flat colour could pass the comparison
    // below.
    ASSERT_FALSE(low == high) << "the setting's gradient has one colour";
    LogMapBuilderDialog& d = open();
    ASSERT_TRUE(load(writeLog("a.ZolPcLog")));
    const Gradient& plotted = d.xyPlot()->pointGradient();
    EXPECT_TRUE(plotted.colourAt(0.0) == low);
    EXPECT_TRUE(plotted.colourAt(1.0) == high);
}

TEST_F(LogMapBuilderDialogTest, ApplyFillsTheLogMapsCellsFromTheLog) {
    LogMapBuilderDialog& d = open();
    ASSERT_TRUE(load(writeLog("a.ZolPcLog")));
    // The calibration has no cells for the log map before Apply, so this is the start value of
    // Cell and the 3 awaited below can only come from the click.
    EXPECT_EQ(world.cell(1, 1).state, 99);
    click(d.applyButton());
    ASSERT_TRUE(runLoopUntil([&] { return world.cell(1, 1).state == 3; }, 30s));
    const BuilderWorld::Cell hit = world.cell(1, 1);
    EXPECT_FLOAT_EQ(hit.value, 14.0f);
    EXPECT_GT(hit.weight, 0.0f);
    // A site the log never reached: written, with no weight.
    const BuilderWorld::Cell miss = world.cell(5, 5);
    EXPECT_EQ(miss.state, 3);
    EXPECT_EQ(miss.weight, 0.0f);
    // The base map itself is left alone.
    EXPECT_DOUBLE_EQ(editors_test::realAt(*world.fuel, 1, 1, world.calibration.get()), (100 + 1 + 16) * 0.1);
}

using pclogtest::UserSettingsScope;

TEST_F(LogMapBuilderDialogTest, TheSplitterStartsAt200PixelsAndKeepsItsPositionForTheNextBuilder) {
    UserSettingsScope scope;
    Settings& settings = ::appSettings().user;
    // A position stored earlier would be restored instead of the default, so it is removed before
    // the first dialog opens.
    settings.remove(String("LogMapBuilderDialog/splitter"));
    // Reads both sash positions; the second is -1 throughout this test.
    const auto firstPane = [](LogMapBuilderDialog& d) {
        int a = 0, b = 0;
        d.splitter()->getSashPosition(&a, &b);
        return std::make_pair(a, b);
    };
    LogMapBuilderDialog& d = open();
    // The default scales with the display: at twice the normal resolution 200 becomes 400 pixels.
    EXPECT_EQ(firstPane(d), std::make_pair(d.FromDIP(200), -1));
    // The position alone does not show the pane's size, so the layout is run before the pane is
    // measured.
    d.Layout();
    EXPECT_EQ(d.splitter()->firstItem()->GetSize().y, d.FromDIP(200)) << "the traces take the first 200 pixels";
    // The controls carry the help topics the help file is keyed by.
    const std::pair<wxWindow*, const char*> topics[] = {{d.fileChooser(), "LogMapBuilderDialog/logFile"},
                                                        {d.throbber(), "LogMapBuilderDialog/throbber"},
                                                        {d.viewLogButton(), "LogMapBuilderDialog/viewLog"},
                                                        {d.applyButton(), "LogMapBuilderDialog/apply"}};
    for (const auto& [window, topic] : topics) EXPECT_EQ(helpIdOf(window), topic);

    // Given in plain pixels, unlike the default, so the same 320 is expected back at any display
    // scale.
    d.splitter()->setSashPosition(320, -1);
    // The next dialog can only learn the position from the settings, so this one has to be
    // completely gone before it opens.
    dialog->Destroy();
    ASSERT_TRUE(runLoopUntil([&] { return !dialog; }, 30s));
    EXPECT_EQ(firstPane(open()), std::make_pair(320, -1)) << "restored from the settings";
    // Both positions are stored under one key as text, separated by a comma.
    EXPECT_EQ(settings.value(String("LogMapBuilderDialog/splitter")).toString(), String("320,-1"));
}

TEST_F(LogMapBuilderDialogTest, SelectLogStartsInTheFolderOfTheLastLogChosen) {
    UserSettingsScope scope;
    namespace fs = std::filesystem;
    // Both folders have to exist: the log is written into the second, and a remembered folder that
    // is missing is not offered, as the end of the test shows.
    fs::create_directories(folder.file("first"));
    fs::create_directories(folder.file("second"));
    const String first = String::FromUTF8(folder.file("first").c_str());
    const String second = String::FromUTF8(folder.file("second").c_str());
    ::appSettings().user.lastLog = first;
    std::vector<String> startFolders;
    const String log = writeLog("second/run.ZolPcLog");
    // Notes the folder each dialog would start in, then answers with the log and its folder. It
    // captures local variables by reference, so the previous chooser is put back before they go
    // out of scope.
    const gui::wx::FileDialogChooser previous = gui::wx::setFileDialogChooser(
        [&](gui::wx::FileDialog& fileDialog, gui::wx::FileDialogChoice& choice) {
            startFolders.push_back(String(fileDialog.GetDirectory()));
            choice.paths = {log};
            choice.directory = second;
            return int(wxID_OK);
        });
    LogMapBuilderDialog& d = open();
    // The user's own click on "Select Log...".
    click(d.fileChooser()->browseButton());
    // Waits for the log as well as the dialog, since the click is handled in the event loop and
    // the file is opened after the choice.
    ASSERT_TRUE(runLoopUntil([&] { return startFolders.size() == 1 && d.currentLogFile(); }, 30s));
    EXPECT_EQ(startFolders[0], first);
    EXPECT_EQ(::appSettings().user.lastLog, second) << "the chosen log's folder, not the file";
    // A direct call, with the chooser answering inside it, so the second entry is there at once
    // without a wait.
    d.browseLogFile();
    ASSERT_EQ(startFolders.size(), 2u);
    EXPECT_EQ(startFolders[1], second);

    // A remembered folder that is gone is not offered.
    const String gone = String::FromUTF8(folder.file("gone").c_str());
    ::appSettings().user.lastLog = gone;
    d.browseLogFile();
    ASSERT_EQ(startFolders.size(), 3u);
    // Checks only that the missing folder is not used; where the dialog starts instead is left
    // open.
    EXPECT_NE(startFolders[2], gone);
    gui::wx::setFileDialogChooser(previous);
}

}  // namespace
}  // namespace vorn
