#pragma once
// The channel picker's list: one column over the channels model of a log
// context, with an optional empty first row for "no channel". Follows its
// source: any change there resets this model.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Model.h"
#include "framework/core/Signal.h"

#include <vector>

namespace yev {

class ChannelPickerModel : public vorn::Model {
public:
    ChannelPickerModel() = default;
    ~ChannelPickerModel() override;

    void setSource(vorn::Model* source);
    vorn::Model* source() const { return m_source.get(); }
    void setIncludeEmptyRow(bool on);
    bool includesEmptyRow() const { return m_emptyRow; }

    vorn::ModelIndex toSource(const vorn::ModelIndex& index) const;
    vorn::ModelIndex fromSource(const vorn::ModelIndex& index) const;

    // ---- vorn::Model ----
    vorn::String text(const vorn::ModelIndex& index, int role) const override;
    vorn::Variant data(const vorn::ModelIndex& index, int role) const override;
    int rowCount(const vorn::ModelIndex& parent) const override;
    int columnCount(const vorn::ModelIndex&) const override { return 1; }
    vorn::ModelIndex index(int row, int column, const vorn::ModelIndex&) const override {
        return vorn::ModelIndex(row, column);
    }
    vorn::ModelIndex parent(const vorn::ModelIndex&) const override { return vorn::ModelIndex(); }

private:
    vorn::GuardedPtr<vorn::Model> m_source;
    std::vector<vorn::SignalConnection> m_connections;
    bool m_emptyRow = false;
};

}  // namespace yev
