/*
 * Builds the support zip one entry after another. The archive is opened first, the version text
 * goes in, the entries that depend on a session follow, and the log file comes last before the
 * archive is closed. Sources that can only save to disk are written to the temporary folder,
 * packed under their file name and deleted again. An entry's name joins the report's list only
 * once the zip has taken it, so a source that failed does not show up there.
 */
#include "app/core/DiagnosticsReport.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/LogFiles.h"
#include "app/base/core/StatusMessages.h"
#include "app/base/core/TemporaryFiles.h"
#include "app/base/session/Session.h"
#include "app/core/App.h"
#include "app/gui/mediator/EcuMediator.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Files.h"
#include "framework/core/FsPath.h"
#include "framework/core/Logger.h"
#include "framework/core/Paths.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/files/ShellMenus.h"
#include "framework/platform/DesktopLaunch.h"
#include "framework/services/capture/CaptureFile.h"
#include "framework/services/streams/ZipWriter.h"

#include <wx/bitmap.h>
#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/window.h>

#include <exception>
#include <string>

using vorn::String;

String diagnosticsReportPath(const String& folder, const wxDateTime& when) {
    const String stem = String("diagnostic-") + String(when.Format("%Y%m%dT%H%M%S"));
    String path = vorn::joinPath(folder, stem + ".zip");
    // Numbering starts at 2 because the plain name counts as the first. With the plain name and
    // "-2" both taken, the loop steps past them and stops at "-3".
    for (int number = 2; vorn::fileExists(path); ++number)
        path = vorn::joinPath(folder, stem + String::Format("-%d.zip", number));
    return path;
}

String diagnosticsFolder() {
    const String folder = vorn::joinPath(vorn::appFolder(4, true), String("Diagnostics"));
    vorn::createDirectories(folder);
    return folder;
}

void revealInFolder(const String& path) {
    // Only the directory goes into the open command, so the file itself is not selected.
    const std::string folder = vorn::toNativePath(vorn::directoryOf(path));
    vorn::gui::wx::ShellLauncher::current().launch(vorn::platform::desktopOpenCommand(folder));
}

// The zip being written, with the names of the entries it took.
class DiagnosticsReport::Archive {
public:
    // The list belongs to the report and is held by reference, so the report must outlive the
    // archive.
    explicit Archive(std::vector<String>& entries) : m_entries(entries) {}
    bool open(const String& path) { return m_zip.open(path); }
    bool close() { return m_zip.close(); }
    void addText(const std::string& utf8, const String& name) {
        vorn::ZipWriteInfo info;
        info.setTimeNow();
        // A text the zip refuses is dropped without a message, and its name is not listed.
        if (m_zip.addBuffer(utf8.data(), utf8.size(), name, info)) m_entries.push_back(name);
    }
    // The entry takes the file's name.
    bool addFile(const String& path) {
        if (!m_zip.addFile(path)) return false;
        // The bare file name is listed, so the names callers give their temporary files are the
        // names seen in the report.
        m_entries.push_back(vorn::fileName(path));
        return true;
    }

private:
    vorn::ZipWriter m_zip;
    std::vector<String>& m_entries;
};

DiagnosticsReport::DiagnosticsReport(Session* session, wxWindow* frame, const DiagnosticsReportOptions& options)
    : m_session(session), m_frame(frame), m_options(options) {}

void DiagnosticsReport::postFailure(const String& text) {
    // Without a session, or with one that has no mediator, there are no status messages to post to
    // and the text goes straight to the log.
    EcuMediator* mediator = m_session ? m_session->mediator() : nullptr;
    if (mediator)
        mediator->statusMessages().post(text, 3);
    else
        vorn::logging::error(text);
}

bool DiagnosticsReport::write(const String& path) {
    // A second write on the same object starts its list afresh.
    m_entries.clear();
    Archive zip(m_entries);
    if (!zip.open(path)) {
        vorn::appErrorBox(String(vorn::tr("Could not create the diagnostics report \"%0\".")).arg(path), wxOK);
        return false;
    }
    const String temporary = temporaryFolder();
    zip.addText(vorn::toUtf8(String("%0\n%1\n").arg(String(App::displayName())).arg(App::programVersion())),
                String("version.txt"));
    // addSessionEntries uses m_session unchecked, so this test is its precondition. The pictures
    // are taken there too: without a session the report holds the version text and at most the
    // log.
    if (m_session) addSessionEntries(zip, temporary);
    if (m_options.applicationLog && !logFilePath.empty()) {
        // The log goes in last, so failures posted while the other entries were written can be in
        // it. The flush brings lines still buffered into the file before it is copied.
        vorn::logging::flush();
        if (vorn::fileExists(logFilePath)) zip.addFile(logFilePath);
    }
    // Only the closing of the zip decides the result here; an entry that was left out does not
    // make the report fail.
    return zip.close();
}

void DiagnosticsReport::addSessionEntries(Archive& zip, const String& temporary) {
    // Mediator and ECU are each tested where they are used, so a missing one costs just the
    // entries that need it.
    EcuMediator* mediator = m_session->mediator();
    vorncom::Ecu* ecu = m_session->ecu();
    if (mediator && !mediator->serialNumber().empty())
        zip.addText(vorn::toUtf8(mediator->serialNumber()), String("serial.txt"));
    if (ecu && m_session->vyn()) zip.addText(m_session->identity().toJson(), String("ecu_identity.json"));

    if (m_options.commsLog) {
        const String file = vorn::joinPath(temporary, String("comms_log.vcap.xz"));
        // Whatever the capture throws becomes a status message here, so the entries below still
        // get written.
        try {
            const CommsCapture& capture = commsCapture();
            if (capture.file) {
                capture.file->saveCopyCompressed(file);
                zip.addFile(file);
                vorn::deleteFile(file);
            }
        } catch (const vorn::Exception& e) {
            postFailure(String("Failed to save comms log: ") + e.message());
        } catch (const std::exception& e) {
            postFailure(String("Failed to save comms log: ") + vorn::exceptionText(e));
        }
    }

    if (m_options.calibration && ecu && m_session->vyn()) {
        if (vorncom::Calibration* calibration = ecu->storage()) {
            const vorncom::EcuIdentity& identity = m_session->identity();
            // The calibration's file name comes from the definition; a subfolder keeps it apart
            // from the fixed names used in the temporary folder itself.
            const String folder = vorn::joinPath(temporary, String("cal"));
            vorn::createDirectories(folder);
            // A definition read without an identity names the file itself.
            const bool named = !identity.name().empty();
            String name = named ? String(String::FromUTF8(identity.name().c_str())) : m_session->vyn()->name();
            // The name alone decides which source is used for both parts. An identity with a name
            // but no version gives just the name; the definition's version is not mixed in.
            const String version(
                (named ? String(String::FromUTF8(identity.version().c_str())) : m_session->vyn()->version())
                    .Strip(wxString::both));
            name = String(name.Strip(wxString::both));
            // Name " Demo " and version "1.2" give "Demo.1.2" and so the file "Demo.1.2.ZolTune".
            // The fallback below applies only when both parts are blank.
            if (!version.empty()) name += String(".") + version;
            if (name.empty()) name = String("calibration");
            const String file = vorn::joinPath(folder, name + ".ZolTune");
            // The save reports failure through its code, which the message passes on to the user.
            const int code = calibration->save(file);
            if (code != vorncom::kCalibrationOk) {
                postFailure(String(vorn::tr("Failed to save calibration, code %0")).arg(code));
            } else {
                zip.addFile(file);
                vorn::deleteFile(file);
            }
        }
    }

    if (m_options.applicationScreenshot && m_frame) {
        // Entries of the report, not pictures of the program.
        const String png(".png");
        // This picture is what the screen shows inside the frame's rectangle, including any other
        // window lying over it. The next one is taken from the frame itself.
        addPicture(zip, copyScreenArea(m_frame->GetScreenRect()),
                   vorn::joinPath(temporary, String("screenshot") + png));
        // The bitmap starts out invalid, so if the snapshot leaves it untouched, addPicture skips
        // the entry.
        wxBitmap drawn;
        vorn::gui::wx::snapshotWindow(m_frame, drawn, 24);
        addPicture(zip, drawn, vorn::joinPath(temporary, String("screenshot.print") + png));
    }

    // The status messages are saved after the other session entries, so that a failure posted
    // above, such as a calibration that could not be saved, is in the file.
    if (m_options.statusLog && mediator) {
        const String file = vorn::joinPath(temporary, String("status_log.txt"));
        try {
            mediator->statusMessages().saveToFile(file);
            if (vorn::fileExists(file)) {
                zip.addFile(file);
                vorn::deleteFile(file);
            }
        } catch (const vorn::Exception& e) {
            postFailure(String("Failed to save status log: ") + e.message());
        } catch (const std::exception& e) {
            postFailure(String("Failed to save status log: ") + vorn::exceptionText(e));
        }
    }
}

void DiagnosticsReport::addPicture(Archive& zip, const wxBitmap& bitmap, const String& path) {
    // An invalid bitmap is passed over silently, while a picture that cannot be saved as PNG is
    // reported.
    if (!bitmap.IsOk()) return;
    if (!bitmap.ConvertToImage().SaveFile(path, wxBITMAP_TYPE_PNG)) {
        postFailure(String("Failed to save screenshot to: ") + path);
        return;
    }
    zip.addFile(path);
    vorn::deleteFile(path);
}
