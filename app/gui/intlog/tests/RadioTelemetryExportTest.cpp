// The radio telemetry export's steps and its result dialog under Xvfb,
// with the picker, the boxes, the file dialogs and the desktop services
// answered by the test.

#include "app/gui/intlog/RadioTelemetryExport.h"

#include "app/gui/intlog/CanSetupCommands.h"

#include "app/base/settings/AppSettings.h"
#include "app/gui/install/InstalledEcuPicker.h"

#include "ecu/definition/EcuComCode.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Exception.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/HtmlView.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using vorn::String;
using vorncom::Var;

// Drives runRadioTelemetryExport from picking the receiver to the result dialog, with ExportWorld
// standing in for the user and the desktop. Its hooks and file dialog chooser record what they
// were asked and return prepared answers, so a test sets the answers first, calls run() and then
// compares the records. Later tests work the result page's links directly, and the last one swaps
// the stub model for the program's own and reads the written file back. Screenshots are a
// by-product: one whose pixels can't be read is skipped without failing the test.
void keepScreenshot(const wxWindow* window, const wxString& name) {
    wxFileName::Mkdir(INTLOG_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    vorn::testing_support::ScreenPixels pixels(window);
    if (pixels.ok()) pixels.image().SaveFile(wxString(INTLOG_SCREENSHOT_FOLDER) + "/" + name, wxBITMAP_TYPE_PNG);
}

// What a file dialog was set up with when it was about to be shown, taken before any answer is
// given.
struct AskedFile {
    String title, folder, file, wildcard, name;
    long style = 0;
};

struct Box {
    RadioTelBox kind;
    String text;
    long style;
};

// One export environment per test. The hooks and the chooser it installs capture this and are
// global, so it must stay in place until its destructor has put the previous ones back, and two of
// them should only be nested, not interleaved.
struct ExportWorld {
    vorn::testing_support::TempFolder temp{"radio-tel"};
    wxFrame* frame = nullptr;
    vorncom::Ecu vehicle;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> receiver{new vorncom::Vyn};

    // The picker's answer and what it was asked.
    ReceiverChoice pick;
    // One entry per picker call: the title and the receiver offered as the last one used.
    std::vector<std::pair<String, qvcore::EcuNameAndVersion>> picked;
    // The file dialogs' answers: a path, or empty for Cancel.
    std::deque<std::string> answers;
    std::vector<AskedFile> asked;
    std::vector<Box> boxes;
    // Returned for every box, whatever its kind, so a question and the message that follows it get
    // the same answer.
    int answer = wxID_YES;
    std::vector<String> shown, installed, applied;
    bool installFails = false;
    bool hasCanData = true;
    // What the stub model's export returns; false plays a failed write, though the call is still
    // recorded in written.
    bool writes = true;
    std::vector<std::pair<String, String>> written;

    RadioTelExportHooks previousHooks;
    vorn::gui::wx::FileDialogChooser previousChooser;
    RadioTelemetryModel model;

    ExportWorld() {
        UserSettings& user = ::appSettings().user;
        // The user settings are shared by the whole process, so what an earlier test or case
        // remembered is cleared before anything runs.
        user.lastPackageFolder = String();
        user.remove(String(kLastReceiverNameSetting));
        user.remove(String(kLastReceiverVersionSetting));
        frame = new wxFrame(nullptr, wxID_ANY, "telemetry", wxDefaultPosition, wxSize(600, 500));
        frame->Show();
        // By default the picker confirms with a loaded receiver, so a test changes only the part
        // it wants to fail.
        pick.confirmed = true;
        pick.definition = receiver;
        vorncom::EcuIdentity identity;
        identity.set("Name", std::string("BSR Module"));
        identity.set("ModelBuildID", std::string("B17"));
        pick.installed = identity;

        RadioTelExportHooks h;
        h.pickReceiver = [this](wxWindow*, const String& title, const qvcore::EcuNameAndVersion& last) {
            picked.emplace_back(title, last);
            return pick;
        };
        h.box = [this](RadioTelBox kind, const String& text, long style, wxWindow*) {
            boxes.push_back({kind, text, style});
            return answer;
        };
        h.showInFileManager = [this](const String& path) { shown.push_back(path); };
        h.installDefinition = [this](const String& path) {
            if (installFails) throw vorn::Exception(String("store is read-only"));
            installed.push_back(path);
        };
        h.applyAspect = [this](wxWindow*, Session*, const String& path) { applied.push_back(path); };
        // The setter hands back the hooks that were in force, which the destructor needs to
        // restore them.
        previousHooks = setRadioTelExportHooks(h);
        previousChooser = vorn::gui::wx::setFileDialogChooser(
            [this](vorn::gui::wx::FileDialog& d, vorn::gui::wx::FileDialogChoice& choice) {
                asked.push_back({String(d.GetMessage()), String(d.GetDirectory()), String(d.GetFilename()),
                                 String(d.GetWildcard()), String(d.GetName()), d.GetWindowStyle()});
                // An exhausted queue and an empty entry both mean Cancel. The empty entry is
                // removed as well, so that the next dialog gets the answer after it.
                if (answers.empty() || answers.front().empty()) {
                    if (!answers.empty()) answers.pop_front();
                    return int(wxID_CANCEL);
                }
                const std::string path = answers.front();
                answers.pop_front();
                // The choice is filled in as a real dialog would do it: for "out/r.vyn" the path
                // is kept whole and the directory is "out".
                choice.paths = {String::FromUTF8(path)};
                choice.directory = String::FromUTF8(std::filesystem::path(path).parent_path().string());
                return int(wxID_OK);
            });
        // Compares addresses, so the export has to pass on the very definition that the picker
        // returned and not a copy of it.
        model.hasCanDataChannels = [this](const vorncom::Vyn& vyn) { return &vyn == receiver.get() && hasCanData; };
        model.exportRadioTelemetry = [this](vorncom::Vyn& vyn, vorncom::Ecu* ecu, const String& definition,
                                            const String& aspect) {
            EXPECT_EQ(&vyn, receiver.get());
            EXPECT_EQ(ecu, &vehicle);
            written.emplace_back(definition, aspect);
            return writes;
        };
    }
    ~ExportWorld() {
        // The hooks and the chooser go first, because they refer to this object and the event loop
        // below still runs.
        setRadioTelExportHooks(previousHooks);
        vorn::gui::wx::setFileDialogChooser(previousChooser);
        // Walks a copy, since destroying windows can change wxTopLevelWindows during the loop.
        // Top-level windows are deleted later, at idle time, so the event loop runs until the list
        // is empty and the next test starts without leftovers.
        for (wxWindow* w : std::vector<wxWindow*>(wxTopLevelWindows.begin(), wxTopLevelWindows.end())) w->Destroy();
        vorn::testing_support::runLoopUntil([] { return wxTopLevelWindows.empty(); });
    }
    RadioTelExportedDialog* run() { return runRadioTelemetryExport(frame, nullptr, &vehicle, model); }
    // A setting that was never stored, or was removed by the constructor, reads as an empty
    // string.
    String lastName() const {
        return ::appSettings().user.value(String(kLastReceiverNameSetting), vorn::Variant(String())).toString();
    }
};

TEST(RadioTelemetryExport, AsksForTheReceiverAndBothFilesAndShowsWhatWasWritten) {
    ExportWorld w;
    const std::string folder = w.temp.file("out");
    std::filesystem::create_directories(folder);
    // Used in the order of the dialogs: definition, then aspect. The aspect name differs from the
    // suggested bsr.ZolAspectx, which shows that the chosen path is written and not the
    // suggestion.
    w.answers = {folder + "/bsr.vyn", folder + "/bsr-ids.ZolAspectx"};
    RadioTelExportedDialog* dialog = w.run();
    ASSERT_NE(dialog, nullptr);

    ASSERT_EQ(w.picked.size(), 1u);
    EXPECT_EQ(w.picked[0].first, String("Pick Base Station Receiver ECU Definition"));
    EXPECT_EQ(w.picked[0].second, qvcore::EcuNameAndVersion()) << "nothing was picked before";

    ASSERT_EQ(w.asked.size(), 2u);
    EXPECT_EQ(w.asked[0].title, String("Save ECU Definition File"));
    EXPECT_EQ(w.asked[0].wildcard, String("ECU Definition Files (*.vyn)|*.vyn"));
    EXPECT_EQ(w.asked[0].file, String());
    EXPECT_EQ(w.asked[0].folder, vorn::appFolderPath(String("Packages"), false)) << "no package folder yet";
    EXPECT_EQ(w.asked[1].title, String("Save Aspect File"));
    EXPECT_EQ(w.asked[1].wildcard,
              String("XML Aspect Files *.ZolAspectx|*.ZolAspectx|Legacy Aspect Files *.ZolAspect|*.ZolAspect"));
    EXPECT_EQ(w.asked[1].folder, String::FromUTF8(folder));
    EXPECT_EQ(w.asked[1].file, String("bsr.ZolAspectx")) << "named after the definition file";
    for (const AskedFile& a : w.asked) {
        EXPECT_EQ(a.name, String("filedlg"));
        // The mask leaves just the two flags of interest, so further style bits don't matter,
        // while a missing overwrite prompt fails.
        EXPECT_EQ(a.style & (wxFD_SAVE | wxFD_OVERWRITE_PROMPT), long(wxFD_SAVE | wxFD_OVERWRITE_PROMPT));
    }

    ASSERT_EQ(w.written.size(), 1u);
    EXPECT_EQ(w.written[0].first, String::FromUTF8(folder + "/bsr.vyn"));
    EXPECT_EQ(w.written[0].second, String::FromUTF8(folder + "/bsr-ids.ZolAspectx"));
    EXPECT_TRUE(w.boxes.empty());

    EXPECT_EQ(dialog->GetTitle(), "Exported Radio Telemetry");
    EXPECT_TRUE(dialog->IsShown());
    // The result is modeless: run() has already returned while the dialog is still on the screen.
    EXPECT_FALSE(dialog->IsModal());
    EXPECT_EQ(dialog->GetParent(), wxTheApp->GetTopWindow());
    EXPECT_EQ(dialog->panel()->definitionPath(), String::FromUTF8(folder + "/bsr.vyn"));
    EXPECT_EQ(dialog->panel()->aspectPath(), String::FromUTF8(folder + "/bsr-ids.ZolAspectx"));
    EXPECT_EQ(dialog->panel()->GetName(), "RadioTelExportedPanel");
    EXPECT_EQ(dialog->panel()->htmlView()->GetName(), "htmlWindow");

    // On the screen the page is drawn in the view's own background.
    vorn::gui::wx::HtmlView* html = dialog->panel()->htmlView();
    dialog->Raise();
    const wxColour page = html->GetBackgroundColour();
    // Samples a point 30 pixels from the right and 10 from the bottom, clear of the text. The view
    // is repainted at each try, because a window just raised may not be drawn yet.
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] {
        html->Refresh();
        html->Update();
        vorn::testing_support::ScreenPixels pixels(html);
        return pixels.ok() && pixels.at(html->GetSize().x - 30, html->GetSize().y - 10) == page;
    }));
    keepScreenshot(dialog, "radio-telemetry-exported.png");

    // Remembered for the next run: the receiver and the package folder.
    EXPECT_EQ(w.lastName(), String("BSR Module"));
    EXPECT_EQ(::appSettings().user.lastPackageFolder, String::FromUTF8(folder));
    // The first empty answer cancels the definition dialog, which ends the run, so the second one
    // is not used. The first run opened two file dialogs, which makes asked[2] the definition
    // dialog of this run.
    w.answers = {"", ""};
    EXPECT_EQ(w.run(), nullptr);
    ASSERT_EQ(w.picked.size(), 2u);
    EXPECT_EQ(w.picked[1].second, qvcore::EcuNameAndVersion(String("BSR Module"), String("B17")));
    EXPECT_EQ(w.asked[2].folder, String::FromUTF8(folder));

    // OK ends the dialog.
    wxWeakRef<wxWindow> alive(dialog);
    dialog->okButton()->clicked();
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] { return !alive || !alive->IsShown(); }));
}

TEST(RadioTelemetryExport, RemembersEachStepOnlyOnceItIsConfirmed) {
    // One way of stopping early: what the picker and the model say, the file answers, then what
    // must be remembered, how many file dialogs were opened and the warning, null when no box may
    // appear.
    struct Case {
        const char* what;
        bool pickerConfirms;
        bool loaded;
        bool hasCanData;
        std::vector<std::string> answers;
        bool remembersReceiver;
        bool remembersFolder;
        std::size_t fileDialogs;
        const char* warning;
    };
    // The rows stop one step later each time. The receiver is remembered once it is confirmed,
    // loaded and found to have CANDATA channels, even if no file is chosen afterwards. The folder
    // is remembered once the definition file is chosen, even if the aspect file is then cancelled.
    const std::vector<Case> cases = {
        {"picker cancelled", false, true, true, {}, false, false, 0, nullptr},
        {"definition not loaded", true, false, true, {}, false, false, 0, nullptr},
        {"no CANDATA channels", true, true, false, {}, false, false, 0, "VYN file does not have CANDATA channels."},
        {"definition file cancelled", true, true, true, {""}, true, false, 1, nullptr},
        {"aspect file cancelled", true, true, true, {"out/r.vyn", ""}, true, true, 2, nullptr},
    };
    for (const Case& c : cases) {
        // Built anew for each case, which also clears the settings that the previous case left
        // behind.
        ExportWorld w;
        std::filesystem::create_directories(w.temp.file("out"));
        w.pick.confirmed = c.pickerConfirms;
        // The picker still confirms here, so a confirmed choice without a definition must end the
        // run as quietly as a cancel does.
        if (!c.loaded) w.pick.definition = nullptr;
        w.hasCanData = c.hasCanData;
        // Empty answers stay empty, as they stand for Cancel; the others are moved into the
        // temporary folder, "out/r.vyn" becoming the r.vyn in its out folder.
        for (const std::string& a : c.answers) w.answers.push_back(a.empty() ? a : w.temp.file(a));
        EXPECT_EQ(w.run(), nullptr) << c.what;
        EXPECT_TRUE(w.written.empty()) << c.what;
        EXPECT_EQ(w.asked.size(), c.fileDialogs) << c.what;
        EXPECT_EQ(w.lastName(), c.remembersReceiver ? String("BSR Module") : String()) << c.what;
        EXPECT_EQ(::appSettings().user.lastPackageFolder, c.remembersFolder ? String::FromUTF8(w.temp.file("out")) : String())
            << c.what;
        if (c.warning) {
            ASSERT_EQ(w.boxes.size(), 1u) << c.what;
            EXPECT_EQ(w.boxes[0].kind, RadioTelBox::Warning);
            EXPECT_EQ(w.boxes[0].text, String(c.warning));
            EXPECT_EQ(w.boxes[0].style, long(wxOK));
        } else {
            EXPECT_TRUE(w.boxes.empty()) << c.what;
        }
    }
}

TEST(RadioTelemetryExport, TheProgramsPickerIsAskedForTheReceiverAndCancelEndsTheCommand) {
    ExportWorld w;
    // Setting empty hooks is the way to get hold of the world's own ones. They go back in without
    // pickReceiver, which makes the export open the real picker dialog, while boxes and files are
    // still answered by the world. The hooks saved in the world's constructor are untouched, so
    // its destructor restores the right ones.
    RadioTelExportHooks own = setRadioTelExportHooks({});
    own.pickReceiver = nullptr;
    setRadioTelExportHooks(own);
    wxString title;
    // Has to exist before run(), which blocks in the modal picker until this step ends it.
    vorn::testing_support::ModalDriver<qvcore::InstalledEcuPickerDlg> cancel({[&](qvcore::InstalledEcuPickerDlg* d) {
        title = d->GetTitle();
        d->EndModal(wxID_CANCEL);
    }});
    EXPECT_EQ(w.run(), nullptr);
    EXPECT_EQ(title, "Pick Base Station Receiver ECU Definition");
    EXPECT_TRUE(w.asked.empty());
    EXPECT_TRUE(w.boxes.empty());
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([] {
        // A destroyed dialog stays in the list until idle time, so one already scheduled for
        // destruction counts as gone.
        for (wxWindow* window : wxTopLevelWindows)
            if (dynamic_cast<qvcore::InstalledEcuPickerDlg*>(window) && !wxTheApp->IsScheduledForDestruction(window))
                return false;
        return true;
    })) << "the picker goes with the command";
}

TEST(RadioTelemetryExport, AFailedWriteSaysSoAndOpensNoResult) {
    ExportWorld w;
    w.writes = false;
    std::filesystem::create_directories(w.temp.file("out"));
    // Both files are chosen, so the export gets as far as the write and the single box can only
    // come from its failure.
    w.answers = {w.temp.file("out/bsr.vyn"), w.temp.file("out/bsr.ZolAspectx")};
    EXPECT_EQ(w.run(), nullptr);
    ASSERT_EQ(w.boxes.size(), 1u);
    EXPECT_EQ(w.boxes[0].text, String("Failed to create package."));
    // A result dialog would be a top-level window, so looking through that list finds one even
    // though run() returned null.
    for (wxWindow* window : wxTopLevelWindows) EXPECT_EQ(dynamic_cast<RadioTelExportedDialog*>(window), nullptr);
}

TEST(RadioTelemetryExport, TheResultPageNamesBothFilesEscapedAndOffersFourLinks) {
    ExportWorld w;
    // Made directly, without an export. The world's destructor destroys it along with the other
    // top-level windows.
    auto* dialog = new RadioTelExportedDialog(w.frame);
    // Holds an ampersand, both angle brackets and quotes, so each character that HTML needs
    // escaped occurs in the path.
    const String definition("/data/R&D <bsr>/\"new\".vyn");
    const String aspect("/data/a.ZolAspectx");
    dialog->panel()->setFiles(definition, aspect);
    const String expected =
        String("<html><body>") + String("<p><b>Radio Telemetry was exported successfully.</b></p>") +
        String("<p>Installing the ECU definition file on the computer that will connect to the Base Station "
               "Receiver Module will mean that the exported channels will be available.</p>") +
        String("<p>The Aspect file can also be applied to the calibration of the Base Station Receiver Module in "
               "order to configure the CAN ID codes.</p>") +
        String("<p><b>ECU definition file:</b><br /><i>/data/R&amp;D &lt;bsr&gt;/&quot;new&quot;.vyn</i></p>") +
        String("<p><b>Aspect file:</b><br /><i>/data/a.ZolAspectx</i></p>") +
        String("<p><a href=\"install_vyn\">Install ECU definition on this computer</a><br />"
               "<a href=\"explore_vyn\">Open ECU definition in Explorer</a><br />"
               "<a href=\"explore_aspect\">Open Aspect in Explorer</a><br />"
               "<a href=\"apply_aspect\">Apply Aspect to current calibration.</a><br /></p>") +
        String("</html></body>");
    EXPECT_EQ(dialog->panel()->pageText(), expected);
    // ToText gives the page as it reads after parsing, so escaping twice would show here as a
    // visible "&amp;".
    EXPECT_TRUE(dialog->panel()->htmlView()->ToText().Contains("R&D <bsr>/\"new\".vyn")) << "shown as written";
    EXPECT_EQ(dialog->panel()->definitionPath(), definition) << "the path itself is kept as it is";
}

TEST(RadioTelemetryExport, TheLinksInstallShowAndApplyTheFiles) {
    ExportWorld w;
    auto* dialog = new RadioTelExportedDialog(w.frame);
    RadioTelExportedPanel* panel = dialog->panel();
    panel->setFiles(String("/x/bsr.vyn"), String("/x/bsr.ZolAspectx"));
    vorn::gui::wx::HtmlView* html = panel->htmlView();

    // Raises the view's signal with the link's href, which is what the panel acts on; no mouse
    // click on the page is needed.
    html->linkClicked(String("explore_vyn"));
    html->linkClicked(String("explore_aspect"));
    EXPECT_EQ(w.shown, (std::vector<String>{String("/x/bsr.vyn"), String("/x/bsr.ZolAspectx")}));
    html->linkClicked(String("apply_aspect"));
    EXPECT_EQ(w.applied, std::vector<String>{String("/x/bsr.ZolAspectx")});
    // An unknown href must do nothing: no box, no install.
    html->linkClicked(String("elsewhere"));
    EXPECT_TRUE(w.boxes.empty());
    EXPECT_TRUE(w.installed.empty());

    // No: nothing installed, nothing further said.
    w.answer = wxID_NO;
    html->linkClicked(String("install_vyn"));
    ASSERT_EQ(w.boxes.size(), 1u);
    // The question names only the file, not its folder: "/x/bsr.vyn" becomes "bsr.vyn".
    EXPECT_EQ(w.boxes[0].text, String("Install \"bsr.vyn\"?"));
    EXPECT_EQ(w.boxes[0].style, long(wxYES_NO | wxICON_QUESTION));
    EXPECT_TRUE(w.installed.empty());

    w.answer = wxID_YES;
    w.boxes.clear();
    html->linkClicked(String("install_vyn"));
    EXPECT_EQ(w.installed, std::vector<String>{String("/x/bsr.vyn")});
    // Two boxes, the question and then the success message; the Yes given to the second has no
    // effect on the outcome.
    ASSERT_EQ(w.boxes.size(), 2u);
    EXPECT_EQ(w.boxes[1].text, String("Successfully installed Vyn file 'bsr.vyn'"));
    EXPECT_EQ(w.boxes[1].style, long(wxOK | wxICON_INFORMATION));

    w.boxes.clear();
    // The install hook now throws after the question is answered with Yes. The panel has to catch
    // that and put the exception's text on a second line of the error box, in place of the success
    // message.
    w.installFails = true;
    html->linkClicked(String("install_vyn"));
    ASSERT_EQ(w.boxes.size(), 2u);
    EXPECT_EQ(w.boxes[1].kind, RadioTelBox::Error);
    EXPECT_EQ(w.boxes[1].text, String("Failed to install Vyn file 'bsr.vyn':\nstore is read-only"));
    EXPECT_EQ(w.boxes[1].style, long(wxOK));
}

}  // namespace

TEST(RadioTelemetryExport, TheProgramsModelWritesTheReceiversDefinitionAndAspect) {
    ExportWorld w;
    // Replaces the stub model, so the export really writes files and the results are checked on
    // disk instead of in w.written.
    w.model = radioTelemetryModel();
    // The vehicle sends its engine speed in word 1 of message 1; the
    // receiver takes that word into a CANDATA channel.
    vorn::RefCountedGuardedPtr<vorncom::Vyn> car(new vorncom::Vyn);
    car->setName(String("CAR"));
    car->channels().append(new vorncom::Parameter(car.get(), String("Engine Speed"), {0x100, 2, 0}));
    auto* slot = new vorncom::Option(car.get(), String("ctele1 m01w1"), {0x4000, 2, 0});
    car->options().append(slot);
    const auto cal = vorncom::Calibration::create(car.get());
    // The calibration is attached to the definition before the slot's value is set, and the assert
    // below stops the test if that value is not accepted.
    car->setCalibration(cal.get());
    // Links the slot to the channel: its raw value is the code made from the same data reference,
    // {0x100, 2, 0}, that Engine Speed was created with.
    ASSERT_TRUE(slot->setRaw(Var(uint32_t(vorncom::EcuComCode::fromDataRef({0x100, 2, 0}).toCc16()))));
    w.vehicle.setVyn(car.get());
    w.vehicle.setCalibration(cal.get());
    w.receiver->setName(String("BASE"));
    // The name ties this channel to the vehicle's slot: "m01w1" occurs in both "ctele1 m01w1" and
    // "candata1_m01w1".
    w.receiver->channels().append(new vorncom::Parameter(w.receiver.get(), String("candata1_m01w1"), {0x800, 2, 0}));

    const std::string folder = w.temp.path().string();
    w.answers = {folder + "/bsr.vyn", folder + "/bsr.ZolAspectx"};
    ASSERT_NE(w.run(), nullptr);
    EXPECT_TRUE(w.boxes.empty());
    vorn::RefCountedGuardedPtr<vorncom::Vyn> written(new vorncom::Vyn);
    vorncom::VynFileData data;
    vorncom::readVynFile(String::FromUTF8(folder + "/bsr.vyn"), *written, data);
    // The exported definition carries the vehicle's name for the word, with the bus added:
    // candata1_m01w1 is found as "Engine Speed (CAN1)".
    EXPECT_TRUE(written->findChannel(String("Engine Speed (CAN1)"), vorncom::NameMatch{true, false}));
    EXPECT_TRUE(std::filesystem::exists(folder + "/bsr.ZolAspectx"));

    // A receiver without CANDATA channels is refused with the warning.
    w.receiver->channel(0)->setName(String("battery"));
    w.answers = {folder + "/other.vyn", folder + "/other.ZolAspectx"};
    EXPECT_EQ(w.run(), nullptr);
    ASSERT_EQ(w.boxes.size(), 1u);
    EXPECT_EQ(w.boxes[0].text, String("VYN file does not have CANDATA channels."));
    EXPECT_FALSE(std::filesystem::exists(folder + "/other.vyn"));
    // The world was declared first and so outlives car and cal. The vehicle lets go of both while
    // they still exist, and car drops its calibration, which was created from car itself.
    w.vehicle.setCalibration(nullptr);
    w.vehicle.setVyn(nullptr);
    car->setCalibration(nullptr);
}
