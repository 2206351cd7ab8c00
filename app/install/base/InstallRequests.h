#pragma once
// What an installation request for a missing definition has to go on
// without windows: the two exceptions that end one, the process's list of
// ECUs whose user chose the base definition, and the texts of the prompt
// that asks how to get the definition.

#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/Exception.h"
#include "framework/core/String.h"

#include <vector>

namespace vorncom {

// A second request while the install wizard is open.
class EcuInstallationInProgress : public vorn::Exception {
public:
    EcuInstallationInProgress();
};

// The user declined to provide a definition for the identity; callers stop
// connecting or opening.
class EcuInstallationCancelledException : public vorn::Exception {
public:
    explicit EcuInstallationCancelledException(const EcuIdentity& identity);
    EcuIdentity identity;
};

}  // namespace vorncom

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
