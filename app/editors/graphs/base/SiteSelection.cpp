/*
 * Both public functions pass a test of the state byte to selectSites, which rebuilds the selection
 * from a scan over all rows and columns of the model. They differ only in the bits they compare.
 */
#include "app/editors/graphs/base/SiteSelection.h"

#include "app/editors/browser/base/IMetaObjectModel.h"
#include "app/editors/tables/base/WeightedSelection.h"

namespace {

template <class Qualifies>
void selectSites(const IMetaObjectModel& model, WeightedSelection& selection, Qualifies qualifies) {
    selection.clearAll();
    const vorn::ModelIndex root;
    const int rows = model.rowCount(root), columns = model.columnCount(root);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            const vorn::ModelIndex index = model.cellIndex(row, column);
            if (qualifies(model.cellStatus(index))) selection.add(index);
        }
    // The weights are rebuilt once, after the last site is in, since they depend on the whole set.
    selection.rebuildWeights();
}

}  // namespace

void selectSitesWithLock(const IMetaObjectModel& model, WeightedSelection& selection, bool locked) {
    // The masked bit is turned into a bool before the comparison: 0x81 gives 0x80, which counts as
    // true and matches locked = true.
    selectSites(model, selection, [locked](uint8_t status) { return ((status & kSiteLocked) != 0) == locked; });
}

void selectSitesWithState(const IMetaObjectModel& model, WeightedSelection& selection, uint8_t state) {
    // The lock bit is masked off first, so 0x81 matches state 1. A state above 0x1F matches no
    // site.
    selectSites(model, selection, [state](uint8_t status) { return (status & kSiteStateMask) == state; });
}
