#pragma once
// The base of every model that presents another model, its source, through
// an index mapping instead of holding items of its own. A proxy follows its
// source through a guarded pointer, so a destroyed source leaves an empty
// proxy rather than a dangling one, and through the source's signals, so it
// re-announces every change in its own terms. Proxies chain: a source may be
// a proxy itself.
//
// Mapping contract: mapToSource gives the source item a proxy item stands
// for (invalid for items that exist only in the proxy), mapFromSource the
// proxy item that presents a source item (invalid when it is not presented);
// the root maps to the root both ways.

#include "framework/core/Model.h"

#include <vector>

namespace vorn {

class ModelProxy : public Model {
public:
    ModelProxy() = default;
    ModelProxy(const ModelProxy&) = delete;
    ModelProxy& operator=(const ModelProxy&) = delete;
    ~ModelProxy() override;

    Model* sourceModel() const override;
    ModelIndex mapToSource(const ModelIndex& index) const override = 0;
    ModelIndex mapFromSource(const ModelIndex& index) const override = 0;

    virtual void onSourceRowsInserted(const ModelIndex& parent, int first, int last);
    virtual void onSourceRowsRemoved(const ModelIndex& parent, int first, int last);
    virtual void onSourceColumnsInserted(const ModelIndex& parent, int first, int last);
    virtual void onSourceColumnsRemoved(const ModelIndex& parent, int first, int last);
    // Null detaches. Re-attaching the same source reconnects it once and
    // resets the proxy.
    virtual void setSourceModel(Model* source);
    virtual void onSourceLayoutAboutToChange();
    virtual void onSourceLayoutChanged();
    virtual void onSourceDataChanged(const ModelSelection& changed, const Model* model);

protected:
    // For proxies that only reorder or filter the rows of their source: the
    // source's mapping from the root, then this proxy's own when active;
    // indexes the proxy does not present are left out.
    ModelSelection mapSelectionFromRootThroughSource(const ModelSelection& selection, bool active) const;

private:
    GuardedPtr<Model> m_source;
    // Exactly this proxy's connections to the present source.
    std::vector<SignalConnection> m_connections;
};

}  // namespace vorn
