#pragma once
// The tool tip of an ECU object shown by name: the other objects of its
// definition that occupy the same memory ("Aliases:", one name a line) and
// the bits it uses ("Mask: 0x..."), lines ended by CR LF. Empty when there
// is neither.
//
// GUI thread only: the candidate list is shared by all calls.

#include "framework/core/String.h"

namespace vorncom {
class EcuObject;

vorn::String ecuObjectToolTip(EcuObject* object);

}  // namespace vorncom
