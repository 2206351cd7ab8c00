#pragma once
// The item models a comparison's differences are listed in: a placeholder
// with one message, the differing items without axes, one model per
// differing table or map with a row per differing site, and the regions
// whose checksums differ. Each shows the source value beside the current
// one, then the user's difference columns, sorts by any column and copies
// source values into the current calibration. "Current" is the calibration
// compared against and written; "source" the other one; every pair is
// (current item, source item).
//
// GUI thread only; no window.

#include "app/base/conversion/DifferenceColumns.h"
#include "framework/core/ListModel.h"
#include "framework/core/Model.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/String.h"

#include <utility>
#include <vector>

namespace vorncom {

class CalibrationProcessor;
class MetaObject;
class Region;

class DifferencesModel : public vorn::Model, public vorn::ModelSortPolicy {
public:
    DifferencesModel(vorn::String title, DifferencesContext* context);
    ~DifferencesModel() override;

    const vorn::String& title() const { return m_title; }
    DifferencesContext* context() const { return m_context; }

    // Copies the source values of the rows (model rows, in that order).
    virtual void convertSelection(const std::vector<int>& rows, CalibrationProcessor& converter, bool raw);
    virtual void convertAll(CalibrationProcessor& converter, bool raw);
    // Forgets the rows, which point at items of the calibrations.
    virtual void clear();
    // The pair a row shows (current, source); nulls for none.
    virtual std::pair<MetaObject*, MetaObject*> rowItems(int row) const;

    vorn::String text(const vorn::ModelIndex& index, int role) const override;
    vorn::Variant data(const vorn::ModelIndex& index, int role) const override;
    uint32_t flags(const vorn::ModelIndex& index) const override;
    void sort(const vorn::Model* view, std::vector<int>& order, int column, vorn::ModelSortMode mode) const override;

    // The cell's text (display role).
    virtual vorn::String cellText(int row, int column) const = 0;
    // Which column the current value is edited in; -1 for none.
    virtual int editableColumn(int row) const { return -1; }

protected:
    // Negative when row a goes before row b in ascending order by column.
    virtual int compareRows(int a, int b, int column) const;
    // The text of difference column c for the two sides.
    vorn::String columnCell(int c, const ColumnArgument& src, const ColumnArgument& dst) const;
    // The item's text at the site and its units, with the user scalars of
    // its definition off unless the context shows user-scaled values.
    vorn::String valueText(const MetaObject* item, const SiteIndex& site, ICalibration* calibration) const;

    vorn::String m_title;
    DifferencesContext* m_context;
};

// One message ("No Selection", "Multiple Selection") across three columns.
class EmptyDifferencesModel : public DifferencesModel {
public:
    explicit EmptyDifferencesModel(const vorn::String& message);

    int rowCount(const vorn::ModelIndex& parent) const override;
    int columnCount(const vorn::ModelIndex& parent) const override;
    vorn::String columnHeaderText(int column, const vorn::ModelIndex& parent) const override;
    int columnSpan(const vorn::ModelIndex& index) const override;
    bool colour(const vorn::ModelIndex& index, int role, uint32_t& colour) const override;
    vorn::String cellText(int row, int column) const override;
    void sort(const vorn::Model*, std::vector<int>&, int, vorn::ModelSortMode) const override {}

private:
    vorn::String m_message;
};

// The differing items without axes: "Name", "Source", "Current ECU", then
// the difference columns.
class SingleDifferencesModel : public DifferencesModel {
public:
    SingleDifferencesModel(const vorn::String& title, DifferencesContext* context);

    void reset(const vorn::String& title, DifferencesContext* context);
    void append(MetaObject* current, MetaObject* source);
    const std::vector<std::pair<MetaObject*, MetaObject*>>& pairs() const { return m_pairs; }

    void convertSelection(const std::vector<int>& rows, CalibrationProcessor& converter, bool raw) override;
    void convertAll(CalibrationProcessor& converter, bool raw) override;
    void clear() override;
    std::pair<MetaObject*, MetaObject*> rowItems(int row) const override;

    int rowCount(const vorn::ModelIndex& parent) const override;
    int columnCount(const vorn::ModelIndex& parent) const override;
    vorn::String columnHeaderText(int column, const vorn::ModelIndex& parent) const override;
    vorn::String cellText(int row, int column) const override;
    int editableColumn(int) const override { return 2; }

protected:
    int compareRows(int a, int b, int column) const override;

private:
    std::vector<std::pair<MetaObject*, MetaObject*>> m_pairs;
};

// One differing table or map: a column per axis, "Source", "Current ECU",
// then the difference columns; a row per differing site, or one row
// "Different Dimensions" when the two shapes differ.
class MultiDifferencesModel : public DifferencesModel {
public:
    MultiDifferencesModel(const vorn::String& title, DifferencesContext* context, MetaObject* current,
                          MetaObject* source);

    void reset(const vorn::String& title, DifferencesContext* context, MetaObject* current, MetaObject* source);
    bool dimensionsDiffer() const;
    const std::vector<SiteIndex>& sites() const;

    void convertSelection(const std::vector<int>& rows, CalibrationProcessor& converter, bool raw) override;
    void convertAll(CalibrationProcessor& converter, bool raw) override;
    void clear() override;
    std::pair<MetaObject*, MetaObject*> rowItems(int row) const override;

    int rowCount(const vorn::ModelIndex& parent) const override;
    int columnCount(const vorn::ModelIndex& parent) const override;
    vorn::String columnHeaderText(int column, const vorn::ModelIndex& parent) const override;
    int columnSpan(const vorn::ModelIndex& index) const override;
    vorn::String cellText(int row, int column) const override;
    int editableColumn(int) const override;

protected:
    int compareRows(int a, int b, int column) const override;

private:
    void buildRows() const;
    vorn::String axisText(const MetaObject* item, int axis, uint32_t index, ICalibration* calibration) const;

    MetaObject* m_current = nullptr;
    MetaObject* m_source = nullptr;
    int m_axes = 0;
    bool m_sourceIsAxisTable = false;
    mutable std::vector<SiteIndex> m_rows;
    mutable bool m_rowsBuilt = false;
};

// The regions whose stored checksums differ: "Name", "Source", "Current
// ECU", the values in hexadecimal.
class ChecksumDifferencesModel : public DifferencesModel {
public:
    ChecksumDifferencesModel(const vorn::String& title, DifferencesContext* context,
                             const std::vector<std::pair<Region*, Region*>>* regions);

    void clear() override;

    int rowCount(const vorn::ModelIndex& parent) const override;
    int columnCount(const vorn::ModelIndex& parent) const override;
    vorn::String columnHeaderText(int column, const vorn::ModelIndex& parent) const override;
    vorn::String cellText(int row, int column) const override;

protected:
    int compareRows(int a, int b, int column) const override;

private:
    uint64_t checksum(int row, int column) const;

    const std::vector<std::pair<Region*, Region*>>* m_regions;
};

// "0x" and the value's upper-case hexadecimal digits, two per byte of its
// size.
vorn::String checksumText(uint64_t value, int bytes);

}  // namespace vorncom
