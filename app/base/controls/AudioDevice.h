#pragma once
// The signal generator's sound output: one shared object per audio device,
// whose channels each play a waveform period at their own frequency. The
// GUI thread configures the channels; the audio library's thread fills the
// output buffers. They meet only through atomics: the frequency cells, the
// enabled flags, the phase reset and the pending waveform slots.

#include "app/base/instruments/Oscillator.h"
#include "app/base/instruments/PortAudioBinding.h"
#include "framework/core/GuardedPtr.h"

#include <atomic>
#include <cstdint>
#include <memory>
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
    void close();
    bool isOpen() const { return m_stream != nullptr; }

    double sampleRate() const { return m_sampleRate; }
    std::size_t channelCount() const { return m_channels.size(); }

    // The audio thread's work for one buffer: non-interleaved float output,
    // one buffer per channel.
    void fillBuffers(float* const* output, unsigned long frames);

private:
    explicit AudioDevice(PaDeviceIndex device);
    static int streamCallback(const void* input, void* output, unsigned long frames,
                              const PaStreamCallbackTimeInfo* time, PaStreamCallbackFlags flags, void* self);
    void grow(std::size_t channel);
    void resize(std::size_t count);
    void checkChannel(std::size_t channel) const;

    PaDeviceIndex m_device;
    std::vector<std::unique_ptr<std::atomic<GeneratorWaveform*>>> m_pending;
    std::vector<std::unique_ptr<GeneratorChannel>> m_channels;
    const PortAudioBinding* m_binding = nullptr;
    PaStream* m_stream = nullptr;
    double m_sampleRate = 44100.0;
    GeneratorStreamParameters m_parameters;
    std::atomic<int32_t> m_resetPhases{0};
};

}  // namespace vorn
