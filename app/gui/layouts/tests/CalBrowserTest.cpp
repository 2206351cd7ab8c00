#include "app/gui/layouts/CalBrowser.h"

#include "app/gui/layouts/FileBrowserPanel.h"
#include "app/gui/layouts/FileBrowserToolBar.h"
#include "app/gui/layouts/tests/LayoutGuiSupport.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/files/FileGrids.h"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

using namespace layout_gui_test;
using namespace vorn::layouts;

class CalBrowserTest : public LayoutGuiTest {
protected:
    CalBrowserTest() {
        UserSettings& s = appSettings().user;
        saved = {s.baseCal, s.lastCal, s.baseAspects, s.lastAspect};
        s.baseCal.clear();
        s.lastCal.clear();
        s.baseAspects.clear();
        s.lastAspect.clear();
    }
    ~CalBrowserTest() override {
        UserSettings& s = appSettings().user;
        s.baseCal = saved[0];
        s.lastCal = saved[1];
        s.baseAspects = saved[2];
        s.lastAspect = saved[3];
    }
    CalBrowser* open(uint32_t kinds, bool save, const std::string& initial = "") {
        auto* browser = new CalBrowser(frame, S("Open Calibration"), kinds, save, S(initial));
        browsers.push_back(browser);
        return browser;
    }
    void TearDown() override {
        for (CalBrowser* b : browsers) b->Destroy();
        runLoopFor(30ms);
    }
    std::array<vorn::String, 4> saved;
    std::vector<CalBrowser*> browsers;
};

TEST_F(CalBrowserTest, StartFoldersFollowTheKindAndTheSettings) {
    // Neither folder: the documents application folder's "Calibrations".
    CalBrowser* first = open(CalBrowserCalibration, false);
    const std::string documents = u(vorn::appFolder(4, false));
    EXPECT_EQ(u(first->currentFolder()), documents + "/Calibrations");
    // A base folder and no last folder: the base folder.
    appSettings().user.baseCal = S(folder("cals"));
    appSettings().user.lastCal.clear();
    EXPECT_EQ(u(open(CalBrowserCalibration, false)->currentFolder()), m_home.file("cals"));
    // The last folder wins.
    appSettings().user.lastCal = S(folder("cals/recent"));
    EXPECT_EQ(u(open(CalBrowserCalibration, false)->currentFolder()), m_home.file("cals/recent"));
    // Aspects: both aspect extensions, the aspect folders and wildcard.
    CalBrowser* aspects = open(CalBrowserAspect | CalBrowserAspectLegacy, false);
    EXPECT_EQ(u(aspects->currentFolder()), documents + "/Aspects");
    EXPECT_EQ(u(aspects->osDialogWildcard()), "Aspect Files (*.ZolAspect;*.ZolAspectx)|*.ZolAspect;*.ZolAspectx");
    EXPECT_EQ(u(aspects->toolBar()->ecuFileMasks()), "*.ZolAspect;*.ZolAspectx");
}

TEST_F(CalBrowserTest, InitialPathsAndFolderNames) {
    const std::string cals = folder("cals");
    write("cals/Tune.M1.02.ZolTune");
    folder("cals/sub");
    CalBrowser* byFolder = open(CalBrowserCalibration, false, cals);
    EXPECT_EQ(u(byFolder->currentFolder()), cals);
    EXPECT_EQ(u(byFolder->fileBrowser()->name()), "");
    CalBrowser* byFile = open(CalBrowserCalibration, true, cals + "/Tune.M1.02.ZolTune");
    EXPECT_EQ(u(byFile->currentFolder()), cals);
    EXPECT_EQ(u(byFile->fileBrowser()->name()), "Tune.M1.02.ZolTune");
    EXPECT_EQ(u(byFile->selectedPath()), cals + "/Tune.M1.02.ZolTune");
    // A folder's name enters it and closes nothing, also in save mode.
    byFile->setFileName(S("sub"));
    byFile->onItemActivated();
    EXPECT_EQ(u(byFile->currentFolder()), cals + "/sub");
    EXPECT_FALSE(byFile->IsModal());
    EXPECT_EQ(byFile->GetReturnCode(), 0);
    // A typed name gets the filters' suffix.
    byFile->toolBar()->setEcuNameText(S("M1"));
    byFile->toolBar()->setEcuVersionText(S("02"));
    byFile->setFileName(S("New"));
    EXPECT_EQ(u(byFile->selectedPath()), cals + "/sub/New.M1.02.ZolTune");
}

}  // namespace

namespace {

TEST_F(CalBrowserTest, ASelectedFileShowsItsNotesAndAFolderNone) {
    const std::string plain = write("cals/plain.ZolTune", "no calibration here");
    const std::string damaged =
        write("cals/damaged.ZolTune", std::string("CORVANE v1.00 file\x1A", 19) + std::string(40, '\xFF'));
    CalBrowser* browser = open(CalBrowserCalibration, false, folder("cals"));
    FileBrowserPanel* files = browser->fileBrowser();
    struct Case {
        std::string path;
        std::string notes;
    };
    const Case cases[] = {
        {damaged, "Error opening file:\n" + damaged},  // the editor shows line ends as "\n"
        {plain, ""},
        {damaged, "Error opening file:\n" + damaged},
        {folder("cals"), ""},  // a folder has no notes
    };
    for (const Case& c : cases) {
        files->selectionChanged(vorn::ShellPath(S(c.path)));
        EXPECT_EQ(u(browser->notes()), c.notes) << c.path;
    }

    // Notes being written are never replaced by a selection.
    CalBrowser* saving = open(CalBrowserCalibration, true, folder("cals"));
    saving->setNotes(S("typed"));
    saving->fileBrowser()->selectionChanged(vorn::ShellPath(S(damaged)));
    EXPECT_EQ(u(saving->notes()), "typed");
}

}  // namespace

namespace {

// The whole browser as a user meets it: clicks and the Ctrl key come through
// the X server from another program, not from the toolkit's own simulator.
TEST_F(CalBrowserTest, CtrlHeldThroughTheXServerPicksASecondCalibration) {
    if (std::system("command -v xdotool > /dev/null") != 0) GTEST_SKIP() << "xdotool is not installed";
    write("cals/a.ZolTune");
    write("cals/b.ZolTune");
    CalBrowser* browser = open(CalBrowserCalibration, false, folder("cals"));
    browser->Show();
    FileBrowserPanel* files = browser->fileBrowser();
    vorn::gui::wx::FileListGrid* list = files->fileList();
    const auto viewRow = [&](const char* name) {
        vorn::Model* shown = list->model();
        for (int r = 0; r < shown->rowCount(vorn::invalidIndex()); ++r)
            if (shown->text(shown->index(r, 0, vorn::invalidIndex()), vorn::DisplayRole) == S(name)) return r;
        return -1;
    };
    ASSERT_TRUE(runLoopUntil([&] { return list->IsShownOnScreen() && viewRow("a.ZolTune") >= 0 && viewRow("b.ZolTune") >= 0; }));
    runLoopFor(80ms);
    const auto xdotool = [](const std::string& arguments) {
        ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
    };
    const auto at = [&](const char* name) {
        const wxPoint p = cellPoint(list, viewRow(name));
        return std::to_string(p.x) + " " + std::to_string(p.y);
    };
    const auto selected = [&] {
        std::vector<vorn::ShellPath> paths;
        list->selectedPaths(paths);
        std::vector<std::string> names;
        for (const vorn::ShellPath& p : paths) names.push_back(std::filesystem::path(u(p.path())).filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    xdotool("mousemove " + at("a.ZolTune") + " click 1");
    ASSERT_TRUE(runLoopUntil([&] { return u(files->name()) == "a.ZolTune"; })) << u(files->name());
    xdotool("mousemove " + at("b.ZolTune"));
    xdotool("keydown ctrl");
    xdotool("click 1");
    xdotool("keyup ctrl");
    EXPECT_TRUE(runLoopUntil([&] { return u(files->name()) == "\"a.ZolTune\" \"b.ZolTune\""; })) << u(files->name());
    EXPECT_EQ(selected(), (std::vector<std::string>{"a.ZolTune", "b.ZolTune"}));
}

}  // namespace
