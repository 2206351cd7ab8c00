#pragma once
// What an installation request for a missing definition has to go on
// without windows: the two exceptions that end one (they are the ECU
// transactions', in ecu/operations), the process's list of
// ECUs whose user chose the base definition, and the texts of the prompt
// that asks how to get the definition.

#include "ecu/operations/InstallationExceptions.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/Exception.h"
#include "framework/core/String.h"

#include <vector>

namespace qvcore {

// The ECUs for which the user chose the base definition, for the life of
// the process (GUI thread only). Never shrinks.
void acceptBaseIdentity(const vorncom::EcuIdentity& identity);
bool isBaseAccepted(const vorncom::EcuIdentity& identity);
const std::vector<vorncom::EcuIdentity>& acceptedBaseIdentities();

// Flag bit 0 of the prompt: the base definition is neither used nor offered.
inline constexpr unsigned kPromptWithoutBase = 1;

// The prompt's main text for the identity: the "not installed" or, with
// useBase, the "not fully compatible" sentence, then the lines of the keys
// the identity has ("ECU", "URL", "FileName", "POD", then "XcpStationID"
// and "EPK" after an empty line).
vorn::String definitionPromptText(const vorncom::EcuIdentity& identity, bool useBase);

}  // namespace qvcore
