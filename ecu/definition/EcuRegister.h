#pragma once
// The small ECU-memory kinds beside channels, tables and maps: registers at
// fixed data references, the ECU's internal log buffer, the characters of
// the ECU password with the security block that holds six of them, and the
// data stream, a typed stream of samples with its own axis.

#include "ecu/definition/Axis.h"
#include "ecu/definition/ComType.h"
#include "ecu/definition/EcuObject.h"

#include <array>

namespace vorncom {

class EcuRegister : public EcuObject {
public:
    explicit EcuRegister(Vyn* definition = nullptr) : EcuObject(definition) {}
    EcuRegister(Vyn* definition, const vorn::String& name, const EcuDataRef& ref) : EcuObject(definition, name, ref) {}
    EcuRegister(const EcuRegister& other) = default;
    int accept(vorn::Visitor& visitor) override;
    MetaObject* clone() const override { return new EcuRegister(*this); }
    int objectId() const override { return 0; }
    int dependencyCount(ICalibration* cal = nullptr) const override { return 0; }
    MetaObject* dependency(int index, ICalibration* cal = nullptr) const override { return nullptr; }
};

class EcuLogBuffer : public EcuObject {
public:
    explicit EcuLogBuffer(Vyn* definition = nullptr) : EcuObject(definition) {}
    EcuLogBuffer(const EcuLogBuffer& other) = default;
    int accept(vorn::Visitor& visitor) override;
    MetaObject* clone() const override { return new EcuLogBuffer(*this); }
    EcuLogBuffer* asEcuLogBuffer() override { return this; }
    int objectId() const override { return 1; }
    int dependencyCount(ICalibration* cal = nullptr) const override { return 1; }
    // Entries of the buffer; 0 when it has no address.
    int entryCount() const { return baseDataRef().address == kNoEcuAddress ? 0 : m_count; }
    int count() const { return m_count; }
    void setCount(int count) { m_count = static_cast<uint16_t>(count); }

private:
    uint16_t m_count = 0;
};

class SecurityChar : public EcuObject {
public:
    explicit SecurityChar(Vyn* definition = nullptr) : EcuObject(definition) {}
    SecurityChar(const SecurityChar& other) = default;
    int accept(vorn::Visitor& visitor) override;
    MetaObject* clone() const override { return new SecurityChar(*this); }
    int objectId() const override { return 23; }
    int dependencyCount(ICalibration* cal = nullptr) const override { return 1; }
};

// The definition's security block: a byte kept as it is and six password
// characters named "Security0" to "Security5".
class Security {
public:
    explicit Security(Vyn* definition = nullptr);
    Security(const Security& other) = default;
    virtual ~Security() = default;
    virtual int characterCount() const { return 6; }
    uint8_t value() const { return m_value; }
    void setValue(uint8_t value) { m_value = value; }
    // Null outside 0 to 5.
    SecurityChar* character(int index);

private:
    uint8_t m_value = 0;
    std::array<SecurityChar, 6> m_chars;
};

class DataStream : public ComType {
public:
    explicit DataStream(Vyn* definition = nullptr);
    DataStream(const DataStream& other) = default;
    int accept(vorn::Visitor& visitor) override;
    MetaObject* clone() const override { return new DataStream(*this); }
    int objectId() const override { return 23; }
    int axisCount(ICalibration* cal = nullptr) const override { return 1; }
    MetaObject* axis(int index, ICalibration* cal = nullptr) const override {
        return index == 0 ? const_cast<Axis*>(&m_axis) : nullptr;
    }
    bool isCommCode(ICalibration* cal = nullptr) const override { return true; }
    int dependencyCount(ICalibration* cal = nullptr) const override { return 3; }
    MetaObject* dependency(int index, ICalibration* cal = nullptr) const override;
    void setVyn(Vyn* definition) override;
    int sampleCount() const { return m_sampleCount; }
    // Also the axis's breakpoint count.
    void setSampleCount(int count);
    Axis& streamAxis() { return m_axis; }

private:
    Axis m_axis;
    uint16_t m_sampleCount = 0;
};

}  // namespace vorncom
