#include "logdata/files/TemporaryFileNamer.h"

#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace yev {

namespace {

std::mutex& namerMutex() {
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
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = (tmp && *tmp) ? tmp : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    folder += "/calvix-logs-" + std::to_string(::getuid());
    const vorn::String name = vorn::DecodeString(folder, 65001);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw vorn::Exception(vorn::tr("Failed to create temporary folder %0").arg(name));
    // Someone else may have made the name first: only a real folder of ours
    // that nobody else may enter is used.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0)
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
        namer = currentNamer();
    }
    return namer ? namer(prefix) : defaultNamer(prefix);
}

}  // namespace yev
