#pragma once
// The messages of the A2L reader (errors and warnings, each with its file,
// line and column) in a dockable list, and the code viewer that activating
// one opens at the message's place. The viewer also shows definition
// source files for the descriptions panel. One panel per process, named
// "A2LMessagesPanel"; one viewer per file path.
//
// GUI thread only.

#include "app/gui/workspace/AppViewPanel.h"
#include "ecu/definition/a2l/A2lFile.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Model.h"
#include "framework/gui/shell/Dialog.h"

#include <vector>

namespace vorn {

namespace gui::wx {
class AbstractModelGrid;
class CodeEditor;
}  // namespace gui::wx

// The reader's messages in their order as a list model: columns "Message",
// "File", "Line" and "Column".
class A2LMessageModel : public Model {
public:
    A2LMessageModel() = default;
    explicit A2LMessageModel(std::vector<A2L::Message> messages) : m_messages(std::move(messages)) {}

    void setMessages(std::vector<A2L::Message> messages);
    const std::vector<A2L::Message>& messages() const { return m_messages; }
    // Null for a row outside the list.
    const A2L::Message* messageAt(int row) const;

    int rowCount(const ModelIndex& parent) const override;
    int columnCount(const ModelIndex& parent) const override { return parent.isInvalid() ? 4 : 0; }
    ModelIndex index(int row, int column, const ModelIndex& parent) const override;
    ModelIndex parent(const ModelIndex&) const override { return ModelIndex(); }
    Variant data(const ModelIndex& index, int role) const override;
    Variant headerData(const ModelIndex& index, int role) const override;
    uint32_t flags(const ModelIndex&) const override { return ItemSelectable | ItemEnabled; }

private:
    std::vector<A2L::Message> m_messages;
};

// The message list: a grid over the model, which it watches by guarded
// pointer.
class A2LMessagesUI {
public:
    explicit A2LMessagesUI(wxWindow* parent);
    void setModel(A2LMessageModel* model);
    A2LMessageModel* model() const { return m_model.get(); }
    gui::wx::AbstractModelGrid* grid() const { return m_grid; }

private:
    gui::wx::AbstractModelGrid* m_grid;
    GuardedPtr<A2LMessageModel> m_model;
};

class A2LMessagesPanel : public AppViewPanel {
public:
    explicit A2LMessagesPanel(wxWindow* parent);
    ~A2LMessagesPanel() override;

    static A2LMessagesPanel* instance();

    // Not owned; null empties the list.
    void setMessageModel(A2LMessageModel* model) { m_ui.setModel(model); }
    A2LMessagesUI& messages() { return m_ui; }
    // Opens the viewer at the message of the row; a row outside the model
    // is ignored.
    void activateRow(int row);

private:
    A2LMessagesUI m_ui;
};

// The read-only viewer of one file, with the text coloured as C code.
class A2LScriptDialog : public gui::wx::Dialog {
public:
    A2LScriptDialog(wxWindow* parent, const String& path);
    ~A2LScriptDialog() override;

    // The live viewer of the path, shown and raised, or a new one made,
    // shown and raised (deleted when closed).
    static A2LScriptDialog* open(wxWindow* parent, const String& path);
    // The live viewer of the path; null when none.
    static A2LScriptDialog* find(const String& path);

    // Zero-based line; then a zero-based column of the current line.
    void goToLine(int line);
    void goToColumn(int column);
    gui::wx::CodeEditor* editor() const { return m_editor; }
    const String& path() const { return m_path; }

private:
    void configureEditor();

    String m_path;
    gui::wx::CodeEditor* m_editor = nullptr;
};

}  // namespace vorn
