#pragma once
// The framework's task dialog: an icon, a main instruction, a content text,
// a column of command links, an optional check box and a footer row of
// buttons, drawn by the framework so that it follows the colour theme. It
// is built in one step from a TaskDialogParams record.
#include "framework/core/String.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/shell/Dialog.h"

#include <vector>

class wxCheckBox;

namespace vorn::gui::wx {

class Label;
class Panel;

struct TaskDialogButton {
    enum Flags { Default = 1, KeepOpen = 0x2 };
    int id = wxID_OK;
    // Empty: the stock label of a stock id, else "_".
    String label;
    int flags = 0;
    int unused = 0;
    Icon icon;
    // The second line of a command link.
    String note;
};

struct TaskDialogParams {
    String title;
    Icon icon;
    String mainInstruction;
    String content;
    int contentWrapWidth = -1;
    bool contentAutoWrap = false;
    std::vector<TaskDialogButton> commandButtons;
    std::vector<TaskDialogButton> footerButtons;
    String checkBoxText;
    bool checkBoxChecked = false;
    String checkBoxToolTip;
    bool showSeparator = true;
    bool showFooter = true;
    bool layOutAndCentre = true;
};

class TaskDialog : public Dialog {
public:
    TaskDialog(wxWindow* parent, const TaskDialogParams& params);
    // For derived dialogs that fill themselves: the application's name as title.
    explicit TaskDialog(wxWindow* parent);

    // The check box's state; false without one. Read it after the modal
    // loop, before the dialog goes.
    bool isChecked() const;

    Label* mainInstructionLabel() const { return m_mainInstruction; }
    Label* contentLabel() const { return m_content; }
    wxCheckBox* checkBox() const { return m_checkBox; }
    Panel* contentPanel() const { return m_contentPanel; }
    Panel* separatorPanel() const { return m_separator; }
    Panel* footerPanel() const { return m_footer; }

    static wxColour contentColour();
    static wxColour separatorColour();

private:
    void build(const TaskDialogParams& params);
    void wireButton(Button* button, const TaskDialogButton& spec);

    Label* m_mainInstruction = nullptr;
    Label* m_content = nullptr;
    wxCheckBox* m_checkBox = nullptr;
    Panel* m_contentPanel = nullptr;
    Panel* m_separator = nullptr;
    Panel* m_footer = nullptr;
};

}  // namespace vorn::gui::wx
