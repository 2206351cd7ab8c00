/*
 * Checks pipe pairs and the mapping of Windows pipe names to local sockets, with XDG_RUNTIME_DIR
 * pointing at a temporary folder. That folder lets the tests see which socket names exist and
 * which are left over.
 */
#include "framework/services/system/NamedPipe.h"

#include "framework/platform/ErrorText.h"
#include "framework/platform/LocalSocket.h"
#include "framework/platform/Process.h"

#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace vorn;

namespace {

class NamedPipeTest : public testing::Test {
protected:
    void SetUp() override { m_environment.set("XDG_RUNTIME_DIR", m_dir.string()); }

    // Declaration order matters: m_dir is taken from m_folder, and m_environment is destroyed
    // before the folder it points to.
    testing_support::TempFolder m_folder{"pipes"};
    const fs::path m_dir = m_folder.path();
    testing_support::ScopedEnvironment m_environment;
};

// Both settings of childReads must give the same one-way stream. The send on the reading end uses
// MSG_NOSIGNAL, so the refusal comes back as an error and no SIGPIPE ends the test program.
TEST_F(NamedPipeTest, PairsCarryBytesOneWayAndLeaveNoName) {
    for (bool childReads : {true, false}) {
        SCOPED_TRACE(childReads);
        PipePair pair;
        createPipePair(pair, childReads);
        ASSERT_GE(pair.read, 0);
        ASSERT_GE(pair.write, 0);

        // The explicit length keeps the zero byte and what follows it; without it the string would
        // end after 6 characters.
        const std::string message("hello \0 pipe", 12);
        ASSERT_EQ(::write(pair.write, message.data(), message.size()), static_cast<ssize_t>(message.size()));
        std::string got(message.size(), '\0');
        ASSERT_EQ(::read(pair.read, got.data(), got.size()), static_cast<ssize_t>(got.size()));
        EXPECT_EQ(got, message);

        // The other direction is shut.
        EXPECT_LT(::send(pair.read, "x", 1, MSG_NOSIGNAL), 0);
        // The name served only to connect the ends.
        EXPECT_TRUE(fs::is_empty(m_dir));

        // Closing the writer ends the reader's stream.
        int writer = pair.write;
        platform::closeHandle(writer);
        // The descriptor is closed already, so its number must not stay in the pair, where it
        // could later name another open file.
        pair.write = -1;
        char c;
        EXPECT_EQ(::read(pair.read, &c, 1), 0);
    }
}

TEST_F(NamedPipeTest, PipeNamesMapToSocketsInTheRuntimeFolder) {
    EXPECT_EQ(platform::localSocketPath("\\\\.\\pipe\\vorn-0000abcd-3"), (m_dir / "vorn-0000abcd-3").string());
    // A slash inside the name would point into a subfolder, so it becomes a backslash, an ordinary
    // character in a file name here.
    EXPECT_EQ(platform::localSocketPath("\\\\.\\pipe\\a/b"), (m_dir / "a\\b").string());

    // A name in use is busy, as a Windows pipe name is.
    const std::string path = platform::localSocketPath("\\\\.\\pipe\\taken");
    int first = platform::listenLocalSocket(path);
    ASSERT_GE(first, 0);
    EXPECT_LT(platform::listenLocalSocket(path), 0);
    EXPECT_EQ(platform::lastError(), platform::kErrorPipeBusy);
    platform::closeHandle(first);
    // Closing a listening socket leaves its name in the folder, so the name is removed separately.
    platform::removeLocalSocket(path);
}

}  // namespace
