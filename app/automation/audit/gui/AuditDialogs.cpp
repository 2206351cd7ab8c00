#include "app/automation/audit/gui/AuditDialogs.h"

#include "app/automation/audit/gui/AuditNodes.h"
#include "app/automation/audit/gui/AuditPainter.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/grid.h>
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

const wchar_t* const kSideNames[] = {L"Left", L"Right", L"Top", L"Bottom"};

wxString sideLabel(int side) { return side >= 0 && side < 4 ? wxString(tr(kSideNames[side]).ToStdWstring()) : wxString(); }

int sideFromLabel(const wxString& label) {
    for (int side = 0; side < 4; ++side)
        if (label == sideLabel(side)) return side;
    return AuditJunction::Left;
}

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

}  // namespace

String auditProposedInputName(const std::vector<AuditJunctionRow>& inputs) {
    std::set<wchar_t> candidates;
    for (wchar_t c = 97; c <= 160; ++c) candidates.insert(c);
    for (const AuditJunctionRow& row : inputs) {
        const std::wstring& name = row.name.ToStdWstring();
        if (name.size() == 1) candidates.erase(name[0]);
    }
    return candidates.empty() ? String() : String(std::wstring(1, *candidates.begin()));
}

String auditProposedOutputName(const std::vector<AuditJunctionRow>& outputs) {
    std::set<std::wstring> candidates{L"out"};
    for (int i = 2; i <= 65; ++i) candidates.insert(L"out" + std::to_wstring(i));
    for (const AuditJunctionRow& row : outputs) candidates.erase(row.name.ToStdWstring());
    return candidates.empty() ? String() : String(*candidates.begin());
}

AuditJunctionLayout auditJunctionLayout(const std::vector<AuditJunctionRow>& inputs,
                                        const std::vector<AuditJunctionRow>& outputs) {
    auto any = [](const std::vector<AuditJunctionRow>& rows, int side) {
        return std::any_of(rows.begin(), rows.end(), [side](const AuditJunctionRow& r) { return r.side == side; });
    };
    if (any(inputs, AuditJunction::Right) || any(inputs, AuditJunction::Bottom) || any(outputs, AuditJunction::Left) ||
        any(outputs, AuditJunction::Top))
        return AuditJunctionLayout::User;
    const bool vertical = any(inputs, AuditJunction::Top) || any(outputs, AuditJunction::Bottom);
    const bool horizontal = any(inputs, AuditJunction::Left) || any(outputs, AuditJunction::Right);
    if (vertical && horizontal) return AuditJunctionLayout::User;
    return vertical ? AuditJunctionLayout::Vertical : AuditJunctionLayout::Horizontal;
}

void applyAuditJunctionRows(AuditNode& node, const std::vector<AuditJunctionRow>& inputs,
                            const std::vector<AuditJunctionRow>& outputs, bool listsEditable) {
    auto& list = node.junctions();
    auto owns = [&list](const AuditJunction* j) {
        return std::any_of(list.begin(), list.end(), [j](const auto& own) { return own.get() == j; });
    };
    if (!listsEditable) {
        for (const auto* rows : {&inputs, &outputs})
            for (const AuditJunctionRow& row : *rows)
                if (row.junction && owns(row.junction)) {
                    row.junction->name = row.name;
                    row.junction->side = row.side;
                }
        node.invalidate();
        return;
    }
    std::vector<std::unique_ptr<AuditJunction>> kept;
    auto take = [&](const AuditJunctionRow& row, int direction) {
        if (row.junction) {
            const auto it = std::find_if(list.begin(), list.end(),
                                         [&row](const auto& own) { return own.get() == row.junction; });
            if (it != list.end() && (*it)->direction == direction) {
                (*it)->name = row.name;
                (*it)->side = row.side;
                kept.push_back(std::move(*it));
                list.erase(it);
                return;
            }
        }
        auto junction = std::make_unique<AuditJunction>(node, direction, row.name);
        junction->side = row.side;
        kept.push_back(std::move(junction));
    };
    for (const AuditJunctionRow& row : inputs) take(row, AuditJunction::Input);
    for (const AuditJunctionRow& row : outputs) take(row, AuditJunction::Output);
    // What is left had its row deleted: it goes with its edges.
    if (AuditGraph* graph = node.graph())
        for (const auto& gone : list) {
            const std::vector<AuditEdge*> attached = gone->edges();
            for (AuditEdge* edge : attached) graph->removeEdge(edge);
        }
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
    if (node) node->destroyed.connect([this](AuditNode*) { nodeDestroyed(); }, this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    caption(this, sizer, wx(tr("Name")));
    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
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
    m_fontScale = new wxSpinCtrlDouble(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                       0.1, 50.0, 1.0, 0.1);
    m_fontScale->SetToolTip(wx(tr("How large the node's texts are drawn")));
    fontRow->Add(m_fontScale, 0);
    sizer->Add(fontRow, 0, wxALL, 6);

    caption(this, sizer, wx(tr("Layout")));
    auto* layoutRow = new wxBoxSizer(wxHORIZONTAL);
    m_horizontal = new wxRadioButton(this, wxID_ANY, wx(tr("Horizontal")), wxDefaultPosition, wxDefaultSize,
                                     wxRB_GROUP);
    m_vertical = new wxRadioButton(this, wxID_ANY, wx(tr("Vertical")));
    m_user = new wxRadioButton(this, wxID_ANY, wx(tr("User")));
    m_horizontal->SetToolTip(wx(tr("Inputs on the left, outputs on the right")));
    m_vertical->SetToolTip(wx(tr("Inputs on top, outputs at the bottom")));
    m_user->SetToolTip(wx(tr("Sides as set in the lists")));
    const double zoom = gui::wx::dpiScalePercent(this) / 100.0;
    wxRadioButton* radios[3] = {m_horizontal, m_vertical, m_user};
    const wxString previewTips[3] = {wx(tr("Put the inputs on the left and the outputs on the right")),
                                     wx(tr("Put the inputs on top and the outputs at the bottom")),
                                     wx(tr("The sides as set in the lists"))};
    for (int i = 0; i < 3; ++i) {
        auto* column = new wxBoxSizer(wxVERTICAL);
        radios[i]->Enable((flags & EditJunctions) != 0);
        column->Add(radios[i], 0, wxBOTTOM, 2);
        m_previews[i] = new wxButton(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        m_previews[i]->SetBitmap(renderPreview(AuditJunctionLayout(i), zoom));
        m_previews[i]->SetToolTip(previewTips[i]);
        m_previews[i]->Enable((flags & EditJunctions) != 0);
        column->Add(m_previews[i], 0);
        layoutRow->Add(column, 0, wxRIGHT, 8);
    }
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

AuditNodeConfigDialog::~AuditNodeConfigDialog() = default;

wxGrid* AuditNodeConfigDialog::makeJunctionGroup(wxWindow* parent, wxSizer* sizer, const wxString& text,
                                                 bool inputs) {
    caption(parent, sizer, text);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* grid = new wxGrid(parent, wxID_ANY);
    grid->CreateGrid(0, 2);
    grid->SetColLabelValue(0, wx(tr("Name")));
    grid->SetColLabelValue(1, wx(tr("Side")));
    grid->SetRowLabelSize(0);
    grid->SetColSize(0, FromDIP(140));
    grid->SetColSize(1, FromDIP(90));
    grid->EnableEditing(true);
    grid->Bind(wxEVT_GRID_CELL_CHANGED, [this, inputs](wxGridEvent&) {
        readGrid(inputs ? m_inputGrid : m_outputGrid, inputs ? m_inputs : m_outputs);
        updateLayoutChoice();
    });
    row->Add(grid, 1, wxEXPAND);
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

void AuditNodeConfigDialog::fillGrid(wxGrid* grid, const std::vector<AuditJunctionRow>& rows) {
    if (grid->GetNumberRows() > 0) grid->DeleteRows(0, grid->GetNumberRows());
    grid->AppendRows(int(rows.size()));
    wxArrayString sides;
    for (int side = 0; side < 4; ++side) sides.Add(sideLabel(side));
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = int(i);
        grid->SetCellValue(r, 0, wx(rows[i].name));
        grid->SetCellValue(r, 1, sideLabel(rows[i].side));
        grid->SetCellEditor(r, 1, new wxGridCellChoiceEditor(sides));
    }
}

void AuditNodeConfigDialog::readGrid(wxGrid* grid, std::vector<AuditJunctionRow>& rows) {
    for (size_t i = 0; i < rows.size() && int(i) < grid->GetNumberRows(); ++i) {
        rows[i].name = fromWx(grid->GetCellValue(int(i), 0));
        rows[i].side = sideFromLabel(grid->GetCellValue(int(i), 1));
    }
}

void AuditNodeConfigDialog::rowsChanged() {
    fillGrid(m_inputGrid, m_inputs);
    fillGrid(m_outputGrid, m_outputs);
    updateLayoutChoice();
}

void AuditNodeConfigDialog::updateLayoutChoice() {
    switch (auditJunctionLayout(m_inputs, m_outputs)) {
        case AuditJunctionLayout::Horizontal: m_horizontal->SetValue(true); break;
        case AuditJunctionLayout::Vertical: m_vertical->SetValue(true); break;
        case AuditJunctionLayout::User: m_user->SetValue(true); break;
    }
}

AuditJunctionLayout AuditNodeConfigDialog::layoutChoice() const {
    if (m_horizontal->GetValue()) return AuditJunctionLayout::Horizontal;
    if (m_vertical->GetValue()) return AuditJunctionLayout::Vertical;
    return AuditJunctionLayout::User;
}

void AuditNodeConfigDialog::loadFromNode() {
    m_inputs.clear();
    m_outputs.clear();
    if (m_node) {
        setNameText(m_node->name());
        setFontScale(m_node->fontScale);
        for (const std::unique_ptr<AuditJunction>& j : m_node->junctions())
            (j->direction == AuditJunction::Output ? m_outputs : m_inputs)
                .push_back({j->name, j->side, j.get()});
    }
    rowsChanged();
}

void AuditNodeConfigDialog::apply() {
    if (!m_node) return;
    readGrid(m_inputGrid, m_inputs);
    readGrid(m_outputGrid, m_outputs);
    applyAuditJunctionRows(*m_node, m_inputs, m_outputs, (m_flags & EditJunctions) != 0);
    m_node->fontScale = fontScale();
    m_node->invalidate();
}

void AuditNodeConfigDialog::nodeDestroyed() {
    m_node = nullptr;
    m_inputs.clear();
    m_outputs.clear();
    rowsChanged();
    endDialog(wxID_CANCEL);
}

String AuditNodeConfigDialog::nameText() const { return fromWx(m_name->GetValue()); }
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

void AuditNodeConfigDialog::addJumpTargetItems(wxMenu& menu, AuditGraph& graph) {
    std::vector<AuditNode*> modules;
    for (const std::unique_ptr<AuditNode>& node : graph.nodes())
        if (node->subGraph()) modules.push_back(node.get());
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
            wxMenuItem* self = submenu->Append(wxID_ANY, wx(sub->name()));
            self->SetBitmap(gui::wx::findPngSilently(String("audit-go.png")).bundle());
            submenu->Bind(wxEVT_MENU, [this, target](wxCommandEvent&) { setJumpTarget(target.get()); },
                          self->GetId());
            submenu->AppendSeparator();
            addJumpTargetItems(*submenu, *sub);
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
    PopupMenu(&menu, button.x, button.y + button.height - 1);
}

wxBitmap AuditNodeConfigDialog::renderPreview(AuditJunctionLayout layout, double zoom) {
    const int side = std::max(16, int(54 * zoom));
    wxImage image(side, side);
    AuditGraph graph;
    graph.setZoom(zoom);
    auto& sample = static_cast<AuditNodeOperator&>(graph.addNode(std::make_unique<AuditNodeOperator>()));
    const int inputSide = layout == AuditJunctionLayout::Vertical ? AuditJunction::Top : AuditJunction::Left;
    const int outputSide = layout == AuditJunctionLayout::Vertical ? AuditJunction::Bottom : AuditJunction::Right;
    if (layout == AuditJunctionLayout::User) {
        sample.setText(tr("User"));
    } else {
        for (int i = 0; i < 2; ++i) sample.addJunction(AuditJunction::Input, String()).side = inputSide;
        sample.addJunction(AuditJunction::Output, String()).side = outputSide;
    }
    const wxColour back = gui::wx::themeColour(15);
    AuditPainter painter(image, graph.style, auditUserColours(), gui::wx::themeColour(13),
                         wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT), int(zoom * 100));
    const int margin = int(std::ceil(painter.style().pinRadius)) + 1;
    sample.setPositionPx(margin, margin);
    sample.setSizePx(side - 2 * margin, side - 2 * margin);
    painter.clear(back);
    drawAuditGraph(graph, painter);
    return wxBitmap(image, 24);
}

bool AuditNodeConfigDialog::addInputRow(const String& name) {
    if (name.empty() || m_inputs.size() >= kMaxRows) return false;
    readGrid(m_inputGrid, m_inputs);
    m_inputs.push_back({name, m_inputs.empty() ? int(AuditJunction::Left) : m_inputs.back().side, nullptr});
    rowsChanged();
    return true;
}

bool AuditNodeConfigDialog::addOutputRow(const String& name) {
    if (name.empty() || m_outputs.size() >= kMaxRows) return false;
    readGrid(m_outputGrid, m_outputs);
    m_outputs.push_back({name, m_outputs.empty() ? int(AuditJunction::Right) : m_outputs.back().side, nullptr});
    rowsChanged();
    return true;
}

void AuditNodeConfigDialog::addInput() {
    if (m_inputs.size() >= kMaxRows) return;
    readGrid(m_inputGrid, m_inputs);
    const wxString answer = wxGetTextFromUser(wx(tr("Enter a name for the input")), wx(tr("Add Input")),
                                              wx(auditProposedInputName(m_inputs)), this);
    addInputRow(fromWx(answer));
}

void AuditNodeConfigDialog::addOutput() {
    if (m_outputs.size() >= kMaxRows) return;
    readGrid(m_outputGrid, m_outputs);
    const wxString answer = wxGetTextFromUser(wx(tr("Enter a name for the output")), wx(tr("Add Output")),
                                              wx(auditProposedOutputName(m_outputs)), this);
    addOutputRow(fromWx(answer));
}

void AuditNodeConfigDialog::deleteRow(bool inputs) {
    wxGrid* grid = inputs ? m_inputGrid : m_outputGrid;
    std::vector<AuditJunctionRow>& rows = inputs ? m_inputs : m_outputs;
    readGrid(grid, rows);
    const int row = grid->GetGridCursorRow();
    if (row < 0 || row >= int(rows.size())) return;
    rows.erase(rows.begin() + row);
    rowsChanged();
}

void AuditNodeConfigDialog::moveRow(bool inputs, int delta) {
    wxGrid* grid = inputs ? m_inputGrid : m_outputGrid;
    std::vector<AuditJunctionRow>& rows = inputs ? m_inputs : m_outputs;
    readGrid(grid, rows);
    const int row = grid->GetGridCursorRow(), to = row + delta;
    if (row < 0 || to < 0 || row >= int(rows.size()) || to >= int(rows.size())) return;
    std::swap(rows[size_t(row)], rows[size_t(to)]);
    rowsChanged();
    grid->SetGridCursor(to, grid->GetGridCursorCol() < 0 ? 0 : grid->GetGridCursorCol());
}

void AuditNodeConfigDialog::applyHorizontal() {
    readGrid(m_inputGrid, m_inputs);
    readGrid(m_outputGrid, m_outputs);
    for (AuditJunctionRow& row : m_inputs) row.side = AuditJunction::Left;
    for (AuditJunctionRow& row : m_outputs) row.side = AuditJunction::Right;
    rowsChanged();
}

void AuditNodeConfigDialog::applyVertical() {
    readGrid(m_inputGrid, m_inputs);
    readGrid(m_outputGrid, m_outputs);
    for (AuditJunctionRow& row : m_inputs) row.side = AuditJunction::Top;
    for (AuditJunctionRow& row : m_outputs) row.side = AuditJunction::Bottom;
    rowsChanged();
}

// ---- the kinds' dialogs --------------------------------------------------------------------------

AuditOperatorDialog::AuditOperatorDialog(wxWindow* parent, AuditNodeOperator* node, bool create)
    : AuditNodeConfigDialog(parent, node, create ? tr("Create Operator") : tr("Configure Operator"),
                            EditJunctions | EditName, create),
      m_operator(node) {
    if (create) {
        inputs() = {{String(L"a"), AuditJunction::Left, nullptr}, {String(L"b"), AuditJunction::Left, nullptr}};
        outputs() = {{String(L"out"), AuditJunction::Right, nullptr}};
        rowsChanged();
    } else {
        loadFromNode();
    }
}

void AuditOperatorDialog::apply() {
    if (!node()) return;
    AuditNodeConfigDialog::apply();
    m_operator->setText(nameText());
}

AuditSubmoduleDialog::AuditSubmoduleDialog(wxWindow* parent, AuditNodeSubmodule* node, bool create)
    : AuditNodeConfigDialog(parent, node, create ? tr("Create Submodule") : tr("Configure Submodule"),
                            EditJunctions | EditName, create),
      m_submodule(node) {
    if (create) {
        outputs() = {{String(L"out"), AuditJunction::Right, nullptr}};
        rowsChanged();
    } else {
        loadFromNode();
    }
}

void AuditSubmoduleDialog::apply() {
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
    m_jump->setTarget(jumpTarget());
}

}  // namespace vorn
