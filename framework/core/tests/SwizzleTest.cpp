#include "framework/core/Swizzle.h"

#include "framework/core/Exception.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(SwizzleTest, TextFormsRoundTrip) {
    struct Case {
        Swizzle swizzle;
        const char* archive;
        const char* display;
    };
    const Case cases[] = {
        {kSwizzleUnset, "", ""},
        {{0, 1, 2, 3, 4, 5, 6, 7}, "76543210", "7 6 5 4 3 2 1 0"},
        {{1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "01", "0 1"},
        {{0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "0#", "0 #"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(swizzleArchiveText(c.swizzle), c.archive);
        EXPECT_EQ(swizzleDisplayText(c.swizzle), c.display);
        EXPECT_EQ(swizzleFromText(c.archive), c.swizzle) << c.archive;
    }
    try {
        swizzleFromText("018");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), String("Invalid swizzle string"));
    }
}

TEST(SwizzleTest, FromMaskFillsMarkedBytesInOrder) {
    EXPECT_EQ(swizzleFromMask(0x0D), (Swizzle{0, 0xFF, 1, 2, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(swizzleFromMask(0), kSwizzleUnset);
}

}  // namespace
}  // namespace vorn
