// The media view on a real window: made by the registry with its player,
// kept in layouts only when it has a file, a missing file from a layout
// reported once and saved again, and only regular files handed to the
// player (no playback).
#include "app/views/instruments/MediaView.h"

#include "app/core/base/AutomationBoxes.h"
#include "app/core/base/ClassRegistries.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Logger.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/mediactrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing_support::TestFrame;

// Collects log lines in a vector that it only refers to, so the vector must outlive the logger
// holding this policy.
class Lines : public logging::LoggerPolicy {
public:
    explicit Lines(std::vector<std::string>& lines) : m_lines(lines) {}
    void write(const std::string& line) override { m_lines.push_back(line); }
    void flush() override {}

private:
    std::vector<std::string>& m_lines;
};

// Installs a capturing logger for the lifetime of the object. The destructor body uninstalls it
// before the lines member is destroyed, so the policy's reference does not dangle while installed.
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() { logging::Logger::install(std::make_unique<logging::Logger>(std::make_unique<Lines>(lines))); }
    ~LogCapture() { logging::Logger::install(nullptr); }
    // Counts matching lines, not occurrences: a line that holds the text twice counts once.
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
        // The inner block destroys the root element before the text is taken from the writer.
        ArchiveElement root(writer, L"view");
        view.serialize(writer);
    }
    String text;
    writer.toString(text, false);
    return text;
}

// Uses the same root name as xmlOf, so text from one can be read by the other.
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
    // The checks below dereference the view, so a failed cast has to end the test here.
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetName(), "MediaView");
    const int scale = gui::wx::dpiScalePercent(view);
    // The expected size follows the display scale: 400 at 100 percent, 600 at 150 percent.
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
    // The name contains a space, so the path is also checked for surviving the trip through the
    // XML and the message.
    const String missing(folder.file("bench run.mpg").c_str());
    TestFrame frame("media view layout", wxSize(500, 500));
    // The frame is the parent and deletes the view with its other children; the test must not
    // delete it.
    auto* view = new MediaView(frame.frame);
    // Installed after the view is made, so that only messages from then on are counted.
    LogCapture log;
    String shownText;
    {
        using Driver = testing_support::ModalDriver<gui::wx::CustomDialog>;
        // Reads the message while the box is still open. The text is kept outside the block
        // because it is compared after the box has gone.
        std::vector<Driver::Step> steps{[&](gui::wx::CustomDialog* box) {
            if (box->bodyLabel()) shownText = String(box->bodyLabel()->GetLabel());
        }};
        for (auto& s : Driver::clickId(wxID_OK)) steps.push_back(s);
        // The driver has to exist before the layout is read, since the modal box opens inside that
        // call and would otherwise wait for a click.
        Driver driver(steps);
        readInto(*view, String("<view><media src=\"") + missing + String("\"/></view>"));
    }
    const String expected = String("Failed to load media \"") + missing + String("\"");
    EXPECT_EQ(log.count("AppMessageBox: Error: " + expected.ToStdString()), 1) << "one message for one load";
    EXPECT_NE(shownText.Find("Failed to load media"), wxNOT_FOUND) << shownText.ToStdString();
    // The path stays although the load failed, so saving the layout again does not lose the user's
    // file reference.
    EXPECT_EQ(view->source(), missing);
    const String saved = xmlOf(*view);
    EXPECT_NE(saved.Find(String("src=\"") + missing + String("\"")), wxNOT_FOUND) << saved.ToStdString();
}

TEST(MediaView, OnlyARegularFileReachesThePlayerAndAFailedLoadKeepsTheSource) {
    testing_support::TempFolder folder;
    const String kept(folder.file("kept.mpg").c_str());
    TestFrame frame("media view loads", wxSize(500, 500));
    auto* view = new MediaView(frame.frame);
    // Inside an automation call failures become the call's error text, not boxes.
    AutomationCallScope call;
    // Reading a layout stores the path even when the file cannot be loaded, which gives the view a
    // known source. The loadMedia calls below must leave that source alone when they fail.
    readInto(*view, String("<view><media src=\"") + kept + String("\"/></view>"));
    ASSERT_EQ(view->source(), kept);

    // A folder, a URL, a device and an absent file: the first and third exist on disk, so a plain
    // existence test would let them through.
    const String notFiles[] = {String(folder.path().c_str()), String("http://localhost:9/run.mpg"),
                               String("/dev/zero"), String(folder.file("absent.avi").c_str())};
    for (const String& path : notFiles) {
        // Cleared for each path, so that a message left by the previous one cannot satisfy the
        // comparison.
        lastAutomationError() = String();
        EXPECT_FALSE(view->loadMedia(path)) << path.ToStdString();
        EXPECT_EQ(lastAutomationError(), String("Failed to load media \"") + path + String("\""));
        EXPECT_EQ(view->source(), kept) << path.ToStdString();
    }

    // A cancelled file choice changes nothing; an empty path empties.
    std::function<String()> before = MediaView::fileChooser();
    int asked = 0;
    // The chooser is replaced through a reference and captures a local variable, so it has to be
    // put back before the test ends. The empty string it returns stands for a cancelled choice.
    MediaView::fileChooser() = [&asked] {
        ++asked;
        return String();
    };
    lastAutomationError() = String();
    view->openMedia();
    MediaView::fileChooser() = before;
    // Shows that the chooser really ran, so the unchanged source comes from the cancelled choice
    // and not from a call that did nothing.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(view->source(), kept);
    EXPECT_TRUE(lastAutomationError().empty());
    // An empty path given directly succeeds and clears the source, unlike the empty answer of the
    // chooser above.
    EXPECT_TRUE(view->loadMedia(String()));
    EXPECT_TRUE(view->source().empty());
    EXPECT_EQ(xmlOf(*view).Find("media"), wxNOT_FOUND);
    // Nothing loaded: the controls do nothing.
    view->play();
    view->pause();
    view->stop();
}

}  // namespace
}  // namespace vorn
