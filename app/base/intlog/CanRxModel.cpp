/*
 * Finds the receive channels of a session object through one replaceable loader, which at first
 * reads the ECU's definition. Loading and HasCanRX both go through it, so an installed loader
 * changes both. Identifier text is converted by the shared CAN identifier functions.
 */
#include "app/base/intlog/CanRxModel.h"

#include "app/base/intlog/CanRxChannelModel.h"

#include "ecu/session/Ecu.h"

#include "framework/core/CanId.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

#include <wx/log.h>

#include <string>

namespace {

// The definition's own channels unless a caller installs other ones.
CANRxChannels rxDefinitionChannels(vorncom::Ecu* ecu) {
    CANRxChannels out;
    // The session object is passed as the calibration, so values are read and written through it.
    if (const vorncom::Vyn* definition = ecu ? ecu->vyn() : nullptr)
        for (auto& channel : buildCanRxChannels(*definition, ecu)) out.push_back(std::move(channel));
    return out;
}

CANRxLoader& loader() {
    // A function-local static is initialised on first use, so a loader can be installed even
    // during static initialisation.
    static CANRxLoader l = rxDefinitionChannels;
    return l;
}

}  // namespace

std::optional<uint32_t> parseCanRxId(const vorn::String& text, int base) { return vorn::parseCanIdText(text, base); }

vorn::String canRxIdText(uint32_t value, bool extended, int base) { return vorn::canIdText(value, extended, base); }

vorn::String CANRxIdObject::toText(bool extended, int base) const { return canRxIdText(value(), extended, base); }

bool CANRxIdObject::fromText(const vorn::String& text, int base) {
    const std::optional<uint32_t> parsed = parseCanRxId(text, base);
    // The short circuit keeps write() from running on text that did not parse.
    return parsed && write(*parsed);
}

CANRxChannels loadCANRxChannels(vorncom::Ecu* ecu) {
    if (!ecu || !loader()) return {};
    return loader()(ecu);
}

CANRxLoader setCANRxLoader(CANRxLoader l) {
    CANRxLoader previous = std::move(loader());
    loader() = std::move(l);
    return previous;
}

bool HasCanRX(vorncom::Ecu* ecu) {
    try {
        // This builds every channel just to test for one.
        return !loadCANRxChannels(ecu).empty();
    } catch (const vorn::Exception& e) {
        const vorn::String text = vorn::String("CAN Telemetry Definition in ECU Definition File is Invalid:\n\n") +
                                  e.message();
        wxLogger(wxLOG_Warning, "canrxsetupdialog", 55, "HasCanRX", wxLOG_COMPONENT).Log("%s", wxString(text));
        return false;
    }
}
