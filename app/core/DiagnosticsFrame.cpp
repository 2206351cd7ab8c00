#include "app/core/DiagnosticsFrame.h"

#include "app/gui/pclog/CommsMonitorPanel.h"
#include "framework/core/HookSlots.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/HelpKeys.h"
#include "app/base/core/StatusMessages.h"
#include "app/base/session/Session.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/mediator/EcuMediator.h"
#include "framework/core/Model.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/Splitter.h"

#include <wx/datetime.h>
#include <wx/event.h>
#include <wx/sizer.h>

using vorn::String;
using vorn::tr;
namespace gw = vorn::gui::wx;

namespace {

constexpr const char* kSettingsKey = "DiagnosticsFrame";
constexpr const char* kSplitterKey = "DiagnosticsFrame/splitter";

DiagnosticsFrame::CommsPaneFactory& commsPaneFactory() {
    static DiagnosticsFrame::CommsPaneFactory factory;
    return factory;
}

}  // namespace

DiagnosticsFrame::CommsPaneFactory DiagnosticsFrame::setCommsPaneFactory(CommsPaneFactory factory) {
    CommsPaneFactory old = std::move(commsPaneFactory());
    commsPaneFactory() = std::move(factory);
    return old;
}

namespace {

// The monitor shows the process's live capture, which carries the traffic of
// the session's comms; a new session binds it afresh.
class DiagnosticsCommsMonitor : public DiagnosticsCommsPane {
public:
    explicit DiagnosticsCommsMonitor(wxWindow* parent) : m_panel(new vorn::CommsMonitorPanel(parent, false)) {}
    wxWindow* window() override { return m_panel; }
    void setEcu(vorncom::Ecu*) override { m_panel->bindCapture(); }

private:
    vorn::CommsMonitorPanel* m_panel;
};

}  // namespace

void installDiagnosticsCommsMonitor() {
    DiagnosticsFrame::setCommsPaneFactory(
        [](wxWindow* parent) -> std::unique_ptr<DiagnosticsCommsPane> {
            return std::make_unique<DiagnosticsCommsMonitor>(parent);
        });
}

namespace {
const vorn::HookSlot kHookSlotDiagnosticsCommsPaneFactory("DiagnosticsCommsPaneFactory", [] {
    return bool(commsPaneFactory());
});
}  // namespace

DiagnosticsFrame::DiagnosticsFrame(wxWindow* parent)
    : Frame(parent, tr("Diagnostics"), wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT) {
    SetName("DiagnosticsFrame");
    setSettingsKey(String(kSettingsKey));
    m_panel = new gw::Panel(this);
    m_reportDivider = new gw::LabelDivider(m_panel, tr("Report"));
    auto check = [this](const char* label) {
        auto* box = new gw::CheckBox(m_panel, tr(label));
        box->SetValue(true);
        return box;
    };
    m_checkApplicationLog = check("Application Log");
    m_checkStatusLog = check("Status Log");
    m_checkCommsLog = check("Comms Log");
    m_checkCalibration = check("Calibration");
    m_checkApplicationScreenshot = check("Application Screenshot");
    m_saveButton = new gw::Button(m_panel, gw::findThemedPng(String("save.png")), tr("Save Diagnostics Report"));
    m_saveButton->clicked.connect([this] { saveReportAndTell(); }, this);
    const String address(kSupportAddress);
    m_emailLink = new gw::Hyperlink(m_panel, address,
                                    String("mailto:") + address + String("?subject=Tech%20Support%20Query"));
    m_diagnosticsDivider = new gw::LabelDivider(m_panel, tr("Diagnostics"));
    m_statusLabel = new gw::Label(m_panel, tr("Status Messages"));
    m_status = new gw::ModelGridAuto(m_panel, wxHSCROLL | wxVSCROLL | wxBORDER_NONE);
    m_scrolled = m_status->scrolled.connect([this](int, int) { m_followStatusEnd = m_status->isScrolledToBottom(); },
                                            this);

    const int gap = gw::defaultSpacing();
    auto* checks = new wxBoxSizer(wxVERTICAL);
    for (wxWindow* box : {static_cast<wxWindow*>(m_checkApplicationLog), static_cast<wxWindow*>(m_checkStatusLog),
                          static_cast<wxWindow*>(m_checkCommsLog), static_cast<wxWindow*>(m_checkCalibration),
                          static_cast<wxWindow*>(m_checkApplicationScreenshot)})
        checks->Add(box, 0, wxBOTTOM, gap);
    auto* actions = new wxBoxSizer(wxVERTICAL);
    actions->Add(m_saveButton, 0, wxEXPAND | wxBOTTOM, gap);
    actions->Add(m_emailLink, 0);
    auto* report = new wxBoxSizer(wxHORIZONTAL);
    report->Add(checks, 1, wxEXPAND | wxRIGHT, gap);
    report->Add(actions, 0);

    auto* statusPane = new wxBoxSizer(wxVERTICAL);
    statusPane->Add(m_statusLabel, 0, wxBOTTOM, gap);
    statusPane->Add(m_status, 1, wxEXPAND);
    if (commsPaneFactory()) m_comms = commsPaneFactory()(m_panel);
    m_splitter = new gw::SplitterLayout(m_panel);
    if (m_comms && m_comms->window()) {
        m_commsLabel = new gw::Label(m_panel, tr("Comms"));
        auto* commsPane = new wxBoxSizer(wxVERTICAL);
        commsPane->Add(m_commsLabel, 0, wxBOTTOM, gap);
        commsPane->Add(m_comms->window(), 1, wxEXPAND);
        m_splitter->split(statusPane, commsPane, wxHORIZONTAL);
    }

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_reportDivider, 0, wxEXPAND | wxBOTTOM, gap);
    column->Add(report, 0, wxEXPAND | wxBOTTOM, gap);
    column->Add(m_diagnosticsDivider, 0, wxEXPAND | wxBOTTOM, gap);
    if (m_comms && m_comms->window())
        column->Add(m_splitter, 1, wxEXPAND);
    else {
        // Without a monitor the status messages take the whole pane.
        delete m_splitter;
        m_splitter = nullptr;
        column->Add(statusPane, 1, wxEXPAND);
    }
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(column, 1, wxEXPAND | wxALL, gap);
    m_panel->SetSizer(outer);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(m_panel, 1, wxEXPAND);
    SetSizer(frameSizer);

    const vorn::HelpKeyGroup* help = vorn::helpKeyGroup("DiagnosticsFrame");
    auto assign = [help](const char* member, wxWindow* window) {
        if (help && window) vorn::AssignHelpId((*help)[member], window);
    };
    assign("reportDivider", m_reportDivider);
    assign("checkApplicationLog", m_checkApplicationLog);
    assign("checkStatusLog", m_checkStatusLog);
    assign("checkCommsLog", m_checkCommsLog);
    assign("checkCalibration", m_checkCalibration);
    assign("checkApplicationScreenshot", m_checkApplicationScreenshot);
    assign("saveButton", m_saveButton);
    assign("emailLink", m_emailLink);
    assign("diagnosticsDivider", m_diagnosticsDivider);
    assign("statusLabel", m_statusLabel);
    assign("status", m_status);
    assign("commsLabel", m_commsLabel);
    assign("comms", m_comms ? m_comms->window() : nullptr);

    // Escape closes the window, as it closes the program's boxes.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
            Close();
            return;
        }
        event.Skip();
    });

    SetSize(gw::scaleSize(this, 500, 500));
    CentreOnParent(wxBOTH);
    if (vorn::Settings* settings = gw::appSettingsObject()) {
        geometrySetting()->load(*settings);
        if (m_splitter) m_splitter->stateSetting(String(kSplitterKey))->load(*settings);
    }

    AppMainFrame* frame = dynamic_cast<AppMainFrame*>(parent);
    setSession(frame ? frame->session() : nullptr);
    if (frame) m_sessionChanged = frame->sessionChanged.connect([this](Session* session) { setSession(session); }, this);
}

DiagnosticsFrame::~DiagnosticsFrame() {
    if (vorn::Settings* settings = gw::appSettingsObject()) {
        geometrySetting()->save(*settings);
        if (m_splitter) m_splitter->stateSetting(String(kSplitterKey))->save(*settings);
    }
    m_sessionChanged.disconnect();
    m_statusRows.disconnect();
    m_statusData.disconnect();
    m_scrolled.disconnect();
    m_status->setModel(nullptr);
    if (m_comms) m_comms->setEcu(nullptr);
}

void DiagnosticsFrame::setSession(Session* session) {
    m_session = session;
    m_status->setModel(nullptr);
    if (m_comms) m_comms->setEcu(nullptr);
    if (m_statusModel) {
        m_statusRows.disconnect();
        m_statusData.disconnect();
        m_statusModel = nullptr;
        m_statusModelGuard = nullptr;
    }
    if (!session) return;
    if (m_comms) m_comms->setEcu(session->ecu());
    EcuMediator* mediator = session->mediator();
    if (!mediator) return;
    m_statusModel = &mediator->statusMessages();
    vorn::Model& model = m_statusModel->model();
    m_statusModelGuard = &model;
    m_status->setModel(&model);
    m_statusRows = model.rowsInserted->connect([this](const vorn::ModelIndex&, int, int) { onStatusChanged(); }, this);
    m_statusData = model.dataChanged->connect([this](const vorn::ModelSelection&, const vorn::Model*) { onStatusChanged(); },
                                              this);
    m_status->scrollToBottom();
}

void DiagnosticsFrame::onStatusChanged() {
    if (m_followStatusEnd) m_status->scrollToBottom();
}

DiagnosticsReportOptions DiagnosticsFrame::options() const {
    DiagnosticsReportOptions options;
    options.applicationLog = m_checkApplicationLog->GetValue();
    options.statusLog = m_checkStatusLog->GetValue();
    options.commsLog = m_checkCommsLog->GetValue();
    options.calibration = m_checkCalibration->GetValue();
    options.applicationScreenshot = m_checkApplicationScreenshot->GetValue();
    return options;
}

String DiagnosticsFrame::saveReport() {
    const String path = diagnosticsReportPath(diagnosticsFolder(), wxDateTime::Now());
    // The pictures show the main frame.
    DiagnosticsReport report(m_session.get(), GetParent(), options());
    if (!report.write(path)) return String();
    revealInFolder(path);
    return path;
}

void DiagnosticsFrame::saveReportAndTell() {
    const String path = saveReport();
    if (path.empty()) {
        vorn::appBox(String(tr("The diagnostics report could not be written to the folder:\n%1"))
                         .arg(diagnosticsFolder()),
                     wxOK | wxICON_ERROR, this);
        return;
    }
    vorn::appBox(String(tr("The diagnostics report was saved as:\n%1")).arg(path), wxOK | wxICON_INFORMATION, this);
}
