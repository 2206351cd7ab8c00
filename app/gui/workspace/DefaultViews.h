#pragma once
// What the catalogue offers for an ECU object, decided by the object's kind
// alone: the view made when its entry is opened or dropped (a channel grid
// for a channel, an option grid for an option, the graph for tables, maps,
// log maps and a log map's target), the entry's icon, and the entries below
// it (the gauges of a channel; graph, grid, slice, site target and
// controller views of tables, maps and log maps; a log map's target, listed
// under its log map with its graph, grid and slice). Any other kind gets
// none of them.
//
// GUI thread only.

#include "app/base/workspace/ViewItem.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/workspace/ViewCreation.h"
#include "ecu/definition/Visitor.h"

class Session;
class wxWindow;

namespace vorncom {
class LogMap;
class LogMapTarget;
class Map;
class MetaObject;
class Option;
class Parameter;
class ParameterTable;
class Table;
}  // namespace vorncom

namespace vorn {

class MakeDefaultViewVisitor : public Visitor,
                               public VTarget<vorncom::MetaObject>,
                               public VTarget<vorncom::Parameter>,
                               public VTarget<vorncom::Option>,
                               public VTarget<vorncom::Table>,
                               public VTarget<vorncom::Map>,
                               public VTarget<vorncom::ParameterTable>,
                               public VTarget<vorncom::LogMap>,
                               public VTarget<vorncom::LogMapTarget> {
public:
    MakeDefaultViewVisitor(Session* session, wxWindow* parent) : session(session), parent(parent) {}

    int visit(vorncom::MetaObject&) override { return 0; }
    int visit(vorncom::Parameter& parameter) override;
    int visit(vorncom::Option& option) override;
    int visit(vorncom::Table& table) override;
    int visit(vorncom::Map& map) override;
    int visit(vorncom::ParameterTable& table) override;
    int visit(vorncom::LogMap& logMap) override;
    int visit(vorncom::LogMapTarget& target) override;

    Session* session;
    wxWindow* parent;
    DockedViewPtr result;

private:
    int graph(vorncom::MetaObject& object);
};

class DefaultViewIconVisitor : public Visitor,
                               public VTarget<vorncom::MetaObject>,
                               public VTarget<vorncom::Parameter>,
                               public VTarget<vorncom::Option>,
                               public VTarget<vorncom::Table>,
                               public VTarget<vorncom::Map>,
                               public VTarget<vorncom::ParameterTable>,
                               public VTarget<vorncom::LogMap>,
                               public VTarget<vorncom::LogMapTarget> {
public:
    int visit(vorncom::MetaObject&) override { return 0; }
    int visit(vorncom::Parameter&) override { return use("parameter.png"); }
    int visit(vorncom::Option&) override { return use("option.png"); }
    int visit(vorncom::Table&) override { return use("table-graph.png"); }
    int visit(vorncom::Map&) override { return use("map-graph.png"); }
    int visit(vorncom::ParameterTable&) override { return use("parameter-table.png"); }
    int visit(vorncom::LogMap&) override { return use("logmap-graph.png"); }
    int visit(vorncom::LogMapTarget&) override { return use("logmap-graph.png"); }

    ViewItemIcon icon;

private:
    int use(const char* name) {
        icon = ViewItemIcon(String(name));
        return 0;
    }
};

class CreateChildrenVisitor : public Visitor,
                              public VTarget<vorncom::MetaObject>,
                              public VTarget<vorncom::Parameter>,
                              public VTarget<vorncom::Option>,
                              public VTarget<vorncom::Table>,
                              public VTarget<vorncom::Map>,
                              public VTarget<vorncom::ParameterTable>,
                              public VTarget<vorncom::LogMap>,
                              public VTarget<vorncom::LogMapTarget> {
public:
    explicit CreateChildrenVisitor(AbstractViewItem& entry);

    int visit(vorncom::MetaObject&) override { return 0; }
    int visit(vorncom::Parameter& parameter) override;
    int visit(vorncom::Option&) override { return 0; }
    int visit(vorncom::Table& table) override;
    int visit(vorncom::Map& map) override;
    int visit(vorncom::ParameterTable& table) override;
    int visit(vorncom::LogMap& logMap) override;
    int visit(vorncom::LogMapTarget& target) override;

    ViewItemPtr item;
    ViewItemModel* model;

private:
    void insert(const ViewItemList& entries);
};

// The three decisions for one object; what the catalogue's entries use.
DockedViewPtr makeDefaultView(vorncom::MetaObject& object, Session* session, wxWindow* parent);
ViewItemIcon defaultViewIcon(vorncom::MetaObject& object);
void createDefaultChildren(AbstractViewItem& entry, vorncom::MetaObject& object);

}  // namespace vorn
