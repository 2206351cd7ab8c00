#pragma once
// The operations of map and table views on the site status bytes of their
// object: the state (low five bits: 0 unchanged, 1 calibrated, 2 changed,
// 3 calculated, 4 pasted, 5 optimised) and the lock flag (bit 7). Each
// write operation is one step of the calibration's undo history. Sites and
// selections are in the model's own coordinates; the view maps its
// selection first.
//
// Window-free. GUI thread only.

#include "framework/core/ModelSelection.h"

#include <cstdint>

class IMetaObjectModel;
class MetaObjectModel;
class WeightedSelection;

namespace site_ops {

inline constexpr uint8_t kStateMask = 0x1F;
inline constexpr uint8_t kLockFlag = 0x80;

// Whether a site lies in the selection (as itself, or in a whole row or
// column of it).
bool isSelected(const vorn::ModelSelection& selection, int row, int column);

// Replaces the sites of selection (its weighting settings kept) by every
// site of the model whose lock flag is locked, or whose state is state.
void selectSitesWithLock(const IMetaObjectModel& model, bool locked, WeightedSelection& selection);
void selectSitesWithState(const IMetaObjectModel& model, uint8_t state, WeightedSelection& selection);

// The writes: every selected site keeps its value; the state keeps the lock
// flag and the lock keeps the state. The lock writes reach locked sites
// while site locking is on; a state write does not.
void setSelectedSitesState(IMetaObjectModel& model, const vorn::ModelSelection& selection, uint8_t state);
void setLockOnSelection(IMetaObjectModel& model, const vorn::ModelSelection& selection, bool locked);
// The first selected site in column-major order decides: every selected site
// takes the inverse of its lock.
void toggleLockOnSelection(IMetaObjectModel& model, const vorn::ModelSelection& selection);
void unlockAllSites(IMetaObjectModel& model);

// The model's copy-fill direction (16, 32, 64, 128) of a direction as seen
// on screen under the view's orientation flags: mirrored columns exchange
// 16 and 32, mirrored rows 64 and 128, and last transposed views exchange
// 16/32 with 64/128. Other codes pass unchanged.
int copyFillDirection(int screenDirection, uint32_t orientation);
// Copies the selection's edge values across it in the mapped direction, one
// undo step.
void copyFill(MetaObjectModel& model, const vorn::ModelSelection& selection, int screenDirection,
              uint32_t orientation);

}  // namespace site_ops
