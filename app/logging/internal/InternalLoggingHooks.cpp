/*
 * Answers questions about internal logging from a set-up built afresh on each call over the
 * session's own values, so no state is kept between calls. The list check and the capability query
 * both go through channelsOf, where an empty vector stands for no definition, a conflicting one or
 * one without slots.
 */
#include "app/logging/internal/InternalLoggingHooks.h"

#include "app/logging/internal/LogDownloadDialog.h"
#include "app/logging/internal/base/InternalLoggingChannel.h"
#include "app/mediator/CalibrationTools.h"
#include "app/mediator/IspHooks.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Exception.h"

#include <vector>

namespace {

// The set-up over the session's own values. A definition whose options
// conflict has no set-up the program can use.
std::vector<vorn::RCPtr<InternalLoggingChannel>> channelsOf(vorncom::Ecu& session) {
    std::vector<vorn::RCPtr<InternalLoggingChannel>> out;
    if (!session.vyn()) return out;
    try {
        vorn::RCPtr<InternalLoggingChannel> channel(new InternalLoggingChannel(0, session.vyn(), &session));
        if (channel->slotCount() > 0) out.push_back(channel);
    } catch (const vorn::Exception&) {
    }
    return out;
}

}  // namespace

int checkInternalLogList(vorncom::Ecu& session) {
    const std::vector<vorn::RCPtr<InternalLoggingChannel>> channels = channelsOf(session);
    if (channels.empty() || channels.front()->slotCount() == 0) return -1;
    return channels.front()->validate(false) ? 1 : 0;
}

bool hasInternalLogging(vorncom::Ecu& session) { return !channelsOf(session).empty(); }

void installInternalLoggingHooks() {
    installLogDownloadDialog();
    isp::setInternalLogListCheck(&checkInternalLogList);
    // The query in place at this moment is captured for good, so whatever answers the other
    // capabilities must be installed first. With none, they keep their default values.
    setEcuCapabilityQuery([previous = ecuCapabilityQuery()](vorncom::Ecu& session) {
        EcuCapabilitySet capabilities = previous ? previous(session) : EcuCapabilitySet{};
        capabilities.internalLogging = hasInternalLogging(session);
        return capabilities;
    });
}
