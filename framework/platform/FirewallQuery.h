#pragma once
// The Windows Firewall manager (INetFwMgr: the current profile's
// FirewallEnabled and IsPortAllowed) as the program asks it. Results are
// HRESULT values (negative: failure). This system has no Windows firewall:
// the Linux answer reads no privileged state and changes nothing (see
// docs/platform.md).

#include <cstdint>
#include <string>

namespace vorn::platform {

// NET_FW_IP_VERSION_V4 and the IP protocol number of UDP.
inline constexpr int kFirewallIpV4 = 0;
inline constexpr int kFirewallProtocolUdp = 17;

// Whether the firewall of the current profile is on.
int32_t firewallEnabled(bool* enabled);
// Whether the program at imagePath may receive on the port: allowed and
// restricted as IsPortAllowed reports them.
int32_t firewallPortAllowed(const std::string& imagePath, int ipVersion, int port, int protocol, bool* allowed,
                            bool* restricted);

}  // namespace vorn::platform
