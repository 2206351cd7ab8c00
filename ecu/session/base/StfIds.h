#pragma once
// The item kinds (TID_) and value ids (VID_) of the log documents kept in
// the store: STF logs, logger set-ups and the documents the internal-log
// download writes. Everyone who writes or reads such a document names them
// from here, so that writer and readers cannot drift apart.

#include <cstdint>

namespace vorncom::stf {

// ---- item kinds ----
// The access list of a protected document, a child of the root.
inline constexpr uint16_t TID_ACCESS = 254;
// A group of the access list.
inline constexpr uint16_t TID_ACCESS_GROUP = 110;
// A right of an access group.
inline constexpr uint16_t TID_ACCESS_RIGHT = 255;

// ---- value ids ----
inline constexpr int VID_NAME = 1002;
// One byte, a flag: on an access group or right, enabled or granted.
inline constexpr int VID_ENABLED = 1097;
// A narrow text: an access group's password record.
inline constexpr int VID_PASSWORD_RECORD = 2012;
// Two values of the access list, both written 0 when it is made; while the
// second is not 0 no group can be unlocked.
inline constexpr int VID_ACCESS_REVISION = 8031;
inline constexpr int VID_ACCESS_LOCKED = 8032;

}  // namespace vorncom::stf
