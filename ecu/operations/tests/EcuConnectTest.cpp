// The connect transaction with scripted comms and mediator: its steps in
// order, the password order and the answers to the password question,
// identity mismatch, definition resolution with its failures and bounded
// retries, the ISP-restricted end; the version rules of the co-processor
// switches.

#include "ecu/comms/ports/EthernetDiscovery.h"
#include "ecu/operations/EcuConnect.h"
#include "ecu/testsupport/operations/FakeEcu.h"
#include "framework/core/Exception.h"
#include "framework/services/parsers/VersionCode.h"

#include <gtest/gtest.h>

namespace vorncom {
namespace {

using testing::FakeComms;
using testing::Observer;
using testing::ScriptedMediator;

class EcuConnectTest : public ::testing::Test, protected testing::FakeSession {
protected:
    EcuConnectTest() {
        definition = testing::makeDefinition("SIMFIXTR", "01.00");
        mediator.definition = definition;
        comms->ecuIdentity = EcuIdentity::fromNameAndVersion(vorn::String("SIMFIXTR"), vorn::String("01.00"));
    }
    vorn::RefCountedGuardedPtr<EcuConnect> start(int reason = 0) {
        vorn::RefCountedGuardedPtr<EcuConnect> c(new EcuConnect(reason));
        connect = c.get();
        mediator.runImmediately(c.get(), observer.signals);
        return c;
    }
    // Completes the newest request, which must be of the kind.
    void answer(const std::string& kind, EcuError code) {
        const uint64_t id = comms->pending();
        ASSERT_NE(id, 0u) << "no request pending, wanted " << kind;
        ASSERT_EQ(comms->request(id).kind, kind);
        ASSERT_TRUE(comms->request(id).attached);
        if (kind == "security") comms->status = code == kEcuSecured ? 0x07 : 0x03;
        if (kind == "identify" && code == 0) comms->status |= 0x02;
        comms->complete(id, code);
    }
    std::vector<std::string> passwordsSent() const {
        std::vector<std::string> out;
        for (uint64_t id : comms->order)
            if (comms->request(id).kind == "password") out.push_back(comms->request(id).text);
        return out;
    }

    vorn::RefCountedGuardedPtr<Vyn> definition;
    vorn::GuardedPtr<EcuConnect> connect;
};

TEST_F(EcuConnectTest, OpensIdentifiesLoadsTheDefinitionAndReadsTheSecurity) {
    start();
    EXPECT_EQ(comms->opens, 1);
    EXPECT_TRUE(observer.said("Opening Connection on Simulator...", 0));
    answer("identify", 0);
    EXPECT_EQ(ecu.vyn(), definition.get());
    EXPECT_EQ(mediator.identified.number("ConnectReason").value_or(-1), 0);
    answer("security", 0);
    EXPECT_EQ(observer.finished, std::vector<EcuError>{0});
    EXPECT_EQ(comms->kinds(), (std::vector<std::string>{"identify", "security"}));
    EXPECT_EQ(mediator.closes, 0);
    EXPECT_FALSE(ecu.calibrationSynchronised);

    // Connecting again on the open connection skips the opening.
    Observer again;
    vorn::RefCountedGuardedPtr<EcuConnect> second(new EcuConnect(8));
    mediator.runImmediately(second.get(), again.signals);
    EXPECT_EQ(comms->opens, 1);
    EXPECT_FALSE(again.mentions("Opening Connection"));
    EXPECT_EQ(comms->request(comms->pending()).kind, "identify");
}

TEST_F(EcuConnectTest, NoPortOrARefusingApplicationEndsBeforeOpening) {
    mediator.port.reset();
    start();
    EXPECT_TRUE(observer.said("Port could not be opened.", 3));
    EXPECT_EQ(observer.finished, (std::vector<EcuError>{kInvalidPort, ecu_error::kOperationFailed}));
    EXPECT_EQ(comms->opens, 0);
    EXPECT_GE(mediator.closes, 1) << "a failed connect closes the connection";

    Observer second;
    mediator.port = EcuPortDescription{3, vorn::String(), 0};
    comms->openResult = kInvalidPort;
    vorn::RefCountedGuardedPtr<EcuConnect> c(new EcuConnect(0));
    mediator.runImmediately(c.get(), second.signals);
    EXPECT_TRUE(second.said("Opening Connection...", 0));
    EXPECT_TRUE(second.mentions("Failed to open the connection: "));
    EXPECT_EQ(second.finished, std::vector<EcuError>{ecu_error::kOperationFailed});
}

TEST_F(EcuConnectTest, PasswordsAreTriedInOrderThenTheUserIsAsked) {
    mediator.stored = vorn::String("STORED");
    mediator.answers.push_back({"TYPED1", 0});
    start(0)->passwords = {vorn::String(), vorn::String("FIRST"), vorn::String("SECOND")};
    answer("identify", 0);
    answer("security", kEcuSecured);
    for (int i = 0; i < 5; ++i) {
        answer("password", 0);
        answer("security", i < 4 ? kEcuSecured : 0);
    }
    EXPECT_EQ(passwordsSent(),
              (std::vector<std::string>{"FIRST", "SECOND", "STORED", std::string(6, '\0'), "TYPED1"}));
    EXPECT_EQ(mediator.count("askPassword"), 1);
    EXPECT_EQ(observer.finished, std::vector<EcuError>{0});
    // No password reaches the log, the status or the observer's texts.
    for (const char* secret : {"FIRST", "SECOND", "STORED", "TYPED1"}) {
        EXPECT_FALSE(observer.mentions(secret)) << secret;
        for (const auto& line : mediator.logged) EXPECT_EQ(line.find(secret), std::string::npos) << line;
        for (const auto& shown : mediator.shown) EXPECT_EQ(shown.first.find(secret), std::string::npos);
    }
}

TEST_F(EcuConnectTest, EachAnswerToThePasswordQuestion) {
    struct Case {
        const char* text;
        int choice;
        const char* expectedRequest;  // after the blank password's check
        EcuError result;
    };
    for (const Case c : {Case{"", 1, nullptr, ecu_error::kAbortedByUser}, Case{"IGNORED", 1, nullptr, 8},
                         Case{"", 2, "destroy", 0}, Case{"", 3, nullptr, 0}, Case{"", 0, nullptr, 8},
                         Case{"TYPED", 0, "password", 0}}) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.choice));
        Observer o;
        observer.finished.clear();
        comms->status = 0;
        ecu.continueSecured = false;
        ecu.setVyn(nullptr);
        mediator.answers = {{c.text, c.choice}};
        vorn::RefCountedGuardedPtr<EcuConnect> t(new EcuConnect(0));
        mediator.runImmediately(t.get(), o.signals);
        answer("identify", 0);
        answer("security", kEcuSecured);
        answer("password", 0);  // the blank one
        answer("security", kEcuSecured);
        if (c.expectedRequest) {
            answer(c.expectedRequest, 0);
            answer("security", 0);
        }
        EXPECT_EQ(o.finished, std::vector<EcuError>{c.result});
        EXPECT_EQ(ecu.continueSecured, c.choice == 3);
        EXPECT_EQ(mediator.askedReason, 0);
    }
}

// Comms that take no requests beyond the identification.
class PassiveConnect : public EcuConnect {
public:
    using EcuConnect::EcuConnect;

protected:
    bool commsPassive() const override { return true; }
};

TEST_F(EcuConnectTest, PassiveCommsEndRightAfterIdentification) {
    vorn::RefCountedGuardedPtr<PassiveConnect> c(new PassiveConnect(0));
    mediator.runImmediately(c.get(), observer.signals);
    answer("identify", 0);
    EXPECT_EQ(observer.finished, std::vector<EcuError>{0});
    EXPECT_EQ(comms->kinds(), std::vector<std::string>{"identify"});
    EXPECT_EQ(mediator.count("onIdentified"), 1);
}

TEST_F(EcuConnectTest, AnnouncementsOfOtherEcusAreNoted) {
    mediator.port->serialNumber = 1234;
    vorn::RefCountedGuardedPtr<EcuConnect> c(new EcuConnect(0));
    mediator.runImmediately(c.get(), observer.signals);
    VEthernetBroadcast b;
    b.name = "ECU1    ";
    b.version = "1.00 ";
    b.serialNumber = 1234;
    b.address = "192.168.1.20";
    c->onBroadcast(b);
    EXPECT_FALSE(observer.mentions("Note:"));
    b.serialNumber = 99;
    c->onBroadcast(b);
    EXPECT_TRUE(observer.said("Note: Detected ECU with serial number 99, trying to connect to 1234", 0));
    EXPECT_TRUE(observer.said("Note: ECU1 1.00, #99 on 192.168.1.20", 0));
}

TEST_F(EcuConnectTest, AnIdentityOtherThanTheExpectedOneIsRefused) {
    vorn::RefCountedGuardedPtr<EcuConnect> c(new EcuConnect(0));
    c->expectedIdentity = EcuIdentity::fromNameAndVersion(vorn::String("OTHERECU"), vorn::String("01.00"));
    mediator.runImmediately(c.get(), observer.signals);
    answer("identify", 0);
    EXPECT_TRUE(observer.said("ECU identity mismatch.", 3));
    EXPECT_EQ(observer.finished, std::vector<EcuError>{kIncorrectEcuType});
    EXPECT_EQ(mediator.count("definitionForIdentity"), 0);
}

TEST_F(EcuConnectTest, DefinitionResolutionFailuresAndRetries) {
    struct Case {
        const char* name;
        std::function<vorn::RefCountedGuardedPtr<Vyn>(const EcuIdentity&)> answer;
        int identifies;  // identify requests in all
        EcuError result;
        int closes;  // closeConnection_i calls at least
    };
    const std::vector<Case> cases = {
        // Nothing found: the identification is repeated four times, then 5.
        {"none", [](const EcuIdentity&) { return vorn::RefCountedGuardedPtr<Vyn>(); }, 5, kDefinitionError, 1},
        {"busy", [](const EcuIdentity&) -> vorn::RefCountedGuardedPtr<Vyn> { throw EcuInstallationInProgress(); },
         1, ecu_error::kNoCommandExecuted, 0},
        {"cancelled",
         [](const EcuIdentity&) -> vorn::RefCountedGuardedPtr<Vyn> { throw EcuInstallationCancelledException(EcuIdentity()); }, 1,
         ecu_error::kAbortedByUser, 1},
        {"broken",
         [](const EcuIdentity&) -> vorn::RefCountedGuardedPtr<Vyn> { throw vorn::Exception(vorn::String("bad")); },
         1, ecu_error::kException, 1},
    };
    FakeComms* const own = comms;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeComms* fresh = new FakeComms;
        fresh->ecuIdentity = own->ecuIdentity;
        Ecu session{std::unique_ptr<IEcuComms>(fresh)};
        mediator.ecu = &session;
        mediator.closes = 0;
        mediator.definitionAnswer = c.answer;
        comms = fresh;
        Observer o;
        vorn::RefCountedGuardedPtr<EcuConnect> t(new EcuConnect(0));
        mediator.runImmediately(t.get(), o.signals);
        for (int i = 0; i < c.identifies; ++i) answer("identify", 0);
        EXPECT_EQ(fresh->kinds(), std::vector<std::string>(std::size_t(c.identifies), "identify"));
        EXPECT_EQ(fresh->pending(), 0u);
        EXPECT_EQ(t->result, c.result);
        EXPECT_GE(mediator.closes, c.closes);
        mediator.ecu = &ecu;
        comms = own;
    }
}

TEST_F(EcuConnectTest, ALoadedDefinitionIsReplacedOnlyWhenTheApplicationKnowsANewerOne) {
    auto loaded = testing::makeDefinition("SIMFIXTR", "01.00");
    for (const char* known : {"", "01.00", "01.01"}) {
        SCOPED_TRACE(known);
        ecu.setVyn(loaded.get());
        mediator.calls.clear();
        mediator.firmwareVersion = vorn::String(known);
        auto newer = testing::makeDefinition("SIMFIXTR", "01.01");
        mediator.definition = newer;
        Observer o;
        vorn::RefCountedGuardedPtr<EcuConnect> c(new EcuConnect(0));
        mediator.runImmediately(c.get(), o.signals);
        answer("identify", 0);
        answer("security", 0);
        EXPECT_EQ(o.finished, std::vector<EcuError>{0});
        const bool replace = std::string(known) == "01.01";
        EXPECT_EQ(ecu.vyn(), replace ? newer.get() : loaded.get());
        EXPECT_EQ(mediator.count("definitionForIdentity"), replace ? 1 : 0);
        comms->status = 0;
    }
}

TEST_F(EcuConnectTest, ASessionResetByTheApplicationEndsTheConnect) {
    mediator.resetOnIdentified = true;
    start();
    answer("identify", 0);
    EXPECT_TRUE(observer.said("ECU was reset due to identity mismatch.", 3));
    EXPECT_EQ(observer.finished, std::vector<EcuError>{kDefinitionError});
}

TEST_F(EcuConnectTest, TheUserMayRefuseTheChangeOfDefinition) {
    auto loaded = testing::makeDefinition("OLDECU", "02.00");
    ecu.setVyn(loaded.get());
    mediator.confirmChange = false;
    start();
    answer("identify", 0);
    EXPECT_EQ(observer.finished, std::vector<EcuError>{ecu_error::kAbortedByUser});
    EXPECT_EQ(ecu.vyn(), loaded.get());
}

TEST_F(EcuConnectTest, AnIspRestrictedEcuEndsUnlessAccepted) {
    definition->setConstant(vorn::String("ISP_RESTRICTED"), vorn::String("1"));
    start();
    answer("identify", 0);
    EXPECT_EQ(observer.finished, std::vector<EcuError>{kIspRestricted});
    EXPECT_GE(mediator.closes, 2) << "closed by the connect once more";

    Observer o;
    ecu.setVyn(nullptr);
    vorn::RefCountedGuardedPtr<EcuConnect> accepting(new EcuConnect(2));
    accepting->options |= EcuConnect::kOptAcceptIspRestricted;
    mediator.runImmediately(accepting.get(), o.signals);
    answer("identify", 0);
    answer("security", 0);
    EXPECT_EQ(o.finished, std::vector<EcuError>{0});
}

TEST(EcuConnectVersions, VersionCodesFollowTheLenientRule) {
    struct Case {
        const char* text;
        bool valid;
    };
    for (const Case c : {Case{"02S12", true}, Case{"v03x00", true}, Case{"03X00", true}, Case{"0312", false},
                         Case{"03x", false}, Case{"03x00a", false}, Case{"03x00 ", false}, Case{"", false}})
        EXPECT_EQ(vorn::VersionCode(std::string(c.text)).isValid(), c.valid) << c.text;
    std::string padded("03x00\0\0", 7);
    EXPECT_FALSE(vorn::VersionCode(padded).isValid()) << "trailing zero bytes make it unparsable";
    // Upper-case letters come before lower-case ones; unparsable below all.
    EXPECT_TRUE(vorn::VersionCode(std::string("03X00")) < vorn::VersionCode(std::string("03x00")));
    EXPECT_TRUE(vorn::VersionCode(std::string("junk")) < vorn::VersionCode(std::string("00a00")));
}

TEST(EcuConnectVersions, CoProcessorVersionsSwitchTheCommsOptimisations) {
    struct Case {
        int setting;
        const char* identity;
        std::string text;
        bool read, packets;
        int messages;
    };
    const std::vector<Case> cases = {
        {0, "RX36_M", "02X11", false, false, 2},  {0, "RX36_M", "02S12", true, false, 1},
        {0, "RX36_M", "04S01", true, true, 0},    {0, "OTHER", "03X00", false, true, 1},
        {0, "OTHER", "03x00", true, true, 0},     {0, "OTHER", "01x06", false, false, 2},
        {0, "OTHER", "", true, true, 0},          {0, "RX36_M", "", true, true, 0},
        {2, "OTHER", "01x06", false, true, 0},    {1, "OTHER", "01x06", true, true, 0},
        {0, "OTHER", std::string("01x06\0\0", 7), true, true, 0},
    };
    for (const Case& c : cases) {
        const auto o = EcuConnect::optimisationsFor(c.setting, c.identity, c.text);
        SCOPED_TRACE(std::string(c.identity) + " " + c.text + " " + std::to_string(c.setting));
        EXPECT_EQ(o.read, c.read);
        EXPECT_EQ(o.write, c.read) << "the write optimisation follows the read optimisation";
        EXPECT_EQ(o.packets, c.packets);
        EXPECT_EQ(int(o.messages.size()), c.messages);
    }
    const auto legacy = EcuConnect::optimisationsFor(0, "RX36_M", "02X11");
    EXPECT_EQ(legacy.messages.back(),
              "Disabling multiple command packets due to legacy CoPro firmware (< 04S01).  This will result in less "
              "efficient bandwidth usage.");
}

}  // namespace
}  // namespace vorncom
