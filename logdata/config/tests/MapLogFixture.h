/*
 * Opens a LogFile on made-up channels. open() stores the channels in the list behind
 * logChannels(), registers a factory for kMapLogCode and sets a detector that returns that code
 * for whatever name it is given. The MapLog that the factory then builds turns the list into
 * records. TearDown() closes the file and replaces both registrations with empty ones.
 */
#pragma once
// A small log for the map and plot tests, opened from a temporary folder:
// named channels of samples one a second from 0 s.

#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/config/tests/ConfigLogSource.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/LogFormatRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace yev::configtest {

using vorn::testing_support::runLoopUntil;
using vorn::testing_support::TempFolder;

inline constexpr int kMapLogCode = 83;
inline constexpr int64_t kSecond = 1000000000;

struct Channel {
    const char* name;
    std::vector<double> values;  // one a second from 0 s
    // A fixed rate of 1 Hz rather than stamped samples.
    bool fixedRate = false;
};

// Carries the channels from open() to the MapLog constructor, which is handed just the host and
// the kinds. The list outlives a test and stays until the next open() replaces it.
inline std::vector<Channel>& logChannels() {
    static std::vector<Channel> channels;
    return channels;
}

class MapLog : public ConfigLog {
public:
    MapLog(LogDataSourceHost* host, Kinds& kinds) : ConfigLog(host, kinds) {
        size_t longest = 0;
        for (const Channel& c : logChannels()) {
            std::vector<int64_t> times;
            for (size_t i = 0; i < c.values.size(); ++i) times.push_back(int64_t(i) * kSecond);
            LogChannelInfoPtr info = doubleChannel(vorn::String(c.name), c.values.size());
            if (c.fixedRate) info->rate = SampleRate::fromNanoseconds(uint64_t(kSecond));
            records.push_back({info, times, c.values});
            longest = std::max(longest, c.values.size());
        }
        // Each sample fills a whole second, so three samples at 0, 1 and 2 s give a log of 3 s.
        // With no channels the duration is 0.
        logDuration = TimeValue(int64_t(longest) * kSecond);
    }
};

struct MapLogTest : ::testing::Test {
    TempFolder folder{"calvix-logmap"};
    Kinds factory;
    vorn::RCPtr<LogFile> file;

    // The channels must be stored before file->open(), since MapLog reads them while it is being
    // built. A failed ASSERT_TRUE returns from this method but not from the calling test.
    void open(std::vector<Channel> channels) {
        logChannels() = std::move(channels);
        registerLogDataSource(kMapLogCode, [this](LogDataSourceHost* host) -> LogDataSourcePtr {
            return LogDataSourcePtr(new MapLog(host, factory));
        });
        setLogTypeDetector([](const vorn::String&) { return kMapLogCode; });
        folder.put("map.log", "log");
        file = vorn::RCPtr<LogFile>(new LogFile(vorn::RefCountedGuardedPtr<LogFile>()));
        file->setFileName(vorn::String::FromUTF8(folder.file("map.log").c_str()));
        file->open();
        ASSERT_TRUE(runLoopUntil([this] { return file->isOpen(); }));
        file->setActive(true);
    }
    void TearDown() override {
        if (file) file->close();
        // The registered factory captures this fixture, so it must be replaced before the fixture
        // is destroyed.
        registerLogDataSource(kMapLogCode, {});
        setLogTypeDetector({});
    }
};

}  // namespace yev::configtest
