#include "logdata/config/TrackCreator.h"

#include "framework/core/GuardedPtr.h"
#include "framework/core/MessageDelegate.h"

#include <utility>

namespace yev {

TrackCreator::TrackCreator() : vorn::Thread("Track Creator") {}

TrackCreator::~TrackCreator() { stopAndJoin(); }

void TrackCreator::request(TrackRequest request) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_pending = std::move(request);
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

void TrackCreator::stopRequest() {
    {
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
            m_hasPending.store(false);
        }
        create(current);
    }
}

void TrackCreator::create(const TrackRequest& request) {
    TrackBuildControl control;
    control.cancelled = [this] { return m_hasPending.load() || !isRunning(); };
    control.progress = request.progress;

    TrackPtr track;
    if (request.source) {
        track = TrackPtr(new Track);
        track->params = request.params;
        track->params.logFileName = request.logName;
        track->name = request.logName;
        if (!request.loaded) {
            track->error = "Loading Log";
        } else if (!buildTrack(*request.source, control, *track)) {
            return;
        }
    }
    if (control.isCancelled()) return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_last = track;
    }
    vorn::GuardedPtr<TrackCreator> self(this);
    vorn::postDelegate([self] {
        if (self) self->trackReady();
    });
}

}  // namespace yev
