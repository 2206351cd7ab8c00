// The simulator windows under a real display: the panel of each kind with
// its fields, running and stopping, the header it hands the simulation, the
// raw-log dialogs, the external port, its settings files, and the frames;
// end to end, the real comms engine opens the simulator port, the window
// starts the simulation and the engine reads the simulated ECU.

#include "app/base/core/AutomationBoxes.h"
#include "app/base/install/DefinitionLoading.h"
#include "app/base/install/PortFactories.h"
#include "app/base/simulator/EcuSimPortFactory.h"
#include "app/base/simulator/EcuSimSettings.h"
#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "app/gui/install/InstalledEcuPicker.h"
#include "app/gui/install/PortSelectionDialog.h"
#include "app/gui/simulator/EcuSimFrame.h"
#include "app/gui/simulator/EcuSimPanel.h"
#include "app/gui/tables/ParameterGridPanel.h"
#include "app/testsupport/scripting/ScriptEngineForTests.h"
#include <iostream>
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/settings/PortSettings.h"
#include "ecu/comms/engine/VornComms.h"
#include "ecu/comms/ports/SerialPortAdapters.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/DefinitionIdentity.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Exception.h"
#include "framework/core/Paths.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/PointerFocus.h"
#include "framework/testsupport/PtyPair.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "framework/testsupport/XlibNamesUndone.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vorncom {
namespace {

namespace fs = std::filesystem;
namespace fx = simfixture;
namespace gw = vorn::gui::wx;
using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::runLoopUntil;

// Paths pass between String and std::filesystem as UTF-8 in both directions, so names outside
// ASCII survive the round trip.
String S(const fs::path& p) { return String::FromUTF8(p.string().c_str()); }
fs::path P(const String& s) { return fs::path(vorn::toUtf8(s)); }

// The picture is read from the screen, so the window must be shown and painted before this is
// called. The folder is created with its parents, and the image handlers are registered first
// because SaveFile needs the PNG one.
void saveShot(wxWindow* window, const std::string& name) {
    const wxString folder(VORN_SIMULATOR_SCREENSHOT_FOLDER);
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxInitAllImageHandlers();
    const wxImage image = vorn::testing_support::ScreenPixels(window).image();
    EXPECT_TRUE(image.SaveFile(folder + "/" + name + ".png", wxBITMAP_TYPE_PNG));
}

// Labels of the static texts below a window, in child order.
std::vector<std::string> labelsIn(wxWindow* window) {
    // Looks at direct children and goes no deeper. Other controls count too, not just static
    // texts, so the caption of a check box can appear in the result; empty labels and gw::Button
    // children are left out.
    std::vector<std::string> out;
    for (wxWindow* child : window->GetChildren())
        if (dynamic_cast<wxStaticText*>(child) || child->GetClassInfo()->IsKindOf(wxCLASSINFO(wxControl)))
            if (!child->GetLabel().empty() && !dynamic_cast<gw::Button*>(child))
                out.push_back(child->GetLabel().ToStdString());
    return out;
}

// How many pixels of the window differ from its top-left pixel: its drawn
// content.
int drawnPixels(wxWindow* window) {
    // A failed screen read gives -1, which is below any sensible threshold, so waitDrawn treats it
    // as not painted yet and tries again.
    vorn::testing_support::ScreenPixels shot(window);
    if (!shot.ok()) return -1;
    // The pixel at (1, 1) stands for the background; a window painted in one colour therefore
    // counts 0.
    const wxColour ground = shot.at(1, 1);
    int n = 0;
    const wxSize size = window->GetSize();
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            if (shot.at(x, y) != ground) ++n;
    return n;
}

// Waits until the window shows more than a few pixels of drawing; reads
// the screen at most every 50 ms, so GTK gets to paint meanwhile.
bool waitDrawn(wxWindow* window, int atLeast = 20) {
    // Starting at the present moment lets the first poll read the screen at once instead of 50 ms
    // later.
    auto next = std::chrono::steady_clock::now();
    bool drawn = false;
    return runLoopUntil(
        [&] {
            // Between two reads the last answer is repeated without touching the screen. Once
            // drawn is true it stays true, so a later repaint cannot take the result back.
            if (drawn || std::chrono::steady_clock::now() < next) return drawn;
            next = std::chrono::steady_clock::now() + 50ms;
            drawn = drawnPixels(window) > atLeast;
            return drawn;
        },
        5s);
}

// The installed fixture definition the windows pick, one per process.
const EcuIdentity& installedFixture() {
    // The static initialiser runs on the first call and installs the definition; later calls
    // return the same identity. The installed file and the opener thus serve all tests of the
    // process.
    static EcuIdentity identity = [] {
        // Static as well, so the folder with the file lasts beyond the lambda that fills it.
        static vorn::testing_support::TempFolder folder("simwindow-defs");
        vorn::RefCountedGuardedPtr<Vyn> definition = fx::makeDefinition(true);
        VynFileData data;
        const std::vector<uint8_t> bytes = writeVyn(*definition, data);
        const fs::path file = folder.path() / "simfixture.vyn";
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete when it is installed two lines further down.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        EcuInstallHandler::instance().installFile(S(file));
        // Definitions asked for by identity are loaded with default options. The opener keeps no
        // reference to locals, which matters because it stays set after this lambda has returned.
        setVynOpener([](const EcuIdentity& id) {
            qvcore::VynOpenOptions options;
            return qvcore::loadVynForIdentity(options, id).vyn;
        });
        return EcuIdentity::fromNameAndVersion(definition->name(), definition->version());
    }();
    return identity;
}

// Serial ports at 115200 8N1 on a device path.
class PtyPortFactory : public CommsFactory {
public:
    // Stands in for the real serial factory on a pseudo-terminal; it reports the same port type,
    // and its port name is the device path itself.
    explicit PtyPortFactory(String device) : m_device(std::move(device)) {}
    int portType() const override { return comms::port_type::kSerial; }
    String portName() const override { return m_device; }
    std::unique_ptr<comms::Port> createPort() override {
        // Takes the settings the real serial factory uses at this speed and changes the parity
        // alone, so the port otherwise behaves like one the application makes.
        vorn::SerialPortBase::Settings s = comms::SerialPortFactory::portSettings(115200);
        s.parity = vorn::SerialPortBase::Parity::None;
        return std::make_unique<comms::PortAdapterSerial>(m_device, s);
    }

private:
    String m_device;
};

// The frames, the simulations and the settings are shared by the whole process, so without this
// setup and teardown the outcome of a test would depend on the ones run before it.
class SimulatorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test starts from the defaults: no settings files, the
        // registry options at their defaults.
        for (const char* name : {"ecusim.xml", "ecusim-ethernet.xml", "ecusim.cal", "ecusim-ethernet.cal", "sim.settings"}) {
            // The overload with an error code is used because a missing file is the normal case on
            // the first run and must not throw; the code itself is ignored.
            std::error_code error;
            fs::remove(P(vorn::joinPath(vorn::appFolder(1, true), String(name))), error);
        }
        // Index 0 is the serial kind and 1 the Ethernet kind, as with EcuSimulation::instance.
        // Their options are stored under separate keys, so both are put back.
        EcuSimSettings::save(EcuSimSettings::keyPath(0), EcuSimOptions());
        EcuSimSettings::save(EcuSimSettings::keyPath(1), EcuSimOptions());
        installedFixture();
        // The installed definition is polled for while the event loop runs, since it need not be
        // found straight after the install. Tests that select it rely on this wait.
        ASSERT_TRUE(runLoopUntil([] {
            return EcuInstallHandler::instance().findByIdentity(installedFixture());
        }, 10s)) << "the fixture definition is installed";
    }
    void TearDown() override {
        // The starter is process-wide and would otherwise carry over into the next test. It goes
        // before the frames, so nothing can open a window again while they are taken down.
        EcuSimPortFactory::setStarter({});
        // One at a time: a frame may be the other's parent.
        if (EcuSimFrameImpl* frame = ethernetEcuSimFrame()) destroyFrame(frame);
        if (EcuSimFrameImpl* frame = ecuSimFrame()) destroyFrame(frame);
        for (int kind : {0, 1})
            if (EcuSimulation* sim = EcuSimulation::instance(kind)) sim->stopAndJoin();
        // Comes last: by now the panels that use the simulations are gone and both kinds have been
        // stopped and joined.
        EcuSimulation::destroyInstances();
    }

    // Showing the simulator returns the existing frame if there is one, so calling this twice in a
    // test gives the same panel. A new one is made only after destroyFrame.
    static EcuSimPanel* serialPanel() { return showEcuSimulator()->panel(); }
    static EcuSimPanel* ethernetPanel() { return showEthernetEcuSimulator()->panel(); }
    static bool shown(wxWindow* w) { return w && w->IsShownOnScreen(); }
    // Destroys the frame and waits until it and its panel are gone.
    static void destroyFrame(EcuSimFrameImpl* frame) {
        // The guarded pointer is taken before Destroy, because the plain one dangles afterwards
        // and could not tell when the deletion has happened. A failed ASSERT here leaves this
        // helper, not the calling test.
        vorn::GuardedPtr<EcuSimFrameImpl> gone(frame);
        frame->Destroy();
        ASSERT_TRUE(runLoopUntil([&] { return gone.get() == nullptr; }));
    }
};

TEST_F(SimulatorWindow, EachKindShowsItsFieldsWithTheirHelpTopics) {
    EcuSimFrameImpl* frame = showEcuSimulator();
    const String app(wxTheApp->GetAppDisplayName());
    EXPECT_EQ(String(frame->GetTitle()), String("ECU Simulator - ") + app);
    EXPECT_EQ(frame->GetName(), wxString("frame"));
    EXPECT_TRUE(frame->HasFlag(wxFRAME_TOOL_WINDOW)) << "the main window's tool window";
    EXPECT_TRUE(frame->HasFlag(wxFRAME_FLOAT_ON_PARENT));
    EcuSimPanel* panel = frame->panel();
    EXPECT_EQ(panel->GetName(), wxString("EcuSimPanel"));
    EXPECT_EQ(std::string(panel->portName()), "COM");
    // The panel is checked on screen only after the window has really been mapped; showing a frame
    // just requests that.
    ASSERT_TRUE(runLoopUntil([&] { return shown(panel->runButton()); }));

    // Labels come in child order, so adding, removing or moving a field of the runtime panel
    // changes this list. The buttons among the children, such as Create Log, are not part of it
    // and are checked on their own.
    EXPECT_EQ(labelsIn(panel->runtimePanel()),
              (std::vector<std::string>{"Log File", "Raw Setup", "Raw Log", "EHL", "Firmware", "Bootloader",
                                        "CoPro Firmware", "CoPro Bootloader", "VLS", "VLD", "VLI", "VLR", "VLB",
                                        "Secured"}));
    EXPECT_EQ(panel->fileField(EcuSimPanel::kLogFile)->wildcard(), String("Log files (*.stf)|*.stf"));
    EXPECT_EQ(panel->fileField(EcuSimPanel::kBaseLoggerSetupFile)->wildcard(),
              String("VORN Base Logger Setup (*.vls;*.vlb)|*.vls;*.vlb"));
    EXPECT_EQ(panel->fileField(EcuSimPanel::kEngineHistoryLogFile)->wildcard(), String("VEHL Files (*.vehl)|*.vehl"));
    EXPECT_EQ(panel->createLogButton()->GetLabel(), wxString("Create Log"));
    // These are column ids in display order, not positions; the jump from 1 to 7 means the ids
    // between them are not shown in this list.
    EXPECT_EQ(panel->channelsList()->parameterModel()->columnIds(), (std::vector<int>{0, 1, 7, 8, 9, 10, 11, 12}));
    EXPECT_GE(panel->channelsList()->GetMinSize().y, 120);

    EXPECT_TRUE(shown(panel->portSelector()));
    EXPECT_TRUE(shown(panel->externalPortButton()));
    // Fields of the other kind do not exist at all rather than being hidden: this accessor is null
    // here, as portSelector is on the Ethernet panel, so shared code must check before using them.
    EXPECT_EQ(panel->serialEdit(), nullptr);
    struct Topic {
        wxWindow* window;
        const char* id;
    };
    // The topic ids do not all follow the accessor names: slowCommsCheck carries slowCommsButton
    // and readOnlyCheck carries readonlyButton. Renaming a member must therefore leave its id
    // alone.
    for (const Topic& t : std::vector<Topic>{{panel->portSelector(), "EcuSimPanel/externalPort"},
                                             {panel->externalPortButton(), "EcuSimPanel/setExternalPort"},
                                             {panel->ecuPicker(), "EcuSimPanel/ecuPicker"},
                                             {panel->optionsPanel(), "EcuSimPanel/optionsPanel"},
                                             {panel->headerPanel(), "EcuSimPanel/headerPanel"},
                                             {panel->runtimePanel(), "EcuSimPanel/runtimePanel"},
                                             {panel->securedCheck(), "EcuSimPanel/securedCheck"},
                                             {panel->channelsList(), "EcuSimPanel/channelsList"},
                                             {panel->playLogButton(), "EcuSimPanel/playLogButton"},
                                             {panel->resetHeaderButton(), "EcuSimPanel/resetHeaderButton"},
                                             {panel->slowCommsCheck(), "EcuSimPanel/slowCommsButton"},
                                             {panel->readOnlyCheck(), "EcuSimPanel/readonlyButton"},
                                             {panel->dropByteButton(), "EcuSimPanel/dropByteButton"},
                                             {panel->repeatByteButton(), "EcuSimPanel/repeatByteButton"},
                                             {panel->runButton(), "EcuSimPanel/runButton"}})
        EXPECT_EQ(vorn::helpIdOf(t.window), std::string(t.id));

    // Idle and without a definition: nothing to run, nothing to play.
    EXPECT_EQ(panel->runButton()->GetLabel(), wxString("Run &Simulation"));
    // Run depends on a definition and Play Log on a chosen log file; neither is set in a fresh
    // panel, while the options can be edited because nothing runs.
    EXPECT_FALSE(panel->runButton()->IsEnabled());
    EXPECT_FALSE(panel->playLogButton()->IsEnabled());
    EXPECT_TRUE(panel->optionsPanel()->IsEnabled());
    EXPECT_FALSE(panel->isRefreshConnected());
    // Waiting for the label to be painted also makes sure the screenshot below does not catch an
    // empty window.
    EXPECT_TRUE(waitDrawn(panel->runButton())) << "the run button's label is painted";
    saveShot(frame, "ecu_simulator_serial");

    // The second frame is made while the first still exists: the two kinds have separate windows
    // that can be open together.
    EcuSimFrameImpl* ethernet = showEthernetEcuSimulator();
    EXPECT_EQ(String(ethernet->GetTitle()), String("ETHERNET ECU Simulator - ") + app);
    EcuSimPanel* eth = ethernet->panel();
    EXPECT_EQ(std::string(eth->portName()), "Ethernet");
    ASSERT_TRUE(runLoopUntil([&] { return shown(eth->ipEdit()); }));
    // With the settings files removed in SetUp, these are the built-in defaults of the two fields.
    EXPECT_EQ(eth->serialEdit()->text(), String("123"));
    EXPECT_EQ(eth->ipEdit()->text(), String("127.0.0.1"));
    EXPECT_EQ(eth->portSelector(), nullptr);
    EXPECT_EQ(eth->externalPortButton(), nullptr);
    // The panel's direct children alone, in order; the labels inside the runtime panel are one
    // level deeper and do not appear.
    EXPECT_EQ(labelsIn(eth), (std::vector<std::string>{"ECU", "Serial", "IP", "Slow Comms", "Readonly"}));
    EXPECT_EQ(vorn::helpIdOf(eth->serialEdit()), "EcuSimPanel/serialNumber");
    EXPECT_EQ(vorn::helpIdOf(eth->ipEdit()), "EcuSimPanel/ipAddress");
    EXPECT_TRUE(waitDrawn(eth->ipEdit())) << "the address is painted";
    saveShot(ethernet, "ecu_simulator_ethernet");
}

TEST_F(SimulatorWindow, RunWithoutADefinitionWarnsAndStaysStopped) {
    EcuSimPanel* panel = serialPanel();
    {
        // Inside this scope a warning is thrown as an exception instead of opening a modal box,
        // which would block the test with nobody there to answer it.
        vorn::AutomationCallScope automation;
        try {
            panel->setRunning(true);
            ADD_FAILURE() << "an automation call gets the text as an exception";
        } catch (const vorn::Exception& e) {
            EXPECT_EQ(e.message(), String("Cannot run until you have a valid vyn file selected."));
        }
    }
    // The refusal must leave no trace: neither the running state nor the button's label may have
    // changed on the way.
    EXPECT_FALSE(panel->isRunning());
    EXPECT_EQ(panel->runButton()->GetLabel(), wxString("Run &Simulation"));

    // An ECU whose definition is not installed: no box, no definition.
    {
        // A scope of its own, so the text checked belongs to this selection. Picking an ECU that
        // is not installed is silent; the complaint comes when something tries to run it.
        vorn::AutomationCallScope automation;
        panel->selectEcu(EcuIdentity::fromNameAndVersion(String("NOTHERE"), String("1.0")));
        EXPECT_EQ(automation.text(), "");
    }
    // The failed pick counts as having no definition, which is why Run stays disabled.
    EXPECT_EQ(panel->definition(), nullptr);
    EXPECT_TRUE(panel->definitionPath().empty());
    EXPECT_FALSE(panel->runButton()->IsEnabled());
}

TEST_F(SimulatorWindow, RunTogglesTheButtonAndTheSimulationAndKeepsTheChoices) {
    EcuSimPanel* panel = serialPanel();
    ASSERT_TRUE(runLoopUntil([&] { return shown(panel->runButton()); }));
    panel->selectEcu(installedFixture());
    ASSERT_NE(panel->definition(), nullptr);
    EXPECT_EQ(panel->definition()->name(), String(fx::kDefinitionName));
    EXPECT_FALSE(panel->definitionPath().empty());
    EXPECT_TRUE(panel->runButton()->IsEnabled());
    // Compares addresses: the list must be bound to the session the panel owns, not to the one the
    // main window shows.
    EXPECT_EQ(panel->channelsList()->session(), panel->session()) << "the list shows the panel's own session";
    EXPECT_EQ(panel->privateEcu()->vyn(), panel->definition());
    EXPECT_TRUE(panel->commsHandler()->isActive());
    // The simulator writes its channels: none stays read-only.
    for (int i = 0; i < panel->definition()->channels().count(); ++i)
        EXPECT_FALSE(static_cast<Parameter*>(panel->definition()->channels().at(i))->isReadOnly());
    // The main frame's session changes leave the list alone.
    vorn::viewSessionSignal()(nullptr);
    EXPECT_EQ(panel->channelsList()->session(), panel->session());

    // The idle picture must hold the finished label, as it is the baseline that the running button
    // is compared with below.
    ASSERT_TRUE(waitDrawn(panel->runButton()));
    const wxImage idle = vorn::testing_support::ScreenPixels(panel->runButton()).image();
    panel->toggleRunning();
    EcuSimulation* sim = EcuSimulation::instance(0);
    EXPECT_TRUE(panel->isRunning());
    EXPECT_TRUE(sim->isRunning());
    // The same object, not a copy. What the panel's list writes to its channels is therefore what
    // a host reads from the simulated ECU.
    EXPECT_EQ(sim->definition(), panel->definition());
    EXPECT_EQ(panel->runButton()->GetLabel(), wxString("Stop &Simulation"));
    // The options are locked while the simulation runs and are given back when it stops.
    EXPECT_FALSE(panel->optionsPanel()->IsEnabled());
    EXPECT_TRUE(panel->isRefreshConnected());
    // The first eight header bytes hold the definition's name, so this comparison needs a fixture
    // name of exactly eight characters.
    const EcuSimHeader header = sim->header();
    EXPECT_EQ(std::string(header.bytes.begin(), header.bytes.begin() + 8), std::string(fx::kDefinitionName));
    // The longer label is painted: the button's drawn pixels change.
    auto next = std::chrono::steady_clock::now();
    // Latched like the flag in waitDrawn, so one picture that differs is enough and no further
    // screen reads follow.
    bool relabelled = false;
    EXPECT_TRUE(runLoopUntil(
        [&] {
            if (relabelled || std::chrono::steady_clock::now() < next) return relabelled;
            next = std::chrono::steady_clock::now() + 50ms;
            const wxImage now = vorn::testing_support::ScreenPixels(panel->runButton()).image();
            // The sizes are compared first, because memcmp would run past the shorter buffer
            // otherwise. The length is width times height times 3, as a wxImage stores one byte
            // each for red, green and blue.
            relabelled = now.GetSize() == idle.GetSize() &&
                         std::memcmp(now.GetData(), idle.GetData(), std::size_t(idle.GetWidth() * idle.GetHeight() * 3)) != 0;
            return relabelled;
        },
        3s));
    saveShot(panel->GetParent(), "ecu_simulator_running");

    panel->toggleRunning();
    EXPECT_FALSE(sim->isRunning());
    EXPECT_EQ(panel->runButton()->GetLabel(), wxString("Run &Simulation"));
    EXPECT_TRUE(panel->optionsPanel()->IsEnabled());
    EXPECT_FALSE(panel->isRefreshConnected());
    // Both files are there after one run and stop, while the window still exists.
    EXPECT_TRUE(fs::exists(P(panel->settingsFilePath())));
    EXPECT_TRUE(fs::exists(P(panel->calibrationFilePath())));

    // The choice, the options and the simulation's files survive the window.
    panel->setProperty(String("EepromSize"), vorn::Variant(int32_t(4096)));
    // The number given is not the one that is kept: 4 here comes back as block size 3 from the
    // stored options below.
    panel->setProperty(String("BlockSizeIdx"), vorn::Variant(int32_t(4)));
    panel->setProperty(String("FastCalEnabled"), vorn::Variant(true));
    panel->setProperty(String("RawLog"), vorn::Variant(String("/logs/a.bin")));
    // An unknown property name is passed over without an exception; one thrown here would fail the
    // test.
    panel->setProperty(String("NoSuchProperty"), vorn::Variant(int32_t(1)));
    EXPECT_EQ(sim->filePath(EcuSimulation::kRawLog), String("/logs/a.bin"));
    EXPECT_EQ(panel->fileField(EcuSimPanel::kRawLogFile)->path(), String("/logs/a.bin"));
    // Kept to compare addresses after the window is gone. The simulation still has this
    // definition, so a new object cannot turn up at the same address.
    Vyn* definition = panel->definition();
    const auto selected = panel->selectedEcu();
    EXPECT_EQ(selected.first, String(fx::kDefinitionName));
    destroyFrame(showEcuSimulator());
    // Read after the frame and its panel are gone, so these are the values that outlast the window
    // and not its live state.
    const EcuSimOptions stored = EcuSimSettings::load(EcuSimSettings::keyPath(0));
    EXPECT_EQ(stored.eepromSize, 4096u);
    EXPECT_EQ(stored.blockSize, 3u);
    EXPECT_TRUE(stored.fastCalEnabled);
    EXPECT_FALSE(stored.definitionPath.empty());
    EXPECT_EQ(EcuSimSettings::load(EcuSimSettings::keyPath(1)), EcuSimOptions()) << "the kinds are kept apart";

    EcuSimPanel* again = serialPanel();
    // The address is unchanged, so the new panel adopted what the simulation already had instead
    // of loading the file a second time.
    EXPECT_EQ(again->definition(), definition) << "a new panel takes the simulation's definition";
    EXPECT_EQ(again->fileField(EcuSimPanel::kRawLogFile)->path(), String("/logs/a.bin"));
    EXPECT_EQ(again->selectedEcu(), selected);
    EXPECT_EQ(again->options().eepromSize, 4096u);
    EXPECT_TRUE(again->runButton()->IsEnabled());
    EXPECT_EQ(again->channelsList()->session(), again->session())
        << "the same definition again keeps the list on the panel's session";
}

TEST_F(SimulatorWindow, TheHeaderFollowsTheUserSettingsForTheSerialKindOnly) {
    auto& user = ::appSettings().user;
    namespace keys = vorn::port_keys;
    struct Case {
        const char* blockSize;
        int code;
    };
    EcuSimPanel* panel = serialPanel();
    panel->selectEcu(installedFixture());
    ASSERT_NE(panel->definition(), nullptr);
    // The two bytes differ, so a swapped order would show: 0x1234 must be stored as 0x34 and then
    // 0x12.
    user.setValue(String(keys::kEcuSimEepromSize.name), vorn::Variant(uint32_t(0x1234)));
    user.setValue(String(keys::kEcuSimRomChecksum.name), vorn::Variant(uint32_t(0xBEEF)));
    user.setValue(String(keys::kEcuSimRomSecurity.name), vorn::Variant(uint32_t(7)));
    user.setValue(String(keys::kEcuSimCrc16.name), vorn::Variant(true));
    user.setValue(String(keys::kEcuSimFastCal.name), vorn::Variant(true));
    user.setValue(String(keys::kEcuSimBlockSizeValid.name), vorn::Variant(false));
    // The codes do not rise with the size: 64 is 2, 128 is 1, 256 is 0 and 512 is 3. The texts
    // default and 1024 have no code of their own and end up as 0 in the header.
    for (const Case& c : {Case{"default", 0}, Case{"64", 2}, Case{"128", 1}, Case{"256", 0}, Case{"512", 3},
                          Case{"1024", 0}}) {
        user.setValue(String(keys::kEcuSimBlockSize.name), vorn::Variant(String(c.blockSize)));
        const EcuSimHeader h = panel->buildHeader();
        EXPECT_EQ(h.bytes[18], c.code) << c.blockSize;
        // Values of two bytes are stored low byte first, which the shift by 8 of the second byte
        // undoes.
        EXPECT_EQ(h.bytes[13] | h.bytes[14] << 8, 0x1234);
        EXPECT_EQ(h.bytes[15], 0);
        EXPECT_EQ(h.bytes[16] | h.bytes[17] << 8, 0xBEEF);
        EXPECT_EQ(h.bytes[19], 7);
        // Together 0x93. Bit 0x04 is absent because the block size was marked as not valid above;
        // the Ethernet header further down has it and comes to 0x94.
        EXPECT_EQ(h.bytes[20], 0x90 | 0x01 | 0x02) << "fast cal, CRC16, no block size, the valid mark";
    }
    const EcuSimHeader built = panel->buildHeader();
    // The version takes five bytes from offset 8, cut if longer and filled with zero bytes if
    // shorter: a version 1.2 would give its three characters and two zeros.
    EXPECT_EQ(std::string(built.bytes.begin() + 8, built.bytes.begin() + 13),
              vorn::toUtf8(panel->definition()->version()).substr(0, 5) +
                  std::string(5 - std::min<std::size_t>(5, panel->definition()->version().size()), '\0'));
    // Hands a freshly built header to the simulation, which is not running here, so the header can
    // be set before a start.
    panel->resetHeader();
    EXPECT_EQ(EcuSimulation::instance(0)->header().bytes, panel->buildHeader().bytes);

    // The Ethernet kind ignores them: fixed values, and the environment's
    // block size (worked out once per process, here none is set).
    EcuSimPanel* eth = ethernetPanel();
    // The user settings from above are still in force at this point. That is what makes the fixed
    // values below proof that this kind does not read them.
    eth->selectEcu(installedFixture());
    const EcuSimHeader h = eth->buildHeader();
    EXPECT_EQ(h.bytes[13] | h.bytes[14] << 8, 8192);
    EXPECT_EQ(h.bytes[16] | h.bytes[17] << 8, 0);
    EXPECT_EQ(h.bytes[18], 0);
    EXPECT_EQ(h.bytes[19], 0);
    EXPECT_EQ(h.bytes[20], 0x90 | 0x04);
    // The settings store belongs to the whole application, so the keys are removed again and later
    // tests see none of these values.
    for (const wchar_t* key : {keys::kEcuSimEepromSize.name, keys::kEcuSimRomChecksum.name, keys::kEcuSimRomSecurity.name,
                            keys::kEcuSimCrc16.name, keys::kEcuSimFastCal.name, keys::kEcuSimBlockSizeValid.name,
                            keys::kEcuSimBlockSize.name})
        user.remove(String(key));

    EXPECT_EQ(ecuSimBlockSizeCode(String("512")), 3);
    // A text without a code gives 256, which is outside the codes 0 to 3. Cut to a single header
    // byte it becomes 0, the value the table above expects for default.
    EXPECT_EQ(ecuSimBlockSizeCode(String("default")), 256);
    EXPECT_EQ(ecuSimBlockSizeCode(String("nonsense")), 256);
}

TEST_F(SimulatorWindow, TheEthernetKindListensWhereItsFieldsSayAndKeepsItsSerialNumber) {
    EcuSimPanel* panel = ethernetPanel();
    panel->selectEcu(installedFixture());
    ASSERT_NE(panel->definition(), nullptr);
    // The address and serial number are set before the run, because starting is when the
    // simulation takes them over.
    panel->ipEdit()->setText(String("127.0.0.1"));
    panel->serialEdit()->setText(String("4321"));
    EcuSimulation* sim = EcuSimulation::instance(1);
    sim->setAnnouncementPort(0);
    panel->setRunning(true);
    ASSERT_TRUE(panel->isRunning());
    EXPECT_EQ(sim->listenAddress(), String("127.0.0.1"));
    // The listener exists once the run has started, so a null here would mean that the simulation
    // is marked as running without accepting connections.
    ASSERT_NE(sim->ethernetListener(), nullptr);
    EXPECT_EQ(sim->definition(), panel->definition());
    EXPECT_FALSE(EcuSimulation::instance(0)->isRunning()) << "the kinds are kept apart";
    panel->setRunning(false);
    EXPECT_FALSE(sim->isRunning());

    destroyFrame(showEthernetEcuSimulator());
    EcuSimPanel* again = ethernetPanel();
    // The number was typed, never saved explicitly; running, stopping and destroying the window
    // are all that happened to it.
    EXPECT_EQ(again->serialEdit()->text(), String("4321")) << "the serial number is kept with the window";
    EXPECT_EQ(again->selectedEcu().first, String(fx::kDefinitionName));
    EXPECT_TRUE(fs::exists(P(again->settingsFilePath())));
    EXPECT_EQ(P(again->settingsFilePath()).filename(), "ecusim-ethernet.xml");
}

// A serial number field that holds no number refuses the run: a client
// gets the reason, a person the application's box, and nothing starts.
TEST_F(SimulatorWindow, ASerialNumberThatIsNoNumberRefusesTheRun) {
    using BoxDriver = vorn::testing_support::ModalDriver<vorn::gui::wx::CustomDialog>;
    EcuSimPanel* panel = ethernetPanel();
    panel->selectEcu(installedFixture());
    ASSERT_NE(panel->definition(), nullptr);
    panel->ipEdit()->setText(String("127.0.0.1"));
    EcuSimulation* sim = EcuSimulation::instance(1);
    sim->setAnnouncementPort(0);
    // The texts fail in different ways: no digits at all, below zero, too large for 32 bits,
    // digits with a tail, too large by exactly one, and empty.
    for (const char* text : {"abc", "-1", "99999999999", "12abc", "4294967296", ""}) {
        // The message repeats the text exactly as typed, so the empty field shows as two quotes
        // with nothing between them.
        const String expected = String("The serial number \"") + String(text) +
                                String("\" is not a whole number from 0 to 4294967295; the simulation was not started.");
        panel->serialEdit()->setText(String(text));
        {
            // This scope has to end before the second half of the loop: while it is open, refusals
            // do not appear in a box.
            vorn::AutomationCallScope automation;
            try {
                panel->setRunning(true);
                ADD_FAILURE() << text << ": an automation call gets the refusal as an exception";
            } catch (const vorn::Exception& e) {
                EXPECT_EQ(e.message(), expected);
            }
            // A client's click on the button gets the refusal as the
            // click's warning, not as an exception that escaped.
            const uint64_t warnings = vorn::warningBoxesKept();
            // The click is sent to the button as an event, so its handler has finished when
            // ProcessWindowEvent returns. An exception that left the handler would end up here, in
            // the caller.
            wxCommandEvent click(wxEVT_BUTTON, panel->runButton()->GetId());
            click.SetEventObject(panel->runButton());
            panel->runButton()->ProcessWindowEvent(click);
            // Counted from the value read before the click, so the refusals of earlier passes do
            // not matter.
            EXPECT_EQ(vorn::warningBoxesKept(), warnings + 1) << text;
            EXPECT_EQ(vorn::lastAutomationError(), expected);
        }
        EXPECT_FALSE(panel->isRunning()) << text;
        EXPECT_FALSE(sim->isRunning()) << text;
        // The dark theme's box is the framework's own, which a test can answer.
        vorn::testing_support::ColourThemeMode dark(vorn::gui::wx::App::DarkColourTheme);
        // Stays empty if no box appears, and the comparison below then fails rather than passing
        // unnoticed.
        String body;
        // The driver answers the box from inside its modal loop; without EndModal the
        // toggleRunning call below would not return.
        BoxDriver driver({[&](vorn::gui::wx::CustomDialog* box) {
            if (box->bodyLabel()) body = box->bodyLabel()->unwrappedText();
            box->EndModal(wxID_OK);
        }});
        // The same refusal as a person gets it: outside an automation call it arrives in a box, so
        // nothing is thrown here.
        panel->toggleRunning();
        EXPECT_EQ(body, expected) << text;
        EXPECT_FALSE(sim->isRunning()) << text;
        EXPECT_EQ(panel->runButton()->GetLabel(), wxString("Run &Simulation")) << text;
    }
    // Blanks around the number are accepted, and 4294967295 is the largest value of 32 bits; the
    // refused 4294967296 is one more.
    panel->serialEdit()->setText(String(" 4294967295 "));
    panel->setRunning(true);
    EXPECT_TRUE(sim->isRunning()) << "the largest serial number runs";
    panel->setRunning(false);
    EXPECT_FALSE(sim->isRunning());
}

// A caller's request to simulate that cannot be met (an ECU whose
// definition is not installed, a serial number that is no number) is
// refused before anything stops: the running simulation and its ECU stay.
TEST_F(SimulatorWindow, ARefusedRequestToSimulateLeavesTheRunningSimulationAsItWas) {
    // The reason is a part of the expected message, not all of it. The name in what also decides
    // one argument of the call below, so the two have to be changed together.
    struct Case {
        const char* what;
        bool ethernet;
        EcuIdentity asked;
        const char* serial;  // typed into the serial field before the request; none when null
        const char* reason;
    };
    const Case cases[] = {
        {"not installed", false, EcuIdentity::fromNameAndVersion(String("NOTHERE"), String("1.0")), nullptr,
         "No ECU definition named \"NOTHERE\" version \"1.0\" is installed, so it cannot be simulated; the "
         "simulator was left as it was."},
        {"not installed, no run", false, EcuIdentity::fromNameAndVersion(String("NOTHERE"), String("1.0")), nullptr,
         "No ECU definition named \"NOTHERE\" version \"1.0\" is installed"},
        {"serial number", true, installedFixture(), "12abc", "The serial number \"12abc\" is not a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EcuSimPanel* panel = c.ethernet ? ethernetPanel() : serialPanel();
        EcuSimulation* sim = EcuSimulation::instance(c.ethernet ? 1 : 0);
        // A valid serial number goes in first, since the simulation must be running before the
        // request that is to be refused.
        if (c.ethernet) {
            panel->ipEdit()->setText(String("127.0.0.1"));
            panel->serialEdit()->setText(String("123"));
            sim->setAnnouncementPort(0);
        }
        panel->selectEcu(installedFixture());
        panel->setRunning(true);
        ASSERT_TRUE(sim->isRunning());
        // Path, definition and picked ECU are noted while the simulation runs; each must be the
        // same after the refusal.
        const String path = panel->definitionPath();
        const Vyn* definition = panel->definition();
        const auto picked = panel->ecuPicker()->valuePair();
        // The bad text is typed after the start. The running simulation is not affected by it;
        // only the next request to start reads the field.
        if (c.serial) panel->serialEdit()->setText(String(c.serial));
        {
            vorn::AutomationCallScope automation;
            try {
                // Passes false for the case called not installed, no run, and true for the others.
                panel->simulate(c.asked, std::string(c.what) != "not installed, no run");
                ADD_FAILURE() << "the request is refused with its reason";
            } catch (const vorn::Exception& e) {
                EXPECT_NE(e.message().find(String(c.reason)), String::npos) << e.message().utf8_string();
            }
        }
        // Checked on the simulation as well as on the panel below, as a panel that merely shows
        // the old state could hide a stop.
        EXPECT_TRUE(sim->isRunning()) << "the simulation stopped";
        EXPECT_TRUE(panel->isRunning());
        EXPECT_EQ(panel->definitionPath(), path);
        EXPECT_EQ(panel->definition(), definition);
        EXPECT_EQ(panel->ecuPicker()->valuePair(), picked);
        if (c.serial) panel->serialEdit()->setText(String("123"));
        panel->setRunning(false);
        EXPECT_FALSE(sim->isRunning());
    }
}

// A client's property value that is no number or truth value, or a number
// the field cannot hold as it is, is refused, naming the property and the
// value, and the option keeps its value.
TEST_F(SimulatorWindow, APropertyValueThatIsNoNumberIsRefusedByName) {
    EcuSimPanel* panel = serialPanel();
    // Known values for the comparison after all the refusals: an option that changed to a default
    // or to a partly read number would show.
    panel->setProperty(String("EepromSize"), vorn::Variant(int32_t(4096)));
    panel->setProperty(String("FastCalEnabled"), vorn::Variant(true));
    // The message is built from these fields: shown is the value as the text must print it, and
    // what names the kind of value the property takes.
    struct Case {
        const char* property;
        vorn::Variant value;
        const char* shown;
        const char* what;
    };
    const char* const kUnsigned = "a whole number from 0 to 4294967295";
    // Wraps a literal as a text value, so the table holds both texts and real numbers: a client
    // may send either, and they are converted along different ways.
    const auto text = [](const char* t) { return vorn::Variant(String(t)); };
    // The limits follow the property: 4294967296 is one above the unsigned range, and -1 is below
    // it both as a text and as a number. Fractions are refused, not rounded, and 2.5e9 * 2 must be
    // printed as 5000000000 without an exponent.
    for (const Case& c : {Case{"EepromSize", text("abc"), "abc", kUnsigned},
                          Case{"EepromSize", text("12abc"), "12abc", kUnsigned},
                          Case{"RomChecksum", text("-1"), "-1", kUnsigned},
                          Case{"RomSec", text(""), "", kUnsigned},
                          Case{"EepromSize", vorn::Variant(int64_t(4294967296)), "4294967296", kUnsigned},
                          Case{"EepromSize", vorn::Variant(int32_t(-1)), "-1", kUnsigned},
                          Case{"RomChecksum", vorn::Variant(1.5), "1.5", kUnsigned},
                          Case{"RomSec", vorn::Variant(2.5e9 * 2), "5000000000", kUnsigned},
                          Case{"BlockSizeIdx", text("1x"), "1x", "a whole number from -2147483648 to 2147483647"},
                          Case{"BlockSizeIdx", vorn::Variant(0.5), "0.5", "a whole number from -2147483648 to 2147483647"},
                          Case{"FastCalEnabled", text("maybe"), "maybe", "a truth value"},
                          Case{"Secured", text("abc"), "abc", "a truth value"}}) {
        try {
            panel->setProperty(String(c.property), c.value);
            ADD_FAILURE() << c.property << " took " << c.shown;
        } catch (const vorn::Exception& e) {
            // For 12abc the whole text reads: Simulation property "EepromSize": "12abc" is not a
            // whole number from 0 to 4294967295. The full text is compared, so its wording is
            // fixed here.
            EXPECT_EQ(e.message(), String("Simulation property \"") + String(c.property) + String("\": \"") +
                                       String(c.shown) + String("\" is not ") + String(c.what) + String("."));
        }
    }
    // A truth value is no number for a number field: not taken as 1.
    for (const char* property : {"EepromSize", "BlockSizeIdx"}) {
        // A truth value gets a message of its own about the type mismatch, since it would
        // otherwise convert to 1 without complaint.
        try {
            panel->setProperty(String(property), vorn::Variant(true));
            ADD_FAILURE() << property << " took true";
        } catch (const vorn::Exception& e) {
            EXPECT_NE(e.message().utf8_string().find(std::string("Simulation property \"") + property +
                                                     "\": type mismatch: true is a truth value, not a whole number"),
                      std::string::npos)
                << e.message().utf8_string();
        }
    }
    // After all refusals the options hold what was set at the start; Secured, which was not set,
    // is still off.
    EXPECT_EQ(panel->options().eepromSize, 4096u);
    EXPECT_TRUE(panel->options().fastCalEnabled);
    EXPECT_FALSE(panel->isSecured());
    panel->setProperty(String("EepromSize"), vorn::Variant(String("8192")));
    EXPECT_EQ(panel->options().eepromSize, 8192u) << "a whole number in a text is taken";
    // A double holds 4294967295 exactly, so the upper limit can arrive as a real number without
    // loss.
    panel->setProperty(String("EepromSize"), vorn::Variant(4294967295.0));
    EXPECT_EQ(panel->options().eepromSize, 4294967295u) << "a whole number as a real is taken";
}

TEST_F(SimulatorWindow, FileFieldsReachTheSimulationAndTheLogFieldGatesPlayLog) {
    EcuSimPanel* panel = serialPanel();
    EcuSimulation* sim = EcuSimulation::instance(0);
    // Ties a field of the panel to the simulation's slot for it and to the setter that fills both,
    // as the two enumerations are separate.
    struct Case {
        EcuSimPanel::FileField field;
        EcuSimulation::FilePath slot;
        void (EcuSimPanel::*setter)(const String&);
    };
    for (const Case& c : {Case{EcuSimPanel::kFirmwareFile, EcuSimulation::kFirmware, &EcuSimPanel::setFirmwareFile},
                          Case{EcuSimPanel::kLoggerSetupFile, EcuSimulation::kLoggerSetup,
                               &EcuSimPanel::setLoggerSetupFile},
                          Case{EcuSimPanel::kEngineHistoryLogFile, EcuSimulation::kEngineHistoryLog,
                               &EcuSimPanel::setEngineHistoryLogFile}}) {
        (panel->*c.setter)(String("/data/file.x"));
        // Each setter has two effects, the simulation's path and the field's text, and either
        // could be missed without the other showing it.
        EXPECT_EQ(sim->filePath(c.slot), String("/data/file.x"));
        EXPECT_EQ(panel->fileField(c.field)->path(), String("/data/file.x"));
    }
    // A path typed into a field goes the same way.
    gw::FileBrowseEdit* firmware = panel->fileField(EcuSimPanel::kFirmwareFile);
    // pathChanged is called by hand as the notice the field gives after an edit, so the test does
    // not depend on setText raising it.
    firmware->textField()->setText(String("/typed/firmware.fin"));
    firmware->pathChanged(String("/typed/firmware.fin"));
    EXPECT_EQ(sim->filePath(EcuSimulation::kFirmware), String("/typed/firmware.fin"));

    EXPECT_FALSE(panel->playLogButton()->IsEnabled());
    panel->setLogFile(String("/logs/run.stf"));
    EXPECT_TRUE(panel->playLogButton()->IsEnabled());
    // Choosing the log enables the button and nothing more; the playback slot stays empty until
    // the button is used.
    EXPECT_EQ(sim->filePath(EcuSimulation::kPlaybackLog), String()) << "the log is loaded only by Play Log";
    // An empty path counts as no log, so the button goes back to disabled.
    panel->setLogFile(String());
    EXPECT_FALSE(panel->playLogButton()->IsEnabled());
    EXPECT_FALSE(panel->isLogLoaded());
}

// A log that cannot be loaded is told in the application's box, titled
// with the program's name; an automation call keeps the text instead.
TEST_F(SimulatorWindow, PlayLogTellsAnUnloadableLogInTheApplicationsBox) {
    using BoxDriver = vorn::testing_support::ModalDriver<vorn::gui::wx::CustomDialog>;
    EcuSimPanel* panel = serialPanel();
    // Choosing the path does not check the file, so the failure shows up when Play Log tries to
    // load it.
    panel->setLogFile(String("/nonexistent/run.stf"));
    {
        vorn::AutomationCallScope automation;
        panel->onPlayLog();
        // onPlayLog returns normally here: its error is kept as the last automation error instead
        // of being thrown, unlike the refusals of setRunning.
        EXPECT_EQ(vorn::lastAutomationError(), String("Failed to load the log file."));
        EXPECT_EQ(BoxDriver::running(), nullptr);
        EXPECT_FALSE(panel->isLogLoaded());
    }
    vorn::testing_support::ColourThemeMode dark(vorn::gui::wx::App::DarkColourTheme);
    String title, body;
    // Title and text are copied while the box is open, because it may be gone when onPlayLog
    // returns.
    BoxDriver driver({[&](vorn::gui::wx::CustomDialog* box) {
        title = box->GetTitle();
        if (box->bodyLabel()) body = box->bodyLabel()->unwrappedText();
        box->EndModal(wxID_OK);
    }});
    panel->onPlayLog();
    EXPECT_EQ(body, String("Failed to load the log file."));
    EXPECT_EQ(title, String(wxTheApp->GetAppDisplayName()));
    EXPECT_FALSE(panel->isLogLoaded());
    panel->setLogFile(String());
}

TEST_F(SimulatorWindow, ExternalPortErrorsAndAPseudoTerminal) {
    EcuSimPanel* panel = serialPanel();
    // The settings the panel itself reads, so values written here take effect at the next
    // setExternalPort without going through the port selection dialog.
    vorn::Settings& store = *panel->portSettings();
    namespace keys = vorn::port_keys;
    vorn::testing_support::PtyPair pty;
    ASSERT_FALSE(pty.slave.empty());
    // A pseudo-terminal keeps no parity: its serial ports run 8N1, the rest
    // as the port settings make them.
    setSimPortFactoryMaker([](const vorn::ISettings& settings) -> std::shared_ptr<CommsFactory> {
        // The application's factory is made first and replaced just for serial ports whose path
        // starts with /dev/pts/. The nonexistent device therefore still goes through the real port
        // and its real open error.
        std::shared_ptr<CommsFactory> made = makePortFactory(settings);
        auto* serial = dynamic_cast<comms::SerialPortFactory*>(made.get());
        if (!serial || serial->portName().find("/dev/pts/") != 0) return made;
        return std::make_shared<PtyPortFactory>(serial->portName());
    });
    struct Case {
        int type;
        const char* name;
        uint32_t baud;
        const char* error;
    };
    // The working terminal has to come last: the port it attaches stays in place after the loop
    // and carries the request below. The first two entries are refused for their type, so their
    // names can be empty.
    for (const Case& c : {Case{vorn::PortKindVsb, "", 115200, "Cannot use the selected port type"},
                          Case{vorn::PortKindSimulator, "", 115200, "Cannot use the selected port type"},
                          Case{vorn::PortKindCom, "/nonexistent/tty", 115200, "Failed to open port"},
                          Case{vorn::PortKindCom, pty.slave.c_str(), 115200, ""}}) {
        vorn::setPortSetting(store, keys::kSelectedType, c.type);
        vorn::setPortSetting(store, keys::kComName, String(c.name));
        vorn::setPortSetting(store, keys::kComBaud, c.baud);
        // A new scope for each entry, so the text checked is that of this attempt and the
        // successful one can be told by its empty text.
        vorn::AutomationCallScope automation;
        panel->setExternalPort();
        EXPECT_EQ(automation.text(), std::string(c.error)) << c.type << " " << c.name;

    }
    // The attached terminal is the simulation's line: a request on it is
    // read and answered while the simulation runs.
    panel->selectEcu(installedFixture());
    panel->setRunning(true);
    ASSERT_TRUE(panel->isRunning());
    // The request is encoded with a protocol object made here, because the test plays the host and
    // has no engine on this line.
    const ConnectionProtocol protocol(ConnectionProtocol::fromCode(0).protocol, 2, 2, true);
    CommsMessage request;
    request.type = 2;
    // Asks for a single byte at kComok.
    request.dataRef = EcuDataRef{fx::kComok, 1, 0};
    ByteVector frame;
    protocol.protocol->encode(protocol, frame, request);
    // Anything that arrived earlier is read away first, so the byte awaited below can count as the
    // answer.
    pty.drain();
    pty.send(std::string(frame.begin(), frame.end()));
    // One byte within five seconds is enough; the content of the answer is not checked here.
    EXPECT_FALSE(pty.receive(1, 5s).empty()) << "the simulation answers on the terminal";
    // The Ethernet kind has no external port.
    vorn::AutomationCallScope automation;
    ethernetPanel()->setExternalPort();
    // Without an external port the call does nothing, and an empty text shows that it does not
    // complain either.
    EXPECT_EQ(automation.text(), "");
    // The maker is set for the whole process, so it is cleared before other tests open ports.
    setSimPortFactoryMaker({});
}

TEST_F(SimulatorWindow, ACreatedRawLogIsSavedWhereTheUserChooses) {
    vorn::testing_support::TempFolder folder("simwindow-rawlog");
    EcuSimPanel* panel = serialPanel();
    panel->selectEcu(installedFixture());
    EcuSimulation* sim = EcuSimulation::instance(0);

    // No setups: the simulation's text in an error box.
    sim->setLoggingSetups(nullptr);
    {
        vorn::AutomationCallScope automation;
        // The log is made in the background, so the error arrives after createLog has returned and
        // is awaited in the event loop.
        panel->createLog();
        ASSERT_TRUE(runLoopUntil([&] { return !automation.text().empty(); }, 10s));
        EXPECT_NE(automation.text(), "");
    }

    // With setups in place the same call can succeed, so the difference to the attempt above is
    // down to them alone.
    sim->setLoggingSetups(fx::makeLoggingSetups(1, 3, 8));
    std::vector<String> titles;
    const fs::path chosen = folder.path() / "mine.rawlog";
    // Leaves five bytes at the target. A result of more than five bytes then shows that the file
    // was written again.
    std::ofstream(chosen) << "older";
    // The chooser answers in place of the file dialog. It refers to locals of this test, so the
    // previous one has to be put back before they go.
    gw::FileDialogChooser previous =
        gw::setFileDialogChooser([&](gw::FileDialog& dialog, gw::FileDialogChoice& choice) {
            titles.push_back(String(dialog.GetMessage()));
            EXPECT_EQ(dialog.GetFilename(), wxString("raw_log.rawlog"));
            EXPECT_EQ(dialog.GetWildcard(), wxString("Raw Log Files (*.rawlog)|*.rawlog"));
            // Fills in what a person would have picked; together with wxID_OK this is all the
            // panel gets from the dialog.
            choice.paths = {S(chosen)};
            choice.directory = S(folder.path());
            return wxID_OK;
        });
    panel->createLog();
    // The field takes the path once the log has been created and saved, so waiting for it covers
    // both steps.
    ASSERT_TRUE(runLoopUntil([&] { return panel->filePath(EcuSimPanel::kRawLogFile) == S(chosen); }, 10s));
    gw::setFileDialogChooser(previous);
    EXPECT_EQ(titles, (std::vector<String>{String("Save Raw Log File")}));
    EXPECT_GT(fs::file_size(chosen), 5u) << "the created log replaced the older file";
    EXPECT_EQ(sim->filePath(EcuSimulation::kRawLog), S(chosen));
    // The folder is remembered under the name sim, so the next file dialog of the simulator can
    // open there.
    EXPECT_EQ(::appSettings().user.getLastFolder(String("sim")), S(folder.path()));

    // Cancelled: the field stays.
    gw::setFileDialogChooser([](gw::FileDialog&, gw::FileDialogChoice&) { return wxID_CANCEL; });
    panel->createLog();
    // The condition is never true, so the loop simply runs for 300 ms and gives a late change of
    // the field time to happen before it is ruled out.
    runLoopUntil([] { return false; }, 300ms);
    gw::setFileDialogChooser(previous);
    EXPECT_EQ(panel->filePath(EcuSimPanel::kRawLogFile), S(chosen));
}

// The simulator is the main window's tool window, with no task-bar entry
// or minimise button of its own: a click into the main window leaves it on
// top.
TEST_F(SimulatorWindow, TheSimulatorStaysAboveTheMainWindowAsItsToolWindow) {
    // Made with new because wxWidgets deletes top-level windows itself after Destroy.
    auto* main = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(20, 20), wxSize(500, 400));
    auto* inside = new wxPanel(main);
    int presses = 0;
    // Counts the presses that reach the main window and passes them on, so the normal handling of
    // the click still takes place.
    inside->Bind(wxEVT_LEFT_DOWN, [&presses](wxMouseEvent& event) {
        ++presses;
        event.Skip();
    });
    // Must come before the simulator is shown: the frame is tied to the application's top window
    // when it is made, and the transient check below depends on that.
    wxTheApp->SetTopWindow(main);
    main->Show();
    EcuSimFrameImpl* frame = showEcuSimulator();
    // Places the simulator over the main window but leaves the main window's upper left corner
    // free, which is where the click goes later.
    frame->Move(main->GetScreenPosition() + wxPoint(150, 100));
    ASSERT_TRUE(runLoopUntil([&] { return main->IsShownOnScreen() && frame->IsShownOnScreen(); }));
    auto* window = GTK_WINDOW(frame->GetHandle());
    EXPECT_TRUE(frame->HasFlag(wxFRAME_FLOAT_ON_PARENT));
    EXPECT_EQ(gtk_window_get_transient_for(window), GTK_WINDOW(main->GetHandle()));
    EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(window));
    EXPECT_FALSE(frame->HasFlag(wxMINIMIZE_BOX));
    // Raising and activating windows is the work of a window manager; without one the stacking
    // order says nothing, so this part is skipped.
    if (vorn::testing_support::windowManagerRuns()) {
        const auto onTop = [frame] {
            // Looks at the window on top at the middle of the simulator. Its rectangle need only
            // contain the simulator's, because the manager's decoration can make it larger.
            const wxRect r = frame->GetScreenRect();
            return vorn::testing_support::topWindowRectAt(wxPoint(r.x + r.width / 2, r.y + r.height / 2)).Contains(r);
        };
        ASSERT_TRUE(runLoopUntil(onTop));
        // A real click into the main window off the simulator's: the
        // manager activates and raises the main window, below its tool
        // window.
        const wxRect area = inside->GetScreenRect();
        // Twenty pixels in from the corner, while the simulator begins about 150 to the right and
        // 100 down; the next line makes sure the two do not meet.
        const wxPoint off(area.x + 20, area.y + 20);
        ASSERT_FALSE(frame->GetScreenRect().Contains(off));
        wxUIActionSimulator input;
        input.MouseMove(off);
        // The pointer's move goes through the display server, so the click waits until the pointer
        // has arrived.
        ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == off; }));
        input.MouseClick();
        // Both signs are needed before looking at the order: the press shows that the click
        // arrived, the active state that the manager has reacted to it.
        ASSERT_TRUE(runLoopUntil([&] { return presses > 0 && main->IsActive(); }));
        // Passes when the time runs out: for 1.5 seconds the simulator must not lose its place at
        // the top.
        EXPECT_FALSE(runLoopUntil([&] { return !onTop(); }, 1500ms)) << "the main window came over the simulator";
    }
    // The simulator goes first because it belongs to the main window, which would otherwise take
    // it down with itself. The top window is cleared before the main window's end, so no later
    // frame is tied to it.
    destroyFrame(frame);
    wxTheApp->SetTopWindow(nullptr);
    main->Destroy();
    // Destroy only schedules the deletion; the loop runs until the main window has left that list,
    // so it does not reach into the next test.
    ASSERT_TRUE(runLoopUntil([&] { return !wxTheApp->IsScheduledForDestruction(main); }));
}

// The serial kind's port selector chooses an optional external port: while
// the simulation serves the program without one, the window says that no
// external port is chosen, in the theme's text colour, not as a fault.
TEST_F(SimulatorWindow, ServingWithoutAnExternalPortIsNotShownAsAFault) {
    EcuSimFrameImpl* frame = showEcuSimulator();
    EcuSimPanel* panel = frame->panel();
    panel->selectEcu(installedFixture());
    // No external port has been set, so the simulation serves just the connections from inside the
    // program.
    panel->setRunning(true);
    ASSERT_TRUE(panel->isRunning());
    ASSERT_TRUE(runLoopUntil([&] { return shown(panel->portSelector()); }));
    gw::Label* caption = panel->externalPortCaption();
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(shown(caption));
    EXPECT_EQ(caption->GetLabel(), wxString("External Port"));
    // The caption must end before the selector begins, so the two cannot overlap.
    EXPECT_LT(caption->GetScreenRect().GetRight(), panel->portSelector()->GetScreenRect().x);
    qvcore::PortSelectionLabel* label = panel->portSelector()->label();
    EXPECT_EQ(label->GetLabel(), wxString("No port selected."));
    const wxColour text = gw::themeColour(18);
    // The expected colour goes through blendColours as well, with the same colour on both sides,
    // so whatever that function does to a colour is part of both values.
    EXPECT_EQ(label->GetForegroundColour(), gw::blendColours(text, text, 0.5)) << "no red";
    panel->setRunning(false);
}

TEST_F(SimulatorWindow, ClosingTheFrameHidesItWhileTheSimulationAnswers) {
    EcuSimFrameImpl* frame = showEcuSimulator();
    EXPECT_EQ(showEcuSimulator(), frame) << "a second show gives the same frame";
    EcuSimPanel* panel = frame->panel();
    panel->selectEcu(installedFixture());
    panel->setRunning(true);
    ASSERT_TRUE(panel->isRunning());
    ASSERT_TRUE(runLoopUntil([&] { return frame->IsShownOnScreen(); }));

    // Close reports success although the window is only hidden; a caller cannot tell from the
    // result that the frame still exists.
    EXPECT_TRUE(frame->Close(false));
    EXPECT_FALSE(frame->IsShown());
    EXPECT_EQ(ecuSimFrame(), frame) << "hidden, not destroyed";
    // The refresh is tied to the running simulation and not to the window being visible.
    EXPECT_TRUE(panel->isRefreshConnected()) << "the waves run on while the window is hidden";
    EXPECT_TRUE(EcuSimulation::instance(0)->isRunning());

    // The hidden simulator still answers the real engine.
    fx::RecordingMediator mediator;
    EngineSettings settings;
    settings.mediator = &mediator;
    // A complete host engine, given the simulator's port factory, so the identification below
    // travels through the port like that of any host.
    auto engine = std::make_unique<comms::VornComms>(settings, std::make_shared<EcuSimPortFactory>());
    ASSERT_EQ(engine->connect(), 0u);
    // The host's own copy of the definition, as the connect transaction hands it over.
    vorn::RefCountedGuardedPtr<Vyn> host = fx::makeDefinition(true);
    engine->onEcuDefinitionLoaded(host.get());
    const uint64_t id = engine->identify();
    // The answer comes from other threads, and the event loop is kept running meanwhile instead of
    // blocking on it.
    ASSERT_TRUE(runLoopUntil([&] { return mediator.finished(id); }, 15s));
    EXPECT_EQ(mediator.results[id].back(), 0u);
    EXPECT_EQ(engine->identity().name(), std::string(fx::kDefinitionName));
    // Ends the engine while the host definition and the mediator it was given still exist. Left to
    // the end of the scope, the definition's pointer would be released first.
    engine.reset();

    // Showing again brings back the hidden frame itself, with its panel and running simulation.
    EXPECT_EQ(showEcuSimulator(), frame);
    EXPECT_TRUE(frame->IsShown());
}

// The Value column's text of the list's first row.
String shownValue(EcuSimPanel* panel) {
    // The column is looked up by its id because its position can differ. A missing column or an
    // empty list gives an empty text, so keepsMoving sees no change instead of reading outside the
    // model.
    ParameterGridModel* model = panel->channelsList()->parameterModel();
    const int column = model->columnOfId(kItemColumnValue);
    if (column < 0 || model->entryCount() == 0) return String();
    return model->text(model->index(0, column, vorn::ModelIndex()), vorn::DisplayRole);
}

// Whether the text of read() changes twice within the wait: a wave moving
// it, not one late value.
bool keepsMoving(const std::function<String()>& read) {
    // Compares each poll with the one before it: the readings 0, 0, 50, 100 hold two changes and
    // end the wait at the last one. A single late update counts once and runs into the time limit.
    String last = read();
    int changes = 0;
    return runLoopUntil(
        [&] {
            const String now = read();
            if (now != last) ++changes;
            last = now;
            return changes >= 2;
        },
        30s);
}

TEST_F(SimulatorWindow, TheWavesMoveTheChannelsWhateverTheWindowDoesWhileTheSimulationRuns) {
    EcuSimFrameImpl* frame = showEcuSimulator();
    EcuSimPanel* panel = frame->panel();
    panel->selectEcu(installedFixture());
    ASSERT_NE(panel->definition(), nullptr);
    Parameter* channel = panel->definition()->findChannelByName(String("Map Value"));
    ASSERT_NE(channel, nullptr);
    // The waveform belongs to a row of the list, so the channel has to be added before its wave
    // can be set.
    panel->channelsList()->addChannels({channel});
    ChannelWaveform* wave = panel->channelsList()->waveformOfRow(0);
    ASSERT_NE(wave, nullptr);
    // The value climbs from 0 to 1000 in steps of 50, one each 10 ms: 20 steps, about 200 ms for a
    // sweep. Polling therefore meets changes long before its 30 seconds are over.
    wave->shape = kWaveSawUp;
    wave->minimum = 0;
    wave->maximum = 1000;
    wave->step = 50;
    wave->periodMs = 10;
    panel->setRunning(true);
    ASSERT_TRUE(panel->isRunning());
    ASSERT_TRUE(runLoopUntil([&] { return frame->IsShownOnScreen(); }));
    // What the simulated ECU holds for the channel, as a host reads it.
    const auto ecuValue = [&] { return channel->getReal().toString(); };
    EXPECT_TRUE(keepsMoving([&] { return shownValue(panel); })) << "the Value column follows the wave";

    // The window's close button hides it: the ECU's channel moves on.
    EXPECT_TRUE(frame->Close(false));
    ASSERT_FALSE(frame->IsShown());
    // A hidden window has no display to follow, so the value held by the simulated ECU is what
    // counts here.
    EXPECT_TRUE(keepsMoving(ecuValue)) << "the wave runs on while the window is hidden";

    // ECU > ECU Simulator brings the same window back, its Value column moving.
    ASSERT_EQ(showEcuSimulator(), frame);
    ASSERT_TRUE(runLoopUntil([&] { return frame->IsShownOnScreen(); }));
    // The list and the ECU are checked separately after the return, since the wave could go on
    // while the list no longer repaints.
    EXPECT_TRUE(keepsMoving([&] { return shownValue(panel); })) << "the Value column moves again once shown";
    EXPECT_TRUE(keepsMoving(ecuValue));

    // A window made again while the simulation runs (the one before was
    // destroyed) takes the saved wave and drives it.
    destroyFrame(frame);
    // The simulation does not belong to the window and runs on without it. The pointers frame and
    // panel dangle from here; what follows uses the new panel.
    ASSERT_TRUE(EcuSimulation::instance(0)->isRunning());
    EcuSimPanel* again = serialPanel();
    ASSERT_TRUE(again->isRunning());
    // The row and its wave come from what the old window saved, as nothing has been added to this
    // list.
    ASSERT_EQ(again->channelsList()->parameterModel()->entryCount(), 1);
    ASSERT_NE(again->channelsList()->waveformOfRow(0), nullptr);
    EXPECT_EQ(again->channelsList()->waveformOfRow(0)->shape, kWaveSawUp);
    EXPECT_TRUE(keepsMoving([&] { return shownValue(again); })) << "the new window's Value column moves";
    again->setRunning(false);
    // Without a running simulation there is no refresh to drive the waves, even though the row
    // still has its wave.
    EXPECT_FALSE(again->isRefreshConnected()) << "a stopped simulation moves nothing";
}

TEST_F(SimulatorWindow, TheEngineStartsTheSimulationThroughTheWindowAndReadsAMovingChannel) {
    // Lets the simulator's port open the window by itself. The frame found after connecting below
    // is not shown by any call of this test.
    registerEcuSimulatorWindow();
    // The window remembers the ECU from an earlier run.
    {
        EcuSimPanel* first = serialPanel();
        first->selectEcu(installedFixture());
        destroyFrame(showEcuSimulator());
        // Takes the definition away from the simulation, so the window opened later has to find it
        // through the choice it saved and cannot adopt a loaded one.
        EcuSimulation::instance(0)->setDefinition("COM", nullptr, ConnectionProtocol());
    }

    fx::RecordingMediator mediator;
    EngineSettings settings;
    settings.mediator = &mediator;
    auto engine = std::make_unique<comms::VornComms>(settings, std::make_shared<EcuSimPortFactory>());
    ASSERT_EQ(engine->connect(), 0u);
    // Opening the port and starting the simulation are separate steps, and connect can return
    // before the second is finished.
    ASSERT_TRUE(fx::waitForSimulationStart());
    vorn::RefCountedGuardedPtr<Vyn> host = fx::makeDefinition(true);
    // The engine gets a definition object of its own, as a real host would have, and shares none
    // with the simulated ECU.
    engine->onEcuDefinitionLoaded(host.get());
    EcuSimFrameImpl* frame = ecuSimFrame();
    ASSERT_NE(frame, nullptr) << "the port opened the window";
    EcuSimPanel* panel = frame->panel();
    EXPECT_TRUE(panel->isRunning());
    EXPECT_EQ(panel->runButton()->GetLabel(), wxString("Stop &Simulation"));
    const uint64_t identify = engine->identify();
    ASSERT_TRUE(runLoopUntil([&] { return mediator.finished(identify); }, 15s));
    EXPECT_EQ(engine->identity().name(), std::string(fx::kDefinitionName));

    // A sine wave on "Map Value" from 0 to 1000, stepping every 10 ms.
    Parameter* channel = panel->definition()->findChannelByName(String("Map Value"));
    ASSERT_NE(channel, nullptr);
    // The channel is taken from the panel's definition, not from the host's copy, since the waves
    // write to the simulated side.
    panel->channelsList()->addChannels({channel});
    ChannelWaveform* wave = panel->channelsList()->waveformOfRow(0);
    ASSERT_NE(wave, nullptr);
    wave->shape = kWaveSawUp;
    wave->minimum = 0;
    wave->maximum = 1000;
    wave->step = 50;
    wave->periodMs = 10;
    auto read = [&] {
        CommsMessage msg;
        msg.type = 2;
        // Two bytes at the address of Map Value.
        msg.dataRef = EcuDataRef{fx::kMapValue, 2, 0};
        const uint64_t id = engine->queueMessage(msg, -1, -1);
        if (!runLoopUntil([&] { return mediator.finished(id); }, 10s)) return -1;
        const std::vector<uint8_t>& d = mediator.data[id];
        // The high byte comes first: 0x04 and 0xD2 give 1234. An answer that is late or has
        // another length gives -1, which two bytes cannot produce.
        return d.size() == 2 ? d[0] << 8 | d[1] : -1;
    };
    const int first = read();
    ASSERT_GE(first, 0);
    int later = first;
    // One read may catch the same value again, so reading goes on until it differs or ten seconds
    // have passed.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (later == first && std::chrono::steady_clock::now() < deadline) later = read();
    EXPECT_NE(later, first) << "the wave moved the channel between two reads";

    // A channel script on the script engine computes the raw value the
    // simulated ECU answers, from the raw value it had.
    scripting_test::TestScriptEngine scripts;
    // The wave is switched off so that nothing but the script writes the channel from here on.
    wave->shape = kWaveNone;
    ParamEntry* entry = panel->channelsList()->parameterModel()->entry(0);
    ASSERT_NE(entry, nullptr);
    // From 1000 the script gives 1235, then 1234 because 1235 is above the limit, then 1235 again.
    // It settles into these two values whatever the wave left behind.
    entry->setScript(String("function calculateRaw(raw) { return raw > 1234 ? 1234 : 1235; }"));
    int scripted = -1;
    const auto scriptDeadline = std::chrono::steady_clock::now() + 10s;
    // The first reads can still return the wave's last value, so other numbers are passed over
    // until the script has had a tick.
    while (scripted != 1234 && scripted != 1235 && std::chrono::steady_clock::now() < scriptDeadline)
        scripted = read();
    EXPECT_TRUE(scripted == 1234 || scripted == 1235) << "the script's raw value is what the ECU reports: " << scripted;
    // Ticks alternate between the two answers: the script sees the raw value
    // its last tick wrote.
    int other = scripted;
    while (other == scripted && std::chrono::steady_clock::now() < scriptDeadline + 10s) other = read();
    // The sum is 2469 whichever of the two was read first, and it can only come out if the second
    // value is the other one.
    EXPECT_EQ(other + scripted, 1234 + 1235) << other;
    // The simulation runs on until TearDown, but the script engine ends with this function. With
    // the script removed, later ticks have none to evaluate.
    entry->setScript(String());
    engine.reset();
}

}  // namespace
}  // namespace vorncom
