#include "MidiController.h"

#include "app/base/controllers/FaderDeskSurface.h"

#include "framework/core/Logger.h"
#include "framework/core/TextConversion.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace vorn {

namespace {

std::mutex g_initMutex;
bool g_initialised = false;

void terminateAtExit() {
    std::lock_guard lock(g_initMutex);
    if (g_initialised)
        midiBackend().terminate();
    g_initialised = false;
}

double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

uint8_t byteOf(uint32_t word, int n) { return uint8_t((word >> (8 * n)) & 0xFF); }

}  // namespace

void forgetMidiInitialisation() {
    std::lock_guard lock(g_initMutex);
    g_initialised = false;
}

void ensureMidiInitialised() {
    std::lock_guard lock(g_initMutex);
    if (g_initialised)
        return;
    const int code = midiBackend().initialize();
    if (code != 0)
        throw PortMidiException(String("Failed to initialize MIDI library, code %1").arg(code));
    g_initialised = true;
    static const bool registered = (std::atexit(terminateAtExit), true);
    (void)registered;
}

std::vector<MidiInputDevice> midiInputDevices() {
    ensureMidiInitialised();
    MidiBackend& backend = midiBackend();
    std::vector<MidiInputDevice> out;
    const int count = backend.countDevices();
    for (int i = 0; i < count; ++i) {
        MidiDeviceRecord record;
        MidiInputDevice entry;
        if (backend.deviceInfo(i, record))
            entry = MidiInputDevice{i, record.input, DecodeString(record.name, 65001)};
        else
            entry = MidiInputDevice{-1, true, String()};
        if (!entry.name.empty() && entry.input)
            out.push_back(entry);
    }
    return out;
}

void midiControllerNames(std::vector<ControllerDeviceName>& names) {
    for (const MidiInputDevice& d : midiInputDevices())
        names.push_back(ControllerDeviceName{d.name, ControllerDeviceType::Midi, d.name});
}

int rescanMidiDevices() {
    MidiBackend& backend = midiBackend();
    backend.terminate();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int code = backend.initialize();
    if (code != 0) {
        // The library is down now: the next use tries to start it again.
        std::lock_guard lock(g_initMutex);
        g_initialised = false;
    }
    return code;
}

int findMidiDevice(const String& portName, bool input) {
    MidiBackend& backend = midiBackend();
    const int count = backend.countDevices();
    for (int i = 0; i < count; ++i) {
        MidiDeviceRecord record;
        if (backend.deviceInfo(i, record) && record.input == input && DecodeString(record.name, 65001) == portName)
            return i;
    }
    return -1;
}

MidiController::MidiController(const ControllerDeviceName& name, std::unique_ptr<MidiSurface> surface)
    : m_portName(name.name), m_surface(std::move(surface)) {
    if (!m_surface && FaderDeskSurface::isDeskPort(m_portName))
        m_surface = std::make_unique<FaderDeskSurface>();
    m_info.name = name;
    m_info.channels = 16;
    m_info.buttons = 128;
    m_info.ccs = 128;
    ensureMidiInitialised();
    MidiControllerTimer::instance().add(this);
}

MidiController::~MidiController() {
    MidiControllerTimer::instance().remove(this);
    close();
}

bool MidiController::open() {
    close();
    const int in = findMidiDevice(m_portName, true);
    if (in < 0)
        return false;
    const int out = findMidiDevice(m_portName, false);
    MidiBackend& backend = midiBackend();
    m_streams = std::make_unique<Streams>();
    if (const int code = backend.openInput(&m_streams->input, in, 10); code != 0) {
        logging::error(String("Failed to open MIDI input device ") + String::number(in) + ", error code " +
                       String::number(code));
        m_streams.reset();
        return false;
    }
    if (out >= 0) {
        if (const int code = backend.openOutput(&m_streams->output, out, 10, 0); code != 0) {
            logging::error(String("Failed to open MIDI output device ") + String::number(out) + ", error code " +
                           String::number(code));
            m_streams->output = nullptr;
        }
    }
    m_inSysEx = false;
    m_sysex.clear();
    if (m_surface) {
        m_surface->reset(*this);
        m_surface->describe(m_info);
    }
    m_listeners.notifyOpened(this);
    return true;
}

void MidiController::close() {
    if (!m_streams)
        return;
    MidiBackend& backend = midiBackend();
    if (m_streams->input)
        backend.close(m_streams->input);
    if (m_streams->output)
        backend.close(m_streams->output);
    m_streams.reset();
}

bool MidiController::poll() {
    if (!m_streams)
        return false;
    if (m_surface)
        m_surface->tick(*this);
    bool any = false;
    MidiEvent event;
    // A listener may close the device while its signal is handled.
    while (m_streams && midiBackend().read(m_streams->input, &event, 1) == 1) {
        any = true;
        handleMessage(event.message);
    }
    return any;
}

void MidiController::handleMessage(uint32_t m) {
    const uint8_t b[4] = {byteOf(m, 0), byteOf(m, 1), byteOf(m, 2), byteOf(m, 3)};
    if (m_inSysEx) {
        if (b[0] < 0x80) {
            for (uint8_t byte : b) {
                if (byte == 0xF7) {
                    std::vector<uint8_t> message;
                    message.swap(m_sysex);
                    m_inSysEx = false;
                    if (m_surface)
                        m_surface->sysexReceived(*this, message);
                    return;
                }
                m_sysex.push_back(byte);
            }
            return;
        }
        if (b[0] == 0xF7) {
            std::vector<uint8_t> message;
            message.swap(m_sysex);
            m_inSysEx = false;
            if (m_surface)
                m_surface->sysexReceived(*this, message);
            return;
        }
        m_inSysEx = false;
        m_sysex.clear();
    } else if (b[0] == 0xF0) {
        m_inSysEx = true;
        m_sysex.assign(b + 1, b + 4);
        return;
    }
    if (m_surface && m_surface->filterMessage(*this, MidiEvent{m, 0}))
        return;
    if ((m & 0xFFFFFFF0u) == 0x007F0090u)
        return;
    ControllerSignal signal;
    signal.id.channel = b[0] & 0x0F;
    signal.id.index = b[1];
    switch (b[0] & 0xF0) {
    case 0xB0:
        signal.id.type = ControllerSignalType::CC;
        signal.value = vorncom::Var(uint8_t(b[2]));
        signal.centre = vorncom::Var(uint8_t(64));
        break;
    case 0x90:
        signal.id.type = ControllerSignalType::Button;
        signal.value = vorncom::Var(uint8_t(b[2]));
        signal.pressed = b[2] != 0;
        break;
    case 0x80:
        signal.id.type = ControllerSignalType::Button;
        signal.value = vorncom::Var(uint8_t(b[2]));
        break;
    default:
        return;
    }
    dispatch(signal);
}

void MidiController::dispatch(const ControllerSignal& signal) {
    m_listeners.notifySignal(this, signal);
    if (!m_surface)
        return;
    ControllerSignal translated;
    m_surface->translate(translated, signal);
    if (translated.id.type != ControllerSignalType::Unknown)
        m_listeners.notifySignal(this, translated);
}

void MidiController::sendFeedback(const ControllerSignalID& id, const ControllerFeedback& feedback) {
    if (!hasOutput())
        return;
    if (m_surface) {
        m_surface->sendFeedback(*this, id, feedback);
        return;
    }
    const uint8_t value7 = feedbackValue7(feedback);
    const auto channel = uint8_t(id.channel & 0x0F);
    if (id.type == ControllerSignalType::CC)
        sendShort(midiWord(uint8_t(0xB0 | channel), uint8_t(id.index & 0xFF), value7));
    else if (id.type == ControllerSignalType::Button && feedback.value == 0.0)
        sendShort(midiWord(uint8_t(0x80 | channel), uint8_t(id.index & 0xFF), 0));
    else if (id.type == ControllerSignalType::Button)
        sendShort(midiWord(uint8_t(0x90 | channel), uint8_t(id.index & 0xFF), 127));
}

void MidiController::sendShort(uint32_t message) {
    if (hasOutput())
        midiBackend().writeShort(m_streams->output, 0, message);
}

void MidiController::sendSysEx(const std::vector<uint8_t>& bytes) {
    if (hasOutput())
        midiBackend().writeSysEx(m_streams->output, 0, bytes);
}

void MidiController::sendRing(uint8_t channel, uint8_t ring, const ControllerFeedback& feedback) {
    const double scaled = std::clamp(feedback.value * 10.0 + (feedback.zeroCentred ? 5.0 : 0.0), 0.0, 10.0);
    const auto position = uint8_t(scaled);
    const uint8_t mode = feedback.zeroCentred ? 0x11 : 0x21;
    sendShort(midiWord(uint8_t(0xB0 | (channel & 0x0F)), uint8_t(0x30 + ring), uint8_t(mode + position)));
}

uint8_t feedbackValue7(const ControllerFeedback& feedback) {
    return uint8_t(std::clamp(feedback.value * 127.0 + (feedback.zeroCentred ? 64.0 : 0.0), 0.0, 127.0));
}

ControllerSignal relativeSteps(const vorncom::Var& value) {
    const auto v = uint8_t(value.payload() & 0xFF);
    ControllerSignal out;
    out.delta = (v & 0x40) ? -int32_t(v & 0x3F) : int32_t(v & 0x3F);
    return out;
}

MidiControllerTimer& MidiControllerTimer::instance() {
    static MidiControllerTimer timer;
    return timer;
}

MidiControllerTimer::MidiControllerTimer() : m_clock(steadySeconds) {
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { pollAll(); });
    m_lastEvent = m_clock();
}

MidiControllerTimer::~MidiControllerTimer() { stop(); }

void MidiControllerTimer::setClock(std::function<double()> clock) {
    m_clock = clock ? std::move(clock) : std::function<double()>(steadySeconds);
    m_lastEvent = m_clock();
}

void MidiControllerTimer::add(MidiController* controller) {
    if (std::find(m_controllers.begin(), m_controllers.end(), controller) != m_controllers.end())
        return;
    if (m_controllers.empty()) {
        m_lastEvent = m_clock();
        setPeriod(1);
    }
    m_controllers.push_back(controller);
}

void MidiControllerTimer::remove(MidiController* controller) {
    std::erase(m_controllers, controller);
    if (m_controllers.empty())
        stop();
}

void MidiControllerTimer::pollAll() {
    // A poll may end in a listener that destroys a controller: walk a copy.
    const std::vector<MidiController*> controllers = m_controllers;
    bool any = false;
    for (MidiController* c : controllers)
        if (std::find(m_controllers.begin(), m_controllers.end(), c) != m_controllers.end() && c->poll())
            any = true;
    if (any) {
        m_lastEvent = m_clock();
        setPeriod(1);
    } else if (m_clock() - m_lastEvent > 10.0) {
        setPeriod(100);
    }
}

void MidiControllerTimer::setPeriod(int ms) {
    if (m_running && ms == m_period)
        return;
    m_period = ms;
    m_running = true;
    // Without an application there is no event loop to deliver the timer:
    // the period is kept, and pollAll is called by hand.
    if (!m_timer && wxAppConsole::GetInstance())
        m_timer = std::make_unique<wxTimer>(this, wxID_ANY);
    if (m_timer)
        m_timer->Start(ms, wxTIMER_CONTINUOUS);
}

void MidiControllerTimer::stop() {
    m_running = false;
    // Dropped, not only stopped: no toolkit timer outlives the last
    // controller into the exit of the program.
    if (m_timer)
        m_timer->Stop();
    m_timer.reset();
}

}  // namespace vorn
