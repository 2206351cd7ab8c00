// The firmware programming wizard in real windows: each page, its checks and
// the routing between them, the remembered choices, the mediator's firmware
// and internal log operations; and end to end through the real comms engine
// against the simulated ECU: an automatic upgrade, a run that fails midway
// and offers its backups, and a conversion that fails before anything is
// cleared.

#include "app/base/core/AutomationBoxes.h"
#include "app/base/session/IspHooks.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/mediator/EcuMediatorHost.h"
#include "app/gui/mediator/IspWizard.h"

#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/comms/ports/Port.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Files.h"
#include "framework/core/FsPath.h"
#include "framework/core/Logger.h"
#include "framework/core/Settings.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/Resources.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/gui/shell/ImageWidget.h"
#include "framework/gui/shell/PageContainer.h"
#include "framework/gui/shell/ProgressDialog.h"
#include "framework/gui/shell/TaskDialog.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/HelpItems.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/statbmp.h>
#include <wx/timer.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::ModalDriver;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
using vorn::testing_support::ScreenPixels;
using vorncom::EcuIdentity;
using vorncom::FirmwareFileInfo;
namespace fx = vorncom::simfixture;
namespace gw = vorn::gui::wx;

// Gives the mediator a parent window for its dialogs and ignores its requests to refresh titles
// and actions, so the tests look at the wizard and mediator directly. The fixture sets parent
// before it makes the mediator.
class Host : public IEcuMediatorHost {
public:
    void refreshTitleAndPage() override {}
    void refreshTitle() override {}
    void updateActionStates() override {}
    wxWindow* dialogParent() override { return parent; }
    wxWindow* parent = nullptr;
};

// Answers the message boxes and task dialogs as they come, in order, and
// keeps what each said. One answer per box; a box beyond them is cancelled
// and counted.
class BoxAnswers : public wxTimer {
public:
    // The timer polls every 30 ms and is served by whichever event loop is running, including the
    // nested loop of a modal box. An instance must therefore exist before the call that opens the
    // box, because that call does not return until the box is answered.
    explicit BoxAnswers(std::deque<int> answers = {}) : m_answers(std::move(answers)) { Start(30); }
    void add(int id) { m_answers.push_back(id); }
    // Handles at most one dialog per tick and returns right after ending it, since ending a dialog
    // can change the window list being walked. Modeless windows and the wizard itself are passed
    // over, so an answer cannot close the window under test.
    void Notify() override {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<gw::Dialog*>(w);
            if (!dialog || !dialog->IsModal() || dynamic_cast<IspWizard*>(w)) continue;
            // A dialog seen for the first time restarts the count, and it is answered on the third
            // tick: 1 and 2 return below, 3 goes on. At 30 ms a tick that leaves it about 60 ms to
            // be laid out and shown before it is closed.
            if (dialog != m_settling) {
                m_settling = dialog;
                m_ticks = 0;
            }
            if (++m_ticks < 3) return;
            // The ECU reset the firmware's wait may ask for is done at once.
            if (dialog->GetName() == "ResetEcuDialog") {
                // The reset request is counted apart: it uses up no queued answer and leaves no
                // entry in texts, so a test need not know whether it came.
                ++resets;
                m_settling = nullptr;
                dialog->EndModal(wxID_OK);
                return;
            }
            String text;
            // A custom dialog gives its heading and body run together with no separator, a task
            // dialog its content text. Any other dialog adds an empty string to texts, yet still
            // takes the next answer.
            if (auto* box = dynamic_cast<gw::CustomDialog*>(dialog)) {
                if (box->headingLabel()) text += box->headingLabel()->unwrappedText();
                if (box->bodyLabel()) text += box->bodyLabel()->unwrappedText();
            } else if (auto* task = dynamic_cast<gw::TaskDialog*>(dialog)) {
                if (task->contentLabel()) text += task->contentLabel()->unwrappedText();
            }
            texts.push_back(text);
            int id = wxID_CANCEL;
            if (!m_answers.empty()) {
                id = m_answers.front();
                m_answers.pop_front();
            } else {
                ++unexpected;
            }
            // Forgotten before the dialog ends, so a later dialog that happens to get the same
            // address starts its own count at zero.
            m_settling = nullptr;
            dialog->EndModal(id);
            return;
        }
    }
    // Whether a box said that; line breaks count as spaces (the boxes wrap).
    bool said(const std::string& part) const {
        // Turns line breaks into spaces and folds runs of spaces into one, so a text "stop\r\n
        // now" matches "stop now". Both the box's text and the wanted part go through it, which
        // lets a test write its part without knowing where the box breaks.
        auto flat = [](std::string text) {
            std::string out;
            for (char c : text) {
                if (c == '\n' || c == '\r') c = ' ';
                if (c == ' ' && !out.empty() && out.back() == ' ') continue;
                out += c;
            }
            return out;
        };
        for (const String& t : texts)
            if (flat(t.ToStdString()).find(flat(part)) != std::string::npos) return true;
        return false;
    }
    // One entry per answered box, in the order they came, including boxes that found no answer
    // left.
    std::vector<String> texts;
    int unexpected = 0;
    int resets = 0;

private:
    // Taken from the front. A test may add to it while boxes are already being answered, as long
    // as the answer is there before its box settles.
    std::deque<int> m_answers;
    wxWindow* m_settling = nullptr;
    int m_ticks = 0;
};

// The first picture widget at or below the window.
wxWindow* findPicture(wxWindow* window) {
    // The window itself is tested before its children, so a caller may pass either a page or the
    // picture widget. The search goes depth first and stops at the first hit.
    if (dynamic_cast<gw::ImageWidget*>(window) || dynamic_cast<wxStaticBitmap*>(window)) return window;
    for (wxWindow* child : window->GetChildren())
        if (wxWindow* found = findPicture(child)) return found;
    return nullptr;
}

// The screen shows the picture's main colour over much of the picture
// widget at or below the window: the page is drawn, with its own picture.
// The whole wizard is read and the widget's part looked at.
void expectShowsPicture(wxWindow* window, const wxBitmap& bitmap, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(bitmap.IsOk());
    wxWindow* picture = findPicture(window);
    ASSERT_NE(picture, nullptr);
    wxImage image = bitmap.ConvertToImage();
    std::map<unsigned long, int> counts;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            // Pixels that are not nearly opaque blend with the page behind them, so their colour
            // on screen differs from the one in the bitmap. They are left out of the count.
            if (image.HasAlpha() && image.GetAlpha(x, y) < 250) continue;
            // The three channels are packed into one key, so red 255, green 128, blue 0 becomes
            // 0xFF8000. The colour is unpacked the same way below once the most frequent key is
            // known.
            ++counts[(unsigned long)image.GetRed(x, y) << 16 | image.GetGreen(x, y) << 8 | image.GetBlue(x, y)];
        }
    ASSERT_FALSE(counts.empty());
    auto top = std::max_element(counts.begin(), counts.end(),
                                [](const auto& a, const auto& b) { return a.second < b.second; });
    const wxColour colour((top->first >> 16) & 0xFF, (top->first >> 8) & 0xFF, top->first & 0xFF);
    wxWindow* frame = wxGetTopLevelParent(window);
    frame->Raise();
    frame->Refresh();
    // Set one second back so that the first poll reads the screen at once instead of waiting out
    // the 100 ms gap.
    auto last = std::chrono::steady_clock::now() - 1s;
    int best = 0;
    bool seen = false;
    runLoopUntil([&] {
        // Screen reads are slow: a few per second leave GTK time to draw.
        if (seen) return true;
        if (std::chrono::steady_clock::now() - last < 100ms) return false;
        last = std::chrono::steady_clock::now();
        // The screen copy starts at the window's corner, so the widget's screen position has to be
        // reduced by it. With the window at (100, 50) and the picture at (140, 90), reading starts
        // at pixel (40, 40) of the copy. Parts of the widget outside the window are skipped below.
        const wxRect whole = frame->GetScreenRect();
        ScreenPixels pixels(whole);
        if (!pixels.ok()) return false;
        const wxRect r = picture->GetScreenRect();
        int n = 0;
        for (int y = r.y - whole.y; y < r.y - whole.y + r.height; ++y)
            for (int x = r.x - whole.x; x < r.x - whole.x + r.width; ++x) {
                if (x < 0 || y < 0 || x >= whole.width || y >= whole.height) continue;
                const wxColour c = pixels.at(x, y);
                // The differences of the three channels are added and must stay below 60. A pixel
                // off by 19 in each channel sums to 57 and counts; one off by 20 in each sums to
                // 60 and does not.
                if (std::abs(c.Red() - colour.Red()) + std::abs(c.Green() - colour.Green()) +
                        std::abs(c.Blue() - colour.Blue()) <
                    60)
                    ++n;
            }
        best = std::max(best, n);
        // Half of the main colour's pixels are enough: with 1000 in the bitmap, 500 matches on
        // screen pass. The best count so far is kept for the failure message alone.
        seen = n * 2 >= top->second;
        return seen;
    }, 5s);
    EXPECT_TRUE(seen) << "colour " << colour.GetAsString().ToStdString() << ": " << best << " of " << top->second;
}

// Repaints, then runs the loop for 150 ms so the drawing reaches the screen before it is read. A
// failed ASSERT here leaves this helper but not the calling test, which goes on with its other
// checks.
void saveScreenshot(wxWindow* window, const char* name) {
    window->Refresh();
    runLoopFor(150ms);
    ScreenPixels pixels(window->GetScreenRect());
    ASSERT_TRUE(pixels.ok());
    wxFileName::Mkdir(CALVIX_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // The PNG format has to be registered with wxImage before SaveFile can write it.
    wxInitAllImageHandlers();
    EXPECT_TRUE(pixels.image().SaveFile(wxString(CALVIX_SCREENSHOT_FOLDER) + "/" + name, wxBITMAP_TYPE_PNG));
}

EcuIdentity identity(const char* name, const char* version) {
    EcuIdentity id;
    id.set("Name", name);
    id.set("Version", version);
    return id;
}

// Builds the record that the fixture's reader hands out for a file; the file's bytes play no part
// in it. In these tests kind 1 goes with .fin names, 2 with .bin and 3 with .finx. The identity is
// stored when named is true, while the display name is taken from id either way. Passing second as
// true makes the wizard ask for a main processor file.
FirmwareFileInfo info(int kind, bool valid, bool named, bool installed, const EcuIdentity& id, bool second = false) {
    FirmwareFileInfo i;
    i.kind = uint8_t(kind);
    i.valid = valid;
    i.hasIdentity = named;
    i.definitionInstalled = installed;
    if (named) i.identity = id;
    i.displayName = id.displayName();
    i.packageFlag = second;
    return i;
}

// Runs a wizard on a real mediator with no connection. Settings and the data folder lie in a
// temporary folder, and firmware files are described by records instead of being parsed. Tests add
// files with file(), show a wizard with open() and move it with pick() and next().
class IspWizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A static local, so the pictures are registered once per process however many tests use
        // the fixture.
        static const bool pictures = [] {
            gw::registerGuiResources(gw::resourceCollection());
            return true;
        }();
        (void)pictures;
        // Both paths are redirected before settings are changed, so whatever the wizard saves
        // lands in the temporary folder instead of the user's own files.
        vorn::Settings::setDefaultPath(vorn::fromNativePath(folder.file("user_settings.xml")));
        vorn::setAppFolderOverride(1, vorn::fromNativePath(folder.file("data")));
        // These settings and the remembered choices belong to the process, not to the fixture.
        // Without clearing them, a wizard would open with the files and ticks an earlier test left
        // behind.
        appSettings().user.lastVyn.clear();
        appSettings().user.lastFin.clear();
        appSettings().user.remove(String("isp/verify_ecu_info"));
        isp::remembered() = isp::Remembered();
        // Hidden: the wizards open over nothing but the bare screen.
        frame = new wxFrame(nullptr, wxID_ANY, "frame");
        host.parent = frame;
        mediator = std::make_unique<EcuMediator>(&host);
        // Stands in for the real parser: it looks the native path up in infos and throws for an
        // unknown one, as for a file that cannot be opened. The wizard calls its reader away from
        // the GUI thread, so this must not touch windows. It captures the fixture, which is why
        // TearDown has to take it out again.
        IspWizard::setFirmwareReader([this](const String& path, FirmwareFileInfo& out, const std::function<bool(double)>&) {
            ++reads;
            auto it = infos.find(vorn::toNativePath(path));
            if (it == infos.end()) throw vorn::Exception(String("Cannot open \"") + path + "\"");
            out = it->second;
            out.path = path;
        });
    }
    void TearDown() override {
        // Walks a copy of the window list, because destroying windows changes the list itself.
        for (wxWindow* w : std::vector<wxWindow*>(wxTopLevelWindows.begin(), wxTopLevelWindows.end()))
            if (dynamic_cast<IspWizard*>(w)) w->Destroy();
        // Destroying a top-level window is put off until the event loop runs. The wizards were
        // given a bare pointer to the mediator, so they must really be gone before the mediator is
        // released below.
        runLoopUntil([] {
            for (wxWindow* w : wxTopLevelWindows)
                if (dynamic_cast<IspWizard*>(w)) return false;
            return true;
        });
        // The hooks are process-wide and may hold lambdas that refer to a test's local variables.
        // Clearing them here, whatever a test has set, keeps a later test from calling into a
        // finished one.
        IspWizard::setFirmwareReader({});
        isp::setLogDownloadDialogMaker({});
        isp::setInternalLogListCheck({});
        isp::setCalibrationConverter({});
        // The connection is closed and waited for while the mediator and its host still exist.
        if (mediator) mediator->closeConnectionAndWait();
        mediator.reset();
        frame->Destroy();
        runLoopFor(50ms);
        // The default paths come back last, after the windows and the mediator are gone, so that
        // anything saved while they close still goes to the temporary folder.
        vorn::setAppFolderOverride(1, String());
        vorn::Settings::setDefaultPath(String());
    }
    // A file of that name in the test's folder, known to the reader.
    String file(const std::string& name, const FirmwareFileInfo& record, const std::string& content = "x") {
        folder.put(name, content);
        const std::string path = folder.file(name);
        // The key is the native path, the same form the fake reader converts to before its lookup.
        // Giving a name twice replaces its record.
        infos[path] = record;
        return vorn::fromNativePath(path);
    }
    // The wizard belongs to the hidden frame and is shown modeless, so the test keeps control
    // while it is up. An automatic upgrade has to be set up before the wizard is shown, and tests
    // of that make their wizard another way.
    IspWizard* open() {
        auto* w = new IspWizard(frame, mediator.get());
        w->showModeless();
        runLoopUntil([w] { return w->IsShown(); });
        return w;
    }
    // Types the path into the firmware field as the user would.
    void pick(gw::AbstractFileBrowseEdit* picker, const String& path) {
        picker->textField()->SetValue(path);
        // SetValue changes the text, and committed() then reports the entry as finished, which is
        // what makes the wizard take the path up.
        picker->textField()->committed(path);
    }
    // Tests set check boxes from code, which sends no event, so the buttons are brought up to date
    // first. False means either that Next is disabled or that the page refused to be left; a test
    // that has to tell these apart looks at the button or at the message box.
    bool next(IspWizard* w) {
        w->updateButtons();
        if (!w->nextButton()->IsEnabled()) return false;
        return w->goNext();
    }

    // Declared first and so destroyed last: the folder outlives the other members that use files
    // in it.
    vorn::testing_support::TempFolder folder;
    vorn::testing_support::ColourThemeMode dark{gw::App::DarkColourTheme};
    wxFrame* frame = nullptr;
    Host host;
    std::unique_ptr<EcuMediator> mediator;
    // Keyed by native path and filled through file(). The reader hands out a copy of the record
    // with the path filled in.
    std::map<std::string, FirmwareFileInfo> infos;
    int reads = 0;
};

const EcuIdentity rx46 = identity("RX46", "01A01");

// Every help id the wizard gives its buttons, its pages and their controls
// has its item in the installed help, so F1 on any of them finds a page with
// text: each page is made as the wizard opens, shown or not.
TEST_F(IspWizardTest, EveryHelpIdOfEveryPageHasItsItemInTheInstalledHelp) {
    const std::set<std::string> items = vorn::testing_support::helpItemIds(CALVIX_HELP_DEFAULT_FILE);
    // Without this, a help file that cannot be read would show up below as every id missing
    // instead of as the real cause.
    ASSERT_FALSE(items.empty()) << CALVIX_HELP_DEFAULT_FILE;
    IspWizard* w = open();
    std::set<std::string> found;
    std::vector<std::string> missing;
    vorn::testing_support::collectHelpIds(w, items, found, missing);
    const std::pair<wxWindow*, const char*> pages[] = {
        {w->autoPage(), "IspWizard/pageAuto"},           {w->firmwarePage(), "IspWizard/pageFin"},
        {w->installVynPage(), "IspWizard/pageInstallEcu"}, {w->badFirmwarePage(), "IspWizard/pageBadFin"},
        {w->calibrationPage(), "IspWizard/pageCal"},     {w->sequencePage(), "IspWizard/pageSelectSequence"},
        {w->programmingPage(), "IspWizard/pageComms"},   {w->successPage(), "IspWizard/pageSuccess"},
        {w->errorPage(), "IspWizard/pageError"}};
    for (const auto& [page, id] : pages) {
        ASSERT_NE(page, nullptr) << id;
        vorn::testing_support::collectHelpIds(page, items, found, missing);
        EXPECT_TRUE(found.count(id)) << id << " is given";
    }
    // Spot checks on single controls inside the pages. They show that the collecting reached that
    // deep; otherwise an empty list of missing ids could simply mean that few were looked at.
    for (const char* id : {"IspPageSelectFin/filePicker", "IspPageSelectSequence/programCalCheck",
                           "IspPagePerformComms/progressBar", "IspWizard/nextButton"})
        EXPECT_TRUE(found.count(id)) << id << " is given";
    EXPECT_TRUE(missing.empty()) << missing.size() << " of " << found.size() << " help ids have no item:"
                                 << vorn::testing_support::listed(missing);
}

TEST_F(IspWizardTest, AnUnreadableEcuNameLeadsToTheBadFirmwarePageThenToTheSteps) {
    const String bad = file("bad.fin", info(1, false, true, false, EcuIdentity()));
    const String other = file("image.bin", info(2, true, false, false, EcuIdentity()));
    IspWizard* w = open();
    EXPECT_EQ(w->GetTitle(), "Program Firmware");
    EXPECT_EQ(w->currentPage(), w->firmwarePage());
    EXPECT_FALSE(next(w)) << "no file: Next is disabled";
    expectShowsPicture(w->firmwarePage(), gw::findThemedPng(String("info.png")).bitmap(w->firmwarePage()),
                       "the drag hint's picture");
    saveScreenshot(w, "isp-firmware-page.png");

    {
        // The scope takes the message boxes' texts, so nobody has to close them. Each text is
        // compared exactly, so the second check also shows that the first message is not still
        // part of it.
        vorn::AutomationCallScope boxes;
        pick(w->firmwarePage()->firmwarePicker(), other);
        EXPECT_FALSE(next(w));
        EXPECT_EQ(boxes.text(), "Only files of type 'fin' may be selected.");
        EXPECT_EQ(w->currentPage(), w->firmwarePage());
        pick(w->firmwarePage()->firmwarePicker(), vorn::fromNativePath(folder.file("gone.fin")));
        next(w);
        EXPECT_EQ(boxes.text(), "The selected firmware file does not exist.");
        EXPECT_EQ(w->currentPage(), w->firmwarePage());
    }
    // This file exists and has the right type, but its record is not valid. That leads to a page
    // of its own instead of a message box that keeps the user on the firmware page.
    pick(w->firmwarePage()->firmwarePicker(), bad);
    ASSERT_TRUE(next(w));
    ASSERT_EQ(w->currentPage(), w->badFirmwarePage());
    EXPECT_EQ(w->GetTitle(), "Program Firmware") << "no identity: the plain title";
    expectShowsPicture(w->badFirmwarePage(), gw::findThemedPng(String("warning.48x48.png")).bitmap(w->badFirmwarePage()),
                       "warning");
    EXPECT_FALSE(w->nextButton()->IsEnabled()) << "Next waits for the box";
    saveScreenshot(w, "isp-bad-firmware-page.png");

    // Ticked, but No to the question keeps the page.
    gw::CheckBox* anyway = w->badFirmwarePage()->programAnywayCheck();
    // Setting the box from code sends no event, so the wizard is told to work out its buttons
    // again.
    anyway->SetValue(true);
    w->updateButtons();
    EXPECT_TRUE(w->nextButton()->IsEnabled());
    {
        BoxAnswers answers({wxID_NO});
        w->goNext();
        EXPECT_TRUE(answers.said("strongly not recommended"));
    }
    EXPECT_EQ(w->currentPage(), w->badFirmwarePage());

    // A real click on Next, and Yes clicked in the question.
    using Driver = ModalDriver<gw::CustomDialog>;
    // Set up before the click, because the question runs its own modal loop while the click is
    // being handled.
    Driver yes(Driver::clickId(wxID_YES));
    const wxRect r = w->nextButton()->GetScreenRect();
    wxUIActionSimulator sim;
    // The simulator sends input through the window system, so nothing happens until the loop below
    // runs. The pointer goes to the middle of the button in screen coordinates.
    sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    sim.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return w->currentPage() == w->sequencePage(); }, 20s));
    EXPECT_EQ(w->sequencePage()->previous(), w->badFirmwarePage()) << "the calibration page was skipped";
    EXPECT_TRUE(w->sequencePage()->programFirmwareCheck()->IsChecked());
    saveScreenshot(w, "isp-sequence-page.png");
}

TEST_F(IspWizardTest, AMissingDefinitionThenTheCalibrationChecks) {
    // Valid and named, but with its definition not installed: this is the combination that routes
    // to the definition page.
    const String fw = file("rx46.fin", info(1, true, true, false, rx46));
    IspWizard* w = open();
    pick(w->firmwarePage()->firmwarePicker(), fw);
    // The title already follows the picked file, before Next is pressed.
    EXPECT_EQ(w->GetTitle(), String("Program Firmware - ") + rx46.displayName());
    ASSERT_TRUE(next(w));
    ASSERT_EQ(w->currentPage(), w->installVynPage());
    IspPageInstallVyn* page = w->installVynPage();
    EXPECT_NE(page->notInstalledLabel()->label()->unwrappedText().Find(rx46.displayName()), wxNOT_FOUND);
    EXPECT_FALSE(w->nextButton()->IsEnabled());
    expectShowsPicture(page->notInstalledLabel(), gw::bitmapOfResource(String("icon_chip_big_warn_png")),
                       "chip with warning");
    saveScreenshot(w, "isp-definition-page.png");
    page->programAnywayCheck()->SetValue(true);
    ASSERT_TRUE(next(w));
    ASSERT_EQ(w->currentPage(), w->calibrationPage()) << "ticked: on to the calibration";

    IspPageSelectCal* cal = w->calibrationPage();
    EXPECT_FALSE(w->nextButton()->IsEnabled()) << "no file, no auto-convert";
    {
        // The refusals are met in turn: a file that is not there, one that is no calibration, and
        // a proper calibration for another type of ECU. A refused file leaves the page where it is
        // and is not remembered.
        vorn::AutomationCallScope boxes;
        pick(cal->calibrationPicker(), vorn::fromNativePath(folder.file("none.ZolTune")));
        next(w);
        EXPECT_EQ(boxes.text(), "The selected calibration file does not exist.");
        folder.put("junk.ZolTune", "not a calibration");
        pick(cal->calibrationPicker(), vorn::fromNativePath(folder.file("junk.ZolTune")));
        next(w);
        EXPECT_EQ(boxes.text(), "The selected calibration could not be read.");
        // A real calibration saved from the simulated definition, whose identity is not RX46. It
        // can be read, so the type comparison is what turns it down.
        auto definition = fx::makeDefinition();
        auto calibration = fx::makeCalibration(definition.get());
        const String stored = vorn::fromNativePath(folder.file("sim.ZolTune"));
        ASSERT_TRUE(calibration->saveAs(stored));
        pick(cal->calibrationPicker(), stored);
        next(w);
        EXPECT_EQ(boxes.text(), "The selected calibration is for ECU's of type " +
                                    definition->identity().displayNameOrUnknown().ToStdString() +
                                    ".\n\nThis cannot be uploaded to an ECU of type " +
                                    rx46.displayName().ToStdString() + ".");
        EXPECT_EQ(w->currentPage(), w->calibrationPage());
        EXPECT_TRUE(isp::remembered().calibrationPath.empty());
    }
    saveScreenshot(w, "isp-calibration-page.png");
    cal->autoConvertRadio()->SetValue(true);
    // Enabled states are worked out in UI update events, which normally come when the program is
    // idle. Forcing them here lets the next lines check the controls without running the loop.
    w->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(cal->calibrationPicker()->IsEnabled());
    EXPECT_FALSE(cal->convertButton()->IsEnabled());
    ASSERT_TRUE(next(w)) << "auto-convert passes without a file";
    ASSERT_EQ(w->currentPage(), w->sequencePage());
    EXPECT_TRUE(isp::remembered().autoConvert);
    w->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_EQ(w->sequencePage()->programCalCheck()->GetLabel(), "Program Calibration")
        << "the definition is not installed";
}

TEST_F(IspWizardTest, TheStepsFollowTheFirmwareAndVerifyEcuInformationIsRemembered) {
    const String finx = file("pack.finx", info(3, true, true, true, rx46));
    const String named = file("named.fin", info(1, true, true, true, rx46));
    const String unnamed = file("co.bin", info(2, true, false, false, EcuIdentity()));
    IspWizard* w = open();
    IspPageSelectSequence* steps = w->sequencePage();
    // The file and calibrationSteps are the input; engine, clear and cal say which of the three
    // optional steps must be shown for them.
    struct Case {
        String file;
        bool calibrationSteps;
        bool engine, clear, cal;
    };
    // The same page serves the three cases, so refresh() has to bring steps back as well as hide
    // them. The .finx file shows none even with calibration steps on, the unnamed image then
    // brings back the engine step alone, and the named one shows all three.
    for (const Case& c : {Case{finx, true, false, false, false}, Case{unnamed, false, true, false, false},
                          Case{named, true, true, true, true}}) {
        SCOPED_TRACE(c.file.ToStdString());
        w->setFirmwareFile(c.file);
        steps->setCalibrationSteps(c.calibrationSteps);
        steps->refresh();
        EXPECT_EQ(steps->engineStoppedCheck()->IsShown(), c.engine);
        EXPECT_EQ(steps->clearCalCheck()->IsShown(), c.clear);
        EXPECT_EQ(steps->programCalCheck()->IsShown(), c.cal);
        EXPECT_TRUE(steps->programFirmwareCheck()->IsChecked());
        EXPECT_FALSE(steps->programFirmwareCheck()->IsEnabled());
    }
    // Installed definition and auto-convert: the converted calibration.
    w->calibrationPage()->autoConvertRadio()->SetValue(true);
    // The last case left an installed, named firmware in the wizard, which is what the label for a
    // converted calibration needs. The same choice without an installed definition keeps the plain
    // label, as the test before this one checks.
    steps->refresh();
    EXPECT_EQ(steps->programCalCheck()->GetLabel(), "Program Converted Calibration");
    w->calibrationPage()->programFileRadio()->SetValue(true);
    steps->refresh();
    EXPECT_EQ(steps->programCalCheck()->GetLabel(), "Program Calibration");

    EXPECT_TRUE(steps->verifyEcuInfoCheck()->IsChecked()) << "ticked by default";
    steps->verifyEcuInfoCheck()->SetValue(false);
    steps->engineStoppedCheck()->SetValue(false);
    steps->refresh();
    // The fallback is true, so a false result can come only from a stored value and not from a
    // missing one.
    EXPECT_FALSE(appSettings().user.value(String("isp/verify_ecu_info"), vorn::Variant(true)).toBool());
    {
        // A second settings object reads the file again, which shows that the choice reached the
        // disk and not just the settings in memory.
        UserSettings stored(false);
        stored.loadFromFile(vorn::Settings::defaultPath());
        EXPECT_FALSE(stored.value(String("isp/verify_ecu_info"), vorn::Variant(true)).toBool()) << "saved at once";
    }
    ASSERT_TRUE(vorn::testing_support::destroyAndWait(w));
    IspWizard* again = open();
    EXPECT_FALSE(again->sequencePage()->verifyEcuInfoCheck()->IsChecked()) << "the next wizard starts unticked";
    EXPECT_FALSE(again->sequencePage()->engineStoppedCheck()->IsChecked()) << "remembered for the run";
    EXPECT_TRUE(again->sequencePage()->clearCalCheck()->IsChecked());
}

TEST_F(IspWizardTest, TheDefinitionPickerFollowsThePairsAndTheEchoReadsOnce) {
    // Two files with the same identity. Only the path differs, so a definition that turned up for
    // b would show that the pairs go by something other than the file.
    const String a = file("a.fin", info(1, true, true, true, rx46));
    const String b = file("b.fin", info(1, true, true, true, rx46));
    folder.put("a.vyn", "definition");
    const String vyn = vorn::fromNativePath(folder.file("a.vyn"));
    IspWizard* w = open();
    IspPageSelectFin* page = w->firmwarePage();
    // Reset here so that a reading done while the wizard opened is not counted.
    reads = 0;
    w->setFirmwareFile(a);
    EXPECT_EQ(reads, 1) << "the picker's echo reads nothing again";
    EXPECT_EQ(page->firmwarePicker()->textField()->text(), a);
    EXPECT_EQ(page->vynPicker()->textField()->text(), "") << "no pair yet";

    // Leaving with a definition file stores the pair; the empty picker of
    // another firmware stores nothing.
    pick(page->vynPicker(), vyn);
    page->reinstallVynCheck()->SetValue(false);
    ASSERT_TRUE(next(w));
    EXPECT_EQ(isp::loadPairs(isp::pairsFilePath()), (isp::FirmwareVynPairs{{a, vyn}}));
    EXPECT_EQ(isp::history(String("fin")).front(), a);
    EXPECT_EQ(isp::history(String("vyn")).front(), vyn);
    EXPECT_EQ(isp::remembered().firmwarePath, a);
    w->Destroy();
    runLoopFor(50ms);

    IspWizard* second = open();
    EXPECT_EQ(second->firmwarePage()->firmwarePicker()->textField()->text(), a) << "the last firmware of the run";
    EXPECT_EQ(second->firmwarePage()->vynPicker()->textField()->text(), vyn) << "its definition from the pairs";
    // The firmware b has no pair, so the field must be emptied and not keep the definition that
    // came with a.
    pick(second->firmwarePage()->firmwarePicker(), b);
    EXPECT_EQ(second->firmwarePage()->vynPicker()->textField()->text(), "");
    ASSERT_TRUE(next(second));
    EXPECT_EQ(isp::loadPairs(isp::pairsFilePath()).size(), 1u);
}

// A firmware file that takes long to read is read off the GUI thread: a
// progress dialog over the wizard tells how far the reading is while the
// program's loop runs, and ends with the reading. Stopping it leaves the
// page where it was, with nothing read and no error box.
TEST_F(IspWizardTest, ALongReadingShowsItsProgressAndCanBeStopped) {
    const String slow = file("slow.fin", info(1, true, true, true, rx46));
    // Shared between the reader's thread and the GUI thread, hence atomic. The reader goes on
    // until release is set or its progress call reports a stop.
    std::atomic<bool> release{false}, stopSeen{false}, offTheGuiThread{false};
    const std::thread::id gui = std::this_thread::get_id();
    IspWizard::setFirmwareReader(
        [&](const String& path, FirmwareFileInfo& out, const std::function<bool(double)>& progress) {
            offTheGuiThread = std::this_thread::get_id() != gui;
            while (!release) {
                // A false return is the request to stop. The reader answers by throwing, so no
                // half-filled record is handed back, and the wizard must not show that exception
                // as an error.
                if (!progress(0.5)) {
                    stopSeen = true;
                    throw vorn::Exception(String("stopped"));
                }
                std::this_thread::sleep_for(2ms);
            }
            out = infos[vorn::toNativePath(path)];
            out.path = path;
        });
    IspWizard* w = open();
    vorn::AutomationCallScope boxes;
    using Driver = ModalDriver<gw::ProgressDialog>;
    {
        bool posted = false;
        // The first step waits until the reader's 0.5 shows as 50 on the gauge and then posts a
        // callback. The second waits until that callback has run and only then releases the
        // reader. Had the reading blocked the loop, posted would never turn true.
        Driver watch({[&](gw::ProgressDialog* d) {
                          EXPECT_EQ(d->GetParent(), w);
                          if (d->gauge()->GetValue() != 50) return Driver::stayOnThisStep();
                          wxTheApp->CallAfter([&] { posted = true; });
                      },
                      [&](gw::ProgressDialog*) {
                          if (!posted) return Driver::stayOnThisStep();
                          release = true;
                      }});
        // Returns once the reading has ended, so both steps of the driver run inside this call and
        // the driver has to exist before it.
        w->setFirmwareFile(slow);
        EXPECT_TRUE(posted) << "the program's loop ran during the reading";
    }
    EXPECT_TRUE(offTheGuiThread);
    EXPECT_FALSE(w->readingStopped());
    EXPECT_EQ(w->firmwareInfo().identity.name(), "RX46");
    EXPECT_EQ(boxes.text(), "");

    // Back to false, or the second reading would finish at once and leave nothing to stop.
    release = false;
    {
        // Moving and clicking are separate steps, so the loop can deal with the pointer's arrival
        // on the button before the click comes.
        Driver stop({[](gw::ProgressDialog* d) {
                         const wxRect r = d->abortButton()->GetScreenRect();
                         wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
                     },
                     [](gw::ProgressDialog*) { wxUIActionSimulator().MouseClick(); }});
        EXPECT_FALSE(next(w)) << "Next reads the file again, and the stop keeps the page";
    }
    EXPECT_TRUE(stopSeen);
    EXPECT_TRUE(w->readingStopped());
    EXPECT_EQ(w->currentPage(), w->firmwarePage());
    // The first reading had filled in a valid record for this same file; the stopped one must not
    // leave it standing.
    EXPECT_FALSE(w->firmwareInfo().valid);
    EXPECT_EQ(boxes.text(), "") << "a stop is no error";
}

TEST_F(IspWizardTest, TheMainProcessorFileAppearsOnlyForAnImageThatNeedsOne) {
    // The last argument sets packageFlag, the one thing here that makes the second picker appear.
    // The other two files go without it.
    const String co = file("co.bin", info(2, true, true, true, rx46, true));
    const String main = file("main.fin", info(1, true, true, true, rx46));
    const String plain = file("plain.fin", info(1, true, true, true, rx46));
    IspWizard* w = open();
    IspPageSelectFin* page = w->firmwarePage();
    EXPECT_FALSE(page->mainProcessorPicker()->IsShown());
    w->setFirmwareFile(co);
    EXPECT_TRUE(page->mainProcessorPicker()->IsShown());
    EXPECT_TRUE(page->mainProcessorLabel()->IsShown());
    w->setMainProcessorFile(main);
    EXPECT_EQ(page->mainProcessorPicker()->textField()->text(), main);
    // The main processor file has a history of its own and enters it as soon as it is set, without
    // leaving the page.
    EXPECT_EQ(isp::history(String("mainpro_fin")).front(), main);
    w->setFirmwareFile(plain);
    EXPECT_FALSE(page->mainProcessorPicker()->IsShown());
    EXPECT_EQ(page->mainProcessorPicker()->textField()->text(), "") << "the second file goes";
    ASSERT_TRUE(next(w));
    EXPECT_TRUE(w->mainProcessorPath().empty()) << "leaving the page takes the empty field";
    EXPECT_EQ(w->currentPage(), w->calibrationPage());
}

TEST_F(IspWizardTest, AutoModeShowsItsSummaryThenRunsAndEndsOnAResultPage) {
    const String fw = file("auto.fin", info(1, true, true, true, rx46));
    // Made by hand instead of through open(), because the request has to be given before the
    // wizard is shown: it decides the first page and the route.
    auto* w = new IspWizard(frame, mediator.get());
    AutoUpgradeRequest request;
    request.mainFirmwareFile = fw;
    request.eraseCalibration = true;
    w->startAutoUpgrade(request);
    EXPECT_TRUE(w->disconnectAfterSuccess()) << "not connected when preset";
    w->showModeless();
    ASSERT_EQ(w->currentPage(), w->autoPage());
    EXPECT_NE(w->autoPage()->label()->unwrappedText().Find("erased to defaults"), wxNOT_FOUND);
    // An automatic run starts from its summary, so the firmware page leads nowhere.
    EXPECT_EQ(w->firmwarePage()->next(), nullptr);
    wxStaticBitmap* chip = dynamic_cast<wxStaticBitmap*>(w->autoPage()->FindWindow("staticBitmap"));
    ASSERT_NE(chip, nullptr);
    expectShowsPicture(chip, gw::bitmapOfResource(String("icon_chip_big_png")), "chip");
    saveScreenshot(w, "isp-auto-page.png");
    {
        // The safety question answered No: aborted by the user.
        BoxAnswers answers({wxID_NO});
        // Next itself succeeds even though the question is answered No: the wizard does leave the
        // summary. The refusal ends the run, which is why the error page is already showing when
        // this returns.
        ASSERT_TRUE(next(w));
        EXPECT_TRUE(answers.said("Click 'Yes' when it is safe to continue."));
    }
    ASSERT_EQ(w->currentPage(), w->errorPage());
    EXPECT_EQ(w->errorPage()->label()->unwrappedText(), vorncom::ecuErrorText(8));
    EXPECT_FALSE(w->cancelButton()->IsShown());
    EXPECT_EQ(w->nextButton()->GetLabel(), "Fi&nish");
    ASSERT_NE(mediator->statusMessages().lastMessage(), nullptr);
    EXPECT_EQ(mediator->statusMessages().lastMessage()->text, "Firmware programming aborted");
    expectShowsPicture(w->errorPage(), gw::bitmapOfResource(String("icon_big_error_png")), "error picture");
    saveScreenshot(w, "isp-error-page.png");
    EXPECT_EQ(w->errorPage()->previous(), w->sequencePage()) << "Back returns to the steps";
    // The success page has its own picture.
    w->finish(0);
    ASSERT_EQ(w->currentPage(), w->successPage());
    expectShowsPicture(w->successPage(), gw::bitmapOfResource(String("icon_big_success_png")), "success picture");
    saveScreenshot(w, "isp-success-page.png");
}

TEST_F(IspWizardTest, OneWizardForTheCommandsAndAWarningBesideAnAutomaticOne) {
    const String fw = file("one.fin", info(1, true, true, true, rx46));
    const String other = file("two.fin", info(1, true, true, true, rx46));
    mediator->programFirmware();
    IspWizard* first = mediator->firmwareWizard();
    ASSERT_NE(first, nullptr);
    mediator->programFirmware();
    EXPECT_EQ(mediator->firmwareWizard(), first) << "brought forward, not made again";
    int wizards = 0;
    // Counts the windows themselves, because comparing the mediator's pointer would not reveal a
    // second wizard opened beside the first.
    for (wxWindow* win : wxTopLevelWindows) wizards += dynamic_cast<IspWizard*>(win) ? 1 : 0;
    EXPECT_EQ(wizards, 1);

    // On its firmware page it takes the file.
    mediator->uploadFirmwareFile(fw);
    EXPECT_EQ(first->firmwarePath(), fw);
    // Past that page it keeps its file and warns.
    first->showPage(first->sequencePage());
    {
        vorn::AutomationCallScope boxes;
        mediator->uploadFirmwareFile(other);
        EXPECT_EQ(boxes.text(),
                  "Program Firmware already in progress - close it or go back to select different firmware.");
    }
    EXPECT_EQ(first->firmwarePath(), fw);
    first->Destroy();
    // The mediator's pointer turns null once the window is really destroyed, which happens later
    // in the loop. Until then the mediator would still count this wizard as open.
    ASSERT_TRUE(runLoopUntil([&] { return mediator->firmwareWizard() == nullptr; }));

    // An automatic upgrade's wizard is not the mediator's: a file given now
    // warns, then opens the mediator's own wizard on it.
    AutoUpgradeRequest request;
    request.mainFirmwareFile = fw;
    IspWizard* automatic = openFirmwareWizard(*mediator, request);
    EXPECT_EQ(activeIspWizard().get(), automatic);
    EXPECT_EQ(mediator->firmwareWizard(), nullptr);
    {
        vorn::AutomationCallScope boxes;
        // Here the warning does not refuse the file, unlike the case above: the mediator's own
        // wizard opens on it afterwards, beside the automatic one.
        mediator->uploadFirmwareFile(other);
        EXPECT_EQ(boxes.text(), "Firmware Programming already in progress.");
    }
    ASSERT_NE(mediator->firmwareWizard(), nullptr);
    EXPECT_NE(mediator->firmwareWizard(), automatic);
    EXPECT_EQ(mediator->firmwareWizard()->firmwarePath(), other);
}

TEST_F(IspWizardTest, TheInternalLogWindowTheListCheckAndTheCorruptionQuestion) {
    int made = 0;
    isp::setLogDownloadDialogMaker([&](wxWindow* parent, EcuMediator&) -> wxWindow* {
        ++made;
        return new gw::Dialog(parent, String("Log Download"), wxDEFAULT_DIALOG_STYLE, wxID_ANY, wxString());
    });
    mediator->readDataLog();
    ASSERT_NE(mediator->logDownloadDialog(), nullptr);
    // Hidden, not destroyed, so the second call has an existing window to bring back and the maker
    // must not run again.
    mediator->logDownloadDialog()->Hide();
    mediator->readDataLog();
    EXPECT_EQ(made, 1) << "the open window is only shown";
    EXPECT_TRUE(mediator->logDownloadDialog()->IsShown());
    mediator->logDownloadDialog()->Destroy();

    int state = 0;
    // Captures state by reference, so each assignment below changes what the next check reports.
    // With 0 the user is asked and Cancel gives false, OK true; 1 and -1 pass without a question.
    isp::setInternalLogListCheck([&](vorncom::Ecu&) { return state; });
    {
        BoxAnswers answers({wxID_CANCEL, wxID_OK});
        EXPECT_FALSE(mediator->validateLogList());
        EXPECT_TRUE(answers.said("The internal logging list does not appear to be valid."));
        EXPECT_TRUE(mediator->validateLogList());
        state = 1;
        EXPECT_TRUE(mediator->validateLogList());
        state = -1;
        EXPECT_TRUE(mediator->validateLogList());
        EXPECT_EQ(answers.texts.size(), 2u) << "asked only for an entry that does not validate";
    }
    {
        BoxAnswers answers({wxID_YES, wxID_NO, wxID_CANCEL});
        // The results are numbers, not a plain yes or no: Yes gives 1, No gives 0 and closing the
        // box gives 2. A caller that treats the result as a bool would take a cancel for a yes.
        EXPECT_EQ(mediator->requestIgnoreCorruptedLogBlocks(), 1);
        EXPECT_EQ(mediator->requestIgnoreCorruptedLogBlocks(), 0);
        EXPECT_EQ(mediator->requestIgnoreCorruptedLogBlocks(), 2) << "closed: cancel";
        EXPECT_TRUE(answers.said("Log Data Corruption"));
    }
}

TEST_F(IspWizardTest, TheDefinitionFieldRemembersOnlyAcceptedFiles) {
    folder.put("chosen.vyn", "x");
    const String chosen = vorn::fromNativePath(folder.file("chosen.vyn"));
    bool accept = false;
    // Replaces the real file dialog. It reads accept when called, so one chooser serves for
    // cancelling and for choosing; when accepting, it fills in the path and folder as the dialog
    // would.
    const gw::FileDialogChooser previous = gw::setFileDialogChooser([&](gw::FileDialog&, gw::FileDialogChoice& choice) {
        if (!accept) return int(wxID_CANCEL);
        choice.paths = {chosen};
        choice.directory = vorn::fromNativePath(folder.str());
        return int(wxID_OK);
    });
    // Set before the field is made, because the field takes its starting path when it is
    // constructed.
    appSettings().user.lastVyn = String("/before.vyn");
    auto* first = new VynFileBrowseEdit(frame);
    EXPECT_EQ(first->path(), "/before.vyn");
    EXPECT_NE(first->wildcard().Find("ECU Definition Files ("), wxNOT_FOUND);
    first->browse();
    EXPECT_EQ(appSettings().user.lastVyn, "/before.vyn") << "cancelled: kept";
    accept = true;
    first->browse();
    EXPECT_EQ(appSettings().user.lastVyn, chosen);
    auto* second = new VynFileBrowseEdit(frame);
    EXPECT_EQ(second->path(), chosen);
    accept = false;
    second->browse();
    EXPECT_EQ(appSettings().user.lastVyn, chosen);
    // TearDown does not restore this hook, so the test puts the former chooser back itself; the
    // lambda refers to local variables that end here.
    gw::setFileDialogChooser(previous);
}

// Firmware files are kept in folders and under names beyond ASCII: picked
// as the user picks them, each is read by the program's own reader for its
// identity, and no box reports an error.
TEST_F(IspWizardTest, AFirmwareFileNamedBeyondAsciiIsReadForItsIdentity) {
    // An empty reader brings back the program's own, so this test depends on the bytes of the
    // files and not on records.
    IspWizard::setFirmwareReader({});
    IspWizard* w = open();
    // The names are spelled as UTF-8 bytes, independent of how this source is encoded. The first
    // literal is split after \x9C because a hex escape takes in every hex digit that follows, and
    // the b of "bung" is one.
    for (const char* name : {"\xC3\x9C" "bung \xC3\xB8/caf\xC3\xA9.fin",
                             "Firmware \xE6\x97\xA5\xE6\x9C\xAC/zweite-\xC3\x9F \xE6\x97\xA5\xE6\x9C\xAC.fin"}) {
        SCOPED_TRACE(name);
        std::filesystem::create_directories(std::filesystem::path(folder.file(name)).parent_path());
        // An image naming ENGINE01 version 02X04.
        std::string image(0x300, '\0');
        // Thirteen characters replace thirteen zero bytes at offset 0x200, so the image keeps its
        // length of 0x300. The reader must split them into the eight of the name, ENGINE01, and
        // the five of the version, 02X04.
        image.replace(0x200, 13, "ENGINE0102X04");
        folder.put(name, image);
        // Converted explicitly from UTF-8, so the path does not depend on the locale the tests run
        // under.
        const String path(wxString::FromUTF8(folder.file(name)));
        vorn::AutomationCallScope boxes;
        pick(w->firmwarePage()->firmwarePicker(), path);
        EXPECT_EQ(boxes.text(), "");
        EXPECT_EQ(w->firmwarePath(), path);
        EXPECT_TRUE(w->firmwareInfo().valid);
        EXPECT_EQ(w->firmwareInfo().identity.name(), "ENGINE01");
        EXPECT_EQ(w->firmwareInfo().identity.version(), "02X04");
    }
}

// ---- end to end: the simulated ECU through the real comms engine ----

// The diagnostic log's lines.
class LogLines {
public:
    // Installs a logger for the whole process whose policy writes into this object. The destructor
    // removes it before the members go, so no line is written into a destroyed list.
    LogLines() { vorn::logging::Logger::install(std::make_unique<vorn::logging::Logger>(std::make_unique<Policy>(*this))); }
    ~LogLines() { vorn::logging::Logger::install(nullptr); }
    bool contains(const std::string& part) const {
        // Lines may come from other threads while a test is searching them, so reading and writing
        // take the same lock.
        std::lock_guard lock(m_lock);
        for (const auto& line : m_lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

private:
    class Policy : public vorn::logging::LoggerPolicy {
    public:
        explicit Policy(LogLines& owner) : m_owner(owner) {}
        void write(const std::string& line) override {
            std::lock_guard lock(m_owner.m_lock);
            m_owner.m_lines.push_back(line);
        }
        void flush() override {}

    private:
        LogLines& m_owner;
    };
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
};

class IspEndToEnd : public IspWizardTest {
protected:
    LogLines log;
    void SetUp() override {
        IspWizardTest::SetUp();
        IspWizard::setFirmwareReader({});
        appSettings().user.safetyWarning = false;
        // The ECU and the program each get their own definition object with the same content, so
        // neither side sees changes the other makes to it.
        simDefinition = fx::makeDefinition();
        hostDefinition = fx::makeDefinition();
        // A port of the simulator type gets the simulated line; the real engine above it is
        // unchanged. TestMediator names this same type, and the two must agree or no connection
        // reaches the simulation.
        vorncom::CommsApi::setPortFactory(vorncom::comms::port_type::kSimulator,
                                          [](const vorncom::EcuPortDescription&) {
                                              return std::make_shared<fx::SimCommsFactory>();
                                          });
        vorncom::CommsApi::setProtocolLookup([](const vorncom::Vyn&, const std::string&) { return fx::protocol(); });
        mediator = std::make_unique<TestMediator>(&host, hostDefinition);
        // Opens the host's definition for an ECU that matches it and gives a null pointer for any
        // other, as when no definition is installed.
        vorncom::setVynOpener([this](const EcuIdentity& id) {
            return id.matches(hostDefinition->identity()) ? hostDefinition : vorn::RefCountedGuardedPtr<vorncom::Vyn>();
        });
    }
    void TearDown() override {
        // The connection ends first, because the engine may use the hooks below for as long as it
        // runs. The base then clears up the windows, the mediator and the paths.
        if (mediator) mediator->closeConnectionAndWait();
        vorncom::setVynOpener({});
        vorncom::CommsApi::setPortFactory(vorncom::comms::port_type::kSimulator, {});
        vorncom::CommsApi::setProtocolLookup({});
        IspWizardTest::TearDown();
    }
    // Fixes the two things that otherwise depend on the user's setup: which port to connect to,
    // and which definition belongs to the connected ECU.
    class TestMediator : public EcuMediator {
    public:
        TestMediator(IEcuMediatorHost* host, vorn::RefCountedGuardedPtr<vorncom::Vyn> definition)
            : EcuMediator(host), m_definition(std::move(definition)) {}
        std::optional<vorncom::EcuPortDescription> connectionPort() override {
            return vorncom::EcuPortDescription{vorncom::comms::port_type::kSimulator, String("Simulator"), 0};
        }
        vorn::RefCountedGuardedPtr<vorncom::Vyn> definitionForIdentity(const EcuIdentity&) override {
            return m_definition;
        }

    private:
        vorn::RefCountedGuardedPtr<vorncom::Vyn> m_definition;
    };
    // A firmware image that names the simulated ECU, or (named false) one
    // whose ECU name cannot be read.
    String firmwareFile(const std::string& name, bool named = true) {
        // The identity lies as JSON between 200 and 300 bytes of filler, so the reader has to find
        // it inside the image. Without it the file is 500 bytes of filler and has no name to find.
        std::string bytes(200, '\x01');
        if (named) bytes += simDefinition->identity().toJson();
        bytes += std::string(300, '\x02');
        folder.put(name, bytes);
        return vorn::fromNativePath(folder.file(name));
    }
    bool online() const { return (mediator->commsStatus() & 0x13) == 3; }
    IspWizard* startAuto(const AutoUpgradeRequest& request) {
        IspWizard* w = openFirmwareWizard(*mediator, request);
        return w;
    }
    // Compares 16 bytes from the start of the first region with the test pattern, so clearing the
    // calibration would show up. False as long as no simulation has started.
    bool regionsHoldThePattern() {
        if (!sim) return false;
        const auto bytes = sim->image().readRange(vorncom::EcuDataRef{fx::kRegion1, 16, 0});
        for (uint32_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] != fx::patternByte(fx::kRegion1 + i)) return false;
        return true;
    }

    vorn::RefCountedGuardedPtr<vorncom::Vyn> simDefinition;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> hostDefinition;
    // Not owned, and null until the simulation starts. Tests check it before use, because a run
    // that fails early may never get that far.
    vorncom::EcuSimulation* sim = nullptr;
    // Declared after simDefinition and sim, which its callback uses, and therefore destroyed
    // before them. It runs when the simulation starts, long after SetUp has filled the definition
    // in.
    fx::SimStarter starter{[this](vorncom::EcuSimulation& started) {
        fx::prepareSimulation(started, simDefinition.get());
        sim = &started;
    }};
};

TEST_F(IspEndToEnd, AnAutomaticUpgradeProgramsTheFirmwareSynchronisesAndDisconnectsAgain) {
    // An image without an ECU name: the ECU keeps its identity, and the type
    // question (no name against the ECU's) is answered Yes.
    const String fw = firmwareFile("upgrade.fin", false);
    AutoUpgradeRequest request;
    request.mainFirmwareFile = fw;
    BoxAnswers answers({wxID_YES, wxID_YES});
    IspWizard* w = startAuto(request);
    EXPECT_TRUE(w->disconnectAfterSuccess());
    ASSERT_TRUE(next(w));
    ASSERT_EQ(w->currentPage(), w->programmingPage());
    EXPECT_FALSE(w->backButton()->IsEnabled());
    // Waits for the end of the run, good or bad, so a failure is reported at once with the
    // wizard's status text instead of after two minutes.
    ASSERT_TRUE(runLoopUntil([&] { return w->programmingPage()->runDone(); }, 120s))
        << w->programmingPage()->statusLabel()->unwrappedText().ToStdString();
    EXPECT_EQ(w->programmingPage()->runResult(), 0u) << w->errorPage()->label()->unwrappedText().ToStdString();
    EXPECT_EQ(w->currentPage(), w->successPage());
    using S = isp::Step;
    // The request asks for neither erasing nor converting, so the plan holds no calibration steps
    // beyond the synchronising at the end. The order matters: the firmware goes in after the
    // clearing, and the ECU has to be reconnected before it can be synchronised.
    EXPECT_EQ(w->programmingPage()->plannedSteps(),
              (std::vector<S>{S::Connect, S::CheckEngine, S::PreClear, S::Firmware, S::Reconnect, S::Synchronise}));
    ASSERT_NE(sim, nullptr);
    std::ifstream in(vorn::toFsPath(fw), std::ios::binary);
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<uint8_t> received = sim->ispImage();
    // The ECU's image may be longer than the file, so the comparison covers the file's length and
    // first makes sure that much has arrived.
    ASSERT_GE(received.size(), image.size());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), received.begin())) << "the ECU holds the new image";
    EXPECT_TRUE(mediator->calibration()->calibrationSynchronised) << "the calibration step ran";
    EXPECT_EQ(answers.unexpected, 0);
    // The success page comes before the connection is down, so this needs a wait of its own. It is
    // done when the lowest status bit is clear and the mediator has finished closing.
    ASSERT_TRUE(runLoopUntil([&] { return (mediator->commsStatus() & 1) == 0 && !mediator->isClosing(); }, 30s))
        << "disconnected again, as it was";
}

TEST_F(IspEndToEnd, AFailedRunEndsOnTheErrorPageAndOffersItsBackups) {
    const String fw = firmwareFile("convert.fin");
    AutoUpgradeRequest request;
    request.mainFirmwareFile = fw;
    request.convertCalibration = true;
    // The conversion works; the run is then stopped while the firmware goes.
    BoxAnswers answers({wxID_YES});
    IspWizard* w = startAuto(request);
    ASSERT_TRUE(next(w));
    IspPagePerformComms* page = w->programmingPage();
    // Also stops waiting when the run ends, so an early failure is reported straight away by the
    // next line.
    ASSERT_TRUE(runLoopUntil([&] { return page->convertedReady() || page->runDone(); }, 60s));
    ASSERT_TRUE(page->convertedReady()) << page->statusLabel()->unwrappedText().ToStdString();
    EXPECT_TRUE(vorn::fileExists(page->downloadedPath()));
    // Once the image is in, the run waits for the ECU to come back.
    ASSERT_TRUE(runLoopUntil([&] { return (sim && !sim->ispImage().empty()) || page->runDone(); }, 60s));
    // The point at which to interfere: the image is in the ECU, yet the run is not finished.
    ASSERT_FALSE(page->runDone());
    EXPECT_TRUE(page->ecuChanged());
    // Cancel asks first; No keeps the run.
    ASSERT_EQ(w->currentPage(), page);
    EXPECT_TRUE(page->running());
    // Queued before reject(), which opens the question and does not return until it is answered.
    answers.add(wxID_NO);
    w->reject();
    EXPECT_TRUE(answers.said("Are you sure you wish to abort the firmware programming procedure?"));
    EXPECT_TRUE(answers.said("This is not advisable and may result in the ECU becoming unusable."));
    EXPECT_TRUE(w->IsShown());
    // The ECU is reset meanwhile: every running transaction is stopped.
    answers.add(wxID_NO);  // the backup offer
    mediator->abortActiveTransactions();
    ASSERT_TRUE(runLoopUntil([&] { return page->runDone(); }, 60s));
    EXPECT_NE(page->runResult(), 0u);
    EXPECT_EQ(w->currentPage(), w->errorPage());
    // The offer follows the error page and is not part of the run, so it is waited for separately.
    ASSERT_TRUE(runLoopUntil([&] { return answers.said("Save a backup of original and/or converted calibrations?"); },
                             20s));
    EXPECT_EQ(answers.unexpected, 0);
}

TEST_F(IspEndToEnd, AConversionThatFailsNeverClearsTheEcu) {
    const String fw = firmwareFile("noconvert.fin");
    // A null calibration is how a converter reports failure. The test needs the run to stop on it
    // before anything on the ECU changes.
    isp::setCalibrationConverter(
        [](wxWindow*, vorncom::Calibration&, const EcuIdentity&) { return vorn::RefCountedGuardedPtr<vorncom::Calibration>(); });
    AutoUpgradeRequest request;
    request.mainFirmwareFile = fw;
    request.convertCalibration = true;
    BoxAnswers answers({wxID_YES, wxID_NO});
    IspWizard* w = startAuto(request);
    ASSERT_TRUE(next(w));
    IspPagePerformComms* page = w->programmingPage();
    ASSERT_TRUE(runLoopUntil([&] { return page->runDone(); }, 60s));
    EXPECT_NE(page->runResult(), 0u);
    EXPECT_EQ(page->statusLabel()->unwrappedText(), "The calibration conversion failed - aborted firmware upload.");
    // The next two checks mean something only if the ECU was really reached. Without a simulation
    // there would be no image to find empty.
    ASSERT_NE(sim, nullptr);
    EXPECT_TRUE(sim->ispImage().empty()) << "no firmware sent";
    EXPECT_TRUE(regionsHoldThePattern()) << "the calibration was not cleared";
}

}  // namespace
