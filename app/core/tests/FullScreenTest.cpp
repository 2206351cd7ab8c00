// Full-screen options in text and archives, the main frame in full screen
// with chosen options, and its tab buttons.
#include "app/core/App.h"
#include "app/core/AppMainFrame.h"
#include "app/core/FullScreenOptions.h"
#include "app/core/StatusBar.h"
#include "app/core/TabButtons.h"

#include "framework/core/ArchiveXml.h"
#include "framework/core/FsPath.h"
#include "framework/core/Settings.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/GtkCriticals.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/weakref.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
namespace fs = full_screen;

// Checks the full-screen option bits as text and in archives, the list of tab buttons, and a real
// main frame that uses both. The first three tests make no frame. The frame tests share a fixture
// that points the settings at a temporary folder before it builds the frame, and takes them away
// after the frame is gone. There, options go in through the frame's setters and come back as the
// visibility of its bars, and rows come back as actions in a menu and on the tool bar. The event
// loop has to run between steps for showing, painting and deletion to happen.
TEST(FullScreenOptions, TextFormBothWays) {
    EXPECT_EQ(fs::toText(fs::kDefaultOptions), String("StatusBar|MenuBar|DockedWindows"));
    // The number is pinned as well as the text because the binary archive stores the value itself.
    // 11 is 8 + 2 + 1: one bit for each of the three names, with bit 4 left out.
    EXPECT_EQ(fs::kDefaultOptions, 11u);
    struct Case {
        const char* text;
        uint32_t options;
    };
    // The order of names does not matter, as each one just adds its bit, and empty pieces between
    // bars add nothing. Blanks are forgiven around a name but not inside it, so "Status Bar" is an
    // unknown name and gives 0.
    const Case reads[] = {
        {"menubar| ToolBar |Junk", fs::MenuBar | fs::ToolBar},  // case, blanks and an unknown name
        {"", 0},
        {"|||", 0},
        {"DOCKEDWINDOWS|statusbar", fs::DockedWindows | fs::StatusBar},
        {"Status Bar", 0},
    };
    for (const Case& c : reads) EXPECT_EQ(fs::fromText(c.text), c.options) << c.text;
    EXPECT_EQ(fs::toText(0), String());
    // Bits without a name are not written.
    EXPECT_EQ(fs::toText(0x10 | fs::ToolBar), String("ToolBar"));
    // Values 0 to 15 are the combinations of the four lowest bits. The loop stops there because a
    // bit without a name is lost in the text: 0x10 | ToolBar would come back as plain ToolBar.
    for (uint32_t options = 0; options < 16; ++options) EXPECT_EQ(fs::fromText(fs::toText(options)), options);
}

TEST(FullScreenOptions, ArchivedAsNamesInTextAndAsTheValueInBinary) {
    uint32_t options = fs::kDefaultOptions;
    String xml;
    {
        vorn::ArchiveXml archive(vorn::Archive::Save);
        {
            // The element lives in its own scope so that it has ended before toString takes the
            // text.
            vorn::ArchiveElement root(archive, L"workspace");
            EXPECT_TRUE(fs::archiveOptions(archive, options));
        }
        archive.toString(xml, false);
    }
    EXPECT_NE(xml.find("StatusBar|MenuBar|DockedWindows"), String::npos) << xml;
    // Starts at 0, which differs from the default of 11, so a load that wrote nothing would fail
    // the comparison below.
    uint32_t read = 0;
    {
        vorn::ArchiveXml archive(vorn::Archive::Load);
        archive.fromString(xml);
        vorn::ArchiveElement root(archive, L"workspace");
        EXPECT_TRUE(fs::archiveOptions(archive, read));
    }
    EXPECT_EQ(read, fs::kDefaultOptions);

    // A file without the element leaves the options alone.
    {
        vorn::ArchiveXml archive(vorn::Archive::Load);
        archive.fromString("<workspace><layout/></workspace>");
        vorn::ArchiveElement root(archive, L"workspace");
        // Neither 0 nor the default, so a load that reset the value to either of them would be
        // noticed. The false result tells the caller that nothing was read.
        uint32_t kept = fs::ToolBar;
        EXPECT_FALSE(fs::archiveOptions(archive, kept));
        EXPECT_EQ(kept, uint32_t(fs::ToolBar));
    }

    std::stringstream bytes;
    {
        vorn::Archive archive(static_cast<std::ostream*>(&bytes), vorn::Archive::Save);
        uint32_t value = fs::MenuBar | fs::ToolBar;
        EXPECT_TRUE(fs::archiveOptions(archive, value));
    }
    // Four bytes are the bare uint32_t: no element name, length or text goes into the binary form.
    EXPECT_EQ(bytes.str().size(), 4u);
    {
        // The same stream can be read straight away, since a stringstream keeps its read position
        // apart from its write position and the former is still at the start.
        vorn::Archive archive(static_cast<std::istream*>(&bytes), vorn::Archive::Load);
        uint32_t value = 0;
        EXPECT_TRUE(fs::archiveOptions(archive, value));
        EXPECT_EQ(value, uint32_t(fs::MenuBar | fs::ToolBar));
    }
}

TEST(TabButtons, LabelsAndRows) {
    // The label is the file name up to its first dot, so "Engine.setup.tab" gives "Engine" and not
    // "Engine.setup". The folder is cut off first, or the dot in "/a.b/c.tab" would end the label
    // too early.
    struct Case {
        const char* path;
        const char* label;
    };
    for (const Case& c : {Case{"/work/tabs/Engine.setup.tab", "Engine"}, Case{"Plain", "Plain"},
                          Case{"/a.b/c.tab", "c"}, Case{"/x/Idle.tab", "Idle"}})
        EXPECT_EQ(tabButtonLabel(c.path), String(c.label)) << c.path;

    TabButtonList rows;
    // Inserting at -1 appends, so a.tab is row 0 and b.tab row 1. The index checks below depend on
    // that order.
    rows.insert(-1, TabButtonItem{"/t/a.tab", {}, {}});
    wxBitmap mark(16, 16);
    rows.insert(-1, TabButtonItem{"/t/b.tab", vorn::gui::wx::Icon(mark), {}});
    EXPECT_EQ(rows.text(rows.index(1, 2, vorn::rootIndex()), vorn::DisplayRole), String("/t/b.tab"));
    // The first column carries the row's icon for the traits renderer.
    ASSERT_TRUE(rows.column(0)->showIcon);
    const vorn::Variant icon = rows.data(rows.index(1, 0, vorn::rootIndex()), vorn::IconRole);
    ASSERT_EQ(icon.type(), vorn::Variant::Icon);
    EXPECT_EQ(icon.toIcon<vorn::gui::wx::Icon>().bitmap(100).GetWidth(), 16);
    // A row that was given no icon still answers with a value that converts to an Icon. Whether
    // there is a picture has to be asked with hasSource.
    EXPECT_FALSE(rows.data(rows.index(0, 0, vorn::rootIndex()), vorn::IconRole).toIcon<vorn::gui::wx::Icon>().hasSource());
    // Moving the first row up or the last row down changes nothing.
    EXPECT_FALSE(rows.moveRowsBy(vorn::ModelSelection(rows.index(0, 0, vorn::rootIndex())), -1));
    EXPECT_FALSE(rows.moveRowsBy(vorn::ModelSelection(rows.index(1, 0, vorn::rootIndex())), 1));
    EXPECT_EQ(rows.items[0].path, String("/t/a.tab"));
    // The last row goes up by one and changes places with the first. The two refused moves before
    // it must have left a.tab in front for this to prove anything.
    EXPECT_TRUE(rows.moveRowsBy(vorn::ModelSelection(rows.index(1, 0, vorn::rootIndex())), -1));
    EXPECT_EQ(rows.items[0].path, String("/t/b.tab"));
}

// Gives each test a new main frame with settings of its own. The settings are declared after the
// folder that holds their file, so they are destroyed before the folder is.
class MainFrameOptionsTest : public ::testing::Test {
protected:
    // The default path is set before the Settings object is made, and the settings are installed
    // before the frame is built. In another order the frame could start with settings from outside
    // the temporary folder.
    void SetUp() override {
        vorn::Settings::setDefaultPath(vorn::fromNativePath(m_folder.file("user_settings.xml")));
        m_settings = std::make_unique<vorn::Settings>();
        vorn::gui::wx::setAppSettings(m_settings.get());
        m_frame = new AppMainFrame(App::mainFrameContext());
    }
    // Destroy on a top-level window merely schedules its deletion, so the loop runs for a moment
    // while the settings are still installed. The global pointer is cleared here because
    // m_settings is freed soon after.
    void TearDown() override {
        if (m_frame) m_frame->Destroy();
        runLoopFor(20ms);
        vorn::gui::wx::setAppSettings(nullptr);
    }
    // Refresh marks the window as needing paint, Update paints it at once, and the loop gives the
    // desktop time to settle before the picture is taken. The name comes without an extension, and
    // missing parent folders are made.
    void screenshot(const char* name) {
        m_frame->Refresh();
        m_frame->Update();
        runLoopFor(100ms);
        wxBitmap shot;
        vorn::gui::wx::snapshotWindow(m_frame, shot, 24);
        wxFileName::Mkdir(CALVIX_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        EXPECT_TRUE(shot.SaveFile(wxString(CALVIX_SCREENSHOT_FOLDER) + "/" + name + ".png", wxBITMAP_TYPE_PNG));
    }

    vorn::testing_support::TempFolder m_folder;
    std::unique_ptr<vorn::Settings> m_settings;
    // Does not own the frame. It turns null when the window is deleted, which makes the check in
    // TearDown meaningful.
    wxWeakRef<AppMainFrame> m_frame;
};

TEST_F(MainFrameOptionsTest, FullScreenKeepsTheChosenBars) {
    // The frame's side columns are narrower than a scroll bar's least
    // length: none of their bars may reach GTK smaller than that.
    vorn::testing_support::GtkCriticalCount criticals;
    m_frame->Show();
    // Show returns before the window system has mapped the window, so the test waits for it.
    ASSERT_TRUE(runLoopUntil([&] { return m_frame->IsShownOnScreen(); }));
    EXPECT_EQ(m_frame->fullScreenOptions(), fs::kDefaultOptions);
    wxMenuBar* menuBar = m_frame->GetMenuBar();
    ASSERT_NE(menuBar, nullptr);

    m_frame->setFullScreenMode(true);
    EXPECT_TRUE(m_frame->isFullScreenMode());
    EXPECT_TRUE(m_frame->GetStatusBar()->IsShown());
    EXPECT_TRUE(menuBar->IsShown());
    screenshot("main-frame-full-screen-default");

    // Changing an option in full screen applies at once.
    m_frame->setFullScreenOption(fs::StatusBar, false);
    m_frame->setFullScreenOption(fs::MenuBar, false);
    EXPECT_TRUE(m_frame->isFullScreenMode());
    EXPECT_FALSE(m_frame->GetStatusBar()->IsShown());
    EXPECT_FALSE(menuBar->IsShown());
    // The default set less StatusBar and MenuBar leaves DockedWindows alone.
    EXPECT_EQ(m_frame->fullScreenOptions(), uint32_t(fs::DockedWindows));
    screenshot("main-frame-full-screen-bare");

    // Leaving shows everything again; options change nothing outside full
    // screen.
    m_frame->setFullScreenMode(false);
    EXPECT_FALSE(m_frame->isFullScreenMode());
    EXPECT_TRUE(m_frame->GetStatusBar()->IsShown());
    EXPECT_TRUE(menuBar->IsShown());
    // The status bar is already visible here, so the point is that setting its option does not put
    // the frame back into full screen.
    m_frame->setFullScreenOption(fs::StatusBar, true);
    EXPECT_FALSE(m_frame->isFullScreenMode());
    EXPECT_TRUE(m_frame->GetStatusBar()->IsShown());
    // Counting began before the frame was shown, so this covers the layouts of both modes.
    EXPECT_EQ(criticals.count(), 0);
}

TEST_F(MainFrameOptionsTest, TabButtonsAreRebuiltFromTheRowsAndOpenTheirFile) {
    ASSERT_NE(m_frame->statusBar(), nullptr);
    EXPECT_EQ(m_frame->GetStatusBar(), m_frame->statusBar());
    // Gets one entry per call of the loader, so its size counts the calls and an entry holds the
    // paths of one call.
    std::vector<std::vector<String>> opened;
    m_frame->setTabLoader([&](const std::vector<String>& paths) { opened.push_back(paths); });

    TabButtonList rows;
    rows.insert(-1, TabButtonItem{"/tabs/Engine.setup.tab", {}, {}});
    rows.insert(-1, TabButtonItem{"/tabs/Idle.tab", {}, {}});
    m_frame->rebuildTabButtons(rows);
    ASSERT_EQ(m_frame->tabButtonActions().size(), 2u);
    EXPECT_EQ(m_frame->tabButtonActions()[0]->label(), String("Engine"));
    EXPECT_EQ(m_frame->tabButtonActions()[1]->label(), String("Idle"));
    // In the Layout menu's "Layout File Buttons", after its own command.
    for (const auto& action : m_frame->tabButtonActions())
        EXPECT_NE(m_frame->tabButtonMenu()->FindItem(action->id()), nullptr);
    EXPECT_NE(m_frame->toolBar()->FindTool(m_frame->tabButtonActions()[0]->id()), nullptr) << "and on the tool bar";

    // The frame holds its main session from its construction on.
    ASSERT_NE(m_frame->session(), nullptr);
    vorn::gui::wx::ActionEventArgs args;
    // Triggering the second action must hand over the second row's path alone, as a list of one.
    m_frame->tabButtonActions()[1]->trigger(args);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::vector<String>{String("/tabs/Idle.tab")});

    // A rebuild replaces the previous buttons.
    rows.removeRow(0, vorn::rootIndex());
    // One row is left, Idle.tab. A rebuild that added to the old buttons would give three actions
    // here instead of one.
    m_frame->rebuildTabButtons(rows);
    ASSERT_EQ(m_frame->tabButtonActions().size(), 1u);
    EXPECT_EQ(m_frame->tabButtonActions()[0]->label(), String("Idle"));
    const size_t items = m_frame->tabButtonMenu()->GetMenuItemCount();
    // The count is unsigned, so an empty menu would make items - 1 wrap round to a huge position.
    ASSERT_GE(items, 1u);
    EXPECT_EQ(m_frame->tabButtonMenu()->FindItemByPosition(items - 1)->GetId(), m_frame->tabButtonActions()[0]->id());
    m_frame->rebuildTabButtons(TabButtonList());
    EXPECT_FALSE(m_frame->tabButtonMenu()->FindItemByPosition(m_frame->tabButtonMenu()->GetMenuItemCount() - 1)
                     ->IsSeparator())
        << "no separator is left without buttons";
}

}  // namespace
