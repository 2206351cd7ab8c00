#include "framework/core/AppFolders.h"

#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/NativePath.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/platform/Folders.h"

#include <boost/filesystem.hpp>

#include <mutex>

namespace vorn {

namespace bfs = boost::filesystem;

using nativepath::fromNative;
using nativepath::fromPath;
using nativepath::withoutTrailingSeparators;

namespace {

// Process-wide folders, written once at start.
struct Folders {
    std::mutex mutex;
    String application;
    String roamingOverride;
    String documentsOverride;
};

Folders& folders() {
    static Folders instance;
    return instance;
}

}  // namespace

int GetCSIDL(int kind) {
    static const int csidl[] = {38, 26, 28, 35, 5, 46, 36};
    if (kind < 0 || kind > 6) throw Exception(tr("GetCSIDL(): Invalid path constant %1").arg(kind));
    return csidl[kind];
}

String specialFolder(int kind) {
    std::string folder;
    switch (kind) {
    case 7: folder = platform::downloadsFolder(); break;
    case 8: folder = platform::installDataFolder(); break;
    case 9: folder = platform::cacheHome(); break;
    default:
        GetCSIDL(kind);
        switch (kind) {
        case 0: folder = platform::installDataFolder(); break;
        case 1: folder = platform::configHome(); break;
        case 2:
        case 3: folder = platform::dataHome(); break;
        case 4:
        case 5: folder = platform::documentsFolder(); break;
        default: break;  // no system folder of that kind here
        }
    }
    return fromNative(folder);
}

void setAppFolderOverride(int kind, const String& folder) {
    std::lock_guard<std::mutex> lock(folders().mutex);
    if (kind == 1) folders().roamingOverride = folder;
    if (kind == 4) folders().documentsOverride = folder;
}

String appFolder(int kind, bool create) {
    String folder = specialFolder(kind);
    String override;
    {
        std::lock_guard<std::mutex> lock(folders().mutex);
        if (kind == 1) override = folders().roamingOverride;
        if (kind == 4) override = folders().documentsOverride;
    }
    if (!override.empty()) {
        createDirectories(override);
        folder = override;
    }
    if (folder.empty()) folder = applicationFolder();
    folder = joinPath(joinPath(folder, String(kMakerFolderName)), String(kProductFolderName));
    if (create) createDirectories(folder);
    return folder;
}

String appDataFolder() { return appFolder(1, true); }
String commonAppDataFolder() { return appFolder(3, true); }
String appDocumentsFolder(bool create) { return appFolder(4, create); }
String appDataPath(const String& name) { return joinPath(appFolder(1, true), name); }

String appDataSubfolder(const String& name) {
    const String path = appDataPath(name);
    createDirectories(path);
    return path;
}

String commonAppDataPath(const String& name, bool create) {
    const String path = joinPath(appFolder(3, true), name);
    if (create) createDirectories(path);
    return path;
}

String appFolderPath(const String& name, bool create) {
    const String path = joinPath(appFolder(4, create), name);
    if (create) createDirectories(path);
    return path;
}

String downloadsFolder() { return specialFolder(7); }
String programFilesX86Folder() { return specialFolder(8); }

String applicationFolder() {
    std::lock_guard<std::mutex> lock(folders().mutex);
    return folders().application;
}

void initAppFolder() {
    const String exe = moduleFileName();
    String folder;
    if (!exe.empty()) {
        folder = directoryOf(exe);
    } else {
        boost::system::error_code ec;
        folder = fromPath(bfs::current_path(ec));
    }
    setApplicationFolder(folder);
}

void setApplicationFolder(const String& folder) {
    std::lock_guard<std::mutex> lock(folders().mutex);
    folders().application = folder;
}

String moduleFileName() { return fromNative(platform::executablePath()); }

String pathRelativeToSpecialFolder(int kind, const String& path) {
    const String special = withoutTrailingSeparators(specialFolder(kind));
    if (special.empty() || !toLower(path).StartsWith(toLower(special))) return path;
    // Keep the special folder's own name: cut behind the separator after its parent.
    const int cut = special.Find(L'/', true);
    return cut == wxNOT_FOUND ? path : path.mid(cut + 1);
}

String documentsRelativePath(const String& path) {
    return pathRelativeToSpecialFolder(5, pathRelativeToSpecialFolder(4, path));
}

}  // namespace vorn
