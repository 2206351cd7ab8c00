#include "framework/core/MessageDelegate.h"

#include "framework/core/StaticRegistration.h"

#include <wx/thread.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

namespace vorn {

wxDEFINE_EVENT(VORN_EVT_MESSAGE_DELEGATE, MsgDelegateEvent);

MsgDelegateEvent::MsgDelegateEvent(MessageDelegate* delegate, void* waiter)
    : wxEvent(0, VORN_EVT_MESSAGE_DELEGATE), m_delegate(delegate), m_waiter(waiter) {}

// A sender's wait. The state is recorded so that a spurious wake-up does not
// end the wait early; a waiter whose sender gave up stays out of reuse until
// its delegate has run, so a stale delegate can never wake a later sender.
struct MessageDelegateServer::Waiter {
    enum class State { Waiting, Completed, Failed };
    std::condition_variable condition;
    State state = State::Waiting;
    bool abandoned = false;
};

MessageDelegateServer& MessageDelegateServer::instance() {
    static MessageDelegateServer server;
    return server;
}

// Makes the server exist on the main thread before any worker starts.
CALVIX_REGISTER(MessageDelegateServer::instance());

MessageDelegateServer::MessageDelegateServer() = default;

MessageDelegateServer::~MessageDelegateServer() {
    std::lock_guard lock(m_mutex);
    for (MessageDelegate* delegate : m_pending) delete delegate;
    m_pending.clear();
    m_freeWaiters.clear();
    m_usedWaiters.clear();
}

void MessageDelegateServer::registerLocked(MessageDelegate* delegate) {
    if (!m_pending.insert(delegate).second) throw MessageDelegateServerCorruptedException();
}

bool MessageDelegateServer::post(MessageDelegate* delegate) {
    std::lock_guard lock(m_mutex);
    registerLocked(delegate);
    QueueEvent(new MsgDelegateEvent(delegate, nullptr));
    return true;
}

bool MessageDelegateServer::send(MessageDelegate* delegate, std::chrono::milliseconds timeout) {
    if (wxThread::IsMain()) {
        {
            std::lock_guard lock(m_mutex);
            registerLocked(delegate);
        }
        MsgDelegateEvent event(delegate, nullptr);
        ProcessEvent(event);
        return true;
    }

    std::unique_lock lock(m_mutex);
    if (m_freeWaiters.empty()) m_freeWaiters.push_back(std::make_unique<Waiter>());
    m_usedWaiters.splice(m_usedWaiters.end(), m_freeWaiters, m_freeWaiters.begin());
    Waiter* waiter = m_usedWaiters.back().get();
    waiter->state = Waiter::State::Waiting;
    waiter->abandoned = false;
    try {
        registerLocked(delegate);
    } catch (...) {  // rethrown with the waiter back in the free list
        m_freeWaiters.splice(m_freeWaiters.end(), m_usedWaiters, std::prev(m_usedWaiters.end()));
        throw;
    }
    QueueEvent(new MsgDelegateEvent(delegate, waiter));

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const bool answered = waiter->condition.wait_until(lock, deadline, [waiter] {
        return waiter->state != Waiter::State::Waiting;
    });
    if (!answered) {
        waiter->abandoned = true;  // finish() recycles it once the delegate has run
        return false;
    }
    const bool completed = waiter->state == Waiter::State::Completed;
    auto it = std::find_if(m_usedWaiters.begin(), m_usedWaiters.end(),
                           [waiter](const auto& w) { return w.get() == waiter; });
    m_freeWaiters.splice(m_freeWaiters.end(), m_usedWaiters, it);
    return completed;
}

bool MessageDelegateServer::run(MessageDelegate* delegate) {
    {
        std::lock_guard lock(m_mutex);
        auto it = m_pending.find(delegate);
        if (it == m_pending.end()) return false;
        m_pending.erase(it);
    }
    std::unique_ptr<MessageDelegate> owned(delegate);
    owned->invoke();
    return true;
}

void MessageDelegateServer::finish(Waiter* waiter, bool completed) {
    std::lock_guard lock(m_mutex);
    waiter->state = completed ? Waiter::State::Completed : Waiter::State::Failed;
    if (waiter->abandoned) {
        auto it = std::find_if(m_usedWaiters.begin(), m_usedWaiters.end(),
                               [waiter](const auto& w) { return w.get() == waiter; });
        if (it != m_usedWaiters.end()) m_freeWaiters.splice(m_freeWaiters.end(), m_usedWaiters, it);
        return;
    }
    waiter->condition.notify_all();
}

bool MessageDelegateServer::ProcessEvent(wxEvent& event) {
    if (event.GetEventType() != VORN_EVT_MESSAGE_DELEGATE) return wxEvtHandler::ProcessEvent(event);
    auto& delegateEvent = static_cast<MsgDelegateEvent&>(event);
    auto* waiter = static_cast<Waiter*>(delegateEvent.waiter());
    bool ran = false;
    try {
        ran = run(delegateEvent.delegate());
    } catch (...) {  // rethrown once the sender is told
        // The sender learns of the failure at once instead of timing out.
        if (waiter) finish(waiter, false);
        throw;
    }
    if (waiter) finish(waiter, ran);
    return true;
}

std::string delegateTypeName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return name;
}

}  // namespace vorn
