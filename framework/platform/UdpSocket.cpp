#include "framework/platform/UdpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorn::platform {

namespace {

sockaddr_in udpAddress(uint32_t address, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(port);
    return a;
}

}  // namespace

uint32_t resolveIpv4(const std::string& host, int* gaiError) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    addrinfo* result = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &result);
    if (gaiError) *gaiError = rc;
    if (rc != 0) return 0;
    uint32_t address = 0;
    for (addrinfo* p = result; p; p = p->ai_next)
        if (p->ai_family == AF_INET && p->ai_addrlen >= sizeof(sockaddr_in)) {
            address = ntohl(reinterpret_cast<const sockaddr_in*>(p->ai_addr)->sin_addr.s_addr);
            break;
        }
    ::freeaddrinfo(result);
    return address;
}

UdpSocket::~UdpSocket() { close(); }

int UdpSocket::open() {
    close();
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    return m_fd < 0 ? errno : 0;
}

int UdpSocket::bind(uint32_t address, uint16_t port) {
    if (m_fd < 0) return EBADF;
    const sockaddr_in a = udpAddress(address, port);
    return ::bind(m_fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 ? 0 : errno;
}

void UdpSocket::close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

uint16_t UdpSocket::localPort() const {
    if (m_fd < 0) return 0;
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) return 0;
    return ntohs(a.sin_port);
}

int UdpSocket::waitReadable(int timeoutMs, bool& readable) {
    readable = false;
    if (m_fd < 0) return EBADF;
    pollfd p{m_fd, POLLIN | POLLPRI, 0};
    const int rc = ::poll(&p, 1, timeoutMs);
    if (rc < 0) return errno;
    readable = rc > 0 && (p.revents & (POLLIN | POLLPRI)) != 0;
    return 0;
}

int UdpSocket::receiveFrom(void* buffer, std::size_t capacity, std::size_t& received, uint32_t& address,
                           uint16_t& port) {
    received = 0;
    if (m_fd < 0) return EBADF;
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = ::recvfrom(m_fd, buffer, capacity, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) return errno;
    received = static_cast<std::size_t>(n);
    address = ntohl(from.sin_addr.s_addr);
    port = ntohs(from.sin_port);
    return 0;
}

int UdpSocket::sendTo(const void* data, std::size_t length, uint32_t address, uint16_t port) {
    if (m_fd < 0) return EBADF;
    const sockaddr_in to = udpAddress(address, port);
    const ssize_t n = ::sendto(m_fd, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return n < 0 ? errno : 0;
}

std::string socketErrorText(int err) { return std::strerror(err); }

}  // namespace vorn::platform
