/*
 * Tests the dialog that opens and saves layout files, and defaultLayoutFor(), which finds the
 * layout for an ECU. The fixture writes small layout files into the factory folder, and the lookup
 * then returns one, asks which variant to take, or reports that there is none. Dialogs are modal,
 * so a driver that answers them, or fails the test if they show, has to be in scope before the
 * call. Settings, hooks, the unattended check and the last automation error are shared by the
 * whole process, so the fixture and the tests put them back.
 */
#include "app/gui/layouts/LayoutFileBrowser.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/layouts/DefaultLayouts.h"
#include "app/base/layouts/FileNaming.h"
#include "app/gui/layouts/DefaultLayoutDialogs.h"
#include "app/gui/layouts/FileBrowserPanel.h"
#include "app/gui/layouts/FileBrowserToolBar.h"
#include "app/gui/layouts/LayoutFileInfoPanel.h"
#include "app/gui/layouts/LayoutHooks.h"
#include "app/gui/layouts/tests/LayoutGuiSupport.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/files/FileGrids.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/TaskDialog.h"
#include "framework/testsupport/ModalDriver.h"

#include <gtest/gtest.h>

namespace {

using namespace layout_gui_test;
using vorn::layouts::LayoutFileBrowser;

// At namespace scope because helpRun() is a plain function and can carry no state of its own. The
// fixture's destructor resets it for the next test.
bool g_helpRun = false;
bool helpRun() { return g_helpRun; }

class LayoutFileBrowserTest : public LayoutGuiTest {
protected:
    // The settings outlive a single test, so a variant remembered earlier is removed here.
    // Otherwise the lookup could answer from it without asking.
    LayoutFileBrowserTest() {
        factory = u(vorn::appFolder(3, true)) + "/layouts/ECU1";
        user = u(vorn::appFolder(1, true)) + "/layouts/ECU1";
        appSettings().user.remove(S("layout_variant/ECU1"));
        appSettings().user.lastTabs.clear();
        appSettings().user.baseTabs = S(folder("Layouts"));
    }
    // Also runs after a failed ASSERT, so neither the remembered variant nor the help hook reaches
    // the next test.
    ~LayoutFileBrowserTest() override {
        appSettings().user.remove(S("layout_variant/ECU1"));
        vorn::layouts::setLayoutHooks({});
        g_helpRun = false;
    }
    // Writes the smallest layout these tests need, with the same identity as ecu(), and makes the
    // folders on the way. The stream is a temporary that closes at the end of its statement, so
    // the file is complete before the path is returned.
    static std::string layout(const std::string& path) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary)
            << "<template><identity>{\"Name\":\"ECU1\",\"Version\":\"01B20\"}</identity><tabs/></template>";
        return path;
    }
    // The default is an empty string, so "" stands for nothing remembered.
    static std::string remembered() {
        return u(appSettings().user.value(S("layout_variant/ECU1"), vorn::Variant(vorn::String())).toString());
    }
    static vorncom::EcuIdentity ecu() { return vorncom::EcuIdentity::fromNameAndVersion(S("ECU1"), S("01B20")); }

    std::string factory, user;
};

// Fails and cancels any dialog of the kind that shows.
template <class D>
std::vector<typename vorn::testing_support::ModalDriver<D>::Step> unexpected(const char* what) {
    // ADD_FAILURE records the failure without returning, so the dialog is still cancelled and the
    // blocked call can go on.
    return {[what](D* d) {
        ADD_FAILURE() << what << " was shown";
        d->EndModal(wxID_CANCEL);
    }};
}

TEST_F(LayoutFileBrowserTest, SaveSuffixCheckBoxesAndTheirStateFiles) {
    {
        auto* save = new LayoutFileBrowser(frame, S("Save Layout"), true, vorn::String());
        save->setSaveNameParts(S("ECU1"), S("01B23"));
        EXPECT_EQ(u(save->nameSuffix()), ".ECU1.01B23.ZolLayout");
        // "(All)" stands for no particular ECU, so the version is left out along with the name.
        save->setSaveNameParts(S("(All)"), S("01B23"));
        EXPECT_EQ(u(save->nameSuffix()), ".ZolLayout");
        // Spaces around the name are trimmed, and an empty version adds no dot of its own.
        save->setSaveNameParts(S(" ECU1 "), S(""));
        EXPECT_EQ(u(save->nameSuffix()), ".ECU1.ZolLayout");
        save->fileBrowser()->setFolder(false, false, S(folder("Layouts")));
        save->fileBrowser()->setName(S("Race"));
        // The folder, the typed name and the suffix set above are put together: Race +
        // .ECU1.ZolLayout.
        EXPECT_EQ(u(save->selectedPath()), m_home.file("Layouts/Race.ECU1.ZolLayout"));
        EXPECT_TRUE(save->replaceTabs());  // no such box in save mode
        EXPECT_TRUE(save->saveCurrentTabOnly());
        save->clearSaveCurrentTabOnly();
        EXPECT_FALSE(save->saveCurrentTabOnly());
        // setFilePath shows only the variant of a layout file.
        save->setFilePath(S(m_home.file("Layouts/Road.ECU1.01B23.ZolLayout")));
        EXPECT_EQ(u(save->fileBrowser()->name()), "Road");
        // Gives the state file a value to look for: it is read back as "0" below and again by the
        // second save browser.
        save->toolBar()->setShowPlaces(false);
        EXPECT_EQ(u(save->stateFilePath()), u(vorn::appFolder(1, false)) + "/save_layout_browser.xml");
        // The browser writes its state file on its way out, at idle time.
        ASSERT_TRUE(vorn::testing_support::destroyAndWait(save));
    }
    const auto saved = vorn::layouts::readBrowserState(S(u(vorn::appFolder(1, false)) + "/save_layout_browser.xml"));
    EXPECT_EQ(u(saved.at(S("show_places"))), "0");
    // The two modes store different splitters: save mode writes split_state and no info_splitter,
    // open mode the reverse.
    EXPECT_EQ(saved.count(S("split_state")), 1u);
    EXPECT_EQ(saved.count(S("info_splitter")), 0u);
    // Closing the save browser must not write the open browser's file, which is still missing at
    // this point.
    EXPECT_FALSE(std::filesystem::exists(u(vorn::appFolder(1, false)) + "/open_layout_browser.xml"));

    auto* open = new LayoutFileBrowser(frame, S("Open Layout"), false, vorn::String());
    EXPECT_TRUE(open->replaceTabs());
    open->hideReplaceTabs();
    EXPECT_TRUE(open->replaceTabs());  // read from the hidden box
    EXPECT_FALSE(open->saveCurrentTabOnly());
    ASSERT_TRUE(vorn::testing_support::destroyAndWait(open));
    const auto opened = vorn::layouts::readBrowserState(S(u(vorn::appFolder(1, false)) + "/open_layout_browser.xml"));
    EXPECT_EQ(opened.count(S("info_splitter")), 1u);
    EXPECT_EQ(opened.count(S("split_state")), 0u);
    // The save browser's own file still holds its own options.
    auto* again = new LayoutFileBrowser(frame, S("Save Layout"), true, vorn::String());
    EXPECT_FALSE(again->toolBar()->showPlaces());
    ASSERT_TRUE(vorn::testing_support::destroyAndWait(again));
}

TEST_F(LayoutFileBrowserTest, SelectingFilesShowsTheLastOneRead) {
    const std::string a = layout(m_home.file("Layouts/A.ZolLayout"));
    const std::string b = layout(m_home.file("Layouts/B.ZolLayout"));
    const std::string c = layout(m_home.file("Layouts/C.ZolLayout"));
    auto* browser = new LayoutFileBrowser(frame, S("Open Layout"), false, S(a));
    browser->Show();
    browser->showBrowsePage();
    vorn::layouts::FileBrowserPanel* panel = browser->fileBrowser();
    ASSERT_TRUE(runLoopUntil([&] { return panel->fileList()->model()->rowCount(vorn::invalidIndex()) == 3; }));
    // The loop does not run between these three, so the requests pile up before a result can be
    // shown, and the panel still says that it is reading.
    for (const std::string& path : {a, b, c}) {
        panel->setName(S(std::filesystem::path(path).filename().string()));
        panel->selectionChanged(vorn::ShellPath(S(path)));
    }
    EXPECT_EQ(u(browser->infoPanel()->notesText()), "Reading File...");
    ASSERT_TRUE(runLoopUntil([&] { return u(browser->currentInfo().path) == c; }));
    // Leaves time for a late result of a or b to arrive, which must not replace that of c.
    runLoopFor(200ms);
    EXPECT_EQ(u(browser->currentInfo().path), c);
    EXPECT_EQ(u(browser->infoPanel()->ecuText()), u(ecu().displayNameOrUnknown()));
    browser->Destroy();
    runLoopFor(30ms);
}

TEST_F(LayoutFileBrowserTest, SelectDefaultLayoutWithTwoVariants) {
    // The file names carry 01B10 while ecu() is 01B20, and both are still offered. Two variants
    // with none remembered is what makes the lookup ask.
    layout(factory + "/Race/Race.ECU1.01B10.ZolLayout");
    layout(factory + "/Road/Road.ECU1.01B10.ZolLayout");
    using BrowserDriver = vorn::testing_support::ModalDriver<LayoutFileBrowser>;
    using TaskDriver = vorn::testing_support::ModalDriver<vorn::gui::wx::TaskDialog>;
    std::string title;
    {
        // Cancelled: no layout and no further dialog.
        BrowserDriver driver({[&](LayoutFileBrowser* d) {
            title = u(vorn::String(d->GetTitle()));
            EXPECT_TRUE(d->isInstalledPageCurrent());
            d->EndModal(wxID_CANCEL);
        }});
        // Cancelling the choice is not the same as finding no layout, so the second dialog must
        // stay away.
        TaskDriver none(unexpected<vorn::gui::wx::TaskDialog>("the no-layout dialog"));
        EXPECT_EQ(u(vorn::layouts::defaultLayoutFor(frame, ecu())), "");
    }
    EXPECT_EQ(title, "Select default layout");
    // A cancel stores nothing, so the next call asks again.
    EXPECT_EQ(remembered(), "");
    {
        // Accepted: the chosen variant is installed and remembered.
        BrowserDriver driver({[](LayoutFileBrowser*) {},
                              [](LayoutFileBrowser* d) {
                                  // A failed ASSERT leaves this lambda before accept(). Accepting
                                  // needs the page to have finished reading and a layout to be
                                  // selected.
                                  ASSERT_FALSE(d->installedPage()->isReading());
                                  ASSERT_FALSE(d->selectedPath().empty());
                                  d->accept();
                              }},
                             8);
        const std::string path = u(vorn::layouts::defaultLayoutFor(frame, ecu()));
        EXPECT_FALSE(path.empty());
        EXPECT_FALSE(remembered().empty());
        // Does not assume which variant was selected. The slashes make it match a whole folder:
        // for Race, "/Race/" is found in the path but the file name Race.ECU1 alone would not do.
        EXPECT_NE(path.find("/" + remembered() + "/"), std::string::npos) << path;
    }
    {
        // Remembered: no dialog at all.
        BrowserDriver none(unexpected<LayoutFileBrowser>("the selection dialog"));
        // Answered from the setting the accepted dialog left behind, although both variants are
        // still there.
        EXPECT_NE(u(vorn::layouts::defaultLayoutFor(frame, ecu())).find(remembered()), std::string::npos);
    }
}

TEST_F(LayoutFileBrowserTest, OneVariantOrAHelpRunShowsNoDialog) {
    using BrowserDriver = vorn::testing_support::ModalDriver<LayoutFileBrowser>;
    using TaskDriver = vorn::testing_support::ModalDriver<vorn::gui::wx::TaskDialog>;
    BrowserDriver noBrowser(unexpected<LayoutFileBrowser>("the selection dialog"));
    TaskDriver noTask(unexpected<vorn::gui::wx::TaskDialog>("the no-layout dialog"));
    layout(factory + "/Race/Race.ECU1.01B10.ZolLayout");
    // A single variant is taken from the factory folder without asking, and is remembered as if it
    // had been chosen.
    EXPECT_EQ(u(vorn::layouts::defaultLayoutFor(frame, ecu())), factory + "/Race/Race.ECU1.01B10.ZolLayout");
    EXPECT_EQ(remembered(), "Race");

    // Forgets Race, or the next call would be answered from memory and would not reach the help
    // check.
    appSettings().user.remove(S("layout_variant/ECU1"));
    layout(factory + "/Road/Road.ECU1.01B10.ZolLayout");
    vorn::layouts::LayoutHooks hooks;
    hooks.isHelpGenerationRun = &helpRun;
    vorn::layouts::setLayoutHooks(hooks);
    g_helpRun = true;
    // With two variants and nobody to ask, a help run gets no layout, and none is remembered.
    EXPECT_EQ(u(vorn::layouts::defaultLayoutFor(frame, ecu())), "");
    EXPECT_EQ(remembered(), "");
}

TEST_F(LayoutFileBrowserTest, NoLayoutAtAllAsksAndItsCancelGivesNone) {
    using TaskDriver = vorn::testing_support::ModalDriver<vorn::gui::wx::TaskDialog>;
    std::string instruction;
    TaskDriver driver({[&](vorn::gui::wx::TaskDialog* d) {
        // Copied while the dialog is open, since the label may be gone once the call returns.
        instruction = u(vorn::String(d->mainInstructionLabel()->GetLabel()));
        d->EndModal(wxID_CANCEL);
    }});
    EXPECT_EQ(u(vorn::layouts::defaultLayoutFor(frame, ecu())), "");
    EXPECT_EQ(instruction, "No default layout found for " + u(ecu().displayNameOrUnknown()));
}

// Inside an automation call nobody may be there to choose: neither dialog
// shows, the answer is the cancel's, and what would have asked is kept for
// the client.
TEST_F(LayoutFileBrowserTest, DuringAnAutomationCallNeitherChooserShowsAndItsTextIsKept) {
    using BrowserDriver = vorn::testing_support::ModalDriver<LayoutFileBrowser>;
    using TaskDriver = vorn::testing_support::ModalDriver<vorn::gui::wx::TaskDialog>;
    // The layout files to create and the text expected to be kept: the dialog's title for two
    // variants, its main instruction for none.
    struct Row {
        const char* what;
        std::vector<std::string> layouts;
        std::string kept;
    };
    const Row rows[] = {
        {"two variants", {factory + "/Race/Race.ECU1.01B10.ZolLayout", factory + "/Road/Road.ECU1.01B10.ZolLayout"},
         "Select default layout"},
        {"no layout", {}, "No default layout found for " + u(ecu().displayNameOrUnknown())},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Starts each row with an empty factory folder, so the second does not find the variants
        // of the first.
        std::filesystem::remove_all(factory);
        for (const std::string& path : row.layouts) layout(path);
        BrowserDriver noBrowser(unexpected<LayoutFileBrowser>("the selection dialog"));
        TaskDriver noTask(unexpected<vorn::gui::wx::TaskDialog>("the no-layout dialog"));
        // Marks the rest of this pass as an automation call and ends with it. The drivers above
        // fail the test if a dialog shows all the same.
        vorn::AutomationCallScope call(vorn::AutomationCallScope::MemberCall{});
        EXPECT_EQ(u(vorn::layouts::defaultLayoutFor(frame, ecu())), "");
        EXPECT_EQ(u(vorn::lastAutomationError()), row.kept);
        EXPECT_EQ(remembered(), "");
    }
    // The text is shared and returned by reference, so it is emptied here for the tests that
    // follow.
    vorn::lastAutomationError() = vorn::String();
}

// Started for automation, or driven by a client, nobody may be there either,
// inside a call or not (the layout loaded when a connect identifies the
// ECU): the no-layout question takes the empty layout and says so.
TEST_F(LayoutFileBrowserTest, InAnUnattendedRunOutsideAnyCallNeitherChooserShows) {
    using BrowserDriver = vorn::testing_support::ModalDriver<LayoutFileBrowser>;
    using TaskDriver = vorn::testing_support::ModalDriver<vorn::gui::wx::TaskDialog>;
    // Puts the check back in its destructor, so it is off again after each pass, even when an
    // ASSERT leaves the test early. The attended part at the end depends on that.
    struct Unattended {
        Unattended() { vorn::setUnattendedRun([] { return true; }); }
        ~Unattended() { vorn::setUnattendedRun(nullptr); }
    };
    const std::vector<std::vector<std::string>> rows = {
        {factory + "/Race/Race.ECU1.01B10.ZolLayout", factory + "/Road/Road.ECU1.01B10.ZolLayout"}, {}};
    for (const std::vector<std::string>& layouts : rows) {
        SCOPED_TRACE(layouts.size());
        std::filesystem::remove_all(factory);
        for (const std::string& path : layouts) layout(path);
        BrowserDriver noBrowser(unexpected<LayoutFileBrowser>("the selection dialog"));
        TaskDriver noTask(unexpected<vorn::gui::wx::TaskDialog>("the no-layout dialog"));
        Unattended unattended;
        // Makes sure no automation call is open, so it is the unattended run alone that keeps the
        // dialogs away.
        ASSERT_EQ(vorn::gui::wx::automationCallDepth(), 0);
        EXPECT_EQ(u(vorn::layouts::defaultLayoutFor(frame, ecu())), "");
        EXPECT_FALSE(vorn::lastAutomationError().empty());
    }
    vorn::lastAutomationError() = vorn::String();
    // Attended again: the question is asked.
    std::filesystem::remove_all(factory);
    // The result is empty whether the question was cancelled or not shown, so this flag is what
    // tells the two apart.
    bool asked = false;
    TaskDriver driver({[&](vorn::gui::wx::TaskDialog* d) {
        asked = true;
        d->EndModal(wxID_CANCEL);
    }});
    EXPECT_EQ(u(vorn::layouts::defaultLayoutFor(frame, ecu())), "");
    EXPECT_TRUE(asked);
}

}  // namespace
