#pragma once
// The safety warning shown before the program goes online with an ECU: a
// fixed notice on work with tractive and high-voltage systems, a box the
// user ticks to say it was read, and OK (enabled only while the box is
// ticked) and Cancel. However the dialog ends, the box decides whether the
// warning is shown again: ticked switches it off ("safety_warning" false),
// and the settings are saved at once. GUI thread only.

#include "framework/core/String.h"
#include "framework/gui/shell/Dialog.h"

namespace vorn::gui::wx {
class Button;
class CheckBox;
class HtmlView;
}  // namespace vorn::gui::wx

class SafetyWarningDialog : public vorn::gui::wx::Dialog {
public:
    // A null parent: the application's top window.
    explicit SafetyWarningDialog(wxWindow* parent = nullptr);

    void EndModal(int code) override;

    // The notice; in the dark theme the body carries the theme's colours.
    static vorn::String noticeHtml(bool dark);

    vorn::gui::wx::HtmlView* html() const { return m_html; }
    vorn::gui::wx::CheckBox* acknowledgeCheck() const { return m_acknowledge; }
    vorn::gui::wx::Button* okButton() const { return m_ok; }
    vorn::gui::wx::Button* cancelButton() const { return m_cancel; }

private:
    void storeChoice();

    vorn::gui::wx::HtmlView* m_html = nullptr;
    vorn::gui::wx::CheckBox* m_acknowledge = nullptr;
    vorn::gui::wx::Button* m_ok = nullptr;
    vorn::gui::wx::Button* m_cancel = nullptr;
};

// The warning, modal on the application's top window: true when it ended
// with OK.
bool showSafetyWarning();
// The check before connecting: true at once in a help-generation run or
// while "safety_warning" is off; otherwise the answer of the warning.
// A warning skipped for a help-generation run is written to the log.
bool safetyWarningAccepted(bool helpGenRun);
