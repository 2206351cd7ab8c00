/*
 * Registers a callback that turns a calibration image held in memory into a counted calibration
 * pointer, null if loading throws, and passes the texts gathered on the way back through the
 * caller's message list.
 */
#include "ecu/definition/gui/CalibrationImageLoader.h"

#include "ecu/definition/EngineHistoryLog.h"
#include "ecu/session/Calibration.h"

namespace vorncom {

void installCalibrationImageLoader() {
    setCalibrationImageLoader([](const uint8_t* bytes, std::size_t size, std::vector<vorn::String>& messages) {
        vorn::RefCountedGuardedPtr<ICalibration> result;
        CalibrationMessages found;
        try {
            const vorn::RefCountedGuardedPtr<Calibration> cal = Calibration::fromMemory(bytes, size, nullptr, found);
            result = cal.get();
        } catch (const vorn::Exception& e) {
            // No calibration: the history file reports the part it could not load.
            messages.push_back(e.message());
        }
        // Stands outside the try block so that messages found before an exception are also
        // delivered, after the exception's own text.
        for (const CalibrationMessage& message : found) messages.push_back(message.text);
        return result;
    });
}

}  // namespace vorncom
