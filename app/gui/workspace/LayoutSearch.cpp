/*
 * Flattens the layout model's node tree into search records and leads from a record back to the
 * screen. rebuild walks the tree depth first through indexNode, which gets its records from
 * recordFor, so each node has one entry in m_nodes. Records added directly for titles and ECU
 * objects have no node, and reveal reaches those by climbing to an ancestor that has one.
 */
#include "app/gui/workspace/LayoutSearch.h"
#include "app/base/core/ClassRegistries.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/workspace/AppView.h"
#include "app/gui/workspace/LayoutModel.h"
#include "app/gui/workspace/TabsView.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/definition/MetaObject.h"

namespace vorn {

namespace {

String windowClassName(wxWindow* window) { return window ? ViewRegistry::instance().className(*window) : String(); }

// The class a layout stores for the target's type.
String persistentClassName(const LayoutTarget& target) {
    // Tabs views are looked up by type, not as windows. typeid goes through a reference, so for a
    // polymorphic object it gives the actual class.
    if (target.tag == LayoutTarget::Tabs) {
        const auto& tabs = *target.tabs();
        return ViewRegistry::instance().nameOfType(typeid(tabs));
    }
    return windowClassName(target.asWindow());
}

// The ECU objects a view shows; views name the one they show as current.
std::vector<vorncom::MetaObject*> viewObjects(AppView& view) {
    std::vector<vorncom::MetaObject*> out;
    if (vorncom::MetaObject* object = view.currentObject()) out.push_back(object);
    return out;
}

}  // namespace

LayoutModelNode* LayoutTreeIndex::nodeOf(const IndexRecord* record) {
    return record ? dynamic_cast<LayoutModelNode*>(record->node.get()) : nullptr;
}

IndexRecord* LayoutTreeIndex::recordFor(LayoutModelNode* node, IndexRecord* parent) {
    if (!node) return nullptr;
    // A known node keeps its first record; title and parent matter only when the record is made.
    if (auto it = m_nodes.find(node); it != m_nodes.end()) return it->second;
    IndexRecord* record = addRecord(node->title(), parent);
    record->node = node;
    m_nodes.emplace(node, record);
    return record;
}

void LayoutTreeIndex::rebuild(LayoutModelNode* root) {
    clear();
    // The map points into the records that clear() has just dropped, so both have to be emptied
    // together.
    m_nodes.clear();
    if (!root) return;
    Batch batch(*this);
    for (int i = 0; i < root->childCount(); ++i) {
        LayoutModelNode* child = root->childNode(i);
        IndexRecord* record = recordFor(child, nullptr);
        indexNode(child, record);
    }
}

void LayoutTreeIndex::indexNode(LayoutModelNode* node, IndexRecord* record) {
    const LayoutTarget target = node->target();
    // A page that is not loaded has no live windows to walk, so its stored titles become records
    // without a node, and the child walk is skipped.
    if (node->pageNotLoaded() && target.tag == LayoutTarget::Page) {
        record->className = persistentClassName(target);
        for (const String& title : target.workPage()->windowTitles()) addRecord(title, record);
        return;
    }
    const auto addViewObjects = [this, record](wxWindow* window) {
        if (AppView* view = appViewOf(window))
            for (vorncom::MetaObject* object : viewObjects(*view))
                if (object) addRecord(object->name(), record);
    };
    switch (target.tag) {
        case LayoutTarget::Root:
        case LayoutTarget::Page:
        case LayoutTarget::Tabs:
        case LayoutTarget::TabCtrl:
        case LayoutTarget::Group: record->className = persistentClassName(target); break;
        case LayoutTarget::Component: record->className = dockClassName(*target.dockComponent()); break;
        case LayoutTarget::Window:
            record->className = windowClassName(target.plainWindow());
            addViewObjects(target.plainWindow());
            break;
        case LayoutTarget::Docked: {
            DockedWindow* docked = target.dockedWindow();
            const String dockedClass = dockClassName(*docked);
            const auto infos = docked->windows().infos();
            for (const RCPtr<DockedWindowInfo>& info : infos) {
                IndexRecord* entry = addRecord(info->title, record);
                entry->className = dockedClass;
                record->className = windowClassName(info->window());
                addViewObjects(info->window());
            }
            break;
        }
        default: break;
    }
    // The record of this node is the parent of its children's records, which gives reveal the
    // chain it climbs.
    for (int i = 0; i < node->childCount(); ++i) {
        LayoutModelNode* child = node->childNode(i);
        indexNode(child, recordFor(child, record));
    }
}

void LayoutTreeIndex::reveal(IndexRecord* record) {
    if (!record) return;
    if (LayoutModelNode* node = nodeOf(record)) {
        node->reveal();
        return;
    }
    std::vector<String> path;
    // Climbs until a record has a live node, putting each title in front so the path reads top
    // down. For a hit "RPM" under "Gauges" under a live page, path becomes {"Gauges", "RPM"}.
    IndexRecord* ancestor = record;
    while (ancestor && !nodeOf(ancestor)) {
        path.insert(path.begin(), ancestor->title);
        ancestor = ancestor->parent;
    }
    // With no live node anywhere above, there is no place to start from and nothing is shown.
    if (!ancestor) return;
    LayoutModelNode* start = nodeOf(ancestor);
    // The ancestor is shown before its target is read, and the remaining titles are then followed
    // from there.
    start->reveal();
    revealLayoutPath(start->target(), path);
}

}  // namespace vorn
