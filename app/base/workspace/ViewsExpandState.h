#pragma once
// The expansion and selection of the views catalogue's tree, kept per ECU
// definition in a small XML file of the user's data folder:
// "views_state/<definition name>[.<version>].xml", element "views" >
// "expand_state" > nested "item" elements with the attributes "name",
// "selected" (present when selected) and "expanded" (written only as false,
// for a selected row that is collapsed).
//
// Window-free: the panel turns its tree into these records and back.

#include "framework/core/String.h"

#include <vector>

namespace vorn {

struct ExpandStateRow {
    String name;
    bool selected = false;
    bool expanded = true;
    std::vector<ExpandStateRow> children;
};
using ExpandStateRows = std::vector<ExpandStateRow>;

// The file name of a definition's state: the name, "." and the version when
// there is one, ".xml". Path separators in either become "_", so that a
// definition's name cannot place the file outside the state folder.
String expandStateFileName(const String& definitionName, const String& version);
// The file in "views_state" of the user data folder (created when missing);
// empty for an empty definition name.
String expandStatePath(const String& definitionName, const String& version);

// Writes the rows (replacing the file as a whole); false when it cannot be
// written.
bool writeExpandState(const String& path, const ExpandStateRows& rows);
// False, with rows empty, when the file is missing or not a state file.
bool readExpandState(const String& path, ExpandStateRows& rows);

}  // namespace vorn
