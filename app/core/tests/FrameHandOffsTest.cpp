// The main frame's hand-offs to the GUI thread: status messages from
// workers, a definition opening that waits for the GUI thread, packages
// opened from a temporary copy, coalesced wizard updates, the animation
// beat that flushes the log, the nested window-update lock and undo inside
// one calibration change batch.

#include "app/base/session/Session.h"
#include "app/core/App.h"
#include "app/core/AppMainFrame.h"
#include "app/core/FrameHandOffs.h"
#include "app/core/commands/FrameCommands.h"
#include "ecu/comms/engine/IEcuMediator.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "ecu/testsupport/SessionFixture.h"
#include "framework/core/Command.h"
#include "framework/core/FsPath.h"
#include "framework/core/Logger.h"
#include "framework/core/Settings.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/filefn.h>
#include <wx/thread.h>
#include <wx/weakref.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using vorn::String;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
using vorn::testing_support::TempFolder;
using namespace std::chrono_literals;

// One message as the sink received it, with the thread it arrived on noted at that moment, so a
// test can tell delivery on the GUI thread from a direct call on the worker.
struct StatusLine {
    std::string text;
    int level;
    bool flag;
    bool onGuiThread;
};

// Keeps the messages in arrival order. The vector has no lock: the tests read it on the GUI
// thread, so the sink has to be called there too.
class RecordingSink : public IStatusMessageSink {
public:
    void statusMessage(const String& text, int level, bool flag) override {
        lines.push_back({text.ToStdString(), level, flag, wxThread::IsMain()});
    }
    std::vector<StatusLine> lines;
};

// The ECU pointer is borrowed and may be changed in mid-test; null stands for no open calibration.
// Request ids start at 1, because the counter is raised before it is returned.
class TestMediator : public vorncom::IEcuMediator {
public:
    vorncom::Ecu* calibration() override { return ecu; }
    uint64_t nextRequestId() override { return ++id; }
    vorncom::Ecu* ecu = nullptr;
    uint64_t id = 0;
};

// Counts flushes and drops the text. The counter is held by reference, so it must outlive the
// installed logger.
class CountingPolicy : public vorn::logging::LoggerPolicy {
public:
    explicit CountingPolicy(std::atomic<int>& flushes) : m_flushes(flushes) {}
    void write(const std::string&) override {}
    void flush() override { ++m_flushes; }

private:
    std::atomic<int>& m_flushes;
};

// Counts the beats' update calls in place of the frame's own update.
class HandOffFrame : public AppMainFrame {
public:
    HandOffFrame() : AppMainFrame(App::mainFrameContext()) {}
    void frameUpdate() override { ++updates; }
    int updates = 0;
};

class FrameHandOffs : public ::testing::Test {
protected:
    void SetUp() override {
        // The default path is set before the settings object and the frame are made, so both start
        // out with the temporary folder in place.
        vorn::Settings::setDefaultPath(vorn::fromNativePath(m_folder.file("user_settings.xml")));
        m_settings = std::make_unique<vorn::Settings>();
        vorn::gui::wx::setAppSettings(m_settings.get());
        m_frame = new HandOffFrame;
        m_frame->setStatusSink(&m_sink);
    }
    void TearDown() override {
        // The frame is deleted at once, and the loop then runs briefly so that work still queued
        // for it comes up while the settings and the sink exist. The global settings pointer is
        // cleared last, before the fixture frees the object behind it.
        if (m_frame) delete m_frame.get();
        runLoopFor(20ms);
        vorn::gui::wx::setAppSettings(nullptr);
    }

    TempFolder m_folder;
    std::unique_ptr<vorn::Settings> m_settings;
    RecordingSink m_sink;
    // Turns null by itself when the frame is destroyed, so a test may delete the frame and
    // TearDown then skips it.
    wxWeakRef<HandOffFrame> m_frame;
};

// Writes count bytes of the calibration's first region, one write each.
class ManyValuesCommand : public vorn::Command {
public:
    // The throw flag is read in apply(), which undo() and redo() share, so it works in both
    // directions.
    ManyValuesCommand(vorncom::Calibration* cal, int count, bool throwOnUndo = false)
        : m_cal(cal), m_count(count), m_throw(throwOnUndo) {}
    void undo() override { apply(0x11); }
    void redo() override { apply(0x22); }
    vorn::String text() const override { return vorn::String("Fill"); }
    // Stays -1 until the command has run, which keeps "not run" apart from 0, "run without a
    // batch".
    int depthSeen = -1;

private:
    void apply(uint8_t value) {
        // Read before the first write, so it shows whether the caller had opened a batch around
        // the step: 1 inside one, 0 without.
        depthSeen = m_cal->changeBatchDepth();
        for (int i = 0; i < m_count; ++i) {
            m_cal->write(vorncom::EcuDataRef{uint32_t(0x1000 + i), 1, 0}, vorncom::EcuRaw(value, 1), vorncom::kStateKeep, 1);
            // Throws after the write at the halfway index. With a count of 10 that is i == 5, so
            // six bytes are already changed when the exception leaves and the batch has something
            // to announce.
            if (m_throw && i == m_count / 2) throw std::runtime_error("write failed");
        }
    }
    vorncom::Calibration* m_cal;
    int m_count;
    bool m_throw;
};

}  // namespace

TEST_F(FrameHandOffs, StatusMessagesOfAWorkerArriveOnceAndInOrderOnTheGuiThread) {
    std::vector<std::string> order;
    m_frame->statusMessage(String("direct"), 2, true);
    ASSERT_EQ(m_sink.lines.size(), 1u) << "on the GUI thread the sink gets it at once";
    EXPECT_TRUE(m_sink.lines[0].onGuiThread);
    m_sink.lines.clear();

    // The plain pointer is fetched on the GUI thread, so the worker does not touch the weak
    // reference.
    HandOffFrame* frame = m_frame.get();
    std::thread worker([&order, frame] {
        for (int i = 0; i < 20; ++i) {
            String text = String::Format("message %d", i);
            frame->statusMessage(text, i % 3, i % 2 == 0);
            // Reassigning the variable right after the call shows that the queued message carries
            // its own text.
            text = String("changed after the call");
            // Posted between messages 9 and 10. Its place in the order shows that status messages
            // and other posted delegates keep one common sequence.
            if (i == 9) vorn::postDelegate([&order] { order.push_back("marker"); });
        }
        frame->commsMessage(String("comms"), vorncom::CommsMsgLevel(1), false);
        frame->statusMessage(String("short"));
    });
    // Joining without running the event loop keeps the GUI thread busy until the worker has queued
    // everything.
    worker.join();
    // The GUI thread was busy meanwhile: nothing has arrived yet.
    EXPECT_TRUE(m_sink.lines.empty());
    // Connected after the worker ended and still in time, as the signal fires on delivery and not
    // on the call. The marker delegate and this handler both run on the GUI thread, so the order
    // list needs no lock.
    m_frame->statusSignal.connect([&](String text, int, bool) {
        if (text == "message 9" || text == "message 10") order.push_back(text.ToStdString());
    });
    ASSERT_TRUE(runLoopUntil([&] { return m_sink.lines.size() >= 22; }));
    // Some more time in the loop lets a second delivery show up before the exact count: 20
    // numbered messages, one from commsMessage and the short one make 22.
    runLoopFor(50ms);
    ASSERT_EQ(m_sink.lines.size(), 22u) << "each message once";
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(m_sink.lines[std::size_t(i)].text, "message " + std::to_string(i));
        EXPECT_EQ(m_sink.lines[std::size_t(i)].level, i % 3);
        EXPECT_EQ(m_sink.lines[std::size_t(i)].flag, i % 2 == 0);
        EXPECT_TRUE(m_sink.lines[std::size_t(i)].onGuiThread);
    }
    EXPECT_EQ(m_sink.lines[20].text, "comms");
    EXPECT_EQ(m_sink.lines[20].level, 1);
    EXPECT_EQ(m_sink.lines[21].text, "short");
    // The short call gave text alone, so level 0 and a false flag are the defaults.
    EXPECT_EQ(m_sink.lines[21].level, 0);
    EXPECT_FALSE(m_sink.lines[21].flag);
    EXPECT_EQ(order, (std::vector<std::string>{"message 9", "marker", "message 10"}));

    // Without a sink the text goes to the status bar.
    m_frame->setStatusSink(nullptr);
    m_frame->statusMessage(String("to the bar"));
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(0), "to the bar");
}

TEST_F(FrameHandOffs, AMessageForAFrameThatIsGoneIsDropped) {
    HandOffFrame* frame = m_frame.get();
    // Once the worker is joined the message is queued but not delivered, since the loop has not
    // run. The frame is then deleted with the message pending. The sink outlives the frame, so a
    // late delivery would be recorded.
    std::thread worker([frame] { frame->statusMessage(String("late")); });
    worker.join();
    delete m_frame.get();
    runLoopFor(100ms);
    EXPECT_TRUE(m_sink.lines.empty());
}

TEST_F(FrameHandOffs, OpenVynFromAWorkerWaitsForTheGuiThread) {
    std::atomic<int> calls{0};
    bool ranOnGuiThread = false;
    // Runs on the GUI thread, and its result travels back to the waiting worker. Just the name
    // "KNOWN" gives true, so the two calls must return different answers.
    m_frame->setVynOpener([&](const vorncom::EcuIdentity& identity) {
        ranOnGuiThread = wxThread::IsMain();
        ++calls;
        return identity.name() == "KNOWN";
    });
    std::atomic<int> done{0};
    // Both start at the opposite of the expected answer, so a result that was not passed back
    // fails the test.
    bool known = false, unknown = true;
    HandOffFrame* frame = m_frame.get();
    std::thread worker([&, frame] {
        known = frame->openVyn(vorncom::EcuIdentity::fromNameAndVersion("KNOWN", "1.0"));
        unknown = frame->openVyn(vorncom::EcuIdentity::fromNameAndVersion("OTHER", "1.0"));
        done = 1;
    });
    // The loop has to run before the join: the worker waits inside openVyn() for this thread, and
    // joining first would leave the two waiting for each other.
    EXPECT_TRUE(runLoopUntil([&] { return done.load() == 1; }, 10s));
    worker.join();
    EXPECT_TRUE(known);
    EXPECT_FALSE(unknown);
    EXPECT_TRUE(ranOnGuiThread);
    EXPECT_EQ(calls.load(), 2);

    // The GUI thread does not come round in time: the worker gets the failure.
    bool failed = false;
    std::thread late([&, frame] {
        try {
            frame->openVyn(vorncom::EcuIdentity::fromNameAndVersion("KNOWN", "1.0"), 100ms);
        } catch (const vorn::SendDelegateFailure& e) {
            failed = true;
            EXPECT_NE(std::string(e.what()).find("openVyn"), std::string::npos) << e.what();
        }
    });
    // Here the join blocks the GUI thread on purpose. The worker's 100 ms run out and openVyn()
    // throws, while the request itself stays queued.
    late.join();
    EXPECT_TRUE(failed);
    // The request still runs once when the GUI thread gets to it.
    EXPECT_TRUE(runLoopUntil([&] { return calls.load() == 3; }));
    runLoopFor(50ms);
    EXPECT_EQ(calls.load(), 3);
    // On the GUI thread it runs directly.
    EXPECT_TRUE(m_frame->openVyn(vorncom::EcuIdentity::fromNameAndVersion("KNOWN", "1.0")));
    // Two calls from the first worker, one late request and this direct one make four.
    EXPECT_EQ(calls.load(), 4);
}

TEST_F(FrameHandOffs, ADroppedPackageOpensFromATemporaryCopyAfterTheDrop) {
    const std::string original = m_folder.file("tools.CalvixPkg");
    std::ofstream(original, std::ios::binary) << "package bytes";
    std::vector<std::string> opened;
    std::string content;
    m_frame->setPackageOpener([&](const String& path) {
        opened.push_back(vorn::toNativePath(path));
        std::ifstream in(vorn::toFsPath(path), std::ios::binary);
        content.assign(std::istreambuf_iterator<char>(in), {});
    });
    wxArrayString files;
    files.Add(vorn::fromNativePath(original));
    // A file of a kind the frame does not open, dropped together with the package. The drop is
    // still accepted, and the opener is called for the package alone.
    files.Add(vorn::fromNativePath(m_folder.file("notes.unknownkind")));
    EXPECT_TRUE(m_frame->fileDropTarget()->OnDropFiles(5, 5, files));
    EXPECT_TRUE(opened.empty()) << "the package opens after the drop";
    // The dropped file may go right after the drop.
    ASSERT_TRUE(wxRemoveFile(vorn::fromNativePath(original)));
    // The original is deleted by now, so the bytes the opener reads can come from the copy only.
    ASSERT_TRUE(runLoopUntil([&] { return !opened.empty(); }));
    runLoopFor(50ms);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0], original);
    EXPECT_EQ(content, "package bytes");
    // An extension in capitals counts as well.
    EXPECT_TRUE(AppMainFrame::isPackageFile(String("old.QVPKG")));
    EXPECT_FALSE(AppMainFrame::isPackageFile(String("engine.ecudef")));
    // The copy is still there after the opener returns, so the test removes it.
    wxRemoveFile(vorn::fromNativePath(opened[0]));
}

TEST_F(FrameHandOffs, WizardModelChangesMakeOneDeferredUpdateAtATime) {
    int updates = 0;
    m_frame->wizardsUpdated.connect([&] { ++updates; });
    // Ten changes before the loop runs share one pending update. Once that has run, the next
    // change queues a new one, which takes the count from 1 to 2.
    for (int i = 0; i < 10; ++i) m_frame->wizardModelChanged();
    EXPECT_EQ(updates, 0);
    runLoopFor(100ms);
    EXPECT_EQ(updates, 1);
    m_frame->wizardModelChanged();
    runLoopFor(100ms);
    EXPECT_EQ(updates, 2);
    // A frame gone before its update: nothing runs.
    m_frame->wizardModelChanged();
    // Deleted while an update is pending; the count must stay at 2.
    delete m_frame.get();
    runLoopFor(100ms);
    EXPECT_EQ(updates, 2);
}

TEST_F(FrameHandOffs, EveryFiftySecondAnimationBeatFlushesTheLog) {
    std::atomic<int> flushes{0};
    vorn::logging::Logger::install(
        std::make_unique<vorn::logging::Logger>(std::make_unique<CountingPolicy>(flushes)));
    // Find the beat that flushes, wherever the process-wide count stands.
    int beats = 0;
    // The beat count is shared by the whole process, so the first flush may take from 1 to 52
    // beats: if 40 have passed since the last one, 12 are left. The limit of 60 ends the loop
    // should no flush come.
    while (flushes.load() == 0 && beats < 60) {
        m_frame->animationTick();
        ++beats;
    }
    EXPECT_LE(beats, 52);
    ASSERT_EQ(flushes.load(), 1);
    // From a known flush on, 51 beats stay quiet and the next one flushes. These 52 and the beats
    // of the search are the updates counted below.
    for (int i = 0; i < 51; ++i) m_frame->animationTick();
    EXPECT_EQ(flushes.load(), 1);
    m_frame->animationTick();
    EXPECT_EQ(flushes.load(), 2) << "the 52nd beat after the last flush";
    EXPECT_EQ(m_frame->updates, beats + 52) << "every beat updates the frame";
    // The logger goes before the local counter that its policy refers to.
    vorn::logging::Logger::install(nullptr);
}

TEST_F(FrameHandOffs, WindowUpdateLocksNestAndOnlyTheOutermostThaws) {
    EXPECT_FALSE(m_frame->IsFrozen());
    {
        WindowUpdateLock outer(m_frame.get());
        EXPECT_TRUE(m_frame->IsFrozen());
        {
            WindowUpdateLock inner(m_frame.get());
            // A guard on null does not count: three guards are alive here, yet the depth is 2.
            WindowUpdateLock none(nullptr);
            EXPECT_EQ(WindowUpdateLock::depth(), 2);
        }
        EXPECT_TRUE(m_frame->IsFrozen()) << "the outer guard still holds";
        EXPECT_EQ(WindowUpdateLock::depth(), 1);
    }
    EXPECT_FALSE(m_frame->IsFrozen());
    EXPECT_EQ(WindowUpdateLock::depth(), 0);

    // The session's current-object signal rebuilds the object menus under it.
    vorncom::Ecu ecu;
    TestMediator mediator;
    mediator.ecu = &ecu;
    m_frame->setMediator(&mediator);
    Session* announced = nullptr;
    m_frame->sessionChanged.connect([&](Session* s) { announced = s; });
    m_frame->newSession();
    ASSERT_NE(m_frame->session(), nullptr);
    EXPECT_EQ(announced, m_frame->session());
    EXPECT_EQ(m_frame->session()->ecu(), &ecu);
    int rebuilds = 0;
    bool frozen = false;
    // Frozen is read inside the signal because the lock is released again once the rebuild is
    // over.
    m_frame->objectMenusRebuilt.connect([&] {
        ++rebuilds;
        frozen = m_frame->IsFrozen();
    });
    m_frame->session()->currentObjectChanged(nullptr);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_TRUE(frozen);
    // A new session replaces the old one; the old one's signals are let go.
    vorn::GuardedPtr<Session> first(m_frame->session());
    m_frame->newSession();
    EXPECT_EQ(first.get(), nullptr);
    // The frame lives on until TearDown, so it must let go of the local mediator first.
    m_frame->setMediator(nullptr);
}

TEST_F(FrameHandOffs, UndoOfAManyValueChangeIsAnnouncedOnce) {
    vorncom::test::Definition def;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> cal = vorncom::Calibration::create(def.get());
    vorncom::Ecu ecu;
    ecu.setVyn(def.get());
    ecu.setCalibration(cal.get());
    TestMediator mediator;
    mediator.ecu = &ecu;
    m_frame->setMediator(&mediator);
    int announcements = 0;
    std::size_t changed = 0;
    cal->calibrationDataChanged.connect([&](const vorncom::ICalibration::Changes& changes) {
        ++announcements;
        changed += changes.size();
    });

    vorn::CommandHistory history;
    m_frame->setUndoHistory(&history);
    EXPECT_FALSE(m_frame->undoAction().isEnabled());
    // The plain pointer is kept to read depthSeen after the history has taken over the command.
    auto* command = new ManyValuesCommand(cal.get(), 40);
    std::unique_ptr<vorn::Command> owned(command);
    command->redo();
    // Adding does not run the command. The redo() called by hand made the 40 announcements, and a
    // second run here would make 80.
    history.addCommand(owned);
    EXPECT_EQ(announcements, 40) << "without a batch every write is announced";
    EXPECT_TRUE(m_frame->undoAction().isEnabled());
    EXPECT_FALSE(m_frame->redoAction().isEnabled());

    announcements = 0;
    changed = 0;
    m_frame->commands().edit().undo();
    EXPECT_EQ(command->depthSeen, 1) << "the step ran inside the batch";
    EXPECT_EQ(announcements, 1);
    // How the 40 writes are grouped into change entries is left open; there must be at least one.
    EXPECT_GE(changed, 1u);
    // Index 39 is the last of the 40 bytes, so the undo went through to the end.
    EXPECT_EQ(cal->data(0)[39], 0x11);
    EXPECT_FALSE(m_frame->undoAction().isEnabled());
    EXPECT_TRUE(m_frame->redoAction().isEnabled());
    EXPECT_FALSE(m_frame->IsFrozen());

    announcements = 0;
    m_frame->commands().edit().redo();
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(cal->data(0)[39], 0x22);

    // Without a calibration the step runs without a batch.
    mediator.ecu = nullptr;
    auto* plain = new ManyValuesCommand(cal.get(), 3);
    std::unique_ptr<vorn::Command> plainOwned(plain);
    // Clearing the history leaves the new command as its single step, so the next undo is sure to
    // reach it.
    history.clear();
    history.addCommand(plainOwned);
    announcements = 0;
    m_frame->commands().edit().undo();
    EXPECT_EQ(plain->depthSeen, 0);
    // Three writes without a batch give three announcements.
    EXPECT_EQ(announcements, 3);

    // A step that throws still ends the batch.
    mediator.ecu = &ecu;
    history.clear();
    auto* failing = new ManyValuesCommand(cal.get(), 10, true);
    std::unique_ptr<vorn::Command> failingOwned(failing);
    history.addCommand(failingOwned);
    announcements = 0;
    // The exception reaches the caller, but the batch and the window lock are released on the way
    // out. The six bytes written before the throw are announced together, hence one announcement.
    EXPECT_THROW(m_frame->commands().edit().undo(), std::runtime_error);
    EXPECT_EQ(cal->changeBatchDepth(), 0);
    EXPECT_EQ(announcements, 1);
    EXPECT_FALSE(m_frame->IsFrozen());

    // The history, mediator and ECU are locals that end before the frame does, so the frame is
    // detached from them here.
    m_frame->setUndoHistory(nullptr);
    m_frame->setMediator(nullptr);
    ecu.setCalibration(nullptr);
}

TEST_F(FrameHandOffs, BooleanSettingsReadWithTheirDefaults) {
    m_settings->setValue(String("view/overlays"), vorn::Variant(false));
    // A stored text is converted: "yes" reads as true even though the default passed below is
    // false.
    m_settings->setValue(String("view/words"), vorn::Variant(String("yes")));
    // The stored false wins over the default of true, so a default counts only where there is no
    // value.
    EXPECT_FALSE(AppMainFrame::userBoolSetting(String("view/overlays"), true));
    EXPECT_TRUE(AppMainFrame::userBoolSetting(String("view/words"), false));
    EXPECT_TRUE(AppMainFrame::userBoolSetting(String("view/absent"), true));
    EXPECT_FALSE(AppMainFrame::userBoolSetting(String("view/absent"), false));
    EXPECT_TRUE(AppMainFrame::appBoolSetting(String("view/absent"))) << "the application's reader defaults to true";
    vorn::gui::wx::setAppSettings(nullptr);
    EXPECT_FALSE(AppMainFrame::userBoolSetting(String("view/overlays"), false)) << "no settings: the default";
    // Put back so that TearDown finds the settings as SetUp left them.
    vorn::gui::wx::setAppSettings(m_settings.get());
}
