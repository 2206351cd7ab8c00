#pragma once
// The change-tracking sequences of a parameter handler over the item grids'
// world, run both on a handler alone and on the handler a gauge owns (whose
// owner takes every repaint while shown): binding and the identities that
// rebind or do not, equal and new live values, calibration changes inside
// and outside the channel's memory. The handler must be active, bound to the
// world's session, with nothing bound yet. Header-only, for test programs.

#include "app/base/tables/ParameterHandler.h"
#include "app/testsupport/tables/ItemGridWorld.h"

#include <gtest/gtest.h>

namespace tables_test {

inline void runParameterHandlerChangeTracking(ItemGridWorld& w, ParameterHandler& handler) {
    int rebinds = 0;
    handler.setObjectChangedCallback([&](ParameterHandler&) { ++rebinds; });

    ParameterHandler::ObjectId nothing;
    nothing.setKey(MetaObjectDescription(vorn::String(L"No Such Channel"), vorn::String()));
    EXPECT_FALSE(handler.setObjectId(nothing)) << "nothing resolved while nothing is bound";
    EXPECT_EQ(handler.objectId().key().name, vorn::String(L"No Such Channel")) << "the identity is stored";
    EXPECT_EQ(rebinds, 0);

    EXPECT_TRUE(handler.setObjectId(ParameterHandler::ObjectId(w.coolant)));
    EXPECT_EQ(handler.object(), w.coolant);
    EXPECT_EQ(rebinds, 1);
    EXPECT_TRUE(handler.isDirty()) << "a rebinding marks the handler dirty";
    EXPECT_TRUE(handler.isListening());

    EXPECT_FALSE(handler.setObjectId(ParameterHandler::ObjectId(w.coolant))) << "the same identity";
    ParameterHandler::ObjectId byName;
    byName.setKey(MetaObjectDescription(vorn::String(L"Coolant"), vorn::String()));
    EXPECT_FALSE(handler.setObjectId(byName)) << "another identity of the same object";
    EXPECT_EQ(rebinds, 1);

    handler.onTick();
    EXPECT_FALSE(handler.isDirty()) << "the owner repainted";
    w.deliver(0x8004, {40, 0});
    EXPECT_TRUE(handler.isDirty()) << "a new value";
    handler.onTick();
    w.deliver(0x8004, {40, 0});
    EXPECT_FALSE(handler.isDirty()) << "the same bytes again";
    w.deliver(0x8004, {42, 0});
    EXPECT_TRUE(handler.isDirty());
    handler.onTick();

    w.ecu.dataChanged(vorncom::ICalibration::Changes{vorncom::ChangeDetail(0x8000, 2, 0)});
    EXPECT_FALSE(handler.isDirty()) << "a change of another channel's memory";
    w.ecu.dataChanged(vorncom::ICalibration::Changes{vorncom::ChangeDetail(0x8000, 2, 0),
                                                     vorncom::ChangeDetail(0x8005, 1, 0)});
    EXPECT_TRUE(handler.isDirty()) << "one record of the change overlaps the channel";
    handler.onTick();

    EXPECT_TRUE(handler.setObjectId(ParameterHandler::ObjectId(w.rpm)));
    EXPECT_EQ(rebinds, 2);
    w.ecu.dataChanged(vorncom::ICalibration::Changes{vorncom::ChangeDetail(0x8004, 2, 0)});
    handler.onTick();
    w.ecu.dataChanged(vorncom::ICalibration::Changes{vorncom::ChangeDetail(0x8004, 2, 0)});
    EXPECT_FALSE(handler.isDirty()) << "the old channel's memory no longer counts";
    handler.setObjectChangedCallback({});
}

}  // namespace tables_test
