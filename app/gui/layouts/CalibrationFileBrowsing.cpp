/*
 * Runs one modal browser per call and copies its outcome out before the window is destroyed: the
 * folder to the user settings, the notes to the caller, the path as the result. The variant that
 * takes a definition only works out the identity and forwards.
 */
#include "app/gui/layouts/CalibrationFileBrowsing.h"

#include "app/base/layouts/FileNaming.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/layouts/CalBrowser.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/GuardedPtr.h"

namespace vorn::layouts {

String browseCalibrationFile(wxWindow* parent, const String& title, const vorncom::EcuIdentity& identity,
                             uint32_t /*option*/, uint32_t modeFlags, const String& initialPath, String* notes) {
    const uint32_t kinds = CalBrowserCalibration | ((modeFlags & kBrowseFolder) ? CalBrowserFolder : 0u);
    auto* browser = new CalBrowser(parent, title, kinds, (modeFlags & kBrowseSave) != 0, initialPath);
    // The window can be destroyed while its modal loop runs, for instance together with its
    // parent. The guard then turns null, and neither the reads after ShowModal() nor Destroy()
    // touch it.
    GuardedPtr<CalBrowser> alive(browser);
    if (modeFlags & kBrowseIdentityChoices)
        browser->setIdentityChoices(identity);
    else
        browser->setIdentityFilters(identity);
    if (notes) browser->setNotes(*notes);
    String chosen;
    if (browser->ShowModal() == wxID_OK && alive) {
        // The program keeps one calibration folder for opening and saving.
        UserSettings& user = ::appSettings().user;
        const String folder = browser->currentFolder();
        // Settings are written only when the folder differs, so accepting in the same folder costs
        // no save.
        if (folder != user.lastCal) {
            user.lastCal = folder;
            user.save();
        }
        if (notes) *notes = browser->notes();
        chosen = browser->selectedPath();
    }
    if (alive) browser->Destroy();
    return chosen;
}

String browseCalibrationFileFor(wxWindow* parent, const String& title, const vorncom::Vyn* definition,
                                uint32_t option, uint32_t modeFlags, const String& initialPath, String* notes) {
    return browseCalibrationFile(parent, title, definition ? definition->identity() : vorncom::EcuIdentity(), option,
                                 modeFlags, initialPath, notes);
}

}  // namespace vorn::layouts
