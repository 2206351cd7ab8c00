#pragma once
// Connector pins for the tests of the pin-out model and its renderer: a
// calibration that answers a definition extension, and a pin source that
// stands in for the extension's pins through the pin-out hooks.

#include "ecu/definition/ICalibration.h"
#include "ecu/definition/PinoutModel.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorncom::test {

// Answers a definition extension (the hooks never look inside it) while
// hasExtension is set.
class ExtensionCalibration : public NullCalibration {
public:
    using NullCalibration::NullCalibration;
    EcuDefExtension* extension() override {
        return hasExtension ? reinterpret_cast<EcuDefExtension*>(&m_marker) : nullptr;
    }
    bool hasExtension = true;

private:
    int m_marker = 0;
};

class TestPin : public PinoutPin {
public:
    explicit TestPin(std::string id) : pinId(std::move(id)) {}
    std::string id() const override { return pinId; }
    std::string function() const override { return func; }
    std::string comment() const override { return comm; }
    const PinWire& wire() const override { return wireValue; }
    vorn::String shortLabel() const override { return shortText; }
    vorn::String longLabel() const override { return longText; }
    int32_t direction() const override { return dir; }

    std::string pinId, func, comm;
    PinWire wireValue;
    vorn::String shortText, longText;
    int32_t dir = kPinInput;
};

struct TestPinSource {
    std::vector<std::shared_ptr<TestPin>> pins;
    std::function<void(PinUsage&, const TestPin&)> usage;
    int resolveCount = 0;

    // Connectors of sections of pins, named "C<c>-S<s>-P<p>".
    void setConnectors(int connectors, int sections, int perSection) {
        pins.clear();
        for (int c = 1; c <= connectors; ++c)
            for (int s = 1; s <= sections; ++s)
                for (int p = 1; p <= perSection; ++p)
                    pins.push_back(std::make_shared<TestPin>("C" + std::to_string(c) + "-S" + std::to_string(s) +
                                                             "-P" + std::to_string(p)));
    }

    void install() {
        setPinoutHooks(
            [this](ICalibration&, EcuDefExtension&) {
                return std::vector<std::shared_ptr<const PinoutPin>>(pins.begin(), pins.end());
            },
            [this](PinUsage& u, ICalibration&, const PinoutPin& pin) {
                ++resolveCount;
                if (usage) usage(u, static_cast<const TestPin&>(pin));
                u.resolved = true;
            });
    }
};

}  // namespace vorncom::test
