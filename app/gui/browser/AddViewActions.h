#pragma once
// The commands of the object menus that add a view of the object under the
// cursor to the current work page: a grid, a graph, a site-target view and,
// for a log map, its control view. Each command is a closure that keeps
// the object (not owning it) and, when run, hands the view operation the
// main frame's session, the object and the work page current at that
// moment. The menu that makes a closure must not outlive the object's
// definition.
//
// The main frame lends its session and current page through
// setAddViewContext. GUI thread only.

#include "app/gui/docking/DockedWindow.h"
#include "app/gui/workspace/ViewCreation.h"

#include <functional>

class Session;

namespace vorncom {
class LogMap;
class MetaObject;
}  // namespace vorncom

namespace vorn {
class WorkPage;
}

struct AddViewContext {
    std::function<Session*()> session;
    // Unset: the work page the view creation functions take as current.
    std::function<vorn::WorkPage*()> currentPage;
};
void setAddViewContext(AddViewContext context);
Session* addViewSession();
vorn::WorkPage* addViewCurrentPage();

// A closure over an object of any kind, for an operation taking
// (session, object, page).
template <auto F>
class AddObjectClosure {
public:
    explicit AddObjectClosure(vorncom::MetaObject* object = nullptr) : m_object(object) {}
    void operator()() const { F(addViewSession(), m_object, addViewCurrentPage()); }
    vorncom::MetaObject* object() const { return m_object; }

private:
    vorncom::MetaObject* m_object;
};

// The typed form, for an operation taking a T*.
template <class T, auto F>
class AddObjectClosureT {
public:
    explicit AddObjectClosureT(T* object = nullptr) : m_object(object) {}
    void operator()() const { F(addViewSession(), m_object, addViewCurrentPage()); }
    T* object() const { return m_object; }

private:
    T* m_object;
};

// The log map's control view on the page (the view creation function's
// placement).
vorn::DockedViewPtr addLogMapControlView(Session* session, vorncom::LogMap* logMap, vorn::WorkPage* page);

using AddGridClosure = AddObjectClosure<&vorn::addGridViewForObjectToPage>;
using AddGraphClosure = AddObjectClosure<&vorn::addGraphViewForObjectToPage>;
using AddSiteTargetClosure = AddObjectClosure<&vorn::addSiteTargetViewForObjectToPage>;
using AddLogMapControlClosure = AddObjectClosureT<vorncom::LogMap, &addLogMapControlView>;
