/*
 * Supplies the log formats' data sources with their channel factory and services. Sources reach
 * the one shared factory through the services struct; it builds internal, data and proxy channels
 * itself and passes maths channels on to whatever mathChannelKinds() returns.
 */
#include "logdata/formats/FormatChannels.h"

#include "logdata/files/DataChannels.h"
#include "logdata/files/InternalChannels.h"
#include "logdata/files/LimitsQueue.h"
#include "logdata/files/MathInfo.h"

namespace yev {

namespace {

class FormatChannelFactory : public LogChannelFactory {
public:
    LogChannelPtr makeInternalChannel(LogDataSource& source, InternalKind kind, TimeValue basePeriod) override {
        // The qualifier is needed: the bare name would find this method and recurse without end.
        return yev::makeInternalChannel(source, kind, basePeriod);
    }
    LogChannelPtr makeDataChannel(LogDataSource& source, const LogChannelInfoPtr& info, uint32_t index,
                                  bool fixedRate) override {
        if (fixedRate) return LogChannelPtr(new LogDataChannelFixedRate(source, info, int32_t(index)));
        return LogChannelPtr(new LogDataChannel(source, info, int32_t(index)));
    }
    LogChannelPtr makeMathChannel(LogDataSource& source, const LogChannelInfoPtr& definition) override {
        // Asked again on each call rather than kept, so kinds installed later are picked up.
        // Without them the result is an empty pointer, which callers must expect.
        MathChannelKinds* kinds = mathChannelKinds();
        return kinds ? kinds->makeMathChannel(source, definition) : LogChannelPtr();
    }
    LogChannelPtr makeDerivedChannel(LogDataSource&, const LogChannelInfoPtr&) override { return LogChannelPtr(); }
    LogChannelPtr makeProxy(const LogChannelPtr& channel) override { return LogChannelPtr(new LogChannelProxy(channel)); }
    bool isDerived(const LogChannelInfo&) override { return false; }
    bool refersToOtherFiles(const LogChannelInfoPtr&) override { return false; }
    bool redefine(LogChannel& channel, const LogChannelInfoPtr& definition) override {
        MathChannelKinds* kinds = mathChannelKinds();
        // Without maths kinds this reports false and leaves the channel untouched.
        return kinds && kinds->redefine(channel, definition);
    }
};

}  // namespace

LogChannelFactory& formatChannelFactory() {
    // Built on the first call, and the same object from then on, so the pointer in the services
    // stays valid while the program runs.
    static FormatChannelFactory factory;
    return factory;
}

LogDataSourceServices formatSourceServices() {
    // Members not set below keep their defaults.
    LogDataSourceServices services;
    services.channels = &formatChannelFactory();
    services.limits = &LimitsQueue::instance();
    return services;
}

}  // namespace yev
