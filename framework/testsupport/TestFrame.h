#pragma once
// A top-level frame for one test: made (and shown, unless asked not to) when
// the test's object is, deleted with its children when the object goes.

#include <wx/frame.h>

namespace vorn::testing_support {

struct TestFrame {
    explicit TestFrame(const char* title, wxSize size = wxSize(360, 240), bool show = true,
                       wxPoint position = wxPoint(40, 40))
        : frame(new wxFrame(nullptr, wxID_ANY, title, position, size)) {
        if (show) frame->Show();
    }
    ~TestFrame() { delete frame; }
    TestFrame(const TestFrame&) = delete;
    TestFrame& operator=(const TestFrame&) = delete;

    wxFrame* frame;
};

}  // namespace vorn::testing_support
