/*
 * Turns two injector ratings into ratios and multiplies the tables of a fuel calibration by them.
 * The caller gets the ratios from injectorRatios, which reports failure instead of handing out a
 * doubtful number, and passes them to resizeInjectors. That function reaches the other objects
 * through the definition and the session's model manager, and sends each model it finds through
 * scaleModel. All the writes happen while an UndoGroup and a CalibrationBatch are alive, so their
 * scope decides what one undo step and one change batch cover.
 */
#include "app/base/tables/InjectorResize.h"

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/browser/ModelManager.h"
#include "app/base/browser/ObjectModelSession.h"
#include "app/base/tables/UndoGroup.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Translator.h"

#include <cmath>

using vorn::ModelIndex;
using vorn::String;
using vorncom::Var;

namespace {

constexpr int kInjectorWriteFlags = 5;

// The finite test also rejects infinity, which would pass a plain comparison with zero; NaN fails
// both.
bool usable(double value) { return std::isfinite(value) && value > 0.0; }

bool validUnit(int unit, const std::vector<InjectorUnit>& table) { return unit >= 0 && unit < int(table.size()); }

// Every site of the model multiplied by factor; the count written.
int scaleModel(IMetaObjectModel& model, double factor) {
    int written = 0;
    const int rows = model.rowCount(ModelIndex());
    const int columns = model.columnCount(ModelIndex());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            Var value;
            model.getReal(value, ModelIndex(r, c), nullptr);
            // A site without a value is left as it is and not counted, so the count can be smaller
            // than rows x columns.
            if (!value.isDefined()) continue;
            if (model.setReal(Var(value.toDouble() * factor), ModelIndex(r, c), kInjectorWriteFlags)) ++written;
        }
    return written;
}

// Pairs beginChanges with endChanges by scope, so the batch is closed on every way out of the
// block, exceptions included. The pointer is used unchecked and must stay valid for the batch's
// lifetime; copying is deleted because a copy would end the same batch twice.
struct CalibrationBatch {
    explicit CalibrationBatch(vorncom::Ecu* ecu) : m_ecu(ecu) { m_ecu->beginChanges(); }
    ~CalibrationBatch() { m_ecu->endChanges(); }
    CalibrationBatch(const CalibrationBatch&) = delete;
    CalibrationBatch& operator=(const CalibrationBatch&) = delete;

private:
    vorncom::Ecu* m_ecu;
};

}  // namespace

const std::vector<InjectorUnit>& injectorFlowUnits() {
    // A rating stores its unit as an index into this vector, so the order of the entries matters.
    // Index 0, the default of InjectorRating, is the base unit with factor 1.0.
    static const std::vector<InjectorUnit> units{{L"cc/min", 1.0}, {L"fl. oz/min", 0.03381402}, {L"lb/h", 0.095238}};
    return units;
}

const std::vector<InjectorUnit>& injectorPressureUnits() {
    static const std::vector<InjectorUnit> units{
        {L"bar", 1.0}, {L"psi", 14.50377}, {L"lb/ft2", 2088.543}, {L"kPa", 100.0}};
    return units;
}

// The units are checked before they index the tables, and out is assigned only after the last
// check, so a failed call leaves the caller's ratios alone.
bool injectorRatios(const InjectorRating& oldRating, const InjectorRating& newRating, InjectorRatios& out) {
    const auto& flows = injectorFlowUnits();
    const auto& pressures = injectorPressureUnits();
    if (!usable(oldRating.flow) || !usable(newRating.flow) || !usable(oldRating.pressure) ||
        !usable(newRating.pressure))
        return false;
    if (!validUnit(oldRating.flowUnit, flows) || !validUnit(newRating.flowUnit, flows) ||
        !validUnit(oldRating.pressureUnit, pressures) || !validUnit(newRating.pressureUnit, pressures))
        return false;
    InjectorRatios ratios;
    ratios.flow = newRating.flow / oldRating.flow;
    // Dividing an amount by its unit's factor gives base units, so the correction is old factor
    // over new factor. Going from 440 cc/min to 42 lb/h: 42 / 440 = 0.09545, times 1.0 / 0.095238,
    // gives about 1.002, nearly the same flow.
    if (oldRating.flowUnit != newRating.flowUnit)
        ratios.flow *= flows[std::size_t(oldRating.flowUnit)].factor / flows[std::size_t(newRating.flowUnit)].factor;
    const double newBar = newRating.pressure / pressures[std::size_t(newRating.pressureUnit)].factor;
    const double oldBar = oldRating.pressure / pressures[std::size_t(oldRating.pressureUnit)].factor;
    // Flow through an injector grows with the square root of the pressure, hence the root. From 3
    // bar to 4 bar the ratio is sqrt(4 / 3), about 1.155.
    ratios.pressure = std::sqrt(newBar / oldBar);
    ratios.total = ratios.flow * ratios.pressure;
    // Valid inputs can still overflow to infinity or underflow to 0 in the divisions and the
    // product, so the result is tested as well.
    if (!usable(ratios.total)) return false;
    out = ratios;
    return true;
}

bool isBaseFuelMapObject(const vorncom::MetaObject* object) {
    if (!object) return false;
    auto* item = const_cast<vorncom::MetaObject*>(object);
    if (!item->asMap()) return false;
    if (object->hasAttribute(String(L"fuel"))) return true;
    const String name = object->text(0);
    return name.CmpNoCase(L"fuel") == 0 || name.CmpNoCase(L"fuel throttle") == 0;
}

// With a flow ratio of 1.25 and unchanged pressure the total is 1.25: fuel values are multiplied
// by 1 / 1.25 = 0.8 and the secondary option by 1.25. Running it twice scales twice, since nothing
// here records that a resize was done.
InjectorResizeResult resizeInjectors(IMetaObjectModel& fuelModel, const InjectorRatios& ratios) {
    InjectorResizeResult result;
    vorncom::Ecu* calibration = fuelModel.calibration();
    vorncom::MetaObject* fuel = fuelModel.object();
    if (!calibration || !fuel || !fuel->asMap() || !usable(ratios.total) || !usable(ratios.flow)) return result;
    vorncom::Vyn* definition = calibration->vyn();
    ModelManager* manager = fuelModel.session() ? fuelModel.session()->modelManager() : nullptr;
    auto modelOf = [manager](vorncom::MetaObject* object) -> IMetaObjectModel* {
        return manager && object ? manager->model(object) : nullptr;
    };

    // Created after the checks above, so a refused call opens neither an undo group nor a batch.
    // Locals are destroyed in reverse order: the batch ends first, while the undo group is still
    // open.
    UndoGroup undo(calibration, vorn::tr("Resize Injectors"));
    CalibrationBatch batch(calibration);
    if (definition) {
        vorncom::MetaObject* secondary = definition->findOption(String(L"secondary"));
        if (!secondary) secondary = definition->findOption(String(L"staged flow ratio"));
        if (IMetaObjectModel* model = modelOf(secondary)) {
            result.secondaryFound = true;
            // This option takes the flow ratio alone; the pressure part of the total is left out.
            result.written += scaleModel(*model, ratios.flow);
        }
    }
    result.written += scaleModel(fuelModel, 1.0 / ratios.total);
    // The names are tried in the order given and the first table that exists wins, so at most one
    // table per list is rescaled. If the manager has no model for that table, the later names are
    // not tried and the found flag stays false.
    auto firstTable = [definition](std::initializer_list<const wchar_t*> names) -> vorncom::MetaObject* {
        if (!definition) return nullptr;
        for (const wchar_t* name : names)
            if (vorncom::Table* table = definition->findTableByName(String(name))) return table;
        return nullptr;
    };
    if (IMetaObjectModel* model = modelOf(firstTable({L"crank fuel", L"crank injector time", L"start fuel throttle"}))) {
        result.crankFuelFound = true;
        result.written += scaleModel(*model, 1.0 / ratios.total);
    }
    if (IMetaObjectModel* model = modelOf(firstTable({L"crank pulse", L"initial crank pulse", L"start fuel pulse"}))) {
        result.crankPulseFound = true;
        result.written += scaleModel(*model, 1.0 / ratios.total);
    }
    return result;
}
