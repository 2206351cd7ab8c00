#pragma once
// An IPv4 UDP socket (the Winsock calls of the original): non-blocking,
// waited on with poll. Results are errno values (0 for success), so that
// callers can turn them into their own status words.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn::platform {

// The first IPv4 address of host, in host byte order, or 0. gaiError gets
// getaddrinfo's result (0 when it succeeded).
uint32_t resolveIpv4(const std::string& host, int* gaiError);

// 127.0.0.0/8.
constexpr bool isLoopbackIpv4(uint32_t address) { return (address >> 24) == 127; }

class UdpSocket {
public:
    UdpSocket() = default;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    ~UdpSocket();

    // A new non-blocking socket (closing any held one).
    int open();
    // Binds to the address (host byte order; 0: any) and port (0: the system
    // picks).
    int bind(uint32_t address, uint16_t port);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    // The bound port, 0 when unbound.
    uint16_t localPort() const;

    // Waits up to timeoutMs (0: not at all) for a datagram; readable tells
    // whether one waits.
    int waitReadable(int timeoutMs, bool& readable);
    // One datagram into buffer; received is its whole length, which may be
    // more than capacity (the rest is discarded). The sender's address and
    // port in host byte order. EAGAIN when none waits.
    int receiveFrom(void* buffer, std::size_t capacity, std::size_t& received, uint32_t& address, uint16_t& port);
    int sendTo(const void* data, std::size_t length, uint32_t address, uint16_t port);

private:
    int m_fd = -1;
};

// strerror's text for an errno value.
std::string socketErrorText(int err);

}  // namespace vorn::platform
