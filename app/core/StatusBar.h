#pragma once
// The main window's status bar: the message text, a progress gauge that hides
// itself about a second after the work ends, and the panes that follow the
// current ECU (the comms state and the auto-store state). Each ECU hook-up
// replaces the connections of the previous one; the slots are bound to their
// receivers' guards, so a destroyed pane is simply skipped. GUI thread only.

#include "ecu/session/base/EcuError.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/grids/AnimTimer.h"

#include <wx/statusbr.h>
#include <wx/window.h>

#include <vector>

class wxGauge;

class Session;

// Shows the comms state of the current ECU: an icon and a short label, the
// long text as the tool tip.
class CommsStatePane : public wxWindow, public vorn::GuardedObject {
public:
    enum State { Disconnected = 0, Connecting = 1, Online = 2, Offline = 3, Errors = 4 };

    explicit CommsStatePane(wxWindow* parent);

    // The status handler of the ECU's comms-status signal.
    void onCommsStatus(const vorncom::CommsStatus& status);
    static State stateOf(const vorncom::CommsStatus& status);

    void setState(int state);
    int state() const { return m_state; }
    // Empty for a state outside the five.
    static vorn::String shortLabel(int state);
    static vorn::String longText(int state);
    static vorn::String iconName(int state);

    wxSize DoGetBestSize() const override;

private:
    void onPaint(wxPaintEvent& event);
    int m_state = Disconnected;
};

// The auto-store state; the status bar asks it to repaint whenever the ECU's
// data changes.
class AutoStoreStatePane : public wxWindow, public vorn::GuardedObject {
public:
    explicit AutoStoreStatePane(wxWindow* parent);
    wxSize DoGetBestSize() const override;
    int paintCount() const { return m_paints; }

private:
    void onPaint(wxPaintEvent& event);
    int m_paints = 0;
};

class StatusBar : public wxStatusBar, public vorn::GuardedObject {
public:
    enum Field {
        TextField = 0,
        ProgressField = 1,
        FreezeField = 2,
        CoarseFineField = 3,
        PcLoggingField = 4,
        AutoStoreField = 5,
        EEField = 6,
        CommsField = 7,
        FieldCount = 8
    };
    static constexpr int kGaugeWidth = 89;
    static constexpr int kGaugeRange = 100;

    explicit StatusBar(wxWindow* parent);
    ~StatusBar() override;

    // p in [0, 1) shows the gauge at that fraction; p below 0 or from 1 on
    // lets it hide after the default frame rate's number of ticks.
    void progress(double p);
    // Connects the panes to the signals of the session's ECU (its comms
    // state comes through the session) in place of the previous ones;
    // nothing without a session or an ECU.
    void setEcu(Session* holder);
    void refreshAutoStore();

    wxGauge* gauge() const { return m_gauge; }
    CommsStatePane* commsStatePane() const { return m_commsPane; }
    AutoStoreStatePane* autoStoreStatePane() const { return m_autoStorePane; }
    int hideCountdown() const { return m_hideCountdown; }
    bool holdsFrameClock() const { return m_clock.get() != nullptr; }
    std::size_t connectionCount() const { return m_commsConnections.size() + m_autoStoreConnections.size(); }

private:
    void countdownStep();
    void releaseClock();
    void placePanes();

    wxGauge* m_gauge = nullptr;
    CommsStatePane* m_commsPane = nullptr;
    AutoStoreStatePane* m_autoStorePane = nullptr;
    std::vector<vorn::SignalConnection> m_commsConnections;
    std::vector<vorn::SignalConnection> m_autoStoreConnections;
    int m_hideCountdown = -1;
    vorn::RefCountedGuardedPtr<vorn::gui::wx::AnimTimer> m_clock;
    vorn::SignalConnection m_tick;
};
