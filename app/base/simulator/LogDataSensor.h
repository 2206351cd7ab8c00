#pragma once
// The outputs of a recorded logger file that the simulator replays, and
// their sensors, which turn a raw logged sample into a real value. Each
// sensor reads its settings from its record in the logger file through the
// cursor of a legacy store session.

#include "ecu/definition/EcuRaw.h"
#include "ecu/session/base/StfIds.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/services/records/EcuValueRecords.h"

#include <cstdint>
#include <vector>

namespace Corvane5 {
class LegacySession;
}

namespace vorncom {

class LogDataOutput;

// Item keys of the logger file, under the names the replay reads them by.
namespace logfile {
inline constexpr int kName = stf::VID_NAME;
inline constexpr int kMinimum = stf::VID_MIN;
inline constexpr int kMaximum = stf::VID_MAX;
inline constexpr int kSecondFlag = stf::VID_SECOND_FLAG;
inline constexpr int kShift = stf::VID_NARROW;  // on a sensor record
inline constexpr int kEightBitSamples = stf::VID_NARROW;  // on a configuration record
inline constexpr int kFactor = stf::VID_FACTOR;
inline constexpr int kOffset = stf::VID_OFFSET;
inline constexpr int kProcessorValue = stf::VID_TIME_MS;
inline constexpr int kPointX = stf::VID_POINT_X;
inline constexpr int kPointY = stf::VID_POINT_Y;
inline constexpr int kMask = stf::VID_SENSOR_MASK;
inline constexpr int kRateIndex = stf::VID_RATE_INDEX;
inline constexpr int kSamples = stf::VID_DATA;
inline constexpr int kSampleCount = stf::VID_DATA_SIZE;
inline constexpr int kExcluded = stf::VID_EXCLUDED;
inline constexpr uint16_t kOutputGroup = stf::TID_OUTPUT;
inline constexpr uint16_t kPointGroup = stf::TID_SENSOR_POINT;
inline constexpr uint16_t kConfigurationGroup = stf::TID_RATE_GROUP;
inline constexpr uint16_t kDataGroup = stf::TID_DATA;
// A sensor record's item kind is its type character.
inline constexpr uint16_t kScalarSensor = stf::TID_SENSOR_SCALAR;
inline constexpr uint16_t kBitmaskSensor = stf::TID_SENSOR_BITMASK;
inline constexpr uint16_t kFunctionSensor = stf::TID_SENSOR_FUNCTION;
static_assert(kScalarSensor == 'e' && kBitmaskSensor == '~' && kFunctionSensor == 'f');
// The reference by which an output names its sensor record, or another
// output whose sensor and samples it shares.
inline constexpr int kOutputReference = stf::REF_SOURCE;
}  // namespace logfile

class LogDataSensor : public vorn::RCObject {
public:
    explicit LogDataSensor(LogDataOutput* output) : m_output(output) {}

    // Reads the base settings from the record under the cursor; kinds add
    // their own.
    virtual void load(Corvane5::LegacySession& session);
    virtual double value(double raw) const = 0;

    LogDataOutput* output() const { return m_output; }
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    // The right shift of 16-bit samples.
    uint8_t shift() const { return m_shift; }
    uint8_t secondFlag() const { return m_secondFlag; }

protected:
    LogDataOutput* m_output;
    double m_minimum = 0.0;
    double m_maximum = 65535.0;
    uint8_t m_shift = 0;
    uint8_t m_secondFlag = 0;
};

// factor × raw + offset.
class LogDataSensorScalar : public LogDataSensor {
public:
    using LogDataSensor::LogDataSensor;
    void load(Corvane5::LegacySession& session) override;
    double value(double raw) const override { return m_factor * raw + m_offset; }

    void setLinear(double factor, double offset) {
        m_factor = factor;
        m_offset = offset;
    }

private:
    double m_factor = 1.0;
    double m_offset = 0.0;
};

// (mask AND raw) × factor + offset.
class LogDataSensorBitmask : public LogDataSensor {
public:
    using LogDataSensor::LogDataSensor;
    void load(Corvane5::LegacySession& session) override;
    double value(double raw) const override;

private:
    uint16_t m_mask = 0xFFFF;
    double m_factor = 1.0;
    double m_offset = 0.0;
};

// Piecewise linear through points sorted by x.
class LogDataSensorFunction : public LogDataSensor {
public:
    struct Point {
        uint16_t x = 0;
        double y = 0.0;
    };
    using LogDataSensor::LogDataSensor;
    void load(Corvane5::LegacySession& session) override;
    double value(double raw) const override;

    // Sorted by x (equal x keep no particular order).
    void setPoints(std::vector<Point> points);
    const std::vector<Point>& points() const { return m_points; }

private:
    std::vector<Point> m_points;
};

// The sensor of the record under the cursor, by its type character; null
// for another kind.
vorn::RCPtr<LogDataSensor> makeLogDataSensor(Corvane5::LegacySession& session, LogDataOutput* output);

// The sample period of a rate index in milliseconds; 0 above 16.
uint32_t logSamplePeriod(int rateIndex);

// One recorded output and, once bound, the simulated channel it drives.
class LogDataOutput : public vorn::RCObject {
public:
    vorn::String name;
    int rateIndex = 0;
    bool eightBitSamples = false;
    uint32_t period = 1;
    std::vector<uint8_t> samples;
    std::vector<vorn::RCPtr<LogDataSensor>> sensors;
    // The simulated channel; address -1 when the definition has none of
    // this name.
    EcuDataRef ref{kNoEcuAddress, 0, 0};
    ByteCodec codec;
    uint64_t valueMask = 0;

    bool isBound() const { return ref.address != kNoEcuAddress && ref.size != 0; }
    // The last sensor's shift.
    uint8_t shift() const { return sensors.empty() ? 0 : sensors.back()->shift(); }
    // The raw sample at a playback time in milliseconds.
    uint16_t rawSample(uint64_t time) const;
};

}  // namespace vorncom
