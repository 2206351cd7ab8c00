// MIDI controllers over the replaying backend: words to signals, SysEx
// collection, feedback bytes, port choice, listeners and the poll period.

#include "app/base/controllers/MidiController.h"

#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorn {
namespace {

// Counts openings as well as keeping signals, so a test can tell that open() has notified its
// listeners.
struct Recorder : ControllerDeviceListener {
    std::vector<ControllerSignal> signals;
    int opened = 0;
    void deviceOpened(ControllerDevice*) override { ++opened; }
    void signalReceived(ControllerDevice*, const ControllerSignal& s) override { signals.push_back(s); }
};

// Keeps SysEx messages and derives one signal from each CC, like a desk does.
struct TestSurface : MidiSurface {
    // Borrowed from the test, which looks into it after polling.
    std::vector<std::vector<uint8_t>>* sysex;
    explicit TestSurface(std::vector<std::vector<uint8_t>>* out) : sysex(out) {}
    void describe(ControllerDeviceInfo&) override {}
    void reset(MidiController&) override {}
    void tick(MidiController&) override {}
    void sysexReceived(MidiController&, const std::vector<uint8_t>& bytes) override { sysex->push_back(bytes); }
    void sendFeedback(MidiController&, const ControllerSignalID&, const ControllerFeedback&) override {}
    void resendMode(MidiController&) override {}
    // For anything but a CC, `out` is left as it came. The assignment from relativeSteps()
    // replaces the whole signal, so the ID has to be set after it.
    void translate(ControllerSignal& out, const ControllerSignal& in) override {
        if (in.id.type != ControllerSignalType::CC)
            return;
        out = relativeSteps(in.value);
        out.id = ControllerSignalID{ControllerSignalType::Encoder, 0, in.id.index, 0};
    }
};

class MidiControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        setMidiBackend(&backend);
        MidiControllerTimer::instance().setClock([this] { return now; });
    }
    // The controller is destroyed while its backend and clock are still installed. Both are shared
    // by the process and would otherwise point into a dead fixture in the next test.
    void TearDown() override {
        controller.reset();
        MidiControllerTimer::instance().setClock(nullptr);
        setMidiBackend(nullptr);
    }
    // Adds an input and an output of the same name before opening, since open() finds both by that
    // name. EXPECT is used because an ASSERT cannot return from a function that has a result.
    MidiController& openController(const std::string& name = "Desk") {
        in = backend.addPort(name, true);
        out = backend.addPort(name, false);
        controller = std::make_unique<MidiController>(ControllerDeviceName{DecodeString(name, 65001), ControllerDeviceType::Midi, DecodeString(name, 65001)});
        controller->addListener(&recorder);
        EXPECT_TRUE(controller->open());
        return *controller;
    }

    ReplayMidiBackend backend;
    double now = 1000.0;
    int in = -1, out = -1;
    Recorder recorder;
    std::unique_ptr<MidiController> controller;
};

TEST_F(MidiControllerTest, WordsBecomeSignals) {
    using T = ControllerSignalType;
    struct Case {
        uint32_t word;
        bool signal;
        T type;
        uint8_t channel;
        uint16_t index;
        int value;  // -1: empty
        bool pressed;
    };
    // The low four bits of the status byte are the channel, so 0x9F gives 15. A Note Off keeps its
    // velocity as the value, 40 here, but is not pressed. Note 0 is dropped at velocity 127 alone;
    // at 126 it is an ordinary press.
    const Case cases[] = {
        {midiWord(0xB3, 7, 100), true, T::CC, 3, 7, 100, false},
        {midiWord(0x90, 60, 90), true, T::Button, 0, 60, 90, true},
        {midiWord(0x9F, 61, 0), true, T::Button, 15, 61, 0, false},  // velocity 0 is a release
        {midiWord(0x82, 62, 40), true, T::Button, 2, 62, 40, false},
        {midiWord(0x90, 0, 127), false, T::Unknown, 0, 0, 0, false},  // note 0 at 127, any channel
        {midiWord(0x9A, 0, 127), false, T::Unknown, 0, 0, 0, false},
        {midiWord(0x90, 0, 126), true, T::Button, 0, 0, 126, true},
        {midiWord(0xE0, 0, 64), false, T::Unknown, 0, 0, 0, false},  // pitch bend is not a control
    };
    openController();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // One controller serves the whole table, so what the previous row left has to go first.
        recorder.signals.clear();
        backend.queue(in, {c.word});
        controller->poll();
        if (!c.signal) {
            EXPECT_TRUE(recorder.signals.empty());
            continue;
        }
        ASSERT_EQ(recorder.signals.size(), 1u);
        const ControllerSignal& s = recorder.signals[0];
        EXPECT_EQ(s.id, (ControllerSignalID{c.type, c.channel, c.index, 0}));
        EXPECT_EQ(int(s.value.payload()), c.value);
        EXPECT_EQ(s.pressed, c.pressed);
        // A CC carries the centre 64 along with its value; a button has none.
        EXPECT_EQ(s.centre.isDefined(), c.type == T::CC);
        if (c.type == T::CC) {
            EXPECT_EQ(s.centre.payload(), 64u);
        }
        // The raw signal has no steps. Those come from a surface's translate(), and this
        // controller was given none.
        EXPECT_EQ(s.delta, 0);
    }
}

TEST_F(MidiControllerTest, SysExRunsAcrossWordsToTheFirstTerminator) {
    std::vector<std::vector<uint8_t>> sysex;
    in = backend.addPort("Desk", true);
    controller = std::make_unique<MidiController>(ControllerDeviceName{"Desk", ControllerDeviceType::Midi, "Desk"},
                                                  std::make_unique<TestSurface>(&sysex));
    controller->addListener(&recorder);
    ASSERT_TRUE(controller->open());
    // Bytes are taken low end first: 0x030201F0 is F0 01 02 03, and 0x0A09F708 is 08, the
    // terminator, then 09 and 0A. The third message has no terminator before the CC's status byte
    // and must not reach the surface at all.
    backend.queue(in, {0x030201F0u, 0x07060504u, 0x0A09F708u,  // ends inside a word: 0x09 0x0A dropped
                       0x222111F0u, 0x000000F7u,                // the terminator begins a word
                       0x333231F0u, midiWord(0xB0, 5, 0x41)});  // a status byte breaks it off
    controller->poll();
    // Two of the three messages arrive, without their F0 and F7.
    ASSERT_EQ(sysex.size(), 2u);
    EXPECT_EQ(sysex[0], (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(sysex[1], (std::vector<uint8_t>{0x11, 0x21, 0x22}));
    // The CC that broke the third message off is decoded; raw first, then translated.
    ASSERT_EQ(recorder.signals.size(), 2u);
    EXPECT_EQ(recorder.signals[0].id.type, ControllerSignalType::CC);
    EXPECT_EQ(recorder.signals[1].id, (ControllerSignalID{ControllerSignalType::Encoder, 0, 5, 0}));
    // 0x41 is the sign bit 0x40 plus 1, so one step back.
    EXPECT_EQ(recorder.signals[1].delta, -1);
}

TEST_F(MidiControllerTest, FeedbackBecomesBytes) {
    using T = ControllerSignalType;
    struct Case {
        ControllerSignalID id;
        ControllerFeedback feedback;
        std::vector<uint32_t> sent;
    };
    // A CC value is scaled by 127 and cut, not rounded: 0.5 gives 63.5 and so 63. With the flag
    // set 64 is added: 0.25 gives 64 + 31.75, sent as 95, and -0.5 gives 0.5, sent as 0. Results
    // are held to 0 to 127, so 1.5 sends 127. A button is Note Off for exactly 0.0 and full
    // velocity for anything else, even -0.2. An Encoder ID sends nothing on this controller.
    const Case cases[] = {
        {{T::CC, 2, 10, 0}, {0.5, false}, {midiWord(0xB2, 10, 63)}},
        {{T::CC, 0, 1, 0}, {1.5, false}, {midiWord(0xB0, 1, 127)}},
        {{T::CC, 0, 1, 0}, {-0.5, true}, {midiWord(0xB0, 1, 0)}},
        {{T::CC, 0, 1, 0}, {0.25, true}, {midiWord(0xB0, 1, 95)}},
        {{T::Button, 4, 60, 0}, {0.0, false}, {midiWord(0x84, 60, 0)}},
        {{T::Button, 4, 60, 0}, {-0.2, true}, {midiWord(0x94, 60, 127)}},
        {{T::Encoder, 0, 1, 0}, {0.5, false}, {}},
    };
    openController();
    for (const Case& c : cases) {
        backend.port(out).shorts.clear();
        controller->sendFeedback(c.id, c.feedback);
        EXPECT_EQ(backend.port(out).shorts, c.sent) << c.feedback.value;
    }
}

TEST_F(MidiControllerTest, LedRingAndRelativeSteps) {
    openController();
    // The ring is controller 0x30 plus the encoder number. A plain value gives 0x20 + 1 + 10 times
    // the value, so 1.0 is 0x2B. With the flag set it is 0x10 + 6 + 10 times the value: -0.5 gives
    // 0x11 and 0.5 gives 0x1B. The first argument is the channel, as 0xB1 in the last word shows.
    controller->sendRing(0, 3, {1.0, false});
    controller->sendRing(0, 0, {-0.5, true});
    controller->sendRing(1, 7, {0.5, true});
    EXPECT_EQ(backend.port(out).shorts,
              (std::vector<uint32_t>{midiWord(0xB0, 0x33, 0x2B), midiWord(0xB0, 0x30, 0x11), midiWord(0xB1, 0x37, 0x1B)}));
    EXPECT_EQ(relativeSteps(vorncom::Var(uint8_t(0x05))).delta, 5);
    EXPECT_EQ(relativeSteps(vorncom::Var(uint8_t(0x43))).delta, -3);
}

TEST_F(MidiControllerTest, FirstIndexPerNameAndDirection) {
    // Takes the first place, so that a search that just returned index 0 would fail.
    backend.addPort("Other", true);
    const int firstIn = backend.addPort("Desk", true);
    backend.addPort("Desk", true);
    backend.addPort("desk", false);  // the name compares with case
    const int firstOut = backend.addPort("Desk", false);
    backend.addPort("Desk", false);
    EXPECT_EQ(findMidiDevice("Desk", true), firstIn);
    EXPECT_EQ(findMidiDevice("Desk", false), firstOut);
    EXPECT_EQ(findMidiDevice("Absent", true), -1);
    std::vector<ControllerDeviceName> names;
    midiControllerNames(names);
    // The list holds the input ports, in order and with the repeated Desk kept. The three outputs
    // are not in it.
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0].name, String("Other"));
    EXPECT_EQ(names[1].dev, String("Desk"));
}

TEST_F(MidiControllerTest, ZeroDevicesAndMissingPortsAreNormal) {
    std::vector<ControllerDeviceName> names;
    midiControllerNames(names);
    EXPECT_TRUE(names.empty());
    // A controller may be built for a port that does not exist; the failure shows as false from
    // open(), not as an exception.
    MidiController absent(ControllerDeviceName{"Gone", ControllerDeviceType::Midi, "Gone"});
    EXPECT_FALSE(absent.open());
    EXPECT_FALSE(absent.isOpen());
    // Input without output: signals arrive, feedback is dropped.
    in = backend.addPort("Knobs", true);
    MidiController knobs(ControllerDeviceName{"Knobs", ControllerDeviceType::Midi, "Knobs"});
    knobs.addListener(&recorder);
    ASSERT_TRUE(knobs.open());
    EXPECT_EQ(recorder.opened, 1);
    knobs.sendFeedback({ControllerSignalType::CC, 0, 1, 0}, {0.5, false});
    backend.queue(in, {midiWord(0xB0, 1, 2)});
    // A missing output must not stop the input from being polled.
    EXPECT_TRUE(knobs.poll());
    EXPECT_EQ(recorder.signals.size(), 1u);
}

TEST_F(MidiControllerTest, InitialisationFailureThrowsAndIsRetried) {
    // The failure already surfaces in the controller's constructor, which is the first to need the
    // library.
    backend.initializeResult = -10000;
    try {
        MidiController c(ControllerDeviceName{"Desk", ControllerDeviceType::Midi, "Desk"});
        FAIL() << "no exception";
    } catch (const PortMidiException& e) {
        EXPECT_EQ(e.message(), String("Failed to initialize MIDI library, code -10000"));
    }
    backend.initializeResult = 0;
    EXPECT_NO_THROW(midiInputDevices());
    EXPECT_NO_THROW(midiInputDevices());
    // One failed call from the constructor and one good call from the first midiInputDevices().
    // The second finds the library initialised and does not call again, so failure is not
    // remembered but success is.
    EXPECT_EQ(backend.initializeCalls, 2);
}

// Removes itself on its first signal; a second listener added meanwhile.
struct SelfRemover : ControllerDeviceListener {
    ControllerDevice* device = nullptr;
    ControllerDeviceListener* addOnFirst = nullptr;
    int calls = 0;
    void deviceOpened(ControllerDevice*) override {}
    // Changes the list from inside the notification that is walking it, first removing itself and
    // then appending another listener. The walk has to survive both.
    void signalReceived(ControllerDevice* d, const ControllerSignal&) override {
        ++calls;
        d->removeListener(this);
        if (addOnFirst)
            d->addListener(addOnFirst);
    }
};

TEST_F(MidiControllerTest, ListenersRemoveThemselvesInsideNotifications) {
    openController();
    SelfRemover remover;
    Recorder late;
    remover.addOnFirst = &late;
    controller->addListener(&remover);
    // If the second add counted, one removal would leave an entry behind and `calls` would go past
    // 1.
    controller->addListener(&remover);  // once only
    backend.queue(in, {midiWord(0xB0, 1, 1), midiWord(0xB0, 1, 2)});
    controller->poll();
    EXPECT_EQ(remover.calls, 1);
    // The first listener must not miss a signal because another one was removed during the walk.
    EXPECT_EQ(recorder.signals.size(), 2u);
    EXPECT_EQ(late.signals.size(), 2u);  // appended at the end, so reached by the first signal too
    ControllerListenerList list;
    // A list used on its own, without a controller.
    list.add(&recorder);
    EXPECT_EQ(list.size(), 1);
}

TEST_F(MidiControllerTest, PollSlowsAfterTenIdleSeconds) {
    MidiControllerTimer& timer = MidiControllerTimer::instance();
    openController();
    // Opening a controller is enough to start the shared timer.
    EXPECT_TRUE(timer.running());
    EXPECT_EQ(timer.period(), 1);
    // Idle time is measured from the opening at 1000.0. At 1010.0 the difference is exactly 10 and
    // the short period stays; the extra millisecond below tips it over.
    now += 10.0;
    timer.pollAll();
    EXPECT_EQ(timer.period(), 1);  // exactly 10 s is not yet idle
    now += 0.001;
    timer.pollAll();
    EXPECT_EQ(timer.period(), 100);
    // A single word brings the short period back in the very poll that reads it, and the word
    // itself is not lost.
    backend.queue(in, {midiWord(0xB0, 1, 1)});
    timer.pollAll();
    EXPECT_EQ(timer.period(), 1);
    EXPECT_EQ(recorder.signals.size(), 1u);
    // The timer stops once its last controller is gone.
    controller.reset();
    EXPECT_FALSE(timer.running());
}

}  // namespace
}  // namespace vorn
