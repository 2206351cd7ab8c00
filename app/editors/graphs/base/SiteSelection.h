#pragma once
// The site selections that every map and table view offers by a site's
// state byte: the sites that are locked (bit 7) or not, and the sites whose
// calibration state (the low five bits) is one value. The new selection
// replaces the sites, weights, current site and follow point of the old
// one and keeps its soft range; the view then hands it on as after any
// selection change. GUI thread only.

#include <cstdint>

class IMetaObjectModel;
class WeightedSelection;

// The lock bit and the state bits of a site's state byte.
inline constexpr uint8_t kSiteLocked = 0x80;
inline constexpr uint8_t kSiteStateMask = 0x1F;

void selectSitesWithLock(const IMetaObjectModel& model, WeightedSelection& selection, bool locked);
void selectSitesWithState(const IMetaObjectModel& model, WeightedSelection& selection, uint8_t state);
