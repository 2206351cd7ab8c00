/*
 * Applies one arithmetic change to a list of objects, and works out where the in-place editor
 * moves next. Each command first narrows its list with writableObjects, then reads an object's
 * current value, computes the new one and writes it back, counting the writes that were accepted.
 * Values are read and written at the empty site index, so an object with several sites is changed
 * at that one place. An object whose value is undefined is passed over without stopping the rest.
 */
#include "app/base/tables/ItemGridEdits.h"

#include "app/base/browser/ItemGridSorting.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/VynItem.h"

#include <wx/defs.h>

#include <algorithm>
#include <cmath>

using vorncom::Var;

// Keeps the order of first appearance. Dropping repeats matters because the commands read before
// they write: an object listed twice would get a 10 percent rise twice, 100 becoming 121 instead
// of 110. The search is linear in the result, so the cost grows with the square of the list
// length.
std::vector<vorncom::MetaObject*> writableObjects(const std::vector<vorncom::MetaObject*>& objects,
                                                  vorncom::ICalibration* calibration) {
    std::vector<vorncom::MetaObject*> out;
    for (vorncom::MetaObject* object : objects) {
        if (!object || std::find(out.begin(), out.end(), object) != out.end()) continue;
        if (object->isWritable(calibration)) out.push_back(object);
    }
    return out;
}

namespace {

// The result may be undefined, so callers test it before converting it to a number.
Var realOf(vorncom::MetaObject& object, vorncom::ICalibration* calibration) {
    Var out;
    object.getReal(out, vorncom::SiteIndex::empty(), nullptr, calibration);
    return out;
}

bool writeReal(vorncom::MetaObject& object, double value, vorncom::ICalibration* calibration) {
    return object.setReal(Var(value), vorncom::SiteIndex::empty(), 2, calibration);
}

}  // namespace

// In real mode, steps -1 with a step of 16 takes a value of 100 to 84. In raw mode the same call
// hands -16 to the object's stepRaw, which decides the raw value to write.
int stepObjects(const std::vector<vorncom::MetaObject*>& objects, int steps, int size, bool real,
                vorncom::ICalibration* calibration) {
    int written = 0;
    for (vorncom::MetaObject* object : writableObjects(objects, calibration)) {
        // The fallback sizes have to be set before the calls below, which may replace them with
        // the item's own increment. An object that is not a VynItem keeps 1 or 16.
        int step = size == 0 ? 1 : 16;
        if (vorncom::VynItem* item = object->asVynItem()) {
            if (size == 0)
                smallIncrement(*item, step);
            else
                largeIncrement(*item, step);
        }
        const vorncom::SiteIndex& site = vorncom::SiteIndex::empty();
        bool ok = false;
        if (real) {
            const Var value = realOf(*object, calibration);
            if (value.isUndefined()) continue;
            ok = writeReal(*object, value.toDouble() + double(steps) * double(step), calibration);
        } else {
            const Var raw = object->getRaw(site, nullptr, calibration);
            if (raw.isUndefined()) continue;
            ok = object->setRaw(object->stepRaw(raw, steps * step, site, calibration), site, 2, calibration);
        }
        if (ok) ++written;
    }
    return written;
}

// With a value of 50 and percent 10, absolute mode writes 5 and the other mode writes 55. So 100
// leaves a value unchanged in absolute mode, while 0 does so in the other.
int percentChange(const std::vector<vorncom::MetaObject*>& objects, double percent, bool absolute,
                  vorncom::ICalibration* calibration) {
    int written = 0;
    for (vorncom::MetaObject* object : writableObjects(objects, calibration)) {
        const Var value = realOf(*object, calibration);
        if (value.isUndefined()) continue;
        const double v = value.toDouble();
        const double result = absolute ? v * (percent / 100.0) : v + v * (percent / 100.0);
        if (writeReal(*object, result, calibration)) ++written;
    }
    return written;
}

int absoluteChange(const std::vector<vorncom::MetaObject*>& objects, double delta, vorncom::ICalibration* calibration) {
    int written = 0;
    for (vorncom::MetaObject* object : writableObjects(objects, calibration)) {
        const Var value = realOf(*object, calibration);
        if (value.isUndefined()) continue;
        if (writeReal(*object, value.toDouble() + delta, calibration)) ++written;
    }
    return written;
}

// Takes the widest single span, not the distance between the lowest and highest limits of the
// whole list: limits 0 to 100 and 200 to 250 give 100. Objects lacking either limit add nothing.
double absoluteChangeRange(const std::vector<vorncom::MetaObject*>& objects, vorncom::ICalibration* calibration) {
    double range = 0.0;
    for (vorncom::MetaObject* object : writableObjects(objects, calibration)) {
        Var lo, hi;
        object->realLimits(&lo, &hi, vorncom::SiteIndex::empty(), 0, calibration);
        if (lo.isDefined() && hi.isDefined()) range = std::max(range, hi.toDouble() - lo.toDouble());
    }
    return range;
}

// Tab treats the row as a pair of cells: from column 0 it goes to column 1, from any other column
// to column 0 of the next row. The targets are first set to the current cell, so they hold it when
// the key is not a move key and the result is false.
bool editorMoveTarget(int key, bool shift, int row, int column, int rows, int columns, int& toRow, int& toColumn) {
    toRow = row;
    toColumn = column;
    switch (key) {
    case WXK_TAB:
        if (!shift) {
            if (column == 0) toColumn = 1;
            else {
                toRow = row + 1;
                toColumn = 0;
            }
        } else if (column == 0) {
            toRow = row - 1;
            toColumn = 1;
        } else {
            toColumn = column - 1;
        }
        break;
    case WXK_PAGEUP: toRow = row - 1; break;
    case WXK_PAGEDOWN: toRow = row + 1; break;
    default: return false;
    }
    // The inner max keeps the upper bound at 0 for an empty grid; std::clamp is undefined when the
    // upper bound lies below the lower one.
    toRow = std::clamp(toRow, 0, std::max(0, rows - 1));
    toColumn = std::clamp(toColumn, 0, std::max(0, columns - 1));
    return true;
}
