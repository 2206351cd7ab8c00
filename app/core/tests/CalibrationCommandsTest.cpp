// The main frame's calibration and ECU commands: the file names the save
// commands pass, a cancelled compare, the commands that
// follow an open calibration, the working layout after a calibration reset,
// a calibration file named on the command line, and closing with unsaved
// changes answered by a click on Cancel.

#include "app/base/core/AutomationBoxes.h"
#include "app/base/session/CalibrationTools.h"
#include "app/base/settings/AppSettings.h"
#include "app/core/App.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/StartUpHooks.h"
#include "app/gui/browser/CalAspectOpenDialog.h"
#include "app/gui/conversion/CalAspectDialog.h"
#include "app/gui/conversion/ComparePanel.h"
#include "app/gui/conversion/ConversionTools.h"
#include "app/gui/docking/DockCaption.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/layouts/CalBrowser.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/simulator/EcuSimFrame.h"
#include "app/gui/wizards/UserWizardUI.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/testsupport/frame/FrameTestSettings.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/gui/shell/DragDrop.h"
#include "framework/gui/shell/TabSidebar.h"

#include "ecu/definition/Option.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynObjectId.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Files.h"
#include "framework/core/FsPath.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/Paths.h"
#include "framework/core/Settings.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/TaskDialog.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <wx/filename.h>
#include <wx/stattext.h>
#include <wx/menu.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

namespace {

using vorn::String;
using vorn::testing_support::ModalDriver;
using vorn::testing_support::destroyAndWait;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
namespace gw = vorn::gui::wx;

// Stands in for the program's calibration tools and opens nothing itself. A test reads from calls
// whether a command got as far as the tools; the wizard answers as if the user had cancelled it.
class CountingTools : public CalibrationTools {
public:
    int runConversionWizard(wxWindow*, vorncom::ICalibration*, vorncom::ICalibration*) override {
        ++calls;
        return wxID_CANCEL;
    }
    // Not counted, unlike the other members: a scan leaves calls as it is and finds no file.
    String scanForCalibration(wxWindow*, vorncom::ICalibration*) override { return String(); }
    void openComparison(const String&, vorncom::ICalibration*, vorncom::ICalibration*) override { ++calls; }
    void compareWithDefaults(vorncom::Ecu*) override { ++calls; }
    void saveAspect(wxWindow*, EcuMediator*) override { ++calls; }
    void showTemplateBuilder(wxWindow*) override { ++calls; }
    int calls = 0;
};

// Each case gets its own frame, folder and empty definition. The tests fill m_definition as they
// need and reach the frame's parts through mediator() and actions(), which hold only while m_frame
// is alive.
class CalibrationCommands : public ::testing::Test {
protected:
    void SetUp() override {
        m_settings = std::make_unique<FrameTestSettings>(m_folder);
        // The calibration browser starts in the test's folder.
        m_lastCal = appSettings().user.lastCal;
        appSettings().user.lastCal = vorn::fromFsPath(m_folder.path());
        m_definition = new vorncom::Vyn();
        m_definition->setName(String("CMDTEST"));
        // The opener gives the same definition object for any identity, so regions and options a
        // test appends to m_definition are there when a file is opened. It captures this fixture
        // and is therefore cleared in TearDown.
        vorncom::setVynOpener([this](const vorncom::EcuIdentity&) { return m_definition; });
        m_frame = new AppMainFrame(App::mainFrameContext());
        m_frame->Show();
        // The chooser notes what it was asked and answers with an empty name, which the mediator
        // takes as cancelled. No file dialog opens, and m_requests.size() tells how often a
        // command asked for a name.
        mediator().setFileChooser([this](const EcuMediator::FileRequest& request) {
            m_requests.push_back(request);
            return String();
        });
    }
    // The frame goes before the opener, the settings and the folder it works with. Clearing the
    // modified state first leaves no unsaved changes to ask about while the frame closes.
    void TearDown() override {
        setCalibrationTools(nullptr);
        if (m_frame) {
            mediator().setModified(false);
            // Gone before the next case starts: a frame left for a later idle
            // time would keep its comparison tabs among the living panels.
            EXPECT_TRUE(destroyAndWait(m_frame.get())) << "the main frame outlived its case";
        }
        runLoopFor(std::chrono::milliseconds(20));
        vorncom::setVynOpener({});
        m_settings.reset();
        appSettings().user.lastCal = m_lastCal;
    }
    EcuMediator& mediator() { return *m_frame->ecuMediator(); }
    AppActions& actions() { return *m_frame->actions(); }
    void trigger(gw::Action& action) {
        gw::ActionEventArgs event;
        action.trigger(event);
    }
    String file(const char* name) const { return vorn::fromNativePath(m_folder.file(name)); }
    // A calibration file of the test definition.
    String writeCalibration(const char* name) {
        // The file is made from the definition as it stands at the call, so a test that needs a
        // region or options appends them first. A failed save is reported with EXPECT, since
        // ASSERT cannot be used in a function that returns a value, and the path is returned all
        // the same.
        auto calibration = vorncom::Calibration::create(m_definition.get());
        const String path = file(name);
        EXPECT_EQ(calibration->save(path), vorncom::kCalibrationOk);
        return path;
    }

    vorn::testing_support::TempFolder m_folder;
    std::unique_ptr<FrameTestSettings> m_settings;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> m_definition;
    wxWeakRef<AppMainFrame> m_frame;
    std::vector<EcuMediator::FileRequest> m_requests;
    String m_lastCal;
};

TEST_F(CalibrationCommands, SaveAsAlwaysAsksAndSaveKeepsTheCurrentName) {
    const String path = writeCalibration("tune.ZolTune");
    ASSERT_TRUE(m_frame->openFile(path)) << "a calibration named on the command line or dropped opens";
    EXPECT_TRUE(String(m_frame->GetTitle()).StartsWith("tune.ZolTune - ")) << m_frame->GetTitle();
    mediator().setModified(true);
    EXPECT_TRUE(String(m_frame->GetTitle()).StartsWith("[Modified] tune.ZolTune")) << m_frame->GetTitle();

    // The chooser's empty answer cancels the save, so the request is recorded with the current
    // path as its proposal while the calibration stays modified for the next step.
    trigger(actions().saveCalibrationAs);
    ASSERT_EQ(m_requests.size(), 1u) << "the name is asked for even though there is one";
    EXPECT_EQ(m_requests[0].defaultPath, path);
    EXPECT_TRUE(mediator().isModified()) << "cancelled";

    // With the file removed, its being there after the save proves that the command wrote it again
    // under the old name. Without this, the file from writeCalibration() would satisfy the check.
    wxRemoveFile(path);
    trigger(actions().saveCalibration);
    EXPECT_EQ(m_requests.size(), 1u) << "the current name is saved without asking";
    EXPECT_TRUE(vorn::fileExists(path));
    EXPECT_FALSE(mediator().isModified());
}

TEST_F(CalibrationCommands, LayoutsAreOpenedAndSwitchedOnlyWithADefinition) {
    // The same two commands are looked at before and after the file is opened, so the change can
    // come from nothing but the open calibration and its definition.
    EXPECT_FALSE(actions().openLayout.isEnabled()) << "nothing open";
    EXPECT_FALSE(actions().switchLayout.isEnabled()) << "nothing open";
    ASSERT_TRUE(m_frame->openFile(writeCalibration("layouts.ZolTune")));
    EXPECT_TRUE(actions().openLayout.isEnabled());
    EXPECT_TRUE(actions().switchLayout.isEnabled());
}

TEST_F(CalibrationCommands, TheToolsDecideTheirCommandsAndACancelledCompareOpensNothing) {
    EXPECT_FALSE(actions().convertCalibration.isEnabled()) << "no conversion tools";
    auto tools = std::make_shared<CountingTools>();
    setCalibrationTools(tools);
    // The comparison's destination.
    ASSERT_TRUE(m_frame->openFile(writeCalibration("destination.ZolTune")));
    // The tools were set after the frame had made its commands, so the states are worked out again
    // here before they are checked.
    m_frame->updateActionStates();
    EXPECT_TRUE(actions().convertCalibration.isEnabled());
    EXPECT_TRUE(actions().compareCalibration.isEnabled());

    // Cancelling the browser loads nothing and opens no view.
    int dialogs = 0;
    // Driving the base class wxDialog catches whichever dialog comes up, so a second one would be
    // counted as well. Cancelling ends the command before the tools: calls stays 0, though
    // CountingTools would count an openComparison().
    ModalDriver<wxDialog> driver({[&](wxDialog* d) {
        ++dialogs;
        d->EndModal(wxID_CANCEL);
    }});
    trigger(actions().compareCalibration);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(tools->calls, 0);
}

TEST_F(CalibrationCommands, FileCompareCalibrationOpensTheComparisonOfTheChosenFileAgainstTheOpenOne) {
    // The region begins at 0x10 with a size of 16, so it reaches to 0x1f and covers the option's
    // single byte at 0x10. It is appended before the calibrations are made from the definition.
    m_definition->regions().append(new vorncom::Region(m_definition.get(), 16, vorncom::EcuDataRef{0x10, 1, 0},
                                                       vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0},
                                                       String("Main"), 0));
    auto* idle = new vorncom::Option(m_definition.get(), String("Idle Speed"), vorncom::EcuDataRef{0x10, 1, 0});
    m_definition->options().append(idle);
    const String current = writeCalibration("current.ZolTune");
    const String source = file("source.ZolTune");
    {
        auto modified = vorncom::Calibration::create(m_definition.get());
        // The last argument directs the value into this separate calibration. The source file then
        // holds 7 at 0x10 while the current file keeps the value it was created with, which makes
        // Idle Speed the one difference.
        ASSERT_TRUE(idle->setRaw(vorncom::Var(uint8_t(7)), vorncom::SiteIndex::empty(), vorncom::MetaObject::kSetterMode,
                                 modified.get()));
        ASSERT_EQ(modified->save(source), vorncom::kCalibrationOk);
    }
    ASSERT_TRUE(m_frame->openFile(current));
    // Installed after the frame was made, the tools reach the menus through updateActionStates().
    // Being offered and being enabled are checked separately: the first depends on the tools, the
    // second also on an open calibration.
    vorncom::installConversionTools();
    m_frame->updateActionStates();
    EXPECT_TRUE(actions().offered(actions().compareCalibration));
    EXPECT_TRUE(actions().compareCalibration.isEnabled());
    EXPECT_TRUE(actions().offered(actions().saveAspect));
    EXPECT_TRUE(actions().offered(actions().compareCalibrationDefaults));
    EXPECT_TRUE(actions().offered(actions().convertCalibration));
    EXPECT_TRUE(actions().offered(actions().editConversionTemplate));
    EXPECT_EQ(actions().editConversionTemplate.statusText(), String("Opens the conversion template builder."));

    using Browser = ModalDriver<vorn::layouts::CalBrowser>;
    // Runs inside the browser's modal loop, so the driver has to exist before the command is
    // triggered. Accepting the selected path lets the command go on with source.
    Browser choose({[&](vorn::layouts::CalBrowser* browser) {
        browser->selectPath(source);
        browser->onAccept();
    }});
    trigger(actions().compareCalibration);
    // The comparison is not finished when the trigger returns. Waiting for a count of 1 makes sure
    // the panel's sources are filled before they are read; a panel alone would not tell that.
    ASSERT_TRUE(runLoopUntil([] {
        const auto panels = vorncom::ComparePanel::panels();
        return panels.size() == 1 && panels[0]->comparisons() == 1;
    }, std::chrono::seconds(10)));
    vorncom::ComparePanel* panel = vorncom::ComparePanel::panels()[0];
    // The session's calibration names itself as the ECU.
    EXPECT_EQ(String(panel->titleLabel()->GetLabel()), String("Comparing source.ZolTune with Current ECU"));
    vorn::MainDocumentPanel* documents = vorn::MainDocumentPanel::instance();
    ASSERT_NE(documents, nullptr);
    EXPECT_EQ(documents->tabTitle(documents->currentTab()), String("Comparison"));
    // One source with one row means that the comparison found the changed option and nothing more.
    // The row's display text names the option.
    ASSERT_EQ(panel->sources().count(), 1);
    vorncom::DifferencesModel* options = panel->sources().items[0].get();
    ASSERT_EQ(options->rowCount(vorn::rootIndex()), 1);
    EXPECT_EQ(options->text(vorn::ModelIndex(0, 0), vorn::DisplayRole), String("Idle Speed"));

    // Copying the source's value into the open calibration ends the difference.
    ASSERT_TRUE(panel->copyAllButton()->IsEnabled());
    // The click a user makes: the pointer on the button, then pressed.
    ASSERT_TRUE(runLoopUntil([&] { return panel->copyAllButton()->IsShownOnScreen(); }, std::chrono::seconds(10)));
    {
        const wxRect r = panel->copyAllButton()->GetScreenRect();
        const wxPoint at(r.x + r.width / 2, r.y + r.height / 2);
        wxUIActionSimulator mouse;
        mouse.MouseMove(at);
        // The simulated move reaches the window system on its own time, and a click lands where
        // the pointer is. The loop therefore runs until the pointer has arrived or five seconds
        // are over.
        runLoopUntil([&] { return wxGetMousePosition() == at; }, std::chrono::seconds(5));
        mouse.MouseClick();
    }
    // Copying writes 7 into the open calibration, which sets off the second comparison. Both
    // conditions are needed: the count shows that the new comparison has run, the empty sources
    // that it found no difference.
    ASSERT_TRUE(runLoopUntil([&] { return panel->comparisons() == 2 && panel->sources().count() == 0; },
                             std::chrono::seconds(10)))
        << "the copy's change compares again and nothing differs";
    EXPECT_TRUE(mediator().isModified());
}

namespace {

// A view with nothing of its own, docked on a work page.
class PlainView : public vorn::AppViewPanel {
public:
    explicit PlainView(wxWindow* parent) : vorn::AppViewPanel(parent, "PlainView") {}
};

// A user's click: the pointer there first, then pressed and released.
void realClick(const wxPoint& at) {
    wxUIActionSimulator mouse;
    mouse.MouseMove(at);
    // The wait's result is not looked at: if the pointer does not arrive within five seconds the
    // click is still sent, and the caller's own expectation fails.
    runLoopUntil([&] { return wxGetMousePosition() == at; }, std::chrono::seconds(5));
    mouse.MouseClick();
}

// The tab's row in the documents' sidebar, found by the tab's title.
int tabRow(vorn::MainDocumentPanel* documents, gw::TabPage tab) {
    // The first row with the tab's title wins, so the tabs a test looks up need different titles.
    // Without a model or a matching row the result is -1.
    const gw::TabSidebarItemModel* model = documents->tabsView()->sidebar()->model();
    for (int row = 0; model && row < model->count(); ++row)
        if (model->items[size_t(row)].label == documents->tabTitle(tab)) return row;
    return -1;
}

// The middle of the tab's row on the screen.
wxPoint tabRowCentre(vorn::MainDocumentPanel* documents, gw::TabPage tab) {
    // The cell's rectangle is relative to the grid's viewport, so the centre is worked out there
    // and then moved to the screen. A cell at (0, 40) of 120 by 24 gives (60, 52) before the
    // conversion.
    gw::TabSidebar* bar = documents->tabsView()->sidebar();
    const wxRect cell = bar->grid()->clientCellRect(tabRow(documents, tab), 0);
    return bar->grid()->viewport()->ClientToScreen(wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2));
}

// Once the frame is on the screen: the tab's row shows in the sidebar, and
// stays where it is for a while (a window manager places and sizes a new
// frame after it is shown).
bool tabRowShows(vorn::MainDocumentPanel* documents, gw::TabPage tab) {
    // Each pass that finds the row missing, hidden, outside the viewport or moved restarts the
    // time. If the centre is first seen at 0 ms and has moved at 150 ms, the function returns true
    // at 450 ms at the earliest; after ten seconds without such a quiet stretch it returns false.
    wxPoint last;
    auto since = std::chrono::steady_clock::now();
    return runLoopUntil(
        [&] {
            const auto now = std::chrono::steady_clock::now();
            wxWindow* viewport = documents->tabsView()->sidebar()->grid()->viewport();
            const wxPoint centre = tabRowCentre(documents, tab);
            // The row is looked up again because tabRowCentre() has no way to say that it is
            // missing; its point is not used for success in that case. The first pass normally
            // fails on centre != last and stores the point for the next one to compare with.
            if (tabRow(documents, tab) < 0 || !viewport->IsShownOnScreen() ||
                !viewport->GetScreenRect().Contains(centre) || centre != last) {
                last = centre;
                since = now;
                return false;
            }
            return now - since >= std::chrono::milliseconds(300);
        },
        std::chrono::seconds(10));
}

// Halves the size within whatever coordinates the rectangle has. A caller with a rectangle in
// client coordinates, such as the dock caption's close button, converts the result to the screen
// itself.
wxPoint centreOf(const wxRect& screen) { return wxPoint(screen.x + screen.width / 2, screen.y + screen.height / 2); }

}  // namespace

// A tab chosen with the mouse, while the verify's "Verification" tab is
// open beside it: later clicks on that tab's page land on the page, and a
// view's close button closes the view, on that tab.
TEST_F(CalibrationCommands, AfterATabIsClickedClicksOnItsPageStayThereWhileTheVerificationTabIsOpen) {
    // The dark theme's boxes are the program's own windows, which the test
    // can answer.
    vorn::testing_support::ColourThemeMode dark{gw::App::DarkColourTheme};
    // The same region and option as in the file comparison: one byte at 0x10 that the second
    // calibration below sets differently, so that the verify has something to show.
    m_definition->regions().append(new vorncom::Region(m_definition.get(), 16, vorncom::EcuDataRef{0x10, 1, 0},
                                                       vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0},
                                                       String("Main"), 0));
    auto* idle = new vorncom::Option(m_definition.get(), String("Idle Speed"), vorncom::EcuDataRef{0x10, 1, 0});
    m_definition->options().append(idle);
    ASSERT_TRUE(m_frame->openFile(writeCalibration("current.ZolTune")));
    vorncom::installConversionTools();
    vorn::MainDocumentPanel* documents = vorn::MainDocumentPanel::instance();
    ASSERT_NE(documents, nullptr);
    documents->ensureTab();
    vorn::WorkPage* page = documents->addWorkPage(String("Work"));
    ASSERT_NE(page, nullptr);
    // Taken right after addWorkPage(), while the new page's tab is still the current one. The
    // verify below brings its own tab to the front.
    const gw::TabPage work = documents->currentTab();
    // The counted pointer ends with the block, so the test itself does not keep the window alive.
    // docked merely watches it and turns null once the window is gone, which is how the close at
    // the end is seen.
    vorn::GuardedPtr<vorn::DockedWindow> docked;
    {
        vorn::RefCountedGuardedPtr<vorn::DockedWindow> made(
            new vorn::DockedWindow(new PlainView(page), String("Plain"), gw::Icon(), 0));
        page->addWindow(made.get());
        docked = made.get();
    }
    ASSERT_TRUE(docked);

    // A verify that finds a difference opens its tab and shows it.
    auto other = vorncom::Calibration::create(m_definition.get());
    // The value 7 goes into other and not into the calibration the frame has open, so the two
    // differ at 0x10 when the mediator compares them.
    ASSERT_TRUE(idle->setRaw(vorncom::Var(uint8_t(7)), vorncom::SiteIndex::empty(), vorncom::MetaObject::kSetterMode,
                             other.get()));
    {
        // The comparison shows a box of its own, so the driver that presses OK is set up before
        // the call. Without it the call would wait for a user.
        ModalDriver<gw::CustomDialog> box(ModalDriver<gw::CustomDialog>::clickId(wxID_OK));
        mediator().compareCalibrations(other.get(), mediator().calibration());
    }
    ASSERT_TRUE(runLoopUntil([&] { return documents->tabTitle(documents->currentTab()) == String("Verification"); },
                             std::chrono::seconds(10)));
    ASSERT_TRUE(tabRowShows(documents, work));
    // The Verification tab is current at this point, so the click has to switch tabs to pass. The
    // row was first seen to stay in place, because a click on a row that moves afterwards would
    // miss it.
    realClick(tabRowCentre(documents, work));
    ASSERT_TRUE(runLoopUntil([&] { return documents->currentTab() == work && page->IsShownOnScreen(); },
                             std::chrono::seconds(5)));
    // The press on a tab can start drag handling. The test goes on once no handler is left and no
    // window holds the mouse capture; otherwise the clicks on the page could be delivered
    // elsewhere.
    ASSERT_TRUE(runLoopUntil([] { return !gw::DragEventHandler::instance().handler(); }, std::chrono::seconds(30)));
    EXPECT_EQ(wxWindow::GetCapture(), nullptr) << "the tab's click leaves the pointer to no window";

    // Twice on the page's empty part: the page stays.
    const wxRect area = page->GetScreenRect();
    for (int i = 0; i < 2; ++i) {
        // Thirty pixels in from the lower right corner is away from the docked view's caption and
        // its buttons. The click should change nothing, so there is no condition to wait for: the
        // loop runs for 200 ms to give a wrong tab switch time to happen.
        realClick(wxPoint(area.GetRight() - 30, area.GetBottom() - 30));
        runLoopFor(std::chrono::milliseconds(200));
        EXPECT_EQ(documents->currentTab(), work) << "click " << i << " on the page";
    }

    // The view's close button closes it.
    vorn::DockCaption* caption = docked->caption();
    ASSERT_NE(caption, nullptr);
    ASSERT_TRUE(runLoopUntil([&] { return caption->IsShownOnScreen(); }, std::chrono::seconds(30)));
    // Lays the buttons out at the caption's present size, so that the close button has its
    // rectangle before the click point is worked out from it.
    caption->placeButtons();
    ASSERT_NE(docked->closeButton(), nullptr);
    realClick(caption->ClientToScreen(centreOf(docked->closeButton()->rect())));
    EXPECT_TRUE(runLoopUntil([&] { return !docked; }, std::chrono::seconds(30))) << "the view is closed";
    EXPECT_EQ(documents->currentTab(), work);
}

// A tab chosen with the mouse leaves the pointer free for a wizard's own
// window: its Next button takes the click.
TEST_F(CalibrationCommands, AfterATabIsClickedAWizardsNextButtonTakesItsClick) {
    ASSERT_TRUE(m_frame->openFile(writeCalibration("current.ZolTune")));
    vorn::MainDocumentPanel* documents = vorn::MainDocumentPanel::instance();
    ASSERT_NE(documents, nullptr);
    // ensureTab() gives an index, which tabAt() turns into the tab itself. The tab is kept rather
    // than the index because another one is added next.
    const gw::TabPage first = documents->tabAt(documents->ensureTab());
    // The new page becomes the current tab, so the click on the first one has a visible effect to
    // wait for. The following assertion makes sure of that starting point.
    documents->addWorkPage(String("Work"));
    ASSERT_NE(documents->currentTab(), first);
    ASSERT_TRUE(tabRowShows(documents, first));
    realClick(tabRowCentre(documents, first));
    ASSERT_TRUE(runLoopUntil([&] { return documents->currentTab() == first; }, std::chrono::seconds(30)));
    ASSERT_TRUE(runLoopUntil([] { return !gw::DragEventHandler::instance().handler(); }, std::chrono::seconds(30)));

    // Two steps are enough to see the click: Next on "one" must lead to "two". The steps refer to
    // each other by script id through next and prev, and the wizard starts at the first one
    // appended.
    auto wizard = std::make_shared<vorn::UserWizard>();
    wizard->title = L"Two";
    wizard->scriptId = "two";
    vorn::UserWizardStep one;
    one.title = L"One";
    one.scriptId = "one";
    one.next = "two";
    vorn::UserWizardStep two;
    two.title = L"Two";
    two.scriptId = "two";
    two.prev = "one";
    wizard->steps.append(one);
    wizard->steps.append(two);
    // run() returns while the wizard is still open, so the test can click in it from outside. A
    // modal run would hold the test here.
    wizard->run();
    auto* dialog = dynamic_cast<vorn::UserWizardDialog*>(wizard->runDialog.get());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(runLoopUntil([&] { return dialog->IsShownOnScreen() && dialog->ui().currentStepId() == "one"; },
                             std::chrono::seconds(5)));
    ASSERT_NE(dialog->ui().nextButton(), nullptr);
    ASSERT_TRUE(runLoopUntil([&] { return dialog->ui().nextButton()->IsShownOnScreen(); }, std::chrono::seconds(30)));
    realClick(centreOf(dialog->ui().nextButton()->GetScreenRect()));
    EXPECT_TRUE(runLoopUntil([&] { return dialog->ui().currentStepId() == "two"; }, std::chrono::seconds(30)));
    // Had the click fallen through to the frame behind the dialog, another tab could have become
    // current. This check and the step's change together show that one window alone took it.
    EXPECT_EQ(documents->currentTab(), first) << "the click did not reach the documents' tabs";
    // Closing empties runDialog by itself after a while. The test waits for it so that no wizard
    // window is left over for the next case.
    dialog->ui().close(vorn::kWizardExitOk);
    EXPECT_TRUE(runLoopUntil([&] { return !wizard->runDialog; }, std::chrono::seconds(30)));
}

// The window of ECU > ECU Simulator is the program frame's tool window,
// which a window manager keeps above the frame.
TEST_F(CalibrationCommands, TheSimulatorCommandsWindowIsTheFramesToolWindow) {
    ASSERT_TRUE(runLoopUntil([&] { return m_frame->IsShownOnScreen(); }, std::chrono::seconds(30)));
    trigger(actions().ecuSimulator);
    // A guarded pointer, since the window is deleted later than the Destroy() call below and the
    // test waits for exactly that.
    vorn::GuardedPtr<vorncom::EcuSimFrameImpl> simulator(vorncom::ecuSimFrame());
    ASSERT_TRUE(simulator);
    ASSERT_TRUE(runLoopUntil([&] { return simulator->IsShownOnScreen(); }, std::chrono::seconds(30)));
    // Asked of GTK directly, as these are the properties the window manager acts on: being
    // transient for the frame keeps the simulator above it, and the taskbar hint leaves it without
    // an entry of its own.
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(simulator->GetHandle())), GTK_WINDOW(m_frame->GetHandle()));
    EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(GTK_WINDOW(simulator->GetHandle())));
    simulator->Destroy();
    EXPECT_TRUE(runLoopUntil([&] { return !simulator; }, std::chrono::seconds(30)));
}

TEST_F(CalibrationCommands, CompareWithDefaultsListsExactlyTheObjectsAwayFromTheirDefaults) {
    m_definition->regions().append(new vorncom::Region(m_definition.get(), 16, vorncom::EcuDataRef{0x10, 1, 0},
                                                       vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0},
                                                       String("Main"), 0));
    const wchar_t* names[] = {L"Idle Speed", L"Rev Limit", L"Launch"};
    // The options lie side by side at 0x10, 0x11 and 0x12 with the defaults 20, 21 and 22.
    // Different defaults keep one option's value from passing for another's.
    for (uint32_t i = 0; i < 3; ++i) {
        auto* option = new vorncom::Option(m_definition.get(), String(names[i]), vorncom::EcuDataRef{0x10 + i, 1, 0});
        option->setDefaults({uint8_t(20 + i)});
        m_definition->options().append(option);
    }
    const String current = file("current.ZolTune");
    {
        auto calibration = vorncom::Calibration::create(m_definition.get());
        // The defaults are written first and one byte is changed afterwards: 0x11 then holds 99
        // instead of 21. Rev Limit is thus the one option away from its default, and the other two
        // must not be listed.
        vorncom::applyDefinitionDefaults(calibration.get(), 0x1f);
        calibration->write(vorncom::EcuDataRef{0x11, 1, 0}, vorncom::EcuRaw(99, 1), 0, 1);
        ASSERT_EQ(calibration->save(current), vorncom::kCalibrationOk);
    }
    ASSERT_TRUE(m_frame->openFile(current));
    vorncom::installConversionTools();
    m_frame->updateActionStates();
    ASSERT_TRUE(actions().offered(actions().compareCalibrationDefaults));
    ASSERT_TRUE(actions().compareCalibrationDefaults.isEnabled());
    // Remembered before the command, because comparing with defaults needs a second calibration of
    // the same definition. The check at the end shows that the command leaves the definition bound
    // to the calibration the user has open.
    vorncom::ICalibration* const bound = m_definition->calibration();
    ASSERT_NE(bound, nullptr);
    trigger(actions().compareCalibrationDefaults);
    ASSERT_TRUE(runLoopUntil([] {
        const auto panels = vorncom::ComparePanel::panels();
        return panels.size() == 1 && panels[0]->comparisons() == 1;
    }, std::chrono::seconds(10)));
    vorncom::ComparePanel* panel = vorncom::ComparePanel::panels()[0];
    ASSERT_EQ(panel->sources().count(), 1);
    vorncom::DifferencesModel* options = panel->sources().items[0].get();
    ASSERT_EQ(options->rowCount(vorn::rootIndex()), 1);
    EXPECT_EQ(options->text(vorn::ModelIndex(0, 0), vorn::DisplayRole), String("Rev Limit"));
    // The definition the opener shares with the open calibration stays bound to it.
    EXPECT_EQ(m_definition->calibration(), bound);
}

TEST_F(CalibrationCommands, FileCompareCalibrationIsEnabledOnlyWhileACalibrationIsOpen) {
    vorncom::installConversionTools();
    m_frame->updateActionStates();
    EXPECT_TRUE(actions().offered(actions().compareCalibration));
    EXPECT_FALSE(actions().compareCalibration.isEnabled()) << "nothing to compare with";
    // The second round starts from what closing left behind, so a state that is right just the
    // first time is found. The trace puts the round's number into a failure message.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(m_frame->openFile(writeCalibration("open.ZolTune")));
        // Checked once straight after opening and once after updateActionStates(), since these are
        // two ways to the same state: opening a file must enable the command without waiting for
        // the next update.
        EXPECT_TRUE(actions().compareCalibration.isEnabled());
        m_frame->updateActionStates();
        EXPECT_TRUE(actions().compareCalibration.isEnabled()) << "the tools' own check agrees";
        ASSERT_TRUE(m_frame->closeCalibrationSession(true));
        EXPECT_FALSE(actions().compareCalibration.isEnabled());
    }
    // Triggered anyway (a script, a shortcut pressed before the menu is
    // updated), it opens no comparison.
    trigger(actions().compareCalibration);
    EXPECT_TRUE(vorncom::ComparePanel::panels().empty());
}

TEST_F(CalibrationCommands, AResetFollowsTheOpenCalibrationAndLoadsTheLayoutOnlyWithoutTabs) {
    int tabs = 1, loads = 0;
    // Both hooks replace the frame's own: the test decides how many tabs the frame believes are
    // open, and a layout load is just counted. No real layout or tab is needed.
    m_frame->setDocumentTabCount([&] { return tabs; });
    m_frame->setWorkingLayoutLoader([&] { ++loads; });
    EXPECT_FALSE(actions().closeCalibration.isEnabled()) << "nothing open";

    ASSERT_TRUE(m_frame->openFile(writeCalibration("a.ZolTune")));
    EXPECT_TRUE(actions().closeCalibration.isEnabled());
    EXPECT_EQ(loads, 0) << "tabs are open: the layout stays";

    tabs = 0;
    ASSERT_TRUE(m_frame->closeCalibrationSession(true));
    EXPECT_FALSE(actions().closeCalibration.isEnabled());
    // At least one load is asked for, not exactly one, so the test does not depend on how many
    // resets a close brings about.
    EXPECT_GE(loads, 1) << "no tab open";
    EXPECT_TRUE(mediator().calibrationFileName().empty());
}

TEST_F(CalibrationCommands, ExitWithUnsavedChangesAndCancelKeepsTheProgramRunning) {
    ASSERT_TRUE(m_frame->openFile(writeCalibration("b.ZolTune")));
    mediator().setModified(true);
    // The program's question about unsaved changes is a task dialog, and the driver answers it
    // while the exit command is still running.
    std::vector<ModalDriver<gw::TaskDialog>::Step> steps = ModalDriver<gw::TaskDialog>::clickId(wxID_CANCEL);
    ModalDriver<gw::TaskDialog> driver(steps);
    trigger(actions().exit);
    // A window that was destroyed disappears when the loop is next idle. Checking the weak
    // reference at once could find a frame that is already on its way out.
    runLoopFor(std::chrono::milliseconds(200));
    ASSERT_TRUE(m_frame) << "the close was vetoed";
    EXPECT_FALSE(m_frame->closing());
    EXPECT_TRUE(mediator().isModified());
}


// ---- calibration aspects ----

// An aspect as a reader would give it: two options, one of them unknown
// to the definition, and a tab file.
class RecordedAspect : public OpenedAspect {
public:
    // The list of applied names belongs to the fixture and is held by reference, so it can still
    // be read after the command has dropped the aspect.
    RecordedAspect(String tab, std::vector<String>& applied) : m_tab(std::move(tab)), m_applied(applied) {
        for (const char* name : {"Idle Speed", "Launch Control"}) {
            m_items.push_back(std::make_shared<vorncom::CalibrationAspectItem>());
            m_items.back()->name = String(name);
        }
    }
    // Both items are reported as options. Which of them the definition knows is for the dialog to
    // find out.
    void forEachItem(const std::function<void(int, const ItemPtr&)>& visit) const override {
        for (const ItemPtr& item : m_items) visit(vorncom::kObjOption, item);
    }
    // Matches the shared pointer and not the name. applyTo() writes whatever is still in the list,
    // so an item taken out here does not appear in the record.
    void removeItem(int, const ItemPtr& item) override { std::erase(m_items, item); }
    bool hasTabFile() const override { return !m_tab.empty(); }
    String tabFile() const override { return m_tab; }
    // The names of the items written, or "no calibration".
    void applyTo(vorncom::Ecu* calibration, std::vector<String>&) override {
        if (!calibration) m_applied.push_back(String("no calibration"));
        for (const ItemPtr& item : m_items)
            if (calibration) m_applied.push_back(item->name);
    }

private:
    String m_tab;
    std::vector<String>& m_applied;
    std::vector<ItemPtr> m_items;
};

class AspectCommands : public CalibrationCommands {
protected:
    void SetUp() override {
        // The reader is registered before the frame makes its commands, in
        // place of the program's file reader.
        App::installAspectOpening();
        // Runs once for each file read. It notes the path, adds a warning so that reporting can be
        // tested, and copies m_tabFile at that moment, so a test can set the text after SetUp.
        calAspectOpening().load = [this](const String& path, std::vector<String>& warnings) {
            m_loaded.push_back(path);
            warnings.push_back(String("Unknown item skipped"));
            return std::unique_ptr<OpenedAspect>(new RecordedAspect(m_tabFile, m_applied));
        };
        CalibrationCommands::SetUp();
        // Launch Control is deliberately absent from the definition. Of the recorded aspect's two
        // items just Idle Speed can then be matched.
        m_definition->options().append(
            new vorncom::Option(m_definition.get(), String("Idle Speed"), vorncom::EcuDataRef{0x10, 1, 0}));
    }
    // The frame goes first, while the opening hook that captures this fixture is still in place.
    // The empty hook set afterwards leaves the following cases without a reader, which the test
    // for a missing menu entry relies on.
    void TearDown() override {
        CalibrationCommands::TearDown();
        setCalAspectOpening(CalAspectOpening());
    }
    std::vector<String> m_loaded, m_applied;
    String m_tabFile;
};

// GetItemLabelText() leaves out mnemonic marks and shortcuts, so the labels compare as a user
// reads them. Without a menu bar or a File menu the list is empty.
std::vector<String> fileMenuLabels(AppMainFrame* frame) {
    std::vector<String> labels;
    wxMenuBar* bar = frame->GetMenuBar();
    const int index = bar ? bar->FindMenu("File") : wxNOT_FOUND;
    if (index == wxNOT_FOUND) return labels;
    for (wxMenuItem* item : bar->GetMenu(size_t(index))->GetMenuItems())
        if (!item->IsSeparator()) labels.push_back(String(item->GetItemLabelText()));
    return labels;
}

// With the calibration tools of the program, File > Save Calibration
// Aspect... says why it opens nothing while no calibration is open, and
// opens the aspect dialog once one is.
class AspectSaving : public CalibrationCommands {
protected:
    void SetUp() override {
        // Installed before the base class makes the frame, so the menu is built with the tools'
        // entries. The base TearDown takes the tools away again.
        vorncom::installConversionTools();
        CalibrationCommands::SetUp();
    }
    // Chooses the File menu's entry as a click on it does.
    bool chooseSaveAspect() {
        // SendEvent() goes straight to the handlers and does not look at the item's state, so
        // IsEnabled() is tested first. The result is false if the entry is missing, disabled or
        // handled by nobody.
        wxMenuBar* bar = m_frame->GetMenuBar();
        const int index = bar ? bar->FindMenu("File") : wxNOT_FOUND;
        if (index == wxNOT_FOUND) return false;
        wxMenu* file = bar->GetMenu(size_t(index));
        for (wxMenuItem* item : file->GetMenuItems())
            if (!item->IsSeparator() && item->GetItemLabelText() == "Save Calibration Aspect...")
                return item->IsEnabled() && file->SendEvent(item->GetId());
        return false;
    }
};

TEST_F(AspectSaving, WithoutACalibrationTheCommandSaysWhyAndOpensNothing) {
    // The dark theme's boxes are the program's own, which the driver answers.
    vorn::testing_support::ColourThemeMode dark(gw::App::DarkColourTheme);
    String shown, title;
    int dialogs = 0;
    {
        // This driver waits for a dialog that must not come. Should it open, it is counted and
        // cancelled, and the test fails on the count instead of hanging in a modal loop.
        ModalDriver<vorncom::CalAspectDialog> aspect({[&](vorncom::CalAspectDialog* d) {
            ++dialogs;
            d->EndModal(wxID_CANCEL);
        }});
        // The first step reads the box while it is still open; the steps of clickId() are added
        // behind it and press OK. In the other order the text would be gone.
        std::vector<ModalDriver<gw::CustomDialog>::Step> steps{[&](gw::CustomDialog* box) {
            // The label as shown, wrapped to the box: its words.
            if (box->bodyLabel()) shown = String(box->bodyLabel()->GetLabel());
            shown.Replace("\n", " ");
            title = String(box->GetTitle());
        }};
        for (auto& step : ModalDriver<gw::CustomDialog>::clickId(wxID_OK)) steps.push_back(step);
        ModalDriver<gw::CustomDialog> box(steps);
        ASSERT_TRUE(chooseSaveAspect());
    }
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(shown, String("No calibration is open. A calibration aspect is made from the items of the open "
                            "calibration: open or create one first."));
    EXPECT_EQ(title, String("Save Calibration Aspect"));

    ASSERT_TRUE(m_frame->openFile(writeCalibration("open.ZolTune")));
    {
        // The same command with a calibration open. Cancelling is enough, as the test asks just
        // whether the dialog appears: dialogs goes from 0 to 1.
        ModalDriver<vorncom::CalAspectDialog> aspect({[&](vorncom::CalAspectDialog* d) {
            ++dialogs;
            d->EndModal(wxID_CANCEL);
        }});
        ASSERT_TRUE(chooseSaveAspect());
    }
    EXPECT_EQ(dialogs, 1);
}

TEST_F(CalibrationCommands, WithoutAnAspectReaderTheFileMenuHasNoOpenAspect) {
    const std::vector<String> labels = fileMenuLabels(m_frame);
    // Close Calibration is looked for first to show that the menu was read at all. An empty list
    // would give 0 for the two entries below as well.
    ASSERT_EQ(std::count(labels.begin(), labels.end(), String("Close Calibration")), 1) << "labels as shown";
    EXPECT_EQ(std::count(labels.begin(), labels.end(), String("Open Calibration Aspect...")), 0);
    // Saving one belongs to the calibration tools, which are not there either.
    EXPECT_EQ(std::count(labels.begin(), labels.end(), String("Save Calibration Aspect...")), 0);
}

TEST_F(AspectCommands, OpenAspectChoosesInTheAspectBrowserAppliesTheChosenItemsAndOpensTheTabFile) {
    const std::vector<String> labels = fileMenuLabels(m_frame);
    EXPECT_EQ(std::count(labels.begin(), labels.end(), String("Open Calibration Aspect...")), 1) << "in the File menu";
    ASSERT_TRUE(m_frame->openFile(writeCalibration("tune.ZolTune")));
    // The aspect's tab file: the text of a layout with one page, as the
    // aspect keeps it.
    vorn::MainDocumentPanel* area = m_frame->documentArea();
    // The area is emptied, given one page and saved, so the layout's text describes that page
    // alone. It is emptied again afterwards, so that a tab found at the end can have come from
    // nowhere but the aspect.
    area->clearTabs();
    area->addWorkPage(String("From the aspect"));
    const String tabPath = file("aspect-tab.ZolLayout");
    ASSERT_TRUE(m_frame->saveLayout(tabPath));
    m_tabFile = vorn::readTextFileUtf8(tabPath);
    area->clearTabs();
    // A folder of its own below the test's folder, so that the last check can tell the remembered
    // aspect folder from the one calibrations are kept in.
    const String folder = file("aspects");
    ASSERT_TRUE(wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    const String aspect = vorn::joinPath(folder, String("idle.ZolAspectx"));
    // The browser needs a file to select, but its content does not matter because the recorded
    // reader does not open it.
    std::ofstream(vorn::toFsPath(aspect)) << "aspect";

    // Cancelled in the browser: nothing is read.
    String title, wildcard;
    {
        using Browser = ModalDriver<vorn::layouts::CalBrowser>;
        // The title and the file filter are read while the browser is open. Cancelling then must
        // end the command before the reader, which would have put a path into m_loaded.
        Browser cancel({[&](vorn::layouts::CalBrowser* browser) {
            title = String(browser->GetTitle());
            wildcard = browser->osDialogWildcard();
            browser->EndModal(wxID_CANCEL);
        }});
        trigger(actions().openAspect);
    }
    EXPECT_EQ(title, String("Choose a calibration aspect file to open"));
    EXPECT_EQ(wildcard, String("Aspect Files (*.ZolAspect;*.ZolAspectx)|*.ZolAspect;*.ZolAspectx"));
    EXPECT_TRUE(m_loaded.empty());

    // Chosen: read, its load problems reported through the mediator, its
    // items picked in the item window and applied, its tab file opened.
    std::string reported;
    {
        using Browser = ModalDriver<vorn::layouts::CalBrowser>;
        Browser choose({[&](vorn::layouts::CalBrowser* browser) {
            browser->selectPath(aspect);
            browser->onAccept();
        }});
        // Moving and clicking are separate steps, so that the dialog's loop runs in between and
        // the pointer is on the button when the click comes.
        ModalDriver<CalAspectOpenDialog> apply({[](CalAspectOpenDialog* dialog) {
                                                    const wxRect r = dialog->applyButton()->GetScreenRect();
                                                    wxUIActionSimulator().MouseMove(r.x + r.width / 2,
                                                                                    r.y + r.height / 2);
                                                },
                                                [](CalAspectOpenDialog*) { wxUIActionSimulator().MouseClick(); }});
        vorn::AutomationCallScope quiet;  // the load problems' box is kept as text
        trigger(actions().openAspect);
        // Taken inside the block, since the kept text belongs to the scope object and is gone with
        // it.
        reported = quiet.text();
    }
    ASSERT_EQ(m_loaded, (std::vector<String>{aspect}));
    EXPECT_NE(reported.find("Unknown item skipped"), std::string::npos) << reported;
    EXPECT_EQ(m_applied, (std::vector<String>{String("Idle Speed")}))
        << "the item the definition has, applied to the open calibration; the other was left unchecked";
    // Exactly one tab, with the title saved earlier, shows that the aspect's text was loaded as a
    // layout once and that no further tab was added beside it.
    ASSERT_EQ(area->tabCount(), 1);
    EXPECT_EQ(area->tabTitle(area->tabAt(0)), String("From the aspect"));
    EXPECT_EQ(appSettings().user.getLastFolder(String("aspect")), folder) << "the next choice starts there";
}

}  // namespace
