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

std::string fileUri(const std::string& absolutePath) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : absolutePath) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

std::vector<std::string> fileManagerShowItemsCommand(const std::string& absolutePath) {
    return {"gdbus",
            "call",
            "--session",
            "--timeout",
            "5",
            "--dest",
            "org.freedesktop.FileManager1",
            "--object-path",
            "/org/freedesktop/FileManager1",
            "--method",
            "org.freedesktop.FileManager1.ShowItems",
            "['" + fileUri(absolutePath) + "']",
            ""};
}

std::vector<std::string> defaultApplicationQueryCommand(const std::string& mimeType) {
    return {"xdg-mime", "query", "default", mimeType};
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
