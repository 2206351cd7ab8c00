// The calibration transfers and the EE commit with scripted comms: a
// write's result survives its EE commit, a clear ends with its own code
// and asks for the reset, the EE wait polls until the status reads zero,
// and ECUs with block transfer are checked for a running engine first.

#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/Parameter.h"
#include "ecu/operations/EcuCalXfer.h"
#include "ecu/testsupport/operations/FakeEcu.h"
#include "ecu/session/Calibration.h"

#include <gtest/gtest.h>

namespace vorncom {
namespace {

using testing::FakeComms;
using testing::Observer;
using testing::ScriptedMediator;
using testing::WithFakeEe;

constexpr uint32_t kStatProgEe = 0x15;
constexpr EcuError kReadFailed = ecu_error::kReceive | 3;

class EcuCalXferTest : public ::testing::Test, protected testing::FakeSession {
protected:
    EcuCalXferTest() {
        comms->status = 0x03;
        definition = testing::makeDefinition("SIMFIXTR", "01.00");
        ecu.setVyn(definition.get());
    }
    void withStatusObject() {
        definition->channels().append(
            std::make_unique<Parameter>(definition.get(), vorn::String("Stat Prog EE"), EcuDataRef{kStatProgEe, 1, 0}));
        definition->finishLoad();
    }
    void answer(const std::string& kind, EcuError code) {
        const uint64_t id = comms->pending();
        ASSERT_NE(id, 0u) << "no request pending, wanted " << kind;
        ASSERT_EQ(comms->request(id).kind, kind);
        comms->complete(id, code);
    }
    void status(uint8_t value) {
        const uint64_t id = comms->pending();
        ASSERT_NE(id, 0u);
        ASSERT_EQ(comms->request(id).kind, "read");
        EXPECT_EQ(comms->request(id).message.dataRef.address, kStatProgEe);
        comms->reply(id, {value});
    }

    vorn::RefCountedGuardedPtr<Vyn> definition;
};

TEST_F(EcuCalXferTest, AWriteEndsWithItsOwnCodeWhateverTheEeCommitReports) {
    struct Case {
        const char* name;
        bool statusObject;
        EcuError write, program, statusRead;
    };
    for (const Case c : {Case{"commit fails", false, 0, kReadFailed, 0}, Case{"write fails", false, kReadFailed, 0, 0},
                         Case{"status read fails", true, 0, 0, kReadFailed}}) {
        SCOPED_TRACE(c.name);
        if (c.statusObject) withStatusObject();
        Observer o;
        const vorn::RefCountedGuardedPtr<ICalibration> cal(Calibration::create(definition.get()));
        vorn::RefCountedGuardedPtr<WithFakeEe<EcuUploadCal>> w(new WithFakeEe<EcuUploadCal>(cal));
        w->fake = comms;
        mediator.runImmediately(w.get(), o.signals);
        answer("writeCalibration", c.write);
        EXPECT_TRUE(o.said("Program EE...", 0));
        answer("programEe", c.program);
        if (c.statusObject) answer("read", c.statusRead);
        EXPECT_EQ(o.finished, std::vector<EcuError>{c.write});
        EXPECT_FALSE(o.mentions("EE commit")) << "the write reports its own result";
        EXPECT_EQ(ecu.calibrationSynchronised, c.write == 0);
        ecu.calibrationSynchronised = false;
    }
}

TEST_F(EcuCalXferTest, AClearEndsWithItsOwnFailureAndAsksForTheReset) {
    struct Case {
        EcuError clear, program;
        int resetKind;
        EcuError result;
    };
    for (const Case c :
         {Case{kReadFailed, 0, 9, kReadFailed}, Case{0, kReadFailed, 0, kReadFailed}, Case{0, 0, 9, 0}}) {
        SCOPED_TRACE(std::to_string(c.clear) + " " + std::to_string(c.program));
        mediator.calls.clear();
        Observer o;
        vorn::RefCountedGuardedPtr<WithFakeEe<EcuClearCal>> t(new WithFakeEe<EcuClearCal>(false, c.resetKind));
        t->fake = comms;
        mediator.runImmediately(t.get(), o.signals);
        answer("clearCalibration", c.clear);
        answer("programEe", c.program);
        EXPECT_EQ(o.finished, std::vector<EcuError>{c.result});
        EXPECT_EQ(mediator.count("requestEcuReset 9"), c.resetKind == 9 ? 1 : 0);
        EXPECT_EQ(o.mentions("Cleared calibration in "), c.clear == 0);
    }
}

// Commits and reports the commit's end itself.
class CommitOnly : public EcuTransaction {
public:
    CommitOnly() : EcuTransaction(vorn::String("commit")) {}
    bool onStart() override { return startEeCommit(); }
    FakeComms* fake = nullptr;

protected:
    uint64_t requestProgramEe() override { return fake->make("programEe"); }
};

TEST_F(EcuCalXferTest, TheEeWaitPollsTheStatusUntilItReadsZero) {
    withStatusObject();
    for (const std::vector<uint8_t>& statuses : {std::vector<uint8_t>{0}, std::vector<uint8_t>{3, 1, 0}}) {
        Observer o;
        vorn::RefCountedGuardedPtr<CommitOnly> t(new CommitOnly);
        t->fake = comms;
        mediator.runImmediately(t.get(), o.signals);
        answer("programEe", 0);
        EXPECT_TRUE(o.said("Waiting for ECU to commit data to non-volatile storage...", 0));
        for (uint8_t s : statuses) status(s);
        EXPECT_EQ(comms->pending(), 0u) << "no read after the status read zero";
        EXPECT_EQ(o.finished, std::vector<EcuError>{0});
        EXPECT_TRUE(o.said("EE commit completed.", 0));
    }
    Observer failed;
    vorn::RefCountedGuardedPtr<CommitOnly> t(new CommitOnly);
    t->fake = comms;
    mediator.runImmediately(t.get(), failed.signals);
    answer("programEe", 0);
    status(1);
    answer("read", kReadFailed);
    EXPECT_EQ(failed.finished, std::vector<EcuError>{kReadFailed});
    EXPECT_TRUE(failed.said("EE commit failed.", 3));
}

TEST_F(EcuCalXferTest, AVerifyWhileDisconnectedIsRefusedAndEndsOnce) {
    comms->status = 0;
    vorn::RefCountedGuardedPtr<EcuVerifyCal> v(new EcuVerifyCal);
    std::vector<EcuError> completed;
    v->completed.connect([&](EcuError code, EcuTransaction*) { completed.push_back(code); });
    EXPECT_FALSE(mediator.runImmediately(v.get(), observer.signals));
    EXPECT_TRUE(observer.said("Cannot verify when disconnected.", 3));
    EXPECT_EQ(observer.finished, std::vector<EcuError>{ecu_error::kOperationFailed});
    EXPECT_EQ(completed, std::vector<EcuError>{ecu_error::kOperationFailed});
    EXPECT_EQ(v->result, ecu_error::kOperationFailed);
    EXPECT_TRUE(comms->kinds().empty()) << "nothing is asked of the ECU";
    EXPECT_TRUE(mediator.running().empty());
    EXPECT_EQ(mediator.count("compareWithEcu"), 0);
}

TEST_F(EcuCalXferTest, BlockTransferEcusAreCheckedForARunningEngineOnce) {
    definition->ecuRegister(2)->setDataRef({0x17, 1, 0});
    comms->ecuIdentity.setHasCalBlockTransfer(true);
    vorn::RefCountedGuardedPtr<EcuDownloadCal> read(new EcuDownloadCal(0));
    mediator.runImmediately(read.get(), observer.signals);
    EXPECT_TRUE(observer.said("Checking not running flag...", 0));
    comms->reply(comms->pending(), {0x1F});
    EXPECT_TRUE(observer.said("System is not running.", 0));
    EXPECT_TRUE(read->blockTransferChecked);
    answer("readCalibration", ecu_error::kAborted);
    EXPECT_EQ(comms->kinds(), (std::vector<std::string>{"read", "readCalibration"}));
    EXPECT_EQ(observer.finished, std::vector<EcuError>{ecu_error::kAborted});
    EXPECT_EQ(ecu.calibration().get(), nullptr) << "a failed read installs nothing";
}

}  // namespace
}  // namespace vorncom
