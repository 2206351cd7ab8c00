#pragma once
// A definition item whose value lives in ECU memory: the data reference of
// its first element, the element layout (padding, byte order, bit shift,
// mask, sign, floating point), stored limits and default bytes, the
// profiles it belongs to, and the codec that turns the bytes read from a
// calibration into a typed value and back.

#include "ecu/definition/EcuRaw.h"
#include "ecu/definition/VynItem.h"

#include <cstdint>
#include <vector>

namespace vorncom {

class EcuObject : public VynItem {
public:
    // Flag bits.
    enum : uint16_t {
        kFlagSigned = 0x0001,
        kFlagReadOnly = 0x0002,
        kFlagIgnoreInCompare = 0x0004,
        kFlagHidden = 0x0008,
        kFlagFloatingRaw = 0x0010,
        kFlagDiscrete = 0x0020,
        kFlagStaticLayout = 0x0040,
        kFlagInStoredRegion = 0x0080,
        kFlagBrowser = 0x0100,
    };

    explicit EcuObject(Vyn* definition = nullptr);
    EcuObject(Vyn* definition, const vorn::String& name, const EcuDataRef& ref);
    EcuObject(const EcuObject& other);

    // The short forms of the value operations stay visible beside the
    // overrides.
    using MetaObject::getRaw;
    using MetaObject::setRaw;

    // ---- MetaObject operations ----
    int accept(vorn::Visitor& visitor) override;
    EcuObject* asEcuObject() override { return this; }
    int axisCount(ICalibration* cal = nullptr) const override { return 0; }
    // The product of the axes' site counts; 1 without axes.
    int64_t siteCount(ICalibration* cal = nullptr) const override;
    bool isWritable(ICalibration* cal = nullptr) const override { return !isReadOnly(cal); }
    Var getRaw(const SiteIndex& site, uint8_t* status, ICalibration* cal) const override;
    Var readRaw(const SiteIndex& site, ICalibration* cal) const override;
    // Refuses an undefined value (nothing is written then).
    bool setRaw(const Var& raw, const SiteIndex& site, int mode, ICalibration* cal) const override;
    Var stepRaw(const Var& raw, int n, const SiteIndex& site, ICalibration* cal) const override;
    Var realFromRaw(const Var& raw, const SiteIndex& site, ICalibration* cal) const override { return Var(); }
    Var rawFromReal(const Var& real, const SiteIndex& site, ICalibration* cal) const override { return Var(); }
    // The raw value's base-16 text.
    void rawToText(vorn::String& out, const Var& raw, const SiteIndex& site, int mode,
                   ICalibration* cal) const override;
    // The text read as the raw type.
    Var textToRaw(const vorn::String& text, const SiteIndex& site, bool* ok, ICalibration* cal) const override;
    void rawLimits(Var* lower, Var* upper, const SiteIndex& site, ICalibration* cal) const override;
    void realLimits(Var* lower, Var* upper, const SiteIndex& site, int mode, ICalibration* cal) const override;
    // The element reference of a site.
    EcuDataRef dataRef(const SiteIndex& site = SiteIndex::empty(), ICalibration* cal = nullptr) const override;
    // Worked out once: comm-code types for comm codes of 2 to 4 bytes, float
    // and double for floating raw elements of 4 and 8 bytes, bool for a byte
    // with the attribute "bool", else the integer of the element size.
    DataType dataType(ICalibration* cal = nullptr) const override;
    bool isBit(ICalibration* cal = nullptr) const override;
    bool isReadOnly(ICalibration* cal = nullptr) const override { return (m_flags & kFlagReadOnly) != 0; }
    bool isSigned(ICalibration* cal = nullptr) const override { return (m_flags & kFlagSigned) != 0; }
    bool isIgnoredInCompareAndConvert() const override { return (m_flags & kFlagIgnoreInCompare) != 0; }
    bool isHidden(ICalibration* cal = nullptr) const override { return (m_flags & kFlagHidden) != 0; }
    Enumeration* enumeration(ICalibration* cal = nullptr) const override;
    // Rebuilds the codec and the write mask.
    void calibrationChanged(ICalibration* cal) override;
    Var fromEcuRaw(const EcuRaw& raw) const override;
    EcuRaw toEcuRaw(const Var& value) const override;
    void siteFromAddress(uint32_t address, SiteIndex& out, ICalibration* cal) const override;
    void offsetToSite(uint32_t offset, SiteIndex& out, int count, ICalibration* cal) const override;
    uint16_t padding() const override { return m_padding; }
    bool usesFixedAxisSizes() const override { return (m_flags & kFlagStaticLayout) != 0; }
    int totalByteSize(ICalibration* cal = nullptr) const override;
    void limits(Var* lower, Var* upper, ICalibration* cal) const override;
    bool isInProfiles(const std::vector<int>& profiles) const override;
    // The attribute "bool" decides the raw type of a byte.
    void attributesChanged() override { resetCachedType(); }

    // ---- operations EcuObject adds ----
    // The index of the object's enumeration in the definition; -1.
    virtual int enumerationIndex(ICalibration* cal = nullptr) const { return -1; }

    // The enumeration at enumerationIndex as a definition object; null.
    MetaObject* enumerationObject(ICalibration* cal = nullptr) const;
    bool hasEnumeration(ICalibration* cal = nullptr) const { return enumerationIndex(cal) >= 0; }

    const EcuDataRef& baseDataRef() const { return m_dataRef; }
    void setDataRef(const EcuDataRef& ref);
    uint16_t flags() const { return m_flags; }
    void setFlag(uint16_t flag, bool on);
    void setSigned(bool on);
    void setFloatingRaw(bool on);
    bool isFloatingRaw() const { return (m_flags & kFlagFloatingRaw) != 0; }
    void setReadOnly(bool on) { setFlag(kFlagReadOnly, on); }
    void setPadding(uint16_t padding) { m_padding = padding; }
    int byteOrder() const { return m_byteOrder; }
    void setByteOrder(int order) { m_byteOrder = static_cast<uint8_t>(order); }
    int bitShift() const { return m_bitShift; }
    void setBitShift(int shift) { m_bitShift = static_cast<int16_t>(shift); }
    // The object's bit mask (0: the whole element).
    void setBitMask(uint64_t mask);
    // The byte order in force: the object's own, else that of the region
    // holding its address, else the definition's; 0 without a definition.
    int effectiveByteOrder() const;
    // The region that holds the address; null without a definition.
    Region* region() const;
    const ByteCodec& codec() const { return m_codec; }
    const EcuRaw& writeMask() const { return m_writeMask; }
    int elementSize() const { return static_cast<int>(m_dataRef.size); }

    std::vector<int32_t>& profileList() { return m_profiles; }
    const std::vector<int32_t>& profileList() const { return m_profiles; }
    int profileCount() const { return static_cast<int>(m_profiles.size()); }
    void replaceProfile(int oldId, int newId);

    // The raw limit pair; used only when both are defined.
    void setLimits(const Var& lower, const Var& upper);
    void storedLimits(Var* lower, Var* upper) const;
    bool hasLimits() const { return m_lower.isDefined() && m_upper.isDefined(); }
    // The second raw range (the default view range).
    void setExtendedLimits(const Var& lower, const Var& upper);
    const Var& extendedLower() const { return m_extendedLower; }
    const Var& extendedUpper() const { return m_extendedUpper; }
    void extendedLimits(Var* lower, Var* upper, ICalibration* cal = nullptr) const;
    void displayRange(Var* lower, Var* upper, ICalibration* cal = nullptr) const;

    Var minRaw(ICalibration* cal = nullptr) const;
    Var maxRaw(ICalibration* cal = nullptr) const;
    Var minReal(ICalibration* cal = nullptr) const;
    Var maxReal(ICalibration* cal = nullptr) const;

    // The sizes of the axes (at most 3).
    Dimensions dimensions(ICalibration* cal = nullptr) const;
    // The element offset of a site; 0 for the empty site. Throws
    // vorn::Exception for a site with an index outside its axis.
    uint32_t siteOffset(const SiteIndex& site, ICalibration* cal = nullptr) const;
    // Limited to the raw type's range (doubles only converted), then
    // converted to it; undefined stays undefined.
    Var clampToType(const Var& value, ICalibration* cal = nullptr) const;
    // The payload AND the value mask, sign-extended for signed elements; the
    // type is kept.
    Var applyElementMask(const Var& value) const;

    // Default bytes: the defaults of consecutive elements, packed without
    // padding. A vector of at most one element's bytes is every element's
    // default; elements past the end of a longer vector have none.
    const std::vector<uint8_t>& defaults() const { return m_defaults; }
    void setDefaults(std::vector<uint8_t> bytes) { m_defaults = std::move(bytes); }
    // The default of element i (empty when there is none).
    std::vector<uint8_t> defaultOfElement(int i) const;
    // Writes the defaults: masked objects element by element with the write
    // mask, others as one block at the data reference.
    void writeDefaults(ICalibration* cal, int origin, int flags) const;
    // writeDefaults with the definition's calibration, origin 1, flags 4.
    void resetToDefaults() const;
    // Whether the definition's calibration holds the defaults; false without
    // defaults or calibration.
    bool isDefault() const;

    // Whether the two objects store into the same bits: their full data
    // references overlap and their masks (when both have one) share a bit.
    bool sharesData(const EcuObject& other) const;
    // Whether the full data references of two different objects overlap.
    bool overlaps(const EcuObject& other) const;
    // The other ECU objects of the definition whose full data references
    // overlap the first element; worked out on first use and kept.
    const std::vector<EcuObject*>& overlappingObjects() const;

protected:
    // The element's size for codec and byte transfer: the raw type's size,
    // or the element size when the type is undefined.
    int codecSize(ICalibration* cal) const;
    void resetCachedType() const { m_cachedType = -1; }

private:
    EcuDataRef m_dataRef{kNoEcuAddress, 1, 0};
    uint16_t m_padding = 0;
    uint16_t m_flags = 0;
    uint8_t m_byteOrder = 0;
    int16_t m_bitShift = 0;
    std::vector<int32_t> m_profiles;
    std::vector<uint8_t> m_defaults;
    Var m_extendedLower, m_extendedUpper, m_lower, m_upper;
    mutable DataType m_cachedType = -1;
    ByteCodec m_codec;
    EcuRaw m_writeMask;
    IndexMode m_indexMode = kIndexLastFastest;
    // Filled on first use; a copy starts empty.
    struct OverlapCache {
        OverlapCache() = default;
        OverlapCache(const OverlapCache&) {}
        OverlapCache& operator=(const OverlapCache&) { return *this; }
        bool filled = false;
        std::vector<EcuObject*> objects;
    };
    mutable OverlapCache m_overlapCache;
};

}  // namespace vorncom
