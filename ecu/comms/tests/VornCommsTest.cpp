#include "ecu/comms/engine/CommsApi.h"
#include "ecu/comms/engine/VornComms.h"
#include "ecu/comms/tests/ProtocolTestSupport.h"
#include "ecu/comms/tests/ScriptedPort.h"
#include "ecu/definition/Parameter.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vorncom::testing {
namespace {

using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
using namespace std::chrono_literals;

class FakeTicks : public vorn::TickSource {
public:
    uint32_t milliseconds() const override { return ms.load(); }
    vorn::LocalTimeOfDay localTime() const override { return {}; }
    std::atomic<uint32_t> ms{1000};
};

// Records every report, in order, as text.
class RecordingMediator : public IEcuMediator {
public:
    void onRequestOperation(uint64_t id, const EcuOperation& op) override {
        add("operation " + std::to_string(id) + " " + hex(op.reply));
    }
    void onRequestProgress(uint64_t id, double p) override {
        add("progress " + std::to_string(id) + " " + vorn::toStdString(vorn::String("%0").arg(p)));
    }
    void onRequestFinished(uint64_t id, EcuError e) override {
        add("finished " + std::to_string(id) + " " + std::to_string(e));
    }
    void statusMessage(uint64_t id, const vorn::String& text, CommsMsgLevel level) override {
        add("status " + std::to_string(id) + " " + vorn::toStdString(text));
    }
    void onRequestError(uint64_t id, EcuError e) override { add("error " + std::to_string(id) + " " + std::to_string(e)); }
    void onCommsStatusChanged(uint32_t status) override {
        statuses.push_back(status);
    }
    uint64_t nextRequestId() override { return ++lastId; }

    bool has(const std::string& entry) const {
        return std::find(events.begin(), events.end(), entry) != events.end();
    }
    int count(const std::string& prefix) const {
        return int(std::count_if(events.begin(), events.end(),
                                 [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }));
    }
    std::vector<std::string> starting(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        return out;
    }

    std::vector<std::string> events;
    std::vector<uint32_t> statuses;
    uint64_t lastId = 0;

private:
    void add(std::string e) { events.push_back(std::move(e)); }
};

class VornCommsTest : public ::testing::Test {
protected:
    void SetUp() override {
        factory->script = answer13bit;
        settings.mediator = &mediator;
        settings.ticks = &ticks;
        definition = new Vyn;
    }
    void TearDown() override { engine.reset(); }

    void makeEngine() {
        engine = std::make_unique<comms::VornComms>(settings, factory);
        engine->onEcuDefinitionLoaded(definition.get());
    }
    bool finished(uint64_t id) const {
        for (const auto& e : mediator.events)
            if (e.rfind("finished " + std::to_string(id) + " ", 0) == 0) return true;
        return false;
    }
    std::vector<std::vector<uint8_t>> frames() { return factory->last ? factory->last.load()->sentFrames() : decltype(frames()){}; }

    std::shared_ptr<ScriptedFactory> factory = std::make_shared<ScriptedFactory>();
    FakeTicks ticks;
    RecordingMediator mediator;
    EngineSettings settings;
    vorn::RefCountedGuardedPtr<Vyn> definition;
    std::unique_ptr<comms::VornComms> engine;
};

TEST_F(VornCommsTest, ReadIsChunkedReportedInOrderAndCompletesOnce) {
    makeEngine();
    CommsMessage msg = message(2, 0x40, 10);
    const uint64_t id = engine->queueMessage(msg, -1, 4);
    ASSERT_NE(id, 0u);
    ASSERT_EQ(engine->connect(), 0u);
    ASSERT_TRUE(runLoopUntil([&] { return finished(id); }));
    // The 13-bit protocol carries 2 bytes a frame, so the limit of 4 is cut
    // to 2; each chunk's reply lands at its offset.
    const std::vector<std::string> expected = {
        "progress 1 0", "progress 1 0.2", "progress 1 0.4", "progress 1 0.6", "progress 1 0.8",
        "operation 1 40 40 42 42 44 44 46 46 48 48", "finished 1 0"};
    std::vector<std::string> got;
    for (const auto& e : mediator.events)
        if (e.find(" 1 ") != std::string::npos || e.rfind("progress 1", 0) == 0) got.push_back(e);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(mediator.count("finished 1 "), 1);
    EXPECT_TRUE(engine->status() & comms_status::kConnected);
    EXPECT_TRUE(engine->status() & comms_status::kDefinitionBound);
}

TEST_F(VornCommsTest, WritesGoOutWithTheirDataAndAFailedChunkRetriesOrGivesUp) {
    makeEngine();
    int silent = 1;  // the first frame goes unanswered
    factory->script = [&silent](const ByteVector& f) {
        if (silent > 0) return (--silent, ByteVector{});
        return answer13bit(f);
    };
    const uint64_t write = engine->queueMessage(message(3, 0x100, 2, {0xAB, 0xCD}), 3, -1);
    engine->processCompletions();  // queued before the thread runs, so it is the first frame
    ASSERT_EQ(engine->connect(), 0u);
    // The failure pauses the normal queue; a keep-alive probe clears the
    // errors and the chunk goes out again.
    ASSERT_TRUE(runLoopUntil([&] { return finished(write); }));
    EXPECT_TRUE(mediator.has("finished 1 0"));
    EXPECT_EQ(mediator.count("error 1 "), 1);
    int writes = 0;
    for (const auto& f : frames())
        if (hex(f) == "A1 00 AB CD") ++writes;
    EXPECT_EQ(writes, 2);
    // Errors show in the status word.
    EXPECT_TRUE(std::any_of(mediator.statuses.begin(), mediator.statuses.end(),
                            [](uint32_t s) { return s & comms_status::kErrors; }));

    // No retries: the first failure (a reply with the wrong echo) completes
    // the request with it; keep-alives still pass.
    factory->last.load()->setScript([](const ByteVector& f) {
        if (f.size() == 2 && f[1] == 0x20) return ByteVector{f[0], 0x99, 0, 0};
        return answer13bit(f);
    });
    const uint64_t read = engine->queueMessage(message(2, 0x20, 2), 0, -1);
    ASSERT_TRUE(runLoopUntil([&] { return finished(read); }));
    EXPECT_TRUE(mediator.has("finished 2 " + std::to_string(ecu_error::kReplyRejected)));
    EXPECT_EQ(mediator.count("operation 2"), 0);
}

TEST_F(VornCommsTest, CancelledRequestCompletesAbortedAndNothingMore) {
    makeEngine();
    factory->script = {};  // never answers
    const uint64_t id = engine->queueMessage(message(2, 0x20, 2), -1, -1);
    ASSERT_EQ(engine->connect(), 0u);
    runLoopFor(50ms);
    engine->cancelRequest(id);
    engine->cancelRequest(id);
    engine->cancelRequest(0);
    EXPECT_TRUE(runLoopUntil([&] { return !mediator.starting("finished 1 ").empty(); })) << "the request never completed";
    runLoopFor(50ms);  // room for a second completion, which must not come
    EXPECT_EQ(mediator.starting("finished 1 "), std::vector<std::string>{"finished 1 " + std::to_string(ecu_error::kAborted)});
}

TEST_F(VornCommsTest, QueuedSmallReadsGoOutInBatchesOfAtMost14) {
    makeEngine();
    engine->queueMessage(message(2, 0x40, 40), -1, -1);
    // Fill the normal queue (16 chunks) before the thread starts, so the
    // first send sees them all.
    engine->processCompletions();
    ASSERT_EQ(engine->connect(), 0u);
    ASSERT_TRUE(runLoopUntil([&] { return finished(1); }));
    const auto sent = frames();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front().size(), 28u);  // 14 two-byte requests, 56 reply bytes
    EXPECT_TRUE(mediator.has("finished 1 0"));
    const auto ops = mediator.starting("operation 1 ");
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].substr(12, 11), "40 40 42 42");
}

TEST_F(VornCommsTest, KeepAliveProbesAtMostEvery100msOfTheEngineClock) {
    makeEngine();
    ASSERT_EQ(engine->connect(), 0u);
    auto keepAlives = [&] {
        int n = 0;
        for (const auto& f : frames())
            if (f.size() == 2 && f[1] == 0x00 && (f[0] & 0x1F) == 0x1F) ++n;
        return n;
    };
    ASSERT_TRUE(runLoopUntil([&] { return keepAlives() == 1; }));
    runLoopFor(100ms);
    EXPECT_EQ(keepAlives(), 1);  // the clock stands still
    ticks.ms += 100;
    runLoopFor(100ms);
    EXPECT_EQ(keepAlives(), 1);  // exactly 100 ms is not more than 100
    ticks.ms += 1;
    EXPECT_TRUE(runLoopUntil([&] { return keepAlives() == 2; }));
}

TEST_F(VornCommsTest, DisconnectWithWaitReportsTheEndBeforeReturning) {
    makeEngine();
    ASSERT_EQ(engine->connect(), 0u);
    EXPECT_THROW(engine->connect(), vorn::InternalException);
    runLoopFor(20ms);
    engine->disconnect(true);
    EXPECT_FALSE(engine->status() & comms_status::kConnected);
    EXPECT_TRUE(mediator.has("status 0 Disconnected"));
    EXPECT_EQ(mediator.count("finished 0 21"), 1);
}

TEST_F(VornCommsTest, DisconnectWithoutWaitClearsConnectedOnceTheGuiSideSawTheEnd) {
    makeEngine();
    ASSERT_EQ(engine->connect(), 0u);
    runLoopFor(20ms);
    engine->disconnect(false);
    EXPECT_TRUE(engine->status() & comms_status::kConnected);
    ASSERT_TRUE(runLoopUntil([&] { return !(engine->status() & comms_status::kConnected); }));
    EXPECT_FALSE(engine->status() & comms_status::kDefinitionBound);
    EXPECT_EQ(mediator.count("finished 0 21"), 1);
}

TEST_F(VornCommsTest, CachedWritesStrandedByADisconnectAreGivenUpAndReported) {
    // The ECU never clears COMOK, so the cache's pieces wait in the queue
    // (writes need comms OK) until the link goes.
    definition->channels().append(
        std::make_unique<Parameter>(definition.get(), vorn::String("COMOK"), EcuDataRef{0x10, 1, 0}));
    definition->finishLoad();
    for (bool wait : {true, false}) {
        SCOPED_TRACE(wait);
        factory->last = nullptr;
        mediator.events.clear();
        makeEngine();
        ASSERT_EQ(engine->connect(), 0u);
        const uint8_t bytes[] = {0x12, 0x34, 0x56};
        engine->writeCached(EcuDataRef{0x100, 2, 0}, bytes);
        engine->writeCached(EcuDataRef{0x140, 1, 0}, bytes + 2);
        runLoopFor(50ms);
        ASSERT_TRUE(engine->isWritePending(EcuDataRef{0x100, 2, 0}));
        for (const auto& f : frames()) EXPECT_NE(f.front() & 0xC0, 0x80) << "a write went out";
        engine->disconnect(wait);
        ASSERT_TRUE(runLoopUntil([&] { return engine->isWriteCacheEmpty(); }, 30s));
        EXPECT_FALSE(engine->isWritePending(EcuDataRef{0x100, 2, 0}));
        EXPECT_FALSE(engine->isWritePending(EcuDataRef{0x140, 1, 0}));
        // Each piece is reported once, not silently dropped.
        const auto reports = mediator.starting("status ");
        for (const char* text : {"Write failed to address 0x00000100, size 2", "Write failed to address 0x00000140, size 1"})
            EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                                    [&](const std::string& r) { return r.find(text) != std::string::npos; }),
                      1)
                << text;
        engine.reset();
    }
}

// The port holds the write's reply until the test lets it go, just before
// the link is closed: the piece is at the port when the engine is told to
// stop, and its answer (the ECU's acknowledgement, or none) comes only once
// the comms thread is on its way out. Whether the close waits for the
// thread or not, the piece settles (written,
// or given up and reported once), and the next link takes a write of the
// same bytes at once rather than holding it behind a stale piece.
TEST_F(VornCommsTest, ACachedWriteAtThePortWhenTheLinkClosesSettlesAndTheNextLinkStartsClean) {
    const EcuDataRef ref{0x100, 2, 0};
    const std::string failed = "Write failed to address 0x00000100, size 2";
    for (const auto& [acknowledged, wait] : {std::pair{true, true}, std::pair{false, true}, std::pair{true, false},
                                            std::pair{false, false}}) {
        SCOPED_TRACE(std::string(acknowledged ? "acknowledged" : "unanswered") + (wait ? ", waiting" : ", not waiting"));
        factory->last = nullptr;
        mediator.events.clear();
        std::mutex lock;
        std::condition_variable changed;
        bool atPort = false, release = false;
        factory->script = [&](const ByteVector& f) {
            if ((f.front() & 0xC0) != 0x80) return answer13bit(f);
            std::unique_lock<std::mutex> held(lock);
            atPort = true;
            changed.notify_all();
            changed.wait(held, [&] { return release; });
            return acknowledged ? answer13bit(f) : ByteVector{};
        };
        makeEngine();
        int confirmed = 0;
        const vorn::SignalConnection written =
            engine->writeCache().written.connect([&](const EcuDataRef&, const uint8_t*) { ++confirmed; });
        ASSERT_EQ(engine->connect(), 0u);
        const uint8_t bytes[] = {0x12, 0x34};
        engine->writeCached(ref, bytes);
        ASSERT_TRUE(runLoopUntil([&] {
            std::lock_guard<std::mutex> held(lock);
            return atPort;
        }));
        {
            std::lock_guard<std::mutex> held(lock);
            release = true;
        }
        changed.notify_all();
        engine->disconnect(wait);
        EXPECT_TRUE(runLoopUntil([&] { return engine->isWriteCacheEmpty() && !(engine->status() & comms_status::kConnected); },
                                 20s))
            << "the piece never settled";
        EXPECT_FALSE(engine->isWritePending(ref));
        const auto reports = mediator.starting("status ");
        const auto failures = std::count_if(reports.begin(), reports.end(),
                                            [&](const std::string& r) { return r.find(failed) != std::string::npos; });
        // An acknowledgement the closing link did not read leaves the
        // piece unconfirmed: it fails, said so, rather than counting as
        // written.
        EXPECT_EQ(confirmed + failures, 1) << "written or reported, once";
        if (!acknowledged) {
            EXPECT_EQ(failures, 1);
        }

        // The closed link's port is gone; the next one answers at once.
        factory->last = nullptr;
        factory->script = answer13bit;
        ASSERT_EQ(engine->connect(), 0u);
        // The new link's definition, as a connect hands it over.
        engine->onEcuDefinitionLoaded(nullptr);
        engine->onEcuDefinitionLoaded(definition.get());
        const uint8_t again[] = {0x56, 0x78};
        engine->writeCached(ref, again);
        EXPECT_TRUE(runLoopUntil([&] { return engine->isWriteCacheEmpty(); }, 20s)) << "the new write waits";
        const auto sent = frames();
        EXPECT_TRUE(std::any_of(sent.begin(), sent.end(),
                                [](const ByteVector& f) { return hex(f) == "A1 00 56 78"; }))
            << "the new link sent the write";
        engine->disconnect(true);
        engine.reset();
    }
}

TEST_F(VornCommsTest, PortThatNeverOpensIsRetriedAndDisconnectDoesNotHang) {
    factory->openResult = 5;
    makeEngine();
    ASSERT_EQ(engine->connect(), 0u);
    ASSERT_TRUE(runLoopUntil([&] { return factory->made.load() >= 2; }, 30s));
    const auto t0 = std::chrono::steady_clock::now();
    engine->disconnect(true);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 400ms);
    EXPECT_EQ(mediator.count("finished 0 21"), 1);
}

TEST_F(VornCommsTest, PortOpenFailureIsToldOnceToTheFirstIdentifyRequestWithProgressEachTime) {
    struct Case {
        bool hotplug;
        std::string text;
    } cases[] = {
        {true, "status 99 Cannot open port COM9.  Retrying..."},
        {false, "status 99 Cannot open port COM9.\nNot retrying since hotplugging is disabled in the port settings."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hotplug);
        mediator.events.clear();
        CommsApi::setHotplug(c.hotplug);
        factory->openResult = 5;
        makeEngine();
        engine->enqueueRequest(
            std::make_unique<comms::RwRequest>(engine.get(), 99, message(2, 0x1F00, 1), -1, nullptr),
            comms::VornComms::ListKind::Identify);
        ASSERT_EQ(engine->connect(), 0u);
        EXPECT_TRUE(runLoopUntil([&] { return mediator.count("progress 99 -1") >= 2; }, 30s));
        engine.reset();
        CommsApi::setHotplug(true);
        EXPECT_EQ(mediator.starting("status 99"), std::vector<std::string>{c.text});
    }
}

TEST_F(VornCommsTest, CompletionsTheGuiDoesNotTakeStallTheThreadAndRaiseTheThrottle) {
    // A COMOK channel the ECU never clears keeps the poll reading on the
    // comms thread while the test runs no event loop.
    definition->channels().append(
        std::make_unique<Parameter>(definition.get(), vorn::String("COMOK"), EcuDataRef{0x10, 1, 0}));
    definition->finishLoad();
    for (bool throttling : {true, false}) {
        SCOPED_TRACE(throttling);
        CommsApi::setCommsThrottling(throttling);
        factory->last = nullptr;  // the last engine's port went with it
        makeEngine();
        ASSERT_TRUE(engine->comok().active());
        ASSERT_EQ(engine->connect(), 0u);
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (frames().size() < 257 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
        std::this_thread::sleep_for(100ms);
        const std::size_t stalled = frames().size();
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(frames().size(), stalled);
        EXPECT_LE(stalled, 258u);  // 257 completions wait, then nothing goes out
        EXPECT_EQ(engine->throttleLevel(), throttling ? 2 : 0);
        // Once the GUI side drains them, sending resumes.
        EXPECT_TRUE(runLoopUntil([&] { return frames().size() > stalled + 10; }));
        engine.reset();
    }
    CommsApi::setCommsThrottling(true);
}

TEST_F(VornCommsTest, IspIsEnabledOnceByWritingOneWhereTheEcuReadsZero) {
    definition->channels().append(
        std::make_unique<Parameter>(definition.get(), vorn::String("isp enable code"), EcuDataRef{0x12, 1, 0}));
    definition->finishLoad();
    factory->script = [](const ByteVector& f) {
        if (f.size() == 2 && f[1] == 0x12) return ByteVector{f[0], f[1], 0, 0};  // not enabled
        return answer13bit(f);
    };
    makeEngine();
    ASSERT_EQ(engine->connect(), 0u);
    auto count = [&](const std::string& frame) {
        int n = 0;
        for (const auto& f : frames())
            if (hex(f) == frame) ++n;
        return n;
    };
    ASSERT_TRUE(runLoopUntil([&] { return count("80 12 00 01") == 1; }));
    runLoopFor(50ms);
    EXPECT_EQ(count("80 12 00 01"), 1);
    EXPECT_EQ(count("C0 12"), 1);  // no further attempts once written
}

TEST_F(VornCommsTest, DeviceLostMidTransferIsRecreatedAndTheReadCompletes) {
    makeEngine();
    ASSERT_EQ(engine->connect(), 0u);
    ASSERT_TRUE(runLoopUntil([&] { return factory->last != nullptr; }));
    ScriptedPort* port = factory->last;
    // Pulled out: writes fail outright, the device is gone and cannot open.
    port->writeError = ecu_error::kIo;
    port->present = false;
    port->openResult = 5;
    const uint64_t id = engine->queueMessage(message(2, 0x40, 4), -1, -1);
    ticks.ms += 200;
    // Whichever goes out first (the read or a keep-alive) fails outright,
    // and the port is made again every 500 ms while the device is gone.
    const int opensBefore = port->opens.load();
    EXPECT_TRUE(runLoopUntil([&] { return port->opens.load() >= opensBefore + 2; }, 30s));
    EXPECT_FALSE(finished(id));
    // Plugged in again.
    port->writeError = 0;
    port->present = true;
    port->openResult = 0;
    ticks.ms += 200;
    ASSERT_TRUE(runLoopUntil([&] { return finished(id); }, 30s));
    EXPECT_TRUE(mediator.has("finished 1 0"));
    EXPECT_TRUE(mediator.has("operation 1 40 40 42 42"));
    EXPECT_TRUE(std::any_of(mediator.statuses.begin(), mediator.statuses.end(),
                            [](uint32_t s) { return s & comms_status::kUnstable; }));
}

TEST_F(VornCommsTest, DefinitionBindingIsIdempotentAndResetClearsTheBit) {
    makeEngine();
    const auto changes = mediator.statuses.size();
    engine->onEcuDefinitionLoaded(definition.get());
    EXPECT_EQ(mediator.statuses.size(), changes);
    engine->onEcuDefinitionLoaded(nullptr);
    EXPECT_FALSE(engine->status() & comms_status::kDefinitionBound);
    // Without a definition reads wait in their list.
    engine->queueMessage(message(2, 0x40, 2), -1, -1);
    engine->processCompletions();
    EXPECT_EQ(mediator.count("finished"), 0);
}

TEST_F(VornCommsTest, ChangeBaudRateFixesTheIdentificationRateOnlyWithoutDefinition) {
    engine = std::make_unique<comms::VornComms>(settings, factory);
    engine->setBaudRateDetection(true);
    engine->changeBaudRate(57600);
    EXPECT_FALSE(engine->baudSearch());
    EXPECT_EQ(engine->fixedIdentificationRate(), 57600u);
}

TEST_F(VornCommsTest, BlobTransfersThatCannotSucceedSendNoFrameAndSayWhy) {
    struct Case {
        const char* name;
        std::vector<const char*> sizes;  // the definition's "BLOB_RW_SIZE" row: blob, read, write
        bool write;
        std::size_t bytes;
        EcuError result;
        std::vector<std::string> texts;  // level and text
    } cases[] = {
        {"larger than the blob", {"", "16", "8"}, true, 13, ecu_error::kAborted,
         {"3 Attempting to write more data than will fit into the blob.", "0 Blob write aborted."}},
        {"write without frame sizes", {}, true, 4, ecu_error::kOperationNotSupported,
         {"3 Blob write size (BLOB_RW_SIZE) is not defined for this ECU", "3 Blob write failed with code 0x00000010."}},
        {"read without frame sizes", {}, false, 0, ecu_error::kOperationNotSupported,
         {"3 Blob read size (BLOB_RW_SIZE) is not defined for this ECU", "3 Blob read failed with code 0x00000010."}},
        {"write where the blob has a read size only", {"space", "16", "0"}, true, 4,
         ecu_error::kOperationNotSupported,
         {"3 Blob write size (BLOB_RW_SIZE) is not defined for this ECU", "3 Blob write failed with code 0x00000010."}},
    };
    const Vyn::Blob blob{vorn::String("space"), 1, 16};
    // The ECU reports comms OK (COMOK 0) and answers the engine's reads.
    std::atomic<int> comokAnswers{0};
    factory->script = [&comokAnswers](const ByteVector& f) {
        if (f.size() == 2 && (f[0] & 0xC0) == 0xC0 && f[1] == 0x10) return (++comokAnswers, ByteVector{f[0], f[1], 0, 0});
        return answer13bit(f);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        definition = new Vyn;
        definition->channels().append(
            std::make_unique<Parameter>(definition.get(), vorn::String("COMOK"), EcuDataRef{0x10, 1, 0}));
        definition->finishLoad();
        if (!c.sizes.empty()) {
            Vyn::Constant row{vorn::String("BLOB_RW_SIZE")};
            for (const char* field : c.sizes) row.push_back(vorn::String(field));
            definition->systemConstants().push_back(row);
        }
        factory->last = nullptr;
        mediator.events.clear();
        comokAnswers = 0;
        makeEngine();
        auto data = std::make_shared<std::vector<uint8_t>>(c.bytes, 0x5A);
        const uint64_t id = c.write ? engine->writeBlob(blob, data) : engine->readBlob(blob, data);
        ASSERT_NE(id, 0u);
        EcuCommsSignals observer;
        std::vector<std::string> texts;
        observer.message->connect([&](const vorn::String& text, CommsMsgLevel level, int) {
            if (level != MsgStatus) texts.push_back(std::to_string(int(level)) + " " + vorn::toStdString(text));
        });
        engine->attachSignals(id, observer);
        // The request becomes the exclusive one before the thread runs; the
        // thread asks it for a frame in the pass that sends the first COMOK
        // read, before the GUI side has served it (no event loop runs until
        // the answer is in).
        engine->processCompletions();
        ASSERT_EQ(engine->connect(), 0u);
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (comokAnswers.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        ASSERT_GT(comokAnswers.load(), 0);
        ASSERT_TRUE(runLoopUntil([&] { return finished(id); }));
        const auto sent = frames();  // the port goes with the disconnect
        engine->disconnect(true);
        EXPECT_EQ(mediator.starting("finished " + std::to_string(id) + " "),
                  std::vector<std::string>{"finished " + std::to_string(id) + " " + std::to_string(c.result)});
        EXPECT_EQ(texts, c.texts);
        // Only the engine's own 13-bit reads (COMOK, keep-alive) went out:
        // no blob frame at all.
        int blobFrames = 0;
        for (const auto& f : sent)
            if (f.empty() || (f[0] & 0xC0) != 0xC0) ++blobFrames;
        EXPECT_EQ(blobFrames, 0);
        engine.reset();
    }
}

TEST(CommsApi, FacadeForwardsAndGuardsItsEngine) {
    CommsApi api;
    EXPECT_THROW(api.queueMessage(message(2), 0, -1), vorn::InternalException);
    EXPECT_EQ(api.statusWord(), 0u);
    EXPECT_EQ(api.transferRate(), 0u);
    api.cancelRequest(3);  // quiet
    api.setFastestMeasurementRate(10.7);
    EXPECT_EQ(api.fastestMeasurementRate(), 10u);

    // The common base keeps the set it is attached to.
    struct Handler : CommsHandlerBase {
        void tick() override { ++ticks; }
        bool isActive() override { return true; }
        int ticks = 0;
    } handler;
    api.addCommsHandler(&handler);
    api.addCommsHandler(&handler);
    EXPECT_TRUE(api.anyHandlerActive());
    EXPECT_EQ(handler.listeners(), &api.listeners());
    CommsApi::pumpAll();
    EXPECT_EQ(handler.ticks, 1);
    CommsApi::pumpAll();  // nothing requested
    EXPECT_EQ(handler.ticks, 1);
    api.removeCommsHandler(&handler);
    api.removeCommsHandler(&handler);
    EXPECT_EQ(handler.listeners(), nullptr);
    EXPECT_FALSE(api.anyHandlerActive());

    RecordingMediator mediator;
    auto factory = std::make_shared<ScriptedFactory>();
    factory->script = answer13bit;
    ASSERT_EQ(api.connect(nullptr, &mediator, factory), 0u);
    EXPECT_TRUE(api.isConnected());
    api.disconnectAndWait();
    EXPECT_FALSE(api.isConnected());
    EXPECT_EQ(mediator.count("finished 0 21"), 1);
    EXPECT_NO_THROW(api.queueMessage(message(2), 0, -1));  // the stopped engine still answers
}

}  // namespace
}  // namespace vorncom::testing
