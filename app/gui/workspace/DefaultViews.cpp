/*
 * Decides by an object's kind which view, icon and child entries it gets. Each entry point at the
 * end creates a visitor and hands it to the object's accept, which picks the matching visit; the
 * view and icon visitors leave their answer in a public field, while the child visitor adds to the
 * entry directly. A kind without its own visit leaves the field as constructed, so callers must
 * expect a null view. Channels and options get a grid that is filled after creation, the other
 * kinds a graph created with its object.
 */
#include "app/gui/workspace/DefaultViews.h"
#include "app/base/workspace/ViewItemModel.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/workspace/AppView.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/session/LogMap.h"
#include "framework/core/Translator.h"

namespace vorn {

namespace {

// Puts the object into the grid view that was made, refreshes it and keeps
// its size as the window's docked size.
void fillListView(const DockedViewPtr& docked, AppView* view, vorncom::MetaObject& object) {
    // Creation may have produced nothing, and view then is still null; the caller's result stays
    // as it was.
    if (!docked || !view) return;
    // The object is set before the refresh and the size is stored last, so the docked size is
    // taken from the view with its object in it. A window that is no ICreatedView is just
    // refreshed and measured.
    if (auto* created = dynamic_cast<ICreatedView*>(view->viewWindow())) created->setChannel(&object);
    view->refresh();
    AppView::storeDockedSize(docked.get(), view);
}

template <class Entry>
ViewItemPtr boundEntry(const char* name, vorncom::MetaObject* object) {
    ViewItemPtr entry(new Entry);
    // The English name passed in is also the translation key, so rewording it at a call loses its
    // translations.
    entry->setName(tr(name));
    // The object may be null: a log map without a target passes null for its target views.
    entry->setObject(object);
    return entry;
}

}  // namespace

// ---- default views ----

int MakeDefaultViewVisitor::visit(vorncom::Parameter& parameter) {
    AppView* view = nullptr;
    // The call gives back the docked window and, through the last argument, the view inside it;
    // fillListView needs both.
    result = createChannelListView(session, parent, tr("Channels"), &view);
    fillListView(result, view, parameter);
    return 0;
}

int MakeDefaultViewVisitor::visit(vorncom::Option& option) {
    AppView* view = nullptr;
    result = createOptionSelectionListView(session, parent, tr("Options"), &view);
    fillListView(result, view, option);
    return 0;
}

int MakeDefaultViewVisitor::visit(vorncom::Table& table) { return graph(table); }
int MakeDefaultViewVisitor::visit(vorncom::Map& map) { return graph(map); }
int MakeDefaultViewVisitor::visit(vorncom::ParameterTable& table) { return graph(table); }
int MakeDefaultViewVisitor::visit(vorncom::LogMap& logMap) { return graph(logMap); }
int MakeDefaultViewVisitor::visit(vorncom::LogMapTarget& target) { return graph(target); }

int MakeDefaultViewVisitor::graph(vorncom::MetaObject& object) {
    // The object goes in at creation, so no fillListView step follows as it does for the grids.
    result = createGraphViewForObject(session, parent, &object);
    return 0;
}

// ---- children ----

CreateChildrenVisitor::CreateChildrenVisitor(AbstractViewItem& entry) : item(&entry), model(entry.owningModel()) {}

void CreateChildrenVisitor::insert(const ViewItemList& entries) {
    // Keeps an empty insertion from reaching the model.
    if (entries.empty()) return;
    if (model) {
        // An entry that belongs to a model has its children inserted through that model, in one
        // batch. Only an entry without a model takes them directly, one by one in the same order.
        model->insertItems(item.get(), entries);
        return;
    }
    for (const ViewItemPtr& entry : entries) item->insertChild(entry);
}

int CreateChildrenVisitor::visit(vorncom::Parameter& parameter) {
    // The order in these lists is the order in which the children are inserted.
    insert({boundEntry<ViewItemBarGauge>("Bar Gauge", &parameter),
            boundEntry<ViewItemNumberGauge>("Number Gauge", &parameter),
            boundEntry<ViewItemScope>("Scope", &parameter), boundEntry<ViewItemTachoGauge>("Tacho", &parameter)});
    return 0;
}

int CreateChildrenVisitor::visit(vorncom::Table& table) {
    insert({boundEntry<ViewItemGraph>("Graph", &table), boundEntry<ViewItemGrid>("Grid", &table)});
    return 0;
}

int CreateChildrenVisitor::visit(vorncom::ParameterTable& table) {
    insert({boundEntry<ViewItemGraph>("Graph", &table), boundEntry<ViewItemGrid>("Grid", &table)});
    return 0;
}

int CreateChildrenVisitor::visit(vorncom::Map& map) {
    insert({boundEntry<ViewItemGraph>("Graph", &map), boundEntry<ViewItemGrid>("Grid", &map),
            boundEntry<ViewItemMapSiteTarget>("Site Target", &map), boundEntry<ViewItemSlice>("Slice", &map)});
    return 0;
}

int CreateChildrenVisitor::visit(vorncom::LogMap& logMap) {
    // The log map's targets, shown in views of the log map; then the target
    // itself, an object of its own with its own entry and views.
    vorncom::MetaObject* target = logMap.target();
    // The first five entries are bound to the log map and the last three to its target. These
    // eight are made even when the target is null; the target's own entry below makes nine when
    // there is one.
    ViewItemList entries{boundEntry<ViewItemLogMapControlView>("Controller", &logMap),
                         boundEntry<ViewItemGraph>("Graph", &logMap),
                         boundEntry<ViewItemGrid>("Grid", &logMap),
                         boundEntry<ViewItemMapSiteTarget>("Site Target", &logMap),
                         boundEntry<ViewItemSlice>("Slice", &logMap),
                         boundEntry<ViewItemGraph>("Target Graph", target),
                         boundEntry<ViewItemGrid>("Target Grid", target),
                         boundEntry<ViewItemSlice>("Target Slice", target)};
    if (target) {
        ViewItemPtr entry(new ViewItemMetaObject(target));
        // Named for what it is: the target has its log map's name.
        entry->setName(String(tr("%1 Target")).arg(logMap.name()).str());
        entries.push_back(entry);
    }
    insert(entries);
    return 0;
}

int CreateChildrenVisitor::visit(vorncom::LogMapTarget& target) {
    // No site target: a site target view follows the log map's own values.
    insert({boundEntry<ViewItemGraph>("Graph", &target), boundEntry<ViewItemGrid>("Grid", &target),
            boundEntry<ViewItemSlice>("Slice", &target)});
    return 0;
}

// ---- entry points ----

DockedViewPtr makeDefaultView(vorncom::MetaObject& object, Session* session, wxWindow* parent) {
    MakeDefaultViewVisitor visitor(session, parent);
    object.accept(visitor);
    // Null when the kind has no default view or when the view could not be created.
    return visitor.result;
}

ViewItemIcon defaultViewIcon(vorncom::MetaObject& object) {
    DefaultViewIconVisitor visitor;
    object.accept(visitor);
    return visitor.icon;
}

void createDefaultChildren(AbstractViewItem& entry, vorncom::MetaObject& object) {
    CreateChildrenVisitor visitor(entry);
    // Here the entry's type outweighs the object's kind. Calling visit directly skips accept, so
    // any class derived from Parameter gets the gauges, and an object that is no Parameter gets no
    // children.
    if (dynamic_cast<ViewItemParameterList*>(&entry)) {
        // A channel list offers its one channel's gauges, whatever it is.
        if (auto* parameter = dynamic_cast<vorncom::Parameter*>(&object)) visitor.visit(*parameter);
        return;
    }
    object.accept(visitor);
}

}  // namespace vorn
