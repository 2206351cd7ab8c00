#pragma once
// Asks for the password of an access group of a protected log or set-up,
// when an operation needs a right the user does not hold yet. A password
// that unlocks a group holding the right adds its grant to the process-wide
// list, so the question comes once per group for the whole run. What was
// typed is never kept: the field and the bytes handed to the check are
// cleared once it is done. GUI thread only.

#include "framework/core/String.h"
#include "framework/gui/shell/Dialog.h"
#include "logdata/files/LogFormatRegistry.h"
#include "logdata/formats/SetupAcl.h"

#include <string>

namespace vorn::gui::wx {
class Button;
class CheckBox;
class IconLabel;
class TextEdit;
}  // namespace vorn::gui::wx

namespace yev {

class SetupAclPasswordDialog : public vorn::gui::wx::Dialog {
public:
    // An empty message shows the standard one.
    SetupAclPasswordDialog(wxWindow* parent, const SetupAclInterface& acl, const std::string& right,
                           const vorn::String& message);
    ~SetupAclPasswordDialog() override;

    // OK and Enter: tries the typed password. A grant holding the right is
    // added to the process-wide list and ends the dialog with OK; anything
    // else shows "Invalid password" and keeps it open.
    void accept() override;

    // Empty until a password was accepted.
    const SetupAclGrant& grant() const { return m_grant; }

    vorn::gui::wx::IconLabel* message() const { return m_message; }
    vorn::gui::wx::TextEdit* passwordEdit() const { return m_passwordEdit; }
    vorn::gui::wx::IconLabel* errorPanel() const { return m_error; }
    vorn::gui::wx::CheckBox* showPasswordCheck() const { return m_showPassword; }
    vorn::gui::wx::Button* okButton() const { return m_okButton; }
    vorn::gui::wx::Button* cancelButton() const { return m_cancelButton; }

private:
    void updateOk();

    const SetupAclInterface& m_acl;
    std::string m_right;
    SetupAclGrant m_grant;
    vorn::gui::wx::IconLabel* m_message = nullptr;
    vorn::gui::wx::TextEdit* m_passwordEdit = nullptr;
    vorn::gui::wx::IconLabel* m_error = nullptr;
    vorn::gui::wx::CheckBox* m_showPassword = nullptr;
    vorn::gui::wx::Button* m_okButton = nullptr;
    vorn::gui::wx::Button* m_cancelButton = nullptr;
};

// True at once without an access list or when the right is held already;
// otherwise asks with the dialog over the application's top window and is
// true only when it ended with OK and a grant.
bool requestRight(const SetupAclInterface* acl, const std::string& right, const vorn::String& message);

// The log files' access gate, through the access lists and this dialog.
class SetupAclAccessGate : public LogAccessGate {
public:
    bool isProtected(SetupAclInterface& acl) override;
    bool hasRight(SetupAclInterface& acl, const std::string& right) override;
    bool requestRight(SetupAclInterface& acl, const std::string& right, const vorn::String& prompt) override;
};

// Makes the gate above the log files' gate, for the program's start.
void installSetupAclAccessGate();

}  // namespace yev
