#pragma once
// The standard folders of the system (documents, application data,
// downloads, ...) and the application's own folders below them, named after
// the maker and the product; the folder of the program itself. Queries
// answer an empty String when the system has no such folder.

#include "framework/core/String.h"

namespace vorn {

// The maker's and the product's folder names below the standard folders.
inline constexpr const char* kMakerFolderName = "Zol";
inline constexpr const char* kProductFolderName = "Calvix";

// Folder kinds: 0 program files, 1 user's roaming application data, 2 user's
// local application data, 3 common application data, 4 documents, 5 common
// documents, 6 the system folder, 7 downloads, 8 32-bit program files,
// 9 the user's cache (files that may be rebuilt at any time).
// The shell folder number of kinds 0 to 6; throws vorn::Exception
// "GetCSIDL(): Invalid path constant %1" for any other kind.
int GetCSIDL(int kind);
// Empty when the system has no such folder; kinds beyond 9 throw as GetCSIDL.
String specialFolder(int kind);
// The special folder (or its override, or the application folder when there
// is none) joined with the maker and product folder names; created when asked.
String appFolder(int kind, bool create);
String appDataFolder();
String commonAppDataFolder();
String appDocumentsFolder(bool create = true);
String appDataPath(const String& name);
String appDataSubfolder(const String& name);
String commonAppDataPath(const String& name, bool create);
String appFolderPath(const String& name, bool create);
String downloadsFolder();
String programFilesX86Folder();
// Replacement folders for kinds 1 and 4, set once at start (others ignored).
void setAppFolderOverride(int kind, const String& folder);
String applicationFolder();
void initAppFolder();
void setApplicationFolder(const String& folder);
String moduleFileName();

// A path below the standard folder of that kind, made to start with that
// folder's own name (case ignored); other paths unchanged.
String pathRelativeToSpecialFolder(int kind, const String& path);
String documentsRelativePath(const String& path);

}  // namespace vorn
