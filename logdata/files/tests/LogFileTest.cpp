/*
 * Drives LogFile from open to close against small text logs kept in a temporary folder. The
 * fixture registers a detector, a source creator and an access gate, the file loads on its own
 * thread, and an EventRecorder notes what reaches the GUI thread as the tests run the event loop.
 * LoadControl lets a test pause a load or make it fail at a chosen point, so stopping and closing
 * can be tried in the middle of one. Later tests switch a loaded file active and check the work it
 * then does in the background: distance and range conversion, markers, cursor values and laps.
 */
#include "logdata/files/LogFile.h"
#include "logdata/files/LogEvents.h"
#include "logdata/files/LogFormatRegistry.h"
#include "logdata/files/tests/MemoryLogSource.h"

#include "ecu/definition/Vyn.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/Exception.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace yev {
namespace {

using logtest::MemoryChannelFactory;
using logtest::MemoryLogSource;
using logtest::MemoryRecord;
using vorn::testing_support::runLoopUntil;
using vorn::testing_support::TempFolder;

// Links the two registrations in SetUp: the detector returns this code for a test log, and the
// source creator is registered under the same code.
constexpr int kTestLogCode = 77;

std::string utf8(const vorn::String& text) { return vorn::toUtf8(text); }
vorn::String text(const std::string& s) { return vorn::String::FromUTF8(s.c_str()); }

// Spins the calling thread (not the event loop) until done holds.
template <class Pred>
bool spinUntil(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    // Delegates posted to the calling thread stay queued during the spin. Use this for conditions
    // another thread fulfils; one that needs an event handled here would run into the limit.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::yield();
    }
    return true;
}

// What the test log's loads do besides reading their file.
struct LoadControl {
    std::mutex mutex;
    std::condition_variable changed;
    // While this is false enterAndWait returns at once and entered is never set, so waitEntered
    // makes sense only after it has been switched on.
    bool holdLoads = false;
    bool entered = false;
    // Stays true after release(), so a later load would pass straight through. A test that holds
    // several loads in turn has to reset it together with entered.
    bool released = false;
    bool protectedSetup = false;
    bool removeBeforeOpen = false;
    // The load asks for the log's ECU definition and fails without one.
    bool needsDefinition = false;
    // Written by the loading thread and polled by the test without the mutex, hence atomic.
    std::atomic<bool> askingDefinition{false};

    // Called by the load before it touches its file. It reports its arrival through entered and
    // then sleeps until release(), which gives the test a window in which the file is certain to
    // be loading.
    void enterAndWait() {
        std::unique_lock<std::mutex> lock(mutex);
        if (!holdLoads) return;
        entered = true;
        changed.notify_all();
        // The predicate covers a release() that came before the wait began as well as spurious
        // wake-ups. There is no time limit, so a test that holds a load must release it or the
        // loading thread never ends.
        changed.wait(lock, [this] { return released; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
    // Returns false after five seconds without a load arriving, which turns a load that never
    // started into a failed assertion and not a hang.
    bool waitEntered() {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), [this] { return entered; });
    }
};

// Only the address of this byte matters. It is passed around as a SetupAclInterface pointer and
// compared by the gate, so nothing may call through that pointer.
char g_aclToken;

// A log that reads its channel names, one a line, after the "MLOG" line;
// "fail" as a name makes it unreadable.
class TextMemoryLog : public MemoryLogSource {
public:
    // The control is held by reference and must outlive the source; in the fixture it is a member
    // for that reason. The host is kept here as well because load needs to reach the LogFile
    // behind it.
    TextMemoryLog(LogDataSourceHost* host, LogDataSourceServices services, LoadControl& control)
        : MemoryLogSource(host, services), m_control(control), m_host(host) {}

    // A null result stands for a log without protection, in which case no password is involved.
    SetupAclInterface* setupAcl() override {
        return m_control.protectedSetup ? reinterpret_cast<SetupAclInterface*>(&g_aclToken) : nullptr;
    }

protected:
    // Runs on the file's loading thread. The order is fixed: wait if held, ask for the definition
    // if required, read the names into records, then let the base class build the channel set from
    // them. Returning false with error filled in makes the load fail with that text.
    bool load(const vorn::String& path, vorn::String* error, ChannelsStateImpl& set) override {
        m_control.enterAndWait();
        if (m_control.needsDefinition) {
            m_control.askingDefinition = true;
            auto* file = dynamic_cast<LogFile*>(m_host);
            // An empty identity is enough because the openers in these tests ignore it. The call
            // blocks this thread until the GUI thread has answered or the file is stopped.
            if (!file || !file->threadOpenVyn(vorncom::EcuIdentity())) {
                *error = vorn::String("needs a definition");
                return false;
            }
        }
        std::ifstream in(utf8(path), std::ios::binary);
        if (!in) {
            *error = vorn::String("Cannot read ") + path;
            return false;
        }
        std::string line;
        // The first line is the "MLOG" mark the detector has already checked, so it is read and
        // thrown away.
        std::getline(in, line);
        records.clear();
        while (std::getline(in, line)) {
            if (line.empty()) continue;
            // Only raises a flag; reading goes on, and it is the base class's load further down
            // that reports the failure.
            if (line == "fail") failLoad = true;
            LogChannelInfoPtr info(new LogChannelInfo());
            info->name = text(line);
            // One sample per millisecond. With three samples an ordinary channel covers 0 to 2 ms,
            // which matches the log duration of 2000000 ns set below.
            info->rate = SampleRate::fromNanoseconds(1000000);
            info->sampleCount = 3;
            info->setFlag(LogChannelInfo::Enabled, true);
            MemoryRecord record;
            record.info = info;
            record.period = 1000000;
            record.values = {1.0, 2.0, 3.0};
            if (line == "Distance") {
                // 0, 10 and 30 m at 0, 1 and 2 s.
                info->rate = SampleRate(SampleRate::Variable);
                info->range = TRange(0.0, 30.0);
                info->interpolation = 1;
                // A period of zero goes with the explicit sample times on the next line, in place
                // of the even spacing the other channels have. The speed differs between the two
                // intervals, 10 m/s and then 20 m/s, so a conversion that assumed constant speed
                // would give wrong numbers.
                record.period = 0;
                record.times = {0, 1000000000, 2000000000};
                record.values = {0.0, 10.0, 30.0};
            }
            records.push_back(record);
        }
        // Fixed at 2 ms even when the log has a Distance channel reaching to 2 s.
        logDuration = TimeValue(2000000);
        if (!MemoryLogSource::load(path, error, set)) return false;
        // The index is filled by the base class's load, so the look-up has to follow it. Without a
        // "Distance" line the set keeps no distance channel from here.
        auto distance = set.nameIndex.find(vorn::String("Distance"));
        if (distance != set.nameIndex.end()) set.distance = distance->second;
        return true;
    }

private:
    LoadControl& m_control;
    LogDataSourceHost* m_host;
};

// The answers of the access dialogs.
class FakeAccessGate : public LogAccessGate {
public:
    bool isProtected(SetupAclInterface& acl) override { return &acl == reinterpret_cast<SetupAclInterface*>(&g_aclToken); }
    // Called on the loading thread. The right is stored before the atomic flag is set, so a test
    // that has seen asked knows the entry is complete.
    bool hasRight(SetupAclInterface&, const std::string& right) override {
        rights.push_back(right);
        asked = true;
        return alreadyGranted;
    }
    // Adds to rights too, so a log that ends up asking for a password leaves two entries there:
    // one from the check and one from this request.
    bool requestRight(SetupAclInterface&, const std::string& right, const vorn::String& prompt) override {
        rights.push_back(right);
        prompts.push_back(utf8(prompt));
        return grant;
    }
    bool alreadyGranted = false;
    bool grant = false;
    // Lets a test wait for the loading thread to reach the access check without running the event
    // loop.
    std::atomic<bool> asked{false};
    std::vector<std::string> rights;
    std::vector<std::string> prompts;
};

// The file's events in the order they came.
class EventRecorder : public vorn::GuardedObject,
                      public vorn::EventHandler<events::LogLoaded>,
                      public vorn::EventHandler<events::ChannelsChanged>,
                      public vorn::EventHandler<events::ChannelChanged>,
                      public vorn::EventHandler<events::PeakDataChanged>,
                      public vorn::EventHandler<events::LimitsChanged>,
                      public vorn::EventHandler<events::DistanceScaleChanged>,
                      public vorn::EventHandler<events::CursorData>,
                      public vorn::EventHandler<events::LapDataChanged>,
                      public vorn::EventHandler<events::LogFileRenamed> {
public:
    void handle(const events::DistanceScaleChanged&) override { log.push_back("distance"); }
    void handle(const events::CursorData&) override { log.push_back("cursor"); }
    void handle(const events::LapDataChanged&) override { log.push_back("laps"); }
    // Besides the log entry it keeps the outcome and message, which hold the latest result if more
    // than one arrives.
    void handle(const events::LogLoaded& e) override {
        loaded = true;
        success = e.success;
        message = utf8(e.message);
        log.push_back(std::string("loaded:") + (e.success ? "ok" : "failed"));
    }
    void handle(const events::ChannelsChanged&) override { log.push_back("channels"); }
    void handle(const events::ChannelChanged& e) override { log.push_back("changed:" + utf8(e.channel->name())); }
    void handle(const events::PeakDataChanged& e) override { log.push_back("peaks:" + utf8(e.channel->name())); }
    void handle(const events::LimitsChanged&) override { log.push_back("limits"); }
    void handle(const events::LogFileRenamed& e) override { log.push_back("renamed:" + utf8(e.previousName)); }

    int count(const std::string& entry) const { return int(std::count(log.begin(), log.end(), entry)); }

    bool loaded = false;
    bool success = false;
    std::string message;
    std::vector<std::string> log;
};

std::vector<std::string> utf8s(const std::vector<vorn::String>& list) {
    std::vector<std::string> out;
    for (const vorn::String& s : list)
        out.push_back(utf8(s));
    return out;
}

// Runs the event loop until every delegate queued so far has run.
bool drainDelegates() {
    // The flag is shared with the delegate. If the loop gives up before the delegate has run, the
    // delegate can still write to it later without touching a dead stack frame.
    auto done = std::make_shared<std::atomic<bool>>(false);
    vorn::postDelegate([done] { *done = true; });
    return runLoopUntil([done] { return done->load(); });
}

// Owns everything the sources and the file refer to, so these members have to outlive the files
// made in a test body. A test closes its files before it ends for the same reason.
struct LogFileTest : ::testing::Test {
    TempFolder folder{"calvix-logfile"};
    LoadControl control;
    MemoryChannelFactory factory;
    logtest::MemoryLapBuilder laps;
    FakeAccessGate gate;

    void SetUp() override {
        registerLogDataSource(kTestLogCode, [this](LogDataSourceHost* host) -> LogDataSourcePtr {
            // The creator runs after the type has been detected and before the source loads, so
            // removing the file here makes detection succeed and the load fail.
            if (control.removeBeforeOpen) std::remove(folder.file("vanishing.mlog").c_str());
            return LogDataSourcePtr(new TextMemoryLog(host, {&factory, nullptr, &laps}, control));
        });
        // A file that can't be opened throws, while one that is readable but has the wrong first
        // four bytes, or fewer than four, gives 0. The two cases end in different error messages.
        setLogTypeDetector([](const vorn::String& path) {
            std::ifstream in(utf8(path), std::ios::binary);
            if (!in) throw vorn::Exception(vorn::String("Failed to open stream: ") + path);
            char head[4] = {};
            in.read(head, 4);
            return in.gcount() == 4 && std::string(head, 4) == "MLOG" ? kTestLogCode : 0;
        });
        setLogAccessGate(&gate);
    }
    // The registrations are global and the source creator captures this fixture. Left in place,
    // they would point to a destroyed object when the next test runs.
    void TearDown() override {
        registerLogDataSource(kTestLogCode, {});
        setLogTypeDetector({});
        setGlobalLayerMaker({});
        setLogAccessGate(nullptr);
        setLogDefinitionOpener({});
    }

    vorn::String put(const std::string& name, const std::string& content) {
        folder.put(name, content);
        return text(folder.file(name));
    }

    // Returns a file that is named and observed but not yet open. The recorder is only registered
    // by address, so it must be declared before the file it listens to.
    vorn::RCPtr<LogFile> makeFile(const vorn::String& path, EventRecorder& recorder,
                                  vorn::RefCountedGuardedPtr<LogFile> global = {}) {
        vorn::RCPtr<LogFile> file(new LogFile(global ? global : vorn::RefCountedGuardedPtr<LogFile>()));
        file->setFileName(path);
        file->setDistanceSettings(DistanceSettings::modelDefaults());
        file->addEventHandler(&recorder);
        return file;
    }

    // Runs the event loop because the result is delivered on this thread. It returns on any
    // result, so success has to be checked separately.
    static bool waitLoaded(const EventRecorder& recorder) {
        return runLoopUntil([&recorder] { return recorder.loaded; });
    }
};

TEST_F(LogFileTest, LoadPublishesTheSourceAndAnnouncesTheResultBeforeTheChannels) {
    EventRecorder recorder;
    const vorn::String path = put("run.mlog", "MLOG\nEngine Speed\nThrottle\n");
    vorn::RCPtr<LogFile> file = makeFile(path, recorder);
    std::vector<std::string> signalled;
    file->loadFinished.connect([&](LogFileError error, vorn::RCPtr<LogFile> which) {
        signalled.push_back(error.ok ? "ok" : utf8(error.message));
        EXPECT_EQ(which.get(), file.get());
    });
    EXPECT_FALSE(file->isOpen());
    // Before a load the file reports one second, 1e9 ns, as its duration. Afterwards it is the 2e6
    // ns of the source.
    EXPECT_EQ(file->duration(), TRange(0.0, 1e9));

    file->open();
    ASSERT_TRUE(waitLoaded(recorder));
    // The channel list is announced separately from the result, so waiting for the result alone
    // would make the checks on the log's order depend on timing.
    ASSERT_TRUE(runLoopUntil([&] { return recorder.count("channels") == 1; }));

    EXPECT_TRUE(recorder.success);
    EXPECT_EQ(recorder.message, "");
    EXPECT_EQ(signalled, std::vector<std::string>{"ok"});
    // The result comes first, then the list it made.
    ASSERT_GE(recorder.log.size(), 2u);
    EXPECT_EQ(recorder.log[0], "loaded:ok");
    EXPECT_EQ(recorder.log[1], "channels");
    EXPECT_TRUE(file->isOpen());
    EXPECT_EQ(utf8(file->openedFileName()), utf8(path));
    EXPECT_EQ(utf8(file->displayName()), "run.mlog");
    ASSERT_NE(file->dataSource(), nullptr);
    const std::vector<std::string> names = utf8s(file->channels());
    EXPECT_NE(std::find(names.begin(), names.end(), "Engine Speed"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Throttle"), names.end());
    EXPECT_TRUE(file->hasChannel(vorn::String("Throttle")));
    EXPECT_EQ(utf8(file->findChannelInfo(vorn::String("Throttle"))->name), "Throttle");
    EXPECT_EQ(file->sourceInfo().channelCount, 2u);
    EXPECT_EQ(file->duration(), TRange(0.0, 2e6));
    file->close();
    EXPECT_FALSE(file->isOpen());
    EXPECT_FALSE(file->hasChannel(vorn::String("Throttle")));
}

TEST_F(LogFileTest, FailedLoadsReportTheirErrorOnceAndLeaveNoSource) {
    struct Case {
        const char* label;
        std::string name;
        std::string content;  // empty: no file at all
        bool protectedSetup;
        bool grant;
        std::string message;  // "%1" stands for the path
    };
    const Case cases[] = {
        {"unknown content", "notes.mlog", "Hello there, this is no log\n", false, false,
         "Unrecognised file type for '%1'"},
        {"source cannot read it", "broken.mlog", "MLOG\nfail\n", false, false, "unreadable memory log"},
        {"missing file", "absent.mlog", "", false, false, "Failed to open stream: %1"},
        {"password refused", "locked.mlog", "MLOG\nSpeed\n", true, false, "Access denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        control.protectedSetup = c.protectedSetup;
        gate.grant = c.grant;
        // An empty content means that put is skipped, which leaves a valid path with no file
        // behind it.
        const vorn::String path = c.content.empty() ? text(folder.file(c.name)) : put(c.name, c.content);
        EventRecorder recorder;
        vorn::RCPtr<LogFile> file = makeFile(path, recorder);
        file->open();
        ASSERT_TRUE(waitLoaded(recorder));
        // Lets everything already queued run before the counts are taken, so a second failure
        // report or a stray channel announcement would be noticed.
        ASSERT_TRUE(drainDelegates());
        std::string expected = c.message;
        if (auto at = expected.find("%1"); at != std::string::npos) expected.replace(at, 2, utf8(path));
        EXPECT_FALSE(recorder.success);
        EXPECT_EQ(recorder.message, expected);
        EXPECT_EQ(recorder.count("loaded:failed"), 1);
        EXPECT_EQ(recorder.count("channels"), 0);
        EXPECT_FALSE(file->isOpen());
        EXPECT_EQ(file->dataSource(), nullptr);
        // The thread has ended; a new open is allowed once it is joined.
        file->join();
        // Opening again without the join would be refused because the thread still counts as
        // running. The new load is closed at once; only the missing exception matters.
        EXPECT_NO_THROW(file->open());
        file->close();
    }
}

TEST_F(LogFileTest, AProtectedLogAsksForThePasswordOnTheGuiThread) {
    control.protectedSetup = true;
    gate.grant = true;
    EventRecorder recorder;
    vorn::RCPtr<LogFile> file = makeFile(put("secret.mlog", "MLOG\nSpeed\n"), recorder);
    file->open();
    ASSERT_TRUE(waitLoaded(recorder));
    EXPECT_TRUE(recorder.success) << recorder.message;
    // The first entry is the check on the loading thread, which found no right, and the second is
    // the request that showed the prompt.
    EXPECT_EQ(gate.rights, (std::vector<std::string>{"view_log", "view_log"}));
    EXPECT_EQ(gate.prompts, std::vector<std::string>{"A password is required to open secret.mlog"});
    file->close();

    // A right already held asks nothing.
    gate.rights.clear();
    gate.prompts.clear();
    gate.alreadyGranted = true;
    // Refusing the request makes the check strict: the second log can open only if the right
    // already held is accepted without asking.
    gate.grant = false;
    EventRecorder again;
    vorn::RCPtr<LogFile> second = makeFile(put("secret2.mlog", "MLOG\nSpeed\n"), again);
    second->open();
    ASSERT_TRUE(waitLoaded(again));
    EXPECT_TRUE(again.success) << again.message;
    EXPECT_TRUE(gate.prompts.empty());
    second->close();
}

TEST_F(LogFileTest, OpenRefusesWithoutANameAndWhileLoading) {
    EventRecorder recorder;
    vorn::RCPtr<LogFile> unnamed(new LogFile());
    try {
        unnamed->open();
        ADD_FAILURE() << "open without a name went ahead";
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(utf8(e.message()), "LogFile::open: filename not set");
    }

    // Holding the load makes the second open certain to meet a running thread, however fast the
    // machine is.
    control.holdLoads = true;
    vorn::RCPtr<LogFile> file = makeFile(put("slow.mlog", "MLOG\nSpeed\n"), recorder);
    file->open();
    ASSERT_TRUE(control.waitEntered());
    try {
        file->open();
        ADD_FAILURE() << "a second open went ahead";
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(utf8(e.message()), "LogFile::open: thread is already running");
    }
    control.release();
    ASSERT_TRUE(waitLoaded(recorder));
    EXPECT_TRUE(recorder.success) << recorder.message;
    // The refused second open must leave the first load alone, which still ends with exactly one
    // success.
    EXPECT_EQ(recorder.count("loaded:ok"), 1);
    file->close();
}

TEST_F(LogFileTest, StoppingWhileLoadingAbortsWhateverTheSourceSaid) {
    // One log would have loaded and the other would have failed by itself. Both have to end with
    // the same abort message, so stopping outranks the source's own result.
    for (const char* content : {"MLOG\nSpeed\n", "MLOG\nfail\n"}) {
        SCOPED_TRACE(content);
        control.holdLoads = true;
        // The previous round left both flags set. Without the reset the second load wouldn't pause
        // and waitEntered would return before it had begun.
        control.entered = control.released = false;
        EventRecorder recorder;
        vorn::RCPtr<LogFile> file = makeFile(put("aborted.mlog", content), recorder);
        file->open();
        ASSERT_TRUE(control.waitEntered());
        // Stopping comes before the release, so the source finishes its work on a file that is
        // already stopped.
        file->stop();
        control.release();
        file->close();
        // close dispatches what is pending itself.
        EXPECT_TRUE(recorder.loaded);
        EXPECT_FALSE(recorder.success);
        EXPECT_EQ(recorder.message, "Aborted loading");
        EXPECT_FALSE(file->isOpen());
        ASSERT_TRUE(drainDelegates());
        EXPECT_EQ(recorder.count("loaded:failed"), 1);
    }
}

TEST_F(LogFileTest, ClosingDuringThePasswordWaitEndsTheLoad) {
    control.protectedSetup = true;
    EventRecorder recorder;
    vorn::RCPtr<LogFile> file = makeFile(put("waiting.mlog", "MLOG\nSpeed\n"), recorder);
    file->open();
    // The worker asks the GUI thread next; the loop is not run, so it waits.
    ASSERT_TRUE(spinUntil([&] { return gate.asked.load(); }));
    // The loading thread is waiting for an answer from this very thread. Closing has to wake it,
    // or joining it here would never return.
    file->close();
    EXPECT_TRUE(recorder.loaded);
    EXPECT_FALSE(recorder.success);
    EXPECT_EQ(recorder.message, "Aborted loading");
    // The question that was posted finds the file stopped and asks nothing.
    ASSERT_TRUE(drainDelegates());
    EXPECT_TRUE(gate.prompts.empty());
}

TEST_F(LogFileTest, TheDefinitionIsLookedUpOnTheGuiThread) {
    control.needsDefinition = true;
    // A look-up that fails names the load's failure.
    std::thread::id askedOn;
    setLogDefinitionOpener([&](const vorncom::EcuIdentity&) -> vorn::RefCountedGuardedPtr<vorncom::Vyn> {
        // The load itself runs elsewhere, so comparing this id with the test's own shows that the
        // question crossed to the GUI thread. The exception thrown next has to travel back the
        // other way to become the load's message.
        askedOn = std::this_thread::get_id();
        throw vorn::Exception(vorn::String("No definition for this ECU"));
    });
    EventRecorder recorder;
    vorn::RCPtr<LogFile> file = makeFile(put("ecu.mlog", "MLOG\nSpeed\n"), recorder);
    file->open();
    ASSERT_TRUE(waitLoaded(recorder));
    EXPECT_EQ(askedOn, std::this_thread::get_id());
    EXPECT_FALSE(recorder.success);
    EXPECT_EQ(recorder.message, "No definition for this ECU");
    file->close();

    // None found: the source's own reason.
    setLogDefinitionOpener([](const vorncom::EcuIdentity&) { return vorn::RefCountedGuardedPtr<vorncom::Vyn>(); });
    EventRecorder second;
    vorn::RCPtr<LogFile> other = makeFile(put("ecu2.mlog", "MLOG\nSpeed\n"), second);
    other->open();
    ASSERT_TRUE(waitLoaded(second));
    // An opener that returns null isn't an error in itself: threadOpenVyn gives false, and the
    // text set by the source's load is reported.
    EXPECT_EQ(second.message, "needs a definition");
    other->close();
}

TEST_F(LogFileTest, ClosingDuringTheDefinitionLookUpAbortsTheOperation) {
    control.needsDefinition = true;
    bool asked = false;
    setLogDefinitionOpener([&](const vorncom::EcuIdentity&) {
        asked = true;
        return vorn::RefCountedGuardedPtr<vorncom::Vyn>();
    });
    EventRecorder recorder;
    vorn::RCPtr<LogFile> file = makeFile(put("ecu3.mlog", "MLOG\nSpeed\n"), recorder);
    file->open();
    // The flag is raised just before the question is put, so closing may come slightly before or
    // after the loading thread starts to wait. Both have to end in the same message.
    ASSERT_TRUE(spinUntil([&] { return control.askingDefinition.load(); }));
    file->close();
    EXPECT_TRUE(recorder.loaded);
    EXPECT_EQ(recorder.message, "Operation Aborted");
    ASSERT_TRUE(drainDelegates());
    // The opener would have set asked when the queue was drained above, so a false value shows
    // that the queued question was dropped.
    EXPECT_FALSE(asked) << "the stopped file's question is not put";
}

TEST_F(LogFileTest, NotificationsAreCoalescedAndDispatchedInOrder) {
    EventRecorder recorder;
    vorn::RCPtr<LogFile> file = makeFile(put("busy.mlog", "MLOG\nSpeed\nRpm\n"), recorder);
    file->open();
    ASSERT_TRUE(waitLoaded(recorder));
    ASSERT_TRUE(drainDelegates());
    // The load's own events are delivered and forgotten first, so the comparison below sees only
    // what the reporter thread caused.
    recorder.log.clear();

    LogChannelPtr speed = file->findChannel(vorn::String("Speed"));
    LogChannelPtr rpm = file->findChannel(vorn::String("Rpm"));
    ASSERT_TRUE(speed && rpm);
    // From another thread, as channel workers report, before the GUI runs.
    std::thread reporter([&] {
        file->notifyLimitsChanged();
        file->notifyChannelChanged(*speed);
        file->notifyPeakDataChanged(*rpm);
        file->notifyChannelChanged(*rpm);
        file->notifyChannelChanged(*speed);
        file->notifyPeakDataChanged(*rpm);
        file->notifyLimitsChanged();
    });
    reporter.join();
    ASSERT_TRUE(drainDelegates());
    // Seven calls become four events. Repeats for the same channel collapse, channel changes keep
    // the order of their first report, and peaks and limits follow even though limits were
    // reported first.
    EXPECT_EQ(recorder.log,
              (std::vector<std::string>{"changed:Speed", "changed:Rpm", "peaks:Rpm", "limits"}));
    file->close();
}

TEST_F(LogFileTest, ChannelSetChangesDuringARebuildAreAllPublished) {
    // A channel that, while armed, adds one channel to its source each time
    // the source refreshes it, as a format discovering channels does.
    struct Churning : logtest::MemoryMathChannel {
        Churning(LogChannelInfoPtr info, LogChannelSourceHooks* source, LogDataSource& owner)
            : MemoryMathChannel(std::move(info), source), m_owner(owner) {}
        // Adding a channel from inside the refresh changes the set while it is being rebuilt, the
        // situation this test is about. Each added channel calls for another refresh, so one
        // notification sets off the whole chain.
        CompileStatus compile() override {
            if (armed > 0) {
                // fetch_sub returns the value before the decrement, so arming with 3 gives "Found
                // 3", "Found 2" and "Found 1" in that order, after which the channel adds nothing
                // more.
                const int n = armed.fetch_sub(1);
                LogChannelInfoPtr info(new LogChannelInfo());
                info->name = text("Found " + std::to_string(n));
                m_owner.addChannel(LogChannelPtr(new logtest::MemoryChannel(info, {}, {}, 1000, &m_owner)));
            }
            return MemoryMathChannel::compile();
        }
        // Set by the test thread and counted down wherever the refresh runs, so it has to be
        // atomic.
        std::atomic<int> armed{0};
        LogDataSource& m_owner;
    };
    struct ChurningFactory : MemoryChannelFactory {
        LogChannelPtr makeMathChannel(LogDataSource& source, const LogChannelInfoPtr& definition) override {
            made = new Churning(definition, &source, source);
            return LogChannelPtr(made);
        }
        // Doesn't own the channel; the returned LogChannelPtr does. It is valid only as long as
        // the source keeps that channel.
        Churning* made = nullptr;
    } churning;
    // Replaces the fixture's creator for this test, under the same code, so the detector still
    // leads here. TearDown removes it like the other one.
    registerLogDataSource(kTestLogCode, [&](LogDataSourceHost* host) -> LogDataSourcePtr {
        auto* log = new TextMemoryLog(host, {&churning, nullptr, nullptr}, control);
        LogChannelInfoPtr maths(new LogChannelInfo());
        maths->name = vorn::String("Discovery");
        maths->setFlag(LogChannelInfo::Enabled, true);
        // The definition is added before the load, which turns it into a channel through the
        // factory above. That is what fills churning.made.
        log->fileMaths.push_back(maths);
        return LogDataSourcePtr(log);
    });

    EventRecorder recorder;
    vorn::RCPtr<LogFile> file = makeFile(put("growing.mlog", "MLOG\nSpeed\n"), recorder);
    file->open();
    ASSERT_TRUE(waitLoaded(recorder));
    ASSERT_NE(churning.made, nullptr);
    // A managed source starts inactive, and an inactive file does no work.
    EXPECT_FALSE(file->isActive());
    file->setActive(true);
    ASSERT_TRUE(file->isActive());
    // Armed only once the file is active, so the refreshes during the load add nothing and all
    // three additions fall into the rebuild started below.
    churning.made->armed = 3;
    file->notifyChannelsChanged();
    ASSERT_TRUE(runLoopUntil([&] {
        // "Found 1" is the last name to be added, so once it is listed the earlier ones must be
        // there too. A rebuild that lost a change made while it ran would miss at least one.
        const std::vector<std::string> names = utf8s(file->channels());
        return std::find(names.begin(), names.end(), "Found 1") != names.end();
    }));
    const std::vector<std::string> names = utf8s(file->channels());
    for (const char* found : {"Found 3", "Found 2", "Found 1", "Speed"})
        EXPECT_NE(std::find(names.begin(), names.end(), found), names.end()) << found;
    file->close();
}

TEST_F(LogFileTest, ChannelsFallBackToTheGlobalLayer) {
    // Builds a layer in memory with a single channel and no file behind it, so the type detector
    // plays no part in opening it.
    setGlobalLayerMaker([this](LogDataSourceHost* host) -> LogDataSourcePtr {
        auto* log = new MemoryLogSource(host, {&factory, nullptr, nullptr});
        LogChannelInfoPtr info(new LogChannelInfo());
        info->name = vorn::String("Lap Gain");
        info->rate = SampleRate::fromNanoseconds(1000000);
        info->sampleCount = 2;
        info->setFlag(LogChannelInfo::Enabled, true);
        log->records.push_back(MemoryRecord{info, {}, {0.5, 1.5}, 1000000});
        return LogDataSourcePtr(log);
    });
    EventRecorder layerEvents;
    vorn::RCPtr<LogFile> layer(new LogFile());
    layer->addEventHandler(&layerEvents);
    layer->openGlobalLayer();
    ASSERT_TRUE(waitLoaded(layerEvents));
    ASSERT_TRUE(layerEvents.success) << layerEvents.message;
    EXPECT_TRUE(layer->isGlobalLayer());
    EXPECT_EQ(utf8(layer->fileName()), kGlobalLayerName);
    const LogChannelPtr gain = layer->findChannel(vorn::String("Lap Gain"));
    ASSERT_TRUE(gain);

    EventRecorder recorder;
    vorn::RCPtr<LogFile> file = makeFile(put("lap.mlog", "MLOG\nSpeed\n"), recorder,
                                         vorn::RefCountedGuardedPtr<LogFile>(layer.get()));
    // Not open yet: the layer still answers.
    EXPECT_EQ(file->findChannel(vorn::String("Lap Gain")).get(), gain.get());
    file->open();
    ASSERT_TRUE(waitLoaded(recorder));
    ASSERT_TRUE(runLoopUntil([&] { return recorder.count("channels") >= 1; }));
    EXPECT_FALSE(file->isGlobalLayer());
    EXPECT_EQ(file->findChannel(vorn::String("Lap Gain")).get(), gain.get());
    EXPECT_NE(file->findChannel(vorn::String("Speed")).get(), nullptr);
    // The fallback goes one way only: the file finds the layer's channels, but the layer doesn't
    // find the file's.
    EXPECT_EQ(layer->findChannel(vorn::String("Speed")).get(), nullptr);
    EXPECT_EQ(file->findChannel(vorn::String("Nowhere")).get(), nullptr);
    const std::vector<std::string> names = utf8s(file->channels());
    EXPECT_NE(std::find(names.begin(), names.end(), "Lap Gain"), names.end());
    // A merged list must not repeat a name, so exactly one "Speed" is expected next to the layer's
    // "Lap Gain".
    EXPECT_EQ(std::count(names.begin(), names.end(), "Speed"), 1);
    file->close();
    layer->close();
}

TEST_F(LogFileTest, ALogRemovedUnderTheLoaderFailsAloneWithItsError) {
    EventRecorder steadyEvents;
    vorn::RCPtr<LogFile> steady = makeFile(put("steady.mlog", "MLOG\nSpeed\n"), steadyEvents);
    steady->open();
    ASSERT_TRUE(waitLoaded(steadyEvents));

    // Detection reads the file; it is gone by the time the source opens it.
    control.removeBeforeOpen = true;
    EventRecorder recorder;
    const vorn::String path = put("vanishing.mlog", "MLOG\nSpeed\n");
    vorn::RCPtr<LogFile> file = makeFile(path, recorder);
    file->open();
    ASSERT_TRUE(waitLoaded(recorder));
    EXPECT_FALSE(recorder.success);
    EXPECT_EQ(recorder.message, "Cannot read " + utf8(path));
    // The failed load must not disturb a file that is already open, even though both sources come
    // from the same creator.
    EXPECT_TRUE(steady->isOpen());
    EXPECT_TRUE(steady->hasChannel(vorn::String("Speed")));
    steady->close();
}

TEST_F(LogFileTest, RenamingAnnouncesOnlyARealChange) {
    EventRecorder recorder;
    vorn::RCPtr<LogFile> file(new LogFile());
    file->addEventHandler(&recorder);
    file->setFileName(vorn::String("/logs/a.mlog"));
    file->setFileName(vorn::String("/logs/a.mlog"));
    file->setFileName(vorn::String("/logs/b.mlog"));
    // Three calls give one event. The first name replaces no earlier one, the second is equal to
    // it, and the third announces the change with the name that was replaced.
    EXPECT_EQ(recorder.log, std::vector<std::string>{"renamed:/logs/a.mlog"});
    EXPECT_EQ(utf8(file->displayName()), "b.mlog");
}

// TRange takes times as doubles in nanoseconds, so this turns seconds into that unit.
constexpr double kSecondNs = 1e9;

TEST_F(LogFileTest, TheDistanceChannelIsBoundOnLoadAndAnnouncedAfterTheResult) {
    EventRecorder recorder;
    vorn::RCPtr<LogFile> file = makeFile(put("lap.mlog", "MLOG\nSpeed\nDistance\n"), recorder);
    EXPECT_FALSE(file->distanceChannel());
    EXPECT_EQ(file->distanceRange(), TRange());
    file->open();
    ASSERT_TRUE(waitLoaded(recorder));
    ASSERT_TRUE(runLoopUntil([&] { return recorder.count("distance") == 1; }));
    EXPECT_EQ(recorder.log[0], "loaded:ok");
    ASSERT_TRUE(file->distanceChannel());
    EXPECT_EQ(utf8(file->distanceChannel()->name()), "Distance");
    EXPECT_EQ(file->distanceRange(), TRange(0.0, 30.0));

    ChannelSampleReader reader;
    file->distanceReader(reader);
    // 1.5 s lies midway between the samples of 10 m at 1 s and 30 m at 2 s, so linear
    // interpolation gives 20 m.
    EXPECT_DOUBLE_EQ(reader.valueAt(TimeValue(1500000000)).toDouble(), 20.0);

    // A layer shifted by 5 m starts where the log has gone 5 m.
    EXPECT_EQ(file->shiftRange(TRange(0.0, kSecondNs), LayerReference{TimeValue(0), TimeValue(0), 5.0}),
              TRange(0.5 * kSecondNs, 0.5 * kSecondNs));
    // With no distance in the reference, both ends simply move by its time of 250 ns.
    EXPECT_EQ(file->shiftRange(TRange(0.0, kSecondNs), LayerReference{TimeValue(0), TimeValue(250), 0.0}),
              TRange(250.0, kSecondNs + 250.0));
    file->close();
    EXPECT_FALSE(file->distanceChannel());
}

TEST_F(LogFileTest, NewDistanceSettingsRebindTheDistanceChannelAndTheTimeSegmentsFollow) {
    EventRecorder recorder;
    vorn::RCPtr<LogFile> file = makeFile(put("lap.mlog", "MLOG\nSpeed\nDistance\n"), recorder);
    file->open();
    ASSERT_TRUE(waitLoaded(recorder));
    ASSERT_TRUE(runLoopUntil([&] { return recorder.count("distance") == 1; }));
    TimeSegmentRequest request = TimeSegmentRequest::distanceRange(2, 0.0, 20.0);
    file->timeSegmentCache().fill(request);
    // Two equal parts of 0 to 20 m have their borders at 0, 10 and 20 m. The log passes them at 0
    // s, at 1 s and, halfway through its second interval, at 1.5 s.
    EXPECT_EQ(request.result, (std::vector<TimeValue>{TimeValue(0), TimeValue(1000000000), TimeValue(1500000000)}));

    file->setActive(true);
    DistanceSettings none = file->distanceSettings();
    // With all three ways of getting a distance switched off there is nothing left to bind, even
    // though the log still contains a channel called "Distance".
    none.useRecordedDistance = none.deriveFromSpeed = none.deriveFromGps = false;
    file->setDistanceSettings(none);
    ASSERT_TRUE(runLoopUntil([&] { return recorder.count("distance") == 2; }));
    EXPECT_FALSE(file->distanceChannel());
    // The same request is used again, still holding its three old times. An empty result shows
    // that the cache neither kept the earlier answer nor left it in the request.
    file->timeSegmentCache().fill(request);
    EXPECT_TRUE(request.result.empty());
    file->close();
}

TEST_F(LogFileTest, RangeRequestsAreConvertedOnTheFileThreadAndDeliveredOnTheGuiThread) {
    EventRecorder recorder;
    vorn::RCPtr<LogFile> file = makeFile(put("lap.mlog", "MLOG\nDistance\n"), recorder);
    file->open();
    ASSERT_TRUE(waitLoaded(recorder));
    // Only files in use do background work.
    file->setActive(true);

    struct Case {
        const char* label;
        bool single;  // the distance at a time
        LogDataRangeValue asked;
        double offsetSeconds;
        LogDataRangeValue expected;
    };
    // The offset of 1 s lies at 10 m. So 0.5 s, at 5 m, becomes -5 and 2 s, at 30 m, becomes 20.
    // In the other direction 20 m and 0 m from the offset are reached at 2 s and 1 s, returned
    // with the smaller first. The third member is 0 for times and 1 for distances, and changes
    // with the conversion.
    const Case cases[] = {
        {"time to distance from the offset", false, {0.5 * kSecondNs, 2 * kSecondNs, 0}, 1, {-5.0, 20.0, 1}},
        {"distance from the offset to time", false, {20.0, 0.0, 1}, 1, {kSecondNs, 2 * kSecondNs, 0}},
        {"one distance", true, {2 * kSecondNs, 0, 0}, 1, {20.0, 20.0, 1}},
    };
    const std::thread::id gui = std::this_thread::get_id();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        int calls = 0;
        bool onGui = false;
        LogDataRangeValue seen[2];
        auto done = [&](LogDataFuture* future) {
            ++calls;
            onGui = std::this_thread::get_id() == gui;
            // The result is fetched inside the callback, so it has to be available by the time of
            // delivery. seen[0] gets the range that was asked and seen[1] the converted one.
            EXPECT_TRUE(file->requestResult(*future, seen));
        };
        const TimeValue offset(int64_t(c.offsetSeconds * kSecondNs));
        std::shared_ptr<LogDataFuture> future =
            c.single ? file->requestDistance(TimeValue(int64_t(c.asked.first)), offset, done)
                     : file->requestRange(c.asked, offset, done);
        ASSERT_TRUE(runLoopUntil([&] { return calls > 0; }));
        // The loop above stops at the first call. Draining gives a repeated delivery the chance to
        // show up in the count.
        ASSERT_TRUE(drainDelegates());
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(onGui);
        if (!c.single) {
            EXPECT_EQ(seen[0], c.asked);
        }
        EXPECT_EQ(seen[1], c.expected);
        future->release();
    }
    file->close();
}

TEST_F(LogFileTest, ARequestLetGoBeforeItsAnswerIsNeverDelivered) {
    EventRecorder recorder;
    vorn::RCPtr<LogFile> file = makeFile(put("lap.mlog", "MLOG\nDistance\n"), recorder);
    file->open();
    ASSERT_TRUE(waitLoaded(recorder));
    // Only files in use do background work.
    file->setActive(true);
    int dropped = 0, kept = 0;
    for (int k = 0; k < 100; ++k) {
        // Many more than one batch of records, all let go at once.
        std::shared_ptr<LogDataFuture> gone = file->requestRange({0, kSecondNs, 0}, TimeValue(0),
                                                                 [&](LogDataFuture*) { ++dropped; });
        // Released on the same thread that would deliver the answer and before the event loop
        // runs, so the cancel always comes ahead of the callback, even if the worker has already
        // finished the conversion.
        gone->release();
    }
    // Asked for after the hundred dropped ones, so its arrival shows that cancelled requests
    // neither block the queue nor use up the records.
    std::shared_ptr<LogDataFuture> last =
        file->requestRange({0, kSecondNs, 0}, TimeValue(0), [&](LogDataFuture*) { ++kept; });
    ASSERT_TRUE(runLoopUntil([&] { return kept == 1; }));
    ASSERT_TRUE(drainDelegates());
    EXPECT_EQ(dropped, 0);
    LogDataRangeValue out[2];
    EXPECT_TRUE(last->result(out));
    // From 0 to 1 s with no offset the log covers 0 to 10 m, and the 1 marks the values as
    // distances.
    EXPECT_EQ(out[1], (LogDataRangeValue{0.0, 10.0, 1}));
    last->release();
    file->close();
    // The file's requests die with it; the future only reports no result.
    file.reset();
    EXPECT_FALSE(last->result(out));
}

TEST_F(LogFileTest, MarkersSetAfterTheLoadReachTheSource) {
    EventRecorder recorder;
    vorn::RCPtr<LogFile> file = makeFile(put("lap.mlog", "MLOG\nSpeed\n"), recorder);
    file->open();
    ASSERT_TRUE(waitLoaded(recorder));
    // Only files in use do background work.
    file->setActive(true);
    std::deque<LogDataMarker> markers{newMarker(0, TimeValue(100)), newMarker(1, TimeValue(200))};
    file->setMarkers(markers);
    auto markersNow = [&] {
        // The information can be null before the first markers have arrived, which counts as none.
        vorn::RCPtr<LogDataMarkerInfo> info = file->markerInfo();
        return info ? info->markers : std::deque<LogDataMarker>();
    };
    // The event loop isn't run here, so the markers have to reach the source by way of the file's
    // own thread.
    ASSERT_TRUE(spinUntil([&] { return markersNow().size() == 2; }));
    EXPECT_EQ(markersNow()[1].time, TimeValue(200));

    // Flags only: the matching marker changes, an unknown one adds nothing.
    LogDataMarker off = markers[1];
    off.enabled = 0;
    off.name = vorn::String("ignored");
    std::deque<LogDataMarker> flags{off, newMarker(3, TimeValue(900))};
    // The second argument limits the update to flags. The new name on the matching marker is
    // ignored, and marker 3, which the file doesn't know, isn't added.
    file->setMarkers(flags, true);
    ASSERT_TRUE(spinUntil([&] { return markersNow().size() == 2 && markersNow()[1].enabled == 0; }));
    EXPECT_EQ(markersNow()[0].enabled, 1);
    EXPECT_EQ(markersNow()[1].name, markers[1].name);
    file->close();
}

// The pointer leads into the layer's own entries, so it is valid only while those values are
// unchanged. A missing name gives null.
const LogCursorEntry* entryOf(const LogCursorLayer& layer, const std::string& name) {
    for (const LogCursorEntry& entry : layer.entries)
        if (utf8(entry.name) == name) return &entry;
    return nullptr;
}

TEST_F(LogFileTest, TheCursorIsReadForEveryLayerOfTheFile) {
    EventRecorder recorder;
    vorn::RCPtr<LogFile> file = makeFile(put("lap.mlog", "MLOG\nSpeed\nDistance\n"), recorder);
    vorn::RCPtr<LogFile> other = makeFile(put("other.mlog", "MLOG\nSpeed\n"), recorder);
    file->open();
    ASSERT_TRUE(waitLoaded(recorder));
    file->setActive(true);
    const TimeValue second(1000000000);
    // The main layer from the start, a second layer one lap (1 s, 10 m) in,
    // and a layer of another file, which this file leaves out.
    file->setLayers({LogLayerRecord{0, vorn::GuardedPtr<LogFile>(file.get()), TimeValue(0), TimeValue(0), TimeValue(0), 0},
                     LogLayerRecord{1, vorn::GuardedPtr<LogFile>(other.get()), TimeValue(0), TimeValue(0), TimeValue(0), 0},
                     LogLayerRecord{2, vorn::GuardedPtr<LogFile>(file.get()), second, second, TimeValue(0), 0}});

    struct Case {
        const char* label;
        LogCursorRequest cursor;
        double mainSeconds, lapSeconds;  // the two layers' cursor times
        double distance;                 // from the main layer's start
    };
    // By time, 0.5 s is 5 m on the main layer and 1.5 s on the lap. By distance, 5 m is reached at
    // 0.5 s on the main layer, but the lap starts at 10 m and needs 15 m, a quarter of the way
    // from 1 s to 2 s, hence 1.25 s.
    const Case cases[] = {
        {"by time", {false, TimeValue(500000000), 0}, 0.5, 1.5, 5},
        {"by distance", {true, TimeValue(0), 5.0}, 0.5, 1.25, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        recorder.log.clear();
        file->setCursor(c.cursor, false);
        // An event alone isn't enough, since it may belong to a cursor that has been replaced
        // since. The ready flag says that the values fit the latest request.
        ASSERT_TRUE(runLoopUntil([&] { return recorder.count("cursor") > 0 && file->isCursorDataReady(); }));
        LogCursorValues values;
        bool ready = false;
        file->cursorData(values, &ready);
        EXPECT_TRUE(ready);
        EXPECT_DOUBLE_EQ(values.distance, c.distance);
        // Three layers were set and two come back. Their positions stay 0 and 2, so the layer left
        // out doesn't renumber the one behind it.
        ASSERT_EQ(values.layers.size(), 2u);
        const LogCursorLayer& main = values.layers[0];
        const LogCursorLayer& lap = values.layers[1];
        EXPECT_EQ(main.position, 0);
        EXPECT_EQ(lap.position, 2);
        EXPECT_EQ(main.cursorTime, TimeValue(int64_t(c.mainSeconds * kSecondNs)));
        EXPECT_EQ(lap.cursorTime, TimeValue(int64_t(c.lapSeconds * kSecondNs)));
        EXPECT_DOUBLE_EQ(lap.startDistance, 10.0);
        EXPECT_EQ(lap.relativeTime, lap.cursorTime - second);
        const LogCursorEntry* distance = entryOf(lap, "Distance");
        ASSERT_NE(distance, nullptr);
        EXPECT_TRUE(distance->hasValue);
        // 10 m at 1 s, 30 m at 2 s.
        EXPECT_DOUBLE_EQ(distance->value, 10.0 + 20.0 * (c.lapSeconds - 1.0));
        EXPECT_DOUBLE_EQ(lap.relativeDistance, distance->value - 10.0);
        // Past its last sample a channel shows that sample.
        const LogCursorEntry* speed = entryOf(main, "Speed");
        ASSERT_NE(speed, nullptr);
        EXPECT_TRUE(speed->hasValue);
        // Speed has samples only up to 2 ms, far before the cursor at 0.5 s, so its last value of
        // 3 is shown.
        EXPECT_DOUBLE_EQ(speed->value, 3.0);
    }

    // The same cursor again, unforced, asks for nothing.
    recorder.log.clear();
    file->setCursor(cases[1].cursor, false);
    // Still ready straight after the call: had the repeated cursor started a new reading, the flag
    // would have dropped.
    EXPECT_TRUE(file->isCursorDataReady());
    file->setLayers({});
    ASSERT_TRUE(runLoopUntil([&] { return recorder.count("cursor") > 0 && file->isCursorDataReady(); }));
    LogCursorValues none;
    file->cursorData(none);
    EXPECT_TRUE(none.layers.empty());
    file->close();
}

TEST_F(LogFileTest, LapBeaconsGiveEachLapItsCrossingTimes) {
    EventRecorder recorder;
    vorn::RCPtr<LogFile> file = makeFile(put("lap.mlog", "MLOG\nDistance\n"), recorder);
    file->open();
    ASSERT_TRUE(waitLoaded(recorder));
    file->setActive(true);
    auto lapMarker = [](int64_t ns) {
        LogDataMarker m = newMarker(0, TimeValue(ns));
        m.kind = 32;
        return m;
    };
    // Three crossings enclose two laps, 0 to 1 s and 1 to 2 s; a lap needs a marker at both ends.
    file->setMarkers({lapMarker(0), lapMarker(1000000000), lapMarker(2000000000)});
    ASSERT_TRUE(spinUntil([&] { return file->lapCount() == 2; }));
    EXPECT_EQ(file->lapRange(1), TRange(1e9, 2e9));
    // An index of -1 stands for the whole log, while one at or past the lap count gives an empty
    // range. lap() treats both alike and returns default times.
    EXPECT_EQ(file->lapRange(-1), file->duration());
    EXPECT_EQ(file->lapRange(2), TRange(0.0, 0.0));
    using Lap = LogFile::LapTimes;
    EXPECT_EQ(file->lap(1), (Lap{TimeValue(1000000000), TimeValue(2000000000), TimeValue(1000000000)}));
    for (int outside : {-1, 2, 99})
        EXPECT_EQ(file->lap(outside), Lap()) << outside;
    ASSERT_TRUE(drainDelegates());
    // Events caused by the markers are dropped here, so the next "laps" entry can only come from
    // the beacons.
    recorder.log.clear();

    file->setGpsLapBeacons({LogLapBeacon{5.0}, LogLapBeacon{10.0}});
    ASSERT_TRUE(runLoopUntil([&] { return recorder.count("laps") > 0; }));
    const vorn::RCPtr<LogDataLapInfo> table = file->lapInfo();
    ASSERT_TRUE(table);
    ASSERT_EQ(table->laps.size(), 2u);
    // The last sample at or below each lap's start distance plus the beacon.
    EXPECT_EQ(table->laps[0].splits, (std::vector<TimeValue>{TimeValue(0), TimeValue(1000000000)}));
    // Lap 1 starts at 10 m, so its beacons lie at 15 and 20 m. Both fall between the samples at 10
    // and 30 m, and as nothing is interpolated both give 1 s.
    EXPECT_EQ(table->laps[1].splits, (std::vector<TimeValue>{TimeValue(1000000000), TimeValue(1000000000)}));
    file->close();
}

}  // namespace
}  // namespace yev
