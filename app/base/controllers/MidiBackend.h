#pragma once
// The MIDI library calls the controllers make, behind one seam: PortMidi in
// the program, a replaying backend where no MIDI hardware exists (tests, and
// the program under a test switch).

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace vorn {

struct MidiDeviceRecord {
    std::string name;  // UTF-8
    bool input = false;
    bool output = false;
};

struct MidiEvent {
    uint32_t message = 0;
    int32_t timestamp = 0;
};

using MidiStream = void*;

// Error codes are the library's: 0 success, anything else a failure.
class MidiBackend {
public:
    virtual ~MidiBackend() = default;
    virtual int initialize() = 0;
    virtual int terminate() = 0;
    virtual int countDevices() = 0;
    // False when the index has no record.
    virtual bool deviceInfo(int index, MidiDeviceRecord& record) = 0;
    virtual int openInput(MidiStream* stream, int device, int bufferSize) = 0;
    virtual int openOutput(MidiStream* stream, int device, int bufferSize, int latency) = 0;
    // The number of events read (0 when none are pending), negative on error.
    virtual int read(MidiStream stream, MidiEvent* events, int count) = 0;
    virtual int writeShort(MidiStream stream, int32_t when, uint32_t message) = 0;
    virtual int writeSysEx(MidiStream stream, int32_t when, const std::vector<uint8_t>& bytes) = 0;
    virtual int close(MidiStream stream) = 0;
};

// The backend in force: PortMidi unless one was installed.
MidiBackend& midiBackend();
// Installs a backend (null: back to PortMidi) and forgets the library's
// initialisation, so the next use initialises the new one.
void setMidiBackend(MidiBackend* backend);

// Devices and input words given in advance; everything written is kept.
class ReplayMidiBackend : public MidiBackend {
public:
    struct Port {
        MidiDeviceRecord record;
        std::deque<uint32_t> input;  // words waiting to be read (input ports)
        std::vector<uint32_t> shorts;  // messages written (output ports)
        std::vector<std::vector<uint8_t>> sysex;
        bool open = false;
    };

    // Returns the device index.
    int addPort(const std::string& name, bool input);
    Port& port(int index) { return m_ports.at(size_t(index)); }
    // Queues words on the input port of that index.
    void queue(int index, std::initializer_list<uint32_t> words);

    int initializeResult = 0;
    int openInputResult = 0;
    int openOutputResult = 0;
    int initializeCalls = 0;
    int terminateCalls = 0;

    int initialize() override;
    int terminate() override;
    int countDevices() override;
    bool deviceInfo(int index, MidiDeviceRecord& record) override;
    int openInput(MidiStream* stream, int device, int bufferSize) override;
    int openOutput(MidiStream* stream, int device, int bufferSize, int latency) override;
    int read(MidiStream stream, MidiEvent* events, int count) override;
    int writeShort(MidiStream stream, int32_t when, uint32_t message) override;
    int writeSysEx(MidiStream stream, int32_t when, const std::vector<uint8_t>& bytes) override;
    int close(MidiStream stream) override;

private:
    Port* portOf(MidiStream stream);
    std::deque<Port> m_ports;
};

// Builds a short message word: status in the low byte.
constexpr uint32_t midiWord(uint8_t status, uint8_t data1, uint8_t data2) {
    return uint32_t(status) | (uint32_t(data1) << 8) | (uint32_t(data2) << 16);
}

}  // namespace vorn
