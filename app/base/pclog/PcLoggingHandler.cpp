/*
 * Connects a source of live ECU values to the logging thread. addChannel registers locations,
 * start opens a writer and hands it to the thread, and each delivered value then passes through
 * onData, which stamps it, puts its bytes in order and queues it. The handler owns the writer
 * while the thread works with a raw pointer to it, so the worker must have ended before the writer
 * is closed, replaced or given away. The listeners are kept in a list so that they can be removed
 * from the same source that received them.
 */
#include "app/base/pclog/PcLoggingHandler.h"

#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "logdata/formats/vlo/VloWriter.h"

#include <algorithm>
#include <stdexcept>

namespace vorn {

namespace {

constexpr uint64_t kDayUs = 86400000000ull;
constexpr uint64_t kHourUs = 3600000000ull;

// Null when there is no ECU or when its comms object is not a CommsApi; callers treat both as not
// connected.
vorncom::CommsApi* facadeOf(vorncom::Ecu* ecu) {
    return ecu ? dynamic_cast<vorncom::CommsApi*>(ecu->comms()) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- source

PCLoggingSourceEcu::PCLoggingSourceEcu(vorncom::Ecu* ecu) : m_ecu(ecu) {}

PCLoggingSourceEcu::~PCLoggingSourceEcu() = default;

String PCLoggingSourceEcu::ecuType() {
    vorncom::Ecu* ecu = m_ecu.get();
    return ecu && ecu->vyn() ? ecu->vyn()->name() : String();
}

String PCLoggingSourceEcu::ecuVersion() {
    vorncom::Ecu* ecu = m_ecu.get();
    return ecu && ecu->vyn() ? ecu->vyn()->version() : String();
}

bool PCLoggingSourceEcu::needsByteSwap() {
    vorncom::Ecu* ecu = m_ecu.get();
    return ecu && ecu->vyn() && ecu->vyn()->endianMode() == 2;
}

// Returns -1 without a comms facade and 1 when the listener is already registered. The facade's
// listeners are refreshed only after one was really added.
int PCLoggingSourceEcu::addListener(const vorncom::DataListener& listener) {
    vorncom::CommsApi* facade = facadeOf(m_ecu.get());
    if (!facade) return -1;
    try {
        facade->listeners().add(listener);
    } catch (const vorncom::DuplicateDataListenerException&) {
        return 1;
    }
    facade->updateListeners();
    return 0;
}

void PCLoggingSourceEcu::removeListener(const vorncom::DataListener& listener) {
    vorncom::CommsApi* facade = facadeOf(m_ecu.get());
    if (!facade) return;
    facade->listeners().remove(listener);
    facade->updateListeners();
}

// ----------------------------------------------------------------- clock

uint64_t PCLoggingClock::toMilliseconds(uint64_t stampUs) {
    // Example of a run across midnight: the first stamp is 23:59:59 and the next 00:00:01. The
    // difference is -86398 s, a drop of more than an hour, so a day is added and the result is
    // 2000 ms. If a late 23:59:59.5 follows, it comes out at 86400.5 s, and taking the day off
    // again gives 500 ms. m_days stays at 1 for the stamps after it.
    const uint64_t t = stampUs % kDayUs;
    if (m_first) {
        m_first = false;
        m_days = 0;
        m_firstStamp = t;
        m_elapsed = 0;
        return 0;
    }
    // The wrap is told from the time of day before anything is clamped: a
    // first value after midnight lies below the first stamp of the run and
    // would otherwise be clamped to it and never counted as a new day.
    const int64_t previous = int64_t(m_elapsed);
    int64_t elapsed = int64_t(t + m_days * kDayUs) - int64_t(m_firstStamp);
    if (elapsed < previous && uint64_t(previous - elapsed) > kHourUs) {
        ++m_days;
        elapsed += int64_t(kDayUs);
    } else if (elapsed >= previous && uint64_t(elapsed - previous) > kHourUs && elapsed > int64_t(kDayUs)) {
        elapsed -= int64_t(kDayUs);  // a late value from before that midnight
    }
    // A stamp slightly older than the first one of the run counts as 0. Smaller steps back are
    // otherwise kept, so the returned times are not strictly rising.
    m_elapsed = uint64_t(std::max<int64_t>(elapsed, 0));
    return m_elapsed / 1000;
}

// --------------------------------------------------------------- handler

PCLoggingHandler::PCLoggingHandler()
    : m_callback(std::make_shared<vorncom::DataListenerCallback>(
          [this](const vorncom::DataNotification& n) { onData(n); })) {}

PCLoggingHandler::~PCLoggingHandler() {
    // The worker goes first because it writes through m_writer. The source is released last, since
    // clearChannels needs it to remove the listeners.
    m_thread.stopAndWait();
    clearChannels();
    if (m_writer) m_writer->close();
    m_writer.reset();
    m_source.reset();
}

void PCLoggingHandler::setEcu(vorncom::Ecu* ecu) {
    setSource(ecu ? std::make_shared<PCLoggingSourceEcu>(ecu) : nullptr);
}

void PCLoggingHandler::setSource(std::shared_ptr<PCLoggingSource> source) {
    // Must come before the source is replaced, or the listeners would be removed from the new
    // source and stay registered with the old one.
    clearChannels();
    m_source = std::move(source);
    // The byte order is asked for once, here, and not again for each value.
    m_byteSwap = m_source && m_source->needsByteSwap();
}

int PCLoggingHandler::addChannel(const vorncom::EcuDataRef& key, int rate, int typeCode, const String& description) {
    if (key.size > uint32_t(vorncom::EcuRaw::kMaxSize)) return kTooWide;
    m_thread.addStreamSpec(PCLoggingStreamSpec{key, uint32_t(typeCode), description});
    vorncom::DataListener listener;
    listener.callback = m_callback;
    listener.range = key;
    // The tag is the channel's position in the list: 0 for the first, 1 for the second.
    listener.tag = int32_t(m_listeners.size());
    listener.level = rate;
    // Recorded whatever the source answers, so channelCount also includes channels whose
    // registration gave -1 or 1.
    m_listeners.push_back(listener);
    return m_source ? m_source->addListener(listener) : -1;
}

void PCLoggingHandler::clearChannels() {
    if (m_source)
        for (const vorncom::DataListener& listener : m_listeners) m_source->removeListener(listener);
    m_listeners.clear();
}

bool PCLoggingHandler::start(const String& path) {
    // A worker not yet joined may still be writing through the writer
    // that a new start would replace.
    if (m_thread.isRunning() || m_thread.hasWorker()) return false;
    auto writer = std::make_unique<VloWriter>();
    if (!writer->open(path)) return false;
    if (m_source) {
        // The ECU details are written and finalized before the thread starts to use the same
        // writer.
        if (CompoundFile::Writer* info = writer->createEcuInfoStream()) {
            writeUtf16String(*info, m_source->ecuType());
            writeUtf16String(*info, m_source->ecuVersion());
            info->finalize();
        }
    }
    // A writer from an earlier run may still be here if nobody took it. It is closed only now,
    // after the new file has opened, so a failed start leaves it as it was.
    if (m_writer) m_writer->close();
    m_writer = std::move(writer);
    m_clock.reset();
    m_thread.start(m_writer.get(), m_delegate);
    return true;
}

// Does not wait for the worker. takeWriter and abort do, and start refuses as long as a worker is
// left to join.
void PCLoggingHandler::stop() { m_thread.stop(); }

void PCLoggingHandler::addMarker() {
    VloMarker marker;
    // Uses the time of the latest stamped value, on the same millisecond scale as the samples.
    marker.timeMs = m_clock.latestElapsedUs() / 1000;
    m_thread.queueMarker(marker);
}

std::unique_ptr<VloWriter> PCLoggingHandler::takeWriter() {
    // Listeners go first so that no new values arrive, then the worker ends, and only then is the
    // writer flushed. The result is null if there was no writer.
    clearChannels();
    m_thread.stopAndWait();
    if (m_writer) m_writer->flush();
    return std::move(m_writer);
}

void PCLoggingHandler::abort() {
    clearChannels();
    m_thread.stopAndWait();
    if (m_writer) m_writer->close();
    m_writer.reset();
}

void PCLoggingHandler::onData(const vorncom::DataNotification& n) {
    // Values outside a run are dropped before the clock sees them, so the first value accepted in
    // a run defines time zero.
    if (!m_thread.isRunning() || !n.bytes) return;
    const uint32_t size = n.range.size;
    // Refused at registration; a wider part is never stored.
    if (size > uint32_t(vorncom::EcuRaw::kMaxSize)) return;
    const uint64_t timeMs = m_clock.toMilliseconds(n.timeUs);
    PCLoggingSample sample;
    sample.timeMs = timeMs;
    sample.value = vorncom::EcuRaw::fromBytes(n.bytes, int(size));
    if (m_byteSwap) {
        // Reverses in place, so 12 34 becomes 34 12. A single byte needs no change. Other widths,
        // such as 6 bytes, get a default value but are still queued with their time.
        if (size == 2 || size == 3 || size == 4 || size == 8) std::reverse(sample.value.data(), sample.value.data() + size);
        else if (size > 1) sample.value = vorncom::EcuRaw();
    }
    m_thread.queueSample(n.range, sample);
}

}  // namespace vorn
