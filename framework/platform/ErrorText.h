#pragma once
// Windows error numbers remain the error vocabulary of the program's stored
// messages and exceptions. This layer maps errno values onto the nearest
// Windows code, keeps a thread's last error like GetLastError does, and holds
// the message table that stands in for the system's FormatMessage texts.

#include <cstdint>
#include <string>

namespace vorn::platform {

// The Windows code nearest to an errno value (ENOENT gives 2, EACCES 5, ...).
// Unknown values give 31 (ERROR_GEN_FAILURE).
uint32_t winErrorFromErrno(int err);

// The calling thread's last error, as GetLastError/SetLastError.
uint32_t lastError();
void setLastError(uint32_t code);
// Sets the thread's last error from errno and returns it.
uint32_t setLastErrorFromErrno();

// The system's message for a Windows error code, or an empty string when the
// table has none. Texts end without a line break.
std::wstring systemErrorMessage(uint32_t code);

}  // namespace vorn::platform
