#pragma once
// What the log view and log configuration benchmarks read: a temporary file
// of 2-byte samples (one channel after the other, removed with the file
// object), a bare fixed-rate channel over one channel of it, and a log of
// fixed-rate channels whose samples come from such a file or from values in
// memory, opened through the log files' own channel kinds.

#include "bench/WideLogSource.h"

#include "framework/services/units/UnitId.h"
#include "logdata/files/LogChannel.h"
#include "logdata/files/LogDataSource.h"
#include "logdata/files/SampleBlock.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class SampleFile {
public:
    // sample(channel, index) is asked in the file's order, so a generator
    // may carry its state (a noise sequence) from one sample to the next.
    SampleFile(std::string path, int64_t count, int channels, const std::function<int16_t(int, int64_t)>& sample)
        : m_path(std::move(path)), m_count(count) {
        m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        if (m_fd < 0) return;
        std::vector<int16_t> chunk(1 << 20);
        for (int channel = 0; channel < channels; ++channel) {
            for (int64_t done = 0; done < count;) {
                const int64_t k = std::min<int64_t>(int64_t(chunk.size()), count - done);
                for (int64_t i = 0; i < k; ++i)
                    chunk[size_t(i)] = sample(channel, done + i);
                if (::write(m_fd, chunk.data(), size_t(k) * 2) != k * 2) {
                    ::close(m_fd);
                    m_fd = -1;
                    return;
                }
                done += k;
            }
        }
    }
    ~SampleFile() {
        if (m_fd >= 0) ::close(m_fd);
        std::remove(m_path.c_str());
    }
    SampleFile(const SampleFile&) = delete;
    SampleFile& operator=(const SampleFile&) = delete;

    // False when the file could not be written whole.
    bool ok() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // Samples per channel.
    int64_t count() const { return m_count; }
    // Where the channel's first sample lies.
    off_t base(int channel) const { return off_t(channel) * off_t(m_count) * 2; }
    // n samples of the channel from first; false when the file holds fewer.
    bool read(int channel, uint64_t first, uint32_t n, int16_t* out) const {
        return ::pread(m_fd, out, size_t(n) * 2, base(channel) + off_t(first * 2)) == ssize_t(n) * 2;
    }

private:
    std::string m_path;
    int m_fd = -1;
    int64_t m_count;
};

// The benchmarks' wave: a slow sine of 8,000 with 1,000 counts of noise.
inline std::function<int16_t(int, int64_t)> noisyWave() {
    return [noise = uint32_t(1)](int, int64_t i) mutable {
        noise = noise * 1103515245u + 12345u;
        return int16_t(8000.0 * std::sin(double(i) / 50000.0) + double((noise >> 16) % 2001) - 1000.0);
    };
}

// One channel of a sample file as a fixed-rate channel of its own, without
// a source, decoding its 2-byte elements; a short read aborts.
class FileChannel : public yev::LogChannel {
public:
    FileChannel(const SampleFile& file, int channel, const char* name, int64_t period, bool autoRange)
        : LogChannel(info(file.count(), name, period, autoRange), nullptr),
          m_file(file),
          m_channel(channel),
          m_period(period) {}

    static yev::LogChannelInfoPtr info(int64_t n, const char* name, int64_t period, bool autoRange) {
        yev::LogChannelInfoPtr i(new yev::LogChannelInfo());
        i->name = vorn::String(name);
        i->setFlag(yev::LogChannelInfo::FieldDecode, false);
        i->layout.setRawType(0x48);
        i->setFlag(yev::LogChannelInfo::OwnData, true);
        if (autoRange) i->setFlag(yev::LogChannelInfo::AutoRange, true);
        i->rate = yev::SampleRate::fromNanoseconds(uint64_t(period));
        i->sampleCount = uint64_t(n);
        i->interpolation = 0;
        return i;
    }
    uint32_t readSamples(yev::SampleBlock& block, uint64_t& next) override {
        const uint64_t size = uint64_t(m_file.count());
        const uint64_t first = block.start;
        const uint32_t n = first >= size ? 0 : uint32_t(std::min<uint64_t>(block.count, size - first));
        thread_local std::vector<int16_t> raw;
        raw.resize(n);
        if (!m_file.read(m_channel, first, n, raw.data())) std::abort();
        if (block.acceptsValues && block.values.size() >= n) {
            // Plain doubles where the reader takes them, as the formats' sources hand them.
            for (uint32_t k = 0; k < n; ++k)
                block.values[k] = double(raw[k]);
            block.valuesHeld = true;
        } else {
            for (uint32_t k = 0; k < n; ++k)
                block.samples[k] = yev::doubleSample(double(raw[k]));
        }
        next = first + n;
        return n;
    }
    bool indexAtTime(yev::TimeValue t, uint64_t& index) override {
        const int64_t i = std::max<int64_t>(0, t.count / m_period);
        index = uint64_t(std::min<int64_t>(i, m_file.count() - 1));
        return i < m_file.count();
    }
    yev::TimeValue timeAtIndex(uint64_t i) override {
        return yev::TimeValue(int64_t(std::min<uint64_t>(i, uint64_t(m_file.count() - 1))) * m_period);
    }
    bool hasSamples() override { return m_file.count() > 0; }
    bool onChannelChanged(yev::LogChannel&) override { return false; }
    yev::TimeValue duration() override { return timeAtIndex(uint64_t(m_file.count())); }
    bool valueRange(double&, double&) override { return false; }
    bool isComputed() const override { return false; }

private:
    const SampleFile& m_file;
    int m_channel;
    int64_t m_period;
};

// A log of fixed-rate channels of one period and one length; without a
// limits queue it computes no limits of its own.
class FixedRateLog : public yev::LogDataSource {
public:
    // Fills out with n samples of the channel from first; the count read,
    // 0 when the samples cannot be had.
    using Reader = std::function<uint32_t(uint64_t first, uint32_t n, yev::PackedSample* out)>;
    struct Channel {
        const char* name;
        int32_t interpolation;
        Reader read;
        // The file's units, empty for none.
        const char* units = "";
    };

    FixedRateLog(yev::LogDataSourceHost* host, KindsFactory& factory, yev::LogLimitsQueue* limits, const char* name,
                 int64_t period, uint64_t samples, std::vector<Channel> channels)
        : LogDataSource(host, {&factory, limits, nullptr}),
          m_name(name),
          m_period(period),
          m_samples(samples),
          m_channels(std::move(channels)) {}
    // A limits job still running reads through the readers.
    ~FixedRateLog() override { close(); }

    // The samples of a file's channel.
    static Reader fileReader(const SampleFile& file, int channel) {
        return [&file, channel](uint64_t first, uint32_t n, yev::PackedSample* out) -> uint32_t {
            thread_local std::vector<int16_t> raw;
            raw.resize(n);
            if (!file.read(channel, first, n, raw.data())) return 0;
            for (uint32_t k = 0; k < n; ++k)
                out[k] = yev::doubleSample(double(raw[k]));
            return n;
        };
    }
    // Values held by the reader.
    static Reader memoryReader(std::vector<double> values) {
        return [values = std::move(values)](uint64_t first, uint32_t n, yev::PackedSample* out) -> uint32_t {
            for (uint32_t k = 0; k < n; ++k)
                out[k] = yev::doubleSample(values[first + k]);
            return n;
        };
    }

    bool isStreamed() override { return false; }
    bool save(vorn::String*, const vorn::String&) override { return false; }
    uint32_t readSamples(uint32_t index, yev::SampleBlock& block, uint64_t& next) override {
        next = block.start;
        if (index >= m_channels.size() || block.start >= m_samples) return 0;
        const uint32_t want = uint32_t(std::min<uint64_t>(block.count, m_samples - block.start));
        const uint32_t n = m_channels[index].read(block.start, want, block.samples.data());
        if (!block.times.empty())
            for (uint32_t k = 0; k < n; ++k)
                block.times[k] = yev::TimeValue(int64_t(block.start + k) * m_period);
        next = block.start + n;
        return n;
    }
    bool indexAtTime(uint32_t, yev::TimeValue t, uint64_t& index) override {
        const int64_t i = std::max<int64_t>(0, t.count / m_period);
        index = uint64_t(std::min<int64_t>(i, int64_t(m_samples) - 1));
        return i < int64_t(m_samples);
    }
    void timeAtIndex(yev::TimeValue& time, uint32_t, uint64_t i) override { time = yev::TimeValue(int64_t(i) * m_period); }
    void channelDuration(yev::TimeValue& time, yev::LogChannel&) override { time = duration(); }
    void displayName(vorn::String& out) override { out = vorn::String(m_name); }
    bool writeToStf(yev::stf::File&) override { return false; }
    void createLoggerSetup(vorn::RCPtr<yev::LoggerSetup>& out) override { out.reset(); }
    bool trim(const yev::TRange&, const std::function<void(double)>&, const uint8_t*) override { return false; }

protected:
    bool load(const vorn::String&, vorn::String*, ChannelsStateImpl& set) override {
        m_infos.clear();
        for (const Channel& channel : m_channels) {
            yev::LogChannelInfoPtr info(new yev::LogChannelInfo());
            info->name = vorn::String(channel.name);
            info->setFlag(yev::LogChannelInfo::FieldDecode, false);
            info->layout.setRawType(0x48);
            info->setFlag(yev::LogChannelInfo::Enabled, true);
            info->rate = yev::SampleRate::fromNanoseconds(uint64_t(m_period));
            info->sampleCount = m_samples;
            info->interpolation = channel.interpolation;
            if (*channel.units) info->setFileUnits(vorn::units::UnitID(vorn::String(channel.units)));
            m_infos.push_back(info);
        }
        buildChannels(set);
        indexChannels(set);
        return true;
    }
    void unload() override {}
    void info(yev::LogDataSourceInfo& out) override {
        out.channelCount = uint32_t(m_infos.size());
        out.duration = duration();
    }
    yev::LogChannelInfoPtr channelInfo(uint32_t index) override { return m_infos.at(index); }

private:
    yev::TimeValue duration() const { return yev::TimeValue(int64_t(m_samples - 1) * m_period); }

    const char* m_name;
    int64_t m_period;
    uint64_t m_samples;
    std::vector<Channel> m_channels;
    std::vector<yev::LogChannelInfoPtr> m_infos;
};

}  // namespace bench
