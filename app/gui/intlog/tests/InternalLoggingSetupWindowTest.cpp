// The internal logging set-up window under Xvfb: rates after a rate step,
// undo and redo, Apply with the log reset, the close question, outside
// changes offered on return, import errors, and the painted colours.

#include "app/base/intlog/LogSetupComparison.h"
#include "app/gui/intlog/InternalLoggingGrid.h"
#include "app/gui/intlog/InternalLoggingSetupDialog.h"
#include "app/gui/intlog/InternalLoggingSetupErrorDialog.h"
#include "app/gui/intlog/LogRatesPanel.h"
#include "app/testsupport/intlog/LoggingSetupFixture.h"

#include "ecu/definition/Vyn.h"
#include "ecu/testsupport/definition/MemoryCalibration.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/SpinBox.h"
#include "framework/gui/controls/TaskButton.h"
#include "framework/gui/shell/TaskDialog.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/HelpItems.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/filename.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using intlog::test::LoggingSetupFixture;
using vorn::testing_support::ModalDriver;
using vorn::testing_support::runLoopUntil;
namespace gw = vorn::gui::wx;

uint8_t byteAt(vorncom::ICalibration& c, uint32_t address) {
    uint8_t b = 0;
    c.peek({address, 1, 0}, &b, nullptr);
    return b;
}

void poke(vorncom::ICalibration& c, uint32_t address, uint8_t value) {
    c.write({address, 1, 0}, vorncom::EcuRaw(value, 1), 2, 1);
}

// A three-slot set-up, every slot bound and the session in step with it.
struct Session {
    Session() : bench(3), working(bench.working), setup(bench.setup()), session(nullptr) {
        bench.addBenchChannels();
        bench.bind(0, "RPM");
        bench.bind(1, "Load");
        bench.bind(2, "Lambda");
        intlog::copyDifferences(working, session, setup.allObjects());
    }
    InternalLoggingBinding binding() {
        InternalLoggingBinding b;
        b.setup = &setup;
        b.session = &session;
        b.setUndoHandler = [this](vorn::UndoHandler* handler) { working.setUndoHandler(handler); };
        b.commsConnected = [] { return true; };
        b.showStatus = [this](const vorn::String& text) { statuses.push_back(text); };
        return b;
    }
    LoggingSetupFixture bench;
    vorncom::Ecu& working;
    InternalLoggingChannel& setup;
    vorncom::test::MemoryCalibration session;
    std::vector<vorn::String> statuses;
};

// The note of the task dialog's command link with that id.
vorn::String noteOf(gw::TaskDialog* dialog, int id) {
    auto* link = dynamic_cast<gw::TaskButton*>(dialog->FindWindow(id));
    return link ? link->task().note : vorn::String("(no such link)");
}

// Destroys the window now, before the calibrations it watches go.
void destroyNow(wxWindow* window) {
    wxWeakRef<wxWindow> alive(window);
    window->Destroy();
    EXPECT_TRUE(runLoopUntil([&] { return alive.get() == nullptr; }));
}

void keepScreenshot(const wxImage& image, const wxString& name) {
    wxFileName::Mkdir(INTLOG_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    image.SaveFile(wxString(INTLOG_SCREENSHOT_FOLDER) + "/" + name, wxBITMAP_TYPE_PNG);
}

// Every help id the window gives its controls and its commands has its item
// in the installed help, so F1 on any of them finds a page with text.
TEST(InternalLoggingSetupWindow, EveryHelpIdOfTheWindowHasItsItemInTheInstalledHelp) {
    const std::set<std::string> items = vorn::testing_support::helpItemIds(CALVIX_HELP_DEFAULT_FILE);
    ASSERT_FALSE(items.empty()) << CALVIX_HELP_DEFAULT_FILE;
    Session s;
    auto* window = new InternalLoggingSetupDialog(nullptr, s.binding());
    window->Show();
    std::set<std::string> found;
    std::vector<std::string> missing;
    vorn::testing_support::collectHelpIds(window, items, found, missing);
    InternalLoggingSetupDialog::Actions& a = window->actions();
    std::vector<std::string> commands;
    for (const gw::Action* action : {&a.importSetup, &a.exportSetup, &a.undo, &a.redo, &a.cut, &a.copy, &a.paste,
                                     &a.selectAll, &a.selectNone, &a.clearDuplicates, &a.insertChannels}) {
        EXPECT_FALSE(action->helpId().empty()) << std::string(action->plainLabel().ToUTF8());
        commands.push_back(action->helpId());
    }
    for (const std::string& id : vorn::testing_support::idsWithoutItems(commands, items)) missing.push_back(id);
    for (const char* id : {"InternalLoggingSetupDialog/grid", "InternalLoggingSetupDialog/rateSpin",
                           "InternalLoggingSetupDialog/toolbar"})
        EXPECT_TRUE(found.count(id)) << id << " is given";
    EXPECT_TRUE(missing.empty()) << missing.size() << " help ids have no item:"
                                 << vorn::testing_support::listed(missing);
    destroyNow(window);
}

TEST(InternalLoggingSetupWindow, RateStepUndoRedoAndApplyWithLogReset) {
    Session s;
    auto* window = new InternalLoggingSetupDialog(nullptr, s.binding());
    window->Show();
    EXPECT_EQ(window->GetTitle(), "Internal Logging Setup");
    EXPECT_FALSE(window->applyButton()->IsEnabled());
    EXPECT_EQ(window->ratesPanel()->fastLabel()->GetLabel(), "Invalid Rate");

    // The upper arrow ("Slower") steps the log rate up by one.
    window->ratesPanel()->spin()->stepped(+1);
    EXPECT_EQ(byteAt(s.working, LoggingSetupFixture::kLogRate), 1);
    EXPECT_TRUE(runLoopUntil([&] { return window->applyButton()->IsEnabled(); }));
    // f = 1: h = 4, so 250 fast and 31.25 slow samples a second.
    EXPECT_EQ(window->ratesPanel()->fastLabel()->GetLabel(), "250.00 samples/sec");
    EXPECT_EQ(window->ratesPanel()->slowLabel()->GetLabel(), "31.25 samples/sec");
    EXPECT_TRUE(window->changesEraseLog());

    window->undo();
    EXPECT_EQ(byteAt(s.working, LoggingSetupFixture::kLogRate), 0);
    EXPECT_FALSE(window->hasUnappliedChanges());
    EXPECT_TRUE(runLoopUntil([&] { return !window->applyButton()->IsEnabled(); }));
    window->redo();
    EXPECT_EQ(byteAt(s.working, LoggingSetupFixture::kLogRate), 1);
    EXPECT_TRUE(runLoopUntil([&] { return window->applyButton()->IsEnabled(); }));

    // A foreign bit of the shared flags byte survives Apply; the rate change
    // erases the log, so the reset bit is set afterwards.
    poke(s.session, LoggingSetupFixture::kFlags, 0x40);
    window->applyChanges();
    EXPECT_EQ(byteAt(s.session, LoggingSetupFixture::kLogRate), 1);
    EXPECT_EQ(byteAt(s.session, LoggingSetupFixture::kFlags), 0xC0);
    EXPECT_EQ(s.statuses, std::vector<vorn::String>{"Resetting Log"});
    EXPECT_FALSE(window->hasUnappliedChanges());
    EXPECT_FALSE(window->applyButton()->IsEnabled());

    // A condition alone keeps the log.
    s.working.setUndoHandler(nullptr);
    s.bench.poke(LoggingSetupFixture::kFlags, 0x02);
    EXPECT_TRUE(window->hasUnappliedChanges());
    EXPECT_FALSE(window->changesEraseLog());
    window->applyChanges();
    EXPECT_EQ(s.statuses.size(), 1u);
    EXPECT_EQ(byteAt(s.session, LoggingSetupFixture::kFlags), 0xC2);

    // Without edits, Erase Log resets at once.
    window->eraseLog();
    EXPECT_EQ(s.statuses.size(), 2u);
    destroyNow(window);
}

TEST(InternalLoggingSetupWindow, CloseAsksAboutUnappliedChangesAndCancelKeepsThem) {
    Session s;
    wxWeakRef<wxWindow> window(new InternalLoggingSetupDialog(nullptr, s.binding()));
    window->Show();
    s.bench.poke(LoggingSetupFixture::kFlags, 0x02);  // log always: no erase

    vorn::String note;
    {
        ModalDriver<gw::TaskDialog> driver({[&](gw::TaskDialog* d) {
            EXPECT_EQ(d->GetTitle(), "Apply Changes");
            EXPECT_EQ(d->mainInstructionLabel()->GetLabel(), "Apply Changes?");
            note = noteOf(d, InternalLoggingSetupDialog::kAnswerYes);
            d->endDialog(InternalLoggingSetupDialog::kAnswerCancel);
        }});
        window->Close();
    }
    EXPECT_EQ(note, "Apply changes and close.\nThe applied changes will not result in the log being erased.");
    ASSERT_TRUE(window.get());
    EXPECT_EQ(byteAt(s.working, LoggingSetupFixture::kFlags), 0x02);

    // A slot change erases the log: the note says so; "Lose Changes" closes.
    s.setup.setSlotCode(1, vorncom::EcuComCode(0x400, 1));
    {
        ModalDriver<gw::TaskDialog> driver({[&](gw::TaskDialog* d) {
            note = noteOf(d, InternalLoggingSetupDialog::kAnswerYes);
            d->endDialog(InternalLoggingSetupDialog::kAnswerNo);
        }});
        window->Close();
    }
    EXPECT_EQ(note, "Apply changes and close.\nThe log will also be erased.");
    EXPECT_TRUE(runLoopUntil([&] { return window.get() == nullptr; }));
    EXPECT_EQ(byteAt(s.session, LoggingSetupFixture::kFlags), 0x00);
}

TEST(InternalLoggingSetupWindow, OutsideChangesAreOfferedOnReturnAndOwnApplyIsNot) {
    Session s;
    auto* window = new InternalLoggingSetupDialog(nullptr, s.binding());
    window->Show();
    auto* elsewhere = new wxFrame(nullptr, wxID_ANY, "elsewhere");
    auto* text = new wxTextCtrl(elsewhere, wxID_ANY);
    elsewhere->Show();
    text->SetFocus();
    ASSERT_TRUE(runLoopUntil([&] { return wxWindow::FindFocus() == text; }));

    poke(s.session, 0x5000, 7);                        // not a set-up object
    EXPECT_EQ(window->pendingExternalChanges(), 0u);
    poke(s.session, LoggingSetupFixture::kFlags, 0x04);   // shares a byte, own bits unchanged
    poke(s.session, LoggingSetupFixture::kLogRate, 9);
    EXPECT_EQ(window->pendingExternalChanges(), 2u);

    int asked = 0;
    {
        ModalDriver<gw::TaskDialog> driver({[&](gw::TaskDialog* d) {
            ++asked;
            EXPECT_EQ(d->mainInstructionLabel()->GetLabel(), "Update with External Modifications?");
            d->endDialog(InternalLoggingSetupDialog::kAnswerYes);
        }});
        window->grid()->SetFocus();
        EXPECT_TRUE(runLoopUntil([&] { return asked == 1 && window->pendingExternalChanges() == 0; }));
        EXPECT_TRUE(runLoopUntil([&] { return byteAt(s.working, LoggingSetupFixture::kLogRate) == 9; }));
    }
    // Only the set-up's own bits came across.
    EXPECT_EQ(byteAt(s.working, LoggingSetupFixture::kFlags), 0x00);

    // The window's own Apply, made with the focus inside, is not collected.
    s.bench.poke(LoggingSetupFixture::kLogRate, 3);
    window->grid()->SetFocus();
    ASSERT_TRUE(runLoopUntil([&] {
        for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
            if (w == window) return true;
        return false;
    }));
    window->applyChanges();
    EXPECT_EQ(window->pendingExternalChanges(), 0u);
    destroyNow(elsewhere);
    destroyNow(window);
}

TEST(InternalLoggingSetupWindow, ValidationOffersToFillEmptySlotsInChannelOrder) {
    Session s;
    s.setup.setSlotReference(1, vorn::String());
    s.setup.setSlotCode(1, vorncom::EcuComCode());
    auto* window = new InternalLoggingSetupDialog(nullptr, s.binding());
    window->Show();
    int asked = 0;
    {
        ModalDriver<gw::TaskDialog> driver({[&](gw::TaskDialog* d) {
            ++asked;
            EXPECT_EQ(d->GetTitle(), "Invalid log list");
            EXPECT_EQ(d->mainInstructionLabel()->GetLabel(), "Fix Logging List?");
            EXPECT_EQ(noteOf(d, InternalLoggingSetupDialog::kAnswerYes),
                      "The empty items will be populated with\nchannels in ascending order.");
            d->endDialog(InternalLoggingSetupDialog::kAnswerYes);
        }});
        // Fixed or not, an invalid list answers false.
        EXPECT_FALSE(window->validateList());
    }
    EXPECT_EQ(asked, 1);
    // The first empty slot takes the definition's first channel.
    EXPECT_EQ(s.setup.referencedName(1), "RPM");
    EXPECT_TRUE(window->validateList());
    destroyNow(window);
}

TEST(InternalLoggingSetupWindow, RebindingDiscardsEditsAndImportErrorsOpenTheErrorWindow) {
    Session s;
    auto* window = new InternalLoggingSetupDialog(nullptr, s.binding());
    window->Show();
    window->stepRate(+1);
    EXPECT_TRUE(window->history().canUndo());

    // A fresh working copy: no history, nothing unapplied.
    Session fresh;
    window->bind(fresh.binding());
    EXPECT_FALSE(window->history().canUndo());
    EXPECT_FALSE(window->hasUnappliedChanges());
    EXPECT_EQ(s.working.undoHandler(), nullptr);

    const wxString path = wxFileName::CreateTempFileName("intlog");
    intlog::test::writeSetupFile(vorn::String(path), {"Load", "RPM", "Boost"});
    window->importFrom(path);
    wxRemoveFile(path);
    EXPECT_EQ(fresh.setup.referencedName(0), "Load");
    EXPECT_EQ(fresh.setup.referencedName(1), "RPM");
    InternalLoggingSetupErrorDialog* errors = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<InternalLoggingSetupErrorDialog*>(w)) errors = d;
    ASSERT_NE(errors, nullptr);
    EXPECT_TRUE(errors->IsShown());
    ASSERT_EQ(errors->errors()->count(), 1);
    EXPECT_EQ(errors->grid()->cellText(0, 0), "2");
    // The entry as the file holds it: the name with its place there.
    EXPECT_EQ(errors->grid()->cellText(0, 1), "Boost[0x10C,2,0]");
    EXPECT_EQ(errors->grid()->cellText(0, 2), "Missing");
    destroyNow(errors);
    destroyNow(window);
}

TEST(InternalLoggingSetupWindow, DamagedClipboardTextPastesNothingAndSaysWhy) {
    Session s;
    auto* window = new InternalLoggingSetupDialog(nullptr, s.binding());
    window->Show();
    window->grid()->selectRows({0});
    {
        wxClipboardLocker locker;
        ASSERT_TRUE(!!locker);
        wxTheClipboard->SetData(new wxTextDataObject(R"({"logged":[{"addr":1,"size":2},{"size":4294967296}]})"));
    }
    EXPECT_FALSE(window->grid()->paste());
    EXPECT_TRUE(window->grid()->pasteError().EndsWith(" failed")) << window->grid()->pasteError();
    EXPECT_EQ(s.setup.referencedName(0), "RPM");
    EXPECT_EQ(*s.setup.slot(0), vorncom::EcuComCode(0x100, 2));

    // A copy pastes back one row down.
    window->grid()->selectRows({0});
    window->grid()->copy();
    window->grid()->selectRows({1});
    EXPECT_TRUE(window->grid()->paste());
    EXPECT_EQ(s.setup.referencedName(1), "RPM");
    destroyNow(window);
}

TEST(InternalLoggingSetupWindow, PaintsSlotLabelsInTheirClassColoursAndEmptySlotsGrey) {
    Session s;
    s.setup.setSlotReference(2, vorn::String());
    s.setup.setSlotCode(2, vorncom::EcuComCode());
    auto* window = new InternalLoggingSetupDialog(nullptr, s.binding());
    window->Show();
    InternalLoggingGrid* grid = window->grid();
    EXPECT_EQ(grid->cellText(0, 0), "Fast 1");
    EXPECT_EQ(grid->cellText(2, 1), "");
    ASSERT_TRUE(runLoopUntil([&] { return grid->IsShownOnScreen() && grid->GetClientSize().y > 50; }));
    // The fast slots' labels are red-tinted; the bound slots' channel texts
    // stay dark. The empty slot's grey shows on no text: its text is empty.
    bool reddish = false, grey = false, dark = false;
    wxImage picture;
    const auto look = [&] {
        grid->Refresh();
        grid->Update();
        const vorn::testing_support::ScreenPixels pixels(grid);
        if (!pixels.ok()) return false;
        picture = pixels.image();
        reddish = grey = dark = false;
        const wxSize size = grid->GetClientSize();
        const int column1 = grid->columnAxis()->offset(1);
        const int column2 = grid->columnAxis()->offset(2);
        for (int y = 0; y < size.y; ++y) {
            for (int x = 0; x < column1; ++x) {
                const wxColour c = pixels.at(x, y);
                if (c.IsOk() && c.Red() > 150 && c.Green() < 90 && c.Blue() < 90) reddish = true;
            }
            // A line of the channel column with grey text and nothing dark
            // belongs to the empty slot; the others are in the default dark.
            bool greyHere = false, darkHere = false;
            for (int x = column1; x < column2; ++x) {
                const wxColour c = pixels.at(x, y);
                if (!c.IsOk()) continue;
                const int spread = std::max({c.Red(), c.Green(), c.Blue()}) - std::min({c.Red(), c.Green(), c.Blue()});
                if (spread < 16 && c.Red() > 100 && c.Red() < 180) greyHere = true;
                if (c.Red() < 40 && c.Green() < 40 && c.Blue() < 40) darkHere = true;
            }
            grey |= greyHere && !darkHere;
            dark |= darkHere;
        }
        return reddish && dark;
    };
    runLoopUntil(look);
    keepScreenshot(picture, "intlog-setup-grid.png");
    EXPECT_TRUE(reddish);
    EXPECT_FALSE(grey) << "an empty slot has no text to paint";
    EXPECT_TRUE(dark);  // the bound slots keep the default text colour
    destroyNow(window);
}

}  // namespace

namespace {

TEST(InternalLoggingSetupWindow, ItsOwnWritesAreNeverOfferedBackAndALeavingWindowAsksNothing) {
    Session s;
    auto* window = new InternalLoggingSetupDialog(nullptr, s.binding());
    window->Show();
    auto* elsewhere = new wxFrame(nullptr, wxID_ANY, "elsewhere");
    auto* text = new wxTextCtrl(elsewhere, wxID_ANY);
    elsewhere->Show();
    text->SetFocus();
    ASSERT_TRUE(runLoopUntil([&] { return wxWindow::FindFocus() == text; }));

    // Applied with the focus elsewhere (a script, a menu of another
    // window), the rate and the log reset it brings are still its own.
    window->stepRate(+1);
    window->applyChanges();
    EXPECT_EQ(byteAt(s.session, LoggingSetupFixture::kLogRate), 1);
    EXPECT_EQ(byteAt(s.session, LoggingSetupFixture::kFlags), 0x80);
    EXPECT_EQ(window->pendingExternalChanges(), 0u);

    // An outside change waits; a window on its way out asks nothing about it.
    poke(s.session, LoggingSetupFixture::kLogRate, 9);
    EXPECT_EQ(window->pendingExternalChanges(), 1u);
    int asked = 0;
    {
        ModalDriver<gw::TaskDialog> driver({[&](gw::TaskDialog* d) {
            ++asked;
            d->endDialog(InternalLoggingSetupDialog::kAnswerCancel);
        }});
        wxWeakRef<wxWindow> alive(window);
        window->Destroy();
        if (alive) window->offerExternalChanges();
        EXPECT_TRUE(runLoopUntil([&] { return alive.get() == nullptr; }));
    }
    EXPECT_EQ(asked, 0);
    destroyNow(elsewhere);
}

}  // namespace
