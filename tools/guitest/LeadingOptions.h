#pragma once
// The command line of a program that runs another: its own options first
// ("--name value" or "--flag"), then an optional "--", then the program to
// run and that program's arguments, untouched.

#include <map>
#include <set>
#include <string>

namespace guitest {

struct LeadingOptions {
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
    // argv index of the program to run; 0 when the line is not understood
    // (an unknown option, an option without its value, or no program).
    int program = 0;
};

inline LeadingOptions parseLeadingOptions(int argc, char** argv, const std::set<std::string>& valued,
                                          const std::set<std::string>& flags) {
    LeadingOptions options;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string arg = argv[first];
        if (arg == "--") {
            ++first;
            break;
        }
        if (valued.count(arg) && first + 1 < argc) {
            options.values[arg] = argv[++first];
        } else if (flags.count(arg)) {
            options.flags.insert(arg);
        } else if (arg.rfind("--", 0) == 0) {
            return options;
        } else {
            break;
        }
    }
    if (first < argc) options.program = first;
    return options;
}

}  // namespace guitest
