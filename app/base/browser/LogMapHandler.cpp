/*
 * Holds the one registered factory and makes handlers through it on request.
 */
#include "app/base/browser/LogMapHandler.h"
#include "framework/core/HookSlots.h"

#include <utility>

namespace {

// Built on first use, so registration works even during the static initialisation of another
// source file.
LogMapHandlerFactory& factory() {
    static LogMapHandlerFactory instance;
    return instance;
}

}  // namespace

void setLogMapHandlerFactory(LogMapHandlerFactory f) { factory() = std::move(f); }

namespace {
const vorn::HookSlot kHookSlotLogMapHandlerFactory("LogMapHandlerFactory", [] { return bool(factory()); });
}  // namespace

std::unique_ptr<LogMapHandler> makeLogMapHandler(vorncom::LogMap& map, vorncom::ICalibration& calibration) {
    if (!factory()) return nullptr;
    return factory()(map, calibration);
}
