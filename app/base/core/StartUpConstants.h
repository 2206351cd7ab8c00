#pragma once
// Texts and values shared by several subsystems that exist before the first
// window: archive names of raw and real value pairs, file extensions and
// folder names, the tab bar's ungrouped group, the palette file filter and
// the default endpoint of the Ethernet port. Built once during static
// initialisation and never changed.

#include "ecu/comms/ports/EthernetEndpoint.h"
#include "framework/core/String.h"
#include "framework/services/system/Uuid.h"

#include <cstdint>

namespace vorn {

struct StartUpTexts {
    // Element and type-attribute names of an archived raw and real value pair.
    String raw = String("raw");
    String rawType = String("raw_t");
    String real = String("real");
    String realType = String("real_t");
    // Packed ECU definitions.
    String packedDefinitionExtension = String("ecudef");
    // The installed definitions' folder under the store's root (the store may
    // replace it at run time).
    String installedDefinitionsFolder = String("VORN");
    // The global layer's data source, as opposed to a log file path.
    String globalLayerPath = String("yev:/global_layer");
    // The legacy logger data format.
    String legacyLogExtension = String(".vlo");
    // The sample whose measured height decides whether a font fits a height.
    String fontFitSample = String("8");
    // Palette files, and their file dialogs' filter.
    String paletteExtension = String("vornpalette");
    String paletteFilter;

    StartUpTexts();
};
const StartUpTexts& startUpTexts();

// The identifier of the tab bar's "Ungrouped" group.
const Uuid& ungroupedTabGroupId();

// Where the Ethernet port connects unless the settings say otherwise.
using vorncom::comms::defaultEthernetEndpoint;
using vorncom::comms::EthernetEndpoint;

}  // namespace vorn
