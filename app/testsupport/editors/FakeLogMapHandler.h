#pragma once
// A log-map handler for tests of its users (the value modes, the log-map
// control view): its settings and figures are the public fields of the
// interface, set by the test; it counts the calls of its operations. The
// factory guard registers a factory that hands out fakes and remembers the
// last one made, and unregisters it again.

#include "app/base/browser/LogMapHandler.h"

#include <memory>

namespace editors_test {

class FakeLogMapHandler : public LogMapHandler {
public:
    void setActive(bool on) override { active = on; }
    bool isActive() const override { return active; }
    void serialize(vorn::Archive&) override {}
    bool hasBaseMap() const override { return baseMap; }
    void applyOneAdjustment() override { ++adjustmentsApplied; }
    bool setAutomapping(bool on) override {
        ++automappingRequests;
        return LogMapHandler::setAutomapping(on);
    }
    int restartCapturing() override {
        ++restarts;
        return 0;
    }

    bool active = false;
    bool baseMap = true;
    int adjustmentsApplied = 0;
    int restarts = 0;
    int automappingRequests = 0;
};

struct FakeLogMapHandlerFactory {
    FakeLogMapHandlerFactory() {
        setLogMapHandlerFactory([this](vorncom::LogMap&, vorncom::ICalibration&) -> std::unique_ptr<LogMapHandler> {
            auto handler = std::make_unique<FakeLogMapHandler>();
            last = handler.get();
            return handler;
        });
    }
    ~FakeLogMapHandlerFactory() { setLogMapHandlerFactory(LogMapHandlerFactory()); }
    FakeLogMapHandlerFactory(const FakeLogMapHandlerFactory&) = delete;
    FakeLogMapHandlerFactory& operator=(const FakeLogMapHandlerFactory&) = delete;

    FakeLogMapHandler* last = nullptr;
};

}  // namespace editors_test
