#pragma once
// What the raw-log writers need of a definition's internal-logging setups:
// per setup its format code, log rate, channel slots and the fast and
// medium channel counts. The definition object model offers these setups
// through this interface; tests and the fixture build them in code with
// InternalLoggingSetupData.

#include "ecu/definition/EcuComCode.h"

#include <memory>
#include <optional>
#include <vector>

namespace vorncom {

class IInternalLoggingSetup {
public:
    virtual ~IInternalLoggingSetup() = default;
    // 0 "V0.01", 1 linear, 2 "V0.06", 3 RX36; others are not written.
    virtual int formatCode() const = 0;
    // None when the setup names no rate.
    virtual std::optional<int> logRate() const = 0;
    virtual int slotCount() const = 0;
    // The comm code of a channel slot (all zero: an empty slot); null past
    // the end.
    virtual const EcuComCode* slot(int index) const = 0;
    virtual int fastChannelCount() const = 0;
    virtual int mediumChannelCount() const = 0;
};

class IInternalLoggingSetups {
public:
    virtual ~IInternalLoggingSetups() = default;
    virtual int count() const = 0;
    // Null past the end.
    virtual const IInternalLoggingSetup* setup(int index) const = 0;
};

// A setup held by value. The channel counts follow the format: format 1
// makes every slot fast, format 2 has 6 fast and 8 medium channels, format
// 3 24 fast ones, any other 7 fast ones.
class InternalLoggingSetupData : public IInternalLoggingSetup {
public:
    InternalLoggingSetupData(int format, std::optional<int> rate, std::vector<EcuComCode> slots)
        : m_format(format), m_rate(rate), m_slots(std::move(slots)) {}

    int formatCode() const override { return m_format; }
    std::optional<int> logRate() const override { return m_rate; }
    int slotCount() const override { return int(m_slots.size()); }
    const EcuComCode* slot(int index) const override {
        return index >= 0 && std::size_t(index) < m_slots.size() ? &m_slots[std::size_t(index)] : nullptr;
    }
    int fastChannelCount() const override {
        switch (m_format) {
        case 1: return slotCount();
        case 2: return 6;
        case 3: return 24;
        default: return 7;
        }
    }
    int mediumChannelCount() const override { return m_format == 2 ? 8 : 0; }

private:
    int m_format;
    std::optional<int> m_rate;
    std::vector<EcuComCode> m_slots;
};

class InternalLoggingSetupList : public IInternalLoggingSetups {
public:
    InternalLoggingSetupList() = default;
    explicit InternalLoggingSetupList(std::vector<InternalLoggingSetupData> setups) : m_setups(std::move(setups)) {}

    int count() const override { return int(m_setups.size()); }
    const IInternalLoggingSetup* setup(int index) const override {
        return index >= 0 && std::size_t(index) < m_setups.size() ? &m_setups[std::size_t(index)] : nullptr;
    }

private:
    std::vector<InternalLoggingSetupData> m_setups;
};

}  // namespace vorncom
