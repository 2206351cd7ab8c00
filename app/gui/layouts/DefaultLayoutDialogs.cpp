/*
 * Resolves an ECU to a layout path by settling on a variant name and turning it into a path with
 * findVariantLayout(). The variant, not the path, is stored under a settings key per ECU name, so
 * the file is looked up anew at each call. The two dialogs install what the user picks and hand
 * back a variant or a path; defaultLayoutFor() joins them and writes the setting.
 */
#include "app/gui/layouts/DefaultLayoutDialogs.h"

#include "app/base/core/AppConstants.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/base/layouts/DefaultLayouts.h"
#include "app/base/layouts/LayoutFileInfo.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/layouts/LayoutFileBrowser.h"
#include "app/gui/layouts/LayoutHooks.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/TaskDialog.h"

#include <memory>

namespace vorn::layouts {

using namespace gui::wx;

namespace {

enum { kInstallFile = 1001, kCheckForUpdates = 1002 };

// Carries over the ECU name alone, so the browser is given no version to filter by.
vorncom::EcuIdentity withoutVersion(const vorncom::EcuIdentity& identity) {
    vorncom::EcuIdentity out;
    out.set("Name", identityEcuName(identity));
    return out;
}

// The browser is destroyed with the scope.
struct BrowserScope {
    LayoutFileBrowser* browser;
    // Runs on early returns and exceptions too. Destroy() is how wxWidgets disposes of a top-level
    // window, which may still have events pending.
    ~BrowserScope() { browser->Destroy(); }
};

}  // namespace

String defaultLayoutFor(wxWindow* parent, const vorncom::EcuIdentity& identity) {
    const String key = String(kLayoutVariantKey) + identityEcuName(identity);
    String variant = ::appSettings().user.value(key, Variant(String())).toString();
    String path;
    // A remembered variant whose layout is no longer found leaves the path empty, and the search
    // goes on below.
    if (!variant.empty()) path = findVariantLayout(identity, variant);
    if (path.empty()) {
        const std::vector<String> variants = layoutVariants(identity);
        // A single variant needs no question. With two or more the user picks, and cancelling ends
        // the search there, without the installation prompt.
        if (variants.size() == 1) {
            variant = variants.front();
        } else if (variants.size() > 1 && !isHelpGenerationRun()) {
            variant = selectDefaultLayout(parent, identity);
            if (variant.empty()) return String();
        }
        if (!variant.empty()) path = findVariantLayout(identity, variant);
        if (path.empty()) {
            path = promptForDefaultLayout(parent, identity);
            // The variant comes from the file just installed, so the next call finds it without
            // asking.
            if (!path.empty()) variant = LayoutFileInfo(path).variant;
        }
    }
    // An empty variant is not stored, so a dismissed prompt does not wipe an earlier choice.
    if (!variant.empty()) ::appSettings().user.setValue(key, Variant(variant));
    return path;
}

String selectDefaultLayout(wxWindow* parent, const vorncom::EcuIdentity& identity) {
    if (skipSideQuestionInAutomationCall(tr("Select default layout"))) return String();
    try {
        BrowserScope scope{new LayoutFileBrowser(parent, tr("Select default layout"), false, String())};
        scope.browser->hideBrowsePage();
        scope.browser->hideReplaceTabs();
        scope.browser->setIdentity(withoutVersion(identity));
        if (scope.browser->ShowModal() != wxID_OK) return String();
        const String path = scope.browser->selectedPath();
        const LayoutFileInfo info(path);
        // A framework exception from here is shown below and becomes an empty result, which
        // defaultLayoutFor() treats like a cancel.
        installLayout(path);
        return info.variant;
    } catch (const Exception& e) {
        appErrorBox(e.message(), wxOK, parent);
        return String();
    }
}

String promptForDefaultLayout(wxWindow* parent, const vorncom::EcuIdentity& identity) {
    if (isHelpGenerationRun()) return String();
    TaskDialogParams params;
    params.title = appDisplayName();
    params.mainInstruction = String(tr("No default layout found for %0")).arg(identity.displayNameOrUnknown()).str();
    if (skipSideQuestionInAutomationCall(params.mainInstruction)) return String();
    params.content = tr("A layout is required to interact with the ECU.");
    TaskDialogButton install;
    install.id = kInstallFile;
    install.label = tr("Install File");
    install.note = tr("Select a layout file from disk.");
    install.icon = findThemedPng(String("folder-open.png"));
    TaskDialogButton update;
    update.id = kCheckForUpdates;
    update.label = tr("Check for Updates");
    update.note = String(tr("Check for %0 update.")).arg(appDisplayName()).str();
    update.icon = findThemedPng(String("update.png"));
    params.commandButtons = {install, update};
    TaskDialogButton cancel;
    cancel.id = wxID_CANCEL;
    params.footerButtons = {cancel};

    int answer = wxID_CANCEL;
    {
        // The block ends the dialog's life before the update check or the browser starts.
        TaskDialog dialog(parent, params);
        answer = dialog.ShowModal();
    }
    // The check yields no layout for this call, so the result is empty even after the user chose
    // it.
    if (answer == kCheckForUpdates) {
        if (const auto check = layoutHooks().checkForUpdates) check();
        return String();
    }
    if (answer != kInstallFile) return String();
    BrowserScope scope{new LayoutFileBrowser(parent, tr("Install Layout"), false, String())};
    scope.browser->setIdentity(withoutVersion(identity));
    scope.browser->showBrowsePage();
    scope.browser->hideInstalledPage();
    scope.browser->hideReplaceTabs();
    if (scope.browser->ShowModal() != wxID_OK) return String();
    return installLayout(scope.browser->selectedPath());
}

}  // namespace vorn::layouts
