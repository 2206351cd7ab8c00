#pragma once
// The diagnostics window: the live status messages of the ECU session
// mediator beside the comms monitor, and the button that writes the
// support report (DiagnosticsReport.h) with the parts the check boxes
// choose. It follows the main frame's current session. One per main frame,
// made on first use of Help > Diagnostics.

#include "app/core/DiagnosticsReport.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/shell/Frame.h"

#include <functional>
#include <memory>

class Session;
class StatusMessageModel;

namespace vorn {
class Model;
}

namespace vorncom {
class Ecu;
}

namespace vorn::gui::wx {
class Button;
class CheckBox;
class Hyperlink;
class Label;
class LabelDivider;
class ModelGridAuto;
class Panel;
class SplitterLayout;
}  // namespace vorn::gui::wx

// What the comms monitor lends the window: its panel, bound to one ECU at a
// time. Until a monitor is registered the window shows the status messages
// alone.
class DiagnosticsCommsPane {
public:
    virtual ~DiagnosticsCommsPane() = default;
    virtual wxWindow* window() = 0;
    // Null drops the binding.
    virtual void setEcu(vorncom::Ecu* ecu) = 0;
};

// Makes the window's comms pane a comms monitor of its own, beside the one
// the views may show.
void installDiagnosticsCommsMonitor();

class DiagnosticsFrame : public vorn::gui::wx::Frame {
public:
    using CommsPaneFactory = std::function<std::unique_ptr<DiagnosticsCommsPane>(wxWindow* parent)>;
    // Returns the factory it replaced.
    static CommsPaneFactory setCommsPaneFactory(CommsPaneFactory factory);

    // The support address of the e-mail link.
    static constexpr const char* kSupportAddress = "support@zol-calvix.com";

    // parent: the main frame, whose current session the window shows.
    explicit DiagnosticsFrame(wxWindow* parent);
    ~DiagnosticsFrame() override;

    // Shows a session's status messages and comms; null shows none.
    void setSession(Session* session);
    Session* session() const { return m_session.get(); }
    // Writes the report into the "Diagnostics" folder and opens its
    // folder; the path written (empty when nothing was).
    vorn::String saveReport();
    // The save button: writes the report and tells the user in a box where
    // it went (or that it could not be written).
    void saveReportAndTell();
    // What the check boxes choose.
    DiagnosticsReportOptions options() const;

    vorn::gui::wx::CheckBox* checkApplicationLog() const { return m_checkApplicationLog; }
    vorn::gui::wx::CheckBox* checkStatusLog() const { return m_checkStatusLog; }
    vorn::gui::wx::CheckBox* checkCommsLog() const { return m_checkCommsLog; }
    // Null without a comms pane.
    vorn::gui::wx::Label* commsLabel() const { return m_commsLabel; }
    wxWindow* commsWindow() const { return m_comms ? m_comms->window() : nullptr; }
    vorn::gui::wx::CheckBox* checkCalibration() const { return m_checkCalibration; }
    vorn::gui::wx::CheckBox* checkApplicationScreenshot() const { return m_checkApplicationScreenshot; }
    vorn::gui::wx::Button* saveButton() const { return m_saveButton; }
    vorn::gui::wx::Hyperlink* emailLink() const { return m_emailLink; }
    vorn::gui::wx::ModelGridAuto* statusGrid() const { return m_status; }
    bool followsStatusEnd() const { return m_followStatusEnd; }

private:
    void onStatusChanged();

    vorn::gui::wx::Panel* m_panel = nullptr;
    vorn::gui::wx::LabelDivider* m_reportDivider = nullptr;
    vorn::gui::wx::CheckBox* m_checkApplicationLog = nullptr;
    vorn::gui::wx::CheckBox* m_checkStatusLog = nullptr;
    vorn::gui::wx::CheckBox* m_checkCommsLog = nullptr;
    vorn::gui::wx::CheckBox* m_checkCalibration = nullptr;
    vorn::gui::wx::CheckBox* m_checkApplicationScreenshot = nullptr;
    vorn::gui::wx::Button* m_saveButton = nullptr;
    vorn::gui::wx::Hyperlink* m_emailLink = nullptr;
    vorn::gui::wx::LabelDivider* m_diagnosticsDivider = nullptr;
    vorn::gui::wx::SplitterLayout* m_splitter = nullptr;
    vorn::gui::wx::Label* m_statusLabel = nullptr;
    vorn::gui::wx::ModelGridAuto* m_status = nullptr;
    vorn::gui::wx::Label* m_commsLabel = nullptr;
    std::unique_ptr<DiagnosticsCommsPane> m_comms;
    vorn::GuardedPtr<Session> m_session;
    // The mediator owns the status messages; the guard reads null once they
    // are gone.
    StatusMessageModel* m_statusModel = nullptr;
    vorn::GuardedPtr<vorn::Model> m_statusModelGuard;
    bool m_followStatusEnd = true;
    vorn::SignalConnection m_statusRows;
    vorn::SignalConnection m_statusData;
    vorn::SignalConnection m_scrolled;
    vorn::SignalConnection m_sessionChanged;
};
