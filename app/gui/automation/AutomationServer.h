#pragma once
// The automation server on this user's private socket. It serves only when
// the socket's folder is the user's own (mode 0700, no link) and no other
// instance answers there; the socket is made 0600, and each connection's
// peer must be the same user, else it is closed and a warning logged. No
// TCP, no remote activation.
//
// One thread watches the listener and every connection (an idle connection
// costs no thread); a small pool of workers reads each request line, converts
// its arguments and hands the call to the executor (the application's GUI
// thread), so a large request never stalls the window. Each connection has
// one request at a time and is not read meanwhile. A malformed or oversized
// line gets DISP_E_EXCEPTION with a reason and the connection goes on.
// Objects handed out are held per connection and released when it closes.
// Connections beyond the per-user limit are answered with a refusal and
// closed; when the process has no descriptor left the listener rests and
// tries again later (logged once), serving again as soon as one is free.
// The request bytes held for all connections together (lines being
// received, and whole lines until their call is answered) stay within a
// cap: a read past it drops the largest request still being received,
// whose client is told and whose connection goes on; while the cap is all
// taken by calls being answered, no connection is read. A connection's next
// request waits until its last answer has been sent, so the server holds
// one unsent answer a connection at most; a client that sent more and does
// not read is closed first when the cap is reached. A client that goes while
// its call runs is noticed at once (its connection is watched for the
// hang-up only), though its objects go when the call has returned. A run that is ending
// takes no new client: its socket goes, and what is still asked of it is
// refused, saying so.

#include "app/base/automation/AutomationClient.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"
#include "framework/services/com/AutomationValue.h"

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
#include <utility>
#include <vector>

namespace vorn::automation {

// A request's JSON argument as the server makes it a member's value:
// numbers, texts and truth values as they are; a list an array, a list of
// lists of one length a table; {"$handle": N} the object objectOf gives for
// N; a typed 64-bit integer its number; any other JSON object an options
// object. False, with the reason, for a handle objectOf does not know or a
// typed integer that is none.
bool readArgument(const Variant& json, const std::function<com::IDispatch*(int64_t)>& objectOf,
                  com::AutomationValue& out, String& why);

// The request bytes the server holds for all connections together.
inline constexpr std::size_t kMaxBufferedRequestBytes = 64u << 20;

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
        // Connections open at once; more are refused.
        int maxConnections = kMaxConnectionsPerUser;
        // Threads that read requests and wait for their calls at the start
        // (more are added, up to 16, while all of them wait).
        int workers = 4;
        // Request bytes held for all connections together; never less
        // than one read's worth.
        std::size_t maxBufferedRequestBytes = kMaxBufferedRequestBytes;
        // Called on the watcher's thread when the last client still there
        // has gone while a call of one still runs (one waiting on a dialog,
        // say), so that its objects are not let go until that call returns.
        std::function<void()> clientsGoneDuringCall;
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

    // The program is ending its run: the socket goes at once, so that the
    // next client finds no server (and starts another) rather than this
    // one; every call from now on, but a release, is refused with
    // CO_E_SERVER_STOPPING and the reason. Callable from any thread.
    void endServing();
    bool ending() const { return m_ending->load(); }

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
    // Connections refused for the limit so far.
    int refusedForLimit() const { return m_refusedForLimit.load(); }
    // Request bytes held now for all connections, the most held at once so
    // far, and the requests dropped because the cap was reached.
    std::size_t bufferedRequestBytes() const { return m_inputBytes.load() + m_lineBytes.load(); }
    std::size_t peakBufferedRequestBytes() const { return m_peakBuffered.load(); }
    int refusedForMemory() const { return m_refusedForMemory.load(); }
    // Answers written but not yet taken by their clients, now (as the
    // watcher last counted them) and the most at once so far: a connection
    // holds one at most, its next request waiting until it has gone.
    std::size_t unsentAnswerBytes() const { return m_unsentAnswerBytes.load(); }
    std::size_t peakUnsentAnswerBytes() const { return m_peakUnsentAnswerBytes.load(); }
    // Waits until count connections have a request waiting behind an
    // answer their clients have not read, or the limit passes; whether they
    // have.
    bool waitForUnreadAnswers(int count, std::chrono::milliseconds limit);
    // Connections closed so far because their clients did not read their
    // answers while the requests of all connections held the cap.
    int closedForUnreadAnswers() const { return m_closedUnread.load(); }
    // Waits until count requests were dropped for the cap, or the limit
    // passes; whether they were.
    bool waitForMemoryRefusals(int count, std::chrono::milliseconds limit);
    // Times the listener rested because no descriptor was left, and a wait
    // until it has rested count times or the limit passes.
    int descriptorRests() const { return m_rests.load(); }
    bool waitForDescriptorRests(int count, std::chrono::milliseconds limit);
    // The server's threads: the watcher and the workers.
    int threadCount() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_workers.empty() && !m_loopThread.joinable() ? 0 : 1 + int(m_workers.size());
    }

    // A client's connection: its socket, what was read and is to be sent,
    // and the objects it holds by handle.
    class Connection;

private:
    struct Job {
        std::shared_ptr<Connection> connection;
        std::string line;   // a request; empty for a closed connection
    };

    void loop();
    void work();
    // 1 when a connection was taken (or refused), 0 when none waited, -1
    // when no descriptor was left.
    int acceptOne();
    void takeLines(const std::shared_ptr<Connection>& connection);
    // Sends what the socket takes of the connection's answers; once all is
    // out, the next request is taken.
    void flush(const std::shared_ptr<Connection>& connection);
    // Keeps the total of the connections' unread input up to date.
    void account(Connection& connection);
    // Room left under the cap; drops the largest requests still being
    // received while none is left and one is there to drop.
    std::size_t makeRoom();
    bool anyEvictable() const;
    void refuseForMemory(Connection& connection);
    // Closes a connection whose client does not read its answer, its
    // input given back.
    void dropUnread(Connection& connection);
    void notePeak();
    void finish(const std::shared_ptr<Connection>& connection);
    void submit(Job job);
    void post(const std::shared_ptr<Connection>& connection, std::string text);
    void wake();
    std::string answerLine(Connection& connection, const std::string& line);
    void execute(const std::function<void()>& call);

    Options m_options;
    String m_error;
    int m_listener = -1;
    int m_wakeRead = -1, m_wakeWrite = -1;
    std::thread m_loopThread;
    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_connectionEnded;  // signalled under m_mutex, also at each rest
    std::condition_variable m_jobReady;         // signalled under m_mutex
    std::list<Job> m_jobs;                      // at most one per connection
    int m_idleWorkers = 0;                      // under m_mutex
    // Answers the workers made, for the watcher to send.
    std::list<std::pair<std::shared_ptr<Connection>, std::string>> m_answers;
    std::mutex m_directLock;  // the calling-thread executor runs one request at a time
    // Used by the watcher only.
    std::list<std::shared_ptr<Connection>> m_connections;
    std::atomic<int> m_open{0};
    std::atomic<int> m_refused{0};
    std::atomic<int> m_refusedForLimit{0};
    std::atomic<int> m_rests{0};
    // The connections' input (the watcher's, read by the accessors) and the
    // lines with the workers; the cap is on their sum.
    std::atomic<std::size_t> m_inputBytes{0};
    std::atomic<std::size_t> m_lineBytes{0};
    std::atomic<std::size_t> m_peakBuffered{0};
    std::atomic<int> m_refusedForMemory{0};
    std::atomic<std::size_t> m_unsentAnswerBytes{0};
    std::atomic<std::size_t> m_peakUnsentAnswerBytes{0};
    std::atomic<int> m_unreadAnswers{0};
    std::atomic<int> m_closedUnread{0};
    std::atomic<bool> m_stopping{false};
    // Shared with the calls in flight, which an executor that gave up at a
    // stop may still run later.
    std::shared_ptr<std::atomic<bool>> m_ending = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace vorn::automation
