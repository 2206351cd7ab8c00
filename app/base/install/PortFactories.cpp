#include "app/base/install/PortFactories.h"

#include "app/base/settings/AppSettings.h"
#include "app/base/settings/PortSettings.h"
#include "app/base/simulator/EcuSimPortFactory.h"
#include "ecu/comms/ports/SerialPortAdapters.h"
#include "framework/core/Settings.h"
#include "framework/core/TextConversion.h"

namespace vorncom {

namespace keys = vorn::port_keys;
using vorn::portSetting;

PortCommsSettings readPortSettings(const vorn::ISettings& settings) {
    PortCommsSettings record;
    record.selectedType = portSetting(settings, keys::kSelectedType);
    record.selectedName = portSetting(settings, keys::kSelectedName);
    record.timeoutMultiplier =
        portSetting(settings, keys::kTimeoutMultiplierEnable) ? portSetting(settings, keys::kTimeoutMultiplier) : 0.0;
    return record;
}

std::shared_ptr<CommsFactory> makeSerialPortFactory(const PortCommsSettings& record, const vorn::ISettings& settings,
                                                    const vorn::PortTextKey& nameKey) {
    return std::make_shared<comms::SerialPortFactory>(portSetting(settings, nameKey), record.baud,
                                                      record.timeoutMultiplier);
}

std::shared_ptr<CommsFactory> makeFtdiPortFactory(const PortCommsSettings& record, const vorn::ISettings& settings,
                                                  const vorn::PortTextKey& nameKey) {
    return std::make_shared<comms::FtdiPortFactory>(vorn::toUtf8(portSetting(settings, nameKey)), record.baud,
                                                    record.timeoutMultiplier);
}

std::shared_ptr<CommsFactory> makeEcuSimPortFactory(const PortCommsSettings& record) {
    EcuSimPortFactory::Settings settings;
    settings.portName = record.selectedName;
    settings.portType = record.selectedType;
    settings.timeoutMultiplier = record.timeoutMultiplier;
    settings.word1 = record.spare;
    settings.word2 = record.baud;
    return std::make_shared<EcuSimPortFactory>(settings);
}

std::shared_ptr<CommsFactory> makeSerialOrFtdiPortFactory(const vorn::ISettings& settings) {
    PortCommsSettings record = readPortSettings(settings);
    switch (record.selectedType) {
    case vorn::PortKindCom: {
        record.baud = portSetting(settings, keys::kComBaud);
        auto factory = makeSerialPortFactory(record, settings, keys::kComName);
        static_cast<comms::SerialPortFactory&>(*factory).setPulseRts(portSetting(settings, keys::kPulseRts));
        return factory;
    }
    case vorn::PortKindFtdi:
        record.baud = portSetting(settings, keys::kFtdiBaud);
        return makeFtdiPortFactory(record, settings, keys::kFtdiSerial);
    default: return nullptr;
    }
}

std::shared_ptr<CommsFactory> makePortFactory(const vorn::ISettings& settings, bool* cancelled) {
    std::shared_ptr<CommsFactory> factory;
    const int type = portSetting(settings, keys::kSelectedType);
    if (type == vorn::PortKindSimulator)
        factory = makeEcuSimPortFactory(readPortSettings(settings));
    else if (type >= 0 && type <= 12 && type != 9 && type != 10 && type != 11) {
        PortFactoryHolder holder{&settings, nullptr};
        PortFactoryRequest request{0, 100, &holder};
        request.make();
        factory = std::move(holder.result);
    }
    if (cancelled) *cancelled = false;
    return factory;
}

std::shared_ptr<CommsFactory> makeUserPortFactory(bool* cancelled) { return makePortFactory(::appSettings().user, cancelled); }

bool PortFactoryRequest::make() {
    if (!holder || !holder->settings) return false;
    holder->result = makeSerialOrFtdiPortFactory(*holder->settings);
    return holder->result != nullptr;
}

}  // namespace vorncom
