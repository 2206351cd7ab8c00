#include "framework/services/shell/Elevation.h"

#include "framework/services/shell/tests/FakeProgram.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace vorn;
using vorn::shelltest::FakeProgram;

namespace {
class ElevationTest : public testing_support::TempFolderTest {};
}  // namespace

TEST(IsProcessElevatedTest, RootIsElevatedAndADroppedUserIsNot) {
    EXPECT_EQ(isProcessElevated(), ::geteuid() == 0);
    if (::geteuid() != 0) GTEST_SKIP() << "dropping to another user needs root";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child gives up root for "nobody" and reports what it sees.
        if (::setresuid(65534, 65534, 65534) != 0) ::_exit(2);
        ::_exit(isProcessElevated() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ElevationTest, RunElevatedStartsPkexecWithTheArgumentsAsGiven) {
    FakeProgram pkexec(m_dir, "pkexec");
    const std::vector<String> arguments{L"regserver", L"two words", L"$(touch /tmp/x); \"quoted\""};
    String error;
    EXPECT_TRUE(runElevated(L"/opt/calvix/bin/Calvix", arguments, &error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(pkexec.arguments(), (std::vector<std::string>{"/opt/calvix/bin/Calvix", "regserver", "two words",
                                                            "$(touch /tmp/x); \"quoted\""}));
}

TEST_F(ElevationTest, WithoutPkexecTheErrorNamesIt) {
    FakeProgram absent(m_dir, "pkexec", false);
    String error;
    EXPECT_FALSE(runElevated(L"/opt/calvix/bin/Calvix", {}, &error));
    EXPECT_EQ(error,
              String(L"Cannot start /opt/calvix/bin/Calvix with administrator rights: pkexec is not installed."));
}
