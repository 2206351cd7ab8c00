// The main frame's menu bar and tool bar as the command table builds them,
// its layout files, the working layout each definition keeps and the
// workspace file of the side-docked windows.

#include "app/base/core/AutomationBoxes.h"
#include "app/base/layouts/DefaultLayouts.h"
#include "app/base/layouts/LayoutFileInfo.h"
#include "app/base/session/CalibrationTools.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/core/App.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/MeasurementRate.h"
#include "app/core/MenuVisibility.h"
#include "app/core/StartUpHooks.h"
#include "app/core/WizardLibrary.h"
#include "app/gui/docking/DockAutoHideStrip.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/docking/WorkspaceDockArea.h"
#include "app/gui/instruments/ViewCatalogues.h"
#include "app/gui/layouts/FileBrowserPanel.h"
#include "app/gui/layouts/LayoutFileBrowser.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/wizards/UserWizardEditor.h"
#include "app/gui/wizards/UserWizardUI.h"
#include "app/gui/wizards/model/UserWizardModel.h"
#include "app/gui/workspace/LayoutModel.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "app/gui/workspace/UndoHistoryPanel.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/testsupport/frame/FrameTestSettings.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/core/AppFolders.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/Files.h"
#include "framework/core/FsPath.h"
#include "framework/core/Paths.h"
#include "framework/core/Settings.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/files/FileGrids.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::ModalDriver;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
namespace gw = vorn::gui::wx;

// Reads in binary mode, so the bytes come back exactly as they are on disk. A file that cannot be
// opened gives an empty string instead of an error, and a later find() then returns npos.
std::string readFile(const String& path) {
    std::ifstream in(vorn::toFsPath(path), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test its own frame over a temporary folder, with application folders 1 and 4 pointed
// into it. The working layout starts in per-version mode, so workingLayoutPath() contains the
// version until a test switches that off.
class FrameLayouts : public ::testing::Test {
protected:
    void SetUp() override {
        // Held in an optional so that TearDown can end these settings at a chosen point, after the
        // frame is gone and the user settings are put back, and not just when the fixture's
        // members are destroyed.
        m_frameSettings.emplace(m_folder);
        vorn::setAppFolderOverride(1, vorn::fromNativePath(m_folder.file("appdata")));
        vorn::setAppFolderOverride(4, vorn::fromNativePath(m_folder.file("documents")));
        m_savedMode = appSettings().user.tabsSaveMode;
        appSettings().user.setWorkingLayoutPerVersion(true);
        appSettings().user.loadingOverlayEnabled = false;
        // Built after the settings and folder overrides, so that whatever the frame looks up while
        // it is constructed already lies in the temporary folder.
        m_frame = new AppMainFrame(App::mainFrameContext());
        m_frame->Show();
        // The finder reads m_defaultLayout when it is called, not when it is installed, so a test
        // can change the answer at any time. The count shows whether the search for a layout got
        // as far as asking for a default.
        m_frame->setDefaultLayoutFinder([this](const vorncom::EcuIdentity&) {
            ++m_defaultAsked;
            return m_defaultLayout;
        });
    }
    // The order matters: the frame goes first, then the user settings are restored, then the
    // temporary settings end and the folder overrides are lifted. The weak reference is null if a
    // test left no frame, so that case is skipped.
    void TearDown() override {
        if (m_frame) {
            // Clears the modified mark first, so that no unsaved change is pending while the frame
            // is taken down.
            m_frame->ecuMediator()->setModified(false);
            m_frame->Destroy();
        }
        // Destroy() on a top-level window only queues the deletion for idle time. Running the loop
        // lets the frame really go while the settings and folders it was built with are still in
        // place.
        runLoopFor(20ms);
        appSettings().user.tabsSaveMode = m_savedMode;
        appSettings().user.remove(String("working_layout_per_version"));
        appSettings().user.remove(String("switch_layout_notification"));
        m_frameSettings.reset();
        vorn::setAppFolderOverride(1, String());
        vorn::setAppFolderOverride(4, String());
    }
    // A calibration of a definition of that name and version, opened in the
    // frame.
    void openCalibration(const char* name, const char* version) {
        // The definition is kept in a member because tests go on using it after the calibration is
        // open, to update its identity, to create a second calibration or to hand it to the
        // definition opener.
        m_definition = new vorncom::Vyn();
        m_definition->setName(String(name));
        m_definition->setVersion(String(version));
        auto calibration = vorncom::Calibration::create(m_definition.get());
        ASSERT_TRUE(m_frame->ecuMediator()->setCal(
            String(), vorn::RefCountedGuardedPtr<vorncom::ICalibration>(calibration.get())));
        ASSERT_TRUE(area()->hasCalibration());
    }
    // Fetched from the frame at each call and not cached, so it gives the right panel after a
    // restart has replaced the frame.
    vorn::MainDocumentPanel* area() { return m_frame->documentArea(); }
    std::vector<String> tabTitles() {
        std::vector<String> titles;
        for (int i = 0; i < area()->tabCount(); ++i) titles.push_back(area()->tabTitle(area()->tabAt(i)));
        return titles;
    }
    // A layout file holding pages of those titles.
    String writeLayout(const char* name, std::vector<const char*> titles) {
        // Pages open at the time of the call are thrown away, both before writing, so that the
        // file holds just the given titles, and afterwards. A test therefore writes its layout
        // files before it adds the pages it wants to keep. The name may include a subfolder, such
        // as "crashed/backup.ZolLayout", which the test creates first.
        area()->clearTabs();
        for (const char* title : titles) area()->addWorkPage(String(title));
        const String path = vorn::fromNativePath(m_folder.file(name));
        EXPECT_TRUE(m_frame->saveLayout(path));
        area()->clearTabs();
        return path;
    }
    void trigger(gw::Action& action) {
        gw::ActionEventArgs event;
        action.trigger(event);
    }

    vorn::testing_support::TempFolder m_folder;
    std::optional<FrameTestSettings> m_frameSettings;
    // Turns null by itself when wxWidgets deletes the frame, which TearDown tests for and
    // restartFrame() waits for.
    wxWeakRef<AppMainFrame> m_frame;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> m_definition;
    String m_defaultLayout;
    int m_defaultAsked = 0;
    vorn::TabsSaveMode m_savedMode = vorn::TabsSaveAlwaysAsk;
};

// ---- menus and tool bar ----

std::vector<String> menuLabels(wxMenuBar* bar) {
    std::vector<String> labels;
    // GetMenuLabel keeps the mnemonic marker, so the result reads "&File" or "EC&U". Comparisons
    // with these labels have to spell the ampersand, unlike those with the item labels below.
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) labels.push_back(String(bar->GetMenuLabel(i)));
    return labels;
}

// Every menu and sub-menu: no separator first, last or twice in a row (the
// fixed part of Tables and Maps ends in one on purpose).
void expectCleanSeparators(wxMenu* menu, const String& path) {
    // Walks the menu by position and calls itself for each submenu with the label added to the
    // path. A top-level menu's path has no slash, so the exemption for "/Tables" and "/Maps"
    // applies to submenus alone.
    const size_t n = menu->GetMenuItemCount();
    for (size_t i = 0; i < n; ++i) {
        wxMenuItem* item = menu->FindItemByPosition(i);
        const String label(item->GetItemLabelText());
        if (item->IsSeparator()) {
            // Written as i + 1 == n because the positions are unsigned. The flag also excuses the
            // check for a leading separator: in a Tables menu holding nothing but its fixed
            // separator, i is 0 and n is 1, so the item is first and last at once.
            const bool keptEnd = i + 1 == n && (path.EndsWith("/Tables") || path.EndsWith("/Maps"));
            if (!keptEnd) {
                EXPECT_NE(i, 0u) << path << " starts with a separator";
            }
            if (!keptEnd) {
                EXPECT_NE(i + 1, n) << path << " ends with a separator";
            }
            // Looking one item back covers each neighbouring pair once: separators at 3 and 4 are
            // reported at 4. The first item has nothing before it.
            if (i > 0) {
                EXPECT_FALSE(menu->FindItemByPosition(i - 1)->IsSeparator()) << path << " doubled at " << i;
            }
        }
        if (wxMenu* sub = item->GetSubMenu()) expectCleanSeparators(sub, path + "/" + label);
    }
}

// The labels of a menu's items ("-" for a separator).
std::vector<String> itemLabels(wxMenu* menu) {
    std::vector<String> labels;
    // GetItemLabelText drops mnemonics and accelerators, so the expected lists hold the plain text
    // a user reads.
    for (wxMenuItem* item : menu->GetMenuItems())
        labels.push_back(item->IsSeparator() ? String("-") : String(item->GetItemLabelText()));
    return labels;
}

// Looks at the direct items only and takes the first match. A plain command with that label is
// passed over, so null means that there is no submenu of the name, and callers check for it before
// use.
wxMenu* subMenu(wxMenu* menu, const char* label) {
    for (wxMenuItem* item : menu->GetMenuItems())
        if (item->GetSubMenu() && item->GetItemLabelText() == label) return item->GetSubMenu();
    return nullptr;
}

TEST_F(FrameLayouts, TheMenuBarFollowsTheCommandTableInItsOrder) {
    wxMenuBar* bar = m_frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    // The labels are matched with their mnemonics, so a moved ampersand fails here just as a moved
    // menu does.
    const std::vector<String> order = {"&File", "&Edit",  "EC&U",   "&Telemetry", "&Logging", "&View",
                                       "&Wizards", "&Tools", "La&yout", "&Configure", "&Help"};
    const std::vector<String> labels = menuLabels(bar);
    // The menus shown keep the fixed order; those always there are there.
    size_t next = 0;
    // Both lists are walked together and next never goes back. With "&File" then "EC&U" shown,
    // next stays at 0 for the first and passes "&Edit" to stop at 2 for the second, so hidden
    // menus are allowed. A label that is unknown or comes too late runs next up to order.size(),
    // which the assertion catches.
    for (const String& label : labels) {
        while (next < order.size() && order[next] != label) ++next;
        ASSERT_LT(next, order.size()) << "out of order or unknown: " << label;
    }
    for (const char* always : {"&File", "&View", "&Configure", "&Help"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), String(always)), labels.end()) << always;
    // The others of the fixed menus show once they hold something to choose.
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        EXPECT_TRUE(MenuVisibility::holdsEntry(*bar->GetMenu(i))) << labels[i] << " is an empty box";
    for (const char* bound : {"&Edit", "EC&U", "&Tools", "La&yout"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), String(bound)), labels.end()) << bound << " has commands";
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) expectCleanSeparators(bar->GetMenu(i), labels[i]);

    // FindMenu ignores the mnemonic marker, so "ECU" finds the menu labelled "EC&U".
    wxMenu* ecu = bar->GetMenu(bar->FindMenu("ECU"));
    ASSERT_NE(ecu, nullptr);
    wxMenu* security = subMenu(ecu, "Security");
    ASSERT_NE(security, nullptr);
    EXPECT_EQ(itemLabels(security),
              (std::vector<String>{"Set Password...", "Clear Password...", "Reset Default Password"}));
    wxMenu* layout = bar->GetMenu(bar->FindMenu("Layout"));
    wxMenu* working = subMenu(layout, "Working Layout");
    ASSERT_NE(working, nullptr);
    EXPECT_EQ(itemLabels(working),
              (std::vector<String>{"Save Working Layout Now", "-", "Autosave: Ask If Changed", "Autosave: Always Save",
                                   "Autosave: Always Discard", "-", "Revert to Last Working Layout",
                                   "Delete Working Layout"}));
    // Without the encryption key the file menu goes from the state reset
    // straight to the separator before Exit.
    const std::vector<String> file = itemLabels(bar->GetMenu(0));
    // The checks below reach back to the fourth entry from the end, so a shorter menu has to stop
    // the test before the unsigned index wraps.
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(file.back(), "Exit");
    EXPECT_EQ(file[file.size() - 2], "-");
    EXPECT_EQ(file[file.size() - 3], "Reset Cal States to Unchanged");
    // The conversion tools come before it when they are there.
    EXPECT_EQ(file[file.size() - 4],
              calibrationTools(CalibrationTools::TemplateBuilder) ? "Build Conversion Template..." : "-");
    // The recent calibrations show while there are some to choose.
    ASSERT_NE(m_frame->recentCalibrationsMenu(), nullptr);
    // Comparing two truth values checks both directions: the entry is there when the recent menu
    // has something to choose, and absent when it has nothing.
    EXPECT_EQ(std::find(file.begin(), file.end(), String("Recent Calibrations")) != file.end(),
              MenuVisibility::holdsEntry(*m_frame->recentCalibrationsMenu()));
}

TEST_F(FrameLayouts, TheEnvironmentVariablesAddTheirEntriesOnlyWhenSet) {
    // The encryption commands need their key; the testing update check its address.
    for (const bool set : {false, true}) {
        SCOPED_TRACE(set);
        // Made anew in each round, and the variables are set before that round's frame is built.
        // The fixture's own frame was constructed earlier, so it cannot show what these variables
        // change.
        vorn::testing_support::ScopedEnvironment environment;
        if (set) {
            environment.set("QVV4_CAL_ENCRYPT_KEY", "0123456789abcdef");
            environment.set("QV_UPDATES_TESTING_URL", "https://example.invalid/u");
        } else {
            // Unset explicitly, because the machine running the test may define these variables
            // itself and the round without them would then see the entries.
            environment.unset("QVV4_CAL_ENCRYPT_KEY");
            environment.unset("QV_UPDATES_TESTING_URL");
        }
        wxWeakRef<AppMainFrame> frame = new AppMainFrame(App::mainFrameContext());
        AppActions& a = *frame->actions();
        wxMenuBar* bar = frame->GetMenuBar();
        const std::vector<String> file = itemLabels(bar->GetMenu(0));
        const bool encrypt = std::find(file.begin(), file.end(), String("Encrypt Cal...")) != file.end();
        // A set variable is not enough: the entry is expected only if the action also has an
        // owner. Without one the expected value is false in both rounds.
        EXPECT_EQ(encrypt, set && a.encryptCalibration.owner() != nullptr);
        const std::vector<String> help = itemLabels(bar->GetMenu(bar->GetMenuCount() - 1));
        gw::Action* test = a.findAction("actions/developer/checkForUpdateTest");
        // The entry is accepted under the fixed label or under the action's own label. findAction
        // may return null, so the pointer is tested before each use.
        const bool testing = std::find(help.begin(), help.end(), String("Check for Update (Test)")) != help.end() ||
                             (test && std::find(help.begin(), help.end(), String(test->plainLabel())) != help.end());
        EXPECT_EQ(testing, set && test && test->owner() != nullptr);
        for (size_t i = 0; i < bar->GetMenuCount(); ++i) expectCleanSeparators(bar->GetMenu(i), String("menu"));
        frame->Destroy();
        // The deletion is queued, so the loop runs here to let this round's frame go before its
        // environment ends and the next frame is built.
        runLoopFor(20ms);
    }
}

TEST_F(FrameLayouts, ToolBarGroupsAreSeparatedOnceAndTheRateButtonEndsIt) {
    gw::AuiToolBar* bar = m_frame->toolBar();
    ASSERT_NE(bar, nullptr);
    const size_t n = bar->GetToolCount();
    ASSERT_GT(n, 2u);
    // Starting with true acts like a separator in front of the bar, so one at index 0 fails in the
    // same way as two in a row.
    bool previousSeparator = true;
    for (size_t i = 0; i < n; ++i) {
        const bool separator = bar->FindToolByIndex(int(i))->GetKind() == wxITEM_SEPARATOR;
        EXPECT_FALSE(separator && previousSeparator) << "at " << i;
        previousSeparator = separator;
    }
    // The last tool carries the rate button's window, which also rules out a separator at the end,
    // a case the loop above does not look at.
    EXPECT_EQ(bar->FindToolByIndex(int(n) - 1)->GetWindow(), m_frame->measurementRateButton());
    AppActions& a = *m_frame->actions();
    EXPECT_NE(bar->FindTool(a.openCalibrationDropdown.id()), nullptr) << "the open drop-down";
    EXPECT_NE(bar->FindTool(a.switchLayout.id()), nullptr);
    EXPECT_EQ(bar->FindTool(a.openCalibration.id()), nullptr) << "the menu's command, not the tool bar's";
}

// ---- the working layout ----

TEST_F(FrameLayouts, WorkingLayoutPathsPerVersionAndPerType) {
    EXPECT_TRUE(m_frame->workingLayoutPath().empty()) << "no definition";
    EXPECT_FALSE(m_frame->loadTabs({vorn::fromNativePath(m_folder.file("none.ZolLayout"))}, true)) << "no calibration";
    // The blanks around the name are deliberate. The per-version path keeps them, giving "default.
    // WLTEST .1.02.ZolLayout", while the per-type path trims them and drops the version, giving
    // "default.WLTEST.ZolLayout".
    openCalibration(" WLTEST ", "1.02");
    const String perVersion = m_frame->workingLayoutPath();
    EXPECT_EQ(perVersion, vorn::joinPath(vorn::joinPath(vorn::appFolder(1, false), String("templates")),
                                         String("default. WLTEST .1.02.ZolLayout")));
    // The path is worked out from the setting at each call, so the switch shows at once without
    // opening the calibration again.
    appSettings().user.setWorkingLayoutPerVersion(false);
    const String perType = appSettings().user.workingLayoutsFolder();
    EXPECT_EQ(m_frame->workingLayoutPath(), vorn::joinPath(perType, String("default.WLTEST.ZolLayout")))
        << "the name trimmed, no version";
    // The argument takes the place of the layout extension, so the two files of one definition
    // share folder and base name. Deleting the working layout relies on finding both.
    EXPECT_EQ(m_frame->workingLayoutPath(String(".vtb")), vorn::joinPath(perType, String("default.WLTEST.vtb")));
}

TEST_F(FrameLayouts, TheWorkingLayoutComesFromTypeVersionDefaultOrTheBrowser) {
    openCalibration("WLTEST", "1.02");
    const String perVersion = m_frame->workingLayoutPath();
    const String versionFile = writeLayout("version.ZolLayout", {"Version Page"});
    const String defaultFile = writeLayout("default.ZolLayout", {"Default One", "Default Two"});
    const String typeFile = writeLayout("type.ZolLayout", {"Type Page"});
    // The per-type path can only be asked for in per-type mode, so the mode is switched for that
    // one call and put back. The three layouts were written under other names first and serve as
    // templates to copy from.
    appSettings().user.setWorkingLayoutPerVersion(false);
    const String perType = m_frame->workingLayoutPath();
    appSettings().user.setWorkingLayoutPerVersion(true);

    // One row per way of finding the layout. Each source file has its own page titles, so the tabs
    // tell which file was read, and defaultAsked tells whether the finder had to be called.
    struct Case {
        const char* what;
        bool perTypeMode;
        bool typeExists, versionExists;
        String defaultLayout;
        std::vector<String> expected;
        int defaultAsked;
    } cases[] = {
        {"per version", false, true, true, defaultFile, {"Version Page"}, 0},
        {"per type", true, true, true, defaultFile, {"Type Page"}, 0},
        {"per type missing: the per-version file", true, false, true, defaultFile, {"Version Page"}, 0},
        {"neither: the default layout", true, false, false, defaultFile, {"Default One", "Default Two"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are removed first, so that a row starts with just the files it names and
        // nothing left by the row before. Removing a file that is not there does no harm.
        wxRemoveFile(perType);
        wxRemoveFile(perVersion);
        if (c.typeExists) {
            ASSERT_TRUE(wxCopyFile(typeFile, perType));
        }
        if (c.versionExists) {
            ASSERT_TRUE(wxCopyFile(versionFile, perVersion));
        }
        appSettings().user.setWorkingLayoutPerVersion(!c.perTypeMode);
        m_defaultLayout = c.defaultLayout;
        m_defaultAsked = 0;
        // In the third row the mode is per type, but only the version file exists, so "Version
        // Page" opens and the finder is not called. In the fourth neither exists, so the finder is
        // asked once and its two pages open.
        EXPECT_TRUE(m_frame->loadWorkingLayoutForCurrentEcu());
        EXPECT_EQ(tabTitles(), c.expected);
        EXPECT_EQ(m_defaultAsked, c.defaultAsked);
        // Filling the tabs from a file does not count as a change by the user, so no question
        // about saving follows.
        EXPECT_FALSE(m_frame->layoutModified());
    }

    // No working layout and no default: the browser; "Use Empty Layout"
    // leaves one "Untitled" tab.
    wxRemoveFile(perType);
    wxRemoveFile(perVersion);
    m_defaultLayout = String();
    String title, cancelLabel;
    using Browser = ModalDriver<vorn::layouts::LayoutFileBrowser>;
    // The driver has to exist before the load, because the browser runs its own modal loop and the
    // call does not return until the dialog ends. Title and label are copied inside the step, as
    // the dialog may be gone by the time they are compared.
    Browser driver({[&](vorn::layouts::LayoutFileBrowser* b) {
        title = String(b->GetTitle());
        cancelLabel = String(b->FindWindow(wxID_CANCEL)->GetLabel());
        b->EndModal(wxID_CANCEL);
    }});
    EXPECT_TRUE(m_frame->loadWorkingLayoutForCurrentEcu());
    EXPECT_EQ(title, "Open Layout for WLTEST 1.02");
    EXPECT_EQ(cancelLabel, "Use Empty Layout");
    EXPECT_EQ(tabTitles(), (std::vector<String>{"Untitled"}));
}

TEST_F(FrameLayouts, TwoLayoutsAppendAndBecomeTheWorkingLayout) {
    openCalibration("WLTEST", "2");
    const String first = writeLayout("first.ZolLayout", {"One"});
    const String second = writeLayout("second.ZolLayout", {"Two", "Three"});
    // The pages are added in the order of the paths, and the first path becomes the current
    // layout. The combined result is also saved at once as the working layout, so it can be read
    // back without the two source files.
    ASSERT_TRUE(m_frame->loadTabs({first, second}, false));
    EXPECT_EQ(tabTitles(), (std::vector<String>{"One", "Two", "Three"}));
    EXPECT_EQ(m_frame->currentLayoutPath(), first);
    const String working = m_frame->workingLayoutPath();
    ASSERT_TRUE(vorn::fileExists(working)) << "saved as the working layout";
    // The session's record of the last working layout is compared only when the framework has
    // application settings at all.
    if (vorn::appSettings()) {
        EXPECT_EQ(m_frame->session()->lastWorkingLayout(), working);
    }
    area()->clearTabs();
    ASSERT_TRUE(m_frame->loadWorkingLayoutFile(working));
    EXPECT_EQ(tabTitles(), (std::vector<String>{"One", "Two", "Three"}));

    // Loading the working layout itself writes nothing.
    wxRemoveFile(first);
    const auto stamp = wxFileName(working).GetModificationTime();
    // File times may be kept in whole seconds. The wait of more than one second makes sure that a
    // rewrite would give a different stamp and could not pass unnoticed within the same second.
    runLoopFor(1100ms);
    ASSERT_TRUE(m_frame->loadTabs({working}, true));
    EXPECT_EQ(wxFileName(working).GetModificationTime(), stamp);
}

// Save Layout names the file after the ECU and its version, as the open
// browser's filter and name suffix expect: the layout just saved is listed
// by Open Layout, and its name alone finds it.
TEST_F(FrameLayouts, ASavedLayoutIsListedByOpenLayoutAndItsNameAloneFindsIt) {
    openCalibration("WLTEST", "2");
    // As a definition read from its file has it.
    m_definition->updateIdentity();
    area()->addWorkPage(String("Saved"));
    const String folder = vorn::fromNativePath(m_folder.file("layouts"));
    // With wxPATH_MKDIR_FULL missing parent folders are made too, and a folder that already exists
    // counts as success.
    ASSERT_TRUE(wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    using Browser = ModalDriver<vorn::layouts::LayoutFileBrowser>;
    {
        // The block ends this driver before the one for the open dialog is made, so each handles
        // just its own browser.
        Browser save({[&](vorn::layouts::LayoutFileBrowser* b) {
            b->fileBrowser()->setFolder(false, false, folder);
            // Only the bare name is typed. Saving adds the definition's name, its version and the
            // extension, so "Race" becomes "Race.WLTEST.2.ZolLayout".
            b->fileBrowser()->setName(String("Race"));
            b->EndModal(wxID_OK);
        }});
        ASSERT_TRUE(m_frame->saveLayoutAs());
    }
    const String saved = vorn::joinPath(folder, String("Race.WLTEST.2.ZolLayout"));
    // Gathered for the failure message: if the file has another name than expected, the message
    // shows what was written instead.
    std::string present;
    for (const auto& entry : std::filesystem::directory_iterator(vorn::toFsPath(folder))) present += entry.path().filename().string() + " ";
    ASSERT_TRUE(vorn::fileExists(saved)) << "the folder holds: " << present;

    int listed = 0;
    String typed;
    {
        // The work is split into steps because the file list may fill some time after the folder
        // is set. The second step repeats itself while the list has no rows, and only then does
        // the third type the name and read the path.
        Browser open({[&](vorn::layouts::LayoutFileBrowser* b) { b->fileBrowser()->setFolder(false, false, folder); },
                      [&](vorn::layouts::LayoutFileBrowser* b) {
                          listed = b->fileBrowser()->fileList()->model()->rowCount(vorn::invalidIndex());
                          if (listed == 0) Browser::stayOnThisStep();
                      },
                      [&](vorn::layouts::LayoutFileBrowser* b) {
                          b->fileBrowser()->setName(String("Race"));
                          typed = b->selectedPath();
                          // Cancelled on purpose: the test is about the path the name resolves to,
                          // which is already copied, so no layout needs to be loaded.
                          b->EndModal(wxID_CANCEL);
                      }});
        m_frame->openLayoutCommand(false);
    }
    EXPECT_EQ(listed, 1) << "the layouts folder lists the layout saved a moment ago";
    EXPECT_EQ(typed, saved) << "the name as saved finds the file";
}

TEST_F(FrameLayouts, ACurrentTabSaveCarriesNoFileNameOrNotes) {
    openCalibration("WLTEST", "2");
    area()->addWorkPage(String("Kept"));
    area()->addWorkPage(String("Current"));
    // Tab indexes start at 0, so this selects "Current". Choosing the second page shows that the
    // tab is saved by selection and not by position.
    area()->selectTabIndex(1);
    const String full = vorn::fromNativePath(m_folder.file("full.ZolLayout"));
    const String tab = vorn::fromNativePath(m_folder.file("tab.ZolLayout"));
    ASSERT_TRUE(m_frame->saveLayout(full));
    ASSERT_TRUE(m_frame->saveCurrentTab(tab));
    const std::string fullText = readFile(full), tabText = readFile(tab);
    // The names are searched without their closing bracket, so an element matches whether or not
    // it has attributes or content.
    for (const char* element : {"<qvversion", "<timestamp", "<identity", "<filename", "<notes"})
        EXPECT_NE(fullText.find(element), std::string::npos) << element;
    for (const char* element : {"<qvversion", "<timestamp", "<identity"})
        EXPECT_NE(tabText.find(element), std::string::npos) << element;
    for (const char* element : {"<filename", "<notes"}) EXPECT_EQ(tabText.find(element), std::string::npos) << element;
    EXPECT_NE(fullText.find("4.5.27.6042"), std::string::npos);
    area()->clearTabs();
    ASSERT_TRUE(m_frame->loadTabs({tab}, true));
    EXPECT_EQ(tabTitles(), (std::vector<String>{"Current"}));
}

TEST_F(FrameLayouts, AutoSaveModesDecideTheQuestionAndActAsRadioItems) {
    AppActions& a = *m_frame->actions();
    // The order follows the numeric values of the save mode, so the index in this array can be
    // compared directly with the stored setting.
    gw::Action* items[] = {&a.autoSaveLayoutAlwaysAsk, &a.autoSaveLayoutAlwaysSave, &a.autoSaveLayoutAlwaysDiscard};
    // The last 1 is a repeat. Choosing the item that is already checked has to leave it checked,
    // as a radio item does, where a plain check item would switch itself off.
    for (int mode : {2, 0, 1, 1}) {
        SCOPED_TRACE(mode);
        trigger(*items[mode]);
        EXPECT_EQ(int(appSettings().user.tabsSaveMode), mode);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(items[i]->isChecked(), i == mode) << i;
        // A second settings object read from disk shows that the choice was written at once and
        // does not live only in memory.
        UserSettings file(false);
        file.loadFromFile(vorn::Settings::defaultPath());
        EXPECT_EQ(int(file.tabsSaveMode), mode) << "saved";
    }

    openCalibration("WLTEST", "3");
    area()->addWorkPage(String("Changed"));
    const String working = m_frame->workingLayoutPath();
    // Marks the layout as changed, since an unchanged one would not bring up the matter of saving
    // at all.
    AppMainFrame::markLayoutModified();
    trigger(*items[2]);
    EXPECT_FALSE(m_frame->askSaveChangedTabs()) << "discard: never saved";
    EXPECT_FALSE(vorn::fileExists(working));
    trigger(*items[1]);
    EXPECT_TRUE(m_frame->askSaveChangedTabs()) << "always: saved without a question";
    EXPECT_TRUE(vorn::fileExists(working));
    EXPECT_FALSE(m_frame->layoutModified());
    trigger(*items[0]);
    // No driver stands ready for a dialog here. The save just before left nothing modified, so the
    // ask mode has to return without opening one.
    EXPECT_FALSE(m_frame->askSaveChangedTabs()) << "ask: nothing changed, nothing asked";
}

TEST_F(FrameLayouts, DeletingTheWorkingLayoutRemovesTheButtonsFileAndClosesTheCalibration) {
    openCalibration("WLTEST", "4");
    area()->addWorkPage(String("Page"));
    ASSERT_TRUE(m_frame->saveWorkingLayout());
    const String layout = m_frame->workingLayoutPath();
    const String buttons = m_frame->workingLayoutPath(String(".vtb"));
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // command looks for it.
    std::ofstream(vorn::toFsPath(buttons)) << "<buttons/>";
    // Must be in place before the command is triggered, because the confirmation is modal and the
    // call waits for its answer.
    ModalDriver<gw::CustomDialog> yes(ModalDriver<gw::CustomDialog>::clickId(wxID_YES));
    trigger(m_frame->actions()->deleteWorkingLayout);
    EXPECT_FALSE(vorn::fileExists(layout));
    EXPECT_FALSE(vorn::fileExists(buttons));
    // The mediator may return no ECU or one without a calibration; either counts as closed.
    vorncom::Ecu* ecu = m_frame->ecuMediator()->calibration();
    EXPECT_FALSE(ecu && ecu->calibration().get()) << "closed";
}

}  // namespace

// ---- crash recovery ----

TEST_F(FrameLayouts, RecoveringAfterACrashRestoresTheCalibrationAndLoadsTheLayoutBackupAsTheTabs) {
    openCalibration("RECOVER", "2");
    const String folder = vorn::fromNativePath(m_folder.file("crashed"));
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const String calibrationBackup = vorn::joinPath(folder, String("backup.ZolTune"));
    {
        // A second calibration of the same definition is saved as the backup, so the one open in
        // the frame never takes on the backup's file name.
        auto calibration = vorncom::Calibration::create(m_definition.get());
        ASSERT_EQ(calibration->save(calibrationBackup), vorncom::kCalibrationOk);
    }
    const String layoutBackup = writeLayout("crashed/backup.ZolLayout", {"Fuel", "Ignition"});
    // The path built from the native folder and the one built with joinPath have to agree, or
    // recovery would search a different place from the one the layout was written to.
    ASSERT_EQ(layoutBackup, vorn::joinPath(folder, String("backup.ZolLayout")));
    // The program starts again without a calibration; opening one brings a
    // page of its own, which the backup's pages replace.
    ASSERT_TRUE(m_frame->closeCalibrationSession(false));
    // Recovery starts from a file and needs the matching definition, so the opener hands back the
    // one the test made. It is a process-wide hook holding this fixture's address, which is why it
    // is emptied again right after the recovery.
    vorncom::setVynOpener([this](const vorncom::EcuIdentity&) { return m_definition; });
    area()->addWorkPage(String("Working"));

    ModalDriver<gw::CustomDialog> yes(ModalDriver<gw::CustomDialog>::clickId(wxID_YES));
    EXPECT_TRUE(m_frame->recoverBackups(folder));
    vorncom::setVynOpener({});

    vorncom::Ecu* ecu = m_frame->ecuMediator()->calibration();
    EXPECT_TRUE(ecu && ecu->calibration().get()) << "the calibration came back";
    EXPECT_EQ(m_frame->ecuMediator()->calibrationFileName(), String()) << "not the backup's name";
    // The backup's pages replace the "Working" page and are not appended to it, so exactly two
    // titles remain in their order.
    EXPECT_EQ(tabTitles(), (std::vector<String>{String("Fuel"), String("Ignition")}));
    // The backups are moved aside to the backup_copy names, so the contents survive while a later
    // start no longer finds files under the names it recovers from.
    EXPECT_FALSE(vorn::fileExists(calibrationBackup));
    EXPECT_FALSE(vorn::fileExists(layoutBackup));
    EXPECT_TRUE(vorn::fileExists(vorn::joinPath(folder, String("backup_copy.ZolTune"))));
    EXPECT_TRUE(vorn::fileExists(vorn::joinPath(folder, String("backup_copy.ZolLayout"))));
    EXPECT_TRUE(vorn::fileExists(m_frame->workingLayoutPath())) << "the recovered tabs are the working layout";
}

TEST_F(FrameLayouts, ACrashRecoveryAnsweredNoRestoresNothingAndLoadsNoTabs) {
    openCalibration("RECOVER", "2");
    const String folder = vorn::fromNativePath(m_folder.file("declined"));
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    {
        auto calibration = vorncom::Calibration::create(m_definition.get());
        ASSERT_EQ(calibration->save(vorn::joinPath(folder, String("backup.ZolTune"))), vorncom::kCalibrationOk);
    }
    writeLayout("declined/backup.ZolLayout", {"Lost"});
    ASSERT_TRUE(m_frame->closeCalibrationSession(false));
    ModalDriver<gw::CustomDialog> no(ModalDriver<gw::CustomDialog>::clickId(wxID_NO));
    // Declining returns false and opens nothing, yet the layout backup still gets its backup_copy
    // name, so the user's work stays on disk.
    EXPECT_FALSE(m_frame->recoverBackups(folder));
    vorncom::Ecu* ecu = m_frame->ecuMediator()->calibration();
    EXPECT_FALSE(ecu && ecu->calibration().get());
    for (const String& title : tabTitles()) EXPECT_NE(title, String("Lost"));
    EXPECT_TRUE(vorn::fileExists(vorn::joinPath(folder, String("backup_copy.ZolLayout"))));
}

// ---- the workspace file ----

namespace {

// Adds docking and restart helpers to the frame fixture. The user's workspace file lies in
// application folder 1, which SetUp redirects, so it is made and deleted in the temporary folder.
class FrameWorkspace : public FrameLayouts {
protected:
    String userWorkspace() { return vorn::joinPath(vorn::appFolder(1, false), String("workspace.xml")); }
    // The properties panel docked to the right of the documents.
    vorn::DockComponent* dockProperties() {
        // The position is given relative to the component that holds the documents, so the panel
        // ends up on their right whatever else is docked. The component is looked up again from
        // the panel at the end, and callers check the result for null.
        vorn::WorkspaceDockArea* dock = m_frame->dockArea();
        vorn::PropertiesPanel* panel = vorn::PropertiesPanel::instance(dock);
        vorn::RefCountedGuardedPtr<vorn::DockedWindow> docked(
            new vorn::DockedWindow(panel, String("Properties"), gw::Icon(), 0));
        EXPECT_TRUE(dock->dockComponent(docked.get(), vorn::DockRight, dock->findComponentOfWindow(area())));
        return dock->findComponentOfWindow(panel);
    }
    // Waits until the first frame is really deleted before making the next, so that panels with a
    // single instance, such as the properties panel, are gone with it. The new frame has no
    // default layout finder; a test that needs one after a restart installs it again.
    void restartFrame() {
        m_frame->ecuMediator()->setModified(false);
        m_frame->Destroy();
        ASSERT_TRUE(runLoopUntil([&] { return !m_frame; }));
        m_frame = new AppMainFrame(App::mainFrameContext());
        m_frame->Show();
    }
};

}  // namespace

TEST_F(FrameWorkspace, AnAutoHiddenPanelComesBackFromTheWorkspaceFileAfterARestart) {
    vorn::DockComponent* component = dockProperties();
    ASSERT_NE(component, nullptr);
    vorn::WorkspaceDockArea* dock = m_frame->dockArea();
    ASSERT_TRUE(dock->setAutoHide(component, true, false));
    ASSERT_EQ(component->state(), vorn::DockState::AutoHide);
    // Set before saving and different from a new frame's state, so finding the bit after the load
    // proves that it came from the file. It goes with the full-screen tool bar action, whose check
    // mark is compared at the end.
    m_frame->setFullScreenOption(0x04, true);
    {
        // Messages raised while this scope exists are collected as text, so an error while saving
        // can be checked as a string.
        vorn::AutomationCallScope quiet;
        m_frame->saveWorkspace();
        EXPECT_EQ(quiet.text(), "") << "saved without an error";
    }
    ASSERT_TRUE(vorn::fileExists(userWorkspace()));
    const std::string text = readFile(userWorkspace());
    for (const char* element : {"<workspace", "<layout", "<fullscreenopt", "<tool_windows", "<virtual_potbox"})
        EXPECT_NE(text.find(element), std::string::npos) << element;

    restartFrame();
    EXPECT_EQ(vorn::PropertiesPanel::existing(), nullptr) << "the panel went with the first frame";
    EXPECT_EQ(m_frame->fullScreenOptions() & 0x04, 0u);
    // A restart alone does not bring the panel back, as the null check above shows. Loading the
    // workspace makes it, docks it and hides it again.
    m_frame->loadWorkspace();
    vorn::PropertiesPanel* panel = vorn::PropertiesPanel::existing();
    ASSERT_NE(panel, nullptr) << "made again from the file";
    dock = m_frame->dockArea();
    vorn::DockComponent* again = dock->findComponentOfWindow(panel);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->state(), vorn::DockState::AutoHide);
    EXPECT_TRUE(dock->strip(vorn::DockRight)->contains(again)) << "on the right strip";
    EXPECT_TRUE(dock->findComponentOfWindow(area())) << "the documents stay in the workspace";
    EXPECT_EQ(area(), vorn::MainDocumentPanel::instance()) << "no second document area";
    EXPECT_NE(m_frame->fullScreenOptions() & 0x04, 0u);
    EXPECT_TRUE(m_frame->actions()->fullscreenToolBar.isChecked());
}

TEST_F(FrameWorkspace, TheLiveTrimFrameIsWrittenAndReopened) {
    bool open = true;
    int opened = 0;
    // The first hook is asked at the save whether the frame is open, the second is called at the
    // load if the file says so. With open true, saving and loading raise opened to 1; with open
    // false, the second round leaves it at 1.
    m_frame->setLiveTrimFrameHooks([&] { return open; }, [&] { ++opened; });
    m_frame->saveWorkspace();
    EXPECT_NE(readFile(userWorkspace()).find("<virtual_potbox"), std::string::npos);
    m_frame->loadWorkspace();
    EXPECT_EQ(opened, 1);
    open = false;
    m_frame->saveWorkspace();
    m_frame->loadWorkspace();
    EXPECT_EQ(opened, 1) << "closed at the save: not opened";
}

TEST_F(FrameWorkspace, AFileWithoutTheDockingLayoutOrThatCannotBeReadResetsTheWorkspace) {
    // The test writes the workspace file itself with a plain stream, which does not create
    // folders, so the folder has to exist first.
    wxFileName::Mkdir(vorn::appFolder(1, false), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // A side window the default workspace does not have.
    const auto dockHistory = [this] {
        vorn::WorkspaceDockArea* dock = m_frame->dockArea();
        auto* history = new vorn::UndoHistoryPanel(dock);
        vorn::RefCountedGuardedPtr<vorn::DockedWindow> docked(
            new vorn::DockedWindow(history, String("History"), gw::Icon(), 0));
        EXPECT_TRUE(dock->dockComponent(docked.get(), vorn::DockLeft, dock->findComponentOfWindow(area())));
        return wxWeakRef<vorn::UndoHistoryPanel>(history);
    };
    // The first content is valid XML without a layout element and resets the workspace silently.
    // The second breaks off inside a tag and is reported as well. In both cases the file is
    // deleted and the documents stay docked.
    struct Case {
        const char* name;
        const char* content;
        bool errorShown;
    } cases[] = {
        {"no layout", "<?xml version=\"1.0\"?><root><workspace><fullscreenopt>1</fullscreenopt></workspace></root>", false},
        {"not XML", "<workspace><layout", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Docked again for each case, as the reset in the case before has cleared it.
        wxWeakRef<vorn::UndoHistoryPanel> history = dockHistory();
        ASSERT_TRUE(history && m_frame->dockArea()->findComponentOfWindow(history.get()));
        std::ofstream(vorn::toFsPath(userWorkspace())) << c.content;
        vorn::AutomationCallScope automation;
        m_frame->loadWorkspace();
        EXPECT_FALSE(vorn::fileExists(userWorkspace())) << "the user's file is deleted";
        // Passes if the panel was deleted or merely undocked; what matters is that it no longer
        // has a place in the dock area.
        EXPECT_FALSE(history && m_frame->dockArea()->findComponentOfWindow(history.get()))
            << "the side windows were cleared";
        EXPECT_TRUE(m_frame->dockArea()->findComponentOfWindow(area())) << "the documents are docked again";
        EXPECT_EQ(automation.text().find("Could not load the workspace layout.") != std::string::npos, c.errorShown)
            << automation.text();
    }
}

namespace {

TEST_F(FrameLayouts, AnInstalledLayoutLoadedBecomesTheVariantItsEcuOpensWith) {
    openCalibration("WLTEST", "01B23");
    vorncom::EcuIdentity identity;
    identity.setName(String("WLTEST"));
    identity.setVersion(String("01B23"));
    // The stored identity has the same name and version as the one used for the folder lookup, so
    // the frame and the test refer to the same variant setting.
    m_definition->storeIdentity(identity);
    // A layout of the variant "Race" in the user's installed layouts.
    const String folder = vorn::joinPath(vorn::layouts::layoutFolders(identity).second, String("Race"));
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const String written = writeLayout("Race.WLTEST.01B23.ZolLayout", {"Dash"});
    const String installed = vorn::joinPath(folder, String("Race.WLTEST.01B23.ZolLayout"));
    // The copy has the same file name and content as the original, so only the folder can decide
    // whether the layout counts as installed.
    ASSERT_TRUE(wxCopyFile(written, installed, true));
    ASSERT_TRUE(vorn::layouts::LayoutFileInfo(installed).installed);
    EXPECT_TRUE(vorn::layouts::rememberedLayoutVariant(identity).empty());

    // The file outside the installed folders is loaded first. In the reverse order the variant
    // would already be remembered, and the check that it is not recorded would say nothing.
    ASSERT_TRUE(m_frame->loadTabs({written}, false));
    EXPECT_TRUE(vorn::layouts::rememberedLayoutVariant(identity).empty()) << "a file elsewhere is not recorded";
    EXPECT_EQ(m_frame->layoutFileName(), written) << "and names the layout";
    area()->clearTabs();
    ASSERT_TRUE(m_frame->loadTabs({installed}, false));
    EXPECT_EQ(vorn::layouts::rememberedLayoutVariant(identity), "Race");
    EXPECT_TRUE(m_frame->layoutFileName().empty()) << "an installed layout keeps no file name";
    // The setting is keyed by the name without the version, and other tests here use "WLTEST" too,
    // so it is removed again.
    appSettings().user.remove(String(vorn::layouts::kLayoutVariantKey) + "WLTEST");
}

TEST_F(FrameLayouts, TheCurrentTabTravelsAsTemplateTextAndBadTextIsReported) {
    openCalibration("WLTEST", "7");
    area()->addWorkPage(String("First"));
    area()->addWorkPage(String("Chosen"));
    area()->selectTabIndex(1);
    const String text = m_frame->currentTabAsTemplate();
    const std::string utf8 = text.ToStdString();
    for (const char* part : {"<template", "qvversion=\"4.5.27.6042\"", "timestamp=\"", "identity=\"", "Chosen"})
        EXPECT_NE(utf8.find(part), std::string::npos) << part;
    EXPECT_EQ(utf8.find("First"), std::string::npos) << "the current tab only";
    // The text is read back into the same workspace, so a second "Chosen" appears behind the two
    // existing pages and none is replaced.
    m_frame->readTabFromTemplate(text);
    EXPECT_EQ(tabTitles(), (std::vector<String>{"First", "Chosen", "Chosen"})) << "appended";

    // Collects the error message as text. After the wrong root element the count is still 3, so a
    // failed read leaves no half-made page behind.
    vorn::AutomationCallScope automation;
    m_frame->readTabFromTemplate(String("<notatemplate/>"));
    EXPECT_NE(automation.text().find("An error occurred whilst loading the tab:"), std::string::npos)
        << automation.text();
    EXPECT_EQ(area()->tabCount(), 3);
    area()->clearTabs();
    EXPECT_TRUE(m_frame->currentTabAsTemplate().empty()) << "no tab, no text";
}

}  // namespace

namespace {

// The menu's entries as "label" and "label(entries)" for submenus.
std::string menuText(wxMenu& menu) {
    // Builds one line by recursion and skips separators: a submenu "Engine" holding "Idle" gives
    // "Engine(Idle)". One substring search can then check both the entry and the submenu it lies
    // in.
    std::string out;
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator()) continue;
        if (!out.empty()) out += ' ';
        out += std::string(item->GetItemLabelText().utf8_str());
        if (wxMenu* sub = item->GetSubMenu()) out += "(" + menuText(*sub) + ")";
    }
    return out;
}

// Compares with the mnemonic included, so the title is passed as "&Wizards".
bool barShows(wxMenuBar* bar, const char* title) {
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        if (String(bar->GetMenuLabel(i)) == String(title)) return true;
    return false;
}

}  // namespace

TEST_F(FrameLayouts, TheLayoutFileCarriesTheWizardTreeAndTheWizardsMenuListsIt) {
    openCalibration("WZTEST", "1");
    vorn::UserWizardModel& wizards = m_frame->wizardLibrary().wizards();
    EXPECT_EQ(vorn::UserWizardModel::instance(), &wizards);
    EXPECT_EQ(userWizardCatalogue(), &m_frame->wizardLibrary());
    {
        // The archive is in load mode, so serialize() fills the model from the text here. The root
        // element has to be entered first, as the wizards element is looked for below it.
        vorn::ArchiveXmlDoc in(vorn::Archive::Load);
        in.fromUtf8("<t><wizards><wizard title=\"Top\" script_id=\"top\" show_in_menu=\"false\"/>"
                    "<folder name=\"Engine\"><wizard title=\"Idle\" script_id=\"idle\"/></folder></wizards></t>");
        ASSERT_TRUE(in.openChild(L"t"));
        wizards.serialize(in);
    }
    const String path = writeLayout("wizards.ZolLayout", {"Page"});
    const std::string text = readFile(path);
    // The positions of the notes, wizards and tabs elements are compared, which fixes their order
    // in the file and not just their presence.
    const auto at = text.find("<wizards>");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_LT(text.find("<notes"), at) << "after the notes";
    EXPECT_GT(text.find("<tabs"), at) << "before the pages";

    // Emptied before loading, so that a wizard found afterwards can only have come from the layout
    // file.
    wizards.clear();
    ASSERT_TRUE(m_frame->loadTabs({path}, true));
    ASSERT_TRUE(wizards.findWizard("idle"));
    EXPECT_EQ(wizards.findWizard("idle")->importedFrom, path) << "its scripts ask for the layout's trust";
    CatalogueEntry entry;
    ASSERT_TRUE(userWizardCatalogue()->findWizard("idle", entry));
    EXPECT_EQ(entry.label, String("Idle"));
    // "Top" stands before the folder in the XML, yet "idle" is listed first, because the entries
    // of folders come before those outside them.
    EXPECT_EQ(userWizardCatalogue()->topLevelIds(), (std::vector<std::string>{"idle", "top"}))
        << "folders are read first";
    // The hook may not be installed, so it is tested before the call and a missing one shows up as
    // a null tree.
    vorn::IWizardTree* tree = vorn::viewCreationHooks().wizardTree ? vorn::viewCreationHooks().wizardTree() : nullptr;
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->wizardTitle(String("idle")), String("Idle"));
    ASSERT_NE(m_frame->wizardsMenu(), nullptr);
    EXPECT_NE(menuText(*m_frame->wizardsMenu()).find("Engine(Idle)"), std::string::npos)
        << menuText(*m_frame->wizardsMenu());
    EXPECT_TRUE(barShows(m_frame->GetMenuBar(), "&Wizards")) << "a menu with a wizard to choose shows";

    // Running one opens its window on the main frame; replacing the
    // workspace closes it.
    ASSERT_TRUE(userWizardCatalogue()->runWizard("idle"));
    // Keeping this pointer lets the test read runDialog after the next layout has removed the
    // wizard from the model, when a lookup by id would find nothing.
    vorn::UserWizardPtr idle = wizards.findWizard("idle");
    auto* window = dynamic_cast<wxWindow*>(idle->runDialog.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetParent(), m_frame.get());

    // A layout without wizards leaves none, and the menu goes with them.
    area()->clearTabs();
    {
        // The inner block closes the stream, so the whole file is on disk before it is loaded.
        std::ofstream out(m_folder.file("plain.ZolLayout"));
        out << "<template><tabs/></template>";
    }
    ASSERT_TRUE(m_frame->loadTabs({vorn::fromNativePath(m_folder.file("plain.ZolLayout"))}, true));
    EXPECT_FALSE(wizards.findWizard("idle"));
    EXPECT_EQ(menuText(*m_frame->wizardsMenu()).find("Idle"), std::string::npos);
    // The window goes through the event loop and may outlive the load call for a moment, so the
    // test waits instead of checking once.
    EXPECT_TRUE(runLoopUntil([&] { return !idle->runDialog; })) << "the open wizard closed with its workspace";
}

// A wizard open in its editor is listed by the layout tree, and its Save
// stores the working layout, which then holds the edited page.
TEST_F(FrameLayouts, AWizardBeingEditedIsInTheLayoutTreeAndItsSaveStoresTheWorkingLayout) {
    openCalibration("WZEDIT", "1");
    area()->addWorkPage(String("Page"));
    vorn::UserWizardModel& wizards = m_frame->wizardLibrary().wizards();
    auto wizard = std::make_shared<vorn::UserWizard>();
    wizard->title = L"Tune";
    wizard->scriptId = "tune";
    vorn::UserWizardItem item;
    item.wizard = wizard;
    wizards.append(item);
    wizards.reset();
    // With this mode the wizard's save may store the working layout without a question, and no
    // dialog driver is needed. TearDown restores the earlier mode.
    appSettings().user.tabsSaveMode = vorn::TabsSaveAlwaysSave;
    const String working = m_frame->workingLayoutPath();
    ASSERT_FALSE(vorn::fileExists(working));

    wizard->edit();
    auto* dialog = dynamic_cast<vorn::UserWizardDialog*>(wizard->editDialog.get());
    ASSERT_NE(dialog, nullptr);
    // Kept by reference, so the open wizards can be asked for again after the dialog is closed.
    const vorn::LayoutModelHooks& hooks = vorn::layoutModelHooks();
    ASSERT_TRUE(hooks.openWizards);
    EXPECT_EQ(hooks.openWizards(), std::vector<vorn::ILayoutWizard*>{&dialog->ui().layoutEntry()});
    vorn::LayoutModel layout;
    layout.rebuild();
    vorn::LayoutModelNode* top = layout.topNode();
    ASSERT_NE(top, nullptr);
    ASSERT_GE(top->childCount(), 1);
    // The wizard is looked for at the last position because the open pages come before it.
    EXPECT_EQ(top->childNode(top->childCount() - 1)->title(), String(L"Wizard: Tune")) << "after the pages: a wizard without a text is named by its title";

    // Changes the page to recognisable values before saving, so the file shows that the edited
    // state was stored and not the one the wizard had when the editor opened.
    dialog->ui().editor()->setPageSize(640, 360);
    dialog->ui().editor()->save();
    ASSERT_TRUE(runLoopUntil([&] { return vorn::fileExists(working); })) << "stored as the saving rules say";
    const std::string text = readFile(working);
    EXPECT_NE(text.find("script_id=\"tune\""), std::string::npos) << text;
    // The closing quote is left out of the search, so a value written with decimals after 640
    // matches as well.
    EXPECT_NE(text.find("width_dp=\"640"), std::string::npos) << "with the edited page";
    dialog->Close(true);
    // Both have to follow the close: the wizard lets go of its dialog, and the layout tree's list
    // of open wizards becomes empty.
    ASSERT_TRUE(runLoopUntil([&] { return !wizard->editDialog && hooks.openWizards().empty(); }));
}

namespace {

// Unlike subMenu(), this returns the item itself, whether it is a command or a submenu, because
// the caller needs its id to send the menu event.
wxMenuItem* itemLabelled(wxMenu& menu, const char* label) {
    for (wxMenuItem* item : menu.GetMenuItems())
        if (std::string(item->GetItemLabelText().utf8_str()) == label) return item;
    return nullptr;
}

// Sends a real mouse click at screen coordinates, so the button has to be visible and enabled
// first. For a button at (100, 40) of size 80 by 20 the pointer goes to (140, 50).
void clickButton(wxWindow* button) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(runLoopUntil([button] { return button->IsShownOnScreen() && button->IsEnabled(); }));
    const wxRect rect = button->GetScreenRect();
    const wxPoint centre = rect.GetPosition() + wxSize(rect.width / 2, rect.height / 2);
    wxUIActionSimulator mouse;
    mouse.MouseMove(centre);
    // The pointer move may reach the application late, and a click sent too early would land at
    // the old position. After half a second the click is sent in any case.
    runLoopUntil([&] { return wxGetMousePosition() == centre; }, std::chrono::milliseconds(500));
    mouse.MouseClick();
}

}  // namespace

// The shown Wizards menu starts a wizard of the layout file in its own
// window over the main frame: its steps in the sidebar, walked with Next
// and Back, and Finish closing it.
TEST_F(FrameLayouts, ATwoStepWizardRunsFromTheWizardsMenuThroughItsWindow) {
    openCalibration("WZRUN", "1");
    vorn::UserWizardModel& wizards = m_frame->wizardLibrary().wizards();
    {
        vorn::ArchiveXmlDoc in(vorn::Archive::Load);
        // The two steps are chained by their ids: "warm" names "set" as next and "set" names
        // "warm" as prev. This is the path the Next and Back clicks follow below.
        in.fromUtf8("<t><wizards><folder name=\"Engine\"><wizard title=\"Idle\" script_id=\"idle\">"
                    "<steps length=\"2\"><item title=\"Warm up\" script_id=\"warm\" next=\"set\"/>"
                    "<item title=\"Set idle\" script_id=\"set\" prev=\"warm\"/></steps></wizard>"
                    "</folder></wizards></t>");
        ASSERT_TRUE(in.openChild(L"t"));
        wizards.serialize(in);
    }
    const String path = writeLayout("run.ZolLayout", {"Page"});
    wizards.clear();
    ASSERT_TRUE(m_frame->loadTabs({path}, true));
    ASSERT_TRUE(barShows(m_frame->GetMenuBar(), "&Wizards"));

    wxMenuItem* folder = itemLabelled(*m_frame->wizardsMenu(), "Engine");
    ASSERT_TRUE(folder && folder->GetSubMenu());
    wxMenuItem* item = itemLabelled(*folder->GetSubMenu(), "Idle");
    ASSERT_NE(item, nullptr);
    // The menu event is sent directly to the frame with the item's id, as if it had been chosen.
    // Opening the real menu could hold the test in the menu's own loop.
    wxCommandEvent choose(wxEVT_MENU, item->GetId());
    choose.SetEventObject(m_frame->GetMenuBar());
    m_frame->ProcessWindowEvent(choose);

    vorn::UserWizardPtr idle = wizards.findWizard("idle");
    ASSERT_TRUE(idle);
    auto* dialog = dynamic_cast<vorn::UserWizardDialog*>(idle->runDialog.get());
    ASSERT_NE(dialog, nullptr) << "the menu item opened the wizard";
    EXPECT_EQ(dialog->GetParent(), m_frame.get());
    // The later clicks use screen positions, which mean something only once the window is on the
    // screen.
    ASSERT_TRUE(runLoopUntil([&] { return dialog->IsShownOnScreen(); }));
    vorn::UserWizardUI& ui = dialog->ui();
    ASSERT_NE(ui.sidebarGrid(), nullptr);
    // Rows count from 0, so row 1 is the second step of the file.
    EXPECT_EQ(ui.sidebarGrid()->cellText(1, 0), String("Set idle"));
    ASSERT_TRUE(runLoopUntil([&] { return ui.currentStepId() == "warm"; }));

    clickButton(ui.nextButton());
    // The step and the selected sidebar row are awaited together, because the page could change
    // before the sidebar has followed.
    ASSERT_TRUE(runLoopUntil([&] { return ui.currentStepId() == "set" && ui.sidebarGrid()->currentRow() == 1; }));
    clickButton(ui.backButton());
    ASSERT_TRUE(runLoopUntil([&] { return ui.currentStepId() == "warm"; }));
    // Goes forward a second time so that Finish is pressed on the last step, after Back has been
    // shown to work.
    clickButton(ui.nextButton());
    ASSERT_TRUE(runLoopUntil([&] { return ui.currentStepId() == "set"; }));
    clickButton(ui.finishButton());
    EXPECT_TRUE(runLoopUntil([&] { return !idle->runDialog; })) << "Finish closed the window";
    // The list of running wizards has to empty as well, so that no entry for the closed window
    // stays behind.
    EXPECT_TRUE(vorn::UserWizardUI::openRunners().empty());
}
