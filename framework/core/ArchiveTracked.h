#pragma once
// Tracked pointers and contexts of an archive pass.
//
// Tracked pointers: in an object graph where several objects point at one
// shared object, each object is archived once with an integer id (its own
// entry carries the id, every pointer to it the same id) and loading turns
// the ids back into pointers. Objects are archived before the pointers to
// them; 0 always means no object.
//
// Contexts: while a routine reads nested objects, an outer routine publishes
// objects (the parent window, the session) that inner routines look up by
// type with findContext.
//
// The registry of ids and the contexts live in an ArchiveTracking object
// bound to the archive for the pass (the archive class itself has no room for
// them): create one next to the archive, or let a scope object below create
// one for as long as it lives. Everything is per thread, as archives are.

#include "framework/core/Archive.h"
#include "framework/core/GuardedPtr.h"

#include <wx/object.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace vorn {

// The record of one tracked object: its address, typed by the subclass.
class ArchiveTrackedType : public RCObject {
public:
    explicit ArchiveTrackedType(void* object) : m_object(object) {}
    ~ArchiveTrackedType() override;

    void* object() const { return m_object; }
    // A new record of the same dynamic type for the same object.
    virtual RCPtr<ArchiveTrackedType> clone() const = 0;
    // record as this record's own type; ArchiveExceptionIncompatiblePtr with
    // the id when it is of another type.
    virtual ArchiveTrackedType* check(ArchiveTrackedType* record, int32_t id) const = 0;

private:
    void* m_object;
};

template <class T>
class TArchiveTrackedType : public ArchiveTrackedType {
public:
    explicit TArchiveTrackedType(T* object) : ArchiveTrackedType(object) {}

    T* typedObject() const { return static_cast<T*>(object()); }

    RCPtr<ArchiveTrackedType> clone() const override { return RCPtr<ArchiveTrackedType>(new TArchiveTrackedType(typedObject())); }
    ArchiveTrackedType* check(ArchiveTrackedType* record, int32_t id) const override {
        auto* typed = dynamic_cast<TArchiveTrackedType*>(record);
        if (!typed) throw ArchiveExceptionIncompatiblePtr(static_cast<uint32_t>(id));
        return typed;
    }
};

// The tracked-pointer registry and the contexts of one archive pass.
class ArchiveTracking {
public:
    // Binds a fresh registry to the archive on this thread while it lives;
    // a later binding of the same archive hides this one until it ends.
    explicit ArchiveTracking(Archive& archive);
    // The same, starting from a copy of source's registry (not its contexts):
    // for a copy of an archive that continues a pass.
    ArchiveTracking(Archive& archive, const ArchiveTracking& source);
    ArchiveTracking(const ArchiveTracking&) = delete;
    ArchiveTracking& operator=(const ArchiveTracking&) = delete;
    ~ArchiveTracking();

    // The registry bound to the archive on this thread, or null.
    static ArchiveTracking* find(const Archive& archive);
    // As find; InternalException when the archive has none.
    static ArchiveTracking& of(const Archive& archive);

    Archive& archive() const { return m_archive; }

    // The id of the record's object, handing out the next one when it has
    // none yet (0 for a record without object).
    int32_t assignId(const ArchiveTrackedType& record);
    // Records that the record's object has the id; 0 for a null record.
    int32_t registerObject(const RCPtr<ArchiveTrackedType>& record, int32_t id);
    // Null for id 0 or an unknown id.
    RCPtr<ArchiveTrackedType> findRecord(int32_t id) const;
    int32_t lastId() const { return m_lastId; }

    // The same under the names the archive's registry is known by: ids of
    // objects written run 1, 2, 3 ... in the order they are first met; an
    // object read keeps the largest id seen as the last one, so objects
    // written afterwards get ids above every id read.
    int32_t trackedPointerId(const ArchiveTrackedType& record) { return assignId(record); }
    int32_t registerTrackedPointer(const RCPtr<ArchiveTrackedType>& record, int32_t id) {
        return registerObject(record, id);
    }
    // Replaces this registry by a copy of other's (ids, records and the last
    // id; the contexts stay this pass's own).
    void copyState(const ArchiveTracking& other);

    // Contexts, newest last; pushed and popped by the scope objects.
    struct Context {
        wxObject* window = nullptr;         // a window context
        GuardedObject* object = nullptr;    // any other context (a session)
    };
    void pushContext(const Context& context) { m_contexts.push_back(context); }
    void popContext() { m_contexts.pop_back(); }
    const std::vector<Context>& contexts() const { return m_contexts; }

private:
    Archive& m_archive;
    std::map<const void*, int32_t> m_pointerIds;
    std::map<int32_t, RCPtr<ArchiveTrackedType>> m_records;
    int32_t m_lastId = 0;
    std::vector<Context> m_contexts;
};

namespace detail {
// Reads or writes an id where an object or pointer is archived.
int32_t transferTrackedId(Archive& archive, int32_t id, const wchar_t* name);
}  // namespace detail

// Archives the id of an object at the place where the object itself is
// archived (normally inside its own element, with the name "id"). Loading an
// id that another object already has throws ArchiveExceptionDuplicatePtr.
template <class T>
void serializeObjectId(Archive& archive, T* object, const wchar_t* name) {
    ArchiveTracking& tracking = ArchiveTracking::of(archive);
    TArchiveTrackedType<T> record(object);
    if (!archive.isLoading()) {
        detail::transferTrackedId(archive, tracking.assignId(record), name);
        return;
    }
    const int32_t id = detail::transferTrackedId(archive, 0, name);
    if (tracking.findRecord(id)) throw ArchiveExceptionDuplicatePtr(static_cast<uint32_t>(id));
    tracking.registerObject(record.clone(), id);
}

// Archives a pointer as the id of its target. Loading resolves only objects
// whose ids were read before; an unknown id throws
// ArchivePointerNotFoundException when mustExist, else gives null.
template <class T>
void serializePointer(Archive& archive, T*& pointer, const wchar_t* name, bool mustExist) {
    ArchiveTracking& tracking = ArchiveTracking::of(archive);
    TArchiveTrackedType<T> record(pointer);
    if (!archive.isLoading()) {
        detail::transferTrackedId(archive, tracking.assignId(record), name);
        return;
    }
    const int32_t id = detail::transferTrackedId(archive, 0, name);
    if (id == 0) {
        pointer = nullptr;
        return;
    }
    RCPtr<ArchiveTrackedType> found = tracking.findRecord(id);
    if (!found) {
        if (mustExist) throw ArchivePointerNotFoundException(static_cast<uint32_t>(id));
        pointer = nullptr;
        return;
    }
    pointer = static_cast<TArchiveTrackedType<T>*>(record.check(found.get(), id))->typedObject();
}

// The object registered under the id, or null.
template <class T>
T* findPointer(Archive& archive, int32_t id) {
    RCPtr<ArchiveTrackedType> found = ArchiveTracking::of(archive).findRecord(id);
    if (!found) return nullptr;
    TArchiveTrackedType<T> record(nullptr);
    return static_cast<TArchiveTrackedType<T>*>(record.check(found.get(), id))->typedObject();
}

// The newest context whose object is a T, or null.
template <class T>
T* findContext(const Archive& archive) {
    const ArchiveTracking* tracking = ArchiveTracking::find(archive);
    if (!tracking) return nullptr;
    const auto& contexts = tracking->contexts();
    for (auto it = contexts.rbegin(); it != contexts.rend(); ++it) {
        T* found = it->window ? dynamic_cast<T*>(it->window) : dynamic_cast<T*>(it->object);
        if (found) return found;
    }
    return nullptr;
}

// Base of the scope objects: uses the archive's registry, or binds one for
// its own lifetime when the archive has none.
class ArchiveContextScope {
public:
    ArchiveContextScope(const ArchiveContextScope&) = delete;
    ArchiveContextScope& operator=(const ArchiveContextScope&) = delete;

protected:
    explicit ArchiveContextScope(Archive& archive);
    ~ArchiveContextScope();
    // Pops the newest context when it is still the given one.
    void popIfNewest(const ArchiveTracking::Context& context);

    ArchiveTracking* m_tracking;

private:
    std::unique_ptr<ArchiveTracking> m_own;
};

// Publishes a window as a context while it lives.
class WindowArchiveScope : public ArchiveContextScope {
public:
    // Any wxWindow (a template so that this header needs no GUI headers).
    template <class Window>
    WindowArchiveScope(Archive& archive, Window* window) : ArchiveContextScope(archive) {
        m_context.window = static_cast<wxObject*>(window);
        m_tracking->pushContext(m_context);
    }
    ~WindowArchiveScope() { popIfNewest(m_context); }

private:
    ArchiveTracking::Context m_context;
};

// Publishes a session as a context while it lives, and switches off the
// dynamic names of the session's ECU definition meanwhile. The session type
// derives from GuardedObject and has calibration() giving the definition (a
// GuardedObject with dynamicNames() and setDynamicNames(bool)) or null.
class SessionArchiveScope : public ArchiveContextScope {
public:
    template <class Session>
    SessionArchiveScope(Archive& archive, Session* session) : ArchiveContextScope(archive) {
        if (session) {
            auto* definition = session->calibration();
            m_definition = definition;
            if (definition && definition->dynamicNames()) {
                definition->setDynamicNames(false);
                using Definition = std::remove_pointer_t<decltype(definition)>;
                m_restore = [](GuardedObject* object) { static_cast<Definition*>(object)->setDynamicNames(true); };
            }
        }
        m_context.object = static_cast<GuardedObject*>(session);
        m_tracking->pushContext(m_context);
    }
    ~SessionArchiveScope();

private:
    ArchiveTracking::Context m_context;
    GuardedPtr<GuardedObject> m_definition;
    void (*m_restore)(GuardedObject*) = nullptr;
};

}  // namespace vorn
