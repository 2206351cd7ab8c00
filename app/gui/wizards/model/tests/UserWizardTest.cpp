// The wizard as data: its archive form against a small fixture, the step
// IDs typed in the step list, and the wizard file with its limits.
#include "app/gui/wizards/model/UserWizard.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

namespace vorn {
namespace {

String utf8(const char* text) { return String(wxString::FromUTF8(text)); }

// Writes the wizard as the root "wizard" of a document; the document's text.
std::string writeWizard(UserWizard& wizard) {
    // As the root goes out of scope before the conversion to text, the string holds the finished
    // document.
    ArchiveXmlDoc out(Archive::Save);
    {
        ArchiveElement root(out, L"wizard");
        wizard.serialize(out);
    }
    std::string text;
    out.toUtf8(text);
    return text;
}

void readWizard(UserWizard& wizard, const std::string& text) {
    ArchiveXmlDoc in(Archive::Load);
    in.fromUtf8(text);
    ArchiveElement root(in, L"wizard");
    // A document with another root stops here and leaves the wizard as it was; the caller's test
    // still runs on, since the assertion leaves only this helper.
    ASSERT_TRUE(root.entered()) << text;
    wizard.serialize(in);
}

// The gaps matter as much as the values: show_steps_sidebar is absent, and the second step has
// neither uuid nor next. The CDATA sections carry "<idle>" and "<p>" as text, so they must not be
// read as elements.
const char* const kFixture =
    "<wizard title=\"Idle set-up\" script_id=\"idle_setup\" save_geometry=\"true\" show_in_menu=\"false\""
    " allow_step_select=\"true\" show_help_button=\"true\" finish_text=\"Done\" custom_button_text=\"Reset\""
    " custom_button_action=\"actions/file/save\" show_on_zol_sidebar=\"true\" help_url=\"https://example.org/h\">"
    "<description><![CDATA[Sets <idle> up]]></description>"
    "<steps length=\"2\">"
    "<item uuid=\"0c3f1a52-7d1e-4b39-9a51-2f0e4c7b9d10\" title=\"Warm up\" script_id=\"warm\" prev=\"\" next=\"trim\"/>"
    "<item title=\"Trim\" script_id=\"trim\" prev=\"warm\" show_in_list=\"false\"/>"
    "</steps>"
    "<help_html><![CDATA[<p>Help</p>]]></help_html>"
    "<layout><wizard_layout width_dp=\"800\" height_dp=\"600\"><script><![CDATA[wizard.x = 1;]]></script>"
    "</wizard_layout></layout>"
    "</wizard>";

TEST(UserWizardTest, FixtureReadsEveryMemberAndRoundTripsIdentically) {
    auto wizard = std::make_shared<UserWizard>();
    readWizard(*wizard, kFixture);
    EXPECT_EQ(wizard->title, String(L"Idle set-up"));
    EXPECT_EQ(wizard->scriptId, "idle_setup");
    EXPECT_EQ(wizard->description, String(L"Sets <idle> up"));
    EXPECT_TRUE(wizard->saveGeometry);
    EXPECT_FALSE(wizard->showInMenu);
    EXPECT_TRUE(wizard->allowStepSelect);
    EXPECT_TRUE(wizard->showHelpButton);
    EXPECT_TRUE(wizard->showStepsSidebar) << "absent attributes keep their defaults";
    EXPECT_EQ(wizard->finishText, String(L"Done"));
    EXPECT_EQ(wizard->customButtonAction, String(L"actions/file/save"));
    EXPECT_TRUE(wizard->showOnZolSidebar);
    EXPECT_EQ(wizard->helpUrl, String(L"https://example.org/h"));
    EXPECT_EQ(wizard->helpHtml, String(L"<p>Help</p>"));
    // The count is asserted, not just expected, because the two references below would index past
    // the end of a shorter list.
    ASSERT_EQ(wizard->steps.count(), 2);
    const UserWizardStep& first = wizard->steps.items[0];
    const UserWizardStep& second = wizard->steps.items[1];
    EXPECT_EQ(first.uuid, "0c3f1a52-7d1e-4b39-9a51-2f0e4c7b9d10");
    EXPECT_EQ(first.next, "trim");
    EXPECT_TRUE(first.showInList) << "an item without show_in_list shows";
    // regex_match has to cover the whole string, so the uuid must be exactly 8-4-4-4-12 lower-case
    // hex digits with nothing around them.
    EXPECT_TRUE(std::regex_match(second.uuid, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
        << "an item without a uuid gets a fresh one: " << second.uuid;
    EXPECT_FALSE(second.showInList);
    String script;
    wizard->readScript(script);
    EXPECT_EQ(script, String(L"wizard.x = 1;"));

    // The comparison starts from the first written document and not from the fixture: writing
    // fills in the defaults and the generated uuid that the fixture leaves out, so those two texts
    // differ.
    const std::string written = writeWizard(*wizard);
    auto copy = std::make_shared<UserWizard>();
    readWizard(*copy, written);
    EXPECT_EQ(writeWizard(*copy), written) << "a second pass writes the same document";
    ASSERT_EQ(copy->steps.count(), 2);
    // This uuid was made up while reading the fixture, so the copy can match it only if it was
    // written out and then read instead of generated again.
    EXPECT_EQ(copy->steps.items[1].uuid, second.uuid) << "step uuids survive";
    EXPECT_NE(written.find("<wizard_layout"), std::string::npos) << written;
}

TEST(UserWizardTest, AttributesAreWrittenInFileOrder) {
    auto wizard = std::make_shared<UserWizard>();
    wizard->title = L"T";
    wizard->scriptId = "t";
    const std::string text = writeWizard(*wizard);
    // A wizard with just a title and an ID is enough, because attributes are written even when
    // they hold their defaults.
    const char* order[] = {"title=", "script_id=", "save_geometry=", "show_in_menu=", "show_steps_sidebar=",
                           "allow_step_select=", "show_button_strip=", "show_back_button=", "show_next_button=",
                           "show_finish_button=", "show_cancel_button=", "show_help_button=", "show_custom_button=",
                           "finish_text=", "custom_button_text=", "custom_button_action=", "show_on_zol_sidebar=",
                           "help_url="};
    // Each name must be found strictly after the one before it. Zero works as the start because
    // the opening "<wizard" puts even the first match beyond it.
    std::size_t at = 0;
    for (const char* name : order) {
        // The leading space ties the match to the start of an attribute name, so a longer name
        // that merely ends the same way does not count.
        const std::size_t found = text.find(std::string(" ") + name);
        // A missing name has to stop the loop: npos is the largest size_t, so it would pass the
        // order check and then make every later name look out of order.
        ASSERT_NE(found, std::string::npos) << name << " in " << text;
        EXPECT_GT(found, at) << name << " out of order in " << text;
        at = found;
    }
}

TEST(UserWizardTest, NoStepsWritesNoLengthAndNoLayoutStaysNull) {
    auto wizard = std::make_shared<UserWizard>();
    const std::string text = writeWizard(*wizard);
    EXPECT_EQ(text.find("length="), std::string::npos) << text;
    EXPECT_EQ(text.find("<item"), std::string::npos) << text;
    EXPECT_NE(text.find("<layout"), std::string::npos) << "the layout element is always written: " << text;

    auto read = std::make_shared<UserWizard>();
    readWizard(*read, "<wizard title=\"x\"/>");
    EXPECT_FALSE(read->layout) << "no layout element gives a null layout";
    String script(L"kept");
    // With a null layout there is no script to read, and the string passed in keeps its text.
    read->readScript(script);
    EXPECT_EQ(script, String(L"kept"));
    EXPECT_EQ(read->steps.count(), 0);
}

TEST(UserWizardTest, ReadingReplacesStepsAndLayout) {
    auto wizard = std::make_shared<UserWizard>();
    readWizard(*wizard, kFixture);
    ASSERT_EQ(wizard->steps.count(), 2);
    // This reads into the same wizard, which holds two steps and a layout from the fixture. The
    // stated length of 9 disagrees with the single item on purpose.
    readWizard(*wizard, "<wizard><steps length=\"9\"><item title=\"Only\"/></steps></wizard>");
    ASSERT_EQ(wizard->steps.count(), 1) << "the items decide, not length, and nothing is appended";
    EXPECT_EQ(wizard->steps.items[0].title, String(L"Only"));
    EXPECT_FALSE(wizard->layout);
}

TEST(UserWizardTest, TypedStepIdsBecomeScriptIds) {
    struct Case {
        int column;
        const wchar_t* typed;
        const char* stored;
    };
    // Columns 1 to 3 hold the step's own ID, the previous and the next one. "Step 1" is
    // lower-cased and its space becomes an underscore, giving "step_1"; the leading digit of "1st"
    // becomes an underscore, giving "_st"; the dot in "x.y" stays.
    const Case cases[] = {{1, L"Step 1", "step_1"}, {1, L"1st", "_st"}, {2, L"Back Here", "back_here"},
                          {3, L"x.y", "x.y"}};
    UserWizardStepModel model;
    // One step is added so that row 0 exists; all cases write to it, and the second case
    // overwrites the ID set by the first.
    model.append(UserWizardStep());
    for (const Case& c : cases) {
        ASSERT_TRUE(model.setData(model.index(0, c.column, ModelIndex()), ValueRole, Variant(String(c.typed))));
        const UserWizardStep& step = model.items[0];
        const std::string& got = c.column == 1 ? step.scriptId : c.column == 2 ? step.prev : step.next;
        EXPECT_EQ(got, c.stored) << String(c.typed).utf8_str();
    }
    // Column 0 takes the same text as the first case but stores it without the conversion.
    ASSERT_TRUE(model.setData(model.index(0, 0, ModelIndex()), ValueRole, Variant(String(L"Step 1"))));
    EXPECT_EQ(model.items[0].title, String(L"Step 1")) << "the title is kept as typed";
    model.items[0].showInList = false;
    EXPECT_EQ(model.text(model.index(0, 4, ModelIndex()), DisplayRole), String(L"No"));
    EXPECT_EQ(model.columnHeaderText(2, ModelIndex()), String(L"Previous"));
}

TEST(UserWizardTest, StepModelCopiesAreIndependent) {
    UserWizardStepModel model;
    model.append(UserWizardStep());
    UserWizardStepModel copy(model);
    // Appending to the copy must leave the original at one step, which shows that the two do not
    // share their items.
    copy.append(UserWizardStep());
    EXPECT_EQ(model.count(), 1);
    model = copy;
    // Assignment replaces the contents: one step before and two in the copy give two, not three.
    EXPECT_EQ(model.count(), 2);
    // A copied step keeps its uuid and does not get a fresh one.
    EXPECT_EQ(model.items[1].uuid, copy.items[1].uuid);
}

TEST(UserWizardTest, FileRoundTripAndBadFiles) {
    testing_support::TempFolder folder("wizard-file");
    auto wizard = std::make_shared<UserWizard>();
    readWizard(*wizard, kFixture);
    const String path = utf8(folder.file("idle.ZolWizard").c_str());
    // The file exists before saving, so saveFile has to replace content and not just create a
    // file.
    folder.put("idle.ZolWizard", "old content");
    wizard->saveFile(path);

    auto loaded = std::make_shared<UserWizard>();
    loaded->loadFile(path);
    EXPECT_EQ(writeWizard(*loaded), writeWizard(*wizard)) << "the file replaced the old one and reads back whole";
    EXPECT_EQ(loaded->importedFrom, path);

    // The root is well-formed and even has a title, but it is not a wizard element. loadFile
    // returns without throwing and sets neither the title nor importedFrom.
    folder.put("other.xml", "<layout title=\"x\"/>");
    auto other = std::make_shared<UserWizard>();
    other->loadFile(utf8(folder.file("other.xml").c_str()));
    EXPECT_TRUE(other->title.empty()) << "another root loads nothing";
    EXPECT_TRUE(other->importedFrom.empty());

    // Elements left open make the document malformed, which is reported by an exception, unlike
    // the wrong root above.
    folder.put("broken.ZolWizard", "<wizard title=\"x\"><steps>");
    auto broken = std::make_shared<UserWizard>();
    EXPECT_THROW(broken->loadFile(utf8(folder.file("broken.ZolWizard").c_str())), Exception);

    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "<a>";
    folder.put("deep.ZolWizard", "<wizard>" + deep);
    auto nested = std::make_shared<UserWizard>();
    EXPECT_THROW(nested->loadFile(utf8(folder.file("deep.ZolWizard").c_str())), Exception)
        << "nesting past the reader's depth limit is refused";

    const String blocked = utf8(folder.file("no/such/folder/x.ZolWizard").c_str());
    try {
        wizard->saveFile(blocked);
        // Reached only if saveFile returns normally, so a save that fails silently fails the test
        // too.
        ADD_FAILURE() << "saving into a missing folder succeeded";
    } catch (const Exception& e) {
        // The message ends with the path exactly as it was passed in.
        EXPECT_EQ(e.message(), String(L"Failed to overwrite ") + blocked);
    }
}

// Stands in for a real window and counts how often it is asked to come forward.
class RecordingWindow : public UserWizardWindow {
public:
    void raiseAndFlash() override { ++raised; }
    int raised = 0;
};

TEST(UserWizardTest, OneWindowPerModeAndTheWildcard) {
    std::vector<std::unique_ptr<RecordingWindow>> made;
    std::vector<UserWizardMode> modes;
    // The maker hands out a raw pointer while the vector keeps ownership, so the test decides when
    // a window dies. The modes are recorded in the same order as the windows.
    setUserWizardWindowMaker([&](UserWizardMode mode, std::shared_ptr<UserWizard>) {
        made.push_back(std::make_unique<RecordingWindow>());
        modes.push_back(mode);
        return made.back().get();
    });
    auto wizard = std::make_shared<UserWizard>();
    wizard->run();
    wizard->run();
    wizard->edit();
    // Three calls make two windows: the first run creates one, the second run raises it, and edit
    // creates its own.
    ASSERT_EQ(made.size(), 2u) << "the second run raises the first window";
    EXPECT_EQ(made[0]->raised, 1);
    EXPECT_EQ(modes[1], UserWizardMode::Edit) << "run and edit may be open together";
    // Destroying the window empties its slot but keeps the vector's size, so the next run brings
    // the count to 3. That run must not reach for the destroyed window.
    made[0].reset();
    wizard->run();
    EXPECT_EQ(made.size(), 3u) << "a closed window is opened again";
    // The maker captures this test's local vectors by reference, so it has to be taken out before
    // they go out of scope.
    setUserWizardWindowMaker(nullptr);
    EXPECT_EQ(UserWizard::fileWildcard(), String(L"Wizards (*.ZolWizard)|*.ZolWizard"));
}

}  // namespace
}  // namespace vorn
