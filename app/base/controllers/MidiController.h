#pragma once
// MIDI input ports as controller devices, polled on the GUI thread.

#include "app/base/controllers/ControllerDevice.h"
#include "app/base/controllers/MidiBackend.h"
#include "framework/core/Exception.h"

#include <wx/app.h>
#include <wx/event.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <vector>

namespace vorn {

class PortMidiException : public Exception {
public:
    using Exception::Exception;
};

struct MidiInputDevice {
    int index = -1;
    bool input = false;
    String name;
};

// Initialises the MIDI library once; a failed attempt is tried again next time.
void ensureMidiInitialised();
std::vector<MidiInputDevice> midiInputDevices();
void midiControllerNames(std::vector<ControllerDeviceName>& names);
// Re-initialises the library so that ports plugged in since are listed.
int rescanMidiDevices();
// The first index with exactly that name and direction, or -1.
int findMidiDevice(const String& portName, bool input);

class MidiController;

// The protocol of one particular desk.
class MidiSurface {
public:
    virtual ~MidiSurface() = default;
    virtual void describe(ControllerDeviceInfo& info) = 0;
    virtual void reset(MidiController& controller) = 0;
    virtual void tick(MidiController& controller) = 0;
    virtual bool filterMessage(MidiController&, const MidiEvent&) { return false; }
    // A SysEx message without its 0xF0 and 0xF7.
    virtual void sysexReceived(MidiController& controller, const std::vector<uint8_t>& bytes) = 0;
    virtual void sendFeedback(MidiController& controller, const ControllerSignalID& id, const ControllerFeedback& feedback) = 0;
    virtual void resendMode(MidiController& controller) = 0;
    // Sets out's type to Unknown when nothing derives from in.
    virtual void translate(ControllerSignal& out, const ControllerSignal& in) = 0;
};

class MidiController : public ControllerDevice {
public:
    // A desk's protocol may be given; none makes a plain MIDI device.
    explicit MidiController(const ControllerDeviceName& name, std::unique_ptr<MidiSurface> surface = nullptr);
    ~MidiController() override;

    bool isOpen() const override { return m_streams != nullptr; }
    bool open() override;
    void close() override;
    const ControllerDeviceInfo& deviceInfo() const override { return m_info; }
    void addListener(ControllerDeviceListener* listener) override { m_listeners.add(listener); }
    void removeListener(ControllerDeviceListener* listener) override { m_listeners.remove(listener); }
    void sendFeedback(const ControllerSignalID& id, const ControllerFeedback& feedback) override;

    // Drains the input; true when at least one event was read.
    bool poll();
    void handleMessage(uint32_t message);

    // For surfaces: writes to the output when one is open.
    void sendShort(uint32_t message);
    void sendSysEx(const std::vector<uint8_t>& bytes);
    void sendRing(uint8_t channel, uint8_t ring, const ControllerFeedback& feedback);
    bool hasOutput() const { return m_streams && m_streams->output; }
    MidiSurface* surface() const { return m_surface.get(); }

private:
    struct Streams {
        MidiStream input = nullptr;
        MidiStream output = nullptr;
    };
    void dispatch(const ControllerSignal& signal);

    String m_portName;
    std::unique_ptr<Streams> m_streams;
    bool m_inSysEx = false;
    std::vector<uint8_t> m_sysex;
    std::unique_ptr<MidiSurface> m_surface;
    ControllerListenerList m_listeners;
    ControllerDeviceInfo m_info;
};

// The 7-bit value of a feedback: 0..1 (or -0.5..+0.5 zero-centred) to 0..127.
uint8_t feedbackValue7(const ControllerFeedback& feedback);

// The steps a relative encoder's value stands for (bit 0x40 the sign).
ControllerSignal relativeSteps(const vorncom::Var& value);

// The one timer that polls every MIDI controller: 1 ms while data flows,
// 100 ms after 10 s without any.
class MidiControllerTimer : public wxEvtHandler {
public:
    static MidiControllerTimer& instance();

    void add(MidiController* controller);
    void remove(MidiController* controller);
    // What one timer event does.
    void pollAll();
    int period() const { return m_period; }
    // Seconds on the timer's clock.
    double now() const { return m_clock(); }
    bool running() const { return m_running; }
    // Seconds on a steady clock; tests install their own.
    void setClock(std::function<double()> clock);

private:
    MidiControllerTimer();
    ~MidiControllerTimer() override;
    void setPeriod(int ms);
    void stop();

    // Made on first use: without an application there is no loop to drive
    // it, and tests call pollAll themselves.
    std::unique_ptr<wxTimer> m_timer;
    int m_period = 0;
    bool m_running = false;
    std::vector<MidiController*> m_controllers;
    std::function<double()> m_clock;
    double m_lastEvent = 0.0;
};

}  // namespace vorn
