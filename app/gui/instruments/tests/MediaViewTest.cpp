// The media view on a real window: made by the registry with its player,
// kept in layouts only when it has a file, a missing file from a layout
// reported once and saved again, only regular files handed to the player,
// and a file played and stopped from the view's menu.
#include "app/gui/instruments/MediaView.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/ClassRegistries.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/FsPath.h"
#include "framework/core/Logger.h"
#include "framework/core/XmlEntities.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/mediactrl.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing_support::TestFrame;

class Lines : public logging::LoggerPolicy {
public:
    explicit Lines(std::vector<std::string>& lines) : m_lines(lines) {}
    void write(const std::string& line) override { m_lines.push_back(line); }
    void flush() override {}

private:
    std::vector<std::string>& m_lines;
};

struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() { logging::Logger::install(std::make_unique<logging::Logger>(std::make_unique<Lines>(lines))); }
    ~LogCapture() { logging::Logger::install(nullptr); }
    int count(const std::string& text) const {
        int n = 0;
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }
};

String xmlOf(AppView& view) {
    ArchiveXml writer(Archive::Save);
    {
        ArchiveElement root(writer, L"view");
        view.serialize(writer);
    }
    String text;
    writer.toString(text, false);
    return text;
}

void readInto(AppView& view, const String& text) {
    ArchiveXml reader(Archive::Load);
    reader.fromString(text);
    ArchiveElement root(reader, L"view");
    view.serialize(reader);
}

TEST(MediaView, TheRegistryMakesItAndANewViewKeepsNoMediaElement) {
    TestFrame frame("media view", wxSize(500, 500));
    wxWindow* made = ViewRegistry::instance().create(String("MediaView"), static_cast<wxWindow*>(frame.frame));
    auto* view = dynamic_cast<MediaView*>(made);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetName(), "MediaView");
    const int scale = gui::wx::dpiScalePercent(view);
    EXPECT_EQ(view->bestSize(), wxSize(400 * scale / 100, 400 * scale / 100));
    // The install script installs GStreamer's base plug-ins: the view has
    // its player.
    ASSERT_NE(view->mediaControl(), nullptr) << "no playbin: gstreamer1.0-plugins-base is missing";
    EXPECT_EQ(view->mediaControl()->GetName(), "mediaCtrl");
    EXPECT_TRUE(view->source().empty());
    EXPECT_EQ(xmlOf(*view).Find("media"), wxNOT_FOUND) << xmlOf(*view).ToStdString();
}

TEST(MediaView, AMissingFileFromTheLayoutIsReportedOnceAndSavedAgain) {
    testing_support::ColourThemeMode dark(gui::wx::App::DarkColourTheme);
    testing_support::TempFolder folder;
    const String missing = vorn::fromNativePath(folder.file("bench run.mpg"));
    TestFrame frame("media view layout", wxSize(500, 500));
    auto* view = new MediaView(frame.frame);
    LogCapture log;
    String shownText;
    {
        using Driver = testing_support::ModalDriver<gui::wx::CustomDialog>;
        std::vector<Driver::Step> steps{[&](gui::wx::CustomDialog* box) {
            if (box->bodyLabel()) shownText = String(box->bodyLabel()->GetLabel());
        }};
        for (auto& s : Driver::clickId(wxID_OK)) steps.push_back(s);
        Driver driver(steps);
        readInto(*view, String("<view><media src=\"") + missing + String("\"/></view>"));
    }
    const String expected = String("Failed to load media \"") + missing + String("\"");
    // The log's lines are in the ANSI code page, the path in them too.
    EXPECT_EQ(log.count("AppMessageBox: Error: " + expected.toAnsi()), 1) << "one message for one load";
    EXPECT_NE(shownText.Find("Failed to load media"), wxNOT_FOUND) << shownText.ToStdString();
    EXPECT_EQ(view->source(), missing);
    const String saved = xmlOf(*view);
    // The writer keeps characters beyond ASCII as references.
    EXPECT_NE(decodeEntities(saved).Find(String("src=\"") + missing + String("\"")), wxNOT_FOUND) << saved.utf8_string();
}

TEST(MediaView, OnlyARegularFileReachesThePlayerAndAFailedLoadKeepsTheSource) {
    testing_support::TempFolder folder;
    const String kept = vorn::fromNativePath(folder.file("kept.mpg"));
    TestFrame frame("media view loads", wxSize(500, 500));
    auto* view = new MediaView(frame.frame);
    // Inside an automation call failures become the call's error text, not boxes.
    AutomationCallScope call;
    readInto(*view, String("<view><media src=\"") + kept + String("\"/></view>"));
    ASSERT_EQ(view->source(), kept);

    const String notFiles[] = {vorn::fromFsPath(folder.path()), String("http://localhost:9/run.mpg"),
                               String("/dev/zero"), vorn::fromNativePath(folder.file("absent.avi"))};
    for (const String& path : notFiles) {
        lastAutomationError() = String();
        EXPECT_FALSE(view->loadMedia(path)) << path.ToStdString();
        EXPECT_EQ(lastAutomationError(), String("Failed to load media \"") + path + String("\""));
        EXPECT_EQ(view->source(), kept) << path.ToStdString();
    }

    // A cancelled file choice changes nothing; an empty path empties.
    std::function<String()> before = MediaView::fileChooser();
    int asked = 0;
    MediaView::fileChooser() = [&asked] {
        ++asked;
        return String();
    };
    lastAutomationError() = String();
    view->openMedia();
    MediaView::fileChooser() = before;
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(view->source(), kept);
    EXPECT_TRUE(lastAutomationError().empty());
    EXPECT_TRUE(view->loadMedia(String()));
    EXPECT_TRUE(view->source().empty());
    EXPECT_EQ(xmlOf(*view).Find("media"), wxNOT_FOUND);
    // Nothing loaded: the controls do nothing.
    view->play();
    view->pause();
    view->stop();
}

// Right-clicks the player through the X server and, once the view's menu is
// open, walks down it with the arrow key until the entry labelled label is
// highlighted and presses Return, as a user picks it. Whether it was picked.
bool pickFromMenu(MediaView* view, const char* label) {
    int wanted = wxID_NONE;
    bool open = false;
    int highlighted = wxID_NONE;
    bool moved = false;
    auto opened = [&](wxMenuEvent& event) {
        if (!open && event.GetMenu()) {
            open = true;
            wanted = event.GetMenu()->FindItem(wxString(label));
        }
        event.Skip();
    };
    auto highlight = [&](wxMenuEvent& event) {
        highlighted = event.GetMenuId();
        moved = true;
        event.Skip();
    };
    view->Bind(wxEVT_MENU_OPEN, opened);
    view->Bind(wxEVT_MENU_HIGHLIGHT, highlight);
    bool picked = false;
    int downs = 0;
    wxTimer driver;
    driver.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!open || picked || wanted == wxNOT_FOUND) return;
        wxUIActionSimulator keys;
        if (highlighted == wanted) {
            picked = true;
            keys.Char(WXK_RETURN);
        } else if ((moved || downs == 0) && downs < 40) {
            // One step at a time: the next once the last one has shown.
            moved = false;
            ++downs;
            keys.Char(WXK_DOWN);
        }
    });
    driver.Start(40);
    wxUIActionSimulator mouse;
    const wxRect r = view->mediaControl()->GetScreenRect();
    const wxPoint middle = r.GetPosition() + wxPoint(r.width / 2, r.height / 2);
    mouse.MouseMove(middle);
    if (!testing_support::runLoopUntil([&] { return wxGetMousePosition() == middle; })) return false;
    mouse.MouseClick(wxMOUSE_BTN_RIGHT);
    const bool closed = testing_support::runLoopUntil([&] { return picked || wanted == wxNOT_FOUND; },
                                                      std::chrono::seconds(10));
    driver.Stop();
    view->Unbind(wxEVT_MENU_OPEN, opened);
    view->Unbind(wxEVT_MENU_HIGHLIGHT, highlight);
    return closed && picked;
}

TEST(MediaView, PlayFromTheMenuPlaysTheFileAndStopStopsIt) {
    // Three seconds of a tone, Ogg Vorbis, which the base plug-ins decode.
    // No sound device here: the player plays into an output that keeps time
    // all the same.
    const String tone(VORN_INSTRUMENTS_MEDIA_FIXTURE);
    TestFrame frame("media view plays", wxSize(500, 500));
    auto* view = new MediaView(frame.frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view, 1, wxEXPAND);
    frame.frame->SetSizer(sizer);
    frame.frame->Layout();
    frame.frame->Raise();
    wxMediaCtrl* media = view->mediaControl();
    ASSERT_NE(media, nullptr);
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return media->IsShownOnScreen(); }));
    AutomationCallScope call;  // a failure becomes this text, not a box
    ASSERT_TRUE(view->loadMedia(tone)) << lastAutomationError().ToStdString();
    EXPECT_EQ(view->source(), tone);
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return media->Length() > 0; }, std::chrono::seconds(10)))
        << "the file was not loaded";
    EXPECT_NEAR(static_cast<double>(media->Length()), 3000.0, 100.0);
    EXPECT_NE(media->GetState(), wxMEDIASTATE_PLAYING);

    ASSERT_TRUE(pickFromMenu(view, "Play"));
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return media->GetState() == wxMEDIASTATE_PLAYING; },
                                              std::chrono::seconds(10)));
    // Its position moves on, as time goes, while it plays.
    wxFileOffset first = -1;
    ASSERT_TRUE(testing_support::runLoopUntil([&] {
        first = media->Tell();
        return first > 0;
    }, std::chrono::seconds(10)));
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return media->Tell() >= first + 200; }, std::chrono::seconds(10)))
        << "stuck at " << first << " ms";
    EXPECT_LT(media->Tell(), media->Length());
    ASSERT_EQ(media->GetState(), wxMEDIASTATE_PLAYING) << "still playing when stopped";

    ASSERT_TRUE(pickFromMenu(view, "Stop"));
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return media->GetState() == wxMEDIASTATE_STOPPED; },
                                              std::chrono::seconds(10)));
    EXPECT_TRUE(lastAutomationError().empty()) << lastAutomationError().ToStdString();
}

// Whether the picture holds the colour bars of the test video: yellow, cyan
// and magenta, which neither the view nor its background has.
bool showsColourBars(const testing_support::ScreenPixels& screen, const wxSize& size) {
    bool yellow = false, cyan = false, magenta = false;
    for (int y = 0; y < size.y; y += 2)
        for (int x = 0; x < size.x; x += 2) {
            const wxColour c = screen.at(x, y);
            if (!c.IsOk()) continue;
            const bool r = c.Red() > 150, g = c.Green() > 150, b = c.Blue() > 150;
            const bool rOff = c.Red() < 80, gOff = c.Green() < 80, bOff = c.Blue() < 80;
            yellow = yellow || (r && g && bOff);
            cyan = cyan || (rOff && g && b);
            magenta = magenta || (r && gOff && b);
        }
    return yellow && cyan && magenta;
}

TEST(MediaView, AVideoPlaysItsPicturesInTheView) {
    // Two seconds of colour bars, Theora in Ogg, made with the base
    // plug-ins: videotestsrc num-buffers=20 pattern=smpte !
    // video/x-raw,width=160,height=120,framerate=10/1 ! theoraenc ! oggmux.
    const String video(VORN_INSTRUMENTS_VIDEO_FIXTURE);
    TestFrame frame("media view video", wxSize(500, 500));
    auto* view = new MediaView(frame.frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view, 1, wxEXPAND);
    frame.frame->SetSizer(sizer);
    frame.frame->Layout();
    frame.frame->Raise();
    wxMediaCtrl* media = view->mediaControl();
    ASSERT_NE(media, nullptr);
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return media->IsShownOnScreen(); }));
    {
        testing_support::ScreenPixels before(media);
        ASSERT_TRUE(before.ok());
        EXPECT_FALSE(showsColourBars(before, media->GetSize())) << "no picture before the video plays";
    }
    AutomationCallScope call;
    ASSERT_TRUE(view->loadMedia(video)) << lastAutomationError().ToStdString();
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return media->Length() > 0; }, std::chrono::seconds(10)))
        << "the file was not loaded";
    EXPECT_NEAR(static_cast<double>(media->Length()), 2000.0, 150.0);

    ASSERT_TRUE(pickFromMenu(view, "Play"));
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return media->GetState() == wxMEDIASTATE_PLAYING; },
                                              std::chrono::seconds(10)));
    wxFileOffset first = -1;
    ASSERT_TRUE(testing_support::runLoopUntil([&] {
        first = media->Tell();
        return first > 0;
    }, std::chrono::seconds(10)));
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return media->Tell() >= first + 200; }, std::chrono::seconds(10)))
        << "stuck at " << first << " ms";
    // A picture of the video is painted in the view's player.
    const bool painted = testing_support::runLoopUntil([&] {
        testing_support::ScreenPixels screen(media);
        return screen.ok() && showsColourBars(screen, media->GetSize());
    }, std::chrono::seconds(10));
    testing_support::ScreenPixels shown(media);
    wxFileName::Mkdir(VORN_INSTRUMENTS_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    if (shown.ok()) shown.image().SaveFile(wxString(VORN_INSTRUMENTS_SCREENSHOT_FOLDER) + "/media-view-video.png",
                                          wxBITMAP_TYPE_PNG);
    EXPECT_TRUE(painted) << "no frame of the video was painted";
    EXPECT_TRUE(lastAutomationError().empty()) << lastAutomationError().ToStdString();
    ASSERT_TRUE(pickFromMenu(view, "Stop"));
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return media->GetState() == wxMEDIASTATE_STOPPED; },
                                              std::chrono::seconds(10)));
}

// Whether a box's label shows the text: a line break of the wrapping
// stands for a space of the text, or breaks a word too long for a line (a
// path) where the text has none.
bool showsWrapped(const wxString& label, const wxString& text) {
    size_t j = 0;
    for (size_t i = 0; i < label.length(); ++i) {
        if (label[i] == '\n') {
            if (j < text.length() && text[j] == ' ') ++j;
            continue;
        }
        if (j >= text.length() || label[i] != text[j]) return false;
        ++j;
    }
    return j == text.length();
}

// A file the player cannot play (text under a video's name), chosen with
// the view's Open Media: once the player gives up, a box says "Failed to
// load media" with its path and the view keeps the file it had. A file it
// plays, opened after it, says nothing.
TEST(MediaView, AFileThePlayerCannotPlayIsReportedAndTheSourceKept) {
    // The dark theme's boxes are the program's own, which the driver answers.
    testing_support::ColourThemeMode dark(gui::wx::App::DarkColourTheme);
    testing_support::TempFolder folder;
    const std::string text = folder.file("notes.ogv");
    std::ofstream(text) << "a page of notes, not a video\n";
    const String tone(VORN_INSTRUMENTS_MEDIA_FIXTURE);
    TestFrame frame("media view cannot play", wxSize(500, 500));
    auto* view = new MediaView(frame.frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view, 1, wxEXPAND);
    frame.frame->SetSizer(sizer);
    frame.frame->Layout();
    frame.frame->Raise();
    wxMediaCtrl* media = view->mediaControl();
    ASSERT_NE(media, nullptr);
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return media->IsShownOnScreen(); }));
    String chosen;
    auto& chooser = MediaView::fileChooser();
    const std::function<String()> before = chooser;
    chooser = [&] { return chosen; };
    struct Restore {
        std::function<String()>& chooser;
        std::function<String()> before;
        ~Restore() { chooser = before; }
    } restore{chooser, before};

    // The tone first: it loads and says nothing.
    chosen = tone;
    LogCapture log;
    ASSERT_TRUE(pickFromMenu(view, "Open Media"));
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return !view->loading(); }, std::chrono::seconds(10)));
    EXPECT_EQ(view->source(), tone);

    using Driver = testing_support::ModalDriver<gui::wx::CustomDialog>;
    std::vector<String> shown;
    std::vector<Driver::Step> steps{[&](gui::wx::CustomDialog* box) {
        shown.push_back(box->bodyLabel() ? String(box->bodyLabel()->GetLabel()) : String());
    }};
    for (auto& step : Driver::clickId(wxID_OK)) steps.push_back(step);
    {
        Driver driver(steps);
        chosen = vorn::fromNativePath(text);
        ASSERT_TRUE(pickFromMenu(view, "Open Media"));
        ASSERT_TRUE(testing_support::runLoopUntil([&] { return !shown.empty() && !view->loading(); },
                                                  std::chrono::seconds(30)))
            << "the player never gave up on the file: loading " << view->loading() << ", boxes " << shown.size()
            << ", source " << view->source().ToStdString() << ", state " << int(media->GetState()) << ", length "
            << media->Length();
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(showsWrapped(wxString(shown.front()), wxString(String("Failed to load media \"") + chosen + String("\""))))
        << shown.front();
    EXPECT_EQ(log.count("AppMessageBox: Error: Failed to load media"), 1);
    EXPECT_EQ(view->source(), tone) << "the view keeps the file it had";

    // The tone again: it plays, and nothing is said of the stop of the
    // file before it.
    chosen = tone;
    ASSERT_TRUE(pickFromMenu(view, "Open Media"));
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return !view->loading(); }, std::chrono::seconds(10)));
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return media->Length() > 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(view->source(), tone);
    EXPECT_EQ(log.count("AppMessageBox: Error: Failed to load media"), 1);
}

}  // namespace
}  // namespace vorn
