// The port settings page under a real display: what the list and the
// status line show for the ports found and the port stored, refreshing,
// picking a row, the baud and CAN pages, the additional settings dialog and
// what save writes.

#include "app/gui/install/PortSettingsPanel.h"
#include "app/gui/install/tests/InstallGuiSupport.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/settings/PortSettings.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/session/Ecu.h"
#include "ecu/testsupport/operations/FakeEcu.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/CanIdEdit.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/Throbber.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ModelTexts.h"
#include "framework/testsupport/RunnableGate.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace qvcore {
namespace {

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::runLoopUntil;
namespace keys = vorn::port_keys;

// Tells a stored value from a default: portSetting() also answers for keys that are absent, as the
// hotplug checks further down show.
bool has(const vorn::Settings& store, const char* key) { return store.values().count(String(key)) != 0; }

// One device has a description and the other has none, to cover both forms of row text: "FT232R
// USB UART (ttyUSB0)" and plain "ttyUSB1".
const vorn::platform::SerialDevice kUsb0{"ttyUSB0", "/dev/ttyUSB0", "FT232R USB UART"};
const vorn::platform::SerialDevice kUsb1{"ttyUSB1", "/dev/ttyUSB1", ""};

// The page edits its own copy of the settings, and save() writes that copy to a store. The tests
// therefore look at panel->copy() for edits and at files.store for what was saved.
class PortSettingsPage : public ::testing::Test {
protected:
    // Stored settings the page should start from must be set before this call. It returns once the
    // first port list has been loaded, so rows and status can be read at once.
    PortSettingsPanel* makePanel() {
        panel = new PortSettingsPanel(frame.frame, &files.store);
        // SetSizer() deletes the previous sizer, so the method can be called again after the old
        // panel has been destroyed.
        frame.frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        frame.frame->GetSizer()->Add(panel, 1, wxEXPAND);
        frame.frame->Layout();
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(runLoopUntil([&] { return !panel->basic()->isBusy(); }));
        return panel;
    }
    std::vector<std::string> rows() {
        // The page hands out a const list while columnTexts() takes a mutable model, hence the
        // cast.
        return vorn::testing_support::columnTexts(const_cast<PortInfoModel&>(panel->basic()->visiblePortList()));
    }
    std::string status() { return panel->basic()->statusLabel()->GetLabel().utf8_string(); }
    wxColour statusColour() { return panel->basic()->statusLabel()->GetForegroundColour(); }
    void selectRow(int row) {
        const PortInfoModel& model = panel->basic()->visiblePortList();
        // Selects from column 0 to column 1 of the row, without a mouse event.
        panel->basic()->grid()->setRootSelection(
            vorn::ModelSelection(model.index(row, 0, vorn::rootIndex()), model.index(row, 1, vorn::rootIndex())));
    }

    test::StoreOnFile files;
    // Held by pointer so that a test can swap the machine's ports for others.
    std::unique_ptr<test::MachinePorts> machine = std::make_unique<test::MachinePorts>(test::serialPorts({kUsb0, kUsb1}));
    vorn::testing_support::TestFrame frame{"port settings", wxSize(600, 500)};
    // The parent window owns the panel; this pointer is just for access.
    PortSettingsPanel* panel = nullptr;
};

TEST_F(PortSettingsPage, WithoutPortsOnlyTheSimulatorIsListedAndNoPortIsSaidInRed) {
    // The old ports are removed first. A plain assignment would construct the new object while the
    // old one was still in place.
    machine.reset();
    machine = std::make_unique<test::MachinePorts>(std::make_shared<PortDeviceSources>());
    makePanel();
    EXPECT_EQ(rows(), std::vector<std::string>{"ECU Simulator"});
    EXPECT_EQ(status(), "No port selected.");
    EXPECT_EQ(statusColour(), test::statusBlend(wxColour(255, 0, 0)));
    EXPECT_TRUE(panel->basic()->grid()->rootSelection().isEmpty());
}

TEST_F(PortSettingsPage, TheStoredPortIsSelectedOrReportedInBlueWhenAbsent) {
    struct Case {
        const char* what;
        const char* comName;
        const char* storedName;
        bool selected;
        const char* status;
        wxColour tint;
    };
    const Case cases[] = {
        {"present", "ttyUSB1", "ttyUSB1", true, "\"ttyUSB1\" selected.", wxColour(0, 255, 0)},
        {"absent", "ttyUSB7", "ttyUSB7", false, "\"ttyUSB7\" selected (Not attached to system).", wxColour(0, 0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stored anew in each pass and before makePanel(), since the page reads the choice when it
        // is created.
        vorn::setPortSetting(files.store, keys::kSelectedType, vorn::PortKindCom);
        vorn::setPortSetting(files.store, keys::kComName, String(c.comName));
        vorn::setPortSetting(files.store, keys::kSelectedName, String(c.storedName));
        makePanel();
        EXPECT_EQ(rows(), (std::vector<std::string>{"FT232R USB UART (ttyUSB0)", "ttyUSB1", "ECU Simulator"}));
        EXPECT_EQ(panel->basic()->selectedPort().get() != nullptr, c.selected);
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(statusColour(), test::statusBlend(c.tint));
        // A stored serial port that is present brings up the baud page; an absent one leaves the
        // empty page.
        EXPECT_EQ(panel->basic()->currentPage(),
                  c.selected ? panel->basic()->baudPage() : panel->basic()->emptyPage());
        // A child window is deleted at once, unlike a dialog. The member must not be used again
        // until makePanel() has set it anew.
        panel->Destroy();
    }
}


TEST_F(PortSettingsPage, RefreshPressedTwiceListsTheSimulatorOnceAfterTheSecondRequest) {
    makePanel();
    int reloads = 0;
    // busyChanged fires in both directions, so just the changes to busy are counted, one for each
    // reload started.
    panel->basic()->busyChanged.connect([&] {
        if (panel->basic()->isBusy()) ++reloads;
    });
    vorn::testing_support::RunnableGate gate;
    // The gate is queued ahead of the refreshes and holds the runnable thread, so neither reload
    // can finish before gate.open(). That makes the second click certain to fall into the first
    // reload.
    vorn::gui::wx::App::instance().runnableThread().enqueue(&gate);
    runLoopUntil([&] { return panel->refreshButton()->IsShownOnScreen(); });
    test::click(panel->refreshButton());
    ASSERT_TRUE(runLoopUntil([&] { return reloads == 1; }));
    // A refresh empties the list at once instead of leaving the old rows until the new ones
    // arrive.
    EXPECT_TRUE(rows().empty());
    test::click(panel->refreshButton());
    ASSERT_TRUE(runLoopUntil([&] { return reloads == 2; }));
    EXPECT_TRUE(panel->throbber()->isRunning());
    gate.open();
    ASSERT_TRUE(runLoopUntil([&] { return !panel->basic()->isBusy(); }));
    // Two reloads were requested, yet each port is listed once: the results are not added up.
    EXPECT_EQ(rows(), (std::vector<std::string>{"FT232R USB UART (ttyUSB0)", "ttyUSB1", "ECU Simulator"}));
    EXPECT_FALSE(panel->throbber()->isRunning());
}

TEST_F(PortSettingsPage, ClickingARowSelectsItsPortInThePagesCopyOnly) {
    makePanel();
    bool changed = false;
    panel->changed.connect([&] { changed = true; });
    vorn::gui::wx::AbstractModelGrid* grid = panel->basic()->grid();
    ASSERT_TRUE(runLoopUntil([&] { return grid->IsShownOnScreen(); }));
    const wxRect cell = grid->clientCellRect(0, 0);
    // A real click at the cell, since this test is about the way from the mouse to the selection;
    // other tests use selectRow().
    test::clickAt(grid->viewport()->ClientToScreen(wxPoint(cell.x + 5, cell.y + cell.height / 2)));
    ASSERT_TRUE(runLoopUntil([&] { return changed; }));
    EXPECT_EQ(status(), "\"FT232R USB UART (ttyUSB0)\" selected.");
    EXPECT_EQ(statusColour(), test::statusBlend(wxColour(0, 255, 0)));
    EXPECT_EQ(panel->basic()->currentPage(), panel->basic()->baudPage());
    // No rate stored: the usual one is shown.
    EXPECT_EQ(panel->basic()->baudCombo()->getValueString(), String("115200"));
    EXPECT_EQ(vorn::portSetting(panel->copy(), keys::kComName), String("ttyUSB0"));
    EXPECT_EQ(vorn::portSetting(panel->copy(), keys::kSelectedName), String("FT232R USB UART (ttyUSB0)"));
    // -1 is what an unset type reads as. The store stays untouched because nothing has been saved.
    EXPECT_EQ(vorn::portSetting(files.store, keys::kSelectedType), -1);
}

TEST_F(PortSettingsPage, ABaudTextIsStoredOnlyWhenItIsANumberAboveZero) {
    // Stored before the page exists, so the combo starts from 38400 instead of the usual 115200.
    vorn::setPortSetting(files.store, keys::kComBaud, 38400u);
    makePanel();
    selectRow(1);
    EXPECT_EQ(panel->basic()->baudCombo()->getValueString(), String("38400"));
    struct Case {
        const char* text;
        uint32_t stored;
    };
    // The rejected texts come first, while the copy still holds 38400, and the accepted ones last,
    // because each of those replaces the value. "96OO" is written with letters, and 99999999999 is
    // above 4294967295, the largest 32-bit value.
    const Case cases[] = {{"0", 38400}, {"fast", 38400}, {"", 38400}, {"96OO", 38400}, {"-9600", 38400},
                          {"99999999999", 38400}, {"57600", 57600}, {"19200", 19200}};
    for (const Case& c : cases) {
        panel->basic()->baudCombo()->SetValue(String(c.text));
        // apply() carries the text from the control into the copy; a rejected text leaves the
        // stored rate as it was.
        panel->basic()->apply();
        EXPECT_EQ(vorn::portSetting(panel->copy(), keys::kComBaud), c.stored) << c.text;
    }
    // The selected row is a serial port, so its rate goes to the serial key and the FTDI key stays
    // unset.
    EXPECT_EQ(vorn::portSetting(panel->copy(), keys::kFtdiBaud), 0u);
}

TEST_F(PortSettingsPage, TheNearestBitRateIsSelectedATieGoingLow) {
    makePanel();
    auto* combo = new vorn::gui::wx::DataBoundComboBox<unsigned int>(frame.frame, wxCB_READONLY);
    struct Case {
        int type;
        unsigned wanted;
        unsigned selected;
        const char* label;
        int count;
    };
    // Two worked examples: 56000 is 6000 away from both 50000 and 62000, and the lower one wins.
    // 83100 is 100 away from 83000 but 233 from 83333, so 83000 is chosen.
    const Case cases[] = {
        {6, 90000, 95238, "95.238 kBit/s", 14},   {11, 56000, 50000, "50 kBit/s", 9},
        {11, 1000000, 1000000, "1 MBit/s", 9},    {15, 83100, 83000, "83 kBit/s", 16},
        {15, 500000, 500000, "500 kBit/s", 16},   {8, 1, 5000, "5 kBit/s", 16},
        {6, 0, 5000, "5 kBit/s", 14},  // the combo's current rate (the last case's) is kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        // One combo is filled again for each case. The count going from 14 to 9 shows that old
        // entries are replaced, not added to.
        fillBitRateCombo(c.type, *combo, c.wanted);
        EXPECT_EQ(combo->value(), c.selected);
        EXPECT_EQ(combo->itemText(combo->currentIndex()), String(c.label));
        EXPECT_EQ(int(combo->GetCount()), c.count);
    }
    std::vector<unsigned> rates;
    for (const CanBitRate& entry : canBitRates(15)) rates.push_back(entry.rate);
    // The rates are in ascending order, and these 16 entries are the count expected for type 15
    // above.
    EXPECT_EQ(rates, (std::vector<unsigned>{5000, 10000, 20000, 33333, 47619, 50000, 62000, 83000, 83333, 95238, 100000,
                                            125000, 250000, 500000, 800000, 1000000}));
}

TEST_F(PortSettingsPage, SaveWritesTheCopyRemovesEmptyValuesAndSetsTheCommsFlags) {
    files.store.setValue(String("port/selected_name"), vorn::Variant(String("old")));
    // A key the page has no control for. It is set before makePanel() so that it gets into the
    // page's copy and can be looked for in the target.
    files.store.setValue(String("unrelated/key"), vorn::Variant(7));
    makePanel();
    panel->copy().setValue(String("port/comms_throttling"), vorn::Variant(false));
    panel->copy().setValue(String("port/hotplug"), vorn::Variant(true));
    // An empty variant stands for removal: save() must delete the key from the target instead of
    // leaving the old text there.
    panel->copy().setValue(String("port/selected_name"), vorn::Variant());
    vorn::Settings target;
    // A separate store with an old value of its own, so the removal can be seen there.
    target.setValue(String("port/selected_name"), vorn::Variant(String("old")));
    // Set to the opposite of the value in the copy, so the check after save() proves that save()
    // changed the flag.
    vorncom::CommsApi::setCommsThrottling(true);
    panel->save(target);
    EXPECT_TRUE(vorn::portSetting(target, keys::kShowBasic));
    EXPECT_FALSE(has(target, "port/selected_name"));
    EXPECT_EQ(target.value(String("unrelated/key")).toInt(), 7);
    EXPECT_FALSE(vorncom::CommsApi::commsThrottlingEnabled());
    // The flag is static and shared by the whole process, so it is put back for the tests that
    // follow.
    vorncom::CommsApi::setCommsThrottling(true);
}


TEST_F(PortSettingsPage, ClearingTheRtsPulseWarnsAndAsksForAReconnectOnlyWhileConnected) {
    const std::string warning =
        "Turning off RTS pulse can result in driver instability with\nATEN and Prolific USB-Serial ports on some "
        "Windows XP systems,\nbut can result in much faster comms performance.";
    const std::string reconnect = "\n\nYou will need to reconnect to the ECU for this change\nto take effect.";
    makePanel();
    struct Case {
        const char* what;
        bool ecu;
        uint32_t status;
        std::string text;
    };
    const Case cases[] = {{"no ECU", false, 0, warning},
                          {"ECU not connected", true, 0, warning},
                          {"ECU connected", true, 1, warning + reconnect}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The Ecu created below takes ownership of this object, so it must not be deleted here.
        auto* comms = new vorncom::testing::FakeComms;
        comms->status = c.status;
        vorncom::Ecu ecu{std::unique_ptr<vorncom::IEcuComms>(comms)};
        vorn::Settings* copy = &panel->copy();
        auto* dialog = new PortSettingsAdditional(frame.frame, copy);
        // The dialog keeps a plain pointer to an Ecu that lives for one pass of the loop. The
        // dialog must be gone before the pass ends, which the wait at the bottom takes care of.
        if (c.ecu) dialog->ecu = &ecu;
        dialog->Show();
        // Created anew for each case, so its text starts empty and the wait below sees the message
        // of this case.
        vorn::AutomationCallScope boxes;
        ASSERT_TRUE(runLoopUntil([&] { return dialog->pulseRtsBox()->IsShownOnScreen(); }));
        // The box starts ticked because the pulse is on by default, so one click clears it.
        test::click(dialog->pulseRtsBox());
        ASSERT_TRUE(runLoopUntil([&] { return !boxes.text().empty(); }));
        EXPECT_EQ(boxes.text(), c.text);
        EXPECT_FALSE(dialog->pulseRtsBox()->GetValue());
        // The dialog goes away without OK, so the copy keeps the pulse on and the next case can
        // clear it again.
        dialog->Destroy();
        runLoopUntil([&] { return !wxTheApp->IsScheduledForDestruction(dialog); });
    }
}

TEST_F(PortSettingsPage, TheAdditionalSettingsReachTheCopyOnOkAndTheHotplugFlagAtOnce) {
    makePanel();
    // Gives the process-wide flag a known value, so that a change by either dialog below can be
    // seen.
    vorncom::CommsApi::setHotplug(true);
    using Driver = vorn::testing_support::ModalDriver<PortSettingsAdditional>;
    {
        // Cancelled: nothing changes.
        Driver driver({[](PortSettingsAdditional* d) { d->hotplugBox()->SetValue(false); },
                       [](PortSettingsAdditional* d) { d->reject(); }});
        panel->showAdditionalSettings();
    }
    EXPECT_TRUE(vorn::portSetting(panel->copy(), keys::kHotplug));
    // The setting still reads as true, but from the default: cancelling did not even store the
    // key.
    EXPECT_FALSE(has(panel->copy(), "port/hotplug"));
    EXPECT_TRUE(vorncom::CommsApi::hotplugEnabled());
    {
        Driver driver({[](PortSettingsAdditional* d) {
                           // The multiplier cannot be edited until its box is ticked, which the
                           // lines below do before setting the value.
                           EXPECT_FALSE(d->multiplierEdit()->IsEnabled());
                           d->hotplugBox()->SetValue(false);
                           d->multiplierBox()->SetValue(true);
                           d->multiplierEdit()->setValue(2.5);
                           d->throttlingBox()->SetValue(false);
                       },
                       [](PortSettingsAdditional* d) {
                           // Moving to OK and clicking are separate steps, so the pointer is
                           // already in place when the click is sent. The click goes wherever the
                           // pointer was left.
                           const wxRect r = d->FindWindow(wxID_OK)->GetScreenRect();
                           wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
                       },
                       [](PortSettingsAdditional*) { wxUIActionSimulator().MouseClick(); }});
        panel->showAdditionalSettings();
    }
    // The flag has changed although the page has not been saved; the settings themselves are so
    // far just in the copy.
    EXPECT_FALSE(vorncom::CommsApi::hotplugEnabled());
    EXPECT_FALSE(vorn::portSetting(panel->copy(), keys::kHotplug));
    EXPECT_TRUE(vorn::portSetting(panel->copy(), keys::kTimeoutMultiplierEnable));
    EXPECT_DOUBLE_EQ(vorn::portSetting(panel->copy(), keys::kTimeoutMultiplier), 2.5);
    EXPECT_FALSE(vorn::portSetting(panel->copy(), keys::kCommsThrottling));
    // The one box the test left alone keeps its default.
    EXPECT_TRUE(vorn::portSetting(panel->copy(), keys::kPulseRts));
    // The real store has none of it until the page is saved.
    EXPECT_FALSE(has(files.store, "port/hotplug"));
    // Now the values go from the copy to the real store.
    panel->save(files.store);
    EXPECT_FALSE(vorn::portSetting(files.store, keys::kHotplug));
    EXPECT_DOUBLE_EQ(vorn::portSetting(files.store, keys::kTimeoutMultiplier), 2.5);
    // Both flags outlive this test: the dialog cleared the first, and save() applies the
    // throttling setting that was switched off above. They are set back for later tests.
    vorncom::CommsApi::setHotplug(true);
    vorncom::CommsApi::setCommsThrottling(true);
}

}  // namespace
}  // namespace qvcore
