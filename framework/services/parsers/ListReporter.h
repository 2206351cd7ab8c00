#pragma once
// A reporter that keeps every record in order, with a flag that falls at the
// first record whose code is not 0 (warnings included).

#include "framework/services/parsers/ErrorRecord.h"

#include <vector>

namespace vorn::parsers {

class ListReporter : public Reporter {
public:
    void report(const ErrorRecord& record) override {
        m_records.push_back(record);
        if (record.code != kNoError) m_ok = false;
    }

    const std::vector<ErrorRecord>& records() const { return m_records; }
    bool ok() const { return m_ok; }
    void clear() {
        m_records.clear();
        m_ok = true;
    }

private:
    std::vector<ErrorRecord> m_records;
    bool m_ok = true;
};

}  // namespace vorn::parsers
