#pragma once
// The dialogs that create and configure operator, sub-module and jump
// nodes: the name or text, the jump target, the font scale, and the input
// and output junctions with their names and sides, edited in place in two
// model grids. The node changes only on OK or Apply. GUI thread only.

#include "app/base/audit/AuditGraph.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/String.h"
#include "framework/gui/shell/Dialog.h"

#include <deque>
#include <vector>

class wxBitmap;
class wxButton;
class wxChoice;
class wxMenu;
class wxRadioButton;
class wxSpinCtrlDouble;
class wxStaticText;
class wxTextCtrl;

namespace vorn {

namespace gui::wx {
class ModelGridAuto;
}

class AuditNodeOperator;
class AuditNodeSubmodule;
class AuditNodeJumpModule;

// One row of a junction list: a copy of a junction's name and side, or a
// row added in the dialog (no junction). The dialog's editors change the
// row only; the junction takes the row's name and side when the dialog
// applies.
class AuditJunctionConfigItem : public GuardedObject {
public:
    AuditJunctionConfigItem() = default;
    explicit AuditJunctionConfigItem(AuditJunction* junction);
    AuditJunctionConfigItem(const String& name, AuditJunction::Side side) : name(name), side(side) {}

    void setName(const String& text) { name = text; }
    void setSide(AuditJunction::Side value) { side = value; }

    String name;
    AuditJunction::Side side = AuditJunction::Left;
    AuditJunction* junction = nullptr;
};

// The translated name of a side; empty for a value outside 0 to 3.
String auditJunctionSideText(int side);

// "Name" (a text edit) and "Side" (a combo box of the four sides).
struct AuditJunctionConfigItemTraits : FieldTraits<AuditJunctionConfigItemTraits, AuditJunctionConfigItem> {
    AuditJunctionConfigItemTraits();
    String getDisplayText(const AuditJunctionConfigItem& item, int column) const;
};

using AuditJunctionConfigModel = DequeModel<AuditJunctionConfigItem, AuditJunctionConfigItemTraits>;
using AuditJunctionItems = std::deque<AuditJunctionConfigItem>;

// The first of 'a' .. U+00A0 that no input is named, or empty.
String auditProposedInputName(const AuditJunctionItems& inputs);
// The first of "out", "out2" .. "out65" in text order that no output is
// named ("out10" before "out3"), or empty.
String auditProposedOutputName(const AuditJunctionItems& outputs);

enum class AuditJunctionLayout { Horizontal, Vertical, User };
// Horizontal: inputs left and outputs right; vertical: inputs on top and
// outputs below; anything else is the user's own.
AuditJunctionLayout auditJunctionLayout(const AuditJunctionItems& inputs, const AuditJunctionItems& outputs);

// Makes the node's junctions those of the rows, inputs first. Rows read from
// a junction keep it (and its edges); junctions without a row go with their
// edges. When the lists could not be edited only names and sides change.
void applyAuditJunctionRows(AuditNode& node, const AuditJunctionItems& inputs, const AuditJunctionItems& outputs,
                            bool listsEditable);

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

    // The rows; after changing them in code, call rowsChanged.
    AuditJunctionItems& inputs() { return m_inputs.items; }
    AuditJunctionItems& outputs() { return m_outputs.items; }
    AuditJunctionConfigModel& inputModel() { return m_inputs; }
    AuditJunctionConfigModel& outputModel() { return m_outputs; }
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
    gui::wx::ModelGridAuto* inputGrid() const { return m_inputGrid; }
    gui::wx::ModelGridAuto* outputGrid() const { return m_outputGrid; }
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
    gui::wx::ModelGridAuto* makeJunctionGroup(wxWindow* parent, wxSizer* sizer, const wxString& caption,
                                              bool inputs);
    // Open cell editors end, keeping what they hold.
    void closeEditors();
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
    AuditJunctionConfigModel m_inputs, m_outputs;
    wxTextCtrl* m_name = nullptr;
    wxStaticText* m_targetLabel = nullptr;
    wxButton* m_targetButton = nullptr;
    wxSpinCtrlDouble* m_fontScale = nullptr;
    wxRadioButton* m_horizontal = nullptr;
    wxRadioButton* m_vertical = nullptr;
    wxRadioButton* m_user = nullptr;
    wxButton* m_previews[3] = {nullptr, nullptr, nullptr};
    gui::wx::ModelGridAuto* m_inputGrid = nullptr;
    gui::wx::ModelGridAuto* m_outputGrid = nullptr;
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
