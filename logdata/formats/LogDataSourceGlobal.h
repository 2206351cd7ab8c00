#pragma once
// The global layer's data source: a log without a file, holding the maths
// channels whose expressions refer to channels of other open files, so
// that they show like the channels of any log. It reads no samples and has
// no markers; its channels are the internal time, lap-time and lap channels
// and the maths channels the log file hands in (only those that refer to
// other files stay).
//
// Its maths compile through the channel factory of the services it is
// made with: the maths layer hands in one that makes maths channels.

#include "logdata/files/LogDataSource.h"

namespace yev {

class LogDataSourceGlobal : public LogDataSource {
public:
    LogDataSourceGlobal(LogDataSourceHost* host, LogDataSourceServices services);
    ~LogDataSourceGlobal() override;

    bool isStreamed() override { return false; }
    void displayName(vorn::String& out) override { out.clear(); }
    // Nothing to save to: false, and the reason when asked for.
    bool save(vorn::String* error, const vorn::String& fileName) override;
    uint32_t readSamples(uint32_t channelIndex, SampleBlock& request, uint64_t& nextIndex) override;
    bool indexAtTime(uint32_t channelIndex, TimeValue time, uint64_t& index) override;
    void timeAtIndex(TimeValue& time, uint32_t channelIndex, uint64_t sampleIndex) override;
    void channelDuration(TimeValue& time, LogChannel& channel) override;
    bool writeToStf(stf::File& file) override;
    void createLoggerSetup(vorn::RCPtr<LoggerSetup>& out) override { out.reset(); }
    bool trim(const TRange&, const std::function<void(double)>&, const uint8_t*) override { return false; }

protected:
    bool load(const vorn::String& path, vorn::String* error, ChannelsStateImpl& set) override;
    void unload() override {}
    void info(LogDataSourceInfo& out) override { out = LogDataSourceInfo(); }
    LogChannelInfoPtr channelInfo(uint32_t) override { return LogChannelInfoPtr(); }
};

// Makes the log file's loader open the global layer ("yev:/global_layer")
// with this source, built with the given services.
void registerGlobalLayer(LogDataSourceServices services);

}  // namespace yev
