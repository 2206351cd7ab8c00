#pragma once
// Extensions that tag a file with the definition it belongs to
// ('Tune1.RX36.3.10.ZolTune': a calibration for "RX36" at "3.10"), and the
// wildcard lists with which the file choosers and scanners find the files
// of one definition, optionally with the space-padded name and version
// forms older files carry.

#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/String.h"

namespace vorncom {

// name + "." + version + "." + base, leaving out an empty name or version
// with its full stop; one leading "." of base is dropped.
vorn::String taggedExtension(const vorn::String& name, const vorn::String& version, const vorn::String& base);
vorn::String taggedExtensionFor(const EcuIdentity& identity, const vorn::String& base);
// ";"-separated "*." patterns; with variants, every name padded with spaces
// up to 8 characters and every version up to 5.
vorn::String taggedWildcard(const vorn::String& name, const vorn::String& version, const vorn::String& base,
                            bool variants);
vorn::String taggedWildcardFor(const EcuIdentity& identity, const vorn::String& base);

}  // namespace vorncom
