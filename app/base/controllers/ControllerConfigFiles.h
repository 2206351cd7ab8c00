#pragma once
// Where the controller links of one ECU definition are kept: one XML file per
// definition version in the definition's folder, and which file a version
// without one of its own borrows.

#include "app/base/controllers/ControllerDevice.h"
#include "framework/core/String.h"

#include <cstdint>
#include <vector>

namespace vorn {

// The file of a version in a definition folder: "<version>.xml", or
// "controllers.xml" when the version text is empty.
String controllerConfigurationPath(const String& definitionFolder, const String& version);

// The file a version without its own borrows: of the "*.xml" files, sorted by
// the version before the first dot of their name, the first not below the
// version, else the greatest. Empty when the folder has none.
String nearestControllerConfiguration(const String& definitionFolder, const String& version);

// Names as stored, matched without regard to case; unknown names give 0.
ControllerSignalType signalTypeFromName(const String& name);
ControllerDeviceType deviceTypeFromName(const String& name);

// One stored link: the signal and the ECU object it drives.
struct ControllerLinkRecord {
    ControllerSignalID id;
    bool hasObject = false;
    String objectName;
    uint32_t objectKind = 23;  // no object has this kind
    double multiplier = 1.0;
    bool zeroCenter = false;
};

struct ControllerDeviceRecord {
    ControllerDeviceName name;
    std::vector<ControllerLinkRecord> links;
};

// Reads a configuration file. A stored device that is present takes the
// present device's name; one of unknown type is skipped with its links; a
// second link for one signal of a device replaces the first. Archive errors
// are thrown after what was read so far was put in devices.
void readControllerConfiguration(const String& path, const std::vector<ControllerDeviceName>& present,
                                 std::vector<ControllerDeviceRecord>& devices);

// Writes every device that has links, whether it is open or not, so that a
// desk unplugged for now keeps its links in the file.
void writeControllerConfiguration(const String& path, const std::vector<ControllerDeviceRecord>& devices);

}  // namespace vorn
