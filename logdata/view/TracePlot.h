#pragma once
// A trace plot job and its answer: the pixel columns of a lane as log times,
// the channel to reduce over them, and the points a polyline through them
// draws. The reduction itself (plotTrace) keeps at most two points per
// column, three with a connector on the peak path, so a plot's size follows
// the lane's width, never the log's length.

#include "framework/core/GuardedPtr.h"
#include "logdata/config/RangeVariant.h"
#include "logdata/files/LogChannel.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/LogValueTypes.h"
#include "logdata/files/TimeValue.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace yev {

class LogViewAsync;

// The answer handle of a trace or marker request, shared by the requester
// and the queued request.
class LogTraceFuture : public vorn::RCObject {
public:
    explicit LogTraceFuture(LogViewAsync* owner = nullptr) : m_owner(owner) {}

    LogViewAsync* owner() const { return m_owner; }
    void cancel() { m_cancelled.exchange(1); }
    bool isCancelled() const { return m_cancelled.load() != 0; }
    void finish() { m_finished.exchange(1); }
    bool isFinished() const { return m_finished.load() != 0; }

private:
    LogViewAsync* m_owner;
    std::atomic<int32_t> m_finished{0};
    std::atomic<int32_t> m_cancelled{0};
};
using LogTraceFuturePtr = vorn::RCPtr<LogTraceFuture>;

// One drawable point: the column in bits 0 to 30, bit 31 when the column
// holds exactly one sample; NaN values are gaps.
struct TracePoint {
    static constexpr uint32_t kSingleSample = 0x80000000u;
    static constexpr uint32_t kColumnMask = 0x7FFFFFFFu;

    uint32_t index = 0;
    double value = 0.0;

    TracePoint() = default;
    TracePoint(int32_t column, double v, bool single = false)
        : index((uint32_t(column) & kColumnMask) | (single ? kSingleSample : 0u)), value(v) {}
    // The column as a signed 31-bit value.
    int32_t column() const { return int32_t(index << 1) >> 1; }
    bool isSingleSample() const { return (index & kSingleSample) != 0; }
};

struct TracePlotData {
    std::vector<TracePoint> points;
    // Samples passed over; 1 for a single-valued channel, 0 from peak data.
    int32_t samples = 0;
    int32_t spare = 0;

    void clear() {
        points.clear();
        samples = 0;
        spare = 0;
    }
};

// Where a layer sits in time: its offset, a second time and its distance
// offset.
struct LayerPlacement {
    TimeValue timeOffset;
    TimeValue second;
    double distanceOffset = 0.0;
    friend bool operator==(const LayerPlacement&, const LayerPlacement&) = default;
};

// The head of every view request: the plot width, the view range, the
// layer and the column boundaries in log time (columns + 1 once read).
struct TimeSegmentQuery {
    int32_t columns = 0;
    RangeVariant viewRange;
    int64_t layerWord = -1;
    LayerPlacement layerPlacement;
    // Column K spans [columnTimes[K], columnTimes[K + 1]).
    std::vector<TimeValue> columnTimes;
};

struct TracePlotRequest : TimeSegmentQuery {
    LogChannelPtr channel;
    vorn::RefCountedGuardedPtr<LogFile> file;
    // The "Logs/enablePeakData" setting: zoomed-out plots may come from peak
    // data.
    int32_t usePeakData = 1;
    LogTraceFuturePtr future;
    TracePlotData result;
};

// A marker of the log placed on the plot: column -1 before the view, N
// after it, and its distance from the layer's base.
struct PlottedMarker {
    LogDataMarker marker;
    int32_t column = 0;
    double distance = 0.0;
};

struct MarkerPlotRequest : TimeSegmentQuery {
    vorn::RefCountedGuardedPtr<LogFile> file;
    LogTraceFuturePtr future;
    std::deque<PlottedMarker> markers;
};

// The markers of a log against the request's columns, in list order: lap
// boundaries of the beacon kind before and after the view, markers to be
// plotted inside it. distanceAt gives a marker's distance from the layer's
// base (none: 0). progress gets (markers visited, marker count).
void placeMarkers(const std::deque<LogDataMarker>& markers, const std::vector<TimeValue>& columnTimes,
                  int32_t columns, const std::function<double(TimeValue)>& distanceAt,
                  std::deque<PlottedMarker>& out,
                  const std::function<void(int64_t done, int64_t total)>& progress = {});

// What a running job asks of its caller, between columns and blocks.
struct TracePlotControl {
    // True to stop now (a cancelled future or a stop request).
    std::function<bool()> stopped;
    // The points so far, offered about once a second on the raw path.
    std::function<void(const TracePlotData& snapshot)> partial;
    // Column k of n done.
    std::function<void(int64_t done, int64_t total)> progress;
    // The partial period, 1 s; tests shorten it.
    int64_t partialPeriodMicroseconds = 1000000;
};

// Which way a plot went.
enum class TracePlotPath : uint8_t { None, SingleValue, PeakData, RawSamples };

// Reduces the request's channel over its columns into out. False when the
// request has no channel or no column times, or the job was stopped; out is
// then left empty. Read errors of the channel propagate.
bool plotTrace(const TracePlotRequest& request, TracePlotData& out, const TracePlotControl& control,
               TracePlotPath* path = nullptr);

// The names dialogs show for the interpolation modes -3 to 3; empty for any
// other value.
const vorn::String& interpolationName(int32_t mode);

}  // namespace yev
