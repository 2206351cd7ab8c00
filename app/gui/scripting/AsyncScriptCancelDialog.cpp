/*
 * Keeps one small cancel window for each script that pauses and yields to the event loop around
 * it. A map from script address to window joins the parts: the constructor enters the window, of()
 * looks it up, and the pause host's callbacks show, destroy and yield on what they find there. The
 * Cancel button, Escape and the close box all end in cancelScript, which only asks the script to
 * stop; destroyCancelWindow then takes the window down.
 */
#include "app/gui/scripting/AsyncScriptCancelDialog.h"

#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/Throbber.h"

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <map>

namespace {

// The values are weak references, so a window deleted by other means, such as the destruction of
// its parent, reads as null here instead of dangling.
std::map<const jscript::AsyncScript*, wxWeakRef<AsyncScriptCancelDialog>>& cancelWindows() {
    static std::map<const jscript::AsyncScript*, wxWeakRef<AsyncScriptCancelDialog>> windows;
    return windows;
}

constexpr int kCancelButtonId = wxID_HIGHEST + 17;

}  // namespace

AsyncScriptCancelDialog::AsyncScriptCancelDialog(wxWindow* parent, const vorn::String& title,
                                                 jscript::AsyncScript& script)
    : CustomDialog(parent, title, wxString()), m_script(&script) {
    SetWindowStyleFlag(wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    setContentOrientation(wxHORIZONTAL);
    m_throbber = new vorn::gui::wx::Throbber(this);
    addWindow(m_throbber, 0, wxALIGN_CENTRE_VERTICAL | wxALL, 5);
    addWindow(new vorn::gui::wx::Label(this, vorn::tr("Running script...")), 1, wxALIGN_CENTRE_VERTICAL | wxALL, 5);
    vorn::gui::wx::CustomDialogButton cancel;
    cancel.id = kCancelButtonId;
    cancel.label = vorn::tr("Cancel");
    cancel.flags = vorn::gui::wx::CustomDialogButton::KeepOpen;
    cancel.alignment = wxALIGN_RIGHT;
    m_cancel = addButton(cancel);
    m_cancel->clicked.connect([this] { cancelScript(); }, this);
    vorn::AssignHelpId(vorn::HelpIds::instance().ensure("AsyncScriptCancelDialog/newButton"),
                       static_cast<wxWindow*>(m_cancel));
    setFitOnShow(false);
    // Integer scaling of a 200 by 100 base size: at 150 percent the window becomes 300 by 150.
    const int percent = vorn::gui::wx::dpiScalePercent(this);
    SetSize(wxSize(200 * percent / 100, 100 * percent / 100));
    Centre();
    m_throbber->setRunning(true);
    cancelWindows()[&script] = this;
}

AsyncScriptCancelDialog::~AsyncScriptCancelDialog() {
    for (auto it = cancelWindows().begin(); it != cancelWindows().end(); ++it)
        if (it->second.get() == this || !it->second) {
            cancelWindows().erase(it);
            break;
        }
}

wxWindow* AsyncScriptCancelDialog::cancelButton() const { return m_cancel; }

AsyncScriptCancelDialog* AsyncScriptCancelDialog::of(const jscript::AsyncScript& script) {
    auto found = cancelWindows().find(&script);
    return found == cancelWindows().end() ? nullptr : found->second.get();
}

// The window can outlive its script for a moment, so the pointer is tested before the request.
void AsyncScriptCancelDialog::cancelScript() {
    if (jscript::AsyncScript* script = m_script.get()) script->requestCancel();
}

// Escape and the close box stand for Cancel: the window goes with the run.
bool AsyncScriptCancelDialog::onEscape() {
    cancelScript();
    return true;
}

// Refuses the close where that is allowed, so the window stays up until the script has really
// reached its end.
void AsyncScriptCancelDialog::onClose(wxCloseEvent& event) {
    cancelScript();
    if (event.CanVeto()) event.Veto();
}

namespace jscript {

void installAsyncScriptPauseHost() {
    AsyncScriptPauseHost host;
    host.showCancelWindow = [](AsyncScript& script) {
        // A script pauses many times; later pauses keep the window the first one made.
        if (AsyncScriptCancelDialog::of(script)) return;
        wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
        auto* window = new AsyncScriptCancelDialog(top, vorn::tr("Script"), script);
        window->Show(true);
    };
    host.destroyCancelWindow = [](AsyncScript& script) {
        AsyncScriptCancelDialog* window = AsyncScriptCancelDialog::of(script);
        if (!window) return;
        // Destroy deletes a top-level window only later, from the event loop. Erasing the entry
        // first makes of() answer null at once, so a new pause of the same script gets a fresh
        // window instead of the dying one.
        cancelWindows().erase(&script);
        window->Hide();
        window->Destroy();
    };
    host.yield = [](AsyncScript& script) {
        // Only if needed: a pause reached from inside another yield of the
        // toolkit may not yield again.
        wxSafeYield(AsyncScriptCancelDialog::of(script), true);
    };
    setAsyncScriptPauseHost(std::move(host));
}

}  // namespace jscript
