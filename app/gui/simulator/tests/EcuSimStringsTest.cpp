// The simulated ECU's strings dialog under a real display, over the
// running simulator: the strings of its definition with the text in the
// simulated memory, edited in place and read back; and the serial
// simulator's frame pointer once its frame is gone.

#include "app/gui/simulator/EcuSimStringsDialog.h"

#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "app/gui/simulator/EcuSimFrame.h"
#include "app/gui/simulator/EcuSimPanel.h"
#include "ecu/definition/EcuItemCollection.h"
#include "ecu/definition/EcuString.h"
#include "ecu/definition/Vyn.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/textctrl.h>

#include <chrono>
#include <string>

namespace vorncom {
namespace {

namespace fx = simfixture;
using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::runLoopUntil;

String cell(EcuSimStringsDialog& dialog, int row, int column) { return dialog.grid()->cellText(row, column); }

// ChangeValue sets the text without sending wxEVT_TEXT, so that event is sent by hand before the
// Enter that commits the edit. Both go through ProcessWindowEvent, which runs the handlers before
// it returns, so a caller can check the cell right away.
void typeAndEnter(wxTextCtrl* edit, const wxString& text) {
    edit->ChangeValue(text);
    wxCommandEvent typed(wxEVT_TEXT, edit->GetId());
    typed.SetEventObject(edit);
    edit->ProcessWindowEvent(typed);
    wxCommandEvent enter(wxEVT_TEXT_ENTER, edit->GetId());
    enter.SetEventObject(edit);
    edit->ProcessWindowEvent(enter);
}

}  // namespace

TEST(EcuSimStrings, TheDialogListsAndEditsTheStringsInTheSimulatedMemory) {
    vorn::RefCountedGuardedPtr<Vyn> definition = fx::makeDefinition();
    // Two strings of 8 bytes: one placed in the first region, one without an address, which must
    // still be listed but with an empty text.
    auto* owner = EcuString::create(definition.get(), "Owner", {fx::kRegion1 + 0x80, 1, 0}, false, 8);
    auto* unplaced = EcuString::create(definition.get(), "Nowhere", {kNoEcuAddress, 1, 0}, false, 8);
    definition->ecuStrings().append(owner);
    definition->ecuStrings().append(unplaced);

    EcuSimStringsDialog dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), wxString("ECU Strings"));
    EXPECT_EQ(dialog.model()->count(), 0) << "empty until it is given a definition";
    {
        vorn::RefCountedGuardedPtr<Vyn> bare = fx::makeDefinition();
        dialog.setEcu(bare.get());
        EXPECT_EQ(dialog.model()->count(), 0) << "a definition without strings";
    }

    fx::SimEcu sim(definition);
    ASSERT_EQ(sim.open(), 0u);
    // The simulation runs on its own copy of the definition, over its memory.
    EcuSimulation* simulation = EcuSimulation::instance(0);
    ASSERT_NE(simulation, nullptr);
    Vyn* simulated = simulation->definition();
    ASSERT_NE(simulated, nullptr);
    // From here on owner is the string of the simulation's definition. The one appended above
    // belongs to the host's definition, and a text written through it would not show up in the
    // simulated memory.
    owner = dynamic_cast<EcuString*>(simulated->ecuStrings().at(0));
    ASSERT_NE(owner, nullptr);
    ASSERT_TRUE(owner->setTextUtf8("Ann"));
    dialog.Show();
    dialog.setEcu(simulated);
    ASSERT_EQ(dialog.model()->count(), 2);
    EXPECT_EQ(cell(dialog, 0, 0), String(L"Owner"));
    EXPECT_EQ(cell(dialog, 1, 0), String(L"Nowhere"));
    EXPECT_EQ(cell(dialog, 1, 1), String()) << "no address: no text";
    // The text is compared without trailing blanks, so whatever fills the other five of the 8
    // bytes does not matter here.
    EXPECT_EQ(String(cell(dialog, 0, 1)).Strip(wxString::trailing), String(L"Ann"));

    // An over-long text: the cell shows what the string kept, its 8 bytes.
    dialog.grid()->beginEdit(0, 1, 0);
    // The editor is awaited in the event loop, since it need not exist yet when beginEdit returns.
    ASSERT_TRUE(runLoopUntil([&] { return dialog.grid()->editor() != nullptr; }, 30s));
    auto* edit = dynamic_cast<wxTextCtrl*>(dialog.grid()->editor());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(String(edit->GetValue()).Strip(wxString::trailing), String(L"Ann"));
    typeAndEnter(edit, wxT("Bjorn Borgstrom"));
    // The 15 characters typed are cut to the first 8, so the cell ends in the middle of the second
    // word.
    EXPECT_EQ(cell(dialog, 0, 1), String(L"Bjorn Bo"));
    // The kept text fills the string completely: all 8 bytes are letters or the blank, with no
    // closing zero byte among them.
    const std::vector<uint8_t> stored = owner->rawBytes();
    EXPECT_EQ(std::string(stored.begin(), stored.end()), "Bjorn Bo") << "the simulated memory holds it";

    // The list is emptied while the simulation still exists, because the model holds plain
    // EcuString pointers into its definition. After that the host disconnects, the simulation is
    // stopped and joined, and the instances are destroyed.
    dialog.setEcu(nullptr);
    EXPECT_EQ(dialog.model()->count(), 0);
    sim.api().disconnect(true);
    simulation->stopAndJoin();
    EcuSimulation::destroyInstances();
}

TEST(EcuSimStrings, TheFramePointerIsNullOnceTheFrameIsGone) {
    EcuSimFrameImpl* frame = showEcuSimulator();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(ecuSimFrame(), frame);
    EcuSimPanel* panel = frame->panel();
    ASSERT_NE(panel->ecuStringsButton(), nullptr);
    EXPECT_EQ(panel->ecuStringsButton()->GetLabel(), wxString("ECU Strings"));
    panel->showEcuStrings();
    ASSERT_NE(panel->ecuStringsDialog(), nullptr);
    EXPECT_TRUE(panel->ecuStringsDialog()->IsShown());
    // The guarded pointer turns null when the dialog is deleted. That happens some time after
    // Close returns, so the event loop has to run before the check.
    vorn::GuardedPtr<EcuSimStringsDialog> strings(panel->ecuStringsDialog());
    strings->Close();
    EXPECT_TRUE(runLoopUntil([&] { return strings.get() == nullptr; }, 30s)) << "closing deletes it";
    EXPECT_EQ(EcuSimPanel::ecuSimName(), String(L"default"));

    // Destroy of a top-level window is carried out later from the event loop; the guarded pointer
    // tells when the frame is really gone, and ecuSimFrame must be null by then.
    vorn::GuardedPtr<EcuSimFrameImpl> gone(frame);
    frame->Destroy();
    ASSERT_TRUE(runLoopUntil([&] { return gone.get() == nullptr; }, 30s));
    EXPECT_EQ(ecuSimFrame(), nullptr);
    if (EcuSimulation* simulation = EcuSimulation::instance(0)) simulation->stopAndJoin();
    EcuSimulation::destroyInstances();
}

}  // namespace vorncom
