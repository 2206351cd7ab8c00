#pragma once
// Exceptions of the byte streams. Each carries a Windows error code (0 when
// there is none), so callers can tell an end of stream (38) or a write fault
// (29) from a failure of the system.

#include "framework/core/Exception.h"

#include <cstdint>

namespace vorn {

// Codes the streams use themselves; anything else is the system's last error.
namespace stream_error {
inline constexpr int32_t WriteProtected = 19;  // ERROR_WRITE_PROTECT
inline constexpr int32_t WriteFault = 29;      // ERROR_WRITE_FAULT
inline constexpr int32_t ReadFault = 30;       // ERROR_READ_FAULT
inline constexpr int32_t HandleEof = 38;       // ERROR_HANDLE_EOF
}  // namespace stream_error

class EStreamError : public Exception {
public:
    EStreamError(const String& message, int32_t code);
    EStreamError(const EStreamError& other) = default;
    EStreamError& operator=(const EStreamError& other) = default;
    ~EStreamError() override;

    int32_t code() const { return m_code; }

private:
    int32_t m_code;
};

class EReadError : public EStreamError {
public:
    EReadError(const String& message, int32_t code) : EStreamError(message, code) {}
};

class EWriteError : public EStreamError {
public:
    EWriteError(const String& message, int32_t code) : EStreamError(message, code) {}
};

}  // namespace vorn
