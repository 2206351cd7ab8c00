#pragma once
// What the log-map dialog edits and checks: the 21 properties of a log map,
// which read and write the map directly (an edit takes effect at once), and
// the check made before a new or edited map is accepted.
//
// GUI thread only.

#include "framework/core/String.h"

class ObjectModelSession;

namespace vorn {
class PropertyModel;
}
namespace vorncom {
class LogMap;
class Vyn;
}  // namespace vorncom

// Adds the properties over the map. The map and channel references offer
// the session's lists of maps and channels; the properties hold the map
// weakly and show defaults once it is gone.
void addLogMapProperties(vorn::PropertyModel& model, vorncom::LogMap& map, ObjectModelSession* session);

// The first reason the map cannot be accepted, or empty: no definition,
// then the base map, the logged value, the name, and a log map of the
// definition that has the name.
vorn::String logMapProblem(const vorncom::LogMap* map, vorncom::Vyn* definition);
