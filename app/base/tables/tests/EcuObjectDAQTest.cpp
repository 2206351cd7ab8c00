// The live acquisition set of the option grids: one registration per piece
// of memory, cleared with the set or a change of ECU, and refused without
// an ECU.

#include "app/base/tables/EcuObjectDAQ.h"
#include "app/base/tables/OptionGridModels.h"

#include "app/testsupport/tables/ItemGridWorld.h"

#include <gtest/gtest.h>

namespace {

// Whether the comms facade's listener list asks for the range.
bool isListened(vorncom::CommsApi& comms, uint32_t address, uint32_t size) {
    return comms.listeners().covers(address, 0, size);
}

// The cast back is valid because append is handed an Option on the same line.
vorncom::Option* addOption(vorncom::Vyn& d, const wchar_t* name, uint32_t address) {
    return static_cast<vorncom::Option*>(d.options().append(new vorncom::Option(&d, vorn::String(name), {address, 1, 0})));
}

}  // namespace

TEST(EcuObjectDAQ, SharedMemoryIsRegisteredOnceAndGoesWithTheSet) {
    tables_test::ItemGridWorld w;
    vorncom::Option* mode = addOption(*w.definition, L"Live Mode", 0x8010);
    vorncom::Option* alias = addOption(*w.definition, L"Live Mode Alias", 0x8010);
    {
        EcuObjectDAQ daq;
        daq.setEcu(&w.ecu);
        daq.add(mode);
        daq.add(alias);
        // Adding the same object twice must not raise the user count. Mode and alias share one
        // range and the coolant object has another, hence two registrations for three objects.
        daq.add(alias);
        daq.add(w.coolant);
        EXPECT_EQ(daq.registrationCount(), 2);
        EXPECT_EQ(daq.userCount({0x8010, 1, 0}), 2) << "two users of one listener, no repeats";
        EXPECT_EQ(daq.userCount({0x8004, 2, 0}), 1);
        EXPECT_TRUE(isListened(w.comms, 0x8010, 1));
        EXPECT_TRUE(isListened(w.comms, 0x8004, 2));

        daq.setEcu(&w.ecu);
        EXPECT_EQ(daq.registrationCount(), 2) << "the same ECU keeps every registration";

        // Clearing drops the registrations but keeps the ECU bound, so the add that follows works
        // without another setEcu.
        daq.clear();
        EXPECT_EQ(daq.registrationCount(), 0);
        EXPECT_FALSE(isListened(w.comms, 0x8010, 1));
        daq.add(mode);
        EXPECT_TRUE(isListened(w.comms, 0x8010, 1));
    }
    EXPECT_FALSE(isListened(w.comms, 0x8010, 1)) << "destruction removes the listeners";
    // Checks the whole list, which also covers the coolant range that the line above does not ask
    // about.
    EXPECT_TRUE(w.comms.listeners().isEmpty());
}

TEST(EcuObjectDAQ, AnotherEcuClearsTheSetAndNoEcuRefusesObjects) {
    tables_test::ItemGridWorld w;
    vorncom::Option* mode = addOption(*w.definition, L"Live Mode", 0x8010);
    EcuObjectDAQ daq;
    try {
        daq.add(mode);
        FAIL() << "no ECU bound";
    } catch (const vorn::Exception& e) {
        EXPECT_STREQ(e.what(), "EcuObjectDAQ: ECU not set");
    }
    daq.setEcu(&w.ecu);
    daq.add(mode);
    daq.setEcu(nullptr);
    EXPECT_EQ(daq.registrationCount(), 0);
    EXPECT_FALSE(isListened(w.comms, 0x8010, 1));
    EXPECT_THROW(daq.add(mode), vorn::Exception);

    // This ECU has a comms facade of its own, so its listeners are separate from those in the
    // fixture.
    auto other = std::make_unique<vorncom::Ecu>(std::make_unique<vorncom::CommsApi>());
    daq.setEcu(other.get());
    daq.add(mode);
    EXPECT_EQ(daq.registrationCount(), 1);
    // The ECU goes away while a registration is still held. The set has to notice this, refuse new
    // objects, and still be able to clear what it holds.
    other.reset();
    EXPECT_THROW(daq.add(mode), vorn::Exception) << "the ECU was destroyed";
    daq.clear();
    EXPECT_EQ(daq.registrationCount(), 0);
}

TEST(EcuObjectDAQ, OptionGridsReadOnlyTheOptionsThatLiveInEcuMemory) {
    tables_test::ItemGridWorld w;
    vorncom::Option* mode = addOption(*w.definition, L"Live Mode", 0x8010);
    EXPECT_TRUE(hasLiveData(*mode));
    EXPECT_FALSE(hasLiveData(*w.idle)) << "the calibration holds it";

    OptionGridModel chosen;
    chosen.setSession(w.session.get());
    // Both options become rows, but the idle option has no live data and is not registered. Row 1
    // is the live one, so removing it below empties the acquisition set.
    chosen.addOptions({w.idle, mode});
    EXPECT_EQ(chosen.acquisition().registrationCount(), 1);
    EXPECT_EQ(chosen.acquisition().userCount({0x8010, 1, 0}), 1);
    EXPECT_TRUE(isListened(w.comms, 0x8010, 1));
    chosen.removeObjectRows({1});
    EXPECT_EQ(chosen.acquisition().registrationCount(), 0) << "rebuilt after every change of the list";
    EXPECT_FALSE(isListened(w.comms, 0x8010, 1));
    chosen.setObjectAt(-1, mode);
    EXPECT_TRUE(isListened(w.comms, 0x8010, 1));
    chosen.setSession(nullptr);
    EXPECT_FALSE(isListened(w.comms, 0x8010, 1));

    // Unlike the model above, this one gets its rows from the session without being handed any
    // options. One of the four is live.
    OptionFullGridModel all;
    all.setSession(w.session.get());
    ASSERT_EQ(all.objectRowCount(), 4);
    EXPECT_EQ(all.acquisition().registrationCount(), 1);
    EXPECT_TRUE(isListened(w.comms, 0x8010, 1));
}
