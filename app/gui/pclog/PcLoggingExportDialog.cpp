/*
 * Lets the user pick a PC log, choose an output file and a rate per channel, and run the export
 * with a progress window. The export dialog fills one row window per channel and hands clicks and
 * rate changes to m_rows, which works through the dialog's own source and target overrides. Row
 * windows, m_rows and m_settings.channels share one index, so they must be rebuilt together. On OK
 * the choices pass through m_rows into m_settings, and start() gives a copy of these to a progress
 * dialog that outlives the export dialog. That dialog owns the exporter, polls it on a timer and
 * may open the finished file.
 */
#include "app/gui/pclog/PcLoggingExportDialog.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/pclog/PcLogExportChannels.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Files.h"
#include "framework/core/FsPath.h"
#include "framework/core/Paths.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/DataBoundComboBox.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AnimTimer.h"
#include "framework/gui/shell/EventProxy.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/ScrolledWindow.h"
#include "logdata/formats/LogFileTypes.h"

#include <wx/app.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>

namespace vorn {

namespace gw = gui::wx;

namespace {

// Holds a folder, despite its name: chooseLogFile stores the directory of the chosen log here, and
// the export dialog reads it back as a starting folder.
constexpr char kLastLog[] = "last_log";
constexpr char kOpenInLogger[] = "logging_open_in_logger";
constexpr char kOpenInApp[] = "logging_open_in_app";

// Null when there is no application object or no top window; dialogs made with it then have no
// parent.
wxWindow* exportParent() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }

// Without a settings store the fallback is returned, so callers need no null check of their own.
Variant setting(const char* key, const Variant& fallback) {
    ISettings* settings = appSettings();
    return settings ? settings->value(String(key), fallback) : fallback;
}

// False when there is no settings store or it refuses the value; the callers here ignore the
// result, since losing a remembered choice does no harm to the export.
bool storeSetting(const char* key, const Variant& value) {
    ISettings* settings = appSettings();
    return settings && settings->setValue(String(key), value);
}

void help(const char* topic, wxWindow* window) { AssignHelpId(HelpIds::instance().ensure(topic), window); }

// A static inside the function is built on first use, so the opener can be set or read without
// depending on the order in which globals are initialised.
std::function<void(const String&)>& playbackOpener() {
    static std::function<void(const String&)> opener;
    return opener;
}

// Guarded, because the progress dialog destroys itself on close and a plain pointer would then
// dangle.
GuardedPtr<PCLoggingExportProgressDialog>& lastProgress() {
    static GuardedPtr<PCLoggingExportProgressDialog> dialog;
    return dialog;
}

}  // namespace

// Replaces an earlier opener; passing an empty function turns log playback off again, as
// openExportedLog tests it before the call.
void setPcLogPlaybackOpener(std::function<void(const String& path)> opener) { playbackOpener() = std::move(opener); }

void openExportedLog(OpenLogIn where, const String& path) {
    if (where == OpenLogIn::Nowhere) return;
    if (where == OpenLogIn::LogPlayback) {
        if (playbackOpener()) playbackOpener()(path);
        return;
    }
    // The finder returns the program and any leading arguments as separate strings; an empty
    // result means there is nothing to launch, and the call ends silently.
    std::vector<String> args = findPcLogProgram(where);
    if (args.empty()) return;
    args.push_back(path);
    // An argument vector, never a command line through a shell; the
    // program and the log as the system names them.
    std::vector<std::string> owned;
    for (const String& a : args) owned.push_back(toNativePath(a));
    // Pointers are taken only once owned is complete: a push_back that reallocates would move the
    // strings and leave earlier c_str() results dangling.
    std::vector<const char*> argv;
    for (const std::string& a : owned) argv.push_back(a.c_str());
    // wxExecute finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    // Asynchronous, so the GUI does not wait for the program to exit. The result is not examined,
    // so a failed launch goes unreported here.
    wxExecute(argv.data(), wxEXEC_ASYNC);
}

// ---- one row ----

PCLoggingExportChannel::PCLoggingExportChannel(wxWindow* panel, const PCLoggingExportChannelSettings& entry)
    : gw::Panel(panel, "PCLoggingExportChannel", wxTAB_TRAVERSAL),
      m_description(entry.description),
      m_channelName(entry.name),
      m_initialRate(entry.rateIndex) {
    m_name = new gw::Label(this, m_description);
    m_rateLabel = new gw::Label(this, tr("Rate"));
    m_rate = new gw::ComboBox(this, wxCB_READONLY);
    // Entries follow the order of kPcLogExportPeriodsMs, so a selection index is directly a rate
    // index.
    for (int i = 0; i < int(kPcLogExportPeriodsMs.size()); ++i) m_rate->Append(pcLogExportRateText(i));
    // The default goes in first because setRateIndex ignores an index outside the table; a bad
    // initial rate thus leaves the default selected instead of an empty box.
    m_rate->SetSelection(kPcLogExportDefaultRate);
    setRateIndex(m_initialRate);
    help("PCLoggingExportChannel/name", m_name);
    help("PCLoggingExportChannel/rateLabel", m_rateLabel);
    help("PCLoggingExportChannel/rateSelect", m_rate);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddSpacer(5);
    row->Add(m_name, 1, wxALIGN_CENTRE_VERTICAL | wxTOP | wxBOTTOM, 5);
    row->Add(m_rateLabel, 0, wxALIGN_CENTRE_VERTICAL | wxTOP | wxBOTTOM, 5);
    row->Add(m_rate, 0, wxALIGN_CENTRE_VERTICAL | wxTOP | wxBOTTOM, 5);
    const int width = gw::scaleSize(this, 100, 0).GetWidth();
    m_rate->SetMinSize(wxSize(width, m_rate->GetBestSize().GetHeight()));
    m_rate->SetSize(wxSize(width, m_rate->GetSize().GetHeight()));
    SetSizer(row);
    // Sized at once, before any sizer lays the row out, because fillFromLog reads the row's height
    // right after creating it to work out the scroll step.
    SetSize(wxSize(panel->GetClientSize().GetWidth(), GetBestSize().GetHeight()));

    // Mouse events do not travel from a child window to its parent, so the labels need their own
    // bindings for a press on them to count as a press on the row.
    for (wxWindow* w : {static_cast<wxWindow*>(this), static_cast<wxWindow*>(m_name), static_cast<wxWindow*>(m_rateLabel)})
        w->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { onLeftDown(e, false); });
    m_rate->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { onLeftDown(e, true); });
    m_rate->indexChanged.connect(
        [this](int index) {
            // Only a choice by the user is passed on: changes made by setRateIndex are muted, and
            // -1 means no selection.
            if (!m_settingRate && index >= 0) rateChanged(this, index);
        },
        this);
    setSelected(false);
}

// Skip() comes before the signal so that normal handling goes on by default, while a listener can
// still stop it with Skip(false), as onRowClicked does.
void PCLoggingExportChannel::onLeftDown(wxMouseEvent& event, bool fromRateBox) {
    event.Skip();
    clicked(this, event, fromRateBox);
}

int PCLoggingExportChannel::rateIndex() const {
    const int index = m_rate->currentIndex();
    return index < 0 ? kPcLogExportDefaultRate : index;
}

// An index outside the table is ignored and the box keeps its selection. The flag mutes
// rateChanged during the change; without it, copying a rate to other selected rows could lead back
// into onRowRateChanged for each of them.
void PCLoggingExportChannel::setRateIndex(int index) {
    if (index < 0 || index >= int(kPcLogExportPeriodsMs.size())) return;
    m_settingRate = true;
    m_rate->SetSelection(index);
    m_settingRate = false;
}

// Purely visual: which rows are selected is decided in m_rows and copied here by showSelection.
// The rate box keeps its own colours.
void PCLoggingExportChannel::setSelected(bool selected) {
    m_selected = selected;
    const wxColour back = wxSystemSettings::GetColour(selected ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_BTNFACE);
    const wxColour text = wxSystemSettings::GetColour(selected ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_BTNTEXT);
    for (wxWindow* w : {static_cast<wxWindow*>(this), static_cast<wxWindow*>(m_name), static_cast<wxWindow*>(m_rateLabel)}) {
        w->SetBackgroundColour(back);
        w->SetForegroundColour(text);
    }
    Refresh();
}

// ---- the export dialog ----

String PCLoggingExportDialog::chooseLogFile() {
    String folder = setting(kLastLog, Variant(String())).toString();
    // The remembered folder may have been deleted or never set; the dialog then starts in Logs
    // under the application folder.
    if (folder.empty() || !isDirectory(folder)) folder = joinPath(appFolder(4, false), String("Logs"));
    gw::FileDialog dialog(exportParent(), tr("Select PC Log File"), folder, String(),
                          tr("Variable Rate Log Files (*.ZolPcLog)|*.ZolPcLog"), wxFD_OPEN | wxFD_FILE_MUST_EXIST,
                          "filedlg");
    gw::FileDialogChoice choice;
    // Cancelling returns before the store below, so the remembered folder changes only with a real
    // choice.
    if (gw::chooseInFileDialog(dialog, choice) != wxID_OK || choice.paths.empty()) return String();
    storeSetting(kLastLog, Variant(choice.directory));
    return choice.paths.front();
}

// The dialog destroys itself on close, so the caller must not delete it or keep the plain pointer
// beyond that.
PCLoggingExportDialog* PCLoggingExportDialog::showFor(const String& logPath) {
    auto* dialog = new PCLoggingExportDialog(exportParent(), logPath);
    dialog->Show();
    return dialog;
}

void PCLoggingExportDialog::exportPcLogCommand() {
    const String path = chooseLogFile();
    if (!path.empty()) showFor(path);
}

PCLoggingExportProgressDialog* PCLoggingExportDialog::lastProgressDialog() { return lastProgress().get(); }

// Given without a dot, as the callers add what they need: "stf" becomes the pattern "*.stf".
String PCLoggingExportDialog::outputExtension() const {
    const yev::LogKind kind = yev::stfLogKind();
    return kind.extension.empty() ? String("stf") : kind.extension;
}

PCLoggingExportDialog::PCLoggingExportDialog(wxWindow* parent, const String& logPath)
    : gw::Dialog(parent, tr("Export PC Log - %1").arg(String(wxTheApp ? wxTheApp->GetAppDisplayName() : wxString())),
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    SetName("PCLoggingExportDialog");
    setDestroyOnClose(true);
    const String lastLog = setting(kLastLog, Variant(String())).toString();

    auto* outputSection = new gw::DivBoxSizer(this, tr("Output File"));
    m_output = new gw::FileBrowseEdit(this, "...");
    m_output->setMessage(tr("Select file name of exported log"));
    m_output->setDialogStyle(wxFD_SAVE);
    const String filter = yev::stfLogFilter();
    m_output->setWildcard(filter.empty() ? tr("Log Files (*.stf)|*.stf") : filter);
    m_output->setFilterPattern(String("*.") + outputExtension());
    m_output->setDirectory(lastLog);
    outputSection->Add(m_output, 1, wxEXPAND);

    auto* channelsSection = new gw::DivBoxSizer(this, tr("Channels"));
    m_panel = new gw::ScrolledWindow(this, wxVSCROLL | wxHSCROLL | wxBORDER_THEME, "panel");
    m_panel->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_APPWORKSPACE));
    // Keeps the scrollable area at the rows' minimum size when the panel is resized. There is no
    // sizer before the first fill or after a failed one, hence the test.
    m_panel->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        if (m_panel->GetSizer()) m_panel->SetVirtualSize(m_panel->GetSizer()->GetMinSize());
    });
    channelsSection->Add(m_panel, 1, wxEXPAND);

    m_openIn = new gw::CheckBox(this, tr("Open in: "));
    m_program = new gw::DataBoundComboBox<OpenLogIn>(this, wxCB_READONLY);
    m_program->SetMinSize(wxSize(gw::scaleSize(this, 80, 0).GetWidth(), -1));
    for (OpenLogIn v : usableOpenLogIn()) m_program->Append(openLogInName(v), v);
    // The stored program name may no longer be among the usable ones; the first entry is then
    // selected.
    if (!m_program->selectString(setting(kOpenInApp, Variant(String())).toString()) && m_program->GetCount() > 0)
        m_program->SetSelection(0);
    m_openIn->SetValue(setting(kOpenInLogger, Variant(false)).toBool());
    // With no usable program both controls are disabled. That state also tells onOk to open
    // nothing and the destructor to store nothing.
    if (m_program->GetCount() == 0) {
        m_openIn->Enable(false);
        m_program->Enable(false);
    }
    m_ok = new gw::Button(this, tr("&Ok"));
    m_cancel = new gw::Button(this, tr("&Cancel"), 0, wxID_CANCEL);

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->AddSpacer(5);
    main->Add(outputSection, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    main->AddSpacer(5);
    main->Add(channelsSection, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    main->AddSpacer(5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_openIn, 0, wxALIGN_CENTRE_VERTICAL);
    buttons->Add(m_program, 0, wxALIGN_CENTRE_VERTICAL);
    buttons->AddSpacer(5);
    buttons->AddStretchSpacer(1);
    buttons->Add(m_ok);
    buttons->AddSpacer(5);
    buttons->Add(m_cancel);
    main->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    main->AddSpacer(5);
    SetSizerAndFit(main);
    SetSize(gw::scaleSize(this, 320, 480));
    Centre(wxBOTH);

    help("PCLoggingExportDialog/outputFile", m_output);
    help("PCLoggingExportDialog/channels", m_panel);
    help("PCLoggingExportDialog/openInCheck", m_openIn);
    help("PCLoggingExportDialog/openInSelect", m_program);
    help("PCLoggingExportDialog/okButton", m_ok);
    help("PCLoggingExportDialog/cancelButton", m_cancel);

    // Must follow the creation of m_output and m_panel, which it fills. If the log cannot be
    // opened the error box appears from within the constructor, and the dialog still exists with
    // an empty channel list.
    fillFromLog(logPath);
    m_ok->clicked.connect([this] { onOk(); }, this);
}

// Runs on Cancel as well as OK, so the "open in" choice is remembered either way. The child
// controls still exist here, since the base class destroys them later. Disabled controls mean no
// program was available, and storing then would overwrite the remembered name with an empty one.
PCLoggingExportDialog::~PCLoggingExportDialog() {
    if (!m_openIn->IsEnabled()) return;
    storeSetting(kOpenInLogger, Variant(m_openIn->GetValue()));
    storeSetting(kOpenInApp, Variant(m_program->getValueString()));
}

// Reached through m_rows.openLog. The old channels go first so that a failed load cannot leave
// those of another log behind.
bool PCLoggingExportDialog::open(const String& path) {
    m_settings.logPath = path;
    m_settings.channels.clear();
    return m_settings.loadChannels();
}

std::vector<String> PCLoggingExportDialog::channelNames() const {
    std::vector<String> names;
    for (const PCLoggingExportChannelSettings& c : m_settings.channels) names.push_back(c.description);
    return names;
}

// Can be called again for another log: the old rows and their sizer are dropped first. When
// opening fails, the list stays empty while the output name and m_logFolder keep their former
// values.
void PCLoggingExportDialog::fillFromLog(const String& logPath) {
    for (PCLoggingExportChannel* row : m_rowWindows) row->Destroy();
    m_rowWindows.clear();
    m_panel->SetSizer(nullptr);
    if (!m_rows.openLog(*this, logPath)) {
        m_settings.channels.clear();
        appErrorBox(pcLogOpenFailedText(logPath), wxOK | wxICON_ERROR, this);
        return;
    }
    m_output->setPath(proposedPcLogOutputName(logPath, outputExtension()));
    m_logFolder = parentPath(logPath);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    int rowHeight = 0;
    for (std::size_t i = 0; i < m_settings.channels.size(); ++i) {
        // The model starts with the same rate that the row window is about to show.
        m_rows.rows()[i].rateChoice = m_settings.channels[i].rateIndex;
        auto* row = new PCLoggingExportChannel(m_panel, m_settings.channels[i]);
        if (i) sizer->AddSpacer(1);
        sizer->Add(row, 0, wxEXPAND);
        row->clicked.connect(
            [this](PCLoggingExportChannel* r, wxMouseEvent& e, bool fromRateBox) { onRowClicked(r, e, fromRateBox); },
            this);
        row->rateChanged.connect([this](PCLoggingExportChannel* r, int index) { onRowRateChanged(r, index); }, this);
        m_rowWindows.push_back(row);
        rowHeight = std::max(rowHeight, row->GetSize().GetHeight());
    }
    m_panel->SetSizer(sizer);
    // One vertical scroll step is a row plus its one-pixel gap: with rows 25 pixels high the step
    // is 26, so scrolling stops at row edges.
    m_panel->SetScrollRate(1, rowHeight + 1);
    m_panel->SetVirtualSize(sizer->GetMinSize());
    m_panel->Layout();
}

// Gives the index shared with m_rows and m_settings.channels, or -1 for a window that is not in
// the current list.
int PCLoggingExportDialog::rowIndex(const PCLoggingExportChannel* row) const {
    for (std::size_t i = 0; i < m_rowWindows.size(); ++i)
        if (m_rowWindows[i] == row) return int(i);
    return -1;
}

// Only rows whose state differs are touched, which spares the others a recolour and repaint.
void PCLoggingExportDialog::showSelection() {
    for (std::size_t i = 0; i < m_rowWindows.size(); ++i)
        if (m_rowWindows[i]->isSelected() != m_rows.rows()[i].selected) m_rowWindows[i]->setSelected(m_rows.rows()[i].selected);
}

// m_rows decides what a plain, Ctrl or Shift click selects. When it consumes the click,
// Skip(false) cancels the earlier Skip(), so the control under the mouse does not act on the press
// as well.
void PCLoggingExportDialog::onRowClicked(PCLoggingExportChannel* row, wxMouseEvent& event, bool fromRateBox) {
    const int i = rowIndex(row);
    if (i < 0) return;
    const bool consumed = m_rows.click(i, event.ControlDown(), event.ShiftDown(), fromRateBox);
    showSelection();
    if (consumed) {
        m_panel->SetFocus();
        event.Skip(false);
    }
}

// The changed row's rate is recorded before m_rows is told, then the other selected boxes are
// brought into line with the model. With rows 1 and 3 selected and row 3 changed, only row 1's box
// is set here.
void PCLoggingExportDialog::onRowRateChanged(PCLoggingExportChannel* row, int index) {
    const int i = rowIndex(row);
    if (i < 0) return;
    m_rows.rows()[size_t(i)].rateChoice = index;
    m_rows.rateChanged(i, index);
    for (std::size_t k = 0; k < m_rowWindows.size(); ++k)
        if (int(k) != i && m_rows.rows()[k].selected) m_rowWindows[k]->setRateIndex(m_rows.rows()[k].rateChoice);
}

void PCLoggingExportDialog::onOk() {
    const String name = m_output->textField()->text();
    // Takes the rates from the boxes once more, so what is exported is what the user sees.
    for (std::size_t i = 0; i < m_rowWindows.size(); ++i) m_rows.rows()[i].rateChoice = m_rowWindows[i]->rateIndex();
    const bool openIn = m_openIn->IsEnabled() && m_openIn->GetValue() && m_program->currentIndex() >= 0;
    String error;
    // Watches the dialog across startExport, so that Close is not called on a dialog destroyed in
    // the meantime.
    GuardedPtr<PCLoggingExportDialog> self(this);
    // A typed name leaves the edit without a folder of its own; it then
    // lands beside the log whose output was proposed there.
    const String folder = m_output->directory().empty() ? m_logFolder : m_output->directory();
    // A program value of 0 means none, which setOpenIn turns into Nowhere. On failure the message
    // is shown and the dialog stays open, so the user can correct the input.
    if (!m_rows.startExport(*this, name, folder, setting(kLastLog, Variant(String())).toString(),
                            openIn ? int(m_program->value()) : 0, error)) {
        appMessageBox(error, wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    if (self) Close(true);
}

void PCLoggingExportDialog::setOutputPath(const String& path) { m_settings.outputPath = path; }

// Zero and negative numbers mean Nowhere; a positive one is cast unchecked, so it must be a valid
// OpenLogIn value.
void PCLoggingExportDialog::setOpenIn(int application) {
    m_settings.openIn = application > 0 ? OpenLogIn(application) : OpenLogIn::Nowhere;
}

// An unknown channel is ignored, but the rate is stored without a range check.
void PCLoggingExportDialog::setChannelRate(int channel, int rate) {
    if (channel >= 0 && channel < int(m_settings.channels.size())) m_settings.channels[size_t(channel)].rateIndex = rate;
}

void PCLoggingExportDialog::start() {
    wxBusyCursor busy;
    // The parent is the application's top window, not this dialog: onOk closes this dialog right
    // after the start, and a child would be destroyed with it. The settings are copied for the
    // same reason.
    auto* progress = new PCLoggingExportProgressDialog(exportParent(), m_settings);
    lastProgress() = progress;
    progress->Show();
    progress->start();
}

// ---- the progress dialog ----

PCLoggingExportProgressDialog::PCLoggingExportProgressDialog(wxWindow* parent, const PCLoggingExportSettings& settings)
    : gw::ProgressDialog(parent, tr("PC Logging Export"), 0, wxID_ANY, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_settings(settings) {
    SetName("PCLoggingExportProgressDialog");
    setDestroyOnClose(true);
    message()->SetLabel(tr("Exporting log..."));
}

// Order matters: both signals are cut first so no handler runs on a dialog being torn down, then
// the export thread is joined before the exporter it uses is freed.
PCLoggingExportProgressDialog::~PCLoggingExportProgressDialog() {
    m_tick.disconnect();
    m_finished.disconnect();
    if (m_exporter) m_exporter->stopAndJoin();
    m_exporter.reset();
}

// One export per dialog: m_exporter stays set after the run, so a second call does nothing.
void PCLoggingExportProgressDialog::start() {
    if (m_exporter) return;
    m_exporter = std::make_unique<PCLoggingExporter>(m_settings);
    // Connected before the exporter starts, so that even a very short export cannot finish
    // unnoticed.
    m_finished = m_exporter->finished.connect([this] { onFinished(); }, this);
    m_exporter->start();
    m_timer = gw::AnimTimer::instance();
    // Without a timer the bar does not move, but the outcome is still reported through the
    // finished signal.
    if (m_timer) m_tick = m_timer->tick.connect([this] { onTick(); }, this);
}

// Progress is polled here instead of being pushed by the exporter; a tick after the end is ignored
// so it cannot disturb the final display.
void PCLoggingExportProgressDialog::onTick() {
    if (m_exporter && !isFinished()) setProgress(m_exporter->progress());
}

void PCLoggingExportProgressDialog::onFinished() {
    m_tick.disconnect();
    const bool ok = m_exporter && m_exporter->succeeded();
    if (ok) {
        message()->SetLabel(tr("Exported successfully."));
        setDetail(String());
        openExportedLog(m_settings.openIn, m_settings.outputPath);
    } else {
        message()->SetLabel(tr("Exported failed."));
        setDetail(m_exporter ? m_exporter->errorText() : String());
    }
    finish();
    Layout();
    // Closes by itself only after a success that was to be opened somewhere. Otherwise the window
    // stays, so the user can read the success message or the error text.
    if (ok && m_settings.openIn != OpenLogIn::Nowhere) Close(true);
}

// Only asks the exporter to stop and does not wait, which keeps the GUI responsive; the join
// happens in the destructor.
void PCLoggingExportProgressDialog::abort() {
    if (m_exporter) m_exporter->requestStop();
    gw::ProgressDialog::abort();
}

}  // namespace vorn
