/*
 * Lets the user edit a working copy of the ECU's internal logging set-up and writes the
 * differences to the session when they are applied. bind attaches the window to a binding: edits
 * of the working copy come back through workingCopyEdited, which refreshes the views, and changes
 * of the session are collected and offered when the user returns to the window. The undo history
 * listens to the working copy, so it must be detached before the window or the binding goes, which
 * unbind does. Apply, erase and close work out what to do by comparing the copy with the session,
 * not from a changed flag.
 */
#include "app/gui/intlog/InternalLoggingSetupDialog.h"

#include "app/base/intlog/InternalLoggingList.h"
#include "app/base/intlog/LogRates.h"
#include "app/gui/intlog/InternalLoggingGrid.h"
#include "app/gui/intlog/InternalLoggingSetupErrorDialog.h"
#include "app/gui/intlog/LogRatesPanel.h"

#include "app/base/core/AutomationBoxes.h"
#include "ecu/definition/ICalibration.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/Paths.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/ActionHandler.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/grids/PropertyGrid.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/TaskDialog.h"

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/weakref.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <string>

namespace gw = vorn::gui::wx;

namespace {

// Settings key of the folder last used, written by chooseSetupFile and read back by setupFolder;
// import and export share it.
constexpr char kLastSetupFolder[] = "last_lsf";
// The automation option that keeps the list-fixing question away.
constexpr uint32_t kNoFixQuestion = 4;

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

// Marks the window's own writes of the session for as long as it lives.
class WritingSession {
public:
    // The previous value is restored instead of false, so with nested guards the flag stays set
    // until the outermost one ends. collectExternalChanges reads the flag to tell the window's own
    // writes from those made elsewhere.
    explicit WritingSession(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~WritingSession() { m_flag = m_was; }
    WritingSession(const WritingSession&) = delete;
    WritingSession& operator=(const WritingSession&) = delete;

private:
    bool& m_flag;
    bool m_was;
};

// Returns the id of the answer chosen. The cancel argument adds a footer button; callers that pass
// false have put kAnswerCancel among their own commands.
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

// A condition object's value by its text; one of its enumeration texts
// when it has an enumeration.
struct ObjectTextPolicy : vorn::StringPropertyPolicy {
    // Empty means free text; otherwise these are the only texts that parseText accepts.
    std::vector<vorn::String> choices;

    bool parseText(const vorn::String& text, vorn::String& out) const {
        if (choices.empty()) {
            out = text;
            return true;
        }
        for (const vorn::String& choice : choices)
            if (choice.CmpNoCase(text) == 0) {
                // The match ignores case but the enumeration's own spelling is handed on: with a
                // choice "On", typing "on" yields "On". A text that matches no choice is rejected
                // below.
                out = choice;
                return true;
            }
        return false;
    }
    void describeEditor(vorn::PropertyEditorRequest& request) const {
        if (choices.empty()) {
            request.kind = vorn::PropertyEditorKind::Text;
            return;
        }
        request.kind = vorn::PropertyEditorKind::EnumCombo;
        for (std::size_t i = 0; i < choices.size(); ++i) request.choices.emplace_back(choices[i], int64_t(i));
    }
};

struct PageEntry {
    // Chooses the category: true puts the entry under Options, false under Conditions.
    bool options;
    const char* label;
    const wchar_t* key;
    // Name of the object in the set-up; rebuildProperties leaves the entry out when the definition
    // has no object of this name.
    const char* object;
    const char* help;
};

// The order here is the order in which properties are added to the page. Labels and help texts are
// translated when the page is built, so they stand here untranslated.
const PageEntry kPageEntries[] = {
    {true, "Log Rate", L"log_rate", "log rate",
     "Rate at which the selected channels are recorded.\nWarning: When running code from EPROM, not internal FLASH, "
     "the logging may corrupt at high engine speeds and fast logging rates."},
    {true, "Log Always", L"log_always", "log always", "ECU should always log, regardless of conditions."},
    {true, "Loop Logging", L"loop_logging", "log wrap",
     "If enabled, the ECU will overwrite the oldest data in logging memory when the log is full."},
    {true, "Log Engine Running", L"log_engine_running", "log running", "ECU should log only when the engine is running."},
    {true, "Log Switch", L"log_switch", "log switch", "Logging should only occur when the specified switch input is on."},
    {true, "Log Switch Input", L"log_switch_input", "log switch input",
     "Index of the switch used to enable logging.  Only valid if 'Log Switch' is on."},
    {true, "Log Anti-Lag", L"log_pbw", "log pbw", "Only log when in anti-lag mode."},
    {false, "Load at least", L"load_threshold", "log load", "Only log when \"Load\" is at least the given value."},
    {false, "Throttle at least", L"throttle_threshold", "log throttle",
     "Only log when \"Throttle\" exceeds the given value."},
    {false, "RPM at least", L"rpm_threshold", "log speed", "Only log when \"Engine Speed\" exceeds the given value."},
    {false, "Road Speed at least", L"vss_threshold", "log vss",
     "Only log when \"Road Speed (VSS)\" exceeds the given value."},
};

vorn::Variant setting(const char* key) {
    vorn::ISettings* settings = vorn::appSettings();
    // A missing settings store reads the same as a key that was not stored: an empty string.
    return settings ? settings->value(vorn::String(key), vorn::Variant(vorn::String())) : vorn::Variant(vorn::String());
}

void storeSetting(const char* key, const vorn::Variant& value) {
    if (vorn::ISettings* settings = vorn::appSettings()) settings->setValue(vorn::String(key), value);
}

bool fixQuestionSuppressed() {
    // The option counts only while an automation call is running. Inside one it is tested as a
    // bit: options of 6 contain 4 and suppress the question, options of 3 do not.
    return gw::automationCallDepth() != 0 && (gw::automationCallOptions() & kNoFixQuestion) != 0;
}

}  // namespace

InternalLoggingSetupDialog::InternalLoggingSetupDialog(wxWindow* parent, const InternalLoggingBinding& binding)
    : wxFrame(parent, wxID_ANY, vorn::tr("Internal Logging Setup"), wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW) {
    SetName(wxT("InternalLoggingSetupDialog"));
    // The actions must exist before the menus and the toolbar, which attach to them, and the child
    // windows must exist before bind, which fills them at the end of this constructor.
    m_actions = std::make_unique<Actions>();
    buildActions();
    buildMenus();

    auto* main = new wxBoxSizer(wxVERTICAL);
    buildToolBar();
    main->Add(m_toolBar, 0, wxEXPAND);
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
    assignSetupHelp("ratePanel", m_rates);
    left->Add(m_rates, 0, wxEXPAND | wxALL, 5);
    body->Add(left, 1, wxEXPAND);
    m_propertyPanel = new gw::PropertyGridPanel(this, wxBORDER_THEME);
    m_propertyPanel->SetName(wxT("propertyGrid"));
    assignSetupHelp("propertyGrid", m_propertyPanel);
    // The grid receives the address of a member, so the destructor has to take the model away
    // again.
    m_propertyPanel->grid()->setModel(&m_properties);
    body->Add(m_propertyPanel, 1, wxEXPAND | wxALL, 5);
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
            // Only success is reported here, because validateList puts its own question to the
            // user when the list is not valid.
            if (validateList())
                vorn::appBox(vorn::tr("The Log List is valid."), wxOK | wxICON_INFORMATION, this, GetTitle());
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
        event.Skip();
        if (!m_pending.empty() && !m_offerQueued) {
            // Returning to the window can raise both a focus and an activation event. The first
            // one sets the flag and queues the question; offerExternalChanges clears it.
            m_offerQueued = true;
            // Deferred so that the modal question opens after the focus change has been dealt
            // with, not in the middle of it.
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
    // The signal arrives deferred from workingCopyEdited, after the edit behind it has finished.
    workingCopyChanged.connect([this]() { refreshCommands(); }, this);
    gw::attachActionHandler(this);

    bind(binding);
    SetSize(gw::scaleSize(this, 600, 500));
    Layout();
    CentreOnParent(wxBOTH);
}

InternalLoggingSetupDialog::~InternalLoggingSetupDialog() {
    gw::detachActionHandler(this);
    // Needed here as well as in onClose, because the window can be destroyed without being closed
    // first.
    unbind();
    // Child windows are deleted by the base class, after this class's members are gone. The grid
    // and the property panel therefore let go of the set-up and of m_properties while these still
    // exist.
    m_grid->setSetup(nullptr);
    m_propertyPanel->grid()->setModel(nullptr);
    m_properties.clear();
}

void InternalLoggingSetupDialog::buildActions() {
    Actions& a = *m_actions;
    // Gives an action its texts, icon and help id and connects its command; the checked state and
    // event arguments that come with the trigger are not used by any of them.
    const auto set = [this](gw::Action& action, const vorn::String& label, const vorn::String& status,
                            const char* icon, const char* help, std::function<void()> run) {
        action.set(this, label, status, gw::findThemedPng(icon));
        action.setHelpId(std::string("InternalLoggingSetupDialog/action/") + help);
        action.triggered.connect([run = std::move(run)](bool, gw::ActionEventArgs&) { run(); }, this);
    };
    set(a.importSetup, vorn::tr("Import..."), vorn::tr("Import an existing setup."), "folder-open", "importSetup",
        [this] { importSetup(); });
    set(a.exportSetup, vorn::tr("Export..."), vorn::tr("Export the internal logging setup."), "save", "exportSetup",
        [this] { exportSetup(); });
    set(a.undo, vorn::tr("Undo\tCtrl-Z"), vorn::tr("Undo the last operation."), "undo", "undo", [this] { undo(); });
    set(a.redo, vorn::tr("Redo\tCtrl-Y"), vorn::tr("Redo the last un-done operation."), "redo", "redo",
        [this] { redo(); });
    set(a.cut, vorn::tr("Cu&t\tCtrl-X"), vorn::tr("Cut selection"), "cut", "editCut", [this] {
        // Copying has to come first, since the deletion empties the rows that are to be copied.
        m_grid->copy();
        m_grid->deleteSelection();
    });
    set(a.copy, vorn::tr("Cop&y\tCtrl-C"), vorn::tr("Copy selection"), "copy", "editCopy", [this] { m_grid->copy(); });
    set(a.paste, vorn::tr("&Paste\tCtrl-V"), vorn::tr("Paste selection"), "paste", "editPaste", [this] {
        // A paste can also fail without a reason to tell, for instance with nothing usable on the
        // clipboard; the user then sees no message.
        if (!m_grid->paste() && !m_grid->pasteError().empty()) reportError(m_grid->pasteError());
    });
    set(a.selectAll, vorn::tr("Select &All\tCtrl-A"), vorn::tr("Select All"), "select-all", "selectAll", [this] {
        std::vector<int> rows;
        if (IInternalLoggingChannel* s = m_binding.setup)
            for (int i = 0; i < s->slotCount(); ++i) rows.push_back(i);
        if (!rows.empty()) m_grid->selectRows(rows);
    });
    set(a.selectNone, vorn::tr("Select &None\tESC"), vorn::tr("Select None"), "select-none", "selectNone",
        [this] { m_grid->clearSelection(); });
    set(a.clearDuplicates, vorn::tr("Clear Duplicates"), vorn::tr("Clear any duplicate items."), "clear",
        "clearDuplicates", [this] { m_grid->clearDuplicates(); });
    set(a.insertChannels, vorn::tr("Insert Channels\tCtrl-I"), vorn::tr("Insert Channels"), "insert-row",
        "insertChannels", [this] { insertChannels(); });
}

void InternalLoggingSetupDialog::buildMenus() {
    // The menus, the toolbar and the grid's context menu share these action objects, so enabling
    // one in refreshCommands takes effect wherever it appears.
    Actions& a = *m_actions;
    auto* file = new gw::MenuPopup;
    a.importSetup.appendTo(*file);
    a.exportSetup.appendTo(*file);
    auto* edit = new gw::MenuPopup;
    a.undo.appendTo(*edit);
    a.redo.appendTo(*edit);
    edit->appendSeparator();
    a.cut.appendTo(*edit);
    a.copy.appendTo(*edit);
    a.paste.appendTo(*edit);
    edit->appendSeparator();
    a.selectAll.appendTo(*edit);
    a.selectNone.appendTo(*edit);
    edit->appendSeparator();
    a.insertChannels.appendTo(*edit);
    a.clearDuplicates.appendTo(*edit);
    auto* bar = new gw::MenuBar;
    bar->Append(file, vorn::tr("File"));
    bar->Append(edit, vorn::tr("Edit"));
    SetMenuBar(bar);
    assignSetupHelp("menubar", bar);
}

void InternalLoggingSetupDialog::buildToolBar() {
    m_toolBar = new gw::AuiToolBar(this, wxAUI_TB_NO_AUTORESIZE | wxAUI_TB_PLAIN_BACKGROUND);
    m_toolBar->SetName(wxT("toolbar"));
    m_toolBar->SetArtProvider(new gw::AuiToolbarArt);
    assignSetupHelp("toolbar", m_toolBar);
    Actions& a = *m_actions;
    a.importSetup.addTo(*m_toolBar);
    a.exportSetup.addTo(*m_toolBar);
    m_toolBar->AddSeparator();
    a.undo.addTo(*m_toolBar);
    a.redo.addTo(*m_toolBar);
    m_toolBar->Realize();
}

void InternalLoggingSetupDialog::rebuildProperties() {
    // An open editor belongs to a property that is about to be removed, so it is closed first and
    // its text dropped.
    m_propertyPanel->grid()->closeEditor(false);
    m_properties.clear();
    IInternalLoggingChannel* setup = m_binding.setup;
    if (setup) {
        vorn::PropertyCategory* options = m_properties.findOrAddCategory("options", vorn::tr("Options"));
        vorn::PropertyCategory* conditions = m_properties.findOrAddCategory("conditions", vorn::tr("Conditions"));
        const std::vector<LogSetupObject> present = setup->conditionObjects();
        for (const PageEntry& entry : kPageEntries) {
            const vorn::String object(entry.object);
            if (std::none_of(present.begin(), present.end(), [&](const LogSetupObject& o) { return o.name == object; }))
                continue;
            ObjectTextPolicy policy;
            // The value lives in the set-up's object and is read through the accessor, so the
            // property has nothing of its own to save.
            policy.saveMode = vorn::PropertyPolicy::SaveNever;
            policy.choices = setup->objectChoices(object);
            // The accessors can outlive the window or its current binding. They therefore check
            // both before touching the captured set-up: a stale read gives an empty text and a
            // stale write is dropped.
            vorn::GuardedPtr<InternalLoggingSetupDialog> self(this);
            auto accessor = vorn::makePropertyAccessor(
                [self, setup, object]() -> vorn::String {
                    return self && self->m_binding.setup == setup ? setup->objectText(object) : vorn::String();
                },
                [self, setup, object](const vorn::String& text) {
                    if (self && self->m_binding.setup == setup) setup->setObjectText(object, text);
                });
            m_properties.addProperty(
                vorn::RCPtr<vorn::Property>(new vorn::Property2<decltype(accessor), ObjectTextPolicy>(
                    vorn::makePropertyDescription(vorn::String(entry.key), vorn::tr(entry.label), vorn::tr(entry.help)),
                    policy, std::move(accessor))),
                entry.options ? static_cast<vorn::Property*>(options) : static_cast<vorn::Property*>(conditions));
        }
    }
    // Also reached without a set-up, so that the panel drops the previous properties and shows an
    // empty page.
    m_properties.notifyReset();
    m_propertyPanel->restoreExpansion();
}

void InternalLoggingSetupDialog::unbind() {
    if (m_session) m_session->dataChanged.disconnect(this);
    if (m_binding.setup && m_binding.setup->calibration()) m_binding.setup->calibration()->dataChanged.disconnect(this);
    // The handler installed by bind is the address of m_history, which must not stay behind in a
    // working copy that can outlive this window.
    if (m_binding.setUndoHandler) m_binding.setUndoHandler(nullptr);
    // Changes collected so far concern the session being left and must not be offered for the next
    // one.
    m_pending.clear();
}

void InternalLoggingSetupDialog::bind(const InternalLoggingBinding& binding) {
    wxBusyCursor busy;
    // Everything that refers to the old set-up is released before m_binding is overwritten,
    // because that assignment can drop the last reference to the old working copy.
    unbind();
    m_grid->setSetup(nullptr);
    // The recorded steps belong to the old working copy and could not be undone in the new one.
    m_history.clear();
    m_binding = binding;
    m_session = binding.session;
    if (m_binding.setUndoHandler) m_binding.setUndoHandler(&m_history);
    // The two connections differ in effect: a session change is collected for a later question,
    // whereas an edit of the working copy refreshes the window at once.
    if (m_binding.session)
        m_binding.session->dataChanged.connect(
            [this](const vorncom::ICalibration::Changes& changes) { collectExternalChanges(changes); }, this);
    if (m_binding.setup && m_binding.setup->calibration())
        m_binding.setup->calibration()->dataChanged.connect(
            [this](const vorncom::ICalibration::Changes&) { workingCopyEdited(); }, this);
    rebuildProperties();
    m_grid->setSetup(m_binding.setup);
    refreshRates();
    refreshCommands();
}

// Null without a set-up as well as for a set-up without a calibration, so callers need a single
// test for both.
static vorncom::ICalibration* workingOf(const InternalLoggingBinding& b) { return b.setup ? b.setup->calibration() : nullptr; }

bool InternalLoggingSetupDialog::hasUnappliedChanges() const {
    // Compared afresh on each call, so undoing an edit back to the session's value leaves nothing
    // to apply.
    return m_binding.setup &&
           intlog::changesDiffer(workingOf(m_binding), m_binding.session, m_binding.setup->allObjects());
}

bool InternalLoggingSetupDialog::changesEraseLog() const {
    return m_binding.setup &&
           intlog::changesDiffer(workingOf(m_binding), m_binding.session, m_binding.setup->erasingObjects());
}

void InternalLoggingSetupDialog::applyChanges() {
    vorncom::ICalibration* working = workingOf(m_binding);
    if (!working || !m_binding.session) return;
    // Accepts a value still being typed, so that it is part of what is applied.
    m_grid->closeEditor(true);
    // Must be worked out before the copy below: once the session holds the same values there is no
    // difference left to find.
    const bool erases = changesEraseLog();
    // Sorted in the working copy first, so that the session receives the list in rate order.
    m_grid->sortByRate();
    {
        // Keeps the session's change notifications for this copy from being collected as external
        // modifications. The scope ends before resetLog, which sets its own guard.
        const WritingSession own(m_writingSession);
        intlog::copyDifferences(*working, *m_binding.session, m_binding.setup->allObjects());
    }
    if (erases) resetLog();
    refreshCommands();
}

void InternalLoggingSetupDialog::resetLog() {
    IInternalLoggingChannel* setup = m_binding.setup;
    // Without a live connection there is no log to reset, so this returns quietly. commsConnected
    // is tested before it is called because a binding may leave it unset.
    if (!setup || !m_binding.session || !m_binding.commsConnected || !m_binding.commsConnected()) return;
    const std::optional<LogSetupObject> reset = setup->resetObject();
    // A definition may have no object for the reset, and then nothing is written.
    if (!reset) return;
    if (m_binding.showStatus) m_binding.showStatus(vorn::tr("Resetting Log"));
    const WritingSession own(m_writingSession);
    intlog::writeLogReset(*m_binding.session, *reset, setup->resetValue());
}

void InternalLoggingSetupDialog::eraseLog() {
    // With nothing to apply, the log is erased without a question.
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

// The result tells how the list was found: true when it was valid or there is no set-up, false
// otherwise, even if the user then had it filled. Sorting comes before the check, so merely
// validating can reorder the working copy.
bool InternalLoggingSetupDialog::validateList() {
    m_grid->closeEditor(true);
    IInternalLoggingChannel* setup = m_binding.setup;
    if (!setup) return true;
    m_grid->sortByRate();
    // With false the call checks the list; with true, after the user agrees below, it fills the
    // empty items.
    if (!workingOf(m_binding) || setup->validate(false)) return true;
    // An automation caller may ask for the list to be left as it is.
    if (fixQuestionSuppressed()) return false;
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
    // A close that cannot be vetoed, such as a forced one, skips the questions and drops edits
    // that were not applied.
    if (event.CanVeto()) {
        // Comes before the comparison because sorting or fixing the list can itself create changes
        // to apply.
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
                // Any answer other than the two commands keeps the window open and still bound.
                event.Veto();
                return;
            }
        }
    }
    // Destroying a frame is deferred until the event loop is idle, so the signals are cut now;
    // otherwise changes could still reach the window in between.
    unbind();
    Destroy();
}

void InternalLoggingSetupDialog::undo() {
    m_history.undo();
    // Updates the buttons at once, including when the history had nothing to undo.
    refreshCommands();
}

void InternalLoggingSetupDialog::redo() {
    m_history.redo();
    refreshCommands();
}

void InternalLoggingSetupDialog::stepRate(int steps) {
    // Steps are ignored when the definition has no log rate object to change.
    if (m_binding.setup && m_binding.setup->hasLogRateObject()) m_binding.setup->stepLogRate(steps);
}

bool InternalLoggingSetupDialog::focusInside() const {
    // Climbs from the focused window to its parents, so a field deep inside the frame counts, and
    // so does a dialog opened on it. With the focus in another program FindFocus gives null and
    // the answer is false.
    for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
        if (w == this) return true;
    return false;
}

void InternalLoggingSetupDialog::collectExternalChanges(const std::vector<vorncom::ChangeDetail>& changes) {
    // The window's own writes are left out, and so is whatever changes while the user is working
    // in it; those changes are not kept for later.
    if (!m_binding.setup || m_writingSession || focusInside()) return;
    // Changes are tested one by one, so those that touch none of the set-up's objects do not lead
    // to a question.
    const std::vector<LogSetupObject> objects = m_binding.setup->allObjects();
    for (const vorncom::ChangeDetail& change : changes)
        if (!intlog::objectsTouched(objects, {change}).empty()) m_pending.push_back(change);
    refreshCommands();
}

void InternalLoggingSetupDialog::offerExternalChanges() {
    // Cleared ahead of the returns below, so that a later return to the window can queue the
    // question again.
    m_offerQueued = false;
    vorncom::ICalibration* working = workingOf(m_binding);
    // A window on its way out asks nothing: its question, a child of it,
    // would be deleted with it while still open.
    if (!working || !m_binding.session || IsBeingDeleted() || wxTheApp->IsScheduledForDestruction(this)) {
        m_pending.clear();
        return;
    }
    if (m_pending.empty()) return;
    // Taken out before the modal question, whose event loop can deliver further session changes;
    // these gather in m_pending for the next offer. The clear that follows makes the vector
    // definitely empty after the move.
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
    // Runs the other way from applyChanges, from the session into the working copy, and only for
    // objects the collected changes touched. The values are the session's present ones, so several
    // changes to one object give its latest value.
    intlog::copyDifferences(*m_binding.session, *working, intlog::objectsTouched(m_binding.setup->allObjects(), taken));
}

void InternalLoggingSetupDialog::workingCopyEdited() {
    // An open property editor shows the new value unless the user is in it.
    if (wxWindow* editor = m_propertyPanel->grid()->editor()) {
        bool typing = false;
        for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
            if (w == editor) typing = true;
        if (!typing) m_propertyPanel->grid()->closeEditor(false);
    }
    m_propertyPanel->grid()->Refresh();
    refreshRates();
    m_grid->Refresh();
    // Deferred because this runs during the write that caused it; refreshCommands then compares
    // the values after that write is complete.
    CallAfter([this] { workingCopyChanged(); });
}

void InternalLoggingSetupDialog::refreshRates() {
    LogRateInputs in;
    IInternalLoggingChannel* setup = m_binding.setup;
    // Without a set-up the remaining inputs keep their defaults, and the panel is still updated so
    // that it does not show figures of an earlier one.
    in.hasSetup = setup != nullptr;
    in.hasDefinition = workingOf(m_binding) != nullptr;
    if (setup) {
        in.hasLogRateObject = setup->hasLogRateObject();
        in.logType = setup->logType();
        // One size per slot in slot order, empty slots included; the number in use is passed
        // separately.
        for (int i = 0; i < setup->slotCount(); ++i) in.itemSizes.push_back(setup->itemSize(i));
        in.fastCount = unsigned(setup->fastChannelCount());
        in.usedCount = unsigned(setup->usedSlotCount());
        in.logMemory = setup->loggingSize();
        in.rate = setup->logRateValue();
    }
    m_rates->update(in);
}

void InternalLoggingSetupDialog::refreshCommands() {
    // Apply is available exactly while the working copy differs from the session.
    m_apply->Enable(hasUnappliedChanges());
    m_actions->undo.setEnabled(m_history.canUndo());
    m_actions->redo.setEnabled(m_history.canRedo());
    gw::ActionHandler::instance().update();
}

std::unique_ptr<gw::MenuPopup> InternalLoggingSetupDialog::buildGridContextMenu() {
    auto menu = std::make_unique<gw::MenuPopup>();
    IInternalLoggingChannel* setup = m_binding.setup;
    const std::vector<vorn::String> rates = setup ? setup->rateChoices() : std::vector<vorn::String>();
    // A definition without rate choices gets no Rate submenu at all.
    if (!rates.empty()) {
        gw::MenuPopup* rateMenu = menu->appendSubMenu(vorn::tr("Rate"), gw::Icon());
        // The entries check this weak reference before acting, so one that fires after the window
        // is gone does nothing.
        wxWeakRef<InternalLoggingSetupDialog> self(this);
        for (const vorn::String& rate : rates)
            rateMenu->append(rate, [self, rate] {
                if (self) self->m_grid->setRateOfSelection(rate);
            });
    }
    Actions& a = *m_actions;
    a.undo.appendTo(*menu);
    a.redo.appendTo(*menu);
    menu->appendSeparator();
    a.cut.appendTo(*menu);
    a.copy.appendTo(*menu);
    a.paste.appendTo(*menu);
    a.selectAll.appendTo(*menu);
    a.selectNone.appendTo(*menu);
    menu->appendSeparator();
    a.clearDuplicates.appendTo(*menu);
    a.insertChannels.appendTo(*menu);
    menu->appendSeparator();
    a.exportSetup.appendTo(*menu);
    a.importSetup.appendTo(*menu);
    return menu;
}

void InternalLoggingSetupDialog::onGridMenu() {
    std::unique_ptr<gw::MenuPopup> menu = buildGridContextMenu();
    // The call returns when the menu has been dismissed, so the local pointer keeps the menu alive
    // for long enough.
    PopupMenu(menu.get());
}

void InternalLoggingSetupDialog::importFrom(const vorn::String& path) {
    IInternalLoggingChannel* setup = m_binding.setup;
    if (!setup) return;
    LogSetupChannelErrorList errors;
    try {
        // Thrown inside the try so that a missing calibration or definition is shown in the same
        // way as a failure to read the file.
        if (!setup->calibration()) throw vorn::Exception(vorn::tr("Invalid ECU structure"));
        if (!setup->calibration()->vyn()) throw vorn::Exception(vorn::tr("ECU definition not selected"));
        setup->importSetup(path, errors);
    } catch (const vorn::Exception& error) {
        // An import that fails part of the way may already have written values, so the views are
        // refreshed before the error is shown.
        workingCopyEdited();
        vorn::appExceptionBox(error, {});
        return;
    }
    workingCopyEdited();
    // The import went through, but some entries were refused. They are listed in a window that is
    // not modal and deletes itself when closed, so the user can correct the list beside it.
    if (errors.count() > 0) {
        auto* window = new InternalLoggingSetupErrorDialog(this, errors);
        window->setDestroyOnClose(true);
        window->Show();
    }
}

void InternalLoggingSetupDialog::exportTo(const vorn::String& path) {
    if (!m_binding.setup) return;
    try {
        m_binding.setup->exportSetup(path);
    } catch (const vorn::Exception& error) {
        vorn::appExceptionBox(error, {});
    }
}

vorn::String InternalLoggingSetupDialog::setupFolder() {
    const vorn::String last = setting(kLastSetupFolder).toString();
    // The remembered folder may have been removed since, in which case the default one is used.
    if (!last.empty() && vorn::isDirectory(last)) return last;
    const vorn::String folder = vorn::joinPath(vorn::appFolder(4, true), vorn::String("Logging setups"));
    // Creates the default folder when needed, so that the file dialog has somewhere to open.
    vorn::createDirectories(folder);
    return folder;
}

vorn::String InternalLoggingSetupDialog::chooseSetupFile(bool save) {
    gw::FileDialog dialog(this,
                          save ? vorn::tr("Export Internal Logging Setup") : vorn::tr("Import Internal Logging Setup"),
                          setupFolder(), vorn::String(), vorn::tr("Logging Setup Files (*.lsf)|*.lsf"),
                          save ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST), "filedlg");
    gw::FileDialogChoice choice;
    // Cancelling gives an empty path, which importSetup and exportSetup take as nothing to do.
    if (gw::chooseInFileDialog(dialog, choice) != wxID_OK || choice.paths.empty()) return vorn::String();
    // Stored as soon as a file is chosen, whether or not the import or export then succeeds.
    storeSetting(kLastSetupFolder, vorn::Variant(choice.directory));
    return choice.paths.front();
}

void InternalLoggingSetupDialog::importSetup() {
    if (!m_binding.setup) return;
    const vorn::String path = chooseSetupFile(false);
    if (!path.empty()) importFrom(path);
}

void InternalLoggingSetupDialog::exportSetup() {
    if (!m_binding.setup) return;
    const vorn::String path = chooseSetupFile(true);
    if (!path.empty()) exportTo(path);
}

void InternalLoggingSetupDialog::insertChannels() {
    IInternalLoggingChannel* setup = m_binding.setup;
    // chooseObjects is an optional callback, so an empty binding makes this command do nothing.
    if (!setup || !setup->calibration() || !m_binding.chooseObjects) return;
    const std::vector<vorn::String> picked = m_binding.chooseObjects(this, vorn::tr("Add Existing Object"));
    if (picked.empty()) return;
    wxWindowUpdateLocker frozen(m_grid);
    vorncom::ICalibration* working = setup->calibration();
    // Groups the insertions into one batch of changes; endChanges below must be reached on every
    // path from here.
    working->beginChanges();
    vorn::String refused;
    for (const vorn::String& name : picked)
        if (!m_grid->insertObject(name)) {
            // The first refusal ends the loop: with A, B and C picked and B refused, A stays
            // inserted, C is not tried and the message names B.
            refused = name;
            break;
        }
    // Closed before the message box, whose event loop would otherwise run with the batch still
    // open.
    working->endChanges();
    m_grid->Refresh();
    if (!refused.empty()) vorn::appBox(vorn::tr("Could not insert '%0'").arg(refused), wxOK, this, GetTitle());
}

void InternalLoggingSetupDialog::reportError(const vorn::String& message) {
    vorn::appBox(message, wxOK | wxICON_ERROR, this, GetTitle());
}
