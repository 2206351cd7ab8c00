#pragma once
// The one- and two-axis calibration objects: scaled ECU data (ComType) with
// their axes, dependency numbering that reaches into the axes, renumbering,
// the inverted-lookup decision of tables and the fuel-map test of maps.

#include "ecu/definition/Axis.h"
#include "ecu/definition/ComType.h"

#include <array>

namespace vorncom {

class Table : public ComType {
public:
    explicit Table(Vyn* definition = nullptr);
    Table(Vyn* definition, const vorn::String& name, const EcuDataRef& ref);
    Table(const Table& other) = default;

    int accept(vorn::Visitor& visitor) override;
    MetaObject* clone() const override { return new Table(*this); }
    Table* asTable() override { return this; }
    int objectId() const override { return 9; }
    int axisCount(ICalibration* cal = nullptr) const override { return 1; }
    MetaObject* axis(int index, ICalibration* cal = nullptr) const override;
    int dependencyCount(ICalibration* cal = nullptr) const override { return 3 + m_axis.dependencyCount(cal); }
    // 0 to 2 the object's own, then the axis's.
    MetaObject* dependency(int index, ICalibration* cal = nullptr) const override;
    // The attribute "invert_lookup" (a text that is no boolean counts as
    // true), else whether some axis takes its breakpoints from this table;
    // worked out once.
    bool isInvertLookup(ICalibration* cal = nullptr) const override;
    // The axis's live channel supplies the real values of an inverted lookup.
    const MetaObject* axisSource(ICalibration* cal = nullptr) const override { return m_axis.axisChannel(cal); }
    void setVyn(Vyn* definition) override;

    Axis& xAxis() { return m_axis; }
    const Axis& xAxis() const { return m_axis; }
    // Whether an axis of any object of the definition is this table's;
    // worked out once.
    bool isAxisSource() const;

    void renumberChannel(int oldIndex, int newIndex) { m_axis.renumberChannel(oldIndex, newIndex); }
    void renumberOption(int oldIndex, int newIndex);
    void renumberAxisSource(int oldIndex, int newIndex) { m_axis.renumberTable(oldIndex, newIndex); }

private:
    Axis m_axis;
    mutable int32_t m_axisSourceCache = -1;
    mutable int32_t m_invertLookupCache = -1;
};

class Map : public ComType {
public:
    explicit Map(Vyn* definition = nullptr);
    Map(Vyn* definition, const vorn::String& name, const EcuDataRef& ref);
    Map(const Map& other) = default;

    int accept(vorn::Visitor& visitor) override;
    MetaObject* clone() const override { return new Map(*this); }
    Map* asMap() override { return this; }
    int objectId() const override { return 10; }
    int axisCount(ICalibration* cal = nullptr) const override { return 2; }
    MetaObject* axis(int index, ICalibration* cal = nullptr) const override;
    int dependencyCount(ICalibration* cal = nullptr) const override {
        return 3 + m_xAxis.dependencyCount(cal) + m_yAxis.dependencyCount(cal);
    }
    MetaObject* dependency(int index, ICalibration* cal = nullptr) const override;
    void setVyn(Vyn* definition) override;

    Axis& xAxis() { return m_xAxis; }
    Axis& yAxis() { return m_yAxis; }
    const Axis& xAxis() const { return m_xAxis; }
    const Axis& yAxis() const { return m_yAxis; }
    int mapKind() const { return m_mapKind; }
    // Refuses kinds of 128 and more.
    bool setMapKind(int kind);
    const std::array<int32_t, 3>& values() const { return m_values; }
    void setValues(int32_t a, int32_t b, int32_t c) { m_values = {a, b, c}; }
    // The attribute "fuel", or the name "fuel" or "fuel throttle" in any case.
    bool isFuelMap() const;
    // Where the remembered answer of isFuelMap lies, for a caller that asks
    // it of many maps to fetch ahead.
    const void* fuelAnswerAddress() const { return &m_fuelAttribute; }
    // Forgets whether the attributes hold "fuel".
    void attributesChanged() override;

    void renumberChannel(int oldIndex, int newIndex);
    void renumberOption(int oldIndex, int newIndex);
    void renumberAxisSource(int oldIndex, int newIndex);

private:
    uint8_t m_mapKind = 0;
    // Whether the attributes hold "fuel": -1 until asked. A file's writer
    // asks it of a map for every channel.
    mutable int8_t m_fuelAttribute = -1;
    Axis m_xAxis;
    Axis m_yAxis;
    std::array<int32_t, 3> m_values{0, 0, 0};
};

}  // namespace vorncom
