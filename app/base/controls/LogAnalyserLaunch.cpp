/*
 * Opens a recorded log in another program or in the playback the application has registered. A
 * target kind is mapped to a registry key and value, the text stored there is taken as the
 * program, and that program is started with the log's path as its argument. A target that is not
 * registered yields an empty program and a false result without any message; a start that the
 * system refuses is logged and passed to the reporter. The playback opener and the reporter are
 * process-wide and are set through the two setters.
 */
#include "app/base/controls/LogAnalyserLaunch.h"

#include "framework/core/Exception.h"
#include "framework/core/Logger.h"
#include "framework/core/Translator.h"
#include "framework/services/system/Process.h"
#include "framework/services/system/Registry.h"

namespace vorn {

namespace {

// Handed out by reference so that the setter can replace it; as a local static it is constructed
// on first use, whatever the order of static initialisation elsewhere.
std::function<void(const String&)>& playbackOpener() {
    static std::function<void(const String&)> opener;
    return opener;
}

LogLaunchFailureReporter& failureReporter() {
    static LogLaunchFailureReporter reporter;
    return reporter;
}

// A string value below the local machine's hive; a key that cannot be
// opened or a value that is missing or not text counts as not found.
String machineText(const String& key, const String& value) {
    try {
        RegistryKey root(HKEY_LOCAL_MACHINE);
        if (!root.openSubKey(key, KEY_READ)) return String();
        RegistryKey opened(HKEY_LOCAL_MACHINE);
        opened.open(key, KEY_READ);
        bool ok = false;
        const RegistryValue stored = opened.queryValue(value, &ok);
        if (!ok) return String();
        return stored.toString(String(), &ok);
    } catch (const Exception&) {
        return String();
    }
}

// The 32-bit view of a key below "Software", where 32-bit installers on a
// 64-bit system write: "Software\WOW6432Node\...".
String wow32Key(const String& key) {
    const String normal = RegistryKey::normalisePath(key);
    const String head = normal.BeforeFirst(L'\\');
    // Only keys below "Software" have this second form: "Software\VORN\Marv99" becomes
    // "Software\WOW6432Node\VORN\Marv99". A bare "Software" equals its own head and gives an empty
    // result, which the caller takes as nothing more to search.
    if (head.CmpNoCase(L"Software") != 0 || normal == head) return String();
    return head + L"\\WOW6432Node\\" + normal.AfterFirst(L'\\');
}

String findRegistered(const LogAnalyserRegistration& where) {
    // An empty key is what an unknown kind maps to, so such a kind ends here before the registry
    // is read.
    if (where.key.empty()) return String();
    String program = machineText(where.key, where.value);
    // The normal key takes precedence; a value stored there as empty text leads to the second
    // lookup just as a missing one does.
    if (program.empty()) {
        const String wow = wow32Key(where.key);
        if (!wow.empty()) program = machineText(wow, where.value);
    }
    return program;
}

bool startWithLog(const String& program, const String& path) {
    if (program.empty()) return false;
    try {
        startDetachedProcess({program, path});
        return true;
    } catch (const WinApiException& e) {
        // The log gets the full sentence, while the reporter receives program and system text
        // separately and can word its own message. Exceptions of other types pass through to the
        // caller.
        const String system = winErrorText(e.code());
        logging::error(logLaunchFailureText(program, system));
        if (failureReporter()) failureReporter()(program, system);
    }
    return false;
}

}  // namespace

LogAnalyserRegistration logAnalyserRegistration(int kind) {
    switch (kind) {
    case kLogTargetWux: return {String(L"Software/WUX/WUXdata"), String(L"AppPath")};
    case kLogTargetAnalyserPro: return {String(L"Software/VORN/MoxterbalionPro"), String(L"AppPath")};
    case kLogTargetAnalyser: return {String(L"Software/VORN/Moxterbalion"), String(L"AppPath")};
    case kLogTargetLogger: return {String(L"Software/VORN/Marv99"), String(L"InstallDir")};
    default: return {};
    }
}

LogAnalyserRegistration velkLoggerRegistration() {
    return {String(L"Software/VELK/TALLIX"), String(L"InstallDir")};
}

String findLogAnalyser(int kind) { return findRegistered(logAnalyserRegistration(kind)); }

String findVelkLogger() { return findRegistered(velkLoggerRegistration()); }

// Playback is appended without a check, so the list is never empty and playback stands last.
std::vector<int> availableLogTargets() {
    std::vector<int> kinds;
    for (int kind : {kLogTargetAnalyserPro, kLogTargetAnalyser, kLogTargetLogger})
        if (!findLogAnalyser(kind).empty()) kinds.push_back(kind);
    kinds.push_back(kLogTargetPlayback);
    return kinds;
}

// True means that the opener was called or the process was started, not that the log could be read
// there.
bool openLogIn(const String& path, int kind) {
    if (kind == kLogTargetPlayback) {
        if (!playbackOpener()) return false;
        playbackOpener()(path);
        return true;
    }
    if (kind < kLogTargetWux || kind > kLogTargetLogger) return false;
    // No window of a running instance can be found here, so the log always
    // goes to a newly started program.
    return startWithLog(findLogAnalyser(kind), path);
}

bool openLogInVelkProgram(const String& path) { return startWithLog(findVelkLogger(), path); }

// An empty function removes the opener; openLogIn then returns false for playback.
void setLogPlaybackOpener(std::function<void(const String& path)> opener) { playbackOpener() = std::move(opener); }

// With an empty reporter, failures are still logged.
void setLogLaunchFailureReporter(LogLaunchFailureReporter reporter) { failureReporter() = std::move(reporter); }

String logLaunchFailureText(const String& program, const String& errorText) {
    return String(tr("The program \"%1\" could not be started:\n%2")).arg(program).arg(errorText);
}

}  // namespace vorn
