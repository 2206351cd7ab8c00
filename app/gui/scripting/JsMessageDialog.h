#pragma once
// The script output window: one for the process, made on the first print,
// collecting the printed lines of every script. OK and the close box hide
// it with its text kept; once destroyed, the next print makes a new, empty
// one at the saved geometry ("JsMessageDialog/geometry"). GUI thread only.

#include "framework/core/String.h"
#include "framework/gui/shell/Dialog.h"

namespace vorn::gui::wx {
class RichTextEdit;
}

class JsMessageDialog : public vorn::gui::wx::CustomDialog {
public:
    explicit JsMessageDialog(wxWindow* parent);
    ~JsMessageDialog() override;

    // Adds "\n" + text to the output window, making it (as a child of the
    // application's top window) when there is none, and shows it.
    static void print(const vorn::String& text);
    // The window of the process, null when there is none.
    static JsMessageDialog* instance();

    vorn::gui::wx::RichTextEdit* edit() const { return m_edit; }

private:
    vorn::gui::wx::RichTextEdit* m_edit = nullptr;
};

// The window's entry for the script global print.
inline void showScriptOutput(const vorn::String& text) { JsMessageDialog::print(text); }
