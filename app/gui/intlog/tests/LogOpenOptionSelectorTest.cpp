// The download's "Open log in" choice on a real combo: the entries offered
// for the installed programs, the remembered choice, and the user's pick by
// keyboard announced with its option.
#include "app/gui/intlog/LogOpenOptionSelector.h"

#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using qvcore::InstalledLogPrograms;
using qvcore::LogDownloadOpenOption;
using qvcore::LogOpenOptionSelector;
using vorn::String;

namespace {

std::string entries(const LogOpenOptionSelector& s) {
    std::string out;
    for (int i = 0; i < s.GetCount(); ++i) {
        if (!out.empty()) out += "|";
        out += std::string(s.itemText(i).utf8_str()) + "=" +
               std::to_string(int(vorn::gui::wx::fromClientWord<LogDownloadOpenOption>(s.GetClientData(i))));
    }
    return out;
}

}  // namespace

TEST(LogOpenOptionSelector, OffersTheInstalledProgramsAndSelectsTheRememberedOne) {
    vorn::testing_support::TestFrame frame("open option", wxSize(300, 80));
    // The remembered choice is the entry's text, not its option, so the selector has to find it
    // again by name.
    struct Case {
        InstalledLogPrograms installed;
        const char* remembered;
        const char* entries;
        LogDownloadOpenOption selected;
    };
    const Case cases[] = {
        {{}, "", "<none>=0|Log Playback=5", LogDownloadOpenOption::None},
        {{true, true, true}, "YEV", "<none>=0|MARV99=1|YEV=3|YEV Pro=4|Log Playback=5", LogDownloadOpenOption::Yev},
        {{false, false, true}, "Log Playback", "<none>=0|YEV Pro=4|Log Playback=5", LogDownloadOpenOption::LogPlayback},
        // A remembered program that has gone opens nothing.
        {{false, false, true}, "YEV", "<none>=0|YEV Pro=4|Log Playback=5", LogDownloadOpenOption::None},
    };
    for (const Case& c : cases) {
        auto* s = new LogOpenOptionSelector(frame.frame, c.installed, String(c.remembered));
        EXPECT_EQ(entries(*s), c.entries) << c.remembered;
        EXPECT_EQ(s->option(), c.selected) << c.remembered;
        EXPECT_TRUE(s->HasFlag(wxCB_READONLY));
        EXPECT_EQ(s->GetName(), wxString("LogDownloadDialog/openInSelect"));
        s->Destroy();
    }
}

TEST(LogOpenOptionSelector, AKeyboardPickIsAnnouncedWithItsOptionAndText) {
    vorn::testing_support::TestFrame frame("open option", wxSize(300, 80));
    auto* s = new LogOpenOptionSelector(frame.frame, InstalledLogPrograms{false, true, false}, String());
    s->SetSize(10, 10, 200, 28);
    std::vector<LogDownloadOpenOption> heard;
    s->valueChanged.connect([&](LogDownloadOpenOption o) { heard.push_back(o); });
    // Key presses as the toolkit delivers them to the focused combo.
    auto press = [s](int key) {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = key;
        down.SetEventObject(s);
        s->ProcessWindowEvent(down);
    };
    press(WXK_DOWN);
    // The announcement is waited for in the event loop, as it need not come within the key event
    // itself. The assert also guards heard.back(), which must not be called on an empty vector.
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard.back(), LogDownloadOpenOption::Yev);
    EXPECT_EQ(s->selectedText(), String("YEV")) << "the text the choice is remembered by";
    // A letter jumps to the entry starting with it; here L passes from YEV to Log Playback.
    press('L');
    // Waiting for exactly two entries means that a pick announced twice would fail here.
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard.back(), LogDownloadOpenOption::LogPlayback);
    EXPECT_EQ(s->option(), LogDownloadOpenOption::LogPlayback);
}
