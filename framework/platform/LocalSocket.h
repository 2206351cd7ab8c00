#pragma once
// Named pipes ("\\.\pipe\NAME") as Unix-domain stream sockets: the name
// becomes a socket file in $XDG_RUNTIME_DIR (or /tmp when it is not set).
// Descriptors are close-on-exec. Failures set the thread's last error
// (ErrorText.h) to the nearest Windows code and answer -1 or false; a name
// already in use is ERROR_PIPE_BUSY (231).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn::platform {

inline constexpr uint32_t kErrorPipeBusy = 231;

// The socket file of a pipe name: the part after "\\.\pipe\" (or the whole
// name), in the runtime folder. UTF-8.
std::string localSocketPath(const std::string& pipeName);

// Binds and listens at path; -1 when the path is taken (231) or on failure.
int listenLocalSocket(const std::string& path);
// Waits for the next client of a listening socket.
int acceptLocalSocket(int listener);
// The same; on failure *outOfDescriptors tells whether no descriptor was
// left (EMFILE, ENFILE), as against a client that gave up meanwhile.
int acceptLocalSocket(int listener, bool* outOfDescriptors);
int connectLocalSocket(const std::string& path);
// Ends one direction of a connected socket.
bool shutdownReading(int fd);
bool shutdownWriting(int fd);
// Removes the socket file.
void removeLocalSocket(const std::string& path);

// ---- private sockets: only the user that made them reaches them ----

// The per-user folder of private sockets: "$XDG_RUNTIME_DIR/NAME", or,
// without that variable, "/tmp/NAME-UID". Never the shared /tmp itself.
std::string privateSocketFolder(const std::string& name);
// The longest path a local socket's address holds (107 bytes).
std::size_t localSocketPathLimit();
// A private socket's path: FILE in privateSocketFolder(NAME); or, when that
// is longer than a socket's address holds (a deep runtime folder),
// "/tmp/NAME-UID-DIGEST/FILE", the digest that of the runtime folder's
// NAME, so that each runtime folder keeps its own socket. Servers and
// clients that ask alike find the same socket.
std::string privateSocketPath(const std::string& name, const std::string& file);
// Checks the folder with lstat: a folder, not a link, owned by ownerUid,
// mode 0700. False with the reason in why otherwise, naming the folder and,
// when it is another user's, that user's id and name.
bool checkPrivateFolder(const std::string& folder, uint32_t ownerUid, std::string& why);
// Whether nothing at all is at the path (lstat finds no entry, not even a
// dangling link).
bool pathAbsent(const std::string& path);
// Creates the folder with mode 0700 when it is missing, then checks it as
// checkPrivateFolder does (nothing is changed when it fails).
bool securePrivateFolder(const std::string& folder, uint32_t ownerUid, std::string& why);
// The login name of a user id; empty when the system knows none.
std::string userNameOf(uint32_t uid);
// listenLocalSocket with the socket file made 0600 (the umask held at 0177
// while it is bound).
int listenPrivateLocalSocket(const std::string& path);
// The user id of a connected peer (SO_PEERCRED); false when unknown.
bool localSocketPeerUid(int fd, uint32_t& uid);
// Whether a server answers at path (a connection is made and closed).
bool localSocketAnswers(const std::string& path);
// Connects to the socket at path once a server listens there, woken by the
// changes of its folder (the folder made, the socket bound, its mode set
// after the listen) rather than by a clock. Gives up after timeoutMs, or as
// soon as stopFd (when not negative; a process's exit handle, say) becomes
// readable, *stopped saying so. The connection, or -1.
int connectLocalSocketWhenListening(const std::string& path, int timeoutMs, int stopFd = -1, bool* stopped = nullptr);
// Writes all bytes to a connected socket (no SIGPIPE); false when the
// peer has gone.
bool sendAll(int fd, const void* data, std::size_t size);
// Sends what the socket takes now, without blocking or SIGPIPE: bytes sent
// (0 when its buffer is full), -1 when the peer has gone.
int64_t sendAvailable(int fd, const void* data, std::size_t size);
// One descriptor of a wait: what is asked for, and what came.
struct SocketWait {
    int fd = -1;
    bool read = false;
    bool write = false;
    // Only whether the peer has closed the connection (or it failed),
    // without reading: for a descriptor whose bytes are left unread.
    bool hangUp = false;
    bool readable = false;  // readable, hung up or failed: a read tells which
    bool writable = false;
    bool hungUp = false;
};
// Waits until one of the descriptors can do what is asked of it, or
// timeoutMs passes (negative: no limit). False when the wait itself failed.
bool waitSockets(std::vector<SocketWait>& sockets, int timeoutMs);
// Reads what arrives, blocking: bytes read, 0 at the end, -1 on failure.
int64_t receiveSome(int fd, void* buffer, std::size_t size);
// Closes a socket descriptor.
void closeLocalSocket(int fd);
// The mode bits (07777) of a file, or -1 when lstat fails.
int fileModeOf(const std::string& path);

}  // namespace vorn::platform
