#pragma once
// Message delegates: the hand-off of work from any thread to the GUI thread.
// A delegate is a small heap object holding a functor and copies of its
// arguments; the process-wide server queues a toolkit event naming it, and
// the GUI thread's event loop runs it. A delegate is posted (fire and forget)
// or sent (the sender waits until it has run, for at most 30 seconds).
//
// A functor that must not act on a dead object carries a guarded pointer or a
// SignalProxy and checks it itself; the server never looks inside.

#include "framework/core/Exception.h"

#include <wx/event.h>

#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>

namespace vorn {

class MessageDelegate {
public:
    virtual ~MessageDelegate() = default;
    virtual void invoke() = 0;
    virtual MessageDelegate* clone() const = 0;
};

template <class F>
class MessageDelegate0 final : public MessageDelegate {
public:
    explicit MessageDelegate0(F f) : m_f(std::move(f)) {}
    void invoke() override { m_f(); }
    MessageDelegate* clone() const override { return new MessageDelegate0(*this); }

private:
    F m_f;
};

template <class F, class A1>
class MessageDelegate1 final : public MessageDelegate {
public:
    MessageDelegate1(F f, A1 a1) : m_f(std::move(f)), m_a1(std::move(a1)) {}
    void invoke() override { m_f(m_a1); }
    MessageDelegate* clone() const override { return new MessageDelegate1(*this); }

private:
    F m_f;
    A1 m_a1;
};

template <class F, class A1, class A2>
class MessageDelegate2 final : public MessageDelegate {
public:
    MessageDelegate2(F f, A1 a1, A2 a2) : m_f(std::move(f)), m_a1(std::move(a1)), m_a2(std::move(a2)) {}
    void invoke() override { m_f(m_a1, m_a2); }
    MessageDelegate* clone() const override { return new MessageDelegate2(*this); }

private:
    F m_f;
    A1 m_a1;
    A2 m_a2;
};

template <class F, class A1, class A2, class A3>
class MessageDelegate3 final : public MessageDelegate {
public:
    MessageDelegate3(F f, A1 a1, A2 a2, A3 a3)
        : m_f(std::move(f)), m_a1(std::move(a1)), m_a2(std::move(a2)), m_a3(std::move(a3)) {}
    void invoke() override { m_f(m_a1, m_a2, m_a3); }
    MessageDelegate* clone() const override { return new MessageDelegate3(*this); }

private:
    F m_f;
    A1 m_a1;
    A2 m_a2;
    A3 m_a3;
};

// The delegate event; it names its delegate and, for a send from a worker,
// the sender's waiter.
class MsgDelegateEvent : public wxEvent {
public:
    MsgDelegateEvent(MessageDelegate* delegate, void* waiter);
    wxEvent* Clone() const override { return new MsgDelegateEvent(*this); }

    MessageDelegate* delegate() const { return m_delegate; }
    void* waiter() const { return m_waiter; }

private:
    MessageDelegate* m_delegate;
    void* m_waiter;
};

wxDECLARE_EVENT(VORN_EVT_MESSAGE_DELEGATE, MsgDelegateEvent);

class MessageDelegateServer : public wxEvtHandler {
public:
    static constexpr std::chrono::milliseconds kSendTimeout{30000};

    // Created during static initialisation, on the main thread, and
    // destroyed at exit; delegates still pending then are deleted unrun.
    static MessageDelegateServer& instance();

    // Takes ownership and queues the delegate for the GUI thread. Throws
    // MessageDelegateServerCorruptedException when the delegate is already
    // pending. Any thread.
    bool post(MessageDelegate* delegate);

    // Runs the delegate on the GUI thread and returns true once it has run.
    // On the GUI thread it runs at once, ahead of queued delegates. From
    // another thread it returns false when the timeout passed first or the
    // delegate threw; a delegate that timed out still runs later, once.
    bool send(MessageDelegate* delegate, std::chrono::milliseconds timeout = kSendTimeout);

    bool ProcessEvent(wxEvent& event) override;

    ~MessageDelegateServer() override;

private:
    struct Waiter;

    MessageDelegateServer();
    void registerLocked(MessageDelegate* delegate);
    bool run(MessageDelegate* delegate);
    void finish(Waiter* waiter, bool completed);

    std::mutex m_mutex;
    std::set<MessageDelegate*> m_pending;
    std::list<std::unique_ptr<Waiter>> m_freeWaiters;
    std::list<std::unique_ptr<Waiter>> m_usedWaiters;
};

// The functor's type as the SendDelegateFailure message names it.
std::string delegateTypeName(const std::type_info& type);

// The delegate that calls f with copies of the arguments.
template <class F, class... A>
MessageDelegate* makeMessageDelegate(F f, A... args) {
    static_assert(sizeof...(A) <= 3, "a message delegate stores at most three arguments");
    if constexpr (sizeof...(A) == 0)
        return new MessageDelegate0<F>(std::move(f));
    else if constexpr (sizeof...(A) == 1)
        return new MessageDelegate1<F, A...>(std::move(f), std::move(args)...);
    else if constexpr (sizeof...(A) == 2)
        return new MessageDelegate2<F, A...>(std::move(f), std::move(args)...);
    else
        return new MessageDelegate3<F, A...>(std::move(f), std::move(args)...);
}

template <class F, class... A>
bool postDelegate(F f, A... args) {
    return MessageDelegateServer::instance().post(makeMessageDelegate(std::move(f), std::move(args)...));
}

// Throws SendDelegateFailure, naming the functor's type, when the delegate
// did not run.
template <class F, class... A>
void sendDelegate(F f, A... args) {
    if (!MessageDelegateServer::instance().send(makeMessageDelegate(std::move(f), std::move(args)...)))
        throw SendDelegateFailure(String(delegateTypeName(typeid(F)).c_str()));
}

}  // namespace vorn
