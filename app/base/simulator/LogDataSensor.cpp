#include "app/base/simulator/LogDataSensor.h"

#include "ecu/session/base/Corvane5.h"

#include <algorithm>
#include <array>

namespace vorncom {

uint32_t logSamplePeriod(int rateIndex) {
    static constexpr std::array<uint32_t, 17> kPeriods = {1,    2,    5,     10,    20,    50,     100,    200,   500,
                                                          1000, 2000, 5000, 10000, 30000, 60000, 120000, 300000};
    if (rateIndex < 0 || std::size_t(rateIndex) >= kPeriods.size()) return 0;
    return kPeriods[std::size_t(rateIndex)];
}

// ---- sensors ----

void LogDataSensor::load(Corvane5::LegacySession& session) {
    uint8_t byte = 0;
    if (session.getByte(logfile::kShift, &byte)) m_shift = byte;
    if (session.getByte(logfile::kSecondFlag, &byte)) m_secondFlag = byte;
    m_minimum = session.getValue<double>(logfile::kMinimum, m_minimum);
    m_maximum = session.getValue<double>(logfile::kMaximum, m_maximum);
}

void LogDataSensorScalar::load(Corvane5::LegacySession& session) {
    LogDataSensor::load(session);
    m_factor = session.getValue<double>(logfile::kFactor, m_factor);
    m_offset = session.getValue<double>(logfile::kOffset, m_offset);
}

void LogDataSensorBitmask::load(Corvane5::LegacySession& session) {
    LogDataSensor::load(session);
    m_mask = session.getValue<uint16_t>(logfile::kMask, m_mask);
    m_factor = session.getValue<double>(logfile::kFactor, m_factor);
    m_offset = session.getValue<double>(logfile::kOffset, m_offset);
}

double LogDataSensorBitmask::value(double raw) const {
    const uint64_t x = raw <= 0 ? 0 : raw >= 18446744073709549568.0 ? ~uint64_t(0) : uint64_t(raw);
    return double(x & m_mask) * m_factor + m_offset;
}

void LogDataSensorFunction::setPoints(std::vector<Point> points) {
    std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
    m_points = std::move(points);
}

void LogDataSensorFunction::load(Corvane5::LegacySession& session) {
    LogDataSensor::load(session);
    std::vector<Point> points;
    const uint16_t count = session.childCount(logfile::kPointGroup);
    for (uint16_t i = 0; i < count; ++i) {
        if (!session.gotoChild(logfile::kPointGroup, i)) continue;
        Point p;
        p.x = session.getValue<uint16_t>(logfile::kPointX, uint16_t(0));
        p.y = session.getValue<double>(logfile::kPointY, 0.0);
        points.push_back(p);
        session.gotoParent();
    }
    setPoints(std::move(points));
}

double LogDataSensorFunction::value(double raw) const {
    if (m_points.empty()) return 0.0;
    const auto found =
        std::find_if(m_points.begin(), m_points.end(), [raw](const Point& p) { return double(p.x) >= raw; });
    if (found == m_points.end()) return m_points.back().y;
    if (found == m_points.begin()) return found->y;
    const Point& before = *(found - 1);
    if (before.x == found->x || before.y == found->y) return found->y;
    return before.y + (raw - before.x) * (found->y - before.y) / (double(found->x) - before.x);
}

vorn::RCPtr<LogDataSensor> makeLogDataSensor(Corvane5::LegacySession& session, LogDataOutput* output) {
    uint16_t kind = 0;
    if (!session.typeId(kind)) return {};
    vorn::RCPtr<LogDataSensor> sensor;
    switch (kind) {
    case logfile::kScalarSensor: sensor = new LogDataSensorScalar(output); break;
    case logfile::kBitmaskSensor: sensor = new LogDataSensorBitmask(output); break;
    case logfile::kFunctionSensor: sensor = new LogDataSensorFunction(output); break;
    default: return {};
    }
    sensor->load(session);
    return sensor;
}

// ---- outputs ----

uint16_t LogDataOutput::rawSample(uint64_t time) const {
    if (samples.empty() || period == 0) return 0;
    const uint64_t position = time / period;
    const std::size_t n = samples.size();
    if (eightBitSamples) return samples[std::size_t(std::min<uint64_t>(position, n - 1))];
    if (n < 2) return 0;
    uint64_t i = 2 * position;
    if (position > n || i + 1 >= n) i = (n & ~std::size_t(1)) - 2;
    const uint16_t value = uint16_t(samples[std::size_t(i)] << 8 | samples[std::size_t(i) + 1]);
    const uint8_t s = shift();
    return s >= 16 ? 0 : uint16_t(value >> s);
}

}  // namespace vorncom
