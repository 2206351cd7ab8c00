// Rates without a Bxxx constant (10400 baud for K-line, 62500, ...) need the
// kernel's termios2, whose header cannot share a file with <termios.h>.

#include "framework/platform/SerialPortIo.h"

#include "framework/platform/ErrorText.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace vorn::platform::detail {

bool serialSetCustomBaud(int fd, uint32_t baud) {
    termios2 t{};
    if (::ioctl(fd, TCGETS2, &t) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    t.c_cflag &= ~CBAUD;
    t.c_cflag |= BOTHER;
    t.c_cflag &= ~(CBAUD << IBSHIFT);
    t.c_cflag |= BOTHER << IBSHIFT;
    t.c_ispeed = baud;
    t.c_ospeed = baud;
    if (::ioctl(fd, TCSETS2, &t) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    return true;
}

uint32_t serialReadBaud(int fd) {
    termios2 t{};
    if (::ioctl(fd, TCGETS2, &t) != 0) {
        setLastErrorFromErrno();
        return 0;
    }
    return t.c_ospeed;
}

}  // namespace vorn::platform::detail
