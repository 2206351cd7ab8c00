#pragma once
// The table windows' world with what the view tests need besides the fuel
// map: a second map, two tables, two log maps over the fuel map, two analog
// inputs and an option that holds a pin code.
//
// Map "Trim" at 0x1300: 4 x 3 one-byte cells, raw 5 + 10 x row + column.
// Table "Boost" at 0x1200: 8 one-byte cells, raw 10 x column, no scaling.
// Table "Flow" at 0x1210: 8 one-byte cells, raw 30 x column.
// Log maps "Lambda" and "Oxygen Feedback 1" over "Fuel".
// Channels "Analog 00" at 0x8004 and "Analog 01" at 0x8006.
// Option "Fan Output" at 0x1320: one signed byte, 0.

#include "app/gui/tables/tests/TableWindowsWorld.h"
#include "ecu/definition/Option.h"
#include "ecu/session/LogMap.h"

namespace tables_gui_test {

struct TableViewsWorld : TableWindowsWorld {
    TableViewsWorld();

    vorncom::Map* trim = nullptr;
    vorncom::Table* boost = nullptr;
    vorncom::Table* flow = nullptr;
    vorncom::LogMap* lambda = nullptr;
    vorncom::LogMap* oxygen = nullptr;
    vorncom::Option* fanOutput = nullptr;
};

}  // namespace tables_gui_test
