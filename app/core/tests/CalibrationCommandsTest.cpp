// The main frame's calibration and ECU commands: the file names the save
// commands pass, a cancelled compare, the commands that
// follow an open calibration, the working layout after a calibration reset,
// a calibration file named on the command line, and closing with unsaved
// changes answered by a click on Cancel.

#include "app/core/App.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/StartUpHooks.h"
#include "app/core/tests/FrameTestSettings.h"
#include "app/mediator/CalibrationTools.h"
#include "app/mediator/EcuMediator.h"
#include "app/settings/user/AppSettings.h"

#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Files.h"
#include "framework/core/Settings.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/TaskDialog.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/weakref.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using vorn::String;
using vorn::testing_support::ModalDriver;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
namespace gw = vorn::gui::wx;

class CountingTools : public CalibrationTools {
public:
    int runConversionWizard(wxWindow*, vorncom::ICalibration*, vorncom::ICalibration*) override {
        ++calls;
        return wxID_CANCEL;
    }
    String scanForCalibration(wxWindow*, vorncom::ICalibration*) override { return String(); }
    void openComparison(const String&, vorncom::ICalibration*, vorncom::ICalibration*) override { ++calls; }
    void compareWithDefaults(vorncom::Ecu*) override { ++calls; }
    void saveAspect(wxWindow*, EcuMediator*) override { ++calls; }
    void showTemplateBuilder(wxWindow*) override { ++calls; }
    int calls = 0;
};

class CalibrationCommands : public ::testing::Test {
protected:
    void SetUp() override {
        m_settings = std::make_unique<FrameTestSettings>(m_folder);
        // The calibration browser starts in the test's folder.
        m_lastCal = appSettings().user.lastCal;
        appSettings().user.lastCal = String(m_folder.path().c_str());
        m_definition = new vorncom::Vyn();
        m_definition->setName(String("CMDTEST"));
        vorncom::setVynOpener([this](const vorncom::EcuIdentity&) { return m_definition; });
        m_frame = new AppMainFrame(App::mainFrameContext());
        m_frame->Show();
        mediator().setFileChooser([this](const EcuMediator::FileRequest& request) {
            m_requests.push_back(request);
            return String();
        });
    }
    void TearDown() override {
        setCalibrationTools(nullptr);
        if (m_frame) {
            mediator().setModified(false);
            m_frame->Destroy();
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
    String file(const char* name) const { return String(m_folder.file(name).c_str()); }
    // A calibration file of the test definition.
    String writeCalibration(const char* name) {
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

    trigger(actions().saveCalibrationAs);
    ASSERT_EQ(m_requests.size(), 1u) << "the name is asked for even though there is one";
    EXPECT_EQ(m_requests[0].defaultPath, path);
    EXPECT_TRUE(mediator().isModified()) << "cancelled";

    wxRemoveFile(path);
    trigger(actions().saveCalibration);
    EXPECT_EQ(m_requests.size(), 1u) << "the current name is saved without asking";
    EXPECT_TRUE(vorn::fileExists(path));
    EXPECT_FALSE(mediator().isModified());
}

TEST_F(CalibrationCommands, TheToolsDecideTheirCommandsAndACancelledCompareOpensNothing) {
    EXPECT_FALSE(actions().convertCalibration.isEnabled()) << "no conversion tools";
    auto tools = std::make_shared<CountingTools>();
    setCalibrationTools(tools);
    m_frame->updateActionStates();
    EXPECT_TRUE(actions().convertCalibration.isEnabled());
    EXPECT_TRUE(actions().compareCalibration.isEnabled());

    // Cancelling the browser loads nothing and opens no view.
    int dialogs = 0;
    ModalDriver<wxDialog> driver({[&](wxDialog* d) {
        ++dialogs;
        d->EndModal(wxID_CANCEL);
    }});
    trigger(actions().compareCalibration);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(tools->calls, 0);
}

TEST_F(CalibrationCommands, AResetFollowsTheOpenCalibrationAndLoadsTheLayoutOnlyWithoutTabs) {
    int tabs = 1, loads = 0;
    m_frame->setDocumentTabCount([&] { return tabs; });
    m_frame->setWorkingLayoutLoader([&] { ++loads; });
    EXPECT_FALSE(actions().closeCalibration.isEnabled()) << "nothing open";

    ASSERT_TRUE(m_frame->openFile(writeCalibration("a.ZolTune")));
    EXPECT_TRUE(actions().closeCalibration.isEnabled());
    EXPECT_EQ(loads, 0) << "tabs are open: the layout stays";

    tabs = 0;
    ASSERT_TRUE(m_frame->closeCalibrationSession(true));
    EXPECT_FALSE(actions().closeCalibration.isEnabled());
    EXPECT_GE(loads, 1) << "no tab open";
    EXPECT_TRUE(mediator().calibrationFileName().empty());
}

TEST_F(CalibrationCommands, ExitWithUnsavedChangesAndCancelKeepsTheProgramRunning) {
    ASSERT_TRUE(m_frame->openFile(writeCalibration("b.ZolTune")));
    mediator().setModified(true);
    std::vector<ModalDriver<gw::TaskDialog>::Step> steps = ModalDriver<gw::TaskDialog>::clickId(wxID_CANCEL);
    ModalDriver<gw::TaskDialog> driver(steps);
    trigger(actions().exit);
    runLoopFor(std::chrono::milliseconds(200));
    ASSERT_TRUE(m_frame) << "the close was vetoed";
    EXPECT_FALSE(m_frame->closing());
    EXPECT_TRUE(mediator().isModified());
}

}  // namespace
