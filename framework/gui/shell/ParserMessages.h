#pragma once
// What the definition parser said about a file, as a list: one row per error
// or warning (description with its icon, file, line). Activating a row opens
// the file at the message's line in the external code editor, or, where
// there is none, in a read-only script view, one per file. GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/Settings.h"
#include "framework/core/String.h"
#include "framework/gui/grids/GridCellRenderer.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/services/parsers/ErrorRecord.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class wxStyledTextCtrl;
class wxWindow;

namespace vorn::gui::wx {

class AbstractModelGrid;
class GenericModelEditor;

// One error or warning of the definition parser. Codes below 4000 are errors.
struct ParserMessage {
    int32_t code = 0;
    parsers::SourceLocation location;  // file name in UTF-8
    std::string text;                  // UTF-8

    ParserMessage() = default;
    ParserMessage(int32_t code, parsers::SourceLocation location, std::string text)
        : code(code), location(std::move(location)), text(std::move(text)) {}
    explicit ParserMessage(const parsers::ErrorRecord& record)
        : code(record.code), location(record.location), text(record.message) {}

    bool isError() const { return !parsers::isWarningCode(code); }
};

struct ParserMessageModelTraits : FieldTraits<ParserMessageModelTraits, ParserMessage> {
    // Column kinds, kept in each column's tag.
    enum Kind { descriptionColumn = 0, fileColumn = 1, lineColumn = 2 };

    ParserMessageModelTraits();

    // "<code name>: <text>".
    static String description(const ParserMessage& message);
    static const char* iconName(const ParserMessage& message) {
        return message.isError() ? "error.png" : "warning.png";
    }
    String getDisplayText(const ParserMessage& message, int column) const;
};

class ParserMessageModel : public DequeModel<ParserMessage, ParserMessageModelTraits> {
public:
    // Appends as the last row and announces it.
    void append(ParserMessage message);
    // Made on first request and kept.
    IGridCellRenderer* renderer();

private:
    RCPtr<IGridCellRenderer> m_renderer;
};

// The list part of the messages dialog.
class ParserMessagesUI {
public:
    ParserMessagesUI();
    ~ParserMessagesUI();
    ParserMessagesUI(const ParserMessagesUI&) = delete;
    ParserMessagesUI& operator=(const ParserMessagesUI&) = delete;

    // Makes the grid in parent; the returned sizer holds it.
    wxSizer* create(wxWindow* parent);
    void setModel(std::shared_ptr<ParserMessageModel> model);

    const std::shared_ptr<ParserMessageModel>& model() const { return m_model; }
    GenericModelEditor& editor() { return *m_editor; }

private:
    std::shared_ptr<ParserMessageModel> m_model;
    std::unique_ptr<GenericModelEditor> m_editor;
    GuardedPtr<AbstractModelGrid> m_grid;
};

class ParserMessagesDialog : public Dialog {
public:
    // Opens a file at a line and a column (counted from 1) in the external
    // code editor; false when there is no such editor.
    using ExternalOpener = std::function<bool(const String& file, int line, int column)>;

    // An empty title gives "Errors/Warnings".
    ParserMessagesDialog(wxWindow* parent, const wxString& title, std::shared_ptr<ParserMessageModel> model);
    ~ParserMessagesDialog() override;

    // Row of the model; rows outside it and files that are gone do nothing.
    void activateRow(int row);

    // The external editor in use; tests put a recorder in its place.
    static void setExternalOpener(ExternalOpener opener);

    ParserMessagesUI& ui() { return m_ui; }

private:
    ParserMessagesUI m_ui;
    SettingsProperties m_properties;
};

class ParserScriptDialog : public Dialog {
public:
    ParserScriptDialog(wxWindow* parent, const String& path);
    ~ParserScriptDialog() override;

    // The dialog of that path, shown and raised; made when there is none.
    static ParserScriptDialog* showScript(wxWindow* parent, const String& path);
    // The live dialog of the path, or null.
    static ParserScriptDialog* find(const String& path);

    // Caret to the start of the line (from 0), then to the column (from 0)
    // of the current line.
    void gotoLine(int line);
    void gotoColumn(int column);

    const String& path() const { return m_path; }
    wxStyledTextCtrl* textControl() const { return m_text; }

private:
    void setUpView();

    String m_path;
    wxStyledTextCtrl* m_text = nullptr;
    SettingsProperties m_properties;
};

}  // namespace vorn::gui::wx
