#pragma once
// The one window of the process that lists the ECU reads and writes that
// failed, with the calibration objects at their addresses. It is made
// hidden on the first failure and shows itself on each new one unless the
// user ticked "Don't show again". A close by the user only hides it (list
// and tick stay for the rest of the process); only a forced close destroys
// it. GUI thread only.

#include "framework/core/ListModel.h"
#include "framework/core/String.h"
#include "framework/gui/shell/Frame.h"
#include "framework/services/records/EcuValueRecords.h"

#include <functional>
#include <memory>

namespace vorn::gui::wx {
class Button;
class CheckBox;
class IconLabel;
class ModelGridAuto;
}  // namespace vorn::gui::wx
namespace vorncom {
class Vyn;
}

class CommsFailureDialog : public vorn::gui::wx::Frame {
public:
    using Messages = vorn::DequeModel<vorn::String, vorn::StandardFieldTraits<vorn::String>>;

    ~CommsFailureDialog() override;

    // The window, made hidden over the application's top window when there
    // is none yet.
    static CommsFailureDialog* instance();
    // The window when it exists, else null (nothing is made).
    static CommsFailureDialog* existing();

    // One line for the record, with the names of the definition's objects
    // in its range (null: none), appended; then the window is shown unless
    // "Don't show again" is ticked.
    void addFailure(const vorncom::CommsMessage& record, const vorncom::Vyn* definition = nullptr);
    // What "Verify ECU" runs: the verification of the ECU's calibration.
    void setVerifyHandler(std::function<void()> verify) { m_verify = std::move(verify); }

    const Messages& messages() const { return *m_messages; }
    vorn::gui::wx::IconLabel* warningLabel() const { return m_warningLabel; }
    vorn::gui::wx::ModelGridAuto* messagesList() const { return m_messagesList; }
    vorn::gui::wx::CheckBox* dontShowAgainCheck() const { return m_dontShowAgainCheck; }
    vorn::gui::wx::Button* verifyButton() const { return m_verifyButton; }
    vorn::gui::wx::Button* clearButton() const { return m_clearButton; }
    vorn::gui::wx::Button* okButton() const { return m_okButton; }

private:
    explicit CommsFailureDialog(wxWindow* parent);
    void onClose(wxCloseEvent& event);

    std::unique_ptr<Messages> m_messages;
    vorn::gui::wx::IconLabel* m_warningLabel = nullptr;
    vorn::gui::wx::ModelGridAuto* m_messagesList = nullptr;
    vorn::gui::wx::CheckBox* m_dontShowAgainCheck = nullptr;
    vorn::gui::wx::Button* m_verifyButton = nullptr;
    vorn::gui::wx::Button* m_clearButton = nullptr;
    vorn::gui::wx::Button* m_okButton = nullptr;
    std::function<void()> m_verify;
};
