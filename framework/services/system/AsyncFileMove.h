#pragma once
// Moving or copying one file on a worker thread while a listener shows
// progress and may cancel. Across file systems the move copies in chunks,
// reporting each; a cancelled move leaves the target untouched.

#include "framework/core/String.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace vorn {

// The receiver of a move's progress and completion. Every call comes on the
// move's worker thread; implementations hand over to the GUI thread
// themselves.
class IAsyncFileOperation {
public:
    // Answers of the progress calls.
    enum : uint32_t { Continue = 0, Cancel = 1 };

    virtual ~IAsyncFileOperation() = default;
    // After each copied chunk. Handles are the descriptors of the two files,
    // -1 where the platform does not expose them.
    virtual uint32_t onChunkFinished(uint64_t totalBytes, uint64_t bytesTransferred, uint64_t streamSize,
                                     uint64_t streamBytesTransferred, uint32_t streamNumber, int sourceHandle,
                                     int targetHandle) = 0;
    // When the copy of a data stream starts.
    virtual uint32_t onStreamSwitch(uint64_t totalBytes, uint64_t bytesTransferred, uint64_t streamSize,
                                    uint64_t streamBytesTransferred, uint32_t streamNumber, int sourceHandle,
                                    int targetHandle) = 0;
    virtual void onFinished(bool succeeded) {}
    // error: 0, or the Windows error code of the failure (1235 when cancelled).
    virtual void finished(bool succeeded, uint32_t error) { onFinished(succeeded); }
};

// Reports progress as a fraction and cancels on request.
class SimpleAsyncFileOperation : public IAsyncFileOperation {
public:
    uint32_t onChunkFinished(uint64_t totalBytes, uint64_t bytesTransferred, uint64_t streamSize,
                             uint64_t streamBytesTransferred, uint32_t streamNumber, int sourceHandle,
                             int targetHandle) override;
    uint32_t onStreamSwitch(uint64_t totalBytes, uint64_t bytesTransferred, uint64_t streamSize,
                            uint64_t streamBytesTransferred, uint32_t streamNumber, int sourceHandle,
                            int targetHandle) override;
    virtual void onProgress(double fraction) = 0;
    // Any thread.
    void cancel() { m_cancel.store(true); }
    bool isCancelled() const { return m_cancel.load(); }

private:
    std::atomic<bool> m_cancel{false};
};

class AsyncFileMove {
public:
    enum : uint32_t {
        ReplaceExisting = 0x1,
        CopyAllowed = 0x2,
        WriteThrough = 0x8,
        DefaultFlags = ReplaceExisting | CopyAllowed | WriteThrough,
    };

    // The listener is not owned and must outlive the move.
    AsyncFileMove(const String& source, const String& target, IAsyncFileOperation* listener);
    AsyncFileMove(const AsyncFileMove&) = delete;
    AsyncFileMove& operator=(const AsyncFileMove&) = delete;
    // Waits for a running move (stop).
    ~AsyncFileMove();

    // Starts the worker; false when one was started already or the thread
    // cannot be created.
    bool start();
    // Waits for the worker to end and releases it; nothing when none runs.
    // On the worker itself (from finished) it throws std::system_error.
    void stop();

    bool isDone() const { return m_done.load(); }
    bool succeeded() const { return m_succeeded.load(); }
    uint32_t flags() const { return m_flags; }
    void setFlags(uint32_t flags) { m_flags = flags; }

    // The worker body.
    struct Run {
        AsyncFileMove* move;
        bool operator()() const;
    };

private:
    std::unique_ptr<std::thread> m_thread;
    String m_source;
    String m_target;
    uint32_t m_flags = DefaultFlags;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_succeeded{false};
    IAsyncFileOperation* m_listener;
};

}  // namespace vorn
