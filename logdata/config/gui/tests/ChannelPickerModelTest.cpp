/*
 * Checks that the picker's list model mirrors a source model, can put an empty row in front of it,
 * and reports each change with a single layoutChanged. A flat list of names serves as the source,
 * and appending to it emits rowsInserted, which the picker model has to turn into a reset of its
 * own. One test walks through these states in order, so each expected reset count builds on the
 * steps before it.
 */
#include "logdata/config/gui/ChannelPickerModel.h"

#include "framework/core/ModelIndex.h"
#include "framework/core/String.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace yev {
namespace {

// A list of channel names that announces appended rows.
class Names : public vorn::Model {
public:
    std::vector<vorn::String> names;

    // The name is stored before the signal goes out, so a listener that asks for the row count
    // already sees the new row. First and last inserted row are the same index.
    void append(const char* name) {
        names.emplace_back(name);
        rowsInserted(vorn::ModelIndex(), int(names.size()) - 1, int(names.size()) - 1);
    }
    vorn::String text(const vorn::ModelIndex& index, int) const override {
        return index.row() >= 0 && index.row() < int(names.size()) ? names[size_t(index.row())] : vorn::String();
    }
    // A valid parent has no children, which keeps the list flat.
    int rowCount(const vorn::ModelIndex& parent) const override { return parent.row() >= 0 ? 0 : int(names.size()); }
    int columnCount(const vorn::ModelIndex&) const override { return 1; }
    vorn::ModelIndex index(int row, int column, const vorn::ModelIndex&) const override {
        return vorn::ModelIndex(row, column);
    }
    vorn::ModelIndex parent(const vorn::ModelIndex&) const override { return vorn::ModelIndex(); }
};

}  // namespace

TEST(ChannelPickerModelTest, EmptyRowOffsetsTheSourceAndChangesReset) {
    vorn::RCPtr<Names> names(new Names);
    names->names = {vorn::String("Engine Spd"), vorn::String("Lateral g")};
    ChannelPickerModel model;
    EXPECT_EQ(model.rowCount(vorn::ModelIndex()), 0);
    int resets = 0;
    vorn::SignalConnection c = model.layoutChanged->connect([&] { ++resets; });
    model.setSource(names.get());
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model.rowCount(vorn::ModelIndex()), 2);
    EXPECT_EQ(model.text(model.index(1, 0, {}), 0), "Lateral g");

    model.setIncludeEmptyRow(true);
    EXPECT_EQ(resets, 2);
    // Setting the flag to the value it already has must not raise another reset.
    model.setIncludeEmptyRow(true);
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(model.rowCount(vorn::ModelIndex()), 3);
    EXPECT_EQ(model.text(model.index(0, 0, {}), 0), "");
    EXPECT_EQ(model.text(model.index(2, 0, {}), 0), "Lateral g");
    // With the empty row on, a source row is the model row less one: row 0 gives -1, row 1 gives
    // 0, and source row 1 comes back as row 2.
    EXPECT_EQ(model.toSource(model.index(0, 0, {})).row(), -1);
    EXPECT_EQ(model.toSource(model.index(1, 0, {})).row(), 0);
    EXPECT_EQ(model.fromSource(names->index(1, 0, {})).row(), 2);

    names->append("LF Wheel Spd");
    EXPECT_EQ(resets, 3);
    EXPECT_EQ(model.rowCount(vorn::ModelIndex()), 4);

    // A source that goes away leaves only the empty row.
    names.reset();
    // The test held the owning pointer, so this also shows that the model does not keep its source
    // alive.
    EXPECT_EQ(model.rowCount(vorn::ModelIndex()), 1);
    EXPECT_EQ(model.text(model.index(1, 0, {}), 0), "");
}

}  // namespace yev
