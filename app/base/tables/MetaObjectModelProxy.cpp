/*
 * Shows a source model transposed or mirrored, and can replace its values with raw bits, changes
 * against the calibration or quantities derived from a log map. Reads and edits turn the view's
 * index into a source index with mapToSource and pass it on; when BaseMap mode has set
 * m_modeModel, values and texts come from that model through mapToBase instead. Cell texts are
 * cached in source coordinates, and the cache and the corrector are marked stale by the display
 * setters and by the source's change signal, then rebuilt on the next read. Models are held by
 * guarded pointers and tested at each use, because they can go away between calls.
 */
#include "app/base/tables/MetaObjectModelProxy.h"

#include "app/base/browser/CorrectionSettings.h"
#include "app/base/browser/LogMapHandler.h"
#include "app/base/browser/ModelManager.h"
#include "app/base/browser/ObjectModelSession.h"
#include "app/base/tables/WeightedSelection.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/LogMap.h"

#include <algorithm>
#include <cmath>

using vorn::ModelIndex;
using vorn::ModelSelection;
using vorncom::Var;

namespace {

// valueModeText indexes this table with the number of the mode, so the order has to match
// ValueMode, with BaseMap last.
const wchar_t* const kValueModeTexts[] = {L"Value",       L"Weight",
                                          L"Target",      L"TargetError",
                                          L"CorrectionPercent", L"CorrectionAbsolute",
                                          L"BaseMap"};

// Negative places count as 0, so an unset precision can be passed in without harm to the format.
vorn::String fixed(double value, int places) {
    return vorn::String::Format(L"%.*f", std::max(0, places), value);
}

// The value's bits in upper-case hexadecimal, two digits per byte.
vorn::String rawHex(const Var& value) {
    const int size = std::clamp(vorncom::dataTypeSize(value.type()), 1, 8);
    uint64_t bits = value.payload();
    // A shift by 64 bits is undefined, so a full eight-byte value skips the mask. For two bytes
    // the mask is FFFF, which drops whatever the payload holds above them and keeps the text at
    // four digits.
    if (size < 8) bits &= (uint64_t(1) << (8 * size)) - 1;
    return vorn::String::Format(L"%0*llX", size * 2, static_cast<unsigned long long>(bits));
}

bool isFloating(const Var& v) { return v.isFloating(); }

}  // namespace

vorn::String valueModeText(ValueMode mode) {
    const int i = int(mode);
    // A number outside the table, as a stored setting might hold, gives an empty text instead of a
    // read past the end.
    if (i < 0 || i > int(ValueMode::BaseMap)) return vorn::String();
    return vorn::String(kValueModeTexts[i]);
}

AbstractMetaObjectModelProxy::AbstractMetaObjectModelProxy() = default;

// The callbacks capture this, so they are disconnected before the corrector and the other members
// are destroyed.
AbstractMetaObjectModelProxy::~AbstractMetaObjectModelProxy() {
    m_settingsConnection = vorn::SignalConnection();
    m_sourceConnections.clear();
    m_corrector.reset();
}

MetaObjectModelProxy::MetaObjectModelProxy() = default;
MetaObjectModelProxy::~MetaObjectModelProxy() = default;

// ---- binding and display settings --------------------------------------------------------------

void AbstractMetaObjectModelProxy::setSource(IMetaObjectModel* source, uint32_t orientation) {
    // The corrector was built on the current source and must not outlive the switch to another
    // one.
    m_corrector.reset();
    m_settingsConnection = vorn::SignalConnection();
    m_orientation = orientation & 0x7;
    if (source != m_source.get()) {
        m_sourceConnections.clear();
        m_source = vorn::GuardedPtr<IMetaObjectModel>(source);
        // The mode model was found through the old source's log map. setValueMode is what fills it
        // again; until then derivedValue looks the base map up itself.
        m_modeModel = vorn::GuardedPtr<IMetaObjectModel>();
        connectSource();
    }
    // An orientation change on the same source keeps its connections: the
    // proxy goes on following it.
    m_corrector.reset();
    // The stale mark has to come before the notification, because a listener may read texts at
    // once and would otherwise get cached ones.
    markDirty();
    notifyAllChanged();
}

void AbstractMetaObjectModelProxy::connectSource() {
    IMetaObjectModel* source = m_source.get();
    if (!source) return;
    // The cached texts are cleared before the change is passed on, so that listeners read new
    // values. An empty selection stands for every site, and the others are turned into the view's
    // coordinates.
    m_sourceConnections.emplace_back(source->dataChanged->connect(
        [this](const ModelSelection& sites, const vorn::Model*) {
            invalidateSites(sites);
            if (sites.isEmpty())
                notifyAllChanged();
            else
                notifyChanged(mapSelectionFromSource(sites));
        },
        this));
    // The overlay signal is sent on in the view's coordinates; an invalid index names no site and
    // goes through as it is.
    m_sourceConnections.emplace_back(source->overlaySignal().connect(
        [this](const ModelIndex& index) { overlaySignal()(index.isInvalid() ? index : mapFromSource(index)); }, this));
}

void AbstractMetaObjectModelProxy::markDirty() {
    // Nothing is rebuilt here: cellText makes the cache again and corrector() the corrector when
    // they are next asked for.
    m_cacheDirty = true;
    m_correctorStale = true;
}

vorncom::LogMap* AbstractMetaObjectModelProxy::logMap() const {
    vorncom::MetaObject* o = object();
    vorncom::LogMap* map = o ? o->asLogMap() : nullptr;
    // The object has to be the log map itself. One that merely hands out another log map would be
    // read with the wrong rows and columns, so it gives null.
    return map && static_cast<vorncom::MetaObject*>(map) == o ? map : nullptr;
}

// Sets the mode and prepares what it needs: a fixed scale for the derived quantities, or the base
// map's model. Without a session neither is prepared, but the mode itself still changes and the
// views are told.
void AbstractMetaObjectModelProxy::setValueMode(ValueMode mode) {
    m_valueMode = mode;
    m_modeModel = vorn::GuardedPtr<IMetaObjectModel>();
    IMetaObjectModel* source = m_source.get();
    ObjectModelSession* s = source ? source->session() : nullptr;
    ModelManager* manager = s ? s->modelManager() : nullptr;
    vorncom::LogMap* map = logMap();
    auto userScale = [this](double lo, double hi) {
        m_modeScale.setMode(kRangeUser);
        m_modeScale.setUserMinimum(lo);
        m_modeScale.setUserMaximum(hi);
        m_modeScale.setDefined(lo, hi);
    };
    if (s) switch (mode) {
            case ValueMode::Weight:
                userScale(0.0, 100.0);
                break;
            case ValueMode::Target:
            case ValueMode::TargetError: {
                // The targets are cells of the calibration: their largest
                // size sets the error's scale.
                double m = 0.0;
                // Takes the largest absolute target over all cells, skipping those without one.
                // Targets of 12.5 and 14.7 give a scale of 0 to 14.7 for Target and -14.7 to 14.7
                // for TargetError. Without a log map or calibration the size stays 0.
                vorncom::Ecu* cal = source->calibration();
                if (map && cal)
                    for (uint32_t x = 0; x < map->columns(); ++x)
                        for (uint32_t y = 0; y < map->rows(); ++y) {
                            Var t;
                            if (cal->getLogMapTarget(map, int(x), int(y), &t) && t.isDefined())
                                m = std::max(m, std::fabs(t.toDouble()));
                        }
                if (mode == ValueMode::Target)
                    userScale(0.0, m);
                else
                    userScale(-m, m);
                break;
            }
            case ValueMode::CorrectionPercent:
                userScale(-200.0, 200.0);
                break;
            case ValueMode::CorrectionAbsolute:
                userScale(-100.0, 100.0);
                break;
            case ValueMode::BaseMap:
                // Needs the manager, a log map and its base map; when one is missing, m_modeModel
                // stays null as it was set above.
                if (manager && map && map->baseMap())
                    m_modeModel = vorn::GuardedPtr<IMetaObjectModel>(manager->model(map->baseMap()));
                break;
            case ValueMode::Value:
                break;
        }
    markDirty();
    notifyAllChanged();
}

void AbstractMetaObjectModelProxy::setShowRaw(bool on) {
    // The cached texts were written in the old form, so changing the form has to drop them all
    // before the views read again.
    m_showRaw = on;
    markDirty();
    notifyAllChanged();
}

void AbstractMetaObjectModelProxy::setShowSessionChanges(bool on) {
    m_showSessionChanges = on;
    markDirty();
    notifyAllChanged();
}

bool AbstractMetaObjectModelProxy::canShowSessionChanges() const {
    vorncom::MetaObject* o = object();
    return o && o->isInRegion();
}

void AbstractMetaObjectModelProxy::setPrecision(int places) {
    // With -1 decimalPlaces asks the source for the number. Logged values differ: computeText
    // gives them two places for any negative precision.
    m_precision = places;
    markDirty();
    notifyAllChanged();
}

// ---- orientation -------------------------------------------------------------------------------------

int AbstractMetaObjectModelProxy::rowCount(const ModelIndex&) const {
    IMetaObjectModel* s = m_source.get();
    if (!s) return 0;
    const ModelIndex root;
    // Transposing swaps the two counts, while mirroring leaves them as they are. The parent is
    // ignored, since the sites lie directly under the root.
    return (m_orientation & kOrientTransposed) ? s->columnCount(root) : s->rowCount(root);
}

int AbstractMetaObjectModelProxy::columnCount(const ModelIndex&) const {
    IMetaObjectModel* s = m_source.get();
    if (!s) return 0;
    const ModelIndex root;
    return (m_orientation & kOrientTransposed) ? s->rowCount(root) : s->columnCount(root);
}

vorn::Model* AbstractMetaObjectModelProxy::sourceModel() const { return m_source.get(); }

ModelIndex AbstractMetaObjectModelProxy::mapToSource(const ModelIndex& index) const {
    IMetaObjectModel* s = m_source.get();
    if (index.isInvalid() || !s) return ModelIndex();
    if (m_orientation == 0) return index;
    const ModelIndex root;
    int r = index.row();
    int c = index.column();
    // Mirroring is undone first, with the view's own counts, and the swap comes last. For a source
    // of 2 rows and 3 columns, transposed with mirrored rows, the view has 3 rows: its cell (0, 1)
    // becomes row 2, column 1, and after the swap source row 1, column 2. A negative row or column
    // is not a position and is left unmirrored.
    if ((m_orientation & kOrientMirrorRows) && r >= 0) r = rowCount(root) - r - 1;
    if ((m_orientation & kOrientMirrorColumns) && c >= 0) c = columnCount(root) - c - 1;
    return (m_orientation & kOrientTransposed) ? s->index(c, r, root) : s->index(r, c, root);
}

ModelIndex AbstractMetaObjectModelProxy::mapFromSource(const ModelIndex& index) const {
    if (index.isInvalid()) return ModelIndex();
    if (m_orientation == 0) return index;
    const ModelIndex root;
    int r = index.row();
    int c = index.column();
    // The exact reverse of mapToSource, so the swap has to come before the mirroring. Source row
    // 1, column 2 of the 2 by 3 example swaps to (2, 1), and the mirrored row 3 - 2 - 1 gives the
    // view's cell (0, 1) again.
    if (m_orientation & kOrientTransposed) std::swap(r, c);
    if ((m_orientation & kOrientMirrorRows) && r >= 0) r = rowCount(root) - r - 1;
    if ((m_orientation & kOrientMirrorColumns) && c >= 0) c = columnCount(root) - c - 1;
    return ModelIndex(r, c);
}

ModelSelection AbstractMetaObjectModelProxy::mapSelectionFromSource(const ModelSelection& selection) const {
    if (m_orientation == 0) return selection;
    ModelSelection out;
    for (const ModelIndex& i : selection) out.add(mapFromSource(i));
    // Anchor and current are mapped along with the items, so that extending the selection goes on
    // from the same cells in the other coordinates.
    out.setRange(mapFromSource(selection.anchor()), mapFromSource(selection.current()));
    return out;
}

ModelSelection AbstractMetaObjectModelProxy::mapSelectionToSource(const ModelSelection& selection) const {
    if (m_orientation == 0) return selection;
    ModelSelection out;
    for (const ModelIndex& i : selection) out.add(mapToSource(i));
    out.setRange(mapToSource(selection.anchor()), mapToSource(selection.current()));
    return out;
}

// Unlike the two mappings above, this has no shortcut for orientation 0: base coordinates can
// differ from the source's even when nothing is turned.
ModelSelection AbstractMetaObjectModelProxy::mapSelectionToBase(const ModelSelection& selection) const {
    ModelSelection out;
    for (const ModelIndex& i : selection) out.add(mapToBase(i));
    out.setRange(mapToBase(selection.anchor()), mapToBase(selection.current()));
    return out;
}

vorn::String AbstractMetaObjectModelProxy::rowHeaderText(int row, const ModelIndex& parent) const {
    IMetaObjectModel* s = m_source.get();
    if (!s) return vorn::String();
    // The header is found by mapping the first cell of the row, which takes care of the mirroring.
    // In a transposed view a row is a source column, so the source's column header is asked for.
    const ModelIndex mapped = mapToSource(ModelIndex(row, 0));
    return (m_orientation & kOrientTransposed) ? s->columnHeaderText(mapped.column(), parent)
                                               : s->rowHeaderText(mapped.row(), parent);
}

vorn::String AbstractMetaObjectModelProxy::columnHeaderText(int column, const ModelIndex& parent) const {
    IMetaObjectModel* s = m_source.get();
    if (!s) return vorn::String();
    const ModelIndex mapped = mapToSource(ModelIndex(0, column));
    return (m_orientation & kOrientTransposed) ? s->rowHeaderText(mapped.row(), parent)
                                               : s->columnHeaderText(mapped.column(), parent);
}

int AbstractMetaObjectModelProxy::mapAxisPositionFromSource(int& axis, int position) const {
    // A negative axis stands for none and leaves the position alone. Otherwise axis is changed in
    // place to the view's axis, and the mirroring is then tested against that one. With 2 source
    // rows and 3 columns, transposed with mirrored rows, position 2 on axis 0 becomes position 0
    // on axis 1.
    if (axis < 0) return position;
    if (m_orientation & kOrientTransposed) axis = axis == 0 ? 1 : (axis == 1 ? 0 : axis);
    const ModelIndex root;
    if (axis == 0 && (m_orientation & kOrientMirrorColumns)) return columnCount(root) - 1 - position;
    if (axis == 1 && (m_orientation & kOrientMirrorRows)) return rowCount(root) - 1 - position;
    return position;
}

// ---- selections ------------------------------------------------------------------------------------------

void AbstractMetaObjectModelProxy::selectionSteps(int& dx, int& dy) const {
    // Turns a step on screen into a step in the source, in the same order as mapToSource: signs
    // first, then the swap. Transposed with mirrored columns, a step right (1, 0) becomes (-1, 0)
    // and then (0, -1).
    if (m_orientation & kOrientMirrorColumns) dx = -dx;
    if (m_orientation & kOrientMirrorRows) dy = -dy;
    if (m_orientation & kOrientTransposed) std::swap(dx, dy);
}

// The selection passed in is already in source coordinates; just the step comes from the screen
// and is turned. The three methods below work the same way.
bool AbstractMetaObjectModelProxy::moveSelection(WeightedSelection& selection, int dx, int dy) const {
    selectionSteps(dx, dy);
    return selection.moveSelection(dx, dy);
}

bool AbstractMetaObjectModelProxy::extendSelection(WeightedSelection& selection, int dx, int dy) const {
    selectionSteps(dx, dy);
    return selection.extendSelection(dx, dy);
}

bool AbstractMetaObjectModelProxy::moveSelectionToEdge(WeightedSelection& selection, int dx, int dy) const {
    selectionSteps(dx, dy);
    return selection.moveSelectionToEdge(dx, dy);
}

bool AbstractMetaObjectModelProxy::extendSelectionToEdge(WeightedSelection& selection, int dx, int dy) const {
    selectionSteps(dx, dy);
    return selection.extendSelectionToEdge(dx, dy);
}

void AbstractMetaObjectModelProxy::makeSourceSelection(WeightedSelection& out, const WeightedSelection& view) const {
    IMetaObjectModel* s = m_source.get();
    const ModelIndex root;
    // The result starts afresh at the source's size, whatever out held before. The size and soft
    // range are set ahead of the items or follow point that the weights are made from.
    out = WeightedSelection();
    out.resize(uint32_t(s ? std::max(0, s->columnCount(root)) : 0), uint32_t(s ? std::max(0, s->rowCount(root)) : 0));
    out.setSoftRange(view.softRange());
    if (view.hasFollowPoint()) {
        double x = view.followX();
        double y = view.followY();
        // A follow point lies between cells, so it is mirrored as a fraction about the last index:
        // with 5 columns, 1.25 becomes 2.75. It replaces the item list, hence the early return.
        if (m_orientation & kOrientMirrorColumns) x = double(columnCount(root)) - 1.0 - x;
        if (m_orientation & kOrientMirrorRows) y = double(rowCount(root)) - 1.0 - y;
        if (m_orientation & kOrientTransposed) std::swap(x, y);
        out.setFollowPoint(x, y);
        return;
    }
    // Assigning to the base class part replaces the items alone and keeps the size and soft range
    // set above. It goes round WeightedSelection, so the weights have to be rebuilt by hand.
    static_cast<ModelSelection&>(out) = mapSelectionToSource(view);
    out.rebuildWeights();
}

CellWeights AbstractMetaObjectModelProxy::weightsToSource(const CellWeights& view) const {
    IMetaObjectModel* s = m_source.get();
    const ModelIndex root;
    if (!s) return CellWeights();
    if (m_orientation == 0) return view;
    // The result has the source's shape, while the loops run over the view's, which has rows and
    // columns exchanged when transposed. Cells of weight 0 are not copied, which saves mapping
    // them.
    CellWeights out{s->rowCount(root), s->columnCount(root)};
    const int rows = rowCount(root);
    const int columns = columnCount(root);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const float w = view.at(r, c);
            if (w == 0.0f) continue;
            const ModelIndex mapped = mapToSource(ModelIndex(r, c));
            out.set(mapped.row(), mapped.column(), w);
        }
    return out;
}

// Runs one edit on the mode model and then on the source, inside a single calibration batch, so
// both changes are reported together. The source is fetched a second time because the first edit
// can set off callbacks that delete it; the guarded pointer is then null and the second edit is
// skipped.
template <class Edit>
void AbstractMetaObjectModelProxy::editBoth(Edit edit) {
    IMetaObjectModel* s = m_source.get();
    if (!s) return;
    vorn::BatchScope<vorncom::ICalibration> batch(s->calibration());
    if (IMetaObjectModel* mode = m_modeModel.get()) edit(*mode);
    if (IMetaObjectModel* again = m_source.get()) edit(*again);
}

void AbstractMetaObjectModelProxy::addWeighted(const CellWeights& weights, float delta) {
    // The weights are turned once, before the batch opens, and the lambda uses the same mapped
    // copy for both models. The next three edits follow the same path.
    const CellWeights mapped = weightsToSource(weights);
    editBoth([&](IMetaObjectModel& m) { m.addWeighted(mapped, delta); });
}

void AbstractMetaObjectModelProxy::scaleWeighted(const CellWeights& weights, double percent, bool toPercent) {
    const CellWeights mapped = weightsToSource(weights);
    editBoth([&](IMetaObjectModel& m) { m.scaleWeighted(mapped, percent, toPercent); });
}

void AbstractMetaObjectModelProxy::stepWeighted(const CellWeights& weights, int steps) {
    const CellWeights mapped = weightsToSource(weights);
    editBoth([&](IMetaObjectModel& m) { m.stepWeighted(mapped, steps); });
}

void AbstractMetaObjectModelProxy::setWeighted(const CellWeights& weights, const Var& target) {
    const CellWeights mapped = weightsToSource(weights);
    editBoth([&](IMetaObjectModel& m) { m.setWeighted(mapped, target); });
}

// Does not use editBoth, because the two models need differently mapped selections: base
// coordinates for the mode model and source coordinates for the source. The batch and the second
// fetch serve the same ends as there.
void AbstractMetaObjectModelProxy::stepSelection(const ModelSelection& selection, int steps) {
    IMetaObjectModel* s = m_source.get();
    if (!s) return;
    vorn::BatchScope<vorncom::ICalibration> batch(s->calibration());
    if (IMetaObjectModel* mode = m_modeModel.get()) mode->stepSelection(mapSelectionToBase(selection), steps);
    if (IMetaObjectModel* again = m_source.get()) again->stepSelection(mapSelectionToSource(selection), steps);
}

void AbstractMetaObjectModelProxy::addToSelection(const WeightedSelection& view, float amount) {
    // Here the weights are worked out from the selection after it has been moved into source
    // coordinates, so the soft range and follow point are applied on the source's own grid.
    // addWeighted instead turns finished weights cell by cell. The three methods below do the same
    // with another edit.
    WeightedSelection source;
    makeSourceSelection(source, view);
    const CellWeights weights = source.cellWeights();
    editBoth([&](IMetaObjectModel& m) { m.addWeighted(weights, amount); });
}

void AbstractMetaObjectModelProxy::percentChangeSelection(const WeightedSelection& view, double percent,
                                                          bool absolute) {
    WeightedSelection source;
    makeSourceSelection(source, view);
    const CellWeights weights = source.cellWeights();
    editBoth([&](IMetaObjectModel& m) { m.scaleWeighted(weights, percent, absolute); });
}

void AbstractMetaObjectModelProxy::stepSelectionBy(const WeightedSelection& view, int steps) {
    WeightedSelection source;
    makeSourceSelection(source, view);
    const CellWeights weights = source.cellWeights();
    editBoth([&](IMetaObjectModel& m) { m.stepWeighted(weights, steps); });
}

void AbstractMetaObjectModelProxy::setSelectionValue(const WeightedSelection& view, const Var& value) {
    WeightedSelection source;
    makeSourceSelection(source, view);
    const CellWeights weights = source.cellWeights();
    editBoth([&](IMetaObjectModel& m) { m.setWeighted(weights, value); });
}

// ---- values -----------------------------------------------------------------------------------------------

LogMapCorrector* AbstractMetaObjectModelProxy::corrector() const {
    IMetaObjectModel* s = m_source.get();
    if (!s) return nullptr;
    if (m_corrector && !m_correctorStale) return m_corrector.get();
    CorrectionSettings* settings = s->correctionSettings();
    m_corrector = std::make_unique<LogMapCorrector>(settings, s);
    m_correctorStale = false;
    // The connection outlives the corrector it was made with, so the test keeps a rebuild from
    // connecting a second time and notifying twice. setSource drops it, since another source may
    // have other settings.
    if (settings && !m_settingsConnection.isConnected()) {
        // Reading is const, but a change of the settings has to mark this proxy stale and tell its
        // views, which needs a non-const pointer.
        auto* self = const_cast<AbstractMetaObjectModelProxy*>(this);
        m_settingsConnection = settings->changed.connect(
            [self] {
                self->markDirty();
                self->notifyAllChanged();
            },
            self);
    }
    return m_corrector.get();
}

// Computes the value of a derived mode at a site in base coordinates, not view or source ones.
// Missing data gives an undefined Var rather than 0, so the cell stays blank; Value mode also ends
// there because it derives nothing.
Var AbstractMetaObjectModelProxy::derivedValue(const ModelIndex& base) const {
    IMetaObjectModel* s = m_source.get();
    if (!s || base.row() < 0 || base.column() < 0) return Var();
    vorncom::LogMap* map = logMap();
    vorncom::Ecu* cal = s->calibration();
    switch (m_valueMode) {
        case ValueMode::Weight: {
            if (!map || !cal) return Var();
            float value = 0.0f;
            int count = 0;
            if (!cal->getLogMapCell(map, base.column(), base.row(), &value, &count, nullptr)) return Var();
            // The count of logged samples is the fallback; a weight stored for the site takes its
            // place when the calibration's storage has one.
            float w = float(count);
            if (vorncom::Calibration* stored = cal->storage())
                if (const vorncom::LogMapCells* cells = stored->logMapCells(map, false);
                    cells && cells->contains(base.column(), base.row()))
                    w = cells->weight[cells->index(base.column(), base.row())];
            // In percent of the weight the automapping waits for before it
            // changes a site; as logged without a handler.
            LogMapHandler* handler = s->logMapHandler();
            const double full = handler ? handler->weightBeforeChange : 0.0;
            // With a weight of 5 and a weightBeforeChange of 20 this gives 25. The test for a
            // value above 0 avoids a division by 0 and leaves the plain weight, here 5.
            if (full > 0.0) return Var(double(float(double(w) / full)) * 100.0);
            return Var(double(w));
        }
        case ValueMode::TargetError: {
            LogMapCorrector* c = corrector();
            return c ? c->targetError(1.0, base) : Var();
        }
        case ValueMode::CorrectionPercent: {
            LogMapCorrector* c = corrector();
            // The corrector gives a fraction, so 0.05 is shown as 5. An undefined result is passed
            // on untouched, because multiplying it would turn a missing correction into a number.
            const Var v = c ? c->correctionFraction(1.0, base) : Var();
            return v.isDefined() ? Var(v.toDouble() * 100.0) : v;
        }
        case ValueMode::CorrectionAbsolute: {
            LogMapCorrector* c = corrector();
            return c ? c->correctionAbsolute(1.0, base) : Var();
        }
        case ValueMode::Target: {
            if (!map || !cal) return Var();
            Var t;
            if (!cal->getLogMapTarget(map, base.column(), base.row(), &t) || !t.isDefined()) return Var();
            return Var(t.toDouble());
        }
        case ValueMode::BaseMap: {
            ObjectModelSession* session = s->session();
            ModelManager* manager = session ? session->modelManager() : nullptr;
            // Reached while m_modeModel is null, for instance after setSource has dropped it;
            // otherwise the readers ask that model and never come here.
            IMetaObjectModel* baseModel = manager && map && map->baseMap() ? manager->model(map->baseMap()) : nullptr;
            Var v;
            if (baseModel) baseModel->getReal(v, base, nullptr);
            return v;
        }
        case ValueMode::Value:
            break;
    }
    return Var();
}

// Answers a read of either kind, raw or real, that some model or the log can give directly, and
// returns true when it did. False means a derived mode without a mode model, and it also tells the
// caller that a source exists.
bool AbstractMetaObjectModelProxy::readPassedOn(ValueRead read, Var& out, const ModelIndex& index,
                                                uint8_t* status) const {
    out = Var();
    IMetaObjectModel* s = m_source.get();
    if (!s) {
        // The same status that cellStatus gives without a source; out stays undefined.
        if (status) *status = 7;
        return true;
    }
    if (!isDerived() && !logMap()) {
        (s->*read)(out, mapToSource(index), status);
        return true;
    }
    if (!isDerived()) {
        // For a log map in Value mode the status comes from the source but the value from the log.
        // The read pointer is not used, so getRaw and getReal give the same number here.
        if (status) *status = s->cellStatus(mapToSource(index));
        out = loggedValue(mapToBase(index));
        return true;
    }
    if (IMetaObjectModel* mode = m_modeModel.get()) {
        (mode->*read)(out, mapToBase(index), status);
        return true;
    }
    return false;
}

void AbstractMetaObjectModelProxy::getReal(Var& out, const ModelIndex& index, uint8_t* status) const {
    if (readPassedOn(&IMetaObjectModel::getReal, out, index, status)) return;
    // The source needs no null test: readPassedOn has already answered and returned true when
    // there is none.
    if (status) *status = m_source.get()->cellStatus(mapToSource(index));
    out = derivedValue(mapToBase(index));
}

Var AbstractMetaObjectModelProxy::cellValue(const ModelIndex& index) const {
    Var out;
    if (m_showRaw)
        getRaw(out, index, nullptr);
    else
        getReal(out, index, nullptr);
    return out;
}

void AbstractMetaObjectModelProxy::getRaw(Var& out, const ModelIndex& index, uint8_t* status) const {
    // A derived value has no raw form of its own.
    if (!readPassedOn(&IMetaObjectModel::getRaw, out, index, status)) getReal(out, index, status);
}

void AbstractMetaObjectModelProxy::getCalibrationRaw(Var& out, const ModelIndex& index) const {
    out = Var();
    // The mode model is asked first, in base coordinates. The other derived modes have no model of
    // their own, so they get the source's calibration value, not a derived one. getCalibrationReal
    // makes the same choice.
    if (IMetaObjectModel* mode = m_modeModel.get())
        mode->getCalibrationRaw(out, mapToBase(index));
    else if (IMetaObjectModel* s = m_source.get())
        s->getCalibrationRaw(out, mapToSource(index));
}

void AbstractMetaObjectModelProxy::getCalibrationReal(Var& out, const ModelIndex& index) const {
    out = Var();
    if (IMetaObjectModel* mode = m_modeModel.get())
        mode->getCalibrationReal(out, mapToBase(index));
    else if (IMetaObjectModel* s = m_source.get())
        s->getCalibrationReal(out, mapToSource(index));
}

uint8_t AbstractMetaObjectModelProxy::cellStatus(const ModelIndex& index) const {
    // The status belongs to the model whose values are shown, so it comes from the base map's
    // model in that mode.
    if (IMetaObjectModel* mode = m_modeModel.get()) return mode->cellStatus(mapToBase(index));
    IMetaObjectModel* s = m_source.get();
    return s ? s->cellStatus(mapToSource(index)) : 7;
}

uint8_t AbstractMetaObjectModelProxy::cellFlags(const ModelIndex& index) const { return cellStatus(index); }

bool AbstractMetaObjectModelProxy::setRaw(const Var& raw, const ModelIndex& index, int mode) {
    // A single value is written to one model, the mode model when there is one and the source
    // otherwise. The weighted edits above differ, since they write to both. setReal and setData
    // choose the same way.
    if (IMetaObjectModel* m = m_modeModel.get()) return m->setRaw(raw, mapToBase(index), mode);
    IMetaObjectModel* s = m_source.get();
    return s && s->setRaw(raw, mapToSource(index), mode);
}

bool AbstractMetaObjectModelProxy::setReal(const Var& real, const ModelIndex& index, int mode) {
    if (IMetaObjectModel* m = m_modeModel.get()) return m->setReal(real, mapToBase(index), mode);
    IMetaObjectModel* s = m_source.get();
    return s && s->setReal(real, mapToSource(index), mode);
}

bool AbstractMetaObjectModelProxy::setData(const ModelIndex& index, int role, const vorn::Variant& value) {
    if (IMetaObjectModel* m = m_modeModel.get()) return m->setData(mapToBase(index), role, value);
    IMetaObjectModel* s = m_source.get();
    return s && s->setData(mapToSource(index), role, value);
}

// ---- texts ----------------------------------------------------------------------------------------------

void AbstractMetaObjectModelProxy::valueText(vorn::String& out, const ModelIndex& index, int precision,
                                             uint8_t* status) const {
    // Goes past the cache and the raw, change and derived forms that cellText applies; the caller
    // gets the model's own text at the precision it asks for.
    out.clear();
    if (IMetaObjectModel* mode = m_modeModel.get()) {
        mode->valueText(out, mapToBase(index), precision, status);
        return;
    }
    IMetaObjectModel* s = m_source.get();
    if (!s) {
        if (status) *status = 7;
        return;
    }
    s->valueText(out, mapToSource(index), precision, status);
}

void AbstractMetaObjectModelProxy::changeText(vorn::String& out, const Var& current, const Var& reference, bool raw,
                                              int places) const {
    out.clear();
    if (!current.isDefined() || !reference.isDefined()) return;
    if (raw) {
        // Raw values count as unchanged only when the types agree too, since equal numbers of
        // different types can have different bits.
        if (current.type() == reference.type() && current == reference) {
            out = L"=";
            return;
        }
        const bool up = current > reference;
        const Var& larger = up ? current : reference;
        const Var& smaller = up ? reference : current;
        Var d;
        // The smaller is taken from the larger and the sign written apart, so the digits show a
        // size. Payloads are subtracted as unsigned and cut to the type's width by rawHex: in a
        // signed byte, 3 against -2 gives 5 and the text "+05h".
        if (isFloating(current) || isFloating(reference))
            d = Var(larger.toDouble() - smaller.toDouble());
        else
            d = Var::fromPayload(current.type(), larger.payload() - smaller.payload());
        out = vorn::String(up ? L"+" : L"-") + rawHex(d) + L"h";
        return;
    }
    // The test for no change is exact and comes before rounding, so a difference of 0.001 at two
    // places reads "+0.00" and not "=". Negative numbers bring their own sign, so just the plus is
    // added.
    const double d = current.toDouble() - reference.toDouble();
    if (d == 0.0) {
        out = L"=";
        return;
    }
    out = fixed(d, places);
    if (d > 0) out = L"+" + out;
}

// Makes the text that cellText caches, for an index in source coordinates. The first form that
// applies wins: derived value, session change, raw, logged value, then the source's own text. Raw
// and session display therefore have no effect on a derived mode.
void AbstractMetaObjectModelProxy::computeText(vorn::String& out, const ModelIndex& si, uint8_t* status) const {
    out.clear();
    IMetaObjectModel* s = m_source.get();
    if (!s) return;
    const int places = decimalPlaces();
    if (isDerived()) {
        // derivedValue works in base coordinates, so the source index is taken to the root first.
        // An undefined value leaves the text empty.
        const Var v = derivedValue(s->mapToRoot(si));
        if (status) *status = s->cellStatus(si);
        if (v.isDefined()) out = fixed(v.toDouble(), m_valueMode == ValueMode::Weight ? 0 : 2);
        return;
    }
    if (m_showSessionChanges) {
        Var current, reference;
        if (m_showRaw) {
            s->getRaw(current, si, status);
            s->getCalibrationRaw(reference, si);
        } else {
            s->getReal(current, si, status);
            s->getCalibrationReal(reference, si);
        }
        // Current and reference were read in the same form, raw or real, since comparing one with
        // the other would give a meaningless difference.
        changeText(out, current, reference, m_showRaw, places);
        return;
    }
    if (m_showRaw) {
        Var raw;
        s->getRaw(raw, si, status);
        if (raw.isDefined()) out = rawHex(raw) + L"h";
        return;
    }
    if (logMap()) {
        // A log map's own values are what was logged at its sites.
        const Var v = loggedValue(s->mapToRoot(si));
        if (status) *status = s->cellStatus(si);
        if (v.isDefined()) out = fixed(v.toDouble(), m_precision >= 0 ? m_precision : 2);
        return;
    }
    // Hands on m_precision as it is and not places, which leaves the source to choose when it is
    // -1.
    s->valueText(out, si, m_precision, status);
}

// Gives the real value logged at a site in base coordinates, or an undefined Var when there is no
// log map, no calibration or a negative index.
Var AbstractMetaObjectModelProxy::loggedValue(const ModelIndex& base) const {
    IMetaObjectModel* s = m_source.get();
    vorncom::LogMap* map = logMap();
    vorncom::Ecu* cal = s ? s->calibration() : nullptr;
    if (!map || !cal || base.row() < 0 || base.column() < 0) return Var();
    float value = 0.0f;
    int count = 0;
    if (!cal->getLogMapCell(map, base.column(), base.row(), &value, &count, nullptr)) return Var();
    // The weight is found as in derivedValue: the stored one when there is one, else the sample
    // count. Here it just decides whether the site has any data.
    float weight = float(count);
    if (vorncom::Calibration* stored = cal->storage())
        if (const vorncom::LogMapCells* cells = stored->logMapCells(map, false);
            cells && cells->contains(base.column(), base.row()))
            weight = cells->weight[cells->index(base.column(), base.row())];
    // A site nothing was logged at has no value, not 0.
    if (!(weight > 0.0f)) return Var();
    // The logged number is converted as a raw value of the map. The result is brought to double so
    // that callers format one type.
    const Var real = map->realFromRaw(Var(double(value)), vorncom::SiteIndex::empty(), cal);
    return real.isDefined() ? Var(real.toDouble()) : Var();
}

void AbstractMetaObjectModelProxy::cellText(vorn::String& out, const ModelIndex& index) const {
    out.clear();
    // The mode model makes its own text, so this proxy's cache is neither read nor filled in that
    // mode.
    if (IMetaObjectModel* mode = m_modeModel.get()) {
        mode->cellText(out, mapToBase(index));
        return;
    }
    IMetaObjectModel* s = m_source.get();
    if (!s) return;
    const ModelIndex si = mapToSource(index);
    const ModelIndex root;
    const int rows = s->rowCount(root);
    const int columns = s->columnCount(root);
    // The position in the cache is computed from row and column, so both have to be inside the
    // source before it is used.
    if (si.row() < 0 || si.column() < 0 || si.row() >= rows || si.column() >= columns) return;
    const int cacheRows = std::max(1, rows);
    const int cacheColumns = std::max(1, columns);
    // The cache is emptied as a whole when it is marked stale or the source has changed its size,
    // since every position depends on the column count. This is also where m_cacheDirty is
    // cleared.
    if (cacheRows != m_cacheRows || cacheColumns != m_cacheColumns || m_cacheDirty) {
        m_textCache.assign(std::size_t(cacheRows) * std::size_t(cacheColumns), vorn::String());
        m_cacheRows = cacheRows;
        m_cacheColumns = cacheColumns;
        m_cacheDirty = false;
    }
    // Texts lie row by row in source coordinates: with 4 columns, row 2 and column 1 are at
    // position 9.
    vorn::String& entry = m_textCache[std::size_t(si.row()) * std::size_t(cacheColumns) + std::size_t(si.column())];
    // An empty entry means not made yet, which is why clearing one is enough to refresh it. A site
    // whose text really is empty is computed again on each call.
    if (entry.IsEmpty()) computeText(entry, si, nullptr);
    out = entry;
}

void AbstractMetaObjectModelProxy::previewDisplayText(vorn::String& out, const ModelIndex& index, int precision,
                                                      uint8_t* status) const {
    out.clear();
    IMetaObjectModel* s = m_source.get();
    if (!s) {
        if (status) *status = 7;
        return;
    }
    // The index comes in root coordinates, unlike those of the other text methods, and is brought
    // to the source's before use.
    const ModelIndex si = s->mapFromRoot(index);
    const Var preview = s->overlayValue(si);
    if (!preview.isDefined()) {
        // Without a preview the ordinary text is shown. cellText does its own mapping from the
        // view, so the source index has to be turned back first or the orientation would be
        // applied twice.
        cellText(out, mapFromSource(si));
        if (status) *status = s->cellStatus(si);
        return;
    }
    if (status) *status = 3;
    vorncom::MetaObject* o = s->object();
    vorncom::Ecu* cal = s->calibration();
    const vorncom::SiteIndex site = s->siteOf(si);
    if (m_showSessionChanges) {
        Var reference;
        if (m_showRaw) {
            s->getCalibrationRaw(reference, si);
            // A preview is a real value, so it is converted to raw before it is compared with a
            // raw reference. Without an object it stays undefined, and changeText then leaves the
            // text empty.
            const Var raw = o ? o->realToRaw(preview, site, cal) : Var();
            changeText(out, raw, reference, true, precision);
        } else {
            s->getCalibrationReal(reference, si);
            changeText(out, preview, reference, false, precision);
        }
        return;
    }
    if (m_showRaw) {
        const Var raw = o ? o->realToRaw(preview, site, cal) : Var();
        if (raw.isDefined()) out = rawHex(raw) + L"h";
        return;
    }
    // The object formats with its own rules for the site; without one, plain decimals are all that
    // can be given.
    if (o)
        o->realToText(out, preview, site, precision, cal);
    else
        out = fixed(preview.toDouble(), precision);
}

void AbstractMetaObjectModelProxy::invalidateSites(const ModelSelection& sites) {
    IMetaObjectModel* s = m_source.get();
    if (!s) return;
    // The corrector is marked stale whichever way this method ends, since its results can depend
    // on more than the sites named.
    m_correctorStale = true;
    const ModelIndex root;
    // When the size no longer matches, the old positions mean nothing. cellText makes the same
    // comparison and rebuilds the cache, so nothing has to be cleared here.
    if (std::max(1, s->rowCount(root)) != m_cacheRows || std::max(1, s->columnCount(root)) != m_cacheColumns) return;
    if (sites.isEmpty()) {
        m_cacheDirty = true;
        return;
    }
    for (const ModelIndex& i : sites) {
        // A negative row or a column marked as a range stands for more than
        // one site: everything is made again. The top bit marks a whole row.
        const uint32_t column = uint32_t(i.column());
        if (i.row() < 0 || (column & 0x40000000u)) {
            m_cacheDirty = true;
            return;
        }
        const std::size_t position =
            std::size_t(i.row()) * std::size_t(m_cacheColumns) + std::size_t(column & 0x7FFFFFFFu);
        // Clearing the entry makes cellText compute it again; a position beyond the cache is
        // passed over.
        if (position < m_textCache.size()) m_textCache[position].clear();
    }
}

vorn::String AbstractMetaObjectModelProxy::text(const ModelIndex& index, int role) const {
    if (IMetaObjectModel* mode = m_modeModel.get()) return mode->text(mapToBase(index), role);
    IMetaObjectModel* s = m_source.get();
    if (!s) return vorn::String();
    // The display text goes through the cache and so shows the chosen form. Other roles come
    // unchanged from the source.
    if (role == vorn::DisplayRole) {
        vorn::String out;
        cellText(out, index);
        return out;
    }
    return s->text(mapToSource(index), role);
}

vorn::Variant AbstractMetaObjectModelProxy::data(const ModelIndex& index, int role) const {
    if (IMetaObjectModel* mode = m_modeModel.get()) return mode->data(mapToBase(index), role);
    IMetaObjectModel* s = m_source.get();
    if (!s) return vorn::Variant(vorn::String());
    // Kept in step with text(), so that asking for data and asking for text show the same thing in
    // a cell.
    if (role == vorn::DisplayRole) return vorn::Variant(text(index, role));
    return s->data(mapToSource(index), role);
}

void AbstractMetaObjectModelProxy::realToText(vorn::String& out, const Var& real) const {
    out.clear();
    if (IMetaObjectModel* mode = m_modeModel.get()) {
        mode->realToText(out, real);
        return;
    }
    if (isDerived()) {
        // The same decimals as in computeText, none for weights and two for the rest, so that a
        // formatted value matches its cell.
        if (real.isDefined()) out = fixed(real.toDouble(), m_valueMode == ValueMode::Weight ? 0 : 2);
        return;
    }
    vorncom::MetaObject* o = object();
    if (o) o->realToText(out, real, vorncom::SiteIndex::empty(), m_precision, calibration());
}

void AbstractMetaObjectModelProxy::textToReal(Var& out, const vorn::String& text) const {
    out = Var();
    if (IMetaObjectModel* mode = m_modeModel.get()) {
        mode->textToReal(out, text);
        return;
    }
    // In raw display the typed text is a raw value, which is parsed as one and then converted to
    // real. If it cannot be parsed, out stays undefined.
    if (m_showRaw) {
        vorncom::MetaObject* o = object();
        if (!o) return;
        bool ok = false;
        const Var raw = o->textToRaw(text, vorncom::SiteIndex::empty(), &ok, calibration());
        if (ok && raw.isDefined()) out = o->rawToReal(raw, vorncom::SiteIndex::empty(), calibration());
        return;
    }
    // The base class is named because a plain call would come back to this method and never end.
    IMetaObjectModel::textToReal(out, text);
}

// ---- axes ------------------------------------------------------------------------------------------------------

vorncom::MetaObject* AbstractMetaObjectModelProxy::axis(int i) const {
    IMetaObjectModel* s = m_source.get();
    if (!s) return nullptr;
    // Transposing exchanges axes 0 and 1; any other number passes through unchanged. Mirroring
    // does not matter here, since it turns the order of an axis and not which one it is.
    if (m_orientation & kOrientTransposed) i = i == 0 ? 1 : (i == 1 ? 0 : i);
    return s->axis(i);
}

void AbstractMetaObjectModelProxy::axisValueText(vorn::String& out, int axisIndex, int position, int precision) const {
    out.clear();
    IMetaObjectModel* s = m_source.get();
    if (!s) return;
    const ModelIndex root;
    // The reverse of mapAxisPositionFromSource: the position is mirrored while axisIndex is still
    // the view's, and the swap follows. In the 2 by 3 example, transposed with mirrored rows,
    // position 0 on axis 1 becomes position 2 on axis 0.
    if (axisIndex == 0 && (m_orientation & kOrientMirrorColumns)) position = columnCount(root) - 1 - position;
    if (axisIndex == 1 && (m_orientation & kOrientMirrorRows)) position = rowCount(root) - 1 - position;
    if (m_orientation & kOrientTransposed) axisIndex = axisIndex == 0 ? 1 : (axisIndex == 1 ? 0 : axisIndex);
    s->axisValueText(out, axisIndex, position, precision);
}

void AbstractMetaObjectModelProxy::axisTitle(vorn::String& out, int axisIndex) const {
    out.clear();
    IMetaObjectModel* s = m_source.get();
    if (!s) return;
    // A title and its units belong to the whole axis, so transposing counts and mirroring does
    // not.
    if (m_orientation & kOrientTransposed) axisIndex = axisIndex == 0 ? 1 : (axisIndex == 1 ? 0 : axisIndex);
    s->axisTitle(out, axisIndex);
}

vorn::units::UnitID AbstractMetaObjectModelProxy::axisUnits(int axisIndex) const {
    IMetaObjectModel* s = m_source.get();
    if (!s) return vorn::units::UnitID();
    if (m_orientation & kOrientTransposed) axisIndex = axisIndex == 0 ? 1 : (axisIndex == 1 ? 0 : axisIndex);
    return s->axisUnits(axisIndex);
}

// ---- forwarding ----------------------------------------------------------------------------------------------

void AbstractMetaObjectModelProxy::serializeData(vorn::Archive& archive) {
    // Just the source's data goes through the archive; the orientation, value mode and precision
    // of this proxy are not part of it.
    if (IMetaObjectModel* s = m_source.get()) s->serializeData(archive);
}

bool AbstractMetaObjectModelProxy::isValidIndex(const ModelIndex& index) const {
    IMetaObjectModel* s = m_source.get();
    return s && s->isValidIndex(mapToSource(index));
}

vorncom::MetaObject* AbstractMetaObjectModelProxy::object() const {
    // Always the source's object, even while BaseMap mode shows another model's values. logMap
    // relies on this to find the map that the base map belongs to.
    IMetaObjectModel* s = m_source.get();
    return s ? s->object() : nullptr;
}

vorn::String AbstractMetaObjectModelProxy::title() const {
    IMetaObjectModel* s = m_source.get();
    return s ? s->title() : vorn::String();
}

int AbstractMetaObjectModelProxy::axisCount() const {
    IMetaObjectModel* s = m_source.get();
    return s ? s->axisCount() : 0;
}

vorncom::Ecu* AbstractMetaObjectModelProxy::calibration() const {
    IMetaObjectModel* s = m_source.get();
    return s ? s->calibration() : nullptr;
}

ObjectModelSession* AbstractMetaObjectModelProxy::session() const {
    IMetaObjectModel* s = m_source.get();
    return s ? s->session() : nullptr;
}

void AbstractMetaObjectModelProxy::refreshValues() {
    if (IMetaObjectModel* s = m_source.get()) s->refreshValues();
}

void AbstractMetaObjectModelProxy::setScalingMode(int mode) {
    // The texts are marked stale before the source is changed, so that a listener told during the
    // call does not read old ones. The display range setters below keep the same order.
    markDirty();
    if (IMetaObjectModel* s = m_source.get()) s->setScalingMode(mode);
}

int AbstractMetaObjectModelProxy::scalingMode() const {
    IMetaObjectModel* s = m_source.get();
    return s ? s->scalingMode() : 0;
}

const std::vector<MetaObjectView*>& AbstractMetaObjectModelProxy::views() const {
    IMetaObjectModel* s = m_source.get();
    // The method returns a reference, so the empty list has to be a member that lives on after the
    // call.
    return s ? s->views() : m_noViews;
}

void AbstractMetaObjectModelProxy::addView(MetaObjectView* view) {
    if (IMetaObjectModel* s = m_source.get()) s->addView(view);
}

void AbstractMetaObjectModelProxy::removeView(MetaObjectView* view) {
    if (IMetaObjectModel* s = m_source.get()) s->removeView(view);
}

void AbstractMetaObjectModelProxy::setViewActive(MetaObjectView* view, bool active) {
    if (IMetaObjectModel* s = m_source.get()) s->setViewActive(view, active);
}

LogMapHandler* AbstractMetaObjectModelProxy::logMapHandler() const {
    IMetaObjectModel* s = m_source.get();
    return s ? s->logMapHandler() : nullptr;
}

CorrectionSettings* AbstractMetaObjectModelProxy::correctionSettings() {
    IMetaObjectModel* s = m_source.get();
    return s ? s->correctionSettings() : nullptr;
}

void AbstractMetaObjectModelProxy::updateDisplayRange() {
    if (IMetaObjectModel* s = m_source.get()) s->updateDisplayRange();
    // In BaseMap mode displayRange answers from the mode model, so that model's range has to be
    // brought up to date as well as the source's.
    if (IMetaObjectModel* mode = m_modeModel.get()) mode->updateDisplayRange();
}

const DisplayRange& AbstractMetaObjectModelProxy::displayRange() const {
    // The range has to fit the values shown: the mode model's own, then m_modeScale as
    // setValueMode filled it for derived quantities, else the source's. Without a source a member
    // is returned, as the reference must stay valid.
    if (IMetaObjectModel* mode = m_modeModel.get()) return mode->displayRange();
    IMetaObjectModel* s = m_source.get();
    if (!s) return m_emptyScale;
    if (isDerived()) return m_modeScale;
    return s->displayRange();
}

void AbstractMetaObjectModelProxy::setDisplayRangeMode(int mode) {
    markDirty();
    if (IMetaObjectModel* s = m_source.get()) s->setDisplayRangeMode(mode);
}

void AbstractMetaObjectModelProxy::setDisplayMinimum(const Var& value) {
    markDirty();
    if (IMetaObjectModel* s = m_source.get()) s->setDisplayMinimum(value);
}

void AbstractMetaObjectModelProxy::setDisplayMaximum(const Var& value) {
    markDirty();
    if (IMetaObjectModel* s = m_source.get()) s->setDisplayMaximum(value);
}

bool AbstractMetaObjectModelProxy::isWritable() const {
    // Asks the model that setRaw and setReal would write to, so the answer holds for the edit that
    // follows.
    if (IMetaObjectModel* mode = m_modeModel.get()) return mode->isWritable();
    IMetaObjectModel* s = m_source.get();
    return s && s->isWritable();
}

int AbstractMetaObjectModelProxy::decimalPlaces() const {
    // Exactly -1 leaves the choice to the source. Other negative numbers are returned as they are,
    // and fixed() treats them as 0.
    if (m_precision != -1) return m_precision;
    IMetaObjectModel* s = m_source.get();
    return s ? s->decimalPlaces() : 0;
}

void AbstractMetaObjectModelProxy::widestValueText(vorn::String& out, int mode) const {
    IMetaObjectModel* s = m_source.get();
    if (!s) {
        // Without a source there is still a text, so a caller measuring it gets a usable width and
        // not 0.
        out = vorn::String(L"888");
        return;
    }
    s->widestValueText(out, mode);
}

Var AbstractMetaObjectModelProxy::minimum() const {
    IMetaObjectModel* s = m_source.get();
    return s ? s->minimum() : Var();
}

Var AbstractMetaObjectModelProxy::maximum() const {
    IMetaObjectModel* s = m_source.get();
    return s ? s->maximum() : Var();
}

void AbstractMetaObjectModelProxy::setOverlayValue(const Var& value, const ModelIndex& index) {
    // Overlay values belong to the source in every mode, so they are mapped with mapToSource even
    // when a mode model is set; overlayValue reads them back the same way.
    if (IMetaObjectModel* s = m_source.get()) s->setOverlayValue(value, mapToSource(index));
}

Var AbstractMetaObjectModelProxy::overlayValue(const ModelIndex& index) const {
    IMetaObjectModel* s = m_source.get();
    return s ? s->overlayValue(mapToSource(index)) : Var();
}

void AbstractMetaObjectModelProxy::setOverlayActive(bool active) {
    if (IMetaObjectModel* s = m_source.get()) s->setOverlayActive(active);
}

bool AbstractMetaObjectModelProxy::isOverlayActive() const {
    IMetaObjectModel* s = m_source.get();
    return s && s->isOverlayActive();
}

bool AbstractMetaObjectModelProxy::axesMonotonic() const {
    IMetaObjectModel* s = m_source.get();
    // No source counts as monotonic, unlike isWritable and isOverlayActive, which answer false
    // then.
    return !s || s->axesMonotonic();
}

MetaObjectDescription AbstractMetaObjectModelProxy::getModelID() const {
    IMetaObjectModel* s = m_source.get();
    // The base class is named here too, as a plain call would recurse; it supplies the description
    // when there is no source to ask.
    return s ? s->getModelID() : IMetaObjectModel::getModelID();
}

bool AbstractMetaObjectModelProxy::serializeRange(vorn::Archive& archive) {
    IMetaObjectModel* s = m_source.get();
    return s && s->serializeRange(archive);
}
