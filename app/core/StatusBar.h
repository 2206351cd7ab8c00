#pragma once
// The main window's status bar: the message text, a progress gauge that hides
// itself about a second after the work ends, and six small panes that show,
// and switch with a double click, the state of the session: freeze,
// coarse/fine editing, PC logging, auto store, the ECU's EE checksum and the
// comms link. A pane asks its source each time it paints; the sources are
// the bar's host (the main frame) and the session's ECU. Each ECU hook-up
// replaces the connections of the previous one; the slots are bound to their
// receivers' guards, so a destroyed pane is simply skipped. GUI thread only.

#include "ecu/session/base/EcuError.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/grids/AnimTimer.h"

#include <wx/colour.h>
#include <wx/statusbr.h>
#include <wx/window.h>

#include <chrono>
#include <functional>
#include <vector>

class wxGauge;
namespace vorn::gui::wx {
class Label;
}

class Session;

// What the panes show and do, given by the window that owns the bar. The
// defaults are the neutral state of a program without a calibration.
class StatusBarHost {
public:
    virtual ~StatusBarHost() = default;
    virtual bool freezeOn() const { return false; }
    virtual void toggleFreeze() {}
    // The shortcut of the freeze command in its localised form; empty when
    // it has none.
    virtual vorn::String freezeShortcutText() const { return vorn::String(); }
    virtual bool coarseEdit() const { return false; }
    virtual void toggleCoarseEdit() {}
    virtual void startPcLogging() {}
    virtual void stopPcLogging() {}
    // -1 without an auto-store object in the definition, else 0 off, 1 on.
    virtual int autoStoreState() const { return -1; }
    virtual void setAutoStore(bool) {}
    virtual bool eeChecksumError() const { return false; }
    // The calibration is open and its ECU online and identified.
    virtual bool canStoreChanges() const { return false; }
    virtual void storeChanges() {}

    vorn::Signal<> freezeChanged;
    vorn::Signal<> coarseEditChanged;
    vorn::Signal<int> pcLoggingStateChanged;
    vorn::Signal<> eeStateChanged;
    vorn::Signal<> actionsReloaded;
};

// How a state pane paints: a box over the whole pane and a centred text.
struct PaneLook {
    wxColour background;
    vorn::String text;
    wxColour textColour;
    bool bold = false;
};

// The common part of the owner-drawn panes: painted from look(), a left
// double click runs the pane's action and repaints.
class StatePane : public wxWindow, public vorn::GuardedObject {
public:
    StatePane(wxWindow* parent, const char* name, StatusBarHost* host);
    virtual PaneLook look() const = 0;
    virtual void doubleClicked() {}
    // The pane's fixed size: minimum, maximum and current.
    void fixSize(const wxSize& size);

protected:
    StatusBarHost* host() const { return m_host; }
    virtual void paint(wxDC& dc);

private:
    void onPaint(wxPaintEvent& event);
    StatusBarHost* m_host;
};

class FreezeStatePane : public StatePane {
public:
    FreezeStatePane(wxWindow* parent, StatusBarHost* host);
    PaneLook look() const override;
    void doubleClicked() override;
    // "Freeze ON." or "Freeze OFF.", with " Toggle with " and the shortcut.
    vorn::String toolTipText() const;
    void rebuildToolTip();

protected:
    void paint(wxDC& dc) override;
};

class CoarseFineStatePane : public StatePane {
public:
    CoarseFineStatePane(wxWindow* parent, StatusBarHost* host);
    PaneLook look() const override;
    void doubleClicked() override;
};

class PcLoggingStatePane : public StatePane {
public:
    PcLoggingStatePane(wxWindow* parent, StatusBarHost* host);
    PaneLook look() const override;
    void doubleClicked() override;
    // 0 off, 1 off but set up, 2 logging.
    void setState(int state);
    int state() const { return m_state; }

private:
    int m_state = 0;
};

// The auto-store state; the status bar asks it to repaint whenever the ECU's
// data changes.
class AutoStoreStatePane : public StatePane {
public:
    AutoStoreStatePane(wxWindow* parent, StatusBarHost* host);
    PaneLook look() const override;
    void doubleClicked() override;
    int paintCount() const { return m_paints; }

protected:
    void paint(wxDC& dc) override;

private:
    int m_paints = 0;
};

class EEStatePane : public StatePane {
public:
    EEStatePane(wxWindow* parent, StatusBarHost* host);
    PaneLook look() const override;
    void doubleClicked() override;
    vorn::String toolTipText() const;
    void rebuildToolTip();
};

// Shows the comms state of the current ECU: an icon and a short label, the
// long text as the tool tip. "Offline" blinks: the phase flips every 500 ms
// on the ticks of the animation timer, which the pane holds only while
// offline.
class CommsStatePane : public wxWindow, public vorn::GuardedObject {
public:
    enum State { Disconnected = 0, Connecting = 1, Online = 2, Offline = 3, Errors = 4 };
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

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

    // The box behind the text (invalid: none) and the text colour of the
    // current state and blink phase.
    wxColour boxColour() const;
    wxColour textColour() const;
    bool blinkPhase() const { return m_blinkPhase; }
    bool holdsTimer() const { return m_timer.get() != nullptr; }
    // One tick of the animation timer.
    void blinkTick();
    // The time the blink measures; the steady clock unless set.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    wxSize DoGetBestSize() const override;

private:
    void onPaint(wxPaintEvent& event);
    void releaseTimer();
    void repaintWithBar();

    int m_state = Disconnected;
    bool m_blinkPhase = true;
    Clock m_clock;
    std::chrono::steady_clock::time_point m_blinkStart;
    vorn::RefCountedGuardedPtr<vorn::gui::wx::AnimTimer> m_timer;
    vorn::SignalConnection m_tick;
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

    // A null host gives the neutral panes; the host must outlive the bar.
    explicit StatusBar(wxWindow* parent, StatusBarHost* host = nullptr);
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
    FreezeStatePane* freezeStatePane() const { return m_freezePane; }
    CoarseFineStatePane* coarseFineStatePane() const { return m_coarseFinePane; }
    PcLoggingStatePane* pcLoggingStatePane() const { return m_pcLoggingPane; }
    EEStatePane* eeStatePane() const { return m_eePane; }
    int hideCountdown() const { return m_hideCountdown; }
    bool holdsFrameClock() const { return m_clock.get() != nullptr; }
    std::size_t connectionCount() const { return m_commsConnections.size() + m_autoStoreConnections.size(); }

    // The height of "Tp" in the default GUI font, measured once.
    static int lineHeight();
    // Shows the text of field 0 (the bar paints its own background).
    vorn::gui::wx::Label* label() const { return m_label; }

protected:
    void DoUpdateStatusText(int field) override;

private:
    void countdownStep();
    void releaseClock();
    void placePanes();

    StatusBarHost m_neutralHost;
    vorn::gui::wx::Label* m_label = nullptr;
    wxGauge* m_gauge = nullptr;
    FreezeStatePane* m_freezePane = nullptr;
    CoarseFineStatePane* m_coarseFinePane = nullptr;
    PcLoggingStatePane* m_pcLoggingPane = nullptr;
    AutoStoreStatePane* m_autoStorePane = nullptr;
    EEStatePane* m_eePane = nullptr;
    CommsStatePane* m_commsPane = nullptr;
    std::vector<vorn::SignalConnection> m_commsConnections;
    std::vector<vorn::SignalConnection> m_autoStoreConnections;
    std::vector<vorn::SignalConnection> m_hostConnections;
    int m_hideCountdown = -1;
    vorn::RefCountedGuardedPtr<vorn::gui::wx::AnimTimer> m_clock;
    vorn::SignalConnection m_tick;
};
