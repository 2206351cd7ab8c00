// The keyboard shortcut model: the commands by category, the shortcut file
// holding only what differs from the defaults, reading that resets every
// row the file does not name, and the scheme names that may become files.

#include "app/gui/wizards/model/ActionGroupModel.h"
#include "app/gui/wizards/model/ActionSchemes.h"

#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/gui/controls/Action.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/accel.h>
#include <wx/frame.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using vorn::ActionGroupModel;
using vorn::ActionInfo;
using vorn::String;
namespace gw = vorn::gui::wx;

// A small command table: a few commands of the categories, one of a
// category that is built and dropped, one that no category lists.
class Commands : public vorn::ShortcutCommands {
public:
    // The part of a label after the tab is its default shortcut, so file_save_ starts with Ctrl+S
    // and file_new_ with none. telemetry_can_setup_ plays the command of the dropped category and
    // actions/help the one that no category lists. The tests count on these roles, so a command
    // added here changes the row counts they expect.
    Commands() : m_owner(new wxFrame(nullptr, wxID_ANY, "owner")) {
        add("file_new_", "&New Calibration...");
        add("file_save_", "&Save\tCtrl-S");
        add("edit_undo_", "&Undo\tCtrl-Z");
        add("object_zoom_in_fine_", "Zoom In (fine)\tZ");
        add("telemetry_can_setup_", "CA&N Telemetry Setup...");
        add("actions/help", "&Help\tF1");
        m_actions["file_exit_"] = std::make_unique<gw::Action>();  // never set up: no owner
    }
    // The actions go while the window they were set up on still exists. A wxWidgets top-level
    // window is ended with Destroy() rather than with delete.
    ~Commands() override {
        m_actions.clear();
        m_owner->Destroy();
    }
    // The table keeps ownership, and a name it lacks gives null. file_exit_ is found as well,
    // although it was never set up, so leaving it out of the rows is up to the model.
    gw::Action* commandNamed(const String& name) const override {
        const auto found = m_actions.find(name.ToStdString());
        return found == m_actions.end() ? nullptr : found->second.get();
    }
    // Compares addresses, so only an action of this very table has a name; any other gives an
    // empty string.
    String nameOf(const gw::Action& action) const override {
        for (const auto& [name, own] : m_actions)
            if (own.get() == &action) return String(name.c_str());
        return String();
    }
    String& appliedSchemeName() override { return applied; }
    // at() throws for a name the table lacks, so a misspelt name fails the test at once; the map's
    // own operator[] would add an empty entry instead and the dereference would be undefined.
    gw::Action& operator[](const char* name) { return *m_actions.at(name); }

    String applied;

private:
    void add(const char* name, const char* label) {
        auto action = std::make_unique<gw::Action>();
        action->set(m_owner, String(label), String(), gw::Icon());
        m_actions[name] = std::move(action);
    }
    wxFrame* m_owner;
    std::map<std::string, std::unique_ptr<gw::Action>> m_actions;
};

// Each test gets a fixture of its own, and with it fresh commands and two new temporary folders,
// so neither keys nor files pass from one test to the next.
class ShortcutModel : public ::testing::Test {
protected:
    // XDG_DATA_HOME names the user's data folder. It is set before the test body runs, so that the
    // files the model saves land in the temporary folder and not among the user's own.
    void SetUp() override { m_environment.set("XDG_DATA_HOME", m_data.str()); }
    // The row of the command in the category, or null.
    ActionInfo* row(ActionGroupModel& model, const char* category, const char* name) {
        // A command has one row in its category and another in All, so the category decides which
        // is returned. The pointer leads into the group's rows and is good only as long as the
        // model keeps them.
        for (int g = 0; g < model.count(); ++g) {
            vorn::ActionGroup* group = model.group(g);
            if (group->name != category) continue;
            for (ActionInfo& r : group->rows.items)
                if (r.action == &commands[name]) return &r;
        }
        return nullptr;
    }
    // Reads the keys the row holds, not those of the live command. A missing row gives a text no
    // shortcut can have, so that it is not mistaken for a removed shortcut, whose text is empty.
    std::string shortcut(ActionGroupModel& model, const char* category, const char* name) {
        ActionInfo* r = row(model, category, name);
        if (!r) return "<absent>";
        return vorn::acceleratorText(r->flags, r->keyCode).ToStdString();
    }
    // Writes to a folder apart from the data folder, so that an input file is not taken for the
    // shortcut file the model saves.
    String write(const std::string& name, const std::string& text) {
        m_files.put(name, text);
        return vorn::fromNativePath(m_files.file(name));
    }

    // Members are destroyed in reverse order: first the commands, then the environment object, and
    // the two folders last. The order of these declarations therefore keeps the folder that
    // XDG_DATA_HOME names in place for as long as the variable is set here.
    vorn::testing_support::TempFolder m_data;
    vorn::testing_support::TempFolder m_files;
    vorn::testing_support::ScopedEnvironment m_environment;
    Commands commands;
};

TEST_F(ShortcutModel, CategoriesListTheSetUpCommandsAndAllRepeatsThemAsRowsOfItsOwn) {
    ActionGroupModel model(commands);
    std::vector<std::string> names;
    for (int g = 0; g < model.count(); ++g) names.push_back(model.group(g)->name.ToStdString());
    // Categories without a row are listed too, while the one that is dropped, Telemetry, is
    // absent. All comes last, which makes it index 10 in the tests below.
    EXPECT_EQ(names, (std::vector<std::string>{"File", "Edit", "ECU", "Logging", "View", "Wizards", "Tools", "Layout",
                                               "Configure", "Object Menu", "All"}));
    EXPECT_EQ(model.group(0)->rows.count(), 2) << "the command never set up is left out";
    vorn::ActionGroup& all = *model.group(10);
    EXPECT_FALSE(all.persistent);
    // Two rows of File, one of Edit and one of Object Menu make the four.
    EXPECT_EQ(all.rows.count(), 4) << "neither the dropped category's nor the unlisted command";
    ActionInfo* inFile = row(model, "File", "file_save_");
    ActionInfo* inAll = row(model, "All", "file_save_");
    ASSERT_TRUE(inFile && inAll);
    // The two rows are separate objects for the same command, so groupOf() cannot go by the
    // command: it has to tell them apart by the row itself.
    EXPECT_NE(inFile, inAll);
    EXPECT_EQ(model.groupOf(inAll), &all);
    EXPECT_EQ(model.groupOf(inFile), model.group(0));
    // One shortcut in three spellings: the label has Ctrl-S, the text form Ctrl+S and the table
    // cell CTRL+S. The name cell is the label without its mnemonic mark and without the part after
    // the tab.
    EXPECT_EQ(shortcut(model, "All", "file_save_"), "Ctrl+S");
    EXPECT_EQ(vorn::ActionFieldTraits::cellText(*inFile, 0), String("Save"));
    EXPECT_EQ(vorn::ActionFieldTraits::cellText(*inFile, 1), String("CTRL+S"));
    std::vector<ActionInfo*> holders;
    model.findByAccelerator(wxACCEL_CTRL, 'S', holders);
    // The order is part of the check: the category's row precedes the one in All, because All is
    // the last group.
    EXPECT_EQ(holders, (std::vector<ActionInfo*>{inFile, inAll}));
}

TEST_F(ShortcutModel, TheFileHoldsEveryPersistentCategoryAndOnlyTheChangedRows) {
    struct Case {
        const char* what;
        std::function<void(ActionGroupModel&)> change;
        const char* schemeName;
        const char* expected;
    };
    // The categories for which the command table has no row. Their elements are expected all the
    // same, and All is expected nowhere, since it is not persistent.
    const std::string groups[] = {"ECU", "Logging", "View", "Wizards", "Tools", "Layout", "Configure"};
    std::string middle;
    for (const std::string& g : groups) middle += "\t<group name=\"" + g + "\"/>\n";
    auto file = [&](const std::string& name, const std::string& fileRows, const std::string& editRows,
                    const std::string& objectRows) {
        auto group = [](const std::string& g, const std::string& rows) {
            // A category without changed rows is written as an empty element, not left out.
            return rows.empty() ? "\t<group name=\"" + g + "\"/>\n"
                                : "\t<group name=\"" + g + "\">\n" + rows + "\t</group>\n";
        };
        return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<actions name=\"" + name + "\">\n" +
               group("File", fileRows) + group("Edit", editRows) + middle + group("Object Menu", objectRows) +
               "</actions>\n";
    };
    const std::string all = file("", "", "", "");
    const Case cases[] = {
        {"all at their defaults", [](ActionGroupModel&) {}, "", nullptr},
        {"a changed and a removed shortcut",
         [this](ActionGroupModel& m) {
             // Only the category's own row is changed, not its twin in All, because the file is
             // written from the persistent categories.
             row(m, "File", "file_save_")->setShortcut(wxACCEL_CTRL | wxACCEL_SHIFT, 'W');
             // No keys at all also differs from the default Ctrl+Z, so it has to reach the file as
             // an empty accel. Were the row left out, the next read would bring Ctrl+Z back.
             row(m, "Edit", "edit_undo_")->setShortcut(0, 0);
             row(m, "Object Menu", "object_zoom_in_fine_")->setShortcut(wxACCEL_ALT, WXK_F3);
         },
         "mine", nullptr},
    };
    // Matched to the cases by position, so the two arrays must keep the same order and length.
    const std::string expected[] = {
        all,
        file("mine", "\t\t<action name=\"file_save_\" accel=\"Ctrl+Shift+W\"/>\n",
             "\t\t<action name=\"edit_undo_\" accel=\"\"/>\n",
             "\t\t<action name=\"object_zoom_in_fine_\" accel=\"Alt+F3\"/>\n"),
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        ActionGroupModel model(commands);
        cases[i].change(model);
        model.schemeName = String(cases[i].schemeName);
        // Both cases save to the same path, so the second also shows that nothing of the first
        // one's text is left behind.
        ASSERT_TRUE(model.save());
        std::ifstream in(vorn::toFsPath(ActionGroupModel::actionsFilePath()));
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The whole text is compared, with the declaration, the tabs and the last line break, so
        // any change in how the writer lays out the file shows here.
        EXPECT_EQ(text, expected[i]);
    }
    // Going up three times from the file has to reach the data folder, so exactly two folders lie
    // between them, the upper one being the program's.
    EXPECT_EQ(vorn::toFsPath(ActionGroupModel::actionsFilePath()).parent_path().parent_path().parent_path(),
              m_data.path())
        << "the program's folder in the data folder";
}

TEST_F(ShortcutModel, ReadingSetsTheNamedRowsEverywhereAndResetsTheOthers) {
    // The last three members are the texts expected after the read: of file_save_ in File, of
    // edit_undo_ in Edit, and of object_zoom_in_fine_ both in Object Menu and in All.
    struct Case {
        const char* what;
        const char* body;
        const char* save;
        const char* undo;
        const char* zoomAll;
    };
    // Each case starts with file_save_ at F3, so Ctrl+S in the first expected column shows a
    // reset, not a row left alone. That holds for the refused texts too: an accelerator that
    // cannot be used leaves the row at its default and does not bring F3 back. Reading also
    // accepts a hyphen as separator, as Shift-F5 ends as Shift+F5.
    const Case cases[] = {
        {"a removed default", R"(<group name="Edit"><action name="edit_undo_" accel=""/></group>)", "Ctrl+S", "", "Z"},
        {"a changed one, in its category and in All",
         R"(<group name="Object Menu"><action name="object_zoom_in_fine_" accel="Shift-F5"/></group>)", "Ctrl+S",
         "Ctrl+Z", "Shift+F5"},
        {"a group that does not exist", R"(<group name="Nope"><action name="file_save_" accel="F5"/></group>)",
         "Ctrl+S", "Ctrl+Z", "Z"},
        {"All is never read", R"(<group name="All"><action name="file_save_" accel="F5"/></group>)", "Ctrl+S",
         "Ctrl+Z", "Z"},
        {"a dropped category is never read",
         R"(<group name="Telemetry"><action name="file_save_" accel="F5"/></group>)", "Ctrl+S", "Ctrl+Z", "Z"},
        {"an unknown name", R"(<group name="File"><action name="no_such_" accel="F5"/></group>)", "Ctrl+S", "Ctrl+Z",
         "Z"},
        {"accelerator text the parser refuses",
         R"(<group name="File"><action name="file_save_" accel="Ctrl+Nonsense"/></group>)", "Ctrl+S", "Ctrl+Z", "Z"},
        {"a key the writer cannot name (punctuation)",
         R"(<group name="File"><action name="file_save_" accel="Ctrl+,"/></group>)", "Ctrl+S", "Ctrl+Z", "Z"},
        {"a name in another category still finds its rows",
         R"(<group name="File"><action name="edit_undo_" accel="F2"/></group>)", "Ctrl+S", "F2", "Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActionGroupModel model(commands);
        // Held before the read: reset, since the file does not name it.
        row(model, "File", "file_save_")->setShortcut(0, WXK_F3);
        const String path = write("case.xml", std::string("<actions name=\"s\">") + c.body + "</actions>");
        ASSERT_TRUE(model.loadFrom(path));
        EXPECT_EQ(model.schemeName, String("s"));
        EXPECT_EQ(shortcut(model, "File", "file_save_"), c.save);
        EXPECT_EQ(shortcut(model, "Edit", "edit_undo_"), c.undo);
        EXPECT_EQ(shortcut(model, "All", "object_zoom_in_fine_"), c.zoomAll);
        // The file names the command under one category only, yet both of its rows must show the
        // same keys.
        EXPECT_EQ(shortcut(model, "Object Menu", "object_zoom_in_fine_"), c.zoomAll);
        // Checked in all cases, also in those where the row itself has become empty or F2: reading
        // works on the rows, and the commands get their keys from apply().
        EXPECT_EQ(commands["edit_undo_"].accelerator().GetKeyCode(), 'Z') << "the live command waits for apply";
    }
}

TEST_F(ShortcutModel, MissingAndMalformedFilesChangeNothingAndApplySetsTheCommands) {
    ActionGroupModel model(commands);
    // As the dialog does: every row of the command.
    std::vector<ActionInfo*> saveRows;
    model.findByName(String("file_save_"), saveRows);
    ASSERT_EQ(saveRows.size(), 2u);
    // Both rows get the same keys; with one of them still at Ctrl+S the model would hold two
    // different wishes for one command.
    for (ActionInfo* r : saveRows) r->setShortcut(0, WXK_F3);
    // A missing file is an ordinary answer, false, whereas a malformed one throws. The rows set
    // above have to survive both.
    EXPECT_FALSE(model.loadFrom(vorn::fromNativePath(m_files.file("absent.xml"))));
    EXPECT_EQ(shortcut(model, "File", "file_save_"), "F3");
    const String broken = write("broken.xml", "<actions name=\"x\"><group name=\"File\">");
    // The root and the group are already open where this text ends, so a reader that reset the
    // rows while still parsing would lose the F3 here.
    EXPECT_THROW(model.loadFrom(broken), vorn::ArchiveException);
    EXPECT_EQ(shortcut(model, "File", "file_save_"), "F3");
    EXPECT_FALSE(model.isDefault());

    model.schemeName = String("Laptop");
    // The step that carries the rows over to the live commands and the scheme name to the table.
    // The default accelerator is not touched, so there is still something to go back to.
    model.apply();
    EXPECT_EQ(commands["file_save_"].accelerator().GetKeyCode(), WXK_F3);
    EXPECT_EQ(commands["file_save_"].accelerator().GetFlags(), 0);
    EXPECT_EQ(commands["file_save_"].defaultAccelerator().GetKeyCode(), 'S') << "the default stays";
    EXPECT_EQ(commands["actions/help"].accelerator().GetKeyCode(), WXK_F1) << "an unlisted command keeps its own";
    EXPECT_EQ(commands.applied, String("Laptop"));
    // Goes beyond the keys: the scheme name set above is emptied as well.
    model.resetToDefaults();
    EXPECT_TRUE(model.isDefault());
    EXPECT_TRUE(model.schemeName.empty());
}

// The general reading: the loading archive's document walked by the
// model's serialize. The model's own read of a file must end the same way.
struct ReadOutcome {
    // Stays false when the read throws, so a refused file and a missing one differ only in the
    // failure text.
    bool read = false;
    std::string failure;  // the exception's type and text, empty without one
    std::string scheme;
    std::vector<std::string> rows;  // every row's keys, in the model's order
};

// Runs a read: its answer, or the type and text of what it threw.
void runRead(const std::function<bool()>& read, bool& answer, std::string& failure) {
    // Only the program's own exceptions are turned into text. Any other type passes through and
    // fails the test, and after a throw the answer keeps the value it had.
    try {
        answer = read();
    } catch (const vorn::Exception& e) {
        // Through the reference, typeid gives the type that was actually thrown, so two readers
        // that refuse a file with different exception classes do not compare equal.
        failure = std::string(typeid(e).name()) + ": " + e.message().utf8_string();
    }
}

// The model's state is collected after a failed read as well, so a comparison also covers what a
// refused file left behind. Rows are noted as plain numbers, which keeps the result independent of
// how shortcuts are written as text.
ReadOutcome outcomeOf(ActionGroupModel& model, const std::function<bool()>& read) {
    ReadOutcome outcome;
    runRead(read, outcome.read, outcome.failure);
    outcome.scheme = model.schemeName.utf8_string();
    for (int g = 0; g < model.count(); ++g)
        for (const ActionInfo& r : model.group(g)->rows.items)
            outcome.rows.push_back(std::to_string(r.flags) + "/" + std::to_string(r.keyCode));
    return outcome;
}

// Shortcut files written well, oddly and badly.
struct FileCase {
    const char* what;
    std::string bytes;
};

// The tests that use this list compare two ways of reading, so a case needs only a label and its
// bytes, not an expected result. Texts with NUL bytes pass their length along, because a string
// built from the literal alone would end at the first NUL.
std::vector<FileCase> awkwardFiles() {
    std::string nested = "<actions>";
    // With the root this makes 1002 levels open at once, none of them closed.
    for (int i = 0; i < 1001; ++i) nested += "<a>";
    // The values are chosen so that a wrong pick shows. With the repeated attributes, the first
    // values name a group that does not exist, the last ones File, file_save_ and F4. In the case
    // with several roots, each place names a different command: file_save_ inside the foreign
    // element, file_new_ in the first actions element and edit_undo_ in the second.
    return {
        {"a written file", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<actions name=\"Mine\">\n"
                           "\t<group name=\"File\">\n\t\t<action name=\"file_save_\" accel=\"Ctrl+Shift+W\"/>\n\t</group>\n"
                           "\t<group name=\"Edit\">\n\t\t<action name=\"edit_undo_\" accel=\"\"/>\n\t</group>\n"
                           "\t<group name=\"Object Menu\"><action name=\"object_zoom_in_fine_\" accel=\"Num +\"/></group>\n"
                           "</actions>\n"},
        {"the last of a repeated attribute",
         R"(<actions name="a" name="b"><group name="Nope" name="File"><action name="edit_undo_" name="file_save_" accel="F2" accel="F4"/></group></actions>)"},
        {"references and whitespace in values",
         "<actions name=\" two\t\tspaces &amp; &#x41;\"><group name=\"&#70;ile\"><action name=\"file&#95;save_\" "
         "accel=\"Ctrl&#43;F7\"/><action name=\"edit_undo_\" accel=\"\nF8 \"/></group></actions>"},
        {"a group twice, and the later key wins",
         R"(<actions><group name="File"><action name="file_save_" accel="F5"/></group><group name="File"><action name="file_save_" accel="F6"/><action name="file_new_" accel="Alt+N"/></group></actions>)"},
        {"only the direct children count",
         R"(<actions><x><group name="File"><action name="file_save_" accel="F5"/></group></x><group name="Edit"><y><action name="edit_undo_" accel="F6"/></y><action name="file_new_" accel="F9"/></group></actions>)"},
        {"the first top-level root only",
         R"(<other><actions><group name="File"><action name="file_save_" accel="F5"/></group></actions></other><actions name="one"><group name="File"><action name="file_new_" accel="F6"/></group></actions><actions name="two"><group name="File"><action name="edit_undo_" accel="F7"/></group></actions>)"},
        {"no root: every row to its default", R"(<shortcuts name="x"><group name="File"/></shortcuts>)"},
        {"an empty file", ""},
        {"a root without a name keeps the scheme", R"(<actions><group name="File"/></actions>)"},
        {"end tags close by count, not by name",
         R"(<actions><group name="File"><action name="file_save_" accel="F5"></group><action name="file_new_" accel="F6"/></action></actions>)"},
        {"a name without a value",
         R"(<actions><group name="File"><action name accel="F5"/><action accel="F6" name="file_new_"/></group></actions>)"},
        {"comments, sections, text and instructions between",
         "<?xml version=\"1.0\"?><!DOCTYPE actions><!-- c --><actions name=\"n\">text<![CDATA[<group name=\"File\">]]>"
         "<?pi x?><group name=\"File\"><!-- --><action name=\"file_save_\" accel=\"Alt+Shift+Q\"/>more</group></actions>"},
        {"a byte-order mark", "\xEF\xBB\xBF<actions name=\"bom\"><group name=\"File\"><action name=\"file_save_\" accel=\"F3\"/></group></actions>"},
        {"UTF-16", std::string("\xFF\xFE<\0a\0c\0t\0i\0o\0n\0s\0 \0n\0a\0m\0e\0=\0\"\0w\0\"\0/\0>\0", 34)},
        {"declared Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><actions name=\"caf\xE9\"><group name=\"File\"><action name=\"file_save_\" accel=\"F3\"/></group></actions>"},
        {"bytes that are no UTF-8", "<actions name=\"\xC3\x28\xFF\"><group name=\"File\"><action name=\"file_save_\" accel=\"F3\"/></group></actions>"},
        {"a name that is no name", "<actions><group name=\"File\"><\xC3\xA9 name=\"file_save_\"/></group></actions>"},
        {"cut short", "<actions name=\"x\"><group name=\"File\"><action name=\"file_save_\" accel=\"F5\"/>"},
        {"cut inside a tag", "<actions name=\"x\"><group name=\"File\"><action name=\"file_sa"},
        {"a stray end tag on line 3", "<actions>\n<group name=\"File\"/>\n</actions></group>"},
        {"an unquoted value", "<actions>\r\n  <group name=File/></actions>"},
        {"text before the root", "junk<actions/>"},
        {"nested too deep", nested},
        {"two dashes in a comment", "<actions><!-- a -- b --></actions>"},
        // The ASCII text of a UTF-8 file is read as its bytes, any other as
        // its decoded characters: files on either side of that line.
        {"a declaration, then a stray end tag past line breaks",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<actions name=\"n\">\r\n\t<group name=\"File\">"
         "<action name=\"file_save_\" accel=\"F5\"/></group>\r\n</actions>  </group>"},
        {"a mark and a declaration, then a fault", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<actions name=\"m\">\n<group name=\"File\" =\"x\"/></actions>"},
        {"a mark, then cut inside the declaration", "\xEF\xBB\xBF<?xml version=\"1.0\""},
        {"UTF-8 beyond ASCII in the last value",
         "<actions name=\"s\"><group name=\"File\"><action name=\"file_save_\" accel=\"F3\"/>"
         "<action name=\"file_new_\" accel=\"F4\" note=\"caf\xC3\xA9\"/></group></actions>"},
        {"a NUL byte in a value", std::string("<actions name=\"a\0b\"><group name=\"File\"><action name=\"file_save_\" accel=\"F3\"/></group></actions>", 95)},
        {"a control character in a name", "<actions name=\"x\"><group name=\"File\"><action\x01 name=\"file_save_\"/></group></actions>"},
        {"references and runs of spaces in every value, ASCII",
         "<actions name=\"a  b\"><group name=\"  File\"><action name=\"file_save_ \" accel=\"Ctrl+&#x46;5\"/>"
         "<action name=\"&amp;\" accel=\"F6\"/><action name=\"edit&#95;undo_\" accel=\"\tAlt+U\"/></group></actions>"},
    };
}

TEST_F(ShortcutModel, TheModelReadsAFileAsTheArchiveWalkOfItsDocumentDoes) {
    int index = 0;
    for (const FileCase& c : awkwardFiles()) {
        SCOPED_TRACE(c.what);
        const String path = write("read-" + std::to_string(index++) + ".xml", c.bytes);
        const auto prepare = [&](ActionGroupModel& model) {
            // Held before the read, so that what it resets shows.
            model.schemeName = String("before");
            // F11 is neither a default nor a key in any of the files, so a row still at F11 was
            // left alone, one at Ctrl+S was reset, and anything else came from the file.
            row(model, "File", "file_save_")->setShortcut(0, WXK_F11);
            row(model, "All", "file_save_")->setShortcut(0, WXK_F11);
        };
        ActionGroupModel own(commands);
        prepare(own);
        const ReadOutcome ownRead = outcomeOf(own, [&] { return own.loadFrom(path); });
        // Shares the command table with the first model. That is harmless because neither read is
        // applied, so both start from the same commands.
        ActionGroupModel walked(commands);
        prepare(walked);
        const ReadOutcome archiveRead = outcomeOf(walked, [&] {
            // The archive is opened inside the callback, so that an exception from parsing is
            // recorded like one from loadFrom(). The walk has no answer of its own and reports
            // true, which fits because each of these files exists.
            vorn::ArchiveXml archive(path, vorn::Archive::Load);
            walked.serialize(archive);
            return true;
        });
        EXPECT_EQ(ownRead.read, archiveRead.read);
        EXPECT_EQ(ownRead.failure, archiveRead.failure);
        EXPECT_EQ(ownRead.scheme, archiveRead.scheme);
        EXPECT_EQ(ownRead.rows, archiveRead.rows);
    }
    // Which files were refused, with the archive's texts (their line and
    // column among them).
    const ReadOutcome stray = [&] {
        ActionGroupModel model(commands);
        return outcomeOf(model, [&] { return model.loadFrom(write("stray.xml", "<actions>\n<group name=\"File\"/>\n</actions></group>")); });
    }();
    EXPECT_NE(stray.failure.find("Parse failed at line: 3, column: 17"), std::string::npos) << stray.failure;
    EXPECT_NE(stray.failure.find("Corrupted XML Archive"), std::string::npos) << stray.failure;
}

// Reading a file straight into the commands ends as a model's read of it
// followed by its apply: every command's keys, the applied scheme name and
// the refusal alike, and a refused file changes no command.
TEST_F(ShortcutModel, AFileAppliedWithoutAModelGivesTheCommandsWhatTheModelsApplyGives) {
    std::vector<FileCase> files = awkwardFiles();
    // This case must stay the last but one: the end of the test finds its file again by counting
    // back from the size of the list.
    files.push_back({"every command of the table named",
                     R"(<actions name="all"><group name="File"><action name="file_new_" accel="Alt+F2"/>)"
                     R"(<action name="file_save_" accel="Ctrl+Shift+9"/><action name="file_exit_" accel="F6"/></group>)"
                     R"(<group name="Edit"><action name="edit_undo_" accel=""/></group>)"
                     R"(<group name="Telemetry"><action name="telemetry_can_setup_" accel="F7"/></group>)"
                     R"(<group name="Object Menu"><action name="object_zoom_in_fine_" accel="Shift+F4"/>)"
                     R"(<action name="actions/help" accel="F8"/><action name="edit_undo_" accel="Ctrl+Alt+U"/></group>)"
                     R"(<group name="All"><action name="file_new_" accel="F9"/></group></actions>)"});
    files.push_back({"a key nobody can read", R"(<actions><group name="File"><action name="file_save_" accel="Ctrl+,"/><action name="file_new_" accel="Bogus+Q"/></group></actions>)"});
    // The order matters twice. prepare() hands out Ctrl+Alt with a letter by position: A to
    // file_new_, B to file_save_, C to edit_undo_, and so on to G for file_exit_. The checks at
    // the end pick a command's keys by the same position.
    const char* const names[] = {"file_new_", "file_save_", "edit_undo_", "object_zoom_in_fine_",
                                 "telemetry_can_setup_", "actions/help", "file_exit_"};
    // The counterpart of ReadOutcome for the live commands: the scheme name comes from the command
    // table here, not from a model.
    struct Applied {
        bool read = false;
        std::string failure;
        std::string scheme;
        std::vector<std::string> keys;  // every command's, in names' order
    };
    const auto prepare = [&] {
        // Keys of its own on every command beforehand, so that what the read
        // resets or leaves shows.
        int n = 0;
        for (const char* name : names) commands[name].setAccelerator(wxACCEL_CTRL | wxACCEL_ALT, 'A' + n++);
        commands.applied = String("before");
    };
    const auto readWith = [&](const std::function<bool()>& read) {
        // Both ways of reading change the same commands, so the starting keys are put back before
        // each; otherwise the second would begin with what the first had applied.
        prepare();
        Applied applied;
        runRead(read, applied.read, applied.failure);
        applied.scheme = commands.applied.utf8_string();
        for (const char* name : names)
            applied.keys.push_back(std::to_string(commands[name].accelerator().GetFlags()) + "/" +
                                   std::to_string(commands[name].accelerator().GetKeyCode()));
        return applied;
    };
    int index = 0;
    int refused = 0;
    for (const FileCase& c : files) {
        SCOPED_TRACE(c.what);
        const String path = write("apply-" + std::to_string(index++) + ".xml", c.bytes);
        const Applied byModel = readWith([&] {
            ActionGroupModel model(commands);
            // Neither a missing file nor one that throws gets as far as apply(), so in both cases
            // the commands keep the prepared keys. The direct way has to end the same.
            if (!model.loadFrom(path)) return false;
            model.apply();
            return true;
        });
        const Applied direct = readWith([&] { return ActionGroupModel::applyFile(commands, path); });
        EXPECT_EQ(direct.read, byModel.read);
        EXPECT_EQ(direct.failure, byModel.failure);
        EXPECT_EQ(direct.scheme, byModel.scheme);
        // Covers the commands that should keep their keys as well as those that should change,
        // since the list has an entry for every command of the table.
        EXPECT_EQ(direct.keys, byModel.keys);
        if (!direct.failure.empty()) {
            ++refused;
            EXPECT_EQ(direct.scheme, "before") << "a refused file changes nothing";
        }
    }
    // Guards the check in the loop, which would pass unnoticed if no file were refused. At least
    // four have to be.
    EXPECT_GT(refused, 3);
    // No file: false, and nothing changes.
    const String missing = vorn::fromFsPath(std::filesystem::path(m_files.str()) / "missing.xml");
    const Applied none = readWith([&] { return ActionGroupModel::applyFile(commands, missing); });
    EXPECT_FALSE(none.read);
    EXPECT_EQ(none.scheme, "before");
    // Index 1 is file_save_, and 'A' + 1 is 'B', the letter prepare() gave it.
    EXPECT_EQ(none.keys[1], std::to_string(wxACCEL_CTRL | wxACCEL_ALT) + "/" + std::to_string('B'));
    // The named file's keys reached the listed commands, and only those.
    const String named = vorn::fromNativePath(m_files.file("apply-" + std::to_string(files.size() - 2) + ".xml"));
    // Reads the last case but one again. The commands were prepared anew, so a letter from
    // prepare() means the command was left alone, and any other key came from the file.
    const Applied all = readWith([&] { return ActionGroupModel::applyFile(commands, named); });
    EXPECT_EQ(all.scheme, "all");
    EXPECT_EQ(all.keys[0], std::to_string(wxACCEL_ALT) + "/" + std::to_string(WXK_F2));
    // The file names this command twice: Edit removes its shortcut, then Object Menu gives it
    // Ctrl+Alt+U. The later entry wins, although it stands in a category the command does not
    // belong to.
    EXPECT_EQ(all.keys[2], std::to_string(wxACCEL_CTRL | wxACCEL_ALT) + "/" + std::to_string('U'));
    // The fifth command has the letter E; the F7 the file asks for under Telemetry does not
    // arrive.
    EXPECT_EQ(all.keys[4], std::to_string(wxACCEL_CTRL | wxACCEL_ALT) + "/" + std::to_string('E'))
        << "a dropped category's command keeps its keys";
    // The file names this one inside a category that is read, with F8, and that still does not
    // help: a command needs a row of its own to be reached.
    EXPECT_EQ(all.keys[5], std::to_string(wxACCEL_CTRL | wxACCEL_ALT) + "/" + std::to_string('F'))
        << "an unlisted command keeps its keys";
}

// A command table without windows: its commands are set up without an
// owner, and the table says which it set up.
class WindowlessCommands : public vorn::ShortcutCommands {
public:
    WindowlessCommands() {
        // Both commands get the same default, Ctrl+K. That does no harm, because this test finds
        // rows by name and not by their keys.
        for (const char* name : {"file_save_", "edit_undo_"}) {
            auto action = std::make_unique<gw::Action>();
            action->set(nullptr, String(name) + String(L"\tCtrl-K"), String(), gw::Icon());
            m_actions[name] = std::move(action);
        }
        m_actions["file_new_"] = std::make_unique<gw::Action>();  // held, never set up
    }
    gw::Action* commandNamed(const String& name) const override {
        const auto found = m_actions.find(name.ToStdString());
        return found == m_actions.end() ? nullptr : found->second.get();
    }
    String nameOf(const gw::Action& action) const override {
        for (const auto& [name, own] : m_actions)
            if (own.get() == &action) return String(name.c_str());
        return String();
    }
    String& appliedSchemeName() override { return m_applied; }
    // A command that was only constructed has no label, so the label tells whether set() ran. The
    // other table keeps the inherited answer; this one cannot go by an owner window, because none
    // of its commands has one.
    bool isSetUp(const gw::Action& action) const override { return !action.label().empty(); }

private:
    std::map<std::string, std::unique_ptr<gw::Action>> m_actions;
    String m_applied;
};

TEST_F(ShortcutModel, ATableWithoutWindowsListsTheCommandsItSetUpAndTheCategoriesNameEveryCommandOnce) {
    WindowlessCommands windowless;
    ActionGroupModel model(windowless);
    EXPECT_EQ(model.group(0)->rows.count(), 1) << "file_save_ only: file_new_ was never set up";
    // Categories keep their place even without rows, so All is at index 10 for this small table
    // too. Its two rows are file_save_ and edit_undo_.
    EXPECT_EQ(model.group(10)->rows.count(), 2);
    const String path = write("windowless.xml", R"(<actions><group name="Edit"><action name="edit_undo_" accel="F4"/></group></actions>)");
    ASSERT_TRUE(model.loadFrom(path));
    std::vector<ActionInfo*> undo;
    model.findByName(String("edit_undo_"), undo);
    // One row in Edit and one in All.
    ASSERT_EQ(undo.size(), 2u);
    EXPECT_EQ(undo[0]->keyCode, WXK_F4);

    const std::vector<String> names = vorn::categorisedCommandNames();
    // A set drops repeats, so equal sizes mean that no name comes twice.
    EXPECT_EQ(std::set<String>(names.begin(), names.end()).size(), names.size()) << "each once";
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), String("file_new_"));
    // telemetry_can_setup_ belongs in this list: the names also cover the category that is dropped
    // and gets no rows in a model.
    for (const char* name : {"edit_undo_", "actions/addPinoutView", "actions/context/closeLog", "telemetry_can_setup_",
                             "layout_save_default_tabs_"})
        EXPECT_NE(std::find(names.begin(), names.end(), String(name)), names.end()) << name;
    EXPECT_EQ(std::find(names.begin(), names.end(), String("actions/help")), names.end()) << "no category lists it";
}

TEST_F(ShortcutModel, SchemeNamesThatWouldLeaveTheFolderAreRefused) {
    struct Case {
        const char* name;
        bool accepted;
    };
    // A dot inside a name is accepted, as a.b shows, while the names . and .. are not. Slash and
    // backslash are both refused, as are an empty name, one of blanks only and one with a control
    // character.
    const Case cases[] = {{"Laptop", true},  {"My keys 2", true}, {"a.b", true},   {"", false},
                          {"   ", false},    {".", false},        {"..", false},   {"../x", false},
                          {"a/b", false},    {"a\\b", false},     {"tab\there", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        String problem;
        const String path = vorn::schemeFilePath(String::FromUTF8(c.name), problem);
        // Path and problem exclude each other: an accepted name gives a path and no text, a
        // refused one an empty path and a text that says why.
        EXPECT_EQ(!path.empty(), c.accepted);
        EXPECT_EQ(problem.empty(), c.accepted);
        if (c.accepted) {
            // An accepted name must end directly in the schemes folder, not in a folder below or
            // beside it.
            EXPECT_EQ(vorn::toFsPath(path).parent_path(),
                      vorn::toFsPath(ActionGroupModel::schemesFolder()));
        }
    }
    // An import names its file after the scheme's own "name" attribute.
    const String outside = write("evil.vas", R"(<actions name="../x"><group name="File"/></actions>)");
    // The refusal comes from the name attribute, ../x; the file's own name would have been
    // acceptable.
    EXPECT_THROW(vorn::schemeImportDestination(commands, outside), vorn::Exception);
    const String fine = write("other.vas", R"(<actions name="Travel"><group name="File"/></actions>)");
    // The file is called other.vas but its scheme Travel, so the destination is Travel.vas.
    EXPECT_EQ(vorn::schemeImportDestination(commands, fine),
              vorn::fromFsPath(vorn::toFsPath(ActionGroupModel::schemesFolder()) / "Travel.vas"));
    vorn::ActionSchemeList listed;
    vorn::listSchemes(listed);
    EXPECT_EQ(listed.count(), 0) << "finding the destination writes nothing";
    EXPECT_FALSE(std::filesystem::exists(m_data.path() / "Zol" / "x.vas"));
}

}  // namespace

namespace {

// Every shortcut text the writer gives, and texts near them, read as the
// toolkit's parser reads them (with the refusal of keys that cannot be a
// shortcut).
TEST(ShortcutText, ReadsAsTheToolkitsParserReadsIt) {
    std::vector<wxString> texts;
    std::vector<int> codes;
    for (int c = 'A'; c <= 'Z'; ++c) codes.push_back(c);
    // The digits of the main row only; the numeric keypad has key codes of its own, and one of
    // them is added below.
    for (int c = '0'; c <= '9'; ++c) codes.push_back(c);
    for (int f = WXK_F1; f <= WXK_F24; ++f) codes.push_back(f);
    // Keys outside the three ranges: named keys, one of the keypad, and punctuation, which has a
    // key code but, as the comma shows in the file tests, no shortcut the writer can name.
    for (int code : {int(WXK_DELETE), int(WXK_SPACE), int(WXK_NUMPAD1), int(WXK_LEFT), int(','), int('[')})
        codes.push_back(code);
    // The three modifier flags are separate bits with the values 1, 2 and 4, so counting from 0 to
    // their union, 7, passes through all eight combinations. With 26 letters, 10 digits, 24
    // function keys and 6 others, that makes 8 times 66, or 528 texts.
    for (int flags = 0; flags <= (wxACCEL_CTRL | wxACCEL_ALT | wxACCEL_SHIFT); ++flags)
        for (int code : codes) texts.push_back(wxAcceleratorEntry(flags, code).ToString());
    // Near misses: other letter case, hyphens and doubled separators, function key numbers with a
    // leading zero or trailing letter, repeated modifiers and stray blanks. What each should give
    // is not written down, because the toolkit's parser decides it below.
    for (const char* odd : {"ctrl+s", "Ctrl+s", "CTRL+S", "Ctrl-S", "Ctrl++", "Ctrl+", "+S", "Ctrl+F0", "Ctrl+F13",
                            "Ctrl+F05", "Ctrl+F1x", "Ctrl+FF", "Ctrl+Ctrl+S", "Shift+Ctrl+S", "Alt+Alt+F4", "F5", "S",
                            "s", "RawCtrl+S", "Ctrl+Del", "Ctrl+Num 1", "Ctrl+Shift+ S", "Ctrl +S", "Ctrl+SS",
                            "Ctrl+\xC3\x84", "", "Ctrl+Alt+Shift+F12", "Alt+0"})
        texts.push_back(wxString::FromUTF8(odd));
    for (const wxString& text : texts) {
        SCOPED_TRACE(text.utf8_string());
        wxAcceleratorEntry expected;
        // FromString() takes a menu label and reads what follows the tab, hence the tab in front.
        // Its answer counts only if the key can be a shortcut at all, the one point where
        // parseAccelerator is stricter than the toolkit. The key is looked at only after a
        // successful parse.
        const bool parsed = expected.FromString(wxString(L"\t") + text) && vorn::isShortcutKey(expected.GetKeyCode());
        // No accelerator has -1 as its flags or key, so an output that a successful parse forgot
        // to set cannot match.
        int flags = -1;
        int keyCode = -1;
        ASSERT_EQ(vorn::parseAccelerator(String(text), flags, keyCode), parsed);
        // For a refused text only the refusal is compared; what the two outputs then hold is left
        // open.
        if (!parsed) continue;
        EXPECT_EQ(flags, expected.GetFlags());
        EXPECT_EQ(keyCode, expected.GetKeyCode());
    }
}

}  // namespace
