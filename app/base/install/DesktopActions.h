#pragma once
// What the installation windows hand to the desktop: the editor of
// definition files, and the file manager showing a file in its folder.
//
// The editor is a command given as an argument vector (the user setting
// "definitions/vyn_edit_command": a list of texts in which the argument
// "%1" stands for the file), else the desktop's default application for
// definition files (xdg-mime), started through gtk-launch. Commands are
// started as argument vectors, never through a shell, so a path reaches
// the program exactly as it is.

#include "framework/core/String.h"

#include <functional>
#include <string>
#include <vector>

namespace vorn {
class ISettings;
}

namespace qvcore {

inline constexpr const wchar_t* kVynEditCommandSetting = L"definitions/vyn_edit_command";
inline constexpr const char* kVynMimeType = "application/x-vyn";

// The standard output of the query (xdg-mime), or empty.
using DefaultApplicationQuery = std::function<std::string(const std::string& mimeType)>;

// The command from the settings, else from the desktop's default; empty
// when neither names one.
std::vector<std::string> vynEditCommandFrom(vorn::ISettings* settings, const DefaultApplicationQuery& query);
// The same from the application's settings and the real query, worked out
// once per process.
const std::vector<std::string>& vynEditCommand();
bool hasVynEditor();
// The command with the argument "%1" replaced by the path (the path added
// at the end when no argument is "%1").
std::vector<std::string> editCommandFor(const std::vector<std::string>& command, const std::string& path);
// Starts the editor on the file; false when there is none or it did not
// start.
bool openInVynEditor(const vorn::String& path);

// The file selected in the desktop's file manager, else its folder opened
// (xdg-open). Runs in the background; callers need not wait.
void showInFileManager(const vorn::String& path);

// Runs the command and returns its standard output; empty when it could not
// start or did not end with status 0.
std::string commandOutput(const std::vector<std::string>& command);

}  // namespace qvcore
