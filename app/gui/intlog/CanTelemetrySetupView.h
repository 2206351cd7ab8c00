#pragma once
// The CAN telemetry set-up: one tab per telemetry channel of the session's
// ECU, each a CanTelemetrySetupPage that edits the channel's settings and
// messages, with the "Hex IDs" switch that every CAN set-up shares through
// the user settings. CanTelemetrySetupView sits in a layout or in its own
// floating CanTelemetrySetupDialog, which closes when the ECU's definition
// or calibration is replaced. GUI thread only.

#include "app/base/intlog/CanTelemetryModel.h"
#include "app/gui/workspace/AppViewPanel.h"

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/gui/shell/Frame.h"

#include <functional>
#include <vector>

class CanTelemetrySetupPage;

namespace vorncom {
class Ecu;
}

namespace vorn::gui::wx {
class Button;
class CheckBox;
class TabControl;
}  // namespace vorn::gui::wx

class CanTelemetrySetupView : public vorn::AppViewPanel {
public:
    static constexpr const wchar_t* kHexIdsSetting = L"Preferences/Can/HexIDs";

    explicit CanTelemetrySetupView(wxWindow* parent);
    ~CanTelemetrySetupView() override;

    // The session's ECU, or none.
    void setSession(Session* session) override;
    void setEcu(vorncom::Ecu* ecu);
    vorncom::Ecu* ecu() const { return m_ecu.get(); }
    const TelemetrySetup& setup() const { return m_setup; }

    // The definition's display name of the channel at that position (from
    // 0); empty for none.
    vorn::String channelName(int index) const;
    CanTelemetrySetupPage* page(int index) const;
    CanTelemetrySetupPage* currentPage() const;
    int pageCount() const;

    // The current page's commands.
    void showInfo();
    void exportDbc();
    void exportSetup();
    void importSetup();
    void exportRadioTelemetry();

    void refreshPages();
    bool autoByteCount() const { return m_autoByteCount; }
    void setAutoByteCount(bool on);
    bool hexIds() const;

    vorn::gui::wx::Icon icon() const override;
    void settingsChanged(vorn::gui::wx::SettingsChangedEvent& event) override;
    // Follows "Preferences/Can/HexIDs" when it changed elsewhere.
    void preferencesChanged();

    vorn::gui::wx::CheckBox* hexIdsCheck() const { return m_hexIds; }
    vorn::gui::wx::TabControl* tabs() const { return m_tabs; }
    vorn::gui::wx::Button* closeButton() const { return m_close; }

    // "&Close", and the ECU's definition or calibration replaced.
    vorn::Signal<> closeRequested;
    // Gives the channel tabs the keyboard focus.
    vorn::Signal<> focusRequested;

    // Where the radio telemetry export of the current page goes; the export
    // is made elsewhere and installs itself here.
    using RadioTelemetryExport = std::function<void(CanTelemetrySetupView& view, CanTelemetrySetupPage& page)>;
    static RadioTelemetryExport setRadioTelemetryExport(RadioTelemetryExport handler);

private:
    void onHexIdsToggled(bool checked);
    void refreshOnChange();

    vorn::gui::wx::TabControl* m_tabs = nullptr;
    vorn::gui::wx::CheckBox* m_hexIds = nullptr;
    vorn::gui::wx::Button* m_close = nullptr;
    vorn::GuardedPtr<vorncom::Ecu> m_ecu;
    TelemetrySetup m_setup;
    bool m_autoByteCount = false;
    vorn::SignalConnection m_changedConnection;
    vorn::SignalConnection m_definitionConnection;
    vorn::SignalConnection m_resetConnection;
};

class CanTelemetrySetupDialog : public vorn::gui::wx::Frame {
public:
    explicit CanTelemetrySetupDialog(wxWindow* parent);
    ~CanTelemetrySetupDialog() override;

    // The frame's session: the view follows it, not the main frame's.
    void setSession(Session* session);
    CanTelemetrySetupView* view() const { return m_view; }

    // At most one set-up dialog per owner: opening again destroys the one
    // before. Returns the shown dialog.
    static CanTelemetrySetupDialog* open(wxWindow* owner, Session* session);

private:
    CanTelemetrySetupView* m_view = nullptr;
};
