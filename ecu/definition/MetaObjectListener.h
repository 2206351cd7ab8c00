#pragma once
// A listener node that watches some definition objects and, when a change
// touches the memory of one of them, refreshes its target, runs its
// callback and passes the news on to its child listeners. Children and
// parents are weak references both ways.

#include "ecu/session/base/ChangeDetail.h"
#include "framework/core/GuardedPtr.h"

#include <functional>
#include <vector>

namespace vorncom {

class MetaObject;

class MetaObjectListener : public vorn::RefCountedGuardedObject {
public:
    using Callback = std::function<void(MetaObject*)>;

    explicit MetaObjectListener(MetaObject* target = nullptr, Callback callback = {});
    MetaObjectListener(const MetaObjectListener&) = delete;
    MetaObjectListener& operator=(const MetaObjectListener&) = delete;
    // Leaves every living parent first.
    ~MetaObjectListener() override;

    void watch(const MetaObject* object);
    void addChild(MetaObjectListener* child);
    // Drops the references between this listener and the child both ways.
    void removeChild(MetaObjectListener* child);
    // notify when a change touches the memory of a watched object.
    void objectsChanged(const std::vector<ChangeDetail>& changes);
    // Refreshes the target, runs the callback, then notifies the living
    // children depth first in the order they were added.
    void notify();

private:
    vorn::GuardedPtr<MetaObject> m_target;
    Callback m_callback;
    std::vector<vorn::GuardedPtr<MetaObjectListener>> m_parents;
    std::vector<vorn::GuardedPtr<MetaObjectListener>> m_children;
    std::vector<vorn::GuardedPtr<MetaObject>> m_watched;
};

}  // namespace vorncom
