/*
 * Writes one byte value over all regions that have an address, inside a single change batch, so
 * that listeners hear of the fill when the batch closes.
 */
#include "app/mediator/CalibrationFill.h"

#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"

#include <algorithm>
#include <vector>

namespace vorncom {

bool fillRegions(ICalibration& calibration, uint8_t value, uint32_t pieceSize) {
    Vyn* definition = calibration.vyn();
    // A piece size of 0 would never advance the inner loop.
    if (!definition || pieceSize == 0) return false;
    const std::vector<uint8_t> bytes(pieceSize, value);
    const std::vector<uint8_t> states(pieceSize, kFillWriteFlags);
    calibration.beginChanges();
    // The batch closes (and delivers) also when a write throws.
    struct Close {
        ICalibration& calibration;
        ~Close() { calibration.endChanges(); }
    } close{calibration};
    for (int i = 0; i < definition->regions().count(); ++i) {
        const Region* region = definition->region(i);
        // Regions without an address are left out and do not make the fill fail.
        if (!region || region->start().address == kNoEcuAddress) continue;
        const uint32_t length = region->length();
        for (uint32_t done = 0; done < length;) {
            // The last piece takes the rest: 2500 bytes in pieces of 1024 go out as 1024, 1024 and
            // 452.
            const uint32_t size = std::min(pieceSize, length - done);
            calibration.writeWithState(EcuDataRef{region->start().address + done, size, region->start().extension},
                                       bytes.data(), states.data(), 1);
            done += size;
        }
    }
    return true;
}

}  // namespace vorncom
