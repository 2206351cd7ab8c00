#include "app/gui/layouts/QvPackage.h"
#include "framework/core/HookSlots.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/TemporaryFiles.h"
#include "app/gui/workspace/TabButtons.h"
#include "ecu/definition/files/EcuInstall.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Exception.h"
#include "framework/core/FolderScan.h"
#include "framework/core/FsPath.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"

#include <wx/utils.h>

#include <filesystem>
#include <system_error>

namespace vorn::layouts {

namespace {
PackageHooks& hooksStore() {
    static PackageHooks hooks;
    return hooks;
}
}  // namespace

void setPackageHooks(PackageHooks hooks) { hooksStore() = std::move(hooks); }

namespace {
const vorn::HookSlot kHookSlotPackageHooks("PackageHooks", [] {
    const auto& h = hooksStore();
    return bool(h.openDefinitionIdentity) || bool(h.firmwareProgrammingAlive) || bool(h.startFirmwareProgramming) ||
           bool(h.reloadTabButtonsAndLayouts) || bool(h.closeCalibrationForRestore) || bool(h.afterRestore) ||
           bool(h.installDefinition) || bool(h.openDefinitionPath) || bool(h.calibrationOpen) ||
           bool(h.openCalibrationPath) || bool(h.saveCalibrationCopy) || bool(h.writeCurrentLayout) ||
           bool(h.writeTabButtons) || bool(h.calibrationIdentity) || bool(h.conversionTarget) ||
           bool(h.chooseSaveFile) || bool(h.definitionInstalled) || bool(h.exploreFolder);
});
}  // namespace

const PackageHooks& packageHooks() { return hooksStore(); }

}  // namespace vorn::layouts

namespace {

namespace gw = vorn::gui::wx;

// Entry names use backslashes whatever the system's separator.
vorn::String entryName(const vorn::String& folder, const vorn::String& rest) {
    std::wstring text = vorn::toStdWString(rest);
    for (wchar_t& ch : text)
        if (ch == L'/') ch = L'\\';
    if (!text.empty() && text.front() != L'\\') text.insert(text.begin(), L'\\');
    return folder + vorn::String(text);
}

// The path below folder, starting with its separator.
vorn::String relativeBelow(const vorn::String& path, const vorn::String& folder) {
    const std::wstring p = vorn::toStdWString(path);
    std::wstring f = vorn::toStdWString(folder);
    while (!f.empty() && (f.back() == L'/' || f.back() == L'\\')) f.pop_back();
    return vorn::String(p.compare(0, f.size(), f) == 0 ? p.substr(f.size()) : p);
}

void errorBox(const vorn::String& text) { vorn::appMessageBox(text, wxOK | wxICON_ERROR); }

std::vector<gw::TaskDialogButton> okOnly() {
    gw::TaskDialogButton ok;
    ok.id = wxID_OK;
    ok.flags = gw::TaskDialogButton::Default;
    return {ok};
}

}  // namespace

QvPackage::QvPackage() { setZeroDates(true); }

void QvPackage::setBackupFolders(const vorn::String& userData, const vorn::String& definitions) {
    m_userDataFolder = userData;
    m_definitionsFolder = definitions;
}

bool QvPackage::save(const vorn::String& path) {
    if (identity().empty()) {
        const auto& source = vorn::layouts::packageHooks().openDefinitionIdentity;
        if (source) setIdentity(source());
    }
    create(path);
    return lastCloseSucceeded();
}

void QvPackage::write(vorn::ZipWriter& archive) {
    qvcore::Package::write(archive);
    for (const vorn::String& file : derivedFiles())
        if (!file.isEmpty()) writeTabButtons(archive, file);
}

void QvPackage::writeTabButtons(vorn::ZipWriter& archive, const vorn::String& path) {
    vorn::String temporary;
    try {
        TabButtons list;
        if (!list.load(path)) throw vorn::Exception(vorn::tr("Failed to read tab buttons file: ") + path);
        // Lists that differ only in their extension share one folder.
        const vorn::String folder = vorn::String(L"tab_buttons\\") + vorn::fileStem(path);
        for (TabButtonItem& button : list.buttons.items) {
            const vorn::String layoutName = vorn::fileName(vorn::preferredPath(button.path));
            addFile(archive, button.path, folder + L"\\" + layoutName);
            if (button.iconRef.kind == vorn::IconDialogItem::CustomFile) {
                const vorn::String icon = button.iconRef.customFilePath();
                if (!icon.isEmpty()) addFile(archive, icon, vorn::String(L"icons\\") + vorn::fileName(icon));
            }
            // Installing puts the layout's new place here.
            button.path = vorn::fileStem(path) + L"\\" + layoutName;
        }
        temporary = temporaryFileName(vorn::String(L"vtb"));
        if (!list.save(temporary)) throw vorn::Exception(vorn::tr("Failed to write file: ") + temporary);
        addFile(archive, temporary, folder + L"\\" + vorn::fileName(path));
    } catch (const vorn::Exception& e) {
        errorBox(e.message());
    }
    if (!temporary.isEmpty()) {
        std::error_code ignored;
        std::filesystem::remove(vorn::toFsPath(temporary), ignored);
    }
}

bool QvPackage::writeBackup(const vorn::String& path, bool includeDefinitions) {
    wxBusyCursor busy;
    vorn::ZipWriter archive;
    if (!archive.open(path)) {
        errorBox(vorn::tr("Failed to create file: ") + path);
        return false;
    }
    beginWriting(path);
    const vorn::String userData = m_userDataFolder.isEmpty() ? vorn::appFolder(1, true) : m_userDataFolder;
    const vorn::String definitions =
        m_definitionsFolder.isEmpty() ? vorncom::EcuInstallHandler::instance().definitionsFolder() : m_definitionsFolder;

    vorn::ScanOptions recursive;
    recursive.recursive = true;
    vorn::StringList definitionFiles, userFiles;
    if (includeDefinitions) vorn::scanFolder(definitionFiles, definitions, vorn::String(), recursive);
    vorn::scanFolder(userFiles, userData, vorn::String(), recursive);
    const auto temporaryFile = [](const vorn::String& file) { return vorn::wildcardMatch(vorn::fileName(file), vorn::String(L"*.tmp")); };
    definitionFiles.remove_if(temporaryFile);
    userFiles.remove_if(temporaryFile);

    std::vector<vorn::String> failed;
    for (const vorn::String& file : definitionFiles)
        if (!addFile(archive, file, entryName(vorn::String(L"common_vyn"), relativeBelow(file, definitions))))
            failed.push_back(file);
    for (const vorn::String& file : userFiles)
        if (!addFile(archive, file, entryName(vorn::String(L"user_files"), relativeBelow(file, userData))))
            failed.push_back(file);

    bool result = true;
    if (!failed.empty()) {
        vorn::String detail;
        for (std::size_t i = 0; i < failed.size(); ++i) detail += (i ? vorn::String(L"\r\n") : vorn::String()) + failed[i];
        vorn::appErrorBox(vorn::tr("Some files failed to be added to the package."), detail, okOnly());
        result = false;
    }
    archive.close();
    return result;
}
