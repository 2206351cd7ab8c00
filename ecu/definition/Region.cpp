#include "ecu/definition/Region.h"

#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Visitor.h"
#include "ecu/definition/Vyn.h"

namespace vorncom {

Region::Region(Vyn* definition) : VynItem(definition) {}

Region::Region(Vyn* definition, uint32_t length, const EcuDataRef& start, const EcuDataRef& secondRef,
               const vorn::String& name, int kind)
    : VynItem(definition, name), m_length(length), m_start(start), m_secondRef(secondRef), m_kind(kind) {
    m_start.size = 1;
    m_checksum = EcuDataRef{length + start.address - 1, 1, start.extension};
    m_layout = 0;
}

int Region::accept(vorn::Visitor& visitor) {
    if (auto* target = dynamic_cast<vorn::VTarget<Region>*>(&visitor)) return target->visit(*this);
    return VynItem::accept(visitor);
}

EcuDataRef Region::dataRef(const SiteIndex& site, ICalibration*) const {
    if (site.isEmpty()) return m_start;
    return elementRef(site[0]);
}

EcuDataRef Region::elementRef(uint32_t index) const {
    return EcuDataRef{index * m_start.size + m_start.address, m_start.size, m_start.extension};
}

bool Region::contains(uint32_t address) const {
    if (m_length == 0) return false;
    return m_start.address <= address && uint64_t(address) < uint64_t(m_checksum.address) + m_checksum.size;
}

void Region::setLength(uint32_t bytes) {
    m_length = bytes;
    m_checksum.address = m_start.address + bytes - m_checksum.size;
}

int Region::effectiveByteOrder() const {
    if (m_byteOrder != 0) return m_byteOrder;
    return vyn() ? vyn()->endianMode() : 0;
}

bool Region::isStoredInCalibration() const {
    return m_stored && m_kind >= 0 && m_kind <= 7 && m_kind != 5;
}

bool Region::hasChecksum() const {
    if (m_layout == kLayoutDiscontinuous || m_layout == kLayoutNoChecksum || m_checksum.size == 0) return false;
    return m_checksum.address != kNoEcuAddress;
}

void Region::calibrationChanged(ICalibration*) {
    if (m_checksum.size == 0) return;
    m_codec = ByteCodec(effectiveByteOrder(), static_cast<int>(m_checksum.size));
}

Var Region::readValue(ICalibration* cal) const {
    ICalibration* c = effectiveCalibration(cal);
    const DataType type = DataType(m_checksum.size & kTypeSizeMask);
    if (!c || m_checksum.size > uint32_t(EcuRaw::kMaxSize)) return Var::fromPayload(type, 0);
    EcuRaw bytes;
    c->readBytes(bytes, m_checksum, nullptr);
    return Var::fromPayload(type, m_codec.decode(bytes));
}

bool Region::writeValue(const Var& value, ICalibration* cal) const {
    ICalibration* c = effectiveCalibration(cal);
    if (!c || m_checksum.size == 0 || m_checksum.size > uint32_t(EcuRaw::kMaxSize)) return false;
    const EcuRaw bytes(m_codec.encode(value.payload()), static_cast<int>(m_checksum.size));
    return c->writeMasked(m_checksum, bytes, EcuRaw(), kStateKeep, 1);
}

}  // namespace vorncom
