// The script error window under Xvfb: failing scripts on V8 add rows, the
// pictures follow the rows' owners, and the buttons and the check box act as
// a user clicking them sees.
#include "app/base/scripting/JScriptContext.h"
#include "app/gui/scripting/JSErrorDialog.h"

#include "framework/core/Settings.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/uiaction.h>

#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using vorn::String;
using vorn::testing_support::runLoopUntil;

// The converted buffer lives until the end of the statement, long enough for the string to copy
// it.
std::string utf8(const String& text) { return std::string(wxString(text).utf8_str().data()); }

// The window, the error queue, the opener and the settings are shared by the whole process, so
// each test sets them up afresh and clears them again. Otherwise rows of one test would be counted
// in the next.
class ErrorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        vorn::gui::wx::setAppSettings(&settings);
        // Errors left in the queue are thrown away before the window is installed, so that the row
        // counts of a test start from nothing.
        jscript::takePendingScriptErrors();
        installScriptErrorWindow();
        // Instead of opening a script, the opener records what it was asked for. It holds this
        // fixture's address, so TearDown has to take it away.
        JSErrorDialog::setErrorOpener([this](const void* owner, int line, int column) {
            opened.emplace_back(owner, line, column);
        });
        isolate = jscript::JSMainThreadIsolate::get();
        context = std::make_unique<jscript::JScriptContext>(isolate);
    }
    void TearDown() override {
        // The order matters. The context goes first, then the delivery is cut off before the queue
        // is emptied, so that no late error can bring the window back. Destroy only schedules the
        // deletion of a top-level window, hence the loop, and the settings stay in place until the
        // window is gone.
        context.reset();
        jscript::setScriptErrorDelivery(nullptr);
        jscript::takePendingScriptErrors();
        JSErrorDialog::setErrorOpener({});
        if (JSErrorDialog* window = JSErrorDialog::existing()) {
            window->Destroy();
            runLoopUntil([] { return JSErrorDialog::existing() == nullptr; });
        }
        vorn::gui::wx::setAppSettings(nullptr);
    }
    // Runs a script that is expected to fail, reporting with the owner.
    void runFailing(const char* source, const void* owner) {
        // V8 needs a handle scope and an entered context before a script can be compiled or run.
        // Both are left again in reverse order when the function returns.
        v8::HandleScope scope(isolate->isolate());
        jscript::ContextScope entered(*context);
        jscript::Script script(context.get(), String::FromUTF8(source), owner);
        v8::Local<v8::Value> result;
        // Only the failure of the script is checked here. Its row appears later, through the event
        // loop, so callers wait for rows() to change.
        ASSERT_FALSE(script.run(&result, owner)) << source;
    }
    // Gives -1 when there is no window, so a wait for a number of rows can begin before the window
    // exists and an empty list is not mistaken for a missing one.
    static int rows() {
        JSErrorDialog* window = JSErrorDialog::existing();
        return window ? window->model()->count() : -1;
    }
    static std::string rowText(int row) {
        return utf8(JSErrorDialog::existing()->grid()->cellText(row, 0));
    }
    static void click(wxWindow* target, wxPoint at) {
        wxUIActionSimulator mouse;
        const wxPoint screen = target->ClientToScreen(at);
        mouse.MouseMove(screen);
        // The pointer moves asynchronously under X, and a click sent too early would land at the
        // old place. The result is not checked: if the pointer does not arrive, the test's own
        // wait fails later.
        runLoopUntil([&] { return wxGetMousePosition() == screen; });
        mouse.MouseClick();
    }
    static void clickMiddle(wxWindow* target) {
        const wxSize size = target->GetClientSize();
        click(target, wxPoint(size.x / 2, size.y / 2));
    }
    static void clickRow(int row) {
        vorn::gui::wx::AbstractModelGrid* grid = JSErrorDialog::existing()->grid();
        const wxRect cell = grid->clientCellRect(row, 0);
        // The cell's rectangle counts from the viewport and not from the grid, so the viewport is
        // the window to convert from.
        click(static_cast<wxWindow*>(grid->viewport()), wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2));
    }
    // The colours of the picture left of the row's text.
    static std::vector<unsigned> iconPixels(int row) {
        vorn::gui::wx::AbstractModelGrid* grid = JSErrorDialog::existing()->grid();
        const wxRect cell = grid->clientCellRect(row, 0);
        const wxWindow* viewport = static_cast<wxWindow*>(grid->viewport());
        // The picture is taken to be a square as high as the row, at the left edge of the cell.
        const wxRect icon(viewport->ClientToScreen(cell.GetPosition()), wxSize(cell.height, cell.height));
        vorn::testing_support::ScreenPixels pixels(icon);
        std::vector<unsigned> out;
        // An empty result means that the screen could not be read. Callers have to tell this from
        // a picture, as two empty results would compare as equal.
        if (!pixels.ok()) return out;
        for (int y = 0; y < icon.height; ++y)
            for (int x = 0; x < icon.width; ++x) out.push_back(pixels.at(x, y).GetRGB());
        return out;
    }
    static void saveScreenshot(const char* name) {
        JSErrorDialog* window = JSErrorDialog::existing();
        vorn::testing_support::ScreenPixels pixels(window->GetScreenRect());
        ASSERT_TRUE(pixels.ok());
        wxFileName::Mkdir(CALVIX_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        // wxWidgets can write a PNG only after the image handlers are registered.
        wxInitAllImageHandlers();
        EXPECT_TRUE(pixels.image().SaveFile(wxString(CALVIX_SCREENSHOT_FOLDER) + "/" + name, wxBITMAP_TYPE_PNG));
    }

    vorn::Settings settings;
    jscript::JSIsolate* isolate = nullptr;
    std::unique_ptr<jscript::JScriptContext> context;
    std::vector<std::tuple<const void*, int, int>> opened;
    // Only the address is used, never the value.
    int page = 0;  // the owner of the scripts below
};

// The throw stands in the third line behind four blanks. The row shows the line counted from 1 and
// the column from 0, "(3:4)", while the opener gets both from 0, as 2 and 4.
TEST_F(ErrorWindow, AFailingScriptAddsARowThatOpensItsOwnersScript) {
    runFailing("var a = 1;\nvar b = 2;\n    throw 'x';", &page);
    ASSERT_TRUE(runLoopUntil([] { return rows() == 1; }));
    JSErrorDialog* window = JSErrorDialog::existing();
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(window->GetTitle(), wxString("Script Error"));
    EXPECT_EQ(rowText(0), "(3:4) x\n\n");
    EXPECT_FALSE(window->gotoButton()->IsEnabled()) << "nothing selected yet";
    // A real click needs the window on the screen; IsShown alone does not promise that.
    ASSERT_TRUE(runLoopUntil([&] { return window->IsShownOnScreen(); }));

    clickRow(0);
    ASSERT_TRUE(runLoopUntil([&] { return window->gotoButton()->IsEnabled(); }));
    clickMiddle(window->gotoButton());
    ASSERT_TRUE(runLoopUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened.front(), std::make_tuple(static_cast<const void*>(&page), 2, 4)) << "0-based line";
    EXPECT_TRUE(window->IsShown()) << "the button keeps the window open";
}

TEST_F(ErrorWindow, ALongMessageIsReadWholeBySidewaysScrollingAndShortOnesFillTheList) {
    runFailing("throw 'short';", &page);
    ASSERT_TRUE(runLoopUntil([] { return rows() == 1; }));
    JSErrorDialog* window = JSErrorDialog::existing();
    ASSERT_TRUE(runLoopUntil([&] { return window->IsShownOnScreen(); }));
    vorn::gui::wx::AbstractModelGrid* grid = window->grid();
    // Both widths are read anew at each call, because the column changes while the test waits.
    const auto columnWidth = [&] { return int(grid->columnAxis()->size(0)); };
    const auto listWidth = [&] { return grid->viewport()->GetClientSize().x; };
    EXPECT_EQ(grid->stretchColumn(), 0);
    EXPECT_LE(columnWidth(), listWidth());

    const std::string words(400, 'w');
    runFailing(("throw 'begin " + words + " end';").c_str(), &page);
    ASSERT_TRUE(runLoopUntil([] { return rows() == 2; }));
    // The text is measured in the grid's own font. The column has to be wider than that, since the
    // picture stands beside the text.
    int text = 0;
    grid->GetTextExtent(grid->cellText(1, 0), &text, nullptr);
    ASSERT_TRUE(runLoopUntil([&] { return columnWidth() > text; })) << "the text's width " << text;
    EXPECT_GT(columnWidth(), listWidth()) << "wider than the list: it scrolls";

    // Once the long one is cleared away the column fills the list again.
    clickMiddle(window->clearButton());
    ASSERT_TRUE(runLoopUntil([] { return rows() == 0; }));
    EXPECT_EQ(grid->stretchColumn(), 0);
}

TEST_F(ErrorWindow, TheIconFollowsTheOwnerAndAGoneOwnerCannotBeOpened) {
    runFailing("throw 'owned'", &page);
    runFailing("throw 'nobody'", nullptr);
    ASSERT_TRUE(runLoopUntil([] { return rows() == 2; }));
    JSErrorDialog* window = JSErrorDialog::existing();
    ASSERT_TRUE(runLoopUntil([&] { return window->IsShownOnScreen(); }));
    std::vector<unsigned> owned, unowned;
    // Painting lags behind the rows, so each round forces the pending paint and reads both
    // pictures again until they differ. The warning picture in unowned is kept for the comparison
    // further down.
    ASSERT_TRUE(runLoopUntil([&] {
        window->Update();
        owned = iconPixels(0);
        unowned = iconPixels(1);
        return !owned.empty() && owned != unowned;
    })) << "the error and the warning pictures differ";
    saveScreenshot("script-error-window.png");

    clickRow(1);
    runLoopUntil([&] { return window->grid()->currentRow() == 1; });
    EXPECT_EQ(window->grid()->currentRow(), 1);
    EXPECT_FALSE(window->gotoButton()->IsEnabled()) << "no owner";
    // Calls the method directly, past the disabled button: it must refuse a row without an owner
    // by itself.
    window->gotoError(1);
    EXPECT_TRUE(opened.empty());

    clickRow(0);
    ASSERT_TRUE(runLoopUntil([&] { return window->gotoButton()->IsEnabled(); }));
    // The row stays in the list and only loses its owner. The button follows within the call, with
    // no event in between.
    window->forgetOwner(&page);
    EXPECT_FALSE(window->gotoButton()->IsEnabled()) << "owner destroyed";
    // The highlight of a selected row would change the pixels, and unowned was taken from a row
    // that was not selected.
    window->grid()->clearSelection();
    EXPECT_TRUE(runLoopUntil([&] {
        window->Update();
        return iconPixels(0) == unowned;
    })) << "the row shows the warning picture";
    window->gotoError(0);
    EXPECT_TRUE(opened.empty());
}

TEST_F(ErrorWindow, BlockedErrorsAreDroppedAndClearEmptiesTheList) {
    runFailing("throw 'first'", &page);
    ASSERT_TRUE(runLoopUntil([] { return rows() == 1; }));
    JSErrorDialog* window = JSErrorDialog::existing();
    ASSERT_TRUE(runLoopUntil([&] { return window->IsShownOnScreen(); }));
    EXPECT_FALSE(window->blockNewErrorsBox()->GetValue());
    EXPECT_EQ(window->blockNewErrorsBox()->GetToolTipText(),
              wxString("If checked, this prevents additional errors being logged\nin this dialog box whilst it is "
                       "still open."));
    clickMiddle(window->blockNewErrorsBox());
    ASSERT_TRUE(runLoopUntil([&] { return window->blockNewErrorsBox()->GetValue(); }));

    // Hidden first, so that the blocked error can be seen to bring the window back although it
    // adds no row.
    window->Hide();
    runFailing("throw 'dropped'", &page);
    ASSERT_TRUE(runLoopUntil([&] { return window->IsShown(); })) << "shown even when blocked";
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(jscript::queuedScriptErrorCount(), 0) << "dropped, not kept";

    clickMiddle(window->blockNewErrorsBox());
    ASSERT_TRUE(runLoopUntil([&] { return !window->blockNewErrorsBox()->GetValue(); }));
    EXPECT_EQ(rows(), 1) << "unblocking brings nothing back";
    runFailing("throw 'second'", &page);
    ASSERT_TRUE(runLoopUntil([] { return rows() == 2; }));
    // The first 13 characters are the position, the message and its line break; what follows is
    // left out of the comparison.
    EXPECT_EQ(rowText(1).substr(0, 13), "(1:0) second\n");

    // A row is selected before clearing, to show that the button is disabled again once its row is
    // gone.
    clickRow(1);
    ASSERT_TRUE(runLoopUntil([&] { return window->gotoButton()->IsEnabled(); }));
    clickMiddle(window->clearButton());
    ASSERT_TRUE(runLoopUntil([] { return rows() == 0; }));
    EXPECT_FALSE(window->gotoButton()->IsEnabled());
    EXPECT_TRUE(window->IsShown());
}

TEST_F(ErrorWindow, OkHidesTheWindowAndTheNextErrorAddsBelowTheOldRows) {
    runFailing("throw 'old'", nullptr);
    ASSERT_TRUE(runLoopUntil([] { return rows() == 1; }));
    JSErrorDialog* window = JSErrorDialog::existing();
    ASSERT_TRUE(runLoopUntil([&] { return window->IsShownOnScreen(); }));
    // The OK button is found by its standard id, as the dialog is not asked for it by name.
    clickMiddle(window->FindWindow(wxID_OK));
    ASSERT_TRUE(runLoopUntil([&] { return !window->IsShown(); }));
    EXPECT_EQ(JSErrorDialog::existing(), window) << "hidden, not destroyed";
    runFailing("throw 'new'", nullptr);
    ASSERT_TRUE(runLoopUntil([] { return rows() == 2; }));
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(rowText(0).substr(0, 9), "(1:0) old");
    EXPECT_EQ(rowText(1).substr(0, 9), "(1:0) new");
}

// Each error carries its thread in the line, 1 to 4, and its place in that thread's sequence in
// the column, 0 to 24. That is enough to detect a lost, doubled or reordered post among the 100
// rows.
TEST_F(ErrorWindow, ErrorsOfFourThreadsAppearOnceEachInTheirThreadsOrder) {
    constexpr int kThreads = 4;
    constexpr int kEach = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                jscript::JSError error;
                error.line = t + 1;
                error.column = i;
                error.message = String(L"worker");
                jscript::postScriptError(error);
            }
        });
    // The main thread handles no events while it waits here, so posting must not wait for the
    // window, or neither side would go on.
    for (std::thread& thread : threads) thread.join();
    ASSERT_TRUE(runLoopUntil([] { return rows() == kThreads * kEach; })) << rows();
    EXPECT_EQ(jscript::queuedScriptErrorCount(), 0);
    // Holds the next column expected from each thread. The threads may mix in any way, but each
    // must count up without a gap; the two assertions on the line keep the index within the
    // vector.
    std::vector<int> next(kThreads, 0);
    for (const jscript::JSError& error : JSErrorDialog::existing()->model()->items) {
        ASSERT_GE(error.line, 1);
        ASSERT_LE(error.line, kThreads);
        EXPECT_EQ(error.column, next[size_t(error.line - 1)]++) << "a thread's posts keep their order";
        EXPECT_EQ(error.owner, nullptr);
    }
}

}  // namespace
