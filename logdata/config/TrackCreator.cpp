/*
 * A single worker thread waits for requests and turns the newest one into a track. request() fills
 * a one-place slot, so a request still waiting there is replaced and never built; run() empties
 * the slot and hands its content to create(), which builds without holding the lock. m_lock guards
 * the slot, the last track and the progress tasks, while the atomic m_hasPending also tells a
 * running build to stop.
 */
#include "logdata/config/TrackCreator.h"

#include "framework/core/Exception.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Translator.h"
#include "logdata/config/LogFileTrackSource.h"

#include <memory>
#include <utility>

namespace yev {

TrackCreator::TrackCreator() : vorn::Thread("Track Creator") {}

// Joined here because the worker uses members that are destroyed right after this body.
TrackCreator::~TrackCreator() { stopAndJoin(); }

void TrackCreator::request(TrackRequest request) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_pending = std::move(request);
        // Cleared at once, so that track() does not go on answering with the previous request's
        // track.
        m_last = TrackPtr();
        m_hasPending.store(true);
    }
    if (isRunning())
        m_wake.notify_all();
    else
        start();
}

TrackPtr TrackCreator::track() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_last;
}

void TrackCreator::setProgressTasks(TrackProgressTasks tasks) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_tasks = std::move(tasks);
}

void TrackCreator::stopRequest() {
    {
        // run() tests its condition under this lock, so the notification cannot fall between that
        // test and the sleep.
        std::lock_guard<std::mutex> lock(m_lock);
        m_hasPending.store(false);
    }
    m_wake.notify_all();
}

void TrackCreator::run() {
    while (isRunning()) {
        TrackRequest current;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_hasPending.load() || !isRunning(); });
            if (!isRunning()) return;
            current = std::move(m_pending);
            m_pending = TrackRequest();
            // Lowered before the build starts, since create() takes a raised flag for a newer
            // request and would cancel itself.
            m_hasPending.store(false);
        }
        create(current);
    }
}

void TrackCreator::create(const TrackRequest& request) {
    TrackProgressTasks tasks;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        tasks = m_tasks;
    }
    const std::unique_ptr<TrackProgressTask> task = tasks ? tasks(vorn::tr("Calculate Track")) : nullptr;
    TrackBuildControl control;
    control.cancelled = [this] { return m_hasPending.load() || !isRunning(); };
    control.progress = [&task, &request](double fraction) {
        if (task) task->report(fraction);
        if (request.progress) request.progress(fraction);
    };

    TrackPtr track;
    if (request.source || request.file) {
        track = TrackPtr(new Track);
        track->params = request.params;
        const vorn::String name = request.logName.empty() && request.file ? request.file->fileName() : request.logName;
        track->params.logFileName = name;
        track->name = name;
        // A source without a file depends on the request's flag alone; a file must also be open.
        const bool loaded = request.loaded && (!request.file || request.file->isOpen());
        if (!loaded) {
            track->error = "Loading Log";
        } else {
            try {
                std::shared_ptr<TrackSource> source = request.source;
                if (!source) source = std::make_shared<LogFileTrackSource>(request.file, track->params);
                // A build that answers false stores nothing and raises no signal.
                if (!buildTrack(*source, control, *track)) return;
            } catch (const vorn::Exception& e) {
                // A log that fails while it is read (closed or stopped
                // meanwhile) ends this build; the error is shown rather
                // than leaving the request unanswered.
                track->points.clear();
                track->error = e.message().empty() ? vorn::String(e.what()) : e.message();
            }
        }
    }
    if (control.isCancelled()) return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_last = track;
    }
    // The posted call may run after this object is gone; the guard then skips it.
    vorn::GuardedPtr<TrackCreator> self(this);
    vorn::postDelegate([self] {
        if (self) self->trackReady();
    });
}

}  // namespace yev
