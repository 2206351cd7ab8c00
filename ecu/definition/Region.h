#pragma once
// A calibration memory region of the definition: an address range with its
// own or the definition's byte order, ending in a checksum. Its own value is
// the stored checksum.

#include "ecu/definition/EcuRaw.h"
#include "ecu/definition/VynItem.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vorncom {

class Region : public VynItem {
public:
    // Layouts: 2 discontinuous (and no checksum), 3 no checksum, anything
    // else contiguous with a checksum.
    static constexpr int kLayoutDiscontinuous = 2;
    static constexpr int kLayoutNoChecksum = 3;

    explicit Region(Vyn* definition = nullptr);
    // The element size of start becomes 1; the checksum is the last byte.
    Region(Vyn* definition, uint32_t length, const EcuDataRef& start, const EcuDataRef& secondRef,
           const vorn::String& name, int kind);
    Region(const Region& other) = default;

    int accept(vorn::Visitor& visitor) override;
    MetaObject* clone() const override { return new Region(*this); }
    Region* asRegion() override { return this; }
    // With a site: the element at that index; without: start.
    EcuDataRef dataRef(const SiteIndex& site = SiteIndex::empty(), ICalibration* cal = nullptr) const override;
    DataType dataType(ICalibration* cal = nullptr) const override { return kTypeUndefined; }
    // Builds the checksum codec.
    void calibrationChanged(ICalibration* cal) override;
    void setEnabled(bool enabled) override { m_stored = enabled; }
    int objectId() const override { return 23; }

    bool contains(uint32_t address) const;
    EcuDataRef elementRef(uint32_t index) const;
    // {start address, length, extension}: whole-region change notices use it.
    EcuDataRef fullRef() const { return EcuDataRef{m_start.address, m_length, m_start.extension}; }
    uint32_t length() const { return m_length; }
    // The checksum moves to the new end.
    void setLength(uint32_t bytes);
    const EcuDataRef& start() const { return m_start; }
    const EcuDataRef& checksumRef() const { return m_checksum; }
    void setChecksumRef(const EcuDataRef& ref) { m_checksum = ref; }
    const EcuDataRef& secondRef() const { return m_secondRef; }
    // For readers that fill a region field by field; the start's element
    // size becomes 1.
    void setStart(const EcuDataRef& start) { m_start = EcuDataRef{start.address, 1, start.extension}; }
    void setSecondRef(const EcuDataRef& ref) { m_secondRef = ref; }
    int kind() const { return m_kind; }
    void setKind(int kind) { m_kind = kind; }
    int layout() const { return m_layout; }
    void setLayout(int layout) { m_layout = layout; }
    int byteOrder() const { return m_byteOrder; }
    void setByteOrder(int order) { m_byteOrder = order; }
    // The region's own byte order, else the definition's.
    int effectiveByteOrder() const;
    // Calibration files hold exactly these regions: stored, of kind 0 to 4,
    // 6 or 7.
    bool isStoredInCalibration() const;
    bool isStored() const { return m_stored; }
    bool hasChecksum() const;
    // The stored checksum, an unsigned integer of the checksum's size.
    Var readValue(ICalibration* cal = nullptr) const;
    // Writes the checksum (flags 31, origin 1).
    bool writeValue(const Var& value, ICalibration* cal = nullptr) const;
    const ByteCodec& codec() const { return m_codec; }

    // Carried and copied, not interpreted.
    uint32_t extraFlags = 0;
    std::vector<std::array<uint8_t, 20>> extraRecords;

private:
    uint32_t m_length = 0;
    EcuDataRef m_start{kNoEcuAddress, 1, 0};
    EcuDataRef m_checksum{kNoEcuAddress, 1, 0};
    EcuDataRef m_secondRef{kNoEcuAddress, 1, 0};
    int32_t m_kind = 0;
    int32_t m_layout = 0;
    int32_t m_byteOrder = 0;
    ByteCodec m_codec;
    bool m_stored = true;
};

}  // namespace vorncom
