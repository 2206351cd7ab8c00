#pragma once
// The about box: the product logo, the product name with its version, the
// version lines of the program and of the libraries it is built with, and
// the button that opens the folder of licence texts. Shown modally by the
// main frame's about command.

#include "framework/core/String.h"
#include "framework/gui/shell/Dialog.h"

namespace vorn::gui::wx {
class Button;
class ImageWidget;
class Label;
}  // namespace vorn::gui::wx

// Major, minor, release and build of a four-part version text
// ("4.5.27.6042"); missing or unreadable parts are 0.
struct ProgramVersion {
    int major = 0;
    int minor = 0;
    int release = 0;
    int build = 0;
    static ProgramVersion parse(const vorn::String& text);
};

class AboutBox : public vorn::gui::wx::Dialog {
public:
    explicit AboutBox(wxWindow* parent);

    // "Version <major>.<minor>.<release> build <build>", "Built On", then
    // one line per library the program links, the last without a line end.
    static vorn::String aboutVersionText();
    // "<display name> <major>.<minor>.<release>".
    static vorn::String titleText();
    // Opens the program's "licenses" folder in the desktop's file manager;
    // where no opener can start, a box over parent names the folder.
    static void openLicensesFolder(wxWindow* parent = nullptr);

    vorn::gui::wx::ImageWidget* logo() const { return m_logo; }
    vorn::gui::wx::Label* titleLabel() const { return m_title; }
    vorn::gui::wx::Label* versionLabel() const { return m_version; }
    vorn::gui::wx::Button* licensesButton() const { return m_licenses; }

private:
    vorn::gui::wx::ImageWidget* m_logo = nullptr;
    vorn::gui::wx::Label* m_title = nullptr;
    vorn::gui::wx::Label* m_version = nullptr;
    vorn::gui::wx::Button* m_licenses = nullptr;
};
