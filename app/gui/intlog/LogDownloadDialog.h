#pragma once
// The window through which the user fetches the ECU's internal log: it
// starts the download as soon as it shows, asks the transaction's rate and
// erase questions, has the raw file processed into a log, and saves that
// log under a picked or automatic name with the user's notes (a move of the
// processed file, or a rewrite when the notes changed), then opens it where
// the user chose. Modeless; GUI thread only.

#include "app/base/intlog/LogDownloadSupport.h"
#include "app/gui/intlog/LogOpenOptionSelector.h"
#include "ecu/operations/EcuTransaction.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/services/system/AsyncFileMove.h"

#include <wx/weakref.h>

#include <functional>
#include <memory>

class EcuMediator;
class wxCheckBox;
class wxGauge;
class wxStaticBitmap;

namespace vorncom {
class EcuDownloadLog;
class ProcessLogThread;
struct TransferRateSwitchRequest;
}  // namespace vorncom

namespace vorn::gui::wx {
class Button;
class DirBrowseEdit;
class FileBrowseEdit;
class Label;
class ModelGridAuto;
class RichTextEdit;
class TextEdit;
}  // namespace vorn::gui::wx

// The state of one download.
struct LogDownloadState {
    bool processPartial = false;
    bool dataAvailable = false;
    bool saved = false;
    bool overwriteConfirmed = false;
    int resultCode = 1;
    vorn::RefCountedGuardedPtr<vorncom::EcuTransaction> transaction;
    vorn::String processedFile;
    std::unique_ptr<vorncom::ProcessLogThread> processThread;
    qvcore::LogDownloadMessageModel messages;
    vorn::String targetFile;
    std::unique_ptr<vorn::AsyncFileMove> move;
    std::shared_ptr<vorn::Signal<double>> moveProgress = std::make_shared<vorn::Signal<double>>();
    std::shared_ptr<vorn::Signal<bool, uint32_t>> moveFinished = std::make_shared<vorn::Signal<bool, uint32_t>>();
    vorn::String notesAtStart;
    vorn::String notesRecord;
    vorn::String rawFile;

    LogDownloadState();
    ~LogDownloadState();
};

// Makes the download transaction of a run; the raw file goes to rawPath.
// The default makes the ECU download (or, in an automated help-generation
// run, its stand-in). Tests install transactions of their own.
using LogDownloadTransactionMaker =
    std::function<vorn::RefCountedGuardedPtr<vorncom::EcuTransaction>(const vorn::String& rawPath)>;
void setLogDownloadTransactionMaker(LogDownloadTransactionMaker maker);

class LogDownloadDialog : public vorn::gui::wx::Dialog, public vorn::SimpleAsyncFileOperation {
public:
    using OpenOption = qvcore::LogDownloadOpenOption;
    static constexpr uint32_t kAborted = 0x1000000;

    LogDownloadDialog(wxWindow* parent, EcuMediator& mediator);
    ~LogDownloadDialog() override;

    void start();
    void accept() override { onDone(); }
    void reject() override { onCancel(); }
    void onDone();
    void onCancel();

    // "intlograw.<definition name>.<identity>.bin" in the application data
    // folder; empty without a definition.
    vorn::String rawLogFileName() const;
    bool askTransferRate(vorncom::TransferRateSwitchRequest& request);
    int askEraseAction();

    void onStatusText(const vorn::String& text, int kind);
    void onDownloadFinished(int code);
    void startProcessing();
    void onProcessingFinished(int code, const vorn::String& text);
    void finishRun(int code, const vorn::String& text);

    void addMessage(const vorn::String& text, int level);
    void setStatus(const vorn::String& text);
    void showError(const vorn::String& text);
    void showSuccess(const vorn::String& text);
    void refreshProgress();
    void updateButtonLabels();
    void updateControlStates();

    // Saving.
    vorn::String makeAutoFileName() const;
    void updateAutoFileName();
    void onAutoFileNamingToggled();
    void onFilePicked();
    void editFileNameFormat();
    void onSave();
    void saveLog();
    void onMoveFinished(bool succeeded, uint32_t error);
    void openLogAfterSave(const vorn::String& fileName);
    // The extension saved logs take, without the dot.
    static vorn::String logFileExtension();

    // SimpleAsyncFileOperation: the move's worker thread.
    void onProgress(double fraction) override;
    void finished(bool succeeded, uint32_t error) override;

    LogDownloadState& state() { return *m_state; }
    double progressFraction() const { return m_progress; }
    vorn::gui::wx::Label* header() const { return m_mainLabel; }
    vorn::gui::wx::ModelGridAuto* messageGrid() const { return m_messages; }
    vorn::gui::wx::Label* statusLine() const { return m_status; }
    vorn::gui::wx::Label* secondStatusLine() const { return m_status2; }
    wxGauge* progressBar() const { return m_progressBar; }
    vorn::gui::wx::FileBrowseEdit* filePicker() const { return m_filePicker; }
    wxCheckBox* autoFileNaming() const { return m_autoFilename; }
    vorn::gui::wx::DirBrowseEdit* folderPicker() const { return m_folder; }
    vorn::gui::wx::TextEdit* formatEdit() const { return m_format; }
    vorn::gui::wx::RichTextEdit* notesEdit() const { return m_notes; }
    qvcore::LogOpenOptionSelector* openInSelector() const { return m_openIn; }
    vorn::gui::wx::Button* saveButton() const { return m_save; }
    vorn::gui::wx::Button* cancelButton() const { return m_cancel; }
    vorn::gui::wx::Button* doneButton() const { return m_done; }
    const vorn::String& headerIcon() const { return m_headerIcon; }

protected:
    void onClose(wxCloseEvent& event) override;

private:
    void setHeader(const char* icon, const vorn::String& text);
    bool createTargetFolder(const vorn::String& folder);
    void rewriteWithNotes(const vorn::String& source, const vorn::String& target);
    void moveLog(const vorn::String& source, const vorn::String& target);
    void afterSaved();
    vorncom::EcuDownloadLog* download() const;
    vorn::String notesText() const;

    EcuMediator& m_mediator;
    std::unique_ptr<LogDownloadState> m_state;
    double m_progress = 0;
    vorn::String m_pendingStatus2;
    bool m_status2Changed = false;
    vorn::String m_headerIcon;
    vorn::SignalConnection m_tick;

    wxWeakRef<wxStaticBitmap> m_headerImage;
    wxWeakRef<vorn::gui::wx::Label> m_mainLabel;
    wxWeakRef<vorn::gui::wx::ModelGridAuto> m_messages;
    wxWeakRef<vorn::gui::wx::Label> m_status;
    wxWeakRef<vorn::gui::wx::Label> m_status2;
    wxWeakRef<wxGauge> m_progressBar;
    wxWeakRef<vorn::gui::wx::Label> m_saveAsLabel;
    wxWeakRef<vorn::gui::wx::FileBrowseEdit> m_filePicker;
    wxWeakRef<wxCheckBox> m_autoFilename;
    wxWeakRef<vorn::gui::wx::Label> m_folderLabel;
    wxWeakRef<vorn::gui::wx::DirBrowseEdit> m_folder;
    wxWeakRef<vorn::gui::wx::Label> m_formatLabel;
    wxWeakRef<vorn::gui::wx::TextEdit> m_format;
    wxWeakRef<vorn::gui::wx::Button> m_formatButton;
    wxWeakRef<vorn::gui::wx::Label> m_notesLabel;
    wxWeakRef<vorn::gui::wx::RichTextEdit> m_notes;
    wxWeakRef<vorn::gui::wx::Label> m_openInLabel;
    wxWeakRef<qvcore::LogOpenOptionSelector> m_openIn;
    wxWeakRef<vorn::gui::wx::Button> m_save;
    wxWeakRef<vorn::gui::wx::Button> m_cancel;
    wxWeakRef<vorn::gui::wx::Button> m_done;
};

// Installs the dialog as the window the mediator opens for Logging > Read
// Internal Log.
void installLogDownloadDialog();
