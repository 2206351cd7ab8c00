#pragma once
// The signal generator's sound output: one shared object per audio device,
// whose channels each play a waveform period at their own frequency. The
// GUI thread configures the channels; the audio library's thread fills the
// output buffers. They meet through atomics (the frequency cells, the
// enabled flags, the phase reset and the pending waveform slots) and the
// stream's link, whose lock the GUI thread takes only to attach the device
// to a stream or detach it.
//
// A device that is listed but does not answer can keep the library's open
// or start from returning; the view therefore opens through openInBackground,
// which runs every library call on the audio worker and reports back on the
// GUI thread.

#include "app/base/instruments/Oscillator.h"
#include "app/base/instruments/PortAudioBinding.h"
#include "framework/core/GuardedPtr.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vorn {

// The waveform record the generator hands to its outputs.
using GeneratorWaveform = Wavetable;

// One double from one writer thread to one reader thread: the reader takes
// the newest value posted, or keeps the one it took last.
class LatestValueCell {
public:
    explicit LatestValueCell(double initial = 0.0) : m_value(initial), m_current(initial) {}
    void post(double value) { m_value.store(value, std::memory_order_release); }
    double take() {
        m_current = m_value.load(std::memory_order_acquire);
        return m_current;
    }
    double current() const { return m_current; }

private:
    static_assert(std::atomic<double>::is_always_lock_free);
    std::atomic<double> m_value;
    double m_current;
};

struct GeneratorChannel {
    LatestValueCell frequency;
    std::atomic<int32_t> enabled{0};
    std::unique_ptr<GeneratorWaveform> waveform;  // the audio thread's
    Oscillator oscillator;
};

// What a generator's stream is opened with. The generator only plays, so
// the stream has no input direction.
struct GeneratorStreamParameters {
    PaStreamParameters output{};
    double sampleRate = 44100.0;
    unsigned long framesPerBuffer = 4096;
};

inline constexpr unsigned long kGeneratorFramesPerBuffer = 4096;

// The output direction of the device (all its output channels, 32-bit
// float, one buffer per channel, its default high output latency) at its
// default sample rate, or at sampleRate when that is not 0. Throws
// GeneratorException for a device the library does not know.
GeneratorStreamParameters generatorStreamParameters(const PortAudioBinding& binding, PaDeviceIndex device,
                                                    double sampleRate = 0.0);

// Where the library's calls of a background open go: the process's binding
// by default, loaded on the worker.
using AudioBindingSource = std::function<const PortAudioBinding&()>;

class AudioDevice : public RefCountedGuardedObject {
public:
    // The live object of the device, or a new one.
    static RefCountedGuardedPtr<AudioDevice> forDevice(PaDeviceIndex device);
    ~AudioDevice() override;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    PaDeviceIndex device() const { return m_device; }

    // While no stream is open the channel lists grow to take the index;
    // an open stream refuses a channel it does not have (GeneratorException).
    void setFrequency(double frequency, std::size_t channel);
    void setChannelEnabled(std::size_t channel, bool enabled);
    // A copy goes to the channel's pending slot; a copy still waiting
    // there is dropped.
    void setWaveform(std::size_t channel, const GeneratorWaveform& waveform);

    // Opens and starts the stream through the binding (the process's one by
    // default). Throws GeneratorException "Stream is already open" when one
    // is, and the binding's exception when the library refuses. The
    // channels are fixed to the stream's output channels.
    void open(const GeneratorStreamParameters& parameters);
    void open(const GeneratorStreamParameters& parameters, const PortAudioBinding& binding);
    // The same on the audio worker: the library is loaded there, the
    // stream's parameters are built for the device at sampleRate (0: its
    // own), and the stream is opened and started. done runs on the GUI
    // thread with an empty text once the stream plays, or with the reason
    // it does not; it does not run when the device is gone or closed first.
    // False (and done never runs) while a stream is open or being opened,
    // or when the worker has too many jobs waiting.
    bool openInBackground(double sampleRate, AudioBindingSource binding, std::function<void(const String&)> done);
    // Stops the stream; a stream the worker opened is closed there. An
    // open still under way is dropped when it comes back.
    void close();
    bool isOpen() const { return m_stream != nullptr; }
    bool isOpening() const { return m_opening != nullptr; }

    double sampleRate() const { return m_sampleRate; }
    std::size_t channelCount() const { return m_channels.size(); }

    // The audio thread's work for one buffer: non-interleaved float output,
    // one buffer per channel.
    void fillBuffers(float* const* output, unsigned long frames);

    // What the stream's callback reaches the device through; it outlives
    // the stream.
    struct StreamLink {
        std::mutex lock;
        AudioDevice* device = nullptr;
        // The stream's output buffers.
        std::size_t channels = 0;
    };
    // An open under way on the worker; owner is the GUI thread's.
    struct Opening {
        AudioDevice* owner = nullptr;
        std::shared_ptr<StreamLink> link;
        std::function<void(const String&)> done;
    };

private:
    explicit AudioDevice(PaDeviceIndex device);
    static int streamCallback(const void* input, void* output, unsigned long frames,
                              const PaStreamCallbackTimeInfo* time, PaStreamCallbackFlags flags, void* link);
    // On the GUI thread: a background open came back.
    static void opened(const std::shared_ptr<Opening>& opening, const PortAudioBinding* binding, PaStream* stream,
                       std::size_t channels, double sampleRate, const String& error);
    void attach(const std::shared_ptr<StreamLink>& link, std::size_t channels);
    void grow(std::size_t channel);
    void resize(std::size_t count);
    void checkChannel(std::size_t channel) const;

    PaDeviceIndex m_device;
    std::vector<std::unique_ptr<std::atomic<GeneratorWaveform*>>> m_pending;
    std::vector<std::unique_ptr<GeneratorChannel>> m_channels;
    const PortAudioBinding* m_binding = nullptr;
    PaStream* m_stream = nullptr;
    std::shared_ptr<StreamLink> m_link;
    std::shared_ptr<Opening> m_opening;
    // Whether the worker opened the stream and closes it.
    bool m_viaWorker = false;
    double m_sampleRate = 44100.0;
    GeneratorStreamParameters m_parameters;
    std::atomic<int32_t> m_resetPhases{0};
};

}  // namespace vorn
