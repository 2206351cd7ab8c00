/*
 * Carries change news through a graph of listeners. objectsChanged looks for a watched object that
 * overlaps the changes, and the first hit starts notify, which handles this node and then recurses
 * into its children. addChild and removeChild record each link on both sides, so the two lists
 * must be edited together.
 */
#include "ecu/definition/MetaObjectListener.h"

#include "ecu/definition/MetaObject.h"
#include "ecu/definition/VynItem.h"

#include <algorithm>

namespace vorncom {

MetaObjectListener::MetaObjectListener(MetaObject* target, Callback callback)
    : m_target(target), m_callback(std::move(callback)) {}

MetaObjectListener::~MetaObjectListener() {
    // Emptying m_parents first matters: removeChild erases from the child's m_parents, which would
    // otherwise be the list this loop walks.
    std::vector<vorn::GuardedPtr<MetaObjectListener>> parents;
    parents.swap(m_parents);
    for (const auto& parent : parents)
        if (MetaObjectListener* p = parent.get()) p->removeChild(this);
}

void MetaObjectListener::watch(const MetaObject* object) {
    if (object) m_watched.emplace_back(const_cast<MetaObject*>(object));
}

void MetaObjectListener::addChild(MetaObjectListener* child) {
    if (!child || child == this) return;
    m_children.emplace_back(child);
    child->m_parents.emplace_back(this);
}

void MetaObjectListener::removeChild(MetaObjectListener* child) {
    if (!child) return;
    // Entries whose listener has died are swept out along with the child.
    std::erase_if(m_children, [child](const auto& c) { return c.get() == child || !c.get(); });
    std::erase_if(child->m_parents, [this](const auto& p) { return p.get() == this || !p.get(); });
}

void MetaObjectListener::objectsChanged(const std::vector<ChangeDetail>& changes) {
    for (const auto& watched : m_watched) {
        const MetaObject* object = watched.get();
        if (object && dataRefOverlapsAny(object->fullDataRef(), changes)) {
            notify();
            // One overlap is enough: a call notifies once however many watched objects changed.
            return;
        }
    }
}

void MetaObjectListener::notify() {
    MetaObject* target = m_target.get();
    if (target)
        if (VynItem* item = target->asVynItem()) item->invalidateCache();
    // The target's cache is already invalidated here, so a callback that reads the item does not
    // get the old cached value.
    if (m_callback) m_callback(target);
    // A callback may add or drop children; walk a snapshot.
    const std::vector<vorn::GuardedPtr<MetaObjectListener>> children = m_children;
    for (const auto& child : children)
        if (MetaObjectListener* c = child.get()) c->notify();
}

}  // namespace vorncom
