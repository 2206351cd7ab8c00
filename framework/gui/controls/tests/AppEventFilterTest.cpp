#include "framework/gui/controls/AppEventFilter.h"

#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;

constexpr int kProbeId = 31337;

void sendProbe() {
    wxEvtHandler target;
    wxCommandEvent event(wxEVT_BUTTON, kProbeId);
    target.ProcessEvent(event);
}

// A popup closing itself on the event its filter sees: the function keeps
// what it captured until it returns, the filters installed before it still
// see that event, and the closed one sees nothing more.
TEST(AppEventFilter, DestroyedInsideItsOwnCall) {
    std::vector<std::string> seen;
    AppEventFilter earlier([&](wxEvent& event) {
        if (event.GetId() == kProbeId) seen.push_back("earlier");
        return -1;
    });
    std::unique_ptr<AppEventFilter> closing;
    const std::string name(40, 'c');  // long enough to live on the heap
    closing = std::make_unique<AppEventFilter>([&closing, &seen, name](wxEvent& event) {
        if (event.GetId() != kProbeId) return -1;
        closing.reset();
        seen.push_back(name.substr(0, 7));
        return -1;
    });
    sendProbe();
    EXPECT_EQ(closing, nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"ccccccc", "earlier"}));
    sendProbe();
    testing_support::runLoopFor(20ms);
    sendProbe();
    EXPECT_EQ(seen, (std::vector<std::string>{"ccccccc", "earlier", "earlier", "earlier"}));
}

// The answer given by a filter that ended itself still decides the event.
TEST(AppEventFilter, AnswerOfAClosingFilterCounts) {
    int handled = 0;
    wxEvtHandler target;
    target.Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++handled; }, kProbeId);
    std::unique_ptr<AppEventFilter> closing;
    closing = std::make_unique<AppEventFilter>([&closing](wxEvent& event) {
        if (event.GetId() != kProbeId) return -1;
        closing.reset();
        return 0;  // ignore
    });
    wxCommandEvent first(wxEVT_BUTTON, kProbeId);
    EXPECT_FALSE(target.ProcessEvent(first));
    wxCommandEvent second(wxEVT_BUTTON, kProbeId);
    EXPECT_TRUE(target.ProcessEvent(second));
    EXPECT_EQ(handled, 1);
    testing_support::runLoopFor(20ms);
}

}  // namespace
}  // namespace vorn::gui::wx
