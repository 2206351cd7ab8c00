/*
 * Gives a test a real log context whose single log comes from memory instead of a parsed file. The
 * fixture registers a factory for its own log type and makes the type detector answer with that
 * code, so opening a placeholder file yields the in-memory log filled from the given channels. The
 * constructor runs the event loop until the channels are listed, and the destructor undoes the
 * global registrations. Because those are global, only one such context should exist at a time.
 */
#pragma once
// A log context over one small log held in memory and opened from a
// temporary folder: named double channels, one sample a second from 0 s.

#include "framework/core/TextConversion.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/config/context/LogContextImpl.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/LogFormatRegistry.h"
#include "logdata/testsupport/ConfigLogSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace yev::guitest {

inline constexpr int kContextLogCode = 84;
// Ticks in one second, as sample times are counted in nanoseconds.
inline constexpr int64_t kSecond = 1000000000;

struct Channel {
    const char* name;
    std::vector<double> values;  // one a second from 0 s
};

using Kinds = configtest::Kinds;

// The shared in-memory log, its records filled from the channels.
class MemoryLog : public configtest::ConfigLog {
public:
    MemoryLog(LogDataSourceHost* host, Kinds& kinds, const std::vector<Channel>& channels) : ConfigLog(host, kinds) {
        logDuration = TimeValue(0);
        for (const Channel& c : channels) {
            configtest::Record r;
            r.info = configtest::doubleChannel(vorn::String(c.name), c.values.size());
            // For an empty channel minmax_element would return the end iterator, which must not be
            // dereferenced, so the data range is left alone.
            if (!c.values.empty()) {
                const auto [low, high] = std::minmax_element(c.values.begin(), c.values.end());
                r.info->dataRange = TRange(*low, *high);
            }
            r.values = c.values;
            for (std::size_t i = 0; i < c.values.size(); ++i) r.times.push_back(int64_t(i) * kSecond);
            // The longest channel sets the duration, counted as samples times one second: two
            // values lie at 0 s and 1 s and give a duration of 2 s.
            logDuration = TimeValue(std::max(logDuration.count, int64_t(c.values.size()) * kSecond));
            records.push_back(std::move(r));
        }
    }
    void displayName(vorn::String& out) override { out = vorn::String("memory"); }
};

// Opens the channels as one log of a fresh context.
struct ContextLog {
    // The folder and kinds come before the context so that they are destroyed after it; the log is
    // built with a reference to kinds.
    vorn::testing_support::TempFolder folder{"calvix-config-gui"};
    Kinds kinds;
    std::unique_ptr<LogContextImpl> context;
    LogFilePtr file;

    explicit ContextLog(std::vector<Channel> channels) {
        // The factory captures this, so the fixture must stay at its address while registered.
        registerLogDataSource(kContextLogCode, [this, channels](LogDataSourceHost* host) -> LogDataSourcePtr {
            return LogDataSourcePtr(new MemoryLog(host, kinds, channels));
        });
        setLogTypeDetector([](const vorn::String&) { return kContextLogCode; });
        context = std::make_unique<LogContextImpl>();
        context->channelsModel();
        folder.put("memory.log", "log");
        file = context->openFiles().openLogFile(vorn::String::FromUTF8(folder.file("memory.log").c_str()));
        // Opening finishes through the event loop, so tests start only once the file is open and
        // its channels are listed.
        EXPECT_TRUE(vorn::testing_support::runLoopUntil([this] {
            return file && file->isOpen() && context->channelsModel().rowCount(vorn::ModelIndex()) > 0;
        }));
    }
    ~ContextLog() {
        // The order matters: logs are closed first, then the context goes, and only then is the
        // factory that refers to this object replaced by an empty one.
        context->openFiles().closeAll();
        context.reset();
        registerLogDataSource(kContextLogCode, {});
        setLogTypeDetector({});
    }
};

}  // namespace yev::guitest
