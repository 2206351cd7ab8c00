#pragma once
// Builds tracks on a worker thread. The GUI thread hands in a request; a
// newer request makes a running build stop at its next check and is built
// next, and only the newest finished track is published. `trackReady` is
// raised on the GUI thread after a track was stored.

#include "framework/core/Signal.h"
#include "framework/services/threads/Thread.h"
#include "logdata/config/Track.h"
#include "logdata/files/LogFile.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace yev {

struct TrackRequest {
    TrackParams params;
    // The log to read; without a source and without a file there is no log
    // file, which yields no track.
    std::shared_ptr<TrackSource> source;
    // Without a source the log file is read through its channels, once it
    // is loaded; its name names the track.
    LogFilePtr file;
    vorn::String logName;
    // False while the log is still loading.
    bool loaded = true;
    // Progress of the "Calculate Track" task, 0 to 1; may be empty.
    std::function<void(double)> progress;
};

class TrackCreator : public vorn::Thread {
public:
    TrackCreator();
    ~TrackCreator() override;

    void request(TrackRequest request);
    // The last finished track; null before the first or for a request without a log.
    TrackPtr track() const;
    // Where builds report their "Calculate Track" task; none by default.
    void setProgressTasks(TrackProgressTasks tasks);

    vorn::Signal<> trackReady;

protected:
    void run() override;
    void stopRequest() override;

private:
    void create(const TrackRequest& request);

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    TrackRequest m_pending;
    std::atomic<bool> m_hasPending{false};
    TrackPtr m_last;
    TrackProgressTasks m_tasks;
};

}  // namespace yev
