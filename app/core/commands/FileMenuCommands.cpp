#include "app/core/commands/FileMenuCommands.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/session/CalibrationFill.h"
#include "app/base/session/CalibrationTools.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/CalibrationEncryption.h"
#include "app/core/PackageCommands.h"
#include "app/core/RecentFilesMenu.h"
#include "app/gui/browser/CalAspectOpenDialog.h"
#include "app/gui/layouts/PackageCreate.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Files.h"
#include "framework/core/Logger.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/shell/MessageBox.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

using vorn::String;
using vorn::tr;
namespace gw = vorn::gui::wx;
namespace logging = vorn::logging;

void FileMenuCommands::registerRows(AppActions& table) {
    using Handler = AppActions::Handler;
    auto command = [this](void (FileMenuCommands::*member)()) -> Handler {
        return [this, member](bool, gw::ActionEventArgs&) { (this->*member)(); };
    };
    auto reporting = [this](bool (FileMenuCommands::*member)()) -> Handler {
        return [this, member](bool, gw::ActionEventArgs& event) { AppActions::reportOutcome((this->*member)(), event); };
    };
    AppMainFrame* frame = &m_frame;

    // The calibration files.
    table.setupAction(table.newCalibration, "actions/newCalibration", "&New Calibration...", "file_new_", "new.png",
                      command(&FileMenuCommands::newCalibration));
    table.setupAction(table.openCalibration, "actions/openCalibration", "&Open Calibration...\tCtrl-O", "file_open_",
                      "folder-open.png", reporting(&FileMenuCommands::openCalibration));
    table.setupAction(table.saveCalibration, "actions/saveCalibration", "&Save\tCtrl-S", "file_save_", "save.png",
                      reporting(&FileMenuCommands::saveCalibration));
    table.setupAction(table.saveCalibrationAs, "actions/saveCalibrationAs", "Save &As...\tCtrl-Shift-S",
                      "file_save_as_", "saveas.png", reporting(&FileMenuCommands::saveCalibrationAs));
    table.setupAction(table.saveCalibrationNewVersion, "actions/saveCalibrationNewVersion", "Save New &Version",
                      "file_save_new_version_", "savenew.png", reporting(&FileMenuCommands::saveCalibrationNewVersion));
    table.setupAction(table.saveAspect, "actions/saveAspect", "Save Calibration &Aspect...", "file_save_aspect_",
                      nullptr, command(&FileMenuCommands::saveAspect));
    // The aspect file's reader belongs to the calibration model; without
    // it the command stays out of the File menu.
    if (calAspectOpening().load)
        table.setupAction(table.openAspect, "actions/openAspect", "Open Calibration &Aspect...", "file_open_aspect_",
                          nullptr, command(&FileMenuCommands::openAspect));
    table.setupAction(table.closeCalibration, "actions/closeCalibration", "&Close Calibration", "file_close_", nullptr,
                      reporting(&FileMenuCommands::closeCalibration));
    table.setupAction(table.compareCalibration, "actions/compareCalibration", "Com&pare Calibration...",
                      "file_quick_compare_", "compare.png", command(&FileMenuCommands::compareCalibration));
    table.setupAction(table.compareCalibrationDefaults, "actions/compareCalibrationDefaults",
                      "Com&pare Calibration with Defaults...", "file_compare_defaults_", nullptr,
                      command(&FileMenuCommands::compareCalibrationDefaults));
    table.setupAction(table.convertCalibration, "actions/convertCalibration", "Con&vert...", "file_convert_",
                      "convert.png", command(&FileMenuCommands::convertCalibration));
    table.setupAction(table.editConversionTemplate, "actions/editConversionTemplate", "Build Conversion &Template...",
                      "file_conv_template_", nullptr, command(&FileMenuCommands::editConversionTemplate));
    if (table.editConversionTemplate.statusText().empty())
        table.editConversionTemplate.setStatusText(String("Opens the conversion template builder."));
    // The conversion and comparison tools are a subsystem of their own.
    // A registration offers only the commands whose members it implements.
    const std::pair<gw::Action*, CalibrationTools::Member> tools[] = {
        {&table.saveAspect, CalibrationTools::AspectSaving},
        {&table.compareCalibration, CalibrationTools::Comparison},
        {&table.compareCalibrationDefaults, CalibrationTools::DefaultsComparison},
        {&table.convertCalibration, CalibrationTools::ConversionWizard},
        {&table.editConversionTemplate, CalibrationTools::TemplateBuilder}};
    for (const auto& tool : tools) {
        const CalibrationTools::Member member = tool.second;
        table.requireSlot(*tool.first, "CalibrationTools", [member] { return calibrationTools(member) != nullptr; });
    }
    table.setupAction(table.exit, "actions/exit", "E&xit", "file_exit_", nullptr,
                      [frame](bool, gw::ActionEventArgs& event) {
                          // A close put off until an open dialog has gone still comes.
                          AppActions::reportOutcome(frame->Close(false) || frame->closePutOff(), event);
                      });

    // The calibration's modification states.
    table.setupAction(table.resetCalStates, "actions/resetCalStates", "&Reset Cal States to Unchanged", nullptr,
                      nullptr, command(&FileMenuCommands::resetCalibrationStates));

    // The open drop-down: the button runs the command, the arrow lists the
    // recent calibrations.
    table.setupAction(table.openCalibrationDropdown, "actions/openCalibrationDropdown", "&Open Calibration...", nullptr,
                      "folder-open-drop.png", [frame](bool, gw::ActionEventArgs& event) {
                          EcuMediator* m = frame->ecuMediator();
                          // A menu or a shortcut brings no tool to drop down from.
                          if (!m || !event.toolbarEvent) return;
                          if (!(event.flags & gw::ActionEventArgs::kDropDownPart)) {
                              m->openCalibration();
                              return;
                          }
                          gw::MenuPopup menu;
                          fillRecentCalibrationsPopup(
                              menu, tr("&Open Calibration..."), [m] { m->openCalibration(); },
                              [m](const String& path) { m->open(path, false); });
                          frame->PopupMenu(&menu, dropDownPosition(frame, event));
                      });
    table.openCalibrationDropdown.setDropDown();

    // The demo calibrations, which stand in for an empty recent list.
    for (int i = 0; i < 10; ++i) {
        gw::Action& demo = table.demoCalibrations[i];
        demo.set(frame, String(), String(), gw::Icon());
        demo.triggered.connect(
            [frame, i](bool, gw::ActionEventArgs&) {
                const String path = AppActions::demoCalibrationList().file(i);
                if (EcuMediator* m = frame->ecuMediator(); m && !path.empty()) m->open(path, false);
            },
            frame);
    }

    // The recent calibrations of the File menu.
    for (int k = 0; k < 10; ++k) {
        gw::Action& recent = table.recentFiles[k];
        recent.set(frame, String(), String(), gw::Icon());
        recent.triggered.connect([this, k](bool, gw::ActionEventArgs&) { openRecentFile(k); }, frame);
        table.nameCommand(recent, String::Format("file_recent_%d", k + 1));
    }

    // Encrypted calibrations; the File menu offers them only with a key.
    table.setupAction(table.encryptCalibration, "actions/encryptCalibration", "&Encrypt Cal...", nullptr, nullptr,
                      [frame](bool, gw::ActionEventArgs&) { cal_encryption::encryptCalibrationCommand(frame); });
    table.setupAction(table.decryptCalibration, "actions/decryptCalibration", "&Decrypt Cal...", nullptr, nullptr,
                      [frame](bool, gw::ActionEventArgs&) { cal_encryption::decryptCalibrationCommand(frame); });

    // Packages.
    table.setupAction(table.createPackage, "actions/createPackage", "C&reate Package...", "file_pkg_create_",
                      "package.png", command(&FileMenuCommands::createPackage));
    table.setupAction(table.createBackupPackage, "actions/createBackupPackage", "Create &Backup Package...",
                      "file_pkg_create_backup_", nullptr, command(&FileMenuCommands::createBackupPackage));
    table.setupAction(table.installPackage, "actions/installPackage", "&Install Package...", "file_pkg_install_",
                      nullptr, command(&FileMenuCommands::installPackage));
}

void FileMenuCommands::newCalibration() {
    if (EcuMediator* m = m_frame.ecuMediator()) m->newCalibration();
}

bool FileMenuCommands::openCalibration() {
    EcuMediator* m = m_frame.ecuMediator();
    return m && m->openCalibration();
}

bool FileMenuCommands::saveCalibration() {
    EcuMediator* m = m_frame.ecuMediator();
    return m && m->saveCalibration(m->calibrationFileName());
}

bool FileMenuCommands::saveCalibrationAs() {
    EcuMediator* m = m_frame.ecuMediator();
    return m && m->saveCalibration(String());
}

bool FileMenuCommands::saveCalibrationNewVersion() {
    EcuMediator* m = m_frame.ecuMediator();
    return m && m->saveNewVersion();
}

void FileMenuCommands::openAspect() { openCalibrationAspect(&m_frame, m_frame.ecuMediator()); }

void FileMenuCommands::saveAspect() {
    if (CalibrationTools* tools = calibrationTools(CalibrationTools::AspectSaving))
        tools->saveAspect(&m_frame, m_frame.ecuMediator());
}

bool FileMenuCommands::closeCalibration() { return m_frame.closeCalibrationSession(true); }

void FileMenuCommands::compareCalibration() {
    Session* session = m_frame.session();
    vorncom::Ecu* ecu = session ? session->ecu() : nullptr;
    CalibrationTools* tools = calibrationTools(CalibrationTools::Comparison);
    if (!ecu || !ecu->calibration().get() || !tools) return;
    const String path =
        m_frame.chooseCalibrationFile(1, tr("Compare Calibration (Source)"), String(), ecu->vyn(), nullptr);
    if (path.empty()) return;
    vorncom::CalibrationMessages messages;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> loaded;
    try {
        loaded = vorncom::Calibration::loadFile(path, messages);
    } catch (const std::exception& e) {
        logging::warning(String("Compare: ") + vorn::exceptionText(e));
    }
    if (!loaded) {
        vorn::appMessageBox(tr("Failed to Load Calibration."), wxOK | wxICON_ERROR, &m_frame);
        return;
    }
    tools->openComparison(tr("Comparison"), loaded.get(), ecu);
}

void FileMenuCommands::compareCalibrationDefaults() {
    Session* session = m_frame.session();
    if (CalibrationTools* tools = calibrationTools(CalibrationTools::DefaultsComparison))
        tools->compareWithDefaults(session ? session->ecu() : nullptr);
}

void FileMenuCommands::convertCalibration() {
    if (CalibrationTools* tools = calibrationTools(CalibrationTools::ConversionWizard))
        tools->runConversionWizard(&m_frame, nullptr, nullptr);
}

void FileMenuCommands::editConversionTemplate() {
    if (CalibrationTools* tools = calibrationTools(CalibrationTools::TemplateBuilder))
        tools->showTemplateBuilder(&m_frame);
}

void FileMenuCommands::openRecentFile(int index) {
    EcuMediator* m = m_frame.ecuMediator();
    if (index < 0 || index >= 10 || !m) return;
    const String path = ::appSettings().recentCalibrations.file(index);
    if (!path.empty()) m->open(path, false);
}

void FileMenuCommands::resetCalibrationStates() {
    EcuMediator* m = m_frame.ecuMediator();
    vorncom::Ecu* ecu = m ? m->calibration() : nullptr;
    vorncom::ICalibration* calibration = ecu ? ecu->calibration().get() : nullptr;
    if (!calibration) return;
    if (vorn::gui::wx::automationCallDepth() == 0 &&
        vorn::appMessageBox(tr("Reset Calibration State\n\nThis will reset the modification state for all options / "
                               "tables / maps etc to 'Unchanged'.\n\nCalibration values themselves are unaffected.\n\n"
                               "This operation cannot be undone.\n\nContinue?"),
                            wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, &m_frame) != wxID_YES)
        return;
    if (!vorncom::resetModificationStates(*calibration))
        logging::warning(String("The calibration has no stored states to reset"));
}

void FileMenuCommands::installPackage() {
    gw::FileDialogParams params;
    params.message = tr("Install Package File");
    params.directory = packageStartFolder();
    params.wildcard = packageWildcard();
    params.style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    if (!params.run(&m_frame)) return;
    ::appSettings().user.lastPackageFolder = params.directory.empty() ? vorn::parentPath(params.path) : params.directory;
    try {
        ::appSettings().user.save();
    } catch (const std::exception& e) {
        logging::error(String("Could not save settings file: ") + vorn::exceptionText(e));
    }
    m_frame.installPackage(params.path);
}

void FileMenuCommands::createPackage() {
    vorn::layouts::QvPackageDialog dialog(&m_frame);
    dialog.ShowModal();
}

void FileMenuCommands::createBackupPackage() {
    vorn::layouts::QvBackupPackageDialog dialog(&m_frame);
    dialog.ShowModal();
}

void FileMenuCommands::updateStates(AppActions& table) {
    EcuMediator* m = m_frame.ecuMediator();
    vorncom::Ecu* ecu = m ? m->calibration() : nullptr;
    const bool open = ecu && ecu->calibration().get();
    // Save writes unsaved changes; a new version needs a file to follow.
    table.saveCalibration.setEnabled(open && m->isModified());
    table.saveCalibrationAs.setEnabled(open);
    table.saveCalibrationNewVersion.setEnabled(open && !m->calibrationFileName().empty());
    table.resetCalStates.setEnabled(open);
    // A comparison needs the open calibration as its destination.
    table.compareCalibration.setEnabled(open && calibrationTools(CalibrationTools::Comparison) != nullptr);
    // A layout is opened for a definition: without one the commands would do
    // nothing.
    const bool layoutsOpen = m_frame.documentArea() && ecu && ecu->vyn();
    table.openLayout.setEnabled(layoutsOpen);
    table.switchLayout.setEnabled(layoutsOpen);
}
