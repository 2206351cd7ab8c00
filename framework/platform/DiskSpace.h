#pragma once
// Free and total space of the file system a folder lies on (statvfs), in
// the three numbers GetDiskFreeSpaceExW reports. A failure answers false and
// leaves the Windows code nearest to errno as the thread's last error
// (ErrorText.h).

#include <cstdint>
#include <string>

namespace vorn::platform {

struct DiskSpaceNumbers {
    uint64_t freeToCaller = 0;  // what this user may still write
    uint64_t total = 0;
    uint64_t totalFree = 0;     // including the blocks kept for root
};

bool diskSpace(const std::string& folder, DiskSpaceNumbers& out);

}  // namespace vorn::platform
