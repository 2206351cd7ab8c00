// The ECU session mediator: what it sets up and logs, request ids, the list
// of running transactions, the connection closing after failures, status
// messages and comms errors, the installer's messages, the progress dialogs
// of modeless and modal runs; and end to end, a calibration read and a link
// fault through the real comms engine against the simulated ECU.

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/settings/PortSettings.h"
#include "app/base/settings/UserSettings.h"
#include "app/gui/mediator/EcuMediator.h"

#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "app/gui/mediator/EcuMediatorHost.h"
#include "app/gui/mediator/EcuProgressDialog.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/comms/ports/SerialPortAdapters.h"
#include "ecu/comms/requests/IdentifyRequest.h"
#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/operations/EcuCalXfer.h"
#include "ecu/session/Ecu.h"
#include "ecu/testsupport/operations/FakeEcu.h"
#include "framework/core/FsPath.h"
#include "framework/core/Logger.h"
#include "framework/core/Model.h"
#include "framework/core/Settings.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/services/capture/CaptureLogger.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/GuiTestGuards.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ModelTexts.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::ModalDriver;
using vorn::testing_support::runLoopUntil;
using vorncom::EcuError;
using vorncom::EcuTransaction;
using vorncom::testing::Observer;
namespace ecu_error = vorncom::ecu_error;
namespace fx = vorncom::simfixture;

// ---- surroundings ----

class GuiEnvironment : public ::testing::Environment {
public:
    // Runs once before the first test, since the fixtures create frames and dialogs and need a
    // started toolkit. A failed start is a fatal assertion, which returns from here before the
    // guards are installed.
    void SetUp() override {
        ASSERT_TRUE(vorn::testing_support::startGuiToolkit("mediator_gui_tests", [] { return new vorn::gui::wx::App; }))
            << "no display: run under xvfb-run";
        vorn::testing_support::installGuiTestGuards();
    }
    void TearDown() override { wxEntryCleanup(); }
};

// Registered during static initialization, so it is in place before the test runner starts.
// GoogleTest takes ownership of the environment; the pointer exists to give the call a variable to
// initialize and is not read, hence the attribute.
[[maybe_unused]] ::testing::Environment* const g_gui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// The diagnostic log's entries ("<Info> :text"), from any thread.
class LogLines {
public:
    // The installed policy keeps a reference back to this object, so a LogLines must stay where it
    // is and outlive the logger it installs. The members are already constructed when this body
    // runs, so a line logged at once finds the lock and the vector ready.
    LogLines() { vorn::logging::Logger::install(std::make_unique<vorn::logging::Logger>(std::make_unique<Policy>(*this))); }
    // Replacing the logger with none in the destructor body comes before the members are
    // destroyed, so the policy is detached while the vector it writes to still exists.
    ~LogLines() { vorn::logging::Logger::install(nullptr); }

    // Returns a copy made under the lock. Callers can then walk it at leisure while another
    // thread, such as the comms engine's, goes on appending.
    std::vector<std::string> lines() const {
        std::lock_guard lock(m_lock);
        return m_lines;
    }
    // Compares whole entries, so the text must match from the level tag to the last character. An
    // entry with anything appended does not count; countStartingWith is there for that.
    int count(const std::string& entry) const {
        const std::vector<std::string> all = lines();
        return int(std::count(all.begin(), all.end(), entry));
    }
    // Searching backwards from position 0 can only match at the very start, so the comparison with
    // 0 is a plain prefix test. It serves entries whose tail varies, such as the error text after
    // "<Error> :ECU Error: ".
    int countStartingWith(const std::string& start) const {
        int n = 0;
        for (const std::string& line : lines())
            if (line.rfind(start, 0) == 0) ++n;
        return n;
    }
    void clear() {
        std::lock_guard lock(m_lock);
        m_lines.clear();
    }

private:
    class Policy : public vorn::logging::LoggerPolicy {
    public:
        explicit Policy(LogLines& owner) : m_owner(owner) {}
        // Cuts everything up to and including the four-character marker "> ~ ", so that what
        // varies in front of it does not reach the comparisons. A line "x> ~ <Info> :text" is kept
        // as "<Info> :text". Each line is expected to hold the marker.
        void write(const std::string& line) override {
            std::lock_guard lock(m_owner.m_lock);
            m_owner.m_lines.push_back(line.substr(line.find("> ~ ") + 4));
        }
        void flush() override {}

    private:
        LogLines& m_owner;
    };

    // Mutable because the const readers take it too. It guards m_lines alone.
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// Stands in for the main window: it counts what the mediator asks of it and hands out the frame
// that dialogs are to be placed over. The counters are plain integers, read by the tests on the
// GUI thread, and start at zero for each fixture.
class RecordingHost : public IEcuMediatorHost {
public:
    void refreshTitleAndPage() override { ++pageRefreshes; }
    void refreshTitle() override { ++titleRefreshes; }
    void updateActionStates() override { ++actionUpdates; }
    wxWindow* dialogParent() override { return parent; }

    int pageRefreshes = 0, titleRefreshes = 0, actionUpdates = 0;
    wxWindow* parent = nullptr;
};

// A transaction that ends when the test says so, or within its start.
class HeldTxn : public EcuTransaction {
public:
    explicit HeldTxn(const char* name) : EcuTransaction(String(name)) {}
    // The order matters to the tests. A refusal comes before anything is said or ended; the
    // prepared messages go out before the end, while the transaction is still running; and a
    // transaction that ended here still reports a successful start.
    bool onStart() override {
        ++starts;
        if (refuse) return false;
        for (const auto& [text, level] : sayAtStart) postMessage(String(text), vorncom::CommsMsgLevel(level));
        if (endAtStart) finish(*endAtStart);
        return true;
    }
    // Counts the request and leaves the effect to the base class. An aborted HeldTxn goes on
    // running until a test calls finish, which lets the tests tell an abort request from an actual
    // end.
    bool abort() override {
        ++aborts;
        return EcuTransaction::abort();
    }
    void say(const char* text, vorncom::CommsMsgLevel level) { postMessage(String(text), level); }

    // These three must be set before the transaction is run, because onStart is the one place that
    // reads them. With the defaults it starts, says nothing and stays running.
    bool refuse = false;
    std::optional<EcuError> endAtStart;
    std::vector<std::pair<const char*, int>> sayAtStart;
    int starts = 0, aborts = 0;
};

using HeldPtr = vorn::RefCountedGuardedPtr<HeldTxn>;

// The returned pointer is the test's own reference. It keeps the transaction valid after the
// mediator has dropped it from its list, so results and counters can be read after the end.
HeldPtr held(const char* name) { return HeldPtr(new HeldTxn(name)); }

std::vector<std::string> statusRows(StatusMessageModel& messages) { return vorn::testing_support::columnTexts(messages.model()); }

// Gives bare pointers so that lists can be compared by identity and order. They hold no reference,
// so the test must keep its own HeldPtr while it uses them.
std::vector<EcuTransaction*> listed(const EcuMediator& mediator) {
    std::vector<EcuTransaction*> out;
    for (const auto& t : mediator.transactions()) out.push_back(t.get());
    return out;
}

// One mediator over a real frame and a recording host, without an ECU connection: the tests drive
// it through transactions they end themselves and by calling the mediator's comms callbacks
// directly.
class EcuMediatorTest : public ::testing::Test {
protected:
    // The frame is set on the host before the mediator is made, so that it is there for the first
    // dialog. Clearing the log last drops the mediator's own start-up entries, and tests can
    // expect exact counts from zero.
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "main");
        frame->Show();
        host.parent = frame;
        mediator.emplace(&host);
        log.clear();
    }
    // The mediator goes first, because it holds the host's address and its dialogs have the frame
    // as parent. Destroying a top-level window is deferred by wxWidgets to the event loop, so the
    // loop runs until the frame is really gone and does not leak into the next test.
    void TearDown() override {
        mediator.reset();
        frame->Destroy();
        runLoopUntil([this] { return !wxTheApp->IsScheduledForDestruction(frame); });
    }
    StatusMessageModel& messages() { return mediator->statusMessages(); }

    LogLines log;
    RecordingHost host;
    wxFrame* frame = nullptr;
    // Optional so that SetUp can decide when it is built and a test can destroy it early to see
    // what happens without it. It is empty again after TearDown.
    std::optional<EcuMediator> mediator;
};

// ---- set-up and ids ----

TEST(EcuMediatorLife, SetsUpTheSessionFromTheSettingsAndLogsItsLife) {
    LogLines log;
    struct Case {
        std::optional<vorn::Variant> stored;
        double rate;
        unsigned commsRate;
    };
    // The mediator keeps the rate as a fraction while the comms take whole numbers, so 25.5
    // becomes 25 there. Zero is a valid setting and passes through, whereas a missing, negative or
    // non-numeric value falls back to 10.
    for (const Case& c : {Case{std::nullopt, 10.0, 10}, Case{vorn::Variant(25.5), 25.5, 25}, Case{vorn::Variant(0.0), 0, 0},
                          Case{vorn::Variant(-4.0), 10.0, 10}, Case{vorn::Variant(String("fast")), 10.0, 10}}) {
        SCOPED_TRACE(c.stored ? vorn::toUtf8(c.stored->toString()) : std::string("no setting"));
        vorn::Settings settings;
        if (c.stored) settings.setValue(String(vorn::port_keys::kFastestMeasurementRate.name), *c.stored);
        // The settings are installed just for the constructor and withdrawn right after it. The
        // rate must therefore be read during construction; one fetched later would find no
        // settings. The object itself lives for a single round of the loop.
        vorn::gui::wx::setAppSettings(&settings);
        log.clear();
        {
            EcuMediator mediator(nullptr);
            vorn::gui::wx::setAppSettings(nullptr);
            EXPECT_EQ(mediator.fastestMeasurementRate(), c.rate);
            ASSERT_NE(mediator.calibration(), nullptr);
            auto* api = dynamic_cast<vorncom::CommsApi*>(mediator.calibration()->comms());
            ASSERT_NE(api, nullptr) << "the session reaches the ECU through a comms facade";
            EXPECT_EQ(api->fastestMeasurementRate(), c.commsRate);
            EXPECT_EQ(log.count("<Info> :EcuMediator::EcuMediator"), 1);
            // The logger is converted to its Sink base before the comparison, so both sides are
            // pointers of one type to the same part of the object.
            EXPECT_EQ(mediator.trafficMonitor().get(), static_cast<vorn::vcap::Sink*>(commsCapture().logger.get()))
                << "the session's traffic goes to the comms capture";
        }
        // Checked after the inner block because the entry is written by the destructor, which runs
        // at the closing brace.
        EXPECT_EQ(log.count("<Info> :EcuMediator::~EcuMediator"), 1);
    }
    EXPECT_TRUE(vorncom::isBaudRatePermitted(115200));
    EXPECT_FALSE(vorncom::isBaudRatePermitted(9600)) << "115200 alone is on the list";
}

TEST_F(EcuMediatorTest, HandsOutRequestIdsFromOne) {
    std::vector<uint64_t> ids;
    for (int i = 0; i < 4; ++i) ids.push_back(mediator->nextRequestId());
    EXPECT_EQ(ids, (std::vector<uint64_t>{1, 2, 3, 4}));
    EcuMediator other(nullptr);
    EXPECT_EQ(other.nextRequestId(), 1u) << "each mediator counts for itself";
}

// The main session reaches the mediator and its status messages.
TEST_F(EcuMediatorTest, AMainSessionOverTheMediatorPostsItsWarningsThere) {
    // The session points at the mediator, so it is a local: it is destroyed at the end of the test
    // body, before TearDown destroys the mediator.
    Session session(mediator->calibration(), &*mediator, 0);
    EXPECT_EQ(session.mediator(), &*mediator);
    EXPECT_EQ(session.ecu(), mediator->calibration());
    session.postStatusMessage(vorn::String("Working layout missing"));
    ASSERT_NE(mediator->statusMessages().lastMessage(), nullptr);
    // Level 2 is the warning level, the same one a warning from the installer is given further
    // down.
    EXPECT_EQ(mediator->statusMessages().lastMessage()->level, 2);
    EXPECT_EQ(Session(nullptr, nullptr, Session::kPrivate).mediator(), nullptr);
}

// ---- running transactions ----

TEST_F(EcuMediatorTest, ListsTransactionsThatRunOnNewestFirstUntilTheyComplete) {
    HeldPtr first = held("first"), second = held("second");
    Observer o1, o2;
    ASSERT_TRUE(mediator->runImmediately(first.get(), o1.signals));
    ASSERT_TRUE(mediator->runImmediately(second.get(), o2.signals));
    // Both starts succeeded without ending, so both stay listed. The later one stands in front,
    // which fixes the order that code walking the list sees.
    EXPECT_EQ(listed(*mediator), (std::vector<EcuTransaction*>{second.get(), first.get()}));
    EXPECT_EQ(log.count("<Info> :EcuMediator::runImmediately: first"), 1);

    // Removing one that is not listed changes nothing.
    HeldPtr stranger = held("stranger");
    mediator->removeTransaction(stranger.get());
    EXPECT_EQ(listed(*mediator), (std::vector<EcuTransaction*>{second.get(), first.get()}));

    first->finish(0);
    // Checked without running the event loop: finish reaches the mediator's completion within the
    // call, so the list, the observer and the host are already up to date when it returns.
    EXPECT_EQ(listed(*mediator), std::vector<EcuTransaction*>{second.get()});
    EXPECT_EQ(o1.finished, std::vector<EcuError>{0});
    // Two transactions were started and one has ended. A count of one therefore also shows that
    // starting does not ask the host for an update.
    EXPECT_EQ(host.actionUpdates, 1) << "the commands are evaluated again after each end";
    EXPECT_EQ(log.count("<Info> :EcuMediator::transactionComplete: first"), 1);
    second->finish(0);
    EXPECT_TRUE(mediator->transactions().empty());
}

TEST_F(EcuMediatorTest, ATransactionThatEndsWithinItsStartIsNotListed) {
    HeldPtr quick = held("quick");
    // The end now happens inside onStart, so the completion runs before runImmediately has
    // returned. The mediator must cope with that order: listing the transaction after its start
    // would leave a finished one behind for good.
    quick->endAtStart = 0;
    Observer o;
    EXPECT_TRUE(mediator->runImmediately(quick.get(), o.signals));
    EXPECT_TRUE(mediator->transactions().empty());
    EXPECT_EQ(o.finished, std::vector<EcuError>{0});
    EXPECT_EQ(host.actionUpdates, 1);
}

TEST_F(EcuMediatorTest, ARefusedStartReportsOperationFailedOnceAndListsNothing) {
    HeldPtr refused = held("refused");
    refused->refuse = true;
    Observer o;
    EXPECT_FALSE(mediator->runImmediately(refused.get(), o.signals));
    // The vector holds exactly one code, so a second report, for example one from the start and
    // one from the caller, would fail here as well as a missing one.
    EXPECT_EQ(o.finished, std::vector<EcuError>{ecu_error::kOperationFailed});
    EXPECT_EQ(o.ids, std::vector<int>{7}) << "with the record's own id";
    EXPECT_TRUE(mediator->transactions().empty());

    // One that runs a first transaction which is refused: that refusal is
    // the only report.
    class Waiting : public HeldTxn {
    public:
        Waiting() : HeldTxn("waiting") {}
        // The start succeeds or fails with its sub-transaction. When that refuses, both levels
        // know of the failure, and the single code expected below shows that the outer one does
        // not report it again.
        bool onStart() override { return runSubTransaction(first); }
        HeldPtr first = held("first");
    };
    vorn::RefCountedGuardedPtr<Waiting> waiting(new Waiting);
    waiting->first->refuse = true;
    Observer chain;
    EXPECT_FALSE(mediator->runImmediately(waiting.get(), chain.signals));
    EXPECT_EQ(chain.finished, std::vector<EcuError>{ecu_error::kOperationFailed});
    EXPECT_TRUE(mediator->transactions().empty());
}

TEST_F(EcuMediatorTest, OnlyAFailureOfATransactionThatAsksForItClosesTheConnection) {
    struct Case {
        EcuError code;
        bool flag;
        bool closes;
    };
    // The connection closes only when both conditions hold, a failure code and the flag. Success
    // with the flag leaves it open, and so does code 18 without it. An aborted run is a non-zero
    // code too and closes it like any other failure.
    for (const Case& c : {Case{0, false, false}, Case{0, true, false}, Case{18, false, false}, Case{18, true, true},
                          Case{ecu_error::kAborted | 8, true, true}}) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << ", flag " << c.flag);
        HeldPtr t = held("t");
        t->closeConnectionOnFailure = c.flag;
        Observer o;
        ASSERT_TRUE(mediator->runImmediately(t.get(), o.signals));
        // Cleared between the start and the end, so the count below covers what finish causes and
        // nothing from the start or an earlier round.
        log.clear();
        t->finish(c.code);
        EXPECT_EQ(log.count("<Info> :EcuMediator::closeConnection_i"), c.closes ? 1 : 0);
        EXPECT_TRUE(mediator->transactions().empty());
    }
    log.clear();
    HeldPtr restricted = held("restricted");
    // Calls the completion directly for a transaction that was never run, which shows that this
    // path depends on the code passed in and not on the transaction being listed.
    mediator->transactionComplete(restricted.get(), vorncom::kIspRestricted);
    EXPECT_EQ(log.count("<Info> :EcuMediator::autoFirmwareUpgrade"), 1);
}

TEST(EcuMediatorCompletion, TheCompletionSlotRunsWhileTheMediatorLives) {
    // Records what the completion slot is given. The vector lives in the mediator itself, so a
    // call after the mediator's end would write to destroyed memory; the last part of the test
    // relies on no such call being made.
    class Completing : public EcuMediator {
    public:
        Completing() : EcuMediator(nullptr) {}
        void done(EcuError code, EcuTransaction* t) { ends.push_back({code, t}); }
        std::vector<std::pair<EcuError, EcuTransaction*>> ends;
    };
    auto mediator = std::make_unique<Completing>();
    HeldPtr first = held("first"), second = held("second");
    // The slot type is a member function pointer of the base class, and the static cast converts
    // from the derived one. That is valid as long as it is called on an object that really is a
    // Completing, which holds because the mediator invokes it on itself.
    const auto slot = static_cast<EcuMediator::CompletionSlot>(&Completing::done);
    ASSERT_TRUE(mediator->runWithCompletion(first, String("One"), slot));
    ASSERT_TRUE(mediator->runWithCompletion(second, String("Two"), slot));
    first->finish(18);
    EXPECT_EQ(mediator->ends, (std::vector<std::pair<EcuError, EcuTransaction*>>{{18, first.get()}}));
    // A transaction that outlives the mediator ends without calling it.
    mediator.reset();
    second->finish(0);
    // The transaction still records its own result, although nobody is left to be told.
    EXPECT_EQ(second->result, 0u);
    // This mediator has no host and so no frame whose destruction would take the dialogs along.
    // What is still open is therefore removed by hand, skipping windows that already wait for
    // destruction.
    std::vector<wxWindow*> dialogs;
    for (wxWindow* w : wxTopLevelWindows)
        if (dynamic_cast<EcuProgressDialog*>(w) && !wxTheApp->IsScheduledForDestruction(w)) dialogs.push_back(w);
    // Destroyed in a second loop, after collecting, so that the list of top-level windows cannot
    // change while it is being walked.
    for (wxWindow* w : dialogs) w->Destroy();
    // Waits until the windows have left the list, not merely been scheduled, so that the next test
    // starts without leftover dialogs.
    EXPECT_TRUE(runLoopUntil([] {
        return std::none_of(wxTopLevelWindows.begin(), wxTopLevelWindows.end(),
                            [](wxWindow* w) { return dynamic_cast<EcuProgressDialog*>(w) != nullptr; });
    }));
}

TEST_F(EcuMediatorTest, AbortAsksEveryRunningTransactionAndTheOpenDialogs) {
    HeldPtr plain = held("plain"), shown = held("shown");
    Observer o;
    ASSERT_TRUE(mediator->runImmediately(plain.get(), o.signals));
    ASSERT_TRUE(mediator->runWithProgress(shown, String("Working")));
    // A guarded pointer turns null when the dialog is destroyed. That is how the tests see a
    // dialog go without touching a dead window.
    vorn::GuardedPtr<EcuProgressDialog> dialog = mediator->progressDialogs().back();
    ASSERT_TRUE(dialog);
    mediator->abortActiveTransactions();
    // At least once, not exactly once: the shown transaction can be reached both through the list
    // and through its dialog's control, so the number of requests is left open.
    EXPECT_GE(plain->aborts, 1);
    EXPECT_GE(shown->aborts, 1);
    EXPECT_TRUE(plain->abortRequested);
    // An abort is a request. Neither transaction has called finish, so both remain listed, and
    // only the abort counters and the flag have changed.
    EXPECT_EQ(mediator->transactions().size(), 2u) << "each leaves the list at its own end";
    EXPECT_TRUE(runLoopUntil([&] { return !dialog; })) << "the dialog was aborted and went";
    EXPECT_EQ(log.count("<Info> :EcuMediator::abortActiveTransactions"), 1);
    EXPECT_EQ(log.count("<Info> :EcuMediator::abortActiveTransactions: dialogs"), 1);
}

// ---- status messages and comms errors ----

TEST_F(EcuMediatorTest, StatusLinesGoNowhereOtherMessagesToTheLogAndTheList) {
    struct Case {
        int level;
        bool kept;
    };
    // Level 1 is a status line and leaves no trace in either place; 0, 2 and 3 are kept in both.
    // The list carries over from round to round, hence the row count taken beforehand, whereas the
    // log is cleared each time.
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, true}, Case{3, true}}) {
        SCOPED_TRACE(c.level);
        log.clear();
        const std::string text = "message at " + std::to_string(c.level);
        const std::size_t before = statusRows(messages()).size();
        mediator->postStatusMessage(5, String(text.c_str()), vorncom::CommsMsgLevel(c.level));
        // Compares the complete log, so the message must appear exactly once and with nothing
        // beside it.
        EXPECT_EQ(log.lines(), c.kept ? std::vector<std::string>{"<Info> :ECU: " + text} : std::vector<std::string>{});
        EXPECT_EQ(statusRows(messages()).size(), before + (c.kept ? 1 : 0));
        if (c.kept) {
            ASSERT_NE(messages().lastMessage(), nullptr);
            EXPECT_EQ(vorn::toUtf8(messages().lastMessage()->text), text);
            EXPECT_EQ(messages().lastMessage()->level, c.level);
        }
    }
    // The comms engine and the transactions report through the interface.
    mediator->statusMessage(3, String("from the engine"), vorncom::MsgWarning);
    EXPECT_EQ(vorn::toUtf8(messages().lastMessage()->text), "from the engine");
    HeldPtr t = held("talker");
    // The status line is said last on purpose. If it were kept it would be the last message, so
    // finding the level 3 text below shows that it was dropped on this path too.
    t->sayAtStart = {{"from a transaction", 3}, {"a status line", 1}};
    Observer o;
    mediator->runImmediately(t.get(), o.signals);
    EXPECT_EQ(vorn::toUtf8(messages().lastMessage()->text), "from a transaction");
    EXPECT_EQ(messages().lastMessage()->level, 3);
}

TEST_F(EcuMediatorTest, ACommsErrorIsLoggedAndBecomesAnErrorMessage) {
    // An error code can carry line-error flags on top of a base code. The text names the flags
    // first, separated by a comma, and then the base code: parity and framing with 18 read
    // "Parity, Framing: Write failed".
    const EcuError writeFailed = ecu_error::kParity | ecu_error::kFraming | 18;
    mediator->reportCommsError(9, writeFailed);
    EXPECT_EQ(log.count("<Error> :ECU Error: Parity, Framing: Write failed"), 1);
    EXPECT_EQ(statusRows(messages()), std::vector<std::string>{"Error: Parity, Framing: Write failed"});
    EXPECT_EQ(mediator->commsErrorThrottle().count(), 1u);
    EXPECT_EQ(log.count("<Info> :EcuMediator::onEpkVerificationFailure"), 0);
    // Through the interface the comms engine calls; an EPK failure is
    // looked at further.
    mediator->onRequestError(10, 51);
    EXPECT_EQ(log.count("<Error> :ECU Error: EPK verification failed"), 1);
    EXPECT_EQ(log.count("<Info> :EcuMediator::onEpkVerificationFailure"), 1);
    // The second error differs from the first, so it gets a row of its own. Repeats of the same
    // error are treated differently, as the link fault test shows.
    EXPECT_EQ(statusRows(messages()).size(), 2u);
}

TEST_F(EcuMediatorTest, TheInstallersMessagesBecomeStatusMessagesOfTheirLevel) {
    using vorn::logging::Level;
    // The installer is one shared instance that exists without the mediator. It is therefore still
    // there to be called after the mediator is destroyed at the end of this test.
    vorncom::EcuInstallHandler& installer = vorncom::EcuInstallHandler::instance();
    struct Case {
        Level level;
        int status;
    };
    for (const Case& c : {Case{Level::Error, 3}, Case{Level::Warning, 2}, Case{Level::Debug, 1}, Case{Level::Info, 0}}) {
        SCOPED_TRACE(int(c.level));
        // The text is the same in each round, so the level tells the rounds apart. Note the debug
        // case: it arrives in the list with level 1, a level that postStatusMessage would have
        // dropped.
        installer.logged(String("installing"), c.level);
        ASSERT_NE(messages().lastMessage(), nullptr);
        EXPECT_EQ(vorn::toUtf8(messages().lastMessage()->text), "installing");
        EXPECT_EQ(messages().lastMessage()->level, c.status);
    }
    // The installer's own threads log too: their messages arrive on the GUI
    // thread.
    std::thread([&] { installer.logged(String("from the installer thread"), Level::Warning); }).join();
    // Joining the thread proves only that the call returned there. The message is still on its way
    // to the GUI thread, so the event loop has to run before it can be seen.
    ASSERT_TRUE(runLoopUntil([&] {
        return messages().lastMessage() && vorn::toUtf8(messages().lastMessage()->text) == "from the installer thread";
    }));
    EXPECT_EQ(messages().lastMessage()->level, 2);
    // A mediator that has gone hears nothing.
    mediator.reset();
    // There is nothing left to inspect; the check is that the call returns without reaching the
    // destroyed mediator.
    installer.logged(String("after the mediator"), Level::Error);
}

TEST_F(EcuMediatorTest, ChangesMarkTheCalibrationModifiedOnce) {
    EXPECT_FALSE(mediator->isModified());
    mediator->calibration()->logMapChanged(nullptr, -1, -1);
    EXPECT_TRUE(mediator->isModified());
    // The title shows the modified state, so one refresh belongs to each change of it. Setting
    // true again below leaves the count at 1, and going back to false makes it 2.
    EXPECT_EQ(host.titleRefreshes, 1);
    mediator->setModified(true);
    EXPECT_EQ(host.titleRefreshes, 1) << "no refresh without a change";
    mediator->setModified(false);
    EXPECT_FALSE(mediator->isModified());
    EXPECT_EQ(host.titleRefreshes, 2);
}

TEST_F(EcuMediatorTest, TheEndOfTheConnectionIsAnnouncedAndEndsItsDialogs) {
    int disconnects = 0;
    const vorn::SignalConnection counting = mediator->disconnected.connect([&] { ++disconnects; });
    mediator->onCommsStatusChanged(0x03);
    EXPECT_EQ(disconnects, 0);
    EXPECT_EQ(mediator->commsStatus(), 0x03u);
    // The signal follows the loss of the online bit: 0x03 is a status with it set and announces
    // nothing, 0x00 clears it and announces once. The title is refreshed for both changes, which
    // makes the two refreshes expected below.
    mediator->onCommsStatusChanged(0x00);
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(host.titleRefreshes, 2);

    // In this test the dialog of the transaction named kept is the one that goes with the
    // connection, and the dialog of the one named closed stays open, because it is made after the
    // aborted request was reported.
    HeldPtr kept = held("kept"), closed = held("closed");
    ASSERT_TRUE(mediator->runWithProgress(kept, String("one")));
    vorn::GuardedPtr<EcuProgressDialog> keptDialog = mediator->progressDialogs().back();
    // An aborted request of the connection lets the dialogs made so far
    // close with it.
    mediator->onRequestFinished(4, ecu_error::kAborted | 1);
    ASSERT_TRUE(keptDialog);
    EXPECT_FALSE(keptDialog->keepOpenOnDisconnect());
    ASSERT_TRUE(mediator->runWithProgress(closed, String("two")));
    vorn::GuardedPtr<EcuProgressDialog> openDialog = mediator->progressDialogs().back();
    mediator->onRequestFinished(0, ecu_error::kDisconnected);
    // The mediator lets go of its dialogs here, even of the one that remains on screen. From now
    // on that dialog can be reached only through the test's own guarded pointer.
    EXPECT_TRUE(mediator->progressDialogs().empty());
    EXPECT_FALSE(mediator->isClosing());
    EXPECT_TRUE(runLoopUntil([&] { return !keptDialog; }));
    EXPECT_TRUE(openDialog) << "a dialog made later stays open";
    // No longer in the mediator's list, so the test removes it itself.
    openDialog->Destroy();
}

// ---- progress dialogs ----

TEST_F(EcuMediatorTest, TheProgressDialogShowsTheRunAndItsResult) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, vorncom::CommsMsgLevel>> said;
        EcuError code;
        bool staysOpen;
        const char* result;
    };
    // A dialog stays open when there is something left to read: a warning, an error or a failure.
    // A clean or aborted run closes it. The worst message decides the text, so a warning followed
    // by an error reads "with errors". Where the dialog closes, the result column is not looked
    // at.
    for (const Case& c :
         {Case{"clean", {{"reading", vorncom::MsgInformation}}, 0, false, ""},
          Case{"warned", {{"careful", vorncom::MsgWarning}}, 0, true, "Succeeded (with warnings - see log)"},
          Case{"erred", {{"careful", vorncom::MsgWarning}, {"wrong", vorncom::MsgError}}, 0, true,
               "Succeeded (with errors - see log)"},
          Case{"failed", {}, 18, true, "Error: Write failed"},
          Case{"aborted", {}, ecu_error::kAborted | 8, false, ""}}) {
        SCOPED_TRACE(c.name);
        HeldPtr t = held(c.name);
        ASSERT_TRUE(mediator->runWithProgress(t, String("First line")));
        EXPECT_EQ(listed(*mediator), std::vector<EcuTransaction*>{t.get()});
        vorn::GuardedPtr<EcuProgressDialog> dialog = mediator->progressDialogs().back();
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->IsShown());
        EXPECT_FALSE(dialog->IsModal());
        EXPECT_EQ(dialog->GetTitle(), c.name);
        EXPECT_EQ(dialog->GetParent(), frame);
        EXPECT_EQ(dialog->control().get(), t->control.get()) << "the transaction holds the dialog's control";
        // A status line replaces the detail label and goes no further. It is said before the other
        // messages so that its absence from the log text can be checked once the run has ended.
        t->say("status now", vorncom::MsgStatus);
        EXPECT_EQ(dialog->detail()->GetLabel(), "status now");
        for (const auto& [text, level] : c.said) t->say(text, level);
        t->finish(c.code);
        EXPECT_TRUE(mediator->transactions().empty());
        if (!c.staysOpen) {
            // Closing is finished by the event loop, so the pointer is awaited and not tested at
            // once. The remaining checks need a living dialog and are skipped for these cases.
            EXPECT_TRUE(runLoopUntil([&] { return !dialog; })) << "closed at once";
            continue;
        }
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->isFinished());
        EXPECT_EQ(dialog->detail()->GetLabel(), c.result);
        // Hides the fixture's log within this block: from here on it is the text in the dialog,
        // not the diagnostic log.
        const wxString log = dialog->log()->GetValue();
        EXPECT_TRUE(log.StartsWith("First line")) << log;
        for (const auto& said : c.said) EXPECT_TRUE(log.Contains(said.first)) << log;
        EXPECT_FALSE(log.Contains("status now")) << "status lines are not logged";
    }
    // Finished dialogs are closed before the next run.
    std::vector<vorn::GuardedPtr<EcuProgressDialog>> open(mediator->progressDialogs());
    // The copy above holds guarded pointers, so it can be watched after the mediator has emptied
    // its own list. Entries whose dialog had already closed are null and count as gone.
    HeldPtr next = held("next");
    ASSERT_TRUE(mediator->runWithProgress(next, String("again")));
    EXPECT_TRUE(runLoopUntil([&] { return std::none_of(open.begin(), open.end(), [](auto& d) { return bool(d); }); }));
    EXPECT_EQ(mediator->progressDialogs().size(), 1u);
    next->finish(0);
}

TEST_F(EcuMediatorTest, AbortInTheDialogReachesTheTransactionAndItsChain) {
    HeldPtr t = held("first"), chained = held("second");
    // Chained before the run, because the dialog's control is handed to the whole chain when the
    // run starts. The check below finds the same control on the second transaction, although that
    // one has not been started.
    t->setNext(chained);
    ASSERT_TRUE(mediator->runWithProgress(t, String("Working")));
    vorn::GuardedPtr<EcuProgressDialog> dialog = mediator->progressDialogs().back();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(chained->control.get(), dialog->control().get());
    // Enters from the dialog's side, as the user's button does. The dialog closes without waiting
    // for the transaction, so the late finish further down must not assume that it still exists.
    dialog->abort();
    EXPECT_GE(t->aborts, 1);
    EXPECT_GE(chained->aborts, 1) << "through the shared control";
    EXPECT_TRUE(t->abortRequested);
    EXPECT_TRUE(runLoopUntil([&] { return !dialog; }));
    // The transaction ends on its own; its report finds the dialog gone.
    t->finish(ecu_error::kAborted | 8);
    EXPECT_TRUE(mediator->transactions().empty());
}

TEST_F(EcuMediatorTest, AModalRunIsTrueOnlyForAStartedTransactionThatEndsWithOk) {
    using Driver = ModalDriver<EcuProgressDialog>;
    // Ended within its start: the dialog never has to wait.
    {
        HeldPtr quick = held("quick");
        quick->endAtStart = 0;
        EXPECT_TRUE(mediator->runModal(quick, String("Quick")));
        // The driver reports no dialog in a modal loop. No steps were queued for this run, so a
        // dialog that did wait would have had nobody to close it.
        EXPECT_EQ(Driver::running(), nullptr);
    }
    // Ended cleanly while shown: the dialog ends with OK by itself.
    {
        HeldPtr t = held("modal");
        // The steps must be queued before runModal, which does not return until the dialog has
        // ended. They run inside its modal loop, and ending the transaction there is what ends the
        // dialog.
        Driver driver({[&](EcuProgressDialog* d) {
            EXPECT_TRUE(d->IsModal());
            t->finish(0);
        }});
        EXPECT_TRUE(mediator->runModal(t, String("Modal")));
        EXPECT_TRUE(mediator->transactions().empty());
    }
    // Aborted: the dialog ends with wxID_ABORT.
    {
        HeldPtr t = held("aborted");
        Driver driver({[&](EcuProgressDialog*) { t->finish(ecu_error::kAborted | 8); }});
        // False although the transaction started properly: starting alone is not enough, the
        // dialog must end with OK as well.
        EXPECT_FALSE(mediator->runModal(t, String("Aborted")));
    }
    // Refused: the dialog shows why and the user closes it with OK.
    {
        HeldPtr refused = held("refused");
        refused->refuse = true;
        std::string shown;
        // Two steps, so that the event loop can take in the mouse movement before the click
        // arrives. The target is the middle of the button: a left edge of 100 and a width of 80
        // give 140. After a failure the abort button is the one that closes the dialog.
        Driver driver({[&](EcuProgressDialog* d) {
                           // Copied while the dialog is up, because it is no longer available once
                           // runModal has returned.
                           shown = d->detail()->GetLabel().utf8_string();
                           const wxRect r = d->abortButton()->GetScreenRect();
                           wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
                       },
                       [](EcuProgressDialog*) { wxUIActionSimulator().MouseClick(); }});
        EXPECT_FALSE(mediator->runModal(refused, String("Refused")));
        EXPECT_EQ(shown, "Error: Operation failed");
    }
}

// ---- end to end: the simulated ECU through the real comms engine ----

class SimulatedMediator : public EcuMediator {
public:
    using EcuMediator::EcuMediator;
    // Returns a public member, so a test chooses the connection by assigning port before it runs a
    // transaction. One test switches from a serial device to the simulator this way on the same
    // mediator.
    std::optional<vorncom::EcuPortDescription> connectionPort() override { return port; }
    // Ignores the identity and hands back the test's definition, so whatever the simulated ECU
    // identifies as is matched without a search for a definition file.
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definitionForIdentity(const vorncom::EcuIdentity&) override {
        return definition;
    }
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition;
    vorncom::EcuPortDescription port{vorncom::comms::port_type::kSimulator, String("Simulator"), 0};
};

// The whole path with real parts: mediator, comms engine and a simulated ECU that comes up with
// the connection. Nothing is connected in SetUp; the first transaction a test runs brings the
// connection about.
class EcuMediatorEndToEnd : public ::testing::Test {
protected:
    static constexpr uint32_t kStat1 = 0x0017;

    void SetUp() override {
        // These runs connect without the safety warning.
        appSettings().user.safetyWarning = false;
        frame = new wxFrame(nullptr, wxID_ANY, "main");
        frame->Show();
        host.parent = frame;
        // The simulated ECU and the mediator get a definition object each, built alike, as two
        // separate programs would have. A change to one, such as the register's data reference,
        // must be made to the other too or the two sides disagree.
        simDefinition = fx::makeDefinition();
        simDefinition->ecuRegister(2)->setDataRef({kStat1, 1, 0});
        // The factory and the protocol lookup belong to the comms interface as a whole, not to
        // this mediator. They must be in place before the first connect and are replaced by empty
        // ones in TearDown.
        vorncom::CommsApi::setPortFactory(vorncom::comms::port_type::kSimulator, [](const vorncom::EcuPortDescription&) {
            return std::make_shared<fx::SimCommsFactory>();
        });
        vorncom::CommsApi::setProtocolLookup([](const vorncom::Vyn&, const std::string&) { return fx::protocol(); });
        mediator.emplace(&host);
        // Set after construction and before a test connects, which is when the mediator asks for
        // it.
        mediator->definition = fx::makeDefinition();
        mediator->definition->ecuRegister(2)->setDataRef({kStat1, 1, 0});
    }
    // The connection is closed and waited for while the mediator, the factory and the frame still
    // exist, because the engine reports its end to the mediator. Only then are they taken away, in
    // that order.
    void TearDown() override {
        if (mediator) mediator->closeConnectionAndWait();
        mediator.reset();
        vorncom::CommsApi::setPortFactory(vorncom::comms::port_type::kSimulator, {});
        vorncom::CommsApi::setProtocolLookup({});
        frame->Destroy();
        runLoopUntil([this] { return !wxTheApp->IsScheduledForDestruction(frame); });
    }

    // The buffer starts as zeros, so bytes that peek does not fill show up as zeros in the
    // comparison with the expected data.
    std::vector<uint8_t> calibrationBytes(uint32_t address, uint32_t size) {
        std::vector<uint8_t> out(size);
        mediator->calibration()->peek(vorncom::EcuDataRef{address, size, 0}, out.data(), nullptr);
        return out;
    }

    RecordingHost host;
    wxFrame* frame = nullptr;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> simDefinition;
    // Not owned, and null until the starter's callback has run, so it may be used only after a
    // test has connected.
    vorncom::EcuSimulation* sim = nullptr;
    // Runs when the simulation starts, which is during the connect and not in SetUp. It fills the
    // image from the simulator's definition, writes the enable byte and publishes the pointer. It
    // uses members declared above it, so those must stay declared first.
    fx::SimStarter starter{[this](vorncom::EcuSimulation& started) {
        fx::prepareSimulation(started, simDefinition.get());
        const uint8_t key = vorncom::sim::kIspEnableValue;
        started.image().writeRange(vorncom::EcuDataRef{fx::kIspEnableCode, 1, 0}, &key);
        sim = &started;
    }};
    std::optional<SimulatedMediator> mediator;
};

TEST_F(EcuMediatorEndToEnd, AReadWithProgressIsListedWhileItRunsAndLeavesTheCalibration) {
    vorn::RefCountedGuardedPtr<vorncom::EcuDownloadCal> read(new vorncom::EcuDownloadCal(0));
    int disconnects = 0;
    const vorn::SignalConnection counting = mediator->disconnected.connect([&] { ++disconnects; });
    ASSERT_TRUE(mediator->runWithProgress(read, String("Reading calibration")));
    // Searched for, not compared as a whole list: bringing up the connection can put a transaction
    // of its own beside the read.
    const std::vector<EcuTransaction*> running = listed(*mediator);
    EXPECT_NE(std::find(running.begin(), running.end(), read.get()), running.end()) << "listed while it runs";
    vorn::GuardedPtr<EcuProgressDialog> dialog = mediator->progressDialogs().back();
    // The wait covers connecting, identifying and reading, since nothing was connected before;
    // hence the generous limit. It ends as soon as the list is empty.
    ASSERT_TRUE(runLoopUntil([&] { return mediator->transactions().empty(); }, 60s));
    EXPECT_EQ(read->result, 0u);
    EXPECT_TRUE(runLoopUntil([&] { return !dialog; })) << "a clean read closes its dialog";
    // The mask keeps bits 0, 1 and 4, and the result must be 3: bits 0 and 1 set, bit 4 clear. A
    // status of 0x03 passes, 0x13 gives 0x13 and fails, and bits outside the mask do not matter.
    EXPECT_EQ(mediator->commsStatus() & 0x13, 3u) << "online and identified";
    ASSERT_NE(mediator->calibration()->calibration().get(), nullptr);
    EXPECT_EQ(calibrationBytes(fx::kRegion0, fx::kRegion0Size),
              sim->image().readRange(vorncom::EcuDataRef{fx::kRegion0, fx::kRegion0Size, 0}));
    EXPECT_GE(host.actionUpdates, 2) << "after the connect and after the read";
    EXPECT_EQ(disconnects, 0);

    // Closing returns at once; the comms report the end later.
    mediator->closeConnection();
    // Looked at before the event loop runs again, so it shows the state between the request to
    // close and the engine's report that it has closed.
    EXPECT_TRUE(mediator->isClosing());
    ASSERT_TRUE(runLoopUntil([&] { return !mediator->isClosing(); }, 20s));
    EXPECT_EQ(mediator->commsStatus() & 1, 0u);
    EXPECT_EQ(disconnects, 1);
}

// Each read loses a byte of its request on the way to the ECU and succeeds
// when it is sent again; the errors reach the status messages once per run
// of the same error.
TEST_F(EcuMediatorEndToEnd, ALinkFaultAddsOneErrorMessagePerDistinctCode) {
    vorn::RefCountedGuardedPtr<vorncom::EcuDownloadCal> connectAndRead(new vorncom::EcuDownloadCal(0));
    ASSERT_TRUE(mediator->runWithProgress(connectAndRead, String("Reading calibration")));
    ASSERT_TRUE(runLoopUntil([&] { return mediator->transactions().empty(); }, 60s));
    ASSERT_EQ(connectAndRead->result, 0u);
    // The connect may have left messages of its own. The position is remembered so that only rows
    // added by the faults are compared later.
    const std::size_t before = statusRows(mediator->statusMessages()).size();

    // Installed after the first read, so it holds nothing from the connect and its error entries
    // match the rows added after the position above.
    LogLines log;
    const std::string reported = "<Error> :ECU Error: ";
    for (int drop = 0; drop < 3; ++drop) {
        SCOPED_TRACE(drop);
        const int seen = log.countStartingWith(reported);
        // The ECU drops a byte of the next request it takes. Now and then
        // that is the engine's keep-alive poll, whose failure is counted
        // but not reported, and the read goes through untouched: the read
        // is then made again.
        for (int attempt = 0; attempt < 20 && log.countStartingWith(reported) == seen; ++attempt) {
            // Set again for each attempt, because the drop is used up by the request it hits, be
            // it the read or another one of the engine's.
            sim->dropNextByte = 1;
            const uint64_t id = mediator->calibration()->readRaw(vorncom::EcuDataRef{fx::kRegion0, 16, 0}, 16);
            ASSERT_NE(id, 0u);
            vorncom::EcuCommsSignals signals;
            // The slot writes to this local through a reference. The signals are attached after
            // the read was queued, and the non-null result below confirms that the request was
            // still there to attach to.
            std::optional<EcuError> ended;
            signals.finished->connect([&](EcuError code, int) { ended = code; });
            ASSERT_NE(mediator->calibration()->attachSignals(id, signals), nullptr);
            ASSERT_TRUE(runLoopUntil([&] { return ended.has_value(); }, 20s));
            // The result is success even when a byte was lost: the engine repeats the request and
            // reports the fault on the side, so the caller sees only the good outcome.
            EXPECT_EQ(*ended, 0u) << "read again after the fault";
        }
        EXPECT_GT(log.countStartingWith(reported), seen) << "the fault was reported";
    }

    // The reported errors, and the runs of equal ones among them.
    std::vector<std::string> runs;
    // Compares with the previous error only, not with all earlier ones: the errors A, A, B count
    // as A, B, but A, B, A count as three. The expected rows are built from this, which ties the
    // message list to the log whichever errors the drops happened to cause.
    for (const std::string& line : log.lines())
        if (line.rfind(reported, 0) == 0 && (runs.empty() || runs.back() != line.substr(reported.size())))
            runs.push_back(line.substr(reported.size()));
    std::vector<std::string> added;
    const std::vector<std::string> rows = statusRows(mediator->statusMessages());
    for (std::size_t i = before; i < rows.size(); ++i) added.push_back(rows[i]);
    std::vector<std::string> expected;
    for (const std::string& text : runs) expected.push_back("Error: " + text);
    EXPECT_EQ(added, expected);
    // At least three faults were reported, one per round, so fewer than three rows means that some
    // of them were folded into the one before.
    EXPECT_LT(added.size(), 3u) << "repeats of one error add nothing";

    // Closing and waiting returns with the connection gone.
    int disconnects = 0;
    const vorn::SignalConnection counting = mediator->disconnected.connect([&] { ++disconnects; });
    // No event loop is run by the test here: the call itself lasts until the connection has ended,
    // so the state and the signal can be checked straight away.
    mediator->closeConnectionAndWait();
    EXPECT_FALSE(mediator->isClosing());
    EXPECT_EQ(mediator->commsStatus() & 1, 0u);
    EXPECT_EQ(disconnects, 1);
}

}  // namespace

// A load of the user settings hands its port flags to the comms engine:
// without hot-plugging, a serial device that is not there is told once, and
// the simulated ECU still connects after the load.
TEST_F(EcuMediatorEndToEnd, ALoadWithoutHotplugTellsAMissingDeviceOnceAndTheSimulatorStillConnects) {
    vorn::testing_support::TempFolder folder{"calvix-port-flags"};
    const std::filesystem::path file = folder.path() / "user_settings.xml";
    // The stream is a temporary and closes at the end of this statement, so the file is completely
    // written before it is loaded below.
    std::ofstream(file) << "<?xml version=\"1.0\"?><user_settings><kvp><![CDATA[{\"port/hotplug\":false}]]></kvp>"
                           "</user_settings>";
    // The hot-plug flag is shared by the whole process. Restoring it in a destructor also covers a
    // fatal assertion, which returns from the middle of the test, and keeps the flag from reaching
    // later tests.
    struct RestoreHotplug {
        ~RestoreHotplug() { vorncom::CommsApi::setHotplug(true); }
    } restore;
    // Set to true first, so that finding it false after the load can only come from the file.
    vorncom::CommsApi::setHotplug(true);
    UserSettings store(false);
    store.loadFromFile(vorn::fromFsPath(file));
    ASSERT_FALSE(vorncom::CommsApi::hotplugEnabled());

    // A path in the fresh temporary folder where nothing is created, so opening it fails on every
    // machine, whatever real ports there are.
    const std::string device = (folder.path() / "ttyMissing0").string();
    vorncom::CommsApi::setPortFactory(vorncom::comms::port_type::kSerial, [](const vorncom::EcuPortDescription& port) {
        return std::make_shared<vorncom::comms::SerialPortFactory>(port.name, 115200);
    });
    mediator->port = vorncom::EcuPortDescription{vorncom::comms::port_type::kSerial, vorn::fromNativePath(device), 115200};
    {
        // The block releases this read and its observer before the simulator part, which uses a
        // new transaction on the same mediator.
        vorn::RefCountedGuardedPtr<vorncom::EcuDownloadCal> read(new vorncom::EcuDownloadCal(0));
        Observer o;
        mediator->runImmediately(read.get(), o.signals);
        // Two failed opens at least: the second is not told again.
        ASSERT_TRUE(runLoopUntil([&] { return std::count(o.progress.begin(), o.progress.end(), -1.0) >= 2; }, 10s));
        const std::string told = "Cannot open port " + device +
                                 ".\nNot retrying since hotplugging is disabled in the port settings.";
        // Counts exact pairs of text and level, so the notice must have come once, as a status
        // line of level 1, even though the port was opened at least twice. The first message is
        // printed if that fails.
        EXPECT_EQ(std::count(o.messages.begin(), o.messages.end(), std::pair<std::string, int>{told, 1}), 1)
            << (o.messages.empty() ? std::string("no message") : o.messages.front().first);
        EXPECT_FALSE(o.mentions("Retrying..."));
        mediator->closeConnectionAndWait();
        // The read that waited for the connect never runs, and is not left
        // listed as running.
        EXPECT_TRUE(runLoopUntil([&] { return mediator->transactions().empty(); }, 30s));
    }
    vorncom::CommsApi::setPortFactory(vorncom::comms::port_type::kSerial, {});

    // Assigned after the failed connection was closed, since the next connect asks for the port
    // again. The hot-plug flag is still off here, which is the point: it must not keep the
    // simulator from connecting.
    mediator->port = vorncom::EcuPortDescription{vorncom::comms::port_type::kSimulator, String("Simulator"), 0};
    vorn::RefCountedGuardedPtr<vorncom::EcuDownloadCal> read(new vorncom::EcuDownloadCal(0));
    ASSERT_TRUE(mediator->runWithProgress(read, String("Reading calibration")));
    ASSERT_TRUE(runLoopUntil([&] { return mediator->transactions().empty(); }, 60s));
    EXPECT_EQ(read->result, 0u);
    EXPECT_EQ(mediator->commsStatus() & 0x13, 3u) << "online and identified";
}

namespace {

// The session's object models over a calibration read from the simulated
// ECU: two channels whose models keep their ranges on the engine's live
// list from the first active view to the last, and a value changed in the
// ECU reaches only the model (and the cell) it belongs to.
TEST_F(EcuMediatorEndToEnd, ObjectModelsFollowLiveParametersWhileTheirViewsAreActive) {
    // Added before the read because the connect takes over this definition; the calibration is
    // then built with the second channel in it. The cast restores the type that was passed in,
    // since append returns a more general pointer.
    auto* second = static_cast<vorncom::Parameter*>(mediator->definition->channels().append(
        new vorncom::Parameter(mediator->definition.get(), String("Second"), {fx::kRegion1 + 8, 2, 0})));
    vorn::RefCountedGuardedPtr<vorncom::EcuDownloadCal> read(new vorncom::EcuDownloadCal(0));
    ASSERT_TRUE(mediator->runWithProgress(read, String("Reading calibration")));
    ASSERT_TRUE(runLoopUntil([&] { return mediator->transactions().empty(); }, 60s));
    ASSERT_EQ(read->result, 0u);

    vorncom::Ecu* ecu = mediator->calibration();
    // Looked up by address in the definition the ECU really uses, so the test does not depend on
    // the channel's position in the list.
    vorncom::Parameter* first = nullptr;
    for (int i = 0; i < ecu->vyn()->channels().count(); ++i)
        if (ecu->vyn()->channel(i)->dataRef().address == fx::kMapValue) first = ecu->vyn()->channel(i);
    ASSERT_NE(first, nullptr);
    // A private session, so its models are separate from those of a main session over the same
    // ECU.
    Session session(ecu, &*mediator, Session::kPrivate);
    IMetaObjectModel* a = session.metaObjectModel(first);
    IMetaObjectModel* b = session.metaObjectModel(second);
    ASSERT_EQ(session.metaObjectModel(first), a) << "one model per object";

    // Views with empty reactions: the models need something to count as shown, and the test looks
    // at the registrations instead of at what a view does. Three of them cover one model with one
    // view and one with two.
    struct View : MetaObjectView {
        void setStateFlag(uint8_t) override {}
        void removeFromPage() override {}
    } viewA, viewB, viewB2;
    auto* comms = dynamic_cast<vorncom::CommsApi*>(ecu->comms());
    ASSERT_NE(comms, nullptr);
    vorncom::AddressIntervalSet& live = comms->listeners();
    a->addView(&viewA);
    b->addView(&viewB);
    b->addView(&viewB2);
    // Adding a view registers nothing. The range goes on the live list when a view becomes active.
    EXPECT_TRUE(live.isEmpty());
    a->setViewActive(&viewA, true);
    b->setViewActive(&viewB, true);
    b->setViewActive(&viewB2, true);
    // Three active views but two ranges: the second view of one model shares the range its first
    // view has registered.
    EXPECT_EQ(live.nodeCount(), 2);
    // Cells of regions are not shown while the ECU is online.
    EXPECT_EQ(a->text(vorn::ModelIndex(0, 0), vorn::DisplayRole), String());

    std::vector<std::vector<std::pair<int, int>>> heardA, heardB;
    // Makes a slot that stores each signal as its own list of row and column pairs, so both the
    // number of signals and the cells they name can be checked. It refers to the vector passed in,
    // which must outlive the connection.
    auto record = [](std::vector<std::vector<std::pair<int, int>>>& into) {
        return [&into](const vorn::ModelSelection& cells, const vorn::Model*) {
            std::vector<std::pair<int, int>> list;
            for (const vorn::ModelIndex& i : cells) list.emplace_back(i.row(), i.column());
            into.push_back(list);
        };
    };
    vorn::SignalConnection ca = a->dataChanged->connect(record(heardA));
    vorn::SignalConnection cb = b->dataChanged->connect(record(heardB));

    // Handed to the engine directly, past the models and the calibration. A change in a model can
    // then only come from the engine noticing the write on a live range.
    vorncom::CommsMessage write;
    write.type = vorncom::message_type::kWrite;
    write.dataRef = vorncom::EcuDataRef{fx::kMapValue, 2, 0};
    const uint8_t bytes[] = {0x5A, 0xA5};
    write.data.assign(bytes, 2);
    const uint64_t id = comms->engine()->queueMessage(write, -1, -1);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(runLoopUntil([&] { return !heardA.empty(); }, 20s));
    EXPECT_EQ(heardA.front(), (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_TRUE(heardB.empty()) << "the other channel did not change";
    // The calibration already holds the new bytes when the model announces the change, so a view
    // that reads on the signal gets the current value.
    EXPECT_EQ(calibrationBytes(fx::kMapValue, 2), (std::vector<uint8_t>{0x5A, 0xA5}));

    // The last active view ends the registration of its model only.
    b->setViewActive(&viewB, false);
    // Still 2, because the model's other view is active. The range goes with the last one, and the
    // other model's range is unaffected.
    EXPECT_EQ(live.nodeCount(), 2);
    b->setViewActive(&viewB2, false);
    EXPECT_EQ(live.nodeCount(), 1);
    a->setViewActive(&viewA, false);
    EXPECT_TRUE(live.isEmpty());
    // The views are locals declared after the session and are destroyed before it, so the models
    // must let go of their addresses first.
    a->removeView(&viewA);
    b->removeView(&viewB);
    b->removeView(&viewB2);
}

}  // namespace
