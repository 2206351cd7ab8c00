#include "app/core/CalibrationEncryption.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/layouts/CalibrationFileBrowsing.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/Exception.h"
#include "framework/core/Logger.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/ButtonEdit.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <exception>
#include <utility>

#ifndef CALVIX_CAL_ACCESS_KEY
#define CALVIX_CAL_ACCESS_KEY ""
#endif

using vorn::String;
using vorn::tr;
namespace gw = vorn::gui::wx;

namespace cal_encryption {

namespace {

CalibrationBrowser& installedBrowser() {
    static CalibrationBrowser browser;
    return browser;
}

String browseForCalibration(wxWindow* parent, const String& title) {
    if (const CalibrationBrowser& browser = installedBrowser()) return browser(parent, title);
    return vorn::layouts::browseCalibrationFile(parent, title, vorncom::EcuIdentity(), 0, 0,
                                                appSettings().user.lastCal);
}

void warn(const String& text, wxWindow* parent) { vorn::appMessageBox(text, wxOK | wxICON_WARNING, parent); }

// A save dialog in the last calibration folder offering the proposal; the
// chosen path, empty when cancelled.
String askSavePath(wxWindow* parent, const char* title, const String& proposal) {
    gw::FileDialogParams params;
    params.message = tr(title);
    params.directory = appSettings().user.lastCal;
    params.path = vorn::joinPath(params.directory, vorn::fileName(proposal));
    params.wildcard = tr("*.*|*.*");
    params.style = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
    if (!params.run(parent)) return String();
    return params.path;
}

}  // namespace

std::string encryptionKey() {
    wxString value;
    if (!wxGetEnv("QVV4_CAL_ENCRYPT_KEY", &value) || value.empty()) return std::string();
    return String(value).toAnsi();
}

bool commandsAvailable() { return !encryptionKey().empty(); }

const std::string& fixedAccessKey() {
    static const std::string key(CALVIX_CAL_ACCESS_KEY);
    return key;
}

String proposedEncryptedName(const String& path, const std::string& key, const std::string& accessKey) {
    if (!accessKey.empty() && key == accessKey) return vorn::fileStem(path) + ".zcalsec";
    return path + "sec";
}

String proposedDecryptedName(const String& path) {
    const String extension = vorn::fileExtension(path);
    const String stem = vorn::fileStem(path);
    if (extension == String(".ZolTunesec")) return stem + ".ZolTune";
    if (extension.EndsWith("sec")) return stem + String(extension.substr(0, extension.length() - 3));
    return stem + ".decrypted" + extension;
}

CalibrationBrowser setCalibrationBrowser(CalibrationBrowser browser) {
    return std::exchange(installedBrowser(), std::move(browser));
}

void encryptCalibrationCommand(wxWindow* parent) {
    const std::string key = encryptionKey();
    if (key.empty()) return;
    const String source = browseForCalibration(parent, tr("Select calibration to encrypt"));
    if (source.empty()) return;
    try {
        vorncom::CalibrationMessages messages;
        vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration = vorncom::Calibration::loadFile(source, messages);
        if (!calibration) {
            warn(tr("Failed to open calibration."), parent);
            return;
        }
        const String target =
            askSavePath(parent, "Save Encrypted Calibration", proposedEncryptedName(source, key, fixedAccessKey()));
        if (target.empty()) return;
        String error;
        if (calibration->saveEncrypted(target, key.data(), key.size(), &error)) {
            vorn::appMessageBox(String(tr("Secure calibration written to:\n")) + target, wxOK | wxICON_INFORMATION,
                                parent);
        } else {
            vorn::logging::warning(error);
            warn(tr("Failed to write calibration."), parent);
        }
    } catch (const std::exception& e) {
        warn(String(tr("Failed to open calibration:\n")) + vorn::exceptionText(e), parent);
    }
}

void decryptCalibrationCommand(wxWindow* parent) {
    const std::string key = encryptionKey();
    if (key.empty()) return;
    gw::FileDialogParams open;
    open.message = tr("Decrypt Calibration");
    open.directory = appSettings().user.lastCal;
    open.wildcard = tr("*.*|*.*");
    open.style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    if (!open.run(parent)) return;
    const String source = open.path;
    try {
        vorncom::CalibrationMessages messages;
        vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration =
            vorncom::Calibration::loadEncrypted(source, key.data(), key.size(), nullptr, messages);
        if (!calibration) {
            warn(tr("Failed to load calibration: "), parent);
            return;
        }
        const String target = askSavePath(parent, "Save Decrypted Calibration", proposedDecryptedName(source));
        if (target.empty()) return;
        if (!calibration->saveAs(target)) warn(tr("Failed to write calibration"), parent);
    } catch (const std::exception& e) {
        warn(String(tr("Failed to load calibration: ")) + vorn::exceptionText(e), parent);
    }
}

}  // namespace cal_encryption
