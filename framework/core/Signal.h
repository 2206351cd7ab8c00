#pragma once
// Typed signals and slots. Slots are called in connection order on the
// emitting thread. A slot holds its receiver through the receiver's guard
// word, so a destroyed receiver is skipped (and its slot later dropped)
// without ever being disconnected. Slots may connect, disconnect, block,
// re-emit or destroy the signal while an emission runs.
//
// Signals belong to one thread and take no locks; work from other threads
// reaches them through a message delegate carrying a SignalProxy.

#include "framework/core/GuardedPtr.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace vorn {

// The argument-independent part of every slot.
class BasicSlot : public RefCountedGuardedObject {
public:
    explicit BasicSlot(GuardedPtr<const GuardedObject> receiver) : m_receiver(std::move(receiver)) {}

    // Always alive for slots without receiver.
    bool isReceiverAlive() const noexcept { return m_receiver.isAlive(); }
    const GuardedObject* receiver() const noexcept { return m_receiver.get(); }

private:
    GuardedPtr<const GuardedObject> m_receiver;
};

template <class... Args>
class SlotBase : public BasicSlot {
public:
    using BasicSlot::BasicSlot;
    virtual void invoke(Args... args) = 0;
};

namespace detail {

template <class F, class ArgTuple, class Seq>
struct InvocableWithPrefix;

template <class F, class... Args, std::size_t... I>
struct InvocableWithPrefix<F, std::tuple<Args...>, std::index_sequence<I...>>
    : std::bool_constant<std::is_invocable_v<F&, std::tuple_element_t<I, std::tuple<Args&...>>...>> {};

// The largest N such that the functor takes the first N signal arguments.
template <class F, std::size_t K, class... Args>
constexpr std::size_t slotArity() {
    if constexpr (InvocableWithPrefix<F, std::tuple<Args...>, std::make_index_sequence<K>>::value)
        return K;
    else if constexpr (K == 0)
        return std::size_t(-1);
    else
        return slotArity<F, K - 1, Args...>();
}

// A member function bound to its receiver; the receiver's liveness is the
// slot's business.
template <class R, class M>
struct MemberCall {
    R* object;
    M member;
    template <class... A>
        requires std::is_invocable_v<M, R*, A...>
    void operator()(A&&... a) const {
        std::invoke(member, object, std::forward<A>(a)...);
    }
};

}  // namespace detail

// Calls the functor with the first N arguments of the signal.
template <class F, std::size_t N, class... Args>
class SlotImpl final : public SlotBase<Args...> {
public:
    SlotImpl(GuardedPtr<const GuardedObject> receiver, F functor)
        : SlotBase<Args...>(std::move(receiver)), m_functor(std::move(functor)) {}

    void invoke(Args... args) override {
        call(std::make_index_sequence<N>{}, std::forward_as_tuple(args...));
    }

private:
    template <class Tuple, std::size_t... I>
    void call(std::index_sequence<I...>, Tuple&& args) {
        std::invoke(m_functor, std::get<I>(args)...);
    }

    F m_functor;
};

class BasicSignal;

// What connecting returns; dropping it leaves the connection in place.
struct SignalConnectionTemporary {
    BasicSignal* signal = nullptr;
    BasicSlot* slot = nullptr;  // null when the slot was already dead
};

// The argument-independent part of a signal implementation.
class BasicSignal : public GuardedObject {
public:
    BasicSignal() = default;
    BasicSignal(const BasicSignal&) = delete;
    BasicSignal& operator=(const BasicSignal&) = delete;

    // Drops the connections of this slot.
    virtual void disconnectSlot(BasicSlot* slot) = 0;
    // Drops the connections whose live receiver is this object.
    virtual void disconnect(const GuardedObject* receiver) = 0;
    // Whether some connection holds this slot alive.
    virtual bool contains(BasicSlot* slot) const = 0;

    bool isEmitting() const noexcept { return m_emission != nullptr; }
    int blockCount() const noexcept { return m_blockCount; }

protected:
    // One per running emission, on the emitting call's stack.
    struct Emission {
        Emission* previous;
        BasicSignal* signal;  // cleared when the signal dies mid-emission
    };

    Emission* m_emission = nullptr;

private:
    friend class SignalBlocker;
    int m_blockCount = 0;
};

template <class... Args>
class Signal;

template <class... Args>
class SignalImpl final : public BasicSignal {
public:
    using Slot = SlotBase<Args...>;

    SignalImpl() = default;
    ~SignalImpl() override {
        while (m_head) {
            Node* node = m_head;
            m_head = node->next;
            delete node;
        }
        // Running emissions stop after their current slot and never touch
        // this signal again.
        for (Emission* e = m_emission; e;) {
            Emission* previous = e->previous;
            e->previous = nullptr;
            e->signal = nullptr;
            e = previous;
        }
        m_emission = nullptr;
    }

    SignalConnectionTemporary addSlot(const RefCountedGuardedPtr<Slot>& slot) {
        Node* node = new Node{slot, nullptr};
        Node** link = &m_head;
        while (*link) link = &(*link)->next;
        *link = node;
        return {this, slot.get()};
    }

    template <class F>
    SignalConnectionTemporary connectFunctor(F functor, GuardedPtr<const GuardedObject> receiver) {
        constexpr std::size_t arity = detail::slotArity<F, sizeof...(Args), Args...>();
        static_assert(arity != std::size_t(-1), "the slot cannot take the signal's arguments");
        RefCountedGuardedPtr<Slot> slot(new SlotImpl<F, arity, Args...>(std::move(receiver), std::move(functor)));
        return addSlot(slot);
    }

    void emit(Args... args) {
        if (blockCount() > 0) return;  // lost, not deferred
        GuardedPtr<BasicSignal> self(this);  // first: it is the step that can throw
        Emission record{m_emission, this};
        // The record is unlinked by Pop below before it goes out of scope;
        // GCC cannot see that and warns of a dangling pointer.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
        m_emission = &record;
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif
        struct Pop {
            Emission& record;
            ~Pop() {
                if (record.signal) static_cast<SignalImpl*>(record.signal)->m_emission = record.previous;
            }
        } pop{record};

        Cursor cursor{m_head, nullptr};
        while (self.isAlive()) {
            Node* node = nextLiveSlot(cursor, record);
            if (!node) break;
            // Keeps a slot that disconnects itself alive until its call returns.
            RefCountedGuardedPtr<Slot> running(node->slot);
            running->invoke(args...);
        }
    }

    void disconnectSlot(BasicSlot* slot) override {
        removeIf([slot](Node* node) { return node->slot.get() == slot; });
    }

    void disconnect(const GuardedObject* receiver) override {
        removeIf([receiver](Node* node) {
            Slot* slot = node->slot.get();
            return slot && slot->receiver() == receiver;
        });
    }

    bool contains(BasicSlot* slot) const override {
        for (Node* node = m_head; node; node = node->next)
            if (node->slot.get() == slot) return true;
        return false;
    }

    // Whether some slot whose receiver lives is connected.
    bool hasLiveSlots() const {
        for (Node* node = m_head; node; node = node->next)
            if (Slot* slot = node->slot.get(); slot && slot->isReceiverAlive()) return true;
        return false;
    }

    // Connects the live slots of other here too, in their order.
    void addSlotsOf(const SignalImpl& other) {
        for (Node* node = other.m_head; node; node = node->next)
            if (node->slot.get()) addSlot(node->slot);
    }

private:
    struct Node {
        RefCountedGuardedPtr<Slot> slot;
        Node* next;
    };
    struct Cursor {
        Node* next;
        Node* current;
    };

    Node* nextLiveSlot(Cursor& cursor, const Emission& record) {
        while (Node* node = cursor.next) {
            Slot* slot = node->slot.get();
            if (slot && slot->isReceiverAlive()) {
                cursor.current = node;
                cursor.next = node->next;
                return node;
            }
            Node* after = node->next;
            // Only the outermost emission unlinks: inner ones may hold cursors
            // into the list.
            if (!record.previous) {
                if (cursor.current)
                    cursor.current->next = after;
                else
                    m_head = after;
                delete node;
            }
            cursor.next = after;
        }
        return nullptr;
    }

    template <class Pred>
    void removeIf(Pred matches) {
        if (m_emission) {
            // Running emissions own the unlinking; the references go now.
            for (Node* node = m_head; node; node = node->next)
                if (matches(node)) node->slot.reset();
            return;
        }
        Node** link = &m_head;
        while (Node* node = *link) {
            if (matches(node)) {
                *link = node->next;
                delete node;
            } else {
                link = &node->next;
            }
        }
    }

    Node* m_head = nullptr;
};

// A handle owning its signal implementation. Blockers and proxies hold the
// implementation weakly and notice its destruction.
template <class... Args>
class Signal {
public:
    using Impl = SignalImpl<Args...>;

    Signal() : m_impl(std::make_shared<Impl>()) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    // Emits on the calling thread. By-value arguments reach each slot as a
    // fresh copy; reference arguments reach every slot as the same object.
    void operator()(Args... args) const { m_impl->emit(std::forward<Args>(args)...); }

    // A member function of a GuardedObject receiver, taking the first N
    // arguments for any N; a returned value is ignored.
    template <class R, class M>
        requires std::is_member_function_pointer_v<M>
    SignalConnectionTemporary connect(R* receiver, M member) const {
        static_assert(std::is_base_of_v<GuardedObject, std::remove_cv_t<R>>,
                      "a receiver must derive from vorn::GuardedObject");
        return m_impl->connectFunctor(detail::MemberCall<R, M>{receiver, member},
                                      GuardedPtr<const GuardedObject>(receiver));
    }

    // A functor without receiver: always called.
    template <class F>
    SignalConnectionTemporary connect(F functor) const {
        return m_impl->connectFunctor(std::move(functor),
                                      GuardedPtr<const GuardedObject>::unguarded(nullptr));
    }

    // A functor skipped once receiver has died; a null receiver never dies.
    template <class F>
    SignalConnectionTemporary connect(F functor, const GuardedObject* receiver) const {
        return m_impl->connectFunctor(std::move(functor),
                                      receiver ? GuardedPtr<const GuardedObject>(receiver)
                                               : GuardedPtr<const GuardedObject>::unguarded(nullptr));
    }

    void disconnect(const GuardedObject* receiver) const { m_impl->disconnect(receiver); }
    void disconnectSlot(BasicSlot* slot) const { m_impl->disconnectSlot(slot); }
    // Starts with the slots connected to other as well (a copied object's
    // signal reaching its source's listeners); later connections stay apart.
    void copyConnectionsFrom(const Signal& other) const { m_impl->addSlotsOf(*other.m_impl); }
    bool contains(BasicSlot* slot) const { return m_impl->contains(slot); }
    // Whether an emission now would reach some slot.
    bool hasLiveSlots() const { return m_impl->hasLiveSlots(); }

    Impl* impl() const noexcept { return m_impl.get(); }

private:
    template <class... A>
    friend class SignalProxy;
    friend class SignalBlocker;

    std::shared_ptr<Impl> m_impl;
};

using Signal0 = Signal<>;
template <class A1>
using Signal1 = Signal<A1>;
template <class A1, class A2>
using Signal2 = Signal<A1, A2>;

// An owning connection: disconnects when destroyed or overwritten.
class SignalConnection {
public:
    SignalConnection() = default;
    SignalConnection(const SignalConnectionTemporary& connection)
        : m_signal(connection.signal), m_slot(connection.slot) {}
    SignalConnection(SignalConnection&& other) noexcept = default;
    SignalConnection& operator=(SignalConnection&& other) noexcept {
        if (this != &other) {
            disconnect();
            m_signal = std::move(other.m_signal);
            m_slot = std::move(other.m_slot);
        }
        return *this;
    }
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;
    ~SignalConnection() { disconnect(); }

    // Nothing when the signal or the slot is gone.
    void disconnect() {
        BasicSignal* signal = m_signal.get();
        BasicSlot* slot = m_slot.get();
        if (signal && slot) signal->disconnectSlot(slot);
    }

    bool isConnected() const {
        BasicSignal* signal = m_signal.get();
        BasicSlot* slot = m_slot.get();
        return signal && slot && signal->contains(slot);
    }

private:
    GuardedPtr<BasicSignal> m_signal;
    GuardedPtr<BasicSlot> m_slot;
};

// Suppresses emissions while it lives; blockers nest. Outliving the signal is
// harmless.
class SignalBlocker {
public:
    template <class... Args>
    explicit SignalBlocker(const Signal<Args...>& signal) : m_signal(signal.m_impl) {
        ++signal.m_impl->m_blockCount;
    }
    SignalBlocker(const SignalBlocker&) = delete;
    SignalBlocker& operator=(const SignalBlocker&) = delete;
    ~SignalBlocker() {
        if (auto signal = m_signal.lock()) --signal->m_blockCount;
    }

private:
    std::weak_ptr<BasicSignal> m_signal;
};

// A weak handle that emits its signal if the signal still exists. Copies may
// travel between threads; calling it belongs to the signal's thread.
template <class... Args>
class SignalProxy {
public:
    SignalProxy() = default;
    explicit SignalProxy(const Signal<Args...>& signal) : m_impl(signal.m_impl) {}

    void operator()(Args... args) const {
        SignalImpl<Args...>* impl = nullptr;
        {
            auto locked = m_impl.lock();
            if (!locked) return;
            impl = locked.get();
        }
        // The signal's owner keeps it; holding it here would keep it alive
        // past a slot that destroys the owner.
        impl->emit(std::forward<Args>(args)...);
    }

    bool expired() const noexcept { return m_impl.expired(); }

private:
    std::weak_ptr<SignalImpl<Args...>> m_impl;
};

}  // namespace vorn
