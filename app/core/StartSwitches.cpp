/*
 * Reads the arguments in two passes, both skipping the program at index 0. The first looks only
 * for the help switch, so that it counts even behind the pack switch, where the second pass
 * returns early.
 */
#include "app/core/StartSwitches.h"

using vorn::String;

StartSwitches parseStartSwitches(const std::vector<String>& arguments) {
    StartSwitches switches;
    for (std::size_t i = 1; i < arguments.size(); ++i)
        if (arguments[i].StartsWith("--helpgen")) switches.helpGen = true;

    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const String argument = arguments[i].Lower();
        if (argument.StartsWith("--pack-ecudef")) {
            switches.packEcuDefinition = true;
            // Both operands must exist: with the switch at index 1, at least four arguments.
            if (i + 2 < arguments.size()) {
                switches.packArguments = true;
                switches.packSource = arguments[i + 1];
                switches.packDestination = arguments[i + 2];
            }
            return switches;  // the start ends here: later switches are not read
        }
        if (argument.empty()) continue;
        if (argument[0] != '-' && argument[0] != '/') {
            switches.files.push_back(arguments[i]);
            continue;
        }
        const String name = argument.Mid(1);
        // A second slash marks a path: "/home/a.cal" is a file, "/Embedding" goes on to the switch
        // names. The file keeps its original case.
        if (argument[0] == '/' && name.find('/') != String::npos) {
            switches.files.push_back(arguments[i]);
            continue;
        }
        if (name == "layout-test")
            switches.layoutTest = true;
        else if (name == "embedding")
            switches.embedding = true;
        else if (name == "automated")
            switches.automated = true;
        else if (name == "unregister")
            switches.unregister = true;
        else if (name == "regserver")
            switches.regserver = true;
        else if (name == "automationsocket" && i + 1 < arguments.size())
            switches.automationSocket = arguments[++i];
    }
    return switches;
}
