/*
 * Pins down how the library classifies value ids and which item types count as quick-find, using
 * plain calls that need no session. A parameterised test checks size, type and the two
 * variable-size flags for each id in a table, and a second test goes through lists of types on
 * both sides of the quick-find set.
 */
#include "store/corvane5.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of expectations. An id outside the known ranges has size 0, type 0 and both flags false.
struct VidCase {
    int vid;
    // The length 10 shows the prefix: short variable values give 11, long ones 12, while a 4-byte
    // value gives 4 whatever length is passed.
    uint32_t sizeOf10; // QX5_vidSize(vid, 10)
    uint16_t type;
    bool shortText;
    bool longText;
};

class VidClassification : public ::testing::TestWithParam<VidCase> {};

TEST_P(VidClassification, SizeTypeAndPrefix) {
    const VidCase& c = GetParam();
    EXPECT_EQ(QX5_vidSize(c.vid, 10), c.sizeOf10);
    EXPECT_EQ(QX5_vidType(c.vid), c.type);
    EXPECT_EQ(QX5_isVariableSize(c.vid), c.shortText);
    EXPECT_EQ(QX5_isLongVariableSize(c.vid), c.longText);
}

// Many rows sit on the edges of ranges, such as 5999 and 6000 or 13499 and 13500. 13512 is an
// exception with type 5 inside a range of type 12, and 0x10000 + 2000 must give the same answers
// as 2000.
INSTANTIATE_TEST_SUITE_P(
    Ids, VidClassification,
    ::testing::Values(
        VidCase{999, 0, 0, false, false}, VidCase{1000, 8, 6, false, false},
        VidCase{1002, 11, 7, true, false}, VidCase{1003, 5, 11, false, false},
        VidCase{1008, 1, 2, false, false}, VidCase{1013, 2, 3, false, false},
        VidCase{1018, 4, 4, false, false}, VidCase{1005, 8, 5, false, false},
        VidCase{1028, 3, 10, false, false}, VidCase{1063, 10, 9, false, false},
        VidCase{1113, 1, 1, false, false}, VidCase{1135, 12, 8, false, true},
        VidCase{1151, 11, 4, true, false}, VidCase{1155, 11, 7, true, false},
        VidCase{1164, 1, 1, false, false}, VidCase{1168, 4, 4, false, false},
        VidCase{1169, 0, 0, false, false}, VidCase{1499, 0, 0, false, false},
        VidCase{1500, 8, 6, false, false}, VidCase{1999, 8, 6, false, false},
        VidCase{2000, 11, 7, true, false}, VidCase{3999, 11, 7, true, false},
        VidCase{4000, 12, 8, false, true}, VidCase{5999, 12, 8, false, true},
        VidCase{6000, 1, 2, false, false}, VidCase{8000, 2, 3, false, false},
        VidCase{10000, 4, 4, false, false}, VidCase{12000, 8, 5, false, false},
        VidCase{13499, 8, 5, false, false}, VidCase{13500, 8, 12, false, false},
        VidCase{13512, 8, 5, false, false}, VidCase{13999, 8, 12, false, false},
        VidCase{14000, 0, 0, false, false}, VidCase{0x10000 + 2000, 11, 7, true, false}),
    [](const ::testing::TestParamInfo<VidCase>& info) { return "vid" + std::to_string(info.param.vid); });

TEST(QuickFind, ExactlyTheListedTypes) {
    const int listed[] = {100, 101, 102, 103, 104, 105, 107, 114, 120, 127, 130, 131, 145, 146, 161, 188, 189};
    // Mostly direct neighbours of listed types, such as 106 between 105 and 107, so a check by
    // range instead of by exact type would fail here.
    const int unlisted[] = {0, 99, 106, 108, 113, 128, 129, 132, 147, 160, 162, 187, 190, 1000};
    for (int tid : listed)
        EXPECT_TRUE(QX5_isQuickFind(tid)) << tid;
    for (int tid : unlisted)
        EXPECT_FALSE(QX5_isQuickFind(tid)) << tid;
}

} // namespace
