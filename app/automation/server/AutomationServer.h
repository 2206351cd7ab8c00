#pragma once
// The automation server on this user's private socket. It serves only when
// the socket's folder is the user's own (mode 0700, no link) and no other
// instance answers there; the socket is made 0600, and each connection's
// peer must be the same user, else it is closed and a warning logged. No
// TCP, no remote activation.
//
// A thread accepts connections and one thread per connection reads its JSON
// lines; each request runs through the executor (the application's GUI
// thread) and is answered on its line. A malformed or oversized line gets
// DISP_E_EXCEPTION with a reason and the connection goes on. Objects handed
// out are held per connection and released when it closes.

#include "framework/core/String.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace vorn::automation {

class AutomationServer {
public:
    struct Options {
        // Where the socket goes; its folder is made private and checked.
        std::string socketPath;
        // Runs one request and returns when it has run (the GUI thread in
        // the application; the calling thread when empty).
        std::function<void(const std::function<void()>&)> executor;
        // The peer's user id of a connection (SO_PEERCRED when empty); false
        // when unknown, which refuses the peer.
        std::function<bool(int fd, uint32_t& uid)> peerUid;
        // The user the folder and peers must belong to (the effective user
        // when unset).
        int64_t ownerUid = -1;
    };

    explicit AutomationServer(Options options);
    ~AutomationServer();
    AutomationServer(const AutomationServer&) = delete;
    AutomationServer& operator=(const AutomationServer&) = delete;

    // Binds and serves; false (with the reason logged and in error()) when
    // the folder is unsafe, another instance serves or the bind fails.
    bool start();
    // Closes the listener and every connection, releasing their objects.
    void stop();

    bool serving() const { return m_listener >= 0; }
    // Set once stop has begun: an executor that waits gives up then.
    bool stopping() const { return m_stopping.load(); }
    const String& error() const { return m_error; }
    const std::string& socketPath() const { return m_options.socketPath; }
    // Connections accepted and still open.
    int connectionCount() const { return m_open.load(); }
    // Waits until at most count connections are open, or the limit passes;
    // whether they are.
    bool waitForConnectionsAtMost(int count, std::chrono::milliseconds limit);
    // Peers refused for their user id so far.
    int refusedPeers() const { return m_refused.load(); }

    // Answers one request line with the objects of the given table (the
    // connection's handles); used by the connection threads.
    class Connection;

private:
    void acceptLoop();
    void serve(std::shared_ptr<Connection> connection);
    void execute(const std::function<void()>& call);

    Options m_options;
    String m_error;
    int m_listener = -1;
    std::thread m_acceptThread;
    std::mutex m_mutex;
    std::condition_variable m_connectionEnded;  // signalled under m_mutex
    std::mutex m_directLock;  // the calling-thread executor runs one request at a time
    std::list<std::shared_ptr<Connection>> m_connections;
    std::list<std::thread> m_threads;
    std::atomic<int> m_open{0};
    std::atomic<int> m_refused{0};
    std::atomic<bool> m_stopping{false};
};

}  // namespace vorn::automation
