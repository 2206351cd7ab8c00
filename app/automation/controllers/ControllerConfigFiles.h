#pragma once
// Where the controller links of one ECU definition are kept: one XML file per
// definition version in the definition's folder, and which file a version
// without one of its own borrows.

#include "framework/core/String.h"

namespace vorn {

// The file of a version in a definition folder: "<version>.xml", or
// "controllers.xml" when the version text is empty.
String controllerConfigurationPath(const String& definitionFolder, const String& version);

// The file a version without its own borrows: of the "*.xml" files, sorted by
// the version before the first dot of their name, the first not below the
// version, else the greatest. Empty when the folder has none.
String nearestControllerConfiguration(const String& definitionFolder, const String& version);

}  // namespace vorn
