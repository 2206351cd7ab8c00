#pragma once
// The fader desk (Behringer X-Touch) must be switched into its control mode by
// a SysEx handshake before its encoders send relative steps and take LED-ring
// values.

#include "app/base/controllers/MidiController.h"

#include <cstdint>
#include <vector>

namespace vorn {

class FaderDeskSurface : public MidiSurface {
public:
    enum State : uint32_t { HandshakeDone = 0, QueryDue = 1, QuerySent = 2, ModeSent = 3 };

    static const std::vector<uint8_t>& queryMessage();
    static const std::vector<uint8_t>& modeMessage();
    // Port names that denote the desk.
    static bool isDeskPort(const String& portName);

    FaderDeskSurface();

    void describe(ControllerDeviceInfo& info) override;
    void reset(MidiController& controller) override;
    void tick(MidiController& controller) override;
    void sysexReceived(MidiController& controller, const std::vector<uint8_t>& bytes) override;
    void sendFeedback(MidiController& controller, const ControllerSignalID& id, const ControllerFeedback& feedback) override;
    void resendMode(MidiController& controller) override;
    void translate(ControllerSignal& out, const ControllerSignal& in) override;

    State state() const { return m_state; }
    bool controlMode() const { return m_controlMode; }

private:
    void sendMode(MidiController& controller);

    State m_state = QueryDue;
    bool m_controlMode = false;
    double m_retryStart = 0.0;  // seconds on the poll timer's clock
};

}  // namespace vorn
