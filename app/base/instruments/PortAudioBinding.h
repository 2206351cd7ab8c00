#pragma once
// The audio library, loaded while the program runs: the signal generator's
// sound output is optional, so a machine without the library still starts
// and only that output fails, with a message. The calls go through the
// functions found in the loaded library.
#include "framework/core/Exception.h"
#include "framework/core/String.h"

#include <portaudio.h>

#include <memory>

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
