#pragma once
// Child processes: started from an argument vector with posix_spawn (never
// through a shell), their standard streams on pipes, watched through a
// descriptor that becomes readable when they end, reaped with waitpid.
// Failures set the thread's last error (ErrorText.h) and answer -1 or false.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn::platform {

inline constexpr int kNoProcess = -1;

// A pipe whose ends are not inherited by children unless given as one of
// their standard streams.
bool createPipe(int& readEnd, int& writeEnd);
bool setNonBlocking(int fd);
// Closes fd when it holds a descriptor and leaves it -1 in every case, so
// that closing twice is harmless.
void closeHandle(int& fd);

struct SpawnOptions {
    // The program (looked up on PATH when it holds no '/') and its arguments,
    // passed to it unchanged.
    std::vector<std::string> arguments;
    std::string workingDirectory;  // empty: the parent's
    // Descriptors for the child's standard input, output and error; -1
    // leaves the parent's.
    int input = -1;
    int output = -1;
    int error = -1;
    // The child runs in a session of its own (detached).
    bool newSession = false;
};

// Starts the child: its process id, or -1 when it could not be started
// (the program missing included).
int spawnProcess(const SpawnOptions& options);

// A descriptor that polls readable once the child has ended; -1 when the
// system has none (then poll with childHasEnded).
int processExitHandle(int pid);
// Whether the child has ended, without reaping it.
bool childHasEnded(int pid);

struct ProcessEnd {
    bool signalled = false;  // ended by a signal
    int code = 0;            // the exit status, or the signal number
};
// Waits for the child to end and reaps it; false when it is not our child.
bool waitProcess(int pid, ProcessEnd& end);

// Asks the child to end (SIGTERM) or ends it (SIGKILL).
bool requestTermination(int pid);
bool killProcess(int pid);
// The same for every process of a process group (a child started in a
// session of its own leads one whose id is its pid, and what it starts
// stays in it), and whether any process of the group still runs (one that
// has ended and waits to be reaped does not).
bool requestGroupTermination(int group);
bool killProcessGroup(int group);
bool processGroupRuns(int group);

// Reads what is there: bytes read, 0 at the end of the stream, -2 when
// nothing is available now (non-blocking descriptors), -1 when the read
// failed.
int64_t readAvailable(int fd, void* buffer, std::size_t count);

// Waits until one of fds is readable or has hung up, or timeoutMs passes
// (negative: no limit). Entries of -1 are skipped. ready[i] tells which.
// False when the wait itself failed.
bool waitReadable(const int* fds, bool* ready, std::size_t count, int timeoutMs);

}  // namespace vorn::platform
