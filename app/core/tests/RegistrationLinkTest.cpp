#include "app/base/core/ClassRegistries.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

namespace vorn {
namespace {

// tests/RegisteredInLibrary.cpp registers the view from a static library.
TEST(ViewRegistry, RegistrationInALibraryIsSeenByTheProgram) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "linked");
    wxWindow* view = ViewRegistry::instance().create("linkedfixtureview", frame);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(ViewRegistry::instance().className(*view), "LinkedFixtureView");
    delete frame;
}

}  // namespace
}  // namespace vorn
