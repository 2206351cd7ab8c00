#pragma once
// Asks for the password of a secured ECU (mode 0, unlock) or for a new
// password to set on the ECU (mode 1, set, with a confirmation that must
// match). It only collects the choice; the mediator sends the password,
// remembers it and carries out a clear. Both fields are masked and take six
// characters at most. GUI thread only.

#include "framework/core/String.h"
#include "framework/gui/shell/Dialog.h"

namespace vorn::gui::wx {
class Button;
class CheckBox;
class IconLabel;
class Label;
class TextEdit;
}  // namespace vorn::gui::wx
namespace vorncom {
class Ecu;
}

class EcuPasswordDialog : public vorn::gui::wx::Dialog {
public:
    enum Mode { Unlock = 0, Set = 1 };
    // What the user chose.
    enum Result { PasswordEntered = 0, Cancelled = 1, ClearCalibration = 2, ViewChannelsOnly = 3 };
    static constexpr int kMaxLength = 6;

    // Throws vorn::Exception "EcuPasswordDialog: Invalid mode" for a mode
    // other than 0 or 1.
    EcuPasswordDialog(wxWindow* parent, const vorn::String& title, int mode, vorncom::Ecu* ecu);
    ~EcuPasswordDialog() override;

    int mode() const { return m_mode; }
    int result() const { return m_result; }
    vorn::String password() const;
    bool setAsDefault() const;
    // The two fields agree (always in mode 0).
    bool passwordsMatch() const;

    // OK and Enter: ends with OK when the password is not empty and, in
    // mode 1, equals the confirmation; otherwise nothing happens.
    void accept() override;
    void reject() override;

    vorn::gui::wx::IconLabel* message() const { return m_message; }
    vorn::gui::wx::IconLabel* warning() const { return m_warning; }
    vorn::gui::wx::TextEdit* passwordEdit() const { return m_passwordEdit; }
    vorn::gui::wx::TextEdit* confirmEdit() const { return m_confirmEdit; }
    vorn::gui::wx::IconLabel* mismatchMessage() const { return m_mismatch; }
    vorn::gui::wx::CheckBox* defaultPasswordCheck() const { return m_defaultCheck; }
    vorn::gui::wx::Button* clearButton() const { return m_clearButton; }
    vorn::gui::wx::Button* channelsButton() const { return m_channelsButton; }
    vorn::gui::wx::Button* okButton() const { return m_okButton; }
    vorn::gui::wx::Button* cancelButton() const { return m_cancelButton; }

private:
    void checkMatch();
    void endWith(int result);

    int m_mode = 0;
    vorncom::Ecu* m_ecu = nullptr;
    vorn::gui::wx::IconLabel* m_message = nullptr;
    vorn::gui::wx::IconLabel* m_warning = nullptr;
    vorn::gui::wx::Label* m_passwordLabel = nullptr;
    vorn::gui::wx::TextEdit* m_passwordEdit = nullptr;
    vorn::gui::wx::Label* m_confirmLabel = nullptr;
    vorn::gui::wx::TextEdit* m_confirmEdit = nullptr;
    vorn::gui::wx::IconLabel* m_mismatch = nullptr;
    vorn::gui::wx::CheckBox* m_defaultCheck = nullptr;
    vorn::gui::wx::Button* m_clearButton = nullptr;
    vorn::gui::wx::Button* m_channelsButton = nullptr;
    vorn::gui::wx::Button* m_okButton = nullptr;
    vorn::gui::wx::Button* m_cancelButton = nullptr;
    int m_result = 0;
};
