#include "framework/platform/FirewallQuery.h"

namespace vorn::platform {

// No firewall stands between this program and its own UDP port in the
// sense the Windows firewall does: the answer is the one Windows gives with
// its firewall off.
int32_t firewallEnabled(bool* enabled) {
    if (enabled) *enabled = false;
    return 0;
}

int32_t firewallPortAllowed(const std::string&, int, int, int, bool* allowed, bool* restricted) {
    if (allowed) *allowed = true;
    if (restricted) *restricted = false;
    return 0;
}

}  // namespace vorn::platform
