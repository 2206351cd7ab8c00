#pragma once
// The command-line switches of a start. Switches are read lower-cased and
// written with one leading "-" or "/" ("/Embedding", "-automated"); two
// dashes are no switch, except "--pack-ecudef" (any case, any text behind
// it), which takes the next two arguments and ends the start, and
// "--helpgen" (exact case, any text behind it). Other arguments (file
// names) are left to the main frame.

#include "framework/core/String.h"

#include <vector>

struct StartSwitches {
    bool helpGen = false;
    bool layoutTest = false;
    bool embedding = false;
    bool automated = false;
    bool unregister = false;
    bool regserver = false;
    // "-automationsocket PATH": the automation server's socket, in place of
    // the user's usual one (the client that starts the program names it).
    vorn::String automationSocket;
    // "--pack-ecudef": with packArguments false the two arguments were missing.
    bool packEcuDefinition = false;
    bool packArguments = false;
    vorn::String packSource;
    vorn::String packDestination;
    // The other arguments: files for the main frame to open. On this
    // platform an absolute path begins with "/", so an argument that names
    // no switch of the program is a file.
    std::vector<vorn::String> files;

    // Started by COM for automation: no window is shown.
    bool automation() const { return embedding || automated; }
};

// arguments[0] is the program.
StartSwitches parseStartSwitches(const std::vector<vorn::String>& arguments);
