// The PC-log export dialogs under Xvfb, driven with real clicks and keys:
// the rows filled from a log with their proposed rates, selecting rows by
// click, Shift and Ctrl, one rate for every selected row, the warnings, and
// the progress dialog reporting a finished and a failed export.
#include "app/gui/pclog/PcLoggingExportDialog.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/pclog/PcLogExportChannels.h"
#include "framework/core/Files.h"
#include "framework/core/Settings.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/DataBoundComboBox.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/ScrolledWindow.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/MemorySettings.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"
#include "logdata/formats/StfFile.h"
#include "logdata/formats/vlo/VloWriter.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/settings.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

using testing_support::runLoopUntil;

// The tests write small logs with known channels and steps, open the export dialogs on them and
// check rows, settings and the exported files. Those that click through the export dialog reach
// the progress dialog by its OK button; others fill a PCLoggingExportSettings themselves and start
// the progress dialog directly. The fixture supplies a temporary folder, settings held in memory
// and a top window. The settings accessor, program finder, playback opener and file chooser are
// shared by the whole program, so whatever replaces one also puts it back, or the next test would
// inherit it.
std::string utf8(const wxString& s) { return std::string(s.utf8_str()); }

// Returns once the pointer is reported at the window's centre, because a button event takes effect
// wherever the pointer is at that moment. The window has to be laid out and visible.
void moveTo(wxWindow* window) {
    const wxPoint centre = window->GetScreenRect().GetPosition() + window->GetSize() / 2;
    wxUIActionSimulator mouse;
    mouse.MouseMove(centre);
    runLoopUntil([&] { return wxGetMousePosition() == centre; });
}

// A click with a modifier held (0 for none), as the X server sees it.
void clickWith(wxWindow* window, int modifier = 0) {
    moveTo(window);
    wxUIActionSimulator input;
    // Press and release enclose the click. A modifier left down would turn the plain clicks that
    // follow into Shift or Ctrl clicks.
    if (modifier) input.KeyDown(modifier);
    input.MouseClick();
    if (modifier) input.KeyUp(modifier);
}

// testSettings holds no state of its own and reaches the running test's settings through this
// pointer. It is null outside SetUp and TearDown, since the settings belong to the fixture.
ISettings* g_settings = nullptr;
ISettings* testSettings() { return g_settings; }

// Describes one source channel of a test log. The tests fill it by position, so the order of the
// fields matters: {"Map", {"Pressure"}, 2, 2, 1000} sets type code 2, size 2 and a step of 1000
// ms. An empty list of outputs is allowed.
struct Plan {
    const char* source;
    std::vector<const char*> outputs;
    uint32_t typeCode = 2;
    int32_t size = 2;
    uint64_t stepMs = 40;
};

// Writes one stream per plan, with samples from 0 to 2000 ms inclusive whose value equals their
// time: a 40 ms step gives 51 samples, a 1000 ms step 3. ASSERT needs a void function and leaves
// just this helper, so the calling test runs on after a failure here.
void writeLog(const String& path, const std::vector<Plan>& plans) {
    VloWriter writer;
    ASSERT_TRUE(writer.open(path));
    for (const Plan& p : plans) {
        VloSourceChannel source;
        source.srcName = p.source;
        source.size = p.size;
        for (const char* o : p.outputs) {
            VloOutputChannel out;
            out.name = o;
            out.size = p.size;
            source.outputs.push_back(out);
        }
        VloChannelSpec spec;
        spec.typeCode = p.typeCode;
        // The description is XML made from the source as it stands, so the outputs have to be
        // added before this.
        spec.description = source.toXml();
        spec.source = source;
        const std::size_t c = writer.addChannel(spec);
        // A step of 0 would never reach the end; plans need a positive one.
        for (uint64_t t = 0; t <= 2000; t += p.stepMs) {
            // An eight-byte variable, so that a channel described as two, four or five bytes wide
            // finds enough bytes at the address passed on.
            const uint64_t value = t;
            ASSERT_TRUE(writer.channel(c).writeSample(t, &value));
        }
    }
    writer.close();
}

class ExportDialogs : public ::testing::Test {
protected:
    testing_support::TempFolder folder{"pclog-export-dialog"};
    testing_support::MemorySettings settings;
    testing_support::TestFrame top{"export", wxSize(400, 300)};
    // Members are initialised in the order they are declared, so this must stay below folder,
    // which it asks for the path.
    String logPath{String::FromUTF8(folder.file("run.ZolPcLog"))};

    void SetUp() override {
        // Set before the accessor is installed, so that no call through it can return null.
        g_settings = &settings;
        setAppSettingsAccessor(&testSettings);
        wxTheApp->SetTopWindow(top.frame);
    }
    void TearDown() override {
        // Destroy only schedules the deletion of a top-level window, so the list can be walked
        // while dialogs are marked. The loop must then run for them to go, and that happens before
        // the settings accessor is taken away.
        for (wxWindow* w : wxTopLevelWindows)
            if (dynamic_cast<PCLoggingExportDialog*>(w) || dynamic_cast<PCLoggingExportProgressDialog*>(w)) w->Destroy();
        runLoopUntil([] { return PCLoggingExportDialog::lastProgressDialog() == nullptr; });
        setAppSettingsAccessor(nullptr);
        g_settings = nullptr;
    }
    // Expects a log at logPath already. The dialog is not owned by the caller: it goes with a
    // successful OK or in TearDown.
    PCLoggingExportDialog* open() {
        PCLoggingExportDialog* dialog = PCLoggingExportDialog::showFor(logPath);
        runLoopUntil([&] { return dialog->IsShownOnScreen(); });
        return dialog;
    }
    // The flags come in row order, so a whole selection can be compared in one step and a row
    // selected by mistake shows up too.
    std::vector<bool> selection(PCLoggingExportDialog& dialog) {
        std::vector<bool> out;
        for (PCLoggingExportChannel* row : dialog.rows()) out.push_back(row->isSelected());
        return out;
    }
};

TEST_F(ExportDialogs, RowsComeFromTheLogWithTheirRatesAndTheOutputBesideIt) {
    writeLog(logPath, {{"Rpm", {"Speed", "Gear"}}, {"Map", {"Pressure"}, 2, 2, 1000}, {"Bare", {}}});
    PCLoggingExportDialog* dialog = open();
    // rfind with start 0 can only match at the beginning, so this tests the prefix and leaves the
    // rest of the title open.
    EXPECT_EQ(utf8(dialog->GetTitle()).rfind("Export PC Log - ", 0), 0u) << utf8(dialog->GetTitle());
    EXPECT_EQ(utf8(dialog->outputEdit()->textField()->text()), folder.file("run.ZolLog"));
    ASSERT_EQ(dialog->rows().size(), 3u);
    // A row lists its output names one per line; a source without outputs shows its own name, as
    // "Bare" does below.
    EXPECT_EQ(utf8(dialog->rows()[0]->nameLabel()->unwrappedText()), "Speed\nGear");
    EXPECT_EQ(utf8(dialog->rows()[2]->nameLabel()->unwrappedText()), "Bare");
    const std::vector<std::string> rates = {utf8(dialog->rows()[0]->rateBox()->getValueString()),
                                            utf8(dialog->rows()[1]->rateBox()->getValueString()),
                                            utf8(dialog->rows()[2]->rateBox()->getValueString())};
    // The proposed rate lies above the recorded one: 40 ms steps are 25 Hz and give 50 Hz, 1000 ms
    // steps are 1 Hz and give 2 Hz. "Bare" has the 40 ms step too, but without outputs it gets the
    // top rate.
    EXPECT_EQ(rates, (std::vector<std::string>{"50 Hz", "2 Hz", "1 KHz"}));
    EXPECT_EQ(dialog->rows()[0]->rateBox()->GetCount(), 10);
    // The list runs from fast to slow, so a higher index means a lower rate.
    EXPECT_EQ(utf8(dialog->rows()[0]->rateBox()->itemText(0)), "1 KHz");
    EXPECT_EQ(utf8(dialog->rows()[0]->rateBox()->itemText(9)), "1 Hz");
    // Only the program's own playback is there to open the result in.
    ASSERT_EQ(dialog->programBox()->GetCount(), 1);
    EXPECT_EQ(utf8(dialog->programBox()->getValueString()), "Log Playback");
    EXPECT_TRUE(dialog->openInCheck()->IsEnabled());
}

TEST_F(ExportDialogs, TheOpenInListOffersTheFoundProgramsInTheirOrder) {
    writeLog(logPath, {{"Rpm", {"Speed"}}});
    // Stands in for the search on the machine, so the result does not depend on what is installed.
    // An empty list means not found; here two programs are found.
    vorn::setPcLogProgramFinder([](vorn::OpenLogIn where) -> std::vector<String> {
        if (where == vorn::OpenLogIn::YevPro || where == vorn::OpenLogIn::Marv99) return {String("/opt/analyser")};
        return {};
    });
    PCLoggingExportDialog* dialog = open();
    std::vector<std::string> texts;
    for (int i = 0; i < int(dialog->programBox()->GetCount()); ++i)
        texts.push_back(utf8(dialog->programBox()->itemText(i)));
    // Log Playback is listed although the finder returned nothing for it.
    EXPECT_EQ(texts, (std::vector<std::string>{"MARV99", "Yev Pro", "Log Playback"}));
    ASSERT_TRUE(dialog->programBox()->selectString(String("Log Playback")));
    // The box's value is the OpenLogIn number and not the position in the list: the third entry,
    // at position 2, has the value 5.
    EXPECT_EQ(int(dialog->programBox()->value()), 5);
    vorn::setPcLogProgramFinder(nullptr);
}

TEST_F(ExportDialogs, ClicksShiftAndCtrlSelectRowsAndOneRateGoesToAllSelected) {
    writeLog(logPath, {{"A", {"a"}}, {"B", {"b"}}, {"C", {"c"}}, {"D", {"d"}}});
    PCLoggingExportDialog* dialog = open();
    ASSERT_EQ(dialog->rows().size(), 4u);
    const auto& rows = dialog->rows();

    // Before any anchor Shift runs from the clicked row to the last.
    clickWith(rows[1]->nameLabel(), WXK_SHIFT);
    ASSERT_TRUE(runLoopUntil([&] { return selection(*dialog) == std::vector<bool>{false, true, true, true}; }));
    // A plain click selects its row alone and makes it the anchor for the next Shift click.
    clickWith(rows[3]->nameLabel());
    ASSERT_TRUE(runLoopUntil([&] { return selection(*dialog) == std::vector<bool>{false, false, false, true}; }));
    clickWith(rows[1]->nameLabel(), WXK_SHIFT);  // upwards from the anchor
    ASSERT_TRUE(runLoopUntil([&] { return selection(*dialog) == std::vector<bool>{false, true, true, true}; }));
    clickWith(rows[2]->nameLabel(), WXK_CONTROL);  // one row toggled, the others kept
    ASSERT_TRUE(runLoopUntil([&] { return selection(*dialog) == std::vector<bool>{false, true, false, true}; }));
    // Aimed at the centre of the row itself and not at its label; row 2, just toggled off, comes
    // back on.
    clickWith(rows[2], WXK_CONTROL);
    ASSERT_TRUE(runLoopUntil([&] { return selection(*dialog) == std::vector<bool>{false, true, true, true}; }));

    // A press on a selected row's rate box keeps the selection; the rate
    // chosen there goes to every selected row.
    clickWith(rows[2]->rateBox());
    // Depending on the toolkit the press may open the list or just give the box the focus; both
    // are accepted, and an open list is closed before the key is sent.
    ASSERT_TRUE(runLoopUntil([&] { return rows[2]->rateBox()->HasFocus() || rows[2]->rateBox()->IsPopupShown(); }));
    if (rows[2]->rateBox()->IsPopupShown()) rows[2]->rateBox()->Dismiss();
    runLoopUntil([&] { return !rows[2]->rateBox()->IsPopupShown(); });
    EXPECT_EQ(selection(*dialog), (std::vector<bool>{false, true, true, true}));
    // The combo's own key handling, as its framework tests drive it: the
    // toolkit under Xvfb keeps real arrow keys in its button.
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = WXK_DOWN;
    down.SetEventObject(rows[2]->rateBox());
    rows[2]->rateBox()->GetEventHandler()->ProcessEvent(down);
    // The rows start at index 4, 50 Hz from the 40 ms step; one Down moves to index 5, the next
    // slower rate.
    ASSERT_TRUE(runLoopUntil([&] { return rows[2]->rateIndex() == 5; }));
    ASSERT_TRUE(runLoopUntil([&] { return rows[1]->rateIndex() == 5 && rows[3]->rateIndex() == 5; }));
    EXPECT_EQ(rows[0]->rateIndex(), 4) << "an unselected row keeps its rate";
    EXPECT_EQ(selection(*dialog), (std::vector<bool>{false, true, true, true}));

    // Selected rows are painted in the highlight colour, the others in the
    // face colour: the row's own left margin as the X server shows it.
    for (PCLoggingExportChannel* row : rows) row->Update();
    ASSERT_TRUE(runLoopUntil([&] {
        // Two pixels in from the left at half height lies in the margin, clear of the label and
        // the rate box. Painting reaches the screen with a delay, so the colour is polled.
        const wxColour selected = testing_support::ScreenPixels(rows[1]).at(2, rows[1]->GetSize().y / 2);
        return selected == wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    }));
    EXPECT_EQ(testing_support::ScreenPixels(rows[0]).at(2, rows[0]->GetSize().y / 2),
              wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    const wxString shots(PCLOG_SCREENSHOT_FOLDER);
    // Creates missing parent folders as well and accepts a folder that is already there.
    wxFileName::Mkdir(shots, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    EXPECT_TRUE(testing_support::ScreenPixels(dialog).image().SaveFile(shots + "/pclog-export-dialog.png",
                                                                       wxBITMAP_TYPE_PNG));
}

TEST_F(ExportDialogs, OkExportsABareNameIntoTheEditsFolderAndTheProgressDialogStaysOpen) {
    writeLog(logPath, {{"Rpm", {"Speed"}, 2, 2, 10}});
    // Must be set before the dialog opens, because the check box takes its first state from it.
    settings.setValue(String("logging_open_in_logger"), Variant(true));
    PCLoggingExportDialog* dialog = open();
    EXPECT_TRUE(dialog->openInCheck()->GetValue()) << "the check box follows the setting";
    // This is the folder a name typed without a path is placed in: "bare.stf" ends up as bare.stf
    // inside the temporary folder.
    dialog->outputEdit()->setDirectory(String::FromUTF8(folder.str()));
    clickWith(dialog->openInCheck());
    ASSERT_TRUE(runLoopUntil([&] { return !dialog->openInCheck()->GetValue(); }));

    gui::wx::TextEdit* field = dialog->outputEdit()->textField();
    ASSERT_TRUE(testing_support::focusAndWait(field));
    // Selecting everything makes the typed text replace the proposed path and not add to it.
    field->SelectAll();
    wxUIActionSimulator keys;
    keys.Text("bare.stf");
    ASSERT_TRUE(runLoopUntil([&] { return utf8(field->text()) == "bare.stf"; }));
    GuardedPtr<PCLoggingExportDialog> guard(dialog);
    clickWith(dialog->okButton());
    // Waits for both halves of a successful OK: the export dialog destroyed and the progress
    // dialog there. The guard turns null for the first.
    ASSERT_TRUE(runLoopUntil([&] { return !guard && PCLoggingExportDialog::lastProgressDialog(); }));

    PCLoggingExportProgressDialog* progress = PCLoggingExportDialog::lastProgressDialog();
    EXPECT_EQ(utf8(progress->GetTitle()), "PC Logging Export");
    ASSERT_TRUE(runLoopUntil([&] { return progress->isFinished(); }));
    EXPECT_EQ(utf8(progress->message()->unwrappedText()), "Exported successfully.");
    EXPECT_TRUE(progress->IsShown()) << "nothing to open it in: the dialog stays";
    EXPECT_EQ(progress->settings().openIn, OpenLogIn::Nowhere);
    const String written = String::FromUTF8(folder.file("bare.stf"));
    EXPECT_EQ(utf8(progress->settings().outputPath), utf8(written));
    yev::stf::File file;
    ASSERT_TRUE(file.open(written)) << utf8(file.errorText());
    EXPECT_EQ(file.outputCount(), 1u);
    // The fallback given here is true, so only a stored false passes; a setting that was lost
    // would fail the check.
    EXPECT_FALSE(settings.value(String("logging_open_in_logger"), Variant(true)).toBool())
        << "the cleared check box is remembered";
    // The program's name is stored even though the check box was cleared.
    EXPECT_EQ(utf8(settings.value(String("logging_open_in_app"), Variant()).toString()), "Log Playback");
}

TEST_F(ExportDialogs, AChosenProgramGetsTheFileAndTheProgressDialogCloses) {
    writeLog(logPath, {{"Rpm", {"Speed"}, 2, 2, 10}});
    String played;
    setPcLogPlaybackOpener([&](const String& path) { played = path; });
    PCLoggingExportSettings s;
    s.logPath = logPath;
    // Reads the channels from the file at logPath, so that has to be set first.
    ASSERT_TRUE(s.loadChannels());
    s.outputPath = String::FromUTF8(folder.file("played.stf"));
    s.openIn = OpenLogIn::LogPlayback;
    // Guarded because this dialog destroys itself once the file has been handed over; the wait
    // below relies on the pointer turning null.
    GuardedPtr<PCLoggingExportProgressDialog> progress = new PCLoggingExportProgressDialog(top.frame, s);
    progress->Show();
    progress->start();
    ASSERT_TRUE(runLoopUntil([&] { return !progress; }));
    EXPECT_EQ(utf8(played), utf8(s.outputPath));
    // The opener refers to the local string played and must not outlive this test.
    setPcLogPlaybackOpener(nullptr);
}

TEST_F(ExportDialogs, AFailedExportSaysSoWithTheReason) {
    // Four-byte values described as five: no output type fits.
    writeLog(logPath, {{"Wide", {"w"}, 4, 5, 10}});
    PCLoggingExportSettings s;
    s.logPath = logPath;
    ASSERT_TRUE(s.loadChannels());
    s.outputPath = String::FromUTF8(folder.file("failed.stf"));
    // A plain pointer is enough: after a failure the dialog stays open to show the reason, and the
    // test destroys it itself.
    auto* progress = new PCLoggingExportProgressDialog(top.frame, s);
    progress->Show();
    progress->start();
    ASSERT_TRUE(runLoopUntil([&] { return progress->isFinished(); }));
    EXPECT_EQ(utf8(progress->message()->unwrappedText()), "Exported failed.");
    EXPECT_EQ(utf8(progress->detail()->unwrappedText()), "Unhandled element size (5) for channel \"Wide\"");
    progress->Destroy();
}

TEST_F(ExportDialogs, AnUnreadableLogAndAnEmptyOutputAreReported) {
    // The boxes' texts, kept as an automation call keeps them.
    {
        // While this scope is open a message box's text is collected in it, so no box has to be
        // clicked away. The braces end it before the second half, which opens its own and so sees
        // just its own message.
        AutomationCallScope boxes;
        logPath = String::FromUTF8(folder.file("missing.ZolPcLog"));
        // A log that cannot be opened still yields a dialog, but one without rows and without a
        // proposed output.
        PCLoggingExportDialog* dialog = PCLoggingExportDialog::showFor(logPath);
        EXPECT_EQ(boxes.text(), "Failed to open \"" + utf8(logPath) + "\"");
        EXPECT_TRUE(dialog->rows().empty());
        EXPECT_TRUE(dialog->outputEdit()->textField()->text().empty());
    }
    // logPath still names missing.ZolPcLog, which this call creates, so the same path now opens.
    writeLog(logPath, {{"Rpm", {"Speed"}}});
    PCLoggingExportDialog* dialog = open();
    dialog->outputEdit()->textField()->setText(String());
    AutomationCallScope boxes;
    // Called directly and not clicked, so the message has been collected by the time the call
    // returns.
    dialog->onOk();
    EXPECT_EQ(boxes.text(), "No output file selected, cannot export the log");
    EXPECT_TRUE(dialog->IsShown()) << "the dialog stays open";
    EXPECT_EQ(PCLoggingExportDialog::lastProgressDialog(), nullptr);
}

TEST_F(ExportDialogs, TheLogFileDialogStartsInTheLastLogFolderAndRemembersTheChoice) {
    settings.setValue(String("last_log"), Variant(String(String::FromUTF8(folder.str()))));
    String offered;
    // The chooser answers in place of the file dialog and can look at how it was set up. The
    // previous one is returned here and put back at the end.
    gui::wx::FileDialogChooser previous =
        gui::wx::setFileDialogChooser([&](gui::wx::FileDialog& dialog, gui::wx::FileDialogChoice& choice) {
            offered = String(dialog.GetDirectory());
            EXPECT_EQ(utf8(dialog.GetMessage()), "Select PC Log File");
            EXPECT_EQ(utf8(dialog.GetWildcard()), "Variable Rate Log Files (*.ZolPcLog)|*.ZolPcLog");
            choice.paths.push_back(String("/elsewhere/picked.ZolPcLog"));
            choice.directory = String("/elsewhere");
            return int(wxID_OK);
        });
    EXPECT_EQ(utf8(PCLoggingExportDialog::chooseLogFile()), "/elsewhere/picked.ZolPcLog");
    EXPECT_EQ(utf8(offered), folder.str());
    // The folder is remembered, not the picked file, ready to be offered the next time.
    EXPECT_EQ(utf8(settings.value(String("last_log"), Variant()).toString()), "/elsewhere");
    // Cancelling gives an empty path, which callers can tell from a choice.
    gui::wx::setFileDialogChooser([](gui::wx::FileDialog&, gui::wx::FileDialogChoice&) { return int(wxID_CANCEL); });
    EXPECT_TRUE(PCLoggingExportDialog::chooseLogFile().empty());
    gui::wx::setFileDialogChooser(previous);
}

}  // namespace
}  // namespace vorn
