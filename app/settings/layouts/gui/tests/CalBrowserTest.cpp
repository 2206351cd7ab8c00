#include "app/settings/layouts/gui/CalBrowser.h"

#include "app/settings/layouts/gui/FileBrowserPanel.h"
#include "app/settings/layouts/gui/FileBrowserToolBar.h"
#include "app/settings/layouts/gui/tests/LayoutGuiSupport.h"
#include "framework/gui/controls/ComboBox.h"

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
