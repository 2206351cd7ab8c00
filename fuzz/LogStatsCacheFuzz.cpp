// Reads arbitrary bytes as the statistics cache file of a log channel. A
// wrong, short or hostile file must be deleted or ignored, never trusted:
// no crash, no allocation beyond the file's size, and statistics stored only
// from a file whose sizes all fit it.
//
// The input's first eight bytes become the log file's time stamp, so that
// the fuzzer gets past the time check to the key, sizes and entries.

#include "framework/core/FsPath.h"
#include "fuzz/ScratchFolder.h"
#include "framework/core/TextConversion.h"
#include "logdata/files/LogChannel.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

class FuzzSource : public yev::LogChannelSourceHooks {
public:
    yev::ReadWriteLock& sourceLock() override { return lock; }
    vorn::String sourceFilePath() const override { return path; }
    void notifyDataChanged(yev::LogChannel&) override {}
    void notifyPropertiesChanged(yev::LogChannel&) override {}
    void notifyLimitsChanged(yev::LogChannel&) override {}
    void notifyPeakDataChanged(yev::LogChannel&) override {}
    void requestLimits(yev::LogChannel&) override {}
    void prioritiseLimits(yev::LogChannel&) override {}
    void cancelLimits(yev::LogChannel&) override {}

    yev::ReadWriteLock lock;
    vorn::String path;
};

class FuzzChannel : public yev::LogChannel {
public:
    using LogChannel::LogChannel;
    uint32_t readSamples(yev::SampleBlock&, uint64_t& next) override {
        next = 0;
        return 0;
    }
    bool indexAtTime(yev::TimeValue, uint64_t& index) override {
        index = 0;
        return false;
    }
    yev::TimeValue timeAtIndex(uint64_t) override { return yev::TimeValue(0); }
    bool hasSamples() override { return false; }
    bool onChannelChanged(yev::LogChannel&) override { return false; }
    yev::TimeValue duration() override { return yev::TimeValue(0); }
    bool valueRange(double&, double&) override { return false; }
    bool isComputed() const override { return false; }
};

struct Setup {
    Setup() {
        const auto& scratch = vorn::fuzz::ScratchFolder::instance();
        setenv("XDG_CACHE_HOME", scratch.file("cache").c_str(), 1);
        // The log's name, beyond ASCII, names its cache folder too.
        const std::string name = vorn::fuzz::beyondAscii("run.stf");
        logFile = scratch.file(name);
        scratch.put(name, "log", 3);
        source.path = vorn::fromNativePath(logFile);
    }
    std::string logFile;
    FuzzSource source;
};

Setup& setup() {
    static Setup s;
    return s;
}

// The seeds' channel: the same name and description as their writer's.
vorn::RCPtr<FuzzChannel> newChannel() {
    yev::LogChannelInfoPtr info(new yev::LogChannelInfo());
    info->name = "Fuzz Channel";
    return vorn::RCPtr<FuzzChannel>(new FuzzChannel(info, &setup().source));
}

// A Windows file time as the file system's time.
bool setFileTime(const std::string& path, uint64_t fileTime) {
    constexpr uint64_t kUnixEpoch = 116444736000000000ULL;
    // Within some centuries of 1970, so the clocks convert without overflow.
    if (fileTime <= kUnixEpoch || fileTime - kUnixEpoch > (uint64_t(1) << 55)) return false;
    const int64_t since1970 = static_cast<int64_t>(fileTime - kUnixEpoch);
    const auto system = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(since1970 * 100)));
    std::error_code error;
    fs::last_write_time(path, std::chrono::file_clock::from_sys(system), error);
    return !error;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Setup& s = setup();
    uint64_t stamp = 0;
    if (size >= 8) std::memcpy(&stamp, data, 8);
    if (!setFileTime(s.logFile, stamp)) setFileTime(s.logFile, 133000000000000000ull);

    vorn::RCPtr<FuzzChannel> channel = newChannel();
    const std::string path = vorn::toNativePath(channel->statisticsCachePath());
    check(!path.empty());
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    const bool loaded = channel->loadStatistics();
    if (loaded) {
        // Everything taken from the file fits in it.
        yev::PeakEntry entry;
        uint32_t entries = 0;
        while (channel->readPeakData(entries, &entry, 1) == 1)
            ++entries;
        check(60 + uint64_t(entries) * 8 <= size);
        const yev::LogChannelInfoPtr info = channel->info();
        check(!(info->secondaryRange.low > info->secondaryRange.high));
    }
    fs::remove(path, error);
    return 0;
}
