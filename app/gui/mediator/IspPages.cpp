// The choice pages of the firmware wizard: the firmware file, a firmware
// whose ECU name cannot be read, a missing or unfitting definition, the
// calibration and the steps of the run.

#include "app/base/core/AutomationBoxes.h"
#include "app/base/session/CalibrationTools.h"
#include "app/base/session/IspHooks.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/mediator/IspWizard.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/session/Calibration.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Files.h"
#include "framework/core/Logger.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/ImageWidget.h"

#include <wx/app.h>
#include <wx/sizer.h>

namespace gw = vorn::gui::wx;
using vorn::String;

namespace {

// wxTheApp is null while no application object exists; the name is then an empty string instead of
// a crash. The company name below follows the same rule.
String pagesAppName() { return String(wxTheApp ? wxTheApp->GetAppDisplayName() : wxString()); }
String pagesCompanyName() { return String(wxTheApp ? wxTheApp->GetVendorDisplayName() : wxString()); }

// Takes the text in the edit field at the moment of the call, so a path typed by hand counts as
// much as one picked in the browse dialog.
String pagePickerText(const gw::AbstractFileBrowseEdit* picker) { return picker->textField()->text(); }

void pageHelp(const char* id, wxWindow* window) {
    attachIspHelp(id, window);
}

int pageWarningBox(const String& text, wxWindow* parent) {
    return vorn::appMessageBox(text, wxOK | wxICON_EXCLAMATION, parent);
}

// True just for an explicit Yes. The answer is compared with the button id wxID_YES, which is a
// different number from the style flag wxYES used to ask for the buttons. wxNO_DEFAULT puts the
// focus on No, so a hasty Enter declines.
bool pageAskYes(const String& text, wxWindow* parent) {
    return vorn::appMessageBox(text, wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION, parent) == wxID_YES;
}

gw::Icon pageResourceIcon(const char* name) { return gw::Icon(gw::bitmapOfResource(String(name))); }

// Builds the picker shared by the main and the second firmware file; historyKind keeps their lists
// of recent files apart. The parent window owns the returned control, as with any wx child.
gw::FileBrowseEdit* makeFirmwarePicker(wxWindow* parent, const String& title, const char* historyKind) {
    auto* picker = new gw::FileBrowseEdit(parent, vorn::tr("&Browse..."));
    picker->setWildcard(vorn::tr("Firmware Files (*.fin)|*.fin"));
    picker->setDialogStyle(wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    String folder = appSettings().user.lastFin;
    // No folder is stored until a firmware page has been validated once; until then browsing
    // starts in the application's "Fin" folder.
    if (folder.empty()) folder = vorn::appFolderPath(String("Fin"), false);
    picker->setDirectory(folder);
    picker->setMessage(title);
    picker->setHistory(isp::history(String(historyKind)));
    return picker;
}

// A failed save is logged and goes no further, so a settings file that can't be written neither
// stops the wizard nor throws into a wx event handler. The settings in memory keep their new
// values.
void pageSaveUserSettings() {
    try {
        appSettings().user.save();
    } catch (const std::exception& e) {
        vorn::logging::warning(String("IspWizard: settings not saved: ") + vorn::exceptionText(e));
    }
}

}  // namespace

// ---- firmware ----

IspPageSelectFin::IspPageSelectFin(IspWizard* wizard) : IspPage(wizard) {
    m_introLabel = new gw::Label(this, vorn::tr("Update ECU firmware.\n\nSelect firmware file to upload:"));
    m_introLabel->setAutoWrap(true);
    m_dragHintLabel =
        new gw::IconLabel(this, gw::findThemedPng(String("info.png")), vorn::tr("Files can be dragged into the above box."));
    m_firmwarePicker = makeFirmwarePicker(this, vorn::tr("Select firmware file for programming ECU"), "fin");
    m_mainProcessorLabel =
        new gw::Label(this, vorn::tr("Upgrade main processor firmware if current version is different:"));
    m_mainProcessorPicker =
        makeFirmwarePicker(this, vorn::tr("Select firmware file for programming Main Processor"), "mainpro_fin");
    m_reinstallVynCheck = new gw::CheckBox(this, vorn::tr("Re-install ECU definition file:"));
    m_reinstallVynCheck->SetValue(appSettings().user.ispReinstallVyn);
    m_vynPicker = new VynFileBrowseEdit(this, vorn::tr("&Browse..."));
    m_vynPicker->setHistory(isp::history(String("vyn")));

    const int b = 5;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_introLabel, 0, wxEXPAND | wxALL, b);
    sizer->Add(m_firmwarePicker, 0, wxEXPAND | wxALL, b);
    sizer->Add(m_dragHintLabel, 0, wxEXPAND | wxALL, b);
    // The second file's label and picker keep their space while hidden, so the rows below don't
    // jump when a firmware with a main processor part is chosen.
    sizer->Add(m_mainProcessorLabel, 0, wxEXPAND | wxALL | wxRESERVE_SPACE_EVEN_IF_HIDDEN, b);
    sizer->Add(m_mainProcessorPicker, 0, wxEXPAND | wxALL | wxRESERVE_SPACE_EVEN_IF_HIDDEN, b);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_reinstallVynCheck, 0, wxALIGN_CENTER_VERTICAL);
    row->Add(m_vynPicker, 1, wxEXPAND);
    sizer->Add(row, 0, wxEXPAND | wxALL, b);
    sizer->Add(ispSafetyWarningBox(this), 1, wxEXPAND | wxALL, b);
    SetSizer(sizer);
    // Hidden until onFirmwareInfo reports a firmware that has a main processor part.
    m_mainProcessorLabel->Hide();
    m_mainProcessorPicker->Hide();

    pageHelp("IspPageSelectFin/label", m_introLabel);
    pageHelp("IspPageSelectFin/filePicker", m_firmwarePicker);
    pageHelp("IspPageSelectFin/fileLabel", m_dragHintLabel);
    pageHelp("IspPageSelectFin/mainproFileLabel", m_mainProcessorLabel);
    pageHelp("IspPageSelectFin/mainproFileEdit", m_mainProcessorPicker);
    pageHelp("IspPageSelectFin/reinstallVynCheck", m_reinstallVynCheck);
    pageHelp("IspPageSelectFin/ecuPicker", m_vynPicker);

    // Each edit of the text refreshes the buttons and the suggested definition. Handing the file
    // to the wizard waits for pathChanged, connected below, so a half-typed path isn't passed on
    // from here.
    for (gw::FileBrowseEdit* picker : {m_firmwarePicker, m_mainProcessorPicker})
        picker->textField()->textChanged.connect(
            [this](String) {
                ispWizard()->updateButtons();
                lookUpVyn();
            },
            this);
    // The handler passes on the field's text rather than the signal's argument, so whoever raises
    // pathChanged must have set the path in the picker first.
    m_firmwarePicker->pathChanged.connect([this](String) { ispWizard()->setFirmwareFile(pagePickerText(m_firmwarePicker)); },
                                          this);
    m_mainProcessorPicker->pathChanged.connect(
        [this](String) { ispWizard()->setMainProcessorFile(pagePickerText(m_mainProcessorPicker)); }, this);
}

// Asks just for some text, as this runs for every button update. Whether the file exists and has
// the right type is checked in Validate.
bool IspPageSelectFin::canGoNext() { return !pagePickerText(m_firmwarePicker).empty(); }

// Sets the file from code as if the user had picked it: first the text, then pathChanged, whose
// handler reads that text and gives it to the wizard. An equal path returns at once, so the wizard
// isn't given the same file again and a call coming back from it can't go round in a loop.
void IspPageSelectFin::setFirmwarePicker(const String& path) {
    if (pagePickerText(m_firmwarePicker) == path) return;
    m_firmwarePicker->setPath(path);
    m_firmwarePicker->pathChanged(path);
}

void IspPageSelectFin::setMainProcessorPicker(const String& path) {
    if (pagePickerText(m_mainProcessorPicker) != path) {
        m_mainProcessorPicker->setPath(path);
        m_mainProcessorPicker->pathChanged(path);
    }
    // Runs even when the picker already held the path, so a file the user chose there himself also
    // enters the history. Empty paths and runs in auto mode leave no entry.
    if (!path.empty() && !ispWizard()->autoMode()) isp::addToHistory(String("mainpro_fin"), path);
}

void IspPageSelectFin::onShown(gw::WizardPage*) {
    // A file given to the wizard before it opened (a file opened from
    // outside) wins over the one remembered from the last validation.
    if (!ispWizard()->firmwarePath().empty()) return;
    // The main firmware goes first. When nothing is remembered, both paths are empty, equal the
    // empty pickers and cause no signal.
    setFirmwarePicker(isp::remembered().firmwarePath);
    setMainProcessorPicker(isp::remembered().mainProcessorPath);
}

// Fits the page to the firmware just read. The definition controls are off in one case: a valid
// file without an identity, for which no matching definition can be named. With an invalid info
// they stay on.
void IspPageSelectFin::onFirmwareInfo(const vorncom::FirmwareFileInfo& info) {
    const bool enabled = info.valid ? info.hasIdentity : true;
    m_reinstallVynCheck->Enable(enabled);
    m_vynPicker->Enable(enabled);
    const bool second = isp::hasMainProcessorPart(info);
    m_mainProcessorLabel->Show(second);
    m_mainProcessorPicker->Show(second);
    // Clearing through the setter also raises pathChanged, so the wizard drops a main processor
    // file left from an earlier firmware. Hiding the picker alone would keep that file in the run.
    if (!second) setMainProcessorPicker(String());
    Layout();
}

// Suggests the definition last used with this firmware. The pairs are loaded on first use, and
// again on later calls for as long as the map is empty. The key is the exact text of the path, so
// the same file written differently finds nothing, and a path without a pair clears the definition
// picker.
void IspPageSelectFin::lookUpVyn() {
    if (m_vynForFirmware.empty()) m_vynForFirmware = isp::loadPairs(isp::pairsFilePath());
    const auto found = m_vynForFirmware.find(pagePickerText(m_firmwarePicker));
    m_vynPicker->setPath(found != m_vynForFirmware.end() ? found->second : String());
}

// Checks the firmware file, then stores the choices, then hands them to the wizard. The checks
// that need no reading come first, so a bad path changes neither history nor settings. False keeps
// the user on the page.
bool IspPageSelectFin::Validate() {
    IspWizard* w = ispWizard();
    const String path = pagePickerText(m_firmwarePicker);
    if (!vorn::fileExists(path)) {
        pageWarningBox(vorn::tr("The selected firmware file does not exist."), this);
        return false;
    }
    if (!isp::isSelectableFirmware(path)) {
        pageWarningBox(vorn::tr("Only files of type 'fin' may be selected."), this);
        return false;
    }
    if (!w->autoMode()) isp::addToHistory(String("fin"), path);
    const bool reinstall = m_reinstallVynCheck->IsChecked();
    const String vynPath = pagePickerText(m_vynPicker);
    if (!vynPath.empty()) {
        if (!w->autoMode()) isp::addToHistory(String("vyn"), vynPath);
        // For a firmware not seen before, operator[] creates an empty entry. That differs from the
        // non-empty vynPath, so the pair is written to disk; validating again with the same two
        // files finds them equal and skips the write.
        String& entry = m_vynForFirmware[path];
        if (entry != vynPath) {
            entry = vynPath;
            isp::savePairs(isp::pairsFilePath(), m_vynForFirmware);
        }
    }
    appSettings().user.ispReinstallVyn = reinstall;
    // Stores the folder, not the file: makeFirmwarePicker opens the next browse dialog there.
    appSettings().user.lastFin = m_firmwarePicker->directory();
    pageSaveUserSettings();
    // Remembered before the files are read, so the choice survives a stopped reading and onShown
    // can offer it again.
    isp::remembered().firmwarePath = path;
    isp::remembered().mainProcessorPath = pagePickerText(m_mainProcessorPicker);
    // A reading the user stopped leaves the page as it is.
    w->setFirmwareFile(isp::remembered().firmwarePath);
    // Tested after each of the two files, because either reading can be stopped. Going on would
    // route the wizard by a file that was only partly read.
    if (w->readingStopped()) return false;
    w->setMainProcessorFile(isp::remembered().mainProcessorPath);
    if (w->readingStopped()) return false;
    w->setVynToInstall(vynPath, reinstall);
    // Comes last, when the wizard has both files and the definition to install.
    w->routeAfterFirmware();
    return true;
}

// ---- firmware without a readable ECU name ----

IspPageBadFin::IspPageBadFin(IspWizard* wizard) : IspPage(wizard) {
    m_badLabel = new gw::IconLabel(
        this, gw::findThemedPng(String("warning.48x48.png")),
        vorn::tr("The ECU name could not be found in the firmware file.\n\nIt is possible that the firmware file is "
                 "corrupted or cannot\nbe correctly recognised by this version of %1.\n")
            .arg(pagesAppName()));
    // The tick is the first of two consents; validateNext asks for the second.
    m_programAnywayCheck = new gw::CheckBox(this, vorn::tr("&Program ECU anyway (NOT Recommended)."));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_badLabel, 0, wxEXPAND | wxALL, 5);
    sizer->Add(m_programAnywayCheck, 0, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
    pageHelp("IspPageBadFin/label", m_badLabel);
    pageHelp("IspPageBadFin/programAnywayCheck", m_programAnywayCheck);
    m_programAnywayCheck->toggled.connect([this](bool) { ispWizard()->updateButtons(); }, this);
    m_programAnywayCheck->changed.connect([this](bool) { ispWizard()->updateButtons(); }, this);
}

// Next stays off until the box is ticked, since a firmware without an ECU name can't be matched to
// the device.
bool IspPageBadFin::canGoNext() { return m_programAnywayCheck->IsChecked(); }

// Tests the tick again before asking, so the page can't be passed without it whichever way the
// call came. The question defaults to No.
bool IspPageBadFin::validateNext() {
    if (!m_programAnywayCheck->IsChecked()) return false;
    return pageAskYes(vorn::tr("This is strongly not recommended unless you are sure it is the right thing to do - your "
                           "device could become unrecoverable without returning it to %0.\n\nContinue?")
                      .arg(pagesCompanyName()),
                  this);
}

// ---- missing or unfitting definition ----

IspPageInstallVyn::IspPageInstallVyn(IspWizard* wizard) : IspPage(wizard) {
    // Kept with its %0 open, because the page can be shown for several identities in turn;
    // setIdentity fills in a name each time.
    m_notInstalledText = vorn::tr(
        "An ECU definition file does not appear to be installed for \"%0\".\n\nIf you upload firmware without the ECU "
        "definition installed, it could mean that you will be unable to connect to the ECU after programming.\n");
    // Starts without text; setIdentity or showIncompatible supplies the notice.
    m_notInstalledLabel = new gw::IconLabel(this, pageResourceIcon("icon_chip_big_warn_png"), String());
    m_notInstalledLabel->label()->setAutoWrap(true);
    m_installButton = new gw::Button(this, vorn::tr("Install ECU definition..."));
    m_programAnywayCheck = new gw::CheckBox(this, vorn::tr("&Program ECU anyway (NOT recommended)."));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_notInstalledLabel, 0, wxEXPAND | wxALL, 5);
    sizer->Add(m_installButton, 0, wxALL, 5);
    sizer->Add(m_programAnywayCheck, 0, wxALL, 5);
    SetSizer(sizer);
    pageHelp("IspPageInstallVyn/notInsalledLabel", m_notInstalledLabel);
    pageHelp("IspPageInstallVyn/installButton", m_installButton);
    pageHelp("IspPageInstallVyn/programAnywayCheck", m_programAnywayCheck);
    m_installButton->clicked.connect([this] { installVyn(); }, this);
    m_programAnywayCheck->toggled.connect([this](bool) { ispWizard()->updateButtons(); }, this);
    m_programAnywayCheck->changed.connect([this](bool) { ispWizard()->updateButtons(); }, this);
}

// Starts from the page's own font each time, not from the label's. A normal notice after a bold
// one therefore loses the bold weight without resetting it.
void IspPageInstallVyn::setNotice(const String& text, const char* icon, bool bold) {
    wxFont font = GetFont();
    if (bold) font.SetWeight(wxFONTWEIGHT_BOLD);
    m_notInstalledLabel->SetFont(font);
    m_notInstalledLabel->label()->SetLabel(text);
    m_notInstalledLabel->image()->setIcon(pageResourceIcon(icon));
    m_notInstalledLabel->Layout();
    Layout();
    Layout();
}

// Looks up whether the definition is installed and sets the page to match. If it is, Next opens by
// itself and both controls are disabled, as there is nothing left to install or override.
// Otherwise Next depends on the tick. Also called after an installation, to show its result.
void IspPageInstallVyn::setIdentity(const vorncom::EcuIdentity& identity) {
    m_identity = identity;
    m_vynInstalled = vorncom::isEcuDefinitionInstalled(identity);
    if (m_vynInstalled) {
        setNotice(vorn::tr("\nVYN file installed.\n"), "icon_chip_big_tick_png", true);
        m_programAnywayCheck->Enable(false);
        m_installButton->Enable(false);
    } else {
        // Fills a copy, so the template keeps its placeholder for the next identity.
        setNotice(String(m_notInstalledText).arg(identity.displayNameOrUnknown()), "icon_chip_big_warn_png", false);
        m_programAnywayCheck->Enable(true);
        // Without an installer there is nothing the button could do.
        m_installButton->Enable(static_cast<bool>(isp::definitionInstaller()));
    }
    // Must follow the change of m_vynInstalled, which canGoNext reads when the wizard asks for the
    // button states.
    ispWizard()->updateButtons();
}

void IspPageInstallVyn::showIncompatible(const vorncom::EcuIdentity& firmware, const vorncom::EcuIdentity& base) {
    m_identity = firmware;
    // Set without looking whether a definition is installed: here the two firmwares don't fit each
    // other, and a definition can't mend that. The tick is the one way on, and the install button
    // is off for the same reason.
    m_vynInstalled = false;
    setNotice(vorn::tr("The firmware and base firmware do not appear to be compatible.\n\nFirmware:\n%0\n\nBase:\n%1")
                  .arg(firmware.displayNameOrUnknown())
                  .arg(base.displayNameOrUnknown()),
              "icon_chip_big_warn_png", false);
    m_programAnywayCheck->Enable(true);
    m_installButton->Enable(false);
    ispWizard()->updateButtons();
}

bool IspPageInstallVyn::canGoNext() { return m_vynInstalled || m_programAnywayCheck->IsChecked(); }

// Reads the files again before routing, because a definition may have been installed while the
// page was up and the information read earlier wouldn't reflect it.
bool IspPageInstallVyn::validateNext() {
    ispWizard()->reloadFirmwareFiles();
    ispWizard()->routeAfterFirmware();
    return canGoNext();
}

void IspPageInstallVyn::installVyn() {
    const isp::DefinitionInstaller& installer = isp::definitionInstaller();
    if (!installer) return;
    // The installer can run its own windows and so process events, during which this page may be
    // destroyed. The guarded pointer then becomes null, and the local copy of the identity stays
    // usable.
    vorn::GuardedPtr<IspPageInstallVyn> self(this);
    const vorncom::EcuIdentity identity = m_identity;
    // The order matters: self is tested after the installer has returned, and setIdentity is
    // reached only if the installation succeeded and the page still lives.
    if (installer(GetParent(), identity) && self) setIdentity(identity);
}

// ---- calibration ----

IspPageSelectCal::IspPageSelectCal(IspWizard* wizard) : IspPage(wizard) {
    // wx can be set to send update events only to windows that ask for them; with this style the
    // page gets them in that mode too, and onUpdateUI depends on them.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
    // wxRB_GROUP opens a new group; the auto-convert button created later without the flag joins
    // it, so selecting one clears the other.
    m_programFileRadio = new gw::RadioButton(this, vorn::tr("&Program Calibration File"), wxRB_GROUP);
    m_calibrationPicker = new gw::FileBrowseEdit(this, vorn::tr("&Browse..."));
    m_calibrationPicker->setMessage(vorn::tr("Select calibration file"));
    m_calibrationPicker->setDialogStyle(wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    m_calibrationPicker->setWildcard(vorn::tr("Calibration Files (*.ZolTune)|*.ZolTune|All Files (*.*)|*.*"));
    m_calibrationPicker->setHistory(isp::history(String("cal")));
    m_calibrationPicker->setPath(isp::remembered().calibrationPath);
    m_convertButton = new gw::Button(this, vorn::tr("&Convert..."));
    m_autoConvertRadio = new gw::RadioButton(this, vorn::tr("&Auto-convert Calibration in ECU"));
    m_programFileRadio->SetValue(true);
    if (isp::remembered().autoConvert) m_autoConvertRadio->SetValue(true);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_programFileRadio, 0, wxEXPAND | wxALL, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_calibrationPicker, 1, wxEXPAND | wxRIGHT, 0);
    row->Add(m_convertButton, 0);
    sizer->Add(row, 0, wxEXPAND | wxALL, 5);
    sizer->Add(m_autoConvertRadio, 0, wxALL, 5);
    SetSizer(sizer);
    pageHelp("IspPageSelectCal/programFile", m_programFileRadio);
    pageHelp("IspPageSelectCal/filePicker", m_calibrationPicker);
    pageHelp("IspPageSelectCal/convertButton", m_convertButton);
    pageHelp("IspPageSelectCal/autoConvert", m_autoConvertRadio);

    Bind(wxEVT_UPDATE_UI, &IspPageSelectCal::onUpdateUI, this);
    for (gw::RadioButton* radio : {m_programFileRadio, m_autoConvertRadio}) {
        radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent& event) {
            ispWizard()->updateButtons();
            // Skip lets the event go on to other handlers after the wizard's buttons are updated.
            event.Skip();
        });
        radio->changed.connect([this](bool) { ispWizard()->updateButtons(); }, this);
    }
    m_calibrationPicker->textField()->textChanged.connect([this](String) { ispWizard()->updateButtons(); }, this);
    m_convertButton->clicked.connect([this] { convert(); }, this);
}

bool IspPageSelectCal::autoConvert() const { return m_autoConvertRadio->GetValue(); }

// Keeps the picker and the convert button in step with the radio buttons. Update events arrive
// again and again in idle time, so each control is touched only when its state really differs,
// which avoids needless repainting.
void IspPageSelectCal::onUpdateUI(wxUpdateUIEvent& event) {
    event.Skip();
    const bool file = !autoConvert();
    if (m_calibrationPicker->IsEnabled() != file) m_calibrationPicker->Enable(file);
    // Converting needs both the file choice and tools that offer the conversion wizard.
    // Auto-convert turns it off even when the tools are there.
    const bool convertable = file && calibrationTools(CalibrationTools::ConversionWizard) != nullptr;
    if (m_convertButton->IsEnabled() != convertable) m_convertButton->Enable(convertable);
}

void IspPageSelectCal::setIdentity(const vorncom::EcuIdentity& identity) { m_identity = identity; }

// Auto-convert needs no file, so an empty picker blocks Next only when a file is to be programmed.
bool IspPageSelectCal::canGoNext() { return autoConvert() || !pagePickerText(m_calibrationPicker).empty(); }

// Accepts auto-convert at once, or a file that exists, can be read and is for the same ECU type as
// the firmware.
bool IspPageSelectCal::validateNext() {
    isp::Remembered& kept = isp::remembered();
    kept.autoConvert = autoConvert();
    // Cleared before the checks: auto-convert and each failed check leave no remembered path, and
    // only a file that passed them all is stored again below.
    kept.calibrationPath.clear();
    if (autoConvert()) return true;
    const String path = pagePickerText(m_calibrationPicker);
    if (!vorn::fileExists(path)) {
        pageWarningBox(vorn::tr("The selected calibration file does not exist."), this);
        return false;
    }
    vorncom::EcuIdentity calibrationIdentity;
    // Reads just the identity from the file; the whole calibration is loaded later by
    // loadCalibration.
    if (!vorncom::Calibration::readFileIdentity(path, calibrationIdentity)) {
        pageWarningBox(vorn::tr("The selected calibration could not be read."), this);
        return false;
    }
    const vorncom::EcuIdentity& firmwareIdentity = ispWizard()->firmwareInfo().identity;
    // The firmware's identity is the reference, not the connected ECU's: after the run the
    // calibration has to fit the new firmware.
    if (firmwareIdentity.matches(calibrationIdentity)) {
        if (!ispWizard()->autoMode()) isp::addToHistory(String("cal"), path);
        kept.calibrationPath = path;
        return true;
    }
    pageWarningBox(vorn::tr("The selected calibration is for ECU's of type %0.\n\nThis cannot be uploaded to an ECU of type %1.")
                   .arg(calibrationIdentity.displayNameOrUnknown())
                   .arg(firmwareIdentity.displayNameOrUnknown()),
               this);
    return false;
}

// Loads the file named in the picker at the time of the call. Any standard exception is logged and
// gives an empty pointer, so the caller must test the result. The loader's warnings are collected
// but not passed on.
vorn::RefCountedGuardedPtr<vorncom::Calibration> IspPageSelectCal::loadCalibration() {
    try {
        vorncom::CalibrationMessages warnings;
        return vorncom::Calibration::loadFile(pagePickerText(m_calibrationPicker), warnings);
    } catch (const std::exception& e) {
        vorn::logging::warning(String("IspPageSelectCal: ") + vorn::exceptionText(e));
        return {};
    }
}

void IspPageSelectCal::convert() {
    // The conversion tools save the converted file themselves; the picker
    // keeps its file.
    if (CalibrationTools* tools = calibrationTools(CalibrationTools::ConversionWizard))
        tools->runConversionWizard(GetParent(), nullptr, nullptr);
}

// ---- steps ----

IspPageSelectSequence::IspPageSelectSequence(IspWizard* wizard) : IspPage(wizard) {
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
    auto* intro = new gw::Label(
        this, vorn::tr("This is the sequence of events that will occur during the Program Firmware procedure.\n"));
    intro->setAutoWrap(true);
    m_connectDivider = new gw::LabelDivider(this, vorn::tr("Connection"));
    // The selector is optional: without a registered maker the page has none, and the layout below
    // leaves out its row.
    if (const isp::PortSelectorMaker& maker = isp::portSelectorMaker()) m_portSelector = maker(this);
    m_stepsDivider = new gw::LabelDivider(this, vorn::tr("Steps"));
    m_verifyEcuInfoCheck = new gw::CheckBox(this, vorn::tr("Verify ECU Information"));
    // This tick lives in the user settings and counts as set while the key is missing. The other
    // ticks come from isp::remembered(); refresh writes each back to the place it was read from.
    m_verifyEcuInfoCheck->SetValue(appSettings().user.value(String("isp/verify_ecu_info"), vorn::Variant(true)).toBool());
    m_engineStoppedCheck = new gw::CheckBox(this, vorn::tr("Check Engine Stopped"));
    m_engineStoppedCheck->SetValue(isp::remembered().engineStopped);
    m_engineNote = new gw::Label(
        this, vorn::tr("Check that the ECU is in a programmable state.\nIf an engine ECU is being programmed, then this "
                       "will check that the engine is not running.\nProgramming whilst the engine is running can cause "
                       "severe damage/injury.\nWe recommend that you disconnect any coils and injectors from engines "
                       "before proceeding."));
    m_engineNote->setAutoWrap(true);
    m_clearCalCheck = new gw::CheckBox(this, vorn::tr("Pre-Clear Calibration"));
    m_clearCalCheck->SetValue(isp::remembered().preClear);
    m_clearNote = new gw::Label(
        this, vorn::tr("This step is recommended to avoid unusual behaviour immediately after the new firmware is programmed."));
    m_clearNote->setAutoWrap(true);
    // Shown ticked and disabled, so that the list of steps is complete; the user can't leave this
    // step out.
    m_programFirmwareCheck = new gw::CheckBox(this, vorn::tr("Program Firmware"));
    m_programFirmwareCheck->SetValue(true);
    m_programFirmwareCheck->Enable(false);
    // Both captions are prepared once, and refresh switches between them.
    m_programCalText = vorn::tr("Program Calibration");
    m_programConvertedText = vorn::tr("Program Converted Calibration");
    m_programCalCheck = new gw::CheckBox(this, m_programCalText);
    m_programCalCheck->SetValue(isp::remembered().programCal);

    const int s = gw::defaultSpacing();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(intro, 0, wxEXPAND | wxALL, s);
    sizer->Add(m_connectDivider, 0, wxEXPAND | wxALL, s);
    if (m_portSelector) sizer->Add(m_portSelector, 0, wxEXPAND | wxALL, s);
    sizer->Add(m_stepsDivider, 0, wxEXPAND | wxALL, s);
    sizer->Add(m_verifyEcuInfoCheck, 0, wxEXPAND | wxALL, s);
    sizer->Add(m_engineStoppedCheck, 0, wxEXPAND | wxALL, s);
    sizer->Add(m_engineNote, 0, wxEXPAND | wxALL, 2 * s);
    sizer->Add(m_clearCalCheck, 0, wxEXPAND | wxALL, s);
    sizer->Add(m_clearNote, 0, wxEXPAND | wxALL, 2 * s);
    sizer->Add(m_programFirmwareCheck, 0, wxEXPAND | wxALL, s);
    sizer->Add(m_programCalCheck, 0, wxEXPAND | wxALL, s);
    SetSizer(sizer);

    pageHelp("IspPageSelectSequence/connectLabel", m_connectDivider);
    pageHelp("IspPageSelectSequence/portSelection", m_portSelector);
    pageHelp("IspPageSelectSequence/stepsLabel", m_stepsDivider);
    pageHelp("IspPageSelectSequence/verifyEcuInfo", m_verifyEcuInfoCheck);
    pageHelp("IspPageSelectSequence/engineStoppedCheck", m_engineStoppedCheck);
    pageHelp("IspPageSelectSequence/clearCalCheck", m_clearCalCheck);
    pageHelp("IspPageSelectSequence/programFirmwareCheck", m_programFirmwareCheck);
    pageHelp("IspPageSelectSequence/programCalCheck", m_programCalCheck);
    Bind(wxEVT_UPDATE_UI, &IspPageSelectSequence::onUpdateUI, this);
    // The firmware box is left out, as the user can't toggle it.
    for (gw::CheckBox* box : {m_verifyEcuInfoCheck, m_engineStoppedCheck, m_clearCalCheck, m_programCalCheck})
        box->toggled.connect([this](bool) { refresh(); }, this);
}

// The steps depend on choices made on other pages, such as the firmware and auto-convert. The
// repeated update events bring those in without the other pages having to call this one.
void IspPageSelectSequence::onUpdateUI(wxUpdateUIEvent& event) {
    event.Skip();
    refresh();
}

// Brings the page in line with the wizard, then stores the ticks. It runs on each update event and
// each toggle, so it must cost little and change nothing when all is up to date.
void IspPageSelectSequence::refresh() {
    IspWizard* w = ispWizard();
    // A firmware of kind kKindFinx hides the engine check and the calibration steps; the
    // calibration steps also need m_calibrationSteps.
    const bool showFirmwareSteps = w->firmwareInfo().kind != isp::kKindFinx;
    const bool showCalibrationSteps = m_calibrationSteps && showFirmwareSteps;
    bool changed = false;
    // Notes whether a window really changed its visibility. The page is then laid out at most
    // once, at the end, and not at all on the usual pass where nothing differs.
    auto show = [&changed](wxWindow* window, bool on) {
        if (window->IsShown() == on) return;
        window->Show(on);
        changed = true;
    };
    show(m_engineStoppedCheck, showFirmwareSteps);
    show(m_engineNote, showFirmwareSteps);
    show(m_clearCalCheck, showCalibrationSteps);
    show(m_clearNote, showCalibrationSteps);
    show(m_programCalCheck, showCalibrationSteps);
    // The converted caption needs both an installed definition and the auto-convert choice; in the
    // other cases the plain one stands.
    const String& wanted = w->firmwareInfo().definitionInstalled && w->calibrationPage()->autoConvert()
                               ? m_programConvertedText
                               : m_programCalText;
    if (m_programCalCheck->GetLabel() != wxString(wanted)) {
        m_programCalCheck->SetLabel(wanted);
        changed = true;
    }
    if (changed) Layout();
    const bool verify = m_verifyEcuInfoCheck->IsChecked();
    UserSettings& user = appSettings().user;
    // Writes only on a difference. With the key missing the value reads as true, so a ticked box
    // saves nothing; unticking it stores false and saves once, and the next pass finds both equal.
    // Without the test the settings file would be written on every update event.
    if (user.value(String("isp/verify_ecu_info"), vorn::Variant(true)).toBool() != verify) {
        user.setValue(String("isp/verify_ecu_info"), vorn::Variant(verify));
        pageSaveUserSettings();
    }
    // The ticks are taken over whether or not their boxes are shown, so hiding a step doesn't
    // change its remembered tick. The constructor reads them back for the next wizard.
    isp::Remembered& kept = isp::remembered();
    kept.engineStopped = m_engineStoppedCheck->IsChecked();
    kept.preClear = m_clearCalCheck->IsChecked();
    kept.programCal = m_programCalCheck->IsChecked();
}
