#pragma once
// Icons from the user's own files: the readers of custom icon files with
// their limits and messages, the copy into the custom icon folder, and the
// names the icon dialog lists and shows. Custom files are outside input:
// every reader below is bounds-checked and reports a vorn::Exception instead
// of giving a broken icon. GUI thread only.

#include "framework/core/String.h"
#include "framework/gui/controls/Icon.h"

#include <vector>

namespace vorn {

// The largest custom bitmap side, in pixels.
inline constexpr int kCustomIconMaxSide = 256;

// The icon of a custom icon file, by its extension: an SVG drawing 16 pixels
// wide at 100 %, a PNG bitmap (at most 256 pixels a side; a 32-pixel image
// counts as the 200 % image of a 16-pixel icon) or the images of an ICO file.
// A name ending ".autotheme", or autoTheme, wraps the source so that it
// follows the dark theme. The icon's own name is empty. Throws
// vorn::Exception with the full path in the text: "Could not load %0: File
// does not exist", "Could not read SVG %0", "Failed to load PNG %0", "Image is
// too large to use as an Icon: %0", "Could not load %0: File type not
// handled", and the ICO reader's messages.
gui::wx::Icon loadCustomIcon(const String& path, bool autoTheme);

// Copies the file into the custom icon folder of the size (created when
// missing) under its own file name, with ".autotheme" appended when
// autoTheme, over any file of that name. installedPath receives the
// destination also when the copy fails; the result is the copy's success.
bool installCustomIcon(const String& sourcePath, String& installedPath, int size, bool autoTheme);

// Whether a file of the custom icon folder is listed: one ending ".png",
// ".svg", ".ico" or ".autotheme" (in any case, as the file dialog offers
// them).
bool isCustomIconFileName(const String& fileName);

// The file names of the size's custom icon folder that are listed, in the
// order the folder gives; none when the folder does not exist.
std::vector<String> customIconFiles(int size);

// The name shown for an icon name: without a trailing ".autotheme", then
// without a trailing ".png", ".ico" or ".svg" (endings as written).
String trimIconName(const String& name);

// The name of the icon's source trimmed as above; empty without source.
String iconDisplayName(const gui::wx::Icon& icon);

// The themed icon base names the icon dialog may list for a size, in the
// dialog's order; the dialog shows those the program ships.
const std::vector<const char*>& themedIconBaseNames(int size);

}  // namespace vorn
