/*
 * Turns encoder records from a shared VSB port into controller signals for the listeners. The
 * port's callback posts each record as a delegate, and handleEncoder then sends up to two signals
 * for it.
 */
#include "app/base/controllers/PotBoxController.h"

#include "framework/core/MessageDelegate.h"

namespace vorn {

PotBoxController::PotBoxController(const ControllerDeviceName& name) {
    m_info.name = name;
    m_info.encoders = 4;
    m_info.encoderButtons = 4;
    CommsError flags = ErrorNone;
    m_port = getVsbPort(name.dev, flags);
    // The device info is already filled in, so a box without a port can still be described.
    if (!m_port) return;
    // The delegate may run after the box is gone; the guarded pointer then gives null and the
    // record is dropped.
    GuardedPtr<PotBoxController> self(this);
    // Runs on the port's thread: it only copies the record across.
    m_port->setEncoderCallback([self](const VSBRotaryEncoder& encoder) {
        postDelegate(
            [](const GuardedPtr<PotBoxController>& box, const VSBRotaryEncoder& record) {
                if (PotBoxController* live = box.get()) live->handleEncoder(record);
            },
            self, encoder);
    });
}

PotBoxController::~PotBoxController() = default;

bool PotBoxController::isOpen() const { return m_port && m_port->isOpen(); }

void PotBoxController::handleEncoder(const VSBRotaryEncoder& encoder) {
    ControllerSignal signal;
    signal.id.index = static_cast<uint16_t>(encoder.index & 0xFFFF);
    // The 64-bit time is split, low half first: 0x100000005 becomes 5 and 1.
    signal.extra[0] = static_cast<uint32_t>(encoder.timeUs & 0xFFFFFFFFu);
    signal.extra[1] = static_cast<uint32_t>(encoder.timeUs >> 32);
    if (encoder.button != 0) {
        signal.id.type = ControllerSignalType::EncoderButton;
        signal.pressed = true;
        m_listeners.notifySignal(this, signal);
    }
    if (encoder.delta != 0) {
        signal.id.type = ControllerSignalType::Encoder;
        signal.delta = encoder.delta;
        m_listeners.notifySignal(this, signal);
    }
}

}  // namespace vorn
