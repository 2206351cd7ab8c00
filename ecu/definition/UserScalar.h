#pragma once
// The alternative unit and scaling of scaled objects: y = scalar * x +
// offset (fixed, or computed from the current values of options) or a
// function-table lookup, optionally followed by a further user scalar (a
// chain, or one named by the text of an enumerated option) and by a
// conversion to the user's display unit. The resolved scaling is cached
// until the calibration, its data or the definition changes.

#include "ecu/definition/FunctionTable.h"
#include "ecu/definition/NumberFormat.h"
#include "ecu/definition/VynItem.h"
#include "framework/core/Exception.h"
#include "framework/core/GuardedPtr.h"

#include <optional>
#include <utility>

namespace vorncom {

// A chain of next user scalars that leads back to its start or is too long.
class RecursiveUserScalarException : public vorn::NonFatalException {
public:
    RecursiveUserScalarException();
};

class UserScalar : public VynItem {
public:
    // The option values that fit the scaling to two points.
    struct OptionSolution {
        bool ok = false;
        double scalarValue = 1.0;
        double offsetValue = 0.0;
        vorn::String errorText;
    };

    explicit UserScalar(Vyn* definition = nullptr);
    UserScalar(const UserScalar& other);
    UserScalar& operator=(const UserScalar&) = delete;
    ~UserScalar() override;

    using MetaObject::getRaw;
    using MetaObject::setRaw;

    // ---- MetaObject / VynItem operations ----
    int accept(vorn::Visitor& visitor) override;
    MetaObject* clone() const override { return new UserScalar(*this); }
    UserScalar* asUserScalar() override { return this; }
    vorn::String text(int kind, ICalibration* cal = nullptr) const override;
    Var realFromRaw(const Var& raw, const SiteIndex& site, ICalibration* cal) const override {
        return apply(raw, site, cal);
    }
    Var rawFromReal(const Var& real, const SiteIndex& site, ICalibration* cal) const override {
        return applyInverse(real, site, cal);
    }
    Var textToRaw(const vorn::String& text, const SiteIndex& site, bool* ok, ICalibration* cal) const override;
    int dependencyCount(ICalibration* cal = nullptr) const override { return 5; }
    // 0 the name source, 1 the next user scalar, 2 the scalar option, 3 the
    // offset option, 4 the dynamic option; throws std::out_of_range beyond.
    MetaObject* dependency(int index, ICalibration* cal = nullptr) const override;
    vorn::units::UnitID unit(ICalibration* cal = nullptr) const override;
    vorn::units::UnitID nativeUnit() const override { return m_units; }
    DataType dataType(ICalibration* cal = nullptr) const override { return kTypeDouble; }
    void formatString(vorn::String& out, ICalibration* cal) const override { out = m_formatText; }
    bool isLinear(ICalibration* cal = nullptr) const override { return m_linear; }
    bool isFloatingPoint(ICalibration* cal = nullptr) const override;
    FunctionTable* functionTable(ICalibration* cal = nullptr) const override {
        return m_hasFunctionTable ? m_functionTable.get() : nullptr;
    }
    RationalFunction userScaling(ICalibration* cal = nullptr) const override { return scalingFunction(cal); }
    bool isHidden(ICalibration* cal = nullptr) const override { return m_hidden; }
    void setEnabled(bool enabled) override;
    int decimalPlaces(ICalibration* cal = nullptr) const override;
    int objectId() const override { return 13; }
    void invalidateCache() const override;

    // ---- scaling ----
    virtual Var apply(const Var& x, const SiteIndex& site, ICalibration* cal) const;
    virtual Var applyInverse(const Var& y, const SiteIndex& site, ICalibration* cal) const;
    bool isIncreasing(ICalibration* cal = nullptr) const;
    // The combined scale and offset of the chain and the unit conversion.
    std::pair<Var, Var> linearFunction(ICalibration* cal = nullptr) const;
    RationalFunction scalingFunction(ICalibration* cal = nullptr) const;
    void refreshScaling(ICalibration* cal) const;
    // The text of the value through the number format; empty without one.
    void formatValue(vorn::String& out, const Var& value) const;
    OptionSolution solveOptionValues(double in1, double in2, double out1, double out2, ICalibration* cal = nullptr);

    // ---- the chain ----
    // The user scalar the dynamic option's text names, else the one at
    // nextUserScalarIndex; null for none.
    UserScalar* nextUserScalar(ICalibration* cal = nullptr) const;
    // Throws RecursiveUserScalarException, keeping the old index, when the
    // chain from index comes back here or runs 256 links.
    void setNextUserScalar(int index);
    int nextUserScalarIndex() const { return m_nextIndex; }
    bool isOptionUserScalar() const { return m_scalarOptionIndex >= 0 || m_offsetOptionIndex >= 0; }
    bool isChainedUserScalar() const { return m_dynamicOptionIndex >= 0 || m_nextIndex >= 0; }

    // ---- option values ----
    // The option's real value; 1 (0 for the offset) as int32 without any
    // calibration, 1.0 (0.0) when the index names no option.
    Var scalarOptionValue(ICalibration* cal = nullptr) const;
    Var offsetOptionValue(ICalibration* cal = nullptr) const;

    // ---- fields ----
    const vorn::units::UnitID& declaredUnits() const { return m_units; }
    void setUnits(const vorn::units::UnitID& units);
    const Var& m() const { return m_m; }
    const Var& c() const { return m_c; }
    void setM(const Var& m);
    void setC(const Var& c);
    bool floatingPointFlag() const { return m_floatingPoint; }
    void setFloatingPoint(bool on);
    void setFunctionTable(FunctionTable* table);
    int scalarOptionIndex() const { return m_scalarOptionIndex; }
    int offsetOptionIndex() const { return m_offsetOptionIndex; }
    int dynamicOptionIndex() const { return m_dynamicOptionIndex; }
    void setScalarOptionIndex(int index) { m_scalarOptionIndex = index; }
    void setOffsetOptionIndex(int index) { m_offsetOptionIndex = index; }
    void setDynamicOptionIndex(int index);
    // Zero Vars of type 0 when the user scalar uses no options.
    Var scalarOptionFactor() const { return optionConstant(m_k1); }
    Var scalarOptionAddend() const { return optionConstant(m_k2); }
    Var offsetOptionFactor() const { return optionConstant(m_k3); }
    Var offsetOptionAddend() const { return optionConstant(m_k4); }
    void setScalarOptionFactor(const Var& v);
    void setScalarOptionAddend(const Var& v);
    void setOffsetOptionFactor(const Var& v);
    void setOffsetOptionAddend(const Var& v);
    bool scalarOptionMultiplies() const { return m_scalarMultiplies; }
    bool offsetOptionMultiplies() const { return m_offsetMultiplies; }
    void setScalarOptionMultiplies(bool on);
    void setOffsetOptionMultiplies(bool on);
    const vorn::String& formatText() const { return m_formatText; }
    void setFormatText(const vorn::String& text);
    void setLinear(bool on) { m_linear = on; }
    void setHidden(bool on) { m_hidden = on; }
    const vorn::units::UnitID& displayUnits() const { return m_displayUnits; }
    const vorn::units::UnitID& unitsOverride() const { return m_unitsOverride; }
    void setDisplayUnits(const vorn::units::UnitID& units);
    void setUnitsOverride(const vorn::units::UnitID& units);

    void renumberOption(int oldIndex, int newIndex);
    void renumberUserScalar(int oldIndex, int newIndex);

    // A plain linear scaling y = m x + c, as definitions built from compact
    // records declare it: the name from the first 19 bytes and the unit
    // text from the first 5 bytes of the narrow texts (each ending at its
    // first NUL; the program's narrow code page), enabled, no function
    // table contents, no options, no format, no next user scalar.
    void initLinear(const char* name, const char* units, bool floatingPoint, bool hasFunctionTable, double m,
                    double c);
    // Takes over the other's item texts and its scaling (units, format, m,
    // c, flags, function table, option indices and constants, the next user
    // scalar) and drops the caches; display units and the units override
    // stay. A user scalar without a definition takes the other's. Throws
    // RecursiveUserScalarException (keeping the old next index) when the
    // other's next user scalar would lead back here.
    void assign(const UserScalar& other);

protected:
    void changed();

private:
    struct ResolvedScaling {
        bool hasUnitConversion = false;
        Var scalar, offset;
        Var unitFactor = Var(uint32_t(1));
        Var unitOffset = Var(uint32_t(0));
        bool isValid() const { return scalar.isDefined() && offset.isDefined(); }
        bool unitIsIdentity() const { return unitFactor == Var(1.0) && unitOffset.payload() == 0; }
    };
    ResolvedScaling resolveScaling(ICalibration* cal, const Var* scalarValue = nullptr,
                                   const Var* offsetValue = nullptr) const;
    Var optionValue(int index, double missing, int32_t noCalibration, ICalibration* cal) const;
    MetaObject* optionAt(int index) const;
    Var optionConstant(const Var& v) const { return isOptionUserScalar() ? v : Var(); }

    vorn::units::UnitID m_units;
    Var m_m = Var(int32_t(1));
    Var m_c = Var(int32_t(0));
    bool m_floatingPoint = false;
    bool m_hasFunctionTable = false;
    vorn::RCPtr<FunctionTable> m_functionTable;
    int m_scalarOptionIndex = -1;
    int m_offsetOptionIndex = -1;
    Var m_k1 = Var(int32_t(1)), m_k2 = Var(int32_t(0)), m_k3 = Var(int32_t(1)), m_k4 = Var(int32_t(0));
    bool m_scalarMultiplies = true;
    bool m_offsetMultiplies = true;
    vorn::String m_formatText;
    std::optional<NumberFormat> m_numberFormat;
    int m_nextIndex = -1;
    bool m_linear = true;
    bool m_hidden = false;
    int m_dynamicOptionIndex = -1;
    vorn::units::UnitID m_displayUnits;
    vorn::units::UnitID m_unitsOverride;
    // Caches; never copied.
    mutable Var m_dynamicKey;
    mutable vorn::GuardedPtr<MetaObject> m_dynamicTarget;
    mutable ResolvedScaling m_resolved;
};

}  // namespace vorncom
