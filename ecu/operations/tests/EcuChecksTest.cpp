// Element-by-element reads and checks with scripted comms: region
// checksums with regions left out, array reads and clears in address
// order, the synchronisation's checksum and data steps, and the running
// bit of STAT1.

#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/Region.h"
#include "ecu/operations/EcuChecks.h"
#include "ecu/testsupport/operations/FakeEcu.h"
#include "ecu/session/Calibration.h"

#include <gtest/gtest.h>

namespace vorncom {
namespace {

using testing::FakeComms;
using testing::Observer;
using testing::ScriptedMediator;

constexpr EcuError kReadFailed = ecu_error::kReceive | 3;

class EcuChecksTest : public ::testing::Test, protected testing::FakeSession {
protected:
    EcuChecksTest() {
        comms->status = 0x03;
        definition = testing::makeDefinition("SIMFIXTR", "01.00");
    }
    // Regions of 16 bytes at 0x1000, 0x2000, ...; the layout of each.
    void regions(const std::vector<int>& layouts) {
        for (std::size_t i = 0; i < layouts.size(); ++i) {
            auto r = std::make_unique<Region>(definition.get(), 16, EcuDataRef{uint32_t(0x1000 * (i + 1)), 1, 0},
                                              EcuDataRef{kNoEcuAddress, 1, 0}, vorn::String("R"), 0);
            r->setLayout(layouts[i]);
            definition->regions().append(std::move(r));
        }
        definition->finishLoad();
    }
    void start(EcuTransaction* t) {
        ecu.setVyn(definition.get());
        mediator.runImmediately(t, observer.signals);
    }
    std::vector<uint32_t> readAddresses() const {
        std::vector<uint32_t> out;
        for (uint64_t id : comms->order)
            if (comms->request(id).kind == "read" || comms->request(id).kind == "write")
                out.push_back(comms->request(id).message.dataRef.address);
        return out;
    }

    vorn::RefCountedGuardedPtr<Vyn> definition;
};

TEST_F(EcuChecksTest, ChecksumsOfRegionsWithoutOneAreZero) {
    regions({0, 3, 0, Region::kLayoutDiscontinuous});
    auto cal = Calibration::create(definition.get());
    ecu.setCalibration(cal.get());
    vorn::RefCountedGuardedPtr<EcuReadChecksums> t(new EcuReadChecksums);
    start(t.get());
    comms->reply(comms->pending(), {0xAB});
    comms->reply(comms->pending(), {0xCD});
    EXPECT_EQ(readAddresses(), (std::vector<uint32_t>{0x100F, 0x300F}));
    ASSERT_EQ(t->values.size(), 4u);
    EXPECT_EQ(t->values[0].payload(), 0xABu);
    EXPECT_EQ(t->values[1].payload(), 0u);
    EXPECT_EQ(t->values[2].payload(), 0xCDu);
    EXPECT_EQ(t->values[3].payload(), 0u);
    EXPECT_EQ(observer.finished, std::vector<EcuError>{0});
    EXPECT_TRUE(observer.said("Reading checksums...", 0));
    EXPECT_TRUE(observer.said("Read checksums.", 0));
    uint8_t stored = 0;
    cal->peek(EcuDataRef{0x300F, 1, 0}, &stored, nullptr);
    EXPECT_EQ(stored, 0xCD) << "stored into the session's calibration";

    Observer none;
    auto empty = testing::makeDefinition("EMPTY", "01.00");
    ecu.setVyn(empty.get());
    vorn::RefCountedGuardedPtr<EcuReadChecksums> nothing(new EcuReadChecksums);
    mediator.runImmediately(nothing.get(), none.signals);
    EXPECT_EQ(none.finished, std::vector<EcuError>{0});
    EXPECT_FALSE(none.mentions("Reading checksums..."));
    EXPECT_TRUE(none.said("Read checksums.", 0));
    EXPECT_TRUE(nothing->values.empty());
}

TEST_F(EcuChecksTest, ArraysAreReadAndClearedElementByElement) {
    vorn::RefCountedGuardedPtr<EcuReadArray> read(
        new EcuReadArray(vorn::String("Reading"), EcuDataRef{0x1000, 4, 0}, 3));
    start(read.get());
    for (uint8_t i = 0; i < 3; ++i) comms->reply(comms->pending(), {i, i, i, i});
    EXPECT_EQ(readAddresses(), (std::vector<uint32_t>{0x1000, 0x1004, 0x1008}));
    EXPECT_EQ(read->data.size(), 12u);
    EXPECT_EQ(read->data[8], 2);
    EXPECT_EQ(observer.finished, std::vector<EcuError>{0});

    Observer failed;
    vorn::RefCountedGuardedPtr<EcuReadArray> broken(new EcuReadArray(vorn::String("R"), EcuDataRef{0x2000, 2, 0}, 2));
    mediator.runImmediately(broken.get(), failed.signals);
    comms->complete(comms->pending(), kReadFailed);
    EXPECT_EQ(failed.finished, std::vector<EcuError>{kReadFailed});

    Observer cleared;
    comms->order.clear();
    vorn::RefCountedGuardedPtr<EcuClearArray> clear(new EcuClearArray(vorn::String("C"), EcuDataRef{0x3000, 2, 0}, 2));
    mediator.runImmediately(clear.get(), cleared.signals);
    comms->reply(comms->pending(), {});
    const uint64_t second = comms->pending();
    EXPECT_EQ(comms->request(second).message.data.size(), 2u);
    EXPECT_EQ(comms->request(second).message.data.data()[0], 0);
    comms->reply(second, {});
    EXPECT_EQ(readAddresses(), (std::vector<uint32_t>{0x3000, 0x3002}));
    EXPECT_EQ(cleared.finished, std::vector<EcuError>{0});

    Observer zero;
    comms->order.clear();
    vorn::RefCountedGuardedPtr<EcuClearArray> none(new EcuClearArray(vorn::String("C"), EcuDataRef{0x3000, 2, 0}, 0));
    mediator.runImmediately(none.get(), zero.signals);
    EXPECT_EQ(zero.finished, std::vector<EcuError>{0});
    EXPECT_TRUE(comms->order.empty());
}

TEST_F(EcuChecksTest, SynchronisingReadsChecksumsThenTheCalibration) {
    regions({0, 3});
    vorn::RefCountedGuardedPtr<EcuSynchronizeCal> t(new EcuSynchronizeCal(0));
    start(t.get());
    comms->reply(comms->pending(), {0x7F});
    EXPECT_EQ(t->regionChecksums, (std::vector<int32_t>{0x7F, 0}));
    EXPECT_TRUE(observer.said("Reading Calibration...", 0));
    comms->complete(comms->pending(), 0);
    EXPECT_EQ(comms->kinds(), (std::vector<std::string>{"read", "readCalibration"}));
    EXPECT_EQ(observer.finished, std::vector<EcuError>{0});
    EXPECT_EQ(mediator.synchronised, std::vector<EcuError>{0});
    EXPECT_NE(ecu.calibration().get(), nullptr);
    EXPECT_TRUE(ecu.calibrationSynchronised);
}

TEST_F(EcuChecksTest, AFailedChecksumReadFallsBackToTheWholeCalibration) {
    regions({0});
    vorn::RefCountedGuardedPtr<EcuSynchronizeCal> t(new EcuSynchronizeCal(0));
    start(t.get());
    comms->complete(comms->pending(), kReadFailed);
    EXPECT_TRUE(observer.said("Reading checksums failed.", 3));
    EXPECT_EQ(comms->request(comms->pending()).kind, "readCalibration");
    comms->complete(comms->pending(), 0);
    EXPECT_EQ(observer.finished, std::vector<EcuError>{0});
}

TEST_F(EcuChecksTest, ModeFourOrAContinuedSecuredSessionReadsTheUnsecureData) {
    for (const bool viaMode : {true, false}) {
        Observer o;
        ecu.continueSecured = !viaMode;
        vorn::RefCountedGuardedPtr<EcuSynchronizeCal> t(new EcuSynchronizeCal(viaMode ? 4 : 0));
        ecu.setVyn(definition.get());
        mediator.runImmediately(t.get(), o.signals);
        EXPECT_TRUE(o.said("Reading Unsecure Data", 0));
        comms->complete(comms->pending(), viaMode ? 0 : kReadFailed);
        EXPECT_EQ(o.finished, std::vector<EcuError>{viaMode ? 0 : kReadFailed});
        EXPECT_TRUE(viaMode ? o.said("Read unsecure data", 0) : o.said("Failed to read unsecure data", 3));
    }
}

TEST_F(EcuChecksTest, TheRunningBitOfStat1) {
    struct Case {
        uint8_t value;
        int stops;  // the user's answers "try again"
        bool automation;
        EcuError result;
        int asked;
    };
    definition->ecuRegister(2)->setDataRef({0x17, 1, 0});
    ecu.setVyn(definition.get());
    for (const Case c : {Case{0x21, 0, false, kNotRunningFlagSet, 1}, Case{0x1F, 0, false, 0, 0},
                         Case{0x20, 1, false, 0, 1}, Case{0x21, 1, true, kNotRunningFlagSet, 0}}) {
        SCOPED_TRACE(int(c.value));
        Observer o;
        mediator.calls.clear();
        mediator.engineStopAnswers = c.stops;
        vorn::RefCountedGuardedPtr<EcuCheckNotRunning> t(new EcuCheckNotRunning);
        t->automation = c.automation;
        mediator.runImmediately(t.get(), o.signals);
        comms->reply(comms->pending(), {c.value});
        if (c.result == 0 && c.stops) comms->reply(comms->pending(), {0x00});
        EXPECT_EQ(o.finished, std::vector<EcuError>{c.result});
        EXPECT_EQ(o.said("System is running.", 3), (c.value & 0x20) != 0);
        EXPECT_EQ(mediator.count("requestEngineStop"), c.asked);
    }
    // Without STAT1 there is nothing to check.
    Observer none;
    definition->ecuRegister(2)->setDataRef({kNoEcuAddress, 1, 0});
    vorn::RefCountedGuardedPtr<EcuCheckNotRunning> t(new EcuCheckNotRunning);
    ecu.setVyn(definition.get());
    mediator.runImmediately(t.get(), none.signals);
    EXPECT_EQ(none.finished, std::vector<EcuError>{0});
    EXPECT_FALSE(none.mentions("Checking"));
}

}  // namespace
}  // namespace vorncom
