/*
 * Keeps a browser's favourites as shortcut files and mirrors them in a list model. Loading a
 * folder fills the model and sets the place where later additions are written, so it has to come
 * before any add.
 */
#include "app/base/layouts/FavouriteLinks.h"

#include "framework/core/AppFolders.h"
#include "framework/core/Files.h"
#include "framework/core/FolderScan.h"
#include "framework/core/Paths.h"
#include "framework/services/system/Uuid.h"

#include <algorithm>
#include <vector>

namespace vorn::layouts {

ShellLinkTraits::ShellLinkTraits() {
    Column& column = addColumn(String());
    column.displayTextFunction = &ShellLinkTraits::textOf;
    column.toolTipFunction = &ShellLinkTraits::textOf;
}

String ShellLinkTraits::textOf(const ShellLink& link) {
    return link.description.empty() ? link.target.path() : link.description;
}

void FavouriteLinks::load(const String& folder) {
    clear();
    m_folder = folder;
    if (!directoryExists(folder)) createDirectories(folder);
    StringList files;
    scanFolder(files, folder, String("*.lnk"));
    // Files are named by UUID, so after a reload the favourites stand in file name order, not in
    // the order they were added.
    std::vector<String> ordered(files.begin(), files.end());
    std::sort(ordered.begin(), ordered.end());
    for (const String& file : ordered) {
        ShellLink link;
        if (link.load(file)) insert(count(), link);
    }
}

bool FavouriteLinks::add(const ShellPath& folder, const String& name) {
    ShellLink link;
    link.target = folder;
    link.description = name;
    return addLink(link);
}

bool FavouriteLinks::addLink(ShellLink link) {
    Uuid id;
    if (!id.create()) return false;
    const String file = joinPath(m_folder, id.toString() + String(".lnk"));
    // The file is written before the model changes, so a failed save never leaves an entry that
    // would vanish at the next load.
    if (!link.save(file)) return false;
    insert(count(), link);
    return true;
}

String favouritesFolder(const String& browser) {
    const String folder = joinPath(joinPath(appFolder(1, true), String("favourites")), browser);
    createDirectories(folder);
    return folder;
}

}  // namespace vorn::layouts
