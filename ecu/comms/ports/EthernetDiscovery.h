#pragma once
// Discovery of Ethernet ECUs: they announce themselves with UDP datagrams to
// port 37372. One process-wide thread receives them (and checks now and
// then whether the firewall lets them in) and posts each valid one to the
// GUI thread, where every listener keeps the list of ECUs currently heard
// and reports ECUs that appear, fall silent or change what they announce.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {
class TickSource;
}

namespace vorncom {

inline constexpr uint16_t kDiscoveryPort = 37372;
// Entries not refreshed for longer than this expire.
inline constexpr uint32_t kDiscoveryExpiryMs = 15000;

struct VEthernetBroadcast {
    std::string name;     // 8 bytes, padding kept
    std::string version;  // 5 bytes, padding kept
    uint8_t flags = 0;
    uint32_t serialNumber = 0;
    uint32_t announcedAddress = 0;
    std::string address;  // the sender, dotted decimal
    uint16_t port = 0;
    uint32_t receivedAt = 0;

    // flags and receivedAt do not count.
    bool operator==(const VEthernetBroadcast& other) const;
    bool operator!=(const VEthernetBroadcast& other) const { return !(*this == other); }
    // "%0 %1, #%2 on %3" with name and version trimmed.
    vorn::String description() const;
};

// The record of a datagram: at least 30 bytes starting with "VORNCOM";
// none for anything else.
std::optional<VEthernetBroadcast> parseDiscoveryDatagram(const uint8_t* data, std::size_t size,
                                                         const std::string& senderAddress, uint16_t senderPort,
                                                         uint32_t receivedAt);

struct VEthernetFirewallStatus {
    bool firewallEnabled = false;
    bool portAllowed = false;
    bool portRestricted = false;
    vorn::String error;

    bool operator==(const VEthernetFirewallStatus& other) const = default;
};

// Whether the firewall lets this program receive UDP on the discovery
// port; a failed query carries its text in error.
VEthernetFirewallStatus queryFirewallStatus();

// Age rule of the list: expired when (now - receivedAt) mod 2^32 exceeds
// 15 s, except that a time stamp slightly ahead of now (the difference
// above 0xFF000000) does not expire.
bool discoveryEntryExpired(uint32_t receivedAt, uint32_t now);

class VEthernetBroadcastListenerThread;

// The process-wide discovery service: owns the thread while anybody holds
// it.
class VEthernetBroadcastListenerSvc {
public:
    ~VEthernetBroadcastListenerSvc();
    static std::shared_ptr<VEthernetBroadcastListenerSvc> instance();

    // Settings of services made from now on, for tests: the UDP port (0:
    // any free one), the firewall query and the clock (null: the system's).
    static void setPort(uint16_t port);
    static void setFirewallQuery(std::function<VEthernetFirewallStatus()> query);
    static void setTickSource(const vorn::TickSource* ticks);
    static void setFirewallIntervals(uint32_t normalMs, uint32_t afterErrorMs);

    // The port the service's socket is bound to (0 after a bind failure).
    uint16_t boundPort() const;
    VEthernetBroadcastListenerThread& thread() { return *m_thread; }

private:
    VEthernetBroadcastListenerSvc();
    std::unique_ptr<VEthernetBroadcastListenerThread> m_thread;
};

class VEthernetBroadcastListener : public vorn::GuardedObject {
public:
    VEthernetBroadcastListener();
    ~VEthernetBroadcastListener() override;

    vorn::Signal<const VEthernetBroadcast&> broadcastReceived;
    vorn::Signal<const VEthernetBroadcast&> ecuAdded;
    vorn::Signal<const VEthernetBroadcast&> ecuExpired;
    vorn::Signal<const VEthernetBroadcast&> ecuChanged;
    vorn::Signal<const VEthernetFirewallStatus&> firewallStatusChanged;
    // Emitted on the discovery thread.
    vorn::Signal<const vorn::String&> listenerError;

    const std::vector<VEthernetBroadcast>& ecus() const { return m_ecus; }
    const std::map<uint32_t, VEthernetBroadcast>& bySerial() const { return m_bySerial; }
    // GUI thread: the handling of one announcement (the thread's posts end
    // here); now is the tick of the listener's clock.
    void handleBroadcast(const VEthernetBroadcast& broadcast);

private:
    std::shared_ptr<VEthernetBroadcastListenerSvc> m_service;
    std::vector<VEthernetBroadcast> m_ecus;
    std::map<uint32_t, VEthernetBroadcast> m_bySerial;
    const vorn::TickSource* m_ticks;
};

}  // namespace vorncom
