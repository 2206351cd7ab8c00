#pragma once
// One-way pipes with a name ("\\.\pipe\vorn-KEY-N"), one end for this
// process and one meant for a child or another program. The name is only
// the meeting point: once both ends are connected it is removed.

#include <utility>

namespace vorn {

// The two ends of one pipe; -1 where there is none. Closes what it holds.
struct PipePair {
    int read = -1;
    int write = -1;

    PipePair() = default;
    PipePair(const PipePair&) = delete;
    PipePair& operator=(const PipePair&) = delete;
    PipePair(PipePair&& other) noexcept
        : read(std::exchange(other.read, -1)), write(std::exchange(other.write, -1)) {}
    PipePair& operator=(PipePair&& other) noexcept;
    ~PipePair() { close(); }

    void close();
};

// Makes a named pipe pair. childReads: data flows towards the other end's
// reader (read = the other end, write = ours); otherwise towards us. Throws
// WinApiException "CreateNamedPipe" when no free name is found among 1024
// tries or the pipe cannot be made, "CreateFile" when its other end cannot
// be opened. Ends the pair held before are closed.
void createPipePair(PipePair& pair, bool childReads);

}  // namespace vorn
