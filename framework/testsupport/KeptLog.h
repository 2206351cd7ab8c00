#pragma once
// A log policy that keeps every line the log writes, for a test to read
// what the code under test noted.

#include "framework/core/Logger.h"

#include <string>
#include <vector>

namespace vorn::testing_support {

class KeptLog : public vorn::logging::LoggerPolicy {
public:
    explicit KeptLog(std::vector<std::string>* lines) : m_lines(lines) {}
    void write(const std::string& line) override { m_lines->push_back(line); }
    void flush() override {}

private:
    std::vector<std::string>* m_lines;
};

}  // namespace vorn::testing_support
