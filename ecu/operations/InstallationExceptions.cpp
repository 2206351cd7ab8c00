/*
 * Gives both exceptions their translated message on construction; the cancelled one also keeps its
 * own copy of the identity for the code that catches it.
 */
#include "ecu/operations/InstallationExceptions.h"

#include "framework/core/Translator.h"

namespace vorncom {

EcuInstallationInProgress::EcuInstallationInProgress()
    : vorn::Exception(vorn::tr("Another ECU Install is currently in progress")) {}

EcuInstallationCancelledException::EcuInstallationCancelledException(const EcuIdentity& cancelled)
    : vorn::Exception(vorn::tr("ECU definition file installation cancelled")), identity(cancelled) {}

}  // namespace vorncom
