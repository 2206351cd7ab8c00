#include "MidiBackend.h"

#include <portmidi.h>

#include <algorithm>

namespace vorn {

void forgetMidiInitialisation();

namespace {

class PortMidiBackend final : public MidiBackend {
public:
    int initialize() override { return Pm_Initialize(); }
    int terminate() override { return Pm_Terminate(); }
    int countDevices() override { return Pm_CountDevices(); }
    bool deviceInfo(int index, MidiDeviceRecord& record) override {
        const PmDeviceInfo* info = Pm_GetDeviceInfo(index);
        if (!info)
            return false;
        record.name = info->name ? info->name : "";
        record.input = info->input != 0;
        record.output = info->output != 0;
        return true;
    }
    int openInput(MidiStream* stream, int device, int bufferSize) override {
        return Pm_OpenInput(stream, device, nullptr, bufferSize, nullptr, nullptr);
    }
    int openOutput(MidiStream* stream, int device, int bufferSize, int latency) override {
        return Pm_OpenOutput(stream, device, nullptr, bufferSize, nullptr, nullptr, latency);
    }
    int read(MidiStream stream, MidiEvent* events, int count) override {
        std::vector<PmEvent> buffer(size_t(std::max(count, 0)));
        const int got = Pm_Read(stream, buffer.data(), count);
        for (int i = 0; i < got; ++i)
            events[i] = MidiEvent{uint32_t(buffer[size_t(i)].message), buffer[size_t(i)].timestamp};
        return got;
    }
    int writeShort(MidiStream stream, int32_t when, uint32_t message) override {
        return Pm_WriteShort(stream, when, PmMessage(message));
    }
    int writeSysEx(MidiStream stream, int32_t when, const std::vector<uint8_t>& bytes) override {
        std::vector<unsigned char> copy(bytes.begin(), bytes.end());
        return Pm_WriteSysEx(stream, when, copy.data());
    }
    int close(MidiStream stream) override { return Pm_Close(stream); }
};

PortMidiBackend& portMidi() {
    static PortMidiBackend backend;
    return backend;
}

MidiBackend* g_backend = nullptr;

}  // namespace

MidiBackend& midiBackend() { return g_backend ? *g_backend : portMidi(); }

void setMidiBackend(MidiBackend* backend) {
    g_backend = backend;
    forgetMidiInitialisation();
}

int ReplayMidiBackend::addPort(const std::string& name, bool input) {
    Port p;
    p.record = MidiDeviceRecord{name, input, !input};
    m_ports.push_back(std::move(p));
    return int(m_ports.size()) - 1;
}

void ReplayMidiBackend::queue(int index, std::initializer_list<uint32_t> words) {
    auto& q = port(index).input;
    q.insert(q.end(), words.begin(), words.end());
}

int ReplayMidiBackend::initialize() {
    ++initializeCalls;
    return initializeResult;
}

int ReplayMidiBackend::terminate() {
    ++terminateCalls;
    return 0;
}

int ReplayMidiBackend::countDevices() { return int(m_ports.size()); }

bool ReplayMidiBackend::deviceInfo(int index, MidiDeviceRecord& record) {
    if (index < 0 || size_t(index) >= m_ports.size())
        return false;
    record = m_ports[size_t(index)].record;
    return true;
}

int ReplayMidiBackend::openInput(MidiStream* stream, int device, int) {
    if (openInputResult != 0)
        return openInputResult;
    Port& p = port(device);
    p.open = true;
    *stream = &p;
    return 0;
}

int ReplayMidiBackend::openOutput(MidiStream* stream, int device, int, int) {
    if (openOutputResult != 0)
        return openOutputResult;
    Port& p = port(device);
    p.open = true;
    *stream = &p;
    return 0;
}

ReplayMidiBackend::Port* ReplayMidiBackend::portOf(MidiStream stream) { return static_cast<Port*>(stream); }

int ReplayMidiBackend::read(MidiStream stream, MidiEvent* events, int count) {
    Port* p = portOf(stream);
    int got = 0;
    while (got < count && !p->input.empty()) {
        events[got++] = MidiEvent{p->input.front(), 0};
        p->input.pop_front();
    }
    return got;
}

int ReplayMidiBackend::writeShort(MidiStream stream, int32_t, uint32_t message) {
    portOf(stream)->shorts.push_back(message);
    return 0;
}

int ReplayMidiBackend::writeSysEx(MidiStream stream, int32_t, const std::vector<uint8_t>& bytes) {
    portOf(stream)->sysex.push_back(bytes);
    return 0;
}

int ReplayMidiBackend::close(MidiStream stream) {
    portOf(stream)->open = false;
    return 0;
}

}  // namespace vorn
