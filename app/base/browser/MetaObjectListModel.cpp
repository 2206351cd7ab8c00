#include "app/base/browser/MetaObjectListModel.h"

#include <algorithm>
#include <functional>
#include <utility>

using vorn::ModelIndex;
using vorncom::MetaObject;

bool objectHasName(const MetaObject& object, const vorn::String& text) {
    if (object.name().CmpNoCase(text) == 0) return true;
    for (int i = 0, n = object.oldNameCount(); i < n; ++i)
        if (object.oldName(i).CmpNoCase(text) == 0) return true;
    return false;
}

int compareListedObjects(const MetaObject* a, const MetaObject* b) {
    if (a && b) {
        const int c = a->name().CmpNoCase(b->name());
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    const std::less<const MetaObject*> less;
    return less(a, b) ? -1 : less(b, a) ? 1 : 0;
}

// ---- the list of one kind ---------------------------------------------------------------------------------

AbstractMetaObjectListModel::~AbstractMetaObjectListModel() = default;

void AbstractMetaObjectListModel::setNoneRow(bool on) { m_noneRow = on; }

void AbstractMetaObjectListModel::invalidateRows() const {
    m_rowsBuilt = false;
    m_rowOfObject.clear();
    m_objectOfRow.clear();
}

void AbstractMetaObjectListModel::buildRows() const {
    if (m_rowsBuilt) return;
    const int n = objectCount();
    m_rowOfObject.assign(std::size_t(n), -1);
    m_objectOfRow.clear();
    for (int j = 0; j < n; ++j) {
        MetaObject* o = objectAt(j);
        if (!o || o->isHidden()) continue;
        m_rowOfObject[std::size_t(j)] = int(m_objectOfRow.size());
        m_objectOfRow.push_back(j);
    }
    m_rowsBuilt = true;
}

int AbstractMetaObjectListModel::visibleCount() const {
    buildRows();
    return int(m_objectOfRow.size());
}

int AbstractMetaObjectListModel::rowCount(const ModelIndex& parent) const {
    if (parent.row() >= 0) return 0;
    return (m_noneRow ? 1 : 0) + visibleCount();
}

int AbstractMetaObjectListModel::objectIndexOf(const ModelIndex& index) const {
    int row = index.row();
    if (m_noneRow && row >= 0) row -= 1;
    if (row < 0) return -1;
    buildRows();
    if (row < int(m_objectOfRow.size())) return m_objectOfRow[std::size_t(row)];
    return -1;
}

MetaObject* AbstractMetaObjectListModel::objectFor(const ModelIndex& index) const {
    const int i = objectIndexOf(index);
    return i < 0 ? nullptr : objectAt(i);
}

ModelIndex AbstractMetaObjectListModel::modelIndexOf(const MetaObject* object) const {
    const int i = indexOf(object);
    if (i < 0) return ModelIndex();
    buildRows();
    const int visible = i < int(m_rowOfObject.size()) ? m_rowOfObject[std::size_t(i)] : -1;
    if (visible < 0) return m_noneRow ? ModelIndex(0, 0) : ModelIndex();
    return ModelIndex((m_noneRow ? 1 : 0) + visible, 0);
}

vorn::String AbstractMetaObjectListModel::text(const ModelIndex& index, int) const {
    MetaObject* o = objectFor(index);
    return o ? o->name() : vorn::String();
}

vorn::Variant AbstractMetaObjectListModel::data(const ModelIndex& index, int role) const {
    return vorn::Variant(text(index, role));
}

int AbstractMetaObjectListModel::compare(const ModelIndex& a, const ModelIndex& b) const {
    return compareListedObjects(objectFor(a), objectFor(b));
}

// ---- definition lists -----------------------------------------------------------------------------------------

void AbstractVynObjectModel::setDefinition(vorncom::Vyn* definition) {
    if (definition == m_definition.get()) return;
    const ModelIndex root;
    int r = rowCount(root);
    m_definition = vorn::GuardedPtr<vorncom::Vyn>();
    invalidateRows();
    if (r > 0) rowsRemoved(root, 0, r - 1);
    m_definition = vorn::GuardedPtr<vorncom::Vyn>(definition);
    definitionChanged(definition);
    r = rowCount(root);
    if (r > 0) rowsInserted(root, 0, r - 1);
    notifyAllChanged();
}

vorn::RefCountedGuardedPtr<VynObjectModel<vorncom::Parameter>> sharedParameterModel(vorncom::Vyn* definition) {
    struct Shared {
        vorn::GuardedPtr<vorncom::Vyn> definition;
        vorn::RefCountedGuardedPtr<VynObjectModel<vorncom::Parameter>> model;
    };
    static Shared shared;
    if (shared.definition.get() != definition || (!shared.definition.isAlive() && definition)) {
        shared.definition = vorn::GuardedPtr<vorncom::Vyn>(definition);
        shared.model = {};
    }
    if (!shared.model)
        shared.model = vorn::RefCountedGuardedPtr<VynObjectModel<vorncom::Parameter>>(
            new VynObjectModel<vorncom::Parameter>(definition));
    return shared.model;
}

// ---- user objects ----------------------------------------------------------------------------------------------------

MetaObject* MetaObjectListModel::objectByName(const vorn::String& text) const {
    const int i = indexOfName(text);
    return i < 0 ? nullptr : m_objects[std::size_t(i)];
}

MetaObject* MetaObjectListModel::objectAt(int index) const {
    return index < 0 || index >= int(m_objects.size()) ? nullptr : m_objects[std::size_t(index)];
}

int MetaObjectListModel::indexOfName(const vorn::String& text) const {
    for (std::size_t i = 0; i < m_objects.size(); ++i)
        if (m_objects[i] && m_objects[i]->name().CmpNoCase(text) == 0) return int(i);
    return -1;
}

int MetaObjectListModel::indexOf(const MetaObject* object) const {
    auto it = std::find(m_objects.begin(), m_objects.end(), object);
    return it == m_objects.end() ? -1 : int(it - m_objects.begin());
}

void MetaObjectListModel::append(MetaObject* object) {
    m_objects.push_back(object);
    invalidateRows();
    const int last = rowCount(ModelIndex()) - 1;
    rowsInserted(ModelIndex(), last, last);
    notifyAllChanged();
}

bool MetaObjectListModel::remove(MetaObject* object) {
    bool removed = false;
    for (int i = int(m_objects.size()) - 1; i >= 0; --i) {
        if (m_objects[std::size_t(i)] != object) continue;
        const ModelIndex row = modelIndexOf(object);
        m_objects.erase(m_objects.begin() + i);
        invalidateRows();
        if (row.row() >= 0) rowsRemoved(ModelIndex(), row.row(), row.row());
        removed = true;
    }
    if (removed) notifyAllChanged();
    return removed;
}

void MetaObjectListModel::replaceAll(const std::vector<MetaObject*>& objects) {
    int r = rowCount(ModelIndex());
    if (r > 0) rowsRemoved(ModelIndex(), 0, r - 1);
    m_objects = objects;
    invalidateRows();
    r = rowCount(ModelIndex());
    if (r > 0) rowsInserted(ModelIndex(), 0, r - 1);
    notifyAllChanged();
}

// ---- joined lists --------------------------------------------------------------------------------------------------------

MetaObjectSelectorModel::~MetaObjectSelectorModel() = default;

void MetaObjectSelectorModel::setModels(const std::vector<AbstractMetaObjectListModel*>& models) {
    int r = rowCount(ModelIndex());
    if (r > 0) rowsRemoved(ModelIndex(), 0, r - 1);
    m_connections.clear();
    m_sources.clear();
    for (AbstractMetaObjectListModel* model : models) {
        m_sources.emplace_back(model);
        if (model)
            m_connections.emplace_back(
                model->dataChanged->connect([this](const vorn::ModelSelection&, const vorn::Model*) { notifyAllChanged(); }, this));
    }
    r = rowCount(ModelIndex());
    if (r > 0) rowsInserted(ModelIndex(), 0, r - 1);
    notifyAllChanged();
}

int MetaObjectSelectorModel::rowCount(const ModelIndex& parent) const {
    if (parent.row() >= 0) return 0;
    int n = 0;
    for (const auto& source : m_sources)
        if (AbstractMetaObjectListModel* s = source.get()) n += s->rowCount(ModelIndex());
    return n;
}

AbstractMetaObjectListModel* MetaObjectSelectorModel::mapToSourceModel(const ModelIndex& index, ModelIndex& inSource) const {
    inSource = ModelIndex();
    if (index.row() < 0) return nullptr;
    int before = 0;
    for (const auto& source : m_sources) {
        AbstractMetaObjectListModel* s = source.get();
        if (!s) continue;
        const int sum = before + s->rowCount(ModelIndex());
        if (index.row() < sum) {
            inSource = ModelIndex(index.row() - before, index.column());
            return s;
        }
        before = sum;
    }
    return nullptr;
}

MetaObject* MetaObjectSelectorModel::objectAt(const ModelIndex& index) const {
    ModelIndex inSource;
    AbstractMetaObjectListModel* s = mapToSourceModel(index, inSource);
    return s ? s->objectFor(inSource) : nullptr;
}

AbstractMetaObjectListModel* MetaObjectSelectorModel::sourceOf(const ModelIndex& index) const {
    ModelIndex inSource;
    return mapToSourceModel(index, inSource);
}

MetaObjectSelectorValue MetaObjectSelectorModel::valueAt(const ModelIndex& index) const {
    MetaObjectSelectorValue value;
    ModelIndex inSource;
    AbstractMetaObjectListModel* s = mapToSourceModel(index, inSource);
    MetaObject* o = s ? s->objectFor(inSource) : nullptr;
    if (!s || !o) return value;
    value.kindName = s->kindName();
    value.setObject(o);
    return value;
}

ModelIndex MetaObjectSelectorModel::indexOf(const MetaObject* object) const {
    int offset = 0;
    for (const auto& source : m_sources) {
        AbstractMetaObjectListModel* s = source.get();
        if (!s) continue;
        const ModelIndex found = s->modelIndexOf(object);
        if (found.row() >= 0) return ModelIndex(offset + found.row(), found.column());
        offset += s->rowCount(ModelIndex());
    }
    return ModelIndex();
}

vorn::String MetaObjectSelectorModel::text(const ModelIndex& index, int role) const {
    ModelIndex inSource;
    AbstractMetaObjectListModel* s = mapToSourceModel(index, inSource);
    if (!s) return vorn::String();
    vorn::String t = s->text(inSource, role);
    if (role == vorn::ToolTipRole)
        if (MetaObject* o = s->objectFor(inSource)) t = o->text(2) + L": " + t;
    return t;
}

vorn::Variant MetaObjectSelectorModel::data(const ModelIndex& index, int role) const {
    return vorn::Variant(text(index, role));
}

int MetaObjectSelectorModel::compare(const ModelIndex& a, const ModelIndex& b) const {
    return compareListedObjects(objectAt(a), objectAt(b));
}
