#pragma once
// One changed range of a calibration. The change signals of calibrations and
// of the ECU session carry a vector of them, in the order the ranges were
// queued.

#include "framework/services/records/EcuValueRecords.h"

#include <cstdint>
#include <vector>

namespace vorncom {

struct ChangeDetail {
    int32_t address = 0;
    int32_t size = 0;
    int16_t extension = 0;

    ChangeDetail() = default;
    ChangeDetail(int32_t address, int32_t size, int16_t extension)
        : address(address), size(size), extension(extension) {}
    explicit ChangeDetail(const EcuDataRef& ref)
        : address(int32_t(ref.address)), size(int32_t(ref.size)), extension(int16_t(ref.extension)) {}

    EcuDataRef dataRef() const { return EcuDataRef{uint32_t(address), uint32_t(size), uint16_t(extension)}; }
    bool operator==(const ChangeDetail& other) const = default;
};

// Whether one of the changed ranges overlaps the range.
bool dataRefOverlapsAny(const EcuDataRef& ref, const std::vector<ChangeDetail>& changes);

}  // namespace vorncom
