// The "Select Port" dialog, its label and its selector under a real
// display, and the road from picking the simulator in the dialog to an
// identified ECU through the comms engine and the factory of the choice.

#include "app/base/install/PortFactories.h"
#include "app/gui/install/PortSelectionDialog.h"
#include "app/gui/install/tests/InstallGuiSupport.h"

#include "app/base/settings/PortSettings.h"
#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/session/Ecu.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>
#include <wx/filename.h>

#include <wx/image.h>
#include <wx/toplevel.h>

namespace qvcore {
namespace {

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::runLoopUntil;
namespace keys = vorn::port_keys;
using Driver = vorn::testing_support::ModalDriver<PortSelectionDialog>;

// Double-clicks a row of the dialog's port list once the list is filled.
Driver::Step activateRow(const char* name) {
    // The step keeps the bare pointer, so the name must outlive the driver, as a string literal
    // does.
    return [name](PortSelectionDialog* dialog) {
        PortSettingsBasic* basic = dialog->panel()->basic();
        // While the list is loading the step returns without clicking. It does its work on a call
        // that finds the list filled.
        if (basic->isBusy()) return;
        const PortInfoModel& ports = basic->visiblePortList();
        for (int row = 0; row < ports.count(); ++row) {
            // The row number found in the model is used as the grid row below. If no name matches,
            // nothing is clicked and the dialog stays open.
            if (ports.items[row]->name != String(name)) continue;
            const wxRect cell = basic->grid()->clientCellRect(row, 0);
            // The cell rectangle is relative to the grid's viewport, while the click needs screen
            // coordinates. The point lies 5 pixels in from the cell's left edge at half its
            // height.
            test::clickAt(basic->grid()->viewport()->ClientToScreen(wxPoint(cell.x + 5, cell.y + cell.height / 2)),
                          true);
        }
    };
}

// The dialogs hold a pointer to the store. The frame is declared last and so destroyed first,
// while the store and the faked ports still exist.
class SelectPort : public ::testing::Test {
protected:
    test::StoreOnFile files;
    // One serial device gives a list of two rows: the device at row 0 and the simulator at row 1.
    // The selector test below picks by these numbers.
    test::MachinePorts machine{test::serialPorts({{"ttyUSB0", "/dev/ttyUSB0", "FT232R USB UART"}})};
    vorn::testing_support::TestFrame frame{"select port", wxSize(400, 120)};
};

TEST_F(SelectPort, OkUntouchedRewritesTheStoreWhichSavesOnlyWhenModified) {
    struct Case {
        const char* what;
        bool prepared;
        bool written;
    };
    // Prepared: the store already holds what OK writes, and its file is gone.
    for (const Case& c : {Case{"fresh store", false, true}, Case{"store already up to date", true, false}}) {
        // The order of the cases matters: the second relies on the first having filled the store
        // with what OK writes.
        SCOPED_TRACE(c.what);
        if (c.prepared) {
            // Saving first leaves the store with nothing pending, and removing the file afterwards
            // means that a file found later was written by OK.
            files.store.save();
            std::filesystem::remove(files.path);
        }
        auto* dialog = new PortSelectionDialog(frame.frame, &files.store);
        // Set up before ShowModal(), which does not return until the dialog is closed.
        Driver driver(Driver::clickId(wxID_OK));
        EXPECT_EQ(dialog->ShowModal(), wxID_OK);
        EXPECT_TRUE(vorn::portSetting(files.store, keys::kShowBasic));
        EXPECT_EQ(files.fileWritten(), c.written);
        dialog->Destroy();
        // Destroy() only schedules a dialog for deletion. Waiting here keeps the old dialog from
        // still existing when the next case starts; the pointer is compared, not dereferenced.
        runLoopUntil([&] { return !wxTheApp->IsScheduledForDestruction(dialog); });
    }
}

TEST_F(SelectPort, ARowActivatedSavesClosesAndThenReportsTheActivation) {
    auto* dialog = new PortSelectionDialog(frame.frame, &files.store);
    // An unset type reads as -1, so -2 can only mean that the signal has not come yet.
    int storedTypeAtSignal = -2;
    // The setting is read inside the handler, which proves that the choice was already stored when
    // the activation was reported.
    dialog->portActivated.connect([&] { storedTypeAtSignal = vorn::portSetting(files.store, keys::kSelectedType); });
    Driver driver({activateRow("ECU Simulator")});
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    // The signal may arrive after ShowModal() has returned, so the event loop has to run until the
    // handler was called.
    ASSERT_TRUE(runLoopUntil([&] { return storedTypeAtSignal != -2; }));
    EXPECT_EQ(storedTypeAtSignal, vorn::PortKindSimulator);
    EXPECT_TRUE(files.fileWritten());
    EXPECT_EQ(vorn::portSetting(files.store, keys::kSelectedName), String("ECU Simulator"));
    // Closing does not store the geometry; the key appears once the dialog is really deleted, as
    // the check after the wait below shows.
    EXPECT_TRUE(files.store.values().count(String("PortSelectionDialog/geometry")) == 0);
    dialog->Destroy();
    ASSERT_TRUE(runLoopUntil([&] { return !wxTheApp->IsScheduledForDestruction(dialog); }));
    EXPECT_EQ(files.store.values().count(String("PortSelectionDialog/geometry")), 1u);
}

int openDialogs() {
    int n = 0;
    // A dialog waiting for deletion may still be in wxWidgets' list of top-level windows, so those
    // are left out of the count.
    for (wxWindow* w : wxTopLevelWindows)
        if (dynamic_cast<PortSelectionDialog*>(w) && !wxTheApp->IsScheduledForDestruction(w)) ++n;
    return n;
}

TEST_F(SelectPort, TheSelectorOpensOneDialogAndItsLabelFollowsOkNotCancel) {
    auto* selector = new PortSelector(frame.frame, &files.store);
    frame.frame->SetSizer(new wxBoxSizer(wxVERTICAL));
    frame.frame->GetSizer()->Add(selector, 0, wxEXPAND);
    frame.frame->Layout();
    int changes = 0;
    selector->changed.connect([&] { ++changes; });
    // The store is empty at this point, so the label starts with the text for no selection, in
    // red.
    EXPECT_EQ(selector->label()->GetLabel(), "No port selected.");
    EXPECT_EQ(selector->label()->GetForegroundColour(), test::statusBlend(wxColour(255, 0, 0)));

    ASSERT_TRUE(runLoopUntil([&] { return selector->button()->IsShownOnScreen(); }));
    test::click(selector->button());
    ASSERT_TRUE(runLoopUntil([&] { return selector->dialog() != nullptr; }));
    PortSelectionDialog* first = selector->dialog();
    ASSERT_TRUE(runLoopUntil([&] { return first->IsShownOnScreen(); }));
    // Asking again while a dialog is up must give back the same one, not open a second.
    selector->showDialog();
    EXPECT_EQ(selector->dialog(), first);
    EXPECT_EQ(openDialogs(), 1);

    // Pick the simulator, then cancel: the label keeps the old text.
    ASSERT_TRUE(runLoopUntil([&] { return !first->panel()->basic()->isBusy(); }));
    // Row 1 is the simulator. The selection lives in the dialog, and reject() below throws it
    // away.
    first->panel()->basic()->grid()->setRootSelection(vorn::ModelSelection(
        first->panel()->basic()->visiblePortList().index(1, 0, vorn::rootIndex())));
    first->reject();
    // Wait until the selector has let go of the first dialog, otherwise showDialog() below would
    // return that one.
    ASSERT_TRUE(runLoopUntil([&] { return selector->dialog() == nullptr; }));
    EXPECT_EQ(selector->label()->GetLabel(), "No port selected.");
    EXPECT_EQ(changes, 0);

    selector->showDialog();
    PortSelectionDialog* second = selector->dialog();
    ASSERT_NE(second, nullptr);
    // The second dialog loads its own list, so its rows can be addressed only after it is no
    // longer busy.
    ASSERT_TRUE(runLoopUntil([&] { return !second->panel()->basic()->isBusy(); }));
    second->panel()->basic()->grid()->setRootSelection(vorn::ModelSelection(
        second->panel()->basic()->visiblePortList().index(0, 0, vorn::rootIndex())));
    test::click(second->FindWindow(wxID_OK));
    ASSERT_TRUE(runLoopUntil([&] { return changes == 1; }));
    // The text is built from the device's description and name: "FT232R USB UART" and "ttyUSB0"
    // give "FT232R USB UART (ttyUSB0)".
    EXPECT_EQ(selector->label()->GetLabel(), "\"FT232R USB UART (ttyUSB0)\" selected.");
    EXPECT_EQ(selector->label()->GetForegroundColour(), test::statusBlend(wxColour(0, 255, 0)));
    ASSERT_TRUE(runLoopUntil([&] { return selector->dialog() == nullptr; }));
}

TEST_F(SelectPort, TheStatusLineIsPaintedInItsBlend) {
    // This name is not among the faked ports, so the status line reports an absent port, which is
    // the blue case.
    vorn::setPortSetting(files.store, keys::kSelectedName, String("ttyUSB9"));
    auto* dialog = new PortSelectionDialog(frame.frame, &files.store);
    // Shown without a modal loop, so the test itself can inspect the window while it is up.
    dialog->Show();
    PortSettingsBasic* basic = dialog->panel()->basic();
    ASSERT_TRUE(runLoopUntil([&] { return !basic->isBusy() && basic->statusLabel()->IsShownOnScreen(); }));
    const wxColour expected = test::statusBlend(wxColour(0, 0, 255));
    ASSERT_EQ(basic->statusLabel()->GetForegroundColour(), expected);
    // Some pixel of the painted text carries the blend.
    auto painted = [&] {
        vorn::testing_support::ScreenPixels pixels(basic->statusLabel());
        // A capture that failed counts as not painted yet, so runLoopUntil() below tries again.
        if (!pixels.ok()) return false;
        const wxSize size = basic->statusLabel()->GetSize();
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                if (pixels.at(x, y) == expected) return true;
        return false;
    };
    // Being on screen does not mean being painted. Each turn takes a new capture until one pixel
    // has exactly the expected colour.
    EXPECT_TRUE(runLoopUntil(painted));
    // Kept for the CI artifacts.
    {
        const wxString folder(VORN_INSTALL_SCREENSHOT_FOLDER);
        wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        // wxImage can write PNG only after the handler for that format is registered.
        wxInitAllImageHandlers();
        const wxImage image = vorn::testing_support::ScreenPixels(dialog).image();
        EXPECT_TRUE(image.SaveFile(folder + "/select-port.png", wxBITMAP_TYPE_PNG));
    }
    dialog->Destroy();
    runLoopUntil([&] { return !wxTheApp->IsScheduledForDestruction(dialog); });
}

// ---- end to end ----

namespace fx = vorncom::simfixture;

// Adds a simulated ECU to the dialog fixture. The starter's callback uses the definition through
// this object, so the definition is declared before it and outlives it.
class PortSelectionEndToEnd : public SelectPort {
protected:
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = fx::makeDefinition();
    fx::RecordingMediator mediator;
    fx::SimStarter starter{[this](vorncom::EcuSimulation& sim) { fx::prepareSimulation(sim, definition.get()); }};
};

TEST_F(PortSelectionEndToEnd, TheSimulatorPickedInTheDialogConnectsAndIdentifies) {
    auto* dialog = new PortSelectionDialog(frame.frame, &files.store);
    Driver driver({activateRow("ECU Simulator")});
    ASSERT_EQ(dialog->ShowModal(), wxID_OK);
    dialog->Destroy();

    // Starts as true so that the check below proves the factory call cleared it.
    bool cancelled = true;
    std::shared_ptr<vorncom::CommsFactory> factory = vorncom::makePortFactory(files.store, &cancelled);
    ASSERT_NE(factory, nullptr);
    EXPECT_FALSE(cancelled);
    auto facade = std::make_unique<vorncom::CommsApi>();
    // The reference is taken before the pointer is moved into the Ecu, which owns the object from
    // then on. It is valid as long as ecu lives.
    vorncom::CommsApi& api = *facade;
    vorncom::Ecu ecu(std::move(facade));
    ecu.setVyn(definition.get());
    ASSERT_EQ(api.connect(nullptr, &mediator, factory), 0u);
    // The engine is given the definition after connecting and before identify() is requested.
    api.engine()->onEcuDefinitionLoaded(definition.get());
    const uint64_t id = ecu.comms()->identify();
    // identify() only returns a request id; the outcome reaches the mediator later, while the
    // event loop runs. The ASSERT also guards the front() call below, which needs at least one
    // result.
    ASSERT_TRUE(runLoopUntil([&] { return mediator.finished(id); }, 30s));
    EXPECT_EQ(mediator.results[id].front(), 0u);
    // The expected name is built from exactly 8 elements, so no terminator is needed.
    EXPECT_EQ(ecu.comms()->identity().name(), std::string(fx::kDefinitionName, fx::kDefinitionName + 8));
    // The link is ended and waited for while the Ecu, the factory and the mediator still exist.
    api.disconnectAndWait();
}

}  // namespace
}  // namespace qvcore
