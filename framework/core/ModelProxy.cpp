/*
 * Attaches a proxy to its source and turns the source's signals into the proxy's own. Setting a
 * source replaces the connections, then announces the new source and a whole-model change. Later
 * data changes and single-row insertions are translated with mapFromSource before they are raised
 * again, while layout changes pass straight through. Row removals and column changes are left to
 * derived proxies.
 */
#include "framework/core/ModelProxy.h"

namespace vorn {

// Members go in reverse order of declaration, so the connections are dropped before the guarded
// source pointer and the base class.
ModelProxy::~ModelProxy() = default;

Model* ModelProxy::sourceModel() const { return m_source.get(); }

void ModelProxy::setSourceModel(Model* source) {
    // Dropping the connections disconnects them from a live old source and
    // does nothing to a destroyed one.
    m_connections.clear();
    m_source = source;
    if (Model* s = m_source.get()) {
        m_connections.emplace_back(s->dataChanged->connect(this, &ModelProxy::onSourceDataChanged));
        m_connections.emplace_back(s->rowsInserted->connect(this, &ModelProxy::onSourceRowsInserted));
        m_connections.emplace_back(s->rowsRemoved->connect(this, &ModelProxy::onSourceRowsRemoved));
        m_connections.emplace_back(s->columnsInserted->connect(this, &ModelProxy::onSourceColumnsInserted));
        m_connections.emplace_back(s->columnsRemoved->connect(this, &ModelProxy::onSourceColumnsRemoved));
        m_connections.emplace_back(s->layoutAboutToChange->connect(this, &ModelProxy::onSourceLayoutAboutToChange));
        m_connections.emplace_back(s->layoutChanged->connect(this, &ModelProxy::onSourceLayoutChanged));
    }
    // Announced last, so receivers already see the new source and its connections. This also runs
    // after detaching, when the source passed is null.
    notifySourceModelChanged(m_source.get());
    notifyAllChanged();
}

void ModelProxy::onSourceDataChanged(const ModelSelection& changed, const Model*) {
    // This must be tested before mapping, because an empty selection means everything here, while
    // an empty result below means that nothing changed is presented.
    if (changed.isEmpty()) {
        notifyAllChanged();
        return;
    }
    const ModelSelection mapped = mapSelectionFromSource(changed);
    // Raising an empty mapped selection would announce a change of the whole proxy for items it
    // does not show.
    if (!mapped.isEmpty()) notifyChanged(mapped);
}

void ModelProxy::onSourceRowsInserted(const ModelIndex& parent, int first, int last) {
    // Several rows at once may land anywhere in the proxy; only a single row
    // has one place to announce.
    if (first != last) return;
    Model* source = sourceModel();
    if (!source) return;
    // Column -1 addresses the whole row, so the lookup does not hang on one particular column. If
    // source row 7 appears as proxy row 2, the insertion is announced as 2 to 2; a row that is
    // filtered out is not announced.
    const ModelIndex mapped = mapFromSource(source->index(first, -1, parent));
    if (mapped.isInvalid()) return;
    rowsInserted(mapFromSource(parent), mapped.row(), mapped.row());
}

// The base stays silent on removals and column changes; a proxy that must pass them on overrides
// these handlers, as ModelProxyColumns does.
void ModelProxy::onSourceRowsRemoved(const ModelIndex&, int, int) {}

void ModelProxy::onSourceColumnsInserted(const ModelIndex&, int, int) {}

void ModelProxy::onSourceColumnsRemoved(const ModelIndex&, int, int) {}

void ModelProxy::onSourceLayoutAboutToChange() { layoutAboutToChange(); }

void ModelProxy::onSourceLayoutChanged() {
    layoutChanged();
    notifyAllChanged();
}

ModelSelection ModelProxy::mapSelectionFromRootThroughSource(const ModelSelection& selection, bool active) const {
    Model* source = sourceModel();
    if (!source) return selection;
    ModelSelection fromSource = source->mapSelectionFromRoot(selection);
    // An inactive proxy is taken to show its source's rows as they are, so the source's indexes
    // serve unchanged as its own.
    if (!active) return fromSource;
    ModelSelection result;
    for (const ModelIndex& index : fromSource) {
        ModelIndex mapped = mapFromSource(index);
        if (!mapped.isInvalid()) result.add(mapped);
    }
    return result;
}

}  // namespace vorn
