// The ECU session's comms operations: what it asks of the comms it holds
// (a recording stand-in for the facade of the comms layer), what it refuses
// without a definition or an object, and what a session without comms does.

#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/Parameter.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "ecu/testsupport/SessionFixture.h"
#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorncom::test {
namespace {

// Writes down every call, in order; requests get ids 1, 2, ...
class RecordingComms : public IEcuComms {
public:
    struct Queued {
        uint16_t type;
        EcuDataRef ref;
        std::vector<uint8_t> data;
        int32_t retries;
        int32_t chunkLimit;
    };

    EcuError open(void* transaction, IEcuMediator* mediator, const EcuPortDescription& port) override {
        calls.push_back("open " + std::to_string(port.kind) + " " + vorn::toStdString(port.name) + " " +
                        std::to_string(port.serialNumber));
        lastTransaction = transaction;
        lastMediator = mediator;
        return openResult;
    }
    void disconnect(bool wait) override { calls.push_back(wait ? "disconnect wait" : "disconnect"); }
    uint32_t statusWord() const override { return 0x03; }
    EcuCommsSignals* attachSignals(uint64_t id, const EcuCommsSignals& signals) override {
        calls.push_back("attach " + std::to_string(id));
        attached = &signals;
        return nullptr;
    }
    uint64_t queueMessage(const CommsMessage& message, int32_t maxRetries, int32_t chunkLimit) override {
        queued.push_back({message.type, message.dataRef,
                          std::vector<uint8_t>(message.data.data(), message.data.data() + message.data.size()),
                          maxRetries, chunkLimit});
        return queued.size();
    }
    void cancelRequest(uint64_t id) override { calls.push_back("cancel " + std::to_string(id)); }

    // Identification, security and block transfers: the call and its
    // arguments; ids 101, 102, ...
    const EcuIdentity& identity() const override { return learned; }
    uint64_t identify() override { return record("identify"); }
    uint64_t readSecurityStatus() override { return record("readSecurityStatus"); }
    uint64_t sendPassword(const std::string& password) override { return record("sendPassword " + password); }
    uint64_t clearPassword() override { return record("clearPassword"); }
    uint64_t destroySecureCalibration() override { return record("destroySecureCalibration"); }
    uint64_t programFirmwareFin(const vorn::String& path, bool) override { return record("programFirmwareFin", path); }
    uint64_t programFirmwareBin(const vorn::String& path) override { return record("programFirmwareBin", path); }
    uint64_t downloadInternalLog(const vorn::String& path, bool option) override {
        return record(option ? "downloadInternalLog resume" : "downloadInternalLog", path);
    }
    uint64_t eraseLog() override { return record("eraseLog"); }
    uint64_t downloadBootloaderFin(const vorn::String& path) override { return record("bootloader", path); }
    uint64_t downloadApplicationFin(const vorn::String& path) override { return record("application", path); }
    uint64_t downloadCoProcessorBootloader(const vorn::String& path) override { return record("coBootloader", path); }
    uint64_t downloadCoProcessorApplication(const vorn::String& path) override {
        return record("coApplication", path);
    }
    uint64_t uploadEngineHistoryLog(const vorn::String& path) override { return record("uploadHistory", path); }
    uint64_t downloadEngineHistoryLog(const vorn::String& path) override { return record("downloadHistory", path); }
    uint64_t writeEcuFile(int fileType, const vorn::String& path) override {
        return record("writeEcuFile " + std::to_string(fileType), path);
    }
    uint64_t readCalibration(ICalibration* c) override { return recordCal("readCalibration", c); }
    uint64_t writeCalibration(ICalibration* c, bool afterClear) override {
        return recordCal(afterClear ? "writeCalibration afterClear" : "writeCalibration", c);
    }
    uint64_t clearCalibration(ICalibration* c) override { return recordCal("clearCalibration", c); }
    uint64_t downloadUnsecureData(ICalibration* c) override { return recordCal("downloadUnsecureData", c); }
    uint64_t recordCal(const std::string& what, ICalibration* c) {
        lastCalibration = c;
        return record(what);
    }
    ICalibration* lastCalibration = nullptr;
    uint64_t readEcuFile(int fileType, const vorn::String& path) override {
        return record("readEcuFile " + std::to_string(fileType), path);
    }
    uint64_t readEcuFileRange(int fileType, const vorn::String& path, uint64_t offset, uint64_t length) override {
        return record("readEcuFileRange " + std::to_string(fileType) + " " + std::to_string(offset) + " " +
                          std::to_string(length),
                      path);
    }
    uint64_t controlCommand(int fileType) override { return record("controlCommand " + std::to_string(fileType)); }
    uint64_t connectForRecovery(IEcuMediator* mediator, const EcuPortDescription& port, const vorn::String& path,
                                bool) override {
        lastMediator = mediator;
        return record("connectForRecovery " + std::to_string(port.kind) + " " + vorn::toStdString(port.name), path);
    }

    uint64_t record(const std::string& call, const vorn::String& path = vorn::String()) {
        calls.push_back(path.empty() ? call : call + " " + vorn::toStdString(path));
        return 100 + calls.size();
    }

    EcuIdentity learned;
    std::vector<std::string> calls;
    std::vector<Queued> queued;
    EcuError openResult = 0;
    void* lastTransaction = nullptr;
    IEcuMediator* lastMediator = nullptr;
    const EcuCommsSignals* attached = nullptr;
};

bool sameRef(const EcuDataRef& a, const EcuDataRef& b) {
    return a.address == b.address && a.size == b.size && a.extension == b.extension;
}

// A definition with the objects the session's requests name.
vorn::RefCountedGuardedPtr<Vyn> commsDefinition(bool withObjects) {
    vorn::RefCountedGuardedPtr<Vyn> vyn(new Vyn);
    if (withObjects) {
        vyn->channels().append(std::make_unique<Parameter>(vyn.get(), vorn::String(L"SecStat"), EcuDataRef{0x20, 2, 1}));
        vyn->channels().append(
            std::make_unique<Parameter>(vyn.get(), vorn::String(L"isp enable code"), EcuDataRef{0x21, 1, 0}));
        vyn->ecuRegister(2)->setDataRef({0x30, 2, 0});
    }
    vyn->finishLoad();
    return vyn;
}

TEST(EcuComms, RequestsGoThroughTheCommsItHolds) {
    auto owned = std::make_unique<RecordingComms>();
    RecordingComms& comms = *owned;
    Ecu ecu(std::move(owned));
    EXPECT_EQ(ecu.comms(), &comms);

    // Without a definition only the raw read goes out.
    EXPECT_EQ(ecu.readStat1(), 0u);
    EXPECT_EQ(ecu.secure(), 0u);
    EXPECT_EQ(ecu.writeIspEnable(0xA5), 0u);
    EXPECT_EQ(ecu.writeObjectValue(EcuDataRef{0x1000, 1, 0}, EcuRaw(7, 1)), 0u);
    EXPECT_TRUE(comms.queued.empty());
    EXPECT_EQ(ecu.readRaw(EcuDataRef{0x1F00, 21, 0}, 8), 1u);

    auto definition = commsDefinition(true);
    ecu.setVyn(definition.get());
    EXPECT_EQ(ecu.readStat1(), 2u);
    EXPECT_EQ(ecu.secure(), 3u);  // the object's name is found in any case
    EXPECT_EQ(ecu.writeIspEnable(0xA5), 4u);
    ASSERT_EQ(comms.queued.size(), 4u);
    struct Expected {
        uint16_t type;
        EcuDataRef ref;
        std::vector<uint8_t> data;
        int32_t retries, chunkLimit;
    } expected[] = {
        {2, {0x1F00, 21, 0}, {}, 16, 8},     // readRaw: 16 retries, the caller's limit
        {2, {0x30, 2, 0}, {}, -1, -1},       // STAT1: the engine's defaults
        {3, {0x20, 1, 1}, {0x80}, -1, 16},   // secure: one byte of the object
        {3, {0x21, 1, 0}, {0xA5}, -1, 16},   // ISP enable
    };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto& q = comms.queued[i];
        EXPECT_EQ(q.type, expected[i].type);
        EXPECT_TRUE(sameRef(q.ref, expected[i].ref));
        EXPECT_EQ(q.data, expected[i].data);
        EXPECT_EQ(q.retries, expected[i].retries);
        EXPECT_EQ(q.chunkLimit, expected[i].chunkLimit);
    }

    // A definition without the objects, or a register without an address,
    // makes no request.
    auto bare = commsDefinition(false);
    ecu.setVyn(bare.get());
    EXPECT_EQ(ecu.readStat1(), 0u);
    EXPECT_EQ(ecu.secure(), 0u);
    EXPECT_EQ(ecu.writeIspEnable(1), 0u);
    EXPECT_EQ(comms.queued.size(), 4u);

    // Signals and cancels reach the comms with the request's id.
    const int token = 0;  // the record is only handed on, never read here
    const auto& signals = *reinterpret_cast<const EcuCommsSignals*>(&token);
    EXPECT_EQ(ecu.attachSignals(3, signals), nullptr);
    EXPECT_EQ(comms.attached, &signals);
    ecu.cancelRequest(4);
    EXPECT_EQ(comms.calls, (std::vector<std::string>{"attach 3", "cancel 4"}));
}

TEST(EcuComms, WholeCalibrationRequestsCheckTheCalibrationFirst) {
    auto owned = std::make_unique<RecordingComms>();
    RecordingComms& comms = *owned;
    Ecu ecu(std::move(owned));
    auto definition = commsDefinition(true);
    auto other = commsDefinition(true);
    EcuIdentity a, b;
    a.setName(vorn::String(L"ECU-A"));
    b.setName(vorn::String(L"ECU-B"));
    setDefinitionIdentity(definition.get(), a);
    setDefinitionIdentity(other.get(), b);
    auto mine = Calibration::create(definition.get());
    auto foreign = Calibration::create(other.get());

    // Without a definition nothing goes out; nor into the session itself.
    EXPECT_EQ(ecu.readCalibration(mine.get()), 0u);
    EXPECT_EQ(ecu.clearCalibration(), 0u);
    EXPECT_EQ(ecu.readUnsecureData(), 0u);
    ecu.setVyn(definition.get());
    EXPECT_EQ(ecu.readCalibration(&ecu), 0u);
    EXPECT_EQ(ecu.readCalibration(nullptr), 0u);
    EXPECT_TRUE(comms.calls.empty());

    EXPECT_NE(ecu.readCalibration(mine.get()), 0u);
    EXPECT_EQ(comms.lastCalibration, mine.get());
    EXPECT_EQ(ecu.calibration().get(), nullptr);  // a read installs nothing itself

    // A calibration of another ECU type is refused and not installed.
    try {
        ecu.writeCalibration(foreign.get(), false);
        ADD_FAILURE() << "no exception";
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(vorn::toStdString(e.message()), "Calibration is not for the same type of ECU as the connected ECU");
    }
    EXPECT_EQ(ecu.calibration().get(), nullptr);

    EXPECT_NE(ecu.writeCalibration(mine.get(), true), 0u);
    EXPECT_EQ(ecu.calibration().get(), mine.get());
    EXPECT_NE(ecu.clearCalibration(), 0u);
    ASSERT_NE(comms.lastCalibration, nullptr);
    EXPECT_NE(comms.lastCalibration, mine.get());  // a blank one, not the user's
    EXPECT_NE(ecu.readUnsecureData(), 0u);
    EXPECT_EQ(comms.lastCalibration, mine.get());  // into the installed one
    EXPECT_EQ(comms.calls, (std::vector<std::string>{"readCalibration", "writeCalibration afterClear",
                                                     "clearCalibration", "downloadUnsecureData"}));

    // Without a calibration the unsecure read makes and installs one.
    ecu.setCalibration(nullptr);
    EXPECT_NE(ecu.readUnsecureData(), 0u);
    ASSERT_NE(ecu.calibration().get(), nullptr);
    EXPECT_EQ(comms.lastCalibration, ecu.calibration().get());
}

TEST(EcuComms, OpenStoresThePortAndEmptiesTheSerialNumber) {
    auto owned = std::make_unique<RecordingComms>();
    RecordingComms& comms = *owned;
    Ecu ecu(std::move(owned));
    EXPECT_EQ(ecu.portDescription().kind, -1);
    ecu.setSerialNumber({1, 2, 3});
    comms.openResult = 0x2000;
    int transaction = 0;
    auto* mediator = reinterpret_cast<IEcuMediator*>(&transaction);  // handed on, never called here
    EXPECT_EQ(ecu.open(&transaction, mediator, EcuPortDescription{4, vorn::String(L"FT1234"), 77}), 0x2000u);
    EXPECT_EQ(comms.calls, std::vector<std::string>{"open 4 FT1234 77"});
    EXPECT_EQ(comms.lastTransaction, &transaction);
    EXPECT_EQ(comms.lastMediator, mediator);
    EXPECT_TRUE(ecu.serialNumber().empty());
    EXPECT_EQ(ecu.portDescription().kind, 4);
    EXPECT_EQ(ecu.portDescription().name, vorn::String(L"FT1234"));
    EXPECT_EQ(ecu.portDescription().serialNumber, 77u);
}

TEST(EcuComms, AnObjectValueIsStoredInTheCalibrationAndWrittenToTheEcu) {
    Definition def;
    auto owned = std::make_unique<RecordingComms>();
    RecordingComms& comms = *owned;
    Ecu ecu(std::move(owned));
    ecu.setVyn(def.get());
    EXPECT_EQ(ecu.writeObjectValue(EcuDataRef{0x1004, 2, 0}, EcuRaw(0x1234, 2)), 0u) << "no calibration";
    auto calibration = ecu.newCalibration();
    EXPECT_EQ(ecu.writeObjectValue(EcuDataRef{0x1004, 2, 0}, EcuRaw(0x1234, 2)), 1u);
    uint8_t stored[2] = {};
    ASSERT_TRUE(ecu.peek(EcuDataRef{0x1004, 2, 0}, stored, nullptr));
    ASSERT_EQ(comms.queued.size(), 1u);
    EXPECT_EQ(comms.queued[0].type, 3);
    EXPECT_TRUE(sameRef(comms.queued[0].ref, EcuDataRef{0x1004, 2, 0}));
    EXPECT_EQ(comms.queued[0].data, std::vector<uint8_t>(stored, stored + 2)) << "the calibration's bytes go out";
    EXPECT_EQ(comms.queued[0].chunkLimit, -1);
}

TEST(EcuComms, FileErasesAndRecoveryGoThroughTheComms) {
    auto owned = std::make_unique<RecordingComms>();
    RecordingComms& comms = *owned;
    Ecu ecu(std::move(owned));
    EXPECT_EQ(ecu.eraseEcuFile(11), 101u);
    ecu.setSerialNumber({9, 9});
    int token = 0;
    auto* mediator = reinterpret_cast<IEcuMediator*>(&token);  // handed on, never called here
    const EcuPortDescription port{0, vorn::String(L"/dev/ttyS3"), 0};
    EXPECT_EQ(ecu.recover(vorn::String(L"/fw/app.fin"), mediator, port, EcuIdentity()), 102u);
    EXPECT_EQ(comms.calls,
              (std::vector<std::string>{"controlCommand 11", "connectForRecovery 0 /dev/ttyS3 /fw/app.fin"}));
    EXPECT_EQ(comms.lastMediator, mediator);
    EXPECT_TRUE(ecu.serialNumber().empty());
    EXPECT_EQ(ecu.portDescription().name, vorn::String(L"/dev/ttyS3"));
}

TEST(EcuComms, ASessionWithoutCommsRefusesToReachTheEcu) {
    Ecu ecu;
    EXPECT_EQ(ecu.comms(), nullptr);
    const int token = 0;
    const auto& signals = *reinterpret_cast<const EcuCommsSignals*>(&token);
    for (const std::function<void()>& call : std::vector<std::function<void()>>{
             [&] { ecu.open(nullptr, nullptr, EcuPortDescription{3, vorn::String(L"Simulator"), 0}); },
             [&] { ecu.readRaw(EcuDataRef{0x1F00, 1, 0}, -1); },
             [&] { ecu.attachSignals(1, signals); },
             [&] { ecu.eraseEcuFile(3); },
             [&] {
                 ecu.recover(vorn::String(L"x.fin"), nullptr, EcuPortDescription{3, vorn::String(L"Simulator"), 0},
                             EcuIdentity());
             },
         }) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const vorn::InternalException& e) {
            EXPECT_EQ(e.message(), vorn::String(L"Comms protocol layer not created"));
        }
    }
    ecu.cancelRequest(1);  // quiet
    EXPECT_EQ(ecu.portDescription().kind, 3) << "stored before the comms are asked";
    EXPECT_EQ(ecu.readStat1(), 0u) << "no definition: refused before the comms are asked";
}

}  // namespace
}  // namespace vorncom::test
