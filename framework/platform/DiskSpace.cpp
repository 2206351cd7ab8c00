#include "framework/platform/DiskSpace.h"

#include "framework/platform/ErrorText.h"
#include "framework/platform/SystemCalls.h"

#include <sys/statvfs.h>

namespace vorn::platform {

bool diskSpace(const std::string& folder, DiskSpaceNumbers& out) {
    struct statvfs fs {};
    if (sys::statvfs(folder.c_str(), &fs) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    const uint64_t unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    out.freeToCaller = static_cast<uint64_t>(fs.f_bavail) * unit;
    out.total = static_cast<uint64_t>(fs.f_blocks) * unit;
    out.totalFree = static_cast<uint64_t>(fs.f_bfree) * unit;
    return true;
}

}  // namespace vorn::platform
