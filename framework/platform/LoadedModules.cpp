#include "framework/platform/LoadedModules.h"

#include "framework/platform/Folders.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <string>

#include <link.h>
#include <sys/auxv.h>
#include <unistd.h>

namespace vorn::platform {

namespace {

std::atomic<ModuleNotification> g_notification{nullptr};

struct Collect {
    std::vector<std::string>* paths;
    std::size_t limit;
    ElfW(Addr) vdso;  // where the kernel mapped its vDSO's ELF header; 0 when none
};

// The kernel's vDSO has no file; glibc lists it under a name of its own
// ("linux-vdso.so.1"), so it is known by where it lies.
bool isVdso(const dl_phdr_info& info, ElfW(Addr) vdso) {
    if (vdso == 0) return false;
    for (ElfW(Half) i = 0; i < info.dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info.dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) continue;
        const ElfW(Addr) start = info.dlpi_addr + segment.p_vaddr;
        if (vdso >= start && vdso < start + segment.p_memsz) return true;
    }
    return false;
}

int collect(dl_phdr_info* info, size_t, void* data) {
    auto* c = static_cast<Collect*>(data);
    if (c->paths->size() >= c->limit) return 1;
    // The executable (empty name) was listed first.
    if (!info->dlpi_name || !*info->dlpi_name || isVdso(*info, c->vdso)) return 0;
    char resolved[PATH_MAX];
    c->paths->push_back(realpath(info->dlpi_name, resolved) ? std::string(resolved) : std::string(info->dlpi_name));
    return 0;
}

}  // namespace

std::vector<std::string> loadedModulePaths(std::size_t limit) {
    std::vector<std::string> paths;
    if (limit == 0) return paths;
    char resolved[PATH_MAX];
    const std::string exe = executablePath();
    paths.push_back(realpath(exe.c_str(), resolved) ? std::string(resolved) : exe);
    Collect c{&paths, limit, static_cast<ElfW(Addr)>(getauxval(AT_SYSINFO_EHDR))};
    dl_iterate_phdr(&collect, &c);
    return paths;
}

void setModuleNotification(ModuleNotification callback) { g_notification = callback; }

namespace detail {

void notifyModule(ModuleEvent event, const std::string& path) {
    if (ModuleNotification callback = g_notification) callback(event, path);
}

}  // namespace detail

}  // namespace vorn::platform
