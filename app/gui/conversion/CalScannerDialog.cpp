#include "app/gui/conversion/CalScannerDialog.h"

#include "app/base/conversion/CalScanner.h"
#include "app/base/conversion/CalScannerSettings.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/layouts/CalFileBrowseEdit.h"
#include "app/gui/layouts/CalibrationFileBrowsing.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/Files.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/AnimTimer.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <algorithm>
#include <string>

namespace gw = vorn::gui::wx;
using vorn::String;
using vorn::tr;

namespace vorncom {

namespace {

void help(wxWindow* window, const char* topic) { vorn::AssignHelpId(vorn::HelpIds::instance().ensure(topic), window); }

String baseCalFolder() { return appSettings().user.baseCal; }

}  // namespace

CalScannerDialog::CalScannerDialog(wxWindow* parent, ICalibration* match)
    : gw::Dialog(parent, wxString(tr("Find Matching Calibration")),
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, wxID_ANY, wxT("CalScannerDialog")),
      m_match(match),
      m_results(new CalScannerFileList()) {
    m_grid = new gw::ModelGridAuto(this);
    m_grid->SetName(wxT("files"));
    m_grid->setSelectionUnit(1);
    m_grid->setModel(m_results.get());
    m_grid->SetMinSize(gw::scaleSize(this, 560, 160));
    help(m_grid, "CalScannerDialog/files");

    m_progress = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL);
    m_progress->SetName(wxT("progressBar"));
    help(m_progress, "CalScannerDialog/progressBar");

    m_scan = new gw::Button(this, tr("Scan"));
    m_scan->SetName(wxT("scanButton"));
    m_scan->SetToolTip(tr("Scan the folder again"));
    help(m_scan, "CalScannerDialog/scanButton");
    m_setup = new gw::Button(this, tr("Setup..."));
    m_setup->SetName(wxT("setupButton"));
    m_setup->SetToolTip(tr("Choose the folder to scan"));
    help(m_setup, "CalScannerDialog/setupButton");
    m_ok = gw::createOkButton(this);
    m_ok->SetName(wxT("okButton"));
    m_ok->SetToolTip(tr("Open the selected calibration file"));
    help(m_ok, "CalScannerDialog/okButton");
    m_cancel = gw::createCancelButton(this);
    m_cancel->SetName(wxT("cancelButton"));
    m_cancel->SetToolTip(tr("Close without opening a file"));
    help(m_cancel, "CalScannerDialog/cancelButton");
    SetEscapeId(wxID_CANCEL);
    m_ok->Enable(false);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_scan, 0, wxALL, 5);
    buttons->Add(m_setup, 0, wxALL, 5);
    buttons->AddStretchSpacer();
    buttons->Add(m_ok, 0, wxALL, 5);
    buttons->Add(m_cancel, 0, wxALL, 5);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_grid, 1, wxEXPAND | wxALL, 5);
    column->Add(m_progress, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    column->Add(buttons, 0, wxEXPAND);
    SetSizer(column);
    const wxSize size = gw::scaleSize(this, 600, 100);
    const wxSize least = column->GetMinSize();
    SetSize(std::max(size.x, least.x), std::max(size.y, least.y));
    CentreOnParent();

    m_scan->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { startScan(); });
    m_setup->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onSetup(); });
    m_ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { accept(); });
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent&) { updateButtons(); });
    m_connections.push_back(m_grid->selectionChanged.connect([this](vorn::ModelSelection&) { onSelectionChanged(); }));
    m_connections.push_back(m_grid->activated.connect([this](vorn::ModelIndex) { accept(); }));
    m_connections.push_back(m_start.connect(this, &CalScannerDialog::startScan));
    if (gw::App* app = gw::App::instancePointer()) app->callAfter(m_start);
}

CalScannerDialog::~CalScannerDialog() {
    for (auto& connection : m_connections) connection.disconnect();
    dropScanner();
    m_grid->setModel(nullptr);
}

void CalScannerDialog::dropScanner() {
    // The tick reads the scanner: it goes first.
    m_tick.disconnect();
    m_timer.reset();
    if (m_scanner) {
        m_scanner->stop();
        m_scanner->abandon();
        m_scanner.reset();
    }
}

String CalScannerDialog::selectedFile() const {
    const vorn::ModelSelection& selection = m_grid->selection();
    if (selection.isEmpty()) return String();
    const int row = selection.at(0).row();
    if (row < 0 || row >= m_results->count()) return String();
    return m_results->items[row];
}

void CalScannerDialog::startScan() {
    dropScanner();
    m_grid->clearSelection();
    const CalScannerSettings& settings = CalScannerSettings::instance();
    const String folder = settings.scanFolder(baseCalFolder());
    if (!folder.empty() && vorn::directoryExists(folder)) {
        m_scanner = std::make_unique<CalScanner>();
        m_connections.push_back(m_scanner->found.connect(this, &CalScannerDialog::onScanResult));
        m_connections.push_back(m_scanner->finished.connect([this](vorn::StringList) { onScanFinished(); }, this));
        m_progress->SetValue(0);
        m_results->clear();
        m_timer = gw::AnimTimer::instance();
        if (m_timer) m_tick = m_timer->tick.connect(this, &CalScannerDialog::onProgressTick);
        updateButtons();
        Update();
        m_scanner->start(folder, settings.recursive, m_match);
        return;
    }
    if (!folder.empty()) {
        String question = tr("\"%0\" does not exist.\nCreate it now?");
        question.Replace(L"%0", folder);
        if (vorn::appBox(question, wxYES_NO | wxICON_QUESTION) == wxID_YES) vorn::createDirectories(folder);
    }
    if (folder.empty() || !vorn::directoryExists(folder))
        vorn::appErrorBox(tr("Scan folder has not been configured."), wxOK);
}

void CalScannerDialog::onProgressTick() {
    if (!m_scanner) return;
    const double range = m_progress->GetRange();
    const int value = int(range * m_scanner->progressFraction());
    if (value < 0) {
        m_progress->Pulse();
        ++m_pulses;
    } else {
        m_progress->SetValue(value);
    }
    updateButtons();
}

void CalScannerDialog::onScanResult(const String& path) {
    if (m_results->appendFoundFile(path))
        m_grid->setSelection(vorn::ModelSelection(m_results->index(0, 0, vorn::ModelIndex())));
}

void CalScannerDialog::onScanFinished() {
    m_tick.disconnect();
    m_timer.reset();
    m_progress->SetValue(m_progress->GetRange());
    updateButtons();
    if (!m_autoAccept) return;
    if (!m_grid->selection().isEmpty())
        accept();
    else
        endDialog(GetEscapeId() == wxID_ANY ? wxID_CANCEL : GetEscapeId());
}

void CalScannerDialog::onSelectionChanged() { m_ok->Enable(!m_grid->selection().isEmpty()); }

void CalScannerDialog::updateButtons() {
    const bool running = m_scanner && !m_scanner->isDone();
    const bool selected = !m_grid->selection().isEmpty();
    m_setup->Enable(!running);
    m_ok->Enable(!running || selected);
}

void CalScannerDialog::accept() {
    if (selectedFile().empty()) return;
    endDialog(wxID_OK);
}

void CalScannerDialog::onSetup() {
    vorn::GuardedPtr<CalScannerSetupDialog> setup(new CalScannerSetupDialog(this));
    setup->ShowModal();
    if (setup) setup->Destroy();
}

CalScannerSetupDialog::CalScannerSetupDialog(wxWindow* parent)
    : gw::Dialog(parent, wxString(tr("Find Matching Calibration Setup")), wxDEFAULT_DIALOG_STYLE, wxID_ANY,
                 wxT("CalScannerSetupDialog")) {
    const CalScannerSettings& settings = CalScannerSettings::instance();
    auto* label = new wxStaticText(this, wxID_ANY, tr("Search Folder"));
    label->SetName(wxT("folderLabel"));
    help(label, "CalScannerSetupDialog/folderLabel");
    m_folder = new vorn::layouts::CalFileBrowseEdit(this, tr("&Browse..."), vorn::layouts::kBrowseFolder, EcuIdentity());
    m_folder->SetName(wxT("folder"));
    m_folder->setMessage(tr("Select Scan Folder"));
    m_folder->setPath(settings.folder);
    if (m_folder->button()) m_folder->button()->SetToolTip(tr("Choose the folder to scan"));
    help(m_folder, "CalScannerSetupDialog/folder");
    m_useBase = new gw::CheckBox(this, tr("Use &Base Cal Folder"));
    m_useBase->SetName(wxT("useBaseCalFolder"));
    m_useBase->SetValue(settings.useBaseCalFolder);
    m_useBase->SetToolTip(tr("Scan the base calibration folder of the preferences"));
    help(m_useBase, "CalScannerSetupDialog/useBaseCalFolder");
    m_recursive = new gw::CheckBox(this, tr("Scan &Sub Folders (Recursive)"));
    m_recursive->SetName(wxT("recursive"));
    m_recursive->SetValue(settings.recursive);
    m_recursive->SetToolTip(tr("Also scan the folders inside the folder"));
    help(m_recursive, "CalScannerSetupDialog/recursive");
    m_used = new gw::Label(this, wxString());
    m_used->SetName(wxT("usedFolderLabel"));
    help(m_used, "CalScannerSetupDialog/usedFolderLabel");
    auto* line = new wxStaticLine(this, wxID_ANY);
    line->SetName(wxT("staticLine"));
    auto* ok = gw::createOkButton(this);
    ok->SetName(wxT("okButton"));
    ok->SetToolTip(tr("Keep these settings"));
    help(ok, "CalScannerSetupDialog/okButton");
    auto* cancel = gw::createCancelButton(this);
    cancel->SetName(wxT("cancelButton"));
    cancel->SetToolTip(tr("Close without changing the settings"));
    help(cancel, "CalScannerSetupDialog/cancelButton");
    SetEscapeId(wxID_CANCEL);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(cancel, 0, wxALL, 5);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(label, 0, wxLEFT | wxRIGHT | wxTOP, 5);
    column->Add(m_folder, 0, wxEXPAND | wxALL, 5);
    column->Add(m_useBase, 0, wxALL, 5);
    column->Add(m_recursive, 0, wxALL, 5);
    column->Add(m_used, 0, wxEXPAND | wxALL, 5);
    column->Add(line, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    column->Add(buttons, 0, wxEXPAND);
    SetSizer(column);
    const wxSize size = gw::scaleSize(this, 500, 100);
    const wxSize least = column->GetMinSize();
    SetSize(std::max(size.x, least.x), std::max(size.y, least.y));
    CentreOnParent();

    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { accept(); });
    m_useBase->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { updateUsedFolder(); });
    if (m_folder->textField())
        m_folder->textField()->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
            event.Skip();
            updateUsedFolder();
        });
    m_connections.push_back(m_folder->pathChanged.connect([this](String) { updateUsedFolder(); }, this));
    updateUsedFolder();
}

String CalScannerSetupDialog::folderText() const {
    return m_folder->textField() ? m_folder->textField()->text() : m_folder->path();
}

void CalScannerSetupDialog::updateUsedFolder() {
    const bool useBase = m_useBase->GetValue();
    m_folder->Enable(!useBase);
    const String text = folderText();
    String shown = useBase ? baseCalFolder() : text.empty() ? tr("Invalid Folder Selected") : text;
    m_used->SetLabel(wxString(shown));
}

void CalScannerSetupDialog::accept() {
    CalScannerSettings& settings = CalScannerSettings::instance();
    settings.folder = folderText();
    settings.useBaseCalFolder = m_useBase->GetValue();
    settings.recursive = m_recursive->GetValue();
    settings.save(CalScannerSettings::filePath());
    endDialog(wxID_OK);
}

}  // namespace vorncom
