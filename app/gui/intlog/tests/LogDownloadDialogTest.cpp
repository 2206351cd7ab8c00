// The log download window on the real toolkit with a scripted download in
// place of the ECU: the questions the download asks, the processing of
// what it read, each way a run ends, and saving the log by a move or, with
// changed notes, by a rewrite through the store.
#include "app/gui/intlog/LogDownloadDialog.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/gui/intlog/LogDownloadEraseDialog.h"
#include "app/gui/intlog/TransferRateSwitchDialog.h"
#include "app/gui/mediator/EcuMediator.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Vyn.h"
#include "ecu/operations/EcuValueOps.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/base/Corvane5.h"
#include "ecu/session/base/EcuError.h"
#include "ecu/testsupport/operations/InternalLogFixtures.h"
#include "framework/core/AppFolders.h"
#include "framework/core/FsPath.h"
#include "framework/core/Settings.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/DirBrowseEdit.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/TaskDialog.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace gw = vorn::gui::wx;
using vorn::String;
using vorn::testing_support::runLoopUntil;
using namespace std::chrono_literals;

namespace {

std::string utf8(const wxString& text) { return std::string(text.utf8_str()); }

// What a scripted download does, in order: report, ask the rate question,
// write the raw file, wait (until aborted when holding), ask the erase
// question, end with the code.
struct Script {
    bool askRate = false;
    std::string rawBytes;
    // While this is set the download keeps reporting progress and ends only through an abort,
    // which gives a test time to act on a running download.
    bool hold = false;
    bool askErase = false;
    vorncom::EcuError code = 0;
};

// The fixture owns the outcome and the download writes to it by reference, so the answers can
// still be read once the transaction is gone. An eraseAnswer of -1 means that the erase question
// was not answered.
struct Outcome {
    bool rateAsked = false;
    bool rateSwitched = false;
    unsigned rate = 0;
    int eraseAnswer = -1;
    int starts = 0;
};

class Ticker : public wxTimer {
public:
    // Must be set before the timer starts: calling an empty std::function throws.
    std::function<void()> onTick;
    void Notify() override { onTick(); }
};

// The run has two halves. onStart does the part up to the written raw file within the caller's
// stack, and tick, called by the timer from the event loop, does the rest. The hooks it calls
// (chooseTransferRate, prepareFile, askErase) are optional and are tested before use.
class ScriptedDownload : public vorncom::EcuDownloadLog {
public:
    ScriptedDownload(const String& path, const Script& script, Outcome& outcome, vorncom::EcuObject* rateObject)
        : EcuDownloadLog(path), m_script(script), m_outcome(outcome), m_rateObject(rateObject) {
        m_ticker.onTick = [this] { tick(); };
    }

    bool onStart() override {
        ++m_outcome.starts;
        vorn::GuardedPtr<vorncom::EcuTransaction> self(this);
        postMessage(String("Reading log"), vorncom::MsgInformation);
        postMessage(String("block 1 of 3"), vorncom::MsgStatus);
        if (m_script.askRate && chooseTransferRate) {
            vorncom::TransferRateSwitchRequest request;
            // The request goes in with 19200 as both the definition's rate and the current one.
            // The chooser may change request.rate, which is why the outcome takes the rate from
            // the request after the call and not from the number set here.
            request.object = m_rateObject;
            request.definitionRate = 19200;
            request.rate = 19200;
            m_outcome.rateAsked = true;
            m_outcome.rateSwitched = chooseTransferRate(request);
            m_outcome.rate = request.rate;
        }
        if (!self) return false;
        // The loop runs while the rate question is open, so an abort can arrive there. It ends the
        // run before the raw file is prepared or written.
        if (abortRequested) {
            finish(vorncom::ecu_error::kAbortedByUser);
            return false;
        }
        if (prepareFile) prepareFile(logPath);
        // The stamp is taken after prepareFile and before the bytes are written, so it describes
        // the file as it stood ahead of this run's data.
        fileStamp = vorncom::fileWriteStamp(logPath);
        downloading = true;
        // With no bytes in the script nothing is opened or written here, so a run without data
        // does not leave an empty file of its own making.
        if (!m_script.rawBytes.empty()) {
            std::ofstream out(vorn::toFsPath(logPath), std::ios::binary);
            out << m_script.rawBytes;
        }
        // The timer repeats every 20 ms. Ending the run from a tick means that finish is not
        // called inside onStart on the successful path, so the window gets back to its event loop
        // first.
        m_ticker.Start(20);
        return true;
    }

private:
    void tick() {
        (*signals.progress)(0.5, signals.observerId);
        // The timer is left running while holding, so an abort is noticed at the next tick, about
        // 20 ms later. Stopping it before this line would leave a held download without an end.
        if (m_script.hold && !abortRequested) return;
        // Stopped before the erase question, since the question's modal loop would deliver further
        // ticks and each would ask again.
        m_ticker.Stop();
        vorn::RefCountedGuardedPtr<vorncom::EcuTransaction> keep(this);
        // An abort is checked ahead of the erase question, so an aborted download does not ask
        // about erasing. It ends with kAborted, while backing out of a question ends with
        // kAbortedByUser.
        if (abortRequested) {
            finish(vorncom::ecu_error::kAborted);
            return;
        }
        if (m_script.askErase && askErase) {
            m_outcome.eraseAnswer = askErase();
            if (!keep.isAlive()) return;
            // Answer 2 calls the run off, whatever code the script holds. Other answers, such as 1
            // for erasing, are recorded and the run goes on to the scripted code.
            if (m_outcome.eraseAnswer == 2) {
                finish(vorncom::ecu_error::kAbortedByUser);
                return;
            }
        }
        finish(m_script.code);
    }

    // A copy, taken when the download is made: changing the fixture's script after open() has no
    // effect on the run in progress.
    Script m_script;
    Outcome& m_outcome;
    vorncom::EcuObject* m_rateObject;
    Ticker m_ticker;
};

// Builds a small log that the real processing accepts. The nine codes go with nine entries of 2 in
// the frame description, so the two counts have to be changed together; the 40 markers all equal
// the start marker.
std::string smallLog() {
    vorncom::log_fixtures::FrameLog log;
    log.type = 5;
    log.codes.assign(9, 0x2001);
    log.startMarker = 0x0101;
    log.markers.assign(40, 0x0101);
    log.frameBytes = vorncom::log_fixtures::frameBytes1245(std::vector<uint32_t>(9, 2));
    return log.build();
}

// A plain function, because the accessor is installed as a function pointer. It hands on the
// object set by setAppSettings, so code using either way in reads the same settings.
vorn::ISettings* testSettings() { return gw::appSettingsObject(); }

class LogDownload : public ::testing::Test {
protected:
    // The order matters: the settings and the definition must be in place before rawName(), which
    // builds a dialog and derives the file name from the definition.
    void SetUp() override {
        gw::setAppSettings(&settings);
        vorn::setAppSettingsAccessor(&testSettings);
        settings.setValue(String("last_log"), vorn::Variant(String(String::FromUTF8(folder.str().c_str()))));
        settings.setValue(String("log_wizard_open_in_app"), vorn::Variant(String("<none>")));
        definition->setName(String(L"Bench ECU"));
        // The fixture keeps a plain pointer to the option it hands to the definition's list. It
        // does not delete the option, and the pointer is of use only while the definition lives.
        rate = static_cast<vorncom::Option*>(definition->options().append(
            new vorncom::Option(definition.get(), String(L"QVBaudEx"), vorncom::EcuDataRef{0x1400, 4, 0})));
        mediator.calibration()->setVyn(definition.get());
        // The raw file lies in the application's data folder and not in the temporary one, so a
        // file from an earlier test would still be there. Removing a file that does not exist is
        // no error.
        std::filesystem::remove(vorn::toFsPath(rawName()));
        // The maker runs when a window starts its download and reads script at that moment, so a
        // test must fill in the script before open(). It captures the fixture, so TearDown has to
        // take it out again.
        setLogDownloadTransactionMaker([this](const String& path) {
            return vorn::RefCountedGuardedPtr<vorncom::EcuTransaction>(
                new ScriptedDownload(path, script, outcome, rate));
        });
        qvcore::forgetRate(String(L"Bench ECU"));
    }
    // The window goes first, and the loop runs until it is really deleted, because it uses the
    // mediator, the settings and the maker that are taken away below. A window that closed itself
    // has already cleared the weak reference.
    void TearDown() override {
        if (dialog) {
            wxWeakRef<wxWindow> alive(dialog.get());
            dialog->Destroy();
            EXPECT_TRUE(runLoopUntil([&] { return alive.get() == nullptr; }));
        }
        setLogDownloadTransactionMaker({});
        mediator.calibration()->setVyn(nullptr);
        vorn::setAppSettingsAccessor(nullptr);
        gw::setAppSettings(nullptr);
    }

    // Asks a dialog that is built for this call and not shown, so no download starts. The name
    // follows the definition as it is now, and is empty when the calibration has none.
    String rawName() {
        LogDownloadDialog probe(frame.frame, mediator);
        return probe.rawLogFileName();
    }
    // Opens the window the way the mediator does and waits until it runs.
    LogDownloadDialog* open() {
        dialog = new LogDownloadDialog(frame.frame, mediator);
        // The window is on the heap and deletes itself when closed, which is why the fixture holds
        // it by a weak reference and tests look at that reference after a save.
        dialog->setDestroyOnClose(true);
        dialog->Show();
        // Stops at the start of the download, not at its end: a test that needs the result must
        // call waitFinished() as well.
        EXPECT_TRUE(runLoopUntil([&] { return outcome.starts > 0; })) << "the download starts once shown";
        return dialog;
    }
    // A run is over when the result code has left 1, the transaction is released and the
    // processing thread is gone; one of these alone can hold too early. A window that has vanished
    // also counts as finished, so true does not by itself prove that dialog can be used.
    bool waitFinished() {
        return runLoopUntil([&] {
            return !dialog || (dialog->state().resultCode != 1 && !dialog->state().transaction.isAlive() &&
                               !dialog->state().processThread);
        }, 20s);
    }
    // Turns the messages into plain pairs of text and level, which gtest can compare and print.
    std::vector<std::pair<std::string, int>> rows() const {
        std::vector<std::pair<std::string, int>> out;
        for (const qvcore::LogDownloadMessage& m : dialog->state().messages.items)
            out.emplace_back(vorn::toUtf8(m.text), int(m.level));
        return out;
    }
    // Both the whole text and the level must match. An error text of level 3 is not found when
    // asked for with level 0.
    bool said(const std::string& text, int level) const {
        for (const auto& row : rows())
            if (row.first == text && row.second == level) return true;
        return false;
    }
    // Setting a wxCheckBox from code sends no event, so its handler is called by hand. Automatic
    // naming goes off before the path is set, and the last call brings the Save button in line
    // with the new path.
    void saveAs(const std::string& path) {
        dialog->autoFileNaming()->SetValue(false);
        dialog->onAutoFileNamingToggled();
        dialog->filePicker()->setPath(String::FromUTF8(path.c_str()));
        dialog->updateControlStates();
    }

    vorn::Settings settings;
    vorn::testing_support::TempFolder folder;
    vorn::testing_support::TestFrame frame{"log download", wxSize(600, 700)};
    EcuMediator mediator{nullptr};
    // Members are destroyed in reverse order, so the fixture lets go of the definition before the
    // mediator goes. TearDown has taken it out of the calibration by then.
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition{new vorncom::Vyn};
    vorncom::Option* rate = nullptr;
    Script script;
    Outcome outcome;
    wxWeakRef<LogDownloadDialog> dialog;
};

// Clicks a named control with the real pointer in two steps, so the event loop can handle the move
// before the click arrives. The pointer goes to the middle: a control at x 100 with width 80 is
// clicked at x 140. The name is kept as a pointer, so pass a string literal.
template <class D>
std::vector<typename vorn::testing_support::ModalDriver<D>::Step> clickNamed(const char* name) {
    return {[name](D* d) {
                wxWindow* w = d->FindWindowByName(name, d);
                ASSERT_NE(w, nullptr) << name;
                const wxRect r = w->GetScreenRect();
                wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
            },
            [](D*) { wxUIActionSimulator().MouseClick(); }};
}

void keepScreenshot(wxWindow* window, const char* name) {
    wxFileName::Mkdir(INTLOG_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    vorn::testing_support::ScreenPixels pixels(window);
    if (pixels.ok()) pixels.image().SaveFile(wxString(INTLOG_SCREENSHOT_FOLDER) + "/" + name, wxBITMAP_TYPE_PNG);
}

}  // namespace

TEST_F(LogDownload, TheRawFileIsNamedFromTheDefinitionAndStaysInTheDataFolder) {
    struct Case {
        const wchar_t* name;
        const char* file;
    };
    // Outer spaces are cut and inner ones stay. Dots, slashes, backslashes and colons each become
    // one underscore: the six characters of "../../" give six underscores, then "etc", one more
    // for the slash, and "x".
    for (const Case c : {Case{L"  Bench ECU ", "intlograw.Bench ECU.bin"},
                         Case{L"../../etc/x", "intlograw.______etc_x.bin"}, Case{L"a/b\\c:d", "intlograw.a_b_c_d.bin"}}) {
        definition->setName(String(c.name));
        const std::filesystem::path raw = vorn::toFsPath(rawName());
        EXPECT_EQ(raw.filename().string(), c.file);
        // The folder is checked apart from the name, so a definition name with path parts in it
        // cannot pass by matching the file name alone.
        EXPECT_EQ(raw.parent_path(), vorn::toFsPath(vorn::appFolder(1, true)));
    }
    mediator.calibration()->setVyn(nullptr);
    EXPECT_EQ(rawName(), String()) << "no definition, no name";
}

TEST_F(LogDownload, EachEndOfARunShowsItsRowsHeaderAndWhetherTheLogCanBeSaved) {
    // The download is held so that it does not end by itself; each case then calls finishRun
    // directly with its own code and text.
    script.hold = true;
    struct Case {
        int code;
        const char* text;
        const char* header;
        const char* icon;
        const char* redRow;  // null: none
        bool savable;
    };
    // Code 12 appears twice because the text decides the message: empty gives the "no log data"
    // line, and a text gives the "processing failed" line with that text appended. Code 27 has a
    // red row and can still be saved, since the log was read and only the erase failed.
    const std::vector<Case> cases{
        {0, "", "Download Succeeded.", "icon_big_success_png", nullptr, true},
        {27, "", "Downloading Log...", "icon_big_download_png", "Log was downloaded but failed to erase log", true},
        {12, "", "No log data is available for download.", "icon_big_error_png",
         "No log data is available for download.", false},
        {12, "bad frames", "Processing of the downloaded log failed:\n\nbad frames", "icon_big_error_png",
         "Processing of the downloaded log failed:\n\nbad frames", false},
        {14, "no memory", "Processing of the downloaded log failed:\n\nno memory", "icon_big_error_png",
         "Processing of the downloaded log failed:\n\nno memory", false},
        {5, "", "The internal log download procedure failed.", "icon_big_error_png",
         "The internal log download procedure failed.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        open();
        // A valid target is set before the run ends, so whether Save is enabled depends on the
        // data alone.
        saveAs(folder.file("log.stf"));
        dialog->finishRun(c.code, String::FromUTF8(c.text));
        EXPECT_EQ(utf8(dialog->header()->unwrappedText()), c.header);
        EXPECT_EQ(vorn::toUtf8(dialog->headerIcon()), c.icon);
        std::vector<std::pair<std::string, int>> red;
        // Level 0 is an ordinary row. Collecting all the others shows that a case has exactly one
        // error row, or none.
        for (const auto& row : rows())
            if (row.second != 0) red.push_back(row);
        if (c.redRow)
            EXPECT_EQ(red, (std::vector<std::pair<std::string, int>>{{c.redRow, 3}}));
        else
            EXPECT_TRUE(red.empty());
        EXPECT_EQ(rows().front().first, "Starting download");
        EXPECT_TRUE(said("Processing Complete.", 0));
        EXPECT_EQ(dialog->state().dataAvailable, c.savable);
        EXPECT_EQ(dialog->saveButton()->IsEnabled(), c.savable);
        EXPECT_EQ(dialog->progressBar()->GetValue(), c.savable ? 100 : 0);
        EXPECT_EQ(utf8(dialog->cancelButton()->GetLabel()), c.savable ? "Discard" : "&Cancel");
        EXPECT_FALSE(dialog->progressBar()->IsEnabled());
        EXPECT_FALSE(dialog->state().transaction.isAlive()) << "the run let go of its transaction";
        // Only a savable run fills the bar, and the progress refresh must not pull it back
        // afterwards.
        if (c.savable) {
            // Later ticks keep the bar full.
            dialog->refreshProgress();
            EXPECT_EQ(dialog->progressBar()->GetValue(), 100);
        }
        if (c.code == 27) {
            // The red row as drawn: the last row's cell, left of its text.
            gw::ModelGridAuto* grid = dialog->messageGrid();
            const int last = dialog->state().messages.count() - 1;
            // The grid may not be laid out or on screen at the first try, so the whole look is
            // repeated: repaint, find the cell, turn its position into screen coordinates and read
            // a single pixel.
            ASSERT_TRUE(runLoopUntil([&] {
                grid->Refresh();
                grid->Update();
                if (!grid->IsShownOnScreen() || grid->visibleCellRect(last, 0).IsEmpty()) return false;
                const wxRect cell = grid->visibleCellRect(last, 0);
                const wxPoint at = grid->viewport()->ClientToScreen(wxPoint(cell.x + 2, cell.y + cell.height / 2));
                vorn::testing_support::ScreenPixels pixels(wxRect(at, wxSize(1, 1)));
                const wxColour colour = pixels.at(0, 0);
                return colour.Red() > 200 && colour.Green() < 60 && colour.Blue() < 60;
            })) << "the last row is red";
            keepScreenshot(dialog, "log-download-erase-failed.png");
        }
        wxWeakRef<wxWindow> alive(dialog.get());
        dialog->Destroy();
        ASSERT_TRUE(runLoopUntil([&] { return alive.get() == nullptr; }));
        // open() waits for starts to rise above 0. Without this reset the count from the previous
        // case would satisfy it before the next download had started.
        outcome = Outcome();
    }
}

TEST_F(LogDownload, ADownloadAsksItsQuestionsProcessesTheLogAndMovesItUnderThePickedName) {
    script.askRate = true;
    script.askErase = true;
    script.rawBytes = smallLog();
    using RateDriver = vorn::testing_support::ModalDriver<TransferRateSwitchDialog>;
    using EraseDriver = vorn::testing_support::ModalDriver<LogDownloadEraseDialog>;
    // Both drivers must exist before the window opens, because the questions come up in modal
    // loops while open() and waitFinished() are still running.
    RateDriver rateDriver(clickNamed<TransferRateSwitchDialog>("TransferRateSwitchDialog/dontSwitch"));
    EraseDriver eraseDriver(EraseDriver::clickId(LogDownloadEraseDialog::kEraseId));
    open();
    ASSERT_TRUE(waitFinished());
    EXPECT_TRUE(outcome.rateAsked);
    EXPECT_FALSE(outcome.rateSwitched);
    // 19200 went in with the request and 0 came back: declining the switch clears the rate as well
    // as answering false.
    EXPECT_EQ(outcome.rate, 0u);
    EXPECT_EQ(outcome.eraseAnswer, 1) << "Erase ECU";
    EXPECT_EQ(dialog->state().resultCode, 0);
    EXPECT_EQ(utf8(dialog->header()->unwrappedText()), "Download Succeeded.");
    EXPECT_TRUE(said("Reading log", 0));
    EXPECT_TRUE(said("Processing log...", 0));
    EXPECT_FALSE(said("block 1 of 3", 0)) << "a detail line is no row";
    // Copied here because the window, and its state with it, may be gone once the save is done.
    const String processed = dialog->state().processedFile;
    ASSERT_TRUE(std::filesystem::exists(vorn::toFsPath(processed)));
    EXPECT_EQ(dialog->state().rawFile, rawName());

    // The picked name lacks the extension: it is added.
    saveAs(folder.file("sub/run 1"));
    ASSERT_TRUE(dialog->saveButton()->IsEnabled());
    // The doubled ampersand is how a wx label spells a literal one; a single one would mark a
    // shortcut key.
    EXPECT_EQ(utf8(dialog->saveButton()->GetLabel()), "Save && Close") << "<none> is chosen";
    wxWeakRef<LogDownloadDialog> watched(dialog.get());
    dialog->onSave();
    // The save goes on after onSave returns, so the test waits for the window to hide or be
    // deleted. Both count, as the weak reference may clear before the loop looks again.
    ASSERT_TRUE(runLoopUntil([&] { return !watched || !watched->IsShown(); }, 20s));
    const std::string extension = vorn::toUtf8(LogDownloadDialog::logFileExtension());
    // The folder "sub" was not created by the test, so finding the file there also shows that the
    // save makes missing folders.
    EXPECT_TRUE(std::filesystem::exists(folder.file("sub/run 1." + extension))) << [&] {
        std::string seen = watched ? utf8(watched->header()->unwrappedText()) : std::string("(gone)");
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder.path())) seen += " " + e.path().string();
        return seen;
    }();
    EXPECT_FALSE(std::filesystem::exists(vorn::toFsPath(processed)))
        << "the processed file was moved";
}

TEST_F(LogDownload, ChangedNotesAreWrittenIntoTheSavedLog) {
    script.rawBytes = smallLog();
    open();
    ASSERT_TRUE(waitFinished());
    ASSERT_EQ(dialog->state().resultCode, 0);
    // The notes must be changed after processing and before the save, since the change is what
    // selects the rewrite in place of the plain move.
    dialog->notesEdit()->SetValue("Run 4, wet track");
    const String processed = dialog->state().processedFile;
    const std::string saved = folder.file("noted." + vorn::toUtf8(LogDownloadDialog::logFileExtension()));
    saveAs(saved);
    wxWeakRef<LogDownloadDialog> watched(dialog.get());
    dialog->onSave();
    ASSERT_TRUE(runLoopUntil([&] { return !watched || !watched->IsShown(); }, 20s));
    ASSERT_TRUE(std::filesystem::exists(saved));
    // The rewrite must clear up the processed file too, just as a move would.
    EXPECT_FALSE(std::filesystem::exists(vorn::toFsPath(processed)));
    Corvane5::LegacySession document;
    ASSERT_EQ(document.open(String(String::FromUTF8(saved.c_str()))), 0);
    // The notes are read from child 138 if the document has one, and otherwise from the root
    // itself.
    Corvane5::Item item = document.root().firstChild(138);
    if (!item) item = document.root();
    EXPECT_EQ(vorn::toUtf8(item.getUtf16(1135)), "Run 4, wet track");
}

TEST_F(LogDownload, AFileInTheTargetFoldersPlaceIsReportedAndNothingIsSaved) {
    script.rawBytes = smallLog();
    open();
    ASSERT_TRUE(waitFinished());
    ASSERT_EQ(dialog->state().resultCode, 0);
    // The temporary stream closes at the end of this statement, so "taken" exists as an ordinary
    // file before the save tries to use it as a folder.
    std::ofstream(folder.file("taken")) << "not a folder";
    saveAs(folder.file("taken/log.stf"));
    std::string content;
    using TaskDriver = vorn::testing_support::ModalDriver<gw::TaskDialog>;
    // The error box is modal, so onSave returns only after this step ends it; content is therefore
    // filled in when it is compared below.
    TaskDriver driver({[&](gw::TaskDialog* d) {
        content = utf8(d->contentLabel()->unwrappedText());
        EXPECT_EQ(utf8(d->mainInstructionLabel()->unwrappedText()), "Target Folder Error");
        EXPECT_NE(d->FindWindow(5116), nullptr) << "Retry";
        EXPECT_NE(d->FindWindow(5000), nullptr) << "Explore";
        d->EndModal(wxID_CANCEL);
    }});
    dialog->onSave();
    EXPECT_EQ(content, "A file exists with the same name as the target folder:\n" + folder.file("taken"));
    EXPECT_TRUE(dialog->saveButton()->IsEnabled()) << "another name can be tried";
    EXPECT_FALSE(dialog->state().saved);
    // The downloaded log is still there after the failed save, so a second attempt has something
    // to store.
    EXPECT_TRUE(std::filesystem::exists(vorn::toFsPath(dialog->state().processedFile)));
}

TEST_F(LogDownload, ClosingWhileTheEcuIsReadAbortsAndKeepsTheWindowUntilTheDownloadEnds) {
    script.hold = true;
    open();
    // With a transaction running, Close asks for an abort and leaves the window open. The held
    // download sees the request at its next tick and finishes with kAborted.
    dialog->Close();
    EXPECT_TRUE(dialog->IsShown()) << "the close waits for the transaction";
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(uint32_t(dialog->state().resultCode), LogDownloadDialog::kAborted);
    EXPECT_TRUE(said("The log download was aborted.", 0));
    // The run's end hands the abort text on as its failure text.
    const std::string failure = "Processing of the downloaded log failed:\n\nThe log download was aborted.";
    EXPECT_TRUE(said(failure, 3));
    EXPECT_EQ(utf8(dialog->header()->unwrappedText()), failure);
    EXPECT_FALSE(dialog->state().dataAvailable);
}

TEST_F(LogDownload, ProcessDataInTheCancelPromptProcessesWhatWasReadWithoutAsking) {
    script.hold = true;
    // The scripted bytes are a whole log written at the start, so the aborted run has data that
    // can be processed.
    script.rawBytes = smallLog();
    open();
    using TaskDriver = vorn::testing_support::ModalDriver<gw::TaskDialog>;
    std::string instruction;
    TaskDriver driver({[&](gw::TaskDialog* d) {
        instruction = utf8(d->mainInstructionLabel()->unwrappedText());
        // Ends the prompt with the answer that has the data read so far processed. The held
        // download is then aborted, and the result becomes 0 instead of the abort code.
        d->EndModal(5103);
    }});
    dialog->onCancel();
    EXPECT_EQ(instruction, "Process incomplete log data?");
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(dialog->state().resultCode, 0) << "the partial data was processed";
    EXPECT_TRUE(dialog->state().dataAvailable);
    EXPECT_TRUE(said("The log download was aborted.", 0));
}

TEST_F(LogDownload, ASecondStartWhileTheDownloadRunsIsRefused) {
    script.hold = true;
    open();
    // The scope catches the text of message boxes, so the refusal can be compared and no box waits
    // for a click.
    vorn::AutomationCallScope boxes;
    dialog->start();
    EXPECT_EQ(boxes.text(), "A transaction already appears to be in progress.");
    EXPECT_EQ(outcome.starts, 1);
}

TEST_F(LogDownload, APickedFileTurnsAutoNamingOffAndItsFolderBecomesTheLastLogFolder) {
    script.rawBytes = smallLog();
    // Both settings are written before open(), so that the window finds them when it is built.
    settings.setValue(String("log_wizard_auto_filename"), vorn::Variant(true));
    settings.setValue(String("LogDownloadDialog/auto_filename_format"), vorn::Variant(String("run-%datetime%")));
    open();
    ASSERT_TRUE(waitFinished());
    const std::string extension = "." + vorn::toUtf8(LogDownloadDialog::logFileExtension());
    {
        SCOPED_TRACE("automatic name: the folder, the format expanded, the extension");
        ASSERT_TRUE(dialog->autoFileNaming()->GetValue());
        EXPECT_TRUE(dialog->folderPicker()->IsEnabled());
        const std::string name = vorn::toUtf8(dialog->filePicker()->path());
        // rfind with position 0 can match only at the start, which makes this a test for the
        // prefix.
        EXPECT_EQ(name.rfind(folder.str() + "/run-", 0), 0u) << name;
        EXPECT_EQ(name.find("%"), std::string::npos) << name;
        EXPECT_EQ(name.substr(name.size() - extension.size()), extension) << name;
        EXPECT_EQ(utf8(dialog->formatEdit()->GetToolTipText()),
                  "Example: " + std::filesystem::path(name).filename().string());
    }
    const std::filesystem::path elsewhere = folder.path() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    const std::string picked = (elsewhere / ("picked" + extension)).string();
    // Stands in for the file dialog and answers at once with the picked file. It refers to locals
    // of this test, so the previous chooser is put back right after browse().
    gw::FileDialogChooser previous = gw::setFileDialogChooser([&](gw::FileDialog&, gw::FileDialogChoice& choice) {
        choice.paths = {String(String::FromUTF8(picked.c_str()))};
        choice.directory = String(String::FromUTF8(elsewhere.string().c_str()));
        return wxID_OK;
    });
    dialog->filePicker()->browse();
    gw::setFileDialogChooser(previous);
    EXPECT_EQ(vorn::toUtf8(dialog->filePicker()->path()), picked);
    EXPECT_FALSE(dialog->autoFileNaming()->GetValue()) << "a picked file turns automatic naming off";
    EXPECT_FALSE(dialog->folderPicker()->IsEnabled());
    EXPECT_FALSE(dialog->formatEdit()->IsEnabled());
    // SetUp stored the temporary folder under this key, so the new value can only come from the
    // pick.
    EXPECT_EQ(vorn::toUtf8(settings.value(String("last_log"), vorn::Variant()).toString()), elsewhere.string());
    EXPECT_TRUE(dialog->saveButton()->IsEnabled());
}

TEST_F(LogDownload, AnExistingTargetIsOverwrittenOnlyWhenTheUserSaysSo) {
    script.rawBytes = smallLog();
    open();
    ASSERT_TRUE(waitFinished());
    const std::string extension = "." + vorn::toUtf8(LogDownloadDialog::logFileExtension());
    const std::string target = folder.file("kept" + extension);
    std::ofstream(target) << "an older log";
    saveAs(target);
    {
        vorn::AutomationCallScope boxes;  // the question is answered "No" (cancel)
        dialog->onSave();
        EXPECT_EQ(boxes.text(), target + "\n\nalready exists.  Overwrite?");
    }
    EXPECT_FALSE(dialog->state().saved);
    // Reading the content back shows that the refused save neither replaced nor emptied the older
    // file.
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an older log");
    EXPECT_TRUE(std::filesystem::exists(vorn::toFsPath(dialog->state().processedFile)));
}

TEST_F(LogDownload, ASecondSaveWhileTheMoveRunsIsRefused) {
    script.rawBytes = smallLog();
    open();
    ASSERT_TRUE(waitFinished());
    saveAs(folder.file("moving"));
    // saveLog() is called directly, without onSave() before it, so the target is set by hand for
    // the move built below.
    dialog->state().targetFile = String(String::FromUTF8(folder.file("moving.log").c_str()));
    // A move in place that has not started yet stands for one that runs.
    dialog->state().move = std::make_unique<vorn::AsyncFileMove>(dialog->state().processedFile,
                                                                 dialog->state().targetFile, dialog.get());
    vorn::AutomationCallScope boxes;
    dialog->saveLog();
    EXPECT_EQ(boxes.text(), "Move already appears to be in progress.");
    EXPECT_FALSE(std::filesystem::exists(folder.file("moving.log")));
    // Dropped while the window still exists, because the move was given a pointer to it.
    dialog->state().move.reset();
}
