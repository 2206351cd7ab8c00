#include "framework/platform/NamedMutex.h"

#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace vorn::platform {
namespace {

using testing_support::ScopedEnvironment;
using testing_support::TempFolder;

TEST(NamedMutex, SeveralHoldersShareItAndTheLastOneReleasesIt) {
    TempFolder runtime;
    ScopedEnvironment env;
    env.set("XDG_RUNTIME_DIR", runtime.str());
    EXPECT_FALSE(isNamedMutexHeld("CalvixMutex"));
    {
        NamedMutex first("CalvixMutex");
        ASSERT_TRUE(first.valid());
        EXPECT_EQ(namedMutexPath("CalvixMutex"), runtime.file("CalvixMutex.lock"));
        NamedMutex second("CalvixMutex");
        ASSERT_TRUE(second.valid()) << "a second holder must not be refused";
        EXPECT_TRUE(isNamedMutexHeld("CalvixMutex"));
        first.close();
        EXPECT_TRUE(isNamedMutexHeld("CalvixMutex"));
        EXPECT_FALSE(isNamedMutexHeld("OtherMutex"));
    }
    EXPECT_FALSE(isNamedMutexHeld("CalvixMutex"));
}

TEST(NamedMutex, AHolderThatDiesReleasesIt) {
    TempFolder runtime;
    ScopedEnvironment env;
    env.set("XDG_RUNTIME_DIR", runtime.str());
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        NamedMutex held("CalvixMutex");
        char byte = held.valid() ? 'y' : 'n';
        [[maybe_unused]] ssize_t n = write(ready[1], &byte, 1);
        pause();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'y');
    EXPECT_TRUE(isNamedMutexHeld("CalvixMutex"));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(isNamedMutexHeld("CalvixMutex"));
    close(ready[0]);
    close(ready[1]);
}

TEST(NamedMutex, AnUnusableFolderGivesAnInvalidHandle) {
    ScopedEnvironment env;
    env.set("XDG_RUNTIME_DIR", "/nonexistent-calvix-runtime");
    NamedMutex mutex("CalvixMutex");
    EXPECT_FALSE(mutex.valid());
}

}  // namespace
}  // namespace vorn::platform
