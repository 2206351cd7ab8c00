/*
 * Edits the internal logging set-up on a working calibration and copies it to the session when the
 * user applies it. When the working copy reports a change, the rates and the grid are refreshed,
 * and the commands follow a little later. Changes made to the session from elsewhere are collected
 * in m_pending and offered when the user comes back to the window. The controls must exist before
 * bind runs, and unbind must run while the bound objects are still alive.
 */
#include "app/logging/internal/InternalLoggingSetupDialog.h"

#include "app/logging/internal/InternalLoggingGrid.h"
#include "app/logging/internal/InternalLoggingSetupErrorDialog.h"
#include "app/logging/internal/LogRatesPanel.h"
#include "app/logging/internal/base/InternalLoggingList.h"
#include "app/logging/internal/base/LogRates.h"

#include "ecu/definition/ICalibration.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/TaskDialog.h"

#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <string>

namespace gw = vorn::gui::wx;

namespace {

// Ids start above wxID_HIGHEST to stay clear of the stock ids. kRateBase opens a range with one id
// per rate choice, so new commands must stay below it: kClearDuplicates is wxID_HIGHEST + 8, which
// leaves 91 ids free between them.
enum MenuId {
    kUndo = wxID_HIGHEST + 1,
    kRedo,
    kCut,
    kCopy,
    kPaste,
    kSelectAll,
    kSelectNone,
    kClearDuplicates,
    kRateBase = wxID_HIGHEST + 100,
};

// The key becomes part of the help id's name, so a changed key gives the control another help id.
// For the buttons the same string is also the window name.
void assignSetupHelp(const char* key, wxWindow* window) {
    vorn::AssignHelpId(vorn::HelpIds::instance().ensure(std::string("InternalLoggingSetupDialog/") + key), window);
}

gw::TaskDialogButton answer(int id, const vorn::String& label, const char* icon, const vorn::String& note) {
    gw::TaskDialogButton button;
    button.id = id;
    button.label = label;
    if (icon) button.icon = gw::findThemedPng(icon);
    button.note = note;
    return button;
}

// Runs modally and returns the id of the chosen button. With cancel set, a Cancel button goes into
// the footer; the callers that pass false give one of their own commands kAnswerCancel instead.
int ask(wxWindow* parent, const vorn::String& title, const char* icon, const vorn::String& heading,
        const vorn::String& text, std::vector<gw::TaskDialogButton> commands, bool cancel) {
    gw::TaskDialogParams params;
    params.title = title;
    params.icon = gw::findThemedPng(icon);
    params.mainInstruction = heading;
    params.content = text;
    params.commandButtons = std::move(commands);
    if (cancel) params.footerButtons.push_back(answer(InternalLoggingSetupDialog::kAnswerCancel, vorn::tr("&Cancel"),
                                                      nullptr, vorn::String()));
    gw::TaskDialog dialog(parent, params);
    return dialog.ShowModal();
}

}  // namespace

InternalLoggingSetupDialog::InternalLoggingSetupDialog(wxWindow* parent, const InternalLoggingBinding& binding)
    : wxFrame(parent, wxID_ANY, vorn::tr("Internal Logging Setup"), wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW) {
    SetName(wxT("InternalLoggingSetupDialog"));
    // The menu handlers use m_grid only once a command is chosen, so the menus can be built before
    // the grid exists.
    buildMenus();

    auto* main = new wxBoxSizer(wxVERTICAL);
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* info = new gw::IconLabel(this, gw::findThemedPng("info"), vorn::tr("Changing the log list will erase the log."));
    info->SetName(wxT("infoLabel"));
    assignSetupHelp("infoLabel", info);
    left->Add(info, 0, wxEXPAND | wxALL, 5);
    m_grid = new InternalLoggingGrid(this);
    m_grid->createHeaderView();
    assignSetupHelp("grid", m_grid);
    left->Add(m_grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    m_rates = new LogRatesPanel(this);
    left->Add(m_rates, 0, wxEXPAND | wxALL, 5);
    body->Add(left, 1, wxEXPAND);
    main->Add(body, 1, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    const auto button = [&](const vorn::String& label, const char* name) {
        auto* b = new gw::Button(this, label);
        b->SetName(name);
        assignSetupHelp(name, b);
        buttons->Add(b, 0, wxALL, 5);
        return b;
    };
    gw::Button* erase = button(vorn::tr("E&rase Log"), "eraseLogButton");
    gw::Button* validate = button(vorn::tr("&Validate List"), "validateListButton");
    buttons->AddStretchSpacer();
    m_apply = button(vorn::tr("&Apply"), "applyButton");
    gw::Button* close = button(vorn::tr("&Close"), "closeButton");
    main->Add(buttons, 0, wxEXPAND);
    SetSizer(main);

    erase->clicked.connect([this]() { eraseLog(); }, this);
    validate->clicked.connect(
        [this]() {
            // A list that was just filled in also gives false, so the message appears only when
            // there was nothing to fix.
            if (validateList())
                wxMessageBox(vorn::tr("The Log List is valid."), GetTitle(), wxOK | wxICON_INFORMATION, this);
        },
        this);
    m_apply->clicked.connect([this]() { applyChanges(); }, this);
    close->clicked.connect([this]() { Close(); }, this);
    m_rates->stepped.connect([this](int steps) { stepRate(steps); }, this);
    m_grid->contextMenu.connect([this](int, int) { onGridMenu(); }, this);
    Bind(wxEVT_CLOSE_WINDOW, &InternalLoggingSetupDialog::onClose, this);
    // Coming back to the window (a child taking the focus, or the frame
    // being activated) offers what changed outside meanwhile.
    Bind(wxEVT_CHILD_FOCUS, [this](wxChildFocusEvent& event) {
        // Skip lets the normal focus handling go on. The offer opens a modal box, so it waits
        // until this event is done. m_offerQueued keeps the focus and activation events of one
        // return from queuing it twice.
        event.Skip();
        if (!m_pending.empty() && !m_offerQueued) {
            m_offerQueued = true;
            CallAfter([this] { offerExternalChanges(); });
        }
    });
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
        event.Skip();
        if (event.GetActive() && !m_pending.empty() && !m_offerQueued) {
            m_offerQueued = true;
            CallAfter([this] { offerExternalChanges(); });
        }
    });
    workingCopyChanged.connect([this]() { refreshCommands(); }, this);

    // Comes after all controls and the menu bar are made, because it refreshes the grid, the
    // rates, the Apply button and the Edit menu.
    bind(binding);
    SetSize(gw::scaleSize(this, 600, 500));
    Layout();
    CentreOnParent(wxBOTH);
}

InternalLoggingSetupDialog::~InternalLoggingSetupDialog() {
    // After a normal close this is the second call, so unbind must stay repeatable.
    unbind();
    // The grid is a child window that the base class deletes after this body, so it has to let go
    // of the set-up here.
    m_grid->setSetup(nullptr);
}

void InternalLoggingSetupDialog::buildMenus() {
    auto* file = new wxMenu;
    file->Append(wxID_OPEN, vorn::tr("Import..."), vorn::tr("Import an existing setup."));
    file->Append(wxID_SAVEAS, vorn::tr("Export..."), vorn::tr("Export the internal logging setup."));
    auto* edit = new wxMenu;
    edit->Append(kUndo, vorn::tr("Undo\tCtrl-Z"), vorn::tr("Undo the last operation."));
    edit->Append(kRedo, vorn::tr("Redo\tCtrl-Y"), vorn::tr("Redo the last un-done operation."));
    edit->AppendSeparator();
    edit->Append(kCut, vorn::tr("Cu&t\tCtrl-X"), vorn::tr("Cut selection"));
    edit->Append(kCopy, vorn::tr("Cop&y\tCtrl-C"), vorn::tr("Copy selection"));
    edit->Append(kPaste, vorn::tr("&Paste\tCtrl-V"), vorn::tr("Paste selection"));
    edit->AppendSeparator();
    edit->Append(kSelectAll, vorn::tr("Select &All\tCtrl-A"), vorn::tr("Select All"));
    edit->Append(kSelectNone, vorn::tr("Select &None"), vorn::tr("Select None"));
    edit->AppendSeparator();
    edit->Append(kClearDuplicates, vorn::tr("Clear Duplicates"), vorn::tr("Clear any duplicate items."));
    auto* bar = new wxMenuBar;
    bar->Append(file, vorn::tr("File"));
    bar->Append(edit, vorn::tr("Edit"));
    SetMenuBar(bar);

    Bind(wxEVT_MENU, [this](wxCommandEvent&) { undo(); }, kUndo);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { redo(); }, kRedo);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        // Copying comes first, because deleting takes the selected content away.
        m_grid->copy();
        m_grid->deleteSelection();
    }, kCut);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_grid->copy(); }, kCopy);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        // A paste that fails without an error text is passed over in silence.
        if (!m_grid->paste() && !m_grid->pasteError().empty()) reportError(m_grid->pasteError());
    }, kPaste);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        // Selects every slot: with 4 slots, rows 0 to 3. Without a set-up or slots the selection
        // stays as it was.
        std::vector<int> rows;
        if (IInternalLoggingChannel* s = m_binding.setup)
            for (int i = 0; i < s->slotCount(); ++i) rows.push_back(i);
        if (!rows.empty()) m_grid->selectRows(rows);
    }, kSelectAll);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_grid->clearSelection(); }, kSelectNone);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_grid->clearDuplicates(); }, kClearDuplicates);
}

// Undoes the connections bind made and drops the collected changes. It finds the calibrations
// through m_binding, so it has to run before m_binding is replaced. The pointers are kept
// afterwards, and a later call uses them again.
void InternalLoggingSetupDialog::unbind() {
    if (m_binding.session) m_binding.session->dataChanged.disconnect(this);
    if (m_binding.setup && m_binding.setup->calibration()) m_binding.setup->calibration()->dataChanged.disconnect(this);
    if (m_binding.setUndoHandler) m_binding.setUndoHandler(nullptr);
    m_pending.clear();
}

// The order matters. The old connections are cut through the old binding, the grid lets go of the
// old set-up, and the history is cleared so that undo can't reach steps made under the old
// binding. Only then is the new binding stored and connected, and the grid filled from it.
void InternalLoggingSetupDialog::bind(const InternalLoggingBinding& binding) {
    wxBusyCursor busy;
    unbind();
    m_grid->setSetup(nullptr);
    m_history.clear();
    m_binding = binding;
    if (m_binding.setUndoHandler) m_binding.setUndoHandler(&m_history);
    // Session changes are only collected for a later offer, while changes to the working copy
    // refresh the window at once.
    if (m_binding.session)
        m_binding.session->dataChanged.connect(
            [this](const vorncom::ICalibration::Changes& changes) { collectExternalChanges(changes); }, this);
    if (m_binding.setup && m_binding.setup->calibration())
        m_binding.setup->calibration()->dataChanged.connect(
            [this](const vorncom::ICalibration::Changes&) { workingCopyEdited(); }, this);
    m_grid->setSetup(m_binding.setup);
    refreshRates();
    refreshCommands();
}

// Null stands for no set-up as well as for a set-up without a calibration.
static vorncom::ICalibration* workingOf(const InternalLoggingBinding& b) { return b.setup ? b.setup->calibration() : nullptr; }

// Worked out from both calibrations on each call instead of kept in a flag, so an undo or an
// outside change to the session can turn it back to false.
bool InternalLoggingSetupDialog::hasUnappliedChanges() const {
    return m_binding.setup &&
           intlog::changesDiffer(workingOf(m_binding), m_binding.session, m_binding.setup->allObjects());
}

// The same comparison limited to erasingObjects(): a difference in another object counts as
// unapplied but leaves this false.
bool InternalLoggingSetupDialog::changesEraseLog() const {
    return m_binding.setup &&
           intlog::changesDiffer(workingOf(m_binding), m_binding.session, m_binding.setup->erasingObjects());
}

void InternalLoggingSetupDialog::applyChanges() {
    vorncom::ICalibration* working = workingOf(m_binding);
    if (!working || !m_binding.session) return;
    // Asked before the copy, because the copy removes the differences this answer rests on.
    const bool erases = changesEraseLog();
    // Sorted before the copy so that the session receives the list in its sorted order.
    m_grid->sortByRate();
    intlog::copyDifferences(*working, *m_binding.session, m_binding.setup->allObjects());
    if (erases) resetLog();
    refreshCommands();
}

// Does nothing, and reports nothing, unless there is a set-up, a session, a live connection and a
// reset object. A commsConnected that isn't set counts as not connected. The reset is written to
// the session, not to the working copy.
void InternalLoggingSetupDialog::resetLog() {
    IInternalLoggingChannel* setup = m_binding.setup;
    if (!setup || !m_binding.session || !m_binding.commsConnected || !m_binding.commsConnected()) return;
    const std::optional<LogSetupObject> reset = setup->resetObject();
    if (!reset) return;
    if (m_binding.showStatus) m_binding.showStatus(vorn::tr("Resetting Log"));
    intlog::writeLogReset(*m_binding.session, *reset, setup->resetValue());
}

// With nothing to apply, the reset is tried at once. Otherwise the user decides: Don't Apply
// resets the log and leaves the edits unapplied in the working copy, and Cancel leaves both the
// edits and the log alone.
void InternalLoggingSetupDialog::eraseLog() {
    if (!hasUnappliedChanges()) {
        resetLog();
        return;
    }
    const int choice =
        ask(this, vorn::tr("Erase Log"), "warning", vorn::tr("Apply Changes Before Erase?"),
            vorn::tr("You have made changes to the setup that have not been applied to the ECU."),
            {answer(kAnswerYes, vorn::tr("Apply Changes"), "tick", vorn::tr("Apply changes before erasing the log.")),
             answer(kAnswerNo, vorn::tr("Don't Apply"), "delete", vorn::tr("Don't apply the changes but erase anyway."))},
            true);
    if (choice == kAnswerYes) {
        applyChanges();
        resetLog();
    } else if (choice == kAnswerNo) {
        resetLog();
    }
}

// Sorts the list and tests it with validate(false); validate(true), which fills in the empty
// items, runs only if the user agrees. The result says whether the list passed as it stood, so it
// is false even after a fix. A missing set-up or calibration counts as passing.
bool InternalLoggingSetupDialog::validateList() {
    IInternalLoggingChannel* setup = m_binding.setup;
    if (!setup) return true;
    m_grid->sortByRate();
    if (!workingOf(m_binding) || setup->validate(false)) return true;
    const int choice = ask(
        this, vorn::tr("Invalid log list"), "icon_big_checklist", vorn::tr("Fix Logging List?"),
        vorn::tr("The internal logging list is not valid for this ECU because it includes empty items."),
        {answer(kAnswerYes, vorn::tr("Fix the list"), "tick",
                vorn::tr("The empty items will be populated with\nchannels in ascending order.")),
         answer(kAnswerCancel, vorn::tr("Don't change it"), "delete", vorn::tr("Leave the list as it is."))},
        false);
    if (choice == kAnswerYes) setup->validate(true);
    return false;
}

void InternalLoggingSetupDialog::onClose(wxCloseEvent& event) {
    // A close that can't be vetoed asks nothing, and unapplied edits are dropped.
    if (event.CanVeto()) {
        // Comes before the check for unapplied changes, because sorting and filling in can create
        // some. The result is ignored, so an invalid list doesn't keep the window open.
        validateList();
        if (hasUnappliedChanges()) {
            const vorn::String applyNote =
                vorn::tr("Apply changes and close.") +
                (changesEraseLog() ? vorn::tr("\nThe log will also be erased.")
                                   : vorn::tr("\nThe applied changes will not result in the log being erased."));
            const int choice = ask(
                this, vorn::tr("Apply Changes"), "warning", vorn::tr("Apply Changes?"),
                vorn::tr("You have made changes to the setup that have not been applied to the ECU."),
                {answer(kAnswerYes, vorn::tr("Apply Changes"), "tick", applyNote),
                 answer(kAnswerNo, vorn::tr("Lose Changes"), "delete",
                        vorn::tr("Close this window and lose any changes.\nThis can not be undone."))},
                true);
            if (choice == kAnswerYes) {
                applyChanges();
            } else if (choice != kAnswerNo) {
                // Cancel, or any result other than the two commands, keeps the window open with
                // its binding intact.
                event.Veto();
                return;
            }
        }
    }
    // Destroy deletes a frame later, not at once, so the signals are cut first and can't reach a
    // window that is on its way out.
    unbind();
    Destroy();
}

void InternalLoggingSetupDialog::undo() {
    m_history.undo();
    refreshCommands();
}

void InternalLoggingSetupDialog::redo() {
    m_history.redo();
    refreshCommands();
}

// Ignored when the set-up has no log rate object. The panel isn't refreshed here; that happens
// when the working copy reports the change.
void InternalLoggingSetupDialog::stepRate(int steps) {
    if (m_binding.setup && m_binding.setup->hasLogRateObject()) m_binding.setup->stepLogRate(steps);
}

// Walks up from the focused window to the top. A dialog opened with this window as its parent
// counts as inside; with no focus in the program the result is false.
bool InternalLoggingSetupDialog::focusInside() const {
    for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
        if (w == this) return true;
    return false;
}

void InternalLoggingSetupDialog::collectExternalChanges(const std::vector<vorncom::ChangeDetail>& changes) {
    // Changes that arrive while the user works in this window are not queued, so the window
    // doesn't offer back what was applied from it.
    if (!m_binding.setup || focusInside()) return;
    const std::vector<LogSetupObject> objects = m_binding.setup->allObjects();
    // Each change is tested alone, so only those that touch the set-up are kept: of three changes
    // with one touching it, one is queued.
    for (const vorncom::ChangeDetail& change : changes)
        if (!intlog::objectsTouched(objects, {change}).empty()) m_pending.push_back(change);
    // Needed even if nothing was queued, since the session is one side of the comparison that
    // enables Apply.
    refreshCommands();
}

void InternalLoggingSetupDialog::offerExternalChanges() {
    // Reset before the early returns, or no further offer could ever be queued.
    m_offerQueued = false;
    vorncom::ICalibration* working = workingOf(m_binding);
    if (!working || !m_binding.session) {
        m_pending.clear();
        return;
    }
    if (m_pending.empty()) return;
    // The changes are taken out before the box opens, because ask runs its own event loop: the
    // emptied list keeps focus events from queuing the same offer again, and changes collected
    // meanwhile wait for the next one. Changes that the user declines are not offered a second
    // time.
    const std::vector<vorncom::ChangeDetail> taken = std::move(m_pending);
    m_pending.clear();
    const int choice =
        ask(this, vorn::tr("External Modifications"), "icon_big_info", vorn::tr("Update with External Modifications?"),
            vorn::tr("The calibration was modified outside of this editor."),
            {answer(kAnswerYes, vorn::tr("Update values"), "tick",
                    vorn::tr("Items changed in the calibration will be copied into this editor.")),
             answer(kAnswerCancel, vorn::tr("Don't update"), "delete", vorn::tr("Leave values in local editor the same."))},
            false);
    if (choice != kAnswerYes) return;
    // Copies in the opposite direction to applyChanges, and just the objects touched, so unapplied
    // edits to other objects survive.
    intlog::copyDifferences(*m_binding.session, *working, intlog::objectsTouched(m_binding.setup->allObjects(), taken));
}

void InternalLoggingSetupDialog::workingCopyEdited() {
    refreshRates();
    m_grid->Refresh();
    // Sent from the event loop, so the Apply button is worked out after the edit under way has
    // finished.
    CallAfter([this] { workingCopyChanged(); });
}

// Gathers the figures afresh each time. Without a set-up the panel is still updated, with hasSetup
// false and the rest at their defaults, so nothing from an earlier set-up is passed on.
void InternalLoggingSetupDialog::refreshRates() {
    LogRateInputs in;
    IInternalLoggingChannel* setup = m_binding.setup;
    in.hasSetup = setup != nullptr;
    in.hasDefinition = workingOf(m_binding) != nullptr;
    if (setup) {
        in.hasLogRateObject = setup->hasLogRateObject();
        in.logType = setup->logType();
        // One size per slot in slot order, so index i in itemSizes is slot i.
        for (int i = 0; i < setup->slotCount(); ++i) in.itemSizes.push_back(setup->itemSize(i));
        in.fastCount = unsigned(setup->fastChannelCount());
        in.usedCount = unsigned(setup->usedSlotCount());
        in.logMemory = setup->loggingSize();
        in.rate = setup->logRateValue();
    }
    m_rates->update(in);
}

// Apply follows the difference between the calibrations, while Undo and Redo follow the history,
// so Apply can be off when Undo is on.
void InternalLoggingSetupDialog::refreshCommands() {
    m_apply->Enable(hasUnappliedChanges());
    if (wxMenuBar* bar = GetMenuBar()) {
        bar->Enable(kUndo, m_history.canUndo());
        bar->Enable(kRedo, m_history.canRedo());
    }
}

void InternalLoggingSetupDialog::onGridMenu() {
    wxMenu menu;
    IInternalLoggingChannel* setup = m_binding.setup;
    const std::vector<vorn::String> rates = setup ? setup->rateChoices() : std::vector<vorn::String>();
    if (!rates.empty()) {
        auto* rateMenu = new wxMenu;
        for (std::size_t i = 0; i < rates.size(); ++i) rateMenu->Append(kRateBase + int(i), rates[i]);
        menu.AppendSubMenu(rateMenu, vorn::tr("Rate"));
        // Bound without an id, so it sees the other commands of this menu too. The third rate has
        // id kRateBase + 2 and gives index 2; kUndo gives -99 and is skipped, which passes it on
        // to the handlers bound in buildMenus.
        menu.Bind(wxEVT_MENU, [this, rates](wxCommandEvent& event) {
            const int i = event.GetId() - kRateBase;
            if (i >= 0 && std::size_t(i) < rates.size()) m_grid->setRateOfSelection(rates[std::size_t(i)]);
            else event.Skip();
        });
    }
    menu.Append(kUndo, vorn::tr("Undo\tCtrl-Z"));
    menu.Append(kRedo, vorn::tr("Redo\tCtrl-Y"));
    menu.AppendSeparator();
    menu.Append(kCut, vorn::tr("Cu&t\tCtrl-X"));
    menu.Append(kCopy, vorn::tr("Cop&y\tCtrl-C"));
    menu.Append(kPaste, vorn::tr("&Paste\tCtrl-V"));
    menu.Append(kSelectAll, vorn::tr("Select &All\tCtrl-A"));
    menu.Append(kSelectNone, vorn::tr("Select &None"));
    menu.AppendSeparator();
    menu.Append(kClearDuplicates, vorn::tr("Clear Duplicates"));
    PopupMenu(&menu);
}

// Two kinds of failure are kept apart: an exception ends the import with one message, while errors
// gathered in the list let it go on to the refresh and are then shown together in their own
// window.
void InternalLoggingSetupDialog::importFrom(const vorn::String& path) {
    IInternalLoggingChannel* setup = m_binding.setup;
    if (!setup) return;
    LogSetupChannelErrorList errors;
    try {
        setup->importSetup(path, errors);
    } catch (const vorn::Exception& error) {
        reportError(error.message());
        return;
    }
    workingCopyEdited();
    if (errors.count() > 0) {
        auto* window = new InternalLoggingSetupErrorDialog(this, errors);
        // The window is modeless and outlives this call, so it has to delete itself when closed.
        window->setDestroyOnClose(true);
        window->Show();
    }
}

// Exports the set-up being edited, so changes not yet applied to the session are part of it.
void InternalLoggingSetupDialog::exportTo(const vorn::String& path) {
    if (!m_binding.setup) return;
    try {
        m_binding.setup->exportSetup(path);
    } catch (const vorn::Exception& error) {
        reportError(error.message());
    }
}

void InternalLoggingSetupDialog::reportError(const vorn::String& message) {
    wxMessageBox(message, GetTitle(), wxOK | wxICON_ERROR, this);
}
