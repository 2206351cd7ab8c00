#pragma once
// Small in-memory channels for the log view's tests: typed double samples
// at stored times or a fixed period from 0, one that blocks its reads until
// the test opens it, and one whose reads fail after a number of blocks (a
// file cut under the channel).

#include "logdata/files/LogChannel.h"
#include "logdata/files/SampleBlock.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace yev::viewtest {

inline LogChannelInfoPtr doubleInfo(SampleRate rate, uint64_t count, int32_t interpolation, bool autoRange = true) {
    LogChannelInfoPtr info(new LogChannelInfo());
    info->name = vorn::String("ch");
    info->setFlag(LogChannelInfo::FieldDecode, false);
    info->layout.setRawType(0x48);
    info->setFlag(LogChannelInfo::OwnData, true);
    info->setFlag(LogChannelInfo::AutoRange, autoRange);
    info->rate = rate;
    info->sampleCount = count;
    info->interpolation = interpolation;
    return info;
}

class TestChannel : public LogChannel {
public:
    // period 0: the times are stored; else sample i is at i x period.
    TestChannel(std::vector<int64_t> times, std::vector<double> values, int64_t period, int32_t interpolation,
                bool autoRange = true)
        : LogChannel(doubleInfo(period ? SampleRate::fromNanoseconds(uint64_t(period)) : SampleRate(SampleRate::Variable),
                                values.size(), interpolation, autoRange),
                     nullptr),
          m_times(std::move(times)),
          m_values(std::move(values)),
          m_period(period) {}

    uint32_t readSamples(SampleBlock& block, uint64_t& next) override {
        beforeRead();
        const uint64_t size = m_values.size();
        const uint64_t first = block.start;
        const uint32_t n = first >= size ? 0 : uint32_t(std::min<uint64_t>(block.count, size - first));
        for (uint32_t k = 0; k < n; ++k) {
            block.samples[k] = doubleSample(m_values[first + k]);
            if (!block.times.empty()) block.times[k] = TimeValue(timeOf(first + k));
        }
        next = first + n;
        return n;
    }
    bool indexAtTime(TimeValue t, uint64_t& index) override {
        index = 0;
        const uint64_t size = m_values.size();
        if (size == 0 || t.count < timeOf(0)) return true;
        // The first sample stamped at t, else the last one before t.
        uint64_t lo = 0, hi = size;
        while (lo < hi) {
            const uint64_t mid = (lo + hi) / 2;
            if (timeOf(mid) < t.count)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo == size || timeOf(lo) > t.count) --lo;
        index = lo;
        return t.count <= timeOf(size - 1);
    }
    TimeValue timeAtIndex(uint64_t i) override {
        return TimeValue(m_values.empty() ? 0 : timeOf(std::min<uint64_t>(i, m_values.size() - 1)));
    }
    bool hasSamples() override { return !m_values.empty(); }
    bool onChannelChanged(LogChannel&) override { return false; }
    TimeValue duration() override { return TimeValue(m_values.empty() ? 0 : timeOf(m_values.size() - 1)); }
    bool valueRange(double&, double&) override { return false; }
    bool isComputed() const override { return false; }

protected:
    virtual void beforeRead() {}

private:
    int64_t timeOf(uint64_t i) const { return m_period ? int64_t(i) * m_period : m_times[i]; }
    std::vector<int64_t> m_times;
    std::vector<double> m_values;
    int64_t m_period;
};

// Reads wait until open() once closed() was called: a plotting or limits
// job on it stays busy while the test looks.
class GateChannel : public TestChannel {
public:
    using TestChannel::TestChannel;
    void close() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_open = false;
    }
    void open() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_open = true;
        m_wake.notify_all();
    }
    // Until a reader is held at the gate.
    bool hasWaiter() { return waiters() > 0; }
    int waiters() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_waiters;
    }

protected:
    void beforeRead() override {
        std::unique_lock<std::mutex> hold(m_lock);
        ++m_waiters;
        m_wake.wait(hold, [this] { return m_open; });
        --m_waiters;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_open = true;
    int m_waiters = 0;
};

// The reads after the first `good` ones throw, as a source whose file was
// cut does.
class FailingChannel : public TestChannel {
public:
    FailingChannel(int good, std::vector<double> values)
        : TestChannel({}, std::move(values), 1000, 0), m_good(good) {}

protected:
    void beforeRead() override {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_good-- <= 0) throw std::runtime_error("log file cut short");
    }

private:
    std::mutex m_lock;
    int m_good;
};

inline std::vector<TimeValue> columnTimes(std::initializer_list<int64_t> times) {
    std::vector<TimeValue> out;
    for (int64_t t : times)
        out.emplace_back(t);
    return out;
}

}  // namespace yev::viewtest
