#pragma once
// What the file views hand to the desktop shell: copying, moving, renaming
// and deleting files and folders, opening a file or folder with the user's
// program, showing a file's folder, and the texts the views show for sizes
// and free disk space.
//
// The operations never throw: they answer false when something was refused
// or failed. Deleting moves to the freedesktop trash, so the user can undo
// it there. There is no one to ask here, so an operation whose target
// already exists is refused instead of replacing it.

#include "framework/core/String.h"

#include <cstdint>
#include <list>

namespace vorn {

enum class ShellFileOperation : int { Copy = 0, Delete = 1, Move = 2, Rename = 3 };

using ShellFileList = std::list<String>;

// Any kind other than 1 to 3 copies. Sources go, in order, to:
// - with several destinations, the destination of the same place;
// - with one destination that is a folder, or with several sources, into
//   that folder (created when missing);
// - with one source and one destination, that new name (a rename to a
//   bare name stays in the source's folder).
// An empty source list succeeds at once. Every source must exist and no
// target may exist (nor lie inside its source); otherwise nothing is done.
bool shellFileOperation(int kind, const ShellFileList& sources, const ShellFileList& destinations);
bool shellFileOperation(ShellFileOperation kind, const ShellFileList& sources, const ShellFileList& destinations);
bool shellCopy(const ShellFileList& sources, const ShellFileList& destinations);
bool shellMoveTo(const ShellFileList& sources, const String& folder);

// Start the desktop's opener (xdg-open) on an existing path; true when it
// started. exploreInShell opens a folder; showInExplorer opens the folder
// holding the path (the opener cannot select the file in it).
bool openInShell(const String& path);
bool exploreInShell(const String& path);
bool showInExplorer(const String& path);

struct DiskSpace {
    uint64_t freeToCaller = 0;
    uint64_t total = 0;
    uint64_t totalFree = 0;
};

bool diskSpace(const String& folder, DiskSpace& out);
// The bytes the caller may still write, into out when given.
bool freeSpace(const String& folder, uint64_t* out = nullptr);

// "%1 MB" below 1000 binary megabytes, else "%1 GB" (the megabytes / 1000),
// with two decimals; the lowest 10 bits of the count are dropped first.
String sizeText(uint64_t bytes);
// "%1 of %2" (free to the caller, total), or "Error, " and the system's text.
String diskSpaceText(const String& folder);

}  // namespace vorn
