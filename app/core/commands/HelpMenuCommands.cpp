#include "app/core/commands/HelpMenuCommands.h"

#include "app/base/core/AppConstants.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/HelpCommands.h"
#include "app/gui/mediator/SafetyWarningDialog.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/gui/shell/MessageBox.h"

#include <wx/msgdlg.h>

using vorn::String;
using vorn::tr;
namespace gw = vorn::gui::wx;

void HelpMenuCommands::registerRows(AppActions& table, bool updateTestAddress) {
    AppMainFrame* frame = &m_frame;
    // A fixed function: the warning can be read at any time.
    table.setupAction(table.safetyWarning, "actions/safetyWarning", "Safety &Warning...", nullptr, "warning.png",
                      [](bool, gw::ActionEventArgs&) { showSafetyWarning(); });
    table.setupAction(table.updateUseBetaChannel, "actions/updateUseBetaChannel", "Update: Use Beta Channel", nullptr,
                      nullptr, [this](bool checked, gw::ActionEventArgs&) { setUpdateBetaChannel(checked); });
    table.setupAction(table.help, "actions/help", "&Help\tF1", nullptr, "help.png",
                      [frame](bool, gw::ActionEventArgs&) { openHelp(frame); });
    table.setupAction(table.about, "actions/about", "&About the program\tShift-F1", nullptr, "info.png",
                      [frame](bool, gw::ActionEventArgs&) { showAboutBox(frame); });
    table.setupAction(table.helpDiagnostics, "actions/helpDiagnostics", "&Diagnostics...", "help_diagnostics_", nullptr,
                      [frame](bool, gw::ActionEventArgs&) { showDiagnostics(frame); });
    table.setupAction(table.checkForUpdate, "actions/checkForUpdate", "Check for &Update", nullptr, "app-update.png",
                      [](bool, gw::ActionEventArgs&) { checkForUpdateCommand(); });
    if (updateTestAddress)
        table.setupAction(table.checkForUpdateTest, "actions/developer/checkForUpdateTest", "Check for Update (&Test)",
                          nullptr, nullptr, [](bool, gw::ActionEventArgs&) { checkForUpdateTestCommand(); });
}

void HelpMenuCommands::showStoredUpdateChannel(bool beta) {
    AppActions* table = m_frame.actions();
    if (!table) return;
    // Showing the stored state is no choice of the user's: nothing is asked.
    m_showingStoredChannel = true;
    table->updateUseBetaChannel.setChecked(beta);
    m_showingStoredChannel = false;
}

bool HelpMenuCommands::confirmBetaChannel() {
    const String text = tr("Warning: The Beta channel releases can be unstable.\n\nBeta releases have undergone less "
                           "testing than public releases.\n\nContinue?");
    // An automation call answers as a box would there: not Yes.
    if (gw::automationCallDepth() != 0) {
        vorn::lastAutomationError() = text;
        return false;
    }
    gw::CustomDialog dialog(&m_frame, vorn::appDisplayName(), text);
    dialog.SetName("BetaChannelQuestion");
    dialog.addImage(gw::messageBoxArt(wxICON_QUESTION));
    gw::CustomDialogButton yes, no;
    yes.id = wxID_YES;
    yes.alignment = wxALIGN_RIGHT;
    no.id = wxID_NO;
    no.flags = gw::CustomDialogButton::Default;
    no.alignment = wxALIGN_RIGHT;
    dialog.addButtons({yes, no});
    return dialog.ShowModal() == wxID_YES;
}

void HelpMenuCommands::setUpdateBetaChannel(bool on) {
    AppActions* table = m_frame.actions();
    if (!table || m_showingStoredChannel) return;
    if (on && m_frame.startUpFinished() && !confirmBetaChannel()) {
        table->updateUseBetaChannel.setChecked(false);
        return;
    }
    vorn::Settings* settings = gw::appSettingsObject();
    if (!settings) return;
    const String key("update_use_beta_channel");
    if (settings->value(key, vorn::Variant(false)).toBool() == on) return;
    settings->setValue(key, vorn::Variant(on));
    m_frame.requestUpdateCheck();
}
