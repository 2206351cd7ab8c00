#pragma once
// Starts one wxWidgets console application for the whole test program, so
// that tests run real event loops without a display. Every test file that
// needs the loop includes this header; the inline variable registers the
// environment once however many files include it.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

namespace vorn::testing_support {

class ConsoleAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        wxApp::SetInstance(new wxAppConsole);
        static char name[] = "framework_services_tests";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        ASSERT_TRUE(wxEntryStart(argc, argv));
    }
    void TearDown() override { wxEntryCleanup(); }
};

inline ::testing::Environment* const g_consoleApp = ::testing::AddGlobalTestEnvironment(new ConsoleAppEnvironment);

}  // namespace vorn::testing_support
