#pragma once
// The general settings of a logger kept on the logger item of an STF
// document: the settings record of the QF-family loggers with its start
// condition and two triggers, and the older loggers' flags and trigger list.
// What each setting means is the logger set-up's; the document stores and
// restores them.

#include "framework/core/CanId.h"
#include "framework/core/String.h"
#include "logdata/files/LogChannelInfo.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace yev::stf {

// One condition on a channel.
struct TriggerTerm {
    uint8_t comparison = 0;
    double threshold = std::nan("");
    uint64_t bitmask = 0;
    uint16_t elementType = 0;
    // The output the term watches; null for none or the beacon channel.
    LogChannelInfoPtr channel;
    vorn::String channelName;
    bool beacon = false;
    // The channel's slot in the logger's own numbering (QF family).
    uint8_t slot = 0;
};

struct Trigger {
    // How the two terms combine.
    uint8_t combination = 0;
    TriggerTerm terms[2];
};

struct LoggerSettings {
    // ---- QF family ----
    std::optional<vorn::CanId> canId;
    bool v6013 = false;
    uint8_t v6003 = 0;
    uint32_t v10011 = 9600;
    uint8_t v6026 = 0;
    uint8_t v6008 = 0, v6009 = 0, v6063 = 0, v6064 = 0;
    bool v6045 = false, v6066 = false, v6067 = false, v6069 = false, v6114 = false;
    uint16_t v8033 = 5000;
    uint8_t v6123 = 0;
    uint8_t v10054Low = 0, v10054High = 0;
    // The start condition (the logger-settings item's term); set when it
    // has a channel and a threshold that is a number.
    std::optional<TriggerTerm> condition;
    std::optional<Trigger> first, second;

    // ---- older loggers ----
    bool oldFlag3 = false;
    bool oldFlagOn = true;
    uint8_t oldFlags2 = 0;  // bits 0 to 5
    uint16_t v10017 = 0, v10018 = 0;
    uint16_t v10026 = 1408, v10027 = 1408;
    std::vector<Trigger> triggers;
};

// The trigger code the QF8 and QF9 loggers keep on a trigger item.
uint8_t triggerCode(const Trigger& trigger);

bool isQfLoggerType(uint16_t type);
bool isOlderSettingsLoggerType(uint16_t type);

}  // namespace yev::stf
