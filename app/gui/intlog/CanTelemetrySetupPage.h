#pragma once
// One tab of the CAN telemetry set-up: one telemetry channel of the ECU.
// The user picks a message, sees its byte layout, edits the channel's and
// the message's settings in a property panel (every setting is an ECU
// object, written through the calibration like any other edit) and is
// warned of conflicting messages. Its tool bar loads and saves set-up
// files, exports DBC files and radio telemetry and shows the channel
// information. GUI thread only.

#include "app/base/intlog/CanTelemetryModel.h"

#include "framework/core/GuardedPtr.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/controls/Panel.h"

#include <memory>

class CanTelemetrySetupView;
class StreamGridCAN;

namespace vorn::gui::wx {
class AuiToolBar;
class ComboBox;
class IconLabel;
class PropertyGridPanel;
class TabControl;
}  // namespace vorn::gui::wx

class CanTelemetrySetupPage : public vorn::gui::wx::Panel {
public:
    CanTelemetrySetupPage(wxWindow* parent, CanTelemetrySetupView* view, std::shared_ptr<CanTeleChannel> channel,
                          vorncom::Ecu* ecu);
    ~CanTelemetrySetupPage() override;

    CanTeleChannel* channel() const { return m_channel.get(); }
    CANTeleMsg* currentMessage() const;
    void fillMessages();
    void selectMessage(int index);
    void refreshProperties();
    void refresh();
    void onChange();
    void updateWarning();

    // In hexadecimal while the view's "Hex IDs" is ticked, else decimal.
    vorn::String canIdText() const;
    void setCanIdText(vorn::String text);

    void importSetup();
    void exportSetup();
    void exportDbc();
    void showInfo();
    vorn::String buildInfoHtml();

    // The warning's text; empty while it is hidden.
    vorn::String warningText() const;
    vorn::gui::wx::IconLabel* warning() const { return m_warning; }
    vorn::gui::wx::ComboBox* messageSelector() const { return m_selector; }
    vorn::PropertyModel& properties() { return m_properties; }
    vorn::gui::wx::PropertyGridPanel* propertyPanel() const { return m_panel; }
    vorn::gui::wx::AuiToolBar* toolbar() const { return m_toolbar; }
    StreamGridCAN* streamGrid() const { return m_grid.get(); }

    vorn::gui::wx::Action importAction, exportAction, dbcAction, radioAction, infoAction;

private:
    int idBase() const;
    // Runs a command; an exception becomes an error box.
    template <class F>
    void guarded(F&& command);
    // Export and DBC export switch the auto byte count off first and give
    // it back when the command fails.
    template <class F>
    void withAutoByteCountOff(F&& write);
    vorn::String setupFolder(const char* lastResort) const;

    vorn::GuardedPtr<CanTelemetrySetupView> m_viewGuard;
    CanTelemetrySetupView* m_view;
    std::shared_ptr<CanTeleChannel> m_channel;
    vorn::gui::wx::ComboBox* m_selector = nullptr;
    std::unique_ptr<StreamGridCAN> m_grid;
    vorn::PropertyModel m_properties;
    vorn::gui::wx::PropertyGridPanel* m_panel = nullptr;
    vorn::gui::wx::AuiToolBar* m_toolbar = nullptr;
    vorn::gui::wx::IconLabel* m_warning = nullptr;
    vorn::String m_warningText;
};
