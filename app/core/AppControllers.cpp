/*
 * Wires the one shared controller manager into the program in two steps. The first sets up its
 * services and starts device watching before a main frame exists; the second needs the constructed
 * frame and ties the manager to its session.
 */
#include "app/core/AppControllers.h"

#include "app/base/controllers/ControllerManager.h"
#include "app/base/controllers/MidiReplayFile.h"
#include "app/base/core/StartUpServices.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/controllers/LinkToControllerDialog.h"
#include "app/gui/tables/ProgramModifierMap.h"
#include "framework/core/Logger.h"
#include "framework/core/TextConversion.h"
#include "framework/platform/CurrentProcess.h"

#include <memory>
#include <optional>
#include <string>

void installHardwareControllers() {
#if CALVIX_FAULT_INJECTION
    // A run of the real program driven by a control surface without MIDI
    // hardware: the file's words are the surface's.
    if (const std::optional<std::string> replay = vorn::platform::environmentVariable("CALVIX_MIDI_REPLAY")) {
        // Static because setMidiBackend gets only a bare pointer: the object must outlive this
        // call.
        static std::unique_ptr<vorn::FileReplayMidiBackend> backend;
        backend = std::make_unique<vorn::FileReplayMidiBackend>(*replay);
        vorn::setMidiBackend(backend.get());
        vorn::logging::info(vorn::String("MIDI replayed from ") + vorn::DecodeString(*replay, 65001));
    }
#endif
    vorn::ControllerManager& manager = vorn::ControllerManager::instance();
    manager.setKeepsFiles(true);
    setHardwareControllers(&manager);
    vorn::setControllerMapProgrammer([](vorncom::Parameter* channel) { programModifierMap(channel); });
    vorn::installControllerLinkDialogs(manager);
    // Comes last, so the map programmer and link dialogs are in place before watching starts.
    manager.watchDevices();
}

void followSessionWithControllers(AppMainFrame& frame) {
    vorn::ControllerManager& manager = vorn::ControllerManager::instance();
    frame.sessionChanged.connect(&manager, &vorn::ControllerManager::setSession);
    // The frame's constructor has already raised sessionChanged for its first session, so that one
    // is handed over directly.
    manager.setSession(frame.session());
}
