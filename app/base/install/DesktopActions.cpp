/*
 * Opens definition files in an external editor and shows files in the file manager, through child
 * processes. vynEditCommand finds the editor command once, from the settings or the desktop's
 * default application, and openInVynEditor fills in the path and spawns it. Detached threads wait
 * for the launched children, so the caller is not held up. commandOutput, by contrast, waits for
 * its child and returns the text it printed.
 */
#include "app/base/install/DesktopActions.h"

#include "framework/core/FsPath.h"
#include "framework/core/Settings.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Variant.h"
#include "framework/platform/DesktopLaunch.h"
#include "framework/platform/Process.h"
#include "framework/services/shell/ShellOperations.h"

#include <filesystem>
#include <mutex>
#include <thread>

namespace qvcore {

namespace {

// Keeps the first line without its trailing blanks: "editor.desktop \r\n" becomes
// "editor.desktop". Leading blanks stay.
std::string trimmedLine(std::string text) {
    const std::size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos) text.resize(end);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Reaps the child so that no zombie stays behind.
void reapLater(int pid) {
    // A detached std::thread: no owner outlives the call to join a vorn::Thread.
    std::thread([pid] {
        vorn::platform::ProcessEnd end;
        vorn::platform::waitProcess(pid, end);
    }).detach();
}

}  // namespace

// Returns an empty string for every failure, so callers cannot tell a failed command from one that
// printed nothing.
std::string commandOutput(const std::vector<std::string>& command) {
    int readEnd = -1, writeEnd = -1;
    if (!vorn::platform::createPipe(readEnd, writeEnd)) return std::string();
    vorn::platform::SpawnOptions options;
    options.arguments = command;
    options.output = writeEnd;
    const int pid = vorn::platform::spawnProcess(options);
    // The parent's copy has to be closed before reading: while any write end is open, the pipe
    // never reports its end.
    vorn::platform::closeHandle(writeEnd);
    std::string output;
    if (pid > 0) {
        char buffer[4096];
        for (;;) {
            bool ready = false;
            // The limit applies to each wait, not to the whole run, so a child that keeps writing
            // is read until it stops.
            if (!vorn::platform::waitReadable(&readEnd, &ready, 1, 10000) || !ready) break;
            const int64_t n = vorn::platform::readAvailable(readEnd, buffer, sizeof buffer);
            if (n <= 0) break;
            output.append(buffer, static_cast<std::size_t>(n));
        }
    }
    // Closed before waiting for the child, so that one still writing gets an error instead of
    // blocking on a full pipe.
    vorn::platform::closeHandle(readEnd);
    if (pid <= 0) return std::string();
    vorn::platform::ProcessEnd end;
    // Output of a child that was killed or returned a non-zero code is discarded, even if it looks
    // complete.
    if (!vorn::platform::waitProcess(pid, end) || end.signalled || end.code != 0) return std::string();
    return output;
}

// A setting whose first argument is non-empty wins and query is not called. Otherwise the default
// application's name is used, and an empty result means that there is no editor.
std::vector<std::string> vynEditCommandFrom(vorn::ISettings* settings, const DefaultApplicationQuery& query) {
    if (settings) {
        const vorn::Variant value = settings->value(vorn::String(kVynEditCommandSetting));
        std::vector<std::string> command;
        for (const vorn::Variant& argument : value.toArray()) command.push_back(vorn::toUtf8(argument.toString()));
        if (!command.empty() && !command.front().empty()) return command;
    }
    if (!query) return {};
    std::string desktop = trimmedLine(query(kVynMimeType));
    // "editor.desktop" has 14 characters and is cut to the 6 of "editor". The name ".desktop"
    // alone is not longer than the suffix and stays whole.
    if (desktop.size() > 8 && desktop.compare(desktop.size() - 8, 8, ".desktop") == 0) desktop.resize(desktop.size() - 8);
    // gtk-launch expects the name of an application, so a value containing a slash is refused.
    if (desktop.empty() || desktop.find('/') != std::string::npos) return {};
    return {"gtk-launch", desktop, "%1"};
}

// Resolved at the first call and then kept, so a later change of the setting has no effect until
// the program restarts. call_once also makes simultaneous first calls wait for the same result.
const std::vector<std::string>& vynEditCommand() {
    static std::once_flag once;
    static std::vector<std::string> command;
    std::call_once(once, [] {
        command = vynEditCommandFrom(vorn::appSettings(), [](const std::string& mimeType) {
            return commandOutput(vorn::platform::defaultApplicationQueryCommand(mimeType));
        });
    });
    return command;
}

// The first call may run the query command and wait for it.
bool hasVynEditor() { return !vynEditCommand().empty(); }

// Replaces only arguments that are exactly "%1"; "--file=%1" stays as it is and the path is
// appended instead. The path is one argument of its own, so blanks in it need no quoting. An empty
// command stays empty.
std::vector<std::string> editCommandFor(const std::vector<std::string>& command, const std::string& path) {
    std::vector<std::string> out = command;
    bool placed = false;
    for (std::string& argument : out) {
        if (argument == "%1") {
            argument = path;
            placed = true;
        }
    }
    if (!placed && !out.empty()) out.push_back(path);
    return out;
}

bool openInVynEditor(const vorn::String& path) {
    const std::vector<std::string>& command = vynEditCommand();
    if (command.empty()) return false;
    vorn::platform::SpawnOptions options;
    options.arguments = editCommandFor(command, vorn::toNativePath(path));
    options.newSession = true;
    const int pid = vorn::platform::spawnProcess(options);
    if (pid <= 0) return false;
    reapLater(pid);
    // Means that the process was started, not that the editor managed to open the file.
    return true;
}

void showInFileManager(const vorn::String& path) {
    std::error_code error;
    // Resolved before the thread starts, so that a later change of the working directory cannot
    // redirect a relative path.
    const std::string absolute = std::filesystem::absolute(vorn::toFsPath(path), error).string();
    // A detached std::thread: nothing waits for the file manager, so no owner could join a vorn::Thread.
    std::thread([absolute, path] {
        vorn::platform::SpawnOptions options;
        options.arguments = vorn::platform::fileManagerShowItemsCommand(absolute);
        const int pid = vorn::platform::spawnProcess(options);
        vorn::platform::ProcessEnd end;
        const bool shown = pid > 0 && vorn::platform::waitProcess(pid, end) && !end.signalled && end.code == 0;
        // The fallback covers a command that could not start, was killed or returned a non-zero
        // code.
        if (!shown) vorn::showInExplorer(path);
    }).detach();
}

}  // namespace qvcore
