#include "FaderDeskSurface.h"

namespace vorn {

const std::vector<uint8_t>& FaderDeskSurface::queryMessage() {
    static const std::vector<uint8_t> bytes{0xF0, 0x40, 0x41, 0x42, 0x51, 0, 0, 0, 0, 0, 0, 0, 0, 0xF7};
    return bytes;
}

const std::vector<uint8_t>& FaderDeskSurface::modeMessage() {
    static const std::vector<uint8_t> bytes{0xF0, 0x40, 0x41, 0x42, 0x59, 0x01, 0, 0, 0, 0, 0, 0, 0, 0xF7};
    return bytes;
}

bool FaderDeskSurface::isDeskPort(const String& portName) { return portName.Find("X-TOUCH") != wxNOT_FOUND; }

FaderDeskSurface::FaderDeskSurface() : m_retryStart(MidiControllerTimer::instance().now()) {}

void FaderDeskSurface::describe(ControllerDeviceInfo& info) {
    info.encoders = 8;
    info.encoderButtons = 8;
}

void FaderDeskSurface::reset(MidiController&) { m_state = QueryDue; }

void FaderDeskSurface::tick(MidiController& controller) {
    if (m_state == QueryDue) {
        controller.sendSysEx(queryMessage());
        m_state = QuerySent;
    } else if (m_state == QuerySent) {
        const double now = MidiControllerTimer::instance().now();
        if (now - m_retryStart > 1.0) {
            m_retryStart = now;
            m_state = QueryDue;
        }
    }
}

void FaderDeskSurface::sendMode(MidiController& controller) {
    controller.sendSysEx(modeMessage());
    m_controlMode = true;
    m_state = ModeSent;
}

void FaderDeskSurface::sysexReceived(MidiController& controller, const std::vector<uint8_t>& b) {
    if (b.size() < 8 || b[0] != 0x40 || b[1] != 0x41 || b[2] != 0x42)
        return;
    if (m_state == QuerySent && b[3] == 0x51)
        sendMode(controller);
    else if (m_state == ModeSent && b[3] == 0x59)
        m_state = HandshakeDone;
}

void FaderDeskSurface::resendMode(MidiController& controller) {
    if (m_state == HandshakeDone)
        sendMode(controller);
}

void FaderDeskSurface::translate(ControllerSignal& out, const ControllerSignal& in) {
    out.clear();
    if (!m_controlMode)
        return;
    if (in.id.type == ControllerSignalType::CC && in.id.index >= 16 && in.id.index <= 23) {
        out = relativeSteps(in.value);
        out.id = ControllerSignalID{ControllerSignalType::Encoder, in.id.channel, uint16_t(in.id.index - 16), 0};
    } else if (in.id.type == ControllerSignalType::Button && in.id.index >= 32 && in.id.index <= 39) {
        out.id = ControllerSignalID{ControllerSignalType::EncoderButton, in.id.channel, uint16_t(in.id.index - 32), 0};
        // The push carries its state, so links to the encoder's button act.
        out.pressed = in.pressed;
    }
}

void FaderDeskSurface::sendFeedback(MidiController& controller, const ControllerSignalID& id,
                                    const ControllerFeedback& feedback) {
    const auto channel = uint8_t(id.channel & 0x0F);
    switch (id.type) {
    case ControllerSignalType::Encoder:
        if (id.index > 0xFF)
            throw narrow_cast_error("encoder index " + std::to_string(id.index) + " does not fit uint8_t");
        // The rings answer on channel 0 only.
        controller.sendRing(0, uint8_t(id.index), feedback);
        return;
    case ControllerSignalType::CC:
        if (m_controlMode) {
            const int ring = int(id.index) - 16;
            if (ring >= 0 && ring <= 7)
                controller.sendRing(channel, uint8_t(ring), feedback);
            return;
        }
        if (id.index >= 1 && id.index <= 15)
            controller.sendShort(midiWord(0xB0, uint8_t(id.index), feedback.zeroCentred ? 1 : 0));
        controller.sendShort(midiWord(uint8_t(0xB0 | channel), uint8_t(id.index & 0xFF), feedbackValue7(feedback)));
        return;
    case ControllerSignalType::Button:
        controller.sendShort(midiWord(uint8_t(0x90 | channel), uint8_t(id.index & 0xFF), feedback.value == 0.0 ? 0 : 127));
        return;
    default:
        return;
    }
}

}  // namespace vorn
