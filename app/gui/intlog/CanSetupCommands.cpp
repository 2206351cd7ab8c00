/*
 * Fills in the hooks through which the Telemetry commands reach the CAN set-ups: the capability
 * query, the radio telemetry export and the two set-up windows. Each hook is a lambda that gets
 * its ECU, view or session when it is called, so start-up registration needs none of them to
 * exist.
 */
#include "app/gui/intlog/CanSetupCommands.h"

#include "app/base/intlog/CanDataChannels.h"
#include "app/base/intlog/CanRxModel.h"
#include "app/base/intlog/CanTelemetryModel.h"
#include "app/base/intlog/RadioTelemetry.h"
#include "app/gui/intlog/CanRxSetupView.h"
#include "app/gui/intlog/CanTelemetrySetupView.h"
#include "app/gui/intlog/RadioTelemetryExport.h"

#include "ecu/session/Ecu.h"
#include "framework/core/StaticRegistration.h"

EcuCapabilitySet canCapabilities(vorncom::Ecu& ecu, EcuCapabilitySet set) {
    set.canTelemetry = HasCanTelemetry(&ecu);
    set.canReceive = HasCanRX(&ecu);
    return set;
}

RadioTelemetryModel radioTelemetryModel() {
    RadioTelemetryModel model;
    model.hasCanDataChannels = [](const vorncom::Vyn& receiver) { return hasCanDataChannels(receiver); };
    model.exportRadioTelemetry = [](vorncom::Vyn& receiver, vorncom::Ecu* vehicle, const vorn::String& definitionPath,
                                    const vorn::String& aspectPath) {
        // A missing vehicle, or one without a Vyn object, reports failure before anything is
        // dereferenced.
        if (!vehicle || !vehicle->vyn()) return false;
        return exportRadioTelemetry(receiver, *vehicle->vyn(), vehicle, definitionPath, aspectPath);
    };
    return model;
}

void installCanSetupCommands() {
    // The query installed so far is captured before this one replaces it. Its answers come first,
    // then canCapabilities overwrites only the two CAN fields.
    setEcuCapabilityQuery([previous = ecuCapabilityQuery()](vorncom::Ecu& ecu) {
        return canCapabilities(ecu, previous ? previous(ecu) : EcuCapabilitySet{});
    });
    CanTelemetrySetupView::setRadioTelemetryExport([](CanTelemetrySetupView& view, CanTelemetrySetupPage&) {
        runRadioTelemetryExport(&view, view.session(), view.ecu(), radioTelemetryModel());
    });
    setCanSetupWindows({[](wxWindow* owner, Session* session) { CanTelemetrySetupDialog::open(owner, session); },
                        [](wxWindow* owner, Session* session) { CANRxSetupDialog::open(owner, session); }});
}

CALVIX_REGISTER(installCanSetupCommands());
