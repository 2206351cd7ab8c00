/*
 * Checks the generator's audio output without hardware by handing the device code a PortAudioApi
 * whose entries are lambdas writing into one StandIn. Opening a stream stores the callback and its
 * user data there; play() then calls that callback on the test's own thread, so samples can be
 * compared exactly. The lambdas reach the StandIn through a global pointer, which the fixture sets
 * before a test body and clears after the device is released. Two further parts use no StandIn:
 * one blocks the shared worker to observe when the library is terminated, the other plays through
 * the real library and skips where there is none.
 */
#include "app/base/controls/AudioDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

// A stand-in audio library: one device with 2 outputs and 1 input, and a
// stream that records how it was opened and hands back the callback, so
// that the test plays the audio thread's part with buffers of its own.
struct StandIn {
    PaDeviceInfo info{};
    // Starts as the opposite of what the first test expects, as flags does with a nonzero value,
    // so an open that never reached openStream cannot pass for a correct one.
    bool inputGiven = true;
    PaStreamParameters output{};
    double sampleRate = 0;
    unsigned long frames = 0;
    PaStreamFlags flags = 1234;
    PaStreamCallback* callback = nullptr;
    void* userData = nullptr;
    PaStreamInfo streamInfo{};
    int opened = 0;
    int started = 0;
    int closed = 0;
};
StandIn* g_standIn = nullptr;
int g_stream = 0;

// The lambdas capture nothing and go through g_standIn unchecked. Initialize and terminate leave
// it alone, because the fixture's binding is started by a member initializer, before SetUp has set
// the pointer, and destroyed after TearDown has cleared it.
PortAudioApi standInApi() {
    PortAudioApi api;
    api.initialize = [] { return PaError(paNoError); };
    api.terminate = [] { return PaError(paNoError); };
    api.errorText = [](PaError) { return "stand-in error"; };
    api.deviceCount = [] { return PaDeviceIndex(1); };
    api.defaultOutputDevice = [] { return PaDeviceIndex(0); };
    api.deviceInfo = [](PaDeviceIndex device) -> const PaDeviceInfo* { return device == 0 ? &g_standIn->info : nullptr; };
    api.openStream = [](PaStream** stream, const PaStreamParameters* input, const PaStreamParameters* output, double rate,
                        unsigned long frames, PaStreamFlags flags, PaStreamCallback* callback, void* user) -> PaError {
        StandIn& s = *g_standIn;
        s.inputGiven = input != nullptr;
        // Copied by value: the parameters belong to the caller and need not outlive this call,
        // while the test reads them later.
        if (output) s.output = *output;
        s.sampleRate = rate;
        s.frames = frames;
        s.flags = flags;
        s.callback = callback;
        s.userData = user;
        // The stream reports exactly the rate it was asked for, so a device opened at 4 frames a
        // second really steps its waveform at that rate.
        s.streamInfo.sampleRate = rate;
        ++s.opened;
        *stream = &g_stream;
        return paNoError;
    };
    api.startStream = [](PaStream*) {
        ++g_standIn->started;
        return PaError(paNoError);
    };
    api.stopStream = [](PaStream*) { return PaError(paNoError); };
    api.closeStream = [](PaStream*) {
        ++g_standIn->closed;
        return PaError(paNoError);
    };
    api.streamInfo = [](PaStream*) -> const PaStreamInfo* { return &g_standIn->streamInfo; };
    return api;
}

class AudioDeviceTest : public testing::Test {
protected:
    void SetUp() override {
        g_standIn = &standIn;
        standIn.info.name = "Stand-in";
        standIn.info.maxInputChannels = 1;
        standIn.info.maxOutputChannels = 2;
        standIn.info.defaultHighOutputLatency = 0.25;
        standIn.info.defaultSampleRate = 48000;
    }
    void TearDown() override {
        // Released before the pointer is cleared, since a library call made while the device goes
        // would still dereference g_standIn.
        device = nullptr;
        g_standIn = nullptr;
    }

    // A rate of 0 asks for the device's default, 48000 here. The binding is passed explicitly so
    // that the stream is opened through the fixture's lambdas and not through the shared instance.
    void openAt(double rate) { device->open(generatorStreamParameters(*binding, 0, rate), *binding); }

    // One callback of frames frames, as the audio thread makes it.
    std::vector<std::vector<float>> play(unsigned long frames) {
        // Needs an open stream, as the callback is null until then. The buffers start at 99, a
        // value no waveform here contains, so a frame the callback fails to write shows up, also
        // on a channel that should be silent.
        std::vector<std::vector<float>> buffers(device->channelCount(), std::vector<float>(frames, 99.0f));
        std::vector<float*> pointers;
        for (auto& b : buffers) pointers.push_back(b.data());
        // The stream is non-interleaved, so the output argument is an array with one float pointer
        // per channel, not a single block of samples.
        EXPECT_EQ(standIn.callback(nullptr, pointers.data(), frames, nullptr, 0, standIn.userData), paContinue);
        return buffers;
    }

    StandIn standIn;
    std::unique_ptr<PortAudioBinding> binding = PortAudioBinding::start(standInApi());
    RefCountedGuardedPtr<AudioDevice> device = AudioDevice::forDevice(0);
    const GeneratorWaveform wave{false, {0.0f, 1.0f, 0.0f, -1.0f}};
};

TEST_F(AudioDeviceTest, AnOutputOnlyStreamOpensTheOutputDirectionAlone) {
    openAt(0);
    EXPECT_FALSE(standIn.inputGiven);
    EXPECT_EQ(standIn.output.device, 0);
    EXPECT_EQ(standIn.output.channelCount, 2);
    EXPECT_EQ(standIn.output.sampleFormat, paFloat32 | paNonInterleaved);
    EXPECT_EQ(standIn.output.suggestedLatency, 0.25);
    EXPECT_EQ(standIn.output.hostApiSpecificStreamInfo, nullptr);
    EXPECT_EQ(standIn.sampleRate, 48000);  // the device's own rate when none is asked for
    EXPECT_EQ(standIn.frames, 4096u);
    EXPECT_EQ(standIn.flags, paNoFlag);
    EXPECT_EQ(standIn.started, 1);
    EXPECT_EQ(device->sampleRate(), 48000);
    EXPECT_TRUE(device->isOpen());
    device->close();
    EXPECT_EQ(standIn.closed, 1);
    openAt(44100);
    EXPECT_EQ(standIn.sampleRate, 44100);
}

// A frame advances the phase by waveform length * frequency / rate. With 4 samples at 1 Hz, rate 4
// steps by 1 and the fifth frame wraps to sample 0. Rate 8 steps by 0.5, so interpolation yields
// the midpoints; the last frame, at phase 3.5, lies between -1 and the wrapped first sample 0,
// giving -0.5.
TEST_F(AudioDeviceTest, TheWaveformIsSampledAtThePhaseBeforeEachStep) {
    const struct {
        bool interpolate;
        double rate;
        std::vector<float> samples;
    } cases[] = {
        {false, 4, {0, 1, 0, -1, 0}},
        {true, 8, {0, 0.5f, 1, 0.5f, 0, -0.5f, -1, -0.5f}},
    };
    for (const auto& c : cases) {
        // Dropping the last reference first makes forDevice return a new object, with no open
        // stream and no channel settings from the previous case.
        device = nullptr;
        device = AudioDevice::forDevice(0);
        GeneratorWaveform w = wave;
        w.interpolate = c.interpolate;
        device->setWaveform(0, w);
        device->setFrequency(1.0, 0);
        device->setChannelEnabled(0, true);
        openAt(c.rate);
        const auto out = play((unsigned long)c.samples.size());
        EXPECT_EQ(out[0], c.samples) << c.interpolate;
        EXPECT_EQ(out[1], std::vector<float>(c.samples.size(), 0.0f));  // nothing on the silent channel
    }
}

TEST_F(AudioDeviceTest, EnablingAChannelRestartsEveryChannelOfTheDevice) {
    for (std::size_t ch : {0u, 1u}) {
        device->setWaveform(ch, wave);
        device->setFrequency(1.0, ch);
    }
    device->setChannelEnabled(0, true);
    openAt(4);
    // Three frames leave channel 0 at phase 3, where the next sample would be -1; that is what
    // tells a restart from a continuation below.
    EXPECT_EQ(play(3)[0], (std::vector<float>{0, 1, 0}));
    device->setChannelEnabled(1, true);
    const auto out = play(2);
    EXPECT_EQ(out[0], (std::vector<float>{0, 1}));  // back at phase 0, not on at -1
    EXPECT_EQ(out[1], (std::vector<float>{0, 1}));
    // Nothing enabled since: the phases run on.
    EXPECT_EQ(play(2)[0], (std::vector<float>{0, -1}));
}

TEST_F(AudioDeviceTest, TheLastPostedFrequencyWins) {
    device->setWaveform(0, wave);
    device->setChannelEnabled(0, true);
    openAt(4);
    device->setFrequency(2.0, 0);
    device->setFrequency(1.0, 0);
    // At 1 Hz each frame moves one sample. Had the earlier 2 Hz won, the step would be 2 and the
    // result all zeros.
    EXPECT_EQ(play(4)[0], (std::vector<float>{0, 1, 0, -1}));
    device->setFrequency(2.0, 0);
    // The four frames before wrapped the phase to 0, so a step of 2 reads samples 0 and 2, both 0;
    // at the old frequency the second would be 1.
    EXPECT_EQ(play(2)[0], (std::vector<float>{0, 0}));
    // A waveform handed over twice before a callback: the later one plays.
    device->setWaveform(0, GeneratorWaveform{false, {5.0f}});
    // A one-sample waveform gives the same output at whatever phase the channel has reached, so
    // the check depends on the waveform alone.
    device->setWaveform(0, GeneratorWaveform{false, {7.0f}});
    EXPECT_EQ(play(1)[0], (std::vector<float>{7.0f}));
}

TEST_F(AudioDeviceTest, OpeningTwiceIsRefusedAndTheFirstStreamStays) {
    openAt(0);
    try {
        openAt(0);
        FAIL() << "no exception";
    } catch (const GeneratorException& e) {
        EXPECT_EQ(String(e.what()), String(L"Stream is already open"));
    }
    // Still 1: the second open is refused before it reaches the library's openStream.
    EXPECT_EQ(standIn.opened, 1);
    EXPECT_TRUE(device->isOpen());
}

TEST_F(AudioDeviceTest, OpenFixesTheChannelsAndRefusesOnesBeyondTheStream) {
    // While closed, setting channel 3 grows the list to four channels. Opening cuts it to the two
    // outputs of the device, and from then on index 2 is the first one refused.
    device->setWaveform(3, wave);
    device->setFrequency(1.0, 3);
    EXPECT_EQ(device->channelCount(), 4u);
    openAt(4);
    EXPECT_EQ(device->channelCount(), 2u);
    const struct {
        const char* name;
        std::function<void()> call;
    } calls[] = {
        {"frequency", [&] { device->setFrequency(1.0, 2); }},
        {"waveform", [&] { device->setWaveform(3, wave); }},
        {"enabled", [&] { device->setChannelEnabled(2, true); }},
    };
    for (const auto& c : calls) {
        try {
            c.call();
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const GeneratorException& e) {
            EXPECT_NE(String(e.what()).Find(L"2 channels"), wxNOT_FOUND) << e.what();
        }
    }
    EXPECT_EQ(device->channelCount(), 2u);
    const auto out = play(2);
    EXPECT_EQ(out.size(), 2u);
    // Closed again, the lists grow once more.
    device->close();
    device->setFrequency(1.0, 5);
    EXPECT_EQ(device->channelCount(), 6u);
}

TEST_F(AudioDeviceTest, EachDeviceHasOneObjectWhileItIsHeld) {
    AudioDevice* first = device.get();
    EXPECT_EQ(AudioDevice::forDevice(0).get(), first);
    // An object is handed out for index 1 although the library lists one device: forDevice does
    // not depend on the device being present.
    EXPECT_NE(AudioDevice::forDevice(1).get(), first);
    device->setFrequency(3.0, 4);
    device = nullptr;
    device = AudioDevice::forDevice(0);
    // The old object had grown to five channels through index 4. The count is compared rather than
    // the address, because a new object may be placed where the old one was.
    EXPECT_EQ(device->channelCount(), 0u);  // a new object
}

TEST_F(AudioDeviceTest, AnUnknownDeviceHasNoParameters) {
    EXPECT_THROW(generatorStreamParameters(*binding, 7, 0), GeneratorException);
}

// While the worker is inside a call that has not come back, a binding that
// goes leaves the library as it is: terminating could wait for that call.
int g_terminated = 0;
TEST(AudioWorker, ABindingGoingWhileTheWorkerIsStuckDoesNotTerminateTheLibrary) {
    PortAudioApi api;
    api.initialize = [] { return PaError(paNoError); };
    api.terminate = [] {
        ++g_terminated;
        return PaError(paNoError);
    };
    // Set here as well as at its definition, so that the test can be repeated within one process.
    g_terminated = 0;
    std::mutex lock;
    std::condition_variable wake;
    bool inside = false, released = false;
    // The job uses the test's locals by reference. Its wait gives up the mutex, which lets the
    // test see inside and later set released, while the worker itself stays occupied.
    ASSERT_TRUE(AudioWorker::instance().post([&] {
        std::unique_lock held(lock);
        inside = true;
        wake.notify_all();
        wake.wait(held, [&] { return released; });
    }));
    {
        std::unique_lock held(lock);
        // The predicate also covers a job that got inside before this wait began, when its
        // notification would otherwise be missed.
        ASSERT_TRUE(wake.wait_for(held, std::chrono::seconds(20), [&] { return inside; }));
    }
    PortAudioBinding::start(api).reset();
    EXPECT_EQ(g_terminated, 0) << "terminated while the worker was stuck";
    {
        std::lock_guard held(lock);
        released = true;
    }
    wake.notify_all();
    // Polls for up to 2000 * 10 ms, about 20 seconds, until the worker has left the job; a binding
    // dropped earlier could still find it busy and skip terminating.
    for (int i = 0; i < 2000 && AudioWorker::instance().busy(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(AudioWorker::instance().busy());
    PortAudioBinding::start(api).reset();
    // Exactly one: the first binding never terminated the library, not even late, and the second
    // did so once the worker was idle.
    EXPECT_EQ(g_terminated, 1);
}

// Only where the machine has the audio library and an output device.
bool soundCardListed() {
    std::ifstream cards("/proc/asound/cards");
    std::string first;
    // False also when the file cannot be read, so systems without /proc/asound skip the live test.
    return std::getline(cards, first) && first.find("no soundcards") == std::string::npos;
}

TEST(AudioDeviceLive, PlaysOnTheDefaultOutputDevice) {
    // Without a card the library is not even loaded: its sound servers'
    // start-up attempts leave allocations behind.
    if (!soundCardListed()) GTEST_SKIP() << "no sound card listed in /proc/asound/cards";
    PortAudioBinding* live = nullptr;
    try {
        live = &PortAudioBinding::instance();
    } catch (const Exception& e) {
        GTEST_SKIP() << "no audio library: " << String(e.what()).utf8_str().data();
    }
    const PaDeviceIndex index = live->api().defaultOutputDevice();
    // The index is tested first, because the library answers with a negative one when there is no
    // default device, and that has no device info.
    if (index < 0 || live->api().deviceInfo(index)->maxOutputChannels < 1) GTEST_SKIP() << "no audio output device listed";
    RefCountedGuardedPtr<AudioDevice> device = AudioDevice::forDevice(index);
    device->setWaveform(0, GeneratorWaveform{true, {0.0f, 0.5f, 0.0f, -0.5f}});
    device->setFrequency(440.0, 0);
    device->setChannelEnabled(0, true);
    device->open(generatorStreamParameters(*live, index, 0));
    EXPECT_TRUE(device->isOpen());
    EXPECT_GT(device->sampleRate(), 0.0);
    device->close();
}

}  // namespace
}  // namespace vorn
