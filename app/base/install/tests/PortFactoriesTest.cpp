// The comms factory of the selected port: the record read from the port
// settings, which kind of factory each port type gets, and the ports the
// factories make from the stored name, baud rate and RTS choice.

#include "app/base/install/PortFactories.h"

#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "ecu/comms/engine/VornComms.h"

#include "app/base/settings/AppSettings.h"
#include "app/base/settings/PortSettings.h"
#include "ecu/comms/ports/SerialPortAdapters.h"
#include "framework/core/Settings.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

namespace vorncom {
namespace {

using vorn::String;
using vorn::Variant;

void fill(vorn::Settings& store, const std::map<std::wstring, Variant>& values) {
    for (const auto& [key, value] : values) store.setValue(String(key), value);
}

TEST(PortCommsSettingsRecord, TypeNameAndMultiplierFromTheStore) {
    struct Case {
        const char* what;
        std::map<std::wstring, Variant> values;
        int type;
        const char* name;
        double multiplier;
    };
    const Case cases[] = {
        {"empty store", {}, -1, "", 0.0},
        {"multiplier without its switch", {{L"port/timeout_multiplier", Variant(2.5)}}, -1, "", 0.0},
        {"switch off", {{L"port/timeout_multiplier", Variant(2.5)}, {L"port/timeout_multiplier_enable", Variant(false)}},
         -1, "", 0.0},
        {"switch on, no multiplier", {{L"port/timeout_multiplier_enable", Variant(true)}}, -1, "", 1.0},
        {"switch on with a multiplier",
         {{L"port/timeout_multiplier_enable", Variant(true)}, {L"port/timeout_multiplier", Variant(2.5)}},
         -1, "", 2.5},
        {"selected simulator",
         {{L"port/selected_type", Variant(String("Simulator"))}, {L"port/selected_name", Variant(String("ECU Simulator"))}},
         3, "ECU Simulator", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vorn::Settings store;
        fill(store, c.values);
        const PortCommsSettings record = readPortSettings(store);
        EXPECT_EQ(record.selectedType, c.type);
        EXPECT_EQ(record.selectedName, String(c.name));
        EXPECT_DOUBLE_EQ(record.timeoutMultiplier, c.multiplier);
        EXPECT_EQ(record.spare, 0);
        EXPECT_EQ(record.baud, 0u);
    }
}

TEST(PortFactory, OnlySerialFtdiAndTheSimulatorGetAFactory) {
    for (int type = -1; type <= 15; ++type) {
        SCOPED_TRACE(type);
        vorn::Settings store;
        if (type >= 0) vorn::setPortSetting(store, vorn::port_keys::kSelectedType, type);
        bool cancelled = true;
        const std::shared_ptr<CommsFactory> factory = makePortFactory(store, &cancelled);
        EXPECT_FALSE(cancelled);
        const bool expected = type == 0 || type == 3 || type == 4;
        ASSERT_EQ(factory != nullptr, expected);
        if (factory) {
            EXPECT_EQ(factory->portType(), type);
        }
        EXPECT_EQ(makeSerialOrFtdiPortFactory(store) != nullptr, type == 0 || type == 4);
    }
}

// The visitor's request and the application's own store.
TEST(PortFactory, ARequestFillsItsHolderAndTheUserFactoryReadsTheApplicationsStore) {
    vorn::Settings store;
    PortFactoryHolder holder{&store, std::make_shared<comms::SerialPortFactory>(String("COM7"), 9600)};
    PortFactoryRequest request{0, 100, &holder};
    vorn::setPortSetting(store, vorn::port_keys::kSelectedType, 1);
    EXPECT_FALSE(request.make());
    EXPECT_EQ(holder.result, nullptr) << "an unusable kind replaces what was there by nothing";
    vorn::setPortSetting(store, vorn::port_keys::kSelectedType, 4);
    EXPECT_TRUE(request.make());
    ASSERT_NE(holder.result, nullptr);
    EXPECT_EQ(holder.result->portType(), 4);
    EXPECT_FALSE((PortFactoryRequest{0, 100, nullptr}.make()));

    UserSettings& user = ::appSettings().user;
    vorn::setPortSetting(user, vorn::port_keys::kSelectedType, vorn::PortKindSimulator);
    bool cancelled = true;
    const std::shared_ptr<CommsFactory> simulator = makeUserPortFactory(&cancelled);
    EXPECT_FALSE(cancelled);
    ASSERT_NE(simulator, nullptr);
    EXPECT_EQ(simulator->portType(), 3);
    user.remove(String(vorn::port_keys::kSelectedType.name));
    EXPECT_EQ(makeUserPortFactory(), nullptr) << "no selected type";
}

TEST(PortFactory, SerialPortsTakeTheStoredNameRateRtsChoiceAndMultiplier) {
    struct Case {
        const char* what;
        std::map<std::wstring, Variant> values;
        const char* name;
        uint32_t baud;
        uint32_t pulseRts;
        double multiplier;
    };
    const Case cases[] = {
        {"defaults", {}, "COM1", 0, 1, 0.0},
        {"stored port",
         {{L"port/com/name", Variant(String("ttyUSB0"))},
          {L"port/com/baud", Variant(uint32_t(57600))},
          {L"port/pulse_rts", Variant(false)},
          {L"port/timeout_multiplier_enable", Variant(true)},
          {L"port/timeout_multiplier", Variant(1.5)}},
         "ttyUSB0", 57600, 0, 1.5},
        {"the FTDI rate is not the serial one", {{L"port/ftdi/baud", Variant(uint32_t(9600))}}, "COM1", 0, 1, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vorn::Settings store;
        fill(store, c.values);
        vorn::setPortSetting(store, vorn::port_keys::kSelectedType, vorn::PortKindCom);
        const std::shared_ptr<CommsFactory> factory = makePortFactory(store);
        ASSERT_NE(factory, nullptr);
        EXPECT_EQ(factory->portName(), String(c.name));
        EXPECT_DOUBLE_EQ(factory->timeoutMultiplier(), c.multiplier);
        const std::unique_ptr<comms::Port> port = factory->createPort();
        auto* serial = dynamic_cast<comms::PortAdapterSerial*>(port.get());
        ASSERT_NE(serial, nullptr);
        const vorn::SerialPortBase::Settings& line = serial->settings();
        EXPECT_EQ(line.baud, c.baud);
        EXPECT_EQ(line.pulseRts, c.pulseRts);
        EXPECT_EQ(line.dataBits, vorn::SerialPortBase::DataBits::Eight);
        EXPECT_EQ(line.parity, vorn::SerialPortBase::Parity::Odd);
        EXPECT_EQ(line.stopBits, vorn::SerialPortBase::StopBits::One);
        EXPECT_EQ(line.flowControl, vorn::SerialPortBase::FlowControl::None);
        EXPECT_EQ(line.readTimeoutMs, 150u);
        EXPECT_EQ(line.readTimeoutPerByteMs, 10u);
    }
}

TEST(PortFactory, FtdiPortsTakeTheStoredSerialAndRateAndNeverPulseRts) {
    vorn::Settings store;
    fill(store, {{L"port/ftdi/serial", Variant(String("A10K3X"))},
                                      {L"port/ftdi/baud", Variant(uint32_t(230400))},
                                      {L"port/com/baud", Variant(uint32_t(9600))},
                                      {L"port/pulse_rts", Variant(true)}});
    vorn::setPortSetting(store, vorn::port_keys::kSelectedType, vorn::PortKindFtdi);
    const std::shared_ptr<CommsFactory> factory = makePortFactory(store);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->portName(), String("A10K3X"));
    const std::unique_ptr<comms::Port> port = factory->createPort();
    auto* ftdi = dynamic_cast<comms::PortAdapterFtdi*>(port.get());
    ASSERT_NE(ftdi, nullptr);
    const vorn::SerialPortBase::Settings& line = ftdi->settings();
    EXPECT_EQ(line.baud, 230400u);
    EXPECT_EQ(line.pulseRts, 0u);
    EXPECT_EQ(line.readTimeoutMs, 150u);
    EXPECT_EQ(line.readTimeoutPerByteMs, 3u);
    EXPECT_EQ(line.writeTimeoutMs, 2000u);
    EXPECT_EQ(line.writeTimeoutPerByteMs, 3u);
}

TEST(PortFactory, TheSimulatorFactoryCarriesTheRecord) {
    vorn::Settings store;
    fill(store, {{L"port/selected_name", Variant(String("ECU Simulator"))},
                                      {L"port/timeout_multiplier_enable", Variant(true)}});
    vorn::setPortSetting(store, vorn::port_keys::kSelectedType, vorn::PortKindSimulator);
    const std::shared_ptr<CommsFactory> factory = makePortFactory(store);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->portType(), 3);
    EXPECT_EQ(factory->portName(), String("ECU Simulator"));
    EXPECT_DOUBLE_EQ(factory->timeoutMultiplier(), 1.0);
}

// The default port name is a Windows name that names no device here, so the
// port refuses to open before any control line (RTS) could move.
TEST(PortFactory, TheDefaultComPortOpensNoTerminal) {
    vorn::Settings store;
    vorn::setPortSetting(store, vorn::port_keys::kSelectedType, vorn::PortKindCom);
    store.setValue(String("port/com/baud"), Variant(uint32_t(9600)));
    const std::shared_ptr<CommsFactory> factory = makePortFactory(store);
    ASSERT_NE(factory, nullptr);
    ASSERT_EQ(factory->portName(), String("COM1"));
    ASSERT_FALSE(std::filesystem::exists("/dev/COM1"));
    const std::unique_ptr<comms::Port> port = factory->createPort();
    EXPECT_EQ(port->open(), 2u) << "invalid port";
}

TEST(PortFactory, TheSimulatorFactoryConnectsToTheSimulatedEcuAndReadsItsIdentity) {
    namespace fx = simfixture;
    using namespace std::chrono_literals;
    vorn::RefCountedGuardedPtr<Vyn> definition = fx::makeDefinition();
    fx::SimStarter starter([&](EcuSimulation& sim) { fx::prepareSimulation(sim, definition.get()); });
    vorn::Settings store;
    vorn::setPortSetting(store, vorn::port_keys::kSelectedType, vorn::PortKindSimulator);
    bool cancelled = true;
    std::shared_ptr<CommsFactory> factory = makePortFactory(store, &cancelled);
    ASSERT_NE(factory, nullptr);
    EXPECT_FALSE(cancelled);

    fx::RecordingMediator mediator;
    EngineSettings settings;
    settings.mediator = &mediator;
    settings.protocolFor = [](const Vyn&, const std::string&) { return fx::protocol(); };
    auto engine = std::make_unique<comms::VornComms>(settings, factory);
    ASSERT_EQ(engine->connect(), 0u);
    engine->onEcuDefinitionLoaded(definition.get());
    const uint64_t id = engine->identify();
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return mediator.finished(id); }, 10s));
    EXPECT_EQ(mediator.results[id], std::vector<EcuError>{0});
    EXPECT_EQ(engine->identity().name(), std::string(fx::kDefinitionName, fx::kDefinitionName + 8));
    engine.reset();
}

}  // namespace
}  // namespace vorncom
