#include "ecu/comms/ports/EthernetDiscovery.h"

#include "framework/core/Logger.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/platform/FirewallQuery.h"
#include "framework/platform/Folders.h"
#include "framework/services/com/ComError.h"
#include "framework/services/threads/Thread.h"
#include "framework/services/threads/Timer.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <mutex>

namespace vorncom {

namespace asio = boost::asio;
using asio::ip::udp;

namespace {

constexpr char kMagic[] = "VORNCOM";
constexpr std::size_t kDatagramMinimum = 30;

uint32_t littleEndian32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::string trimmedText(const std::string& text) {
    auto blank = [](char c) { return c == '\0' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t a = 0, b = text.size();
    while (a < b && blank(text[a])) ++a;
    while (b > a && blank(text[b - 1])) --b;
    return text.substr(a, b - a);
}

// The discovery lock and what it guards: the current service, the settings
// of new services and the listeners connected to the thread's reports.
struct Registry {
    std::mutex mutex;
    std::weak_ptr<VEthernetBroadcastListenerSvc> service;
    std::vector<VEthernetBroadcastListener*> listeners;
    uint16_t port = kDiscoveryPort;
    std::function<VEthernetFirewallStatus()> firewallQuery;
    const vorn::TickSource* ticks = nullptr;
    uint32_t firewallIntervalMs = 10000;
    uint32_t firewallErrorIntervalMs = 30000;
};

Registry& registry() {
    static Registry* r = new Registry;  // outlives every static destructor
    return *r;
}

// Runs f on every listener still connected, on the GUI thread.
template <class F>
void toListeners(F f) {
    std::vector<vorn::GuardedPtr<VEthernetBroadcastListener>> targets;
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        for (VEthernetBroadcastListener* l : registry().listeners) targets.emplace_back(l);
    }
    for (auto& t : targets)
        if (VEthernetBroadcastListener* l = t.get()) f(*l);
}

}  // namespace

// ---- records ----

bool VEthernetBroadcast::operator==(const VEthernetBroadcast& o) const {
    return name == o.name && version == o.version && serialNumber == o.serialNumber &&
           announcedAddress == o.announcedAddress && address == o.address && port == o.port;
}

vorn::String VEthernetBroadcast::description() const {
    return vorn::String("%0 %1, #%2 on %3")
        .arg(trimmedText(name))
        .arg(trimmedText(version))
        .arg(uint64_t(serialNumber))
        .arg(address);
}

std::optional<VEthernetBroadcast> parseDiscoveryDatagram(const uint8_t* data, std::size_t size,
                                                         const std::string& senderAddress, uint16_t senderPort,
                                                         uint32_t receivedAt) {
    if (!data || size < kDatagramMinimum || std::memcmp(data, kMagic, 7) != 0) return std::nullopt;
    VEthernetBroadcast b;
    b.name.assign(reinterpret_cast<const char*>(data + 7), 8);
    b.version.assign(reinterpret_cast<const char*>(data + 15), 5);
    b.flags = data[20];
    b.serialNumber = littleEndian32(data + 21);
    b.announcedAddress = littleEndian32(data + 25);
    b.address = senderAddress;
    b.port = senderPort;
    b.receivedAt = receivedAt;
    return b;
}

bool discoveryEntryExpired(uint32_t receivedAt, uint32_t now) {
    const uint32_t d = now - receivedAt;
    if (d <= kDiscoveryExpiryMs) return false;
    if (now < receivedAt) return d <= 0xFF000000u;
    return true;
}

VEthernetFirewallStatus queryFirewallStatus() {
    VEthernetFirewallStatus status;
    try {
        bool enabled = false;
        vorn::checkHResult(vorn::platform::firewallEnabled(&enabled));
        status.firewallEnabled = enabled;
        bool allowed = false, restricted = false;
        vorn::checkHResult(vorn::platform::firewallPortAllowed(vorn::platform::executablePath(),
                                                              vorn::platform::kFirewallIpV4, kDiscoveryPort,
                                                              vorn::platform::kFirewallProtocolUdp, &allowed,
                                                              &restricted));
        status.portAllowed = allowed;
        status.portRestricted = restricted;
    } catch (const vorn::ComException& e) {
        vorn::logging::error(vorn::String("VEthernetFirewallStatus query error: ") + e.message());
        status.error = e.message();
    }
    return status;
}

// ---- the thread ----

class VEthernetBroadcastListenerThread : public vorn::Thread {
public:
    VEthernetBroadcastListenerThread(uint16_t port, std::function<VEthernetFirewallStatus()> query,
                                     const vorn::TickSource& ticks, uint32_t intervalMs, uint32_t errorIntervalMs)
        : m_socket(m_io), m_timer(m_io), m_query(std::move(query)), m_ticks(ticks), m_intervalMs(intervalMs),
          m_errorIntervalMs(errorIntervalMs) {
        boost::system::error_code ec;
        m_socket.open(udp::v4(), ec);
        if (!ec) m_socket.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec) m_socket.bind(udp::endpoint(asio::ip::address_v4::any(), port), ec);
        if (ec)
            m_bindError = vorn::String("Vorncom ethernet listener bind error: ") +
                          vorn::String::FromUTF8(ec.message().c_str());
        else
            m_boundPort = m_socket.local_endpoint(ec).port();
    }
    ~VEthernetBroadcastListenerThread() override { stopAndJoin(); }

    uint16_t boundPort() const { return m_boundPort; }

protected:
    void run() override {
        try {
            if (!m_bindError.isEmpty()) emitError(m_bindError);
            checkFirewall();
            // After a bind failure every receive would fail at once: the
            // thread stops receiving and only checks the firewall.
            if (m_bindError.isEmpty()) receive();
            startTimer();
            m_io.run();
        } catch (const std::exception& e) {
            fail(vorn::String("Vorncom ethernet listener thread exception: ") + vorn::String::FromUTF8(e.what()));
        } catch (...) {  // thread boundary: reported through fail
            fail(vorn::String("Vorncom ethernet listener thread exception"));
        }
    }
    void stopRequest() override { m_io.stop(); }

private:
    void fail(const vorn::String& text) {
        vorn::logging::error(vorn::String("VEthernet run error: ") + text);
        emitError(text);
    }
    static void emitError(const vorn::String& text) {
        // Emitted here, on the discovery thread, under the discovery lock so
        // that no listener goes away meanwhile.
        std::lock_guard<std::mutex> lock(registry().mutex);
        for (VEthernetBroadcastListener* l : registry().listeners) l->listenerError(text);
    }

    void receive() {
        m_socket.async_receive_from(asio::buffer(m_buffer), m_sender,
                                    [this](const boost::system::error_code& ec, std::size_t n) { onReceive(ec, n); });
    }
    void onReceive(const boost::system::error_code& ec, std::size_t n) {
        if (ec) {
            if (ec == asio::error::operation_aborted) return;
            emitError(vorn::String("Vorncom Broadcast RX Error: ") + vorn::String::FromUTF8(ec.message().c_str()));
        } else if (auto b = parseDiscoveryDatagram(m_buffer.data(), n, m_sender.address().to_string(),
                                                   m_sender.port(), m_ticks.milliseconds())) {
            vorn::postDelegate(
                [](VEthernetBroadcast record) {
                    toListeners([&](VEthernetBroadcastListener& l) { l.handleBroadcast(record); });
                },
                *b);
        }
        if (m_socket.is_open()) receive();
    }

    void startTimer() {
        m_timer.expires_after(std::chrono::milliseconds(m_last.error.isEmpty() ? m_intervalMs : m_errorIntervalMs));
        m_timer.async_wait([this](const boost::system::error_code& ec) {
            if (ec) return;
            checkFirewall();
            startTimer();
        });
    }
    void checkFirewall() {
        const VEthernetFirewallStatus status = m_query ? m_query() : queryFirewallStatus();
        if (status == m_last) return;
        m_last = status;
        vorn::postDelegate(
            [](VEthernetFirewallStatus s) {
                toListeners([&](VEthernetBroadcastListener& l) { l.firewallStatusChanged(s); });
            },
            status);
    }

    asio::io_context m_io;
    udp::socket m_socket;
    udp::endpoint m_sender;
    std::array<uint8_t, 256> m_buffer{};
    asio::steady_timer m_timer;
    std::function<VEthernetFirewallStatus()> m_query;
    const vorn::TickSource& m_ticks;
    uint32_t m_intervalMs;
    uint32_t m_errorIntervalMs;
    VEthernetFirewallStatus m_last;
    vorn::String m_bindError;
    uint16_t m_boundPort = 0;
};

// ---- the service ----

VEthernetBroadcastListenerSvc::VEthernetBroadcastListenerSvc() {
    Registry& r = registry();
    m_thread = std::make_unique<VEthernetBroadcastListenerThread>(
        r.port, r.firewallQuery, r.ticks ? *r.ticks : vorn::TickSource::system(), r.firewallIntervalMs,
        r.firewallErrorIntervalMs);
}

VEthernetBroadcastListenerSvc::~VEthernetBroadcastListenerSvc() {
    m_thread->stopAndJoin();
}

std::shared_ptr<VEthernetBroadcastListenerSvc> VEthernetBroadcastListenerSvc::instance() {
    std::lock_guard<std::mutex> lock(registry().mutex);
    if (auto living = registry().service.lock()) return living;
    std::shared_ptr<VEthernetBroadcastListenerSvc> made(new VEthernetBroadcastListenerSvc);
    made->m_thread->start();
    registry().service = made;
    return made;
}

uint16_t VEthernetBroadcastListenerSvc::boundPort() const {
    return m_thread->boundPort();
}

void VEthernetBroadcastListenerSvc::setPort(uint16_t port) {
    std::lock_guard<std::mutex> lock(registry().mutex);
    registry().port = port;
}

void VEthernetBroadcastListenerSvc::setFirewallQuery(std::function<VEthernetFirewallStatus()> query) {
    std::lock_guard<std::mutex> lock(registry().mutex);
    registry().firewallQuery = std::move(query);
}

void VEthernetBroadcastListenerSvc::setTickSource(const vorn::TickSource* ticks) {
    std::lock_guard<std::mutex> lock(registry().mutex);
    registry().ticks = ticks;
}

void VEthernetBroadcastListenerSvc::setFirewallIntervals(uint32_t normalMs, uint32_t afterErrorMs) {
    std::lock_guard<std::mutex> lock(registry().mutex);
    registry().firewallIntervalMs = normalMs;
    registry().firewallErrorIntervalMs = afterErrorMs;
}

// ---- a listener ----

VEthernetBroadcastListener::VEthernetBroadcastListener() : m_service(VEthernetBroadcastListenerSvc::instance()) {
    std::lock_guard<std::mutex> lock(registry().mutex);
    m_ticks = registry().ticks ? registry().ticks : &vorn::TickSource::system();
    auto& list = registry().listeners;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    list.push_back(this);
}

VEthernetBroadcastListener::~VEthernetBroadcastListener() {
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        auto& list = registry().listeners;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    m_service.reset();
}

void VEthernetBroadcastListener::handleBroadcast(const VEthernetBroadcast& b) {
    vorn::GuardedPtr<VEthernetBroadcastListener> self(this);
    const uint32_t now = m_ticks->milliseconds();
    std::vector<VEthernetBroadcast> expired;
    for (auto it = m_ecus.begin(); it != m_ecus.end();) {
        if (discoveryEntryExpired(it->receivedAt, now)) {
            expired.push_back(*it);
            it = m_ecus.erase(it);
        } else {
            ++it;
        }
    }
    for (const VEthernetBroadcast& e : expired) {
        ecuExpired(e);
        if (!self) return;
    }
    auto same = std::find(m_ecus.begin(), m_ecus.end(), b);
    if (same != m_ecus.end()) {
        same->receivedAt = b.receivedAt;
    } else {
        m_ecus.push_back(b);
        ecuAdded(b);
        if (!self) return;
    }
    broadcastReceived(b);
    if (!self) return;
    if (b.serialNumber != 0) {
        VEthernetBroadcast& kept = m_bySerial[b.serialNumber];
        const bool changed = kept != b;
        if (changed) kept = b;
        kept.receivedAt = b.receivedAt;
        if (changed) ecuChanged(b);
    }
}

}  // namespace vorncom
