#pragma once
// The inputs of a set-up for an ECU's own logs, read from its definition:
// one source per enabled "log code N" option, named by the log group the
// definition's "linear_log" and "LOG_TYPE" settings give it, and under it
// one channel per definition channel stored in that log's record.

#include "ecu/definition/EcuComCode.h"
#include "framework/core/String.h"
#include "framework/services/records/EcuValueRecords.h"

#include <vector>

namespace vorncom {
class MetaObject;
class Vyn;
}  // namespace vorncom

namespace yev {

class LoggerSetupStu;

struct EcuLogEntry {
    const vorncom::MetaObject* option = nullptr;
    // N - 1 of "log code N".
    int index = 0;
    vorncom::EcuComCode code;
    // Address and size of the log's record; {-1, 1} for a code of none.
    vorncom::EcuDataRef record;
    std::vector<const vorncom::MetaObject*> channels;
};

class EcuLogPlan {
public:
    explicit EcuLogPlan(const vorncom::Vyn& definition);

    // 1 linear (all logs alike); 0, 2, 3 and -1 logs of fast, medium and
    // slow groups.
    int mode = 0;
    std::vector<EcuLogEntry> entries;
    int fastCount = 0;
    int mediumCount = 0;

    // "ECU Log N", else "ECU Fast N", "ECU Medium N" or "ECU Slow N" by the
    // group the log falls in, numbered within it.
    vorn::String sourceName(int index) const;
    // Adds a source per entry, and per channel of the entry that the set-up
    // has no output of that name for, its sensor and its output. A channel
    // that cannot be described (a size no comms code holds) is skipped;
    // the texts of what was skipped go to messages.
    void apply(LoggerSetupStu& setup);

    std::vector<vorn::String> messages;
};

}  // namespace yev
