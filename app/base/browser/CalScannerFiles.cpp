/*
 * Presents each found path in two columns, file name and folder, with tooltips that repeat the
 * cell text.
 */
#include "app/base/browser/CalScannerFiles.h"

#include "framework/core/Files.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"

#include <wx/filefn.h>

namespace {

// An existing directory is shown whole; any other path is cut to its directory part.
vorn::String folderText(const vorn::String& path) {
    return wxDirExists(path) ? path : vorn::directoryOf(path);
}

}  // namespace

CalScannerFieldTraits::CalScannerFieldTraits() {
    auto& name = addColumn(vorn::tr("Name"));
    name.displayTextFunction = [](const vorn::String& path) { return vorn::fileName(path); };
    name.toolTipFunction = name.displayTextFunction;
    auto& folder = addColumn(vorn::tr("Path"));
    folder.displayTextFunction = [](const vorn::String& path) { return folderText(path); };
    folder.toolTipFunction = folder.displayTextFunction;
    // Runs after both columns are added, so each receives the flags.
    for (auto& column : columns)
        column.flagsFunction = [](const vorn::String&) { return uint32_t(vorn::ItemSelectable | vorn::ItemEnabled); };
}

vorn::String CalScannerFieldTraits::getDisplayText(const vorn::String& path, int column) const {
    switch (column) {
    case columnName: return vorn::fileName(path);
    case columnPath: return folderText(path);
    default: return vorn::String();
    }
}

bool CalScannerFileList::appendFoundFile(const vorn::String& path) {
    insert(count(), path);
    // Tested after the insert, so true means the list was empty before.
    return count() == 1;
}
