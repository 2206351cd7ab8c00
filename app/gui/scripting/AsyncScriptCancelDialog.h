#pragma once
// The small "Running script..." window an asynchronous script shows at its
// first pause, with a busy indicator and Cancel, which asks the script to
// end at its next pause. Not modal: the pause yields to the event loop with
// every other top-level window disabled. installAsyncScriptPauseHost puts
// these windows and that yield in force for every AsyncScript. GUI thread.

#include "app/base/scripting/AsyncScript.h"

#include "framework/core/GuardedPtr.h"
#include "framework/gui/shell/Dialog.h"

namespace vorn::gui::wx {
class Button;
class Throbber;
}  // namespace vorn::gui::wx

class AsyncScriptCancelDialog : public vorn::gui::wx::CustomDialog {
public:
    AsyncScriptCancelDialog(wxWindow* parent, const vorn::String& title, jscript::AsyncScript& script);
    ~AsyncScriptCancelDialog() override;

    wxWindow* cancelButton() const;
    vorn::gui::wx::Throbber* throbber() const { return m_throbber; }

    // The window the script shows now; null when none.
    static AsyncScriptCancelDialog* of(const jscript::AsyncScript& script);

protected:
    bool onEscape() override;
    void onClose(wxCloseEvent& event) override;

private:
    vorn::GuardedPtr<jscript::AsyncScript> m_script;
    vorn::gui::wx::Button* m_cancel = nullptr;
    vorn::gui::wx::Throbber* m_throbber = nullptr;

    void cancelScript();
};

namespace jscript {
// The pause of every AsyncScript shows its script's cancel window and
// yields safely on it.
void installAsyncScriptPauseHost();
}  // namespace jscript
