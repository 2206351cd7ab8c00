#pragma once
// The axis of a table, map or channel table: how many breakpoints it has and
// what each is worth, taken from fixed numbers, options, another table or an
// explicit list; the channel that gives the live position on it; the user
// scalar that shows it in other units. Its owner holds it by value and
// binds it to its definition.

#include "ecu/definition/MetaObject.h"
#include "ecu/definition/NumberFormat.h"
#include "ecu/definition/OptionalBox.h"

#include <optional>
#include <vector>

namespace vorncom {

class UserScalar;

// The number format an object builds from its display format text.
class FormaterMixin {
public:
    const NumberFormat* numberFormat() const { return m_numberFormat ? &*m_numberFormat : nullptr; }
    // A non-empty text builds a new format; an empty one none.
    void setNumberFormatText(const vorn::String& text) {
        if (text.isEmpty())
            m_numberFormat.reset();
        else
            m_numberFormat.emplace(text);
    }

private:
    OptionalBox<NumberFormat> m_numberFormat;
};

// The indirections an axis resolved, with the option values they were
// resolved for; copies start unresolved.
struct AxisLazyData {
    AxisLazyData() = default;
    AxisLazyData(const AxisLazyData&) {}
    AxisLazyData& operator=(const AxisLazyData&) { return *this; }
    mutable Var channelKey, tableKey;
    mutable vorn::GuardedPtr<MetaObject> channel, table;
};

class Axis : public MetaObject, public FormaterMixin, public AxisLazyData {
public:
    // Bits of the kind word; kFlagged marks the bit form.
    enum : int32_t {
        kCountFromOption = 0x100,
        kStartFromOption = 0x200,
        kOffsetFromOption = 0x400,
        kTableAxis = 0x800,
        kFlagged = 0x1000,
        kLegacyOptions = 1,
        kLegacyTable = 2,
    };

    explicit Axis(Vyn* definition = nullptr);
    Axis(const Axis& other);

    using MetaObject::getRaw;
    using MetaObject::setRaw;

    // ---- fields ----
    int32_t kind() const { return m_kind; }
    void setKind(int32_t kind) { m_kind = kind; }
    bool countFromOption() const { return (m_kind & kFlagged) && (m_kind & kCountFromOption); }
    bool startFromOption() const { return (m_kind & kFlagged) ? (m_kind & kStartFromOption) != 0 : m_kind == kLegacyOptions; }
    bool offsetFromOption() const {
        return (m_kind & kFlagged) ? (m_kind & kOffsetFromOption) != 0 : m_kind == kLegacyOptions;
    }
    bool isTableAxis() const { return (m_kind & kFlagged) ? (m_kind & kTableAxis) != 0 : m_kind == kLegacyTable; }
    // The breakpoint count, or the count option's index.
    int32_t count() const { return m_count; }
    void setCount(int32_t count) { m_count = count; }
    void setMaxCount(int32_t count) { m_maxCount = count; }
    // Throw when the value comes from an option; the value is kept then.
    void setFixedStart(const Var& v);
    void setFixedOffset(const Var& v);
    Var fixedStart() const { return Var(m_start); }
    Var fixedOffset() const { return Var(m_offset); }
    // The option indices, -1 when the kind says the value is fixed.
    int countOptionIndex() const { return countFromOption() ? m_count : -1; }
    int startOptionIndex() const { return startFromOption() ? static_cast<int>(m_start) : -1; }
    int offsetOptionIndex() const { return offsetFromOption() ? static_cast<int>(m_offset) : -1; }
    void setCountOption(int index);
    void setStartOption(int index);
    void setOffsetOption(int index);
    int sourceIndex() const { return m_sourceIndex; }
    void setSourceIndex(int index) { m_sourceIndex = index; }
    int userScalarIndex() const { return m_userScalarIndex; }
    void setUserScalarIndex(int index) { m_userScalarIndex = index; }
    void setUnits(const vorn::units::UnitID& units) {
        if (units == vorn::units::UnitID())
            m_units.reset();
        else
            m_units.emplace(units);
    }
    void setIndirectChannelOption(int index);
    void setIndirectTableOption(int index);
    const vorn::String& formatText() const { return m_formatText; }
    void setFormatText(const vorn::String& text);
    const std::vector<Var>& breakpoints() const { return m_breakpoints; }
    void setBreakpoints(std::vector<Var> points) { m_breakpoints = std::move(points); }
    void setVyn(Vyn* definition) { m_vyn = definition; }
    // The stored fields as definition files hold them: start and offset are
    // option indices when the kind takes them from options.
    int32_t maxCount() const { return m_maxCount; }
    double storedStart() const { return m_start; }
    double storedOffset() const { return m_offset; }
    void setStoredStart(double v) { m_start = v; }
    void setStoredOffset(double v) { m_offset = v; }
    const vorn::units::UnitID& storedUnits() const;
    int indirectChannelOptionIndex() const { return m_indirectChannelOption; }
    int indirectTableOptionIndex() const { return m_indirectTableOption; }

    // ---- lookups ----
    MetaObject* countOption() const;
    MetaObject* startOption() const;
    MetaObject* offsetOption() const;
    MetaObject* axisTable(ICalibration* cal = nullptr) const;
    MetaObject* axisChannel(ICalibration* cal = nullptr) const;
    MetaObject* indirectChannel(ICalibration* cal = nullptr) const;
    MetaObject* indirectTable(ICalibration* cal = nullptr) const;
    int channelIndex() const;
    int maxSiteCount() const;
    UserScalar* axisUserScalar() const;
    // The real value of breakpoint i, and the real distance between
    // breakpoints.
    Var breakpointValue(uint32_t i, ICalibration* cal = nullptr) const;
    Var breakpointStep(ICalibration* cal = nullptr) const;

    void renumberOption(int oldIndex, int newIndex);
    void renumberTable(int oldIndex, int newIndex);
    void renumberChannel(int oldIndex, int newIndex);
    void renumberUserScalar(int oldIndex, int newIndex);

    // ---- MetaObject operations ----
    int accept(vorn::Visitor& visitor) override;
    MetaObject* clone() const override { return new Axis(*this); }
    Axis* asAxis() override { return this; }
    vorn::String text(int kind, ICalibration* cal = nullptr) const override;
    int axisCount(ICalibration* cal = nullptr) const override { return 1; }
    int64_t siteCount(ICalibration* cal = nullptr) const override;
    bool isWritable(ICalibration* cal = nullptr) const override;
    MetaObject* axis(int index, ICalibration* cal = nullptr) const override { return const_cast<Axis*>(this); }
    MetaObject* axisChannel(int axisIndex, ICalibration* cal = nullptr) const override { return axisChannel(cal); }
    Var getRaw(const SiteIndex& site, uint8_t* status, ICalibration* cal) const override;
    Var readRaw(const SiteIndex& site, ICalibration* cal) const override { return getRaw(site, nullptr, cal); }
    bool setRaw(const Var& raw, const SiteIndex& site, int mode, ICalibration* cal) const override;
    Var stepRaw(const Var& raw, int n, const SiteIndex& site, ICalibration* cal) const override;
    Var realFromRaw(const Var& raw, const SiteIndex& site, ICalibration* cal) const override;
    Var rawFromReal(const Var& real, const SiteIndex& site, ICalibration* cal) const override;
    void rawToText(vorn::String& out, const Var& raw, const SiteIndex& site, int mode,
                   ICalibration* cal) const override;
    Var textToRaw(const vorn::String& text, const SiteIndex& site, bool* ok, ICalibration* cal) const override;
    void rawLimits(Var* lower, Var* upper, const SiteIndex& site, ICalibration* cal) const override;
    void realLimits(Var* lower, Var* upper, const SiteIndex& site, int mode, ICalibration* cal) const override;
    int dependencyCount(ICalibration* cal = nullptr) const override { return 7; }
    MetaObject* dependency(int index, ICalibration* cal = nullptr) const override;
    EcuDataRef dataRef(const SiteIndex& site = SiteIndex::empty(), ICalibration* cal = nullptr) const override;
    vorn::units::UnitID unit(ICalibration* cal = nullptr) const override;
    DataType dataType(ICalibration* cal = nullptr) const override;
    DataType realType() const override;
    void realToText(vorn::String& out, const Var& real, const SiteIndex& site, int mode,
                    ICalibration* cal) const override;
    int decimalPlaces(ICalibration* cal = nullptr) const override;
    Vyn* vyn() const override { return m_vyn; }
    bool isFloatingPoint(ICalibration* cal = nullptr) const override;
    MetaObject* userScalar() const override;
    vorn::String name(ICalibration* cal = nullptr) const override;
    bool hasVariableSize() const;

private:
    MetaObject* optionAt(int index) const;
    const UserScalar* enabledUserScalar() const;
    // The object an option's value names (a comm code, or an enumeration text
    // looked up among the kind's objects), cached with the value.
    MetaObject* resolveIndirect(int optionIndex, int kind, Var& key, vorn::GuardedPtr<MetaObject>& cache,
                                bool commCodeAllowed, ICalibration* cal) const;

    mutable vorn::String m_name;
    Vyn* m_vyn = nullptr;
    int32_t m_count = 0;
    int32_t m_maxCount = 0;
    int32_t m_kind = 0;
    double m_start = 0.0;
    double m_offset = 1.0;
    int32_t m_sourceIndex = -1;
    int32_t m_userScalarIndex = -1;
    // Most axes take their units from their source and keep none.
    OptionalBox<vorn::units::UnitID> m_units;
    int32_t m_indirectChannelOption = -1;
    int32_t m_indirectTableOption = -1;
    vorn::String m_formatText;
    std::vector<Var> m_breakpoints;
};

}  // namespace vorncom
