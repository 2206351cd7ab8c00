#include "logdata/config/XYPlotThread.h"

#include "framework/core/Exception.h"
#include "framework/core/Logger.h"
#include "logdata/config/tests/MapLogFixture.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/TrackCursors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace yev {
namespace {

using XYPlotThreadTest = configtest::MapLogTest;
using configtest::kSecond;
using configtest::runLoopUntil;

XYPlotRequest plotOf(LogFile& file) {
    XYPlotRequest r;
    r.render.width = r.render.height = 11;
    r.render.xMaximum = r.render.yMaximum = 10;
    r.render.zMaximum = 10;
    r.render.density = false;
    r.render.markerSize = 1;
    for (uint32_t i = 0; i < 256; ++i) r.render.colours[i] = 0xFF000000u | i;
    r.find = TrackChannelSource::ofFile(file).find;
    r.xChannel = "X";
    r.yChannel = "Y";
    r.zChannel = "Value";
    return r;
}

}  // namespace

TEST_F(XYPlotThreadTest, PublishesTheLogsSamplesWithTheirTimes) {
    open({{"X", {1, 1, 4, 9}}, {"Y", {1, 1, 5, 9}}, {"Value", {0, 10, 5, 5}}, {"F", {0, 0, 9, 0}}});
    XYPlotThread thread;
    int updates = 0;
    vorn::SignalConnection connection = thread.updated.connect([&] { ++updates; });
    XYImage image;
    EXPECT_FALSE(thread.image(image));
    EXPECT_EQ(thread.timeAt(0, 0), TimeValue(-1));

    thread.request(plotOf(*file));
    ASSERT_TRUE(runLoopUntil([&] { return updates > 0 && !thread.isBusy(); }));
    ASSERT_TRUE(thread.image(image));
    EXPECT_EQ(image.timeOf(1, 9), TimeValue(0));  // the first of two samples there
    EXPECT_EQ(image.timeOf(4, 5), TimeValue(2 * kSecond));
    EXPECT_EQ(image.pixel(1, 9) & 0xFF, 255u);    // the later marker lies on top
    EXPECT_EQ(thread.timeAt(10, 0), TimeValue(3 * kSecond));  // nearest drawn pixel (9, 1)

    // Through the builder's options: the filter rejects the sample at 2 s,
    // and a part of the log is shown.
    XYPlotRequest filtered = plotOf(*file);
    auto options = std::make_shared<LogMapBuilderOptions>();
    options->xChannel = "X";
    options->yChannel = "Y";
    options->valueChannel = "Value";
    options->filters[0] = {vorn::String("F"), -1, 1, 0};
    filtered.options = options;
    filtered.start = TimeValue(kSecond);
    filtered.end = TimeValue(3 * kSecond);
    const int before = updates;
    thread.request(filtered);
    ASSERT_TRUE(runLoopUntil([&] { return updates > before && !thread.isBusy(); }));
    ASSERT_TRUE(thread.image(image));
    EXPECT_EQ(image.timeOf(1, 9), TimeValue(kSecond));
    EXPECT_EQ(image.timeOf(4, 5), TimeValue(-1));
    EXPECT_EQ(image.timeOf(9, 1), TimeValue(-1));  // past the range

    // A missing channel gives an empty plot.
    XYPlotRequest missing = plotOf(*file);
    missing.yChannel = "Nothing";
    const int again = updates;
    thread.request(missing);
    ASSERT_TRUE(runLoopUntil([&] { return updates > again && !thread.isBusy(); }));
    ASSERT_TRUE(thread.image(image));
    EXPECT_EQ(thread.timeAt(1, 9), TimeValue(-1));
}

// Channels of one fixed rate are read block by block into columns; the
// image must be the one a stamped copy of X gives, whose samples are read
// one by one with the values of Y and Z at their times: across block edges,
// with a range ending inside a block, with a Y channel that ends before X,
// with gaps (NaN) and -0 in X and Y, and over a log shorter than a block.
TEST_F(XYPlotThreadTest, FixedRateChannelsDrawWhatStampedSamplesDraw) {
    constexpr int kCount = 9000;  // past two of the reader's blocks
    const double nan = std::nan("");
    std::vector<double> xs, ys, zs, shortYs, gappyXs, gappyYs, fewXs, fewYs;
    for (int i = 0; i < kCount; ++i) {
        xs.push_back(double((i * 7) % 11));
        ys.push_back(double((i * 3 + i / 13) % 11));
        zs.push_back(double(i % 10));
        if (i < 5000) shortYs.push_back(double((i * 5) % 11));
        gappyXs.push_back(i % 17 == 3 ? nan : i % 23 == 0 ? -0.0 : xs.back());
        gappyYs.push_back(i % 19 == 5 ? nan : i % 29 == 0 ? -0.0 : ys.back());
        if (i < 100) {
            fewXs.push_back(i % 9 == 4 ? nan : double((i * 5) % 11));
            fewYs.push_back(double((i * 2 + 1) % 11));
        }
    }
    open({{"X", xs, true},
          {"Y", ys, true},
          {"Value", zs, true},
          {"Short Y", shortYs, true},
          {"Stamped X", xs},
          {"Gappy X", gappyXs, true},
          {"Gappy Y", gappyYs, true},
          {"Stamped Gappy X", gappyXs},
          {"Few X", fewXs, true},
          {"Few Y", fewYs, true},
          {"Stamped Few X", fewXs}});
    XYPlotThread thread;
    int updates = 0;
    vorn::SignalConnection connection = thread.updated.connect([&] { ++updates; });
    auto draw = [&](XYPlotRequest r) {
        const int before = updates;
        thread.request(std::move(r));
        EXPECT_TRUE(runLoopUntil([&] { return updates > before && !thread.isBusy(); }));
        XYImage image;
        EXPECT_TRUE(thread.image(image));
        return image;
    };
    struct Case {
        const char* what;
        const char* x;
        const char* y;
        bool density;
        int64_t start, end;  // seconds; equal for the whole log
    };
    const Case cases[] = {
        {"markers over the whole log", "X", "Y", false, 0, 0},
        {"density over the whole log", "X", "Y", true, 0, 0},
        {"a range ending inside a block", "X", "Y", false, 1000, 4100},
        {"density over a range ending inside a block", "X", "Y", true, 1000, 4100},
        {"a Y channel shorter than X", "X", "Short Y", false, 0, 0},
        {"density with a Y channel shorter than X", "X", "Short Y", true, 0, 0},
        {"markers with gaps", "Gappy X", "Gappy Y", false, 0, 0},
        {"density with gaps", "Gappy X", "Gappy Y", true, 0, 0},
        {"markers over a log shorter than a block", "Few X", "Few Y", false, 0, 0},
        {"density over a log shorter than a block", "Few X", "Few Y", true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XYPlotRequest fixed = plotOf(*file);
        fixed.render.density = c.density;
        fixed.xChannel = vorn::String(c.x);
        fixed.yChannel = vorn::String(c.y);
        fixed.start = TimeValue(c.start * kSecond);
        fixed.end = TimeValue(c.end * kSecond);
        XYPlotRequest stamped = fixed;
        stamped.xChannel = vorn::String::FromUTF8(("Stamped " + std::string(c.x)).c_str());
        const XYImage a = draw(fixed), b = draw(stamped);
        ASSERT_EQ(a.width, 11);
        ASSERT_EQ(b.width, 11);
        EXPECT_EQ(a.pixels, b.pixels);
        EXPECT_EQ(a.times, b.times);
        EXPECT_NE(std::count(a.pixels.begin(), a.pixels.end(), 0u), std::ptrdiff_t(a.pixels.size()));
    }
}

}  // namespace yev

namespace yev {

// A newer request ends the running pass, whose columns are read ahead on a
// thread of their own, and the image is the newer one's alone.
TEST_F(XYPlotThreadTest, ANewerRequestEndsAPassReadAheadAndDrawsItsOwnImage) {
    constexpr int kCount = 300000;
    std::vector<double> xs, ys, zs;
    for (int i = 0; i < kCount; ++i) {
        xs.push_back(double((i * 7) % 11));
        ys.push_back(double((i * 3 + i / 13) % 11));
        zs.push_back(double(i % 10));
    }
    open({{"X", xs, true}, {"Y", ys, true}, {"Value", zs, true}});
    XYPlotThread thread;
    int updates = 0;
    vorn::SignalConnection connection = thread.updated.connect([&] { ++updates; });
    XYPlotRequest small = plotOf(*file);
    small.start = TimeValue(10 * kSecond);
    small.end = TimeValue(40 * kSecond);

    thread.request(small);
    ASSERT_TRUE(runLoopUntil([&] { return updates > 0 && !thread.isBusy(); }));
    XYImage alone;
    ASSERT_TRUE(thread.image(alone));

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        XYPlotRequest whole = plotOf(*file);
        whole.render.density = round % 2 == 0;
        const int before = updates;
        thread.request(whole);
        thread.request(small);
        // Should the whole pass have ended before the newer request came,
        // its image is followed by the newer one's.
        EXPECT_TRUE(runLoopUntil([&] {
            XYImage image;
            return updates > before && !thread.isBusy() && thread.image(image) && image.pixels == alone.pixels &&
                   image.times == alone.times;
        }));
    }
}

// A pass whose log cannot be read (a file cut under it throws from its
// reads) ends with no image and leaves the thread serving the next request.
TEST_F(XYPlotThreadTest, APassWhoseReadsThrowEndsAndTheNextRequestDraws) {
    open({{"X", {1, 4}}, {"Y", {1, 5}}, {"Value", {0, 5}}});
    XYPlotThread thread;
    int updates = 0;
    vorn::SignalConnection connection = thread.updated.connect([&] { ++updates; });
    std::atomic<int> reads{0};
    XYPlotRequest broken = plotOf(*file);
    broken.find = [&reads](const vorn::String& name) -> LogChannelPtr {
        ++reads;
        throw vorn::Exception(vorn::String("The log file is shorter than when it was opened: ") + name);
    };
    thread.request(broken);
    ASSERT_TRUE(runLoopUntil([&] { return reads.load() > 0 && !thread.isBusy(); }));
    XYImage image;
    EXPECT_FALSE(thread.image(image));

    thread.request(plotOf(*file));
    ASSERT_TRUE(runLoopUntil([&] { return updates > 0 && !thread.isBusy(); }));
    ASSERT_TRUE(thread.image(image));
    EXPECT_EQ(image.timeOf(4, 5), TimeValue(kSecond));
}

}  // namespace yev

namespace yev {

// A fixed-rate log over several of the read-ahead's batches draws, through
// the worker's threads, the image one thread gives drawing its samples one
// by one; the pixels are counted from the same batches in the order read.
TEST_F(XYPlotThreadTest, ALogOverManyBatchesDrawsTheImageOfItsSamplesOneByOne) {
    constexpr int kCount = 70001;  // four batches and a part
    const double nan = std::nan("");
    std::vector<double> xs, ys;
    std::vector<XYPlotSample> samples;
    for (int i = 0; i < kCount; ++i) {
        // Slow sweeps with noise, values off the plot and gaps.
        xs.push_back(i % 4099 == 7 ? nan : 5.0 + 4.8 * std::sin(i / 900.0) + 0.1 * ((i * 37) % 7) - 0.3);
        ys.push_back(i % 5003 == 11 ? 12.0 : 5.0 + 4.9 * std::sin(i / 131.0) + 0.07 * ((i * 11) % 5));
        XYPlotSample s;
        s.x = xs.back();
        s.y = ys.back();
        s.z = ys.back();  // Z is the Value channel, a copy of Y
        s.time = TimeValue(int64_t(i) * kSecond);
        samples.push_back(s);
    }
    open({{"X", xs, true}, {"Y", ys, true}, {"Value", ys, true}});
    XYPlotThread thread;
    int updates = 0;
    vorn::SignalConnection connection = thread.updated.connect([&] { ++updates; });
    for (bool density : {true, false}) {
        SCOPED_TRACE(density ? "density" : "markers");
        XYPlotRequest r = plotOf(*file);
        r.render.width = 97;
        r.render.height = 61;
        r.render.density = density;
        XYImage expected;
        size_t at = 0;
        ASSERT_TRUE(renderXYPlot(r.render, std::function<bool(XYPlotSample&)>([&](XYPlotSample& s) {
                                     if (at >= samples.size()) return false;
                                     s = samples[at++];
                                     return true;
                                 }),
                                 {}, expected));
        const int before = updates;
        thread.request(r);
        ASSERT_TRUE(runLoopUntil([&] { return updates > before && !thread.isBusy(); }));
        XYImage image;
        ASSERT_TRUE(thread.image(image));
        EXPECT_EQ(image.pixels, expected.pixels);
        EXPECT_EQ(image.times, expected.times);
        // The last samples' pixels are there: the pass read to the end.
        EXPECT_NE(std::count_if(expected.times.begin(), expected.times.end(),
                                [](TimeValue t) { return t.count > int64_t(kCount - 20000) * kSecond; }),
                  0);
    }
}

}  // namespace yev

namespace yev {
namespace {

// A fixed-rate channel of 1 Hz without a log: sample i is value(i) at
// `first` + i seconds; a read of a block from `failFrom` on throws, as a
// file cut under the pass does.
class RateChannel : public LogChannel {
public:
    RateChannel(const char* name, std::vector<double> values, uint64_t failFrom = ~uint64_t(0), int64_t first = 0)
        : LogChannel(infoOf(name, values.size()), nullptr),
          m_values(std::move(values)),
          m_failFrom(failFrom),
          m_first(first) {}

    std::atomic<int> failures{0};

    uint32_t readSamples(SampleBlock& block, uint64_t& next) override {
        const uint64_t first = block.start, size = m_values.size();
        const uint32_t n = first >= size ? 0 : uint32_t(std::min<uint64_t>(block.count, size - first));
        if (n > 0 && first + n > m_failFrom) {
            ++failures;
            throw vorn::Exception(vorn::String("The log file is shorter than when it was opened: ") + info()->name);
        }
        for (uint32_t k = 0; k < n; ++k)
            block.samples[k] = doubleSample(m_values[first + k]);
        next = first + n;
        return n;
    }
    bool indexAtTime(TimeValue t, uint64_t& index) override {
        const int64_t i = std::max<int64_t>(0, (t.count - m_first) / kSecond);
        index = uint64_t(std::min<int64_t>(i, int64_t(m_values.size()) - 1));
        return i < int64_t(m_values.size());
    }
    TimeValue timeAtIndex(uint64_t i) override {
        return TimeValue(m_first + int64_t(std::min<uint64_t>(i, m_values.size() - 1)) * kSecond);
    }
    bool hasSamples() override { return !m_values.empty(); }
    bool onChannelChanged(LogChannel&) override { return false; }
    TimeValue duration() override { return TimeValue(int64_t(m_values.size()) * kSecond); }
    bool valueRange(double&, double&) override { return false; }
    bool isComputed() const override { return false; }

private:
    static LogChannelInfoPtr infoOf(const char* name, size_t n) {
        LogChannelInfoPtr i(new LogChannelInfo());
        i->name = vorn::String(name);
        i->setFlag(LogChannelInfo::FieldDecode, false);
        i->layout.setRawType(0x48);
        i->setFlag(LogChannelInfo::OwnData, true);
        i->rate = SampleRate::fromNanoseconds(uint64_t(kSecond));
        i->sampleCount = n;
        i->interpolation = 0;
        return i;
    }

    std::vector<double> m_values;
    uint64_t m_failFrom;
    int64_t m_first;
};

// The diagnostic log's lines while it lives.
class LogLines : public vorn::logging::LoggerPolicy {
public:
    explicit LogLines(std::vector<std::string>& lines, std::mutex& lock) : m_lines(lines), m_lock(lock) {}
    void write(const std::string& line) override {
        std::lock_guard<std::mutex> hold(m_lock);
        m_lines.push_back(line);
    }
    void flush() override {}

private:
    std::vector<std::string>& m_lines;
    std::mutex& m_lock;
};

struct LogCapture {
    std::mutex lock;
    std::vector<std::string> lines;
    LogCapture() {
        vorn::logging::Logger::install(
            std::make_unique<vorn::logging::Logger>(std::make_unique<LogLines>(lines, lock)));
    }
    ~LogCapture() { vorn::logging::Logger::install(nullptr); }
    int count(const std::string& text) {
        std::lock_guard<std::mutex> hold(lock);
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }
};

// The threads of this process.
size_t threadCount() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

std::vector<double> sweep(size_t count, double period, double noise) {
    std::vector<double> v;
    for (size_t i = 0; i < count; ++i)
        v.push_back(5.0 + 4.9 * std::sin(double(i) / period) + noise * double((i * 2654435761u) % 7));
    return v;
}

XYPlotRequest densityOf(const LogChannelPtr& x, const LogChannelPtr& y) {
    XYPlotRequest r;
    r.render.width = 89;
    r.render.height = 57;
    r.render.xMaximum = r.render.yMaximum = 10;
    r.render.density = true;
    for (uint32_t i = 0; i < 256; ++i) r.render.colours[i] = 0xFF000000u | i;
    r.find = [x, y](const vorn::String& name) { return name == "X" ? x : name == "Y" ? y : LogChannelPtr(); };
    r.xChannel = "X";
    r.yChannel = "Y";
    return r;
}

}  // namespace

// A density image whose X and Y share a clock, over many of the read-ahead's
// batches: read with Y beside X and counted on several threads, it is the
// image of one counting thread and that of the samples drawn one by one,
// for the whole log and for a stretch ending inside a batch.
TEST_F(XYPlotThreadTest, DensityCountedOnSeveralThreadsDrawsTheImageOfOne) {
    constexpr size_t kCount = 300001;
    const std::vector<double> xs = sweep(kCount, 7000.0, 0.03), ys = sweep(kCount, 313.0, 0.05);
    const LogChannelPtr x(new RateChannel("X", xs)), y(new RateChannel("Y", ys));
    XYPlotThread thread;
    int updates = 0;
    vorn::SignalConnection connection = thread.updated.connect([&] { ++updates; });
    for (bool whole : {true, false}) {
        XYPlotRequest r = densityOf(x, y);
        if (!whole) {
            r.start = TimeValue(1000 * kSecond);
            r.end = TimeValue(210000 * kSecond + kSecond / 2);
        }
        XYImage expected;
        size_t at = whole ? 0 : 1000;
        const size_t last = whole ? kCount : 210001;
        ASSERT_TRUE(renderXYPlot(r.render, std::function<bool(XYPlotSample&)>([&](XYPlotSample& s) {
                                     if (at >= last) return false;
                                     s.x = xs[at];
                                     s.y = ys[at];
                                     s.time = TimeValue(int64_t(at) * kSecond);
                                     ++at;
                                     return true;
                                 }),
                                 {}, expected));
        for (int threads : {1, 3, 4}) {
            SCOPED_TRACE(std::string(whole ? "whole log, " : "a stretch, ") + std::to_string(threads) + " threads");
            r.countingThreads = threads;
            const int before = updates;
            thread.request(r);
            ASSERT_TRUE(runLoopUntil([&] { return updates > before && !thread.isBusy(); }));
            XYImage image;
            ASSERT_TRUE(thread.image(image));
            EXPECT_EQ(image.pixels, expected.pixels);
            EXPECT_EQ(image.times, expected.times);
        }
    }
}

// A newer request ends a pass counting on several threads with Y read
// beside X at once, and every thread of that pass is joined.
TEST_F(XYPlotThreadTest, ANewerRequestEndsASharedPassAndJoinsItsThreads) {
    constexpr size_t kCount = 2000000;
    const LogChannelPtr x(new RateChannel("X", sweep(kCount, 7000.0, 0.03))),
        y(new RateChannel("Y", sweep(kCount, 313.0, 0.05)));
    XYPlotThread thread;
    int updates = 0;
    vorn::SignalConnection connection = thread.updated.connect([&] { ++updates; });
    XYPlotRequest small = densityOf(x, y);
    small.countingThreads = 4;
    small.start = TimeValue(10 * kSecond);
    small.end = TimeValue(40 * kSecond);
    thread.request(small);
    ASSERT_TRUE(runLoopUntil([&] { return updates > 0 && !thread.isBusy(); }));
    XYImage alone;
    ASSERT_TRUE(thread.image(alone));
    const size_t idle = threadCount();

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        XYPlotRequest whole = densityOf(x, y);
        whole.countingThreads = 4;
        const int before = updates;
        thread.request(whole);
        ASSERT_TRUE(runLoopUntil([&] { return thread.isBusy(); }));
        thread.request(small);
        EXPECT_TRUE(runLoopUntil([&] {
            XYImage image;
            return updates > before && !thread.isBusy() && thread.image(image) && image.pixels == alone.pixels &&
                   image.times == alone.times;
        }));
        EXPECT_TRUE(runLoopUntil([&] { return threadCount() == idle; })) << threadCount() << " threads, " << idle
                                                                          << " before";
    }
}

// A read that throws, of X on the reading thread or of Y beside it, ends the
// pass with its error in the log and no image; the thread then draws the
// next request. A fault of Y past the end of the stretch shown, which Y's
// read beside X may reach, fails nothing: that stretch is drawn.
TEST_F(XYPlotThreadTest, AReadThatThrowsOnEitherReadingThreadEndsThePassWithItsError) {
    constexpr size_t kCount = 200000;
    const std::vector<double> xs = sweep(kCount, 7000.0, 0.03), ys = sweep(kCount, 313.0, 0.05);
    const LogChannelPtr x(new RateChannel("X", xs)), y(new RateChannel("Y", ys));
    XYPlotThread thread;
    int updates = 0;
    vorn::SignalConnection connection = thread.updated.connect([&] { ++updates; });
    struct Case {
        const char* what;
        bool xFails;
        uint64_t failFrom;
    };
    const Case table[] = {{"X's first block", true, 0},
                          {"X inside the log", true, 150000},
                          {"Y's first block", false, 0},
                          {"Y inside the log", false, 150000}};
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        auto* broken = new RateChannel(c.xFails ? "X" : "Y", c.xFails ? xs : ys, c.failFrom);
        const LogChannelPtr failing(broken);
        XYPlotRequest r = c.xFails ? densityOf(failing, y) : densityOf(x, failing);
        r.countingThreads = 3;
        const int before = updates;
        thread.request(r);
        ASSERT_TRUE(runLoopUntil([&] {
            return log.count("The XY plot could not read its log: The log file is shorter than when it was opened: " +
                             std::string(c.xFails ? "X" : "Y")) == 1 &&
                   !thread.isBusy();
        }));
        EXPECT_GT(broken->failures.load(), 0);
        EXPECT_EQ(updates, before);

        XYPlotRequest next = densityOf(x, y);
        next.start = TimeValue(10 * kSecond);
        next.end = TimeValue(40 * kSecond);
        thread.request(next);
        ASSERT_TRUE(runLoopUntil([&] { return updates > before && !thread.isBusy(); }));
        XYImage image;
        ASSERT_TRUE(thread.image(image));
        EXPECT_EQ(std::count_if(image.times.begin(), image.times.end(), [](TimeValue t) { return t.count >= 0; }) > 0,
                  true);
    }

    // Y fails from sample 60,000 on; the stretch shown ends at 20,000.
    LogCapture log;
    const LogChannelPtr lateY(new RateChannel("Y", ys, 60000));
    XYPlotRequest shown = densityOf(x, lateY);
    shown.countingThreads = 3;
    shown.start = TimeValue(0);
    shown.end = TimeValue(20000 * kSecond);
    XYPlotRequest healthy = shown;
    healthy.find = densityOf(x, y).find;
    XYImage expected, image;
    int before = updates;
    thread.request(healthy);
    ASSERT_TRUE(runLoopUntil([&] { return updates > before && !thread.isBusy(); }));
    ASSERT_TRUE(thread.image(expected));
    before = updates;
    thread.request(shown);
    ASSERT_TRUE(runLoopUntil([&] { return updates > before && !thread.isBusy(); }));
    ASSERT_TRUE(thread.image(image));
    EXPECT_EQ(image.times, expected.times);
    EXPECT_EQ(image.pixels, expected.pixels);
    EXPECT_EQ(log.count("could not read"), 0);
}

}  // namespace yev

namespace yev {

// Channels of one fixed clock are read as values alone, the range's end and
// the kept times worked out from the clock. The image is the one the walk
// sample by sample gives (X's samples one by one, Y and Z at their times),
// pixel for pixel and time for time: over a clock starting before 0, for a
// range ending inside a block, on a batch's edge and one sample past it, a
// Y shorter than X (ending in either half of a run, which two readers of
// each channel read at once), a log shorter than a block, and as markers.
TEST_F(XYPlotThreadTest, ChannelsOnOneClockDrawWhatTheWalkSampleBySampleDraws) {
    constexpr size_t kCount = 150001;
    constexpr int64_t kFirst = -1000 * kSecond;
    const std::vector<double> xs = sweep(kCount, 7000.0, 0.03), ys = sweep(kCount, 313.0, 0.05),
                              zs = sweep(kCount, 50.0, 0.0);
    const LogChannelPtr x(new RateChannel("X", xs, ~uint64_t(0), kFirst)),
        y(new RateChannel("Y", ys, ~uint64_t(0), kFirst)), z(new RateChannel("Z", zs, ~uint64_t(0), kFirst)),
        shortY(new RateChannel("Y", std::vector<double>(ys.begin(), ys.begin() + 149000), ~uint64_t(0), kFirst)),
        shorterY(new RateChannel("Y", std::vector<double>(ys.begin(), ys.begin() + 126000), ~uint64_t(0), kFirst)),
        // Four batches, so that the last one's slot held the first one's.
        longX(new RateChannel("X", sweep(213001, 9000.0, 0.03), ~uint64_t(0), kFirst)),
        longShortY(new RateChannel("Y", sweep(200000, 411.0, 0.05), ~uint64_t(0), kFirst)),
        fewX(new RateChannel("X", std::vector<double>(xs.begin(), xs.begin() + 100), ~uint64_t(0), kFirst)),
        fewY(new RateChannel("Y", std::vector<double>(ys.begin(), ys.begin() + 100), ~uint64_t(0), kFirst));
    auto at = [](int64_t index) { return kFirst + index * kSecond; };
    struct Case {
        const char* what;
        LogChannelPtr x, y;
        bool density;
        int threads;
        int64_t start, end;  // equal for the whole log
    };
    const Case table[] = {
        {"the whole log", x, y, true, 4, 0, 0},
        {"the whole log on one thread", x, y, true, 1, 0, 0},
        {"a range ending inside a block", x, y, true, 4, at(500), at(4100) + kSecond / 2},
        {"a range of one batch, ending on its edge", x, y, true, 4, at(0), at(65535)},
        {"a range one sample past a batch", x, y, true, 4, at(0), at(65536)},
        {"a range across 0 ending in the third batch", x, y, true, 3, at(999), at(140000) - 1},
        {"a Y shorter than X", x, shortY, true, 4, 0, 0},
        {"a Y ending in the first half of a batch's run", x, shorterY, true, 4, at(120000), at(137000)},
        {"a Y ending in the first half of a later batch's run", longX, longShortY, true, 4, 0, 0},
        {"a log shorter than a block", fewX, fewY, true, 4, 0, 0},
        {"markers over a range ending inside a block", x, y, false, 1, at(0), at(20000) + 1},
        {"markers with a Y shorter than X", x, shortY, false, 1, at(144000), at(150000)},
    };
    XYPlotThread thread;
    int updates = 0;
    vorn::SignalConnection connection = thread.updated.connect([&] { ++updates; });
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        XYPlotRequest r = densityOf(c.x, c.y);
        r.render.density = c.density;
        r.render.markerSize = 1;
        r.render.zMaximum = 10;
        r.countingThreads = c.threads;
        r.start = TimeValue(c.start);
        r.end = TimeValue(c.end);
        if (!c.density) {
            r.find = [&c, z](const vorn::String& name) {
                return name == "X" ? c.x : name == "Y" ? c.y : name == "Z" ? z : LogChannelPtr();
            };
            r.zChannel = "Z";
        }

        ChannelSampleReader xr(c.x), yr(c.y), zr(z);
        const bool whole = !(r.start < r.end);
        if (whole) {
            xr.rewind();
        } else {
            xr.seek(r.start);
            while (!xr.atEnd() && xr.currentTime() < r.start)
                xr.next();
        }
        size_t walked = 0;
        XYImage expected;
        ASSERT_TRUE(renderXYPlot(r.render, std::function<bool(XYPlotSample&)>([&](XYPlotSample& s) {
                                     if (xr.atEnd()) return false;
                                     const TimeValue t = xr.currentTime();
                                     if (!whole && t > r.end) return false;
                                     s.x = xr.currentValue().toDouble();
                                     s.y = yr.valueAt(t).toDouble();
                                     s.z = zr.valueAt(t).toDouble();
                                     s.time = t;
                                     xr.next();
                                     ++walked;
                                     return true;
                                 }),
                                 {}, expected));
        EXPECT_GT(walked, size_t(50));
        EXPECT_GT(std::count_if(expected.times.begin(), expected.times.end(),
                                [](TimeValue t) { return t.count != XYImage::kNoTime; }),
                  20);

        const int before = updates;
        thread.request(r);
        // Past Y's end each sample of X reads Y's reader at a time past its
        // last block, slow under the sanitizers.
        ASSERT_TRUE(runLoopUntil([&] { return updates > before && !thread.isBusy(); }, std::chrono::seconds(60)));
        XYImage image;
        ASSERT_TRUE(thread.image(image));
        EXPECT_EQ(image.pixels, expected.pixels);
        EXPECT_EQ(image.times, expected.times);
    }
}

}  // namespace yev

namespace yev {

// The thread is busy from a request on: whenever it answers that it is not,
// the image of the last request is there, however soon it is asked after
// the request (a waiting caller, such as the dialog's throbber, never finds
// it idle with a request not yet taken up), also when the thread was idle.
TEST_F(XYPlotThreadTest, BusyFromTheRequestUntilItsImageIsThere) {
    const LogChannelPtr x(new RateChannel("X", sweep(2000, 70.0, 0.03))),
        y(new RateChannel("Y", sweep(2000, 31.0, 0.05)));
    XYPlotThread thread;
    EXPECT_FALSE(thread.isBusy());
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        XYPlotRequest r = densityOf(x, y);
        r.render.width = 20 + round % 7;
        thread.request(r);
        XYImage image;
        if (!thread.isBusy()) {
            ASSERT_TRUE(thread.image(image));
            EXPECT_EQ(image.width, r.render.width);
        }
        // Every other request is waited for, so the next comes to an idle
        // thread.
        if (round % 2 == 0) {
            ASSERT_TRUE(runLoopUntil([&] { return !thread.isBusy(); }));
            ASSERT_TRUE(thread.image(image));
            EXPECT_EQ(image.width, r.render.width);
        }
    }
}

}  // namespace yev
