#pragma once
// The internal logging set-up window: edits the log list, the logging rate
// and the rates they give on a private working copy of the session ECU's
// calibration, and writes the set-up objects that differ to the session
// when the user applies them, resetting the ECU's log when the changes
// erase it. Its own undo history records every edit of the working copy.
// Changes made to the session's set-up objects from outside, while the
// focus is elsewhere, are offered to the working copy when the user comes
// back. Modeless; GUI thread only.

#include "app/base/intlog/IInternalLoggingChannel.h"
#include "app/base/intlog/LogSetupComparison.h"

#include "ecu/definition/ICalibration.h"
#include "framework/core/Command.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/Action.h"

#include <wx/frame.h>

#include <functional>
#include <memory>
#include <vector>

class InternalLoggingGrid;
class LogRatesPanel;

namespace vorn::gui::wx {
class AuiToolBar;
class Button;
class MenuPopup;
class PropertyGridPanel;
}

// What the window is bound to: the set-up over the working copy and the
// session's calibration the working copy was taken from.
struct InternalLoggingBinding {
    // Over the working copy; null when the definition has no set-up.
    IInternalLoggingChannel* setup = nullptr;
    vorncom::ICalibration* session = nullptr;
    // Makes the window's history the working copy's undo handler.
    std::function<void(vorn::UndoHandler*)> setUndoHandler;
    // Whether the session's comms are connected (the log reset needs them).
    std::function<bool()> commsConnected;
    std::function<void(const vorn::String&)> showStatus;
    // The "Add Existing Object" picker over the working definition, several
    // objects at a time: the names picked, in order (none when cancelled).
    // Unset while there is no definition to pick from.
    std::function<std::vector<vorn::String>(wxWindow* parent, const vorn::String& title)> chooseObjects;
    // What keeps the working copy alive while the window is bound to it.
    std::shared_ptr<void> keepAlive;
};

class InternalLoggingSetupDialog : public wxFrame, public vorn::GuardedObject {
public:
    // Task dialog answers.
    enum { kAnswerYes = 5103, kAnswerNo = 5104, kAnswerCancel = 5101 };

    InternalLoggingSetupDialog(wxWindow* parent, const InternalLoggingBinding& binding);
    ~InternalLoggingSetupDialog() override;

    // Binds again: the working copy's history and every unapplied edit go.
    void bind(const InternalLoggingBinding& binding);

    bool hasUnappliedChanges() const;
    bool changesEraseLog() const;
    void applyChanges();
    void resetLog();
    void eraseLog();
    bool validateList();
    void undo();
    void redo();
    void stepRate(int steps);
    // Offers the outside changes collected while the focus was elsewhere.
    void offerExternalChanges();
    // Reads a set-up file into the working copy; the rejected entries open
    // the error window.
    void importFrom(const vorn::String& path);
    void exportTo(const vorn::String& path);
    // The same through the file dialog, which starts in the folder last
    // chosen and remembers the new one.
    void importSetup();
    void exportSetup();
    // The folder the file dialogs start in.
    static vorn::String setupFolder();
    // Picks existing objects and inserts them at the grid's insertion row;
    // the first that does not fit ends it with a message.
    void insertChannels();
    // The grid's context menu: the rates of slot 0's enumeration, then the
    // window's commands.
    std::unique_ptr<vorn::gui::wx::MenuPopup> buildGridContextMenu();

    // The window's commands, shared by the menu bar, the tool bar and the
    // grid's context menu.
    struct Actions {
        vorn::gui::wx::Action importSetup, exportSetup, undo, redo, cut, copy, paste, selectAll, selectNone,
            clearDuplicates, insertChannels;
    };
    Actions& actions() { return *m_actions; }
    vorn::gui::wx::AuiToolBar* toolBar() const { return m_toolBar; }
    vorn::gui::wx::PropertyGridPanel* propertyPanel() const { return m_propertyPanel; }
    vorn::PropertyModel& properties() { return m_properties; }

    InternalLoggingGrid* grid() const { return m_grid; }
    LogRatesPanel* ratesPanel() const { return m_rates; }
    vorn::gui::wx::Button* applyButton() const { return m_apply; }
    vorn::CommandHistory& history() { return m_history; }
    std::size_t pendingExternalChanges() const { return m_pending.size(); }

    // The working copy changed (after the window refreshed).
    vorn::Signal<> workingCopyChanged;

private:
    void buildActions();
    void buildMenus();
    void buildToolBar();
    void rebuildProperties();
    vorn::String chooseSetupFile(bool save);
    void unbind();
    void workingCopyEdited();
    void refreshRates();
    void refreshCommands();
    void collectExternalChanges(const std::vector<vorncom::ChangeDetail>& changes);
    bool focusInside() const;
    void onClose(wxCloseEvent& event);
    void onGridMenu();
    void reportError(const vorn::String& message);

    InternalLoggingBinding m_binding;
    // The session's calibration as long as it lives.
    vorn::GuardedPtr<vorncom::ICalibration> m_session;
    std::unique_ptr<Actions> m_actions;
    vorn::PropertyModel m_properties;
    vorn::gui::wx::PropertyGridPanel* m_propertyPanel = nullptr;
    vorn::gui::wx::AuiToolBar* m_toolBar = nullptr;
    vorn::CommandHistory m_history;
    std::vector<vorncom::ChangeDetail> m_pending;
    InternalLoggingGrid* m_grid = nullptr;
    LogRatesPanel* m_rates = nullptr;
    vorn::gui::wx::Button* m_apply = nullptr;
    bool m_offerQueued = false;
    // Set while the window writes the session itself (Apply, the log
    // reset): those writes are its own, wherever the focus is.
    bool m_writingSession = false;
};
