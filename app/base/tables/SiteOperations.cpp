/*
 * Selects map and table sites by their status bytes and rewrites those bytes while leaving the
 * values alone. The selecting functions and the status writes all walk the whole grid through
 * forEachSite, keeping the sites that pass a status test or isSelected. Status changes end in
 * rewriteStatus, which reads a site's bytes and states from the calibration, alters the states and
 * writes both back. The writing operations open an UndoGroup first, so the writes of one call form
 * one undo step. Copy fill only translates the direction and leaves the values to the model.
 */
#include "app/base/tables/SiteOperations.h"

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/browser/MetaObjectModel.h"
#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/base/tables/UndoGroup.h"
#include "app/base/tables/WeightedSelection.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Var.h"
#include "ecu/session/base/SiteLocking.h"
#include "framework/core/GuardedPtr.h"

#include <utility>
#include <vector>

using vorn::ModelIndex;

namespace site_ops {

namespace {

const ModelIndex kRoot;

template <class Visit>
void forEachSite(const IMetaObjectModel& model, Visit visit) {
    // The counts are read once before the first visit, so visit must not change the size of the
    // grid.
    const int rows = model.rowCount(kRoot), columns = model.columnCount(kRoot);
    // Column-major: the first site of a toggle is the first of a column.
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) visit(r, c);
}

template <class Test>
void selectSites(const IMetaObjectModel& model, WeightedSelection& selection, Test test) {
    // The new sites replace the old ones with their weights, current site
    // and follow point; the soft range stays.
    selection.clearAll();
    forEachSite(model, [&](int r, int c) {
        if (test(model.cellStatus(ModelIndex(r, c)))) selection.add(ModelIndex(r, c));
    });
    // Runs once after the last add, so that the weights come from the complete new set of sites.
    selection.rebuildWeights();
}

// Writes the site's bytes back unchanged with new states, through the
// calibration's recorded write so that the change has its undo step (the
// objects' value writes do not record one).
void rewriteStatus(IMetaObjectModel& model, const ModelIndex& site, uint8_t (*change)(uint8_t, uint8_t), uint8_t arg) {
    vorncom::MetaObject* object = model.object();
    vorncom::Ecu* calibration = model.calibration();
    if (!object || !calibration || !model.isValidIndex(site)) return;
    // siteOf turns the model's row and column into the object's own site; the data reference is
    // formed from that, not from the grid position.
    const vorncom::EcuDataRef ref = object->dataRef(model.siteOf(site), calibration);
    // A site without bytes or without an address is skipped silently, and the caller's loop goes
    // on with the next one.
    if (ref.size == 0 || ref.address == vorncom::kNoEcuAddress) return;
    // There is one state per byte, not per site: a two-byte value has two states, and both get the
    // change.
    std::vector<uint8_t> bytes(ref.size), states(ref.size);
    if (!calibration->peek(ref, bytes.data(), states.data())) return;
    std::vector<uint8_t> next(states);
    for (uint8_t& state : next) state = change(state, arg);
    // Locking a site that is already locked ends here, so sites that already have the wanted
    // status add no write to the undo step.
    if (next == states) return;
    calibration->writeWithState(ref, bytes.data(), next.data(), 1);
}

// Only the lock flag survives from the old status, and the new state is cut to its five bits: 0x81
// with state 2 gives 0x82.
uint8_t withState(uint8_t status, uint8_t state) { return uint8_t((status & kLockFlag) | (state & kStateMask)); }
// Bits other than the lock flag stay as they are: 0x02 becomes 0x82 when locked and 0x02 again
// when unlocked.
uint8_t withLock(uint8_t status, uint8_t locked) {
    return locked ? uint8_t(status | kLockFlag) : uint8_t(status & ~kLockFlag);
}

// A null selection means every site of the model, which is how unlockAllSites uses it.
void lockSites(IMetaObjectModel& model, const vorn::ModelSelection* selection, bool locked, const wchar_t* name) {
    vorncom::Ecu* calibration = model.calibration();
    // The locals are destroyed in reverse order, so the undo step is closed before the batch ends.
    vorn::BatchScope<vorncom::ICalibration> batch(calibration);
    UndoGroup group(calibration, vorn::String(name));
    // Locked sites must take the change of their own lock.
    vorncom::SiteLockingRestore off(false);
    forEachSite(model, [&](int r, int c) {
        if (selection && !isSelected(*selection, r, c)) return;
        rewriteStatus(model, ModelIndex(r, c), withLock, locked ? 1 : 0);
    });
}

}  // namespace

bool isSelected(const vorn::ModelSelection& selection, int row, int column) {
    // A whole row is held in the selection as (row, -1) and a whole column as (-1, column), so one
    // site needs three lookups.
    return selection.contains(ModelIndex(row, column)) || selection.contains(ModelIndex(row, -1)) ||
           selection.contains(ModelIndex(-1, column));
}

void selectSitesWithLock(const IMetaObjectModel& model, bool locked, WeightedSelection& selection) {
    selectSites(model, selection, [locked](uint8_t status) { return ((status & kLockFlag) != 0) == locked; });
}

void selectSitesWithState(const IMetaObjectModel& model, uint8_t state, WeightedSelection& selection) {
    // The wanted state is compared as given, without the mask, so a value above 31 matches no site
    // and leaves the selection empty.
    selectSites(model, selection, [state](uint8_t status) { return (status & kStateMask) == state; });
}

void setSelectedSitesState(IMetaObjectModel& model, const vorn::ModelSelection& selection, uint8_t state) {
    vorncom::Ecu* calibration = model.calibration();
    vorn::BatchScope<vorncom::ICalibration> batch(calibration);
    UndoGroup group(calibration, vorn::String(L"Assign Site State"));
    forEachSite(model, [&](int r, int c) {
        if (isSelected(selection, r, c)) rewriteStatus(model, ModelIndex(r, c), withState, state);
    });
}

void setLockOnSelection(IMetaObjectModel& model, const vorn::ModelSelection& selection, bool locked) {
    lockSites(model, &selection, locked, locked ? L"Lock Sites" : L"Unlock Sites");
}

void toggleLockOnSelection(IMetaObjectModel& model, const vorn::ModelSelection& selection) {
    bool found = false, firstLocked = false;
    forEachSite(model, [&](int r, int c) {
        // forEachSite cannot stop early; after the first hit the remaining visits return at once.
        if (found || !isSelected(selection, r, c)) return;
        found = true;
        firstLocked = (model.cellStatus(ModelIndex(r, c)) & kLockFlag) != 0;
    });
    // Returning before setLockOnSelection keeps an empty selection from opening an undo step.
    if (!found) return;
    setLockOnSelection(model, selection, !firstLocked);
}

void unlockAllSites(IMetaObjectModel& model) { lockSites(model, nullptr, false, L"Unlock All Sites"); }

// Mirroring is applied before the transposition, and the order matters. With mirrored columns and
// a transposed view, 16 becomes 32 and then 128; transposing first would give 64, which the column
// mirror leaves alone.
int copyFillDirection(int direction, uint32_t orientation) {
    if (orientation & kOrientMirrorColumns) {
        if (direction == 16) direction = 32;
        else if (direction == 32) direction = 16;
    }
    if (orientation & kOrientMirrorRows) {
        if (direction == 64) direction = 128;
        else if (direction == 128) direction = 64;
    }
    if (orientation & kOrientTransposed) {
        switch (direction) {
            case 16: direction = 64; break;
            case 32: direction = 128; break;
            case 64: direction = 16; break;
            case 128: direction = 32; break;
            default: break;
        }
    }
    return direction;
}

void copyFill(MetaObjectModel& model, const vorn::ModelSelection& selection, int screenDirection, uint32_t orientation) {
    vorncom::Ecu* calibration = model.calibration();
    UndoGroup group(calibration, vorn::String(L"Copy Fill"));
    model.fillSelection(selection, copyFillDirection(screenDirection, orientation));
}

}  // namespace site_ops
