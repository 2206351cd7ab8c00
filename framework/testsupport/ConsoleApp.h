#pragma once
// Starts one wxWidgets console application for the whole test program, so
// that tests run real event loops without a display. Every test file that
// needs the loop includes this header; the inline variable registers the
// environment once however many files include it.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <errno.h>

#include <exception>
#include <string>
#include <vector>

namespace vorn::testing_support {

class TestConsoleApp : public wxAppConsole {
public:
    // An exception that escapes a handler ends the loop and reaches the test,
    // as in the program, unless a test collects them to look at.
    bool OnExceptionInMainLoop() override {
        if (!collectEscaped) return wxAppConsole::OnExceptionInMainLoop();
        try {
            throw;
        } catch (const std::exception& e) {
            escaped.push_back(e.what());
        }
        return true;  // keep the loop running
    }

    bool collectEscaped = false;
    std::vector<std::string> escaped;
};

inline TestConsoleApp& consoleApp() { return *static_cast<TestConsoleApp*>(wxAppConsole::GetInstance()); }

class ConsoleAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        wxApp::SetInstance(new TestConsoleApp);
        // The application is named after the test program that runs it.
        static std::string name = program_invocation_short_name;
        static char* argv[] = {name.data(), nullptr};
        int argc = 1;
        ASSERT_TRUE(wxEntryStart(argc, argv));
    }
    void TearDown() override { wxEntryCleanup(); }
};

inline ::testing::Environment* const g_consoleApp = ::testing::AddGlobalTestEnvironment(new ConsoleAppEnvironment);

}  // namespace vorn::testing_support
