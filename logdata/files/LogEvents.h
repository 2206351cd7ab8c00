#pragma once
// The events of open logs, sent through vorn::EventDispatcher to the views
// of a log context on the GUI thread. Records are passed by constant
// reference and not kept by the receiver. The cursor, selection and view
// range records point at the cursor or range concerned; those types belong to
// the log views, so only their names are known here.

#include "framework/core/EventDispatcher.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "logdata/files/LogChannel.h"
#include "logdata/files/LogCursorData.h"

#include <cstdint>

namespace yev {

class LogFile;
class LogCursor;
class RangeVariant;
class RangeCorrelated;

namespace events {

struct LogLoaded {
    bool success = false;
    // Empty on success, else the load's error text or "Failed to load.".
    vorn::String message;
    vorn::GuardedPtr<LogFile> logFile;
};
struct LogClosed {
    vorn::GuardedPtr<LogFile> logFile;
};
struct LogFileRenamed {
    vorn::GuardedPtr<LogFile> logFile;
    vorn::String previousName;
};
// One per channel whose data changed.
struct ChannelChanged {
    LogChannelPtr channel;
};
struct ChannelsChanged {
    vorn::GuardedPtr<LogFile> logFile;
};
// One per channel whose peak data was replaced.
struct PeakDataChanged {
    LogChannelPtr channel;
};
struct LimitsChanged {
    vorn::GuardedPtr<LogFile> logFile;
};
struct BaseUnitsChanged {
    vorn::GuardedPtr<LogFile> logFile;
};
struct DistanceScaleChanged {
    vorn::GuardedPtr<LogFile> logFile;
};
struct LapDataChanged {
    vorn::GuardedPtr<LogFile> logFile;
};
struct OffsetsChanged {
    vorn::GuardedPtr<LogFile> logFile;
};
// Relays pass it on as received; receivers read nothing of it.
struct MarkersChanged {
    vorn::GuardedPtr<LogFile> logFile;
};
struct CursorData {
    vorn::GuardedPtr<LogFile> logFile;
};
struct CursorDataAll {
    bool flag = false;
};
// The cursor moved; the record is the sender's and lives while it is sent.
struct CursorChanged {
    const LogCursor* cursor = nullptr;
    bool flag = false;
    // The open-logs model's cursor, carrying both its time and its distance.
    LogCursorRequest position;
};
// The selected or visible range changed: by time, by distance, or the
// correlated result of both when a conversion has come back.
struct SelectionTime {
    const RangeVariant* range = nullptr;
};
struct SelectionDistance {
    const RangeVariant* range = nullptr;
};
struct SelectionCorrelated {
    const RangeCorrelated* range = nullptr;
};
struct ViewTime {
    const RangeVariant* range = nullptr;
};
struct ViewDistance {
    const RangeVariant* range = nullptr;
};
struct ViewCorrelated {
    const RangeCorrelated* range = nullptr;
};
// What changed is the sender's to say; relays pass the record on as it is.
struct GpsLapBeaconsChanged {};
struct LayerSelectionCorrelatedAll {
    bool flag = false;
};
struct LayersChanged {
    bool mainLayerChanged = false;
};
struct LayerConfigChanged {};
struct TrackChanged {};
// A view that already has the mode ignores it.
struct PlotModeChanged {
    int32_t mode = 0;
};
struct ChannelSelected {
    LogChannelPtr channel;
};
// Listened for; nothing sends them.
struct AlarmsChanged {};
struct ChannelPropertiesChanged {};
struct ChannelRenamed {};
struct ContextDestroyed {};
struct ViewChanged {};

}  // namespace events
}  // namespace yev
