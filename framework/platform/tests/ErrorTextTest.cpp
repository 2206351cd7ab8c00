/*
 * Checks the translation of errno values into Windows error codes, the storing of the last code
 * for each thread, and the message text looked up for a code.
 */
#include "framework/platform/ErrorText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>
#include <utility>
#include <vector>

using namespace vorn::platform;

namespace {

TEST(ErrorTextTest, MapsErrnoToNearestWindowsCode) {
    // EDOM and the impossible -7 have no row of their own and fall back to 31.
    const std::vector<std::pair<int, uint32_t>> cases = {
        {0, 0},          {ENOENT, 2},   {ENOTDIR, 3},  {EACCES, 5},   {EPERM, 5},
        {EISDIR, 5},     {EEXIST, 80},  {ENOSPC, 112}, {EBUSY, 32},   {EINVAL, 87},
        {ENOTEMPTY, 145}, {EPIPE, 109}, {EXDEV, 17},   {EDOM, 31},    {-7, 31},
    };
    for (const auto& [err, code] : cases) {
        SCOPED_TRACE(err);
        EXPECT_EQ(winErrorFromErrno(err), code);
    }
}

TEST(ErrorTextTest, LastErrorBelongsToTheCallingThread) {
    setLastError(5);
    // Neither thread stores 99, so reading 0 afterwards proves that the other thread ran and
    // started with no error.
    uint32_t seenByOther = 99;
    std::thread other([&] {
        seenByOther = lastError();
        setLastError(112);
    });
    other.join();
    EXPECT_EQ(seenByOther, 0u);
    EXPECT_EQ(lastError(), 5u);

    errno = ENOENT;
    EXPECT_EQ(setLastErrorFromErrno(), 2u);
    EXPECT_EQ(lastError(), 2u);
    // Leaves no code behind for later tests on this thread.
    setLastError(0);
}

TEST(ErrorTextTest, MappedCodesHaveMessagesWithoutLineBreaks) {
    for (int err : {ENOENT, ENOTDIR, EACCES, EEXIST, ENOSPC, EBUSY, EINVAL, EIO, ETIMEDOUT, EDOM}) {
        SCOPED_TRACE(err);
        std::wstring text = systemErrorMessage(winErrorFromErrno(err));
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find_first_of(L"\r\n"), std::wstring::npos);
    }
    EXPECT_EQ(systemErrorMessage(2), L"The system cannot find the file specified.");
    // An unknown code gives an empty text, not a made-up one.
    EXPECT_TRUE(systemErrorMessage(0xDEAD).empty());
}

}  // namespace
