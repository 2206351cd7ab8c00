// The CAN telemetry set-up on the program's own start-up, end to end: the
// engineer installs a definition with one telemetry message (the example's
// ECU with the "ctele1" options in the free part of its calibration
// region), connects to the simulated ECU through the real comms engine,
// reads the calibration, opens Telemetry > CAN Telemetry Setup..., types a
// new CAN identifier into the page's property grid and gives the second
// slot a fixed byte through the slot grid's picker; both reach the
// simulated ECU's memory.
//
// The test program runs the program's application object as a child of
// itself (app/tests/ProgramRuns.h), on the test's X server, with a HOME of
// the test's own.

#include "app/base/simulator/EcuSimulation.h"
#include "app/base/tables/EcuObjectWatch.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/intlog/CanTelemetrySetupPage.h"
#include "app/gui/intlog/CanTelemetrySetupView.h"
#include "app/gui/intlog/ComCodeGrid.h"
#include "app/gui/intlog/ComcodeFixedValueEditor.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/ProgramSteps.h"
#include "app/tests/SimulatorSteps.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/core/FsPath.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/grids/PropertyGrid.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPoints.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using program_runs::chooseMenu;
using program_runs::chooseSimulatorPort;
using program_runs::connectSimulator;
using program_runs::expect;
using program_runs::note;
using program_runs::runTransaction;
using vorn::String;
using vorn::testing_support::runLoopUntil;
namespace fs = std::filesystem;

const std::string kExampleFolder = CALVIX_EXAMPLES_FOLDER;
constexpr uint32_t kTelemetry = 0x1300;  // free in the example's calibration region
constexpr uint32_t kNewId = 0x456;
constexpr uint32_t kFixedByte = 90;

// The example's ECU under a name of its own with CAN telemetry channel 1:
// message 1 with its identifier (a standard id in the top 11 bits), four
// slots holding comm codes and its byte count.
vorn::RefCountedGuardedPtr<vorncom::Vyn> telemetryDefinition() {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn(new vorncom::Vyn());
    vorncom::VynFileData data;
    vorncom::readVynFile(vorn::fromNativePath(kExampleFolder + "/Example.vyn"), *vyn, data);
    vorncom::Vyn* d = vyn.get();
    d->setName(String(L"CANTELE"));  // the file keeps eight characters
    vorncom::setDefinitionIdentity(d, vorncom::EcuIdentity::fromNameAndVersion(d->name(), d->version()));
    uint32_t next = kTelemetry;
    const auto option = [&](const std::string& name, uint32_t size, bool commCode) {
        auto* o = static_cast<vorncom::Option*>(
            d->options().append(new vorncom::Option(d, String(name.c_str()), vorncom::EcuDataRef{next, size, 0})));
        o->setCommCode(commCode);
        next += size;
        return o;
    };
    option("ctele1 id01", 2, false);
    for (int slot = 1; slot <= 4; ++slot) option("ctele1 m01b" + std::to_string(slot), 2, true);
    option("ctele1 m01 bytes", 1, false);
    return vyn;
}

// The simulated ECU's memory under an object, as its raw value.
double simulatorRaw(vorncom::Ecu* ecu, const vorncom::MetaObject& object) {
    vorncom::EcuSimulation* sim = vorncom::EcuSimulation::instance(0);
    if (!sim) return -1;
    const std::vector<uint8_t> bytes = sim->image().readRange(object.fullDataRef(ecu));
    if (bytes.empty()) return -1;
    // The raw value: the object's decoded value back through its scaling.
    const vorncom::Var real = decodeLiveValue(object, bytes.data(), uint32_t(bytes.size()), ecu);
    return object.realToRaw(real, vorncom::SiteIndex::empty(), ecu).toDouble();
}

double sessionRaw(vorncom::Ecu* ecu, const vorncom::MetaObject& object) {
    return object.getRaw(vorncom::SiteIndex::empty(), nullptr, ecu).toDouble();
}

CanTelemetrySetupDialog* setupWindow() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<CanTelemetrySetupDialog*>(w); d && d->IsShown()) return d;
    return nullptr;
}

// Types the identifier into the page's "CAN ID" row, as the user edits it.
bool typeIdentifier(CanTelemetrySetupPage& page, const std::string& text) {
    vorn::gui::wx::PropertyGrid* grid = page.propertyPanel()->grid();
    if (!expect(runLoopUntil([&] { return grid->IsShownOnScreen() && grid->rowCount() > 0; }, 10s),
                "the page's properties show"))
        return false;
    int row = -1;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->propertyOfRow(r) && grid->propertyOfRow(r)->name() == "can_id") row = r;
    if (!expect(row >= 0, "the page has a CAN ID row")) return false;
    // The row is selected and then edited, as a click does, once the window
    // holds the keyboard. The grid closes its editor when the focus leaves
    // it, and without a window manager the focus may still move as the
    // window comes to hold it: an editor that closed before the keys came is
    // opened again, as a user would, and typed into once more.
    wxWeakRef<wxTextCtrl> typedInto;
    bool typed = false;
    for (int attempt = 0; attempt < 3 && !typed; ++attempt) {
        if (!expect(vorn::testing_support::focusIntoAndWait(grid->viewport()), "the set-up window takes the keyboard"))
            return false;
        grid->setSelection(vorn::ModelSelection(vorn::ModelIndex(row, -1)));
        wxWindow* editor = grid->beginEdit(row, 1, 1);
        const wxWeakRef<wxWindow> opened(editor);
        wxTextCtrl* field = dynamic_cast<wxTextCtrl*>(editor);
        if (!field && editor) field = program_runs::findChild<wxTextCtrl>(editor);
        if (!expect(field != nullptr, "the CAN ID editor has a text field")) return false;
        typedInto = field;
        if (!runLoopUntil([&] { return !opened || program_runs::holdsFocus(opened.get()); }, 30s) || !opened) continue;
        {
            wxUIActionSimulator keys;
            keys.Char('A', wxMOD_CONTROL);
            keys.Text(text.c_str());
        }
        // Enter commits what the field holds: the typed text is there first.
        typed = runLoopUntil([&] { return !typedInto || typedInto->GetValue().utf8_string() == text; }, 30s) && typedInto;
    }
    if (!expect(typed, "the typed identifier shows in the editor: " +
                           (typedInto ? "\"" + typedInto->GetValue().utf8_string() + "\"" : std::string("the editor is gone")) +
                           (typedInto && program_runs::holdsFocus(typedInto.get()) ? ", the focus in it" : ", the focus elsewhere")))
        return false;
    wxUIActionSimulator().Char(WXK_RETURN);
    return true;
}

void telemetryRun(AppMainFrame* frame) {
    const vorncom::EcuIdentity identity = vorncom::definitionIdentity(telemetryDefinition().get());
    expect(runLoopUntil([&] { return vorncom::EcuInstallHandler::instance().findByIdentity(identity); }, 60s),
           "the definition is installed");
    if (!chooseSimulatorPort(frame) || !connectSimulator(frame, identity)) return;
    EcuMediator* mediator = frame->ecuMediator();
    expect(runLoopUntil([&] { return mediator->transactions().empty(); }, 60s), "the connection's work ends");
    expect(runTransaction(frame, {"ECU", "Read Calibration"}, 90s) == 0, "the calibration is read");
    vorncom::Ecu* ecu = mediator->calibration();
    vorncom::Vyn* d = ecu ? ecu->vyn() : nullptr;
    vorncom::MetaObject* id = d ? d->findOption(String("ctele1 id01")) : nullptr;
    vorncom::MetaObject* slot2 = d ? d->findOption(String("ctele1 m01b2")) : nullptr;
    if (!expect(id && slot2, "the session's definition has the telemetry options")) return;

    const std::string label = program_runs::plain(frame->actions()->canTelemetrySetup.label());
    expect(runLoopUntil([&] { return frame->actions()->canTelemetrySetup.isEnabled(); }, 10s),
           "Telemetry > " + label + " is enabled for a definition with telemetry");
    if (!expect(chooseMenu(frame, "Telemetry", label), "Telemetry > " + label + " is there")) return;
    CanTelemetrySetupDialog* window = nullptr;
    if (!expect(runLoopUntil([&] { return (window = setupWindow()) != nullptr && window->IsShownOnScreen(); }, 20s),
                "the set-up window shows"))
        return;
    CanTelemetrySetupView* view = window->view();
    if (!expect(view->pageCount() == 1 && view->page(0), "one page for telemetry channel 1")) return;
    CanTelemetrySetupPage& page = *view->page(0);
    if (!expect(page.currentMessage() != nullptr, "the page shows message 1")) return;

    // The identifier, typed in the base the page shows.
    const bool hex = view->hexIds();
    const std::string typed = hex ? "0x456" : std::to_string(kNewId);
    if (!typeIdentifier(page, typed)) return;
    expect(runLoopUntil([&] { return sessionRaw(ecu, *id) == double(kNewId << 5); }, 10s),
           "the typed identifier is the session's option value: " + std::to_string(sessionRaw(ecu, *id)));
    expect(runLoopUntil([&] { return simulatorRaw(ecu, *id) == double(kNewId << 5); }, 30s),
           "the identifier reaches the simulated ECU: " + std::to_string(simulatorRaw(ecu, *id)));

    // The second slot: the picker's "#" button and a fixed byte.
    auto* grid = dynamic_cast<CanStreamGrid*>(page.streamGrid() ? page.streamGrid()->window() : nullptr);
    if (!expect(grid != nullptr, "the page has the slot grid")) return;
    if (!expect(grid->beginEdit(1, StreamModelCAN::Channel, 0), "the second slot's channel cell edits")) return;
    if (!expect(runLoopUntil([&] { return grid->picker() != nullptr; }, 10s), "the comm-code picker opens")) return;
    auto* hash = dynamic_cast<vorn::gui::wx::Button*>(wxWindow::FindWindowByName("ComCodeGrid/fixedValue", grid));
    if (!expect(hash != nullptr && hash->IsShownOnScreen(), "the picker offers a fixed byte")) return;
    using Driver = vorn::testing_support::ModalDriver<qvcore::ComcodeFixedValueEditor>;
    bool asked = false;
    // A step runs no loop of its own: the click is sent once the box is
    // placed, a later tick trying again until it is.
    Driver driver({[&](qvcore::ComcodeFixedValueEditor* editor) {
                       asked = true;
                       editor->decimalEdit()->setUIntValue(kFixedByte);
                   },
                   [&](qvcore::ComcodeFixedValueEditor* editor) {
                       if (!vorn::testing_support::clickCentreNow(editor->FindWindow(wxID_OK))) Driver::stayOnThisStep();
                   }});
    program_runs::clickCentre(hash);
    expect(runLoopUntil([&] { return asked && grid->editor() == nullptr; }, 20s), "the fixed byte is chosen");
    const double fixed = double(0x7F00 | kFixedByte);
    expect(runLoopUntil([&] { return sessionRaw(ecu, *slot2) == fixed; }, 10s),
           "the slot holds the fixed byte in the session: " + std::to_string(sessionRaw(ecu, *slot2)));
    expect(runLoopUntil([&] { return simulatorRaw(ecu, *slot2) == fixed; }, 30s),
           "the slot reaches the simulated ECU: " + std::to_string(simulatorRaw(ecu, *slot2)));
    program_runs::saveScreenshot(window, "can-telemetry-setup.png");
    window->Close();
    note("the telemetry run reached its end");
}

TEST(CanTelemetryPath, AnEditedIdentifierAndSlotReachTheSimulatedEcu) {
    vorn::testing_support::TempFolder home{"telemetry-path"};
    fs::create_directories(home.file("files"));
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = telemetryDefinition();
    const std::vector<uint8_t> bytes = vorncom::writeVyn(*definition, vorncom::VynFileData());
    const std::string vyn = home.file("files/telemetry.vyn");
    std::ofstream(vyn, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    {
        vorn::RefCountedGuardedPtr<vorncom::Vyn> back(new vorncom::Vyn());
        vorncom::VynFileData data;
        vorncom::readVynFile(vorn::fromNativePath(vyn), *back, data);
        ASSERT_EQ(vorncom::definitionIdentity(back.get()).toJson(),
                  vorncom::definitionIdentity(definition.get()).toJson());
        ASSERT_NE(back->findOption(String("ctele1 m01b2")), nullptr);
    }
    const std::string archive = home.file("files/telemetry.ZolEcudef");
    ASSERT_TRUE(vorncom::packEcuDefinition(vorn::fromNativePath(vyn), vorn::fromNativePath(archive)));
    program_runs::expectRunReachedItsEnd(program_runs::runChild(home, "telemetry", {archive}), "the telemetry run");
}

}  // namespace

int main(int argc, char** argv) { return program_runs::runPathTestsOrProgram(argc, argv, telemetryRun); }
