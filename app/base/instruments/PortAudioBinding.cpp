/*
 * Loads the audio library at run time, collects its functions in a table and initialises it, and
 * runs queued jobs on one background thread. load() finds the functions and passes them to
 * start(), which returns a binding only after initialisation succeeded; instance() keeps one such
 * binding for the process. The binding's destructor asks the worker whether it is busy before it
 * terminates the library.
 */
#include "app/base/instruments/PortAudioBinding.h"

#include "framework/core/Translator.h"
#include "framework/services/system/DllHandler.h"

#include <mutex>
#include <thread>

namespace vorn {

class PortAudioBinding::Library : public DllHandler {};

// ---- the worker ----

AudioWorker& AudioWorker::instance() {
    // Never destroyed: a job that never returns must not hold up the
    // process's exit.
    static AudioWorker* worker = new AudioWorker();
    return *worker;
}

// The limit counts waiting jobs only, so one running job and eight waiting ones can exist
// together. The thread is started by the first accepted job and detached, as nothing ever joins
// it.
bool AudioWorker::post(std::function<void()> job) {
    std::lock_guard lock(m_lock);
    if (m_jobs.size() >= kMaxJobs) return false;
    m_jobs.push_back(std::move(job));
    if (!m_started) {
        m_started = true;
        std::thread([this] { run(); }).detach();
    }
    m_wake.notify_one();
    return true;
}

bool AudioWorker::busy() const {
    std::lock_guard lock(m_lock);
    return m_running || !m_jobs.empty();
}

void AudioWorker::run() {
    std::unique_lock lock(m_lock);
    for (;;) {
        // The predicate is checked before sleeping, so a job queued before the thread got here is
        // not missed.
        m_wake.wait(lock, [this] { return !m_jobs.empty(); });
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Set under the same lock that removes the job, so busy() sees no gap between waiting and
        // running.
        m_running = true;
        // The job runs unlocked, which lets post() and busy() return at once even while a call
        // hangs.
        lock.unlock();
        job();
        // Destroys whatever the job captured while the lock is free and busy() still reports true.
        job = nullptr;
        lock.lock();
        m_running = false;
    }
}


bool PortAudioApi::complete() const {
    // hostApiInfo and isFormatSupported are left out, so callers must test those two for null.
    return initialize && terminate && errorText && deviceCount && defaultOutputDevice && deviceInfo && openStream &&
           startStream && stopStream && closeStream && streamInfo;
}

const char* PortAudioBinding::libraryName() { return "libportaudio.so.2"; }

PortAudioBinding::PortAudioBinding(std::unique_ptr<Library> library, const PortAudioApi& api)
    : m_library(std::move(library)), m_api(api) {}

PortAudioBinding::~PortAudioBinding() {
    // Runs before the members are destroyed, so the library object still exists during the
    // terminate call.
    if (m_api.terminate && !AudioWorker::instance().busy()) m_api.terminate();
}

std::unique_ptr<PortAudioBinding> PortAudioBinding::start(const PortAudioApi& api) {
    // Only initialize is required here; a table passed in directly is not checked with complete(),
    // as load() does.
    if (!api.initialize) throw Exception(tr("Failed to initialize portaudio: %0").arg(String("no library")));
    const PaError result = api.initialize();
    if (result != paNoError) {
        const char* text = api.errorText ? api.errorText(result) : nullptr;
        throw Exception(tr("Failed to initialize portaudio: %0").arg(String(text ? text : "")));
    }
    // No binding exists until initialisation has succeeded, so a failed start never leads to a
    // terminate call.
    return std::unique_ptr<PortAudioBinding>(new PortAudioBinding(nullptr, api));
}

std::unique_ptr<PortAudioBinding> PortAudioBinding::load(const String& fileName) {
    auto library = std::make_unique<Library>();
    PortAudioApi api;
    if (library->load(fileName)) {
        api.initialize = library->procAddress("Pa_Initialize");
        api.terminate = library->procAddress("Pa_Terminate");
        api.errorText = library->procAddress("Pa_GetErrorText");
        api.deviceCount = library->procAddress("Pa_GetDeviceCount");
        api.defaultOutputDevice = library->procAddress("Pa_GetDefaultOutputDevice");
        api.deviceInfo = library->procAddress("Pa_GetDeviceInfo");
        api.openStream = library->procAddress("Pa_OpenStream");
        api.startStream = library->procAddress("Pa_StartStream");
        api.stopStream = library->procAddress("Pa_StopStream");
        api.closeStream = library->procAddress("Pa_CloseStream");
        api.streamInfo = library->procAddress("Pa_GetStreamInfo");
        api.hostApiInfo = library->procAddress("Pa_GetHostApiInfo");
        api.isFormatSupported = library->procAddress("Pa_IsFormatSupported");
    }
    // A library of that name without the functions is not the audio library.
    if (!library->isLoaded() || !api.complete()) throw Exception(tr("Failed to load %0").arg(fileName));
    // If start() throws, the local pointer still owns the library object and destroys it;
    // ownership moves to the binding only on success.
    std::unique_ptr<PortAudioBinding> binding = start(api);
    binding->m_library = std::move(library);
    return binding;
}

PortAudioBinding& PortAudioBinding::instance() {
    // Destroyed at process exit, which terminates the library.
    static std::unique_ptr<PortAudioBinding> binding;
    static std::mutex guard;
    // Held during loading too, so threads calling at the same time wait and then share one
    // binding. When load() throws, the pointer stays null.
    const std::lock_guard lock(guard);
    if (!binding) binding = load(String(libraryName()));
    return *binding;
}

String PortAudioBinding::errorText(PaError code) const {
    const char* text = m_api.errorText ? m_api.errorText(code) : nullptr;
    return String(text ? text : "");
}

void PortAudioBinding::check(PaError code) const {
    // Only negative codes are errors, so a result that carries a count, such as 3, passes.
    if (code < 0) throw PortAudioException(code, errorText(code));
}

PaStream* PortAudioBinding::openStream(const PaStreamParameters* input, const PaStreamParameters* output,
                                       double sampleRate, unsigned long framesPerBuffer, PaStreamFlags flags,
                                       PaStreamCallback* callback, void* userData) const {
    // The caller receives the stream opened but not started, and must start and close it through
    // api().
    PaStream* stream = nullptr;
    check(m_api.openStream(&stream, input, output, sampleRate, framesPerBuffer, flags, callback, userData));
    return stream;
}

}  // namespace vorn
