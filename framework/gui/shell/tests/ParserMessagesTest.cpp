// The parser messages list: its columns, the dialog's title and line column,
// and activation, which opens the file at the message's place in the
// external editor (a recorder here) or in one script view per file.
#include "framework/gui/shell/ParserMessages.h"

#include "framework/core/FsPath.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/GenericModelEditor.h"
#include "framework/gui/grids/GridAxis.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/stc/stc.h>

#include <chrono>
#include <string>
#include <tuple>
#include <vector>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::TempFolder;

// Puts file, line and column into the location and the rest into the message. Line and column
// count from 1, as the caret checks further down rely on.
ParserMessage parserMessage(int32_t code, const std::string& file, uint32_t line, uint32_t column, const std::string& text) {
    parsers::SourceLocation location;
    location.name = file;
    location.line = line;
    location.column = column;
    return ParserMessage(code, location, text);
}

TEST(ParserMessages, ColumnsShowCodeNameTextIconFileAndLine) {
    ParserMessageModel model;
    EXPECT_EQ(model.columnHeaderText(0, vorn::rootIndex()), "Description");
    EXPECT_EQ(model.columnHeaderText(1, vorn::rootIndex()), "File");
    EXPECT_EQ(model.columnHeaderText(2, vorn::rootIndex()), "Line");

    struct Case {
        int32_t code;
        const char* icon;
    };
    // The codes lie on both sides of the border between 3999 and 4000: up to 3999 they get the
    // error icon, from 4000 on the warning icon.
    const Case cases[] = {{3000, "error.png"}, {1000, "error.png"}, {3999, "error.png"},
                          {4000, "warning.png"}, {4001, "warning.png"}, {4005, "warning.png"}};
    // The file name holds a u umlaut as two UTF-8 bytes. The wide literal compared below contains
    // it as one character, so a model that took the bytes one by one would fail.
    for (const Case& c : cases) model.append(parserMessage(c.code, "d\xC3\xBC/a.vyn", 12, 3, "cannot read"));
    ASSERT_EQ(model.count(), static_cast<int>(std::size(cases)));
    // Row 0 has code 3000, and its description joins the name of the code, a colon and the message
    // text.
    EXPECT_EQ(model.text(model.index(0, 0, vorn::rootIndex()), DisplayRole), "Failed to open file: cannot read");
    for (int row = 0; row < model.count(); ++row) {
        const Case& c = cases[row];
        // Adds the code to each failure message, since the checks are the same for all rows.
        SCOPED_TRACE(c.code);
        const ParserMessage& m = model.items[static_cast<std::size_t>(row)];
        EXPECT_EQ(model.text(model.index(row, 0, vorn::rootIndex()), DisplayRole),
                  String(parsers::errorCodeName(c.code)) + String(": cannot read"));
        EXPECT_STREQ(ParserMessageModelTraits::iconName(m), c.icon);
        EXPECT_EQ(model.data(model.index(row, 0, vorn::rootIndex()), IconRole).type(), Variant::Icon);
        EXPECT_EQ(model.text(model.index(row, 1, vorn::rootIndex()), DisplayRole), String(L"d\u00FC/a.vyn"));
        EXPECT_EQ(model.text(model.index(row, 2, vorn::rootIndex()), DisplayRole), "12");
    }
    // Only the first column has an icon; invalid rows have no text.
    EXPECT_EQ(model.data(model.index(0, 1, vorn::rootIndex()), IconRole).type(), Variant::Null);
    EXPECT_EQ(model.text(model.index(99, 0, vorn::rootIndex()), DisplayRole), "");
    // One renderer, kept.
    EXPECT_EQ(model.renderer(), model.renderer());
}

TEST(ParserMessages, AppendAnnouncesTheNewLastRow) {
    ParserMessageModel model;
    std::vector<std::tuple<int, int>> inserted;
    int changes = 0;
    model.rowsInserted->connect([&](const ModelIndex&, int first, int last) { inserted.emplace_back(first, last); });
    model.dataChanged->connect([&](const ModelSelection&, const Model*) { ++changes; });
    model.append(parserMessage(1000, "a", 1, 1, "x"));
    model.append(parserMessage(4001, "b", 2, 1, "y"));
    // Row numbers start at 0, and first equals last because each append adds a single row: (0, 0),
    // then (1, 1).
    EXPECT_EQ(inserted, (std::vector<std::tuple<int, int>>{{0, 0}, {1, 1}}));
    // Each append announces changed data as well as the inserted row.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(model.items[1].text, "y");
}

// The tests address the four messages by row number: 0 and 2 share a file, 1 names a file that
// does not exist, and 3 has a file of its own. Reordering them changes what the activateRow calls
// mean.
class ParserMessagesDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.put("a.vyn", "/begin PROJECT\n  /include \"x\"\n  ab cd ef\n/end PROJECT\n");
        folder.put("b.vyn", "one\ntwo\n");
        model = std::make_shared<ParserMessageModel>();
        model->append(parserMessage(3000, folder.file("a.vyn"), 3, 4, "first"));
        model->append(parserMessage(4005, folder.file("gone.vyn"), 1, 1, "deleted"));
        model->append(parserMessage(2001, folder.file("a.vyn"), 2, 3, "second"));
        model->append(parserMessage(4001, folder.file("b.vyn"), 2, 1, "third"));
        // Records each request and answers with editorInstalled. True means the editor took the
        // file, false sends the dialog to its own script view.
        ParserMessagesDialog::setExternalOpener([this](const String& file, int line, int column) {
            opened.emplace_back(std::string(file.utf8_str()), line, column);
            return editorInstalled;
        });
        dialog = new ParserMessagesDialog(nullptr, wxString(), model);
    }
    void TearDown() override {
        // The opener is set for the whole class and captures this fixture, so it has to be cleared
        // before the fixture is gone.
        ParserMessagesDialog::setExternalOpener({});
        dialog->Destroy();
        for (const char* name : {"a.vyn", "b.vyn"})
            if (ParserScriptDialog* script = ParserScriptDialog::find(fromNativePath(folder.file(name)))) script->Destroy();
        // Lets the deferred deletions finish while the members the windows may still use are
        // alive.
        runLoopFor(20ms);
    }

    TempFolder folder{"parser-messages"};
    // Shared with the dialog, and in some tests with a second one, so neither of them is the sole
    // owner.
    std::shared_ptr<ParserMessageModel> model;
    ParserMessagesDialog* dialog = nullptr;
    bool editorInstalled = true;
    std::vector<std::tuple<std::string, int, int>> opened;
};

TEST_F(ParserMessagesDialogTest, TitleGridAndLineColumn) {
    EXPECT_EQ(dialog->GetTitle(), "Errors/Warnings");
    EXPECT_TRUE(dialog->HasFlag(wxRESIZE_BORDER));
    AbstractModelGrid* grid = dialog->ui().editor().grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->model(), model.get());
    // Column 2 is the line number. Its width is 80 units scaled for the display, so the expected
    // value goes through the same scaling.
    EXPECT_EQ(static_cast<int>(grid->columnAxis()->size(2)), scaleInt(grid, 80));
    EXPECT_EQ(grid->defaultRenderer(), model->renderer());

    // The fixture passes an empty title and gets the default one; a title that is not empty is
    // used as given.
    auto* titled = new ParserMessagesDialog(nullptr, "Extension errors", model);
    EXPECT_EQ(titled->GetTitle(), "Extension errors");
    titled->Destroy();
}

TEST_F(ParserMessagesDialogTest, ActivationOpensTheExternalEditor) {
    // Through the grid's activation, as a double click or Enter gives it.
    dialog->ui().editor().grid()->activated(model->index(0, 0, vorn::rootIndex()));
    dialog->activateRow(3);
    // The deleted file and rows outside the model do nothing.
    dialog->activateRow(1);
    dialog->activateRow(-1);
    dialog->activateRow(4);
    // One entry comes from the grid's signal and one from the direct call, with line and column
    // handed over unchanged, still counted from 1.
    const std::vector<std::tuple<std::string, int, int>> expected = {{folder.file("a.vyn"), 3, 4},
                                                                     {folder.file("b.vyn"), 2, 1}};
    EXPECT_EQ(opened, expected);
    // An editor that accepted the file leaves no script view behind.
    EXPECT_EQ(ParserScriptDialog::find(fromNativePath(folder.file("a.vyn"))), nullptr);
}

TEST_F(ParserMessagesDialogTest, WithoutEditorOneScriptViewPerFile) {
    editorInstalled = false;
    // Views are looked up by path, so the test converts the native path in the same way for each
    // lookup.
    const String a = fromNativePath(folder.file("a.vyn"));
    dialog->activateRow(0);
    ParserScriptDialog* script = ParserScriptDialog::find(a);
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(script->IsShown());
    EXPECT_TRUE(script->destroyOnClose());
    EXPECT_EQ(script->GetTitle(), wxString(a));
    wxStyledTextCtrl* text = script->textControl();
    EXPECT_EQ(text->GetName(), "stcwindow");
    EXPECT_EQ(text->GetLexer(), wxSTC_LEX_CPP);
    EXPECT_TRUE(text->GetReadOnly());
    EXPECT_EQ(text->GetProperty("fold"), "1");
    // The control counts lines from 0, so index 2 is the third line of the file.
    EXPECT_EQ(text->GetLine(2), "  ab cd ef\n");
    // Line 3, column 4 counted from 1.
    EXPECT_EQ(text->GetCurrentLine(), 2);
    // Column 4 of the message becomes 3 here, which puts the caret just before the b.
    EXPECT_EQ(text->GetColumn(text->GetCurrentPos()), 3);

    // The second message of the same file moves the caret in the same view.
    dialog->activateRow(2);
    EXPECT_EQ(ParserScriptDialog::find(a), script);
    EXPECT_EQ(text->GetCurrentLine(), 1);
    EXPECT_EQ(text->GetColumn(text->GetCurrentPos()), 2);
    // The external opener is asked first on each activation, even after it has declined once, so
    // both attempts are recorded.
    EXPECT_EQ(opened.size(), 2u);

    // Another file gets its own view.
    dialog->activateRow(3);
    ParserScriptDialog* other = ParserScriptDialog::find(fromNativePath(folder.file("b.vyn")));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, script);

    // Once closed, the next activation makes a new view.
    script->Close();
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] { return ParserScriptDialog::find(a) == nullptr; }, 30s));
    dialog->activateRow(0);
    // Checks just that a view exists: a new one could get the address of the old, so comparing it
    // with script would prove nothing.
    EXPECT_NE(ParserScriptDialog::find(a), nullptr);
}

TEST_F(ParserMessagesDialogTest, AnEditorThatFailsToStartFallsBackToTheView) {
    // Replaces the fixture's recorder with one that throws. The exception has to be caught inside
    // activateRow, which then treats it like an editor that declined.
    ParserMessagesDialog::setExternalOpener([](const String&, int, int) -> bool {
        throw std::runtime_error("CreateProcess");
    });
    dialog->activateRow(3);
    EXPECT_NE(ParserScriptDialog::find(fromNativePath(folder.file("b.vyn"))), nullptr);
}

// The settings accessor is a plain function without arguments and cannot capture the test's local
// object, so it reaches it through this global.
Settings* g_parserSettings = nullptr;
ISettings* parserSettings() { return g_parserSettings; }

TEST_F(ParserMessagesDialogTest, WindowsKeepTheirSettings) {
    Settings settings;
    g_parserSettings = &settings;
    setAppSettingsAccessor(&parserSettings);
    editorInstalled = false;
    auto* messages = new ParserMessagesDialog(nullptr, wxString(), model);
    messages->activateRow(3);
    ParserScriptDialog* script = ParserScriptDialog::find(fromNativePath(folder.file("b.vyn")));
    ASSERT_NE(script, nullptr);
    // They write their settings as they go.
    EXPECT_TRUE(vorn::testing_support::destroyAndWait(messages));
    EXPECT_TRUE(vorn::testing_support::destroyAndWait(script));
    // The fixture's own dialog is destroyed later, in TearDown, when the local settings no longer
    // exist. Without this reset it could write to a dead object.
    setAppSettingsAccessor(nullptr);
    g_parserSettings = nullptr;
    for (const char* key : {"ParserMessagesDialog/geometry", "ParserMessagesDialog/grid", "ParserScriptDialog/geometry"})
        EXPECT_NE(settings.value(String(key)).type(), Variant::Null) << key;
}

}  // namespace
}  // namespace vorn::gui::wx
