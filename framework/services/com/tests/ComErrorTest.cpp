/*
 * Checks that checkHResult returns success codes unchanged and throws a ComException with the
 * expected text for failures. Error information set with setErrorInfo belongs to the calling
 * thread and is consumed by that thread's next failure, so the order of calls inside a test
 * matters.
 */
#include "framework/services/com/ComError.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vorn;

TEST(ComErrorTest, SuccessesPassThrough) {
    EXPECT_EQ(checkHResult(hresult::S_OK), 0);
    EXPECT_EQ(checkHResult(hresult::S_FALSE), 1);
    // The severity bit is clear, so this counts as a success although the facility is not zero.
    EXPECT_EQ(checkHResult(0x00040000), 0x00040000);
}

TEST(ComErrorTest, MessagesOfFailures) {
    struct Case {
        uint32_t hr;
        const wchar_t* message;
    };
    // The IDispatch numbers count from 0x80040200: 0xFFFF - 0x0200 = 65023, while 0x80040200
    // itself falls to the unknown form.
    const Case cases[] = {
        {0x80004005, L"Unspecified error"},
        {0x80004002, L"No such interface supported"},
        {0x8000FFFF, L"Catastrophic failure"},
        {0x80020006, L"Unknown name."},
        {0x80040154, L"Class not registered"},
        // Win32 results through the Windows error table.
        {0x80070005, L"Access is denied."},
        {0x80070057, L"The parameter is incorrect."},
        {0x80070002, L"The system cannot find the file specified."},
        {0x8007000E, L"Not enough memory resources are available to complete this operation."},
        // The two fallbacks for results without a text.
        {0x80040201, L"IDispatch error #1"},
        {0x8004FFFF, L"IDispatch error #65023"},
        {0x80040200, L"Unknown error 0x80040200"},
        {0x80001234, L"Unknown error 0x80001234"},
        {0x8007FFFF, L"Unknown error 0x8007FFFF"},
        {0xC0000005, L"Unknown error 0xC0000005"},
    };
    for (const Case& c : cases) {
        try {
            checkHResult(static_cast<HRESULT>(c.hr));
            // Reached only without a throw; the loop still goes on to the next case.
            ADD_FAILURE() << std::hex << c.hr << " did not throw";
        } catch (const ComException& e) {
            EXPECT_EQ(e.message(), String(c.message)) << std::hex << c.hr;
            EXPECT_EQ(static_cast<uint32_t>(e.hresult()), c.hr);
        }
    }
}

TEST(ComErrorTest, TheThreadsErrorDescriptionBecomesASecondLine) {
    auto info = std::make_shared<ErrorInfo>();
    info->description = L"Port COM3 is busy";
    info->source = L"Calvix.Port";
    setErrorInfo(info);
    try {
        checkHResult(hresult::E_FAIL);
        FAIL() << "no exception";
    } catch (const ComException& e) {
        EXPECT_EQ(e.message(), String(L"Unspecified error\nPort COM3 is busy"));
        ASSERT_TRUE(e.comError().errorInfo());
        EXPECT_EQ(e.comError().errorInfo()->source, String(L"Calvix.Port"));
        // A copy keeps the result and the error information.
        const ComException copy(e);
        EXPECT_EQ(copy.message(), e.message());
        EXPECT_EQ(copy.comError().errorInfo(), e.comError().errorInfo());
    }
    // Taken by the failure: the next one has no description.
    try {
        checkHResult(hresult::E_FAIL);
    } catch (const ComException& e) {
        EXPECT_EQ(e.message(), String(L"Unspecified error"));
    }
}

TEST(ComErrorTest, EmptyDescriptionAddsNothingAndInfoIsPerThread) {
    // Information is present but its description is empty, so the message must not gain a second
    // line.
    setErrorInfo(std::make_shared<ErrorInfo>());
    std::thread other([] { setErrorInfo(std::make_shared<ErrorInfo>(ErrorInfo{L"other thread", {}, {}, 0})); });
    // Joined before the failure, so the other thread has certainly set its own information by
    // then.
    other.join();
    try {
        checkHResult(hresult::E_NOTIMPL);
    } catch (const ComException& e) {
        EXPECT_EQ(e.message(), String(L"Not implemented"));
    }
    // The failure took this thread's information even though it had no text, and nothing came over
    // from the other thread.
    EXPECT_FALSE(takeErrorInfo());
}
