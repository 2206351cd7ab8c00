/*
 * Rebuild fills two tables in one pass over the source: the groups list the source rows of each
 * fold, and the places lead a source row back to its group and position. Mapping to the source
 * reads the first table, mapping from it the second. Texts, flags and colours are answered here
 * for a fold header and otherwise fetched from the source through the mapped index. A child index
 * differs from a top-level one by its private node, which holds the fold's row. The tables are as
 * fresh as the last rebuild, so it has to run before listeners are notified.
 */
#include "framework/core/ModelProxyFold.h"

#include <algorithm>
#include <unordered_map>

namespace vorn {

namespace {
// Null until a lookup is installed; installing null brings the built-in colours back.
ThemeColourLookup g_themeColourLookup = nullptr;
}  // namespace

void setThemeColourLookup(ThemeColourLookup lookup) { g_themeColourLookup = lookup; }

// An installed lookup answers for every id, and the switch serves only without one. Then a
// header's background, id 15, is 0xF0F0F0, and its text, id 18, has no case and falls to 0x000000.
uint32_t themeColourOf(int id) {
    if (g_themeColourLookup) return g_themeColourLookup(id);
    switch (id) {
    case 5: return 0xFFFFFF;   // window
    case 15: return 0xF0F0F0;  // panel background
    case 16: return 0xA0A0A0;  // shadow
    case 17: return 0x6D6D6D;  // greyed text
    default: return 0x000000;  // panel text and anything else
    }
}

// Compares the fold row and not the address, because mapFromSource makes a new node at each call
// while index shares one per fold. A null or differently typed node fails the cast and is unequal.
bool ModelDecoratorFoldPrivate::equals(const ModelPrivate* other) const {
    auto* fold = dynamic_cast<const ModelDecoratorFoldPrivate*>(other);
    return fold && fold->groupRow == groupRow;
}

// "Boost 12" gives "Boost", and a text with neither space nor digit is its own key. A text that
// starts with a digit or space gives the empty key, so "7 days" and "300" share one group.
String ModelProxyFold::foldKey(const String& text) {
    const std::size_t end = text.find_first_of(L" 0123456789");
    return end == String::npos ? text : String(text.substr(0, end));
}

void ModelProxyFold::setFoldColumn(int column) {
    m_foldColumn = column;
    rebuild();
    notifyAllChanged();
}

// While folding is off the tables are not maintained, so switching it on relies on this rebuild to
// catch up with the source.
void ModelProxyFold::setFoldingEnabled(bool enabled) {
    m_foldingEnabled = enabled;
    rebuild();
    notifyAllChanged();
}

// Groups stand in the order of their first member. The texts Boost 1, Alpha, boost limit give the
// groups Boost with rows 0 and 2 and Alpha with row 1; source row 2 then has the place group 0,
// position 1.
void ModelProxyFold::rebuild() {
    Model* source = sourceModel();
    if (!source) {
        m_groups.clear();
        m_places.clear();
        return;
    }
    // The old tables stay as they are, since the queries bypass them while folding is off.
    if (!m_foldingEnabled) return;
    m_groups.clear();
    m_childNodes.clear();
    // A negative count would turn into a huge size in the assign below.
    const int n = std::max(0, source->rowCount(rootIndex()));
    m_places.assign(static_cast<std::size_t>(n), Place());
    // Lower-cased key -> group, in place of a search through the groups.
    std::unordered_map<std::wstring, int> byKey;
    for (int row = 0; row < n; ++row) {
        const String key = foldKey(source->text(source->index(row, m_foldColumn, rootIndex()), DisplayRole));
        // The size is the number the new group will get; for a key already present try_emplace
        // ignores it and yields the existing group.
        auto [it, added] = byKey.try_emplace(key.Lower().ToStdWstring(), static_cast<int>(m_groups.size()));
        if (added) m_groups.push_back(Group{key, {}});
        // Taken only after the push_back, which may move the groups in memory.
        Group& group = m_groups[static_cast<std::size_t>(it->second)];
        // The size before the row is appended is the row's position in the group.
        m_places[static_cast<std::size_t>(row)] = Place{it->second, static_cast<int>(group.rows.size())};
        group.rows.push_back(row);
    }
}

const ModelDecoratorFoldPrivate* ModelProxyFold::foldPrivate(const ModelIndex& index) {
    return dynamic_cast<const ModelDecoratorFoldPrivate*>(index.privateNode());
}

// A group of one row yields -1 as well, so callers treat it as an ordinary item and forward it to
// the source.
int ModelProxyFold::headerGroup(const ModelIndex& index) const {
    if (index.isInvalid() || foldPrivate(index)) return -1;
    const int row = index.row();
    if (row < 0 || row >= static_cast<int>(m_groups.size())) return -1;
    return m_groups[static_cast<std::size_t>(row)].rows.size() > 1 ? row : -1;
}

// ---- Model operations --------------------------------------------------------

int ModelProxyFold::rowCount(const ModelIndex& parent) const {
    if (!sourceModel()) return 0;
    if (!m_foldingEnabled) return ModelProxy::rowCount(parent);
    if (parent.isInvalid()) return static_cast<int>(m_groups.size());
    if (foldPrivate(parent)) return 0;
    const int row = parent.row();
    if (row < 0 || row >= static_cast<int>(m_groups.size())) return 0;
    const int size = static_cast<int>(m_groups[static_cast<std::size_t>(row)].rows.size());
    // A lone row is itself the top-level item, so it has no children.
    return size == 1 ? 0 : size;
}

int ModelProxyFold::columnCount(const ModelIndex& parent) const {
    Model* source = sourceModel();
    if (!source) return 1;
    if (!m_foldingEnabled) return ModelProxy::columnCount(parent);
    const ModelIndex mapped = mapToSource(parent);
    // A fold header has no source item; its children have the columns of
    // the source's top level.
    return source->columnCount(headerGroup(parent) >= 0 ? rootIndex() : mapped);
}

ModelIndex ModelProxyFold::index(int row, int column, const ModelIndex& parent) const {
    Model* source = sourceModel();
    if (source && !m_foldingEnabled) return source->index(row, column, parent);
    if (parent.isInvalid()) return ModelIndex(row, column);
    const int group = parent.row();
    if (group < 0 || group >= static_cast<int>(m_groups.size()))
        return ModelIndex(row, column, new ModelDecoratorFoldPrivate(group));
    // Rebuild empties the nodes, so the first child index asked for afterwards sizes the table to
    // the new groups.
    if (m_childNodes.size() != m_groups.size()) m_childNodes.resize(m_groups.size());
    RCPtr<ModelDecoratorFoldPrivate>& node = m_childNodes[static_cast<std::size_t>(group)];
    if (!node) node = RCPtr<ModelDecoratorFoldPrivate>(new ModelDecoratorFoldPrivate(group));
    return ModelIndex(row, column, node.get());
}

ModelIndex ModelProxyFold::parent(const ModelIndex& index) const {
    if (!isActive()) return ModelProxy::parent(index);
    if (const ModelDecoratorFoldPrivate* fold = foldPrivate(index)) return ModelIndex(fold->groupRow, -1);
    return rootIndex();
}

// Children go through their fold's row list, and a lone row goes to its only member. A header with
// several members stands for no single source item and gives the invalid index, so callers that
// can meet one test headerGroup first.
ModelIndex ModelProxyFold::mapToSource(const ModelIndex& index) const {
    Model* source = sourceModel();
    if (!source) return invalidIndex();
    if (!m_foldingEnabled || index.isInvalid()) return index;
    const int groupCount = static_cast<int>(m_groups.size());
    if (const ModelDecoratorFoldPrivate* fold = foldPrivate(index)) {
        if (fold->groupRow < 0 || fold->groupRow >= groupCount) return invalidIndex();
        const Group& group = m_groups[static_cast<std::size_t>(fold->groupRow)];
        if (index.row() < 0 || index.row() >= static_cast<int>(group.rows.size())) return invalidIndex();
        return source->index(group.rows[static_cast<std::size_t>(index.row())], index.column(), rootIndex());
    }
    if (index.row() < 0 || index.row() >= groupCount) return invalidIndex();
    const Group& group = m_groups[static_cast<std::size_t>(index.row())];
    if (group.rows.size() != 1) return invalidIndex();
    return source->index(group.rows.front(), index.column(), rootIndex());
}

// The group's size decides the shape of the result: a lone row becomes a top-level index at its
// group's number, while a member of a larger group becomes a child at its position, carrying the
// fold's row.
ModelIndex ModelProxyFold::mapFromSource(const ModelIndex& index) const {
    if (!isActive() || index.isInvalid()) return index;
    const int row = index.row();
    if (row < 0 || row >= static_cast<int>(m_places.size())) return invalidIndex();
    const Place& place = m_places[static_cast<std::size_t>(row)];
    if (place.group < 0) return invalidIndex();
    if (m_groups[static_cast<std::size_t>(place.group)].rows.size() == 1) return ModelIndex(place.group, index.column());
    return ModelIndex(place.position, index.column(), new ModelDecoratorFoldPrivate(place.group));
}

String ModelProxyFold::text(const ModelIndex& index, int role) const {
    if (!isActive()) return ModelProxy::text(index, role);
    const int group = headerGroup(index);
    // The name appears in the fold column alone, whatever the role; other header cells are empty.
    if (group >= 0) return index.column() == m_foldColumn ? m_groups[static_cast<std::size_t>(group)].name : String();
    return sourceModel()->text(mapToSource(index), role);
}

uint32_t ModelProxyFold::flags(const ModelIndex& index) const {
    Model* source = sourceModel();
    if (!source) return 0;
    if (!m_foldingEnabled) return ModelProxy::flags(index);
    if (headerGroup(index) >= 0) return ItemSelectable | ItemEnabled;
    return source->flags(mapToSource(index));
}

bool ModelProxyFold::colour(const ModelIndex& index, int role, uint32_t& colour) const {
    if (!isActive()) return ModelProxy::colour(index, role, colour);
    if (headerGroup(index) >= 0) {
        if (role == TextColourRole) {
            colour = themeColourOf(kHeaderTextColour);
            return true;
        }
        if (role == BackgroundColourRole) {
            colour = themeColourOf(kHeaderBackgroundColour);
            return true;
        }
        // Other colour roles are left unset for a header, which has no source item to ask.
        return false;
    }
    return sourceModel()->colour(mapToSource(index), role, colour);
}

bool ModelProxyFold::hasChildren(const ModelIndex& index) const {
    if (!isActive()) return ModelProxy::hasChildren(index);
    return rowCount(index) > 0;
}

bool ModelProxyFold::mayHaveChildren(const ModelIndex& index) const {
    if (!isActive()) return ModelProxy::mayHaveChildren(index);
    return true;
}

void ModelProxyFold::notifySourceModelChanged(Model* source) {
    rebuild();
    ModelProxy::notifySourceModelChanged(source);
}

// ---- Source signals ----------------------------------------------------------

void ModelProxyFold::onSourceRowsInserted(const ModelIndex& parent, int first, int last) {
    // Folding on, the dataChanged that follows every insertion rebuilds.
    if (!m_foldingEnabled) rowsInserted(parent, first, last);
}

// A range of source rows may be scattered over several folds, so with folding on it is not passed
// on as a range.
void ModelProxyFold::onSourceRowsRemoved(const ModelIndex& parent, int first, int last) {
    if (!m_foldingEnabled) rowsRemoved(parent, first, last);
}

void ModelProxyFold::onSourceColumnsInserted(const ModelIndex& parent, int first, int last) {
    columnsInserted(mapFromSource(parent), first, last);
}

void ModelProxyFold::onSourceColumnsRemoved(const ModelIndex& parent, int first, int last) {
    columnsRemoved(mapFromSource(parent), first, last);
}

// A single changed text can move its row to another fold, or turn a plain row into a fold, so the
// change is announced for the whole model instead of the changed indexes.
void ModelProxyFold::onSourceDataChanged(const ModelSelection& changed, const Model* model) {
    if (!m_foldingEnabled) {
        ModelProxy::onSourceDataChanged(changed, model);
        return;
    }
    rebuild();
    notifyAllChanged();
}

}  // namespace vorn
