/*
 * Lets the user choose a unit for each listed scalar of a session's definition, and load or save
 * those choices as files. The rows live in a list model holding pointers to the definition's
 * scalars, shown through a sorting model, and the dialog itself is the grid's editor factory. A
 * choice made in an editor is applied to the definition at once, while the user's file is written
 * on closing and before an import. An event filter catches the keys that move between rows while
 * an editor has the focus. Signals from the ECU rebuild or refresh the rows, so editors and models
 * must be detached before what they point to goes away.
 */
#include "app/gui/settings/UserScalarConfigDialog.h"
#include "framework/core/HookSlots.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/session/Session.h"
#include "app/base/session/SessionUnits.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/settings/UnitPreferences.h"
#include "app/gui/settings/PreferencesDialog.h"
#include "app/gui/settings/UserScalarSelector.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/BitmapButton.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/grids/GridColumnWidths.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/statline.h>

#include <algorithm>

namespace vorn {

namespace gw = gui::wx;

namespace {

constexpr int kHelpTopic = 1760;
const wchar_t* const kUnitFilter = L"Unit Configuration Files (*.ZolUnits)|*.ZolUnits";

GuardedPtr<UserScalarConfigDialog>& theDialog() {
    static GuardedPtr<UserScalarConfigDialog> dialog;
    return dialog;
}

void unitsTopic(const char* name, wxWindow* window) {
    if (const HelpIdData* record = HelpIds::instance().find(name)) AssignHelpId(*record, window);
}

// Walks up the parent chain and counts the ancestor itself as inside. A null window, as FindFocus
// returns when no window of the program has the focus, gives false.
bool isInside(wxWindow* window, const wxWindow* ancestor) {
    for (; window; window = window->GetParent())
        if (window == ancestor) return true;
    return false;
}

// Listed: shown, scaled by its own numbers rather than by options, and not
// a plain reference to another user scalar (one whose target an option
// chooses is listed).
bool isListed(const vorncom::UserScalar& scalar) {
    if (scalar.isHidden() || scalar.isOptionUserScalar()) return false;
    // A next index of 3 with an option index of -1 is a plain reference and is left out; 3 with an
    // option index of 0 is listed, and so is a scalar with a next index of -1.
    return !(scalar.nextUserScalarIndex() >= 0 && scalar.dynamicOptionIndex() < 0);
}

void showFailure(const char* text, const Exception& error) {
    // The placeholder is filled after translation, so each language can put the error text where
    // it fits.
    String message = tr(text);
    message.Replace(L"%1", error.message());
    appMessageBox(message, wxOK | wxICON_EXCLAMATION, nullptr);
}

}  // namespace

// ---- the grid -----------------------------------------------------------------------------

// The keys of an open unit editor, seen before the editor's own controls.
class UserScalarConfigGrid::EditorKeys : public wxEventFilter {
public:
    EditorKeys(UserScalarConfigGrid& grid, wxWindow* editor) : m_grid(grid), m_editor(editor) {
        // The filter is registered for the whole application, so the destructor has to remove it,
        // and FilterEvent has to let unrelated events through quickly.
        wxEvtHandler::AddFilter(this);
    }
    ~EditorKeys() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override {
        // The top level sees a key before the focused control does (and
        // would press a default button with Return).
        if (event.GetEventType() != wxEVT_CHAR_HOOK && event.GetEventType() != wxEVT_KEY_DOWN) return Event_Skip;
        // The editor may contain controls of its own, so focus in a descendant counts as well.
        // Event_Skip means normal handling goes on; Event_Processed ends it for this event.
        if (!isInside(wxWindow::FindFocus(), m_editor)) return Event_Skip;
        auto& key = static_cast<wxKeyEvent&>(event);
        // The deferred calls capture this guarded pointer by value and test it again, as the grid
        // may be gone by the time they run.
        GuardedPtr<UserScalarConfigGrid> grid(&m_grid);
        // The editor closes in what follows, and this filter with it: the
        // work runs once the event is done.
        switch (key.GetKeyCode()) {
        case WXK_PAGEUP:
        case WXK_PAGEDOWN: {
            const int delta = key.GetKeyCode() == WXK_PAGEUP ? -1 : 1;
            m_grid.CallAfter([grid, delta] {
                if (grid) grid->moveAndEdit(delta);
            });
            return Event_Processed;
        }
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            m_grid.CallAfter([grid] {
                if (!grid) return;
                // Commits the choice, then returns the focus to the grid so that its own key
                // handling takes over.
                grid->closeEditor(true);
                grid->SetFocus();
            });
            return Event_Processed;
        case WXK_TAB:
            // Plain Tab is left to the normal handling of the focused control; with Shift it
            // commits and closes the editor.
            if (!key.ShiftDown()) return Event_Skip;
            m_grid.CallAfter([grid] {
                if (grid) grid->closeEditor(true);
            });
            return Event_Processed;
        default: return Event_Skip;
        }
    }

    wxWindow* editor() const { return m_editor; }

private:
    UserScalarConfigGrid& m_grid;
    wxWindow* m_editor;
};

UserScalarConfigGrid::UserScalarConfigGrid(wxWindow* parent) : gw::ModelGridAuto(parent, 0) {}

// Unregisters the filter while the grid it refers to is still whole. EditorKeys is defined only in
// this source file, so the code that deletes it has to be here as well.
UserScalarConfigGrid::~UserScalarConfigGrid() { m_keys.reset(); }

int UserScalarConfigGrid::currentGridRow() { return currentRow(); }

// Selects the row, scrolls to it and opens the editor in column 1, the unit column. The row counts
// in the grid's sorted order, not in the order of the list model. Returns null without a model or
// for a row out of range.
wxWindow* UserScalarConfigGrid::editUnitAt(int row) {
    Model* shown = model();
    if (!shown || row < 0 || row >= shown->rowCount(ModelIndex())) return nullptr;
    setSelection(ModelSelection(index(row, 1)));
    scrollToCurrent();
    return beginEdit(row, 1, 1);
}

void UserScalarConfigGrid::moveAndEdit(int delta) {
    Model* shown = model();
    if (!shown) return;
    const int rows = shown->rowCount(ModelIndex());
    if (rows == 0) return;
    // While an editor is open its row is the starting point, otherwise the current row.
    const int from = editor() ? editRow() : currentRow();
    // Stops at the ends without wrapping. With 5 rows, Page Down on row 4 gives 5, clamped back to
    // 4; a start of -1 moved by 1 gives row 0.
    editUnitAt(std::clamp(from + delta, 0, rows - 1));
}

// Ties the key filter to the life of one editor. A new editor replaces the filter of the one
// before it.
void UserScalarConfigGrid::watchEditor(wxWindow* editor) {
    m_keys = std::make_unique<EditorKeys>(*this, editor);
    GuardedPtr<UserScalarConfigGrid> self(this);
    editor->Bind(wxEVT_DESTROY, [this, self, editor](wxWindowDestroyEvent& event) {
        event.Skip();
        // Destroy events of child controls also travel up to this handler, so the sender is
        // checked. The last test keeps a late event from an old editor from removing the filter
        // that already serves a newer one.
        if (self && event.GetEventObject() == editor && m_keys && m_keys->editor() == editor) m_keys.reset();
    });
}

// Serves keys that reach the grid itself; those typed inside an open editor are caught earlier by
// EditorKeys.
void UserScalarConfigGrid::onKeyDown(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
    case WXK_PAGEUP: moveAndEdit(-1); return;
    case WXK_PAGEDOWN: moveAndEdit(1); return;
    case WXK_TAB:
        if (!event.ShiftDown() && !editor() && currentRow() >= 0) {
            editUnitAt(currentRow());
            return;
        }
        if (event.ShiftDown() && editor()) {
            closeEditor(true);
            return;
        }
        break;
    default: break;
    }
    gw::ModelGridAuto::onKeyDown(event);
}

// ---- the dialog ---------------------------------------------------------------------------

UserScalarConfigDialog::UserScalarConfigDialog(wxWindow* parent)
    : gw::Dialog(parent, tr("Configure Units / Scaling"),
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, wxID_ANY, wxT("UserScalarConfigDialog")) {
    m_grid = new UserScalarConfigGrid(this);
    m_grid->SetName(wxT("grid"));
    unitsTopic("UserScalarConfigDialog/grid", m_grid);
    // The sorting model is attached while still empty; setSession gives it a source later.
    m_grid->setModel(&m_sort);
    m_grid->createHeaderView();
    // The grid asks createEditor of this dialog for its unit editors, so the destructor has to
    // withdraw the factory.
    m_grid->setEditorFactory(this);

    m_edit = new gw::BitmapButton(this, gw::findThemedPng("units-user"));
    m_edit->SetName(wxT("editButton"));
    unitsTopic("UserScalarConfigDialog/editButton", m_edit);
    m_load = new gw::Button(this, gw::findThemedPng("folder-open"), tr("Load..."));
    m_load->SetName(wxT("loadButton"));
    unitsTopic("UserScalarConfigDialog/loadButton", m_load);
    m_save = new gw::Button(this, gw::findThemedPng("save"), tr("Save..."));
    m_save->SetName(wxT("saveButton"));
    unitsTopic("UserScalarConfigDialog/saveButton", m_save);
    m_ok = new gw::Button(this, tr("&Ok"), 0, wxID_OK);
    m_ok->SetName(wxT("okButton"));
    unitsTopic("UserScalarConfigDialog/okButton", m_ok);
    m_help = new gw::Button(this, gw::findThemedPng("info"), tr("&Help"), 0, wxID_HELP);
    m_help->SetName(wxT("helpButton"));
    unitsTopic("UserScalarConfigDialog/helpButton", m_help);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    auto* files = new wxBoxSizer(wxHORIZONTAL);
    files->Add(m_edit, 0);
    files->AddStretchSpacer();
    files->Add(m_load, 0);
    files->AddSpacer(5);
    files->Add(m_save, 0);
    column->Add(files, 0, wxEXPAND | wxALL, 5);
    column->Add(new wxStaticLine(this), 0, wxEXPAND);
    auto* closing = new wxBoxSizer(wxHORIZONTAL);
    closing->AddStretchSpacer();
    closing->Add(m_ok, 0);
    closing->AddSpacer(5);
    closing->Add(m_help, 0);
    column->Add(closing, 0, wxEXPAND | wxALL, 5);
    SetSizer(column);

    SetSize(gw::scaleSize(this, 350, 400));
    setGeometryKey(String(kGeometryKey));
    // Column widths and sort order are restored only when a settings object exists; the destructor
    // stores them under the same keys.
    if (Settings* settings = gw::appSettingsObject()) {
        GridColumnsSetting(*m_grid, String(kColumnsKey))->load(*settings);
        m_sort.stateSetting(String(kSortingKey))->load(*settings);
    }

    m_edit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { editSelected(); });
    m_load->clicked.connect([this] { importUnits(); }, this);
    m_save->clicked.connect([this] { exportUnits(); }, this);
    m_ok->clicked.connect([this] { Close(); }, this);
    m_help->clicked.connect([this] { showUnitsHelp(kHelpTopic, this); }, this);
}

UserScalarConfigDialog::~UserScalarConfigDialog() {
    // Discards an open edit while the model and preferences it uses still exist. On the normal way
    // out onClose has already committed it.
    m_grid->closeEditor(false);
    m_ecuConnections.clear();
    if (UnitPreferences* units = preferences()) {
        try {
            // Saving here too covers a dialog that is destroyed without passing through onClose.
            // Exceptions are swallowed because one must not leave a destructor.
            units->saveUser();
        } catch (const std::exception&) {
            // The close already reported or wrote it; a second failure
            // leaves the file of the close.
        }
    }
    if (Settings* settings = gw::appSettingsObject()) {
        try {
            GridColumnsSetting(*m_grid, String(kColumnsKey))->save(*settings);
            m_sort.stateSetting(String(kSortingKey))->save(*settings);
        } catch (const std::exception&) {
            // A store that refuses the write keeps the old state.
        }
    }
    // The grid is a child window and is deleted after this class's members, so it must first let
    // go of the factory and of m_sort, and m_sort of the list model.
    m_grid->setEditorFactory(nullptr);
    m_grid->setModel(nullptr);
    m_sort.setSourceModel(nullptr);
}

UserScalarSelector* UserScalarConfigDialog::openSelector() const {
    // Null when no editor is open or when the open one is of another type.
    return dynamic_cast<UserScalarSelector*>(m_grid->editor());
}

// Takes things down from the user inwards: the editor goes first because it holds a scalar and the
// preferences, and the sorting model is detached before the list model it reads is freed.
void UserScalarConfigDialog::dropModel() {
    m_grid->closeEditor(false);
    m_ecuConnections.clear();
    m_sort.setSourceModel(nullptr);
    m_model.reset();
    m_preferences = nullptr;
}

void UserScalarConfigDialog::setSession(Session* session) {
    dropModel();
    m_session = session;
    if (!session) return;
    // m_preferences borrows an object owned by the session's units. If the session's unit
    // preferences are of another type it stays null, and reload then returns without filling any
    // rows.
    if (auto* units = dynamic_cast<SessionUnits*>(session->unitPreferences())) m_preferences = &units->preferences();
    createUserScalarListModel(m_model, m_preferences);
    m_sort.setSourceModel(m_model.get());
    if (vorncom::Ecu* ecu = session->ecu()) {
        // A reset reads everything again, because the rows hold raw pointers to the definition's
        // scalars.
        m_ecuConnections.emplace_back(ecu->definitionReset.connect([this] { reload(); }, this));
        // A definition replaced or recalibrated may change what the units
        // read as; the rows are told, nothing is read again.
        m_ecuConnections.emplace_back(ecu->replaced.connect([this] { refresh(); }, this));
    }
    reload();
}

void UserScalarConfigDialog::reload() {
    m_grid->closeEditor(false);
    Session* session = m_session.get();
    vorncom::Vyn* definition = session ? session->vyn() : nullptr;
    if (!definition || !m_model || !preferences()) return;
    // Detached while the rows are cleared and inserted, so the sorting model meets the finished
    // list instead of following each insert.
    m_sort.setSourceModel(nullptr);
    try {
        m_preferences->load(session->ecu());
    } catch (const Exception& error) {
        // A damaged units file keeps the choices read before.
        appMessageBox(error.message(), wxOK | wxICON_EXCLAMATION, nullptr);
    }
    m_model->clear();
    const vorncom::EcuItemCollection& scalars = definition->userScalars();
    for (int i = 0; i < scalars.count(); ++i) {
        vorncom::UserScalar* scalar = definition->userScalar(i);
        // Appends at the end, so the list model keeps the definition's order; sorting is left to
        // m_sort.
        if (scalar && isListed(*scalar)) m_model->insert(m_model->count(), UserScalarInfo{scalar});
    }
    m_sort.setSourceModel(m_model.get());
    // Row 0 is the first row as sorted, which need not be the first scalar inserted.
    if (m_model->count() > 0) m_grid->editUnitAt(0);
}

void UserScalarConfigDialog::refresh() {
    if (m_model) m_model->notifyAllChanged();
    if (UserScalarSelector* selector = openSelector()) selector->refresh();
}

void UserScalarConfigDialog::saveAndApply() {
    UnitPreferences* units = preferences();
    if (!units) return;
    try {
        units->saveUser();
    } catch (const Exception& error) {
        // A failed save is reported, and the choices are still applied to the definition below.
        appMessageBox(error.message(), wxOK | wxICON_EXCLAMATION, nullptr);
    }
    if (vorncom::Vyn* definition = m_session->vyn()) units->applyTo(*definition);
}

void UserScalarConfigDialog::onClose(wxCloseEvent&) {
    // Destroy is deferred, so a second close event can arrive before the dialog is gone; the flag
    // keeps it from saving and destroying again.
    if (m_closing) return;
    m_closing = true;
    // Commits the open editor before saving, so that a choice still in progress is part of what
    // gets written.
    m_grid->closeEditor(true);
    saveAndApply();
    Destroy();
}

// The dialog sees Tab here before keyboard navigation would move the focus to the next control.
// With the focus in the grid, a current row and no open editor, it starts editing that row
// instead.
void UserScalarConfigDialog::onCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_TAB && !event.ShiftDown() && !m_grid->editor() &&
        isInside(wxWindow::FindFocus(), m_grid) && m_grid->currentGridRow() >= 0) {
        m_grid->editUnitAt(m_grid->currentGridRow());
        return;
    }
    gw::Dialog::onCharHook(event);
}

String UserScalarConfigDialog::startFolder() const {
    const String last = ::appSettings().user.lastExport;
    // Reuses the last folder only while it still exists; otherwise the "export" folder is
    // returned, created on first need. Import starts from the same place.
    if (!last.empty() && directoryExists(last)) return last;
    const String folder = joinPath(appFolder(4, true), String(L"export"));
    if (!directoryExists(folder)) createDirectories(folder);
    return folder;
}

void UserScalarConfigDialog::exportUnits() {
    if (!preferences()) return;
    String folder = startFolder();
    const String path = chooseSettingsFile(this, tr("Export Units"), true, folder, tr(kUnitFilter));
    // After a cancel the remembered folder is left alone. Once a path is chosen the folder is
    // stored before the export, so it is kept even if the export fails.
    if (path.empty()) return;
    ::appSettings().user.lastExport = folder;
    ::appSettings().saveAll();
    try {
        m_preferences->exportTo(path);
    } catch (const Exception& error) {
        showFailure("Failed to export units: %1", error);
    }
}

void UserScalarConfigDialog::importUnits() {
    Session* session = m_session.get();
    if (!session || !preferences()) return;
    // Closes the editor without committing, so it does not stay open over choices that the import
    // may replace.
    m_grid->closeEditor(false);
    String folder = startFolder();
    const String path = chooseSettingsFile(this, tr("Import Units"), false, folder, tr(kUnitFilter));
    if (path.empty()) return;
    ::appSettings().user.lastExport = folder;
    ::appSettings().saveAll();
    try {
        // The current choices are written first. Both calls share one try block, so a failed save
        // also skips the import.
        m_preferences->saveUser();
        m_preferences->importFrom(path, session->ecu());
    } catch (const Exception& error) {
        showFailure("Failed to import units: %1", error);
    }
    // Runs after a failure too, so the rows show whatever the preferences then hold.
    if (m_model) m_model->notifyAllChanged();
}

void UserScalarConfigDialog::editSelected() {
    int row = -1;
    // The selection can hold several cells, so the topmost row is taken: cells in rows 4, 2 and 7
    // open row 2.
    for (const ModelIndex& index : m_grid->selection())
        if (index.row() >= 0 && (row < 0 || index.row() < row)) row = index.row();
    if (row < 0) return;
    if (auto* selector = dynamic_cast<UserScalarSelector*>(m_grid->editUnitAt(row))) selector->openDialog();
}

wxWindow* UserScalarConfigDialog::createEditor(wxWindow* parent, Model& model, const ModelIndex& index,
                                               const gw::ModelEditorStyle&, ModelEditorHost*) {
    // Expects the list model with its own row numbers, not m_sort. Another model, another column
    // or missing preferences gives null, meaning no editor.
    if (index.column() != 1 || !preferences() || &model != m_model.get()) return nullptr;
    if (index.row() < 0 || index.row() >= m_model->count()) return nullptr;
    vorncom::UserScalar* scalar = m_model->items[static_cast<std::size_t>(index.row())].scalar;
    auto* selector = new UserScalarSelector(parent, m_preferences, scalar);
    selector->changed.connect(
        [this](vorncom::UserScalar*) {
            Session* session = m_session.get();
            // Applies the choice to the definition straight away and then tells all rows to show
            // their values again; the file is not written here.
            if (vorncom::Vyn* definition = session ? session->vyn() : nullptr) m_preferences->applyTo(*definition);
            if (m_model && session) m_model->notifyAllChanged();
        },
        this);
    m_grid->watchEditor(selector);
    return selector;
}

UserScalarConfigDialog* showUserScalarConfigDialog(wxWindow* frame, Session* session) {
    if (UserScalarConfigDialog* open = theDialog().get()) {
        // A dialog already open keeps the session it has; the session argument is used only for a
        // new one.
        open->Show();
        open->Raise();
        return open;
    }
    auto* dialog = new UserScalarConfigDialog(frame);
    theDialog() = dialog;
    dialog->Show();
    // Comes after Show, so the dialog is already visible when reload opens the editor on the first
    // row.
    dialog->setSession(session);
    return dialog;
}

UserScalarConfigDialog* userScalarConfigDialog() { return theDialog().get(); }

namespace {
// A local static, so the handler can be asked for by the hook slot below regardless of
// initialisation order.
std::function<void(int, wxWindow*)>& helpHandler() {
    static std::function<void(int, wxWindow*)> handler;
    return handler;
}
}  // namespace

void setUnitsHelpHandler(std::function<void(int topic, wxWindow* parent)> handler) {
    helpHandler() = std::move(handler);
}

namespace {
const vorn::HookSlot kHookSlotUnitsHelpHandler("UnitsHelpHandler", [] { return bool(helpHandler()); });
}  // namespace

void showUnitsHelp(int topicId, wxWindow* parent) {
    // Without a handler the request does nothing.
    if (helpHandler()) helpHandler()(topicId, parent);
}

}  // namespace vorn
