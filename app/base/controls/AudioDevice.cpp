/*
 * Plays one oscillator per output channel through a PortAudio stream. A stream is opened and
 * started either directly by open() or on the audio worker by openInBackground(), whose result
 * comes back to the GUI thread in opened(). The audio callback reaches the device through a shared
 * StreamLink, and its lock keeps the channel lists still while a buffer is being filled. Settings
 * cross to the callback through atomics and are picked up at the next buffer. close() first
 * detaches the link and then closes the stream, so that the callback falls back to silence and no
 * longer touches the device.
 */
#include "app/base/controls/AudioDevice.h"

#include "framework/core/MessageDelegate.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>

namespace vorn {

namespace {

// Every live device object by its audio device; the GUI thread's.
std::map<PaDeviceIndex, AudioDevice*>& liveDevices() {
    static std::map<PaDeviceIndex, AudioDevice*> devices;
    return devices;
}

}  // namespace

// Asks for the device's full set of output channels with its high default latency. A sample rate
// of 0.0 means the device's own default. A device without info throws.
GeneratorStreamParameters generatorStreamParameters(const PortAudioBinding& binding, PaDeviceIndex device,
                                                    double sampleRate) {
    const PaDeviceInfo* info = binding.api().deviceInfo ? binding.api().deviceInfo(device) : nullptr;
    if (!info) throw GeneratorException(String(tr("No audio device %1")).arg(int(device)));
    GeneratorStreamParameters parameters;
    parameters.output.device = device;
    parameters.output.channelCount = info->maxOutputChannels;
    // Non-interleaved output hands the callback an array with one buffer per channel;
    // fillBuffers() and the silence in streamCallback() both depend on that layout.
    parameters.output.sampleFormat = paFloat32 | paNonInterleaved;
    parameters.output.suggestedLatency = info->defaultHighOutputLatency;
    parameters.output.hostApiSpecificStreamInfo = nullptr;
    parameters.sampleRate = sampleRate != 0.0 ? sampleRate : info->defaultSampleRate;
    parameters.framesPerBuffer = kGeneratorFramesPerBuffer;
    return parameters;
}

// Returns the one object for a device index, making it on first use, so that callers share a
// stream. The map holds plain pointers and keeps nothing alive; the destructor takes the entry out
// again.
RefCountedGuardedPtr<AudioDevice> AudioDevice::forDevice(PaDeviceIndex device) {
    auto& devices = liveDevices();
    const auto it = devices.find(device);
    if (it != devices.end()) return RefCountedGuardedPtr<AudioDevice>(it->second);
    auto* created = new AudioDevice(device);
    devices[device] = created;
    return RefCountedGuardedPtr<AudioDevice>(created);
}

AudioDevice::AudioDevice(PaDeviceIndex device) : m_device(device) {}

// close() has to come first: it detaches the callback, and after that resize(0) can free channels
// the callback would otherwise still be reading.
AudioDevice::~AudioDevice() {
    close();
    if (m_opening) m_opening->owner = nullptr;
    auto& devices = liveDevices();
    const auto it = devices.find(m_device);
    if (it != devices.end() && it->second == this) devices.erase(it);
    resize(0);
}

// Shrinks or extends both lists to `count` and keeps the channels in front, so settings made
// before opening survive. With 3 channels prepared and a stream of 2, the third goes, along with a
// waveform still waiting for it. The waiting waveforms are raw pointers inside atomics and would
// leak if the entries were just popped.
void AudioDevice::resize(std::size_t count) {
    while (m_pending.size() > count) {
        delete m_pending.back()->exchange(nullptr);
        m_pending.pop_back();
    }
    while (m_pending.size() < count) m_pending.push_back(std::make_unique<std::atomic<GeneratorWaveform*>>(nullptr));
    m_channels.resize(std::min(count, m_channels.size()));
    while (m_channels.size() < count) m_channels.push_back(std::make_unique<GeneratorChannel>());
}

// While closed, setting channel 3 on an empty list makes four channels. Once the stream is open
// the lists stay fixed and checkChannel() rejects the index.
void AudioDevice::grow(std::size_t channel) {
    if (!isOpen() && channel >= m_channels.size()) resize(channel + 1);
}

void AudioDevice::checkChannel(std::size_t channel) const {
    // Indexing past the open stream's channels would reach memory the audio
    // thread does not own.
    if (channel >= m_channels.size())
        throw GeneratorException(String(tr("Channel %1 is not one of the %2 channels of the open stream"))
                                     .arg(uint64_t(channel) + 1)
                                     .arg(uint64_t(m_channels.size())));
}

void AudioDevice::setFrequency(double frequency, std::size_t channel) {
    grow(channel);
    checkChannel(channel);
    m_channels[channel]->frequency.post(frequency);
}

void AudioDevice::setChannelEnabled(std::size_t channel, bool enabled) {
    grow(channel);
    checkChannel(channel);
    // The reset is requested after the channel is switched on. The other way round, a callback in
    // between could use up the reset while the channel is still off, and it would start at an old
    // phase. The reset applies to the whole device, so the playing channels start again in step.
    m_channels[channel]->enabled.store(enabled ? 1 : 0);
    if (enabled) m_resetPhases.store(1);
}

void AudioDevice::setWaveform(std::size_t channel, const GeneratorWaveform& waveform) {
    grow(channel);
    checkChannel(channel);
    // The callback gets a copy of its own. If an earlier copy has not been picked up, the exchange
    // returns it and it is deleted here, so of two quick calls the later one counts.
    auto copy = std::make_unique<GeneratorWaveform>(waveform);
    delete m_pending[channel]->exchange(copy.release());
}

void AudioDevice::open(const GeneratorStreamParameters& parameters) { open(parameters, PortAudioBinding::instance()); }

void AudioDevice::open(const GeneratorStreamParameters& parameters, const PortAudioBinding& binding) {
    if (isOpen() || isOpening()) throw GeneratorException(tr("Stream is already open"));
    // Kept in a member because `output` below points into it.
    m_parameters = parameters;
    const std::size_t n = std::size_t(std::max(0, parameters.output.channelCount));
    auto link = std::make_shared<StreamLink>();
    // The link must be complete before the stream starts, because the callback receives it as a
    // bare pointer; m_link keeps it alive.
    attach(link, n);
    const PaStreamParameters* output = n > 0 ? &m_parameters.output : nullptr;
    PaStream* stream = nullptr;
    try {
        stream = binding.openStream(nullptr, output, parameters.sampleRate, parameters.framesPerBuffer, paNoFlag,
                                    &AudioDevice::streamCallback, link.get());
    } catch (...) {
        m_link.reset();
        throw;
    }
    m_stream = stream;
    m_binding = &binding;
    m_viaWorker = false;
    // The stream may run at another rate than the one asked for. The oscillators have to use the
    // real rate, or the pitch would be off.
    if (const PaStreamInfo* info = binding.api().streamInfo ? binding.api().streamInfo(stream) : nullptr)
        m_sampleRate = info->sampleRate;
    else
        m_sampleRate = parameters.sampleRate;
    m_resetPhases.store(1);
    try {
        binding.check(binding.api().startStream(stream));
    } catch (...) {
        // m_stream is already set, so close() both detaches the link and closes the stream that
        // would not start.
        close();
        throw;
    }
}

void AudioDevice::attach(const std::shared_ptr<StreamLink>& link, std::size_t channels) {
    // The callback waits while the lists take the stream's channels.
    std::lock_guard lock(link->lock);
    // Under the lock the callback sees either no device or one whose lists match the stream, not a
    // list half resized.
    resize(channels);
    link->channels = channels;
    link->device = this;
    m_link = link;
}

// Returns false if a stream is open or on its way, or if the worker takes no more jobs; `done` is
// not called then. Otherwise `done` gets an empty string for success or an error text, unless the
// device is closed first.
bool AudioDevice::openInBackground(double sampleRate, AudioBindingSource binding,
                                   std::function<void(const String&)> done) {
    if (isOpen() || isOpening()) return false;
    auto opening = std::make_shared<Opening>();
    opening->owner = this;
    opening->link = std::make_shared<StreamLink>();
    opening->done = std::move(done);
    const PaDeviceIndex device = m_device;
    // The job holds the shared Opening and not `this`, so the device may be destroyed while the
    // worker is busy.
    const bool posted = AudioWorker::instance().post([opening, binding, device, sampleRate] {
        const PortAudioBinding* library = nullptr;
        PaStream* stream = nullptr;
        std::size_t channels = 0;
        double rate = sampleRate;
        String error;
        try {
            library = binding ? &binding() : &PortAudioBinding::instance();
            GeneratorStreamParameters parameters;
            try {
                parameters = generatorStreamParameters(*library, device, sampleRate);
            } catch (const Exception&) {
                throw GeneratorException(tr("Failed to generate stream channels"));
            }
            channels = std::size_t(std::max(0, parameters.output.channelCount));
            // Set before the stream exists, since the silent callback needs the count to know how
            // many buffers to clear.
            opening->link->channels = channels;
            // Until the GUI thread attaches the device the callback plays
            // silence.
            stream = library->openStream(nullptr, channels > 0 ? &parameters.output : nullptr, parameters.sampleRate,
                                         parameters.framesPerBuffer, paNoFlag, &AudioDevice::streamCallback,
                                         opening->link.get());
            rate = parameters.sampleRate;
            if (const PaStreamInfo* info = library->api().streamInfo ? library->api().streamInfo(stream) : nullptr)
                rate = info->sampleRate;
            const PaError started = library->api().startStream(stream);
            if (started < 0) {
                // Closed before check() reports the error, and cleared so that the GUI thread does
                // not receive a closed stream.
                library->api().closeStream(stream);
                stream = nullptr;
                library->check(started);
            }
        } catch (const Exception& e) {
            error = e.message();
            // opened() passes an empty string for success, so a failure must carry some text.
            if (error.empty()) error = tr("The audio device could not be opened");
        } catch (const std::exception& e) {
            error = String::FromUTF8(e.what());
        }
        // If the result cannot be posted, nobody else will learn of the stream, so it is closed
        // right here.
        if (!postDelegate([opening, library, stream, channels, rate, error] {
                opened(opening, library, stream, channels, rate, error);
            }) &&
            stream)
            library->api().closeStream(stream);
    });
    if (!posted) return false;
    m_opening = opening;
    return true;
}

void AudioDevice::opened(const std::shared_ptr<Opening>& opening, const PortAudioBinding* binding, PaStream* stream,
                         std::size_t channels, double sampleRate, const String& error) {
    // The owner is cleared when the device closes or goes first.
    AudioDevice* self = opening->owner;
    if (!self) {
        if (stream) {
            const std::shared_ptr<StreamLink> link = opening->link;
            // The captured link keeps the callback's pointer valid until closeStream() has
            // returned. If the worker refuses the job, a detached thread does it, so the GUI
            // thread does not wait.
            if (!AudioWorker::instance().post([binding, stream, link] { binding->api().closeStream(stream); }))
                std::thread([binding, stream, link] { binding->api().closeStream(stream); }).detach();
        }
        return;
    }
    opening->owner = nullptr;
    // Cleared before `done` runs, so that isOpening() no longer holds and the caller may close or
    // open again from inside it.
    self->m_opening.reset();
    if (stream) {
        self->attach(opening->link, channels);
        self->m_stream = stream;
        self->m_binding = binding;
        self->m_viaWorker = true;
        self->m_sampleRate = sampleRate;
        self->m_resetPhases.store(1);
    }
    // Moved out and called last: nothing of the device is used after it, so `done` may even drop
    // the device.
    const std::function<void(const String&)> done = std::move(opening->done);
    if (done) done(stream ? String() : error);
}

void AudioDevice::close() {
    if (m_opening) {
        // What the worker opens meanwhile is closed when it comes back.
        m_opening->owner = nullptr;
        m_opening.reset();
    }
    std::shared_ptr<StreamLink> link = std::move(m_link);
    if (link) {
        // Waits for a buffer that is being filled. From then on the callback finds no device and
        // writes silence until the stream is closed.
        std::lock_guard lock(link->lock);
        link->device = nullptr;
    }
    // Without a stream there is nothing more to do, which also makes a second close() harmless.
    if (!m_stream) return;
    PaStream* stream = m_stream;
    m_stream = nullptr;
    const PortAudioBinding* binding = m_binding;
    if (!binding || !binding->api().closeStream) return;
    if (m_viaWorker) {
        // The link stays until the stream is closed: its callback may run
        // until then. A close is never refused for a full queue.
        if (!AudioWorker::instance().post([binding, stream, link] { binding->api().closeStream(stream); }))
            std::thread([binding, stream, link] { binding->api().closeStream(stream); }).detach();
    } else {
        // The local `link` lives until this call has returned, so the callback's pointer stays
        // good here as well.
        binding->api().closeStream(stream);
    }
}

// Runs on the audio thread with the link's lock held.
void AudioDevice::fillBuffers(float* const* output, unsigned long frames) {
    // Read and cleared once per buffer, ahead of the loop, so that one request reaches every
    // playing channel.
    const bool reset = m_resetPhases.exchange(0) != 0;
    // Counts down without the unsigned index passing below zero: three channels give 2, 1, 0, and
    // none skips the loop.
    for (std::size_t i = m_channels.size(); i-- > 0;) {
        GeneratorChannel& channel = *m_channels[i];
        // A new waveform is taken even if the channel is off or has no buffer, so it is ready when
        // the channel is switched on.
        if (i < m_pending.size())
            if (GeneratorWaveform* arrived = m_pending[i]->exchange(nullptr)) channel.waveform.reset(arrived);
        float* buffer = output ? output[i] : nullptr;
        if (!buffer) continue;
        if (channel.waveform && channel.enabled.load() != 0) {
            if (reset) channel.oscillator.phase = 0.0;
            // Cycles per frame: 12000 Hz at 48000 frames a second gives 0.25, one period in four
            // frames.
            channel.oscillator.increment = channel.frequency.take() / m_sampleRate;
            for (unsigned long f = 0; f < frames; ++f) buffer[f] = channel.oscillator.step(channel.waveform.get());
        } else {
            // A channel that is off or has no waveform still has to be written, or whatever was in
            // the buffer would be heard.
            std::fill(buffer, buffer + frames, 0.0f);
        }
    }
}

int AudioDevice::streamCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                                PaStreamCallbackFlags, void* link) {
    auto* l = static_cast<StreamLink*>(link);
    // Held for the whole buffer, which is what lets close() and attach() change the device safely.
    std::lock_guard lock(l->lock);
    if (l->device) {
        l->device->fillBuffers(static_cast<float* const*>(output), frames);
    } else if (float* const* buffers = static_cast<float* const*>(output)) {
        // Not attached yet, or detached: silence.
        for (std::size_t i = 0; i < l->channels; ++i)
            if (buffers[i]) std::fill(buffers[i], buffers[i] + frames, 0.0f);
    }
    // Silence does not end the stream; it runs until closeStream().
    return paContinue;
}

}  // namespace vorn
