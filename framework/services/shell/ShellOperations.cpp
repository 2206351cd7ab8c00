#include "framework/services/shell/ShellOperations.h"

#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/FsPath.h"
#include "framework/core/Paths.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/platform/DesktopLaunch.h"
#include "framework/platform/DiskSpace.h"
#include "framework/platform/ErrorText.h"
#include "framework/services/system/Process.h"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

namespace vorn {

namespace fs = std::filesystem;

namespace {

fs::path native(const String& path) { return toFsPath(path).lexically_normal(); }

bool present(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

bool isFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(path, ec));
}

// Whether inner is outer or lies below it, as far as the names tell after
// links in the existing part are resolved.
bool liesWithin(const fs::path& outer, const fs::path& inner) {
    std::error_code ec;
    const fs::path a = fs::weakly_canonical(outer, ec);
    if (ec) return false;
    const fs::path b = fs::weakly_canonical(inner, ec);
    if (ec) return false;
    auto ai = a.begin();
    auto bi = b.begin();
    for (; ai != a.end(); ++ai, ++bi) {
        if (ai->empty()) continue;
        if (bi == b.end() || *ai != *bi) return false;
    }
    return true;
}

using Pairs = std::vector<std::pair<fs::path, fs::path>>;

bool plan(ShellFileOperation kind, const ShellFileList& sources, const ShellFileList& destinations, Pairs& pairs) {
    if (destinations.empty()) return false;
    std::vector<fs::path> from;
    for (const String& s : sources) from.push_back(native(s));
    if (destinations.size() > 1) {
        if (destinations.size() != sources.size()) return false;
        auto d = destinations.begin();
        for (const fs::path& s : from) pairs.emplace_back(s, native(*d++));
    } else {
        const fs::path target = native(destinations.front());
        if (kind == ShellFileOperation::Rename) {
            if (from.size() != 1) return false;
            const fs::path renamed = target.has_parent_path() ? target : from.front().parent_path() / target;
            pairs.emplace_back(from.front(), renamed);
        } else if (from.size() > 1 || isFolder(target)) {
            for (const fs::path& s : from) pairs.emplace_back(s, target / s.filename());
        } else {
            pairs.emplace_back(from.front(), target);
        }
    }
    std::set<fs::path> targets;
    for (const auto& [source, target] : pairs) {
        if (source.filename().empty() || target.filename().empty()) return false;
        if (!present(source) || present(target)) return false;
        if (!targets.insert(target).second) return false;
        if (isFolder(source) && liesWithin(source, target)) return false;
    }
    return true;
}

bool copyOne(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return false;
    const fs::file_status status = fs::symlink_status(source, ec);
    if (ec) return false;
    if (fs::is_symlink(status))
        fs::copy_symlink(source, target, ec);
    else if (fs::is_directory(status))
        fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    else
        fs::copy_file(source, target, fs::copy_options::none, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove_all(target, ignored);  // no half copy stays behind
        return false;
    }
    return true;
}

bool moveOne(const fs::path& source, const fs::path& target, bool createFolder) {
    std::error_code ec;
    if (createFolder) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) return false;
    }
    // rename would replace an existing file; plan refused those, and the
    // check is repeated here as close to the rename as it gets.
    if (present(target)) return false;
    fs::rename(source, target, ec);
    if (!ec) return true;
    if (ec.value() != EXDEV) return false;
    // Another file system: copy, then remove the source.
    if (!copyOne(source, target)) return false;
    fs::remove_all(source, ec);
    return !ec;
}

bool launch(const std::vector<std::string>& command) {
    std::vector<String> arguments;
    for (const std::string& a : command) arguments.push_back(fromNativePath(a));
    try {
        startDetachedProcess(arguments);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

bool openTarget(const String& target) { return launch(platform::desktopOpenCommand(toNativePath(target))); }

}  // namespace

bool shellFileOperation(ShellFileOperation kind, const ShellFileList& sources, const ShellFileList& destinations) {
    if (sources.empty()) return true;
    if (kind == ShellFileOperation::Delete) {
        for (const String& s : sources)
            if (!present(native(s))) return false;
        for (const String& s : sources)
            if (!recycleFile(s)) return false;
        return true;
    }
    Pairs pairs;
    if (!plan(kind, sources, destinations, pairs)) return false;
    for (const auto& [source, target] : pairs) {
        const bool ok = kind == ShellFileOperation::Copy ? copyOne(source, target)
                                                         : moveOne(source, target, kind == ShellFileOperation::Move);
        if (!ok) return false;
    }
    return true;
}

bool shellFileOperation(int kind, const ShellFileList& sources, const ShellFileList& destinations) {
    const ShellFileOperation operation =
        kind >= 1 && kind <= 3 ? static_cast<ShellFileOperation>(kind) : ShellFileOperation::Copy;
    return shellFileOperation(operation, sources, destinations);
}

bool shellCopy(const ShellFileList& sources, const ShellFileList& destinations) {
    return shellFileOperation(ShellFileOperation::Copy, sources, destinations);
}

bool shellMoveTo(const ShellFileList& sources, const String& folder) {
    if (sources.empty()) return true;
    // The destination is a folder even for a single source.
    std::error_code ec;
    fs::create_directories(native(folder), ec);
    if (ec) return false;
    return shellFileOperation(ShellFileOperation::Move, sources, ShellFileList{folder});
}

bool openInShell(const String& path) {
    const String target = absolutePath(path);
    if (!fileExists(target)) {
        platform::setLastError(2);
        return false;
    }
    return openTarget(target);
}

bool exploreInShell(const String& path) {
    const String target = absolutePath(path);
    if (!directoryExists(target)) {
        platform::setLastError(3);
        return false;
    }
    return openTarget(target);
}

bool showInExplorer(const String& path) {
    const String folder = parentPath(absolutePath(path));
    if (folder.isEmpty() || !directoryExists(folder)) {
        platform::setLastError(3);
        return false;
    }
    return openTarget(folder);
}

bool diskSpace(const String& folder, DiskSpace& out) {
    platform::DiskSpaceNumbers numbers;
    if (!platform::diskSpace(toNativePath(folder), numbers)) return false;
    out = DiskSpace{numbers.freeToCaller, numbers.total, numbers.totalFree};
    return true;
}

bool freeSpace(const String& folder, uint64_t* out) {
    DiskSpace space;
    if (!diskSpace(folder, space)) return false;
    if (out) *out = space.freeToCaller;
    return true;
}

String sizeText(uint64_t bytes) {
    const double megabytes = static_cast<double>(bytes >> 10) * std::ldexp(1.0, -10);
    if (megabytes < 1000) return String("%1 MB").arg(megabytes, 'f', 2);
    return String("%1 GB").arg(megabytes / 1000, 'f', 2);
}

String diskSpaceText(const String& folder) {
    DiskSpace space;
    if (diskSpace(folder, space))
        return String(tr("%1 of %2")).arg(sizeText(space.freeToCaller)).arg(sizeText(space.total));
    String text = winErrorText(platform::lastError());
    text.Replace(L"\n", L" ");
    text.Replace(L"\r", L" ");
    return tr("Error, ") + text;
}

}  // namespace vorn
