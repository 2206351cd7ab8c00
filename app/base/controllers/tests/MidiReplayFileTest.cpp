// The replay file of the program's MIDI test switch: its lines, a bad line,
// and words appended while the backend runs reaching an open controller.

#include "app/base/controllers/MidiController.h"
#include "app/base/controllers/MidiReplayFile.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <thread>

namespace vorn {
namespace {

namespace fs = boost::filesystem;

TEST(MidiReplayLinesTest, PortsWordsAndComments) {
    std::vector<MidiReplayLine> lines;
    std::string error;
    // Six lines of text give four entries, as the comment and the blank line leave none. Data
    // bytes that are not written count as 0, and a port name keeps its inner space.
    ASSERT_TRUE(parseMidiReplayLines("# a desk\nport X-TOUCH INT\nB0 07 40\n\n  90 3C   # note\nF8\n", 0, lines, error))
        << error;
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].port, "X-TOUCH INT");
    EXPECT_EQ(lines[1].word, midiWord(0xB0, 0x07, 0x40));
    EXPECT_EQ(lines[2].word, midiWord(0x90, 0x3C, 0));
    EXPECT_EQ(lines[3].word, midiWord(0xF8, 0, 0));
}

TEST(MidiReplayLinesTest, BadLinesNameTheirNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"port Knobs\nB0 07 4G\nB0 07 40\n", "line 2:"},
        {"B0 07 40 01\n", "line 1:"},
        {"port\n", "line 1: a port needs a name"},
        {"port K\n\n07 40\n", "line 3: a message starts with a status byte"},
        {"port K\n1B0\n", "line 2:"},
    };
    for (const Case& c : cases) {
        std::vector<MidiReplayLine> lines;
        std::string error;
        EXPECT_FALSE(parseMidiReplayLines(c.text, 0, lines, error)) << c.text;
        // Entries left over from a failed parse still have to be whole: either a port or a word
        // with a status byte.
        for (const MidiReplayLine& l : lines) EXPECT_TRUE(!l.port.empty() || (l.word & 0x80)) << c.text;
        // rfind() from position 0 can match just at the start, so this is a test for the prefix.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

struct Recorder : ControllerDeviceListener {
    std::vector<ControllerSignal> signals;
    void deviceOpened(ControllerDevice*) override {}
    void signalReceived(ControllerDevice*, const ControllerSignal& s) override { signals.push_back(s); }
};

class FileReplayMidiBackendTest : public ::testing::Test {
protected:
    void TearDown() override {
        setMidiBackend(nullptr);
        fs::remove(path);
    }
    // A random name keeps tests that run at the same time out of each other's file.
    const fs::path path = fs::temp_directory_path() / fs::unique_path("midi-%%%%-%%%%.txt");
};

TEST_F(FileReplayMidiBackendTest, WordsAppendedLaterReachTheOpenController) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // backend reads it.
    std::ofstream(path.string()) << "port Knobs\nB0 01 05\n";
    FileReplayMidiBackend backend(path.string());
    setMidiBackend(&backend);
    {
        MidiController knobs({"Knobs", ControllerDeviceType::Midi, "Knobs"});
        Recorder recorder;
        knobs.addListener(&recorder);
        ASSERT_TRUE(knobs.open());
        knobs.poll();
        ASSERT_EQ(recorder.signals.size(), 1u);
        EXPECT_EQ(recorder.signals[0].value.toDouble(), 5.0);

        // A half-written line waits for its end; a bad line is skipped.
        std::ofstream(path.string(), std::ios::app) << "zz\nB0 02 09\nB0 03";
        // False reports the bad line `zz`, but the good line after it is still taken. `B0 03` has
        // no line end and is held back until ` 0A` completes it as B0 03 0A.
        EXPECT_FALSE(backend.takeNewLines());
        std::ofstream(path.string(), std::ios::app) << " 0A\n";
        EXPECT_TRUE(backend.takeNewLines());
        knobs.poll();
        ASSERT_EQ(recorder.signals.size(), 3u);
        EXPECT_EQ(recorder.signals[1].id.index, 2);
        EXPECT_EQ(recorder.signals[2].id.index, 3);
        EXPECT_EQ(recorder.signals[2].value.toDouble(), 10.0);

        knobs.sendFeedback({ControllerSignalType::CC, 0, 3, 0}, {1.0, false});
        // One port line makes both an input and an output; the output is index 1.
        EXPECT_EQ(backend.port(1).shorts.back(), midiWord(0xB0, 3, 127));
        knobs.close();
    }
}

TEST_F(FileReplayMidiBackendTest, AMissingFileListsNoDevices) {
    FileReplayMidiBackend backend("/nonexistent/midi-replay.txt");
    EXPECT_EQ(backend.countDevices(), 0);
}

}  // namespace
}  // namespace vorn
