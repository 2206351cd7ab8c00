/*
 * Feeds a replayed MIDI backend from a text file that is read piece by piece. Each look at the
 * file takes the bytes added since the last one, parses the complete lines and queues their words
 * on the input port named last. Counting devices and reading both trigger such a look, and the
 * base class then answers from its ports and queues. The byte offset, line count and current port
 * last between looks, so a later piece carries on where the earlier one stopped.
 */
#include "app/base/controllers/MidiReplayFile.h"

#include "framework/core/FsPath.h"
#include "framework/core/Logger.h"
#include "framework/core/TextConversion.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace vorn {

namespace {

// Reads one or two hex digits of either case, shifting each into the low four bits: "B0" goes
// 0x0B, then 0xB0, and "7" gives 7. On failure out is left untouched.
bool hexByte(const std::string& token, uint8_t& out) {
    if (token.empty() || token.size() > 2) return false;
    unsigned value = 0;
    for (char c : token) {
        value <<= 4;
        if (c >= '0' && c <= '9') value |= unsigned(c - '0');
        else if (c >= 'a' && c <= 'f') value |= unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') value |= unsigned(c - 'A' + 10);
        else return false;
    }
    out = static_cast<uint8_t>(value);
    return true;
}

// The lowest byte is the status and is printed first: 0x4007B0 becomes "B0 07 40". Three bytes are
// printed even for shorter messages.
std::string hexWord(uint32_t word) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X %02X", word & 0xFF, (word >> 8) & 0xFF, (word >> 16) & 0xFF);
    return text;
}

}  // namespace

bool parseMidiReplayLines(const std::string& text, int firstLine, std::vector<MidiReplayLine>& out, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = firstLine;
    bool ok = true;
    // Keeps only the first fault; parsing goes on, so good lines after a bad one still reach out.
    const auto fail = [&](const std::string& what) {
        if (ok) error = "line " + std::to_string(number) + ": " + what;
        ok = false;
    };
    while (std::getline(lines, line)) {
        ++number;
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream tokens(line);
        std::string first;
        if (!(tokens >> first)) continue;
        if (first == "port") {
            std::string name;
            // The name is the rest of the line, so it may hold spaces; a '#' has already cut it
            // short.
            std::getline(tokens >> std::ws, name);
            while (!name.empty() && (name.back() == ' ' || name.back() == '\r' || name.back() == '\t')) name.pop_back();
            if (name.empty())
                fail("a port needs a name");
            else
                out.push_back(MidiReplayLine{name, 0});
            continue;
        }
        uint8_t bytes[3] = {0, 0, 0};
        int count = 0;
        std::string token = first;
        bool good = true;
        do {
            // The count is tested first, so a fourth token never indexes past the array; "B0 07 40
            // 7F" is refused as a whole.
            if (count == 3 || !hexByte(token, bytes[count])) {
                fail("\"" + token + "\" is not one of at most three hex bytes");
                good = false;
                break;
            }
            ++count;
        } while (tokens >> token);
        if (!good) continue;
        // A line such as "07 40" is refused: the status of an earlier line is not carried over.
        if (!(bytes[0] & 0x80)) {
            fail("a message starts with a status byte (80 to FF)");
            continue;
        }
        // Bytes left out stay 0, so "C0 05" gives the same word as "C0 05 00".
        out.push_back(MidiReplayLine{std::string(), midiWord(bytes[0], bytes[1], bytes[2])});
    }
    return ok;
}

FileReplayMidiBackend::FileReplayMidiBackend(std::string path) : m_path(std::move(path)) { takeNewLines(); }

bool FileReplayMidiBackend::takeNewLines() {
    std::ifstream file(m_path, std::ios::binary);
    if (!file) {
        if (!m_reported) logging::error(String("The MIDI replay file cannot be read: ") + fromNativePath(m_path));
        m_reported = true;
        return false;
    }
    file.seekg(0, std::ios::end);
    const auto size = static_cast<std::size_t>(file.tellg());
    // Nothing new, which also holds for a file now shorter than what was taken.
    if (size <= m_offset) return true;
    file.seekg(static_cast<std::streamoff>(m_offset));
    std::string text(size - m_offset, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Only complete lines: the writer may be half-way through one.
    const auto end = text.rfind('\n');
    if (end == std::string::npos) return true;
    // The unfinished tail is dropped here and read again next time, because the offset moves on
    // only by the complete lines. It moves before parsing, so a bad line is reported once.
    text.resize(end + 1);
    m_offset += text.size();
    std::vector<MidiReplayLine> lines;
    std::string error;
    const bool ok = parseMidiReplayLines(text, m_lines, lines, error);
    m_lines += int(std::count(text.begin(), text.end(), '\n'));
    for (const MidiReplayLine& line : lines) {
        if (!line.port.empty()) {
            // A port line makes an input and an output of one name; words go to the input. Words
            // that come before the first port line are dropped.
            m_current = addPort(line.port, true);
            addPort(line.port, false);
        } else if (m_current >= 0) {
            port(m_current).input.push_back(line.word);
        }
    }
    if (!ok) logging::error(String("MIDI replay file: ") + DecodeString(error, 65001));
    return ok;
}

int FileReplayMidiBackend::countDevices() {
    takeNewLines();
    return ReplayMidiBackend::countDevices();
}

int FileReplayMidiBackend::read(MidiStream stream, MidiEvent* events, int count) {
    // The poll may run every millisecond: the file is looked at less often.
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastLook >= std::chrono::milliseconds(20)) {
        m_lastLook = now;
        takeNewLines();
    }
    return ReplayMidiBackend::read(stream, events, count);
}

int FileReplayMidiBackend::writeShort(MidiStream stream, int32_t when, uint32_t message) {
    // The stream must be a Port of this backend, as the cast does not check it.
    const auto* p = static_cast<const Port*>(stream);
    logging::info(String("MIDI out ") + DecodeString(p->record.name, 65001) + String(": ") +
                  String(hexWord(message).c_str()));
    return ReplayMidiBackend::writeShort(stream, when, message);
}

}  // namespace vorn
