#pragma once
// The base of every definition object and of the function objects users
// define: the one interface through which grids, graphs, gauges, editors,
// comms, calibrations and scripts read and write any object without knowing
// its class. An object has a shape (axes and sites), a raw value at each
// site, conversions raw to real to text and back, limits, units, a name,
// flags and a data reference.
//
// Value operations take a site (empty: the single or first site) and a
// calibration (null: the calibration attached to the object's definition).
// Raw values cross as Vars of the object's raw type, real values as double
// Vars, texts as vorn::String. Values are read and written in the
// calibration; the object's own state changes only through its setters, so
// the value operations are const and keep their caches mutable. Objects are
// used from the GUI thread.
//
// Names: the operations carry the names of the object interface; the
// definition Parts name some of them differently, and those names are kept
// as plain forwarding members (rawToReal for realFromRaw, realToRaw for
// rawFromReal, increment for stepRaw, getDependency for dependency,
// axisObject for axis, unitsId for unit, realDataType for realType,
// widestValueText for widestText, functionTableOf for functionTable,
// scalingFunction for userScaling, ownScalingFunction for scaling,
// rebuildCodec for calibrationChanged). Overriders override the virtual.
//
// User scalars are reached as MetaObjects: everything a scaled object asks
// of one is part of this interface (realFromRaw is its apply, rawFromReal
// its applyInverse, isFloatingPoint, isLinear, userScaling, formatString,
// isEnabled); asUserScalar gives the class itself.
//
// A class that overrides getRaw, setRaw or another operation with a short
// non-virtual form below brings the short forms back into view with a
// using-declaration (VynItem and EcuObject do for getRaw and setRaw).

#include "ecu/definition/EcuRaw.h"
#include "ecu/definition/RationalFunction.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Var.h"
#include "ecu/session/base/ChangeDetail.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/services/records/EcuValueRecords.h"
#include "framework/services/units/UnitId.h"

#include <cstdint>
#include <vector>

namespace vorn {
class Visitor;
}

namespace vorncom {

class Axis;
class Category;
class ComType;
class EcuLogBuffer;
class EcuObject;
class EcuString;
class Enumeration;
class FunctionTable;
class ICalibration;
class LogMap;
class LogMapTarget;
class Map;
class Option;
class Parameter;
class ParameterTable;
class Profile;
class Region;
class Table;
class UserScalar;
class Vyn;
class VynItem;

class MetaObject : public vorn::GuardedObject {
public:
    // The write flags (state) of the short setters below.
    static constexpr int kSetterMode = 2;

    MetaObject() = default;
    MetaObject(const MetaObject& other);
    MetaObject& operator=(const MetaObject&) = delete;
    ~MetaObject() override;

    // ---- virtual operations, in slot order ----

    // The visitor's handler of the most derived class it handles; throws
    // std::bad_cast when it handles none along the object's chain.
    virtual int accept(vorn::Visitor& visitor);
    virtual MetaObject* clone() const = 0;

    virtual Axis* asAxis() { return nullptr; }
    virtual Category* asCategory() { return nullptr; }
    virtual ComType* asComType() { return nullptr; }
    virtual EcuLogBuffer* asEcuLogBuffer() { return nullptr; }
    virtual EcuObject* asEcuObject() { return nullptr; }
    virtual EcuString* asEcuString() { return nullptr; }
    virtual VynItem* asVynItem() { return nullptr; }
    virtual LogMap* asLogMap() { return nullptr; }
    virtual LogMapTarget* asLogMapTarget() { return nullptr; }
    virtual Map* asMap() { return nullptr; }
    virtual Option* asOption() { return nullptr; }
    virtual Enumeration* asEnumeration() { return nullptr; }
    virtual Parameter* asParameter() { return nullptr; }
    virtual ParameterTable* asParameterTable() { return nullptr; }
    virtual Profile* asProfile() { return nullptr; }
    virtual Region* asRegion() { return nullptr; }
    virtual Table* asTable() { return nullptr; }
    virtual UserScalar* asUserScalar() { return nullptr; }
    virtual MetaObject* asOther() { return nullptr; }
    // A log map returns itself, a log-map target its log map.
    virtual LogMap* logMap() { return nullptr; }

    // A text by kind: 0 name, 1 description, 2 type display name, 4 stored
    // name, 5 source-code name.
    virtual vorn::String text(int kind, ICalibration* cal = nullptr) const = 0;
    virtual int axisCount(ICalibration* cal = nullptr) const = 0;
    // 64 bits: the product of three axes' counts overflows an int.
    virtual int64_t siteCount(ICalibration* cal = nullptr) const = 0;
    virtual bool isWritable(ICalibration* cal = nullptr) const = 0;
    virtual MetaObject* axis(int index, ICalibration* cal = nullptr) const = 0;
    // The raw value at a site; status (may be null) receives the state byte
    // of its first byte, 7 when there is no calibration at all.
    virtual Var getRaw(const SiteIndex& site, uint8_t* status, ICalibration* cal) const = 0;
    // The raw value through the calibration's plain read.
    virtual Var readRaw(const SiteIndex& site, ICalibration* cal) const = 0;
    // mode is the write flags handed to the calibration (2 for the plain
    // setters).
    virtual bool setRaw(const Var& raw, const SiteIndex& site, int mode, ICalibration* cal) const = 0;
    virtual Var stepRaw(const Var& raw, int n, const SiteIndex& site, ICalibration* cal) const = 0;
    virtual Var realFromRaw(const Var& raw, const SiteIndex& site, ICalibration* cal) const = 0;
    virtual Var rawFromReal(const Var& real, const SiteIndex& site, ICalibration* cal) const = 0;
    // mode is the number of decimals, -1 for the object's own.
    virtual void rawToText(vorn::String& out, const Var& raw, const SiteIndex& site, int mode,
                           ICalibration* cal) const = 0;
    virtual Var textToRaw(const vorn::String& text, const SiteIndex& site, bool* ok, ICalibration* cal) const = 0;
    virtual void rawLimits(Var* lower, Var* upper, const SiteIndex& site, ICalibration* cal) const = 0;
    virtual void realLimits(Var* lower, Var* upper, const SiteIndex& site, int mode, ICalibration* cal) const = 0;
    virtual int dependencyCount(ICalibration* cal = nullptr) const = 0;
    virtual MetaObject* dependency(int index, ICalibration* cal = nullptr) const = 0;
    // The ECU memory of a site; {none, 1, 0} by default.
    virtual EcuDataRef dataRef(const SiteIndex& site = SiteIndex::empty(), ICalibration* cal = nullptr) const;
    virtual void setUserScalar(MetaObject* userScalar);
    // The user scalar attached directly; null.
    virtual MetaObject* userScalar() const { return nullptr; }
    // The input channel of an axis: that axis's own axisChannel 0.
    virtual MetaObject* axisChannel(int axisIndex, ICalibration* cal = nullptr) const;
    virtual void setName(const vorn::String& name);
    virtual vorn::units::UnitID unit(ICalibration* cal = nullptr) const;
    virtual vorn::units::UnitID nativeUnit() const;
    virtual DataType dataType(ICalibration* cal = nullptr) const = 0;
    virtual DataType realType() const { return kTypeDouble; }
    // The units text shown to users: the unit part of unit().
    virtual vorn::String units(ICalibration* cal = nullptr) const;
    virtual void textToReal(Var& out, const vorn::String& text, const SiteIndex& site, bool* ok,
                            ICalibration* cal) const;
    virtual void realToText(vorn::String& out, const Var& real, const SiteIndex& site, int mode,
                            ICalibration* cal) const;
    // False, writing nothing, for the empty Var and NaN.
    virtual bool setReal(const Var& real, const SiteIndex& site, int mode, ICalibration* cal) const;
    virtual bool setText(const vorn::String& text, const SiteIndex& site, int mode, ICalibration* cal) const;
    virtual void getReal(Var& out, const SiteIndex& site, uint8_t* status, ICalibration* cal) const;
    virtual void getText(vorn::String& out, const SiteIndex& site, uint8_t* status, ICalibration* cal) const;
    virtual bool isInCategory(const MetaObject* category) const { return false; }
    virtual int decimalPlaces(ICalibration* cal = nullptr) const;
    virtual void widestText(vorn::String& out, int mode, ICalibration* cal) const;
    virtual Vyn* vyn() const { return nullptr; }
    virtual int categoryCount() const { return 0; }
    virtual Category* category(int index) const { return nullptr; }
    virtual int vynIndex() const { return -1; }
    virtual int oldNameCount() const { return 0; }
    virtual const vorn::String& oldName(int index) const;
    virtual void formatString(vorn::String& out, ICalibration* cal) const { out.clear(); }
    virtual bool isBit(ICalibration* cal = nullptr) const { return false; }
    virtual bool isCommCode(ICalibration* cal = nullptr) const { return false; }
    virtual bool isConvertibleToReal(ICalibration* cal = nullptr) const { return false; }
    virtual bool siteTest(const SiteIndex& site, ICalibration* cal) const { return false; }
    virtual bool isReadOnly(ICalibration* cal = nullptr) const { return false; }
    virtual bool isSigned(ICalibration* cal = nullptr) const { return false; }
    virtual bool isIgnoredInCompareAndConvert() const { return false; }
    virtual bool usesInvertLookup(ICalibration* cal = nullptr) const { return false; }
    virtual bool isMonotonic(ICalibration* cal = nullptr) const { return true; }
    virtual bool isFloatingPoint(ICalibration* cal = nullptr) const { return false; }
    virtual bool isReciprocal(ICalibration* cal = nullptr) const { return false; }
    virtual bool isInvertLookup(ICalibration* cal = nullptr) const { return false; }
    virtual Enumeration* enumeration(ICalibration* cal = nullptr) const { return nullptr; }
    virtual FunctionTable* functionTable(ICalibration* cal = nullptr) const { return nullptr; }
    // The user scalar in force for the calibration; null.
    virtual MetaObject* activeUserScalar(ICalibration* cal = nullptr) const { return nullptr; }
    virtual MetaObject* commCodeTarget(const SiteIndex& site, ICalibration* cal) const { return nullptr; }
    virtual Var stepReal(const Var& real, int n, const SiteIndex& site, ICalibration* cal) const;
    // The active user scalar's scaling; the identity.
    virtual RationalFunction userScaling(ICalibration* cal = nullptr) const { return RationalFunction(); }
    // The object's own scaling; the identity.
    virtual RationalFunction scaling() const { return RationalFunction(); }
    virtual Var realResolution(const Var& raw, const SiteIndex& site, ICalibration* cal) const;
    virtual Var maximum(ICalibration* cal = nullptr) const { return Var(); }
    virtual Var minimum(ICalibration* cal = nullptr) const { return Var(); }
    virtual bool hasAttribute(const vorn::String& key) const { return false; }
    virtual const vorn::String& getAttribute(const vorn::String& key) const;
    virtual vorn::String name(ICalibration* cal = nullptr) const = 0;
    virtual vorn::String baseName(ICalibration* cal = nullptr) const { return name(cal); }
    virtual bool isAvailable() const { return true; }
    // The definition tells every region and ECU object when a calibration is
    // attached or its data changed; ECU objects rebuild their codec.
    virtual void calibrationChanged(ICalibration* cal) {}
    // The bytes as an unsigned integer of their length.
    virtual Var fromEcuRaw(const EcuRaw& raw) const;
    // The low (type size) bytes of the payload.
    virtual EcuRaw toEcuRaw(const Var& value) const;
    virtual void siteFromAddress(uint32_t address, SiteIndex& out, ICalibration* cal) const;
    virtual void offsetToSite(uint32_t offset, SiteIndex& out, int count, ICalibration* cal) const;
    virtual uint16_t padding() const { return 0; }
    virtual bool usesFixedAxisSizes() const { return false; }
    virtual int totalByteSize(ICalibration* cal = nullptr) const;
    virtual bool isInRegion() const;
    virtual bool isInUnsecurePage() const;
    virtual bool isHidden(ICalibration* cal = nullptr) const { return false; }
    virtual int scalingKind() const { return 0; }
    virtual const Var& scaleFactor() const;
    virtual const Var& scaleOffset() const;
    virtual ICalibration* calibration() const { return nullptr; }
    virtual bool axisFlag(ICalibration* cal = nullptr) const;
    // realLimits at the empty site with mode 1.
    virtual void limits(Var* lower, Var* upper, ICalibration* cal) const;
    virtual void setEnabled(bool enabled) { m_enabled = enabled; }
    // Whether the scaling is the same at every site (a user scalar that
    // depends on the site answers false); true.
    virtual bool isLinear(ICalibration* cal = nullptr) const { return true; }

    // ---- non-virtual members ----

    bool isEnabled() const { return m_enabled; }
    uint64_t mask() const { return m_mask; }
    uint64_t maskInEffect() const { return m_maskInEffect; }
    void setMaskValue(uint64_t mask) {
        m_mask = mask;
        m_maskInEffect = mask != 0 ? mask : ~uint64_t(0);
    }

    Var getRaw(const SiteIndex& site = SiteIndex::empty()) const { return getRaw(site, nullptr, nullptr); }
    Var getReal(const SiteIndex& site = SiteIndex::empty()) const;
    vorn::String getText(const SiteIndex& site = SiteIndex::empty()) const;
    bool setRaw(const Var& raw, const SiteIndex& site = SiteIndex::empty()) const {
        return setRaw(raw, site, kSetterMode, nullptr);
    }
    bool setReal(const Var& real, const SiteIndex& site = SiteIndex::empty()) const {
        return setReal(real, site, kSetterMode, nullptr);
    }
    bool setText(const vorn::String& text, const SiteIndex& site = SiteIndex::empty()) const {
        return setText(text, site, kSetterMode, nullptr);
    }
    // dataRef of the empty site with the size of all elements.
    EcuDataRef fullDataRef(ICalibration* cal = nullptr) const;

    // The fractional site position that the current value of an axis's input
    // channel selects on that axis.
    double axisPosition(int axisIndex, ICalibration* cal = nullptr) const;
    // The real value at a fractional position of a one-axis object, and at a
    // position of a two-axis object (bilinear).
    Var interpolatedValue(double position, ICalibration* cal = nullptr) const;
    Var interpolatedValue(double px, double py, ICalibration* cal = nullptr) const;
    // The real value the object outputs for the current values of its axis
    // channels; undefined for three axes.
    Var outputValue(ICalibration* cal = nullptr) const;

    // Forwarding names (see the header comment).
    Var rawToReal(const Var& raw, const SiteIndex& site = SiteIndex::empty(), ICalibration* cal = nullptr) const {
        return realFromRaw(raw, site, cal);
    }
    Var realToRaw(const Var& real, const SiteIndex& site = SiteIndex::empty(), ICalibration* cal = nullptr) const {
        return rawFromReal(real, site, cal);
    }
    Var increment(const Var& raw, int n, const SiteIndex& site = SiteIndex::empty(), ICalibration* cal = nullptr) const {
        return stepRaw(raw, n, site, cal);
    }
    MetaObject* getDependency(int index, ICalibration* cal = nullptr) const { return dependency(index, cal); }
    MetaObject* axisObject(int index, ICalibration* cal = nullptr) const { return axis(index, cal); }
    Var getCalibrationRaw(const SiteIndex& site, ICalibration* cal = nullptr) const { return readRaw(site, cal); }
    vorn::units::UnitID unitsId(ICalibration* cal = nullptr) const { return unit(cal); }
    DataType realDataType() const { return realType(); }
    void widestValueText(vorn::String& out, int mode, ICalibration* cal) const { widestText(out, mode, cal); }
    FunctionTable* functionTableOf(ICalibration* cal = nullptr) const { return functionTable(cal); }
    RationalFunction scalingFunction(ICalibration* cal = nullptr) const { return userScaling(cal); }
    RationalFunction ownScalingFunction() const { return scaling(); }
    void rebuildCodec(ICalibration* cal) { calibrationChanged(cal); }

protected:
    // The calibration an operation uses: the one given, else calibration().
    ICalibration* effectiveCalibration(ICalibration* cal) const { return cal ? cal : calibration(); }
    // The key of the decimal-places cache for a calibration.
    int decimalPlacesKey(ICalibration* cal) const;
    int computeDecimalPlaces(ICalibration* cal) const;

private:
    int32_t m_firstInteger = 0;
    uint64_t m_mask = 0;
    uint64_t m_maskInEffect = ~uint64_t(0);
    vorn::RCPtr<vorn::RCObject> m_shared;
    mutable int m_decimalPlaces = -1;
    mutable int m_decimalPlacesKey = -1;
    bool m_enabled = true;
};

// Whether one of the changed ranges overlaps the object's memory (all its
// elements).
bool dataRefOverlapsAny(const MetaObject& object, const std::vector<ChangeDetail>& changes);

// Rounds to n significant digits, keeping the sign; 0 stays 0.
double roundToSignificantDigits(double value, int digits);

// A site count for code that counts sites in an int: none for a negative
// count, the largest int for one beyond it, never a count wrapped round.
inline int intSites(int64_t sites) { return sites <= 0 ? 0 : sites > INT32_MAX ? INT32_MAX : int(sites); }

}  // namespace vorncom
