#pragma once

// A GUI test program has nobody to click away a dialog: a failed wx
// assertion or an error logged through the toolkit would open a modal box
// under the virtual display and hang the test until its time-out. These
// guards send both to stderr instead and count an assertion as a failure of
// the running test.

#include <gtest/gtest.h>

#include <wx/debug.h>
#include <wx/log.h>

#include <cstdio>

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

}  // namespace vorn::testing_support
