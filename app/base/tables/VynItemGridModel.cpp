/*
 * Presents a list of objects as a flat grid, one row per object and one column per chosen column
 * id, with an optional extra row at the end for inserting. The free functions settle headers,
 * widths and the order of the columns. Cell requests go from data through text to cellText, which
 * translates the id into a property of the row's object. setEcu listens to the calibration and
 * marks the model dirty when a change touches the bytes of a listed object; this relies on the
 * object set, which listWasChanged rebuilds.
 */
#include "app/base/tables/VynItemGridModel.h"

#include "ecu/definition/MetaObject.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/VynItem.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <cmath>

using vorn::ModelIndex;
using vorn::String;

String itemColumnHeader(int id) {
    switch (id) {
    case kItemColumnName: return vorn::tr("Name");
    case kItemColumnValue: return vorn::tr("Value");
    case kItemColumnUnits: return vorn::tr("Units");
    case kItemColumnMin: return vorn::tr("Min");
    case kItemColumnMax: return vorn::tr("Max");
    case kItemColumnRate: return vorn::tr("Rate");
    case kItemColumnRef: return vorn::tr("Ref");
    case kItemColumnWave: return vorn::tr("Wave");
    case kItemColumnWaveMin: return vorn::tr("Min");
    case kItemColumnWaveMax: return vorn::tr("Max");
    case kItemColumnWaveStep: return vorn::tr("Step");
    case kItemColumnWaveRate: return vorn::tr("Rate [ms]");
    case kItemColumnFormula: return vorn::tr("f(x)");
    // Ids without a case, among them the identifier and text columns, get an empty header.
    default: return String();
    }
}

double defaultColumnStretch(int id) {
    switch (id) {
    case kItemColumnName: return 2.0;
    case kItemColumnValue:
    case kItemColumnMin:
    case kItemColumnMax: return 1.8;
    default: return 1.0;
    }
}

double columnStretchOf(int id, const std::vector<std::pair<int, float>>& saved) {
    // The first positive factor saved for the id wins; a saved zero or negative one is passed
    // over, so a column cannot vanish through it.
    for (const auto& [savedId, factor] : saved)
        if (savedId == id && factor > 0.0f) return factor;
    return defaultColumnStretch(id);
}

// With Name and Value both present once, the shares add up to 1: for Name, Value and Units the
// divisor is 6, giving 3/6, 2/6 and 1/6. Other sets may add up to less, which stretchedWidths
// evens out because it divides by the total.
std::vector<std::pair<int, float>> resetStretchFactors(const std::vector<int>& ids) {
    const float n = float(ids.size());
    std::vector<std::pair<int, float>> out;
    for (int id : ids) {
        float share = 1.0f;
        if (id == kItemColumnName) share = 3.0f;
        else if (id == kItemColumnValue) share = 2.0f;
        out.emplace_back(id, share / (n + 3.0f));
    }
    return out;
}

std::vector<int> stretchedWidths(const std::vector<double>& factors, int usableWidth) {
    std::vector<int> widths(factors.size(), 0);
    if (factors.empty()) return widths;
    double total = 0.0;
    for (double f : factors) total += std::max(0.0, f);
    // If no factor is positive, the division stays defined, every column but the last gets 0 and
    // the last takes the full width.
    if (total <= 0.0) total = 1.0;
    int used = 0;
    for (std::size_t i = 0; i + 1 < factors.size(); ++i) {
        widths[i] = int(std::lround(std::max(0.0, factors[i]) / total * usableWidth));
        used += widths[i];
    }
    // The last column absorbs the rounding: three equal factors over 100 give 33, 33 and 34.
    // Rounding up can also overshoot, as factors 1, 1, 0 over 3 give 2 and 2, so the rest is kept
    // from going negative.
    widths.back() = std::max(0, usableWidth - used);
    return widths;
}

// The flags follow the order of kNameIds, and the flagged name columns come first in that order
// wherever they stood in ids. A name column in ids whose flag is off is dropped; the other columns
// keep their order.
std::vector<int> arrangeNameColumns(const std::vector<int>& ids, const bool flags[5]) {
    static const int kNameIds[5] = {kItemColumnName, kItemColumnIdentifier, kItemColumnText1,
                                    kItemColumnLongIdentifier, kItemColumnDisplayIdentifier};
    std::vector<int> out;
    for (int i = 0; i < 5; ++i)
        if (flags[i]) out.push_back(kNameIds[i]);
    for (int id : ids)
        if (std::find(std::begin(kNameIds), std::end(kNameIds), id) == std::end(kNameIds)) out.push_back(id);
    return out;
}

// ---- VynItemGridModel ------------------------------------------------------------------------------------------

VynItemGridModel::VynItemGridModel() = default;
VynItemGridModel::~VynItemGridModel() = default;

// cellText takes the Min to Formula columns from here; in this class they are empty.
String VynItemGridModel::kindText(int, int) const { return String(); }

void VynItemGridModel::removeObjectRows(std::vector<int> rows) {
    // Rows are cleared from the highest down and each once, so that if clearing a row closes the
    // gap, the row numbers still to come remain valid.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows)
        if (row >= 0 && row < objectRowCount()) setObjectAt(row, nullptr);
}

// Rows without an object contribute a null pointer, so that positions in the list match row
// numbers.
std::vector<vorncom::MetaObject*> VynItemGridModel::objectList() const {
    std::vector<vorncom::MetaObject*> out;
    for (int row = 0; row < objectRowCount(); ++row) out.push_back(objectAt(row));
    return out;
}

void VynItemGridModel::setObjectList(const std::vector<vorncom::MetaObject*>&) {}

void VynItemGridModel::setColumnIds(const std::vector<int>& ids) {
    // Setting the same ids again must not reset the views.
    if (ids == m_columns) return;
    m_columns = ids;
    notifyReset();
}

int VynItemGridModel::columnIdAt(int column) const {
    return column >= 0 && column < int(m_columns.size()) ? m_columns[std::size_t(column)] : -1;
}

int VynItemGridModel::columnOfId(int id) const {
    const auto it = std::find(m_columns.begin(), m_columns.end(), id);
    return it == m_columns.end() ? -1 : int(it - m_columns.begin());
}

void VynItemGridModel::setInsertable(bool on) {
    // A model that does not support insertion stays without the extra row, whatever is asked.
    on = on && supportsInsertion();
    if (on == m_insertable) return;
    const int row = objectRowCount();
    // The flag changes before the notification, so a listener that asks for rowCount already gets
    // the new count. The row concerned is the one just after the last object.
    m_insertable = on;
    if (on)
        rowsInserted(ModelIndex(), row, row);
    else
        rowsRemoved(ModelIndex(), row, row);
}

// Null rows are left out, and an object shown in several rows is held once, so the change handler
// tests it once.
void VynItemGridModel::rebuildObjectSet() {
    m_objects.clear();
    for (int row = 0; row < objectRowCount(); ++row)
        if (vorncom::MetaObject* object = objectAt(row)) m_objects.insert(object);
}

void VynItemGridModel::listWasChanged() {
    // The set comes first, so that it matches the new list by the time the notifications go out.
    rebuildObjectSet();
    notifyReset();
    listChanged();
}

void VynItemGridModel::setEcu(vorncom::Ecu* ecu) {
    // The old connections go even when ecu is null, so the previous calibration no longer reaches
    // this model.
    m_connections.clear();
    m_ecu = ecu;
    if (!ecu) return;
    m_connections.emplace_back(ecu->replaced.connect([this] { setDirty(true); }));
    m_connections.emplace_back(ecu->dataChanged.connect([this](const vorncom::ICalibration::Changes& changes) {
        std::vector<vorncom::MetaObject*> named;
        vorncom::Ecu* owner = m_ecu.get();
        for (const vorncom::MetaObject* object : m_objects) {
            const vorncom::EcuDataRef ref = object->fullDataRef(owner);
            for (const vorncom::ChangeDetail& change : changes) {
                // Addresses are comparable only within the same extension.
                if (change.extension != int16_t(ref.extension)) continue;
                // The cast through uint32_t keeps an address with its top bit set positive, and
                // the 64-bit sum keeps the end of the range from wrapping.
                const int64_t a0 = int64_t(uint32_t(change.address)), a1 = a0 + change.size;
                const int64_t b0 = int64_t(ref.address), b1 = b0 + ref.size;
                // Both ranges exclude their end: a change of 4 bytes at 0x100 ends at 0x104 and
                // does not touch an object that starts there.
                if (a0 < b1 && b0 < a1) {
                    named.push_back(const_cast<vorncom::MetaObject*>(object));
                    // One overlap is enough; stopping here names each object at most once.
                    break;
                }
            }
        }
        // Both handlers run on every change, even when no listed object was touched and named is
        // empty.
        onObjectsChanged(named);
        onDataChanged();
    }));
}

void VynItemGridModel::onObjectsChanged(const std::vector<vorncom::MetaObject*>& objects) {
    if (!objects.empty()) setDirty(true);
}

void VynItemGridModel::onDataChanged() {}

int VynItemGridModel::rowCount(const ModelIndex& parent) const {
    // A parent with a row is a cell of this flat list, and cells have no children.
    if (parent.row() >= 0) return 0;
    return objectRowCount() + (m_insertable ? 1 : 0);
}

int VynItemGridModel::columnCount(const ModelIndex&) const { return int(m_columns.size()); }

ModelIndex VynItemGridModel::index(int row, int column, const ModelIndex& parent) const {
    if (parent.row() >= 0) return ModelIndex();
    return ModelIndex(row, column);
}

ModelIndex VynItemGridModel::parent(const ModelIndex&) const { return ModelIndex(); }

String VynItemGridModel::cellText(int row, int id) const {
    vorncom::MetaObject* object = objectAt(row);
    // A row whose object is missing still shows the name remembered for it.
    if (id == kItemColumnName) return object ? object->name(m_ecu.get()) : rememberedName(row);
    // This stands before the null test, so rows without an object can have these texts too. The
    // range test needs the ids from Min to Formula to stay consecutive.
    if (id >= kItemColumnMin && id <= kItemColumnFormula) return kindText(row, id);
    if (!object) return String();
    vorncom::Ecu* ecu = m_ecu.get();
    vorncom::VynItem* item = object->asVynItem();
    switch (id) {
    case kItemColumnValue: {
        String out;
        uint8_t status = 0;
        object->getText(out, vorncom::SiteIndex::empty(), &status, ecu);
        // Bit 0x40 in the returned status blanks the cell, whatever text came back.
        if (status & 0x40) return String();
        return out;
    }
    case kItemColumnUnits: return object->units(ecu);
    case kItemColumnIdentifier: return item ? item->identifier() : String();
    case kItemColumnDisplayIdentifier: return item ? item->displayIdentifier() : String();
    case kItemColumnLongIdentifier: return item ? item->longIdentifier() : String();
    case kItemColumnText1: return object->text(1, ecu);
    default: return String();
    }
}

String VynItemGridModel::text(const ModelIndex& index, int role) const {
    if (role != vorn::DisplayRole && role != vorn::SortRole) return String();
    const int row = index.row();
    // The insertion row has the number objectRowCount(), so it ends here with empty text and
    // cellText sees only object rows.
    if (row < 0 || row >= objectRowCount() || index.privateNode()) return String();
    return cellText(row, columnIdAt(index.column()));
}

vorn::Variant VynItemGridModel::data(const ModelIndex& index, int role) const {
    if (role == vorn::DisplayRole || role == vorn::SortRole) return vorn::Variant(text(index, role));
    return vorn::Variant();
}

String VynItemGridModel::columnHeaderText(int column, const ModelIndex&) const {
    return itemColumnHeader(columnIdAt(column));
}

vorn::Variant VynItemGridModel::headerData(const ModelIndex& index, int role) const {
    if (role == vorn::DisplayRole) return vorn::Variant(columnHeaderText(index.column(), ModelIndex()));
    return vorn::Variant();
}

uint32_t VynItemGridModel::flags(const ModelIndex& index) const {
    uint32_t f = vorn::ItemSelectable;
    const int row = index.row();
    const int id = columnIdAt(index.column());
    vorncom::MetaObject* object = row >= 0 && row < objectRowCount() ? objectAt(row) : nullptr;
    vorncom::Ecu* ecu = m_ecu.get();
    // These columns are editable without regard to the object, while Value needs one that is
    // writable.
    if (id == kItemColumnName || (id >= kItemColumnWave && id <= kItemColumnFormula)) f |= vorn::ItemEditable;
    if (id == kItemColumnValue && object && object->isWritable(ecu)) f |= vorn::ItemEditable;
    bool enabled = true;
    // With a calibration set, an object's cells follow its isEnabled, and a row without an object
    // disables only its Name cell. Without a calibration every cell is enabled.
    if (ecu) {
        if (object)
            enabled = object->isEnabled();
        else if (id == kItemColumnName)
            enabled = false;
    }
    f |= enabled ? vorn::ItemEnabled : vorn::ItemDisabled;
    return f;
}

int VynItemGridModel::compare(const ModelIndex& a, const ModelIndex& b) const {
    vorncom::MetaObject* oa = objectAt(a.row());
    vorncom::MetaObject* ob = objectAt(b.row());
    // At least one pointer is null here, so comparing the addresses puts rows without an object
    // first and treats two such rows as equal.
    if (!oa || !ob) {
        const auto pa = reinterpret_cast<uintptr_t>(oa), pb = reinterpret_cast<uintptr_t>(ob);
        return pa < pb ? -1 : (pa > pb ? 1 : 0);
    }
    vorncom::Ecu* ecu = m_ecu.get();
    // Names that differ only in case compare as equal.
    return oa->name(ecu).CmpNoCase(ob->name(ecu));
}
