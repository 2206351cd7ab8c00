// The texts of step states, fail modes and step script result codes.

#include "app/base/sequencer/SeqItemTypes.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// Checks that step states, fail modes and script result codes give fixed texts. The state and
// script tables are indexed by the enum or code number, so they pin the numbering as well as the
// wording. Numbers just outside the tables probe the fallback, and fail mode names are also turned
// back into modes.
std::string utf8(const String& text) { return std::string(text.utf8_str().data()); }

TEST(SeqItemTypes, StatesShowTheirStatusText) {
    const char* const texts[] = {"Stopped", "Running", "Canceling", "Canceled", "Passed", "Failed", "Skipped"};
    for (int state = 0; state < 7; ++state)
        EXPECT_EQ(utf8(seqItemStateText(static_cast<SeqItemState>(state))), texts[state]);
    EXPECT_EQ(utf8(seqItemStateText(static_cast<SeqItemState>(7))), "");
    EXPECT_EQ(utf8(seqItemStateText(static_cast<SeqItemState>(-1))), "");
}

TEST(SeqItemTypes, FailModesGoByName) {
    const std::pair<SeqItemFailMode, const char*> names[] = {
        {SeqItemFailMode::FailSequence, "Fail Sequence"},
        {SeqItemFailMode::Continue, "Continue"},
        {SeqItemFailMode::Goto, "Goto"},
    };
    for (const auto& [mode, name] : names) {
        EXPECT_EQ(utf8(seqItemFailModeName(mode)), name);
        EXPECT_EQ(seqItemFailModeFromName(name), mode);
    }
    // The name lookup is case-sensitive. Unknown and empty names give FailSequence, so a caller
    // can't tell them from a real "Fail Sequence".
    EXPECT_EQ(seqItemFailModeFromName("goto"), SeqItemFailMode::FailSequence);
    EXPECT_EQ(seqItemFailModeFromName(""), SeqItemFailMode::FailSequence);
    EXPECT_EQ(utf8(seqItemFailModeName(static_cast<SeqItemFailMode>(3))), "");
}

TEST(SeqItemTypes, ScriptResultCodesHaveTexts) {
    const char* const texts[] = {"OK",
                                 "Script compilation failed.",
                                 "Script execution failed.",
                                 "Script does not have a 'run' function.",
                                 "Script run() call failed.",
                                 "Canceled."};
    for (int code = 0; code < 6; ++code) EXPECT_EQ(utf8(scriptErrorText(code)), texts[code]);
    // Outside 0 to 5 a script code gives this fallback text, where states and fail modes give an
    // empty one.
    EXPECT_EQ(utf8(scriptErrorText(6)), "Internal Error.");
    EXPECT_EQ(utf8(scriptErrorText(-1)), "Internal Error.");
}

}  // namespace
}  // namespace vorn
