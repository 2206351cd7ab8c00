#include "app/base/core/LogCalibrationLoader.h"

#include "ecu/session/Calibration.h"
#include "ecu/session/base/CalibrationExceptions.h"
#include "logdata/formats/StfFile.h"

#include <exception>
#include <vector>

namespace vorncom {

void installLogCalibrationLoader() {
    yev::stf::setEmbeddedCalibrationLoader(
        [](Vyn& definition, const std::vector<uint8_t>& image, vorn::RefCountedGuardedPtr<ICalibration>& out) -> int {
            try {
                CalibrationMessages messages;
                vorn::RefCountedGuardedPtr<Calibration> calibration =
                    Calibration::fromMemory(image.data(), image.size(), &definition, messages);
                if (!calibration) return yev::stf::kCalibrationUnreadable;
                out = calibration;
                return yev::stf::kCalibrationLoaded;
            } catch (const IncorrectCalibration&) {
                return yev::stf::kCalibrationWrongEcu;
            } catch (const std::exception&) {
                // A damaged copy leaves the log without its calibration.
                return yev::stf::kCalibrationUnreadable;
            }
        });
}

}  // namespace vorncom
