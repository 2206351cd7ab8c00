#pragma once
// The audio library, loaded while the program runs: the signal generator's
// sound output is optional, so a machine without the library still starts
// and only that output fails, with a message. The calls go through the
// functions found in the loaded library.
#include "framework/core/Exception.h"
#include "framework/core/String.h"

#include <portaudio.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace vorn {

// A failed call into the audio library, with the library's error code.
class PortAudioException : public Exception {
public:
    PortAudioException(PaError code, const String& message) : Exception(message), m_code(code) {}
    PaError code() const { return m_code; }

private:
    PaError m_code;
};

// The library's functions the program calls.
struct PortAudioApi {
    PaError (*initialize)() = nullptr;
    PaError (*terminate)() = nullptr;
    const char* (*errorText)(PaError) = nullptr;
    PaDeviceIndex (*deviceCount)() = nullptr;
    PaDeviceIndex (*defaultOutputDevice)() = nullptr;
    const PaDeviceInfo* (*deviceInfo)(PaDeviceIndex) = nullptr;
    PaError (*openStream)(PaStream**, const PaStreamParameters*, const PaStreamParameters*, double, unsigned long,
                          PaStreamFlags, PaStreamCallback*, void*) = nullptr;
    PaError (*startStream)(PaStream*) = nullptr;
    PaError (*stopStream)(PaStream*) = nullptr;
    PaError (*closeStream)(PaStream*) = nullptr;
    const PaStreamInfo* (*streamInfo)(PaStream*) = nullptr;
    // Optional: without them devices show no host API name and every rate
    // counts as supported.
    const PaHostApiInfo* (*hostApiInfo)(PaHostApiIndex) = nullptr;
    PaError (*isFormatSupported)(const PaStreamParameters*, const PaStreamParameters*, double) = nullptr;

    // Whether every function was found.
    bool complete() const;
};

// The one thread of the process that makes the audio library's calls for
// the GUI: jobs run in order, so a call that never returns holds up only
// the jobs behind it. At most kMaxJobs wait; a job beyond is refused.
class AudioWorker {
public:
    static constexpr std::size_t kMaxJobs = 8;
    static AudioWorker& instance();
    // False when the queue is full. Jobs must not throw.
    bool post(std::function<void()> job);
    // Whether a job is running or waiting.
    bool busy() const;

private:
    AudioWorker() = default;
    void run();

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_running = false;
    bool m_started = false;
};

class PortAudioBinding {
public:
    // The library's file name the program loads.
    static const char* libraryName();

    // The process's one binding, loaded and initialised on the first call;
    // the library is terminated when the process ends. Throws
    // "Failed to load %0" when the library (or one of its functions) is
    // missing and "Failed to initialize portaudio: %0" with the library's
    // text when it does not start; a later call tries again.
    static PortAudioBinding& instance();

    // Loads fileName and initialises it; throws as instance() does.
    static std::unique_ptr<PortAudioBinding> load(const String& fileName);
    // Initialises through functions already found; throws as instance() does.
    static std::unique_ptr<PortAudioBinding> start(const PortAudioApi& api);

    // Terminates the library, unless the audio worker is inside a call
    // that has not come back: terminating then could wait for it too.
    ~PortAudioBinding();
    PortAudioBinding(const PortAudioBinding&) = delete;
    PortAudioBinding& operator=(const PortAudioBinding&) = delete;

    const PortAudioApi& api() const { return m_api; }
    // The library's text for an error code.
    String errorText(PaError code) const;
    // Throws PortAudioException with the code and its text unless code is
    // paNoError (or another non-negative result).
    void check(PaError code) const;

    // Opens a callback stream with the caller's parameters; an error from
    // the library is thrown as PortAudioException.
    PaStream* openStream(const PaStreamParameters* input, const PaStreamParameters* output, double sampleRate,
                         unsigned long framesPerBuffer, PaStreamFlags flags, PaStreamCallback* callback,
                         void* userData) const;

private:
    class Library;
    PortAudioBinding(std::unique_ptr<Library> library, const PortAudioApi& api);

    std::unique_ptr<Library> m_library;
    PortAudioApi m_api;
};

}  // namespace vorn
