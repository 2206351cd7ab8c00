#pragma once
// The properties of one user wizard but its pages: title, script ID, icon,
// menu and sidebar options, the button strip, the custom button, help,
// description and the step list. Always modal; it edits its own copies and
// changes a wizard only when the caller applies it. GUI thread.

#include "app/gui/wizards/model/UserWizard.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/shell/Dialog.h"

#include <memory>

namespace vorn::gui::wx {
class Button;
class CheckBox;
class ComboBox;
class GenericModelEditor;
class ItemSelectorStrip;
class RichTextEdit;
class TextEdit;
}  // namespace vorn::gui::wx

namespace vorn {

class UserWizardConfigDialog : public gui::wx::Dialog {
public:
    UserWizardConfigDialog(wxWindow* parent, const String& title);
    ~UserWizardConfigDialog() override;

    // Fills the controls from the wizard; "Auto" goes off first so that an
    // existing ID stays.
    void loadFromWizard(const UserWizard& wizard);
    // Everything the dialog shows into the wizard; its layout, geometry
    // flag and windows stay.
    void applyToWizard(UserWizard& wizard) const;
    std::shared_ptr<UserWizard> createWizard() const;

    // The reactions, public for the steps editor and tests.
    void onAddStep();
    void onPickIcon();
    void updateScriptIdFromTitle();
    void updateButtonStripEnabled();
    // The user's tick of "Show Button Strip" with no button chosen chooses
    // Back, Next, Finish and Cancel.
    void offerStandardButtons();

    const UserWizardStepModel& steps() const { return m_steps; }
    const gui::wx::Icon& icon() const { return m_icon; }

    gui::wx::TextEdit* titleEdit = nullptr;
    gui::wx::TextEdit* scriptIdEdit = nullptr;
    gui::wx::CheckBox* autoScriptId = nullptr;
    gui::wx::Button* pickIconButton = nullptr;
    gui::wx::CheckBox* showInMenu = nullptr;
    gui::wx::CheckBox* showOnSidebar = nullptr;
    gui::wx::CheckBox* showStepsSidebar = nullptr;
    gui::wx::CheckBox* allowStepSelect = nullptr;
    gui::wx::CheckBox* showButtonStrip = nullptr;
    gui::wx::ItemSelectorStrip* buttonSelector = nullptr;
    gui::wx::TextEdit* finishText = nullptr;
    gui::wx::TextEdit* customCaption = nullptr;
    gui::wx::ComboBox* customAction = nullptr;
    gui::wx::TextEdit* helpUrl = nullptr;
    gui::wx::RichTextEdit* helpHtml = nullptr;
    gui::wx::RichTextEdit* description = nullptr;
    gui::wx::Button* okButton = nullptr;
    gui::wx::Button* cancelButton = nullptr;
    gui::wx::GenericModelEditor* stepsEditor() const { return m_stepsEditor.get(); }

private:
    class StepsEditor;

    gui::wx::Icon m_icon;
    UserWizardStepModel m_steps;
    std::unique_ptr<gui::wx::GenericModelEditor> m_stepsEditor;
    std::shared_ptr<SettingsProperty> m_stepsState;
    std::shared_ptr<SettingsProperty> m_splitterState;
};

}  // namespace vorn
