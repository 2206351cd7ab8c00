#include "framework/platform/SerialPortIo.h"

#include "framework/platform/ErrorText.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace vorn::platform {

namespace {

using Clock = std::chrono::steady_clock;

struct StandardRate {
    uint32_t baud;
    speed_t code;
};

constexpr StandardRate kStandardRates[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool standardRate(uint32_t baud, speed_t& code) {
    for (const StandardRate& rate : kStandardRates) {
        if (rate.baud == baud) {
            code = rate.code;
            return true;
        }
    }
    return false;
}

// Milliseconds left until deadline, for poll: -1 without deadline.
int remainingMs(bool limited, Clock::time_point deadline) {
    if (!limited) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    return left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(left);
}

uint32_t failWith(int err) {
    errno = err;
    return setLastErrorFromErrno();
}

tcflag_t sizeFlag(int dataBits) {
    switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

}  // namespace

std::string serialDevicePath(const std::string& name) {
    std::string path = name;
    if (path.rfind("\\\\.\\", 0) == 0) path.erase(0, 4);
    if (!path.empty() && path.find('/') == std::string::npos) path = "/dev/" + path;
    return path;
}

int serialOpen(const std::string& name, SerialOpenFailure& failure) {
    failure = SerialOpenFailure::None;
    const std::string path = serialDevicePath(name);
    if (path.empty()) {
        failure = SerialOpenFailure::NotFound;
        failWith(ENOENT);
        return kInvalidSerial;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        switch (err) {
        case ENOENT:
        case ENOTDIR:
        case ENXIO:
        case ENODEV: failure = SerialOpenFailure::NotFound; break;
        case EBUSY: failure = SerialOpenFailure::InUse; break;
        case EACCES:
        case EPERM: failure = SerialOpenFailure::AccessDenied; break;
        default: failure = SerialOpenFailure::Other; break;
        }
        failWith(err);
        return kInvalidSerial;
    }
    termios probe{};
    if (::tcgetattr(fd, &probe) != 0) {
        const int err = errno;
        ::close(fd);
        failure = SerialOpenFailure::NotSerial;
        failWith(err);
        return kInvalidSerial;
    }
    if (!serialLockExclusive(fd)) {
        const uint32_t code = lastError();
        ::close(fd);
        failure = SerialOpenFailure::InUse;
        setLastError(code);
        return kInvalidSerial;
    }
    return fd;
}

bool serialLockExclusive(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    const int err = errno;
    // File systems without flock cannot tell; the device is then shared.
    if (err == ENOLCK || err == EINVAL || err == EOPNOTSUPP) return true;
    failWith(err == EWOULDBLOCK ? EBUSY : err);
    return false;
}

void serialClose(int fd) {
    if (fd >= 0) ::close(fd);
}

SerialConfigureResult serialConfigure(int fd, const SerialLineSettings& s) {
    termios previous{};
    if (::tcgetattr(fd, &previous) != 0) {
        setLastErrorFromErrno();
        return SerialConfigureResult::Refused;
    }
    termios t = previous;
    ::cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD | sizeFlag(s.dataBits);
    t.c_iflag &= ~(INPCK | IGNPAR | PARMRK | ISTRIP | IXON | IXOFF | IXANY);
    switch (s.parity) {
    case SerialParity::None: break;
    case SerialParity::Odd: t.c_cflag |= PARENB | PARODD; break;
    case SerialParity::Even: t.c_cflag |= PARENB; break;
    case SerialParity::Mark: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case SerialParity::Space: t.c_cflag |= PARENB | CMSPAR; break;
    }
    if (s.parity != SerialParity::None && s.checkParity) t.c_iflag |= INPCK;
    // termios has no 1.5 stop bits; UARTs send 1.5 for 5-bit characters
    // when asked for two, which is the only size Windows allows it with.
    if (s.stopBits != SerialStopBits::One) t.c_cflag |= CSTOPB;
    if (s.flowControl == SerialFlowControl::Hardware) t.c_cflag |= CRTSCTS;
    if (s.flowControl == SerialFlowControl::Software) {
        t.c_iflag |= IXON | IXOFF;
        t.c_cc[VSTART] = 0x11;
        t.c_cc[VSTOP] = 0x13;
    }
    // Reads never block in the driver: poll does the waiting.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;

    speed_t code = B0;
    const bool standard = standardRate(s.baud, code);
    if (s.baud == 0 || (standard && (::cfsetispeed(&t, code) != 0 || ::cfsetospeed(&t, code) != 0))) {
        failWith(EINVAL);
        return SerialConfigureResult::Refused;
    }
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        setLastErrorFromErrno();
        return SerialConfigureResult::Refused;
    }
    if (!standard && !detail::serialSetCustomBaud(fd, s.baud)) {
        const uint32_t why = lastError();
        ::tcsetattr(fd, TCSANOW, &previous);
        setLastError(why);
        return SerialConfigureResult::Refused;
    }

    // tcsetattr succeeds when any of the change was taken: check what was.
    termios now{};
    if (::tcgetattr(fd, &now) != 0) {
        setLastErrorFromErrno();
        return SerialConfigureResult::Refused;
    }
    const tcflag_t parityWanted = t.c_cflag & (PARENB | PARODD | CMSPAR);
    if ((now.c_cflag & (PARENB | PARODD | CMSPAR)) != parityWanted) {
        ::tcsetattr(fd, TCSANOW, &previous);
        failWith(EINVAL);
        return SerialConfigureResult::ParityUnsupported;
    }
    const tcflag_t checked = CSIZE | CSTOPB | CRTSCTS;
    if ((now.c_cflag & checked) != (t.c_cflag & checked) || (standard && ::cfgetospeed(&now) != code)) {
        ::tcsetattr(fd, TCSANOW, &previous);
        failWith(EINVAL);
        return SerialConfigureResult::Refused;
    }
    return SerialConfigureResult::Ok;
}

uint32_t serialBaudRate(int fd) { return detail::serialReadBaud(fd); }

SerialIoResult serialRead(int fd, void* buffer, std::size_t count, uint32_t timeoutMs) {
    SerialIoResult result;
    auto* out = static_cast<unsigned char*>(buffer);
    const bool limited = timeoutMs != 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (result.bytes < count) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, remainingMs(limited, deadline));
        if (ready < 0) {
            if (errno == EINTR) continue;
            result.error = errno;
            break;
        }
        if (ready == 0) break;  // time ran out
        if (p.revents & POLLNVAL) {
            result.error = EBADF;
            break;
        }
        if (!(p.revents & POLLIN)) {
            // Hang-up or error without data left to read.
            result.error = EIO;
            break;
        }
        const ssize_t n = ::read(fd, out + result.bytes, count - result.bytes);
        if (n > 0) {
            result.bytes += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) {  // readable yet empty: the other side hung up
            result.error = EIO;
            break;
        }
        if (errno == EINTR || errno == EAGAIN) continue;
        result.error = errno;
        break;
    }
    if (result.error) failWith(result.error);
    return result;
}

SerialIoResult serialWrite(int fd, const void* buffer, std::size_t count, uint32_t timeoutMs) {
    SerialIoResult result;
    const auto* in = static_cast<const unsigned char*>(buffer);
    const bool limited = timeoutMs != 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (result.bytes < count) {
        const ssize_t n = ::write(fd, in + result.bytes, count - result.bytes);
        if (n > 0) {
            result.bytes += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            result.error = errno;
            break;
        }
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, remainingMs(limited, deadline));
        if (ready < 0) {
            if (errno == EINTR) continue;
            result.error = errno;
            break;
        }
        if (ready == 0) break;
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
            result.error = (p.revents & POLLNVAL) ? EBADF : EIO;
            break;
        }
    }
    if (result.error) failWith(result.error);
    return result;
}

SerialStatus serialStatus(int fd, SerialErrorCounters& counters) {
    SerialStatus status;
    pollfd p{fd, 0, 0};
    if (::poll(&p, 1, 0) < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL))) status.errors |= kSerialIoError;

    int queued = 0;
    if (::ioctl(fd, FIONREAD, &queued) == 0 && queued > 0) status.inputQueued = static_cast<uint32_t>(queued);

    serial_icounter_struct now{};
    if (::ioctl(fd, TIOCGICOUNT, &now) == 0) {
        const SerialErrorCounters seen{true,
                                       static_cast<uint32_t>(now.frame),
                                       static_cast<uint32_t>(now.overrun),
                                       static_cast<uint32_t>(now.parity),
                                       static_cast<uint32_t>(now.brk),
                                       static_cast<uint32_t>(now.buf_overrun)};
        if (counters.valid) {
            if (seen.frame != counters.frame) status.errors |= kSerialFrame;
            if (seen.overrun != counters.overrun) status.errors |= kSerialOverrun;
            if (seen.parity != counters.parity) status.errors |= kSerialParity;
            if (seen.brk != counters.brk) status.errors |= kSerialBreak;
            if (seen.bufferOverrun != counters.bufferOverrun) status.errors |= kSerialRxOver;
        }
        counters = seen;
    }
    return status;
}

void serialPurgeInput(int fd) { ::tcflush(fd, TCIFLUSH); }

void serialPurgeOutput(int fd) { ::tcflush(fd, TCOFLUSH); }

bool serialLineControl(int fd, SerialLineOp op) {
    int bits = 0;
    int rc = -1;
    switch (op) {
    case SerialLineOp::ClearBreak: rc = ::ioctl(fd, TIOCCBRK); break;
    case SerialLineOp::SetBreak: rc = ::ioctl(fd, TIOCSBRK); break;
    case SerialLineOp::ClearDtr: bits = TIOCM_DTR; rc = ::ioctl(fd, TIOCMBIC, &bits); break;
    case SerialLineOp::SetDtr: bits = TIOCM_DTR; rc = ::ioctl(fd, TIOCMBIS, &bits); break;
    case SerialLineOp::ClearRts: bits = TIOCM_RTS; rc = ::ioctl(fd, TIOCMBIC, &bits); break;
    case SerialLineOp::SetRts: bits = TIOCM_RTS; rc = ::ioctl(fd, TIOCMBIS, &bits); break;
    case SerialLineOp::ActAsXoff: rc = ::tcflow(fd, TCOOFF); break;
    case SerialLineOp::ActAsXon: rc = ::tcflow(fd, TCOON); break;
    }
    if (rc != 0) {
        setLastErrorFromErrno();
        return false;
    }
    return true;
}

bool serialModemStatus(int fd, uint32_t& status) {
    status = 0;
    int lines = 0;
    if (::ioctl(fd, TIOCMGET, &lines) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    if (lines & TIOCM_CTS) status |= 0x10;
    if (lines & TIOCM_DSR) status |= 0x20;
    if (lines & TIOCM_RNG) status |= 0x40;
    if (lines & TIOCM_CAR) status |= 0x80;
    return true;
}

}  // namespace vorn::platform
