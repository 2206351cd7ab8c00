#pragma once
// Where the local help documents each help id: one page per group of ids
// (the longest registered key group whose prefix the id starts with, else
// the id up to its last "/", else "general"), with the id itself as the
// anchor of its entry. The writer of the help folder and the tests of the
// help agree through these.

#include <string>

namespace vorn::help_pages {

std::string groupOfId(const std::string& id);
// The group as a file name: letters, digits, "-" and "_" kept, "/" as ".",
// anything else as "_".
std::string fileNameOfGroup(const std::string& group);
// "ids/" + the file name of the id's group + ".html", relative to the help
// folder.
std::string pageOfId(const std::string& id);

}  // namespace vorn::help_pages
