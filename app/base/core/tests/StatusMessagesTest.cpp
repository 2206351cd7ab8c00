// The status message model: which comms errors become messages, their levels
// and row colours, what the model announces, and the text it saves and
// copies; the process-wide comms capture.

#include "app/base/core/StatusMessages.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/TemporaryFiles.h"
#include "framework/core/ColourGroups.h"
#include "framework/core/Logger.h"
#include "framework/core/Model.h"
#include "framework/core/SmartColour.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/services/capture/CaptureFile.h"
#include "framework/services/capture/CaptureLogger.h"
#include "framework/testsupport/ModelTexts.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <filesystem>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using vorn::String;
using vorn::testing_support::ScopedEnvironment;
using vorn::testing_support::TempFolder;
namespace fs = std::filesystem;

// The texts the grids show, in row order.
std::vector<std::string> rows(StatusMessageModel& messages) { return vorn::testing_support::columnTexts(messages.model()); }

// Cuts each line down to what follows the "> ~ " of its header. The level stays in, as in "<Info>
// :note", so the tests compare level and text together. The vector must outlive the logger.
class LinePolicy : public vorn::logging::LoggerPolicy {
public:
    explicit LinePolicy(std::vector<std::string>& lines) : m_lines(lines) {}
    void write(const std::string& line) override { m_lines.push_back(line.substr(line.find("> ~ ") + 4)); }
    void flush() override {}

private:
    std::vector<std::string>& m_lines;
};


TEST(StatusMessageModel, RepeatedCommsErrorsAreReportedOnceUntilSomethingElseArrives) {
    // A step posts a code, or adds a message when text is given.
    struct Step {
        // Used when text is null. A step with text goes through addMessage at level 1 and its code
        // is ignored.
        int code;
        const char* text;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::pair<std::string, int>> expected;
    };
    const std::string failed = "Error: Operation failed";
    const std::string timedOut = "Error: Timeout: Operation failed";
    // The 0x2000 bit adds the timeout to a code: 0x2011 is 0x2000 + 17 and reads "Timeout:
    // Operation failed" at level 2 instead of 3, and 0x2037 is 0x2000 + 55. Code 55 alone adds no
    // row but still replaces the remembered code, so 17, 55, 17 lists the failure twice.
    const Case cases[] = {
        {"a repeat adds nothing", {{17, nullptr}, {17, nullptr}}, {{failed, 3}}},
        {"a message in between lets it through again",
         {{17, nullptr}, {0, "connecting"}, {17, nullptr}},
         {{failed, 3}, {"connecting", 1}, {failed, 3}}},
        {"another code in between", {{17, nullptr}, {21, nullptr}, {17, nullptr}},
         {{failed, 3}, {"Error: Disconnected", 3}, {failed, 3}}},
        {"a closed connection adds nothing", {{55, nullptr}, {55, nullptr}}, {}},
        {"but it still is the last code", {{17, nullptr}, {55, nullptr}, {17, nullptr}}, {{failed, 3}, {failed, 3}}},
        {"a timeout is a warning, and a closed connection with it is reported",
         {{0x2011, nullptr}, {0x2037, nullptr}, {0x2037, nullptr}},
         {{timedOut, 2}, {"Error: Timeout: Closed connection", 2}}},
        {"success is the code a new model starts from", {{0, nullptr}, {17, nullptr}}, {{failed, 3}}},
    };
    for (const Case& c : cases) {
        // The remembered code belongs to the model, so each case needs a new one; otherwise the
        // last code of one case could suppress the first of the next.
        std::unique_ptr<StatusMessageModel> messages = createStatusMessageModel();
        std::vector<std::pair<std::string, int>> got;
        for (const Step& step : c.steps) {
            const StatusMessage* before = messages->lastMessage();
            if (step.text)
                messages->addMessage(String(step.text), 1);
            else
                messages->postCommsError(step.code);
            const StatusMessage* after = messages->lastMessage();
            // A step that added nothing leaves the last message where it was, so a changed pointer
            // stands for a new row. The old pointer is compared but not read after the step.
            if (after && after != before) got.emplace_back(after->text.utf8_string(), after->level);
        }
        EXPECT_EQ(got, c.expected) << c.name;
        // What the grids see is the same list, in order.
        std::vector<std::string> texts;
        for (const auto& [text, level] : c.expected) texts.push_back(text);
        EXPECT_EQ(rows(*messages), texts) << c.name;
    }
}

TEST(StatusMessageModel, CommsErrorsAreLoggedAtTheirLevelAndMessagesAreNot) {
    std::vector<std::string> lines;
    vorn::logging::Logger::install(std::make_unique<vorn::logging::Logger>(std::make_unique<LinePolicy>(lines)));
    std::unique_ptr<StatusMessageModel> messages = createStatusMessageModel();
    // Five calls give two lines: the repeated timeout and the closed connection (55) are dropped,
    // and addMessage does not log even at level 3.
    messages->postCommsError(0x2011);
    messages->postCommsError(0x2011);
    messages->postCommsError(17);
    messages->postCommsError(55);
    messages->addMessage(String("from the mediator"), 3);
    // Taken out before the comparison and before the local vector goes, as the policy holds a
    // reference to it.
    vorn::logging::Logger::install(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"<Warning> :Error: Timeout: Operation failed",
                                               "<Error> :Error: Operation failed"}));
}

TEST(StatusMessageModel, PostedMessagesAreLoggedAtTheirLevelExceptStatusOnes) {
    std::vector<std::string> lines;
    vorn::logging::Logger::install(std::make_unique<vorn::logging::Logger>(std::make_unique<LinePolicy>(lines)));
    std::unique_ptr<StatusMessageModel> messages = createStatusMessageModel();
    // Level 0 is logged as Info, 2 as Warning and 3 as Error. Level 1 is the status level, which
    // is listed but not logged, and the same holds for 7, which matches none of the others.
    messages->post(String("note"), 0);
    messages->post(String("plain"), 1);
    messages->post(String("careful"), 2);
    messages->post(String("broken"), 3);
    messages->post(String("odd"), 7);
    vorn::logging::Logger::install(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"<Info> :note", "<Warning> :careful", "<Error> :broken"}));
    // Every one is listed, the unlogged ones too.
    EXPECT_EQ(rows(*messages), (std::vector<std::string>{"note", "plain", "careful", "broken", "odd"}));
}

TEST(StatusMessageModel, AnnouncesEachNewLastRowAndTheRemovalOfAll) {
    std::vector<std::pair<int, int>> inserted;
    std::vector<std::pair<int, int>> removed;
    int changes = 0;
    std::unique_ptr<StatusMessageModel> messages = createStatusMessageModel();
    vorn::Model& model = messages->model();
    // Connected before the first message, so the row numbers collected start at 0. Both signals
    // give the first and the last row, the last one included.
    model.rowsInserted->connect([&](const vorn::ModelIndex&, int a, int b) { inserted.emplace_back(a, b); });
    model.rowsRemoved->connect([&](const vorn::ModelIndex&, int a, int b) { removed.emplace_back(a, b); });
    model.dataChanged->connect([&](const vorn::ModelSelection&, const vorn::Model*) { ++changes; });

    EXPECT_EQ(messages->lastMessage(), nullptr);
    messages->addMessage(String("one"), 0);
    messages->postCommsError(17);
    messages->addMessage(String("three"), 2);
    // Each message is announced as a range of one row, the new last one, whether it came from
    // addMessage or postCommsError. One data change comes with each insertion, which makes three.
    EXPECT_EQ(inserted, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_EQ(changes, 3);
    ASSERT_NE(messages->lastMessage(), nullptr);
    EXPECT_EQ(messages->lastMessage()->text, "three");
    EXPECT_EQ(messages->lastMessage()->level, 2);

    messages->clear();
    // Clearing three rows is announced once, as the range 0 to 2, and not row by row.
    EXPECT_EQ(removed, (std::vector<std::pair<int, int>>{{0, 2}}));
    EXPECT_EQ(model.rowCount(vorn::rootIndex()), 0);
    EXPECT_EQ(messages->lastMessage(), nullptr);
}

// The theme's window background for as long as it lives.
class WindowBackground {
public:
    // The override is process-wide, so one of these has to be gone before the next theme is set.
    // In the test below the end of each loop round sees to that.
    explicit WindowBackground(const vorn::ColourRgba& colour) { vorn::setSystemColourOverride(5, colour); }
    ~WindowBackground() { vorn::setSystemColourOverride(5, vorn::ColourRgba{0, 0, 0, 0}); }
};

TEST(StatusMessageModel, ErrorRowsAreRedTintedWarningsOrangeWithTextThatReads) {
    struct Colours {
        bool has;
        vorn::ColourRgba background;
        vorn::ColourRgba text;
    };
    const vorn::ColourRgba black{0, 0, 0, 255};
    const vorn::ColourRgba white{255, 255, 255, 255};
    struct Case {
        const char* theme;
        vorn::ColourRgba window;
        Colours error, warning;
    };
    // The backgrounds are the window colour averaged per channel with red (255, 0, 0) or orange
    // (255, 127, 0), rounded down. On the dark window of 32 the warning gives (32 + 255) / 2 =
    // 143, (32 + 127) / 2 = 79 and 32 / 2 = 16. The text is black on the light tints and white on
    // the dark ones.
    const Case cases[] = {
        {"light", {255, 255, 255, 255}, {true, {255, 127, 127, 255}, black}, {true, {255, 191, 127, 255}, black}},
        {"dark", {32, 32, 32, 255}, {true, {143, 16, 16, 255}, white}, {true, {143, 79, 16, 255}, white}},
    };
    // Returns whether the model has a colour of its own for that role. The word starts at zero, so
    // the unpacked value means something only when the result is true.
    auto colourOf = [](vorn::Model& model, int row, int role, vorn::ColourRgba& out) {
        uint32_t word = 0;
        const bool has = model.colour(model.index(row, 0, vorn::rootIndex()), role, word);
        out = vorn::unpackRgba(word);
        return has;
    };
    auto expectRow = [&](vorn::Model& model, int row, const Colours& expected, const std::string& what) {
        vorn::ColourRgba background{}, text{};
        EXPECT_EQ(colourOf(model, row, vorn::BackgroundColourRole, background), expected.has) << what;
        EXPECT_EQ(colourOf(model, row, vorn::TextColourRole, text), expected.has) << what;
        // A row without colours must have neither background nor text colour; there is then
        // nothing further to compare.
        if (!expected.has) return;
        EXPECT_EQ(background, expected.background) << what;
        EXPECT_EQ(text, expected.text) << what;
    };

    std::unique_ptr<StatusMessageModel> lightModel;
    for (const Case& c : cases) {
        // Must stand before the model is created, since a model takes its colours from the window
        // background of that moment.
        WindowBackground window(c.window);
        std::unique_ptr<StatusMessageModel> messages = createStatusMessageModel();
        messages->postCommsError(17);
        messages->postCommsError(0x2011);
        messages->addMessage(String("status"), 1);
        messages->addMessage(String("info"), 0);
        vorn::Model& model = messages->model();
        expectRow(model, 0, c.error, std::string(c.theme) + " error");
        expectRow(model, 1, c.warning, std::string(c.theme) + " warning");
        expectRow(model, 2, {false, {}, {}}, std::string(c.theme) + " status");
        expectRow(model, 3, {false, {}, {}}, std::string(c.theme) + " info");
        // Keeps the model of the first round, the light theme, beyond its loop round. Moving the
        // pointer leaves the model itself in place.
        if (!lightModel) lightModel = std::move(messages);
    }
    // A model keeps the colours of the theme it was made under.
    expectRow(lightModel->model(), 0, cases[0].error, "kept");
}

String clipboardText() {
    // Holds the clipboard open until the function returns. If it cannot be opened or has no text,
    // the result is "<nothing>", which differs from a clipboard holding an empty text.
    wxClipboardLocker locker;
    wxTextDataObject data;
    if (!locker || !wxTheClipboard->GetData(data)) return String("<nothing>");
    return String(data.GetText());
}

TEST(StatusMessageModel, CopyPutsEveryTextEndedByCrLfOnTheClipboard) {
    std::unique_ptr<StatusMessageModel> messages = createStatusMessageModel();
    messages->addMessage(String("Verbindung hergestellt: \u00fcber CAN"), 0);
    messages->postCommsError(17);
    messages->addMessage(String(), 0);
    messages->copyToClipboard();
    // The empty third message still gets its line end, which is why the text closes with two: one
    // ends the error, the other is the whole third line.
    EXPECT_EQ(clipboardText(), String("Verbindung hergestellt: \u00fcber CAN\r\nError: Operation failed\r\n\r\n"));

    // An empty list replaces what was there with nothing.
    std::unique_ptr<StatusMessageModel> empty = createStatusMessageModel();
    empty->copyToClipboard();
    EXPECT_EQ(clipboardText(), String());
}

class StatusMessageSave : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return m_folder.file(name); }
    std::string get(const std::string& name) const { return m_folder.get(name); }

    TempFolder m_folder;
};

TEST_F(StatusMessageSave, WritesEachTextAsUtf8EndedByCrLfAndNothingElse) {
    std::unique_ptr<StatusMessageModel> messages = createStatusMessageModel();
    messages->addMessage(String(L"Drehzahl \u00fcber Grenze \u2192 3\u00b0C"), 2);
    messages->postCommsError(0x2011);
    messages->addMessage(String("done"), 0);
    messages->saveToFile(String::FromUTF8(path("messages.txt")));
    // The whole content is compared, so a byte order mark would fail the test. The literals are
    // split after \xbc and \xb0 because a hex escape takes in every hex digit that follows, and
    // the 'b' of "ber" and the 'C' are such digits.
    EXPECT_EQ(get("messages.txt"), "Drehzahl \xc3\xbc" "ber Grenze \xe2\x86\x92 3\xc2\xb0" "C\r\n"
                                   "Error: Timeout: Operation failed\r\n"
                                   "done\r\n");

    // An empty model makes an empty file, also over an existing one.
    m_folder.put("empty.txt", "old content");
    // The old content must be gone, so saving truncates the file even when there is nothing to
    // write.
    createStatusMessageModel()->saveToFile(String::FromUTF8(path("empty.txt")));
    EXPECT_TRUE(fs::exists(path("empty.txt")));
    EXPECT_EQ(get("empty.txt"), "");
}

TEST_F(StatusMessageSave, AFailedSaveShowsTheErrorAndKeepsTheMessages) {
    std::unique_ptr<StatusMessageModel> messages = createStatusMessageModel();
    messages->addMessage(String("kept"), 0);
    messages->postCommsError(17);
    {
        // Within this scope a box is not shown and its text is kept for the test to read. Each
        // failing save gets a scope of its own, so the text checked comes from that save.
        vorn::AutomationCallScope boxes;
        messages->saveToFile(String::FromUTF8(path("missing/messages.txt")));
        EXPECT_EQ(boxes.text().rfind("Failed to open file '", 0), 0u) << boxes.text();
        EXPECT_NE(boxes.text().find("missing/messages.txt"), std::string::npos) << boxes.text();
    }
    // Saving does not create the missing folder.
    EXPECT_FALSE(fs::exists(path("missing")));
    // The device takes an open but answers writes with "no space left", which reaches the failure
    // after the file was opened. Systems without it skip this part.
    if (fs::exists("/dev/full")) {
        // Opened, but every write fails.
        vorn::AutomationCallScope boxes;
        messages->saveToFile(String("/dev/full"));
        EXPECT_FALSE(boxes.text().empty());
    }
    // Neither failed save may add a message or drop one. The size is asserted first because the
    // next line reads through lastMessage().
    ASSERT_EQ(rows(*messages).size(), 2u);
    EXPECT_EQ(messages->lastMessage()->text, "Error: Operation failed");
    // The model still saves once the place is there.
    fs::create_directory(path("missing"));
    messages->saveToFile(String::FromUTF8(path("missing/messages.txt")));
    EXPECT_EQ(get("missing/messages.txt"), "kept\r\nError: Operation failed\r\n");
}

TEST(CommsCapture, ThreadsCallingAtOnceShareOnePairInTheTemporaryFolder) {
    TempFolder tmp;
    ScopedEnvironment env;
    // Has to be set before the first commsCapture() call of the process, as the pair is created
    // once and keeps the folder it was created in.
    env.set("TMPDIR", tmp.str());

    constexpr int kThreads = 8;
    // Lets no thread pass until all eight have arrived, so that their first calls meet as closely
    // as possible.
    std::latch start(kThreads);
    std::vector<CommsCapture*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // The vector has its full size beforehand and each thread writes its own element, so
            // the threads need no lock; the main thread reads after the joins.
            seen[static_cast<std::size_t>(i)] = &commsCapture();
        });
    }
    for (std::thread& t : threads) t.join();
    for (CommsCapture* capture : seen) EXPECT_EQ(capture, seen.front());
    CommsCapture& capture = commsCapture();
    EXPECT_EQ(&capture, seen.front());
    // The checks after these two look through the pointers, so a missing file or logger must end
    // the test here.
    ASSERT_TRUE(capture.file);
    ASSERT_TRUE(capture.logger);
    EXPECT_TRUE(capture.logger->isActive());
    EXPECT_EQ(capture.file->recordCount(), 0u);

    // One capture file, in this process's folder.
    const fs::path folder = fs::path(tmp.str()) / tempFolderName().utf8_string();
    int files = 0;
    // Comparing addresses would not reveal a second capture that was created and then thrown away.
    // Its file would still lie in this folder and raise the count above one.
    for (const auto& entry : fs::directory_iterator(folder)) {
        ++files;
        EXPECT_EQ(entry.path().filename().string().rfind("vcap", 0), 0u) << entry.path();
    }
    EXPECT_EQ(files, 1);
}

}  // namespace
