/*
 * Takes an ECU's internal log from download to saved file. start() runs a transaction that fetches
 * the raw data, startProcessing() has a worker thread turn it into a temporary processed file, and
 * onSave() moves that file to its target, or rewrites it there when the notes were edited. Run
 * state sits in m_state, and its flags dataAvailable and saved decide what the buttons do and what
 * closing asks. Reports from the comms side are posted to the GUI thread, and a timer tick paints
 * the progress they leave behind. Prompts run their own event loop, in which the dialog can be
 * destroyed, so a guarded pointer is tested after them before members are touched.
 */
#include "app/gui/intlog/LogDownloadDialog.h"

#include "app/base/core/AppConstants.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/TemporaryFiles.h"
#include "app/base/install/InstalledEcus.h"
#include "app/base/intlog/FakeDownloadLogTransaction.h"
#include "app/base/intlog/LogNotesDocument.h"
#include "app/base/intlog/LogNotesRewrite.h"
#include "app/base/pclog/LogFileNameFormatter.h"
#include "app/base/pclog/PcLogStfExport.h"
#include "app/base/session/IspHooks.h"
#include "app/gui/intlog/LogDownloadEraseDialog.h"
#include "app/gui/intlog/LogNotesIdentity.h"
#include "app/gui/intlog/TransferRateSwitchDialog.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/pclog/LogFileNameFormatDialog.h"
#include "app/gui/pclog/PcLoggingExportDialog.h"
#include "ecu/definition/Vyn.h"
#include "ecu/operations/EcuValueOps.h"
#include "ecu/operations/internal_log/ProcessLogThread.h"
#include "ecu/session/Ecu.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Paths.h"
#include "framework/core/Settings.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/DirBrowseEdit.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/AnimTimer.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/TaskDialog.h"
#include "logdata/formats/LogFileTypes.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/log.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/utils.h>

#include <chrono>
#include <cstring>
#include <ctime>

namespace gw = vorn::gui::wx;
using vorn::OpenLogIn;
using vorn::String;
using vorn::tr;

namespace {

// Holds a folder: onFilePicked() stores the picker's directory here, and the constructor starts
// both the file picker and the auto naming folder from it.
constexpr char kLastLog[] = "last_log";
constexpr char kAutoFileName[] = "log_wizard_auto_filename";
constexpr char kAutoFileNameFormat[] = "LogDownloadDialog/auto_filename_format";
constexpr char kOpenInApp[] = "log_wizard_open_in_app";
// Both prompts in onCancel() use these two ids. With a log waiting to be saved they mean save and
// discard; during a download they mean process the partial data and abort.
constexpr int kSaveLogFileId = 5103;
constexpr int kDiscardLogFileId = 5104;
constexpr int kRetryId = 5116;
constexpr int kExploreId = 5000;

// The function-local static is built on first use, so a maker can be set at any point of start-up.
// It starts out empty, which leaves the choice of transaction to start().
LogDownloadTransactionMaker& transactionMaker() {
    static LogDownloadTransactionMaker maker;
    return maker;
}

// Gives the fallback both when the key has no value and when the application has no settings
// object, so callers need no check of their own.
vorn::Variant setting(const char* key, const vorn::Variant& fallback) {
    vorn::ISettings* settings = vorn::appSettings();
    return settings ? settings->value(String(key), fallback) : fallback;
}

void storeSetting(const char* key, const vorn::Variant& value) {
    if (vorn::ISettings* settings = vorn::appSettings()) settings->setValue(String(key), value);
}

// storeSetting() hands values to the settings object; this is the step that has them saved, and it
// is skipped when nothing was modified.
void saveSettings() {
    if (vorn::Settings* settings = gw::appSettingsObject()) settings->saveIfModified();
}

String downloadAppName() { return String(wxTheApp ? wxTheApp->GetAppDisplayName() : wxString()); }

// Creates the folder on first use, so the file picker has a place to start in when no earlier
// folder is remembered.
String logsFolder() {
    const String folder = vorn::joinPath(vorn::appFolder(1, true), String("Logs"));
    if (!vorn::directoryExists(folder)) vorn::createDirectories(folder);
    return folder;
}

// Translates the label and note itself, so callers pass the untranslated text. A null icon or note
// leaves that part of the button unset.
gw::TaskDialogButton command(int id, const char* label, const char* icon, const char* note) {
    gw::TaskDialogButton b;
    b.id = id;
    b.label = tr(label);
    if (icon) b.icon = gw::findThemedPng(icon);
    if (note) b.note = tr(note);
    return b;
}

gw::TaskDialogButton footerCancel() { return command(wxID_CANCEL, "&Cancel", nullptr, nullptr); }

// Runs the task dialog modally and returns the id of the button that ended it. Callers compare
// with the command ids they passed in and treat other results as a cancel. The parent may be gone
// when this returns, so they hold a guarded pointer across the call.
int askTask(wxWindow* parent, const String& title, const String& instruction, const String& content, const char* icon,
            std::vector<gw::TaskDialogButton> commands, std::vector<gw::TaskDialogButton> footer) {
    gw::TaskDialogParams params;
    params.title = title;
    params.icon = gw::findThemedPng(icon);
    params.mainInstruction = instruction;
    params.content = content;
    params.contentAutoWrap = true;
    params.commandButtons = std::move(commands);
    params.footerButtons = std::move(footer);
    gw::TaskDialog dialog(parent, params);
    return dialog.ShowModal();
}

// An option without a program of its own, None included, maps to Nowhere.
OpenLogIn programOf(qvcore::LogDownloadOpenOption option) {
    switch (option) {
    case qvcore::LogDownloadOpenOption::LegacyLogger: return OpenLogIn::Marv99;
    case qvcore::LogDownloadOpenOption::Yev: return OpenLogIn::Yev;
    case qvcore::LogDownloadOpenOption::YevPro: return OpenLogIn::YevPro;
    case qvcore::LogDownloadOpenOption::LogPlayback: return OpenLogIn::LogPlayback;
    default: return OpenLogIn::Nowhere;
    }
}

// A program counts as installed when its lookup gives a non-empty result. The selector is built
// from these flags.
qvcore::InstalledLogPrograms installedPrograms() {
    qvcore::InstalledLogPrograms installed;
    installed.legacyLogger = !vorn::findPcLogProgram(OpenLogIn::Marv99).empty();
    installed.yev = !vorn::findPcLogProgram(OpenLogIn::Yev).empty();
    installed.yevPro = !vorn::findPcLogProgram(OpenLogIn::YevPro).empty();
    return installed;
}

String systemErrorText(uint32_t code) { return String(wxSysErrorMsgStr(static_cast<unsigned long>(code))); }

}  // namespace

LogDownloadState::LogDownloadState() = default;
LogDownloadState::~LogDownloadState() = default;

// Takes effect at the next start(); a transaction already running is left alone. Setting a maker
// also switches off the shortcut that onDownloadFinished() takes in a help generation run.
void setLogDownloadTransactionMaker(LogDownloadTransactionMaker maker) { transactionMaker() = std::move(maker); }

// ---- construction ----

LogDownloadDialog::LogDownloadDialog(wxWindow* parent, EcuMediator& mediator)
    : gw::Dialog(parent, tr("Log Download"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, wxID_ANY, "LogDownloadDialog"),
      m_mediator(mediator),
      m_state(std::make_unique<LogDownloadState>()) {
    SetName("LogDownloadDialog");
    const int gap = gw::defaultSpacing();

    m_headerImage = new wxStaticBitmap(this, wxID_ANY, gw::bitmapOfResource(String("icon_big_download_png")));
    m_headerIcon = String("icon_big_download_png");
    m_mainLabel = new gw::Label(this, tr("Downloading Log..."));
    m_mainLabel->SetName("LogDownloadDialog/mainLabel");
    m_mainLabel->SetFont(m_mainLabel->GetFont().Bold());
    m_mainLabel->setAutoWrap(true);

    m_messages = new gw::ModelGridAuto(this, 0);
    m_messages->SetName("LogDownloadDialog/messages");
    m_messages->setModel(&m_state->messages);

    m_status = new gw::Label(this, tr("Preparing..."));
    m_status->SetName("LogDownloadDialog/status");
    m_status2 = new gw::Label(this, String());
    m_status2->SetName("LogDownloadDialog/status2");
    m_progressBar = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL,
                                wxDefaultValidator, "LogDownloadDialog/progressBar");

    m_saveAsLabel = new gw::Label(this, tr("Save Log As"));
    m_saveAsLabel->SetName("LogDownloadDialog/saveLogAsLabel");
    m_saveAsLabel->SetFont(m_saveAsLabel->GetFont().Bold());
    m_filePicker = new gw::FileBrowseEdit(this, "...");
    m_filePicker->SetName("LogDownloadDialog/filePicker");
    m_filePicker->setMessage(tr("Save log file"));
    // With no remembered folder the Logs folder is used, and created if need be. The same value
    // fills the auto naming folder further down.
    String lastLog = setting(kLastLog, vorn::Variant(String())).toString();
    if (lastLog.empty()) lastLog = logsFolder();
    m_filePicker->setDirectory(lastLog);
    const String filter = yev::stfLogFilter();
    m_filePicker->setWildcard(filter.empty() ? tr("Log Files (*.stf)|*.stf") : filter);
    m_filePicker->setFilterPattern(String("*.") + logFileExtension());
    // The browse dialog asks about overwriting by itself. onFilePicked() relies on this when it
    // marks an existing file as confirmed, so the two have to change together.
    m_filePicker->setDialogStyle(wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    m_filePicker->SetToolTip(tr("The file the log is saved as"));

    m_autoFilename = new wxCheckBox(this, wxID_ANY, tr("Auto File Naming"), wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "LogDownloadDialog/autoFilename");
    m_autoFilename->SetValue(setting(kAutoFileName, vorn::Variant(false)).toBool());
    m_autoFilename->SetToolTip(tr("Name the log from the folder and the format below"));
    m_folderLabel = new gw::Label(this, tr("Folder"));
    m_folderLabel->SetName("LogDownloadDialog/folderLabel");
    m_folder = new gw::DirBrowseEdit(this, "...");
    m_folder->SetName("LogDownloadDialog/autoDirPicker");
    m_folder->setPrompt(tr("Select a base folder in which Internal Logging subfolders will be created."));
    m_folder->textField()->setText(lastLog);
    m_folder->SetToolTip(tr("The folder automatically named logs go to"));
    m_formatLabel = new gw::Label(this, tr("Format"));
    m_formatLabel->SetName("LogDownloadDialog/formatLabel");
    auto* formatBox =
        new gw::ButtonEdit(this, setting(kAutoFileNameFormat, vorn::Variant(String("%datetime%"))).toString(), "...");
    m_format = formatBox->textField();
    m_format->SetName("LogDownloadDialog/autoFilenameFormat");
    m_formatButton = formatBox->button();
    m_formatButton->SetName("LogDownloadDialog/autoFilenameFormatButton");
    m_formatButton->SetToolTip(tr("Build the file name format"));

    m_notesLabel = new gw::Label(this, tr("Log File Notes"));
    m_notesLabel->SetFont(m_notesLabel->GetFont().Bold());
    m_notes = new gw::RichTextEdit(this, wxString(), wxRE_MULTILINE | wxBORDER_THEME, "LogDownloadDialog/notesEdit");

    m_openInLabel = new gw::Label(this, tr("Open log in: "));
    m_openInLabel->SetName("LogDownloadDialog/openInLabel");
    m_openIn = new qvcore::LogOpenOptionSelector(this, installedPrograms(),
                                                 setting(kOpenInApp, vorn::Variant(String())).toString());
    m_openIn->SetName("LogDownloadDialog/openInSelect");
    m_openIn->SetToolTip(tr("Where the saved log is opened"));
    // With no entries there is nothing to choose. openLogAfterSave() copes with that case by
    // testing for a negative index.
    if (m_openIn->GetCount() == 0) {
        m_openInLabel->Enable(false);
        m_openIn->Enable(false);
    }

    m_save = new gw::Button(this, gw::findThemedPng("saveas.png"), tr("Save && Open"));
    m_save->SetName("LogDownloadDialog/saveButton");
    m_save->SetToolTip(tr("Save the downloaded log"));
    // Save stays off until finishRun() has set dataAvailable and the picker holds a path;
    // updateControlStates() checks both.
    m_save->Enable(false);
    m_cancel = gw::createCancelButton(this);
    m_cancel->SetName("LogDownloadDialog/cancelButton");
    m_cancel->SetToolTip(tr("Stop or leave the download"));
    m_done = gw::createOkButton(this);
    m_done->SetName("LogDownloadDialog/doneButton");
    m_done->SetToolTip(tr("Open the saved log"));
    // Done takes the place of Save once the log is stored: afterSaved() hides one button and shows
    // the other.
    m_done->Show(false);

    // The message list and the notes have proportion 1 in the vertical direction and share the
    // spare height; the other rows keep the height they need.
    gw::BoxSpec layout(gap);
    layout << gw::SizerItemSpec(gw::BoxSpec(gap) << gw::SizerItemSpec(m_headerImage.get()).proportion(0).flags(wxALIGN_CENTRE_VERTICAL)
                                << gw::SizerItemSpec(m_mainLabel.get()).proportion(1).flags(wxALIGN_CENTRE_VERTICAL))
                  .proportion(0)
           << gw::SizerItemSpec(new wxStaticLine(this)).proportion(0)
           << gw::SizerItemSpec(m_messages.get()).proportion(1)
           << gw::SizerItemSpec(m_status.get()).proportion(0) << gw::SizerItemSpec(m_status2.get()).proportion(0)
           << gw::SizerItemSpec(m_progressBar.get()).proportion(0)
           << gw::SizerItemSpec(new wxStaticLine(this)).proportion(0)
           << gw::SizerItemSpec(m_saveAsLabel.get()).proportion(0)
           << gw::SizerItemSpec(m_filePicker.get()).proportion(0)
           << gw::SizerItemSpec(m_autoFilename.get()).proportion(0)
           << gw::SizerItemSpec(gw::BoxSpec(gap) << gw::SizerItemSpec(m_folderLabel.get()).proportion(0).flags(wxALIGN_CENTRE_VERTICAL)
                                << gw::SizerItemSpec(m_folder.get()).proportion(1))
                  .proportion(0)
           << gw::SizerItemSpec(gw::BoxSpec(gap) << gw::SizerItemSpec(m_formatLabel.get()).proportion(0).flags(wxALIGN_CENTRE_VERTICAL)
                                << gw::SizerItemSpec(formatBox).proportion(1))
                  .proportion(0)
           << gw::SizerItemSpec(m_notesLabel.get()).proportion(0)
           << gw::SizerItemSpec(m_notes.get()).proportion(1)
           << gw::SizerItemSpec(gw::BoxSpec(gap) << gw::SizerItemSpec(m_openInLabel.get()).proportion(0).flags(wxALIGN_CENTRE_VERTICAL)
                                << gw::SizerItemSpec(m_openIn.get()).proportion(1))
                  .proportion(0)
           << gw::SizerItemSpec(gw::BoxSpec(gap) << gw::SizerItemSpec::spacer(0, 1) << gw::SizerItemSpec(m_save.get()).proportion(0)
                                << gw::SizerItemSpec(m_done.get()).proportion(0)
                                << gw::SizerItemSpec(m_cancel.get()).proportion(0))
                  .proportion(0);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(layout.verticalSizer(gap), 1, wxEXPAND | wxALL, 2 * gap);
    SetSizer(outer);
    SetSize(gw::scaleSize(this, 400, 600));
    CentreOnParent();

    Bind(wxEVT_CLOSE_WINDOW, &LogDownloadDialog::onClose, this);
    m_save->clicked.connect([this] { onSave(); }, this);
    m_cancel->clicked.connect([this] { onCancel(); }, this);
    m_done->clicked.connect([this] { onDone(); }, this);
    m_openIn->valueChanged.connect([this](OpenOption) { updateButtonLabels(); }, this);
    m_autoFilename->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        storeSetting(kAutoFileName, vorn::Variant(m_autoFilename->GetValue()));
        onAutoFileNamingToggled();
    });
    m_folder->textField()->textChanged.connect([this](const String&) { updateAutoFileName(); }, this);
    m_format->textChanged.connect([this](const String&) { updateAutoFileName(); }, this);
    m_formatButton->clicked.connect([this] { editFileNameFormat(); }, this);
    // Only a path chosen in the browse dialog counts as a pick. Other path changes just refresh
    // the Save button; treating them as picks would switch auto naming off, which onFilePicked()
    // does.
    m_filePicker->pathChanged.connect(
        [this](const String&) {
            if (m_filePicker->chosenInDialog()) onFilePicked();
            updateControlStates();
        },
        this);
    // Progress is just stored here, as for the download and the processing thread;
    // refreshProgress() draws it on the next tick. All three phases share m_progress.
    m_state->moveProgress->connect([this](double fraction) { m_progress = fraction; }, this);
    m_state->moveFinished->connect([this](bool ok, uint32_t error) { onMoveFinished(ok, error); }, this);
    if (vorn::RefCountedGuardedPtr<gw::AnimTimer> timer = gw::AnimTimer::instance())
        m_tick = timer->tick.connect([this] { refreshProgress(); }, this);

    // Setting the check box with SetValue() raises no event, so the handler is called by hand to
    // bring the folder and format fields, and the automatic path, into line with the stored
    // setting.
    onAutoFileNamingToggled();
    updateButtonLabels();
    // The download begins once the dialog is up.
    vorn::postDelegate([self = vorn::GuardedPtr<LogDownloadDialog>(this)] {
        if (LogDownloadDialog* dialog = self.get()) dialog->start();
    });
}

// The order matters. The tick is cut first so that no refresh reaches a dialog being taken apart.
// The processing thread and the move go next, because both work with the processed file that the
// last step deletes. After a successful save processedFile is empty, so the saved log is not
// touched.
LogDownloadDialog::~LogDownloadDialog() {
    m_tick.disconnect();
    if (m_state->processThread) m_state->processThread.reset();
    // A move still running reports into this object: wait for it.
    cancel();
    m_state->move.reset();
    if (m_openIn) storeSetting(kOpenInApp, vorn::Variant(m_openIn->selectedText()));
    saveSettings();
    // An unsaved log is discarded with the window.
    if (!m_state->processedFile.empty() && vorn::fileExists(m_state->processedFile))
        vorn::deleteFile(m_state->processedFile);
}

// Gives the extension without its dot, "stf" when the log kind names none. Callers put "." or "*."
// in front.
String LogDownloadDialog::logFileExtension() {
    const yev::LogKind kind = yev::stfLogKind();
    return kind.extension.empty() ? String("stf") : kind.extension;
}

// The cast gives null for a transaction of another type, such as one from a custom maker, so
// callers test the result before they ask for a partial file or the log path.
vorncom::EcuDownloadLog* LogDownloadDialog::download() const {
    return dynamic_cast<vorncom::EcuDownloadLog*>(m_state->transaction.get());
}

String LogDownloadDialog::notesText() const { return m_notes ? String(m_notes->GetValue()) : String(); }

// ---- the run ----

void LogDownloadDialog::start() {
    // One run at a time: finishRun() drops the transaction, and until then a second start is
    // refused.
    if (m_state->transaction.isAlive()) {
        vorn::appErrorBox(tr("A transaction already appears to be in progress."), wxOK, this);
        return;
    }
    addMessage(tr("Starting download"), 0);
    m_state->resultCode = 1;
    m_state->processedFile.clear();

    String raw = rawLogFileName();
    // Without a definition the raw file still needs a place.
    if (raw.empty()) raw = vorn::joinPath(vorn::appFolder(1, true), String("intlograw.bin"));
    // A maker that has been set wins, even in a help generation run. Next comes the fake
    // transaction for help generation, and the real download is the default.
    vorn::RefCountedGuardedPtr<vorncom::EcuTransaction> transaction;
    if (transactionMaker())
        transaction = transactionMaker()(raw);
    else if (qvcore::isHelpGenerationRun())
        transaction = vorn::RefCountedGuardedPtr<vorncom::EcuTransaction>(new qvcore::FakeDownloadLogTransaction);
    else
        transaction = vorn::RefCountedGuardedPtr<vorncom::EcuTransaction>(new vorncom::EcuDownloadLog(raw));

    const vorn::GuardedPtr<LogDownloadDialog> self(this);
    if (auto* d = dynamic_cast<vorncom::EcuDownloadLog*>(transaction.get())) {
        // The name is worked out again when the transaction calls this, so a definition that
        // became known or changed after start() is taken into account. Without one, the path
        // passed at construction stands.
        d->setPrepareFile(
            [self](String& path) {
                if (LogDownloadDialog* dialog = self.get()) {
                    const String name = dialog->rawLogFileName();
                    if (!name.empty()) path = name;
                }
            },
            this);
        // With the dialog gone nobody can answer, so the reply is to cancel the download.
        d->setAskErase([self]() -> int {
            LogDownloadDialog* dialog = self.get();
            return dialog ? dialog->askEraseAction() : int(kCancelLogDownload);
        });
        d->setChooseTransferRate([self](vorncom::TransferRateSwitchRequest& request) {
            LogDownloadDialog* dialog = self.get();
            return dialog && dialog->askTransferRate(request);
        });
    }
    // Stored before the run begins, because the handlers and prompts find the transaction through
    // m_state. onDownloadFinished() ignores a report when there is none.
    m_state->transaction = transaction;
    // The transaction's record may be raised on the comms thread: every
    // handler runs on the GUI thread and only while the dialog lives.
    vorncom::EcuCommsSignals signals;
    // The text and level are captured by value: the posted call runs later, when the signal's own
    // arguments may no longer exist.
    signals.message->connect([self](const String& text, vorncom::CommsMsgLevel level, int) {
        vorn::postDelegate([self, text, level] {
            if (LogDownloadDialog* dialog = self.get()) dialog->onStatusText(text, int(level));
        });
    });
    signals.progress->connect([self](double fraction, int) {
        vorn::postDelegate([self, fraction] {
            if (LogDownloadDialog* dialog = self.get()) dialog->m_progress = fraction;
        });
    });
    signals.finished->connect([self](vorncom::EcuError code, int) {
        vorn::postDelegate([self, code] {
            if (LogDownloadDialog* dialog = self.get()) dialog->onDownloadFinished(int(code));
        });
    });
    if (!m_mediator.runImmediately(transaction.get(), signals)) {
        // Starting can end with the dialog destroyed, so this test comes before the first use of a
        // member.
        if (!self) return;
        // A refused start also reports through finished; that report finds
        // no transaction and does nothing.
        m_state->transaction.reset();
        addMessage(tr("Failed to start log download sequence."), 0);
        vorn::appErrorBox(tr("Failed to start log download sequence."), wxOK, this);
    }
}

// Builds the raw file's path from the definition's name and version. With the name "Demo" and
// version "A7", both left as they are by plainFileNamePart(), the file is "intlograw.Demo.A7.bin";
// without a version it is "intlograw.Demo.bin". The result is empty when there is no ECU or no
// definition, and start() then uses its own fallback. The name holds no date, so a repeated
// download for one definition gets the same path.
String LogDownloadDialog::rawLogFileName() const {
    vorncom::Ecu* ecu = m_mediator.calibration();
    vorncom::Vyn* definition = ecu ? ecu->vyn() : nullptr;
    if (!definition) return String();
    String name = String("intlograw.") + vorn::plainFileNamePart(definition->name());
    const String identity = vorn::plainFileNamePart(String::FromUTF8(definition->identity().version().c_str()));
    if (!identity.empty()) name += String(".") + identity;
    name += String(".bin");
    return vorn::joinPath(vorn::appFolder(1, true), name);
}

// The callback handed over aborts the transaction. It looks up the dialog and the transaction when
// it is called, since either may have gone by then.
bool LogDownloadDialog::askTransferRate(vorncom::TransferRateSwitchRequest& request) {
    const vorn::GuardedPtr<LogDownloadDialog> self(this);
    return askTransferRateSwitch(this, request, m_mediator.calibration(), [self] {
        if (LogDownloadDialog* dialog = self.get())
            if (vorncom::EcuTransaction* t = dialog->m_state->transaction.get()) t->abort();
    });
}

int LogDownloadDialog::askEraseAction() { return int(askEraseLog(this)); }

// Status messages are passing ones: they replace the second line and are not added to the list. If
// several arrive between two ticks, the last one is shown. Other messages go to the list and the
// first line, and they clear the second line, whose text belonged to the step before.
void LogDownloadDialog::onStatusText(const String& text, int kind) {
    if (kind == vorncom::MsgStatus) {
        m_pendingStatus2 = text;
        m_status2Changed = true;
        return;
    }
    addMessage(text, 0);
    if (m_status) {
        m_status->SetLabel(text);
        // The line takes the width the new text needs, up to the dialog's.
        Layout();
    }
    m_pendingStatus2.clear();
    m_status2Changed = true;
}

// Used for the processing phase. Unlike a status message in onStatusText(), the text is kept in
// the list as well as shown on the second line.
void LogDownloadDialog::setStatus(const String& text) {
    addMessage(text, 0);
    m_pendingStatus2 = text;
    m_status2Changed = true;
}

// Follows the newest message only if the last row was in view before the append, so a user who has
// scrolled back to read is not pulled away. With five messages the last row is 4; if it is
// visible, the view moves on to the new row 5. An empty list gives -1 and counts as visible.
void LogDownloadDialog::addMessage(const String& text, int level) {
    const int last = m_state->messages.count() - 1;
    const bool lastVisible = last < 0 || (m_messages && m_messages->isCellVisible(last, 0));
    m_state->messages.append(text, level);
    if (lastVisible && m_messages) {
        m_messages->relayout();
        m_messages->scrollToIndex(m_messages->index(m_state->messages.count() - 1, 0));
    }
}

void LogDownloadDialog::refreshProgress() {
    if (m_progressBar) {
        // The fraction is scaled to the gauge's range and cut to a whole number: with a range of
        // 100, 0.425 gives 42. The gauge is set only when that number changes, which spares a
        // repaint on each tick.
        const int value = int(double(m_progressBar->GetRange()) * m_progress);
        if (value != m_progressBar->GetValue()) m_progressBar->SetValue(value);
    }
    // The flag keeps the label and the layout from being redone on ticks that bring no new text.
    if (m_status2Changed && m_status2) {
        m_status2->SetLabel(m_pendingStatus2);
        m_status2Changed = false;
        Layout();
    }
}

// Handles the transaction's end. Success goes on to processing. After a failure or an abort, the
// data received so far may still be processed, either because the user already asked for that in
// onCancel() or because they agree to it here. Otherwise the run ends in finishRun().
void LogDownloadDialog::onDownloadFinished(int code) {
    // The help generation run has no raw file to process, so it goes straight to the end state.
    if (qvcore::isHelpGenerationRun() && !transactionMaker()) {
        finishRun(code, String());
        return;
    }
    if (!m_state->transaction.isAlive()) return;
    m_state->resultCode = code;
    if (code == 0) {
        startProcessing();
        return;
    }
    String failure;
    if (uint32_t(code) == kAborted) {
        failure = tr("The log download was aborted.");
        addMessage(failure, 0);
        showError(failure);
    } else {
        failure = tr("An error occurred when downloading the log.");
        addMessage(failure, 0);
        showError(String());
    }
    const vorn::GuardedPtr<LogDownloadDialog> self(this);
    // Lets waiting events run so the new header is painted before a question comes up. Those
    // events can also destroy the dialog or end the transaction, hence both are checked again
    // below.
    if (wxTheApp) wxTheApp->Yield(true);
    if (!self) return;
    vorncom::EcuDownloadLog* d = m_state->transaction.isAlive() ? download() : nullptr;
    const bool partial = d && d->hasPartialFile();
    // The user chose to process the incomplete data when cancelling, so the question below has
    // been answered already.
    if (partial && m_state->processPartial) {
        startProcessing();
        return;
    }
    if (partial) {
        const int answer = vorn::appMessageBox(
            failure + tr("\n\nWould you like to try and create a log from\nthe downloaded data anyway?"),
            wxYES_NO, this);
        if (!self) return;
        if (answer == wxID_YES) {
            startProcessing();
            return;
        }
    }
    // Text is passed on only for an abort. finishRun() picks its message for an empty log by code
    // 12 together with an empty text, so adding text to other failures would hide that message.
    finishRun(code, uint32_t(code) == kAborted ? failure : String());
}

// Starts the thread that turns the raw file into the processed one. The raw path is taken from the
// transaction, not from start(), because the prepare callback may have changed it.
void LogDownloadDialog::startProcessing() {
    if (vorncom::EcuDownloadLog* d = m_state->transaction.isAlive() ? download() : nullptr)
        m_state->rawFile = d->logPath;
    setStatus(tr("Processing log..."));
    try {
        m_state->processedFile = temporaryFileName(String("proclog"));
        // These notes are written into the processed file. saveLog() compares them with the
        // field's text later to see whether the file needs rewriting.
        m_state->notesAtStart = notesText();

        qvcore::LogNotesDocument notes;
        notes.setDates();
        qvcore::setApplication(notes);
        notes.setDefaultLoggerType();
        vorncom::Ecu* ecu = m_mediator.calibration();
        vorncom::Vyn* definition = ecu ? ecu->vyn() : nullptr;
        // Without a definition the notes keep the default logger type and get no serial number,
        // and the thread receives a null definition.
        if (definition) {
            notes.setLoggerType(definition->name() + String::FromUTF8(definition->identity().version().c_str()));
            notes.setLoggerSerial(m_mediator.serialNumber());
        }
        notes.toXml(m_state->notesRecord);

        m_state->processThread = std::make_unique<vorncom::ProcessLogThread>();
        vorncom::ProcessLogThread& thread = *m_state->processThread;
        // The thread's signals arrive on the GUI thread already.
        thread.messageSignal.connect([this](const String& text) { setStatus(text); }, this);
        thread.progressSignal.connect([this](double fraction) { m_progress = fraction; }, this);
        // The signals are connected before process() starts the work, so that an early report is
        // not lost.
        thread.finishedSignal.connect(
            [this](vorncom::EcuError code, const String& text) { onProcessingFinished(int(code), text); }, this);
        thread.process(m_state->rawFile, m_state->processedFile, definition, m_state->notesAtStart,
                       m_state->notesRecord);
    } catch (const vorn::Exception& e) {
        // A failure to set up the processing ends the run the same way as one reported by the
        // thread, with the exception's text as the reason. finishRun() also releases a thread that
        // was created before the throw.
        m_state->resultCode = vorncom::ecu_error::kException;
        finishRun(vorncom::ecu_error::kException, e.message());
    } catch (const std::exception& e) {
        m_state->resultCode = vorncom::ecu_error::kException;
        finishRun(vorncom::ecu_error::kException, vorn::exceptionText(e));
    }
}

void LogDownloadDialog::onProcessingFinished(int code, const String& text) {
    m_state->resultCode = code;
    m_pendingStatus2 = text;
    m_status2Changed = true;
    // The thread ends after its last report: let go of it once it has.
    vorn::postDelegate([self = vorn::GuardedPtr<LogDownloadDialog>(this), code, text] {
        if (LogDownloadDialog* dialog = self.get()) dialog->finishRun(code, text);
    });
}

// Common end of a run, whether it stopped while downloading or while processing. Codes 0 and 27
// count as success; 27 adds a warning that the erase failed. Code 12 with an empty text reports
// that there is no log data, whereas code 12 with the text "x" reports failed processing followed
// by "x". On failure dataAvailable stays unset, so Save remains off and Cancel closes without
// asking.
void LogDownloadDialog::finishRun(int code, const String& text) {
    addMessage(tr("Processing Complete."), 0);
    // Dropping the transaction tells onCancel() and onClose() that nothing is running any more, so
    // neither of them asks about or vetoes leaving on its account.
    m_state->transaction.reset();
    m_state->processThread.reset();
    bool success = false;
    String failure = text;
    if (code == 27) {
        addMessage(tr("Log was downloaded but failed to erase log"), 3);
        success = true;
    } else if (code == 0) {
        showSuccess(tr("Download Succeeded."));
        success = true;
    } else if (code == 12 && text.empty()) {
        failure = tr("No log data is available for download.");
    } else if (!text.empty()) {
        failure = tr("Processing of the downloaded log failed:\n\n") + text;
    } else {
        failure = tr("The internal log download procedure failed.");
    }
    if (success) {
        m_progress = 1.0;
        if (m_progressBar) m_progressBar->SetValue(m_progressBar->GetRange());
        m_state->dataAvailable = true;
        updateControlStates();
        updateButtonLabels();
    } else {
        addMessage(failure, 3);
        showError(failure);
        m_progress = 0;
        if (m_progressBar) m_progressBar->SetValue(0);
    }
    if (m_messages) m_messages->Refresh();
    // The run is over either way, so the status lines and the gauge are greyed after success and
    // failure alike.
    for (wxWindow* w : {static_cast<wxWindow*>(m_status.get()), static_cast<wxWindow*>(m_status2.get()),
                        static_cast<wxWindow*>(m_progressBar.get())})
        if (w) w->Enable(false);
}

// Changes the picture and text together and lays the dialog out again, because the wrapped text
// may need a different height. An empty text clears the label, which onDownloadFinished() uses
// while the final reason is not yet known.
void LogDownloadDialog::setHeader(const char* icon, const String& text) {
    m_headerIcon = String(icon);
    if (m_headerImage) m_headerImage->SetBitmap(gw::bitmapOfResource(m_headerIcon));
    if (m_mainLabel) m_mainLabel->SetLabel(text);
    Layout();
}

void LogDownloadDialog::showError(const String& text) { setHeader("icon_big_error_png", text); }

void LogDownloadDialog::showSuccess(const String& text) {
    setHeader("icon_big_success_png", text.empty() ? tr("Succeeded.") : text);
}

// Does nothing before there is a log to save, so Cancel keeps its first meaning during the
// download. Afterwards leaving means discarding the log, and the label says so.
void LogDownloadDialog::updateButtonLabels() {
    if (!m_state->dataAvailable) return;
    if (m_cancel) m_cancel->SetLabel(tr("Discard"));
    if (m_save && m_openIn) {
        // The first entry of the list is taken as the choice not to open the log. The doubled
        // ampersand shows as one; a single one would mark a shortcut key.
        const bool first = m_openIn->currentIndex() == 0;
        m_save->SetLabel(first ? tr("Save && Close") : tr("Save && Open"));
    }
    if (m_done) m_done->SetLabel(tr("Open Log"));
    Layout();
}

// Save needs both a path and a finished log. Once the log is saved, its name and notes can no
// longer affect the file, so those fields are locked.
void LogDownloadDialog::updateControlStates() {
    if (m_save) m_save->Enable(m_filePicker && !m_filePicker->path().empty() && m_state->dataAvailable);
    if (!m_state->saved) return;
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_notesLabel.get(), m_notes.get(), m_saveAsLabel.get(), m_filePicker.get(), m_autoFilename.get(),
             m_folderLabel.get(), m_formatLabel.get(), m_folder.get(), m_format.get()})
        if (w) w->Enable(false);
}

// ---- leaving ----

void LogDownloadDialog::onCancel() {
    // Three cases, tested in this order: a finished log not yet saved, a download still running,
    // and nothing to lose, which closes at once. In the first two, the footer's Cancel leaves
    // everything as it was.
    const vorn::GuardedPtr<LogDownloadDialog> self(this);
    if (m_state->dataAvailable && !m_state->saved) {
        const int answer = askTask(
            this, tr("Save Downloaded Log?"), tr("The downloaded log was not saved."),
            tr("The log was downloaded but has not been saved yet."), "warning.48x48.png",
            {command(kSaveLogFileId, "Save Log File", "save.png", "Save the log file now."),
             command(kDiscardLogFileId, "Discard Log File", "delete.png", "Don't save the log and close Log Download.")},
            {footerCancel()});
        if (!self) return;
        if (answer == kSaveLogFileId)
            onSave();
        else if (answer == kDiscardLogFileId)
            endDialog(escapeCode());
        return;
    }
    if (m_state->transaction.isAlive()) {
        const int answer = askTask(
            this, tr("Log Download"), tr("Process incomplete log data?"),
            tr("The log download is incomplete - process data anyway?"), "warning.48x48.png",
            {command(kSaveLogFileId, "Process Data", "save.png", "Process the data downloaded so far."),
             command(kDiscardLogFileId, "Abort Download", "delete.png", "Abort the log download.")},
            {footerCancel()});
        if (!self) return;
        if (answer == kSaveLogFileId) {
            // Set before the abort, because the transaction's end report leads to
            // onDownloadFinished(), which reads this flag to go on to processing. The transaction
            // is fetched again since it may have ended while the question was open.
            m_state->processPartial = true;
            if (vorncom::EcuTransaction* t = m_state->transaction.get()) t->abort();
        } else if (answer == kDiscardLogFileId) {
            endDialog(escapeCode());
        }
        return;
    }
    endDialog(escapeCode());
}

// Once processing has begun, the thread is asked to stop and the close goes ahead; the destructor
// then releases the thread. During a download the close is vetoed and the transaction aborted.
// When its end has been handled, finishRun() has dropped it, so a later close gets through. A
// close that cannot be vetoed skips the wait.
void LogDownloadDialog::onClose(wxCloseEvent& event) {
    cancel();
    if (m_state->processThread) {
        m_state->processThread->requestStop();
    } else if (m_state->transaction.isAlive() && event.CanVeto()) {
        // The dialog stays until the transaction reports its end.
        m_state->transaction->abort();
        event.Veto();
        return;
    }
    gw::Dialog::onClose(event);
}

// Reached from the Done button and, right after a save, from afterSaved(). The log is opened
// before the dialog ends, while the selector can still be asked for its option.
void LogDownloadDialog::onDone() {
    if (m_state->saved && m_openIn && m_openIn->IsShown()) openLogAfterSave(m_state->targetFile);
    endDialog(affirmativeCode());
}

// ---- saving ----

String LogDownloadDialog::makeAutoFileName() const {
    const String extension = String(".") + logFileExtension();
    // A fixed name gives help generation the same result on each run instead of one that follows
    // the clock.
    if (qvcore::isHelpGenerationRun()) return String("2023-12-25-23-59-00") + extension;
    return vorn::formatFileName(nullptr, 0, extension, m_format ? String(m_format->GetValue()) : String());
}

// Runs on each edit of the folder or format. The example in the tooltip and the stored format are
// updated even while auto naming is off; the picker's path is replaced only while it is on. The
// stored value is saved later, by saveSettings().
void LogDownloadDialog::updateAutoFileName() {
    if (!m_format || !m_folder || !m_autoFilename || !m_filePicker) return;
    const String name = makeAutoFileName();
    m_format->SetToolTip(tr("Example: %1").arg(name));
    storeSetting(kAutoFileNameFormat, vorn::Variant(String(m_format->GetValue())));
    const String path = vorn::joinPath(m_folder->path(), name);
    if (m_autoFilename->GetValue()) m_filePicker->setPath(path);
    updateControlStates();
}

// Switching auto naming on replaces the path at once. Switching it off keeps the last path, which
// the user can then change. After a save the fields stay disabled whatever the box says.
void LogDownloadDialog::onAutoFileNamingToggled() {
    const bool on = m_autoFilename && m_autoFilename->GetValue();
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_folderLabel.get(), m_folder.get(), m_formatLabel.get(),
                                                       m_format.get(), m_formatButton.get()})
        if (w) w->Enable(on && !m_state->saved);
    if (on) updateAutoFileName();
}

void LogDownloadDialog::onFilePicked() {
    m_state->targetFile = m_filePicker->path();
    // The browse dialog has asked about an existing file by now, so its answer is remembered and
    // onSave() does not ask again.
    m_state->overwriteConfirmed = vorn::fileExists(m_state->targetFile);
    const String folder = m_filePicker->directory();
    if (!folder.empty() && folder != setting(kLastLog, vorn::Variant(String())).toString()) {
        storeSetting(kLastLog, vorn::Variant(folder));
        saveSettings();
    }
    // Auto naming has to go off, or the next update would replace the path just picked. SetValue()
    // raises no event, so the setting is stored and the handler called here.
    m_autoFilename->SetValue(false);
    storeSetting(kAutoFileName, vorn::Variant(false));
    onAutoFileNamingToggled();
}

void LogDownloadDialog::editFileNameFormat() {
    vorn::LogFileNameFormatDialog dialog(this, nullptr);
    dialog.setExtension(String(".") + logFileExtension());
    dialog.setFormat(String(m_format->GetValue()));
    // Leaving the format dialog without OK keeps the old format.
    if (dialog.ShowModal() != wxID_OK) return;
    m_format->setText(dialog.getFormat());
    updateAutoFileName();
}

void LogDownloadDialog::onSave() {
    if (m_state->saved) return;
    String target = m_filePicker->path();
    const String extension = String(".") + logFileExtension();
    // The extension is compared without regard to case and added, not swapped. With "stf",
    // "run.STF" stays as it is and "run.txt" becomes "run.txt.stf".
    if (!target.Lower().EndsWith(extension.Lower())) target += extension;
    m_state->targetFile = target;
    const vorn::GuardedPtr<LogDownloadDialog> self(this);
    if (!m_state->overwriteConfirmed && vorn::fileExists(target)) {
        const int answer =
            vorn::appBox(tr("%0\n\nalready exists.  Overwrite?").arg(target), wxYES_NO | wxICON_QUESTION, this);
        if (!self || answer != wxID_YES) return;
    }
    // Off while the log is being written, so a second click cannot start another save. The paths
    // that fail or are called off turn it on again.
    m_save->Enable(false);
    saveLog();
}

// Repeats until the folder exists or the user gives up. False means the caller must stop: either
// the dialog is gone and no member may be used, or the user cancelled and Save has been enabled
// again.
bool LogDownloadDialog::createTargetFolder(const String& folder) {
    const vorn::GuardedPtr<LogDownloadDialog> self(this);
    while (!vorn::directoryExists(folder)) {
        if (vorn::createDirectories(folder) && vorn::directoryExists(folder)) break;
        const String content = vorn::fileExists(folder)
                                   ? tr("A file exists with the same name as the target folder:\n%0").arg(folder)
                                   : tr("Could not create the target folder: %0").arg(folder);
        const int answer =
            askTask(this, downloadAppName(), tr("Target Folder Error"), content, "error.48x48.png",
                    {command(kRetryId, "Retry", "redo.png", "Retry creating the folder."),
                     command(kExploreId, "Explore", "search.png", "Show in file explorer.")},
                    {footerCancel()});
        if (!self) return false;
        if (answer == kExploreId) {
            // The nearest folder that exists: the missing one cannot be shown.
            String shown = folder;
            // Climbs to the nearest existing parent: for "C:\a\b\c" with only "C:\a" present, it
            // shows "C:\a". A root is its own parent, which ends the loop. The outer loop then
            // tests the folder again, so one made by hand in the explorer is accepted.
            while (!shown.empty() && !vorn::directoryExists(shown) && vorn::parentPath(shown) != shown)
                shown = vorn::parentPath(shown);
            if (!shown.empty()) wxLaunchDefaultApplication(shown);
            continue;
        }
        if (answer != kRetryId) {
            if (m_save) m_save->Enable(true);
            return false;
        }
    }
    return true;
}

void LogDownloadDialog::saveLog() {
    // A move object exists until onMoveFinished() releases it, so its presence means a move is
    // still under way.
    if (m_state->move) {
        vorn::appErrorBox(tr("Move already appears to be in progress."), wxOK, this);
        return;
    }
    const String source = m_state->processedFile;
    const String target = m_state->targetFile;
    const String folder = vorn::parentPath(target);
    const vorn::GuardedPtr<LogDownloadDialog> self(this);
    // A target without a folder part skips the creation step.
    if (!folder.empty() && !createTargetFolder(folder)) return;
    if (!self) return;
    if (!m_state->overwriteConfirmed && vorn::fileExists(target)) {
        const int answer =
            vorn::appBox(tr("%0\n\nalready exists.  Overwrite?").arg(target), wxYES_NO | wxICON_QUESTION, this);
        if (!self) return;
        if (answer != wxID_YES) {
            m_save->Enable(true);
            return;
        }
    }
    // The processed file already contains the notes from the start of processing. If they are
    // unchanged the file can simply be moved; otherwise it has to be written anew with the edited
    // text.
    if (notesText() != m_state->notesAtStart)
        rewriteWithNotes(source, target);
    else
        moveLog(source, target);
}

// Works directly, without the move object, and so returns when the file is written. The source is
// deleted only after the rewrite succeeded, which leaves the processed log in place for another
// try if it fails.
void LogDownloadDialog::rewriteWithNotes(const String& source, const String& target) {
    setHeader("icon_big_info_png", tr("Writing Log File..."));
    try {
        qvcore::rewriteLogNotes(source, target, m_state->notesAtStart, notesText());
        vorn::deleteFile(source);
    } catch (const std::exception&) {
        showError(tr("Failed to write log file"));
        if (m_save) m_save->Enable(true);
        return;
    }
    afterSaved();
}

void LogDownloadDialog::moveLog(const String& source, const String& target) {
    setHeader("icon_big_info_png", tr("Moving Log File..."));
    m_state->move.reset();
    // The dialog passes itself as the receiver of the move's reports, onProgress() and finished().
    // The save is completed later in onMoveFinished(), not when this function returns.
    m_state->move = std::make_unique<vorn::AsyncFileMove>(source, target, this);
    // If the move does not start, it is released here, since saveLog() would otherwise refuse the
    // next try as already in progress. There is no system error to report, so the number shown is
    // 0.
    if (!m_state->move->start()) {
        m_state->move.reset();
        showError(tr("Failed to move log file (%0): %1").arg(int64_t(0)).arg(tr("The move could not start.")));
        if (m_save) m_save->Enable(true);
    }
}

void LogDownloadDialog::onProgress(double fraction) { qvcore::postSignal(m_state->moveProgress, fraction); }

// Passes the result on as a posted signal. Its handler, onMoveFinished(), destroys the move
// object, which must not happen inside that object's own callback.
void LogDownloadDialog::finished(bool succeeded, uint32_t error) {
    qvcore::postSignal(m_state->moveFinished, succeeded, error);
}

void LogDownloadDialog::onMoveFinished(bool succeeded, uint32_t error) {
    if (m_state->move) {
        // The move is stopped and released for both outcomes, so that after a failure a new save
        // can create another one.
        m_state->move->stop();
        m_state->move.reset();
    }
    if (!succeeded) {
        showError(tr("Failed to move log file (%0): %1").arg(int64_t(error)).arg(systemErrorText(error)));
        if (m_save) m_save->Enable(true);
        return;
    }
    // The processed file is gone: nothing for the destructor to delete.
    m_state->processedFile.clear();
    afterSaved();
}

// Both ways of saving end here. The flag is set first because updateControlStates() and onDone()
// read it. Clearing processedFile covers the rewrite, where the source was deleted directly, and
// keeps the destructor from looking for it.
void LogDownloadDialog::afterSaved() {
    m_state->saved = true;
    m_state->processedFile.clear();
    updateButtonLabels();
    updateControlStates();
    showSuccess(tr("Save Succeeded."));
    if (m_save) m_save->Show(false);
    if (m_done) m_done->Show(true);
    Layout();
    // No further click is needed: the log is opened if a program was chosen, and the dialog ends.
    onDone();
}

void LogDownloadDialog::openLogAfterSave(const String& fileName) {
    // A negative index means the list is empty or nothing is selected. Then, as with the None
    // option, the log stays saved and no program is started.
    if (!m_openIn || m_openIn->currentIndex() < 0) return;
    const OpenOption option = m_openIn->option();
    if (option == OpenOption::None) return;
    vorn::openExportedLog(programOf(option), fileName);
}

// Registers how the dialog is created, so code that goes through the hook needs no knowledge of
// this class. The dialog destroys itself when closed, so the caller must not delete the window it
// gets back.
void installLogDownloadDialog() {
    isp::setLogDownloadDialogMaker([](wxWindow* parent, EcuMediator& mediator) -> wxWindow* {
        auto* dialog = new LogDownloadDialog(parent, mediator);
        dialog->setDestroyOnClose(true);
        return dialog;
    });
}
