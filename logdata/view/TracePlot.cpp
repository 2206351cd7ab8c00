#include "logdata/view/TracePlot.h"

#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/SampleBlock.h"
#include "logdata/view/SampleValue.h"
#include "logdata/files/SampleRate.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

namespace yev {

namespace {

constexpr uint32_t kReaderBlock = 2048;
// A fixed-rate range longer than a block is read in blocks up to this long:
// each block is a call to the source (a read of the file for most), and
// views plotting at once contend in those calls, not in the reduction.
constexpr uint32_t kLongReaderBlock = 16384;
constexpr uint32_t kPeakBuffer = 1024;

// Collects points up to the job's hard limit of five per column.
class PointWriter {
public:
    PointWriter(std::vector<TracePoint>& points, std::size_t limit) : m_points(points), m_limit(limit) {
        m_points.clear();
        m_points.reserve(limit);
    }
    bool full() const { return m_points.size() >= m_limit; }
    void put(int32_t column, double value, bool single = false) {
        if (!full()) m_points.emplace_back(column, value, single);
    }

private:
    std::vector<TracePoint>& m_points;
    std::size_t m_limit;
};

bool differs(double a, double b) { return !(a == b); }

bool stopRequested(const TracePlotControl& control) { return control.stopped && control.stopped(); }

// The channel's peak entries, 1024 at a time, and the time of each.
class PeakReader {
public:
    PeakReader(const LogChannelPtr& channel, uint32_t blockSize) : m_channel(channel), m_blockSize(blockSize) {}

    bool seek(TimeValue time) {
        uint64_t index = 0;
        m_channel->indexAtTime(time, index);
        const uint64_t entry = index / m_blockSize;
        if (m_count > 0 && entry >= m_first && entry < m_first + m_count) {
            m_position = uint32_t(entry - m_first);
            return true;
        }
        load(entry);
        return m_count > 0;
    }
    // False when the entries ran out.
    bool advance() {
        if (m_count == 0) return false;
        if (++m_position < m_count) return true;
        load(m_first + m_count);
        return m_count > 0;
    }
    bool empty() const { return m_count == 0; }
    const PeakEntry& current() const { return m_buffer[m_position]; }
    TimeValue currentTime() const { return m_channel->timeAtIndex((m_first + m_position) * m_blockSize); }

private:
    void load(uint64_t entry) {
        m_first = entry;
        m_position = 0;
        m_count = entry > std::numeric_limits<uint32_t>::max()
                      ? 0
                      : m_channel->readPeakData(uint32_t(entry), m_buffer.data(), kPeakBuffer);
    }

    LogChannelPtr m_channel;
    uint64_t m_blockSize;
    std::array<PeakEntry, kPeakBuffer> m_buffer{};
    uint64_t m_first = 0;
    uint32_t m_position = 0;
    uint32_t m_count = 0;
};

uint64_t sampleIndexAt(LogChannel& channel, TimeValue time) {
    uint64_t index = 0;
    if (!channel.indexAtTime(time, index)) return channel.sampleCount();
    return index;
}

void plotSingleValue(ChannelSampleReader& reader, int32_t n, double f, double o, PointWriter& out,
                     TracePlotData& data, const TracePlotControl& control) {
    if (!reader.seekLast() || reader.atEnd()) return;
    data.samples = 1;
    const double value = reader.currentValue().toDouble() * f + o;
    for (int32_t k = 0; k < n && !out.full(); ++k) {
        out.put(k, value);
        if (std::isnan(value)) out.put(k, value);
        if (stopRequested(control)) return;
    }
}

// False, before writing anything, when the request is better served by the
// samples.
bool plotPeakData(const TracePlotRequest& r, int32_t n, double f, double o, PointWriter& out,
                  const TracePlotControl& control) {
    LogChannel& channel = *r.channel;
    if (r.usePeakData == 0) return false;
    const uint32_t blockSize = channel.peakDataSamplesPerEntry();
    if (blockSize == 0) return false;
    const uint64_t first = sampleIndexAt(channel, r.columnTimes.front());
    const uint64_t last = sampleIndexAt(channel, r.columnTimes[std::size_t(n)]);
    if (last <= first || (last - first) / blockSize < uint64_t(r.columns)) return false;

    PeakReader peaks(r.channel, blockSize);
    if (!peaks.seek(r.columnTimes.front())) return false;
    bool seeked = true;
    PeakEntry remembered = peaks.current();
    bool hasPrevious = false;
    double pLow = 0.0, pHigh = 0.0;
    // Entries merged since the stop was last asked about: a column of a
    // zoomed-out view merges thousands, and the question costs a call.
    uint32_t unasked = 0;
    for (int32_t k = 0; k < n; ++k) {
        const TimeValue end = r.columnTimes[std::size_t(k) + 1];
        if (!seeked) {
            seeked = peaks.seek(end);
            if (!seeked || peaks.empty()) {
                seeked = false;
                remembered = PeakEntry{std::numeric_limits<float>::quiet_NaN(), 0.0f};
                continue;
            }
        }
        // Once the entries ran out, columns hold the last one merged.
        const PeakEntry opening = !peaks.empty() && peaks.currentTime() <= end ? peaks.current() : remembered;
        double low = double(opening.centre) - double(opening.halfRange);
        double high = double(opening.centre) + double(opening.halfRange);
        while (!peaks.empty() && peaks.currentTime() < end) {
            if (!peaks.advance()) break;
            if (peaks.currentTime() >= end) break;
            remembered = peaks.current();
            const double lo = double(remembered.centre) - double(remembered.halfRange);
            const double hi = double(remembered.centre) + double(remembered.halfRange);
            // A NaN entry leaves the envelope as it was.
            if (lo < low) low = lo;
            if (hi > high) high = hi;
            if (++unasked == 1024) {
                unasked = 0;
                if (stopRequested(control)) return true;
            }
        }
        const double yLow = f * low + o;
        const double yHigh = f * high + o;
        if (hasPrevious) {
            // Joins this column to the last one drawn without a jump.
            if (pLow == pHigh) {
                if (differs(yLow, yHigh)) out.put(k, pHigh);
            } else if (pLow > yHigh) {
                out.put(k - 1, pLow);
            } else if (yLow > pHigh) {
                out.put(k - 1, pHigh);
            } else if (yLow == yHigh) {
                out.put(k - 1, yLow);
            }
        }
        out.put(k, yLow);
        if (differs(yLow, yHigh)) out.put(k, yHigh);
        pLow = yLow;
        pHigh = yHigh;
        hasPrevious = true;
        if (out.full() || stopRequested(control)) return true;
        if (control.progress) control.progress(k, n);
    }
    return true;
}

double rawValue(const ChannelSampleReader& reader) {
    uint32_t count = 0;
    const PackedSample* s = reader.blockSamples(count);
    return count ? sampleValue(*s) : std::numeric_limits<double>::quiet_NaN();
}

// A fixed rate: sample i is at first + i x period, so a column's samples
// are a run of indexes and need no time each.
struct FixedRate {
    bool fixed = false;
    int64_t first = 0;
    int64_t period = 0;
    // The first index at or after t.
    uint64_t indexFrom(TimeValue t) const {
        const int64_t d = t.count - first;
        return d <= 0 ? 0 : uint64_t((d + period - 1) / period);
    }
};

void plotRawSamples(ChannelSampleReader& reader, const TracePlotRequest& r, int32_t n, double f, double o,
                    PointWriter& out, TracePlotData& data, const TracePlotControl& control) {
    using Clock = std::chrono::steady_clock;
    auto watch = Clock::now();
    const std::vector<TimeValue>& times = r.columnTimes;
    const TimeValue firstTime = reader.timeOfIndex(0);
    bool seekOK = reader.seek(times.front());
    uint64_t startIndex = seekOK ? reader.position() : ChannelSampleReader::kNoIndex;
    double carried = seekOK ? reader.storedValue() : 0.0;
    int64_t repeats = 0;
    const int32_t mode = reader.interpolation();
    FixedRate rate;
    if (r.channel->info()->sampleRate().kind() == SampleRate::Fixed && reader.sampleCount() > 1) {
        rate.first = firstTime.count;
        rate.period = (reader.timeOfIndex(1) - firstTime).count;
        rate.fixed = rate.period > 0;
    }

    const auto sampleCount = [&]() -> int32_t {
        if (startIndex == ChannelSampleReader::kNoIndex) return 0;
        // Past the last sample the count runs to the channel's end.
        const uint64_t position = reader.atEnd() ? reader.sampleCount() : reader.position();
        const int64_t passed = int64_t(position) - int64_t(startIndex) - repeats;
        return passed < 0 || passed > std::numeric_limits<int32_t>::max() ? -1 : int32_t(passed);
    };

    int32_t k = 0;
    for (; k < n && firstTime >= times[std::size_t(k) + 1] && !out.full(); ++k) {
        out.put(k, std::numeric_limits<double>::quiet_NaN());
        out.put(k, std::numeric_limits<double>::quiet_NaN());
    }
    for (; k < n; ++k) {
        const TimeValue start = times[std::size_t(k)];
        const TimeValue end = times[std::size_t(k) + 1];
        bool write = true;
        if (!seekOK) {
            // The view started before the log: the first column that reaches
            // into it starts at the log's first sample (a seek to the column's
            // end could land past samples that belong to this column).
            reader.loadBlockFor(0);
            seekOK = !reader.atEnd();
            if (seekOK && startIndex == ChannelSampleReader::kNoIndex) startIndex = reader.position();
            write = seekOK;
        }
        if (write) {
            double first, minimum, maximum, last;
            TimeValue t(0);
            bool moved = false;
            const bool pastEnd = reader.atEnd();
            if (pastEnd) {
                first = minimum = maximum = last = carried;
            } else {
                t = reader.currentTime();
                // Read without making the block's samples, which the bulk
                // read of the rest of the column then has no use for.
                first = t <= end ? reader.storedValue() : carried;
                minimum = maximum = last = first;
                TimeValue now = t;
                if (rate.fixed && now < end) {
                    // Every sample up to the column's end, block by block.
                    const uint64_t endIndex = rate.indexFrom(end);
                    reader.next();
                    // The values as plain doubles a piece at a time, so that
                    // the extremes' loop has no type test and no call.
                    double piece[512];
                    while (!reader.atEnd() && reader.position() < endIndex) {
                        const uint64_t from = reader.position();
                        const std::size_t k = reader.readValues(
                            from, std::size_t(std::min<uint64_t>(std::size(piece), endIndex - from)), piece);
                        if (k == 0) break;
                        double lo = minimum, hi = maximum;
                        for (std::size_t i = 0; i < k; ++i) {
                            const double v = piece[i];
                            if (!(lo < v)) lo = v;
                            if (!(hi > v)) hi = v;
                        }
                        moved = true;
                        last = piece[k - 1];
                        minimum = lo;
                        maximum = hi;
                        if (stopRequested(control)) return;
                    }
                    now = end;
                }
                while (now < end) {
                    reader.next();
                    if (reader.atEnd()) break;
                    now = reader.currentTime();
                    if (now >= end) break;
                    if (now != t)
                        moved = true;
                    else
                        ++repeats;
                    const double v = rawValue(reader);
                    last = v;
                    // Written so that a NaN sample restarts both extremes.
                    if (!(minimum < v)) minimum = v;
                    if (!(maximum > v)) maximum = v;
                    if (stopRequested(control)) return;
                }
            }
            bool single = false;
            if (!moved) {
                if (!pastEnd && start <= t && t < end) {
                    single = true;
                } else if (!pastEnd && mode != 0) {
                    // An empty column shows the interpolated value at its
                    // start; the reader goes back to where it stood.
                    const uint64_t position = reader.position();
                    const double v = reader.valueAt(start).toDouble();
                    if (reader.position() != position) reader.loadBlockFor(position);
                    first = minimum = maximum = last = v;
                }
            }
            // The next empty column, or one past the log's end, holds this
            // column's last value.
            carried = last;
            double yA = f * minimum + o, yB = f * maximum + o;
            if (yA > yB) std::swap(yA, yB);
            if (first > last) std::swap(yA, yB);
            out.put(k, yA, single);
            if (differs(yA, yB)) out.put(k, yB, single);
            if (out.full() || stopRequested(control)) return;
        }
        if (control.progress) control.progress(k, n);
        if (control.partial &&
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - watch).count() >
                control.partialPeriodMicroseconds) {
            TracePlotData snapshot;
            snapshot.points = data.points;
            snapshot.samples = sampleCount();
            control.partial(snapshot);
            watch = Clock::now();
        }
    }
    data.samples = sampleCount();
}

}  // namespace

bool plotTrace(const TracePlotRequest& request, TracePlotData& out, const TracePlotControl& control,
               TracePlotPath* path) {
    out.clear();
    if (path) *path = TracePlotPath::None;
    const LogChannelPtr channel = request.channel;
    if (!channel || request.columnTimes.empty()) return false;
    const int32_t columns = std::max(request.columns, 0);
    const int32_t n = int32_t(std::min<std::size_t>(request.columnTimes.size() - 1, std::size_t(columns)));
    PointWriter writer(out.points, std::size_t(columns) * 5);

    uint32_t block = kReaderBlock;
    if (n > 0 && !channel->isSingleValued() && channel->info()->sampleRate().kind() == SampleRate::Fixed) {
        const uint64_t first = sampleIndexAt(*channel, request.columnTimes.front());
        const uint64_t last = sampleIndexAt(*channel, request.columnTimes[std::size_t(n)]);
        if (last > first) block = uint32_t(std::clamp<uint64_t>(last - first, kReaderBlock, kLongReaderBlock));
    }
    ChannelSampleReader reader(channel, block);
    reader.useChannelTransform();
    const double f = reader.scale(), o = reader.offset();
    // Values as stored; the conversion is applied once per point.
    reader.setTransform(1.0, 0.0);

    TracePlotPath chosen;
    if (channel->isSingleValued()) {
        chosen = TracePlotPath::SingleValue;
        plotSingleValue(reader, n, f, o, writer, out, control);
    } else if (n > 0 && plotPeakData(request, n, f, o, writer, control)) {
        chosen = TracePlotPath::PeakData;
        out.samples = 0;
    } else {
        chosen = TracePlotPath::RawSamples;
        plotRawSamples(reader, request, n, f, o, writer, out, control);
    }
    if (path) *path = chosen;
    if (stopRequested(control)) {
        out.clear();
        return false;
    }
    return true;
}

void placeMarkers(const std::deque<LogDataMarker>& markers, const std::vector<TimeValue>& columnTimes,
                  int32_t columns, const std::function<double(TimeValue)>& distanceAt,
                  std::deque<PlottedMarker>& out, const std::function<void(int64_t, int64_t)>& progress) {
    out.clear();
    if (columnTimes.empty() || markers.empty()) return;
    // The beacon kind; its enabled markers are the lap boundaries, and
    // active markers are the ones drawn.
    constexpr uint8_t kBeacon = 255;
    const auto isLapBoundary = [](const LogDataMarker& m) { return m.kind == kBeacon && m.enabled != 0; };
    const auto keep = [&](const LogDataMarker& m, int32_t column) {
        out.push_back(PlottedMarker{m, column, distanceAt ? distanceAt(m.time) : 0.0});
    };
    const int64_t total = int64_t(markers.size());
    std::size_t i = 0;
    const auto visited = [&] {
        ++i;
        if (progress) progress(int64_t(i), total);
    };
    while (i < markers.size() && markers[i].time < columnTimes.front()) {
        if (isLapBoundary(markers[i])) keep(markers[i], -1);
        visited();
    }
    const int32_t inside = int32_t(std::min<std::size_t>(std::size_t(std::max(columns, 0)), columnTimes.size() - 1));
    for (int32_t s = 0; s < inside && i < markers.size(); ++s) {
        while (i < markers.size() && markers[i].time >= columnTimes[std::size_t(s)] &&
               markers[i].time < columnTimes[std::size_t(s) + 1]) {
            if (markers[i].active) keep(markers[i], s);
            visited();
        }
    }
    while (i < markers.size()) {
        if (isLapBoundary(markers[i])) keep(markers[i], columns);
        visited();
    }
}

const vorn::String& interpolationName(int32_t mode) {
    static const std::array<vorn::String, 7> names = {
        vorn::String("MultiSelect"), vorn::String("Default"), vorn::String("Undefined"), vorn::String("Hold"),
        vorn::String("Linear"),      vorn::String("Cosine"),  vorn::String("Cubic")};
    static const vorn::String none;
    if (mode < -3 || mode > 3) return none;
    return names[std::size_t(mode + 3)];
}

}  // namespace yev
