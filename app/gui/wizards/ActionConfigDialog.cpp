/*
 * Lets the user choose a scheme of keyboard shortcuts, change the shortcuts of single commands and
 * manage the scheme files. The shortcut dialog edits an ActionGroupModel made from the commands it
 * is given; onOk applies that model, renews the accelerators and saves, while onCancel just drops
 * it with the window. The scheme dialog works on the same model through a pointer but on its own
 * copy of the scheme list, so the shortcut dialog lists the schemes again when it closes. The
 * grids show models that the dialogs own, and these must be detached before the dialogs' members
 * go.
 */
#include "app/gui/wizards/ActionConfigDialog.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/settings/AppSettings.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/controls/ActionHandler.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/EventProxy.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/Splitter.h"

#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include <algorithm>

namespace vorn {

namespace gw = gui::wx;

const wchar_t* const ActionConfigDialog::kCaptureTitle = L"Waiting For Key Sequence";

namespace {

// The help topic's tip (and topic) on the window; the fallback tip where the
// help texts have none.
void topic(const char* id, wxWindow* window, const char* tip) {
    if (const HelpIdData* record = HelpIds::instance().find(id)) AssignHelpId(*record, window);
    // Tested after AssignHelpId, which may have set a tip from the help record; the fallback must
    // not replace it.
    if (window->GetToolTipText().empty()) window->SetToolTip(tr(tip));
}

// A wx file dialog filter: the text shown before the bar, the pattern after it. It goes through tr
// where the file dialogs are made.
const char* const kSchemeFilter = "VORN Action Schemes (*.vas)|*.vas";

// Sees every key pressed while the capture window waits: the first key that
// is not a modifier alone becomes the captured shortcut and ends the window.
class KeyCaptureFilter {
public:
    // Listens from construction to destruction. The record and the window are borrowed, so the
    // filter must not outlive either; onSetup keeps it in a scope of its own for this.
    KeyCaptureFilter(ActionInfo* record, wxDialog* window) : m_record(record), m_window(window) {
        gw::App::instance().addListener(listener());
    }
    ~KeyCaptureFilter() { gw::App::instance().removeListener(listener()); }
    // A copy would not be registered, as registration happens in the constructor above and goes by
    // the object's address.
    KeyCaptureFilter(const KeyCaptureFilter&) = delete;
    KeyCaptureFilter& operator=(const KeyCaptureFilter&) = delete;

private:
    // Builds the same pair of object and function for adding and for removing, so the removal
    // names the listener that was added.
    gw::App::Listener listener() { return gw::App::Listener{this, &KeyCaptureFilter::filter}; }

    // Static because the listener holds a plain function with a context pointer. It returns -1 on
    // each path, which in wx event filters means that the event goes on to its normal handling, so
    // keys are watched and not swallowed.
    static int filter(void* context, wxEvent& event) {
        auto* self = static_cast<KeyCaptureFilter*>(context);
        if (event.GetEventType() != wxEVT_KEY_DOWN) return -1;
        auto& key = static_cast<wxKeyEvent&>(event);
        const int code = key.GetKeyCode();
        // A modifier pressed alone is passed over, so Ctrl followed by S is captured at the S,
        // with Ctrl in the flags.
        if (code == WXK_SHIFT || code == WXK_ALT || code == WXK_CONTROL) return -1;
        const int flags = key.GetModifiers();
        int keyCode = code;
        // Key down events report letters as capitals. Without modifiers the letter is stored in
        // lower case, so a plain A goes from 65 to 97, while Ctrl+A keeps 65 with its flag.
        if (flags == 0 && keyCode >= 'A' && keyCode <= 'Z') keyCode += 'a' - 'A';
        self->m_record->setShortcut(flags, keyCode);
        self->m_record->command = -1;
        // EndModal is valid just while the modal loop runs. wxID_OK is how onSetup tells a
        // captured key from a window that was closed.
        if (self->m_window->IsModal()) self->m_window->EndModal(wxID_OK);
        return -1;
    }

    ActionInfo* m_record;
    wxDialog* m_window;
};

}  // namespace

// ---- the shortcut dialog ------------------------------------------------------------------

ActionConfigDialog::ActionConfigDialog(wxWindow* parent, ShortcutCommands* commands)
    : gw::Dialog(parent, tr("Configure Keyboard Shortcuts"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_commands(commands),
      m_model(std::make_unique<ActionGroupModel>(*commands)) {
    SetName(wxT("ActionConfigDialog"));
    // Starts from the name of the scheme applied last; fillSchemes uses it to find the entry to
    // show.
    m_model->schemeName = commands->appliedSchemeName();
    const int gap = gw::defaultSpacing();

    auto* schemeSection = new gw::DivBoxSizer(this, tr("Scheme"));
    auto* schemeRow = new wxBoxSizer(wxHORIZONTAL);
    m_schemeBox = new gw::ComboBox(this, wxCB_READONLY);
    m_configureSchemes = new gw::Button(this, tr("Confi&gure Schemes..."));
    schemeRow->Add(m_schemeBox, 1, wxALIGN_CENTRE_VERTICAL | wxALL, gap);
    schemeRow->Add(m_configureSchemes, 0, wxALIGN_CENTRE_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, gap);
    schemeSection->Add(schemeRow, 0, wxEXPAND);

    m_splitter = new gw::Splitter(this);
    auto* categoryPanel = new wxPanel(m_splitter);
    auto* actionsPanel = new wxPanel(m_splitter);
    const long gridStyle = wxVSCROLL | wxHSCROLL | wxBORDER_THEME;
    m_categoryGrid = new gw::ModelGridAuto(categoryPanel, gridStyle);
    m_categoryGrid->SetName(wxT("categoryGrid"));
    m_categoryGrid->setSelectionUnit(1);
    m_categoryGrid->createHeaderView();
    m_actionsGrid = new gw::ModelGridAuto(actionsPanel, gridStyle);
    m_actionsGrid->SetName(wxT("actionsGrid"));
    m_actionsGrid->setSelectionUnit(1);
    m_actionsGrid->createHeaderView();
    auto* categorySizer = new wxBoxSizer(wxVERTICAL);
    categorySizer->Add(m_categoryGrid, 1, wxEXPAND);
    categoryPanel->SetSizer(categorySizer);
    auto* actionsSizer = new wxBoxSizer(wxVERTICAL);
    actionsSizer->Add(m_actionsGrid, 1, wxEXPAND);
    actionsPanel->SetSizer(actionsSizer);
    m_splitter->split(categoryPanel, actionsPanel, 1);

    auto* configureSection = new gw::DivBoxSizer(this, tr("Configure"));
    auto* configureRow = new wxBoxSizer(wxHORIZONTAL);
    auto* caption = new wxStaticText(this, wxID_ANY, tr("Keyboard Command:"));
    // The two styles belong together: the label keeps the width the sizer gives it when its text
    // changes, and a shortcut too long for it is cut with an ellipsis.
    m_shortcutLabel = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                       wxST_ELLIPSIZE_END | wxST_NO_AUTORESIZE);
    m_shortcutLabel->SetName(wxT("shortcutLabel"));
    m_shortcutLabel->SetFont(GetFont().Bold());
    m_setup = new gw::Button(this, tr("&Setup..."));
    m_clear = new gw::Button(this, tr("C&lear"));
    // Both buttons act on a selected command, so they start disabled; onActionSelected enables
    // them.
    m_setup->Enable(false);
    m_clear->Enable(false);
    configureRow->Add(caption, 0, wxALIGN_CENTRE_VERTICAL | wxALL, gap);
    configureRow->Add(m_shortcutLabel, 1, wxALIGN_CENTRE_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, gap);
    configureRow->Add(m_setup, 0, wxALIGN_CENTRE_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, gap);
    configureRow->Add(m_clear, 0, wxALIGN_CENTRE_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, gap);
    configureSection->Add(configureRow, 0, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_ok = gw::createOkButton(this);
    m_cancel = gw::createCancelButton(this);
    buttons->AddStretchSpacer();
    buttons->Add(m_ok, 0);
    buttons->AddSpacer(5);
    buttons->Add(m_cancel, 0);

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(schemeSection, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
    main->Add(m_splitter, 1, wxEXPAND | wxALL, 5);
    main->Add(configureSection, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    main->Add(buttons, 0, wxEXPAND | wxALL, 5);

    // Needs the controls to exist, as it puts a tip on each of them.
    setHelpIds();
    SetSizer(main);
    Layout();
    SetMinSize(gw::scaleSize(this, 300, 150));
    SetSize(gw::scaleSize(this, 500, 500));
    m_splitter->setSashPosition(150, -1);
    Centre(wxBOTH);

    m_setup->clicked.connect([this] { onSetup(); }, this);
    m_clear->clicked.connect([this] { onClear(); }, this);
    m_ok->clicked.connect([this] { onOk(); }, this);
    m_cancel->clicked.connect([this] { onCancel(); }, this);
    m_schemeBox->indexChanged.connect([this](int index) { onSchemeSelected(index); }, this);
    m_configureSchemes->clicked.connect([this] { onConfigureSchemes(); }, this);

    m_categoryGrid->setModel(m_model.get());
    m_categoryGrid->selectionChanged.connect([this](ModelSelection&) { onCategorySelected(); }, this);
    m_actionsGrid->selectionChanged.connect([this](ModelSelection&) { onActionSelected(); }, this);
    m_categoryGrid->setSelection(ModelSelection(m_model->index(0, 0, ModelIndex())));
    // Called directly so that the first category is shown whether or not setSelection has raised
    // the signal. Until this runs the actions grid has no model.
    onCategorySelected();
    // Comes last because choosing a scheme entry leads to onSchemeSelected, which works on the
    // grids, the label and the buttons.
    fillSchemes();
}

// The grids are child windows and are deleted by the wx base class, after this class's members are
// gone. Without detaching them they would still point to m_sort and m_model. The actions grid lets
// go of the sorter first, then the sorter of its source rows.
ActionConfigDialog::~ActionConfigDialog() {
    m_actionsGrid->setModel(nullptr);
    m_categoryGrid->setModel(nullptr);
    m_sort.setSourceModel(nullptr);
}

void ActionConfigDialog::setHelpIds() {
    topic("ActionConfigDialog/scheme", m_schemeBox, "The scheme the shortcuts come from");
    topic("ActionConfigDialog/configureSchemesButton", m_configureSchemes, "Make, rename, delete, import and export schemes");
    topic("ActionConfigDialog/category", m_categoryGrid, "The categories of commands");
    topic("ActionConfigDialog/actions", m_actionsGrid, "The commands of the category with their shortcuts");
    topic("ActionConfigDialog/setupButton", m_setup, "Press the keys of a new shortcut for the selected command");
    topic("ActionConfigDialog/clearButton", m_clear, "Remove the selected command's shortcut");
    topic("ActionConfigDialog/okButton", m_ok, "Use and keep these shortcuts");
    topic("ActionConfigDialog/cancelButton", m_cancel, "Close without changing the shortcuts");
}

// Rebuilds the scheme box and picks the entry that fits the model. The box keeps pointers to
// m_custom, m_default and the elements of m_schemes as client data, so it has to be filled again
// whenever that list changes.
void ActionConfigDialog::fillSchemes() {
    m_schemes.clear();
    m_schemeBox->Clear();
    m_custom.name = tr("Custom");
    m_default.name = tr("Default");
    m_schemeBox->Append(m_custom.name, &m_custom);
    m_schemeBox->Append(m_default.name, &m_default);
    // The list is complete before the loop below takes addresses of its elements; adding to it
    // afterwards could move them and leave the box with stale pointers.
    listSchemes(m_schemes);
    for (ActionScheme& scheme : m_schemes.items) m_schemeBox->Append(scheme.name, &scheme);
    String wanted = m_model->schemeName;
    // Without a scheme name the model itself decides: Default if its shortcuts equal the defaults,
    // Custom otherwise. A name with no entry, such as that of a scheme just deleted, matches
    // nothing and the loop ends without choosing.
    if (wanted.empty()) wanted = m_model->isDefault() ? m_default.name : m_custom.name;
    for (int i = 0; i < m_schemeBox->GetCount(); ++i)
        if (m_schemeBox->itemText(i) == wanted) {
            // Setting the index that is already current is no change to signal, so the handler is
            // called directly to load the scheme.
            if (m_schemeBox->currentIndex() == i)
                onSchemeSelected(i);
            else
                m_schemeBox->SetSelection(i);
            break;
        }
}

// Brings the chosen scheme's shortcuts into the model. The Custom entry stands for the shortcuts
// as they are now, so it loads nothing, and a negative index is treated the same way.
void ActionConfigDialog::onSchemeSelected(int index) {
    auto* scheme = index < 0 ? nullptr : static_cast<ActionScheme*>(m_schemeBox->GetClientData(index));
    if (scheme && scheme != &m_custom) {
        if (scheme == &m_default) {
            m_model->resetToDefaults();
        } else {
            m_model->loadFrom(scheme->path);
            // Set after loadFrom, so a load that throws does not leave the model under the new
            // name.
            m_model->schemeName = scheme->name;
        }
    }
    refreshActions();
    onActionSelected();
    Refresh(false);
}

// dynamic_cast gives null for a null pointer and for a window of another type, so the result needs
// a check.
ActionSchemesConfigDialog* ActionConfigDialog::schemesDialog() const {
    return dynamic_cast<ActionSchemesConfigDialog*>(m_schemesDialog.get());
}

void ActionConfigDialog::onConfigureSchemes() {
    auto* dialog = new ActionSchemesConfigDialog(this, m_schemes, m_model.get());
    m_schemesDialog = dialog;
    dialog->ShowModal();
    // The dialog changed its own copy of the list and possibly the scheme files and the model's
    // scheme name, so the schemes are listed again and the entry for that name is chosen.
    fillSchemes();
    dialog->Destroy();
}

// Shows the rows of the category in the actions grid. A row without a group changes nothing, so
// the earlier category stays in view.
void ActionConfigDialog::onCategorySelected() {
    const int row = m_categoryGrid->currentRow();
    ActionGroup* group = m_model->group(row);
    if (!group) return;
    m_shownGroup = group;
    // The grid is taken off the sorter while its source changes, so it does not draw or select
    // with indexes of the former category.
    m_actionsGrid->setModel(nullptr);
    m_sort.setSourceModel(&group->rows);
    m_actionsGrid->setModel(&m_sort);
    // Index 0 is asked of the sorter, so the first row as displayed is selected, which need not be
    // the first in group->rows. An empty category has no such row and gets no selection.
    if (group->rows.count() > 0)
        m_actionsGrid->setSelection(ModelSelection(m_sort.index(0, 0, ModelIndex())));
    else
        m_actionsGrid->clearSelection();
    onActionSelected();
}

// Finds the record behind the grid's current row, or null. The grid counts rows in sorted order,
// so the row is mapped back: displayed row 0 may be row 3 of the group. The pointer leads into the
// group's own items and holds as long as these are not moved.
ActionInfo* ActionConfigDialog::selectedAction() {
    if (!m_shownGroup || m_actionsGrid->selection().isEmpty()) return nullptr;
    const int row = m_actionsGrid->currentRow();
    if (row < 0) return nullptr;
    const ModelIndex source = m_sort.mapToSource(m_sort.index(row, 0, ModelIndex()));
    if (source.isInvalid() || source.row() < 0 || source.row() >= m_shownGroup->rows.count()) return nullptr;
    return &m_shownGroup->rows.items[source.row()];
}

// Brings the label and the two buttons in line with the selection. It is also called after a
// shortcut changes, because the selection then stays the same and raises no signal.
void ActionConfigDialog::onActionSelected() {
    ActionInfo* row = selectedAction();
    m_setup->Enable(row != nullptr);
    m_clear->Enable(row != nullptr);
    m_shortcutLabel->SetLabel(row && row->hasShortcut() ? toUpperText(acceleratorText(row->flags, row->keyCode))
                                                        : String());
}

void ActionConfigDialog::refreshActions() {
    // Copied before the rows are told to change, since the notification may make the grid drop its
    // selection; it is put back at the end.
    const ModelSelection kept = m_actionsGrid->selection();
    if (m_shownGroup) m_shownGroup->rows.notifyAllChanged();
    m_actionsGrid->Refresh(false);
    m_actionsGrid->setSelection(kept);
}

// Waits in a small modal window for one key press and passes the result to assignShortcut. The
// window has no buttons: the filter closes it with wxID_OK, and closing it by hand leaves the row
// as it was.
void ActionConfigDialog::onSetup() {
    ActionInfo* row = selectedAction();
    if (!row) return;
    gw::Dialog window(this, tr(String(kCaptureTitle)), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    window.SetName(wxT("KeyCaptureWindow"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new gw::IconLabel(&window, gw::findThemedPng(String(L"info.png")),
                                 tr("Press the key sequence you require for the selected action.")),
               0, wxEXPAND | wxALL, 5);
    window.SetSizer(sizer);
    window.Fit();
    window.Centre(wxBOTH);
    ActionInfo captured;
    int result = wxID_CANCEL;
    {
        // The inner scope ends the listening as soon as the modal loop returns. Otherwise keys
        // pressed in the message boxes of assignShortcut would be captured too.
        KeyCaptureFilter filter(&captured, &window);
        result = window.ShowModal();
    }
    if (result != wxID_OK) return;
    assignShortcut(*row, captured.flags, captured.keyCode);
}

// Gives the row's command a new shortcut and returns true, or returns false with the model
// untouched if the key cannot be used or the user keeps the existing entries.
bool ActionConfigDialog::assignShortcut(ActionInfo& row, int flags, int keyCode) {
    if (!isShortcutKey(keyCode)) {
        appMessageBox(tr("Cannot use the selected key as a shortcut"), wxOK);
        return false;
    }
    gw::Action* command = row.action;
    std::vector<ActionInfo*> conflicts;
    m_model->findByAccelerator(flags, keyCode, conflicts);
    // A command may be listed in several categories. Its other rows are no conflict, so entering
    // the shortcut it already has asks no question.
    conflicts.erase(std::remove_if(conflicts.begin(), conflicts.end(),
                                   [command](const ActionInfo* other) { return other->action == command; }),
                    conflicts.end());
    if (!conflicts.empty()) {
        const ActionGroup* group = m_model->groupOf(conflicts.front());
        // The question names the first conflict, but Yes clears the whole list. The menu label is
        // stripped of its mnemonic and accelerator, so a label like &Open with a tab and Ctrl+O
        // reads Open.
        const String question =
            tr("The shortcut \"%1\" is in use by the action: %2 > %3.\n\nClear the existing entry(s) and set up this item?")
                .arg(toUpperText(acceleratorText(flags, keyCode)))
                .arg(group ? group->name : String())
                .arg(String(wxStripMenuCodes(conflicts.front()->action->label(), wxStrip_All)));
        // No is the default button, so a hasty Enter keeps the existing shortcuts.
        if (appMessageBox(question, wxYES_NO | wxNO_DEFAULT) != wxID_YES) return false;
        for (ActionInfo* other : conflicts) other->setShortcut(0, 0);
    }
    std::vector<ActionInfo*> same;
    m_model->findByName(m_commands->nameOf(*command), same);
    // The chosen row is set directly, so it gets the shortcut even if the search by name did not
    // return it.
    row.setShortcut(flags, keyCode);
    row.command = -1;
    // The search goes by name, so the action is compared too; a row of another action that came up
    // under that name is left alone.
    for (ActionInfo* copy : same)
        if (copy->action == command) {
            copy->setShortcut(flags, keyCode);
            copy->command = -1;
        }
    // The shortcuts no longer match a stored scheme, so the box moves to Custom. That entry loads
    // nothing in onSchemeSelected, which is why the new shortcut survives the switch.
    m_schemeBox->selectString(m_custom.name);
    // With the name empty, fillSchemes decides between Custom and Default by the shortcuts
    // themselves.
    m_model->schemeName.clear();
    refreshActions();
    onActionSelected();
    return true;
}

void ActionConfigDialog::onClear() {
    ActionInfo* row = selectedAction();
    if (!row) return;
    std::vector<ActionInfo*> same;
    m_model->findByName(m_commands->nameOf(*row->action), same);
    // Makes sure that the selected row is cleared even if the search by name misses it.
    if (std::find(same.begin(), same.end(), row) == same.end()) same.push_back(row);
    for (ActionInfo* each : same) {
        // Zero flags with key code zero is the form of a row without a shortcut, as in
        // assignShortcut when conflicts are cleared.
        each->setShortcut(0, 0);
        refreshActions();
    }
    onActionSelected();
}

// The order matters: the model is applied to the commands, then the accelerators are renewed from
// them, then the file is written. A failed save is reported and the dialog closes as usual.
void ActionConfigDialog::onOk() {
    m_model->apply();
    gw::ActionHandler::instance().updateAccelerators();
    try {
        m_model->save();
    } catch (const Exception& error) {
        // The shortcuts are in use all the same; only the file is missing.
        appMessageBox(tr("Failed to save the keyboard shortcuts: %1").arg(error.message()), wxOK);
    }
    // Raised while the dialog still exists and after the accelerators are renewed, so listeners
    // find the new shortcuts in force.
    shortcutsChanged();
    Destroy();
}

// The edits are in m_model and go with it. Destroy has wx delete the window, so the dialog must
// have been made with new.
void ActionConfigDialog::onCancel() { Destroy(); }

// ---- the scheme dialog --------------------------------------------------------------------

ActionSchemesConfigDialog::ActionSchemesConfigDialog(wxWindow* parent, const ActionSchemeList& schemes,
                                                     ActionGroupModel* model)
    : gw::Dialog(parent, tr("Configure Action Schemes"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER), m_model(model) {
    SetName(wxT("ActionSchemesConfigDialog"));
    // The schemes are copied, so adding or removing here does not move the elements that the other
    // dialog's scheme box points to.
    for (const ActionScheme& scheme : schemes.items) m_schemes.insert(m_schemes.count(), scheme);
    m_grid = new gw::ModelGridAuto(this, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    m_grid->SetName(wxT("schemeGrid"));
    m_grid->setSelectionUnit(1);
    m_grid->setModel(&m_schemes);
    m_new = new gw::Button(this, tr("New"));
    m_save = new gw::Button(this, tr("Save"));
    m_rename = new gw::Button(this, tr("Rename"));
    m_delete = new gw::Button(this, tr("Delete"));
    m_import = new gw::Button(this, tr("Import..."));
    m_export = new gw::Button(this, tr("Export..."));
    m_ok = gw::createOkButton(this);

    auto* column = new wxBoxSizer(wxVERTICAL);
    for (gw::Button* button : {m_new, m_save, m_rename, m_delete, m_import, m_export})
        column->Add(button, 0, wxEXPAND | wxBOTTOM, 5);
    column->AddStretchSpacer();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_grid, 1, wxEXPAND);
    row->AddSpacer(5);
    row->Add(column, 0, wxEXPAND);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->AddStretchSpacer();
    bottom->Add(m_ok, 0);
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(row, 1, wxEXPAND | wxALL, 5);
    main->Add(bottom, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    setHelpIds();
    SetSizer(main);
    Fit();
    SetSize(gw::scaleSize(this, 300, 300));
    Centre(wxBOTH);

    m_new->clicked.connect([this] { onNew(); }, this);
    m_save->clicked.connect([this] { onSave(); }, this);
    m_rename->clicked.connect([this] { onRename(); }, this);
    m_delete->clicked.connect([this] { onDelete(); }, this);
    m_import->clicked.connect([this] { onImport(); }, this);
    m_export->clicked.connect([this] { onExport(); }, this);
    // Ends the modal loop but does not delete the dialog; onConfigureSchemes does that after
    // ShowModal returns.
    m_ok->clicked.connect([this] { EndModal(wxID_OK); }, this);
    m_grid->selectionChanged.connect([this](ModelSelection&) { updateButtons(); }, this);
    // No scheme has been chosen yet, so this sets the buttons for that state before the first
    // selection signal.
    updateButtons();
}

// The grid is deleted by the wx base class after m_schemes is gone, so it must let go of the list
// here.
ActionSchemesConfigDialog::~ActionSchemesConfigDialog() { m_grid->setModel(nullptr); }

void ActionSchemesConfigDialog::setHelpIds() {
    topic("ActionSchemesConfigDialog/schemeGrid", m_grid, "The installed schemes");
    topic("ActionSchemesConfigDialog/newButton", m_new, "Keep the current shortcuts as a new scheme");
    topic("ActionSchemesConfigDialog/saveButton", m_save, "Write the current shortcuts into the selected scheme");
    topic("ActionSchemesConfigDialog/renameButton", m_rename, "Rename the selected scheme");
    topic("ActionSchemesConfigDialog/deleteButton", m_delete, "Delete the selected scheme");
    topic("ActionSchemesConfigDialog/importButton", m_import, "Install a scheme file");
    topic("ActionSchemesConfigDialog/exportButton", m_export, "Copy the selected scheme to a file");
    topic("ActionSchemesConfigDialog/okButton", m_ok, "Close");
}

// The pointer leads into m_schemes and goes stale when a scheme is added or removed. The row is
// checked against the count, and null means that nothing usable is selected.
ActionScheme* ActionSchemesConfigDialog::selectedScheme() {
    if (m_grid->selection().isEmpty()) return nullptr;
    const int row = m_grid->currentRow();
    return row >= 0 && row < m_schemes.count() ? &m_schemes.items[row] : nullptr;
}

// A row out of range, such as -1, clears the selection. The buttons are updated directly, so they
// are right even if the grid raises no signal.
void ActionSchemesConfigDialog::selectRow(int row) {
    if (row < 0 || row >= m_schemes.count())
        m_grid->clearSelection();
    else
        m_grid->setSelection(ModelSelection(m_schemes.index(row, 0, ModelIndex())));
    updateButtons();
}

void ActionSchemesConfigDialog::updateButtons() {
    const bool selected = !m_grid->selection().isEmpty();
    for (gw::Button* button : {m_save, m_rename, m_delete, m_export}) button->Enable(selected);
    for (gw::Button* button : {m_new, m_import, m_ok}) button->Enable(true);
}

// Writes the model's present shortcuts to a new scheme file and adds it to the list. An empty name
// counts as cancelling.
void ActionSchemesConfigDialog::onNew() {
    wxTextEntryDialog ask(this, tr("Please provide a name for the new scheme"), tr("New Scheme"), wxString(),
                          wxOK | wxCANCEL | wxCENTRE);
    if (ask.ShowModal() != wxID_OK) return;
    const String name(ask.GetValue());
    if (name.empty()) return;
    String problem;
    const String path = schemeFilePath(name, problem);
    try {
        // An empty path means that the name cannot be used, with the reason in problem. Throwing
        // it leads to the same message as a failed write.
        if (path.empty()) throw Exception(problem);
        m_model->saveTo(path, name);
    } catch (const Exception& error) {
        appMessageBox(tr("Failed to save the scheme: %1").arg(error.message()), wxOK);
        return;
    }
    // Added after the file has been written, so a failed save leaves no entry behind. With 3
    // schemes before, the new one is row 3 of 4.
    m_schemes.insert(m_schemes.count(), ActionScheme{name, path});
    selectRow(m_schemes.count() - 1);
}

void ActionSchemesConfigDialog::onSave() {
    ActionScheme* scheme = selectedScheme();
    if (!scheme) return;
    if (appBox(tr("Overwrite selected scheme?"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) != wxID_YES) return;
    try {
        m_model->saveTo(scheme->path, scheme->name);
    } catch (const Exception& error) {
        appMessageBox(tr("Failed to save the scheme: %1").arg(error.message()), wxOK);
        return;
    }
    // The model now equals this scheme, so it takes the name; fillSchemes then chooses the scheme
    // in the box once this dialog closes.
    m_model->schemeName = scheme->name;
}

void ActionSchemesConfigDialog::onRename() {
    ActionScheme* scheme = selectedScheme();
    if (!scheme) return;
    wxTextEntryDialog ask(this, tr("Please provide a new name for the scheme"), tr("New Scheme"), scheme->name,
                          wxOK | wxCANCEL | wxCENTRE);
    if (ask.ShowModal() != wxID_OK) return;
    const String name(ask.GetValue());
    // An unchanged name ends here, before the check for an existing file would find the scheme's
    // own file.
    if (name.empty() || name == scheme->name) return;
    String problem;
    const String path = schemeFilePath(name, problem);
    if (path.empty()) {
        appMessageBox(tr("Failed to save the scheme: %1").arg(problem), wxOK);
        return;
    }
    // Where file names ignore case, a change from race to Race finds the scheme's own file. The
    // comparison without case keeps that from being taken for another scheme.
    if (fileExists(path) && name.CmpNoCase(scheme->name) != 0 &&
        appMessageBox(tr("A scheme called \"%1\" already exists.  Overwrite?").arg(name), wxYES_NO | wxNO_DEFAULT) !=
            wxID_YES)
        return;
    moveFile(scheme->path, path, false);
    // Compared before scheme->name is overwritten below. If the model is under this scheme, it has
    // to follow the new name or fillSchemes would no longer find its entry.
    if (scheme->name == m_model->schemeName) m_model->schemeName = name;
    scheme->name = name;
    scheme->path = path;
    m_schemes.notifyAllChanged();
}

void ActionSchemesConfigDialog::onDelete() {
    ActionScheme* scheme = selectedScheme();
    if (!scheme) return;
    if (appBox(tr("This will permanently delete the selected scheme.  Continue?"),
               wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) == wxID_YES) {
        // The file goes first, and the entry leaves the list just when that worked, so a scheme
        // still on disk stays visible.
        if (deleteFile(scheme->path)) {
            // The row comes from the element's distance to the first one, 2 for the third scheme.
            // It is worked out before removeAt, after which the pointer no longer stands for this
            // scheme.
            const int row = int(scheme - &m_schemes.items[0]);
            // Cleared before the removal, so the grid does not hold an index to a row that is
            // gone.
            m_grid->clearSelection();
            m_schemes.removeAt(row);
            m_schemes.notifyAllChanged();
        } else {
            appMessageBox(tr("Failed to delete the scheme"), wxOK);
        }
    }
    updateButtons();
}

// Gives the folder used last if it still exists, otherwise the export folder under the
// application's folder, which is made on first use.
String ActionSchemesConfigDialog::exchangeFolder() {
    const String last = ::appSettings().user.lastExport;
    if (!last.empty() && directoryExists(last)) return last;
    const String folder = joinPath(appFolder(4, true), String(L"export"));
    if (!directoryExists(folder)) createDirectories(folder);
    return folder;
}

// Saves the settings at once, so the folder is kept even if the copy that follows fails.
void ActionSchemesConfigDialog::rememberExchangeFolder(const String& folder) {
    ::appSettings().user.lastExport = folder;
    ::appSettings().saveAll();
}

void ActionSchemesConfigDialog::onImport() {
    wxFileDialog ask(this, tr("Import Action Scheme"), exchangeFolder(), wxString(), tr(kSchemeFilter),
                     wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition, wxDefaultSize, wxT("filedlg"));
    if (ask.ShowModal() != wxID_OK) return;
    rememberExchangeFolder(String(ask.GetDirectory()));
    importFile(String(ask.GetPath()));
}

// Takes the path as an argument and leaves the file dialog to onImport, so the copying and its
// messages do not depend on how the file was chosen.
void ActionSchemesConfigDialog::importFile(const String& source) {
    try {
        const String destination = schemeImportDestination(m_model->commands(), source);
        if (destination.empty()) {
            appMessageBox(tr("Failed to open the file"), wxOK);
            return;
        }
        // The target is an installed scheme's file, which the open dialog knows nothing about, so
        // the question about replacing it has to be asked here.
        if (fileExists(destination) &&
            appMessageBox(tr("A scheme with the same name is already installed.  Overwite?"), wxYES_NO | wxNO_DEFAULT) !=
                wxID_YES)
            return;
        if (copyFile(source, destination, true))
            appBox(tr("Scheme has been imported."), wxOK | wxICON_INFORMATION);
        else
            appMessageBox(tr("Failed to import the file"), wxOK);
    } catch (const Exception& error) {
        appMessageBox(tr("Failed to import scheme: %1").arg(error.message()), wxOK);
    }
}

void ActionSchemesConfigDialog::onExport() {
    ActionScheme* scheme = selectedScheme();
    if (!scheme) return;
    // A scheme without a path has no file to copy, so the user is told before being asked for a
    // target.
    if (scheme->path.empty()) {
        appMessageBox(tr("The selected scheme is empty - nothing to export."), wxOK);
        return;
    }
    // wxFD_OVERWRITE_PROMPT has the file dialog ask about an existing target, which is why
    // exportTo copies without a question.
    wxFileDialog ask(this, tr("Export Action Scheme"), exchangeFolder(), wxString(), tr(kSchemeFilter),
                     wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize, wxT("filedlg"));
    if (ask.ShowModal() != wxID_OK) return;
    rememberExchangeFolder(String(ask.GetDirectory()));
    exportTo(String(ask.GetPath()));
}

// Looks up the selection itself and repeats the checks of onExport, so a call without a selected
// scheme or without a file does nothing.
void ActionSchemesConfigDialog::exportTo(const String& path) {
    ActionScheme* scheme = selectedScheme();
    if (scheme && !scheme->path.empty()) copyFile(scheme->path, path, true);
}

}  // namespace vorn
