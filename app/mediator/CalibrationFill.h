#pragma once
// Filling a new calibration: every memory region of its definition set to
// one byte value through the calibration's raw write, region by region in
// the definition's order, in pieces of a bounded size. Window-free.

#include <cstdint>

namespace vorncom {

class ICalibration;

inline constexpr uint32_t kFillPieceSize = 1024;
// The state the fill's bytes take.
inline constexpr uint8_t kFillWriteFlags = 31;

// False without a definition.
bool fillRegions(ICalibration& calibration, uint8_t value, uint32_t pieceSize = kFillPieceSize);

}  // namespace vorncom
