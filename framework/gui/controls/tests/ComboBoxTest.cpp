/*
 * Checks the owner-drawn ComboBox: selection and its signals, letter search, keys, wheel, sizes,
 * theme colours, the painted face and the popup list. Most tests call methods or send synthetic
 * events to the handlers and compare a log of signals, where index comes before text and text
 * before item. Focus and popup only settle while the event loop runs, so those steps wait with
 * runLoopUntil() or runLoopFor() before checking. The face is painted into a bitmap and read back
 * by pixel, while the open list is measured through GTK itself.
 */
#include "framework/gui/controls/ComboBox.h"

#include "framework/core/Translator.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/grids/ListViewComboPopup.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
using Log = std::vector<std::string>;

struct Frame : vorn::testing_support::TestFrame {
    Frame() : TestFrame("combo", wxSize(360, 240)) {}
};

// The slots hold log by reference, so a test can clear it between steps and go on recording. A
// client word that was never set is logged as 0.
void record(ComboBox* combo, Log& log) {
    combo->indexChanged.connect([&log](int i) { log.push_back("index " + std::to_string(i)); });
    combo->textChanged.connect([&log](const String& t) { log.push_back("text " + t.ToStdString()); });
    combo->itemChanged.connect([&log](const String& t, void* word) {
        log.push_back("item " + t.ToStdString() + " " + std::to_string(reinterpret_cast<intptr_t>(word)));
    });
    combo->enterPressed.connect([&log] { log.push_back("enter"); });
}

// Hands the event directly to the window's handler, so the window needs no focus; Control, Shift
// and Alt are passed on.
void key(wxWindow* window, int code, int modifiers = wxMOD_NONE) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    event.SetControlDown(modifiers & wxMOD_CONTROL);
    event.SetShiftDown(modifiers & wxMOD_SHIFT);
    event.SetAltDown(modifiers & wxMOD_ALT);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

// What the combo asks when the wheel comes: the toolkit's focus, which a
// read-only combo holds without a focus event of its own.
bool takeFocus(wxWindow* window) {
    // The focus arrives through the event loop, so the request alone proves nothing. A false
    // result means that it had not come after 30 seconds.
    window->SetFocus();
    return runLoopUntil([window] { return wxWindow::FindFocus() == window; }, 30s);
}

// With a delta of 120, a rotation of 60 is half a step and 240 is two; positive is up and negative
// is down.
void wheel(wxWindow* window, int rotation) {
    wxMouseEvent event(wxEVT_MOUSEWHEEL);
    event.m_wheelRotation = rotation;
    event.m_wheelDelta = 120;
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

TEST(ComboBox, ConstructionSelectsTheValueAndSignalsFollowTheState) {
    Frame f;
    Log log;
    // Signals raised inside the constructor reach no slot yet; the state is
    // what counts: the third item is selected.
    auto* combo = new ComboBox(f.frame, "Gamma", {"Alpha", "Beta", "Gamma"}, wxCB_READONLY);
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(combo->getValueString(), "Gamma");
    record(combo, log);
    combo->indexChanged.connect([&](int) {
        // The state is in place before any signal.
        log.push_back("seen " + combo->getValueString().ToStdString());
    });
    // The constructor has already selected index 2, so this changes nothing and must stay silent.
    combo->SetSelection(2);
    EXPECT_TRUE(log.empty());
    combo->SetSelection(-1);
    EXPECT_EQ(log, (Log{"index -1", "seen ", "text ", "item  0"}));
    EXPECT_EQ(combo->getValueString(), "");
    log.clear();
    // An index outside the items is ignored by SetSelection(), gives an empty text from itemText()
    // and a null word from GetClientData(). Only -1 is accepted as a selection, meaning none.
    combo->SetSelection(7);  // out of range: ignored
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(combo->itemText(7), "");
    EXPECT_EQ(combo->GetClientData(-1), nullptr);

    EXPECT_TRUE(combo->selectString("Beta"));
    EXPECT_EQ(log, (Log{"index 1", "seen Beta", "text Beta", "item Beta 0"}));
    // False because Beta is already shown; the result reports a change, not a match, which is why
    // the unknown text below gives true.
    EXPECT_FALSE(combo->selectString("Beta"));
    log.clear();
    EXPECT_TRUE(combo->selectString("Nothing"));  // read-only: shows nothing, index moved to -1
    EXPECT_EQ(combo->getValueString(), "");
    EXPECT_EQ(combo->currentIndex(), -1);
}

TEST(ComboBox, ClientWordsAndSlotThatDestroysTheCombo) {
    Frame f;
    auto* combo = new ComboBox(f.frame, wxCB_READONLY);
    combo->Append("one", reinterpret_cast<void*>(intptr_t(11)));
    combo->Append("two", reinterpret_cast<void*>(intptr_t(22)));
    Log log;
    record(combo, log);
    // Here true means that an item carries the word, so asking again for 22 is true without new
    // signals, and 33 is false with the selection kept.
    EXPECT_TRUE(combo->selectClientData(22));
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_TRUE(combo->selectClientData(22));
    EXPECT_FALSE(combo->selectClientData(33));
    EXPECT_EQ(log, (Log{"index 1", "text two", "item two 22"}));

    // Clearing the items also drops the selection, so no index is left pointing past the end.
    combo->Clear();
    EXPECT_EQ(combo->GetCount(), 0);
    EXPECT_EQ(combo->currentIndex(), -1);

    auto* doomed = new ComboBox(f.frame, "", {"a", "b"}, wxCB_READONLY);
    bool later = false;
    // The slot deletes the combo while SetSelection() is still running on it; the rest of that
    // call must neither raise textChanged nor use the object.
    doomed->indexChanged.connect([doomed](int) { delete doomed; });
    doomed->textChanged.connect([&](const String&) { later = true; });
    doomed->SetSelection(1);
    EXPECT_FALSE(later);
}

TEST(ComboBox, FirstLetterSearchWrapsAndFallsBackToTheClosestItem) {
    Frame f;
    auto* combo = new ComboBox(f.frame, "Beta", {"Alpha", "Beta", "Bravo"}, wxCB_READONLY);
    struct Step {
        int key;
        const char* expected;
    };
    // The search begins after the current item: from Beta (1) B gives Bravo (2), then wraps round
    // to Beta. Nothing begins with Z, so the closest item is taken.
    const std::vector<Step> steps = {{'B', "Bravo"}, {'B', "Beta"}, {'A', "Alpha"}, {'Z', "Beta"}};
    for (const Step& step : steps) {
        key(combo, step.key);
        EXPECT_EQ(combo->getValueString(), step.expected) << char(step.key);
    }

    auto* words = new ComboBox(f.frame, "", {"engine speed", "engine load", "lambda one"}, wxCB_READONLY);
    // Only one letter is missing from "engine load", while "engine speed" differs in most of its
    // last word.
    EXPECT_EQ(words->closestItem("engine lod"), 1);
    // The query has one word, so the items compare as "engine", "engine" and "lambda", and the
    // last is an exact match.
    EXPECT_EQ(words->closestItem("lambda"), 2);  // items cut after one word
    EXPECT_EQ(words->closestItem("x"), 0);       // ties: the earliest
    auto* empty = new ComboBox(f.frame, wxCB_READONLY);
    EXPECT_EQ(empty->closestItem("x"), -1);
}

TEST(ComboBox, ArrowsWheelAndDoubleClickCycling) {
    Frame f;
    auto* combo = new ComboBox(f.frame, "", {"a", "b", "c"}, wxCB_READONLY);
    Log log;
    record(combo, log);
    key(combo, WXK_DOWN);  // no current item: the first
    EXPECT_EQ(combo->currentIndex(), 0);
    key(combo, WXK_UP);  // at the first: nothing
    EXPECT_EQ(combo->currentIndex(), 0);
    combo->SetSelection(2);
    key(combo, WXK_DOWN);
    EXPECT_EQ(combo->currentIndex(), 2);
    // Two changes are logged for four moves: Up at the first item and Down at the last raise
    // nothing.
    EXPECT_EQ(log, (Log{"index 0", "text a", "item a 0", "index 2", "text c", "item c 0"}));

    // The wheel turns a combo only while it has the focus. Half turns add
    // up, also across combos; wheel up goes to the first item.
    auto* other = new ComboBox(f.frame, "b", {"a", "b", "c"}, wxCB_READONLY);
    other->Move(0, 60);
    f.frame->Raise();
    ASSERT_TRUE(takeFocus(other));
    // The focus is on the other combo, so two full steps are dropped.
    wheel(combo, 240);
    EXPECT_EQ(combo->currentIndex(), 2) << "not focused";
    ASSERT_TRUE(takeFocus(combo));
    // Half a step moves nothing yet, but it is kept for the next wheel event.
    wheel(combo, 60);
    EXPECT_EQ(combo->currentIndex(), 2);
    ASSERT_TRUE(takeFocus(other));
    // The second half completes one step up, from b (1) to a (0), although the first half went to
    // a different combo: the remainder is shared.
    wheel(other, 60);
    EXPECT_EQ(other->currentIndex(), 0);
    ASSERT_TRUE(takeFocus(combo));
    wheel(combo, -240);
    EXPECT_EQ(combo->currentIndex(), 2);  // two steps down, limited at the last

    combo->enableDoubleClickCycling();
    // With two live bindings the single double click below would go from 2 to 0 and then to 1.
    combo->enableDoubleClickCycling();  // re-binding replaces the first binding
    wxMouseEvent click(wxEVT_LEFT_DCLICK);
    click.SetEventObject(combo);
    combo->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(combo->currentIndex(), 0);  // wrapped from the last
}

TEST(ComboBox, EnterTabAndEditableValues) {
    Frame f;
    auto* combo = new ComboBox(f.frame, "", {"red", "green"}, 0);
    // Gives the frame another window besides the combos.
    auto* next = new wxWindow(f.frame, wxID_ANY, wxPoint(0, 100), wxSize(50, 20));
    Log log;
    record(combo, log);
    key(combo, WXK_RETURN);  // popup closed: enterPressed
    EXPECT_EQ(log, (Log{"enter"}));
    log.clear();

    // An editable combo shows any text; a text without item forgets the index.
    EXPECT_TRUE(combo->selectString("green"));
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_TRUE(combo->selectString("blue"));
    EXPECT_EQ(combo->getValueString(), "blue");
    EXPECT_EQ(log, (Log{"index 1", "text green", "item green 0", "index -1", "text blue", "item blue 0"}));

    // Enter in the text field without an enterPressed slot moves the focus on.
    auto* plain = new ComboBox(f.frame, "", {"x"}, 0);
    // No slot is connected to this combo's enterPressed, which is the case under test. The loop
    // runs for a moment so that the focus can arrive before Enter is sent.
    plain->SetFocus();
    runLoopFor(50ms);
    // The event is sent to the inner text control, since that is where the toolkit raises it.
    wxCommandEvent enter(wxEVT_TEXT_ENTER, plain->GetTextCtrl()->GetId());
    enter.SetEventObject(plain->GetTextCtrl());
    plain->GetTextCtrl()->GetEventHandler()->ProcessEvent(enter);
    runLoopFor(50ms);
    // Requires only that the focus has left this text field, not which window received it.
    EXPECT_NE(wxWindow::FindFocus(), static_cast<wxWindow*>(plain->GetTextCtrl()));
    (void)next;
}

TEST(ComboBox, SeveralValuesAndSizes) {
    Frame f;
    auto* combo = new ComboBox(f.frame, "b", {"a", "b", "a much longer item"}, wxCB_READONLY);
    // The shown value is emptied and a translated hint takes its place, while the index stays at
    // 1.
    combo->showMultiple();
    EXPECT_EQ(combo->getValueString(), "");
    EXPECT_EQ(combo->hint(), tr("{Multiple}"));
    EXPECT_EQ(combo->currentIndex(), 1);  // the popup keeps its selection

    const wxSize best = combo->computeBestSize();
    auto* shorter = new ComboBox(f.frame, "", {"a"}, wxCB_READONLY);
    // The longest item sets the best width; the height does not depend on the items.
    EXPECT_GT(best.x, shorter->computeBestSize().x);
    EXPECT_EQ(best.y, shorter->computeBestSize().y);
    combo->fitMinSizeToItems();
    EXPECT_EQ(combo->GetMinSize(), best);
}

TEST(ComboBox, ThemeColoursPerState) {
    Frame f;
    auto* combo = new ComboBox(f.frame, wxCB_READONLY);
    // The control's own background, read before any state is asked for, is what the plain rows
    // expect.
    const wxColour background = combo->GetBackgroundColour();
    struct Row {
        int state;
        wxColour background, border, arrow, face;
    };
    // The state is a set of bits that combine. 2 alone moves border and arrow from entry 16 to 13;
    // 4 alone fills the background with 16 and the button with 13; both together turn background
    // and border to 13 and keep the arrow of 4.
    const std::vector<Row> rows = {
        {0, background, themeColour(16), themeColour(16), background},
        {2, background, themeColour(13), themeColour(13), background},
        {0x10, themeColour(16), themeColour(16), themeColour(13), background},
        {4, themeColour(16), themeColour(16), themeColour(14), themeColour(13)},
        {2 | 4, themeColour(13), themeColour(13), themeColour(14), themeColour(13)},
    };
    for (const Row& row : rows) {
        const ComboBox::ThemeColours c = combo->themeColours(row.state);
        EXPECT_EQ(c.background, row.background) << row.state;
        EXPECT_EQ(c.border, row.border) << row.state;
        EXPECT_EQ(c.arrow, row.arrow) << row.state;
        EXPECT_EQ(c.buttonFace, row.face) << row.state;
    }
    // Disabling changes the text colour even though the state passed in is still 0.
    combo->Disable();
    EXPECT_EQ(combo->themeColours(0).text, themeColour(17));
}

// The themed face drawn into a bitmap: each state's colours where the face
// puts them, and the hint in grey text.
TEST(ComboBox, ThemedFacePixelsPerState) {
    // Declared before the frame, so the frame and its combo are created while the dark mode is in
    // force and are destroyed before this object.
    vorn::testing_support::ColourThemeMode theme(App::DarkColourTheme);
    Frame f;
    auto* combo = new ComboBox(f.frame, wxCB_READONLY);
    // Appending does not select, so the value stays empty and the first round of pictures has no
    // text in it.
    combo->Append("Alpha");
    combo->SetSize(10, 10, 160, 28);
    const wxSize size = combo->GetClientSize();
    const int buttonWidth = combo->GetButtonSize().x;
    // The arrow is placed in quarters of the button's width, so a button under 8 pixels would
    // leave too few to sample.
    ASSERT_GE(buttonWidth, 8);
    auto render = [&](int state) {
        wxBitmap bitmap(size);
        {
            wxMemoryDC dc(bitmap);
            combo->paintFace(dc, wxRect(size), state);
        }
        return bitmap.ConvertToImage();
    };
    // Each channel may be off by up to 2, so 45 accepts 43 to 47.
    auto near = [](const wxImage& image, int x, int y, const wxColour& c) {
        return std::abs(image.GetRed(x, y) - c.Red()) <= 2 && std::abs(image.GetGreen(x, y) - c.Green()) <= 2 &&
               std::abs(image.GetBlue(x, y) - c.Blue()) <= 2;
    };
    const int q = buttonWidth / 4;
    const int buttonLeft = size.x - buttonWidth;
    // A point inside the arrow. For a button 20 wide and a face 28 high, q is 5, so it lies 10
    // pixels into the button at y = 11 + 1 = 12.
    const wxPoint arrowTip(buttonLeft + 2 * q, (size.y - q) / 2 + q / 3);
    const bool bordered = combo->GetWindowBorderSize().x != 0;
    for (int state : {0, 2, 0x10, 4, 2 | 4}) {
        SCOPED_TRACE(state);
        const wxImage image = render(state);
        const ComboBox::ThemeColours c = combo->themeColours(state);
        EXPECT_TRUE(near(image, size.x / 3, size.y / 2, c.background));  // empty value, no hint: no text
        // Near the button's top left corner, away from the arrow, so only the face colour is
        // there.
        EXPECT_TRUE(near(image, buttonLeft + 2, 3, c.buttonFace));
        EXPECT_TRUE(near(image, arrowTip.x, arrowTip.y, c.arrow));
        // Without a window border there is no border pixel at x = 0 to read.
        if (bordered) {
            EXPECT_TRUE(near(image, 0, size.y / 2, c.border));
        }
    }

    // The hint shows in grey while the value is empty; a value in the text colour.
    combo->setHint("Pick one");
    // Counts matching pixels in the value area only; 2 pixels are left off at each edge and the
    // button is excluded, so border and arrow cannot add to the count.
    auto textPixels = [&](const wxImage& image, const wxColour& colour) {
        int count = 0;
        for (int y = 2; y < size.y - 2; ++y)
            for (int x = 2; x < buttonLeft - 2; ++x) count += near(image, x, y, colour) ? 1 : 0;
        return count;
    };
    const wxImage hinted = render(0);
    // Letter edges are blended with the background, so the test asks for a handful of pixels in
    // the full colour, not for an exact number.
    EXPECT_GT(textPixels(hinted, themeColour(17)), 5);
    // A value takes the hint's place: "Alpha" is now drawn in the text colour.
    combo->SetSelection(0);
    const wxImage valued = render(0);
    const wxColour text = combo->themeColours(0).text;
    EXPECT_GT(textPixels(valued, text), 5);
    EXPECT_EQ(textPixels(hinted, text), 0);  // the grey hint never reaches the text colour
}

// The popup through the X server.
TEST(ComboBoxInput, AltDownOpensAndEnterPicksWithoutEnterPressed) {
    Frame f;
    auto* combo = new ComboBox(f.frame, "a", {"a", "b", "c"}, wxCB_READONLY);
    combo->SetSize(10, 10, 150, -1);
    f.frame->Raise();
    runLoopFor(150ms);
    Log log;
    record(combo, log);
    key(combo, WXK_DOWN, wxMOD_ALT);
    // An assertion, because the next key goes to the popup and makes sense only when the list is
    // open.
    ASSERT_TRUE(runLoopUntil([&] { return combo->IsPopupShown(); }, 30s));
    // Sent to the list, this moves the highlight; the combo's own index waits until Return.
    key(combo->popup(), WXK_DOWN);  // highlight b in the open list
    // With the list open, Return accepts the highlighted row, so the log below has no "enter".
    key(combo, WXK_RETURN);
    runLoopUntil([&] { return !combo->IsPopupShown(); }, 2s);
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(log, (Log{"index 1", "text b", "item b 0"}));
}

// An open list shows each of its rows whole, the last one included, and
// scrolls only when it holds more than ten.
TEST(ComboBoxInput, TheOpenListShowsItsLastRowWhole) {
    // A short list, a middling one and the largest that must fit without scrolling.
    for (const int rows : {3, 7, 10}) {
        SCOPED_TRACE(rows);
        // Each round gets a frame of its own, so no popup or layout carries over.
        Frame f;
        std::list<String> items;
        for (int i = 0; i < rows; ++i) items.push_back(String::Format("Shape %d", i + 1));
        auto* combo = new ComboBox(f.frame, items.front(), items, wxCB_READONLY);
        combo->SetSize(10, 10, 150, -1);
        f.frame->Raise();
        combo->ShowPopup();
        ListViewComboPopup* list = combo->popup();
        ASSERT_NE(list, nullptr);
        auto* view = GTK_TREE_VIEW(list->m_treeview);
        // The adjustment's upper bound is the height of all rows and its page size the height that
        // is visible.
        GtkAdjustment* scroll = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view));
        // Shown, laid out and its rows measured: the scroll range has its
        // rows' height.
        ASSERT_TRUE(runLoopUntil(
            [&] {
                // Before layout both numbers can be 0, and "nothing to scroll" would then hold for
                // an empty view; asking for more than 0 rules that out.
                return combo->IsPopupShown() && gtk_widget_get_mapped(GTK_WIDGET(view)) &&
                       gtk_adjustment_get_upper(scroll) > 0 && gtk_adjustment_get_page_size(scroll) > 0;
            },
            30s));
        // Rows count from 0, so the last of 10 is 9; the -1 ends the argument list. The path
        // belongs to the caller and is freed once the area is known.
        GtkTreePath* last = gtk_tree_path_new_from_indices(rows - 1, -1);
        GdkRectangle area;
        // No column is given, so only y and height are of use. They are in bin window coordinates.
        gtk_tree_view_get_background_area(view, last, nullptr, &area);
        gtk_tree_path_free(last);
        GdkRectangle visible;
        gtk_tree_view_get_visible_rect(view, &visible);
        EXPECT_LE(gtk_adjustment_get_upper(scroll), gtk_adjustment_get_page_size(scroll)) << "nothing to scroll";
        int bottom = 0;
        // The visible rectangle is in tree coordinates, so the row's bottom edge is converted
        // before the two are compared.
        gtk_tree_view_convert_bin_window_to_tree_coords(view, 0, area.y + area.height, nullptr, &bottom);
        EXPECT_LE(bottom, visible.y + visible.height) << "the last row's bottom";
        // Closes the list before the combo's frame goes at the end of the round.
        combo->HidePopup();
    }
}

}  // namespace
}  // namespace vorn::gui::wx
