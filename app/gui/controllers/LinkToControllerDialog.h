#pragma once
// The link of one ECU object to the controls of a hardware controller: the
// device, the signal that drives the value, the signal that acts as its
// button, and the scale. With Auto Detect on, moving a control of the
// selected device fills the fields; every signal is listed in the messages.
//
// GUI thread only.

#include "app/base/controllers/ControllerManager.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/gui/shell/Dialog.h"

#include <memory>
#include <vector>

class wxCheckBox;
class wxChoice;
class wxStaticText;

namespace vorncom {
class MetaObject;
}
namespace vorn::gui::wx {
class Button;
class DoubleEdit;
class RichTextEdit;
class SpinBox;
}  // namespace vorn::gui::wx

namespace vorn {

class LinkToControllerDialog : public gui::wx::Dialog, public ControllerDeviceListener {
public:
    static constexpr const wchar_t* kGeometryKey = L"LinkToControllerDialog/geometry";
    static constexpr const wchar_t* kLastDeviceKey = L"LinkToControllerDialog/lastDevice";
    static constexpr const wchar_t* kLastDeviceTypeKey = L"LinkToControllerDialog/lastDeviceType";

    explicit LinkToControllerDialog(wxWindow* parent, ControllerManager& manager = ControllerManager::instance());
    ~LinkToControllerDialog() override;

    // An object of the followed session's definition, else none.
    void setTarget(vorncom::MetaObject* object);
    void setTarget(const ControllerTarget& target);
    const ControllerTarget& target() const { return m_target; }

    void setZeroCenter(bool on);
    void setMultiplier(double multiplier);
    void setDevice(const ControllerManager::DevicePtr& device);
    const ControllerManager::DevicePtr& device() const { return m_device; }

    // The type is chosen only when its combo offers it; the spins always
    // take the index and channel.
    void setValueSignal(const ControllerSignalID& id);
    void setButtonSignal(const ControllerSignalID& id);
    // All zero when the group is unchecked.
    ControllerSignalID valueSignal() const;
    ControllerSignalID buttonSignal() const;

    // The device combo again from the manager's available devices.
    void refreshDevices();
    const std::vector<ControllerDeviceName>& devices() const { return m_devices; }

    // Stores Auto Detect, links the target on the selected device, then
    // ends the dialog as OK.
    void accept() override;

    void deviceOpened(ControllerDevice*) override {}
    void signalReceived(ControllerDevice* device, const ControllerSignal& signal) override;

    wxChoice* deviceCombo() const { return m_deviceCombo; }
    wxCheckBox* autoDetectBox() const { return m_autoDetect; }
    wxCheckBox* valueBox() const { return m_valueCheck; }
    wxCheckBox* buttonBox() const { return m_buttonCheck; }
    wxChoice* valueTypeCombo() const { return m_valueType; }
    wxChoice* buttonTypeCombo() const { return m_buttonType; }
    gui::wx::RichTextEdit* messages() const { return m_messages; }
    wxStaticText* targetLabel() const { return m_targetLabel; }
    gui::wx::Button* manageButton() const { return m_manage; }

    // The message line of a signal: "<type> <index> channel <channel>\n".
    static String messageLine(const ControllerSignal& signal);

private:
    void restoreLastDevice();
    void onDeviceChosen();
    void appendMessage(const String& line);

    ControllerManager& m_manager;
    ControllerTarget m_target;
    ControllerManager::DevicePtr m_device;
    std::vector<ControllerDeviceName> m_devices;

    wxStaticText* m_targetLabel = nullptr;
    gui::wx::DoubleEdit* m_multiplier = nullptr;
    wxCheckBox* m_zeroCenter = nullptr;
    wxChoice* m_deviceCombo = nullptr;
    wxCheckBox* m_valueCheck = nullptr;
    wxChoice* m_valueType = nullptr;
    gui::wx::SpinBox* m_valueIndex = nullptr;
    gui::wx::SpinBox* m_valueChannel = nullptr;
    wxCheckBox* m_buttonCheck = nullptr;
    wxChoice* m_buttonType = nullptr;
    gui::wx::SpinBox* m_buttonIndex = nullptr;
    gui::wx::SpinBox* m_buttonChannel = nullptr;
    wxCheckBox* m_autoDetect = nullptr;
    gui::wx::RichTextEdit* m_messages = nullptr;
    gui::wx::Button* m_manage = nullptr;
};

// Opens the link dialog of the manager for a target, over parent: the one
// open link dialog is replaced. The target's present link fills the fields.
// Installs itself as the manager's dialog opener and as the knob menu's
// controller links.
void installControllerLinkDialogs(ControllerManager& manager = ControllerManager::instance());

// The open link dialog, if any.
LinkToControllerDialog* openLinkToControllerDialog();

}  // namespace vorn
