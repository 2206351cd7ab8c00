/*
 * Turns the current definition of a source into a tree of entries and serves that tree through the
 * model interface. An index holds the parent node and a row, so itemAt and indexOf translate
 * between indexes and entries for the other methods. The source's definitionChanged signal leads
 * to refresh, which calls rebuild when the definition differs from the one held. rebuild makes the
 * category entries before fillObjects, since the latter files objects into them by number.
 * Building uses the silent appendChild, while later edits go through insertItem, insertItems and
 * removeItem, which announce their rows.
 */
#include "app/base/workspace/ViewItemModel.h"
#include "ecu/definition/Category.h"
#include "ecu/definition/EcuItemCollection.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynItem.h"
#include "framework/core/ModelSelection.h"

#include <algorithm>
#include <functional>
#include <map>

namespace vorn {

namespace {

// Keys compare as the catalogue sorts names: without regard to case.
struct NoCaseLess {
    bool operator()(const String& a, const String& b) const { return a.CmpNoCase(b) < 0; }
};

// Cuts the name at its first space or digit: "Fuel Trim" gives "Fuel" and "RPM2" gives "RPM". A
// name that begins with a digit or a space gives an empty key, and a name with neither is its own
// key.
String prefixKey(const String& name) {
    const std::size_t cut = name.find_first_of(L" 0123456789");
    return cut == String::npos ? name : String(name.substr(0, cut));
}

// The name under which the catalogue lists an object.
String displayName(const vorncom::MetaObject& object) { return object.name(); }

}  // namespace

// The root gets a pointer back to this model, which is how an entry deep in the tree can find the
// model to notify.
ViewItemModel::ViewItemModel(Session* session) : m_session(session), m_root(new ViewItemRoot(this)) {}

ViewItemModel::~ViewItemModel() {
    m_sourceConnection.disconnect();
}

// ---- model operations ----

AbstractViewItem* ViewItemModel::itemAt(const ModelIndex& index) const {
    if (index.isInvalid() || index.row() < 0) return nullptr;
    // The private node is the parent of the entry, not the entry itself. A null node stands for
    // the root, so top-level rows resolve either way.
    auto* parent = static_cast<AbstractViewItem*>(index.privateNode());
    if (!parent) parent = m_root.get();
    return parent->childAt(index.row());
}

ModelIndex ViewItemModel::indexOf(const AbstractViewItem* entry) const {
    // The root has no row of its own and is expressed as the invalid index. An entry that its
    // parent does not list, such as one already taken out, also ends up invalid.
    if (!entry || entry == m_root.get()) return ModelIndex();
    AbstractViewItem* parent = entry->parentItem();
    if (!parent) parent = m_root.get();
    const int row = parent->indexOfChild(entry);
    if (row < 0) return ModelIndex();
    return ModelIndex(row, 0, parent);
}

Variant ViewItemModel::data(const ModelIndex& index, int role) const {
    AbstractViewItem* entry = itemAt(index);
    if (!entry) return Variant();
    if (role == DisplayRole) return Variant(entry->name());
    if (role == ToolTipRole) return Variant(entry->toolTip());
    return Variant();
}

bool ViewItemModel::setData(const ModelIndex& index, int role, const Variant& value) {
    AbstractViewItem* entry = itemAt(index);
    // Only names can be edited, and only on entries that carry the name-editable flag. Everything
    // else is refused with false and left unchanged.
    if (!entry || role != DisplayRole || !entry->hasFlag(AbstractViewItem::kNameEditable)) return false;
    entry->setName(value.toString());
    dataChanged(ModelSelection(index), this);
    return true;
}

int ViewItemModel::rowCount(const ModelIndex& parent) const {
    if (parent.isInvalid()) return m_root->childCount();
    AbstractViewItem* entry = itemAt(parent);
    return entry ? entry->childCount() : 0;
}

bool ViewItemModel::hasChildren(const ModelIndex& index) const {
    // The root reports children even when the tree is empty, whereas rowCount gives its real
    // count.
    if (index.isInvalid()) return true;
    AbstractViewItem* entry = itemAt(index);
    return entry && entry->hasChildren();
}

ModelIndex ViewItemModel::index(int row, int column, const ModelIndex& parent) const {
    AbstractViewItem* node = parent.isInvalid() ? m_root.get() : itemAt(parent);
    // The bound comes from the virtual childCount, not from the stored list, because some entries
    // make their children on first count. The new index holds the node and not the child, as
    // itemAt expects.
    if (!node || row < 0 || row >= node->childCount()) return ModelIndex();
    return ModelIndex(row, column, node);
}

ModelIndex ViewItemModel::parent(const ModelIndex& index) const {
    auto* parent = static_cast<AbstractViewItem*>(index.privateNode());
    // Children of the root have no parent index. For deeper rows the node held by the index is
    // itself the parent, so only its own position has to be looked up.
    if (!parent || parent == m_root.get()) return ModelIndex();
    return indexOf(parent);
}

bool ViewItemModel::isExpanded(const ModelIndex& index) const {
    AbstractViewItem* entry = itemAt(index);
    return entry && entry->isExpanded();
}

void ViewItemModel::setExpanded(const ModelIndex& index, bool expanded) {
    if (AbstractViewItem* entry = itemAt(index)) entry->setExpanded(expanded);
}

ViewItemIcon ViewItemModel::iconAt(const ModelIndex& index) const {
    AbstractViewItem* entry = itemAt(index);
    return entry ? entry->icon() : ViewItemIcon();
}

ViewItemIcon ViewItemModel::expandedIconAt(const ModelIndex& index) const {
    AbstractViewItem* entry = itemAt(index);
    return entry ? entry->expandedIcon() : ViewItemIcon();
}

// ---- entry edits ----

void ViewItemModel::signalLayoutChanged() {
    // A listener may change the layout again while it is being told. Calls nest up to 101 deep, at
    // depths 0 to 100, and any deeper one returns without a signal.
    if (m_layoutDepth > 100) return;
    ++m_layoutDepth;
    // The destructor lowers the depth on every way out, including an exception from a listener, so
    // the count cannot stay raised.
    struct Down {
        int& depth;
        ~Down() { --depth; }
    } down{m_layoutDepth};
    layoutChanged();
}

// Adds the entry as the last child of parent, or of the root when parent is null. An entry that
// already has a place is moved, and listeners get the removal before the insertion.
void ViewItemModel::insertItem(AbstractViewItem* parent, const ViewItemPtr& entry) {
    if (!entry) return;
    if (!parent) parent = m_root.get();
    // This reference keeps the entry alive between leaving the old parent and joining the new one,
    // even if the caller passed the very pointer held in the old child list.
    ViewItemPtr keep = entry;
    if (AbstractViewItem* old = entry->parentItem()) {
        const int row = old->indexOfChild(entry.get());
        if (row >= 0) {
            const ModelIndex oldParent = indexOf(old);
            old->takeChildAt(row);
            rowsRemoved(oldParent, row, row);
        }
    }
    parent->appendChild(keep);
    // The row is counted after the append. When the entry moves to the end of its own parent's
    // three children, it leaves and comes back as row 2.
    const int row = parent->childCount() - 1;
    rowsInserted(indexOf(parent), row, row);
    signalLayoutChanged();
}

void ViewItemModel::removeItem(AbstractViewItem* entry) {
    if (!entry || !entry->parentItem()) return;
    AbstractViewItem* parent = entry->parentItem();
    const int row = parent->indexOfChild(entry);
    if (row < 0) return;
    const ModelIndex parentIndex = indexOf(parent);
    // The reference outlasts both signals, so the entry still exists while listeners react to its
    // removal.
    ViewItemPtr keep = parent->takeChildAt(row);
    rowsRemoved(parentIndex, row, row);
    signalLayoutChanged();
}

void ViewItemModel::removeEntriesOf(const vorncom::MetaObject* object) {
    if (!object || !m_root) return;
    // Which entries stand for the object: its own entry, the views bound to
    // it or to the target it owns (a log map's), and lists that held nothing
    // else.
    vorncom::LogMap* const owner = const_cast<vorncom::MetaObject*>(object)->asLogMap();
    // This test also edits: a channel or option list loses the object here. A list of A and B
    // without A stays and is searched further, while a list of A alone becomes empty and is
    // reported for removal. Other entries are reported only if they are object entries or object
    // views, so a folder or category bound to the object remains.
    const auto boundTo = [object, owner](AbstractViewItem& entry) {
        if (auto* list = dynamic_cast<ViewItemParameterList*>(&entry)) {
            if (!list->removeObject(object)) return false;
            return list->objects().empty();
        }
        vorncom::MetaObject* bound = entry.object();
        if (!bound) return false;
        if (bound != object && !(owner && bound->asLogMapTarget() && bound->logMap() == owner)) return false;
        return dynamic_cast<ViewItemMetaObject*>(&entry) || dynamic_cast<ViewItemObjectView*>(&entry);
    };
    // Entries are collected first and removed afterwards, because removal would change the child
    // lists being walked. The references keep them valid until their turn.
    std::vector<ViewItemPtr> doomed;
    std::function<void(AbstractViewItem&)> walk = [&](AbstractViewItem& entry) {
        // Walking the stored children avoids childCount, which could create children just to
        // search them. Nothing below a doomed entry is visited, as it leaves together with that
        // entry.
        for (const ViewItemPtr& child : entry.children()) {
            if (boundTo(*child))
                doomed.push_back(child);
            else
                walk(*child);
        }
    };
    walk(*m_root);
    for (const ViewItemPtr& entry : doomed) removeItem(entry.get());
}

// Appends a batch under one row announcement: three entries added to a parent with four children
// are reported as rows 4 to 6. Unlike insertItem it announces no removal from an old parent and
// sends no layout signal, so it suits entries that are not in a tree yet.
void ViewItemModel::insertItems(AbstractViewItem* parent, const ViewItemList& entries) {
    if (entries.empty()) return;
    if (!parent) parent = m_root.get();
    const int first = parent->childCount();
    for (const ViewItemPtr& entry : entries) parent->appendChild(entry);
    rowsInserted(indexOf(parent), first, parent->childCount() - 1);
}

// ---- the catalogue ----

void ViewItemModel::setSession(Session* session, ViewItemSource* source) {
    m_session = session;
    // With the same source the connection and the tree are kept, and only the refresh below runs.
    if (source != m_source.get()) {
        m_sourceConnection.disconnect();
        reset();
        m_source = source;
        if (source) m_sourceConnection = source->definitionChanged.connect(this, &ViewItemModel::refresh);
    }
    refresh();
}

// Compares the source's definition with the held one by pointer, so an unchanged definition keeps
// its tree, including entries added since. The layout and rebuilt signals go out even then.
void ViewItemModel::refresh() {
    ViewItemSource* source = m_source.get();
    if (!source) {
        reset();
        return;
    }
    {
        // Holds back only dataChanged while the tree is replaced. Row and layout signals still go
        // out, and the block ends with this scope, before the final signals.
        SignalBlocker blocked(*dataChanged);
        if (!m_definition) reset();
        vorncom::Vyn* current = source->currentDefinition();
        if (current != m_definition.get()) {
            reset();
            m_definition = current;
            if (current) rebuild(*current);
        }
    }
    signalLayoutChanged();
    rebuilt();
}

void ViewItemModel::reset() {
    // The old root is held until the end, because its child count is needed for the announcement.
    // By then the new empty root is in place, so a listener that asks the model sees no rows.
    RCPtr<ViewItemRoot> old = m_root;
    m_root = new ViewItemRoot(this);
    m_top.reset();
    m_views.reset();
    m_all.reset();
    m_allGrouped.reset();
    m_categorised.reset();
    m_profiles.reset();
    m_userFolder.reset();
    m_categories.clear();
    if (old && old->childCount() > 0) rowsRemoved(ModelIndex(), 0, old->childCount() - 1);
    signalLayoutChanged();
}

// Expects the empty root that reset leaves. Everything is hung in with appendChild, which tells no
// one, and a single layout signal follows at the end.
void ViewItemModel::rebuild(vorncom::Vyn& definition) {
    m_top = new ViewItem(definition.name() + definition.version());
    m_top->setIcon(ViewItemIcon(String(L"view-explorer.png")));
    m_root->appendChild(m_top);

    m_categorised = new ViewItemFolder(String(L"Categorised"));
    m_top->appendChild(m_categorised);
    if (definition.profiles().count() > 0) {
        m_profiles = new ViewItemFolder(String(L"Profiles"));
        m_top->appendChild(m_profiles);
    }
    m_all = new ViewItemFolder(String(L"All"));
    m_top->appendChild(m_all);
    m_allGrouped = new ViewItemFolder(String(L"All (Grouped)"));
    m_top->appendChild(m_allGrouped);
    m_views = new ViewItemFolder(String(L"Views"));
    m_top->appendChild(m_views);
    m_views->setExpanded(true);
    m_userFolder.reset();

    const int categoryCount = definition.categories().count();
    m_categories.clear();
    for (int i = 0; i < categoryCount; ++i) {
        vorncom::Category* category = definition.category(i);
        // An entry is made even for a null category, so that position i in m_categories stays
        // category number i for the lookups that follow.
        RCPtr<ViewItemCategory> entry(new ViewItemCategory(category));
        // The name is set while the entry is still outside the tree, so setName finds no model to
        // notify.
        if (category && !category->displayName().empty()) entry->setName(category->displayName());
        m_categories.push_back(entry);
    }
    // A second pass is needed because a category may name a parent that comes later in the list. A
    // parent number that is negative, out of range or its own puts the category directly under
    // "Categorised".
    for (int i = 0; i < categoryCount; ++i) {
        vorncom::Category* category = definition.category(i);
        const int parentIndex = category ? category->parentIndex() : -1;
        AbstractViewItem* parent = parentIndex >= 0 && parentIndex < categoryCount && parentIndex != i
                                       ? m_categories[std::size_t(parentIndex)].get()
                                       : m_categorised.get();
        if (parent->isAncestorOf(m_categories[std::size_t(i)].get())) parent = m_categorised.get();
        parent->appendChild(m_categories[std::size_t(i)]);
    }

    const ViewItemPtr kinds[] = {
        new ViewItemAspectSelector,
        new ViewItemAudit,
        new ViewItemBarGauge,
        new ViewItemButton,
        new ViewItemParameterList(String(L"Channel List")),
        new ViewItemCheckBox,
        new ViewItemPot,
        new ViewItemGroupPanel,
        new ViewItemImage,
        new ViewItemLabel,
        new ViewItemMedia,
        new ViewItemNotes,
        new ViewItemNumberEdit,
        new ViewItemNumberGauge,
        new ViewItemOptionEditor,
        new ViewItemOptionSelectionList(String(L"Option Selection List")),
        new ViewItemOptionsFullList(String(L"Options Full List")),
        new ViewItemRadioButton,
        new ViewItemScope,
        new ViewItemSequencer,
        new ViewItemSignalGenerator,
        new ViewItemTachoGauge,
        new ViewItemToggleButton,
    };
    // The kinds named "default" in the catalogue show their kind's icon; the
    // others carry theirs from the start.
    for (const ViewItemPtr& kind : kinds) {
        if (!dynamic_cast<ViewItemAspectSelector*>(kind.get()) && !dynamic_cast<ViewItemAudit*>(kind.get()) &&
            !dynamic_cast<ViewItemSequencer*>(kind.get()) && !dynamic_cast<ViewItemSignalGenerator*>(kind.get()))
            kind->setIcon(kind->icon());
        m_views->appendChild(kind);
    }

    // The category entries must exist by now, as this first call also files the objects into them.
    fillObjects(definition, *m_all, -2, false);
    fillObjects(definition, *m_allGrouped, -2, true);

    if (m_profiles) {
        ViewItemPtr main(new ViewItemFolder(String(L"Main Profile")));
        fillObjects(definition, *main, -1, false);
        m_profiles->appendChild(main);
        for (int i = 0; i < definition.profiles().count(); ++i) {
            vorncom::Profile* profile = definition.profile(i);
            // A null profile is skipped, but i still counts it, so the number passed to
            // fillObjects remains the profile's place in the definition.
            if (!profile) continue;
            ViewItemPtr folder(new ViewItemFolder(profile->name()));
            fillObjects(definition, *folder, i, false);
            m_profiles->appendChild(folder);
        }
    }

    // Sorting comes last and reaches every level, so the order of the appends above does not show.
    // The folders end up as "All", "All (Grouped)", "Categorised", "Profiles", "Views".
    sortChildren(*m_top);
    signalLayoutChanged();
}

// Adds one folder for each kind of object under parent. The profile number is handed to
// isInProfiles as it is; callers pass -2 for the two "All" trees, -1 for "Main Profile" and
// otherwise the profile's index.
void ViewItemModel::fillObjects(vorncom::Vyn& definition, AbstractViewItem& parent, int profile, bool grouped) {
    const std::vector<int> filter{profile};
    // Categories are filled in the ungrouped "All" pass alone. Doing it in the grouped or profile
    // passes too would list the same members repeatedly.
    const bool registerCategories = profile == -2 && &parent == m_all.get();
    const auto passes = [&](vorncom::VynItem* item, bool filtered) {
        return item && !item->isHidden() && (!filtered || item->isInProfiles(filter));
    };
    // Numbers outside the category list are ignored. The plain pointers stay valid because
    // m_categories holds references to the entries.
    const auto categoriesOf = [&](vorncom::VynItem& item) {
        std::vector<ViewItemCategory*> out;
        for (int32_t index : item.categories())
            if (index >= 0 && index < static_cast<int>(m_categories.size()))
                out.push_back(m_categories[std::size_t(index)].get());
        return out;
    };
    // Grouping happens while the folder is still detached. A folder without children is never
    // appended and goes away with its last reference.
    const auto finish = [&](const ViewItemPtr& folder) {
        if (grouped) groupByPrefix(*folder);
        if (folder->hasChildren()) parent.appendChild(folder);
    };

    {
        ViewItemPtr folder(new ViewItemParameterList(String(L"Channels")));
        folder->setIcon(ViewItemIcon(String(L"parameter.png")));
        const vorncom::EcuItemCollection& list = definition.channels();
        for (int i = 0; i < list.count(); ++i) {
            vorncom::VynItem* item = list.at(i);
            if (!passes(item, true)) continue;
            // Each channel becomes a list of just itself, the form in which channel lists can be
            // merged with one another.
            ViewItemPtr entry(new ViewItemParameterList(displayName(*item), item));
            entry->setIcon(ViewItemIcon(String(L"parameter.png")));
            folder->appendChild(entry);
            if (registerCategories)
                for (ViewItemCategory* category : categoriesOf(*item)) category->addParameter(item);
        }
        finish(folder);
    }
    {
        ViewItemPtr folder(new ViewItemOptionsFullList(String(L"Options")));
        folder->setIcon(ViewItemIcon(String(L"option.png")));
        const vorncom::EcuItemCollection& list = definition.options();
        for (int i = 0; i < list.count(); ++i) {
            vorncom::VynItem* item = list.at(i);
            if (!passes(item, true)) continue;
            ViewItemPtr entry(new ViewItemOptionSelectionList(displayName(*item), item));
            entry->setIcon(ViewItemIcon(String(L"option.png")));
            folder->appendChild(entry);
            if (registerCategories)
                for (ViewItemCategory* category : categoriesOf(*item)) category->addOption(item);
        }
        finish(folder);
    }
    const auto objects = [&](const wchar_t* name, const wchar_t* icon, const vorncom::EcuItemCollection& list,
                             bool filtered) {
        ViewItemPtr folder(new ViewItem(String(name)));
        folder->setIcon(ViewItemIcon(String(icon)));
        for (int i = 0; i < list.count(); ++i) {
            vorncom::VynItem* item = list.at(i);
            if (!passes(item, filtered)) continue;
            ViewItemPtr entry(new ViewItemMetaObject(item));
            folder->appendChild(entry);
            // An entry has one parent, so each category gets its own copy. A map in two categories
            // therefore has three entries after this pass, one here and two clones.
            if (registerCategories)
                for (ViewItemCategory* category : categoriesOf(*item)) category->appendChild(ViewItemPtr(entry->clone()));
        }
        finish(folder);
    };
    objects(L"Tables", L"table-graph.png", definition.tables(), true);
    objects(L"Maps", L"map-graph.png", definition.maps(), true);
    // Log maps skip the profile test and so appear under every profile, though hidden ones are
    // still left out.
    if (definition.logMaps().count() > 0) objects(L"Log Maps", L"logmap-graph.png", definition.logMaps(), false);
}

// Puts children that share a key into a folder named after it, and returns a child with a unique
// key directly. "Fuel Trim", "fuel map" and "Idle" become a folder "Fuel" with two entries, beside
// "Idle". Keys differing only in case fall together, and the first one met supplies the folder's
// name.
void ViewItemModel::groupByPrefix(AbstractViewItem& folder) {
    ViewItemList children;
    // The local list now owns the children, so they survive while the folder is empty.
    folder.takeAllChildren(children);
    std::map<String, ViewItemList, NoCaseLess> byKey;
    for (const ViewItemPtr& child : children) byKey[prefixKey(child->name())].push_back(child);
    for (auto& [key, members] : byKey) {
        if (members.size() == 1) {
            folder.appendChild(members.front());
            continue;
        }
        ViewItemPtr group(new ViewItemFolder(key));
        for (const ViewItemPtr& member : members) group->appendChild(member);
        folder.appendChild(group);
    }
}

// Sorts the whole subtree, unlike the entry's own sortChildren, which orders one level. It sends
// no signal, so the caller has to announce the new layout.
void ViewItemModel::sortChildren(AbstractViewItem& entry) {
    ViewItemList children;
    entry.takeAllChildren(children);
    // The stable sort keeps names that are equal apart from case in the order in which they were
    // added.
    std::stable_sort(children.begin(), children.end(), [](const ViewItemPtr& a, const ViewItemPtr& b) {
        return a->name().CmpNoCase(b->name()) < 0;
    });
    for (const ViewItemPtr& child : children) {
        entry.appendChild(child);
        sortChildren(*child);
    }
}

}  // namespace vorn
