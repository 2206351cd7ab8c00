#pragma once
// The program's private temporary folder and the temporary files made in it.
// Every process has a folder of its own in the system temporary folder,
// named after the build's fixed GUID and the process id, so that one
// instance ending never takes away files that another still uses.

#include "framework/core/String.h"

#include <cstdint>

// "QVTMP-", the build's GUID (hexadecimal groups joined by "-", no braces),
// "-" and the process id: this process's folder name, or another's.
vorn::String tempFolderName();
vorn::String tempFolderName(uint32_t processId);

// This process's folder in the system temporary folder, created with its
// parents when missing (a failed creation shows later, when a file is made
// in it). Empty when the system names no temporary folder.
vorn::String temporaryFolder();

// A new, empty file in the folder whose name begins with prefix; the file
// keeps the name reserved. Throws vorn::Exception "Failed to generate
// temporary file name" when there is no temporary folder, and
// vorn::WinApiException "GenerateTemporaryFileNameSubDir()" with the
// system's error when the file cannot be made.
vorn::String temporaryFileName(const vorn::String& prefix);

// Deletes this process's folder and everything in it as the shell deletes:
// to the trash, or for good where the trash cannot take it. Folders of other
// processes are never touched. Never throws; called on the way out.
void removeTemporaryFolder();

// Makes the folder the store's process-wide folder for temporary files;
// called before store files are opened.
void setStoreTemporaryFolder();
