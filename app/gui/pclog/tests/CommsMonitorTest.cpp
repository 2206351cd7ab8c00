// The comms monitor under Xvfb with the real toolkit: one view per process,
// the record list's rows, colours and more-data marker, following the tail,
// the refresh throttle, the layout archive, and saving and exporting a
// capture through the file dialog.
#include "app/base/core/ClassRegistries.h"
#include "app/base/core/StatusMessages.h"
#include "app/gui/pclog/CaptureExport.h"
#include "app/gui/pclog/CommsLogPanel.h"
#include "app/gui/pclog/CommsMonitorPanel.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Exception.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/grids/GridTextLayouts.h"
#include "framework/gui/grids/HeaderView.h"
#include "framework/gui/grids/ScrollBar.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/ProgressDialog.h"
#include "framework/services/capture/CaptureExport.h"
#include "framework/services/capture/CaptureFile.h"
#include "framework/services/capture/CaptureRecord.h"
#include "framework/services/capture/CaptureSink.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/rawbmp.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using testing_support::runLoopUntil;

// Binary mode keeps the line ends as written; a missing file gives an empty string.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds one record in memory, header first and then the payload as a single span, and writes it
// to the capture in one call. The time defaults to 1000 for tests that do not look at it.
void appendTo(vcap::File& file, uint8_t kind, uint16_t protocol, std::vector<uint8_t> data, uint64_t time = 1000) {
    std::vector<uint8_t> bytes;
    vcap::RecordHeader header;
    header.type = kind;
    header.format = protocol;
    header.time = time;
    const vcap::PayloadSpan span{data.data(), data.size()};
    vcap::appendRecord(bytes, header, &span, 1);
    file.write(bytes.data(), bytes.size());
}

// A capture file of count alternating VCP requests and replies, a text line
// when given, and one with a data text wider than its column.
std::string writeCapture(const testing_support::TempFolder& folder, const char* name, int count,
                         const std::string& textLine = {}) {
    vcap::File::Options options;
    options.path = String::FromUTF8(folder.file(std::string(name) + ".rec").c_str());
    // Recorded into a ".rec" file beside the target and then copied, so the tests open a finished
    // file that no recorder holds.
    vcap::File recording(options);
    for (int i = 0; i < count; ++i) {
        // Even records are requests, odd ones the replies that repeat the request's number. A
        // count of 2 gives C1 00 at time 1000 and C1 00 00 01 at 1001.
        if (i % 2 == 0)
            appendTo(recording, 1, 10, {0xC1, uint8_t(i)}, 1000 + uint64_t(i));
        else
            appendTo(recording, 2, 10, {0xC1, uint8_t(i - 1), 0x00, uint8_t(i)}, 1000 + uint64_t(i));
    }
    if (!textLine.empty())
        appendTo(recording, 3, vcap::kFormatText, std::vector<uint8_t>(textLine.begin(), textLine.end()), 4000);
    // Forty bytes are too many for the data column, so this last record brings up the more-data
    // marker. It makes the file hold count + 1 records, or count + 2 with a text line.
    std::vector<uint8_t> wide(40, 0xAB);
    appendTo(recording, 7, 7, wide, 5000);
    // Flushed first so that the copy holds all the records written above.
    recording.flush();
    const std::string path = folder.file(name);
    recording.saveCopy(String::FromUTF8(path.c_str()));
    return path;
}

// Answers file dialogs with a path while installed.
struct ChooserScope {
    explicit ChooserScope(std::string path) {
        m_previous = gui::wx::setFileDialogChooser([path](gui::wx::FileDialog&, gui::wx::FileDialogChoice& choice) {
            choice.paths = {String::FromUTF8(path.c_str())};
            choice.directory = String::FromUTF8(path.substr(0, path.rfind('/')).c_str());
            return int(wxID_OK);
        });
    }
    // Puts back the chooser found at construction, so scopes can follow or enclose one another
    // without leaving an answer behind.
    ~ChooserScope() { gui::wx::setFileDialogChooser(m_previous); }
    gui::wx::FileDialogChooser m_previous;
};

// Whether some pixel of the rectangle is within a few steps of the colour.
bool hasColour(const wxBitmap& bitmap, const wxRect& rect, const wxColour& colour) {
    wxImage image = bitmap.ConvertToImage();
    const wxRect area = rect.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
    for (int y = area.y; y < area.GetBottom(); ++y)
        for (int x = area.x; x < area.GetRight(); ++x)
            if (std::abs(image.GetRed(x, y) - colour.Red()) < 8 && std::abs(image.GetGreen(x, y) - colour.Green()) < 8 &&
                std::abs(image.GetBlue(x, y) - colour.Blue()) < 8)
                return true;
    return false;
}

void saveScreenshot(const wxBitmap& bitmap, const char* name) {
    const wxString folder(VORN_PCLOG_SCREENSHOT_FOLDER);
    // Makes the missing parent folders too and is content if the folder already exists.
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    EXPECT_TRUE(bitmap.ConvertToImage().SaveFile(folder + "/" + name, wxBITMAP_TYPE_PNG));
}

TEST(CommsLogPanel, DarkThemeRowColoursAreMovedTowardsWhite) {
    // Runs the same capture through both themes. The list is made after the theme is set, so its
    // row colours are those of that mode.
    testing_support::TestFrame top("rows", wxSize(600, 200));
    struct Mode {
        int mode;
        bool dark;
    } modes[] = {{gui::wx::App::LightColourTheme, false}, {gui::wx::App::DarkColourTheme, true}};
    testing_support::TempFolder folder("calvix-comms-rows");
    const std::string path = writeCapture(folder, "rows.vcap", 2);
    vcap::File::Options options;
    options.mode = vcap::File::ModeRead;
    options.path = String::FromUTF8(path.c_str());
    auto capture = std::make_shared<vcap::File>(options);
    for (const Mode& m : modes) {
        testing_support::ColourThemeMode theme(m.mode);
        auto* list = new CommsLogPanel(top.frame);
        list->SetSize(0, 0, 580, 180);
        const wxColour seagreen = gui::wx::namedColour(String("seagreen"));
        const wxColour expected = m.dark ? CommsLogPanel::towardsWhite(seagreen) : seagreen;
        EXPECT_EQ(list->receiveColour(), expected);
        if (m.dark) {
            // c + (255 - c) * 0.2 for each channel of seagreen (46, 139, 87).
            EXPECT_EQ(list->receiveColour(), wxColour(87, 162, 120));
        }
        list->setCapture(capture);
        // Fixes the list to the first row, so the reply stands in the second row whatever the page
        // height.
        list->setTopRow(0);
        list->Update();
        runLoopUntil([&] { return !list->canvas().isDirty(); });
        const int h = list->rowHeight();
        // The second row, from y = h to 2h, holds the reply, drawn in the receive colour.
        EXPECT_TRUE(hasColour(list->canvas().bitmap(), wxRect(0, h, 400, h), list->receiveColour()));
        saveScreenshot(list->canvas().bitmap(), m.dark ? "comms-rows-dark.png" : "comms-rows-light.png");
        list->Destroy();
    }
}

// Gives each test a laid-out monitor in its own frame, with a clock the test moves by hand. The
// monitor is a child of that frame, which deletes it unless the test does so first.
struct MonitorTest : ::testing::Test {
    testing_support::TempFolder folder{"calvix-comms-monitor"};
    testing_support::TestFrame top{"monitor", wxSize(900, 400)};
    CommsMonitorPanel* monitor = nullptr;
    int64_t clock = 0;

    void SetUp() override {
        // Made through the view registry by its registered name, so the registration is tested
        // along with the panel.
        wxWindow* made = ViewRegistry::instance().create(String(L"CommsTracePane"), top.frame);
        monitor = dynamic_cast<CommsMonitorPanel*>(made);
        ASSERT_NE(monitor, nullptr);
        monitor->setClock([this] { return clock; });
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(monitor, 1, wxEXPAND);
        top.frame->SetSizer(sizer);
        top.frame->Layout();
        // Waits for a real height, since the page size the tests compute with depends on it.
        ASSERT_TRUE(runLoopUntil([&] { return monitor->list()->GetClientSize().y > 100; }));
    }
    void TearDown() override {
        // The live capture outlives the fixture, so records left in it would show up in the next
        // test.
        if (commsCapture().file) commsCapture().file->reset();
    }
    // Paints the list now and hands back its back buffer.
    const wxBitmap& painted() {
        // The result refers to the list's own back buffer, so a later paint may change what it
        // shows. Whoever compares two paints has to copy the first, as a wxImage does.
        monitor->list()->refresh();
        monitor->list()->Update();
        runLoopUntil([&] { return !monitor->list()->canvas().isDirty(); });
        return monitor->list()->canvas().bitmap();
    }
};

TEST_F(MonitorTest, IsOneViewPerProcessMovedToEachNewParent) {
    testing_support::TestFrame other("other");
    wxWindow* again = ViewRegistry::instance().create(String(L"CommsTracePane"), other.frame);
    EXPECT_EQ(again, monitor);
    EXPECT_EQ(monitor->GetParent(), other.frame);
    EXPECT_EQ(CommsMonitorPanel::existing(), monitor);
    // Deleted by hand to show that the panel withdraws from existing(); the frame holding it has
    // then nothing left to delete.
    delete monitor;
    EXPECT_EQ(CommsMonitorPanel::existing(), nullptr);
}

TEST_F(MonitorTest, ListsAnOpenedCaptureAndFollowsItsTailUntilScrolledAway) {
    const std::string path = writeCapture(folder, "fifty.vcap", 50);
    EXPECT_EQ(monitor->currentCapture(), commsCapture().file);
    monitor->openCapture(String::FromUTF8(path.c_str()));
    ASSERT_NE(monitor->openedCapture(), nullptr);
    // Fifty alternating records and the wide one.
    EXPECT_EQ(monitor->openedCapture()->recordCount(), 51u);

    CommsLogPanel* list = monitor->list();
    const int rows = list->rowsPerPage();
    // The steps below need a page that is neither tiny nor able to show all 51 records, or there
    // would be nothing to scroll.
    ASSERT_GT(rows, 5);
    ASSERT_LT(rows, 51);
    painted();
    // Following the newest records: the last full page is drawn.
    EXPECT_EQ(list->topRow(), -1);
    EXPECT_EQ(list->firstDrawn(), 51 - rows);
    EXPECT_EQ(monitor->verticalBar()->GetRange(), 51);
    EXPECT_TRUE(monitor->verticalBar()->isAtEnd());

    // Scrolled to the top: the list stays there.
    monitor->SetScrollPos(wxVERTICAL, 0, true);
    painted();
    EXPECT_EQ(list->topRow(), 0);
    EXPECT_EQ(list->firstDrawn(), 0);
    std::optional<vcap::Record> first = list->recordAt(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->type(), 1);
    EXPECT_FALSE(list->recordAt(-1));
    // recordAt() counts rows on the page, so a row below it gives nothing even though the capture
    // may hold more records.
    EXPECT_FALSE(list->recordAt(rows + 5));

    // Back to the end: following again.
    monitor->SetScrollPos(wxVERTICAL, monitor->verticalBar()->GetRange(), true);
    EXPECT_EQ(list->topRow(), -1);

    // The first row's texts are coloured by kind and the wide CAN frame
    // (the last row, a transmit error) shows the more-data marker.
    monitor->SetScrollPos(wxVERTICAL, 0, true);
    const wxBitmap& top = painted();
    const int h = list->rowHeight();
    EXPECT_TRUE(hasColour(top, wxRect(0, 0, 400, h), list->transmitColour()));
    EXPECT_TRUE(hasColour(top, wxRect(0, h, 400, h), list->receiveColour()));
    // No row on the first page is cut off, so the marker has no position.
    EXPECT_EQ(list->lastMarkerAt(), wxPoint(-1, -1));
    monitor->SetScrollPos(wxVERTICAL, monitor->verticalBar()->GetRange(), true);
    const wxBitmap& end = painted();
    const wxPoint marker = list->lastMarkerAt();
    ASSERT_GE(marker.x, 0);
    // Record 50 is the last of 51. If record 31 is drawn first it stands in row 19, and the marker
    // must lie between 19h - 1 and 20h.
    const int lastRow = int(50 - list->firstDrawn());
    EXPECT_GE(marker.y, lastRow * h - 1);
    EXPECT_LT(marker.y, (lastRow + 1) * h);
    EXPECT_TRUE(hasColour(end, wxRect(0, lastRow * h, 200, h), list->errorColour()));
    saveScreenshot(end, "comms-monitor-tail.png");

    // Closing the file brings the live capture back as the current one.
    monitor->closeCapture();
    EXPECT_EQ(monitor->openedCapture(), nullptr);
    EXPECT_EQ(monitor->currentCapture(), commsCapture().file);
}

// The rows' texts drawn from kept layouts are the toolkit's pixels: the
// columns clipped, the wide frame's marker, a text record's line, and again
// from the cache.
TEST_F(MonitorTest, RowsDrawnFromKeptLayoutsAreTheToolkitsPixels) {
    const std::string path = writeCapture(folder, "kept.vcap", 30, "Connected to the ECU at 57600 baud");
    monitor->openCapture(String::FromUTF8(path.c_str()));
    ASSERT_NE(monitor->openedCapture(), nullptr);
    CommsLogPanel* list = monitor->list();
    // Copies the back buffer into an image, so that the three paints can be compared afterwards.
    auto image = [&] { return painted().ConvertToImage(); };
    auto samePixels = [](const wxImage& a, const wxImage& b) {
        // Three bytes for each pixel. The sizes are compared first, because std::equal would
        // otherwise read past the smaller image.
        return a.GetSize() == b.GetSize() &&
               std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
    };
    // The first paint makes the layouts and the second one draws the same rows again from them.
    const wxImage kept = image();
    const wxImage again = image();
    // Without this check the test could pass with no kept layout at all, by comparing the
    // toolkit's drawing with itself.
    EXPECT_GT(list->textLayouts().made(), 0u);
    EXPECT_GE(list->lastMarkerAt().x, 0) << "the wide frame is on the page";
    // With the layouts off the same page is drawn by the toolkit directly, which gives the
    // reference image.
    list->textLayouts().setEnabled(false);
    const wxImage toolkit = image();
    list->textLayouts().setEnabled(true);
    EXPECT_TRUE(samePixels(kept, toolkit));
    EXPECT_TRUE(samePixels(again, toolkit)) << "from the cache";
}

TEST_F(MonitorTest, NewLiveRecordsShowAtTheFirstTickAfterFiftyMilliseconds) {
    std::shared_ptr<vcap::File> live = commsCapture().file;
    ASSERT_TRUE(live);
    // Emptied and bound again, so that the bar starts from a known state with the clock at 0.
    live->reset();
    monitor->bindCapture();
    const int rows = monitor->list()->rowsPerPage();
    // The range is never less than a page, so an empty capture already shows the row count.
    EXPECT_EQ(monitor->verticalBar()->GetRange(), rows);
    for (int i = 0; i < 10; ++i) appendTo(*live, 2, 7, {uint8_t(i)});
    clock = 30;
    monitor->refreshIfChanged();
    EXPECT_EQ(monitor->verticalBar()->GetRange(), rows);
    // Exactly 50 ms is still too early; the refresh is due once more than 50 have passed, at 51.
    clock = 50;
    monitor->refreshIfChanged();
    EXPECT_EQ(monitor->verticalBar()->GetRange(), rows);
    // A whole page more, so that the total exceeds the page whatever its height: with 20 rows the
    // capture now holds 30 records and the range must become 30.
    for (int i = 0; i < rows; ++i) appendTo(*live, 2, 7, {uint8_t(i)});
    clock = 51;
    monitor->refreshIfChanged();
    EXPECT_EQ(monitor->verticalBar()->GetRange(), rows + 10);

    // Hidden, nothing happens; shown again, the records appear.
    appendTo(*live, 1, 7, {1});
    monitor->Hide();
    clock = 200;
    // Far past the 50 ms, so only being hidden can be what holds this refresh back.
    monitor->refreshIfChanged();
    EXPECT_EQ(monitor->verticalBar()->GetRange(), rows + 10);
    monitor->Show();
    monitor->refreshIfChanged();
    // The clock has not moved since the hidden call, yet the record shows: that call did not use
    // up the waiting time.
    EXPECT_EQ(monitor->verticalBar()->GetRange(), rows + 11);

    monitor->clearLiveCapture();
    EXPECT_EQ(live->recordCount(), 0u);
    // An empty capture takes the range back to one page, not to zero.
    EXPECT_EQ(monitor->verticalBar()->GetRange(), rows);
}

TEST_F(MonitorTest, TheToolTipFollowsTheRowUnderTheMouse) {
    const std::string path = writeCapture(folder, "tips.vcap", 4);
    monitor->openCapture(String::FromUTF8(path.c_str()));
    monitor->SetScrollPos(wxVERTICAL, 0, true);
    painted();
    CommsLogPanel* list = monitor->list();
    const int h = list->rowHeight();
    wxUIActionSimulator mouse;
    // Waits until the pointer has really arrived, since the simulated move is carried out by the
    // window system in its own time.
    auto moveTo = [&](int y) {
        const wxPoint at = list->ClientToScreen(wxPoint(40, y));
        mouse.MouseMove(at);
        return runLoopUntil([&] { return wxGetMousePosition() == at; });
    };
    // The middle of the first row, which holds the request; h + h / 2 below is the middle of the
    // second row, its reply.
    ASSERT_TRUE(moveTo(h / 2));
    ASSERT_TRUE(runLoopUntil([&] { return !list->GetToolTipText().empty(); }));
    EXPECT_NE(list->GetToolTipText().Find("Read @00000100"), wxNOT_FOUND) << list->GetToolTipText();
    EXPECT_NE(list->GetToolTipText().Find("TX : Transmit"), wxNOT_FOUND);
    ASSERT_TRUE(moveTo(h + h / 2));
    // Waits for the new text itself, because the tip of the first row is still set when the
    // pointer arrives.
    ASSERT_TRUE(runLoopUntil([&] { return list->GetToolTipText().Find("RX : Receive") != wxNOT_FOUND; }));
}

TEST_F(MonitorTest, LayoutsKeepColumnWidthsByIdentifierAndTheFilter) {
    monitor->setFilter(String("12 * 34;ff"));
    // The semicolon separates the patterns, so the text gives two: "12 * 34" and "ff".
    EXPECT_EQ(monitor->filter().size(), 2u);
    EXPECT_EQ(monitor->filterText(), String("12 * 34;ff"));

    // Columns are matched by identifier, not by place, hence the mixed order. Identifier 99
    // belongs to no column and -4 is no usable width; neither may disturb the rest.
    const String xml =
        "<view><columns><column id=\"5\" w=\"40\"/><column id=\"0\" w=\"20\"/><column id=\"99\" w=\"3\"/>"
        "<column id=\"3\" w=\"-4\"/></columns></view>";
    {
        ArchiveXml reader(Archive::Load);
        reader.fromString(xml);
        ArchiveElement root(reader, L"view");
        monitor->serialize(reader);
    }
    const CommsMonitorColumnsModel& columns = monitor->list()->columnsModel();
    EXPECT_EQ(columns.entries()[size_t(columns.columnOf(5))].width, 40.0);
    EXPECT_EQ(columns.entries()[size_t(columns.columnOf(0))].width, 20.0);
    // The width of -4 was not taken, and the column stands at 32.
    EXPECT_EQ(columns.entries()[size_t(columns.columnOf(3))].width, 32.0);
    // Widths are kept in characters while the header works in pixels: at 7 pixels a character, 20
    // becomes 140.
    EXPECT_EQ(monitor->header()->itemWidth(0), int(20 * monitor->list()->charWidth()));

    ArchiveXml writer(Archive::Save);
    {
        ArchiveElement root(writer, L"view");
        monitor->serialize(writer);
    }
    // Written back from the same monitor, the widths read above must return under their
    // identifiers, together with the scroll position.
    String saved;
    writer.toString(saved, false);
    const std::string text = saved.utf8_string();
    EXPECT_NE(text.find("<column id=\"0\" w=\"20\""), std::string::npos) << text;
    EXPECT_NE(text.find("<column id=\"5\" w=\"40\""), std::string::npos) << text;
    EXPECT_NE(text.find("hscroll="), std::string::npos) << text;
}

TEST_F(MonitorTest, SavesAndExportsAsHtmlOrTextByTheChosenExtension) {
    const std::string source = writeCapture(folder, "source.vcap", 6);
    monitor->openCapture(String::FromUTF8(source.c_str()));
    {
        ChooserScope chooser(folder.file("copy.vcap"));
        monitor->saveOrExport(false);
    }
    vcap::File::Options options;
    options.mode = vcap::File::ModeRead;
    options.path = String::FromUTF8(folder.file("copy.vcap").c_str());
    // Six alternating records and the wide one give seven, so the copy is complete.
    EXPECT_EQ(vcap::File(options).recordCount(), 7u);

    {
        // The upper-case extension must still choose HTML; ".log" below gives plain text.
        ChooserScope chooser(folder.file("trace.HTM"));
        monitor->saveOrExport(true);
    }
    const std::string html = readText(folder.file("trace.HTM"));
    EXPECT_NE(html.find("<html"), std::string::npos) << html.substr(0, 200);
    {
        ChooserScope chooser(folder.file("trace.log"));
        monitor->saveOrExport(true);
    }
    const std::string text = readText(folder.file("trace.log"));
    EXPECT_EQ(text.find("<html"), std::string::npos);
    // The first request's bytes, C1 00, written as hex without a space.
    EXPECT_NE(text.find("C100"), std::string::npos) << text;
}

// An exporter whose run the test steers.
class SteeredExporter : public vcap::Exporter {
public:
    SteeredExporter(vcap::File& file, std::function<bool(SteeredExporter&)> body)
        : vcap::Exporter(file, String("/nonexistent/unused")), m_body(std::move(body)) {}
    void exportRecord(const vcap::Record&) override {}
    bool run() override { return m_body(*this); }
    bool report(uint32_t done, uint32_t total) { return m_progress(done, total); }

protected:
    int32_t outputMode() const override { return 0; }

private:
    std::function<bool(SteeredExporter&)> m_body;
};

// Aims at the middle of the window on the screen and waits for the pointer before pressing, so the
// click does not land where the pointer was.
void clickOn(wxWindow* window) {
    const wxPoint centre = window->GetScreenRect().GetPosition() + window->GetSize() / 2;
    wxUIActionSimulator mouse;
    mouse.MouseMove(centre);
    runLoopUntil([&] { return wxGetMousePosition() == centre; });
    mouse.MouseClick();
}

// Looks only for a dialog that is shown, since a finished one can stay in wx's list of top-level
// windows for a while before it is deleted.
gui::wx::ProgressDialog* openProgressDialog() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<gui::wx::ProgressDialog*>(w); d && d->IsShown()) return d;
    return nullptr;
}

TEST_F(MonitorTest, TheExportDialogShowsAFailureAndCancelStopsTheWorker) {
    vcap::File& capture = *commsCapture().file;
    // A failure stays in the dialog until the user closes it.
    std::string detail;
    // ExportCapture() does not return until its dialog is done, so the part of the user is queued
    // beforehand and runs inside the dialog's event loop.
    wxTheApp->CallAfter([&] {
        runLoopUntil([&] {
            gui::wx::ProgressDialog* d = openProgressDialog();
            // Waits for the finished state, because only then does the detail label hold the
            // failure's text and the button close the dialog.
            return d && d->isFinished();
        });
        if (gui::wx::ProgressDialog* d = openProgressDialog()) {
            detail = std::string(d->detail()->GetLabel().utf8_str());
            clickOn(d->abortButton());
        }
    });
    const bool failed = ExportCapture(std::make_unique<SteeredExporter>(capture, [](SteeredExporter&) -> bool {
        // Thrown inside the export, it must come out as a false result and a text in the dialog,
        // not as an exception in the test.
        throw Exception(String("disk full"));
    }));
    EXPECT_FALSE(failed);
    EXPECT_EQ(detail, "disk full");

    // Closing the dialog mid-way: the next callback says stop.
    std::atomic<bool> started{false};
    wxTheApp->CallAfter([&] {
        // Waits for both the dialog and the running worker, so that the click really interrupts an
        // export under way.
        runLoopUntil([&] { return started.load() && openProgressDialog(); });
        if (gui::wx::ProgressDialog* d = openProgressDialog()) clickOn(d->abortButton());
    });
    const bool done = ExportCapture(std::make_unique<SteeredExporter>(capture, [&](SteeredExporter& e) {
        started = true;
        while (e.report(1, 100)) std::this_thread::yield();
        return false;
    }));
    EXPECT_FALSE(done);
}

}  // namespace
}  // namespace vorn
