/*
 * Runs the program's message boxes, prompts and file questions for real and checks what they show
 * and answer. The calls that open a box block until it closes, so a driver holding a list of steps
 * is made beforehand and acts from inside the box's event loop: early steps record what is
 * visible, later ones press a key or button. With the dark theme the box is a CustomDialog handled
 * by BoxDriver, and without a theme it is a GTK message dialog handled by NativeBoxDriver.
 * Recorded values are compared once the call has returned.
 */
#include "framework/gui/shell/MessageBox.h"

#include "framework/core/FsPath.h"
#include "framework/core/Logger.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/Resources.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/ImageWidget.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <wx/dcmemory.h>
#include <wx/dcclient.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/stockitem.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application; keys and clicks go through the X server.
namespace vorn::gui::wx {
namespace {

using testing_support::ColourThemeMode;

class BoxLog : public logging::LoggerPolicy {
public:
    explicit BoxLog(std::vector<std::string>& lines) : m_lines(lines) {}
    void write(const std::string& line) override { m_lines.push_back(line); }
    void flush() override {}

private:
    std::vector<std::string>& m_lines;
};

// Lines arrive through a reference held by the logger, so the destructor takes the logger out
// before the vector goes away. Make the capture before the box under test, or its message is
// missed.
struct BoxLogCapture {
    std::vector<std::string> lines;
    BoxLogCapture() { logging::Logger::install(std::make_unique<logging::Logger>(std::make_unique<BoxLog>(lines))); }
    ~BoxLogCapture() { logging::Logger::install(nullptr); }
    bool contains(const std::string& text) const {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

// Copies the pixels from the screen and does not ask the window to paint, so the window must
// already be shown, and whatever lies over it appears in the picture too.
void screenshot(wxWindow* window, const std::string& name) {
    const wxRect r = window->GetScreenRect();
    wxBitmap shot(r.width, r.height);
    wxMemoryDC memory(shot);
    wxScreenDC screen;
    memory.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
    // The bitmap must be released from the memory DC before it is used elsewhere, here for saving.
    memory.SelectObject(wxNullBitmap);
    wxFileName::Mkdir(VORN_GUI_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    shot.SaveFile(wxString(VORN_GUI_SCREENSHOT_FOLDER) + "/" + wxString(name) + ".png", wxBITMAP_TYPE_PNG);
}

using BoxDriver = testing_support::ModalDriver<CustomDialog>;

std::vector<BoxDriver::Step> clickButton(int id) { return BoxDriver::clickId(id); }

// What a look step read from a box while it was open, kept for checks after the box has gone.
struct SeenBox {
    std::vector<int> ids;
    std::vector<int> defaults;
    String iconName;
    bool hasIcon = false;
    String title;
};

// The returned step keeps a reference to seen but its own copy of shotName. The SeenBox must
// therefore outlive the driver that runs the step, while the name may be a temporary.
BoxDriver::Step look(SeenBox& seen, const std::string& shotName) {
    return [&seen, shotName](CustomDialog* box) {
        seen.title = box->GetTitle();
        for (wxWindow* child : box->buttonPanel()->GetChildren())
            if (auto* b = dynamic_cast<Button*>(child)) {
                seen.ids.push_back(b->GetId());
                if (b->hasDefaultStyle() || b->countsAsDefault()) seen.defaults.push_back(b->GetId());
            }
        // A std::function, since the lambda has to call itself to reach images nested in panels.
        // With several images the last one visited wins, as each overwrites the fields.
        std::function<void(wxWindow*)> findImage = [&](wxWindow* w) {
            for (wxWindow* child : w->GetChildren()) {
                if (auto* image = dynamic_cast<ImageWidget*>(child)) {
                    seen.hasIcon = image->icon().hasSource();
                    seen.iconName = image->icon().name();
                }
                findImage(child);
            }
        };
        findImage(box);
        screenshot(box, shotName);
    };
}

TEST(MessageBox, DarkThemeButtonsAndIconsFollowTheStyleTable) {
    // The rows fix the rules for combined styles. Without an icon flag, wxYES gives the question
    // icon and an empty style the info icon; with both error and question set, error wins. A
    // default is marked only when the style names one, so plain wxYES has none. The row with all
    // twelve buttons fixes their order, which does not follow the order of the flags.
    const struct {
        long style;
        std::vector<int> ids;
        std::vector<int> defaults;
        const char* icon;
    } cases[] = {
        {wxYES | wxNO | wxNO_DEFAULT | wxICON_QUESTION, {wxID_YES, wxID_NO}, {wxID_NO}, "question.48x48.png"},
        {0, {}, {}, "info.48x48.png"},
        {wxYES | wxICON_NONE, {wxID_YES}, {}, ""},
        {wxYES, {wxID_YES}, {}, "question.48x48.png"},
        {wxOK | wxCANCEL | long(wxCANCEL_DEFAULT) | wxICON_EXCLAMATION, {wxID_OK, wxID_CANCEL}, {wxID_CANCEL},
         "warning.48x48.png"},
        {wxICON_ERROR | wxICON_QUESTION, {}, {}, "error.48x48.png"},
        {wxICON_AUTH_NEEDED | wxOK, {wxID_OK}, {}, "lock.48x48.png"},
        {wxSETUP | wxMORE | wxRESET | wxBACKWARD | wxFORWARD | wxHELP | wxCLOSE | wxAPPLY | wxCANCEL | wxNO | wxOK | wxYES,
         {wxID_YES, wxID_OK, wxID_NO, wxID_CANCEL, wxID_APPLY, wxID_CLOSE, wxID_HELP, wxID_FORWARD, wxID_BACKWARD,
          wxID_RESET, wxID_MORE, wxID_SETUP},
         {},
         "question.48x48.png"},
    };
    for (const auto& c : cases) {
        std::vector<int> ids, defaults;
        for (const CustomDialogButton& b : messageBoxButtons(c.style)) {
            ids.push_back(b.id);
            if (b.flags & CustomDialogButton::Default) defaults.push_back(b.id);
            EXPECT_EQ(b.alignment, wxALIGN_RIGHT);
            // For these three a non-empty label is enough, while the other buttons must carry the
            // wxWidgets stock label with its mnemonic.
            if (b.id == wxID_RESET || b.id == wxID_MORE || b.id == wxID_SETUP)
                EXPECT_FALSE(b.label.empty()) << b.id;
            else
                EXPECT_EQ(b.label, wxGetStockLabel(b.id, wxSTOCK_WITH_MNEMONIC));
        }
        EXPECT_EQ(ids, c.ids) << std::hex << c.style;
        EXPECT_EQ(defaults, c.defaults) << std::hex << c.style;
        EXPECT_EQ(messageBoxIconName(c.style).ToStdString(), c.icon) << std::hex << c.style;
    }
}

TEST(MessageBoxInput, DarkBoxesShowTheirButtonsAndIconAndAnswerTheButtonPressed) {
    ColourThemeMode dark(App::DarkColourTheme);
    // The boxes below take their icons from the resource collection, so the pictures are
    // registered before the first box is built.
    registerGuiResources(resourceCollection());
    const struct {
        long style;
        int press;  // 0: Escape
        std::vector<int> ids;
        const char* log;
        const char* shot;
    } cases[] = {
        {wxYES | wxNO | wxNO_DEFAULT | wxICON_QUESTION, wxID_NO, {wxID_YES, wxID_NO},
         "<Info> :AppMessageBox: Message: Keep the change?", "box-dark-yes-no"},
        {wxOK | wxICON_ERROR, wxID_OK, {wxID_OK}, "<Error> :AppMessageBox: Error: Keep the change?", "box-dark-error"},
        {wxOK | wxCANCEL | wxICON_EXCLAMATION, 0, {wxID_OK, wxID_CANCEL},
         "<Warning> :AppMessageBox: Warning: Keep the change?", "box-dark-warning"},
        {wxICON_NONE, 0, {}, "AppMessageBox: Message: Keep the change?", "box-dark-plain"},
    };
    for (const auto& c : cases) {
        BoxLogCapture log;
        SeenBox seen;
        // Looking comes first, because the step that follows closes the box and its children can
        // no longer be read.
        std::vector<BoxDriver::Step> steps{look(seen, c.shot)};
        for (auto& s : c.press ? clickButton(c.press) : BoxDriver::pressKey(WXK_ESCAPE)) steps.push_back(s);
        BoxDriver driver(steps);
        const int answer = AppMessageBox(String("Keep the change?"), c.style, nullptr);
        // Escape answers wxID_CANCEL even in the last row, whose box has no button at all.
        EXPECT_EQ(answer, c.press ? c.press : wxID_CANCEL) << c.shot;
        EXPECT_EQ(seen.ids, c.ids) << c.shot;
        EXPECT_EQ(seen.hasIcon, (c.style & wxICON_NONE) == 0) << c.shot;
        if (seen.hasIcon) {
            EXPECT_TRUE(seen.iconName.EndsWith(".48x48.png")) << c.shot;
        }
        EXPECT_EQ(seen.title, wxTheApp->GetAppDisplayName()) << c.shot;
        EXPECT_TRUE(log.contains(c.log)) << c.shot;
        // Guards against a wrong level: a warning line may appear only in the row with the
        // exclamation icon.
        EXPECT_FALSE(log.contains("AppMessageBox: Warning") && !(c.style & wxICON_EXCLAMATION)) << c.shot;
    }
}

// GTK's own message dialog is not a toolkit window: the tests answer it
// with keys and check it through GTK.
GtkWindow* nativeBox() {
    // Looks through GTK's list of top-level windows for a visible message dialog and gives null
    // when there is none. If several are visible, the last in the list is returned.
    GtkWindow* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next)
        if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) found = GTK_WINDOW(l->data);
    // Frees the list alone; the windows in it still belong to GTK.
    g_list_free(all);
    return found;
}

// Plays steps on the GTK message dialog from a timer, which keeps firing while the modal call runs
// its own event loop. It must be created before that call and stay alive until it returns.
class NativeBoxDriver : public wxTimer {
public:
    explicit NativeBoxDriver(std::vector<std::function<void(GtkWindow*)>> steps) : m_steps(std::move(steps)) {
        Start(50);
    }
    void Notify() override {
        GtkWindow* box = nativeBox();
        // The tick count grows only while a box is visible, because a missing box ends the
        // condition early. The first five ticks let the box settle; the sixth, about 300 ms after
        // it is noticed, runs the first step, and each later tick runs one more.
        if (!box || ++m_ticks < 6) return;
        // The index moves on before the step is called, so a step that lets events run cannot be
        // started a second time by a nested tick.
        if (m_next < m_steps.size()) m_steps[m_next++](box);
    }

private:
    std::vector<std::function<void(GtkWindow*)>> m_steps;
    size_t m_ticks = 0;
    size_t m_next = 0;
};

TEST(MessageBoxInput, WithoutThemeTheToolkitBoxRunsWithEveryOtherWindowDisabled) {
    auto* parent = new wxFrame(nullptr, wxID_ANY, "parent");
    auto* other = new wxFrame(nullptr, wxID_ANY, "other");
    parent->Show();
    other->Show();
    BoxLogCapture log;
    // Both start with the value the checks reject, so the test fails if the step never ran.
    bool otherEnabled = true, parentEnabled = false;
    std::string title;
    NativeBoxDriver driver({[&](GtkWindow* box) {
                                otherEnabled = other->IsEnabled();
                                parentEnabled = parent->IsEnabled();
                                // GTK returns null for a window without a title, and a std::string
                                // cannot be assigned from null.
                                title = gtk_window_get_title(box) ? gtk_window_get_title(box) : "";
                                // Return goes to whichever window has the keyboard focus, so the
                                // box is brought forward first. The empty step after this one
                                // gives the window manager another tick to move the focus before
                                // the key is sent.
                                gtk_window_present(box);
                            },
                            [](GtkWindow*) {}, [](GtkWindow*) { wxUIActionSimulator().Char(WXK_RETURN); }});
    const int answer = AppMessageBox(String("Overwrite the map?"), wxYES | wxNO | wxICON_QUESTION, parent);
    EXPECT_EQ(answer, wxID_YES);
    EXPECT_FALSE(otherEnabled);
    EXPECT_TRUE(parentEnabled);
    EXPECT_EQ(title, wxTheApp->GetAppDisplayName().ToStdString());
    EXPECT_TRUE(other->IsEnabled()) << "enabled again afterwards";
    EXPECT_TRUE(log.contains("AppMessageBox: Message: Overwrite the map?"));
    // Top-level windows are removed with Destroy, which leaves the deletion to wxWidgets once
    // pending events are handled.
    parent->Destroy();
    other->Destroy();
}

// Texts as the program's boxes give them: a heading over a question, a line
// with a long path, and an error of two lines.
const std::vector<String>& boxTexts() {
    static const std::vector<String> texts{
        String("\"/home/engineer/Documents/Calvix/Calibrations/Engine bench 2026/long run with boost.ZolTune\" has "
               "been changed by another program since this calibration was opened or saved.\n\nOverwrite it and lose "
               "those changes, save this calibration under another name, or cancel?"),
        String("The diagnostics report was saved as:\n/home/engineer/.local/share/Calvix/Diagnostics/"
               "calvix-diagnostics-2026-12-30-00-55-17-engineer-workstation-0042.zip"),
        String("Could not open the log \"/home/engineer/Documents/Calvix/Logs/bench run 14.ZolLog\":\nThe file is "
               "incomplete or damaged: its content could not be read."),
    };
    return texts;
}

// Every label of the box shows all of its text inside the box, and the box
// fits the screen.
std::string cutLabels(CustomDialog* box) {
    // The result is a description of the faults found, empty when all is well, so a caller can
    // compare it with "" and get a readable message on failure.
    std::string problems;
    // A window that lies on no display is measured against the first one, since wxNOT_FOUND is not
    // a valid display index.
    const wxRect screen = wxDisplay(wxDisplay::GetFromWindow(box) == wxNOT_FOUND ? 0u : unsigned(wxDisplay::GetFromWindow(box)))
                              .GetClientArea();
    const wxRect shown = box->GetScreenRect();
    if (!screen.Contains(shown))
        problems += "the box (" + std::to_string(shown.x) + "," + std::to_string(shown.y) + " " + std::to_string(shown.width) + "x" +
                    std::to_string(shown.height) + ") leaves the screen (" + std::to_string(screen.width) + "x" +
                    std::to_string(screen.height) + "); ";
    // The client area is turned into screen coordinates because the labels are compared by their
    // screen rectangles, at whatever depth they are nested.
    const wxRect inside(box->ClientToScreen(wxPoint(0, 0)), box->GetClientSize());
    std::string sizes;
    std::function<void(wxWindow*)> visit = [&](wxWindow* w) {
        for (wxWindow* child : w->GetChildren()) {
            if (auto* label = dynamic_cast<Label*>(child); label && label->IsShown() && !label->GetLabel().empty()) {
                wxClientDC dc(label);
                dc.SetFont(label->GetFont());
                wxCoord width = 0, height = 0;
                // Measures the label's text in its own font, counting just the line breaks in the
                // string. Text of 240x20 in a label of 200x40 is reported, because its width does
                // not fit even though the height would.
                dc.GetMultiLineTextExtent(label->GetLabel(), &width, &height);
                const wxSize size = label->GetClientSize();
                const std::string name = label->GetLabel().ToStdString().substr(0, 30);
                if (width > size.x || height > size.y)
                    problems += "\"" + name + "\" needs " + std::to_string(width) + "x" + std::to_string(height) +
                                " but has " + std::to_string(size.x) + "x" + std::to_string(size.y) + "; ";
                if (!inside.Contains(label->GetScreenRect())) problems += "\"" + name + "\" lies outside the box; ";
                sizes += "\"" + name + "\" " + std::to_string(size.x) + "x" + std::to_string(size.y) + "; ";
            }
            visit(child);
        }
    };
    visit(box);
    // The sizes of all visited labels are added only when something is wrong; otherwise the result
    // has to stay empty for the callers that wait for that.
    return problems.empty() ? problems : problems + "labels: " + sizes;
}

// The program's own box, as the dark theme shows every box: under a window
// manager the first box of the program is whole once it has settled, as
// every later one is.
TEST(MessageBoxInput, DarkBoxesShowAllOfTheirText) {
    ColourThemeMode dark(App::DarkColourTheme);
    registerGuiResources(resourceCollection());
    // A copy, because the shared list is constant and two more texts are added for this test
    // alone.
    std::vector<String> texts = boxTexts();
    texts.push_back(String("No controller was found. Connect a MIDI controller, a pot box or a ShuttleXpress to this "
                           "computer: it is then listed under Device, and moving one of its controls fills in the link."));
    texts.push_back(String("Could not open help file.\n\n/home/engineer/.local/share/calvix/help/index.html"));
    for (const String& text : texts) {
        // Stays in place if the box never opens or the step never runs, so that case fails instead
        // of passing with an empty text.
        std::string problems = "not seen";
        std::vector<BoxDriver::Step> steps{[&](CustomDialog* box) {
            // Gives the box up to five seconds to reach its final layout. The labels are then
            // examined once more, so that a failure reports the state left at the end of the wait.
            testing_support::runLoopUntil([&] { return cutLabels(box).empty(); }, std::chrono::seconds(5));
            problems = cutLabels(box);
        }};
        for (auto& step : clickButton(wxID_OK)) steps.push_back(step);
        BoxDriver driver(steps);
        AppMessageBox(text, wxOK | wxICON_INFORMATION, nullptr);
        EXPECT_EQ(problems, "") << text.ToStdString();
    }
}

// The toolkit's own box, without a theme: its labels get the height their
// wrapped text needs at the width they were given.
TEST(MessageBoxInput, ToolkitBoxesShowAllOfTheirText) {
    for (const String& text : boxTexts()) {
        std::string problems = "not seen";
        NativeBoxDriver driver({[&](GtkWindow* box) {
                                    // Replaces "not seen" as soon as the step runs; from here on
                                    // the text holds real findings.
                                    problems.clear();
                                    std::function<void(GtkWidget*)> visit = [&](GtkWidget* w) {
                                        if (GTK_IS_LABEL(w) && gtk_widget_get_visible(w)) {
                                            const char* shown = gtk_label_get_text(GTK_LABEL(w));
                                            GtkAllocation a;
                                            gtk_widget_get_allocation(w, &a);
                                            int minimum = 0, natural = 0;
                                            // Asks GTK how high the label must be at the width it
                                            // was given, since wrapped text grows taller as it
                                            // gets narrower. A label that needs 51 pixels at its
                                            // width but was given 34 is reported as "height 34 of
                                            // 51".
                                            gtk_widget_get_preferred_height_for_width(w, a.width, &minimum, &natural);
                                            if (shown && *shown && a.height < minimum)
                                                problems += std::string(shown).substr(0, 30) + ": height " +
                                                            std::to_string(a.height) + " of " + std::to_string(minimum) +
                                                            "; ";
                                        }
                                        if (GTK_IS_CONTAINER(w)) {
                                            // The list returned here is a new one and has to be
                                            // freed after the walk, but its widgets remain the
                                            // container's.
                                            GList* children = gtk_container_get_children(GTK_CONTAINER(w));
                                            for (GList* c = children; c; c = c->next) visit(GTK_WIDGET(c->data));
                                            g_list_free(children);
                                        }
                                    };
                                    visit(GTK_WIDGET(box));
                                    gtk_window_present(box);
                                },
                                [](GtkWindow*) {},
                                [](GtkWindow*) { wxUIActionSimulator().Char(WXK_RETURN); }});
        AppMessageBox(text, wxOK | wxICON_INFORMATION, nullptr);
        EXPECT_EQ(problems, "") << text.ToStdString();
    }
}

TEST(MessageBox, CustomTitles) {
    // The application name is put after a custom title, as in "Import - " and the name. An empty
    // title becomes the name alone, and a title that already ends with the name is kept, so the
    // name does not appear twice.
    const String name = wxTheApp->GetAppDisplayName();
    EXPECT_EQ(messageBoxTitle(String()), name);
    EXPECT_EQ(messageBoxTitle(String("Import")), String("Import - ") + name);
    EXPECT_EQ(messageBoxTitle(String("About ") + name), String("About ") + name);
}

TEST(MessageBoxInput, DetailedBoxAndTextPrompt) {
    BoxLogCapture log;
    SeenBox seen;
    CustomDialogButton retry;
    retry.id = wxID_RETRY;
    retry.label = String("&Retry");
    retry.alignment = wxALIGN_RIGHT;
    wxSize size;
    String details;
    // Size and details are copied out while the box is open, ahead of the click that closes it.
    // The search for the RichTextEdit covers the box's direct children and does not descend into
    // panels.
    std::vector<BoxDriver::Step> steps{look(seen, "box-detailed"), [&](CustomDialog* box) {
                                           size = box->GetSize();
                                           for (wxWindow* w : box->GetChildren()) {
                                               if (auto* rich = dynamic_cast<RichTextEdit*>(w)) details = rich->GetValue();
                                           }
                                       }};
    for (auto& s : clickButton(wxID_RETRY)) steps.push_back(s);
    BoxDriver detailedDriver(steps);
    // The answer is the id of the button passed in, so a caller can offer buttons of its own, such
    // as Retry here.
    EXPECT_EQ(AppDetailedMessageBox(String("Reading failed"), String("line 3: bad number"), wxICON_ERROR, {retry}),
              wxID_RETRY);
    EXPECT_EQ(details, "line 3: bad number");
    EXPECT_GE(size.x, 540);
    EXPECT_GE(size.y, 320);
    EXPECT_TRUE(log.contains("AppDetailedMessageBox: Reading failed"));

    // Typed text comes back on OK or Enter; a cancel gives nothing even with a default.
    auto typeAndEnter = [](CustomDialog*) {
        // The text goes to the focused control as real key presses, so the edit must have the
        // focus by now. The two empty steps ahead of this one leave time for that.
        wxUIActionSimulator sim;
        sim.Text("Boost");
        sim.Char(WXK_RETURN);
    };
    BoxDriver enterDriver({[](CustomDialog*) {}, [](CustomDialog*) {}, typeAndEnter});
    EXPECT_EQ(msgbox::AppGetTextFromUser(String("Name of the map"), String("New map"), Icon(), nullptr, String("Fuel"))
                  .ToStdString(),
              "Boost")
        << "the default was selected, so typing replaced it";
    BoxDriver cancelDriver(clickButton(wxID_CANCEL));
    EXPECT_EQ(msgbox::AppGetTextFromUser(String("Name"), String(), wxICON_QUESTION, nullptr, String("Fuel")), "");
}

// Leaves the alignment as CustomDialogButton sets it and marks a default only when flags asks for
// it.
CustomDialogButton promptButton(int id, const char* label, int flags = 0) {
    CustomDialogButton b;
    b.id = id;
    b.label = String(label);
    b.flags = flags;
    return b;
}

// Searches direct children only and gives null when the box has no edit, which the caller has to
// check.
TextEdit* promptEdit(CustomDialog* box) {
    for (wxWindow* child : box->GetChildren())
        if (auto* edit = dynamic_cast<TextEdit*>(child)) return edit;
    return nullptr;
}

TEST(Prompts, TheTextComesBackWhicheverButtonClosedThePromptAndEnterPressesTheDefault) {
    const std::vector<CustomDialogButton> buttons{promptButton(wxID_CANCEL, "&Cancel"),
                                                  promptButton(wxID_APPLY, "&Rename", CustomDialogButton::Default)};
    auto typeOver = [](CustomDialog*) { wxUIActionSimulator().Text("Boost"); };
    auto press = [](int key) { return [key](CustomDialog*) { wxUIActionSimulator().Char(key); }; };
    // One way of closing the prompt: the steps to play, the id it should answer, and the text that
    // should be in the caller's string afterwards.
    struct Case {
        const char* how;
        std::vector<BoxDriver::Step> steps;
        int id;
        const char* text;
    };
    std::vector<Case> cases;
    cases.push_back({"Enter in the edit", {[](CustomDialog*) {}, typeOver, press(WXK_RETURN)}, wxID_APPLY, "Boost"});
    {
        // Built up in a list of its own because clickButton returns several steps, which have to
        // be appended after the typing.
        std::vector<BoxDriver::Step> steps{[](CustomDialog*) {}, typeOver};
        for (auto& s : clickButton(wxID_CANCEL)) steps.push_back(s);
        cases.push_back({"Cancel after typing", steps, wxID_CANCEL, "Boost"});
    }
    cases.push_back({"Escape untouched", {[](CustomDialog*) {}, press(WXK_ESCAPE)}, wxID_CANCEL, "Fuel Map"});
    for (Case& c : cases) {
        // Made anew for each case, since the prompt reads its starting text from this string and
        // writes the edit's text back into it. After typing and Cancel it holds "Boost", unlike
        // AppGetTextFromUser, which returns an empty text on cancel.
        String text("Fuel Map");
        String selected;
        // Reads the selection before the case's own steps run, as the first typed letter replaces
        // it.
        std::vector<BoxDriver::Step> steps{[&selected](CustomDialog* box) {
            if (TextEdit* edit = promptEdit(box)) selected = String(edit->GetStringSelection());
        }};
        for (auto& s : c.steps) steps.push_back(s);
        BoxDriver driver(steps);
        EXPECT_EQ(textPrompt(nullptr, String("Enter a new title for the window:"), text, Icon(), buttons), c.id) << c.how;
        EXPECT_EQ(text, c.text) << c.how << ": the edit's text is handed back";
        EXPECT_EQ(selected, "Fuel Map") << c.how << ": the text starts selected";
    }
}

TEST(Prompts, APromptWithoutAParentOpensCentredOnTheTopWindow) {
    testing_support::TestFrame top("prompt owner", wxSize(500, 360), true, wxPoint(30, 20));
    // The top window belongs to the application that all tests share, so the old one is remembered
    // here and put back further down.
    wxWindow* before = wxTheApp->GetTopWindow();
    wxTheApp->SetTopWindow(top.frame);
    // Read back from the frame instead of using the requested numbers, as a window manager may
    // place or size it differently. At exactly 500x360 and (30, 20) its centre would be (280,
    // 200).
    const wxRect owner = top.frame->GetScreenRect();
    const auto centreOf = [](const wxRect& r) { return wxPoint(r.x + r.width / 2, r.y + r.height / 2); };
    struct Seen {
        wxRect rect;
        wxWindow* parent = nullptr;
    };
    // The inner lambda's reference leads to the caller's Seen object, not to this function's
    // parameter, so it stays valid after record returns.
    auto record = [](Seen& seen) {
        return [&seen](CustomDialog* box) {
            seen.rect = box->GetScreenRect();
            seen.parent = box->GetParent();
        };
    };
    const std::vector<CustomDialogButton> buttons{promptButton(wxID_OK, "&OK"), promptButton(wxID_CANCEL, "&Cancel")};

    Seen asked;
    {
        // The driver lives in a block of its own, so it is gone before the second dialog opens
        // with a driver of its own.
        std::vector<BoxDriver::Step> steps{record(asked)};
        for (auto& s : clickButton(wxID_OK)) steps.push_back(s);
        BoxDriver driver(steps);
        EXPECT_EQ(messagePrompt(nullptr, String("Are you sure you want to close the current tab?"), wxICON_QUESTION,
                                buttons),
                  wxID_OK);
    }
    EXPECT_EQ(asked.parent, top.frame) << "the top window owns the prompt";

    // A custom dialog made without any owner is placed on the top window too.
    Seen alone;
    {
        std::vector<BoxDriver::Step> steps{record(alone)};
        for (auto& s : clickButton(wxID_CANCEL)) steps.push_back(s);
        BoxDriver driver(steps);
        // Made on the heap and destroyed by hand after ShowModal, which closes the dialog but does
        // not delete it.
        auto* dialog = new CustomDialog(nullptr, String("Question"), String("Keep the page?"));
        dialog->addButtons(buttons);
        EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
        dialog->Destroy();
    }
    // No parent is set in this case, so the centring checked below cannot come from ownership.
    EXPECT_EQ(alone.parent, nullptr);
    wxTheApp->SetTopWindow(before);
    for (const Seen* seen : {&asked, &alone}) {
        // Two pixels are allowed because halving odd sizes rounds down, in this test and possibly
        // in the placement.
        EXPECT_NEAR(centreOf(seen->rect).x, centreOf(owner).x, 2);
        EXPECT_NEAR(centreOf(seen->rect).y, centreOf(owner).y, 2);
    }
}

TEST(MessageBoxInput, FileConflictQuestion) {
    testing_support::TempFolder folder;
    const String path = fromNativePath(folder.file("map.xml"));
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // the choice looks for a free name. As map.xml is taken, the proposal becomes "map (1).xml".
    std::ofstream(folder.file("map.xml")) << "x";
    FileConflictChoice choice(path);
    EXPECT_EQ(choice.newPath, fromNativePath(folder.file("map (1).xml")));
    EXPECT_EQ(choice.fileName, "map.xml");
    EXPECT_EQ(choice.mainText, "The destination file already exists");
    // Copy leads to the new name and Replace to the original path. Ignore and Cancel both give an
    // empty path, so a caller that has to tell them apart needs the id as well.
    EXPECT_EQ(choice.chosenPath(wxID_COPY), choice.newPath);
    EXPECT_EQ(choice.chosenPath(wxID_REPLACE), path);
    EXPECT_EQ(choice.chosenPath(wxID_IGNORE), "");
    EXPECT_EQ(choice.chosenPath(wxID_CANCEL), "");

    std::vector<int> links;
    for (const TaskDialogButton& b : choice.params().commandButtons) links.push_back(b.id);
    EXPECT_EQ(links, (std::vector<int>{wxID_REPLACE, wxID_COPY, wxID_IGNORE}));
    EXPECT_EQ(choice.params().commandButtons[1].note, "The copied file will be called \"map (1).xml\".");
    // params() follows the current fields on each call: with skipping switched off, the three
    // links become two.
    choice.skipAllowed = false;
    EXPECT_EQ(choice.params().commandButtons.size(), 2u);

    // Answered through the dialog: the keep-both link.
    testing_support::ModalDriver<TaskDialog> driver(testing_support::ModalDriver<TaskDialog>::clickId(wxID_COPY));
    EXPECT_EQ(choice.ask(nullptr), wxID_COPY);
}

TEST(MessageBoxInput, AutomationOverwriteCheck) {
    testing_support::TempFolder folder;
    const String existing = fromNativePath(folder.file("project.xml"));
    std::ofstream(folder.file("project.xml")) << "x";
    const String absent = fromNativePath(folder.file("none.xml"));
    // The last error and the call depth are state kept outside this test, so the error is cleared
    // before the first check and both are reset at the end.
    automationLastError() = String();

    EXPECT_TRUE(checkAutomationOverwrite(existing, 0)) << "outside an automation call the options are not read";
    // A depth above zero marks a running automation call, and from here on the options count. With
    // options 0 the absent file still passes, while the existing one is refused and its path is
    // added to the error.
    automationCallDepth() = 1;
    EXPECT_TRUE(checkAutomationOverwrite(absent, 0));
    EXPECT_FALSE(checkAutomationOverwrite(existing, 0));
    EXPECT_EQ(automationLastError(),
              String("File already exists and overwrites are not allowed by the file options (OverwriteAllow == "
                     "false).\n") +
                  existing);
    // With both flags set the overwrite is allowed without a question. The allow flag alone, used
    // below, opens a box.
    EXPECT_TRUE(checkAutomationOverwrite(existing, allowFileOverwrite | silentFileOverwrite));

    // Asked, and answered No.
    automationLastError() = String();
    // The theme makes the question a CustomDialog, which is the kind of box BoxDriver can answer;
    // without it the GTK dialog would appear.
    ColourThemeMode dark(App::DarkColourTheme);
    BoxDriver driver(clickButton(wxID_NO));
    EXPECT_FALSE(checkAutomationOverwrite(existing, allowFileOverwrite));
    EXPECT_EQ(automationLastError(), "User did not allow file overwrite.");
    // Left at 1, the depth would make later tests on this thread look like automation calls.
    automationCallDepth() = 0;
    automationLastError() = String();
}

TEST(MessageBox, AutomationDepthIsPerThread) {
    automationCallDepth() = 2;
    // Starts at a value the depth should not have, so a worker that never stored its reading
    // cannot pass for one that saw 0.
    int seenOnWorker = -1;
    std::thread worker([&] {
        seenOnWorker = automationCallDepth();
        automationCallDepth() = 5;
    });
    // Joining comes before the checks because the worker writes seenOnWorker without a lock. The
    // worker starts at 0 despite the 2 set here, and its own 5 does not reach this thread.
    worker.join();
    EXPECT_EQ(seenOnWorker, 0);
    EXPECT_EQ(automationCallDepth(), 2);
    automationCallDepth() = 0;
}

}  // namespace
}  // namespace vorn::gui::wx
