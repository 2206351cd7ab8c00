// The keyboard shortcut dialogs through their real windows under the X
// server: keys pressed into the capture window, the comma refused, a
// conflict declined and then accepted, OK writing and applying, and the
// scheme dialog's New, Rename, Delete and Import on real files.

#include "app/gui/wizards/ActionConfigDialog.h"

#include "framework/core/Files.h"
#include "framework/core/FsPath.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace {

namespace gw = gui::wx;
using testing_support::ModalDriver;
using testing_support::runLoopUntil;

// Holds four real actions under internal names and serves them to the dialog through the
// ShortcutCommands interface, so a test can read the actions' own accelerators to see what the
// dialog has applied and when. The fixture makes the set over its frame, passes it to the dialog
// in open() and drops it once the dialog is gone. Save and Undo begin with the shortcut written
// after the tab in their label, the other two with none, and the tests reckon from these starting
// values.
class Commands : public ShortcutCommands {
public:
    explicit Commands(wxWindow* owner) {
        add(owner, "file_save_", "&Save\tCtrl-S");
        add(owner, "file_new_", "&New Calibration...");
        add(owner, "edit_undo_", "&Undo\tCtrl-Z");
        add(owner, "configure_actions_", "Keyboard &Shortcuts...");
    }
    // Looks up with find, so an unknown name gives null and adds no entry. The action stays owned
    // by the map.
    gw::Action* commandNamed(const String& name) const override {
        const auto found = m_actions.find(name.ToStdString());
        return found == m_actions.end() ? nullptr : found->second.get();
    }
    // Matches by address, not by label. An action that is not in the map gives an empty name.
    String nameOf(const gw::Action& action) const override {
        for (const auto& [name, own] : m_actions)
            if (own.get() == &action) return String(name.c_str());
        return String();
    }
    // A reference to the public member: a test can set the name before open() and the dialog picks
    // it up from here.
    String& appliedSchemeName() override { return applied; }
    // at() throws for a misspelled name, where the map's own operator[] would add an empty pointer
    // and dereference it.
    gw::Action& operator[](const char* name) { return *m_actions.at(name); }
    String applied;

private:
    void add(wxWindow* owner, const char* name, const char* label) {
        auto action = std::make_unique<gw::Action>();
        action->set(owner, String(label), String(), gw::Icon());
        // The map owns the action through a pointer, so its address holds until the fixture resets
        // the set. select() and rowKeys() find rows by comparing that address.
        m_actions[name] = std::move(action);
    }
    std::map<std::string, std::unique_ptr<gw::Action>> m_actions;
};

// What a message box said: its heading and body.
std::string boxText(gw::CustomDialog* box) {
    // Either label may be missing and then adds nothing. The unwrapped text is used so that a
    // phrase the tests search for is not split where the label breaks its lines.
    std::string text;
    if (box->headingLabel()) text += box->headingLabel()->unwrappedText().utf8_string() + "\n";
    if (box->bodyLabel()) text += box->bodyLabel()->unwrappedText().utf8_string();
    return text;
}

using BoxDriver = ModalDriver<gw::CustomDialog>;
// Answers the next box with the id and keeps its text.
BoxDriver::Step answer(int id, std::vector<std::string>& said) {
    // The vector is captured by reference and must outlive the driver that runs this step. The
    // text is read before EndModal, while the box is still up.
    return [id, &said](gw::CustomDialog* box) {
        said.push_back(boxText(box));
        box->EndModal(id);
    };
}

// Gives each test a frame, a fresh set of commands and a data folder of its own. open() comes
// first in a test, because select(), rowKeys() and pressIntoCapture() all go through m_dialog.
// Shortcuts are compared as text, such as "Ctrl+S", with the empty text for a row that has none.
class ShortcutDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before a dialog is opened, so that the scheme and shortcut files are read and
        // written in the temporary folder and not among the user's own.
        m_environment.set("XDG_DATA_HOME", m_data.str());
        m_frame = new wxFrame(nullptr, wxID_ANY, "frame", wxPoint(20, 20), wxSize(300, 200));
        m_frame->Show();
        m_commands = std::make_unique<Commands>(m_frame);
    }
    void TearDown() override {
        // Destroy() only queues the deletion of a top-level window, so the loop has to run until
        // the weak reference turns null. The commands may go only after that, since the dialog was
        // given a plain pointer to them. If OK has already closed the dialog, there is nothing to
        // destroy here.
        if (m_dialog) m_dialog->Destroy();
        runLoopUntil([this] { return !m_dialog; });
        m_commands.reset();
        m_frame->Destroy();
        // The frame's deletion is queued too and needs a short run of the loop.
        testing_support::runLoopFor(std::chrono::milliseconds(20));
    }
    // Shows the dialog without a modal loop, so the test keeps control and calls the handlers
    // itself. The wait uses EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    ActionConfigDialog& open() {
        m_dialog = new ActionConfigDialog(m_frame, m_commands.get());
        m_dialog->Show();
        EXPECT_TRUE(runLoopUntil([this] { return m_dialog->IsShownOnScreen(); }));
        return *m_dialog;
    }
    // Shows the category and selects the command's row in the commands grid.
    ActionInfo* select(int category, const char* name) {
        ActionConfigDialog& d = *m_dialog;
        d.categoryGrid()->setSelection(ModelSelection(d.model().index(category, 0, ModelIndex())));
        // The handler is called by hand after the selection is set, so the commands grid holds
        // this category's rows before the search below begins.
        d.onCategorySelected();
        gw::ModelGridAuto* grid = d.actionsGrid();
        // No row order is assumed: each row is selected in turn until the dialog's selected action
        // is the wanted one. The row found stays selected, so onSetup() or onClear() can follow at
        // once.
        for (int r = 0; r < grid->model()->rowCount(ModelIndex()); ++r) {
            grid->setSelection(ModelSelection(grid->model()->index(r, 0, ModelIndex())));
            d.onActionSelected();
            ActionInfo* row = d.selectedAction();
            if (row && row->action == &(*m_commands)[name]) return row;
        }
        // Records the failure without stopping the test, so a caller that dereferences the result
        // must check for null first.
        ADD_FAILURE() << name << " is not listed";
        return nullptr;
    }
    std::string keysOf(const ActionInfo* row) const {
        return row ? acceleratorText(row->flags, row->keyCode).ToStdString() : "<none>";
    }
    // Reads the model and not the grid, so it works whichever category is shown. A command has one
    // row in its own category and another in All, category 10, and the tests ask for both to see
    // that they agree.
    std::string rowKeys(int category, const char* name) {
        for (ActionInfo& row : m_dialog->model().group(category)->rows.items)
            if (row.action == &(*m_commands)[name]) return keysOf(&row);
        return "<absent>";
    }
    // How many colours the screen shows over the window.
    static size_t coloursShown(wxWindow* window) {
        const testing_support::ScreenPixels shown(window);
        // A flat, unpainted window gives very few distinct colours, and text or a picture gives
        // more. Every second pixel both ways is enough to tell: a 300 by 200 window takes 150 x
        // 100 = 15000 samples.
        std::set<unsigned long> colours;
        const wxSize size = window->GetSize();
        for (int y = 0; y < size.y; y += 2)
            for (int x = 0; x < size.x; x += 2)
                if (const wxColour c = shown.at(x, y); c.IsOk()) colours.insert(c.GetRGB());
        return colours.size();
    }
    // Presses Setup, then the keys into the capture window, once it shows
    // its picture and text.
    void pressIntoCapture(std::vector<std::function<void()>> keys) {
        using Capture = ModalDriver<gw::Dialog>;
        std::vector<Capture::Step> steps;
        steps.push_back([this](gw::Dialog* d) {
            EXPECT_EQ(d->GetTitle(), ActionConfigDialog::kCaptureTitle);
            d->Raise();
            d->SetFocus();
            wxWindow* content = d->GetChildren().empty() ? nullptr : d->GetChildren().front();
            // More than three colours means that the picture and text are drawn, not just a
            // background.
            m_capturePainted = content && coloursShown(content) > 3;
            // Repeats this step until the content is painted, so no key is sent to a window that
            // is not ready. The field keeps the last result for the test to check.
            if (!m_capturePainted) Capture::stayOnThisStep();
        });
        // Puts one more turn of the driver between taking the focus and the first key.
        steps.push_back([](gw::Dialog*) {});
        // A step for each key lets the window handle one key's events before the next step looks
        // at it or presses another.
        for (auto& key : keys) steps.push_back([key](gw::Dialog*) { key(); });
        // The driver must exist before onSetup(), which does not return until the capture window
        // closes. The steps run inside that window's modal loop.
        Capture driver(std::move(steps));
        m_dialog->onSetup();
    }
    std::filesystem::path schemesFolder() const {
        return vorn::toFsPath(ActionGroupModel::schemesFolder());
    }
    std::set<std::string> schemeFiles() const {
        std::set<std::string> names;
        // The iterator throws when the folder does not exist, so this is for use after a scheme
        // has been saved. The set makes the comparison independent of the order of the files.
        for (const auto& entry : std::filesystem::directory_iterator(schemesFolder()))
            names.insert(entry.path().filename().string());
        return names;
    }

    testing_support::TempFolder m_data;
    testing_support::TempFolder m_files;
    // Declared after the folders and so destroyed before them: the variable does not outlive the
    // folder it points to.
    testing_support::ScopedEnvironment m_environment;
    testing_support::ColourThemeMode m_theme{gw::App::DarkColourTheme};
    wxFrame* m_frame = nullptr;
    std::unique_ptr<Commands> m_commands;
    // Turns null when the window is deleted, which is how the tests and TearDown learn that the
    // dialog has closed itself.
    wxWeakRef<ActionConfigDialog> m_dialog;
    bool m_capturePainted = false;
};

// One dialog serves all the cases, and each new key replaces the shortcut that the case before
// gave to the same command. Only the model changes on the way; the last check shows that the
// action itself still has none.
TEST_F(ShortcutDialogs, TheCaptureWindowTakesTheFirstKeyThatIsNotAModifierAlone) {
    struct Case {
        const char* what;
        int key;
        int modifiers;
        const char* captured;
    };
    const Case cases[] = {
        {"Control and Shift with a letter", 'S', wxMOD_CONTROL | wxMOD_SHIFT, "Ctrl+Shift+S"},
        {"a letter alone is the small letter", 'Q', 0, "q"},
        {"a letter with Control is the capital", 'Q', wxMOD_CONTROL, "Ctrl+Q"},
        {"a function key with Alt", WXK_F5, wxMOD_ALT, "Alt+F5"},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActionInfo* row = select(0, "file_new_");
        ASSERT_NE(row, nullptr);
        // Set by the second step, after Shift has gone down and up. A driver still running at that
        // point means that the capture window did not take Shift as its key.
        bool openAfterShift = false;
        pressIntoCapture({[] {
                              // Shift alone leaves the window waiting.
                              wxUIActionSimulator sim;
                              sim.KeyDown(WXK_SHIFT);
                              sim.KeyUp(WXK_SHIFT);
                          },
                          [&openAfterShift] { openAfterShift = ModalDriver<gw::Dialog>::running() != nullptr; },
                          [c] { wxUIActionSimulator().Char(c.key, c.modifiers); }});
        EXPECT_TRUE(openAfterShift);
        EXPECT_TRUE(m_capturePainted) << "the capture window shows its picture and text";
        EXPECT_EQ(keysOf(row), c.captured);
        // The bold shortcut label shows the text on the screen.
        EXPECT_TRUE(runLoopUntil([this] { return coloursShown(m_dialog->shortcutLabel()) > 1; }));
        // The label shows the shortcut in capitals, so "Ctrl+Shift+S" is expected as
        // "CTRL+SHIFT+S" and the plain "q" as "Q".
        EXPECT_EQ(m_dialog->shortcutLabel()->GetLabel().utf8_string(),
                  toUpperText(String::FromUTF8(c.captured)).utf8_string());
        EXPECT_EQ(m_dialog->schemeBox()->getValueString(), String("Custom"));
        EXPECT_EQ(rowKeys(10, "file_new_"), c.captured) << "its row in All too";
    }
    // The comma cannot be written as a shortcut: refused, nothing changes.
    ActionInfo* row = select(0, "file_save_");
    std::vector<std::string> said;
    {
        // Two drivers are alive at once: this one answers the message box, the one inside
        // pressIntoCapture() handles the capture window. This one has to be in place first,
        // because the box comes up before that call returns.
        BoxDriver boxes({answer(wxID_OK, said)});
        pressIntoCapture({[] { wxUIActionSimulator().Char(',', 0); }});
    }
    // Stops the test here if no box came, since said[0] on an empty vector is undefined.
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("Cannot use the selected key as a shortcut"), std::string::npos) << said[0];
    EXPECT_EQ(keysOf(row), "Ctrl+S");
    EXPECT_EQ((*m_commands)["file_new_"].accelerator().GetKeyCode(), 0) << "the commands wait for OK";
}

// Save asks for Ctrl+Z, which Undo holds. The first answer is No and leaves both rows alone; the
// second is Yes and moves the shortcut, leaving Undo with none. OK then carries the result from
// the model to the actions and the file.
TEST_F(ShortcutDialogs, AConflictDeclinedChangesNothingAndAcceptedMovesTheShortcut) {
    open();
    // The commands name no applied scheme and the data folder is new, so the box starts on
    // Default.
    EXPECT_EQ(m_dialog->schemeBox()->getValueString(), String("Default"));
    ActionInfo* save = select(0, "file_save_");
    ASSERT_NE(save, nullptr);
    // Its own shortcut asks nothing.
    EXPECT_TRUE(m_dialog->assignShortcut(*save, wxACCEL_CTRL, 'S'));
    std::vector<std::string> said;
    {
        BoxDriver boxes({answer(wxID_NO, said)});
        EXPECT_FALSE(m_dialog->assignShortcut(*save, wxACCEL_CTRL, 'Z'));
    }
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("The shortcut \"CTRL+Z\" is in use by the action: Edit > Undo."), std::string::npos)
        << said[0];
    EXPECT_EQ(rowKeys(0, "file_save_"), "Ctrl+S");
    EXPECT_EQ(rowKeys(1, "edit_undo_"), "Ctrl+Z");
    {
        BoxDriver boxes({answer(wxID_YES, said)});
        EXPECT_TRUE(m_dialog->assignShortcut(*save, wxACCEL_CTRL, 'Z'));
    }
    EXPECT_EQ(said.size(), 2u);
    EXPECT_EQ(rowKeys(0, "file_save_"), "Ctrl+Z");
    EXPECT_EQ(rowKeys(10, "file_save_"), "Ctrl+Z");
    EXPECT_EQ(rowKeys(1, "edit_undo_"), "");
    EXPECT_EQ(rowKeys(10, "edit_undo_"), "") << "taken from every row that held it";
    EXPECT_EQ(m_dialog->schemeBox()->getValueString(), String("Custom"));

    // Clear leaves the scheme box as it is; OK applies and writes.
    select(1, "edit_undo_");
    // Undo lost its shortcut to Save above, so it gets Alt+U first; otherwise Clear would have
    // nothing to take away.
    m_dialog->assignShortcut(*m_dialog->selectedAction(), wxACCEL_ALT, 'U');
    m_dialog->onClear();
    EXPECT_EQ(rowKeys(10, "edit_undo_"), "");
    bool changed = false;
    // Connected just before OK, so the flag can only have been set by onOk().
    m_dialog->shortcutsChanged.connect([&changed] { changed = true; });
    m_dialog->onOk();
    EXPECT_TRUE(changed);
    EXPECT_EQ((*m_commands)["file_save_"].accelerator().GetKeyCode(), 'Z');
    EXPECT_EQ((*m_commands)["edit_undo_"].accelerator().GetKeyCode(), 0);
    std::ifstream in(vorn::toFsPath(ActionGroupModel::actionsFilePath()));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<action name=\"file_save_\" accel=\"Ctrl+Z\"/>"), std::string::npos) << text;
    // A cleared shortcut is written as an empty accel and not left out of the file.
    EXPECT_NE(text.find("<action name=\"edit_undo_\" accel=\"\"/>"), std::string::npos) << text;
    EXPECT_TRUE(runLoopUntil([this] { return !m_dialog; })) << "OK closes the dialog";
}

// The blocks build on one another: the files, the list and the selection that one leaves are the
// start of the next, so their order matters.
TEST_F(ShortcutDialogs, SchemesAreMadeRenamedRefusedDeletedAndImportedAsFiles) {
    open();
    // Works on the main dialog's schemes and on its live model, so a saved scheme holds the
    // shortcuts that the rows have at that moment.
    auto* schemes = new ActionSchemesConfigDialog(m_dialog, m_dialog->schemes(), &m_dialog->model());
    schemes->Show();
    ASSERT_TRUE(runLoopUntil([schemes] { return schemes->IsShownOnScreen(); }));
    EXPECT_FALSE(schemes->renameButton()->IsEnabled()) << "nothing selected";
    using Entry = ModalDriver<wxTextEntryDialog>;
    auto type = [](const char* text) {
        // The step keeps the pointer and not a copy of the text, so the text must live as long as
        // the driver. The string literals used here do.
        return [text](wxTextEntryDialog* d) {
            d->SetValue(wxString::FromUTF8(text));
            d->EndModal(wxID_OK);
        };
    };
    // Each save in this test is preceded by a different key, F3, then F6, then F7, so the text of
    // the file tells which save wrote it.
    m_dialog->model().group(0)->rows.items[0].setShortcut(0, WXK_F3);
    {
        Entry entry({type("Laptop")});
        schemes->onNew();
    }
    EXPECT_EQ(schemeFiles(), (std::set<std::string>{"Laptop.vas"}));
    ASSERT_EQ(schemes->schemes().count(), 1);
    EXPECT_TRUE(schemes->renameButton()->IsEnabled()) << "the new row is selected";
    auto fileText = [this](const char* name) {
        std::ifstream in(schemesFolder() / name);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    EXPECT_NE(fileText("Laptop.vas").find("accel=\"F3\""), std::string::npos);
    // New with the same name replaces the file without a question; the list
    // shows the name twice until the dialog closes.
    m_dialog->model().group(0)->rows.items[0].setShortcut(0, WXK_F6);
    {
        Entry entry({type("Laptop")});
        schemes->onNew();
    }
    EXPECT_NE(fileText("Laptop.vas").find("accel=\"F6\""), std::string::npos);
    EXPECT_EQ(schemes->schemes().count(), 2);
    // The second "Laptop" row is taken out by hand, so that the list matches the single file
    // again. Save and Rename below then work on row 0.
    schemes->schemes().removeAt(1);
    schemes->selectRow(0);
    // Save asks first; No keeps the file.
    std::vector<std::string> asked;
    m_dialog->model().group(0)->rows.items[0].setShortcut(0, WXK_F7);
    {
        BoxDriver boxes({answer(wxID_NO, asked)});
        schemes->onSave();
    }
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("Overwrite selected scheme?"), std::string::npos) << asked[0];
    // The model already holds F7, so F6 in the file shows that the answer No stopped the write.
    EXPECT_NE(fileText("Laptop.vas").find("accel=\"F6\""), std::string::npos);
    // A case-only rename asks nothing.
    {
        Entry entry({type("laptop")});
        schemes->onRename();
    }
    // One name in the set means that the file was moved and no second one was left beside it.
    EXPECT_EQ(schemeFiles(), (std::set<std::string>{"laptop.vas"}));
    EXPECT_EQ(schemes->schemes().items[0].name, String("laptop"));
    // Names that would leave the folder are refused, for New and Rename.
    std::vector<std::string> said;
    for (const char* bad : {"../x", "a/b", ".."}) {
        SCOPED_TRACE(bad);
        BoxDriver boxes({answer(wxID_OK, said)});
        // Both drivers are needed for each name: this one types it and presses OK, the other
        // answers the refusal that follows.
        Entry entry({type(bad)});
        schemes->onNew();
    }
    {
        BoxDriver boxes({answer(wxID_OK, said)});
        Entry entry({type("../x")});
        schemes->onRename();
    }
    // Three refusals come from New and one from Rename.
    EXPECT_EQ(said.size(), 4u);
    for (const std::string& text : said) EXPECT_NE(text.find("Failed to save the scheme: "), std::string::npos) << text;
    EXPECT_EQ(schemeFiles(), (std::set<std::string>{"laptop.vas"}));
    // "../x" would have become x.vas one folder up, and "a/b" would have needed a folder "a".
    // Neither may exist.
    EXPECT_FALSE(std::filesystem::exists(schemesFolder().parent_path() / "x.vas"));
    EXPECT_FALSE(std::filesystem::exists(schemesFolder() / "a"));

    // An import whose "name" leads outside is refused with the reason; one
    // that names an installed scheme asks first.
    said.clear();
    // The name inside the file counts, not the file's own: again.vas carries "laptop" and so meets
    // the installed laptop.vas.
    m_files.put("evil.vas", R"(<actions name="../x"><group name="File"/></actions>)");
    // Cut off in the middle of a tag, so reading it as XML fails and the reason is added to the
    // message.
    m_files.put("broken.vas", "<actions name=\"y\"><group");
    m_files.put("again.vas", R"(<actions name="laptop"><group name="File"/></actions>)");
    {
        BoxDriver boxes({answer(wxID_OK, said)});
        schemes->importFile(vorn::fromNativePath(m_files.file("evil.vas")));
    }
    {
        BoxDriver boxes({answer(wxID_OK, said)});
        schemes->importFile(vorn::fromNativePath(m_files.file("broken.vas")));
    }
    {
        BoxDriver boxes({answer(wxID_NO, said)});
        schemes->importFile(vorn::fromNativePath(m_files.file("again.vas")));
    }
    ASSERT_EQ(said.size(), 3u);
    EXPECT_NE(said[0].find("Failed to import scheme: "), std::string::npos) << said[0];
    EXPECT_NE(said[1].find("Failed to import scheme: "), std::string::npos) << said[1];
    EXPECT_NE(said[1].find("Corrupted XML Archive"), std::string::npos) << said[1];
    EXPECT_NE(said[2].find("A scheme with the same name is already installed.  Overwite?"), std::string::npos);
    EXPECT_EQ(schemeFiles(), (std::set<std::string>{"laptop.vas"}));

    // Delete asks, then removes file and row.
    schemes->selectRow(0);
    {
        BoxDriver boxes({answer(wxID_YES, said)});
        schemes->onDelete();
    }
    EXPECT_TRUE(schemeFiles().empty());
    EXPECT_EQ(schemes->schemes().count(), 0);
    // With the last row gone nothing is selected, so there is nothing to delete.
    EXPECT_FALSE(schemes->deleteButton()->IsEnabled());
    // Goes before its parent, the main dialog, which TearDown destroys.
    schemes->Destroy();
}


// The files and the applied name are put in place before open(), because the dialog reads both
// while it opens.
TEST_F(ShortcutDialogs, TheSchemeBoxListsTheBuiltInsAndTheFilesAndReadsTheCurrentScheme) {
    // The data folder is new, and an ofstream does not create missing folders.
    std::filesystem::create_directories(schemesFolder());
    std::ofstream(schemesFolder() / "Laptop.vas")
        << R"(<actions name="Laptop"><group name="File"><action name="file_save_" accel="F3"/></group></actions>)";
    std::ofstream(schemesFolder() / "Gone.vas") << R"(<actions name="Gone"/>)";
    m_commands->applied = String("Laptop");
    open();
    gw::ComboBox* box = m_dialog->schemeBox();
    std::set<std::string> entries;
    // Gathered into a set because the order of the files is not part of the test; only the first
    // two entries are checked by position.
    for (int i = 0; i < box->GetCount(); ++i) entries.insert(box->itemText(i).ToStdString());
    EXPECT_EQ(box->itemText(0), String("Custom"));
    EXPECT_EQ(box->itemText(1), String("Default"));
    EXPECT_EQ(entries, (std::set<std::string>{"Custom", "Default", "Laptop", "Gone"}));
    EXPECT_EQ(box->getValueString(), String("Laptop"));
    EXPECT_EQ(rowKeys(0, "file_save_"), "F3") << "opening re-reads the current scheme";
    // Default resets every row and forgets the name.
    box->selectString(String("Default"));
    EXPECT_EQ(rowKeys(0, "file_save_"), "Ctrl+S");
    EXPECT_TRUE(m_dialog->model().schemeName.empty());
    // A scheme whose file went behind the program's back changes no row but
    // still names the scheme.
    std::filesystem::remove(schemesFolder() / "Gone.vas");
    select(0, "file_save_");
    // F4 is neither the default Ctrl+S nor Laptop's F3, so finding it afterwards proves that the
    // row was not touched.
    m_dialog->assignShortcut(*m_dialog->selectedAction(), 0, WXK_F4);
    box->selectString(String("Gone"));
    EXPECT_EQ(rowKeys(0, "file_save_"), "F4");
    EXPECT_EQ(m_dialog->model().schemeName, String("Gone"));
    // Cancel leaves the commands as they were.
    m_dialog->onCancel();
    // F3 and F4 lived only in the dialog's model, so the action still has its first key.
    EXPECT_EQ((*m_commands)["file_save_"].accelerator().GetKeyCode(), 'S');
    EXPECT_FALSE(std::filesystem::exists(vorn::toFsPath(ActionGroupModel::actionsFilePath())));
}

}  // namespace
}  // namespace vorn
