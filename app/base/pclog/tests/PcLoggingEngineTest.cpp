// The PC logging engine over a real listener set, as the comms engine feeds
// it: values stamped by the log clock and queued, written by the worker into
// a PC log that the log formats read back; the delegate's calls of a run,
// markers, the drain on stop, refusals, a full disk at the file seam and a
// queue over its bound.
#include "app/base/pclog/PcLoggingHandler.h"

#include "ecu/definition/DataListeners.h"
#include "framework/platform/FaultInjection.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/formats/VloSampleStreams.h"
#include "logdata/formats/vlo/VloReader.h"
#include "logdata/formats/vlo/VloWriter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using testing_support::runLoopUntil;
using vorncom::EcuDataRef;

// Stamps in these tests are in microseconds: 3600 s times 1,000,000.
constexpr uint64_t kHour = 3600000000ull;
constexpr uint64_t kDay = 24 * kHour;

// Each case feeds stamps to a clock that counts from its first value. In the midnight case, 2 s
// before the day's end to 1 s after it gives 3000 ms. A jump of nearly a day upwards counts as a
// step back over midnight (500 ms), while the 18 hours from 2:00 to 20:00 in the last case still
// count as forward time.
TEST(PCLoggingClock, ContinuesAcrossMidnightAndKeepsSmallDrops) {
    const struct {
        const char* what;
        std::vector<uint64_t> stamps;  // µs
        // One expected result for each stamp, in milliseconds since the first stamp of the case.
        std::vector<uint64_t> ms;
    } cases[] = {
        {"steady", {5000000, 5010000, 5070000}, {0, 10, 70}},
        {"stamps modulo a day", {kDay + 1000, kDay + 3000}, {0, 2}},
        {"midnight: the first value after it is not a day late",
         {kDay - 2000000, 1000000, 3000000},
         {0, 3000, 5000}},
        {"a late value from before midnight", {kDay - 2000000, 1000000, kDay - 1500000, 4000000}, {0, 3000, 500, 6000}},
        {"a drop under an hour is kept", {10 * kHour, 10 * kHour + 60000000, 10 * kHour + 30000000}, {0, 60000, 30000}},
        {"before the first value clamps to 0", {10 * kHour, 10 * kHour - 1000000}, {0, 0}},
        {"two midnights", {kDay - 1000000, 2 * kHour, 20 * kHour, 1000000}, {0, 7201000, 72001000, 86402000}},
    };
    for (const auto& c : cases) {
        // The clock carries state from value to value, so each case needs a new one; a shared
        // clock would measure from the first case's first stamp.
        PCLoggingClock clock;
        std::vector<uint64_t> got;
        for (uint64_t s : c.stamps) got.push_back(clock.toMilliseconds(s));
        EXPECT_EQ(got, c.ms) << c.what;
    }
}

TEST(PCLoggingRateHistogram, CountsIntervalsByTheirHighestBit) {
    PCLoggingRateHistogram h;
    // Eight stamps give eight counts: the first one counts as interval 0. Intervals 0 and 1 share
    // slot 0, then 2, 4 and 8 take slots 1, 2 and 3. 40000 lies between 32768 and 65535, so its
    // highest bit is 15; the capped 100000 has bit 16 but is expected in the last slot too.
    for (uint64_t t : {0ull, 1ull, 3ull, 7ull, 15ull, 15ull, 40015ull, 300000ull}) h.add(t);
    // Intervals 0, 1, 2, 4, 8, 0, 40000 and 259985 capped at 100000.
    const std::array<uint64_t, 16> expected{3, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
    EXPECT_EQ(h.counts, expected);
}

// A source over a real listener set, as the session's comms facade is.
class SetSource : public PCLoggingSource {
public:
    vorncom::AddressIntervalSet set;
    // Tells the engine whether the bytes need reversing; the run with big-endian values sets it
    // before the source is handed over.
    bool swap = false;
    String ecuType() override { return String("RX36"); }
    String ecuVersion() override { return String("3.10"); }
    bool needsByteSwap() override { return swap; }
    int addListener(const vorncom::DataListener& l) override {
        set.add(l);
        return 0;
    }
    void removeListener(const vorncom::DataListener& l) override { set.remove(l); }
    // Delivers one block on the calling thread, so a test chooses which thread plays the comms
    // side. The set gets raw pointers into bytes, which the caller's vector keeps alive until
    // deliver returns.
    void read(const EcuDataRef& block, const std::vector<uint8_t>& bytes, uint64_t timeUs) {
        set.deliver(block, 0, reinterpret_cast<uintptr_t>(bytes.data()), uintptr_t(timeUs), bytes.data(), timeUs);
    }
};

// Keeps the calls of a run in one list, so their order can be compared as a whole, and the
// messages in another. Neither list has a lock, so the delegate must be called on the thread that
// reads them.
class RecordingDelegate : public PCLoggingDelegate {
public:
    std::vector<std::string> calls;
    std::vector<std::string> messages;
    void starting() override { calls.push_back("starting"); }
    void started() override { calls.push_back("started"); }
    // The error text is appended, so a run that ends without an error reads exactly "stopped:".
    void stopped(const String& error) override { calls.push_back("stopped:" + std::string(error.utf8_str())); }
    void message(const String& text) override { messages.push_back(std::string(text.utf8_str())); }
    // Looks only at the last call and only at its prefix, so it holds with or without an error
    // text and turns false again once another run starts.
    bool hasStopped() const { return !calls.empty() && calls.back().rfind("stopped", 0) == 0; }
};

struct ReadBack {
    String name;
    EcuDataRef key;
    std::vector<uint64_t> timesMs;
    std::vector<uint64_t> values;
};

// The caller owns the reader, so it can still check the markers and ECU texts after the streams
// are copied out. A failed open is only recorded as a test failure, because ASSERT macros cannot
// be used in a function that returns a value.
std::vector<ReadBack> readLog(const String& path, VloChannelReader& reader) {
    std::vector<ReadBack> out;
    EXPECT_TRUE(reader.open(path)) << reader.errorText().utf8_str();
    for (std::size_t i = 0; i < reader.streamCount(); ++i) {
        VloReaderStream& s = reader.stream(i);
        ReadBack r;
        r.name = s.index().source.srcName;
        r.key = EcuDataRef{s.index().source.address, uint32_t(s.index().source.size), 0};
        const uint64_t n = s.index().recordCount;
        std::vector<uint64_t> values(n), times(n);
        s.seekTick(0);
        const uint32_t got = s.readWidth(8, values.data(), times.data(), uint32_t(n));
        // Copies only the records actually read; the buffers were sized from the index, and unread
        // entries would show up as false zeros.
        for (uint32_t k = 0; k < got; ++k) {
            // Ticks are microseconds here; the division drops any part of a millisecond.
            r.timesMs.push_back(times[k] / 1000);
            r.values.push_back(values[k]);
        }
        out.push_back(r);
    }
    return out;
}

class PCLoggingEngine : public ::testing::Test {
protected:
    testing_support::TempFolder folder{"calvix-pclog"};
    std::shared_ptr<SetSource> source = std::make_shared<SetSource>();
    RecordingDelegate delegate;
    // Declared last and so destroyed first: the delegate it holds by plain pointer, the source and
    // the folder all outlive it.
    PCLoggingHandler handler;

    void SetUp() override {
        handler.setDelegate(&delegate);
    }
    String path(const char* name) const { return String::FromUTF8((folder.path() / name).string()); }
    String description(const char* srcName, uint32_t address, int size) {
        VloSourceChannel c;
        c.srcName = String(srcName);
        c.address = address;
        c.size = size;
        return c.toXml();
    }
    // Ends the run as the panel does: waits for stopped, takes the writer.
    void finish() {
        // stop does not wait for the worker. The stopped call arrives through the event loop,
        // which therefore has to run before the writer is taken.
        handler.stop();
        ASSERT_TRUE(runLoopUntil([&] { return delegate.hasStopped(); }));
        std::unique_ptr<VloWriter> writer = handler.takeWriter();
        ASSERT_TRUE(writer);
        writer->close();
    }
};

TEST_F(PCLoggingEngine, RecordsValuesByKeyInArrivalOrderWithMarkersAndEcuTexts) {
    source->swap = true;
    handler.setSource(source);
    const EcuDataRef rpm{0x2000, 2, 0}, map{0x1000, 4, 0}, silent{0x3000, 1, 0};
    EXPECT_EQ(handler.addChannel(rpm, 3, 0x02, description("RPM", 0x2000, 2)), 0);
    EXPECT_EQ(handler.addChannel(map, 3, 0x04, String()), 0);
    EXPECT_EQ(handler.addChannel(silent, 3, 0x01, String()), 0);
    // A refused channel leaves the three before it in place, as the run below shows.
    EXPECT_EQ(handler.addChannel(EcuDataRef{0x4000, 9, 0}, 3, 0, String()), PCLoggingHandler::kTooWide);

    ASSERT_TRUE(handler.start(path("run.ZolPcLog")));
    EXPECT_TRUE(handler.isLogging());
    EXPECT_FALSE(handler.start(path("other.ZolPcLog"))) << "a run is active";
    // Waiting for both calls before any value is fed shows that they do not depend on data
    // arriving.
    ASSERT_TRUE(runLoopUntil([&] { return delegate.calls.size() >= 2; }));

    const uint64_t t0 = 10 * kHour;
    // One fake comms thread: the block covers both RPM and a byte after it.
    std::thread comms([&] {
        source->read({0x2000, 2, 0}, {0x12, 0x34}, t0);
        source->read({0x1000, 4, 0}, {0x01, 0x02, 0x03, 0x04}, t0 + 10000);
        source->read({0x2000, 2, 0}, {0x00, 0x05}, t0 + 70000000);
        source->read({0x2000, 2, 0}, {0x00, 0x06}, t0 + 70001000);
    });
    comms.join();
    // The marker is given no time. It is expected at the last value's 70001 ms, which holds only
    // because the comms thread was joined first.
    handler.addMarker();
    // Stops with no wait for the queue, so values may still be in it; finding all four in the log
    // shows that stopping drains them.
    finish();
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"starting", "started", "stopped:"}));
    EXPECT_EQ(handler.status().queuedSamples, 0u);

    VloChannelReader reader(yev::makeVloReaderStreamFor);
    const std::vector<ReadBack> log = readLog(path("run.ZolPcLog"), reader);
    ASSERT_EQ(log.size(), 2u) << "the silent location has no streams";
    // Streams in the order first written: by key within a batch.
    const ReadBack& rpmStream = log[0].key.address == 0x2000 ? log[0] : log[1];
    // Both orders are valid: if the worker takes both keys in one batch, 0x1000 comes before
    // 0x2000, but an RPM value written in an earlier batch puts RPM first.
    const ReadBack& mapStream = log[0].key.address == 0x2000 ? log[1] : log[0];
    EXPECT_EQ(std::string(rpmStream.name.utf8_str()), "RPM");
    EXPECT_EQ(rpmStream.timesMs, (std::vector<uint64_t>{0, 70000, 70001}));
    // Big-endian bytes are swapped into the log's order.
    EXPECT_EQ(rpmStream.values, (std::vector<uint64_t>{0x1234, 0x0005, 0x0006}));
    EXPECT_EQ(mapStream.timesMs, (std::vector<uint64_t>{10}));
    EXPECT_EQ(mapStream.values, (std::vector<uint64_t>{0x01020304}));
    EXPECT_EQ(std::string(reader.ecuType.utf8_str()), "RX36");
    EXPECT_EQ(std::string(reader.ecuVersion.utf8_str()), "3.10");
    ASSERT_EQ(reader.markers().size(), 1u);
    EXPECT_EQ(reader.markers()[0].timeMs, 70001u);

    std::vector<std::string> names;
    for (const auto& s : handler.thread().lastRunStreams()) names.push_back(std::string(s.name.utf8_str()));
    // Key order; src_name where described, else "Stream " and the number of
    // streams once it was made (which batch came first is the threads' call).
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(names[0] == "Stream 1" || names[0] == "Stream 2") << names[0];
    EXPECT_EQ(names[1], "RPM");
}

TEST_F(PCLoggingEngine, ARunWithoutValuesHoldsOnlyItsEcuTextsAndANewStartWaitsForTheJoin) {
    handler.setSource(source);
    handler.addChannel(EcuDataRef{0x10, 2, 0}, 0, 0x02, String());
    ASSERT_TRUE(handler.start(path("empty.ZolPcLog")));
    handler.stop();
    EXPECT_FALSE(handler.isLogging());
    // Stopped, but the worker is not joined until stopped is delivered.
    EXPECT_FALSE(handler.start(path("next.ZolPcLog")));
    ASSERT_TRUE(runLoopUntil([&] { return delegate.hasStopped(); }));
    std::unique_ptr<VloWriter> writer = handler.takeWriter();
    ASSERT_TRUE(writer);
    writer->close();
    EXPECT_EQ(source->set.nodeCount(), 0) << "the listeners go with the writer";

    VloChannelReader reader(yev::makeVloReaderStreamFor);
    EXPECT_TRUE(readLog(path("empty.ZolPcLog"), reader).empty());
    EXPECT_EQ(std::string(reader.ecuType.utf8_str()), "RX36");
    EXPECT_TRUE(reader.markers().empty());

    // The channel has to be added again, since its listener went with the first run's writer.
    handler.addChannel(EcuDataRef{0x10, 2, 0}, 0, 0x02, String());
    EXPECT_TRUE(handler.start(path("next.ZolPcLog")));
    // Refused while a run is active, which says nothing about the path yet; the same call after
    // abort tests the file itself.
    EXPECT_FALSE(handler.start(path("missing-folder/x/y.ZolPcLog")));
    handler.abort();
    EXPECT_FALSE(handler.start(path("missing-folder/x/y.ZolPcLog"))) << "the file cannot be created";
}

TEST_F(PCLoggingEngine, ValuesOutsideARunAreIgnored) {
    handler.setSource(source);
    handler.addChannel(EcuDataRef{0x10, 2, 0}, 0, 0x02, String());
    // The channel is registered, but start was never called, so the value must not reach the
    // queue.
    source->read({0x10, 2, 0}, {1, 2}, 1000);
    EXPECT_EQ(handler.status().queuedSamples, 0u);
}

#if CALVIX_FAULT_INJECTION

TEST_F(PCLoggingEngine, AFullDiskIsToldOnceAndTheLogKeepsWhatWasCommitted) {
    handler.setSource(source);
    const EcuDataRef key{0x10, 4, 0};
    handler.addChannel(key, 0, 0x04, String());
    ASSERT_TRUE(handler.start(path("full.ZolPcLog")));
    source->read(key, {1, 0, 0, 0}, 1000000);
    // An empty queue means the worker has taken the first value, so the fault below can only hit
    // later writes.
    ASSERT_TRUE(runLoopUntil([&] { return handler.status().queuedSamples == 0; }));
    {
        platform::ScopedFileFault full(platform::FileCall::Write, 1, ENOSPC, true);
        // Enough values to fill the data stream's blocks: its writes reach the disk.
        for (uint32_t i = 1; i <= 3000; ++i)
            source->read(key, {uint8_t(i), uint8_t(i >> 8), 0, 0}, 1000000 + 1000ull * i);
        // Waits for the message as well as the queue, because the worker can finish before the
        // event loop delivers it.
        ASSERT_TRUE(runLoopUntil([&] { return handler.status().queuedSamples == 0 && !delegate.messages.empty(); }));
        EXPECT_TRUE(full.fired());
    }
    handler.stop();
    ASSERT_TRUE(runLoopUntil([&] { return delegate.hasStopped(); }));
    // The disk error is told through message and not repeated as the error of stopped.
    EXPECT_EQ(delegate.calls.back(), "stopped:");
    ASSERT_EQ(delegate.messages.size(), 1u);
    EXPECT_NE(delegate.messages[0].find("full.ZolPcLog"), std::string::npos);
    handler.abort();

    VloChannelReader reader(yev::makeVloReaderStreamFor);
    const std::vector<ReadBack> log = readLog(path("full.ZolPcLog"), reader);
    ASSERT_EQ(log.size(), 1u);
    ASSERT_FALSE(log[0].values.empty()) << "the value committed before the disk filled";
    EXPECT_EQ(log[0].values[0], 1u);
    // Value i was stamped i ms after the first, so time equal to index means the log holds an
    // unbroken beginning of the run, with no gap where writes failed.
    for (std::size_t i = 0; i < log[0].values.size(); ++i) EXPECT_EQ(log[0].timesMs[i], i) << i;
}

// Holds the worker inside its first file write until released.
struct WriteGate {
    // The state is static because the file call table takes a plain function, which has no object
    // to keep it in.
    static inline std::mutex mutex;
    static inline std::condition_variable cv;
    static inline bool armed = false;
    static inline bool waiting = false;
    static ssize_t write(int fd, const void* buffer, size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        if (armed) {
            // Set and announced under the lock, which is given up only inside wait, so the test
            // cannot see waiting before the worker is really held.
            waiting = true;
            cv.notify_all();
            cv.wait(lock, [] { return !armed; });
            waiting = false;
        }
        // The real write runs without the lock, so a slow disk does not hold up the test or other
        // writers.
        lock.unlock();
        return ::write(fd, buffer, count);
    }
    static void release() {
        std::lock_guard<std::mutex> lock(mutex);
        armed = false;
        cv.notify_all();
    }
};

TEST_F(PCLoggingEngine, AQueuePastItsBoundDropsNewValuesAndSaysSoOnce) {
    handler.setSource(source);
    handler.setQueueLimit(2);
    const EcuDataRef key{0x10, 2, 0};
    handler.addChannel(key, 0, 0x02, String());
    platform::FileCallTable calls = platform::fileCalls();
    calls.write = WriteGate::write;
    // Installed before start, so the whole run writes through the gate; unarmed, it passes every
    // call straight on.
    platform::ScopedFileCalls gated(calls);
    ASSERT_TRUE(handler.start(path("bound.ZolPcLog")));
    {
        std::lock_guard<std::mutex> lock(WriteGate::mutex);
        // Armed only after start has returned: a write made on this thread while the gate is armed
        // would block the thread that has to release it.
        WriteGate::armed = true;
    }
    source->read(key, {1, 0}, 1000);
    {
        std::unique_lock<std::mutex> lock(WriteGate::mutex);
        ASSERT_TRUE(WriteGate::cv.wait_for(lock, std::chrono::seconds(5), [] { return WriteGate::waiting; }));
    }
    // One value in the worker's hands: room for one more.
    for (uint8_t i = 2; i <= 11; ++i) source->read(key, {i, 0}, 1000ull * i);
    // Ten values arrive, 2 to 11. The one held by the worker counts towards the limit of 2, so
    // value 2 is queued and the other nine are dropped.
    EXPECT_EQ(handler.thread().droppedSamples(), 9u);
    // Must come before finish, which waits for a worker that is still held in the gate.
    WriteGate::release();
    finish();
    ASSERT_EQ(delegate.messages.size(), 1u);
    EXPECT_NE(delegate.messages[0].find("more than 2 values"), std::string::npos);

    VloChannelReader reader(yev::makeVloReaderStreamFor);
    const std::vector<ReadBack> log = readLog(path("bound.ZolPcLog"), reader);
    ASSERT_EQ(log.size(), 1u);
    // The queued value survives and the newcomers are lost: dropping the oldest instead would have
    // left 11 here, not 2.
    EXPECT_EQ(log[0].values, (std::vector<uint64_t>{1, 2}));
}

#endif

}  // namespace
}  // namespace vorn
