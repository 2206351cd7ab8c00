// The not-running check on the main frame online with the simulated ECU
// while its engine runs: started by a client through the automation
// object, it fails at once without asking anybody; started as the menus
// start it, it asks the user to stop the engine, and goes on once the
// engine has stopped and the user has said so.

#include "app/base/settings/AppSettings.h"
#include "app/base/settings/PortSettings.h"
#include "app/core/App.h"
#include "app/core/AppActions.h"
#include "app/core/AppAutomation.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/automation/AutomationValues.h"
#include "app/gui/automation/ComApplication.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/testsupport/frame/FrameTestSettings.h"

#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/comms/ports/Port.h"
#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/operations/EcuChecks.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/core/FsPath.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/weakref.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::runLoopUntil;
namespace fx = vorncom::simfixture;
namespace gw = vorn::gui::wx;
using BoxDriver = vorn::testing_support::ModalDriver<gw::CustomDialog>;

// STAT1, the register whose bit 0x20 says the engine runs.
constexpr uint32_t kStat1 = 0x0017;
// Both values carry bit 0x01 and differ in 0x20 alone, so writing one over the other changes just
// the running state: 0x21 & 0x20 is 0x20, 0x01 & 0x20 is 0.
constexpr uint8_t kRunning = 0x21;
constexpr uint8_t kStopped = 0x01;

// Register 2 of the fixture's definition is pointed at the byte setStat1() writes. The installed
// file, the opener and the simulation all get their definition from here, so the check and the
// simulated memory agree on the address.
vorn::RefCountedGuardedPtr<vorncom::Vyn> definitionWithStat1() {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = fx::makeDefinition();
    definition->ecuRegister(2)->setDataRef({kStat1, 1, 0});
    return definition;
}

// A member called late-bound by name, as a client calls it: its result and
// the member's own HRESULT.
struct Call {
    vorn::HRESULT hr = 0;
    vorn::com::AutomationValue result;
};
// Late binding takes two steps: the name is turned into a dispatch id, then the id is invoked
// without arguments. An unknown name ends the call early with the lookup's failure in hr and an
// untouched result, so hr has to be looked at before an object is taken from the result.
Call lateBound(vorn::com::IDispatch* object, const char* name, vorn::com::DispatchKind kind) {
    Call call;
    vorn::com::DispId id = vorn::com::DISPID_UNKNOWN;
    const std::u16string wide = vorn::automation::toUtf16(String(name));
    call.hr = object->GetIDsOfNames(vorn::com::IID_NULL, &wide, 1, 0, &id);
    if (vorn::hresult::failed(call.hr)) return call;
    vorn::com::ExcepInfo exception;
    uint32_t bad = 0;
    std::vector<vorn::com::AutomationValue> arguments;
    call.hr = object->Invoke(id, vorn::com::IID_NULL, 0, kind, arguments, &call.result, &exception, &bad);
    // DISP_E_EXCEPTION says just that the exception record was filled in. The member's own error
    // is the record's scode, which replaces the general code so that a test can compare hr with
    // it.
    if (call.hr == vorn::hresult::DISP_E_EXCEPTION) call.hr = exception.scode;
    return call;
}
Call get(vorn::com::IDispatch* object, const char* name) {
    return lateBound(object, name, vorn::com::DispatchKind::PropertyGet);
}
Call method(vorn::com::IDispatch* object, const char* name) {
    return lateBound(object, name, vorn::com::DispatchKind::Method);
}

class EngineRunning : public ::testing::Test {
protected:
    // The order matters: settings, installed definition, opener and port hooks are in place before
    // the frame is made, and the connection stands before the engine is set running. A failed
    // ASSERT ends SetUp and skips the test body, but TearDown still runs.
    void SetUp() override {
        m_settings = std::make_unique<FrameTestSettings>(m_folder);
        m_store = std::make_unique<vorncom::EcuInstallHandler>(vorn::fromNativePath(m_folder.file("defs")),
                                                               vorn::fromNativePath(m_folder.file("user")));
        vorncom::VynFileData data;
        const std::vector<uint8_t> bytes = vorncom::writeVyn(*definitionWithStat1(), data);
        const std::string path = m_folder.file("sim.vyn");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        m_store->installFile(vorn::fromNativePath(path));
        vorncom::setVynOpener([](const vorncom::EcuIdentity&) { return definitionWithStat1(); });
        appSettings().user.safetyWarning = false;
        vorn::setPortSetting(appSettings().user, vorn::port_keys::kSelectedType, int(vorn::PortKindSimulator));
        vorncom::CommsApi::setPortFactory(vorncom::comms::port_type::kSimulator, [](const vorncom::EcuPortDescription&) {
            return std::make_shared<fx::SimCommsFactory>();
        });
        vorncom::CommsApi::setProtocolLookup([](const vorncom::Vyn&, const std::string&) { return fx::protocol(); });
        m_frame = new AppMainFrame(App::mainFrameContext());
        m_frame->setDefinitionStore(m_store.get());
        m_frame->Show();
        ASSERT_TRUE(runLoopUntil([&] { return m_frame->startUpFinished(); }));
        // The automation objects reach this frame as a client's do; nothing
        // listens on the socket.
        installAutomationServer(false, m_folder.file("run/automation"));

        gw::ActionEventArgs event;
        m_frame->actions()->connect.trigger(event);
        // Of the status bits in 0x13, 0x01 and 0x02 must be set and 0x10 clear: 0x03 passes, 0x01
        // and 0x13 do not. The transaction list must be empty too, so that nothing left from
        // connecting runs beside the check.
        ASSERT_TRUE(runLoopUntil(
            [&] {
                vorncom::Ecu* ecu = m_frame->ecuMediator()->calibration();
                return ecu && ecu->comms() && (ecu->comms()->statusWord() & 0x13) == 3 &&
                       m_frame->ecuMediator()->transactions().empty();
            },
            60s));
        setStat1(kRunning);
    }
    void TearDown() override {
        shutdownAutomationServer();
        if (m_frame) {
            m_frame->ecuMediator()->setModified(false);
            m_frame->ecuMediator()->closeConnectionAndWait();
            m_frame->Destroy();
        }
        // Destroy() on a top-level window puts it on the list of windows to delete later, so the
        // loop runs until the weak reference turns null. The hooks below are cleared after that,
        // when the frame can no longer call them.
        runLoopUntil([&] { return !m_frame; });
        vorncom::CommsApi::setPortFactory(vorncom::comms::port_type::kSimulator, {});
        vorncom::CommsApi::setProtocolLookup({});
        vorn::setPortSetting(appSettings().user, vorn::port_keys::kSelectedType, int(vorn::PortKindNone));
        appSettings().user.safetyWarning = true;
        vorncom::setVynOpener({});
        m_settings.reset();
    }
    // Writes the register straight into the simulated ECU's memory, past the comms, so the check's
    // next read sees it. With no simulation running, the ASSERT leaves this function, not the test
    // that called it.
    static void setStat1(uint8_t value) {
        vorncom::EcuSimulation* sim = vorncom::EcuSimulation::instance(0);
        ASSERT_NE(sim, nullptr);
        sim->image().writeRange(vorncom::EcuDataRef{kStat1, 1, 0}, &value);
    }

    // Declaration order counts: the folder outlives the settings and the store that work in it,
    // and m_simDefinition is constructed before m_starter, whose callback prepares the started
    // simulation with it.
    vorn::testing_support::TempFolder m_folder;
    std::unique_ptr<FrameTestSettings> m_settings;
    std::unique_ptr<vorncom::EcuInstallHandler> m_store;
    wxWeakRef<AppMainFrame> m_frame;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> m_simDefinition = definitionWithStat1();
    fx::SimStarter m_starter{[this](vorncom::EcuSimulation& started) { fx::prepareSimulation(started, m_simDefinition.get()); }};
};

TEST_F(EngineRunning, AClientsCheckFailsAtOnceWithoutAskingAndTheMenusCheckAsksTheUser) {
    // The engine-stop question's text below its instruction.
    const String question("Please put the system into a safe state and then press OK to continue.");
    std::vector<String> asked;
    // The text is taken unwrapped because a line break put in by the layout would split the
    // question searched for below. A box without a body label gives its title, so an unexpected
    // box can still be named in the failure message.
    const auto bodyOf = [](gw::CustomDialog* box) {
        return box->bodyLabel() ? String(box->bodyLabel()->unwrappedText()) : String(box->GetTitle());
    };
    {
        // Any box would be a question nobody is there to answer.
        BoxDriver nobody({[&](gw::CustomDialog* box) {
            asked.push_back(bodyOf(box));
            box->EndModal(wxID_CANCEL);
        }});
        auto* application = new vorn::automation::ComApplication;
        const Call ecu = get(application, "Ecu");
        ASSERT_EQ(ecu.hr, vorn::hresult::S_OK);
        ASSERT_NE(ecu.result.objectValue(), nullptr);
        // S_OK here means that the check was started. How it ends is read from the returned job's
        // Completed, Failed and Error while the event loop runs.
        const Call job = method(ecu.result.objectValue(), "CheckNotRunningFlag");
        ASSERT_EQ(job.hr, vorn::hresult::S_OK);
        vorn::com::IDispatch* started = job.result.objectValue();
        ASSERT_NE(started, nullptr);
        ASSERT_TRUE(runLoopUntil([&] { return get(started, "Completed").result.integerValue() != 0; }, 60s));
        EXPECT_NE(get(started, "Failed").result.integerValue(), 0);
        // Ended at once by the running engine (result 11), not by an
        // answer to a question.
        const String error = vorn::automation::stringFromBstr(get(started, "Error").result.textValue());
        EXPECT_EQ(error, String("'Not Running Flag' is set")) << error.utf8_string();
        EXPECT_TRUE(asked.empty()) << asked.front().utf8_string();
        application->Release();
    }

    // The same check as the menus run it: the user is asked, stops the
    // engine and says so; the check reads again and passes.
    std::vector<vorncom::EcuError> finished;
    vorn::RefCountedGuardedPtr<vorncom::EcuCheckNotRunning> check(new vorncom::EcuCheckNotRunning);
    // Connected before the check is handed over, so that its end cannot be missed. The vector also
    // counts the completions: {0} is exactly one, without an error.
    check->completed.connect([&](vorncom::EcuError code, vorncom::EcuTransaction*) { finished.push_back(code); });
    BoxDriver user({[&](gw::CustomDialog* box) {
        asked.push_back(bodyOf(box));
        // The engine stops before the box is answered. The other way round, the check could read
        // 0x21 again and ask a second time.
        setStat1(kStopped);
        box->EndModal(wxID_OK);
    }});
    vorncom::EcuCommsSignals signals;
    ASSERT_TRUE(m_frame->ecuMediator()->runImmediately(check.get(), signals));
    ASSERT_TRUE(runLoopUntil([&] { return !finished.empty(); }, 60s));
    EXPECT_EQ(finished, std::vector<vorncom::EcuError>{0});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked.front().find(question), String::npos) << asked.front().utf8_string();
}

}  // namespace
