#pragma once
// A replaying MIDI backend fed from a text file that may grow while the
// program runs: the test switch that lets a run of the real program be
// driven by a control surface without MIDI hardware.
//
// Each line is a port ("port <name>": an input and an output of that name)
// or one message word as one to three hexadecimal bytes, status first
// ("B0 07 40"), for the last port named. '#' starts a comment. Lines are
// taken once they end with a line break; what is written goes to the log as
// "MIDI out <port>: B0 07 40".

#include "app/base/controllers/MidiBackend.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

// The words and ports of some complete lines. A line that is neither is
// skipped; false then, with the first such line's number and fault in error.
struct MidiReplayLine {
    std::string port;  // set for a port line
    uint32_t word = 0;
};
bool parseMidiReplayLines(const std::string& text, int firstLine, std::vector<MidiReplayLine>& out, std::string& error);

class FileReplayMidiBackend : public ReplayMidiBackend {
public:
    explicit FileReplayMidiBackend(std::string path);

    int countDevices() override;
    int read(MidiStream stream, MidiEvent* events, int count) override;
    int writeShort(MidiStream stream, int32_t when, uint32_t message) override;

    // Takes the lines added to the file since; false (logged once) when it
    // cannot be read or holds a bad line, which is skipped.
    bool takeNewLines();

private:
    std::string m_path;
    std::size_t m_offset = 0;
    int m_lines = 0;
    int m_current = -1;  // the input port words go to
    bool m_reported = false;
    std::chrono::steady_clock::time_point m_lastLook{};
};

}  // namespace vorn
