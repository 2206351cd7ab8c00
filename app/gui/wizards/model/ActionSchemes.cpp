/*
 * Lists the scheme files and works out where a scheme's file belongs. Listing takes names from the
 * file names, whereas an import uses the name stored inside the file; both lookups build their
 * path in schemeFilePath, after its name check.
 */
#include "app/gui/wizards/model/ActionSchemes.h"

#include "app/gui/wizards/model/ActionGroupModel.h"
#include "framework/core/Exception.h"
#include "framework/core/FolderScan.h"
#include "framework/core/Paths.h"

namespace vorn {

ActionSchemeTraits::ActionSchemeTraits() {
    auto& column = addColumn(String());
    column.displayTextFunction = [](const ActionScheme& scheme) { return scheme.name; };
    column.roleTexts[6] = column.displayTextFunction;
    column.toolTipFunction = [](const ActionScheme& scheme) { return scheme.name; };
}

void listSchemes(ActionSchemeList& list) {
    StringList files;
    scanFolder(files, ActionGroupModel::schemesFolder(), String(L"*.vas"));
    for (const String& path : files) list.insert(list.count(), ActionScheme{fileStem(path), path});
}

String schemeFilePath(const String& name, String& problem) {
    problem = schemeNameProblem(name);
    if (!problem.empty()) return String();
    return joinPath(ActionGroupModel::schemesFolder(), name + String(L".vas"));
}

// Loads into a temporary model that is never applied, so the commands keep their shortcuts. An
// empty result means only that the source is absent; a refused name throws instead.
String schemeImportDestination(ShortcutCommands& commands, const String& source) {
    ActionGroupModel imported(commands);
    if (!imported.loadFrom(source)) return String();
    String problem;
    const String destination = schemeFilePath(imported.schemeName, problem);
    if (destination.empty()) throw Exception(problem);
    return destination;
}

}  // namespace vorn
