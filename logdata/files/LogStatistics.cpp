#include "logdata/files/LogStatistics.h"

#include "logdata/files/ChannelSampleReader.h"

#include <cmath>

namespace yev {

void RunningStatistics::add(double value) {
    if (std::isnan(value)) return;
    ++m_count;
    const double delta = value - m_mean;
    m_mean += delta / double(m_count);
    m_squares += delta * (value - m_mean);
}

double RunningStatistics::deviation() const { return m_count == 0 ? 0.0 : std::sqrt(m_squares / double(m_count)); }

void DecimalPlacesDetector::add(double value) {
    if (std::isnan(value) || (m_hasLast && value == m_last) || m_divisor < 2) return;
    m_last = value;
    m_hasLast = true;
    const double magnitude = std::fabs(value);
    if (magnitude > 1e-12 && magnitude < 1e-8) {
        m_divisor = 0;
        return;
    }
    double whole;
    const double fraction = std::modf(magnitude, &whole);
    const int64_t f = static_cast<int64_t>(fraction * 100000000.0);
    while (f % m_divisor != 0) {
        ++m_places;
        m_divisor /= 10;
        if (m_divisor <= 1) break;
    }
}

bool computeStatistics(LogChannel& channel) {
    // No worker may compute the same channel meanwhile.
    channel.cancelLimits();
    const LogChannelInfoPtr info = channel.info();
    if (!info->flag(LogChannelInfo::AutoRange) || info->dataRange.low < info->dataRange.high) return false;

    constexpr uint32_t kBlock = 4096;
    ChannelSampleReader reader(LogChannelPtr(&channel), kBlock);
    reader.setTransform(1.0, 0.0);
    reader.rewind();
    RunningStatistics running;
    DecimalPlacesDetector decimals;
    vorncom::Var minimum, maximum;
    bool any = false;
    uint32_t visited = 0;
    while (!reader.atEnd()) {
        const vorncom::Var value = reader.currentValue();
        reader.next();
        if (++visited == kBlock) {
            visited = 0;
            if (!reader.channel() || channel.isCancelled()) return false;
        }
        if (value.type() == vorncom::kTypeUndefined) continue;
        const double x = value.toDouble();
        if (std::isnan(x)) continue;
        running.add(x);
        decimals.add(x);
        if (!any) {
            minimum = maximum = value;
            any = true;
        } else {
            if (value < minimum) minimum = value;
            if (maximum < value) maximum = value;
        }
    }
    if (channel.isCancelled()) return false;
    double low = any ? minimum.toDouble() : 0.0;
    double high = any ? maximum.toDouble() : 0.0;
    if (high < low) std::swap(low, high);
    channel.setStatistics(low, high, any ? decimals.places() : 0, true, running.mean(), running.deviation());
    return true;
}

}  // namespace yev
