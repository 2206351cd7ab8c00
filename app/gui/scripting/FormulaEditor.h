#pragma once
// The editor of definition formulas (the language of enabling conditions
// and run-time functions, not JavaScript): a tool bar that inserts
// objects, functions, system constants and operators, the maths code field
// and a status list under it. It checks the text 500 ms after the first
// key of a burst and when the field loses the focus, marks errors in the
// field and puts tips on the functions and constants used. Errors never
// stop the text being applied. GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/Dialog.h"
#include "logdata/files/MathInfo.h"

#include <wx/timer.h>

#include <functional>
#include <memory>
#include <vector>

class Session;
class wxAuiToolBarEvent;
class wxButton;

namespace vorncom {
class MetaObject;
}

namespace vorn::gui::wx {
class Action;
class AuiToolBar;
class Icon;
class SplitterLayout;
class StandardItemGrid;
}  // namespace vorn::gui::wx

namespace yev {
class MathScriptPanel;
}

// The functions of the formula language, built once with their help texts
// translated and kept until exit.
yev::ConstMathFunctionModelPtr formulaFunctionModel();

// What the object picker's choice inserts: "option('name') ", "table(...) ",
// "map(...) " or "channel(...) " by the object's kind; empty for any other.
vorn::String formulaObjectReference(const vorncom::MetaObject* object);

class FormulaEditor : public vorn::gui::wx::Panel, public yev::MathInfoProvider {
public:
    static constexpr int kValidationTimerId = 6098;
    static constexpr int kValidationDelayMs = 500;

    explicit FormulaEditor(wxWindow* parent);
    ~FormulaEditor() override;

    // The session whose calibration the text compiles against and whose
    // definition gives the system constants; not owned, may be null.
    void setSession(Session* session);
    void setText(const vorn::String& text);
    vorn::String text() const;
    // True when the text has no error; false, changing nothing, without a
    // session or a calibration to compile against.
    bool validate();
    // Hands the text on through applied, errors or not; nothing while a
    // validation runs.
    void apply();

    void addOperatorAction(const vorn::String& symbol, const char* name);
    void addChannelsAction();
    void addConstantsAction();
    void addFunctionsAction();

    // What the tool bar's menus and picker insert, at the caret.
    void insertFunction(const yev::MathFunction& function);
    void insertConstant(const vorn::String& name);
    void insertObject(const vorncom::MetaObject* object);
    void insertOperator(const vorn::String& symbol);

    // ---- yev::MathInfoProvider ----
    yev::MathInfoPtr getMathInfo() override { return m_info; }
    void collectFiles(std::vector<yev::LogFile*>& files) override { files.clear(); }
    vorn::Signal<>& mathsChangedSignal() override { return m_infoChanged; }

    vorn::Signal<const vorn::String&> applied;

    // The parts, for the dialog and the tests.
    yev::MathScriptPanel* codeField() const { return m_code; }
    vorn::gui::wx::StandardItemGrid* statusList() const { return m_status; }
    vorn::gui::wx::AuiToolBar* toolBar() const { return m_toolBar; }
    const std::vector<std::unique_ptr<vorn::gui::wx::Action>>& actions() const { return m_actions; }
    wxTimer& validationTimer() { return m_timer; }
    bool hasErrors() const { return m_hasErrors; }
    int validationCount() const { return m_validations; }
    // The items of the function and constant menus, in order.
    std::vector<vorn::String> functionMenuLabels() const;
    std::vector<vorn::String> constantMenuLabels() const;

private:
    vorn::gui::wx::Action& newAction(const vorn::String& label, const vorn::String& help,
                                     const vorn::gui::wx::Icon& icon);
    void rebuildMathInfo();
    void runValidation();
    void onTextChanged();
    void showObjectPicker();
    void popUpMenu(const std::vector<vorn::String>& labels, wxAuiToolBarEvent* event,
                   const std::function<void(int)>& chosen);
    void appendStatus(const vorn::String& text, const char* icon);

    vorn::gui::wx::AuiToolBar* m_toolBar = nullptr;
    vorn::gui::wx::SplitterLayout* m_layout = nullptr;
    yev::MathScriptPanel* m_code = nullptr;
    vorn::gui::wx::StandardItemGrid* m_status = nullptr;
    yev::MathInfoPtr m_info;
    std::vector<std::unique_ptr<vorn::gui::wx::Action>> m_actions;
    vorn::GuardedPtr<Session> m_session;
    wxTimer m_timer;
    bool m_validating = false;
    bool m_hasErrors = false;
    int m_validations = 0;
    vorn::Signal<> m_infoChanged;
    std::vector<vorn::SignalConnection> m_connections;
};

class FormulaEditorDialog : public vorn::gui::wx::Dialog {
public:
    static constexpr int kApplyId = 5102;

    FormulaEditorDialog(wxWindow* parent, const vorn::String& title);
    ~FormulaEditorDialog() override;

    void setSession(Session* session) { m_editor->setSession(session); }
    FormulaEditor* editor() const { return m_editor; }
    wxButton* okButton() const { return m_ok; }
    wxButton* cancelButton() const { return m_cancel; }
    wxButton* applyButton() const { return m_apply; }

private:
    FormulaEditor* m_editor = nullptr;
    wxButton* m_ok = nullptr;
    wxButton* m_cancel = nullptr;
    wxButton* m_apply = nullptr;
};

// Edits the text in a modal formula editor dialog over the session: true
// with the last applied text (Apply or OK), false when nothing was applied.
bool editFormulaInDialog(wxWindow* parent, const vorn::String& title, Session* session, vorn::String& text);
