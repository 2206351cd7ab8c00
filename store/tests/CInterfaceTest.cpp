// Runs the checks written in C (CInterface.c).

#include <gtest/gtest.h>

// C linkage is needed for these names to match the functions compiled as C. A nonzero result is
// the line of the failed check.
extern "C" int corvane5_c_buildsAndReadsATree(void);
extern "C" int corvane5_c_refusesAHook(void);

namespace {

TEST(CInterface, BuildsAndReadsATreeFromC) {
    EXPECT_EQ(corvane5_c_buildsAndReadsATree(), 0) << "failed at line of CInterface.c";
}

TEST(CInterface, RefusesAHookFromC) {
    EXPECT_EQ(corvane5_c_refusesAHook(), 0) << "failed at line of CInterface.c";
}

} // namespace
