/*
 * Lets a user edit a function table as a two-column grid, working on a model that holds its own
 * copy of the entries. A cell editor hands its text to the panel's setRaw or setReal, which change
 * the model; showTable then copies the model's rows back into the shared table and resets the
 * grid. Paste, insert and delete end in the same showTable call, while copying reads the table and
 * not the model. The model and its proxy belong to the panel, so the destructor takes them out of
 * the grid before they go.
 */
#include "logdata/maths/gui/FunctionTableEditor.h"

#include <algorithm>

#include "framework/core/Translator.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/MessageBox.h"
#include "logdata/maths/FunctionTableText.h"

#include <wx/clipbrd.h>

#include <wx/dataobj.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/textentry.h>

namespace yev {

namespace {

using vorncom::FunctionTable;
using vorncom::Var;

// Serves both columns: column 0 reads and writes the entry's key, any other its value. An append
// row has no entry yet, so it opens empty with nothing to select.
wxWindow* createCellEditor(const vorn::EditorRequest<FunctionTable::Entry>& request, int column) {
    const bool appendRow = request.appendRow;
    const FunctionTable::Entry* entry = request.item;
    const vorn::String text = appendRow || !entry ? vorn::String() : (column == 0 ? entry->key : entry->value).toString();
    auto* edit = new vorn::gui::wx::TextEdit(request.parent, text, 0x200100);
    if (!appendRow) edit->SelectAll();
    // A model of another type, or none, gives no owner. The editor still opens, but its signals
    // then do nothing.
    auto* model = dynamic_cast<FunctionTableModel*>(request.model);
    IFunctionTableEditor* owner = model ? model->owner() : nullptr;
    // The owner is a panel: it may go before the edit's last signal.
    vorn::GuardedPtr<vorn::GuardedObject> alive(dynamic_cast<vorn::GuardedObject*>(owner));
    const int row = request.index.row();
    edit->committed.connect([owner, alive, row, column](const vorn::String& value) {
        if (!owner || !alive) return;
        if (column == 0)
            owner->setRaw(row, value);
        else
            owner->setReal(row, value);
    });
    // Leaving the cell for another window finishes the edit as Enter does;
    // otherwise the grid keeps an editor open over a cell it no longer has.
    edit->focusLost.connect([owner, alive] {
        if (owner && alive) owner->commitEdit();
    });
    edit->SetFocus();
    return edit;
}

}  // namespace

// The order of the addColumn calls fixes Input as column 0 and Output as column 1; sort, findCell
// and the cell editors rely on these numbers.
FunctionTableEntryTraits::FunctionTableEntryTraits() {
    auto& input = addColumn(vorn::tr("Input"));
    input.displayTextFunction = [](const FunctionTable::Entry& e) { return e.key.toString(); };
    input.description = vorn::tr("The raw value");
    input.roleTexts[6] = [](const FunctionTable::Entry&) { return vorn::tr("The raw value"); };
    input.createEditorFunction = [](const vorn::EditorRequest<FunctionTable::Entry>& r) { return createCellEditor(r, 0); };
    auto& output = addColumn(vorn::tr("Output"));
    output.displayTextFunction = [](const FunctionTable::Entry& e) { return e.value.toString(); };
    output.description = vorn::tr("The real value");
    output.roleTexts[6] = [](const FunctionTable::Entry&) { return vorn::tr("The real value"); };
    output.createEditorFunction = [](const vorn::EditorRequest<FunctionTable::Entry>& r) { return createCellEditor(r, 1); };
}

FunctionTable::Entry FunctionTableModel::defaultEntry() {
    return {Var::fromPayload(vorncom::kTypeUInt16, 0), Var::fromPayload(vorncom::kTypeDouble, 0)};
}

// The count is taken before the clear, because the removal is reported for rows already gone: 3
// old rows give the range 0 to 2. An empty side is skipped, as its last row would be -1.
void FunctionTableModel::setEntries(const std::vector<FunctionTable::Entry>& entries) {
    const int old = count();
    items.clear();
    if (old > 0) rowsRemoved(vorn::rootIndex(), 0, old - 1);
    items.assign(entries.begin(), entries.end());
    if (!items.empty()) rowsInserted(vorn::rootIndex(), 0, count() - 1);
    notifyAllChanged();
}

int FunctionTableModel::moveRowsTo(const vorn::ModelSelection& selection, int target) {
    return moveRows(selection, target);
}

bool FunctionTableModel::moveSelected(const vorn::ModelSelection& selection, int direction) {
    return moveRowsBy(selection, direction);
}

void FunctionTableModel::sort(int column, int order) {
    if (order != 1 && order != 2) return;
    auto valueOf = [column](const FunctionTable::Entry& e) -> const Var& { return column == 0 ? e.key : e.value; };
    // Descending swaps the operands instead of negating the result, so equal values still compare
    // as not less and the stable sort keeps their order: keys 3, 1, 3 become 3, 3, 1 with the
    // first 3 still ahead.
    std::stable_sort(items.begin(), items.end(), [&](const FunctionTable::Entry& a, const FunctionTable::Entry& b) {
        return order == 1 ? valueOf(a) < valueOf(b) : valueOf(b) < valueOf(a);
    });
    notifyAllChanged();
}

vorn::ModelIndex FunctionTableModel::findCell(const vorn::String& text, int column, bool exact) const {
    if (column == 0 || column == 1)
        for (int row = 0; row < count(); ++row) {
            // Compares the shown text, not the value, so a number is found in the form toString
            // gives it.
            const vorn::String cell = traits.getDisplayText(items[std::size_t(row)], column);
            if (exact ? cell == text : cell.CmpNoCase(text) == 0) return index(row, column, vorn::rootIndex());
        }
    return vorn::invalidIndex();
}

vorn::String FunctionTableEntryTraits::getDisplayText(const FunctionTable::Entry& entry, int column) const {
    return (column == 0 ? entry.key : entry.value).toString();
}

// Edits go into the table passed in, which the caller shares; a null pointer gets a new empty
// table instead. The entries are loaded before proxy and grid are attached, so no change has to be
// reported.
FunctionTableEditorPanel::FunctionTableEditorPanel(wxWindow* parent, const vorn::RCPtr<FunctionTable>& table)
    : Panel(parent),
      m_model(std::make_unique<FunctionTableModel>(this)),
      m_rows(std::make_unique<vorn::ModelProxyBackInserter>()),
      m_table(table ? table : vorn::RCPtr<FunctionTable>(new FunctionTable())) {
    m_model->items.assign(m_table->entries.begin(), m_table->entries.end());
    m_rows->setSourceModel(m_model.get());
    m_grid = new vorn::gui::wx::ModelGridAuto(this);
    m_grid->setModel(m_rows.get());
    m_grid->setEditorFactory(m_model.get());
    // The grid's viewport holds the focus and passes char hooks up.
    Bind(wxEVT_CHAR_HOOK, &FunctionTableEditorPanel::onKeyDown, this);
    m_grid->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) {
        // A menu opened from the keyboard can come without a position and then opens at the grid's
        // corner. Otherwise the screen position is turned into the grid coordinates that
        // showContextMenu works in.
        wxPoint at = event.GetPosition();
        at = at == wxDefaultPosition ? wxPoint(0, 0) : m_grid->ScreenToClient(at);
        showContextMenu(at.x, at.y);
    });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid, 1, wxEXPAND);
    SetSizer(sizer);
}

// wxWidgets destroys child windows in the base class destructor, after this class's members are
// gone. The grid would still point to a dead model and proxy, so an open editor is dropped
// uncommitted and both pointers are cleared first.
FunctionTableEditorPanel::~FunctionTableEditorPanel() {
    if (m_grid) {
        m_grid->closeEditor(false);
        m_grid->setEditorFactory(nullptr);
        m_grid->setModel(nullptr);
    }
}

// Copies the whole list, so rows dropped from the model leave the table too. A change made
// directly on the model does not reach the table until this runs.
void FunctionTableEditorPanel::showTable() {
    m_table->entries.assign(m_model->items.begin(), m_model->items.end());
    m_model->notifyReset();
}

void FunctionTableEditorPanel::commitEdit() { m_grid->closeEditor(true); }

// The input keeps whatever type the text parses to. A row outside the entries appends one: with 3
// rows, row 3 and the text "12" add a fourth entry with output 0.0.
void FunctionTableEditorPanel::setRaw(int row, const vorn::String& text) {
    m_modified = true;
    const Var raw = Var::parse(text);
    if (row >= 0 && row < m_model->count())
        m_model->items[static_cast<std::size_t>(row)].key = raw;
    else
        m_model->insert(m_model->count(), {raw, Var(0.0)});
    showTable();
}

void FunctionTableEditorPanel::setReal(int row, const vorn::String& text) {
    m_modified = true;
    // Unlike the input, the output is converted to double whatever type the text parses to.
    const Var real = Var::parse(text).convertedTo(vorncom::kTypeDouble);
    if (row >= 0 && row < m_model->count())
        m_model->items[static_cast<std::size_t>(row)].value = real;
    else
        m_model->insert(m_model->count(), {Var::fromPayload(vorncom::kTypeInt32, 0), real});
    showTable();
}

void FunctionTableEditorPanel::copyTable() {
    if (!wxTheClipboard->Open()) return;
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(wxString(functionTableText(*m_table))));
    wxTheClipboard->Close();
    // The desktop's clipboard manager keeps the text after the program ends.
    wxTheClipboard->Flush();
}

void FunctionTableEditorPanel::pasteTable() {
    if (!wxTheClipboard->Open()) return;
    // Content without text, such as a picture, ends the paste silently; text that gives no entries
    // gets the message below.
    if (!wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && !wxTheClipboard->IsSupported(wxDF_TEXT)) {
        wxTheClipboard->Close();
        return;
    }
    wxTextDataObject data;
    const bool read = wxTheClipboard->GetData(data);
    // Closed before parsing and before the message box, so other programs can use the clipboard
    // while the box is open.
    wxTheClipboard->Close();
    vorn::String text = read ? vorn::String(data.GetText()) : vorn::String();
    text = text.trimmed();
    const vorn::RCPtr<FunctionTable> parsed = text.isEmpty() ? vorn::RCPtr<FunctionTable>() : parseFunctionTable(text, m_realInputs);
    if (!parsed || parsed->entries.empty()) {
        vorn::gui::wx::AppMessageBox(vorn::tr(kIncompatibleClipboard), wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    // Nothing has changed up to here, so a failed paste keeps the old rows. The open editor is
    // closed uncommitted, since its text belongs to a row about to be replaced.
    m_grid->closeEditor(false);
    m_model->clear();
    m_model->items.assign(parsed->entries.begin(), parsed->entries.end());
    m_modified = true;
    showTable();
}

std::unique_ptr<wxMenu> FunctionTableEditorPanel::contextMenu(int row) const {
    auto menu = std::make_unique<wxMenu>();
    menu->Append(InsertCommand, wxString(vorn::tr("Insert")));
    menu->Append(DeleteCommand, wxString(vorn::tr("Delete")));
    menu->Enable(DeleteCommand, row >= 0 && row < m_model->count());
    menu->AppendSeparator();
    menu->Append(CopyCommand, wxString(vorn::tr("Copy (excel friendly)\tCtrl+C")));
    menu->Append(PasteCommand, wxString(vorn::tr("Paste\tCtrl+V")));
    return menu;
}

void FunctionTableEditorPanel::showContextMenu(int x, int y) {
    // Committing can append an entry and change what lies under the point, so the row is looked up
    // afterwards.
    m_grid->closeEditor(true);
    const vorn::ModelIndex index = m_grid->indexAtClientPoint(x, y);
    const int row = index.isInvalid() ? -1 : index.row();
    std::unique_ptr<wxMenu> menu = contextMenu(row);
    // Blocks until the menu closes and returns the choice, so the command runs from here and not
    // from a menu event handler.
    const int command = m_grid->GetPopupMenuSelectionFromUser(*menu, wxPoint(x, y));
    if (command != wxID_NONE) runCommand(command, row);
}

// Insert puts the new entry before the given row, or at the end when that row is not an existing
// one. Delete on such a row returns before the modified flag is set. Paste returns early because
// pasteTable calls showTable itself.
void FunctionTableEditorPanel::runCommand(int command, int row) {
    switch (command) {
    case InsertCommand:
        m_modified = true;
        m_model->insert(row >= 0 && row < m_model->count() ? row : m_model->count(), m_model->newRowEntry());
        break;
    case DeleteCommand:
        if (row < 0 || row >= m_model->count()) return;
        m_modified = true;
        m_model->removeAt(row);
        break;
    case CopyCommand: copyTable(); return;
    case PasteCommand: pasteTable(); return;
    default: return;
    }
    showTable();
}

void FunctionTableEditorPanel::deleteCurrentRow() { runCommand(DeleteCommand, m_grid->currentRow()); }

void FunctionTableEditorPanel::insertAtCurrentRow() { runCommand(InsertCommand, m_grid->currentRow()); }

// The flag lives in the table, not in the model, so no copy through showTable is needed.
void FunctionTableEditorPanel::setFirstFlag(bool value) {
    m_table->interpolate = value;
    m_modified = true;
    m_model->notifyAllChanged();
}

void FunctionTableEditorPanel::setSecondFlag(bool value) {
    m_table->isSigned = value;
    m_modified = true;
    m_model->notifyAllChanged();
}

void FunctionTableEditorPanel::onKeyDown(wxKeyEvent& event) {
    // A cell editor keeps its own copy and paste.
    wxWindow* focus = wxWindow::FindFocus();
    const bool inEditor = focus && dynamic_cast<wxTextEntry*>(focus);
    // The modifiers must be exactly Ctrl: Ctrl+Shift+C passes on. Handled keys return without
    // Skip, which ends them here.
    if (!inEditor && event.GetModifiers() == wxMOD_CONTROL && (event.GetKeyCode() == 'C' || event.GetKeyCode() == 'V')) {
        if (event.GetKeyCode() == 'C')
            copyTable();
        else
            pasteTable();
        return;
    }
    event.Skip();
}

FunctionTableEditor::FunctionTableEditor(wxWindow* parent, const vorn::RCPtr<FunctionTable>& table)
    : Dialog(parent, wxString(vorn::tr("Function Table")), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    // A child window of the dialog, which deletes it, so m_panel needs no cleanup.
    m_panel = new FunctionTableEditorPanel(this, table);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_panel, 1, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
    SetSize(vorn::gui::wx::scaleSize(this, 320, 360));
}

}  // namespace yev
