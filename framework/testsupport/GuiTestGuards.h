#pragma once

// A GUI test program has nobody to click away a dialog: a failed wx
// assertion or an error logged through the toolkit would open a modal box
// under the virtual display and hang the test until its time-out. These
// guards send both to stderr instead and count an assertion as a failure of
// the running test.

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace vorn::testing_support {

inline void reportWxAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                           const wxString& msg) {
    std::fprintf(stderr, "wx assertion failed: %s:%d in %s: %s %s\n", static_cast<const char*>(file.utf8_str()),
                 line, static_cast<const char*>(func.utf8_str()), static_cast<const char*>(cond.utf8_str()),
                 static_cast<const char*>(msg.utf8_str()));
    ADD_FAILURE() << "wx assertion failed at " << file.utf8_str() << ":" << line << ": " << cond.utf8_str() << " "
                  << msg.utf8_str();
}

// Call once after the toolkit is initialised.
inline void installGuiTestGuards() {
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxSetAssertHandler(&reportWxAssert);
}

// Starts the toolkit with a fresh application object from makeApp on each
// try. Many test programs connect to one virtual X server at once, and it
// can refuse a connection for a moment, so a failed start is tried again
// before it counts. Until then the toolkit's errors go to stderr: a failed
// try's error would otherwise wait in a message box that the next, working
// try opens and nobody closes.
template <class MakeApp>
bool startGuiToolkit(const char* programName, MakeApp makeApp, int tries = 5) {
    static char name[64];
    std::strncpy(name, programName, sizeof name - 1);
    static char* argv[] = {name, nullptr};
    for (int attempt = 1; attempt <= tries; ++attempt) {
        delete wxLog::SetActiveTarget(new wxLogStderr);
        wxApp::SetInstance(makeApp());
        int argc = 1;
        if (wxEntryStart(argc, argv)) return true;
        std::fprintf(stderr, "%s: the toolkit did not start (try %d of %d)\n", programName, attempt, tries);
        if (attempt < tries) std::this_thread::sleep_for(std::chrono::milliseconds(300 * attempt));
    }
    return false;
}

}  // namespace vorn::testing_support
