#pragma once
// Plays a loaded log into an ECU session as if its values came live from the
// ECU. Registered with the session's comms facade as a comms handler: a
// worker thread walks the log's channels at the playback rate and queues
// the due samples; on the GUI thread the facade's data pump calls tick,
// which scales the samples of every mapped channel, turns them into the
// linked channel's bytes and hands them to the facade's data listeners.

#include "app/base/pclog/LogChannelMappings.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/Var.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/services/threads/Thread.h"
#include "framework/services/threads/Timer.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/TimeValue.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace yev {
class LogDataSource;
}

namespace vorncom {
class Ecu;
}

class Session;

namespace vorn {

struct PlaybackSample {
    yev::TimeValue time;  // from the start of the log
    // The reader's value there, as the double the mappings scale.
    double value = 0;
};

class LogPlaybackHandler : public vorncom::CommsHandlerBase, public Thread {
public:
    // At most this many of the newest samples of a channel reach each of its
    // mappings per update: older ones would be overwritten at once anyway.
    static constexpr std::size_t kMaxSamplesPerUpdate = 8;
    // The longest the thread sleeps between rounds.
    static constexpr uint32_t kRoundMs = 40;

    explicit LogPlaybackHandler(const TickSource& clock = TickSource::system());
    ~LogPlaybackHandler() override;

    // Stops a running playback, then, when the session has a definition,
    // loads the source's channels and starts playing from the beginning.
    void open(yev::LogDataSource* source, vorncom::Ecu* session);
    // open without starting the thread; the caller runs the rounds.
    void load(yev::LogDataSource* source, vorncom::Ecu* session);
    void close();
    bool isOpen() const { return m_source != nullptr; }
    // Whether any handler has a log open into the session (GUI thread).
    static bool isPlayingInto(const vorncom::Ecu* session);

    // Played from on the thread's next round; while paused or stopped the
    // values at t are delivered at once.
    void seek(yev::TimeValue t);
    void setPaused(bool paused);
    bool isPaused() const { return m_paused.load(); }
    // A rate of 0 or below plays at 1.0.
    void setRate(double rate);
    double rate() const;
    void setLoop(bool loop) { m_loop.store(loop); }
    bool loop() const { return m_loop.load(); }
    // The last position reached (or the seek target), in log time.
    yev::TimeValue position() const;
    yev::TimeValue timeOfDayOffset() const { return m_timeOfDayOffset; }

    const LogChannelMappings& mappings() const { return m_mappings; }
    void setMappings(const LogChannelMappings& mappings) {
        m_mappings = mappings;
        m_routesValid = false;
    }
    // Links every mapping to the session definition's channel of its stored
    // name (or to none); nothing without a session.
    void bindMappings(vorncom::Ecu* session);
    // The session told whenever playback starts, pauses or resumes (its
    // comms-status signal with its facade's status word), so that views
    // re-read whether the ECU is live; null: none.
    void setStatusSession(Session* session);
    void notifyCommsStatus();

    // ---- comms handler ----
    // Delivers what the thread has handed over (the update of playback).
    void tick() override;
    bool isActive() override { return m_playing.load() && !m_paused.load(); }

    // ---- the playback loop, one round at a time ----
    // The loop's start: the clock is based on log time 0.
    void beginPlayback();
    // One round at the clock's time: read ahead, hand over, post the update.
    // False when every channel has ended and the log does not loop.
    bool playRound();

    // The error text (empty after a normal end), on the GUI thread.
    Signal<String> stopped;
    Signal<yev::TimeValue> positionChanged;
    Signal<> started;

protected:
    void run() override;
    void stopRequest() override;

private:
    // The samples a round reads come from the reader a block at a time;
    // the block's unread part stands in front of the reader's position.
    static constexpr std::size_t kReadBlock = 256;

    struct PlaybackChannel {
        std::vector<PlaybackSample> readAhead, handedOver, taken;
        yev::ChannelSampleReader reader;
        String name;
        yev::LogChannelPtr channel;
        uint32_t index = 0;
        // The mappings whose source is this channel, in the mappings' order.
        std::vector<std::size_t> routes;
        std::vector<double> values;
        std::vector<yev::TimeValue> times;
        std::size_t nextRead = 0;
        std::size_t readCount = 0;

        // The reader moved: the block read before no longer follows it.
        void dropReadBlock() { nextRead = readCount = 0; }
        // Appends samples from the position on while readAhead is empty or
        // its last sample is earlier than t, as a walk with next() would,
        // keeping only the newest of them that an update can still deliver.
        void readUpTo(yev::TimeValue t);
    };

    int64_t nowUs();
    void stopThread();
    void postUpdate();
    void onUpdateRequest();
    void deliver(PlaybackChannel& channel, const LogChannelMapping& mapping);
    // Matches the mappings to the channels by name when either changed, so
    // that an update does not compare every channel with every mapping.
    void routeMappings();

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<std::unique_ptr<PlaybackChannel>> m_channels;
    yev::LogDataSource* m_source = nullptr;
    std::atomic<bool> m_seekPending{false};
    std::atomic<bool> m_rateChanged{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_loop{false};
    std::atomic<bool> m_updatePosted{false};
    // The body runs: set before the start, cleared when it ends.
    std::atomic<bool> m_playing{false};
    yev::TimeValue m_position;
    yev::TimeValue m_lastEmitted;
    int64_t m_clockBase = 0;
    yev::TimeValue m_timeOfDayOffset;
    double m_requestedRate = 1.0;
    double m_rate = 1.0;
    const TickSource& m_tickSource;
    MonotonicMs m_clock;
    LogChannelMappings m_mappings;
    bool m_routesValid = false;
    GuardedPtr<vorncom::Ecu> m_session;
    GuardedPtr<Session> m_statusSession;
};

}  // namespace vorn
