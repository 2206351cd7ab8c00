#include "framework/core/ModelProxySort.h"

#include "framework/core/ArchiveXml.h"
#include "framework/core/Settings.h"

#include <algorithm>

namespace vorn {

void ModelProxySort::setSort(int column, ModelSortMode mode) {
    m_sortColumn = column;
    m_sortMode = mode;
    invalidate();
    notifyAllChanged();
}

void ModelProxySort::setSortColumn(int column) {
    m_sortColumn = column;
    invalidate();
    notifyAllChanged();
}

void ModelProxySort::setSortMode(ModelSortMode mode) {
    m_sortMode = mode;
    invalidate();
    notifyAllChanged();
}

String ModelProxySort::sortState() const {
    try {
        ArchiveXml archive(Archive::Save);
        int column = m_sortColumn;
        int mode = m_sortMode;
        {
            ArchiveElement sorting(archive, L"sorting");
            archiveIntAttribute(archive, L"col", column);
            archiveIntAttribute(archive, L"mode", mode);
        }
        String text;
        archive.toString(text, false);
        return text;
    } catch (...) {
        return String();
    }
}

void ModelProxySort::setSortState(const String& text) {
    int column = 0;
    int mode = 0;
    try {
        ArchiveXml archive(Archive::Load);
        archive.fromString(text);
        ArchiveElement sorting(archive, L"sorting");
        if (!sorting) return;
        const bool haveColumn = archiveIntAttribute(archive, L"col", column);
        const bool haveMode = archiveIntAttribute(archive, L"mode", mode);
        if (!haveColumn || !haveMode) return;
    } catch (...) {
        return;
    }
    // A mode outside the three known ones would sort nothing sensible.
    if (mode < SortNone || mode > SortDescending) return;
    if (column == m_sortColumn && mode == m_sortMode) return;
    setSort(column, static_cast<ModelSortMode>(mode));
}

std::shared_ptr<SettingsProperty> ModelProxySort::stateSetting(const String& name) {
    GuardedPtr<ModelProxySort> self(this);
    return std::make_shared<SettingsPropertyLambda>(
        name,
        [self]() {
            ModelProxySort* proxy = self.get();
            return proxy ? Variant(proxy->sortState()) : Variant(String());
        },
        [self](const Variant& value) {
            ModelProxySort* proxy = self.get();
            bool ok = false;
            const String text = value.toString(&ok);
            if (proxy && ok) proxy->setSortState(text);
        });
}

// ---- Mapping -------------------------------------------------------------

void ModelProxySort::rebuild() const {
    Model* source = sourceModel();
    if (!source) {
        m_rows.clear();
        return;
    }
    if (m_sortMode == SortNone) return;
    const int n = std::max(0, source->rowCount(rootIndex()));
    std::vector<int>& order = m_rows.rows();
    const int count = static_cast<int>(order.size());
    if (n > count) {
        // New rows join after those already ordered, in source order.
        order.reserve(static_cast<std::size_t>(n));
        for (int i = count; i < n; ++i) order.push_back(i);
    } else if (n < count) {
        if (n == 0)
            order.clear();
        else
            order.erase(std::remove_if(order.begin(), order.end(), [n](int row) { return row >= n; }), order.end());
    }
    sortOrder(source);
    m_rows.rebuild(n);
    m_orderValid = true;
}

void ModelProxySort::sortOrder(Model* source) const {
    if (m_sortPolicy) {
        m_sortPolicy->sort(source, m_rows.rows(), m_sortColumn, m_sortMode);
        return;
    }
    const int column = m_sortColumn;
    const bool ascending = m_sortMode == SortAscending;
    std::vector<int>& order = m_rows.rows();
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = source->compare(source->index(a, column, rootIndex()), source->index(b, column, rootIndex()));
        return ascending ? c < 0 : c > 0;
    });
}

const std::vector<int>& ModelProxySort::order() const {
    if (!m_orderValid) rebuild();
    return m_rows.rows();
}

int ModelProxySort::sourceRow(int proxyRow) const {
    if (!m_orderValid) rebuild();
    return m_rows.toSource(proxyRow);
}

int ModelProxySort::rowCount(const ModelIndex& parent) const {
    Model* source = sourceModel();
    if (source && parent == rootIndex()) return source->rowCount(rootIndex());
    return Model::rowCount(parent);
}

int ModelProxySort::columnCount(const ModelIndex& parent) const {
    Model* source = sourceModel();
    if (source && parent == rootIndex()) return source->columnCount(rootIndex());
    return Model::columnCount(parent);
}

ModelIndex ModelProxySort::index(int row, int column, const ModelIndex& parent) const {
    if (isSorting()) return parent == rootIndex() ? ModelIndex(row, column) : invalidIndex();
    Model* source = sourceModel();
    return source ? source->index(row, column, parent) : ModelIndex(row, column);
}

ModelIndex ModelProxySort::mapToSource(const ModelIndex& index) const {
    Model* source = sourceModel();
    if (!source) return invalidIndex();
    if (!isSorting() || index.isInvalid()) return index;
    return source->index(sourceRow(index.row()), index.column(), rootIndex());
}

ModelIndex ModelProxySort::mapFromSource(const ModelIndex& index) const {
    if (!isSorting() || index.isInvalid()) return index;
    Model* source = sourceModel();
    if (!source) return invalidIndex();
    if (!m_orderValid) rebuild();
    if (source->parent(index) != rootIndex()) return invalidIndex();
    const int position = m_rows.fromSource(index.row());
    return position < 0 ? invalidIndex() : ModelIndex(position, index.column());
}

ModelIndex ModelProxySort::mapFromRoot(const ModelIndex& index) const {
    Model* source = sourceModel();
    if (!source) return invalidIndex();
    return mapFromSource(source->mapFromRoot(index));
}

ModelSelection ModelProxySort::mapSelectionFromRoot(const ModelSelection& selection) const {
    return mapSelectionFromRootThroughSource(selection, isSorting());
}

ModelSelection ModelProxySort::mapSelectionToRoot(const ModelSelection& selection) const {
    Model* source = sourceModel();
    if (!source) return selection;
    if (!isSorting()) return source->mapSelectionToRoot(selection);
    if (!m_orderValid) rebuild();
    const int count = m_rows.count();
    ModelSelection toSource;
    for (const ModelIndex& index : selection) {
        const int row = index.row();
        if (row >= count) continue;
        // Header cells (negative rows) stay header cells.
        if (row < 0)
            toSource.add(index);
        else
            toSource.add(source->index(m_rows.toSource(row), index.column(), rootIndex()));
    }
    return source->mapSelectionToRoot(toSource);
}

void ModelProxySort::notifySourceModelChanged(Model* source) {
    invalidate();
    ModelProxy::notifySourceModelChanged(source);
}

// ---- Source signals ------------------------------------------------------

void ModelProxySort::onSourceRowsInserted(const ModelIndex& parent, int first, int last) {
    if (!isSorting()) {
        rowsInserted(parent, first, last);
        return;
    }
    invalidate();
    layoutChanged();
    notifyAllChanged();
}

void ModelProxySort::onSourceRowsRemoved(const ModelIndex& parent, int first, int last) {
    if (!isSorting()) {
        rowsRemoved(parent, first, last);
        return;
    }
    invalidate();
    layoutChanged();
    notifyAllChanged();
}

void ModelProxySort::onSourceColumnsInserted(const ModelIndex& parent, int first, int last) {
    columnsInserted(parent, first, last);
}

void ModelProxySort::onSourceColumnsRemoved(const ModelIndex& parent, int first, int last) {
    columnsRemoved(parent, first, last);
}

void ModelProxySort::onSourceDataChanged(const ModelSelection& changed, const Model* model) {
    invalidate();
    ModelProxy::onSourceDataChanged(changed, model);
}

}  // namespace vorn
