// A map grid and a number edit on one work page, the edit's value script
// reading a cell of the map: a value typed into that cell of the grid with
// real clicks and keys (over the selected cell, through the grid's value
// popup, and into the cell's own editor) shows in the grid that took it, in
// a second grid of the same map and in the number edit, each time it is
// typed; and number edits on such a page, clicked and typed into however
// the keyboard came to them.
#include "app/gui/controls/NumberEditView.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/base/session/Session.h"
#include "app/base/tables/EcuObjectWatch.h"
#include "app/gui/docking/DockCaption.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/scripting/EcuScriptClass.h"
#include "app/gui/tables/GridViews.h"
#include "app/gui/tables/MetaGrid2.h"
#include "app/gui/tables/SetValuePopupWindow.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/testsupport/scripting/ScriptEngineForTests.h"
#include "app/testsupport/tables/ItemGridWorld.h"
#include "ecu/definition/Var.h"
#include "framework/core/Command.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/PointerFocus.h"
#include "framework/testsupport/ProgramToolkitSettings.h"
#include "framework/testsupport/ScreenPoints.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <string>
#include <vector>

namespace vorn {
namespace {

using BlockKind = MetaGrid2::BlockKind;
using testing_support::runLoopUntil;

std::string utf8(const String& text) { return text.utf8_string(); }

// Under the toolkit settings the program runs with.
struct CellEditWorld : tables_test::ItemGridWorld {
    testing_support::ProgramToolkitSettings programSettings;
    CommandHistory history;
    Session appSession{&ecu, nullptr, Session::kPrivate};
    testing_support::TestFrame frame{"script read cell", wxSize(1000, 700)};
    scripting_test::TestScriptEngine engine;
    WorkPage* page = nullptr;

    CellEditWorld() {
        jscript::takeQueuedScriptErrors();
        jscript::registerEcuScriptClass();
        // The program's own posting: the value script re-reads on a later
        // turn of the event loop, as it does for the user.
        setDeferredPoster({});
        ecu.setUndoHandler(&history);
        page = new WorkPage(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
    }
    ~CellEditWorld() {
        frame.frame->DestroyChildren();
        ecu.setUndoHandler(nullptr);
        jscript::takeQueuedScriptErrors();
    }

    void place(wxWindow* view, const String& title, const wxRect& rect) {
        RefCountedGuardedPtr<DockedWindow> docked(new DockedWindow(view, title, gui::wx::Icon(), 0));
        page->addWindowAt(docked.get(), rect);
        frame.frame->Layout();
    }
    MapGridPanel* addGrid(const wxRect& rect) {
        auto* view = new MapGridPanel(page);
        view->setSession(&appSession);
        view->setMetaObjectModel(appSession.metaObjectModel(fuel));
        place(view, view->buildTitle(), rect);
        return view;
    }
    NumberEditView* addNumberEdit(const wxRect& rect, const String& script) {
        auto* view = dynamic_cast<NumberEditView*>(ViewRegistry::instance().create(String("NumberEditView"), page));
        if (!view) return nullptr;
        view->setObjectSession(&appSession);
        view->setScript(script);
        place(view, String(L"Number Edit"), rect);
        return view;
    }
    double fuelReal(int column, int row) const {
        vorncom::Var v;
        fuel->getReal(v, vorncom::SiteIndex{uint32_t(column), uint32_t(row)}, nullptr, &ecu);
        return v.toDouble();
    }
};

// The text the grid draws in a cell of its cells block.
std::string shownText(MetaGrid2* grid, int row, int column) {
    return utf8(grid->proxy(BlockKind::Cells)->text(ModelIndex(row, column), DisplayRole));
}

SetValuePopupWindow* openPopup() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* popup = dynamic_cast<SetValuePopupWindow*>(w); popup && popup->IsShown()) return popup;
    return nullptr;
}

wxPoint cellCentre(MetaGrid2* grid, int row, int column) {
    grid->layoutNow();
    const wxRect r = grid->cellRect(BlockKind::Cells, row, column);
    return testing_support::screenPoint(grid, wxPoint(r.x + r.width / 2, r.y + r.height / 2));
}

void pointAt(const wxPoint& p) { EXPECT_TRUE(testing_support::pointerTo(p)) << "the pointer reached " << p.x << "," << p.y; }

// The Fuel site (4, 6) holds 20.0; the map grid shows the object's columns
// as its rows, so that site is the grid's cell (4, 6) too.
constexpr int kColumn = 4;
constexpr int kRow = 6;

// How the value gets into the cell.
enum class Entry {
    // Typed over the selected cell: the first key opens the grid's value
    // popup, Enter writes.
    Popup,
    // A double click opens the cell's own editor; the typed text replaces
    // the value shown, Enter writes.
    InCell,
};

void typeInto(MetaGrid2* grid, Entry entry, const char* text) {
    wxUIActionSimulator keys;
    if (entry == Entry::Popup) {
        ASSERT_TRUE(testing_support::focusAndWait(grid));
        keys.Char(text[0]);
        ASSERT_TRUE(runLoopUntil([] { return openPopup() != nullptr; })) << "typing opens the value popup";
        SetValuePopupWindow* popup = openPopup();
        ASSERT_TRUE(testing_support::focusAndWait(popup->edit()));
        popup->edit()->SetInsertionPointEnd();
        if (text[1]) keys.Text(text + 1);
        ASSERT_TRUE(runLoopUntil([&] { return utf8(popup->edit()->text()) == text; })) << utf8(popup->edit()->text());
        keys.Char(WXK_RETURN);
        ASSERT_TRUE(runLoopUntil([] { return openPopup() == nullptr; }));
        return;
    }
    // A press on another cell first: a double click that followed the last
    // one too soon would count as a third click.
    pointAt(cellCentre(grid, kColumn + 1, kRow));
    keys.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return !grid->HasCapture() && !wxGetMouseState().LeftIsDown(); }));
    pointAt(cellCentre(grid, kColumn, kRow));
    keys.MouseDblClick();
    ASSERT_TRUE(runLoopUntil([&] { return grid->editor() && vorn::testing_support::focusReached(grid->editor()); }))
        << "a double click opens the cell's editor";
    auto* edit = dynamic_cast<gui::wx::TextEdit*>(grid->editor());
    ASSERT_NE(edit, nullptr);
    keys.Text(text);
    ASSERT_TRUE(runLoopUntil([&] { return utf8(edit->text()) == text; })) << utf8(edit->text());
    keys.Char(WXK_RETURN);
    ASSERT_TRUE(runLoopUntil([&] { return grid->editor() == nullptr; }));
}

TEST(ScriptReadCellEdit, ACellTypedIntoTheGridThatAValueScriptReadsShowsTheNewValueInEveryView) {
    for (const Entry entry : {Entry::Popup, Entry::InCell}) {
        SCOPED_TRACE(entry == Entry::Popup ? "value popup" : "cell editor");
        CellEditWorld w;
        ASSERT_DOUBLE_EQ(w.fuelReal(kColumn, kRow), 20.0);
        MapGridPanel* edited = w.addGrid(wxRect(0, 0, 640, 420));
        MapGridPanel* other = w.addGrid(wxRect(0, 430, 640, 260));
        const std::wstring script = L"function onGetValue() { return ecu.map('Fuel').getReal([" +
                                    std::to_wstring(kColumn) + L", " + std::to_wstring(kRow) + L"]); }\n";
        NumberEditView* number = w.addNumberEdit(wxRect(660, 10, 200, 60), String(script.c_str()));
        ASSERT_NE(number, nullptr);
        MetaGrid2* grid = edited->grid();
        ASSERT_TRUE(runLoopUntil([&] { return grid->IsShownOnScreen() && number->IsShownOnScreen(); }));
        ASSERT_TRUE(runLoopUntil([&] { return number->value() == 20.0; })) << number->value();
        ASSERT_TRUE(runLoopUntil([&] { return !grid->repaintNeeded() && grid->paintCount() > 0; }));
        ASSERT_EQ(shownText(grid, kColumn, kRow), "20.0");
        ASSERT_EQ(shownText(other->grid(), kColumn, kRow), "20.0");

        testing_support::PointerFocus focus(grid);
        if (entry == Entry::Popup) {
            pointAt(cellCentre(grid, kColumn, kRow));
            wxUIActionSimulator().MouseClick();
            ASSERT_TRUE(runLoopUntil([&] { return edited->selection().count() == 1 && !grid->HasCapture(); }));
        }
        // Twice: the first edit marks the cell as changed, the second
        // changes only its value.
        for (const char* typed : {"30", "40"}) {
            SCOPED_TRACE(typed);
            typeInto(grid, entry, typed);
            const double value = std::stod(typed);
            ASSERT_TRUE(runLoopUntil([&] { return w.fuelReal(kColumn, kRow) == value; })) << w.fuelReal(kColumn, kRow);
            EXPECT_TRUE(runLoopUntil([&] { return number->value() == value; })) << number->value();
            const std::string expected = std::string(typed) + ".0";
            EXPECT_TRUE(runLoopUntil([&] { return shownText(other->grid(), kColumn, kRow) == expected; }))
                << "the other grid shows " << shownText(other->grid(), kColumn, kRow);
            EXPECT_TRUE(
                runLoopUntil([&] { return shownText(grid, kColumn, kRow) == expected && !grid->repaintNeeded(); }))
                << "the edited grid shows " << shownText(grid, kColumn, kRow);
        }
        EXPECT_EQ(jscript::queuedScriptErrorCount(), 0);
    }
}

// A number edit whose value script's write is refused (a site that is no
// index of the map, a text that is no number): a value typed with real keys and
// confirmed gives way to the value the data holds, nothing is written, and
// the script's error says that the write was refused.
TEST(ScriptReadCellEdit, ANumberEditWhoseWriteIsRefusedShowsWhatTheDataHoldsAndSaysSo) {
    const struct {
        const wchar_t* script;
        const char* refused;
        bool map;
    } cases[] = {
        {L"function onGetValue() { return ecu.map('Fuel').getReal([0, 0]); }\n"
         L"function onSetValue(v) { ecu.map('Fuel').setReal(v, [-1, 0]); }\n",
         "setReal of \"Fuel\" refused the write", true},
        {L"function onGetValue() { return ecu.option('Idle Control').value; }\n"
         L"function onSetValue(v) { ecu.option('Idle Control').text = v + 'x'; }\n",
         "text of \"Idle Control\" refused the write", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        CellEditWorld w;
        jscript::takePendingScriptErrors();
        const std::vector<uint8_t> before = w.calibration->data(0);
        NumberEditView* number = w.addNumberEdit(wxRect(10, 10, 200, 60), String(c.script));
        ASSERT_NE(number, nullptr);
        gui::wx::DoubleEdit* editor = number->editor();
        const double held = c.map ? w.fuelReal(0, 0) : 0.0;
        ASSERT_NE(held, 8.8);
        ASSERT_TRUE(runLoopUntil([&] { return editor->IsShownOnScreen() && number->value() == held; }))
            << number->value();
        ASSERT_TRUE(testing_support::focusAndWait(editor));
        editor->SelectAll();
        wxUIActionSimulator keys;
        keys.Text("8.8");
        ASSERT_TRUE(runLoopUntil([&] { return utf8(editor->text()) == "8.8"; })) << utf8(editor->text());
        keys.Char(WXK_RETURN);
        std::vector<jscript::JSError> errors;
        ASSERT_TRUE(runLoopUntil([&] {
            for (jscript::JSError& e : jscript::takePendingScriptErrors()) errors.push_back(e);
            return utf8(editor->text()) != "8.8";
        })) << "the view goes on showing the typed value";
        EXPECT_DOUBLE_EQ(number->value(), held) << "the view shows what the data holds";
        EXPECT_EQ(w.calibration->data(0), before) << "nothing was written";
        ASSERT_TRUE(runLoopUntil([&] {
            for (jscript::JSError& e : jscript::takePendingScriptErrors()) errors.push_back(e);
            for (const jscript::JSError& e : errors)
                if (utf8(e.message).find(c.refused) != std::string::npos) return true;
            return false;
        })) << "the refusal is said";
        for (const jscript::JSError& e : errors)
            if (utf8(e.message).find(c.refused) != std::string::npos) {
                EXPECT_NE(utf8(e.message).find("the value 8.8 was not taken"), std::string::npos) << utf8(e.message);
                EXPECT_EQ(e.owner, static_cast<const IScriptable*>(number));
            }
    }
}

// Two number edits and a map grid on a work page, as "Add Number Edit..."
// builds the edits, clicked and typed into with the real pointer and keys:
// whatever had the keyboard before the click on an edit's value (the other
// edit, a grid cell just filled in, the page's empty part, the edit's own
// title bar, Tab), the digits typed replace the value, each time.
TEST(NumberEditOnPage, TheDigitsTypedAfterAClickOnTheValueReplaceItHoweverTheKeyboardCame) {
    enum Way { FromOtherEdit, FromGridCell, FromPage, FromOwnTitleBar, ByTab };
    const struct {
        Way way;
        const char* what;
    } ways[] = {{FromOtherEdit, "from the other edit"},
                {FromGridCell, "from a grid cell filled in"},
                {FromPage, "from the page's empty part"},
                {FromOwnTitleBar, "from the edit's own title bar"},
                {ByTab, "by Tab from the other edit"}};
    CellEditWorld w;
    MapGridPanel* map = w.addGrid(wxRect(0, 0, 520, 360));
    std::vector<NumberEditView*> views;
    std::vector<DockedViewPtr> docked;
    for (int i = 0; i < 2; ++i) {
        AppView* made = nullptr;
        DockedViewPtr window = createViewOfKind("createNumberEditView", &w.appSession, w.page, &made);
        auto* view = dynamic_cast<NumberEditView*>(made);
        ASSERT_TRUE(window && view) << "the page's creator makes number edits";
        view->setObjectSession(&w.appSession);
        view->setScript(String(L"var held = 42.5;\n"
                               L"function onGetValue() { return held; }\n"
                               L"function onSetValue(v) { held = v; }\n"));
        w.page->addWindowAt(window.get(), wxRect(560, 20 + 110 * i, 200, 70));
        views.push_back(view);
        docked.push_back(window);
    }
    w.frame.frame->Layout();
    MetaGrid2* grid = map->grid();
    NumberEditView* view = views[0];
    gui::wx::DoubleEdit* edit = view->editor();
    gui::wx::DoubleEdit* other = views[1]->editor();
    ASSERT_TRUE(runLoopUntil([&] { return grid->IsShownOnScreen() && edit->IsShownOnScreen() && other->IsShownOnScreen(); }));
    ASSERT_TRUE(runLoopUntil([&] { return view->value() == 42.5 && views[1]->value() == 42.5; })) << view->value();
    DockCaption* caption = docked[0]->caption();
    ASSERT_NE(caption, nullptr) << "a docked view has a title bar";

    // The page's empty part: below the edits, right of the grid.
    const auto emptyPart = [&] {
        const wxRect page = testing_support::screenRect(w.page);
        return wxPoint(page.GetRight() - 40, page.GetBottom() - 40);
    };
    const wxPoint empty = emptyPart();
    ASSERT_TRUE(runLoopUntil([&] { return wxFindWindowAtPoint(empty) == w.page->dockArea().window(); }))
        << (wxFindWindowAtPoint(empty) ? wxFindWindowAtPoint(empty)->GetName() : wxString("nothing"));

    testing_support::PointerFocus focus(w.frame.frame);
    wxUIActionSimulator sim;
    const auto clickAt = [&](const wxPoint& at) {
        pointAt(at);
        sim.MouseClick();
        runLoopUntil([] { return !wxGetMouseState().LeftIsDown(); });
    };
    const auto clickText = [&](gui::wx::DoubleEdit* target, int fromRight) {
        const wxRect rect = testing_support::screenRect(target);
        clickAt(wxPoint(rect.GetRight() - fromRight, rect.y + rect.height / 2));
    };
    int round = 0;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        // Twice: the value shown anew after a Return is replaced as the
        // first was.
        for (const char* typed : {"60", "75"}) {
            SCOPED_TRACE(typed);
            ++round;
            view->setValue(42.5);
            ASSERT_EQ(utf8(edit->text()), "42.5");
            switch (way.way) {
            case FromOtherEdit:
                clickText(other, 10);
                ASSERT_TRUE(runLoopUntil([&] { return testing_support::focusReached(other); }));
                break;
            case FromGridCell:
                pointAt(cellCentre(grid, kColumn, kRow));
                sim.MouseClick();
                ASSERT_TRUE(runLoopUntil([&] { return testing_support::focusReached(grid) && !grid->HasCapture(); }));
                typeInto(grid, Entry::Popup, round % 2 ? "30" : "40");
                ASSERT_TRUE(runLoopUntil([&] { return testing_support::focusReached(grid); }));
                break;
            case FromPage: {
                clickText(other, 10);
                ASSERT_TRUE(runLoopUntil([&] { return testing_support::focusReached(other); }));
                clickAt(emptyPart());
                ASSERT_TRUE(runLoopUntil([&] { return !testing_support::focusReached(other); }))
                    << "the page's empty part takes the keyboard";
                break;
            }
            case FromOwnTitleBar: {
                clickText(other, 10);
                ASSERT_TRUE(runLoopUntil([&] { return testing_support::focusReached(other); }));
                const wxRect title = testing_support::screenRect(caption);
                clickAt(wxPoint(title.x + caption->titleStart() + 6, title.y + title.height / 2));
                ASSERT_TRUE(runLoopUntil([&] { return testing_support::focusReached(edit); }))
                    << "the title bar hands the edit the keyboard";
                break;
            }
            case ByTab:
                clickText(other, 10);
                ASSERT_TRUE(runLoopUntil([&] { return testing_support::focusReached(other); }));
                // Backwards from the other edit, window by window, as the
                // page orders them.
                for (int tabs = 0; tabs < 8 && !testing_support::focusReached(edit); ++tabs) {
                    wxWindow* was = wxWindow::FindFocus();
                    sim.Char(WXK_TAB, wxMOD_SHIFT);
                    runLoopUntil([&] { return wxWindow::FindFocus() != was; }, std::chrono::seconds(5));
                }
                ASSERT_TRUE(testing_support::focusReached(edit)) << "Tab moves between the edits";
                break;
            }
            // On the box, in turn just right of its right-aligned digits (the
            // padding inside its frame) and among the digits, where a press
            // puts the caret.
            clickText(edit, round % 2 ? 6 : 20);
            ASSERT_TRUE(runLoopUntil([&] { return testing_support::focusReached(edit); }))
                << "the click gives the edit the keyboard; it is in "
                << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetName() : wxString("nothing"));
            sim.Text(typed);
            ASSERT_TRUE(runLoopUntil([&] { return utf8(edit->text()) == typed; })) << utf8(edit->text());
            sim.Char(WXK_RETURN);
            const double value = std::stod(typed);
            EXPECT_TRUE(runLoopUntil([&] { return view->value() == value; })) << view->value();
            EXPECT_EQ(views[1]->value(), 42.5) << "the other edit keeps its value";
        }
    }
    EXPECT_EQ(jscript::queuedScriptErrorCount(), 0);
}

}  // namespace
}  // namespace vorn
