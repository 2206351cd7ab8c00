/*
 * Exercises the text controls on real windows: labels with wrapping, dividers and a bitmap cache,
 * the rich text field and the hyperlink. Tests build their own frame and delete it at the end,
 * which takes the child controls with it. Drawing is checked by letting a control draw into a
 * 24-bit memory bitmap and reading pixels back. Layout, focus, keys and clicks are checked by
 * running the event loop until a condition holds, because deferred updates and input events arrive
 * only while it runs.
 */
#include "framework/gui/controls/Label.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/PointerFocus.h"
#include "framework/testsupport/ScreenPoints.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/accel.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::focusAndWait;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

using ThemeMode = vorn::testing_support::ColourThemeMode;

// Leaves out any alpha, so the result compares equal to an opaque colour. The point must lie
// inside the image.
wxColour pixel(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// Counts layout passes while still doing the real one, so a test can tell how often a child made
// its parent lay out. The test sets the public counter back to zero once the start-up layouts are
// over.
class CountingPanel : public wxPanel {
public:
    explicit CountingPanel(wxWindow* parent) : wxPanel(parent) {}
    bool Layout() override {
        ++layouts;
        return wxPanel::Layout();
    }
    int layouts = 0;
};

TEST(Label, WrapsToItsWidthAndLaysOutItsWindowOnce) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "label", wxDefaultPosition, wxSize(600, 400));
    auto* panel = new CountingPanel(frame);
    const wxString text = "The quick brown fox jumps over the lazy dog and keeps running far away";
    auto* label = new Label(panel, text);
    EXPECT_EQ(label->GetName(), "staticText");
    label->setAutoWrap(true);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(label, 0, wxEXPAND);
    panel->SetSizer(sizer);
    frame->Show();
    // Lets the layouts caused by showing the frame run out, so that they don't end up in the count
    // that starts below.
    runLoopFor(100ms);

    panel->layouts = 0;
    // The loop doesn't run between the two resizes, so the update is still pending after both. The
    // count of 1 further down proves that the requests are merged into a single layout.
    label->SetSize(120, 10);
    label->SetSize(110, 10);
    EXPECT_TRUE(label->isLayoutUpdatePending());
    // Wrapping writes its breaks into the label's text. More than one new line means at least
    // three lines, while unwrappedText() must still give the source without them.
    EXPECT_GT(label->GetLabel().Freq('\n'), 1);
    EXPECT_EQ(label->unwrappedText(), text);
    // The wrapped text is measured in the label's own font. The minimum height must match it and
    // not the 10 pixels set above, or a sizer would cut the lines off.
    wxClientDC dc(label);
    dc.SetFont(label->GetFont());
    wxCoord w = 0, h = 0;
    dc.GetMultiLineTextExtent(label->GetLabel(), &w, &h);
    EXPECT_EQ(label->GetMinSize().y, h);
    ASSERT_TRUE(runLoopUntil([&] { return !label->isLayoutUpdatePending(); }, 30s));
    EXPECT_EQ(panel->layouts, 1);

    // A new text set while wrapped is what the next wrap starts from.
    label->SetLabel("short text now");
    EXPECT_EQ(label->unwrappedText(), "short text now");
    // 400 pixels hold the three words with ease, so no break may be left over from the narrow
    // width.
    label->SetSize(400, 40);
    EXPECT_EQ(label->GetLabel(), "short text now");
    delete frame;
}

TEST(Label, DividerLineAfterTheTextOnlyWhenThereIsText) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "divider", wxDefaultPosition, wxSize(300, 100));
    auto* caption = new LabelDivider(frame, "Group");
    auto* empty = new LabelDivider(frame, "");
    // Both labels get the same size, so the same probe points serve for the two of them.
    caption->SetSize(0, 0, 200, 20);
    empty->SetSize(0, 40, 200, 20);
    EXPECT_TRUE(caption->hasDivider());
    for (LabelDivider* label : {caption, empty}) {
        wxBitmap bitmap(200, 20, 24);
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        label->draw(dc);
        // The memory DC has to let go of the bitmap before the bitmap is read.
        dc.SelectObject(wxNullBitmap);
        const wxImage image = bitmap.ConvertToImage();
        // x = 195 lies past the short caption, near the right end, and y = 10 is the middle of the
        // 20 pixel height. The line must show there with a caption and must be absent without one.
        if (label == caption)
            EXPECT_EQ(pixel(image, 195, 10), themeColour(16));
        else
            EXPECT_EQ(pixel(image, 195, 10), *wxWHITE);
        // Well above the middle the background is untouched, so the divider is a thin line and not
        // a filled band.
        EXPECT_EQ(pixel(image, 195, 3), *wxWHITE);
    }
    delete frame;
}

TEST(Label, DisabledLabelUnderAColourThemeIsGrey) {
    // Declared before the frame, so the mode is set when the label is created and the object
    // outlives the frame.
    ThemeMode theme(App::DarkColourTheme);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "label", wxDefaultPosition, wxSize(300, 120));
    auto* label = new Label(frame, "W");
    // Large bold strokes have solid pixels inside. Smoothed edges mix the colours, and the count
    // below takes exact matches only.
    label->SetFont(wxFontInfo(48).Bold());
    label->SetForegroundColour(*wxRED);
    label->SetSize(0, 0, 120, 90);
    // Draws the label afresh on white at each call, so the number reflects its present state,
    // enabled or disabled.
    const auto count = [&](const wxColour& colour) {
        wxBitmap bitmap(120, 90, 24);
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        label->draw(dc);
        dc.SelectObject(wxNullBitmap);
        const wxImage image = bitmap.ConvertToImage();
        int n = 0;
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x) n += pixel(image, x, y) == colour;
        return n;
    };
    EXPECT_GT(count(*wxRED), 20);
    label->Disable();
    // None at all, not just fewer: a disabled label gives up its own foreground colour entirely
    // for theme colour 17.
    EXPECT_EQ(count(*wxRED), 0);
    EXPECT_GT(count(themeColour(17)), 20);
    delete frame;
}

TEST(Label, BitmapCacheRedrawsWhenTheTextChanges) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "label");
    frame->SetBackgroundColour(*wxWHITE);
    auto* label = new Label(frame, "cached");
    label->SetForegroundColour(*wxBLACK);
    label->enableBitmapCache();
    EXPECT_TRUE(label->hasBitmapCache());
    // With the cache on, the label paints its whole area itself, and this style tells the toolkit
    // not to erase the background first.
    EXPECT_EQ(label->GetBackgroundStyle(), wxBG_STYLE_PAINT);
    label->SetSize(0, 0, 100, 20);
    const auto render = [&] {
        wxBitmap target(100, 20, 24);
        wxMemoryDC dc(target);
        // The target starts out red, so a spot the label fails to cover would show up as red.
        dc.SetBackground(*wxRED_BRUSH);
        dc.Clear();
        label->draw(dc);
        dc.SelectObject(wxNullBitmap);
        return target.ConvertToImage();
    };
    const wxImage first = render();
    EXPECT_EQ(pixel(first, 99, 19), *wxWHITE);  // the cache covers the client area in the parent's colour
    label->SetLabel("something else");
    const wxImage second = render();
    // The second drawing is the first after the text change and has to rebuild the cache. Nothing
    // changes before the third, so it must match the second pixel for pixel.
    const wxImage third = render();
    bool changed = false, same = true;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x) {
            changed = changed || pixel(first, x, y) != pixel(second, x, y);
            same = same && pixel(second, x, y) == pixel(third, x, y);
        }
    EXPECT_TRUE(changed);
    EXPECT_TRUE(same);
    delete frame;
}

TEST(RichTextEdit, ProgramChangesStayQuietAndUserEditsCommitOnce) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "rich", wxPoint(40, 40), wxSize(400, 300));
    auto* edit = new RichTextEdit(frame, "start", wxRE_MULTILINE);
    auto* other = new wxWindow(frame, wxID_ANY, wxPoint(0, 250), wxSize(100, 40));
    edit->SetSize(0, 0, 380, 200);
    EXPECT_EQ(edit->GetName(), "text");
    wxScreenDC sdc;
    sdc.SetFont(edit->GetFont());
    // The minimum height is six lines of the field's own font, so the expected value follows font
    // and DPI.
    EXPECT_EQ(edit->GetMinSize().y, 6 * sdc.GetCharHeight());

    // The three signals share one list so that their order can be checked too: focusLost has to
    // come after committed.
    std::vector<std::string> log;
    edit->textChanged.connect([&](const String& t) { log.push_back("text " + t.ToStdString()); });
    edit->committed.connect([&](const String& t) { log.push_back("committed " + t.ToStdString()); });
    edit->focusLost.connect([&] { log.push_back("focusLost"); });
    frame->Show();
    runLoopFor(150ms);

    // The focus events come from the X server later than the toolkit says
    // the focus moved: wait for the events themselves.
    ASSERT_TRUE(focusAndWait(edit));
    // SetValue counts as a change by the program. It must neither mark the field dirty nor send
    // textChanged, and a field that isn't dirty commits nothing on leaving, so the log holds
    // focusLost alone.
    edit->SetValue("program");
    EXPECT_FALSE(edit->isDirty());
    ASSERT_TRUE(focusAndWait(other));
    EXPECT_EQ(log, (std::vector<std::string>{"focusLost"}));

    log.clear();
    ASSERT_TRUE(focusAndWait(edit));
    edit->SetInsertionPointEnd();
    // Unlike SetValue, WriteText counts as an edit: it marks the field dirty, and "program"
    // becomes "program!". Leaving the field commits that text once and clears the mark.
    edit->WriteText("!");
    EXPECT_TRUE(edit->isDirty());
    ASSERT_TRUE(focusAndWait(other));
    // Has to be fatal, since back() on an empty vector is undefined.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "focusLost");
    EXPECT_EQ(std::count(log.begin(), log.end(), "committed program!"), 1);
    EXPECT_FALSE(edit->isDirty());
    delete frame;
}

// A long log goes in as a paragraph a write, its lines broken inside it,
// and reads back, by range and through the clipboard, with its new lines.
TEST(RichTextEdit, AppendedLinesKeepOneParagraphAWriteAndReadBackAsLines) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "rich", wxPoint(40, 40), wxSize(400, 300));
    // Read-only bars the user's edits but not the program's own appendLines().
    auto* edit = new RichTextEdit(frame, "", wxRE_MULTILINE | wxRE_READONLY);
    edit->SetSize(0, 0, 380, 200);
    frame->Show();
    edit->appendLines("one\ntwo\nthree\n");
    edit->appendLines("four\nfive");
    EXPECT_EQ(edit->GetValue(), "one\ntwo\nthree\nfour\nfive");
    // Five lines but two paragraphs, one for each write. The new line that ends the first write
    // separates it from the second and makes no empty paragraph of its own.
    EXPECT_EQ(edit->GetBuffer().GetChildCount(), 2u);
    // Each break counts as one position. "one" and its break take 0 to 3, "two" 4 to 6, the next
    // break 7 and "three" 8 to 12, so the end, 13, is exclusive.
    EXPECT_EQ(edit->GetRange(4, 13), "two\nthree");
    EXPECT_EQ(edit->GetLastPosition(), long(edit->GetValue().length()));

    edit->SetSelection(0, 7);
    edit->Copy();
    wxString copied;
    {
        // Holds the clipboard open for this block only. The locker closes it on the way out, also
        // when a failed assertion returns early.
        wxClipboardLocker locker;
        ASSERT_FALSE(!locker);
        wxTextDataObject data;
        ASSERT_TRUE(wxTheClipboard->GetData(data));
        copied = data.GetText();
    }
    EXPECT_EQ(copied, "one\ntwo");
    delete frame;
}

TEST(RichTextEdit, TypingReachesTheFieldAheadOfAOneLetterShortcut) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "rich", wxPoint(40, 40), wxSize(400, 300));
    auto* edit = new RichTextEdit(frame, "", wxRE_MULTILINE);
    edit->SetSize(0, 0, 380, 200);
    std::vector<std::string> fired;
    const int command = wxWindow::NewControlId();
    frame->Bind(wxEVT_MENU, [&fired](wxCommandEvent&) { fired.push_back("shortcut"); }, command);
    // A shortcut without modifier keys is the hard case: the frame could take the letter before
    // the field sees it.
    wxAcceleratorEntry entries[] = {{wxACCEL_NORMAL, 'K', command}};
    frame->SetAcceleratorTable(wxAcceleratorTable(1, entries));
    frame->Show();
    frame->Raise();
    const wxRect rect = edit->GetScreenRect();
    const wxPoint at(rect.x + 50, rect.y + 50);
    // A click lands on the frame only once the server shows it there.
    ASSERT_TRUE(runLoopUntil([&] { return vorn::testing_support::topWindowRectAt(at) == frame->GetScreenRect(); }));
    wxUIActionSimulator sim;
    sim.MouseMove(at);
    // Lets the pointer's move be handled before the button goes down.
    runLoopFor(30ms);
    sim.MouseClick();
    ASSERT_TRUE(runLoopUntil([edit] { return vorn::testing_support::focusReached(edit); }, 30s));
    // Types both cases of the shortcut's letter. The small one is the bare key, which is just what
    // the accelerator matches.
    sim.Text("kK");
    EXPECT_TRUE(runLoopUntil([edit] { return edit->GetValue() == "kK"; })) << edit->GetValue();
    EXPECT_TRUE(fired.empty());
    EXPECT_TRUE(edit->isDirty());
    delete frame;
}

TEST(Hyperlink, ThemeColours) {
    for (int mode : {int(App::NoColourTheme), int(App::DarkColourTheme)}) {
        // The theme is set before the link is made, and each round has a new frame, so no colour
        // carries over from the other mode.
        ThemeMode theme(mode);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "link");
        auto* link = new Hyperlink(frame, "here", "https://example.invalid/");
        EXPECT_EQ(link->GetName(), "hyperlink");
        const bool dark = mode == App::DarkColourTheme;
        EXPECT_EQ(link->GetNormalColour(), dark ? wxColour(122, 192, 255) : wxColour(0, 74, 255));
        EXPECT_EQ(link->GetVisitedColour(), link->GetNormalColour());
        EXPECT_EQ(link->GetHoverColour(), dark ? wxColour(241, 241, 241) : wxColour(170, 0, 0));
        delete frame;
    }
}

TEST(Hyperlink, ListenerGetsTheClickElseTheBrowserOpensTheUrl) {
    // A stand-in browser that notes the URL it was given. Its folder is
    // below /tmp whatever TMPDIR is: the toolkit reads PATH through the C
    // locale, which loses the whole variable when one folder's name goes
    // beyond ASCII, and it would find no browser at all.
    testing_support::TempFolder folder("calvix-link", "/tmp");
    // Written aside and renamed, so that the file shows only whole: the
    // test reads it as soon as it is there.
    folder.put("xdg-open", "#!/bin/sh\nd=\"$(dirname \"$0\")\"\nprintf '%s' \"$1\" > \"$d/opened.part\" && mv \"$d/opened.part\" \"$d/opened\"\n");
    ::chmod(folder.file("xdg-open").c_str(), 0755);
    testing_support::ScopedEnvironment env;
    // The folder goes in front, so its xdg-open is found first, while the tools the script calls
    // are still found in the rest. An unset PATH becomes an empty string, because a std::string
    // can't be built from a null pointer.
    env.set("PATH", folder.str() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : ""));

    auto* frame = new wxFrame(nullptr, wxID_ANY, "link", wxPoint(40, 40), wxSize(300, 100));
    auto* link = new Hyperlink(frame, "open me", "https://example.invalid/page");
    link->SetPosition(wxPoint(10, 10));
    frame->Show();
    frame->Raise();
    const auto clickLink = [&] {
        // The label sits at the left of the control, which fills the frame,
        // centred in its height: the point is taken once a window manager
        // has sized the frame and the control with it.
        if (!testing_support::waitUntilPlaced(link)) return false;
        // The control is wider than its text, so the horizontal point comes from the best size and
        // the vertical one from the real height.
        const wxSize label = link->GetBestSize();
        return testing_support::clickAt(link, wxPoint(label.x / 2, link->GetClientSize().y / 2));
    };

    int clicks = 0;
    {
        // The connection ends with this block, which removes the listener. That is what lets the
        // second click reach the browser.
        SignalConnection connection = link->clicked.connect([&clicks] { ++clicks; });
        ASSERT_TRUE(clickLink());
        ASSERT_TRUE(runLoopUntil([&] { return clicks == 1; }, 30s)) << "the listener hears the click";
        // The listener took the click where the browser would have been
        // started: none is, however long one waits.
        runLoopFor(300ms);
        EXPECT_FALSE(folder.exists("opened"));
    }
    ASSERT_TRUE(clickLink());
    ASSERT_TRUE(runLoopUntil([&] { return folder.exists("opened"); }, 30s));
    EXPECT_EQ(clicks, 1) << "the listener gone, the click opened the browser only";
    EXPECT_EQ(folder.get("opened"), "https://example.invalid/page");
    delete frame;
}

}  // namespace
}  // namespace vorn::gui::wx
