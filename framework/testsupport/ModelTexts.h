#pragma once
// The texts a grid would show for one column of a flat model, in row order.

#include "framework/core/Model.h"

#include <string>
#include <vector>

namespace vorn::testing_support {

inline std::vector<std::string> columnTexts(Model& model, int column = 0) {
    std::vector<std::string> out;
    const int count = model.rowCount(rootIndex());
    for (int row = 0; row < count; ++row)
        out.push_back(model.text(model.index(row, column, rootIndex()), DisplayRole).utf8_string());
    return out;
}

}  // namespace vorn::testing_support
