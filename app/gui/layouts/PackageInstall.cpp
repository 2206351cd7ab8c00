#include "app/gui/layouts/PackageInstall.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/TemporaryFiles.h"
#include "app/base/install/EntryNames.h"
#include "app/base/layouts/FileNaming.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/layouts/BrowserSupport.h"
#include "app/gui/workspace/TabButtons.h"
#include "ecu/definition/files/EcuInstall.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Files.h"
#include "framework/core/FolderScan.h"
#include "framework/core/FsPath.h"
#include "framework/core/Paths.h"
#include "framework/core/StandardItemModel.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/grids/TreeGrid.h"
#include "framework/gui/shell/PageContainer.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <filesystem>
#include <system_error>

namespace vorn::layouts {

namespace gw = gui::wx;
namespace fs = std::filesystem;

namespace {

String utf8(const std::string& text) { return DecodeString(text, 65001); }

fs::path nativePath(const String& path) { return toFsPath(path); }

bool endsWithNoCase(const String& text, const wchar_t* suffix) {
    const std::wstring t = toStdWString(text);
    const std::wstring s(suffix);
    return t.size() >= s.size() && String(t.substr(t.size() - s.size())).CmpNoCase(String(s)) == 0;
}

bool ensureFolder(const String& folder) {
    std::error_code error;
    fs::create_directories(nativePath(folder), error);
    return fs::is_directory(nativePath(folder), error);
}

void warningBox(wxWindow* parent, const String& text) { appMessageBox(text, wxOK | wxICON_WARNING, parent); }

// A folder field whose "..." picks a folder.
class FolderField : public gw::AbstractFileBrowseEdit {
public:
    explicit FolderField(wxWindow* parent) : AbstractFileBrowseEdit(parent, "...") {}
    void browse() override {
        wxDirDialog dialog(GetParent(), wxDirSelectorPromptStr, path());
        if (dialog.ShowModal() == wxID_OK) setPath(String(dialog.GetPath()));
    }
};

wxStaticText* boldLabel(wxWindow* parent, const String& text, int larger) {
    auto* label = new wxStaticText(parent, wxID_ANY, text);
    wxFont font = label->GetFont();
    font.SetWeight(wxFONTWEIGHT_BOLD);
    font.SetPointSize(font.GetPointSize() + larger);
    label->SetFont(font);
    return label;
}

}  // namespace

// ---- FileConflictDialog -----------------------------------------------------

FileConflictDialog::FileConflictDialog(wxWindow* parent, const qvcore::FileConflict& conflict, int remaining)
    : Dialog(parent, tr("Copy File"), detail::kPackageDialogStyle) {
    const int wrap = 350 * GetDPIScaleFactor();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* heading = boldLabel(this, tr("There is already a file with the same name in this location."), 2);
    heading->Wrap(wrap);
    sizer->Add(heading, 0, wxALL, 8);
    sizer->Add(boldLabel(this, fileName(conflict.destination), 0), 0, wxLEFT | wxRIGHT, 8);
    auto* folder = new wxStaticText(this, wxID_ANY, parentPath(conflict.destination) + String(L"\\"));
    folder->Wrap(wrap);
    sizer->Add(folder, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    sizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

    struct Choice {
        const char* topic;
        String label;
        String explanation;
        int code;
    };
    const Choice choices[] = {
        {"FileConflictDialog/replaceButton", tr("Copy and Replace"),
         tr("Replace the file in the destination folder with the file being copied."), wxID_REPLACE},
        {"FileConflictDialog/dontCopyButton", tr("Don't copy"), tr("Existing file will be left unchanged."), wxID_IGNORE},
        {"FileConflictDialog/renameCopy", tr("Copy, but keep both files"),
         tr("The file being copied will be renamed to:\n\"%0\".").arg(conflict.newName), wxID_NEW},
    };
    wxSize largest;
    for (const Choice& choice : choices) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticBitmap(this, wxID_ANY, gw::findThemedPng("go").bundle()), 0, wxALL, 4);
        auto* column = new wxBoxSizer(wxVERTICAL);
        auto* button = new gw::Button(this, choice.label);
        wxFont font = button->GetFont();
        font.SetWeight(wxFONTWEIGHT_BOLD);
        font.SetPointSize(font.GetPointSize() + 2);
        button->SetFont(font);
        detail::assignHelpTopic(choice.topic, button);
        const int code = choice.code;
        button->clicked.connect([this, code] { endDialog(code); });
        m_buttons[code] = button;
        largest.IncTo(button->GetBestSize());
        column->Add(button, 0, wxBOTTOM, 2);
        auto* explanation = new wxStaticText(this, wxID_ANY, choice.explanation);
        explanation->Wrap(wrap);
        column->Add(explanation);
        row->Add(column, 1, wxALL, 4);
        sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    }
    for (auto& [code, button] : m_buttons) button->SetMinSize(largest);
    sizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 8);
    m_forAll = new wxCheckBox(this, wxID_ANY, tr("Do for the remaining %0 conflict(s)").arg(remaining));
    detail::assignHelpTopic("FileConflictDialog/doForAllCheck", m_forAll);
    m_forAll->Enable(remaining > 0);
    sizer->Add(m_forAll, 0, wxALL, 8);
    SetSizerAndFit(sizer);
    SetMinSize(wxSize(-1, 400 * GetDPIScaleFactor()));
    wxSize size = GetBestSize();
    size.IncTo(wxSize(-1, 400 * GetDPIScaleFactor()));
    SetSize(size);
}

bool FileConflictDialog::forRemaining() const { return m_forAll->IsChecked(); }

gw::Button* FileConflictDialog::choiceButton(int code) const {
    const auto found = m_buttons.find(code);
    return found == m_buttons.end() ? nullptr : found->second;
}

// ---- QvPackageInstallDialog -------------------------------------------------

QvPackageInstallDialog::QvPackageInstallDialog(wxWindow* parent, std::unique_ptr<QvPackage> package,
                                               const vorncom::EcuIdentity& target)
    : Dialog(parent, tr("Install Package"), detail::kPackageDialogStyle), m_package(std::move(package)), m_target(target) {
    m_backup = m_package->hasUserFiles();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pages = new gw::PageContainer(this);
    detail::assignHelpTopic("QvPackageInstallDialog/pages", m_pages);

    auto* options = new wxPanel(m_pages);
    m_optionsPage = options;
    detail::assignHelpTopic("QvPackageInstallDialog/pageOptions", options);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(boldLabel(options, tr("Package Install Options"), 0), 0, wxALL, 6);
    const auto addBox = [&](const char* topic, const String& label, bool on) {
        auto* box = new wxCheckBox(options, wxID_ANY, label);
        box->SetValue(on);
        detail::assignHelpTopic(topic, box);
        column->Add(box, 0, wxALL, 4);
        return box;
    };
    if (m_backup) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticBitmap(options, wxID_ANY, gw::findThemedPng("info").bundle()), 0, wxALL, 4);
        m_information = new wxStaticText(
            options, wxID_ANY, tr("This is a backup restoration package.\n\nIt will overwrite all of your user settings."));
        detail::assignHelpTopic("QvPackageInstallDialog/information", m_information);
        row->Add(m_information, 1, wxALL, 4);
        column->Add(row, 0, wxEXPAND);
    } else {
        if (m_package->hasFirmware())
            m_upgradeFirmware = addBox("QvPackageInstallDialog/upgradeFirmwareCheck", tr("Upgrade firmware"), true);
        if (m_package->hasDefinitions()) {
            m_installDefinitions =
                addBox("QvPackageInstallDialog/installEcuDefinitions", tr("Install ECU Definitions"), true);
            // A firmware package always brings its definitions and templates.
            m_installDefinitions->Enable(!m_upgradeFirmware);
        }
        if (m_package->hasConversions()) {
            m_installConversions =
                addBox("QvPackageInstallDialog/installConversionTemplates", tr("Install Conversion Templates"), true);
            m_installConversions->Enable(!m_upgradeFirmware);
        }
        if (m_package->hasDefaultTabs())
            m_installDefaultTabs = addBox("QvPackageInstallDialog/installDefaultTabs", tr("Install default tabs"), true);
        if (m_package->hasTabButtons()) {
            m_installTabButtons = addBox("QvPackageInstallDialog/installTabButtons", tr("Install tab buttons"), true);
            column->Add(new wxStaticText(options, wxID_ANY, tr("Tab buttons: Tabs installation folder")), 0, wxALL, 4);
            m_tabFolder = new FolderField(options);
            m_tabFolder->setPath(::appSettings().user.baseLayoutsFolder());
            detail::assignHelpTopic("QvPackageInstallDialog/tabButtonsInstallFolder", m_tabFolder);
            column->Add(m_tabFolder, 0, wxEXPAND | wxALL, 4);
        }
        if (m_package->hasVcsFiles())
            m_installColours = addBox("QvPackageInstallDialog/installColourSettings", tr("Install colour settings"), true);
        if ((m_installDefaultTabs || m_installTabButtons) && !m_target.empty() &&
            utf8(m_target.name() + m_target.version()) != m_package->identity().displayName()) {
            String name = utf8(m_target.name()), version = utf8(m_target.version());
            name.Trim(true).Trim(false);
            version.Trim(true).Trim(false);
            m_convertTabs =
                addBox("QvPackageInstallDialog/convertTabs", tr("Convert tabs to %0.%1").arg(name).arg(version), false);
        }
        m_promptOverwrites = addBox("QvPackageInstallDialog/promptOverwrites", tr("Prompt for file overwrites"), true);
    }
    options->SetSizer(column);
    m_pages->addPage(options);

    m_details = new gw::StandardItemGrid(m_pages);
    detail::assignHelpTopic("QvPackageInstallDialog/pageDetails", m_details);
    m_pages->addPage(m_details);
    m_pages->setCurrentPage(options);
    sizer->Add(m_pages, 1, wxEXPAND | wxALL, 6);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    m_install = new gw::Button(this, tr("&Install"));
    detail::assignHelpTopic("QvPackageInstallDialog/installButton", m_install);
    m_install->clicked.connect([this] { onInstall(); });
    m_cancel = new gw::Button(this, tr("Cancel"), 0, wxID_CANCEL);
    detail::assignHelpTopic("QvPackageInstallDialog/cancelButton", m_cancel);
    m_cancel->clicked.connect([this] { reject(); });
    buttons->Add(m_install, 0, wxALL, 4);
    buttons->Add(m_cancel, 0, wxALL, 4);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 4);
    SetSizer(sizer);
    SetSize(FromDIP(wxSize(400, 400)));
}

QvPackageInstallDialog::~QvPackageInstallDialog() = default;

wxWindow* QvPackageInstallDialog::detailsPage() const { return m_details; }

void QvPackageInstallDialog::setFolders(const String& temporary, const String& definitions, const String& userData) {
    m_temporaryFolder = temporary;
    m_definitionsFolder = definitions;
    m_userDataFolder = userData;
}

bool QvPackageInstallDialog::checked(wxCheckBox* box) const { return box && box->IsChecked(); }

void QvPackageInstallDialog::reject() {
    m_cancelled = true;
    endDialog(wxID_CANCEL);
}

void QvPackageInstallDialog::onInstall() {
    if (m_installed) {
        accept();
        return;
    }
    const PackageHooks& hooks = packageHooks();
    if (checked(m_upgradeFirmware) && hooks.firmwareProgrammingAlive && hooks.firmwareProgrammingAlive()) {
        warningBox(this, tr("Firmware Programming already in progress."));
        return;
    }
    m_cancelled = false;
    if (m_tabFolder) {
        const String folder = m_tabFolder->path();
        if (folder.empty()) {
            warningBox(this, tr("You must select a folder to store the tabs in."));
            return;
        }
        if (!ensureFolder(folder)) {
            warningBox(this, tr("Could not create selected folder to store the tabs in."));
            return;
        }
    }
    if (m_temporaryFolder.empty()) m_temporaryFolder = temporaryFolder();
    if (m_definitionsFolder.empty()) m_definitionsFolder = vorncom::EcuInstallHandler::instance().definitionsFolder();
    if (m_userDataFolder.empty()) m_userDataFolder = appFolder(1, true);

    m_pages->setCurrentPage(m_details);
    SetTitle(tr("Installing Package..."));
    m_install->Disable();
    m_install->SetLabel(tr("&Ok"));
    m_installed = true;
    if (m_backup)
        restoreBackup();
    else
        install();
}

void QvPackageInstallDialog::addResultRow(int failure, const String& text) {
    // Lets Cancel through without letting the user reach other windows.
    wxSafeYield(this, true);
    if (failure != 0) m_lastFailure = failure;
    m_rows.push_back({failure, text});
    StandardModelItemPtr item(new StandardModelItem(text, ItemSelectable | ItemEnabled));
    item->setIcon(gw::findThemedPng(failure == 0 ? "tick" : "warning"));
    m_details->append(item);
    m_details->ensureVisible(m_details->items().count() - 1, 0);
}

std::vector<std::pair<unsigned, String>> QvPackageInstallDialog::entriesIn(const String& folder, const String& pattern) {
    std::vector<std::pair<unsigned, String>> out;
    const String prefix = folder + L"\\";
    const std::vector<String> names = m_package->entryNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const String& name = names[i];
        if (!name.StartsWith(prefix)) continue;
        const String relative = name.Mid(prefix.length());
        if (!relative.empty() && wildcardMatch(relative, pattern)) out.push_back({static_cast<unsigned>(i), relative});
    }
    return out;
}

String QvPackageInstallDialog::safeTarget(const String& folder, const String& relative) {
    try {
        return qvcore::entryPathBelow(folder, relative);
    } catch (const qvcore::UnsafeEntryName& e) {
        addResultRow(1, e.message());
        return String();
    }
}

bool QvPackageInstallDialog::extract(unsigned index, const String& target, const String& displayName, int* failure) {
    const int result = m_package->extractEntry(index, target) ? 1 : 0;
    if (failure) *failure = result;
    addResultRow(result, displayName);
    return !m_cancelled;
}

void QvPackageInstallDialog::extractOrKeep(unsigned index, const String& relative, const String& destination) {
    if (checked(m_promptOverwrites) && fileExists(destination)) {
        m_conflicts.push_back({static_cast<int>(index), relative, destination});
        return;
    }
    extract(index, destination, relative);
}

bool QvPackageInstallDialog::install() {
    const PackageHooks& hooks = packageHooks();
    const bool firmware = checked(m_upgradeFirmware);
    const bool convert = checked(m_convertTabs);
    const String targetName = m_target.empty() ? m_package->readEntry(L"name") : utf8(m_target.name());
    const String targetVersion = m_target.empty() ? m_package->readEntry(L"version") : utf8(m_target.version());
    String trimmedName = targetName, trimmedVersion = targetVersion;
    trimmedName.Trim(true).Trim(false);
    trimmedVersion.Trim(true).Trim(false);

    String firmwareFile, coprocessorFile, calibrationFile;
    if (firmware) {
        for (const auto& [index, relative] : entriesIn(String(L"fin"), String(L"*"))) {
            const String target = safeTarget(m_temporaryFolder, relative);
            if (target.empty()) continue;
            int failure = 0;
            if (!extract(index, target, relative, &failure)) return false;
            if (failure) continue;
            if (endsWithNoCase(relative, L".fin")) firmwareFile = target;
            if (endsWithNoCase(relative, L".bin")) coprocessorFile = target;
        }
    }
    if (checked(m_installDefinitions)) {
        for (const auto& [index, relative] : entriesIn(String(L"vyn"), String(L"*.vyn"))) {
            const String target = safeTarget(m_definitionsFolder, relative);
            if (!target.empty() && !extract(index, target, relative)) return false;
        }
        for (const auto& [index, relative] : entriesIn(String(L"vyn_install"), String(L"*.vyn"))) {
            const String target = safeTarget(m_definitionsFolder, relative);
            if (target.empty()) continue;
            const String part = target + L".tmp";
            std::error_code ignored;
            fs::remove(nativePath(part), ignored);
            int failure = m_package->extractEntry(index, part) ? 1 : 0;
            if (!failure) {
                fs::remove(nativePath(target), ignored);
                std::error_code copyError;
                fs::copy_file(nativePath(part), nativePath(target), fs::copy_options::overwrite_existing, copyError);
                if (copyError) {
                    failure = 1;
                } else {
                    const bool installed = hooks.installDefinition
                                               ? hooks.installDefinition(target)
                                               : (vorncom::EcuInstallHandler::instance().installFile(target), true);
                    if (!installed) failure = 1;
                }
            }
            fs::remove(nativePath(part), ignored);
            addResultRow(failure, relative);
            if (m_cancelled) return false;
        }
    }
    if (checked(m_installColours)) {
        for (const auto& [index, relative] : entriesIn(String(L"vcs"), String(L"*"))) {
            const String target = safeTarget(m_temporaryFolder, relative);
            if (target.empty()) continue;
            int failure = 0;
            if (!extract(index, target, relative, &failure)) return false;
            if (failure) continue;
            try {
                ::appSettings().user.loadColourScheme(target);
                ::appSettings().saveAll();
            } catch (const Exception& e) {
                addResultRow(1, e.message());
            }
        }
    }
    if (checked(m_installConversions)) {
        const String folder = joinPath(m_userDataFolder, String(L"conversion templates"));
        for (const auto& [index, relative] : entriesIn(String(L"conv"), String(L"*.cvt"))) {
            ensureFolder(folder);
            const String target = safeTarget(folder, relative);
            if (!target.empty()) extractOrKeep(index, relative, target);
            if (m_cancelled) return false;
        }
    }
    if (firmware) {
        for (const wchar_t* pattern : {L"*.ZolTune", L"*.ZolTunesec"}) {
            for (const auto& [index, relative] : entriesIn(String(L"cal"), String(pattern))) {
                const String target = safeTarget(m_temporaryFolder, relative);
                if (target.empty()) continue;
                int failure = 0;
                if (!extract(index, target, relative, &failure)) return false;
                if (!failure) calibrationFile = target;
            }
        }
    }
    {
        const String folder = joinPath(m_userDataFolder, String(L"custom_icons"));
        for (const auto& [index, relative] : entriesIn(String(L"icons"), String(L"*.png"))) {
            ensureFolder(folder);
            const String target = safeTarget(folder, relative);
            if (!target.empty() && !extract(index, target, relative)) return false;
        }
    }
    if (checked(m_installTabButtons) && m_tabFolder) {
        const String chosen = m_tabFolder->path();
        const String buttonsFolder = joinPath(m_userDataFolder, String(L"tab_buttons"));
        for (const auto& [index, relative] : entriesIn(String(L"tab_buttons"), String(L"*"))) {
            if (endsWithNoCase(relative, L".ZolLayout")) {
                String target = safeTarget(chosen, relative);
                if (target.empty()) continue;
                if (convert) target = tabFileNameForEcu(target, String(L".ZolLayout"), targetName, targetVersion);
                m_layoutMappings[relative] = target;
                extractOrKeep(index, relative, target);
            } else {
                ensureFolder(buttonsFolder);
                String target = joinPath(buttonsFolder, fileName(preferredPath(relative)));
                if (endsWithNoCase(relative, L".vtb")) {
                    if (convert) target = tabFileNameForEcu(target, String(L".vtb"), trimmedName, trimmedVersion);
                    m_installedTabButtons.push_back(target);
                    if (!extract(index, target, relative)) return false;
                } else {
                    extractOrKeep(index, relative, target);
                }
            }
            if (m_cancelled) return false;
        }
    }
    if (checked(m_installDefaultTabs)) {
        const String folder = joinPath(m_userDataFolder, String(L"templates"));
        for (const auto& [index, relative] : entriesIn(String(L"default_tabs"), String(L"*.ZolLayout"))) {
            ensureFolder(folder);
            String target = safeTarget(folder, relative);
            if (target.empty()) continue;
            if (convert) target = tabFileNameForEcu(target, String(L".ZolLayout"), targetName, targetVersion);
            m_tabsInstalled = true;
            if (!extract(index, target, relative)) return false;
        }
    }
    wxSafeYield(this, true);
    if (m_cancelled) return false;
    if (!resolveConflicts()) return false;
    rewireTabButtons();
    if ((m_tabsInstalled || !m_installedTabButtons.empty()) && hooks.reloadTabButtonsAndLayouts)
        hooks.reloadTabButtonsAndLayouts();

    if (!firmwareFile.empty() || !coprocessorFile.empty()) {
        FirmwareUpgradeRequest request;
        request.firmware = firmwareFile;
        request.coprocessorFirmware = coprocessorFile;
        request.calibration = calibrationFile;
        request.passwords = m_package->passwords();
        request.eraseCal = m_package->eraseCal();
        request.forceVerifyEcuInfo = m_package->forceVerifyEcuInfo();
        // Without a calibration the one in the ECU is converted, unless it is erased.
        request.convertCal = m_package->convertCal() || (calibrationFile.empty() && !request.eraseCal);
        finishInstall();
        endDialog(wxID_OK);
        if (hooks.startFirmwareProgramming) hooks.startFirmwareProgramming(request);
        return true;
    }
    finishInstall();
    return true;
}

bool QvPackageInstallDialog::resolveConflicts() {
    int answer = wxID_REPLACE;
    bool asking = true;
    for (std::size_t i = 0; i < m_conflicts.size(); ++i) {
        const Pending& pending = m_conflicts[i];
        qvcore::FileConflict record;
        record.entry = pending.entry;
        record.relativeName = pending.relativeName;
        record.destination = pending.destination;
        record.newName = uniqueCopyName(pending.destination);
        const int remaining = static_cast<int>(m_conflicts.size() - i - 1);
        if (asking) {
            bool forAll = false;
            if (m_answer) {
                answer = m_answer(record, remaining, forAll);
            } else {
                FileConflictDialog dialog(this, record, remaining);
                answer = dialog.ShowModal();
                forAll = dialog.forRemaining();
            }
            if (answer == wxID_CANCEL) {
                // Closing the question leaves the file and stops asking.
                answer = wxID_IGNORE;
                forAll = true;
            }
            if (forAll) asking = false;
        }
        if (answer == wxID_REPLACE) {
            if (!extract(static_cast<unsigned>(record.entry), record.destination, record.relativeName)) return false;
        } else if (answer == wxID_NEW) {
            const auto mapping = m_layoutMappings.find(record.relativeName);
            if (mapping != m_layoutMappings.end()) mapping->second = record.newName;
            if (!extract(static_cast<unsigned>(record.entry), record.newName, record.relativeName)) return false;
        }
    }
    return true;
}

void QvPackageInstallDialog::rewireTabButtons() {
    for (const String& path : m_installedTabButtons) {
        TabButtons list;
        if (!list.load(path)) continue;
        for (TabButtonItem& button : list.buttons.items) {
            const auto found = m_layoutMappings.find(button.path);
            button.path = found == m_layoutMappings.end() ? String(L"error") : found->second;
        }
        list.save(path);
    }
}

bool QvPackageInstallDialog::restoreBackup() {
    const PackageHooks& hooks = packageHooks();
    if (hooks.closeCalibrationForRestore && !hooks.closeCalibrationForRestore()) return false;
    for (const auto& [index, relative] : entriesIn(String(L"user_files"), String(L"*"))) {
        const String target = safeTarget(m_userDataFolder, relative);
        if (!target.empty() && !extract(index, target, relative)) return false;
    }
    for (const auto& [index, relative] : entriesIn(String(L"common_vyn"), String(L"*"))) {
        const String target = safeTarget(m_definitionsFolder, relative);
        if (!target.empty() && !extract(index, target, relative)) return false;
    }
    ::appSettings().user.load();
    if (hooks.afterRestore) hooks.afterRestore();
    finishInstall();
    return true;
}

void QvPackageInstallDialog::finishInstall() {
    m_install->Enable();
    m_cancel->Disable();
    addResultRow(m_lastFailure, tr("Completed"));
    SetTitle(tr("Package Install Complete"));
}

void openPackage(const String& path) {
    auto package = std::make_unique<QvPackage>();
    try {
        package->open(path);
    } catch (const qvcore::PackageException&) {
        appMessageBox(tr("Couldn't open package: ") + path, wxOK | wxICON_ERROR);
        return;
    }
    const auto& source = packageHooks().openDefinitionIdentity;
    const vorncom::EcuIdentity target = source ? source() : vorncom::EcuIdentity();
    auto* dialog = new QvPackageInstallDialog(wxTheApp->GetTopWindow(), std::move(package), target);
    dialog->ShowModal();
    dialog->Destroy();
}

}  // namespace vorn::layouts
