#pragma once
// The script trust gate's question box and the program's gate: the files of
// the program's own folders and of the user's run their scripts unasked,
// any other file asks the box once, and the answer is kept in the user
// settings by the file's digest. GUI thread.

#include "app/base/scripting/ScriptTrust.h"

#include <vector>

class wxWindow;

namespace jscript {

// "This file contains scripts. Run them?" above the file's path, with the
// buttons "Run Scripts" and "Don't Run"; "Don't Run" is the default, and
// closing the box answers it too. True for "Run Scripts".
bool askToRunScripts(const vorn::String& path, wxWindow* parent = nullptr);

// The folders whose files the program trusts: its own folder, the common
// application data (the factory and installed layouts) and the user's
// application data (the working layout, the workspace) and the layouts
// folder of the user's documents, where the user's own layouts are saved.
std::vector<vorn::String> programTrustedFolders();

// Makes the gate over the settings (which outlive it) and the folders, with
// the box as its question, and puts it in force in place of any before.
void installScriptTrust(vorn::ISettings& settings, std::vector<vorn::String> trustedFolders);

}  // namespace jscript
