#include "app/base/core/TemporaryFiles.h"

#include "ecu/session/base/Corvane5.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/FsPath.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/platform/CurrentProcess.h"
#include "framework/platform/Folders.h"

#include <filesystem>
#include <system_error>

using vorn::String;

namespace {

// Fixed for the build; only the process id tells two instances apart.
constexpr const char* kTempFolderGuid = "7C3E9A52-1D4B-4F86-B0E2-5A9D3C61F84E";

// The folder's path, made or not; empty without a system temporary folder.
String folderPath() {
    if (vorn::platform::tempFolder().empty()) return String();
    return vorn::joinPath(vorn::tempPath(), tempFolderName());
}

}  // namespace

String tempFolderName(uint32_t processId) {
    return String("QVTMP-") + String(kTempFolderGuid) + String::Format("-%u", static_cast<unsigned>(processId));
}

String tempFolderName() { return tempFolderName(vorn::platform::currentProcessId()); }

String temporaryFolder() {
    const String folder = folderPath();
    if (!folder.empty()) vorn::createDirectories(folder);
    return folder;
}

String temporaryFileName(const String& prefix) {
    const String folder = temporaryFolder();
    if (folder.empty()) throw vorn::Exception(vorn::tr("Failed to generate temporary file name"));
    // Made again: something may have removed it since.
    vorn::createDirectories(folder);
    return vorn::GenerateTemporaryFileNameSubDir(prefix, tempFolderName());
}

void removeTemporaryFolder() {
    try {
        // Found, not made: a run that needed no temporary file leaves
        // nothing in the trash.
        const String folder = folderPath();
        if (folder.empty() || !vorn::directoryExists(folder)) return;
        if (vorn::recycleFile(folder)) return;
        // The shell deletes for good, without asking, what its recycle bin
        // cannot hold; here that is a trash on another file system.
        std::error_code ignored;
        std::filesystem::remove_all(vorn::toFsPath(folder), ignored);
    } catch (...) {  // destructor: called as the main frame goes, with no one left to tell
    }
}

void setStoreTemporaryFolder() { Corvane5::setGlobalTempFolder(temporaryFolder()); }
