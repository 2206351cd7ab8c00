// The prompt for a missing definition, the file choice and the installation
// with progress, under a real display: the prompt and the boxes answered by
// clicks through the X server, on a real store of installed definitions in
// a temporary folder.

#include "app/base/install/InstallRequests.h"
#include "app/gui/install/DefinitionPrompts.h"

#include "app/base/settings/AppSettings.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/DefinitionIdentity.h"
#include "framework/core/FsPath.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Resources.h"
#include "framework/gui/popup/Toaster.h"
#include "framework/gui/shell/ProgressDialog.h"
#include "framework/gui/shell/TaskDialog.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace qvcore {
namespace {

namespace fs = std::filesystem;
namespace gw = vorn::gui::wx;
using vorn::String;
using vorn::testing_support::runLoopUntil;
using vorncom::EcuIdentity;

String S(const fs::path& path) { return vorn::fromFsPath(path); }

// The user's folders for the whole program: the file choice remembers its
// folder in the user settings, which save to the user's folder.
class UserFolders : public testing::Environment {
public:
    void SetUp() override {
        // The prompt's pictures.
        gw::registerGuiResources(gw::resourceCollection());
        m_folder = std::make_unique<vorn::testing_support::TempFolder>("prompt-user");
        m_environment = std::make_unique<vorn::testing_support::ScopedEnvironment>();
        // Setting HOME alone would not be enough: XDG_DATA_HOME and XDG_CONFIG_HOME, when present
        // in the environment, take precedence over the defaults below HOME, so all three point
        // into the temporary folder.
        m_environment->set("HOME", m_folder->file("home"));
        m_environment->set("XDG_DATA_HOME", m_folder->file("home/data"));
        m_environment->set("XDG_CONFIG_HOME", m_folder->file("home/config"));
    }
    void TearDown() override {
        m_environment.reset();
        m_folder.reset();
    }

private:
    std::unique_ptr<vorn::testing_support::TempFolder> m_folder;
    std::unique_ptr<vorn::testing_support::ScopedEnvironment> m_environment;
};
// The initialiser registers the environment during static initialisation, before the tests run.
// googletest takes ownership of the pointer and deletes it, so nothing here may delete it.
[[maybe_unused]] testing::Environment* const g_userFolders = testing::AddGlobalTestEnvironment(new UserFolders);

// One answer to a modal dialog: the kind it must be, what to look at, and
// the child (by id) to click, or the close box.
struct Answer {
    std::function<bool(wxDialog*)> fits;
    int click = wxID_NONE;
    // Optional, so Notify tests it before the call. It runs once per dialog and before the click,
    // while the dialog's controls can still be read.
    std::function<void(wxDialog*)> look;
};
// Notify compares with this value before it looks up a child, so it never reaches FindWindow.
inline constexpr int kCloseBox = -2;

template <class D>
Answer answer(int click, std::function<void(wxDialog*)> look = nullptr) {
    return {[](wxDialog* d) { return dynamic_cast<D*>(d) != nullptr; }, click, std::move(look)};
}

// Answers the modal dialogs the code under test runs, one answer per
// dialog in order: waits until the dialog has settled, looks, moves the
// pointer onto the child, clicks; clicks again when the dialog still waits
// (a click can land before the window is in place). A dialog without an
// answer, or of the wrong kind, is ended as a failure so that no test hangs.
class Answerer : public wxTimer {
public:
    // The timer ticks every 50 ms. A modal dialog blocks the test code that opened it but runs an
    // event loop of its own, and that loop delivers the ticks to Notify. The Answerer must
    // therefore exist before the call that opens the dialog.
    explicit Answerer(std::deque<Answer> answers) : m_answers(std::move(answers)) { Start(50); }
    ~Answerer() override { Stop(); }
    // True once no answer is left and the last one taken has had its click or close sent. An
    // Answerer made with no answers returns true from the start; there it is the failure raised in
    // Notify that reports an unwanted dialog.
    bool allGiven() const { return m_answers.empty() && !m_pending; }

    // Works as a state machine with one step per tick. The first tick that sees a dialog only
    // takes its answer; later ones count up in m_ticks: look at 4, move the pointer at 5, click at
    // 6. While the dialog stays open, the move and click come round again at 25 and 26, then 45
    // and 46, and tick 201 ends it as a failure.
    void Notify() override {
        wxDialog* dialog = running();
        if (!dialog) {
            // A later dialog may be created at the address of one that has gone. If m_current were
            // kept, the new dialog would be taken for the old one and get no answer.
            m_current = nullptr;
            return;
        }
        // This also holds when a nested dialog closes and the outer one is seen again, as
        // m_current still points to the nested one: the outer dialog then uses up a further
        // answer.
        if (dialog != m_current) {
            m_current = dialog;
            m_ticks = 0;
            if (m_answers.empty() || !m_answers.front().fits(dialog)) {
                ADD_FAILURE() << "an unexpected dialog: " << dialog->GetTitle() << " / " << dialog->GetClassInfo()->GetClassName();
                dialog->EndModal(wxID_CANCEL);
                m_current = nullptr;
                return;
            }
            m_answer = m_answers.front();
            m_answers.pop_front();
            m_pending = true;
            return;
        }
        ++m_ticks;
        const int phase = m_ticks % 20;
        if (m_ticks == 4 && m_answer.look) m_answer.look(dialog);
        if (m_answer.click == kCloseBox) {
            // The window manager's close box sends the close event.
            if (m_ticks == 5) {
                dialog->Close();
                m_pending = false;
            }
        } else if (phase == 5) {
            if (wxWindow* child = dialog->FindWindow(m_answer.click)) {
                const wxRect r = child->GetScreenRect();
                wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
            }
        } else if (phase == 6) {
            // The click is sent one tick after the move, so the event loop runs in between and can
            // handle the pointer's new position.
            wxUIActionSimulator().MouseClick();
            m_pending = false;
        }
        if (m_ticks > 200) {
            ADD_FAILURE() << "a dialog did not end: " << dialog->GetTitle();
            dialog->EndModal(wxID_CANCEL);
        }
    }

private:
    // wxWidgets appends top-level windows to this list as they are created, and the loop does not
    // stop at the first match, so the newest modal dialog wins. With a box open over a prompt, the
    // box is the one returned.
    static wxDialog* running() {
        wxDialog* found = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) found = d;
        return found;
    }

    std::deque<Answer> m_answers;
    Answer m_answer;
    wxDialog* m_current = nullptr;
    int m_ticks = 0;
    bool m_pending = false;
};

// The file dialog answers with one file while it lives.
class ChosenFile {
public:
    explicit ChosenFile(const fs::path& path) {
        // The lambda captures this and writes to the members, so the object must stay where it is
        // until the destructor puts the previous chooser back. The path is captured by value and
        // does not depend on the caller's.
        m_previous = gw::setFileDialogChooser([this, path](gw::FileDialog& dialog, gw::FileDialogChoice& choice) {
            ++asked;
            wildcard = dialog.GetWildcard();
            title = dialog.GetMessage();
            choice.paths = {S(path)};
            choice.directory = S(path.parent_path());
            return int(wxID_OK);
        });
    }
    ~ChosenFile() { gw::setFileDialogChooser(m_previous); }
    int asked = 0;
    String wildcard;
    String title;

private:
    gw::FileDialogChooser m_previous;
};

// Tells which of the three links exist, in the fixed order of the list below and not in their
// order on screen. The order itself is checked on the parameters in
// LinksInTheirOrderWithTheirTexts.
std::vector<int> commandIds(wxDialog* dialog) {
    std::vector<int> ids;
    for (int id : {int(wxID_OPEN), int(wxID_FIND), int(wxID_IGNORE)})
        if (dialog->FindWindow(id)) ids.push_back(id);
    return ids;
}

// A live window of kind W: top level, or a top-level window's child (the
// toaster's panel in its frame, a dialog under its parent frame).
template <class W>
W* findTopLevel() {
    // A destroyed top-level window stays in the list until the event loop deletes it. Without this
    // check a progress dialog that has already closed itself could still be found, and the tests
    // that expect nullptr would fail.
    auto live = [](wxWindow* w) { return !wxTheApp->IsScheduledForDestruction(w) && !w->IsBeingDeleted(); };
    for (wxWindow* w : wxTopLevelWindows) {
        if (!live(w)) continue;
        if (auto* found = dynamic_cast<W*>(w)) return found;
        for (wxWindow* child : w->GetChildren())
            if (auto* found = dynamic_cast<W*>(child); found && live(child)) return found;
    }
    return nullptr;
}

// Takes the pixels from the screen, so the window must be shown when this is called. The image
// handlers have to be registered before SaveFile can write a PNG, and wxPATH_MKDIR_FULL also makes
// missing parent folders and accepts an existing one.
void saveShot(wxWindow* window, const std::string& name) {
    const wxString folder(VORN_INSTALL_SCREENSHOT_FOLDER);
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxInitAllImageHandlers();
    const wxImage image = vorn::testing_support::ScreenPixels(window).image();
    EXPECT_TRUE(image.SaveFile(folder + "/" + name + ".png", wxBITMAP_TYPE_PNG));
}

class DefinitionPrompt : public ::testing::Test {
protected:
    // Both store folders lie in the test's own temporary folder, so a test starts with nothing
    // installed. The options refer to the store without owning it: a test that replaces m_store
    // must set options.store again.
    DefinitionPrompt() {
        m_store = std::make_unique<vorncom::EcuInstallHandler>(S(m_folder.path() / "defs"), S(m_folder.path() / "user"));
        options.store = m_store.get();
        options.cacheFolder = S(m_folder.path() / "cache");
        options.parent = m_frame.frame;
    }
    // The body runs before the members are destroyed, so the leftover windows are dealt with while
    // the frame and the store still exist.
    ~DefinitionPrompt() override {
        // Announcements live on their own for seconds; not past the test.
        if (auto* toaster = findTopLevel<gw::SimpleToaster>()) toaster->frame()->Destroy();
        if (auto* progress = findTopLevel<gw::ProgressDialog>()) progress->Destroy();
        runLoopUntil([] { return !findTopLevel<gw::SimpleToaster>() && !findTopLevel<gw::ProgressDialog>(); });
    }

    // Writes a definition that has only a name and a version into the src folder, apart from the
    // store's folders, and returns its path. This does not install it; the tests do that through
    // the store or the prompt.
    fs::path writeVyn(const std::string& name, const char* ecu, const char* version) {
        vorncom::Vyn vyn;
        vorncom::VynFileData data;
        vyn.setName(String(ecu));
        vyn.setVersion(String(version));
        const fs::path path = m_folder.path() / "src" / name;
        fs::create_directories(path.parent_path());
        // The qualified name is needed because this member function hides vorncom::writeVyn.
        const auto bytes = vorncom::writeVyn(vyn, data);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // The two model values make the identity more specific than the name and version that writeVyn
    // puts into a file. A file for TRANS 3.00 is thus only the base definition for
    // withModel("TRANS", "3.00").
    static EcuIdentity withModel(const char* ecu, const char* version) {
        EcuIdentity identity = EcuIdentity::fromNameAndVersion(String(ecu), String(version));
        identity.set("ModelBuildID", "77");
        identity.set("ModelVersion", "2");
        return identity;
    }
    static String nameOf(const LoadedVyn& loaded) { return loaded ? String(loaded.vyn->name()) : String(); }

    vorn::testing_support::TempFolder m_folder{"prompts"};
    vorn::testing_support::TestFrame m_frame{"prompts", wxSize(300, 200)};
    std::unique_ptr<vorncom::EcuInstallHandler> m_store;
    VynOpenOptions options;
};

TEST(DefinitionPromptLinks, LinksInTheirOrderWithTheirTexts) {
    const EcuIdentity identity = [] {
        EcuIdentity id = EcuIdentity::fromNameAndVersion(String("ENG"), String("2.10"));
        id.set("ModelBuildID", "9");
        return id;
    }();
    const String name = identity.displayNameOrUnknown();
    const String base = identity.baseIdentity().displayNameOrUnknown();
    const struct {
        bool useBase, search;
        std::vector<int> ids;
    } cases[] = {
        {false, false, {wxID_OPEN}},
        {false, true, {wxID_OPEN, wxID_FIND}},
        {true, false, {wxID_OPEN, wxID_IGNORE}},
        {true, true, {wxID_OPEN, wxID_FIND, wxID_IGNORE}},
    };
    for (const auto& c : cases) {
        const gw::TaskDialogParams params = definitionPromptParams(identity, c.useBase, c.search);
        std::vector<int> ids;
        for (const gw::TaskDialogButton& b : params.commandButtons) {
            ids.push_back(b.id);
            EXPECT_TRUE(b.icon.hasSource()) << b.label;
            // An id outside these three passes the switch unchecked, but it is already in ids and
            // makes the comparison after the loop fail.
            switch (b.id) {
            case wxID_OPEN:
                EXPECT_EQ(b.label, String("Choose file"));
                EXPECT_EQ(b.note, String("Select an ECU definition file from a folder"));
                break;
            case wxID_FIND:
                EXPECT_EQ(b.label, String("Search for ") + name + String(" definitions"));
                EXPECT_EQ(b.note, String("Search for compatible ECU definition file"));
                break;
            case wxID_IGNORE:
                EXPECT_EQ(b.label, String("Use base ECU definition file (") + base + String(")"));
                EXPECT_EQ(b.note, String("Extended model signals/data will not be available"));
                break;
            }
        }
        EXPECT_EQ(ids, c.ids) << c.useBase << c.search;
        ASSERT_EQ(params.footerButtons.size(), 1u);
        EXPECT_EQ(params.footerButtons[0].id, wxID_CANCEL);
        EXPECT_EQ(params.mainInstruction, String("Install ECU Definition File"));
        EXPECT_EQ(params.content, definitionPromptText(identity, c.useBase));
        EXPECT_TRUE(params.icon.hasSource());
    }
    // The two numbers callers and stored answers rely on.
    EXPECT_EQ(wxID_OPEN, 5000);
    EXPECT_EQ(wxID_IGNORE, 5117);
}

TEST_F(DefinitionPrompt, CancelAndTheCloseBoxEndTheRequestWithTheIdentity) {
    const EcuIdentity identity = EcuIdentity::fromNameAndVersion(String("GEAR"), String("1.00"));
    for (const int how : {int(wxID_CANCEL), kCloseBox}) {
        bool cogShown = false;
        Answerer answers({answer<gw::TaskDialog>(how, [&](wxDialog* prompt) {
            // The cog's body colour, as drawn, somewhere on the prompt.
            vorn::testing_support::ScreenPixels pixels(prompt);
            const wxSize size = prompt->GetSize();
            // Searches only the leftmost 120 pixels, and both loops stop at the first match. The
            // comparison is exact, so at least one pixel must have the colour unblended.
            for (int y = 0; y < size.y && !cogShown; y += 1)
                for (int x = 0; x < std::min(size.x, 120) && !cogShown; ++x)
                    cogShown = pixels.at(x, y) == wxColour(0x60, 0x7d, 0x8b);
            if (how == wxID_CANCEL) saveShot(prompt, "definition-prompt");
        })});
        bool cancelled = false;
        // The exception's contents are checked too, so it is caught by hand and not with
        // EXPECT_THROW. If the prompt returned normally, cancelled would stay false and the check
        // after the block would fail.
        try {
            promptForEcuDefinition(options, identity, 0);
        } catch (const vorncom::EcuInstallationCancelledException& e) {
            cancelled = true;
            EXPECT_TRUE(e.identity.matches(identity));
            EXPECT_EQ(e.message(), String("ECU definition file installation cancelled"));
        }
        EXPECT_TRUE(cancelled) << how;
        EXPECT_TRUE(answers.allGiven());
        EXPECT_TRUE(cogShown) << how;
    }
}

// Makes three requests for one identity: a prompt that may not offer the base, a prompt in which
// the base is chosen, and a silent one. The order matters, because once the base is accepted
// obtainEcuDefinition no longer asks.
TEST_F(DefinitionPrompt, TheBaseDefinitionOnceChosenIsUsedWithoutAskingUnlessTheFlagSaysNo) {
    m_store->installFile(S(writeVyn("base.vyn", "TRANS", "3.00")));
    const EcuIdentity identity = withModel("TRANS", "3.00");
    ASSERT_FALSE(isBaseAccepted(identity));

    // Without the base: two links only, even though it is installed.
    std::vector<int> seen;
    {
        // Each Answerer has a block of its own, so its timer has stopped before the next one
        // starts. Two running at once would both act on the same dialog.
        Answerer answers({answer<gw::TaskDialog>(wxID_CANCEL, [&](wxDialog* d) { seen = commandIds(d); })});
        EXPECT_THROW(promptForEcuDefinition(options, identity, kPromptWithoutBase),
                     vorncom::EcuInstallationCancelledException);
    }
    EXPECT_EQ(seen, std::vector<int>{wxID_OPEN});

    String content;
    LoadedVyn first;
    {
        Answerer answers({answer<gw::TaskDialog>(wxID_IGNORE, [&](wxDialog* d) {
            seen = commandIds(d);
            content = static_cast<gw::TaskDialog*>(d)->contentLabel()->GetLabel();
        })});
        // That a prompt appears here also shows that the cancelled request before it did not
        // accept the base.
        first = obtainEcuDefinition(options, identity);
        EXPECT_TRUE(answers.allGiven());
    }
    EXPECT_EQ(seen, (std::vector<int>{wxID_OPEN, wxID_IGNORE}));
    EXPECT_TRUE(content.StartsWith("A fully compatible ECU definition file is not installed for")) << content;
    EXPECT_EQ(nameOf(first), String("TRANS"));
    EXPECT_TRUE(isBaseAccepted(identity));

    // Later requests for the same ECU: no prompt at all.
    Answerer none({});
    // If a prompt did appear, the empty Answerer would report and cancel it, so the test would
    // fail and not hang.
    const LoadedVyn again = obtainEcuDefinition(options, identity);
    EXPECT_EQ(nameOf(again), String("TRANS"));
    EXPECT_TRUE(none.allGiven());
}

TEST_F(DefinitionPrompt, ChooseFileInstallsWithProgressAnnouncesAndLoads) {
    const fs::path file = writeVyn("engine.vyn", "ENGINE", "1.20");
    const EcuIdentity identity = EcuIdentity::fromNameAndVersion(String("ENGINE"), String("1.20"));
    ASSERT_FALSE(m_store->findByIdentity(identity));
    // The chooser answers the file dialog, so the Answerer needs an entry only for the prompt.
    ChosenFile chosen(file);
    Answerer answers({answer<gw::TaskDialog>(wxID_OPEN)});
    const LoadedVyn loaded = promptForEcuDefinition(options, identity, 0);
    EXPECT_TRUE(answers.allGiven());
    EXPECT_EQ(chosen.asked, 1);
    EXPECT_EQ(chosen.title, String("Install ECU Definition for ") + identity.displayNameOrUnknown());
    EXPECT_EQ(chosen.wildcard, String("ECU Definition Files (*.ecudef)|*.ecudef"));
    EXPECT_EQ(nameOf(loaded), String("ENGINE"));

    vorncom::EcuInstallation record;
    ASSERT_TRUE(m_store->findByIdentity(identity, &record));
    // The recorded path is expected in canonical form, with symbolic links resolved, while the
    // remembered folder on the next line is compared as it was chosen.
    EXPECT_EQ(record.originalPath, S(fs::weakly_canonical(file)));
    EXPECT_EQ(::appSettings().user.getLastFolder(String("vyn")), S(file.parent_path()));
    // The progress dialog closed by itself; the installation was announced.
    EXPECT_EQ(findTopLevel<gw::ProgressDialog>(), nullptr);
    gw::SimpleToaster* toaster = findTopLevel<gw::SimpleToaster>();
    ASSERT_NE(toaster, nullptr);
}

TEST_F(DefinitionPrompt, AFileThatIsNoDefinitionGetsABoxThenThePromptAgain) {
    vorn::testing_support::ColourThemeMode dark(gw::App::DarkColourTheme);
    const fs::path junk = m_folder.path() / "src" / "junk.vyn";
    fs::create_directories(junk.parent_path());
    std::ofstream(junk) << "not a definition";
    const EcuIdentity identity = EcuIdentity::fromNameAndVersion(String("PUMP"), String("4.00"));
    ChosenFile chosen(junk);
    // The answers follow the course of the request: choose the file, dismiss the error box, cancel
    // the prompt that comes back. The last one is what ends the request, since the chooser would
    // give the same junk file again.
    Answerer answers({answer<gw::TaskDialog>(wxID_OPEN), answer<gw::CustomDialog>(wxID_OK),
                      answer<gw::TaskDialog>(wxID_CANCEL)});
    EXPECT_THROW(promptForEcuDefinition(options, identity, 0), vorncom::EcuInstallationCancelledException);
    EXPECT_TRUE(answers.allGiven());
    EXPECT_FALSE(m_store->findByIdentity(identity));
    EXPECT_EQ(findTopLevel<gw::ProgressDialog>(), nullptr) << "nothing was installed, so no progress";
}

TEST_F(DefinitionPrompt, AFailedInstallationKeepsItsDialogOpenWithTheStoresMessage) {
    const fs::path file = writeVyn("valve.vyn", "VALVE", "1.00");
    // The definitions folder cannot be made: a file stands where it goes.
    m_store.reset();
    // A path cannot continue below a regular file, so blocked/defs cannot be created. This holds
    // for any user, whereas a folder without write permission would not stop root.
    std::ofstream(m_folder.path() / "blocked") << "x";
    m_store = std::make_unique<vorncom::EcuInstallHandler>(S(m_folder.path() / "blocked" / "defs"),
                                                           S(m_folder.path() / "user2"));
    // The options still point to the store that was reset above, so the pointer must be renewed
    // before the installation uses it.
    options.store = m_store.get();
    vorncom::EcuInstallation record;
    EXPECT_FALSE(installEcuWithProgress(options, S(file), &record, InstallEcuAccept::Notify));
    EXPECT_FALSE(record.installed);
    // The call has returned and left its dialog open, so the dialog is looked up among the live
    // windows. The fixture's destructor destroys it.
    gw::ProgressDialog* progress = findTopLevel<gw::ProgressDialog>();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isFinished());
    EXPECT_TRUE(progress->IsShown());
    EXPECT_FALSE(progress->detail()->GetLabel().IsEmpty());
    EXPECT_TRUE(progress->log()->GetValue().Contains("Installing valve.vyn..."));
    EXPECT_TRUE(progress->log()->GetValue().Contains("Installation Failed"));
    EXPECT_EQ(findTopLevel<gw::SimpleToaster>(), nullptr);
}

TEST_F(DefinitionPrompt, TheFilledOptionsPromptWhenNothingIsInstalled) {
    installDefinitionWindows(options);
    // Ends the test here if one of the three callbacks is unset, before the load below depends on
    // them.
    ASSERT_TRUE(options.obtainDefinition && options.askReinstall && options.showError);
    const fs::path file = writeVyn("fuel.vyn", "FUEL", "5.00");
    const EcuIdentity identity = EcuIdentity::fromNameAndVersion(String("FUEL"), String("5.00"));
    ChosenFile chosen(file);
    Answerer answers({answer<gw::TaskDialog>(wxID_OPEN)});
    const LoadedVyn loaded = loadVynForIdentity(options, identity);
    EXPECT_EQ(nameOf(loaded), String("FUEL"));
    EXPECT_TRUE(answers.allGiven());
    // Now installed: the next load asks nobody.
    Answerer none({});
    EXPECT_EQ(nameOf(loadVynForIdentity(options, identity)), String("FUEL"));
    // The count is still 1 from the first load, so the second one did not reach the file choice.
    EXPECT_EQ(chosen.asked, 1);
}

TEST_F(DefinitionPrompt, TheReinstallQuestionAnswersByItsLinksAndClosingIsNotNow) {
    vorncom::EcuInstallation record;
    record.originalPath = String("/data/ecus/engine.vyn");
    String content;
    // For the two links the id to click is also the expected result: a click on kReinstall must
    // return kReinstall. The close box has no such id and must come back as kReinstallNotNow.
    for (const auto& [click, expected] : std::vector<std::pair<int, int>>{
             {kReinstall, kReinstall}, {kReinstallNever, kReinstallNever}, {kCloseBox, kReinstallNotNow}}) {
        Answerer answers({answer<gw::TaskDialog>(click, [&](wxDialog* d) {
            content = static_cast<gw::TaskDialog*>(d)->contentLabel()->GetLabel();
        })});
        EXPECT_EQ(askReinstallDefinition(m_frame.frame, record), expected) << click;
        EXPECT_TRUE(answers.allGiven());
    }
    // Each round overwrites content, so this compares the text of the last prompt, the one ended
    // by its close box.
    EXPECT_EQ(content, String("Original file:\n/data/ecus/engine.vyn\nhas been modified since it was installed."));
}

}  // namespace
}  // namespace qvcore
