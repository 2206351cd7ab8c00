// The transaction framework with scripted comms and mediator: chains of a
// transaction run first and the one waiting on it, their single finished
// report, failures that release the waiting one, abort through the chain,
// the connection-closing flag, refused starts and exceptions.

#include "ecu/testsupport/operations/FakeEcu.h"
#include "framework/core/Exception.h"

#include <gtest/gtest.h>

namespace vorncom {
namespace {

using testing::FakeComms;
using testing::FakeRequest;
using testing::Observer;
using testing::ScriptedMediator;

// Reads one byte; with a prerequisite it runs that first.
class StepTxn : public EcuTransaction {
public:
    explicit StepTxn(const char* name) : EcuTransaction(vorn::String(name)) {}
    bool onStart() override {
        ++starts;
        if (prerequisite && !prerequisiteDone) {
            prerequisiteDone = true;
            // Held from now on by the chain alone.
            vorn::RefCountedGuardedPtr<EcuTransaction> sub = std::move(prerequisite);
            return runSubTransaction(sub);
        }
        if (throwText) throw vorn::Exception(vorn::String(throwText));
        postMessage(title + vorn::String(" running"), MsgInformation);
        resetRequestSignals();
        requestSignals.finished->connect([this](EcuError code, int) { finish(code); }, this);
        return queueRead(EcuDataRef{0x10, 1, 0}, -1) != 0;
    }
    int starts = 0;
    vorn::RefCountedGuardedPtr<EcuTransaction> prerequisite;
    bool prerequisiteDone = false;
    const char* throwText = nullptr;
};

class EcuTransactionTest : public ::testing::Test, protected testing::FakeSession {
protected:
    EcuTransactionTest() {
        comms->status = 0x03;
    }
};

TEST_F(EcuTransactionTest, AChainReportsOneFinishedEventFromItsLastTransaction) {
    vorn::RefCountedGuardedPtr<StepTxn> first(new StepTxn("first"));
    vorn::RefCountedGuardedPtr<StepTxn> second(new StepTxn("second"));
    second->prerequisite = first;
    ASSERT_TRUE(mediator.runImmediately(second.get(), observer.signals));
    // The waiting transaction is held by the first one, not by the list.
    ASSERT_EQ(mediator.running().size(), 1u);
    EXPECT_EQ(mediator.running()[0].get(), first.get());
    EXPECT_EQ(first->next.get(), second.get());
    EXPECT_EQ(second->parent.get(), first.get());

    comms->complete(comms->pending(), 0);
    EXPECT_TRUE(observer.said("first running", 0));
    EXPECT_TRUE(observer.finished.empty()) << "the first transaction reports no end of its own";
    EXPECT_EQ(second->starts, 2);
    EXPECT_TRUE(second->parent.isNull());
    EXPECT_TRUE(observer.said("second running", 0));

    comms->complete(comms->pending(), 0);
    EXPECT_EQ(observer.finished, std::vector<EcuError>{0});
    EXPECT_EQ(observer.ids, std::vector<int>{7});
    EXPECT_TRUE(observer.errors.empty());
    EXPECT_EQ(mediator.completes, (std::vector<EcuError>{0, 0}));
    EXPECT_TRUE(mediator.running().empty());
}

TEST_F(EcuTransactionTest, AFailedFirstTransactionReleasesTheOneWaitingOnIt) {
    vorn::GuardedPtr<StepTxn> watch;
    vorn::RefCountedGuardedPtr<StepTxn> first(new StepTxn("first"));
    first->closeConnectionOnFailure = true;
    {
        vorn::RefCountedGuardedPtr<StepTxn> second(new StepTxn("second"));
        watch = second.get();
        second->prerequisite = first;
        mediator.runImmediately(second.get(), observer.signals);
        // The flag of the first transaction reaches the one it runs for.
        EXPECT_TRUE(second->closeConnectionOnFailure);
    }
    ASSERT_TRUE(watch);
    comms->complete(comms->pending(), 2);
    EXPECT_EQ(observer.errors, std::vector<EcuError>{2});
    EXPECT_EQ(observer.finished, std::vector<EcuError>{2});
    EXPECT_EQ(watch->starts, 1) << "the waiting transaction never runs again";
    EXPECT_EQ(mediator.closes, 1);
    first.reset();
    EXPECT_TRUE(watch.isNull()) << "released with the first transaction";
}

TEST_F(EcuTransactionTest, AnExceptionEndsTheChainAndFinishesTheWaitingOneToo) {
    vorn::RefCountedGuardedPtr<StepTxn> first(new StepTxn("first"));
    vorn::RefCountedGuardedPtr<StepTxn> second(new StepTxn("second"));
    second->prerequisite = first;
    first->throwText = "broken";
    EXPECT_FALSE(mediator.runImmediately(second.get(), observer.signals));
    EXPECT_TRUE(observer.said("broken", 3));
    EXPECT_EQ(first->result, ecu_error::kException);
    EXPECT_EQ(second->result, ecu_error::kException);
    // 14 from the failed first one, 17 from the refused start.
    EXPECT_EQ(observer.finished, (std::vector<EcuError>{ecu_error::kException, ecu_error::kOperationFailed}));
}

TEST_F(EcuTransactionTest, AbortReachesTheFirstTransactionOfTheChain) {
    vorn::RefCountedGuardedPtr<StepTxn> first(new StepTxn("first"));
    vorn::RefCountedGuardedPtr<StepTxn> second(new StepTxn("second"));
    second->prerequisite = first;
    vorn::RefCountedGuardedPtr<EcuTxnControl> control(new EcuTxnControl);
    second->setControl(control);
    mediator.runImmediately(second.get(), observer.signals);
    EXPECT_EQ(first->control.get(), control.get()) << "the chain shares one control";
    const uint64_t pending = comms->pending();

    control->abortAll();
    EXPECT_EQ(comms->cancelled, std::vector<uint64_t>{pending});
    EXPECT_TRUE(first->abortRequested);
    EXPECT_TRUE(second->abortRequested);
    EXPECT_EQ(observer.finished, std::vector<EcuError>{ecu_error::kAborted});
    EXPECT_EQ(second->starts, 1);

    // Through the waiting transaction itself, too.
    Observer other;
    vorn::RefCountedGuardedPtr<StepTxn> a(new StepTxn("a"));
    vorn::RefCountedGuardedPtr<StepTxn> b(new StepTxn("b"));
    b->prerequisite = a;
    mediator.runImmediately(b.get(), other.signals);
    EXPECT_TRUE(b->abort());
    EXPECT_EQ(other.finished, std::vector<EcuError>{ecu_error::kAborted});
}

TEST_F(EcuTransactionTest, AStartAfterAnAbortIsRefused) {
    vorn::RefCountedGuardedPtr<StepTxn> t(new StepTxn("t"));
    std::vector<EcuError> completed;
    t->completed.connect([&](EcuError code, EcuTransaction*) { completed.push_back(code); });
    EXPECT_TRUE(t->abort());
    EXPECT_FALSE(mediator.runImmediately(t.get(), observer.signals));
    EXPECT_EQ(t->starts, 0);
    EXPECT_EQ(completed, std::vector<EcuError>{ecu_error::kAborted});
    EXPECT_EQ(observer.finished, std::vector<EcuError>{ecu_error::kOperationFailed});
}

TEST_F(EcuTransactionTest, TheConnectionClosingFlagPropagatesBothWays) {
    struct Case {
        bool outer, inner, expected;
    };
    for (const Case c : {Case{true, false, true}, Case{false, true, true}, Case{false, false, false}}) {
        vorn::RefCountedGuardedPtr<StepTxn> first(new StepTxn("first"));
        vorn::RefCountedGuardedPtr<StepTxn> second(new StepTxn("second"));
        first->closeConnectionOnFailure = c.inner;
        second->closeConnectionOnFailure = c.outer;
        second->prerequisite = first;
        Observer o;
        mediator.runImmediately(second.get(), o.signals);
        EXPECT_EQ(first->closeConnectionOnFailure, c.expected) << c.outer << c.inner;
        EXPECT_EQ(second->closeConnectionOnFailure, c.expected) << c.outer << c.inner;
        comms->complete(comms->pending(), 0);
        comms->complete(comms->pending(), 0);
    }
}

TEST_F(EcuTransactionTest, RequestReportsReachTheObserverUnderItsOwnId) {
    vorn::RefCountedGuardedPtr<StepTxn> t(new StepTxn("t"));
    std::vector<std::string> posted;
    t->messagePosted.connect(
        [&](EcuTransaction*, const vorn::String& text, CommsMsgLevel) { posted.push_back(vorn::toUtf8(text)); });
    mediator.runImmediately(t.get(), observer.signals);
    const FakeRequest& r = comms->request(comms->pending());
    ASSERT_TRUE(r.attached);
    (*r.signals.progress)(0.5, r.signals.observerId);
    (*r.signals.message)(vorn::String("from the request"), MsgInformation, r.signals.observerId);
    EXPECT_EQ(observer.progress, std::vector<double>{0.5});
    EXPECT_EQ(t->lastProgress, 0.5);
    EXPECT_TRUE(observer.said("from the request", 0));
    EXPECT_EQ(posted, std::vector<std::string>{"from the request"});
    // Texts the transaction posts itself go to the mediator's log and
    // status, those of level 1 only to the status.
    t->postMessage(vorn::String("quiet"), MsgStatus);
    EXPECT_EQ(mediator.logged, std::vector<std::string>{"t running"});
    comms->complete(comms->pending(), 0);
    EXPECT_EQ(observer.finished, std::vector<EcuError>{0});
}

}  // namespace
}  // namespace vorncom
