#include "app/gui/layouts/PackageCreate.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/TemporaryFiles.h"
#include "app/base/install/DefinitionArchives.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/layouts/BrowserSupport.h"
#include "app/gui/layouts/FileSelectionList.h"
#include "ecu/definition/files/CalibrationFolders.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/FirmwareIdentity.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Files.h"
#include "framework/core/FsPath.h"
#include "framework/core/Paths.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/files/ShellMenus.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/ProgressDialog.h"
#include "framework/platform/CurrentProcess.h"
#include "framework/platform/DesktopLaunch.h"

#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <optional>
#include <filesystem>
#include <system_error>

namespace vorn::layouts {

namespace gw = gui::wx;
namespace fs = std::filesystem;

namespace {

String utf8Of(const std::string& text) { return DecodeString(text, 65001); }
fs::path filePath(const String& path) { return toFsPath(path); }
bool folderExists(const String& folder) {
    std::error_code error;
    return !folder.empty() && fs::is_directory(filePath(folder), error);
}

void errorBox(wxWindow* parent, const String& text) { appMessageBox(text, wxOK | wxICON_ERROR, parent); }
bool askYes(wxWindow* parent, const String& text) {
    return appMessageBox(text, wxYES_NO | wxICON_QUESTION, parent) == wxID_YES;
}

String packageWildcard() {
    return tr("Package Files *%0|*%0;*.qvpkg").arg(String(kPackageExtension));
}

// The user's last package folder, else the program's "Packages" folder.
String packageStartFolder() {
    const String last = ::appSettings().user.lastPackageFolder;
    return folderExists(last) ? last : appFolderPath(tr("Packages"), true);
}

String chooseSavePath(wxWindow* parent, const String& title) {
    const PackageHooks& hooks = packageHooks();
    if (hooks.chooseSaveFile) return hooks.chooseSaveFile(parent, title, packageWildcard(), packageStartFolder());
    wxFileDialog dialog(parent, title, packageStartFolder(), wxString(), packageWildcard(),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    return dialog.ShowModal() == wxID_OK ? String(dialog.GetPath()) : String();
}

void rememberPackageFolder(const String& path) {
    ::appSettings().user.lastPackageFolder = parentPath(path);
    ::appSettings().user.save();
}

// Copies the finished temporary package to the chosen place and says so,
// offering to show its folder. False (and a box) when the copy failed.
bool deliver(wxWindow* parent, const String& temporary, const String& chosen) {
    std::error_code error;
    fs::copy_file(filePath(temporary), filePath(chosen), fs::copy_options::overwrite_existing, error);
    if (error) {
        errorBox(parent, tr("Failed to write to %0").arg(chosen));
        return false;
    }
    const String text = tr("Successfully created '%0'").arg(chosen);
    if (gw::automationCallDepth() != 0) {
        lastAutomationError() = text;
        return true;
    }
    enum { kExplore = wxID_HIGHEST + 1 };
    std::vector<gw::CustomDialogButton> buttons(2);
    buttons[0].id = kExplore;
    buttons[0].label = tr("Explore");
    buttons[1].id = wxID_OK;
    buttons[1].label = tr("&Ok");
    buttons[1].flags = gw::CustomDialogButton::Default;
    if (gw::AppCustomMessageBox(text, wxICON_INFORMATION, buttons) == kExplore) {
        const PackageHooks& hooks = packageHooks();
        if (hooks.exploreFolder)
            hooks.exploreFolder(parentPath(chosen));
        else
            gw::ShellLauncher::current().launch(platform::desktopOpenCommand(toNativePath(parentPath(chosen))));
    }
    return true;
}

std::vector<String> passwordLines(const String& text) {
    std::vector<String> out;
    std::wstring line;
    for (wchar_t ch : toStdWString(text) + L"\n") {
        if (ch == L'\r' || ch == L'\n') {
            if (!line.empty()) out.push_back(String(line));
            line.clear();
        } else {
            line.push_back(ch);
        }
    }
    return out;
}

wxBoxSizer* section(wxWindow* parent, wxBoxSizer* column, const String& title) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(parent, wxID_ANY, title), 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 4);
    row->Add(new wxStaticLine(parent), 1, wxALIGN_CENTRE_VERTICAL);
    column->Add(row, 0, wxEXPAND | wxTOP | wxLEFT | wxRIGHT, 6);
    return row;
}

}  // namespace

// ---- QvPackageDialog --------------------------------------------------------

QvPackageDialog::QvPackageDialog(wxWindow* parent) : Dialog(parent, tr("Create Package"), detail::kPackageDialogStyle) {
    UserSettings& user = ::appSettings().user;
    auto* column = new wxBoxSizer(wxVERTICAL);
    const auto box = [&](const char* topic, const String& label) {
        auto* b = new wxCheckBox(this, wxID_ANY, label);
        detail::assignHelpTopic(topic, b);
        column->Add(b, 0, wxALL, 3);
        return b;
    };
    const auto field = [&](const char* topic, const String& wildcard) {
        auto* f = new gw::FileBrowseEdit(this, "...");
        f->setWildcard(wildcard);
        detail::assignHelpTopic(topic, f);
        column->Add(f, 0, wxEXPAND | wxALL, 3);
        return f;
    };
    m_tabs = box("QvPackageDialog/tabs", tr("Current default tabs"));
    m_tabButtons = box("QvPackageDialog/layoutFileButtons", tr("Current tab buttons"));
    m_colours = box("QvPackageDialog/colourConfig", tr("Current colour scheme"));

    section(this, column, tr("ECU Definition Files"));
    m_currentDefinition = box("QvPackageDialog/currentEcuDef", tr("Include current ECU definition"));
    const String definitionPatterns = qvcore::definitionFilePatterns(~0u);
    StringList split;
    String::split(split, definitionPatterns, L';', false);
    const std::vector<String> patterns(split.begin(), split.end());
    m_definitions = new FileSelectionList(this, user.getLastFolder(String(L"vyn")),
                                          tr("ECU Definition Files (%0)|%0").arg(definitionPatterns), patterns);
    detail::assignHelpTopic("QvPackageDialog/ecuDefs", m_definitions);
    column->Add(m_definitions, 1, wxEXPAND | wxALL, 3);

    section(this, column, tr("Firmware"));
    m_firmwareCheck = box("QvPackageDialog/firmwareFileCheck", tr("Upgrade Firmware To"));
    m_firmware = field("QvPackageDialog/firmwareFile", tr("Firmware Files (*.fin)|*.fin"));
    m_firmware2Label = new wxStaticText(this, wxID_ANY, tr("Additional Firmware"));
    // Its tooltip is its help record's tip, which the help shows too.
    detail::assignHelpTopic("QvPackageDialog/firmwareFileCheck2", m_firmware2Label);
    column->Add(m_firmware2Label, 0, wxALL, 3);
    m_firmware2 = field("QvPackageDialog/firmwareFile2", tr("Firmware Files (*.fin)|*.fin"));
    m_uploadCal = new wxRadioButton(this, wxID_ANY, tr("Upload cal"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_uploadConvert = new wxRadioButton(this, wxID_ANY, tr("Convert cal in user ECU"));
    m_uploadErase = new wxRadioButton(this, wxID_ANY, tr("Erase cal to defaults"));
    detail::assignHelpTopic("QvPackageDialog/uploadCal", m_uploadCal);
    detail::assignHelpTopic("QvPackageDialog/uploadConvert", m_uploadConvert);
    detail::assignHelpTopic("QvPackageDialog/uploadErase", m_uploadErase);
    for (wxRadioButton* radio : {m_uploadCal, m_uploadConvert, m_uploadErase}) column->Add(radio, 0, wxALL, 3);
    m_forceVerify = box("QvPackageDialog/forceVerifyEcuInfo", tr("Force Verify ECU Information"));

    section(this, column, tr("Calibration"));
    m_calibration = field("QvPackageDialog/calibrationFile", tr("Calibrations (*.cal)|*.cal|All Files (*.*)|*.*"));
    m_calibration->setDirectory(user.lastCal);
    m_currentCal = box("QvPackageDialog/currentCalCheck", tr("Current calibration"));

    section(this, column, tr("Conversion Templates"));
    m_conversions = new FileSelectionList(this, user.getLastFolder(String(L"conv")),
                                          tr("Conversion Templates (*.cvt)|*.cvt"), {String(L"*.cvt")});
    column->Add(m_conversions, 1, wxEXPAND | wxALL, 3);

    auto* passwordsLabel = new wxStaticText(this, wxID_ANY, tr("Passwords"));
    detail::assignHelpTopic("QvPackageDialog/passwords", passwordsLabel);
    column->Add(passwordsLabel, 0, wxALL, 3);
    m_passwords = new gw::RichTextEdit(this, wxString(), wxTE_MULTILINE);
    detail::assignHelpTopic("QvPackageDialog/passwords", m_passwords);
    m_passwords->SetMinSize(wxSize(-1, GetCharHeight() * 6));
    column->Add(m_passwords, 0, wxEXPAND | wxALL, 3);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    m_create = new gw::Button(this, tr("C&reate"));
    detail::assignHelpTopic("QvPackageDialog/okButton", m_create);
    m_create->clicked.connect([this] { accept(); });
    auto* cancel = new gw::Button(this, tr("Cancel"), 0, wxID_CANCEL);
    detail::assignHelpTopic("QvPackageDialog/cancelButton", cancel);
    cancel->clicked.connect([this] { reject(); });
    buttons->Add(m_create, 0, wxALL, 3);
    buttons->Add(cancel, 0, wxALL, 3);
    column->Add(buttons, 0, wxEXPAND | wxALL, 3);
    SetSizer(column);
    SetSize(wxSize(400, 400));

    // The firmware start folders: the user's last firmware folder unless
    // this dialog stored its own.
    m_fin1 = m_fin2 = user.lastFin;
    setGeometryKey(String(L"QvPackageDialog/geometry"), &user);
    m_fin1 = user.value(String(L"QvPackageDialog/fin1"), Variant(m_fin1)).toString();
    m_fin2 = user.value(String(L"QvPackageDialog/fin2"), Variant(m_fin2)).toString();
    m_loadedFin1 = m_fin1;
    m_loadedFin2 = m_fin2;
    m_firmware->setDirectory(m_fin1);
    m_firmware2->setDirectory(m_fin2);

    for (wxRadioButton* radio : {m_uploadCal, m_uploadConvert, m_uploadErase})
        radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { updateEnables(); });
    m_firmwareCheck->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { updateEnables(); });
    m_currentCal->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { updateEnables(); });
    m_definitions->directoryChanged.connect([](const String& folder) {
        String last = ::appSettings().user.getLastFolder(String(L"vyn"));
        if (folder != last && folderExists(folder)) {
            ::appSettings().user.setLastFolder(String(L"vyn"), folder);
            ::appSettings().user.save();
        }
    }, this);
    m_conversions->directoryChanged.connect([](const String& folder) {
        String last = ::appSettings().user.getLastFolder(String(L"conv"));
        if (folder != last && folderExists(folder)) {
            ::appSettings().user.setLastFolder(String(L"conv"), folder);
            ::appSettings().user.save();
        }
    }, this);
    m_firmware->pathChanged.connect([this](const String& path) { rememberFolder(parentPath(path), ::appSettings().user.lastFin); }, this);
    m_firmware2->pathChanged.connect([this](const String& path) { rememberFolder(parentPath(path), ::appSettings().user.lastFin); }, this);
    m_calibration->pathChanged.connect([this](const String& path) { rememberFolder(parentPath(path), ::appSettings().user.lastCal); }, this);
    updateEnables();
}

QvPackageDialog::~QvPackageDialog() {
    UserSettings& user = ::appSettings().user;
    user.setValue(String(L"QvPackageDialog/fin1"), Variant(m_loadedFin1));
    user.setValue(String(L"QvPackageDialog/fin2"), Variant(m_loadedFin2));
}

void QvPackageDialog::rememberFolder(const String& folder, String& setting) {
    if (folder == setting || !folderExists(folder)) return;
    setting = folder;
    ::appSettings().user.save();
}

void QvPackageDialog::updateEnables() {
    const bool firmware = m_firmwareCheck->IsChecked();
    const bool upload = m_uploadCal->GetValue();
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_firmware, m_firmware2, m_firmware2Label, m_uploadCal,
                                                        m_uploadConvert, m_uploadErase, m_forceVerify})
        w->Enable(firmware);
    m_currentCal->Enable(firmware && upload);
    m_calibration->Enable(firmware && upload && !m_currentCal->IsChecked());
}

bool QvPackageDialog::validateFirmware(const String& firmware, vorncom::EcuIdentity& identity,
                                       const std::vector<String>& definitions) {
    vorncom::FirmwareFileInfo info;
    const PackageHooks& hooks = packageHooks();
    try {
        // A firmware file of many megabytes takes seconds: off the GUI
        // thread, its progress shown; a stop validates nothing.
        if (!gw::runWithProgress(this, GetTitle(), tr("Reading %0...").arg(fileName(firmware)),
                                 [&](const gw::JobProgress& progress) {
                                     vorncom::identifyFirmwareFile(firmware, info, hooks.definitionInstalled, progress);
                                 }))
            return false;
    } catch (const std::exception& e) {
        // The program's own reason, or the library's (a file it cannot read).
        errorBox(this, exceptionText(e));
        return false;
    }
    if (info.kind == vorncom::FirmwareFileInfo::Unknown) {
        errorBox(this, tr("Cannot validate firmware.  Unknown firmware type (%0).").arg(identity.displayNameOrUnknown()));
        return false;
    }
    if (!info.hasIdentity) return true;
    identity = info.identity;
    if (!info.definitionInstalled) {
        errorBox(this, tr("Cannot validate firmware.  Ensure an ECU definition file is installed for it (%0).")
                           .arg(identity.displayNameOrUnknown()));
        return false;
    }
    for (const String& definition : definitions) {
        try {
            if (vorncom::readIdentityFromFile(definition).matches(identity)) return true;
        } catch (const Exception&) {
            // An unreadable definition matches nothing.
        }
    }
    errorBox(this, tr("You must include an ECU definition file in the package that is appropriate for the firmware (%0).")
                       .arg(identity.displayNameOrUnknown()));
    return false;
}

bool QvPackageDialog::fillPackage(QvPackage& package) {
    const PackageHooks& hooks = packageHooks();
    vorncom::EcuIdentity identity = hooks.openDefinitionIdentity ? hooks.openDefinitionIdentity() : vorncom::EcuIdentity();
    const bool definitionOpen = !identity.empty();
    const bool calibrationOpen = hooks.calibrationOpen && hooks.calibrationOpen();
    const String suffix =
        definitionOpen ? String(L".") + utf8Of(identity.name()) + String(L".") + utf8Of(identity.version()) : String();
    const String temporary = temporaryFolder();

    String tabs, buttons, scheme;
    if (m_tabs->IsChecked()) {
        tabs = joinPath(temporary, String(L"default") + suffix + String(L".ZolLayout"));
        if (!hooks.writeCurrentLayout || !hooks.writeCurrentLayout(tabs)) tabs = String();
    }
    if (m_tabButtons->IsChecked()) {
        buttons = joinPath(temporary, String(L"tab_buttons") + suffix + String(L".vtb"));
        if (!hooks.writeTabButtons || !hooks.writeTabButtons(buttons)) buttons = String();
    }
    if (m_colours->IsChecked()) {
        scheme = joinPath(temporary, String(L"colours.ZolColours"));
        try {
            ::appSettings().user.saveColourScheme(scheme);
        } catch (const Exception& e) {
            errorBox(this, e.message());
            return false;
        }
    }
    const bool firmware = m_firmwareCheck->IsChecked();
    const String w1 = firmware ? m_firmware->path() : String();
    const String w2 = firmware ? m_firmware2->path() : String();
    std::vector<String> definitions = m_definitions->files();
    if (m_currentDefinition->IsChecked() && definitionOpen && hooks.openDefinitionPath) {
        const String own = hooks.openDefinitionPath();
        if (!own.empty()) definitions.push_back(own);
    }
    String calibration;
    if (firmware && m_uploadCal->GetValue()) {
        if (m_currentCal->IsChecked() && calibrationOpen) {
            const String path = hooks.openCalibrationPath ? hooks.openCalibrationPath() : String();
            calibration = fileName(path);
            if (path.empty() && definitionOpen)
                calibration = String(L"calibration") + fileName(vorncom::calibrationFileName(temporary, String(), identity,
                                                                                             String(L".ZolTune")));
            if (!calibration.empty()) {
                // A folder that cannot be made fails the copy: no calibration, reported below.
                std::error_code ignored;
                fs::create_directories(filePath(temporary), ignored);
                calibration = joinPath(temporary, calibration);
                if (!hooks.saveCalibrationCopy || !hooks.saveCalibrationCopy(calibration)) calibration = String();
            }
        } else {
            calibration = m_calibration->path();
        }
    }
    const std::vector<String> templates = m_conversions->files();

    if (!w1.empty() || !w2.empty()) {
        package.setForceVerifyEcuInfo(m_forceVerify->IsChecked());
        package.setConvertCal(m_uploadConvert->GetValue());
        package.setEraseCal(m_uploadErase->GetValue());
        vorncom::EcuIdentity k1, k2;
        if (!w1.empty() && !validateFirmware(w1, k1, definitions)) return false;
        if (!w2.empty() && !validateFirmware(w2, k2, definitions)) return false;
        identity = k1;
        if (!k2.empty() && (k1.empty() || fileExtensionNoDot(w2).CmpNoCase(String(L"bin")) == 0)) identity = k2;
        String firmwareNames = k1.empty() ? String() : k1.displayNameOrUnknown();
        if (!k2.empty()) firmwareNames += (firmwareNames.empty() ? String() : tr(" or ")) + k2.displayNameOrUnknown();

        if (m_uploadCal->GetValue()) {
            if (calibration.empty()) {
                errorBox(this, tr("You must include a calibration file in the package for the firmware upload."));
                return false;
            }
            const bool encrypted = calibration.Lower().EndsWith(L"sec");
            std::optional<vorncom::EcuIdentity> calibrationIdentity;
            try {
                if (hooks.calibrationIdentity) {
                    const std::optional<std::string> key =
                        encrypted ? vorn::platform::environmentVariable("QVV4_CAL_ENCRYPT_KEY") : std::nullopt;
                    if (!encrypted || key) calibrationIdentity = hooks.calibrationIdentity(calibration, key.value_or(std::string()));
                }
            } catch (const Exception& e) {
                errorBox(this, tr("Failed to load calibration file.\n\n") + e.message());
                return false;
            }
            if (!calibrationIdentity) {
                errorBox(this, tr("Cannot load calibration file."));
                return false;
            }
            if (!calibrationIdentity->matches(k1) && !calibrationIdentity->matches(k2)) {
                errorBox(this, tr("Calibration file (%0) does not match firmware (%1).")
                                   .arg(calibrationIdentity->displayNameOrUnknown())
                                   .arg(firmwareNames));
                return false;
            }
            if (encrypted && m_passwords->GetValue().empty() && askYes(this, tr("Did you forget to add passwords?")))
                return false;
        } else if (package.convertCal()) {
            bool anyFits = false;
            for (const String& path : templates) {
                try {
                    const vorncom::EcuIdentity target =
                        hooks.conversionTarget ? hooks.conversionTarget(path) : vorncom::EcuIdentity();
                    if ((!k1.empty() && target.matches(k1)) || (!k2.empty() && target.matches(k2))) anyFits = true;
                } catch (const Exception& e) {
                    errorBox(this, tr("Failed to load conversion template.\n\n") + e.message());
                    return false;
                }
            }
            if (!anyFits && !askYes(this, tr("You do not have any appropriate calibration conversions\nselected for the "
                                             "firmware upload.\n\nCreate package anyway?")))
                return false;
        }
    }

    package.setIdentity(identity);
    if (!w1.empty()) package.addFirmware(w1);
    if (!w2.empty()) package.addFirmware(w2);
    for (const String& definition : definitions) package.addDefinitionToInstall(definition);
    package.addCalibration(calibration);
    for (const String& path : templates) package.addConversion(path);
    package.addDefaultTab(tabs);
    package.addTabButtonsFile(buttons);
    package.addVcsFile(scheme);
    try {
        for (const String& line : passwordLines(String(m_passwords->GetValue()))) package.addPassword(toUtf8(line));
    } catch (const Exception& e) {
        errorBox(this, e.message());
        return false;
    }
    return true;
}

void QvPackageDialog::accept() {
    QvPackage package;
    if (!fillPackage(package)) return;
    const String chosen = chooseSavePath(this, tr("Save Package File"));
    if (chosen.empty()) return;
    rememberPackageFolder(chosen);
    String temporary;
    try {
        temporary = temporaryFileName(String(L"pkg"));
        package.save(temporary);
    } catch (const Exception& e) {
        std::error_code ignored;
        if (!temporary.empty()) fs::remove(filePath(temporary), ignored);
        errorBox(this, e.message());
        return;
    }
    if (!deliver(this, temporary, chosen)) return;
    endDialog(affirmativeCode());
}

// ---- QvBackupPackageDialog --------------------------------------------------

QvBackupPackageDialog::QvBackupPackageDialog(wxWindow* parent)
    : Dialog(parent, tr("Create Backup Package"), detail::kPackageDialogStyle) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, wxID_ANY, gw::findThemedPng("info").bundle()), 0, wxALL, 4);
    auto* text = new wxStaticText(this, wxID_ANY,
                                  tr("Backup packages include all user settings and optionally all ECU definition files."));
    text->Wrap(FromDIP(320));
    row->Add(text, 1, wxALL, 4);
    column->Add(row, 0, wxEXPAND | wxALL, 4);
    m_includeDefinitions = new wxCheckBox(this, wxID_ANY, tr("Include ECU Definition Files"));
    detail::assignHelpTopic("QvBackupPackageDialog/backupIncludeEcuDefs", m_includeDefinitions);
    column->Add(m_includeDefinitions, 0, wxALL, 6);
    column->AddStretchSpacer();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    m_create = new gw::Button(this, tr("C&reate"));
    detail::assignHelpTopic("QvBackupPackageDialog/createButton", m_create);
    m_create->clicked.connect([this] { accept(); });
    auto* cancel = new gw::Button(this, tr("Cancel"), 0, wxID_CANCEL);
    detail::assignHelpTopic("QvBackupPackageDialog/cancelButton", cancel);
    cancel->clicked.connect([this] { reject(); });
    buttons->Add(m_create, 0, wxALL, 3);
    buttons->Add(cancel, 0, wxALL, 3);
    column->Add(buttons, 0, wxEXPAND | wxALL, 3);
    SetSizer(column);
    SetSize(FromDIP(wxSize(400, 200)));
}

void QvBackupPackageDialog::accept() {
    const String chosen = chooseSavePath(this, tr("Save Backup Package File"));
    if (chosen.empty()) return;
    rememberPackageFolder(chosen);
    String temporary;
    try {
        temporary = temporaryFileName(String(L"pkg"));
    } catch (const Exception& e) {
        errorBox(this, e.message());
        return;
    }
    QvPackage package;
    if (!m_userData.empty() || !m_definitionsFolder.empty()) package.setBackupFolders(m_userData, m_definitionsFolder);
    if (!package.writeBackup(temporary, m_includeDefinitions->IsChecked())) {
        errorBox(this, tr("Failed to create backup package"));
        std::error_code ignored;
        fs::remove(filePath(temporary), ignored);
        return;
    }
    if (!deliver(this, temporary, chosen)) return;
    endDialog(affirmativeCode());
}

}  // namespace vorn::layouts
