#pragma once
// The dialogs that create and configure operator, sub-module and jump
// nodes: the name or text, the jump target, the font scale, and the input
// and output junctions with their names and sides. The node changes only on
// OK or Apply. GUI thread only.

#include "app/automation/audit/AuditGraph.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/gui/shell/Dialog.h"

#include <vector>

class wxBitmap;
class wxButton;
class wxChoice;
class wxGrid;
class wxGridEvent;
class wxMenu;
class wxRadioButton;
class wxSpinCtrlDouble;
class wxStaticText;
class wxTextCtrl;

namespace vorn {

class AuditNodeOperator;
class AuditNodeSubmodule;
class AuditNodeJumpModule;

// One row of a junction list: read from a junction, or added in the dialog.
struct AuditJunctionRow {
    String name;
    int side = AuditJunction::Left;
    AuditJunction* junction = nullptr;
};

// The first of 'a' .. U+00A0 that no input is named, or empty.
String auditProposedInputName(const std::vector<AuditJunctionRow>& inputs);
// The first of "out", "out2" .. "out65" in text order that no output is
// named ("out10" before "out3"), or empty.
String auditProposedOutputName(const std::vector<AuditJunctionRow>& outputs);

enum class AuditJunctionLayout { Horizontal, Vertical, User };
// Horizontal: inputs left and outputs right; vertical: inputs on top and
// outputs below; anything else is the user's own.
AuditJunctionLayout auditJunctionLayout(const std::vector<AuditJunctionRow>& inputs,
                                        const std::vector<AuditJunctionRow>& outputs);

// Makes the node's junctions those of the rows, inputs first. Rows read from
// a junction keep it (and its edges); junctions without a row go with their
// edges. When the lists could not be edited only names and sides change.
void applyAuditJunctionRows(AuditNode& node, const std::vector<AuditJunctionRow>& inputs,
                            const std::vector<AuditJunctionRow>& outputs, bool listsEditable);

class AuditNodeConfigDialog : public gui::wx::Dialog {
public:
    enum Flags { EditJunctions = 1, EditName = 2, SelectObject = 4, ChooseJumpTarget = 8 };
    static constexpr size_t kMaxRows = size_t(AuditNode::kMaxInputs);

    // A create dialog is shown modally for a node not yet in a graph.
    AuditNodeConfigDialog(wxWindow* parent, AuditNode* node, const String& title, int flags, bool create);
    ~AuditNodeConfigDialog() override;

    AuditNode* node() const { return m_node; }
    bool createMode() const { return m_create; }
    int flags() const { return m_flags; }

    // The junction changes, then the font scale; then what the kind adds.
    virtual void apply();
    void loadFromNode();

    String nameText() const;
    void setNameText(const String& text);
    double fontScale() const;
    void setFontScale(double scale);

    AuditGraph* jumpTarget() const { return m_target.get(); }
    // The label and the name field show its name, or "<none>".
    void setJumpTarget(AuditGraph* graph);
    // "<none>", the root graph, then the tree's modules sorted by name.
    void fillJumpTargetMenu(wxMenu& menu);
    // The tree a node not yet added will join; by default its graph's.
    void setTreeRoot(AuditGraph* root) { m_treeRoot = root; }

    std::vector<AuditJunctionRow>& inputs() { return m_inputs; }
    std::vector<AuditJunctionRow>& outputs() { return m_outputs; }
    // Appends a row with the last row's side (left for inputs, right for
    // outputs when empty), at most kMaxRows; the grids follow.
    bool addInputRow(const String& name);
    bool addOutputRow(const String& name);
    // Asks for a name with the proposal as default.
    void addInput();
    void addOutput();
    void applyHorizontal();
    void applyVertical();
    AuditJunctionLayout layoutChoice() const;
    // A sample operator node laid out the way the choice names, 54 pixels
    // square at the zoom, on the dialog's background.
    static wxBitmap renderPreview(AuditJunctionLayout layout, double zoom);
    wxButton* previewButton(AuditJunctionLayout layout) const { return m_previews[int(layout)]; }
    // After the rows changed in code: grids and layout buttons follow.
    void rowsChanged();

    wxButton* applyButton() const { return m_apply; }
    wxGrid* inputGrid() const { return m_inputGrid; }
    wxGrid* outputGrid() const { return m_outputGrid; }
    wxTextCtrl* nameField() const { return m_name; }

    // With SelectObject: the button beside the name and the display row.
    wxButton* selectObjectButton() const { return m_select; }
    wxChoice* modeChoice() const { return m_modeChoice; }

protected:
    void nodeDestroyed();
    // The "Select Object" button; nothing by default.
    virtual void onSelectObject() {}
    wxStaticText* m_displayCaption = nullptr;

private:
    wxGrid* makeJunctionGroup(wxWindow* parent, wxSizer* sizer, const wxString& caption, bool inputs);
    void fillGrid(wxGrid* grid, const std::vector<AuditJunctionRow>& rows);
    void readGrid(wxGrid* grid, std::vector<AuditJunctionRow>& rows);
    void updateLayoutChoice();
    void moveRow(bool inputs, int delta);
    void deleteRow(bool inputs);
    void addJumpTargetItems(wxMenu& menu, AuditGraph& graph);
    void showJumpTargetMenu();

    AuditNode* m_node;
    int m_flags;
    bool m_create;
    GuardedPtr<AuditGraph> m_target;
    GuardedPtr<AuditGraph> m_treeRoot;
    std::vector<AuditJunctionRow> m_inputs, m_outputs;
    wxTextCtrl* m_name = nullptr;
    wxStaticText* m_targetLabel = nullptr;
    wxButton* m_targetButton = nullptr;
    wxSpinCtrlDouble* m_fontScale = nullptr;
    wxRadioButton* m_horizontal = nullptr;
    wxRadioButton* m_vertical = nullptr;
    wxRadioButton* m_user = nullptr;
    wxButton* m_previews[3] = {nullptr, nullptr, nullptr};
    wxGrid* m_inputGrid = nullptr;
    wxGrid* m_outputGrid = nullptr;
    wxButton* m_apply = nullptr;
    wxButton* m_select = nullptr;
    wxChoice* m_modeChoice = nullptr;
};

class AuditOperatorDialog : public AuditNodeConfigDialog {
public:
    AuditOperatorDialog(wxWindow* parent, AuditNodeOperator* node, bool create);
    // The junctions, then the operator's text from the name field.
    void apply() override;

private:
    AuditNodeOperator* m_operator;
};

class AuditSubmoduleDialog : public AuditNodeConfigDialog {
public:
    AuditSubmoduleDialog(wxWindow* parent, AuditNodeSubmodule* node, bool create);
    // The junctions, then the module's name (its graph's name with it).
    void apply() override;

private:
    AuditNodeSubmodule* m_submodule;
};

class AuditJumpModuleDialog : public AuditNodeConfigDialog {
public:
    AuditJumpModuleDialog(wxWindow* parent, AuditNodeJumpModule* node, bool create);
    // The junctions, then the chosen target (possibly none).
    void apply() override;

private:
    AuditNodeJumpModule* m_jump;
};

}  // namespace vorn
