#pragma once
// Action schemes: named sets of shortcut assignments, one file each
// ("<name>.vas", the layout of the shortcut file) in the folder
// "action_schemes" beside "actions.xml". A scheme's name is its file name
// without the extension; the file's own "name" attribute names the file an
// import installs. Names that could lead outside the folder are refused.
// GUI thread only.

#include "framework/core/ListModel.h"
#include "framework/core/String.h"

namespace vorn {

class ShortcutCommands;

struct ActionScheme {
    String name;
    // Empty for the built-in "Custom" and "Default".
    String path;
};

// One column without header: the name; sorted without regard to case.
struct ActionSchemeTraits : FieldTraits<ActionSchemeTraits, ActionScheme> {
    ActionSchemeTraits();
    String getDisplayText(const ActionScheme& scheme, int) const { return scheme.name; }
};
using ActionSchemeList = DequeModel<ActionScheme, ActionSchemeTraits>;

// Appends a row per "*.vas" file of the scheme folder, in the order the
// folder lists them.
void listSchemes(ActionSchemeList& list);
// The file of a scheme of that name; empty, with the reason in problem, for a
// name that cannot name a file inside the scheme folder.
String schemeFilePath(const String& name, String& problem);
// The file an import of source installs: the scheme folder and the source's
// "name" attribute. Empty when source does not exist. Throws the archive's
// exception for a file that is not well-formed, and vorn::Exception with the
// reason for a name that cannot name a scheme file.
String schemeImportDestination(ShortcutCommands& commands, const String& source);

}  // namespace vorn
