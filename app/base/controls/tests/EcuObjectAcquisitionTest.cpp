// The live acquisition set as the option editor fills it, counted against
// the comms engine's own poller of the listener list: one registration and
// one read per piece of ECU memory (address, total size, extension),
// however many objects share it, and nothing read once the set is cleared.

#include "app/base/tables/EcuObjectDAQ.h"

#include "app/testsupport/tables/ItemGridWorld.h"
#include "ecu/comms/engine/DataListenerHandler.h"
#include "ecu/protocol/ProtocolExtended.h"
#include "framework/services/threads/Timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using vorncom::comms::DataListenerHandler;

class QuietEngine : public vorncom::comms::RequestEngine {
public:
    void dropOperations(vorncom::comms::VornCommsRequest&) override {}
    void requestOperation(uint64_t, const vorncom::EcuOperation&) override {}
    void requestError(uint64_t, vorncom::EcuError) override {}
    void requestMessage(uint64_t, const vorn::String&, vorncom::CommsMsgLevel) override {}
    void requestProgress(uint64_t, double) override {}
    void requestFinished(uint64_t, vorncom::EcuError) override {}
};

struct StoppedClock : vorn::TickSource {
    uint32_t milliseconds() const override { return ms; }
    vorn::LocalTimeOfDay localTime() const override { return {}; }
    uint32_t ms = 0;
};

struct Memory {
    uint32_t address;
    uint32_t size;
    uint16_t extension;
};

std::string text(uint32_t address, uint32_t size, uint32_t extension) {
    char out[48];
    std::snprintf(out, sizeof out, "%X/%u/%u", unsigned(address), unsigned(size), unsigned(extension));
    return out;
}

// The reads the engine's poller sends for the listener list as it stands,
// once everything is due, sorted.
std::vector<std::string> polledReads(vorncom::CommsApi& comms) {
    QuietEngine engine;
    StoppedClock clock;
    DataListenerHandler::Links links;
    links.protocol = [] { return vorncom::ConnectionProtocol(&vorncom::IProtocolVornExtended::instance(), 8, 8, false); };
    links.maxMessageSize = [] { return uint32_t(64); };
    links.ticks = &clock;
    DataListenerHandler handler(&engine, &comms.listeners(), links);
    handler.setMerge(false);
    vorncom::Operation op;
    while (handler.nextOperation(op)) op = vorncom::Operation();  // takes the list
    while (handler.hasThreadWork() && handler.nextThreadOperation(op)) op = vorncom::Operation();
    std::vector<std::string> reads;
    for (const vorncom::comms::ScheduleEntry& entry : handler.schedule())
        EXPECT_EQ(entry.rate, uint32_t(EcuObjectDAQ::kListenerLevel)) << "read at the set's listener level";
    clock.ms = 100000;
    for (op = vorncom::Operation(); handler.hasThreadWork() && handler.nextThreadOperation(op);
         op = vorncom::Operation())
        reads.push_back(text(op.message.dataRef.address, op.message.dataRef.size, op.message.dataRef.extension));
    std::sort(reads.begin(), reads.end());
    return reads;
}

TEST(EcuObjectAcquisition, EachPieceOfMemoryIsRegisteredAndReadOnceWhateverSharesIt) {
    struct Case {
        const char* name;
        std::vector<Memory> objects;
        int registrations;
        std::vector<std::string> reads;
        // Users of the first object's registration.
        int firstUsers;
        bool addFirstAgain = false;
    };
    const Case cases[] = {
        {"one object", {{0x8010, 1, 0}}, 1, {"8010/1/0"}, 1},
        {"two objects at one place", {{0x8010, 1, 0}, {0x8010, 1, 0}}, 1, {"8010/1/0"}, 2},
        {"the same object twice", {{0x8010, 1, 0}}, 1, {"8010/1/0"}, 1, true},
        {"another extension", {{0x8010, 1, 0}, {0x8010, 1, 1}}, 2, {"8010/1/0", "8010/1/1"}, 1},
        {"a wider piece at the same address", {{0x8010, 1, 0}, {0x8010, 2, 0}}, 2, {"8010/2/0"}, 1},
        {"three places", {{0x8020, 2, 0}, {0x8010, 1, 0}, {0x8030, 4, 0}}, 3,
         {"8010/1/0", "8020/2/0", "8030/4/0"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tables_test::ItemGridWorld w;
        std::vector<vorncom::Option*> objects;
        for (const Memory& m : c.objects) {
            const vorn::String name = vorn::String::Format(L"Live %d", int(objects.size()));
            objects.push_back(static_cast<vorncom::Option*>(w.definition->options().append(
                new vorncom::Option(w.definition.get(), name, {m.address, m.size, m.extension}))));
        }
        {
            EcuObjectDAQ daq;
            daq.setEcu(&w.ecu);
            for (vorncom::Option* o : objects) daq.add(o);
            if (c.addFirstAgain) daq.add(objects.front());
            EXPECT_EQ(daq.registrationCount(), c.registrations);
            const Memory& first = c.objects.front();
            EXPECT_EQ(daq.userCount({first.address, first.size, first.extension}), c.firstUsers);
            EXPECT_EQ(polledReads(w.comms), c.reads);

            daq.setEcu(&w.ecu);
            EXPECT_EQ(daq.registrationCount(), c.registrations) << "the same ECU keeps its registrations";
            EXPECT_EQ(polledReads(w.comms), c.reads);
        }
        EXPECT_TRUE(polledReads(w.comms).empty()) << "the set's end stops the reads";
    }
}

TEST(EcuObjectAcquisition, WithoutALiveEcuAnObjectIsRefusedAndNothingIsRead) {
    tables_test::ItemGridWorld w;
    auto* live = static_cast<vorncom::Option*>(
        w.definition->options().append(new vorncom::Option(w.definition.get(), vorn::String(L"Live"), {0x8010, 1, 0})));
    auto ecu = std::make_unique<vorncom::Ecu>(std::make_unique<vorncom::CommsApi>());
    auto& comms = *dynamic_cast<vorncom::CommsApi*>(ecu->comms());
    EcuObjectDAQ daq;
    for (const bool bound : {false, true}) {
        SCOPED_TRACE(bound ? "the ECU destroyed" : "no ECU set");
        if (bound) {
            daq.setEcu(ecu.get());
            daq.add(live);
            EXPECT_EQ(polledReads(comms), std::vector<std::string>{"8010/1/0"});
            ecu.reset();
        }
        try {
            daq.add(live);
            ADD_FAILURE() << "added without an ECU";
        } catch (const vorn::Exception& e) {
            EXPECT_STREQ(e.what(), "EcuObjectDAQ: ECU not set");
        }
    }
    daq.clear();
    EXPECT_EQ(daq.registrationCount(), 0);
    EXPECT_TRUE(polledReads(w.comms).empty());
}

}  // namespace
