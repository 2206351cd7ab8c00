// The session's request list passed on to the object that carries it out:
// every request reaches the same request of the target with its arguments,
// and without a target the checked requests refuse while the quiet ones
// answer nothing.

#include "ecu/session/EcuComms.h"
#include "ecu/definition/ICalibration.h"
#include "framework/core/Exception.h"
#include "framework/core/String.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vorncom::test {
namespace {

// Carries every request out by recording its name and arguments; each
// answers the number of calls so far.
class RecordingTarget : public EcuRequests {
public:
    std::vector<std::string> calls;

    EcuCommsSignals* attachSignals(EcuRequestId id, const EcuCommsSignals&) override {
        note("attachSignals " + std::to_string(id));
        return nullptr;
    }
    EcuRequestId queueMessage(const CommsMessage& m, int32_t retries, int32_t chunk) override {
        return note("queueMessage " + std::to_string(m.dataRef.address) + " " + std::to_string(retries) + " " +
                    std::to_string(chunk));
    }
    void cancelRequest(EcuRequestId id) override { note("cancelRequest " + std::to_string(id)); }
    EcuRequestId identify() override { return note("identify"); }
    EcuRequestId readSecurityStatus() override { return note("readSecurityStatus"); }
    EcuRequestId sendPassword(const std::string& p) override { return note("sendPassword " + p); }
    EcuRequestId clearPassword() override { return note("clearPassword"); }
    EcuRequestId destroySecureCalibration() override { return note("destroySecureCalibration"); }
    EcuRequestId programFirmwareFin(const vorn::String& p, bool u) override {
        return note("programFirmwareFin", p, u);
    }
    EcuRequestId programFirmwareBin(const vorn::String& p) override { return note("programFirmwareBin", p); }
    EcuRequestId downloadInternalLog(const vorn::String& p, bool o) override {
        return note("downloadInternalLog", p, o);
    }
    EcuRequestId eraseLog() override { return note("eraseLog"); }
    EcuRequestId downloadBootloaderFin(const vorn::String& p) override { return note("downloadBootloaderFin", p); }
    EcuRequestId downloadApplicationFin(const vorn::String& p) override {
        return note("downloadApplicationFin", p);
    }
    EcuRequestId downloadCoProcessorBootloader(const vorn::String& p) override {
        return note("downloadCoProcessorBootloader", p);
    }
    EcuRequestId downloadCoProcessorApplication(const vorn::String& p) override {
        return note("downloadCoProcessorApplication", p);
    }
    EcuRequestId uploadEngineHistoryLog(const vorn::String& p) override {
        return note("uploadEngineHistoryLog", p);
    }
    EcuRequestId downloadEngineHistoryLog(const vorn::String& p) override {
        return note("downloadEngineHistoryLog", p);
    }
    EcuRequestId writeEcuFile(int t, const vorn::String& p) override {
        return note("writeEcuFile " + std::to_string(t), p);
    }
    EcuRequestId readEcuFile(int t, const vorn::String& p) override {
        return note("readEcuFile " + std::to_string(t), p);
    }
    EcuRequestId readEcuFileRange(int t, const vorn::String& p, uint64_t o, uint64_t l) override {
        return note("readEcuFileRange " + std::to_string(t) + " " + std::to_string(o) + " " + std::to_string(l), p);
    }
    EcuRequestId controlCommand(int t) override { return note("controlCommand " + std::to_string(t)); }
    EcuRequestId readCalibration(ICalibration* c) override { return note("readCalibration", c); }
    EcuRequestId writeCalibration(ICalibration* c, bool a) override {
        return note(std::string("writeCalibration") + (a ? " afterClear" : ""), c);
    }
    EcuRequestId clearCalibration(ICalibration* c) override { return note("clearCalibration", c); }
    EcuRequestId downloadUnsecureData(ICalibration* c) override { return note("downloadUnsecureData", c); }
    void changeBaudRate(unsigned r) override { note("changeBaudRate " + std::to_string(r)); }
    EcuRequestId programEe() override { return note("programEe"); }
    EcuRequestId setTransferRate(unsigned r) override { return note("setTransferRate " + std::to_string(r)); }
    EcuRequestId writeBlob(const Vyn::Blob& b, std::shared_ptr<std::vector<uint8_t>> d) override {
        return note("writeBlob " + vorn::toStdString(b.name) + " " + std::to_string(d ? d->size() : 0));
    }
    EcuRequestId readBlob(const Vyn::Blob& b, std::shared_ptr<std::vector<uint8_t>> d) override {
        return note("readBlob " + vorn::toStdString(b.name) + " " + std::to_string(d ? d->size() : 0));
    }
    unsigned definitionTransferRate() override { return unsigned(note("definitionTransferRate")); }
    unsigned transferRate() override { return unsigned(note("transferRate")); }
    double operationsPerSecond() override { return double(note("operationsPerSecond")); }
    void setBatching(bool on) override { note(std::string("setBatching ") + (on ? "on" : "off")); }
    bool isPassive() override { return note("isPassive") != 0; }

private:
    EcuRequestId note(std::string call) {
        calls.push_back(std::move(call));
        return calls.size();
    }
    EcuRequestId note(const std::string& call, const vorn::String& path, bool flag = false) {
        return note(call + " " + vorn::toStdString(path) + (flag ? " flag" : ""));
    }
    EcuRequestId note(const std::string& call, ICalibration* c) { return note(call + (c ? " cal" : " none")); }
};

// Offers the requests without carrying them out, as the comms facade does.
class Forwarder : public EcuRequests {
public:
    EcuRequests* target = nullptr;

protected:
    EcuRequests* requestTarget() const override { return target; }
};

struct Case {
    std::string expected;  // the target's record of the call
    bool quiet;            // without a target: no exception, a zero answer
    std::function<double(EcuRequests&)> call;
};

std::vector<Case> everyRequest(ICalibration* cal) {
    const vorn::String path(L"/f/x.bin");
    CommsMessage message;
    message.dataRef.address = 0x1F00;
    Vyn::Blob blob;
    blob.name = vorn::String(L"cfg");
    auto bytes = std::make_shared<std::vector<uint8_t>>(4);
    const int token = 0;
    const auto& signals = *reinterpret_cast<const EcuCommsSignals*>(&token);
    return {
        {"attachSignals 5", false, [&signals](EcuRequests& r) { r.attachSignals(5, signals); return 0; }},
        {"queueMessage 7936 16 -1", false, [message](EcuRequests& r) { return r.queueMessage(message, 16, -1); }},
        {"cancelRequest 9", true, [](EcuRequests& r) { r.cancelRequest(9); return 0; }},
        {"identify", false, [](EcuRequests& r) { return r.identify(); }},
        {"readSecurityStatus", false, [](EcuRequests& r) { return r.readSecurityStatus(); }},
        {"sendPassword SECRET", false, [](EcuRequests& r) { return r.sendPassword("SECRET"); }},
        {"clearPassword", false, [](EcuRequests& r) { return r.clearPassword(); }},
        {"destroySecureCalibration", false, [](EcuRequests& r) { return r.destroySecureCalibration(); }},
        {"programFirmwareFin /f/x.bin flag", false, [path](EcuRequests& r) { return r.programFirmwareFin(path, true); }},
        {"programFirmwareBin /f/x.bin", false, [path](EcuRequests& r) { return r.programFirmwareBin(path); }},
        {"downloadInternalLog /f/x.bin flag", false,
         [path](EcuRequests& r) { return r.downloadInternalLog(path, true); }},
        {"eraseLog", false, [](EcuRequests& r) { return r.eraseLog(); }},
        {"downloadBootloaderFin /f/x.bin", false, [path](EcuRequests& r) { return r.downloadBootloaderFin(path); }},
        {"downloadApplicationFin /f/x.bin", false, [path](EcuRequests& r) { return r.downloadApplicationFin(path); }},
        {"downloadCoProcessorBootloader /f/x.bin", false,
         [path](EcuRequests& r) { return r.downloadCoProcessorBootloader(path); }},
        {"downloadCoProcessorApplication /f/x.bin", false,
         [path](EcuRequests& r) { return r.downloadCoProcessorApplication(path); }},
        {"uploadEngineHistoryLog /f/x.bin", false, [path](EcuRequests& r) { return r.uploadEngineHistoryLog(path); }},
        {"downloadEngineHistoryLog /f/x.bin", false,
         [path](EcuRequests& r) { return r.downloadEngineHistoryLog(path); }},
        {"writeEcuFile 3 /f/x.bin", false, [path](EcuRequests& r) { return r.writeEcuFile(3, path); }},
        {"readEcuFile 4 /f/x.bin", false, [path](EcuRequests& r) { return r.readEcuFile(4, path); }},
        {"readEcuFileRange 5 16 32 /f/x.bin", false,
         [path](EcuRequests& r) { return r.readEcuFileRange(5, path, 16, 32); }},
        {"controlCommand 11", false, [](EcuRequests& r) { return r.controlCommand(11); }},
        {"readCalibration cal", false, [cal](EcuRequests& r) { return r.readCalibration(cal); }},
        {"writeCalibration afterClear cal", false, [cal](EcuRequests& r) { return r.writeCalibration(cal, true); }},
        {"clearCalibration cal", false, [cal](EcuRequests& r) { return r.clearCalibration(cal); }},
        {"downloadUnsecureData cal", false, [cal](EcuRequests& r) { return r.downloadUnsecureData(cal); }},
        {"changeBaudRate 57600", false, [](EcuRequests& r) { r.changeBaudRate(57600); return 0; }},
        {"programEe", false, [](EcuRequests& r) { return r.programEe(); }},
        {"setTransferRate 115200", false, [](EcuRequests& r) { return r.setTransferRate(115200); }},
        {"writeBlob cfg 4", false, [blob, bytes](EcuRequests& r) { return r.writeBlob(blob, bytes); }},
        {"readBlob cfg 4", false, [blob, bytes](EcuRequests& r) { return r.readBlob(blob, bytes); }},
        {"definitionTransferRate", true, [](EcuRequests& r) { return r.definitionTransferRate(); }},
        {"transferRate", true, [](EcuRequests& r) { return r.transferRate(); }},
        {"operationsPerSecond", true, [](EcuRequests& r) { return r.operationsPerSecond(); }},
        {"setBatching on", true, [](EcuRequests& r) { r.setBatching(true); return 0; }},
        {"isPassive", true, [](EcuRequests& r) { return r.isPassive() ? -1 : 0; }},
    };
}

TEST(EcuRequests, EveryRequestReachesTheSameRequestOfTheTargetWithItsArguments) {
    RecordingTarget engine;
    Forwarder facade;
    facade.target = &engine;
    NullCalibration cal;
    for (const Case& c : everyRequest(&cal)) {
        const std::size_t before = engine.calls.size();
        const double answer = c.call(facade);
        ASSERT_EQ(engine.calls.size(), before + 1) << c.expected;
        EXPECT_EQ(engine.calls.back(), c.expected);
        // The target's answer comes back unchanged: its call count, or true
        // (-1 here) from isPassive.
        if (answer > 0) {
            EXPECT_EQ(answer, double(engine.calls.size())) << c.expected;
        }
        if (c.expected == "isPassive") {
            EXPECT_EQ(answer, -1);
        }
    }
}

TEST(EcuRequests, WithoutATargetCheckedRequestsRefuseAndQuietOnesAnswerNothing) {
    Forwarder facade;
    for (const Case& c : everyRequest(nullptr)) {
        if (c.quiet) {
            EXPECT_EQ(c.call(facade), 0) << c.expected;
            continue;
        }
        try {
            c.call(facade);
            ADD_FAILURE() << c.expected << ": no exception";
        } catch (const vorn::InternalException& e) {
            EXPECT_EQ(e.message(), vorn::String(L"Comms protocol layer not created")) << c.expected;
        }
    }
}

}  // namespace
}  // namespace vorncom::test
