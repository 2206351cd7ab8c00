#pragma once
// Named pipes ("\\.\pipe\NAME") as Unix-domain stream sockets: the name
// becomes a socket file in $XDG_RUNTIME_DIR (or /tmp when it is not set).
// Descriptors are close-on-exec. Failures set the thread's last error
// (ErrorText.h) to the nearest Windows code and answer -1 or false; a name
// already in use is ERROR_PIPE_BUSY (231).

#include <cstdint>
#include <string>

namespace vorn::platform {

inline constexpr uint32_t kErrorPipeBusy = 231;

// The socket file of a pipe name: the part after "\\.\pipe\" (or the whole
// name), in the runtime folder. UTF-8.
std::string localSocketPath(const std::string& pipeName);

// Binds and listens at path; -1 when the path is taken (231) or on failure.
int listenLocalSocket(const std::string& path);
// Waits for the next client of a listening socket.
int acceptLocalSocket(int listener);
int connectLocalSocket(const std::string& path);
// Ends one direction of a connected socket.
bool shutdownReading(int fd);
bool shutdownWriting(int fd);
// Removes the socket file.
void removeLocalSocket(const std::string& path);

}  // namespace vorn::platform
