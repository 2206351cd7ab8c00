#include "logdata/formats/FormatChannels.h"

#include "logdata/files/DataChannels.h"
#include "logdata/files/InternalChannels.h"

namespace yev {

namespace {

class FormatChannelFactory : public LogChannelFactory {
public:
    LogChannelPtr makeInternalChannel(LogDataSource& source, InternalKind kind, TimeValue basePeriod) override {
        return yev::makeInternalChannel(source, kind, basePeriod);
    }
    LogChannelPtr makeDataChannel(LogDataSource& source, const LogChannelInfoPtr& info, uint32_t index,
                                  bool fixedRate) override {
        if (fixedRate) return LogChannelPtr(new LogDataChannelFixedRate(source, info, int32_t(index)));
        return LogChannelPtr(new LogDataChannel(source, info, int32_t(index)));
    }
    LogChannelPtr makeMathChannel(LogDataSource&, const LogChannelInfoPtr&) override { return LogChannelPtr(); }
    LogChannelPtr makeDerivedChannel(LogDataSource&, const LogChannelInfoPtr&) override { return LogChannelPtr(); }
    LogChannelPtr makeProxy(const LogChannelPtr& channel) override { return LogChannelPtr(new LogChannelProxy(channel)); }
    bool isDerived(const LogChannelInfo&) override { return false; }
    bool refersToOtherFiles(const LogChannelInfoPtr&) override { return false; }
    bool redefine(LogChannel&, const LogChannelInfoPtr&) override { return false; }
};

}  // namespace

LogChannelFactory& formatChannelFactory() {
    static FormatChannelFactory factory;
    return factory;
}

LogDataSourceServices formatSourceServices() {
    LogDataSourceServices services;
    services.channels = &formatChannelFactory();
    return services;
}

}  // namespace yev
