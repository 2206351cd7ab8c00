#include "app/base/controls/AudioDevice.h"

#include "framework/core/Translator.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace vorn {

namespace {

// Every live device object by its audio device; the GUI thread's.
std::map<PaDeviceIndex, AudioDevice*>& liveDevices() {
    static std::map<PaDeviceIndex, AudioDevice*> devices;
    return devices;
}

}  // namespace

GeneratorStreamParameters generatorStreamParameters(const PortAudioBinding& binding, PaDeviceIndex device,
                                                    double sampleRate) {
    const PaDeviceInfo* info = binding.api().deviceInfo ? binding.api().deviceInfo(device) : nullptr;
    if (!info) throw GeneratorException(String(tr("No audio device %1")).arg(int(device)));
    GeneratorStreamParameters parameters;
    parameters.output.device = device;
    parameters.output.channelCount = info->maxOutputChannels;
    parameters.output.sampleFormat = paFloat32 | paNonInterleaved;
    parameters.output.suggestedLatency = info->defaultHighOutputLatency;
    parameters.output.hostApiSpecificStreamInfo = nullptr;
    parameters.sampleRate = sampleRate != 0.0 ? sampleRate : info->defaultSampleRate;
    parameters.framesPerBuffer = kGeneratorFramesPerBuffer;
    return parameters;
}

RefCountedGuardedPtr<AudioDevice> AudioDevice::forDevice(PaDeviceIndex device) {
    auto& devices = liveDevices();
    const auto it = devices.find(device);
    if (it != devices.end()) return RefCountedGuardedPtr<AudioDevice>(it->second);
    auto* created = new AudioDevice(device);
    devices[device] = created;
    return RefCountedGuardedPtr<AudioDevice>(created);
}

AudioDevice::AudioDevice(PaDeviceIndex device) : m_device(device) {}

AudioDevice::~AudioDevice() {
    close();
    auto& devices = liveDevices();
    const auto it = devices.find(m_device);
    if (it != devices.end() && it->second == this) devices.erase(it);
    resize(0);
}

void AudioDevice::resize(std::size_t count) {
    while (m_pending.size() > count) {
        delete m_pending.back()->exchange(nullptr);
        m_pending.pop_back();
    }
    while (m_pending.size() < count) m_pending.push_back(std::make_unique<std::atomic<GeneratorWaveform*>>(nullptr));
    m_channels.resize(std::min(count, m_channels.size()));
    while (m_channels.size() < count) m_channels.push_back(std::make_unique<GeneratorChannel>());
}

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
    m_channels[channel]->enabled.store(enabled ? 1 : 0);
    if (enabled) m_resetPhases.store(1);
}

void AudioDevice::setWaveform(std::size_t channel, const GeneratorWaveform& waveform) {
    grow(channel);
    checkChannel(channel);
    auto copy = std::make_unique<GeneratorWaveform>(waveform);
    delete m_pending[channel]->exchange(copy.release());
}

void AudioDevice::open(const GeneratorStreamParameters& parameters) { open(parameters, PortAudioBinding::instance()); }

void AudioDevice::open(const GeneratorStreamParameters& parameters, const PortAudioBinding& binding) {
    if (isOpen()) throw GeneratorException(tr("Stream is already open"));
    m_parameters = parameters;
    const std::size_t n = std::size_t(std::max(0, parameters.output.channelCount));
    resize(n);
    const PaStreamParameters* output = n > 0 ? &m_parameters.output : nullptr;
    PaStream* stream = binding.openStream(nullptr, output, parameters.sampleRate, parameters.framesPerBuffer,
                                          paNoFlag, &AudioDevice::streamCallback, this);
    m_stream = stream;
    m_binding = &binding;
    if (const PaStreamInfo* info = binding.api().streamInfo ? binding.api().streamInfo(stream) : nullptr)
        m_sampleRate = info->sampleRate;
    else
        m_sampleRate = parameters.sampleRate;
    m_resetPhases.store(1);
    try {
        binding.check(binding.api().startStream(stream));
    } catch (...) {
        close();
        throw;
    }
}

void AudioDevice::close() {
    if (!m_stream) return;
    PaStream* stream = m_stream;
    m_stream = nullptr;
    if (m_binding && m_binding->api().closeStream) m_binding->api().closeStream(stream);
}

void AudioDevice::fillBuffers(float* const* output, unsigned long frames) {
    const bool reset = m_resetPhases.exchange(0) != 0;
    for (std::size_t i = m_channels.size(); i-- > 0;) {
        GeneratorChannel& channel = *m_channels[i];
        if (i < m_pending.size())
            if (GeneratorWaveform* arrived = m_pending[i]->exchange(nullptr)) channel.waveform.reset(arrived);
        float* buffer = output ? output[i] : nullptr;
        if (!buffer) continue;
        if (channel.waveform && channel.enabled.load() != 0) {
            if (reset) channel.oscillator.phase = 0.0;
            channel.oscillator.increment = channel.frequency.take() / m_sampleRate;
            for (unsigned long f = 0; f < frames; ++f) buffer[f] = channel.oscillator.step(channel.waveform.get());
        } else {
            std::fill(buffer, buffer + frames, 0.0f);
        }
    }
}

int AudioDevice::streamCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                                PaStreamCallbackFlags, void* self) {
    static_cast<AudioDevice*>(self)->fillBuffers(static_cast<float* const*>(output), frames);
    return paContinue;
}

}  // namespace vorn
