#pragma once
// The step that asks the operator: a modeless task dialog with a title,
// an icon, a main instruction, a content text, up to 16 command buttons and
// up to 16 buttons in its button row. The step stays Running while the
// dialog is open; the code of the button pressed (or the cancel code when
// the dialog is closed) goes into the result variable and passes or fails
// the step by the check method. GUI thread only.

#include "app/base/sequencer/SeqItem.h"
#include "app/base/sequencer/SeqValueCheck.h"

#include "framework/core/GuardedPtr.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/gui/shell/TaskDialog.h"

#include <cstdint>
#include <vector>

namespace vorn {

namespace gui::wx {
class StandardItemGrid;
class TextEdit;
}  // namespace gui::wx

// The label of a toolkit button id ("Yes" for 5103), empty for an id that
// is none.
String buttonIdLabel(int id);

// A result code shown with its button's label ("5103 - Yes"), read back
// from the number at its front.
// Edited as a decimal number in a field whose "..." button picks the id
// from the list of button ids.
struct ButtonIdPolicy : IntegerPropertyPolicy<int> {
    using IntegerPropertyPolicy<int>::IntegerPropertyPolicy;
    String toText(int value) const;
    bool parseText(const String& text, int& out) const;
    wxWindow* createEditor(const PropertyEditorRequest& request) const;
    // Shows the picker on the editor's parent with the property's id chosen;
    // unless it is cancelled, the property and the field take the new id.
    static void chooseId(Property& property, gui::wx::TextEdit* field, wxWindow* parent);
};

// "Select ID": the toolkit's button ids, the dialog results first, each row
// "5103 - Yes" carrying its id. Activating a row accepts it.
class ButtonIDDialog : public gui::wx::Dialog {
public:
    explicit ButtonIDDialog(wxWindow* parent);
    ~ButtonIDDialog() override;

    // The ids listed, in their order.
    static const std::vector<int>& ids();
    // Selects the row of the id; none when it is not listed.
    void selectId(int id);
    // The id of the selected row; -1 with none.
    int selectedId() const;

    gui::wx::StandardItemGrid* list() const { return m_list; }

private:
    gui::wx::StandardItemGrid* m_list = nullptr;
};

class SeqItemPrompt : public SeqItem {
public:
    static constexpr unsigned kMaxButtons = 16;
    static constexpr int kYes = 5103;
    static constexpr int kNo = 5104;
    static constexpr int kCancel = 5101;

    explicit SeqItemPrompt(SequencerModel* model);
    ~SeqItemPrompt() override;

    void defineProperties(PropertyModel& model) override;
    void archive(Archive& archive) override;
    void run() override;
    void cancel() override;

    void setButtonCount(unsigned count);
    void setCommonButtonCount(unsigned count);
    unsigned buttonCount() const { return m_buttonCount; }
    unsigned commonButtonCount() const { return m_commonButtonCount; }

    gui::wx::TaskDialogParams& params() { return m_params; }
    // The command buttons and the button row's buttons, all of them: a
    // lowered count only hides the ones above it.
    std::vector<gui::wx::TaskDialogButton>& commandButtons() { return m_commandButtons; }
    std::vector<gui::wx::TaskDialogButton>& commonButtons() { return m_commonButtons; }
    const std::vector<gui::wx::Icon>& buttonIcons() const { return m_buttonIcons; }
    SeqValueCheckMethod checkMethod() const { return m_checkMethod; }
    void setCheckMethod(SeqValueCheckMethod method);
    int checkCode() const { return m_checkCode; }
    void setCheckCode(int code);
    int cancelCode() const { return m_cancelCode; }
    void setCancelCode(int code);
    void setMinimumSize(int width, int height);

    // The dialog of the current run; null when none is open.
    gui::wx::TaskDialog* dialog() const { return m_dialog.get(); }

private:
    void onDialogClosed();
    void closeDialog();
    void changed() { notifyChanged(); }
    gui::wx::TaskDialogButton* command(unsigned n);
    gui::wx::TaskDialogButton* common(unsigned n);

    gui::wx::TaskDialogParams m_params;
    gui::wx::Icon m_icon;
    std::vector<gui::wx::TaskDialogButton> m_commandButtons;
    std::vector<gui::wx::Icon> m_buttonIcons;
    std::vector<gui::wx::TaskDialogButton> m_commonButtons;
    SeqValueCheckMethod m_checkMethod = SeqValueCheckMethod::EqualTo;
    int m_checkCode = kYes;
    int m_cancelCode = kCancel;
    unsigned m_buttonCount = 2;
    unsigned m_commonButtonCount = 0;
    int m_minWidth = 300;
    int m_minHeight = 200;
    GuardedPtr<gui::wx::TaskDialog> m_dialog;
    SignalConnection m_closed;
};

}  // namespace vorn
