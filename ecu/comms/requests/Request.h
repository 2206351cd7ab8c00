#pragma once
// The base of every comms request. A request never talks to the port: it
// hands out operations, the engine runs them, and the finished operations
// come back to it on the GUI thread. From the replies it reports progress,
// messages, errors and data, and it completes once with one result code.

#include "ecu/comms/requests/EcuCommsSignals.h"
#include "ecu/protocol/Operation.h"
#include "ecu/session/base/EcuError.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <cstdint>

namespace vorncom {

class Request : public vorn::GuardedObject {
public:
    Request() = default;
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;
    ~Request() override;

    // GUI thread.
    virtual void cancel() = 0;
    // The engine has prepared a fresh operation; true queues it.
    virtual bool nextOperation(Operation& op) = 0;
    // A finished operation; set retry to have it queued again.
    virtual void onReply(Operation& op, bool& retry) = 0;
    virtual bool hasWork() = 0;
    // True: the requests behind this one in its list wait for the next pass.
    virtual bool blocksQueue() { return false; }
    virtual bool isComplete() { return false; }
    virtual bool wantsExclusive() { return false; }

    // Comms thread.
    virtual bool nextThreadOperation(Operation& op);
    // keep: the operation runs again; flush: the rest of its queue is dropped.
    virtual void threadNotify(Operation& op, bool& keep, bool& flush);
    virtual bool hasThreadWork() { return false; }
    virtual bool suspendsPolling() { return false; }
    virtual bool allowsPolling() { return !suspendsPolling(); }
    // Runs an operation of message type 24 in place of a port exchange.
    virtual EcuError executeCustom(Operation& op);

    // 0 ordinary, 1 the internal-log download, 2 the comms-OK poll.
    virtual int kind() = 0;

    const EcuCommsSignals& signals() const { return m_signals; }

protected:
    EcuCommsSignals m_signals;
};

namespace comms {

class VornCommsRequest;

// The engine side of the request contract: the comms engine implements it,
// logs what it is told and forwards it, tagged with the request id, to the
// mediator it serves.
class RequestEngine {
public:
    virtual ~RequestEngine() = default;

    // Removes every queued operation of the request from every queue.
    virtual void dropOperations(VornCommsRequest& request) = 0;
    virtual void requestOperation(uint64_t id, const EcuOperation& op) = 0;
    virtual void requestError(uint64_t id, EcuError error) = 0;
    virtual void requestMessage(uint64_t id, const vorn::String& text, CommsMsgLevel level) = 0;
    virtual void requestProgress(uint64_t id, double fraction) = 0;
    virtual void requestFinished(uint64_t id, EcuError error) = 0;
};

class VornCommsRequest : public Request {
public:
    // The engine outlives the request; id comes from the engine's mediator.
    VornCommsRequest(RequestEngine* engine, uint64_t id) : m_engine(engine), m_id(id) {}

    // Drops the request's queued operations and completes it as aborted.
    void cancel() override;
    // The comms thread has ended with the request still pending: nothing
    // will answer it, so it completes with the code. Requests with texts of
    // their own for an ending report them.
    virtual void connectionEnded(EcuError code);
    bool isComplete() override { return m_completed; }
    int kind() override { return 0; }

    uint64_t id() const { return m_id; }
    RequestEngine* engine() const { return m_engine; }

    // Every later report reaches the observer's signals with its id; an
    // observer attached after completion is ignored.
    void attachObserver(const EcuCommsSignals& observer);

    // Each tells the engine first, then emits the request's own signal.
    void reportOperation(const EcuOperation& op);
    void reportError(EcuError error);
    void reportMessage(const vorn::String& text, CommsMsgLevel level);
    void reportProgress(double fraction);
    // Sets the completed flag, tells the engine and emits finished; a
    // request completes once, so later calls do nothing.
    void complete(EcuError error);

private:
    RequestEngine* m_engine;
    uint64_t m_id;
    bool m_completed = false;
};

}  // namespace comms
}  // namespace vorncom
