// The mediator's calibration files: open, restore, load into the current
// definition, replace, close, save, the next version, the merge backup and
// the save question.

#include "app/gui/mediator/EcuMediator.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/session/CalibrationFileNames.h"
#include "app/base/session/CalibrationTools.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/mediator/EcuMediatorHost.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/Logger.h"
#include "framework/core/Paths.h"
#include "framework/core/Settings.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/TaskDialog.h"

#include <wx/app.h>
#include <wx/control.h>
#include <wx/dcscreen.h>
#include <wx/filename.h>
#include <wx/settings.h>
#include <wx/wupdlock.h>

#include <optional>

using vorn::String;
namespace logging = vorn::logging;
namespace gw = vorn::gui::wx;

namespace {

// The notes of "Save" and "Save New Version" are paths fitted to this width.
constexpr int kNoteWidth = 360;

String fittedNote(const String& path) {
    return String(wxControl::Ellipsize(path, wxScreenDC(), wxELLIPSIZE_MIDDLE, kNoteWidth));
}

void warningBox(const String& text, wxWindow* parent) { vorn::appMessageBox(text, wxOK | wxICON_WARNING, parent); }

bool hasFolder(const String& path) { return !wxFileName(path).GetPath().empty(); }

}  // namespace

String EcuMediator::calibrationsFolder() {
    UserSettings& user = appSettings().user;
    const bool wasModified = user.isModified();
    const String folder = user.baseCalibrationFolder();
    if (!wasModified && user.isModified()) {
        try {
            user.save();
        } catch (const std::exception& e) {
            logging::error(String("Could not save settings file: ") + vorn::exceptionText(e));
        }
    }
    return folder;
}

String EcuMediator::chooseFile(const FileRequest& request) { return m_fileChooser ? m_fileChooser(request) : String(); }

void EcuMediator::addRecentFile(const String& path) {
    if (path.empty()) return;
    try {
        appSettings().recentCalibrations.add(path);
    } catch (const std::exception& e) {
        // The list stays modified and is saved with the next change.
        logging::error(String("Could not save the recent files: ") + vorn::exceptionText(e));
    }
}

void EcuMediator::showLoadWarnings(const vorncom::CalibrationMessages& warnings) {
    std::vector<String> lines;
    for (const vorncom::CalibrationMessage& m : warnings) {
        if (m.text.StartsWith("Log Map")) {
            if (m_statusMessages) m_statusMessages->addMessage(m.text, vorncom::MsgWarning);
            continue;
        }
        lines.push_back(m.text);
    }
    if (lines.empty()) return;
    String joined;
    for (const String& line : lines) {
        if (!joined.empty()) joined += "\n";
        joined += line;
    }
    const String text = vorn::tr("There were some potential problems when loading.");
    if (gw::automationCallDepth() != 0) {
        vorn::lastAutomationError() = text + "\n" + joined;
        return;
    }
    gw::CustomDialogButton ok;
    ok.id = wxID_OK;
    ok.flags = gw::CustomDialogButton::Default;
    ok.alignment = wxALIGN_RIGHT;
    gw::AppDetailedMessageBox(text, joined, wxICON_WARNING, {ok});
}

bool EcuMediator::open(const String& path, bool restore) {
    logging::info(String("EcuMediator::open: ") + path);
    if (path.empty()) return false;
    // A file that is not there changes nothing, the link included.
    if (!vorn::fileExists(path)) {
        warningBox(String(vorn::tr("File does not exist: \"%1\"")).arg(path), dialogParent());
        return false;
    }
    closeConnection();
    try {
        // Taken before the read: what another process writes from now on is
        // not in the calibration, and the questions below may take a while.
        const calibration_files::FileStamp read = calibration_files::fileStamp(path);
        vorncom::CalibrationMessages warnings;
        vorn::RefCountedGuardedPtr<vorncom::Calibration> loaded = vorncom::Calibration::loadFile(path, warnings);
        if (loaded) showLoadWarnings(warnings);
        String name = restore ? String() : path;
        bool converted = false;
        if (!restore && loaded && calibration_files::isLegacyCalibration(path)) {
            // The note names this program (the application's display name).
            const String program(wxTheApp ? wxTheApp->GetAppDisplayName() : wxString());
            vorn::appMessageBox(path + String(vorn::tr("\n\nThis calibration file is intended for %0.\nThe file "
                                                        "extension will be converted to %1 if you save the "
                                                        "calibration."))
                                           .arg(program)
                                           .arg(String(vorn::kCalibrationExtension)),
                                wxOK | wxICON_INFORMATION, dialogParent());
            name = calibration_files::convertedName(path);
            loaded->setFileName(name);
            converted = true;
        }
        const bool set = setCal(name, vorn::RefCountedGuardedPtr<vorncom::ICalibration>(loaded.get()));
        if (set && name == path) m_fileStamp = read;
        if (set) {
            setModified(converted);
            if (m_host) m_host->refreshTitleAndPage();
        }
        return set;
    } catch (...) {
        const String reason = vorn::exceptionText(std::current_exception());
        warningBox(String(vorn::tr("Could not load file \"%1\":\r\n\r\n")).arg(path) + reason, dialogParent());
        if (m_host) m_host->refreshTitleAndPage();
        return false;
    }
}

bool EcuMediator::openCalibration() {
    logging::info(String("EcuMediator::openCalibration"));
    // The file is asked for first: a chooser cancelled or refused leaves
    // the link as it was; the open of a chosen file ends it.
    FileRequest request;
    request.mode = 1;
    request.title = vorn::tr("Open Calibration");
    const String chosen = chooseFile(request);
    return !chosen.empty() && open(chosen, false);
}

bool EcuMediator::restoreCal(const String& path) {
    logging::info(String("EcuMediator::restoreCal: ") + path);
    if (!open(path, true)) return false;
    m_calibrationFileName.clear();
    if (m_host) m_host->refreshTitle();
    return true;
}

void EcuMediator::detachCalibration() {
    if (m_ecu) {
        m_ecu->setVyn(nullptr, true);
        m_ecu->setCalibration(nullptr);
    }
    m_calibrationFileName.clear();
    setModified(false);
}

bool EcuMediator::setCal(const String& path, const vorn::RefCountedGuardedPtr<vorncom::ICalibration>& calibration) {
    logging::info(String("EcuMediator::setCal: ") + path);
    const bool replacing = m_ecu && m_ecu->calibration().get();
    if (replacing && !checkAndPromptSave(false)) return false;
    std::optional<wxWindowUpdateLocker> frozen;
    if (wxWindow* parent = m_host ? m_host->dialogParent() : nullptr) frozen.emplace(parent);
    if (replacing && m_host) m_host->closeCalibrationDocuments();
    detachCalibration();
    if (calibration.isAlive() && m_ecu) {
        // The definition comes with the calibration.
        m_ecu->setVyn(calibration->vyn(), true);
        m_ecu->setCalibration(calibration.get());
    }
    if (m_ecu && m_ecu->calibration().get()) {
        m_calibrationFileName = path;
        stampCalibrationFile(path);
        m_lastCalDataHash = vorn::toUtf8(m_ecu->getCalDataHash());
        addRecentFile(path);
        if (m_host) m_host->rebuildCalibrationViews();
    }
    if (m_host) m_host->refreshTitleAndPage();
    return true;
}

bool EcuMediator::openIntoCurrentCal(const String& path) {
    logging::info(String("EcuMediator::openIntoCurrentCal: ") + path);
    if (path.empty()) return false;
    if (!vorn::fileExists(path)) {
        warningBox(String(vorn::tr("File does not exist: \"%1\"")).arg(path), dialogParent());
        return false;
    }
    vorncom::Vyn* definition = m_ecu ? m_ecu->vyn() : nullptr;
    if (!definition) {
        warningBox(vorn::tr("File is not already open to load into."), dialogParent());
        return false;
    }
    try {
        const calibration_files::FileStamp read = calibration_files::fileStamp(path);
        vorncom::CalibrationMessages warnings;
        vorn::RefCountedGuardedPtr<vorncom::Calibration> loaded =
            vorncom::Calibration::loadIntoVyn(path, definition, warnings);
        if (loaded) {
            showLoadWarnings(warnings);
            m_ecu->setCalibration(loaded.get());
            m_calibrationFileName = path;
            m_stampedPath = path;
            m_fileStamp = read;
            m_lastCalDataHash = vorn::toUtf8(m_ecu->getCalDataHash());
            addRecentFile(path);
            if (m_host) m_host->rebuildCalibrationViews();
        }
        setModified(false);
        if (m_host) m_host->refreshTitleAndPage();
        return true;
    } catch (...) {
        const String reason = vorn::exceptionText(std::current_exception());
        warningBox(String(vorn::tr("Could not load file \"%1\":\r\n\r\n")).arg(path) + reason, dialogParent());
        if (m_host) m_host->refreshTitleAndPage();
        return false;
    }
}

bool EcuMediator::openMatchingCal() {
    logging::info(String("EcuMediator::openMatchingCal"));
    if (!m_ecu || !m_ecu->calibration().get()) return false;
    const String own = m_ecu->calibration()->fileName();
    if (!own.empty() && vorn::fileExists(own)) return true;
    CalibrationTools* tools = calibrationTools(CalibrationTools::Scanner);
    if (!tools) return false;
    const String chosen = tools->scanForCalibration(dialogParent(), m_ecu->calibration().get());
    return !chosen.empty() && openIntoCurrentCal(chosen);
}

bool EcuMediator::closeCalibration() {
    logging::info(String("EcuMediator::closeCalibration"));
    if (m_ecu && !m_ecu->vyn()) return true;
    if (!checkAndPromptSave(false)) return false;
    if (m_host) m_host->closeCalibrationDocuments();
    resetFileName();
    detachCalibration();
    if (m_host) m_host->refreshTitleAndPage();
    return true;
}

void EcuMediator::resetFileName() {
    logging::info(String("EcuMediator::resetFileName"));
    m_calibrationFileName.clear();
    if (m_host) m_host->refreshTitle();
}

bool EcuMediator::checkAndPromptSave(bool noDiscard) {
    if (m_savePrompt) return m_savePrompt(noDiscard);
    logging::info(String("EcuMediator::checkAndPromptSave"));
    if (!m_ecu || !m_ecu->calibration().get() || !m_modified) return true;
    return promptSave(noDiscard);
}

namespace {

// Holds a value for a scope and puts back the one before, also when an
// exception ends the scope.
template <class T>
class HeldValue {
public:
    HeldValue(T& place, T value) : m_place(place), m_before(place) { m_place = value; }
    ~HeldValue() { m_place = m_before; }
    HeldValue(const HeldValue&) = delete;
    HeldValue& operator=(const HeldValue&) = delete;

private:
    T& m_place;
    T m_before;
};

}  // namespace

bool EcuMediator::checkAndPromptSaveAsTheRunEnds() {
    const HeldValue<bool> ending(m_runEnding, true);
    return checkAndPromptSave(false);
}

bool EcuMediator::promptSave(bool noDiscard) {
    logging::info(String("EcuMediator::promptSave"));
    gw::TaskDialogParams params;
    params.title = vorn::tr("Save Calibration");
    params.mainInstruction = vorn::tr("Save Calibration?");
    params.content = vorn::tr("Choose what to do with unsaved changes.");
    params.icon = gw::findThemedPng(String("question.48x48.png"));
    auto button = [](int id, const char* label, const char* icon, const String& note) {
        gw::TaskDialogButton b;
        b.id = id;
        b.label = vorn::tr(label);
        b.icon = gw::findThemedPng(String(icon));
        b.note = note;
        b.unused = 1;
        return b;
    };
    const String current = m_calibrationFileName;
    const String nextVersion = current.empty() ? String() : vorn::nextVersionName(current);
    params.commandButtons.push_back(
        button(wxID_YES, "Save As...", "saveas.png", vorn::tr("Save the calibration with a new file name.")));
    if (!current.empty()) {
        params.commandButtons.push_back(button(wxID_OK, "Save", "save.png", fittedNote(current)));
        params.commandButtons.push_back(button(wxID_COPY, "Save New Version", "savenew.png", fittedNote(nextVersion)));
    }
    if (!noDiscard)
        params.commandButtons.push_back(
            button(wxID_NO, "Discard", "delete.png", vorn::tr("Do not save - any changes will be lost.")));
    gw::TaskDialogButton cancel;
    cancel.id = wxID_CANCEL;
    cancel.label = vorn::tr("&Cancel");
    cancel.unused = 1;
    cancel.flags = 2304;
    params.footerButtons = {cancel};

    auto* dialog = new gw::TaskDialog(dialogParent(), params);
    dialog->SetName("SaveCalibrationPrompt");
    m_savePromptDialog = dialog;
    const vorn::GuardedPtr<gw::TaskDialog> guard(dialog);
    bool result = false;
    // The call that asks answers from its own file options (a member call
    // while it runs, a deferred request in its own code; 8 shows the
    // question anyway, 4 discards, 2 saves to the current file, anything
    // else saves under a new name); a question of no call has no options to
    // answer from. In a run started for automation nobody is there to be
    // asked: the question is cancelled and the calibration kept, save for
    // the close that ends the run, which drops what is not saved so that
    // the run can end.
    const std::optional<uint32_t> callOptions = vorn::questionOptions();
    const uint32_t options = callOptions.value_or(0);
    const bool inCall = callOptions.has_value();
    const bool fromOptions = inCall && !(options & 8);
    for (;;) {
        int answer = wxID_YES;
        if (!fromOptions && vorn::automatedRun()) {
            if (!inCall && m_runEnding) {
                logging::warning(String("Unattended run: the modified calibration was not saved"));
                answer = wxID_NO;
            } else {
                const String text = params.mainInstruction + L" " + params.content;
                if (!vorn::skipDialogInAutomationCall(text))
                    logging::warning(String("Unattended run: box not shown, answered Cancel: ") + text);
                answer = wxID_CANCEL;
            }
        } else if (!fromOptions) {
            // Asked outside a call, or because the call's options ask it.
            const vorn::UserWindowScope forTheUser;
            answer = dialog->ShowModal();
        } else if (options & 4)
            answer = wxID_NO;
        else if (options & 2)
            answer = wxID_OK;
        bool saved = false;
        // Only a person who answered the question is there to choose a file.
        const HeldValue<bool> answeredByUser(m_saveAnsweredByUser, !fromOptions);
        const HeldValue<bool> answeredFromOptions(m_saveAnsweredFromOptions, fromOptions);
        if (answer == wxID_YES) {
            saved = saveCalibration(String());
        } else if (answer == wxID_OK) {
            saved = saveCalibration(m_calibrationFileName);
        } else if (answer == wxID_COPY) {
            logging::info(String("saveNewVersion from task dialog"));
            saved = saveCalibration(vorn::nextVersionName(m_calibrationFileName));
        } else if (answer == wxID_NO) {
            setModified(false);
            result = true;
            break;
        } else {
            break;
        }
        if (saved) {
            result = true;
            break;
        }
        // Options give the same answer every time: asking again would loop.
        if (fromOptions || !guard.get()) break;
    }
    if (gw::TaskDialog* d = guard.get()) d->Destroy();
    m_savePromptDialog = {};
    return result;
}

bool EcuMediator::saveNewVersion() {
    logging::info(String("EcuMediator::saveNewVersion"));
    return saveCalibration(vorn::nextVersionName(m_calibrationFileName));
}

bool EcuMediator::saveCalibration(const String& requested) {
    logging::info(String("EcuMediator::saveCalibration: ") + requested);
    if (!m_ecu || !m_ecu->calibration().get()) return false;
    String path = requested;
    bool ask = true;
    if (!path.empty() && hasFolder(path) && vorn::directoryExists(String(wxFileName(path).GetPath()))) {
        ask = false;
    } else if (!path.empty() && !hasFolder(path)) {
        path = vorn::joinPath(calibrationsFolder(), path);
    } else {
        path = m_calibrationFileName;
        if (!hasFolder(path) || !vorn::directoryExists(String(wxFileName(path).GetPath())))
            path = vorn::joinPath(calibrationsFolder(), String(wxFileName(path).GetFullName()));
    }
    const auto askForPath = [this](const String& suggested) {
        // A file chooser waits for a person. In a run started for automation
        // nobody is there, and a client's call answered from its options has
        // asked nobody: the save that needs a name fails and says why, and
        // the calibration stays as it is, modified and open. A user who
        // answered the save question, or whom the call's options ask, is
        // there to choose.
        const bool asked = m_saveAnsweredByUser || (vorn::automationFileOptions() & 8) != 0;
        if (vorn::automatedRun() || m_saveAnsweredFromOptions || (gw::automationCallDepth() != 0 && !asked)) {
            const String why = vorn::tr(
                "The calibration was not saved: it needs a file name, and no file can be chosen without a user to "
                "choose it.");
            // A deferred request's options answered for the user, who was
            // not asked: the reason is the client's to read all the same.
            if (!vorn::skipDialogInAutomationCall(why)) {
                vorn::lastAutomationError() = why;
                logging::warning(String("Automation request: no file chooser shown: ") + why);
            }
            return String();
        }
        // The user who answered the question, or whom the options ask,
        // chooses the file.
        const vorn::UserWindowScope forTheUser;
        FileRequest request;
        request.mode = 6;
        request.title = vorn::tr("Save Calibration");
        request.defaultPath = suggested;
        request.filter = m_ecu->vyn();
        String text = m_ecu->userText();
        request.text = &text;
        const String chosen = chooseFile(request);
        if (!chosen.empty() && text != m_ecu->userText()) m_ecu->setUserText(text);
        return chosen;
    };
    if (ask) path = askForPath(path);
    if (path.empty()) return false;
    // Another instance of the program may have saved the same file since
    // it was read here; writing over it without a word would lose that.
    while (changedByAnotherProcess(path)) {
        const int answer = askAboutChangedFile(path);
        if (answer == wxID_YES) break;
        if (answer != wxID_SAVEAS) return false;
        path = askForPath(path);
        if (path.empty()) return false;
    }
    vorncom::Calibration* stored = m_ecu->storage();
    String reason;
    if (stored && stored->save(path, &reason) == vorncom::kCalibrationOk) {
        m_calibrationFileName = path;
        stampCalibrationFile(path);
        addRecentFile(path);
        m_modified = true;  // the title follows below
        setModified(false);
        return true;
    }
    if (reason.empty()) reason = String(wxSysErrorMsgStr());
    warningBox(String(vorn::tr("Could not save file \"%1\"\n")).arg(path) + reason, dialogParent());
    if (m_host) m_host->refreshTitle();
    return false;
}

void EcuMediator::stampCalibrationFile(const String& path) {
    m_stampedPath = path;
    m_fileStamp = calibration_files::fileStamp(path);
}

bool EcuMediator::changedByAnotherProcess(const String& path) const {
    if (m_stampedPath.empty() || path.empty()) return false;
    if (path != m_stampedPath && !wxFileName(path).SameAs(wxFileName(m_stampedPath))) return false;
    return calibration_files::changedSince(m_fileStamp, calibration_files::fileStamp(path));
}

int EcuMediator::askAboutChangedFile(const String& path) {
    const String text =
        String(vorn::tr("\"%1\" has been changed by another program since this calibration was opened or saved.\n\n"
                        "Overwrite it and lose those changes, save this calibration under another name, or cancel?"))
            .arg(path);
    logging::warning(String("EcuMediator::saveCalibration: the file changed on disk: ") + path);
    if (gw::automationCallDepth() != 0) {
        vorn::lastAutomationError() = text;
        return wxID_CANCEL;
    }
    gw::CustomDialogButton overwrite, saveAs, cancel;
    overwrite.id = wxID_YES;
    overwrite.label = vorn::tr("&Overwrite");
    saveAs.id = wxID_SAVEAS;
    saveAs.label = vorn::tr("Save &As...");
    cancel.id = wxID_CANCEL;
    cancel.label = vorn::tr("&Cancel");
    for (gw::CustomDialogButton* b : {&overwrite, &saveAs, &cancel}) {
        b->flags = 256;
        b->alignment = wxALIGN_RIGHT;
    }
    return gw::AppCustomMessageBox(text, gw::findThemedPng(String("warning.png")), {overwrite, saveAs, cancel},
                                   dialogParent(), String(vorn::tr("File Changed")));
}

bool EcuMediator::mergeWithConversion(vorncom::ICalibration* first, vorncom::ICalibration* second) {
    logging::info(String("EcuMediator::mergeWithConversion"));
    if (wxTheApp) wxTheApp->Yield(true);
    CalibrationTools* tools = calibrationTools(CalibrationTools::ConversionWizard);
    if (!tools || !second) return false;
    if (tools->runConversionWizard(dialogParent(), first, second) != wxID_OK) return false;
    const std::time_t now = m_clock ? m_clock() : std::time(nullptr);
    const String backup = calibration_files::mergeBackupPath(calibrationsFolder(), now);
    wxFileName::Mkdir(wxFileName(backup).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    vorncom::Calibration* stored = second->storage();
    String reason;
    if (!stored || stored->save(backup, &reason) != vorncom::kCalibrationOk) {
        // The merge itself has succeeded; a missing backup is only logged.
        logging::warning(String("Could not save the merge backup %0: %1").arg(backup).arg(reason));
    }
    return true;
}
