#include "app/gui/simulator/EcuSimPanel.h"

#include "app/gui/simulator/EcuSimStringsDialog.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/TemporaryFiles.h"
#include "app/base/install/InstalledEcus.h"
#include "app/base/install/PortFactories.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/settings/PortSettings.h"
#include "app/gui/install/InstalledEcuPicker.h"
#include "app/gui/install/PortSelectionDialog.h"
#include "app/gui/tables/ParameterGridPanel.h"
#include "app/gui/tables/VynItemGrid.h"
#include "ecu/comms/engine/VornComms.h"
#include "ecu/comms/ports/Port.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/core/AppFolders.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Exception.h"
#include "framework/core/FromString.h"
#include "framework/core/FsPath.h"
#include "framework/core/Logger.h"
#include "framework/core/Paths.h"
#include "framework/core/Property.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AnimTimer.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/platform/CurrentProcess.h"

#include <wx/app.h>
#include <wx/sizer.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

namespace vorncom {

namespace fs = std::filesystem;
namespace gw = vorn::gui::wx;
using vorn::String;

namespace {

fs::path toPath(const String& text) { return vorn::toFsPath(text); }
String fromPath(const fs::path& path) { return vorn::fromFsPath(path); }

// The simulated ECU speaks what the host's engine speaks to it: the
// protocol its definition selects for the simulator's port.
ConnectionProtocol simulatedProtocol(const char* portName, const Vyn* definition) {
    if (!definition) return ConnectionProtocol(ConnectionProtocol::fromCode(0).protocol, 2, 2, true);
    return definitionProtocol(*definition, portName);
}

// The code of "256" for the Ethernet kind, replaced by the environment's
// block-size name when one is set; worked out once per process.
int ethernetBlockSizeCode() {
    static const int code = [] {
        const std::optional<std::string> name = vorn::platform::environmentVariable("QV_ECUSIM_ETH_ISP_BLOCKSIZE");
        return ecuSimBlockSizeCode(String(name ? name->c_str() : "256"));
    }();
    return code;
}

// The narrow text of a definition's name or version, zero-padded into the
// field, cut at its width.
void putText(EcuSimHeader& header, std::size_t offset, std::size_t width, const String& text) {
    const std::string narrow = vorn::toUtf8(text);
    for (std::size_t i = 0; i < width; ++i) header.bytes[offset + i] = i < narrow.size() ? uint8_t(narrow[i]) : 0;
}

void putWord(EcuSimHeader& header, std::size_t offset, uint32_t value) {
    header.bytes[offset] = uint8_t(value & 0xFF);
    header.bytes[offset + 1] = uint8_t((value >> 8) & 0xFF);
}

// Milliseconds of the steady clock; the first call of the process is 0.
int64_t processMilliseconds() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// The simulation keeps only a guarded pointer to its definition (and its
// image binds to it): the definition a panel hands over is kept here, per
// kind, so it lives on when the panel goes while the simulation runs.
vorn::RefCountedGuardedPtr<Vyn>& simulatedDefinition(int kind) {
    static std::array<vorn::RefCountedGuardedPtr<Vyn>, 2> kept;
    return kept[std::size_t(kind == 1 ? 1 : 0)];
}

void giveDefinition(EcuSimulation& sim, const char* portName, Vyn* definition) {
    vorn::RefCountedGuardedPtr<Vyn> previous = simulatedDefinition(sim.kind());
    simulatedDefinition(sim.kind()) = definition;
    sim.setDefinition(portName, definition, simulatedProtocol(portName, definition));
}

void assignHelp(const char* id, wxWindow* window) {
    if (window) vorn::AssignHelpId(vorn::HelpIds::instance().ensure(id), window);
}

// The file-path slot of the simulation for each field; the logger files are
// the panel's own until the simulation serves them.
constexpr EcuSimulation::FilePath kSimulationPaths[EcuSimPanel::kFileFieldCount] = {
    EcuSimulation::kPlaybackLog,   EcuSimulation::kRawSetup,       EcuSimulation::kRawLog,
    EcuSimulation::kEngineHistoryLog, EcuSimulation::kFirmware,    EcuSimulation::kBootloader,
    EcuSimulation::kCoProFirmware, EcuSimulation::kCoProBootloader, EcuSimulation::kLoggerSetup,
    EcuSimulation::kLoggerRawData, EcuSimulation::kLoggerInfo,     EcuSimulation::kLogRuns,
    EcuSimulation::kBaseLoggerSetup,
};

}  // namespace

int ecuSimBlockSizeCode(const String& name) {
    static constexpr int kCodes[] = {256, 2, 1, 0, 3};
    for (std::size_t i = 0; i < kEcuSimBlockSizeNames.size(); ++i)
        if (name == String(kEcuSimBlockSizeNames[i])) return kCodes[i];
    return 256;
}

namespace {

SimPortFactoryMaker& portFactoryMaker() {
    static SimPortFactoryMaker maker;
    return maker;
}

}  // namespace

void setSimPortFactoryMaker(SimPortFactoryMaker maker) { portFactoryMaker() = std::move(maker); }

// ---- construction ----

EcuSimPanel::EcuSimPanel(wxWindow* parent, int kind)
    : gw::Panel(parent, wxT("EcuSimPanel"), wxTAB_TRAVERSAL), m_kind(kind == 1 ? 1 : 0) {
    auto api = std::make_unique<CommsApi>();
    CommsApi* comms = api.get();
    m_ecu = std::make_unique<Ecu>(std::move(api));
    m_session = std::make_unique<Session>(m_ecu.get(), nullptr, Session::kPrivate);
    m_handler = std::make_unique<EcuSimCommsHandler>();
    comms->addCommsHandler(m_handler.get());

    EcuSimulation* sim = simulation();
    if (sim) {
        m_definition = sim->definition();
        m_paths[kRawSetupFile] = sim->filePath(EcuSimulation::kRawSetup);
        m_paths[kRawLogFile] = sim->filePath(EcuSimulation::kRawLog);
        m_paths[kEngineHistoryLogFile] = sim->filePath(EcuSimulation::kEngineHistoryLog);
    }

    auto* column = new wxBoxSizer(wxVERTICAL);
    buildHeaderRow(column);

    m_optionsPanel = new gw::Panel(this);
    m_headerPanel = new gw::Panel(this);
    m_runtimePanel = new gw::Panel(this);
    for (gw::Panel* sub : {m_optionsPanel, m_headerPanel, m_runtimePanel}) {
        auto* grid = new wxFlexGridSizer(2, wxSize(5, 3));
        grid->AddGrowableCol(1, 1);
        sub->SetSizer(grid);
        column->Add(sub, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    }
    m_runtimeGrid = m_runtimePanel->GetSizer();

    try {
        m_options = EcuSimSettings::load(EcuSimSettings::keyPath(m_kind));
    } catch (const vorn::Exception&) {
        // An unreadable hive leaves the defaults; the destructor writes it anew.
        m_options = EcuSimOptions();
    }

    buildRuntimePanel();

    m_channels = new ParameterGridPanel(this);
    m_channels->parameterModel()->setColumnIds({0, 1, 7, 8, 9, 10, 11, 12});
    m_channels->grid()->resetColumnWidths();
    m_channels->SetMinSize(wxSize(-1, 120));
    column->Add(m_channels, 1, wxEXPAND | wxALL, 5);

    buildBottomRow(column);
    attachHelpTopics();
    connectControls();
    SetSizer(column);
    Layout();
    updateRunState();

    // The list shows the panel's own session, not the main frame's.
    m_channels->stopFollowingFrameSession();
    if (sim) {
        m_simulationConnections.push_back(sim->securedChanged.connect(
            [this](bool secured) {
                if (m_securedCheck) m_securedCheck->SetValue(secured);
            },
            this));
        m_simulationConnections.push_back(sim->stopped.connect([this] { onSimulationStopped(); }, this));
        sim->setTemporaryFileNamer([](const String& prefix) { return ::temporaryFileName(prefix); });
    }
    loadSettings();
    loadDefinition();
    // A window made again for a simulation still running (the one before was
    // destroyed) drives its waves from the start.
    if (isRunning()) connectRefresh();
}

EcuSimPanel::~EcuSimPanel() {
    if (auto* comms = dynamic_cast<CommsApi*>(m_ecu->comms())) comms->removeCommsHandler(m_handler.get());
    try {
        saveSettings();
    } catch (const vorn::Exception&) {
        // Going away: a settings file that cannot be written is not worth a box.
    }
    if (m_channels) m_channels->setSession(nullptr);
    try {
        EcuSimSettings::save(EcuSimSettings::keyPath(m_kind), m_options);
    } catch (const vorn::Exception&) {
    }
    for (auto& connection : m_simulationConnections) connection.disconnect();
    disconnectRefresh();
    m_handler.reset();
    m_definition = nullptr;
    m_session.reset();
    m_ecu.reset();
    m_portSettings.reset();
}

void EcuSimPanel::buildHeaderRow(wxSizer* column) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_picker = new qvcore::InstalledEcuPicker(this);
    if (m_kind == 1) {
        const auto addLabel = [&](const char* text) {
            row->Add(new gw::Label(this, vorn::tr(text)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        };
        addLabel("ECU");
        row->Add(m_picker, 1, wxEXPAND | wxALL, 5);
        addLabel("Serial");
        m_serialEdit = new gw::TextEdit(this, String("123"));
        row->Add(m_serialEdit, 1, wxEXPAND | wxALL, 5);
        addLabel("IP");
        m_ipEdit = new gw::TextEdit(this, String("127.0.0.1"));
        row->Add(m_ipEdit, 1, wxEXPAND | wxALL, 5);
    } else {
        const String path = vorn::joinPath(vorn::appFolder(1, true), String("sim.settings"));
        // A damaged store's error goes to the caller: the file is left as it is.
        m_portSettings = std::make_unique<vorn::Settings>(path);
        m_portSelector = new qvcore::PortSelector(this, m_portSettings.get());
        // The selector chooses the external port the simulation may also
        // answer on; the program reaches the simulation without one, so
        // none chosen is said as such, not as a fault.
        m_portSelector->label()->setNoneIsFault(false);
        m_externalPortCaption = new gw::Label(this, vorn::tr("External Port"));
        row->Add(m_picker, 1, wxEXPAND | wxALL, 5);
        row->Add(m_externalPortCaption, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
        row->Add(m_portSelector, 1, wxEXPAND | wxALL, 5);
        m_externalPortButton = new gw::Button(this, vorn::tr("Set External Port"));
        row->Add(m_externalPortButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    }
    column->Add(row, 0, wxEXPAND);
}

gw::FileBrowseEdit* EcuSimPanel::addFieldBrowse(const char* label, const char* wildcard, FileField field,
                                                void (EcuSimPanel::*setter)(const String&)) {
    m_runtimeGrid->Add(new gw::Label(m_runtimePanel, vorn::tr(label)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    auto* edit = new gw::FileBrowseEdit(m_runtimePanel, wxT("..."));
    edit->setMessage(vorn::tr("Select File"));
    edit->setWildcard(vorn::tr(wildcard));
    edit->setPath(m_paths[std::size_t(field)]);
    edit->pathChanged.connect([this, setter](String path) { (this->*setter)(path); }, this);
    m_runtimeGrid->Add(edit, 1, wxEXPAND | wxALL, 2);
    m_fields[std::size_t(field)] = edit;
    return edit;
}

void EcuSimPanel::buildRuntimePanel() {
    addFieldBrowse("Log File", "Log files (*.stf)|*.stf", kLogFile, &EcuSimPanel::setLogFile);
    addFieldBrowse("Raw Setup", "Binary files (*.bin)|*.bin", kRawSetupFile, &EcuSimPanel::setRawSetupFile);
    addFieldBrowse("Raw Log", "Binary files (*.bin)|*.bin", kRawLogFile, &EcuSimPanel::setRawLogFile);
    m_runtimeGrid->AddSpacer(0);
    m_createLogButton = new gw::Button(m_runtimePanel, vorn::tr("Create Log"));
    m_runtimeGrid->Add(m_createLogButton, 0, wxALL, 2);
    addFieldBrowse("EHL", "VEHL Files (*.vehl)|*.vehl", kEngineHistoryLogFile, &EcuSimPanel::setEngineHistoryLogFile);
    addFieldBrowse("Firmware", "FIN Files (*.fin)|*.fin", kFirmwareFile, &EcuSimPanel::setFirmwareFile);
    addFieldBrowse("Bootloader", "FIN Files (*.fin)|*.fin", kBootloaderFile, &EcuSimPanel::setBootloaderFile);
    addFieldBrowse("CoPro Firmware", "Binary files (*.bin)|*.bin", kCoProFirmwareFile,
                   &EcuSimPanel::setCoProFirmwareFile);
    addFieldBrowse("CoPro Bootloader", "Binary files (*.bin)|*.bin", kCoProBootloaderFile,
                   &EcuSimPanel::setCoProBootloaderFile);
    addFieldBrowse("VLS", "VORN Logger Setup (*.vls)|*.vls", kLoggerSetupFile, &EcuSimPanel::setLoggerSetupFile);
    addFieldBrowse("VLD", "VORN Logger Raw Data (*.vld)|*.vld", kLoggerRawDataFile,
                   &EcuSimPanel::setLoggerRawDataFile);
    addFieldBrowse("VLI", "VORN Logger Info (*.vli)|*.vli", kLoggerInfoFile, &EcuSimPanel::setLoggerInfoFile);
    addFieldBrowse("VLR", "VORN Log Runs (*.vlr)|*.vlr", kLogRunsFile, &EcuSimPanel::setLogRunsFile);
    addFieldBrowse("VLB", "VORN Base Logger Setup (*.vls;*.vlb)|*.vls;*.vlb", kBaseLoggerSetupFile,
                   &EcuSimPanel::setBaseLoggerSetupFile);
    m_securedCheck = new gw::CheckBox(m_runtimePanel, vorn::tr("Secured"));
    m_runtimeGrid->Add(m_securedCheck, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    m_ecuStringsButton = new gw::Button(m_runtimePanel, vorn::tr("ECU Strings"));
    m_runtimeGrid->Add(m_ecuStringsButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    m_ecuStringsButton->clicked.connect([this] { showEcuStrings(); }, this);
    m_securedCheck->SetValue(isSecured());
}

void EcuSimPanel::buildBottomRow(wxSizer* column) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer(1);
    m_playLogButton = new gw::Button(this, vorn::tr("&Play Log"));
    m_resetHeaderButton = new gw::Button(this, vorn::tr("Reset Header"));
    m_slowCommsCheck = new gw::CheckBox(this, vorn::tr("Slow Comms"));
    m_readOnlyCheck = new gw::CheckBox(this, vorn::tr("Readonly"));
    m_dropByteButton = new gw::Button(this, vorn::tr("Drop Byte"));
    m_repeatByteButton = new gw::Button(this, vorn::tr("Repeat Byte"));
    m_runButton = new gw::Button(this, vorn::tr("Run &Simulation"));
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_playLogButton, m_resetHeaderButton, m_slowCommsCheck,
                                                        m_readOnlyCheck, m_dropByteButton, m_repeatByteButton,
                                                        m_runButton})
        row->Add(w, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_playLogButton->Enable(!m_paths[kLogFile].empty());
    column->Add(row, 0, wxEXPAND);
}

void EcuSimPanel::attachHelpTopics() {
    assignHelp("EcuSimPanel/externalPort", m_portSelector);
    assignHelp("EcuSimPanel/setExternalPort", m_externalPortButton);
    assignHelp("EcuSimPanel/ecuPicker", m_picker);
    assignHelp("EcuSimPanel/serialNumber", m_serialEdit);
    assignHelp("EcuSimPanel/ipAddress", m_ipEdit);
    assignHelp("EcuSimPanel/optionsPanel", m_optionsPanel);
    assignHelp("EcuSimPanel/headerPanel", m_headerPanel);
    assignHelp("EcuSimPanel/runtimePanel", m_runtimePanel);
    assignHelp("EcuSimPanel/securedCheck", m_securedCheck);
    assignHelp("EcuSimPanel/ecuStringsButton", m_ecuStringsButton);
    assignHelp("EcuSimPanel/channelsList", m_channels);
    assignHelp("EcuSimPanel/playLogButton", m_playLogButton);
    assignHelp("EcuSimPanel/resetHeaderButton", m_resetHeaderButton);
    assignHelp("EcuSimPanel/slowCommsButton", m_slowCommsCheck);
    assignHelp("EcuSimPanel/readonlyButton", m_readOnlyCheck);
    assignHelp("EcuSimPanel/dropByteButton", m_dropByteButton);
    assignHelp("EcuSimPanel/repeatByteButton", m_repeatByteButton);
    assignHelp("EcuSimPanel/runButton", m_runButton);
}

void EcuSimPanel::connectControls() {
    m_playLogButton->clicked.connect([this] { onPlayLog(); }, this);
    m_resetHeaderButton->clicked.connect([this] { resetHeader(); }, this);
    m_slowCommsCheck->toggled.connect(
        [this](bool on) {
            if (EcuSimulation* sim = simulation()) sim->slowComms = on ? 1 : 0;
        },
        this);
    m_readOnlyCheck->toggled.connect(
        [this](bool on) {
            if (EcuSimulation* sim = simulation()) sim->readOnly = on ? 1 : 0;
        },
        this);
    m_dropByteButton->clicked.connect(
        [this] {
            if (EcuSimulation* sim = simulation()) sim->dropNextByte = 1;
        },
        this);
    m_repeatByteButton->clicked.connect(
        [this] {
            if (EcuSimulation* sim = simulation()) sim->repeatNextByte = 1;
        },
        this);
    m_runButton->clicked.connect(
        [this] {
            // What refuses the run inside a client's call (it throws there,
            // for the member to report) is the click's warning.
            try {
                toggleRunning();
            } catch (const vorn::Exception& e) {
                vorn::appMessageBox(e.message(), wxOK | wxICON_WARNING, this);
            }
        },
        this);
    m_picker->changed.connect([this] { onEcuSelected(); }, this);
    if (m_externalPortButton) m_externalPortButton->clicked.connect([this] { setExternalPort(); }, this);
    m_createLogButton->clicked.connect([this] { createLog(); }, this);
    m_securedCheck->toggled.connect([this](bool on) { setSecured(on); }, this);
}

// ---- running ----

bool EcuSimPanel::isRunning() const {
    EcuSimulation* sim = simulation();
    return sim && sim->isRunning();
}

void EcuSimPanel::setRunning(bool running) {
    if (running)
        runSimulation();
    else
        stopSimulation();
    updateRunState();
}

std::optional<uint32_t> EcuSimPanel::serialNumber(String& refusal) const {
    if (m_kind != 1 || !m_serialEdit) return 1234;
    bool ok = false;
    const String text = m_serialEdit->text();
    const uint32_t serial = vorn::fromWholeString<unsigned int>(text, &ok, 10);
    if (ok && !text.trimmed().isEmpty()) return serial;
    refusal = vorn::tr("The serial number \"%1\" is not a whole number from 0 to 4294967295; the simulation was not started.")
                  .arg(text);
    return std::nullopt;
}

void EcuSimPanel::runSimulation() {
    EcuSimulation* sim = simulation();
    if (!sim) return;
    // The serial number is read before anything stops or starts: a field
    // that holds no number refuses the run and leaves the simulation as it is.
    String refusal;
    const std::optional<uint32_t> serialRead = serialNumber(refusal);
    if (!serialRead) {
        if (gw::automationCallDepth() != 0) throw vorn::Exception(refusal);
        vorn::appMessageBox(refusal, wxOK | wxICON_WARNING, this);
        return;
    }
    const uint32_t serial = *serialRead;
    sim->stopAndJoin();
    saveSettings();
    if (m_kind == 1 && m_ipEdit) sim->setListenAddress(m_ipEdit->text());
    loadDefinition();
    if (!m_definition) {
        const String text = vorn::tr("Cannot run until you have a valid vyn file selected.");
        if (gw::automationCallDepth() != 0) throw vorn::Exception(text);
        vorn::appMessageBox(text, wxOK | wxICON_WARNING, this);
        return;
    }
    resetHeader();
    loadSettings();
    sim->stopAndJoin();
    if (!m_definition) return;
    giveDefinition(*sim, portName(), m_definition.get());
    if (m_kind == 1) sim->setDefinitionFile(m_options.definitionPath);
    resetHeader();
    sim->setSerialNumber(serial, 0);
    sim->start();
    connectRefresh();
    updateRunState();
}

void EcuSimPanel::stopSimulation() {
    saveSettings();
    disconnectRefresh();
    if (!m_optionsPanel->IsEnabled())
        if (EcuSimulation* sim = simulation()) sim->stopAndJoin();
    updateRunState();
}

void EcuSimPanel::onSimulationStopped() {
    disconnectRefresh();
    if (!m_optionsPanel->IsEnabled())
        if (EcuSimulation* sim = simulation()) sim->stopAndJoin();
    updateRunState();
}

void EcuSimPanel::updateRunState() {
    if (isRunning()) {
        m_optionsPanel->Enable(false);
        m_runButton->SetLabel(vorn::tr("Stop &Simulation"));
    } else {
        m_runButton->SetLabel(vorn::tr("Run &Simulation"));
        m_optionsPanel->Enable(true);
    }
}

// ---- definition ----

void EcuSimPanel::onEcuSelected() {
    m_selectedEcu = m_picker->valuePair();
    saveSettings();
    loadDefinition();
}

void EcuSimPanel::selectEcu(const EcuIdentity& identity) {
    m_picker->setValue(identity);
    m_picker->changed();
}

String EcuSimPanel::refusalToSimulate(const EcuIdentity& identity, bool run) const {
    // The picker holds only an installed definition: any other identity
    // would empty it and leave nothing to run.
    EcuInstallation record;
    const bool installed = EcuInstallHandler::instance().findByIdentity(identity, &record);
    const qvcore::EcuNameAndVersion key = installed ? qvcore::nameAndVersionKey(record.identity) : qvcore::EcuNameAndVersion();
    if (!installed || EcuInstallHandler::instance().installedPathByNameAndVersion(key.first, key.second).empty())
        return vorn::tr("No ECU definition named \"%1\" version \"%2\" is installed, so it cannot be simulated; "
                        "the simulator was left as it was. Install the definition first (InstallEcu).")
            .arg(String(String::FromUTF8(identity.name().c_str())))
            .arg(String(String::FromUTF8(identity.version().c_str())));
    String refusal;
    if (run) serialNumber(refusal);
    return refusal;
}

void EcuSimPanel::simulate(const EcuIdentity& identity, bool run) {
    const String refusal = refusalToSimulate(identity, run);
    if (!refusal.empty()) throw vorn::Exception(refusal);
    const qvcore::EcuNameAndVersion before = m_picker->valuePair();
    const bool wasRunning = isRunning();
    setRunning(false);
    selectEcu(identity);
    if (!run) return;
    try {
        setRunning(true);
    } catch (const vorn::Exception&) {
        // What could not be known before (the definition would not open,
        // say): the ECU and the simulation the user had come back.
        m_picker->setValue(before);
        m_picker->changed();
        if (wasRunning) {
            try {
                setRunning(true);
            } catch (const vorn::Exception& e) {
                vorn::logging::warning(String("ECU simulator: the simulation could not be run again: ") + e.message());
            }
        }
        throw;
    }
}

void EcuSimPanel::loadDefinition() {
    if (isRunning()) {
        // The running simulation keeps its definition; a window made while it
        // runs still shows its channels through the panel's session.
        if (m_definition) bindChannelsList();
        return;
    }
    EcuSimulation* sim = simulation();
    String path;
    if (!m_selectedEcu.first.empty())
        path = EcuInstallHandler::instance().installedPathByNameAndVersion(m_selectedEcu.first, m_selectedEcu.second);
    if (m_definition && path == m_options.definitionPath) {
        // The list keeps the panel's session on this path too, so its rows
        // stay bound to the definition they show.
        bindChannelsList();
        return;
    }
    m_options.definitionPath = path;
    if (path.empty()) {
        dropDefinition();
    } else {
        vorn::RefCountedGuardedPtr<Vyn> opened;
        try {
            EcuIdentity identity;
            identity.set("Path", path);
            opened = openVyn(identity);
        } catch (const vorn::Exception&) {
            opened = nullptr;
        }
        if (!opened) {
            showError(vorn::tr("Could not open the vyn file."));
            dropDefinition();
        } else {
            m_definition = opened;
            EcuItemCollection& channels = m_definition->channels();
            for (int i = 0; i < channels.count(); ++i)
                if (auto* object = dynamic_cast<EcuObject*>(channels.at(i))) object->setFlag(EcuObject::kFlagReadOnly, false);
            if (sim && sim->definition() != m_definition.get()) giveDefinition(*sim, portName(), m_definition.get());
            // Also when the simulation held it already: the list shows it
            // through the panel's session either way.
            bindChannelsList();
        }
    }
    m_runButton->Enable(m_definition.get() != nullptr);
    if (EcuSimStringsDialog* strings = m_ecuStringsDialog.get()) strings->setEcu(m_definition.get());
    loadSettings();
}

void EcuSimPanel::showEcuStrings() {
    if (!m_ecuStringsDialog) {
        auto* dialog = new EcuSimStringsDialog(this);
        dialog->setDestroyOnClose(true);
        m_ecuStringsDialog = dialog;
    }
    m_ecuStringsDialog->Show();
    m_ecuStringsDialog->setEcu(m_definition.get());
}

String EcuSimPanel::ecuSimName() {
    const String fallback(L"default");
    vorn::ISettings* settings = vorn::appSettings();
    if (!settings) return fallback;
    return settings->value(String(L"port/ecusim/name"), vorn::Variant(fallback)).toString();
}

void EcuSimPanel::bindChannelsList() {
    if (m_ecu->vyn() != m_definition.get()) m_ecu->setVyn(m_definition.get(), true);
    m_channels->setSession(m_session.get());
}

void EcuSimPanel::dropDefinition() {
    m_definition = nullptr;
    m_options.definitionPath.clear();
    m_channels->setSession(nullptr);
    if (EcuSimStringsDialog* strings = m_ecuStringsDialog.get()) strings->setEcu(nullptr);
}

// ---- header ----

EcuSimHeader EcuSimPanel::buildHeader() const {
    EcuSimHeader header;
    if (m_definition) {
        putText(header, 0, 8, m_definition->name());
        putText(header, 8, 5, m_definition->version());
    }
    uint32_t eeprom = 8192, romChecksum = 0, romSecurity = 0;
    bool fastCal = false, crc16 = false, blockSizeValid = true;
    int blockSize = ethernetBlockSizeCode();
    if (m_kind == 0) {
        namespace keys = vorn::port_keys;
        const vorn::ISettings& user = ::appSettings().user;
        eeprom = vorn::portSetting(user, keys::kEcuSimEepromSize);
        romChecksum = vorn::portSetting(user, keys::kEcuSimRomChecksum);
        romSecurity = vorn::portSetting(user, keys::kEcuSimRomSecurity);
        fastCal = vorn::portSetting(user, keys::kEcuSimFastCal);
        crc16 = vorn::portSetting(user, keys::kEcuSimCrc16);
        blockSizeValid = vorn::portSetting(user, keys::kEcuSimBlockSizeValid);
        blockSize = ecuSimBlockSizeCode(vorn::portSetting(user, keys::kEcuSimBlockSize));
    }
    putWord(header, 13, eeprom);
    header.bytes[15] = 0;
    putWord(header, 16, romChecksum);
    header.bytes[sim::kHeaderBlockSizeByte] = uint8_t(blockSize & 0xFF);
    header.bytes[19] = uint8_t(romSecurity & 0xFF);
    header.bytes[sim::kHeaderFlagsByte] = uint8_t(sim::kHeaderValidNibble | (fastCal ? 0x01 : 0) |
                                                  (crc16 ? sim::kHeaderCrcFlag : 0) |
                                                  (blockSizeValid ? sim::kHeaderBlockSizeFlag : 0));
    return header;
}

void EcuSimPanel::resetHeader() {
    EcuSimulation* sim = simulation();
    if (!sim || !m_definition) return;
    sim->setHeader(buildHeader());
}

// ---- automation ----

void EcuSimPanel::setProperty(const String& name, const vorn::Variant& value) {
    const auto option = [&](auto apply) {
        apply();
        resetHeader();
    };
    // A client's value is read whole; one that is no number or truth value
    // is refused with the property and the text, and nothing changes.
    const auto refuse = [&](const char* what) {
        throw vorn::Exception(String(vorn::tr("Simulation property \"%1\": \"%2\" is not %3."))
                                  .arg(name)
                                  .arg(value.toString())
                                  .arg(String(vorn::tr(what))));
    };
    // A number too: 1.5, -1, 4294967296 or true for a 32-bit field is
    // refused rather than cut, wrapped or read as 1.
    const auto refuseNumber = [&](const String& reason, const char* what) {
        if (value.type() == vorn::Variant::Bool)
            throw vorn::Exception(String(vorn::tr("Simulation property \"%1\": %2.")).arg(name).arg(reason));
        refuse(what);
    };
    const auto whole = [&]() {
        int32_t n = 0;
        String reason;
        if (!vorn::givenWholeNumber(value, n, reason)) refuseNumber(reason, "a whole number from -2147483648 to 2147483647");
        return n;
    };
    const auto unsignedWhole = [&]() {
        uint32_t n = 0;
        String reason;
        if (!vorn::givenWholeNumber(value, n, reason)) refuseNumber(reason, "a whole number from 0 to 4294967295");
        return n;
    };
    const auto truth = [&]() {
        bool ok = false;
        const bool b = value.toBoolWhole(&ok);
        if (!ok) refuse("a truth value");
        return b;
    };
    if (name == String("BlockSizeIdx")) {
        const int index = whole();
        option([&] {
            static constexpr int kCodes[] = {256, 2, 1, 0, 3};
            if (index >= 0 && index < 5) m_options.blockSize = uint32_t(kCodes[index]);
        });
    } else if (name == String("EepromSize")) {
        const uint32_t n = unsignedWhole();
        option([&] { m_options.eepromSize = n; });
    } else if (name == String("RomChecksum")) {
        const uint32_t n = unsignedWhole();
        option([&] { m_options.romChecksum = n; });
    } else if (name == String("RomSec")) {
        const uint32_t n = unsignedWhole();
        option([&] { m_options.romSecurity = n; });
    } else if (name == String("BlockSizeValid")) {
        const bool b = truth();
        option([&] { m_options.blockSizeValid = b; });
    } else if (name == String("CRC16Enabled")) {
        const bool b = truth();
        option([&] { m_options.crc16Enabled = b; });
    } else if (name == String("FastCalEnabled")) {
        const bool b = truth();
        option([&] { m_options.fastCalEnabled = b; });
    } else if (name == String("Secured")) {
        setSecured(truth());
    } else {
        static const std::map<String, FileField> kFiles{
            {String("LogFile"), kLogFile},
            {String("RawSetup"), kRawSetupFile},
            {String("RawLog"), kRawLogFile},
            {String("EngineHistoryLog"), kEngineHistoryLogFile},
            {String("FirmwareFile"), kFirmwareFile},
            {String("BootloaderFile"), kBootloaderFile},
            {String("CoProFirmwareFile"), kCoProFirmwareFile},
            {String("CoProBootloaderFile"), kCoProBootloaderFile},
        };
        const auto found = kFiles.find(name);
        if (found == kFiles.end()) return;
        if (found->second == kLogFile)
            setLogFile(value.toString());
        else
            setFile(found->second, value.toString());
    }
}

void EcuSimPanel::setChannelValue(const String& channelName, const vorn::Variant& value) {
    if (!m_definition) return;
    Parameter* channel = m_definition->findChannelByName(channelName);
    if (!channel) return;
    if (value.type() == vorn::Variant::String || value.type() == vorn::Variant::Utf8)
        channel->setText(value.toString());
    else
        channel->setReal(Var::fromVariant(value));
}

// ---- security ----

void EcuSimPanel::setSecured(bool secured) {
    if (EcuSimulation* sim = simulation()) sim->setSecured(secured);
}

bool EcuSimPanel::isSecured() const {
    EcuSimulation* sim = simulation();
    return sim && sim->isSecured();
}

// ---- files ----

void EcuSimPanel::setFile(FileField field, const String& path) {
    m_paths[std::size_t(field)] = path;
    if (EcuSimulation* sim = simulation()) sim->setFilePath(kSimulationPaths[field], path);
    showFieldPath(field);
}

void EcuSimPanel::setLogFile(const String& path) {
    if (path != m_paths[kLogFile]) {
        m_paths[kLogFile] = path;
        m_logLoaded = false;
    }
    m_playLogButton->Enable(!path.empty());
    showFieldPath(kLogFile);
}

void EcuSimPanel::showFieldPath(FileField field) {
    gw::FileBrowseEdit* edit = m_fields[std::size_t(field)];
    if (!edit || m_syncingField) return;
    const String& path = m_paths[std::size_t(field)];
    if (edit->path() == path) return;
    m_syncingField = true;
    edit->setPath(path);
    m_syncingField = false;
}

void EcuSimPanel::onPlayLog() {
    EcuSimulation* sim = simulation();
    if (m_logLoaded && sim) {
        sim->playLog();
        return;
    }
    const String& path = m_paths[kLogFile];
    if (!path.empty() && sim) m_logLoaded = sim->openLog(path);
    if (m_logLoaded) {
        sim->playLog();
        return;
    }
    vorn::appBox(vorn::tr("Failed to load the log file."), wxOK, this);
}

// ---- external port ----

void EcuSimPanel::setExternalPort() {
    if (m_kind != 0) return;
    EcuSimulation* sim = simulation();
    if (!sim) {
        showError(vorn::tr("Simulator instance not available"));
        return;
    }
    sim->setExternalPort(nullptr);
    std::shared_ptr<CommsFactory> factory;
    if (m_portSettings) factory = portFactoryMaker() ? portFactoryMaker()(*m_portSettings) : makePortFactory(*m_portSettings);
    // The simulation cannot be its own external port.
    if (!factory || factory->portType() == comms::port_type::kSimulator) {
        showError(vorn::tr("Cannot use the selected port type"));
        return;
    }
    std::unique_ptr<comms::Port> port = factory->createPort();
    if (!port) {
        showError(vorn::tr("Could not create port"));
        return;
    }
    if (port->open() != 0) {
        port.reset();
        showError(vorn::tr("Failed to open port"));
        return;
    }
    sim->setExternalPort(std::move(port));
}

// ---- raw logs ----

void EcuSimPanel::createLog() {
    EcuSimulation* sim = simulation();
    if (!sim) return;
    CreateRawLogRequest request;
    request.duration = 20000;
    request.completion = [self = vorn::GuardedPtr<EcuSimPanel>(this)](const CreateRawLogResult& result) {
        if (EcuSimPanel* panel = self.get()) panel->onRawLogCreated(result);
    };
    sim->createLog(request);
}

bool EcuSimPanel::moveCreatedFile(const String& from, const String& to) {
    std::error_code error;
    fs::remove(toPath(to), error);
    error.clear();
    fs::rename(toPath(from), toPath(to), error);
    if (!error) return true;
    // Another file system: copy, then remove the created file.
    error.clear();
    fs::copy_file(toPath(from), toPath(to), fs::copy_options::overwrite_existing, error);
    if (error) return false;
    fs::remove(toPath(from), error);
    return true;
}

void EcuSimPanel::onRawLogCreated(const CreateRawLogResult& result) {
    if (!result.success) {
        showError(result.errorText.empty() ? vorn::tr("Failed to create log file") : result.errorText);
        return;
    }
    auto& user = ::appSettings().user;
    gw::FileDialogParams logDialog;
    logDialog.message = vorn::tr("Save Raw Log File");
    logDialog.wildcard = vorn::tr("Raw Log Files (*.rawlog)|*.rawlog");
    logDialog.path = String("raw_log.rawlog");
    logDialog.directory = user.getLastFolder(String("sim"));
    logDialog.style = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
    if (!logDialog.run(this)) return;
    const String logPath = logDialog.path;
    user.setLastFolder(String("sim"), fromPath(toPath(logPath).parent_path()));
    if (!moveCreatedFile(result.rawLogPath, logPath)) {
        showError(vorn::tr("Failed to move log file"));
        return;
    }
    setRawLogFile(logPath);
    if (!result.rawSetupPath.empty()) {
        const fs::path suggested = fs::path(toPath(logPath)).replace_extension(".rawsetup");
        gw::FileDialogParams setupDialog;
        setupDialog.message = vorn::tr("Save Raw Setup File");
        setupDialog.wildcard = vorn::tr("Raw Setup Files (*.rawsetup)|*.rawsetup");
        setupDialog.directory = fromPath(suggested.parent_path());
        setupDialog.path = fromPath(suggested.filename());
        setupDialog.style = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
        if (!setupDialog.run(this)) return;
        if (!moveCreatedFile(result.rawSetupPath, setupDialog.path)) {
            showError(vorn::tr("Failed to move setup file"));
            return;
        }
        setRawSetupFile(setupDialog.path);
    }
    saveSettings();
}

void EcuSimPanel::showError(const String& text) { vorn::appMessageBox(text, wxOK | wxICON_ERROR, this); }

// ---- refresh ----

void EcuSimPanel::connectRefresh() {
    if (m_refreshConnected) return;
    m_refresh = gw::AnimTimer::instance()->tick.connect([this] { refreshTick(); }, this);
    m_refreshConnected = true;
}

void EcuSimPanel::disconnectRefresh() {
    m_refresh.disconnect();
    m_refreshConnected = false;
}

double EcuSimPanel::elapsedSinceLastTick() {
    const int64_t now = processMilliseconds();
    const double elapsed = m_lastTickMs < 0 ? 0.0 : double(now - m_lastTickMs);
    m_lastTickMs = now;
    return elapsed;
}

void EcuSimPanel::refreshTick() {
    const double elapsed = elapsedSinceLastTick();
    EcuSimulation* sim = simulation();
    if (!sim || !sim->isRunning() || !m_channels) return;
    ParameterGridModel* model = m_channels->parameterModel();
    const int rows = model->entryCount();
    for (int row = 0; row < rows; ++row) {
        ChannelWaveform* wave = m_channels->waveformOfRow(row);
        Parameter* channel = m_channels->channelOfRow(row);
        if (!wave || wave->shape == kWaveNone || !channel) continue;
        wave->advance(elapsed);
        channel->setReal(Var(wave->output()));
    }
    for (int row = 0; row < rows; ++row) {
        const String script = m_channels->formulaOfRow(row);
        Parameter* channel = m_channels->channelOfRow(row);
        if (script.empty() || !channel) continue;
        SimChannelRow evaluated{channel->name(), m_rawScripts.scriptFor(script)};
        const int32_t current = int32_t(channel->getRaw().toDouble());
        channel->setRaw(Var(evaluated.rawFromScript(current)));
    }
    m_rawScripts.dropUnused();
    if (sim->image().takeModified()) {
        for (int row = 0; row < rows; ++row)
            if (ParamEntry* entry = model->entry(row))
                if (Parameter* channel = entry->parameter()) entry->takeValue(channel->getReal());
        m_channels->refresh();
    }
}

// ---- settings ----

vorn::String EcuSimPanel::settingsFilePath() const {
    return vorn::joinPath(vorn::appFolder(1, true), String(m_kind == 1 ? "ecusim-ethernet.xml" : "ecusim.xml"));
}

vorn::String EcuSimPanel::calibrationFilePath() const {
    return vorn::joinPath(vorn::appFolder(1, true), String(m_kind == 1 ? "ecusim-ethernet.cal" : "ecusim.cal"));
}

void EcuSimPanel::saveSettings() {
    {
        vorn::ArchiveXml archive(settingsFilePath(), vorn::Archive::Save);
        if (vorn::ArchiveElement root{archive, L"ecusim"}) {
            if (vorn::ArchiveElement grid{archive, L"grid"}) {
                vorn::SessionArchiveScope context(archive, m_channels->session());
                m_channels->serialize(archive);
            }
            if (m_kind == 1) {
                String serial = m_serialEdit->text();
                vorn::Archive::serializeNamed(archive, L"serial_num", serial);
            }
            String name = m_selectedEcu.first, version = m_selectedEcu.second;
            vorn::Archive::serializeNamed(archive, L"vyn_name", name);
            vorn::Archive::serializeNamed(archive, L"vyn_version", version);
        }
        archive.finish();
    }
    if (EcuSimulation* sim = simulation())
        if (sim->definition()) sim->saveCalibration(calibrationFilePath());
}

void EcuSimPanel::loadSettings() {
    const String path = settingsFilePath();
    std::error_code error;
    if (fs::exists(toPath(path), error)) {
        try {
            vorn::ArchiveXml archive(path, vorn::Archive::Load);
            if (vorn::ArchiveElement root{archive, L"ecusim"}) {
                if (vorn::ArchiveElement grid{archive, L"grid"}) {
                    // The rows bind to the list's layout context (none: unbound).
                    vorn::SessionArchiveScope context(archive, m_channels->session());
                    m_channels->serialize(archive);
                }
                if (m_kind == 1) {
                    String serial;
                    if (vorn::Archive::serializeNamed(archive, L"serial_num", serial) && !serial.empty())
                        m_serialEdit->setText(serial);
                }
                String name, version;
                vorn::Archive::serializeNamed(archive, L"vyn_name", name);
                vorn::Archive::serializeNamed(archive, L"vyn_version", version);
                m_selectedEcu = {name, version};
                m_picker->setValue(qvcore::EcuNameAndVersion{name, version});
            }
        } catch (const vorn::Exception&) {
            // A damaged file keeps what the panel holds; the next save replaces it.
        }
    }
    if (m_definition && fs::exists(toPath(calibrationFilePath()), error))
        if (EcuSimulation* sim = simulation()) sim->loadCalibration(calibrationFilePath());
}

}  // namespace vorncom
