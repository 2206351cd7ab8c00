/*
 * Makes markers with a fresh identifier, their other fields keeping the defaults, and tests names
 * for a tilde.
 */
#include "logdata/files/LogValueTypes.h"

namespace yev {

LogDataMarker newMarker(int32_t markerClass, TimeValue time) {
    LogDataMarker marker;
    marker.markerClass = markerClass;
    marker.time = time;
    marker.id.create();
    return marker;
}

bool startsWithTilde(const vorn::String& name) { return name.StartsWith(wxS("~")); }

}  // namespace yev
