#pragma once
// The panel through which the user runs a simulated ECU: one per simulator
// kind (0 serial, 1 Ethernet), each over the process-wide EcuSimulation of
// its kind, which outlives the panel. It picks the definition the simulated
// ECU answers with, starts and stops the simulation, hands it the files it
// serves, injects faults, drives channels from wave generators and channel
// scripts, attaches an external serial port (serial kind) and creates raw
// logs; its choices are kept from one run of the program to the next.
//
// GUI thread only. The simulation's worker is reached only through the
// simulation's own locked setters and its atomic fault flags.

#include "app/base/simulator/EcuSimSettings.h"
#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/SimChannelRow.h"
#include "app/gui/simulator/SimRawScripts.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Settings.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/Panel.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class ParameterGridPanel;
namespace vorncom {
class EcuSimStringsDialog;
}
class Session;

namespace vorncom {
class Ecu;
class EcuInstallHandler;
class Vyn;
}  // namespace vorncom

namespace vorn::gui::wx {
class Button;
class CheckBox;
class FileBrowseEdit;
class Label;
class TextEdit;
}  // namespace vorn::gui::wx

namespace qvcore {
class InstalledEcuPicker;
class PortSelector;
}  // namespace qvcore

namespace vorncom {

// The panel's comms handler on its private ECU session: it takes part in
// nothing and always counts as active.
class EcuSimCommsHandler : public CommsHandlerBase {
public:
    ~EcuSimCommsHandler() override = default;
    void tick() override {}
    bool isActive() override { return true; }
};

// The block-size names the header knows, in table order, and the code of a
// name ("default" and unknown names give 256, stored in the header as 0).
inline constexpr std::array<const char*, 5> kEcuSimBlockSizeNames{"default", "64", "128", "256", "512"};
int ecuSimBlockSizeCode(const vorn::String& name);

// Makes the comms factory of the port chosen in a store (the port settings'
// factory maker unless another is installed; an empty one restores it).
using SimPortFactoryMaker = std::function<std::shared_ptr<CommsFactory>(const vorn::ISettings& store)>;
void setSimPortFactoryMaker(SimPortFactoryMaker maker);

class EcuSimPanel : public vorn::gui::wx::Panel {
public:
    EcuSimPanel(wxWindow* parent, int kind);
    ~EcuSimPanel() override;

    int kind() const { return m_kind; }
    // "Ethernet" for the Ethernet kind, else "COM".
    const char* portName() const { return m_kind == 1 ? "Ethernet" : "COM"; }
    EcuSimulation* simulation() const { return EcuSimulation::instance(m_kind); }

    bool isRunning() const;
    void setRunning(bool running);
    void toggleRunning() { setRunning(!isRunning()); }

    // Selects the identity in the ECU picker and acts on it as on the
    // user's choice.
    void selectEcu(const EcuIdentity& identity);
    // A caller's request to simulate the ECU (and, with run, to run its
    // simulation): checked first, so that a refused request throws its
    // reason and leaves the ECU and the simulation the user has as they
    // were; a run that fails after the switch puts them back.
    void simulate(const EcuIdentity& identity, bool run);
    // Why simulate would refuse the request; empty when it would not.
    vorn::String refusalToSimulate(const EcuIdentity& identity, bool run) const;
    // The automation interface's property names; other names do nothing.
    void setProperty(const vorn::String& name, const vorn::Variant& value);
    // A text value through the channel's text setter, any other as a real
    // value; an unknown channel does nothing.
    void setChannelValue(const vorn::String& channelName, const vorn::Variant& value);
    void createLog();
    void resetHeader();
    // The header the panel hands the simulation for its definition.
    EcuSimHeader buildHeader() const;
    void setExternalPort();
    void onPlayLog();
    void setSecured(bool secured);
    bool isSecured() const;

    // ---- file fields ----
    enum FileField {
        kLogFile,
        kRawSetupFile,
        kRawLogFile,
        kEngineHistoryLogFile,
        kFirmwareFile,
        kBootloaderFile,
        kCoProFirmwareFile,
        kCoProBootloaderFile,
        kLoggerSetupFile,
        kLoggerRawDataFile,
        kLoggerInfoFile,
        kLogRunsFile,
        kBaseLoggerSetupFile,
        kFileFieldCount
    };
    void setLogFile(const vorn::String& path);
    void setRawSetupFile(const vorn::String& path) { setFile(kRawSetupFile, path); }
    void setRawLogFile(const vorn::String& path) { setFile(kRawLogFile, path); }
    void setEngineHistoryLogFile(const vorn::String& path) { setFile(kEngineHistoryLogFile, path); }
    void setFirmwareFile(const vorn::String& path) { setFile(kFirmwareFile, path); }
    void setBootloaderFile(const vorn::String& path) { setFile(kBootloaderFile, path); }
    void setCoProFirmwareFile(const vorn::String& path) { setFile(kCoProFirmwareFile, path); }
    void setCoProBootloaderFile(const vorn::String& path) { setFile(kCoProBootloaderFile, path); }
    void setLoggerSetupFile(const vorn::String& path) { setFile(kLoggerSetupFile, path); }
    void setLoggerRawDataFile(const vorn::String& path) { setFile(kLoggerRawDataFile, path); }
    void setLoggerInfoFile(const vorn::String& path) { setFile(kLoggerInfoFile, path); }
    void setLogRunsFile(const vorn::String& path) { setFile(kLogRunsFile, path); }
    void setBaseLoggerSetupFile(const vorn::String& path) { setFile(kBaseLoggerSetupFile, path); }
    const vorn::String& filePath(FileField field) const { return m_paths[std::size_t(field)]; }
    vorn::gui::wx::FileBrowseEdit* fileField(FileField field) const { return m_fields[std::size_t(field)]; }

    // ---- refresh ----
    // One refresh step: wave generators and channel scripts by the time
    // since the previous step, then the list's values when the image changed.
    void refreshTick();
    void connectRefresh();
    void disconnectRefresh();
    bool isRefreshConnected() const { return m_refreshConnected; }

    // ---- settings ----
    void loadSettings();
    void saveSettings();
    // The settings file and the calibration file of the kind in the user
    // data folder.
    vorn::String settingsFilePath() const;
    vorn::String calibrationFilePath() const;

    // ---- state ----
    const EcuSimOptions& options() const { return m_options; }
    const vorn::String& definitionPath() const { return m_options.definitionPath; }
    Vyn* definition() const { return m_definition.get(); }
    bool isLogLoaded() const { return m_logLoaded; }
    const std::pair<vorn::String, vorn::String>& selectedEcu() const { return m_selectedEcu; }
    Session* session() const { return m_session.get(); }
    Ecu* privateEcu() const { return m_ecu.get(); }
    EcuSimCommsHandler* commsHandler() const { return m_handler.get(); }

    // ---- controls ----
    qvcore::InstalledEcuPicker* ecuPicker() const { return m_picker; }
    qvcore::PortSelector* portSelector() const { return m_portSelector; }
    vorn::gui::wx::Label* externalPortCaption() const { return m_externalPortCaption; }
    vorn::gui::wx::Button* externalPortButton() const { return m_externalPortButton; }
    vorn::gui::wx::TextEdit* serialEdit() const { return m_serialEdit; }
    vorn::gui::wx::TextEdit* ipEdit() const { return m_ipEdit; }
    vorn::gui::wx::Panel* optionsPanel() const { return m_optionsPanel; }
    vorn::gui::wx::Panel* headerPanel() const { return m_headerPanel; }
    vorn::gui::wx::Panel* runtimePanel() const { return m_runtimePanel; }
    vorn::gui::wx::Button* createLogButton() const { return m_createLogButton; }
    vorn::gui::wx::CheckBox* securedCheck() const { return m_securedCheck; }
    vorn::gui::wx::Button* ecuStringsButton() const { return m_ecuStringsButton; }
    // The strings dialog of the panel's definition: made when there is none
    // (it goes when closed), shown, and refilled on every definition change.
    void showEcuStrings();
    EcuSimStringsDialog* ecuStringsDialog() const { return m_ecuStringsDialog.get(); }
    // The setting "port/ecusim/name" of the application's settings, by
    // default "default".
    static vorn::String ecuSimName();
    ParameterGridPanel* channelsList() const { return m_channels; }
    vorn::gui::wx::Button* playLogButton() const { return m_playLogButton; }
    vorn::gui::wx::Button* resetHeaderButton() const { return m_resetHeaderButton; }
    vorn::gui::wx::CheckBox* slowCommsCheck() const { return m_slowCommsCheck; }
    vorn::gui::wx::CheckBox* readOnlyCheck() const { return m_readOnlyCheck; }
    vorn::gui::wx::Button* dropByteButton() const { return m_dropByteButton; }
    vorn::gui::wx::Button* repeatByteButton() const { return m_repeatByteButton; }
    vorn::gui::wx::Button* runButton() const { return m_runButton; }
    vorn::Settings* portSettings() const { return m_portSettings.get(); }

private:
    void buildHeaderRow(wxSizer* column);
    void buildRuntimePanel();
    void buildBottomRow(wxSizer* column);
    void attachHelpTopics();
    void connectControls();
    vorn::gui::wx::FileBrowseEdit* addFieldBrowse(const char* label, const char* wildcard, FileField field,
                                                 void (EcuSimPanel::*setter)(const vorn::String&));
    void setFile(FileField field, const vorn::String& path);
    void showFieldPath(FileField field);

    void runSimulation();
    // The serial number a run takes; none, with the reason, when its field
    // holds no number.
    std::optional<uint32_t> serialNumber(vorn::String& refusal) const;
    void stopSimulation();
    void onSimulationStopped();
    void updateRunState();
    void loadDefinition();
    void dropDefinition();
    // The panel's session, holding the definition, as the list's context.
    void bindChannelsList();
    void onEcuSelected();
    void onRawLogCreated(const CreateRawLogResult& result);
    // Moves a created file over the chosen one; false when that failed.
    static bool moveCreatedFile(const vorn::String& from, const vorn::String& to);
    void showError(const vorn::String& text);
    double elapsedSinceLastTick();

    const int m_kind;
    EcuSimOptions m_options;
    std::array<vorn::String, kFileFieldCount> m_paths;
    std::array<vorn::gui::wx::FileBrowseEdit*, kFileFieldCount> m_fields{};
    std::pair<vorn::String, vorn::String> m_selectedEcu;
    bool m_logLoaded = false;
    bool m_syncingField = false;
    vorn::RefCountedGuardedPtr<Vyn> m_definition;
    std::unique_ptr<Ecu> m_ecu;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<EcuSimCommsHandler> m_handler;
    // The channel scripts' evaluators, by script text.
    SimRawScripts m_rawScripts;
    std::unique_ptr<vorn::Settings> m_portSettings;
    vorn::SignalConnection m_refresh;
    bool m_refreshConnected = false;
    int64_t m_lastTickMs = -1;
    std::vector<vorn::SignalConnection> m_simulationConnections;

    qvcore::InstalledEcuPicker* m_picker = nullptr;
    qvcore::PortSelector* m_portSelector = nullptr;
    vorn::gui::wx::Label* m_externalPortCaption = nullptr;
    vorn::gui::wx::Button* m_externalPortButton = nullptr;
    vorn::gui::wx::TextEdit* m_serialEdit = nullptr;
    vorn::gui::wx::TextEdit* m_ipEdit = nullptr;
    vorn::gui::wx::Panel* m_optionsPanel = nullptr;
    vorn::gui::wx::Panel* m_headerPanel = nullptr;
    vorn::gui::wx::Panel* m_runtimePanel = nullptr;
    wxSizer* m_runtimeGrid = nullptr;
    vorn::gui::wx::Button* m_createLogButton = nullptr;
    vorn::gui::wx::CheckBox* m_securedCheck = nullptr;
    vorn::gui::wx::Button* m_ecuStringsButton = nullptr;
    vorn::GuardedPtr<EcuSimStringsDialog> m_ecuStringsDialog;
    ParameterGridPanel* m_channels = nullptr;
    vorn::gui::wx::Button* m_playLogButton = nullptr;
    vorn::gui::wx::Button* m_resetHeaderButton = nullptr;
    vorn::gui::wx::CheckBox* m_slowCommsCheck = nullptr;
    vorn::gui::wx::CheckBox* m_readOnlyCheck = nullptr;
    vorn::gui::wx::Button* m_dropByteButton = nullptr;
    vorn::gui::wx::Button* m_repeatByteButton = nullptr;
    vorn::gui::wx::Button* m_runButton = nullptr;
};

}  // namespace vorncom
