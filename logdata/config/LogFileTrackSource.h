#pragma once
// What a track reads of a real log: the GPS channels through the GPS sample
// set, the heading-rate channel and the speed (in m/s) through the file's
// channel readers, and the file's distance channel in metres. It holds the
// file for as long as it lives; the builder reads it on one thread.

#include "logdata/config/GpsSampleSet.h"
#include "logdata/config/Track.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/LogFile.h"

#include <functional>
#include <memory>

namespace yev {

class LogFileTrackSource : public TrackSource {
public:
    LogFileTrackSource(const LogFilePtr& file, const TrackParams& params);

    bool hasChannel(Channel channel) const override;
    bool hasData(Channel channel) const override;
    bool gpsUnitsConvertible(bool altitude) const override;
    void forEachFix(TimeValue from, TimeValue to, const std::function<bool(const GpsFix&)>& visit) override;
    void forEachFixRun(TimeValue from, TimeValue to,
                       const std::function<bool(const GpsFix* fixes, size_t count)>& visit) override;
    void forEachHeadingRate(TimeValue from, TimeValue to,
                            const std::function<bool(TimeValue, double)>& visit) override;
    double speedAt(TimeValue t) override;
    double distanceAt(TimeValue t) override;
    TimeValue distanceSampleTime(TimeValue t) override;
    bool preScanFixes(TimeValue from, TimeValue to, const std::function<bool()>& cancelled) override;

    const GpsSampleSet& gpsSamples() const { return *m_gps; }

private:
    ChannelSampleReader* reader(Channel channel) const;

    LogFilePtr m_file;
    std::unique_ptr<GpsSampleSet> m_gps;
    // Readers answer `hasSamples` only through a non-const call.
    mutable ChannelSampleReader m_latitude;
    mutable ChannelSampleReader m_longitude;
    mutable ChannelSampleReader m_altitude;
    mutable ChannelSampleReader m_headingRate;
    mutable ChannelSampleReader m_speed;
    mutable ChannelSampleReader m_distance;
};

// Gives every empty speed, latitude and longitude name of the params the
// first of the log model's candidate names (those the distance is found
// by) that the file has, and an empty time range the whole log.
void fillTrackChannels(const LogFile& file, TrackParams& params);

}  // namespace yev
