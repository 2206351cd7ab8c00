/*
 * Implements a log source that offers channels but no samples. load() hands the base an empty
 * marker list, then has it build, index and lap the channel set; the sample reads, time lookups
 * and exports answer with zero or false. registerGlobalLayer() installs the maker, and each source
 * it makes gets a copy of the services captured there.
 */
#include "logdata/formats/LogDataSourceGlobal.h"

#include "framework/core/Translator.h"
#include "logdata/files/LogFormatRegistry.h"

#include <deque>

namespace yev {

LogDataSourceGlobal::LogDataSourceGlobal(LogDataSourceHost* host, LogDataSourceServices services)
    : LogDataSource(host, services) {
    // The maths lists keep exactly the definitions that refer to other files.
    setGlobal();
}

LogDataSourceGlobal::~LogDataSourceGlobal() {
    // A limits job still running on one of its channels calls back here.
    close();
}

bool LogDataSourceGlobal::save(vorn::String* error, const vorn::String&) {
    if (error) *error = vorn::tr("Cannot save global maths data source");
    return false;
}

uint32_t LogDataSourceGlobal::readSamples(uint32_t, SampleBlock&, uint64_t& nextIndex) {
    nextIndex = 0;
    return 0;
}

bool LogDataSourceGlobal::indexAtTime(uint32_t, TimeValue, uint64_t& index) {
    index = 0;
    return false;
}

void LogDataSourceGlobal::timeAtIndex(TimeValue& time, uint32_t, uint64_t) { time = TimeValue(0); }

void LogDataSourceGlobal::channelDuration(TimeValue& time, LogChannel&) { time = TimeValue(0); }

bool LogDataSourceGlobal::writeToStf(stf::File&) { return false; }

// The path is ignored and an old error text is emptied, as this load has no failing path.
bool LogDataSourceGlobal::load(const vorn::String&, vorn::String* error, ChannelsStateImpl& set) {
    if (error) error->clear();
    loadMarkers(std::deque<LogDataMarker>());
    buildChannels(set);
    indexChannels(set);
    rebuildLaps();
    return true;
}

void registerGlobalLayer(LogDataSourceServices services) {
    setGlobalLayerMaker([services](LogDataSourceHost* host) -> LogDataSourcePtr {
        return LogDataSourcePtr(new LogDataSourceGlobal(host, services));
    });
}

}  // namespace yev
