/*
 * Gives graph tests a map they can fill by hand: the setters store into flat row-major vectors,
 * and the model overrides read the same slots through a ModelIndex. Breakpoints go into the axes
 * of the Map member, and the range mode and user limits into the inherited m_range. Changing a
 * cell leaves the range as it was until updateDisplayRange is called. Row and column must lie
 * inside the size given to the constructor, because they index the vectors directly.
 */
#pragma once
// A map object model without a calibration behind it: a definition map
// whose axes carry breakpoint lists, and cell values, states and preview
// values held here. Its display range is Auto over the present values.

#include "app/base/browser/IMetaObjectModel.h"
#include "ecu/definition/Axis.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Var.h"

#include <vector>

namespace graphs_test {

class FakeMapModel : public IMetaObjectModel {
public:
    // Breakpoints start as 0, 1, 2 and so on, so an axis value equals its site index until a test
    // sets others. Cells start at 0.0, states at 1 and previews as empty Vars.
    FakeMapModel(int columns, int rows) : m_columns(columns), m_rows(rows), m_values(std::size_t(columns * rows), 0.0) {
        std::vector<double> xs, ys;
        for (int i = 0; i < columns; ++i) xs.push_back(i);
        for (int i = 0; i < rows; ++i) ys.push_back(i);
        setBreakpoints(0, xs);
        setBreakpoints(1, ys);
        m_range.setMode(kRangeAuto);
        m_states.assign(m_values.size(), 1);
        m_preview.assign(m_values.size(), vorncom::Var());
    }

    // Axis 0 is X and every other number means Y. The count follows the list, but the cell vectors
    // keep their size, so a list of another length no longer matches columnCount or rowCount.
    void setBreakpoints(int axis, const std::vector<double>& points) {
        vorncom::Axis& a = axis == 0 ? m_map.xAxis() : m_map.yAxis();
        std::vector<vorncom::Var> vars;
        for (double p : points) vars.emplace_back(p);
        a.setCount(int32_t(points.size()));
        a.setBreakpoints(vars);
    }
    // Model row and column, as the model's own cells.
    void set(int row, int column, double value) { m_values[std::size_t(row * m_columns + column)] = value; }
    void setAll(double value) { std::fill(m_values.begin(), m_values.end(), value); }
    // Row 1, column 2 of a four-column map is slot 1 * 4 + 2 = 6.
    void setState(int row, int column, uint8_t state) { m_states[std::size_t(row * m_columns + column)] = state; }
    // Stores the value only; isOverlayActive reports a separate flag that setPreviewActive
    // switches.
    void setPreview(int row, int column, double value) { m_preview[std::size_t(row * m_columns + column)] = vorncom::Var(value); }
    void setPreviewActive(bool on) { m_previewActive = on; }
    void setRangeMode(int mode) { m_range.setMode(mode); }
    // Switches the mode to User as well, so no setRangeMode call is needed.
    void setUserRange(double low, double high) {
        m_range.setMode(kRangeUser);
        m_range.setUserMinimum(low);
        m_range.setUserMaximum(high);
    }

    // The interface hands out mutable pointers from const methods, hence the casts here and in
    // axis(). The map and its axes are part of this model, so the pointers last only as long as it
    // does.
    vorncom::MetaObject* object() const override { return const_cast<vorncom::Map*>(&m_map); }
    vorncom::MetaObject* axis(int i) const override {
        if (i == 0) return const_cast<vorncom::Axis*>(&m_map.xAxis());
        if (i == 1) return const_cast<vorncom::Axis*>(&m_map.yAxis());
        return nullptr;
    }
    int axisCount() const override { return 2; }
    vorncom::Ecu* calibration() const override { return nullptr; }
    int rowCount(const vorn::ModelIndex&) const override { return m_rows; }
    int columnCount(const vorn::ModelIndex&) const override { return m_columns; }
    // The status written here is 0 whatever setState stored; the stored state comes from
    // cellStatus.
    void getReal(vorncom::Var& out, const vorn::ModelIndex& index, uint8_t* status) const override {
        out = vorncom::Var(m_values[std::size_t(index.row() * m_columns + index.column())]);
        if (status) *status = 0;
    }
    uint8_t cellStatus(const vorn::ModelIndex& index) const override {
        return m_states[std::size_t(index.row() * m_columns + index.column())];
    }
    vorncom::Var overlayValue(const vorn::ModelIndex& index) const override {
        return m_preview[std::size_t(index.row() * m_columns + index.column())];
    }
    bool isOverlayActive() const override { return m_previewActive; }
    void updateDisplayRange() override {
        // Starts from the first cell so that all-negative or all-positive values give their true
        // bounds. A map without cells gives 0 to 0.
        double low = m_values.empty() ? 0.0 : m_values[0], high = low;
        for (double v : m_values) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
        m_range.setLimits(-1e9, 1e9);
        m_range.setValues(low, high);
    }

private:
    vorncom::Map m_map;
    int m_columns;
    int m_rows;
    std::vector<double> m_values;
    std::vector<uint8_t> m_states;
    std::vector<vorncom::Var> m_preview;
    bool m_previewActive = false;
};

}  // namespace graphs_test
