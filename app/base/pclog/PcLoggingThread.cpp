/*
 * Moves samples and markers from the threads that queue them to a VloWriter on a worker of its
 * own. queueSample fills the front map and run() swaps it with the back map under m_mutex, so the
 * slow writing in writeBatch happens without the lock. streamFor opens a channel the first time a
 * key turns up, and the back map and open streams are touched by the worker alone. News for the
 * delegate is posted rather than called directly, with start and finish hand-offs checked against
 * the run number. start() must join the old worker before it replaces the writer and delegate.
 */
#include "app/base/pclog/PcLoggingThread.h"

#include "framework/core/Exception.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Logger.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Translator.h"
#include "logdata/formats/vlo/VloChannelDescription.h"
#include "logdata/formats/vlo/VloWriter.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace vorn {

// Picks the counter from the highest set bit of the interval: 100 ms lies between 64 and 127, so
// index 6. A time earlier than the previous one counts as interval 0, and the first sample is
// measured from time 0.
void PCLoggingRateHistogram::add(uint64_t timeMs) {
    uint64_t d = timeMs > previous ? timeMs - previous : 0;
    d = std::min<uint64_t>(d, 100000);
    previous = timeMs;
    int index = 0;
    if (d > 1) {
        while ((d >> (index + 1)) != 0) ++index;
        // The cap of 100000 ms still has bit 16 set, so without this the index would be 16, one
        // past the last counter.
        index = std::min(index, 15);
    }
    ++counts[std::size_t(index)];
}

PCLoggingThread::PCLoggingThread() : Thread(String("PC logging")) {}

// The worker uses the members of this class, so it has to be joined before they are destroyed.
PCLoggingThread::~PCLoggingThread() { stopAndJoin(); }

void PCLoggingThread::start(VloWriter* writer, PCLoggingDelegate* delegate) {
    // The old worker reads m_writer and m_delegate without a lock, so both may change only after
    // it is joined.
    stopAndWait();
    m_writer = writer;
    m_delegate = delegate;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queueFullReported = false;
    }
    m_dropped.store(0);
    m_latestUs.store(0);
    if (m_delegate) m_delegate->starting();
    m_hasWorker = true;
    // Raised before the thread starts, because run() copies the number to label its hand-offs.
    ++m_run;
    Thread::start();
}

void PCLoggingThread::stopAndWait() {
    stopAndJoin();
    // With the flag cleared, hand-offs of this run that are still waiting do nothing, so the
    // delegate hears no stopped() for a run joined here directly.
    m_hasWorker = false;
}

void PCLoggingThread::stopRequest() {
    // Taking the mutex keeps the wake-up from falling between the worker's isRunning() test and
    // its wait, where it would be lost.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wake.notify_all();
}

// A later spec for the same key replaces the earlier one, but a stream already open keeps its
// channel, since streamFor reads the specs only when it creates one.
void PCLoggingThread::addStreamSpec(const PCLoggingStreamSpec& spec) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (PCLoggingStreamSpec& held : m_specs)
        if (held.key == spec.key) {
            held = spec;
            return;
        }
    m_specs.push_back(spec);
}

void PCLoggingThread::queueSample(const vorncom::EcuDataRef& key, const PCLoggingSample& sample) {
    if (!isRunning()) return;
    m_latestUs.store(sample.timeMs * 1000);
    bool reportFull = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Past the bound the values are dropped rather than growing the
        // queue until memory runs out; what is queued is still written.
        if (m_queued + m_pending.load() >= m_queueLimit.load()) {
            m_dropped.fetch_add(1);
            reportFull = !m_queueFullReported;
            m_queueFullReported = true;
        } else {
            m_front[key].push_back(sample);
            ++m_queued;
            // Needed beside the map because keys keep their place with empty vectors, so a map
            // that is not empty does not mean there is data.
            m_dataReady = true;
            m_wake.notify_all();
        }
    }
    // Posted after the lock is released, and once per run, since only start() resets the flag.
    if (reportFull)
        post(tr("PC logging has more than %0 values waiting to be written; further values are dropped until the "
                "disk catches up.")
                 .arg(m_queueLimit.load()));
}

void PCLoggingThread::queueMarker(const VloMarker& marker) {
    // The marker is copied into a list node outside the lock; under the lock nodes are only
    // relinked, so the worker is not held up by copying or allocation.
    std::list<VloMarker> node;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_freeMarkers.empty()) node.splice(node.end(), m_freeMarkers, m_freeMarkers.begin());
    }
    if (node.empty()) node.emplace_back();
    node.front() = marker;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_markers.splice(m_markers.end(), node);
    m_wake.notify_all();
}

PCLoggingStatus PCLoggingThread::status() const {
    PCLoggingStatus s;
    s.queuedSamples = m_queued + m_pending.load();
    s.elapsedUs = m_latestUs.load();
    return s;
}

std::vector<PCLoggingThread::StreamReport> PCLoggingThread::lastRunStreams() const {
    std::lock_guard<std::mutex> lock(m_reportMutex);
    return m_report;
}

void PCLoggingThread::post(const String& text) {
    GuardedPtr<PCLoggingThread> self(this);
    postDelegate([self, text] {
        if (self && self->m_delegate) self->m_delegate->message(text);
    });
}

void PCLoggingThread::noteWriteFailure() {
    if (m_writeFailed) return;
    m_writeFailed = true;
    post(tr("PC logging could not write to \"%0\" (is the disk full?); the log keeps what was written before, "
            "and later values are still tried.")
             .arg(m_writer ? m_writer->path() : String()));
}

PCLoggingThread::Stream& PCLoggingThread::streamFor(const vorncom::EcuDataRef& key, uint32_t fallbackType) {
    const PCLoggingKeyLess less;
    auto it = std::lower_bound(m_streams.begin(), m_streams.end(), key,
                               [&](const Stream& s, const vorncom::EcuDataRef& k) { return less(s.key, k); });
    // m_streams stays sorted by key because a new stream goes in at this same position. The
    // returned reference holds only until the next insertion.
    if (it != m_streams.end() && it->key == key) return *it;

    VloChannelSpec spec;
    spec.typeCode = fallbackType;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const PCLoggingStreamSpec& held : m_specs)
            if (held.key == key) {
                // Type code 0 leaves the fallback, the byte count of the first value, so a
                // two-byte value gives 2.
                if (held.typeCode != 0) spec.typeCode = held.typeCode;
                spec.description = held.description;
                break;
            }
    }
    spec.tickNumerator = 1;
    spec.tickDenominator = 1000;
    spec.offsetSize = kVloAutomaticOffsetSize;
    const bool parsed = VloSourceChannel::fromXml(spec.description, spec.source) && !spec.description.isEmpty();
    const std::size_t index = m_writer->addChannel(spec);

    Stream stream;
    stream.key = key;
    // The pointer is kept for the rest of the run, so the channel must stay at its address while
    // others are added.
    stream.writer = &m_writer->channel(index);
    stream.name = parsed && !spec.source.srcName.isEmpty() ? spec.source.srcName
                                                           : String("Stream %0").arg(m_streams.size() + 1);
    return *m_streams.insert(it, std::move(stream));
}

void PCLoggingThread::writeBatch() {
    for (auto& [key, samples] : m_back) {
        if (samples.empty()) continue;
        Stream& stream = streamFor(key, uint32_t(samples.front().value.length()));
        for (const PCLoggingSample& sample : samples) {
            stream.histogram.add(sample.timeMs);
            if (!stream.writer->writeSample(sample.timeMs, sample.value.data())) noteWriteFailure();
            // Counted down per sample, written or failed, so room in the queue returns while the
            // batch is still being written.
            m_pending.fetch_sub(1);
        }
        // The vector keeps its capacity and the key its place, so a steady
        // set of locations allocates nothing per batch.
        samples.clear();
    }
}

void PCLoggingThread::run() {
    m_streams.clear();
    m_writeFailed = false;
    // A run's hand-offs name it, so that one arriving after the run was
    // joined and another started does not reach the new one.
    const uint64_t run = m_run;
    {
        GuardedPtr<PCLoggingThread> self(this);
        postDelegate([self, run] {
            if (self && self->m_run == run && self->m_hasWorker && self->m_delegate) self->m_delegate->started();
        });
    }
    String error;
    std::list<VloMarker> written;
    try {
        while (true) {
            bool ready = false;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                // Markers written in the last pass go back for reuse by queueMarker.
                m_freeMarkers.splice(m_freeMarkers.end(), written);
                bool leave = false;
                // The running flag is looked at only when nothing is waiting, which is what makes
                // a stop drain the queue first.
                while (!m_dataReady && m_markers.empty()) {
                    if (!isRunning()) {
                        leave = true;
                        break;
                    }
                    m_wake.wait(lock);
                }
                if (leave) break;
                written.splice(written.end(), m_markers);
                m_front.swap(m_back);
                // Set under the same lock that clears m_queued, so queueSample never sees the
                // swapped samples missing from the sum.
                m_pending.store(m_queued);
                m_queued = 0;
                ready = m_dataReady;
                m_dataReady = false;
            }
            for (const VloMarker& marker : written) m_writer->writeMarker(marker);
            if (ready) writeBatch();
        }
    } catch (const Exception& e) {
        error = e.message();
    } catch (const std::exception& e) {
        error = String::FromUTF8(e.what());
    }
    {
        // The report is filled before m_streams is cleared, also after an exception, and has its
        // own mutex for callers of lastRunStreams.
        std::lock_guard<std::mutex> lock(m_reportMutex);
        m_report.clear();
        for (const Stream& s : m_streams) m_report.push_back({s.key, s.name, s.histogram});
    }
    if (logging::Logger::isInstalled()) {
        for (const Stream& s : m_streams) {
            String text = s.name + String(" rate histogram: ");
            for (std::size_t i = 0; i < s.histogram.counts.size(); ++i) {
                if (i) text += String(", ");
                text += String::Format("%llu", static_cast<unsigned long long>(s.histogram.counts[i]));
            }
            logging::info(text);
        }
        logging::flush();
    }
    m_streams.clear();
    GuardedPtr<PCLoggingThread> self(this);
    postDelegate([self, run, error] {
        if (self && self->m_run == run) self->onFinished(error);
    });
}

void PCLoggingThread::onFinished(const String& error) {
    if (!m_hasWorker) return;  // joined already (taken over, aborted or restarted)
    // Joins the worker that posted this before the delegate is told, so hasWorker() is already
    // false inside stopped().
    stopAndWait();
    if (m_delegate) m_delegate->stopped(error);
}

}  // namespace vorn
