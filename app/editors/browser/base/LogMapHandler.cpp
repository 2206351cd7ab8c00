/*
 * Keeps one registered factory in a function-local static, built on first use, so that even a
 * registration during static initialisation finds it constructed.
 */
#include "app/editors/browser/base/LogMapHandler.h"

#include <utility>

namespace {

LogMapHandlerFactory& factory() {
    static LogMapHandlerFactory instance;
    return instance;
}

}  // namespace

void setLogMapHandlerFactory(LogMapHandlerFactory f) { factory() = std::move(f); }

std::unique_ptr<LogMapHandler> makeLogMapHandler(vorncom::LogMap& map, vorncom::ICalibration& calibration) {
    if (!factory()) return nullptr;
    return factory()(map, calibration);
}
