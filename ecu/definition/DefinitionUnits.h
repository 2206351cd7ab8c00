#pragma once
// The notice that a definition's display units changed: a unit preference
// or the unit system was applied to its user scalars, so every units text
// shown for its objects may be stale. Raised on the GUI thread, after the
// scalings were dropped, with the definition concerned.

#include "framework/core/Signal.h"

namespace vorncom {

class Vyn;

vorn::Signal<Vyn*>& definitionUnitsChanged();

}  // namespace vorncom
