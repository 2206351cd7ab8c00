// The mediator's calibration files through real windows: the save question
// answered by clicks, files opened, restored, saved and versioned, older
// ".cal" files, the merge backup, and the clear question.

#include "app/base/session/CalibrationFileNames.h"
#include "app/base/session/CalibrationTools.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/mediator/EcuMediatorHost.h"

#include "app/base/core/AppCommandHistory.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "ecu/operations/EcuCalXfer.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Command.h"
#include "framework/core/Files.h"
#include "framework/core/FsPath.h"
#include "framework/core/Settings.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/TaskDialog.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using vorn::String;
using vorn::testing_support::ModalDriver;
using vorn::testing_support::runLoopUntil;
namespace fx = vorncom::simfixture;
namespace gw = vorn::gui::wx;
using PromptDriver = ModalDriver<gw::TaskDialog>;
using BoxDriver = ModalDriver<gw::CustomDialog>;

// A host with no pages behind it: the refresh calls do nothing, and the two calibration calls only
// count, so a test can tell that the mediator closed documents or rebuilt views. Nothing resets
// the counts; they start at 0 with each test's new fixture.
class Host : public IEcuMediatorHost {
public:
    void refreshTitleAndPage() override {}
    void refreshTitle() override {}
    void updateActionStates() override {}
    // Null until SetUp has made the frame, so the mediator is built only after parent is set.
    wxWindow* dialogParent() override { return parent; }
    void closeCalibrationDocuments() override { ++documentCloses; }
    void rebuildCalibrationViews() override { ++viewRebuilds; }
    wxWindow* parent = nullptr;
    int documentCloses = 0, viewRebuilds = 0;
};

// The steps that move to the dialog's child of that id and click it.
template <class D>
void addClick(std::vector<typename ModalDriver<D>::Step>& steps, int id) {
    // clickId gives a list of steps, not a single one. They go behind those already there, so a
    // test can first look at the dialog and then click.
    for (auto& step : ModalDriver<D>::clickId(id)) steps.push_back(step);
}

// The steps that keep a box's heading and body in text, then click id.
std::vector<BoxDriver::Step> readBoxThen(String& text, int id) {
    // The step keeps a reference to text, so the string must outlive the driver that runs it. The
    // heading goes in first and the body follows directly, which lets a test check the heading
    // with StartsWith.
    std::vector<BoxDriver::Step> steps{[&text](gw::CustomDialog* box) {
        if (box->headingLabel()) text += box->headingLabel()->unwrappedText();
        if (box->bodyLabel()) text += box->bodyLabel()->unwrappedText();
    }};
    // The click comes last because it can end the box, and the labels go with the box.
    addClick<gw::CustomDialog>(steps, id);
    return steps;
}

// Copies the pixels from the screen itself, so the window must be showing at that moment. A failed
// ASSERT leaves only this helper: the failure is recorded and the caller goes on.
void saveScreenshot(const wxRect& rect, const char* name) {
    vorn::testing_support::ScreenPixels pixels(rect);
    ASSERT_TRUE(pixels.ok());
    const wxImage image = pixels.image();
    // With wxPATH_MKDIR_FULL missing parent folders are made too, and a folder that is already
    // there is no error.
    wxFileName::Mkdir(CALVIX_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // Without a registered PNG handler SaveFile would fail.
    wxInitAllImageHandlers();
    EXPECT_TRUE(image.SaveFile(wxString(CALVIX_SCREENSHOT_FOLDER) + "/" + name, wxBITMAP_TYPE_PNG));
}

// Each test gets its own temporary folder, to which the settings, the recent list and the
// calibrations folder are pointed, a real frame for the dialogs, and a mediator whose file chooser
// is replaced. Dialogs are answered by drivers that a test sets up before the call that opens
// them.
class CalibrationFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before any setting is changed, so that settings saved during a test go to the
        // temporary folder.
        vorn::Settings::setDefaultPath(vorn::fromNativePath(folder.file("user_settings.xml")));
        // The base folder decides where "Save As..." starts and where the merge backup is put; the
        // tests compare against paths below it.
        appSettings().user.baseCal = vorn::fromNativePath(calibrations());
        // With the warning off no safety dialog can come up that a test has no driver for, which
        // would leave its modal loop waiting.
        appSettings().user.safetyWarning = false;
        wxFileName::Mkdir(vorn::fromNativePath(calibrations()), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        appSettings().recentCalibrations.filePath = vorn::fromNativePath(folder.file("recent_files.xml"));
        definition = fx::makeDefinition();
        // Whatever identity is asked for, the answer is the one fixture definition, so files
        // written by writeFile can be opened again. The function holds this, which is why TearDown
        // takes it out before the fixture goes.
        vorncom::setVynOpener([this](const vorncom::EcuIdentity&) { return definition; });
        frame = new wxFrame(nullptr, wxID_ANY, "files", wxPoint(20, 20), wxSize(500, 300));
        frame->Show();
        host.parent = frame;
        mediator.emplace(&host);
        // Takes the place of the file dialog: it notes the request and answers with chosen. An
        // empty chosen is a user who cancelled. The notes also let a test show that no file was
        // asked for.
        mediator->setFileChooser([this](const EcuMediator::FileRequest& request) {
            requests.push_back(request);
            return chosen;
        });
    }
    void TearDown() override {
        // The mediator goes first, while the frame, the host and the settings it works with are
        // still there.
        mediator.reset();
        vorncom::setVynOpener({});
        frame->Destroy();
        // Destroy only schedules a top-level window for deletion. The loop runs until that is
        // done, so the frame does not linger into the next test.
        runLoopUntil([this] { return !wxTheApp->IsScheduledForDestruction(frame); });
        // These settings belong to the whole process. Left as they are they would point the next
        // test into a folder that is already deleted.
        appSettings().recentCalibrations.filePath = String();
        appSettings().user.baseCal = String();
        vorn::Settings::setDefaultPath(String());
    }
    std::string calibrations() const { return folder.file("Calibrations"); }
    String path(const std::string& name) const { return vorn::fromNativePath(folder.file(name)); }
    // A calibration of the fixture definition, attached under the name.
    void attach(const String& name) {
        // Clears the mark that an earlier attach left, so that the old calibration has no changes
        // to lose when it is replaced.
        mediator->setModified(false);
        // The new guarded pointer is made from the raw one while the temporary from
        // makeCalibration still holds the object; the temporary lives to the end of the full
        // expression, so the calibration is never without an owner on the way.
        ASSERT_TRUE(mediator->setCal(name, vorn::RefCountedGuardedPtr<vorncom::ICalibration>(
                                               fx::makeCalibration(definition.get()).get())));
        // A test therefore starts with a modified calibration and clears the mark itself where it
        // needs an unmodified one. The name is only a name: no file is written for it.
        mediator->setModified(true);
    }
    // Writes a file of the fixture's calibration.
    void writeFile(const String& target) {
        // Saves through the calibration and not through the mediator, so the mediator's file name,
        // mark and recent list stay as they were.
        ASSERT_EQ(fx::makeCalibration(definition.get())->save(target), vorncom::kCalibrationOk);
    }

    // Declared first and so destroyed last: the other members are gone before the folder is.
    vorn::testing_support::TempFolder folder;
    vorn::testing_support::ColourThemeMode dark{gw::App::DarkColourTheme};
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition;
    wxFrame* frame = nullptr;
    Host host;
    std::optional<EcuMediator> mediator;
    std::vector<EcuMediator::FileRequest> requests;
    String chosen;
};

TEST_F(CalibrationFiles, ThePromptOffersSaveAndNewVersionOnlyWithAFileNameAndDiscardUnlessForbidden) {
    struct Case {
        bool named;
        bool noDiscard;
        std::vector<int> offered;
    };
    // wxID_YES is "Save As...", wxID_OK "Save", wxID_COPY the new version and wxID_NO "Discard".
    // Without a file name "Save" and the new version drop out; with discarding forbidden wxID_NO
    // does. Untitled and no discard thus leaves wxID_YES alone.
    const int all[] = {wxID_YES, wxID_OK, wxID_COPY, wxID_NO};
    for (const Case& c : {Case{false, false, {wxID_YES, wxID_NO}}, Case{false, true, {wxID_YES}},
                          Case{true, false, {wxID_YES, wxID_OK, wxID_COPY, wxID_NO}},
                          Case{true, true, {wxID_YES, wxID_OK, wxID_COPY}}}) {
        SCOPED_TRACE(testing::Message() << "named " << c.named << ", no discard " << c.noDiscard);
        attach(c.named ? path("Calibrations/car012.ZolTune") : String());
        std::vector<int> offered;
        String newVersionNote;
        std::vector<PromptDriver::Step> steps{[&](gw::TaskDialog* d) {
            // A button that is missing and one that is hidden both count as not offered. The ids
            // are gathered in the order of all, so the expected lists have to keep that order as
            // well.
            for (int id : all)
                if (wxWindow* w = d->FindWindow(id); w && w->IsShown()) offered.push_back(id);
            EXPECT_NE(d->FindWindow(wxID_CANCEL), nullptr);
            // Only the case that offers all four answers is pictured.
            if (c.named && !c.noDiscard) saveScreenshot(d->GetScreenRect(), "save-calibration-prompt.png");
        }};
        addClick<gw::TaskDialog>(steps, wxID_CANCEL);
        // The driver has to exist before the question is asked: checkAndPromptSave returns only
        // when the dialog has ended, so the steps must run from inside its modal loop.
        PromptDriver driver(steps);
        EXPECT_FALSE(mediator->checkAndPromptSave(c.noDiscard)) << "cancelled";
        EXPECT_EQ(offered, c.offered);
        EXPECT_TRUE(mediator->isModified());
        EXPECT_EQ(mediator->savePromptDialog(), nullptr) << "destroyed at the end";
    }
}

TEST_F(CalibrationFiles, NothingIsAskedWithoutChangesOrWithoutACalibration) {
    int shown = 0;
    PromptDriver driver({[&](gw::TaskDialog* d) {
        ++shown;
        // Ends a dialog that should not have come, so that a failure shows in the count and does
        // not leave the test hanging.
        d->EndModal(wxID_CANCEL);
    }});
    EXPECT_TRUE(mediator->checkAndPromptSave(false)) << "no calibration";
    attach(path("Calibrations/a.ZolTune"));
    mediator->setModified(false);
    EXPECT_TRUE(mediator->checkAndPromptSave(false)) << "no changes";
    // Lets waiting events run, so that a dialog put off until later would be counted too.
    wxYield();
    EXPECT_EQ(shown, 0);
}

// The mark follows the bytes back: edits undone to the state the
// calibration was in when the mark was last cleared clear it again, and
// redone set it; a mark set for more than the bytes stays.
TEST_F(CalibrationFiles, EditsUndoneToTheUnmodifiedBytesClearTheMarkAgain) {
    attach(path("Calibrations/a.ZolTune"));
    // Clearing the mark also makes the present bytes the ones that count as unmodified; the edits
    // below are measured against them.
    mediator->setModified(false);
    vorn::CommandHistory& history = vorn::commandHistory();
    // The history is shared by the whole process. Emptied here, its positions count this test's
    // edits only: 0 before both, 1 after the first, 2 after the second.
    history.clear();
    vorncom::Ecu* ecu = mediator->calibration();
    ASSERT_NE(ecu, nullptr);
    const vorncom::EcuDataRef cell{fx::kRegion0 + 4, 2, 0};
    uint8_t before[2] = {};
    ASSERT_TRUE(ecu->peek(cell, before, nullptr));
    // An exclusive or with a value other than zero changes the byte whatever it was: 0x00 becomes
    // 0x11 and 0x11 becomes 0x00. The second edit keeps this byte and changes the other one, so
    // all three states differ.
    const uint8_t first[2] = {uint8_t(before[0] ^ 0x11), before[1]};
    const uint8_t second[2] = {uint8_t(before[0] ^ 0x11), uint8_t(before[1] ^ 0x22)};
    ASSERT_TRUE(ecu->writeWithState(cell, first, nullptr, 1));
    ASSERT_TRUE(ecu->writeWithState(cell, second, nullptr, 1));
    EXPECT_TRUE(mediator->isModified());
    ASSERT_EQ(history.position(), 2);

    history.setPosition(1);
    EXPECT_TRUE(mediator->isModified()) << "one edit still there";
    history.setPosition(0);
    EXPECT_FALSE(mediator->isModified()) << "back at the original state";
    history.setPosition(2);
    EXPECT_TRUE(mediator->isModified()) << "redone";

    // Saved with the edits: those bytes are now the unmodified ones.
    history.setPosition(1);
    // The reference moves to the state after the first edit. Position 0, unmodified until now,
    // then counts as modified, and position 1 as unmodified.
    mediator->setModified(false);
    history.setPosition(0);
    EXPECT_TRUE(mediator->isModified());
    history.setPosition(1);
    EXPECT_FALSE(mediator->isModified());

    // The bytes equal the reference here, so the mark stands for something else. Going to 0 and
    // back to 1 brings the same bytes again, and a comparison of bytes alone would clear it.
    mediator->setModified(true);
    history.setPosition(0);
    history.setPosition(1);
    EXPECT_TRUE(mediator->isModified()) << "marked for more than the bytes";
    // Leaves no steps in the shared history that refer to this test's calibration.
    history.clear();
}

TEST_F(CalibrationFiles, SaveNewVersionAndDiscardAnsweredByClicks) {
    const String current = path("Calibrations/x.ZolTune");
    // With 000 and 001 taken, the next free number is 002, so the new version of x.ZolTune becomes
    // x002.ZolTune. The file x.ZolTune itself is never written.
    writeFile(path("Calibrations/x000.ZolTune"));
    writeFile(path("Calibrations/x001.ZolTune"));
    attach(current);
    {
        std::vector<PromptDriver::Step> steps;
        addClick<gw::TaskDialog>(steps, wxID_COPY);
        PromptDriver driver(steps);
        EXPECT_TRUE(mediator->promptSave(false));
    }
    EXPECT_TRUE(vorn::fileExists(path("Calibrations/x002.ZolTune")));
    EXPECT_EQ(mediator->calibrationFileName(), path("Calibrations/x002.ZolTune"));
    EXPECT_FALSE(mediator->isModified());
    EXPECT_TRUE(requests.empty()) << "a path in an existing folder is saved without asking";

    // "Save" writes the current file.
    mediator->setModified(true);
    {
        std::vector<PromptDriver::Step> steps;
        addClick<gw::TaskDialog>(steps, wxID_OK);
        PromptDriver driver(steps);
        EXPECT_TRUE(mediator->promptSave(false));
    }
    EXPECT_FALSE(mediator->isModified());

    // "Discard" drops the mark and writes nothing.
    mediator->setModified(true);
    // With the file gone, a discard that wrote anything to the current name would show, as the
    // file would be back.
    wxRemoveFile(path("Calibrations/x002.ZolTune"));
    {
        std::vector<PromptDriver::Step> steps;
        addClick<gw::TaskDialog>(steps, wxID_NO);
        PromptDriver driver(steps);
        EXPECT_TRUE(mediator->promptSave(false));
    }
    EXPECT_FALSE(mediator->isModified());
    EXPECT_FALSE(vorn::fileExists(path("Calibrations/x002.ZolTune")));
}

// The save question of an automation call answered from its options: an
// answer that needs a file name opens no chooser, as nobody is there to
// choose; the question fails with the reason, and the calibration stays
// open and modified. In a run started for automation not even a question
// the client asks to be put is shown; outside a call the question is
// cancelled and the changes kept, save for the close that ends the run,
// which drops them. A user who answers the question with a click is there
// to choose the file.
TEST_F(CalibrationFiles, AnAutomationCallsSaveThatNeedsAFileNameFailsWithTheReasonAndKeepsTheChanges) {
    // Counts over all the parts of the test up to the user's own answer, so one prompt too many in
    // any of them breaks each later check.
    int shown = 0;
    const auto countPrompts = [&] {
        return std::vector<PromptDriver::Step>{[&](gw::TaskDialog* d) {
            ++shown;
            d->EndModal(wxID_CANCEL);
        }};
    };
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "named" : "untitled");
        attach(named ? path("Calibrations/car012.ZolTune") : String());
        requests.clear();
        // A usable name is ready, so a chooser opened by mistake would lead to a saved file, and
        // both the request and the file would give it away.
        chosen = path("Calibrations/chosen.ZolTune");
        PromptDriver driver(countPrompts());
        {
            vorn::AutomationCallScope automation;
            // With these options the answer needs a file name even when the calibration has one,
            // so the named and the untitled round fail alike.
            vorn::automationFileOptions() = 0;
            EXPECT_FALSE(mediator->checkAndPromptSave(false));
            EXPECT_TRUE(vorn::lastAutomationError().Contains("needs a file name")) << vorn::lastAutomationError();
        }
        EXPECT_TRUE(requests.empty()) << "no file chooser opens";
        EXPECT_EQ(shown, 0);
        EXPECT_TRUE(mediator->isModified());
        EXPECT_NE(mediator->calibration()->calibration().get(), nullptr) << "the calibration stays open";
        EXPECT_FALSE(vorn::fileExists(chosen));
    }

    // Started for automation, with options that ask for the question.
    vorn::setAutomatedRun(true);
    {
        PromptDriver driver(countPrompts());
        vorn::AutomationCallScope automation;
        // The option asks for the question to be put to a user. In an automated run it is not
        // shown; the call fails, and the error carries the question's heading.
        vorn::automationFileOptions() = 8;
        EXPECT_FALSE(mediator->checkAndPromptSave(false));
        EXPECT_TRUE(vorn::lastAutomationError().Contains("Save Calibration?")) << vorn::lastAutomationError();
    }
    vorn::automationFileOptions() = 0;
    EXPECT_EQ(shown, 0) << "nobody is there to answer";
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(mediator->isModified());
    // Outside any call (a script's connect, say) the question has no options
    // to answer from, even where the last call's would discard: it is
    // cancelled, and the changes stay.
    for (const uint32_t left : {0u, 4u}) {
        // Set outside any AutomationCallScope, so these stand for what an earlier call left
        // behind. 4 would discard inside a call; here it must have no effect.
        vorn::automationFileOptions() = left;
        PromptDriver driver(countPrompts());
        EXPECT_FALSE(mediator->checkAndPromptSave(false)) << left;
        EXPECT_TRUE(mediator->isModified()) << left;
    }
    vorn::automationFileOptions() = 0;
    // The close that ends the run drops what is not saved, so that the run
    // can end.
    {
        PromptDriver driver(countPrompts());
        EXPECT_TRUE(mediator->checkAndPromptSaveAsTheRunEnds());
    }
    // The flag holds for the whole process. It must be off before the next part, where a user
    // answers, and for the tests that follow.
    vorn::setAutomatedRun(false);
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(requests.empty());
    EXPECT_FALSE(mediator->isModified());
    // The close has cleared the mark. Without setting it again checkAndPromptSave would return
    // true at once, and the part below would show nothing.
    mediator->setModified(true);

    // A user at the program answers the question the client asked to be put.
    {
        std::vector<PromptDriver::Step> steps;
        addClick<gw::TaskDialog>(steps, wxID_YES);
        PromptDriver driver(steps);
        vorn::AutomationCallScope automation;
        // The same options as in the automated run above, but now the question is shown and waits
        // for the click.
        vorn::automationFileOptions() = 8;
        EXPECT_TRUE(mediator->checkAndPromptSave(false));
    }
    vorn::automationFileOptions() = 0;
    EXPECT_EQ(requests.size(), 1u) << "the user who chose Save As... chooses the file";
    EXPECT_TRUE(vorn::fileExists(chosen));
    EXPECT_FALSE(mediator->isModified());
}

// A client's deferred request answers its own save question from its own
// options, and asks nobody for a file; a question asked while a dialog it
// opened runs its loop is not its own, and is the user's.
TEST_F(CalibrationFiles, ADeferredRequestsOptionsAnswerItsOwnQuestionsOnly) {
    int shown = 0;
    const auto cancelPrompts = [&] {
        return std::vector<PromptDriver::Step>{[&](gw::TaskDialog* d) {
            ++shown;
            d->EndModal(wxID_CANCEL);
        }};
    };
    attach(String());
    chosen = path("Calibrations/chosen.ZolTune");
    {
        SCOPED_TRACE("options that save to the calibration's file");
        PromptDriver driver(cancelPrompts());
        // The scope carries the options of the request. 2 saves to the calibration's own file, and
        // an untitled calibration has none, so the call fails with the reason.
        vorn::DeferredRunScope deferred(2);
        EXPECT_FALSE(mediator->checkAndPromptSave(false));
        EXPECT_TRUE(vorn::lastAutomationError().Contains("needs a file name")) << vorn::lastAutomationError();
    }
    EXPECT_EQ(shown, 0) << "the options answered";
    EXPECT_TRUE(requests.empty()) << "nobody was asked, so no file is chosen";
    EXPECT_TRUE(mediator->isModified());
    {
        SCOPED_TRACE("inside a dialog the request opened, then in its own code");
        PromptDriver driver(cancelPrompts());
        vorn::DeferredRunScope deferred(4);
        wxDialog dialog(frame, wxID_ANY, "opened by the request");
        // Starts as true, so the check below also fails if the queued function never ran.
        bool answered = true;
        // Queued before ShowModal and run by the dialog's own loop, so the question is asked while
        // the dialog is open. EndModal then lets ShowModal return.
        dialog.CallAfter([&] {
            answered = mediator->checkAndPromptSave(false);
            dialog.EndModal(wxID_OK);
        });
        dialog.ShowModal();
        EXPECT_FALSE(answered) << "the user cancelled the question";
        EXPECT_EQ(shown, 1) << "the question was the user's";
        EXPECT_TRUE(mediator->isModified());
        // The dialog has closed, so the code is the request's own again and its options, 4, answer
        // by discarding. The count of prompts stays at 1.
        EXPECT_TRUE(mediator->checkAndPromptSave(false)) << "its own question discards";
        EXPECT_EQ(shown, 1);
        EXPECT_FALSE(mediator->isModified());
    }
    // Both scopes have put things back: no options and no open call are left for whatever runs
    // next.
    EXPECT_EQ(vorn::automationFileOptions(), 0u);
    EXPECT_EQ(vorn::gui::wx::automationCallDepth(), 0);
}

TEST_F(CalibrationFiles, AFailedSaveSaysWhyAndAsksAgain) {
    attach(String());
    // "Save As..." offers the calibrations folder; the chosen folder is a file.
    folder.put("blocker", "x");
    // A path that runs through a plain file cannot be created, so the save fails for a reason the
    // test controls.
    chosen = path("blocker/a.ZolTune");
    std::vector<PromptDriver::Step> steps;
    addClick<gw::TaskDialog>(steps, wxID_YES);
    // Shown again: let it settle in its place before the pointer moves.
    for (int i = 0; i < 4; ++i) steps.push_back([](gw::TaskDialog*) {});
    // One driver serves both showings of the question: "Save As..." on the first, then the idle
    // steps and Cancel on the second.
    addClick<gw::TaskDialog>(steps, wxID_CANCEL);
    PromptDriver prompt(steps);
    String warning;
    const std::vector<BoxDriver::Step> boxSteps = readBoxThen(warning, wxID_OK);
    // The warning is another kind of dialog and comes up between the two questions, so its driver
    // has to be alive together with the prompt's.
    BoxDriver box(boxSteps);
    EXPECT_FALSE(mediator->promptSave(false)) << "asked again, then cancelled";
    warning.Replace("\n", " ");
    EXPECT_TRUE(warning.StartsWith("Could not save file")) << warning;
    EXPECT_TRUE(warning.Contains(String("\"") + chosen + "\"")) << warning;
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].mode, 6);
    EXPECT_EQ(requests[0].title, "Save Calibration");
    EXPECT_TRUE(requests[0].defaultPath.StartsWith(vorn::fromNativePath(calibrations()))) << requests[0].defaultPath;
    EXPECT_TRUE(mediator->isModified());
    EXPECT_TRUE(mediator->calibrationFileName().empty());
}

TEST_F(CalibrationFiles, AnOlderCalFileOpensWithTheNoteUnderANewNameAndCountsAsModified) {
    const String old = path("old.cal");
    // The content is that of a present calibration; the ".cal" ending alone brings up the note.
    writeFile(old);
    String note;
    const std::vector<BoxDriver::Step> steps = readBoxThen(note, wxID_OK);
    BoxDriver driver(steps);
    ASSERT_TRUE(mediator->open(old, false));
    note.Replace("\n", " ");
    EXPECT_TRUE(note.Contains(String("This calibration file is intended for ") + wxTheApp->GetAppDisplayName() + "."))
        << note;
    EXPECT_TRUE(note.Contains(".ZolTune if you save the calibration.")) << note;
    // The new name has no folder, so it points at no file yet. That is why a save under it asks
    // where to put it.
    EXPECT_EQ(mediator->calibrationFileName(), "old.ZolTune");
    EXPECT_EQ(mediator->calibration()->calibration()->fileName(), "old.ZolTune");
    EXPECT_TRUE(mediator->isModified());

    // "Save" offers the name in the calibrations folder.
    chosen = String();
    // With chosen empty the chooser counts as cancelled and the save fails, yet the request is
    // noted and shows the name that was offered: "old.ZolTune" placed in the calibrations folder.
    EXPECT_FALSE(mediator->saveCalibration(mediator->calibrationFileName()));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].defaultPath, path("Calibrations/old.ZolTune"));
    EXPECT_EQ(requests[0].filter, mediator->calibration()->vyn());
}

TEST_F(CalibrationFiles, OpenRestoreAndTheirErrors) {
    const String file = path("Calibrations/tune.ZolTune");
    writeFile(file);
    ASSERT_TRUE(mediator->open(file, false));
    EXPECT_EQ(mediator->calibrationFileName(), file);
    EXPECT_FALSE(mediator->isModified());
    EXPECT_EQ(appSettings().recentCalibrations.lastFile, file);
    EXPECT_EQ(host.viewRebuilds, 1);

    // A backup is read but keeps no name; the old calibration had no
    // changes, so nothing was asked and its documents went.
    ASSERT_TRUE(mediator->restoreCal(file));
    EXPECT_TRUE(mediator->calibrationFileName().empty());
    ASSERT_NE(mediator->calibration()->calibration().get(), nullptr);
    EXPECT_EQ(host.documentCloses, 1);

    // Missing and damaged files: a warning each, the calibration stays.
    const vorncom::ICalibration* before = mediator->calibration()->calibration().get();
    struct Case {
        String path;
        const char* text;
    };
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // file is opened.
    std::ofstream(folder.file("bad.ZolTune")) << "not a calibration";
    for (const Case& c : {Case{path("none.ZolTune"), "File does not exist: \""},
                          Case{path("bad.ZolTune"), "Could not load file \""}}) {
        SCOPED_TRACE(c.text);
        String text;
        const std::vector<BoxDriver::Step> steps = readBoxThen(text, wxID_OK);
        BoxDriver driver(steps);
        EXPECT_FALSE(mediator->open(c.path, false));
        text.Replace("\n", " ");
        EXPECT_TRUE(text.Contains(String(c.text) + c.path)) << text;
        EXPECT_EQ(mediator->calibration()->calibration().get(), before);
    }
}

// A calibration cut short by a copy that stopped half-way opens fine: the
// box says that the content is incomplete, and names the file only once.
TEST_F(CalibrationFiles, ATruncatedFileSaysItIsIncompleteAndNamesItOnce) {
    const String whole = path("Calibrations/whole.ZolTune");
    writeFile(whole);
    std::string bytes;
    {
        std::ifstream in(vorn::toUtf8(whole), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Makes sure that the fixed cut at 40 bytes below really shortens the file.
    ASSERT_GT(bytes.size(), 64u);
    const String cut = path("Calibrations/cut.ZolTune");
    // Half the file, all but the last byte, and little more than its beginning: a file of 1000
    // bytes would be cut to 500, 999 and 40.
    for (const std::size_t keep : {bytes.size() / 2, bytes.size() - 1, std::size_t(40)}) {
        SCOPED_TRACE(keep);
        std::ofstream(vorn::toUtf8(cut), std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(keep));
        String text;
        const std::vector<BoxDriver::Step> steps = readBoxThen(text, wxID_OK);
        BoxDriver driver(steps);
        EXPECT_FALSE(mediator->open(cut, false));
        text.Replace("\n", " ");
        EXPECT_TRUE(text.StartsWith(String("Could not load file \"") + cut + "\":")) << text;
        EXPECT_TRUE(text.Contains("incomplete")) << text;
        EXPECT_FALSE(text.Contains("Failed to open file")) << text;
        // The path once: after the first mention nothing names it again.
        EXPECT_FALSE(text.Mid(text.Find(cut) + cut.length()).Contains(cut)) << text;
    }
}

TEST_F(CalibrationFiles, ASaveOverAFileAnotherProgramChangedAsksFirst) {
    const String file = path("Calibrations/shared.ZolTune");
    writeFile(file);
    const auto read = [](const String& p) {
        std::ifstream in(vorn::toUtf8(p), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Asks the question, notes its text and answers with the button.
    String question;
    const auto answer = [&question](int id) {
        std::vector<BoxDriver::Step> steps{[&question](gw::CustomDialog* box) {
            // Emptied for each box, so question holds the text of the latest one only.
            question = String();
            if (box->headingLabel()) question += box->headingLabel()->unwrappedText();
            if (box->bodyLabel()) question += box->bodyLabel()->unwrappedText();
        }};
        addClick<gw::CustomDialog>(steps, id);
        // Handed out on the heap so that the caller's block decides how long the driver lives; it
        // is gone before the next question gets its own.
        return std::make_unique<BoxDriver>(steps);
    };

    // Nobody else wrote it: saved without a word.
    ASSERT_TRUE(mediator->open(file, false));
    mediator->setModified(true);
    EXPECT_TRUE(mediator->saveCalibration(mediator->calibrationFileName()));
    EXPECT_FALSE(mediator->isModified());
    EXPECT_TRUE(requests.empty());

    // Another instance saved its own work since.
    const std::string theirs = "another instance's calibration";
    // Written past the mediator, as another program would. The text is no calibration, so
    // comparing the content tells who wrote the file last.
    folder.put("Calibrations/shared.ZolTune", theirs);
    mediator->setModified(true);
    {
        auto driver = answer(wxID_CANCEL);
        EXPECT_FALSE(mediator->saveCalibration(mediator->calibrationFileName()));
    }
    question.Replace("\n", " ");
    EXPECT_TRUE(question.Contains(String("\"") + file + "\" has been changed by another program")) << question;
    EXPECT_TRUE(read(file) == theirs) << "cancelled, yet written over";
    EXPECT_TRUE(mediator->isModified());

    // Save As: the other file keeps the work, ours goes under the new name.
    const String copy = path("Calibrations/mine.ZolTune");
    chosen = copy;
    {
        auto driver = answer(wxID_SAVEAS);
        // The box's Save As leads to the chooser, which starts at the file in question; chosen
        // then gives the name under which the calibration is saved and goes on.
        EXPECT_TRUE(mediator->saveCalibration(file));
    }
    EXPECT_TRUE(read(file) == theirs);
    EXPECT_EQ(mediator->calibrationFileName(), copy);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].defaultPath, file);
    vorncom::EcuIdentity identity;
    EXPECT_TRUE(vorncom::Calibration::readFileIdentity(copy, identity)) << "the copy is a calibration";

    // Overwrite, when the user says so.
    folder.put("Calibrations/mine.ZolTune", theirs);
    {
        auto driver = answer(wxID_YES);
        EXPECT_TRUE(mediator->saveCalibration(copy));
    }
    EXPECT_FALSE(read(copy) == theirs);
    EXPECT_TRUE(vorncom::Calibration::readFileIdentity(copy, identity));
    // And once saved, the next save has nothing to ask.
    EXPECT_TRUE(mediator->saveCalibration(copy));
    EXPECT_EQ(requests.size(), 1u);

    // An automation call is not asked: it does not save and says why.
    folder.put("Calibrations/mine.ZolTune", theirs);
    {
        vorn::AutomationCallScope automation;
        // Emptied first, so that the text found below comes from this call and not from an earlier
        // one.
        vorn::lastAutomationError() = String();
        EXPECT_FALSE(mediator->saveCalibration(copy));
        EXPECT_TRUE(vorn::lastAutomationError().Contains("has been changed by another program"))
            << vorn::lastAutomationError();
    }
    EXPECT_TRUE(read(copy) == theirs);
}

TEST_F(CalibrationFiles, AFileWrittenWhileTheOpenAsksAboutTheOldCalibrationStillCountsAsChanged) {
    const String next = path("Calibrations/next.ZolTune");
    writeFile(next);
    attach(path("Calibrations/old.ZolTune"));  // modified: opening asks first
    const std::string theirs = "written while the question was up";
    {
        // The first step replaces the file while the question is still open, and the click answers
        // it afterwards.
        std::vector<PromptDriver::Step> steps{[&](gw::TaskDialog*) { folder.put("Calibrations/next.ZolTune", theirs); }};
        addClick<gw::TaskDialog>(steps, wxID_NO);  // discard the old calibration's changes
        PromptDriver prompt(steps);
        // The text written meanwhile is no calibration, so an open that succeeds must have used
        // what was read before the question.
        ASSERT_TRUE(mediator->open(next, false));
    }
    EXPECT_EQ(mediator->calibrationFileName(), next);
    // The calibration holds what was read before the other write.
    mediator->setModified(true);
    std::vector<BoxDriver::Step> steps;
    addClick<gw::CustomDialog>(steps, wxID_CANCEL);
    BoxDriver box(steps);
    // The file differs from what the open read, so the save has to ask, and Cancel leaves the
    // other content alone.
    EXPECT_FALSE(mediator->saveCalibration(next));
    std::ifstream in(folder.file("Calibrations/next.ZolTune"), std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == theirs) << "written over without a word";
}

// The calibration tools without any windows. The wizard gives back answer at once and notes which
// calibrations it was handed; the pointers are for comparison only, the test owns the objects.
class FakeTools : public CalibrationTools {
public:
    int runConversionWizard(wxWindow*, vorncom::ICalibration* s, vorncom::ICalibration* t) override {
        source = s;
        target = t;
        return answer;
    }
    String scanForCalibration(wxWindow*, vorncom::ICalibration*) override { return scanned; }
    void openComparison(const String& title, vorncom::ICalibration*, vorncom::ICalibration*) override {
        comparisons.push_back(title);
    }
    void compareWithDefaults(vorncom::Ecu*) override {}
    void saveAspect(wxWindow*, EcuMediator*) override {}
    void showTemplateBuilder(wxWindow*) override {}
    int answer = wxID_OK;
    vorncom::ICalibration* source = nullptr;
    vorncom::ICalibration* target = nullptr;
    String scanned;
    std::vector<String> comparisons;
};

TEST_F(CalibrationFiles, AMergeThatTheWizardSavedLeavesABackupNamedByTheClock) {
    auto tools = std::make_shared<FakeTools>();
    // The tools are set for the whole process, so the test takes them out again at its end.
    setCalibrationTools(tools);
    std::tm when{};
    // tm_year counts from 1900 and tm_mon from 0: 124 and 2 stand for March 2024, which gives the
    // stamp 20240305T140709.
    when.tm_year = 124;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 14;
    when.tm_min = 7;
    when.tm_sec = 9;
    // Lets mktime find out whether summer time applies. The time is put in and expected back as
    // local time, so the name is the same in any time zone.
    when.tm_isdst = -1;
    const std::time_t fixed = std::mktime(&when);
    mediator->setClock([fixed] { return fixed; });
    auto first = fx::makeCalibration(definition.get());
    auto second = fx::makeCalibration(definition.get());
    // The cancelled run comes first, as only then does a missing backup folder prove that nothing
    // was written.
    tools->answer = wxID_CANCEL;
    EXPECT_FALSE(mediator->mergeWithConversion(first.get(), second.get()));
    EXPECT_FALSE(wxDirExists(path("Calibrations/backup")));
    tools->answer = wxID_OK;
    EXPECT_TRUE(mediator->mergeWithConversion(first.get(), second.get()));
    EXPECT_EQ(tools->source, first.get());
    EXPECT_EQ(tools->target, second.get());
    EXPECT_TRUE(vorn::fileExists(path("Calibrations/backup/20240305T140709-merged.ZolTune")));
    setCalibrationTools(nullptr);
}

TEST_F(CalibrationFiles, TheClearQuestionsBoxDecidesTheDefaultsAndAnAutomationCallAsksNothing) {
    attach(path("Calibrations/c.ZolTune"));
    // Without changes there is no save question in the way of the clear question.
    mediator->setModified(false);
    struct Case {
        bool untick;
        int answer;
        bool started;
        bool defaults;
    };
    for (const Case& c : {Case{false, wxID_NO, false, false}, Case{false, wxID_YES, true, true},
                          Case{true, wxID_YES, true, false}}) {
        SCOPED_TRACE(testing::Message() << "untick " << c.untick << ", answer " << c.answer);
        std::vector<BoxDriver::Step> steps;
        if (c.untick)
            steps.push_back([](gw::CustomDialog* d) {
                // The box is found by its window name. If it is missing, the ASSERT leaves only
                // this step, not the test.
                auto* box = dynamic_cast<wxCheckBox*>(d->FindWindow("setDefaults"));
                ASSERT_NE(box, nullptr);
                EXPECT_TRUE(box->GetValue()) << "starts ticked";
                const wxRect r = box->GetScreenRect();
                // Moving and clicking are separate steps, so that the event loop can handle the
                // move before the button goes down.
                wxUIActionSimulator().MouseMove(r.x + 8, r.y + r.height / 2);
            });
        if (c.untick) steps.push_back([](gw::CustomDialog*) { wxUIActionSimulator().MouseClick(); });
        addClick<gw::CustomDialog>(steps, c.answer);
        BoxDriver driver(steps);
        const EcuMediator::TransactionPtr clear = mediator->clearCalibration(0);
        ASSERT_EQ(bool(clear), c.started);
        // Answered with No there is no transaction, so nothing below may touch the pointer.
        if (!clear) continue;
        // The transaction is only looked at here, not run: its fields show what the answer and the
        // box were turned into.
        auto* transaction = dynamic_cast<vorncom::EcuClearCal*>(clear.get());
        ASSERT_NE(transaction, nullptr);
        EXPECT_EQ(transaction->writeDefinitionDefaults, c.defaults);
        EXPECT_EQ(transaction->resetKind, 9);
        EXPECT_TRUE(mediator->calibrationFileName().empty());
    }
    // Holds to the end of the test. No driver is set up any more, because the mode answers in
    // place of the box: 1 clears without the defaults, 2 with them.
    vorn::AutomationCallScope automation;
    for (int mode : {1, 2}) {
        const EcuMediator::TransactionPtr clear = mediator->clearCalibration(mode);
        auto* transaction = dynamic_cast<vorncom::EcuClearCal*>(clear.get());
        ASSERT_NE(transaction, nullptr);
        EXPECT_EQ(transaction->writeDefinitionDefaults, mode == 2);
    }
}


// Calibrations are kept in folders and under names beyond ASCII: each opens,
// is saved under another name and as a new version beside that, and the
// version opens again, each under the name the user sees.
TEST_F(CalibrationFiles, CalibrationsNamedBeyondAsciiOpenSaveAndSaveANewVersion) {
    struct Case {
        const char* file;
        const char* saveAs;
    };
    const Case cases[] = {
        {"\xC3\x9C" "bung \xC3\xB8/kalibrierung-\xC3\xA9.ZolTune",
         "\xC3\x9C" "bung \xC3\xB8/zweite-\xC3\x9F\xE6\x97\xA5\xE6\x9C\xAC.ZolTune"},
        {"Kalibrierungen \xE6\x97\xA5\xE6\x9C\xAC/caf\xC3\xA9.ZolTune", "Kalibrierungen \xE6\x97\xA5\xE6\x9C\xAC/caf\xC3\xA9 \xC3\xB8.ZolTune"},
    };
    // The names are UTF-8 bytes and are decoded as such, so the result does not depend on the
    // locale of the machine.
    const auto utf8 = [this](const std::string& name) { return String(wxString::FromUTF8(folder.file(name))); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The folder has to be there before the file is written, and also for the later saves,
        // which ask for a place only when the folder is missing.
        std::filesystem::create_directories(std::filesystem::path(folder.file(c.file)).parent_path());
        const String file = utf8(c.file);
        writeFile(file);
        ASSERT_TRUE(mediator->open(file, false));
        EXPECT_EQ(mediator->calibrationFileName(), file);
        EXPECT_EQ(appSettings().recentCalibrations.lastFile, file);

        mediator->setModified(true);
        const String saveAs = utf8(c.saveAs);
        ASSERT_TRUE(mediator->saveCalibration(saveAs));
        EXPECT_TRUE(std::filesystem::is_regular_file(folder.file(c.saveAs)));
        EXPECT_EQ(mediator->calibrationFileName(), saveAs);
        EXPECT_FALSE(mediator->isModified());

        ASSERT_TRUE(mediator->saveNewVersion());
        const String version = mediator->calibrationFileName();
        EXPECT_NE(version, saveAs);
        // The version keeps the saved name up to the last dot and adds to it before the ending, as
        // x.ZolTune became x002.ZolTune in the test of the new version.
        EXPECT_TRUE(version.StartsWith(saveAs.BeforeLast('.'))) << version.utf8_string();
        EXPECT_TRUE(std::filesystem::is_regular_file(version.utf8_string())) << version.utf8_string();
        // Opened again under the name the mediator reported, which shows that this name, and not
        // just the file on disk, came through unharmed.
        ASSERT_TRUE(mediator->open(version, false));
        EXPECT_EQ(mediator->calibrationFileName(), version);
    }
    EXPECT_TRUE(requests.empty()) << "each path names an existing folder: nothing is asked";
}

}  // namespace
