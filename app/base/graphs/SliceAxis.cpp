/*
 * Registers the two slice directions with their texts in a single table, built on first use and
 * shared by later calls.
 */
#include "app/base/graphs/SliceAxis.h"

namespace vorn {

template <>
EnumTable<SliceAxis>& EnumRegistry<SliceAxis>::instance() {
    static EnumTable<SliceAxis> table = [] {
        EnumTable<SliceAxis> t;
        t.add(kSliceX, String(L"Slice X"));
        t.add(kSliceY, String(L"Slice Y"));
        t.setDefault(kSliceX);
        return t;
    }();
    return table;
}

}  // namespace vorn
