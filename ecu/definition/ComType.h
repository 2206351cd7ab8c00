#pragma once
// The typed, scaled ECU memory object: a value (or an array of values) of
// one element type at a data reference, with a linear or reciprocal scaling
// to real units, an optional divisor, bit mask, function-table scaling, user
// scalar, enumeration, display format, limits and ranges. Channels, tables,
// maps, options, data streams and legacy strings derive from it.
//
// Raw to real and real to raw run through a converter cache: once per
// definition revision the object picks one specialised routine for each
// direction (118 in all, one per combination of mask family, scaling kind,
// user scalar, rounding and raw class) and calls it directly while it asks
// with the calibration its definition is bound to. Every routine computes
// exactly what the general path computes for the object's current settings.

#include "ecu/definition/EcuComCode.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/FunctionTable.h"
#include "ecu/definition/LazyCache.h"
#include "ecu/definition/NumberFormat.h"
#include "ecu/definition/OptionalBox.h"
#include "framework/core/GuardedPtr.h"
#include "framework/services/units/UnitId.h"

#include <array>
#include <memory>
#include <optional>

namespace vorncom {

class ComType : public EcuObject {
public:
    // The scaling kinds, first match wins.
    enum class ScaleKind : uint8_t {
        InverseLookup,
        FunctionTable,
        ReciprocalFloat,
        Reciprocal,
        Identity,
        DivisorOnly,
        LinearDivisor,
        LinearFloat,
        Linear,
    };
    static constexpr int kScaleKinds = 9;
    // What real to raw does after scaling, by the raw type.
    enum class RawClass : uint8_t { Floating, Signed, Unsigned };

    explicit ComType(Vyn* definition = nullptr);
    ComType(Vyn* definition, const vorn::String& name, const EcuDataRef& ref);
    ComType(const ComType& other);
    ~ComType() override;

    // ---- MetaObject / VynItem / EcuObject operations ----
    int accept(vorn::Visitor& visitor) override;
    ComType* asComType() override { return this; }
    Var realFromRaw(const Var& raw, const SiteIndex& site, ICalibration* cal) const override;
    Var rawFromReal(const Var& real, const SiteIndex& site, ICalibration* cal) const override;
    // The real value of raw before the rounding that the real of an object
    // that is no floating-point value takes: the value that gives raw back.
    Var unroundedRealFromRaw(const Var& raw, const SiteIndex& site, ICalibration* cal) const;
    void rawToText(vorn::String& out, const Var& raw, const SiteIndex& site, int decimals,
                   ICalibration* cal) const override;
    Var textToRaw(const vorn::String& text, const SiteIndex& site, bool* ok, ICalibration* cal) const override;
    void realToText(vorn::String& out, const Var& real, const SiteIndex& site, int decimals,
                    ICalibration* cal) const override;
    void setUserScalar(MetaObject* userScalar) override;
    // The user scalar set directly on the object.
    MetaObject* userScalar() const override { return m_explicitUserScalar.get(); }
    vorn::units::UnitID unit(ICalibration* cal = nullptr) const override;
    vorn::units::UnitID nativeUnit() const override { return m_units; }
    // The object's own units, without a copy.
    const vorn::units::UnitID& storedUnits() const { return m_units; }
    int decimalPlaces(ICalibration* cal = nullptr) const override;
    void widestText(vorn::String& out, int mode, ICalibration* cal) const override;
    void formatString(vorn::String& out, ICalibration* cal) const override;
    bool isCommCode(ICalibration* cal = nullptr) const override { return m_isCommCode; }
    bool isConvertibleToReal(ICalibration* cal = nullptr) const override { return true; }
    bool isFloatingPoint(ICalibration* cal = nullptr) const override;
    bool isReciprocal(ICalibration* cal = nullptr) const override { return m_reciprocal; }
    bool isLinear(ICalibration* cal = nullptr) const override;
    FunctionTable* functionTable(ICalibration* cal = nullptr) const override { return m_functionTable.get(); }
    // The user scalar in force: the explicit one, else the definition's at
    // userScalarIndex; cached while it lives.
    MetaObject* activeUserScalar(ICalibration* cal = nullptr) const override;
    // The object the stored comm code points at; null for a code flagged
    // "none" or when no object sits there.
    MetaObject* commCodeTarget(const SiteIndex& site, ICalibration* cal) const override;
    // The active user scalar's composed scaling; the identity without one.
    RationalFunction userScaling(ICalibration* cal = nullptr) const override;
    // m and c, in the reciprocal form when the object is reciprocal.
    RationalFunction scaling() const override;
    // The real difference between the value at raw and its nearer
    // neighbour (the other one when a neighbour shows the same value).
    Var realResolution(const Var& raw, const SiteIndex& site, ICalibration* cal) const override;
    // The largest and smallest real value over all sites; a set override
    // wins.
    Var maximum(ICalibration* cal = nullptr) const override;
    Var minimum(ICalibration* cal = nullptr) const override;
    const Var& scaleFactor() const override { return m_m; }
    const Var& scaleOffset() const override { return m_c; }
    int enumerationIndex(ICalibration* cal = nullptr) const override { return m_enumerationIndex; }
    // Drops the overrides, the view range and the converters.
    void invalidateCache() const override;

    // ---- operations ComType adds ----
    // Whether the object has two states only (a single bit or a boolean),
    // so that a check box can show and set it.
    bool suitsCheckBox(ICalibration* cal = nullptr) const { return isBit(cal); }
    // The object whose real values an inverse-lookup table's axis supplies;
    // null (tables give one).
    virtual const MetaObject* axisSource(ICalibration* cal = nullptr) const { return nullptr; }
    virtual void resetConverters() const;

    // The limits: without a site and with useCached the cached pair, without
    // a site and without useCached maximum() and minimum() (stored into the
    // cache), with a site the limits at that site. Either output may be null.
    void getLimits(Var* minimum, Var* maximum, const SiteIndex* site, bool useCached, ICalibration* cal) const;
    // The real values of the raw valid range (the stored limits, each
    // replaced by the raw type's bound when missing and held within it).
    void realRange(Var* smallest, Var* largest, ICalibration* cal = nullptr) const;
    // The default view range in real units.
    void viewRangeReal(Var* minimum, Var* maximum, ICalibration* cal = nullptr) const;
    // The value moved by steps: through the enumeration's entries, a bit
    // toggled, a floating or masked raw value stepped, else raw steps until
    // the real value changes (at most 65535 per step).
    Var stepValue(const Var& raw, int steps, ICalibration* cal = nullptr) const;
    // The default text of a real value: the number format for decimals -1,
    // whole numbers as they are, else fixed notation with the decimals (an
    // option's own step decides them for -1, other objects decimalPlaces).
    void realValueText(vorn::String& out, const Var& real, int decimals, const SiteIndex& site = SiteIndex::empty(),
                       ICalibration* cal = nullptr) const {
        formatFloatingReal(out, real, decimals, site, cal);
    }
    // The user scalar attached directly (the same as userScalar()).
    MetaObject* explicitUserScalar() const { return userScalar(); }
    void resetUserScalarBinding();

    const Var& m() const { return m_m; }
    const Var& c() const { return m_c; }
    const Var& divisor() const { return m_divisor; }
    double mDouble() const { return m_mDouble; }
    double cDouble() const { return m_cDouble; }
    int styleCode() const { return m_styleCode; }
    bool floatingPointFlag() const { return m_floatingPoint; }
    bool isMasked() const { return mask() != 0; }
    int userScalarIndex() const { return m_userScalarIndex; }
    bool hasUserScalar() const { return m_userScalarIndex >= 0; }
    bool hasNoEnumeration() const { return m_enumerationIndex < 0; }
    const vorn::String& formatText() const { return m_formatText; }
    const NumberFormat* numberFormat() const { return m_numberFormat ? &*m_numberFormat : nullptr; }
    const Var& cachedMinimum() const { return m_cachedMinimum; }
    const Var& cachedMaximum() const { return m_cachedMaximum; }

    // Setters; each drops the converters first.
    void setMask(uint64_t mask);
    void setUnits(const vorn::units::UnitID& units);
    // Takes the texts over; units is left with the former ones.
    void setUnits(vorn::units::UnitID&& units);
    void setMultiplier(const Var& m);
    void setOffset(const Var& c);
    void setDivisor(const Var& divisor);
    void setReciprocal(bool on);
    void setFloatingPoint(bool on);
    void setStyleCode(int code);
    void setCommCode(bool on);
    // A non-empty text builds a new number format; an empty one none.
    void setFormatText(const vorn::String& text);
    void setFunctionTable(FunctionTable* table);
    // -1 (or any negative value) for none; drops the active user scalar.
    void setUserScalarIndex(int index);
    // A value >= 0 also removes the user scalar.
    void setEnumerationIndex(int index);
    void setCachedMinimum(const Var& value);
    void setCachedMaximum(const Var& value);
    void setMinimumOverride(const Var& value) { m_minimumOverride = value; }
    void setMaximumOverride(const Var& value) { m_maximumOverride = value; }
    void renumberUserScalar(int oldIndex, int newIndex);
    void renumberEnumeration(int oldIndex, int newIndex);

    // The raw value read as a comm code.
    EcuComCode commCodeValue(const SiteIndex& site = SiteIndex::empty(), ICalibration* cal = nullptr) const;
    // Writes the comm code of ref as the object's value.
    bool writeCommCode(const EcuDataRef& ref, ICalibration* cal = nullptr) const;
    void setCommCodeTarget(MetaObject* target) { m_commCodeTarget = target; }
    // Caches the target and writes its data reference as the object's value.
    bool setCommCodeTarget(MetaObject* target, ICalibration* cal);

    // The pin roles, from the attributes "swt_in", "pwm_sel", "a2d_in" and
    // "out_pin" read as numbers; cached.
    bool isSwitchInput() const { return pinRole(0, L"swt_in"); }
    bool isPwmSelect() const { return pinRole(1, L"pwm_sel"); }
    bool isAnalogInput() const { return pinRole(2, L"a2d_in"); }
    bool isOutputPin() const { return pinRole(3, L"out_pin"); }
    void resetPinRoleCache() const { m_pinRoles.fill(-1); }

    // The fields of a definition record of the oldest files. The name keeps
    // 20 characters, the units 5, the format text 12; a multiplier of 0
    // becomes 1.0, a style code outside 0 to 3 becomes 0, the mask counts
    // only with its flag; profiles, the byte-order override and the hidden
    // and floating-raw flags are cleared.
    struct LegacyDefinition {
        vorn::String name;
        vorn::String units;
        EcuDataRef dataRef{kNoEcuAddress, 1, 0};
        bool isSigned = false;
        bool readOnly = false;
        float multiplier = 1.0f;
        float offset = 0.0f;
        bool masked = false;
        uint64_t mask = 0;
        bool floatingPoint = false;
        int styleCode = 0;
        bool reciprocal = false;
        bool commCode = false;
        int userScalarIndex = -1;
        int enumerationIndex = -1;
        vorn::String formatText;
        double minimum = 0.0;
        double maximum = 1.0;
    };
    void setLegacyDefinition(const LegacyDefinition& record);

    // Chooses both converters for the calibration the definition is bound to.
    void selectConverters(ICalibration* bound) const;
    // After loading: stores maximum and minimum in the caches.
    void bindDefinitionObjects();

    // The scaling kind and the families the settings select (for the
    // converter cache and its tests).
    ScaleKind scaleKind(ICalibration* cal = nullptr) const;
    bool usesMaskedFamily() const;
    bool hasConverters() const { return m_rawToReal != nullptr || m_realToRaw != nullptr; }

    using RawToRealRoutine = Var (ComType::*)(const Var&, const SiteIndex&, ICalibration*) const;
    using RealToRawRoutine = Var (ComType::*)(const Var&, const SiteIndex&, ICalibration*) const;

    // The routine families, one per combination (public for the tables that
    // list them).
    template <bool Masked, ScaleKind Kind, bool UserScalar, bool Round>
    Var rawToRealRoutine(const Var& raw, const SiteIndex& site, ICalibration* cal) const;
    template <ScaleKind Kind, bool UserScalar, RawClass Class>
    Var realToRawRoutine(const Var& real, const SiteIndex& site, ICalibration* cal) const;

protected:
    // The element's value bits for the masked family: the low element-size
    // times 8 bits.
    uint64_t elementValueMask() const;

private:
    void checkConverterStamp(ICalibration* use) const;
    Var generalRawToReal(const Var& raw, const SiteIndex& site, ICalibration* cal) const;
    Var generalRealToRaw(const Var& real, const SiteIndex& site, ICalibration* cal) const;
    Var scaleForward(ScaleKind kind, const Var& raw, ICalibration* cal) const;
    // Steps 3 to 6 of real to raw after the user scalar.
    Var finishRealToRaw(ScaleKind kind, RawClass rawClass, const Var& value, ICalibration* cal) const;
    RawClass rawClass(ICalibration* cal) const;
    // The user scalar for a converter routine: the cached link, renewed from
    // activeUserScalar when it has expired.
    const MetaObject* routineUserScalar(ICalibration* cal) const;
    // The enabled user scalar in force, or null.
    const MetaObject* enabledUserScalar(ICalibration* cal) const;
    void formatFloatingReal(vorn::String& out, const Var& real, int decimals, const SiteIndex& site,
                            ICalibration* cal) const;
    void formatWithUserScalar(vorn::String& out, const Var& real, const MetaObject& userScalar, int decimals,
                              const SiteIndex& site, ICalibration* cal) const;
    // The maximum or minimum of one element at a site.
    Var elementLimit(bool upper, const SiteIndex& site, ICalibration* cal) const;
    Var limitOverSites(bool upper, ICalibration* cal) const;
    bool pinRole(int slot, const wchar_t* attribute) const;
    void setM(const Var& m);
    void setC(const Var& c);

    OptionalBox<NumberFormat> m_numberFormat;
    mutable vorn::GuardedPtr<MetaObject> m_commCodeTarget;
    vorn::GuardedPtr<MetaObject> m_explicitUserScalar;
    mutable vorn::GuardedPtr<MetaObject> m_activeUserScalar;
    mutable RawToRealRoutine m_rawToReal = nullptr;
    mutable RealToRawRoutine m_realToRaw = nullptr;
    mutable int m_converterStamp = 0;
    mutable uint64_t m_elementMask = ~uint64_t(0);
    vorn::units::UnitID m_units;
    Var m_m = Var(1.0);
    Var m_c = Var(0.0);
    Var m_divisor;
    double m_mDouble = 1.0;
    double m_cDouble = 0.0;
    bool m_floatingPoint = false;
    int16_t m_styleCode = 0;
    vorn::RCPtr<FunctionTable> m_functionTable;
    mutable Var m_cachedMaximum = Var(1.0);
    mutable Var m_cachedMinimum = Var(0.0);
    int16_t m_userScalarIndex = -1;
    int16_t m_enumerationIndex = -1;
    bool m_reciprocal = false;
    bool m_isCommCode = false;
    vorn::String m_formatText;
    mutable Var m_minimumOverride, m_maximumOverride;
    // The view range, the limits over all sites and the real range, each
    // with what it was worked out for.
    struct Limits {
        Var viewRawLower, viewRawUpper, viewRealLower, viewRealUpper;
        bool hasMaximum = false, hasMinimum = false;
        Var maximum, minimum;
        Var rangeRawLower, rangeRawUpper, rangeRealLower, rangeRealUpper;
        bool hasRange = false;
    };
    LazyCache<Limits> m_limits;
    mutable std::array<int, 4> m_pinRoles{-1, -1, -1, -1};
};

}  // namespace vorncom
