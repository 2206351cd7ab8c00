#include "app/base/session/CalibrationFill.h"

#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/LogMap.h"

#include <algorithm>
#include <vector>

namespace vorncom {

bool fillRegions(ICalibration& calibration, uint8_t value, uint32_t pieceSize) {
    Vyn* definition = calibration.vyn();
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
        if (!region || region->start().address == kNoEcuAddress) continue;
        const uint32_t length = region->length();
        for (uint32_t done = 0; done < length;) {
            const uint32_t size = std::min(pieceSize, length - done);
            calibration.writeWithState(EcuDataRef{region->start().address + done, size, region->start().extension},
                                       bytes.data(), states.data(), 1);
            done += size;
        }
    }
    return true;
}

namespace {
// The lock flag of a site's state byte; the low five bits are the state.
constexpr uint8_t kSiteLockFlag = 0x80;

bool clearStates(std::vector<uint8_t>& states) {
    bool changed = false;
    for (uint8_t& state : states) {
        const uint8_t kept = state & kSiteLockFlag;
        if (kept == state) continue;
        state = kept;
        changed = true;
    }
    return changed;
}
}  // namespace

bool resetModificationStates(ICalibration& calibration) {
    Calibration* stored = calibration.storage();
    Vyn* definition = stored ? stored->vyn() : nullptr;
    if (!definition) return false;
    std::vector<LogMap*> changedMaps;
    stored->beginChanges();
    {
        struct Close {
            Calibration& calibration;
            ~Close() { calibration.endChanges(); }
        } close{*stored};
        for (int i = 0; i < definition->regions().count(); ++i) {
            const Region* region = definition->region(i);
            std::vector<uint8_t>* states = stored->mutableState(i);
            if (!region || !states || states->empty() || !clearStates(*states)) continue;
            stored->notifyChanged(
                EcuDataRef{region->start().address, uint32_t(states->size()), region->start().extension});
        }
        for (int i = 0; i < definition->logMaps().count(); ++i) {
            LogMap* map = definition->logMap(i);
            LogMapCells* cells = map ? stored->logMapCells(map, false) : nullptr;
            if (cells && clearStates(cells->state)) changedMaps.push_back(map);
        }
    }
    // The maps' followers hear of it once the region batch is delivered.
    vorn::GuardedPtr<ICalibration> alive(stored);
    for (LogMap* map : changedMaps) {
        if (!alive) break;
        stored->logMapChanged(map, -1, -1);
    }
    return true;
}

}  // namespace vorncom
