#pragma once
// What the log benchmarks wait on while a log file loads on its own thread:
// its one load report and whether its channel set was published.

#include "framework/core/TextConversion.h"
#include "logdata/files/LogEvents.h"

#include <string>

namespace bench {

class LogLoadWatch : public vorn::GuardedObject,
                     public vorn::EventHandler<yev::events::LogLoaded>,
                     public vorn::EventHandler<yev::events::ChannelsChanged> {
public:
    void handle(const yev::events::LogLoaded& e) override {
        loaded = e.success ? 1 : -1;
        message = vorn::toUtf8(e.message);
    }
    void handle(const yev::events::ChannelsChanged&) override { channels = true; }
    // 0 while loading, 1 loaded, -1 failed.
    int loaded = 0;
    bool channels = false;
    std::string message;
};

}  // namespace bench
