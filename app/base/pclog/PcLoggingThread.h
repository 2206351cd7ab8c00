#pragma once
// The PC logging thread: values stamped on the comms thread are queued into
// a front map of key to samples; the worker swaps it with the back map and
// writes every value queued since its last pass through the PC-log writer,
// creating a location's streams at its first value. Markers go in between
// passes, in the order queued. Stopping drains: the worker ends only once
// nothing is queued. Started and stopped reach the delegate on the GUI
// thread.

#include "framework/core/String.h"
#include "framework/services/records/EcuValueRecords.h"
#include "framework/services/threads/Thread.h"
#include "logdata/formats/vlo/VloFormat.h"

#include "ecu/definition/EcuRaw.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <vector>

namespace vorn {

class VloChannelWriter;
class VloWriter;

// The states of the application-wide PC-logging state.
enum class PCLoggingState : int { Stopped = 0, Starting = 1, Started = 2 };

// Told of one run's progress: starting on the caller's thread before the
// worker exists, started and stopped on the GUI thread, stopped once per run
// with the error that ended it (empty for a normal end).
class PCLoggingDelegate {
public:
    virtual ~PCLoggingDelegate() = default;
    virtual void starting() = 0;
    virtual void started() = 0;
    virtual void stopped(const String& error) = 0;
    // A note for the user about the run (a failed write, a full queue), on
    // the GUI thread.
    virtual void message(const String& text) { (void)text; }
};

// Keys order by extension, then address, then size.
struct PCLoggingKeyLess {
    bool operator()(const vorncom::EcuDataRef& a, const vorncom::EcuDataRef& b) const {
        if (a.extension != b.extension) return a.extension < b.extension;
        if (a.address != b.address) return a.address < b.address;
        return a.size < b.size;
    }
};

struct PCLoggingStreamSpec {
    vorncom::EcuDataRef key;
    uint32_t typeCode = 0;  // Var type code; 0: unsigned of the byte count
    String description;
};

struct PCLoggingSample {
    uint64_t timeMs = 0;  // since the first value of the run
    vorncom::EcuRaw value;
};

// Intervals between a stream's samples: counter 0 up to 1 ms, counter k
// from 2^k to 2^(k+1) - 1 ms, counter 15 from 32768 ms.
struct PCLoggingRateHistogram {
    std::array<uint64_t, 16> counts{};
    uint64_t previous = 0;
    void add(uint64_t timeMs);
};

struct PCLoggingStatus {
    uint64_t queuedSamples = 0;  // queued and not yet written
    uint64_t elapsedUs = 0;      // time of the latest queued sample
};

class PCLoggingThread : public Thread {
public:
    // What the worker counts on its way: the bound of queued samples and
    // the status texts it posts once per run.
    static constexpr uint64_t kDefaultQueueLimit = 10000000;

    PCLoggingThread();
    ~PCLoggingThread() override;

    // Stops and joins a previous worker, then starts one writing through
    // writer (not owned); delegate->starting runs here first.
    void start(VloWriter* writer, PCLoggingDelegate* delegate);
    // Clears the running flag and wakes the worker, which drains and ends.
    void stop() { requestStop(); }
    // Clears the running flag, wakes and joins the worker.
    void stopAndWait();
    // Whether a worker was started and has not been joined yet.
    bool hasWorker() const { return m_hasWorker; }

    void addStreamSpec(const PCLoggingStreamSpec& spec);
    void queueSample(const vorncom::EcuDataRef& key, const PCLoggingSample& sample);
    void queueMarker(const VloMarker& marker);

    void setQueueLimit(uint64_t limit) { m_queueLimit.store(limit); }
    PCLoggingStatus status() const;
    // Values refused while the queue was full, this run.
    uint64_t droppedSamples() const { return m_dropped.load(); }
    // The rate histograms of the last run's streams, in key order, with
    // their names; kept after the run for the diagnostic log and tests.
    struct StreamReport {
        vorncom::EcuDataRef key;
        String name;
        PCLoggingRateHistogram histogram;
    };
    std::vector<StreamReport> lastRunStreams() const;

protected:
    void run() override;
    void stopRequest() override;

private:
    // Only start(writer, delegate) starts a worker.
    void start() override { Thread::start(); }

    struct Stream {
        vorncom::EcuDataRef key;
        VloChannelWriter* writer = nullptr;
        PCLoggingRateHistogram histogram;
        String name;
    };
    using SampleMap = std::map<vorncom::EcuDataRef, std::vector<PCLoggingSample>, PCLoggingKeyLess>;

    void writeBatch();
    Stream& streamFor(const vorncom::EcuDataRef& key, uint32_t fallbackType);
    void noteWriteFailure();
    void onFinished(const String& error);
    void post(const String& text);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    SampleMap m_front;
    SampleMap m_back;
    bool m_dataReady = false;
    uint64_t m_queued = 0;
    std::atomic<uint64_t> m_pending{0};
    std::list<VloMarker> m_markers;
    std::list<VloMarker> m_freeMarkers;
    std::vector<PCLoggingStreamSpec> m_specs;
    std::vector<Stream> m_streams;
    VloWriter* m_writer = nullptr;
    PCLoggingDelegate* m_delegate = nullptr;
    std::atomic<uint64_t> m_latestUs{0};
    std::atomic<uint64_t> m_queueLimit{kDefaultQueueLimit};
    std::atomic<uint64_t> m_dropped{0};
    bool m_queueFullReported = false;  // under the mutex
    bool m_writeFailed = false;        // worker only
    bool m_hasWorker = false;          // GUI thread
    uint64_t m_run = 0;                // GUI thread; read by the worker it starts
    mutable std::mutex m_reportMutex;
    std::vector<StreamReport> m_report;
};

}  // namespace vorn
