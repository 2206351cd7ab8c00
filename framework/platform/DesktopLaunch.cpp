#include "framework/platform/DesktopLaunch.h"

#include "framework/platform/ErrorText.h"

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace vorn::platform {

std::vector<std::string> desktopOpenCommand(const std::string& target) { return {"xdg-open", target}; }

std::vector<std::string> elevatedStartCommand(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"pkexec", program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

std::string findProgramOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!name.empty() && name.find('/') == std::string::npos && path) {
        std::string folders(path);
        std::size_t start = 0;
        while (start <= folders.size()) {
            std::size_t end = folders.find(':', start);
            if (end == std::string::npos) end = folders.size();
            // An empty entry means the current folder, as for execvp.
            std::string folder = end > start ? folders.substr(start, end - start) : std::string(".");
            std::string candidate = folder + "/" + name;
            struct stat st {};
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
            start = end + 1;
        }
    }
    setLastError(2);
    return std::string();
}

}  // namespace vorn::platform
