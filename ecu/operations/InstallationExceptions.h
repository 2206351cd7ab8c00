#pragma once
// The two exceptions that end a request for a missing ECU definition: the
// ECU transactions (connecting, opening) catch them, and the installation
// flow above throws them.

#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/Exception.h"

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
