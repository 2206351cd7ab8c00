#pragma once
// The CAN receive set-up: one tab per receive channel of the session's
// ECU, each listing the channel's message slots, with the "Hex IDs" switch
// that every set-up shares through the user settings. CANRxSetupView sits
// in a layout or in its own floating CANRxSetupDialog, which closes when
// the ECU's definition or calibration is replaced. GUI thread only.

#include "app/base/intlog/CanRxModel.h"
#include "app/gui/workspace/AppViewPanel.h"

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/gui/shell/Frame.h"

#include <memory>
#include <vector>

class CANRxChannelPage;

namespace vorncom {
class Ecu;
}

namespace vorn::gui::wx {
class Button;
class CheckBox;
class TabControl;
}  // namespace vorn::gui::wx

class CANRxSetupView : public vorn::AppViewPanel {
public:
    static constexpr const wchar_t* kHexIdsSetting = L"Preferences/Can/HexIDs";

    explicit CANRxSetupView(wxWindow* parent);
    ~CANRxSetupView() override;

    // The session's ECU object, or none.
    void setSession(Session* session) override;
    void setEcu(vorncom::Ecu* ecu);
    vorncom::Ecu* ecu() const { return m_ecu.get(); }
    void refreshAll();
    bool isHexIds() const;
    // The name the definition gives channel index (from 0); empty for none.
    vorn::String channelName(int index) const;
    vorn::gui::wx::Icon icon() const override;
    void settingsChanged(vorn::gui::wx::SettingsChangedEvent& event) override;

    vorn::gui::wx::CheckBox* hexIdsCheck() const { return m_hexIds; }
    vorn::gui::wx::TabControl* tabs() const { return m_tabs; }
    vorn::gui::wx::Button* closeButton() const { return m_close; }
    std::vector<CANRxChannelPage*> pages() const;
    const CANRxChannels& channels() const { return m_channels; }

    // "&Close", and the ECU's definition or calibration replaced.
    vorn::Signal<> closeRequested;

private:
    void onHexIdsToggled(bool checked);
    void onSettingsChanged();
    void onShownChanged(bool shown);

    vorn::gui::wx::CheckBox* m_hexIds = nullptr;
    vorn::gui::wx::TabControl* m_tabs = nullptr;
    vorn::gui::wx::Button* m_close = nullptr;
    vorn::GuardedPtr<vorncom::Ecu> m_ecu;
    CANRxChannels m_channels;
    vorn::SignalConnection m_changedConnection;
    vorn::SignalConnection m_definitionConnection;
    vorn::SignalConnection m_resetConnection;
};

class CANRxSetupDialog : public vorn::gui::wx::Frame {
public:
    explicit CANRxSetupDialog(wxWindow* parent);
    ~CANRxSetupDialog() override;

    void setSession(Session* session);
    CANRxSetupView* view() const { return m_view; }

    // At most one receive set-up dialog: opening again destroys the one
    // before. Returns the shown dialog.
    static CANRxSetupDialog* open(wxWindow* owner, Session* session);

private:
    CANRxSetupView* m_view = nullptr;
};
