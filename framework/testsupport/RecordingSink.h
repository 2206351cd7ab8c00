#pragma once
// A capture sink that keeps every record it is given, for tests of ports
// and other traffic producers. Thread-safe like the real sinks.

#include "framework/services/capture/CaptureSink.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vorn::testing_support {

class RecordingSink : public vcap::Sink {
public:
    struct Record {
        vcap::RecordHeader header;
        std::string payload;
    };

    bool isActive() const override { return active; }
    void write(const vcap::RecordHeader& header, const vcap::PayloadSpan* spans, std::size_t count) override {
        Record record{header, {}};
        for (std::size_t i = 0; i < count; ++i)
            record.payload.append(static_cast<const char*>(spans[i].data), spans[i].length);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_records.push_back(std::move(record));
    }

    std::vector<Record> records() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records;
    }

    bool active = true;

private:
    mutable std::mutex m_mutex;
    std::vector<Record> m_records;
};

}  // namespace vorn::testing_support
