#pragma once
// Serial devices through termios. A port is the descriptor of a tty device,
// opened non-blocking; reads and writes wait with poll for at most a given
// total time, as the COM time-outs of the original design bound ReadFile and
// WriteFile (0 means no limit there too). Line errors come from the driver's
// error counters where it keeps them (real UARTs; pseudo-terminals keep
// none), and a device that went away reads as an I/O error.
//
// Every failure sets the thread's last error (ErrorText.h) to the nearest
// Windows code.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn::platform {

inline constexpr int kInvalidSerial = -1;

enum class SerialParity { None, Odd, Even, Mark, Space };
enum class SerialStopBits { One, OnePointFive, Two };
enum class SerialFlowControl { None, Hardware, Software };

struct SerialLineSettings {
    uint32_t baud = 9600;
    int dataBits = 8;  // 5 to 8
    SerialParity parity = SerialParity::None;
    // With parity: whether the receiver checks it (INPCK).
    bool checkParity = true;
    SerialStopBits stopBits = SerialStopBits::One;
    SerialFlowControl flowControl = SerialFlowControl::None;
};

enum class SerialOpenFailure { None, NotFound, InUse, AccessDenied, NotSerial, Other };

// The device for a port name: a Windows device prefix ("\\.\") is dropped
// and a bare name ("ttyUSB0") is looked for in /dev.
std::string serialDevicePath(const std::string& name);

// Opens for reading and writing without becoming the controlling terminal,
// and takes an exclusive flock so that a second opener through here is
// refused as in use. kInvalidSerial on failure, with the reason.
int serialOpen(const std::string& name, SerialOpenFailure& failure);
// Takes the exclusive lock on a descriptor opened elsewhere; false (code 32)
// when another opener holds the device.
bool serialLockExclusive(int fd);
void serialClose(int fd);

enum class SerialConfigureResult { Ok, Refused, ParityUnsupported };
// Raw mode with the given line settings; reads the settings back, so that a
// driver that silently drops parity is found out. A refusal leaves the
// device's previous settings in force.
SerialConfigureResult serialConfigure(int fd, const SerialLineSettings& settings);
// The output baud rate in force (also rates without a Bxxx constant), or 0.
uint32_t serialBaudRate(int fd);

struct SerialIoResult {
    std::size_t bytes = 0;  // transferred, also when the call then failed
    int error = 0;          // errno of the failure, 0 when the call succeeded
};
// Waits until count bytes arrived or timeoutMs passed (0: no limit); fewer
// bytes without error means the time ran out. A hang-up is EIO.
SerialIoResult serialRead(int fd, void* buffer, std::size_t count, uint32_t timeoutMs);
SerialIoResult serialWrite(int fd, const void* buffer, std::size_t count, uint32_t timeoutMs);

// The bits of the COM error word that the driver can tell us about.
inline constexpr uint32_t kSerialRxOver = 0x1;
inline constexpr uint32_t kSerialOverrun = 0x2;
inline constexpr uint32_t kSerialParity = 0x4;
inline constexpr uint32_t kSerialFrame = 0x8;
inline constexpr uint32_t kSerialBreak = 0x10;
inline constexpr uint32_t kSerialIoError = 0x400;

// The driver's error counters as last seen; errors are what they gained.
struct SerialErrorCounters {
    bool valid = false;
    uint32_t frame = 0, overrun = 0, parity = 0, brk = 0, bufferOverrun = 0;
};
struct SerialStatus {
    uint32_t errors = 0;       // kSerial* bits
    uint32_t inputQueued = 0;  // bytes waiting to be read
};
// The errors since the previous call (counters is updated) and the input
// queue; a hung-up or failed device gives kSerialIoError.
SerialStatus serialStatus(int fd, SerialErrorCounters& counters);
// Discards what was received and not yet read.
void serialPurgeInput(int fd);
// Discards what was written and not yet sent.
void serialPurgeOutput(int fd);

enum class SerialLineOp { ClearBreak, ClearDtr, ClearRts, SetBreak, SetDtr, SetRts, ActAsXoff, ActAsXon };
bool serialLineControl(int fd, SerialLineOp op);

// CTS 0x10, DSR 0x20, RING 0x40, RLSD 0x80; false when the driver has no
// modem lines.
bool serialModemStatus(int fd, uint32_t& status);

namespace detail {
// Rates without a Bxxx constant, through termios2 (BOTHER).
bool serialSetCustomBaud(int fd, uint32_t baud);
uint32_t serialReadBaud(int fd);
}  // namespace detail

}  // namespace vorn::platform
