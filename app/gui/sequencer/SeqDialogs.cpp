/*
 * Builds the sequencer's step picker and its variables window. The picker lists the step kinds
 * that the factory knows and keeps the class name in each row; once the dialog is accepted,
 * createSelectedStep passes that name and the sequencer model back to the factory. The variables
 * window shows a two-column model that reads the environment on demand and announces a full change
 * whenever the environment signals one. Sequencer model and environment are held by guarded
 * pointers, so losing either gives an empty step or an empty table.
 */
#include "app/gui/sequencer/SeqDialogs.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/sequencer/SequencerEnv.h"

#include "framework/core/StandardItemModel.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/TreeGrid.h"

#include <wx/sizer.h>

namespace vorn {

namespace gw = gui::wx;

namespace {

// Holds the class name apart from the translated label, so a choice does not depend on the
// language.
constexpr int kClassRole = UserValueRole;

// The buttons of both dialogs: OK and Cancel in a row at the right.
wxSizer* buttonRow(wxWindow* parent, gw::Button*& ok, gw::Button*& cancel) {
    // Both buttons are returned by reference because the picker later enables and disables OK.
    ok = new gw::Button(parent, wxString(tr("OK")), 0, wxID_OK);
    cancel = new gw::Button(parent, wxString(tr("Cancel")), 0, wxID_CANCEL);
    ok->SetToolTip(wxString(tr("Close the dialog and accept.")));
    cancel->SetToolTip(wxString(tr("Close the dialog.")));
    ok->SetDefault();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    row->Add(ok, 0, wxALL, 5);
    // Cancel has no left border: OK's right border already makes the gap, which stays 5 and does
    // not become 10.
    row->Add(cancel, 0, wxTOP | wxBOTTOM | wxRIGHT, 5);
    return row;
}

}  // namespace

const std::vector<SeqItemKindRow>& seqItemKindRows() {
    // The labels are untranslated here; the picker passes each through tr() when it builds its
    // rows.
    static const std::vector<SeqItemKindRow> rows = {
        {"Goto", "SeqItemGoto"},
        {"Group", "SeqItemGroup"},
        {"Prompt", "SeqItemPrompt"},
        {"Run Process / Batch", "SeqItemRunProcess"},
        {"Object Value: Set", "SeqItemSetObjectValue"},
        {"Object Value: Get", "SeqItemGetObjectValue"},
        {"Object Value: Wait", "SeqItemWaitObjectValue"},
        {"Set Variable", "SeqItemSetVariable"},
        {"Script", "SeqItemScript"},
        {"Serial: Command", "SeqItemSerialCmd"},
        {"Serial: Open", "SeqItemSerialOpen"},
        {"Serial: Close", "SeqItemSerialClose"},
        {"CAN: Command", "SeqItemCanCmd"},
        {"CAN: Open", "SeqItemCanOpen"},
        {"CAN: Close", "SeqItemCanClose"},
        {"CAN: Flush", "SeqItemFlushCan"},
        {"Wait", "SeqItemWait"},
    };
    return rows;
}

// ---- step-kind picker -----------------------------------------------------------------

SeqItemTypeDialog::SeqItemTypeDialog(wxWindow* parent, SequencerModel* model)
    : gw::Dialog(parent, wxString(tr("Add Item")), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER), m_model(model) {
    m_list = new gw::StandardItemGrid(this);
    m_list->items().setTitle(tr("Item Type"));
    m_list->createHeaderView();
    m_list->setSelectionUnit(1);
    m_list->setEditTriggers(0);
    // A kind whose steps this program cannot make is not offered: picking
    // it would add nothing.
    for (const SeqItemKindRow& row : seqItemKindRows()) {
        // A skipped kind shifts the rows after it, so a row number in the list is no index into
        // seqItemKindRows(). Look rows up by the class name they carry.
        if (!SeqItemFactory::instance().entry(String(row.className))) continue;
        StandardModelItemPtr item(new StandardModelItem(tr(row.label), ItemSelectable | ItemEditable | ItemEnabled));
        item->setValue(kClassRole, Variant(String(row.className)));
        m_list->append(item);
    }

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_list, 1, wxEXPAND | wxALL, 5);
    sizer->Add(buttonRow(this, m_ok, m_cancel), 0, wxEXPAND);
    SetSizer(sizer);

    // The handler uses m_ok, which buttonRow has set above. It is connected before the first row
    // is selected below.
    m_list->selectionChanged.connect([this](ModelSelection& selection) { m_ok->Enable(!selection.isEmpty()); }, this);
    m_list->doubleClicked.connect([this](ModelIndex index) {
        if (!index.isInvalid()) endDialog(wxID_OK);
    }, this);
    if (m_list->items().count() > 0) m_list->setSelection(ModelSelection(ModelIndex(0, 0)));
    // Sets the starting state directly, which matters when no kind could be listed: nothing is
    // selected then, and OK must be off.
    m_ok->Enable(!m_list->selection().isEmpty());

    SetSize(FromDIP(wxSize(240, 320)));
    CentreOnParent(wxBOTH);
}

SeqItemTypeDialog::~SeqItemTypeDialog() = default;

std::vector<String> SeqItemTypeDialog::classNames() const {
    std::vector<String> names;
    for (int row = 0; row < m_list->items().count(); ++row)
        if (StandardModelItemPtr item = m_list->items().itemAt(row)) names.push_back(item->value(kClassRole).toString());
    return names;
}

// Searches the rows shown and not the full table of kinds, so a kind left out by the constructor
// gives false.
bool SeqItemTypeDialog::selectClass(const String& className) {
    const std::vector<String> names = classNames();
    for (std::size_t row = 0; row < names.size(); ++row) {
        if (names[row] != className) continue;
        m_list->setRootSelection(ModelSelection(ModelIndex(int(row), 0)));
        return true;
    }
    return false;
}

SeqItemPtr SeqItemTypeDialog::createSelectedStep() const {
    const ModelSelection& selection = m_list->rootSelection();
    // The model pointer is guarded and turns null if the sequencer goes away while the dialog is
    // open.
    if (selection.isEmpty() || !m_model) return SeqItemPtr();
    // A selection can hold rows without a valid current one; its first row then stands in.
    const ModelIndex current = !selection.current().isInvalid() ? selection.current() : selection.front();
    const StandardModelItemPtr item = m_list->items().itemAt(current.row());
    if (!item) return SeqItemPtr();
    // The factory passes on a plain CreationContext, which the step's registered creator casts
    // back to the model it needs.
    return SeqItemPtr(SeqItemFactory::instance().create(item->value(kClassRole).toString(),
                                                        static_cast<CreationContext*>(m_model.get())));
}

// ---- variables ------------------------------------------------------------------------

SeqVarModel::SeqVarModel(SequencerEnv* env) : m_env(env) {
    // Without an environment nothing is connected, and the model stays empty because rowCount
    // gives 0.
    if (!env) return;
    env->variableChanged.connect([this](const String&, const Variant&) { notifyAllChanged(); }, this);
    env->variablesChanged.connect([this] { notifyAllChanged(); }, this);
}

SeqVarModel::~SeqVarModel() = default;

int SeqVarModel::rowCount(const ModelIndex& parent) const {
    // The table is flat: a valid parent is a variable's row, and it has no children.
    return parent.isInvalid() && m_env ? m_env->variableCount() : 0;
}

ModelIndex SeqVarModel::index(int row, int column, const ModelIndex& parent) const {
    // With three variables, row 2 and column 1 are the last valid position; row 3 or column 2
    // gives an invalid index.
    if (!parent.isInvalid() || row < 0 || row >= rowCount(parent) || column < 0 || column >= 2) return ModelIndex();
    return ModelIndex(row, column);
}

Variant SeqVarModel::data(const ModelIndex& index, int role) const {
    SequencerEnv* env = m_env.get();
    if (!env || (role != DisplayRole && role != ToolTipRole && role != ValueRole)) return Variant();
    // Checked against the present count, because an index made earlier can point past the end once
    // variables have been removed.
    if (index.row() < 0 || index.row() >= env->variableCount()) return Variant();
    const String name = env->variableName(index.row());
    switch (index.column()) {
        case 0: return Variant(name);
        // The value is looked up by name on each request, so the cell has no cached copy that
        // could go stale.
        case 1: return Variant(env->lookup(name).toString());
        default: return Variant();
    }
}

String SeqVarModel::columnHeaderText(int column, const ModelIndex&) const {
    if (column == 0) return tr("Name");
    if (column == 1) return tr("Value");
    return String();
}

Variant SeqVarModel::headerData(const ModelIndex& index, int role) const {
    if (role != DisplayRole) return Variant();
    return Variant(columnHeaderText(index.column(), ModelIndex()));
}

SeqVarDialog::SeqVarDialog(SequencerEnv* env, wxWindow* parent)
    : gw::Dialog(parent, wxString(tr("Variables")), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER), m_model(env) {
    m_table = new gw::ModelGridAuto(this, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    m_table->setModel(&m_model);
    m_table->createHeaderView();
    m_table->setEditTriggers(0);
    gw::Button* ok = nullptr;
    gw::Button* cancel = nullptr;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_table, 1, wxEXPAND | wxALL, 5);
    sizer->Add(buttonRow(this, ok, cancel), 0, wxEXPAND);
    SetSizer(sizer);
    SetSize(FromDIP(wxSize(320, 480)));
}

// The table is a child window, destroyed by the base class after m_model is already gone.
// Detaching the model first keeps the table from reaching a dead one.
SeqVarDialog::~SeqVarDialog() { m_table->setModel(nullptr); }

}  // namespace vorn
