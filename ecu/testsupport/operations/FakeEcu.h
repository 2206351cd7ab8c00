#pragma once
// Test doubles of the ECU transactions' surroundings: comms that hand out
// request ids and let the test complete each request, and a mediator that
// answers from a script and records every call.

#include "ecu/definition/Vyn.h"
#include "ecu/operations/EcuTransaction.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/core/TextConversion.h"

#include <deque>
#include <functional>
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vorncom::testing {

struct FakeRequest {
    std::string kind;  // "identify", "security", "password", "read", "write", ...
    std::string text;  // the password sent
    CommsMessage message;
    EcuCommsSignals signals;
    bool attached = false;
    bool done = false;
};

class FakeComms : public IEcuComms {
public:
    EcuError open(void*, IEcuMediator*, const EcuPortDescription&) override {
        ++opens;
        if (openResult == 0) status = 0x01;
        return openResult;
    }
    void disconnect(bool) override { status = 0; }
    uint32_t statusWord() const override { return status; }
    EcuCommsSignals* attachSignals(uint64_t id, const EcuCommsSignals& s) override {
        auto it = requests.find(id);
        if (it == requests.end()) return nullptr;
        it->second.signals = s;
        it->second.attached = true;
        return &it->second.signals;
    }
    uint64_t queueMessage(const CommsMessage& message, int32_t, int32_t) override {
        const uint64_t id = make(message.type == CommsMessage::kWrite ? "write" : "read");
        requests[id].message = message;
        return id;
    }
    void cancelRequest(uint64_t id) override {
        cancelled.push_back(id);
        complete(id, ecu_error::kAborted);
    }
    const EcuIdentity& identity() const override { return ecuIdentity; }
    uint64_t identify() override { return make("identify"); }
    uint64_t readSecurityStatus() override { return make("security"); }
    uint64_t sendPassword(const std::string& password) override {
        const uint64_t id = make("password");
        requests[id].text = password;
        return id;
    }
    uint64_t clearPassword() override { return make("clearPassword"); }
    uint64_t destroySecureCalibration() override { return make("destroy"); }
    uint64_t programFirmwareFin(const vorn::String&, bool) override { return 0; }
    uint64_t programFirmwareBin(const vorn::String&) override { return 0; }
    uint64_t downloadInternalLog(const vorn::String&, bool) override { return 0; }
    uint64_t eraseLog() override { return 0; }
    uint64_t downloadBootloaderFin(const vorn::String&) override { return 0; }
    uint64_t downloadApplicationFin(const vorn::String&) override { return 0; }
    uint64_t downloadCoProcessorBootloader(const vorn::String&) override { return 0; }
    uint64_t downloadCoProcessorApplication(const vorn::String&) override { return 0; }
    uint64_t uploadEngineHistoryLog(const vorn::String&) override { return 0; }
    uint64_t downloadEngineHistoryLog(const vorn::String&) override { return 0; }
    uint64_t writeEcuFile(int, const vorn::String&) override { return 0; }
    uint64_t readEcuFile(int, const vorn::String&) override { return 0; }
    uint64_t readEcuFileRange(int, const vorn::String&, uint64_t, uint64_t) override { return 0; }
    uint64_t controlCommand(int) override { return 0; }
    uint64_t readCalibration(ICalibration*) override { return make("readCalibration"); }
    uint64_t writeCalibration(ICalibration*, bool) override { return make("writeCalibration"); }
    uint64_t clearCalibration(ICalibration*) override { return make("clearCalibration"); }
    uint64_t downloadUnsecureData(ICalibration*) override { return make("unsecure"); }
    uint64_t connectForRecovery(IEcuMediator*, const EcuPortDescription&, const vorn::String&, bool) override {
        return 0;
    }

    uint64_t make(const std::string& kind) {
        if (refuse.count(kind)) return 0;
        const uint64_t id = ++last;
        requests[id].kind = kind;
        order.push_back(id);
        return id;
    }
    // The newest request not yet completed.
    uint64_t pending() const {
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            if (!requests.at(*it).done) return *it;
        return 0;
    }
    const FakeRequest& request(uint64_t id) const { return requests.at(id); }
    // Reports the reply as the operation, then completes.
    void reply(uint64_t id, const std::vector<uint8_t>& bytes) {
        FakeRequest& r = requests.at(id);
        EcuOperation op;
        op.message = r.message;
        op.reply.assign(bytes.data(), uint32_t(bytes.size()));
        EcuCommsSignals s = r.signals;
        (*s.operation)(op, s.observerId);
        complete(id, 0);
    }
    void complete(uint64_t id, EcuError code) {
        FakeRequest& r = requests.at(id);
        if (r.done) return;
        r.done = true;
        EcuCommsSignals s = r.signals;
        (*s.finished)(code, s.observerId);
    }
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (uint64_t id : order) out.push_back(requests.at(id).kind);
        return out;
    }

    uint32_t status = 0;
    EcuError openResult = 0;
    int opens = 0;
    EcuIdentity ecuIdentity;
    std::map<uint64_t, FakeRequest> requests;
    std::vector<uint64_t> order;
    std::vector<uint64_t> cancelled;
    std::set<std::string> refuse;
    uint64_t last = 0;
};

class ScriptedMediator : public IEcuTxnMediator {
public:
    Ecu* calibration() override { return ecu; }
    std::optional<EcuPortDescription> connectionPort() override {
        calls.push_back("connectionPort");
        return port;
    }
    void setVyn(Vyn* definition) override {
        calls.push_back("setVyn");
        if (ecu) ecu->setVyn(definition);
    }
    void closeConnection_i() override {
        calls.push_back("closeConnection");
        ++closes;
    }
    vorn::String storedPassword() override {
        calls.push_back("storedPassword");
        return stored;
    }
    void askPassword(vorn::String& text, int& choice, int reason) override {
        calls.push_back("askPassword");
        askedReason = reason;
        if (answers.empty()) {
            choice = 1;
            return;
        }
        text = vorn::String(answers.front().first.c_str());
        choice = answers.front().second;
        answers.pop_front();
    }
    bool confirmDefinitionChange() override {
        calls.push_back("confirmDefinitionChange");
        return confirmChange;
    }
    void onIdentified(const EcuIdentity& identity, int portKind, unsigned) override {
        calls.push_back("onIdentified");
        identified = identity;
        if (resetOnIdentified && ecu) ecu->setVyn(nullptr);
    }
    bool firmwareInfoForIdentity(const EcuIdentity&, EcuFirmwareInfo& info) override {
        calls.push_back("firmwareInfoForIdentity");
        info.version = firmwareVersion;
        return false;
    }
    EcuError compareWithEcu(ICalibration*) override {
        calls.push_back("compareWithEcu");
        return compareResult;
    }
    void statusMessage(const vorn::String& text, CommsMsgLevel level) override {
        shown.push_back({vorn::toUtf8(text), int(level)});
    }
    vorn::RefCountedGuardedPtr<Vyn> definitionForIdentity(const EcuIdentity& identity) override {
        calls.push_back("definitionForIdentity");
        if (definitionAnswer) return definitionAnswer(identity);
        return definition;
    }
    bool requestEcuReset(int kind) override {
        calls.push_back("requestEcuReset " + std::to_string(kind));
        return true;
    }
    bool requestEngineStop() override {
        calls.push_back("requestEngineStop");
        return engineStopAnswers-- > 0;
    }
    void transactionComplete(EcuTransaction* t, EcuError code) override {
        completes.push_back(code);
        IEcuTxnMediator::transactionComplete(t, code);
    }
    void onCalibrationSynchronised(EcuError code) override { synchronised.push_back(code); }
    uint64_t nextRequestId() override { return ++ids; }
    void log(const vorn::String& text, CommsMsgLevel level) override {
        if (level != MsgStatus) logged.push_back(vorn::toUtf8(text));
    }

    int count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }

    Ecu* ecu = nullptr;
    std::optional<EcuPortDescription> port = EcuPortDescription{3, vorn::String("Simulator"), 0};
    vorn::String stored;
    std::deque<std::pair<std::string, int>> answers;
    int askedReason = -1;
    bool confirmChange = true;
    bool resetOnIdentified = false;
    vorn::String firmwareVersion;
    EcuError compareResult = 0;
    int engineStopAnswers = 0;
    vorn::RefCountedGuardedPtr<Vyn> definition;
    std::function<vorn::RefCountedGuardedPtr<Vyn>(const EcuIdentity&)> definitionAnswer;
    EcuIdentity identified;
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, int>> shown;
    std::vector<std::string> logged;
    std::vector<EcuError> completes;
    std::vector<EcuError> synchronised;
    int closes = 0;
    uint64_t ids = 0;
};

// What an observer record saw.
struct Observer {
    Observer() {
        signals.observerId = 7;
        signals.finished->connect([this](EcuError code, int id) {
            finished.push_back(code);
            ids.push_back(id);
        });
        signals.error->connect([this](EcuError code, int) { errors.push_back(code); });
        signals.message->connect([this](const vorn::String& text, CommsMsgLevel level, int) {
            messages.push_back({vorn::toUtf8(text), int(level)});
        });
        signals.progress->connect([this](double v, int) { progress.push_back(v); });
    }
    bool said(const std::string& text, int level) const {
        return std::find(messages.begin(), messages.end(), std::pair<std::string, int>{text, level}) != messages.end();
    }
    bool mentions(const std::string& part) const {
        for (const auto& m : messages)
            if (m.first.find(part) != std::string::npos) return true;
        return false;
    }

    EcuCommsSignals signals;
    std::vector<EcuError> finished;
    std::vector<int> ids;
    std::vector<EcuError> errors;
    std::vector<std::pair<std::string, int>> messages;
    std::vector<double> progress;
};

// A transaction whose EE commit asks the fake comms for its program request.
template <class T>
class WithFakeEe : public T {
public:
    using T::T;
    FakeComms* fake = nullptr;

protected:
    uint64_t requestProgramEe() override { return fake ? fake->make("programEe") : 0; }
};

// A session over fake comms with the scripted mediator bound to it, and an
// observer for the transaction under test: what the transaction tests share.
struct FakeSession {
    FakeSession() : ecu(std::unique_ptr<IEcuComms>(comms = new FakeComms)) { mediator.ecu = &ecu; }

    FakeComms* comms;
    Ecu ecu;
    ScriptedMediator mediator;
    Observer observer;
};

// A definition that carries an identity of the name and version.
inline vorn::RefCountedGuardedPtr<Vyn> makeDefinition(const char* name, const char* version) {
    vorn::RefCountedGuardedPtr<Vyn> definition(new Vyn());
    definition->setName(vorn::String(name));
    definition->finishLoad();
    setDefinitionIdentity(definition.get(), EcuIdentity::fromNameAndVersion(vorn::String(name), vorn::String(version)));
    return definition;
}

}  // namespace vorncom::testing
