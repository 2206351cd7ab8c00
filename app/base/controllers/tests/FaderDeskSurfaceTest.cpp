// The fader desk's handshake, translation and feedback over the replaying
// backend, on a fake clock.

#include "app/base/controllers/FaderDeskSurface.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorn {
namespace {

using T = ControllerSignalType;

struct Recorder : ControllerDeviceListener {
    std::vector<ControllerSignal> signals;
    void deviceOpened(ControllerDevice*) override {}
    void signalReceived(ControllerDevice*, const ControllerSignal& s) override { signals.push_back(s); }
};

// The desk's reply and acknowledgement, as PortMidi hands SysEx over: four
// bytes a word, 0xF0 first.
constexpr uint32_t kReply[] = {0x424140F0u, 0x00000051u, 0u, 0x000000F7u};
// Read low byte first, this is F0 40 41 42, then 59 01, zeros up to the last word, and F7 at its
// start. It differs from the reply in the second word alone: 59 01 where the reply has 51.
constexpr uint32_t kAck[] = {0x424140F0u, 0x00000159u, 0u, 0x000000F7u};

class FaderDeskSurfaceTest : public ::testing::Test {
protected:
    // The backend and the clock have to be in place before openDesk() builds a controller on them.
    void SetUp() override {
        setMidiBackend(&backend);
        MidiControllerTimer::instance().setClock([this] { return now; });
    }
    // The desk goes first, while the backend and the clock it uses are still installed. The timer
    // is shared by the whole process, so a clock left in it would go on reading `now` of a
    // destroyed fixture.
    void TearDown() override {
        desk.reset();
        MidiControllerTimer::instance().setClock(nullptr);
        setMidiBackend(nullptr);
    }
    // Ports are added before the controller exists, because open() looks them up by name. Without
    // an output, `out` stays -1 and must not be passed to backend.port(). A failed ASSERT here
    // leaves this helper, not the test that called it.
    void openDesk(bool withOutput = true) {
        in = backend.addPort("X-TOUCH INT", true);
        if (withOutput)
            out = backend.addPort("X-TOUCH INT", false);
        desk = std::make_unique<MidiController>(ControllerDeviceName{"X-TOUCH INT", ControllerDeviceType::Midi, "X-TOUCH INT"});
        desk->addListener(&recorder);
        ASSERT_TRUE(desk->open());
        // No surface is passed in: the controller has picked this one itself. The pointer is
        // borrowed from `desk` and dies with it.
        surface = dynamic_cast<FaderDeskSurface*>(desk->surface());
        ASSERT_NE(surface, nullptr);
    }
    // The message is queued as four separate words and read by a single poll, so collection has to
    // carry on from word to word.
    void feed(const uint32_t (&words)[4]) {
        for (uint32_t w : words)
            backend.queue(in, {w});
        desk->poll();
    }
    // The first poll sends the query, the reply brings out the mode command and the
    // acknowledgement ends the exchange. The short messages and signals gathered so far are then
    // dropped, so that a test compares just what it causes itself. It needs a desk opened with an
    // output.
    void handshake() {
        desk->poll();
        feed(kReply);
        feed(kAck);
        ASSERT_EQ(surface->state(), FaderDeskSurface::HandshakeDone);
        backend.port(out).shorts.clear();
        recorder.signals.clear();
    }

    ReplayMidiBackend backend;
    double now = 500.0;
    int in = -1, out = -1;
    Recorder recorder;
    std::unique_ptr<MidiController> desk;
    FaderDeskSurface* surface = nullptr;
};

TEST_F(FaderDeskSurfaceTest, HandshakeQueriesRetriesAndSwitchesMode) {
    openDesk();
    EXPECT_EQ(desk->deviceInfo().encoders, 8);
    EXPECT_EQ(desk->deviceInfo().encoderButtons, 8);
    auto& sent = backend.port(out).sysex;
    desk->poll();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], FaderDeskSurface::queryMessage());
    now += 1.0;  // not yet past the second
    // A retry takes two polls, one to mark it due and one to send it. Two polls without a second
    // message therefore show that exactly 1.0 s, 500.0 to 501.0, is not enough.
    desk->poll();
    desk->poll();
    EXPECT_EQ(sent.size(), 1u);
    now += 0.01;
    desk->poll();  // the retry becomes due
    desk->poll();  // and goes out
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], FaderDeskSurface::queryMessage());
    EXPECT_FALSE(surface->controlMode());

    feed(kReply);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2], FaderDeskSurface::modeMessage());
    EXPECT_TRUE(surface->controlMode());
    EXPECT_EQ(surface->state(), FaderDeskSurface::ModeSent);
    feed(kReply);  // a reply while the mode command is out changes nothing
    EXPECT_EQ(sent.size(), 3u);
    feed(kAck);
    EXPECT_EQ(surface->state(), FaderDeskSurface::HandshakeDone);
    // Five seconds would be ample for another retry, so the unchanged count shows that the
    // finished handshake has stopped asking.
    now += 5.0;
    desk->poll();
    EXPECT_EQ(sent.size(), 3u);
    EXPECT_TRUE(recorder.signals.empty());

    // Reopening starts the handshake again; control mode stays.
    ASSERT_TRUE(desk->open());
    EXPECT_EQ(surface->state(), FaderDeskSurface::QueryDue);
    EXPECT_TRUE(surface->controlMode());
}

TEST_F(FaderDeskSurfaceTest, ShortRepliesAndMissingOutputSendNothing) {
    openDesk(false);
    desk->poll();
    EXPECT_EQ(surface->state(), FaderDeskSurface::QuerySent);
    // The terminator comes straight after 42. The 0x51 that would make this a full reply lies
    // behind it and must not be counted in.
    backend.queue(in, {0x424140F0u, 0x000000F7u, 0x51u});  // 40 41 42 only
    desk->poll();
    EXPECT_FALSE(surface->controlMode());
    // With no output port there is nothing to compare; the call just has to return without
    // throwing.
    desk->sendFeedback({T::Encoder, 0, 0, 0}, {0.5, false});
    now += 2.0;
    // The first poll marks the query due again and the second moves the state back to QuerySent,
    // so the retry cycle runs even though nothing can be sent.
    desk->poll();
    desk->poll();
    EXPECT_EQ(surface->state(), FaderDeskSurface::QuerySent);
}

TEST_F(FaderDeskSurfaceTest, TranslationOnlyInControlMode) {
    openDesk();
    backend.queue(in, {midiWord(0xB0, 16, 0x43)});
    desk->poll();
    ASSERT_EQ(recorder.signals.size(), 1u);  // before the handshake: the CC alone
    EXPECT_EQ(recorder.signals[0].id.type, T::CC);
    handshake();

    struct Case {
        uint32_t word;
        std::vector<ControllerSignalID> ids;
        int delta;     // of the translated signal
        bool pressed;  // of the translated signal
    };
    // Controllers 16 to 23 become encoders 0 to 7, so 23 gives 7 while 15 and 24 stay plain. Bit
    // 0x40 of the value is the sign: 0x43 is -3 and 0x02 is +2. Note 33 gives encoder button 1,
    // and note 40 is already outside. The channel is carried over, as 0xB4 shows with 4.
    const Case cases[] = {
        {midiWord(0xB0, 16, 0x43), {{T::CC, 0, 16, 0}, {T::Encoder, 0, 0, 0}}, -3, false},
        {midiWord(0xB4, 23, 0x02), {{T::CC, 4, 23, 0}, {T::Encoder, 4, 7, 0}}, 2, false},
        {midiWord(0xB0, 24, 0x02), {{T::CC, 0, 24, 0}}, 0, false},
        {midiWord(0xB0, 15, 0x02), {{T::CC, 0, 15, 0}}, 0, false},
        {midiWord(0x90, 33, 100), {{T::Button, 0, 33, 0}, {T::EncoderButton, 0, 1, 0}}, 0, true},
        {midiWord(0x80, 33, 0), {{T::Button, 0, 33, 0}, {T::EncoderButton, 0, 1, 0}}, 0, false},
        {midiWord(0x90, 40, 100), {{T::Button, 0, 40, 0}}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        recorder.signals.clear();
        backend.queue(in, {c.word});
        desk->poll();
        ASSERT_EQ(recorder.signals.size(), c.ids.size());
        for (size_t i = 0; i < c.ids.size(); ++i)
            EXPECT_EQ(recorder.signals[i].id, c.ids[i]);
        // Rows with one ID have no translated signal, so their delta and pressed columns are not
        // looked at.
        if (c.ids.size() == 2) {
            const ControllerSignal& t = recorder.signals[1];
            EXPECT_EQ(t.delta, c.delta);
            EXPECT_EQ(t.pressed, c.pressed);
            // The translated signal carries steps or a button state, but not the raw value or
            // centre of the message it came from.
            EXPECT_FALSE(t.value.isDefined());
            EXPECT_FALSE(t.centre.isDefined());
        }
    }
}

struct FeedbackCase {
    ControllerSignalID id;
    ControllerFeedback feedback;
    std::vector<uint32_t> sent;
};

TEST_F(FaderDeskSurfaceTest, FeedbackBeforeAndAfterTheHandshake) {
    // A released button is Note On at velocity 0 here, where the plain controller sends Note Off.
    // Ring values count from 0x21: 0.5 gives 0x20 + 1 + 5 = 0x26. Controller 5 gets an extra word
    // on channel 0 ahead of its value, and the comparison fixes that order too.
    const FeedbackCase before[] = {
        {{T::CC, 2, 5, 0}, {0.0, true}, {midiWord(0xB0, 5, 1), midiWord(0xB2, 5, 64)}},
        {{T::CC, 2, 20, 0}, {1.0, false}, {midiWord(0xB2, 20, 127)}},
        {{T::Button, 1, 9, 0}, {0.0, false}, {midiWord(0x91, 9, 0)}},  // Note On at velocity 0
        {{T::Button, 1, 9, 0}, {0.3, false}, {midiWord(0x91, 9, 127)}},
        {{T::Encoder, 6, 2, 0}, {0.5, false}, {midiWord(0xB0, 0x32, 0x26)}},  // rings on channel 0
        {{T::JogWheel, 0, 1, 0}, {0.5, false}, {}},
    };
    // After the handshake controllers 16 to 23 drive the rings at 0x30 to 0x37 on their own
    // channel, while an Encoder ID still goes to channel 0 whatever channel it names. Controllers
    // 5 and 24 now send nothing. With the flag set the ring is centred: 0.0 gives 0x10 + 6 = 0x16
    // and -0.5 gives 0x11.
    const FeedbackCase after[] = {
        {{T::CC, 3, 16, 0}, {1.0, false}, {midiWord(0xB3, 0x30, 0x2B)}},
        {{T::CC, 3, 23, 0}, {0.0, true}, {midiWord(0xB3, 0x37, 0x16)}},
        {{T::CC, 3, 24, 0}, {1.0, false}, {}},
        {{T::CC, 3, 5, 0}, {1.0, false}, {}},
        {{T::Encoder, 9, 7, 0}, {-0.5, true}, {midiWord(0xB0, 0x37, 0x11)}},
    };
    openDesk();
    // Generic because the two tables differ in length. The output is cleared before each row, so
    // an empty `sent` really means that nothing went out.
    auto run = [&](const auto& cases) {
        for (const FeedbackCase& c : cases) {
            SCOPED_TRACE(c.id.index);
            backend.port(out).shorts.clear();
            desk->sendFeedback(c.id, c.feedback);
            EXPECT_EQ(backend.port(out).shorts, c.sent);
        }
    };
    run(before);
    handshake();
    run(after);
    // Index 256 does not fit a byte. It has to throw, not wrap round to ring 0.
    EXPECT_THROW(desk->sendFeedback({T::Encoder, 0, 256, 0}, {0.5, false}), narrow_cast_error);
}

}  // namespace
}  // namespace vorn
