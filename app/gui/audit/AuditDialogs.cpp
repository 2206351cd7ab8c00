/*
 * Lets the user edit an audit node's junctions, font scale and name or jump target on copies that
 * reach the node only when applied. Loading turns each junction into a row that points back to it,
 * and the grid editors and buttons change just the rows. Applying reuses the junctions still
 * listed, creates those for new rows and removes the rest with their edges. The derived dialogs
 * fill the rows in their constructors and extend apply with their own text, name or target. If the
 * node is destroyed meanwhile, the rows are emptied and the dialog ends as cancelled.
 */
#include "app/gui/audit/AuditDialogs.h"

#include "app/gui/audit/AuditNodes.h"
#include "app/gui/audit/AuditPainter.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DataBoundComboBox.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>

namespace vorn {

namespace {

// The side number is the index into this table, so the order must match the values of
// AuditJunction::Side.
const wchar_t* const kSideNames[] = {L"Left", L"Right", L"Top", L"Bottom"};

wxString wx(const String& text) { return wxString(text.ToStdWstring()); }
String fromWx(const wxString& text) { return String(text.ToStdWstring()); }

wxButton* iconButton(wxWindow* parent, const char* icon, const wxString& tip) {
    auto* button = new wxButton(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    button->SetBitmap(gui::wx::findPngSilently(String(icon)).bundle());
    button->SetToolTip(tip);
    return button;
}

wxStaticText* caption(wxWindow* parent, wxSizer* sizer, const wxString& text) {
    auto* label = new wxStaticText(parent, wxID_ANY, text);
    label->SetFont(label->GetFont().Bold());
    sizer->Add(label, 0, wxLEFT | wxRIGHT | wxTOP, 6);
    return label;
}

// Gives null for a model of another type, which the editor factories below take as a reason to
// offer no editor.
AuditJunctionConfigModel* junctionModelOf(Model* model) { return dynamic_cast<AuditJunctionConfigModel*>(model); }

// The grid shows what an editor wrote into its row at once.
void tellRowChanged(const GuardedPtr<Model>& model, int row, int column) {
    // An editor's signal can arrive after the model has gone; the guarded pointer is then null and
    // nothing is told.
    if (Model* m = model.get()) m->notifyChanged(ModelSelection(m->index(row, column, rootIndex())));
}

}  // namespace

// ---- the junction rows ---------------------------------------------------------------------------

AuditJunctionConfigItem::AuditJunctionConfigItem(AuditJunction* junction) : junction(junction) {
    // A null junction leaves the row with its default name and side.
    if (!junction) return;
    name = junction->name;
    side = AuditJunction::Side(junction->side);
}

// A number outside 0 to 3 gives an empty text instead of an index past the table.
String auditJunctionSideText(int side) { return side >= 0 && side < 4 ? tr(kSideNames[side]) : String(); }

// Column 0 is the name and column 1 the side. The change notices sent by the editors and
// getDisplayText use these numbers, so a new column must not shift them.
AuditJunctionConfigItemTraits::AuditJunctionConfigItemTraits() {
    Column& name = addColumn(tr("Name"));
    name.displayTextFunction = [](const AuditJunctionConfigItem& item) { return item.name; };
    name.createEditorFunction = [](const EditorRequest<AuditJunctionConfigItem>& request) -> wxWindow* {
        AuditJunctionConfigModel* model = junctionModelOf(request.model);
        const int row = request.index.row();
        // No editor opens for the row that would append, nor for an index outside the list,
        // because the code below takes a reference to an existing row.
        if (!model || request.appendRow || row < 0 || row >= model->count()) return nullptr;
        AuditJunctionConfigItem& item = model->items[size_t(row)];
        auto* edit = new gui::wx::TextEdit(request.parent, item.name, wxBORDER_NONE);
        edit->SetToolTip(wx(tr("The junction's name")));
        // The connection holds the row's address inside the list. An editor must therefore be
        // closed before rows are added, removed or swapped, as any of these can put another row,
        // or none, at that address.
        edit->textChanged.connect(&item, &AuditJunctionConfigItem::setName);
        GuardedPtr<Model> alive(model);
        edit->textChanged.connect([alive, row](const String&) { tellRowChanged(alive, row, 0); }, &item);
        return edit;
    };
    Column& side = addColumn(tr("Side"));
    side.displayTextFunction = [](const AuditJunctionConfigItem& item) { return auditJunctionSideText(item.side); };
    side.createEditorFunction = [](const EditorRequest<AuditJunctionConfigItem>& request) -> wxWindow* {
        AuditJunctionConfigModel* model = junctionModelOf(request.model);
        const int row = request.index.row();
        if (!model || request.appendRow || row < 0 || row >= model->count()) return nullptr;
        AuditJunctionConfigItem& item = model->items[size_t(row)];
        auto* combo = new gui::wx::DataBoundComboBox<AuditJunction::Side>(request.parent, wxCB_READONLY);
        combo->SetToolTip(wx(tr("The side of the node the junction sits on")));
        // Counts through the enum, so the sides from Left to Bottom must stay consecutive.
        for (int value = AuditJunction::Left; value <= AuditJunction::Bottom; ++value)
            combo->Append(auditJunctionSideText(value), AuditJunction::Side(value));
        combo->setValue(item.side);
        // Connected once the row's own side is selected: only picks count.
        combo->valueChanged.connect(&item, &AuditJunctionConfigItem::setSide);
        GuardedPtr<Model> alive(model);
        combo->valueChanged.connect([alive, row](AuditJunction::Side) { tellRowChanged(alive, row, 1); }, &item);
        return combo;
    };
}

String AuditJunctionConfigItemTraits::getDisplayText(const AuditJunctionConfigItem& item, int column) const {
    // Any column other than 0 yields the side.
    return column == 0 ? item.name : auditJunctionSideText(item.side);
}

// Proposes the lowest free single character with a code from 97, which is "a", to 160. With rows
// a, b and gain the answer is c, as longer names take up no candidate. Once all 64 are in use the
// text is empty.
String auditProposedInputName(const AuditJunctionItems& inputs) {
    std::set<wchar_t> candidates;
    for (wchar_t c = 97; c <= 160; ++c) candidates.insert(c);
    for (const AuditJunctionConfigItem& row : inputs) {
        const std::wstring& name = row.name.ToStdWstring();
        if (name.size() == 1) candidates.erase(name[0]);
    }
    return candidates.empty() ? String() : String(std::wstring(1, *candidates.begin()));
}

String auditProposedOutputName(const AuditJunctionItems& outputs) {
    // The pool is "out" plus "out2" to "out65". Names already in use are struck from it, and an
    // empty result means that none is left.
    std::set<std::wstring> candidates{L"out"};
    for (int i = 2; i <= 65; ++i) candidates.insert(L"out" + std::to_wstring(i));
    for (const AuditJunctionConfigItem& row : outputs) candidates.erase(row.name.ToStdWstring());
    return candidates.empty() ? String() : String(*candidates.begin());
}

// Finds the layout that fits the sides in use. Inputs on the left with outputs at the bottom set
// both flags and give User, while inputs on top with outputs at the bottom give Vertical. Empty
// lists set neither flag and count as Horizontal.
AuditJunctionLayout auditJunctionLayout(const AuditJunctionItems& inputs, const AuditJunctionItems& outputs) {
    auto any = [](const AuditJunctionItems& rows, int side) {
        return std::any_of(rows.begin(), rows.end(),
                           [side](const AuditJunctionConfigItem& r) { return int(r.side) == side; });
    };
    // These sides belong to neither standard layout for their kind of junction, so a single such
    // row settles it.
    if (any(inputs, AuditJunction::Right) || any(inputs, AuditJunction::Bottom) || any(outputs, AuditJunction::Left) ||
        any(outputs, AuditJunction::Top))
        return AuditJunctionLayout::User;
    const bool vertical = any(inputs, AuditJunction::Top) || any(outputs, AuditJunction::Bottom);
    const bool horizontal = any(inputs, AuditJunction::Left) || any(outputs, AuditJunction::Right);
    if (vertical && horizontal) return AuditJunctionLayout::User;
    return vertical ? AuditJunctionLayout::Vertical : AuditJunctionLayout::Horizontal;
}

// With editable lists the rows decide which junctions the node has and in what order. Otherwise
// they only pass on names and sides, and the set of junctions stays as it is.
void applyAuditJunctionRows(AuditNode& node, const AuditJunctionItems& inputs, const AuditJunctionItems& outputs,
                            bool listsEditable) {
    auto& list = node.junctions();
    // Compares addresses without following the row's pointer, so a row whose junction has left the
    // node since loading is recognised before anything is written through it.
    auto owns = [&list](const AuditJunction* j) {
        return std::any_of(list.begin(), list.end(), [j](const auto& own) { return own.get() == j; });
    };
    if (!listsEditable) {
        for (const auto* rows : {&inputs, &outputs})
            for (const AuditJunctionConfigItem& row : *rows)
                if (row.junction && owns(row.junction)) {
                    row.junction->name = row.name;
                    row.junction->side = row.side;
                }
        node.invalidate();
        return;
    }
    std::vector<std::unique_ptr<AuditJunction>> kept;
    // Turns one row into a junction of the new list. An existing junction is moved over rather
    // than made anew, so it remains the same object and keeps its edges.
    auto take = [&](const AuditJunctionConfigItem& row, int direction) {
        if (row.junction) {
            const auto it = std::find_if(list.begin(), list.end(),
                                         [&row](const auto& own) { return own.get() == row.junction; });
            if (it != list.end() && (*it)->direction == direction) {
                (*it)->name = row.name;
                (*it)->side = row.side;
                // The move leaves an empty slot in the old list, which the erase removes at once.
                // In the end that list holds only junctions that no row claimed, and a second row
                // with the same pointer would get a new junction.
                kept.push_back(std::move(*it));
                list.erase(it);
                return;
            }
        }
        // Reached by rows added in the dialog, and by those whose junction is no longer in the
        // node or has the other direction.
        auto junction = std::make_unique<AuditJunction>(node, direction, row.name);
        junction->side = row.side;
        kept.push_back(std::move(junction));
    };
    // Inputs go first, so the new list holds all inputs in row order and then all outputs.
    for (const AuditJunctionConfigItem& row : inputs) take(row, AuditJunction::Input);
    for (const AuditJunctionConfigItem& row : outputs) take(row, AuditJunction::Output);
    // What is left had its row deleted: it goes with its edges.
    if (AuditGraph* graph = node.graph())
        for (const auto& gone : list) {
            // Loops over a copy, so the junction's own list may shrink while its edges are
            // removed.
            const std::vector<AuditEdge*> attached = gone->edges();
            for (AuditEdge* edge : attached) graph->removeEdge(edge);
        }
    // Destroys the junctions left over, so their edges must be out of the graph by now.
    list = std::move(kept);
    node.markLayoutStale();
    node.invalidate();
}

// ---- the dialog ----------------------------------------------------------------------------------

AuditNodeConfigDialog::AuditNodeConfigDialog(wxWindow* parent, AuditNode* node, const String& title, int flags,
                                             bool create)
    : gui::wx::Dialog(parent, wx(title), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_node(node),
      m_flags(flags),
      m_create(create) {
    // The node can be destroyed while the dialog is open, and the dialog must learn of it before
    // it next uses the pointer. A null node is accepted and simply not watched.
    if (node) node->destroyed.connect([this](AuditNode*) { nodeDestroyed(); }, this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    caption(this, sizer, wx(tr("Name")));
    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    // Without EditName the user cannot type here, but code still fills the field, as setJumpTarget
    // does with the target's name.
    m_name = new wxTextCtrl(this, wxID_ANY, L"x", wxDefaultPosition, wxDefaultSize,
                            (flags & EditName) ? 0 : wxTE_READONLY);
    m_name->SetToolTip(wx(tr("The text the node shows")));
    nameRow->Add(m_name, 1, wxEXPAND);
    if (flags & SelectObject) {
        m_select = new wxButton(this, wxID_ANY, wx(tr("Select Object")));
        m_select->SetToolTip(wx(tr("Bind the node to another ECU object; its connections are kept where they fit")));
        m_select->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onSelectObject(); });
        nameRow->Add(m_select, 0, wxLEFT, 6);
    }
    sizer->Add(nameRow, 0, wxEXPAND | wxALL, 6);

    if (flags & SelectObject) {
        m_displayCaption = caption(this, sizer, wx(tr("Display")));
        m_modeChoice = new wxChoice(this, wxID_ANY);
        m_modeChoice->SetToolTip(wx(tr("How the node shows its object")));
        sizer->Add(m_modeChoice, 0, wxALL, 6);
    }

    // The label exists only with this flag, which is why setJumpTarget tests it before use.
    if (flags & ChooseJumpTarget) {
        caption(this, sizer, wx(tr("Jump Target")));
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        m_targetLabel = new wxStaticText(this, wxID_ANY, wx(tr("<none>")));
        m_targetButton = new wxButton(this, wxID_ANY, L"...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        m_targetButton->SetMinSize(wxSize(FromDIP(36), -1));
        m_targetButton->SetToolTip(wx(tr("Choose the module the jump leads into")));
        m_targetButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { showJumpTargetMenu(); });
        row->Add(m_targetLabel, 1, wxALIGN_CENTER_VERTICAL);
        row->Add(m_targetButton, 0);
        sizer->Add(row, 0, wxEXPAND | wxALL, 6);
    }

    caption(this, sizer, wx(tr("Font")));
    auto* fontRow = new wxBoxSizer(wxHORIZONTAL);
    fontRow->Add(new wxStaticText(this, wxID_ANY, wx(tr("Scale"))), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    // The lower bound of 0.1 keeps a scale read from this control above zero.
    m_fontScale = new wxSpinCtrlDouble(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                       0.1, 50.0, 1.0, 0.1);
    m_fontScale->SetToolTip(wx(tr("How large the node's texts are drawn")));
    fontRow->Add(m_fontScale, 0);
    sizer->Add(fontRow, 0, wxALL, 6);

    caption(this, sizer, wx(tr("Layout")));
    auto* layoutRow = new wxBoxSizer(wxHORIZONTAL);
    // wxRB_GROUP starts a group, and the radio buttons created next join it. The three must be
    // made in a row for them to exclude one another.
    m_horizontal = new wxRadioButton(this, wxID_ANY, wx(tr("Horizontal")), wxDefaultPosition, wxDefaultSize,
                                     wxRB_GROUP);
    m_vertical = new wxRadioButton(this, wxID_ANY, wx(tr("Vertical")));
    m_user = new wxRadioButton(this, wxID_ANY, wx(tr("User")));
    m_horizontal->SetToolTip(wx(tr("Inputs on the left, outputs on the right")));
    m_vertical->SetToolTip(wx(tr("Inputs on top, outputs at the bottom")));
    m_user->SetToolTip(wx(tr("Sides as set in the lists")));
    // Turns the percentage into a factor for the preview pictures: 150 becomes 1.5.
    const double zoom = gui::wx::dpiScalePercent(this) / 100.0;
    wxRadioButton* radios[3] = {m_horizontal, m_vertical, m_user};
    const wxString previewTips[3] = {wx(tr("Put the inputs on the left and the outputs on the right")),
                                     wx(tr("Put the inputs on top and the outputs at the bottom")),
                                     wx(tr("The sides as set in the lists"))};
    // The index picks the radio button and the tip and is also cast to AuditJunctionLayout, so the
    // arrays must follow that enum's order: Horizontal, Vertical, User.
    for (int i = 0; i < 3; ++i) {
        auto* column = new wxBoxSizer(wxVERTICAL);
        // Choosing a layout rewrites the sides of the rows, so the choice is open only where the
        // junctions may be edited.
        radios[i]->Enable((flags & EditJunctions) != 0);
        column->Add(radios[i], 0, wxBOTTOM, 2);
        m_previews[i] = new wxButton(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        m_previews[i]->SetBitmap(renderPreview(AuditJunctionLayout(i), zoom));
        m_previews[i]->SetToolTip(previewTips[i]);
        m_previews[i]->Enable((flags & EditJunctions) != 0);
        column->Add(m_previews[i], 0);
        layoutRow->Add(column, 0, wxRIGHT, 8);
    }
    // Only the two fixed layouts get handlers. User stands for the sides as the rows have them, so
    // picking it has nothing to write.
    m_previews[0]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { applyHorizontal(); });
    m_previews[1]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { applyVertical(); });
    m_horizontal->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { applyHorizontal(); });
    m_vertical->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { applyVertical(); });
    sizer->Add(layoutRow, 0, wxALL, 6);

    m_inputGrid = makeJunctionGroup(this, sizer, wx(tr("Inputs")), true);
    m_outputGrid = makeJunctionGroup(this, sizer, wx(tr("Outputs")), false);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, wx(tr("OK")));
    auto* cancel = new wxButton(this, wxID_CANCEL, wx(tr("Cancel")));
    m_apply = new wxButton(this, wxID_APPLY, wx(tr("&Apply")));
    ok->SetToolTip(wx(tr("Apply the changes and close")));
    cancel->SetToolTip(wx(tr("Close without applying")));
    m_apply->SetToolTip(wx(tr("Apply the changes and keep the dialog open")));
    m_apply->Enable(!create);
    buttons->AddStretchSpacer();
    for (wxButton* button : {ok, cancel, m_apply}) buttons->Add(button, 0, wxLEFT, 6);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 6);
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        apply();
        endDialog(wxID_OK);
    });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { endDialog(wxID_CANCEL); });
    m_apply->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { apply(); });

    SetSizer(sizer);
    SetSize(FromDIP(wxSize(300, 600)));
    if (parent) CentreOnParent();
}

AuditNodeConfigDialog::~AuditNodeConfigDialog() {
    // The models go before the grids, which are child windows.
    for (gui::wx::ModelGridAuto* grid : {m_inputGrid, m_outputGrid})
        if (grid) {
            // An open editor writes into a row of the model, so it is closed first. The model is
            // the grid's editor factory as well, and both links are cut before the models, members
            // of this dialog, are destroyed.
            if (grid->editor()) grid->closeEditor(false);
            grid->setEditorFactory(nullptr);
            grid->detachModel();
        }
}

gui::wx::ModelGridAuto* AuditNodeConfigDialog::makeJunctionGroup(wxWindow* parent, wxSizer* sizer,
                                                          const wxString& text, bool inputs) {
    caption(parent, sizer, text);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // One model per list serves its grid twice, as the source of the rows and as the maker of
    // their editors.
    AuditJunctionConfigModel& model = inputs ? m_inputs : m_outputs;
    auto* grid = new gui::wx::ModelGridAuto(parent);
    grid->SetName(inputs ? wxString("inputs") : wxString("outputs"));
    grid->setModel(&model);
    grid->setEditorFactory(&model);
    grid->SetMinSize(FromDIP(wxSize(230, 80)));
    // A side picked in a cell arrives here through the row's change notice, so the radio buttons
    // follow the lists.
    model.dataChanged->connect([this](const ModelSelection&, const Model*) { updateLayoutChoice(); }, this);
    row->Add(grid, 1, wxEXPAND);
    // Without this flag only the buttons are missing. The cell editors are still installed, and
    // apply then writes names and sides to the existing junctions.
    if (m_flags & EditJunctions) {
        auto* column = new wxBoxSizer(wxVERTICAL);
        wxButton* add = iconButton(parent, "plus.png", inputs ? wx(tr("Add an input")) : wx(tr("Add an output")));
        wxButton* remove = iconButton(parent, "delete.png", wx(tr("Delete the selected row")));
        wxButton* up = iconButton(parent, "arrow-up.png", wx(tr("Move the selected row up")));
        wxButton* down = iconButton(parent, "arrow-down.png", wx(tr("Move the selected row down")));
        add->Bind(wxEVT_BUTTON, [this, inputs](wxCommandEvent&) { inputs ? addInput() : addOutput(); });
        remove->Bind(wxEVT_BUTTON, [this, inputs](wxCommandEvent&) { deleteRow(inputs); });
        up->Bind(wxEVT_BUTTON, [this, inputs](wxCommandEvent&) { moveRow(inputs, -1); });
        down->Bind(wxEVT_BUTTON, [this, inputs](wxCommandEvent&) { moveRow(inputs, 1); });
        for (wxButton* button : {add, remove, up, down}) column->Add(button, 0, wxBOTTOM, 2);
        row->Add(column, 0, wxLEFT, 4);
    }
    sizer->Add(row, 1, wxEXPAND | wxLEFT | wxRIGHT, 6);
    return grid;
}

// Called before the rows are read or changed, because an open editor is tied to the address of one
// row.
void AuditNodeConfigDialog::closeEditors() {
    for (gui::wx::ModelGridAuto* grid : {m_inputGrid, m_outputGrid})
        if (grid && grid->editor()) grid->closeEditor(true);
}

// The lists are changed in place and tell nobody, so code that changes them calls this afterwards
// to bring the grids and the radio buttons up to date.
void AuditNodeConfigDialog::rowsChanged() {
    // An open editor belongs to a row that may have moved or gone.
    for (gui::wx::ModelGridAuto* grid : {m_inputGrid, m_outputGrid})
        if (grid && grid->editor()) grid->closeEditor(false);
    m_inputs.notifyAllChanged();
    m_outputs.notifyAllChanged();
    updateLayoutChoice();
}

void AuditNodeConfigDialog::updateLayoutChoice() {
    // Change notices may come before the radio buttons have been made. Later on, SetValue sends no
    // button event, so following the rows here does not start applyHorizontal or applyVertical.
    if (!m_horizontal) return;
    switch (auditJunctionLayout(m_inputs.items, m_outputs.items)) {
        case AuditJunctionLayout::Horizontal: m_horizontal->SetValue(true); break;
        case AuditJunctionLayout::Vertical: m_vertical->SetValue(true); break;
        case AuditJunctionLayout::User: m_user->SetValue(true); break;
    }
}

AuditJunctionLayout AuditNodeConfigDialog::layoutChoice() const {
    if (m_horizontal->GetValue()) return AuditJunctionLayout::Horizontal;
    if (m_vertical->GetValue()) return AuditJunctionLayout::Vertical;
    // The three buttons form one group, so if neither of the others is set, User is what remains.
    return AuditJunctionLayout::User;
}

// Clears the rows first, so loading again replaces them. Without a node the lists end up empty,
// and the name and font scale stay as they are.
void AuditNodeConfigDialog::loadFromNode() {
    inputs().clear();
    outputs().clear();
    if (m_node) {
        setNameText(m_node->name());
        setFontScale(m_node->fontScale);
        // Each row keeps the address of its junction, by which apply finds it again. Any direction
        // other than Output lands among the inputs.
        for (const std::unique_ptr<AuditJunction>& j : m_node->junctions())
            (j->direction == AuditJunction::Output ? outputs() : inputs()).emplace_back(j.get());
    }
    rowsChanged();
}

void AuditNodeConfigDialog::apply() {
    if (!m_node) return;
    closeEditors();
    // Closing an editor can run other handlers, and nodeDestroyed may have cleared the pointer by
    // then, so it is tested again.
    if (!m_node) return;
    applyAuditJunctionRows(*m_node, inputs(), outputs(), (m_flags & EditJunctions) != 0);
    // The name is not written here; the derived dialogs decide what their name field means to the
    // node.
    m_node->fontScale = fontScale();
    m_node->invalidate();
}

// The pointer is cleared first, so an apply that still follows returns at once. The rows go too,
// as they hold addresses of junctions that belong to the node.
void AuditNodeConfigDialog::nodeDestroyed() {
    m_node = nullptr;
    inputs().clear();
    outputs().clear();
    rowsChanged();
    endDialog(wxID_CANCEL);
}

String AuditNodeConfigDialog::nameText() const { return fromWx(m_name->GetValue()); }
// ChangeValue, unlike SetValue, sends no text event, so filling the field from code does not look
// like typing.
void AuditNodeConfigDialog::setNameText(const String& text) { m_name->ChangeValue(wx(text)); }
double AuditNodeConfigDialog::fontScale() const { return m_fontScale->GetValue(); }
void AuditNodeConfigDialog::setFontScale(double scale) { m_fontScale->SetValue(scale); }

void AuditNodeConfigDialog::setJumpTarget(AuditGraph* graph) {
    m_target = graph;
    const String text = graph ? graph->name() : tr("<none>");
    if (m_targetLabel) m_targetLabel->SetLabel(wx(text));
    setNameText(text);
}

void AuditNodeConfigDialog::fillJumpTargetMenu(wxMenu& menu) {
    auto item = [this, &menu](wxMenu& into, const String& text, AuditGraph* graph, const char* icon) {
        wxMenuItem* entry = into.Append(wxID_ANY, wx(text));
        entry->SetBitmap(gui::wx::findPngSilently(String(icon)).bundle());
        GuardedPtr<AuditGraph> target(graph);
        menu.Bind(wxEVT_MENU, [this, target](wxCommandEvent&) { setJumpTarget(target.get()); }, entry->GetId());
    };
    item(menu, tr("<none>"), nullptr, "cross.png");
    AuditGraph* own = m_node ? m_node->graph() : nullptr;
    AuditGraph* root = m_treeRoot ? m_treeRoot.get() : own ? own->root() : nullptr;
    if (!root) return;
    item(menu, root->name(), root, "audit-go.png");
    menu.AppendSeparator();
    addJumpTargetItems(menu, *root);
}

// Lists the graph's modules, calling itself for those that contain modules in turn. If A holds B
// and B holds no module, A becomes a submenu with A itself, a separator and B, while B is a plain
// entry.
void AuditNodeConfigDialog::addJumpTargetItems(wxMenu& menu, AuditGraph& graph) {
    std::vector<AuditNode*> modules;
    for (const std::unique_ptr<AuditNode>& node : graph.nodes())
        if (node->subGraph()) modules.push_back(node.get());
    // Sorts a separate list of pointers by name, ignoring case, so the order of the nodes in the
    // graph is untouched.
    std::sort(modules.begin(), modules.end(), [](AuditNode* a, AuditNode* b) {
        return wx(a->name()).CmpNoCase(wx(b->name())) < 0;
    });
    for (AuditNode* module : modules) {
        AuditGraph* sub = module->subGraph();
        const bool nested = std::any_of(sub->nodes().begin(), sub->nodes().end(),
                                        [](const std::unique_ptr<AuditNode>& n) { return n->subGraph() != nullptr; });
        GuardedPtr<AuditGraph> target(sub);
        if (nested) {
            auto* submenu = new wxMenu;
            // The title of a submenu only opens it, so the module needs an entry of its own inside
            // to be chosen.
            wxMenuItem* self = submenu->Append(wxID_ANY, wx(sub->name()));
            self->SetBitmap(gui::wx::findPngSilently(String("audit-go.png")).bundle());
            submenu->Bind(wxEVT_MENU, [this, target](wxCommandEvent&) { setJumpTarget(target.get()); },
                          self->GetId());
            submenu->AppendSeparator();
            addJumpTargetItems(*submenu, *sub);
            // The parent menu takes over the submenu here and deletes it along with itself, so
            // nothing else may free it.
            wxMenuItem* entry = menu.AppendSubMenu(submenu, wx(sub->name()));
            entry->SetBitmap(gui::wx::findPngSilently(String("audit.png")).bundle());
        } else {
            wxMenuItem* entry = menu.Append(wxID_ANY, wx(sub->name()));
            entry->SetBitmap(gui::wx::findPngSilently(String("audit-go.png")).bundle());
            menu.Bind(wxEVT_MENU, [this, target](wxCommandEvent&) { setJumpTarget(target.get()); },
                      entry->GetId());
        }
    }
}

void AuditNodeConfigDialog::showJumpTargetMenu() {
    wxMenu menu;
    fillJumpTargetMenu(menu);
    const wxRect button = m_targetButton->GetRect();
    // PopupMenu returns only after the menu has closed, so a local menu lives long enough. It
    // opens on the button's last pixel row: a button at y 200 with height 24 gives 223.
    PopupMenu(&menu, button.x, button.y + button.height - 1);
}

// Draws a throwaway graph holding one sample operator with the ordinary graph painter, so the
// picture follows the look of real nodes. The graph ends with the call and only the bitmap is
// returned.
wxBitmap AuditNodeConfigDialog::renderPreview(AuditJunctionLayout layout, double zoom) {
    // The picture is 54 pixels wide and high at zoom 1 and 81 at 1.5, but at least 16.
    const int side = std::max(16, int(54 * zoom));
    wxImage image(side, side);
    AuditGraph graph;
    graph.setZoom(zoom);
    // addNode hands back the node just passed in, so the cast to its concrete type holds.
    auto& sample = static_cast<AuditNodeOperator&>(graph.addNode(std::make_unique<AuditNodeOperator>()));
    const int inputSide = layout == AuditJunctionLayout::Vertical ? AuditJunction::Top : AuditJunction::Left;
    const int outputSide = layout == AuditJunctionLayout::Vertical ? AuditJunction::Bottom : AuditJunction::Right;
    // The User picture shows a text and no junctions, since that layout has no fixed sides. The
    // other two get two inputs and one output.
    if (layout == AuditJunctionLayout::User) {
        sample.setText(tr("User"));
    } else {
        for (int i = 0; i < 2; ++i) sample.addJunction(AuditJunction::Input, String()).side = inputSide;
        sample.addJunction(AuditJunction::Output, String()).side = outputSide;
    }
    const wxColour back = gui::wx::themeColour(15);
    AuditPainter painter(image, graph.style, auditUserColours(), gui::wx::themeColour(13),
                         wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT), int(zoom * 100));
    // Leaves room around the node for its pins. A pin radius of 3.2 gives a margin of 4 + 1 = 5,
    // so a picture of 54 pixels leaves 44 for the node.
    const int margin = int(std::ceil(painter.style().pinRadius)) + 1;
    sample.setPositionPx(margin, margin);
    sample.setSizePx(side - 2 * margin, side - 2 * margin);
    painter.clear(back);
    drawAuditGraph(graph, painter);
    return wxBitmap(image, 24);
}

// Refuses an empty name and a full list and reports it with false. A new row takes the side of the
// last one, so adding to inputs that all sit on top keeps them there; the first input goes to the
// left.
bool AuditNodeConfigDialog::addInputRow(const String& name) {
    if (name.empty() || inputs().size() >= kMaxRows) return false;
    closeEditors();
    const AuditJunction::Side side = inputs().empty() ? AuditJunction::Left : inputs().back().side;
    inputs().emplace_back(name, side);
    rowsChanged();
    return true;
}

// Works like addInputRow, but the first output goes to the right.
bool AuditNodeConfigDialog::addOutputRow(const String& name) {
    if (name.empty() || outputs().size() >= kMaxRows) return false;
    closeEditors();
    const AuditJunction::Side side = outputs().empty() ? AuditJunction::Right : outputs().back().side;
    outputs().emplace_back(name, side);
    rowsChanged();
    return true;
}

void AuditNodeConfigDialog::addInput() {
    // Tested before asking, so the user is not prompted for a row that cannot be added.
    // addInputRow tests again for callers that come to it directly.
    if (inputs().size() >= kMaxRows) return;
    closeEditors();
    // A cancelled prompt returns an empty text, which addInputRow then refuses, so no separate
    // test for cancelling is needed.
    const wxString answer = wxGetTextFromUser(wx(tr("Enter a name for the input")), wx(tr("Add Input")),
                                              wx(auditProposedInputName(inputs())), this);
    addInputRow(fromWx(answer));
}

void AuditNodeConfigDialog::addOutput() {
    // As with the inputs, a full list ends here before any prompt.
    if (outputs().size() >= kMaxRows) return;
    closeEditors();
    const wxString answer = wxGetTextFromUser(wx(tr("Enter a name for the output")), wx(tr("Add Output")),
                                              wx(auditProposedOutputName(outputs())), this);
    addOutputRow(fromWx(answer));
}

void AuditNodeConfigDialog::deleteRow(bool inputs) {
    gui::wx::ModelGridAuto* grid = inputs ? m_inputGrid : m_outputGrid;
    // The parameter hides the method of the same name, hence the explicit this.
    AuditJunctionItems& rows = inputs ? this->inputs() : outputs();
    closeEditors();
    const int row = grid->currentRow();
    if (row < 0 || row >= int(rows.size())) return;
    // Only the row goes now. The junction and its edges stay in the node until apply finds no row
    // for them.
    rows.erase(rows.begin() + row);
    rowsChanged();
}

void AuditNodeConfigDialog::moveRow(bool inputs, int delta) {
    gui::wx::ModelGridAuto* grid = inputs ? m_inputGrid : m_outputGrid;
    AuditJunctionItems& rows = inputs ? this->inputs() : outputs();
    closeEditors();
    const int row = grid->currentRow(), to = row + delta;
    // Covers a missing selection and both ends of the list: moving row 0 up gives -1, and moving
    // row 2 of three down gives 3, so neither does anything.
    if (row < 0 || to < 0 || row >= int(rows.size()) || to >= int(rows.size())) return;
    std::swap(rows[size_t(row)], rows[size_t(to)]);
    rowsChanged();
    // Keeps the moved row selected, so pressing the button again moves the same row further. It
    // comes after rowsChanged, once the grid has been told of the new order.
    grid->setSelection(ModelSelection(ModelIndex(to, 0)));
}

// Overwrites every side, including those picked by hand in the lists. The radio button follows
// through rowsChanged, so the preview button and the radio button can share this method.
void AuditNodeConfigDialog::applyHorizontal() {
    closeEditors();
    for (AuditJunctionConfigItem& row : inputs()) row.setSide(AuditJunction::Left);
    for (AuditJunctionConfigItem& row : outputs()) row.setSide(AuditJunction::Right);
    rowsChanged();
}

void AuditNodeConfigDialog::applyVertical() {
    closeEditors();
    for (AuditJunctionConfigItem& row : inputs()) row.setSide(AuditJunction::Top);
    for (AuditJunctionConfigItem& row : outputs()) row.setSide(AuditJunction::Bottom);
    rowsChanged();
}

// ---- the kinds' dialogs --------------------------------------------------------------------------

AuditOperatorDialog::AuditOperatorDialog(wxWindow* parent, AuditNodeOperator* node, bool create)
    : AuditNodeConfigDialog(parent, node, create ? tr("Create Operator") : tr("Configure Operator"),
                            EditJunctions | EditName, create),
      m_operator(node) {
    // A new operator starts with two inputs and one output. These rows point to no junction, so
    // apply creates all three.
    if (create) {
        inputs() = {AuditJunctionConfigItem(String(L"a"), AuditJunction::Left),
                    AuditJunctionConfigItem(String(L"b"), AuditJunction::Left)};
        outputs() = {AuditJunctionConfigItem(String(L"out"), AuditJunction::Right)};
        rowsChanged();
    } else {
        loadFromNode();
    }
}

void AuditOperatorDialog::apply() {
    // m_operator is a plain pointer to the same node and is not cleared when the node goes. Only
    // node() tells whether it may still be used.
    if (!node()) return;
    AuditNodeConfigDialog::apply();
    m_operator->setText(nameText());
}

AuditSubmoduleDialog::AuditSubmoduleDialog(wxWindow* parent, AuditNodeSubmodule* node, bool create)
    : AuditNodeConfigDialog(parent, node, create ? tr("Create Submodule") : tr("Configure Submodule"),
                            EditJunctions | EditName, create),
      m_submodule(node) {
    // A new submodule starts with one output and no inputs; its node is not read for the rows.
    if (create) {
        outputs() = {AuditJunctionConfigItem(String(L"out"), AuditJunction::Right)};
        rowsChanged();
    } else {
        loadFromNode();
    }
}

void AuditSubmoduleDialog::apply() {
    // As in the operator's dialog, node() guards m_submodule, which would otherwise be used after
    // the node is gone.
    if (!node()) return;
    AuditNodeConfigDialog::apply();
    m_submodule->setName(nameText());
}

AuditJumpModuleDialog::AuditJumpModuleDialog(wxWindow* parent, AuditNodeJumpModule* node, bool create)
    : AuditNodeConfigDialog(parent, node, create ? tr("Create Jump Module") : tr("Configure Jump Module"),
                            EditJunctions | ChooseJumpTarget, create),
      m_jump(node) {
    if (create)
        rowsChanged();
    else
        loadFromNode();
    setJumpTarget(node ? node->jumpTarget() : nullptr);
}

void AuditJumpModuleDialog::apply() {
    if (!node()) return;
    AuditNodeConfigDialog::apply();
    // Passes on the target alone. The name field is read-only in this dialog and only mirrors the
    // target, so its text is not written to the node.
    m_jump->setTarget(jumpTarget());
}

}  // namespace vorn
