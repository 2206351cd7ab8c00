/*
 * Edits a private copy of a column set, one script per column, with the list of names on the left
 * and one shared editor on the right. The editor serves whichever column is current, so its text
 * belongs to row m_current until storeEdits writes it back to the model. Selection changes, adding
 * and accepting store that text before they move on; filling and deleting first set m_current to
 * -1, which turns storeEdits into a no-op. Accepting raises apply, whose listener can fetch the
 * result through columns(), and then closes the frame.
 */
#include "app/gui/conversion/ColumnConfigFrame.h"

#include <algorithm>

#include "app/gui/scripting/ScriptCodeEditor.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/StringEditorFactory.h"
#include "framework/gui/shell/Splitter.h"

#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace vorncom {

namespace gw = vorn::gui::wx;

ColumnScriptModelTraits::ColumnScriptModelTraits() {
    auto& column = addColumn(vorn::String());
    column.displayTextFunction = [](const ColumnScriptEntry& e) { return e.name; };
    // The editable flag goes with the name editor given to the grid; an edited name comes back
    // through setDataFunction below.
    column.flagsFunction = [](const ColumnScriptEntry&) {
        return uint32_t(vorn::ItemSelectable | vorn::ItemEditable | vorn::ItemEnabled);
    };
    column.setDataFunction = [](ColumnScriptEntry& e, const vorn::ModelIndex&, int, const vorn::Variant& value) {
        e.name = value.toString();
        return true;
    };
}

ColumnConfigFrame::ColumnConfigFrame(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, vorn::tr("Configure Columns"), wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT, wxT("frame")),
      m_model(new ColumnScriptModel()),
      m_nameEditor(std::make_unique<gw::StringEditorFactory>()) {
    SetBackgroundColour(gw::themeColour(15));
    const int border = FromDIP(5);
    auto* splitter = new gw::Splitter(this);

    auto* left = new wxPanel(splitter);
    m_grid = new gw::ModelGrid(left);
    m_grid->setModel(m_model.get());
    m_grid->setEditorFactory(m_nameEditor.get());
    m_add = new gw::Button(left, vorn::tr("&Add"));
    m_add->SetToolTip(vorn::tr("Add a column"));
    m_delete = new gw::Button(left, vorn::tr("&Delete"));
    m_delete->SetToolTip(vorn::tr("Remove the selected column"));
    auto* leftColumn = new wxBoxSizer(wxVERTICAL);
    leftColumn->Add(m_grid, 1, wxEXPAND | wxALL, border);
    auto* leftButtons = new wxBoxSizer(wxHORIZONTAL);
    leftButtons->Add(m_add, 0, wxALL, border);
    leftButtons->Add(m_delete, 0, wxALL, border);
    leftColumn->Add(leftButtons, 0);
    left->SetSizer(leftColumn);

    auto* right = new wxPanel(splitter);
    m_detail = right;
    m_predefined = new wxComboBox(right, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                  wxCB_READONLY);
    for (const PredefinedScriptEntry& entry : predefinedColumnScripts()) m_predefined->Append(entry.name);
    m_predefined->SetToolTip(vorn::tr("A ready-made expression for the column"));
    m_editor = new jscript::CodeEditor(right);
    auto* rightColumn = new wxBoxSizer(wxVERTICAL);
    auto* chooser = new wxBoxSizer(wxHORIZONTAL);
    chooser->Add(new wxStaticText(right, wxID_ANY, vorn::tr("Predefined:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, border);
    chooser->Add(m_predefined, 1, wxALL, border);
    rightColumn->Add(chooser, 0, wxEXPAND);
    rightColumn->Add(m_editor, 1, wxEXPAND | wxALL, border);
    right->SetSizer(rightColumn);
    splitter->split(left, right, 1);
    // The list of columns keeps its width, at least what its two buttons
    // need side by side; the expression takes the rest.
    const int listWidth = std::max(gw::scaleInt(this, 150), leftButtons->GetMinSize().x);
    splitter->setMinimumPaneSize(listWidth);
    splitter->setSashPosition(listWidth, -1);

    m_ok = new gw::Button(this, vorn::tr("&OK"));
    m_ok->SetToolTip(vorn::tr("Use these columns"));
    m_cancel = new gw::Button(this, vorn::tr("&Cancel"));
    m_cancel->SetToolTip(vorn::tr("Close without changing the columns"));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(splitter, 1, wxEXPAND);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->AddStretchSpacer(1);
    bottom->Add(m_ok, 0, wxALL, border);
    bottom->Add(m_cancel, 0, wxALL, border);
    column->Add(bottom, 0, wxEXPAND);
    SetSizer(column);

    m_add->clicked.connect([this] { addColumn(); }, this);
    m_delete->clicked.connect([this] { deleteColumn(); }, this);
    m_ok->clicked.connect([this] { accept(); }, this);
    m_cancel->clicked.connect([this] { Close(true); }, this);
    m_grid->selectionChanged.connect([this](vorn::ModelSelection&) { onSelectionChanged(); }, this);
    m_predefined->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& event) { choosePredefined(event.GetSelection()); });
    // Close(true) from OK and Cancel lands here too, so both end in Destroy, which wxWidgets
    // carries out later for a top-level window rather than at once.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });

    m_detail->Enable(false);
    SetSize(gw::scaleSize(this, 640, 480));
    CentreOnParent(wxBOTH);
}

// Defined here because the header only forward-declares StringEditorFactory, and the unique_ptr
// needs the full type to delete it.
ColumnConfigFrame::~ColumnConfigFrame() = default;

void ColumnConfigFrame::setColumns(const std::vector<ColumnScriptEntry>& columns) {
    // The editor still holds text of the previous set. Without the -1, the storeEdits inside
    // onSelectionChanged would write it over a row of the new one.
    m_current = -1;
    m_model->clear();
    for (const ColumnScriptEntry& entry : columns) m_model->items.push_back(entry);
    m_model->notifyAllChanged();
    m_grid->clearSelection();
    if (!columns.empty()) m_grid->setSelection(vorn::ModelSelection(vorn::ModelIndex(0, 0)));
    onSelectionChanged();
}

std::vector<ColumnScriptEntry> ColumnConfigFrame::columns() const {
    // Text still in the editor is not part of the result until storeEdits has run, which is why
    // accept stores before it raises apply.
    return std::vector<ColumnScriptEntry>(m_model->items.begin(), m_model->items.end());
}

void ColumnConfigFrame::storeEdits() {
    // A value of -1 means that the editor belongs to no row.
    if (m_current < 0 || m_current >= m_model->count()) return;
    ColumnScriptEntry& entry = m_model->items[static_cast<std::size_t>(m_current)];
    entry.predefined = vorn::String(m_predefined->GetValue());
    entry.script = m_editor->text();
}

void ColumnConfigFrame::showColumn(int row) {
    m_current = row;
    const ColumnScriptEntry& entry = m_model->items[static_cast<std::size_t>(row)];
    m_predefined->SetValue(entry.predefined);
    m_editor->setText(entry.script);
}

void ColumnConfigFrame::onSelectionChanged() {
    const vorn::ModelSelection& selection = m_grid->selection();
    const bool any = selection.count() > 0;
    m_detail->Enable(any);
    if (!any) return;
    // Stores the column being left before showColumn overwrites the editor. With nothing selected
    // the method has already returned and m_current keeps its row, so that text is stored at the
    // next change instead.
    storeEdits();
    const int row = selection.front().row();
    if (row >= 0 && row < m_model->count()) showColumn(row);
}

void ColumnConfigFrame::choosePredefined(int index) {
    const auto& entries = predefinedColumnScripts();
    // An index outside the list, such as wxNOT_FOUND (-1), empties the editor. The entry itself
    // changes when storeEdits next runs.
    m_editor->setText(index >= 0 && index < static_cast<int>(entries.size()) ? entries[std::size_t(index)].script
                                                                             : vorn::String());
}

void ColumnConfigFrame::addColumn() {
    storeEdits();
    // The old text is stored by now; -1 keeps onSelectionChanged from storing it a second time.
    // With two columns present, the new one goes in at 2 and becomes row 2 of 3.
    m_current = -1;
    m_model->insert(m_model->count(), ColumnScriptEntry{vorn::tr("Untitled"), vorn::String(), vorn::String()});
    const vorn::ModelIndex added(m_model->count() - 1, 0);
    m_grid->setSelection(vorn::ModelSelection(added));
    onSelectionChanged();
    m_grid->scrollToIndex(added);
    m_grid->SetFocus();
}

void ColumnConfigFrame::deleteColumn() {
    const vorn::ModelSelection& selection = m_grid->selection();
    if (selection.count() == 0) return;
    const int row = selection.front().row();
    if (row < 0 || row >= m_model->count()) return;
    // The editor may show the row being removed. If row 1 of 3 goes, the former row 2 moves up to
    // 1, and a storeEdits with m_current still at 1 would give it the deleted script.
    m_current = -1;
    m_grid->clearSelection();
    m_model->removeRow(row, vorn::rootIndex());
    onSelectionChanged();
}

void ColumnConfigFrame::accept() {
    storeEdits();
    // A listener of apply may destroy this frame; the guarded pointer then turns null and Close is
    // not called on a dead object.
    vorn::GuardedPtr<ColumnConfigFrame> self(this);
    apply(this);
    if (self) Close(true);
}

}  // namespace vorncom
