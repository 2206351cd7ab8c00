#pragma once
// The CAN buses of a logger set-up: each bus's CAN inputs and the XCP inputs
// a logger reads from an ECU over it, grouped as the ECU sends them: inputs
// of one CAN frame share an identifier (and, addressed by identifier, an XCP
// group number). Every XCP input of one list names the same master
// identifier.

#include "framework/core/ListModel.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/files/LogChannelInfoModel.h"

#include <cstdint>

namespace yev {

class LoggerSetupXcpGroupList;

// The logger fields of an input record that the set-up reads, named.
namespace setupfield {
inline int32_t sourceKind(const LogChannelInfo& c) { return c.logger.loggerSourceKind; }
// A CAN input's identifier word, else a small input code.
inline uint32_t sourceIdentifier(const LogChannelInfo& c) { return uint32_t(c.logger.attribute4); }
inline uint32_t xcpMasterIdentifier(const LogChannelInfo& c) { return uint32_t(c.logger.attribute5); }
inline uint16_t xcpGroupNumber(const LogChannelInfo& c) { return c.logger.attribute9; }
// Inputs of source kind 1 sit on bus 1, all others on bus 0.
inline int canBusNumber(const LogChannelInfo& c) { return c.logger.loggerSourceKind == 1 ? 1 : 0; }
inline constexpr uint32_t kCanInput = LogChannelInfo::LoggerMarker0;
inline constexpr uint32_t kXcpByIdentifier = LogChannelInfo::LoggerMarker1;
inline constexpr uint32_t kXcpByDto = LogChannelInfo::LoggerMarker2;
}  // namespace setupfield

// An identifier's text: "0x" and 3 (8 when extended) hexadecimal digits
// while "Preferences/Can/HexIDs" is on (its default), else decimal.
vorn::String setupCanIdText(uint32_t identifier);

class LoggerSetupXcpGroup : public vorn::RCObject {
public:
    // The channel is the group's first row.
    LoggerSetupXcpGroup(LoggerSetupXcpGroupList& owner, const LogChannelInfoPtr& channel);

    LoggerSetupXcpGroupList& owner() const { return *m_owner; }
    vorn::String label() const;

    uint32_t identifier = 0;
    uint16_t groupNumber = 0;
    LogChannelInfoListModel channels;

private:
    LoggerSetupXcpGroupList* m_owner;
};
using LoggerSetupXcpGroupPtr = vorn::RCPtr<LoggerSetupXcpGroup>;

struct LoggerSetupXcpGroupTraits : vorn::FieldTraits<LoggerSetupXcpGroupTraits, LoggerSetupXcpGroupPtr> {
    LoggerSetupXcpGroupTraits();
    vorn::String getDisplayText(const LoggerSetupXcpGroupPtr& group, int) const;
};
using LoggerSetupXcpGroupModel = vorn::DequeModel<LoggerSetupXcpGroupPtr, LoggerSetupXcpGroupTraits>;

class LoggerSetupXcpGroupList {
public:
    enum Kind : int32_t { ByIdentifier = 1, ByDto = 2 };

    LoggerSetupXcpGroupList(int32_t kind, int32_t bus) : kind(kind), bus(bus) {}
    LoggerSetupXcpGroupList(const LoggerSetupXcpGroupList&) = delete;
    LoggerSetupXcpGroupList& operator=(const LoggerSetupXcpGroupList&) = delete;

    // Into the first group that takes it, else a new group. vorn::Exception
    // "XCP: Multiple master CAN IDs not supported" (the list unchanged) for
    // a master identifier other than the list's.
    void addChannel(const LogChannelInfoPtr& channel);
    // From every group; emptied groups stay.
    void removeChannel(const LogChannelInfoPtr& channel);
    vorn::String label(const LoggerSetupXcpGroup& group) const;

    const int32_t kind;
    const int32_t bus;
    uint32_t masterIdentifier = 0;
    LoggerSetupXcpGroupModel groups;
};

// One CAN bus of a set-up.
struct LoggerSetupCanBus {
    explicit LoggerSetupCanBus(int32_t bus)
        : bus(bus), identifierGroups(LoggerSetupXcpGroupList::ByIdentifier, bus),
          dtoGroups(LoggerSetupXcpGroupList::ByDto, bus) {}
    LoggerSetupCanBus(const LoggerSetupCanBus&) = delete;
    LoggerSetupCanBus& operator=(const LoggerSetupCanBus&) = delete;

    // Removes the channel from the bus's inputs and from both group lists.
    void removeChannel(const LogChannelInfoPtr& channel);

    const int32_t bus;
    LogChannelInfoListModel channels;
    LoggerSetupXcpGroupList identifierGroups;
    LoggerSetupXcpGroupList dtoGroups;
};

}  // namespace yev
