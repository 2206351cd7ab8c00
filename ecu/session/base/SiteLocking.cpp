#include "ecu/session/base/SiteLocking.h"

#include <atomic>

namespace vorncom {
namespace {
std::atomic<bool> g_siteLocking{false};
}  // namespace

bool siteLockingEnabled() {
    return g_siteLocking.load();
}

void setSiteLockingEnabled(bool on) {
    g_siteLocking.store(on);
}

}  // namespace vorncom
