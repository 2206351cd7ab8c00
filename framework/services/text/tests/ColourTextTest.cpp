#include "framework/services/text/ColourText.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(ColourText, HexWritesAlphaOnlyWhenNotOpaque) {
    EXPECT_EQ(colourToHex({255, 0, 0, 255}), String("#FF0000"));
    EXPECT_EQ(colourToHex({255, 0, 0, 128}), String("#80FF0000"));
    EXPECT_EQ(colourToHex({1, 171, 205, 0}), String("#0001ABCD"));
}

TEST(ColourText, ReadsHexAndDecimalForms) {
    const struct {
        const char* text;
        bool ok;
        ColourRgba colour;
    } cases[] = {
        {"#ff0000", true, {255, 0, 0, 255}},
        {"#80FF0000", true, {255, 0, 0, 128}},
        {"#80FF0000trailing", true, {255, 0, 0, 128}},
        {"#FF00", false, {9, 9, 9, 9}},
        {"#FF00G0", false, {9, 9, 9, 9}},
        {"", false, {9, 9, 9, 9}},
        {"255,0,0", true, {255, 0, 0, 9}},
        {" 1 , 2 ,3, 4 ,5", true, {1, 2, 3, 4}},
        {"1,,2,,3", true, {1, 2, 3, 9}},
        {"256,0,-1", true, {0, 0, 255, 9}},
        {"1,2", false, {9, 9, 9, 9}},
        {"1,x,3", false, {9, 9, 9, 9}},
    };
    for (const auto& c : cases) {
        ColourRgba colour{9, 9, 9, 9};
        EXPECT_EQ(colourFromText(String(c.text), colour), c.ok) << c.text;
        EXPECT_EQ(colour, c.colour) << c.text;
    }
    ColourRgba colour{9, 9, 9, 9};
    EXPECT_FALSE(colourFromHex(String("255,0,0"), colour));
}

}  // namespace
}  // namespace vorn
