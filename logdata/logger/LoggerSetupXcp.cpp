/*
 * Sorts the XCP inputs of a set-up into groups that share a CAN identifier, and supplies the text
 * shown for each group. A group asks its owning list for its label, because the list's kind
 * decides the wording. The list also holds the one master identifier its inputs must agree on, and
 * a bus passes a removal on to its plain inputs and both of its group lists.
 */
#include "logdata/logger/LoggerSetupXcp.h"

#include "framework/core/CanId.h"
#include "framework/core/Exception.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/core/Variant.h"

namespace yev {

vorn::String setupCanIdText(uint32_t identifier) {
    bool hex = true;
    if (vorn::ISettings* settings = vorn::appSettings())
        hex = settings->value(vorn::String("Preferences/Can/HexIDs"), vorn::Variant(true)).toBool();
    // Only the 29 identifier bits and the extended flag reach the formatter; other bits of the
    // word are dropped.
    const uint32_t word = identifier & (0x1FFFFFFFu | vorn::CanId::kExtended);
    return vorn::formatCanId(word, vorn::CanIdFormat(hex ? 0u : vorn::CanIdFormat::Decimal));
}

LoggerSetupXcpGroup::LoggerSetupXcpGroup(LoggerSetupXcpGroupList& owner, const LogChannelInfoPtr& channel)
    : identifier(setupfield::sourceIdentifier(*channel)), groupNumber(setupfield::xcpGroupNumber(*channel)),
      m_owner(&owner) {
    channels.append(channel);
}

vorn::String LoggerSetupXcpGroup::label() const { return m_owner->label(*this); }

LoggerSetupXcpGroupTraits::LoggerSetupXcpGroupTraits() {
    auto& column = addColumn(vorn::String());
    column.titleFunction = [] { return vorn::tr("Name"); };
    column.displayTextFunction = [](const LoggerSetupXcpGroupPtr& group) {
        return group ? group->label() : vorn::String();
    };
}

vorn::String LoggerSetupXcpGroupTraits::getDisplayText(const LoggerSetupXcpGroupPtr& group, int) const {
    return group ? group->label() : vorn::String();
}

vorn::String LoggerSetupXcpGroupList::label(const LoggerSetupXcpGroup& group) const {
    if (kind == ByIdentifier)
        return vorn::String("ID %0 (%1)").arg(setupCanIdText(group.identifier)).arg(unsigned(group.groupNumber));
    return vorn::String("DTO %0").arg(setupCanIdText(group.identifier));
}

void LoggerSetupXcpGroupList::addChannel(const LogChannelInfoPtr& channel) {
    if (!channel) return;
    const uint32_t master = setupfield::xcpMasterIdentifier(*channel);
    // The first input fixes the master identifier. Emptied groups still count, so it stays fixed
    // after removals. The check comes before any change, so a throw leaves the groups as they
    // were.
    if (groups.count() == 0)
        masterIdentifier = master;
    else if (master != masterIdentifier)
        throw vorn::Exception(vorn::String("XCP: Multiple master CAN IDs not supported"));
    const bool byIdentifier = channel->flag(setupfield::kXcpByIdentifier);
    const uint32_t identifier = setupfield::sourceIdentifier(*channel);
    for (const LoggerSetupXcpGroupPtr& group : groups.items) {
        // The group number separates groups only for inputs addressed by identifier: two of them
        // on 0x100 with numbers 1 and 2 get a group each, while two DTO inputs on 0x100 share one.
        if (byIdentifier && group->groupNumber != setupfield::xcpGroupNumber(*channel)) continue;
        if (group->identifier != identifier) continue;
        // The same record added twice stays a single row; records are compared by pointer, not by
        // content.
        for (const LogChannelInfoPtr& row : group->channels.items)
            if (row.get() == channel.get()) return;
        group->channels.append(channel);
        return;
    }
    groups.insert(groups.count(), LoggerSetupXcpGroupPtr(new LoggerSetupXcpGroup(*this, channel)));
}

void LoggerSetupXcpGroupList::removeChannel(const LogChannelInfoPtr& channel) {
    for (const LoggerSetupXcpGroupPtr& group : groups.items) group->channels.removeRecord(channel);
    // The group rows themselves stay the same when their channels go, so the change is announced
    // explicitly.
    groups.notifyAllChanged();
}

void LoggerSetupCanBus::removeChannel(const LogChannelInfoPtr& channel) {
    channels.removeRecord(channel);
    identifierGroups.removeChannel(channel);
    dtoGroups.removeChannel(channel);
}

}  // namespace yev
