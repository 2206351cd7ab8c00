#include "app/base/intlog/CanDataChannels.h"

#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/GuardedPtr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vorn::String;

namespace {

struct Receiver {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn{new vorncom::Vyn};
    uint32_t next = 0x800;
    vorncom::Parameter* channel(const char* name) {
        auto* p = new vorncom::Parameter(vyn.get(), String(name), {next, 2, 0});
        next += 2;
        vyn->channels().append(p);
        return p;
    }
};

// "channel.message.slot=name" for every placed channel.
std::vector<std::string> placed(const vorncom::Vyn& vyn) {
    std::vector<std::string> out;
    for (const auto& c : buildCanDataChannels(vyn)) {
        if (!c) continue;
        for (const auto& m : c->messages) {
            if (!m) continue;
            for (std::size_t s = 0; s < m->slots.size(); ++s)
                if (m->slots[s])
                    out.push_back(std::to_string(c->number) + "." + std::to_string(m->number) + "." + std::to_string(s) +
                                  "=" + vorn::toStdString(m->slots[s]->name()));
        }
    }
    return out;
}

}  // namespace

TEST(CanDataChannels, NamesPlaceChannelsByNumberMessageAndPosition) {
    Receiver r;
    for (const char* name : {"candata1_m01w1", "CANDATA1_M01W3", "candata1_m02b2", "candata16_m01w1", "candata1_m99w1",
                             "candata1_m00w1", "candata1_m01b0", "candata3_m98w2 extra", "candata1_m02b2"})
        r.channel(name);
    EXPECT_EQ(placed(*r.vyn), (std::vector<std::string>{"1.1.0=candata1_m01w1", "1.1.4=CANDATA1_M01W3",
                                                        "1.2.1=candata1_m02b2", "3.98.2=candata3_m98w2 extra"}));
    // The later candata1_m02b2 replaced the earlier one.
    const auto channels = buildCanDataChannels(*r.vyn);
    ASSERT_EQ(channels.size(), 3u);
    EXPECT_EQ(channels[0]->messages[1]->slots[1], r.vyn->channel(8));
    EXPECT_FALSE(channels[1]) << "no channel 2";
    EXPECT_TRUE(hasCanDataChannels(*r.vyn));
}

TEST(CanDataChannels, AChannelNumberWithoutMessagesIsNoCanData) {
    Receiver r;
    r.channel("candata2 status");
    r.channel("candata16_m01w1");
    r.channel("rpm");
    const auto channels = buildCanDataChannels(*r.vyn);
    ASSERT_EQ(channels.size(), 2u);
    ASSERT_TRUE(channels[1]);
    EXPECT_TRUE(channels[1]->messages.empty());
    EXPECT_FALSE(hasCanDataChannels(*r.vyn));
}

TEST(CanDataChannels, TheWordMapTellsWhichWordsASignalCovers) {
    struct Case {
        int start, length;
        bool bigEndian;
        std::vector<std::pair<int, uint16_t>> words;
    };
    const Case cases[] = {
        {0, 8, false, {{0, 0x00FF}}},
        {8, 16, false, {{0, 0xFF00}, {1, 0x00FF}}},  // bytes 1 and 2
        {7, 16, true, {{0, 0xFFFF}}},
        {15, 12, true, {{0, 0xFF00}, {1, 0x00F0}}},
        {52, 4, false, {{3, 0x00F0}}},
        {60, 8, false, {}},  // past the frame
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int, uint16_t>> got;
        for (const RadioTelWordMap::Cover& w : RadioTelWordMap::cover(c.start, c.length, c.bigEndian))
            got.emplace_back(w.word, w.bits);
        EXPECT_EQ(got, c.words) << c.start << "|" << c.length << (c.bigEndian ? "@0" : "@1");
    }

    Receiver r;
    r.channel("candata1_m01w1");
    r.channel("candata1_m01w3");
    const auto channels = buildCanDataChannels(*r.vyn);
    const RadioTelWordMap map(channels[0]->messages[0].get());
    EXPECT_EQ(map.channel(0), r.vyn->channel(0));
    EXPECT_EQ(map.channel(1), nullptr);
    EXPECT_EQ(map.channel(2), r.vyn->channel(1));
    EXPECT_EQ(map.reference(2).address, 0x802u);
    EXPECT_EQ(map.reference(3).address, vorncom::kNoEcuAddress);
    EXPECT_EQ(RadioTelWordMap(nullptr).channel(0), nullptr);
}
