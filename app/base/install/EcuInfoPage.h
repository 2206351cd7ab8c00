#pragma once
// The "ECU Information" page as HTML: the definition in use, how the
// connected ECU identifies itself when that differs, the serial number, the
// identity keys, the co-processor version, the definition's information
// strings and calibration name, and the model data of definitions generated
// from a Simulink model. Also the serial number's text. No windows here:
// the information panel wraps the body in the theme's page colours.

#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/String.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorncom {
class ICalibration;
class Vyn;
}  // namespace vorncom

namespace qvcore {

// What the page shows.
struct EcuInfoFacts {
    // The definition in use; null when none is loaded.
    const vorncom::Vyn* definition = nullptr;
    // Whether an ECU session holds the definition.
    bool hasSession = false;
    // Where the strings' values are read; null: the definition's own.
    vorncom::ICalibration* calibration = nullptr;
    // The identity the connected ECU reported; empty when none did.
    vorncom::EcuIdentity reported;
    vorn::String serialText;
    std::string coProVersion;
};

// The body: headings, the tables and the paragraph, values escaped.
vorn::String ecuInfoBody(const EcuInfoFacts& facts);

// The first four bytes (all when fewer), most significant first, as an
// unsigned decimal number; "0" without bytes.
vorn::String serialNumberText(const std::vector<uint8_t>& bytes);

// Information strings that the page does not list: they have rows of
// their own or say nothing to the user.
bool isHiddenInformationString(const vorn::String& name);

}  // namespace qvcore
