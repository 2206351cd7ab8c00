/*
 * Extends the fuel map world with further objects for the view tests, first describing them in the
 * definition and then writing their raw values through the ECU object. The base constructor has by
 * then set up the fuel map, calibration and session, so the objects join a definition already in
 * use and need their codecs refreshed before a value is written.
 */
#include "app/gui/tables/tests/TableViewsWorld.h"

#include "ecu/definition/Parameter.h"

#include <initializer_list>

namespace tables_gui_test {

using vorncom::SiteIndex;
using vorncom::Var;

TableViewsWorld::TableViewsWorld() {
    vorncom::Vyn* d = definition.get();
    trim = static_cast<vorncom::Map*>(d->maps().append(new vorncom::Map(d, vorn::String(L"Trim"), {0x1300, 1, 0})));
    trim->xAxis().setCount(4);
    trim->xAxis().setFixedStart(Var(0.0));
    trim->xAxis().setFixedOffset(Var(1.0));
    trim->yAxis().setCount(3);
    trim->yAxis().setFixedStart(Var(0.0));
    trim->yAxis().setFixedOffset(Var(1.0));
    boost = static_cast<vorncom::Table*>(d->tables().append(new vorncom::Table(d, vorn::String(L"Boost"), {0x1200, 1, 0})));
    boost->xAxis().setCount(8);
    boost->xAxis().setFixedStart(Var(0.0));
    boost->xAxis().setFixedOffset(Var(1000.0));
    flow = static_cast<vorncom::Table*>(d->tables().append(new vorncom::Table(d, vorn::String(L"Flow"), {0x1210, 1, 0})));
    flow->xAxis().setCount(8);
    flow->xAxis().setFixedStart(Var(0.0));
    flow->xAxis().setFixedOffset(Var(1.0));
    lambda = static_cast<vorncom::LogMap*>(d->logMaps().append(new vorncom::LogMap(d, vorn::String(L"Lambda"))));
    // The log map refers to its base map by index, which works here because the base constructor
    // has already added the fuel map.
    lambda->baseMapIndex = fuel->vynIndex();
    oxygen = static_cast<vorncom::LogMap*>(d->logMaps().append(new vorncom::LogMap(d, vorn::String(L"Oxygen Feedback 1"))));
    oxygen->baseMapIndex = fuel->vynIndex();
    d->channels().append(new vorncom::Parameter(d, vorn::String(L"Analog 00"), {0x8004, 2, 0}));
    d->channels().append(new vorncom::Parameter(d, vorn::String(L"Analog 01"), {0x8006, 2, 0}));
    fanOutput = static_cast<vorncom::Option*>(
        d->options().append(new vorncom::Option(d, vorn::String(L"Fan Output"), {0x1320, 1, 0})));
    // Set before calibrationChanged below, so that the codec made there is the signed one.
    fanOutput->setSigned(true);
    // Added after the definition met its calibration: their codecs are made
    // again for their byte orders and types.
    for (vorncom::MetaObject* added : std::initializer_list<vorncom::MetaObject*>{trim, boost, flow, fanOutput})
        added->calibrationChanged(&ecu);

    // The site takes the column first, then the row. Column 3 of row 2 holds 5 + 20 + 3 = 28, and
    // no two cells are equal, so a swapped index shows in a test.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) trim->setRaw(Var(uint8_t(5 + 10 * r + c)), SiteIndex{uint32_t(c), uint32_t(r)}, 1, &ecu);
    for (int i = 0; i < 8; ++i) boost->setRaw(Var(uint8_t(10 * i)), SiteIndex{uint32_t(i)}, 1, &ecu);
    for (int i = 0; i < 8; ++i) flow->setRaw(Var(uint8_t(30 * i)), SiteIndex{uint32_t(i)}, 1, &ecu);
    fanOutput->setRaw(Var(uint8_t(0)), SiteIndex::empty(), 1, &ecu);
}

}  // namespace tables_gui_test
