#include "framework/services/system/DllHandler.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(DllHandlerTest, MissingLibraryHoldsNothing) {
    DllHandler library;
    EXPECT_FALSE(library.load(String("libno-such-vendor-driver.so")));
    EXPECT_FALSE(library.isLoaded());
    EXPECT_FALSE(library.procAddress("cos"));
}

TEST(DllHandlerTest, ResolvesExportsAsFunctionPointers) {
    DllHandler library;
    ASSERT_TRUE(library.load(String("libm.so.6")));
    double (*cosine)(double) = library.procAddress("cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_FALSE(library.procAddress("no_such_export"));
    // A second load frees the first; a failed one leaves nothing behind.
    EXPECT_FALSE(library.load(String("libno-such-vendor-driver.so")));
    EXPECT_FALSE(library.procAddress("cos"));
    ASSERT_TRUE(library.load(String("libm.so.6")));
    library.unload();
    EXPECT_FALSE(library.isLoaded());
}

}  // namespace
}  // namespace vorn
