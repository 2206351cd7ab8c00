#include "app/base/core/CrashReporting.h"

#include "app/base/core/LogFiles.h"
#include "framework/core/FsPath.h"
#include "framework/core/Logger.h"
#include "framework/platform/CrashReporter.h"

namespace crashreporter = vorn::platform::crashreporter;

namespace {

// The layer's hook takes no result; the callback's 1 only says "go on".
void flushOnCrash() { (void)crashCallback(); }

}  // namespace

bool checkCrashReporterVersion() { return true; }

bool installCrashReporter() {
    // The layer's install cannot fail: there is no reporter to refuse it and
    // no message of its own to show.
    crashreporter::setFlushHook(&flushOnCrash);
    crashreporter::install();
    return crashreporter::isInstalled();
}

int crashCallback() {
    vorn::logging::flush();
    return 1;
}

void attachLogFile() {
    if (logFilePath.empty()) return;
    crashreporter::addFile("Log File", vorn::toNativePath(logFilePath));
}
