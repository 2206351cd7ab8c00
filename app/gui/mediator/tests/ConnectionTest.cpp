// Going online and what follows: the safety warning, the baud-rate dialog and
// controls, the progress dialog's connection parts, the questions of the
// mediator when the ECU goes offline, fails its EPK check or asks for a
// reset, the secured and checksum states of the live channels, the baud
// rates kept per port kind; and end to end through the real comms engine
// against the simulated ECU: connecting, going offline, reconnecting.

#include "app/base/core/AppCommandHistory.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/settings/PortSettings.h"
#include "app/gui/mediator/ChannelValueWatch.h"
#include "app/gui/mediator/EcuBaudRate.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/mediator/EcuMediatorHost.h"
#include "app/gui/mediator/EcuProgressDialog.h"
#include "app/gui/mediator/SafetyWarningDialog.h"

#include "app/base/conversion/CalibrationComparer.h"
#include "app/base/session/CalibrationTools.h"
#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/comms/ports/Port.h"
#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/operations/EcuTransaction.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Command.h"
#include "framework/core/FsPath.h"
#include "framework/core/Logger.h"
#include "framework/core/Settings.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/HtmlView.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Notification.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/TaskDialog.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/GtkCriticals.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <map>
#include <set>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::ModalDriver;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
using vorn::testing_support::ScreenPixels;
using vorncom::CommsStatus;
namespace fx = vorncom::simfixture;
namespace gw = vorn::gui::wx;

// The user settings of the run live in a folder of the tests' own.
class SettingsFolder {
public:
    // The path inside the temporary folder can be used here because m_folder, a member, is built
    // before this body runs, though it is declared below. From now on loads and saves that use the
    // default path hit the tests' own file. The flag is set by hand because appSettings() is
    // shared by the whole run, and an earlier test may have left it false.
    SettingsFolder() {
        vorn::Settings::setDefaultPath(vorn::fromNativePath(m_folder.file("user_settings.xml")));
        appSettings().user.safetyWarning = true;
    }
    // The default path is reset in the body, and m_folder is destroyed after the body. In that
    // order the settings do not point at a folder that has already gone.
    ~SettingsFolder() { vorn::Settings::setDefaultPath(String()); }
    vorn::testing_support::TempFolder m_folder;
};

// The stored value of "safety_warning" as the file has it.
bool storedSafetyWarning() {
    // A fresh UserSettings object is loaded from disk instead of asking appSettings(). A test that
    // compares the two therefore also learns whether the change was written out, and not just held
    // in memory.
    UserSettings file(false);
    file.loadFromFile(vorn::Settings::defaultPath());
    return file.safetyWarning;
}

// The diagnostic log's lines ("<Warning> :text").
class LogLines {
public:
    // The installed policy keeps a reference to this object, so a LogLines must outlive the logger
    // it installs. The logger is process-wide: while one LogLines lives, the program's log lines
    // land in its vector, and two alive at once would displace each other.
    LogLines() { vorn::logging::Logger::install(std::make_unique<vorn::logging::Logger>(std::make_unique<Policy>(*this))); }
    // Taking the logger out first ends the writes before m_lines and m_lock are destroyed, since
    // members go after this body.
    ~LogLines() { vorn::logging::Logger::install(nullptr); }
    int count(const std::string& entry) const {
        // Log lines can be written from a thread other than the test's, such as one of the comms
        // engine, while the test counts. The same mutex guards the vector in write().
        std::lock_guard lock(m_lock);
        return int(std::count(m_lines.begin(), m_lines.end(), entry));
    }

private:
    class Policy : public vorn::logging::LoggerPolicy {
    public:
        explicit Policy(LogLines& owner) : m_owner(owner) {}
        void write(const std::string& line) override {
            std::lock_guard lock(m_owner.m_lock);
            // Keeps what follows the marker "> ~ ", whose four characters are skipped with the +
            // 4. A line ending in "> ~ <Info> :done" is stored as "<Info> :done", so that count()
            // can compare whole entries without whatever stands in front. It relies on the marker
            // being in the line.
            m_owner.m_lines.push_back(line.substr(line.find("> ~ ") + 4));
        }
        void flush() override {}

    private:
        LogLines& m_owner;
    };
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// The screen under the window as a picture in the build's artifacts.
void saveScreenshot(const wxRect& rect, const char* name) {
    // ASSERT_TRUE returns from this helper alone. After a failed capture the test is marked as
    // failed, but its own body carries on behind the call.
    ScreenPixels pixels(rect);
    ASSERT_TRUE(pixels.ok());
    const wxImage image = pixels.image();
    // With wxPATH_MKDIR_FULL missing parent folders are made too, and a folder that exists already
    // is no error, so several tests can save into the same place in any order.
    wxFileName::Mkdir(CALVIX_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // wxImage writes PNG only once the PNG handler is registered. Without this call SaveFile would
    // fail in a run where nothing else had registered it.
    wxInitAllImageHandlers();
    EXPECT_TRUE(image.SaveFile(wxString(CALVIX_SCREENSHOT_FOLDER) + "/" + name, wxBITMAP_TYPE_PNG));
}

// Pixels of about that colour inside the rectangle.
int pixelsNear(const wxRect& rect, const wxColour& colour, int tolerance = 40) {
    // The screen is captured once and the pixels are then addressed relative to the rectangle's
    // own corner, so x and y start at 0 wherever the window stands.
    ScreenPixels pixels(rect);
    int n = 0;
    for (int y = 0; y < rect.height; ++y)
        for (int x = 0; x < rect.width; ++x) {
            // The distance is the sum of the three channel differences, and it must stay strictly
            // below the tolerance. For the red (204, 51, 51) a pixel of (214, 61, 61) is 30 away
            // and counts at the default 40, while white is 51 + 204 + 204 = 459 away and does not.
            // The margin lets slightly blended edges of drawn text count as well.
            const wxColour c = pixels.at(x, y);
            if (std::abs(c.Red() - colour.Red()) + std::abs(c.Green() - colour.Green()) +
                    std::abs(c.Blue() - colour.Blue()) <
                tolerance)
                ++n;
        }
    return n;
}

// Clicks through the real pointer, at screen coordinates, so the window has to be shown and
// uncovered at its centre. The click is input for the event loop and is handled when the loop next
// runs. That is why callers outside a modal driver follow it with runLoopUntil instead of checking
// the result at once.
void clickCentre(wxWindow* window) {
    const wxRect r = window->GetScreenRect();
    wxUIActionSimulator sim;
    sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    sim.MouseClick();
}

// Stands in for the main window towards the mediator. Calls are counted or stored instead of acted
// on, except updateActionStates, which is dropped. The parent stays null until the fixture has
// created its frame.
class CountingHost : public IEcuMediatorHost {
public:
    void refreshTitleAndPage() override { ++pageRefreshes; }
    void refreshTitle() override { ++titleRefreshes; }
    void updateActionStates() override {}
    wxWindow* dialogParent() override { return parent; }
    void showProgress(double fraction) override { progress.push_back(fraction); }
    void refreshEcuStatePanes() override { ++paneRefreshes; }
    void showStatusText(const String& text) override { statusTexts.push_back(text); }

    int pageRefreshes = 0, titleRefreshes = 0, paneRefreshes = 0;
    std::vector<String> statusTexts;
    std::vector<double> progress;
    wxWindow* parent = nullptr;
};

// A mediator whose rate changes are recorded, and whose port, definition
// and save prompt the test gives.
class TestMediator : public EcuMediator {
public:
    using EcuMediator::EcuMediator;
    using EcuMediator::onEcuWentOffline;
    // The rate is recorded before the base class acts on it, and the call is still passed on, so
    // the mediator's real behaviour runs. The list therefore shows every request in order,
    // repeated rates included.
    void changeBaudRate(unsigned rate) override {
        rates.push_back(rate);
        EcuMediator::changeBaudRate(rate);
    }
    // Zero means that the test has set no rate, and the real mediator is asked. With current =
    // 115200 a test can open the baud dialog on that rate without having a connection.
    unsigned currentBaudRate() override { return current ? current : EcuMediator::currentBaudRate(); }
    std::optional<vorncom::EcuPortDescription> connectionPort() override { return port; }
    // Answers with the same definition whatever identity the ECU reports. A test that connects
    // must set the member beforehand; until then the returned pointer is null.
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definitionForIdentity(const vorncom::EcuIdentity&) override {
        return definition;
    }

    std::vector<unsigned> rates;
    unsigned current = 0;
    std::optional<vorncom::EcuPortDescription> port;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition;
};

// ---- the safety warning ----

TEST(SafetyWarning, OkIsEnabledOnlyOnceTheBoxIsTicked) {
    SettingsFolder settings;
    std::optional<bool> okBefore, okAfter;
    int headingRed = 0;
    using Driver = ModalDriver<SafetyWarningDialog>;
    // A click that a loaded machine delivers late must not be undone when
    // the driver runs its steps again: the box is clicked only while clear,
    // the state before the tick is taken once, and the next step waits for
    // the tick to arrive.
    Driver driver({[&](SafetyWarningDialog* d) {
                       // Runs the update-UI handlers of the dialog and its children now instead of
                       // at the next idle moment. A button whose state is set by such a handler
                       // would otherwise be read in its old state.
                       d->UpdateWindowUI(wxUPDATE_UI_RECURSE);
                       if (!okBefore) okBefore = d->okButton()->IsEnabled();
                       if (!d->acknowledgeCheck()->IsChecked()) clickCentre(d->acknowledgeCheck());
                   },
                   [&](SafetyWarningDialog* d) {
                       if (!d->acknowledgeCheck()->IsChecked()) return Driver::stayOnThisStep();
                       d->UpdateWindowUI(wxUPDATE_UI_RECURSE);
                       okAfter = d->okButton()->IsEnabled();
                       // The red heading of the notice is on the screen.
                       headingRed = pixelsNear(d->html()->GetScreenRect(), wxColour(0xCC, 0x33, 0x33));
                       saveScreenshot(d->GetScreenRect(), "safety-warning.png");
                   },
                   [](SafetyWarningDialog* d) { clickCentre(d->okButton()); }});
    // This call blocks in the dialog's modal loop, so the driver has to exist before it: its steps
    // run from inside that loop. The checks below run after the last step has clicked OK and the
    // loop has ended.
    EXPECT_TRUE(safetyWarningAccepted(false));
    EXPECT_EQ(okBefore, std::optional<bool>(false));
    EXPECT_EQ(okAfter, std::optional<bool>(true));
    EXPECT_GT(headingRed, 20) << "the heading is drawn in its red";
    EXPECT_FALSE(appSettings().user.safetyWarning) << "acknowledged: not shown again";
    EXPECT_FALSE(storedSafetyWarning()) << "saved at once";
}

// Started for automation, or driven by a client, nobody may be there to
// tick the box: the client's connect stands for it, and the log says so. The
// setting is left as it was, so a user who comes later still sees it.
TEST(SafetyWarning, InAnUnattendedRunItIsNotShownAndTheConnectGoesOn) {
    SettingsFolder settings;
    LogLines log;
    // The step is a safety net that should stay unused. If the dialog does open, the test fails,
    // and ending the dialog keeps the run from hanging in a modal loop that nobody answers.
    ModalDriver<SafetyWarningDialog> noDialog({[](SafetyWarningDialog* d) {
        ADD_FAILURE() << "the safety warning was shown";
        d->EndModal(wxID_CANCEL);
    }});
    // The hook is global to the process. It is set around this one call and taken back before the
    // results are checked, so that later tests do not count as unattended.
    vorn::setUnattendedRun([] { return true; });
    const bool accepted = safetyWarningAccepted(false);
    vorn::setUnattendedRun(nullptr);
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(appSettings().user.safetyWarning);
    EXPECT_EQ(log.count("<Warning> :Safety warning not shown in an unattended run: the automation client's connect is taken as "
                        "its acknowledgement"),
              1);
}

// Each row runs a dialog of its own with the box ticked or not and ends it in one way. The last
// column is simply the opposite of the tick: cancelling with the box ticked switches the warning
// off just as OK does, and the single unticked row is the one that keeps it on.
TEST(SafetyWarning, TheBoxDecidesWhetherTheWarningComesAgainHoweverTheDialogEnds) {
    SettingsFolder settings;
    struct Case {
        const char* name;
        bool tick;
        int end;  // the id the dialog ends with; 0: closed by its title bar
        bool warnAgain;
    };
    for (const Case& c : {Case{"ticked, cancelled", true, wxID_CANCEL, false},
                          Case{"ticked, closed", true, 0, false},
                          Case{"unticked, cancelled", false, wxID_CANCEL, true},
                          Case{"ticked, OK", true, wxID_OK, false}}) {
        SCOPED_TRACE(c.name);
        // A ticked row leaves false in the shared settings. Without setting it back, the next
        // dialog would start with its box ticked, and the check on the untouched box would fail.
        appSettings().user.safetyWarning = true;
        SafetyWarningDialog dialog;
        EXPECT_FALSE(dialog.acknowledgeCheck()->GetValue()) << "unticked while the warning is on";
        dialog.acknowledgeCheck()->SetValue(c.tick);
        if (c.end == 0) {
            // This row does not show the dialog; the close event that a title bar would send is
            // built and handed to its event handler directly. No modal loop is entered, so no
            // driver is needed here.
            wxCloseEvent close(wxEVT_CLOSE_WINDOW, dialog.GetId());
            close.SetEventObject(&dialog);
            dialog.GetEventHandler()->ProcessEvent(close);
        } else {
            ModalDriver<SafetyWarningDialog> driver({[&c](SafetyWarningDialog* d) { d->EndModal(c.end); }});
            EXPECT_EQ(dialog.ShowModal(), c.end);
        }
        // Memory and file are both checked, because the choice has to reach the disk however the
        // dialog ended.
        EXPECT_EQ(appSettings().user.safetyWarning, c.warnAgain);
        EXPECT_EQ(storedSafetyWarning(), c.warnAgain);
    }
    // Switched off, the box starts ticked.
    SafetyWarningDialog again;
    // Depends on the last row of the table, which ends with the box ticked and so leaves the
    // setting false.
    EXPECT_TRUE(again.acknowledgeCheck()->GetValue());
}

TEST(SafetyWarning, NoDialogInAHelpGenerationRunOrWhileSwitchedOff) {
    SettingsFolder settings;
    LogLines log;
    int shown = 0;
    // One driver covers all three calls. The first two must not open a dialog, which the count of
    // 0 proves, so its step is still unused when the third call needs it to cancel.
    ModalDriver<SafetyWarningDialog> driver({[&](SafetyWarningDialog* d) {
        ++shown;
        d->EndModal(wxID_CANCEL);
    }});
    // The setting is still true here, put there by SettingsFolder, so it is the argument alone
    // that skips the dialog. In the next call the argument is false and the setting does it.
    EXPECT_TRUE(safetyWarningAccepted(true));
    EXPECT_EQ(log.count("<Warning> :Safety warning skipped in a help-generation run"), 1);
    appSettings().user.safetyWarning = false;
    EXPECT_TRUE(safetyWarningAccepted(false));
    EXPECT_EQ(shown, 0);
    // On again, a cancelled warning stops the connect.
    appSettings().user.safetyWarning = true;
    EXPECT_FALSE(safetyWarningAccepted(false));
    EXPECT_EQ(shown, 1);
}

TEST(SafetyWarning, TheNoticeTakesTheThemeColoursOnlyInTheDarkTheme) {
    const String light = SafetyWarningDialog::noticeHtml(false);
    // The start is compared as a whole, which also proves that the light notice has no colour
    // attributes in its body tag. The dark notice has them at that very place.
    EXPECT_TRUE(light.StartsWith("<html><body><h2><font color=\"#CC3333\">WARNING</font></h2><p>"));
    EXPECT_TRUE(light.EndsWith("</p></body></html>"));
    size_t paragraphs = 0;
    // Each search begins one character after the previous hit, so the same tag is not found twice,
    // and the loop ends when find returns npos.
    for (size_t at = light.find("<p>"); at != String::npos; at = light.find("<p>", at + 1)) ++paragraphs;
    EXPECT_EQ(paragraphs, 5u);
    EXPECT_TRUE(light.Contains("mailto:"));
    const String dark = SafetyWarningDialog::noticeHtml(true);
    EXPECT_TRUE(dark.StartsWith("<html><body bgcolor=\"#")) << dark.Left(60);
    EXPECT_TRUE(dark.Contains("\" text=\"#") && dark.Contains("\" link=\"#"));
}

// ---- the baud rate ----

class BaudRateTest : public ::testing::Test {
protected:
    // The frame is parent both for the dialogs tests make themselves and, through the host, for
    // those of the mediator. It must exist before the mediator is built, because the mediator is
    // given the host at that moment.
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "baud", wxPoint(20, 20), wxSize(500, 300));
        frame->Show();
        host.parent = frame;
        mediator.emplace(&host);
    }
    // The mediator goes first, while its host and the dialogs' parent still exist. Destroy() on a
    // top-level window merely queues it for deletion, so the loop runs until the frame has left
    // the queue and cannot reach into the next test. The pointer is compared in that wait, not
    // followed.
    void TearDown() override {
        mediator.reset();
        frame->Destroy();
        runLoopUntil([this] { return !wxTheApp->IsScheduledForDestruction(frame); });
    }
    SettingsFolder settings;
    CountingHost host;
    wxFrame* frame = nullptr;
    // Held in an optional so that SetUp and TearDown decide when it is made and destroyed, and not
    // the order of the members.
    std::optional<TestMediator> mediator;
};

TEST_F(BaudRateTest, TheListedRowAndTheEditStayInStep) {
    EcuBaudRateDialog dialog(frame);
    ASSERT_EQ(dialog.rates().count(), 1);
    EXPECT_EQ(dialog.rates().items.front(), 115200u);
    EXPECT_EQ(dialog.GetTitle(), "Change Baud Rate");
    struct Case {
        unsigned rate;
        unsigned selected;
    };
    // A selected rate of 0 means that no row is selected. With 57600, which the list does not
    // hold, the selection goes while the edit keeps 57600. The return to 115200 shows that a lost
    // selection is found again, and 0 is passed through as a rate like the others.
    for (const Case& c : {Case{115200, 115200}, Case{57600, 0}, Case{115200, 115200}, Case{0, 0}}) {
        SCOPED_TRACE(c.rate);
        dialog.setRate(c.rate);
        EXPECT_EQ(dialog.selectedRate(), c.selected);
        EXPECT_EQ(dialog.chosenRate(), c.rate);
    }
    // Typing selects the row that holds the typed rate, or none.
    for (const Case& c : {Case{115200, 115200}, Case{9600, 0}, Case{115200, 115200}}) {
        SCOPED_TRACE(c.rate);
        // The text goes into the inner text control, as typing would, and not through setRate().
        // This tests the way from the edit to the grid, which the loop above does not use.
        dialog.customRateEdit()->edit()->SetValue(wxString::Format("%u", c.rate));
        EXPECT_EQ(dialog.selectedRate(), c.selected);
    }
    // Selecting the row writes its rate into the edit.
    dialog.customRateEdit()->edit()->SetValue("300");
    // The edit holds 300 at this point, so 115200 can only have come from the selected row, the
    // single one in the list.
    dialog.grid()->setRootSelection(vorn::ModelSelection(vorn::ModelIndex(0, 0)));
    EXPECT_EQ(dialog.chosenRate(), 115200u);
}

TEST_F(BaudRateTest, SetRateAsksTheMediatorForTheTypedRateOnOkOnly) {
    // The panel and the controls are child windows, owned by their wx parents and deleted together
    // with the frame. They are not to be deleted here.
    auto* panel = new gw::Panel(frame);
    auto* controls = new EcuBaudRateControls(panel, &*mediator);
    EXPECT_EQ(controls->GetName(), "EcuBaudRateControls");
    mediator->current = 115200;
    std::optional<unsigned> shownSelected;
    {
        // The driver has to stand before changeRate(), which opens the dialog modally and returns
        // when it has ended. The braces end this driver before the second one is made, so that the
        // two do not compete for one dialog.
        ModalDriver<EcuBaudRateDialog> driver({[&](EcuBaudRateDialog* d) {
                                                   shownSelected = d->selectedRate();
                                                   d->customRateEdit()->edit()->SetValue("9600");
                                               },
                                               [](EcuBaudRateDialog* d) { clickCentre(d->FindWindow(wxID_OK)); }});
        controls->changeRate();
    }
    EXPECT_EQ(shownSelected, std::optional<unsigned>(115200)) << "opened on the mediator's rate";
    EXPECT_EQ(mediator->rates, std::vector<unsigned>{9600}) << "the list holds only 115200";
    {
        ModalDriver<EcuBaudRateDialog> driver({[](EcuBaudRateDialog* d) { d->customRateEdit()->edit()->SetValue("4800"); },
                                               [](EcuBaudRateDialog* d) { clickCentre(d->FindWindow(wxID_CANCEL)); }});
        // Here 4800 was typed before Cancel. The list of rates still holding just 9600 proves that
        // the typed text is not passed on by itself.
        controls->changeRate();
    }
    EXPECT_EQ(mediator->rates, std::vector<unsigned>{9600}) << "Cancel changes nothing";
    EXPECT_TRUE(runLoopUntil([] { return !ModalDriver<EcuBaudRateDialog>::running(); }));
}

TEST_F(BaudRateTest, RatesAreKeptUnderTheKeyOfTheirPortKind) {
    struct Case {
        int kind;
        const wchar_t* key;
    };
    for (const Case& c : {Case{vorn::PortKindCom, L"port/com/baud"}, Case{vorn::PortKindVsb, L"port/vsb/baud"},
                          Case{vorn::PortKindFtdi, L"port/ftdi/baud"}}) {
        SCOPED_TRACE(c.kind);
        // Adding the kind's number gives each kind a rate of its own. A rate written under the key
        // of another kind would then show as a wrong value and not pass by coincidence.
        EcuMediator::storeBaudRate(c.kind, 57600 + unsigned(c.kind));
        UserSettings file(false);
        file.loadFromFile(vorn::Settings::defaultPath());
        EXPECT_EQ(file.value(String(c.key)).toUInt(), 57600u + unsigned(c.kind));
    }
    // A kind without a rate of its own stores nothing, and the file is
    // still written.
    const auto before = appSettings().user.values().size();
    // The number of values is compared before and after, so a rate that was filed under some new
    // key for kind 3 would be noticed whatever that key was called.
    EcuMediator::storeBaudRate(3, 1200);
    EXPECT_EQ(appSettings().user.values().size(), before);
}

// ---- the progress dialog's connection parts ----

class HeldTxn : public vorncom::EcuTransaction {
public:
    HeldTxn() : EcuTransaction(String("held")) {}
    // Starts successfully and then does nothing, so the transaction stays open until the test
    // calls finish(). That keeps its progress dialog on the screen for as long as the test looks
    // at it.
    bool onStart() override { return true; }
};

// At its smallest the dialog still gives every part its own minimum: the
// log squeezed below its height left GTK sizing the log's scroll bar
// negative whenever a window manager resized the dialog as it appeared.
TEST_F(BaudRateTest, AtItsMinimumSizeTheLogKeepsItsOwnMinimumHeight) {
    vorn::RefCountedGuardedPtr<vorncom::EcuTransaction> t(new HeldTxn);
    ASSERT_TRUE(mediator->runWithProgress(t, String("Connecting to ECU")));
    // The guarded pointer turns null if the dialog is destroyed, which can happen whenever the
    // event loop runs. Tests therefore assert it before use and test it again inside their waits.
    vorn::GuardedPtr<EcuProgressDialog> dialog = mediator->progressDialogs().back();
    ASSERT_TRUE(dialog);
    dialog->SetSize(dialog->GetMinSize());
    dialog->Layout();
    ASSERT_NE(dialog->log(), nullptr);
    EXPECT_GE(dialog->log()->GetSize().y, dialog->log()->GetMinSize().y)
        << "dialog " << dialog->GetSize().x << "x" << dialog->GetSize().y;
    EXPECT_GE(dialog->detail()->GetSize().y, dialog->detail()->GetMinSize().y);
    // Ends the held transaction by hand, because nothing else will, before TearDown destroys the
    // mediator.
    t->finish(0);
}

// Under a window manager (scripts/test.sh runs this once more with openbox)
// the dialog is sized below its minimum for a moment as it appears, before
// its frame's height is counted: its log keeps its own least size all the
// same, and GTK never sizes the log's scroll bars negative.
TEST_F(BaudRateTest, AsTheConnectDialogAppearsItsLogIsNeverSqueezed) {
    vorn::testing_support::GtkCriticalCount criticals;
    vorn::RefCountedGuardedPtr<vorncom::EcuTransaction> t(new HeldTxn);
    ASSERT_TRUE(mediator->runWithProgress(t, String("Connecting to ECU")));
    vorn::GuardedPtr<EcuProgressDialog> dialog = mediator->progressDialogs().back();
    ASSERT_TRUE(dialog);
    ASSERT_NE(dialog->log(), nullptr);
    // The three sizes are taken before the event loop has run, so they are the ones the dialog was
    // built with. What the window manager does while the dialog appears is measured against them.
    const wxSize given = dialog->GetSize();
    const wxSize least = dialog->log()->GetMinSize();
    wxSize smallest = dialog->log()->GetSize();
    bool sizedBelow = false;
    dialog->Bind(wxEVT_SIZE, [&](wxSizeEvent& event) {
        // Skip() lets the event travel on to the dialog's own size handling. Without it this
        // observer would swallow the event, the children would not be laid out, and the test would
        // change what it measures.
        event.Skip();
        if (event.GetSize().y < given.y) sizedBelow = true;
    });
    dialog->log()->Bind(wxEVT_SIZE, [&](wxSizeEvent& event) {
        event.Skip();
        // DecTo lowers width and height separately. After sizes of 400x200 and 380x220 the record
        // is 380x200, so a short squeeze in either direction is remembered even when the log gets
        // its size back.
        smallest.DecTo(event.GetSize());
    });
    ASSERT_TRUE(runLoopUntil([&] { return dialog && dialog->IsShownOnScreen(); }));
    // Nothing else resizes the dialog without a manager; a manager gives it
    // its size back after the moment below its minimum.
    if (vorn::testing_support::windowManagerRuns())
        runLoopUntil([&] { return dialog && sizedBelow && dialog->GetSize() == given; });
    EXPECT_GE(smallest.x, least.x);
    EXPECT_GE(smallest.y, least.y);
    EXPECT_EQ(criticals.count(), 0);
    t->finish(0);
}

TEST_F(BaudRateTest, OneBaudPanelOneChangeConnectionButtonAndNeverNarrower) {
    vorn::RefCountedGuardedPtr<vorncom::EcuTransaction> t(new HeldTxn);
    ASSERT_TRUE(mediator->runWithProgress(t, String("Connecting to ECU")));
    vorn::GuardedPtr<EcuProgressDialog> dialog = mediator->progressDialogs().back();
    ASSERT_TRUE(dialog);
    const int width = dialog->GetSize().x;
    (*t->signals.guiMessage)(String("rate?"), 1, 0);
    EXPECT_EQ(dialog->baudRateControls(), nullptr) << "only kind 0 asks for the controls";
    (*t->signals.guiMessage)(String("rate?"), 0, 0);
    EcuBaudRateControls* controls = dialog->baudRateControls();
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(controls->GetParent(), dialog.get());
    (*t->signals.guiMessage)(String("again"), 0, 0);
    EXPECT_EQ(dialog->baudRateControls(), controls);
    int panels = 0;
    // Counts the direct children that really are such a panel. Comparing the returned pointer
    // alone would not reveal a second panel that was added without being stored.
    for (wxWindow* child : dialog->GetChildren()) panels += dynamic_cast<EcuBaudRateControls*>(child) != nullptr;
    EXPECT_EQ(panels, 1);
    EXPECT_GE(dialog->GetSize().x, width);

    // The first call creates the button and later calls return the same one, so callers need not
    // remember whether it is there already.
    gw::Button* change = dialog->addChangeConnectionButton();
    EXPECT_EQ(dialog->addChangeConnectionButton(), change);
    EXPECT_EQ(change->GetLabel(), "Change Connection...");
    EXPECT_EQ(dialog->buttonSizer()->GetItem(size_t(0))->GetWindow(), change) << "left of the stretch";
    t->finish(0);
}

TEST_F(BaudRateTest, ProgressPulsesForNegativeFractionsAndSetsOnlyChangedValues) {
    vorn::RefCountedGuardedPtr<vorncom::EcuTransaction> t(new HeldTxn);
    ASSERT_TRUE(mediator->runWithProgress(t, String("Working")));
    vorn::GuardedPtr<EcuProgressDialog> dialog = mediator->progressDialogs().back();
    ASSERT_TRUE(dialog);
    struct Step {
        double fraction;
        int last;
    };
    // A negative fraction is kept as -1, the pulsing state. Others become whole percent, cut off
    // and not rounded: 0.999 gives 99.9 and so 99, which keeps the bar from showing 100 before the
    // work is done. The repeated 0.5 leaves 50 as it is.
    for (const Step& s : {Step{-1.0, -1}, Step{0.5, 50}, Step{0.5, 50}, Step{0.999, 99}}) {
        (*t->signals.progress)(s.fraction, 0);
        EXPECT_EQ(dialog->lastValue(), s.last) << s.fraction;
    }
    EXPECT_EQ(dialog->gauge()->GetValue(), 99);
    t->finish(0);
}

// ---- the mediator's questions ----

// A watch the test feeds: bound names are recorded, reads are delivered by
// hand.
struct FakeWatches {
    struct Watch : ChannelValueWatch {
        explicit Watch(FakeWatches& owner) : owner(owner) {}
        bool bind(vorncom::Vyn&, const String& name, ReadSlot slot) override {
            // The attempt is noted before it is known whether the channel exists. That way a test
            // can check which names were tried and in which order, including those that were
            // refused.
            owner.attempts.push_back(name.ToStdString());
            if (!owner.channels.count(name.ToStdString())) return false;
            // The slot is moved into the map under the channel's name, and the test calls it there
            // to play the part of a live read. unbind() does nothing, so a slot stays in the map
            // until it is replaced or the fake goes.
            owner.slots[name.ToStdString()] = std::move(slot);
            return true;
        }
        void unbind() override {}
        FakeWatches& owner;
    };
    FakeWatches() {
        // The factory is global and its closure holds this object, as does each watch it makes.
        // The destructor takes the factory back, so that no watch is made with a reference to a
        // fake that has gone.
        setChannelValueWatchFactory([this](vorncom::Ecu*) { return std::make_unique<Watch>(*this); });
    }
    ~FakeWatches() { setChannelValueWatchFactory({}); }
    std::set<std::string> channels;
    std::vector<std::string> attempts;
    std::map<std::string, ChannelValueWatch::ReadSlot> slots;
};

using ConnectionEvents = BaudRateTest;

// This is the sum of two flags, connected and identified, and not the single flag of the same name
// in CommsStatus. The tests feed such masks to onCommsStatusChanged() in place of a real link.
constexpr uint32_t kIdentified = CommsStatus::kConnected | CommsStatus::kIdentified;
constexpr uint32_t kOfflineIdentified = kIdentified | CommsStatus::kOffline;

// A top-level window that has been told to go stays in wx's list until the pending deletions are
// carried out. Leaving those out makes the count show the dialogs a user can still answer.
int openTaskDialogs(const char* name) {
    int n = 0;
    for (wxWindow* w : wxTopLevelWindows)
        if (w->GetName() == name && !wxTheApp->IsScheduledForDestruction(w)) ++n;
    return n;
}

TEST_F(ConnectionEvents, WentOfflineAsksOnceOnlyAfterIdentifiedAndHonoursDontAsk) {
    // Offline straight after a status without identification: nothing.
    mediator->onCommsStatusChanged(CommsStatus::kConnected);
    mediator->onCommsStatusChanged(CommsStatus::kConnected | CommsStatus::kOffline);
    EXPECT_EQ(mediator->wentOfflineDialog(), nullptr);

    mediator->onCommsStatusChanged(kIdentified);
    mediator->onCommsStatusChanged(kOfflineIdentified);
    gw::TaskDialog* dialog = mediator->wentOfflineDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->IsModal());
    EXPECT_EQ(dialog->mainInstructionLabel()->GetLabel(), "ECU Went Offline");
    EXPECT_EQ(dialog->checkBox()->GetLabel(), "Don't ask again until restarting " + wxTheApp->GetAppDisplayName());
    // Back online and offline again while it is open: still one.
    mediator->onCommsStatusChanged(kIdentified);
    mediator->onCommsStatusChanged(kOfflineIdentified);
    EXPECT_EQ(openTaskDialogs("EcuWentOfflineDialog"), 1);

    // "Ignore" with the box ticked: no question until the program restarts,
    // not even after a disconnect.
    dialog->checkBox()->SetValue(true);
    wxWindow* ignore = dialog->FindWindow(wxID_CANCEL);
    ASSERT_NE(ignore, nullptr);
    clickCentre(ignore);
    ASSERT_TRUE(runLoopUntil([&] { return mediator->wentOfflineDialog() == nullptr; }, 30s));
    EXPECT_TRUE(mediator->dontAskWentOffline());
    // A status of 0 is the end of the connection. It resets what belongs to one connection, but
    // the choice made here is meant to outlast it, so the next identified link going offline must
    // stay silent.
    mediator->onCommsStatusChanged(0);
    mediator->onCommsStatusChanged(kIdentified);
    mediator->onCommsStatusChanged(kOfflineIdentified);
    EXPECT_EQ(mediator->wentOfflineDialog(), nullptr);
    EXPECT_TRUE(mediator->dontAskWentOffline());
}

TEST_F(ConnectionEvents, EpkFailureAsksUntilStayConnectedAndAgainAfterADisconnect) {
    // The first argument changes from call to call, 3, 4, 5 and 6, while 51 stays the same: it is
    // the event that raises this question. The events are handed in directly, without an ECU.
    mediator->onCommsEvent(3, 51);
    gw::TaskDialog* dialog = mediator->epkDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetTitle(), "EPK Verification Failure");
    EXPECT_EQ(dialog->mainInstructionLabel()->GetLabel(), "Incorrect ECU Type Detected");
    mediator->onCommsEvent(4, 51);
    EXPECT_EQ(openTaskDialogs("EpkVerificationFailureDialog"), 1) << "one at a time";
    clickCentre(dialog->FindWindow(wxID_OK));  // Stay Connected
    ASSERT_TRUE(runLoopUntil([&] { return mediator->epkDialog() == nullptr; }, 30s));
    EXPECT_TRUE(mediator->ignoreEpkFailure());
    mediator->onCommsEvent(5, 51);
    EXPECT_EQ(mediator->epkDialog(), nullptr) << "the choice holds while connected";
    // Unlike the choice in the offline question, staying connected in spite of the failure is
    // forgotten at a disconnect, because the next link may lead to another ECU.
    mediator->onCommsStatusChanged(0);
    EXPECT_FALSE(mediator->ignoreEpkFailure());
    mediator->onCommsEvent(6, 51);
    ASSERT_NE(mediator->epkDialog(), nullptr);
    // This second question is left unanswered, so the test removes it itself before the fixture
    // takes the mediator and the frame down.
    mediator->epkDialog()->Destroy();
}

TEST_F(ConnectionEvents, AnEcuResetIsAskedForOnlyForReasonsSevenAndNine) {
    int asked = 0;
    // Each driver answers one box: a box made later may take the place of
    // the earlier one, which a driver still alive would take for its own.
    using Steps = std::vector<ModalDriver<gw::TaskDialog>::Step>;
    // Builds the two steps for one box: the first counts and checks it, the second presses the
    // given button. The button is captured by value because it is a parameter, gone by the time
    // the step runs; the counter is captured by reference so that it adds up over both drivers.
    const auto answered = [&](int button) {
        return Steps{[&asked](gw::TaskDialog* d) {
                         ++asked;
                         EXPECT_EQ(d->GetName(), "ResetEcuDialog");
                         EXPECT_EQ(d->mainInstructionLabel()->GetLabel(), "Reset ECU");
                     },
                     [button](gw::TaskDialog* d) { clickCentre(d->FindWindow(button)); }};
    };
    {
        ModalDriver<gw::TaskDialog> driver(answered(wxID_OK));
        // These reasons are accepted at once. The driver is alive meanwhile, so a box that did
        // appear would be answered and would show in the count instead of blocking the test.
        for (const int reason : {0, 2, 5, 8}) EXPECT_TRUE(mediator->confirmEcuReset(reason)) << reason;
        EXPECT_EQ(asked, 0);
        EXPECT_TRUE(mediator->confirmEcuReset(7)) << "I have reset the ECU";
        EXPECT_EQ(asked, 1);
    }
    // Suppressed, both reasons are accepted without a box; let go, the box
    // comes again.
    mediator->setEcuResetPopupSuppressed(true);
    // No driver exists here, as the first one ended with its block. Suppression therefore has to
    // keep the box from opening at all, not merely have it answered.
    for (const int reason : {7, 9}) EXPECT_TRUE(mediator->confirmEcuReset(reason)) << reason;
    EXPECT_EQ(asked, 1);
    mediator->setEcuResetPopupSuppressed(false);
    ModalDriver<gw::TaskDialog> again(answered(wxID_CANCEL));
    EXPECT_FALSE(mediator->confirmEcuReset(9)) << "cancelled";
    EXPECT_EQ(asked, 2);
}

TEST_F(ConnectionEvents, SecuredAndChecksumStatesFollowTheLiveChannelsAfterADefinitionReset) {
    FakeWatches watches;
    // Leaves out "error ee checksum" on purpose, so that binding it fails and the mediator has to
    // go on to the older name.
    watches.channels = {"secstat", "error checksum"};
    std::vector<bool> secured, checksum;
    const vorn::SignalConnection securedKept = mediator->securedChanged.connect([&](bool on) { secured.push_back(on); });
    const vorn::SignalConnection checksumKept =
        mediator->checksumErrorChanged.connect([&](bool on) { checksum.push_back(on); });
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = fx::makeDefinition();
    // Setting the definition is the reset that makes the mediator bind its watches, so the fake
    // and both signal connections have to be in place before this line.
    mediator->calibration()->setVyn(definition.get(), true);
    EXPECT_EQ(watches.attempts, (std::vector<std::string>{"secstat", "error ee checksum", "error checksum"}))
        << "the checksum falls back to the older channel name";
    // -1 means not known yet: the channel is bound but no value has arrived. 0 stands for
    // unsecured and 1 for secured.
    EXPECT_EQ(mediator->securedState(), -1);
    ASSERT_TRUE(watches.slots.count("secstat") && watches.slots.count("error checksum"));

    auto& secstat = watches.slots["secstat"];
    secstat(0x80);
    EXPECT_TRUE(secured.empty()) << "the first read only records the state";
    EXPECT_EQ(mediator->securedState(), 1);
    // Bit 7 decides. 0x00 clears it and reports false; 0x7F has every lower bit set but not this
    // one, so nothing changes; 0x180 has it set along with a higher bit, so true is reported.
    // Three reads thus give two signals.
    secstat(0x00);
    secstat(0x7F);  // the secured bit alone counts
    secstat(0x180);
    EXPECT_EQ(secured, (std::vector<bool>{false, true}));
    secstat(std::nullopt);
    EXPECT_EQ(mediator->securedState(), -1) << "the channel went";

    auto& error = watches.slots["error checksum"];
    // Unlike the secured state, the first read already gives a signal, here false. The second 0 is
    // no change and is not reported. Any value other than 0 means an error, so 3 reports true and
    // the state becomes 1, not 3.
    error(0);
    error(0);
    error(3);
    EXPECT_EQ(checksum, (std::vector<bool>{false, true})) << "the first read after the reset already tells";
    EXPECT_EQ(mediator->checksumErrorState(), 1);
    // Takes the definition back out of the session before the locals of this body, the fake
    // watches among them, are destroyed.
    mediator->calibration()->setVyn(nullptr);
}

TEST_F(ConnectionEvents, ACancelledSavePromptLeavesTheConnectionAsItWas) {
    int prompts = 0;
    // Returning false plays the user who cancels the save question. doConnect() must then give up
    // before it starts a transaction or leaves a connect waiting.
    mediator->setSavePrompt([&](bool) {
        ++prompts;
        return false;
    });
    EXPECT_FALSE(mediator->doConnect());
    EXPECT_EQ(prompts, 1);
    EXPECT_TRUE(mediator->transactions().empty()) << "no connect started";
    EXPECT_FALSE(mediator->connectPending());
}

// ---- end to end: the simulated ECU through the real comms engine ----

class ConnectEndToEnd : public BaudRateTest {
protected:
    // The base class goes first because the mediator has to exist before it is given a port and a
    // definition. The warning is switched off, as otherwise doConnect() would open a modal dialog
    // that nobody answers. The simulator and the mediator get separate definition objects, so a
    // test can extend one without touching the other.
    void SetUp() override {
        BaudRateTest::SetUp();
        appSettings().user.safetyWarning = false;
        simDefinition = fx::makeDefinition();
        // The port factory and the protocol lookup are global hooks of the comms engine. With them
        // a connect to the simulator port goes through the real engine and finds the fixture's
        // protocol. TearDown clears both again.
        vorncom::CommsApi::setPortFactory(vorncom::comms::port_type::kSimulator,
                                          [](const vorncom::EcuPortDescription&) {
                                              return std::make_shared<fx::SimCommsFactory>();
                                          });
        vorncom::CommsApi::setProtocolLookup([](const vorncom::Vyn&, const std::string&) { return fx::protocol(); });
        mediator->definition = fx::makeDefinition();
        mediator->port = vorncom::EcuPortDescription{vorncom::comms::port_type::kSimulator, String("Simulator"), 0};
        mediator->setSavePrompt([this](bool) {
            ++prompts;
            return true;
        });
    }
    void TearDown() override {
        // The link is closed, and its end awaited, while the hooks and the simulator's definition
        // are still in place. Clearing them under a running engine could pull away what it is
        // still using. The base class destroys the mediator last.
        if (mediator) mediator->closeConnectionAndWait();
        vorncom::CommsApi::setPortFactory(vorncom::comms::port_type::kSimulator, {});
        vorncom::CommsApi::setProtocolLookup({});
        BaudRateTest::TearDown();
    }
    // The mask 0x13 picks bits 0, 1 and 4, and the result must be 3: the first two set and bit 4
    // clear. So 0x03 and 0x23 count as online, while 0x01 and 0x13 do not.
    bool online() const { return (mediator->commsStatus() & 0x13) == 3; }
    // Returns false if the connect is refused or has not finished within a minute. Being online is
    // not enough: the transaction may still be winding up, so the wait also asks for an empty
    // list, and the next operation starts from rest.
    bool connectAndWait() {
        if (!mediator->doConnect()) return false;
        return runLoopUntil([&] { return online() && mediator->transactions().empty(); }, 60s);
    }

    int prompts = 0;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> simDefinition;
    // Null until the starter's callback has run during a connect, so tests assert it before use.
    // Each start of a simulation replaces the pointer, so it refers to the one started last.
    vorncom::EcuSimulation* sim = nullptr;
    // Set before the connect: the ECU answers every request only after the
    // engine has given up waiting (the simulator's "Slow Comms").
    bool slowFromStart = false;
    // Declared after the members its callback uses, so it is destroyed before them. The callback
    // prepares the simulation from the definition first and then applies slowFromStart, which is
    // read at this moment and has no effect if set later.
    fx::SimStarter starter{[this](vorncom::EcuSimulation& started) {
        fx::prepareSimulation(started, simDefinition.get());
        if (slowFromStart) started.slowComms = 1;
        sim = &started;
    }};
};

TEST_F(ConnectEndToEnd, ConnectGoesOnlineAndAnEcuThatStopsAnsweringAsksOnce) {
    ASSERT_TRUE(connectAndWait());
    EXPECT_EQ(prompts, 1) << "the save question comes first";
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(mediator->wentOfflineDialog(), nullptr);

    // Every request loses a byte: the engine calls the ECU offline.
    ASSERT_TRUE(runLoopUntil(
        [&] {
            // Set again on every pass of the wait, because one lost byte would merely disturb one
            // request. The losses have to go on until the engine gives up on the ECU and the
            // mediator asks.
            sim->dropNextByte = 1;
            return mediator->wentOfflineDialog() != nullptr;
        },
        30s));
    EXPECT_EQ(openTaskDialogs("EcuWentOfflineDialog"), 1);
    runLoopFor(300ms);
    EXPECT_EQ(openTaskDialogs("EcuWentOfflineDialog"), 1) << "one question while it is open";

    // Disconnect from the question: the comms report the end.
    clickCentre(mediator->wentOfflineDialog()->FindWindow(wxID_CLOSE));
    // Bit 0 clear says that the link is down, and isClosing() that the mediator has finished its
    // own part. Both are awaited, since they need not change at the same moment.
    ASSERT_TRUE(runLoopUntil([&] { return (mediator->commsStatus() & 1) == 0 && !mediator->isClosing(); }, 30s));
    EXPECT_EQ(mediator->wentOfflineDialog(), nullptr);
}

TEST_F(ConnectEndToEnd, ConnectWhileConnectedAsksToSaveThenConnectsOnceTheOldLinkHasEnded) {
    ASSERT_TRUE(connectAndWait());
    mediator->setModified(true);
    int disconnects = 0;
    // Owned: the tear-down's disconnect must not count into this body's
    // ended frame.
    const vorn::SignalConnection counting = mediator->disconnected.connect([&] { ++disconnects; });
    // Returns true at once, although nothing is connected anew yet: the old link has just begun to
    // close and the new connect is noted as pending.
    ASSERT_TRUE(mediator->doConnect());
    EXPECT_EQ(prompts, 2);
    EXPECT_TRUE(mediator->isClosing());
    EXPECT_TRUE(mediator->connectPending()) << "the connect waits for the disconnect";
    // This wait has to come before the one for online(). Straight after doConnect() the old link
    // may still report itself as online, and the second wait alone could be satisfied by it.
    ASSERT_TRUE(runLoopUntil([&] { return !mediator->connectPending() && disconnects == 1; }, 30s));
    ASSERT_TRUE(runLoopUntil([&] { return online() && mediator->transactions().empty(); }, 60s));
    // Gives a second disconnect, or a loop of reconnects, time to show before the count is checked
    // again.
    runLoopFor(200ms);
    EXPECT_EQ(disconnects, 1) << "connected again, once";
    EXPECT_TRUE(online());
}

// Identity reads are asked again without limit, so the connect to an ECU
// too slow for the engine runs until the user stops it; what it runs into
// shows in its window meanwhile, as among the status messages.
TEST_F(ConnectEndToEnd, AConnectToAnEcuTooSlowToAnswerShowsItsTimeOutsUntilItIsAborted) {
    slowFromStart = true;
    // connectAndWait() is no use here, because this connect does not come online by itself. The
    // test starts it and watches its window instead.
    ASSERT_TRUE(mediator->doConnect());
    ASSERT_FALSE(mediator->progressDialogs().empty());
    const vorn::GuardedPtr<EcuProgressDialog> dialog(mediator->progressDialogs().back().get());
    ASSERT_TRUE(dialog);
    const String timeout("Error: RX: Timeout");
    // Reads the log anew at each call and gives an empty text once the dialog has gone, so the
    // wait below cannot follow a dead pointer.
    const auto logged = [&] { return dialog ? String(dialog->log()->GetValue()) : String(); };
    ASSERT_TRUE(runLoopUntil([&] { return logged().Contains(timeout); }, 40s)) << logged();
    // Leaves time for further time-outs. They are what the two checks below need: the connect must
    // still be running, and the repeated error must not have added lines.
    runLoopFor(2500ms);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->isFinished()) << "still asking";
    EXPECT_FALSE(mediator->transactions().empty());
    EXPECT_TRUE(dialog->hadWarnings());
    const String text = logged();
    // The first and the last place of the text agree exactly when it occurs once. A second line
    // with the same error would make rfind return a later position. That it occurs at all was
    // established by the wait above.
    EXPECT_EQ(text.Find(timeout), text.rfind(timeout)) << "a row of one error is one line: " << text;

    clickCentre(dialog->abortButton());
    ASSERT_TRUE(runLoopUntil([&] { return mediator->transactions().empty() && (mediator->commsStatus() & 1) == 0; },
                             30s));
}

TEST_F(ConnectEndToEnd, TheNewCalibrationWizardEndsTheConnectionOnlyWhenItMakesOne) {
    ASSERT_TRUE(connectAndWait());
    EcuMediator::NewCalibrationFinished finished;
    int wizards = 0;
    mediator->setNewCalibrationWizard([&](wxWindow*, EcuMediator::NewCalibrationFinished done) {
        ++wizards;
        finished = std::move(done);
    });
    int disconnects = 0;
    const vorn::SignalConnection counting = mediator->disconnected.connect([&] { ++disconnects; });

    // Opened and cancelled: still online, nothing replaced.
    const vorncom::ICalibration* before = mediator->calibration()->calibration().get();
    mediator->newCalibration();
    ASSERT_EQ(wizards, 1);
    EXPECT_FALSE(mediator->isClosing()) << "the wizard is open";
    // False is the cancelled wizard, with no calibration to hand over. The wait after it gives a
    // disconnect that was wrongly started time to show.
    finished(false, {});
    runLoopFor(300ms);
    EXPECT_TRUE(online());
    EXPECT_EQ(disconnects, 0);
    EXPECT_EQ(mediator->calibration()->calibration().get(), before);

    // Finished with a new calibration: it takes over and the link ends.
    mediator->newCalibration();
    ASSERT_EQ(wizards, 2);
    EXPECT_TRUE(online()) << "still connected while the wizard is open";
    const auto made = fx::makeCalibration(mediator->calibration()->vyn());
    // The calibration is made from the session's current definition. It replaces the old one in
    // the session, and ending the link is a consequence of that, so the test waits for the comms
    // to be down before it compares.
    finished(true, vorn::RefCountedGuardedPtr<vorncom::ICalibration>(made.get()));
    ASSERT_TRUE(runLoopUntil([&] { return (mediator->commsStatus() & 1) == 0 && !mediator->isClosing(); }, 30s));
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(mediator->calibration()->calibration().get(), made.get());
}


// ---- end to end: the calibration operations against the simulated ECU ----

class CalibrationOperationsEndToEnd : public ConnectEndToEnd {
protected:
    using BoxDriver = ModalDriver<gw::CustomDialog>;
    // Runs the operation and waits for its end; the boxes it shows are
    // answered with OK and their texts kept.
    bool runAndWait(const std::function<EcuMediator::TransactionPtr()>& operation) {
        // Cleared for each operation, so the texts a test compares are those of its latest call.
        boxTexts.clear();
        std::vector<BoxDriver::Step> steps{[this](gw::CustomDialog* box) {
            String text;
            if (box->headingLabel()) text += box->headingLabel()->unwrappedText();
            if (box->bodyLabel()) text += box->bodyLabel()->unwrappedText();
            boxTexts.push_back(text);
        }};
        // The recording step comes before the clicking ones, because the labels can no longer be
        // read once OK has closed the box.
        for (auto& step : BoxDriver::clickId(wxID_OK)) steps.push_back(step);
        BoxDriver driver(steps);
        transaction = operation();
        if (!transaction) return false;
        return runLoopUntil([&] { return mediator->transactions().empty() && !BoxDriver::running(); }, 60s);
    }
    std::vector<uint8_t> sessionBytes(uint32_t address, uint32_t size) {
        std::vector<uint8_t> bytes(size), states(size);
        // Reads the program's working copy, not the ECU. The states that come along are needed for
        // the call and then dropped. Tests hold these bytes against the simulator's image to see
        // whether the two sides agree.
        mediator->calibration()->peek(vorncom::EcuDataRef{address, size, 0}, bytes.data(), states.data());
        return bytes;
    }
    // The result line of the transaction's progress dialog; empty once it
    // has closed after a clean success.
    String resultText() {
        // Looks for the first window that is both shown and finished. A window that is still
        // working does not count, so its passing texts cannot be taken for a result.
        for (const auto& d : mediator->progressDialogs())
            if (EcuProgressDialog* dialog = d.get(); dialog && dialog->IsShown() && dialog->isFinished())
                return String(dialog->detail()->GetLabel());
        return String();
    }

    vorn::testing_support::ColourThemeMode dark{gw::App::DarkColourTheme};
    std::vector<String> boxTexts;
    EcuMediator::TransactionPtr transaction;
};

TEST_F(CalibrationOperationsEndToEnd, ReadWriteVerifyCommitAndClearThroughTheEngine) {
    ASSERT_TRUE(connectAndWait());
    ASSERT_NE(sim, nullptr);

    // Read: every region holds the simulated ECU's bytes.
    ASSERT_TRUE(runAndWait([&] { return mediator->readCalibration(); }));
    EXPECT_EQ(transaction->result, 0u);
    EXPECT_EQ(resultText(), "") << "a clean read closes its dialog";
    for (auto [start, size] : {std::pair{fx::kRegion0, fx::kRegion0Size}, std::pair{fx::kRegion1, fx::kRegion1Size}}) {
        SCOPED_TRACE(start);
        EXPECT_EQ(sessionBytes(start, size), sim->image().readRange(vorncom::EcuDataRef{start, size, 0}));
    }
    EXPECT_FALSE(mediator->isModified()) << "a read keeps the mark as it was";

    // Edit the working copy, write it, and the ECU holds the new value.
    const uint8_t edited[2] = {0x12, 0x34};
    const uint8_t states[2] = {0, 0};
    ASSERT_TRUE(mediator->calibration()->writeWithStateUnrecorded(vorncom::EcuDataRef{fx::kMapValue, 2, 0}, edited, states));
    // uploadCurrentCalibration() returns nothing, so the transaction is fetched from the
    // mediator's list right after the call. If none was started, a null pointer goes back and
    // runAndWait() reports the failure.
    ASSERT_TRUE(runAndWait([&] {
        mediator->uploadCurrentCalibration();
        return mediator->transactions().empty() ? EcuMediator::TransactionPtr() : mediator->transactions().front();
    }));
    EXPECT_EQ(transaction->result, 0u) << resultText();
    EXPECT_EQ(sim->image().readRange(vorncom::EcuDataRef{fx::kMapValue, 2, 0}), std::vector<uint8_t>({0x12, 0x34}));

    // Verify: the same bytes on both sides, told in an information box.
    {
        LogLines log;
        ASSERT_TRUE(runAndWait([&] { return mediator->verifyCalibration(); }));
        EXPECT_EQ(boxTexts, std::vector<String>{String("No Differences")});
        EXPECT_EQ(log.count("<Info> :AppMessageBox: Message: No Differences"), 1) << "not a warning";
    }
    EXPECT_EQ(transaction->result, 0u);

    // The ECU's copy changes behind the program's back.
    const uint8_t other[2] = {0x55, 0x66};
    // Written straight into the simulator's image, past the engine. The session does not hear of
    // it and keeps 0x12 0x34, so the next verify has a real difference to find.
    sim->image().writeRange(vorncom::EcuDataRef{fx::kMapValue, 2, 0}, other);
    ASSERT_TRUE(runAndWait([&] { return mediator->verifyCalibration(); }));
    EXPECT_EQ(boxTexts, std::vector<String>{String("Differences Detected!")});
    EXPECT_EQ(vorncom::ecuErrorCode(transaction->result), 19u);
    EXPECT_TRUE(resultText().Contains("Calibration verification failed")) << resultText();

    // Store the changes permanently.
    ASSERT_TRUE(runAndWait([&] { return mediator->commitCalibration(); }));
    EXPECT_EQ(transaction->result, 0u) << resultText();

    // Clear with the definition's defaults, as an automation call asks; the
    // reset question is answered.
    {
        // The reset question is a TaskDialog, which the BoxDriver of runAndWait() does not answer,
        // so it gets a driver of its own. This must exist before the clear starts, and the
        // automation scope likewise has to cover the call and the wait.
        ModalDriver<gw::TaskDialog> reset(ModalDriver<gw::TaskDialog>::clickId(wxID_OK));
        vorn::AutomationCallScope automation;
        transaction = mediator->clearCalibration(2);
        ASSERT_TRUE(transaction);
        ASSERT_TRUE(runLoopUntil([&] { return mediator->transactions().empty(); }, 60s));
    }
    EXPECT_EQ(transaction->result, 0u) << resultText();
    EXPECT_TRUE(mediator->calibrationFileName().empty());
}

// The comparison tools as the mediator hands a verification to them: the
// two calibrations, held as the comparison view holds them.
class RecordedComparisons : public CalibrationTools {
public:
    int runConversionWizard(wxWindow*, vorncom::ICalibration*, vorncom::ICalibration*) override { return 0; }
    String scanForCalibration(wxWindow*, vorncom::ICalibration*) override { return String(); }
    // The three lists grow together, so entries with the same index belong to one call. The
    // calibrations are kept by counted pointers, so they stay alive after the transaction that
    // handed them over has ended.
    void openComparison(const String& title, vorncom::ICalibration* first, vorncom::ICalibration* second) override {
        titles.push_back(title);
        firsts.emplace_back(first);
        seconds.emplace_back(second);
    }
    void compareWithDefaults(vorncom::Ecu*) override {}
    void saveAspect(wxWindow*, EcuMediator*) override {}
    void showTemplateBuilder(wxWindow*) override {}

    std::vector<String> titles;
    std::vector<vorn::RefCountedGuardedPtr<vorncom::ICalibration>> firsts, seconds;
};

// A verify compares what the program holds with what the ECU holds, and
// changes neither. A Fuel cell edited online reaches the ECU, which
// computes its checksums only when it stores: the verify finds no
// difference and leaves the working copy's checksum words alone. A cell
// changed in the ECU behind the program's back is a difference: the
// verification view gets the calibration read and the session's, and,
// compared by name as the view compares them once the verify has ended,
// the Fuel map is among the differences.
TEST_F(CalibrationOperationsEndToEnd, AVerifyReportsTheObjectThatDiffersAndNothingForAnEditTheEcuTook) {
    constexpr uint32_t kFuel = 0x1F80;
    // The map is added to the mediator's definition alone; the simulator keeps bytes and knows
    // nothing of maps. This has to be done before the connect, with finishLoad() called after the
    // last change to the definition.
    vorncom::Vyn* vyn = mediator->definition.get();
    auto* fuel = static_cast<vorncom::Map*>(vyn->maps().append(new vorncom::Map(vyn, String(L"Fuel"), {kFuel, 2, 0})));
    fuel->xAxis().setCount(4);
    fuel->xAxis().setFixedStart(vorncom::Var(500.0));
    fuel->xAxis().setFixedOffset(vorncom::Var(500.0));
    fuel->yAxis().setCount(3);
    fuel->yAxis().setFixedStart(vorncom::Var(10.0));
    fuel->yAxis().setFixedOffset(vorncom::Var(10.0));
    fuel->setMultiplier(vorncom::Var(0.1));
    fuel->setFloatingPoint(true);
    vyn->finishLoad();
    auto tools = std::make_shared<RecordedComparisons>();
    setCalibrationTools(tools);
    ASSERT_TRUE(connectAndWait());
    ASSERT_NE(sim, nullptr);
    ASSERT_TRUE(runAndWait([&] { return mediator->readCalibration(); }));
    const vorncom::EcuDataRef region0{fx::kRegion0, fx::kRegion0Size, 0};
    // Edited online: the ECU takes the cell. The wait is for the very cell
    // the edit writes, as the map places it.
    const uint32_t site[2] = {1, 2};
    const vorncom::EcuDataRef cell = fuel->dataRef(vorncom::SiteIndex(site, 2), mediator->calibration());
    ASSERT_EQ(cell.size, 2);
    // The ECU's bytes before the edit. They are needed later to tell a cell that was really
    // changed from one where both sides merely agreed from the start.
    const std::vector<uint8_t> held = sim->image().readRange(cell);
    ASSERT_TRUE(fuel->setReal(vorncom::Var(77.5), vorncom::SiteIndex(site, 2), 2, mediator->calibration()));
    // setReal() changes the working copy and the engine carries the bytes to the ECU afterwards,
    // so the two sides differ for a while. The wait ends when the ECU has caught up.
    ASSERT_TRUE(runLoopUntil([&] { return sim->image().readRange(cell) == sessionBytes(cell.address, 2); }, 30s));
    // If the new value had the same bytes as the old one, the wait above would have ended at once
    // and proved nothing. This check rules that out.
    ASSERT_NE(sim->image().readRange(cell), held) << "the edit changed the cell";
    // The whole region is copied before the verify, not just the cell, so that a change to any
    // other byte in it, a checksum word for example, would be found afterwards.
    const std::vector<uint8_t> before = sessionBytes(region0.address, region0.size);
    ASSERT_TRUE(runAndWait([&] { return mediator->verifyCalibration(); }));
    EXPECT_EQ(boxTexts, std::vector<String>{String("No Differences")});
    EXPECT_EQ(transaction->result, 0u);
    EXPECT_TRUE(tools->titles.empty());
    EXPECT_EQ(sessionBytes(region0.address, region0.size), before) << "the verify changed the working copy";

    // Changed in the ECU alone.
    const uint8_t other[2] = {0x55, 0x66};
    sim->image().writeRange(cell, other);
    ASSERT_TRUE(runAndWait([&] { return mediator->verifyCalibration(); }));
    EXPECT_EQ(boxTexts, std::vector<String>{String("Differences Detected!")});
    ASSERT_EQ(tools->titles, std::vector<String>{String("Verification")});
    // The view compares once the verify has gone.
    transaction = nullptr;
    vorncom::ICalibration* read = tools->firsts.front().get();
    vorncom::ICalibration* current = tools->seconds.front().get();
    ASSERT_NE(read, nullptr) << "the read calibration outlives the verify";
    ASSERT_EQ(current, mediator->calibration()->calibration().get());
    vorncom::CalibrationComparer comparer;
    vorncom::CompareResult result;
    // The order of the arguments decides the order in each pair of the result: the session's
    // object comes first, the one read from the ECU second.
    comparer.compare(current, read, &result, true);
    std::vector<String> differing;
    // An object present on one side alone would have no partner, so the first pointer is tested
    // before its name is taken. Such a case would appear as "-" and fail the comparison below.
    for (const auto& [mine, theirs] : result.differences) differing.push_back(mine ? mine->name() : String("-"));
    EXPECT_EQ(differing, std::vector<String>{String(L"Fuel")});
    setCalibrationTools(nullptr);
}

// From the connect on, the mark follows the bytes: the same bytes written
// again are no edit, and an edit undone clears it.
TEST_F(CalibrationOperationsEndToEnd, AfterAConnectTheMarkFollowsTheBytes) {
    ASSERT_TRUE(connectAndWait());
    EXPECT_FALSE(mediator->isModified());
    vorn::CommandHistory& history = vorn::commandHistory();
    // The history is shared by the whole program. Emptying it makes position 0 stand for the state
    // of the connect, to which the undo below returns.
    history.clear();
    vorncom::Ecu* ecu = mediator->calibration();
    ASSERT_NE(ecu, nullptr);
    const vorncom::EcuDataRef cell{fx::kMapValue, 2, 0};
    uint8_t before[2] = {};
    ASSERT_TRUE(ecu->peek(cell, before, nullptr));
    // Writes back the bytes that were just read. The mark must follow the content, not the fact
    // that something was written.
    ASSERT_TRUE(ecu->writeWithState(cell, before, nullptr, 1));
    EXPECT_FALSE(mediator->isModified()) << "the value that was there already";
    // The exclusive or with a value other than 0 changes the byte whatever it was: 0x00 becomes
    // 0x5A and 0xFF becomes 0xA5. The edit can therefore not happen to equal the old value.
    const uint8_t edited[2] = {uint8_t(before[0] ^ 0x5A), before[1]};
    ASSERT_TRUE(ecu->writeWithState(cell, edited, nullptr, 1));
    EXPECT_TRUE(mediator->isModified());
    history.setPosition(0);
    EXPECT_FALSE(mediator->isModified()) << "undone to the state of the connect";
    // The commands recorded here refer to this test's session. They are removed before it is
    // destroyed, so that no later test can undo into it.
    history.clear();
}

TEST_F(CalibrationOperationsEndToEnd, AnUploadedFileBecomesTheCurrentOneOnlyForTheLoadedDefinition) {
    ASSERT_TRUE(connectAndWait());
    ASSERT_TRUE(runAndWait([&] { return mediator->readCalibration(); }));
    vorn::testing_support::TempFolder folder;
    const String file = vorn::fromNativePath(folder.file("upload.ZolTune"));
    // Made from the session's own definition, which is the condition for the uploaded file to
    // become the current one.
    auto calibration = fx::makeCalibration(mediator->calibration()->vyn());
    const uint8_t value[2] = {0x21, 0x43};
    const uint8_t states[2] = {0, 0};
    calibration->writeWithState(vorncom::EcuDataRef{fx::kMapValue, 2, 0}, value, states, 1);
    ASSERT_EQ(calibration->save(file), vorncom::kCalibrationOk);
    // Set on purpose before the upload. The mark being clear at the end then proves that the
    // upload cleared it, and not that it was clear all along.
    mediator->setModified(true);
    ASSERT_TRUE(runAndWait([&] { return mediator->uploadCalibrationFile(file); }));
    EXPECT_EQ(transaction->result, 0u) << resultText();
    EXPECT_EQ(sim->image().readRange(vorncom::EcuDataRef{fx::kMapValue, 2, 0}), std::vector<uint8_t>({0x21, 0x43}));
    EXPECT_EQ(mediator->calibrationFileName(), file);
    EXPECT_FALSE(mediator->isModified());
}

// Sent while disconnected: the write connects first and then writes the
// current calibration as it is, which it leaves as saved as it was.
TEST_F(CalibrationOperationsEndToEnd, SendingTheCurrentCalibrationWhileOfflineConnectsWritesAndLeavesItUnmodified) {
    vorn::testing_support::TempFolder folder;
    const String file = vorn::fromNativePath(folder.file("current.ZolTune"));
    // Built on the same definition that the mediator will find for the ECU when it connects, so
    // the calibration still fits once the link is up.
    auto calibration = fx::makeCalibration(mediator->definition.get());
    const uint8_t value[2] = {0x31, 0x42};
    const uint8_t states[2] = {0, 0};
    calibration->writeWithState(vorncom::EcuDataRef{fx::kMapValue, 2, 0}, value, states, 1);
    ASSERT_EQ(calibration->save(file), vorncom::kCalibrationOk);
    ASSERT_TRUE(mediator->setCal(file, vorn::RefCountedGuardedPtr<vorncom::ICalibration>(calibration.get())));
    mediator->setModified(false);
    ASSERT_FALSE(online());
    // The upload is asked for without a link, so this one wait covers the connect as well as the
    // write. The checks on online() before and after it show that the write itself made the
    // connection.
    ASSERT_TRUE(runAndWait([&] {
        mediator->uploadCurrentCalibration();
        return mediator->transactions().empty() ? EcuMediator::TransactionPtr() : mediator->transactions().front();
    }));
    EXPECT_EQ(transaction->result, 0u) << resultText();
    EXPECT_TRUE(online());
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(sim->image().readRange(vorncom::EcuDataRef{fx::kMapValue, 2, 0}), std::vector<uint8_t>({0x31, 0x42}));
    EXPECT_FALSE(mediator->isModified()) << "a write is no edit";
    EXPECT_EQ(mediator->calibrationFileName(), file);
    EXPECT_EQ(host.statusTexts, std::vector<String>{String("Calibration written to the ECU.")})
        << "its window closed at once: the status line tells the write went through";
}

// The result of a verify is told while its progress window is still up:
// the window shows its work as done then, with OK instead of Abort.
TEST_F(CalibrationOperationsEndToEnd, WhileAVerifyShowsItsResultItsWindowOffersOkNotAbort) {
    ASSERT_TRUE(connectAndWait());
    ASSERT_TRUE(runAndWait([&] { return mediator->readCalibration(); }));
    // The first round compares equal bytes, the second changes the ECU's copy beforehand. The
    // window has to look finished in both, because the result box is on the screen at that moment
    // whichever way the verify went.
    for (const bool differ : {false, true}) {
        SCOPED_TRACE(differ);
        if (differ) {
            const uint8_t other[2] = {0x55, 0x66};
            sim->image().writeRange(vorncom::EcuDataRef{fx::kMapValue, 2, 0}, other);
        }
        std::vector<String> buttons;
        // Runs while the result box is open, which is the moment in question. It notes the label
        // of the window's button together with its state, before the following steps press OK in
        // the box.
        std::vector<BoxDriver::Step> steps{[&](gw::CustomDialog*) {
            for (const auto& d : mediator->progressDialogs())
                if (EcuProgressDialog* dialog = d.get(); dialog && dialog->IsShown())
                    buttons.push_back(String(dialog->abortButton()->GetLabel()) +
                                      (dialog->isFinished() ? " finished" : " running"));
        }};
        for (auto& step : BoxDriver::clickId(wxID_OK)) steps.push_back(step);
        {
            BoxDriver driver(steps);
            transaction = mediator->verifyCalibration();
            ASSERT_TRUE(runLoopUntil([&] { return mediator->transactions().empty() && !BoxDriver::running(); }, 60s));
        }
        ASSERT_FALSE(buttons.empty());
        // The ampersand marks the shortcut letter and is part of the label. The first record is
        // the one that counts, as it was taken when the box had just appeared.
        EXPECT_EQ(buttons.front(), "&OK finished");
        EXPECT_EQ(vorncom::ecuErrorCode(transaction->result), differ ? 19u : 0u);
    }
}


// ---- the watches on the working calibration ----

// The notifications stack from the test's frame while it lives.
void useAsNotificationWindow(wxWindow* frame) {
    // A main window that is already set is kept; the frame is installed when there is none.
    if (!gw::notificationsReady()) gw::NotificationController::instance().setMainWindow(frame);
}

// Returns null when the notice is gone, has no panel yet or has no button with that label. Callers
// can therefore ask again and again while a notice is still being built.
gw::Button* actionButton(const std::shared_ptr<gw::Notification>& notice, const char* label) {
    if (!notice || !notice->panel()) return nullptr;
    for (gw::Button* button : notice->panel()->actionButtons())
        if (button->GetLabel() == label) return button;
    return nullptr;
}

// Real value = raw / 2.
class HalfOption : public vorncom::Option {
public:
    using Option::Option;
    // Copies as its own type. A copy made as a plain Option would lose the conversion below.
    MetaObject* clone() const override { return new HalfOption(*this); }
    vorncom::Var realFromRaw(const vorncom::Var& raw, const vorncom::SiteIndex&, vorncom::ICalibration*) const override {
        // Makes raw and real values differ, so the tests can tell which of them the limits apply
        // to. Raw 95 is a real 47.5, well inside 20 to 80, and yet it is expected to be clamped to
        // 80: the limits are held against the raw value.
        return vorncom::Var(raw.toDouble() / 2.0);
    }
};

class LimitsNotice : public BaudRateTest {
protected:
    void SetUp() override {
        BaudRateTest::SetUp();
        useAsNotificationWindow(frame);
        // The accessor returns a reference to a flag that belongs to the class, not to one
        // mediator. A dismissal in an earlier test would otherwise silence the notice here as
        // well.
        EcuMediator::limitsNoticeDismissed() = false;
        // The normal range is 20 to 80 and the extended one 10 to 90. The values 15 and 95 used
        // below lie outside the first, and 5 lies outside both.
        object.setLimits(vorncom::Var(uint16_t(20)), vorncom::Var(uint16_t(80)));
        object.setExtendedLimits(vorncom::Var(uint16_t(10)), vorncom::Var(uint16_t(90)));
    }
    void TearDown() override {
        // The notice is shared as well and is shown by the frame, so it is closed before the base
        // class destroys that frame.
        gw::closeNotification(EcuMediator::limitsNotice());
        EcuMediator::limitsNoticeDismissed() = false;
        BaudRateTest::TearDown();
    }
    double validated(int raw) { return mediator->validateLimits(vorncom::Var(uint16_t(raw)), object).value.toDouble(); }
    // Clicks the notice's action and waits for the notice to go.
    void clickAction(const char* label) {
        // A pointer of its own keeps the notice alive during the wait, even if the mediator lets
        // go of it. The assertions here return from this helper alone, so callers check the
        // outcome themselves.
        std::shared_ptr<gw::Notification> notice = EcuMediator::limitsNotice();
        ASSERT_TRUE(notice);
        ASSERT_TRUE(runLoopUntil([&] {
            gw::Button* b = actionButton(notice, label);
            // The panel must be nearly opaque before it is clicked. The button may count as shown
            // while the notice is still fading in, and a click that early could be lost.
            return b && b->IsShownOnScreen() && notice->panel()->appliedAlpha() > 200;
        }));
        clickCentre(actionButton(notice, label));
        ASSERT_TRUE(runLoopUntil([] { return !EcuMediator::limitsNotice(); }));
    }
    HalfOption object{nullptr, String("Idle Target"), vorncom::EcuDataRef{0x1000, 2, 0}};
};

TEST_F(LimitsNotice, DismissUntilRestartStillClampsButShowsNothingMore) {
    EXPECT_EQ(validated(50), 50.0);
    EXPECT_FALSE(EcuMediator::limitsNotice()) << "nothing to tell";
    EXPECT_EQ(validated(15), 20.0);
    const std::shared_ptr<gw::Notification> notice = EcuMediator::limitsNotice();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->message.Contains("<b>Limits Exceeded</b>")) << notice->message;
    // Over the top instead of below the bottom: 95 becomes 80. The notice from the first violation
    // is still open and must be used again, so the same pointer is expected and the controller
    // must hold it once.
    EXPECT_EQ(validated(95), 80.0);
    EXPECT_EQ(EcuMediator::limitsNotice(), notice) << "one notice while it is shown";
    EXPECT_EQ(std::count(gw::NotificationController::instance().notifications().begin(),
                         gw::NotificationController::instance().notifications().end(), notice),
              1);

    clickAction("Dismiss Until Restart");
    EXPECT_TRUE(EcuMediator::limitsNoticeDismissed());
    EXPECT_EQ(validated(15), 20.0) << "still clamped";
    EXPECT_FALSE(EcuMediator::limitsNotice()) << "but not told again";
    EXPECT_FALSE(mediator->extendedLimits());
}

TEST_F(LimitsNotice, EnableExtendedLimitsLetsTheNormalRangeGo) {
    std::vector<bool> changes;
    const vorn::SignalConnection kept = mediator->extendedLimitsChanged.connect([&](bool on) { changes.push_back(on); });
    EXPECT_EQ(validated(15), 20.0);
    clickAction("Enable Extended Limits");
    EXPECT_TRUE(mediator->extendedLimits());
    EXPECT_EQ(changes, std::vector<bool>{true});
    // The value that was raised to 20 before now passes, since 15 lies within 10 to 90. The next
    // value, 5, still ends at 10, so the wider range limits too.
    EXPECT_EQ(validated(15), 15.0);
    EXPECT_FALSE(EcuMediator::limitsNotice());
    EXPECT_EQ(validated(5), 10.0) << "the hard limits hold";
    mediator->enableExtendedLimits();
    EXPECT_EQ(changes.size(), 1u) << "once";
}

TEST_F(LimitsNotice, AValueWrittenThroughTheSessionIsClampedAndToldAndAPlainCalibrationIsNot) {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = fx::makeDefinition();
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration = fx::makeCalibration(definition.get());
    vorncom::Ecu& ecu = *mediator->calibration();
    // The mediator's session and the calibration it holds are two ways to the same bytes. Writes
    // through the session meet the mediator's limits; writes to the calibration itself, further
    // down, do not.
    ecu.setVyn(definition.get());
    ecu.setCalibration(calibration.get());
    HalfOption limited{definition.get(), String("Idle Target"), vorncom::EcuDataRef{fx::kRegion0, 2, 0}};
    limited.setLimits(vorncom::Var(uint16_t(20)), vorncom::Var(uint16_t(80)));
    limited.setExtendedLimits(vorncom::Var(uint16_t(10)), vorncom::Var(uint16_t(90)));
    // Reads the stored raw value through whichever calibration is passed in, without the halving,
    // so the results can be compared directly with the limits.
    const auto raw = [&](vorncom::ICalibration* c) {
        return limited.getRaw(vorncom::SiteIndex::empty(), nullptr, c).toDouble();
    };

    EXPECT_TRUE(limited.setRaw(vorncom::Var(uint16_t(50)), vorncom::SiteIndex::empty(), 2, &ecu));
    EXPECT_EQ(raw(&ecu), 50.0);
    EXPECT_FALSE(EcuMediator::limitsNotice());
    EXPECT_TRUE(limited.setRaw(vorncom::Var(uint16_t(95)), vorncom::SiteIndex::empty(), 2, &ecu));
    EXPECT_EQ(raw(&ecu), 80.0) << "the session's write keeps the limits";
    EXPECT_TRUE(EcuMediator::limitsNotice()) << "and tells the user";

    // Straight into the calibration, as a file is read, nothing is limited.
    EXPECT_TRUE(limited.setRaw(vorncom::Var(uint16_t(95)), vorncom::SiteIndex::empty(), 2, calibration.get()));
    EXPECT_EQ(raw(calibration.get()), 95.0);
    // The session lets go of the calibration first and then of the definition that calibration was
    // made from, the reverse of how they were set.
    ecu.setCalibration(nullptr);
    ecu.setVyn(nullptr);
}

// The fixture's definition with an "Auto EE" option in the second region,
// at a byte the simulated ECU holds as 0.
class AutoStoreEndToEnd : public ConnectEndToEnd {
protected:
    void SetUp() override {
        ConnectEndToEnd::SetUp();
        useAsNotificationWindow(frame);
        EcuMediator::autoStoreNeverAsk() = false;
        // Takes the first address whose pattern byte is 0, so that Auto Store starts switched off
        // in the simulated ECU. The search stops at the first hit, since autoEe is then no longer
        // 0, and it does not look at the region's last byte. If nothing is found, autoEe stays 0
        // and the assertion ends the set-up.
        for (uint32_t a = fx::kRegion1; a + 1 < fx::kRegion1 + fx::kRegion1Size && !autoEe; ++a)
            if (fx::patternByte(a) == 0) autoEe = a;
        ASSERT_NE(autoEe, 0u);
        auto option = std::make_unique<vorncom::Option>(mediator->definition.get(), String("Auto EE"),
                                                        vorncom::EcuDataRef{autoEe, 1, 0});
        mediator->definition->options().append(std::move(option));
        mediator->definition->finishLoad();
    }
    void TearDown() override {
        EcuMediator::autoStoreNeverAsk() = false;
        ConnectEndToEnd::TearDown();
    }
    // A change of the working copy away from the option.
    void changeMapValue(uint8_t value) {
        const uint8_t bytes[2] = {value, value};
        const uint8_t states[2] = {0, 0};
        mediator->calibration()->writeWithStateUnrecorded(vorncom::EcuDataRef{fx::kMapValue, 2, 0}, bytes, states);
    }
    uint8_t ecuAutoEe() { return sim->image().readRange(vorncom::EcuDataRef{autoEe, 1, 0}).at(0); }
    uint32_t autoEe = 0;
};

TEST_F(AutoStoreEndToEnd, TheQuestionComesOncePerConnectionAndTurnsAutoStoreOnInTheEcu) {
    ASSERT_TRUE(connectAndWait());
    ASSERT_TRUE(mediator->hasAutoStore());
    EXPECT_FALSE(mediator->autoStoreState());

    changeMapValue(0x11);
    // The question does not have to be open when the write returns, so the test waits for it
    // instead of checking at once.
    ASSERT_TRUE(runLoopUntil([&] { return mediator->autoStoreDialog() != nullptr; }));
    gw::TaskDialog* question = mediator->autoStoreDialog();
    EXPECT_EQ(String(question->GetTitle()), String("Auto Store is off - ") + String(wxTheApp->GetAppDisplayName()));
    EXPECT_EQ(String(question->mainInstructionLabel()->unwrappedText()), String("Turn on Auto Store?"));
    ASSERT_NE(question->checkBox(), nullptr);
    // In the frame's bottom-right corner.
    const wxRect frameRect = frame->GetScreenRect(), rect = question->GetScreenRect();
    EXPECT_NEAR(rect.GetRight(), frameRect.GetRight() - 11, 2);
    EXPECT_NEAR(rect.GetBottom(), frameRect.GetBottom() - 11, 2);
    ASSERT_TRUE(runLoopUntil([&] { return question->FindWindow(wxID_OK)->IsShownOnScreen(); }));
    // Gives the dialog time to be painted after it counts as shown; the picture is taken from the
    // screen, not from the window's data.
    runLoopFor(100ms);
    saveScreenshot(question->GetScreenRect(), "auto-store-question.png");
    changeMapValue(0x12);
    runLoopFor(200ms);
    EXPECT_EQ(openTaskDialogs("AutoStoreQuestion"), 1) << "one question while it is open";

    clickCentre(question->FindWindow(wxID_OK));
    ASSERT_TRUE(runLoopUntil([&] { return !mediator->autoStoreDialog() && mediator->transactions().empty(); }, 30s));
    // The dialog being gone and the transactions done is not taken as proof. The byte is read from
    // the simulator's image itself, where 1 means on.
    ASSERT_TRUE(runLoopUntil([&] { return ecuAutoEe() == 1; }, 30s)) << "written to the ECU";
    EXPECT_TRUE(mediator->autoStoreState());

    changeMapValue(0x13);
    runLoopFor(300ms);
    EXPECT_EQ(mediator->autoStoreDialog(), nullptr) << "Auto Store is on: nothing to ask";

    // Off again: the next change asks once more; ticked, never again.
    mediator->setAutoStore(false);
    ASSERT_TRUE(runLoopUntil([&] { return mediator->transactions().empty() && ecuAutoEe() == 0; }, 30s));
    runLoopFor(300ms);
    EXPECT_EQ(mediator->autoStoreDialog(), nullptr) << "a change of the option itself asks nothing";
    changeMapValue(0x14);
    ASSERT_TRUE(runLoopUntil([&] { return mediator->autoStoreDialog() != nullptr; }));
    question = mediator->autoStoreDialog();
    ASSERT_TRUE(runLoopUntil([&] { return question->checkBox()->IsShownOnScreen(); }));
    clickCentre(question->checkBox());
    // The tick has to arrive before the dialog is cancelled; otherwise the answer would be taken
    // with the box still clear.
    ASSERT_TRUE(runLoopUntil([&] { return question->isChecked(); }));
    clickCentre(question->FindWindow(wxID_CANCEL));
    ASSERT_TRUE(runLoopUntil([&] { return !mediator->autoStoreDialog(); }));
    EXPECT_TRUE(EcuMediator::autoStoreNeverAsk());
    EXPECT_EQ(ecuAutoEe(), 0) << "left off";
}

TEST_F(AutoStoreEndToEnd, AChangeWhileTheEcuIsOfflineTellsThatWritesCannotReachIt) {
    ASSERT_TRUE(connectAndWait());
    // Keeps the Auto Store question away. The option is off in this ECU, so the changes below
    // would otherwise bring up a second dialog beside the one this test is about.
    EcuMediator::autoStoreNeverAsk() = true;
    changeMapValue(0x21);
    runLoopFor(100ms);
    EXPECT_FALSE(mediator->notOnlineNotice()) << "online: nothing to tell";
    ASSERT_TRUE(runLoopUntil(
        [&] {
            sim->dropNextByte = 1;
            return mediator->wentOfflineDialog() != nullptr;
        },
        30s));
    changeMapValue(0x22);
    // Fetched without running the event loop in between, so the notice has to be made during the
    // write itself.
    const std::shared_ptr<gw::Notification> notice = mediator->notOnlineNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->message,
              String("<b>ECU Not Online</b><br/>Writes to the ECU can't be performed if the ECU is offline."));
    EXPECT_TRUE(notice->actions.empty());
    changeMapValue(0x23);
    EXPECT_EQ(mediator->notOnlineNotice(), notice) << "one notice while it is shown";
    clickCentre(mediator->wentOfflineDialog()->FindWindow(wxID_CLOSE));
    ASSERT_TRUE(runLoopUntil([&] { return (mediator->commsStatus() & 1) == 0 && !mediator->isClosing(); }, 30s));
    // The notice does not go by itself when the connection ends, as far as this test relies on, so
    // it is closed before the fixture destroys the frame it is shown on.
    gw::closeNotification(notice);
}

}  // namespace

// ---- end to end: the live secured and checksum channels ----

class LiveChannelsEndToEnd : public ConnectEndToEnd {
protected:
    static constexpr uint32_t kEeChecksumError = 0x001A;
    void SetUp() override {
        ConnectEndToEnd::SetUp();
        useAsNotificationWindow(frame);
        // Installs the program's own watch where other tests put in a fake. It has to be in place
        // before the connect, and the tear-down takes it back after the link has been closed.
        installLiveChannelValueWatch();
        // Both definitions get the channel: the mediator looks it up in its own by name, and the
        // simulation is prepared from the other. finishLoad() follows the change in each.
        for (vorncom::Vyn* definition : {mediator->definition.get(), simDefinition.get()}) {
            definition->channels().append(std::make_unique<vorncom::Parameter>(
                definition, String("error ee checksum"), vorncom::EcuDataRef{kEeChecksumError, 1, 0}));
            definition->finishLoad();
        }
    }
    void TearDown() override {
        ConnectEndToEnd::TearDown();
        setChannelValueWatchFactory({});
    }
    // Searches the controller's list by the heading in the message. Null entries are passed over.
    static bool securedNoticeShown() {
        for (const auto& notice : gw::NotificationController::instance().notifications())
            if (notice && notice->message.Contains("<b>ECU Is Secured</b>")) return true;
        return false;
    }
};

// The program's own watch follows the simulated ECU's "secstat" and EE
// checksum flag: a change of the secured bit in the ECU shows (and takes
// away) the notice, a raised error flag reports the checksum error.
TEST_F(LiveChannelsEndToEnd, TheEcuBecomingSecuredShowsTheNoticeAndItsChecksumFlagIsReported) {
    std::vector<bool> checksum;
    const vorn::SignalConnection kept = mediator->checksumErrorChanged.connect([&](bool on) { checksum.push_back(on); });
    ASSERT_TRUE(connectAndWait());
    ASSERT_NE(sim, nullptr);
    // Secured state and error flag are set to known values after the connect, so the test does not
    // depend on what the simulator starts with. Both mediator states begin as -1, and waiting for
    // 0 shows that live reads of both channels have arrived.
    sim->setSecured(false);
    const uint8_t clear = 0;
    sim->image().writeRange(vorncom::EcuDataRef{kEeChecksumError, 1, 0}, &clear);
    ASSERT_TRUE(runLoopUntil([&] { return mediator->securedState() == 0 && mediator->checksumErrorState() == 0; }, 30s))
        << "the live reads reached the mediator";
    EXPECT_FALSE(securedNoticeShown());

    sim->setSecured(true);
    ASSERT_TRUE(runLoopUntil([&] { return securedNoticeShown(); }, 30s));
    EXPECT_EQ(mediator->securedState(), 1);
    sim->setSecured(false);
    ASSERT_TRUE(runLoopUntil([&] { return !securedNoticeShown(); }, 30s)) << "unsecured: the notice goes";

    const uint8_t raised = 1;
    sim->image().writeRange(vorncom::EcuDataRef{kEeChecksumError, 1, 0}, &raised);
    ASSERT_TRUE(runLoopUntil([&] { return mediator->checksumErrorState() == 1; }, 30s));
    ASSERT_FALSE(checksum.empty());
    // The first read has already reported a state, so the list can hold earlier entries. Only the
    // latest one tells whether the raised flag was passed on.
    EXPECT_TRUE(checksum.back());
}
