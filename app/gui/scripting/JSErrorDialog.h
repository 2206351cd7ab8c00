#pragma once
// The script error window: one for the process, listing every script error
// the engine reported as "(line:column) message", with the error picture
// while the row's owner (the object whose script failed) is known and the
// warning picture once it is not (none recorded, a worker thread's error, or
// the owner gone). "Block New Errors" drops what arrives while it is
// checked; OK and the close box hide the window with its rows kept. GUI
// thread only, apart from the posts, which the engine takes on any thread.

#include "app/base/scripting/ScriptContext.h"

#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/String.h"
#include "framework/gui/shell/Dialog.h"

#include <wx/checkbox.h>

#include <functional>
#include <set>

namespace vorn::gui::wx {
class AbstractModelGrid;
class Button;
class CheckBox;
}  // namespace vorn::gui::wx

struct JSErrorModelTraits : vorn::FieldTraits<JSErrorModelTraits, jscript::JSError> {
    JSErrorModelTraits();
};

class JSErrorModel : public vorn::DequeModel<jscript::JSError, JSErrorModelTraits> {
public:
    // Appends at the end, announcing the row.
    void append(const jscript::JSError& error);
};

class JSErrorDialog : public vorn::gui::wx::CustomDialog {
public:
    explicit JSErrorDialog(wxWindow* parent);
    ~JSErrorDialog() override;

    // The window of the process, made (as a child of the application's top
    // window) when there is none.
    static JSErrorDialog* instance();
    // The window when there is one, else null.
    static JSErrorDialog* existing();

    // Opens the owner's script at the row's place; rows without an owner do
    // nothing.
    void gotoError(int row);
    // The owner is gone: its rows keep their text and lose the owner.
    void forgetOwner(const void* owner);
    // Rows of a living owner lose it when it is destroyed.
    void watchOwner(const void* owner);

    JSErrorModel* model() const { return m_model.get(); }
    vorn::gui::wx::AbstractModelGrid* grid() const { return m_grid; }
    vorn::gui::wx::Button* clearButton() const { return m_clear; }
    vorn::gui::wx::Button* gotoButton() const { return m_goto; }
    wxCheckBox* blockNewErrorsBox() const;
    bool blocksNewErrors() const;

    // What "&Goto Error" opens: the owner's script editor at the 0-based
    // line and the column (the program installs the script editor window's
    // opener). Unset: nothing opens.
    using ErrorOpener = std::function<void(const void* owner, int line, int column)>;
    static void setErrorOpener(ErrorOpener opener);

private:
    void currentRowChanged();
    void clearRows();
    void fitMessageColumn();

    vorn::RCPtr<JSErrorModel> m_model;
    vorn::gui::wx::AbstractModelGrid* m_grid = nullptr;
    vorn::gui::wx::Button* m_clear = nullptr;
    vorn::gui::wx::Button* m_goto = nullptr;
    vorn::gui::wx::CheckBox* m_block = nullptr;
    std::set<const void*> m_watched;
};

// GUI thread: moves the engine's pending errors into the window (unless it
// blocks new errors, when they are dropped) and shows it.
void deliverScriptErrors();
// Hands every post of the engine to deliverScriptErrors on the GUI thread.
void installScriptErrorWindow();
