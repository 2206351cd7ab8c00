#include "app/base/core/LogFiles.h"

#include "app/base/core/CrashReporting.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Files.h"
#include "framework/core/FolderScan.h"
#include "framework/core/FsPath.h"
#include "framework/core/Logger.h"
#include "framework/core/Paths.h"
#include "framework/platform/CurrentProcess.h"
#include "framework/services/system/DateTime.h"

#include <cstdlib>
#include <ctime>
#include <exception>
#include <functional>
#include <memory>


using namespace vorn;

String logFilePath;

namespace {

constexpr uint64_t kHourUnits = 36000000000ull;
constexpr uint64_t kLargeLogFile = 0x400000;
constexpr uint64_t kOldLogDays = 14;

}  // namespace

String logFolder() {
    String folder = joinPath(appFolder(1, true), String("log"));
    createDirectories(folder);
    return folder;
}

String logFileName(const String& stamp, int number) { return stamp + "-" + String::Format("%d", number) + ".log"; }

String newLogFilePath() {
    // Two starts in one second draw different numbers; the seed keeps two
    // processes started together from drawing the same sequence.
    static const bool seeded = [] {
        std::srand(static_cast<unsigned>(std::time(nullptr)) ^ static_cast<unsigned>(platform::currentProcessId()) * 2654435761u);
        return true;
    }();
    (void)seeded;
    const String folder = logFolder();
    for (;;) {
        const int number = std::rand() & 10000;
        const String path = joinPath(folder, logFileName(timestampText(DateTime::nowUtc()), number));
        if (!fileExists(path)) return path;
    }
}

void cleanLogFolder(const String& folder) {
    logging::info(String("Deleting old log files..."));
    StringList files;
    if (!scanFolder(files, folder, String("*.log"))) {
        logging::error(String("DeleteOldLogFiles: Failed to get file list"));
    } else {
        const uint64_t now = nowFileTime();
        for (const String& path : files) {
            if (!isRegularFile(path)) continue;
            const uint64_t written = lastWriteTimeOrThrow(path);
            const uint64_t days = written > now ? 0 : (now - written) / kHourUnits / 24;
            if (days > kOldLogDays) {
                logging::info(String("Delete log file: ") + path);
                deleteFile(path);
            } else if (fileSize(path) > kLargeLogFile) {
                logging::info(String("Delete large log file: ") + path);
                deleteFile(path);
            }
        }
    }
    logging::info(String("done."));
}

int logLevelOfToolkitLevel(wxLogLevel level) {
    switch (level) {
    case wxLOG_FatalError:
    case wxLOG_Error: return static_cast<int>(logging::Level::Error);
    case wxLOG_Warning: return static_cast<int>(logging::Level::Warning);
    case wxLOG_Message:
    case wxLOG_Info: return static_cast<int>(logging::Level::Info);
    default: return static_cast<int>(logging::Level::Debug);
    }
}

// SetFormatter hands back the formatter it replaces, which is ours to free.
AppWxLog::AppWxLog() { delete SetFormatter(new wxLogFormatter); }

void AppWxLog::DoLogTextAtLevel(wxLogLevel level, const wxString& message) {
    if (!logging::Logger::isInstalled()) return;
    logging::write(static_cast<logging::Level>(logLevelOfToolkitLevel(level)), String(message));
}

void setUpLogging(const std::function<void()>& systemInfo) {
    logFilePath = newLogFilePath();
    auto policy = std::make_unique<logging::FileLoggerPolicy>(logFilePath.ToStdWstring());
    logging::Logger::install(std::make_unique<logging::Logger>(std::move(policy)));
    // Only error lines reach the file at once: whatever way the process
    // ends normally (a start that ends early never runs the exit handling),
    // the rest is written out when it exits.
    static const bool flushAtExit = [] { return std::atexit([] { logging::flush(); }) == 0; }();
    (void)flushAtExit;
    attachLogFile();
    if (systemInfo) systemInfo();
    delete wxLog::SetActiveTarget(new AppWxLog);
    wxLog::EnableLogging(true);
    wxLog::SetLogLevel(wxLOG_Debug);
    cleanLogFolder(logFolder());
}

namespace {

[[noreturn]] void onTerminate() {
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            logging::error(String("Unhandled thread exception:") + fromNativePath(e.what()));
        } catch (...) {  // the terminate handler names whatever ended the program
            logging::error(String("Unhandled thread exception:"));
        }
    }
    logging::flush();
    std::abort();
}

}  // namespace

void installUnhandledExceptionLogging() { std::set_terminate(&onTerminate); }
