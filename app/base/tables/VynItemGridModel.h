#pragma once
// The model behind the grids that list single definition objects (channels,
// options) one per row: an ordered list of objects, a configurable list of
// columns by id, an optional empty insertion row after the last object, the
// set of listed objects (for change reports) and the ECU object whose
// changes and comms status it follows. The derived models (channels,
// options) say how the list is kept and fill the per-kind columns.
//
// Also the column rules of those grids: header texts and the stretch
// factors their widths follow. GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Model.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <functional>
#include <set>
#include <vector>

namespace vorn {
class Archive;
}
namespace vorncom {
class Ecu;
class MetaObject;
}  // namespace vorncom

// Column ids of the item grids.
enum ItemGridColumn : int {
    kItemColumnName = 0,
    kItemColumnValue = 1,
    kItemColumnUnits = 2,
    kItemColumnMin = 3,
    kItemColumnMax = 4,
    kItemColumnRate = 5,
    kItemColumnRef = 6,
    kItemColumnWave = 7,
    kItemColumnWaveMin = 8,
    kItemColumnWaveMax = 9,
    kItemColumnWaveStep = 10,
    kItemColumnWaveRate = 11,
    kItemColumnFormula = 12,
    kItemColumnIdentifier = 13,
    kItemColumnDisplayIdentifier = 14,
    kItemColumnLongIdentifier = 15,
    kItemColumnText1 = 16,
};

// The translated header of a column id; empty for 13 to 16 and unknown ids.
vorn::String itemColumnHeader(int id);
// 2.0 for Name, 1.8 for Value, Min and Max, 1.0 for every other column.
double defaultColumnStretch(int id);
// The saved factor when there is one above 0, else the default.
double columnStretchOf(int id, const std::vector<std::pair<int, float>>& saved);
// The factors after the derived grids change their column set: 3/(n+3) for
// Name, 2/(n+3) for Value, 1/(n+3) for the others, one per id in order.
std::vector<std::pair<int, float>> resetStretchFactors(const std::vector<int>& ids);
// Widths proportional to the factors over the usable width; the last
// column takes what rounding leaves.
std::vector<int> stretchedWidths(const std::vector<double>& factors, int usableWidth);
// Ids 0, 13, 14, 15, 16 taken out of the list and put back at its front, in
// that order, those whose flag (same order) is set; the rest keep their
// order behind them.
std::vector<int> arrangeNameColumns(const std::vector<int>& ids, const bool flags[5]);

class VynItemGridModel : public vorn::Model {
public:
    VynItemGridModel();
    ~VynItemGridModel() override;
    VynItemGridModel(const VynItemGridModel&) = delete;
    VynItemGridModel& operator=(const VynItemGridModel&) = delete;

    // ---- what each kind of list implements ----
    virtual int objectRowCount() const = 0;
    // Null for a missing object (and for rows past the list).
    virtual vorncom::MetaObject* objectAt(int row) const = 0;
    // Replaces, appends (row past the end) or, with null, removes.
    virtual void setObjectAt(int row, vorncom::MetaObject* object) = 0;
    virtual void insertObjectRows(int row, int count) = 0;
    virtual vorn::String rememberedName(int row) const = 0;
    // The Insert command: an empty entry before the row.
    virtual void insertItemBefore(int row) = 0;
    // The "objects" element's content.
    virtual void serializeObjects(vorn::Archive& archive) = 0;
    virtual void commsStatusChanged() {}
    // False for lists whose rows are not the user's to add (the insertion
    // row never shows then).
    virtual bool supportsInsertion() const { return true; }
    // The per-kind texts of ids 3 to 12 for an object row; empty here.
    virtual vorn::String kindText(int row, int columnId) const;
    // Rows removed from the list (highest first), then a reset; the base
    // removes them one by one through setObjectAt.
    virtual void removeObjectRows(std::vector<int> rows);
    // The listed objects in row order (null for missing ones) and a whole
    // new order of them.
    virtual std::vector<vorncom::MetaObject*> objectList() const;
    virtual void setObjectList(const std::vector<vorncom::MetaObject*>& objects);

    // ---- columns ----
    const std::vector<int>& columnIds() const { return m_columns; }
    void setColumnIds(const std::vector<int>& ids);
    // -1 outside the list.
    int columnIdAt(int column) const;
    int columnOfId(int id) const;

    // ---- the insertion row ----
    bool isInsertable() const { return m_insertable; }
    // Adds or removes the insertion row (announced).
    void setInsertable(bool on);
    bool isInsertionRow(int row) const { return m_insertable && row == objectRowCount(); }

    // ---- state ----
    bool isDirty() const { return m_dirty; }
    void setDirty(bool on) {
        const bool dirtied = on && !m_dirty;
        m_dirty = on;
        if (dirtied && becameDirty) becameDirty();
    }
    // Told when the model turns dirty, so that a view refreshes on demand
    // instead of polling.
    std::function<void()> becameDirty;
    bool contains(const vorncom::MetaObject* object) const { return m_objects.count(object) != 0; }
    void rebuildObjectSet();
    // After a change of the list: the set, a reset, listChanged.
    void listWasChanged();

    // The session's ECU object; its change reports mark the model dirty.
    void setEcu(vorncom::Ecu* ecu);
    vorncom::Ecu* ecu() const { return m_ecu.get(); }

    vorn::Signal<> listChanged;

    // ---- vorn::Model ----
    int rowCount(const vorn::ModelIndex& parent) const override;
    int columnCount(const vorn::ModelIndex& parent) const override;
    vorn::ModelIndex index(int row, int column, const vorn::ModelIndex& parent) const override;
    vorn::ModelIndex parent(const vorn::ModelIndex& index) const override;
    vorn::String text(const vorn::ModelIndex& index, int role) const override;
    vorn::Variant data(const vorn::ModelIndex& index, int role) const override;
    vorn::String columnHeaderText(int column, const vorn::ModelIndex& parent) const override;
    vorn::Variant headerData(const vorn::ModelIndex& index, int role) const override;
    uint32_t flags(const vorn::ModelIndex& index) const override;
    int compare(const vorn::ModelIndex& a, const vorn::ModelIndex& b) const override;

    // The text of an object row's column by id (base texts for 0, 1, 2 and
    // 13 to 16, kindText for the rest).
    vorn::String cellText(int row, int columnId) const;

protected:
    // Change reports of the ECU object: dirty when a listed object is named
    // (the channel model marks itself dirty on every report).
    virtual void onObjectsChanged(const std::vector<vorncom::MetaObject*>& objects);
    virtual void onDataChanged();

private:
    std::vector<int> m_columns{kItemColumnName, kItemColumnValue, kItemColumnUnits};
    bool m_insertable = true;
    bool m_dirty = false;
    std::set<const vorncom::MetaObject*> m_objects;
    vorn::GuardedPtr<vorncom::Ecu> m_ecu;
    std::vector<vorn::SignalConnection> m_connections;
};
