#pragma once
// Channels, the live values of the ECU, with the map a channel modifies,
// and channel tables, a row of channels shown as one table with one axis
// where each site is answered by its own channel.

#include "ecu/definition/Axis.h"
#include "ecu/definition/ComType.h"

#include <vector>

namespace vorncom {

class Parameter : public ComType {
public:
    explicit Parameter(Vyn* definition = nullptr) : ComType(definition) {}
    Parameter(Vyn* definition, const vorn::String& name, const EcuDataRef& ref) : ComType(definition, name, ref) {}
    Parameter(const Parameter& other) = default;

    int accept(vorn::Visitor& visitor) override;
    MetaObject* clone() const override { return new Parameter(*this); }
    Parameter* asParameter() override { return this; }
    int objectId() const override { return 8; }
    int dependencyCount(ICalibration* cal = nullptr) const override { return 4; }
    // 0 to 2 as every scaled object, 3 the modified map; out_of_range beyond.
    MetaObject* dependency(int index, ICalibration* cal = nullptr) const override;
    void invalidateCache() const override;

    int modifierMapIndex() const { return m_modifierMapIndex; }
    void setModifierMapIndex(int oneBasedIndex) { m_modifierMapIndex = static_cast<uint16_t>(oneBasedIndex); }
    void setModifierKind(int kind) { m_modifierKind = static_cast<uint8_t>(kind); }
    // The map the channel modifies; null for none.
    Map* modifierMap() const;
    // 1 a fuel map, 2 any other map, 0 not set.
    int modifierKind() const;
    // Follows a moved map; answers the resulting 0-based index (-1 for none).
    int renumberModifierMap(int oldIndex, int newIndex);

    // The lowest and highest real values seen, kept in raw units.
    void observe(const Var& real);
    Var observedRealMin() const;
    Var observedRealMax() const;
    void resetObservedMin();
    void resetObservedMax();
    void resetObserved() {
        resetObservedMin();
        resetObservedMax();
    }

private:
    uint16_t m_modifierMapIndex = 0;
    uint8_t m_modifierKind = 0;
    Var m_observedMin, m_observedMax;
    bool m_observedMinSet = false, m_observedMaxSet = false;
    mutable Var m_cachedA, m_cachedB;
};

class ParameterTable : public VynItem {
public:
    explicit ParameterTable(Vyn* definition = nullptr);
    ParameterTable(const ParameterTable& other) = default;

    using MetaObject::getRaw;
    using MetaObject::setRaw;

    // count 0 empties the table; then resolve.
    void setChannels(int count, const int16_t* indices);
    // Looks the channels up again; an index that does not resolve is null.
    void resolve();
    // Null for a negative (as 16 bits) or too large index.
    Parameter* channelAt(int index) const;
    const std::vector<int16_t>& channelIndices() const { return m_indices; }
    Axis& axis() { return m_axis; }
    const Axis& axis() const { return m_axis; }
    void setFixedStart(const Var& v) { m_axis.setFixedStart(v); }
    void setFixedOffset(const Var& v) { m_axis.setFixedOffset(v); }
    // The axis's channel and the listed channel indices; the caller
    // resolves once the channel list is final.
    void renumberChannel(int oldIndex, int newIndex);
    void renumberTable(int oldIndex, int newIndex) { m_axis.renumberTable(oldIndex, newIndex); }
    void renumberOption(int oldIndex, int newIndex);
    void renumberUserScalar(int oldIndex, int newIndex) { m_axis.renumberUserScalar(oldIndex, newIndex); }

    int accept(vorn::Visitor& visitor) override;
    MetaObject* clone() const override { return new ParameterTable(*this); }
    ParameterTable* asParameterTable() override { return this; }
    int objectId() const override { return 15; }
    int axisCount(ICalibration* cal = nullptr) const override { return 1; }
    int64_t siteCount(ICalibration* cal = nullptr) const override { return m_axis.siteCount(cal); }
    MetaObject* axis(int index, ICalibration* cal = nullptr) const override { return const_cast<Axis*>(&m_axis); }
    Var getRaw(const SiteIndex& site, uint8_t* status, ICalibration* cal) const override;
    Var readRaw(const SiteIndex& site, ICalibration* cal) const override;
    bool setRaw(const Var& raw, const SiteIndex& site, int mode, ICalibration* cal) const override;
    Var stepRaw(const Var& raw, int n, const SiteIndex& site, ICalibration* cal) const override;
    Var realFromRaw(const Var& raw, const SiteIndex& site, ICalibration* cal) const override;
    Var rawFromReal(const Var& real, const SiteIndex& site, ICalibration* cal) const override;
    void rawToText(vorn::String& out, const Var& raw, const SiteIndex& site, int mode,
                   ICalibration* cal) const override;
    Var textToRaw(const vorn::String& text, const SiteIndex& site, bool* ok, ICalibration* cal) const override;
    void rawLimits(Var* lower, Var* upper, const SiteIndex& site, ICalibration* cal) const override;
    void realLimits(Var* lower, Var* upper, const SiteIndex& site, int mode, ICalibration* cal) const override;
    int dependencyCount(ICalibration* cal = nullptr) const override { return static_cast<int>(m_indices.size()) + 2; }
    MetaObject* dependency(int index, ICalibration* cal = nullptr) const override;
    DataType dataType(ICalibration* cal = nullptr) const override;
    void setVyn(Vyn* definition) override;

private:
    Parameter* siteChannel(const SiteIndex& site) const { return channelAt(site.isEmpty() ? 0 : int(site[0])); }

    std::vector<Parameter*> m_channels;
    std::vector<int16_t> m_indices;
    Axis m_axis;
};

}  // namespace vorncom
