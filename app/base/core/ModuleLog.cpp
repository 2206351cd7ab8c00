#include "app/base/core/ModuleLog.h"

#include "framework/core/FsPath.h"
#include "framework/core/Logger.h"
#include "framework/platform/LoadedModules.h"
#include "framework/services/system/FileVersionInfo.h"

#include <string>

using namespace vorn;

namespace {

constexpr std::size_t kModuleLimit = 1024;

void moduleNotification(platform::ModuleEvent event, const std::string& path) {
    const String file = fromNativePath(path);
    if (event == platform::ModuleEvent::Loaded) logging::info(String("DLL loaded: ") + file);
    else if (event == platform::ModuleEvent::Unloaded) logging::info(String("DLL unloaded: ") + file);
}

}  // namespace

void registerModuleNotifications() {
    platform::setModuleNotification(&moduleNotification);
    logging::info(String("Registered for DLL loader notifications."));
}

String moduleVersionText(const String& path) {
    FileVersionInfo info;
    if (!info.load(path)) return String("unknown");
    return info.versionText();
}

void listLoadedModules() {
    logging::info(String("Listing currently loaded modules..."));
    for (const std::string& path : platform::loadedModulePaths(kModuleLimit)) {
        const String file = fromNativePath(path);
        logging::info(String("Module: ") + file + ", version: " + moduleVersionText(file));
    }
    logging::flush();
}
