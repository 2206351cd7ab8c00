/*
 * Fills the settings with the channel names to try when a log's distance is looked for.
 */
#include "logdata/files/DistanceSettings.h"

namespace yev {

namespace {

std::vector<vorn::String> names(std::initializer_list<const char*> list) {
    std::vector<vorn::String> out;
    for (const char* name : list)
        out.emplace_back(name);
    return out;
}

}  // namespace

// List order is preference order, so wheel speeds come after the ground, road and GPS speeds.
// Members not assigned here keep the struct's initialisers, which leaves the recorded, speed and
// GPS sources switched on.
DistanceSettings DistanceSettings::modelDefaults() {
    DistanceSettings s;
    s.distanceChannelNames = names({"Distance"});
    s.speedChannelNames = names({"Ground Speed", "Road Speed", "GPS Speed", "GPS_Speed", "GPS Ground Speed",
                                 "GroundSpeed", "LF Wheel Speed", "RF Wheel Speed", "LF Wheel Spd", "RF Wheel Spd"});
    s.latitudeChannelNames =
        names({"GPS Latitude", "GPS_Latitude", "GPSi Latitude", "GPSi_Latitude", "Latitude", "Lat"});
    s.longitudeChannelNames =
        names({"GPS Longitude", "GPS_Longitude", "GPSi Longitude", "GPSi_Longitude", "Longitude", "Lon"});
    s.gateChannelNames = names({"GPS Valid", "GPS Fix", "GPS_Valid", "GPSi SatellitesInUse", "GPSi_SatellitesInUse"});
    return s;
}

}  // namespace yev
