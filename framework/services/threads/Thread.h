#pragma once
// The base of every worker thread. The owner starts and stops it; the body
// (run) polls isRunning and returns when it is cleared, and a subclass whose
// body waits overrides stopRequest to wake it. Results go to the GUI thread
// through message delegates or the application's call-after queue.
//
// A standard exception that escapes a body is logged ("Unhandled thread
// exception:" and its text), the log is flushed, and the process ends: bodies
// catch what they expect themselves.

#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <thread>
#include <utility>

namespace vorn {

class Thread : public GuardedObject {
public:
    Thread() = default;
    // The body's thread takes name (for debuggers) before the body runs.
    explicit Thread(String name) : m_name(std::move(name)) {}
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    // Stops and joins. Only the base stopRequest is in force here: a subclass
    // whose body waits calls stopAndJoin in its own destructor.
    ~Thread() override;

    // Starts the body on a new thread, first stopping and joining a running
    // one (or releasing one that has ended). Throws std::system_error when
    // the thread cannot be created; isRunning then stays true.
    virtual void start();
    // Clears the running flag, calls stopRequest, then joins.
    void stopAndJoin();
    // Clears the running flag and calls stopRequest without waiting: a body
    // that drains its work ends on its own, and the owner joins it later.
    void requestStop() {
        m_running.store(false);
        stopRequest();
    }
    // Waits for the thread to end and releases it; clears the running flag.
    void join();
    bool isRunning() const { return m_running.load(); }
    const String& name() const { return m_name; }

    // Names the calling thread for debuggers (cut to what the system keeps).
    static void setName(const String& name);
    // The system-clock time ms milliseconds from now, for timed waits.
    static timespec deadlineAfter(uint32_t ms);

protected:
    virtual void run() = 0;
    // Called by the owner while the body may run; must wake a waiting body.
    virtual void stopRequest() {}

private:
    void entry();

    const String m_name{};
    std::thread m_thread;
    std::atomic<bool> m_running{false};
};

}  // namespace vorn
