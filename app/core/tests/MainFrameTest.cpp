/*
 * Drives the application's main window through a real GUI event loop and checks what a user or an
 * automation client would notice. A global environment starts the toolkit once, and the fixture
 * then gives each of its tests a temporary folder, a settings store inside it and a weak reference
 * to the frame under test. Most of the work happens in idle time or in posted events, so the tests
 * act, let the loop run until a condition holds, and then compare. Tests that change process-wide
 * state, such as the user settings, hooks or the definition opener, put it back at their end,
 * because later tests run in the same process.
 */
#include "app/base/core/AutomationBoxes.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/settings/ColourSettings.h"
#include "app/base/settings/PortSettings.h"
#include "app/base/settings/UserSettings.h"
#include "app/core/App.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/StartUpHooks.h"
#include "app/core/StatusBar.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/workspace/AppView.h"
#include "framework/core/FsPath.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/SmartColour.h"
#include "framework/gui/grids/ScrollBar.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/TaskDialog.h"

#include "app/gui/docking/WorkspaceDockArea.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/ZolButtonSidebar.h"
#include "ecu/operations/InstallationExceptions.h"
#include "ecu/session/DefinitionIdentity.h"
#include "framework/core/Settings.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/GuiTestGuards.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"

#include "app/gui/layouts/QvPackage.h"

#include <gtest/gtest.h>

#include <fstream>

#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/init.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>
#include <wx/filename.h>
#include <wx/image.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

// GTK and its libraries keep allocations until exit that the leak checker
// reports; the sanitizer builds check these tests for everything else.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using vorn::String;
using vorn::Variant;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
using vorn::testing_support::TempFolder;

// Googletest calls SetUp once before the first test and TearDown once after the last, so all the
// tests here share one toolkit and one application object.
class GuiEnvironment : public testing::Environment {
public:
    void SetUp() override {
        // The assertion is fatal: without a display SetUp returns here, the guards are not
        // installed, and the streamed hint tells how to run the tests.
        ASSERT_TRUE(vorn::testing_support::startGuiToolkit("app_core_tests", [] { return new vorn::gui::wx::App; }))
            << "no display: run under xvfb-run";
        vorn::testing_support::installGuiTestGuards();
    }
    void TearDown() override { wxEntryCleanup(); }
};

// Googletest must know the environment before the tests are run, so it is registered while this
// namespace-scope variable is initialised. Googletest owns and deletes the object; the pointer
// exists only to make that call happen.
[[maybe_unused]] testing::Environment* const g_gui = testing::AddGlobalTestEnvironment(new GuiEnvironment);

// Gives each test its own folder and settings store. A test builds the frame itself, because some
// must write a stored geometry or connect a listener before the constructor runs.
class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A function-local static is initialised once per process, so the resources load for the
        // first test of this fixture and are reused by the rest. The toolkit is already running by
        // then, since the environment's SetUp comes before every test.
        static const bool loaded = [] {
            loadStartUpResources();
            return true;
        }();
        (void)loaded;
        // The folder is new for each test, so the path has to be set again each time, before the
        // store below is constructed.
        vorn::Settings::setDefaultPath(vorn::fromNativePath(m_folder.file("user_settings.xml")));
        // The program's own kind of store, which holds the frame's place.
        m_settings = std::make_unique<UserSettings>(true);
        m_settings->setSaveEnabled(true);
        // Only a raw pointer is handed over; m_settings stays the owner. TearDown therefore passes
        // nullptr before the fixture's members are destroyed.
        vorn::gui::wx::setAppSettings(m_settings.get());
    }
    void TearDown() override {
        // The weak reference is already null when a test has closed the frame itself. Otherwise
        // Destroy only schedules the deletion of a top-level window, and the short loop run below
        // lets it happen while the settings are still registered.
        if (m_frame) m_frame->Destroy();
        runLoopFor(std::chrono::milliseconds(20));
        vorn::gui::wx::setAppSettings(nullptr);
    }
    // The main window's place as a previous run left it in the file.
    void storeFrame(const wxRect& rect, bool maximized) {
        // A separate store object writes the file, so m_settings itself is not changed. An
        // existing file is read first, so that saving keeps its other values and replaces only the
        // geometry. Call this before constructing the frame that is to pick the values up.
        UserSettings file(true);
        if (wxFileExists(m_settings->filePath())) file.loadFromFile(m_settings->filePath());
        file.frameX = rect.x;
        file.frameY = rect.y;
        file.frameWidth = rect.width;
        file.frameHeight = rect.height;
        file.frameMaximized = maximized;
        // Display 0 is also the one whose client area the geometry test uses for its expected
        // position.
        file.displayIndex = 0;
        file.saveToFile(m_settings->filePath());
    }

    // Members are destroyed in reverse order, so the folder outlives the settings store whose file
    // lies in it.
    TempFolder m_folder;
    std::unique_ptr<vorn::Settings> m_settings;
    // The toolkit deletes the frame, not the fixture. The reference turns null at that moment,
    // which is why tests wait for !m_frame to learn that a close has completed.
    wxWeakRef<AppMainFrame> m_frame;
};

TEST_F(MainFrameTest, TitleFileMenuAndStatusBarOfAFrameWithoutCalibration) {
    m_frame = new AppMainFrame(App::mainFrameContext());
    EXPECT_EQ(AppMainFrame::instance(), m_frame.get());
    EXPECT_EQ(m_frame->GetTitle(), "Calvix 4.5.27");
    EXPECT_EQ(m_frame->GetName(), "AppMainFrame");
    ASSERT_NE(m_frame->GetStatusBar(), nullptr);
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(0), "Ready");
    // The setter is static and takes no frame, so the next check also shows that it finds the one
    // live instance and writes to its first status field.
    AppMainFrame::setMainStatusText(String("Connected"));
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(0), "Connected");
    wxMenuBar* bar = m_frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetMenuLabel(0), "&File");
    wxMenu* file = bar->GetMenu(0);
    ASSERT_GT(file->GetMenuItemCount(), 0u);
    // Positions count from zero, so a menu of five entries has its last at position 4. The count
    // is asserted to be above zero first, as the unsigned subtraction would otherwise wrap.
    wxMenuItem* last = file->FindItemByPosition(file->GetMenuItemCount() - 1);
    EXPECT_EQ(last->GetItemLabel(), "E&xit");
    EXPECT_EQ(last->GetId(), m_frame->exitAction().id()) << "the entry is the Exit command's";
    EXPECT_EQ(m_frame->exitAction().helpId(), "actions/exit");
    EXPECT_GE(m_frame->GetMinSize().x, 200);
}

TEST_F(MainFrameTest, APortChosenInThePreferencesTurnsTheSimulatorCommandOnAtOnce) {
    UserSettings& user = appSettings().user;
    // These settings are process-wide and are not the fixture's m_settings, so the port kind found
    // here is put back at the end of the test.
    const int before = vorn::portSetting(user, vorn::port_keys::kSelectedType);
    // Set before the frame is built, so that the command's first state comes from "no port" and
    // not from what an earlier test or the defaults left.
    vorn::setPortSetting(user, vorn::port_keys::kSelectedType, int(vorn::PortKindNone));
    m_frame = new AppMainFrame(App::mainFrameContext());
    vorn::gui::wx::Action* simulator = m_frame->actions()->findAction("actions/ecuSimulator");
    ASSERT_NE(simulator, nullptr);
    EXPECT_FALSE(simulator->isEnabled()) << "no port chosen";
    // The preferences announce their change to the whole window tree.
    vorn::setPortSetting(user, vorn::port_keys::kSelectedType, int(vorn::PortKindSimulator));
    // Storing the value is followed by an explicit broadcast, starting at the frame; the check
    // after it needs no loop run, so the command must be updated within this call.
    vorn::gui::wx::SettingsChangedEvent::broadcast(m_frame);
    EXPECT_TRUE(simulator->isEnabled()) << "the simulator's port";
    vorn::setPortSetting(user, vorn::port_keys::kSelectedType, int(vorn::PortKindNone));
    vorn::gui::wx::SettingsChangedEvent::broadcast(m_frame);
    EXPECT_FALSE(simulator->isEnabled());
    vorn::setPortSetting(user, vorn::port_keys::kSelectedType, before);
}

TEST_F(MainFrameTest, TheWorkspaceFillsTheFrameWithTheDocumentAreaAndItsSidebar) {
    m_frame = new AppMainFrame(App::mainFrameContext());
    vorn::WorkspaceDockArea* area = m_frame->dockArea();
    ASSERT_NE(area, nullptr);
    vorn::MainDocumentPanel* documents = m_frame->documentArea();
    ASSERT_NE(documents, nullptr);
    EXPECT_EQ(vorn::MainDocumentPanel::instance(), documents);
    EXPECT_TRUE(area->IsDescendant(documents)) << "docked in the workspace";
    // The cast turns the sidebar pointer into the type the document panel returns, so that the
    // comparison is between pointers of one type.
    EXPECT_EQ(documents->buttonSidebar(), static_cast<vorn::WorkPage*>(m_frame->buttonSidebar()));
    EXPECT_NE(m_frame->buttonSidebar(), nullptr);
    EXPECT_EQ(documents->tabCount(), 0) << "no tabs without a calibration";
    m_frame->Show();
    // Sizes mean little until the window is on screen and laid out, so the geometry below is read
    // only after this wait.
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return area->IsShownOnScreen(); }));
    const wxSize client = m_frame->GetClientSize();
    // A missing tool bar counts as height 0, so the next expectation reports it instead of a null
    // pointer being followed. With a client area of 800 x 600 and a bar 40 high, the workspace
    // must be 800 x 560 and start at y = 40.
    const int toolBarHeight = m_frame->toolBar() ? m_frame->toolBar()->GetSize().y : 0;
    EXPECT_GT(toolBarHeight, 0) << "the tool bar above it";
    EXPECT_EQ(area->GetSize(), wxSize(client.x, client.y - toolBarHeight)) << "the workspace fills the rest";
    EXPECT_EQ(area->GetPosition().y, toolBarHeight);
    // A new session keeps the one document area.
    m_frame->newSession();
    EXPECT_EQ(m_frame->documentArea(), documents);
}

// The first window's side bar is as wide as its widest button: with every
// button in sight across, it shows no horizontal scroll bar.
TEST_F(MainFrameTest, TheSidebarShowsNoHorizontalScrollBarWhenEveryButtonFits) {
    m_frame = new AppMainFrame(App::mainFrameContext());
    vorn::ZolButtonSidebar* sidebar = m_frame->buttonSidebar();
    ASSERT_NE(sidebar, nullptr);
    // The same frame is resized for the second round, so the sidebar must also cope with a change
    // from a large window to a narrower and lower one.
    for (const wxSize size : {wxSize(1400, 1000), wxSize(1000, 500)}) {
        SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
        m_frame->SetSize(size);
        m_frame->Show();
        // Waiting for a rebuild and for at least one button matters: an empty sidebar has nothing
        // to scroll and would pass the checks below without testing them.
        ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] {
            return sidebar->IsShownOnScreen() && sidebar->rebuildCount() > 0 && !sidebar->currentButtons().empty();
        }));
        // A scroll bar that was never created gives a null pointer, which counts as not showing.
        const auto barShows = [sidebar] {
            wxWindow* bar = sidebar->scrollBar(wxHORIZONTAL);
            return bar && bar->IsShownOnScreen();
        };
        // Layouts and size events have run once the frame's idle time came.
        vorn::testing_support::runLoopUntil([&] { return !barShows(); }, std::chrono::seconds(5));
        // A virtual width no larger than the client width leaves nothing to scroll sideways. This
        // checks the cause, while the expectation after it checks the visible bar.
        EXPECT_LE(sidebar->GetVirtualSize().x, sidebar->GetClientSize().x)
            << "client " << sidebar->GetClientSize().x << " x " << sidebar->GetClientSize().y << ", virtual "
            << sidebar->GetVirtualSize().x << " x " << sidebar->GetVirtualSize().y;
        EXPECT_FALSE(barShows());
    }
}

TEST_F(MainFrameTest, AnIdentityWithoutAnInstalledDefinitionAsksTheUserOverTheFrame) {
    m_frame = new AppMainFrame(App::mainFrameContext());
    App::installDefinitionOpener();
    const auto identity = vorncom::EcuIdentity::fromNameAndVersion(String("NOSUCH"), String("1.00"));
    wxWindow* parent = nullptr;
    {
        // The driver must exist before openVyn is called, because a modal dialog blocks its
        // caller. From inside the dialog's own loop the callback notes the parent and ends it with
        // Cancel, which openVyn then reports as the cancelled exception.
        vorn::testing_support::ModalDriver<vorn::gui::wx::TaskDialog> driver({[&](vorn::gui::wx::TaskDialog* d) {
            parent = d->GetParent();
            d->EndModal(wxID_CANCEL);
        }});
        EXPECT_THROW(vorncom::openVyn(identity), vorncom::EcuInstallationCancelledException);
    }
    EXPECT_EQ(parent, m_frame.get()) << "the prompt stands over the main frame";
    // The opener is process-wide, so an empty one replaces it and later tests do not inherit the
    // one installed above.
    vorncom::setVynOpener({});
}

TEST_F(MainFrameTest, APackageFileOpensInThePackageWindowsWithTheFramesDefinition) {
    m_frame = new AppMainFrame(App::mainFrameContext());
    // Without a definition the package sees no identity.
    ASSERT_TRUE(vorn::layouts::packageHooks().openDefinitionIdentity);
    EXPECT_TRUE(vorn::layouts::packageHooks().openDefinitionIdentity().empty());
    const std::string notAPackage = m_folder.file("broken.CalvixPkg");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before openPackage reads it.
    std::ofstream(notAPackage) << "not a zip archive";
    // While this scope is alive the message of the failed opening is collected in it, so the test
    // can compare the text and does not stop at a box.
    vorn::AutomationCallScope boxes;
    m_frame->openPackage(vorn::fromNativePath(notAPackage));
    EXPECT_EQ(boxes.text(), "Couldn't open package: " + notAPackage);
}

TEST_F(MainFrameTest, TheViewsHearEverySessionTheFrameMakes) {
    // Connected before the frame is built, because the first session is made during construction;
    // a later listener would miss it and the count of one would fail.
    std::vector<Session*> heard;
    vorn::SignalConnection listening =
        vorn::viewSessionSignal().connect([&heard](Session* session) { heard.push_back(session); });
    m_frame = new AppMainFrame(App::mainFrameContext());
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard.back(), m_frame->session());
    m_frame->newSession();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard.back(), m_frame->session());
    // The slot writes to a local vector by reference, while the frame lives on until TearDown.
    // Cutting the connection here keeps a later signal from reaching a vector that is gone.
    listening.disconnect();
}

// A floating window of the frame (the PC-logging frame is one) shows models
// of the frame's session: it closes while the session is still there.
TEST_F(MainFrameTest, FloatingWindowsCloseBeforeTheSessionTheyShowGoes) {
    // Records at its own destruction whether the session still exists. The guarded pointer reads
    // as null once its session is deleted, so the order of the two deletions shows in one flag.
    // The flag is a reference because it must outlive the window.
    struct Floating : wxFrame {
        Floating(wxWindow* parent, Session* shown, bool& sessionAtClose)
            : wxFrame(parent, wxID_ANY, "floating"), session(shown), atClose(sessionAtClose) {}
        ~Floating() override { atClose = session.get() != nullptr; }
        vorn::GuardedPtr<Session> session;
        bool& atClose;
    };
    m_frame = new AppMainFrame(App::mainFrameContext());
    ASSERT_NE(m_frame->session(), nullptr);
    bool sessionAtClose = false;
    // The parent frame owns the child window and destroys it, so no pointer is kept. The flag
    // starts as false and can become true only if the destructor runs with the session still
    // present.
    new Floating(m_frame, m_frame->session(), sessionAtClose);
    m_frame->Destroy();
    // Destroy has only scheduled the deletion. Waiting also keeps the local flag alive until the
    // floating window has written to it.
    ASSERT_TRUE(runLoopUntil([&] { return !m_frame; }));
    EXPECT_TRUE(sessionAtClose);
}

TEST_F(MainFrameTest, FileExitClosesTheFrameAndSavesItsGeometry) {
    // Stores a rectangle that differs from the one set below, so finding 30, 40, 700, 500 in the
    // file at the end proves that the exit saved it.
    storeFrame(wxRect(10, 20, 800, 600), false);
    m_frame = new AppMainFrame(App::mainFrameContext());
    m_frame->SetSize(wxRect(30, 40, 700, 500));
    m_frame->Show();
    m_frame->Raise();
    m_frame->SetFocus();
    // The window manager applies position and size in its own time. The keystrokes must wait for
    // that, or the exit could save a geometry that is still on its way.
    ASSERT_TRUE(runLoopUntil([&] { return m_frame->IsShownOnScreen() && m_frame->GetRect() == wxRect(30, 40, 700, 500); }));
    runLoopFor(std::chrono::milliseconds(200));
    wxUIActionSimulator simulator;
    // Real key events go to the focused window, hence the Raise and SetFocus above. Alt+F opens
    // the File menu, the pause gives it time to appear, and x picks the entry by the mnemonic in
    // "E&xit".
    simulator.Char('f', wxMOD_ALT);
    runLoopFor(std::chrono::milliseconds(300));
    simulator.Char('x');
    EXPECT_TRUE(runLoopUntil([&] { return !m_frame; }, std::chrono::seconds(30))) << "File, Exit did not close the frame";
    EXPECT_EQ(AppMainFrame::instance(), nullptr);
    // A fresh store reads the file, so the comparison covers what was written to disk and not
    // values still held in memory.
    UserSettings saved(true);
    saved.loadFromFile(m_settings->filePath());
    EXPECT_EQ(wxRect(saved.frameX, saved.frameY, saved.frameWidth, saved.frameHeight), wxRect(30, 40, 700, 500));
    EXPECT_FALSE(saved.frameMaximized);
}

TEST_F(MainFrameTest, StoredGeometryIsRestoredAndKeptOnItsDisplay) {
    // The client area leaves out desktop panels, so its top left corner need not be (0, 0).
    const wxRect area = wxDisplay(0u).GetClientArea();
    // An expectedPos of wxDefaultPosition means that the position is not checked, because the
    // window manager is free to choose it. The second row stores x from -500 to -200, wholly off
    // the display: the frame must move to the area's corner and keep its 300 x 250 size.
    struct Case {
        wxRect stored;
        wxPoint expectedPos;
        wxSize expectedSize;
    };
    const Case cases[] = {
        {wxRect(30, 40, 640, 480), wxPoint(30, 40), wxSize(640, 480)},
        {wxRect(-500, -500, 300, 250), area.GetTopLeft(), wxSize(300, 250)},
        // No size stored yet: the frame keeps its own.
        {wxRect(30, 40, -1, -1), wxDefaultPosition, wxSize(800, 600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.x);
        storeFrame(c.stored, false);
        m_frame = new AppMainFrame(App::mainFrameContext());
        if (c.expectedPos != wxDefaultPosition) {
            EXPECT_EQ(m_frame->GetPosition(), c.expectedPos);
        }
        EXPECT_EQ(m_frame->GetSize(), c.expectedSize);
        // Each round needs a newly built frame, as the stored place is applied on construction.
        // The old one is deleted in the loop run below before the next is made.
        m_frame->Destroy();
        runLoopFor(std::chrono::milliseconds(20));
    }
}

}  // namespace

namespace {

// An exception that is not a std::exception leaves the event loop instead of
// being shown; the program's application object then ends the process.
TEST(MainLoopException, AnExceptionOfAnotherKindLeavesTheEventLoop) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "throws");
    frame->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { throw 42; });
    // QueueEvent takes ownership of the event and returns at once. The handler therefore throws
    // inside the event loop below and not here, which is the path under test.
    frame->GetEventHandler()->QueueEvent(new wxCommandEvent(wxEVT_BUTTON));
    // The handler throws 42, so the type that must come out of the loop is int.
    EXPECT_THROW(runLoopFor(std::chrono::milliseconds(200)), int);
    frame->Destroy();
    runLoopFor(std::chrono::milliseconds(10));
}

}  // namespace

namespace {

// Reading the user settings tells every window of the top window's tree,
// the deepest included, once at the end of the read.
TEST(UserSettingsStartUp, AReadTellsAWindowThreeLevelsDeepOnce) {
    TempFolder home;
    vorn::testing_support::ScopedEnvironment env;
    // Home, configuration and data folders all point into the temporary folder, so that paths
    // derived from these variables stay inside it.
    env.set("HOME", home.str());
    env.set("XDG_CONFIG_HOME", home.file("config"));
    env.set("XDG_DATA_HOME", home.file("data"));
    // Its own settings file: an earlier test's default path may name a
    // folder that is gone.
    vorn::Settings::setDefaultPath(vorn::fromNativePath(home.file("user_settings.xml")));
    App::installUserSettingsHooks();
    auto* top = new wxFrame(nullptr, wxID_ANY, "top");
    auto* outer = new wxPanel(top);
    auto* inner = new wxPanel(outer);
    auto* deepest = new wxWindow(inner, wxID_ANY);
    int told = 0;
    deepest->Bind(vorn::gui::wx::VORN_EVT_SETTINGS_CHANGED, [&](vorn::gui::wx::SettingsChangedEvent&) { ++told; });
    // The notification goes to the tree of the application's top window, so this test's frame has
    // to take that role before the file is read. The previous one is remembered and put back
    // before the frame is destroyed.
    wxWindow* previousTop = wxTheApp->GetTopWindow();
    wxTheApp->SetTopWindow(top);
    home.put("user_settings.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<user_settings>"
                                  "<options safety_warning=\"0\" enable_grid_trails=\"1\"/>"
                                  "<folders><last_cal path=\"/cal\"/><last_tabs path=\"/tabs\"/></folders>"
                                  "</user_settings>\n");
    UserSettings& user = ::appSettings().user;
    // The read changes the process-wide settings; later tests find them as
    // they were (a calibration browser would start in "/cal").
    struct Restore {
        // The reference must stay the first member: members are initialised in declaration order,
        // and the saved values below are copied through it.
        UserSettings& user;
        String lastCal = user.lastCal, lastTabs = user.lastTabs;
        bool safetyWarning = user.safetyWarning;
        // Runs when the test's scope ends, after the hooks and the default path have been reset,
        // so writing the old values back does not go through the hooks installed above.
        ~Restore() {
            user.lastCal = lastCal;
            user.lastTabs = lastTabs;
            user.safetyWarning = safetyWarning;
        }
    } restore{user};
    user.loadFromFile(vorn::fromNativePath(home.file("user_settings.xml")));
    // One notification for the whole read, although the file sets several values. A count of 0
    // would mean the deepest window was not reached, and a higher one that windows are told per
    // value.
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(user.safetyWarning);
    wxTheApp->SetTopWindow(previousTop);
    top->Destroy();
    runLoopFor(std::chrono::milliseconds(20));
    // Default-constructed hooks replace the installed ones, which would otherwise stay active for
    // the tests that follow.
    setUserSettingsHooks(UserSettingsHooks());
    vorn::Settings::setDefaultPath(String());
}


// The colour a window shows at its centre, read back from the screen.
wxColour shownColour(wxWindow* window) { return vorn::testing_support::ScreenPixels(window).centre(); }

// A panel drawn in "Preferences/BaseBackground", and one in an entry that
// follows it, repaint when the user's table changes that colour; setting
// the following entry itself breaks the link.
TEST(UserSettingsStartUp, ChangingTheBaseBackgroundRepaintsTheBoundPanels) {
    using vorn::gui::wx::Panel;
    App::installUserSettingsHooks();
    vorn::ColourSettings& colours = ::appSettings().user.colours();
    auto* top = new wxFrame(nullptr, wxID_ANY, "colours", wxPoint(300, 200), wxSize(240, 120));
    auto* base = new Panel(top);
    auto* gauge = new Panel(top);
    base->setBackgroundSmartColour(vorn::SmartColour("Preferences/BaseBackground"));
    gauge->setBackgroundSmartColour(vorn::SmartColour("Preferences/GaugeBackground"));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(base, 1, wxEXPAND);
    row->Add(gauge, 1, wxEXPAND);
    top->SetSizer(row);
    top->Show();
    top->Layout();
    // Repainting needs the loop, so this polls the pixel at the window's centre for up to five
    // seconds and returns whether the wanted colour appeared.
    const auto showing = [&](wxWindow* w, const wxColour& c) {
        return runLoopUntil([&] { return shownColour(w) == c; }, std::chrono::seconds(5));
    };
    // The starting colour is read from the table instead of being written out, and is compared
    // again after the reset.
    const wxColour before = vorn::gui::wx::toWxColour(colours.colour(L"BaseBackground"));
    ASSERT_TRUE(showing(base, before));

    const wxColour red(200, 30, 40);
    colours.colour(L"BaseBackground").setColour(vorn::ColourRgba{200, 30, 40, 255});
    EXPECT_TRUE(showing(base, red)) << shownColour(base).GetAsString(wxC2S_HTML_SYNTAX);
    EXPECT_TRUE(showing(gauge, red)) << "the gauge background follows the base background";

    const wxColour green(20, 180, 60);
    // The gauge colour is set first and the base changed after it. Were the link still in place,
    // the gauge would turn to (10, 10, 120) like the base; it must stay (20, 180, 60).
    colours.colour(L"GaugeBackground").setColour(vorn::ColourRgba{20, 180, 60, 255});
    colours.colour(L"BaseBackground").setColour(vorn::ColourRgba{10, 10, 120, 255});
    EXPECT_TRUE(showing(base, wxColour(10, 10, 120)));
    EXPECT_TRUE(showing(gauge, green)) << "set itself, the gauge background no longer follows";

    // Also returns the process-wide table to its defaults for later tests.
    colours.reset();
    EXPECT_TRUE(showing(base, before)) << "a reset repaints with the default";
    top->Destroy();
    runLoopFor(std::chrono::milliseconds(20));
    setUserSettingsHooks(UserSettingsHooks());
}

}  // namespace

namespace {

TEST(MainFrameTitle, TheCalibrationsPartComesBeforeTheProgramsName) {
    // Each row is one set of inputs with its exact result. Modified, no definition and serial 1234
    // build "[Modified] " + "engine.ZolTune" + " - SN:1234" + " - ". The definition's name appears
    // only next to "Untitled", since a file name takes its place. The last row has no calibration,
    // so the result is empty whatever the other values are.
    struct Case {
        const char* file;
        bool calibration;
        const char* definition;
        bool modified;
        const char* serial;
        const char* calName;
        const char* title;
    };
    const Case cases[] = {
        {"", false, "", false, "", "", ""},
        {"", true, "", false, "", "", "Untitled - "},
        {"", true, "SIMFIXTR", false, "", "", "Untitled SIMFIXTR - "},
        {"", true, "SIMFIXTR", true, "", "", "[Modified] Untitled SIMFIXTR - "},
        {"/cal/engine.ZolTune", true, "SIMFIXTR", false, "", "", "engine.ZolTune - "},
        {"/cal/engine.ZolTune", true, "", true, "1234", "", "[Modified] engine.ZolTune - SN:1234 - "},
        {"", true, "X", false, "", "base", "Untitled X - Cal Name \"base\" - "},
        {"", false, "X", true, "99", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(AppMainFrame::titleBase(String(c.file), c.calibration, String(c.definition), c.modified,
                                          String(c.serial), String(c.calName)),
                  String(c.title));
    }
}

TEST(MainFrameStartUp, CommandLineFilesSkipSwitchesAndNamesWithoutExtension) {
    // A leading dash drops an argument even with an extension, as in "-x.ZolTune". A leading slash
    // does not decide it: "/automated" goes for lack of an extension, while the path
    // "/cal/a.ZolTune" stays. "second.ZOLLAYOUT" is recognised as a layout despite its capitals,
    // so it does not land among the files.
    const std::vector<String> arguments = {
        String("-embedding"), String("/automated"), String("notes"),        String("/cal/a.ZolTune"),
        String("first.vxt"),  String("b.cal"),      String("second.ZOLLAYOUT"), String("-x.ZolTune"),
    };
    std::vector<String> files;
    String layout;
    AppMainFrame::sortArguments(arguments, files, layout);
    EXPECT_EQ(files, (std::vector<String>{String("/cal/a.ZolTune"), String("b.cal")}));
    EXPECT_EQ(layout, String("first.vxt")) << "the first layout wins";
}

// Adds nothing to the fixture; the separate name only groups these tests into a suite of their
// own, with the same set-up and tear-down.
class MainFrameRecovery : public MainFrameTest {};

TEST_F(MainFrameRecovery, TheBackupsMoveAsideWhateverTheAnswer) {
    m_frame = new AppMainFrame(App::mainFrameContext());
    int restores = 0;
    // Stands in for the real restoring and counts its calls. It would report success, so a count
    // of 0 later shows that it was not reached.
    m_frame->setBackupRestorer([&](const String&, const String&) {
        ++restores;
        return true;
    });
    TempFolder folder;
    const String dir = vorn::fromNativePath(folder.str());
    // No calibration backup: nothing is asked, a layout backup stays.
    folder.put("backup.ZolLayout", "layout");
    EXPECT_FALSE(m_frame->recoverBackups(dir));
    EXPECT_TRUE(wxFileExists(vorn::fromNativePath(folder.file("backup.ZolLayout"))));

    folder.put("backup.ZolTune", "calibration");
    // Starts as true so that the false expected below has to come from the call.
    bool recovered = true;
    std::string asked;
    {
        // Answered as an automation call answers: not Yes.
        vorn::AutomationCallScope scope;
        recovered = m_frame->recoverBackups(dir);
        // The text is read while the scope that collected it is still alive.
        asked = scope.text();
    }
    EXPECT_FALSE(recovered);
    EXPECT_EQ(restores, 0);
    EXPECT_EQ(asked, AppMainFrame::crashRecoveryQuestion().ToStdString());
    EXPECT_NE(asked.find("It looks like Calvix crashed"), std::string::npos) << "named by the display name";
    // Both backups are renamed to their "_copy" names even though the answer was not Yes. With the
    // calibration backup gone, the last call is back in the first case and returns false without
    // asking.
    EXPECT_FALSE(wxFileExists(vorn::fromNativePath(folder.file("backup.ZolTune"))));
    EXPECT_FALSE(wxFileExists(vorn::fromNativePath(folder.file("backup.ZolLayout"))));
    EXPECT_TRUE(wxFileExists(vorn::fromNativePath(folder.file("backup_copy.ZolTune"))));
    EXPECT_TRUE(wxFileExists(vorn::fromNativePath(folder.file("backup_copy.ZolLayout"))));
    EXPECT_FALSE(m_frame->recoverBackups(dir)) << "asked once per crash";
}

TEST_F(MainFrameRecovery, ACancelledSavePromptVetoesTheClose) {
    m_frame = new AppMainFrame(App::mainFrameContext());
    m_frame->Show();
    int prompts = 0;
    bool answer = false;
    // The callback holds the answer by reference, so changing the variable later changes what the
    // same prompt returns on the second close.
    m_frame->ecuMediator()->setSavePrompt([&](bool) {
        ++prompts;
        return answer;
    });
    // Close(false) allows a veto and returns false when one is made; with true the frame could not
    // refuse. The loop run that follows would carry out a deletion scheduled by mistake.
    EXPECT_FALSE(m_frame->Close(false));
    runLoopFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(m_frame) << "still running with everything intact";
    EXPECT_EQ(prompts, 1);
    // The closing flag must be down again after a veto, or the frame would go on as if it were
    // shutting down.
    EXPECT_FALSE(m_frame->closing());
    answer = true;
    EXPECT_TRUE(m_frame->Close(false));
    EXPECT_TRUE(runLoopUntil([&] { return !m_frame; }, std::chrono::seconds(30)));
}

TEST_F(MainFrameRecovery, TheCommsStatusTheEngineReportsReachesTheCommsPane) {
    m_frame = new AppMainFrame(App::mainFrameContext());
    CommsStatePane* pane = m_frame->statusBar()->commsStatePane();
    struct Step {
        uint32_t word;
        int state;
    };
    // The steps build on each other, so their order matters. Word 3 gives Online, and 0x13, which
    // is 3 with the bit 0x10 added, gives Offline; coming from an identified state, that step also
    // opens the question closed at the end.
    for (const Step& s : {Step{1, CommsStatePane::Connecting}, Step{3, CommsStatePane::Online},
                          Step{0x13, CommsStatePane::Offline}, Step{0, CommsStatePane::Disconnected}}) {
        m_frame->ecuMediator()->onCommsStatusChanged(s.word);
        EXPECT_EQ(pane->state(), s.state) << s.word;
    }
    // Going offline from an identified state asked its question; close it.
    if (wxWindow* asked = m_frame->ecuMediator()->wentOfflineDialog()) asked->Destroy();
}

TEST_F(MainFrameRecovery, TheDeferredStartUpRunsOnceTheLoopRuns) {
    m_frame = new AppMainFrame(App::mainFrameContext());
    // The constructor only schedules the rest of the start-up. Nothing has run the loop yet, so it
    // cannot have finished.
    EXPECT_FALSE(m_frame->startUpFinished());
    EXPECT_TRUE(runLoopUntil([&] { return m_frame && m_frame->startUpFinished(); }, std::chrono::seconds(30)));
}

// Work posted to the GUI thread as the automation server posts a client's
// call, which reaches the frame while its deferred start-up runs (inside the
// start-up's yield), waits for the start-up's end, which would undo it; the
// calls keep their order. Without a frame a call runs at once.
TEST_F(MainFrameRecovery, CallsThatComeDuringTheDeferredStartUpRunAfterItInOrder) {
    std::vector<std::string> ran;
    AppMainFrame::afterStartUp([&] { ran.push_back("without a frame"); });
    // The callback has already run when afterStartUp returns; no loop run lies between the two
    // statements.
    EXPECT_EQ(ran, std::vector<std::string>{"without a frame"});
    ran.clear();
    m_frame = new AppMainFrame(App::mainFrameContext());
    // Both calls are posted before the loop runs for the first time, so they are already waiting
    // when the start-up begins.
    for (const char* name : {"first", "second"})
        vorn::postDelegate([this, &ran, name] {
            AppMainFrame::afterStartUp([this, &ran, name] {
                // The suffix is chosen when the callback runs, not when it is posted, so a call
                // let through too early would record "first during".
                ran.push_back(std::string(name) + (m_frame && m_frame->startUpFinished() ? " after" : " during"));
            });
        });
    ASSERT_TRUE(runLoopUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"first after", "second after"}));
}

TEST_F(MainFrameRecovery, TheEmptyFrameShowsReadyAndItsPanes) {
    m_frame = new AppMainFrame(App::mainFrameContext());
    m_frame->SetSize(40, 40, 900, 500);
    m_frame->Show();
    ASSERT_TRUE(runLoopUntil([&] { return m_frame->IsShownOnScreen(); }));
    StatusBar* bar = m_frame->statusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->label()->GetLabel(), "Ready");
    EXPECT_EQ(bar->commsStatePane()->state(), CommsStatePane::Disconnected);
    // The coarse/fine pane reads "Fine" on the panel colour; the comms pane
    // shows its disconnect picture: not all of it is the bar's background.
    const wxColour panel = vorn::gui::wx::themeColour(15);
    // Each try runs the loop for 50 ms so that pending paints arrive, then samples one pixel near
    // the left edge at half height. It gives up after five seconds.
    const auto paneShows = [&](wxWindow* pane, const wxColour& colour) {
        return runLoopUntil(
            [&] {
                runLoopFor(std::chrono::milliseconds(50));
                return vorn::testing_support::ScreenPixels(pane).at(1, pane->GetClientSize().y / 2) == colour;
            },
            std::chrono::seconds(5));
    };
    EXPECT_TRUE(paneShows(bar->coarseFineStatePane(), panel));
    vorn::testing_support::ScreenPixels comms(bar->commsStatePane());
    // Collects the distinct colours in the pane's first 16 columns. A plain background would give
    // a single one, so more than two means that something has been drawn on it.
    std::set<unsigned long> colours;
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < bar->commsStatePane()->GetClientSize().y; ++y) colours.insert(comms.at(x, y).GetRGB());
    EXPECT_GT(colours.size(), 2u) << "the picture is drawn";
    // The picture of the whole frame, for the build's artifacts.
    const wxRect r = m_frame->GetScreenRect();
    vorn::testing_support::ScreenPixels all(r);
    const wxImage image = all.image();
    // With the full-path flag, missing parent folders are created as well and an existing folder
    // is no error.
    wxFileName::Mkdir(CALVIX_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // The PNG handler has to be registered before SaveFile can write that format.
    wxInitAllImageHandlers();
    EXPECT_TRUE(image.SaveFile(wxString(CALVIX_SCREENSHOT_FOLDER) + "/main-frame-empty.png", wxBITMAP_TYPE_PNG));
}

}  // namespace
