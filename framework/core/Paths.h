#pragma once
// Path text: splitting and joining paths, extensions, roots, absolute and
// normalised forms, network paths and file URLs. Paths are Strings with "/"
// separators; a "\" in text read from old files is turned into "/" by
// preferredPath. Nothing here touches the disk (absolutePath and
// fullPathName read the current folder). Files on disk are in Files.h, the
// standard and application folders in AppFolders.h, wildcard patterns and
// folder scans in FolderScan.h.

#include "framework/core/String.h"

namespace vorn {

// ---- Path parts ----
String fileName(const String& path);
String fileName(const wchar_t* path);
// From the last dot of the file name, dot included; empty for "." and "..".
String fileExtension(const String& path);
String fileExtensionNoDot(const String& path);
String lowerExtension(const String& path);
String fileStem(const String& path);
// The file name with every extension removed (a.tar.gz gives a).
String fileBaseName(const String& path);
String parentPath(const String& path);
String pathWithoutExtension(const String& path);
String rootPath(const String& path);
// Appends b to a with one separator; an absolute b replaces a.
String joinPath(const String& a, const String& b);
// Every "\" made "/".
String preferredPath(const String& path);
String absolutePath(const String& path);
String fullPathName(const String& path);
// Text a user typed or pasted: trimmed, a file URL made a path, separators preferred.
String pathFromText(const String& text);
// The path of a file URL; empty when the text is none.
String urlToPath(const String& text);

// A text from outside (a definition's name or version) made one file name
// part: trimmed, and every character but ASCII letters, digits, blanks and
// "-_+()" made "_", so that no such text can reach another folder.
String plainFileNamePart(const String& text);

// ---- Tests ----
bool isAbsolutePath(const String& path);
// The extension, without dot and lower-cased, equals ext lower-cased.
bool hasExtension(const String& path, const String& ext);
bool isNetworkPath(const String& path);
bool isNetworkServerPath(const String& path);
bool isFileUrl(const String& text);

}  // namespace vorn
