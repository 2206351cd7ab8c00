/*
 * Hands out temporary files through a namer that can be replaced for the whole process, and falls
 * back to a per-user folder when none is set. The namer is shared state behind one mutex:
 * setTemporaryFileNamer() swaps it under the lock, and newTemporaryFile() takes a copy under the
 * lock.
 */
#include "logdata/files/TemporaryFileNamer.h"

#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"

#include "framework/platform/CurrentProcess.h"
#include "framework/platform/EffectiveUser.h"
#include "framework/platform/ErrorText.h"
#include "framework/platform/FileSystem.h"

#include <mutex>
#include <optional>
#include <string>

namespace yev {

namespace {

std::mutex& namerMutex() {
    // Made on first use, so it exists even when a static initialiser elsewhere asks for a file.
    static std::mutex mutex;
    return mutex;
}

TemporaryFileNamer& currentNamer() {
    static TemporaryFileNamer namer;
    return namer;
}

vorn::String defaultNamer(const vorn::String& prefix) {
    return vorn::GenerateTemporaryFileName(prefix, defaultTemporaryFolder() + L"/");
}

}  // namespace

vorn::String defaultTemporaryFolder() {
    namespace pf = vorn::platform;
    const std::optional<std::string> tmp = pf::environmentVariable("TMPDIR");
    std::string folder = (tmp && !tmp->empty()) ? *tmp : std::string("/tmp");
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const uint32_t user = pf::realUserId();
    folder += "/calvix-logs-" + std::to_string(user);
    const vorn::String name = vorn::fromNativePath(folder);
    constexpr uint32_t kAlreadyExists = 183;
    if (!pf::createFolder(folder, 0700) && pf::lastError() != kAlreadyExists)
        throw vorn::Exception(vorn::tr("Failed to create temporary folder %0").arg(name));
    // Someone else may have made the name first: only a real folder of ours
    // that nobody else may enter is used.
    pf::FileStatus status;
    // This runs for a folder found in place as well as for one just made. A mode of 0755 leaves
    // 055 under the mask and is refused; 0700 leaves 0.
    if (!pf::linkStatus(folder, status) || !status.directory || status.symbolicLink || status.owner != user ||
        (status.mode & 077) != 0)
        throw vorn::Exception(vorn::tr("Temporary folder %0 is not private").arg(name));
    return name;
}

void setTemporaryFileNamer(TemporaryFileNamer namer) {
    std::lock_guard<std::mutex> lock(namerMutex());
    currentNamer() = std::move(namer);
}

vorn::String newTemporaryFile(const vorn::String& prefix) {
    TemporaryFileNamer namer;
    {
        std::lock_guard<std::mutex> lock(namerMutex());
        // Copied so that the call below runs without the lock: a slow namer holds up no other
        // thread, and one that asks for another file does not deadlock.
        namer = currentNamer();
    }
    return namer ? namer(prefix) : defaultNamer(prefix);
}

}  // namespace yev
