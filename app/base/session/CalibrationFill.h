#pragma once
// Filling a new calibration: every memory region of its definition set to
// one byte value through the calibration's raw write, region by region in
// the definition's order, in pieces of a bounded size. Also the reset of
// every site's modification state. Window-free.

#include <cstdint>

namespace vorncom {

class ICalibration;

inline constexpr uint32_t kFillPieceSize = 1024;
// The state the fill's bytes take.
inline constexpr uint8_t kFillWriteFlags = 31;

// False without a definition.
bool fillRegions(ICalibration& calibration, uint8_t value, uint32_t pieceSize = kFillPieceSize);

// Every site of the stored calibration (region bytes and log-map cells)
// back to the state "unchanged" (0), keeping each site's lock flag; the
// values stay as they are. The changed regions are announced in one batch.
// False without a stored calibration or its definition.
bool resetModificationStates(ICalibration& calibration);

}  // namespace vorncom
