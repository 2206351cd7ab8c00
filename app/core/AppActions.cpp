#include "app/core/AppActions.h"

#include "app/core/AppMainFrame.h"
#include "app/core/FullScreenOptions.h"
#include "app/mediator/SafetyWarningDialog.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/IconEffects.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/shell/HelpIds.h"

using vorn::String;
namespace gw = vorn::gui::wx;

AppActions::AppActions(AppMainFrame* frame) : m_frame(frame) {
    // Checkable commands that show a check mark while checked and nothing
    // otherwise.
    const gw::Icon plainTick = gw::findThemedPng(String("tick.png"));
    const gw::Icon tick = plainTick.hasSource() ? gw::makeColourizedIcon(plainTick, gw::themeColour(13)) : plainTick;

    auto frameCommand = [frame](void (AppMainFrame::*member)()) -> Handler {
        return [frame, member](bool, gw::ActionEventArgs&) { (frame->*member)(); };
    };
    auto fullScreenOption = [frame](uint32_t option) -> Handler {
        return [frame, option](bool checked, gw::ActionEventArgs&) { frame->setFullScreenOption(option, checked); };
    };

    setupAction(exit, "actions/exit", "E&xit", "file_exit_", nullptr, [frame](bool, gw::ActionEventArgs&) { frame->Close(false); });
    setupAction(undo, "actions/undo", "&Undo", "edit_undo_", "undo.png", frameCommand(&AppMainFrame::undo));
    setupAction(redo, "actions/redo", "&Redo", "edit_redo_", "redo.png", frameCommand(&AppMainFrame::redo));
    setupAction(connect, "actions/connect", "&Connect", "ecu_connect_", "connect.png", frameCommand(&AppMainFrame::connectToEcu));
    setupAction(disconnect, "actions/disconnect", "&Disconnect", "ecu_disconnect_", "disconnect.png",
                frameCommand(&AppMainFrame::disconnectFromEcu));
    setupAction(fullscreen, "actions/fullscreen", "Toggle full screen mode", "layout_fullscreen_", "fullscreen.png",
                [frame](bool, gw::ActionEventArgs&) { frame->setFullScreenMode(!frame->isFullScreenMode()); });
    setupAction(fullscreenStatusBar, "actions/fullscreenStatusBar", "Status Bar", "layout_fullscreen_opt_statusbar_", nullptr,
                fullScreenOption(full_screen::StatusBar));
    setupAction(fullscreenMenuBar, "actions/fullscreenMenuBar", "Menu Bar", "layout_fullscreen_opt_menubar_", nullptr,
                fullScreenOption(full_screen::MenuBar));
    setupAction(fullscreenToolBar, "actions/fullscreenToolBar", "Tool Bar", "layout_fullscreen_opt_toolbar_", nullptr,
                fullScreenOption(full_screen::ToolBar));
    setupAction(fullscreenDockedWindows, "actions/fullscreenDockedWindows", "Docked Windows", "layout_fullscreen_opt_dockedwindows_",
                nullptr, fullScreenOption(full_screen::DockedWindows));
    // A fixed function: the warning can be read at any time.
    setupAction(safetyWarning, "actions/safetyWarning", "Safety &Warning...", nullptr, "warning.png",
                [](bool, gw::ActionEventArgs&) { showSafetyWarning(); });

    for (gw::Action* action : {&fullscreenStatusBar, &fullscreenMenuBar, &fullscreenToolBar, &fullscreenDockedWindows}) {
        action->setCheckable();
        action->setIcon(gw::Icon());
        action->setCheckedIcon(tick);
    }
}

AppActions::~AppActions() {
    m_names.clear();
    m_byHelpId.clear();
}

void AppActions::setupAction(gw::Action& action, const char* helpId, const char* label, const char* name,
                             const char* icon, Handler handler) {
    // An id the help texts do not know gets an empty record: the command is
    // bound and found all the same, labelled with its own label (a menu
    // entry cannot be empty), without a shortcut.
    const vorn::HelpIdData& item = vorn::HelpIds::instance().ensure(helpId);
    const String title = item.title.empty() ? String(label) : item.title;
    action.set(m_frame, title, String(), icon ? gw::findThemedPng(String(icon)) : gw::Icon());
    action.triggered.connect(std::move(handler), m_frame);
    vorn::applyHelpId(helpId, action);
    m_byHelpId[helpId] = &action;
    m_names[&action] = String(name ? name : helpId);
}

gw::Action* AppActions::findAction(const std::string& helpId) const {
    const auto found = m_byHelpId.find(helpId);
    return found == m_byHelpId.end() ? nullptr : found->second;
}

String AppActions::nameOf(const gw::Action& action) const {
    const auto found = m_names.find(&action);
    return found == m_names.end() ? String() : found->second;
}

AppActions* appActions() {
    AppMainFrame* frame = AppMainFrame::instance();
    return frame ? frame->actions() : nullptr;
}
