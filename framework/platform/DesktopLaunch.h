#pragma once
// The desktop's own helpers that stand in for the shell's verbs: the opener
// of files and folders (xdg-open, the "open" and "explore" verbs) and the
// starter of programs with administrator rights (pkexec, the "runas" verb).
// Each is given as an argument vector for the process layer to start, never
// as a command line for a shell, so a path or argument reaches the helper
// exactly as given.

#include <string>
#include <vector>

namespace vorn::platform {

// {"xdg-open", target}.
std::vector<std::string> desktopOpenCommand(const std::string& target);
// {"pkexec", program, arguments...}.
std::vector<std::string> elevatedStartCommand(const std::string& program, const std::vector<std::string>& arguments);

// The desktop's file manager asked over D-Bus to show the file selected in
// its folder (org.freedesktop.FileManager1.ShowItems through gdbus). The
// path goes as a file URI in which every byte but the unreserved ones and
// "/" is percent-encoded, so no character of it can end the quoted text.
std::vector<std::string> fileManagerShowItemsCommand(const std::string& absolutePath);
// "file://" and the percent-encoded path.
std::string fileUri(const std::string& absolutePath);
// The query for the desktop's default application of a MIME type.
std::vector<std::string> defaultApplicationQueryCommand(const std::string& mimeType);

// The full path of an executable file called name in a folder of PATH;
// empty when there is none (the last error is then 2).
std::string findProgramOnPath(const std::string& name);

}  // namespace vorn::platform
