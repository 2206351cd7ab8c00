/*
 * Gives objects the integer ids that stand for them in an archive and turns ids back into records.
 * The registry is found through a per-thread list: each binding appends itself when built and
 * removes itself when destroyed, and lookups walk the list backwards, so the newest binding of an
 * archive wins. Saving goes from address to id, loading from id to record, and both share the last
 * id used. The scopes at the end borrow a binding or own one.
 */
#include "framework/core/ArchiveTracked.h"

#include <algorithm>

namespace vorn {
namespace {

// The registries bound on this thread, newest last.
thread_local std::vector<ArchiveTracking*> t_bound;

}  // namespace

ArchiveTrackedType::~ArchiveTrackedType() = default;

ArchiveTracking::ArchiveTracking(Archive& archive) : m_archive(archive) { t_bound.push_back(this); }

ArchiveTracking::ArchiveTracking(Archive& archive, const ArchiveTracking& source)
    : m_archive(archive), m_pointerIds(source.m_pointerIds), m_records(source.m_records), m_lastId(source.m_lastId) {
    t_bound.push_back(this);
}

void ArchiveTracking::copyState(const ArchiveTracking& other) {
    if (&other == this) return;
    m_pointerIds = other.m_pointerIds;
    m_records = other.m_records;
    m_lastId = other.m_lastId;
}

ArchiveTracking::~ArchiveTracking() {
    auto it = std::find(t_bound.rbegin(), t_bound.rend(), this);
    // The base of a reverse iterator points one past its element, hence the step. With A, B, C
    // bound and B ending, it.base() is C and std::next(it).base() is B.
    if (it != t_bound.rend()) t_bound.erase(std::next(it).base());
}

ArchiveTracking* ArchiveTracking::find(const Archive& archive) {
    for (auto it = t_bound.rbegin(); it != t_bound.rend(); ++it)
        if (&(*it)->m_archive == &archive) return *it;
    return nullptr;
}

ArchiveTracking& ArchiveTracking::of(const Archive& archive) {
    ArchiveTracking* tracking = find(archive);
    if (!tracking) throw InternalException(String(L"Tracked pointers need an ArchiveTracking for the archive"));
    return *tracking;
}

int32_t ArchiveTracking::assignId(const ArchiveTrackedType& record) {
    if (!record.object()) return 0;
    auto known = m_pointerIds.find(record.object());
    if (known != m_pointerIds.end()) return known->second;
    const int32_t id = ++m_lastId;
    m_pointerIds[record.object()] = id;
    // The record is cloned because callers such as serializeObjectId pass a local one that is gone
    // when they return.
    m_records[id] = record.clone();
    return id;
}

int32_t ArchiveTracking::registerObject(const RCPtr<ArchiveTrackedType>& record, int32_t id) {
    if (!record) return 0;
    m_pointerIds[record->object()] = id;
    m_records[id] = record;
    // Ids may arrive in any order: after reading 5 and then 3 the last id stays 5, so assignId
    // hands out 6 next.
    m_lastId = std::max(m_lastId, id);
    return id;
}

RCPtr<ArchiveTrackedType> ArchiveTracking::findRecord(int32_t id) const {
    if (id == 0) return {};
    auto it = m_records.find(id);
    return it == m_records.end() ? RCPtr<ArchiveTrackedType>() : it->second;
}

int32_t detail::transferTrackedId(Archive& archive, int32_t id, const wchar_t* name) {
    int value = id;
    if (archive.isStructured()) {
        if (archive.isLoading()) value = 0;  // a missing attribute reads as 0
        archiveIntAttribute(archive, name, value);
    } else if (archive.isLoading()) {
        archive.readInt(&value);
    } else {
        archive.writeInt(value);
    }
    return value;
}

ArchiveContextScope::ArchiveContextScope(Archive& archive) : m_tracking(ArchiveTracking::find(archive)) {
    if (!m_tracking) {
        m_own = std::make_unique<ArchiveTracking>(archive);
        m_tracking = m_own.get();
    }
}

ArchiveContextScope::~ArchiveContextScope() = default;

void ArchiveContextScope::popIfNewest(const ArchiveTracking::Context& context) {
    const auto& contexts = m_tracking->contexts();
    // Both pointers must match, so a scope that ends out of order leaves another scope's context
    // in place.
    if (!contexts.empty() && contexts.back().window == context.window && contexts.back().object == context.object)
        m_tracking->popContext();
}

SessionArchiveScope::~SessionArchiveScope() {
    popIfNewest(m_context);
    if (m_restore) {
        if (GuardedObject* definition = m_definition.get()) m_restore(definition);
    }
}

}  // namespace vorn
